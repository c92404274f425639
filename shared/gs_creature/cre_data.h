// The attribute record every creature carries: name, class, level, HP and MP,
// the primary attributes, damage and armour per damage type and the rate
// modifiers that buffs and items add to. Level-derived values come from the
// experience table and the constants of "creature/cre_data.lua", read once
// by CreData_Init. The record travels in three packet forms (full, light and
// delta), each of which reads or writes by the packet's mode; a short packet
// raises the packet's sticky error flag and the caller tests it once.
// Every read of a modifiable value goes through CreValue_Calc.
#pragma once

#include <cstdint>
#include <string>

namespace ev_base {
class EvMemPacket;
}

enum {
  MAX_PARTY = 6,      // classes 0..5
  PARTY_NONE = 6,     // no class: the value after reset
  MAX_SEX = 2,
  MAX_DMG_TYPE = 5,   // physical, fire, water, wind, dark
  MAX_CRE_LEVEL = 100,
};

// A modifiable value: base from recomputation or the server, bonus from
// buffs and items, percent as a scale (100 unscaled).
struct SCreValue {
  int32_t base = 0;
  int32_t bonus = 0;
  int16_t percent = 100;
};

// base + bonus, scaled by percent in floating point and truncated toward zero.
int32_t CreValue_Calc(const SCreValue& value);

struct SCreData {
  SCreData();
  virtual ~SCreData() {}
  // The class of its script objects.
  virtual const char* GetScriptClassName() const { return "SCreData"; }

  // Every plain field to its reset value; of the triples only the move-speed
  // base (100) is touched.
  void Reset();
  // Level-derived attributes from the experience row of m_level; 0 and no
  // change without a row. Returns the HP maximum.
  int32_t Recompute();
  // A level outside 0..99 is ignored; otherwise recompute and fill HP and MP.
  void SetLevel(int level);
  int32_t UpdateMaxHp();
  int32_t UpdateMaxMp();
  void FillHpMp();
  void Refill() { FillHpMp(); }
  void ClampClassGauge();
  // The class's main attribute over "MATTR2DMG".
  float GetMainAttrDmg() const;
  int32_t GetMaxHp() const { return CreValue_Calc(m_maxHp); }
  int32_t GetMaxMp() const { return CreValue_Calc(m_maxMp); }
  uint8_t GetEnergy() const { return m_energy; }
  // Chance accessors at the level the caller judges them at (normally the
  // opponent's); the armour rate is capped at 0.8.
  double GetHitRate(int level) const;
  double GetDodgeRate(int level) const;
  double GetCHitRate(int level) const;
  double GetToughRate(int level) const;
  double GetParryRate(int level) const;
  double GetArmorRate(int level, int type) const;
  // HP by delta within 0..max HP; answers the part applied.
  int32_t AddHp(int32_t delta);
  // Parties 0 and 3 run on the class gauge instead of MP.
  static bool UsesClassGauge(int party) { return party == 0 || party == 3; }

  // The three wire forms, by the packet's mode.
  void Serialize(ev_base::EvMemPacket& packet);
  void SerializeLight(ev_base::EvMemPacket& packet);
  void SerializeDelta(ev_base::EvMemPacket& packet, const SCreData& previous);

  // True when a field the change test looks at differs: the name, or any
  // plain field from m_party to the end (the faction is left out).
  bool DiffersForSync(const SCreData& other) const;

  std::string m_name;
  uint8_t m_faction;
  uint8_t m_party;
  uint8_t m_sex;
  uint8_t m_head;
  uint8_t m_hair;
  SCreValue m_maxHp;
  SCreValue m_maxMp;
  int16_t m_dps;
  int16_t m_dpsMinAdd;
  int16_t m_dpsMaxAdd;
  uint8_t m_dpsReachMin;
  SCreValue m_str, m_dex, m_wit, m_con, m_spr;
  SCreValue m_dmg[MAX_DMG_TYPE];
  SCreValue m_armor[MAX_DMG_TYPE];
  float m_cHitRate[MAX_DMG_TYPE];
  float m_cHitDmgRate[MAX_DMG_TYPE];
  float m_deltaDmgRate[MAX_DMG_TYPE];
  int16_t m_deltaDmg[MAX_DMG_TYPE];
  int32_t m_ultraHeal;
  float m_ultraHealRate;
  float m_ultraHateRate;
  float m_useMpRate;
  float m_skillPreTimeRate;
  float m_hitRateAll, m_dodgeRateAll, m_cHitRateAll, m_toughRateAll, m_parryRateAll,
      m_healCHitRateAll;
  SCreValue m_moveSpeed;
  SCreValue m_attackSpeed;
  SCreValue m_hit, m_dodge, m_cHit, m_tough, m_parry;
  SCreValue m_hpReg, m_mpReg;
  float m_absorbHpRate;
  int32_t m_hp;
  int32_t m_mp;
  int16_t m_level;
  int32_t m_exp;
  int32_t m_nimbus;
  uint8_t m_energy;
  uint8_t m_energyRegRate;
  uint8_t m_energyStay;
  uint8_t m_points;
  int16_t m_pk;
  int16_t m_ultraTalentPoint;
  int32_t m_money;
  int32_t m_bindMoney;
};

// The conversion constants of "creature/cre_data.lua", process-wide.
struct SCreDataConst {
  int32_t CON2HP = 0;
  int32_t WIZ2MP = 0;
  int32_t MATTR2DMG = 0;
  int32_t SPR2REG = 0;
  int32_t STR2PARRYRATE = 10000;
  int32_t DEX2DODGERATE = 10000;
  double DPS_BASE_RATE = 0;
  double DPS_SKILL_RATE = 0;
  double DPS_ITEM_RATE = 0;
  double DPS_MATTR_RATE = 0;
  double HP_BASE_RATE = 0;
  double HP_ITEM_RATE = 0;
  double MP_BASE_RATE = 0;
  double HEAL_RATE = 0;
  double ULTRA_HEAL_RATE = 0;
  double ELEMENT_ARMOR_DRR_MAX = 0;
};
extern SCreDataConst g_creDataConst;

// Loads "creature/cre_data.lua" (language directory first, then common) and
// fills the constants and the open parties. A missing file fails silently; a
// script error or a bad "PartyOpen" entry fails with a log line.
bool CreData_Init();
// Party 6 is always open; 0..5 as "PartyOpen" says; anything else is not.
bool CreData_IsPartyOpen(int party);
// Back to the values before the script was read (tests start from here).
void CreData_ResetConst();

// ---- the level curves the recomputation rests on ----
int32_t GetBaseDps(int level);
int32_t GetBaseHp(int level);
int32_t GetBaseMp(int level);
double PartyHpFactor(int party);
double PartyDpsFactor(int party);
// The level's "max_nimbus" times the configured factor; 0 without a row.
int32_t GetMaxNimbus(int level);
// The factor of "NimbusMaxRate" (1.0 unless the client configuration sets it).
extern float g_fNimbusMaxRate;
