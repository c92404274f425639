#include <lua.hpp>

#include <string>

#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "sdk/script/script_test_support.h"

namespace {

class LuaThreadTest : public evtest::ScriptTest {
 protected:
  // Runs `body` in a new thread of the script; the wait functions' results
  // are collected in the global list `got` of the thread.
  EvLuaThread* Start(const std::string& body) {
    WriteFile("thread.lua", body);
    EvLuaThread* thread = script.CreateThread();
    EXPECT_TRUE(thread->RunFile("thread.lua"));
    return thread;
  }
  std::string Global(EvLuaBase* base, const char* name) {
    const EvScriptVar& v = base->GetScriptVar(name);
    return v.GetKind() == EV_SCRIPTVAR_NIL ? "nil" : v.ToText();
  }
  EvLuaScript script;
};

TEST_F(LuaThreadTest, RunFileWithoutWaitRunsToTheEnd) {
  EvLuaThread* thread = Start("ran = (...) + 100\n");
  EXPECT_EQ(thread->GetStatus(), 0);
  EXPECT_STREQ(thread->GetName(), "thread.lua");
  // The chunk gets 0 as its argument; its globals stay in the thread.
  EXPECT_EQ(Global(thread, "ran"), "100");
  EXPECT_EQ(Global(&script, "ran"), "nil");
  EXPECT_EQ(script.GetThreadCount(), 1);
}

TEST_F(LuaThreadTest, GlobalsStayInTheirThread) {
  ASSERT_TRUE(script.DoString("shared = 'parent'"));
  EvLuaThread* a = Start("mine = 'a' seen = shared\n");
  EvLuaThread* b = Start("seen_other = tostring(mine)\n");
  EXPECT_EQ(Global(a, "seen"), "parent");
  EXPECT_EQ(Global(a, "mine"), "a");
  EXPECT_EQ(Global(b, "seen_other"), "nil");
  EXPECT_EQ(Global(&script, "mine"), "nil");
}

TEST_F(LuaThreadTest, WaitSecondsIsTruncatedAndMeasuredOnTheThreadClock) {
  EvLuaThread* thread = script.CreateThread();
  thread->Update(500);
  WriteFile("wait.lua", "r = script.wait(2)\n");
  ASSERT_TRUE(thread->RunFile("wait.lua"));
  EXPECT_EQ(thread->GetWaitState(), EV_LUA_THREAD_WAIT_TIME);
  EXPECT_EQ(thread->GetDeadline(), 2500u);
  thread->Update(1000);
  thread->Update(999);
  EXPECT_EQ(thread->GetStatus(), LUA_YIELD);
  thread->Update(1);
  EXPECT_EQ(thread->GetStatus(), 0);
  EXPECT_EQ(Global(thread, "r"), "1");

  struct Case {
    const char* seconds;
    uint32_t deadline;
  };
  const Case cases[] = {{"1.9", 1000}, {"0.5", 0}, {"2.7", 2000}, {"0", 0}};
  for (const Case& c : cases) {
    EvLuaThread* t = script.CreateThread();
    t->Update(10);
    WriteFile("w.lua", std::string("script.wait(") + c.seconds + ")\n");
    ASSERT_TRUE(t->RunFile("w.lua"));
    EXPECT_EQ(t->GetDeadline(), c.deadline + 10) << c.seconds;
  }
}

TEST_F(LuaThreadTest, WaitHalfASecondResumesOnTheNextUpdate) {
  EvLuaThread* thread = Start("r = script.wait(0.5)\n");
  EXPECT_EQ(thread->GetStatus(), LUA_YIELD);
  thread->Update(0);
  EXPECT_EQ(thread->GetStatus(), 0);
  EXPECT_EQ(Global(thread, "r"), "1");
}

TEST_F(LuaThreadTest, WaitFrames) {
  struct Case {
    const char* frames;
    int updates;
  };
  // NaN and numbers out of range become the smallest count: due at once.
  const Case cases[] = {{"3", 3},    {"1", 1},           {"0", 1},    {"2.9", 2},
                        {"-4", 1},   {"-2147483648", 1}, {"0/0", 1},  {"1e300", 1}};
  for (const Case& c : cases) {
    EvLuaThread* thread = Start(std::string("r = script.waitframe(") + c.frames + ")\n");
    for (int i = 1; i < c.updates; ++i) {
      thread->Update(16);
      EXPECT_EQ(thread->GetStatus(), LUA_YIELD) << c.frames << " update " << i;
    }
    thread->Update(16);
    EXPECT_EQ(thread->GetStatus(), 0) << c.frames;
    EXPECT_EQ(Global(thread, "r"), "2") << c.frames;
  }
}

TEST_F(LuaThreadTest, WaitPosIsLeftToTheSubclass) {
  EvLuaThread* thread = Start("r = script.waitpos(10.7, -3.2)\n");
  EXPECT_EQ(thread->GetWaitState(), EV_LUA_THREAD_WAIT_POS);
  EXPECT_EQ(thread->GetTargetX(), 10);
  EXPECT_EQ(thread->GetTargetY(), -3);
  for (int i = 0; i < 100; ++i) thread->Update(1000);
  EXPECT_EQ(thread->GetStatus(), LUA_YIELD);
  // What the NPC AI does once its creature arrives.
  ASSERT_TRUE(thread->Resume(EV_LUA_RESUME_POS));
  EXPECT_EQ(Global(thread, "r"), "3");
}

TEST_F(LuaThreadTest, WaitResultResumesOncePerArrival) {
  EvLuaThread* thread = Start(
      "got = ''\n"
      "while true do got = got .. script.waitret() end\n");
  EXPECT_EQ(thread->GetWaitState(), EV_LUA_THREAD_WAIT_RESULT);
  thread->Update(16);
  EXPECT_EQ(Global(thread, "got"), "");
  thread->SetResult(1);
  thread->Update(16);
  thread->Update(16);
  EXPECT_EQ(Global(thread, "got"), "4");
  thread->SetResult(7);
  thread->Update(16);
  EXPECT_EQ(Global(thread, "got"), "45");
  thread->SetResult(0);
  thread->Update(16);
  EXPECT_EQ(Global(thread, "got"), "455");
}

TEST_F(LuaThreadTest, WaitArgumentsMustBeNumbers) {
  EvLuaThread* thread = Start("script.waitframe('soon')\n");
  EXPECT_NE(thread->GetStatus(), 0);
  EXPECT_NE(thread->GetStatus(), LUA_YIELD);
  EXPECT_TRUE(LoggedPrefix("ERRO resume script thread.lua error: [string \"thread.lua\"]:1: "
                           "bad argument #1 to 'waitframe' (number expected, got string)"));
  // Dead now: every later resume fails and says so.
  logged.clear();
  EXPECT_FALSE(thread->Resume(1));
  EXPECT_TRUE(Logged("ERRO resume script thread.lua error: cannot resume non-suspended coroutine\n"));
}

TEST_F(LuaThreadTest, WaitOutsideAThreadIsALuaError) {
  EXPECT_FALSE(script.DoString("script.wait(1)"));
  EXPECT_NE(std::string(script.GetError()).find("called outside a script thread"),
            std::string::npos);
  // A coroutine the script made itself is no script thread either.
  EvLuaThread* thread = Start(
      "local co = coroutine.create(function() script.waitframe(1) end)\n"
      "ok, msg = coroutine.resume(co)\n");
  EXPECT_EQ(thread->GetStatus(), 0);
  EXPECT_EQ(Global(thread, "ok"), "0");
}

TEST_F(LuaThreadTest, RuntimeErrorOfFirstRunStillReturnsTrue) {
  WriteFile("boom.lua", "local x = nil\nx()\n");
  EvLuaThread* thread = script.CreateThread();
  EXPECT_TRUE(thread->RunFile("boom.lua"));
  EXPECT_TRUE(LoggedPrefix("ERRO resume script boom.lua error: [string \"boom.lua\"]:2:"));
  EXPECT_FALSE(thread->RunFile("missing.lua"));
  EXPECT_TRUE(Logged("ERRO load script file missing.lua failed\n"));
  WriteFile("syntax.lua", "for\n");
  EvLuaThread* other = script.CreateThread();
  EXPECT_FALSE(other->RunFile("syntax.lua"));
  EXPECT_TRUE(LoggedPrefix("ERRO run script 'syntax.lua' error: [string \"syntax.lua\"]:"));
}

TEST_F(LuaThreadTest, ChunkReferencesRunLater) {
  EvLuaThread* thread = script.CreateThread();
  WriteFile("ref.lua", "count = (count or 0) + 1\n");
  int fileRef = -1;
  ASSERT_TRUE(thread->LoadFileRef("ref.lua", &fileRef));
  EXPECT_NE(fileRef, -1);
  EXPECT_STREQ(thread->GetName(), "ref.lua");
  EXPECT_EQ(Global(thread, "count"), "nil");
  ASSERT_TRUE(thread->RunRef(fileRef));
  // Finished chunks leave the coroutine ready for the next one.
  ASSERT_TRUE(thread->RunRef(fileRef));
  EXPECT_EQ(Global(thread, "count"), "2");

  int stringRef = -1;
  ASSERT_TRUE(thread->LoadStringRef("step = script.waitframe(1)", &stringRef));
  ASSERT_TRUE(thread->RunRef(stringRef));
  EXPECT_EQ(thread->GetStatus(), LUA_YIELD);
  thread->Update(1);
  EXPECT_EQ(Global(thread, "step"), "2");

  EXPECT_FALSE(thread->RunRef(-1));
  EXPECT_FALSE(thread->LoadFileRef("gone.lua", &fileRef));
  EXPECT_TRUE(Logged("ERRO load script file gone.lua failed\n"));
  WriteFile("bad.lua", "x = = 1\n");
  EXPECT_FALSE(thread->LoadFileRef("bad.lua", &fileRef));
  EXPECT_TRUE(LoggedPrefix("ERRO load script bad.lua error: "));
  EXPECT_FALSE(thread->LoadStringRef("x = = 1", &fileRef));
  EXPECT_TRUE(LoggedPrefix("ERRO load string x = = 1 error: "));

  lua_State* L = script.GetLuaState();
  lua_pushstring(L, "text");
  int notFunction = luaL_ref(L, LUA_REGISTRYINDEX);
  logged.clear();
  EXPECT_FALSE(thread->RunRef(notFunction));
  EXPECT_TRUE(Logged("ERRO run script '" + std::to_string(notFunction) + "' error: text\n"));
}

TEST_F(LuaThreadTest, DestructionReleasesReferencesAndForgetsTheCoroutine) {
  lua_State* L = script.GetLuaState();
  EvLuaThread* thread = script.CreateThread();
  int ref = -1;
  ASSERT_TRUE(thread->LoadStringRef("return 1", &ref));
  lua_State* co = thread->GetLuaState();
  ASSERT_EQ(EvLuaThread::FromState(co), thread);
  EvLuaScript::DestroyThread(thread);
  EXPECT_EQ(script.GetThreadCount(), 0);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  EXPECT_FALSE(lua_isfunction(L, -1));
  lua_pop(L, 1);
  lua_pushlightuserdata(L, co);
  lua_rawget(L, LUA_GLOBALSINDEX);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  EvLuaScript::DestroyThread(nullptr);
}

class CustomThread : public EvLuaThread {
 public:
  explicit CustomThread(EvLuaScript* parent) : EvLuaThread(parent) {}
  void Update(uint32_t elapsed) override {
    EvLuaThread::Update(elapsed);
    if (GetWaitState() == EV_LUA_THREAD_WAIT_POS && GetStatus() == LUA_YIELD) Resume(3);
  }
};

TEST_F(LuaThreadTest, AttachedSubclassThreadsAreUpdatedAndOwned) {
  CustomThread* custom = new CustomThread(&script);
  EvScriptListNode* node = script.AttachThread(custom);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->m_pPayload, custom);
  EXPECT_EQ(script.AttachThread(nullptr), nullptr);
  WriteFile("pos.lua", "arrived = script.waitpos(1, 2)\n");
  ASSERT_TRUE(custom->RunFile("pos.lua"));
  script.Update(16);
  EXPECT_EQ(Global(custom, "arrived"), "3");
  EvLuaThread* plain = script.CreateThread();
  EXPECT_EQ(script.FirstThread(), custom);
  EXPECT_EQ(script.NextThread(custom), plain);
  script.DestroyAllThreads();
  EXPECT_EQ(script.GetThreadCount(), 0);
}

TEST_F(LuaThreadTest, ErrorInOneThreadLeavesOthersRunning) {
  EvLuaThread* good = Start("n = 0 while true do script.waitframe(1) n = n + 1 end\n");
  EvLuaThread* bad = Start("script.waitframe(1) error('thread failed')\n");
  for (int i = 0; i < 5; ++i) script.Update(16);
  EXPECT_EQ(Global(good, "n"), "5");
  EXPECT_NE(bad->GetStatus(), LUA_YIELD);
  EXPECT_TRUE(LoggedPrefix("ERRO resume script thread.lua error: [string \"thread.lua\"]:1: "
                           "thread failed"));
}

}  // namespace
