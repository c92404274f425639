// The entries of one pack, found by name with one probe of a flat hash
// table. Entries live in fixed chunks, so a pointer to an entry stays valid
// until that entry is erased or the index cleared, however many are added.
// The name order that the file table and the listings need is kept as a
// list that is sorted again only after a change out of order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct PackEntry;

class PackEntryIndex {
 public:
  PackEntryIndex();
  ~PackEntryIndex();
  PackEntryIndex(PackEntryIndex&&) noexcept;
  PackEntryIndex& operator=(PackEntryIndex&&) noexcept;
  PackEntryIndex(const PackEntryIndex&) = delete;
  PackEntryIndex& operator=(const PackEntryIndex&) = delete;

  PackEntry* Find(std::string_view name) const;
  // Takes the entry in under its name; null, entry untouched, when the name
  // is there already.
  PackEntry* Insert(PackEntry&& entry);
  // Forgets and frees the entry of that name; false when there is none.
  bool Erase(std::string_view name);
  void Clear();
  // Room for n entries without growing the table.
  void Reserve(size_t n);
  size_t Size() const { return m_count; }
  // The bytes of all names together.
  size_t NameBytes() const { return m_nameBytes; }
  // Every entry in ascending byte order of name.
  const std::vector<PackEntry*>& Sorted();

 private:
  struct Slot {
    uint32_t hash;
    uint32_t index;  // storage index + 1; 0 for an empty slot
  };
  static const size_t kChunkBits = 12;

  PackEntry& At(uint32_t index) const;
  size_t Probe(std::string_view name, uint32_t hash) const;
  void Grow(size_t slots);

  std::vector<std::unique_ptr<PackEntry[]>> m_chunks;
  uint32_t m_stored = 0;             // storage indexes handed out so far
  std::vector<uint32_t> m_spare;     // storage indexes of erased entries
  std::vector<Slot> m_table;         // power-of-two size, at most half full
  size_t m_count = 0;
  size_t m_nameBytes = 0;
  std::vector<PackEntry*> m_sorted;
  bool m_sortedValid = true;
};
