// A new game world in place of the current one, for the harnesses that keep
// a world between inputs: the world's object counter (which creatures made
// without an id and items' serials take from) only grows, so without this
// the ids an input meets depend on how many inputs ran before it, and a
// fixed id a harness gives one of its creatures is in the end handed out to
// another. The world must be empty; `who` names the harness in the error line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "shared/gs_creature/game_world.h"

namespace evfuzz {

// `init` starts the world's timers as the client's start-up does.
inline CGameWorld* RenewGameWorld(const char* who, bool init) {
  CGameWorld* old = GetGameWorld();
  bool client = false;
  if (old) {
    old->CompletePendingDestructions();
    if (old->GetObjectCount() != 0) {
      fprintf(stderr, "%s: %d objects left in the world\n", who, old->GetObjectCount());
      abort();
    }
    client = old->IsClient();
    old->KillAllTimers();
    delete old;
  }
  SetGameWorld(nullptr);
  CGameWorld* fresh = new CGameWorld();
  SetGameWorld(fresh);
  if (init) fresh->Init(nullptr);
  fresh->SetClient(client);
  return fresh;
}

// Every input's player must get the id the first input's got: the proof
// that the world an input ends with is put back.
inline void CheckSamePlayerId(const char* who, uint32_t id) {
  static uint32_t first = 0;
  if (first == 0) first = id;
  if (id != first) {
    fprintf(stderr, "%s: the player is %u where the first input's was %u: the world kept its counter\n", who, id,
            first);
    abort();
  }
}

}  // namespace evfuzz
