#include "shared/gs_creature/cre_formulas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cre_internal.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/gs_util.h"

namespace {
// Formulas meet any value a script or a hostile peer gives: held at the
// int range.
int32_t Trunc(double v) { return cre_internal::Trunc32(v); }
int LevelOf(const CGameCreature* c) { return c->GetData().m_level; }
}  // namespace

// ---- base values ----

int32_t GetBaseArmor(int level) { return level * 60 + 300; }
int32_t GetBaseHeal(int level) { return Trunc(GetBaseHp(level) * g_creDataConst.HEAL_RATE); }
int32_t GetBaseHit(int level) { return Trunc(GetBaseDps(level) * 2.5); }
int32_t GetBaseDodge(int level) { return Trunc(GetBaseDps(level) * 1.8 + 40); }
int32_t GetBaseCHit(int level) { return Trunc(GetBaseDps(level) * 1.2 + 40); }
int32_t GetBaseTough(int level) { return Trunc(GetBaseDps(level) * 1.5 + 40); }
int32_t GetBaseParry(int level) { return Trunc(GetBaseDps(level) * 3 + 40); }

double PartyMpFactor(int party) {
  static const double kTable[] = {0, 1.2, 1.0, 0, 1.2, 1.0, 1.0};
  return party >= 0 && party <= 6 ? kTable[party] : 1.0;
}
double GetPartyDps(int level, int party) { return PartyDpsFactor(party) * GetBaseDps(std::max(level, 1)); }
double GetPartyHp(int level, int party) { return PartyHpFactor(party) * GetBaseHp(std::max(level, 1)); }
double GetPartyMp(int level, int party) { return PartyMpFactor(party) * GetBaseMp(std::max(level, 1)); }

// ---- base chances ----

double GetBaseHitRate(int level) { return (level + 5) / 3.5 / 100; }
double GetBaseHitChance(int level) { return 0.96 - GetBaseHitRate(level); }
double GetBaseDodgeRate(int level) { return (level + 5) * 0.125 / 100 + 0.05; }
double GetBaseCHitRate(int level) { return (level + 5) * 0.125 / 100 + 0.1; }
double GetBaseToughRate(int level) { return (level + 5) / 12.0 / 100 + 0.06; }
double GetBaseParryRate(int level) { return (level + 5) / 12.0 / 100 + 0.1; }

// ---- ratings ----

double HitToRate(double r, int l) { return GetBaseHitRate(l) * r / GetBaseHit(l); }
double DodgeToRate(double r, int l) { return GetBaseDodgeRate(l) * r / GetBaseDodge(l); }
double CHitToRate(double r, int l) { return GetBaseCHitRate(l) * r / GetBaseCHit(l); }
double ToughToRate(double r, int l) { return GetBaseToughRate(l) * r / GetBaseTough(l); }
double ParryToRate(double r, int l) { return GetBaseParryRate(l) * r / GetBaseParry(l); }
int32_t RateToHit(double rate, int l) { return Trunc(GetBaseHit(l) * rate / GetBaseHitRate(l)); }
int32_t RateToDodge(double rate, int l) { return Trunc(GetBaseDodge(l) * rate / GetBaseDodgeRate(l)); }
int32_t RateToCHit(double rate, int l) { return Trunc(GetBaseCHit(l) * rate / GetBaseCHitRate(l)); }
int32_t RateToTough(double rate, int l) { return Trunc(GetBaseTough(l) * rate / GetBaseToughRate(l)); }
int32_t RateToParry(double rate, int l) { return Trunc(GetBaseParry(l) * rate / GetBaseParryRate(l)); }
double ArmorToRate(double a, int l) { return std::min(a / (a + l * 60 + 300 + 300), 0.85); }
int32_t RateToArmor(double rate, int l) { return Trunc((l * 60 + 300) * rate / (1 - rate)); }

// ---- the record's rates ----

