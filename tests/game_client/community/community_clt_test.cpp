// The ranking, school, anti-bot, corpse-dragging and world-event clients of
// a client started over the sample world layout: the pages they keep, the
// notices they show, the requests they send, the quiz window with its
// pictures and countdowns, and the lock notice.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "gs_anti_robot/gs_anti_robot_clt.h"
#include "gs_insult/gs_insult_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_rank/gs_rank_clt.h"
#include "gs_rank/ui_rank.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"
#include "contacts/contact_info_clt.h"
#include "gs_school/gs_school_clt.h"
#include "gs_world_event/gs_world_event_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "support/loopback/loopback_community.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"

namespace {

std::string Saved(ev_base::EvMemPacket& p) {
  std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(s.size());
  EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
  s.resize(static_cast<size_t>(size));
  return s;
}

// The events sent: the name and the bytes after the event id.
class Sender : public ev_base::EvEventRemoteSender {
 public:
  Sender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()), m_packet(4096, 64) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    const int size = packet->GetBytePosition();
    packet->BeginRead();
    std::string bytes(static_cast<size_t>(size), '\0');
    packet->ReadBytes(&bytes[0], size);
    names.push_back(ev->GetName());
    bodies.push_back(bytes.substr(2));
    return true;
  }
  std::vector<std::string> names;
  std::vector<std::string> bodies;

 private:
  ev_base::EvMemPacket m_packet;
};

const char kSystems[] =
    "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nrank = \"CGSRankClt\"\nschool = \"CGSSchoolClt\"\n"
    "antirobot = \"CGSAntiRobotClt\"\ninsult = \"CGSInsultClt\"\nworldevent = \"CGSWorldEventClt\"\n"
    "chat = \"CChatNoticeLogClt\"\n";

class CommunityTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    clienttest::Put("client_game.ini", kSystems);
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\nmsg_rank_err1,not ready\nmsg_rank_err6,only up to \nmsg_rank_err8,god up to \n"
                    "msg_school_err2,too low\nmsg_school_invited,%s invites you\n"
                    "msg_school_student_added,%s took %s\n");
    clienttest::Put("local/common/config/rank.ini", "[rank]\nmaxlevrank=50\nmaxgodlevrank=40\n");
    clienttest::Put("local/common/config/school.lua", "MaxSchoolTalkPageItemSize = 8\n");
    clienttest::Put("local/common/config/anti_robot.lua", "AnswerTimeLimit = 60\n");
    clienttest::Put("local/common/config/insult.lua", "OpenFlag = 1\n");
    clienttest::Put("local/common/config/world_event/world_event.lua", "OpenFlag = 1\n");
    CallLog().clear();
  }
  void TearDown() override {
    for (CGameSystemImp* s : {static_cast<CGameSystemImp*>(rank), static_cast<CGameSystemImp*>(school),
                              static_cast<CGameSystemImp*>(robot)})
      if (s) s->m_pRemoteSender = s == rank ? &rank->m_Sender : s == school ? &school->m_Sender : &robot->m_Sender;
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  void Start() {
    ASSERT_TRUE(StartClient()) << All();
    rank = FindGsRankClt();
    school = FindGsSchoolClt();
    robot = FindGsAntiRobotClt();
    ASSERT_NE(rank, nullptr);
    ASSERT_NE(school, nullptr);
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(GetGsWorldEventClt(), nullptr);
    ASSERT_NE(GetUiLayerWorld(), nullptr);
    GetUiLayerWorld()->Show();
    rank->m_pRemoteSender = &sender;
    school->m_pRemoteSender = &sender;
    robot->m_pRemoteSender = &sender;
    if (ev_base::EvLog* root = EvGetBase()->GetRootLog())
      for (const char* c : {"gs_rank", "gs_school", "gs_anti_robot"})
        if (ev_base::EvLog* log = root->GetChild(c).Get())
          log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
              new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
  }
  std::vector<std::string> Notices() const {
    std::vector<std::string> out;
    for (const std::string& c : CallLog())
      if (c.compare(0, 17, "chat sysmsg 7 17 ") == 0) out.push_back(c.substr(17));
    return out;
  }
  bool LoggedPart(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  Sender sender;
  CGSRankClt* rank = nullptr;
  CGSSchoolClt* school = nullptr;
  CGSAntiRobotClt* robot = nullptr;
};

// ---- rankings ----

TEST_F(CommunityTest, RankErrorCodesShowTheirNoticesWithTheSizes) {
  Start();
  const struct {
    int32_t code;
    const char* notice;
  } cases[] = {{1, "not ready"}, {6, "only up to 50"}, {7, "god up to 40"}, {0, nullptr}, {9, nullptr}};
  for (const auto& c : cases) {
    CallLog().clear();
    lines.clear();
    rank->Event_ErrorCode(c.code);
    if (c.notice) {
      EXPECT_EQ(Notices(), std::vector<std::string>{c.notice}) << c.code;
    } else {
      EXPECT_TRUE(Notices().empty()) << c.code;
      EXPECT_TRUE(LoggedPart("unknown rank error code " + std::to_string(c.code))) << All();
    }
  }
}

std::string LevPage(int32_t written, int32_t version) {
  ev_base::EvMemPacket p(64000, 2040);
  p.BeginWrite();
  SRankLevPage page;
  page.version = version;
  for (int i = 0; i < written; ++i) {
    SRankLevLine line;
    line.name = "n" + std::to_string(i);
    line.value1 = 90 - i;
    page.lines.push_back(line);
  }
  page.count = written;
  EXPECT_TRUE(page.Serialize(&p));
  return Saved(p);
}

TEST_F(CommunityTest, RankPagesAreCachedByListTypeAndIndexAndBadOnesLeaveALine) {
  Start();
  const struct {
    const char* what;
    int32_t listType, index;
    bool cached;
  } cases[] = {
      {"a party's level page", 0, 2, true},
      {"all parties", 0, 6, true},
      {"teacher points", 3, 6, true},
      {"an unknown list type", 1, 2, false},
      {"an index above 6", 0, 7, false},
      {"a negative index", 3, -1, false},
  };
  for (const auto& c : cases) {
    std::string saved = LevPage(3, 11);
    ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
    lines.clear();
    rank->m_nPageVersion = 0;
    rank->Event_UpdateRank(21, c.listType, c.index, &in);
    const SRankLevPage* page = rank->GetCachedPage(c.listType, c.index);
    if (c.cached) {
      ASSERT_NE(page, nullptr) << c.what;
      ASSERT_EQ(page->lines.size(), 3u) << c.what;
      EXPECT_EQ(page->lines.front().name, "n0") << c.what;
      EXPECT_EQ(rank->m_nPageVersion, 21) << c.what;
    } else {
      EXPECT_EQ(page, nullptr) << c.what;
      EXPECT_EQ(rank->m_nPageVersion, 0) << c.what;
      EXPECT_TRUE(LoggedPart("ignored")) << c.what << All();
    }
  }
  // The query carries the cached page's version.
  sender.names.clear();
  EXPECT_TRUE(rank->QueryRank(0, 2));
  ASSERT_EQ(sender.names, std::vector<std::string>{"RANK_C2S_QUERY_RANK"});
  int32_t body[3];
  ASSERT_EQ(sender.bodies[0].size(), sizeof(body));
  std::memcpy(body, sender.bodies[0].data(), sizeof(body));
  EXPECT_EQ(body[0], 0);
  EXPECT_EQ(body[1], 2);
  EXPECT_EQ(body[2], 11);
  EXPECT_FALSE(rank->QueryRank(2, 0)) << "no such list";
  EXPECT_FALSE(rank->QueryRank(0, 7)) << "no such page";
  EXPECT_EQ(sender.names.size(), 1u);
}

TEST_F(CommunityTest, AShortRankPageKeepsTheLinesItRead) {
  Start();
  // Three lines announced; the third stops after its name.
  ev_base::EvMemPacket p(4096, 64);
  p.BeginWrite();
  int32_t pageNo = 0, count = 3, version = 4;
  int8_t sortType = 1;
  p.SerializeValue(pageNo);
  p.SerializeValue(count);
  p.SerializeValue(sortType);
  p.SerializeValue(version);
  for (int i = 0; i < 2; ++i) {
    SRankLevLine line;
    line.name = "n" + std::to_string(i);
    ASSERT_TRUE(line.Serialize(&p));
  }
  p.WriteString("n2");
  const std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  lines.clear();
  rank->Event_UpdateRank(5, 0, 1, &in);
  EXPECT_EQ(rank->GetCachedPage(0, 1)->lines.size(), 2u);
  EXPECT_TRUE(LoggedPart("in SRankLevPage::Serialize")) << All();
}

TEST_F(CommunityTest, RaceRankingsAreKeptByKindWithTheirVersion) {
  Start();
  ev_base::EvMemPacket p(4096, 64);
  p.BeginWrite();
  uint16_t count = 3;  // one more than follows
  p.SerializeValue(count);
  for (int i = 0; i < 2; ++i) {
    SRankRecord r;
    r.score = 100 * (i + 1);
    r.name = "r" + std::to_string(i);
    EXPECT_TRUE(r.Serialize(&p));
  }
  std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  lines.clear();
  rank->Event_UpdateRaceRank(8, 2, &in);
  const std::vector<SRankRecord>* list = rank->GetRaceRank(2);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].score, 200);
  EXPECT_EQ((*list)[1].type, 2);
  EXPECT_EQ(rank->m_nRaceRankVersion, 8);
  EXPECT_TRUE(LoggedPart("holds 2 records only")) << All();
  sender.names.clear();
  EXPECT_TRUE(rank->QueryRaceRank(2));
  EXPECT_FALSE(rank->QueryRaceRank(3));
  EXPECT_EQ(sender.names, std::vector<std::string>{"RANK_C2S_QUERY_RACERANK"});
}

