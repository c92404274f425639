// The client's team system over the sample world layout: the server's team
// events change the player's team and show their notices, invitations open
// boxes or are refused at once, the team frames and the raid window follow
// the team, the pop-up menu offers the items a role allows, and dropping a
// raid member sends the right swap.
#include <algorithm>
#include <cstring>
#include <memory>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "game_cursor.h"
#include "game_client/present/present_creature_test_support.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_team/gs_team_clt.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_team/gs_team.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_progressbar.h"

// The team client with a fixed data slot: the manager's numbering passes the
// creature's slots after many managers in one program.
#include "client_events.h"

namespace team_clt_test {

class CGameSystemTeamCltTest : public CGameSystemTeamClt {
  EV_OBJECT_DECLARE(CGameSystemTeamCltTest)

 public:
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 4);
    return CGameSystemTeamClt::Init(ini);
  }
};
EV_OBJECT_IMPLEMENT(CGameSystemTeamCltTest, CGameSystemTeamClt, 0, nullptr)

namespace {

const uint64_t ME = 100;

// The texts the notices are made of.
const char kMessages[] =
    "STRID,LAN\nMSG_TEAM_OTHER_LEAVE,%s has left\nMSG_TEAM_YOU_CAN_NOT_JOIN_TEAM_OVERFLOW,full for %s\n"
    "MSG_TEAM_DISMISS,dismissed\nMSG_TEAM_OTHER_JOIN_IN_TEAM,%s joined\nMSG_TEAM_THAT_PROPOSER_IN_TEAM,%s is in\n"
    "MSG_TEAM_YOU_LEAVE,you left\nMSG_TEAM_YOU_BANISH_BY_CAPTAIN,you were sent away\n"
    "MSG_TEAM_YOUR_JOIN_IN_RAID,raid of %s\nmsg_team_elevate_other,%s leads\nmsg_team_divide_mode,mode \n"
    "msg_team_divide_level,level \nmsg_popmenu_captain_mode,captain\nmsg_popmenu_green_mode,green\n"
    "msg_team_invite_you_add_team_info,%s (%d %s) invites you\nmsg_team_someone_want_in,%s (%d %s) asks\n"
    "msg_farawayLine,far\nmsg_team_auto_request,auto:\nmsg_team_auto_on,on\nmsg_team_auto_off,off\n";

// The picture a widget draws over itself (the widget keeps it to itself).
struct ForegroundOf : ui::EvUiWidget {
  static ui::IUiImage* Get(const ui::EvUiWidget* w) { return w ? w->*(&ForegroundOf::m_pForegroundImage) : nullptr; }
};

// Every "TargetCreature" the panel raises, kept for the process (the
// broadcast keeps its subscribers).
class CTargetRecorder : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CTargetRecorder)

 public:
  void OnTarget(int32_t id) { ids.push_back(id); }
  std::vector<int32_t> ids;
};
// A new broadcast may take the address of the one before, so each test
// subscribes a recorder of its own; the earlier ones stay reachable here.
CTargetRecorder* Targets() {
  static std::vector<CTargetRecorder*>* recorders = new std::vector<CTargetRecorder*>();
  recorders->push_back(new CTargetRecorder());
  GetEventBroadcast()->Subscribe(&g_evTargetCreature, recorders->back(), EV_HANDLER(&CTargetRecorder::OnTarget));
  return recorders->back();
}

CTeamMbr Member(uint64_t role, const std::string& name, bool online = true, uint8_t rank = 0) {
  CTeamMbr m;
  m.m_roleId = role;
  m.SetName(name);
  m.m_objectId = static_cast<uint32_t>(role + 500);
  m.m_bOnline = online;
  m.m_hp = 30;
  m.m_maxHp = 60;
  m.m_mp = 10;
  m.m_maxMp = 40;
  m.m_level = 12;
  m.m_party = 1;
  m.m_rank = rank;
  return m;
}

class TeamCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ResetTeamSystemSlot();
    ASSERT_TRUE(StartWorldUi(kMessages)) << All();
    manager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(manager);
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString("[game system]\nskill = CGsSkillCltTest\nteam = CGameSystemTeamCltTest\nchat = CChatNoticeLogClt\n"));
    ASSERT_TRUE(manager->Init(&ini)) << All();
    team = FindGsTeamClt();
    ASSERT_NE(team, nullptr);
    team->m_pRemoteSender = &sender;
    settings.LoadString("[interface.advanced.messagebox]\nTeamSmall = 0\n");
    team->SetSettings(&settings);
    me = GetGameWorld()->CreateUser();
    me->m_dbid = static_cast<int64_t>(ME);
    me->GetData().m_name = "Me";
    GetGameWorld()->AddUser(me);
    SetUser(me);
    CallLog().clear();
  }
  void TearDown() override {
    if (team) team->GetUi().Refresh();
    if (CTeamBase* t = team ? team->GetUserTeam() : nullptr) {
      CTeamMbr::CTeamMbr_FromCreature(me).SetCreatureTeam(nullptr);
      delete t;
    }
    if (me) GetGameWorld()->RemoveUser(me);
    itemclt::ItemClientTest::TearDown();
    ResetTeamSystemSlot();
  }

  // The team's whole record as the server writes it, left for reading.
  void TeamRecord(CTeamBase& group, ev_base::EvMemPacket& packet) {
    packet.BeginWrite();
    group.WriteTo(packet);
    std::vector<uint8_t> bytes(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetBytePosition());
    packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  }
  // Gives the player a team of these members (the first is the master).
  void GiveTeam(const std::vector<CTeamMbr>& members, int kind = TEAM_KIND_TEAM) {
    ev_base::EvMemPacket packet(8192, 64);
    {
      std::unique_ptr<CTeamBase> group(kind == TEAM_KIND_RAID ? static_cast<CTeamBase*>(new CRaid())
                                                               : static_cast<CTeamBase*>(new CTeam()));
      for (const CTeamMbr& m : members) group->AddMember(m);
      group->ChangeMaster(members.front().GetName());
      TeamRecord(*group, packet);
      CTeamMbr::CTeamMbr_FromCreature(me).SetCreatureTeam(nullptr);
    }
    team->OnUpdateInfo(kind, &packet);
    CallLog().clear();
    sender.sent.clear();
  }
  std::string Notice(const char* key, const char* argument) {
    TypedFormatter f(LanFind(key));
    f.PutCharPtr(argument ? argument : "");
    return "chat sysmsg 7 18 " + f.str();
  }
  std::vector<std::string> Chat() const {
    std::vector<std::string> lines;
    for (const std::string& line : CallLog())
      if (line.rfind("chat sysmsg", 0) == 0) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> MenuCommands(const SPopmenuObject& target) {
    CUIPopmenu& menu = GetUiLayerWorld()->GetPopmenu();
    menu.Clear();
    SPopmenuObject object = target;
    team->OnPopmenuAddItem(&object);
    std::vector<std::string> out;
    for (const SPopmenuItem& item : menu.GetItems()) out.push_back(item.strTitle);
    menu.Clear();
    return out;
  }

  CGameSystemTeamClt* team = nullptr;
  CGameUser* me = nullptr;
  ev_base::EvIni settings;
};