double SCreData::GetHitRate(int level) const {
  return HitToRate(CreValue_Calc(m_hit), level) + m_hitRateAll;
}
double SCreData::GetDodgeRate(int level) const {
  return DodgeToRate(CreValue_Calc(m_dodge), level) + m_dodgeRateAll +
         CreValue_Calc(m_dex) * 0.01 / g_creDataConst.DEX2DODGERATE + 0.01;
}
double SCreData::GetCHitRate(int level) const {
  return CHitToRate(CreValue_Calc(m_cHit), level) + m_cHitRateAll;
}
double SCreData::GetToughRate(int level) const {
  const double r = ToughToRate(CreValue_Calc(m_tough), level) + m_toughRateAll;
  return r < 0 ? 0 : r;
}
double SCreData::GetParryRate(int level) const {
  if (m_party != 0) return 0;
  return ParryToRate(CreValue_Calc(m_parry), level) + m_parryRateAll +
         CreValue_Calc(m_str) * 0.01 / g_creDataConst.STR2PARRYRATE + 0.01;
}
double SCreData::GetArmorRate(int level, int type) const {
  if (type < 0 || type >= MAX_DMG_TYPE) return 0;
  return std::min(ArmorToRate(CreValue_Calc(m_armor[type]), level), 0.8);
}
// A gain counts up to the maximum; a loss counts in full, also past the HP
// left. The maximum itself is applied by UpdateMaxHp.
int32_t SCreData::AddHp(int32_t delta) {
  int32_t counted = delta;
  if (delta > 0) {
    const int32_t max = CreValue_Calc(m_maxHp);
    if (static_cast<int64_t>(m_hp) + delta > max) counted = cre_internal::Saturate32(static_cast<int64_t>(max) - m_hp);
  }
  if (delta < 0 && -static_cast<int64_t>(delta) > m_hp)
    m_hp = 0;
  else
    m_hp = cre_internal::Saturate32(static_cast<int64_t>(m_hp) + delta);
  UpdateMaxHp();
  return counted;
}

// ---- rolls ----

bool RollHit(double extra, CGameCreature* a, CGameCreature* t) {
  const int tl = LevelOf(t);
  const double base = GetBaseHitChance(tl);
  double chance = (a->IsUser() ? a->GetData().GetHitRate(tl) + base : 1.0) + extra - GetHitLevelPenalty(a, t);
  const int al = LevelOf(a);
  if (al <= 40) chance += al <= 15 ? 0.1 : al <= 25 ? 0.08 : al <= 35 ? 0.05 : 0.02;
  return GetProb(std::max(chance, 0.0));
}

bool RollCritical(double extra, int type, CGameCreature* a, CGameCreature* t) {
  if (type < 0 || type >= MAX_DMG_TYPE) type = 0;
  const int tl = LevelOf(t);
  const double c = std::min(extra + a->GetData().GetCHitRate(tl) + a->GetData().m_cHitRate[type] +
                                (a->IsUser() ? 0.03 : 0),
                            1.0) -
                   t->GetData().GetToughRate(tl);
  return GetProb(std::min(std::max(c, 0.0), 1.0));
}

bool RollHealCritical(double extra, CGameCreature* a) {
  const SCreData& d = a->GetData();
  double c = (d.GetCHitRate(d.m_level) + d.m_cHitRate[0] + extra) * 0.3 + d.m_healCHitRateAll;
  c = std::min(std::max(c, 0.02), 0.5);
  return GetProb(c);
}

int32_t GetCriticalDamage(int32_t damage, double extra, int type, CGameCreature* a, CGameCreature* t) {
  if (type < 0 || type >= MAX_DMG_TYPE) type = 0;
  const double f = a->GetData().m_cHitDmgRate[type] + extra + 1.4 - 2 * t->GetData().GetToughRate(LevelOf(a));
  return f < 1.1 ? Trunc(damage * 1.1) : Trunc(damage * f);
}

int RollDodge(int level, CGameCreature* t) {
  const double d = std::min(std::max(t->GetData().GetDodgeRate(level), 0.0), 1.0);
  if (!GetProb(d)) return 0;
  return GetProb(0.6) ? 2 : 1;
}

int RollParry(int level, CGameCreature* t) {
  if (!GetProb(t->GetData().GetParryRate(level))) return 0;
  return GetProb(0.6) ? 2 : 1;
}

