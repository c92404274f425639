// Attribute modifiers: bonuses, percents and rates of the target's record,
// all reversed by the undo flag, and the current values and damage pool.
#include <algorithm>

#include "shared/gs_creature/game_creature.h"
#include "expr_internal.h"

using namespace gexpr;

namespace {

int32_t IntAmount(EvExprInst* inst, EvExprValue** args, int i) {
  const int64_t v = ArgInt(args, i);
  return Wrap32(Undo(inst) ? -v : v);
}
int32_t PercentAmount(EvExprInst* inst, EvExprValue** args, int i) {
  float x = ArgFloat(args, i);
  if (Undo(inst)) x = -x;
  const float y = x * 100.0f;
  return RoundToInt(y);
}
float FloatAmount(EvExprInst* inst, EvExprValue** args, int i) {
  const float x = ArgFloat(args, i);
  return Undo(inst) ? -x : x;
}
// The type index of the typed families; -1 outside 0..4.
int TypeOf(EvExprValue** args) {
  const int t = IsNumber(*args[0]) ? ArgInt(args, 0) : 0;
  return t >= 0 && t < MAX_DMG_TYPE ? t : -1;
}
void Add32(int32_t& field, int32_t n) { field = Wrap32(static_cast<int64_t>(field) + n); }
void Add16(int16_t& field, int32_t n) { field = static_cast<int16_t>(static_cast<uint16_t>(field + static_cast<uint32_t>(n))); }
void Add8(uint8_t& field, int32_t n) { field = static_cast<uint8_t>(field + static_cast<uint32_t>(n)); }

}  // namespace

// One argument, one field of the target's record.
#define GEXPR_MOD(NAME, AMOUNT, ADD, FIELD, AFTER) \
  GEXPR_FUNC(NAME) {                               \
    CGameCreature* t = Target();                   \
    if (!t || count < 1) return false;             \
    SCreData& d = t->GetData();                    \
    (void)d;                                       \
    const auto n = AMOUNT(inst, args, 0);          \
    ADD(FIELD, n);                                 \
    AFTER;                                         \
    return true;                                   \
  }
#define ADD_F(field, n) (field) += (n)

GEXPR_MOD(AddStr, IntAmount, Add32, d.m_str.bonus, )
GEXPR_MOD(AddDex, IntAmount, Add32, d.m_dex.bonus, )
GEXPR_MOD(AddWit, IntAmount, Add32, d.m_wit.bonus, )
GEXPR_MOD(AddCon, IntAmount, Add32, d.m_con.bonus, )
GEXPR_MOD(AddSpr, IntAmount, Add32, d.m_spr.bonus, )
GEXPR_MOD(AddHit, IntAmount, Add32, d.m_hit.bonus, )
GEXPR_MOD(AddDodge, IntAmount, Add32, d.m_dodge.bonus, )
GEXPR_MOD(AddCHit, IntAmount, Add32, d.m_cHit.bonus, )
GEXPR_MOD(AddTough, IntAmount, Add32, d.m_tough.bonus, )
GEXPR_MOD(AddParry, IntAmount, Add32, d.m_parry.bonus, )
GEXPR_MOD(AddHpReg, IntAmount, Add32, d.m_hpReg.bonus, )
GEXPR_MOD(AddMpReg, IntAmount, Add32, d.m_mpReg.bonus, )
GEXPR_MOD(AddUltraHeal, IntAmount, Add32, d.m_ultraHeal, )
GEXPR_MOD(AddMaxHp, IntAmount, Add32, d.m_maxHp.bonus, (d.UpdateMaxHp(), t->NotifyShowAttribChanged(0)))
GEXPR_MOD(AddMaxMp, IntAmount, Add32, d.m_maxMp.bonus, (d.UpdateMaxMp(), t->NotifyShowAttribChanged(0)))
GEXPR_MOD(AddDps, IntAmount, Add16, d.m_dpsMinAdd, Add16(d.m_dpsMaxAdd, n))
GEXPR_MOD(AddDpsMin, IntAmount, Add16, d.m_dpsMinAdd, )
GEXPR_MOD(AddDpsMax, IntAmount, Add16, d.m_dpsMaxAdd, )
GEXPR_MOD(AddEnergyStay, IntAmount, Add8, d.m_energyStay, )
GEXPR_MOD(AddArmorAll, IntAmount, Add32, d.m_armor[0].bonus,
          for (int i = 1; i < MAX_DMG_TYPE; ++i) Add32(d.m_armor[i].bonus, n))
GEXPR_MOD(AddDeltaDmgAll, IntAmount, Add16, d.m_deltaDmg[0],
          for (int i = 1; i < MAX_DMG_TYPE; ++i) Add16(d.m_deltaDmg[i], n))

GEXPR_MOD(AddStrRate, PercentAmount, Add16, d.m_str.percent, )
GEXPR_MOD(AddDexRate, PercentAmount, Add16, d.m_dex.percent, )
GEXPR_MOD(AddWitRate, PercentAmount, Add16, d.m_wit.percent, )
GEXPR_MOD(AddConRate, PercentAmount, Add16, d.m_con.percent, )
GEXPR_MOD(AddSprRate, PercentAmount, Add16, d.m_spr.percent, )
GEXPR_MOD(AddMaxHpRate, PercentAmount, Add16, d.m_maxHp.percent, (d.UpdateMaxHp(), t->NotifyShowAttribChanged(0)))
GEXPR_MOD(AddMaxMpRate, PercentAmount, Add16, d.m_maxMp.percent, d.UpdateMaxMp())
GEXPR_MOD(AddMoveSpeedRate, PercentAmount, Add16, d.m_moveSpeed.percent, t->NotifyRareShowAttribChanged(4))
GEXPR_MOD(AddAttackSpeedRate, PercentAmount, Add16, d.m_attackSpeed.percent, t->NotifyRareShowAttribChanged(8))
GEXPR_MOD(AddEnergyRegRate, PercentAmount, Add8, d.m_energyRegRate, )
GEXPR_MOD(AddDmgRateAll, PercentAmount, Add16, d.m_dmg[0].percent,
          for (int i = 1; i < MAX_DMG_TYPE; ++i) Add16(d.m_dmg[i].percent, n))
