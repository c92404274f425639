// The two kinds of present creature the present system makes: CPresentUser
// for a player and CPresentNpc for every other creature.
//
// A CPresentNpc keeps its creature's kind and NPC row from Init on, shows an
// NPC or pet HUD, marks a corpse the player may loot with "eff_corpse" (kept
// current by a one-second timer and through model rebuilds), loops the
// "opened" and "flap" poses of open doors and planted flags, and is picked by
// the mouse only when its row's "Select" allows it and it is no open door. A
// CPresentUser always has a player HUD, dresses a character's own model with
// the chosen hair and head, draws a hidden GM at half alpha, and turns the
// generic pose names into the party's and weapon's own.
//
// Failure rule: a failed step writes one "LOG_PROCESS_ERROR(expr) at line N
// in Op" line under "Present" and answers 0; a failed Init undoes its HUD and
// the base Init before answering.
#pragma once

#include "present/present_creature.h"

struct SNpc;

class CPresentUser : public CPresentCreature {
  EV_OBJECT_DECLARE(CPresentUser)

 public:
  CPresentUser();
  ~CPresentUser() override;

  int32_t Init(CPresent* present, CPresentScene* scene, CGameCreature* gameCre) override;
  int32_t Shutdown(int32_t flag) override;
  bool GetRealPoseName(std::string& name) override;
  int32_t _OnModelChange() override;
  // The character's hair and head skins on its own model.
  int32_t _LoadAppearance();
};

class CPresentNpc : public CPresentCreature {
  EV_OBJECT_DECLARE(CPresentNpc)

 public:
  enum { LOOT_TIMER = 2, LOOT_TIMER_MS = 1000 };
  // Creature kinds (CGameCreature::GetCreType) the NPC rules tell apart.
  enum { CRE_DOOR = 4, CRE_FLAG = 6 };

  CPresentNpc();
  ~CPresentNpc() override;

  int32_t Init(CPresent* present, CPresentScene* scene, CGameCreature* gameCre) override;
  int32_t Shutdown(int32_t flag) override;
  int32_t Tick(uint32_t dt) override;
  int32_t OnDataChange() override;
  void OnTimer(uintptr_t source, uint32_t timerId, uint32_t elapsed) override;
  bool IsNeedHitTest() override;
  int32_t _OnModelChange() override;
  void OnPoseEnd(const SPose* pose) override;

  void OnProcTimerStart(int32_t id, int32_t user);
  void OnProcTimerEnd(int32_t id, int32_t user);
  // Adds or removes the corpse mark as the loot record says.
  int32_t _CheckCanLoot();

  int32_t m_nCreType;
  SNpc* m_pNpcInfo;
  uint32_t m_dwLootTimer;
  int32_t m_nCorpseEffFlag;

 private:
  void RemoveCorpseMark();
};