int32_t ScaleByDodge(int32_t damage, int outcome) {
  switch (outcome) {
    case 1: return 0;
    case 2: return Trunc(damage * 0.5);
    case 3: return Trunc(damage * 0.25);
    default: return damage;
  }
}
int32_t ScaleByParry(int32_t damage, int outcome) { return ScaleByDodge(damage, outcome); }

// ---- level differences ----

double GetHitLevelPenalty(CGameCreature* a, CGameCreature* t) {
  int k = 100;
  if ((a->IsUser() || a->IsUserPet()) && t->IsNpc()) k = 4;
  else if (a->IsUserPet() || (a->IsUser() && t->IsUser())) k = 7;
  const int al = LevelOf(a), tl = LevelOf(t);
  if (al >= tl - k) return 0;
  return std::min((tl - al - k) * 0.08, 0.75);
}

double GetLevelPenalty(CGameCreature* a, CGameCreature* t) {
  int k = 100;
  if (a->IsUser() && t->IsNpc()) k = 4;
  else if (a->IsUser() && t->IsUser()) k = 7;
  const int al = LevelOf(a), tl = LevelOf(t);
  if (al >= tl - k) return 0;
  return std::min((tl - al - k) * 0.05, 0.6);
}

double GetLevelPenaltyFactor(CGameCreature* a, CGameCreature* t) { return 1 - GetLevelPenalty(a, t); }

double GetLevelDiffFactor(int mine, int other) {
  if (mine <= 0 || other <= 0) return 0;
  if (other >= mine) return 1;
  const int d = mine - other;
  if (d <= 3) return 1;
  return std::max(0.0, 1 - (d - 3) * 0.1);
}

int32_t CalcBuffAttenuation(int32_t value, int casterLevel, int targetLevel, double rate) {
  if (value < 1 || rate < 0) return 0;
  if (targetLevel >= casterLevel - 10) return value;
  float f = static_cast<float>(1 - rate * (casterLevel - 10 - targetLevel));
  f = std::min(std::max(f, 0.2f), 1.0f);
  return std::max(Trunc(value * static_cast<double>(f)), 1);
}

// ---- level display ----

bool IsLevelKnown(CGameCreature* self, CGameCreature* target) {
  const int tl = LevelOf(target);
  if (tl >= 100) return false;
  if (self->GetData().m_faction == target->GetData().m_faction || tl < LevelOf(self) + 10) return true;
  if (target->IsUser() || target->GetRelation(self->GetObjectId()) == 1) return false;
  return true;
}

const char* GetLevelText(CGameCreature* self, CGameCreature* target) {
  static char s_text[23];
  if (IsLevelKnown(self, target))
    snprintf(s_text, sizeof s_text, "%d", LevelOf(target));
  else
    snprintf(s_text, sizeof s_text, "%s", "??");
  return s_text;
}

uint32_t GetLevelColor(CGameCreature* self, CGameCreature* target) {
  const int s = LevelOf(self), t = LevelOf(target);
  if (t >= s + 5) return 0xFFFF0000u;
  if (t >= s + 2) return 0xFFEF0000u;
  if (t >= s) return 0xFFFFFF00u;
  const float f = static_cast<float>(GetLevelDiffFactor(s, t));
  if (f > 0.8f) return 0xFFFFFF00u;
  if (f > 0.5f) return 0xFF00FF00u;
  return 0xFFBFBFBFu;
}

// ---- monsters and rewards ----

int32_t GetMonsterExp(int level) { return Trunc((level / 10.0 + 1) * 50 + 5); }
int32_t GetMonsterNimbus(int level) { return GetMonsterExp(level) / 12; }
int32_t GetMonsterGold(int level) { return level / 2 + 6; }

namespace {
double CurveC(int l) {
  if (l <= 30) return 1;
  if (l <= 60) return 1 + (l - 30) * 0.25 / 30;
  if (l <= 90) return 1.25 + (l - 60) * 0.25 / 30;
  return 1.5;
}
}  // namespace

int32_t CreData_LevelCurve1(int l) {
  const double a = l <= 10 ? 0.5 + (l - 1) * (0.8 - 0.5) / 9 : 0.8;
  const double b = l <= 10 ? 1 : l <= 60 ? 1 + (l - 10) * 0.5 / 50 : 1.5;
  return Trunc(GetBaseHp(l) * a * b * CurveC(l));
}

