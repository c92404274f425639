// The creature functions bound into the game's Lua states.
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_skill/gs_skill_release.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "base/core/ev_log.h"
#include "base/data/ev_dict_number.h"
#include "cre_internal.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/script_functions.h"

using namespace cre_internal;

namespace {

// The arguments of one call, taken from the first on; the values stay alive
// for the call so strings may point into them.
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
  double Num() {
    double v = 0;
    return EvScriptVar_ToDouble(v, Next());
  }
  float Float() {
    float v = 0;
    return EvScriptVar_ToFloat(v, Next());
  }
  bool Bool() {
    bool v = false;
    return EvScriptVar_ToBool(v, Next());
  }
  const char* Str() {
    const char* v = nullptr;
    return EvScriptVar_ToConstCStr(v, Next());
  }

 private:
  lua_State* m_L;
  std::deque<EvScriptVar> m_values;
};

CGameWorld* World() { return GetGameWorld(); }
CGameCreature* Cre(int id) { return World() ? World()->FindCreature(static_cast<uint32_t>(id)) : nullptr; }
CGameUser* User(int id) { return World() ? World()->FindUser(static_cast<uint32_t>(id)) : nullptr; }

// Logs the missing creature of a function that changes one.
CGameCreature* CreLogged(int id) {
  CGameCreature* c = Cre(id);
  if (!c)
    if (ev_base::EvLog* log = RootLog()) log->Error("CREATURE OBJ ID Error\n");
  return c;
}

int PushInt(lua_State* L, int v) {
  EvLua_PushInt(L, v);
  return 1;
}
int PushUInt(lua_State* L, unsigned v) {
  EvLua_PushUInt(L, v);
  return 1;
}
int PushBool(lua_State* L, bool v) {
  EvLua_PushBool(L, v ? 1 : 0);
  return 1;
}
int PushNum(lua_State* L, double v) {
  EvLua_PushDouble(L, v);
  return 1;
}
int PushStr(lua_State* L, const char* s) {
  EvLua_PushString(L, s ? s : "");
  return 1;
}

int AttrValue(const SCreValue& v) {
  if (v.percent == 100) return v.base + v.bonus;
  return static_cast<int>(static_cast<double>(v.base + v.bonus) * v.percent / 100);
}

bool ScriptTileCentre(CGameCreature* c, int tx, int ty, float* x, float* y) {
  if (!c->GetScene()) return false;
  IWalkGrid* grid = c->GetScene()->GetWalkGrid();
  if (grid) {
    grid->TileToWorld(tx, ty, x, y);
  } else {
    *x = tx * 20.0f + 10.0f;
    *y = ty * 20.0f + 10.0f;
  }
  return true;
}

// A level of the base-value curves: what a creature's level field can hold.
// Any other is refused with the function's line, and the answer is 0.
bool CurveLevel(lua_State* L, const char* function, int* level) {
  *level = Args(L).Int();
  if (*level >= INT16_MIN && *level <= INT16_MAX) return true;
  if (ev_base::EvLog* log = RootLog()) log->Error("%s Error: level %d out of range\n", function, *level);
  return false;
}

// ---- the functions ----

