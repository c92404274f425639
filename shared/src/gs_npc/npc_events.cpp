// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_npc/npc_events.h"

EvEvent g_evC2SCancelInteractive("EV_C2S_Cancel_Interactive", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2CCancelInteractive("EV_S2C_Cancel_Interactive", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2SUseGroupTaskItem("EV_C2S_UseGroupTaskItem", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evPetSkillAutoRelease("EV_PetSkillAutoRelease", "dii", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserPetReturn("UserPet Return", "p", ED_LOCAL);
EvEvent g_evDropItemInfo("EV_DropItemInfo", "pp", ED_LOCAL);
EvEvent g_evAutoLootItem("EV_AutoLootItem", "pp", ED_LOCAL);
EvEvent g_evC2SLootBodyOne("EV_C2S_LootBody_One", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SLootBodyAll("EV_C2S_LootBody_All", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SViewDropItem("EV_C2S_ViewDropItem", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SCancelViewDropItem("EV_C2S_CancelViewDropItem", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SUserRoll("EV_C2S_UserRoll", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SUserCancelRoll("EV_C2S_UserCancelRoll", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SCaptainAssign("EV_C2S_CaptainAssign", "dds", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2CLootBodyOne("EV_S2C_LootBody_One", "dd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CLootBodyAll("EV_S2C_LootBody_All", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CViewDropItem("EV_S2C_ViewDropItem", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CGetNimbus("EV_S2C_GetNimbus", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CRoll("EV_S2C_Roll", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CDropItem("EV_S2C_DropItem", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CNpcBeGrasped("EV_S2C_NpcBeGrasped", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CNpcAttackFlagChanged("EV_S2C_NpcAttackFlagChanged", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CDoorOpened("EV_S2C_DoorOpened", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CDoorClosed("EV_S2C_DoorClosed", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CStickFlag("EV_S2C_StickFlag", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evDoorOpened("EV_DoorOpened", "p", ED_LOCAL);
EvEvent g_evDoorClosed("EV_DoorClosed", "p", ED_LOCAL);
EvEvent g_evStickFlag("EV_StickFlag", "p", ED_LOCAL);
EvEvent g_evUpdateUserPetExp("EV_UpdateUserPetExp", "pi", ED_LOCAL);
EvEvent g_evUpdateUserPetEnjoyRate("EV_UpdateUserPetEnjoyRate", "pi", ED_LOCAL);
EvEvent g_evUpdateUserPetDpsArm("EV_UpdateUserPetDpsArm", "p", ED_LOCAL);
EvEvent g_evUpdateUserPetClose("EV_UpdateUserPetClose", "p", ED_LOCAL);
EvEvent g_evC2SReCallPet("EV_C2S_ReCallPet", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SPetCommand("EV_C2S_PetCommand", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SRenamePet("EV_C2S_RenamePet", "s", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SRenameSmallPet("EV_C2S_RenameSmallPet", "s", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SSavePet("EV_C2S_SavePet", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SFreePet("EV_C2S_FreePet", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SFreeCurrentPet("EV_C2S_FreeCurrentPet", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SCarryPet("EV_C2S_CarryPet", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SReleasePet("EV_C2S_ReleasePet", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SRecallPet("EV_C2S_RecallPet", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SAddPoint("EV_C2S_AddPoint", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SFeedPet("EV_C2S_FeedPet", "di", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SPetLoot("EV_C2S_PetLoot", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2CNpcBeTamed("EV_S2C_NpcBeTamed", "dd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CPetView("EV_S2C_PetView", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CPetUpdateSingle("EV_S2C_PetUpdateSingle", "ibm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CPetCall("EV_S2C_PetCall", "biddb", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevPetLevelUp("SEV_PetLevelUp", "di", ED_LOCAL);
EvEvent g_evPetCallBack("EV_PetCallBack", "db", ED_LOCAL);
EvEvent g_evS2CCombatPetHungry("EV_S2C_CombatPetHungry", "db", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2SPetFeedAuto("EV_C2S_PetFeedAuto", "iw", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2CPetFeedAuto("EV_S2C_PetFeedAuto", "iw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevNpcBeTamed("SEV_NpcBeTamed", "pp", ED_LOCAL);
EvEvent g_evSevNpcPreBeTamed("SEV_NpcPreBeTamed", "pp", ED_LOCAL);
EvEvent g_evSevPetHpMpChanged("SEV_Pet_HpMpChanged", "p", ED_LOCAL);
EvEvent g_evNpcBeTamedShowLocal("EV_NpcBeTamed_Show", "pp", ED_LOCAL);
EvEvent g_evSevPetLeaveView("SEV_PetLeaveView", "pd", ED_LOCAL);

EvEvent* const g_npcNetEvents[] = {
    &g_evC2SCancelInteractive,
    &g_evS2CCancelInteractive,
    &g_evC2SUseGroupTaskItem,
    &g_evPetSkillAutoRelease,
    &g_evC2SLootBodyOne,
    &g_evC2SLootBodyAll,
    &g_evC2SViewDropItem,
    &g_evC2SCancelViewDropItem,
    &g_evC2SUserRoll,
    &g_evC2SUserCancelRoll,
    &g_evC2SCaptainAssign,
    &g_evS2CLootBodyOne,
    &g_evS2CLootBodyAll,
    &g_evS2CViewDropItem,
    &g_evS2CGetNimbus,
    &g_evS2CRoll,
    &g_evS2CDropItem,
    &g_evS2CNpcBeGrasped,
    &g_evS2CNpcAttackFlagChanged,
    &g_evS2CDoorOpened,
    &g_evS2CDoorClosed,
    &g_evS2CStickFlag,
    &g_evC2SReCallPet,
    &g_evC2SPetCommand,
    &g_evC2SRenamePet,
    &g_evC2SRenameSmallPet,
    &g_evC2SSavePet,
    &g_evC2SFreePet,
    &g_evC2SFreeCurrentPet,
    &g_evC2SCarryPet,
    &g_evC2SReleasePet,
    &g_evC2SRecallPet,
    &g_evC2SAddPoint,
    &g_evC2SFeedPet,
    &g_evC2SPetLoot,
    &g_evS2CNpcBeTamed,
    &g_evS2CPetView,
    &g_evS2CPetUpdateSingle,
    &g_evS2CPetCall,
    &g_evS2CCombatPetHungry,
    &g_evC2SPetFeedAuto,
    &g_evS2CPetFeedAuto,
};
EvEvent* const g_npcLocalEvents[] = {
    &g_evUserPetReturn,
    &g_evDropItemInfo,
    &g_evAutoLootItem,
    &g_evDoorOpened,
    &g_evDoorClosed,
    &g_evStickFlag,
    &g_evUpdateUserPetExp,
    &g_evUpdateUserPetEnjoyRate,
    &g_evUpdateUserPetDpsArm,
    &g_evUpdateUserPetClose,
    &g_evSevPetLevelUp,
    &g_evPetCallBack,
    &g_evSevNpcBeTamed,
    &g_evSevNpcPreBeTamed,
    &g_evSevPetHpMpChanged,
    &g_evNpcBeTamedShowLocal,
    &g_evSevPetLeaveView,
};
const int g_npcLocalEventCount = static_cast<int>(sizeof g_npcLocalEvents / sizeof g_npcLocalEvents[0]);

int GetNpcNetEventCount() { return static_cast<int>(sizeof g_npcNetEvents / sizeof g_npcNetEvents[0]); }
