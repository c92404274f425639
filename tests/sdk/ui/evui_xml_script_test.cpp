#include <gtest/gtest.h>

#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "ui/widgets/evui_listbox.h"
#include "ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

using A = EvUiWidgetTestAccess;

// A form with a button whose left click appends to a Lua global.
const char kClickLayout[] =
    "<Ui>\n"                                                        // 1
    "<Script file=\"click.lua\"/>\n"                                // 2
    "<Layer Name=\"L\">\n"                                          // 3
    "<Form Name=\"frm\" Location=\"0,0,200,100\">\n"                // 4
    "  <Button Name=\"btn\" Location=\"10,30,50,40\" MouseEvent=\"true\">\n"  // 5
    "    <Scripts>\n"                                               // 6
    "      <OnLClick>\n"                                            // 7
    "        Note(\"click \" .. self:getShortName())\n"             // 8
    "      </OnLClick>\n"                                           // 9
    "      <OnShow></OnShow>\n"                                     // 10
    "    </Scripts>\n"                                              // 11
    "  </Button>\n"                                                 // 12
    "  <Scripts><OnLoad>Note(\"load \" .. self:getShortName())</OnLoad></Scripts>\n"  // 13
    "</Form>\n"                                                     // 14
    "</Layer></Ui>\n";

const char kClickScript[] =
    "_G.order = ''\n"
    "function Note(text) _G.order = _G.order .. text .. ';' end\n"
    "Note('file')\n";

TEST_F(LayoutTest, TheScriptRunsFirstThenHandlersAreBoundAndOnLoadRunsAtOnce) {
  Write("click.lua", kClickScript);
  ASSERT_TRUE(Load(kClickLayout));
  EXPECT_EQ(AllProblems(), "");
  EXPECT_EQ(LuaValue("_G.order"), "file;load frm;");
  EvUiWidget* btn = W("L.frm.btn");
  ASSERT_TRUE(btn->HasScriptEvent("OnLClick"));
  EXPECT_EQ(btn->FindScriptEvent("OnLClick")->function, "__EV_UI_EVENT_OnLClickbtn");
  EXPECT_FALSE(btn->HasScriptEvent("OnShow"));  // an empty handler binds nothing
  EXPECT_EQ(D().GetLoader()->GetCurrentScript(), nullptr);  // forgotten after the load
  EXPECT_NE(A::Script(btn), nullptr);
  EXPECT_TRUE(Click(btn));
  EXPECT_TRUE(Click(btn));
  EXPECT_EQ(LuaValue("_G.order"), "file;load frm;click btn;click btn;");
}

TEST_F(LayoutTest, AHandlerErrorIsLoggedWithItsChunkAndLineAndTheLayoutStaysLoaded) {
  Write("click.lua", kClickScript);
  ASSERT_TRUE(Load("<Ui>\n"
                   "<Script file=\"click.lua\"/>\n"
                   "<Layer Name=\"L\">\n"
                   "<Button Name=\"btn\" Location=\"0,0,50,20\" MouseEvent=\"true\">\n"
                   "  <Scripts>\n"
                   "    <OnLClick>\n"
                   "      Note('before')\n"
                   "      local t = nil\n"
                   "      t.field = 1\n"
                   "    </OnLClick>\n"
                   "  </Scripts>\n"
                   "</Button>\n"
                   "<Button Name=\"other\" Location=\"100,100,130,110\"/>\n"
                   "</Layer></Ui>\n"));
  EXPECT_NE(W("L.other"), nullptr);
  Click(W("L.btn"));
  const auto errors = Problems("[UI] script function '__EV_UI_EVENT_OnLClickbtn' failed: case.xml:9:");
  EXPECT_EQ(errors.size(), 1u) << AllProblems();
  EXPECT_EQ(LuaValue("_G.order"), "file;before;");
  // The next click runs the handler again.
  Click(W("L.btn"));
  EXPECT_EQ(LuaValue("_G.order"), "file;before;before;");
}

