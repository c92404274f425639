// The compose dialog over the sample world layout: the recipe list the
// server sends, its order and row colours, the materials and the most
// composes they allow, the count buttons, the cool-down label and the
// requests of a series.
#include <evplat/win32/kernel.h>
#include <algorithm>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/present/present_action_test_support.h"
#include "gs_item/gs_item_compose_ui.h"
#include "shared/misc/gs_localize.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "gs_item/gs_item_identify_ui.h"
#include "gs_item/gs_item_enchant_ui.h"
#include "gs_item/item_operator_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "item_client_fixture.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/widgets/evui_listbox.h"

namespace itemclt {
namespace {

enum { ORE = 900, WOOD = 901, LIFE_SKILL = 3 };

uint32_t s_now = 100000;
uint32_t Clock() { return s_now; }

class ComposeTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\n"
                    "MSG_CDLEFT_DAY1,D %d\nMSG_CDLEFT_1,HMS %d %d %d\nMSG_CDLEFT_2,HM %d %d\n"
                    "MSG_CDLEFT_3,MS %d %d\nMSG_CDLEFT_4,M %d\nMSG_CDLEFT_5,S %d\n"
                    "MSG_COMP_CD_, (waiting)\nMSG_MAKE_SHOWNAME,Making\n"
                    "MSG_LIFESKILL_ERROR3,Materials missing\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    saved = CUiItemCompose::s_pfnClock;
    CUiItemCompose::s_pfnClock = &Clock;
    dialog = items->GetUiItemCompose();
    ASSERT_NE(dialog, nullptr);
    recipes = new CTestResTable<SItemCompose>();
    items->UseComposeTable()->SetTable(recipes);
    classes->Add(SWORD).m_MinLevel = 20;
    skill = AddMaterialsAndLifeSkill(classes, user, ORE, WOOD, LIFE_SKILL);
    ASSERT_NE(skill, nullptr);
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    user->m_bCooldownSwitch = 1;
  }
  void TearDown() override {
    CUiItemCompose::s_pfnClock = saved;
    ItemClientTest::TearDown();
  }
  SItemCompose& Recipe(int id, int needLevel, std::vector<int32_t> materials, std::vector<int32_t> counts) {
    SItemCompose& r = recipes->Add(id);
    r.ID = id;
    r.Product = SWORD;
    r.NeedSkill = LIFE_SKILL;
    r.NeedSkillLev = needLevel;
    r.Materials = materials;
    r.MaterialNums = counts;
    return r;
  }
  // The server's recipe list for the life skill.
  void List(std::vector<uint16_t> ids) {
    ASSERT_TRUE(itemclt::DeliverComposeList(items, LIFE_SKILL, ids));
  }
  ui::EvUiListBox* Rows() const { return dynamic_cast<ui::EvUiListBox*>(dialog->W(CUiItemCompose::CW_LIST)); }
  std::string Text(CUiItemCompose::EWidget w) const { return dialog->W(w)->getText(); }
  bool Enabled(CUiItemCompose::EWidget w) const { return dialog->W(w)->getEnable(); }

  CUiItemCompose* dialog = nullptr;
  CTestResTable<SItemCompose>* recipes = nullptr;
  CSkillInstance* skill = nullptr;
  uint32_t (*saved)() = nullptr;
};

}  // namespace

