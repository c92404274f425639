// The GM observer's snapshot of one creature, defined with the miscellaneous
// system's protocol: one process-wide record that "s2c_observe_data" fills
// section by section (0x01 creature state, 0x02 skills, 0x04 item
// cool-downs, 0x10 AI), and that the server writes in the same order and
// widths. Cool-downs travel as the milliseconds left and are kept as end
// times on the engine's tick clock, counted in 64 bits past its wraps: in
// 32 bits a long cool-down, or one read as the counter nears 2^32, would end
// before it began.
// Learned skills and buffs come in their saved forms; one whose definition
// the client lacks is skipped with a line and not kept.
//
// Failure rule: a packet cut short answers false; the record then holds
// what was read up to the fault.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/gs_creature/cre_data.h"

namespace ev_base {
class EvMemPacket;
}

class CSkillInstance;
class CBuffInstance;

// The record owns its skill and buff instances; the skill system frees them.
struct SObserveSkillDeleter {
  void operator()(CSkillInstance* skill) const;
  void operator()(CBuffInstance* buff) const;
};

struct SObserveSkillModifier {
  int32_t cd = 0, pre = 0, loading = 0;
  int16_t mp = 0, tarCount = 0, tarRange = 0, radius = 0;
  int32_t dmg = 0;
  float chitRate = 0, chitDmgRate = 0;
  int32_t searchParam1 = 0;
  bool IsEmpty() const;
};

struct SObserveData {
  enum : uint32_t { SEC_ATTRIB = 0x01, SEC_SKILL = 0x02, SEC_ITEM = 0x04, SEC_NPC = 0x10 };
  enum { DMG_KINDS = 5, STATES = 10, RESISTS = 16, TRIGGERS = 10 };
  struct SEnemy {
    uint32_t id = 0;
    uint8_t isUser = 0;
    uint32_t damage = 0;
  };

  // ---- creature state (0x01) ----
  uint32_t objectId = 0;
  std::string name;
  uint8_t faction = 0;
  int8_t party = 0;
  uint32_t resId = 0;
  uint8_t baseBytes[3] = {};
  SCreValue maxHp, maxMp;
  uint16_t dpsBase = 0, dpsMin = 0, dpsMax = 0;
  uint8_t reachMin = 0;
  SCreValue str, dex, wit, con, spr;
  SCreValue dmg[DMG_KINDS], armor[DMG_KINDS];
  float chitRate[DMG_KINDS] = {}, chitDmgRate[DMG_KINDS] = {}, deltaDmgRate[DMG_KINDS] = {};
  uint16_t deltaDmg[DMG_KINDS] = {};
  uint32_t ultraHeal = 0;
  float ultraHealRate = 0, ultraHate = 0, hitAdd = 0, dodgeAdd = 0, chitAdd = 0, toughAdd = 0, parryAdd = 0,
        healChitRate = 0;
  SCreValue moveSpeed, hit, dodge, chit, tough, parry, hpRecover, mpRecover;
  float absorbHpRate = 0;
  uint32_t hp = 0, mp = 0;
  uint16_t level = 0;
  uint32_t exp = 0, nimbus = 0;
  uint8_t energy = 0;
  int8_t energyRecover = 0;
  uint8_t energyStay = 0, points = 0;
  uint16_t pkValue = 0;
  uint32_t money = 0;
  uint8_t inBattle = 0, dead = 0;
  uint32_t sceneId = 0;
  float posX = 0, posY = 0, posZ = 0, scale = 0;
  uint32_t modelId = 0;
  std::string duelTarget;
  uint32_t ridingItemResId = 0;
  uint8_t runCd = 0;
  uint32_t dmgPreReceive = 0;
  float expRate = 0, nimbusRate = 0, moneyRate = 0;
  uint16_t title = 0, airPath = 0, airRider = 0;
  uint32_t ultraTalentPoint = 0, ectypeRunnerValue = 0;
  uint32_t stateCounts[STATES] = {};
  SCreValue skillBreakPre, skillBreakLoading;
  float skillPreTimeRate = 0, useMpRate = 0;
  float resist[RESISTS] = {};
  uint8_t triggerActive[TRIGGERS] = {};
  uint32_t triggerValue[TRIGGERS] = {};
  std::vector<SEnemy> enemyList;

  // ---- skills (0x02) and item cool-downs (0x04): expiry times in ms ----
  std::vector<std::unique_ptr<CSkillInstance, SObserveSkillDeleter>> skills;
  std::vector<std::unique_ptr<CBuffInstance, SObserveSkillDeleter>> buffs;
  std::map<int32_t, SObserveSkillModifier> skillModifiers;
  std::map<int32_t, uint64_t> skillCooldowns;
  std::vector<uint32_t> composings;
  std::map<int32_t, uint64_t> itemCooldowns;

  // ---- AI (0x10) ----
  uint32_t currentTarget = 0, boss = 0;
  std::vector<std::pair<uint32_t, uint32_t>> hateList;
  std::vector<std::pair<uint32_t, float>> healList;
  std::vector<uint32_t> underlings;

  // Reads (read mode, after Clear) or writes the sections of the mask.
  bool Serialize(ev_base::EvMemPacket& packet, uint32_t mask);
  // Empties the lists and maps; plain fields keep their values.
  void Clear();

  // The millisecond clock of the cool-downs; null restores the engine's tick.
  typedef uint32_t (*Clock)();
  static void SetClock(Clock clock);
  // The clock in 64 bits: each wrap of its 32-bit counter seen adds 2^32.
  static uint64_t Now();
  // What is left of a cool-down ending at end, as the wire carries it: 0 once
  // it has passed, at most UINT32_MAX.
  static uint32_t MsLeft(uint64_t end, uint64_t now);
};

SObserveData& GetObserveData();
