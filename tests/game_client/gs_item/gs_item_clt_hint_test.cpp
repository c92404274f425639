// The item hint: its title and lock, price, suit and click lines, cards and
// diamonds, and the bounded formatting of message texts.
#include <string>
#include <vector>

#include "game_client/client_test_support.h"
#include "shared/gs_misc/gs_misc.h"
#include "item_client_fixture.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_richtext.h"
#include "ui/evui_desktop.h"
#include "ui/widgets/evui_editbox.h"
#include "gs_item/gs_item_clt_hint.h"
#include "ui/ui_hint_line.h"
#include "shared/misc/game_expression.h"

namespace itemclt {
namespace {

const char kHintMessages[] =
    "STRID,LAN\nfont_title,Title\nfont_s_18,18\nfont_s_12,12\nmsg_card_hint_head,Points \n"
    "msg_diamond_hint_head,Count \nmsg_soul_onremovebinded,Unbinding in \nmsg_soul_binded,Bound\n"
    "MSG_CanTradeLeftTime_DAY1,%d d\nMSG_CanTradeLeftTime_1,%d h %d m %d s\nMSG_CanTradeLeftTime_2,%d h %d m\n"
    "MSG_CanTradeLeftTime_3,%d m %d s\nMSG_CanTradeLeftTime_4,%d m\nMSG_CanTradeLeftTime_5,%d s\n"
    "MSG_ITEM_PRICE,Price\nMSG_ITEM_PRICE_ALL,Price all\nitem_click_equip,Right click to wear\n"
    "item_click_use,Right click to use\nITEM_SUIT,Suit\nitem_equip_compair_hint,Worn\nmsg_str,Str\nmsg_con,Con\n"
    "MSG_NV_,off\n";

class ItemHintTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kHintMessages);
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    test = static_cast<CGsItemCltTest*>(items);
  }
  // Every line as its items' texts joined with "|".
  std::vector<std::string> Lines(CItemInstance* item, const uint32_t* price = nullptr, bool unknown = false,
                                 bool head = false, CGameCreature* viewer = nullptr) {
    ui::EvUiRichText out;
    items->ShowItemHint(out, viewer ? viewer : user, item, price, nullptr, unknown, head);
    std::vector<std::string> lines;
    for (int i = 0; i < out.GetLineCount(); ++i) {
      std::string text;
      for (const ui::SUiRichTextItem& it : out.GetLine(i)->items) text += (text.empty() ? "" : "|") + it.text;
      lines.push_back(text);
    }
    last = out;
    return lines;
  }
  CGsItemCltTest* test = nullptr;
  ui::EvUiRichText last;
};

}  // namespace

TEST_F(ItemHintTest, PriceLinesSplitTheAmountIntoCoinsAndLeaveOutZeroParts) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  struct {
    uint32_t price;
    const char* line;
  } cases[] = {{1020305, "Price| |102||3||5|"}, {300, "Price| |3|"}, {0, "Price| "}, {99, "Price| |99|"}};
  for (const auto& c : cases) {
    const std::vector<std::string> lines = Lines(sword, &c.price);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.line) << c.price;
    const ui::SUiRichTextLine* price = last.GetLine(1);
    for (const ui::SUiRichTextItem& item : price->items) EXPECT_EQ(item.color, 0xffe0e0e0u);
  }
  // The coins are pictures.
  const uint32_t price = 1020305;
  Lines(sword, &price);
  EXPECT_EQ(last.GetLine(1)->items[3].kind, ui::SUiRichTextItem::IMAGE);
  // Without a price there is no price line.
  EXPECT_EQ(Lines(sword)[0], "Sword");
  for (const std::string& line : Lines(sword)) EXPECT_EQ(line.find("Price"), std::string::npos);
}

