// The UI's font files as read through FreeType: the input is a font file the
// UI's font manager is asked to make a font from (the way a "File" font of the
// UI's start file is made), beside the default font made once from an
// installed face. A file that cannot be made gives a line and the default
// face stands in under the font's name; one that can is measured, laid out,
// rasterised into its glyph pages (plain and wrapped, ASCII and GBK text,
// every key of a range) and released. The first byte picks the pixel size
// and the page count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/core/ev_base.h"
#include "support/fuzz_support.h"
#include "support/ui_stand_ins.h"
#include "ui/evui_font_evimpl.h"
#include "ui_draw_support.h"

namespace {

const char kDefaultFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int32_t kSizes[] = {12, 1, 8, 16, 24, 31, 64, 200, 0, 600, 13, 9, 11, 14, 20, 48};

struct World {
  uitest::RecordDevice device;
  uitest::MemoryTextures textures;
  ui_stand_in::NullRenderDevice screen;
  std::unique_ptr<ui::EvUiFontManagerImpl_Ev> manager;
  ui::IUiFont* standard = nullptr;
};

World& TheWorld() {
  static World* w = [] {
    evfuzz::StartBase();
    World* made = new World();
    made->manager.reset(new ui::EvUiFontManagerImpl_Ev(&made->device));
    made->standard = made->manager->LoadFont("normal", "DejaVu Sans", 12, 0, kDefaultFile, 1);
    if (!made->standard) {
      fprintf(stderr, "font: the default face %s cannot be made\n", kDefaultFile);
      abort();
    }
    return made;
  }();
  return *w;
}

void Use(ui::EvUiFontImpl_Ev* font, ui::IUiRenderDevice* screen) {
  font->SetRenderDevice(screen);
  const char* const texts[] = {"Hello, world", "\xd6\xd0\xce\xc4 abc", "\x81\x82\xff", "", "a\nb\tc"};
  for (const char* text : texts) {
    font->GetTextWidth(text, -1, 0);
    ui::SUiRect rect(0, 0, 120, 60);
    const uint32_t colour = 0xFFFFFFFF;
    font->DrawText(text, rect, &colour, true, 0, false, nullptr, 0);
    font->DrawText(text, rect, &colour, false, 0, true, &rect, 0);
  }
  for (uint16_t key = 0; key < 0x180; key += 7) font->EnsureGlyph(key);
  font->EnsureGlyph(0xD0D6);
  font->Flush();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = TheWorld();
  evfuzz::Reader in(data, size);
  const uint8_t choice = in.U8();
  const int32_t fontSize = kSizes[choice % 16];
  const int32_t pages = 1 + (choice >> 4) % 2;
  const std::string file = in.Rest();
  if (!evfuzz::WriteScratchFile("fuzz.font", file.data(), file.size())) abort();
  ui::IUiFont* made = w.manager->CreateFont("fuzzed", "Fuzzed Face", fontSize, "fuzz.font", pages);
  if (made) {
    Use(static_cast<ui::EvUiFontImpl_Ev*>(made), &w.screen);
    made->ReleaseResources();
    delete made;
  } else if (w.manager->GetTextWidth("Ab", -1, 0, "fuzzed") != w.manager->GetTextWidth("Ab", -1, 0, "normal") ||
             w.manager->GetFontHeight("fuzzed") != w.manager->GetFontHeight("normal")) {
    // A font that was not made leaves its name to the default face.
    fprintf(stderr, "font: the default face does not stand in\n");
    abort();
  }
  return 0;
}
