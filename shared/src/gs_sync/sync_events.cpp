// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_sync/sync_events.h"

#include "shared/gs_creature/cre_events.h"

EvEvent g_evCreLeaveView("cre_leave_view", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evActionMoveTo("action_move_to", "dffffc", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evAction("action", "dffm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evRevive("revive", "dcffd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evLevelUp("level_up", "dc", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evGodLevelUp("god_level_up", "dc", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evWeaponLevelUp("weapon_level_up", "dd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evNpcBeTamedShow("EV_NpcBeTamedShow", "dd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evFirstEnterWorld("EV_FirstEnterWorld", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevCreDie("sev_cre_die", "ddciibbb", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevCreEnterBattle("sev_cre_enter_battle", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevCreLeaveBattle("sev_cre_leave_battle", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevCreSpecialStateChanged("sev_cre_special_state_changed", "w", ED_SERVER_TO_CLIENT,
                                      GetServerClientEventSet());
EvEvent g_evSevAddCreatureEffect("sev_add_creature_effect", "dss", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevAddSceneEffect("sev_add_scene_effect", "dsff", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

EvEvent g_evCevCreNotFind("cev_cre_not_find", "d", ED_LOCAL);

// The player's "user_*" reports are creature events: counting them keeps
// their module too.
int GetSyncNetEventCount() { return g_creEventCount > 0 ? 15 : 0; }
