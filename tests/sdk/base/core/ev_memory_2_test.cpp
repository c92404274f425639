#include "base/core/ev_memory_2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sdk/base/base_test_support.h"

namespace {

// The C run-time heap as the tests want it: refusing blocks above a limit,
// and remembering the blocks it gave.
size_t g_limit = SIZE_MAX;
std::vector<uintptr_t> g_given;
void* LimitedAlloc(size_t n) {
  if (n > g_limit) return nullptr;
  void* p = malloc(n);
  g_given.push_back(reinterpret_cast<uintptr_t>(p));
  return p;
}

class HeapTest : public evtest::StartedBaseTest {
 protected:
  HeapTest() : StartedBaseTest("+[base.engine]\n[base]\nName=heaptest\n") {}
  void SetUp() override {
    StartedBaseTest::SetUp();
    g_limit = SIZE_MAX;
    g_given.clear();
    EvHeap::SetSystemAllocator(LimitedAlloc, free);
    m_heap.reset(new EvHeap());
  }
  void TearDown() override {
    m_heap.reset();
    EvHeap::SetSystemAllocator(nullptr, nullptr);
    StartedBaseTest::TearDown();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const EvLogEvent& e : m_seen) out.push_back(e.m_message);
    return out;
  }
  static size_t Round8(size_t n) { return (n + 7) / 8 * 8; }

  std::unique_ptr<EvHeap> m_heap;
};

struct SizeCase {
  size_t request;
  size_t usable;
  const char* kind;   // small, medium or large
};

class HeapSizeTest : public HeapTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HeapSizeTest, EachRequestGetsItsClassAndUsableSize) {
  const SizeCase& c = GetParam();
  uint8_t* p = static_cast<uint8_t*>(m_heap->Allocate(c.request));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(m_heap->Msize(p), c.usable) << c.request;
  const std::string kind = c.kind;
  uint8_t tag = kind == "small" ? EvHeap::TAG_SMALL : kind == "medium" ? EvHeap::TAG_MEDIUM : EvHeap::TAG_LARGE;
  EXPECT_EQ(p[-1], tag) << c.request;
  memset(p, 0x5A, c.usable);  // the whole usable size is the caller's
  EXPECT_EQ(m_heap->GetRunningAllocations(), 1);
  m_heap->Free(p);
  // A large block goes back to the run-time heap, so only pooled blocks can be looked at after the free.
  if (kind != "large") {
    EXPECT_EQ(p[-1], EvHeap::TAG_FREED);
  }
  EXPECT_EQ(m_heap->GetRunningAllocations(), 0);
  EXPECT_TRUE(m_seen.empty());
}

// Small: 8c + 6 bytes for class c; medium: rounded to 8; large: as asked.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HeapSizeTest,
    ::testing::Values(SizeCase{1, 6, "small"}, SizeCase{6, 6, "small"}, SizeCase{7, 14, "small"},
                      SizeCase{10, 14, "small"}, SizeCase{14, 14, "small"}, SizeCase{15, 22, "small"},
                      SizeCase{255, 262, "small"}, SizeCase{256, 256, "medium"},
                      SizeCase{300, 304, "medium"}, SizeCase{32767, 32768, "medium"},
                      SizeCase{32768, 32768, "large"}, SizeCase{100000, 100000, "large"}));

TEST_F(HeapTest, ZeroBytesGiveNothing) {
  EXPECT_EQ(m_heap->Allocate(0), nullptr);
  EXPECT_EQ(m_heap->Allocate16(0), nullptr);
  EXPECT_EQ(EvHeapAlloc(0), nullptr);
  EXPECT_EQ(EvHeapAlloc16(0), nullptr);
  EXPECT_EQ(EvHeapClearedAlloc(0), nullptr);
  EXPECT_EQ(m_heap->GetRunningAllocations(), 0);
  // Not an error: nothing is logged.
  EXPECT_TRUE(m_seen.empty());
  EXPECT_EQ(m_heap->Msize(nullptr), 0u);
  m_heap->Free(nullptr);
  EXPECT_TRUE(m_seen.empty());
}

TEST_F(HeapTest, SmallBlocksAreCutInOrderAndReusedFromTheirClassList) {
  const uint8_t* data = EvHeap::PageData(m_heap->SmallCurrentPage());
  uint8_t* a = static_cast<uint8_t*>(m_heap->Allocate(10));
  uint8_t* b = static_cast<uint8_t*>(m_heap->Allocate(3));
  EXPECT_EQ(a - data, 8);                       // 6-byte offset and the 2-byte header
  EXPECT_EQ(b - a, 14 + 2);                     // a's 14 bytes, then b's header
  EXPECT_EQ(a[-2], 1);                          // class 1
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
  m_heap->Free(a);
  uint8_t* c = static_cast<uint8_t*>(m_heap->Allocate(12));  // class 1 again
  EXPECT_EQ(c, a);
  EXPECT_EQ(c[-1], EvHeap::TAG_SMALL);
  uint8_t* d = static_cast<uint8_t*>(m_heap->Allocate(12));
  EXPECT_NE(d, a);
}

