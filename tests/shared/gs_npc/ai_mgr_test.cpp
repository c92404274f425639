#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "base/data/ev_ini.h"
#include "npc_test_support.h"
#include "script/ev_lua.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/misc/game_script_reg_mgr.h"

namespace npctest {
namespace {

class AiMgrInitTest : public NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    mgr = new CAIMgr();
  }
  void TearDown() override {
    delete mgr;
    ClearPreloadedFiles();
    NpcTest::TearDown();
  }
  bool InitWith(const std::string& text) {
    ev_base::EvIni ini;
    EXPECT_TRUE(EvIniParser::Parse(ini, text.c_str()));
    return mgr->Init(&ini);
  }
  lua_State* L() { return mgr->GetScript() ? mgr->GetScript()->GetLuaState() : nullptr; }
  bool Global(const char* name, std::string* out) {
    lua_getglobal(L(), name);
    const bool ok = lua_isstring(L(), -1) || lua_isboolean(L(), -1);
    *out = lua_isboolean(L(), -1) ? (lua_toboolean(L(), -1) ? "true" : "false")
                                  : (lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "");
    lua_pop(L(), 1);
    return ok;
  }
  void Run(const char* chunk) { ASSERT_EQ(luaL_dostring(L(), chunk), 0) << lua_tostring(L(), -1); }

  CAIMgr* mgr = nullptr;
};

TEST_F(AiMgrInitTest, TheSettingsComeFromTheAiSectionWithTheirDefaults) {
  const struct {
    const char* ai;
    int32_t freeze, tick, move;
  } cases[] = {
      {"freezetime = 3\ntickinterval = 200\nmoverate = 50\n", 3, 200, 50},
      {"", 10, 500, 10},
      {"moverate = 0\n", 10, 500, 0},
  };
  for (const auto& c : cases) {
    delete mgr;
    mgr = new CAIMgr();
    EXPECT_EQ(mgr->m_moveRate, 20);  // until Init has run
    EXPECT_TRUE(InitWith(std::string("[preload file]\n[ai]\n") + c.ai)) << All();
    EXPECT_EQ(mgr->m_freezeTime, c.freeze) << c.ai;
    EXPECT_EQ(mgr->m_tickInterval, c.tick) << c.ai;
    EXPECT_EQ(mgr->m_moveRate, c.move) << c.ai;
  }
}

TEST_F(AiMgrInitTest, AMissingSectionOrAnUnreadablePreloadFails) {
  Put("pre/one.lua", "x = 1\n");
  EXPECT_FALSE(InitWith("[ai]\nmoverate = 5\n"));
  EXPECT_EQ(mgr->m_moveRate, 20);
  EXPECT_FALSE(InitWith("[preload file]\na = \"pre/one.lua\"\n"));
  ClearPreloadedFiles();
  EXPECT_FALSE(InitWith("[preload file]\na = \"pre/one.lua\"\nb = \"pre/none.lua\"\n[ai]\n"));
  EXPECT_TRUE(LoggedPart("pre/none.lua")) << All();
  ClearPreloadedFiles();
  EXPECT_TRUE(InitWith("[preload file]\na = \"pre/one.lua\"\n[ai]\n")) << All();
}

TEST_F(AiMgrInitTest, TheStartUpScriptRunsInitialAiAfterTheRegistrations) {
  Put("local/common/npc/ai_init.lua",
      "early = GetCreAttrib == nil\n"
      "function InitialAI() late = GetCreAttrib ~= nil and CAIObject ~= nil end\n");
  ASSERT_TRUE(InitWith("[preload file]\n[ai]\n")) << All();
  std::string v;
  ASSERT_TRUE(Global("early", &v));
  EXPECT_EQ(v, "true");
  ASSERT_TRUE(Global("late", &v));
  EXPECT_EQ(v, "true");
}

TEST_F(AiMgrInitTest, ABrokenStartUpScriptIsLoggedAndInitGoesOn) {
  Put("local/common/npc/ai_init.lua", "function InitialAI( oops\n");
  EXPECT_TRUE(InitWith("[preload file]\n[ai]\n")) << All();
  ASSERT_NE(L(), nullptr);
  lua_getglobal(L(), "GetCreAttrib");
  EXPECT_TRUE(lua_isnil(L(), -1));  // nothing registered
  lua_pop(L(), 1);
  Put("local/common/npc/ai_init.lua", "function InitialAI() error('no luck') end\n");
  delete mgr;
  mgr = new CAIMgr();
  EXPECT_TRUE(InitWith("[preload file]\n[ai]\n")) << All();
  EXPECT_TRUE(LoggedPart("Init AI Error: ")) << All();
  EXPECT_TRUE(LoggedPart("no luck")) << All();
  lua_getglobal(L(), "GetCreAttrib");
  EXPECT_TRUE(lua_isfunction(L(), -1));  // the registrations stay
  lua_pop(L(), 1);
}

