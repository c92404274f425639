// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_task/task_events.h"

EvEvent g_evAcceptTask("accept task", "pi", ED_LOCAL);
EvEvent g_evFinishTask("finish task", "pi", ED_LOCAL);
EvEvent g_evCancelTask("cancel task", "pi", ED_LOCAL);
EvEvent g_evSevTaskUptProgress("sev_task_upt_progress", "dddii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetTaskNetEventCount() { return 1; }
