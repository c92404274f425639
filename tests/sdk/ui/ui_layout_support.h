// Shared by the layout tests: a started desktop whose theme holds a few
// templates, layouts loaded from inline texts, widgets found by path, Lua
// run in the UI's script, and the warnings and errors the loader wrote.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "base/data/ev_xml.h"
#include "script/ev_lua.h"
#include "ui/evui_script.h"
#include "ui/evui_xml.h"
#include "ui_test_support.h"

namespace ui {

// The fields of a widget that only layouts and drawing touch.
class EvUiWidgetTestAccess {
 public:
  static void BorderFrame(EvUiWidget* w, int16_t left, int16_t right, int16_t top, int16_t bottom, bool outside,
                          bool centre) {
    w->m_borderMargins[0] = left;
    w->m_borderMargins[1] = right;
    w->m_borderMargins[2] = top;
    w->m_borderMargins[3] = bottom;
    w->m_bBorderImageOutside = outside;
    w->m_bBorderImageCentre = centre;
    w->NoteChange();
  }
  static int32_t TextSize(EvUiWidget* w) { return w->m_iTextSize; }
  // The text underline only game code sets.
  static void SetTextUnderline(EvUiWidget* w, bool on) {
    w->m_bTextUnderline = on;
    w->NoteChange();
  }
  static void SetHighlightColour(EvUiWidget* w, uint32_t c) {
    w->m_dwHighlightColor = c;
    w->m_bHasHighlightColor = true;
    w->NoteChange();
  }
  static void SetShadow(EvUiWidget* w, const SUiPoint& offset, uint32_t c) {
    w->m_shadowOffset = offset;
    w->m_dwShadowColor = c;
    w->NoteChange();
  }
  static SUiPoint ShadowOffset(EvUiWidget* w) { return w->m_shadowOffset; }
  static uint32_t ShadowColour(EvUiWidget* w) { return w->m_dwShadowColor; }
  static bool HasHighlight(EvUiWidget* w) { return w->m_bHasHighlightColor; }
  static uint32_t HighlightColour(EvUiWidget* w) { return w->m_dwHighlightColor; }
  static bool ClipText(EvUiWidget* w) { return w->m_bClipText; }
  static void SetClipText(EvUiWidget* w, bool on) {
    w->m_bClipText = on;
    w->NoteChange();
  }
  static bool ClipChildren(EvUiWidget* w) { return w->m_bClipChildren; }
  static bool Movable(EvUiWidget* w) { return w->m_bMovable; }
  static float FadeIn(EvUiWidget* w) { return w->m_fFadeInTime; }
  static float FadeOut(EvUiWidget* w) { return w->m_fFadeOutTime; }
  static IUiImage* Foreground(EvUiWidget* w) { return w->m_pForegroundImage; }
  static IUiImage* Highlight(EvUiWidget* w) { return w->m_pHighlightImage; }
  static IUiImage* BorderImage(EvUiWidget* w) { return w->m_pBorderImage; }
  static EvUiImageSequence* Sequence(EvUiWidget* w) { return w->m_pImageSequence; }
  static IUiModel* CoverModel(EvUiWidget* w) { return w->m_pCoverModel; }
  static const int16_t* BorderMargins(EvUiWidget* w) { return w->m_borderMargins; }
  static bool BorderOutside(EvUiWidget* w) { return w->m_bBorderImageOutside; }
  static bool BorderCentre(EvUiWidget* w) { return w->m_bBorderImageCentre; }
  static IUiImage* FlickerImage(EvUiWidget* w) { return w->m_pFlickerImage; }
  static bool FlickerShown(EvUiWidget* w) { return w->m_bFlickerShown; }
  static double FlickerCycle(EvUiWidget* w) { return w->m_dFlickerCycle; }
  static uint32_t FlickerTime(EvUiWidget* w) { return w->m_dwFlickerTime; }
  static const std::vector<EvUiAnchor>& Anchors(EvUiWidget* w) { return w->m_anchors; }
  static EvLuaBase* Script(EvUiWidget* w) { return w->m_pScript; }
  // The scroll bars a widget points at, each with a reference.
  static void SetScrollBars(EvUiWidget* w, EvUiScrollBarV* v, EvUiScrollBarH* h) {
    UiAssign(w->m_pVScrollBar, v);
    UiAssign(w->m_pHScrollBar, h);
  }
};

}  // namespace ui

