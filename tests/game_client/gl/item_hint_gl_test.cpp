// The open inventory with an item hint and its comparison frame, drawn by the
// client's UI engine on the Direct3D 8 device's gl back end over the sample
// UI and the built sample pictures, and read back: the comparison frame's
// head picture (a part of "uitex_202") and its background, with colours
// worked out here from the way the sample pictures are made.
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "item_gl_client.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_creature/game_creature.h"
#include "ui/ui_game_hint.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"

// A creature of the world that is not a player.
class CSeenMonster : public CGameCreature {
  EV_OBJECT_DECLARE(CSeenMonster)
};
EV_OBJECT_IMPLEMENT(CSeenMonster, CGameCreature, 1973, nullptr)

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kHintClear = 0xFF104070u;

// The engines as the client starts them, on the gl device, its pictures
// found in the sample client's pack.
const char kMessages[] =
    "STRID,LAN\nfont_title,Title\nfont_s_18,18\nfont_s_12,12\nitem_equip_compair_hint,Worn\nMSG_ITEM_PRICE,Price\n";

// The item client of the client tests, its engines started with a device.
class GlItemClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    clienttest::Put("local/chs/language/message.csv", kMessages);
    if (!StartItems()) return false;
    MakeLocalUser();
    return true;
  }
  CGsItemClt* Items() { return items; }
  CGameUser* User() { return user; }
  CItemInstance* GiveItem(uint16_t id, int bag, int row, int column) { return Give(id, bag, row, column); }
  CItemInstance* MakeItem(uint16_t id) { return NewItem(id); }
  CTestResTable<CItemClass>* Classes() { return classes; }
  void Deliver(const EvEvent& ev, std::initializer_list<uint8_t> bytes, const ev_base::EvMemPacket* record) {
    DeliverItemEvent(ev, bytes, record);
  }
};

// The colour image_build gives a "panel" picture at (x, y): a 2-pixel frame
// 1.4 times the colour, inside it the colour shaded from 1.0 at the top to
// 0.7 at the bottom.
DWORD PanelPixel(int w, int h, int x, int y, int r, int g, int b) {
  const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
  const double shade = frame ? 1.4 : 0.7 + 0.3 * (1.0 - double(y) / h);
  auto channel = [shade](int c) { return DWORD(std::min(255L, std::lround(c * shade))); };
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

class ItemHintGlTest : public worldgl::DesktopGlTest<GlItemClient> {
 protected:
  ItemHintGlTest() : DesktopGlTest(kHintClear) {}
  // A sword in the open bag's first slot, and the world's hint form as the
  // entry into the world installs it.
  bool SwordInTheOpenBag(ui::EvUiWidget** slot, CUiGameHint** hint) {
    if (!m_client.GiveItem(itemclt::SWORD, 0, 0, 0)) return false;
    CUiItem* inventory = m_client.Items()->GetUiItem();
    inventory->Show();
    inventory->OnCommonPage(nullptr, nullptr);
    inventory->Refresh();
    *slot = inventory->GetSlotButton(0, 0, 0);
    if (!*slot || !g_pUiMain || !g_pUiMain->SetupTopWidgets()) return false;
    *hint = dynamic_cast<CUiGameHint*>(ui::EvUiGetDesktop().GetDefaultHint());
    return *hint != nullptr;
  }
  void TearDown() override {
    if (CGameUser* user = m_client.User()) user->GetEquipments()->UnequipAll(true, false, 0);
    DesktopGlTest::TearDown();
  }
};

TEST_F(ItemHintGlTest, TheOpenInventorysHintShowsTheWornHelmInAFrameBesideIt) {
  CGsItemClt* items = m_client.Items();
  CGameUser* user = m_client.User();
  // A helm worn, a sword and a second helm in the first bag.
  CItemInstance* worn = m_client.MakeItem(itemclt::HELM);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(worn, 3, false, 0));
  ASSERT_NE(m_client.GiveItem(itemclt::SWORD, 0, 0, 0), nullptr);
  CItemInstance* other = m_client.GiveItem(itemclt::HELM, 0, 0, 1);
  ASSERT_NE(other, nullptr);
  CUiItem* inventory = items->GetUiItem();
  inventory->Show();
  inventory->OnCommonPage(nullptr, nullptr);
  inventory->Refresh();
  ui::EvUiWidget* hovered = inventory->GetSlotButton(0, 0, 1);
  ASSERT_NE(hovered, nullptr);
  // The hint of the second helm, as the slot hands it to the hint form.
  ui::EvUiWidget* hint = ui::EvUiGetDesktop().GetDefaultHint();
  ASSERT_NE(hint, nullptr);
  ui::EvUiRichText text;
  const uint32_t price = 1020305;
  items->ShowItemHint(text, user, other, &price, nullptr, false, false);
  ASSERT_EQ(items->m_nHintCompareItemId, itemclt::HELM);
  hint->SetRichText(&text);
  hint->PlaceNear(hovered);
  hint->Show();
  items->Update(16);
  ui::EvUiWidget* frame = items->GetEquipCompare(0);
  ASSERT_TRUE(frame->getVisible());
  EXPECT_FALSE(items->GetEquipCompare(1)->getVisible());

  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };

  // The frame stands left of the hint form (the right side leaves the screen).
  const ui::SUiRect& f = frame->GetRect();
  EXPECT_EQ(f.right, hint->GetRect().left - 10);
  EXPECT_EQ(f.top, hint->GetRect().top);
  // The frame's head: "uitex_202" (512 x 512, panel 30,36,48) from 159,360
  // to 327,381, drawn 1:1 at the frame's top left inside its margins; its
  // middle row lies at y 370 of the picture.
  const DWORD head = PanelPixel(512, 512, 240, 370, 30, 36, 48);
  int rows = 0;
  for (int y = f.top; y < f.top + 40; ++y) rows += Near(at(f.left + 90, y), head, 3) ? 1 : 0;
  // Its 22 rows, give or take the rows of the frame's margins.
  EXPECT_GE(rows, 20) << "the head picture at the frame's top left " << f.left << "," << f.top;
  EXPECT_LE(rows, 22);
  // Right of the last line the frame's own background, #E0000000 over what
  // lies beneath it, which shows in the gap between the frame and the hint.
  const DWORD beneath = at(f.right + 5, f.bottom - 3);
  DWORD below = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    below |= DWORD(std::lround(((beneath >> shift) & 0xFF) * (1.0 - 0xE0 / 255.0))) << shift;
  EXPECT_TRUE(Near(at(f.right - 3, f.bottom - 3), below, 3)) << "the frame's background";
  // Its height holds every line, not just the first.
  EXPECT_GT(f.Height(), 22 + 2 * 12);
}

