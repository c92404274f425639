// The events of the item system. Each is one global definition made before
// main with the name, format and direction its system gives it; the local
// ones carry pointers within the process. Later item modules add theirs to
// this module. The list below walks them all; referring to it keeps the
// module, and with it the definitions, in every program that links items.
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

extern EvEvent* const g_itemEvents[];
extern const int g_itemEventCount;

// ---- the server's replies to the owner (set "ServerClient", server to client) ----
extern EvEvent g_evSevItemIdentifyResult;   // "sev_item_identify_result" b
extern EvEvent g_evSevItemSmithingResult;   // "sev_item_smithing_result" b
extern EvEvent g_evSevSoulMakeStoneResult;  // "sev_soul_makestone_result" bd

// The number of network events declared here (3). Calling it keeps this
// module, and with it the declarations, wherever the set is numbered.
int GetItemNetEventCount();

// The replies are the server's half of the timed operations: they go to the
// sender set here, never onto the client's connection. Without one they are
// dropped. Tests and the loopback server set one to read them.
class CGameCreature;
typedef void (*ItemReplySender)(CGameCreature* owner, const EvEvent* ev, int count, const EvArg* args);
void SetItemReplySender(ItemReplySender sender);
void SendItemReply(CGameCreature* owner, const EvEvent* ev, int count, const EvArg* args);