TEST_F(ComposeTest, TheListIsSortedByLevelThenIdWithColoursByTheSkillsLead) {
  Recipe(21, 18, {}, {});
  Recipe(22, 9, {}, {});
  Recipe(23, 20, {}, {});
  Recipe(20, 18, {}, {});
  List({21, 22, 23, 20});
  ASSERT_TRUE(dialog->IsShown());
  std::vector<int32_t> order;
  for (const SItemCompose* r : dialog->m_Recipes) order.push_back(r->ID);
  EXPECT_EQ(order, (std::vector<int32_t>{22, 20, 21, 23}));
  ui::EvUiListBox* list = Rows();
  ASSERT_EQ(list->getLineCount(), 4);
  EXPECT_EQ(list->GetItemText(0, 0), "Sword[20]");
  // Skill 30: 21 above 9, 12 above 18, 10 above 20.
  const uint32_t colours[] = {CUiItemCompose::ROW_TRIVIAL, CUiItemCompose::ROW_FAIR, CUiItemCompose::ROW_FAIR,
                              CUiItemCompose::ROW_NEW};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->GetRow(i)->TextColor, colours[i]) << i;
  struct {
    int lead;
    uint32_t colour;
  } leads[] = {{10, CUiItemCompose::ROW_NEW}, {11, CUiItemCompose::ROW_FAIR}, {15, CUiItemCompose::ROW_FAIR},
               {16, CUiItemCompose::ROW_EASY}, {20, CUiItemCompose::ROW_EASY}, {21, CUiItemCompose::ROW_TRIVIAL}};
  for (const auto& l : leads) EXPECT_EQ(CUiItemCompose::RowColour(40 + l.lead, 40), l.colour) << l.lead;
  // The first row is selected; another row resets the count to 1.
  EXPECT_EQ(dialog->GetSelectedRow(), 0);
  dialog->m_nRepeatCount = 4;
  list->SelectRow(2);
  EXPECT_EQ(dialog->m_nRepeatCount, 1);
  // A running cool-down marks its row.
  user->GetSkills()->SetComposingCdEndTime(21, s_now + 1000);
  dialog->m_nRepeatCount = 3;
  dialog->Refresh();
  EXPECT_EQ(list->GetItemText(2, 0), "Sword[20] (waiting)");
  EXPECT_EQ(dialog->GetSelectedRow(), 2) << "the selection is kept";
  EXPECT_EQ(dialog->m_nRepeatCount, 3) << "a refresh keeps the count";
}

