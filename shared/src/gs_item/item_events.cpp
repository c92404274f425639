#include "shared/gs_item/item_events.h"

EvEvent g_evBagItemUpdate("bag_item_update", "piiiii", ED_LOCAL);
EvEvent g_evBagItemExchangeGrid("bag_item_exchange_grid", "piiiiii", ED_LOCAL);
EvEvent g_evBagItemBeforeRemove("bag_item_before_remove", "piiii", ED_LOCAL);
EvEvent g_evBagItemRemoved("bag_item_removed", "piiiIii", ED_LOCAL);
EvEvent g_evBagItemBeforeAdd("bag_item_before_add", "piiidi", ED_LOCAL);
EvEvent g_evBagItemAdded("bag_item_added", "piiidi", ED_LOCAL);
EvEvent g_evItemUseBegin("item_use_begin", "piiip", ED_LOCAL);
EvEvent g_evItemUseEnd("item_use_end", "piiiip", ED_LOCAL);
EvEvent g_evItemAfterUse("item_after_use", "piiiip", ED_LOCAL);
EvEvent g_evItemCreated("item_created", "p", ED_LOCAL);
EvEvent g_evItemComposeBegin("item_compose_begin", "pw", ED_LOCAL);
EvEvent g_evItemComposeEnd("item_compose_end", "pwi", ED_LOCAL);
EvEvent g_evItemDecompose("item_decompose", "pi", ED_LOCAL);
EvEvent g_evItemIdentifyEnd("item_identify_end", "pddb", ED_LOCAL);
EvEvent g_evItemSmithingEnd("item_smithing_end", "pddddddb", ED_LOCAL);
EvEvent g_evSoulMakeStoneEnd("soul_makestone_end", "pbd", ED_LOCAL);
EvEvent g_evEquipmentItemChanged("equipment item changed", "pii", ED_LOCAL);
EvEvent g_evEquipmentItemEquiped("equipment item equiped", "pii", ED_LOCAL);
EvEvent g_evEquipmentItemUnequiped("equipment item unequiped", "piIi", ED_LOCAL);
EvEvent g_evSoulFlashChanged("soulflash_changed", "pi", ED_LOCAL);
EvEvent g_evSoulFlashEquiped("soulflash_equiped", "pi", ED_LOCAL);
EvEvent g_evSoulFlashUnequiped("soulflash_unequiped", "pIi", ED_LOCAL);

EvEvent g_evSevItemIdentifyResult("sev_item_identify_result", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemSmithingResult("sev_item_smithing_result", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulMakeStoneResult("sev_soul_makestone_result", "bd", ED_SERVER_TO_CLIENT,
                                   GetServerClientEventSet());

EvEvent* const g_itemEvents[] = {
    &g_evBagItemUpdate,  &g_evBagItemExchangeGrid, &g_evBagItemBeforeRemove, &g_evBagItemRemoved,
    &g_evBagItemBeforeAdd, &g_evBagItemAdded,     &g_evItemUseBegin,        &g_evItemUseEnd,
    &g_evItemAfterUse,   &g_evItemCreated,         &g_evItemComposeBegin,    &g_evItemComposeEnd,
    &g_evItemDecompose,  &g_evItemIdentifyEnd,     &g_evItemSmithingEnd,     &g_evSoulMakeStoneEnd,
    &g_evEquipmentItemChanged, &g_evEquipmentItemEquiped, &g_evEquipmentItemUnequiped,
    &g_evSoulFlashChanged, &g_evSoulFlashEquiped, &g_evSoulFlashUnequiped,
};
const int g_itemEventCount = static_cast<int>(sizeof g_itemEvents / sizeof g_itemEvents[0]);

int GetItemNetEventCount() { return 3; }

namespace {
ItemReplySender g_replySender = nullptr;
}  // namespace

void SetItemReplySender(ItemReplySender sender) { g_replySender = sender; }

void SendItemReply(CGameCreature* owner, const EvEvent* ev, int count, const EvArg* args) {
  if (g_replySender) g_replySender(owner, ev, count, args);
}