TEST_F(TeamCltTest, NoticesUseTheirCodesTextsAndAnUnknownCodeShowsAnEmptyLine) {
  team->Notify(0x544D0008, "Bob");
  team->Notify(0x544D0002, "Ann");
  team->Notify(0x544D0011, "Ann");
  team->Notify(0x544D00FF, "Zed");
  team->Notify(0x544D000C, nullptr);
  const std::vector<std::string> expected = {
      Notice("MSG_TEAM_OTHER_LEAVE", "Bob"), Notice("MSG_TEAM_YOU_CAN_NOT_JOIN_TEAM_OVERFLOW", "Ann"),
      Notice("MSG_TEAM_YOU_CAN_NOT_JOIN_TEAM_OVERFLOW", "Ann"), "chat sysmsg 7 18 ", Notice("MSG_TEAM_DISMISS", nullptr)};
  EXPECT_EQ(Chat(), expected);
  EXPECT_EQ(team->GetMessages().at(0x544D0002), team->GetMessages().at(0x544D0011)) << "one key, two codes";
}

TEST_F(TeamCltTest, AServerNameIsAnArgumentOnlyAndTheNoticeIsBounded) {
  const std::string hostile = "%s%n%s" + std::string(600, 'x');
  team->Notify(0x544D0008, hostile.c_str());
  ASSERT_EQ(Chat().size(), 1u);
  const std::string line = team->GetNotice();
  EXPECT_EQ(line.size(), static_cast<size_t>(CGameSystemTeamClt::NOTICE_SIZE - 1));
  EXPECT_NE(line.find("%s%n%s"), std::string::npos) << "the name stays text";
}

TEST_F(TeamCltTest, ALeaderWithoutATeamMakesOneWhenAMemberJoins) {
  ev_base::EvMemPacket record(1024, 16);
  Member(7, "Bob").WriteToPacket(record, TEAM_MBR_ALL);
  std::vector<uint8_t> bytes(record.GetByteBuffer(), record.GetByteBuffer() + record.GetBytePosition());
  record.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  const uint64_t other = 55;
  team->OnJoinMember(&other, &record);
  EXPECT_EQ(team->GetUserTeam(), nullptr) << "another leader's member: nothing";
  EXPECT_TRUE(Chat().empty());

  record.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  const uint64_t leader = ME;
  team->OnJoinMember(&leader, &record);
  CTeamBase* made = team->GetUserTeam();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->MemberCount(), 2);
  EXPECT_TRUE(made->IsMaster(TeamKeyByRole(ME)));
  EXPECT_EQ(Chat(), std::vector<std::string>{Notice("MSG_TEAM_OTHER_JOIN_IN_TEAM", "Bob")});
  EXPECT_TRUE(team->GetUi().GetTeamFrame(1).form->getVisible());
  EXPECT_FALSE(team->GetUi().GetTeamFrame(2).form->getVisible());
}

TEST_F(TeamCltTest, JoiningTwiceOrIntoAFullTeamShowsTheRefusal) {
  GiveTeam({Member(ME, "Me"), Member(2, "B"), Member(3, "C"), Member(4, "D"), Member(5, "E")});
  auto join = [this](const CTeamMbr& m) {
    ev_base::EvMemPacket record(1024, 16);
    m.WriteToPacket(record, TEAM_MBR_ALL);
    std::vector<uint8_t> bytes(record.GetByteBuffer(), record.GetByteBuffer() + record.GetBytePosition());
    record.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    const uint64_t leader = ME;
    team->OnJoinMember(&leader, &record);
  };
  join(Member(3, "C"));
  join(Member(6, "F"));
  join(Member(ME, "Me"));
  EXPECT_EQ(Chat(), (std::vector<std::string>{Notice("MSG_TEAM_THAT_PROPOSER_IN_TEAM", "C"),
                                              Notice("MSG_TEAM_YOU_CAN_NOT_JOIN_TEAM_OVERFLOW", "F")}));
  EXPECT_EQ(team->GetUserTeam()->MemberCount(), 5);
}

TEST_F(TeamCltTest, TheUsersOwnLeaveEndsTheTeamWithTheRightNotice) {
  struct {
    uint64_t remover;
    const char* key;
  } cases[] = {{0, "MSG_TEAM_YOU_LEAVE"}, {9, "MSG_TEAM_YOU_BANISH_BY_CAPTAIN"}};
  for (const auto& c : cases) {
    GiveTeam({Member(ME, "Me"), Member(2, "B")});
    team->OnLeaveMember(&c.remover, "Me");
    EXPECT_EQ(team->GetUserTeam(), nullptr);
    EXPECT_EQ(Chat(), std::vector<std::string>{Notice(c.key, nullptr)});
    EXPECT_FALSE(team->GetUi().GetTeamFrame(1).form->getVisible());
    CallLog().clear();
  }
  GiveTeam({Member(ME, "Me"), Member(2, "B"), Member(3, "C")});
  const uint64_t none = 0;
  team->OnLeaveMember(&none, "B");
  EXPECT_EQ(team->GetUserTeam()->MemberCount(), 2);
  EXPECT_EQ(Chat(), std::vector<std::string>{Notice("MSG_TEAM_OTHER_LEAVE", "B")});
}