TEST_F(ComposeTest, MaterialsLimitTheCountAndTheButtonsKeepItInRange) {
  // Nothing selected: no limit and nothing to make.
  EXPECT_EQ(dialog->GetMaxComposeCount(), CUiItemCompose::NO_LIMIT);
  dialog->OnMakeClick(nullptr, nullptr);
  EXPECT_TRUE(sender.sent.empty());
  Recipe(30, 1, {ORE, WOOD}, {3, 2});
  ASSERT_NE(Give(ORE, 0, 0, 0, 7), nullptr);
  ASSERT_NE(Give(WOOD, 0, 0, 1, 5), nullptr);
  List({30});
  EXPECT_EQ(dialog->GetMaxComposeCount(), 2);
  EXPECT_EQ(Text(CUiItemCompose::CW_MATNAME1), "Ore");
  EXPECT_EQ(Text(CUiItemCompose::CW_MATNAME2), "Wood");
  EXPECT_EQ(Text(CUiItemCompose::CW_PRODUCT_NAME), "Sword");
  EXPECT_TRUE(dialog->W(CUiItemCompose::CW_MAT1)->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_FALSE(dialog->W(CUiItemCompose::CW_MAT3)->TestFlag(ui::UIFLAG_HINT, false));
  struct {
    bool up;
    int32_t from, to;
  } steps[] = {{true, 1, 2}, {true, 2, 2}, {false, 2, 1}, {false, 1, 1}};
  for (const auto& s : steps) {
    dialog->m_nRepeatCount = s.from;
    s.up ? dialog->OnCountUp(nullptr, nullptr) : dialog->OnCountDown(nullptr, nullptr);
    EXPECT_EQ(dialog->m_nRepeatCount, s.to) << s.up << s.from;
    EXPECT_EQ(Text(CUiItemCompose::CW_COUNT_LABEL), std::to_string(s.to));
  }
  // Make all: the count becomes the most allowed and the first request goes.
  dialog->OnMakeAllClick(nullptr, nullptr);
  EXPECT_EQ(dialog->m_nRepeatCount, 2);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_compose"});
  EXPECT_EQ(sender.sent[0].body, (std::vector<uint8_t>{30, 0}));
  // While composing, the make buttons do nothing.
  items->Event_ItemComposeBegin(30);
  dialog->OnMakeClick(nullptr, nullptr);
  EXPECT_EQ(sender.sent.size(), 1u);
  // The begin message puts the progress on the cast bar.
  dialog->Update(16);
  CUiProgress* bar = FindGsSkillClt()->GetCastBar();
  EXPECT_EQ(bar->GetMode(), CUiProgress::MODE_PREACT);
  EXPECT_STREQ(bar->GetName(), LanFind("MSG_MAKE_SHOWNAME"));
  // The bar stands at the time since the begin over five seconds.
  dialog->m_dwComposeStart = timeGetTime() - 2500;
  dialog->Update(16);
  EXPECT_NEAR(bar->GetValue(), 0.5f, 0.05f);
  // An entry needing none is no limit; one held short of its need gives 0.
  recipes->Add(30).MaterialNums = {0, 2};
  EXPECT_EQ(dialog->GetMaxComposeCount(), 2);
  recipes->Add(30).MaterialNums = {8, 2};
  EXPECT_EQ(dialog->GetMaxComposeCount(), 0);
  dialog->m_nRepeatCount = 1;
  dialog->OnCountUp(nullptr, nullptr);
  EXPECT_EQ(dialog->m_nRepeatCount, 1) << "no material: the count stays 1";
  EXPECT_FALSE(Enabled(CUiItemCompose::CW_MAKE));
  EXPECT_FALSE(Enabled(CUiItemCompose::CW_MAKE_ALL));
}

TEST_F(ComposeTest, AMissingFifthMaterialLeavesNothingToMake) {
  enum { CLOTH = 902, GLUE = 903, THREAD = 904 };
  for (uint16_t id : {uint16_t(CLOTH), uint16_t(GLUE), uint16_t(THREAD)}) {
    CItemClass& c = classes->Add(id);
    c.m_ID = id;
    c.m_Type = 30;
    c.m_bCountable = true;
    c.m_MaxCount = 20;
    c.m_Party = ITEM_PARTY_ANY;
  }
  Recipe(40, 1, {ORE, WOOD, CLOTH, GLUE, THREAD}, {1, 1, 1, 1, 1});
  int column = 0;
  for (int id : {int(ORE), int(WOOD), int(CLOTH), int(GLUE)})
    ASSERT_NE(Give(static_cast<uint16_t>(id), 0, 0, column++, 3), nullptr);
  List({40});
  // Four slots show four materials; the fifth, not held, still counts.
  EXPECT_EQ(dialog->GetMaxComposeCount(), 0);
  EXPECT_FALSE(Enabled(CUiItemCompose::CW_MAKE));
  EXPECT_FALSE(Enabled(CUiItemCompose::CW_MAKE_ALL));
  ASSERT_NE(Give(THREAD, 0, 0, column, 2), nullptr);
  dialog->Refresh();
  EXPECT_EQ(dialog->GetMaxComposeCount(), 2);
  EXPECT_TRUE(Enabled(CUiItemCompose::CW_MAKE));
}

TEST_F(ComposeTest, TheSelectionTakesItsRowsColourAndAnUnknownProductEndsTheList) {
  Recipe(50, 1, {}, {});
  Recipe(51, 2, {}, {});
  Recipe(52, 3, {}, {});
  List({50, 51, 52});
  ui::EvUiListBox* list = Rows();
  EXPECT_TRUE(list->m_ColorSelectedText);
  ASSERT_EQ(list->getLineCount(), 3);
  EXPECT_EQ(dialog->GetSelectedRow(), 0);
  // The second recipe's product is gone from the tables by the next refresh:
  // the rows before it stay and nothing is selected.
  recipes->Add(51).Product = 4999;
  dialog->Refresh();
  EXPECT_EQ(list->getLineCount(), 1);
  EXPECT_EQ(dialog->GetSelectedRow(), -1);
  EXPECT_EQ(list->GetItemText(0, 0), "Sword[20]");
}

TEST_F(ComposeTest, TheFormIsAClosablePanelOfTheWorld) {
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  ui::EvUiWidget* form = dialog->W(CUiItemCompose::CW_FRAME);
  EXPECT_EQ(world->GetEscapeWindows().count(form), 1u);
  EXPECT_TRUE(world->GetNpcDialog().GetWindowList().Contains(form));
  // Closing it ends the talk with the NPC that opened it.
  Recipe(30, 1, {}, {});
  List({30});
  ASSERT_TRUE(form->getVisible());
  world->GetNpcDialog().SetCurrentNpc(777);
  form->Hide();
  EXPECT_EQ(world->GetNpcDialog().GetCurrentNpc(), 0u);
}

TEST_F(ComposeTest, TheItemDialogsFormsJoinTheWorldsPanelsClosableOrNot) {
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  const struct {
    const char* what;
    ui::EvUiWidget* form;
    bool closable;
  } forms[] = {
      {"smithing", items->GetUiItemSmithing()->W(CUiItemSmithing::WID_FRAME), true},
      {"automatic smithing", items->GetUiItemSmithing()->W(CUiItemSmithing::WID_AUTOFORM), true},
      {"enchant", items->GetUiItemEnchant()->W(CUiItemEnchant::EW_FRAME), true},
      {"identify", items->GetUiItemIdentify()->W(CUiItemIdentify::IW_FRAME), true},
      {"soul-flash birth", items->GetUiSFBirth()->GetFrame(), true},
      {"soul-flash practice", items->GetUiSFPractice()->GetFrame(), false},
      {"equipment inspection", items->GetUiSeeEquipment()->GetFrame(), false},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.what);
    ASSERT_NE(f.form, nullptr);
    EXPECT_EQ(world->GetEscapeWindows().count(f.form), 1u);
    EXPECT_EQ(world->GetNpcDialog().GetWindowList().Contains(f.form), f.closable);
  }
}

