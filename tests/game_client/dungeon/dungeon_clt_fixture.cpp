#include "dungeon_clt_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "gs_loginsession/game_stage_game.h"
#include "gs_misc/gs_misc_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_message_box.h"

// The misc system without its tables: only its presence counts here.
class CMiscCltDungeonTest : public CGameSystemMiscClt {
  EV_OBJECT_DECLARE(CMiscCltDungeonTest)

 public:
  bool Init(ev_base::EvIni*) override { return true; }
  void Exit() override {}
};
EV_OBJECT_IMPLEMENT(CMiscCltDungeonTest, CGameSystemMiscClt, 0, nullptr)

namespace dungeonclt {

uint32_t g_frameMs = 0;
uint32_t g_frameSeconds = 0;

namespace {

uint32_t TestMs() { return g_frameMs; }
uint32_t TestSeconds() { return g_frameSeconds; }

const char kHeader[] =
    "ID,Name,bOpen,bShow,Type,PvType,MaxCount,JoinLimit,ScriptFile,SceneId,ActorEnterPos1,ActorEnterPos2,"
    "ActorReturnPos,ActorRevivePos1,ActorRevivePos2,CreatureCountLimit,CreatureEnterContidion,EnterError1\n";

}  // namespace

const char kDungeonMessages[] =
    "STRID,LAN\n"
    "GUILD_LIST_NAME,Name\nmsg_3c_killcount,Kills\nmsg_3c_bekilledcount,Deaths\n"
    "msg_3c_selfteam,OWN\nmsg_3c_otherteam,OTHER\nmsg_dungeon_win,WON\nmsg_dungeon_fail,LOST\n"
    "msg_dungeon_quit_confirm,leave?\nmsg_dungeon_room_request,room of %s ready\nmsg_dungeon_room_btn_ok,Go\n"
    "dteam_create_success,created\ndteam_other_invite,%s invites you (%s)\ndteam_response_agree,%s agreed\n"
    "dteam_response_decline,%s declined\ndteam_new_member,%s joined\ndteam_member_leave,%s left\n"
    "dteam_member_be_kicked,%s was kicked\ndteam_error1,no right\ndteam_already_joined_one,already in one\n"
    "dteam_create_userlev,needs level %d\ndteam_create_nameinvalid,bad name\ndteam_create_namesame,name taken\n"
    "dteam_official_mass,member\ndteam_official_subleader,sub\ndteam_official_leader,leader\n"
    "dteam_delete_this,Dismiss\ndteam_create_new,Create\ndteam_joinstate,yes\ndteam_invite,whom?\n"
    "dteam_dismiss_makesure,kick %s?\ndteam_leaderleave_makesure,dismiss first\ndteam_leave_makesure,leave?\n"
    "dteam_delete_team,dismiss?\ndteam_create_inputname,name?\nmsg_invalid_language,banned word\n"
    "msg_dungeon_selamap,pick one\ndteam_enter_battle_error,in battle\nmsg_dungeon_notopen,closed\n"
    "dteam_enter_actorcount_invalid,%s needs %d-%d\nmsg_dungeon_mode1,normal\nmsg_dungeon_mode2,training\n"
    "msg_dungeon_pair_state0,idle\nmsg_dungeon_pair_state1,queued %s %s\nmsg_dungeon_pair_state2,found\n"
    "msg_dungeon_pair_state3,in %s %s\n";

namespace {

bool Link(const std::string& from, const std::string& to) { return symlink(from.c_str(), to.c_str()) == 0; }

}  // namespace

const char kDungeonRows[] =
    "1,Arena,1,1,1,0,20,3,,1,10 20 1,,,,,2;5,,\n"
    "2,Escort,0,1,2,1,20,3,,1,10 20 1,,,,,1;1,,\n"
    "3,Hidden,1,0,3,0,20,3,,1,10 20 1,,,,,1;2,,\n";

ev_base::EvMemPacket Exact(const ev_base::EvMemPacket& written, int drop) {
  ev_base::EvMemPacket p(16, 0);
  const int size = std::max(0, written.GetBytePosition() - drop);
  p.LoadRaw(written.GetByteBuffer(), size, nullptr, 0);
  return p;
}

void PutDungeonLoopbackClient() {
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                  "dungeon = \"CGsDungeonClt\"\nchat = \"CChatNoticeLogClt\"\n");
  clienttest::Put("local/chs/language/message.csv", kDungeonMessages);
  clienttest::Put("local/chs/banned_chat_and_name.csv", "ID,Banned\n1,bad\n");
  for (const char* file : {"dungeons.csv", "dungeon_config.lua", "dungeon_arena.lua"})
    clienttest::Put(std::string("local/common/dungeon/") + file,
                    clienttest::Read(std::string(EV_CLIENT_DIR "/local/common/dungeon/") + file));
  CUiDungeons::s_lastMsgQuit = 0;
  CUiDungeonRank::s_lastQuery = 0;
}

