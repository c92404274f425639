// The events of the item system. Each is one global definition made before
// main with the name, format and direction its system gives it; the local
// ones carry pointers within the process, the network ones join the set
// "ServerClient" before it is sorted and numbered. A program that numbers
// the set must hold every one of them, or every later remote id shifts:
// the pending declarations module calls GetItemNetEventCount, so wherever
// the set is built this module is linked too.
#pragma once

#include "base/core/ev_event.h"

// ---- bag changes of a creature's container (local) ----
extern EvEvent g_evBagItemUpdate;        // "bag_item_update" piiiii
extern EvEvent g_evBagItemExchangeGrid;  // "bag_item_exchange_grid" piiiiii
extern EvEvent g_evBagItemBeforeRemove;  // "bag_item_before_remove" piiii
extern EvEvent g_evBagItemRemoved;       // "bag_item_removed" piiiIii
extern EvEvent g_evBagItemBeforeAdd;     // "bag_item_before_add" piiidi
extern EvEvent g_evBagItemAdded;         // "bag_item_added" piiidi
// ---- item use and creation (local) ----
extern EvEvent g_evItemUseBegin;   // "item_use_begin" piiip
extern EvEvent g_evItemUseEnd;     // "item_use_end" piiiip
extern EvEvent g_evItemAfterUse;   // "item_after_use" piiiip
extern EvEvent g_evItemCreated;    // "item_created" p
// ---- refinement, smithing and soul stones (local) ----
extern EvEvent g_evItemComposeBegin;  // "item_compose_begin" pw: owner, recipe
extern EvEvent g_evItemComposeEnd;    // "item_compose_end" pwi: owner, recipe, result
extern EvEvent g_evItemDecompose;     // "item_decompose" pi: owner, template level
extern EvEvent g_evItemIdentifyEnd;   // "item_identify_end" pddb: owner, item, tool, result
extern EvEvent g_evItemSmithingEnd;   // "item_smithing_end" pddddddb: owner, six serials, result
extern EvEvent g_evSoulMakeStoneEnd;  // "soul_makestone_end" pbd: owner, made, item id
// ---- equipment and soul flash of a creature (local) ----
extern EvEvent g_evEquipmentItemChanged;    // "equipment item changed" pii
extern EvEvent g_evEquipmentItemEquiped;    // "equipment item equiped" pii
extern EvEvent g_evEquipmentItemUnequiped;  // "equipment item unequiped" piIi
extern EvEvent g_evSoulFlashChanged;        // "soulflash_changed" pi
extern EvEvent g_evSoulFlashEquiped;        // "soulflash_equiped" pi
extern EvEvent g_evSoulFlashUnequiped;      // "soulflash_unequiped" pIi
extern EvEvent g_evSoulFlashBirthBegin;     // "soulflash_birth_begin" pd: owner, template
extern EvEvent g_evSoulFlashBirthEnd;       // "soulflash_birth_end" pdd: owner, template, serial
extern EvEvent g_evSoulFlashPracticeBegin;  // "soulflash_practice_begin" p
extern EvEvent g_evSoulFlashPracticeEnd;    // "soulflash_practice_end" pb
// Defined for listeners; no code of this program raises them.
extern EvEvent g_evItemIdentifyBegin;       // "item_identify_begin" pdd
extern EvEvent g_evItemSmithingBegin;       // "item_smithing_begin" pdddddd
extern EvEvent g_evSoulMakeStoneBegin;      // "soul_makestone_begin" p
extern EvEvent g_evSoulFlashCombatBegin;    // "soulflash_combat_begin" p
extern EvEvent g_evSoulFlashCombatEnd;      // "soulflash_combat_end" p
extern EvEvent g_evSoulFlashCombatHit;      // "soulflash_combat_hit" pd
// ---- the inventory window's clicks and drops (local) ----
// The last argument points to a "handled" byte: a listener that sets it
// takes the click or drop over and the window does nothing further.
extern EvEvent g_evCevItemLClicked;  // "cev_item_l_clicked" pp: item, handled
extern EvEvent g_evCevItemRClicked;  // "cev_item_r_clicked" pp: item, handled
extern EvEvent g_evCevItemLDragIn;   // "cev_item_l_drag_in" iiip: bag, row, column, handled

