#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_memory.h"
#include "base/src/core/ev_memory_inst.h"
#include "sdk/base/base_test_support.h"

using ev_base::EvLog;
using ev_base::EvLogOutput;
using ev_base::EvNanoMemAllocator;
using ev_base::SmartPtr;
using evtest::EventCapture;
using evtest::Thrown;

namespace {

bool Aligned(const void* p, size_t a) { return reinterpret_cast<uintptr_t>(p) % a == 0; }

TEST(EvMemoryTest, MallocRoundTrip) {
  void* p = EvMalloc(100);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Aligned(p, alignof(std::max_align_t)));
  memset(p, 0xAB, 100);
  EvFree(p);
  EvFree(nullptr);
}

// ---- small-block allocator ----

TEST(EvNanoTest, SizeClassesShareBlocks) {
  EvNanoMemAllocator nano;
  char* a = static_cast<char*>(nano.Alloc(1));
  char* b = static_cast<char*>(nano.Alloc(8));
  // Class 0 blocks are threaded in address order, 8 bytes apart.
  EXPECT_EQ(b, a + 8);
  char* c = static_cast<char*>(nano.Alloc(9));
  char* d = static_cast<char*>(nano.Alloc(16));
  EXPECT_EQ(d - c, 16);
  EXPECT_EQ(nano.GetAllocCount() - nano.GetFreeCount(), nano.GetInUseCount());
  nano.Free(b, 8);
  EXPECT_EQ(nano.Alloc(5), b);  // the freed block comes back first
  nano.Free(a, 1);
  nano.Free(b, 8);
  nano.Free(c, 9);
  nano.Free(d, 16);
}

TEST(EvNanoTest, BlocksPerChunk) {
  EXPECT_EQ(EvNanoMemAllocator::BlocksPerChunk(0), 64);
  EXPECT_EQ(EvNanoMemAllocator::BlocksPerChunk(511), 4);
  EXPECT_EQ(EvNanoMemAllocator::BlocksPerChunk(2047), 1);
  EXPECT_EQ(EvNanoMemAllocator::BlocksPerChunk(63), 32);  // 512-byte blocks
}

TEST(EvNanoTest, RecordClassKeepsItsOwnRecordInItsFirstChunk) {
  EvNanoMemAllocator nano;
  const int k = EvNanoMemAllocator::RecordClass();
  const size_t size = size_t(k + 1) * 8;
  ASSERT_GE(size, 2 * sizeof(void*));
  std::vector<void*> blocks;
  for (int i = 0; i < 63; i++) blocks.push_back(nano.Alloc(size));
  EXPECT_EQ(nano.GetChunkCount(), 1u);  // 63 of 64 left for callers
  blocks.push_back(nano.Alloc(size));
  EXPECT_EQ(nano.GetChunkCount(), 2u);
  for (void* p : blocks) nano.Free(p, size);
}

TEST(EvNanoTest, OtherClassesTakeTheirRecordFromTheRecordClass) {
  EvNanoMemAllocator nano;
  const size_t size = EvNanoMemAllocator::RecordClass() == 0 ? 16 : 8;
  std::vector<void*> blocks;
  for (int i = 0; i < 64; i++) blocks.push_back(nano.Alloc(size));
  // One chunk of our class, one of the record class.
  EXPECT_EQ(nano.GetChunkCount(), 2u);
  blocks.push_back(nano.Alloc(size));
  EXPECT_EQ(nano.GetChunkCount(), 3u);
  std::set<void*> unique(blocks.begin(), blocks.end());
  EXPECT_EQ(unique.size(), blocks.size());
  for (void* p : blocks) nano.Free(p, size);
}

TEST(EvNanoTest, LargestClassAndAlignment) {
  EvNanoMemAllocator nano;
  char* big = static_cast<char*>(nano.Alloc(16384));
  ASSERT_NE(big, nullptr);
  memset(big, 0x5A, 16384);
  EXPECT_TRUE(Aligned(big, 8));
  for (size_t n : {1u, 7u, 24u, 100u, 4096u, 9999u}) {
    void* p = nano.Alloc(n);
    EXPECT_TRUE(Aligned(p, 8)) << n;
    memset(p, 1, n);
    nano.Free(p, n);
  }
  nano.Free(big, 16384);
  nano.Free(nullptr, 8);
}

TEST(EvNanoTest, SizesOutsideTheClassesAssert) {
  EvNanoMemAllocator nano;
  EXPECT_NE(Thrown([&] { nano.Alloc(0); }).find("Assert: iIdx>=0 && iIdx<eChunkNumber\n"),
            std::string::npos);
  EXPECT_NE(Thrown([&] { nano.Alloc(16385); }).find("Assert: iIdx>=0 && iIdx<eChunkNumber\n"),
            std::string::npos);
}

TEST(EvNanoTest, ThreadsShareTheAllocator) {
  EvNanoMemAllocator nano;
  const int kThreads = 4;
  const int kBlocks = 2000;
  std::vector<std::vector<std::pair<unsigned char*, size_t>>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kBlocks; i++) {
        size_t n = size_t(1 + (i * 7 + t) % 200);
        unsigned char* p = static_cast<unsigned char*>(nano.Alloc(n));
        memset(p, t + 1, n);
        got[t].emplace_back(p, n);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<unsigned char*> all;
  for (int t = 0; t < kThreads; t++) {
    for (auto& [p, n] : got[t]) {
      all.insert(p);
      for (size_t i = 0; i < n; i++) ASSERT_EQ(p[i], t + 1);
    }
  }
  EXPECT_EQ(all.size(), size_t(kThreads * kBlocks));
  EXPECT_EQ(nano.GetInUseCount(), nano.GetAllocCount() - nano.GetFreeCount());
  for (int t = 0; t < kThreads; t++)
    for (auto& [p, n] : got[t]) nano.Free(p, n);
}

