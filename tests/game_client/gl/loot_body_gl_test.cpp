// The loot window drawn by the client's UI engine on the Direct3D 8 device's
// gl back end over the sample UI and the built sample pictures, and read
// back: an item entry shows its item's icon and a gold entry the gold
// coin, at the places the window gives them; a hidden place shows neither.
// The colours are worked out here from the way the sample pictures are made.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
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
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"
#include "gs_npc/ui_loot_body.h"
#include "shared/misc/gs_localize.h"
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

// The same client over the sample client's own message table (GBK, as the
// build leaves it beside its ".u8"): the fonts and sizes its texts name.
class GlLootClientOwnTexts : public GlLootClient {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    std::ifstream in(EV_CLIENT_DIR "/local/chs/language/message.csv", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    if (all.str().empty()) return false;
    clienttest::Put("local/chs/language/message.csv", all.str());
    if (!StartItems()) return false;
    MakeLocalUser();
    return true;
  }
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

class LootNameGlTest : public worldgl::DesktopGlTest<GlLootClientOwnTexts> {
 protected:
  LootNameGlTest() : DesktopGlTest(kClear) {}
  void TearDown() override {
    m_loot.reset();
    m_roll.reset();
    m_bag.reset();
    DesktopGlTest::TearDown();
  }
  // The sword, named "青锋剑" (GBK), as a corpse's entry.
  SDropItem* Sword() {
    m_client.Classes()->Add(itemclt::SWORD).m_Name = "\xC7\xE0\xB7\xE6\xBD\xA3";
    SDropItem* sword = new SDropItem();
    sword->m_kind = DROP_KIND_ITEM;
    sword->m_pItem = m_client.MakeItem(itemclt::SWORD);
    sword->m_rollTime = 60;
    EXPECT_NE(sword->m_pItem, nullptr);
    return sword;
  }
  // The shown name box holds the item hint's title line, in the font and at
  // the size the message table names for titles; drawn, it is the very
  // picture of the same line in that face made at that size, in the same
  // box: stroke for stroke, not a smaller face stretched up to the size.
  void ExpectTheTitleFaceAtItsOwnSize(ui::EvUiWidget* box) {
    ui::EvUiEditBox* name = dynamic_cast<ui::EvUiEditBox*>(box);
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->getVisible());
    ASSERT_NE(name->GetLine(0), nullptr);
    const ui::SUiRichTextLine title = *name->GetLine(0);
    ASSERT_FALSE(title.items.empty());
    const std::string face = LanFind("font_title");
    const int size = std::atoi(LanFind("font_s_18"));
    ASSERT_FALSE(face.empty());
    ASSERT_GT(size, 0);
    EXPECT_EQ(title.items[0].font, face);
    EXPECT_EQ(title.items[0].fontSize, size);
    EXPECT_EQ(title.items[0].text, "\xC7\xE0\xB7\xE6\xBD\xA3");

    UINT width = 0;
    const std::vector<DWORD> shown = Draw(&width);
    ASSERT_EQ(width, 1024u);

    ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager();
    ASSERT_NE(fonts, nullptr);
    ASSERT_NE(fonts->LoadFont("reference title", face.c_str(), size, 0, "", 1), nullptr);
    ui::EvUiRichText reference;
    ui::SUiRichTextLine line = title;
    for (ui::SUiRichTextItem& item : line.items) item.font = "reference title";
    reference.AddLine(line);
    name->SetRichText(&reference, false);
    const std::vector<DWORD> wanted = Draw(&width);

    const ui::SUiRect& r = name->GetRect();
    int lit = 0, differ = 0;
    const DWORD ground = wanted[size_t(r.top) * width + size_t(r.left)];
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) {
        const size_t at = size_t(y) * width + size_t(x);
        if (!Near(wanted[at], ground, 40)) ++lit;
        if (!Near(shown[at], wanted[at], 24)) ++differ;
      }
    EXPECT_GT(lit, 60) << "the reference line is drawn";
    EXPECT_EQ(differ, 0) << "of " << lit << " lit pixels";
  }

  std::unique_ptr<CUiLootBody> m_loot;
  std::unique_ptr<CUiRollItem> m_roll;
  std::unique_ptr<SLootBody> m_bag;
};

TEST_F(LootNameGlTest, TheLootWindowDrawsTheItemsNameInTheTitleFaceMadeAtItsOwnSize) {
  m_bag.reset(new SLootBody());
  ASSERT_TRUE(m_bag->AddItem(Sword()));
  m_loot.reset(new CUiLootBody());
  ASSERT_TRUE(m_loot->Init());
  m_loot->SetEntries(m_bag.get());
  m_loot->Show();
  ExpectTheTitleFaceAtItsOwnSize(m_loot->GetNameBox(0));
}

TEST_F(LootNameGlTest, TheRollWindowDrawsTheItemsNameInTheTitleFaceMadeAtItsOwnSize) {
  m_roll.reset(new CUiRollItem());
  ASSERT_TRUE(m_roll->Init());
  m_roll->AddRoll(7, Sword());
  ExpectTheTitleFaceAtItsOwnSize(m_roll->GetSlot(0).name);
}

}  // namespace

}  // namespace loot_body_gl_test