TEST_F(CommunityTest, EquipmentPagesAreAskedForOnlyOutsideTheGroupHeld) {
  Start();
  sender.names.clear();
  EXPECT_TRUE(rank->QueryMainTrumpRank(5)) << "nothing held yet";
  EXPECT_FALSE(rank->QueryMainTrumpRank(-1));
  EXPECT_FALSE(rank->QueryMainTrumpRank(rank->m_nMaxMainTrumpRank));
  EXPECT_TRUE(rank->QueryDefendEquipRank(0));
  EXPECT_EQ(sender.names, (std::vector<std::string>{"cev_get_main_trump_rank", "cev_get_defend_equip_rank"}));
}

TEST_F(CommunityTest, TheMinimapButtonOpensTheRankingWindowWhichAsksAndShowsWhatComes) {
  Start();
  CUiRank* window = rank->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsVisible());
  sender.names.clear();
  clienttest::ClickUiWidget("layWorld.frmMiniMap.btnRank");
  ASSERT_TRUE(window->IsVisible());
  EXPECT_EQ(window->GetKind(), CUiRank::KIND_ALL_PARTIES);
  EXPECT_EQ(sender.names, std::vector<std::string>{"RANK_C2S_QUERY_RANK"}) << "the page of all parties";
  EXPECT_EQ(window->GetList()->getLineCount(), 0) << "nothing came yet";
  std::string saved = LevPage(3, 11);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  rank->Event_UpdateRank(21, 0, 6, &in);
  ui::EvUiListBox* list = window->GetList();
  ASSERT_EQ(list->getLineCount(), 3);
  EXPECT_EQ(list->GetItemText(0, 0), "1");
  EXPECT_EQ(list->GetItemText(2, 1), "n2");
  EXPECT_EQ(list->GetItemText(2, 2), "88");

  // A race ranking under its title.
  sender.names.clear();
  window->GetKindBox()->Select(CUiRank::KIND_RACE_1);
  window->OnKindChanged(window->GetKindBox(), nullptr);
  EXPECT_EQ(window->GetKind(), CUiRank::KIND_RACE_1);
  EXPECT_EQ(sender.names, std::vector<std::string>{"RANK_C2S_QUERY_RACERANK"});
  EXPECT_EQ(window->GetTitle()->getText(), GetRaceRankTitle(1));
  EXPECT_EQ(window->GetList()->getLineCount(), 0);
  clienttest::ClickUiWidget("layWorld.frmMiniMap.btnRank");
  EXPECT_FALSE(window->IsVisible());
}

