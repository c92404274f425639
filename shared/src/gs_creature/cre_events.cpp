#include "shared/gs_creature/cre_events.h"

EvEvent g_evCreEnterWorld("cre enter world", "p", ED_LOCAL);
EvEvent g_evCrePostEnterWorld("cre post enter world", "p", ED_LOCAL);
EvEvent g_evCreLeaveWorld("cre leave world", "p", ED_LOCAL);
EvEvent g_evCreEnterScene("cre enter scene", "pp", ED_LOCAL);
EvEvent g_evCreLeaveScene("cre leave scene", "pp", ED_LOCAL);
EvEvent g_evCreMove("cre move", "p", ED_LOCAL);
EvEvent g_evCreGridChanged("cre grid changed", "piii", ED_LOCAL);
EvEvent g_evCreGridEnter("cre grid enter", "p", ED_LOCAL);
EvEvent g_evCreGridLeave("cre grid leave", "p", ED_LOCAL);
EvEvent g_evCreDie("cre die", "ppc", ED_LOCAL);
EvEvent g_evCreRevive("cre revive", "ppc", ED_LOCAL);
EvEvent g_evCreKill("cre kill", "pp", ED_LOCAL);
EvEvent g_evCreBeAttack("cre be attack", "pp", ED_LOCAL);
EvEvent g_evCreAttack("cre attack", "pp", ED_LOCAL);
EvEvent g_evCreRecvDamage("cre recv damage", "ppi", ED_LOCAL);
EvEvent g_evCreRecvHp("cre recv hp", "ppif", ED_LOCAL);
EvEvent g_evCreEnterBattle("cre enter battle", "p", ED_LOCAL);
EvEvent g_evCreLeaveBattle("cre leave battle", "p", ED_LOCAL);
EvEvent g_evCreActionBegin("cre action begin", "pp", ED_LOCAL);
EvEvent g_evCreActionChange("cre action change", "pp", ED_LOCAL);
EvEvent g_evCreActionEnd("cre action end", "pp", ED_LOCAL);
EvEvent g_evCreModelChanged("Cre Model Changed", "p", ED_LOCAL);
EvEvent g_evCreShowAttribChanged("Cre ShowAttrib Changed", "pc", ED_LOCAL);
EvEvent g_evCreRareShowAttribChanged("Cre RareShowAttrib Changed", "pi", ED_LOCAL);
EvEvent g_evCreInteractive("Cre Interactive", "pp", ED_LOCAL);
EvEvent g_evCreLevelUp("Cre LevelUp", "p", ED_LOCAL);
EvEvent g_evCreGodLevelUp("Cre GodLevelUp", "p", ED_LOCAL);
EvEvent g_evNpcDropItem("Npc Drop Item", "p", ED_LOCAL);
EvEvent g_evNpcDisapper("EV_NpcDisapper", "p", ED_LOCAL);
EvEvent g_evNpcAttackFlagChanged("Npc AttackFlagChanged", "p", ED_LOCAL);
EvEvent g_evCreScaleChanged("Cre Scale Changed", "p", ED_LOCAL);
EvEvent g_evCreFreezeChanged("Cre Freeze Changed", "p", ED_LOCAL);
EvEvent g_evCreForceColorChanged("Cre Force Color Changed", "p", ED_LOCAL);
EvEvent g_evCreTitleChanged("Cre Title Changed", "p", ED_LOCAL);
EvEvent g_evCreCaptured("EV_CreCaptured", "pp", ED_LOCAL);
EvEvent g_evExpChange("exp change", "pi", ED_LOCAL);
EvEvent g_evMoneyChange("money change", "piii", ED_LOCAL);
EvEvent g_evNimbusChange("nimbus change", "pi", ED_LOCAL);
EvEvent g_evSpecialStateChanged("special state changed", "p", ED_LOCAL);
EvEvent g_evMoveSpeedChanged("move_speed_changed", "p", ED_LOCAL);
EvEvent g_evCrePrePicked("EV_CrePrePicked", "pp", ED_LOCAL);
EvEvent g_evCrePreOpened("EV_CrePreOpened", "pp", ED_LOCAL);
EvEvent g_evCrePicked("EV_CrePicked", "pp", ED_LOCAL);
EvEvent g_evCreOpened("EV_CreOpened", "pp", ED_LOCAL);
EvEvent g_evCreSealed("EV_CreSealed", "pp", ED_LOCAL);
EvEvent g_evTaskNpcArrived("EV_TaskNpcArrived", "p", ED_LOCAL);
EvEvent g_evTaskNpcEndDuel("EV_TaskNpcEndDuel", "pdi", ED_LOCAL);
EvEvent g_evDmgPreReceiveUseUp("EV_DmgPreReceiveUseUp", "p", ED_LOCAL);
EvEvent g_evUpdateUserPet("EV_UpdateUserPet", "p", ED_LOCAL);
EvEvent g_evCreStallStateChanged("cre_stall_state_changed", "p", ED_LOCAL);
EvEvent g_evCreStallSloganChanged("cre_stall_slogan_changed", "p", ED_LOCAL);
EvEvent g_evCreSetBinder("cre_set_binder", "p", ED_LOCAL);
EvEvent g_evCreEnterAir("cre_enter_air", "p", ED_LOCAL);
EvEvent g_evCreLeaveAir("cre_leave_air", "p", ED_LOCAL);
EvEvent g_evSmallPetChanged("EV_SmallPetChanged", "p", ED_LOCAL);
EvEvent g_evItemAdded("ev_itemadded", "p", ED_LOCAL);
EvEvent g_evItemDeleted("ev_itemdeleted", "d", ED_LOCAL);
EvEvent g_evAddCreatureEffect("add_creature_effect", "dss", ED_LOCAL);
EvEvent g_evAddSceneEffect("add_scene_effect", "dsff", ED_LOCAL);
EvEvent g_evCreatureSetPosition("creature_set_position", "pffi", ED_LOCAL);
EvEvent g_evTest("test", "fi", ED_LOCAL);
EvEvent g_evCrePkModeChanged("event_cre_pkmode_changed", "p", ED_LOCAL);
EvEvent g_evUserLoad("user_load", "ppp", ED_LOCAL);
EvEvent g_evUserSave("user_save", "ppp", ED_LOCAL);
EvEvent g_evUserLoadFail("user_load_fail", "p", ED_LOCAL);
EvEvent g_evUserPreSave("user_pre_save", "p", ED_LOCAL);
EvEvent g_evUserSaveFail("user_save_fail", "p", ED_LOCAL);
EvEvent g_evUserQuit("user_quit", "p", ED_LOCAL);
EvEvent g_evUserDeadPunish("user_dead_punish", "pdddc", ED_LOCAL);
EvEvent g_evUserAreaChanged("user_area_changed", "p", ED_LOCAL);
EvEvent g_evDRU("DRU", "p", ED_LOCAL);
EvEvent g_evPointChanged("point_changed", "pii", ED_LOCAL);
EvEvent g_evGotErrorData("got_error_data", "ip", ED_LOCAL);
EvEvent g_evUserMove("event_user_move", "pff", ED_LOCAL);
EvEvent g_evUserAutoMove("event_user_auto_move", "piff", ED_LOCAL);
EvEvent g_evVidwDropItem("CEV_VidwDropItem", "pd", ED_LOCAL);
EvEvent g_evUserReviveInWar("EV_UserReviveInWar", "p", ED_LOCAL);
EvEvent g_evSceneGetRebornPos("SceneGetRebornPos", "pppp", ED_LOCAL);
EvEvent g_evUserPetAttack("UserPet Attack", "ppb", ED_LOCAL);
EvEvent g_evUserHonorPointsChanged("EV_UserHonorPointsChanged", "pi", ED_LOCAL);