TEST_F(HeapTest, AFullSmallPageMovesToTheUsedPages) {
  // 262-byte blocks take 264 bytes each: 248 fit in one page's 65,512 bytes.
  int perPage = (EvHeap::PAGE_SIZE - 6) / 264;
  for (int i = 0; i < perPage; ++i) ASSERT_NE(m_heap->Allocate(255), nullptr);
  EXPECT_EQ(m_heap->CountSmallUsedPages(), 0);
  const EvHeap::Page* first = m_heap->SmallCurrentPage();
  uint8_t* next = static_cast<uint8_t*>(m_heap->Allocate(255));
  EXPECT_EQ(m_heap->CountSmallUsedPages(), 1);
  EXPECT_NE(m_heap->SmallCurrentPage(), first);
  EXPECT_EQ(next - EvHeap::PageData(m_heap->SmallCurrentPage()), 8);
}

TEST_F(HeapTest, AMediumRequestOnAFreshPageTakesTheEndOfItsFreeBlock) {
  uint8_t* p = static_cast<uint8_t*>(m_heap->Allocate(300));
  const size_t header = EvHeap::MediumHeaderSize();
  const size_t needed = Round8(300) + header;
  size_t sizes[4] = {0};
  ASSERT_EQ(m_heap->MediumFreeBlocks(p, sizes, 4), 1);
  EXPECT_EQ(sizes[0], EvHeap::PAGE_SIZE - needed);
  EXPECT_EQ(m_heap->CountMediumFreePages(), 1);
  // The block sits at the very end of the page's data.
  uint8_t* second = static_cast<uint8_t*>(m_heap->Allocate(300));
  EXPECT_EQ(p - second, static_cast<ptrdiff_t>(needed));
}

TEST_F(HeapTest, ARequestLeavingLessThan288BytesTakesTheWholeBlock) {
  const size_t header = EvHeap::MediumHeaderSize();
  void* a = m_heap->Allocate(32000);
  void* b = m_heap->Allocate(32000);
  size_t rest = EvHeap::PAGE_SIZE - 2 * (32000 + header);
  // Asking for less than the rest but more than the rest less 288.
  size_t ask = rest - header - 100;
  uint8_t* c = static_cast<uint8_t*>(m_heap->Allocate(ask));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(m_heap->Msize(c), rest - header);
  EXPECT_EQ(m_heap->CountMediumUsedPages(), 1);
  EXPECT_EQ(m_heap->CountMediumFreePages(), 0);
  // A free brings the page back among those with room.
  m_heap->Free(b);
  EXPECT_EQ(m_heap->CountMediumUsedPages(), 0);
  EXPECT_EQ(m_heap->CountMediumFreePages(), 1);
  size_t sizes[4] = {0};
  EXPECT_EQ(m_heap->MediumFreeBlocks(a, sizes, 4), 1);
  EXPECT_EQ(sizes[0], 32000 + header);
}

TEST_F(HeapTest, FreedNeighboursMergeIntoOneBlockAtTheHeadOfTheList) {
  const size_t header = EvHeap::MediumHeaderSize();
  void* keep = m_heap->Allocate(1000);
  void* b1 = m_heap->Allocate(2000);
  void* b2 = m_heap->Allocate(3000);
  void* b3 = m_heap->Allocate(4000);
  m_heap->Free(b2);
  size_t sizes[8] = {0};
  EXPECT_EQ(m_heap->MediumFreeBlocks(keep, sizes, 8), 2);
  m_heap->Free(b1);
  m_heap->Free(b3);
  ASSERT_EQ(m_heap->MediumFreeBlocks(keep, sizes, 8), 1);
  EXPECT_EQ(sizes[0], EvHeap::PAGE_SIZE - (Round8(1000) + header));
  // The merged space serves a request as large as all three.
  void* big = m_heap->Allocate(2000 + 3000 + 4000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(m_heap->CountMediumFreePages(), 1);
}

TEST_F(HeapTest, LargeBlocksHaveAPageEachAndAStandardPageIsKeptForReuse) {
  void* a = m_heap->Allocate(40000);
  EXPECT_EQ(m_heap->CountLargePages(), 1);
  EXPECT_EQ(m_heap->Msize(a), 40000u);
  int pages = m_heap->GetPagesAllocated();
  m_heap->Free(a);
  EXPECT_EQ(m_heap->CountLargePages(), 0);
  EXPECT_EQ(m_heap->GetPagesAllocated(), pages - 1);
  EXPECT_FALSE(m_heap->HasSwapPage()) << "a page of another size goes back at once";
  // A large block of 65,504 bytes has a page of exactly the standard size.
  void* b = m_heap->Allocate(EvHeap::PAGE_SIZE - 8);
  m_heap->Free(b);
  EXPECT_TRUE(m_heap->HasSwapPage());
  int fromSystem = m_heap->GetOsAllocations();
  ASSERT_NE(m_heap->Allocate(400), nullptr);  // the first medium page
  EXPECT_EQ(m_heap->GetOsAllocations(), fromSystem);
  EXPECT_FALSE(m_heap->HasSwapPage());
}

TEST_F(HeapTest, ASecondFreeIsReportedWithTheCallStackAndChangesNothing) {
  void* small = m_heap->Allocate(20);
  void* medium = m_heap->Allocate(500);
  m_heap->Free(small);
  m_heap->Free(medium);
  int running = m_heap->GetRunningAllocations();
  m_seen.clear();
  m_heap->Free(small);
  m_heap->Free(medium);
  EXPECT_EQ(m_heap->GetRunningAllocations(), running);
  std::vector<std::string> lines = Messages();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("EvHeap::Free: invalid memory block (", 0), 0u) << line;
    EXPECT_EQ(line.back(), ')') << line;
    EXPECT_EQ(m_seen[0].m_priority, EV_LOG_ERRO);
  }
  // The class list is still sound: two allocations give two blocks.
  void* x = m_heap->Allocate(20);
  void* y = m_heap->Allocate(20);
  EXPECT_EQ(x, small);
  EXPECT_NE(y, x);
}

