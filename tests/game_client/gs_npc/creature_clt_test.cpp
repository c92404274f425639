// The client's creature system: the server's illusion-item update stored on
// the local player (the item id cut to its low 16 bits) with the attribute
// panel told, and nothing without a player.
#include <string>

#include "game_client/gs_item/item_client_fixture.h"
#include "gs_npc/gs_creature_clt.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"

namespace {

class CreatureCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr);
  }
  // The update as the event table delivers it: one word per argument.
  void Deliver(uint32_t itemId, uint32_t used, uint32_t day) {
    const EvEventHandler* handler = CGsCreatureClt::ms_classType.FindHandler(&g_evIllusionItemUpdate);
    ASSERT_NE(handler, nullptr);
    const uintptr_t words[8] = {itemId, used, day};
    handler->m_pfn(&system, words);
  }
  // The attribute panel's day count, which the update refills.
  ui::EvUiWidget* TransNum() const {
    UiLayerWorld* world = GetUiLayerWorld();
    return world ? world->GetAttributePanel().GetWidget(CUiCharacterAttrib::W_TRANS_NUM) : nullptr;
  }
  int RefreshCalls() const {
    ui::EvUiWidget* w = TransNum();
    const int refreshed = w && w->getText() != "stale" ? 1 : 0;
    if (w) w->SetText("stale");
    return refreshed;
  }
  CGsCreatureClt system;
};

TEST_F(CreatureCltTest, TheIllusionUpdateIsStoredOnThePlayerWithTheItemIdCutTo16Bits) {
  MakeLocalUser();
  clienttest::SetWorldLayerPresent(true);
  const struct {
    uint32_t itemId, used, day;
    uint16_t storedId;
  } cases[] = {{5002, 1, 1765000000u, 5002}, {0x12345, 3, 7, 0x2345}, {0xffffffffu, 255, 0, 0xffff}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.itemId);
    RefreshCalls();
    Deliver(c.itemId, c.used, c.day);
    EXPECT_EQ(user->m_illItem, c.storedId);
    EXPECT_EQ(user->m_illTNum, c.used);
    EXPECT_EQ(static_cast<uint32_t>(user->m_illTNumT), c.day);
    EXPECT_EQ(RefreshCalls(), 1);
  }
  clienttest::SetWorldLayerPresent(false);
}

TEST_F(CreatureCltTest, WithoutAPlayerTheUpdateChangesNothing) {
  RefreshCalls();
  Deliver(5002, 1, 99);
  EXPECT_EQ(RefreshCalls(), 0);
  CGameUser* player = MakeLocalUser();
  EXPECT_EQ(player->m_illItem, 0);
  EXPECT_EQ(player->m_illTNumT, 0);
}

}  // namespace