TEST_F(CommunityTest, TheWholeRankingsPageByHundredsUpToTheirSizesAndFindANamesPage) {
  Start();
  CUiRank* window = rank->GetWindow();
  clienttest::ClickUiWidget("layWorld.frmMiniMap.btnRank");
  sender.names.clear();
  window->SelectKind(CUiRank::KIND_LEVEL);
  EXPECT_EQ(sender.names, std::vector<std::string>{"cev_get_lev_rank_page_by_rank"});
  // The level ranking holds 50 places here: no second page.
  clienttest::ClickUiWidget("layWorld.frmRankList.btnNext");
  EXPECT_EQ(window->GetPosition(), 0);
  EXPECT_EQ(sender.names.size(), 1u);
  clienttest::ClickUiWidget("layWorld.frmRankList.btnPrev");
  EXPECT_EQ(sender.names.size(), 1u) << "nothing before the first page";
  // The level page that came.
  std::string saved = LevPage(2, 5);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  rank->Event_LevRankPage(&in);
  ASSERT_EQ(window->GetList()->getLineCount(), 2);
  EXPECT_EQ(window->GetList()->GetItemText(1, 1), "n1");
  // A name asks for its page.
  window->GetNameEdit()->SetTextString("n1");
  clienttest::ClickUiWidget("layWorld.frmRankList.btnFind");
  EXPECT_EQ(sender.names.back(), "cev_get_lev_rank_page_by_name");
  // The main-weapon ranking (100 places) asks for its group once.
  sender.names.clear();
  window->SelectKind(CUiRank::KIND_MAIN_WEAPON);
  EXPECT_EQ(sender.names, std::vector<std::string>{"cev_get_main_trump_rank"});
}

// ---- schools ----

std::string SchoolPageSaved(uint64_t teacher, int students) {
  auto page = std::make_unique<SSchoolPage>();
  page->teacherId = teacher;
  std::strcpy(page->teacherName, "Master");
  page->values[4] = students;
  for (int i = 0; i < students; ++i) std::snprintf(page->lines[i].name, 32, "pupil%d", i);
  ev_base::EvMemPacket p(64000, 2040);
  p.BeginWrite();
  EXPECT_TRUE(page->Serialize(&p));
  return Saved(p);
}

TEST_F(CommunityTest, SchoolRefreshesEmptyTheCopyAndFeedTheExpressionCounts) {
  Start();
  CGameUser* user = GetGameWorld()->CreateUser();
  ASSERT_NE(user, nullptr);
  user->GetData().m_name = "Me";
  SetUser(user);
  CGameUser other;
  EXPECT_EQ(GetGsSchool(), school) << "the expressions reach the client";
  EXPECT_EQ(school->GetUserTeacherCount(user), 0);

  std::string saved = SchoolPageSaved(0, 3);
  ev_base::EvMemPacket own(saved.data(), static_cast<int>(saved.size()));
  school->Event_RefreshSelfSchool(&own);
  saved = SchoolPageSaved(77, 0);
  ev_base::EvMemPacket teacher(saved.data(), static_cast<int>(saved.size()));
  school->Event_RefreshTeacherSchool(&teacher);
  EXPECT_EQ(school->GetUserStudentCount(user), 3);
  EXPECT_EQ(school->GetUserTeacherCount(user), 1);
  EXPECT_EQ(school->GetUserStudentCount(&other), 0) << "only the player's own school is known";

  sender.names.clear();
  EXPECT_TRUE(school->RefreshSelfSchool());
  EXPECT_EQ(school->GetUserStudentCount(user), 0) << "the copy is emptied first";
  EXPECT_TRUE(school->RefreshTeacherSchool());
  EXPECT_EQ(school->GetUserTeacherCount(user), 0);
  EXPECT_EQ(sender.names, (std::vector<std::string>{"cev_refresh_self_school", "cev_refresh_teacher_school"}));
}

TEST_F(CommunityTest, SchoolNoticesAndInvitationsAndUnknownCodes) {
  Start();
  school->Event_ErrorCode(2);
  school->Event_NotifyInviteStudent("Sage");
  school->Event_TeacherAddStudentSuccess("Sage", "Kid");
  EXPECT_EQ(Notices(), (std::vector<std::string>{"too low", "Sage invites you", "Sage took Kid"}));
  lines.clear();
  school->Event_ErrorCode(99);
  EXPECT_TRUE(LoggedPart("unknown school error code 99")) << All();
  sender.names.clear();
  EXPECT_TRUE(school->AnswerInvite(true));
  EXPECT_FALSE(school->AnswerInvite(true)) << "one answer per invitation";
  ASSERT_EQ(sender.names, std::vector<std::string>{"cev_answer_invite_student"});
  EXPECT_EQ(sender.bodies[0].substr(0, 7), std::string("\x05\x00Sage\0", 7));
}

