// The shared dungeon system and its definitions: the configuration values,
// the table's rows and their point forms, reloading, the indexes of running
// dungeons, the entry check and the sample data.
#include <filesystem>

#include "shared/gs_dungeon/dungeon_test_support.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "shared/misc/gs_localize.h"

using namespace dungeontest;

namespace {

struct RowSpec {
  std::string id = "1";
  std::string pos1 = "10 20 1";
  std::string pos2;
  std::string ret, rev1, rev2, limit, cond, errors, script;
};

RowSpec Spec(const char* pos1, const char* pos2 = "", const char* ret = "", const char* rev1 = "",
             const char* rev2 = "", const char* limit = "") {
  RowSpec r;
  r.pos1 = pos1;
  r.pos2 = pos2;
  r.ret = ret;
  r.rev1 = rev1;
  r.rev2 = rev2;
  r.limit = limit;
  return r;
}

std::string Row(const RowSpec& r) {
  return r.id + ",d" + r.id + ",1,1,1,0,20,3," + r.script + ",1," + r.pos1 + "," + r.pos2 + "," + r.ret + "," + r.rev1 +
         "," + r.rev2 + "," + r.limit + "," + r.cond + "," + (r.errors.empty() ? ",,,," : r.errors) + "\n";
}

class GsDungeonTest : public DungeonTest {};

TEST_F(GsDungeonTest, TheConfigurationScriptSetsTheValuesAndMissingKeysReadZero) {
  ASSERT_TRUE(Start(Row(RowSpec()))) << All();
  EXPECT_TRUE(DungeonEnable);
  EXPECT_TRUE(DungeonDebug);
  EXPECT_EQ(DungeonTeamCreateNeedLevel, 30);
  EXPECT_EQ(DungeonTeamScoreClearWeekDay, 2);
  EXPECT_EQ(DungeonTeamScoreClearClock, 5);
  EXPECT_EQ(GetDungeonTeamMaxMemberCount(), 8);
  EXPECT_EQ(DungeonTeamWeekBonusCount_PvP, 11);
  EXPECT_EQ(DungeonTeamWeekBonusCount_PvE, 12);
  ASSERT_TRUE(Start(Row(RowSpec()), "DungeonEnable = 1\nDungeonTeamCreateNeedLevel = 'high'\n")) << All();
  EXPECT_FALSE(DungeonEnable) << "a number is not a flag";
  EXPECT_EQ(DungeonTeamCreateNeedLevel, 0);
  EXPECT_EQ(GetDungeonTeamMaxMemberCount(), 0);
  // The configuration script has the dungeon functions.
  EvLuaBase* config = System()->GetConfigScript();
  ASSERT_TRUE(config->DoString("HasFunction = type(DungeonIsTrainMode) == 'function'"));
  EXPECT_TRUE(config->GetScriptVar("HasFunction").GetBool());
}

TEST_F(GsDungeonTest, AMissingTableOrScriptFailsTheStartWithItsLine) {
  EXPECT_FALSE(Start(Row(RowSpec()), ""));
  EXPECT_TRUE(Logged("ERRO [CGsDungeon::Init] Load dungeon.lua ERROR!\n")) << All();
  RowSpec bad;
  bad.pos1 = "";
  EXPECT_FALSE(Start(Row(bad)));
  EXPECT_TRUE(Logged("ERRO 初始化 [Dungeon] 表格出错\n")) << All();
}

TEST_F(GsDungeonTest, ASecondStartDoesNotRegisterTheFunctionsAgain) {
  ASSERT_TRUE(Start(Row(RowSpec()))) << All();
  ASSERT_TRUE(Start(Row(RowSpec()))) << All();
  int found = 0;
  for (GameScriptRegisterFunction f : m_pRegMgr->GetFunctions()) found += f == &RegisterDungeonScriptFunctions;
  EXPECT_EQ(found, 1);
}

TEST_F(GsDungeonTest, RowsReadTheirPointFormsAndLimits) {
  struct Case {
    const char* what;
    RowSpec row;
    bool loads;
    const char* line;  // the error line, when the row fails with one
    size_t points1, points2;
  } cases[] = {
      {"two first-side spots", Spec("10 20 1;30 40 2"), true, nullptr, 2, 0},
      {"a trailing separator adds nothing", Spec("10 20 1;"), true, nullptr, 1, 0},
      {"a leading separator fails", Spec(";10 20 1"), false, "ERRO 竞技表格中ActorEnterPos格式错误\n", 0, 0},
      {"two numbers fail", Spec("10 20"), false, "ERRO 竞技表格中ActorEnterPos格式错误\n", 0, 0},
      {"no first side fails silently", Spec(""), false, nullptr, 0, 0},
      {"second side", Spec("1 1 1", "5 6 1;7 8 2"), true, nullptr, 1, 2},
      {"bad second side", Spec("1 1 1", "5 x 1"), false, "ERRO 竞技表格中ActorEnterPos格式错误\n", 0, 0},
      {"return point", Spec("1 1 1", "", "1 2 3"), true, nullptr, 1, 0},
      {"bad return point", Spec("1 1 1", "", "1 2"), false, "ERRO 竞技表格中ActorReturnPos格式错误\n", 0, 0},
      {"bad revive point 1", Spec("1 1 1", "", "", "1"), false, "ERRO 竞技表格中ActorRevivePos1格式错误\n", 0, 0},
      {"bad revive point 2", Spec("1 1 1", "", "", "", "a b c"), false, "ERRO 竞技表格中ActorRevivePos2格式错误\n", 0,
       0},
      {"bad count limit", Spec("1 1 1", "", "", "", "", "1;2;3"), false,
       "ERRO 竞技表格中CreatureCountLimit的个数不是2\n", 0, 0},
  };
  for (const Case& c : cases) {
    lines.clear();
    EXPECT_EQ(Start(Row(c.row)), c.loads) << c.what << All();
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.what << All();
    }
    if (!c.loads) {
      EXPECT_TRUE(LoggedPart("Res Table")) << c.what << All();
      continue;
    }
    CDungeonClass* d = System()->FindDungeonClass(1);
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_EQ(d->m_enterPos1.size(), c.points1) << c.what;
    EXPECT_EQ(d->m_enterValues1.size(), c.points1) << c.what;
    EXPECT_EQ(d->m_enterPos2.size(), c.points2) << c.what;
  }
  RowSpec full;
  full.pos1 = "10 20 1;30 40 2";
  full.ret = "1 2 3";
  full.limit = "2;6";
  ASSERT_TRUE(Start(Row(full))) << All();
  CDungeonClass* d = System()->FindDungeonClass(1);
  EXPECT_FLOAT_EQ(d->m_enterPos1[1].x, 30);
  EXPECT_FLOAT_EQ(d->m_enterPos1[1].y, 40);
  EXPECT_FLOAT_EQ(d->m_enterPos1[1].z, 0);
  EXPECT_EQ(d->m_enterValues1, (std::vector<int32_t>{1, 2}));
  EXPECT_FLOAT_EQ(d->m_returnPos.z, 3);
  EXPECT_EQ(d->m_countLimit[0], 2);
  EXPECT_EQ(d->m_countLimit[1], 6);
  EXPECT_EQ(d->m_enterErrors.size(), 10u);
}

