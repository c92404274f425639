// Read-only queries about the creatures of the context.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "expr_internal.h"

using namespace gexpr;

int32_t CreData_GetDpsAvg(const SCreData& d) {
  const int32_t m = std::min(d.m_dpsMinAdd, d.m_dpsMaxAdd);
  const int32_t v = d.m_dpsReachMin ? m : (m + d.m_dpsMaxAdd) / 2;
  return std::max(d.m_dps + v, 0);
}

int32_t CreData_GetDpsMin(const SCreData& d) {
  return std::max(d.m_dps + std::min<int32_t>(d.m_dpsMinAdd, d.m_dpsMaxAdd), 0);
}

int32_t CreData_GetDpsMax(const SCreData& d) {
  const int32_t m = std::min<int32_t>(d.m_dpsMinAdd, d.m_dpsMaxAdd);
  return std::max(d.m_dps + (d.m_dpsReachMin ? m : d.m_dpsMaxAdd), 0);
}

namespace {

// A query of one creature: fails without it.
#define GEXPR_QUERY_INT(NAME, WHO, EXPR) \
  GEXPR_FUNC(NAME) {                     \
    CGameCreature* c = WHO();            \
    if (!c) return false;                \
    SetInt(result, (EXPR));              \
    return true;                         \
  }
#define GEXPR_QUERY_BOOL(NAME, WHO, EXPR) \
  GEXPR_FUNC(NAME) {                      \
    CGameCreature* c = WHO();             \
    if (!c) return false;                 \
    SetBool(result, (EXPR));              \
    return true;                          \
  }

int32_t HealOf(CGameCreature* c, int32_t base) {
  const SCreData& d = c->GetData();
  return std::max(TruncD((static_cast<double>(base) + d.m_ultraHeal) * (d.m_ultraHealRate + 1.0)), 0);
}

bool PartyValue(int count, EvExprValue** args, EvExprValue* result, int which) {
  if (!Target() || count < 2) return false;
  // Party first, level second; a level of 0 reads as 1.
  const int party = ArgInt(args, 0);
  int level = ArgInt(args, 1);
  if (level == 0) level = 1;
  // The creature curves square the level in 32 bits: keep it where they hold.
  level = std::min(std::max(level, -20000), 20000);
  const double v = which == 0 ? GetPartyHp(level, party) : which == 1 ? GetPartyMp(level, party)
                                                                      : GetPartyDps(level, party);
  SetInt(result, TruncD(v));
  return true;
}

}  // namespace

GEXPR_QUERY_INT(GetId, Target, static_cast<int32_t>(c->GetObjectId()))
GEXPR_QUERY_INT(selfGetId, Self, static_cast<int32_t>(c->GetObjectId()))
GEXPR_QUERY_INT(GetLev, Target, c->GetData().m_level)
GEXPR_QUERY_INT(selfGetLev, Self, c->GetData().m_level)
GEXPR_QUERY_INT(GetHp, Target, c->GetData().m_hp)
GEXPR_QUERY_INT(selfGetHp, Self, c->GetData().m_hp)
GEXPR_QUERY_INT(GetMp, Target,
                SCreData::UsesClassGauge(c->GetData().m_party) ? c->GetData().m_energy : c->GetData().m_mp)
