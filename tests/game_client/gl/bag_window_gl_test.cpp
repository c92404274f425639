// The inventory window as the sample layout draws it on the gl device: a
// stack's count stands in its slot's bottom-right corner over the icon, with
// nothing drawn beside it, and each money row names what it holds and shows
// its gold, silver and copper with round coins, every part inside the row.
#include <algorithm>
#include <string>
#include <vector>

#include "dx8_test_support.h"
#include "game_client/client_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt_ui.h"
#include "item_gl_client.h"
#include "shared/gs_creature/game_user.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"

namespace bag_window_gl_test {
namespace {

using worldgl::Near;

class BagWindowGlTest : public worldgl::DesktopGlTest<worldgl::GlBagItemsClient> {
 protected:
  CUiItem* OpenBag() {
    CUiItem* inventory = m_client.Items()->GetUiItem();
    inventory->Show();
    inventory->OnCommonPage(nullptr, nullptr);
    inventory->Refresh();
    return inventory;
  }
};

TEST_F(BagWindowGlTest, AStacksCountStandsInItsSlotsBottomRightCornerWithNothingBesideIt) {
  ASSERT_NE(m_client.GiveItem(itemclt::POTION, 0, 0, 1, 5), nullptr);
  CUiItem* inventory = OpenBag();
  ui::EvUiWidget* slot = inventory->GetSlotButton(0, 0, 1);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(slot->GetUltraText1(), "5");
  UINT width = 0;
  const std::vector<DWORD> counted = Draw(&width);
  // The same slot without its count: what differs is the count's drawing.
  CItemInstance* stack = m_client.User()->GetBag()->GetItem(0, 0, 1);
  ASSERT_NE(stack, nullptr);
  stack->m_Count = 1;
  inventory->RefreshSlot(0, 0, 1);
  ASSERT_EQ(slot->GetUltraText1(), "1");
  slot->SetUltraText1Ex("", 0x00020002, 0, 0xFFFFFFFF, 0);
  const std::vector<DWORD> bare = Draw(&width);
  const ui::SUiRect r = slot->GetRect();
  int left = r.right, top = r.bottom, right = r.left, bottom = r.top, count = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      const size_t at = size_t(y) * width + size_t(x);
      if (Near(counted[at], bare[at], 8)) continue;
      ++count;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  ASSERT_GT(count, 0) << "the count is drawn";
  const int middleX = (r.left + r.right) / 2, middleY = (r.top + r.bottom) / 2;
  EXPECT_GT(left, middleX) << "the count's left edge " << left << " in the slot " << r.left << "-" << r.right;
  EXPECT_GT(top, middleY) << "the count's top " << top << " in the slot " << r.top << "-" << r.bottom;
  EXPECT_GE(right, r.right - 6) << "the count ends at the slot's right edge";
  // Only the digit's strokes: between them the slot shows as before, with no
  // box filled behind the digits.
  const int area = (right - left + 1) * (bottom - top + 1);
  EXPECT_LT(count * 10, area * 9) << count << " of the " << area << " pixels around the count changed";
}

TEST_F(BagWindowGlTest, EachMoneyRowIsCaptionedAndShowsRoundCoinsInsideTheRow) {
  m_client.User()->SetMoney(12345);
  CUiItem* inventory = OpenBag();
  ui::EvUiWidget* frame = clienttest::FindUiWidget("layWorld.frmItem");
  ui::EvUiWidget* exchange = clienttest::FindUiWidget("layWorld.frmItem.btnMoneyChange");
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(exchange, nullptr);
  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  // The pictures of the coins that follow the digits of every money text.
  const struct {
    const char* icon;
    const char* coin;
  } coins[] = {{"lbGoldIcon", "ic_gold"}, {"lbSilverIcon", "ic_ag"}, {"lbCopperIcon", "ic_cu"}};
  std::vector<std::string> captions;
  for (const char* row : {"layWorld.frmItem.goldnum", "layWorld.frmItem.bindgoldnum"}) {
    ui::EvUiWidget* money = clienttest::FindUiWidget(row);
    ASSERT_NE(money, nullptr) << row;
    const ui::SUiRect area = money->GetRect();
    EXPECT_FALSE(area.right >= exchange->GetRect().left && area.top <= exchange->GetRect().bottom &&
                 area.bottom >= exchange->GetRect().top)
        << row << " and the exchange button";
    ui::EvUiWidget* gold = clienttest::FindUiWidget(std::string(row) + ".lbGold");
    ASSERT_NE(gold, nullptr);
    // A caption left of the gold field, in its own room.
    std::string caption;
    ui::EvUiWidgetContainer* children = money->GetChildren();
    ASSERT_NE(children, nullptr);
    for (int i = 0; i < children->GetCount(); ++i) {
      ui::EvUiWidget* child = children->GetAt(i);
      if (!child || child->getText().empty() || child == gold) continue;
      const ui::SUiRect c = child->GetRect();
      if (c.right < gold->GetRect().left && c.left >= area.left && child->getVisible()) caption = child->getText();
    }
    EXPECT_FALSE(caption.empty()) << row << " has a caption before its numbers";
    captions.push_back(caption);
    for (const auto& part : coins) {
      ui::EvUiWidget* icon = clienttest::FindUiWidget(std::string(row) + "." + part.icon);
      ASSERT_NE(icon, nullptr) << row << " " << part.icon;
      const ui::SUiRect c = icon->GetRect();
      EXPECT_TRUE(c.left >= area.left && c.right <= area.right && c.top >= area.top && c.bottom <= area.bottom &&
                  c.right <= frame->GetRect().right)
          << row << " " << part.icon << " inside its row";
      // The coin's picture fills its place (a point of its face right of
      // the middle, clear of the bright spot); its corner shows the row
      // behind.
      const int cx = c.left + (c.right - c.left) * 2 / 3, cy = (c.top + c.bottom + 1) / 2;
      const double fx = double(cx - c.left) / (c.right - c.left), fy = double(cy - c.top) / (c.bottom - c.top);
      EXPECT_TRUE(Near(at(cx, cy), worldgl::SamplePicturePixel(part.coin, fx, fy), 16))
          << row << " " << part.icon << " shows the coin " << part.coin;
      EXPECT_FALSE(Near(at(c.left, c.top), at(cx, cy), 40)) << row << " " << part.icon << " is round";
    }
  }
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_NE(captions[0], captions[1]) << "the free and the bound money are told apart";
  (void)inventory;
}

}  // namespace
}  // namespace bag_window_gl_test

