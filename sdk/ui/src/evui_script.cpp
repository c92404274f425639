// The UI script host, the Lua values and class tables of UI objects, method
// dispatch and the instruction budget. The methods themselves are in
// evui_script_methods.
#include "ui/evui_script.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "ui/evui_base.h"
#include "ui/evui_event.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "evui_script_args.h"

namespace ui {

namespace {

// The registry key of the metatable every object cell carries, so a cell
// cannot be forged from another library's userdata.
const char kCellMeta[] = "EvUiObjectCell";
// Stack room the push helpers ask for.
const int kPushRoom = 8;

// The address comes first, as every reader of engine userdata takes the
// first word for the object; the UI's own readers and the resolver below
// look the id up first, so a value kept past its object reads as null.
struct ObjectCell {
  void* address;
  uint64_t id;  // IUiObject::GetLiveId, or the event's push serial
  int32_t kind;
  // The value holds the reference LoadControl took; UnLoadControl gives it
  // back once and clears this.
  int32_t holdsReference;
};

// The object a cell stands for while it lives, else null.
void* LiveAddress(const ObjectCell* cell) {
  if (!cell || !cell->address) return nullptr;
  if (cell->kind == UIOBJ_EVENT)
    return SUiEvent::IsPushedLive(static_cast<const SUiEvent*>(cell->address), cell->id) ? cell->address : nullptr;
  // Ids are never reused, so a live object of that id is the one pushed.
  return IUiObject::FindLive(cell->id) ? cell->address : nullptr;
}

uint32_t g_budget = EvUiScript::DEFAULT_INSTRUCTION_BUDGET;
int g_guardDepth = 0;
int64_t g_budgetLeft = 0;
std::vector<lua_State*> g_hooked;
// The count hook runs every this many instructions.
const int kHookStep = 1000;

void LogError(const char* format, const char* a, const char* b) {
  if (ev_base::EvLog* log = UiLog()) log->Error(format, a, b);
}

void BudgetHook(lua_State* L, lua_Debug* ar) {
  if (g_guardDepth == 0) return;
  g_budgetLeft -= kHookStep;
  if (g_budgetLeft > 0) return;
  // From now on every instruction fails, so a pcall in the script that
  // catches this error cannot keep it running.
  lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
  g_hooked.push_back(L);
  lua_getinfo(L, "Sl", ar);
  lua_pushfstring(L, "%s:%d: script stopped: it ran past %d instructions without returning", ar->short_src,
                  ar->currentline, static_cast<int>(g_budget));
  lua_error(L);
}

const char* KindClass(int32_t kind) {
  switch (kind) {
    case UIOBJ_IMAGE: return "IUiImage";
    case UIOBJ_EVENT: return "SUiEvent";
    default: return "EvUiWidget";
  }
}

int32_t ClassKind(const char* className) {
  if (strcmp(className, "SUiEvent") == 0) return UIOBJ_EVENT;
  if (strcmp(className, "IUiImage") == 0) return UIOBJ_IMAGE;
  return UIOBJ_WIDGET;
}

bool ResolveCell(lua_State* L, int index, void** object);

// False when the stack cannot grow (nothing pushed then).
bool PushObjectValue(lua_State* L, void* object, uint64_t id, int32_t kind, const char* className,
                     bool holdsReference = false) {
  if (!lua_checkstack(L, kPushRoom)) return false;
  static const bool resolverAdded = (EvLua_AddUserDataResolver(ResolveCell), true);
  (void)resolverAdded;
  if (!object) {
    lua_pushnil(L);
    return true;
  }
  lua_newtable(L);
  lua_pushnumber(L, 0);
  ObjectCell* cell = static_cast<ObjectCell*>(lua_newuserdata(L, sizeof(ObjectCell)));
  cell->address = object;
  cell->id = id;
  cell->kind = kind;
  cell->holdsReference = holdsReference ? 1 : 0;
  luaL_newmetatable(L, kCellMeta);
  lua_setmetatable(L, -2);
  lua_rawset(L, -3);
  luaL_getmetatable(L, className);
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
  return true;
}

// The cell if the value at index is a cell userdata, else null.
ObjectCell* CellOfUserData(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ObjectCell) || !lua_checkstack(L, 3))
    return nullptr;
  const int top = lua_gettop(L);
  if (index < 0 && index > LUA_REGISTRYINDEX) index = top + index + 1;
  ObjectCell* cell = nullptr;
  if (lua_getmetatable(L, index)) {
    luaL_getmetatable(L, kCellMeta);
    if (lua_rawequal(L, -1, -2)) cell = static_cast<ObjectCell*>(lua_touserdata(L, index));
  }
  lua_settop(L, top);
  return cell;
}

