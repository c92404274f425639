// The small-block allocator: 2048 size classes of 8 bytes, each with its own
// free list and spin lock. Blocks are never returned to the C run-time heap
// while the allocator lives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core/ev_spinlock.h"

namespace ev_base {

class EvNanoMemAllocator {
 public:
  enum {
    eGranularity = 8,
    eChunkNumber = 2048,     // size classes
    eMaxSize = eGranularity * eChunkNumber,
    eChunkBytes = 16384,     // upper bound of one chunk
    eBlocksPerChunk = 64
  };

  EvNanoMemAllocator();
  virtual ~EvNanoMemAllocator();

  // size 1..16384; null when the C run-time heap cannot supply a chunk.
  virtual void* Alloc(size_t size);
  // size: the size the block was allocated with (any size of its class).
  virtual void Free(void* block, size_t size);

  // The process-wide allocator, created on first use.
  static EvNanoMemAllocator* GetInstance();

  uint32_t GetAllocCount() const { return m_allocs; }
  uint32_t GetFreeCount() const { return m_frees; }
  uint32_t GetInUseCount() const { return m_inUse; }
  uint32_t GetChunkCount() const { return m_chunks; }
  // Blocks of a class obtained per chunk.
  static int BlocksPerChunk(int sizeClass);
  // Chunk records are two pointers; they come from the smallest class that
  // holds them (class 1 with 64-bit pointers), which records its own chunks
  // in its own first block.
  static int RecordClass();

 private:
  EvNanoMemAllocator(const EvNanoMemAllocator&) = delete;
  EvNanoMemAllocator& operator=(const EvNanoMemAllocator&) = delete;

  struct ChunkRecord {
    ChunkRecord* next;
    void* chunk;
  };
  bool Refill(int sizeClass);

  // Counters change under different class locks, so they are atomic words.
  volatile uint32_t m_allocs = 0;
  volatile uint32_t m_frees = 0;
  volatile uint32_t m_inUse = 0;
  uint32_t m_chunks = 0;
  void* m_freeLists[eChunkNumber];
  EvSpinLock m_classLocks[eChunkNumber];
  ChunkRecord* m_chunkRecords = nullptr;
  EvSpinLock m_chunkLock;
};

}  // namespace ev_base
