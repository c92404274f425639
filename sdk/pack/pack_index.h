// The entries of one pack, found by name. Entries live in a few large
// blocks, so a pointer to an entry stays valid until that entry is erased or
// the index cleared, however many are added. Large blocks are asked of the
// system as whole mappings (with large pages where it has them), so a pack of
// a million entries costs a handful of allocations.
//
// Entries read as a file table into an empty index are placed in a run of
// name records sorted by hash, each record holding the hash, the entry's
// storage index and the name, and none placed before the line its hash
// points at. A look-up in a large pack reads that line and the next few,
// which it asks for together: one wait for memory, where a hash slot and then
// a name elsewhere would be two. The entries' names are the records' own.
// Entries added one by one afterwards go to a flat hash table of eight-byte
// slots. An entry's name must not change while it is in the index. The name
// order that the file table and the listings need is the order of insertion
// as long as names come in order, and is sorted only after a change out of
// order.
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
  // before it for the index's own use). When every kept name is the name of
  // an appended entry, indexing them moves the names into the index's
  // records (each entry's Name follows) and the copies go.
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
  // Eight bytes a slot: a look-up reads the slot, then one record of the
  // name block (the entry's storage index and the name's length just before
  // the name), and never the entry itself. Names that are not in the first
  // name block (entries inserted one by one) are reached through their entry.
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

  // The records of the entries indexed from a table, sorted by hash (ties
  // in table order). A record is a NUL, then the hash (five bytes), the
  // storage index (four; kGone once erased) and the name's length (two),
  // each seven bits a byte with the top bit set so that no byte is a NUL,
  // then the name; the NUL of the next record ends it. Between records lie
  // NULs alone. A record starts no earlier than the line (hash * lines) >> 32,
  // so a look-up starts there, passes the end of the record it lands in, and
  // reads on until a greater hash; a record of the greatest hash ends the run.
  struct Run {
    char* data = nullptr;
    size_t bytes = 0;
    uint64_t lines = 0;
    size_t end = 0;  // where the closing record starts
  };
  static constexpr uint32_t kGone = (1u << 28) - 1;
  static constexpr size_t kRunHead = 12;  // the NUL and the three numbers

  PackEntry& At(uint32_t index) const;
  // The record of name in the run, erased or not; null when none has it.
  const char* FindRecord(std::string_view name, uint32_t hash) const;
  static uint32_t RecordIndex(const char* record);
  static void SetRecordIndex(char* record, uint32_t index);
  // Builds the run from the n appended entries in from (sorted by hash);
  // false, nothing changed, when the run cannot be built.
  bool BuildRun(const uint64_t* from, size_t n, std::vector<uint32_t>& dropped);
  void FreeRun();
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
  size_t m_count = 0;       // entries in the index, run and table
  size_t m_tableCount = 0;  // entries in the slot table
  Run m_run;
  size_t m_nameBytes = 0;
  std::vector<Block> m_names;
  size_t m_namesUsed = 0;  // bytes used in the last name block
  size_t m_namesKept = 0;  // KeepName calls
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
  size_t m_pendingNameBytes = 0;
  bool m_pendingRunnable = true;  // no appended name too long or holding a NUL
  uint32_t m_pendingFrom = 0;  // storage index of the first appended entry
  std::vector<uint32_t> m_insertedWhilePending;  // storage indexes among them that Insert took
};
