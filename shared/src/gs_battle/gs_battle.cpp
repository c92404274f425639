#include "shared/gs_battle/gs_battle.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_table.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_battle/battle_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/script_functions.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsBattle, CGameSystemImp, 0, nullptr)

namespace {

SBattleSettings g_battleSettings;
CGameResTableDeadPunish* g_pDeadPunish = nullptr;
CGsBattle* s_pGsBattle = nullptr;

template <class... A>
void Fire(EvEvent& ev, const A&... args) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg list[] = {args...};
  broadcast->BroadcastEventArgs(&ev, static_cast<int>(sizeof...(A)), list);
}

int32_t ReadInt(EvLuaBase& lua, const char* name) {
  int value = 0;
  return EvScriptVar_ToInt(value, lua.GetScriptVar(name));
}
uint32_t ReadUInt(EvLuaBase& lua, const char* name) {
  unsigned int value = 0;
  return EvScriptVar_ToUInt(value, lua.GetScriptVar(name));
}
bool ReadBool(EvLuaBase& lua, const char* name) {
  bool value = false;
  return EvScriptVar_ToBool(value, lua.GetScriptVar(name));
}
// The values in key order appended to the list.
void ReadRates(EvLuaBase& lua, const char* name, std::vector<int32_t>& out) {
  // Copied: the shared script value is overwritten by the next read.
  EvScriptTable table;
  EvScriptVar_ToTable(table, lua.GetScriptVar(name));
  for (const auto& entry : table) {
    int value = 0;
    out.push_back(EvScriptVar_ToInt(value, entry.second));
  }
}

bool IsUserCreature(const CGameCreature* c) { return c && c->IsUser(); }

}  // namespace

SBattleSettings& GetBattleSettings() { return g_battleSettings; }

// ---- death punishment ----

bool CGameResTableDeadPunish::ReadRow(const EvTableRow& row, SDeadPunish* record, bool overlay) {
  (void)overlay;
  record->id = atoi(GetRowCell(row, "ID"));
  record->pkState = atoi(GetRowCell(row, "PkState"));
  const char* cells[4] = {GetRowCell(row, "PkDeadPunish"), GetRowCell(row, "SkillDeadPunish"),
                          GetRowCell(row, "AutoDeadPunish"), GetRowCell(row, "MurderDeadPunish")};
  static_assert(PUNISH_PK == 0 && PUNISH_NORMAL == 1 && PUNISH_NORMAL2 == 2 && PUNISH_MURDER == 3,
                "the columns follow the causes");
  for (int i = 0; i < 4; ++i) {
    std::vector<float> values;
    EvStrSplitFloat(cells[i] ? cells[i] : "", ";", values, true);
    if (values.size() != 3) return false;
    for (int k = 0; k < 3; ++k) record->rates[i][k] = values[static_cast<size_t>(k)];
  }
  return true;
}

CGameResTableDeadPunish* GetDeadPunishTable() { return g_pDeadPunish; }

CGameResTableDeadPunish* CreateDeadPunishTable() {
  if (!g_pDeadPunish) g_pDeadPunish = new CGameResTableDeadPunish();
  return g_pDeadPunish;
}

void DeleteDeadPunishTable() {
  delete g_pDeadPunish;
  g_pDeadPunish = nullptr;
}

const SDeadPunish* FindDeadPunish(int32_t pkState) {
  if (!g_pDeadPunish) return nullptr;
  // The index is a hash: walk it in id order so the answer never depends on it.
  const SDeadPunish* best = nullptr;
  for (const auto& item : g_pDeadPunish->GetIdIndex()) {
    const SDeadPunish* row = item.second;
    if (row && row->pkState == pkState && (!best || row->id < best->id)) best = row;
  }
  return best;
}

// ---- the system ----

CGsBattle::CGsBattle() : m_pScript(nullptr) {}

CGsBattle::~CGsBattle() {
  if (s_pGsBattle == this) s_pGsBattle = nullptr;
}