namespace uitest {

// Templates every layout test may inherit.
inline const char* LayoutTheme() {
  return "<Ui><Theme Name=\"Default\"><Templates>\n"
         "<Widget Name=\"tplBase\" BackgroundColor=\"#FF000001\" Size=\"10,10\" TextFont=\"fontBase\"/>\n"
         "<Button Name=\"tplButton\" TextColor=\"#FF00FF00\" Sound=\"click.wav\" TextFont=\"fontButton\">"
         "<Hint Text=\"button hint\"/></Button>\n"
         "<Label Name=\"tplLabel\" TextFont=\"fontLabel\"/>\n"
         "<Form Name=\"tplDialog\" Size=\"200,100\"><Button Name=\"btnClose\" Inherit=\"tplButton\" Text=\"X\"/>"
         "</Form>\n"
         "<Widget Name=\"tplLoop\"><Widget Name=\"inner\" Inherit=\"tplLoop\"/></Widget>\n"
         "<Widget Name=\"tplPing\"><Widget Name=\"ping\" Inherit=\"tplPong\"/></Widget>\n"
         "<Widget Name=\"tplPong\"><Widget Name=\"pong\" Inherit=\"tplPing\"/></Widget>\n"
         "</Templates></Theme></Ui>\n";
}

class LayoutTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&m_prio, evtest::LineCapture::WITH_PRIORITY, "priority")));
    Write("theme/Default/theme.xml", Theme());
    ASSERT_TRUE(StartDesktop(StartFile(), MakeFonts(), MakeRenderDevice(), MakeImages()));
    m_lines.clear();
    m_prio.clear();
  }
  void TearDown() override {
    EvUiScript::SetInstructionBudget(EvUiScript::DEFAULT_INSTRUCTION_BUDGET);
    UiTest::TearDown();
  }
  virtual std::string Theme() const { return LayoutTheme(); }
  // The start file the desktop reads (written by then) and the back ends it
  // takes (null: the test ones).
  virtual std::string StartFile() { return "start.xml"; }
  virtual IUiFontManager* MakeFonts() { return nullptr; }
  virtual IUiRenderDevice* MakeRenderDevice() { return nullptr; }
  virtual IUiImageFactory* MakeImages() { return nullptr; }

  bool Load(const std::string& xml, EvUiWidget* parent = nullptr, std::vector<int32_t>* ids = nullptr,
            const char* name = "case.xml") {
    Write(name, xml);
    return D().GetLoader()->LoadFromFile(name, parent, ids);
  }
  // The widget at the dotted path (the tree keeps it alive), or null.
  EvUiWidget* W(const std::string& path) {
    EvUiWidget* w = nullptr;
    if (!D().FindWidget(path, &w)) return nullptr;
    w->Release();
    return w;
  }
  // Lines written at warning or error level that contain the text.
  std::vector<std::string> Problems(const std::string& part = "") const {
    std::vector<std::string> out;
    for (const std::string& l : m_prio)
      if ((l.rfind("WARN ", 0) == 0 || l.rfind("ERRO ", 0) == 0 || l.rfind("ERROR ", 0) == 0) &&
          l.find(part) != std::string::npos)
        out.push_back(l);
    return out;
  }
  std::string AllProblems() const {
    std::string s;
    for (const std::string& l : Problems()) s += l;
    return s;
  }
  lua_State* L() { return D().GetScript()->GetMainScript()->GetLuaState(); }
  // Runs the chunk in the UI's main script; "" or the error.
  std::string Lua(const std::string& code) {
    lua_State* l = L();
    const int top = lua_gettop(l);
    std::string error;
    if (luaL_loadstring(l, code.c_str()) != 0 || lua_pcall(l, 0, 0, 0) != 0) {
      const char* m = lua_tostring(l, -1);
      error = m ? m : "?";
    }
    lua_settop(l, top);
    return error;
  }
  // The value of a Lua expression as text ("nil" for nil).
  std::string LuaValue(const std::string& expression) {
    lua_State* l = L();
    const int top = lua_gettop(l);
    std::string out = "<error>";
    if (luaL_loadstring(l, ("return " + expression).c_str()) == 0 && lua_pcall(l, 0, 1, 0) == 0) {
      if (lua_isnil(l, -1))
        out = "nil";
      else if (lua_isboolean(l, -1))
        out = lua_toboolean(l, -1) ? "true" : "false";
      else if (const char* s = lua_tostring(l, -1))
        out = s;
    } else if (const char* m = lua_tostring(l, -1)) {
      out = std::string("<error> ") + m;
    }
    lua_settop(l, top);
    return out;
  }
  bool Click(EvUiWidget* w) {
    const SUiRect& r = w->GetRect();
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    LDown(x, y);
    return LUp(x, y);
  }

  std::vector<std::string> m_prio;
};

}  // namespace uitest