TEST_F(GsDungeonTest, AnIdPastSixteenBitsIsKeptWrappedInTheDefinition) {
  RowSpec row;
  row.id = "70000";
  ASSERT_TRUE(Start(Row(row))) << All();
  CDungeonClass* d = System()->FindDungeonClass(70000);
  ASSERT_NE(d, nullptr) << "keyed by the cell";
  EXPECT_EQ(d->m_id, 4464);
  EXPECT_EQ(System()->FindDungeonClassByName("d70000"), d);
  EXPECT_EQ(System()->FindDungeonClassByName("d7000"), nullptr);
}

TEST_F(GsDungeonTest, RunningDungeonsAreIndexedOnceAndReloadWaitsForThem) {
  ASSERT_TRUE(Start(Row(RowSpec()))) << All();
  CDungeon a, b, zero;
  a.m_objectId = 5;
  a.m_key = 50;
  a.m_classId = 1;
  b.m_objectId = 5;
  b.m_key = 51;
  zero.m_objectId = 0;
  zero.m_key = 0;
  System()->RegisterDungeon(&a);
  System()->RegisterDungeon(&b);
  System()->RegisterDungeon(&zero);
  EXPECT_EQ(System()->FindDungeon(5), &a);
  EXPECT_EQ(System()->FindDungeonByKey(50), &a);
  EXPECT_EQ(System()->FindDungeonByKey(51), nullptr) << "the second with the same id changes nothing";
  EXPECT_EQ(System()->FindDungeon(0), nullptr);
  EXPECT_EQ(System()->FindDungeonByKey(0), nullptr);
  EXPECT_EQ(System()->CountDungeons(0), 2);
  EXPECT_EQ(System()->CountDungeons(1), 0) << "not begun";
  a.m_beginTime = 100;
  EXPECT_EQ(System()->CountDungeons(1), 1);
  CDungeonClass* before = System()->FindDungeonClass(1);
  EXPECT_FALSE(System()->LoadDungeonTable()) << "a dungeon is running";
  EXPECT_EQ(System()->FindDungeonClass(1), before);
  System()->UnregisterDungeon(&a);
  System()->UnregisterDungeon(&zero);
  EXPECT_EQ(System()->FindDungeon(5), nullptr);
  EXPECT_TRUE(System()->LoadDungeonTable());
  EXPECT_NE(System()->FindDungeonClass(1), nullptr);
}