int L_GetBaseDps(lua_State* L) {
  int level = 0;
  return PushNum(L, CurveLevel(L, "GetBaseDps", &level) ? GetBaseDps(level) : 0);
}
int L_FindCre(lua_State* L) { return PushInt(L, Cre(Args(L).Int()) ? 1 : 0); }
int L_GetCrePosX(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? cre_internal::Trunc32(c->m_position.x / 20.0f) : 0);
}
int L_GetCrePosY(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? cre_internal::Trunc32(c->m_position.y / 20.0f) : 0);
}
int L_GetCreParty(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? static_cast<int8_t>(c->GetData().m_party) : 6);
}
int L_GetCreLev(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? c->GetData().m_level : 0);
}
int L_GetCreHp(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? c->GetData().m_hp : 0);
}
int L_GetCreMaxHp(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? AttrValue(c->GetData().m_maxHp) : 0);
}
int L_GetCreMp(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? c->GetData().m_mp : 0);
}
int L_GetCreMaxMp(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? AttrValue(c->GetData().m_maxMp) : 0);
}
int L_GetCreSpeed(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? AttrValue(c->GetData().m_moveSpeed) : 0);
}
int L_GetCreDistance(lua_State* L) {
  Args a(L);
  CGameCreature* c1 = Cre(a.Int());
  CGameCreature* c2 = Cre(a.Int());
  if (!c1 || !c2) return PushInt(L, 0);
  const double dx = c1->m_position.x - c2->m_position.x, dy = c1->m_position.y - c2->m_position.y,
               dz = c1->m_position.z - c2->m_position.z;
  return PushInt(L, cre_internal::Trunc32(std::sqrt(dx * dx + dy * dy + dz * dz)));
}
int L_GetPosDistanceGrid(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int tx = a.Int(), ty = a.Int();
  float x = 0, y = 0;
  if (!c || !ScriptTileCentre(c, tx, ty, &x, &y)) return PushInt(L, 0);
  // A script's tile may lie far off the map: the distance is held at the int range.
  return PushInt(L, cre_internal::Trunc32(std::hypot(c->m_position.x - x, c->m_position.y - y)));
}
int L_GetCreName(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushStr(L, c ? c->GetData().m_name.c_str() : "");
}
int L_GetUserObjId(lua_State* L) {
  const char* name = Args(L).Str();
  CGameUser* u = name && World() ? World()->FindUserByName(name) : nullptr;
  return PushInt(L, u ? u->GetObjectId() : 0);
}
int L_GetUserNameByObjId(lua_State* L) {
  const int id = Args(L).Int();
  CGameObject* o = World() ? World()->FindObject(static_cast<uint32_t>(id)) : nullptr;
  if (o && o->GetClassType() == &CGameUser::ms_classType)
    return PushStr(L, static_cast<CGameUser*>(o)->GetData().m_name.c_str());
  if (ev_base::EvLog* log = RootLog()) log->Error("GetUserNameByObjId Error\n");
  return PushStr(L, "noname");
}
int L_GetCreDpsAvg(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  if (!c) return PushInt(L, 0);
  const SCreData& d = c->GetData();
  const int m = std::min(d.m_dpsMinAdd, d.m_dpsMaxAdd);
  const int avg = d.m_dpsReachMin ? d.m_dps + m : d.m_dps + (m + d.m_dpsMaxAdd) / 2;
  return PushInt(L, avg < 0 ? 0 : avg);
}
int L_SetHp(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const int percent = a.Int();
  if (!c || c->IsDead()) return 0;
  const int maxHp = AttrValue(c->GetData().m_maxHp);
  // In 64 bits and never below 0: a script's huge or negative percentage
  // must not wrap HP around or make it negative.
  int64_t hp = static_cast<int64_t>(percent) * maxHp / 100;
  if (hp > maxHp) hp = maxHp;
  if (hp < 0) hp = 0;
  c->GetData().m_hp = static_cast<int>(hp);
  c->NotifyShowAttribChanged(4);
  return 0;
}
int L_SetPosition(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const int x = a.Int(), y = a.Int();
  if (!c || c->IsDead()) return PushInt(L, 1);
  return PushInt(L, c->SetPosition(x * 20.0f, y * 20.0f) ? 0 : 1);
}
int L_SetDirection(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const int target = a.Int();
  if (!c || c->IsDead()) return 0;
  CGameObject* o = World() ? World()->FindObject(static_cast<uint32_t>(target)) : nullptr;
  if (o && o->IsKindOf(&CGameCreature::ms_classType)) {
    CGameCreature* t = static_cast<CGameCreature*>(o);
    c->FaceTo(t->m_position.x, t->m_position.y);
  } else if (ev_base::EvLog* log = RootLog()) {
    log->Error("tarId Error\n");
  }
  return 0;
}
int L_SetLev(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int level = a.Int();
  if (c) c->GetData().SetLevel(level);
  return 0;
}
int L_AddExp(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int v = a.Int();
  if (c) c->AddExp(v, true);
  return 0;
}
int L_AddNimbus(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int v = a.Int();
  if (c) c->AddNimbus(v, false);
  return 0;
}
int L_AddMoney(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int v = a.Int();
  if (c) c->AddMoney(v, 0, 5, MONEY_KIND_UNBOUND);
  return 0;
}
int StateFn(lua_State* L, int index) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const bool on = a.Bool();
  if (c) c->ChangeSpecialState(index, on, true);
  return 0;
}
int L_CreState_AddMovable(lua_State* L) { return StateFn(L, SS_MOVE); }
int L_CreState_AddAttackable(lua_State* L) { return StateFn(L, SS_ATTACK); }
int L_CreIsBoss(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  const SNpc* row = c && c->IsNpc() ? c->GetNpcRes() : nullptr;
  return PushBool(L, row && row->DropType > 0 && row->DropType != 1 && row->DropType != 4);
}
int L_IsUser(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c && c->IsUser() ? 1 : 0);
}
int L_IsDead(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, !c || c->IsDead() ? 1 : 0);
}
int L_Revive(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  if (c && c->IsDead() && c->IsUser()) c->Revive(c, 1);
  return 0;
}
int L_Die(lua_State* L) {
  CGameCreature* c = CreLogged(Args(L).Int());
  if (c && !c->IsDead()) c->Die(nullptr, 0);
  return 0;
}
int L_PlayPose(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const char* name = a.Str();
  const bool loop = a.Bool();
  if (!c || c->IsDead() || !c->GetObjectAction() || !name) return 0;
  if (std::string(name) == "sitdown") {
    c->GetObjectAction()->Set(ACT_Sit, 0);
    return 0;
  }
  if (SPoseInfo* pose = FindPoseInfoByName(name))
    c->GetObjectAction()->SetPlayPose(static_cast<uint16_t>(pose->ePoseID), loop ? 1 : 0, 0);
  return 0;
}
int L_ClearPose(lua_State* L) {
  CGameCreature* c = CreLogged(Args(L).Int());
  if (c && !c->IsDead() && c->GetObjectAction() && c->GetObjectAction()->GetAction())
    c->GetObjectAction()->Set(ACT_Clear, 0);
  return 0;
}
int L_IfCreRideThenUnRide(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  if (c && c->IsRide()) c->UnRide();
  return PushInt(L, 1);
}
int L_CreIsRide(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushBool(L, c && c->IsRide());
}
int L_MoveTo(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const int x = a.Int(), y = a.Int();
  if (!c) return PushInt(L, 1);
  if (c->IsDead() || !c->GetObjectAi()) return PushInt(L, 1);
  return PushInt(L, c->GetObjectAction()->SetMoveTo(x * 20.0f, y * 20.0f, 0) ? 1 : 0);
}
int L_CheckMoveTo(lua_State* L) {
  const int id = Args(L).Int();
  CGameCreature* c = Cre(id);
  // Every NPC object, a player's pet among them, has a walk to ask about.
  if (!c || !c->IsKindOf(&CGameNpc::ms_classType)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("npc obj id Error\n");
    return PushInt(L, 0);
  }
  return PushInt(L, !c->IsDead() && c->GetObjectAction()->GetActionType() == ACT_MoveTo ? 1 : 0);
}
int L_SetModel(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const int model = a.Int();
  if (c && !c->IsDead()) c->SetModel(model);
  return 0;
}
int L_SetScale(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const float scale = a.Float();
  if (c && !c->IsDead()) c->SetScale(scale, false);
  return 0;
}
int L_SetFreeze(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const int on = a.Int();
  if (c && !c->IsDead()) c->SetFrozen(on != 0, true);
  return 0;
}
int L_SetForceColor(lua_State* L) {
  Args a(L);
  CGameCreature* c = CreLogged(a.Int());
  const int on = a.Int();
  const float colour[3] = {static_cast<float>(a.Int()), static_cast<float>(a.Int()), static_cast<float>(a.Int())};
  if (c && !c->IsDead()) c->SetForceColor(on != 0, colour, true);
  return 0;
}
int L_ExchangeCrePos(lua_State* L) {
  Args a(L);
  CGameCreature* c1 = Cre(a.Int());
  CGameCreature* c2 = Cre(a.Int());
  if (!c1 || !c2) return 0;
  const EvVector3 first = c1->m_position;
  CreSetPosition(c1, c2->m_position.x, c2->m_position.y, false);
  CreSetPosition(c2, first.x, first.y, false);
  return 0;
}
int L_CreSetPositionById(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int x = a.Int(), y = a.Int(), clear = a.Int();
  if (c) CreSetPosition(c, x * 20.0f, y * 20.0f, clear != 0);
  return 0;
}
int L_UseSkill(lua_State* L) {
  Args a(L);
  CGameCreature* caster = Cre(a.Int());
  CGameCreature* target = Cre(a.Int());
  const int skillId = a.Int(), atPoint = a.Int(), x = a.Int(), y = a.Int();
  if (!caster) return PushStr(L, "invalid");
  STargetInfo info;
  if (atPoint) {
    info.kind = TARGET_POINT;
    info.x = static_cast<float>(x);
    info.y = static_cast<float>(y);
    info.z = 0;
  } else {
    if (!target) return PushStr(L, "invalid");
    info.kind = TARGET_CREATURE;
    info.object = target;
  }
  CSkillInstance* skill = caster->GetSkills() ? caster->GetSkills()->FindSkill(skillId) : nullptr;
  if (!skill) return PushStr(L, "invalid");
  if (CanUseSkillFor(caster, skillId, info, 3000) && !CanUseSkillFor(caster, skillId, info, 0))
    return PushStr(L, "out of range");
  ReleaseSkillFor(caster, skillId, skill->GetLevel(), info);
  return PushStr(L, "success");
}
unsigned FindTargetNear(CGameCreature* c, float x, float y, int npcId, bool npcOnly) {
  CGameCreature* found[SCENE_QUERY_MAX];
  const int32_t count = c->GetScene()->GetCreaturesInRange(cre_internal::Trunc32(x), cre_internal::Trunc32(y), found,
                                                           SCENE_QUERY_MAX, 800, c, SCENE_KIND_ALL);
  for (int32_t i = 0; i < count; ++i) {
    CGameCreature* t = found[i];
    if (npcOnly && !t->IsNpc()) continue;
    const SNpc* row = t->GetNpcRes();
    if (!t->IsDead() && t->m_lockedPose == 0 && row && row->ID == static_cast<uint16_t>(npcId))
      return static_cast<unsigned>(t->GetObjectId());
  }
  return 0;
}
int L_FindTarget(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int npcId = a.Int();
  if (!c || !c->GetScene()) return PushUInt(L, 0);
  return PushUInt(L, FindTargetNear(c, c->m_position.x, c->m_position.y, npcId, true));
}
int L_FindTargetNpc(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int npcId = a.Int(), tx = a.Int(), ty = a.Int();
  float x = 0, y = 0;
  if (!c || !ScriptTileCentre(c, tx, ty, &x, &y)) return PushUInt(L, 0);
  return PushUInt(L, FindTargetNear(c, x, y, npcId, false));
}
int L_AddPoint(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  if (c && c->GetData().m_points < 5) ++c->GetData().m_points;
  return 0;
}
// The script's own draw, on the C library generator.
int L_GetProb(lua_State* L) {
  const double p = Args(L).Num();
  if (p < 0.000001) return PushBool(L, false);
  // Unsigned arithmetic: the 32-bit product wraps as the draw expects.
  const uint32_t r = (static_cast<uint32_t>(rand()) * 65536u + static_cast<uint32_t>(rand())) % 1000000u;
  return PushBool(L, p * 1000000 > r);
}
int L_ResetMonster(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int level = a.Int();
  const float hpRate = a.Float(), attackRate = a.Float();
  if (!c || level < 1 || hpRate <= 0 || attackRate <= 0 || !c->GetNpcRes()) return 0;
  SCreData& d = c->GetData();
  d.SetLevel(level);
  d.m_maxHp.base = d.m_maxMp.base = static_cast<int32_t>(CreData_LevelCurve1(level) * static_cast<double>(hpRate));
  for (SCreValue& armor : d.m_armor) armor.base = CreData_LevelCurve3(level);
  const int32_t attack = static_cast<int32_t>(AttrValue(d.m_attackSpeed) * static_cast<double>(CreData_LevelCurve2(level)) *
                                              static_cast<double>(attackRate));
  d.m_dps = 0;
  d.m_dpsMinAdd = static_cast<int16_t>(RateDec(attack, 0.05));
  d.m_dpsMaxAdd = static_cast<int16_t>(RateInc(attack, 0.05));
  d.m_dpsReachMin = 0;
  d.m_hp = CreValue_Calc(d.m_maxHp);
  d.UpdateMaxHp();
  d.m_mp = CreValue_Calc(d.m_maxMp);
  d.UpdateMaxMp();
  c->NotifyRareShowAttribChanged(3);
  c->OnLevelUp();
  return 0;
}
int L_GetExpTable_LevelExp(lua_State* L) {
  const SExpInfo* row = GetExpRes(Args(L).Int());
  return PushInt(L, row ? row->exp : 2147483647);
}
int L_GetExpTable_LevelNimbus(lua_State* L) {
  const SExpInfo* row = GetExpRes(Args(L).Int());
  return PushInt(L, row ? row->nimbus : 2147483647);
}
int L_GetBaseHp(lua_State* L) {
  int level = 0;
  return PushInt(L, CurveLevel(L, "GetBaseHp", &level) ? static_cast<int>(GetBaseDps(level) * 18 * 0.75) : 0);
}
int L_IsSit(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushBool(L, c && c->GetObjectAction()->GetActionType() == ACT_Sit);
}
int L_IsInEctype(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushBool(L, c && c->IsInEctype());
}
int L_IsInBattle(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushBool(L, c && c->m_bInBattle);
}
int L_IsGm(lua_State* L) {
  CGameUser* u = User(Args(L).Int());
  return PushBool(L, u && u->GetPrivRow() && u->GetPrivRow()->isGM);
}
int L_GetRobotRecordNum(lua_State* L) {
  CGameUser* u = User(Args(L).Int());
  return PushInt(L, u ? u->m_robotNum : 0);
}
int L_AddRobotRecordNum(lua_State* L) {
  CGameUser* u = User(Args(L).Int());
  if (u) u->m_robotNum = static_cast<int16_t>(static_cast<uint16_t>(u->m_robotNum) + 1u);
  return 0;
}
int L_GetNpcResId(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  return PushInt(L, c ? c->GetNpcResId() : 0);
}
int L_CreAiAddMoveTo(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int node = a.Int(), x = a.Int(), y = a.Int();
  if (!c || !c->GetObjectAi() || !c->GetObjectAction() || !c->GetScene() || !c->GetScene()->HasTslScene() ||
      c->GetSpecialCounter(SS_MOVE) <= 0 || c->GetSpecialCounter(SS_TRANSFER) <= 0)
    return 0;
  int tx = 0, ty = 0;
  WorldToGrid(c->m_position.x, c->m_position.y, &tx, &ty);
  WalkPathPtr path = c->GetScene()->FindPath(tx, ty, x, y, 20, 0, 1, 255);
  if (path && path->IsValid()) {
    path.Reset(nullptr);
    c->GetObjectAi()->Clear();
    c->GetObjectAction()->SetMoveTo(x * 20.0f, y * 20.0f, 0);
  } else {
    c->GetObjectAi()->AddMoveTo(node, x * 20.0f, y * 20.0f);
  }
  return 0;
}
int L_CreAiAddFollow(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const int target = a.Int();
  if (c && c->GetObjectAi() && Cre(target)) c->GetObjectAi()->AddFollow(target);
  return 0;
}
int L_CreAiClear(lua_State* L) {
  CGameCreature* c = Cre(Args(L).Int());
  if (c && c->GetObjectAi()) c->GetObjectAi()->Clear();
  return 0;
}
int L_SetCreVarInt(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const char* name = a.Str();
  const int v = a.Int();
  if (!c || !name) return 0;
  ev_base::EvDictValue* value = c->m_namedValues.GetOrAdd(name);
  value->Clear();
  value->m_iType = ev_base::EVDICT_INT;
  value->m_data.i = v;
  return 0;
}
int L_SetCreVarFloat(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const char* name = a.Str();
  const float v = a.Float();
  if (!c || !name) return 0;
  ev_base::EvDictValue* value = c->m_namedValues.GetOrAdd(name);
  value->Clear();
  value->m_iType = ev_base::EVDICT_FLOAT;
  value->m_data.f = v;
  return 0;
}
int L_SetCreVarString(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const char* name = a.Str();
  const char* text = a.Str();
  if (!c || !name || !text) return 0;
  c->m_namedValues.GetOrAdd(name)->AllocString(text);
  return 0;
}
int L_GetCreVarInt(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const char* name = a.Str();
  const ev_base::EvDictValue* v = c && name ? c->m_namedValues.Find(name) : nullptr;
  if (!v) return PushInt(L, 0);
  if (v->m_iType >= ev_base::EVDICT_EMPTY && v->m_iType <= ev_base::EVDICT_INT64) return PushInt(L, v->m_data.i);
  if (v->m_iType == ev_base::EVDICT_FLOAT) return PushInt(L, ev_base::EvDictFloatToInt(v->m_data.f));
  return PushInt(L, 0);
}
int L_GetCreVarFloat(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const char* name = a.Str();
  if (!c || !name || !c->m_namedValues.Find(name)) return PushNum(L, 0);
  return PushNum(L, c->m_namedValues.GetFloat(name, 0));
}
int L_GetCreVarString(lua_State* L) {
  Args a(L);
  CGameCreature* c = Cre(a.Int());
  const char* name = a.Str();
  if (!c || !name) return PushStr(L, "");
  return PushStr(L, c->m_namedValues.GetString(name, "").c_str());
}
int L_GetEctypeRunnerValue(lua_State* L) {
  CGameUser* u = User(Args(L).Int());
  return PushInt(L, u ? u->m_ectypeRunnerValue : 0);
}
int L_SetEctypeRunnerValue(lua_State* L) {
  Args a(L);
  CGameUser* u = User(a.Int());
  const int v = a.Int();
  if (u) u->m_ectypeRunnerValue = v;
  return 0;
}

