#include "shared/gs_creature/cre_data.h"

#include <cmath>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_file.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

SCreDataConst g_creDataConst;
float g_fNimbusMaxRate = 1.0f;

namespace {

bool s_partyOpen[MAX_PARTY] = {};

int32_t TruncToInt(double value) {
  // Out-of-range values (a divisor of 0 from a broken script) saturate
  // instead of being undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// An attribute column of the row for the party; parties past 6 read entry 6,
// which the file never fills.
int32_t Column(const int32_t (&values)[EXP_PARTY_COLUMNS], int party) {
  if (party < 0 || party >= EXP_PARTY_COLUMNS) party = EXP_PARTY_COLUMNS - 1;
  return values[party];
}

void SerializeValue(ev_base::EvMemPacket& p, SCreValue& v) {
  p.SerializeValue(v.base);
  p.SerializeValue(v.bonus);
  p.SerializeValue(v.percent);
}

// One delta field: a change bit, then the bytes when it changed. Reading a 0
// bit takes the previous value.
template <class T>
void Delta(ev_base::EvMemPacket& p, T& field, const T& previous) {
  uint32_t bit = 0;
  if (p.GetMode() == ev_base::EvMemPacket::MODE_READ) {
    p.SerializeBits(&bit, 1);
    if (bit)
      p.SerializeValue(field);
    else
      field = previous;
  } else {
    // Floats compare as floats: any difference, a NaN included, is a change.
    bit = (field == previous) ? 0u : 1u;
    p.SerializeBits(&bit, 1);
    if (bit) p.SerializeValue(field);
  }
}

void DeltaValue(ev_base::EvMemPacket& p, SCreValue& v, const SCreValue& previous) {
  Delta(p, v.base, previous.base);
  Delta(p, v.bonus, previous.bonus);
  Delta(p, v.percent, previous.percent);
}

bool SameValue(const SCreValue& a, const SCreValue& b) {
  return a.base == b.base && a.bonus == b.bonus && a.percent == b.percent;
}

}  // namespace

int32_t CreValue_Calc(const SCreValue& value) {
  const int64_t sum = static_cast<int64_t>(value.base) + value.bonus;
  // A base and bonus of the server's that sum past the int range are held at
  // its ends, as a scaled value is.
  if (value.percent == 100)
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
  return TruncToInt(static_cast<double>(sum) * value.percent / 100.0);
}

// ---- level curves ----

int32_t GetBaseDps(int level) {
  // In 64 bits, held at the int range: any level gives an answer.
  const int64_t l = static_cast<int64_t>(level) + 5;
  const int64_t v = l * l / 30 + l;
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}
int32_t GetBaseHp(int level) { return TruncToInt(GetBaseDps(level) * 18 * 0.75); }
int32_t GetBaseMp(int level) { return TruncToInt(GetBaseHp(level) * 1.5); }

double PartyHpFactor(int party) {
  static const double kTable[] = {1.5, 1.05, 1.25, 1.25, 1.2, 1.2, 1.0};
  return party >= 0 && party <= 6 ? kTable[party] : 1.0;
}

double PartyDpsFactor(int party) {
  static const double kTable[] = {1.0, 1.35, 1.15, 1.25, 0.95, 0.95, 0.75};
  return party >= 0 && party <= 6 ? kTable[party] : 1.0;
}

int32_t GetMaxNimbus(int level) {
  const SExpInfo* row = GetExpRes(level);
  if (!row) return 0;
  return TruncToInt(static_cast<double>(static_cast<uint32_t>(row->max_nimbus)) * g_fNimbusMaxRate);
}

// ---- the record ----

SCreData::SCreData() { Reset(); }

void SCreData::Reset() {
  m_name.clear();
  m_faction = 0;
  m_party = PARTY_NONE;
  m_sex = m_head = m_hair = 0;
  m_dps = m_dpsMinAdd = m_dpsMaxAdd = 0;
  m_dpsReachMin = 0;
  for (int t = 0; t < MAX_DMG_TYPE; ++t) {
    m_cHitRate[t] = m_cHitDmgRate[t] = m_deltaDmgRate[t] = 0;
    m_deltaDmg[t] = 0;
  }
  m_ultraHeal = 0;
  m_ultraHealRate = m_ultraHateRate = 0;
  m_useMpRate = m_skillPreTimeRate = 1.0f;
  m_hitRateAll = m_dodgeRateAll = m_cHitRateAll = m_toughRateAll = m_parryRateAll =
      m_healCHitRateAll = 0;
  m_moveSpeed.base = 100;
  m_absorbHpRate = 0;
  m_hp = m_mp = 0;
  m_level = 1;
  m_exp = m_nimbus = 0;
  m_energy = m_energyRegRate = m_energyStay = m_points = 0;
  m_pk = m_ultraTalentPoint = 0;
  m_money = m_bindMoney = 0;
}

float SCreData::GetMainAttrDmg() const {
  int32_t attr;
  switch (m_party) {
    case 0: attr = CreValue_Calc(m_str); break;
    case 1: case 2: case 5: attr = CreValue_Calc(m_wit); break;
    case 3: case 4: attr = CreValue_Calc(m_dex); break;
    default: return 0.0f;
  }
  // A script without the divisor would turn every damage into infinity.
  if (g_creDataConst.MATTR2DMG == 0) return 0.0f;
  return static_cast<float>(attr) / static_cast<float>(g_creDataConst.MATTR2DMG);
}

int32_t SCreData::Recompute() {
  const SExpInfo* row = GetExpRes(m_level);
  if (!row) return 0;
  const SCreDataConst& k = g_creDataConst;
  const int level = m_level;
  const int party = m_party;
  const double hpLevel =
      ((GetBaseHp(level) - GetBaseHp(1)) * k.HP_BASE_RATE + 0.5) * PartyHpFactor(party);
  m_dps = static_cast<int16_t>(
      TruncToInt(PartyDpsFactor(party) * GetBaseDps(level < 1 ? 1 : level) * k.DPS_BASE_RATE));
  m_dps = static_cast<int16_t>(m_dps + TruncToInt(GetMainAttrDmg()));
  m_str.base = Column(row->str, party);
  m_dex.base = Column(row->dex, party);
  m_wit.base = Column(row->wit, party);
  m_spr.base = Column(row->spr, party);
  m_con.base = Column(row->con, party == PARTY_NONE ? 0 : party);
  m_maxHp.base = 45 + TruncToInt(hpLevel) + CreValue_Calc(m_con) * k.CON2HP;
  if (UsesClassGauge(party)) {
    m_maxMp.base = 0;
  } else {
    const double mpLevel = GetBaseMp(level) - GetBaseMp(1);
    m_maxMp.base =
        45 + CreValue_Calc(m_wit) * k.WIZ2MP + TruncToInt(mpLevel * k.MP_BASE_RATE + 0.5);
  }
  // A zero divisor from a broken script would stop the program; it counts as
  // no spirit bonus.
  const int32_t spr = CreValue_Calc(m_spr);
  const int32_t reg = (k.SPR2REG != 0 ? spr / k.SPR2REG : 0) + 1;
  m_hpReg.base = reg < 1 ? 1 : reg;
  m_mpReg.base = reg < 1 ? 1 : reg;
  UpdateMaxMp();
  return UpdateMaxHp();
}

void SCreData::SetLevel(int level) {
  if (level < 0 || level >= MAX_CRE_LEVEL) return;
  m_level = static_cast<int16_t>(level);
  Recompute();
  m_hp = CreValue_Calc(m_maxHp);
  m_mp = CreValue_Calc(m_maxMp);
}

int32_t SCreData::UpdateMaxHp() {
  const int32_t max = CreValue_Calc(m_maxHp);
  if (m_hp > max)
    m_hp = max;
  else if (m_hp < 0)
    m_hp = 0;
  return max;
}

int32_t SCreData::UpdateMaxMp() {
  const int32_t max = CreValue_Calc(m_maxMp);
  if (m_mp > max)
    m_mp = max;
  else if (m_mp < 0)
    m_mp = 0;
  return max;
}

void SCreData::FillHpMp() {
  m_hp = CreValue_Calc(m_maxHp);
  UpdateMaxHp();
  m_mp = CreValue_Calc(m_maxMp);
  UpdateMaxMp();
}

void SCreData::ClampClassGauge() {
  if (m_energy > 100)
    m_energy = 100;
  else if (m_energy < m_energyStay)
    m_energy = m_energyStay;
}

// ---- wire forms ----

void SCreData::Serialize(ev_base::EvMemPacket& p) {
  p.SerializeStdString(m_name);
  p.SerializeValue(m_faction);
  p.SerializeValue(m_party);
  p.SerializeValue(m_sex);
  p.SerializeValue(m_head);
  p.SerializeValue(m_hair);
  p.SerializeValue(m_level);
  p.SerializeValue(m_exp);
  p.SerializeValue(m_nimbus);
  p.SerializeValue(m_money);
  p.SerializeValue(m_hp);
  SerializeValue(p, m_maxHp);
  SerializeValue(p, m_moveSpeed);
  SerializeValue(p, m_attackSpeed);
  p.SerializeValue(m_pk);
  for (SCreValue* v : {&m_str, &m_dex, &m_wit, &m_con, &m_spr, &m_hit, &m_dodge, &m_cHit, &m_tough,
                       &m_parry})
    SerializeValue(p, *v);
  p.SerializeValue(m_ultraHeal);
  p.SerializeValue(m_ultraHealRate);
  p.SerializeValue(m_ultraHateRate);
  p.SerializeValue(m_useMpRate);
  p.SerializeValue(m_skillPreTimeRate);
  p.SerializeValue(m_dps);
  p.SerializeValue(m_dpsMinAdd);
  p.SerializeValue(m_dpsMaxAdd);
  p.SerializeValue(m_dpsReachMin);
  for (float* f : {&m_hitRateAll, &m_dodgeRateAll, &m_cHitRateAll, &m_toughRateAll, &m_parryRateAll,
                   &m_healCHitRateAll})
    p.SerializeValue(*f);
  SerializeValue(p, m_hpReg);
  SerializeValue(p, m_mpReg);
  p.SerializeValue(m_absorbHpRate);
  p.SerializeValue(m_ultraTalentPoint);
  for (int t = 0; t < MAX_DMG_TYPE; ++t) {
    SerializeValue(p, m_dmg[t]);
    SerializeValue(p, m_armor[t]);
    p.SerializeValue(m_cHitRate[t]);
    p.SerializeValue(m_cHitDmgRate[t]);
    p.SerializeValue(m_deltaDmgRate[t]);
    p.SerializeValue(m_deltaDmg[t]);
  }
  if (!UsesClassGauge(m_party)) {
    p.SerializeValue(m_mp);
    SerializeValue(p, m_maxMp);
  } else {
    p.SerializeValue(m_energy);
    p.SerializeValue(m_energyRegRate);
    p.SerializeValue(m_energyStay);
  }
}

void SCreData::SerializeLight(ev_base::EvMemPacket& p) {
  p.SerializeStdString(m_name);
  p.SerializeValue(m_faction);
  p.SerializeValue(m_party);
  p.SerializeValue(m_sex);
  p.SerializeValue(m_head);
  p.SerializeValue(m_hair);
  p.SerializeValue(m_level);
  p.SerializeValue(m_hp);
  SerializeValue(p, m_maxHp);
  SerializeValue(p, m_moveSpeed);
  p.SerializeValue(m_pk);
  if (!UsesClassGauge(m_party)) {
    p.SerializeValue(m_mp);
    SerializeValue(p, m_maxMp);
  } else {
    p.SerializeValue(m_energy);
  }
}

void SCreData::SerializeDelta(ev_base::EvMemPacket& p, const SCreData& prev) {
  DeltaValue(p, m_str, prev.m_str);
  DeltaValue(p, m_dex, prev.m_dex);
  DeltaValue(p, m_wit, prev.m_wit);
  DeltaValue(p, m_con, prev.m_con);
  DeltaValue(p, m_spr, prev.m_spr);
  DeltaValue(p, m_hit, prev.m_hit);
  DeltaValue(p, m_dodge, prev.m_dodge);
  DeltaValue(p, m_cHit, prev.m_cHit);
  DeltaValue(p, m_tough, prev.m_tough);
  DeltaValue(p, m_parry, prev.m_parry);
  DeltaValue(p, m_maxHp, prev.m_maxHp);
  DeltaValue(p, m_maxMp, prev.m_maxMp);
  DeltaValue(p, m_moveSpeed, prev.m_moveSpeed);
  DeltaValue(p, m_attackSpeed, prev.m_attackSpeed);
  Delta(p, m_dps, prev.m_dps);
  Delta(p, m_dpsMinAdd, prev.m_dpsMinAdd);
  Delta(p, m_dpsMaxAdd, prev.m_dpsMaxAdd);
  Delta(p, m_dpsReachMin, prev.m_dpsReachMin);
  for (int t = 0; t < MAX_DMG_TYPE; ++t) {
    DeltaValue(p, m_dmg[t], prev.m_dmg[t]);
    DeltaValue(p, m_armor[t], prev.m_armor[t]);
    Delta(p, m_cHitRate[t], prev.m_cHitRate[t]);
    Delta(p, m_cHitDmgRate[t], prev.m_cHitDmgRate[t]);
    Delta(p, m_deltaDmgRate[t], prev.m_deltaDmgRate[t]);
    Delta(p, m_deltaDmg[t], prev.m_deltaDmg[t]);
  }
  Delta(p, m_ultraHeal, prev.m_ultraHeal);
  Delta(p, m_ultraHealRate, prev.m_ultraHealRate);
  Delta(p, m_ultraHateRate, prev.m_ultraHateRate);
  Delta(p, m_useMpRate, prev.m_useMpRate);
  Delta(p, m_skillPreTimeRate, prev.m_skillPreTimeRate);
  Delta(p, m_level, prev.m_level);
  Delta(p, m_exp, prev.m_exp);
  Delta(p, m_nimbus, prev.m_nimbus);
  Delta(p, m_money, prev.m_money);
  Delta(p, m_bindMoney, prev.m_bindMoney);
  Delta(p, m_hp, prev.m_hp);
  Delta(p, m_party, prev.m_party);
  Delta(p, m_mp, prev.m_mp);
  Delta(p, m_energy, prev.m_energy);
  Delta(p, m_energyRegRate, prev.m_energyRegRate);
  Delta(p, m_energyStay, prev.m_energyStay);
  Delta(p, m_points, prev.m_points);
  Delta(p, m_pk, prev.m_pk);
  Delta(p, m_hitRateAll, prev.m_hitRateAll);
  Delta(p, m_dodgeRateAll, prev.m_dodgeRateAll);
  Delta(p, m_cHitRateAll, prev.m_cHitRateAll);
  Delta(p, m_toughRateAll, prev.m_toughRateAll);
  Delta(p, m_parryRateAll, prev.m_parryRateAll);
  Delta(p, m_healCHitRateAll, prev.m_healCHitRateAll);
  Delta(p, m_ultraTalentPoint, prev.m_ultraTalentPoint);
}

bool SCreData::DiffersForSync(const SCreData& o) const {
  if (m_name != o.m_name) return true;
  if (m_party != o.m_party || m_sex != o.m_sex || m_head != o.m_head || m_hair != o.m_hair)
    return true;
  if (!SameValue(m_maxHp, o.m_maxHp) || !SameValue(m_maxMp, o.m_maxMp)) return true;
  if (m_dps != o.m_dps || m_dpsMinAdd != o.m_dpsMinAdd || m_dpsMaxAdd != o.m_dpsMaxAdd ||
      m_dpsReachMin != o.m_dpsReachMin)
    return true;
  const SCreValue* a[] = {&m_str, &m_dex, &m_wit, &m_con, &m_spr, &m_moveSpeed, &m_attackSpeed,
                          &m_hit, &m_dodge, &m_cHit, &m_tough, &m_parry, &m_hpReg, &m_mpReg};
  const SCreValue* b[] = {&o.m_str, &o.m_dex, &o.m_wit, &o.m_con, &o.m_spr, &o.m_moveSpeed,
                          &o.m_attackSpeed, &o.m_hit, &o.m_dodge, &o.m_cHit, &o.m_tough,
                          &o.m_parry, &o.m_hpReg, &o.m_mpReg};
  for (size_t i = 0; i < sizeof a / sizeof a[0]; ++i)
    if (!SameValue(*a[i], *b[i])) return true;
  for (int t = 0; t < MAX_DMG_TYPE; ++t) {
    if (!SameValue(m_dmg[t], o.m_dmg[t]) || !SameValue(m_armor[t], o.m_armor[t])) return true;
    if (m_cHitRate[t] != o.m_cHitRate[t] || m_cHitDmgRate[t] != o.m_cHitDmgRate[t] ||
        m_deltaDmgRate[t] != o.m_deltaDmgRate[t] || m_deltaDmg[t] != o.m_deltaDmg[t])
      return true;
  }
  if (m_ultraHeal != o.m_ultraHeal || m_ultraHealRate != o.m_ultraHealRate ||
      m_ultraHateRate != o.m_ultraHateRate || m_useMpRate != o.m_useMpRate ||
      m_skillPreTimeRate != o.m_skillPreTimeRate || m_hitRateAll != o.m_hitRateAll ||
      m_dodgeRateAll != o.m_dodgeRateAll || m_cHitRateAll != o.m_cHitRateAll ||
      m_toughRateAll != o.m_toughRateAll || m_parryRateAll != o.m_parryRateAll ||
      m_healCHitRateAll != o.m_healCHitRateAll || m_absorbHpRate != o.m_absorbHpRate)
    return true;
  return m_hp != o.m_hp || m_mp != o.m_mp || m_level != o.m_level || m_exp != o.m_exp ||
         m_nimbus != o.m_nimbus || m_energy != o.m_energy ||
         m_energyRegRate != o.m_energyRegRate || m_energyStay != o.m_energyStay ||
         m_points != o.m_points || m_pk != o.m_pk || m_ultraTalentPoint != o.m_ultraTalentPoint ||
         m_money != o.m_money || m_bindMoney != o.m_bindMoney;
}

// ---- constants from the script ----

void CreData_ResetConst() {
  g_creDataConst = SCreDataConst();
  for (bool& open : s_partyOpen) open = false;
}

bool CreData_IsPartyOpen(int party) {
  if (party == PARTY_NONE) return true;
  return party >= 0 && party < MAX_PARTY && s_partyOpen[party];
}

bool CreData_Init() {
  const std::string path = GetLocalizeCommonFile("creature/cre_data.lua");
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (path.empty() || !files || !files->Exists(path.c_str(), true)) return false;
  ev_base::EvEngine* engine = GetEvScriptMgr();
  EvScriptMgr* mgr = engine && engine->GetClassType() &&
                             engine->GetClassType()->IsDerivedFrom(&EvScriptMgr::ms_classType)
                         ? static_cast<EvScriptMgr*>(engine)
                         : nullptr;
  EvLuaBase* script = mgr ? mgr->CreateScript() : nullptr;
  if (!script || !script->DoFile(path.c_str())) {
    if (script) mgr->DestroyScript(script);
    if (ev_base::EvLog* log = RootLog()) log->Error("[CreData_Init] Load cre_data.lua ERROR!\n");
    return false;
  }
  SCreDataConst& k = g_creDataConst;
  int32_t* ints[] = {&k.CON2HP, &k.WIZ2MP, &k.MATTR2DMG, &k.SPR2REG, &k.STR2PARRYRATE,
                     &k.DEX2DODGERATE};
  const char* intNames[] = {"CON2HP", "WIZ2MP", "MATTR2DMG", "SPR2REG", "STR2PARRYRATE",
                            "DEX2DODGERATE"};
  for (int i = 0; i < 6; ++i) {
    int value = 0;
    *ints[i] = EvScriptVar_ToInt(value, script->GetScriptVar(intNames[i]));
  }
  double* doubles[] = {&k.DPS_BASE_RATE, &k.DPS_SKILL_RATE, &k.DPS_ITEM_RATE,  &k.DPS_MATTR_RATE,
                       &k.HP_BASE_RATE,  &k.HP_ITEM_RATE,   &k.MP_BASE_RATE,   &k.HEAL_RATE,
                       &k.ULTRA_HEAL_RATE, &k.ELEMENT_ARMOR_DRR_MAX};
  const char* doubleNames[] = {"DPS_BASE_RATE", "DPS_SKILL_RATE", "DPS_ITEM_RATE",
                               "DPS_MATTR_RATE", "HP_BASE_RATE",  "HP_ITEM_RATE",
                               "MP_BASE_RATE",  "HEAL_RATE",      "ULTRA_HEAL_RATE",
                               "ELEMENT_ARMOR_DRR_MAX"};
  for (int i = 0; i < 10; ++i) {
    double value = 0;
    *doubles[i] = EvScriptVar_ToDouble(value, script->GetScriptVar(doubleNames[i]));
  }
  for (bool& open : s_partyOpen) open = false;
  // Copied: the shared script value is overwritten by the next read.
  const EvScriptTable parties = script->GetScriptVar("PartyOpen").GetTable();
  mgr->DestroyScript(script);
  for (const auto& entry : parties) {
    int party = 0;
    EvScriptVar_ToInt(party, entry.second);
    if (party < 0 || party >= MAX_PARTY) {
      if (ev_base::EvLog* log = RootLog()) log->Error("[CreData_Init] party open data is wrong!\n");
      return false;
    }
    s_partyOpen[party] = true;
  }
  return true;
}
