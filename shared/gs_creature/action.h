// What a creature is visibly doing: the action family, one class per kind
// (1..13), each with its own fields, reset and release, and its packet form.
// Actions live in per-kind pools (object_action.h) and are never freed one by
// one. Every form reads or writes by the packet's mode and answers false,
// with one "LOG_PROCESS_ERROR" line naming the failed step, for a null packet
// or a packet that ran short; a failed read may leave fields half-filled.
#pragma once

#include <cstdint>
#include <vector>

#include "base/math/evm_vertex.h"
#include "shared/gs_scene/walk_grid.h"

namespace ev_base {
class EvMemPacket;
}
class CObjectAction;
struct SReleaseParam;

enum EActionKind {
  ACT_None = 0,
  ACT_SoulFlashPractice = 1,
  ACT_Sit = 2,
  ACT_PlayPose = 3,
  ACT_PrePose = 4,
  ACT_Lead = 5,
  ACT_Clear = 6,
  ACT_MoveTo = 7,
  ACT_SetPos = 8,
  ACT_Melee = 9,
  ACT_Range = 10,
  ACT_BeatenDown = 11,
  ACT_Air = 12,
  ACT_SoulFlashBirth = 13,
  ACT_Max = 14,
};

enum {
  ACTION_DEFAULT_DURATION = 6000,  // ms
  ACTION_SERIAL_LONG_SEARCH = 255,  // a move-to that searches up to 60 tiles
  RELEASE_SOURCE_SKILL = 1,
  RELEASE_SOURCE_ITEM = 3,
};

// Writes "LOG_PROCESS_ERROR(%s) at line %d in %s.\n" on the root log.
void CreLogProcessError(const char* expression, int line, const char* function);

class CAction {
 public:
  virtual ~CAction() {}
  virtual void Reset() {}
  virtual void Release() {}
  virtual bool Serialize(ev_base::EvMemPacket* packet);

  // Base fields to their creation values, then Reset.
  void Init(uint8_t kind, uint8_t serial);

  uint8_t GetKind() const { return m_nKind; }
  uint8_t GetSerial() const { return m_nSerial; }
  bool IsAlive() const { return m_bAlive; }
  void SetAlive(bool alive) { m_bAlive = alive; }
  bool IsDeleted() const { return m_bDeleted; }
  void SetDeleted(bool deleted) { m_bDeleted = deleted; }

  CObjectAction* m_pOwner = nullptr;
  uint8_t m_nKind = 0;
  uint8_t m_nSerial = 0;
  bool m_bAlive = false;
  bool m_bStarted = false;
  bool m_bDeleted = false;
  int32_t m_nPrevKind = 0;
  int32_t m_nNextKind = 0;
  uint32_t m_nDuration = ACTION_DEFAULT_DURATION;
  uint32_t m_nElapsed = 0;
  bool m_bFlushed = false;
  CAction* m_pNextFree = nullptr;  // the pool's free list
};

class CActionSoulFlashPractice : public CAction {
 public:
  void Reset() override { m_soulFlashId = 0; }
  bool Serialize(ev_base::EvMemPacket* packet) override;
  uint16_t m_soulFlashId = 0;
};

class CActionSoulFlashBirth : public CAction {
 public:
  void Reset() override { m_soulFlashId = 0; }
  bool Serialize(ev_base::EvMemPacket* packet) override;
  uint16_t m_soulFlashId = 0;
};

class CActionSit : public CAction {};
class CActionClear : public CAction {};

class CActionPlayPose : public CAction {
 public:
  void Reset() override {
    m_poseId = 0;
    m_hold = 0;
  }
  bool Serialize(ev_base::EvMemPacket* packet) override;
  uint16_t m_poseId = 0;
  uint8_t m_hold = 0;
};

class CActionPrePose : public CAction {
 public:
  void Reset() override;
  bool Serialize(ev_base::EvMemPacket* packet) override;
  uint8_t m_sourceKind = 0;
  uint16_t m_sourceId = 0;
  int32_t m_targetId = 0;
  float m_targetX = 0, m_targetY = 0;
};

// One target a release affected.
struct SActionResult {
  int32_t targetId = 0;
  uint8_t result = 1;
  uint8_t serial = 0;
  bool Serialize(ev_base::EvMemPacket* packet);
};

class CActionRelease : public CAction {
 public:
  void Reset() override;
  void Release() override { m_results.clear(); }
  bool Serialize(ev_base::EvMemPacket* packet) override;
  uint8_t m_sourceKind = 0;
  uint16_t m_sourceId = 0;
  float m_targetX = 0, m_targetY = 0;
  std::vector<SActionResult> m_results;
  const SReleaseParam* m_pReleaseParam = nullptr;
};

class CActionLead : public CActionRelease {};
class CActionRange : public CActionRelease {};

class CActionMelee : public CActionRelease {
 public:
  void Reset() override {
    CActionRelease::Reset();
    m_moveMode = 0;
    m_arrived = 0;
  }
  int32_t GetMoveMode() const { return m_moveMode; }
  int32_t GetArrived() const { return m_arrived; }
  int32_t m_moveMode = 0;  // 0 none, 1 snap, 2 dash
  int32_t m_arrived = 0;
};

class CActionMoveTo : public CAction {
 public:
  void Reset() override;
  void Release() override { m_pPath = WalkPathPtr(); }
  bool Serialize(ev_base::EvMemPacket* packet) override;
  uint8_t m_pathNode = 0;
  float m_targetX = 0, m_targetY = 0;
  WalkPathPtr m_pPath;
  float m_segStartX = 0, m_segStartY = 0;
  float m_wayX = 0, m_wayY = 0;
  float m_segLength = 0;
  float m_travelled = 0;
};

class CActionSetPos : public CAction {
 public:
  void Reset() override { m_x = m_y = 0; }
  bool Serialize(ev_base::EvMemPacket* packet) override;
  float m_x = 0, m_y = 0;
};

class CActionBeatenDown : public CAction {
 public:
  void Reset() override;
  bool Serialize(ev_base::EvMemPacket* packet) override;
  int32_t m_sourceId = 0;
  float m_destX = 0, m_destY = 0;
  float m_speed = 80;
  float m_decel = 0;
};

class CActionAir : public CAction {
 public:
  void Reset() override;
  // The same clearing as Reset, kind aside.
  void Release() override { Reset(); }
  bool Serialize(ev_base::EvMemPacket* packet) override;
  uint8_t m_straight = 0;
  uint16_t m_routeId = 0;
  uint16_t m_value = 0;
  uint16_t m_pointIndex = 65535;
  EvVector3 m_direction{0, 0, 0};
  float m_pointDistance = 100000;
  int8_t m_speedDelta = 0;
  int16_t m_bank = 0;
  uint16_t m_sincePoint = 0;
};

// The replacement priority of a kind: 0 for none, 9 set-pos, 7 beaten-down,
// 5 every other kind.
int ActionPriority(int kind);