TEST_F(TeamCltTest, TheServersAutoTeamSwitchIsAnnouncedOrLoggedWithoutATeam) {
  const EvArg on('b', 1);
  team->ProcessEventArgs(&g_evTeamS2CSetAutoTeam, 1, &on);
  EXPECT_TRUE(Chat().empty());
  EXPECT_TRUE(Logged("ERRO Duplicate auto-team setting: 1\n")) << All();
  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  const struct {
    int flag;
    bool on;
    const char* line;
  } cases[] = {{1, true, "chat sysmsg 7 18 auto:on"}, {0, false, "chat sysmsg 7 18 auto:off"}};
  for (const auto& c : cases) {
    CallLog().clear();
    const EvArg flag('b', c.flag);
    team->ProcessEventArgs(&g_evTeamS2CSetAutoTeam, 1, &flag);
    EXPECT_EQ(team->GetUserTeam()->GetAutoTeam(), c.on) << c.flag;
    EXPECT_EQ(Chat(), std::vector<std::string>{c.line});
  }
}

// "ev_team_s2c_elevate_captain" names the new master; the elevation goes
// from the master the team holds at that moment.
TEST_F(TeamCltTest, TheServersElevationMovesTheMasterFromTheCurrentOneEachTime) {
  GiveTeam({Member(ME, "Me"), Member(2, "B"), Member(3, "C"), Member(4, "D", false)});
  const struct {
    const char* name;
    uint64_t master;
    bool told;
  } steps[] = {{"C", 3, true}, {"B", 2, true}, {"D", 2, false}, {"Nobody", 2, false}, {"Me", ME, true}};
  for (const auto& step : steps) {
    CallLog().clear();
    const EvArg name('s', static_cast<const void*>(step.name));
    team->ProcessEventArgs(&g_evTeamS2CElevateCaptain, 1, &name);
    EXPECT_TRUE(team->GetUserTeam()->IsMaster(TeamKeyByRole(step.master))) << step.name;
    EXPECT_EQ(Chat().size(), step.told ? 1u : 0u) << step.name;
  }
}

TEST_F(TeamCltTest, TheServersRankIsStoredForAKnownMemberOnly) {
  GiveTeam({Member(ME, "Me"), Member(2, "B"), Member(3, "C")});
  const uint64_t known = 2, stranger = 9;
  const EvArg rank[2] = {EvArg('I', static_cast<const void*>(&known)), EvArg('c', 3)};
  team->ProcessEventArgs(&g_evTeamS2CSetRank, 2, rank);
  const EvArg other[2] = {EvArg('I', static_cast<const void*>(&stranger)), EvArg('c', 4)};
  team->ProcessEventArgs(&g_evTeamS2CSetRank, 2, other);
  CTeamBase* group = team->GetUserTeam();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->FindMember(TeamKeyByRole(2))->m_rank, 3);
  EXPECT_EQ(group->FindMember(TeamKeyByRole(3))->m_rank, 0);
  EXPECT_EQ(group->FindMember(TeamKeyByRole(ME))->m_rank, 0);
  EXPECT_EQ(group->FindMember(TeamKeyByRole(stranger)), nullptr);
}

TEST_F(TeamCltTest, TheServersDismissEndsTheTeamButLeavingTheWorldSaysNothing) {
  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  ASSERT_TRUE(team->GetUi().GetTeamFrame(1).form->getVisible());
  const uint64_t master = ME;
  const EvArg dismiss('I', static_cast<const void*>(&master));
  team->ProcessEventArgs(&g_evTeamS2CDismiss, 1, &dismiss);
  EXPECT_EQ(team->GetUserTeam(), nullptr);
  EXPECT_FALSE(team->GetUi().GetTeamFrame(1).form->getVisible());
  EXPECT_EQ(Chat(), std::vector<std::string>{Notice("MSG_TEAM_DISMISS", nullptr)});
  // A dismiss without a team changes nothing and says nothing.
  CallLog().clear();
  team->ProcessEventArgs(&g_evTeamS2CDismiss, 1, &dismiss);
  EXPECT_TRUE(Chat().empty());

  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  CGameUser* other = GetGameWorld()->CreateUser();
  GetEventBroadcast()->BroadcastEvent1(&g_evCreLeaveWorld, EvArg('p', static_cast<void*>(other)));
  EXPECT_NE(team->GetUserTeam(), nullptr) << "another creature leaving";
  GetEventBroadcast()->BroadcastEvent1(&g_evCreLeaveWorld, EvArg('p', static_cast<void*>(me)));
  EXPECT_EQ(team->GetUserTeam(), nullptr);
  EXPECT_TRUE(Chat().empty());
  GetGameWorld()->DestroyObject(other, true);
}

TEST_F(TeamCltTest, ALyingTeamRecordLeavesNoTeamAndALine) {
  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  ev_base::EvMemPacket packet(256, 16);
  packet.BeginWrite();
  const uint32_t index = 0;
  const uint8_t autoTeam = 0;
  packet.WriteBytes(&index, 4);
  packet.WriteBytes(&autoTeam, 1);
  Member(ME, "Me").WriteToPacket(packet, TEAM_MBR_ALL);
  const uint32_t noExtras = 0, tooMany = 40;
  packet.WriteBytes(&noExtras, 4);
  packet.WriteBytes(&tooMany, 4);
  std::vector<uint8_t> bytes(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetBytePosition());
  packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  team->OnUpdateInfo(TEAM_KIND_TEAM, &packet);
  EXPECT_EQ(team->GetUserTeam(), nullptr);
  EXPECT_TRUE(Logged("ERRO ev_team_s2c_update_info: the team record does not read\n")) << All();
  EXPECT_TRUE(Chat().empty());
}

TEST_F(TeamCltTest, AWholeRaidRecordReplacesTheTeamAndPickSettingsReadZero) {
  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  ev_base::EvMemPacket packet(8192, 64);
  {
    CRaid raid;
    raid.AddMember(Member(9, "Boss"));
    raid.AddMember(Member(ME, "Me"));
    raid.ChangeMaster("Boss");
    TeamRecord(raid, packet);
  }
  team->OnUpdateInfo(TEAM_KIND_RAID, &packet);
  CTeamBase* now = team->GetUserTeam();
  ASSERT_NE(dynamic_cast<CRaid*>(now), nullptr);
  EXPECT_EQ(now->GetAttrib(TEAM_ATTRIB_DIVIDE_MODE), 0);
  EXPECT_EQ(now->GetAttrib(TEAM_ATTRIB_DIVIDE_LEVEL), 0);
  EXPECT_EQ(Chat(), std::vector<std::string>{Notice("MSG_TEAM_YOUR_JOIN_IN_RAID", "Boss")});
}

