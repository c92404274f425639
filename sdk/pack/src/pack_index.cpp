#include "pack/pack_index.h"

#include <sys/mman.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

#include "pack/pack.h"

// ---------------------------------------------------------------------------
// PackName

void PackName::Assign(std::string_view text) {
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  Release();
  m_text = copy;
  m_size = uint32_t(text.size());
  m_owned = true;
}

void PackName::Release() {
  if (m_owned) free(const_cast<char*>(m_text));
  m_text = "";
  m_size = 0;
  m_owned = false;
}

void PackName::Take(PackName& other) {
  m_text = other.m_text;
  m_size = other.m_size;
  m_owned = other.m_owned;
  other.m_text = "";
  other.m_size = 0;
  other.m_owned = false;
}

PackName& PackName::operator=(const PackName& other) {
  if (this != &other) Assign(other.View());
  return *this;
}

PackName& PackName::operator=(PackName&& other) noexcept {
  if (this != &other) {
    Release();
    Take(other);
  }
  return *this;
}

PackName& PackName::operator=(std::string_view text) {
  Assign(text);
  return *this;
}

void PackName::Borrow(const char* text, size_t n) {
  Release();
  m_text = text;
  m_size = uint32_t(n);
}

std::ostream& operator<<(std::ostream& out, const PackName& name) { return out << name.View(); }

// ---------------------------------------------------------------------------
// Blocks

namespace {

// Blocks from this size up are whole mappings: freed memory goes straight
// back, and large pages spare a page fault for every 4 KiB touched.
const size_t kMappedBlock = size_t(1) << 20;

char* BlockAlloc(size_t bytes) {
  if (bytes < kMappedBlock) {
    void* p = calloc(1, bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
  return static_cast<char*>(p);
}

void BlockFree(char* data, size_t bytes) {
  if (!data) return;
  if (bytes < kMappedBlock)
    free(data);
  else
    munmap(data, bytes);
}

uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

uint32_t Load32(const unsigned char* p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// The two halves of the full product folded together: every input bit
// reaches every output bit in one multiplication.
uint64_t Mix(uint64_t a, uint64_t b) {
  const unsigned __int128 m = static_cast<unsigned __int128>(a) * b;
  return uint64_t(m) ^ uint64_t(m >> 64);
}

}  // namespace

// Sixteen bytes a step (a name of forty bytes is three multiplications),
// the last bytes read as overlapping words rather than one at a time.
namespace {

// The body of HashName, inlined into the look-up.
inline __attribute__((always_inline)) uint32_t HashBytes(std::string_view name) {
  constexpr uint64_t k0 = 0xA0761D6478BD642Full, k1 = 0xE7037ED1A0B428DBull,
                     k2 = 0x8EBC6AF09C88C6E3ull;
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  size_t n = name.size();
  uint64_t h = k0 ^ n;
  for (; n > 16; p += 16, n -= 16) h = Mix(Load64(p) ^ k1, Load64(p + 8) ^ h);
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    a = Load64(p);
    b = Load64(p + n - 8);
  } else if (n >= 4) {
    a = Load32(p);
    b = Load32(p + n - 4);
  } else if (n > 0) {
    a = uint64_t(p[0]) << 16 | uint64_t(p[n / 2]) << 8 | p[n - 1];
  }
  h = Mix(a ^ k1, b ^ h);
  return uint32_t(Mix(h ^ k2, k1) >> 16);
}

// Whether n bytes at a and b are equal: whole words, the last one
// overlapping, without a call (names are mostly tens of bytes).
inline bool SameBytes(const char* a, const char* b, size_t n) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  if (n >= 8) {
    uint64_t diff = Load64(x + n - 8) ^ Load64(y + n - 8);
    for (size_t i = 0; i + 8 < n; i += 8) diff |= Load64(x + i) ^ Load64(y + i);
    return diff == 0;
  }
  if (n >= 4) return ((Load32(x) ^ Load32(y)) | (Load32(x + n - 4) ^ Load32(y + n - 4))) == 0;
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

}  // namespace

uint32_t PackEntryIndex::HashName(std::string_view name) { return HashBytes(name); }

namespace {

// Numbers in the run: seven bits a byte, most significant first, the top
// bit of every byte set so that none is a NUL.
// Every record is written with three of them: each is laid out straight,
// without a loop.
inline __attribute__((always_inline)) void PutNumber(char* at, uint64_t v, int bytes) {
#pragma GCC unroll 8
  for (int k = bytes - 1; k >= 0; --k) {
    at[k] = char(0x80 | (v & 0x7F));
    v >>= 7;
  }
}

// The five hash bytes after a record's NUL, read as one number: it orders
// as the hashes do.
inline uint64_t HashKey(const char* record) {
  uint64_t v;
  memcpy(&v, record + 1, sizeof v);
  return __builtin_bswap64(v) >> 24;
}

inline uint64_t KeyOf(uint32_t hash) {
  const uint64_t h = hash;
  return 0x8080808080ull | (h >> 28 & 0x7F) << 32 | (h >> 21 & 0x7F) << 24 | (h >> 14 & 0x7F) << 16 |
         (h >> 7 & 0x7F) << 8 | (h & 0x7F);
}

// A record's name length and storage index, written out for the look-up.
inline size_t LengthOf(const char* record) {
  uint16_t v;
  memcpy(&v, record + 10, sizeof v);
  return size_t(v & 0x7F) << 7 | (v >> 8 & 0x7F);
}

// The first NUL at or after p, and the first byte that is not one; the run
// ends in NULs and padding, so sixteen bytes at a time never read past it.
inline const char* NextNul(const char* p) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (;; p += 16) {
    const unsigned m = unsigned(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero)));
    if (m) return p + __builtin_ctz(m);
  }
#else
  while (*p) ++p;
  return p;
#endif
}

