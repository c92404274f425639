// Pop-up menus: items kept with their enabled flags, the width fitted to the
// texts, the mouse entering and leaving items reported on Update, a press
// choosing an item and hiding the menu, and the count check between the list
// and the flags.
#include <gtest/gtest.h>

#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class PopupMenuTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    m_menu = static_cast<EvUiPopupMenu*>(Child(m_layer, UITYPE_POPUPMENU, "M", SUiRect(100, 100, 179, 159)));
  }
  // Records "tag index" for each event of the list.
  void Record(EvUiEventHandlers& list, const std::string& tag) {
    Probe* p = Watch(list, tag);
    p->then = [this, tag](EvUiWidget*, SUiEvent* e) {
      m_indices.push_back(tag + " " + std::to_string(static_cast<int>(static_cast<intptr_t>(e->Arg1))));
    };
  }
  void Fill() {
    m_menu->Clear();
    for (const char* t : {"Open", "Save as file", "Quit"}) ASSERT_TRUE(m_menu->AddItem(t, true));
    m_menu->FitWidth();
  }
  int32_t FontHeight() const { return EvUiGetDesktop().GetFontManager()->GetFontHeight(""); }
  EvUiPopupMenu* m_menu = nullptr;
  std::vector<std::string> m_indices;
};

TEST_F(PopupMenuTest, ResetValuesAndTheMenuList) {
  EXPECT_EQ(m_menu->GetType(), 16);
  EXPECT_EQ(m_menu->getFlag(), 0x4083u);
  EXPECT_EQ(m_menu->GetTextAlign(), 0u);
  EXPECT_EQ(m_menu->GetMenuWidth(), 100);
  EXPECT_EQ(m_menu->GetHoveredItem(), -1);
  EvUiListBox* list = m_menu->GetList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getShortName(), "$MenuList");
  EXPECT_TRUE(m_menu->IsSubWidgetId(list->getId()));
  EXPECT_TRUE(list->GetHoverSelect());
  EXPECT_FALSE(list->GetDrawHeader());
  EXPECT_FALSE(list->GetAutoScrollV());
  ASSERT_EQ(list->GetColumnCount(), 1);
  EXPECT_EQ(list->GetColumn(0)->Text, "MenuText");
  EXPECT_EQ(list->GetColumnButton(0)->GetTextAlign(), 0x00010001u);
}

TEST_F(PopupMenuTest, FittingMakesTheMenuAsWideAsItsWidestTextAndRowsTwoPixelsTaller) {
  Fill();
  // "Save as file": 12 bytes of 8 pixels, and 6.
  EXPECT_EQ(m_menu->GetMenuWidth(), 12 * 8 + 6);
  EXPECT_EQ(m_menu->GetList()->GetColumnWidth(0), 102);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m_menu->GetList()->GetRowHeight(i), FontHeight() + EvUiListBox::ROW_PADDING + 2);
  // The menu encloses its list.
  const SUiRect list = m_menu->GetList()->GetRect();
  const SUiRect menu = m_menu->GetRect();
  EXPECT_LE(menu.left, list.left);
  EXPECT_LE(menu.top, list.top);
  EXPECT_GE(menu.right, list.right);
  EXPECT_GE(menu.bottom, list.bottom);
  EXPECT_EQ(m_menu->GetRememberedRect(), menu);
}

TEST_F(PopupMenuTest, MovingOverItemsReportsEnterAndLeaveOnUpdate) {
  Fill();
  m_menu->Show();
  Record(m_menu->MenuListEnter, "enter");
  Record(m_menu->MenuListLeave, "leave");
  EvUiListBox* list = m_menu->GetList();
  m_menu->Update(10);
  EXPECT_TRUE(m_indices.empty());
  list->AddToSelection(1);
  m_menu->Update(10);
  m_menu->Update(10);
  list->ClearSelection();
  list->AddToSelection(2);
  m_menu->Update(10);
  list->ClearSelection();
  m_menu->Update(10);
  EXPECT_EQ(m_indices, (std::vector<std::string>{"enter 1", "leave 1", "enter 2", "leave 2"}));
  EXPECT_EQ(m_events.front(), "enter:L.M:41");
  EXPECT_EQ(m_events[1], "leave:L.M:42");
}

TEST_F(PopupMenuTest, PressingAHoveredItemChoosesItAndHidesTheMenu) {
  Fill();
  m_menu->Show();
  Record(m_menu->OnMenuSelect, "select");
  const SUiRect row = m_menu->GetList()->GetRowRect(2);
  const int x = row.left + 4;
  const int y = (row.top + row.bottom) / 2;
  Move(x, y);
  m_menu->Update(10);
  EXPECT_EQ(m_menu->GetHoveredItem(), 2);
  LDown(x, y);
  LUp(x, y);
  EXPECT_EQ(m_indices, (std::vector<std::string>{"select 2"}));
  EXPECT_FALSE(m_menu->getVisible());
  EXPECT_EQ(m_menu->GetHoveredItem(), -1);
}

