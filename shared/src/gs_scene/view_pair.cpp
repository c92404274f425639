#include "shared/gs_scene/view_pair.h"

#include <algorithm>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_var.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/gs_common.h"

int32_t g_maxViewCre = 50;
EvVar s_varMaxViewCre("MaxViewCre", EvVar::VF_INT, &g_maxViewCre, 0, -1);

EvEvent g_evCreEnterSee("cre enter see", "pp", ED_LOCAL);
EvEvent g_evCreLeaveSee("cre leave see", "pp", ED_LOCAL);
EvEvent g_evAddViewPair("EV_AddViewPair", "pp", ED_LOCAL);
EvEvent g_evRemoveViewPair("EV_RemoveViewPair", "pp", ED_LOCAL);

namespace {

void Fire(EvEvent& ev, CGameCreature* a, CGameCreature* b) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg args[] = {EvArg('p', static_cast<const void*>(a)), EvArg('p', static_cast<const void*>(b))};
  broadcast->BroadcastEventArgs(&ev, 2, args);
}

// ---- the pool ----

struct PairBlock {
  CrePair records[CRE_PAIR_BLOCK];
  PairBlock* next;
};

class PairPool {
 public:
  ~PairPool() {
    while (m_pBlocks) {
      PairBlock* next = m_pBlocks->next;
      delete m_pBlocks;
      m_pBlocks = next;
    }
  }
  CrePair* Take() {
    if (m_free.empty()) {
      PairBlock* block = new PairBlock();
      block->next = m_pBlocks;
      m_pBlocks = block;
      m_free.reserve(m_free.size() + CRE_PAIR_BLOCK);
      for (int i = CRE_PAIR_BLOCK; i-- > 0;) m_free.push_back(&block->records[i]);
    }
    CrePair* pair = m_free.back();
    m_free.pop_back();
    ++m_count;
    return pair;
  }
  void Give(CrePair* pair) {
    *pair = CrePair();
    m_free.push_back(pair);
    --m_count;
  }
  int32_t Count() const { return m_count; }

 private:
  PairBlock* m_pBlocks = nullptr;
  std::vector<CrePair*> m_free;
  int32_t m_count = 0;
};

PairPool& Pool() {
  static PairPool pool;
  return pool;
}

CrePair* s_pendingHead = nullptr;
std::vector<CGameCreature*> s_viewArray(VIEW_ARRAY_STEP);

// ---- list links ----

void LinkEntry(CGameCreature* owner, CrePairEntry* entry) {
  entry->prev = nullptr;
  entry->next = owner->m_pPairList;
  if (owner->m_pPairList) owner->m_pPairList->prev = entry;
  owner->m_pPairList = entry;
}

void UnlinkEntry(CrePairEntry* entry) {
  if (entry->prev) entry->prev->next = entry->next;
  else if (entry->owner && entry->owner->m_pPairList == entry) entry->owner->m_pPairList = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
  entry->next = entry->prev = nullptr;
}

void LinkPending(CrePair* pair) {
  if (pair->pending) return;
  pair->pending = true;
  pair->pendingPrev = nullptr;
  pair->pendingNext = s_pendingHead;
  if (s_pendingHead) s_pendingHead->pendingPrev = pair;
  s_pendingHead = pair;
}

void UnlinkPending(CrePair* pair) {
  if (!pair->pending) return;
  if (pair->pendingPrev) pair->pendingPrev->pendingNext = pair->pendingNext;
  else s_pendingHead = pair->pendingNext;
  if (pair->pendingNext) pair->pendingNext->pendingPrev = pair->pendingPrev;
  pair->pendingNext = pair->pendingPrev = nullptr;
  pair->pending = false;
}

void CountVisible(CrePair* pair, int32_t step) {
  CGameCreature* a = pair->first.owner;
  CGameCreature* b = pair->second.owner;
  if (a->IsUser() && b->IsUser()) {
    a->m_visibleUserCount += step;
    b->m_visibleUserCount += step;
  }
}

