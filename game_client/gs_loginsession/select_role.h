// The records of the select-character stage: one server of the world list,
// one role of the account as the server listed it, and one of the six
// showcase slots in which a role stands as an animated model in the login
// scene (body, weapons, named effects and the short effects its poses spawn).
//
// Failure rule: these are plain records; the stage fills and empties them
// and logs for them.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "actor/ev_actor_instance.h"
#include "base/data/ev_dict.h"
#include "present/actor_instance.h"
#include "present/present_tables.h"
#include "shared/gs_creature/cre_data.h"

// One game server (world) of the list the login server sends.
struct SGameServerInfo {
  std::string strName;
  uint64_t llKey = 0;  // the server's id in requests; 0 = none
  uint32_t dwValueA = 0;
  uint32_t dwValueB = 0;
  bool bFlag = false;
  uint8_t cValueC = 0;
};

// One role of the account.
struct SRoleInfo {
  int64_t llDbid = 0;
  std::string strName;
  uint8_t cChangeName = 0;  // non-zero: must take a new name before entering
  int32_t nParty = 0;
  int8_t cFaction = 0;
  uint8_t cSex = 0;
  uint8_t cHair = 0;
  uint8_t cHead = 0;
  int32_t nLevel = 0;
  int32_t nLocked = 0;
  int32_t nLockedTime = 0;
  ev_base::EvDictValue Equipment;  // the saved equipment packet, as a buffer
};

// One showcase slot; free while nIndex is -1. Instances are destroyed by the
// stage's ClearRoles, never by the destructor.
struct SSelectRole : public EV_PoseNotify {
  enum { PARTS = 4 };

  SSelectRole() = default;
  SSelectRole(const SSelectRole&) = delete;
  SSelectRole& operator=(const SSelectRole&) = delete;
  ~SSelectRole() override {}

  void OnPoseStart(const SPose*) override {}
  void OnPoseEnd(const SPose*) override {}
  // The "spawn" event: "file [link [sex]]" makes a short-lived effect.
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override;
  // The work of OnPoseEvent, by the event's name and parameter text.
  void HandlePoseEvent(const char* name, const char* param);

  EV_ActorInstance* pRole = nullptr;
  int32_t nIndex = -1;
  int32_t nNextEffectId = 0;
  std::multimap<std::string, SEffectData> mapEffects;
  EV_ActorInstance* apPart[PARTS] = {nullptr, nullptr, nullptr, nullptr};
  EV_ActorInstance* pWeaponRoot = nullptr;
  SRoleInfo RoleInfo;
  std::list<EV_ActorInstance*> listSpawnEffects;
};