TEST_F(PopupMenuTest, ClearingDropsTheHandlersAddedBefore) {
  Record(m_menu->OnMenuSelect, "select");
  Record(m_menu->MenuListEnter, "enter");
  Fill();
  EXPECT_EQ(m_menu->OnMenuSelect.GetCount(), 0);
  EXPECT_EQ(m_menu->MenuListEnter.GetCount(), 0);
  EXPECT_EQ(m_menu->MenuListLeave.GetCount(), 0);
  m_menu->GetList()->AddToSelection(0);
  m_menu->Update(10);
  EXPECT_TRUE(m_indices.empty());
}

TEST_F(PopupMenuTest, ItemsAreFoundAndRemovedByIndexOrTextAndBadOnesChangeNothing) {
  m_menu->Clear();
  m_menu->AddItem("a", 0xFF112233, true);
  m_menu->AddItem("b", false);
  m_menu->AddItem("c", true);
  EXPECT_EQ(m_menu->GetList()->GetRow(0)->TextColor, 0xFF112233u);
  EXPECT_EQ(m_menu->GetList()->GetRow(1)->TextColor, m_menu->GetTextColor());
  struct Case {
    int32_t index;
    const char* text;
    bool ok;
  };
  for (const Case& c : {Case{-1, nullptr, false}, Case{3, nullptr, false}, Case{0, "missing", false},
                        Case{0, "abc", false}}) {
    EXPECT_EQ(c.text ? m_menu->RemoveItemByText(c.text) : m_menu->RemoveItem(c.index), c.ok);
    EXPECT_EQ(m_menu->GetItemCount(), 3);
  }
  EXPECT_EQ(m_menu->FindItem("b"), 1);
  EXPECT_TRUE(m_menu->RemoveItemByText("a"));
  EXPECT_EQ(m_menu->GetItemText(0), "b");
  EXPECT_FALSE(m_menu->IsItemEnabled(0));
  EXPECT_TRUE(m_menu->IsItemEnabled(1));
  EXPECT_FALSE(m_menu->IsItemEnabled(5));
  EXPECT_EQ(m_menu->GetList()->getLineCount(), 2);
}

TEST_F(PopupMenuTest, TheHeaderTextCountsWhenItIsTheWidest) {
  m_menu->Clear();
  m_menu->AddItem("Go", true);
  m_menu->FitWidth();
  // "MenuText" on the header: 8 bytes.
  EXPECT_EQ(m_menu->GetMenuWidth(), 8 * 8 + 6);
}

TEST_F(PopupMenuTest, AWidthOfZeroKeepsTheOldWidthButStillAppliesIt) {
  m_menu->GetList()->SetColumnWidth(0, 40, true);
  m_menu->SetMenuWidth(0);
  EXPECT_EQ(m_menu->GetMenuWidth(), 100);
  EXPECT_EQ(m_menu->GetList()->GetColumnWidth(0), 100);
  m_menu->SetMenuWidth(150);
  EXPECT_EQ(m_menu->GetMenuWidth(), 150);
  EXPECT_EQ(m_menu->GetList()->GetColumnWidth(0), 150);
}

TEST_F(PopupMenuTest, AListChangedBehindTheMenusBackIsCaughtByTheCountCheck) {
  m_menu->AddItem("a", true);
  m_menu->GetList()->InsertTextRow("stray", 0xFFFFFFFF, -1, true);
  EXPECT_ANY_THROW(m_menu->FindItem("a"));
  EXPECT_ANY_THROW(m_menu->AddItem("b", true));
}

TEST_F(PopupMenuTest, AMenuHiddenWithAFadeFinishesHidingOnItsUpdates) {
  Fill();
  m_menu->Show();
  m_menu->SetFadeOutTime(0.1f);
  m_menu->Hide();
  EXPECT_TRUE(m_menu->IsFadingOut());
  m_menu->Update(60);
  EXPECT_TRUE(m_menu->getVisible());
  m_menu->Update(60);
  EXPECT_FALSE(m_menu->getVisible());
}

TEST_F(PopupMenuTest, ScriptsBindTheThreeEvents) {
  for (const char* name : {"OnMenuSelect", "MenuListEnter", "MenuListLeave"}) EXPECT_TRUE(m_menu->BindScriptEvent(name));
  EXPECT_EQ(m_menu->OnMenuSelect.GetCount(), 1);
  EXPECT_EQ(m_menu->MenuListEnter.GetCount(), 1);
  EXPECT_EQ(m_menu->MenuListLeave.GetCount(), 1);
}

}  // namespace