int32_t CreData_LevelCurve2(int l) {
  const double d = l <= 10 ? 0.5 + (l - 1) * 0.5 / 9 : l <= 30 ? 1 : CurveC(l);
  return Trunc(GetBaseDps(l) * d / 3);
}

int32_t CreData_LevelCurve3(int l) {
  const double e = l <= 10 ? (l - 1) * 0.25 / 9 : 0.25;
  return Trunc(GetBaseArmor(l) * e);
}

int32_t RateDec(int32_t value, double rate) {
  if (rate < 0) return value;
  const int32_t v = Trunc(value * (1 - rate));
  return v <= 0 ? 1 : v;
}

int32_t RateInc(int32_t value, double rate) {
  if (rate < 0) return value;
  const int32_t v = Trunc(value * (1 + rate));
  return v <= 0 ? 1 : v;
}

double CreData_LevelGapResist(int weaponLevel, CGameCreature* caster, CGameCreature* target) {
  if (!caster || !target) return 0;
  int grace = 100;
  if (caster->IsUser() && target->IsNpc()) grace = 4;
  else if (caster->IsUser() && target->IsUser()) grace = 7;
  const int targetLevel = target->GetData().m_level;
  if (weaponLevel >= targetLevel - grace) return 0;
  return std::min((targetLevel - weaponLevel - grace) * 0.05, 0.6);
}

int32_t GetSkillStdDmg(int party, int32_t skillId, int skillLevel) {
  const CSkillClass* def = GetGsSkill()->GetSkillClass(skillId);
  if (!def) return 0;
  // The party curves square the level in 32 bits: keep it where they hold.
  const int n = std::min(def->GetStudyNeedLevel(std::max(skillLevel, 1)), 20000);
  const float f = static_cast<float>(n / 80.0 + 1);
  return Trunc(Trunc(GetPartyDps(n, party) * g_creDataConst.DPS_SKILL_RATE) * static_cast<double>(f));
}

// ---- helpers ----

SLevelGains GetLevelGains(int level, int party) {
  SLevelGains g;
  const SExpInfo* now = GetExpRes(level);
  const SExpInfo* before = GetExpRes(level - 1);
  if (!now || !before) return g;
  const SCreDataConst& k = g_creDataConst;
  g.hp = Trunc(PartyHpFactor(party) * ((GetBaseHp(level) - GetBaseHp(level - 1)) * k.HP_BASE_RATE + 0.5));
  g.mp = SCreData::UsesClassGauge(party)
             ? 0
             : Trunc((GetBaseMp(level) - GetBaseMp(level - 1)) * k.MP_BASE_RATE + 0.5);
  const int p = party >= 0 && party < EXP_PARTY_COLUMNS ? party : 0;
  g.str = now->str[p] - before->str[p];
  g.dex = now->dex[p] - before->dex[p];
  g.wit = now->wit[p] - before->wit[p];
  g.con = now->con[p] - before->con[p];
  g.spr = now->spr[p] - before->spr[p];
  return g;
}

double CreData_Lerp(double x0, double y0, double x1, double y1, double x) {
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

int32_t CreData_UnitsToTiles(int32_t units) { return units / 20; }

// ---- names ----

const char* GetPartyName(int party) {
  static const char* const kKeys[] = {"party_xl", "party_xj", "party_ty",
                                      "party_mt", "party_zy", "party_szr"};
  return party >= 0 && party < 6 ? LanFind(kKeys[party]) : "";
}

const char* GetFactionName(int faction) {
  if (faction == 0) return LanFind("fac_xian");
  if (faction == 1) return LanFind("fac_mo");
  return "";
}

const char* GetDamageTypeName(int type) {
  static const char* const kKeys[] = {"msg_phy", "msg_fire", "msg_wator", "msg_wind", "msg_dark"};
  return type >= 0 && type < 5 ? LanFind(kKeys[type]) : LanFind("MSG_ITEM_TYPE_ERROR");
}

const char* GetSexName(int sex) {
  if (sex == 0) return LanFind("gender_man");
  if (sex == 1) return LanFind("gender_women");
  return "";
}
