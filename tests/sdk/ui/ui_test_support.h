// Shared by the UI tests: back ends of the tests' own that record what the
// UI asks of them, a base started with the script engine, a desktop started
// through its real steps with the system widgets a theme would provide, a
// handler probe that writes one line per event, and window messages routed
// to the desktop the way the client shell routes them.
#pragma once

#include <evplat/win32/user_defs.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "sdk/base/base_test_support.h"
#include "ui/evui_clock.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"

namespace uitest {

using namespace ui;

// ---- back ends -------------------------------------------------------------------------

class TestRenderDevice : public IUiRenderDevice {
 public:
  double GetDepth() override { return 1.0; }
  SUiRect& GetScreenRect(SUiRect& out) override {
    out = screen;
    return out;
  }
  void BeginRender() override { calls.push_back("begin"); }
  void EndRender() override { calls.push_back("end"); }
  void DrawImage(IUiImage* image, const SUiRect& r, uint32_t, const SUiRect*, float) override {
    calls.push_back("image " + image->m_strFileName + " " + Rect(r));
  }
  void FillRect(const SUiRect& r, const uint32_t* c) override { calls.push_back("fill " + Rect(r) + " " + Hex(*c)); }
  void DrawRect(const SUiRect& r, const uint32_t* c) override { calls.push_back("rect " + Rect(r) + " " + Hex(*c)); }
  void DrawLine(const SUiPoint&, const SUiPoint&, const uint32_t*) override { calls.push_back("line"); }
  void FillTriangle(const SUiPoint&, const SUiPoint&, const SUiPoint&, const uint32_t*) override {
    calls.push_back("triangle");
  }
  void Reserved() override { calls.push_back("reserved"); }
  void DrawModel(IUiModel* model, const SUiRect& r, const SUiRect* clip, float alpha) override {
    char a[32];
    snprintf(a, sizeof a, " %.3f", alpha);
    calls.push_back("model " + model->m_strFileName + " " + Rect(r) + " clip " + (clip ? Rect(*clip) : "none") + a);
  }

  static std::string Rect(const SUiRect& r) {
    char b[64];
    snprintf(b, sizeof b, "(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
    return b;
  }
  static std::string Hex(uint32_t v) {
    char b[16];
    snprintf(b, sizeof b, "%08X", v);
    return b;
  }

  SUiRect screen{0, 0, 1023, 767};
  std::vector<std::string> calls;
};

class TestImage : public IUiImage {
 public:
  bool Load(const char* fileName) override {
    m_strFileName = fileName;
    // Missing under its own name and in every texture folder.
    return std::string(fileName).find("missing.tga") == std::string::npos;
  }
  bool CreateBlank(uint32_t, uint32_t) override { return true; }
  void SetTransparency(double v) override { m_dTransparency = v; }
  void SetSourceRect(const SUiRect& r) override { m_rcSource = r; }
};

class TestImageFactory : public IUiImageFactory {
 public:
  IUiImage* NewImage() override { return new TestImage(); }
};

// Every name loads but those with "missing" in them; updates and poses are
// kept.
class TestModel : public IUiModel {
 public:
  bool Load(const char* fileName) override {
    m_strFileName = fileName;
    return std::string(fileName).find("missing") == std::string::npos;
  }
  void Update(uint32_t ms) override { elapsed += ms; }
  bool PlayPose(const char* pose) override {
    poses.push_back(pose);
    return true;
  }
  uint32_t elapsed = 0;
  std::vector<std::string> poses;
};

class TestModelFactory : public IUiModelFactory {
 public:
  IUiModel* NewModel() override { return new TestModel(); }
};

// Every byte is 8 pixels wide; a line is the font's size high.
class TestFont : public IUiFont {
 public:
  void ReleaseResources() override {}
  void ResetCache() override { ++resets; }
  void DrawText(const char* text, const SUiRect& rect, const uint32_t* colour, bool wrap, uint32_t align,
                bool underline, const SUiRect* clip, int32_t size) override {
    drawn.push_back(text);
    rects.push_back(rect);
    colours.push_back(colour ? *colour : 0);
    if (log) {
      char b[96];
      snprintf(b, sizeof b, " %08X wrap %d align %X underline %d size %d clip ", colour ? *colour : 0, wrap ? 1 : 0,
               align, underline ? 1 : 0, size);
      log->push_back("text " + m_strName + " '" + text + "' " + TestRenderDevice::Rect(rect) + b +
                     (clip ? TestRenderDevice::Rect(*clip) : std::string("none")));
    }
  }
  void Flush() override {
    ++flushes;
    if (log) log->push_back("flush " + m_strName);
  }
  int32_t GetTextWidth(const char* text, int32_t count, int32_t size) override {
    ++measures;
    const int32_t n = static_cast<int32_t>(std::string(text).size());
    return (bySize && size > 0 ? size : pixels) * (count < 0 || count >= n ? n : count);
  }
  bool GetCharIndexAtWidth(int32_t, int32_t*, bool*, bool*, const char*, int32_t, int32_t) override { return true; }
  bool GetCharIndexAtPoint(const SUiPoint&, int32_t*, bool*, bool*, const char*, const SUiRect&, int32_t,
                           int32_t) override {
    return true;
  }
  int resets = 0;
  int flushes = 0;
  int measures = 0;     // GetTextWidth calls
  int32_t pixels = 8;   // the width of a byte
  bool bySize = false;  // a text size given makes the width of a byte
  std::vector<std::string> drawn;
  std::vector<SUiRect> rects;     // where each text went
  std::vector<uint32_t> colours;  // in which colour
  // When set, every text drawn (with all its arguments) and every flush is
  // also written there: tests that compare whole draw sequences point it at
  // the device's call list.
  std::vector<std::string>* log = nullptr;
};

class TestFontManager : public IUiFontManager {
 public:
  IUiFont* CreateFont(const char* name, const char* face, int32_t size, const char* file, int32_t) override {
    created.push_back(name);
    if (std::string(name) == "broken") return nullptr;
    TestFont* f = new TestFont();
    f->m_strName = name;
    f->m_strFace = face;
    f->m_iSize = size;
    f->m_strFile = file;
    f->m_strKind = *file ? "ft" : "gdi";
    return f;
  }
  std::vector<std::string> created;
};

class TestSound : public IUiSound {
 public:
  explicit TestSound(std::vector<std::string>* played) : m_played(played) {}
  void Play(const char* name) override { m_played->push_back(name); }