TEST_F(HeapTest, AForeignPointerIsReportedAndNeverFreed) {
  alignas(16) uint8_t buffer[64];
  memset(buffer, 0x11, sizeof buffer);
  m_heap->Free(buffer + 16);
  EXPECT_EQ(m_heap->Msize(buffer + 16), 0u);
  std::vector<std::string> lines = Messages();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("EvHeap::Free: invalid memory block (", 0), 0u);
  EXPECT_EQ(lines[1].rfind("EvHeap::Msize: invalid memory block (", 0), 0u);
  EXPECT_EQ(buffer[15], 0x11);
  // A small tag with an impossible class.
  buffer[30] = 40;
  buffer[31] = EvHeap::TAG_SMALL;
  m_seen.clear();
  m_heap->Free(buffer + 32);
  EXPECT_EQ(Messages(), std::vector<std::string>{"SmallFree: invalid memory block"});
  EXPECT_EQ(buffer[31], EvHeap::TAG_SMALL);
}

TEST_F(HeapTest, AlignedBlocksKeepRoomForTheirStartBeforeThem) {
  for (size_t n : {1u, 15u, 16u, 100u, 4000u}) {
    g_given.clear();
    uint8_t* p = static_cast<uint8_t*>(m_heap->Allocate16(n));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(g_given.size(), 1u);
    uintptr_t start = g_given[0];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_GE(reinterpret_cast<uintptr_t>(p) - start, sizeof(void*));
    EXPECT_LE(reinterpret_cast<uintptr_t>(p) + n, start + n + 16 + sizeof(void*));
    void* stored = nullptr;
    memcpy(&stored, p - sizeof(void*), sizeof stored);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stored), start);
    EvHeapAlignedFree(p);
  }
}

TEST_F(HeapTest, WhenTheSystemRunsDryTheReserveIsGivenUpOnceThenNothing) {
  g_limit = 4u << 20;
  m_heap->AllocDefragBlock();
  EXPECT_EQ(m_heap->GetDefragBlockSize(), size_t(4) << 20);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Allocated a 4 mb defrag block\n"});
  m_seen.clear();
  EXPECT_EQ(m_heap->Allocate(8u << 20), nullptr);
  std::vector<std::string> lines = Messages();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Freeing defragBlock on alloc of ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "Allocated a 4 mb defrag block\n");
  EXPECT_EQ(lines[2].rfind("malloc failure for ", 0), 0u) << lines[2];
  EXPECT_EQ(m_seen[2].m_priority, EV_LOG_ERRO);
  EXPECT_EQ(m_heap->GetRunningAllocations(), 0);
  // With the reserve given back a request that fits succeeds again.
  g_limit = 6u << 20;
  EXPECT_NE(m_heap->Allocate(5u << 20), nullptr);
}

TEST_F(HeapTest, RequestsBeyondAnyHeapGiveNothingAndOneLine) {
  EXPECT_EQ(m_heap->Allocate(SIZE_MAX - 4), nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"malloc failure for 2147483647"});
  m_seen.clear();
  g_limit = 1000;
  EXPECT_EQ(m_heap->Allocate(2000), nullptr);  // a medium page cannot be had
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(HeapTest, AHeapWithoutItsFirstPageIsAnAssertion) {
  g_limit = 1000;
  std::string text = evtest::Thrown([] { EvHeap heap; });
  EXPECT_NE(text.find("Assert: smallCurPage\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ev_memory_2"), std::string::npos) << text;
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("malloc failure for ", 0), 0u) << Messages()[0];
}

