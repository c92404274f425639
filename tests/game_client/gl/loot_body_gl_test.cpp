// The loot window drawn by the client's UI engine on the Direct3D 8 device's
// gl back end over the sample UI and the built sample pictures, and read
// back: an item entry shows its item's icon and a gold entry the gold
// coin, at the places the window gives them; a hidden place shows neither.
// A roll window's time bar, opened by the server's roll and driven by the
// drop client's timer, fills the share of the roll's time that is left.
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
#include "gs_npc/gs_npc_drop_clt.h"
#include "gs_npc/ui_loot_body.h"
#include "base/core/ev_mem_packet.h"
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
  itemclt::RecordingSender& Sender() { return sender; }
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

int64_t s_now = 0;
int64_t TestClock() { return s_now; }

// The drop client as the game starts it, over the test's calendar clock.
class RollBarGlTest : public worldgl::DesktopGlTest<GlLootClient> {
 protected:
  RollBarGlTest() : DesktopGlTest(kClear) {}
  void SetUp() override {
    DesktopGlTest::SetUp();
    if (HasFatalFailure()) return;
    CUiRollItem::SetClock(&TestClock);
    m_drop.reset(new CGsNpcDropClt());
    m_drop->m_pRemoteSender = &m_client.Sender();
    SetGsNpcDropClt(m_drop.get());
    ASSERT_TRUE(m_drop->Init(nullptr)) << m_client.Log();
  }
  void TearDown() override {
    if (m_drop) m_drop->m_pRemoteSender = nullptr;
    m_drop.reset();
    SetGsNpcDropClt(nullptr);
    CUiRollItem::SetClock(nullptr);
    DesktopGlTest::TearDown();
  }
  // "EV_S2C_Roll" with a sword of that roll time, as the network hands it over.
  void Roll(uint32_t number, int32_t owner, int32_t id, int32_t time) {
    SDropItem r;
    r.m_id = id;
    r.m_kind = DROP_KIND_ITEM;
    r.m_value1 = owner;
    r.m_rollTime = time;
    r.m_pItem = m_client.MakeItem(itemclt::SWORD);
    ASSERT_NE(r.m_pItem, nullptr);
    ev_base::EvMemPacket w(8192, 512);
    w.BeginWrite();
    r.Serialize(w);
    ev_base::EvMemPacket in(8192, 512);
    ASSERT_TRUE(in.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
    in.BeginRead();
    m_drop->Event_Roll(number, &in);
  }
  // The bar's pixels along its middle row that show its picture, from its
  // left end on: the drawn fill's width.
  int LitWidth(const ui::SUiRect& bar) {
    UINT width = 0;
    const std::vector<DWORD> shot = Draw(&width);
    EXPECT_EQ(width, 1024u);
    const DWORD fill = worldgl::SamplePicturePixel("hud_blood.tga", 0.5, 0.5);
    const int y = (bar.top + bar.bottom) / 2;
    int lit = 0;
    while (bar.left + lit <= bar.right && Near(shot[size_t(y) * width + size_t(bar.left + lit)], fill, 12)) ++lit;
    return lit;
  }
  size_t Sent(const char* name) {
    size_t n = 0;
    for (const itemclt::SSent& s : m_client.Sender().sent) n += s.name == name;
    return n;
  }

  std::unique_ptr<CGsNpcDropClt> m_drop;
};

TEST_F(RollBarGlTest, TheTimeBarShowsTheShareOfTheRollsTimeLeftAtEveryTickUntilItPasses) {
  s_now = 5000;
  Roll(9, 77, 21, 60);
  const CUiRollItem::SSlot& slot = m_drop->GetRollItem()->GetSlot(0);
  ASSERT_NE(slot.bar, nullptr);
  ASSERT_TRUE(slot.form->getVisible());
  const ui::SUiRect bar = slot.bar->GetRect();
  const int full = bar.right - bar.left + 1;
  ASSERT_GT(full, 100) << "a bar the player sees across the window";
  const struct {
    int64_t at;
    int lit;
  } steps[] = {{5000, full}, {5015, full * 3 / 4}, {5030, full / 2}, {5045, full / 4}, {5059, full / 60}, {5060, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    s_now = s.at;
    m_drop->OnTimer(CGsNpcDropClt::TIMER_LOOT);
    ASSERT_TRUE(slot.form->getVisible());
    EXPECT_NEAR(LitWidth(bar), s.lit, 1);
  }
  EXPECT_EQ(Sent("EV_C2S_UserCancelRoll"), 0u) << "nothing is answered while time is left";
  // A second past the end the window goes and the roll is passed, once.
  s_now = 5061;
  m_drop->OnTimer(CGsNpcDropClt::TIMER_LOOT);
  EXPECT_FALSE(slot.form->getVisible());
  EXPECT_EQ(LitWidth(bar), 0);
  m_drop->OnTimer(CGsNpcDropClt::TIMER_LOOT);
  EXPECT_EQ(Sent("EV_C2S_UserCancelRoll"), 1u);
  EXPECT_EQ(Sent("EV_C2S_UserRoll"), 0u);
}

}  // namespace

}  // namespace loot_body_gl_test
