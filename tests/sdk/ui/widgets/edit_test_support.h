// Shared by the edit box and media frame tests: a desktop started as the
// widget tests start it, but with a font that also answers where a width
// ends and which character lies under a point (8 pixels a byte, so 16 a
// double-byte character), a clipboard held in memory, the Control key held
// through the null window back end, and typing routed through the desktop.
#pragma once

#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_unicode.h"
#include "ui/evui_font_evimpl.h"
#include "../ui_test_support.h"

namespace uitest {

class EditFont : public TestFont {
 public:
  static int32_t Step(const char* text, int32_t i) {
    return EvIsDBCSLeadByte(static_cast<uint8_t>(text[i])) && text[i + 1] ? 2 : 1;
  }
  bool GetCharIndexAtWidth(int32_t width, int32_t* index, bool* doubleByte, bool* edge, const char* text, int32_t,
                           int32_t) override {
    int32_t sum = 0;
    for (int32_t i = 0; text[i]; i += Step(text, i)) {
      const int32_t a = 8 * Step(text, i);
      sum += a;
      if (width < sum) {
        *index = i;
        *doubleByte = a == 16;
        *edge = sum - width >= a;
        return true;
      }
    }
    return false;
  }
  bool GetCharIndexAtPoint(const SUiPoint& p, int32_t* index, bool* doubleByte, bool* edge, const char* text,
                           const SUiRect& r, int32_t, int32_t) override {
    if (!r.PtInRect(p)) return false;
    int32_t e = r.left;
    for (int32_t i = 0; text[i]; i += Step(text, i)) {
      const int32_t a = 8 * Step(text, i);
      e += a;
      if (p.x < e) {
        *index = i;
        *doubleByte = a == 16;
        *edge = e - p.x >= a / 2;
        return true;
      }
    }
    return false;
  }
};

// An engine font whose glyph cells (16 pixels) are taller than its size
// (12), as a system face of another height gives them; it measures like
// EditFont and draws nothing.
class CellFont : public EvUiFontImpl_Ev {
 public:
  CellFont(const char* name, int32_t size) : EvUiFontImpl_Ev("gdi", name, "cell", size, "", 1, nullptr) {
    m_iCellSize = 16;
  }
  void DrawText(const char*, const SUiRect&, const uint32_t*, bool, uint32_t, bool, const SUiRect*, int32_t) override {}
  void Flush() override {}
  int32_t GetTextWidth(const char* text, int32_t count, int32_t) override {
    const int32_t n = static_cast<int32_t>(strlen(text));
    return 8 * (count < 0 || count >= n ? n : count);
  }
  bool GetCharIndexAtWidth(int32_t width, int32_t* index, bool* doubleByte, bool* edge, const char* text, int32_t size,
                           int32_t spacing) override {
    return m_measure.GetCharIndexAtWidth(width, index, doubleByte, edge, text, size, spacing);
  }
  bool GetCharIndexAtPoint(const SUiPoint& p, int32_t* index, bool* doubleByte, bool* edge, const char* text,
                           const SUiRect& r, int32_t size, int32_t spacing) override {
    return m_measure.GetCharIndexAtPoint(p, index, doubleByte, edge, text, r, size, spacing);
  }

 private:
  EditFont m_measure;
};

class EditFontManager : public TestFontManager {
 public:
  IUiFont* CreateFont(const char* name, const char* face, int32_t size, const char* file, int32_t) override {
    if (std::string(name) == "cell") return new CellFont(name, size);
    EditFont* f = new EditFont();
    f->m_strName = name;
    f->m_strFace = face;
    f->m_iSize = size;
    f->m_strFile = file;
    f->m_strKind = "gdi";
    return f;
  }
};

class MemoryClipboard : public IUiClipboard {
 public:
  explicit MemoryClipboard(std::string* text) : m_text(text) {}
  bool SetText(const char* text) override {
    *m_text = text ? text : "";
    return true;
  }
  bool GetText(std::string& out) override {
    out = *m_text;
    return true;
  }