inline const char* NextNonNul(const char* p) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (;; p += 16) {
    const unsigned m = ~unsigned(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero))) & 0xFFFF;
    if (m) return p + __builtin_ctz(m);
  }
#else
  while (!*p) ++p;
  return p;
#endif
}

// The record starting at the NUL p, or the next one when p is among the
// NULs between records.
inline const char* RecordAt(const char* p) { return p[1] ? p : NextNonNul(p + 1) - 1; }

constexpr size_t kRunPadding = 64;
constexpr size_t kLongestRunName = (size_t(1) << 14) - 1;

}  // namespace

// ---------------------------------------------------------------------------
// PackEntryIndex

PackEntryIndex::~PackEntryIndex() { Clear(); }

PackEntryIndex::PackEntryIndex(PackEntryIndex&& other) noexcept { Swap(other); }

PackEntryIndex& PackEntryIndex::operator=(PackEntryIndex&& other) noexcept {
  if (this != &other) {
    Clear();
    Swap(other);
  }
  return *this;
}

void PackEntryIndex::Swap(PackEntryIndex& o) noexcept {
  std::swap(m_chunks, o.m_chunks);
  std::swap(m_firstEntries, o.m_firstEntries);
  std::swap(m_stored, o.m_stored);
  std::swap(m_spare, o.m_spare);
  std::swap(m_table, o.m_table);
  std::swap(m_slots, o.m_slots);
  std::swap(m_count, o.m_count);
  std::swap(m_tableCount, o.m_tableCount);
  std::swap(m_run, o.m_run);
  std::swap(m_nameBytes, o.m_nameBytes);
  std::swap(m_names, o.m_names);
  std::swap(m_namesUsed, o.m_namesUsed);
  std::swap(m_namesKept, o.m_namesKept);
  std::swap(m_appendOrder, o.m_appendOrder);
  std::swap(m_last, o.m_last);
  std::swap(m_sorted, o.m_sorted);
  std::swap(m_sortedValid, o.m_sortedValid);
  std::swap(m_pending, o.m_pending);
  std::swap(m_pendingCount, o.m_pendingCount);
  std::swap(m_pendingNameBytes, o.m_pendingNameBytes);
  std::swap(m_pendingRunnable, o.m_pendingRunnable);
  std::swap(m_pendingFrom, o.m_pendingFrom);
  std::swap(m_insertedWhilePending, o.m_insertedWhilePending);
}

