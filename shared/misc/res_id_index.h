// The id index of a resource table: record pointers keyed by a 32-bit id.
// The pairs lie side by side in one array, in the order they were added; a
// second array of (id, place) slots, open-addressed, finds them. Both grow
// by doubling, and clearing frees nothing, so a load of thousands of rows
// takes a few allocations instead of one per row, and ending a table walks
// no chain of nodes.
//
// Read like the hash map it replaced: begin/end, find, operator[], erase,
// size. A walk meets the pairs in the order they were added, except that
// erasing a pair moves the last one into its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class T>
class CResIdIndex {
 public:
  typedef int32_t key_type;
  typedef T* mapped_type;
  typedef std::pair<int32_t, T*> value_type;
  typedef typename std::vector<value_type>::iterator iterator;
  typedef typename std::vector<value_type>::const_iterator const_iterator;

  size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  iterator begin() { return m_entries.begin(); }
  iterator end() { return m_entries.end(); }
  const_iterator begin() const { return m_entries.begin(); }
  const_iterator end() const { return m_entries.end(); }

  iterator find(int32_t id) {
    const size_t at = Place(id);
    return at == NONE ? m_entries.end() : m_entries.begin() + static_cast<ptrdiff_t>(at);
  }
  const_iterator find(int32_t id) const {
    const size_t at = Place(id);
    return at == NONE ? m_entries.end() : m_entries.begin() + static_cast<ptrdiff_t>(at);
  }
  size_t count(int32_t id) const { return Place(id) == NONE ? 0 : 1; }

  // The record of the id, a null one added first when the id is new.
  T*& operator[](int32_t id) {
    if (2 * (m_entries.size() + 1) > m_slots.size()) Rehash(2 * (m_entries.size() + 1));
    const size_t mask = m_slots.size() - 1;
    for (size_t s = Home(id);; s = (s + 1) & mask) {
      SSlot& slot = m_slots[s];
      if (slot.at == 0) {
        slot.id = id;
        slot.at = static_cast<uint32_t>(m_entries.size() + 1);
        m_entries.emplace_back(id, nullptr);
        return m_entries.back().second;
      }
      if (slot.id == id) return m_entries[slot.at - 1].second;
    }
  }

  // Takes the pair out; the last pair moves into its place. The iterator
  // returned is the place of the erased pair (now the moved one).
  iterator erase(const_iterator it) {
    const size_t at = static_cast<size_t>(it - m_entries.cbegin());
    const size_t last = m_entries.size() - 1;
    RemoveSlot(m_entries[at].first);
    if (at != last) {
      m_entries[at] = m_entries[last];
      m_slots[SlotOf(m_entries[at].first)].at = static_cast<uint32_t>(at + 1);
    }
    m_entries.pop_back();
    return m_entries.begin() + static_cast<ptrdiff_t>(at);
  }
  size_t erase(int32_t id) {
    const size_t at = Place(id);
    if (at == NONE) return 0;
    erase(m_entries.cbegin() + static_cast<ptrdiff_t>(at));
    return 1;
  }

  // Empties the index at once: the slots are laid out again by the next
  // addition, so a table's end does not walk them.
  void clear() {
    m_entries.clear();
    m_slots.clear();
  }
  // Room for n pairs without growing.
  void reserve(size_t n) {
    m_entries.reserve(n);
    if (2 * n > m_slots.size()) Rehash(2 * n);
  }

 private:
  enum : size_t { NONE = ~static_cast<size_t>(0) };
  struct SSlot {
    int32_t id;
    uint32_t at;  // the pair's place + 1; 0 for a free slot
  };

  // Neighbouring ids (most tables number their rows) spread over the slots.
  size_t Home(int32_t id) const {
    return static_cast<size_t>((static_cast<uint32_t>(id) * 0x9E3779B1u) >> m_shift) & (m_slots.size() - 1);
  }
  size_t SlotOf(int32_t id) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t s = Home(id);; s = (s + 1) & mask)
      if (m_slots[s].id == id && m_slots[s].at != 0) return s;
  }
  size_t Place(int32_t id) const {
    if (m_entries.empty()) return NONE;
    const size_t mask = m_slots.size() - 1;
    for (size_t s = Home(id);; s = (s + 1) & mask) {
      const SSlot& slot = m_slots[s];
      if (slot.at == 0) return NONE;
      if (slot.id == id) return slot.at - 1;
    }
  }
  // Frees the id's slot and moves later slots of its run back, so that no
  // look-up stops early at the hole.
  void RemoveSlot(int32_t id) {
    const size_t mask = m_slots.size() - 1;
    size_t hole = SlotOf(id);
    for (size_t s = (hole + 1) & mask; m_slots[s].at != 0; s = (s + 1) & mask) {
      const size_t home = Home(m_slots[s].id);
      // The slot stays when its home lies in (hole, s], cyclically.
      if (((s - home) & mask) < ((s - hole) & mask)) continue;
      m_slots[hole] = m_slots[s];
      hole = s;
    }
    m_slots[hole].at = 0;
  }
  // At least the wanted number of slots, a power of two (16 at least).
  void Rehash(size_t wanted) {
    size_t n = 16;
    unsigned bits = 4;
    while (n < wanted) {
      n *= 2;
      ++bits;
    }
    m_slots.assign(n, SSlot{0, 0});
    m_shift = 32 - bits;
    const size_t mask = n - 1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      size_t s = Home(m_entries[i].first);
      while (m_slots[s].at != 0) s = (s + 1) & mask;
      m_slots[s] = SSlot{m_entries[i].first, static_cast<uint32_t>(i + 1)};
    }
  }

  std::vector<value_type> m_entries;
  std::vector<SSlot> m_slots;
  unsigned m_shift = 28;
};
