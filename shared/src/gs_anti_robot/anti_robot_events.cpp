// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_anti_robot/anti_robot_events.h"

EvEvent g_evSevArAsk("sev_ar_ask", "mi", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCevArAnswer("cev_ar_answer", "ds", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevArLockUser("sev_ar_lock_user", "i", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevArUnlockUser("sev_ar_unlock_user", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCevArd("cev_ard", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevAttiRobotGetCode("CEV_ATTI_ROBOT_GETCODE", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevAntiRobotSendCode("SEV_ANTI_ROBOT_SENDCODE", "s", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetAntiRobotNetEventCount() { return 7; }