EvEvent g_evC2SInteractive("EV_C2S_Interactive", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evPetCommand("EV_PetCommand", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evPetState("EV_PetState", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evPetUseSkill("EV_PetUseSKill", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCreTargetChanged("CEV_CRE_TargetChanged", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserCancelAuto("user_cancel_auto", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserMoveTo("user_move_to", "ffcff", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserPlayPose("user_play_pose", "wbc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserSit("user_sit", "c", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserClearAction("user_clear_action", "c", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserAutoWalk("user_auto_walk", "iff", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserAcceptRevive("user_accept_revive", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evMinimapGmHelp("minimap_gmhelp", "iS", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserConvertMoney("userconvertmoney", "di", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevCreShadowDie("sev_cre_shadow_die", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCevCreShadowDieResponse("cev_cre_shadow_die_response", "bi", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evPetSkillAutoChanged("CEV_PetSkillAutoChanged", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserShowHide("user_show_hide", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserDefHomeChanged("user_defhome_changed", "s", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserPkAttackersChanged("user_pkattackers_changed", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserGetRacePoint("user_getracepoint", "ii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCltRunScript("clt_runscript", "S", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evClearBreakTime("EV_ClearBreakTime", "S", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserDamageStat("user_damage_stat", "iii", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evIllusionAndQuit("c2s_illusionandquit", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evIllusionSetItem("c2s_illusionsetitem", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evIllusionMakeItem("c2s_illusionmakeitem", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evIllusionItemUpdate("s2c_illusionitemupdate", "dcd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

EvEvent* const g_creEvents[] = {
    &g_evCreEnterWorld,
    &g_evCrePostEnterWorld,
    &g_evCreLeaveWorld,
    &g_evCreEnterScene,
    &g_evCreLeaveScene,
    &g_evCreMove,
    &g_evCreGridChanged,
    &g_evCreGridEnter,
    &g_evCreGridLeave,
    &g_evCreDie,
    &g_evCreRevive,
    &g_evCreKill,
    &g_evCreBeAttack,
    &g_evCreAttack,
    &g_evCreRecvDamage,
    &g_evCreRecvHp,
    &g_evCreEnterBattle,
    &g_evCreLeaveBattle,
    &g_evCreActionBegin,
    &g_evCreActionChange,
    &g_evCreActionEnd,
    &g_evCreModelChanged,
    &g_evCreShowAttribChanged,
    &g_evCreRareShowAttribChanged,
    &g_evCreInteractive,
    &g_evCreLevelUp,
    &g_evCreGodLevelUp,
    &g_evNpcDropItem,
    &g_evNpcDisapper,
    &g_evNpcAttackFlagChanged,
    &g_evCreScaleChanged,
    &g_evCreFreezeChanged,
    &g_evCreForceColorChanged,
    &g_evCreTitleChanged,
    &g_evCreCaptured,
    &g_evExpChange,
    &g_evMoneyChange,
    &g_evNimbusChange,
    &g_evSpecialStateChanged,
    &g_evMoveSpeedChanged,
    &g_evCrePrePicked,
    &g_evCrePreOpened,
    &g_evCrePicked,
    &g_evCreOpened,
    &g_evCreSealed,
    &g_evTaskNpcArrived,
    &g_evTaskNpcEndDuel,
    &g_evDmgPreReceiveUseUp,
    &g_evUpdateUserPet,
    &g_evCreStallStateChanged,
    &g_evCreStallSloganChanged,
    &g_evCreSetBinder,
    &g_evCreEnterAir,
    &g_evCreLeaveAir,
    &g_evSmallPetChanged,
    &g_evItemAdded,
    &g_evItemDeleted,
    &g_evAddCreatureEffect,
    &g_evAddSceneEffect,
    &g_evCreatureSetPosition,
    &g_evTest,
    &g_evCrePkModeChanged,
    &g_evUserLoad,
    &g_evUserSave,
    &g_evUserLoadFail,
    &g_evUserPreSave,
    &g_evUserSaveFail,
    &g_evUserQuit,
    &g_evUserDeadPunish,
    &g_evUserAreaChanged,
    &g_evDRU,
    &g_evPointChanged,
    &g_evGotErrorData,
    &g_evUserMove,
    &g_evUserAutoMove,
    &g_evUserHonorPointsChanged,
    &g_evCreTargetChanged,
    &g_evUserCancelAuto,
    &g_evUserMoveTo,
    &g_evUserPlayPose,
    &g_evUserSit,
    &g_evUserClearAction,
    &g_evUserAutoWalk,
    &g_evUserAcceptRevive,
    &g_evMinimapGmHelp,
    &g_evUserConvertMoney,
    &g_evSevCreShadowDie,
    &g_evCevCreShadowDieResponse,
    &g_evPetSkillAutoChanged,
    &g_evUserShowHide,
    &g_evUserDefHomeChanged,
    &g_evUserPkAttackersChanged,
    &g_evUserGetRacePoint,
    &g_evCltRunScript,
    &g_evClearBreakTime,
    &g_evUserDamageStat,
    &g_evIllusionAndQuit,
    &g_evIllusionSetItem,
    &g_evIllusionMakeItem,
    &g_evIllusionItemUpdate,
    &g_evVidwDropItem,
    &g_evUserReviveInWar,
    &g_evSceneGetRebornPos,
    &g_evUserPetAttack,
    &g_evC2SInteractive,
    &g_evPetCommand,
    &g_evPetState,
    &g_evPetUseSkill,
};
const int g_creEventCount = static_cast<int>(sizeof g_creEvents / sizeof g_creEvents[0]);

int GetCreatureNetEventCount() { return 28; }
