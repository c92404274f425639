#include "npc_script_support.h"

#include "base/core/ev_base.h"
#include "shared/gs_npc/npc_script.h"
#include "shared/gs_task/task_script.h"
#include "shared/gs_creature/cre_script.h"

namespace npctest {

void NpcScriptTest::SetUp() {
  AiTest::SetUp();
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
  ASSERT_NE(scripts, nullptr);
  script = dynamic_cast<EvLuaScript*>(scripts->CreateScript());
  ASSERT_NE(script, nullptr);
  // The manager's exit destroys its script.
  mgr->m_pScript = script;
  RegisterCreatureMethods(script);
  RegisterAIScriptAPI(script);
  RegisterNpcScriptFunctions(script);
  RegisterTaskScriptFunctions(script);
  pets->createIn = scene;
}

void NpcScriptTest::TearDown() { AiTest::TearDown(); }

std::string NpcScriptTest::Eval(const std::string& expr) {
  const std::string chunk = "return tostring((" + expr + "))";
  const int top = lua_gettop(L());
  if (luaL_dostring(L(), chunk.c_str()) != 0) {
    const std::string error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "";
    lua_settop(L(), top);
    ADD_FAILURE() << expr << ": " << error;
    return "error: " + error;
  }
  const std::string value = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "";
  lua_settop(L(), top);
  return value;
}

std::string NpcScriptTest::Run(const std::string& chunk) {
  const int top = lua_gettop(L());
  std::string error;
  if (luaL_dostring(L(), chunk.c_str()) != 0) error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
  lua_settop(L(), top);
  return error;
}

CGameNpc* NpcScriptTest::PlainNpc(int32_t row, float x, float y) { return Spawn(row, x, y); }

}  // namespace npctest
