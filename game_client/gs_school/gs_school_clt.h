// The client's school system ("school" in [game system]): the shared school
// settings with the player's own school, the school of his teacher, the
// teacher-request board and the two talk pages refilled by the server; the
// school requests; the server's notices in the chat; the teacher and student
// counts the game expressions ask for; and the master-and-apprentice window
// (CGSSchoolCltUI), which the contact window's master button toggles.
//
// Failure rule: a page that does not read keeps the lines it read and
// writes the record's line; a request without its argument sends nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net_notify.h"
#include "shared/gs_school/gs_school.h"
#include "shared/misc/game_object.h"

namespace ui {
class EvUiWidget;
}

// Raised when a talk page arrives: 1 for the own school's, 0 for another.
extern EvEvent g_evRefreshSchoolTalk;  // "RefreshSchoolTalk" i

class CGSSchoolClt;

// The master-and-apprentice window of the world layer ("layWorld.frmSchool").
class CGSSchoolCltUI {
 public:
  CGSSchoolCltUI() = default;
  ~CGSSchoolCltUI() { Uninit(); }
  bool Init();
  void Uninit();
  bool IsVisible() const;
  void Hide();
  // Fills the window from the school copies, then shows it.
  void RefreshAndShow(const CGSSchoolClt& school);
  // The text the window shows, one line per person.
  static std::string Describe(const CGSSchoolClt& school);

 private:
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pList = nullptr;
};

class CGSSchoolClt : public CGSSchool {
  EV_OBJECT_DECLARE(CGSSchoolClt)

 public:
  CGSSchoolClt();
  ~CGSSchoolClt() override;

  using CGSSchool::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;
  // The local player's: 1 with a teacher, else 0; his school's students.
  int32_t GetUserTeacherCount(CGameCreature* user) override;
  int32_t GetUserStudentCount(CGameCreature* user) override;

  // ---- requests ----
  bool InviteStudent(const char* name);
  bool AnswerInvite(bool accept);
  bool AcceptStudent(int64_t roleId);
  bool KickStudent(int64_t roleId);
  bool RefreshSelfSchool();
  bool RefreshTeacherSchool();
  bool RequestEnterSchool(const char* teacher);
  bool ReportGrade(int64_t roleId);
  bool LeaveSchool(int64_t roleId);
  bool GetRequestTeacherList();
  bool RequestTeacherFromList(int64_t roleId, const char* name, int32_t a, int32_t b);
  bool RegisterRequestTeacherList();
  bool UnregisterRequestTeacherList();
  bool ViewSchoolTalk(const char* teacher);
  bool AddSchoolTalkPageItem(const char* text, const char* teacher);
  bool ClearSchoolTalk();

  const SSchoolPage& GetSelfSchool() const { return *m_pSelf; }
  const SSchoolPage& GetTeacherSchool() const { return *m_pTeacher; }
  const SReqTeacherPage& GetRequestTeacherPage() const { return *m_pBoard; }
  const SSchoolTalkPage& GetOwnTalkPage() const { return m_ownTalk; }
  const SSchoolTalkPage& GetViewedTalkPage() const { return m_viewedTalk; }
  const std::string& GetViewedTalkTeacher() const { return m_viewedTalkTeacher; }
  const std::string& GetPendingInviter() const { return m_pendingInviter; }
  CGSSchoolCltUI& GetUI() { return m_ui; }

  // ---- the server's notifications ----
  void Event_ErrorCode(int32_t code);
  void Event_NotifyInviteStudent(const char* teacher);
  void Event_NotifyRequestEnterSchool(const char* name, int64_t roleId);
  void Event_StudentDenyTeacherInvite(const char* name);
  void Event_TeacherAddStudentSuccess(const char* teacher, const char* student);
  void Event_TeacherGetAward(const char* teacher, const char* student, int32_t a, int32_t b, int32_t c);
  void Event_StudentGetAward(const char* teacher, const char* student, int32_t a, int32_t b, int32_t c);
  void Event_RequestTeacherSuccess(const char* teacher, const char* student);
  void Event_StudentGraduateSuccess(const char* teacher, const char* student);
  void Event_TeacherDenyStudentEnterSchool(const char* teacher);
  void Event_RefreshTeacherSchool(ev_base::EvMemPacket* record);
  void Event_RefreshSelfSchool(ev_base::EvMemPacket* record);
  void Event_BeenKickedOutByTeacher(const char* teacher);
  void Event_LeaveSchoolSuccess(const char* name);
  void Event_RefreshTeacherList(ev_base::EvMemPacket* record);
  void Event_TeacherPointChange(int32_t a, int32_t b);
  void Event_ViewSchoolTalk(ev_base::EvMemPacket* record, const char* teacher);

  CNetSysEventClient m_Sender;

 private:
  std::unique_ptr<SSchoolPage> m_pSelf;
  std::unique_ptr<SSchoolPage> m_pTeacher;
  std::unique_ptr<SReqTeacherPage> m_pBoard;
  SSchoolTalkPage m_ownTalk;
  SSchoolTalkPage m_viewedTalk;
  std::string m_viewedTalkTeacher;
  std::string m_pendingInviter;
  CGSSchoolCltUI m_ui;
};

CGSSchoolClt* FindGsSchoolClt();
