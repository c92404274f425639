// View pairs: two creatures in each other's sight, and why. A pair counts
// three kinds of reasons (0 grid, 1 combat, 2 and more touch) and lives while
// any count is positive; "cre enter see" and "cre leave see" are raised when
// its visible flag changes. Users see at most "MaxViewCre" other users at
// once; pets and servants are seen together with their owner. Pairs come
// from a block pool and are linked into both creatures' lists, so making and
// dropping one allocates only when a new block is needed.
//
// Failure rule: taking a reason the pair does not hold is the caller's error:
// a line on the root log, and the count is not lowered.
#pragma once

#include <cstdint>

#include "base/core/ev_event.h"

class CGameCreature;
struct CrePair;

// One creature's entry of a pair: it lives in the owner's pair list.
struct CrePairEntry {
  CGameCreature* owner = nullptr;
  CGameCreature* other = nullptr;
  CrePair* pair = nullptr;
  CrePairEntry* next = nullptr;
  CrePairEntry* prev = nullptr;
};

struct CrePair {
  CrePairEntry first;   // in the first creature's list
  CrePairEntry second;  // in the second creature's list
  CrePair* pendingNext = nullptr;
  CrePair* pendingPrev = nullptr;
  bool pending = false;
  int32_t largestTouch = 0;
  int16_t InGrid = 0;
  int16_t InCombat = 0;
  int16_t InTouch = 0;
  bool visible = false;
};

enum {
  VIEW_REASON_GRID = 0,
  VIEW_REASON_COMBAT = 1,
  VIEW_REASON_TOUCH = 2,  // and every larger value
  CRE_PAIR_BLOCK = 500,
  VIEW_ARRAY_STEP = 300,
};

// The user view limit (console variable "MaxViewCre"), 50 by default.
extern int32_t g_maxViewCre;

extern EvEvent g_evCreEnterSee;     // "cre enter see" pp
extern EvEvent g_evCreLeaveSee;     // "cre leave see" pp
extern EvEvent g_evAddViewPair;     // "EV_AddViewPair" pp
extern EvEvent g_evRemoveViewPair;  // "EV_RemoveViewPair" pp

// The deferred notifications: pairs whose enter or leave was not announced.
CrePair* CrePairPendingFirst();
void CrePairPendingReset();
// Records handed out by the pool.
int32_t CrePairCount();
