#include "script/ev_lua_lib.h"

#include <cstdint>
#include <cstring>

#include "base/data/ev_file.h"
#include "base/core/ev_log.h"
#include "ev_script_private.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"

// ---- "script": the waits of script threads -------------------------------------

namespace {

EvLuaThread* CheckThread(lua_State* L, const char* function) {
  EvLuaThread* thread = EvLuaThread::FromState(L);
  if (!thread) luaL_error(L, "script.%s: called outside a script thread", function);
  return thread;
}

int Yield(lua_State* L, EvLuaThread* thread) {
  lua_pushnumber(L, thread->GetWaitState());
  return lua_yield(L, 1);
}

int script_waitframe(lua_State* L) {
  double frames = luaL_checknumber(L, 1);
  EvLuaThread* thread = CheckThread(L, "waitframe");
  thread->WaitFrames(EvScript_DoubleToInt32(frames));
  return Yield(L, thread);
}

int script_wait(lua_State* L) {
  double seconds = luaL_checknumber(L, 1);
  EvLuaThread* thread = CheckThread(L, "wait");
  thread->WaitSeconds(EvScript_DoubleToInt32(seconds));
  return Yield(L, thread);
}

int script_waitpos(lua_State* L) {
  double x = luaL_checknumber(L, 1);
  double y = luaL_checknumber(L, 2);
  EvLuaThread* thread = CheckThread(L, "waitpos");
  thread->WaitPos(EvScript_DoubleToInt32(x), EvScript_DoubleToInt32(y));
  return Yield(L, thread);
}

int script_waitret(lua_State* L) {
  EvLuaThread* thread = CheckThread(L, "waitret");
  thread->WaitResult();
  return Yield(L, thread);
}

const luaL_Reg kScriptLib[] = {
    {"waitframe", script_waitframe},
    {"wait", script_wait},
    {"waitpos", script_waitpos},
    {"waitret", script_waitret},
    {nullptr, nullptr},
};

// ---- "bit": 32-bit values and 64-bit bit patterns ------------------------------

enum { BIT_ARGS_MAX = 19 };

uint32_t Arg32(lua_State* L, int index) {
  return static_cast<uint32_t>(static_cast<uint64_t>(EvScript_DoubleToInt64(luaL_checknumber(L, index))));
}

uint64_t ArgBits(lua_State* L, int index) {
  return EvScript_NumberToBits(luaL_checknumber(L, index));
}

int Push32(lua_State* L, uint32_t value) {
  lua_pushnumber(L, value);
  return 1;
}

int PushBits(lua_State* L, uint64_t bits) {
  lua_pushnumber(L, EvScript_BitsToNumber(bits));
  return 1;
}

bool CountIn(lua_State* L, int low, int high) {
  int n = lua_gettop(L);
  return n >= low && n <= high;
}

int bit_band(lua_State* L) {
  if (!CountIn(L, 1, BIT_ARGS_MAX)) return 0;
  uint32_t r = Arg32(L, 1);
  for (int i = 2, n = lua_gettop(L); i <= n; ++i) r &= Arg32(L, i);
  return Push32(L, r);
}

int bit_bor(lua_State* L) {
  if (!CountIn(L, 1, BIT_ARGS_MAX)) return 0;
  uint32_t r = Arg32(L, 1);
  for (int i = 2, n = lua_gettop(L); i <= n; ++i) r |= Arg32(L, i);
  return Push32(L, r);
}

int bit_bnot(lua_State* L) {
  if (!CountIn(L, 1, 1)) return 0;
  return Push32(L, ~Arg32(L, 1));
}

// Counts outside 0..31 (negative ones included) leave the value unchanged,
// as the processor does with a count limited to 32 and taken modulo 32.
int64_t ShiftCount(lua_State* L, int index) {
  return EvScript_DoubleToInt64(luaL_checknumber(L, index));
}

int bit_blshift(lua_State* L) {
  if (!CountIn(L, 2, 2)) return 0;
  uint32_t a = Arg32(L, 1);
  int64_t n = ShiftCount(L, 2);
  return Push32(L, (n >= 0 && n < 32) ? a << n : a);
}

int bit_brshift(lua_State* L) {
  if (!CountIn(L, 2, 2)) return 0;
  uint32_t a = Arg32(L, 1);
  int64_t n = ShiftCount(L, 2);
  return Push32(L, (n >= 0 && n < 32) ? a >> n : a);
}

int bit_band64(lua_State* L) {
  if (!CountIn(L, 1, BIT_ARGS_MAX)) return 0;
  uint64_t r = ArgBits(L, 1);
  for (int i = 2, n = lua_gettop(L); i <= n; ++i) r &= ArgBits(L, i);
  return PushBits(L, r);
}

int bit_bor64(lua_State* L) {
  if (!CountIn(L, 1, BIT_ARGS_MAX)) return 0;
  uint64_t r = ArgBits(L, 1);
  for (int i = 2, n = lua_gettop(L); i <= n; ++i) r |= ArgBits(L, i);
  return PushBits(L, r);
}

int bit_bnot64(lua_State* L) {
  if (!CountIn(L, 1, 1)) return 0;
  return PushBits(L, ~ArgBits(L, 1));
}

int bit_bsep64(lua_State* L) {
  if (!CountIn(L, 1, BIT_ARGS_MAX)) return 0;
  uint64_t bits = ArgBits(L, 1);
  lua_pushnumber(L, static_cast<uint32_t>(bits));
  lua_pushnumber(L, static_cast<uint32_t>(bits >> 32));
  return 2;
}

int bit_bmake64(lua_State* L) {
  if (!CountIn(L, 2, 2)) return 0;
  uint64_t high = Arg32(L, 1);
  uint64_t low = Arg32(L, 2);
  return PushBits(L, (high << 32) | low);
}

const luaL_Reg kBitLib[] = {
    {"band", bit_band},       {"bor", bit_bor},         {"bnot", bit_bnot},
    {"blshift", bit_blshift}, {"brshift", bit_brshift}, {"band64", bit_band64},
    {"bor64", bit_bor64},     {"bnot64", bit_bnot64},   {"bsep64", bit_bsep64},
    {"bmake64", bit_bmake64}, {nullptr, nullptr},
};

}  // namespace