TEST(EvNanoTest, ProcessWideInstance) {
  EvNanoMemAllocator* a = EvNanoMemAllocator::GetInstance();
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(a, EvNanoMemAllocator::GetInstance());
}

// ---- memory manager ----

TEST(EvMemoryManagerTest, GuardedRoundTrip) {
  EXPECT_EQ(EvMemAlloc(0), nullptr);
  ASSERT_NE(EvMemoryManager::GetInstance(), nullptr);
  for (size_t n : {1u, 8u, 100u, 16120u, 16121u, 100000u}) {
    unsigned char* p = static_cast<unsigned char*>(EvMemAlloc(n));
    ASSERT_NE(p, nullptr) << n;
    EXPECT_TRUE(Aligned(p, 8)) << n;
    memset(p, 0x11, n);
    EvMemFree(p);
  }
  EvMemFree(nullptr);
}

TEST(EvMemoryManagerTest, SmallTotalsComeFromTheNanoAllocator) {
  EvMemoryManager* mm = EvMemoryManager::CreateInstance();
  EvNanoMemAllocator* nano = EvNanoMemAllocator::GetInstance();
  // Header and guard make a total of n + 264 bytes.
  const size_t largestNano = 16384 - EvMemoryManager::HEADER_SIZE - EvMemoryManager::GUARD_SIZE;
  uint32_t before = nano->GetAllocCount();
  void* small = mm->Alloc(largestNano);
  uint32_t afterSmall = nano->GetAllocCount();
  void* large = mm->Alloc(largestNano + 1);
  uint32_t afterLarge = nano->GetAllocCount();
  EXPECT_GE(afterSmall, before + 1);
  EXPECT_EQ(afterLarge, afterSmall);
  uint32_t frees = nano->GetFreeCount();
  mm->Free(small);
  EXPECT_EQ(nano->GetFreeCount(), frees + 1);
  mm->Free(large);
  EXPECT_EQ(nano->GetFreeCount(), frees + 1);
}

TEST(EvMemoryManagerTest, WritePastTheEndIsCaught) {
  for (size_t n : {10u, 20000u}) {
    unsigned char* p = static_cast<unsigned char*>(EvMemAlloc(n));
    p[n] = 0;  // one byte past the request, inside the guard
    EXPECT_NE(Thrown([&] { EvMemFree(p); }).find("Assert: bChecked==false\n"), std::string::npos);
    p[n] = 0xEE;  // mend the guard so the block can go back
    EvMemFree(p);
  }
  unsigned char* p = static_cast<unsigned char*>(EvMemAlloc(10));
  p[10 + 255] = 1;  // the last guard byte
  EXPECT_NE(Thrown([&] { EvMemFree(p); }).find("Assert: bChecked==false\n"), std::string::npos);
  p[10 + 255] = 0xEE;
  EvMemFree(p);
}

TEST(EvMemoryManagerTest, SettingsAreAccepted) {
  EvMemoryManager* mm = EvMemoryManager::CreateInstance();
  EXPECT_EQ(mm, EvMemoryManager::GetInstance());
  mm->SetMemBreak(123);
  mm->SetLeakBreak(true);
  mm->SetDumpMemLeak(true);
  mm->ReportLeaks();
  void* p = mm->Alloc(32, __FILE__, __LINE__);
  ASSERT_NE(p, nullptr);
  mm->Free(p, __FILE__, __LINE__);
}

// ---- reference-counted buffers and the command handlers ----

TEST(EvBufferTest, NewBufferHoldsItsDataAfterItself) {
  CBuffer* b = CBuffer_New(16);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetSize(), 16);
  EXPECT_EQ(static_cast<char*>(b->GetData()), reinterpret_cast<char*>(b) + sizeof(CBuffer));
  memset(b->GetData(), 0x33, 16);
  EXPECT_EQ(b->AddRef(), 2);
  EXPECT_EQ(b->Release(), 1);
  EXPECT_EQ(b->Release(), 0);  // frees the block
  EXPECT_EQ(CBuffer_New(-1), nullptr);
}

class EvBufferLogTest : public evtest::StartedBaseTest {
 protected:
  EvBufferLogTest() : StartedBaseTest("+[base.engine]\n[base]\nName=memtest\n") {}
};

TEST_F(EvBufferLogTest, ReleasingTooOftenIsLoggedAndFreesNothing) {
  char data[4] = {1, 2, 3, 4};
  CBuffer b(4, data);
  EXPECT_EQ(b.Release(), 0);
  EXPECT_TRUE(m_seen.empty());
  EXPECT_EQ(b.Release(), -1);
  ASSERT_EQ(m_seen.size(), 1u);
  EXPECT_EQ(m_seen[0].m_priority, EV_LOG_ERRO);
  EXPECT_EQ(m_seen[0].m_message, "Bad use of memory block : Unexpected memory release!");
  EXPECT_EQ(data[3], 4);
  EXPECT_EQ(b.GetData(), data);
}

TEST(EvMemoryCommandTest, DumpHandlersWriteNothingAndSucceed) {
  std::vector<EvLogEvent> seen;
  SmartPtr<EvLog> log(new EvLog("out"));
  log->AddOutput(SmartPtr<EvLogOutput>(new EventCapture(&seen)));
  EXPECT_TRUE(EvMemoryDumpCommand(nullptr, log));
  EXPECT_TRUE(EvMemoryDumpCompressedCommand(nullptr, log));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(log.GetRefCount(), 1);  // the handlers' copies are gone
}

}  // namespace
