#include <string>
#include <vector>

#include <lua.hpp>

#include "base/core/ev_engine.h"
#include "base/data/ev_ini.h"
#include "base/core/ev_object.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "sdk/script/script_test_support.h"

namespace {

using evtest::ScriptTest;

// Records the order in which scripts are updated.
std::vector<std::string>* g_updates = nullptr;

class RecordingScript : public EvLuaScript {
 public:
  explicit RecordingScript(const char* name) { SetName(name); }
  void Update(uint32_t elapsed) override {
    if (g_updates) g_updates->push_back(std::string(GetName()) + ":" + std::to_string(elapsed));
  }
};

bool InitWith(EvScriptMgr& mgr, const char* text) {
  ev_base::EvIni ini;
  EXPECT_TRUE(ini.LoadString(text)) << text;
  return mgr.Init(ini);
}

class ScriptMgrTest : public ScriptTest {};

TEST_F(ScriptMgrTest, StartedByClassNameFromTheEngineIni) {
  EvClassType* type = EvClassType::FindByName("EvScriptMgr");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->IsDerivedFrom(&ev_base::EvEngine::ms_classType));

  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString(
      "[base.engine]\nscript = \"local,EvScriptMgr\"\n"
      "[script]\nlanguage = \"lua\"\nlog = false\n"));
  ev_base::EvEngineList engines;
  ASSERT_TRUE(engines.Startup(ini)) << evBaseError;
  EvScriptMgr* mgr = static_cast<EvScriptMgr*>(engines.Find("EvScriptMgr"));
  ASSERT_NE(mgr, nullptr);
  EXPECT_TRUE(mgr->IsKindOf(&EvScriptMgr::ms_classType));
  EvLuaScript* script = static_cast<EvLuaScript*>(mgr->CreateScript());
  ASSERT_NE(script, nullptr);
  WriteFile("tick.lua", "ticks = 0 while true do script.waitframe(1) ticks = ticks + 1 end\n");
  EvLuaThread* thread = script->CreateThread();
  ASSERT_TRUE(thread->RunFile("tick.lua"));
  engines.TickAll(16);
  engines.TickAll(16);
  EXPECT_TRUE(thread->GetScriptVar("ticks") == 2);
  engines.ShutdownAll();
  EXPECT_TRUE(Logged("INFO script engine shutdown Ok\n"));
}

TEST_F(ScriptMgrTest, BadScriptSectionFailsEngineStartup) {
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString(
      "[base.engine]\nscript = \"local,EvScriptMgr\"\n"
      "[script]\nlanguage = \"Lua\"\nlog = false\n"));
  ev_base::EvEngineList engines;
  EXPECT_FALSE(engines.Startup(ini));
  EXPECT_STREQ(evBaseError, "Startup engine [EvScriptMgr] failed.");
  EXPECT_TRUE(Logged("ERRO EvScriptMgr Init Failed: Unknown Script Type\n"));
  EXPECT_EQ(engines.Find("EvScriptMgr"), nullptr);
}

TEST_F(ScriptMgrTest, SampleStartupScriptRunsAsAThread) {
  // The sample client directory is beside tests/ in the source tree.
  std::string root = EV_TEST_FIXTURES;
  root.erase(root.rfind("/tests/fixtures"));
  std::string path = root + "/client/packed/script/startup.lua";
  EvScriptMgr mgr;
  ASSERT_TRUE(InitWith(mgr, "[script]\nlanguage = \"lua\"\nlog = false\n"));
  EvLuaScript* script = static_cast<EvLuaScript*>(mgr.CreateScript());
  EvLuaThread* thread = script->CreateThread();
  ASSERT_TRUE(thread->RunFile(path.c_str()));
  EXPECT_EQ(thread->GetStatus(), LUA_YIELD);
  for (int frame = 0; frame < 3; ++frame) mgr.Tick(16);
  EXPECT_EQ(thread->GetStatus(), 0);
  EXPECT_TRUE(thread->GetScriptVar("startup_frames") == 3);
  EXPECT_FALSE(LoggedPrefix("ERRO"));
  mgr.Shutdown();
}

TEST_F(ScriptMgrTest, NameAndTick) {
  EvScriptMgr mgr;
  EXPECT_STREQ(mgr.GetName(), "EvScriptMgr");
  EXPECT_TRUE(mgr.WantsTick());
  EXPECT_EQ(mgr.GetScriptKind(), 255u);
}