// ---- module searcher -----------------------------------------------------------

namespace {

// Leaves the path of the module's file on the stack and returns true, or
// leaves the text of the paths tried and returns false.
bool FindModuleFile(lua_State* L, const char* name) {
  ev_base::EvFile* fs = EvScript_FileSystem();
  if (fs->Exists(name, true)) {
    lua_pushstring(L, name);
    return true;
  }
  int base = lua_gettop(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "path");
  if (!lua_isstring(L, -1)) luaL_error(L, "'package.%s' must be a string", "path");
  const char* templates = lua_tostring(L, -1);
  // Paths of the engine file system use "\" between directories.
  const char* fragment = luaL_gsub(L, name, ".", "\\");
  lua_pushliteral(L, "");  // base + 4: the paths tried
  const char* p = templates;
  while (*p) {
    if (*p == ';') {
      ++p;
      continue;
    }
    const char* end = strchr(p, ';');
    if (!end) end = p + strlen(p);
    lua_pushlstring(L, p, static_cast<size_t>(end - p));
    const char* path = luaL_gsub(L, lua_tostring(L, -1), "?", fragment);
    if (fs->Exists(path, true)) {
      lua_replace(L, base + 1);
      lua_settop(L, base + 1);
      return true;
    }
    lua_pushfstring(L, "\n\tno file '%s'", path);
    lua_remove(L, base + 5);  // the template
    lua_remove(L, base + 5);  // the path
    lua_concat(L, 2);
    p = end;
  }
  lua_replace(L, base + 1);
  lua_settop(L, base + 1);
  return false;
}

}  // namespace

int loader_Pak(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (!FindModuleFile(L, name)) return 1;
  const char* path = lua_tostring(L, -1);
  int length = 0;
  char* text = EvScript_ReadFileText(path, &length);
  if (!text) {
    if (ev_base::EvLog* log = EvScript_Log()) log->Error("loader_Pak failed: error load %s\n", path);
    return 1;
  }
  int rc = luaL_loadbuffer(L, text, static_cast<size_t>(length), path);
  // Freed before any error is raised: raising leaves this function at once.
  EvScript_FreeFileText(text);
  if (rc != 0)
    luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, path,
               lua_tostring(L, -1));
  return 1;
}

// ---- registration --------------------------------------------------------------

void EvLua_OpenScriptLib(lua_State* L) {
  luaL_register(L, "script", kScriptLib);
  lua_pop(L, 1);
}

void EvLua_OpenBitLib(lua_State* L) {
  luaL_register(L, "bit", kBitLib);
  lua_pop(L, 1);
}

void EvLua_AddPakLoader(lua_State* L) {
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
      lua_pushcfunction(L, loader_Pak);
      lua_rawseti(L, -2, 5);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void EvLua_OpenEngineLibs(lua_State* L) {
  EvLua_OpenScriptLib(L);
  EvLua_OpenBitLib(L);
  EvLua_OpenXmlLib(L);
  EvLua_AddPakLoader(L);
}