TEST_F(ItemHintTest, LockLinesFollowTheTimeRule) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  const uint32_t savedWait = GetCanTradeAfterSoulBindRemoved();
  SetCanTradeAfterSoulBindRemoved(100);
  struct {
    uint32_t left;
    const char* line;
  } cases[] = {{48 * 3600, "Unbinding in 2 d"},
               {47 * 3600 + 59 * 60 + 59, "Unbinding in 47 h 59 m 59 s"},
               {2 * 3600, "Unbinding in 2 h 0 m"},
               {125, "Unbinding in 2 m 5 s"},
               {120, "Unbinding in 2 m"},
               {10, "Unbinding in 10 s"},
               {0, "Bound"}};
  for (const auto& c : cases) {
    // The request at 201000 frees the item at 201100; the clock stands `left` before it.
    sword->m_Locked = 1;
    sword->m_UnlockRequestTime = 201000;
    test->m_now = 201100 - c.left;
    const std::vector<std::string> lines = Lines(sword);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.line) << c.left;
    EXPECT_EQ(last.GetLine(1)->items[0].color, 0xff8f6014u);
  }
  sword->m_UnlockRequestTime = 0;
  EXPECT_EQ(Lines(sword)[1], "Bound");
  SetCanTradeAfterSoulBindRemoved(savedWait);
}

TEST_F(ItemHintTest, TitleMarkersCardsAndANullViewer) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  ui::EvUiRichText out;
  out.AddLine(ui::SUiRichTextLine());
  items->ShowItemHint(out, nullptr, sword, nullptr, nullptr, false, false);
  EXPECT_EQ(out.GetLineCount(), 0);
  EXPECT_EQ(Lines(sword)[0], "Sword");
  EXPECT_EQ(Lines(sword, nullptr, true)[0], "Sword|  +? ");
  sword->m_SmithLevel = 7;
  EXPECT_EQ(Lines(sword)[0], "Sword|  +7 ");
  // The player's own equipable item gets the click hint, and is compared.
  EXPECT_EQ(Lines(sword).back(), "Right click to wear");
  EXPECT_EQ(items->m_nHintCompareItemId, SWORD);
  // Cards: the value at byte 64 only when the parameter holds it.
  CItemClass& card = classes->Add(800);
  card.m_ID = 800;
  card.m_Type = 60;
  card.m_Name = "Card";
  CItemInstance* full = NewItem(800);
  std::vector<uint8_t> bytes(68, 0);
  bytes[64] = 42;
  ASSERT_TRUE(full->m_BinParam.Append(bytes.data(), 68));
  const uint32_t price = 5;
  EXPECT_EQ(Lines(full, &price, false, true), (std::vector<std::string>{"Worn", "Card", "Points 42"}));
  CItemInstance* shortCard = NewItem(800);
  ASSERT_TRUE(shortCard->m_BinParam.Append(bytes.data(), 40));
  EXPECT_EQ(Lines(shortCard), (std::vector<std::string>{"Card", "Points "}));
  CItemInstance* bare = NewItem(800);
  EXPECT_EQ(Lines(bare), (std::vector<std::string>{"Card", "Points "}));
  for (CItemInstance* item : {full, shortCard, bare}) CGsItem::DeleteItem(item);
}

TEST_F(ItemHintTest, ASuitShowsItsWornMembersAndTheBonusesReached) {
  SItemSuit suit;
  suit.ID = 9;
  suit.Name = "Wind";
  for (int i = 0; i < 5; ++i) {
    const uint16_t id = static_cast<uint16_t>(900 + i);
    suit.Items.push_back(id);
    CItemClass& c = classes->Add(id);
    c.m_ID = id;
    c.m_Type = 1 + i;  // one part each
    c.m_UseType = 1;
    c.m_Name = "Piece" + std::to_string(i);
    c.m_Party = ITEM_PARTY_ANY;
    c.m_pSuit = &suit;
  }
  for (int n : {3, 4}) {
    suit.m_Actions[n].push_back(nullptr);
    suit.m_ActionHints[n] = "bonus" + std::to_string(n);
  }
  for (int i = 0; i < 3; ++i) {
    CItemInstance* piece = NewItem(static_cast<uint16_t>(900 + i));
    ASSERT_TRUE(user->GetEquipments()->EquipAt(piece, i, false, 0));
  }
  CItemInstance* other = NewItem(904);
  const std::vector<std::string> lines = Lines(other);
  ASSERT_GE(lines.size(), 10u);
  const std::vector<std::string> tail(lines.end() - 9, lines.end());
  const std::vector<std::string> expected = {"", "Wind (3/5)", "  Piece0", "  Piece1", "  Piece2", "  Piece3",
                                             "  Piece4", "(3)Suit: bonus3", "(4)Suit: bonus4"};
  EXPECT_EQ(tail, expected);
  const int n = last.GetLineCount();
  // Worn members and reached bonuses stand out; the rest is grey.
  EXPECT_EQ(last.GetLine(n - 9 + 2)->items[0].color, 0xffe5cc80u);
  EXPECT_EQ(last.GetLine(n - 9 + 5)->items[0].color, 0xff888888u);
  EXPECT_EQ(last.GetLine(n - 1)->items[0].text, "(4)Suit: bonus4");
  EXPECT_EQ(last.GetLine(n - 1)->items[0].color, 0xff888888u);
  EXPECT_EQ(last.GetLine(n - 2)->items[0].color, GetItemColorARGB(1));
  CGsItem::DeleteItem(other);
  user->GetEquipments()->UnequipAll(true, false, 0);
  for (int i = 0; i < 5; ++i) classes->Remove(900 + i);
  // The item system forgets the templates it found lately.
  items->SetItemTable(classes);
}

