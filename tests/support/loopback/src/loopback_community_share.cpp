// The loopback server's community share: rankings, schools and the anti-bot
// quiz, each only when the client lists the system it goes through.
#include <cstdio>
#include <ctime>
#include <memory>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_anti_robot/gs_anti_robot.h"
#include "shared/gs_rank/gs_rank.h"
#include "shared/gs_school/gs_school.h"
#include "support/loopback/loopback_community.h"
#include "support/loopback/loopback_server.h"
#include "loopback_args.h"

const char* const kLoopbackQuizTexts[5] = {"哪一张图是红色的？", "A", "B", "C", "D"};
const char kLoopbackSchoolTeacher[] = "青云子";
const char kLoopbackSchoolStudent[] = "石小虎";
const char kLoopbackSchoolPupil[] = "弟子";
const char kLoopbackSchoolSeeker[] = "求师者";
const char kLoopbackSchoolTalk[] = "每日勤加练习。";
// What the server tells the player of an answer, on the system channel.
const char kQuizRight[] = "回答正确，感谢配合。";
const char kQuizWrong[] = "回答错误，请重新作答。";
const uint32_t kLoopbackQuizColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

namespace {

using loopback_args::Saved;
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

using loopback_args::I;
using loopback_args::D;
using loopback_args::S;

uint32_t Now() { return static_cast<uint32_t>(time(nullptr)); }

}  // namespace

std::string LoopbackQuizPicture(uint32_t colour) {
  const int side = 8;
  const int stride = side * 3;  // 24 bytes: already a multiple of four
  std::string s = "BM";
  Put32(s, 54 + stride * side);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, side);
  Put32(s, side);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, stride * side);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  for (int i = 0; i < side * side; ++i) {
    s += static_cast<char>(colour & 0xFF);
    s += static_cast<char>((colour >> 8) & 0xFF);
    s += static_cast<char>((colour >> 16) & 0xFF);
  }
  return s;
}

bool LoopbackServer::SendCommunityEntry(EV_NetClientTcp* s) {
  if (m_clientData.FindSystemId("rank") > 0 &&
      !SendEventTo(s, "sev_rank_error_code", {I(LOOPBACK_RANK_ERROR)}, "rank"))
    return false;
  if (m_clientData.FindSystemId("school") > 0 &&
      !SendEventTo(s, "sev_teacher_add_student_success", {S(kLoopbackSchoolTeacher), S(kLoopbackSchoolStudent)}, "school"))
    return false;
  if (m_clientData.FindSystemId("antirobot") > 0) {
    if (!SendQuiz(s)) return false;
    if (!SendEventTo(s, "sev_ar_lock_user", {I(Now() + LOOPBACK_LOCK_SECONDS)}, "antirobot")) return false;
  }
  return true;
}

bool LoopbackServer::SendQuiz(EV_NetClientTcp* s) {
  ev_base::EvMemPacket p(64000, 2040);
  p.BeginWrite();
  SAntiRobotQuestion question;
  question.id = LOOPBACK_QUIZ_ID;
  for (int i = 0; i < 5; ++i) question.texts[i] = kLoopbackQuizTexts[i];
  if (!question.Serialize(&p)) return false;
  for (uint32_t colour : kLoopbackQuizColours) {
    const std::string picture = LoopbackQuizPicture(colour);
    p.WriteBlock(picture.data(), static_cast<int>(picture.size()));
  }
  return SendEventTo(s, "sev_ar_ask", {LoopbackArg::Packet(Saved(p)), I(Now() + LOOPBACK_QUIZ_SECONDS)},
                     "antirobot");
}

