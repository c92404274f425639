// The general heap: small requests (1-255 bytes) from 64 KB pages cut into
// 33 size classes, medium requests (256-32,767 bytes) by best-block
// allocation with splitting and merging inside 64 KB pages, large requests
// with a page each, on top of the C run-time heap. A tag byte in front of
// every block tells its class; freeing or sizing a block without a known tag
// (a foreign pointer, a second free) changes nothing and logs the caller's
// call stack on the root category. A request the C run-time heap cannot
// serve gives null and one log line. The free functions wrap one
// process-wide heap under a spin lock; EvHeap itself does not lock.
#pragma once

#include <cstddef>
#include <cstdint>

class EvHeap {
 public:
  enum : uint8_t { TAG_SMALL = 0xAA, TAG_MEDIUM = 0xBB, TAG_LARGE = 0xCC, TAG_FREED = 0xDD };
  enum {
    PAGE_SIZE = 65512,          // 65,536 less the page header of the original layout
    SMALL_CLASSES = 33,
    SMALL_LIMIT = 256,          // below: small
    LARGE_LIMIT = 32768,        // from here: large
    MEDIUM_MIN_REST = 288,      // a smaller rest is not split off
  };

  struct Page;
  struct MediumBlock;

  // Takes the first small page; no page is an assertion ("smallCurPage").
  EvHeap();
  // Frees every page, the swap page and the reserve block.
  ~EvHeap() noexcept(false);
  EvHeap(const EvHeap&) = delete;
  EvHeap& operator=(const EvHeap&) = delete;

  // Null (and a log line) for 0 and when the C run-time heap has nothing left.
  void* Allocate(size_t n);
  void Free(void* p);
  // True when the byte before the block is one of the three block tags.
  static bool HasBlockTag(const void* p);
  // The usable size; 0 for null and for a block the heap did not hand out.
  size_t Msize(void* p);
  // A 16-byte aligned block straight from the C run-time heap; freed with
  // EvHeapFree16 or EvHeapAlignedFree.
  void* Allocate16(size_t n);
  // One information line per page on the root category.
  void Dump();
  // Takes the reserve block when there is none (1 GB, halved until it is had).
  void AllocDefragBlock();

  int GetPagesAllocated() const { return m_pagesAllocated; }
  int GetPageRequests() const { return m_pageRequests; }
  int GetOsAllocations() const { return m_osAllocations; }
  int GetRunningAllocations() const { return m_runningAllocations; }
  size_t GetDefragBlockSize() const { return m_defragSize; }
  bool HasSwapPage() const { return m_swapPage != nullptr; }
  // Pages by use, for the dump and for tests.
  int CountSmallUsedPages() const;
  int CountMediumFreePages() const;
  int CountMediumUsedPages() const;
  int CountLargePages() const;
  // The free blocks of the medium page holding the block, head first (sizes
  // with their headers); -1 when it is not a medium block.
  int MediumFreeBlocks(void* block, size_t* sizes, int max) const;
  const Page* SmallCurrentPage() const { return m_smallCurPage; }
  static const uint8_t* PageData(const Page* page);
  static size_t MediumHeaderSize();

  // The C run-time allocation the heap stands on; tests make it fail.
  typedef void* (*SystemAlloc)(size_t);
  typedef void (*SystemFree)(void*);
  static void SetSystemAllocator(SystemAlloc alloc, SystemFree free);

 private:
  void* AllocateSmall(size_t n);
  void* AllocateMedium(size_t n);
  void* AllocateLarge(size_t n);
  void FreeSmall(uint8_t* p);
  void FreeMedium(uint8_t* p);
  void FreeLarge(uint8_t* p);
  Page* NewPage(size_t bytes);
  void FreePage(Page* page);
  // The C run-time heap with one retry after giving up the reserve block.
  void* SystemAllocate(size_t bytes);
  void ReportInvalid(const char* format);
  void RemoveFreePage(Page* page);
  void AppendFreePage(Page* page);

  uint8_t* m_smallFree[SMALL_CLASSES];
  Page* m_smallCurPage;
  uint32_t m_smallOffset;
  Page* m_smallUsedPages;
  Page* m_mediumFirstFreePage;
  Page* m_mediumLastFreePage;
  Page* m_mediumUsedPages;
  Page* m_largePages;
  Page* m_swapPage;
  int m_pagesAllocated;
  uint32_t m_pageSize;
  int m_pageRequests;
  int m_osAllocations;
  int m_runningAllocations;
  void* m_defragBlock;
  size_t m_defragSize;
};

// Number, smallest, largest and total size.
struct EvHeapStats {
  int32_t number;
  int32_t minimum;
  int32_t maximum;
  int64_t total;
};

void EvHeapInit();
void EvHeapShutdown();
// The process-wide heap, or null.
EvHeap* EvHeapGet();
void* EvHeapAlloc(size_t size);
void EvHeapFree(void* block);
void* EvHeapAlloc16(size_t size);
void EvHeapFree16(void* block);
void* EvHeapClearedAlloc(size_t size);
char* EvHeapCopyString(const char* text);
// Frees a block of Allocate16 without the heap or its lock.
void EvHeapAlignedFree(void* block);
EvHeapStats EvHeapGetStats();
void EvHeapGetFrameStats(EvHeapStats* allocations, EvHeapStats* frees);
void EvHeapClearFrameStats();
void EvHeapAllocDefragBlock();