TEST_F(TeamCltTest, AttributesShowOnlyChangesOfTheTwoPickKinds) {
  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  team->OnSetAttribute(TEAM_ATTRIB_DIVIDE_MODE, 3);
  team->OnSetAttribute(TEAM_ATTRIB_DIVIDE_MODE, 3);
  team->OnSetAttribute(7, 4);
  team->OnSetAttribute(TEAM_ATTRIB_DIVIDE_LEVEL, 1);
  EXPECT_EQ(team->GetUserTeam()->GetAttrib(7), 4);
  EXPECT_EQ(Chat(), (std::vector<std::string>{
                        std::string("chat sysmsg 7 18 ") + LanFind("msg_team_divide_mode") + LanFind("msg_popmenu_captain_mode"),
                        std::string("chat sysmsg 7 18 ") + LanFind("msg_team_divide_level") + LanFind("msg_popmenu_green_mode")}));
}

TEST_F(TeamCltTest, ElevatingAnOfflineMemberOrAStrangerChangesNothing) {
  GiveTeam({Member(ME, "Me"), Member(2, "B", false), Member(3, "C")});
  team->OnElevateCaptain("B");
  team->OnElevateCaptain("Nobody");
  EXPECT_TRUE(team->GetUserTeam()->IsMaster(TeamKeyByRole(ME)));
  EXPECT_TRUE(Chat().empty());
  team->OnElevateCaptain("C");
  EXPECT_TRUE(team->GetUserTeam()->IsMaster(TeamKeyByRole(3)));
  EXPECT_EQ(Chat(), std::vector<std::string>{Notice("msg_team_elevate_other", "C")});
}

// An offline member is sent without an object id: listed before the one
// named, it must not take the name's elevation.
TEST_F(TeamCltTest, AnOfflineMemberListedFirstDoesNotSwallowTheElevation) {
  CTeamMbr away = Member(2, "B", false);
  away.m_objectId = 0;
  GiveTeam({Member(ME, "Me"), away, Member(3, "C")});
  team->OnElevateCaptain("C");
  EXPECT_TRUE(team->GetUserTeam()->IsMaster(TeamKeyByRole(3)));
  EXPECT_EQ(Chat(), std::vector<std::string>{Notice("msg_team_elevate_other", "C")});
}

TEST_F(TeamCltTest, TeamSmallRefusesAnInvitationAtOnceButARequestStillAsks) {
  settings.LoadString("[interface.advanced.messagebox]\nTeamSmall = 1\n");
  const size_t boxes = clienttest::VisibleBoxTexts().size();
  team->OnInvite("Ann", 20, 1, 77);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].name, "ev_team_c2s_refuse_invite");
  EXPECT_EQ(clienttest::VisibleBoxTexts().size(), boxes);
  team->OnRequest("Bob", 20, 1, 78);
  EXPECT_EQ(clienttest::VisibleBoxTexts().size(), boxes + 1);
  EXPECT_EQ(team->GetUi().GetInviterName(), "Bob");
  EXPECT_EQ(team->GetUi().GetInvitationNumber(), 78);

  settings.LoadString("[interface.advanced.messagebox]\nTeamSmall = 0\n");
  sender.sent.clear();
  team->OnInvite("Ann", 20, 1, 79);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(clienttest::VisibleBoxTexts().size(), boxes + 2);
}

TEST_F(TeamCltTest, TwoBoxesOpenAtOnceEachAnswerTheirOwnPlayer) {
  const size_t first = g_pUiMain->GetMessageBoxCount();
  team->OnRequest("Asker", 12, 2, 41);
  team->OnInvite("Stranger", 20, 1, 42);
  ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), first + 2);
  ui::SUiEvent requestBox(0), inviteBox(0);
  requestBox.Arg1 = reinterpret_cast<uintptr_t>(g_pUiMain->GetMessageBox(first));
  inviteBox.Arg1 = reinterpret_cast<uintptr_t>(g_pUiMain->GetMessageBox(first + 1));
  team->GetUi().OnInviteBoxCancel(nullptr, &requestBox);
  team->GetUi().OnInviteBoxOk(nullptr, &inviteBox);
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(sender.sent[0].name, "EV_TEAM_C2S_REFUSE_REQUEST");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sender.sent[0].body.data() + 2)), "Asker");
  EXPECT_EQ(sender.sent[1].name, "ev_team_c2s_agree_invite");
  const std::vector<uint8_t>& agree = sender.sent[1].body;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(agree.data() + 2)), "Stranger");
  int32_t number = 0;
  ASSERT_GE(agree.size(), 4u);
  memcpy(&number, agree.data() + agree.size() - 4, 4);
  EXPECT_EQ(number, 42);
}

TEST_F(TeamCltTest, TheFramesShowTheOtherMembersWithTheUserFirst) {
  GiveTeam({Member(2, "Lead"), Member(ME, "Me"), Member(3, "Far", false)});
  const CTeamUi& ui = team->GetUi();
  EXPECT_EQ(ui.GetTeamFrame(0).memberId, ME) << "the user is member 0";
  EXPECT_EQ(ui.GetTeamFrame(1).name->getText(), std::string("Lead"));
  EXPECT_EQ(ui.GetTeamFrame(1).hp->getText(), std::string("30/60"));
  EXPECT_DOUBLE_EQ(ui.GetTeamFrame(1).hp->GetValue(), 0.5);
  EXPECT_TRUE(ui.GetTeamFrame(1).leader->getVisible());
  EXPECT_FALSE(ui.GetTeamFrame(0).leader->getVisible());
  EXPECT_EQ(ui.GetTeamFrame(2).name->getText(), std::string("Far"));
  EXPECT_EQ(ForegroundOf::Get(ui.GetTeamFrame(2).portrait), ui.GetOfflineImage());
  EXPECT_EQ(ui.GetTeamFrame(1).portrait->getText(), std::string(LanFind("msg_farawayLine")))
      << "online but not in the client's world";
  EXPECT_FALSE(ui.GetTeamFrame(3).form->getVisible());
}

