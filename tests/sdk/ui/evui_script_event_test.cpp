// Script events: Lua functions bound to widget events and game events.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "ui/evui_script.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ScriptEventTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_lua = D().GetScript()->GetMainScript();
    ASSERT_NE(m_lua, nullptr);
    ASSERT_TRUE(m_lua->RunString(
        "log = ''\n"
        "function first(self, e) log = log .. 'first;' end\n"
        "function second(self, e) log = log .. 'second:' .. type(self) .. ':' .. type(e) .. "
        "  ':' .. type(self[0]) .. ';' end\n"
        "function onload(self, e) log = log .. 'load:' .. type(self) .. ':' .. type(e) .. ';' end\n"
        "function broken(self, e) error('boom') end\n"
        "function game(self, name, ...) log = log .. name\n"
        "  for i, v in ipairs({...}) do log = log .. ',' .. tostring(v) end\n"
        "  log = log .. ';' end\n"));
    m_layer = MakeLayer("L");
    m_widget = Child(m_layer, UITYPE_FORM, "F", SUiRect(0, 0, 99, 99));
  }
  void TearDown() override {
    if (m_layer) m_layer->Release();
    UiTest::TearDown();
  }
  std::string Log() { return m_lua->GetScriptVar("log").GetString(); }
  EvLuaBase* m_lua = nullptr;
  EvUiLayer* m_layer = nullptr;
  EvUiWidget* m_widget = nullptr;
};

TEST_F(ScriptEventTest, BindingAnEventTwiceKeepsOneEntryAndTheLaterFunction) {
  m_widget->SetScriptEvent("OnShow", "first", m_lua, "");
  m_widget->SetScriptEvent("OnShow", "second", m_lua, "");
  EXPECT_EQ(m_widget->m_OnShow.GetCount(), 1);
  m_widget->HideNow();
  m_widget->Show();
  EXPECT_EQ(Log(), "second:table:table:userdata;");
  EXPECT_EQ(m_widget->GetScript(), m_lua);
}

TEST_F(ScriptEventTest, OnLoadRunsAtOnceWithNoEvent) {
  m_widget->SetScriptEvent("OnLoad", "onload", m_lua, "");
  EXPECT_EQ(Log(), "load:table:nil;");
}

TEST_F(ScriptEventTest, ALuaErrorStaysInTheScriptAndTheListGoesOn) {
  m_widget->SetScriptEvent("OnClose", "broken", m_lua, "");
  Watch(m_widget->m_OnClose, "after");
  m_widget->Close();
  EXPECT_EQ(m_events, (std::vector<std::string>{"after:L.F:25"}));
}

TEST_F(ScriptEventTest, AnUnknownNameIsKeptButNeverCalled) {
  m_widget->SetScriptEvent("OnSomething", "first", m_lua, "");
  EXPECT_TRUE(m_widget->HasScriptEvent("OnSomething"));
  m_widget->Close();
  m_widget->Hide();
  m_widget->Show();
  EXPECT_EQ(Log(), "");
}

TEST_F(ScriptEventTest, RegisteringAGameEventNamedLikeAUiEventReplacesIt) {
  m_widget->SetScriptEvent("OnShow", "first", m_lua, "");
  m_widget->RegisterEvent("OnShow");
  EXPECT_EQ(m_widget->FindScriptEvent("OnShow")->kind, SUiScriptEvent::KIND_GAME);
  m_widget->HideNow();
  m_widget->Show();
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(m_widget->TestFlag(UIFLAG_GAMEEVENT, false));
}

TEST_F(ScriptEventTest, AGameEventReachesLuaWithItsNameAndPlainArguments) {
  m_widget->RegisterEvent("BAG_CHANGED");
  m_widget->SetScriptEvent("OnGameEvent", "game", m_lua, "");
  EvScriptVar five(5.0), text("gold"), flag(true);
  EvScriptTable t;
  t[EvScriptVar(1)] = EvScriptVar(2);
  EvScriptVar table(t);
  D().FireGameEvent("BAG_CHANGED", &five, &table, &text, &flag, static_cast<EvScriptVar*>(nullptr));
  EXPECT_EQ(Log(), "BAG_CHANGED,5,gold,true;");
  D().FireGameEvent("OTHER", &five, static_cast<EvScriptVar*>(nullptr));
  EXPECT_EQ(Log(), "BAG_CHANGED,5,gold,true;");
}

