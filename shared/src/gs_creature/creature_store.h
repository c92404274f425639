// Where creatures live. Every frame the scene's move test, its queries and
// the PK refresh read one line of each creature, in creation order. Taken
// from the general heap, creatures sat a few kilobytes apart at irregular
// steps (each one's bag, skills and equipment were made between them), each
// on its own page: a frame over a thousand creatures missed the address
// cache a thousand times, how badly depending on where the heap happened to
// put them. The store cuts them from blocks of one large page each (asked
// of the system, which may refuse), one after another in the order they are
// made, at a fixed step for each size, and gives a freed one to the next of
// its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class CCreatureStore {
 public:
  // One block: a large page, and the alignment of its start.
  static constexpr size_t kBlock = size_t(2) << 20;
  // Every slot starts a cache line and is a whole number of lines.
  static constexpr size_t kLine = 64;
  // Bigger objects than this, or more alignment than a line, are the
  // heap's.
  static constexpr size_t kLargest = size_t(64) << 10;
  // Sizes (rounded to lines) the store keeps free lists for; further sizes
  // are the heap's, decided the same way when they are freed.
  static constexpr int kSizes = 16;

  CCreatureStore() = default;
  ~CCreatureStore();
  CCreatureStore(const CCreatureStore&) = delete;
  CCreatureStore& operator=(const CCreatureStore&) = delete;

  void* Allocate(size_t size, size_t align);
  // `size` and `align` as they were allocated.
  void Free(void* block, size_t size, size_t align);
  // Whether the block is one of the store's (not the heap's).
  bool Owns(const void* block) const;
  int GetBlockCount() const;

  // The store every creature class is made in (the heap in the sanitizer
  // builds, so that a freed creature stays poisoned for them).
  static void* AllocateCreature(size_t size, size_t align);
  static void FreeCreature(void* block, size_t size, size_t align);

 private:
  struct SFreeSlot {
    SFreeSlot* next;
  };
  static size_t Rounded(size_t size) { return (size + kLine - 1) & ~(kLine - 1); }
  int SizeIndex(size_t rounded, bool add);
  bool Grow();
  bool OwnsLocked(const void* block) const;

  mutable std::mutex m_lock;
  size_t m_sizes[kSizes] = {};
  SFreeSlot* m_freeSlots[kSizes] = {};
  int m_sizeCount = 0;
  char* m_next = nullptr;
  char* m_end = nullptr;
  std::vector<uintptr_t> m_blockStarts;
};