bool MakeDungeonUi() {
  const std::string client = EV_CLIENT_DIR "/packed/ui";
  std::remove("ui");
  if (mkdir("ui", 0755) != 0 || mkdir("ui/layout", 0755) != 0) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(client, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("start.xml", 0) == 0) continue;
    if (name != "layout") {
      if (!Link(entry.path().string(), "ui/" + name)) return false;
      continue;
    }
    for (const auto& layout : std::filesystem::directory_iterator(entry.path(), error))
      if (!Link(layout.path().string(), "ui/layout/" + layout.path().filename().string())) return false;
  }
  if (error) return false;
  std::string start = clienttest::Read(client + "/start.xml");
  const size_t end = start.find("</Loader>");
  if (end == std::string::npos) return false;
  // The client's own world layout holds them once the instance panel has
  // landed; they must not be there twice.
  if (clienttest::Read(client + "/layout/world.xml").find("Name=\"frmDungeonMsg\"") == std::string::npos) {
    clienttest::Put("ui/layout/dungeon_frames.xml", clienttest::Read(EV_TEST_FIXTURES "/dungeon/dungeon_frames.xml"));
    start.insert(end, "  <File Name=\"layout/dungeon_frames.xml\"/>\n  ");
  }
  clienttest::Put("ui/start.xml", start);
  return true;
}

void DungeonCltTest::SetUp() {
  ClientTest::SetUp();
  ASSERT_TRUE(StartBase()) << All();
  for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
  CGameScriptRegMgr* reg = new CGameScriptRegMgr();
  ASSERT_TRUE(reg->Init());
  SetGameScriptRegMgr(reg);
  ResetGsDungeonCltCache();
  ResetGsDungeonCache();
  m_realMs = CUiDungeons::s_pfnFrameMs;
  m_realSeconds = CUiDungeons::s_pfnFrameSeconds;
  CUiDungeons::s_pfnFrameMs = &TestMs;
  CUiDungeons::s_pfnFrameSeconds = &TestSeconds;
  CUiDungeons::s_lastMsgQuit = CUiDungeons::s_lastProtectQuit = CUiDungeons::s_lastEscortQuit = 0;
  CUiDungeonRank::s_lastQuery = 0;
  g_frameMs = 1000;
  g_frameSeconds = 1000;
  clienttest::Put("local/chs/language/message.csv", kDungeonMessages);
  clienttest::Put("local/common/dungeon/dungeons.csv", std::string(kHeader) + kDungeonRows);
  clienttest::Put("local/common/dungeon/dungeon_config.lua",
                  "DungeonEnable = true\nDungeonDebug = false\nDungeonTeamCreateNeedLevel = 30\n"
                  "DungeonTeamScoreClearWeekDay = 1\nDungeonTeamScoreClearClock = 4\nDungeonTeamMaxMemberCount = 10\n"
                  "DungeonTeamWeekBonusCount_PvP = 10\nDungeonTeamWeekBonusCount_PvE = 10\n");
  ASSERT_TRUE(MakeDungeonUi());
  ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
  ASSERT_TRUE(StartDesktopAt("ui/start.xml")) << All();
  delete g_pUiMain;
  g_pUiMain = new UiMain();
  ASSERT_TRUE(g_pUiMain->Init()) << All();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->GetRoot()->Show();
  if (!GetGameWorld()) SetGameWorld(new CGameWorld());
  settings.LoadString("[interface.advanced.messagebox]\nDungeonTeamSmall = 0\n");
}

bool DungeonCltTest::StartDungeon(bool bannedTable) {
  if (bannedTable)
    clienttest::Put("local/chs/banned_chat_and_name.csv", "ID,Banned\n1,bad\n");
  else
    std::remove("local/chs/banned_chat_and_name.csv");
  manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ev_base::EvIni ini;
  EXPECT_TRUE(ini.LoadString("[game system]\nmisc = CMiscCltDungeonTest\ndungeon = CGsDungeonClt\nchat = CChatNoticeLogClt\n"));
  if (!manager->Init(&ini)) return false;
  dungeon = GetGsDungeonClt();
  if (!dungeon) return false;
  dungeon->m_pRemoteSender = &sender;
  dungeon->SetSettings(&settings);
  panels = dungeon->GetPanels();
  op = dungeon->GetOperator();
  me = GetGameWorld()->CreateUser();
  me->m_dbid = 100;
  me->GetData().m_name = "Me";
  me->GetData().m_level = 40;
  GetGameWorld()->AddUser(me);
  SetUser(me);
  CallLog().clear();
  return true;
}