TEST_F(AiMgrInitTest, ScriptsDriveAnAiObjectThroughItsClass) {
  Put("local/common/npc/ai_init.lua", "function InitialAI() end\n");
  ASSERT_TRUE(InitWith("[preload file]\n[ai]\n")) << All();
  CAIObject* ai = mgr->CreateAI("monster");
  PushAIObject(L(), ai);
  lua_setglobal(L(), "ai");
  PushAIObject(L(), nullptr);
  lua_setglobal(L(), "nobody");
  Run("kind = ai:GetAIType()\n"
      "entered = ai:GoState('Combat')\n"
      "refused = ai:GoState('On')\n"
      "ai:SetAIControl(3)\n"
      "ai:SetAIControl(1)\n"
      "ai:DisActiveAI()\n"
      "ai:ActivePatrol()\n"
      "text = tostring(nobody)\n"
      "empty = nobody:isnull()\n"
      "nobody:GoState('Idle')\n"
      "ai:MoveTo(10, 20)\n");
  std::string v;
  Global("kind", &v);
  EXPECT_EQ(v, "monster");
  Global("entered", &v);
  EXPECT_EQ(v, "true");
  Global("refused", &v);
  EXPECT_EQ(v, "false");
  Global("text", &v);
  EXPECT_EQ(v, "CAIObject (null)");
  Global("empty", &v);
  EXPECT_EQ(v, "true");
  EXPECT_EQ(ai->m_controlMode, 1);
  EXPECT_TRUE(ai->m_aiDisabled);
  EXPECT_TRUE(ai->m_patrolActive);
  EXPECT_EQ(ai->GetNextState(), &ai->m_stCombat);
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: CAIObject)\n")) << All();
  // MoveTo without a creature fails its assertion at the binding: logged, no unwinding.
  EXPECT_TRUE(LoggedPart("CAIObject:MoveTo: ")) << All();
  // A method called on something that is not an object is a Lua error.
  EXPECT_NE(luaL_dostring(L(), "ai.GetState(5)"), 0);
  lua_pop(L(), 1);
}

TEST_F(AiMgrInitTest, GetCreAttribAnswersNothingForAnUnknownCreature) {
  Put("local/common/npc/ai_init.lua", "function InitialAI() end\n");
  ASSERT_TRUE(InitWith("[preload file]\n[ai]\n")) << All();
  Run("n = select('#', GetCreAttrib(12345))\n");
  lua_getglobal(L(), "n");
  EXPECT_EQ(lua_tointeger(L(), -1), 0);
  lua_pop(L(), 1);
  EXPECT_NE(luaL_dostring(L(), "GetCreAttrib('x')"), 0);  // not a number: a Lua error
  lua_pop(L(), 1);
}

// A second Init reads its settings again but keeps the script the NPCs'
// threads live in, and each engine event reaches the manager once.
TEST_F(AiMgrInitTest, ASecondInitKeepsItsScriptAndSubscribesOnce) {
  Put("local/common/npc/ai_init.lua", "inits = (inits or 0) + 1\nfunction InitialAI() end\n");
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
  ASSERT_NE(scripts, nullptr);
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  ASSERT_TRUE(broadcast && broadcast->IsInitialized());
  const int scriptsBefore = scripts->GetScriptCount();
  const int subscribedBefore = broadcast->GetPoolUsed();
  ASSERT_TRUE(InitWith("[preload file]\n[ai]\nmoverate = 5\n")) << All();
  EvLuaBase* first = mgr->GetScript();
  ASSERT_NE(first, nullptr);
  const int subscribed = broadcast->GetPoolUsed();
  EXPECT_GT(subscribed, subscribedBefore);
  ASSERT_TRUE(InitWith("[preload file]\n[ai]\nmoverate = 30\n")) << All();
  EXPECT_EQ(mgr->GetScript(), first);
  EXPECT_EQ(scripts->GetScriptCount(), scriptsBefore + 1) << "no second script";
  EXPECT_EQ(broadcast->GetPoolUsed(), subscribed) << "no second subscription";
  EXPECT_EQ(mgr->m_moveRate, 30);
  std::string inits;
  ASSERT_TRUE(Global("inits", &inits));
  EXPECT_EQ(inits, "1");
}

TEST_F(AiMgrInitTest, ExitDeletesEveryObjectAndCountsThem) {
  mgr->CreateAI("monster");
  mgr->CreateAI("door");
  mgr->Exit();
  EXPECT_EQ(mgr->GetCount(), 0);
  EXPECT_TRUE(Logged("INFO AI Manger Exit, [2] Destroyed \n")) << All();
  lines.clear();
  mgr->Exit();
  EXPECT_TRUE(Logged("INFO AI Manger Exit, [0] Destroyed \n")) << All();
}

}  // namespace
}  // namespace npctest
