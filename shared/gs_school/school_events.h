// The events of the school protocol.
// Each is one global definition made before main; the network ones join the
// set "ServerClient" before it is sorted and numbered, so a program that
// numbers the set must hold all of them (the pending declarations module
// calls GetSchoolNetEventCount, which keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evTeachPointChanged;  // "Ev_TEACH_POINT_CHANGED" p, local
extern EvEvent g_evCevBecomeStudent;  // "cev_become_student" p, local
extern EvEvent g_evCevInviteStudent;  // "cev_invite_student" s
extern EvEvent g_evCevAnswerInviteStudent;  // "cev_answer_invite_student" si
extern EvEvent g_evCevAcceptStudent;  // "cev_accept_student" I
extern EvEvent g_evCevKickStudent;  // "cev_kick_student" I
extern EvEvent g_evCevRefreshSelfSchool;  // "cev_refresh_self_school"
extern EvEvent g_evCevRequestEnterSchool;  // "cev_request_enter_school" s
extern EvEvent g_evCevReportGrade;  // "cev_report_grade" I
extern EvEvent g_evCevLeaveSchool;  // "cev_leave_school" I
extern EvEvent g_evCevRefreshTeacherSchool;  // "cev_refresh_teacher_school"
extern EvEvent g_evCevGetRequestTeacherList;  // "cev_get_request_teacher_list"
extern EvEvent g_evCevRequestTeacherFromList;  // "cev_request_teacher_from_list" Isii
extern EvEvent g_evCevRegisterRequestTeacherList;  // "cev_register_request_teacher_list"
extern EvEvent g_evCevUnregisterRequestTeacherList;  // "cev_unregister_request_teacher_list"
extern EvEvent g_evSevSchoolErrorCode;  // "sev_school_error_code" i
extern EvEvent g_evSevSchoolNotifyInviteStudent;  // "sev_school_notify_invite_student" s
extern EvEvent g_evSevSchoolNotifyRequestEnterSchool;  // "sev_school_notify_request_enter_school" sI
extern EvEvent g_evSevStudentDenyTeacherInvite;  // "sev_student_deny_teacher_invite" s
extern EvEvent g_evSevTeacherAddStudentSuccess;  // "sev_teacher_add_student_success" ss
extern EvEvent g_evSevTeacherGetAward;  // "sev_teacher_get_award" ssiii
extern EvEvent g_evSevStudentGetAward;  // "sev_student_get_award" ssiii
extern EvEvent g_evSevRequestTeacherSuccess;  // "sev_request_teacher_success" ss
extern EvEvent g_evSevStudentGraduateSuccess;  // "sev_student_graduate_success" ss
extern EvEvent g_evSevTeacherDenyStudentEnterSchool;  // "sev_teacher_deny_student_enterSchool" s
extern EvEvent g_evSevSchoolRefreshTeacherSchool;  // "sev_school_refresh_teacher_school" m
extern EvEvent g_evSevSchoolRefreshSelfSchool;  // "sev_school_refresh_self_school" m
extern EvEvent g_evSevSchoolBeenKickedOutByTeacher;  // "sev_school_been_kicked_out_by_teacher" s
extern EvEvent g_evSevSchoolLeaveSchoolSuccess;  // "sev_school_leave_school_success" s
extern EvEvent g_evSevSchoolRefreshTeacherList;  // "sev_school_refresh_teacher_list" m
extern EvEvent g_evSevDialogTeacherPointChangeNpc;  // "sev_dialog_teacher_point_change_npc" d
extern EvEvent g_evSevTeacherPointChange;  // "sev_teacher_point_change" ii
extern EvEvent g_evCevViewSchoolTalk;  // "cev_view_school_talk" s
extern EvEvent g_evCevAddSchoolTalkPageItem;  // "cev_add_school_talk_page_item" Ss
extern EvEvent g_evCevClearSchoolTalk;  // "cev_clear_school_talk"
extern EvEvent g_evSevViewSchoolTalk;  // "sev_view_school_talk" ms

// The number of network events declared here.
int GetSchoolNetEventCount();
