#include "base/core/ev_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_smartptr.h"
#include "base/core/ev_spinlock.h"
#include "core/ev_memory_inst.h"

void* EvMalloc(size_t size) { return malloc(size); }

void EvFree(void* block) { free(block); }

// ---- CBuffer -------------------------------------------------------------------

CBuffer::CBuffer(int size, void* data) : m_size(size), m_data(data) {}

int CBuffer::AddRef() { return __atomic_add_fetch(&m_refCount, 1, __ATOMIC_ACQ_REL); }

int CBuffer::Release() {
  int count = __atomic_sub_fetch(&m_refCount, 1, __ATOMIC_ACQ_REL);
  if (count > 0) return count;
  if (count < 0) {
    if (ev_base::EvLog* log = EvGetBase()->GetRootLog())
      log->Error("%s", "Bad use of memory block : Unexpected memory release!");
    return count;
  }
  if (m_ownBlock) {
    this->~CBuffer();
    free(this);
  }
  return 0;
}

CBuffer* CBuffer_New(int size) {
  if (size < 0) return nullptr;
  void* block = malloc(sizeof(CBuffer) + size_t(size));
  if (!block) return nullptr;
  CBuffer* buffer = new (block) CBuffer(size, static_cast<char*>(block) + sizeof(CBuffer));
  buffer->m_ownBlock = true;
  return buffer;
}

// ---- memory manager --------------------------------------------------------------

namespace {

EvSpinLock g_managerCreateLock;
EvMemoryManager* g_manager = nullptr;

}  // namespace

struct EvMemoryManagerOwner {
  ~EvMemoryManagerOwner() {
    EvSpinLockGuard guard(g_managerCreateLock);
    delete g_manager;
    g_manager = nullptr;
  }
};

namespace {
EvMemoryManagerOwner g_managerOwner;
}  // namespace

EvMemoryManager* EvMemoryManager::CreateInstance() {
  EvMemoryManager* instance = __atomic_load_n(&g_manager, __ATOMIC_ACQUIRE);
  if (instance) return instance;
  EvSpinLockGuard guard(g_managerCreateLock);
  if (!g_manager) __atomic_store_n(&g_manager, new EvMemoryManager, __ATOMIC_RELEASE);
  return g_manager;
}

EvMemoryManager* EvMemoryManager::GetInstance() {
  return __atomic_load_n(&g_manager, __ATOMIC_ACQUIRE);
}

void* EvMemoryManager::Alloc(size_t size) {
  if (size == 0) return nullptr;
  // The total must fit its 32-bit header.
  if (size > size_t(UINT32_MAX) - HEADER_SIZE - GUARD_SIZE) return nullptr;
  uint32_t total = uint32_t(size + HEADER_SIZE + GUARD_SIZE);
  uint8_t* block;
  if (total > NANO_LIMIT)
    block = static_cast<uint8_t*>(malloc(total));
  else
    block = static_cast<uint8_t*>(ev_base::EvNanoMemAllocator::GetInstance()->Alloc(total));
  if (!block) return nullptr;
  memcpy(block, &total, sizeof total);
  memset(block + HEADER_SIZE + size, GUARD_BYTE, GUARD_SIZE);
  return block + HEADER_SIZE;
}

void EvMemoryManager::Free(void* p) {
  if (!p) return;
  uint8_t* block = static_cast<uint8_t*>(p) - HEADER_SIZE;
  uint32_t total;
  memcpy(&total, block, sizeof total);
  // A write past the caller's bytes shows in the guard area.
  bool bChecked = total < uint32_t(HEADER_SIZE + GUARD_SIZE + 1);
  for (uint32_t i = total - GUARD_SIZE; !bChecked && i < total; i++)
    if (block[i] != GUARD_BYTE) bChecked = true;
  EV_ASSERT(bChecked==false);
  if (total < NANO_LIMIT + 1)
    ev_base::EvNanoMemAllocator::GetInstance()->Free(block, total);
  else
    free(block);
}

void* EvMemoryManager::Alloc(size_t size, const char* /*file*/, int /*line*/) { return Alloc(size); }

void EvMemoryManager::Free(void* block, const char* /*file*/, int /*line*/) { Free(block); }

void EvMemoryManager::SetMemBreak(int allocationNumber) { m_memBreak = allocationNumber; }

void EvMemoryManager::SetLeakBreak(bool on) { m_leakBreak = on; }

void EvMemoryManager::SetDumpMemLeak(bool on) { m_dumpMemLeak = on; }

void EvMemoryManager::ReportLeaks() {}

void* EvMemAlloc(size_t size) { return EvMemoryManager::CreateInstance()->Alloc(size); }

void EvMemFree(void* block) {
  EvMemoryManager* manager = EvMemoryManager::GetInstance();
  if (!manager) EvAssertFailed("0", __FILE__, __LINE__);
  manager->Free(block);
}

// ---- console commands -----------------------------------------------------------------

bool EvMemoryDumpCommand(EvCommandArgs* /*args*/, ev_base::SmartPtr<ev_base::EvLog> log) {
  log.Reset(nullptr);
  return true;
}

bool EvMemoryDumpCompressedCommand(EvCommandArgs* /*args*/, ev_base::SmartPtr<ev_base::EvLog> log) {
  log.Reset(nullptr);
  return true;
}
