// The records of a table made in blocks the table owns, a few dozen to a
// block, instead of one allocation each: a load of thousands of rows
// otherwise spends more on taking and giving back their memory than on much
// of their reading, and records read one after another lie side by side.
// A record deleted on its own (a new row that failed) leaves its place to
// the next one made. Not for records anyone else deletes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <vector>

template <class T>
class CRecordBlocks {
 public:
  CRecordBlocks() = default;
  ~CRecordBlocks() { DestroyAll(); }
  CRecordBlocks(const CRecordBlocks&) = delete;
  CRecordBlocks& operator=(const CRecordBlocks&) = delete;

  // A default-made record in a place of the blocks.
  T* New() {
    if (void* place = m_free) {
      void* const next = *static_cast<void**>(place);
      T* record;
      try {
        record = new (place) T();
      } catch (...) {
        // The place stays free, with its link as it was.
        *static_cast<void**>(place) = next;
        throw;
      }
      m_free = next;
      return record;
    }
    if (!m_newest || m_newest->used == m_newest->count) Grow();
    // Counted only once made: a constructor that throws leaves no record for
    // DestroyAll to end.
    T* record = new (m_newest->At(m_newest->used)) T();
    ++m_newest->used;
    return record;
  }

  // New, with the lines of the place after the record asked for ahead: a
  // table's next row most often takes it, a row before its first writing (a
  // hint only, which never faults, also past the end of a block).
  T* NewAskingAhead() {
    T* record = New();
    const char* next = reinterpret_cast<const char*>(record + 1);
    for (size_t at = 0; at < sizeof(T); at += 64) __builtin_prefetch(next + at, 1);
    return record;
  }

  // Ends a record made by New; its place serves the next New.
  void Delete(T* record) {
    record->~T();
    *reinterpret_cast<void**>(record) = m_free;
    m_free = record;
  }

  // The order DestroyAll ends the records in (records made in a freed place
  // count by their place).
  enum EEndOrder {
    // The reverse of their places: what the records took for their own parts
    // goes back in the reverse of its taking, so a next load takes it again
    // in its rows' order.
    NEWEST_FIRST,
    // Their places' order: the parts go back in the order they were taken,
    // as a plain loop that makes and frees them gives them back.
    OLDEST_FIRST,
  };

  // Ends every record still made and gives the blocks back.
  void DestroyAll(EEndOrder order = NEWEST_FIRST) {
    std::vector<void*> deleted;
    for (void* p = m_free; p; p = *static_cast<void**>(p)) deleted.push_back(p);
    std::sort(deleted.begin(), deleted.end(), std::less<void*>());
    const auto end = [&deleted](T* record) {
      if (deleted.empty() ||
          !std::binary_search(deleted.begin(), deleted.end(), static_cast<void*>(record), std::less<void*>()))
        record->~T();
    };
    if (order == OLDEST_FIRST) {
      for (SBlock* block = m_oldest; block; block = block->newer)
        for (size_t i = 0; i < block->used; ++i) end(block->At(i));
    } else {
      for (SBlock* block = m_newest; block; block = block->next)
        for (size_t i = block->used; i-- > 0;) end(block->At(i));
    }
    while (m_newest) {
      SBlock* block = m_newest;
      m_newest = block->next;
      ::operator delete(static_cast<void*>(block));
    }
    m_oldest = nullptr;
    m_free = nullptr;
  }

 private:
  // A block's header; its places follow it.
  struct SBlock {
    SBlock* next;   // the one made before
    SBlock* newer;  // the one made after
    size_t count;
    size_t used;
    T* At(size_t i) { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kPlacesAt) + i; }
  };
  static constexpr size_t kPlacesAt = (sizeof(SBlock) + alignof(T) - 1) / alignof(T) * alignof(T);

  void Grow() {
    // Blocks grow from 4 places to 64: a small table takes little, a large
    // one a block per 64 rows.
    const size_t count = m_newest ? std::min<size_t>(2 * m_newest->count, 64) : 4;
    SBlock* block = static_cast<SBlock*>(::operator new(kPlacesAt + count * sizeof(T)));
    block->next = m_newest;
    block->newer = nullptr;
    block->count = count;
    block->used = 0;
    (m_newest ? m_newest->newer : m_oldest) = block;
    m_newest = block;
  }

  static_assert(alignof(T) <= alignof(std::max_align_t), "a record's place is aligned as the heap aligns");
  static_assert(sizeof(T) >= sizeof(void*), "a free place holds the link to the next");

  SBlock* m_newest = nullptr;
  SBlock* m_oldest = nullptr;
  void* m_free = nullptr;  // places of deleted records, linked
};
