// The instance events, global definitions made before main. The network
// ones join the set "ServerClient"; GetEctypeNetEventCount (gs_ectype.h)
// keeps the module linked wherever the set is numbered.
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evLaunchSelfScript;        // "event_launch_self_script" pipp, local
extern EvEvent g_evEctypeS2CReady;          // "ev_ectype_s2c_ready" ddi
extern EvEvent g_evEctypeS2CEnterQueue;     // "event_ectype_s2c_enter_queue" d
extern EvEvent g_evEctypeS2CMsgShow;        // "ev_ectype_s2c_msg_show" iSbbc
extern EvEvent g_evEctypeS2CEnd;            // "ev_ectype_s2c_end" ic
extern EvEvent g_evEctypeS2CUptData;        // "ev_ectype_s2c_upt_data" bim
extern EvEvent g_evEctypeS2CEnter;          // "ev_ectype_s2c_enter" idcs
extern EvEvent g_evEctypeS2CQuit;           // "ev_ectype_s2c_quit" id
extern EvEvent g_evEctypeS2CJoinRefresh;    // "ev_ectype_s2c_join_refresh" m
extern EvEvent g_evEctypeResponseInfo;      // "EV_ECTYPE_C2S_RESPONSE_INFO" im, to the client
extern EvEvent g_evEctypeC2SReq;            // "ev_ectype_c2s_req" d
extern EvEvent g_evEctypeC2SEnter;          // "ev_ectype_c2s_enter" d
extern EvEvent g_evEctypeC2SLeave;          // "ev_ectype_c2s_leave" i
extern EvEvent g_evEctypeC2SJoinPushItem;   // "ev_ectype_c2s_join_pushitem" d
extern EvEvent g_evEctypeC2SJoinSubmit;     // "ev_ectype_c2s_join_submit" wb
extern EvEvent g_evEctypeQueryInfo;         // "EV_ECTYPE_S2C_QUERY_INFO" im, to the server
