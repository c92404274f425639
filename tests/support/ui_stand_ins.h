// Stand-ins that let the UI desktop start without a window, a renderer or a
// font engine: a 1024x768 screen that draws nothing, an image factory that
// makes no images, fonts that measure every text as empty. The benchmarks
// and the layout fuzz harness start the desktop on them, with a theme that
// holds the system widgets the desktop looks for and a start file naming
// one font. Header only, so a program needs no extra library for it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_interfaces.h"

namespace ui_stand_in {

class NullRenderDevice : public ui::IUiRenderDevice {
 public:
  double GetDepth() override { return 1.0; }
  ui::SUiRect& GetScreenRect(ui::SUiRect& out) override {
    out = ui::SUiRect(0, 0, 1023, 767);
    return out;
  }
  void BeginRender() override {}
  void EndRender() override {}
  void DrawImage(ui::IUiImage*, const ui::SUiRect&, uint32_t, const ui::SUiRect*, float) override {}
  void FillRect(const ui::SUiRect&, const uint32_t*) override {}
  void DrawRect(const ui::SUiRect&, const uint32_t*) override {}
  void DrawLine(const ui::SUiPoint&, const ui::SUiPoint&, const uint32_t*) override {}
  void FillTriangle(const ui::SUiPoint&, const ui::SUiPoint&, const ui::SUiPoint&, const uint32_t*) override {}
};

class NullImageFactory : public ui::IUiImageFactory {
 public:
  ui::IUiImage* NewImage() override { return nullptr; }
};

class NullFont : public ui::IUiFont {
 public:
  void ReleaseResources() override {}
  void ResetCache() override {}
  void DrawText(const char*, const ui::SUiRect&, const uint32_t*, bool, uint32_t, bool, const ui::SUiRect*,
                int32_t) override {}
  void Flush() override {}
  int32_t GetTextWidth(const char*, int32_t, int32_t) override { return 0; }
  bool GetCharIndexAtWidth(int32_t, int32_t*, bool*, bool*, const char*, int32_t, int32_t) override { return false; }
  bool GetCharIndexAtPoint(const ui::SUiPoint&, int32_t*, bool*, bool*, const char*, const ui::SUiRect&, int32_t,
                           int32_t) override {
    return false;
  }
};

class NullFontManager : public ui::IUiFontManager {
 public:
  ui::IUiFont* CreateFont(const char* name, const char*, int32_t size, const char*, int32_t) override {
    NullFont* f = new NullFont();
    f->m_strName = name;
    f->m_iSize = size;
    return f;
  }
};

// A theme named "Default" with the given templates and the system widgets.
inline std::string ThemeText(const std::string& templates) {
  return "<Ui><Theme Name=\"Default\"><Templates>" + templates +
         "</Templates><SystemWidgets><Layer Name=\"$laySystem\">"
         "<ScrollBarV Name=\"$AutoSbv\" Show=\"false\"/><ScrollBarH Name=\"$AutoSbh\" Show=\"false\"/>"
         "<Label Name=\"$DefaultHint\" Show=\"false\"/><PopupMenu Name=\"$PopupMenu\" Show=\"false\"/>"
         "</Layer></SystemWidgets></Theme></Ui>";
}

// The start file: one font, "normal", of size 12.
inline const char* StartText() {
  return "<Ui><Config><Fonts><Font Name=\"normal\" Size=\"12\"/></Fonts></Config></Ui>";
}

}  // namespace ui_stand_in