void PackEntryIndex::Clear() {
  for (uint32_t i = 0; i < m_stored; ++i) At(i).~PackEntry();
  for (const Block& b : m_chunks) BlockFree(b.data, b.bytes);
  m_chunks.clear();
  m_firstEntries = 0;
  m_stored = 0;
  m_spare.clear();
  BlockFree(reinterpret_cast<char*>(m_table), m_slots * sizeof(Slot));
  m_table = nullptr;
  m_slots = 0;
  m_count = 0;
  m_tableCount = 0;
  FreeRun();
  m_nameBytes = 0;
  for (const Block& b : m_names) BlockFree(b.data, b.bytes);
  m_names.clear();
  m_namesUsed = 0;
  m_namesKept = 0;
  m_appendOrder = true;
  m_last = nullptr;
  m_sorted.clear();
  m_sortedValid = true;
  BlockFree(m_pending.data, m_pending.bytes);
  m_pending = Block{nullptr, 0};
  m_pendingCount = 0;
  m_pendingNameBytes = 0;
  m_pendingRunnable = true;
  m_pendingFrom = 0;
  m_insertedWhilePending.clear();
}

PackEntry& PackEntryIndex::At(uint32_t index) const {
  if (index < m_firstEntries) return reinterpret_cast<PackEntry*>(m_chunks[0].data)[index];
  const size_t rest = index - m_firstEntries;
  return reinterpret_cast<PackEntry*>(m_chunks[1 + rest / kChunkEntries].data)[rest % kChunkEntries];
}

// Each kept name is a record: the storage index of its entry (4 bytes,
// unaligned; set for the first block only), the name's length (4 bytes),
// then the name and its NUL. A look-up reads the record alone, and the
// length lets it compare whole words.
constexpr size_t kRecordHead = 8;

std::string_view PackEntryIndex::NameOf(const Slot& s) const {
  if (s.ref & kInBlock) {
    const char* name = m_names[0].data + (s.ref & ~kInBlock);
    uint32_t n;
    memcpy(&n, name - 4, sizeof n);
    return std::string_view(name, n);
  }
  return At(s.ref - 1).Name.View();
}

uint32_t PackEntryIndex::IndexOf(const Slot& s) const {
  if (!(s.ref & kInBlock)) return s.ref - 1;
  uint32_t index;
  memcpy(&index, m_names[0].data + (s.ref & ~kInBlock) - kRecordHead, sizeof index);
  return index;
}

uint32_t PackEntryIndex::RefFor(uint32_t index, const PackEntry& e) {
  if (!m_names.empty()) {
    const Block& first = m_names[0];
    const char* name = e.Name.c_str();
    uint32_t length;
    if (name >= first.data + kRecordHead && name < first.data + std::min<size_t>(first.bytes, kInBlock) &&
        (memcpy(&length, name - 4, sizeof length), length == e.Name.size())) {
      const size_t offset = size_t(name - first.data);
      memcpy(first.data + offset - kRecordHead, &index, sizeof index);
      return kInBlock | uint32_t(offset);
    }
  }
  return index + 1;
}

// The slot holding the name, or the empty slot where it would go.
size_t PackEntryIndex::Probe(std::string_view name, uint32_t hash) const {
  const size_t mask = m_slots - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = m_table[i];
    if (s.ref == 0) return i;
    if (s.hash == hash && NameOf(s) == name) return i;
  }
}

// The same for the name of a slot not yet in the table, read only when
// another slot has its hash.
size_t PackEntryIndex::ProbeFor(const Slot& key) const {
  const size_t mask = m_slots - 1;
  for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
    const Slot& s = m_table[i];
    if (s.ref == 0) return i;
    if (s.hash == key.hash && NameOf(s) == NameOf(key)) return i;
  }
}

// A record lies no earlier than its hash's line: the look-up starts there,
// past the end of a record reaching into the line, and reads records until
// a greater hash. The next lines are asked for at once, as the record mostly
// reaches into them: one wait for memory.
inline const char* PackEntryIndex::FindRecord(std::string_view name, uint32_t hash) const {
  const uint64_t key = KeyOf(hash);
  const char* line = m_run.data + ((uint64_t(hash) * m_run.lines) >> 32) * 64;
  __builtin_prefetch(line + 64);
  __builtin_prefetch(line + 128);
  for (const char* p = RecordAt(NextNul(line));; p = RecordAt(p)) {
    const uint64_t k = HashKey(p);
    if (k > key) return nullptr;
    const size_t n = LengthOf(p);
    if (k == key && n == name.size() && SameBytes(p + kRunHead, name.data(), n)) return p;
    p += kRunHead + n;
  }
}

