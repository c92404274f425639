// The thirteen AI kinds the manager makes by type name. Each replaces only
// the steps and decisions in which it differs from CAIObject.
#pragma once

#include <utility>
#include <vector>

#include "shared/gs_npc/ai_object.h"

class CAIMonster : public CAIObject {
 public:
  CAIMonster() { m_searchActive = false; }
  bool Attach(CGameCreature* owner) override;
  void RunawayUpdate() override;
  void PatrolLeave() override;
  void BlastUpdate() override;
  CGameCreature* SearchTarget() override { return SearchByView(SEARCH_MONSTER); }
  CGameCreature* FindHealTarget() override { return MonsterFindHealTarget(); }
  bool OnMessage(const SAIMsg& msg) override { return MonsterOnMessage(msg, true, true); }
};

class CAIMajorXL : public CAIMonster {};
class CAIGuard : public CAIMonster {};

// Never starts anything by itself.
class CAINull : public CAIMonster {
 public:
  void IdleEnter() override {}
  void IdleUpdate() override {}
  void IdleLeave() override {}
  void CombatEnter() override {}
  void CombatUpdate() override {}
  void CombatLeave() override {}
  void ReturnEnter() override {}
  void ReturnUpdate() override {}
  void ReturnLeave() override {}
  CGameCreature* SearchTarget() override { return nullptr; }
};

// A servant that follows its master and fights beside it.
class CAIUnderling : public CAIMonster {
 public:
  bool Attach(CGameCreature* owner) override;
  void IdleEnter() override {}
  void IdleUpdate() override { ChangeState(&m_stFollow); }
  void CombatEnter() override;
  void CombatUpdate() override;
  void FollowEnter() override;
  void FollowUpdate() override;
  void FollowLeave() override {}
  CGameCreature* SearchTarget() override;
  bool OnMessage(const SAIMsg& msg) override;
  std::vector<std::pair<int32_t, int32_t>> m_arrivePoints;  // grid units
};

class CAICommonNpc : public CAIObject {
 public:
  bool Attach(CGameCreature* owner) override;
  void RunawayEnter() override {}
  void RunawayUpdate() override {}
  void RunawayLeave() override {}
  void PatrolLeave() override;
  void InteractiveEnter() override;
  void InteractiveUpdate() override;
  void InteractiveLeave() override;
  CGameCreature* SearchTarget() override { return SearchByView(SEARCH_COMMON); }
  bool OnMessage(const SAIMsg& msg) override;
};

class CAIDefendTower : public CAIObject {
 public:
  void IdleEnter() override {}
  void IdleLeave() override {}
  void CombatEnter() override {}
  void CombatLeave() override {}
  CGameCreature* SearchTarget() override { return SearchByView(SEARCH_TOWER); }
};

class CAIDoor : public CAIObject {
 public:
  void IdleEnter() override {}
  void IdleUpdate() override { ChangeState(&m_stOff); }
  void IdleLeave() override {}
  void OnEnter() override;
  void OffEnter() override;
  bool OnMessage(const SAIMsg& msg) override;
};

class CAIPlant : public CAIObject {
 public:
  void IdleEnter() override {}
  void IdleUpdate() override {}
  void IdleLeave() override {}
  bool OnMessage(const SAIMsg& msg) override;
};

// A player character's AI while a skill steers it.
class CAIUser : public CAIObject {
 public:
  bool Attach(CGameCreature* owner) override;
  void IdleEnter() override {}
  void IdleUpdate() override {}
  void IdleLeave() override {}
  void FunkEnter() override;
  void FunkLeave() override;
  bool OnMessage(const SAIMsg& msg) override { return (void)msg, true; }
  std::string m_scriptFile;
};

struct SPetInfo;

// What both pet kinds share: a master, no freeze, speed matching.
class CAIPetBase : public CAIObject {
 public:
  bool ShouldUpdate() override;
  bool Attach(CGameCreature* owner) override;
  void IdleEnter() override {}
  void IdleUpdate() override { ChangeState(&m_stFollow); }
  void FollowLeave() override;
  CGameCreature* Master() const;

 protected:
  void MatchSpeed();
};

class CAICombatantPet : public CAIPetBase {
 public:
  void FollowEnter() override;
  void FollowUpdate() override;
  void CombatEnter() override {}
  void CombatUpdate() override;
  CGameCreature* SearchTarget() override;
  void SelectAttackMode(CGameCreature* target, bool forHeal) override;
  bool OnMessage(const SAIMsg& msg) override;
  int32_t m_petAttackMode = 0;
  bool m_skillOrdered = false;

 private:
  const SPetInfo* ActivePetRecord() const;
  bool IsPetSkillUsable(int32_t skillId) const;
  int32_t SkillTargetType(int32_t skillId) const;
};

struct SAILootEntry {
  int32_t objectId = 0;
  float x = 0, y = 0, z = 0;
};

class CAINonCombatantPet : public CAIPetBase {
 public:
  void FollowUpdate() override;
  void LootUpdate() override;
  bool OnMessage(const SAIMsg& msg) override;
  std::vector<SAILootEntry> m_lootList;

  // The buffs under which the small pet loots for its owner.
  enum { LOOT_BUFF_A = 5018, LOOT_BUFF_B = 3048, LOOT_BUFF_C = 5029 };

 private:
  bool MayAskServerToLoot() const;
};

// The guild's pet: follows whoever leads it while its guild record has the
// energy, sleeps when the energy runs low and wakes when it is nearly full.
class CAIGuildPet : public CAINonCombatantPet {
 public:
  bool ShouldUpdate() override { return CAIObject::ShouldUpdate(); }
  bool Attach(CGameCreature* owner) override { return CAIObject::Attach(owner); }
  void IdleEnter() override { CAIObject::IdleEnter(); }
  void IdleUpdate() override;
  void FollowUpdate() override;
  void SleepEnter() override;
  void SleepUpdate() override;
  bool OnMessage(const SAIMsg& msg) override { return CAIObject::OnMessage(msg); }
  // The energy of the owner's guild record for this pet; -1 without one.
  int32_t GuildEnergy() const;

 private:
  // The leader lets the pet go: off the servant list, no owner.
  void LetGo();
};