// The cell of a UI value at index, or null for anything else. Never raises.
ObjectCell* CellAt(lua_State* L, int index) {
  if (!lua_istable(L, index) || !lua_checkstack(L, 4)) return nullptr;
  const int top = lua_gettop(L);
  lua_pushnumber(L, 0);
  lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
  ObjectCell* cell = CellOfUserData(L, -1);
  lua_settop(L, top);
  return cell;
}

// What the generic readers (EvLua_TakeArg, EvLua_ReadTable) make of a cell:
// the live object or null.
bool ResolveCell(lua_State* L, int index, void** object) {
  const ObjectCell* cell = CellOfUserData(L, index);
  if (!cell) return false;
  *object = LiveAddress(cell);
  return true;
}

void PushWidgetArg(lua_State* L, void* object) { PushUiObject(L, static_cast<EvUiWidget*>(object)); }
void PushEventArg(lua_State* L, void* object) { PushUiEvent(L, static_cast<SUiEvent*>(object)); }

// ---- class tables ------------------------------------------------------------------------

// The class name is the closure's upvalue 1.
int ToText(lua_State* L) {
  const char* className = lua_tostring(L, lua_upvalueindex(1));
  void* object = UiToObject(L, 1, className);
  if (object) {
    lua_pushfstring(L, "%s (%p)", className, object);
  } else {
    lua_pushfstring(L, "%s (%s)", className, "null");
  }
  return 1;
}

int IsNull(lua_State* L) {
  const char* className = lua_tostring(L, lua_upvalueindex(1));
  lua_pushboolean(L, UiToObject(L, 1, className) == nullptr);
  return 1;
}

struct MethodBlock {
  UiLuaMethod method;
  char className[64];
};

int Dispatch(lua_State* L) {
  const MethodBlock* block = static_cast<const MethodBlock*>(lua_touserdata(L, lua_upvalueindex(1)));
  void* self = UiToObject(L, 1, block->className);
  lua_remove(L, 1);
  if (!self) {
    if (ev_base::EvLog* log = UiLog()) log->Error("attempt to access null pointer(type: %s)\n", block->className);
    return 0;
  }
  return GuardedNative(L, [&]() { return block->method(L, self); });
}

}  // namespace

// ---- values ---------------------------------------------------------------------------------

void PushUiObject(lua_State* L, EvUiWidget* widget) {
  PushObjectValue(L, widget, widget ? widget->GetLiveId() : 0, UIOBJ_WIDGET,
                  widget ? widget->GetScriptClassName() : "");
}

void PushUiObject(lua_State* L, IUiImage* image) {
  PushObjectValue(L, image, image ? image->GetLiveId() : 0, UIOBJ_IMAGE, image ? image->GetScriptClassName() : "");
}

void PushUiEvent(lua_State* L, SUiEvent* event) {
  PushObjectValue(L, event, event ? SUiEvent::NotePushed(event) : 0, UIOBJ_EVENT,
                  event ? event->GetScriptClassName() : "");
}

bool PushUiObjectHoldingReference(lua_State* L, EvUiWidget* widget) {
  return PushObjectValue(L, widget, widget ? widget->GetLiveId() : 0, UIOBJ_WIDGET,
                         widget ? widget->GetScriptClassName() : "", true);
}

IUiObject* UiTakeHeldReference(lua_State* L, int index) {
  ObjectCell* cell = CellAt(L, index);
  if (!cell || !cell->holdsReference) return nullptr;
  cell->holdsReference = 0;
  // A widget that died meanwhile (another holder over-released it) has no
  // reference left to give back.
  if (!LiveAddress(cell) || cell->kind != UIOBJ_WIDGET) return nullptr;
  return static_cast<EvUiWidget*>(cell->address);
}