TEST_F(CommunityTest, TalkPagesGoToTheOwnOrTheViewedCopyAndRaiseTheRefresh) {
  Start();
  CGameUser* user = GetGameWorld()->CreateUser();
  user->GetData().m_name = "Me";
  SetUser(user);
  SSchoolTalkPage out;
  out.items.push_back({"Me", "hello"});
  out.count = 1;
  ev_base::EvMemPacket p(1024, 16);
  p.BeginWrite();
  ASSERT_TRUE(out.Serialize(&p));
  const std::string saved = Saved(p);
  ev_base::EvMemPacket a(saved.data(), static_cast<int>(saved.size()));
  school->Event_ViewSchoolTalk(&a, "Me");
  EXPECT_EQ(school->GetOwnTalkPage().items.size(), 1u);
  EXPECT_TRUE(school->GetViewedTalkPage().items.empty());
  ev_base::EvMemPacket b(saved.data(), static_cast<int>(saved.size()));
  school->Event_ViewSchoolTalk(&b, "Sage");
  EXPECT_EQ(school->GetViewedTalkPage().items.size(), 1u);
  EXPECT_EQ(school->GetViewedTalkTeacher(), "Sage");

  sender.names.clear();
  EXPECT_FALSE(school->AddSchoolTalkPageItem("far too long", "Me")) << "longer than the school allows";
  EXPECT_FALSE(school->AddSchoolTalkPageItem("", "Me"));
  EXPECT_TRUE(school->AddSchoolTalkPageItem("hi", "Me"));
  EXPECT_EQ(sender.names, std::vector<std::string>{"cev_add_school_talk_page_item"});
}

TEST_F(CommunityTest, TheSchoolWindowRefreshesThenShowsAndHides) {
  Start();
  CGSSchoolCltUI& ui = school->GetUI();
  EXPECT_FALSE(ui.IsVisible());
  std::string saved = SchoolPageSaved(0, 2);
  ev_base::EvMemPacket own(saved.data(), static_cast<int>(saved.size()));
  school->Event_RefreshSelfSchool(&own);
  ui.RefreshAndShow(*school);
  EXPECT_TRUE(ui.IsVisible());
  ui::EvUiWidget* list = nullptr;
  ASSERT_TRUE(UiFindWidget("layWorld.frmSchool.lbSchool", &list));
  EXPECT_NE(list->getText().find("pupil1"), std::string::npos) << list->getText();
  list->Release();
  ui.Hide();
  EXPECT_FALSE(ui.IsVisible());
  // The contact window's master button toggles it.
  CContactInfoClt contacts;
  contacts.OnMaster(nullptr, nullptr);
  EXPECT_TRUE(ui.IsVisible());
  contacts.OnMaster(nullptr, nullptr);
  EXPECT_FALSE(ui.IsVisible());
}

// ---- the quiz ----

std::string Quiz(const std::vector<std::string>& pictures, bool lieAboutTheLast = false) {
  ev_base::EvMemPacket p(64000, 2040);
  p.BeginWrite();
  SAntiRobotQuestion q;
  q.id = 31;
  for (int i = 0; i < 5; ++i) q.texts[i] = kLoopbackQuizTexts[i];
  EXPECT_TRUE(q.Serialize(&p));
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (lieAboutTheLast && i + 1 == pictures.size()) {
      uint16_t length = 60000;
      p.SerializeValue(length);
      p.WriteBytes(pictures[i].data(), static_cast<int>(pictures[i].size()));
      continue;
    }
    p.WriteBlock(pictures[i].data(), static_cast<int>(pictures[i].size()));
  }
  return Saved(p);
}

std::string WidgetText(const char* path) {
  ui::EvUiWidget* w = nullptr;
  if (!UiFindWidget(path, &w)) return "?";
  std::string text = w->getText();
  w->Release();
  return text;
}

bool WidgetVisible(const char* path) {
  ui::EvUiWidget* w = nullptr;
  if (!UiFindWidget(path, &w)) return false;
  const bool visible = w->getVisible();
  w->Release();
  return visible;
}

