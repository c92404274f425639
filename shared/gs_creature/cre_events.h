// The events of the creature and player code: local ones carry pointers to
// creatures within the process; network ones travel in the set
// "ServerClient" and carry only values. Each is one global definition made
// before main; the event system records a malformed or conflicting one at
// start-up. Listeners subscribe through the global broadcast.
#pragma once

#include "base/core/ev_event.h"

// ---- creature and player events (local) ----
extern EvEvent g_evCreEnterWorld;  // "cre enter world" p
extern EvEvent g_evCrePostEnterWorld;  // "cre post enter world" p
extern EvEvent g_evCreLeaveWorld;  // "cre leave world" p
extern EvEvent g_evCreEnterScene;  // "cre enter scene" pp
extern EvEvent g_evCreLeaveScene;  // "cre leave scene" pp
extern EvEvent g_evCreMove;  // "cre move" p
extern EvEvent g_evCreGridChanged;  // "cre grid changed" piii
extern EvEvent g_evCreGridEnter;  // "cre grid enter" p
extern EvEvent g_evCreGridLeave;  // "cre grid leave" p
extern EvEvent g_evCreDie;  // "cre die" ppc
extern EvEvent g_evCreRevive;  // "cre revive" ppc
extern EvEvent g_evCreKill;  // "cre kill" pp
extern EvEvent g_evCreBeAttack;  // "cre be attack" pp
extern EvEvent g_evCreAttack;  // "cre attack" pp
extern EvEvent g_evCreRecvDamage;  // "cre recv damage" ppi
extern EvEvent g_evCreRecvHp;  // "cre recv hp" ppif
extern EvEvent g_evCreEnterBattle;  // "cre enter battle" p
extern EvEvent g_evCreLeaveBattle;  // "cre leave battle" p
extern EvEvent g_evCreActionBegin;  // "cre action begin" pp
extern EvEvent g_evCreActionChange;  // "cre action change" pp
extern EvEvent g_evCreActionEnd;  // "cre action end" pp
extern EvEvent g_evCreModelChanged;  // "Cre Model Changed" p
extern EvEvent g_evCreShowAttribChanged;  // "Cre ShowAttrib Changed" pc
extern EvEvent g_evCreRareShowAttribChanged;  // "Cre RareShowAttrib Changed" pi
extern EvEvent g_evCreInteractive;  // "Cre Interactive" pp
extern EvEvent g_evCreLevelUp;  // "Cre LevelUp" p
extern EvEvent g_evCreGodLevelUp;  // "Cre GodLevelUp" p
extern EvEvent g_evNpcDropItem;  // "Npc Drop Item" p
extern EvEvent g_evNpcDisapper;  // "EV_NpcDisapper" p
extern EvEvent g_evNpcAttackFlagChanged;  // "Npc AttackFlagChanged" p
extern EvEvent g_evCreScaleChanged;  // "Cre Scale Changed" p
extern EvEvent g_evCreFreezeChanged;  // "Cre Freeze Changed" p
extern EvEvent g_evCreForceColorChanged;  // "Cre Force Color Changed" p
extern EvEvent g_evCreTitleChanged;  // "Cre Title Changed" p
extern EvEvent g_evCreCaptured;  // "EV_CreCaptured" pp
extern EvEvent g_evExpChange;  // "exp change" pi
extern EvEvent g_evMoneyChange;  // "money change" piii
extern EvEvent g_evNimbusChange;  // "nimbus change" pi
extern EvEvent g_evSpecialStateChanged;  // "special state changed" p
extern EvEvent g_evMoveSpeedChanged;  // "move_speed_changed" p
extern EvEvent g_evCrePrePicked;  // "EV_CrePrePicked" pp
extern EvEvent g_evCrePreOpened;  // "EV_CrePreOpened" pp
extern EvEvent g_evCrePicked;  // "EV_CrePicked" pp
extern EvEvent g_evCreOpened;  // "EV_CreOpened" pp
extern EvEvent g_evCreSealed;  // "EV_CreSealed" pp
extern EvEvent g_evTaskNpcArrived;  // "EV_TaskNpcArrived" p
extern EvEvent g_evTaskNpcEndDuel;  // "EV_TaskNpcEndDuel" pdi
extern EvEvent g_evDmgPreReceiveUseUp;  // "EV_DmgPreReceiveUseUp" p
extern EvEvent g_evUpdateUserPet;  // "EV_UpdateUserPet" p
extern EvEvent g_evCreStallStateChanged;  // "cre_stall_state_changed" p
extern EvEvent g_evCreStallSloganChanged;  // "cre_stall_slogan_changed" p
extern EvEvent g_evCreSetBinder;  // "cre_set_binder" p
extern EvEvent g_evCreEnterAir;  // "cre_enter_air" p
extern EvEvent g_evCreLeaveAir;  // "cre_leave_air" p
extern EvEvent g_evSmallPetChanged;  // "EV_SmallPetChanged" p
extern EvEvent g_evItemAdded;  // "ev_itemadded" p
extern EvEvent g_evItemDeleted;  // "ev_itemdeleted" d
extern EvEvent g_evAddCreatureEffect;  // "add_creature_effect" dss
extern EvEvent g_evAddSceneEffect;  // "add_scene_effect" dsff
extern EvEvent g_evCreatureSetPosition;  // "creature_set_position" pffi
extern EvEvent g_evTest;  // "test" fi
extern EvEvent g_evCrePkModeChanged;  // "event_cre_pkmode_changed" p
extern EvEvent g_evUserLoad;  // "user_load" ppp
extern EvEvent g_evUserSave;  // "user_save" ppp
extern EvEvent g_evUserLoadFail;  // "user_load_fail" p
extern EvEvent g_evUserPreSave;  // "user_pre_save" p
extern EvEvent g_evUserSaveFail;  // "user_save_fail" p
extern EvEvent g_evUserQuit;  // "user_quit" p
extern EvEvent g_evUserDeadPunish;  // "user_dead_punish" pdddc
extern EvEvent g_evUserAreaChanged;  // "user_area_changed" p
extern EvEvent g_evDRU;  // "DRU" p
extern EvEvent g_evPointChanged;  // "point_changed" pii
extern EvEvent g_evGotErrorData;  // "got_error_data" ip
extern EvEvent g_evUserMove;  // "event_user_move" pff
extern EvEvent g_evUserAutoMove;  // "event_user_auto_move" piff
extern EvEvent g_evVidwDropItem;  // "CEV_VidwDropItem" pd
extern EvEvent g_evUserReviveInWar;  // "EV_UserReviveInWar" p
extern EvEvent g_evSceneGetRebornPos;  // "SceneGetRebornPos" pppp, on the scene's event target
extern EvEvent g_evUserPetAttack;  // "UserPet Attack" ppb
extern EvEvent g_evUserHonorPointsChanged;  // "EV_UserHonorPointsChanged" pi