extern EvEvent* const g_itemEvents[];
extern const int g_itemEventCount;

// ---- requests (set "ServerClient", client to server) ----
extern EvEvent g_evCevDeleteAItem;  // "cev_delete_a_item" ccc
extern EvEvent g_evCevLockAItem;  // "cev_lock_a_item" ccc
extern EvEvent g_evCevMoveItems;  // "cev_move_items" cccccc
extern EvEvent g_evCevDivideAItem;  // "cev_divide_a_item" ccccccc
extern EvEvent g_evCevUseAItem;  // "cev_use_a_item" cccmd
extern EvEvent g_evCevStopUseAItem;  // "cev_stop_use_a_item" d
extern EvEvent g_evCevEquipAItem;  // "cev_equip_a_item" ccccd
extern EvEvent g_evCevUnequipAItem;  // "cev_unequip_a_item" cccc
extern EvEvent g_evCevEquipSoulflash;  // "cev_equip_soulflash" d
extern EvEvent g_evCevUnequipSoulflash;  // "cev_unequip_soulflash" 
extern EvEvent g_evCevItemIdentify;  // "cev_item_identify" dd
extern EvEvent g_evCevItemStopIdentify;  // "cev_item_stop_identify" 
extern EvEvent g_evCevItemSmithing;  // "cev_item_smithing" dddddd
extern EvEvent g_evCevItemStopSmithing;  // "cev_item_stop_smithing" 
extern EvEvent g_evCevSoulMakestone;  // "cev_soul_makestone" i
extern EvEvent g_evCevSoulStopMakestone;  // "cev_soul_stop_makestone" 
extern EvEvent g_evCevSoulStonecompose;  // "cev_soul_stonecompose" dddd
extern EvEvent g_evCevItemSoulBind;  // "CEV_ITEM_SOUL_BIND" ddb
extern EvEvent g_evCevItemCancelDatelimit;  // "CEV_ITEM_CANCEL_DATELIMIT" dd
extern EvEvent g_evCevItemGreenToBlue;  // "cev_item_green_to_blue" cccccc
extern EvEvent g_evCevItemGemmy;  // "cev_item_gemmy" cccccc
extern EvEvent g_evCevItemGemmyPickoff;  // "cev_item_gemmy_pickoff" d
extern EvEvent g_evCevItemRandomsfattrib;  // "cev_item_randomsfattrib" dd
extern EvEvent g_evCevItemAddhole;  // "cev_item_addhole" dd
extern EvEvent g_evCevItemEnchant;  // "cev_item_enchant" ddd
extern EvEvent g_evCevItemEnchantClear;  // "cev_item_enchant_clear" dd
extern EvEvent g_evCevItemBulletinTo;  // "cev_item_bulletin_to" cccss
extern EvEvent g_evCevItemSmallpetPointsClear;  // "cev_item_smallpet_points_clear" d
extern EvEvent g_evCevItemCompose;  // "cev_item_compose" w
extern EvEvent g_evCevItemStopCompose;  // "cev_item_stop_compose" 
extern EvEvent g_evCevItemDecompose;  // "cev_item_decompose" cccd
extern EvEvent g_evCevItemSethomeResponse;  // "cev_item_sethome_response" d
extern EvEvent g_evCevItemCallfriendUse;  // "cev_item_callfriend_use" cccs
extern EvEvent g_evCevItemCallfriendResponse;  // "cev_item_callfriend_response" sdffb
extern EvEvent g_evCevItemSeeEquipment;  // "cev_item_see_equipment" d
extern EvEvent g_evCevSoulflashBirth;  // "cev_soulflash_birth" d
extern EvEvent g_evCevSoulflashPractice;  // "cev_soulflash_practice" 
extern EvEvent g_evCevSoulflashBegincombat;  // "cev_soulflash_begincombat" 