void DungeonCltTest::TearDown() {
  SetUser(nullptr);
  if (me) {
    GetGameWorld()->RemoveUser(me);
    me = nullptr;
  }
  if (manager) {
    if (dungeon) dungeon->m_pRemoteSender = &dungeon->m_Sender;
    manager->Exit();
    delete manager;
    CGameSystemMgr::SetCurrent(nullptr);
    manager = nullptr;
    dungeon = nullptr;
  }
  ResetGsDungeonCltCache();
  ResetGsDungeonCache();
  if (m_realMs) CUiDungeons::s_pfnFrameMs = m_realMs;
  if (m_realSeconds) CUiDungeons::s_pfnFrameSeconds = m_realSeconds;
  CUiDungeons::s_lastMsgQuit = CUiDungeons::s_lastProtectQuit = CUiDungeons::s_lastEscortQuit = 0;
  CUiDungeonRank::s_lastQuery = 0;
  ClientTest::TearDown();
}

void DungeonCltTest::SendDungeon(int32_t id, int32_t classId, const std::vector<SActor>& side1,
                                 const std::vector<SActor>& side2, int32_t endTime, uint8_t winner) {
  CDungeon record;
  record.m_objectId = id;
  record.m_classId = classId;
  record.m_endTime = endTime;
  record.m_winner = winner;
  record.SetDataInt("round", 1);
  auto fill = [](CDungeonFaction& side, const std::vector<SActor>& actors) {
    for (const SActor& a : actors) {
      SDungeonActor actor(0, a.objectId, a.name);
      actor.m_flag = a.flag;
      actor.SetDataInt("k", a.kills);
      actor.SetDataInt("bk", a.deaths);
      side.m_actors.push_back(actor);
    }
  };
  fill(record.m_side1, side1);
  fill(record.m_side2, side2);
  ev_base::EvMemPacket p(16384, 0);
  p.BeginWrite();
  ASSERT_TRUE(record.Serialize(p));
  ev_base::EvMemPacket in = Exact(p);
  dungeon->Event_DungeonData(id, &in);
}

void DungeonCltTest::Enter(int32_t dungeonId) { me->m_curDungeon = dungeonId; }

void DungeonCltTest::WriteMember(ev_base::EvMemPacket& p, const SMember& m) {
  SDungeonTeamMember record;
  record.roleId = m.roleId;
  record.name = m.name;
  record.official = m.office;
  record.online = m.online;
  record.level = m.level;
  record.joinState = m.joinState;
  record.pvpScore = 1500;
  record.pveScore = 900;
  record.battles = 2;
  record.Serialize(p);
}

void DungeonCltTest::SendTeam(int64_t teamId, const std::string& name, int64_t leader,
                              const std::vector<SMember>& members) {
  ev_base::EvMemPacket p(16384, 0);
  p.BeginWrite();
  p.SerializeValue(teamId);
  p.SerializeValue(teamId);
  std::string n = name;
  p.SerializeStdString(n);
  p.SerializeValue(leader);
  int32_t stats[6] = {3, 1, 2600, 800, 4, 9};
  for (int32_t& s : stats) p.SerializeValue(s);
  uint16_t count = static_cast<uint16_t>(members.size());
  p.SerializeValue(count);
  for (const SMember& m : members) WriteMember(p, m);
  ev_base::EvMemPacket in = Exact(p);
  dungeon->Event_TeamData(&in);
}

std::vector<std::string> DungeonCltTest::SentNames() const {
  std::vector<std::string> names;
  for (const itemclt::SSent& s : sender.sent) names.push_back(s.name);
  return names;
}

bool DungeonCltTest::LoggedPart(const std::string& part) const {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

std::vector<std::string> DungeonCltTest::Notices(int flags) const {
  const std::string prefix = "chat sysmsg 7 " + std::to_string(flags) + " ";
  std::vector<std::string> out;
  for (const std::string& c : CallLog())
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c.substr(prefix.size()));
  return out;
}

ui::EvUiMessageBox* DungeonCltTest::LastBox() const {
  const size_t n = g_pUiMain ? g_pUiMain->GetMessageBoxCount() : 0;
  return n ? g_pUiMain->GetMessageBox(n - 1) : nullptr;
}

ui::EvUiInputBox* DungeonCltTest::LastInputBox() const {
  const size_t n = g_pUiMain ? g_pUiMain->GetInputBoxCount() : 0;
  return n ? g_pUiMain->GetInputBox(n - 1) : nullptr;
}

size_t DungeonCltTest::VisibleBoxes() const { return clienttest::VisibleBoxTexts().size(); }

}  // namespace dungeonclt