void* UiToObject(lua_State* L, int index, const char* className) {
  if (!lua_istable(L, index)) {
    EvLua_TypeError(L, index, "table");
    return nullptr;
  }
  const ObjectCell* cell = CellAt(L, index);
  if (!cell) {
    EvLua_TypeError(L, index, className);
    return nullptr;
  }
  if (cell->kind != ClassKind(className)) {
    luaL_error(L, "%s expected, got %s", className, KindClass(cell->kind));
    return nullptr;
  }
  void* object = LiveAddress(cell);
  if (cell->kind == UIOBJ_WIDGET && object && strcmp(className, "EvUiWidget") != 0) {
    // A method of a widget class takes that class or one derived from it.
    EvUiWidget* widget = static_cast<EvUiWidget*>(object);
    bool fits = false;
    for (const EvClassType* c = widget->GetClassType(); c && !fits; c = c->GetBase())
      fits = strcmp(c->GetName(), className) == 0;
    if (!fits) luaL_error(L, "%s expected, got %s", className, widget->GetClassType()->GetName());
  }
  return object;
}

EvUiWidget* UiToWidgetOrNull(lua_State* L, int index) {
  const ObjectCell* cell = CellAt(L, index);
  return cell && cell->kind == UIOBJ_WIDGET ? static_cast<EvUiWidget*>(LiveAddress(cell)) : nullptr;
}

void* UiToObjectOrNull(lua_State* L, int index) { return LiveAddress(CellAt(L, index)); }

void UiRegisterClass(lua_State* L, const char* className, const char* baseName) {
  if (!lua_checkstack(L, 8)) return;
  const int top = lua_gettop(L);
  EvLua_NewMetatable(L, className);
  const int cls = lua_gettop(L);
  lua_pushliteral(L, "__index");
  lua_pushvalue(L, cls);
  lua_rawset(L, cls);
  for (const char* key : {"__tostring", "tostring"}) {
    lua_pushstring(L, key);
    lua_pushstring(L, className);
    lua_pushcclosure(L, ToText, 1);
    lua_rawset(L, cls);
  }
  lua_pushliteral(L, "isnull");
  lua_pushstring(L, className);
  lua_pushcclosure(L, IsNull, 1);
  lua_rawset(L, cls);
  if (baseName) {
    luaL_getmetatable(L, baseName);
    if (lua_istable(L, -1))
      lua_setmetatable(L, cls);
    else
      lua_pop(L, 1);
  }
  // The global table of the class: methods through it take the object as
  // their first argument.
  const luaL_Reg none[] = {{nullptr, nullptr}};
  EvLua_Register(L, className, none);
  lua_pushvalue(L, cls);
  lua_setmetatable(L, -2);
  lua_settop(L, top);
}

void UiRegisterMethod(lua_State* L, const char* className, const char* name, UiLuaMethod method) {
  if (!lua_checkstack(L, 8) || !className || !name || !method) return;
  const int top = lua_gettop(L);
  luaL_getmetatable(L, className);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    UiRegisterClass(L, className, nullptr);
    luaL_getmetatable(L, className);
  }
  lua_pushstring(L, name);
  MethodBlock* block = static_cast<MethodBlock*>(lua_newuserdata(L, sizeof(MethodBlock)));
  block->method = method;
  snprintf(block->className, sizeof block->className, "%s", className);
  lua_pushcclosure(L, Dispatch, 1);
  lua_rawset(L, -3);
  lua_settop(L, top);
}

const char* CallUiScriptFunc(EvLuaBase* script, const char* name, const char* signature, EvUiWidget* widget,
                             SUiEvent* event) {
  if (!script || !script->GetLuaState()) return "no script";
  EvUiScriptGuard guard(script->GetLuaState());
  const EvLuaObjectPusher pushers[2] = {&PushWidgetArg, &PushEventArg};
  const char* error =
      CallScriptFuncWith(script, pushers, 2, name, signature, static_cast<void*>(widget), static_cast<void*>(event));
  if (error) LogError("[UI] script function '%s' failed: %s\n", name ? name : "", error);
  return error;
}

