// The events of creature sync: what one player sees of the others (visibility,
// movement, actions, deaths, level changes, battle state, effects), raised by
// the server in the set "ServerClient", and the client's own request for a
// creature it does not know. Each is one global definition made before main.
// Only definitions live in their source, so the anchor below pulls in nothing
// else; asking it keeps them, and with them the set's numbering, in every
// program that links the shared library.
#pragma once

#include "base/core/ev_event.h"

// ---- server to client (set "ServerClient") ----
extern EvEvent g_evCreLeaveView;               // "cre_leave_view" d: object id
extern EvEvent g_evActionMoveTo;               // "action_move_to" dffffc: id, x, y, target x, target y, mode
extern EvEvent g_evAction;                     // "action" dffm: id, x, y, the action
extern EvEvent g_evRevive;                     // "revive" dcffd: id, kind, x, y, reviver id
extern EvEvent g_evLevelUp;                    // "level_up" dc: id, new level
extern EvEvent g_evGodLevelUp;                 // "god_level_up" dc
extern EvEvent g_evWeaponLevelUp;              // "weapon_level_up" dd
extern EvEvent g_evNpcBeTamedShow;             // "EV_NpcBeTamedShow" dd: tamed NPC id, tamer id
extern EvEvent g_evFirstEnterWorld;            // "EV_FirstEnterWorld"
extern EvEvent g_evSevCreDie;                  // "sev_cre_die" ddciibbb
extern EvEvent g_evSevCreEnterBattle;          // "sev_cre_enter_battle" d
extern EvEvent g_evSevCreLeaveBattle;          // "sev_cre_leave_battle" d
extern EvEvent g_evSevCreSpecialStateChanged;  // "sev_cre_special_state_changed" w
extern EvEvent g_evSevAddCreatureEffect;       // "sev_add_creature_effect" dss
extern EvEvent g_evSevAddSceneEffect;          // "sev_add_scene_effect" dsff

// ---- local ----
// Raised with the object id a stage message names and the world does not hold.
extern EvEvent g_evCevCreNotFind;  // "cev_cre_not_find" d

// The number of network events declared here (15). Calling it keeps this
// module, and with it the declarations, wherever the set is numbered; it also
// keeps the creature events, where the player's own action reports live.
int GetSyncNetEventCount();