// The server's changed-member form, as its team writes it, reaches the
// frames through the members-info handler; members outside the mask stay.
TEST_F(TeamCltTest, TheServersChangedMembersReachTheFrames) {
  GiveTeam({Member(2, "Lead"), Member(ME, "Me"), Member(3, "Third")});
  ev_base::EvMemPacket packet(8192, 64);
  {
    // The server's copy of the two others (the player's own creature stays
    // linked to the client's team).
    CTeam server;
    for (const CTeamMbr& m : {Member(2, "Lead"), Member(3, "Third")}) server.AddMember(m);
    server.MemberAt(0).m_hp = 45;
    server.MemberAt(0).m_changeMask = TEAM_MBR_HP;
    server.MemberAt(1).m_hp = 15;
    server.MemberAt(1).m_changeMask = TEAM_MBR_LEVEL;  // outside the mask sent
    server.WriteChanges(packet, TEAM_MBR_HP);
    std::vector<uint8_t> bytes(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetBytePosition());
    packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    ASSERT_NE(team->GetUserTeam(), nullptr);
    team->OnUpdateMembersInfo(&packet);
  }
  const CTeamUi& ui = team->GetUi();
  ASSERT_EQ(ui.GetTeamFrame(1).name->getText(), std::string("Lead"));
  EXPECT_EQ(ui.GetTeamFrame(1).hp->getText(), std::string("45/60"));
  ASSERT_EQ(ui.GetTeamFrame(2).name->getText(), std::string("Third"));
  EXPECT_EQ(ui.GetTeamFrame(2).hp->getText(), std::string("30/60"));
}

// The second bar of a member frame: parties 0 and 3 show the resource bar,
// every other party the MP bar.
TEST_F(TeamCltTest, PartiesZeroAndThreeShowTheResourceBarInsteadOfMp) {
  struct Case {
    uint8_t party;
    bool resource;
  };
  const Case cases[] = {{0, true}, {1, false}, {3, true}, {5, false}};
  for (const Case& c : cases) {
    CTeamMbr other = Member(2, "B");
    other.m_party = c.party;
    GiveTeam({Member(ME, "Me"), other});
    const CTeamUi::SMemberFrame& frame = team->GetUi().GetTeamFrame(1);
    ASSERT_NE(frame.mp, nullptr);
    ASSERT_NE(frame.resource, nullptr);
    ui::EvUiProgressBar* shown = c.resource ? frame.resource : frame.mp;
    ui::EvUiProgressBar* hidden = c.resource ? frame.mp : frame.resource;
    EXPECT_TRUE(shown->getVisible()) << int(c.party);
    EXPECT_FALSE(hidden->getVisible()) << int(c.party);
    EXPECT_EQ(shown->getText(), std::string("10/40")) << int(c.party);
    EXPECT_DOUBLE_EQ(shown->GetValue(), 0.25) << int(c.party);
  }
}