uint32_t PackEntryIndex::RecordIndex(const char* record) {
  uint32_t v;
  memcpy(&v, record + 6, sizeof v);
  v = __builtin_bswap32(v);
  return (v >> 3 & 0x0FE00000u) | (v >> 2 & 0x001FC000u) | (v >> 1 & 0x00003F80u) | (v & 0x7Fu);
}

void PackEntryIndex::SetRecordIndex(char* record, uint32_t index) { PutNumber(record + 6, index, 4); }

// The run first, then the slot table; a slot of another hash is passed over
// without reading its name, and a name of the first block is compared in its
// record, whose head gives the entry's index.
PackEntry* PackEntryIndex::Find(std::string_view name) const {
  if (m_count == 0) return nullptr;
  const uint32_t hash = HashBytes(name);
  if (m_run.data) {
    if (const char* record = FindRecord(name, hash)) {
      const uint32_t index = RecordIndex(record);
      if (index != kGone) return &At(index);
    }
  }
  if (m_tableCount == 0) return nullptr;
  const size_t mask = m_slots - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot s = m_table[i];
    if (s.ref == 0) return nullptr;
    if (s.hash != hash) continue;
    if (s.ref & kInBlock) {
      const char* record = m_names[0].data + (s.ref & ~kInBlock) - kRecordHead;
      uint32_t length;
      memcpy(&length, record + 4, sizeof length);
      if (length == name.size() && SameBytes(record + kRecordHead, name.data(), length)) {
        uint32_t index;
        memcpy(&index, record, sizeof index);
        return &At(index);
      }
    } else {
      PackEntry& e = At(s.ref - 1);
      if (e.Name.View() == name) return &e;
    }
  }
}

void PackEntryIndex::Grow(size_t slots) {
  Slot* table = reinterpret_cast<Slot*>(BlockAlloc(slots * sizeof(Slot)));
  const size_t mask = slots - 1;
  for (size_t k = 0; k < m_slots; ++k) {
    const Slot& s = m_table[k];
    if (!s.ref) continue;
    size_t i = s.hash & mask;
    while (table[i].ref) i = (i + 1) & mask;
    table[i] = s;
  }
  BlockFree(reinterpret_cast<char*>(m_table), m_slots * sizeof(Slot));
  m_table = table;
  m_slots = slots;
}

void PackEntryIndex::Reserve(size_t n, size_t nameBytes) {
  if (m_chunks.empty() && n > 0) {
    m_chunks.push_back(Block{BlockAlloc(n * sizeof(PackEntry)), n * sizeof(PackEntry)});
    m_firstEntries = n;
  }
  if (m_names.empty() && nameBytes > 0) {
    m_names.push_back(Block{BlockAlloc(nameBytes), nameBytes});
    m_namesUsed = 0;
  }
  // The appended entries' refs in one block, not grown by doubling and
  // copied a dozen times on the way to a million.
  if (m_pendingCount == 0 && m_pending.bytes < n * sizeof(uint64_t)) {
    BlockFree(m_pending.data, m_pending.bytes);
    const size_t bytes = std::max<size_t>(4096, n * sizeof(uint64_t));
    m_pending = Block{BlockAlloc(bytes), bytes};
  }
  if (2 * n <= m_slots) return;
  size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  Grow(slots);
}

const char* PackEntryIndex::KeepName(const char* text, size_t n) {
  const size_t need = kRecordHead + n + 1;
  if (m_names.empty() || m_names.back().bytes - m_namesUsed < need) {
    const size_t bytes = std::max<size_t>(need, 64 * 1024);
    m_names.push_back(Block{BlockAlloc(bytes), bytes});
    m_namesUsed = 0;
  }
  ++m_namesKept;
  char* at = m_names.back().data + m_namesUsed + kRecordHead;
  const uint32_t length = uint32_t(n);
  memcpy(at - 4, &length, sizeof length);
  memcpy(at, text, n);
  at[n] = 0;
  m_namesUsed += need;
  return at;
}

