// The UI's script host: its further scripts and the script functions it
// loads without running them.
#include "ui/evui_script.h"

#include <gtest/gtest.h>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace evui_script_test {

class UiScriptHostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_manager = dynamic_cast<EvScriptMgr*>(EvGetBase()->FindEngine("EvScriptMgr"));
    ASSERT_NE(m_manager, nullptr);
  }
  EvUiScript* Host() { return D().GetScript(); }
  EvLuaScript* Main() { return dynamic_cast<EvLuaScript*>(Host()->GetMainScript()); }

  EvScriptMgr* m_manager = nullptr;
};

TEST_F(UiScriptHostTest, FurtherScriptsKnowTheUiClassesAndGoWithTheHost) {
  const int before = m_manager->GetScriptCount();
  EvLuaBase* first = Host()->CreateUiScript();
  EvLuaBase* second = Host()->CreateUiScript();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(m_manager->GetScriptCount(), before + 2);
  EXPECT_EQ(Host()->GetUiScriptCount(), 2);
  EXPECT_TRUE(first->DoString("assert(type(LoadControl) == 'function' and EvUiWidget.Show ~= nil)"));
  EXPECT_TRUE(first->DoString("local f = LoadControl('$laySystem.$PopupMenu') _G.found = f ~= nil "
                              "UnLoadControl(f)"));
  EXPECT_EQ(first->GetScriptVar("found").GetBool(), true);

  // Only the further scripts are the host's to destroy.
  Host()->DestroyUiScript(Host()->GetMainScript());
  EXPECT_EQ(m_manager->GetScriptCount(), before + 2);
  EXPECT_TRUE(Host()->GetMainScript()->DoString("return 1"));
  Host()->DestroyUiScript(first);
  EXPECT_EQ(m_manager->GetScriptCount(), before + 1);
  EXPECT_EQ(Host()->GetUiScriptCount(), 1);

  // The desktop's shut-down takes the rest and the main script with it.
  D().Shutdown();
  EXPECT_EQ(m_manager->GetScriptCount(), before - 1);
}

// The host's start registers the classes in order, each after its base so
// that it inherits from it, each with exactly its own methods, and then the
// two global functions.
TEST_F(UiScriptHostTest, EachClassComesAfterItsBaseWithExactlyItsOwnMethods) {
  const char* check = R"lua(
    local W = {"ModifyFlag", "Enable", "Disable", "Show", "Hide", "ShowModal", "ShowAndFocus", "Refresh", "Close",
               "RegisterEvent", "getId", "getFlag", "getTextSize", "getText", "getVisible", "getEnable", "getParam1",
               "getShortName", "SetCaption", "SetText", "SetHintText", "SetTextColor", "SetBackgroundImage",
               "SetBackgroundColor", "SetBorderSize", "SetScale", "SetAutoScrollV", "SetAutoScrollH", "Move",
               "SetParam1", "Reset", "SetForegroundImage", "SetUltraText1", "SetUltraText2"}
    local classes = {
      {"EvUiWidget", nil, W}, {"IUiImage", nil, {}}, {"SUiEvent", nil, {"getType"}},
      {"EvUiButton", "EvUiWidget", {}}, {"EvUiCheckButton", "EvUiButton", {"getChecked", "SetChecked"}},
      {"EvUiComboBox", "EvUiWidget", {"AddItem", "RemoveAllItems", "getSelectItem", "getSelectItemIndex", "Select"}},
    }
    for _, name in ipairs({"EvUiEditBox", "EvUiForm", "EvUiLabel", "EvUiListBox", "EvUiMediaFrame", "EvUiModelView",
                           "EvUiPopupMenu", "EvUiProgressBar", "EvUiScrollBarV", "EvUiSliderV", "EvUiTabCtrl",
                           "EvUiTree"}) do
      classes[#classes + 1] = {name, "EvUiWidget", {}}
    end
    local problems = {}
    local function say(text) problems[#problems + 1] = text end
    local own = {__index = true, __tostring = true, tostring = true, isnull = true}
    for _, c in ipairs(classes) do
      local name, base, methods = c[1], c[2], c[3]
      local global = rawget(_G, name)
      local cls = type(global) == "table" and getmetatable(global) or nil
      if type(cls) ~= "table" then
        say(name .. ": no class table")
      else
        local want = {}
        for _, m in ipairs(methods) do want[m] = true end
        for key in pairs(cls) do
          if not own[key] and not want[key] then say(name .. " has " .. tostring(key)) end
        end
        for m in pairs(want) do
          if type(rawget(cls, m)) ~= "function" then say(name .. " lacks " .. m) end
        end
        local inherits = getmetatable(cls)
        local expected = base and getmetatable(rawget(_G, base)) or nil
        if inherits ~= expected then say(name .. " does not inherit from " .. tostring(base)) end
      end
    end
    for _, g in ipairs({"LoadControl", "UnLoadControl"}) do
      if type(rawget(_G, g)) ~= "function" then say("no global " .. g) end
    end
    _G.problems = table.concat(problems, "; ")
  )lua";
  ASSERT_TRUE(Main()->DoString(check));
  EXPECT_EQ(Main()->GetScriptVar("problems").GetString(), "");
}

TEST_F(UiScriptHostTest, AScriptFunctionIsLoadedWithoutRunningAndRunsByItsReference) {
  Write("count.lua", "_G.runs = (_G.runs or 0) + 1\n");
  const int threads = Main()->GetThreadCount();
  int ref = -1;
  EvLuaThread* thread = Host()->LoadScriptFunction("count.lua", &ref);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(ref, -1);
  EXPECT_STREQ(thread->GetName(), "count.lua");
  EXPECT_EQ(Main()->GetThreadCount(), threads + 1);
  EXPECT_TRUE(Main()->GetScriptVar("runs").IsNil());
  EXPECT_TRUE(thread->RunRef(ref));
  EXPECT_EQ(Main()->GetScriptVar("runs").GetNumber(), 1.0);

  // A file that cannot be read or compiled leaves no thread behind.
  Write("broken.lua", "this is not lua\n");
  struct Case {
    const char* path;
    const char* line;
  } cases[] = {{"nofile.lua", "load script file nofile.lua failed\n"},
               {"broken.lua", "load script broken.lua error: "}};
  for (const Case& c : cases) {
    m_lines.clear();
    int unused = -1;
    EXPECT_EQ(Host()->LoadScriptFunction(c.path, &unused), nullptr) << c.path;
    EXPECT_TRUE(HasLine(c.line)) << c.path;
    EXPECT_EQ(Main()->GetThreadCount(), threads + 1) << c.path;
  }
}

}  // namespace evui_script_test