TEST_F(LayoutTest, AHandlerThatDoesNotCompileFailsTheLoadAndWidgetsBeforeItStay) {
  Write("click.lua", kClickScript);
  EXPECT_FALSE(Load("<Ui>\n"
                    "<Script file=\"click.lua\"/>\n"
                    "<Layer Name=\"L\">\n"
                    "<Button Name=\"first\"><Scripts><OnLoad>Note('first')</OnLoad></Scripts></Button>\n"
                    "<Button Name=\"bad\">\n"
                    "  <Scripts><OnLClick>\n"
                    "    if then\n"
                    "  </OnLClick><OnRClick>Note('r')</OnRClick></Scripts>\n"
                    "</Button>\n"
                    "<Button Name=\"good\"><Scripts><OnLoad>Note('good')</OnLoad></Scripts></Button>\n"
                    "</Layer></Ui>\n"));
  EXPECT_TRUE(HasLine("run string error: case.xml:7:"));
  EXPECT_EQ(Problems("case.xml:6: handler OnLClick of 'L.bad' does not compile").size(), 1u) << AllProblems();
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::LoadFromFile] Process file 'case.xml'error"));
  // The load stops at the bad handler: the handlers after it in the same
  // Scripts element and the widgets after it are never made.
  ASSERT_NE(W("L.first"), nullptr);
  EXPECT_TRUE(W("L.first")->HasScriptEvent("OnLoad"));
  ASSERT_NE(W("L.bad"), nullptr);
  EXPECT_FALSE(W("L.bad")->HasScriptEvent("OnLClick"));
  EXPECT_FALSE(W("L.bad")->HasScriptEvent("OnRClick"));
  EXPECT_EQ(W("L.good"), nullptr);
  EXPECT_EQ(LuaValue("_G.order"), "file;first;");
}

