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
EvEvent g_evSoulFlashBirthBegin("soulflash_birth_begin", "pd", ED_LOCAL);
EvEvent g_evSoulFlashBirthEnd("soulflash_birth_end", "pdd", ED_LOCAL);
EvEvent g_evSoulFlashPracticeBegin("soulflash_practice_begin", "p", ED_LOCAL);
EvEvent g_evSoulFlashPracticeEnd("soulflash_practice_end", "pb", ED_LOCAL);
EvEvent g_evItemIdentifyBegin("item_identify_begin", "pdd", ED_LOCAL);
EvEvent g_evItemSmithingBegin("item_smithing_begin", "pdddddd", ED_LOCAL);
EvEvent g_evSoulMakeStoneBegin("soul_makestone_begin", "p", ED_LOCAL);
EvEvent g_evSoulFlashCombatBegin("soulflash_combat_begin", "p", ED_LOCAL);
EvEvent g_evSoulFlashCombatEnd("soulflash_combat_end", "p", ED_LOCAL);
EvEvent g_evSoulFlashCombatHit("soulflash_combat_hit", "pd", ED_LOCAL);
EvEvent g_evCevItemLClicked("cev_item_l_clicked", "pp", ED_LOCAL);
EvEvent g_evCevItemRClicked("cev_item_r_clicked", "pp", ED_LOCAL);
EvEvent g_evCevItemLDragIn("cev_item_l_drag_in", "iiip", ED_LOCAL);