 private:
  std::string* m_text;
};

class EditTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_device = new TestRenderDevice();
    m_images = new TestImageFactory();
    m_models = new TestModelFactory();
    m_fonts = new EditFontManager();
    EvUiDesktop& d = D();
    ASSERT_TRUE(EvUiDesktopTestAccess::InitCore(d, m_device, m_images, m_models, m_fonts, "ui/", "texture/"));
    ASSERT_TRUE(EvUiDesktopTestAccess::Theme(d, "theme/"));
    EvUiLayer* system = MakeLayer("$laySystem");
    Child(system, UITYPE_SCROLLBARV, "$AutoSbv", SUiRect(0, 0, 16, 99))->HideNow();
    Child(system, UITYPE_SCROLLBARH, "$AutoSbh", SUiRect(0, 0, 99, 16))->HideNow();
    Child(system, UITYPE_LABEL, "$DefaultHint", SUiRect(0, 0, 99, 19))->HideNow();
    Child(system, UITYPE_POPUPMENU, "$PopupMenu", SUiRect(0, 0, 79, 59))->HideNow();
    system->Release();
    ASSERT_TRUE(EvUiDesktopTestAccess::Rest(d, "start.xml"));
    d.SetClipboard(new MemoryClipboard(&m_clipboard));
    m_layer = MakeLayer("L");
  }
  void TearDown() override {
    if (m_hwnd) {
      HoldControl(false);
      DestroyWindow(m_hwnd);
      EvPlatNullReset();
    }
    if (m_layer) m_layer->Release();
    UiTest::TearDown();
  }

  // A box in layer L whose text area is (11, 21) - (right - 1, bottom - 1).
  EvUiEditBox* Box(const SUiRect& rect = SUiRect(10, 20, 91, 119), bool multiLine = false, bool wrap = false) {
    EvUiEditBox* box = static_cast<EvUiEditBox*>(Child(m_layer, UITYPE_EDITBOX, "edt", rect));
    box->SetMultiLine(multiLine);
    if (wrap) box->SetWordWrap(true);
    D().SetFocusWidget(box);
    return box;
  }

  // Types keys and text through the desktop: "<L>" Left, "<R>" Right,
  // "<U>" Up, "<D>" Down, "<H>" Home, "<E>" End, "<BS>" Backspace, "<DEL>"
  // Delete, "<CR>" Enter; anything else is typed byte by byte.
  void Type(const std::string& keys) {
    static const struct {
      const char* name;
      int vk;
    } kKeys[] = {{"<L>", 37}, {"<R>", 39}, {"<U>", 38}, {"<D>", 40}, {"<H>", 36},
                 {"<E>", 35}, {"<BS>", 8}, {"<DEL>", 46}};
    for (size_t i = 0; i < keys.size();) {
      bool done = false;
      for (const auto& k : kKeys) {
        const size_t n = strlen(k.name);
        if (keys.compare(i, n, k.name) == 0) {
          D().OnKeyDown(k.vk);
          // Backspace also comes as a character, which the box refuses.
          if (k.vk == 8) D().OnChar(8);
          i += n;
          done = true;
          break;
        }
      }
      if (done) continue;
      if (keys.compare(i, 4, "<CR>") == 0) {
        D().OnKeyDown(13);
        D().OnChar(13);
        i += 4;
        continue;
      }
      D().OnChar(static_cast<uint8_t>(keys[i]));
      ++i;
    }
  }

  void HoldControl(bool down) {
    if (!m_hwnd) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"edittest";
      RegisterClassExW(&wc);
      m_hwnd = CreateWindowExW(0, u"edittest", u"w", WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(m_hwnd, nullptr);
    }
    ASSERT_TRUE(EvPlatNullKey(m_hwnd, VK_LCONTROL, down));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  // Control + a letter key as the shell routes it.
  void ControlKey(int vk) {
    HoldControl(true);
    D().OnKeyDown(vk);
    HoldControl(false);
  }

  TestFont* Font() { return static_cast<TestFont*>(m_fonts->FindFont("normal")); }
  // The device's calls since the last look, then forgotten.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    calls.swap(m_device->calls);
    return calls;
  }

  EvUiLayer* m_layer = nullptr;
  HWND m_hwnd = nullptr;
  std::string m_clipboard;
};

inline std::string Rect4(const int32_t* r) {
  return TestRenderDevice::Rect(SUiRect(r[0], r[1], r[2], r[3]));
}

}  // namespace uitest