PackEntry* PackEntryIndex::Insert(PackEntry&& entry) {
  const uint32_t hash = HashName(entry.Name);
  if (m_run.data) {
    const char* record = FindRecord(entry.Name, hash);
    if (record && RecordIndex(record) != kGone) return nullptr;
  }
  if (2 * (m_tableCount + 1) > m_slots) {
    size_t slots = m_slots ? m_slots * 2 : 16;
    while (slots < 2 * (m_tableCount + 1)) slots *= 2;
    Grow(slots);
  }
  const size_t at = Probe(entry.Name, hash);
  if (m_table[at].ref) return nullptr;
  uint32_t index;
  PackEntry* placed;
  if (!m_spare.empty()) {
    index = m_spare.back();
    m_spare.pop_back();
    placed = &At(index);
    *placed = std::move(entry);
    m_appendOrder = false;
  } else {
    index = m_stored;
    placed = Place(std::move(entry));
    // Among the appended entries, but indexed already.
    if (m_pendingCount) m_insertedWhilePending.push_back(index);
  }
  m_table[at] = Slot{hash, RefFor(index, *placed)};
  ++m_count;
  ++m_tableCount;
  m_nameBytes += placed->Name.size();
  m_last = placed;
  m_sortedValid = false;
  return placed;
}

// Storage for one more entry at the end, constructed from entry.
PackEntry* PackEntryIndex::Place(PackEntry&& entry) {
  const uint32_t index = m_stored;
  if (m_chunks.empty()) {
    m_chunks.push_back(Block{BlockAlloc(kChunkEntries * sizeof(PackEntry)),
                             kChunkEntries * sizeof(PackEntry)});
    m_firstEntries = kChunkEntries;
  } else if (index >= m_firstEntries &&
             (index - m_firstEntries) / kChunkEntries + 1 >= m_chunks.size()) {
    m_chunks.push_back(Block{BlockAlloc(kChunkEntries * sizeof(PackEntry)),
                             kChunkEntries * sizeof(PackEntry)});
  }
  PackEntry* placed = new (&At(index)) PackEntry(std::move(entry));
  ++m_stored;
  if (m_last && !(m_last->Name < placed->Name)) m_appendOrder = false;
  m_last = placed;
  return placed;
}

void PackEntryIndex::Append(PackEntry&& entry) {
  if (m_pending.bytes < (m_pendingCount + 1) * sizeof(uint64_t)) {
    const size_t bytes = std::max<size_t>(4096, m_pending.bytes * 2);
    Block grown{BlockAlloc(bytes), bytes};
    if (m_pendingCount) memcpy(grown.data, m_pending.data, m_pendingCount * sizeof(uint64_t));
    BlockFree(m_pending.data, m_pending.bytes);
    m_pending = grown;
  }
  if (m_pendingCount == 0) m_pendingFrom = m_stored;
  const uint32_t index = m_stored;
  const PackEntry* placed = Place(std::move(entry));
  // The slot's ref is made now, while the entry and its name are at hand:
  // the name's record is written in table order, not later in slot order.
  reinterpret_cast<uint64_t*>(m_pending.data)[m_pendingCount++] =
      uint64_t(HashName(placed->Name)) << 32 | RefFor(index, *placed);
  m_nameBytes += placed->Name.size();
  m_pendingNameBytes += placed->Name.size();
  if (placed->Name.size() > kLongestRunName || memchr(placed->Name.data(), 0, placed->Name.size()))
    m_pendingRunnable = false;
  m_sortedValid = false;
}