TEST_F(ScriptEventTest, AGameEventWithoutAScriptReachesOnlyTheNativeList) {
  m_widget->RegisterEvent("A");
  Watch(m_widget->m_OnGameEvent, "native");
  D().FireGameEvent("A", static_cast<EvScriptVar*>(nullptr));
  EXPECT_EQ(m_events, (std::vector<std::string>{"native:L.F:45"}));
  EXPECT_EQ(Log(), "");
}

TEST_F(ScriptEventTest, AGameEventRegisteredBeforeTheScriptTakesItsFunction) {
  m_widget->RegisterEvent("A");
  m_widget->RegisterEvent("B");
  m_widget->SetScriptEvent("OnGameEvent", "game", m_lua, "");
  EXPECT_EQ(m_widget->FindScriptEvent("A")->function, "game");
  EXPECT_EQ(m_widget->FindScriptEvent("B")->script, m_lua);
  D().FireGameEvent("B", static_cast<EvScriptVar*>(nullptr));
  EXPECT_EQ(Log(), "B;");
}

// No budget is set by default: a long handler runs to its end. A budget set
// by its owner holds on the game-event path as on every other host-run one.
TEST_F(ScriptEventTest, AGameEventHandlerRunsToItsEndAndUnderABudgetIsStopped) {
  ASSERT_TRUE(m_lua->RunString("function long(self, name) for i = 1, 105000000 do end log = log .. name .. ';' end\n"
                               "function spin(self, name) log = log .. name .. ';' while true do end end\n"));
  m_widget->RegisterEvent("LONG");
  m_widget->SetScriptEvent("OnGameEvent", "long", m_lua, "");
  D().FireGameEvent("LONG", static_cast<EvScriptVar*>(nullptr));
  EXPECT_EQ(Log(), "LONG;");

  EvUiScript::SetInstructionBudget(200000);
  m_widget->RegisterEvent("SPIN");
  m_widget->SetScriptEvent("OnGameEvent", "spin", m_lua, "");
  D().FireGameEvent("SPIN", static_cast<EvScriptVar*>(nullptr));
  D().FireGameEvent("SPIN", static_cast<EvScriptVar*>(nullptr));
  EvUiScript::SetInstructionBudget(EvUiScript::DEFAULT_INSTRUCTION_BUDGET);
  EXPECT_EQ(Log(), "LONG;SPIN;SPIN;");
  EXPECT_EQ(lua_gethook(m_lua->GetLuaState()), nullptr);
}

TEST_F(ScriptEventTest, AUiObjectIsANewTableWithItsClassWhenRegistered) {
  lua_State* L = m_lua->GetLuaState();
  const int top = lua_gettop(L);
  // Without a registry entry for its class the table has no metatable.
  lua_pushnil(L);
  lua_setfield(L, LUA_REGISTRYINDEX, "EvUiForm");
  PushUiObject(L, m_widget);
  ASSERT_TRUE(lua_istable(L, -1));
  EXPECT_FALSE(lua_getmetatable(L, -1));
  lua_rawgeti(L, -1, 0);
  ASSERT_TRUE(lua_isuserdata(L, -1));
  EXPECT_EQ(*static_cast<void**>(lua_touserdata(L, -1)), static_cast<void*>(m_widget));
  lua_settop(L, top);
  luaL_newmetatable(L, "EvUiForm");
  PushUiObject(L, m_widget);
  ASSERT_TRUE(lua_getmetatable(L, -1));
  EXPECT_TRUE(lua_rawequal(L, -1, -3));
  lua_settop(L, top);
  PushUiObject(L, static_cast<EvUiWidget*>(nullptr));
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, top);
}

}  // namespace