TEST_F(LayoutTest, AScriptFileThatGivesNoThreadFailsTheLoad) {
  struct Case {
    const char* name;
    const char* script;
    const char* line;
  };
  const Case cases[] = {
      {"missing", nullptr, "load script file missing.lua failed"},
      {"syntax", "function (", "run script 'syntax.lua' error: [string \"syntax.lua\"]:1:"},
      {"runtime", "_G.reached = 1\nerror('stop here')\n",
       "resume script runtime.lua error: [string \"runtime.lua\"]:2: stop here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_lines.clear();
    m_prio.clear();
    const std::string file = std::string(c.name) + ".lua";
    if (c.script) Write(file, c.script);
    EXPECT_FALSE(Load(std::string("<Ui>\n<Script file=\"") + file +
                      "\"/>\n<Layer Name=\"L\"><Button Name=\"b" + c.name +
                      "\"><Scripts><OnLoad>_G.loaded = self:getShortName()</OnLoad></Scripts></Button>"
                      "<Button Name=\"after\"/></Layer></Ui>"));
    EXPECT_EQ(Problems("case.xml:2: script file '" + file + "' did not load or run; the layout fails").size(), 1u)
        << AllProblems();
    EXPECT_TRUE(HasLine("[EvUiXmlLoader::LoadFromFile] Process file 'case.xml'error"));
    EXPECT_EQ(W(std::string("L.b") + c.name), nullptr);
    EXPECT_EQ(LuaValue("_G.loaded"), "nil");
    EXPECT_TRUE(HasLine(c.line));
  }
  EXPECT_EQ(LuaValue("_G.reached"), "1");
}

TEST_F(LayoutTest, ScriptsThatNeverReturnAreStoppedAndNamed) {
  EvUiScript::SetInstructionBudget(200000);
  Write("spin.lua", "_G.started = true\nwhile true do end\n");
  // A script file stopped this way gives no thread: its layout fails.
  EXPECT_FALSE(Load("<Ui>\n<Script file=\"spin.lua\"/>\n<Layer Name=\"S\"/></Ui>\n"));
  EXPECT_TRUE(HasLine("spin.lua\"]:2: script stopped: it ran past 200000 instructions"));
  EXPECT_EQ(LuaValue("_G.started"), "true");
  // A handler stopped this way is named, and the layout goes on.
  Write("calm.lua", "_G.calm = true\n");
  ASSERT_TRUE(Load("<Ui>\n"
                   "<Script file=\"calm.lua\"/>\n"
                   "<Layer Name=\"L\">\n"
                   "<Button Name=\"b\"><Scripts><OnLoad>\n"
                   "  while true do pcall(function() while true do end end) end\n"
                   "</OnLoad></Scripts></Button>\n"
                   "<Button Name=\"after\"/>\n"
                   "</Layer></Ui>\n"));
  EXPECT_EQ(Problems("failed: case.xml:5: script stopped").size(), 1u) << AllProblems();
  EXPECT_NE(W("L.after"), nullptr);
  // The budget holds only while the host runs a script: the states run on
  // without a hook afterwards.
  lua_State* thread = A::Script(W("L.b"))->GetLuaState();
  EXPECT_EQ(lua_gethook(thread), nullptr);
  EXPECT_EQ(luaL_dostring(thread, "local n = 0 for i = 1, 1000000 do n = n + 1 end"), 0);
}

TEST_F(LayoutTest, HandlersWithoutAScriptOrASecondScriptFailTheLoad) {
  Write("one.lua", "_G.one = true\n");
  Write("two.lua", "_G.two = true\n");
  // A handler with no Script before it.
  EXPECT_FALSE(Load("<Ui><Layer Name=\"L\">\n"
                    "<Button Name=\"early\"><Scripts><OnLoad>_G.earlyRan = true</OnLoad></Scripts></Button>\n"
                    "<Button Name=\"late\"/>\n"
                    "</Layer>\n"
                    "</Ui>\n"));
  EXPECT_EQ(Problems("case.xml:2: handler OnLoad of 'L.early' has no Script element before it").size(), 1u)
      << AllProblems();
  EXPECT_EQ(LuaValue("_G.earlyRan"), "nil");
  EXPECT_NE(W("L.early"), nullptr);
  EXPECT_EQ(W("L.late"), nullptr);
  // A second Script; a Script whose attribute is "File" runs nothing.
  m_lines.clear();
  m_prio.clear();
  EXPECT_FALSE(Load("<Ui>\n"
                    "<Script File=\"two.lua\"/>\n"
                    "<Script file=\"one.lua\"/>\n"
                    "<Script file=\"two.lua\"/>\n"
                    "<Layer Name=\"M\"/>\n"
                    "</Ui>\n"));
  EXPECT_EQ(Problems("case.xml:2: Script names its file with \"file\" (lower case)").size(), 1u) << AllProblems();
  EXPECT_EQ(Problems("case.xml:4: a second Script ('two.lua') while one is current fails the layout").size(), 1u)
      << AllProblems();
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::LoadFromFile] Process file 'case.xml'error"));
  EXPECT_EQ(LuaValue("_G.one"), "true");
  EXPECT_EQ(LuaValue("_G.two"), "nil");
  // The failed load keeps its script current; a "Ui" root forgets it.
  EXPECT_NE(D().GetLoader()->GetCurrentScript(), nullptr);
  EXPECT_TRUE(Load("<Ui><Script file=\"two.lua\"/></Ui>"));
  EXPECT_EQ(LuaValue("_G.two"), "true");
  EXPECT_EQ(D().GetLoader()->GetCurrentScript(), nullptr);
}

TEST_F(LayoutTest, GameEventHandlersTakeExtraArgumentsAndSameShortNamesShareAFunction) {
  Write("s.lua", "");
  ASSERT_TRUE(Load("<Ui><Script file=\"s.lua\"/><Layer Name=\"L\">"
                   "<Form Name=\"a\" Location=\"0,0,100,100\"><Button Name=\"x\" Location=\"0,30,50,50\" MouseEvent=\"true\"><Scripts><OnLClick>_G.hit = 'first'</OnLClick>"
                   "</Scripts></Button></Form>"
                   "<Form Name=\"b\"><Button Name=\"x\"><Scripts><OnLClick>_G.hit = 'second'</OnLClick>"
                   "<OnGameEvent>_G.extra = select('#', ...)</OnGameEvent></Scripts></Button></Form>"
                   "</Layer></Ui>"));
  EvLuaBase* script = A::Script(W("L.a.x"));
  ASSERT_NE(script, nullptr);
  lua_State* l = script->GetLuaState();
  ASSERT_EQ(luaL_dostring(l, "__EV_UI_EVENT_OnGameEventx(nil, nil, 1, 2, 3)"), 0) << lua_tostring(l, -1);
  EXPECT_EQ(LuaValue("_G.extra"), "3");
  Click(W("L.a.x"));
  EXPECT_EQ(LuaValue("_G.hit"), "second");
}