// ---- the budget ---------------------------------------------------------------------------

EvUiScriptGuard::EvUiScriptGuard(lua_State* L) {
  if (g_guardDepth++ == 0) g_budgetLeft = g_budget;
  if (!L || g_budget == 0 || lua_gethook(L) == BudgetHook) return;
  lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kHookStep);
  g_hooked.push_back(L);
}

EvUiScriptGuard::~EvUiScriptGuard() {
  if (--g_guardDepth > 0) return;
  for (lua_State* L : g_hooked) lua_sethook(L, nullptr, 0, 0);
  g_hooked.clear();
}

void EvUiScript::SetInstructionBudget(uint32_t instructions) {
  g_budget = instructions == 0 || instructions >= static_cast<uint32_t>(kHookStep) ? instructions
                                                                                   : static_cast<uint32_t>(kHookStep);
  if (g_budget > 0x7FFFFFFFu) g_budget = 0x7FFFFFFFu;
}

uint32_t EvUiScript::GetInstructionBudget() { return g_budget; }

// ---- the host -------------------------------------------------------------------------------

EvUiScript::EvUiScript() : m_pManager(nullptr), m_pMainScript(nullptr) {}

EvUiScript::~EvUiScript() { Shutdown(); }

bool EvUiScript::Init() {
  ev_base::EvEngine* engine = EvGetBase()->FindEngine("EvScriptMgr");
  m_pManager = dynamic_cast<EvScriptMgr*>(engine);
  // The desktop writes the one line of this failure.
  if (!m_pManager) return false;
  m_pMainScript = m_pManager->CreateScript();
  if (!m_pMainScript || !m_pMainScript->GetLuaState()) return false;
  UiRegisterAll(m_pMainScript->GetLuaState());
  return true;
}

void EvUiScript::Shutdown() {
  if (m_pManager) {
    for (EvLuaBase* s : m_further) m_pManager->DestroyScript(s);
    if (m_pMainScript) m_pManager->DestroyScript(m_pMainScript);
  }
  m_further.clear();
  m_pMainScript = nullptr;
  m_pManager = nullptr;
}

EvLuaThread* EvUiScript::RunScriptFile(const char* path) {
  EvLuaScript* main = dynamic_cast<EvLuaScript*>(m_pMainScript);
  if (!main || !path) return nullptr;
  EvLuaThread* thread = main->CreateThread();
  bool ok = thread && thread->GetLuaState();
  if (ok) {
    EvUiScriptGuard guard(thread->GetLuaState());
    ok = thread->RunFile(path);
    // A run that failed leaves the coroutine dead with its error status.
    const int status = thread->GetStatus();
    ok = ok && (status == 0 || status == LUA_YIELD);
  }
  if (!ok) {
    EvLuaScript::DestroyThread(thread);
    return nullptr;
  }
  return thread;
}

EvLuaThread* EvUiScript::LoadScriptFunction(const char* path, int* outRef) {
  EvLuaScript* main = dynamic_cast<EvLuaScript*>(m_pMainScript);
  if (!main || !path) return nullptr;
  EvLuaThread* thread = main->CreateThread();
  if (!thread || !thread->GetLuaState() || !thread->LoadFileRef(path, outRef)) {
    EvLuaScript::DestroyThread(thread);
    return nullptr;
  }
  return thread;
}

EvLuaBase* EvUiScript::CreateUiScript() {
  if (!m_pManager) return nullptr;
  EvLuaBase* script = m_pManager->CreateScript();
  if (!script) return nullptr;
  if (!script->GetLuaState()) {
    m_pManager->DestroyScript(script);
    return nullptr;
  }
  UiRegisterAll(script->GetLuaState());
  m_further.push_back(script);
  return script;
}

void EvUiScript::DestroyUiScript(EvLuaBase* script) {
  for (size_t i = 0; i < m_further.size(); ++i) {
    if (m_further[i] != script) continue;
    m_further.erase(m_further.begin() + static_cast<std::ptrdiff_t>(i));
    if (m_pManager) m_pManager->DestroyScript(script);
    return;
  }
}

}  // namespace ui
