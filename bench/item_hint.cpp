// One frame of the client item system while the player hovers an unworn ring
// with both rings worn: CGsItemClt::Update with the inventory shown, the
// hint form visible and both comparison frames rebuilt from the worn rings
// (title, trade and bind lines, part, armour, attribute lines with deltas,
// smithing bonus, gem sockets, level, description), against the same frame
// work (inventory update, frames shown, sized, given their text, fitted and
// placed) with the two rich texts copied from lines built once beforehand.
// The desktop, world layer and item system are those of the client tests.
// Ratios are medians of the repetitions (CPU time).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ev_bench_ratio.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_item/gs_item_clt_ui.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_expression.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"

namespace {

const char kMessages[] =
    "STRID,LAN\nfont_title,Title\nfont_s_18,18\nfont_s_12,12\nitem_equip_compair_hint,Worn\n"
    "MSG_ITEM_BINDED,Bound\nMSG_ITEM_CANNOT_TRADE,No trade\nMSG_ARMOR_PHY_,Armour %d\nMSG_DMG_,Damage %d-%d\n"
    "MSG_SMITHING_BONUS,Smith +%d:\nMSG_NEED_USER_LEV,Level %d\nmsg_str,Str\nmsg_dex,Dex\nmsg_wit,Wit\nmsg_con,Con\n"
    "msg_spr,Spr\nmsg_hit,Hit\nmsg_dodge,Dodge\nMSG_NV_,off\nitem_click_equip,Right click to wear\n";

enum : uint16_t { RING = 950, ATTRIB = 70, SMITH = 71, GEM = 72 };

// The client fixture of the tests, driven by hand.
class Frame : public itemclt::ItemClientTest {
 public:
  void TestBody() override {}
  bool Start() {
    SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    if (!StartItems()) return false;
    MakeLocalUser();
    CGameExpression* expressions = GetGameExpression();
    auto* attribs = new CTestResTable<SAttribAddtion>();
    items->UseAttribTable()->SetTable(attribs);
    SAttribAddtion& own = attribs->Add(ATTRIB);
    own.ID = ATTRIB;
    own.FactorColor = 3;
    for (int column : {2, 3, 4, 5, 6, 7, 8}) own.m_pExprs[column] = expressions->Compile("12 * 3 + 5");
    SAttribAddtion& smith = attribs->Add(SMITH);
    smith.ID = SMITH;
    smith.m_pExprs[7] = expressions->Compile("12");
    smith.m_pExprs[8] = expressions->Compile("9");
    SAttribAddtion& gem = attribs->Add(GEM);
    gem.ID = GEM;
    gem.Param1 = "3";
    gem.m_pExprs[2] = expressions->Compile("7");
    gem.m_pExprs[5] = expressions->Compile("4");
    items->m_ItemSmithing_PlusAttrib_Armor = {SMITH, SMITH, SMITH};
    CItemClass& ring = classes->Add(RING);
    ring.m_ID = RING;
    ring.m_Type = 10;  // both ring parts
    ring.m_UseType = 1;
    ring.m_Party = ITEM_PARTY_ANY;
    ring.m_bCanTrade = true;
    ring.m_MinLevel = 10;
    ring.m_MaxLevel = 99;
    ring.m_Name = "Ring of the bench";
    ring.m_Desc = "An old ring.\nIt hums.";
    ring.m_pEquipPhyArmor = expressions->Compile("40");
    ring.m_pEquipDps = expressions->Compile("120");
    ring.m_EquipDpsRate = 0.1f;
    for (int part : {9, 10}) {
      CItemInstance* worn = Ring();
      if (!worn || !user->GetEquipments()->EquipAt(worn, part, false, 0)) return false;
    }
    hovered = Ring();
    if (!hovered || !user->GetBag()->PutItemAt(hovered, 0, 0, 0, 0)) return false;
    items->GetUiItem()->Show();
    hint = ui::EvUiGetDesktop().GetDefaultHint();
    if (!hint) return false;
    hint->SetRect(ui::SUiRect(300, 200, 539, 499), false, true, true);
    hint->Show();
    return true;
  }
  CItemInstance* Ring() {
    CItemInstance* item = NewItem(RING);
    if (!item) return nullptr;
    item->m_Bind = 1;
    item->m_SmithLevel = 3;
    item->m_AttribDelta = 7;
    item->m_HoleCount = 2;
    item->SetGemAttrib1(GEM);
    items->SetAttrib(item, ATTRIB);
    item->m_AttribNum = 5;
    return item;
  }
  void Stop() {
    user->GetEquipments()->UnequipAll(true, false, 0);
    TearDown();
  }
  CGsItemClt* Items() { return items; }
  CGameUser* User() { return user; }
  CItemInstance* hovered = nullptr;
  ui::EvUiWidget* hint = nullptr;
};

Frame* g_frame = nullptr;

void BM_ItemUpdate(benchmark::State& state) {
  CGsItemClt* items = g_frame->Items();
  for (auto _ : state) {
    items->m_nHintCompareItemId = RING;
    items->Update(16);
  }
  if (!items->GetEquipCompare(1)->getVisible()) state.SkipWithError("the second frame is not shown");
}

// The two frames' lines, built once.
std::vector<ui::SUiRichTextLine> g_lines[2];

void BM_PrecomputedFrames(benchmark::State& state) {
  CGsItemClt* items = g_frame->Items();
  ui::EvUiWidget* hint = g_frame->hint;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  for (auto _ : state) {
    items->GetUiItem()->Update(16);
    for (int i = 0; i < 2; ++i) {
      ui::EvUiWidget* frame = items->GetEquipCompare(i);
      frame->Show();
      ui::EvUiRichText text;
      for (const ui::SUiRichTextLine& line : g_lines[i]) text.AddLine(line);
      frame->SetRect(ui::SUiRect(0, 0, 239, 600), false, true, true);
      if (ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(frame)) box->SetRichText(&text, false);
      frame->FitToText();
      const ui::SUiRect& r = frame->GetRect();
      const ui::SUiRect anchor = i == 0 ? hint->GetRect() : items->GetEquipCompare(0)->GetRect();
      frame->MoveTo(PlaceBeside(anchor, r.Width(), r.Height(), screen), true, true);
      frame->Show();
    }
  }
}

}  // namespace

BENCHMARK(BM_ItemUpdate);
BENCHMARK(BM_PrecomputedFrames);

int main(int argc, char** argv) {
  Frame frame;
  if (!frame.Start()) {
    std::fprintf(stderr, "the item client did not start\n");
    return 1;
  }
  g_frame = &frame;
  for (int i = 0; i < 2; ++i) {
    ui::EvUiRichText text;
    frame.Items()->ShowItemHint(text, frame.User(), frame.User()->GetEquipments()->GetEquip(9 + i), nullptr, nullptr,
                                false, true);
    for (int l = 0; l < text.GetLineCount(); ++l) g_lines[i].push_back(*text.GetLine(l));
  }
  std::printf("compare hint lines: %zu and %zu\n", g_lines[0].size(), g_lines[1].size());
  const int result = ev_bench::RunWithRatios(
      argc, argv, {{"item update with both compare frames vs precomputed hints", "BM_ItemUpdate", "BM_PrecomputedFrames", 3.0}});
  frame.Stop();
  return result;
}
