// Combo boxes: the editor, button and list made and placed, items with
// their values, choices reported by OnUpdateText, the list opened by the
// button and closed by a choice or by the focus moving away, and its place
// kept inside the screen.
#include <gtest/gtest.h>

#include "../ui_layout_support.h"
#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ComboTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    m_combo = MakeCombo("C", SUiRect(100, 100, 300, 120));
    Watch(m_combo->m_OnUpdateText, "text");
    Watch(m_combo->m_OnDropDown, "drop");
  }
  EvUiComboBox* MakeCombo(const std::string& name, const SUiRect& r) {
    EvUiComboBox* c = static_cast<EvUiComboBox*>(Child(m_layer, UITYPE_COMBOBOX, name, r));
    c->Refresh();
    return c;
  }
  // One row of the list as the list box makes it: the default font's line
  // height plus the list's padding.
  int32_t RowHeight() const { return D().GetFontManager()->GetFontHeight("") + EvUiListBox::ROW_PADDING; }
  EvUiDesktop& D() const { return EvUiGetDesktop(); }
  EvUiComboBox* m_combo = nullptr;
  int m_a = 1;
  int m_b = 2;
};

// The combo box's own text: its shadow at the offset with the alpha scaled
// first, then the text in its colour as stored.
TEST_F(ComboTest, ItsOwnTextDrawsItsShadowScaledAndItselfInTheStoredColour) {
  m_combo->EvUiWidget::SetTextString("own");
  m_combo->SetTextColorValue(0x80FF0000u);
  EvUiWidgetTestAccess::SetShadow(m_combo, SUiPoint(2, 3), 0x80000000u);
  std::vector<std::string> lines;
  Font()->log = &lines;
  m_combo->DrawText(0.5f, nullptr);
  Font()->log = nullptr;
  SUiRect shadow = m_combo->GetRect();
  shadow.Offset(2, 3);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("text normal 'own' " + TestRenderDevice::Rect(shadow) + " 40000000", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("text normal 'own' " + TestRenderDevice::Rect(m_combo->GetRect()) + " 80FF0000", 0), 0u)
      << lines[1];
}

TEST_F(ComboTest, ResetValuesAndTheThreeParts) {
  EXPECT_EQ(m_combo->GetType(), 12);
  EXPECT_EQ(m_combo->getFlag(), 0x4183u);
  EXPECT_EQ(m_combo->GetTextAlign(), 0x00010001u);
  EXPECT_EQ(m_combo->getSelectItemIndex(), -1);
  ASSERT_NE(m_combo->GetEditor(), nullptr);
  ASSERT_NE(m_combo->GetDropdownButton(), nullptr);
  ASSERT_NE(m_combo->GetDropdownList(), nullptr);
  EvUiListBox* list = m_combo->GetDropdownList();
  EXPECT_EQ(list->GetColumnCount(), 1);
  EXPECT_EQ(list->GetColumn(0)->Text, "DropText");
  EXPECT_FALSE(list->GetDrawHeader());
  EXPECT_FALSE(list->GetAutoScrollV());
  EXPECT_TRUE(list->GetHoverSelect());
  EXPECT_FALSE(list->getVisible());
  // Typing is off: the editor is disabled and takes no keys.
  EXPECT_FALSE(m_combo->GetEditor()->getEnable());
  EXPECT_EQ(m_combo->GetEditor()->getFlag() & UIFLAG_KEYBOARDEVENT, 0u);
  for (EvUiWidget* part : {static_cast<EvUiWidget*>(m_combo->GetEditor()),
                           static_cast<EvUiWidget*>(m_combo->GetDropdownButton()),
                           static_cast<EvUiWidget*>(list)})
    EXPECT_TRUE(m_combo->IsSubWidgetId(part->getId()));
  // A fresh combo box sits at (0, 0, 30, 10).
  EvUiWidget* fresh = Make(UITYPE_COMBOBOX, "fresh");
  EXPECT_EQ(fresh->GetRect(), SUiRect(0, 0, 30, 10));
  fresh->Release();
}

TEST_F(ComboTest, TheEditorFillsTheLeftAndTheButtonIsASquareAtTheRight) {
  // W = 200, H = 20: the editor (0, 0, 179, 20), the button (179, 0, 200, 20).
  EXPECT_EQ(m_combo->GetEditor()->GetRect(), SUiRect(100, 100, 279, 120));
  EXPECT_EQ(m_combo->GetDropdownButton()->GetRect(), SUiRect(279, 100, 300, 120));
}