EvEvent g_evCevDeleteAItem("cev_delete_a_item", "ccc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevLockAItem("cev_lock_a_item", "ccc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevMoveItems("cev_move_items", "cccccc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevDivideAItem("cev_divide_a_item", "ccccccc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevUseAItem("cev_use_a_item", "cccmd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevStopUseAItem("cev_stop_use_a_item", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevEquipAItem("cev_equip_a_item", "ccccd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevUnequipAItem("cev_unequip_a_item", "cccc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevEquipSoulflash("cev_equip_soulflash", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevUnequipSoulflash("cev_unequip_soulflash", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemIdentify("cev_item_identify", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemStopIdentify("cev_item_stop_identify", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemSmithing("cev_item_smithing", "dddddd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemStopSmithing("cev_item_stop_smithing", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSoulMakestone("cev_soul_makestone", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSoulStopMakestone("cev_soul_stop_makestone", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSoulStonecompose("cev_soul_stonecompose", "dddd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemSoulBind("CEV_ITEM_SOUL_BIND", "ddb", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemCancelDatelimit("CEV_ITEM_CANCEL_DATELIMIT", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemGreenToBlue("cev_item_green_to_blue", "cccccc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemGemmy("cev_item_gemmy", "cccccc", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemGemmyPickoff("cev_item_gemmy_pickoff", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemRandomsfattrib("cev_item_randomsfattrib", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemAddhole("cev_item_addhole", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemEnchant("cev_item_enchant", "ddd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemEnchantClear("cev_item_enchant_clear", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemBulletinTo("cev_item_bulletin_to", "cccss", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemSmallpetPointsClear("cev_item_smallpet_points_clear", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemCompose("cev_item_compose", "w", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemStopCompose("cev_item_stop_compose", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemDecompose("cev_item_decompose", "cccd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemSethomeResponse("cev_item_sethome_response", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemCallfriendUse("cev_item_callfriend_use", "cccs", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemCallfriendResponse("cev_item_callfriend_response", "sdffb", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevItemSeeEquipment("cev_item_see_equipment", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSoulflashBirth("cev_soulflash_birth", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSoulflashPractice("cev_soulflash_practice", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSoulflashBegincombat("cev_soulflash_begincombat", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());

EvEvent g_evSevBagItemUpdate("sev_bag_item_update", "ccccm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevBagItemExchangeGrid("sev_bag_item_exchange_grid", "cccccc", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevBagItemRemoved("sev_bag_item_removed", "ccc", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevBagItemAdded("sev_bag_item_added", "ccccm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevEquipmentChanged("sev_equipment_changed", "im", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevEquipmentEquiped("sev_equipment_equiped", "im", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevEquipmentUnequiped("sev_equipment_unequiped", "i", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulflashChanged("sev_soulflash_changed", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulflashEquiped("sev_soulflash_equiped", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulflashUnequiped("sev_soulflash_unequiped", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSfBirthBegin("sev_sf_birth_begin", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSfBirthEnd("sev_sf_birth_end", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSfPracticeBegin("sev_sf_practice_begin", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSfPracticeEnd("sev_sf_practice_end", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulflashCombatbegin("sev_soulflash_combatbegin", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulflashCombatend("sev_soulflash_combatend", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemUseBegin("sev_item_use_begin", "iiim", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemUseEnd("sev_item_use_end", "iiiib", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemEnchantShow("sev_item_enchant_show", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemEnchantResult("sev_item_enchant_result", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemIdentifyShow("sev_item_identify_show", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemIdentifyResult("sev_item_identify_result", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemSmithingShow("sev_item_smithing_show", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemSmithingResult("sev_item_smithing_result", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulMakestoneShow("sev_soul_makestone_show", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulMakeStoneResult("sev_soul_makestone_result", "bd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulStonecomposeShow("sev_soul_stonecompose_show", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulStonecomposeResult("sev_soul_stonecompose_result", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulGemmypickoffShow("sev_soul_gemmypickoff_show", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulGemmypickoffResult("sev_soul_gemmypickoff_result", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulFlashbirthShow("sev_soul_flashbirth_show", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevSoulflashCombatHit("sev_soulflash_combat_hit", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemComposeList("sev_item_compose_list", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemComposeBegin("sev_item_compose_begin", "w", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemComposeEnd("sev_item_compose_end", "wid", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemSethomeRequest("sev_item_sethome_request", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemCallfriendRequest("sev_item_callfriend_request", "sdff", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemOtherEquipmentData("sev_item_other_equipment_data", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemRefreshContainer("sev_item_refresh_container", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevItemRefreshEquipment("sev_item_refresh_equipment", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

EvEvent* const g_itemEvents[] = {
    &g_evBagItemUpdate,  &g_evBagItemExchangeGrid, &g_evBagItemBeforeRemove, &g_evBagItemRemoved,
    &g_evBagItemBeforeAdd, &g_evBagItemAdded,     &g_evItemUseBegin,        &g_evItemUseEnd,
    &g_evItemAfterUse,   &g_evItemCreated,         &g_evItemComposeBegin,    &g_evItemComposeEnd,
    &g_evItemDecompose,  &g_evItemIdentifyEnd,     &g_evItemSmithingEnd,     &g_evSoulMakeStoneEnd,
    &g_evEquipmentItemChanged, &g_evEquipmentItemEquiped, &g_evEquipmentItemUnequiped,
    &g_evSoulFlashChanged, &g_evSoulFlashEquiped, &g_evSoulFlashUnequiped,
    &g_evSoulFlashBirthBegin, &g_evSoulFlashBirthEnd, &g_evSoulFlashPracticeBegin,
    &g_evSoulFlashPracticeEnd, &g_evItemIdentifyBegin, &g_evItemSmithingBegin,
    &g_evSoulMakeStoneBegin, &g_evSoulFlashCombatBegin, &g_evSoulFlashCombatEnd,
    &g_evSoulFlashCombatHit, &g_evCevItemLClicked, &g_evCevItemRClicked, &g_evCevItemLDragIn,
};
const int g_itemEventCount = static_cast<int>(sizeof g_itemEvents / sizeof g_itemEvents[0]);

EvEvent* const g_itemNetEvents[] = {
    &g_evCevDeleteAItem,
    &g_evCevLockAItem,
    &g_evCevMoveItems,
    &g_evCevDivideAItem,
    &g_evCevUseAItem,
    &g_evCevStopUseAItem,
    &g_evCevEquipAItem,
    &g_evCevUnequipAItem,
    &g_evCevEquipSoulflash,
    &g_evCevUnequipSoulflash,
    &g_evCevItemIdentify,
    &g_evCevItemStopIdentify,
    &g_evCevItemSmithing,
    &g_evCevItemStopSmithing,
    &g_evCevSoulMakestone,
    &g_evCevSoulStopMakestone,
    &g_evCevSoulStonecompose,
    &g_evCevItemSoulBind,
    &g_evCevItemCancelDatelimit,
    &g_evCevItemGreenToBlue,
    &g_evCevItemGemmy,
    &g_evCevItemGemmyPickoff,
    &g_evCevItemRandomsfattrib,
    &g_evCevItemAddhole,
    &g_evCevItemEnchant,
    &g_evCevItemEnchantClear,
    &g_evCevItemBulletinTo,
    &g_evCevItemSmallpetPointsClear,
    &g_evCevItemCompose,
    &g_evCevItemStopCompose,
    &g_evCevItemDecompose,
    &g_evCevItemSethomeResponse,
    &g_evCevItemCallfriendUse,
    &g_evCevItemCallfriendResponse,
    &g_evCevItemSeeEquipment,
    &g_evCevSoulflashBirth,
    &g_evCevSoulflashPractice,
    &g_evCevSoulflashBegincombat,
    &g_evSevBagItemUpdate,
    &g_evSevBagItemExchangeGrid,
    &g_evSevBagItemRemoved,
    &g_evSevBagItemAdded,
    &g_evSevEquipmentChanged,
    &g_evSevEquipmentEquiped,
    &g_evSevEquipmentUnequiped,
    &g_evSevSoulflashChanged,
    &g_evSevSoulflashEquiped,
    &g_evSevSoulflashUnequiped,
    &g_evSevSfBirthBegin,
    &g_evSevSfBirthEnd,
    &g_evSevSfPracticeBegin,
    &g_evSevSfPracticeEnd,
    &g_evSevSoulflashCombatbegin,
    &g_evSevSoulflashCombatend,
    &g_evSevItemUseBegin,
    &g_evSevItemUseEnd,
    &g_evSevItemEnchantShow,
    &g_evSevItemEnchantResult,
    &g_evSevItemIdentifyShow,
    &g_evSevItemIdentifyResult,
    &g_evSevItemSmithingShow,
    &g_evSevItemSmithingResult,
    &g_evSevSoulMakestoneShow,
    &g_evSevSoulMakeStoneResult,
    &g_evSevSoulStonecomposeShow,
    &g_evSevSoulStonecomposeResult,
    &g_evSevSoulGemmypickoffShow,
    &g_evSevSoulGemmypickoffResult,
    &g_evSevSoulFlashbirthShow,
    &g_evSevSoulflashCombatHit,
    &g_evSevItemComposeList,
    &g_evSevItemComposeBegin,
    &g_evSevItemComposeEnd,
    &g_evSevItemSethomeRequest,
    &g_evSevItemCallfriendRequest,
    &g_evSevItemOtherEquipmentData,
    &g_evSevItemRefreshContainer,
    &g_evSevItemRefreshEquipment,
};

int GetItemNetEventCount() { return static_cast<int>(sizeof g_itemNetEvents / sizeof g_itemNetEvents[0]); }

namespace {
ItemReplySender g_replySender = nullptr;
}  // namespace

void SetItemReplySender(ItemReplySender sender) { g_replySender = sender; }

void SendItemReply(CGameCreature* owner, const EvEvent* ev, int count, const EvArg* args) {
  if (g_replySender) g_replySender(owner, ev, count, args);
}
