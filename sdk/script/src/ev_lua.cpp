#include "script/ev_lua.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_log.h"
#include "ev_script_private.h"
#include "script/ev_lua_lib.h"
#include "script/ev_script_var.h"

void EvLua_LogError(const char* format, ...) {
  ev_base::EvLog* log = EvScript_Log();
  if (!log) return;
  char line[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log->Error("%s", line);
}

int EvLua_LoadFile(lua_State* L, const char* path) {
  int length = 0;
  char* text = L ? EvScript_ReadFileText(path, &length) : nullptr;
  if (!text) {
    EvLua_LogError("load script file %s failed\n", EvLua_Text(path));
    return -1;
  }
  int rc = luaL_loadbuffer(L, text, static_cast<size_t>(length), path);
  EvScript_FreeFileText(text);
  return rc;
}

namespace {

// Lua ends the process after an error outside any protected call; the log
// at least says why.
int OnPanic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  EvLua_LogError("Lua panic: %s\n", message ? message : "unknown error");
  return 0;
}

int GetGlobalProtected(lua_State* L) {
  lua_getglobal(L, lua_tostring(L, 1));
  return 1;
}

}  // namespace

// Reads a global from native code. Plain table look-ups first, following
// __index while it is a table (a thread's globals fall back to its script's
// that way); only a function in the chain makes the look-up run through the
// metamethods, under a protected call, so that a script's "strict globals"
// guard cannot raise an error where nothing would catch it. Pushes the value
// (nil on error).
void EvLua_PushGlobalValue(lua_State* L, const char* name) {
  // The common case: a global of the state's own table.
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (int hops = 0; hops < 100; ++hops) {
    lua_pushstring(L, name);
    lua_rawget(L, -2);  // [table, value]
    if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
      lua_remove(L, -2);
      return;
    }
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);  // [table, nil, meta, index]
    if (lua_istable(L, -1)) {
      lua_replace(L, -4);
      lua_pop(L, 2);
      continue;
    }
    bool plain = lua_isnil(L, -1);
    lua_pop(L, 2);
    lua_remove(L, -2);  // [nil]
    if (plain) return;
    break;
  }
  lua_pop(L, 1);
  lua_pushcfunction(L, GetGlobalProtected);
  lua_pushstring(L, name);
  if (lua_pcall(L, 1, 1, 0) != 0) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
}

// ---- EvLuaBase -----------------------------------------------------------------

EvLuaBase::EvLuaBase() : m_pLuaState(nullptr) { memset(m_szError, 0, sizeof m_szError); }

void EvLuaBase::FetchError() {
  lua_State* L = m_pLuaState;
  const char* text = (L && lua_gettop(L) > 0) ? lua_tostring(L, -1) : nullptr;
  snprintf(m_szError, sizeof m_szError, "%s", text ? text : "unknown error");
  // An error object that is no text is dropped too: left behind, every
  // failing call would leave one more value on the stack until it overflows.
  if (L && lua_gettop(L) > 0) lua_pop(L, 1);
}

bool EvLuaBase::DoFile(const char* path) {
  lua_State* L = m_pLuaState;
  int rc = EvLua_LoadFile(L, path);
  if (rc < 0) return false;
  if (rc != 0) {
    FetchError();
    EvLua_LogError("synax error: %s\n", m_szError);
    return false;
  }
  if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
    FetchError();
    EvLua_LogError("run script '%s' error: %s\n", path, m_szError);
    return false;
  }
  return true;
}

bool EvLuaBase::DoString(const char* text) {
  lua_State* L = m_pLuaState;
  if (!L || !text) {
    EvLua_LogError("run string error: %s\n", L ? "no text" : "no Lua state");
    return false;
  }
  if (luaL_loadstring(L, text) != 0) {
    FetchError();
    EvLua_LogError("synax error: %s\n", m_szError);
    return false;
  }
  if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
    FetchError();
    EvLua_LogError("run string error: %s\n", m_szError);
    return false;
  }
  return true;
}