bool CGsBattle::Init(ev_base::EvIni* ini) {
  (void)ini;
  EvScriptMgr* mgr = ScriptMgr();
  if (!m_pScript && mgr) m_pScript = mgr->CreateScript();
  if (!m_pScript) return Fail("[CGsBattle::Init] Load battle_config.lua ERROR!\n");
  if (CGameScriptRegMgr* registrations = GetGameScriptRegMgr()) registrations->RegisterAll(m_pScript);
  else RegisterBattleScriptFunctions(m_pScript);
  if (!m_pScript->DoFile(GetLocalizeCommonFile("battle/battle_config.lua").c_str()))
    return Fail("[CGsBattle::Init] Load battle_config.lua ERROR!\n");
  CGameResTableDeadPunish* table = CreateDeadPunishTable();
  if (!table->Load(GetLocalizeCommonFile("battle/dead_punish.csv").c_str(), false, nullptr, nullptr))
    return Fail("[CGsBattle::Init] Load dead_punish.csv ERROR!\n");

  EvLuaBase& lua = *m_pScript;
  SBattleSettings& s = g_battleSettings;
  s.pkPunishDropWeapon = ReadBool(lua, "PkPunish_DropWeapon");
  s.deBuffWeakTime = ReadUInt(lua, "DeBuffWeakTime");
  SetDeBuffWeakTime(s.deBuffWeakTime);
  s.ectypeMinRiderLevel = ReadInt(lua, "Ectype_MinRiderLevel");
  // A second Init starts the lists afresh instead of growing them past three.
  s.pkPunishGoldRate.clear();
  s.pkPunishExpRate.clear();
  s.pkPunishNimbusRate.clear();
  s.pkPunishDropEquipmentRate.clear();
  ReadRates(lua, "PkPunish_GoldRate", s.pkPunishGoldRate);
  ReadRates(lua, "PkPunish_ExpRate", s.pkPunishExpRate);
  ReadRates(lua, "PkPunish_NimbusRate", s.pkPunishNimbusRate);
  ReadRates(lua, "PkPunish_DropEquipmentRate", s.pkPunishDropEquipmentRate);
  s.duelFlagNpc = ReadUInt(lua, "DuelFlagNpc");
  s.deadPunishBeginLev = ReadInt(lua, "DeadPunish_BeginLev");
  s.ectypeRunnerMonBlocked = ReadInt(lua, "EctypeRunner_MonBlocked");
  s.ectypeRunnerUserAttack = ReadInt(lua, "EctypeRunner_UserAttack");
  if (s.pkPunishGoldRate.size() != 3 || s.pkPunishExpRate.size() != 3 || s.pkPunishNimbusRate.size() != 3 ||
      s.pkPunishDropEquipmentRate.size() != 3)
    return Fail("[CGsBattle::Init] Script Error! Check the size of values.\n");
  s.pkEnable = ReadBool(lua, "PkEnable");
  s.pkAddPerPerson = ReadInt(lua, "PkAddPerPerson");
  s.pkYellow = ReadInt(lua, "PkYellow");
  s.pkRed = ReadInt(lua, "PkRed");
  s.pkDisableActionValue = ReadInt(lua, "PkDisableActionValue");
  s.pkProtectLevel = ReadInt(lua, "PkProtectLevel");
  s.pkProtectBuff = ReadUInt(lua, "PkProtectBuff");
  return true;
}

void CGsBattle::Exit() {
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  DeleteDeadPunishTable();
}

void CGsBattle::OnDuelDisagreed(CGameCreature* creature) {
  if (!creature) return;
  creature->m_duelValue1 = 0;
  Fire(g_evCreDuelDisagreed, EvArg('p', creature));
}

void CGsBattle::OnDuelBegin(CGameCreature* a, CGameCreature* b) {
  if (!a || !b) return;
  a->m_pDuelOpponent = b;
  b->m_pDuelOpponent = a;
  a->m_duelValue1 = a->m_duelValue2 = 0;
  b->m_duelValue1 = b->m_duelValue2 = 0;
  const float cx = (a->m_position.x + b->m_position.x) * 0.5f;
  const float cy = (a->m_position.y + b->m_position.y) * 0.5f;
  for (CGameCreature* c : {a, b}) {
    c->m_duelCentre[0] = cx;
    c->m_duelCentre[1] = cy;
    c->m_duelCentre[2] = a->m_position.z;
  }
  Fire(g_evCreDuelBegin, EvArg('p', a), EvArg('p', b));
}