// A bag slot's hint, as the pointer resting on the slot shows it: the box
// hides what lies beneath it (drawn over two different grounds it looks the
// same) and its lines keep a margin from each of its edges.
TEST_F(ItemHintGlTest, ABagSlotsHintIsAnOpaqueBoxWithItsTextInsideAMargin) {
  ui::EvUiWidget* hovered = nullptr;
  CUiGameHint* hint = nullptr;
  ASSERT_TRUE(SwordInTheOpenBag(&hovered, &hint));
  ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(hint->GetHintEdit());
  ASSERT_NE(box, nullptr);
  hovered->ShowHint();
  ASSERT_TRUE(box->getVisible());
  ASSERT_GT(box->GetLineCount(), 1);
  const ui::SUiRect r = box->GetRect();
  // Where the lines' text lies.
  int left = r.right, top = r.bottom, right = r.left, bottom = r.top;
  for (int i = 0; i < box->GetLineCount(); ++i)
    for (const ui::SUiRichTextItem& item : box->GetLine(i)->items) {
      if (item.text.find_first_not_of(' ') == std::string::npos) continue;
      left = std::min(left, item.rect[0]);
      top = std::min(top, item.rect[1]);
      right = std::max(right, item.rect[2]);
      bottom = std::max(bottom, item.rect[3]);
    }
  EXPECT_GE(left - r.left, 4) << "left margin";
  EXPECT_GE(r.right - right, 4) << "right margin";
  EXPECT_GE(top - r.top, 3) << "top margin";
  EXPECT_GE(r.bottom - bottom, 3) << "bottom margin";
  // The margins, drawn over the usual ground and over white: the box moved
  // off the bag window to the bare screen.
  box->Offset(ui::SUiPoint(100 - r.left, 100 - r.top), false, false);
  const ui::SUiRect at100 = box->GetRect();
  ASSERT_EQ(at100.left, 100);
  UINT width = 0;
  const std::vector<DWORD> blue = Draw(&width);
  ASSERT_TRUE(m_device->Clear(false, true, true, 0xFFFFFFFFu, 1.0f, 0));
  ASSERT_TRUE(m_device->BeginScene());
  ui::EvUiGetDesktop().Draw();
  m_device->EndScene();
  UINT height = 0;
  const std::vector<DWORD> white = BackBuffer(&width, &height);
  for (const ui::SUiPoint& p : {ui::SUiPoint(at100.left + 1, at100.top + 1), ui::SUiPoint(at100.right - 1, at100.bottom - 1),
                                ui::SUiPoint(at100.left + 1, (at100.top + at100.bottom) / 2)}) {
    const size_t at = size_t(p.y) * width + size_t(p.x);
    EXPECT_TRUE(Near(blue[at], white[at], 2)) << "at " << p.x << "," << p.y;
  }
}

