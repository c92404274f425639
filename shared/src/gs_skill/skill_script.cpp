// The skill system's script functions.
#include "shared/gs_skill/skill_script.h"

#include <deque>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_util.h"
#include "shared/misc/script_functions.h"

namespace {

// The arguments of one call, from the first on; missing ones read as 0.
class Args {
 public:
  explicit Args(lua_State* L) : m_L(L) {}
  const EvScriptVar& Next() {
    m_values.emplace_back();
    EvLua_TakeArg(m_L, 1, &m_values.back());
    return m_values.back();
  }
  int Int() {
    int v = 0;
    return EvScriptVar_ToInt(v, Next());
  }
  unsigned UInt() { return static_cast<unsigned>(Int()); }
  const char* Str() {
    const char* v = nullptr;
    return EvScriptVar_ToConstCStr(v, Next());
  }

 private:
  lua_State* m_L;
  std::deque<EvScriptVar> m_values;
};

void LogSkillScriptError(const char* line) {
  if (ev_base::EvLog* log = RootLog()) log->Error("%s", line);
}

CGameObject* Object(unsigned id) {
  CGameWorld* world = GetGameWorld();
  return world ? world->FindObject(id) : nullptr;
}
CGameCreature* Cre(unsigned id) {
  return FindWorldCreature(id);
}
CGameNpc* Npc(unsigned id) {
  CGameObject* o = Object(id);
  return o && o->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(o) : nullptr;
}

int PushInt(lua_State* L, int v) {
  EvLua_PushInt(L, v);
  return 1;
}
int PushUInt(lua_State* L, unsigned v) {
  EvLua_PushUInt(L, v);
  return 1;
}

// A buff level as the scripts give it: above 0 capped at the buff's
// maximum, anything else level 1.
int BuffLevel(int buffId, int level) {
  CGsSkill* system = FindGsSkill();
  CBuffClass* c = system ? system->GetBuffClass(buffId) : nullptr;
  if (level <= 0) return 1;
  return c && c->m_BuffMaxLevel > 0 && level > c->m_BuffMaxLevel ? c->m_BuffMaxLevel : level;
}

// Adds the buff with the script's parameters (count 1: p0, count 2: p0, p1).
bool AddBuffEx(CGameCreature* target, int buffId, int level, unsigned casterId, int count, int p0, int p1) {
  if (!target || !target->GetSkills() || target->IsDead()) return false;
  CGameCreature* caster = casterId ? Cre(casterId) : nullptr;
  const int params = count == 1 || count == 2 ? count : 0;
  return target->GetSkills()->AddBuffById(buffId, BuffLevel(buffId, level), caster, params, p0, p1, 1);
}

int L_CheckUseSkill(lua_State* L) {
  Args a(L);
  const unsigned npcId = a.UInt();
  const int skillId = a.Int();
  a.Int();
  a.Int();
  CGameNpc* npc = Npc(npcId);
  if (!npc) {
    LogSkillScriptError("NPC OBJ ID Error\n");
    return PushInt(L, 1);
  }
  CSkillContainer* skills = npc->GetSkills();
  CSkillInstance* skill = skills ? skills->FindSkill(skillId) : nullptr;
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (npc->IsDead() || !c) return PushInt(L, 1);
  if (!npc->GetObjectAi()) return PushInt(L, 0);
  SReleaseTarget target;
  if (c->Release.TargetType == 1) {
    // The AI's own target, which hate moves; the shown one may lag behind.
    CGameCreature* aim = Cre(static_cast<unsigned>(npc->GetCurrentTargetId()));
    if (!aim || aim->GetData().m_hp <= 0) return PushInt(L, 1);
    target.kind = 1;
    target.creature = aim;
    if (!skills->CanUseSkill(skill, &target, 0, 0)) return PushInt(L, 1);
  } else if (c->Release.TargetType != 0) {
    return PushInt(L, 0);
  } else {
    if (c->Release.GetTargetCount(npc) < 2) return PushInt(L, 0);
    target.SetPosition(npc->m_position.x, npc->m_position.y, npc->m_position.z);
  }
  CGsSkill* system = FindGsSkill();
  if (ISkillOperator* op = system ? system->GetSkillOperator() : nullptr)
    op->ReleaseSkill(npc, skillId, 0, target, 0, 0);
  return PushInt(L, 0);
}

int L_GetUsingSkillId(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.UInt());
  return PushInt(L, c && c->GetSkills() ? c->GetSkills()->GetSkillInUse() : 0);
}

int L_CreHasEff(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.UInt());
  const int buffId = a.Int();
  return PushInt(L, c && c->GetSkills() && c->GetSkills()->FindBuff(buffId) ? 1 : 0);
}

int L_AddBuff(lua_State* L) {
  Args a(L);
  const unsigned npcId = a.UInt(), targetId = a.UInt();
  const int buffId = a.Int();
  CGameNpc* npc = Npc(npcId);
  if (!npc) {
    LogSkillScriptError("NPC OBJ ID Error\n");
    return 0;
  }
  CGameCreature* target = Cre(targetId);
  if (!target) {
    LogSkillScriptError("toObjId Error\n");
    return 0;
  }
  if (npc->IsDead() || target->IsDead() || !target->GetSkills()) return 0;
  target->GetSkills()->AddBuffById(buffId, 1, target, 0, 0, 0, 0);
  return 0;
}

