// The AI objects' script methods called with arbitrary arguments: each call
// is a byte choosing the method (or GetCreAttrib), a byte for the argument
// count (0 to 4) and per argument a kind byte with four value bytes (nil, a
// number, a huge or non-finite number, a string, a table, a creature id, a
// boolean). Half the calls go to the AI object of a live creature, half to
// one whose creature is gone. No call may raise a Lua error or crash.
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/ai_object.h"
#include "support/fuzz_creature.h"

namespace {

const char* const kMethods[] = {"GetAIType", "GetState",   "SetAIControl", "ActivePatrol", "DisActivePatrol",
                                "ActiveAI",  "DisActiveAI", "GoState",      "MoveTo"};
constexpr int kMethodCount = sizeof(kMethods) / sizeof(kMethods[0]);

EvLuaBase* Script() {
  static EvLuaBase* script = [] {
    evfuzz::StartBase("[base.engine]\nscript = \"local,EvScriptMgr\"\n[base]\n[script]\nlanguage = \"lua\"\nlog = false\n");
    evfuzz::CreatureWorld();
    EvScriptMgr* mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    EvLuaBase* s = mgr ? mgr->CreateScript() : nullptr;
    if (!s) abort();
    RegisterAIScriptAPI(s);
    return s;
  }();
  return script;
}

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

CGameCreature* MakeCreature(evfuzz::SCreatureWorld& w) {
  CGameObject* made = w.world->CreateObject(1004, 0, 0, 0);
  if (!made) abort();
  CGameCreature* c = static_cast<CGameCreature*>(made);
  c->OnEnterWorld();
  c->EnterScene(w.scene, 100, 100, 0);
  // Held as SetAI holds it: the creature's destruction frees it.
  CAIObject* ai = new CAIObject();
  if (!ai->Attach(c)) abort();
  c->m_pAi = ai;
  return c;
}

bool RunCalls(const uint8_t* data, size_t size) {
  lua_State* L = Script()->GetLuaState();
  evfuzz::SCreatureWorld& w = evfuzz::CreatureWorld();
  CGameCreature* live = MakeCreature(w);
  CGameCreature* gone = MakeCreature(w);
  PushAIObject(L, live->m_pAi);
  lua_setglobal(L, "LIVE");
  PushAIObject(L, gone->m_pAi);
  lua_setglobal(L, "GONE");
  const uint32_t liveId = static_cast<uint32_t>(live->GetObjectId());
  w.world->DestroyObject(gone, true);
  w.world->CompletePendingDestructions();
  bool reached = false;
  size_t at = 0;
  while (at + 2 <= size) {
    const int choice = data[at] % (2 * kMethodCount + 1);
    const int count = data[at + 1] % 5;
    at += 2;
    const int top = lua_gettop(L);
    int pushed = 0;
    if (choice == 2 * kMethodCount) {
      lua_getglobal(L, "GetCreAttrib");
      if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        continue;
      }
    } else {
      lua_getglobal(L, choice < kMethodCount ? "LIVE" : "GONE");
      lua_getfield(L, -1, kMethods[choice % kMethodCount]);
      lua_insert(L, -2);  // the method, then the object as self
      pushed = 1;
    }
    for (int n = 0; n < count && at + 5 <= size; ++n, ++pushed, at += 5) {
      const uint32_t v = Word(data + at + 1);
      switch (data[at] % 7) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushnumber(L, static_cast<int32_t>(v)); break;
        case 2: lua_pushnumber(L, (v & 3) == 0 ? 1e300 : (v & 3) == 1 ? -1e300 : (v & 3) == 2 ? NAN : INFINITY); break;
        case 3: lua_pushlstring(L, reinterpret_cast<const char*>(data + at + 1), 4); break;
        case 4: lua_newtable(L); break;
        case 5: lua_pushnumber(L, liveId); break;
        default: lua_pushboolean(L, v & 1); break;
      }
    }
    if (lua_pcall(L, pushed, LUA_MULTRET, 0) != 0) {
      fprintf(stderr, "fuzz_ai: call %d raised: %s\n", choice, lua_tostring(L, -1));
      abort();
    }
    lua_settop(L, top);
    reached = true;
  }
  lua_pushnil(L);
  lua_setglobal(L, "LIVE");
  lua_pushnil(L);
  lua_setglobal(L, "GONE");
  lua_gc(L, LUA_GCCOLLECT, 0);
  if (w.world->FindObject(liveId) == live) w.world->DestroyObject(live, true);
  w.world->CompletePendingDestructions();
  return reached;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::RunCreatureInput("fuzz_ai", data, size, RunCalls);
  return 0;
}
