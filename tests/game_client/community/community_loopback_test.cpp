// The community share of the loopback server against a client listing the
// ranking, school and anti-bot systems: the quiz arrives at entry with its
// four pictures and a lock, is answered through the window and the lock
// goes; a ranking query and a school refresh come back and are kept; the
// school's notice, teacher page, board, talk pages and error code arrive
// through the server; the server records what the client sent.
#include <string>

#include "base/core/ev_clock.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_anti_robot/gs_anti_robot_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_rank/gs_rank_clt.h"
#include "gs_school/gs_school_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/cre_tables.h"
#include "support/loopback/loopback_community.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"

namespace {

class CommunityLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  bool Received(const std::string& name) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == name) return true;
    return false;
  }
  const LoopbackReceived* Find(const std::string& name) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == name) return &r;
    return nullptr;
  }

  // The client with the three systems in the world of a community server;
  // `messages` is the body of its message table, when given.
  void StartCommunity(const std::string& messages = "") {
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(server.GetScenario().Set("community=1"));
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                    "rank = \"CGSRankClt\"\nschool = \"CGSSchoolClt\"\nantirobot = \"CGSAntiRobotClt\"\n"
                    "chat = \"CChatNoticeLogClt\"\n");
    clienttest::Put("local/common/config/rank.ini", "[rank]\n");
    clienttest::Put("local/common/config/school.lua", "OpenFlag = 1\n");
    clienttest::Put("local/common/config/anti_robot.lua", "OpenFlag = 1\n");
    if (!messages.empty()) clienttest::Put("local/chs/language/message.csv", messages);
    CGetGateList::SetClock(&StillClock);
    ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
    rank = FindGsRankClt();
    school = FindGsSchoolClt();
    robot = FindGsAntiRobotClt();
    ASSERT_TRUE(rank && school && robot) << All();
    ASSERT_TRUE(server.GetClientData().Load("./")) << All();
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    server.GetClientData().SetSystemId("rank", static_cast<int>(rank->GetSystemId()));
    server.GetClientData().SetSystemId("school", static_cast<int>(school->GetSystemId()));
    server.GetClientData().SetSystemId("antirobot", static_cast<int>(robot->GetSystemId()));
    CreateNetPacket();
    ASSERT_TRUE(EnterWorld()) << All();
  }
  CGSRankClt* rank = nullptr;
  CGSSchoolClt* school = nullptr;
  CGSAntiRobotClt* robot = nullptr;
};

TEST_F(CommunityLoopbackTest, AQuizIsAnsweredThroughTheWindowAndTheLockGoes) {
  StartCommunity();
  if (HasFatalFailure()) return;

  // The quiz and the lock arrive at entry.
  ASSERT_TRUE(Pump([&] { return robot->IsQuizOpen() && robot->GetLockUntil() != 0; })) << All();
  EXPECT_EQ(robot->GetQuestion().id, static_cast<uint32_t>(LOOPBACK_QUIZ_ID));
  EXPECT_EQ(robot->GetUI().m_pQuestion->getText(), kLoopbackQuizTexts[0]);
  EXPECT_EQ(robot->GetUI().m_apText[3]->getText(), kLoopbackQuizTexts[4]);
  ASSERT_NE(GetUiLayerWorld(), nullptr);
  GetUiLayerWorld()->Show();
  EXPECT_TRUE(robot->GetUI().m_pLockForm->getVisible());
  robot->RefreshTimes();
  EXPECT_EQ(robot->GetUI().m_pLockTime->getText().size(), 8u) << robot->GetUI().m_pLockTime->getText();

  // Other pictures, then the answer typed into the box.
  clienttest::ClickUiWidget("layWorld.frmAntiRobot.btnChange");
  ASSERT_TRUE(Pump([&] { return Received("CEV_ATTI_ROBOT_GETCODE"); })) << All();
  clienttest::ClickUiWidget("layWorld.frmAntiRobot.btnOk");
  robot->GetUI().m_pAnswer->SetText("A");
  clienttest::ClickUiWidget("layWorld.frmAntiRobot.btnOk");
  ASSERT_TRUE(Pump([&] { return robot->GetLockUntil() == 0; })) << All();
  EXPECT_FALSE(robot->GetUI().m_pLockForm->getVisible());
  const LoopbackReceived* answer = Find("cev_ar_answer");
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->event.args.size(), 2u);
  EXPECT_EQ(answer->event.args[0].number, LOOPBACK_QUIZ_ID);
  EXPECT_EQ(answer->event.args[1].text, "A");
  int answers = 0;
  for (const LoopbackReceived& r : server.GetReceived()) answers += r.event.def && r.event.def->name == "cev_ar_answer";
  EXPECT_EQ(answers, 1) << "the empty box sent nothing";

  // A ranking page and the own school come back on request.
  ASSERT_TRUE(rank->QueryRank(0, 3));
  ASSERT_TRUE(school->RefreshSelfSchool());
  ASSERT_TRUE(Pump([&] {
    return rank->GetCachedPage(0, 3)->lines.size() == 3 && school->GetSelfSchool().GetLineCount() == 2;
  })) << All();
  EXPECT_EQ(rank->GetCachedPage(0, 3)->lines.front().name, "侠客1");
  EXPECT_EQ(rank->GetCachedPage(0, 3)->version, 1);
  EXPECT_EQ(std::string(school->GetSelfSchool().lines[1].name), std::string(kLoopbackSchoolPupil) + "2");
  EXPECT_TRUE(Received("RANK_C2S_QUERY_RANK"));
  EXPECT_TRUE(Received("cev_refresh_self_school"));
}

