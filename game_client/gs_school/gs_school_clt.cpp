#include "gs_school/gs_school_clt.h"

#include <cstdio>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_school/school_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

EvEvent g_evRefreshSchoolTalk("RefreshSchoolTalk", "i", ED_KEY_COMMAND);

namespace {

const EvClassHandlerEntry kSchoolHandlers[] = {
    {&g_evSevSchoolErrorCode, EV_HANDLER(&CGSSchoolClt::Event_ErrorCode)},
    {&g_evSevSchoolNotifyInviteStudent, EV_HANDLER(&CGSSchoolClt::Event_NotifyInviteStudent)},
    {&g_evSevSchoolNotifyRequestEnterSchool, EV_HANDLER(&CGSSchoolClt::Event_NotifyRequestEnterSchool)},
    {&g_evSevStudentDenyTeacherInvite, EV_HANDLER(&CGSSchoolClt::Event_StudentDenyTeacherInvite)},
    {&g_evSevTeacherAddStudentSuccess, EV_HANDLER(&CGSSchoolClt::Event_TeacherAddStudentSuccess)},
    {&g_evSevTeacherGetAward, EV_HANDLER(&CGSSchoolClt::Event_TeacherGetAward)},
    {&g_evSevStudentGetAward, EV_HANDLER(&CGSSchoolClt::Event_StudentGetAward)},
    {&g_evSevRequestTeacherSuccess, EV_HANDLER(&CGSSchoolClt::Event_RequestTeacherSuccess)},
    {&g_evSevStudentGraduateSuccess, EV_HANDLER(&CGSSchoolClt::Event_StudentGraduateSuccess)},
    {&g_evSevTeacherDenyStudentEnterSchool, EV_HANDLER(&CGSSchoolClt::Event_TeacherDenyStudentEnterSchool)},
    {&g_evSevSchoolRefreshTeacherSchool, EV_HANDLER(&CGSSchoolClt::Event_RefreshTeacherSchool)},
    {&g_evSevSchoolRefreshSelfSchool, EV_HANDLER(&CGSSchoolClt::Event_RefreshSelfSchool)},
    {&g_evSevSchoolBeenKickedOutByTeacher, EV_HANDLER(&CGSSchoolClt::Event_BeenKickedOutByTeacher)},
    {&g_evSevSchoolLeaveSchoolSuccess, EV_HANDLER(&CGSSchoolClt::Event_LeaveSchoolSuccess)},
    {&g_evSevSchoolRefreshTeacherList, EV_HANDLER(&CGSSchoolClt::Event_RefreshTeacherList)},
    {&g_evSevTeacherPointChange, EV_HANDLER(&CGSSchoolClt::Event_TeacherPointChange)},
    {&g_evSevViewSchoolTalk, EV_HANDLER(&CGSSchoolClt::Event_ViewSchoolTalk)},
    {nullptr, EvEventHandler()},
};

void SchoolNotice(const std::string& text) { ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr); }

const char* Safe(const char* text) { return text ? text : ""; }

// The message with up to two names put in.
void NoticeNames(const char* key, const char* a, const char* b = "") {
  char text[512];
  FormatBufCharPtr2(text, sizeof(text), LanFind(key), Safe(a), Safe(b));
  SchoolNotice(text);
}

void NoticeAward(const char* key, const char* a, const char* b, int32_t x, int32_t y, int32_t z) {
  char head[512];
  FormatBufCharPtr2(head, sizeof(head), LanFind(key), Safe(a), Safe(b));
  SchoolNotice(std::string(head) + " " + std::to_string(x) + " / " + std::to_string(y) + " / " + std::to_string(z));
}

EvArg SchoolText(const char* text) { return EvArg('s', static_cast<const void*>(text)); }
EvArg Role(const int64_t& id) { return EvArg('I', static_cast<const void*>(&id)); }

std::string LocalName() {
  CGameUser* user = GetUser();
  return user ? user->GetData().m_name : std::string();
}

bool IsLocalPlayer(CGameCreature* creature) { return creature && creature == GetUser(); }

// Reads a record into the copy the system keeps; the copy is filled afresh.
template <class T>
void ReadInto(std::unique_ptr<T>& copy, ev_base::EvMemPacket* record) {
  copy.reset(new T());
  if (!record) return;
  record->BeginRead();
  copy->Serialize(record);
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGSSchoolClt, CGSSchool, 0, kSchoolHandlers)

// ---- the window ----

bool CGSSchoolCltUI::Init() {
  Uninit();
  return UiFindWidget("layWorld.frmSchool", &m_pForm) && UiFindWidget("layWorld.frmSchool.lbSchool", &m_pList);
}

void CGSSchoolCltUI::Uninit() {
  if (m_pForm) m_pForm->Release();
  if (m_pList) m_pList->Release();
  m_pForm = m_pList = nullptr;
}