TEST_F(ComboTest, SelectingARowShowsItsTextAndReadsBackItsValue) {
  ASSERT_TRUE(m_combo->AddItemString("one", &m_a));
  ASSERT_TRUE(m_combo->AddItem("two", &m_b));
  m_combo->Select(1);
  EXPECT_EQ(m_combo->getText(), "two");
  EXPECT_EQ(m_combo->getSelectItem(), "two");
  EXPECT_EQ(m_combo->getSelectItemIndex(), 1);
  EXPECT_EQ(m_combo->GetSelectedValue(), &m_b);
  m_combo->Select(0);
  EXPECT_EQ(m_combo->GetSelectedValue(), &m_a);
  EXPECT_EQ(m_combo->GetPrevSelectedIndex(), 1);
  EXPECT_EQ(m_events, (std::vector<std::string>{"text:L.C:31", "text:L.C:31"}));
}

TEST_F(ComboTest, ANegativeIndexChangesNothingAndAMissingRowGivesAnEmptyText) {
  m_combo->AddItemString("one", &m_a);
  m_combo->Select(-1);
  EXPECT_EQ(m_combo->getSelectItemIndex(), -1);
  EXPECT_TRUE(m_events.empty());
  m_combo->Select(7);
  EXPECT_EQ(m_combo->getSelectItemIndex(), 7);
  EXPECT_EQ(m_combo->getText(), "");
  EXPECT_EQ(m_combo->GetSelectedValue(), nullptr);
}

TEST_F(ComboTest, RemovingAllItemsForgetsTheValues) {
  m_combo->AddItemString("one", &m_a);
  m_combo->Select(0);
  m_combo->RemoveAllItems();
  EXPECT_EQ(m_combo->GetDropdownList()->getLineCount(), 0);
  EXPECT_EQ(m_combo->getSelectItemIndex(), 0);
  EXPECT_EQ(m_combo->GetSelectedValue(), nullptr);
}

TEST_F(ComboTest, ALongItemWidensTheColumn) {
  const std::string longText(30, 'x');  // 30 bytes of 8 pixels
  m_combo->AddItemString("ab", nullptr);
  EXPECT_EQ(m_combo->GetDropdownList()->GetColumnWidth(0), 100);
  m_combo->AddItemString(longText, nullptr);
  EXPECT_EQ(m_combo->GetDropdownList()->GetColumnWidth(0), 240);
}

TEST_F(ComboTest, TheButtonOpensTheListBelowAndAgainClosesIt) {
  m_combo->AddItemString("one", nullptr);
  m_combo->AddItemString("two", nullptr);
  EvUiListBox* list = m_combo->GetDropdownList();
  LDown(290, 110);
  LUp(290, 110);
  ASSERT_TRUE(m_combo->IsDroppedDown());
  EXPECT_TRUE(list->getVisible());
  EXPECT_TRUE(D().FindTopRenderWidget(list->getId()));
  EXPECT_EQ(D().GetFocusWidget(), list);
  EXPECT_EQ(m_events, (std::vector<std::string>{"drop:L.C:30"}));
  // Right below the editor, as high as its two rows and 2; as wide as the
  // editor at least.
  const SUiRect r = list->GetRect();
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.Height(), 2 * RowHeight() + 2);
  EXPECT_GE(r.Width(), m_combo->GetEditor()->GetRect().Width());
  // The press on the button moves the focus to it; that alone keeps the list open.
  LDown(290, 110);
  EXPECT_TRUE(m_combo->IsDroppedDown());
  LUp(290, 110);
  EXPECT_FALSE(m_combo->IsDroppedDown());
  EXPECT_FALSE(list->getVisible());
  EXPECT_FALSE(D().FindTopRenderWidget(list->getId()));
}

TEST_F(ComboTest, ChoosingARowWithTheMouseSelectsItAndClosesTheList) {
  m_combo->AddItemString("one", &m_a);
  m_combo->AddItemString("two", &m_b);
  m_combo->ToggleDropDown();
  EvUiListBox* list = m_combo->GetDropdownList();
  // The choice clears the list's selection before it is reported.
  bool clearedFirst = false;
  Watch(m_combo->m_OnUpdateText, "seen")->then = [&](EvUiWidget*, SUiEvent*) {
    clearedFirst = list->GetSelection().empty();
  };
  const SUiRect row1 = list->GetRowRect(1);
  const int x = row1.left + 5;
  const int y = (row1.top + row1.bottom) / 2;
  Move(x, y);
  LDown(x, y);
  LUp(x, y);
  EXPECT_EQ(m_combo->getSelectItemIndex(), 1);
  EXPECT_EQ(m_combo->getText(), "two");
  EXPECT_EQ(m_combo->GetSelectedValue(), &m_b);
  EXPECT_FALSE(m_combo->IsDroppedDown());
  EXPECT_FALSE(list->getVisible());
  EXPECT_TRUE(clearedFirst);
  EXPECT_EQ(m_events, (std::vector<std::string>{"text:L.C:31", "seen:L.C:31"}));
}

