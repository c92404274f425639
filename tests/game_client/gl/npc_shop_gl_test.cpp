// The NPC shop window drawn by the client's UI engine on the Direct3D 8
// device's gl back end over the sample UI and the built sample pictures,
// and read back: the goods button of the shop's sword shows the sword's
// icon; the goods without an icon and the buttons past the goods do not,
// and a closed window shows none of it.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "item_gl_client.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_business/gs_business_clt.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

namespace npc_shop_gl_test {

// The shop system with one sample shop made in place of the table: the
// sword and the potion at twice their value.
class CGameSystemBusinessCltGl : public CGameSystemBusinessClt {
  EV_OBJECT_DECLARE(CGameSystemBusinessCltGl)

 public:
  enum { SHOP_NPC = 101 };
  bool InitShared(ev_base::EvIni*) override {
    SNpcShop& shop = m_npcShops[SHOP_NPC];
    shop.id = 1;
    shop.name = "Store";
    shop.saleAgio = 2.0f;
    for (int32_t id : {int32_t(itemclt::SWORD), int32_t(itemclt::POTION)}) {
      SShopGoodsEntry goods;
      goods.itemId = id;
      goods.count = -1;
      shop.goodsList.push_back(goods);
    }
    return true;
  }
};
EV_OBJECT_IMPLEMENT(CGameSystemBusinessCltGl, CGameSystemBusinessClt, 0, nullptr)

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;

class GlShopClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nfont_title,Title\n");
    moreSystems = "business = CGameSystemBusinessCltGl\n";
    if (!StartItems()) return false;
    MakeLocalUser();
    business = FindGsBusinessClt();
    return business != nullptr;
  }
  CTestResTable<CItemClass>* Classes() { return classes; }
  CGameSystemBusinessClt* business = nullptr;
};

DWORD Rgb(int r, int g, int b) { return 0xFF000000u | DWORD(r) << 16 | DWORD(g) << 8 | DWORD(b); }

class NpcShopGlTest : public worldgl::DesktopGlTest<GlShopClient> {
 protected:
  NpcShopGlTest() : DesktopGlTest(kClear) {}
};

TEST_F(NpcShopGlTest, TheShopShowsItsGoodsIcons) {
  // The sword's icon: "sword_01" (32 x 32) filled with 190,190,210 from 4 to 27.
  m_client.Classes()->Add(itemclt::SWORD).m_Icon = "sword_01";
  m_client.Classes()->Add(itemclt::POTION).m_Icon = "";
  CGameSystemBusinessClt* business = m_client.business;
  business->Event_OpenNpcShop(CGameSystemBusinessCltGl::SHOP_NPC, 7201, nullptr);
  CUiNpcShop* shop = business->GetUiNpcShop();
  ASSERT_NE(shop, nullptr);
  ASSERT_TRUE(shop->IsVisible()) << m_client.Log();
  ASSERT_NE(shop->GetGoodsItem(1), nullptr);

  UINT width = 0;
  std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto centre = [&](ui::EvUiWidget* w) {
    const ui::SUiRect& r = w->GetRect();
    return shot[size_t((r.top + r.bottom) / 2) * width + size_t((r.left + r.right) / 2)];
  };
  const DWORD sword = Rgb(190, 190, 210);
  EXPECT_TRUE(Near(centre(shop->GetGoodsButton(0)), sword)) << "the sword's icon";
  EXPECT_FALSE(Near(centre(shop->GetGoodsButton(1)), sword, 12)) << "the potion has no icon";
  EXPECT_FALSE(Near(centre(shop->GetGoodsButton(2)), sword, 12)) << "past the goods";
  // The button's own background where no goods are: its layout colour.
  EXPECT_TRUE(Near(centre(shop->GetGoodsButton(5)), Rgb(0x38, 0x38, 0x30), 12));
  // Closed, nothing of the window is drawn.
  ui::EvUiWidget* first = shop->GetGoodsButton(0);
  shop->Close();
  shot = Draw(&width);
  EXPECT_TRUE(Near(centre(first), kClear, 12)) << "the clear colour shows through";
}

}  // namespace

}  // namespace npc_shop_gl_test
