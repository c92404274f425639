#include "gs_loginsession/server_script.h"
#include "shared/misc/gs_common.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "game_client.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ui_script_functions.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_localize.h"

namespace server_script {

namespace {

// How many Lua steps pass between two looks at the budget.
constexpr int kHookEvery = 1000;

// The budget of the one server state. Plain data, never destroyed: the state
// may be closed by the script engine's shut-down at any time, and its last
// frees still come through here.
struct SBudget {
  lua_Alloc base;
  void* baseData;
  size_t inUse;
  size_t memoryLimit;
  int64_t steps;
  int64_t stepLimit;
  bool running;
  bool stepsOut;
  bool memoryOut;
};
SBudget g_budget = {};
SLastRun g_lastRun;
EvLuaBase* g_script = nullptr;

// Growth past the bound fails while a server script runs (Lua raises its
// memory error, which the run's protected call catches); shrinking and
// freeing never fail.
void* BudgetAlloc(void* data, void* block, size_t oldSize, size_t newSize) {
  SBudget* b = static_cast<SBudget*>(data);
  if (newSize > oldSize && b->running && b->inUse + (newSize - oldSize) > b->memoryLimit) {
    b->memoryOut = true;
    return nullptr;
  }
  void* p = b->base(b->baseData, block, oldSize, newSize);
  if (newSize == 0) {
    b->inUse -= oldSize < b->inUse ? oldSize : b->inUse;
  } else if (p) {
    b->inUse += newSize;
    b->inUse -= oldSize < b->inUse ? oldSize : b->inUse;
  }
  return p;
}

// Counts steps; past the budget every step of every coroutine raises, so a
// script that catches the error with pcall is stopped at its next step
// outside the pcall.
void StepHook(lua_State* L, lua_Debug*) {
  SBudget& b = g_budget;
  if (!b.running) return;
  // Each coroutine keeps its own count: one stopped before fires every step.
  b.steps += lua_gethookcount(L);
  if (!b.stepsOut && b.steps <= b.stepLimit) return;
  b.stepsOut = true;
  if (lua_gethookcount(L) != 1) lua_sethook(L, StepHook, LUA_MASKCOUNT, 1);
  luaL_error(L, "over the step budget");
}

// The file-reading script functions of the server state: only from the
// script folders, else the empty text as for a missing file.
int GuardedFileRead(lua_State* L) {
  const char* name = lua_tostring(L, 1);
  const bool limited = lua_toboolean(L, lua_upvalueindex(1)) != 0;
  if (!name || !IsFileAllowed(GetCommonDir() + name)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("server script: file refused [%s]\n", name ? name : "");
    lua_pushstring(L, "");
    return 1;
  }
  lua_pushstring(L, limited ? GetFileContent(name) : ScriptLoadFile(name));
  return 1;
}

// xml.parser of the server state: only files of the script folders.
int GuardedXmlParser(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  if (!IsFileAllowed(path)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("server script: file refused [%s]\n", path);
    lua_pushstring(L, "file refused");
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

void Sandbox(lua_State* L) {
  // Server text must not reach files, processes or native modules.
  for (const char* name : {"io", "os", "package", "require", "module", "dofile", "loadfile", "loadlib", "debug"}) {
    lua_pushnil(L);
    lua_setglobal(L, name);
  }
  lua_pushboolean(L, 1);
  lua_pushcclosure(L, GuardedFileRead, 1);
  lua_setglobal(L, "GetFileContent");
  lua_pushboolean(L, 0);
  lua_pushcclosure(L, GuardedFileRead, 1);
  lua_setglobal(L, "ScriptLoadFile");
  lua_getglobal(L, "xml");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "parser");
    lua_pushcclosure(L, GuardedXmlParser, 1);
    lua_setfield(L, -2, "parser");
  }
  lua_pop(L, 1);
}

EvScriptMgr* Manager() { return g_pEvBase ? static_cast<EvScriptMgr*>(GetEvScriptMgr()) : nullptr; }

// Set in the registry of the server scripts' state.
const char kServerStateMark[] = "server script state";

// The state is used only while the running script engine still holds it:
// the engine deletes its scripts when it shuts down, and a state it makes
// later for another use may sit where ours was, which the mark tells apart.
bool StillHeld(EvScriptMgr* manager, EvLuaBase* script) {
  for (EvScript* s = manager ? manager->FirstScript() : nullptr; s; s = manager->NextScript(s)) {
    if (s != script) continue;
    lua_State* L = script->GetLuaState();
    if (!L) return false;
    lua_getfield(L, LUA_REGISTRYINDEX, kServerStateMark);
    const bool ours = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return ours;
  }
  return false;
}

bool Run(const char* label, lua_State* L, const char* text, size_t length, const char* chunkName) {
  const SClientSwitches& settings = GetClientSwitches();
  SBudget& b = g_budget;
  b.stepLimit = settings.iServerScriptSteps > 0 ? settings.iServerScriptSteps : DEFAULT_STEPS;
  const int64_t kb = settings.iServerScriptMemoryKB > 0 ? settings.iServerScriptMemoryKB : DEFAULT_MEMORY_KB;
  b.memoryLimit = static_cast<size_t>(kb) * 1024;
  b.steps = 0;
  b.stepsOut = false;
  b.memoryOut = false;
  lua_settop(L, 0);
  lua_sethook(L, StepHook, LUA_MASKCOUNT, kHookEvery);
  b.running = true;
  int rc = luaL_loadbuffer(L, text, length, chunkName);
  if (rc == 0) rc = lua_pcall(L, 0, 0, 0);
  b.running = false;
  lua_sethook(L, StepHook, LUA_MASKCOUNT, kHookEvery);
  g_lastRun.steps = b.steps;
  g_lastRun.stoppedBySteps = rc != 0 && b.stepsOut;
  g_lastRun.stoppedByMemory = rc != 0 && !b.stepsOut && (b.memoryOut || rc == LUA_ERRMEM);
  g_lastRun.freshState = false;
  const char* error = rc != 0 ? lua_tostring(L, -1) : nullptr;
  const std::string errorText = error ? error : "unknown error";
  lua_settop(L, 0);
  // What a stopped script left behind goes now, not at the next run. When
  // what it keeps in the state's globals fills more than half the budget,
  // no later script could run: the state is made anew.
  if (rc != 0) lua_gc(L, LUA_GCCOLLECT, 0);
  if (g_lastRun.stoppedByMemory && b.inUse > b.memoryLimit / 2) g_lastRun.freshState = true;
  if (rc != 0) {
    ev_base::EvLog* log = RootLog();
    const char* fresh = g_lastRun.freshState ? "; server scripts start in a fresh state" : "";
    if (!log) {
    } else if (g_lastRun.stoppedBySteps) {
      log->Error("%s: stopped after %lld steps, its budget\n", label, static_cast<long long>(b.stepLimit));
    } else if (g_lastRun.stoppedByMemory) {
      log->Error("%s: stopped at its memory budget of %lld KB%s\n", label, static_cast<long long>(kb), fresh);
    } else {
      log->Error("%s: %s\n", label, errorText.c_str());
    }
  }
  return rc == 0;
}

}  // namespace

EvLuaBase* Get() {
  EvScriptMgr* manager = Manager();
  if (g_script) {
    if (StillHeld(manager, g_script)) return g_script;
    g_script = nullptr;
  }
  EvLuaBase* script = manager ? manager->CreateScript() : nullptr;
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) {
    if (manager && script) manager->DestroyScript(script);
    if (ev_base::EvLog* log = RootLog()) log->Error("gs_game: no script state for server scripts\n");
    return nullptr;
  }
  // Every allocation of the state passes the budget from here on.
  g_budget.base = lua_getallocf(L, &g_budget.baseData);
  g_budget.running = false;
  lua_setallocf(L, BudgetAlloc, &g_budget);
  g_budget.inUse = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
  // The client's game and UI functions, as its own states have them; then
  // the sandbox, so that no registration can bring a removed name back.
  if (CGameScriptRegMgr* registry = GetGameScriptRegMgr()) registry->RegisterAll(script);
  RegisterUiScriptFunctions(script);
  Sandbox(L);
  lua_pushboolean(L, 1);
  lua_setfield(L, LUA_REGISTRYINDEX, kServerStateMark);
  lua_sethook(L, StepHook, LUA_MASKCOUNT, kHookEvery);
  lua_settop(L, 0);
  g_script = script;
  return script;
}

