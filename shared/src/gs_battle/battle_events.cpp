// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_battle/battle_events.h"

EvEvent g_evCevDuelInvite("cev_duel_invite", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevDuelResponse("cev_duel_response", "db", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevPkModeChange("cev_pkmode_change", "c", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevDuelBegin("sev_duel_begin", "dd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevDuelEnd("sev_duel_end", "bdd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevDuelOtherInvite("sev_duel_other_invite", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevDuelOtherResponse("sev_duel_other_response", "db", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevPkModeChanged("sev_pkmode_changed", "c", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCreDuelDisagreed("event_cre_duel_disagreed", "p", ED_LOCAL);
EvEvent g_evCreDuelBegin("event_cre_duel_begin", "pp", ED_LOCAL);
EvEvent g_evCreDuelEnd("event_cre_duel_end", "bpp", ED_LOCAL);

int GetBattleNetEventCount() { return 8; }
