// The events of the miscellaneous system: user birth, screen effects, the
// custom message, the GM panel, the online prize and monster talk. Each is
// one global definition made before main; the network ones join the set
// "ServerClient" before it is sorted and numbered (the pending declarations
// module calls GetMiscNetEventCount, which keeps this module linked).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evSevUserBorn;  // "sev_user_born" p, local
extern EvEvent g_evS2cUserBorn;  // "s2c_user_born" d
extern EvEvent g_evS2cPlayEffect;  // "s2c_play_effect" ffs
extern EvEvent g_evCustomMsgUpdate;  // "ev_custommsg_update" p, local
extern EvEvent g_evC2sModifyCustomMsg;  // "c2sev_modify_custommsg" S
extern EvEvent g_evS2cCustomMsgUpdate;  // "s2cev_custommsg_update" S
extern EvEvent g_evS2cShowGmUi;  // "s2cev_show_gm_ui"
extern EvEvent g_evS2cPrizeAward;  // "ev_s2c_prizeaward" iid
extern EvEvent g_evC2sPrizeAward;  // "ev_c2s_prizeaward" ii
extern EvEvent g_evS2cMonsterStaticTalk;  // "s2cev_monster_static_talk" dw

int GetMiscNetEventCount();
