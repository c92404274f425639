// The observed creature's record the loopback server answers a GM's observe
// request (1122) with: "s2c_observe_data" (1127), its section mask and the
// creature state and AI sections, written by the snapshot's own writer as
// the server does.
#pragma once

#include <cstdint>

namespace ev_base {
class EvMemPacket;
}

// The sections sent and a few of the values, for the tests to compare with.
enum : uint32_t {
  LOOPBACK_OBSERVE_MASK = 0x01 | 0x10,
  LOOPBACK_OBSERVE_LEVEL = 33,
  LOOPBACK_OBSERVE_HP = 420,
  LOOPBACK_OBSERVE_TARGET = 77,
  LOOPBACK_OBSERVE_BOSS = 78,
};
extern const char kLoopbackObserveName[];

// The whole message (id, mask, sections) for the creature of that id.
void WriteLoopbackObserve(ev_base::EvMemPacket& out, uint32_t objectId);