TEST(HintFormat, OnlyNumbersAndTextsAreFilledAndTheResultIsBounded) {
  struct {
    const char* format;
    std::vector<int64_t> numbers;
    std::vector<std::string> texts;
    const char* out;
  } cases[] = {
      {"%d h %d m", {2, 0}, {}, "2 h 0 m"},
      {"%s (%d/%d)", {3, 5}, {"Wind"}, "Wind (3/5)"},
      {"%d %d %d", {1}, {}, "1  "},         // missing values are left out
      {"%n%x%p 100%%", {}, {}, "%n%x%p 100%"},  // other conversions stay as written
      {"%s", {}, {"%d%s"}, "%d%s"},          // a text is not read again
      {"%", {}, {}, "%"},
  };
  for (const auto& c : cases) EXPECT_EQ(HintFormat(c.format, c.numbers, c.texts), c.out) << c.format;
  const std::string longText(5000, 'x');
  EXPECT_EQ(HintFormat("%s%s", {}, {longText, longText}).size(), static_cast<size_t>(HINT_TEXT_LIMIT));
  EXPECT_EQ(HintFormat(nullptr, {1}), "");
}

}  // namespace itemclt

namespace itemclt {

TEST_F(ItemHintTest, AttributeLinesNumberTheirColumnsAndScaleByTheDelta) {
  CGameExpression* expressions = GetGameExpression();
  ASSERT_NE(expressions, nullptr);
  SAttribAddtion attrib;
  // pStr (column 2) and pCon (column 5): lines 1 and 2.
  attrib.m_pExprs[2] = expressions->Compile("25");
  attrib.m_pExprs[5] = expressions->Compile("0");
  ASSERT_TRUE(attrib.m_pExprs[2] && attrib.m_pExprs[5]);
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  auto lines = [&](int lineCount, bool exact, bool delta) {
    std::vector<ui::SUiRichTextItem> out;
    BuildItemAttribLines(out, user, sword, &attrib, lineCount, 0xff123456u, "<", ">", exact, delta);
    std::vector<std::string> texts;
    for (const ui::SUiRichTextItem& item : out)
      texts.push_back(item.text + (item.color == 0xff123456u ? "" : " grey"));
    return texts;
  };
  struct {
    int8_t delta;
    int lineCount;
    bool exact, applyDelta;
    std::vector<std::string> texts;
  } cases[] = {
      {0, 2, false, false, {"<+ 25 Str >", "<+ 1 Con >"}},  // 0 shows as 1
      {0, 1, false, false, {"<+ 25 Str >", "<+ 1 Con off> grey"}},
      {0, 2, true, false, {"<+ 1 Con >"}},
      {-10, 100, false, true, {"<+ 23 Str >", "<+ 1 Con >"}},  // 22.5 rounds away from zero
      {10, 100, false, true, {"<+ 28 Str >", "<+ 1 Con >"}},   // 27.5
      {10, 100, false, false, {"<+ 25 Str >", "<+ 1 Con >"}},
  };
  for (const auto& c : cases) {
    sword->m_AttribDelta = c.delta;
    EXPECT_EQ(lines(c.lineCount, c.exact, c.applyDelta), c.texts) << int(c.delta) << "/" << c.lineCount;
  }
  // A negative value gives no line but keeps its number.
  attrib.m_pExprs[2] = expressions->Compile("-3");
  EXPECT_EQ(lines(1, false, false), (std::vector<std::string>{"<+ 1 Con off> grey"}));
  std::vector<ui::SUiRichTextItem> none;
  BuildItemAttribLines(none, nullptr, sword, &attrib, 1, 0, "", "", false, false);
  EXPECT_TRUE(none.empty());
}

}  // namespace itemclt

