// The money display: parts, values, corrections of typed texts, hidden zero
// parts and the owner's change handlers.
#include <string>

#include "gs_item/gs_item_clt_ui.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "ui/evui_widget.h"
#include "ui/ui_money.h"
#include "ui/widgets/evui_editbox.h"

namespace itemclt {
namespace {

class MoneyOwner : public ui::IUiEventReceiver {
 public:
  void OnChange(ui::EvUiWidget*, ui::SUiEvent* event) {
    ++changes;
    lastType = event ? event->Type : -1;
  }
  int changes = 0;
  int lastType = 0;
};

class UiMoneyDisplayTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    ASSERT_TRUE(money.Attach("layWorld.frmItem.goldnum"));
  }
  void TearDown() override {
    money.Detach();
    ItemClientTest::TearDown();
  }
  std::string Text(int i) const { return money.GetField(i)->getText(); }
  EvUiMoney money;
};

}  // namespace

TEST_F(UiMoneyDisplayTest, ValuesSplitIntoPartsAndReadBack) {
  struct {
    uint32_t amount;
    const char* gold;
    const char* silver;
    const char* copper;
  } cases[] = {{1234567, "123", "45", "67"}, {0, "0", "0", "0"}, {99, "0", "0", "99"}, {4294967295u, "429496", "72", "95"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(money.SetValue(c.amount));
    EXPECT_EQ(Text(0), c.gold);
    EXPECT_EQ(Text(1), c.silver);
    EXPECT_EQ(Text(2), c.copper);
    EXPECT_EQ(money.GetValue(), c.amount);
  }
  // Silver or copper above 99 is refused and nothing changes.
  EXPECT_FALSE(money.SetParts(5, 100, 0));
  EXPECT_FALSE(money.SetParts(5, 0, 100));
  EXPECT_EQ(Text(0), "429496");
  EXPECT_TRUE(money.Clear());
  EXPECT_EQ(money.GetValue(), 0u);
}

TEST_F(UiMoneyDisplayTest, TypedTextsCountAsTypedOnceAndAreCorrectedForTheNextReading) {
  money.SetEditable(true);
  EXPECT_TRUE(money.GetField(1)->m_EnableInput);
  money.GetField(0)->SetTextString("1");
  money.GetField(1)->SetTextString("150");
  money.GetField(2)->SetTextString("x");
  EXPECT_EQ(money.GetValue(), 25000u);
  EXPECT_EQ(Text(1), "99");
  EXPECT_EQ(money.GetValue(), 19900u);
  // A sum beyond 32 bits reads as all bits set; the gold text is corrected.
  money.GetField(0)->SetTextString("999999");
  EXPECT_EQ(money.GetValue(), 4294967295u);
  EXPECT_EQ(Text(0), "429496");
  money.SetEditable(false);
  EXPECT_FALSE(money.GetField(0)->m_EnableInput);
}

TEST_F(UiMoneyDisplayTest, ZeroPartsHideFromTheLeftAndTheOwnerHearsChanges) {
  MoneyOwner owner;
  money.changeHandlers.Add(ui::UiHandler(&MoneyOwner::OnChange, &owner));
  money.SetValue(5);
  EXPECT_GT(owner.changes, 0);
  EXPECT_EQ(owner.lastType, EvUiMoney::CHANGE_EVENT);
  money.SetHideZeroParts(true);
  EXPECT_FALSE(money.GetField(0)->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_FALSE(money.GetIcon(1)->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(money.GetField(2)->TestFlag(ui::UIFLAG_SHOW, false));
  money.SetValue(10005);
  money.UpdateVisibility();
  EXPECT_TRUE(money.GetField(0)->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(money.GetField(1)->TestFlag(ui::UIFLAG_SHOW, false));
  money.SetHideZeroParts(false);
  money.SetValue(0);
  money.UpdateVisibility();
  EXPECT_TRUE(money.GetField(0)->TestFlag(ui::UIFLAG_SHOW, false));
  // A path without the children does not attach.
  EvUiMoney other;
  EXPECT_FALSE(other.Attach("layWorld.frmItem"));
}

}  // namespace itemclt
