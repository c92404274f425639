// The instance events. Only definitions live here, so that the anchor pulls
// in nothing else. The two upper-case names travel against what their names
// say: the query goes to the server, the answer comes to the client.
#include "base/core/ev_event.h"
#include "shared/gs_ectype/ectype_events.h"
#include "shared/gs_ectype/gs_ectype.h"

#define ECTYPE_C2S(var, name, format) \
  EvEvent var(name, format, ED_CLIENT_TO_SERVER, GetServerClientEventSet());
#define ECTYPE_S2C(var, name, format) \
  EvEvent var(name, format, ED_SERVER_TO_CLIENT, GetServerClientEventSet());

EvEvent g_evLaunchSelfScript("event_launch_self_script", "pipp", ED_LOCAL);

ECTYPE_S2C(g_evEctypeS2CReady, "ev_ectype_s2c_ready", "ddi")
ECTYPE_S2C(g_evEctypeS2CEnterQueue, "event_ectype_s2c_enter_queue", "d")
ECTYPE_S2C(g_evEctypeS2CMsgShow, "ev_ectype_s2c_msg_show", "iSbbc")
ECTYPE_S2C(g_evEctypeS2CEnd, "ev_ectype_s2c_end", "ic")
ECTYPE_S2C(g_evEctypeS2CUptData, "ev_ectype_s2c_upt_data", "bim")
ECTYPE_S2C(g_evEctypeS2CEnter, "ev_ectype_s2c_enter", "idcs")
ECTYPE_S2C(g_evEctypeS2CQuit, "ev_ectype_s2c_quit", "id")
ECTYPE_S2C(g_evEctypeS2CJoinRefresh, "ev_ectype_s2c_join_refresh", "m")
ECTYPE_S2C(g_evEctypeResponseInfo, "EV_ECTYPE_C2S_RESPONSE_INFO", "im")

ECTYPE_C2S(g_evEctypeC2SReq, "ev_ectype_c2s_req", "d")
ECTYPE_C2S(g_evEctypeC2SEnter, "ev_ectype_c2s_enter", "d")
ECTYPE_C2S(g_evEctypeC2SLeave, "ev_ectype_c2s_leave", "i")
ECTYPE_C2S(g_evEctypeC2SJoinPushItem, "ev_ectype_c2s_join_pushitem", "d")
ECTYPE_C2S(g_evEctypeC2SJoinSubmit, "ev_ectype_c2s_join_submit", "wb")
ECTYPE_C2S(g_evEctypeQueryInfo, "EV_ECTYPE_S2C_QUERY_INFO", "im")

int GetEctypeNetEventCount() { return 15; }
