#include "base/core/ev_memory_2.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_spinlock.h"

#define EV_HEAP_CHECK(expr) ((expr) ? (void)0 : EvAssertFailed(#expr, "ev_memory_2", __LINE__))
// The same with the text the heap's reports have always used for the condition.
#define EV_HEAP_CHECK_TEXT(expr, text) ((expr) ? (void)0 : EvAssertFailed(text, "ev_memory_2", __LINE__))

struct EvHeap::Page {
  uint8_t* data;
  uint32_t dataSize;
  Page* next;
  Page* prev;
  uint32_t largestFree;
  MediumBlock* firstFree;
};

// The tag is the header's last byte, just before the caller's bytes.
struct EvHeap::MediumBlock {
  Page* page;
  MediumBlock* prev;
  MediumBlock* next;
  MediumBlock* prevFree;
  MediumBlock* nextFree;
  uint32_t size;
  uint8_t freeBlock;
  uint8_t reserved[2];
  uint8_t tag;
};

static_assert(sizeof(EvHeap::MediumBlock) % 8 == 0, "medium blocks keep 8-byte alignment");

namespace {

EvHeap::SystemAlloc s_systemAlloc = malloc;
EvHeap::SystemFree s_systemFree = free;

const size_t kMediumHeader = sizeof(EvHeap::MediumBlock);
const size_t kPageHeader = (sizeof(EvHeap::Page) + 7) & ~size_t(7);

size_t Round8(size_t n) { return (n + 7) & ~size_t(7); }

int ClampInt(size_t n) { return n > size_t(INT_MAX) ? INT_MAX : static_cast<int>(n); }

ev_base::EvLog* RootLog() {
  EvBase* base = g_pEvHeapBase ? g_pEvHeapBase : g_pEvBase;
  return base ? base->GetRootLog() : nullptr;
}

// A free small block links to the next through its first bytes. Class 0
// holds only 6 bytes, so the link keeps the low 48 bits of the address,
// which is all a user-space address has here.
const int kLinkBytes = 6;
bool FitsLink(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> (8 * kLinkBytes)) == 0; }
void SetLink(uint8_t* block, const uint8_t* next) {
  uint64_t v = reinterpret_cast<uintptr_t>(next);
  for (int i = 0; i < kLinkBytes; ++i) block[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint8_t* GetLink(const uint8_t* block) {
  uint64_t v = 0;
  for (int i = 0; i < kLinkBytes; ++i) v |= uint64_t(block[i]) << (8 * i);
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(v));
}

// A large page keeps its address in the first 7 bytes of its data; the 8th is the tag.
void SetLargeOwner(uint8_t* data, const void* page) {
  uint64_t v = reinterpret_cast<uintptr_t>(page);
  for (int i = 0; i < 7; ++i) data[i] = static_cast<uint8_t>(v >> (8 * i));
}
EvHeap::Page* GetLargeOwner(const uint8_t* data) {
  uint64_t v = 0;
  for (int i = 0; i < 7; ++i) v |= uint64_t(data[i]) << (8 * i);
  return reinterpret_cast<EvHeap::Page*>(static_cast<uintptr_t>(v));
}

void PushFront(EvHeap::Page*& head, EvHeap::Page* page) {
  page->prev = nullptr;
  page->next = head;
  if (head) head->prev = page;
  head = page;
}

void Unlink(EvHeap::Page*& head, EvHeap::Page* page) {
  if (page->prev)
    page->prev->next = page->next;
  else
    head = page->next;
  if (page->next) page->next->prev = page->prev;
  page->next = page->prev = nullptr;
}

int CountList(const EvHeap::Page* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

}  // namespace

void EvHeap::SetSystemAllocator(SystemAlloc alloc, SystemFree freeFn) {
  s_systemAlloc = alloc ? alloc : malloc;
  s_systemFree = freeFn ? freeFn : free;
}

bool EvHeap::HasBlockTag(const void* p) {
  if (!p) return false;
  uint8_t tag = static_cast<const uint8_t*>(p)[-1];
  return tag == TAG_SMALL || tag == TAG_MEDIUM || tag == TAG_LARGE;
}

const uint8_t* EvHeap::PageData(const Page* page) { return page ? page->data : nullptr; }
size_t EvHeap::MediumHeaderSize() { return kMediumHeader; }

// ---- life --------------------------------------------------------------------

EvHeap::EvHeap()
    : m_smallCurPage(nullptr),
      m_smallOffset(6),
      m_smallUsedPages(nullptr),
      m_mediumFirstFreePage(nullptr),
      m_mediumLastFreePage(nullptr),
      m_mediumUsedPages(nullptr),
      m_largePages(nullptr),
      m_swapPage(nullptr),
      m_pagesAllocated(0),
      m_pageSize(PAGE_SIZE),
      m_pageRequests(0),
      m_osAllocations(0),
      m_runningAllocations(0),
      m_defragBlock(nullptr),
      m_defragSize(0) {
  memset(m_smallFree, 0, sizeof m_smallFree);
  m_smallCurPage = NewPage(m_pageSize);
  EV_HEAP_CHECK_TEXT(m_smallCurPage, "smallCurPage");
}

EvHeap::~EvHeap() noexcept(false) {
  Page* lists[] = {m_smallUsedPages, m_largePages, m_mediumFirstFreePage, m_mediumUsedPages};
  if (m_smallCurPage) FreePage(m_smallCurPage);
  for (Page* head : lists) {
    while (head) {
      Page* next = head->next;
      FreePage(head);
      head = next;
    }
  }
  if (m_swapPage) s_systemFree(m_swapPage);
  if (m_defragBlock) s_systemFree(m_defragBlock);
  m_smallCurPage = m_smallUsedPages = m_largePages = nullptr;
  m_mediumFirstFreePage = m_mediumLastFreePage = m_mediumUsedPages = m_swapPage = nullptr;
  m_defragBlock = nullptr;
  EV_HEAP_CHECK_TEXT(m_pagesAllocated == 0, "pagesAllocated == 0");
}

// ---- pages -------------------------------------------------------------------

void* EvHeap::SystemAllocate(size_t bytes) {
  void* p = s_systemAlloc(bytes);
  if (p) return p;
  if (m_defragBlock) {
    if (ev_base::EvLog* log = RootLog()) log->Info("Freeing defragBlock on alloc of %i.\n", ClampInt(bytes));
    s_systemFree(m_defragBlock);
    m_defragBlock = nullptr;
    m_defragSize = 0;
    p = s_systemAlloc(bytes);
    AllocDefragBlock();
    if (p) return p;
  }
  if (ev_base::EvLog* log = RootLog()) log->Error("malloc failure for %i", ClampInt(bytes));
  return nullptr;
}

void EvHeap::AllocDefragBlock() {
  if (m_defragBlock) return;
  for (size_t size = size_t(1) << 30; size >= 1; size /= 2) {
    m_defragBlock = s_systemAlloc(size);
    if (m_defragBlock) {
      m_defragSize = size;
      break;
    }
  }
  if (!m_defragBlock) return;
  if (ev_base::EvLog* log = RootLog())
    log->Info("Allocated a %i mb defrag block\n", static_cast<int>(m_defragSize >> 20));
}

EvHeap::Page* EvHeap::NewPage(size_t bytes) {
  ++m_pageRequests;
  Page* page = nullptr;
  if (m_swapPage && m_swapPage->dataSize == bytes) {
    page = m_swapPage;
    m_swapPage = nullptr;
  } else {
    if (bytes > SIZE_MAX - kPageHeader - 8) {
      if (ev_base::EvLog* log = RootLog()) log->Error("malloc failure for %i", ClampInt(bytes));
      return nullptr;
    }
    uint8_t* raw = static_cast<uint8_t*>(SystemAllocate(kPageHeader + bytes + 7));
    if (!raw) return nullptr;
    ++m_osAllocations;
    page = reinterpret_cast<Page*>(raw);
    uintptr_t data = (reinterpret_cast<uintptr_t>(raw) + kPageHeader + 7) & ~uintptr_t(7);
    page->data = reinterpret_cast<uint8_t*>(data);
    page->dataSize = static_cast<uint32_t>(bytes);
  }
  page->next = page->prev = nullptr;
  page->firstFree = nullptr;
  page->largestFree = 0;
  ++m_pagesAllocated;
  return page;
}

void EvHeap::FreePage(Page* page) {
  --m_pagesAllocated;
  if (page->dataSize == m_pageSize && !m_swapPage)
    m_swapPage = page;
  else
    s_systemFree(page);
}

// ---- allocation ----------------------------------------------------------------

void* EvHeap::Allocate(size_t n) {
  if (n == 0) return nullptr;
  ++m_runningAllocations;
  void* p = n < SMALL_LIMIT ? AllocateSmall(n) : n >= LARGE_LIMIT ? AllocateLarge(n) : AllocateMedium(n);
  if (!p) --m_runningAllocations;
  return p;
}

void* EvHeap::AllocateSmall(size_t n) {
  if (n < 4) n = 4;
  size_t u = Round8(n + 2) - 2;
  size_t c = u / 8;
  if (uint8_t* block = m_smallFree[c]) {
    m_smallFree[c] = GetLink(block);
    block[-1] = TAG_SMALL;
    return block;
  }
  if (u >= m_pageSize - m_smallOffset) {
    Page* page = NewPage(m_pageSize);
    if (!page) return nullptr;
    PushFront(m_smallUsedPages, m_smallCurPage);
    m_smallCurPage = page;
    m_smallOffset = 6;
  }
  uint8_t* at = m_smallCurPage->data + m_smallOffset;
  at[0] = static_cast<uint8_t>(c);
  at[1] = TAG_SMALL;
  m_smallOffset += static_cast<uint32_t>(u + 2);
  return at + 2;
}

void* EvHeap::AllocateMedium(size_t n) {
  const uint32_t needed = static_cast<uint32_t>(Round8(n) + kMediumHeader);
  Page* p = m_mediumFirstFreePage;
  while (p && p->largestFree < needed) p = p->next;
  if (!p) {
    p = NewPage(m_pageSize);
    if (!p) return nullptr;
    if (m_mediumFirstFreePage) {
      p->next = m_mediumFirstFreePage;
      m_mediumFirstFreePage->prev = p;
    } else {
      m_mediumLastFreePage = p;
    }
    m_mediumFirstFreePage = p;
    MediumBlock* whole = reinterpret_cast<MediumBlock*>(p->data);
    memset(whole, 0, kMediumHeader);
    whole->page = p;
    whole->size = p->dataSize & ~uint32_t(7);
    whole->freeBlock = 1;
    p->firstFree = whole;
    p->largestFree = whole->size;
  }
  MediumBlock* best = p->firstFree;
  EV_HEAP_CHECK(best);
  EV_HEAP_CHECK(best->size == p->largestFree);
  EV_HEAP_CHECK_TEXT(best->size >= needed, "best->size >= sizeNeeded");
  MediumBlock* block;
  if (best->size >= needed + MEDIUM_MIN_REST) {
    // Cut from the end, so the free block keeps its place and its links.
    block = reinterpret_cast<MediumBlock*>(reinterpret_cast<uint8_t*>(best) + best->size - needed);
    memset(block, 0, kMediumHeader);
    block->page = p;
    block->size = needed;
    block->prev = best;
    block->next = best->next;
    if (best->next) best->next->prev = block;
    best->next = block;
    best->size -= needed;
    p->largestFree = best->size;
  } else {
    block = best;
    p->firstFree = best->nextFree;
    if (p->firstFree) p->firstFree->prevFree = nullptr;
    best->prevFree = best->nextFree = nullptr;
    best->freeBlock = 0;
    p->largestFree = 0;
  }
  block->freeBlock = 0;
  block->tag = TAG_MEDIUM;
  if (p->largestFree < MEDIUM_MIN_REST) {
    RemoveFreePage(p);
    PushFront(m_mediumUsedPages, p);
  } else if (p != m_mediumFirstFreePage) {
    // The pages before it move to the end, keeping their order.
    EV_HEAP_CHECK_TEXT(m_mediumLastFreePage, "mediumLastFreePage");
    EV_HEAP_CHECK_TEXT(m_mediumFirstFreePage, "mediumFirstFreePage");
    EV_HEAP_CHECK(p->prev);
    Page* oldFirst = m_mediumFirstFreePage;
    Page* before = p->prev;
    before->next = nullptr;
    p->prev = nullptr;
    m_mediumLastFreePage->next = oldFirst;
    oldFirst->prev = m_mediumLastFreePage;
    m_mediumLastFreePage = before;
    m_mediumFirstFreePage = p;
  }
  return reinterpret_cast<uint8_t*>(block) + kMediumHeader;
}

void* EvHeap::AllocateLarge(size_t n) {
  if (n > SIZE_MAX - 8 - kPageHeader - 8) {
    if (ev_base::EvLog* log = RootLog()) log->Error("malloc failure for %i", ClampInt(n));
    return nullptr;
  }
  Page* p = NewPage(n + 8);
  if (!p) return nullptr;
  SetLargeOwner(p->data, p);
  p->data[7] = TAG_LARGE;
  PushFront(m_largePages, p);
  return p->data + 8;
}

void* EvHeap::Allocate16(size_t n) {
  if (n == 0) return nullptr;
  const size_t room = sizeof(void*);
  if (n > SIZE_MAX - 16 - room) {
    if (ev_base::EvLog* log = RootLog()) log->Error("malloc failure for %i", ClampInt(n));
    return nullptr;
  }
  uint8_t* raw = static_cast<uint8_t*>(SystemAllocate(n + 16 + room));
  if (!raw) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t result = (start + 15) & ~uintptr_t(15);
  if (result - start < room) result += 16;
  memcpy(reinterpret_cast<void*>(result - room), &raw, room);
  return reinterpret_cast<void*>(result);
}

// ---- release -------------------------------------------------------------------

void EvHeap::ReportInvalid(const char* format) {
  EvBase* base = g_pEvHeapBase ? g_pEvHeapBase : g_pEvBase;
  ev_base::EvLog* log = base ? base->GetRootLog() : nullptr;
  if (!log) return;
  log->Error(format, base->CallStackText(4));
}

void EvHeap::Free(void* pointer) {
  if (!pointer) return;
  uint8_t* p = static_cast<uint8_t*>(pointer);
  switch (p[-1]) {
    case TAG_SMALL:
      --m_runningAllocations;
      FreeSmall(p);
      return;
    case TAG_MEDIUM:
      --m_runningAllocations;
      FreeMedium(p);
      return;
    case TAG_LARGE:
      --m_runningAllocations;
      FreeLarge(p);
      return;
    default:
      ReportInvalid("EvHeap::Free: invalid memory block (%s)");
      return;
  }
}

void EvHeap::FreeSmall(uint8_t* p) {
  uint8_t c = p[-2];
  if (c > 32) {
    if (ev_base::EvLog* log = RootLog()) log->Error("SmallFree: invalid memory block");
    return;
  }
  p[-1] = TAG_FREED;
  // An address beyond the link's reach is left out of the lists.
  if (!FitsLink(m_smallFree[c]) || !FitsLink(p)) return;
  SetLink(p, m_smallFree[c]);
  m_smallFree[c] = p;
}

void EvHeap::RemoveFreePage(Page* page) {
  if (page->prev)
    page->prev->next = page->next;
  else
    m_mediumFirstFreePage = page->next;
  if (page->next)
    page->next->prev = page->prev;
  else
    m_mediumLastFreePage = page->prev;
  page->next = page->prev = nullptr;
}

void EvHeap::AppendFreePage(Page* page) {
  page->next = nullptr;
  page->prev = m_mediumLastFreePage;
  if (m_mediumLastFreePage)
    m_mediumLastFreePage->next = page;
  else
    m_mediumFirstFreePage = page;
  m_mediumLastFreePage = page;
}

void EvHeap::FreeMedium(uint8_t* pointer) {
  MediumBlock* e = reinterpret_cast<MediumBlock*>(pointer - kMediumHeader);
  e->tag = TAG_FREED;
  EV_HEAP_CHECK(e->size);
  EV_HEAP_CHECK(e->freeBlock == 0);
  Page* p = e->page;
  const bool wasUsed = p->largestFree < MEDIUM_MIN_REST;
  MediumBlock* prev = e->prev;
  if (prev && prev->freeBlock) {
    prev->size += e->size;
    prev->next = e->next;
    if (e->next) e->next->prev = prev;
    e = prev;
  } else {
    e->nextFree = p->firstFree;
    if (e->nextFree) {
      EV_HEAP_CHECK(!(e->nextFree->prevFree));
    }
    e->prevFree = nullptr;
    if (p->firstFree) p->firstFree->prevFree = e;
    p->firstFree = e;
    p->largestFree = e->size;
    e->freeBlock = 1;
  }
  MediumBlock* next = e->next;
  if (next && next->freeBlock) {
    e->size += next->size;
    e->next = next->next;
    if (next->next) next->next->prev = e;
    if (next->prevFree) {
      next->prevFree->nextFree = next->nextFree;
    } else {
      EV_HEAP_CHECK(next == p->firstFree);
      p->firstFree = next->nextFree;
    }
    if (next->nextFree) next->nextFree->prevFree = next->prevFree;
  }
  p->largestFree = p->firstFree ? p->firstFree->size : 0;
  if (e->size > p->largestFree) {
    EV_HEAP_CHECK(e != p->firstFree);
    if (e->prevFree) e->prevFree->nextFree = e->nextFree;
    if (e->nextFree) e->nextFree->prevFree = e->prevFree;
    e->prevFree = nullptr;
    e->nextFree = p->firstFree;
    if (p->firstFree) p->firstFree->prevFree = e;
    p->firstFree = e;
    p->largestFree = e->size;
  }
  if (wasUsed) {
    Unlink(m_mediumUsedPages, p);
    AppendFreePage(p);
  }
}

void EvHeap::FreeLarge(uint8_t* pointer) {
  uint8_t* data = pointer - 8;
  data[7] = TAG_FREED;
  Page* p = GetLargeOwner(data);
  Unlink(m_largePages, p);
  FreePage(p);
}

size_t EvHeap::Msize(void* pointer) {
  if (!pointer) return 0;
  uint8_t* p = static_cast<uint8_t*>(pointer);
  switch (p[-1]) {
    case TAG_SMALL:
      return size_t(p[-2]) * 8 + 6;
    case TAG_MEDIUM:
      return reinterpret_cast<MediumBlock*>(p - kMediumHeader)->size - kMediumHeader;
    case TAG_LARGE:
      return GetLargeOwner(p - 8)->dataSize - 8;
    default:
      ReportInvalid("EvHeap::Msize: invalid memory block (%s)");
      return 0;
  }
}

// ---- inspection ----------------------------------------------------------------

int EvHeap::CountSmallUsedPages() const { return CountList(m_smallUsedPages); }
int EvHeap::CountMediumFreePages() const { return CountList(m_mediumFirstFreePage); }
int EvHeap::CountMediumUsedPages() const { return CountList(m_mediumUsedPages); }
int EvHeap::CountLargePages() const { return CountList(m_largePages); }

int EvHeap::MediumFreeBlocks(void* block, size_t* sizes, int max) const {
  if (!block || static_cast<uint8_t*>(block)[-1] != TAG_MEDIUM) return -1;
  const MediumBlock* e = reinterpret_cast<const MediumBlock*>(static_cast<uint8_t*>(block) - kMediumHeader);
  int n = 0;
  for (const MediumBlock* f = e->page->firstFree; f; f = f->nextFree, ++n)
    if (n < max) sizes[n] = f->size;
  return n;
}

void EvHeap::Dump() {
  ev_base::EvLog* log = RootLog();
  if (!log) return;
  for (Page* p = m_smallUsedPages; p; p = p->next)
    log->Info("%p  bytes %-8d  (in use by small heap)\n", static_cast<void*>(p->data), p->dataSize);
  if (m_smallCurPage)
    log->Info("%p  bytes %-8d  (small heap active page)\n", static_cast<void*>(m_smallCurPage->data),
              m_smallCurPage->dataSize);
  for (Page* p = m_mediumUsedPages; p; p = p->next)
    log->Info("%p  bytes %-8d  (completely used by medium heap)\n", static_cast<void*>(p->data),
              p->dataSize);
  for (Page* p = m_mediumFirstFreePage; p; p = p->next)
    log->Info("%p  bytes %-8d  (partially used by medium heap)\n", static_cast<void*>(p->data),
              p->dataSize);
  for (Page* p = m_largePages; p; p = p->next)
    log->Info("%p  bytes %-8d  (fully used by large heap)\n", static_cast<void*>(p->data), p->dataSize);
  log->Info("pages allocated : %d\n", m_pagesAllocated);
}

// ---- the process-wide heap ---------------------------------------------------------

namespace {

EvSpinLock s_heapLock;
EvHeap* mem_heap = nullptr;
bool s_heapCreatedOnce = false;
EvHeapStats s_totals = {0, 268435455, -1, 0};
EvHeapStats s_frameAllocs = {0, 268435455, -1, 0};
EvHeapStats s_frameFrees = {0, 268435455, -1, 0};

void ClearStats(EvHeapStats* s) { *s = EvHeapStats{0, 268435455, -1, 0}; }

void Count(EvHeapStats* s, size_t size) {
  int32_t n = static_cast<int32_t>(size > size_t(INT32_MAX) ? INT32_MAX : size);
  ++s->number;
  if (n < s->minimum) s->minimum = n;
  if (n > s->maximum) s->maximum = n;
  s->total += n;
}

// The heap made by the first allocation goes at process exit.
struct HeapAtExit {
  ~HeapAtExit() {
    EvSpinLockGuard guard(s_heapLock);
    EvHeap* heap = mem_heap;
    mem_heap = nullptr;
    try {
      delete heap;
    } catch (...) {
      // Blocks still in use at exit are not worth a report.
    }
  }
} s_heapAtExit;

EvHeap* HeapLocked() {
  if (!mem_heap && !s_heapCreatedOnce) {
    s_heapCreatedOnce = true;
    mem_heap = new EvHeap();
  }
  return mem_heap;
}

}  // namespace

void EvHeapInit() {
  EvSpinLockGuard guard(s_heapLock);
  if (!(mem_heap == nullptr)) EvAssertFailed("mem_heap==NULL", "ev_memory_2", __LINE__);
  mem_heap = new EvHeap();
  s_heapCreatedOnce = true;
  ClearStats(&s_frameAllocs);
  ClearStats(&s_frameFrees);
}

void EvHeapShutdown() {
  EvSpinLockGuard guard(s_heapLock);
  if (!(mem_heap != nullptr)) EvAssertFailed("mem_heap!=NULL", "ev_memory_2", __LINE__);
  EvHeap* heap = mem_heap;
  mem_heap = nullptr;
  delete heap;
}

EvHeap* EvHeapGet() { return mem_heap; }

void* EvHeapAlloc(size_t size) {
  if (size == 0) return nullptr;
  EvSpinLockGuard guard(s_heapLock);
  EvHeap* heap = HeapLocked();
  if (!heap) return malloc(size);
  void* p = heap->Allocate(size);
  if (p) {
    size_t got = heap->Msize(p);
    Count(&s_totals, got);
    Count(&s_frameAllocs, got);
  }
  return p;
}

void EvHeapFree(void* block) {
  if (!block) return;
  EvSpinLockGuard guard(s_heapLock);
  EvHeap* heap = mem_heap;
  if (!heap) {
    free(block);
    return;
  }
  // A block the heap did not hand out is reported once, by Free, and leaves
  // the statistics alone.
  if (!EvHeap::HasBlockTag(block)) {
    heap->Free(block);
    return;
  }
  size_t size = heap->Msize(block);
  --s_totals.number;
  s_totals.total -= static_cast<int64_t>(size);
  Count(&s_frameFrees, size);
  heap->Free(block);
}

void* EvHeapAlloc16(size_t size) {
  if (size == 0) return nullptr;
  EvSpinLockGuard guard(s_heapLock);
  EvHeap* heap = HeapLocked();
  void* mem = heap ? heap->Allocate16(size) : nullptr;
  if (!mem) return nullptr;
  if (!((reinterpret_cast<uintptr_t>(mem) & 15) == 0))
    EvAssertFailed("( ((int)mem) & 15) == 0", "ev_memory_2", __LINE__);
  return mem;
}

void EvHeapAlignedFree(void* block) {
  if (!block) return;
  void* start = nullptr;
  memcpy(&start, static_cast<uint8_t*>(block) - sizeof(void*), sizeof(void*));
  s_systemFree(start);
}

void EvHeapFree16(void* ptr) {
  if (!ptr) return;
  if (!((reinterpret_cast<uintptr_t>(ptr) & 15) == 0))
    EvAssertFailed("( ((int)ptr) & 15) == 0", "ev_memory_2", __LINE__);
  EvSpinLockGuard guard(s_heapLock);
  EvHeapAlignedFree(ptr);
}

void* EvHeapClearedAlloc(size_t size) {
  void* p = EvHeapAlloc(size);
  if (p) memset(p, 0, size);
  return p;
}

char* EvHeapCopyString(const char* text) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char* copy = static_cast<char*>(EvHeapAlloc(n));
  if (copy) memcpy(copy, text, n);
  return copy;
}

EvHeapStats EvHeapGetStats() {
  EvSpinLockGuard guard(s_heapLock);
  return s_totals;
}

void EvHeapGetFrameStats(EvHeapStats* allocations, EvHeapStats* frees) {
  EvSpinLockGuard guard(s_heapLock);
  if (allocations) *allocations = s_frameAllocs;
  if (frees) *frees = s_frameFrees;
}

void EvHeapClearFrameStats() {
  EvSpinLockGuard guard(s_heapLock);
  ClearStats(&s_frameAllocs);
  ClearStats(&s_frameFrees);
}

void EvHeapAllocDefragBlock() {
  EvSpinLockGuard guard(s_heapLock);
  if (EvHeap* heap = HeapLocked()) heap->AllocDefragBlock();
}