bool LoopbackServer::OnCommunityRequest(EV_NetClientTcp* s, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const std::vector<LoopbackArg>& a = request.args;
  if (name == "RANK_C2S_QUERY_RANK" && a.size() >= 3) {
    const int64_t listType = a[0].number, index = a[1].number;
    SRankLevPage page;
    page.pageNo = 0;
    page.sortType = static_cast<int8_t>(index);
    page.version = static_cast<int32_t>(a[2].number) + 1;
    for (int i = 0; i < 3; ++i) {
      SRankLevLine line;
      line.name = "侠客" + std::to_string(i + 1);
      line.value1 = 60 - i;
      line.party = static_cast<int32_t>(index % 6);
      page.lines.push_back(line);
    }
    page.count = 3;
    ev_base::EvMemPacket p(64000, 2040);
    p.BeginWrite();
    if (!page.Serialize(&p)) return false;
    return SendEventTo(s, "RANK_S2C_UPDATE_RANK", {D(page.version), I(listType), I(index), LoopbackArg::Packet(Saved(p))},
                       "rank");
  }
  if (name == "cev_refresh_self_school" || name == "cev_refresh_teacher_school") {
    auto page = std::make_unique<SSchoolPage>();
    page->teacherId = 5001;
    std::snprintf(page->teacherName, sizeof(page->teacherName), "%s", kLoopbackSchoolTeacher);
    page->values[4] = 2;
    for (int i = 0; i < 2; ++i) {
      page->lines[i].roleId = 6001 + static_cast<uint64_t>(i);
      std::snprintf(page->lines[i].name, sizeof(page->lines[i].name), "%s%d", kLoopbackSchoolPupil, i + 1);
    }
    ev_base::EvMemPacket p(64000, 2040);
    p.BeginWrite();
    if (!page->Serialize(&p)) return false;
    const char* answer =
        name == "cev_refresh_self_school" ? "sev_school_refresh_self_school" : "sev_school_refresh_teacher_school";
    return SendEventTo(s, answer, {LoopbackArg::Packet(Saved(p))}, "school");
  }
  if (name == "cev_view_school_talk" && a.size() >= 1) {
    SSchoolTalkPage page;
    page.items.push_back({kLoopbackSchoolTeacher, kLoopbackSchoolTalk});
    page.count = 1;
    ev_base::EvMemPacket p(64000, 2040);
    p.BeginWrite();
    if (!page.Serialize(&p)) return false;
    return SendEventTo(s, "sev_view_school_talk", {LoopbackArg::Packet(Saved(p)), S(a[0].text)}, "school");
  }
  if (name == "cev_get_request_teacher_list") {
    auto board = std::make_unique<SReqTeacherPage>();
    board->count = 2;
    for (int i = 0; i < 2; ++i) {
      board->lines[i].roleId = 7001 + static_cast<uint64_t>(i);
      std::snprintf(board->lines[i].name, sizeof(board->lines[i].name), "%s%d", kLoopbackSchoolSeeker, i + 1);
      board->lines[i].values[0] = 10 + i;
    }
    ev_base::EvMemPacket p(64000, 2040);
    p.BeginWrite();
    if (!board->Serialize(&p)) return false;
    return SendEventTo(s, "sev_school_refresh_teacher_list", {LoopbackArg::Packet(Saved(p))}, "school");
  }
  if (name == "cev_invite_student") return SendEventTo(s, "sev_school_error_code", {I(LOOPBACK_SCHOOL_ERROR)}, "school");
  if (name == "CEV_ATTI_ROBOT_GETCODE")
    return SendEventTo(s, "SEV_ANTI_ROBOT_SENDCODE", {S("新的图片")}, "antirobot") && SendQuiz(s);
  if (name == "cev_ar_answer") {
    // The red picture is the first; a wrong answer is told and asked again,
    // a right one is told and lifts the lock.
    const bool right = a.size() >= 2 && a[0].number == LOOPBACK_QUIZ_ID && a[1].text == kLoopbackQuizTexts[1];
    LOOPBACK_INFO("loopback: game session %s: quiz %u answered %s: %s\n", s->GetName(),
                  static_cast<unsigned>(a.empty() ? 0 : a[0].number), a.size() >= 2 ? a[1].text.c_str() : "",
                  right ? "right" : "wrong");
    if (!SendChatEvent(s, "s2c_system_chat", {LoopbackArg::Int('c', 7), LoopbackArg::Text('S', right ? kQuizRight : kQuizWrong)}))
      return false;
    return right ? SendEventTo(s, "sev_ar_unlock_user", {}, "antirobot") : SendQuiz(s);
  }
  return true;
}