// ---- the UI classes in Lua ---------------------------------------------------------------

class LuaClassTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Form Name=\"frm\" Location=\"10,10,100,50\">"
                     "<Button Name=\"btn\"/><CheckButton Name=\"chk\"/><ComboBox Name=\"cmb\"/></Form>"
                     "<ScrollBarH Name=\"sbh\"/></Layer></Ui>"));
  }
};

TEST_F(LuaClassTest, ObjectsPrintTheirClassAndAddressAndNullObjectsOnlyLog) {
  char expected[64];
  snprintf(expected, sizeof expected, "EvUiForm (%p)", static_cast<void*>(W("L.frm")));
  EXPECT_EQ(LuaValue("tostring(frm)"), expected);
  EXPECT_EQ(LuaValue("frm:tostring()"), expected);
  EXPECT_EQ(LuaValue("frm:isnull()"), "false");
  EXPECT_EQ(LuaValue("frm ~= frm.getId and rawequal(frm, frm)"), "true");
  // Each push is a new table.
  PushUiObject(L(), W("L.frm"));
  PushUiObject(L(), W("L.frm"));
  EXPECT_FALSE(lua_rawequal(L(), -1, -2));
  // A value whose cell holds null: isnull is true, methods log and do nothing.
  lua_pushnumber(L(), 0);
  lua_rawget(L(), -2);
  *static_cast<void**>(lua_touserdata(L(), -1)) = nullptr;
  lua_pop(L(), 1);
  lua_setglobal(L(), "gone");
  lua_pop(L(), 1);
  EXPECT_EQ(LuaValue("gone:isnull()"), "true");
  EXPECT_EQ(LuaValue("tostring(gone)"), "EvUiForm (null)");
  EXPECT_EQ(Lua("gone:Hide() _G.after = gone:getId()"), "");
  EXPECT_EQ(LuaValue("_G.after"), "nil");
  EXPECT_TRUE(HasLine("attempt to access null pointer(type: EvUiWidget)\n"));
  EXPECT_TRUE(W("L.frm")->getVisible());
}

TEST_F(LuaClassTest, MethodsAreFoundThroughTheBaseClassesAndTheGlobalTables) {
  EXPECT_EQ(Lua("local c = LoadControl('L.frm.chk') c:Hide() _G.v = c:getVisible() UnLoadControl(c)"), "");
  EXPECT_EQ(LuaValue("_G.v"), "false");
  EXPECT_EQ(Lua("local c = LoadControl('L.frm.cmb') EvUiWidget.Show(c) _G.v = EvUiWidget.getVisible(c)"
                " UnLoadControl(c)"),
            "");
  EXPECT_EQ(LuaValue("_G.v"), "true");
  // A layer and a horizontal bar are plain widgets to Lua.
  EXPECT_EQ(LuaValue("sbh.getId ~= nil and LoadControl('L').getId ~= nil"), "true");
  EXPECT_EQ(LuaValue("tostring(sbh):sub(1, 12)"), "EvUiWidget (");
  EXPECT_EQ(LuaValue("EvUiCheckButton.Show == EvUiWidget.Show"), "true");
}

// A script that moves a form into its own button (or into itself) only
// moves it: the tree stays a tree and the script goes on.
TEST_F(LuaClassTest, MoveIntoItsOwnChildOnlyMovesTheWidget) {
  EXPECT_EQ(Lua("local f = LoadControl('L.frm') local b = LoadControl('L.frm.btn')\n"
                "f:Move(20, 30, 90, 40, b)\n"
                "b:Move(1, 2, 3, 4, b)\n"
                "_G.v = f:getVisible() and b:getVisible()\n"
                "UnLoadControl(b) UnLoadControl(f)\n"),
            "");
  EXPECT_EQ(LuaValue("_G.v"), "true");
  EvUiWidget* frm = W("L.frm");
  EvUiWidget* btn = W("L.frm.btn");
  ASSERT_NE(frm, nullptr);
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(frm->GetRect(), SUiRect(20, 30, 110, 70));
  EXPECT_EQ(btn->GetParent(), frm);
  EXPECT_EQ(btn->GetRect(), SUiRect(21, 32, 24, 36));
  EXPECT_EQ(frm->GetParent()->GetType(), UITYPE_LAYER);
}

