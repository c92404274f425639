#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/core/ev_event.h"
#include "shared/event/pending_net_events.h"
#include "shared/gs_item/item_events.h"

namespace {

// Every network event of the item system with its format and direction, in
// the order the module defines them.
struct SNetCase {
  const char* name;
  const char* format;
  uint32_t flags;
};
const SNetCase kNetCases[] = {
      {"cev_delete_a_item", "ccc", ED_CLIENT_TO_SERVER},
      {"cev_lock_a_item", "ccc", ED_CLIENT_TO_SERVER},
      {"cev_move_items", "cccccc", ED_CLIENT_TO_SERVER},
      {"cev_divide_a_item", "ccccccc", ED_CLIENT_TO_SERVER},
      {"cev_use_a_item", "cccmd", ED_CLIENT_TO_SERVER},
      {"cev_stop_use_a_item", "d", ED_CLIENT_TO_SERVER},
      {"cev_equip_a_item", "ccccd", ED_CLIENT_TO_SERVER},
      {"cev_unequip_a_item", "cccc", ED_CLIENT_TO_SERVER},
      {"cev_equip_soulflash", "d", ED_CLIENT_TO_SERVER},
      {"cev_unequip_soulflash", "", ED_CLIENT_TO_SERVER},
      {"cev_item_identify", "dd", ED_CLIENT_TO_SERVER},
      {"cev_item_stop_identify", "", ED_CLIENT_TO_SERVER},
      {"cev_item_smithing", "dddddd", ED_CLIENT_TO_SERVER},
      {"cev_item_stop_smithing", "", ED_CLIENT_TO_SERVER},
      {"cev_soul_makestone", "i", ED_CLIENT_TO_SERVER},
      {"cev_soul_stop_makestone", "", ED_CLIENT_TO_SERVER},
      {"cev_soul_stonecompose", "dddd", ED_CLIENT_TO_SERVER},
      {"CEV_ITEM_SOUL_BIND", "ddb", ED_CLIENT_TO_SERVER},
      {"CEV_ITEM_CANCEL_DATELIMIT", "dd", ED_CLIENT_TO_SERVER},
      {"cev_item_green_to_blue", "cccccc", ED_CLIENT_TO_SERVER},
      {"cev_item_gemmy", "cccccc", ED_CLIENT_TO_SERVER},
      {"cev_item_gemmy_pickoff", "d", ED_CLIENT_TO_SERVER},
      {"cev_item_randomsfattrib", "dd", ED_CLIENT_TO_SERVER},
      {"cev_item_addhole", "dd", ED_CLIENT_TO_SERVER},
      {"cev_item_enchant", "ddd", ED_CLIENT_TO_SERVER},
      {"cev_item_enchant_clear", "dd", ED_CLIENT_TO_SERVER},
      {"cev_item_bulletin_to", "cccss", ED_CLIENT_TO_SERVER},
      {"cev_item_smallpet_points_clear", "d", ED_CLIENT_TO_SERVER},
      {"cev_item_compose", "w", ED_CLIENT_TO_SERVER},
      {"cev_item_stop_compose", "", ED_CLIENT_TO_SERVER},
      {"cev_item_decompose", "cccd", ED_CLIENT_TO_SERVER},
      {"cev_item_sethome_response", "d", ED_CLIENT_TO_SERVER},
      {"cev_item_callfriend_use", "cccs", ED_CLIENT_TO_SERVER},
      {"cev_item_callfriend_response", "sdffb", ED_CLIENT_TO_SERVER},
      {"cev_item_see_equipment", "d", ED_CLIENT_TO_SERVER},
      {"cev_soulflash_birth", "d", ED_CLIENT_TO_SERVER},
      {"cev_soulflash_practice", "", ED_CLIENT_TO_SERVER},
      {"cev_soulflash_begincombat", "", ED_CLIENT_TO_SERVER},
      {"sev_bag_item_update", "ccccm", ED_SERVER_TO_CLIENT},
      {"sev_bag_item_exchange_grid", "cccccc", ED_SERVER_TO_CLIENT},
      {"sev_bag_item_removed", "ccc", ED_SERVER_TO_CLIENT},
      {"sev_bag_item_added", "ccccm", ED_SERVER_TO_CLIENT},
      {"sev_equipment_changed", "im", ED_SERVER_TO_CLIENT},
      {"sev_equipment_equiped", "im", ED_SERVER_TO_CLIENT},
      {"sev_equipment_unequiped", "i", ED_SERVER_TO_CLIENT},
      {"sev_soulflash_changed", "m", ED_SERVER_TO_CLIENT},
      {"sev_soulflash_equiped", "m", ED_SERVER_TO_CLIENT},
      {"sev_soulflash_unequiped", "", ED_SERVER_TO_CLIENT},
      {"sev_sf_birth_begin", "", ED_SERVER_TO_CLIENT},
      {"sev_sf_birth_end", "b", ED_SERVER_TO_CLIENT},
      {"sev_sf_practice_begin", "", ED_SERVER_TO_CLIENT},
      {"sev_sf_practice_end", "b", ED_SERVER_TO_CLIENT},
      {"sev_soulflash_combatbegin", "", ED_SERVER_TO_CLIENT},
      {"sev_soulflash_combatend", "", ED_SERVER_TO_CLIENT},
      {"sev_item_use_begin", "iiim", ED_SERVER_TO_CLIENT},
      {"sev_item_use_end", "iiiib", ED_SERVER_TO_CLIENT},
      {"sev_item_enchant_show", "d", ED_SERVER_TO_CLIENT},
      {"sev_item_enchant_result", "b", ED_SERVER_TO_CLIENT},
      {"sev_item_identify_show", "d", ED_SERVER_TO_CLIENT},
      {"sev_item_identify_result", "b", ED_SERVER_TO_CLIENT},
      {"sev_item_smithing_show", "d", ED_SERVER_TO_CLIENT},
      {"sev_item_smithing_result", "b", ED_SERVER_TO_CLIENT},
      {"sev_soul_makestone_show", "d", ED_SERVER_TO_CLIENT},
      {"sev_soul_makestone_result", "bd", ED_SERVER_TO_CLIENT},
      {"sev_soul_stonecompose_show", "d", ED_SERVER_TO_CLIENT},
      {"sev_soul_stonecompose_result", "d", ED_SERVER_TO_CLIENT},
      {"sev_soul_gemmypickoff_show", "d", ED_SERVER_TO_CLIENT},
      {"sev_soul_gemmypickoff_result", "", ED_SERVER_TO_CLIENT},
      {"sev_soul_flashbirth_show", "d", ED_SERVER_TO_CLIENT},
      {"sev_soulflash_combat_hit", "m", ED_SERVER_TO_CLIENT},
      {"sev_item_compose_list", "dm", ED_SERVER_TO_CLIENT},
      {"sev_item_compose_begin", "w", ED_SERVER_TO_CLIENT},
      {"sev_item_compose_end", "wid", ED_SERVER_TO_CLIENT},
      {"sev_item_sethome_request", "d", ED_SERVER_TO_CLIENT},
      {"sev_item_callfriend_request", "sdff", ED_SERVER_TO_CLIENT},
      {"sev_item_other_equipment_data", "dm", ED_SERVER_TO_CLIENT},
      {"sev_item_refresh_container", "m", ED_SERVER_TO_CLIENT},
      {"sev_item_refresh_equipment", "m", ED_SERVER_TO_CLIENT},
};

TEST(ItemEvents, EveryNetworkEventJoinsTheSetWithItsFormatAndDirection) {
  const int count = static_cast<int>(sizeof kNetCases / sizeof kNetCases[0]);
  ASSERT_EQ(count, 78);
  ASSERT_EQ(GetItemNetEventCount(), count);
  for (int i = 0; i < count; ++i) {
    const SNetCase& c = kNetCases[i];
    const EvEvent* ev = EvEvent::Find(c.name);
    ASSERT_NE(ev, nullptr) << c.name;
    EXPECT_EQ(ev, g_itemNetEvents[i]) << c.name;
    EXPECT_STREQ(ev->GetFormat(), c.format) << c.name;
    EXPECT_EQ(ev->GetFlags(), c.flags) << c.name;
    EXPECT_EQ(ev->GetEventSet(), GetServerClientEventSet()) << c.name;
  }
  EXPECT_FALSE(EvEvent::HasDefinitionError()) << EvEvent::GetDefinitionError();
}

TEST(ItemEvents, NoEventIsDefinedTwiceAndTheLocalOnesStayOutOfTheSet) {
  std::set<std::string> names;
  for (int i = 0; i < GetItemNetEventCount(); ++i)
    EXPECT_TRUE(names.insert(g_itemNetEvents[i]->GetName()).second) << g_itemNetEvents[i]->GetName();
  for (int i = 0; i < g_itemEventCount; ++i) {
    EXPECT_TRUE(names.insert(g_itemEvents[i]->GetName()).second) << g_itemEvents[i]->GetName();
    EXPECT_EQ(g_itemEvents[i]->GetEventSet(), nullptr) << g_itemEvents[i]->GetName();
  }
  EXPECT_EQ(g_itemEventCount, 35);
  // The pending declarations hold none of the item system's events (nor any
  // other module's, now).
  EXPECT_EQ(GetPendingNetEventCount(), 0);
  EXPECT_EQ(EvEvent::Find("cev_unequip_soulflash"), &g_evCevUnequipSoulflash);
  EXPECT_EQ(EvEvent::Find("sev_soulflash_unequiped"), &g_evSevSoulflashUnequiped);
}

}  // namespace