namespace itemclt {
namespace {

// The title of the item a comparison frame shows: the first text of the
// line under its "worn" head.
std::string FrameTitle(ui::EvUiWidget* frame) {
  auto* box = dynamic_cast<ui::EvUiEditBox*>(frame);
  ui::SUiRichTextLine* head = box ? box->GetLine(0) : nullptr;
  ui::SUiRichTextLine* line = box ? box->GetLine(1) : nullptr;
  if (!head || head->items.empty() || head->items[0].text != "Worn") return "<no head>";
  return line && !line->items.empty() ? line->items[0].text : std::string();
}

}  // namespace

// Two rings worn: hinting a third one fills both comparison frames, the
// lower ring slot first; near the right edge the first frame goes left of
// the hint and the second follows it to that side even off the screen. A
// worn ring's own hint compares nothing.
TEST_F(ItemHintTest, TwoWornRingsFillBothFramesAndTheSecondFollowsTheFirstsSide) {
  for (uint16_t id : {900, 901, 902}) {
    CItemClass& ring = AddTemplate(id, 10);
    ring.m_UseType = 1;
    ring.m_Name = id == 900 ? "Low ring" : id == 901 ? "High ring" : "New ring";
  }
  CCreatureEquipments* equipment = user->GetEquipments();
  CItemInstance* high = NewItem(901);
  CItemInstance* low = NewItem(900);
  ASSERT_TRUE(equipment->EquipAt(high, 10, false, 0));
  ASSERT_TRUE(equipment->EquipAt(low, 9, false, 0));
  CItemInstance* fresh = Give(902, 0, 0, 0);
  ASSERT_NE(fresh, nullptr);

  // The worn ring's hint sets no compare id.
  items->m_nHintCompareItemId = 0;
  Lines(high);
  EXPECT_EQ(items->m_nHintCompareItemId, 0);

  Lines(fresh);
  ASSERT_EQ(items->m_nHintCompareItemId, 902);
  ui::EvUiWidget* hint = ui::EvUiGetDesktop().GetDefaultHint();
  ASSERT_NE(hint, nullptr);
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  // A wide hint that ends at the screen's right edge, starting at x 300.
  hint->SetRect(ui::SUiRect(300, 100, screen.right, 300), true, false, false);
  hint->Show();
  items->Update(16);
  ui::EvUiWidget* first = items->GetEquipCompare(0);
  ui::EvUiWidget* second = items->GetEquipCompare(1);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->getVisible());
  ASSERT_TRUE(second->getVisible());
  EXPECT_EQ(FrameTitle(first), "Low ring");
  EXPECT_EQ(FrameTitle(second), "High ring");
  const ui::SUiRect& a = first->GetRect();
  const ui::SUiRect& b = second->GetRect();
  EXPECT_EQ(a.right, hint->GetRect().left - 10);
  EXPECT_EQ(a.top, hint->GetRect().top);
  EXPECT_EQ(b.right, a.left - 10);
  EXPECT_LT(b.left, screen.left) << "the second frame leaves the screen on the first one's side";
  // One ring worn: one frame, the other hidden.
  ASSERT_TRUE(equipment->Unequip(9, true, false, 0));
  items->Update(16);
  EXPECT_TRUE(first->getVisible());
  EXPECT_EQ(FrameTitle(first), "High ring");
  EXPECT_FALSE(second->getVisible());
  hint->Hide();
}

}  // namespace itemclt
