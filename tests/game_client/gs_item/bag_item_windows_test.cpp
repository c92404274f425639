// The windows that hold a bag item while they are open (enchant, identify,
// smithing, soul-flash birth, soul-stone compose, gem pick-off), while the
// server changes the bags under them through the item client's messages: an
// update of the item (a new object of the same serial), its removal, and a
// refresh of the whole container that keeps it or puts another item in its
// place. Each window holds the item by its serial: a kept item's hint is
// built from the object the bags hold now, a gone one's from nothing, and
// never from the item that took its place; closing the window unlocks the
// item's slot only while it holds the item (the windows that lock it).
#include <string>
#include <tuple>
#include <vector>

#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_enchant_ui.h"
#include "gs_item/gs_item_identify_ui.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "gs_item/item_operator_clt.h"
#include "item_client_fixture.h"
#include "script/game_script_reg_mgr_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_soul.h"

namespace bag_item_windows_test {
namespace {

using itemclt::ItemClientTest;

// Where the held item lies.
enum { BAG = 0, ROW = 1, COLUMN = 1 };
// Templates: a ring (kind 9, enchantable), a soul-flash seed (67), a soul
// stone (54); the fixture's sword is made smithable.
enum { RING = 510, SEED = 860, STONE = 870 };

enum EWindow { ENCHANT, IDENTIFY, SMITHING, SF_BIRTH, STONE_COMPOSE, GEM_PICK_OFF };

class BagItemWindowsTest : public ItemClientTest,
                           public ::testing::WithParamInterface<std::tuple<EWindow, itemclt::EBagChange>> {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    AddTemplate(RING, 9);
    AddTemplate(SEED, 67);
    AddTemplate(STONE, CUiSoulStoneCompose::STONE_TYPE).m_WeaponType = 1;
    classes->Add(itemclt::SWORD).m_bCanSmithing = true;
    inventory = items->GetUiItem();
    ASSERT_NE(inventory, nullptr);
  }

  // The window opened the way the server opens it, and its slot.
  ui::EvUiWidget* Open(EWindow window) {
    UiLayerWorld* world = GetUiLayerWorld();
    switch (window) {
      case ENCHANT:
        items->Event_ItemEnchantShow(0);
        return items->GetUiItemEnchant()->W(CUiItemEnchant::EW_TARGET);
      case IDENTIFY:
        items->Event_ItemIdentifyShow(0);
        return items->GetUiItemIdentify()->W(CUiItemIdentify::IW_TOOL);
      case SMITHING:
        items->Event_ItemSmithingShow(0);
        return items->GetUiItemSmithing()->W(CUiItemSmithing::WID_TARGET);
      case SF_BIRTH:
        ToggleSFBirthUi();
        return items->GetUiSFBirth()->Seed();
      case STONE_COMPOSE:
        items->Event_SoulStoneComposeShow(0);
        return world ? world->GetSoulStoneCompose()->GetStoneButton(0) : nullptr;
      case GEM_PICK_OFF:
        items->Event_SoulGemmyPickOffShow(0);
        return world ? world->GetGemPickOff()->GetItemButton() : nullptr;
    }
    return nullptr;
  }
  // The item the window takes, put in the bags.
  CItemInstance* GiveFor(EWindow window) {
    switch (window) {
      case ENCHANT: return Give(RING, BAG, ROW, COLUMN);
      case IDENTIFY: return Give(itemclt::POTION, BAG, ROW, COLUMN, 5);
      case SMITHING:
      case GEM_PICK_OFF: return Give(itemclt::SWORD, BAG, ROW, COLUMN);
      case SF_BIRTH: return Give(SEED, BAG, ROW, COLUMN);
      case STONE_COMPOSE: return Give(STONE, BAG, ROW, COLUMN);
    }
    return nullptr;
  }
  // The serial the window holds for its slot.
  uint32_t Held(EWindow window) const {
    UiLayerWorld* world = GetUiLayerWorld();
    switch (window) {
      case ENCHANT: return items->GetUiItemEnchant()->m_TargetSerial;
      case IDENTIFY: return items->GetUiItemIdentify()->m_ToolSerial;
      case SMITHING: return items->GetUiItemSmithing()->m_TargetSerial;
      case SF_BIRTH: return items->GetUiSFBirth()->m_SeedSerial;
      case STONE_COMPOSE: return world->GetSoulStoneCompose()->m_stones[0];
      case GEM_PICK_OFF: return world->GetGemPickOff()->m_item;
    }
    return 0;
  }
  void Close(EWindow window) {
    UiLayerWorld* world = GetUiLayerWorld();
    switch (window) {
      case ENCHANT: items->GetUiItemEnchant()->Hide(); break;
      case IDENTIFY: items->GetUiItemIdentify()->GetFrame()->Hide(); break;
      case SMITHING: items->GetUiItemSmithing()->Hide(); break;
      case SF_BIRTH: items->GetUiSFBirth()->Hide(); break;
      case STONE_COMPOSE: world->GetSoulStoneCompose()->Hide(); break;
      case GEM_PICK_OFF: world->GetGemPickOff()->Hide(); break;
    }
  }
  // The player drags the bag slot onto the window's slot.
  void Drop(ui::EvUiWidget* slot) {
    ui::SUiEvent drag(0);
    drag.Arg1 = reinterpret_cast<uintptr_t>(inventory->GetSlotButton(BAG, ROW, COLUMN));
    slot->m_OnDragInList.Fire(slot, &drag);
  }
  std::string HintOf(const CItemInstance* item) const {
    ui::EvUiRichText hint;
    items->ShowItemHint(hint, user, const_cast<CItemInstance*>(item), nullptr, nullptr, false, false);
    return hint.ToXml();
  }
  // The player rests the mouse on the slot.
  std::string Hover(ui::EvUiWidget* slot) const {
    slot->ShowHint();
    return slot->GetHintRichText().ToXml();
  }
  bool Locked() const { return items->GetItemOperator()->IsGridLocked(BAG, ROW, COLUMN); }
  // The enchant and identify windows take no lock on what they hold.
  static bool Locks(EWindow window) { return window != ENCHANT && window != IDENTIFY; }

