#include "shared/gs_dungeon/dungeon_test_support.h"

#include <filesystem>

#include "base/data/ev_ini.h"
#include "shared/misc/gs_localize.h"

namespace dungeontest {

EV_OBJECT_IMPLEMENT(DungeonTestSystem, CGsDungeon, 0, nullptr)

const char kDungeonHeader[] =
    "ID,Name,bOpen,bShow,Type,PvType,MaxCount,JoinLimit,ScriptFile,SceneId,ActorEnterPos1,ActorEnterPos2,"
    "ActorReturnPos,ActorRevivePos1,ActorRevivePos2,CreatureCountLimit,CreatureEnterContidion,EnterError1,"
    "EnterError2,EnterError3,EnterError4,EnterError5\n";

const char kDungeonConfig[] =
    "DungeonEnable = true\nDungeonDebug = true\nDungeonTeamCreateNeedLevel = 30\n"
    "DungeonTeamScoreClearWeekDay = 2\nDungeonTeamScoreClearClock = 5\nDungeonTeamMaxMemberCount = 8\n"
    "DungeonTeamWeekBonusCount_PvP = 11\nDungeonTeamWeekBonusCount_PvE = 12\n";

namespace {
const char kMessages[] =
    "dteam_enter_error3,%s is busy\n"
    "dteam_already_joined_one,already in one\n"
    "dteam_create_userlev,needs level %d\n"
    "dteam_create_nameinvalid,bad name\n"
    "dteam_create_namesame,name taken\n"
    "dteam_no_team,no team\n"
    "dteam_error1,no right\n"
    "msg_dungeonteam_destroy_err1,too young\n"
    "dteam_destroy_error1,someone fights\n"
    "dteam_other_alr_joinedone,other has one\n"
    "dteam_add_err_full,team full\n"
    "dteam_add_err_alreadyin,already a member\n"
    "dteam_official_mass,member\n"
    "dteam_official_subleader,second\n"
    "dteam_official_leader,leader\n";
}  // namespace

void DungeonTest::SetUp() {
  cretest::CreTest::SetUp();
  LoadAll();
  MakeWorld();
  Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n");
  Put("local/chs/language/message.csv", std::string("STRID,LAN\n") + kMessages);
  for (const char* name : {"message_script.csv", "message_table.csv", "message_xml.csv", "message_ui.csv"})
    Put(std::string("local/chs/language/") + name, "STRID,LAN\n");
  ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
  m_pRegMgr = new CGameScriptRegMgr();
  m_pRegMgr->Init();
  SetGameScriptRegMgr(m_pRegMgr);
}

void DungeonTest::TearDown() {
  Stop();
  SetGameScriptRegMgr(nullptr);
  delete m_pRegMgr;
  CGsLocalize::GetInstance()->Exit();
  CGsLocalize::DestroyInstance();
  cretest::CreTest::TearDown();
}

bool DungeonTest::Start(const std::string& rows, const std::string& config) {
  Stop();
  const std::string dir = GetCommonDir() + "dungeon";
  std::filesystem::create_directories(dir);
  Put(dir + "/dungeons.csv", std::string(kDungeonHeader) + rows);
  std::filesystem::remove(dir + "/dungeon_config.lua");
  if (!config.empty()) Put(dir + "/dungeon_config.lua", config);
  m_pManager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(m_pManager);
  ev_base::EvIni ini;
  EXPECT_TRUE(ini.LoadString("[game system]\ndungeon = DungeonTestSystem\n"));
  return m_pManager->Init(&ini);
}

void DungeonTest::Stop() {
  if (!m_pManager) return;
  m_pManager->Exit();
  CGameSystemMgr::SetCurrent(nullptr);
  delete m_pManager;
  m_pManager = nullptr;
  ResetGsDungeonCache();
}

CGsDungeon* DungeonTest::System() const { return FindGsDungeon(); }

CGameUser* DungeonTest::NewUser(const char* name, int64_t roleId, int level) {
  CGameUser* u = world->CreateUser();
  u->GetData().m_name = name;
  u->m_dbid = roleId;
  u->GetData().SetLevel(level);
  u->OnEnterWorld();
  u->EnterScene(scene, 100, 100, 0);
  return u;
}

void DungeonTest::SetSceneId(CGameScene* target, int32_t id) {
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  packet.SerializeValue(id);
  packet.WriteString("scene");
  packet.BeginRead();
  target->Serialize(packet, 0);
}

}  // namespace dungeontest