// Whether a new grid pair between A and B is visible.
bool GridVisible(CGameCreature* a, CGameCreature* b) {
  CGameCreature* ca = a->GetController();
  CGameCreature* cb = b->GetController();
  if (!ca->IsUser() || !cb->IsUser()) return true;
  const bool aUser = a->IsUser(), bUser = b->IsUser();
  if (aUser && bUser) return a->m_visibleUserCount < g_maxViewCre && b->m_visibleUserCount < g_maxViewCre;
  if (aUser) return a == cb || CGameCreature::FindViewPair(a, cb) != nullptr;
  if (bUser) return b == ca || CGameCreature::FindViewPair(b, ca) != nullptr;
  return false;
}

// Adds one reference of the reason; true when it makes the pair visible.
bool AddReason(CrePair* pair, int32_t reason) {
  if (reason == VIEW_REASON_GRID) {
    ++pair->InGrid;
    return false;
  }
  if (reason == VIEW_REASON_COMBAT) {
    ++pair->InCombat;
  } else {
    ++pair->InTouch;
    pair->largestTouch = std::max(pair->largestTouch, reason);
  }
  return true;
}

}  // namespace

CrePair* CrePairPendingFirst() { return s_pendingHead; }

void CrePairPendingReset() {
  while (s_pendingHead) UnlinkPending(s_pendingHead);
}

int32_t CrePairCount() { return Pool().Count(); }

CrePair* CGameCreature::FindViewPair(CGameCreature* a, CGameCreature* b) {
  if (!a) return nullptr;
  for (CrePairEntry* e = a->m_pPairList; e; e = e->next)
    if (e->other == b) return e->pair;
  return nullptr;
}

bool CGameCreature::AddViewPairOne(CGameCreature* a, CGameCreature* b, int32_t reason, bool notify) {
  if (!a || !b || a == b) return false;
  if (CrePair* pair = FindViewPair(a, b)) {
    const bool shows = AddReason(pair, reason);
    if (shows && !pair->visible) {
      pair->visible = true;
      CountVisible(pair, 1);
      Fire(g_evCreEnterSee, pair->first.owner, pair->second.owner);
    }
    return false;
  }
  CrePair* pair = Pool().Take();
  pair->first.owner = a;
  pair->first.other = b;
  pair->first.pair = pair;
  pair->second.owner = b;
  pair->second.other = a;
  pair->second.pair = pair;
  LinkEntry(a, &pair->first);
  LinkEntry(b, &pair->second);
  pair->visible = AddReason(pair, reason) || GridVisible(a, b);
  if (pair->visible) {
    CountVisible(pair, 1);
    if (notify) Fire(g_evCreEnterSee, a, b);
    else LinkPending(pair);
  }
  return pair->visible;
}

bool CGameCreature::RemoveViewPairOne(CGameCreature* a, CGameCreature* b, int32_t reason, bool notify, bool force) {
  if (!a || !b || a == b) return false;
  CrePair* pair = FindViewPair(a, b);
  if (!pair) return false;
  int16_t* count = reason == VIEW_REASON_GRID ? &pair->InGrid : reason == VIEW_REASON_COMBAT ? &pair->InCombat
                                                                                             : &pair->InTouch;
  if (*count > 0) {
    --*count;
  } else if (ev_base::EvLog* log = RootLog()) {
    log->Error("CGameCreature::RemoveViewPairOne: check failed (%s)\n",
               reason == VIEW_REASON_GRID     ? "p->pPair->InGrid"
               : reason == VIEW_REASON_COMBAT ? "p->pPair->InCombat>0"
                                              : "p->pPair->InTouch>0");
  }
  if (!force && (pair->InGrid > 0 || pair->InCombat > 0 || pair->InTouch > 0)) return false;
  const bool visible = pair->visible;
  if (visible) {
    if (notify) Fire(g_evCreLeaveSee, a, b);
    CountVisible(pair, -1);
    if (!notify) {
      // It stays in both lists until the owner of the deferred notifications
      // hands it back.
      LinkPending(pair);
      return true;
    }
  }
  UnlinkEntry(&pair->first);
  UnlinkEntry(&pair->second);
  UnlinkPending(pair);
  Pool().Give(pair);
  return visible;
}

