#include "core/ev_memory_inst.h"

#include <cstdlib>
#include <new>

#include "base/core/ev_assert.h"

namespace ev_base {

namespace {

EvSpinLock g_nanoCreateLock;
EvNanoMemAllocator* g_nanoInstance = nullptr;

// Destroys the process-wide allocator at exit. Blocks freed after that go to
// a fresh allocator, which keeps them until the process ends.
struct NanoOwner {
  ~NanoOwner() {
    EvSpinLockGuard guard(g_nanoCreateLock);
    delete g_nanoInstance;
    g_nanoInstance = nullptr;
  }
} g_nanoOwner;

inline uint32_t AtomicAdd(volatile uint32_t* word, uint32_t delta) {
  return __atomic_add_fetch(word, delta, __ATOMIC_RELAXED);
}

}  // namespace

EvNanoMemAllocator::EvNanoMemAllocator() {
  for (int i = 0; i < eChunkNumber; i++) m_freeLists[i] = nullptr;
}

EvNanoMemAllocator::~EvNanoMemAllocator() {
  // The records live inside chunks: collect the addresses before freeing any.
  int count = 0;
  for (ChunkRecord* r = m_chunkRecords; r; r = r->next) count++;
  void** chunks = static_cast<void**>(malloc(sizeof(void*) * size_t(count > 0 ? count : 1)));
  if (chunks) {
    int i = 0;
    for (ChunkRecord* r = m_chunkRecords; r; r = r->next) chunks[i++] = r->chunk;
    for (i = 0; i < count; i++) free(chunks[i]);
    free(chunks);
  }
  m_chunkRecords = nullptr;
  for (int i = 0; i < eChunkNumber; i++) m_freeLists[i] = nullptr;
  m_allocs = m_frees = m_inUse = 0;
  m_chunks = 0;
}

EvNanoMemAllocator* EvNanoMemAllocator::GetInstance() {
  EvNanoMemAllocator* instance = __atomic_load_n(&g_nanoInstance, __ATOMIC_ACQUIRE);
  if (instance) return instance;
  EvSpinLockGuard guard(g_nanoCreateLock);
  if (!g_nanoInstance) __atomic_store_n(&g_nanoInstance, new EvNanoMemAllocator, __ATOMIC_RELEASE);
  return g_nanoInstance;
}

int EvNanoMemAllocator::BlocksPerChunk(int sizeClass) {
  int blockSize = (sizeClass + 1) * eGranularity;
  int fit = eChunkBytes / blockSize;
  return fit < eBlocksPerChunk ? fit : eBlocksPerChunk;
}

int EvNanoMemAllocator::RecordClass() { return int((sizeof(ChunkRecord) - 1) / eGranularity); }

// Called with class lock k held.
bool EvNanoMemAllocator::Refill(int k) {
  size_t blockSize = size_t(k + 1) * eGranularity;
  size_t blocks = size_t(BlocksPerChunk(k));
  char* chunk;
  {
    EvSpinLockGuard guard(m_chunkLock);
    chunk = static_cast<char*>(malloc(blocks * blockSize));
    if (!chunk) return false;
    m_chunks++;
    for (size_t i = 0; i + 1 < blocks; i++)
      *reinterpret_cast<void**>(chunk + i * blockSize) = chunk + (i + 1) * blockSize;
    *reinterpret_cast<void**>(chunk + (blocks - 1) * blockSize) = nullptr;
    m_freeLists[k] = chunk;
  }
  ChunkRecord* record;
  if (k == RecordClass()) {
    // Our own first fresh block holds the record of our chunk.
    record = static_cast<ChunkRecord*>(m_freeLists[k]);
    m_freeLists[k] = *static_cast<void**>(m_freeLists[k]);
  } else {
    // Lock order: class k, then the record class.
    record = static_cast<ChunkRecord*>(Alloc(sizeof(ChunkRecord)));
    if (!record) {
      // No room to remember the chunk: give it back rather than lose it.
      EvSpinLockGuard guard(m_chunkLock);
      m_freeLists[k] = nullptr;
      m_chunks--;
      free(chunk);
      return false;
    }
  }
  EvSpinLockGuard guard(m_chunkLock);
  record->chunk = chunk;
  record->next = m_chunkRecords;
  m_chunkRecords = record;
  return true;
}

void* EvNanoMemAllocator::Alloc(size_t size) {
  int iIdx = size == 0 || size > size_t(eMaxSize) ? -1 : int((size - 1) / eGranularity);
  EV_ASSERT(iIdx>=0 && iIdx<eChunkNumber);
  EvSpinLockGuard guard(m_classLocks[iIdx]);
  if (!m_freeLists[iIdx] && !Refill(iIdx)) return nullptr;
  void* block = m_freeLists[iIdx];
  m_freeLists[iIdx] = *static_cast<void**>(block);
  AtomicAdd(&m_allocs, 1);
  AtomicAdd(&m_inUse, 1);
  return block;
}

void EvNanoMemAllocator::Free(void* block, size_t size) {
  if (!block) return;
  int iIdx = size == 0 || size > size_t(eMaxSize) ? -1 : int((size - 1) / eGranularity);
  EV_ASSERT(iIdx>=0 && iIdx<eChunkNumber);
  EvSpinLockGuard guard(m_classLocks[iIdx]);
  *static_cast<void**>(block) = m_freeLists[iIdx];
  m_freeLists[iIdx] = block;
  AtomicAdd(&m_frees, 1);
  AtomicAdd(&m_inUse, uint32_t(-1));
}

}  // namespace ev_base
