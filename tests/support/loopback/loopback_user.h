// The player's record that the game server sends after the event-set data of
// 1103: the object header, database id, a byte and the part flags, the
// player's full form written by the shared creature writer, the saved fields
// as a dictionary, the privilege level, the server's clock, a byte and eight
// session texts. The player is made for the writing only, outside any world
// and event set of the process, and freed at once.
#pragma once

#include <cstdint>
#include <string>

namespace ev_base {
class EvMemPacket;
}
struct LoopbackRole;

enum {
  LOOPBACK_USER_FLAGS = 255,            // every part of the full form
  LOOPBACK_USER_OBJECT_BASE = 0x100000,  // object ids of the players
};
constexpr float kLoopbackBornX = 100.0f;
constexpr float kLoopbackBornY = 120.0f;

// The object id the role's player carries in the game.
uint32_t LoopbackUserObjectId(const LoopbackRole& role);
// Writes the record (after what the packet holds); model 0 writes none.
void LoopbackWriteUserRecord(ev_base::EvMemPacket& packet, const LoopbackRole& role, const std::string& account,
                             const std::string& serverName, int modelId, uint32_t serverSeconds);