void CGsBattle::OnDuelEnd(uint8_t result, CGameCreature* a, CGameCreature* b) {
  if (a) a->m_pDuelOpponent = nullptr;
  if (b) b->m_pDuelOpponent = nullptr;
  if (a && b) Fire(g_evCreDuelEnd, EvArg('b', static_cast<int32_t>(result)), EvArg('p', a), EvArg('p', b));
}

bool CGsBattle::CanDuel(CGameCreature* a, CGameCreature* b) {
  m_strError.clear();
  if (!a || !b || a == b || !IsUserCreature(a) || !IsUserCreature(b)) return false;
  const char* key = nullptr;
  if (a->GetData().m_faction != b->GetData().m_faction) key = "MSG_DUEL_FACTION_ERROR";
  else if (a->m_bInBattle) key = "MSG_DUEL_ERROR1";
  else if (b->m_bInBattle) key = "MSG_DUEL_ERROR2";
  else if (a->m_pDuelOpponent) key = "MSG_DUEL_ERROR3";
  else if (b->m_pDuelOpponent) key = "MSG_DUEL_ERROR4";
  else if (a->IsDead() || b->IsDead()) key = "msg_user_dead";
  else if (a->GetDistance2D(b->m_position.x, b->m_position.y) > 300.0f) key = "MSG_DUEL_ERROR5";
  if (!key) return true;
  m_strError = LanFind(key);
  return false;
}

CGsBattle* FindGsBattle() {
  return FindGameSystemAs<CGsBattle>("battle");
}

CGsBattle* GetGsBattle() {
  if (!s_pGsBattle) {
    s_pGsBattle = FindGsBattle();
    if (!s_pGsBattle) EvAssertFailed("pGsBattle", __FILE__, __LINE__);
  }
  return s_pGsBattle;
}

void ResetGsBattleCache() { s_pGsBattle = nullptr; }

// ---- PK levels and modes ----

int32_t GetPkLevel(const CGameCreature* creature) {
  if (!creature) return 0;
  const int32_t pk = creature->GetData().m_pk;
  if (pk >= g_battleSettings.pkRed) return 2;
  return pk >= g_battleSettings.pkYellow ? 1 : 0;
}

bool IsValidPkMode(int32_t mode) { return static_cast<uint32_t>(mode) < 5u; }

std::string GetPkModeText(uint32_t mode) {
  static const char* const kKeys[5] = {"MSG_PK_MONSTER", "MSG_PK_ENEMY", "MSG_PK_TEAM", "MSG_PK_GUILD",
                                       "MSG_PK_FREE"};
  return LanFind(mode < 5 ? kKeys[mode] : "MSG_ITEM_TYPE_ERROR");
}

// ---- script functions ----

namespace {

int ArgInt(lua_State* L) {
  EvScriptVar value;
  EvLua_TakeArg(L, 1, &value);
  int out = 0;
  return EvScriptVar_ToInt(out, value);
}

int L_GetMonBlocked(lua_State* L) {
  EvLua_PushInt(L, g_battleSettings.ectypeRunnerMonBlocked);
  return 1;
}
int L_GetUserAttack(lua_State* L) {
  EvLua_PushInt(L, g_battleSettings.ectypeRunnerUserAttack);
  return 1;
}
int L_SetMonBlocked(lua_State* L) {
  g_battleSettings.ectypeRunnerMonBlocked = ArgInt(L);
  return 0;
}
int L_SetUserAttack(lua_State* L) {
  g_battleSettings.ectypeRunnerUserAttack = ArgInt(L);
  return 0;
}

}  // namespace

void RegisterBattleScriptFunctions(EvLuaBase* script) {
  static const SScriptFunction kFunctions[] = {
      {"GetEctypeRunnerAdd_MonBlocked", &L_GetMonBlocked},
      {"GetEctypeRunnerAdd_UserAttack", &L_GetUserAttack},
      {"SetEctypeRunnerAdd_MonBlocked", &L_SetMonBlocked},
      {"SetEctypeRunnerAdd_UserAttack", &L_SetUserAttack},
  };
  PublishScriptFunctions(script, kFunctions);
}