TEST_F(ComposeTest, CoolDownTextsAndTheSwitchThatStopsTheButtons) {
  struct {
    uint32_t ms;
    const char* text;
  } cases[] = {{50u * 3600000u, "D 2"},      {2u * 3600000u, "HMS 2 0 0"}, {9000000u, "HM 2 30"},
               {45000u, "S 45"},            {300000u, "M 5"},            {310000u, "MS 5 10"}};
  for (const auto& c : cases) EXPECT_EQ(CUiItemCompose::CoolDownText(c.ms), c.text) << c.ms;
  Recipe(40, 1, {ORE}, {1});
  ASSERT_NE(Give(ORE, 0, 0, 0, 3), nullptr);
  List({40});
  EXPECT_FALSE(dialog->W(CUiItemCompose::CW_CDLEFT)->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(Enabled(CUiItemCompose::CW_MAKE));
  user->GetSkills()->SetComposingCdEndTime(40, s_now + 45000);
  dialog->Refresh();
  EXPECT_TRUE(dialog->W(CUiItemCompose::CW_CDLEFT)->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_EQ(Text(CUiItemCompose::CW_CDLEFT), "S 45");
  EXPECT_FALSE(Enabled(CUiItemCompose::CW_MAKE));
  user->m_bCooldownSwitch = 0;
  dialog->Refresh();
  EXPECT_TRUE(Enabled(CUiItemCompose::CW_MAKE)) << "with the switch off the materials decide";
}

TEST_F(ComposeTest, AMaterialHeldShortOfItsNeedShowsTheCountsAndIsShaded) {
  Recipe(60, 1, {ORE}, {3});
  ASSERT_NE(Give(ORE, 0, 0, 0, 1), nullptr);
  List({60});
  dialog->Refresh();
  ui::EvUiWidget* slot = dialog->W(CUiItemCompose::CW_MAT1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetUltraText1(), "1/3");
  EXPECT_DOUBLE_EQ(slot->GetCooldown(), 1.0);
  EXPECT_FALSE(Enabled(CUiItemCompose::CW_MAKE));
  ASSERT_NE(Give(ORE, 0, 0, 1, 2), nullptr);
  dialog->Refresh();
  EXPECT_EQ(slot->GetUltraText1(), "3/3");
  EXPECT_TRUE(Enabled(CUiItemCompose::CW_MAKE));
}

TEST_F(ComposeTest, ASeriesEndsAtCountZeroAndMakeRaisesItBeforeSending) {
  Recipe(50, 1, {ORE}, {1});
  ASSERT_NE(Give(ORE, 0, 0, 0, 9), nullptr);
  List({50});
  dialog->OnMakeClick(nullptr, nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_compose"});
  items->Event_ItemComposeBegin(50);
  items->Event_ItemComposeEnd(50, 1, 0);
  EXPECT_EQ(dialog->m_nRepeatCount, 0);
  EXPECT_EQ(sender.sent.size(), 1u) << "no further request";
  dialog->OnMakeClick(nullptr, nullptr);
  EXPECT_EQ(dialog->m_nRepeatCount, 1);
  EXPECT_EQ(sender.sent.size(), 2u);
  // A refusal of the shared check is a notice and no request.
  recipes->Add(50).MaterialNums = {20};
  CallLog().clear();
  dialog->OnMakeClick(nullptr, nullptr);
  EXPECT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(Calls("chat sysmsg"), std::vector<std::string>{"chat sysmsg 7 17 Materials missing"});
  // Cancel hides the form and stops only a running compose.
  dialog->OnCancelClick(nullptr, nullptr);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(sender.sent.size(), 2u);
  items->Event_ItemComposeBegin(50);
  dialog->OnCancelClick(nullptr, nullptr);
  EXPECT_EQ(SentNames().back(), "cev_item_stop_compose");
  // Escape in the world stops a running compose too.
  sender.sent.clear();
  ASSERT_NE(GetUiLayerWorld(), nullptr);
  EXPECT_EQ(GetUiLayerWorld()->OnKeyDown(UiLayerWorld::VK_ESCAPE_KEY), 1);
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_item_stop_compose"});
  items->Event_ItemComposeEnd(50, 0, 0);
  sender.sent.clear();
  GetUiLayerWorld()->OnKeyDown(UiLayerWorld::VK_ESCAPE_KEY);
  EXPECT_TRUE(sender.sent.empty()) << "nothing runs: nothing to stop";
}

}  // namespace itemclt

#include "shared/gs_item/item_names.h"
#include "shared/gs_item/item_tables.h"
#include "shared/misc/game_expression.h"
#include "ui/evui_event.h"
#include "ui/evui_richtext.h"

namespace itemclt {
namespace {

// The slot's hint as the desktop asks for it: every line's texts joined.
std::vector<std::string> HintOf(ui::EvUiWidget* slot) {
  slot->SetHintRichText(ui::EvUiRichText());
  ui::SUiEvent event(ui::UIEVENT_HINT);
  slot->m_OnHint.Fire(slot, &event);
  std::vector<std::string> lines;
  const ui::EvUiRichText& hint = slot->GetHintRichText();
  for (int i = 0; i < hint.GetLineCount(); ++i) {
    std::string text;
    for (const ui::SUiRichTextItem& it : hint.GetLine(i)->items) text += (text.empty() ? "" : "|") + it.text;
    lines.push_back(text);
  }
  return lines;
}

}  // namespace

// The product's hint is of a made-up item with the recipe's attribute,
// colour, delta and binding; a material's of a plain one of its id; a slot
// without a material gets none.
TEST_F(ComposeTest, TheSlotHintsShowTemporaryItemsOfTheProductAndTheMaterials) {
  auto* attribs = new CTestResTable<SAttribAddtion>();
  items->UseAttribTable()->SetTable(attribs);
  SAttribAddtion& attrib = attribs->Add(55);
  attrib.ID = 55;
  attrib.FactorColor = 3;
  attrib.m_pExprs[2] = GetGameExpression()->Compile("25");
  GetLanDictionary()->Add("msg_str", "Str");
  classes->Add(SWORD).m_Name = "Sword";
  SItemCompose& recipe = Recipe(61, 1, {ORE, WOOD}, {1, 1});
  recipe.AttribId = 55;
  recipe.AttribDelta = 20;
  recipe.GemmyAbility = -2;
  List({61});
  dialog->Refresh();
  const std::vector<std::string> product = HintOf(dialog->W(CUiItemCompose::CW_PRODUCT));
  // The attribute's line, its value raised by the recipe's delta of 20%.
  EXPECT_NE(std::find(product.begin(), product.end(), "+ 30 Str "), product.end());
  const ui::SUiRichTextLine* title = dialog->W(CUiItemCompose::CW_PRODUCT)->GetHintRichText().GetLine(0);
  ASSERT_TRUE(title && !title->items.empty());
  EXPECT_EQ(title->items[0].text, "Sword");
  EXPECT_EQ(title->items[0].color, GetItemColorARGB(3));
  const std::vector<std::string> wood = HintOf(dialog->W(CUiItemCompose::CW_MAT2));
  ASSERT_FALSE(wood.empty());
  EXPECT_EQ(wood[0], "Wood");
  EXPECT_TRUE(HintOf(dialog->W(CUiItemCompose::CW_MAT3)).empty());
}

}  // namespace itemclt