TEST_F(CommunityTest, AQuestionOpensTheWindowWithItsTextsAndAnEmptyBox) {
  Start();
  const std::vector<std::string> pictures = {LoopbackQuizPicture(1), LoopbackQuizPicture(2), LoopbackQuizPicture(3),
                                             LoopbackQuizPicture(4)};
  robot->GetUI().m_pAnswer->SetText("left over");
  const std::string saved = Quiz(pictures);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  robot->Event_Ask(&in, static_cast<int32_t>(EvNowTime + 125));
  EXPECT_TRUE(robot->IsQuizOpen());
  EXPECT_TRUE(WidgetVisible("layWorld.frmAntiRobot"));
  EXPECT_EQ(WidgetText("layWorld.frmAntiRobot.lbQuestion"), kLoopbackQuizTexts[0]);
  EXPECT_EQ(WidgetText("layWorld.frmAntiRobot.lbText4"), kLoopbackQuizTexts[4]);
  EXPECT_EQ(WidgetText("layWorld.frmAntiRobot.edtAnswer"), "");
  EXPECT_EQ(WidgetText("layWorld.frmAntiRobot.lbTime"), "02:05");
  EXPECT_EQ(robot->GetQuestion().id, 31u);
}

TEST_F(CommunityTest, APictureLongerThanItsPacketStopsThePicturesWithALine) {
  Start();
  const std::vector<std::string> pictures = {"ab", "cd", "ef", "gh"};
  const std::string saved = Quiz(pictures, true);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  lines.clear();
  robot->Event_Ask(&in, 0);
  EXPECT_TRUE(robot->IsQuizOpen()) << "the question still shows";
  EXPECT_TRUE(LoggedPart("quiz picture 4 runs past its packet")) << All();
  EXPECT_TRUE(robot->GetPictures()[3].empty());
  EXPECT_TRUE(LoggedPart("quiz picture 1 does not decode")) << "two bytes are no picture; " << All();
}

TEST_F(CommunityTest, AQuestionThatDoesNotReadOpensNothing) {
  Start();
  std::string saved = Quiz({});
  saved.resize(8);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  lines.clear();
  robot->Event_Ask(&in, 0);
  EXPECT_FALSE(robot->IsQuizOpen());
  EXPECT_FALSE(WidgetVisible("layWorld.frmAntiRobot"));
  EXPECT_TRUE(LoggedPart("does not read")) << All();
}

TEST_F(CommunityTest, TheAnswerGoesOnlyWithTextAndTheChangeButtonAsksForPictures) {
  Start();
  const std::string saved = Quiz({"a", "b", "c", "d"});
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  robot->Event_Ask(&in, 0);
  sender.names.clear();
  clienttest::ClickUiWidget("layWorld.frmAntiRobot.btnOk");
  EXPECT_TRUE(sender.names.empty()) << "an empty box sends nothing";
  EXPECT_TRUE(robot->IsQuizOpen());
  clienttest::ClickUiWidget("layWorld.frmAntiRobot.btnChange");
  robot->GetUI().m_pAnswer->SetText("A");
  clienttest::ClickUiWidget("layWorld.frmAntiRobot.btnOk");
  ASSERT_EQ(sender.names, (std::vector<std::string>{"CEV_ATTI_ROBOT_GETCODE", "cev_ar_answer"}));
  EXPECT_EQ(sender.bodies[1], std::string("\x1F\x00\x00\x00\x02\x00" "A\0", 8));
  EXPECT_FALSE(robot->IsQuizOpen());
  EXPECT_FALSE(WidgetVisible("layWorld.frmAntiRobot"));
}

