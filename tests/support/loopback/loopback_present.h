// The presentation events the loopback server sends with 1113 right after
// game entry when its scenario asks for them ("present=1"), in this order:
// race points, a taming show and a named effect on one creature, an effect
// on the ground, and the GM switch turned off. The client has no system yet
// that makes creatures from the server's messages, so a test makes the
// creature of LOOPBACK_PRESENT_CREATURE_ID and the player itself; the
// values are shared so that it computes what it expects from them.
#pragma once

#include <string>
#include <vector>

#include "support/loopback/loopback_events.h"

// The creature the creature events name.
enum { LOOPBACK_PRESENT_CREATURE_ID = 7001 };
// Race points: kind 1 (the character's own), this amount.
enum { LOOPBACK_PRESENT_RACE_KIND = 1, LOOPBACK_PRESENT_RACE_POINTS = 30 };

// The effect put on the creature, at this link, and the one put on the
// ground at (x, y); both are effects of the sample client.
extern const char kLoopbackPresentCreatureEffect[];
extern const char kLoopbackPresentCreatureLink[];
extern const char kLoopbackPresentGroundEffect[];
extern const float kLoopbackPresentGroundX;
extern const float kLoopbackPresentGroundY;

struct LoopbackSentEvent {
  std::string name;
  std::vector<LoopbackArg> args;
};

std::vector<LoopbackSentEvent> LoopbackPresentEvents();
