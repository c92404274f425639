// The loopback server's NPCs in the client's creature messages: the creation
// header, the creature's own block and the NPC block after it, with the
// corpse loot and the pet state the NPC block carries. The bytes come from
// the NPC creature's own routines, so a client reads back what the writer
// was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ev_base {
class EvMemPacket;
}

struct LoopbackNpcOwner {
  uint64_t roleId = 0;
  int32_t objectId = 0;
};

struct LoopbackNpc {
  uint32_t objectId = 0;
  int32_t npcId = 0;  // the NPC row; the client makes the NPC from it
  std::string name;   // the row's name, as a server sends it in the sync form
  float x = 0, y = 0;
  bool dead = false;
  int32_t attackFlag = 0;
  bool interactLocked = false;
  int32_t duelTarget = 0;
  // The corpse's loot (a dead NPC only).
  bool loot = false;
  int32_t bodyDuration = 60;
  int32_t deathTime = 0;
  int32_t lootItems = 0;
  std::vector<LoopbackNpcOwner> owners;
  // A user's pet.
  bool pet = false;
  int32_t petSlot = 0;
  int32_t ownerId = 0;
  std::string ownerName;
  int32_t enjoyRate = 0;
  int32_t freePoints = 0;
};

// The creation header (class, object id, type id), then the sync form (or
// the full form) with the given flags.
void LoopbackWriteNpc(ev_base::EvMemPacket& packet, const LoopbackNpc& npc, uint32_t flags, bool sync);
// What a grid record of the scene system holds of an NPC: the creation
// header, the sync flags byte (1: the position block) and the sync form.
void LoopbackWriteNpcGridRecord(ev_base::EvMemPacket& packet, const LoopbackNpc& npc);
