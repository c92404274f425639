// A creature's action slot: one current action, replaced only by an action of
// at least its priority and by the kind's own rules, begun on the next tick,
// advanced each tick and ended with the creature's action events; one
// deferred knock-back waits for its hit to be shown. Action objects come
// from process-wide per-kind pools that grow by chunks of 100 and are never
// freed while the program runs. A refused or failed action never stays
// current; bad kinds and short packets fail with a log line.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/gs_creature/action.h"

class CGameCreature;
namespace ev_base {
class EvMemPacket;
}

// The pool of one action class.
class ActionPool {
 public:
  enum { CHUNK = 100 };
  explicit ActionPool(int kind) : m_kind(kind) {}
  CAction* Take();
  void Give(CAction* action);
  int GetCapacity() const { return m_capacity; }
  int GetInUse() const { return m_inUse; }
  // The pool of a kind 1..13, null for any other.
  static ActionPool* Of(int kind);

 private:
  CAction* NewChunk();
  int m_kind;
  CAction* m_pFree = nullptr;
  int m_capacity = 0;
  int m_inUse = 0;
};

// Prepares the pools; answers whether every kind has one.
bool CObjectAction_StaticInit();

class CObjectAction {
 public:
  enum { PENDING_DELAY = 1000 };  // ms before a pending knock-back is set anyway

  explicit CObjectAction(CGameCreature* creature);
  virtual ~CObjectAction();

  CAction* _CreateAction(int kind, uint8_t serial);
  CAction* _SetAction(CAction* action);
  CAction* Set(int kind, uint8_t serial);
  CActionMoveTo* SetMoveTo(float x, float y, uint8_t serial);
  CActionAir* SetAir(uint16_t routeId, uint16_t value, uint8_t serial);
  CActionPlayPose* SetPlayPose(uint16_t poseId, uint8_t hold, uint8_t serial);
  CActionSetPos* SetPos(float x, float y, uint8_t serial);
  void DeleteAction(CAction* action, CAction* replacement);
  void Tick(uint32_t dt);
  void Shutdown();
  int GetActionType() const;
  CAction* GetAction() const { return m_pAction; }
  CAction* GetPending() const { return m_pPending; }
  void SetPending(CAction* action);
  void FlushPending();
  void ApplyPendingBeatenDown(int32_t sourceId);
  bool Serialize(ev_base::EvMemPacket* packet);
  CGameCreature* GetCreature() const { return m_pGameCre; }

  // Begin and advance, public for the movement rules and their tests.
  void _ActionInit(CAction* action);
  void _ActionTick(CAction* action, uint32_t dt);

 private:
  void GiveBack(CAction* action);

  CGameCreature* m_pGameCre;
  CAction* m_pAction;
  std::vector<CAction*> m_deleted;
  CAction* m_pPending;
  uint32_t m_pendingTime;
};

// Clears (optionally) and places the creature, then fires
// "creature_set_position"; false for a null creature.
bool CreSetPosition(CGameCreature* creature, float x, float y, bool clear);

// ---- the movement rules ----
// Each answers false when the action failed (the slot then ends it).
bool MoveTo_Begin(CGameCreature* cre, CActionMoveTo* action);
bool MoveTo_Tick(CGameCreature* cre, CActionMoveTo* action, uint32_t dt);
void DragBoundCreatures(CGameCreature* mover);
void SetPos_Tick(CGameCreature* cre, CActionSetPos* action);
bool Melee_Tick(CGameCreature* cre, CActionMelee* action, uint32_t dt);
bool BeatenDown_Begin(CGameCreature* cre, CActionBeatenDown* action);
void BeatenDown_Tick(CGameCreature* cre, CActionBeatenDown* action, uint32_t dt);
bool Air_Begin(CGameCreature* cre, CActionAir* action);
bool Air_Tick(CGameCreature* cre, CActionAir* action, uint32_t dt);
