// The loot window drawn by the client's UI engine on the Direct3D 8 device's
// gl back end over the sample UI and the built sample pictures, and read
// back: an item entry shows its item's icon and a gold entry the gold
// coin, at the places the window gives them; a hidden place shows neither.
// The colours are worked out here from the way the sample pictures are made.
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "item_gl_client.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "gs_npc/ui_loot_body.h"
#include "ui/ui_main.h"

namespace loot_body_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;

const char kMessages[] =
    "STRID,LAN\nfont_title,Title\nfont_s_18,18\nfont_s_12,12\nmsg_mail_const_gold,g\nmsg_mail_const_silver,s\n"
    "msg_mail_const_bronze,c\n";

class GlLootClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    clienttest::Put("local/chs/language/message.csv", kMessages);
    if (!StartItems()) return false;
    MakeLocalUser();
    return true;
  }
  CTestResTable<CItemClass>* Classes() { return classes; }
  CItemInstance* MakeItem(uint16_t id) { return NewItem(id); }
};

DWORD Rgb(int r, int g, int b) { return 0xFF000000u | DWORD(r) << 16 | DWORD(g) << 8 | DWORD(b); }

class LootBodyGlTest : public worldgl::DesktopGlTest<GlLootClient> {
 protected:
  LootBodyGlTest() : DesktopGlTest(kClear) {}
  void TearDown() override {
    m_loot.reset();
    m_bag.reset();
    DesktopGlTest::TearDown();
  }

  std::unique_ptr<CUiLootBody> m_loot;
  std::unique_ptr<SLootBody> m_bag;
};

TEST_F(LootBodyGlTest, TheWindowShowsTheItemsIconAndTheGoldCoinInTheirPlaces) {
  // The sword's icon: "sword_01" (32 x 32) filled with 190,190,210 from 4 to 27.
  m_client.Classes()->Add(itemclt::SWORD).m_Icon = "sword_01";
  m_bag.reset(new SLootBody());
  SDropItem* sword = new SDropItem();
  sword->m_kind = DROP_KIND_ITEM;
  sword->m_pItem = m_client.MakeItem(itemclt::SWORD);
  ASSERT_NE(sword->m_pItem, nullptr);
  SDropItem* gold = new SDropItem();
  gold->m_kind = DROP_KIND_MONEY;
  gold->m_amount = 30000;
  ASSERT_TRUE(m_bag->AddItem(sword));
  ASSERT_TRUE(m_bag->AddItem(gold));
  m_loot.reset(new CUiLootBody());
  ASSERT_TRUE(m_loot->Init());
  m_loot->SetEntries(m_bag.get());
  m_loot->Show();
  ASSERT_TRUE(m_loot->IsVisible());
  ASSERT_TRUE(m_loot->GetItemButton(0)->getVisible());
  ASSERT_TRUE(m_loot->GetItemButton(1)->getVisible());
  ASSERT_FALSE(m_loot->GetItemButton(2)->getVisible());

  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  auto centre = [&](ui::EvUiWidget* w) {
    const ui::SUiRect& r = w->GetRect();
    return at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  EXPECT_TRUE(Near(centre(m_loot->GetItemButton(0)), Rgb(190, 190, 210))) << "the sword's icon";
  // "ic_gold_1" (32 x 32): a coin of 230,190,40 round its middle.
  EXPECT_TRUE(Near(centre(m_loot->GetItemButton(1)), Rgb(230, 190, 40))) << "the gold coin";
  // The third place is hidden: neither picture shows there.
  const DWORD empty = centre(m_loot->GetItemButton(2));
  EXPECT_FALSE(Near(empty, Rgb(190, 190, 210), 12));
  EXPECT_FALSE(Near(empty, Rgb(230, 190, 40), 12));
  EXPECT_EQ(m_loot->GetNameBox(1)->getText(), "3g0s0c");
}

}  // namespace

}  // namespace loot_body_gl_test
