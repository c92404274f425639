// GDI objects as the GDI sources share them: one record type behind every
// HGDIOBJ this layer makes, told apart by its kind, and the table of live
// handles that every call checks before following one.
#pragma once

#include <cstdint>
#include <vector>

#include "evplat/win32/gdi.h"

struct EvPlatDc {
  int unused = 0;
};

enum EvPlatGdiKind { EVPLAT_GDI_BITMAP = 1 };

struct EvPlatGdiObject {
  int kind = 0;
  // Bitmaps: 0x00RRGGBB pixels, top row first.
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

namespace evgdi {

bool IsLive(const void* handle);
void Track(const void* handle);
// False when the handle was not live.
bool Untrack(const void* handle);

}  // namespace evgdi
