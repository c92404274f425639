// GDI objects as the GDI sources share them: one record type behind every
// HGDIOBJ this layer makes, told apart by its kind, and the table of live
// handles that every call checks before following one.
#pragma once

#include <cstdint>
#include <vector>

#include "evplat/win32/gdi.h"

#include <memory>
#include <string>

struct EvPlatDc {
  // Selected objects; followed only while they are live.
  EvPlatGdiObject* bitmap = nullptr;
  EvPlatGdiObject* font = nullptr;
  uint32_t textColour = 0x000000;
  uint32_t backColour = 0xFFFFFF;
  int backMode = 2;  // OPAQUE
  uint32_t align = 0;
  int mapMode = 1;
};

enum EvPlatGdiKind { EVPLAT_GDI_BITMAP = 1, EVPLAT_GDI_DIBSECTION = 2, EVPLAT_GDI_FONT = 3 };

// A loaded font file; shared by fonts of the same file and size.
struct EvPlatFontFace;

struct EvPlatGdiObject {
  int kind = 0;
  // Bitmaps: 0x00RRGGBB pixels, top row first. DIB sections: the same pixel
  // form in the DIB's own row order, read by the caller in place.
  int width = 0;
  int height = 0;
  bool bottomUp = false;
  std::vector<uint32_t> pixels;
  // Fonts.
  std::shared_ptr<EvPlatFontFace> face;
  std::string faceName;  // what GetTextFace reports
  int weight = 0;
  bool italic = false;
  bool mono = false;
};

namespace evgdi {

bool IsLive(const void* handle);
void Track(const void* handle);
// False when the handle was not live.
bool Untrack(const void* handle);

}  // namespace evgdi