TEST_F(TeamCltTest, TheMenuOffersWhatTheUsersRoleAllows) {
  struct Case {
    const char* what;
    std::vector<CTeamMbr> members;
    int kind;
    SPopmenuObject target;
    std::vector<std::string> commands;
  };
  auto target = [](const char* name, uint32_t id, bool online) {
    SPopmenuObject o;
    o.strName = name;
    o.dwObjId = id;
    o.nKind = SPopmenuObject::KIND_PLAYER;
    o.bOnline = online;
    return o;
  };
  auto title = [](const char* command) {
    const auto& rows = GetUiLayerWorld()->GetPopmenu().GetNamedRows();
    auto it = rows.find(command);
    return it == rows.end() ? std::string("?") + command : it->second.strTitle;
  };
  const Case cases[] = {
      {"self without a team", {}, 0, target("Me", ME + 500, true), {}},
      {"self as master", {Member(ME, "Me"), Member(2, "B")}, TEAM_KIND_TEAM, target("Me", ME + 500, true),
       {"TeamLeave", "TeamChangePickMode", "TeamChangePickLevel", "TeamDismiss", "TeamElevateRaid"}},
      {"self as member", {Member(2, "B"), Member(ME, "Me")}, TEAM_KIND_TEAM, target("Me", ME + 500, true),
       {"TeamLeave", "TeamChangePickMode", "TeamChangePickLevel"}},
      {"stranger online, no team", {}, 0, target("X", 900, true), {"TeamInvite"}},
      {"stranger offline, no team", {}, 0, target("X", 900, false), {}},
      {"member seen by master", {Member(ME, "Me"), Member(2, "B")}, TEAM_KIND_TEAM, target("B", 502, true),
       {"TeamElevate", "TeamBanish"}},
      {"offline member seen by master", {Member(ME, "Me"), Member(2, "B", false)}, TEAM_KIND_TEAM,
       target("B", 502, false), {"TeamBanish"}},
      {"member seen by member", {Member(2, "B"), Member(ME, "Me"), Member(3, "C")}, TEAM_KIND_TEAM,
       target("C", 503, true), {}},
      {"raid member seen by raid master", {Member(ME, "Me"), Member(2, "B"), Member(3, "C", true, 1)},
       TEAM_KIND_RAID, target("C", 503, true), {"TeamElevate", "TeamBanish", "TeamElevateSoldier"}},
  };
  for (const Case& c : cases) {
    if (c.members.empty()) {
      if (CTeamBase* t = team->GetUserTeam()) {
        CTeamMbr::CTeamMbr_FromCreature(me).SetCreatureTeam(nullptr);
        delete t;
      }
    } else {
      GiveTeam(c.members, c.kind);
    }
    std::vector<std::string> expected;
    for (const std::string& command : c.commands) expected.push_back(title(command.c_str()));
    std::vector<std::string> got = MenuCommands(c.target);
    // The pick items carry their setting in the title.
    for (std::string& g : got) {
      for (const char* pick : {"TeamChangePickMode", "TeamChangePickLevel"}) {
        const std::string t = title(pick);
        const size_t at = t.find("$param1$");
        if (at != std::string::npos && g.compare(0, at, t, 0, at) == 0) g = t;
      }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << c.what;
  }
}

// The pick forms open while the master's pointer is over their menu item,
// checked at the team's setting; a pick button sends its kind and value and
// closes the pick level form, the mode form stays until the pointer leaves.
TEST_F(TeamCltTest, PickFormsOpenForTheMasterAndAPickButtonSendsItsKindAndValue) {
  CTeamUi& ui = team->GetUi();
  ui::EvUiWidget* modeForm = ui.GetPickForm(CTeamUi::PICK_MODE_FORM);
  ui::EvUiWidget* levelForm = ui.GetPickForm(CTeamUi::PICK_LEVEL_FORM);
  ASSERT_NE(modeForm, nullptr);
  ASSERT_NE(levelForm, nullptr);
  EXPECT_FALSE(modeForm->getVisible());
  EXPECT_FALSE(levelForm->getVisible());
  SPopmenuObject self;
  self.strName = "Me";
  self.dwObjId = ME + 500;
  self.nKind = SPopmenuObject::KIND_PLAYER;
  self.bOnline = true;
  // Without a team, and for a member who does not lead, nothing opens.
  ui.OnPopmenuChangePickMode(&self, CUIPopmenu::mode_enter, "");
  EXPECT_FALSE(modeForm->getVisible());
  GiveTeam({Member(2, "B"), Member(ME, "Me")});
  ui.OnPopmenuChangePickMode(&self, CUIPopmenu::mode_enter, "");
  EXPECT_FALSE(modeForm->getVisible()) << "only the master picks";

  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  team->OnSetAttribute(TEAM_ATTRIB_DIVIDE_MODE, 3);
  team->OnSetAttribute(TEAM_ATTRIB_DIVIDE_LEVEL, 2);
  sender.sent.clear();
  ui.OnPopmenuChangePickMode(&self, CUIPopmenu::mode_select, "");
  EXPECT_FALSE(modeForm->getVisible()) << "a choice of the item itself opens nothing";
  ui.OnPopmenuChangePickMode(&self, CUIPopmenu::mode_enter, "");
  ui.OnPopmenuChangePickLevel(&self, CUIPopmenu::mode_enter, "");
  ASSERT_TRUE(modeForm->getVisible());
  ASSERT_TRUE(levelForm->getVisible());
  auto checked = [&](int first) {
    std::vector<bool> out;
    for (int i = 0; i < 3; ++i) {
      auto* check = dynamic_cast<ui::EvUiCheckButton*>(ui.GetPickForm(first + i));
      out.push_back(check && check->GetChecked());
    }
    return out;
  };
  EXPECT_EQ(checked(CTeamUi::PICK_FREE), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(checked(CTeamUi::PICK_GREEN), (std::vector<bool>{false, true, false}));

  struct Case {
    int button;
    int32_t kind, value;
  };
  const Case cases[] = {{CTeamUi::PICK_RANDOM, TEAM_ATTRIB_DIVIDE_MODE, 2},
                        {CTeamUi::PICK_FREE, TEAM_ATTRIB_DIVIDE_MODE, 1},
                        {CTeamUi::PICK_GOLD, TEAM_ATTRIB_DIVIDE_LEVEL, 3}};
  for (const Case& c : cases) {
    sender.sent.clear();
    levelForm->Show();
    ui.OnPickButton(ui.GetPickForm(c.button), nullptr);
    ASSERT_EQ(sender.sent.size(), 1u) << c.button;
    EXPECT_EQ(sender.sent[0].name, "ev_team_c2s_set_attrib");
    const std::vector<uint8_t>& body = sender.sent[0].body;
    ASSERT_GE(body.size(), 8u);
    int32_t kind = 0, value = 0;
    memcpy(&kind, body.data() + body.size() - 8, 4);
    memcpy(&value, body.data() + body.size() - 4, 4);
    EXPECT_EQ(kind, c.kind) << c.button;
    EXPECT_EQ(value, c.value) << c.button;
    EXPECT_FALSE(levelForm->getVisible()) << "a pick closes the level form";
    EXPECT_TRUE(modeForm->getVisible()) << "the mode form stays while the pointer is on its item";
  }
  EXPECT_EQ(team->GetUserTeam()->GetAttrib(TEAM_ATTRIB_DIVIDE_MODE), 3) << "the server's answer changes it";
  ui.OnPopmenuChangePickMode(&self, CUIPopmenu::mode_leave, "");
  EXPECT_FALSE(modeForm->getVisible());
  ui.OnPopmenuChangePickLevel(&self, CUIPopmenu::mode_enter, "");
  ui.OnPopmenuChangePickLevel(&self, CUIPopmenu::mode_hide, "");
  EXPECT_FALSE(levelForm->getVisible()) << "the menu's close hides it";
}

TEST_F(TeamCltTest, ARaidFillsItsPlacesAndADropOnAnEmptyPlaceSendsItsTeam) {
  GiveTeam({Member(ME, "Me"), Member(2, "B", true, 1), Member(3, "C")}, TEAM_KIND_RAID);
  CTeamUi& ui = team->GetUi();
  EXPECT_TRUE(ui.GetBigTeamSwitch()->getVisible());
  EXPECT_FALSE(ui.GetBigTeamForm()->getVisible());
  EXPECT_EQ(ui.GetRaidFrame(0).name->getText(), std::string("Me"));
  EXPECT_EQ(ForegroundOf::Get(ui.GetRaidFrame(0).leader), ui.GetCaptainImage());
  EXPECT_EQ(ForegroundOf::Get(ui.GetRaidFrame(1).leader), ui.GetAssistantImage());
  EXPECT_EQ(ForegroundOf::Get(ui.GetRaidFrame(2).leader), nullptr);
  ui.ToggleBigTeam(nullptr, nullptr);
  EXPECT_TRUE(ui.GetBigTeamForm()->getVisible());
  EXPECT_TRUE(ui.GetRaidFrame(12).form->getVisible()) << "empty places stay visible";
  EXPECT_EQ(ui.GetRaidFrame(12).form->getParam1(), 0u);
  EXPECT_NE(ui.GetRaidFrame(0).form->getFlag() & ui::UIFLAG_DRAGIN, 0u) << "the master may drag";

  ui.OnRaidDragOut(ui.GetRaidFrame(1).form, nullptr);
  ui.OnRaidDragIn(ui.GetRaidFrame(12).form, nullptr);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].name, "ev_team_c2s_swap_mbr");
  const std::vector<uint8_t>& args = sender.sent[0].body;
  ASSERT_EQ(args.size(), 20u);
  uint64_t moved = 0, target = 9;
  int32_t index = -1;
  memcpy(&moved, args.data(), 8);
  memcpy(&index, args.data() + 8, 4);
  memcpy(&target, args.data() + 12, 8);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(index, 12 / 5);
  EXPECT_EQ(target, 0u);

  sender.sent.clear();
  ui.OnRaidDragOut(ui.GetRaidFrame(1).form, nullptr);
  ui.OnRaidDragIn(ui.GetRaidFrame(2).form, nullptr);
  EXPECT_TRUE(sender.sent.empty()) << "a move inside one team is not sent";
}