// The school's server messages reach the running client: the entry's notice
// in the chat, the teacher's school, the board, both kinds of talk page and
// an error code answering an invitation. A suite of its own: each suite runs
// in its own process, which starts the client once.
class SchoolLoopbackTest : public CommunityLoopbackTest {};

TEST_F(SchoolLoopbackTest, TheSchoolsPagesNoticesAndErrorsComeThroughTheServer) {
  StartCommunity("STRID,LAN\nmsg_school_student_added,%s takes %s\nmsg_school_err3,The school is full\n");
  if (HasFatalFailure()) return;
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  auto said = [&](const std::string& part) {
    for (const std::string& line : Calls("chat sysmsg"))
      if (line.find(part) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(Pump([&] { return said(std::string(kLoopbackSchoolTeacher) + " takes " + kLoopbackSchoolStudent); })) << All();
  EXPECT_EQ(school->GetUserTeacherCount(user), 0) << "no teacher before the page comes";

  ASSERT_TRUE(school->RefreshTeacherSchool());
  ASSERT_TRUE(Pump([&] { return school->GetTeacherSchool().teacherId == 5001; })) << All();
  EXPECT_EQ(std::string(school->GetTeacherSchool().teacherName), kLoopbackSchoolTeacher);
  EXPECT_EQ(school->GetUserTeacherCount(user), 1);
  EXPECT_EQ(school->GetSelfSchool().GetLineCount(), 0) << "only the teacher's copy was asked for";

  ASSERT_TRUE(school->GetRequestTeacherList());
  ASSERT_TRUE(Pump([&] { return school->GetRequestTeacherPage().count == 2; })) << All();
  EXPECT_EQ(std::string(school->GetRequestTeacherPage().lines[1].name), std::string(kLoopbackSchoolSeeker) + "2");
  EXPECT_EQ(school->GetRequestTeacherPage().lines[1].roleId, 7002u);
  EXPECT_EQ(school->GetRequestTeacherPage().lines[1].values[0], 11);
  EXPECT_TRUE(Received("cev_get_request_teacher_list"));

  // The own school's page is kept apart from another's.
  const std::string me = user->GetData().m_name;
  ASSERT_FALSE(me.empty());
  ASSERT_TRUE(school->ViewSchoolTalk(me.c_str()));
  ASSERT_TRUE(Pump([&] { return school->GetOwnTalkPage().count == 1; })) << All();
  EXPECT_EQ(school->GetOwnTalkPage().items.front().second, kLoopbackSchoolTalk);
  EXPECT_EQ(school->GetViewedTalkPage().count, 0);
  ASSERT_TRUE(school->ViewSchoolTalk(kLoopbackSchoolTeacher));
  ASSERT_TRUE(Pump([&] { return school->GetViewedTalkPage().count == 1; })) << All();
  EXPECT_EQ(school->GetViewedTalkTeacher(), kLoopbackSchoolTeacher);
  EXPECT_EQ(school->GetViewedTalkPage().items.front().first, kLoopbackSchoolTeacher);
  const LoopbackReceived* view = Find("cev_view_school_talk");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->event.args.size(), 1u);
  EXPECT_EQ(view->event.args[0].text, me);

  // The invitation is answered with an error code, shown as its line.
  const size_t before = Calls("chat sysmsg").size();
  const std::string seeker = std::string(kLoopbackSchoolSeeker) + "1";
  ASSERT_TRUE(school->InviteStudent(seeker.c_str()));
  ASSERT_TRUE(Pump([&] { return Calls("chat sysmsg").size() > before; })) << All();
  EXPECT_TRUE(said("The school is full")) << "msg_school_err" << LOOPBACK_SCHOOL_ERROR << All();
  const LoopbackReceived* invite = Find("cev_invite_student");
  ASSERT_NE(invite, nullptr);
  ASSERT_EQ(invite->event.args.size(), 1u);
  EXPECT_EQ(invite->event.args[0].text, seeker);
}

}  // namespace
