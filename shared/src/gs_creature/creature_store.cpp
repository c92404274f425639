#include "creature_store.h"

#include <sys/mman.h>

#include <new>

#include "shared/gs_creature/game_creature.h"

// Every creature class is over-aligned (its hot line starts a cache line),
// so `new` of any of them takes the aligned form the class declares.
static_assert(alignof(CGameCreature) > __STDCPP_DEFAULT_NEW_ALIGNMENT__, "creatures are made by the aligned new");
static_assert(alignof(CGameCreature) <= CCreatureStore::kLine, "a creature fits a slot's alignment");

CCreatureStore::~CCreatureStore() {
  for (uintptr_t start : m_blockStarts) munmap(reinterpret_cast<void*>(start), kBlock);
}

int CCreatureStore::SizeIndex(size_t rounded, bool add) {
  for (int i = 0; i < m_sizeCount; ++i)
    if (m_sizes[i] == rounded) return i;
  if (!add || m_sizeCount == kSizes) return -1;
  m_sizes[m_sizeCount] = rounded;
  return m_sizeCount++;
}

// A new block aligned to its size, so that it can be one large page.
bool CCreatureStore::Grow() {
  void* mapped = mmap(nullptr, 2 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kBlock - 1) & ~(kBlock - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t tail = aligned + kBlock, mappedEnd = start + 2 * kBlock;
  if (mappedEnd > tail) munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
#ifdef MADV_HUGEPAGE
  // Only a wish: without large pages the block is ordinary memory.
  madvise(reinterpret_cast<void*>(aligned), kBlock, MADV_HUGEPAGE);
#endif
  m_next = reinterpret_cast<char*>(aligned);
  m_end = m_next + kBlock;
  m_blockStarts.push_back(aligned);
  return true;
}

bool CCreatureStore::OwnsLocked(const void* block) const {
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) & ~(kBlock - 1);
  for (uintptr_t b : m_blockStarts)
    if (b == start) return true;
  return false;
}

bool CCreatureStore::Owns(const void* block) const {
  std::lock_guard<std::mutex> hold(m_lock);
  return OwnsLocked(block);
}

int CCreatureStore::GetBlockCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<int>(m_blockStarts.size());
}

void* CCreatureStore::Allocate(size_t size, size_t align) {
  const size_t rounded = Rounded(size);
  if (rounded <= kLargest && align <= kLine) {
    std::lock_guard<std::mutex> hold(m_lock);
    const int index = SizeIndex(rounded, true);
    if (index >= 0) {
      if (SFreeSlot* slot = m_freeSlots[index]) {
        m_freeSlots[index] = slot->next;
        return slot;
      }
      // The rest of a block too short for the size is left unused.
      if ((m_next && static_cast<size_t>(m_end - m_next) >= rounded) || Grow()) {
        void* block = m_next;
        m_next += rounded;
        return block;
      }
    }
  }
  // Too big, the table of sizes full, or no block from the system.
  return ::operator new(size, std::align_val_t(align));
}

void CCreatureStore::Free(void* block, size_t size, size_t align) {
  if (!block) return;
  const size_t rounded = Rounded(size);
  if (rounded <= kLargest && align <= kLine) {
    std::lock_guard<std::mutex> hold(m_lock);
    const int index = SizeIndex(rounded, false);
    if (index >= 0 && OwnsLocked(block)) {
      SFreeSlot* slot = static_cast<SFreeSlot*>(block);
      slot->next = m_freeSlots[index];
      m_freeSlots[index] = slot;
      return;
    }
  }
  ::operator delete(block, std::align_val_t(align));
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCreaturesStored = false;
#else
constexpr bool kCreaturesStored = true;
#endif

CCreatureStore& CreatureStore() {
  // Never destroyed: creatures may outlive the static destructors.
  static CCreatureStore* store = new CCreatureStore();
  return *store;
}

}  // namespace

void* CCreatureStore::AllocateCreature(size_t size, size_t align) {
  if (!kCreaturesStored) return ::operator new(size, std::align_val_t(align));
  return CreatureStore().Allocate(size, align);
}

void CCreatureStore::FreeCreature(void* block, size_t size, size_t align) {
  if (!kCreaturesStored) {
    ::operator delete(block, std::align_val_t(align));
    return;
  }
  CreatureStore().Free(block, size, align);
}

void* CGameCreature::operator new(size_t size, std::align_val_t align) {
  return CCreatureStore::AllocateCreature(size, static_cast<size_t>(align));
}

void CGameCreature::operator delete(void* block, size_t size, std::align_val_t align) {
  CCreatureStore::FreeCreature(block, size, static_cast<size_t>(align));
}