// The raid panel's switch comes with the raid; a drop on a member of
// another team sends that team and that member; an ordinary member's places
// take no drag.
TEST_F(TeamCltTest, TheRaidSwitchComesWithTheRaidAndADropOnAnotherTeamsMemberSendsBoth) {
  CTeamUi& ui = team->GetUi();
  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  EXPECT_FALSE(ui.GetBigTeamSwitch()->getVisible()) << "a plain team has no raid switch";
  EXPECT_FALSE(ui.GetBigTeamForm()->getVisible());
  team->OnElevateRaid();
  ASSERT_NE(dynamic_cast<CRaid*>(team->GetUserTeam()), nullptr);
  EXPECT_TRUE(ui.GetBigTeamSwitch()->getVisible());
  EXPECT_TRUE(ui.GetBigTeamSwitch()->getEnable());
  EXPECT_FALSE(ui.GetBigTeamForm()->getVisible()) << "the raid form stays closed";

  // Six members: the sixth stands in the second team's first place.
  GiveTeam({Member(ME, "Me"), Member(2, "B"), Member(3, "C"), Member(4, "D"), Member(5, "E"), Member(6, "F")},
           TEAM_KIND_RAID);
  ASSERT_EQ(ui.GetRaidFrame(5).name->getText(), std::string("F"));
  ui.OnRaidDragOut(ui.GetRaidFrame(1).form, nullptr);
  ui.OnRaidDragIn(ui.GetRaidFrame(5).form, nullptr);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].name, "ev_team_c2s_swap_mbr");
  const std::vector<uint8_t>& args = sender.sent[0].body;
  ASSERT_EQ(args.size(), 20u);
  uint64_t moved = 0, other = 0;
  int32_t index = -1;
  memcpy(&moved, args.data(), 8);
  memcpy(&index, args.data() + 8, 4);
  memcpy(&other, args.data() + 12, 8);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(other, 6u);

  GiveTeam({Member(2, "B"), Member(ME, "Me"), Member(3, "C")}, TEAM_KIND_RAID);
  for (int place : {0, 1, 2, 12})
    EXPECT_EQ(ui.GetRaidFrame(place).form->getFlag() & (ui::UIFLAG_DRAGIN | ui::UIFLAG_DRAGOUT_MOVE), 0u) << place;
}

// Each member of a raid stands in exactly one team, whatever swap the server
// sends: a move into a full team, or with a partner who is not in the target
// team, changes nothing; a plain swap trades the two.
TEST_F(TeamCltTest, ASwapTheRaidCannotMakeLeavesEveryMemberInOneTeam) {
  struct Swap {
    const char* what;
    uint64_t moved;
    int32_t index;
    uint64_t other;
    int teamOfMoved;  // after the swap
    int teamOfOther;  // -1: no partner
  };
  // Team 0: Me and 2-5 (full); team 1: 6; team 2: 7 and 8; team 3: empty.
  const Swap swaps[] = {
      {"into a full team, the partner in a third team", 6, 0, 7, 1, 2},
      {"into a full team without a partner", 6, 0, 0, 1, -1},
      {"with a partner in a third team", 6, 3, 7, 1, 2},
      {"with a partner in the target team", 6, 2, 7, 2, 1},
      {"into a full team, trading with a member there", 6, 0, 5, 0, 1},
      {"into an empty team without a partner", 8, 3, 0, 3, -1},
  };
  const std::vector<std::vector<uint64_t>> layout = {{ME, 2, 3, 4, 5}, {6}, {7, 8}, {}};
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    ev_base::EvMemPacket packet(8192, 64);
    {
      CRaid raid;
      for (const std::vector<uint64_t>& roles : layout) {
        CTeam* t = new CTeam();
        t->SetTeamId(static_cast<uint32_t>(raid.TeamCount()));
        raid.AppendTeam(t);
        for (uint64_t role : roles) t->AddMember(Member(role, role == ME ? "Me" : "m" + std::to_string(role)));
      }
      raid.ChangeMaster("Me");
      TeamRecord(raid, packet);
      CTeamMbr::CTeamMbr_FromCreature(me).SetCreatureTeam(nullptr);
    }
    team->OnUpdateInfo(TEAM_KIND_RAID, &packet);
    CRaid* raid = dynamic_cast<CRaid*>(team->GetUserTeam());
    ASSERT_NE(raid, nullptr);
    team->OnSwapMember(&swap.moved, swap.index, &swap.other);
    EXPECT_EQ(raid->MemberCount(), 8);
    for (uint64_t role : std::vector<uint64_t>{ME, 2, 3, 4, 5, 6, 7, 8}) {
      int holders = 0;
      for (int i = 0; i < raid->TeamCount(); ++i) holders += raid->TeamAt(i)->HasMember(TeamKeyByRole(role));
      EXPECT_EQ(holders, 1) << "member " << role;
    }
    auto teamOf = [raid](uint64_t role) {
      for (int i = 0; i < raid->TeamCount(); ++i)
        if (raid->TeamAt(i)->HasMember(TeamKeyByRole(role))) return i;
      return -1;
    };
    EXPECT_EQ(teamOf(swap.moved), swap.teamOfMoved);
    if (swap.teamOfOther >= 0) {
      EXPECT_EQ(teamOf(swap.other), swap.teamOfOther);
    }
  }
}

// A member whom no team of the raid takes starts a new team and leads it.
TEST_F(TeamCltTest, AMemberJoiningARaidOfFullTeamsLeadsTheNewTeam) {
  ev_base::EvMemPacket packet(8192, 64);
  {
    CRaid raid;
    CTeam* first = new CTeam();
    raid.AppendTeam(first);
    for (uint64_t role : std::vector<uint64_t>{ME, 2, 3, 4, 5}) first->AddMember(Member(role, role == ME ? "Me" : "m" + std::to_string(role)));
    raid.ChangeMaster("Me");
    first->ChangeMaster("Me");
    TeamRecord(raid, packet);
    CTeamMbr::CTeamMbr_FromCreature(me).SetCreatureTeam(nullptr);
  }
  team->OnUpdateInfo(TEAM_KIND_RAID, &packet);
  CRaid* raid = dynamic_cast<CRaid*>(team->GetUserTeam());
  ASSERT_NE(raid, nullptr);
  ASSERT_EQ(raid->TeamCount(), 1);
  ev_base::EvMemPacket record(1024, 16);
  Member(7, "Bob").WriteToPacket(record, TEAM_MBR_ALL);
  std::vector<uint8_t> bytes(record.GetByteBuffer(), record.GetByteBuffer() + record.GetBytePosition());
  record.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  const uint64_t leader = ME;
  team->OnJoinMember(&leader, &record);
  ASSERT_EQ(raid->TeamCount(), 2);
  CTeam* made = raid->TeamAt(1);
  EXPECT_EQ(made->GetTeamId(), 1u);
  EXPECT_EQ(made->GetParent(), raid);
  EXPECT_TRUE(made->HasMember(TeamKeyByRole(7)));
  CTeamMbr master;
  made->GetMaster(master);
  EXPECT_EQ(master.GetName(), "Bob");
  EXPECT_TRUE(made->IsMaster(TeamKeyByRole(7)));
  EXPECT_TRUE(raid->IsMaster(TeamKeyByRole(ME))) << "the raid keeps its leader";
}

