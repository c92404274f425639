// The typed argument readers of the UI's Lua methods, shared by the
// method tables. Each takes the first remaining argument off the stack; a
// missing or unreadable one reads as 0, false or the null text.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <exception>
#include <string>

#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "ui/evui_script.h"

namespace ui {

// Runs native work called from Lua: an assertion or any other exception it
// throws becomes the script's error once the native frames are left, never
// an exception through Lua's frames.
template <class Work>
int GuardedNative(lua_State* L, Work work) {
  int results = 0;
  bool failed = false;
  {
    std::string failure;
    try {
      results = work();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown native failure";
    }
    if (!failure.empty()) {
      lua_pushstring(L, failure.c_str());
      failed = true;
    }
  }
  if (failed) return lua_error(L);
  return results;
}

// Takes the first remaining argument; an unreadable one is dropped as nil.
inline EvScriptVar Take(lua_State* L) {
  EvScriptVar v;
  const int code = EvLua_TakeArg(L, 1, &v);
  if (code != EV_LUA_OK && code != EV_LUA_NOT_FOUND) {
    v = EvScriptVar();
    if (lua_gettop(L) > 0) lua_remove(L, 1);
  }
  return v;
}

inline int TakeInt(lua_State* L) {
  int out = 0;
  return EvScriptVar_ToInt(out, Take(L));
}
inline unsigned TakeUInt(lua_State* L) {
  unsigned out = 0;
  return EvScriptVar_ToUInt(out, Take(L));
}
inline uint8_t TakeByte(lua_State* L) {
  unsigned char out = 0;
  return EvScriptVar_ToUChar(out, Take(L));
}
inline float TakeFloat(lua_State* L) {
  float out = 0.0f;
  return EvScriptVar_ToFloat(out, Take(L));
}
inline bool TakeBool(lua_State* L) {
  bool out = false;
  return EvScriptVar_ToBool(out, Take(L));
}
// False for nil (the null text).
inline bool TakeText(lua_State* L, std::string* out) {
  const EvScriptVar v = Take(L);
  if (v.GetKind() != EV_SCRIPTVAR_STRING && v.GetKind() != EV_SCRIPTVAR_NUMBER) {
    out->clear();
    return false;
  }
  if (v.GetKind() == EV_SCRIPTVAR_NUMBER) {
    lua_pushnumber(L, v.GetNumber());
    *out = lua_tostring(L, -1);
    lua_pop(L, 1);
    return true;
  }
  *out = v.GetString();
  return true;
}
inline EvUiWidget* TakeWidget(lua_State* L) {
  if (lua_gettop(L) == 0) return nullptr;
  EvUiWidget* w = UiToWidgetOrNull(L, 1);
  lua_remove(L, 1);
  return w;
}
inline uint32_t TakeColour(lua_State* L) {
  const uint32_t b1 = TakeByte(L);
  const uint32_t b2 = TakeByte(L);
  const uint32_t b3 = TakeByte(L);
  const uint32_t b4 = TakeByte(L);
  return b1 | b2 << 8 | b3 << 16 | b4 << 24;
}

// The address of any UI object value (widget, image or event), null for
// anything else.
inline void* TakeObject(lua_State* L) {
  if (lua_gettop(L) == 0) return nullptr;
  void* object = UiToObjectOrNull(L, 1);
  lua_remove(L, 1);
  return object;
}

// The method tables of the widget classes with methods of their own.
void UiRegisterCheckButtonMethods(lua_State* L);
void UiRegisterComboBoxMethods(lua_State* L);

}  // namespace ui