 private:
  std::vector<std::string>* m_played;
};

// ---- a probe in handler lists ------------------------------------------------------------

class Probe : public IUiEventReceiver {
 public:
  Probe(std::string tag, std::vector<std::string>* log) : m_tag(std::move(tag)), m_log(log) {}
  void On(EvUiWidget* sender, SUiEvent* event) {
    m_log->push_back(m_tag + ":" + (sender ? sender->GetFullName() : std::string("-")) + ":" +
                     std::to_string(event ? event->Type : -1));
    if (then) then(sender, event);
  }
  std::function<void(EvUiWidget*, SUiEvent*)> then;

 private:
  std::string m_tag;
  std::vector<std::string>* m_log;
};

// A form with its title bar and close button hidden, for tests that use a
// form only as a window that holds other widgets.
inline EvUiWidget* PlainForm(EvUiWidget* form) {
  EvUiForm* f = static_cast<EvUiForm*>(form);
  if (f->GetTitleBar()) f->GetTitleBar()->HideNow();
  if (f->GetCloseButton()) f->GetCloseButton()->HideNow();
  return form;
}

// ---- the started UI -------------------------------------------------------------------

inline uint32_t& FakeNow() {
  static uint32_t now = 100000;
  return now;
}
inline uint32_t FakeClock() { return FakeNow(); }

// A scratch folder with a theme, a start file and a file for each case.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file (UTF-8 text as it stands) in the scratch folder.
  void Write(const std::string& name, const std::string& text) { evtest::WriteFileBytes(name.c_str(), text); }
  // Starts the global desktop: every Init step with these back ends, the
  // system widgets made as the theme would make them. A font manager, render
  // device or image factory given (the desktop takes it) stands in for the
  // test one, whose member (m_fonts, m_device, m_images) is then null.
  bool StartDesktop(const std::string& startFile = "start.xml", IUiFontManager* fonts = nullptr,
                    IUiRenderDevice* device = nullptr, IUiImageFactory* images = nullptr);
  EvUiDesktop& D() { return EvUiGetDesktop(); }

  // A widget of the type, named, placed at (l, t, r, b) in screen coordinates.
  EvUiWidget* Make(int type, const std::string& name, const SUiRect& rect = SUiRect());
  EvUiLayer* MakeLayer(const std::string& name);
  // A child placed in screen coordinates, added to the parent (the caller's
  // reference is dropped: the parent holds it).
  EvUiWidget* Child(EvUiWidget* parent, int type, const std::string& name, const SUiRect& rect);
  Probe* Watch(EvUiEventHandlers& list, const std::string& tag);
  bool HasLine(const std::string& part) const;

  // Window messages as the client shell hands them to the desktop.
  bool Send(UINT message, WPARAM wParam, LPARAM lParam);
  bool Move(int x, int y) { return Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
  bool LDown(int x, int y) { return Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
  bool LUp(int x, int y) { return Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  bool RDown(int x, int y) { return Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y)); }
  bool RUp(int x, int y) { return Send(WM_RBUTTONUP, 0, MAKELPARAM(x, y)); }

  TestRenderDevice* m_device = nullptr;
  TestFontManager* m_fonts = nullptr;
  TestImageFactory* m_images = nullptr;
  TestModelFactory* m_models = nullptr;
  std::vector<std::string> m_played;
  std::vector<std::string> m_events;
  std::vector<std::string> m_lines;
  std::vector<std::unique_ptr<Probe>> m_probes;
  evtest::ScratchDir m_dir;
  bool m_baseStarted = false;
  EvUiClockFn m_oldClock = nullptr;
};

// A rectangle as the recording device writes it.
inline std::string RectText(const SUiRect& r) { return TestRenderDevice::Rect(r); }

}  // namespace uitest

namespace ui {

// Runs the desktop's start-up step by step for the tests.
class EvUiDesktopTestAccess {
 public:
  // Swaps the desktop's render device (not owned by the caller's object).
  static void SetRenderDevice(EvUiDesktop& d, IUiRenderDevice* r) { d.m_pRenderDevice = r; }
  static bool InitCore(EvUiDesktop& d, IUiRenderDevice* r, IUiImageFactory* i, IUiModelFactory* m,
                       IUiFontManager* f, const char* path, const char* texturePath) {
    if (d.m_State != EvUiDesktop::dsInvalid) EvAssertFailed("m_State == dsInvalid", __FILE__, __LINE__);
    if (d.InitCore(r, i, m, f, path, texturePath)) return true;
    d.Teardown();
    return false;
  }
  static bool Theme(EvUiDesktop& d, const char* themePath) {
    if (d.InitTheme(themePath)) return true;
    d.Teardown();
    return false;
  }
  static bool Rest(EvUiDesktop& d, const char* startFile) {
    const bool ok = d.InitSystemWidgets() && d.LoadStartFile(startFile) && d.FinishInit();
    if (!ok) d.Teardown();
    return ok;
  }
};

}  // namespace ui
