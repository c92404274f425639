// Calling a Lua event handler from native code: through the host (a global
// function called by signature, as widget events do, and a registry
// reference) against the limit of a raw lua_pcall of a registry reference,
// and the call by name against its look-up written out by hand.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "ev_bench_ratio.h"

namespace {

const char* kHandler =
    "hits = 0\n"
    "function OnEvent(id, name) hits = hits + id return hits end\n"
    "function OnTick() hits = hits + 1 end\n";

// A registry reference to the global function `name`.
int RefGlobal(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// The host's own state (its libraries and engine functions, so the same
// globals and strings) with the handlers compiled, driven through the raw
// API; null, the benchmark skipped, when they do not compile.
lua_State* RawStateWithHandlers(benchmark::State& state, EvLuaScript* script) {
  lua_State* L = script->GetLuaState();
  if (!L || luaL_dostring(L, kHandler) != 0) {
    state.SkipWithError("handler did not compile");
    return nullptr;
  }
  return L;
}

void BM_HostCallScriptFunc(benchmark::State& state) {
  EvLuaScript script;
  if (!script.DoString(kHandler)) {
    state.SkipWithError("handler did not compile");
    return;
  }
  int result = 0;
  for (auto _ : state) {
    const char* err = CallScriptFunc(&script, "OnEvent", "is:i", 1, "click", &result);
    benchmark::DoNotOptimize(err);
  }
  benchmark::DoNotOptimize(result);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostCallScriptFunc);

void BM_HostCallRef(benchmark::State& state) {
  EvLuaScript script;
  lua_State* L = script.GetLuaState();
  if (!script.DoString(kHandler)) {
    state.SkipWithError("handler did not compile");
    return;
  }
  int ref = RefGlobal(L, "OnTick");
  for (auto _ : state) benchmark::DoNotOptimize(script.CallRef(ref));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostCallRef);

// The limit for the signature call: the same arguments and result, pushed
// and read by hand around one lua_pcall of a registry reference.
void BM_RawPcallRefWithArgs(benchmark::State& state) {
  EvLuaScript script;
  lua_State* L = RawStateWithHandlers(state, &script);
  if (!L) return;
  int ref = RefGlobal(L, "OnEvent");
  int result = 0;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, 1);
    lua_pushstring(L, "click");
    if (lua_pcall(L, 2, 1, 0) != 0) {
      state.SkipWithError("call failed");
      break;
    }
    result = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  benchmark::DoNotOptimize(result);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawPcallRefWithArgs);

// The look-up by name the host makes, written out by hand with the same Lua
// calls: room checked, the name's string copied from a thread that holds it,
// the global read raw and tested for nil, then the same arguments, call and
// checked result.
// The host's own work (its entry, signature and cache) is what the first
// ratio has over this one.
void BM_RawPcallByName(benchmark::State& state) {
  EvLuaScript script;
  lua_State* L = RawStateWithHandlers(state, &script);
  if (!L) return;
  lua_State* names = lua_newthread(L);
  luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushstring(names, "OnEvent");
  const int nameIndex = lua_gettop(names);
  int result = 0;
  for (auto _ : state) {
    if ((lua_gettop(L) + 6 > LUA_MINSTACK || lua_status(L) != 0) && !lua_checkstack(L, 6)) {
      state.SkipWithError("no room");
      break;
    }
    lua_pushvalue(names, nameIndex);
    lua_xmove(names, L, 1);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) == LUA_TNIL) {
      state.SkipWithError("handler missing");
      break;
    }
    lua_pushnumber(L, 1);
    lua_pushstring(L, "click");
    if (lua_pcall(L, 2, 1, 0) != 0) {
      state.SkipWithError("call failed");
      break;
    }
    const double value = lua_tonumber(L, -1);
    if (value == 0 && !lua_isnumber(L, -1)) {
      state.SkipWithError("result is no number");
      break;
    }
    result = static_cast<int>(value);
    lua_pop(L, 1);
  }
  benchmark::DoNotOptimize(result);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawPcallByName);

// The limit for the reference call: no arguments, no results.
void BM_RawPcallRef(benchmark::State& state) {
  EvLuaScript script;
  lua_State* L = RawStateWithHandlers(state, &script);
  if (!L) return;
  int ref = RefGlobal(L, "OnTick");
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    benchmark::DoNotOptimize(lua_pcall(L, 0, 0, 0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawPcallRef);

}  // namespace

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(
      argc, argv,
      {{"handler called by name vs raw lua_pcall", "BM_HostCallScriptFunc", "BM_RawPcallRefWithArgs", 1.2},
       {"handler called by name vs the same look-up by hand", "BM_HostCallScriptFunc", "BM_RawPcallByName", 0},
       {"CallRef vs raw lua_pcall", "BM_HostCallRef", "BM_RawPcallRef", 0}});
}