bool CGSSchoolCltUI::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CGSSchoolCltUI::Hide() {
  if (m_pForm) m_pForm->Hide();
}

std::string CGSSchoolCltUI::Describe(const CGSSchoolClt& school) {
  std::string text;
  const SSchoolPage& teacher = school.GetTeacherSchool();
  if (teacher.teacherId != 0) text += std::string(LanFind("msg_school_teacher")) + teacher.teacherName + "\n";
  const SSchoolPage& own = school.GetSelfSchool();
  for (int32_t i = 0; i < own.GetLineCount() && i < SCHOOL_PAGE_LINES; ++i)
    text += std::string(LanFind("msg_school_student")) + own.lines[i].name + "\n";
  return text;
}

void CGSSchoolCltUI::RefreshAndShow(const CGSSchoolClt& school) {
  if (!m_pForm) return;
  if (m_pList) m_pList->SetTextString(Describe(school));
  m_pForm->Show();
}

// ---- the system ----

CGSSchoolClt::CGSSchoolClt()
    : m_Sender(this), m_pSelf(new SSchoolPage()), m_pTeacher(new SSchoolPage()), m_pBoard(new SReqTeacherPage()) {
  m_pRemoteSender = &m_Sender;
}

CGSSchoolClt::~CGSSchoolClt() { m_pRemoteSender = nullptr; }

bool CGSSchoolClt::Init(ev_base::EvIni* ini) {
  if (!CGSSchool::Init(ini)) return false;
  // The window binds only where a UI root exists (a client without one,
  // such as a test's, keeps the records alone).
  return !g_pUiMain || m_ui.Init();
}

void CGSSchoolClt::Exit() {
  m_ui.Uninit();
  CGSSchool::Exit();
}

int32_t CGSSchoolClt::GetUserTeacherCount(CGameCreature* user) {
  return IsLocalPlayer(user) && m_pTeacher->teacherId != 0 ? 1 : 0;
}

int32_t CGSSchoolClt::GetUserStudentCount(CGameCreature* user) {
  return IsLocalPlayer(user) ? m_pSelf->GetLineCount() : 0;
}

// ---- requests ----

bool CGSSchoolClt::InviteStudent(const char* name) {
  if (!name || !*name) return false;
  return ProcessRemoteEvent1(0, &g_evCevInviteStudent, SchoolText(name));
}

bool CGSSchoolClt::AnswerInvite(bool accept) {
  if (m_pendingInviter.empty()) return false;
  const std::string teacher = m_pendingInviter;
  m_pendingInviter.clear();
  return ProcessRemoteEvent2(0, &g_evCevAnswerInviteStudent, SchoolText(teacher.c_str()), EvArg('i', accept ? 1 : 0));
}

bool CGSSchoolClt::AcceptStudent(int64_t roleId) { return ProcessRemoteEvent1(0, &g_evCevAcceptStudent, Role(roleId)); }

bool CGSSchoolClt::KickStudent(int64_t roleId) { return ProcessRemoteEvent1(0, &g_evCevKickStudent, Role(roleId)); }

bool CGSSchoolClt::RefreshSelfSchool() {
  m_pSelf.reset(new SSchoolPage());
  return ProcessRemoteEvent0(0, &g_evCevRefreshSelfSchool);
}

bool CGSSchoolClt::RefreshTeacherSchool() {
  m_pTeacher.reset(new SSchoolPage());
  return ProcessRemoteEvent0(0, &g_evCevRefreshTeacherSchool);
}

bool CGSSchoolClt::RequestEnterSchool(const char* teacher) {
  if (!teacher || !*teacher) return false;
  return ProcessRemoteEvent1(0, &g_evCevRequestEnterSchool, SchoolText(teacher));
}

bool CGSSchoolClt::ReportGrade(int64_t roleId) { return ProcessRemoteEvent1(0, &g_evCevReportGrade, Role(roleId)); }

bool CGSSchoolClt::LeaveSchool(int64_t roleId) { return ProcessRemoteEvent1(0, &g_evCevLeaveSchool, Role(roleId)); }

bool CGSSchoolClt::GetRequestTeacherList() { return ProcessRemoteEvent0(0, &g_evCevGetRequestTeacherList); }

bool CGSSchoolClt::RequestTeacherFromList(int64_t roleId, const char* name, int32_t a, int32_t b) {
  if (!name || !*name) return false;
  return ProcessRemoteEvent4(0, &g_evCevRequestTeacherFromList, Role(roleId), SchoolText(name), EvArg('i', a),
                             EvArg('i', b));
}

bool CGSSchoolClt::RegisterRequestTeacherList() {
  return ProcessRemoteEvent0(0, &g_evCevRegisterRequestTeacherList);
}

bool CGSSchoolClt::UnregisterRequestTeacherList() {
  return ProcessRemoteEvent0(0, &g_evCevUnregisterRequestTeacherList);
}