bool EvLuaBase::RunString(const char* text) {
  lua_State* L = m_pLuaState;
  if (!L || !text) {
    EvLua_LogError("run string error: %s\n", L ? "no text" : "no Lua state");
    return false;
  }
  if (luaL_loadbuffer(L, text, strlen(text), nullptr) != 0) {
    FetchError();
    EvLua_LogError("run string error: %s\n", m_szError);
    return false;
  }
  // A run-time error is not reported; its message is only taken off the stack.
  if (lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
  return true;
}

bool EvLuaBase::LoadFile(const char* path) {
  lua_State* L = m_pLuaState;
  int rc = EvLua_LoadFile(L, path);
  if (rc < 0) return false;
  if (rc != 0) {
    FetchError();
    EvLua_LogError("load script %s error: %s\n", path, m_szError);
    return false;
  }
  SetName(path);
  return true;
}

bool EvLuaBase::LoadString(const char* text) {
  lua_State* L = m_pLuaState;
  if (!L || !text) {
    EvLua_LogError("load string %s error: %s\n", EvLua_Text(text),
                   L ? "no text" : "no Lua state");
    return false;
  }
  if (luaL_loadbuffer(L, text, strlen(text), nullptr) != 0) {
    FetchError();
    EvLua_LogError("load string %s error: %s\n", text, m_szError);
    return false;
  }
  return true;
}

bool EvLuaBase::CallRef(int ref) {
  lua_State* L = m_pLuaState;
  if (ref == -1 || !L) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  if (lua_isfunction(L, -1)) {
    if (lua_pcall(L, 0, 0, 0) == 0) return true;
  }
  // A failed call leaves its message; an entry that is no function is itself
  // taken as the error. Either way FetchError removes it.
  FetchError();
  EvLua_LogError("run script '%d' error: %s\n", ref, m_szError);
  return false;
}

EvScriptVar& EvLuaBase::GetScriptVar(const char* name) {
  static EvScriptVar s_value;
  s_value = EvScriptVar();
  if (ReadGlobal(name, &s_value) != EV_LUA_OK) {
    EvLua_LogError("get script var %s error\n", EvLua_Text(name));
    s_value = EvScriptVar();
  }
  return s_value;
}

int EvLuaBase::ReadGlobal(const char* name, EvScriptVar* value) {
  lua_State* L = m_pLuaState;
  if (!name || !value) return EV_LUA_BAD_ARGUMENT;
  if (!L || !lua_checkstack(L, 4)) return EV_LUA_NOT_FOUND;
  EvLua_PushGlobalValue(L, name);
  int code = EV_LUA_OK;
  switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
      value->SetBool(lua_toboolean(L, -1) != 0);
      break;
    case LUA_TNUMBER:
      value->SetNumber(lua_tonumber(L, -1));
      break;
    case LUA_TSTRING:
      value->SetString(lua_tostring(L, -1));
      break;
    case LUA_TTABLE:
      if (EvLua_ReadTableAt(L, -1, value) != EV_LUA_OK) code = EV_LUA_NOT_FOUND;
      break;
    default:
      code = EV_LUA_NOT_FOUND;
      break;
  }
  lua_pop(L, 1);
  return code;
}

int EvLuaBase::ReadStackValue(int index, EvScriptVar* value) {
  lua_State* L = m_pLuaState;
  if (!value) return EV_LUA_BAD_ARGUMENT;
  if (!L) return EV_LUA_BAD_SLOT;
  int top = lua_gettop(L);
  // Pseudo-indices (registry, globals, upvalues) are no stack slots either.
  if (index == 0 || index > top || index < -top) return EV_LUA_BAD_SLOT;
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      value->SetBool(lua_toboolean(L, index) != 0);
      break;
    case LUA_TNUMBER:
      value->SetNumber(lua_tonumber(L, index));
      break;
    case LUA_TSTRING:
      value->SetString(lua_tostring(L, index));
      break;
    case LUA_TTABLE:
      if (EvLua_ReadTableAt(L, index, value) != EV_LUA_OK) return EV_LUA_BAD_SLOT;
      break;
    default:
      break;
  }
  return EV_LUA_OK;
}

int EvLuaBase::ReadTable(int index, EvScriptVar* value) {
  if (!value) return EV_LUA_BAD_ARGUMENT;
  if (!m_pLuaState) return EV_LUA_NOT_TABLE;
  return EvLua_ReadTableAt(m_pLuaState, index, value);
}

namespace {

// Stores the entries of `table` into the Lua table on top of the stack.
int WriteEntries(lua_State* L, const EvScriptTable& table, int depth) {
  if (depth > EV_LUA_TABLE_DEPTH_MAX || !lua_checkstack(L, 3)) return EV_LUA_WRITE_ERROR;
  for (const auto& entry : table) {
    const EvScriptVar& key = entry.first;
    const EvScriptVar& value = entry.second;
    if (key.GetKind() == EV_SCRIPTVAR_NUMBER)
      lua_pushnumber(L, key.GetNumber());
    else if (key.GetKind() == EV_SCRIPTVAR_STRING)
      lua_pushlstring(L, key.GetString().data(), key.GetString().size());
    else
      return EV_LUA_WRITE_ERROR;
    switch (value.GetKind()) {
      case EV_SCRIPTVAR_NUMBER:
        lua_pushnumber(L, value.GetNumber());
        break;
      case EV_SCRIPTVAR_BOOL:
        lua_pushboolean(L, value.GetBool());
        break;
      case EV_SCRIPTVAR_STRING:
        lua_pushlstring(L, value.GetString().data(), value.GetString().size());
        break;
      case EV_SCRIPTVAR_TABLE:
        lua_newtable(L);
        if (WriteEntries(L, value.GetTable(), depth + 1) != EV_LUA_OK) {
          lua_pop(L, 2);
          return EV_LUA_WRITE_ERROR;
        }
        break;
      default:
        lua_pop(L, 1);
        continue;
    }
    // Raw: a metamethod raising here would have no protected call to land in.
    lua_rawset(L, -3);
  }
  return EV_LUA_OK;
}

}  // namespace

