#include "shared/gs_creature/gs_creature.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "cre_internal.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

using namespace cre_internal;

SCreSettings g_creSettings;

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsCreature, CGameSystemImp, 0, nullptr)

namespace {

CGsCreature* s_pGsCreature = nullptr;

// The base's cached look-up of the engine "EvScriptMgr" (forgotten when the
// base shuts down).

}  // namespace

CGsCreature::CGsCreature() : m_pScript(nullptr) {}

CGsCreature::~CGsCreature() {
  if (s_pGsCreature == this) s_pGsCreature = nullptr;
}

bool CGsCreature::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!CreData_Init()) return false;
  // The eight tables in their order, each failure with its own line.
  if (!CreTables_Load()) return false;
  if (!CObjectAction_StaticInit()) return Fail("CGameWorld::Init: 初始化 'ObjectAction' 错误\n");
  if (!InitAiPriority()) return Fail("CGameWorld::Init: 初始化 'ObjectAI' 错误\n");
  EvScriptMgr* mgr = ScriptMgr();
  m_pScript = mgr ? mgr->CreateScript() : nullptr;
  if (!m_pScript) return Fail("[CGsCreature::Init] Load cre.lua ERROR!\n");
  // Every set the game registers, the shared functions and the client's own
  // among them, as in any other script state of the game.
  CGameScriptRegMgr* registrations = GetGameScriptRegMgr();
  if (!registrations) return Fail("[CGsCreature::Init] no script registration manager\n");
  registrations->RegisterAll(m_pScript);
  if (!m_pScript->DoFile(GetLocalizeCommonFile("creature/cre.lua").c_str()))
    return Fail("[CGsCreature::Init] Load cre.lua ERROR!\n");
  SCreSettings& s = g_creSettings;
  EvLuaBase& lua = *m_pScript;
  EvScriptVar_ToBool(s.illusionEnable, lua.GetScriptVar("IllusionEnable"));
  EvScriptVar_ToInt(s.illusionUserNeedLev, lua.GetScriptVar("IllusionUserNeedLev"));
  EvScriptVar_ToInt(s.illusionStoneTransPerDay, lua.GetScriptVar("IllusionStoneTransPerDay"));
  EvScriptVar_ToUInt(s.illusionsMaxGainExp, lua.GetScriptVar("IllusionsMaxGainExp"));
  EvScriptVar_ToUInt(s.illusionNpcResId, lua.GetScriptVar("IllusionNpcResId"));
  EvScriptVar_ToUInt(s.illusionItemResId, lua.GetScriptVar("IllusionItemResId"));
  EvScriptVar_ToInt(s.illusionNeedItemCount, lua.GetScriptVar("IllusionNeedItemCount"));
  EvScriptVar_ToUInt(s.illusionCreMuteSec, lua.GetScriptVar("IllusionCreMuteSec"));
  EvScriptVar_ToUInt(s.illusionDelSec, lua.GetScriptVar("IllusionDelSec"));
  EvScriptVar_ToFloat(g_fHonorPointsRate, lua.GetScriptVar("HonorPointsRate"));
  EvScriptVar_ToInt(g_nHonorPointsMaxValue, lua.GetScriptVar("HonorPointsMaxValue"));
  // Copied: the shared script value is overwritten by the next read.
  const EvScriptTable areas = lua.GetScriptVar("IllusionAreas").GetTable();
  for (const auto& entry : areas) {
    unsigned int area = 0;
    s.illusionAreas.push_back(EvScriptVar_ToUInt(area, entry.second));
  }
  return true;
}

void CGsCreature::Exit() {
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  CreTables_Unload();
}

CGsCreature* GetGsCreature() {
  if (!s_pGsCreature) {
    s_pGsCreature = FindGameSystemAs<CGsCreature>("creature");
    if (!s_pGsCreature) EvAssertFailed("pGsCreature", __FILE__, __LINE__);
  }
  return s_pGsCreature;
}

void ResetGsCreatureCache() { s_pGsCreature = nullptr; }