bool CGSSchoolClt::ViewSchoolTalk(const char* teacher) {
  if (!teacher || !*teacher) return false;
  return ProcessRemoteEvent1(0, &g_evCevViewSchoolTalk, SchoolText(teacher));
}

bool CGSSchoolClt::AddSchoolTalkPageItem(const char* text, const char* teacher) {
  if (!text || !*text || !teacher || !*teacher) return false;
  // A message longer than the school allows is not sent.
  if (m_nMaxSchoolTalkPageItemSize > 0 && std::strlen(text) > static_cast<size_t>(m_nMaxSchoolTalkPageItemSize))
    return false;
  return ProcessRemoteEvent2(0, &g_evCevAddSchoolTalkPageItem, EvArg('S', static_cast<const void*>(text)),
                             SchoolText(teacher));
}

bool CGSSchoolClt::ClearSchoolTalk() { return ProcessRemoteEvent0(0, &g_evCevClearSchoolTalk); }

// ---- the server's notifications ----

void CGSSchoolClt::Event_ErrorCode(int32_t code) {
  char key[32];
  std::snprintf(key, sizeof(key), "msg_school_err%d", code);
  const char* text = LanFind(key);
  if (!*text || std::strcmp(text, key) == 0) {
    if (ev_base::EvLog* log = GetSchoolLog()) log->Error("CGSSchoolClt: unknown school error code %d\n", code);
    return;
  }
  SchoolNotice(text);
}

void CGSSchoolClt::Event_NotifyInviteStudent(const char* teacher) {
  m_pendingInviter = Safe(teacher);
  NoticeNames("msg_school_invited", teacher);
}

void CGSSchoolClt::Event_NotifyRequestEnterSchool(const char* name, int64_t roleId) {
  (void)roleId;
  NoticeNames("msg_school_request_enter", name);
}

void CGSSchoolClt::Event_StudentDenyTeacherInvite(const char* name) { NoticeNames("msg_school_invite_denied", name); }

void CGSSchoolClt::Event_TeacherAddStudentSuccess(const char* teacher, const char* student) {
  NoticeNames("msg_school_student_added", teacher, student);
}

void CGSSchoolClt::Event_TeacherGetAward(const char* teacher, const char* student, int32_t a, int32_t b,
                                         int32_t c) {
  NoticeAward("msg_school_teacher_award", teacher, student, a, b, c);
}

void CGSSchoolClt::Event_StudentGetAward(const char* teacher, const char* student, int32_t a, int32_t b,
                                         int32_t c) {
  NoticeAward("msg_school_student_award", teacher, student, a, b, c);
}

void CGSSchoolClt::Event_RequestTeacherSuccess(const char* teacher, const char* student) {
  NoticeNames("msg_school_got_teacher", teacher, student);
}

void CGSSchoolClt::Event_StudentGraduateSuccess(const char* teacher, const char* student) {
  NoticeNames("msg_school_graduated", teacher, student);
}

void CGSSchoolClt::Event_TeacherDenyStudentEnterSchool(const char* teacher) {
  NoticeNames("msg_school_enter_denied", teacher);
}

void CGSSchoolClt::Event_RefreshTeacherSchool(ev_base::EvMemPacket* record) { ReadInto(m_pTeacher, record); }

void CGSSchoolClt::Event_RefreshSelfSchool(ev_base::EvMemPacket* record) { ReadInto(m_pSelf, record); }

void CGSSchoolClt::Event_BeenKickedOutByTeacher(const char* teacher) {
  m_pTeacher.reset(new SSchoolPage());
  NoticeNames("msg_school_kicked", teacher);
}

void CGSSchoolClt::Event_LeaveSchoolSuccess(const char* name) {
  m_pTeacher.reset(new SSchoolPage());
  NoticeNames("msg_school_left", name);
}

void CGSSchoolClt::Event_RefreshTeacherList(ev_base::EvMemPacket* record) { ReadInto(m_pBoard, record); }

void CGSSchoolClt::Event_TeacherPointChange(int32_t a, int32_t b) {
  char text[512];
  FormatBufLong2(text, sizeof(text), LanFind("msg_school_teacher_point"), a, b);
  SchoolNotice(text);
}

void CGSSchoolClt::Event_ViewSchoolTalk(ev_base::EvMemPacket* record, const char* teacher) {
  const bool own = teacher && *teacher && LocalName() == teacher;
  SSchoolTalkPage& page = own ? m_ownTalk : m_viewedTalk;
  if (!own) m_viewedTalkTeacher = Safe(teacher);
  page.Clear();
  if (record) {
    record->BeginRead();
    page.Serialize(record);
  }
  ProcessEvent1(&g_evRefreshSchoolTalk, EvArg('i', own ? 1 : 0));
}

CGSSchoolClt* FindGsSchoolClt() {
  return FindGameSystemAs<CGSSchoolClt>("school");
}
