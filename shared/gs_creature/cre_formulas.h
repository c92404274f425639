// The number rules of combat and growth: level curves of player and monster
// attributes, attribute ratings to chances and back, the combat rolls,
// level-difference factors, the standard skill damage, monster rewards and
// the texts that name classes, factions, damage types and sexes. All
// arithmetic is in double precision; an integer result truncates toward
// zero. The rolls draw from GetProb; nothing here fails or logs.
#pragma once

#include <cstdint>

#include "shared/gs_creature/cre_data.h"

class CGameCreature;

// ---- base values by level (GetBaseDps, GetBaseHp, GetBaseMp: cre_data.h) ----
int32_t GetBaseArmor(int level);
int32_t GetBaseHeal(int level);
int32_t GetBaseHit(int level);
int32_t GetBaseDodge(int level);
int32_t GetBaseCHit(int level);
int32_t GetBaseTough(int level);
int32_t GetBaseParry(int level);
double PartyMpFactor(int party);
double GetPartyDps(int level, int party);
double GetPartyHp(int level, int party);
double GetPartyMp(int level, int party);

// ---- base chances by level ----
double GetBaseHitRate(int level);
double GetBaseHitChance(int level);
double GetBaseDodgeRate(int level);
double GetBaseCHitRate(int level);
double GetBaseToughRate(int level);
double GetBaseParryRate(int level);

// ---- ratings to chances and back ----
double HitToRate(double rating, int level);
double DodgeToRate(double rating, int level);
double CHitToRate(double rating, int level);
double ToughToRate(double rating, int level);
double ParryToRate(double rating, int level);
// The hit chance of a level before ratings, and what a hit rating adds to it.
inline double HitRateBase(int level) { return GetBaseHitChance(level); }
inline double HitRateFactor(double hit, int level) { return HitToRate(hit, level); }
int32_t RateToHit(double rate, int level);
int32_t RateToDodge(double rate, int level);
int32_t RateToCHit(double rate, int level);
int32_t RateToTough(double rate, int level);
int32_t RateToParry(double rate, int level);
double ArmorToRate(double armor, int level);
int32_t RateToArmor(double rate, int level);

// ---- combat rolls (A attacker, T target) ----
// The rolls draw with GetProb (shared/misc/gs_util.h).
bool RollHit(double extra, CGameCreature* attacker, CGameCreature* target);
bool RollCritical(double extra, int type, CGameCreature* attacker, CGameCreature* target);
bool RollHealCritical(double extra, CGameCreature* attacker);
int32_t GetCriticalDamage(int32_t damage, double extra, int type, CGameCreature* attacker,
                          CGameCreature* target);
// 0 no dodge, 1 full, 2 half.
int RollDodge(int level, CGameCreature* target);
int RollParry(int level, CGameCreature* target);
int32_t ScaleByDodge(int32_t damage, int outcome);
int32_t ScaleByParry(int32_t damage, int outcome);

// ---- level differences ----
double GetHitLevelPenalty(CGameCreature* attacker, CGameCreature* target);
double GetLevelPenalty(CGameCreature* attacker, CGameCreature* target);
double GetLevelPenaltyFactor(CGameCreature* attacker, CGameCreature* target);
double GetLevelDiffFactor(int mine, int other);
int32_t CalcBuffAttenuation(int32_t value, int casterLevel, int targetLevel, double rate);
// The chance that a harmful buff is resisted for the level gap: the caster's
// weapon level against the target's level, with 4 levels of grace for a user
// on an NPC, 7 for a user on a user and 100 otherwise; 0.05 a level past the
// grace, at most 0.6.
double CreData_LevelGapResist(int weaponLevel, CGameCreature* caster, CGameCreature* target);

// ---- level display ----
bool IsLevelKnown(CGameCreature* self, CGameCreature* target);
// One shared 23-byte buffer, overwritten by the next call.
const char* GetLevelText(CGameCreature* self, CGameCreature* target);
uint32_t GetLevelColor(CGameCreature* self, CGameCreature* target);

// ---- monsters and rewards ----
int32_t GetMonsterExp(int level);
int32_t GetMonsterNimbus(int level);
int32_t GetMonsterGold(int level);
int32_t CreData_LevelCurve1(int level);  // "MonsterGetHp"
int32_t CreData_LevelCurve2(int level);  // "MonsterGetDps"
int32_t CreData_LevelCurve3(int level);  // "MonsterGetArmor"
int32_t RateDec(int32_t value, double rate);  // "DmgMin"
int32_t RateInc(int32_t value, double rate);  // "DmgMax"
// The study level of the skill at max(level, 1): a stand-in answers the
// skill table's level; 0 when the skill has no definition.
int32_t GetSkillStdDmg(int party, int32_t skillId, int skillLevel);

// ---- small helpers ----
struct SLevelGains {
  int32_t hp = 0, mp = 0, str = 0, dex = 0, wit = 0, con = 0, spr = 0;
};
SLevelGains GetLevelGains(int level, int party);
double CreData_Lerp(double x0, double y0, double x1, double y1, double x);
int32_t CreData_UnitsToTiles(int32_t units);
inline bool IsValidSex(uint8_t sex) { return sex < 2; }

// ---- names (localised texts) ----
const char* GetPartyName(int party);
const char* GetFactionName(int faction);
const char* GetDamageTypeName(int type);
const char* GetSexName(int sex);