TEST_F(LuaClassTest, AScriptDrivesWidgetsThroughTheirMethods) {
  EvUiWidget* btn = W("L.frm.btn");
  const int before = btn->GetRefCount();
  EXPECT_EQ(Lua("local b = LoadControl('L.frm.btn')\n"
                "b:SetText('go')\n"
                "b:SetTextColor(255, 0, 0, 128)\n"
                "b:SetBackgroundColor(1, 2, 3, 4)\n"
                "b:Move(5, 6, 30, 10)\n"
                "b:ModifyFlag(0x20, 0x4000)\n"
                "b:SetParam1(42)\n"
                "b:SetBorderSize(-2)\n"
                "b:SetHintText('tip')\n"
                "b:SetCaption('cap')\n"
                "b:SetScale(2, 3, 4)\n"
                "b:SetBackgroundImage('bg.tga', '1,2,3,4')\n"
                "b:SetForegroundImage('fg.tga')\n"
                "_G.r = b:getText() .. ',' .. b:getParam1() .. ',' .. tostring(b:getEnable())\n"
                "UnLoadControl(b)\n"),
            "");
  EXPECT_EQ(btn->GetRefCount(), before);
  EXPECT_EQ(btn->getText(), "go");
  EXPECT_EQ(btn->GetTextColor(), 0x800000FFu);  // first byte lowest, fourth the alpha
  EXPECT_EQ(btn->GetBackgroundColor(), 0x04030201u);
  // Relative to the form at (10, 10); Move makes the right edge x + width.
  EXPECT_EQ(btn->GetRect(), SUiRect(15, 16, 45, 26));
  EXPECT_EQ(btn->getFlag() & 0x4020u, 0x20u);
  EXPECT_EQ(btn->getParam1(), 42u);
  EXPECT_EQ(btn->GetBorderSize(), 0);
  EXPECT_EQ(btn->GetHintText(), "tip");
  EXPECT_EQ(btn->GetCaption(), "cap");
  EXPECT_FLOAT_EQ(btn->GetScale()[2], 4.0f);
  ASSERT_NE(btn->GetBackgroundImage(), nullptr);
  EXPECT_EQ(btn->GetBackgroundImage()->m_rcSource, SUiRect(1, 2, 3, 5));
  ASSERT_NE(A::Foreground(btn), nullptr);
  EXPECT_EQ(LuaValue("_G.r"), "go,42,true");
  // A missing foreground image changes nothing; nil clears it.
  EXPECT_EQ(Lua("local b = LoadControl('L.frm.btn') b:SetForegroundImage('missing.tga') UnLoadControl(b)"), "");
  EXPECT_NE(A::Foreground(btn), nullptr);
  EXPECT_EQ(Lua("local b = LoadControl('L.frm.btn') b:SetForegroundImage(nil) b:Hide() UnLoadControl(b)"), "");
  EXPECT_EQ(A::Foreground(btn), nullptr);
  EXPECT_FALSE(btn->getVisible());
  // Fewer arguments than listed read as 0.
  EXPECT_EQ(Lua("local b = LoadControl('L.frm.btn') b:SetTextColor(7) UnLoadControl(b)"), "");
  EXPECT_EQ(btn->GetTextColor(), 7u);
  EXPECT_EQ(LuaValue("LoadControl('L.nowhere')"), "nil");
  EXPECT_EQ(LuaValue("LoadControl(12)"), "nil");
}