int EvLuaBase::WriteGlobalTable(const char* name, const EvScriptVar& table) {
  lua_State* L = m_pLuaState;
  if (!L || !lua_checkstack(L, 4)) return EV_LUA_WRITE_ERROR;
  if (name) {
    EvLua_PushGlobalValue(L, name);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return EV_LUA_WRITE_ERROR;
    }
  } else {
    lua_newtable(L);
  }
  return WriteEntries(L, table.GetTable(), 0);
}

int EvLuaBase::GetGlobalObject(const char* name, void** out) {
  lua_State* L = m_pLuaState;
  if (!name || !out) return EV_LUA_BAD_ARGUMENT;
  if (!L || !lua_checkstack(L, 4)) return EV_LUA_NOT_FOUND;
  EvLua_PushGlobalValue(L, name);
  int code = EV_LUA_NOT_FOUND;
  uintptr_t word = 0;
  if (lua_type(L, -1) == LUA_TUSERDATA && EvLua_UserDataWord(L, -1, &word)) {
    *out = reinterpret_cast<void*>(word);
    code = EV_LUA_OK;
  }
  lua_pop(L, 1);
  return code;
}

int EvLuaBase::GetTop() { return m_pLuaState ? lua_gettop(m_pLuaState) : 0; }

// ---- EvLuaScript ---------------------------------------------------------------

EvLuaScript::EvLuaScript() {
  m_pLuaState = luaL_newstate();
  if (!m_pLuaState) return;
  lua_atpanic(m_pLuaState, OnPanic);
  luaL_openlibs(m_pLuaState);
  EvLua_OpenEngineLibs(m_pLuaState);
}

EvLuaScript::~EvLuaScript() {
  DestroyAllThreads();
  if (m_pLuaState) lua_close(m_pLuaState);
  m_pLuaState = nullptr;
}

void EvLuaScript::Update(uint32_t elapsed) {
  EvScriptListNode* node = m_threads.First();
  while (node) {
    EvScriptListNode* next = m_threads.Next(node);
    node->m_pPayload->Update(elapsed);
    node = next;
  }
}

EvLuaThread* EvLuaScript::CreateThread() {
  EvLuaThread* thread = new EvLuaThread(this);
  m_threads.PushBack(thread->GetListNode());
  return thread;
}

EvScriptListNode* EvLuaScript::AttachThread(EvLuaThread* thread) {
  if (!thread) return nullptr;
  m_threads.PushBack(thread->GetListNode());
  return thread->GetListNode();
}

void EvLuaScript::DestroyThread(EvLuaThread* thread) {
  if (!thread) return;
  thread->GetListNode()->Unlink();
  delete thread;
}

void EvLuaScript::DestroyAllThreads() {
  while (EvScriptListNode* node = m_threads.First()) {
    node->Unlink();
    delete node->m_pPayload;
  }
}

EvLuaThread* EvLuaScript::FirstThread() const {
  EvScriptListNode* node = m_threads.First();
  return node ? static_cast<EvLuaThread*>(node->m_pPayload) : nullptr;
}

EvLuaThread* EvLuaScript::NextThread(EvLuaThread* thread) const {
  if (!thread) return nullptr;
  EvScriptListNode* node = m_threads.Next(thread->GetListNode());
  return node ? static_cast<EvLuaThread*>(node->m_pPayload) : nullptr;
}

// ---- call stack ----------------------------------------------------------------

void EvLua_DumpCallStack(lua_State* L, const char* title, int depth) {
  ev_base::EvLog* log = EvScript_Log();
  if (!log || !L) return;
  log->Info("\n");
  log->Info("debug info : %s\n", EvLua_Text(title));
  for (int level = 0; level <= depth; ++level) {
    lua_Debug ar;
    if (lua_getstack(L, level, &ar) == 0) {
      log->Error("get debug info error: no such level on stack\n");
      return;
    }
    if (lua_getinfo(L, "nSlu", &ar) == 0) {
      log->Error("get debug info error\n");
      return;
    }
    log->Info("    call level: %d \n", level);
    log->Info("    func      : %s (defined in %s line %d)\n", EvLua_Text(ar.name), ar.short_src,
              ar.linedefined);
    log->Info("    func type : %s, %s\n", EvLua_Text(ar.what), EvLua_Text(ar.namewhat));
    log->Info("    point     : %s line %d\n", ar.short_src, ar.currentline);
    log->Info("\n");
  }
}