TEST_F(ScriptMgrTest, InitReadsLanguageAndLog) {
  struct Case {
    const char* ini;
    bool ok;
    uint32_t kind;
    const char* message;
  };
  const Case cases[] = {
      {"[script]\nlanguage = \"lua\"\nlog = false\n", true, 0, nullptr},
      {"[script]\nlanguage = \"lua\"\nlog = true\n", true, 0, nullptr},
      {"[script]\nlanguage = \"Lua\"\nlog = false\n", false, 255,
       "ERRO EvScriptMgr Init Failed: Unknown Script Type\n"},
      {"[script]\nlanguage = \"python\"\nlog = false\n", false, 255,
       "ERRO EvScriptMgr Init Failed: Unknown Script Type\n"},
      {"[script]\nlog = false\n", false, 255, "ERRO EvScriptMgr Init Failed: Read Ini Error\n"},
      // The kind is already Lua when the missing log key fails Init.
      {"[script]\nlanguage = \"lua\"\n", false, 0, "ERRO EvScriptMgr Init Failed: Read Ini Error\n"},
      {"[other]\nlanguage = \"lua\"\nlog = false\n", false, 255,
       "ERRO EvScriptMgr Init Failed: Read Ini Error\n"},
  };
  for (const Case& c : cases) {
    logged.clear();
    EvScriptMgr mgr;
    EXPECT_EQ(InitWith(mgr, c.ini), c.ok) << c.ini;
    EXPECT_EQ(mgr.GetScriptKind(), c.kind) << c.ini;
    if (c.message) {
      EXPECT_TRUE(Logged(c.message)) << c.ini;
    } else {
      EXPECT_FALSE(LoggedPrefix("ERRO")) << c.ini;
    }
  }
}

TEST_F(ScriptMgrTest, LogSwitchIsKept) {
  EvScriptMgr mgr;
  ASSERT_TRUE(InitWith(mgr, "[script]\nlanguage = \"lua\"\nlog = true\n"));
  EXPECT_TRUE(mgr.GetLogSwitch());
}

TEST_F(ScriptMgrTest, CreateScriptNeedsInit) {
  EvScriptMgr mgr;
  EXPECT_EQ(mgr.CreateScript(), nullptr);
  EXPECT_TRUE(Logged("ERRO create script failed: type error\n"));
  EXPECT_FALSE(InitWith(mgr, "[script]\nlanguage = \"Lua\"\nlog = false\n"));
  logged.clear();
  EXPECT_EQ(mgr.CreateScript(), nullptr);
  EXPECT_TRUE(Logged("ERRO create script failed: type error\n"));
  EXPECT_EQ(mgr.GetScriptCount(), 0);
}

TEST_F(ScriptMgrTest, CreatedScriptsRunLua) {
  EvScriptMgr mgr;
  ASSERT_TRUE(InitWith(mgr, "[script]\nlanguage = \"lua\"\nlog = false\n"));
  EvLuaBase* script = mgr.CreateScript();
  ASSERT_NE(script, nullptr);
  ASSERT_NE(script->GetLuaState(), nullptr);
  EXPECT_EQ(mgr.GetScriptCount(), 1);
  ASSERT_TRUE(script->DoString("x = 2 + 3"));
  int x = 0;
  EXPECT_EQ(EvScriptVar_ToInt(x, script->GetScriptVar("x")), 5);
  mgr.DestroyScript(script);
  EXPECT_EQ(mgr.GetScriptCount(), 0);
  EXPECT_EQ(mgr.FirstScript(), nullptr);
}

int RecordCall(lua_State* L) {
  if (g_updates) g_updates->push_back(luaL_checkstring(L, 1));
  return 0;
}