TEST_F(GsDungeonTest, CreatingTheSharedClassByNameGivesNothing) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGsDungeon"), nullptr);
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGsDungeon.")) << All();
  ev_base::EvObject* build = EvClassType::CreateInstanceByName("CGameSystemTeamBuild");
  ASSERT_NE(build, nullptr) << "the team finder's base can be made";
  CGameSystem* system = static_cast<CGameSystem*>(build);
  EXPECT_TRUE(system->Init(nullptr));
  EXPECT_EQ(system->Query(1, 2), -1);
  delete build;
}

TEST_F(GsDungeonTest, TheEntryCheckTestsThePlaceThenTheConditionsInOrder) {
  RowSpec row;
  row.cond = "1;1;1;1;1;0";
  row.errors = "e1,e2,e3,e4,e5";
  ASSERT_TRUE(Start(Row(row))) << All();
  CDungeonClass* d = System()->FindDungeonClass(1);
  CGameUser* user = NewUser("hero", 7);
  System()->SetLastError("old");
  EXPECT_FALSE(d->CanEnter(0));
  EXPECT_EQ(System()->GetLastError(), "");
  EXPECT_FALSE(d->CanEnter(user->GetObjectId()));
  EXPECT_EQ(System()->GetLastError(), "") << "a sixth condition with five texts gives the empty text";
  d->m_enterConditions.pop_back();
  EXPECT_TRUE(d->CanEnter(user->GetObjectId()));
  user->m_curDungeon = 3;
  EXPECT_FALSE(d->CanEnter(user->GetObjectId()));
  EXPECT_EQ(System()->GetLastError(), "hero is busy");
  user->m_curDungeon = 0;
  SetSceneId(scene, 9);  // another scene than the world's
  EXPECT_FALSE(d->CanEnter(user->GetObjectId()));
  EXPECT_EQ(System()->GetLastError(), "hero is busy");
  SetSceneId(scene, 0);
  row.cond = "1;0;0";
  row.errors = "e1,e2,e3,,";
  ASSERT_TRUE(Start(Row(row))) << All();
  EXPECT_FALSE(System()->FindDungeonClass(1)->CanEnter(user->GetObjectId()));
  EXPECT_EQ(System()->GetLastError(), "e2");
}

TEST_F(GsDungeonTest, TheSampleDataLoads) {
  const std::string to = GetCommonDir() + "dungeon";
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(EV_CLIENT_DIR) + "/local/common/dungeon"))
    std::filesystem::copy_file(entry.path(), to + "/" + entry.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
  m_pManager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(m_pManager);
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\ndungeon = DungeonTestSystem\n"));
  ASSERT_TRUE(m_pManager->Init(&ini)) << All();
  int scripted = 0, count = 0;
  for (auto it = System()->DungeonClassBegin(); it != System()->DungeonClassEnd(); ++it) {
    ++count;
    scripted += it->second->m_pScript != nullptr;
  }
  EXPECT_GE(count, 1);
  EXPECT_GE(scripted, 1);
  EXPECT_TRUE(DungeonEnable);
  EXPECT_EQ(GetDungeonTeamMaxMemberCount(), 10);
}

}  // namespace

namespace {

std::string DungeonAssertionText() {
  try {
    GetGsDungeon();
  } catch (const char* text) {
    return text;
  }
  return "";
}

// The asserting accessor: the started system, and an assertion naming it when
// the manager has none.
TEST_F(GsDungeonTest, GetGsDungeonGivesTheStartedSystemAndAssertsWithoutOne) {
  ASSERT_TRUE(Start(Row(RowSpec()))) << All();
  ASSERT_NE(System(), nullptr);
  EXPECT_EQ(GetGsDungeon(), System());
  Stop();
  EXPECT_NE(DungeonAssertionText().find("pGsDungeon"), std::string::npos);
}

}  // namespace