int L_AddBuffEx(lua_State* L) {
  Args a(L);
  CGameCreature* target = Cre(a.UInt());
  const int buffId = a.Int(), level = a.Int();
  const unsigned caster = a.UInt();
  const int count = a.Int(), p0 = a.Int(), p1 = a.Int();
  return PushInt(L, AddBuffEx(target, buffId, level, caster, count, p0, p1) ? 1 : 0);
}

int L_AddBuffEx_Team_ByName(lua_State* L) {
  Args a(L);
  const char* name = a.Str();
  const int buffId = a.Int(), level = a.Int();
  const unsigned caster = a.UInt();
  const int count = a.Int(), p0 = a.Int(), p1 = a.Int(), teamKind = a.Int();
  CGameWorld* world = GetGameWorld();
  CGameUser* user = world && name ? world->FindUserByName(name) : nullptr;
  if (!user) return 0;
  CTeamBase* group = nullptr;
  const int kind = GetCreatureTeam(user, &group);
  if (kind != 0 && kind == teamKind && group) {
    std::vector<CTeamMbr*> members;
    CollectTeamMembers(group, members);
    for (const CTeamMbr* member : members)
      if (CGameCreature* creature = member ? member->GetCreature() : nullptr)
        AddBuffEx(creature, buffId, level, caster, count, p0, p1);
    return 0;
  }
  AddBuffEx(user, buffId, level, caster, count, p0, p1);
  return 0;
}

int L_RecvBuffEx(lua_State* L) {
  Args a(L);
  CGameCreature* target = Cre(a.UInt());
  const int buffId = a.Int(), level = a.Int();
  const unsigned caster = a.UInt();
  const int count = a.Int(), p0 = a.Int(), p1 = a.Int();
  CGsSkill* system = FindGsSkill();
  CBuffClass* c = system ? system->GetBuffClass(buffId) : nullptr;
  if (!target || !target->GetSkills() || !c) return PushInt(L, 0);
  const int special = c->Release.Special;
  if (c->Release.Benefit != 1 && special > 0 && special < SKILL_IMMUNITY_COUNT &&
      GetProb(target->GetSkills()->m_immunity[special]))
    return PushInt(L, 0);  // resisted
  return PushInt(L, AddBuffEx(target, buffId, level, caster, count, p0, p1) ? 1 : 0);
}

int L_RemoveBuff(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.UInt());
  const int buffId = a.Int();
  CBuffInstance* buff = c && c->GetSkills() ? c->GetSkills()->FindBuff(buffId) : nullptr;
  // The buff's own end handling removes it once its release stops.
  if (CReleaseAction* release = buff ? buff->GetRunningRelease() : nullptr) release->Stop(3);
  return 0;
}

int L_RemoveSpecialBuffs(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.UInt());
  const int special = a.Int();
  if (c && c->GetSkills() && special != 0) c->GetSkills()->StopBuffsBySpecial(special);
  return 0;
}

int L_SkillStudyUseMoney(lua_State* L) {
  Args a(L);
  const unsigned id = a.UInt();
  const int level = a.Int();
  return PushUInt(L, GetSkillStudyNeedMoney(static_cast<int32_t>(id), level));
}

int L_SkillStudyUseNimbus(lua_State* L) {
  Args a(L);
  const unsigned id = a.UInt();
  const int level = a.Int();
  return PushUInt(L, static_cast<unsigned>(GetSkillStudyNeedNimbus(static_cast<int32_t>(id), level)));
}

int L_AddSkill(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.UInt());
  const int id = static_cast<int>(a.UInt());
  CGsSkill* system = FindGsSkill();
  if (!c || !c->GetSkills() || !system || !system->GetSkillClass(id) || c->GetSkills()->FindSkill(id)) return 0;
  CSkillInstance* skill = CGsSkill::CreateSkillInstance(id, 1);
  if (skill && c->GetSkills()->AddSkill(skill) != skill) CGsSkill::DeleteSkillInstance(&skill);
  return 0;
}

int L_RemoveSkill(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.UInt());
  const int id = static_cast<int>(a.UInt());
  if (c && c->GetSkills()) c->GetSkills()->RemoveSkill(id);
  return 0;
}

const SScriptFunction kFunctions[] = {
    {"CheckUseSkill", &L_CheckUseSkill},
    {"GetUsingSkillId", &L_GetUsingSkillId},
    {"CreHasEff", &L_CreHasEff},
    {"AddBuff", &L_AddBuff},
    {"AddBuffEx", &L_AddBuffEx},
    {"AddBuffEx_Team_ByName", &L_AddBuffEx_Team_ByName},
    {"RecvBuffEx", &L_RecvBuffEx},
    {"RemoveBuff", &L_RemoveBuff},
    {"RemoveSpecialBuffs", &L_RemoveSpecialBuffs},
    {"SkillStudyUseMoney", &L_SkillStudyUseMoney},
    {"SkillStudyUseNimbus", &L_SkillStudyUseNimbus},
    {"AddSkill", &L_AddSkill},
    {"RemoveSkill", &L_RemoveSkill},
};

constexpr int kFunctionCount = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);
static_assert(kFunctionCount == 13, "the skill functions are 13");

}  // namespace

const int g_skillScriptFunctionCount = kFunctionCount;

void RegisterSkillScriptFunctions(EvLuaBase* script) { PublishScriptFunctions(script, kFunctions); }

const char* SkillScriptFunctionName(int i) { return ScriptFunctionName(kFunctions, kFunctionCount, i); }