TEST_F(ScriptMgrTest, ScriptsUpdateInCreationOrder) {
  EvScriptMgr mgr;
  ASSERT_TRUE(InitWith(mgr, "[script]\nlanguage = \"lua\"\nlog = false\n"));
  std::vector<std::string> updates;
  g_updates = &updates;
  EvLuaBase* scripts[3] = {mgr.CreateScript(), mgr.CreateScript(), mgr.CreateScript()};
  const char* names[3] = {"A", "B", "C"};
  WriteFile("record.lua", "while true do script.waitframe(1) record(me) end\n");
  for (int i = 0; i < 3; ++i) {
    scripts[i]->SetName(names[i]);
    lua_State* L = scripts[i]->GetLuaState();
    lua_register(L, "record", RecordCall);
    lua_pushstring(L, names[i]);
    lua_setglobal(L, "me");
    ASSERT_TRUE(static_cast<EvLuaScript*>(scripts[i])->CreateThread()->RunFile("record.lua"));
  }
  mgr.Tick(16);
  EXPECT_EQ(updates, (std::vector<std::string>{"A", "B", "C"}));
  mgr.DestroyScript(scripts[1]);
  EXPECT_EQ(mgr.GetScriptCount(), 2);
  std::vector<std::string> order;
  for (EvScript* s = mgr.FirstScript(); s; s = mgr.NextScript(s)) order.push_back(s->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "C"}));
  updates.clear();
  mgr.Tick(16);
  EXPECT_EQ(updates, (std::vector<std::string>{"A", "C"}));
  g_updates = nullptr;
}

TEST_F(ScriptMgrTest, TickUpdatesScriptsFirstCreatedFirst) {
  std::vector<std::string> updates;
  g_updates = &updates;
  {
    EvScriptList list;
    RecordingScript a("A"), b("B"), c("C");
    list.PushBack(a.GetListNode());
    list.PushBack(b.GetListNode());
    list.PushBack(c.GetListNode());
    for (EvScriptListNode* n = list.First(); n; n = list.Next(n)) n->m_pPayload->Update(16);
    EXPECT_EQ(updates, (std::vector<std::string>{"A:16", "B:16", "C:16"}));
    b.GetListNode()->Unlink();
    EXPECT_EQ(list.Count(), 2);
    updates.clear();
    for (EvScriptListNode* n = list.First(); n; n = list.Next(n)) n->m_pPayload->Update(5);
    EXPECT_EQ(updates, (std::vector<std::string>{"A:5", "C:5"}));
  }
  g_updates = nullptr;
}

TEST_F(ScriptMgrTest, TickAdvancesThreadsOfEveryScript) {
  EvScriptMgr mgr;
  ASSERT_TRUE(InitWith(mgr, "[script]\nlanguage = \"lua\"\nlog = false\n"));
  EvLuaScript* script = static_cast<EvLuaScript*>(mgr.CreateScript());
  EvLuaThread* thread = script->CreateThread();
  WriteFile("frames.lua", "done = false\nscript.waitframe(2)\ndone = true\n");
  ASSERT_TRUE(thread->RunFile("frames.lua"));
  EXPECT_EQ(thread->GetWaitState(), EV_LUA_THREAD_WAIT_FRAME);
  mgr.Tick(10);
  EXPECT_EQ(thread->GetWaitState(), EV_LUA_THREAD_WAIT_FRAME);
  mgr.Tick(10);
  EXPECT_EQ(thread->GetStatus(), 0);
  EXPECT_EQ(thread->GetElapsed(), 20u);
}

TEST_F(ScriptMgrTest, ShutdownDeletesScriptsAndLogs) {
  EvScriptMgr mgr;
  ASSERT_TRUE(InitWith(mgr, "[script]\nlanguage = \"lua\"\nlog = false\n"));
  mgr.CreateScript();
  mgr.CreateScript();
  mgr.Shutdown();
  EXPECT_EQ(mgr.FirstScript(), nullptr);
  EXPECT_EQ(mgr.GetScriptCount(), 0);
  EXPECT_TRUE(Logged("INFO script engine shutdown Ok\n"));
}

TEST_F(ScriptMgrTest, DestroyNullScriptLogs) {
  EvScriptMgr mgr;
  mgr.DestroyScript(nullptr);
  EXPECT_TRUE(Logged("ERRO destroy null script error\n"));
}

TEST_F(ScriptMgrTest, ReadFileTextReadsWholeFiles) {
  WriteFile("dir/text.lua", std::string("a\0b", 3) + "end");
  int length = -1;
  char* text = EvScript_ReadFileText("dir\\text.lua", &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(std::string(text, 7), std::string("a\0bend\0", 7));
  EvScript_FreeFileText(text);
  EXPECT_EQ(EvScript_ReadFileText("missing.lua", &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(EvScript_ReadFileText(nullptr), nullptr);
}

TEST_F(ScriptMgrTest, NameIsCutToFit) {
  EvLuaScript script;
  std::string longName(300, 'n');
  script.SetName(longName.c_str());
  EXPECT_EQ(std::string(script.GetName()), std::string(127, 'n'));
}

}  // namespace