namespace bag_window_gl_test {
namespace {

// Each money row reads as three figures, each against its own coin: the
// figure's strokes end just left of its coin, and stand nearer that coin
// than the coin or caption before it.
TEST_F(BagWindowGlTest, EachMoneyFigureStandsAgainstItsOwnCoin) {
  m_client.User()->SetMoney(12345);  // 1 gold, 23 silver, 45 copper
  OpenBag();
  const char* const parts[][2] = {{"lbGold", "lbGoldIcon"}, {"lbSilver", "lbSilverIcon"}, {"lbCopper", "lbCopperIcon"}};
  for (const char* row : {"layWorld.frmItem.goldnum", "layWorld.frmItem.bindgoldnum"}) {
    int32_t before = -1;  // the right edge of what precedes the figure: the caption, then a coin
    ui::EvUiWidget* caption = clienttest::FindUiWidget(std::string(row) + ".lbCaption");
    ASSERT_NE(caption, nullptr) << row;
    before = caption->GetRect().right;
    for (const auto& part : parts) {
      SCOPED_TRACE(std::string(row) + "." + part[0]);
      ui::EvUiWidget* field = clienttest::FindUiWidget(std::string(row) + "." + part[0]);
      ui::EvUiWidget* coin = clienttest::FindUiWidget(std::string(row) + "." + part[1]);
      ASSERT_NE(field, nullptr);
      ASSERT_NE(coin, nullptr);
      const std::string text = field->getText();
      ASSERT_FALSE(text.empty());
      UINT width = 0;
      const std::vector<DWORD> shown = Draw(&width);
      field->SetTextString("");
      const std::vector<DWORD> bare = Draw(&width);
      field->SetTextString(text);
      const ui::SUiRect r = field->GetRect();
      int left = r.right + 1, right = r.left - 1;
      for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
          const size_t at = size_t(y) * width + size_t(x);
          if (Near(shown[at], bare[at], 8)) continue;
          left = std::min(left, x), right = std::max(right, x);
        }
      ASSERT_LE(left, right) << "the figure " << text << " is drawn";
      const ui::SUiRect c = coin->GetRect();
      EXPECT_LT(right, c.left) << text;
      EXPECT_LE(c.left - right, 6) << "the figure " << text << " ends at " << right << ", its coin starts at " << c.left;
      EXPECT_LT(c.left - right, left - before)
          << "the figure " << text << " (" << left << "-" << right << ") stands nearer what precedes it (" << before
          << ") than its coin (" << c.left << ")";
      before = c.right;
    }
  }
}

}  // namespace
}  // namespace bag_window_gl_test
