// The events of the anti-bot quiz protocol.
// Each is one global definition made before main; the network ones join the
// set "ServerClient" before it is sorted and numbered, so a program that
// numbers the set must hold all of them (the pending declarations module
// calls GetAntiRobotNetEventCount, which keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evSevArAsk;  // "sev_ar_ask" mi
extern EvEvent g_evCevArAnswer;  // "cev_ar_answer" ds
extern EvEvent g_evSevArLockUser;  // "sev_ar_lock_user" i
extern EvEvent g_evSevArUnlockUser;  // "sev_ar_unlock_user"
extern EvEvent g_evCevArd;  // "cev_ard" i
extern EvEvent g_evCevAttiRobotGetCode;  // "CEV_ATTI_ROBOT_GETCODE"
extern EvEvent g_evSevAntiRobotSendCode;  // "SEV_ANTI_ROBOT_SENDCODE" s

// The number of network events declared here.
int GetAntiRobotNetEventCount();
