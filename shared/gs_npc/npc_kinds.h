// The world objects that are NPCs with a few changed rules: doors that block
// a passage until opened, gatherable objects, illusions, flags and the two
// flags of the city war. Each keeps everything of the NPC (row, AI, event
// scripts, loot) except the overrides declared here, and adds its own state
// to the NPC's full and sync forms.
//
// Failure rule: a missing row or an unknown object answers the rule's fixed
// value (0, or 2 for the door's relation); nothing is logged. Game thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "shared/gs_npc/game_npc.h"

// Bits of GetInteractFlags the special kinds add.
enum {
  NPC_INTERACT_OPEN = 4,
  NPC_INTERACT_GATHER = 8,
  NPC_INTERACT_WAR_FLAG = 0x1000,
};

// Event kinds a door raises on itself.
enum {
  NPC_EVENT_OPEN = 0x8000,
  NPC_EVENT_CLOSE = 0x10000,
};

class CGameDoor : public CGameNpc {
  EV_OBJECT_DECLARE(CGameDoor)

 public:
  enum { CLASS_ID = 1008 };

  using CGameNpc::Serialize;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void SerializeSync(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void OnEnterScene(CGameScene* scene) override;
  void OnLeaveScene(CGameScene* scene) override;
  void Die(CGameCreature* killer, int32_t kind) override;
  bool IsUser() const override { return false; }
  bool IsUserPet() const override { return false; }
  bool IsNpc() const override { return false; }
  int32_t GetCreType() const override { return 4; }
  int32_t GetInteractFlags(int32_t objectId) override;
  int32_t GetRelation(int32_t objectId) override;
  bool IsOpened() const override { return m_bOpen; }
  bool IsAttackable() override;

  // Opening frees the passage, tells the door's script and broadcasts
  // "EV_DoorOpened"; closing blocks it again and broadcasts "EV_DoorClosed".
  void Open();
  void Close();

  bool m_bOpen = false;
};

class CGamePickNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CGamePickNpc)

 public:
  enum { CLASS_ID = 1009 };

  void Die(CGameCreature* killer, int32_t kind) override;
  bool IsUser() const override { return false; }
  bool IsUserPet() const override { return false; }
  bool IsNpc() const override { return false; }
  int32_t GetCreType() const override { return 5; }
  int32_t GetInteractFlags(int32_t objectId) override;
  int32_t GetRelation(int32_t) override { return 2; }

  bool m_bPicked = false;
};

class CIllusionNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CIllusionNpc)

 public:
  enum { CLASS_ID = 1013 };

  using CGameNpc::Serialize;
  // The source id goes before the NPC's form.
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  bool IsUser() const override { return false; }
  bool IsUserPet() const override { return false; }
  bool IsNpc() const override { return false; }
  int32_t GetCreType() const override { return 9; }
  int32_t GetInteractFlags(int32_t) override { return 0; }
  int32_t GetRelation(int32_t) override { return 2; }

  uint64_t m_sourceId = 0;
};

class CGameFlagNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CGameFlagNpc)

 public:
  enum { CLASS_ID = 1010 };

  using CGameNpc::Serialize;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void SerializeSync(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void Die(CGameCreature* killer, int32_t kind) override;
  bool IsUser() const override { return false; }
  bool IsUserPet() const override { return false; }
  bool IsNpc() const override { return false; }
  int32_t GetCreType() const override { return 6; }
  int32_t GetInteractFlags(int32_t) override { return 0; }
  int32_t GetRelation(int32_t) override { return 2; }

  // Plants the flag and broadcasts "EV_StickFlag".
  void StickFlag();
  bool IsStuck() const { return m_bStuck; }

  bool m_bStuck = false;
  int32_t m_value1 = 0;
  int32_t m_value2 = 0;
};

class CGameWarAttackerFlagNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CGameWarAttackerFlagNpc)

 public:
  enum { CLASS_ID = 1011 };

  using CGameNpc::Serialize;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void SerializeSync(ev_base::EvMemPacket& packet, uint32_t flags) override;
  bool IsUser() const override { return false; }
  bool IsUserPet() const override { return false; }
  bool IsNpc() const override { return true; }
  int32_t GetCreType() const override { return 7; }
  int32_t GetInteractFlags(int32_t objectId) override;
  int32_t GetRelation(int32_t objectId) override;

  uint64_t m_ownerGuildId = 0;
  std::string m_text;
  int32_t m_warId = 0;

 private:
  void SerializeFlag(ev_base::EvMemPacket& packet);
};

class CGameWarControlFlagNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CGameWarControlFlagNpc)

 public:
  enum { CLASS_ID = 1012 };

  using CGameNpc::Serialize;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;
  void SerializeSync(ev_base::EvMemPacket& packet, uint32_t flags) override;
  bool IsUser() const override { return false; }
  bool IsUserPet() const override { return false; }
  bool IsNpc() const override { return false; }
  int32_t GetCreType() const override { return 8; }
  int32_t GetInteractFlags(int32_t objectId) override;
  int32_t GetRelation(int32_t objectId) override;

  int32_t m_flagState = 1;
};

// The door the creature is, or null.
CGameDoor* AsDoor(CGameCreature* creature);
// The flag NPC the creature is, or null.
CGameFlagNpc* AsFlagNpc(CGameCreature* creature);
// The corpse's loot record when the creature is an NPC that has one.
SLootBody* GetCorpseLoot(CGameCreature* creature);