TEST_F(LuaClassTest, OverlayTextsAndShowAndFocusFromLua) {
  EvUiWidget* btn = W("L.frm.btn");
  EXPECT_EQ(Lua("local b = LoadControl('L.frm.btn') b:SetUltraText1('7') b:SetUltraText2('x') b:Hide()"
                " b:ShowAndFocus() UnLoadControl(b)"),
            "");
  EXPECT_TRUE(btn->getVisible());
  EXPECT_EQ(D().GetFocusWidget(), btn);
  std::vector<std::string> drawn;
  // The button names no font of its own: the default one draws.
  auto* font = static_cast<TestFont*>(m_fonts->GetDefaultFont());
  font->log = &drawn;
  btn->Draw(1.0f, nullptr, false);
  font->log = nullptr;
  // The first text sits at the right bottom, the second at the left centre,
  // both white and without a box.
  int first = 0, second = 0;
  for (const std::string& line : drawn) {
    if (line.find(" '7' ") != std::string::npos && line.find("FFFFFFFF wrap 0 align 20002 ") != std::string::npos)
      ++first;
    if (line.find(" 'x' ") != std::string::npos && line.find("FFFFFFFF wrap 0 align 0 ") != std::string::npos)
      ++second;
  }
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(LuaClassTest, WrongObjectsRaiseLuaErrorsAndNullObjectsOnlyLog) {
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"EvUiWidget.Show(5)", "table expected, got number"},
      {"EvUiWidget.Show({})", "EvUiWidget expected, got table"},
      {"EvUiWidget.Show({[0] = newproxy()})", "EvUiWidget expected, got table"},
      {"SUiEvent.getType(frm)", "SUiEvent expected, got EvUiWidget"},
      {"EvUiButton.Probe(frm)", "EvUiButton expected, got EvUiForm"},
      {"EvUiComboBox.AddItem(frm, 'x')", "EvUiComboBox expected, got EvUiForm"},
  };
  UiRegisterMethod(L(), "EvUiButton", "Probe", [](lua_State*, void*) { return 0; });
  for (const Case& c : cases) {
    const std::string error = Lua(c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
  }
  // A check button is a button.
  EXPECT_EQ(Lua("local c = LoadControl('L.frm.chk') EvUiButton.Probe(c) UnLoadControl(c)"), "");
}

// What a script reads its argument as through the generic reader that the
// game's own script functions use: "null" or "object".
int ProbeArgument(lua_State* l) {
  EvScriptVar v;
  EvLua_TakeArg(l, 1, &v);
  lua_pushstring(l, v.GetKind() == EV_SCRIPTVAR_POINTER && v.GetPointer() ? "object" : "null");
  return 1;
}

// A handler may keep its widget and its event in globals; once the widget
// is gone and the event's firing is over, both read as null objects: the
// methods log and do nothing, and the generic reader gets null.
TEST_F(LuaClassTest, ValuesKeptPastTheirWidgetAndTheirEventReadAsNull) {
  Write("keep.lua", "");
  ASSERT_TRUE(Load("<Ui><Script file=\"keep.lua\"/><Layer Name=\"K\">"
                   "<Form Name=\"f\" Location=\"300,300,200,100\"><Button Name=\"b\" Location=\"10,30,50,40\" "
                   "MouseEvent=\"true\"><Scripts><OnLClick>_G.keepSelf = self _G.keepEvent = event "
                   "_G.inside = keepEvent:getType()</OnLClick></Scripts></Button></Form></Layer></Ui>"));
  lua_register(L(), "ProbeArgument", ProbeArgument);
  EvUiWidget* btn = W("K.f.b");
  ASSERT_NE(btn, nullptr);
  ASSERT_TRUE(Click(btn));
  EXPECT_EQ(LuaValue("_G.inside"), "6");
  // While the button lives its value works; the event's firing is over.
  EXPECT_EQ(LuaValue("keepSelf:isnull()"), "false");
  EXPECT_EQ(LuaValue("ProbeArgument(keepSelf)"), "object");
  EXPECT_EQ(LuaValue("keepEvent:isnull()"), "true");
  EXPECT_EQ(LuaValue("keepEvent:getType()"), "nil");
  EXPECT_EQ(LuaValue("ProbeArgument(keepEvent)"), "null");
  EXPECT_EQ(LuaValue("tostring(keepEvent)"), "SUiEvent (null)");
  // The game forgets the button: the desktop and the form let go of it.
  const uint64_t liveId = btn->GetLiveId();
  ASSERT_TRUE(D().ForgetWidget(btn->getId()));
  D().CollectGarbage();
  ASSERT_EQ(IUiObject::FindLive(liveId), nullptr);
  m_lines.clear();
  EXPECT_EQ(LuaValue("keepSelf:isnull()"), "true");
  EXPECT_EQ(LuaValue("tostring(keepSelf)"), "EvUiButton (null)");
  EXPECT_EQ(LuaValue("ProbeArgument(keepSelf)"), "null");
  EXPECT_EQ(Lua("keepSelf:Hide() _G.after = keepSelf:getId()"), "");
  EXPECT_EQ(LuaValue("_G.after"), "nil");
  EXPECT_TRUE(HasLine("attempt to access null pointer(type: EvUiWidget)\n"));
  // A dead value handed to UnLoadControl releases nothing.
  EXPECT_EQ(Lua("UnLoadControl(keepSelf)"), "");
  Lua("keepSelf = nil keepEvent = nil");
}