void PackEntryIndex::IndexAppended(const std::function<void(const PackEntry&)>& kept) {
  const size_t n = m_pendingCount;
  if (n == 0) return;
  // Into an empty index, the entries make the run; else they go to the
  // slot table.
  const bool intoRun = !m_run.data && m_count == 0;
  size_t slots = m_slots ? m_slots : 16;
  if (!intoRun) {
    while (slots < 2 * (m_tableCount + n)) slots *= 2;
    if (slots != m_slots) Grow(slots);
  }
  // Stable sort, eleven bits a pass, by the whole hash for the run and by
  // home slot for the table: entries of one name keep their table order, so
  // the first of them is taken first.
  const uint64_t key = intoRun ? 0xFFFFFFFF00000000ull : uint64_t(slots - 1) << 32;
  uint64_t* from = reinterpret_cast<uint64_t*>(m_pending.data);
  Block other{BlockAlloc(n * sizeof(uint64_t)), n * sizeof(uint64_t)};
  uint64_t* to = reinterpret_cast<uint64_t*>(other.data);
  for (int shift = 32; shift < 64 && key >> shift; shift += 11) {
    size_t count[2049] = {};
    for (size_t i = 0; i < n; ++i) ++count[1 + ((from[i] & key) >> shift & 2047)];
    for (int b = 0; b < 2048; ++b) count[b + 1] += count[b];
    for (size_t i = 0; i < n; ++i) to[count[(from[i] & key) >> shift & 2047]++] = from[i];
    std::swap(from, to);
  }
  std::vector<uint32_t> dropped;
  if (!intoRun || !BuildRun(from, n, dropped)) {
    if (intoRun) {
      while (slots < 2 * n) slots *= 2;
      if (slots != m_slots) Grow(slots);
    }
    // Slots are filled front to back; an entry or a name is read only when
    // two hashes meet, or when a run is there to be asked.
    for (size_t i = 0; i < n; ++i) {
      const Slot slot{uint32_t(from[i] >> 32), uint32_t(from[i])};
      const size_t at = ProbeFor(slot);
      bool taken = m_table[at].ref != 0;
      if (!taken && m_run.data) {
        const char* record = FindRecord(NameOf(slot), slot.hash);
        taken = record && RecordIndex(record) != kGone;
      }
      if (taken) {
        // A later entry of a name already there: the first stays.
        const uint32_t index = IndexOf(slot);
        m_nameBytes -= At(index).Name.size();
        At(index) = PackEntry();
        m_spare.push_back(index);
        dropped.push_back(index);
        m_appendOrder = false;
        continue;
      }
      m_table[at] = slot;
      ++m_count;
      ++m_tableCount;
    }
  }
  BlockFree(other.data, other.bytes);
  BlockFree(m_pending.data, m_pending.bytes);
  m_pending = Block{nullptr, 0};
  m_pendingCount = 0;
  m_pendingNameBytes = 0;
  m_pendingRunnable = true;
  m_last = nullptr;
  // The entries kept, in table order.
  dropped.insert(dropped.end(), m_insertedWhilePending.begin(), m_insertedWhilePending.end());
  m_insertedWhilePending.clear();
  std::sort(dropped.begin(), dropped.end());
  auto skip = dropped.begin();
  for (uint32_t index = m_pendingFrom; index < m_stored; ++index) {
    if (skip != dropped.end() && *skip == index) {
      ++skip;
      continue;
    }
    kept(At(index));
  }
}

bool PackEntryIndex::BuildRun(const uint64_t* from, size_t n, std::vector<uint32_t>& dropped) {
  if (!m_pendingRunnable || m_stored >= kGone) return false;
  // Every appended name once, with its record's head; a third of the lines
  // left free, so that records mostly lie in their own line or the next.
  const size_t bytes = n * kRunHead + m_pendingNameBytes;
  const uint64_t lines = bytes * 3 / 128 + 1;
  Run run;
  run.bytes = size_t(lines) * 64 + bytes + kRunHead + kRunPadding;
  run.data = BlockAlloc(run.bytes);
  run.lines = lines;

  // Where a pending ref's name lies: its record in the first name block, or
  // its entry.
  auto source = [this](uint64_t v) -> const void* {
    const uint32_t ref = uint32_t(v);
    if (ref & kInBlock) return m_names[0].data + (ref & ~kInBlock) - kRecordHead;
    return &At(ref - 1);
  };
  size_t at = 0, sameHashFrom = 0, inBlock = 0, placed = 0;
  for (size_t i = 0; i < n; ++i) {
    // Names and entries are read in hash order, that is at random: ask for
    // them a few turns ahead.
    if (i + 16 < n) __builtin_prefetch(source(from[i + 16]));
    if (i + 8 < n) __builtin_prefetch(&At(IndexOf(Slot{0, uint32_t(from[i + 8])})), 1);
    const Slot slot{uint32_t(from[i] >> 32), uint32_t(from[i])};
    if (slot.ref & kInBlock) ++inBlock;
    const std::string_view name = NameOf(slot);
    const uint32_t index = IndexOf(slot);
    const bool sameHash = i > 0 && uint32_t(from[i - 1] >> 32) == slot.hash;
    // A later entry of a name already there: the first stays. Records of
    // one hash lie back to back, the last of them just before at.
    bool twin = false;
    for (size_t r = sameHashFrom; sameHash && r < at && !twin;) {
      const size_t length = LengthOf(run.data + r);
      twin = length == name.size() && memcmp(run.data + r + kRunHead, name.data(), length) == 0;
      r += kRunHead + length;
    }
    if (twin) {
      m_nameBytes -= name.size();
      At(index) = PackEntry();
      m_spare.push_back(index);
      dropped.push_back(index);
      m_appendOrder = false;
      continue;
    }
    const size_t home = size_t((uint64_t(slot.hash) * lines) >> 32) * 64;
    const size_t record = std::max(at, home);
    if (!sameHash) sameHashFrom = record;
    char* r = run.data + record;
    PutNumber(r + 1, slot.hash, 5);
    PutNumber(r + 6, index, 4);
    PutNumber(r + 10, name.size(), 2);
    memcpy(r + kRunHead, name.data(), name.size());
    // The name's NUL is the next record's, or one of the NULs between.
    At(index).Name.Borrow(r + kRunHead, name.size());
    at = record + kRunHead + name.size();
    ++placed;
  }
  // The closing record: the greatest hash, no name.
  run.end = std::max(at, size_t(lines) * 64);
  memset(run.data + run.end + 1, 0xFF, 9);
  PutNumber(run.data + run.end + 10, 0, 2);
  m_run = run;
  m_count += placed;
  // The name block held the appended names alone (each kept name is one of
  // theirs): they are the run's now, and the block goes.
  if (m_names.size() == 1 && inBlock == n && m_namesKept == n) {
    BlockFree(m_names[0].data, m_names[0].bytes);
    m_names.clear();
    m_namesUsed = 0;
    m_namesKept = 0;
  }
  // A slot table reserved for these entries is not needed.
  if (m_tableCount == 0 && m_table) {
    BlockFree(reinterpret_cast<char*>(m_table), m_slots * sizeof(Slot));
    m_table = nullptr;
    m_slots = 0;
  }
  return true;
}