void Destroy() {
  EvScriptMgr* manager = Manager();
  if (g_script && StillHeld(manager, g_script)) manager->DestroyScript(g_script);
  g_script = nullptr;
}

bool IsFileAllowed(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.find("..") != std::string::npos) return false;
  std::string folders[] = {"script/", GetLanguageDir() + "script/", GetCommonDir() + "script/"};
  for (std::string& folder : folders) {
    for (char& c : folder)
      if (c == '\\') c = '/';
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0) return true;
  }
  return false;
}

bool RunText(const char* label, const char* text) {
  EvLuaBase* script = Get();
  if (!script || !text) return false;
  const bool ok = Run(label, script->GetLuaState(), text, strlen(text), text);
  if (g_lastRun.freshState) Destroy();
  return ok;
}

bool RunFile(const char* label, const char* path) {
  EvLuaBase* script = Get();
  if (!script || !path) return false;
  int length = 0;
  char* text = EvScript_ReadFileText(path, &length);
  if (!text) {
    if (ev_base::EvLog* log = RootLog()) log->Error("%s: cannot read [%s]\n", label, path);
    return false;
  }
  const bool ok = Run(label, script->GetLuaState(), text, static_cast<size_t>(length), path);
  EvScript_FreeFileText(text);
  if (g_lastRun.freshState) Destroy();
  return ok;
}

const SLastRun& LastRun() { return g_lastRun; }

size_t MemoryInUse() { return g_budget.inUse; }

}  // namespace server_script