// UnLoadControl gives back the one reference LoadControl took for that
// value: a second call, a handler's own self and a copy of a value
// released already give back nothing.
TEST_F(LuaClassTest, UnLoadControlReleasesOnlyTheReferenceLoadControlTook) {
  EvUiWidget* btn = W("L.frm.btn");
  const int before = btn->GetRefCount();
  EXPECT_EQ(Lua("_G.b = LoadControl('L.frm.btn')"), "");
  EXPECT_EQ(btn->GetRefCount(), before + 1);
  EXPECT_EQ(Lua("local copy = b UnLoadControl(b) UnLoadControl(b) UnLoadControl(copy)"), "");
  EXPECT_EQ(btn->GetRefCount(), before);
  // A value pushed without a reference (a handler's self) releases nothing.
  PushUiObject(L(), btn);
  lua_setglobal(L(), "plain");
  EXPECT_EQ(Lua("UnLoadControl(plain) UnLoadControl(plain) UnLoadControl(nil) UnLoadControl(5)"), "");
  EXPECT_EQ(btn->GetRefCount(), before);
  // Two LoadControl values hold two references.
  EXPECT_EQ(Lua("_G.x = LoadControl('L.frm.btn') _G.y = LoadControl('L.frm.btn')"), "");
  EXPECT_EQ(btn->GetRefCount(), before + 2);
  EXPECT_EQ(Lua("UnLoadControl(x) UnLoadControl(x) UnLoadControl(y)"), "");
  EXPECT_EQ(btn->GetRefCount(), before);
  EXPECT_TRUE(btn->getVisible());
  Lua("b = nil plain = nil x = nil y = nil");
}

// The widget methods no other case calls, each through Lua and each seen
// by what its operation does.
TEST_F(LuaClassTest, TheRemainingWidgetMethodsReachTheirOperations) {
  Write("m.lua", "");
  ASSERT_TRUE(Load("<Ui><Script file=\"m.lua\"/><Layer Name=\"M\"><Form Name=\"f\" Location=\"300,0,100,80\">"
                   "<Button Name=\"b\" TextSize=\"14\"><Scripts><OnClose>_G.closed = self:getShortName()"
                   "</OnClose><OnGameEvent>_G.got = event</OnGameEvent></Scripts></Button>"
                   "<ListBox Name=\"lst\" Location=\"0,0,90,70\"/></Form></Layer></Ui>"));
  EvUiWidget* form = W("M.f");
  EvUiWidget* btn = W("M.f.b");
  auto* list = dynamic_cast<EvUiListBox*>(W("M.f.lst"));
  ASSERT_TRUE(form && btn && list);
  PushUiObject(L(), form);
  lua_setglobal(L(), "f");
  PushUiObject(L(), btn);
  lua_setglobal(L(), "b");
  PushUiObject(L(), static_cast<EvUiWidget*>(list));
  lua_setglobal(L(), "lst");

  EXPECT_EQ(Lua("b:Disable()"), "");
  EXPECT_FALSE(btn->getEnable());
  EXPECT_EQ(Lua("f:Disable() b:Enable() f:Enable()"), "");
  EXPECT_TRUE(btn->getEnable());
  EXPECT_EQ(LuaValue("b:getFlag()"), std::to_string(btn->getFlag()));
  EXPECT_EQ(LuaValue("b:getTextSize()"), "14");

  EXPECT_EQ(Lua("b:Close()"), "");
  EXPECT_EQ(LuaValue("_G.closed"), "b");

  EXPECT_EQ(Lua("b:RegisterEvent('Ping')"), "");
  D().FireGameEvent("Ping", static_cast<EvScriptVar*>(nullptr));
  EXPECT_EQ(LuaValue("_G.got"), "Ping");

  // Rows added without a refresh are laid out by the script's Refresh.
  ASSERT_TRUE(list->InsertColumn("c", 40, 0xFFFFFFFF, -1, 0, false));
  ASSERT_TRUE(list->InsertRow(-1, false, 15));
  EXPECT_FALSE(list->GetRow(0)->Visible);
  EXPECT_EQ(Lua("lst:Refresh()"), "");
  EXPECT_TRUE(list->GetRow(0)->Visible);

  EXPECT_EQ(Lua("f:SetAutoScrollV(true) f:SetAutoScrollH(true)"), "");
  EXPECT_NE(W("M.f.$Sbv"), nullptr);
  EXPECT_NE(W("M.f.$Sbh"), nullptr);
  EXPECT_EQ(Lua("f:SetAutoScrollV(false) f:SetAutoScrollH(false)"), "");
  EXPECT_EQ(W("M.f.$Sbv"), nullptr);
  EXPECT_EQ(W("M.f.$Sbh"), nullptr);

  EXPECT_EQ(Lua("f:Hide() f:ShowModal()"), "");
  EXPECT_TRUE(form->getVisible());
  EXPECT_TRUE(D().FindModalWidget(form->getId()));

  EXPECT_EQ(Lua("b:SetParam1(9) b:Reset()"), "");
  EXPECT_EQ(btn->getParam1(), 0u);
  EXPECT_EQ(btn->getTextSize(), 0);
  Lua("f = nil b = nil lst = nil");
}

