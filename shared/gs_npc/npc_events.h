// The events of the NPC code: NPC interaction, corpse loot and rolls, doors
// and flags, and pets. Each is one global definition made before main; the
// network ones join the set "ServerClient" before it is sorted and numbered,
// so a program that numbers the set must hold all of them (the pending
// declarations module calls GetNpcNetEventCount, which keeps this module
// wherever the set is built). The interaction event, the pet bar's three
// events, the command AI's loot view and the user pet's attack order were
// declared by the creature module first and stay there (cre_events.h).
#pragma once

#include "base/core/ev_event.h"

// ---- interaction and group tasks (network) ----
extern EvEvent g_evC2SCancelInteractive;  // "EV_C2S_Cancel_Interactive" d
extern EvEvent g_evS2CCancelInteractive;  // "EV_S2C_Cancel_Interactive" d
extern EvEvent g_evC2SUseGroupTaskItem;   // "EV_C2S_UseGroupTaskItem" d
extern EvEvent g_evPetSkillAutoRelease;   // "EV_PetSkillAutoRelease" dii
// ---- the user pet's orders and loot (local) ----
extern EvEvent g_evUserPetReturn;  // "UserPet Return" p
extern EvEvent g_evDropItemInfo;   // "EV_DropItemInfo" pp
extern EvEvent g_evAutoLootItem;   // "EV_AutoLootItem" pp
// ---- corpse loot and rolls (network) ----
extern EvEvent g_evC2SLootBodyOne;         // "EV_C2S_LootBody_One" dd: corpse, entry
extern EvEvent g_evC2SLootBodyAll;         // "EV_C2S_LootBody_All" d
extern EvEvent g_evC2SViewDropItem;        // "EV_C2S_ViewDropItem" d
extern EvEvent g_evC2SCancelViewDropItem;  // "EV_C2S_CancelViewDropItem" d
extern EvEvent g_evC2SUserRoll;            // "EV_C2S_UserRoll" dd
extern EvEvent g_evC2SUserCancelRoll;      // "EV_C2S_UserCancelRoll" dd
extern EvEvent g_evC2SCaptainAssign;       // "EV_C2S_CaptainAssign" dds: corpse, entry, member name
extern EvEvent g_evS2CLootBodyOne;         // "EV_S2C_LootBody_One" dd
extern EvEvent g_evS2CLootBodyAll;         // "EV_S2C_LootBody_All" d
extern EvEvent g_evS2CViewDropItem;        // "EV_S2C_ViewDropItem" dm
extern EvEvent g_evS2CGetNimbus;           // "EV_S2C_GetNimbus" dm
extern EvEvent g_evS2CRoll;                // "EV_S2C_Roll" dm
extern EvEvent g_evS2CDropItem;            // "EV_S2C_DropItem" dm: corpse, loot record
// ---- NPC state, doors and flags (network) ----
extern EvEvent g_evS2CNpcBeGrasped;          // "EV_S2C_NpcBeGrasped" dm: NPC, grasping creature id
extern EvEvent g_evS2CNpcAttackFlagChanged;  // "EV_S2C_NpcAttackFlagChanged" dm: NPC, new flag
extern EvEvent g_evS2CDoorOpened;            // "EV_S2C_DoorOpened" d
extern EvEvent g_evS2CDoorClosed;            // "EV_S2C_DoorClosed" d
extern EvEvent g_evS2CStickFlag;             // "EV_S2C_StickFlag" d
// ---- doors and flags (local) ----
extern EvEvent g_evDoorOpened;  // "EV_DoorOpened" p
extern EvEvent g_evDoorClosed;  // "EV_DoorClosed" p
extern EvEvent g_evStickFlag;   // "EV_StickFlag" p
// ---- a user's pet (local) ----
extern EvEvent g_evUpdateUserPetExp;        // "EV_UpdateUserPetExp" pi
extern EvEvent g_evUpdateUserPetEnjoyRate;  // "EV_UpdateUserPetEnjoyRate" pi
extern EvEvent g_evUpdateUserPetDpsArm;     // "EV_UpdateUserPetDpsArm" p
extern EvEvent g_evUpdateUserPetClose;      // "EV_UpdateUserPetClose" p
// ---- pet windows and the pet client (network) ----
extern EvEvent g_evC2SReCallPet;         // "EV_C2S_ReCallPet" d
extern EvEvent g_evC2SPetCommand;        // "EV_C2S_PetCommand" dd
extern EvEvent g_evC2SRenamePet;         // "EV_C2S_RenamePet" s
extern EvEvent g_evC2SRenameSmallPet;    // "EV_C2S_RenameSmallPet" s
extern EvEvent g_evC2SSavePet;           // "EV_C2S_SavePet"
extern EvEvent g_evC2SFreePet;           // "EV_C2S_FreePet" i: slot
extern EvEvent g_evC2SFreeCurrentPet;    // "EV_C2S_FreeCurrentPet"
extern EvEvent g_evC2SCarryPet;          // "EV_C2S_CarryPet" i: slot
extern EvEvent g_evC2SReleasePet;        // "EV_C2S_ReleasePet"
extern EvEvent g_evC2SRecallPet;         // "EV_C2S_RecallPet"
extern EvEvent g_evC2SAddPoint;          // "EV_C2S_AddPoint" i: attribute index
extern EvEvent g_evC2SFeedPet;           // "EV_C2S_FeedPet" di: food item, pet
extern EvEvent g_evC2SPetLoot;           // "EV_C2S_PetLoot" d
extern EvEvent g_evS2CNpcBeTamed;        // "EV_S2C_NpcBeTamed" dd
extern EvEvent g_evS2CPetView;           // "EV_S2C_PetView" d
extern EvEvent g_evS2CPetUpdateSingle;   // "EV_S2C_PetUpdateSingle" ibm
extern EvEvent g_evS2CPetCall;           // "EV_S2C_PetCall" biddb
// ---- pet growth (local) ----
extern EvEvent g_evSevPetLevelUp;  // "SEV_PetLevelUp" di: owner id, 4
extern EvEvent g_evPetCallBack;    // "EV_PetCallBack" db
// ---- pet feeding (network) ----
extern EvEvent g_evS2CCombatPetHungry;  // "EV_S2C_CombatPetHungry" db: owner id, 1
extern EvEvent g_evC2SPetFeedAuto;      // "EV_C2S_PetFeedAuto" iw: pet kind, on or off
extern EvEvent g_evS2CPetFeedAuto;      // "EV_S2C_PetFeedAuto" iw
// ---- taming and pet state (local) ----
extern EvEvent g_evSevNpcBeTamed;       // "SEV_NpcBeTamed" pp
extern EvEvent g_evSevNpcPreBeTamed;    // "SEV_NpcPreBeTamed" pp
extern EvEvent g_evSevPetHpMpChanged;   // "SEV_Pet_HpMpChanged" p
extern EvEvent g_evNpcBeTamedShowLocal;      // "EV_NpcBeTamed_Show" pp
extern EvEvent g_evSevPetLeaveView;     // "SEV_PetLeaveView" pd

// The module's network events and its local ones, each in declaration order.
extern EvEvent* const g_npcNetEvents[];
extern EvEvent* const g_npcLocalEvents[];
extern const int g_npcLocalEventCount;
// The number of network events declared here (the size of g_npcNetEvents).
int GetNpcNetEventCount();