// ---- notifications (set "ServerClient", server to client) ----
extern EvEvent g_evSevBagItemUpdate;  // "sev_bag_item_update" ccccm
extern EvEvent g_evSevBagItemExchangeGrid;  // "sev_bag_item_exchange_grid" cccccc
extern EvEvent g_evSevBagItemRemoved;  // "sev_bag_item_removed" ccc
extern EvEvent g_evSevBagItemAdded;  // "sev_bag_item_added" ccccm
extern EvEvent g_evSevEquipmentChanged;  // "sev_equipment_changed" im
extern EvEvent g_evSevEquipmentEquiped;  // "sev_equipment_equiped" im
extern EvEvent g_evSevEquipmentUnequiped;  // "sev_equipment_unequiped" i
extern EvEvent g_evSevSoulflashChanged;  // "sev_soulflash_changed" m
extern EvEvent g_evSevSoulflashEquiped;  // "sev_soulflash_equiped" m
extern EvEvent g_evSevSoulflashUnequiped;  // "sev_soulflash_unequiped" 
extern EvEvent g_evSevSfBirthBegin;  // "sev_sf_birth_begin" 
extern EvEvent g_evSevSfBirthEnd;  // "sev_sf_birth_end" b
extern EvEvent g_evSevSfPracticeBegin;  // "sev_sf_practice_begin" 
extern EvEvent g_evSevSfPracticeEnd;  // "sev_sf_practice_end" b
extern EvEvent g_evSevSoulflashCombatbegin;  // "sev_soulflash_combatbegin" 
extern EvEvent g_evSevSoulflashCombatend;  // "sev_soulflash_combatend" 
extern EvEvent g_evSevItemUseBegin;  // "sev_item_use_begin" iiim
extern EvEvent g_evSevItemUseEnd;  // "sev_item_use_end" iiiib
extern EvEvent g_evSevItemEnchantShow;  // "sev_item_enchant_show" d
extern EvEvent g_evSevItemEnchantResult;  // "sev_item_enchant_result" b
extern EvEvent g_evSevItemIdentifyShow;  // "sev_item_identify_show" d
extern EvEvent g_evSevItemIdentifyResult;  // "sev_item_identify_result" b
extern EvEvent g_evSevItemSmithingShow;  // "sev_item_smithing_show" d
extern EvEvent g_evSevItemSmithingResult;  // "sev_item_smithing_result" b
extern EvEvent g_evSevSoulMakestoneShow;  // "sev_soul_makestone_show" d
extern EvEvent g_evSevSoulMakeStoneResult;  // "sev_soul_makestone_result" bd
extern EvEvent g_evSevSoulStonecomposeShow;  // "sev_soul_stonecompose_show" d
extern EvEvent g_evSevSoulStonecomposeResult;  // "sev_soul_stonecompose_result" d
extern EvEvent g_evSevSoulGemmypickoffShow;  // "sev_soul_gemmypickoff_show" d
extern EvEvent g_evSevSoulGemmypickoffResult;  // "sev_soul_gemmypickoff_result" 
extern EvEvent g_evSevSoulFlashbirthShow;  // "sev_soul_flashbirth_show" d
extern EvEvent g_evSevSoulflashCombatHit;  // "sev_soulflash_combat_hit" m
extern EvEvent g_evSevItemComposeList;  // "sev_item_compose_list" dm
extern EvEvent g_evSevItemComposeBegin;  // "sev_item_compose_begin" w
extern EvEvent g_evSevItemComposeEnd;  // "sev_item_compose_end" wid
extern EvEvent g_evSevItemSethomeRequest;  // "sev_item_sethome_request" d
extern EvEvent g_evSevItemCallfriendRequest;  // "sev_item_callfriend_request" sdff
extern EvEvent g_evSevItemOtherEquipmentData;  // "sev_item_other_equipment_data" dm
extern EvEvent g_evSevItemRefreshContainer;  // "sev_item_refresh_container" m
extern EvEvent g_evSevItemRefreshEquipment;  // "sev_item_refresh_equipment" m

extern EvEvent* const g_itemNetEvents[];

// The number of network events declared here (78). Calling it keeps this
// module, and with it the declarations, wherever the set is numbered.
int GetItemNetEventCount();

// The replies are the server's half of the timed operations: they go to the
// sender set here, never onto the client's connection. Without one they are
// dropped. Tests and the loopback server set one to read them.
class CGameCreature;
typedef void (*ItemReplySender)(CGameCreature* owner, const EvEvent* ev, int count, const EvArg* args);
void SetItemReplySender(ItemReplySender sender);
void SendItemReply(CGameCreature* owner, const EvEvent* ev, int count, const EvArg* args);