TEST_F(ComboTest, TheFocusMovingElsewhereClosesTheList) {
  EvUiWidget* other = Child(m_layer, UITYPE_BUTTON, "other", SUiRect(500, 500, 540, 520));
  m_combo->AddItemString("one", nullptr);
  m_combo->OnButtonClick(nullptr, nullptr);
  ASSERT_TRUE(m_combo->IsDroppedDown());
  D().SetFocusWidget(m_combo->GetDropdownButton());
  EXPECT_TRUE(m_combo->IsDroppedDown());
  D().SetFocusWidget(m_combo->GetDropdownList());
  D().SetFocusWidget(other);
  EXPECT_FALSE(m_combo->IsDroppedDown());
  EXPECT_FALSE(m_combo->GetDropdownList()->getVisible());
}

TEST_F(ComboTest, NearTheScreensBottomTheListOpensAboveTheComboBox) {
  EvUiComboBox* low = MakeCombo("low", SUiRect(100, 740, 300, 760));
  for (const char* t : {"a", "b", "c", "d"}) low->AddItemString(t, nullptr);
  low->ToggleDropDown();
  const SUiRect r = low->GetDropdownList()->GetRect();
  EXPECT_EQ(r.Height(), 4 * RowHeight() + 2);
  // Moved by button top - button bottom - list height + 1 - 3: its bottom
  // ends 3 pixels above the combo box.
  EXPECT_EQ(r.bottom, 740 - 3);
  EXPECT_EQ(r.top, 740 - 3 - r.Height() + 1);
}

TEST_F(ComboTest, TypingFollowsEnableInput) {
  m_combo->SetEnableInput(true);
  EXPECT_TRUE(m_combo->GetEditor()->getEnable());
  EXPECT_NE(m_combo->GetEditor()->getFlag() & UIFLAG_KEYBOARDEVENT, 0u);
  m_combo->SetEnableInput(false);
  EXPECT_FALSE(m_combo->GetEditor()->getEnable());
  EXPECT_EQ(m_combo->GetEditor()->getFlag() & UIFLAG_KEYBOARDEVENT, 0u);
}

TEST_F(ComboTest, TextGoesToTheEditorAndCopiesTakeTheSwitches) {
  m_combo->SetTextString("typed");
  EXPECT_EQ(m_combo->GetEditor()->getText(), "typed");
  EXPECT_EQ(m_combo->getText(), "typed");
  m_combo->SetEnableInput(true);
  EvUiComboBox* copy = static_cast<EvUiComboBox*>(Make(UITYPE_COMBOBOX, "copy"));
  ASSERT_TRUE(copy->CopyFrom(m_combo));
  EXPECT_TRUE(copy->GetEnableInput());
  EXPECT_EQ(copy->getText(), "typed");
  EvUiWidget* label = Make(UITYPE_LABEL, "label");
  EXPECT_FALSE(copy->CopyFrom(label));
  label->Release();
  copy->Release();
}

TEST_F(ComboTest, ARemovedPartIsForgottenAndTheComboBoxStillAnswers) {
  EvUiWidget* editor = m_combo->GetEditor();
  editor->AddRef();
  m_combo->OnRemoveChild(editor);
  EXPECT_EQ(m_combo->GetEditor(), nullptr);
  EXPECT_EQ(m_combo->getText(), "");
  m_combo->SetTextString("x");
  m_combo->SetEnableInput(true);
  m_combo->AddItemString("one", nullptr);
  m_combo->Select(0);
  m_combo->ToggleDropDown();
  EXPECT_EQ(m_combo->getSelectItemIndex(), 0);
  editor->Release();
}

TEST_F(ComboTest, ScriptsBindTheTwoEvents) {
  EXPECT_TRUE(m_combo->BindScriptEvent("OnUpdateText"));
  EXPECT_TRUE(m_combo->BindScriptEvent("OnDropDown"));
  EXPECT_EQ(m_combo->m_OnUpdateText.GetCount(), 2);
  EXPECT_EQ(m_combo->m_OnDropDown.GetCount(), 2);
}

}  // namespace
