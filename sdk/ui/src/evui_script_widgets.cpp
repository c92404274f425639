// The Lua methods of the check button and the combo box.
#include <string>

#include "evui_script_args.h"
#include "ui/evui_widget_classes.h"

namespace ui {

namespace {

EvUiCheckButton* Check(void* self) { return static_cast<EvUiCheckButton*>(static_cast<EvUiWidget*>(self)); }
EvUiComboBox* Combo(void* self) { return static_cast<EvUiComboBox*>(static_cast<EvUiWidget*>(self)); }

int GetChecked(lua_State* L, void* self) { return EvLua_PushBool(L, Check(self)->GetChecked()), 1; }
int SetChecked(lua_State* L, void* self) { return Check(self)->SetChecked(TakeBool(L)), 0; }

int AddItem(lua_State* L, void* self) {
  std::string text;
  const bool hasText = TakeText(L, &text);
  void* value = TakeObject(L);
  Combo(self)->AddItem(hasText ? text.c_str() : nullptr, value);
  return 0;
}
int RemoveAllItems(lua_State*, void* self) { return Combo(self)->RemoveAllItems(), 0; }
int GetSelectItem(lua_State* L, void* self) { return EvLua_PushStdString(L, Combo(self)->getSelectItem()), 1; }
int GetSelectItemIndex(lua_State* L, void* self) { return EvLua_PushInt(L, Combo(self)->getSelectItemIndex()), 1; }
int Select(lua_State* L, void* self) { return Combo(self)->Select(TakeInt(L)), 0; }

}  // namespace

void UiRegisterCheckButtonMethods(lua_State* L) {
  UiRegisterMethod(L, "EvUiCheckButton", "getChecked", GetChecked);
  UiRegisterMethod(L, "EvUiCheckButton", "SetChecked", SetChecked);
}

void UiRegisterComboBoxMethods(lua_State* L) {
  UiRegisterMethod(L, "EvUiComboBox", "AddItem", AddItem);
  UiRegisterMethod(L, "EvUiComboBox", "RemoveAllItems", RemoveAllItems);
  UiRegisterMethod(L, "EvUiComboBox", "getSelectItem", GetSelectItem);
  UiRegisterMethod(L, "EvUiComboBox", "getSelectItemIndex", GetSelectItemIndex);
  UiRegisterMethod(L, "EvUiComboBox", "Select", Select);
}

}  // namespace ui
