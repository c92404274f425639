#include "ui/evui_script.h"

#include <lua.hpp>

#include <cstring>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "ui/evui_base.h"
#include "ui/evui_event.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"

namespace ui {

namespace {

// The value of one object: a new table, its raw [0] a userdata with the
// address, the class table as metatable when that class is registered.
void PushObjectValue(lua_State* L, void* object, const char* className) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  lua_newtable(L);
  lua_pushnumber(L, 0);
  void** cell = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
  *cell = object;
  lua_rawset(L, -3);
  luaL_getmetatable(L, className);
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

void PushWidgetArg(lua_State* L, void* object) { PushUiObject(L, static_cast<EvUiWidget*>(object)); }
void PushEventArg(lua_State* L, void* object) { PushUiEvent(L, static_cast<SUiEvent*>(object)); }

}  // namespace

void PushUiObject(lua_State* L, EvUiWidget* widget) {
  PushObjectValue(L, widget, widget ? widget->GetScriptClassName() : "");
}

void PushUiImage(lua_State* L, IUiImage* image) { PushObjectValue(L, image, image ? image->GetScriptClassName() : ""); }

void PushUiEvent(lua_State* L, SUiEvent* event) { PushObjectValue(L, event, event ? event->GetScriptClassName() : ""); }

const char* CallUiScriptFunc(EvLuaBase* script, const char* name, const char* signature, EvUiWidget* widget,
                             SUiEvent* event) {
  const EvLuaObjectPusher pushers[2] = {&PushWidgetArg, &PushEventArg};
  return CallScriptFuncWith(script, pushers, 2, name, signature, static_cast<void*>(widget), static_cast<void*>(event));
}

// ---- the host ------------------------------------------------------------------------

EvUiScript::EvUiScript() : m_pManager(nullptr), m_pMainScript(nullptr) {}

EvUiScript::~EvUiScript() { Shutdown(); }

bool EvUiScript::Init() {
  ev_base::EvEngine* engine = EvGetBase()->FindEngine("EvScriptMgr");
  m_pManager = dynamic_cast<EvScriptMgr*>(engine);
  if (!m_pManager) {
    if (ev_base::EvLog* log = UiLog()) log->Error("[UI] no script engine \"EvScriptMgr\" is running\n");
    return false;
  }
  m_pMainScript = m_pManager->CreateScript();
  if (!m_pMainScript) return false;
  if (ev_base::EvLog* log = UiLog())
    log->Info("[UI] UI script ready; the UI classes and their methods are registered by the Lua class host\n");
  return true;
}

void EvUiScript::Shutdown() {
  if (m_pManager && m_pMainScript) m_pManager->DestroyScript(m_pMainScript);
  m_pMainScript = nullptr;
  m_pManager = nullptr;
}

}  // namespace ui
