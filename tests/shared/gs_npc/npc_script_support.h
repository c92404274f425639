// The NPC script tests' fixture: the AI fixture with an AI script in the
// manager (the NPC, task, creature and AI functions registered in it), a
// pet system that creates NPCs in the test's scene, and helpers that run
// Lua in the AI script.
#pragma once

#include <lua.hpp>

#include <string>

#include "ai_test_support.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"

namespace npctest {

class NpcScriptTest : public AiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  lua_State* L() const { return script ? script->GetLuaState() : nullptr; }
  // The value of the expression as Lua's tostring gives it; a script error
  // fails the test and answers "error: <text>".
  std::string Eval(const std::string& expr);
  // Runs the chunk; the error text, or "" when it ran.
  std::string Run(const std::string& chunk);
  std::string Id(const CGameCreature* c) const { return std::to_string(c->GetObjectId()); }
  // An NPC of the plain NPC class made by the world from its row.
  CGameNpc* PlainNpc(int32_t row, float x = 100, float y = 100);

  EvLuaScript* script = nullptr;
};

}  // namespace npctest