GEXPR_QUERY_INT(GetMaxHp, Target, CreValue_Calc(c->GetData().m_maxHp))
GEXPR_QUERY_INT(selfGetMaxHp, Self, CreValue_Calc(c->GetData().m_maxHp))
GEXPR_QUERY_INT(GetMaxMp, Target, CreValue_Calc(c->GetData().m_maxMp))
GEXPR_QUERY_INT(GetEnergy, Target, c->GetData().m_energy)
GEXPR_QUERY_INT(GetObjectId, Target, static_cast<int32_t>(c->GetObjectId()))
GEXPR_QUERY_BOOL(IsInBattle, Target, c->m_bInBattle != 0)
GEXPR_QUERY_INT(GetParty, Target, c->GetData().m_party)
GEXPR_QUERY_INT(GetFaction, Target, c->GetData().m_faction)
GEXPR_QUERY_INT(GetDpsAvg, Target, CreData_GetDpsAvg(c->GetData()))
GEXPR_QUERY_INT(GetDpsMin, Target, CreData_GetDpsMin(c->GetData()))
GEXPR_QUERY_INT(GetDpsMax, Target, CreData_GetDpsMax(c->GetData()))
GEXPR_QUERY_INT(selfGetDpsAvg, Self, CreData_GetDpsAvg(c->GetData()))
GEXPR_QUERY_INT(selfGetDpsMin, Self, CreData_GetDpsMin(c->GetData()))
GEXPR_QUERY_INT(selfGetDpsMax, Self, CreData_GetDpsMax(c->GetData()))
GEXPR_QUERY_INT(GetPoints, Target, c->GetData().m_points)
GEXPR_QUERY_INT(selfGetPoints, Self, c->GetData().m_points)
GEXPR_QUERY_BOOL(IsUser, Target, c->IsUser())
GEXPR_QUERY_BOOL(IsUserPet, Target, c->IsUserPet())
GEXPR_QUERY_BOOL(IsNpc, Target, c->IsNpc())
GEXPR_QUERY_INT(UserPkState, Target, c->IsUser() ? GetPkLevel(c) : 0)
GEXPR_QUERY_INT(NpcResId, Target, c->GetNpcResId())
GEXPR_QUERY_BOOL(IsBoss, Target,
                 c->IsNpc() && c->GetNpcRes() && c->GetNpcRes()->DropType > 1 && c->GetNpcRes()->DropType != 4)

GEXPR_FUNC(GetArmor) {
  CGameCreature* c = Target();
  if (!c || count < 1) return false;
  // An integer, the common argument, is read as it is.
  const EvExprValue& arg = *args[0];
  const int type = arg.m_iTag == ev_base::ev_expr::ET_INTEGER ? arg.m_i : IsNumber(arg) ? ArgInt(args, 0) : 0;
  if (type < 0 || type >= MAX_DMG_TYPE) return false;
  SetInt(result, CreValue_Calc(c->GetData().m_armor[type]));
  return true;
}

GEXPR_FUNC(GetHeal) {
  CGameCreature* c = Target();
  if (!c || count < 1) return false;
  SetInt(result, HealOf(c, ArgInt(args, 0)));
  return true;
}

GEXPR_FUNC(selfGetHeal) {
  CGameCreature* c = Self();
  if (!c || count < 1) return false;
  SetInt(result, HealOf(c, ArgInt(args, 0)));
  return true;
}

GEXPR_FUNC(GetUltraHealRate) {
  CGameCreature* c = Target();
  if (!c) return false;
  SetFloat(result, std::max(c->GetData().m_ultraHealRate, 0.0f));
  return true;
}

GEXPR_FUNC(IsSit) {
  CGameCreature* c = Self();
  if (!c) return false;
  CObjectAction* action = c->GetObjectAction();
  SetInt(result, action && action->GetActionType() == 2 ? 1 : 0);
  return true;
}

GEXPR_FUNC(IsMe) {
  SExprContent* ctx = Ctx();
  // Without a target there is no creature to be self: the query fails as
  // the others do, rather than calling two absent creatures the same.
  if (!ctx->target) return false;
  SetInt(result, ctx->target == ctx->self ? 1 : 0);
  return true;
}

GEXPR_FUNC(IsBodyBack) {
  CGameCreature* t = Target();
  CGameCreature* s = Self();
  if (!t || !s) return false;
  const double facing = std::atan2(t->m_direction.y, t->m_direction.x);
  const double bearing = std::atan2(s->m_position.y - t->m_position.y, s->m_position.x - t->m_position.x);
  const double d = std::fabs(facing - bearing);
  const double quarter = 1.5707964f;
  SetBool(result, d < quarter ? false : std::fabs(d - 2 * M_PI) >= quarter);
  return true;
}

GEXPR_FUNC(GetPartyHp) { return PartyValue(count, args, result, 0); }
GEXPR_FUNC(GetPartyMp) { return PartyValue(count, args, result, 1); }
GEXPR_FUNC(GetPartyDps) { return PartyValue(count, args, result, 2); }

GEXPR_FUNC(RideSpeedRate) {
  if (!Target() || count < 2) return false;
  const CItemClass* c = GetGsItem()->FindItemClass(static_cast<uint32_t>(ArgInt(args, 1)));
  if (!c) {
    SetFloat(result, 0.0f);
    return true;
  }
  const int32_t init = std::atoi(c->m_InitValue.c_str());
  SetFloat(result, static_cast<float>((static_cast<int64_t>(init) + 10 * static_cast<uint8_t>(ArgInt(args, 0))) / 100.0));
  return true;
}
