// The task events: three local announcements that the task hooks broadcast
// at once (the AI manager and the task client listen), and the server's
// progress event of the set "ServerClient", which no native task code raises
// or handles. GetTaskNetEventCount keeps this module linked wherever the set
// is numbered.
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evAcceptTask;          // "accept task" pi: user creature, task id
extern EvEvent g_evFinishTask;          // "finish task" pi
extern EvEvent g_evCancelTask;          // "cancel task" pi
extern EvEvent g_evSevTaskUptProgress;  // "sev_task_upt_progress" dddii

int GetTaskNetEventCount();
