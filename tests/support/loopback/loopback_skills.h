// The loopback server's skill share: what it reads of the client's skill
// table to answer a use as a server would (the stages a release has and how
// long they last, whether it heals, how much it hurts), and the one cast a
// player's session may have running. The table's time columns hold
// expressions; the server takes a plain number and counts anything else
// as 0 ms.
#pragma once

#include <cstdint>
#include <string>

struct LoopbackSkillRow {
  int releaseType = 0;     // 1 launch only, 2 pre-action and launch, 3 loading only
  int preTimeMs = 0;
  int loadingTimeMs = 0;   // 0: the server ends the loading after kLoopbackOpenLoadingMs
  int benefit = 0;         // 1: a heal
  int damage = 0;          // the first number of "DamageMinMax"
};

// A heal takes back this much life; a harmful skill without damage figures
// does this much.
enum { LOOPBACK_HEAL_AMOUNT = 30, LOOPBACK_PLAIN_DAMAGE = 10 };
enum : uint32_t { kLoopbackOpenLoadingMs = 1000 };

// The cast the server is running for a session; skill id 0 when none.
struct LoopbackCast {
  int skillId = 0;
  int releaseType = 0;
  uint32_t waitMs = 0;     // left until the running stage ends
  uint32_t casterId = 0;
  uint32_t targetId = 0;   // a creature target's object id, 0 without one
  int32_t amount = 0;      // damage of each entry (negative heals)
};
