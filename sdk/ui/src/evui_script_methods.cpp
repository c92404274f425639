// The methods of the UI's Lua classes and the two UI globals. Arguments are
// taken in order with the script host's typed readers: a missing one reads
// as 0, false or a null text.
#include <lua.hpp>

#include <exception>
#include <string>

#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_event.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_script.h"
#include "ui/evui_value.h"
#include "ui/evui_widget.h"
#include "evui_script_args.h"

namespace ui {

namespace {

EvUiWidget* W(void* self) { return static_cast<EvUiWidget*>(self); }

// ---- EvUiWidget ---------------------------------------------------------------------------

int ModifyFlag(lua_State* L, void* self) {
  const uint32_t add = static_cast<uint32_t>(TakeInt(L));
  const uint32_t remove = static_cast<uint32_t>(TakeInt(L));
  W(self)->ModifyFlag(add, remove);
  return 0;
}
int Enable(lua_State*, void* self) { return W(self)->Enable(), 0; }
int Disable(lua_State*, void* self) { return W(self)->Disable(), 0; }
int Show(lua_State*, void* self) { return W(self)->Show(), 0; }
int Hide(lua_State*, void* self) { return W(self)->Hide(), 0; }
int ShowModal(lua_State*, void* self) { return W(self)->ShowModal(), 0; }
int ShowAndFocus(lua_State*, void* self) { return W(self)->ShowAndFocus(), 0; }
int Refresh(lua_State*, void* self) { return W(self)->Refresh(), 0; }
int Close(lua_State*, void* self) { return W(self)->Close(), 0; }
int RegisterEvent(lua_State* L, void* self) {
  std::string name;
  if (TakeText(L, &name)) W(self)->RegisterEvent(name.c_str());
  return 0;
}
int GetId(lua_State* L, void* self) { return EvLua_PushInt(L, W(self)->getId()), 1; }
int GetFlag(lua_State* L, void* self) { return EvLua_PushInt(L, static_cast<int>(W(self)->getFlag())), 1; }
int GetTextSize(lua_State* L, void* self) { return EvLua_PushInt(L, W(self)->getTextSize()), 1; }
int GetText(lua_State* L, void* self) { return EvLua_PushStdString(L, W(self)->getText()), 1; }
int GetVisible(lua_State* L, void* self) { return EvLua_PushBool(L, W(self)->getVisible()), 1; }
int GetEnable(lua_State* L, void* self) { return EvLua_PushBool(L, W(self)->getEnable()), 1; }
int GetParam1(lua_State* L, void* self) { return EvLua_PushUInt(L, W(self)->getParam1()), 1; }
int GetShortName(lua_State* L, void* self) { return EvLua_PushStdString(L, W(self)->getShortName()), 1; }
int SetCaption(lua_State* L, void* self) {
  std::string text;
  TakeText(L, &text);
  W(self)->SetCaption(text);
  return 0;
}
int SetText(lua_State* L, void* self) {
  std::string text;
  W(self)->SetText(TakeText(L, &text) ? text.c_str() : nullptr);
  return 0;
}
int SetHintText(lua_State* L, void* self) {
  std::string text;
  W(self)->SetHintText(TakeText(L, &text) ? text.c_str() : nullptr);
  return 0;
}
int SetTextColor(lua_State* L, void* self) {
  const uint8_t b1 = TakeByte(L);
  const uint8_t b2 = TakeByte(L);
  const uint8_t b3 = TakeByte(L);
  const uint8_t b4 = TakeByte(L);
  W(self)->SetTextColor(b1, b2, b3, b4);
  return 0;
}
int SetBackgroundImage(lua_State* L, void* self) {
  std::string file;
  std::string source;
  const bool hasFile = TakeText(L, &file);
  TakeText(L, &source);
  W(self)->SetBackgroundImageFile(hasFile ? file.c_str() : nullptr, source.c_str());
  return 0;
}
int SetBackgroundColor(lua_State* L, void* self) {
  W(self)->SetBackgroundColorValue(TakeColour(L));
  return 0;
}
int SetBorderSize(lua_State* L, void* self) {
  EvUiWidget* w = W(self);
  w->SetBorder(w->GetBorderColor(), TakeInt(L));
  return 0;
}
int SetScale(lua_State* L, void* self) {
  const float x = TakeFloat(L);
  const float y = TakeFloat(L);
  const float z = TakeFloat(L);
  W(self)->SetScale(x, y, z);
  return 0;
}
int SetAutoScrollV(lua_State* L, void* self) { return W(self)->SetAutoScrollV(TakeBool(L)), 0; }
int SetAutoScrollH(lua_State* L, void* self) { return W(self)->SetAutoScrollH(TakeBool(L)), 0; }
int Move(lua_State* L, void* self) {
  const int x = TakeInt(L);
  const int y = TakeInt(L);
  const int width = TakeInt(L);
  const int height = TakeInt(L);
  W(self)->Move(x, y, width, height, TakeWidget(L));
  return 0;
}
int SetParam1(lua_State* L, void* self) { return W(self)->SetParam1(TakeUInt(L)), 0; }
int Reset(lua_State*, void* self) { return W(self)->Reset(), 0; }
int SetForegroundImage(lua_State* L, void* self) {
  std::string file;
  W(self)->SetForegroundImage(TakeText(L, &file) ? file.c_str() : nullptr);
  return 0;
}
int SetUltraText1(lua_State* L, void* self) {
  std::string text;
  TakeText(L, &text);
  W(self)->SetUltraText1(text);
  return 0;
}
int SetUltraText2(lua_State* L, void* self) {
  std::string text;
  TakeText(L, &text);
  W(self)->SetUltraText2(text);
  return 0;
}

// ---- SUiEvent -------------------------------------------------------------------------------

int GetType(lua_State* L, void* self) { return EvLua_PushInt(L, static_cast<SUiEvent*>(self)->Type), 1; }

// ---- globals -------------------------------------------------------------------------------

int LoadControl(lua_State* L) {
  // A number is a text too (its digits).
  const int type = lua_type(L, 1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) {
    lua_pushnil(L);
    return 1;
  }
  const std::string path = lua_tostring(L, 1);
  return GuardedNative(L, [&]() {
    EvUiWidget* widget = nullptr;
    if (!EvUiGetDesktop().FindWidget(path, &widget)) widget = nullptr;
    // The value holds the reference the look-up took, for UnLoadControl.
    if (!PushUiObjectHoldingReference(L, widget) && widget) widget->Release();
    return 1;
  });
}

// Gives back only the reference LoadControl took for this value, once: a
// handler's self, a second call or any other value has none to give.
int UnLoadControl(lua_State* L) {
  return GuardedNative(L, [&]() {
    if (IUiObject* held = UiTakeHeldReference(L, 1)) held->Release();
    return 0;
  });
}

struct MethodEntry {
  const char* name;
  UiLuaMethod method;
};

const MethodEntry kWidgetMethods[] = {
    {"ModifyFlag", ModifyFlag},
    {"Enable", Enable},
    {"Disable", Disable},
    {"Show", Show},
    {"Hide", Hide},
    {"ShowModal", ShowModal},
    {"ShowAndFocus", ShowAndFocus},
    {"Refresh", Refresh},
    {"Close", Close},
    {"RegisterEvent", RegisterEvent},
    {"getId", GetId},
    {"getFlag", GetFlag},
    {"getTextSize", GetTextSize},
    {"getText", GetText},
    {"getVisible", GetVisible},
    {"getEnable", GetEnable},
    {"getParam1", GetParam1},
    {"getShortName", GetShortName},
    {"SetCaption", SetCaption},
    {"SetText", SetText},
    {"SetHintText", SetHintText},
    {"SetTextColor", SetTextColor},
    {"SetBackgroundImage", SetBackgroundImage},
    {"SetBackgroundColor", SetBackgroundColor},
    {"SetBorderSize", SetBorderSize},
    {"SetScale", SetScale},
    {"SetAutoScrollV", SetAutoScrollV},
    {"SetAutoScrollH", SetAutoScrollH},
    {"Move", Move},
    {"SetParam1", SetParam1},
    {"Reset", Reset},
    {"SetForegroundImage", SetForegroundImage},
    {"SetUltraText1", SetUltraText1},
    {"SetUltraText2", SetUltraText2},
};

}  // namespace

void UiRegisterAll(lua_State* L) {
  const EvUiLuaClass widget("EvUiWidget", "IUiObject");
  widget.RegisterClass(L);
  for (const MethodEntry& m : kWidgetMethods) widget.RegisterMethod(L, m.name, m.method);
  EvUiLuaClass("IUiImage", "IUiObject").RegisterClass(L);
  const EvUiLuaClass event("SUiEvent", "None");
  event.RegisterClass(L);
  event.RegisterMethod(L, "getType", GetType);
  EvUiLuaClass("EvUiButton", "EvUiWidget").RegisterClass(L);
  EvUiLuaClass("EvUiCheckButton", "EvUiButton").RegisterClass(L);
  UiRegisterCheckButtonMethods(L);
  EvUiLuaClass("EvUiComboBox", "EvUiWidget").RegisterClass(L);
  UiRegisterComboBoxMethods(L);
  for (const char* name : {"EvUiEditBox", "EvUiForm", "EvUiLabel", "EvUiListBox", "EvUiMediaFrame", "EvUiModelView",
                           "EvUiPopupMenu", "EvUiProgressBar", "EvUiScrollBarV", "EvUiSliderV", "EvUiTabCtrl",
                           "EvUiTree"})
    EvUiLuaClass(name, "EvUiWidget").RegisterClass(L);
  lua_pushcfunction(L, LoadControl);
  lua_setglobal(L, "LoadControl");
  lua_pushcfunction(L, UnLoadControl);
  lua_setglobal(L, "UnLoadControl");
}

}  // namespace ui
