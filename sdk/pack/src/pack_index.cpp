#include "pack/pack_index.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pack/pack.h"

namespace {

// FNV-1a over the stored name's bytes.
uint32_t HashName(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

PackEntryIndex::PackEntryIndex() {}
PackEntryIndex::~PackEntryIndex() {}
PackEntryIndex::PackEntryIndex(PackEntryIndex&&) noexcept = default;
PackEntryIndex& PackEntryIndex::operator=(PackEntryIndex&&) noexcept = default;

PackEntry& PackEntryIndex::At(uint32_t index) const {
  return m_chunks[index >> kChunkBits][index & ((1u << kChunkBits) - 1)];
}

// The slot holding the name, or the empty slot where it would go.
size_t PackEntryIndex::Probe(std::string_view name, uint32_t hash) const {
  const size_t mask = m_table.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = m_table[i];
    if (s.index == 0) return i;
    if (s.hash == hash && At(s.index - 1).Name == name) return i;
  }
}

PackEntry* PackEntryIndex::Find(std::string_view name) const {
  if (m_count == 0) return nullptr;
  const Slot& s = m_table[Probe(name, HashName(name))];
  return s.index ? &At(s.index - 1) : nullptr;
}

void PackEntryIndex::Grow(size_t slots) {
  std::vector<Slot> old;
  old.swap(m_table);
  m_table.assign(slots, Slot{0, 0});
  const size_t mask = slots - 1;
  for (const Slot& s : old) {
    if (!s.index) continue;
    size_t i = s.hash & mask;
    while (m_table[i].index) i = (i + 1) & mask;
    m_table[i] = s;
  }
}

void PackEntryIndex::Reserve(size_t n) {
  if (2 * n <= m_table.size()) return;
  size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  if (slots > m_table.size()) Grow(slots);
}

PackEntry* PackEntryIndex::Insert(PackEntry&& entry) {
  Reserve(m_count + 1);
  const uint32_t hash = HashName(entry.Name);
  const size_t at = Probe(entry.Name, hash);
  if (m_table[at].index) return nullptr;
  uint32_t index;
  if (!m_spare.empty()) {
    index = m_spare.back();
    m_spare.pop_back();
  } else {
    index = m_stored++;
    if ((index >> kChunkBits) >= m_chunks.size())
      m_chunks.emplace_back(new PackEntry[size_t(1) << kChunkBits]);
  }
  PackEntry& placed = At(index);
  placed = std::move(entry);
  m_table[at] = Slot{hash, index + 1};
  ++m_count;
  m_nameBytes += placed.Name.size();
  // Loading a well-formed table adds its names in order: the list stays
  // sorted without sorting.
  if (m_sortedValid) {
    if (m_sorted.empty() || m_sorted.back()->Name < placed.Name)
      m_sorted.push_back(&placed);
    else
      m_sortedValid = false;
  }
  return &placed;
}

bool PackEntryIndex::Erase(std::string_view name) {
  if (m_count == 0) return false;
  const size_t mask = m_table.size() - 1;
  size_t i = Probe(name, HashName(name));
  if (!m_table[i].index) return false;
  const uint32_t index = m_table[i].index - 1;
  // Backward shift: later members of the probe run move up, so no slot
  // needs a tombstone.
  for (size_t j = (i + 1) & mask; m_table[j].index; j = (j + 1) & mask) {
    const size_t home = m_table[j].hash & mask;
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (!stays) {
      m_table[i] = m_table[j];
      i = j;
    }
  }
  m_table[i] = Slot{0, 0};
  --m_count;
  m_nameBytes -= At(index).Name.size();
  At(index) = PackEntry();
  m_spare.push_back(index);
  m_sortedValid = false;
  m_sorted.clear();
  return true;
}

void PackEntryIndex::Clear() { *this = PackEntryIndex(); }

const std::vector<PackEntry*>& PackEntryIndex::Sorted() {
  if (m_sortedValid) return m_sorted;
  m_sorted.clear();
  m_sorted.reserve(m_count);
  for (const Slot& s : m_table)
    if (s.index) m_sorted.push_back(&At(s.index - 1));
  std::sort(m_sorted.begin(), m_sorted.end(),
            [](const PackEntry* a, const PackEntry* b) { return a->Name < b->Name; });
  m_sortedValid = true;
  return m_sorted;
}
