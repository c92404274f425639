// The creature system started by the game-system manager from its list, over
// the fixture tables and both scripts: settings and failures. The client's
// own class lives with the client; a plain subclass stands for it here.
#include <filesystem>

#include "base/data/ev_ini.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "cre_test_support.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_creature/gs_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/game_script_reg.h"
#include "shared/misc/game_script_reg_mgr.h"

// The shared system is abstract: the least concrete one.
class CreatureTestSystem : public CGsCreature {
  EV_OBJECT_DECLARE(CreatureTestSystem)

 public:
  int32_t Query(int32_t, int32_t) override { return -1; }
  void Update(int32_t) override {}
};
EV_OBJECT_IMPLEMENT(CreatureTestSystem, CGsCreature, 0, nullptr)

namespace {

using namespace cretest;

int MarkerFunction() { return 7; }
void RegisterMarker(EvLuaBase* script) { gsbind::Publish(script->GetLuaState(), "MarkerFunction", &MarkerFunction); }

class GsCreatureTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    PutFixtures();
    Put("local/creature/cre.lua", ReadFixture("cre.lua"));
    g_creSettings = SCreSettings();
    ResetGsCreatureCache();
    // The client makes its registration manager before any game system.
    regMgr = new CGameScriptRegMgr();
    ASSERT_TRUE(regMgr->Init());
    SetGameScriptRegMgr(regMgr);
  }
  void TearDown() override {
    if (manager) {
      manager->Exit();
      CGameSystemMgr::SetCurrent(nullptr);
      delete manager;
      manager = nullptr;
    }
    ResetGsCreatureCache();
    SetGameScriptRegMgr(nullptr);
    delete regMgr;
    regMgr = nullptr;
    CreTest::TearDown();
  }
  bool Start() {
    // The class record must be linked in: the manager makes it by name.
    EXPECT_STREQ(CreatureTestSystem::ms_classType.GetName(), "CreatureTestSystem");
    EXPECT_TRUE(ini.LoadString("[game system]\ncreature=CreatureTestSystem\n"));
    manager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(manager);
    return manager->Init(&ini);
  }
  ev_base::EvIni ini;
  CGameSystemMgr* manager = nullptr;
  CGameScriptRegMgr* regMgr = nullptr;
};

TEST_F(GsCreatureTest, TheManagerStartsTheSystemOverAllTablesAndBothScripts) {
  ASSERT_TRUE(Start()) << All();
  CGsCreature* system = GetGsCreature();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system, GetGsCreature()) << "the same object every time";
  EXPECT_EQ(system->GetClassType(), &CreatureTestSystem::ms_classType);
  for (const void* table : {(const void*)g_creTables.pModel, (const void*)g_creTables.pExp,
                            (const void*)g_creTables.pActor, (const void*)g_creTables.pPose,
                            (const void*)g_creTables.pAiPriority, (const void*)g_creTables.pIpSpecial,
                            (const void*)g_creTables.pUserTitle})
    EXPECT_NE(table, nullptr);
  for (int kind = AI_Attack; kind < AI_Max; ++kind) {
    ASSERT_NE(s_pAiPriority[kind], nullptr);
    EXPECT_EQ(s_pAiPriority[kind]->iCmdID, kind);
  }
  const SCreSettings& s = g_creSettings;
  EXPECT_TRUE(s.illusionEnable);
  EXPECT_EQ(s.illusionUserNeedLev, 30);
  EXPECT_EQ(s.illusionStoneTransPerDay, 5);
  EXPECT_EQ(s.illusionsMaxGainExp, 100000u);
  EXPECT_EQ(s.illusionNpcResId, 4001u);
  EXPECT_EQ(s.illusionItemResId, 5002u);
  EXPECT_EQ(s.illusionNeedItemCount, 3);
  EXPECT_EQ(s.illusionCreMuteSec, 60u);
  EXPECT_EQ(s.illusionDelSec, 600u);
  EXPECT_FLOAT_EQ(g_fHonorPointsRate, 1.5f);
  EXPECT_EQ(g_nHonorPointsMaxValue, 200);
  EXPECT_EQ(s.illusionAreas, (std::vector<uint32_t>{3, 7, 9}));
  // The script ran with the creature functions bound.
  EXPECT_TRUE(system->GetScript()->GetScriptVar("CreFunctionsBound").GetBool());
}