  CUiItem* inventory = nullptr;
};

TEST_P(BagItemWindowsTest, TheHeldItemIsLookedUpAgainAfterTheServerChangedTheBags) {
  const EWindow window = std::get<0>(GetParam());
  const itemclt::EBagChange change = std::get<1>(GetParam());
  ui::EvUiWidget* slot = Open(window);
  ASSERT_NE(slot, nullptr);
  CItemInstance* item = GiveFor(window);
  ASSERT_NE(item, nullptr);
  const uint32_t serial = item->m_Serial;
  Drop(slot);
  ASSERT_EQ(Held(window), serial);
  ASSERT_EQ(Locked(), Locks(window));
  const std::string before = Hover(slot);
  ASSERT_EQ(before, HintOf(item));

  // The update binds the item: its hint gains a line.
  ASSERT_NO_FATAL_FAILURE(
      ChangeBagSlot(change, BAG, ROW, COLUMN, [](CItemInstance& changed) { changed.m_Bind = ITEM_BIND_BOUND; }));
  const bool kept = change == itemclt::BAG_UPDATE || change == itemclt::BAG_REFRESH_KEPT;
  CItemInstance* now = user->GetBag()->GetItemBySerial(serial);
  ASSERT_EQ(now != nullptr, kept);
  const CItemInstance* there = user->GetBag()->GetItem(BAG, ROW, COLUMN);
  const std::string after = Hover(slot);
  if (kept) {
    EXPECT_EQ(now->m_Bind, ITEM_BIND_BOUND) << "the server's object replaced the held one";
    EXPECT_NE(HintOf(now), before);
    EXPECT_EQ(after, HintOf(now));
    EXPECT_EQ(Held(window), serial);
  } else if (there) {
    EXPECT_NE(after, HintOf(there)) << "not the hint of the item now in its place";
    EXPECT_NE(Held(window), there->m_Serial);
  }
  const bool lockedBefore = Locked();
  Close(window);
  // Only a slot still holding the item is released: another item at the old
  // place keeps whatever lock it has.
  EXPECT_EQ(Locked(), kept || !Locks(window) ? false : lockedBefore);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<EWindow, itemclt::EBagChange>>& info) {
  static const char* const windows[] = {"Enchant", "Identify", "Smithing", "SoulFlashBirth", "StoneCompose",
                                        "GemPickOff"};
  static const char* const changes[] = {"Update", "Remove", "RefreshKept", "RefreshGone"};
  return std::string(windows[std::get<0>(info.param)]) + changes[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(WindowsAndChanges, BagItemWindowsTest,
                         ::testing::Combine(::testing::Values(ENCHANT, IDENTIFY, SMITHING, SF_BIRTH, STONE_COMPOSE,
                                                              GEM_PICK_OFF),
                                            ::testing::Values(itemclt::BAG_UPDATE, itemclt::BAG_REMOVE,
                                                              itemclt::BAG_REFRESH_KEPT,
                                                              itemclt::BAG_REFRESH_GONE)),
                         CaseName);

}  // namespace
}  // namespace bag_item_windows_test