void PackEntryIndex::FreeRun() {
  BlockFree(m_run.data, m_run.bytes);
  m_run = Run();
}

bool PackEntryIndex::Erase(std::string_view name) {
  if (m_count == 0) return false;
  const uint32_t hash = HashName(name);
  uint32_t index = kGone;
  if (m_run.data) {
    if (const char* record = FindRecord(name, hash)) {
      index = RecordIndex(record);
      // The record stays, its name read by look-ups passing alone.
      if (index != kGone) SetRecordIndex(const_cast<char*>(record), kGone);
    }
  }
  if (index == kGone) {
    if (m_tableCount == 0) return false;
    const size_t mask = m_slots - 1;
    size_t i = Probe(name, hash);
    if (!m_table[i].ref) return false;
    index = IndexOf(m_table[i]);
    // Backward shift: later members of the probe run move up, so no slot
    // needs a tombstone.
    for (size_t j = (i + 1) & mask; m_table[j].ref; j = (j + 1) & mask) {
      const size_t home = m_table[j].hash & mask;
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (!stays) {
        m_table[i] = m_table[j];
        i = j;
      }
    }
    m_table[i] = Slot{0, 0};
    --m_tableCount;
  }
  --m_count;
  m_nameBytes -= At(index).Name.size();
  At(index) = PackEntry();
  m_spare.push_back(index);
  m_appendOrder = false;
  m_last = nullptr;
  m_sortedValid = false;
  m_sorted.clear();
  return true;
}

const std::vector<PackEntry*>& PackEntryIndex::Sorted() {
  if (m_sortedValid && m_sorted.size() == m_count) return m_sorted;
  m_sorted.clear();
  m_sorted.reserve(m_count);
  if (m_appendOrder) {
    for (uint32_t i = 0; i < m_stored; ++i) m_sorted.push_back(&At(i));
  } else {
    for (size_t k = 0; k < m_slots; ++k)
      if (m_table[k].ref) m_sorted.push_back(&At(IndexOf(m_table[k])));
    if (m_run.data) {
      const char* end = m_run.data + m_run.end;
      for (const char* p = RecordAt(m_run.data); p < end; p = RecordAt(p)) {
        const uint32_t index = RecordIndex(p);
        if (index != kGone) m_sorted.push_back(&At(index));
        p += kRunHead + LengthOf(p);
      }
    }
    std::sort(m_sorted.begin(), m_sorted.end(),
              [](const PackEntry* a, const PackEntry* b) { return a->Name < b->Name; });
  }
  m_sortedValid = true;
  return m_sorted;
}