TEST_F(GsCreatureTest, TheScriptGetsEveryFunctionOfTheRegistrationManager) {
  // The shared functions and one the client appended come with the manager.
  regMgr->AddRegisterFunction(&RegisterMarker);
  Put("local/creature/cre.lua", ReadFixture("cre.lua") +
                                    "SharedBound = (NowSecond ~= nil) and (OutputLog ~= nil)\n"
                                    "Marker = MarkerFunction and MarkerFunction() or 0\n");
  ASSERT_TRUE(Start()) << All();
  EvLuaBase* script = GetGsCreature()->GetScript();
  EXPECT_TRUE(script->GetScriptVar("SharedBound").GetBool());
  EXPECT_EQ(script->GetScriptVar("Marker").GetNumber(), 7.0);
  EXPECT_TRUE(script->GetScriptVar("CreFunctionsBound").GetBool());
}

TEST_F(GsCreatureTest, AMissingPrivilegeTableStillStarts) {
  std::filesystem::remove("local/priv_cfg.csv");
  EXPECT_TRUE(Start()) << All();
  EXPECT_EQ(GetPrivCfg(0)->priv, 0);
}

TEST_F(GsCreatureTest, ASyntaxErrorInTheScriptFailsAfterTheTablesLoaded) {
  Put("local/creature/cre.lua", "HonorPointsRate = 2\nthis is not lua\n");
  EXPECT_FALSE(Start());
  EXPECT_TRUE(Logged("ERRO [CGsCreature::Init] Load cre.lua ERROR!\n")) << All();
  EXPECT_TRUE(LoggedPart(":2:")) << "the host names the line: " << All();
  EXPECT_NE(g_creTables.pUserTitle, nullptr) << "the tables loaded before stay";
}

TEST_F(GsCreatureTest, MissingGlobalsAreLoggedAndAnEmptyAreaTableGivesNoAreas) {
  Put("local/creature/cre.lua", "IllusionAreas = {}\nHonorPointsMaxValue = 150\n");
  ASSERT_TRUE(Start()) << All();
  EXPECT_TRUE(Logged("ERRO get script var IllusionEnable error\n")) << All();
  EXPECT_TRUE(g_creSettings.illusionAreas.empty());
  EXPECT_EQ(g_nHonorPointsMaxValue, 150);
  EXPECT_FALSE(g_creSettings.illusionEnable);
}

TEST_F(GsCreatureTest, AFailingTableStopsTheStartWithItsLine) {
  std::filesystem::remove("local/creature/ai_cmd_info.csv");
  EXPECT_FALSE(Start());
  EXPECT_TRUE(Logged("ERRO 初始化 [AI命令优先级] 表格出错\n")) << All();
}

TEST_F(GsCreatureTest, TheAbstractSystemCannotBeMadeByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGsCreature"), nullptr);
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGsCreature.")) << All();
}

TEST_F(GsCreatureTest, TheRegistrationListHoldsTheCreatureSets) {
  int count = 0;
  const GameScriptRegFunc* funcs = GetGameScriptRegFuncs(&count);
  ASSERT_GE(count, 2);
  EXPECT_EQ(funcs[0], &RegisterCreatureScriptFunctions);
  // The registration manager takes the whole list after its own first set.
  const std::vector<GameScriptRegisterFunction>& taken = regMgr->GetFunctions();
  ASSERT_EQ(taken.size(), static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) EXPECT_EQ(taken[static_cast<size_t>(i) + 1], funcs[i]);
  regMgr->RegisterAll(nullptr);  // a null script is skipped
}

TEST_F(GsCreatureTest, WithoutARegistrationManagerTheStartFailsWithItsLine) {
  SetGameScriptRegMgr(nullptr);
  EXPECT_FALSE(Start());
  EXPECT_TRUE(Logged("ERRO [CGsCreature::Init] no script registration manager\n")) << All();
}

}  // namespace