GEXPR_MOD(AddArmorRateAll, PercentAmount, Add16, d.m_armor[0].percent,
          for (int i = 1; i < MAX_DMG_TYPE; ++i) Add16(d.m_armor[i].percent, n))
GEXPR_MOD(AddBreakRatePre, PercentAmount, Add32, t->GetSkills()->m_breakRatePre.added, )
GEXPR_MOD(AddBreakRateLoading, PercentAmount, Add32, t->GetSkills()->m_breakRateLoading.added, )

GEXPR_MOD(AddHitRateAll, FloatAmount, ADD_F, d.m_hitRateAll, )
GEXPR_MOD(AddDodgeRateAll, FloatAmount, ADD_F, d.m_dodgeRateAll, )
GEXPR_MOD(AddCHitRateAll, FloatAmount, ADD_F, d.m_cHitRateAll, )
GEXPR_MOD(AddToughRateAll, FloatAmount, ADD_F, d.m_toughRateAll, )
GEXPR_MOD(AddParryRateAll, FloatAmount, ADD_F, d.m_parryRateAll, )
GEXPR_MOD(AddHealCHitRateAll, FloatAmount, ADD_F, d.m_healCHitRateAll, )
GEXPR_MOD(AddUltraHealRate, FloatAmount, ADD_F, d.m_ultraHealRate, )
GEXPR_MOD(AddUseMpRate, FloatAmount, ADD_F, d.m_useMpRate, )
GEXPR_MOD(AddSkillPreTimeRate, FloatAmount, ADD_F, d.m_skillPreTimeRate, )
GEXPR_MOD(AddAbsorbHpRate, FloatAmount, ADD_F, d.m_absorbHpRate, )
GEXPR_MOD(AddUltraHateRate, FloatAmount, ADD_F, d.m_ultraHateRate, )
GEXPR_MOD(AddDeltaDmgRateAll, FloatAmount, ADD_F, d.m_deltaDmgRate[0],
          for (int i = 1; i < MAX_DMG_TYPE; ++i) d.m_deltaDmgRate[i] += n)

// Type index first, amount second.
#define GEXPR_TYPED(NAME, AMOUNT, ADD, FIELD) \
  GEXPR_FUNC(NAME) {                          \
    CGameCreature* t = Target();              \
    if (!t || count < 2) return false;        \
    const int type = TypeOf(args);            \
    if (type < 0) return false;               \
    SCreData& d = t->GetData();               \
    const auto n = AMOUNT(inst, args, 1);     \
    ADD(FIELD, n);                            \
    return true;                              \
  }

GEXPR_TYPED(AddDmg, IntAmount, Add32, d.m_dmg[type].bonus)
GEXPR_TYPED(AddDmgRate, PercentAmount, Add16, d.m_dmg[type].percent)
GEXPR_TYPED(AddArmor, IntAmount, Add32, d.m_armor[type].bonus)
GEXPR_TYPED(AddArmorRate, PercentAmount, Add16, d.m_armor[type].percent)
GEXPR_TYPED(AddDeltaDmg, IntAmount, Add16, d.m_deltaDmg[type])
GEXPR_TYPED(AddDeltaDmgRate, FloatAmount, ADD_F, d.m_deltaDmgRate[type])
GEXPR_TYPED(AddCHitRate, FloatAmount, ADD_F, d.m_cHitRate[type])
GEXPR_TYPED(AddCHitDmgRate, FloatAmount, ADD_F, d.m_cHitDmgRate[type])

// ---- current values and the damage pool ----

GEXPR_FUNC(AddHp) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  t->GetData().AddHp(IntAmount(inst, args, 0));
  t->NotifyShowAttribChanged(0);
  return true;
}

GEXPR_FUNC(AddMp) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  SCreData& d = t->GetData();
  d.m_mp = std::max(Wrap32(static_cast<int64_t>(d.m_mp) + IntAmount(inst, args, 0)), 0);
  d.UpdateMaxMp();
  return true;
}

GEXPR_FUNC(AddEnergy) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  SCreData& d = t->GetData();
  const int64_t v = static_cast<int64_t>(d.m_energy) + IntAmount(inst, args, 0);
  // Above 100 the clamp that follows takes it to 100 anyway; the byte must
  // not wrap on the way there.
  d.m_energy = static_cast<uint8_t>(std::min<int64_t>(std::max<int64_t>(v, 0), 100));
  d.ClampClassGauge();
  return true;
}

GEXPR_FUNC(AddDmgPreReceive) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  int32_t amount = IntAmount(inst, args, 0);
  // The pool is a plain int: a data value must not overflow it.
  if (amount > 0 && t->m_shield > INT32_MAX - amount) amount = INT32_MAX - t->m_shield;
  t->AddDmgPreReceive(amount);
  return true;
}

GEXPR_FUNC(ClearDmgPreReceive) {
  CGameCreature* t = Target();
  if (!t) return false;
  t->ClearDmgPreReceive();
  return true;
}

GEXPR_FUNC(SetDpsReachMin) {
  CGameCreature* t = Target();
  if (!t) return false;
  t->GetData().m_dpsReachMin = Undo(inst) ? 0 : 1;
  return true;
}