const SScriptFunction kFunctions[] = {
    {"GetBaseDps", L_GetBaseDps},
    {"FindCre", L_FindCre},
    {"GetCrePosX", L_GetCrePosX},
    {"GetCrePosY", L_GetCrePosY},
    {"GetCreParty", L_GetCreParty},
    {"GetCreLev", L_GetCreLev},
    {"GetCreHp", L_GetCreHp},
    {"GetCreMaxHp", L_GetCreMaxHp},
    {"GetCreMp", L_GetCreMp},
    {"GetCreMaxMp", L_GetCreMaxMp},
    {"GetCreSpeed", L_GetCreSpeed},
    {"GetCreDistance", L_GetCreDistance},
    {"GetPosDistanceGrid", L_GetPosDistanceGrid},
    {"GetCreName", L_GetCreName},
    {"GetUserObjId", L_GetUserObjId},
    {"GetUserNameByObjId", L_GetUserNameByObjId},
    {"GetCreDpsAvg", L_GetCreDpsAvg},
    {"SetHp", L_SetHp},
    {"SetPosition", L_SetPosition},
    {"SetDirection", L_SetDirection},
    {"SetLev", L_SetLev},
    {"AddExp", L_AddExp},
    {"AddNimbus", L_AddNimbus},
    {"AddMoney", L_AddMoney},
    {"CreState_AddMovable", L_CreState_AddMovable},
    {"CreState_AddAttackable", L_CreState_AddAttackable},
    {"CreIsBoss", L_CreIsBoss},
    {"IsUser", L_IsUser},
    {"IsDead", L_IsDead},
    {"Revive", L_Revive},
    {"Die", L_Die},
    {"PlayPose", L_PlayPose},
    {"ClearPose", L_ClearPose},
    {"IfCreRideThenUnRide", L_IfCreRideThenUnRide},
    {"CreIsRide", L_CreIsRide},
    {"MoveTo", L_MoveTo},
    {"CheckMoveTo", L_CheckMoveTo},
    {"SetModel", L_SetModel},
    {"SetScale", L_SetScale},
    {"SetFreeze", L_SetFreeze},
    {"SetForceColor", L_SetForceColor},
    {"ExchangeCrePos", L_ExchangeCrePos},
    {"CreSetPositionById", L_CreSetPositionById},
    {"UseSkill", L_UseSkill},
    {"FindTarget", L_FindTarget},
    {"FindTargetNpc", L_FindTargetNpc},
    {"AddPoint", L_AddPoint},
    {"GetProb", L_GetProb},
    {"ResetMonster", L_ResetMonster},
    {"GetExpTable_LevelExp", L_GetExpTable_LevelExp},
    {"GetExpTable_LevelNimbus", L_GetExpTable_LevelNimbus},
    {"GetBaseHp", L_GetBaseHp},
    {"GetLevelNeedExp", L_GetExpTable_LevelExp},
    {"IsSit", L_IsSit},
    {"IsInEctype", L_IsInEctype},
    {"IsInBattle", L_IsInBattle},
    {"IsGm", L_IsGm},
    {"GetRobotRecordNum", L_GetRobotRecordNum},
    {"AddRobotRecordNum", L_AddRobotRecordNum},
    {"GetNpcResId", L_GetNpcResId},
    {"CreAiAddMoveTo", L_CreAiAddMoveTo},
    {"CreAiAddFollow", L_CreAiAddFollow},
    {"CreAiClear", L_CreAiClear},
    {"SetCreVarInt", L_SetCreVarInt},
    {"SetCreVarFloat", L_SetCreVarFloat},
    {"SetCreVarString", L_SetCreVarString},
    {"GetCreVarInt", L_GetCreVarInt},
    {"GetCreVarFloat", L_GetCreVarFloat},
    {"GetCreVarString", L_GetCreVarString},
    {"GetEctypeRunnerValue", L_GetEctypeRunnerValue},
    {"SetEctypeRunnerValue", L_SetEctypeRunnerValue},
};

constexpr int kFunctionCount = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);
static_assert(kFunctionCount == 71, "the creature functions are 71");

}  // namespace

const int g_creScriptFunctionCount = kFunctionCount;

void RegisterCreatureScriptFunctions(EvLuaBase* script) { PublishScriptFunctions(script, kFunctions); }

const char* CreScriptFunctionName(int i) { return ScriptFunctionName(kFunctions, kFunctionCount, i); }