// The sword's hint in the open bag, as the pointer resting on its slot shows
// it: drawn above the slot, its bottom edge 11 rows above the slot's top and
// its left edge on the slot's, the rows between showing the bag beneath.
TEST_F(ItemHintGlTest, ABagSlotsHintStandsElevenRowsAboveItsSlotLeftEdgesAligned) {
  ui::EvUiWidget* slot = nullptr;
  CUiGameHint* hint = nullptr;
  ASSERT_TRUE(SwordInTheOpenBag(&slot, &hint));
  ui::EvUiWidget* box = hint->GetHintEdit();
  ASSERT_NE(box, nullptr);
  slot->ShowHint();
  ASSERT_TRUE(box->getVisible());
  const ui::SUiRect s = slot->GetRect(), r = box->GetRect();
  auto Text = [](const ui::SUiRect& q) {
    return std::to_string(q.left) + "," + std::to_string(q.top) + "-" + std::to_string(q.right) + "," +
           std::to_string(q.bottom);
  };
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  // The bag stands well inside the screen: nothing moves the box.
  ASSERT_GT(s.top - (r.bottom - r.top) - 11, screen.top);
  ASSERT_LT(s.left + (r.right - r.left), screen.right - 2);
  EXPECT_EQ(r.left, s.left) << Text(r) << " over the slot " << Text(s);
  EXPECT_EQ(r.bottom, s.top - 11) << Text(r) << " over the slot " << Text(s);
  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  // The box's own ground (#FF101420) at its foot, and not in the rows below.
  const int x = r.left + 2;
  EXPECT_TRUE(Near(at(x, r.bottom - 1), 0xFF101420u, 3)) << std::hex << at(x, r.bottom - 1);
  for (int y = r.bottom + 2; y < s.top - 1; ++y)
    EXPECT_FALSE(Near(at(x, y), 0xFF101420u, 3)) << "row " << y << " " << std::hex << at(x, y);
}

// The inspection window as the server's equipment answer opens it: a
// player's figure 1.2 times the size, dressed with his worn helmet's effect;
// a creature that is not a player, inspected next, gets its buttons and a
// bare figure without the player's helmet.
TEST_F(ItemHintGlTest, TheInspectionWindowDressesAPlayerAtItsScaleAndLeavesAnotherCreatureBare) {
  clienttest::PutSampleCreatureTables();
  clienttest::PutSampleActors({"hero.koa", "helm_fx.koa"});
  ASSERT_TRUE(CreTables_Load()) << m_client.Log();
  CGsItemClt* items = m_client.Items();
  CItemClass& helm = m_client.Classes()->Add(itemclt::HELM);
  for (auto& model : helm.m_Models) model = "[0;0;helm_fx;root;1.2;1]";
  CUiSeeEquipment* window = items->GetUiSeeEquipment();
  ASSERT_NE(window, nullptr);
  // The equipment form of a helmet worn in part 1.
  auto answer = [&](CGameCreature* seen) {
    CGameCreature* dresser = GetGameWorld()->CreateUser();
    ASSERT_NE(dresser, nullptr);
    ASSERT_TRUE(dresser->GetEquipments()->EquipAt(m_client.MakeItem(itemclt::HELM), 1, false, 0));
    ev_base::EvMemPacket record(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    record.BeginWrite();
    ASSERT_TRUE(dresser->GetEquipments()->Serialize(record));
    dresser->GetEquipments()->UnequipAll(true, false, 0);
    GetGameWorld()->DestroyObject(dresser, true);
    const uint32_t id = static_cast<uint32_t>(seen->GetObjectId());
    m_client.Deliver(g_evSevItemOtherEquipmentData,
                     {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)}, &record);
  };
  struct {
    bool player;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    CGameCreature* seen = c.player ? static_cast<CGameCreature*>(GetGameWorld()->CreateUser())
                                   : static_cast<CGameCreature*>(GetGameWorld()->CreateObject(1973, 0, 0, 0));
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->IsUser(), c.player);
    seen->GetData().m_party = 0;
    seen->GetData().m_sex = 0;
    // The world creature wears the helmet too: the figure is dressed from it.
    ASSERT_TRUE(seen->GetEquipments()->EquipAt(m_client.MakeItem(itemclt::HELM), 1, false, 0));
    window->Hide();
    answer(seen);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window->IsShown()) << c.player;
    ASSERT_NE(window->m_pShowCreature->GetEquipments()->GetEquip(1), nullptr) << "the part buttons' items";
    CRoleView& view = window->GetRoleView();
    ASSERT_NE(view.m_pRole, nullptr) << m_client.Log();
    EXPECT_FLOAT_EQ(view.m_pRole->GetWorldScale().x, 1.2f) << c.player;
    EXPECT_FLOAT_EQ(view.m_pRole->GetWorldScale().z, 1.2f) << c.player;
    EXPECT_EQ(view.m_mapEffect.count("helm_fx"), c.player ? 1u : 0u) << c.player;
    window->Hide();
    seen->GetEquipments()->UnequipAll(true, false, 0);
    GetGameWorld()->DestroyObject(seen, true);
  }
}

}  // namespace
