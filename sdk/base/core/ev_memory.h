// The engine's memory layer: raw allocation entry points, the reference-counted
// byte buffer, and the memory manager that hands out guarded blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ev_base {
template <class T>
class SmartPtr;
class EvLog;
}  // namespace ev_base
struct EvCommandArgs;

// Raw blocks of every module: the C run-time heap, unchanged.
void* EvMalloc(size_t size);
void EvFree(void* block);

class IBuffer {
 public:
  virtual void* GetData() = 0;
  virtual int GetSize() = 0;
  virtual int AddRef() = 0;
  virtual int Release() = 0;

 protected:
  ~IBuffer() = default;
};

class CBuffer : public IBuffer {
 public:
  // Over caller-owned data, which the buffer never frees.
  CBuffer(int size, void* data);

  void* GetData() override { return m_data; }
  int GetSize() override { return m_size; }
  int AddRef() override;
  // A buffer from CBuffer_New frees its block when the count reaches 0; more
  // releases than references are logged and free nothing.
  int Release() override;

 private:
  friend CBuffer* CBuffer_New(int size);
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  volatile int32_t m_refCount = 1;
  int m_size;
  void* m_data;
  bool m_ownBlock = false;
};

// One block holding the buffer followed by its data; null without memory.
CBuffer* CBuffer_New(int size);

// Guarded blocks: each is followed by 256 guard bytes checked when it is freed.
class EvMemoryManager {
 public:
  // The header holds the block's 32-bit total size; it takes 8 bytes so that
  // the caller's bytes are 8-aligned like every other block of the engine.
  enum { GUARD_SIZE = 256, HEADER_SIZE = 8, NANO_LIMIT = 16384, GUARD_BYTE = 0xEE };

  // Creates the process-wide manager on first use.
  static EvMemoryManager* CreateInstance();
  // The manager, or null when it does not exist yet (never creates).
  static EvMemoryManager* GetInstance();

  void* Alloc(size_t size);
  void Free(void* block);
  void* Alloc(size_t size, const char* file, int line);
  void Free(void* block, const char* file, int line);

  // Settings of [base.memory]; accepted and otherwise unused.
  void SetMemBreak(int allocationNumber);
  void SetLeakBreak(bool on);
  void SetDumpMemLeak(bool on);
  // Report hook at shut-down: nothing to report.
  void ReportLeaks();

 private:
  EvMemoryManager() = default;
  ~EvMemoryManager() = default;
  friend struct EvMemoryManagerOwner;

  int m_memBreak = 0;
  bool m_leakBreak = false;
  bool m_dumpMemLeak = false;
};

void* EvMemAlloc(size_t size);
void EvMemFree(void* block);

// Handlers of the console commands "memoryDump" and "memoryDumpCompressed";
// the base object registers them. Each releases its log and returns true.
bool EvMemoryDumpCommand(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log);
bool EvMemoryDumpCompressedCommand(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log);