TEST_F(TeamCltTest, TargetTeammateNeedsTheKeyDownAndAShownMember) {
  GiveTeam({Member(ME, "Me"), Member(2, "B")});
  CTeamUi& ui = team->GetUi();
  CTargetRecorder* targets = Targets();
  ui.OnTargetTeammate(2, 1);
  ui.OnTargetTeammate(1, 2);
  ui.OnTargetTeammate(1, 0);
  EXPECT_TRUE(targets->ids.empty());
  ui.OnTargetTeammate(1, 1);
  EXPECT_EQ(targets->ids, std::vector<int32_t>{502});
}

EV_OBJECT_IMPLEMENT(CTargetRecorder, ev_base::EvObject, 0, nullptr)

// The member's buffs take the first icons in order: unknown and hidden
// buffs take none, the row holds 32, and an icon's hint is the buff's tooltip.
TEST_F(TeamCltTest, AMembersShownBuffsFillTheIconRowUpToThirtyTwo) {
  CGsSkillClt* skills = FindGsSkillClt();
  ASSERT_NE(skills, nullptr);
  auto* table = new CTestResTable<CBuffClass>();
  for (int id = 1; id <= 40; ++id) {
    CBuffClass& c = table->Add(id);
    c.ID = id;
    c.Name = "Buff" + std::to_string(id);
    c.Icon = "buff_" + std::to_string(id) + ".tga";
    c.m_bHide = id == 2;
  }
  skills->SetBuffTable(table);
  struct Case {
    std::vector<int32_t> buffs;
    std::vector<uint32_t> entries;  // the entry index each shown icon keeps
  } cases[] = {
      {{1, 2, 99, 4}, {0, 3}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    CTeamMbr other = Member(2, "B");
    for (int32_t id : c.buffs) {
      STeamBuff b;
      b.buffId = id;
      other.m_buffs.push_back(b);
    }
    GiveTeam({Member(ME, "Me"), other});
    const CTeamUi::SMemberFrame& f = team->GetUi().GetTeamFrame(1);
    std::vector<uint32_t> shown;
    for (ui::EvUiWidget* icon : f.buffIcons)
      if (icon->TestFlag(ui::UIFLAG_SHOW, false)) {
        EXPECT_TRUE(icon->TestFlag(ui::UIFLAG_HINT, false));
        shown.push_back(icon->getParam1());
      } else {
        EXPECT_FALSE(icon->TestFlag(ui::UIFLAG_HINT, false));
      }
    EXPECT_EQ(shown, c.entries);
  }
  CTeamMbr many = Member(2, "B");
  for (int id = 1; id <= 40; ++id) {
    STeamBuff b;
    b.buffId = id;
    many.m_buffs.push_back(b);
  }
  GiveTeam({Member(ME, "Me"), many});
  const CTeamUi::SMemberFrame& f = team->GetUi().GetTeamFrame(1);
  int shown = 0;
  for (ui::EvUiWidget* icon : f.buffIcons) shown += icon->TestFlag(ui::UIFLAG_SHOW, false) ? 1 : 0;
  EXPECT_EQ(shown, 32);
  EXPECT_EQ(f.buffIcons[31]->getParam1(), 32u) << "the hidden buff 2 took no place";
  ui::SUiEvent event(0);
  f.buffIcons[0]->m_OnHint.Fire(f.buffIcons[0], &event);
  EXPECT_NE(f.buffIcons[0]->GetHintRichText().ToXml().find("Buff1"), std::string::npos)
      << f.buffIcons[0]->GetHintRichText().ToXml();
  skills->SetBuffTable(nullptr);
}

// With a skill waiting for its creature, a click on an online member in the
// world uses it on him and ends the waiting; otherwise the click targets.
TEST_F(TeamCltTest, APortraitClickTakesAWaitingSkillOrTargets) {
  CGameCursor* cursor = GetGameCursor();
  if (cursor->Init(nullptr) != 1) GTEST_SKIP() << "no cursor resources here";
  CGameUser* b = GetGameWorld()->CreateUser();
  b->m_dbid = 2;
  b->SetObjectId(502);
  GetGameWorld()->AddUser(b);
  GiveTeam({Member(ME, "Me"), Member(2, "B"), Member(3, "C", false)});
  CSkillOperator_Clt* op = FindGsSkillClt()->GetOperator();
  CTargetRecorder* targets = Targets();
  ui::SUiEvent event(0);
  // An offline member takes nothing and is not targeted.
  op->m_nCreatureSkillId = 77;
  op->m_nCreatureLevel = 1;
  cursor->SetCursor(game_cursor_skilloncre, nullptr, 0);
  team->GetUi().OnMemberHeadClick(team->GetUi().GetTeamFrame(2).portrait, &event);
  EXPECT_EQ(op->m_nCreatureSkillId, 77);
  EXPECT_TRUE(targets->ids.empty());
  team->GetUi().OnMemberHeadClick(team->GetUi().GetTeamFrame(1).portrait, &event);
  EXPECT_EQ(op->m_nCreatureSkillId, 0);
  EXPECT_EQ(cursor->GetCurrentKind(), game_cursor_normal);
  EXPECT_TRUE(targets->ids.empty());
  team->GetUi().OnMemberHeadClick(team->GetUi().GetTeamFrame(1).portrait, &event);
  EXPECT_EQ(targets->ids, std::vector<int32_t>{502});
  GetGameWorld()->RemoveUser(b);
}

}  // namespace

}  // namespace team_clt_test
