// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_school/school_events.h"

EvEvent g_evTeachPointChanged("Ev_TEACH_POINT_CHANGED", "p", ED_LOCAL);
EvEvent g_evCevBecomeStudent("cev_become_student", "p", ED_LOCAL);
EvEvent g_evCevInviteStudent("cev_invite_student", "s", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevAnswerInviteStudent("cev_answer_invite_student", "si", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevAcceptStudent("cev_accept_student", "I", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevKickStudent("cev_kick_student", "I", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevRefreshSelfSchool("cev_refresh_self_school", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevRequestEnterSchool("cev_request_enter_school", "s", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevReportGrade("cev_report_grade", "I", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevLeaveSchool("cev_leave_school", "I", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevRefreshTeacherSchool("cev_refresh_teacher_school", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevGetRequestTeacherList("cev_get_request_teacher_list", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevRequestTeacherFromList("cev_request_teacher_from_list", "Isii", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevRegisterRequestTeacherList("cev_register_request_teacher_list", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevUnregisterRequestTeacherList("cev_unregister_request_teacher_list", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevSchoolErrorCode("sev_school_error_code", "i", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSchoolNotifyInviteStudent("sev_school_notify_invite_student", "s", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSchoolNotifyRequestEnterSchool("sev_school_notify_request_enter_school", "sI", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevStudentDenyTeacherInvite("sev_student_deny_teacher_invite", "s", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevTeacherAddStudentSuccess("sev_teacher_add_student_success", "ss", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevTeacherGetAward("sev_teacher_get_award", "ssiii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevStudentGetAward("sev_student_get_award", "ssiii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevRequestTeacherSuccess("sev_request_teacher_success", "ss", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevStudentGraduateSuccess("sev_student_graduate_success", "ss", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevTeacherDenyStudentEnterSchool("sev_teacher_deny_student_enterSchool", "s", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSchoolRefreshTeacherSchool("sev_school_refresh_teacher_school", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSchoolRefreshSelfSchool("sev_school_refresh_self_school", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSchoolBeenKickedOutByTeacher("sev_school_been_kicked_out_by_teacher", "s", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSchoolLeaveSchoolSuccess("sev_school_leave_school_success", "s", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSchoolRefreshTeacherList("sev_school_refresh_teacher_list", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevDialogTeacherPointChangeNpc("sev_dialog_teacher_point_change_npc", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevTeacherPointChange("sev_teacher_point_change", "ii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCevViewSchoolTalk("cev_view_school_talk", "s", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevAddSchoolTalkPageItem("cev_add_school_talk_page_item", "Ss", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevClearSchoolTalk("cev_clear_school_talk", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevViewSchoolTalk("sev_view_school_talk", "ms", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetSchoolNetEventCount() { return 34; }