// A click on a picture writes its text into the answer box and frames it;
// another click moves the frame, OK sends what the box holds, and the next
// question opens with no picture chosen.
TEST_F(CommunityTest, APictureClickedWritesItsTextIntoTheBoxAndIsFramed) {
  Start();
  const std::string saved = Quiz({"a", "b", "c", "d"});
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  robot->Event_Ask(&in, 0);
  CUiAntiRobot& ui = robot->GetUI();
  EXPECT_FALSE(WidgetVisible("layWorld.frmAntiRobot.lbChosen"));
  EXPECT_EQ(ui.GetChosen(), -1);
  for (int picture : {3, 2}) {
    clienttest::ClickUiWidget(("layWorld.frmAntiRobot.lbPicture" + std::to_string(picture)).c_str());
    EXPECT_EQ(ui.GetChosen(), picture - 1);
    EXPECT_EQ(WidgetText("layWorld.frmAntiRobot.edtAnswer"), kLoopbackQuizTexts[picture]);
    EXPECT_TRUE(WidgetVisible("layWorld.frmAntiRobot.lbChosen"));
    // The frame stands around the picture, as wide on every side.
    const ui::SUiRect& p = ui.m_apPicture[picture - 1]->GetRect();
    const ui::SUiRect& f = ui.m_pChosen->GetRect();
    EXPECT_EQ(p.left - f.left, f.right - p.right) << picture;
    EXPECT_EQ(p.top - f.top, f.bottom - p.bottom) << picture;
    EXPECT_GT(p.left - f.left, 0) << picture;
  }
  sender.names.clear();
  clienttest::ClickUiWidget("layWorld.frmAntiRobot.btnOk");
  ASSERT_EQ(sender.names, std::vector<std::string>{"cev_ar_answer"});
  EXPECT_EQ(sender.bodies[0], std::string("\x1F\x00\x00\x00\x02\x00" "B\0", 8));
  ev_base::EvMemPacket again(saved.data(), static_cast<int>(saved.size()));
  robot->Event_Ask(&again, 0);
  EXPECT_EQ(ui.GetChosen(), -1);
  EXPECT_FALSE(WidgetVisible("layWorld.frmAntiRobot.lbChosen"));
  EXPECT_EQ(WidgetText("layWorld.frmAntiRobot.edtAnswer"), "");
}

TEST_F(CommunityTest, TheLockNoticeCountsDownAndGoesOnUnlock) {
  Start();
  robot->Event_LockUser(static_cast<int32_t>(EvNowTime + 3725));
  EXPECT_TRUE(WidgetVisible("layWorld.frmAntiRobotLock"));
  EXPECT_EQ(WidgetText("layWorld.frmAntiRobotLock.lbLockTime"), "01:02:05");
  robot->Event_UnlockUser();
  EXPECT_EQ(robot->GetLockUntil(), 0u);
  EXPECT_FALSE(WidgetVisible("layWorld.frmAntiRobotLock"));
}

TEST(CommunityTimes, CountdownsInMinutesAndHours) {
  const struct {
    int64_t seconds;
    const char* minutes;
    const char* hours;
  } cases[] = {{0, "00:00", "00:00:00"}, {-5, "00:00", "00:00:00"}, {59, "00:59", "00:00:59"},
               {125, "02:05", "00:02:05"}, {3725, "62:05", "01:02:05"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CGSAntiRobotClt::FormatMinutes(c.seconds), c.minutes) << c.seconds;
    EXPECT_EQ(CGSAntiRobotClt::FormatHours(c.seconds), c.hours) << c.seconds;
  }
}

// ---- corpse dragging and world events ----

TEST_F(CommunityTest, OnlyADeadCreatureWithABinderIsDragged) {
  Start();
  CGSInsultClt* insult = static_cast<CGSInsultClt*>(CGameSystemMgr::GetCurrent()->FindByName("insult"));
  ASSERT_NE(insult, nullptr);
  const struct {
    bool dead;
    int32_t binder;
    int32_t open;
    bool dragged;
  } cases[] = {{true, 5, 1, true}, {false, 5, 1, false}, {true, 0, 1, false}, {true, 5, 0, false}};
  for (const auto& c : cases) {
    CGameCreature creature;
    creature.m_bDead = c.dead ? 1 : 0;
    creature.m_binderId = c.binder;
    insult->m_nOpenFlag = c.open;
    EXPECT_EQ(insult->IsDragged(&creature), c.dragged) << c.dead << c.binder << c.open;
    EXPECT_FALSE(insult->AttachDragEffect(&creature)) << "no presentation here";
  }
}

TEST_F(CommunityTest, ABrokenWorldEventScriptStopsTheStartWithTwoLines) {
  clienttest::Put("local/common/config/world_event/world_event.lua", "OpenFlag = ((\n");
  ASSERT_TRUE(StartBase());
  ev_base::EvLog* log = GetWorldEventLog();
  ASSERT_NE(log, nullptr);
  log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
      new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
  EXPECT_FALSE(StartClient());
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(bRet && \"Can not load the world_event.lua script\")")) << All();
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(nGSWorldEventInitFlag) at line ")) << All();
}

}  // namespace