TEST_F(HeapTest, TheDumpNamesEveryPageByItsUse) {
  m_heap->Allocate(40000);
  m_heap->Allocate(400);
  m_seen.clear();
  m_heap->Dump();
  std::vector<std::string> lines = Messages();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("(small heap active page)\n"), std::string::npos);
  EXPECT_NE(lines[1].find("bytes 65512     (partially used by medium heap)\n"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("bytes 40008     (fully used by large heap)\n"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "pages allocated : 3\n");
}

// ---- the process-wide heap --------------------------------------------------------

class HeapGlobalTest : public evtest::StartedBaseTest {
 protected:
  HeapGlobalTest() : StartedBaseTest("+[base.engine]\n[base]\nName=heaptest\n") {}
  void SetUp() override {
    StartedBaseTest::SetUp();
    if (EvHeapGet()) EvHeapShutdown();
    EvHeapInit();
  }
  void TearDown() override {
    if (EvHeapGet()) EvHeapShutdown();
    StartedBaseTest::TearDown();
  }
};

TEST_F(HeapGlobalTest, StatisticsFollowAllocationsAndFrees) {
  EvHeapStats before = EvHeapGetStats();
  void* a = EvHeapAlloc(10);    // 14 usable
  void* b = EvHeapAlloc(300);   // 304 usable
  EXPECT_EQ(EvHeapAlloc(0), nullptr);
  EvHeapStats totals = EvHeapGetStats();
  EXPECT_EQ(totals.number, before.number + 2);
  EXPECT_EQ(totals.total, before.total + 14 + 304);
  EXPECT_LE(totals.minimum, 14);
  EXPECT_GE(totals.maximum, 304);
  EvHeapFree(a);
  EvHeapStats allocs, frees;
  EvHeapGetFrameStats(&allocs, &frees);
  EXPECT_EQ(allocs.number, 2);
  EXPECT_EQ(allocs.minimum, 14);
  EXPECT_EQ(allocs.maximum, 304);
  EXPECT_EQ(allocs.total, 318);
  EXPECT_EQ(frees.number, 1);
  EXPECT_EQ(frees.minimum, 14);
  EXPECT_EQ(frees.total, 14);
  EXPECT_EQ(EvHeapGetStats().total, before.total + 304);
  EvHeapClearFrameStats();
  EvHeapGetFrameStats(&allocs, &frees);
  EXPECT_EQ(allocs.number, 0);
  EXPECT_EQ(allocs.minimum, 268435455);
  EXPECT_EQ(allocs.maximum, -1);
  EvHeapFree(b);
}

TEST_F(HeapGlobalTest, AForeignFreeLeavesTheStatisticsAlone) {
  alignas(16) uint8_t buffer[32];
  memset(buffer, 0, sizeof buffer);
  EvHeapStats before = EvHeapGetStats();
  EvHeapFree(buffer + 16);
  EvHeapStats after = EvHeapGetStats();
  EXPECT_EQ(after.number, before.number);
  EXPECT_EQ(after.total, before.total);
  ASSERT_EQ(m_seen.size(), 1u);
  EXPECT_EQ(m_seen[0].m_message.rfind("EvHeap::Free: invalid memory block (", 0), 0u);
}

TEST_F(HeapGlobalTest, HelpersAndTheirAssertions) {
  char* copy = EvHeapCopyString("heap text");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "heap text");
  EvHeapFree(copy);
  uint8_t* zeros = static_cast<uint8_t*>(EvHeapClearedAlloc(100));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(zeros[i], 0);
  EvHeapFree(zeros);
  void* aligned = EvHeapAlloc16(64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 16, 0u);
  EXPECT_EQ(EvHeapAlloc16(0), nullptr);
  std::string text = evtest::Thrown([aligned] { EvHeapFree16(static_cast<uint8_t*>(aligned) + 4); });
  EXPECT_NE(text.find("Assert: ( ((int)ptr) & 15) == 0"), std::string::npos) << text;
  EvHeapFree16(aligned);
  text = evtest::Thrown([] { EvHeapInit(); });
  EXPECT_NE(text.find("Assert: mem_heap==NULL"), std::string::npos) << text;
  EvHeapShutdown();
  text = evtest::Thrown([] { EvHeapShutdown(); });
  EXPECT_NE(text.find("Assert: mem_heap!=NULL"), std::string::npos) << text;
  // Without a heap the C run-time heap serves.
  void* plain = EvHeapAlloc(24);
  ASSERT_NE(plain, nullptr);
  EvHeapFree(plain);
}

}  // namespace