// ---- network events ----
extern EvEvent g_evC2SInteractive;  // "EV_C2S_Interactive" d
extern EvEvent g_evPetCommand;  // "EV_PetCommand" dd
extern EvEvent g_evPetState;  // "EV_PetState" d
extern EvEvent g_evPetUseSkill;  // "EV_PetUseSKill" dd
extern EvEvent g_evCreTargetChanged;  // "CEV_CRE_TargetChanged" d
extern EvEvent g_evUserCancelAuto;  // "user_cancel_auto" 
extern EvEvent g_evUserMoveTo;  // "user_move_to" ffcff
extern EvEvent g_evUserPlayPose;  // "user_play_pose" wbc
extern EvEvent g_evUserSit;  // "user_sit" c
extern EvEvent g_evUserClearAction;  // "user_clear_action" c
extern EvEvent g_evUserAutoWalk;  // "user_auto_walk" iff
extern EvEvent g_evUserAcceptRevive;  // "user_accept_revive" 
extern EvEvent g_evMinimapGmHelp;  // "minimap_gmhelp" iS
extern EvEvent g_evUserConvertMoney;  // "userconvertmoney" di
extern EvEvent g_evSevCreShadowDie;  // "sev_cre_shadow_die" 
extern EvEvent g_evCevCreShadowDieResponse;  // "cev_cre_shadow_die_response" bi
extern EvEvent g_evPetSkillAutoChanged;  // "CEV_PetSkillAutoChanged" d
extern EvEvent g_evUserShowHide;  // "user_show_hide" b
extern EvEvent g_evUserDefHomeChanged;  // "user_defhome_changed" s
extern EvEvent g_evUserPkAttackersChanged;  // "user_pkattackers_changed" m
extern EvEvent g_evUserGetRacePoint;  // "user_getracepoint" ii
extern EvEvent g_evCltRunScript;  // "clt_runscript" S
extern EvEvent g_evClearBreakTime;  // "EV_ClearBreakTime" S
extern EvEvent g_evUserDamageStat;  // "user_damage_stat" iii
extern EvEvent g_evIllusionAndQuit;  // "c2s_illusionandquit" d
extern EvEvent g_evIllusionSetItem;  // "c2s_illusionsetitem" d
extern EvEvent g_evIllusionMakeItem;  // "c2s_illusionmakeitem" 
extern EvEvent g_evIllusionItemUpdate;  // "s2c_illusionitemupdate" dcd

// Every creature event, local and network, for checks that walk them all.
extern EvEvent* const g_creEvents[];
extern const int g_creEventCount;
// The number of this module's network events. The set keeps their remote ids
// only while every program that numbers it links them: this is the module's
// anchor, referenced from the declarations of the pending systems.
int GetCreatureNetEventCount();