// The path is a text: a number names the widget whose full name is its digits.
TEST_F(LuaClassTest, LoadControlTakesANumberAsItsText) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"12\"/></Ui>"));
  EXPECT_EQ(Lua("local w = LoadControl(12) _G.n = w:getShortName() UnLoadControl(w)"), "");
  EXPECT_EQ(LuaValue("_G.n"), "12");
  EXPECT_EQ(LuaValue("LoadControl(13)"), "nil");
  EXPECT_EQ(LuaValue("LoadControl({})"), "nil");
}

TEST_F(LuaClassTest, ImagesAreObjectsOfTheirOwnClassWithoutMethods) {
  IUiImage* image = D().GetImageFactory()->CreateImage("pic.tga");
  ASSERT_NE(image, nullptr);
  const int before = image->GetRefCount();
  PushUiObject(L(), image);
  lua_setglobal(L(), "img");
  EXPECT_EQ(image->GetRefCount(), before);  // a Lua value holds no reference
  char expected[64];
  snprintf(expected, sizeof expected, "IUiImage (%p)", static_cast<void*>(image));
  EXPECT_EQ(LuaValue("tostring(img)"), expected);
  EXPECT_EQ(LuaValue("img:isnull()"), "false");
  EXPECT_EQ(LuaValue("img.Show"), "nil");
  const std::string error = Lua("EvUiWidget.Show(img)");
  EXPECT_NE(error.find("EvUiWidget expected, got IUiImage"), std::string::npos) << error;
  PushUiObject(L(), static_cast<IUiImage*>(nullptr));
  EXPECT_TRUE(lua_isnil(L(), -1));
  lua_pop(L(), 1);
  Lua("img = nil");
  image->Release();
}

TEST_F(LuaClassTest, EventsAreObjectsWithTheirTypeAndPushedNullIsNil) {
  SUiEvent event(UIEVENT_CLICK);
  PushUiEvent(L(), &event);
  lua_setglobal(L(), "ev");
  EXPECT_EQ(LuaValue("ev:getType()"), "6");
  EXPECT_EQ(LuaValue("ev:isnull()"), "false");
  EXPECT_EQ(LuaValue("tostring(ev):sub(1, 10)"), "SUiEvent (");
  PushUiObject(L(), static_cast<EvUiWidget*>(nullptr));
  EXPECT_TRUE(lua_isnil(L(), -1));
  lua_pop(L(), 1);
  Lua("ev = nil");
}

}  // namespace
