// The events of the battle system: the duel and PK-mode requests, the
// server's duel and PK-mode notices and the local duel events. Each is one
// global definition made before main; the network ones join the set
// "ServerClient" before it is sorted and numbered (the pending declarations
// module calls GetBattleNetEventCount, which keeps this module linked).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evCevDuelInvite;  // "cev_duel_invite" d
extern EvEvent g_evCevDuelResponse;  // "cev_duel_response" db
extern EvEvent g_evCevPkModeChange;  // "cev_pkmode_change" c
extern EvEvent g_evSevDuelBegin;  // "sev_duel_begin" dd
extern EvEvent g_evSevDuelEnd;  // "sev_duel_end" bdd
extern EvEvent g_evSevDuelOtherInvite;  // "sev_duel_other_invite" d
extern EvEvent g_evSevDuelOtherResponse;  // "sev_duel_other_response" db
extern EvEvent g_evSevPkModeChanged;  // "sev_pkmode_changed" c
extern EvEvent g_evCreDuelDisagreed;  // "event_cre_duel_disagreed" p
extern EvEvent g_evCreDuelBegin;  // "event_cre_duel_begin" pp
extern EvEvent g_evCreDuelEnd;  // "event_cre_duel_end" bpp

int GetBattleNetEventCount();
