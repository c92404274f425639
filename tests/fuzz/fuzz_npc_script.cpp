// The NPC script functions called with arbitrary arguments: each call is a
// byte choosing the global, a byte giving the argument count (0 to 6) and per
// argument a kind byte with four value bytes (nil, a number from the bytes,
// a huge or non-finite number, a string, a table, the id of the input's
// creature, of a creature destroyed earlier, or a script object of either).
// No call may raise a Lua error, crash or leave an object behind.
#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_npc/npc_script.h"
#include "shared/misc/game_script_bind.h"
#include "support/fuzz_creature.h"

namespace {

EvLuaBase* Script() {
  static EvLuaBase* script = [] {
    evfuzz::StartBase("[base.engine]\nscript = \"local,EvScriptMgr\"\n[base]\n[script]\nlanguage = \"lua\"\nlog = false\n");
    evfuzz::CreatureWorld();
    EvScriptMgr* mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    EvLuaBase* s = mgr ? mgr->CreateScript() : nullptr;
    if (!s) abort();
    RegisterCreatureMethods(s);
    RegisterNpcScriptFunctions(s);
    return s;
  }();
  return script;
}

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool RunCalls(const uint8_t* data, size_t size) {
  lua_State* L = Script()->GetLuaState();
  evfuzz::SCreatureWorld& w = evfuzz::CreatureWorld();
  CGameObject* made = w.world->CreateObject(1004, 0, 0, 0);
  if (!made) abort();
  CGameCreature* live = static_cast<CGameCreature*>(made);
  live->OnEnterWorld();
  live->EnterScene(w.scene, 100, 100, 0);
  CGameCreature* gone = static_cast<CGameCreature*>(w.world->CreateObject(1004, 0, 0, 0));
  const uint32_t goneId = static_cast<uint32_t>(gone->GetObjectId());
  PushScriptObject(L, gone);
  lua_setglobal(L, "GONE");
  w.world->DestroyObject(gone, true);
  bool reached = false;
  size_t at = 0;
  while (at + 2 <= size) {
    const char* name = NpcScriptFunctionName(data[at] % g_npcScriptFunctionCount);
    const int count = data[at + 1] % 7;
    at += 2;
    const int top = lua_gettop(L);
    lua_getglobal(L, name);
    int pushed = 0;
    for (; pushed < count && at + 5 <= size; ++pushed, at += 5) {
      const uint32_t v = Word(data + at + 1);
      switch (data[at] % 10) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushnumber(L, static_cast<int32_t>(v)); break;
        case 2: lua_pushnumber(L, (v & 3) == 0 ? 1e300 : (v & 3) == 1 ? -1e300 : (v & 3) == 2 ? NAN : INFINITY); break;
        case 3: lua_pushlstring(L, reinterpret_cast<const char*>(data + at + 1), 4); break;
        case 4: lua_newtable(L); break;
        case 5: lua_pushnumber(L, live->GetObjectId()); break;
        case 6: lua_pushnumber(L, goneId); break;
        case 7: PushScriptObject(L, live); break;
        case 8: lua_getglobal(L, "GONE"); break;
        default: lua_pushboolean(L, v & 1); break;
      }
    }
    if (lua_pcall(L, pushed, LUA_MULTRET, 0) != 0) {
      fprintf(stderr, "fuzz_npc_script: %s raised: %s\n", name, lua_tostring(L, -1));
      abort();
    }
    lua_settop(L, top);
    reached = true;
  }
  lua_pushnil(L);
  lua_setglobal(L, "GONE");
  lua_gc(L, LUA_GCCOLLECT, 0);
  if (w.world->FindObject(static_cast<uint32_t>(live->GetObjectId())) == live) w.world->DestroyObject(live, true);
  w.world->CompletePendingDestructions();
  return reached;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("fuzz_npc_script", data, size, RunCalls);
  return 0;
}
