// A set of object pointers in one open-addressed array: adding and removing
// takes no memory of its own once the array has grown, where a node set
// takes and gives back a block for every member. Tables of thousands of
// records keep their records in such sets while they load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPointerSet {
 public:
  // True when p was not in the set and is now; null is never a member.
  bool insert(const void* p) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(p);
    if (key <= kRemoved) return false;
    if ((m_used + 1) * 4 > m_slots.size() * 3) Grow(m_count);
    const size_t mask = m_slots.size() - 1;
    size_t free = SIZE_MAX;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      const uintptr_t at = m_slots[i];
      if (at == key) return false;
      if (at == kRemoved) {
        if (free == SIZE_MAX) free = i;
      } else if (at == kEmpty) {
        if (free == SIZE_MAX) {
          free = i;
          ++m_used;
        }
        m_slots[free] = key;
        ++m_count;
        return true;
      }
    }
  }
  // True when p was in the set.
  bool erase(const void* p) {
    const size_t i = Find(reinterpret_cast<uintptr_t>(p));
    if (i == SIZE_MAX) return false;
    m_slots[i] = kRemoved;
    --m_count;
    return true;
  }
  bool contains(const void* p) const { return Find(reinterpret_cast<uintptr_t>(p)) != SIZE_MAX; }
  size_t count(const void* p) const { return contains(p) ? 1 : 0; }
  size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  // Room for n members without growing again.
  void reserve(size_t n) {
    if ((n + 1) * 4 > m_slots.size() * 3) Grow(n);
  }
  void clear() {
    m_slots.clear();
    m_count = m_used = 0;
  }

 private:
  static constexpr uintptr_t kEmpty = 0;
  static constexpr uintptr_t kRemoved = 1;

  static size_t Hash(uintptr_t key) {
    return static_cast<size_t>((static_cast<uint64_t>(key) >> 3) * 0x9E3779B97F4A7C15ull >> 17);
  }
  size_t Find(uintptr_t key) const {
    if (key <= kRemoved || m_slots.empty()) return SIZE_MAX;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      const uintptr_t at = m_slots[i];
      if (at == key) return i;
      if (at == kEmpty) return SIZE_MAX;
    }
  }
  // Twice the room that many members need (and at least the members'),
  // the removed slots dropped.
  void Grow(size_t members) {
    if (members < m_count) members = m_count;
    size_t size = 16;
    while (size * 3 < (members + 1) * 8) size *= 2;
    std::vector<uintptr_t> old;
    old.swap(m_slots);
    m_slots.assign(size, kEmpty);
    m_count = m_used = 0;
    for (uintptr_t key : old)
      if (key > kRemoved) insert(reinterpret_cast<const void*>(key));
  }

  std::vector<uintptr_t> m_slots;  // a power of two long, or empty
  size_t m_count = 0;              // members
  size_t m_used = 0;               // members and removed slots
};