bool CGameCreature::AddViewPair(CGameCreature* a, CGameCreature* b, int32_t reason, bool notify) {
  if (!a || !b) return false;
  CGameCreature* ca = a->GetController();
  CGameCreature* cb = b->GetController();
  if (!a->IsInDungeonEctype() && !ca->IsUser() && !cb->IsUser()) return true;
  if (ca != cb) {
    if (ca != a) {
      if (b != cb) AddViewPairOne(ca, cb, reason, notify);
      AddViewPairOne(ca, b, reason, notify);
    }
    if (b != cb) AddViewPairOne(a, cb, reason, notify);
    AddViewPairOne(a, b, reason, notify);
  }
  Fire(g_evAddViewPair, a, b);
  return true;
}

bool CGameCreature::RemoveViewPair(CGameCreature* a, CGameCreature* b, int32_t reason, bool notify, bool force) {
  if (!a || !b) return false;
  CGameCreature* ca = a->GetController();
  CGameCreature* cb = b->GetController();
  if (ca == cb) return false;
  const bool result = RemoveViewPairOne(a, b, reason, notify, force);
  if (b != cb) RemoveViewPairOne(a, cb, reason, notify, force);
  if (ca != a) {
    RemoveViewPairOne(ca, b, reason, notify, force);
    if (b != cb) RemoveViewPairOne(ca, cb, reason, notify, force);
  }
  Fire(g_evRemoveViewPair, a, b);
  return result;
}

CGameCreature** CGameCreature::GetViewCreatures(CGameCreature* a, int32_t* count, bool includeSelf, bool usersOnly) {
  int32_t n = 0;
  if (a && includeSelf && (!usersOnly || a->IsUser())) s_viewArray[n++] = a;
  for (CrePairEntry* e = a ? a->m_pPairList : nullptr; e; e = e->next) {
    if (!e->pair->visible || (usersOnly && !e->other->IsUser())) continue;
    if (e->other == a) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("CrePair error: This=%08X Other=%08X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(a)),
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(e->other)));
      continue;
    }
    if (static_cast<size_t>(n) >= s_viewArray.size()) s_viewArray.resize(s_viewArray.size() + VIEW_ARRAY_STEP);
    s_viewArray[n++] = e->other;
  }
  if (count) *count = n;
  return s_viewArray.data();
}

// ---- what the creature code asks of the scene system ----

void CGsScene::AddView(CGameCreature* viewer, CGameCreature* seen, int32_t reason, bool notify) {
  CGameCreature::AddViewPairOne(viewer, seen, reason, notify);
}

void CGsScene::RemoveView(CGameCreature* viewer, CGameCreature* seen, int32_t reason, bool notify, bool force) {
  CGameCreature::RemoveViewPairOne(viewer, seen, reason, notify, force);
}

void CGsScene::ReleaseFirstReason(CGameCreature* viewer, CGameCreature* seen) {
  CrePair* pair = CGameCreature::FindViewPair(viewer, seen);
  if (!pair) return;
  const int32_t reason = pair->InGrid > 0     ? VIEW_REASON_GRID
                         : pair->InCombat > 0 ? VIEW_REASON_COMBAT
                                              : std::max<int32_t>(pair->largestTouch, VIEW_REASON_TOUCH);
  CGameCreature::RemoveViewPairOne(viewer, seen, reason, true, false);
}

void CGsScene::RemoveAllViews(CGameCreature* creature) {
  if (!creature) return;
  // Every pair goes, whatever it still counts.
  while (CrePairEntry* e = creature->m_pPairList) {
    CrePair* pair = e->pair;
    const int32_t reason = pair->InGrid > 0 ? VIEW_REASON_GRID : pair->InCombat > 0 ? VIEW_REASON_COMBAT
                                                                                    : VIEW_REASON_TOUCH;
    if (pair->InGrid <= 0 && pair->InCombat <= 0 && pair->InTouch <= 0) {
      // Nothing to take: unlink it without the caller-error line.
      if (pair->visible) CountVisible(pair, -1);
      UnlinkEntry(&pair->first);
      UnlinkEntry(&pair->second);
      UnlinkPending(pair);
      Pool().Give(pair);
      continue;
    }
    CGameCreature::RemoveViewPairOne(e->other, creature, reason, true, true);
  }
}
