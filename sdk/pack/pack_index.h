// The entries of one pack, found by name with one probe of a flat hash
// table of eight-byte slots. Entries live in a few large blocks, so a pointer to an entry stays
// valid until that entry is erased or the index cleared, however many are
// added; the names of a loaded file table live together in one name block.
// An entry's name must not change while it is in the index. Large blocks
// are asked of the system as whole mappings (with large pages
// where it has them), so a pack of a million entries costs a handful of
// allocations. The name order that the file table and the listings need is
// the order of insertion as long as names come in order, and is sorted only
// after a change out of order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct PackEntry;

class PackEntryIndex {
 public:
  PackEntryIndex() {}
  ~PackEntryIndex();
  PackEntryIndex(PackEntryIndex&& other) noexcept;
  PackEntryIndex& operator=(PackEntryIndex&& other) noexcept;
  PackEntryIndex(const PackEntryIndex&) = delete;
  PackEntryIndex& operator=(const PackEntryIndex&) = delete;

  PackEntry* Find(std::string_view name) const;
  // Takes the entry in under its name; null, entry untouched, when the name
  // is there already. Throws std::bad_alloc when memory runs out.
  PackEntry* Insert(PackEntry&& entry);
  // Many entries at once, as a file table is read: Append places each one
  // without indexing it, IndexAppended then indexes them all in the order
  // of their slots (so the table is written from front to back), keeps the
  // first of two entries of the same name, frees the later, and calls kept
  // for each entry it keeps, in the order they were appended.
  void Append(PackEntry&& entry);
  void IndexAppended(const std::function<void(const PackEntry&)>& kept);
  // Forgets and frees the entry of that name; false when there is none.
  bool Erase(std::string_view name);
  void Clear();
  // Room for n entries and names of nameBytes bytes in all, taken at once.
  void Reserve(size_t n, size_t nameBytes = 0);
  // A copy of n bytes and a NUL that lives as long as the index (with room
  // before it for the index's own use).
  const char* KeepName(const char* text, size_t n);
  size_t Size() const { return m_count; }
  // The bytes of all names together.
  size_t NameBytes() const { return m_nameBytes; }
  // Every entry in ascending byte order of name.
  const std::vector<PackEntry*>& Sorted();
  // The hash a name is placed by; public so that tests can make names that
  // share it.
  static uint32_t HashName(std::string_view name);

 private:
  // Eight bytes a slot, so that the table of a large pack stays in the
  // cache: a look-up reads the slot, then one record of the name block
  // (the entry's storage index and the name's length just before the name),
  // and never the entry itself. Names that are not in the first name block (entries inserted
  // one by one) are reached through their entry.
  struct Slot {
    uint32_t hash;
    uint32_t ref;  // 0: empty; kInBlock | the name's offset in the first name block; else storage index + 1
  };
  static constexpr uint32_t kInBlock = 0x80000000u;
  struct Block {
    char* data;
    size_t bytes;
  };
  static constexpr size_t kChunkEntries = 4096;

  PackEntry& At(uint32_t index) const;
  std::string_view NameOf(const Slot& s) const;
  uint32_t IndexOf(const Slot& s) const;
  // The slot's ref for the entry at index, writing the index before its
  // name when the name lies in the first name block.
  uint32_t RefFor(uint32_t index, const PackEntry& e);
  PackEntry* Place(PackEntry&& entry);
  size_t Probe(std::string_view name, uint32_t hash) const;
  size_t ProbeFor(const Slot& key) const;
  void Grow(size_t slots);
  void Swap(PackEntryIndex& other) noexcept;

  // Storage: the first block holds m_firstEntries entries, every later one
  // kChunkEntries; entries are constructed as they are handed out.
  std::vector<Block> m_chunks;
  size_t m_firstEntries = 0;
  uint32_t m_stored = 0;
  std::vector<uint32_t> m_spare;  // storage indexes of erased entries
  Slot* m_table = nullptr;        // power-of-two size, at most half full
  size_t m_slots = 0;
  size_t m_count = 0;
  size_t m_nameBytes = 0;
  std::vector<Block> m_names;
  size_t m_namesUsed = 0;  // bytes used in the last name block
  // True while names came in ascending order and none was erased: storage
  // order is then name order.
  bool m_appendOrder = true;
  const PackEntry* m_last = nullptr;
  std::vector<PackEntry*> m_sorted;
  bool m_sortedValid = true;
  // Appended, not yet indexed: hash in the high half, the slot's ref in the
  // low half.
  Block m_pending = {nullptr, 0};
  size_t m_pendingCount = 0;
  uint32_t m_pendingFrom = 0;  // storage index of the first appended entry
  std::vector<uint32_t> m_insertedWhilePending;  // storage indexes among them that Insert took
};
