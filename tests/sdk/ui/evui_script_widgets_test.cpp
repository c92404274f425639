// The check button's and combo box's Lua methods, called from the UI's
// script with right and wrong arguments, and on null objects.
#include <gtest/gtest.h>

#include "ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

class LuaWidgetMethodTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><CheckButton Name=\"chk\" Location=\"0,0,40,20\"/>"
                     "<ComboBox Name=\"cmb\" Location=\"10,40,200,60\"/></Layer></Ui>"));
    m_combo = static_cast<EvUiComboBox*>(W("L.cmb"));
    ASSERT_NE(m_combo, nullptr);
    // A value whose cell holds null, as a widget gone from under a script.
    PushUiObject(L(), m_combo);
    lua_pushnumber(L(), 0);
    lua_rawget(L(), -2);
    *static_cast<void**>(lua_touserdata(L(), -1)) = nullptr;
    lua_pop(L(), 1);
    lua_setglobal(L(), "gone");
  }
  EvUiComboBox* m_combo = nullptr;
};

TEST_F(LuaWidgetMethodTest, SetCheckedChangesTheStateWithoutClicking) {
  EvUiWidget* chk = W("L.chk");
  Watch(chk->m_OnLClick, "click");
  struct Case {
    const char* argument;
    const char* checked;
  };
  // A missing or non-boolean argument reads as false.
  for (const Case& c : {Case{"true", "true"}, Case{"false", "false"}, Case{"true", "true"}, Case{"", "false"},
                        Case{"true", "true"}, Case{"nil", "false"}, Case{"true", "true"}, Case{"{}", "false"}}) {
    EXPECT_EQ(Lua(std::string("chk:SetChecked(") + c.argument + ")"), "") << c.argument;
    EXPECT_EQ(LuaValue("chk:getChecked()"), c.checked) << c.argument;
    EXPECT_EQ(static_cast<EvUiCheckButton*>(chk)->GetChecked() ? "true" : "false", std::string(c.checked));
  }
  EXPECT_TRUE(m_events.empty());
}

TEST_F(LuaWidgetMethodTest, ComboBoxItemsAreAddedSelectedAndReadBack) {
  EXPECT_EQ(Lua("cmb:AddItem('one', chk) cmb:AddItem(2) cmb:AddItem('three', cmb)"), "");
  EXPECT_EQ(m_combo->GetDropdownList()->getLineCount(), 3);
  EXPECT_EQ(Lua("cmb:Select(1)"), "");
  EXPECT_EQ(LuaValue("cmb:getSelectItem()"), "2");
  EXPECT_EQ(LuaValue("cmb:getSelectItemIndex()"), "1");
  EXPECT_EQ(m_combo->GetSelectedValue(), nullptr);
  EXPECT_EQ(Lua("cmb:Select(0)"), "");
  EXPECT_EQ(m_combo->GetSelectedValue(), static_cast<void*>(W("L.chk")));
  EXPECT_EQ(Lua("cmb:Select(2)"), "");
  EXPECT_EQ(m_combo->GetSelectedValue(), static_cast<void*>(m_combo));
  EXPECT_EQ(Lua("cmb:RemoveAllItems()"), "");
  EXPECT_EQ(m_combo->GetDropdownList()->getLineCount(), 0);
  EXPECT_EQ(m_combo->GetSelectedValue(), nullptr);
}

TEST_F(LuaWidgetMethodTest, WrongArgumentsReadAsDefaults) {
  Lua("cmb:AddItem('a') cmb:AddItem('b') cmb:AddItem('c')");
  struct Case {
    const char* call;
    int32_t index;
  };
  // Numbers only count as numbers; anything else is 0, a missing one too.
  for (const Case& c : {Case{"cmb:Select(2)", 2}, Case{"cmb:Select('1')", 0}, Case{"cmb:Select(2.9)", 2},
                        Case{"cmb:Select({})", 0}, Case{"cmb:Select(2)", 2}, Case{"cmb:Select()", 0},
                        Case{"cmb:Select(-1)", 0}, Case{"cmb:Select(true)", 0}}) {
    EXPECT_EQ(Lua(c.call), "") << c.call;
    EXPECT_EQ(m_combo->getSelectItemIndex(), c.index) << c.call;
  }
  // A table as the text adds an empty row; a string as the value stores none.
  EXPECT_EQ(Lua("cmb:AddItem({}, 'value')"), "");
  EXPECT_EQ(m_combo->GetDropdownList()->getLineCount(), 4);
  EXPECT_EQ(m_combo->GetDropdownList()->GetItemText(3, 0), "");
  EXPECT_EQ(Lua("cmb:Select(3)"), "");
  EXPECT_EQ(m_combo->GetSelectedValue(), nullptr);
}

TEST_F(LuaWidgetMethodTest, WrongObjectsRaiseErrorsAndNullObjectsOnlyLog) {
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"EvUiComboBox.Select(chk, 1)", "EvUiComboBox expected, got EvUiCheckButton"},
      {"EvUiComboBox.AddItem(5, 'x')", "table expected, got number"},
      {"EvUiCheckButton.SetChecked(cmb, true)", "EvUiCheckButton expected, got EvUiComboBox"},
      {"EvUiCheckButton.getChecked({})", "EvUiCheckButton expected, got table"},
  };
  for (const Case& c : cases) {
    const std::string error = Lua(c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
  }
  EXPECT_EQ(Lua("gone:AddItem('x') gone:Select(0) _G.r = gone:getSelectItemIndex()"), "");
  EXPECT_EQ(LuaValue("_G.r"), "nil");
  EXPECT_TRUE(HasLine("attempt to access null pointer(type: EvUiComboBox)"));
  EXPECT_EQ(m_combo->GetDropdownList()->getLineCount(), 0);
}

TEST_F(LuaWidgetMethodTest, LoadControlTakesAReferenceThatUnLoadControlGives) {
  const int before = m_combo->GetRefCount();
  EXPECT_EQ(Lua("_G.c = LoadControl('L.cmb')"), "");
  EXPECT_EQ(m_combo->GetRefCount(), before + 1);
  EXPECT_EQ(LuaValue("c:getSelectItemIndex()"), "-1");
  EXPECT_EQ(Lua("UnLoadControl(c) UnLoadControl(nil) UnLoadControl('L.cmb') UnLoadControl({})"), "");
  EXPECT_EQ(m_combo->GetRefCount(), before);
  for (const char* missing : {"LoadControl('L.none')", "LoadControl(nil)", "LoadControl({})", "LoadControl()"})
    EXPECT_EQ(LuaValue(missing), "nil") << missing;
}

}  // namespace
