// Another player's suit effect: the server's equipment sync of a player the
// client shows (sync command 105) completes or breaks his item suit, and the
// item client puts the suit's effect on his figure or takes it off.
#include <string>

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "game_client/present/present_scene_test_support.h"
#include "game_client/present/present_test_support.h"
#include "gs_item/gs_item_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/item_test_system.h"

namespace presenttest {
namespace {

enum { HELM = 3101, ARMOUR = 3102 };

class SuitEffectTest : public PresentTest {
 protected:
  void SetUp() override {
    m_moreSystems = "item = \"CGsItemCltTest\"\nsync = \"CGameSystemSyncClt\"\n";
    PresentTest::SetUp();
    if (HasFatalFailure()) return;
    PutEffectActor("m/", "eff_suit");
    items = GetGsItemClt();
    ASSERT_NE(items, nullptr) << All();
    ASSERT_NE(GetGsSyncClt(), nullptr) << All();
    suit.ID = 9;
    suit.Items = {HELM, ARMOUR};
    suit.AppearenceEffect = "eff_suit";
    suit.EffectLink = "root";
    classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);
    const struct {
      uint16_t id;
      int type;
    } templates[] = {{HELM, 2}, {ARMOUR, 4}};
    for (const auto& t : templates) {
      CItemClass& c = classes->Add(t.id);
      c.m_ID = t.id;
      c.m_Type = t.type;
      c.m_UseType = 1;
      c.m_Party = ITEM_PARTY_ANY;
      c.m_pSuit = &suit;
    }
  }
  // The server's equipment sync of the creature: its id, then the sync
  // form of a set of worn items with the given templates in their parts.
  void SendEquipment(CGameCreature* creature, std::initializer_list<std::pair<int, uint16_t>> worn) {
    CGameCreature* dresser = NewCreature(0, 0);
    CCreatureEquipments* set = dresser->GetEquipments();
    ASSERT_NE(set, nullptr);
    for (const auto& w : worn) ASSERT_TRUE(set->Equip(items->CreateItem(w.second, 0, 0, 0), false, w.first, 0));
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    p.BeginWrite();
    uint32_t id = static_cast<uint32_t>(creature->GetObjectId());
    p.WriteBytes(&id, 4);
    ASSERT_TRUE(set->SerializeSync(p));
    set->UnequipAll(true, false, 0);
    world->DestroyObject(dresser, true);
    ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    in.LoadForRead(p.GetByteBuffer(), p.GetBytePosition(), p.GetBitBuffer(), p.GetBitPosition());
    EXPECT_TRUE(GetGsSyncClt()->OnCmd(105, &in)) << All();
  }

  CGsItemClt* items = nullptr;
  CTestResTable<CItemClass>* classes = nullptr;
  SItemSuit suit;
};

TEST_F(SuitEffectTest, AnotherPlayersCompletedSuitShowsItsEffectAndABrokenOneTakesItOff) {
  CPresent* global = GetPresent();
  global->SetScene(&presentScene);
  CGameUser* other = NewUser(20, 20);
  NewUser(10, 10);  // the local player, made last
  ASSERT_NE(other, GetUser());
  global->Event_CreatureEnterScene(other, scene);
  CPresentCreature* shown = global->FindPresentCreature(static_cast<uint32_t>(other->GetObjectId()));
  ASSERT_NE(shown, nullptr) << All();
  SendEquipment(other, {{1, HELM}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(shown->GetEffect("eff_suit", 0).pGraph, nullptr) << "half a suit";
  SendEquipment(other, {{1, HELM}, {2, ARMOUR}});
  if (HasFatalFailure()) return;
  EXPECT_NE(shown->GetEffect("eff_suit", 0).pGraph, nullptr) << All();
  EXPECT_EQ(shown->m_strSuitEffect, "eff_suit") << "the figure remembers its suit effect";
  SendEquipment(other, {{2, ARMOUR}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(shown->GetEffect("eff_suit", 0).pGraph, nullptr);
  EXPECT_EQ(shown->m_strSuitEffect, "");
  other->GetEquipments()->UnequipAll(true, false, 0);
  global->SetScene(nullptr);
}

// Two complete suits: the one met first in part order shows its effect.
TEST_F(SuitEffectTest, OfTwoCompleteSuitsTheOneFoundFirstInPartOrderShows) {
  enum { RING = 3103, SHOES = 3104 };
  PutEffectActor("m/", "eff_suit2");
  SItemSuit second;
  second.ID = 8;
  second.Items = {RING, SHOES};
  second.AppearenceEffect = "eff_suit2";
  second.EffectLink = "root";
  for (uint16_t id : {RING, SHOES}) {
    CItemClass& c = classes->Add(id);
    c.m_ID = id;
    c.m_Type = id == RING ? 10 : 9;
    c.m_UseType = 1;
    c.m_Party = ITEM_PARTY_ANY;
    c.m_pSuit = &second;
  }
  CPresent* global = GetPresent();
  global->SetScene(&presentScene);
  CGameUser* other = NewUser(20, 20);
  NewUser(10, 10);  // the local player, made last
  global->Event_CreatureEnterScene(other, scene);
  CPresentCreature* shown = global->FindPresentCreature(static_cast<uint32_t>(other->GetObjectId()));
  ASSERT_NE(shown, nullptr) << All();
  // The first suit in parts 1 and 3, the second in 8 and 9: the first shows.
  SendEquipment(other, {{1, HELM}, {3, ARMOUR}, {8, SHOES}, {9, RING}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(shown->m_strSuitEffect, "eff_suit");
  EXPECT_NE(shown->GetEffect("eff_suit", 0).pGraph, nullptr);
  // The second suit moved to parts 0 and 2, before the first: it shows.
  SendEquipment(other, {{0, SHOES}, {2, RING}, {3, ARMOUR}, {4, HELM}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(shown->m_strSuitEffect, "eff_suit2");
  EXPECT_NE(shown->GetEffect("eff_suit2", 0).pGraph, nullptr);
  other->GetEquipments()->UnequipAll(true, false, 0);
  global->SetScene(nullptr);
}

}  // namespace
}  // namespace presenttest
