#include "pack/pack.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>

#include "base/core/ev_md5.h"
#include "pack/compress.h"
#include "pack/pack_file.h"
#include "pack/unpack_file.h"
#include "pack_env.h"

const char CNormalPack::kTag[] = "206976a132a";

namespace {

uint32_t NowSeconds() { return uint32_t(time(nullptr)); }

void PutU32(std::string& out, uint32_t v) {
  const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out.append(b, 4);
}

void PutString(std::string& out, std::string_view s) {
  PutU32(out, uint32_t(s.size()));
  out.append(s);
}

// The little-endian number PutU32 writes.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bounds-checked reading of a table held in memory.
class TableCursor {
 public:
  TableCursor(const char* data, size_t size) : m_data(data), m_size(size) {}

  bool U32(uint32_t& v) {
    if (m_size - m_at < 4) return false;
    v = Le32(reinterpret_cast<const uint8_t*>(m_data + m_at));
    m_at += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = int32_t(u);
    return true;
  }
  bool Byte(uint8_t& v) {
    if (m_size - m_at < 1) return false;
    v = uint8_t(m_data[m_at++]);
    return true;
  }
  bool Bytes(void* out, size_t n) {
    if (m_size - m_at < n) return false;
    memcpy(out, m_data + m_at, n);
    m_at += n;
    return true;
  }
  // A stored string; "text" form stops at the first NUL.
  bool String(std::string& s, bool text) {
    uint32_t n;
    if (!U32(n) || m_size - m_at < n) return false;
    const char* p = m_data + m_at;
    s.assign(p, text ? strnlen(p, n) : n);
    m_at += n;
    return true;
  }

 private:
  const char* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// The file table read from the pack file a block at a time, so a table of
// a million entries needs no buffer of its own size.
class TableStream {
 public:
  TableStream(CPackFile* file, int32_t size) : m_file(file), m_left(size) {}

  bool U32(uint32_t& v) {
    if (!Need(4)) return false;
    v = Le32(reinterpret_cast<const uint8_t*>(m_buffer.data() + m_at));
    m_at += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = int32_t(u);
    return true;
  }
  bool String(std::string& s) {
    uint32_t n;
    if (!U32(n) || !Need(n)) return false;
    s.assign(m_buffer.data() + m_at, n);
    m_at += n;
    return true;
  }
  // One entry of the file table: its name (taken as text up to its first
  // NUL, kept in the index's name block), then its fixed fields. The name's
  // length and the rest are each asked for once, so the buffer is tested
  // twice an entry, not once a field. False when the table ends first.
  bool Entry(PackEntry& e, PackEntryIndex& index) {
    uint32_t n;
    if (!U32(n) || !Need(size_t(n) + kEntryFields)) return false;
    const char* p = m_buffer.data() + m_at;
    const size_t length = strnlen(p, n);
    e.Name.Borrow(index.KeepName(p, length), length);
    const auto* f = reinterpret_cast<const uint8_t*>(p + n);
    e.Deleted = f[0];
    e.Offset = int32_t(Le32(f + 1));
    e.SizeInPack = int32_t(Le32(f + 5));
    e.OriginSize = int32_t(Le32(f + 9));
    e.CompressMode = int32_t(Le32(f + 13));
    e.CompressVersion = int32_t(Le32(f + 17));
    e.WriteTime = Le32(f + 21);
    memcpy(e.Digest, f + 25, sizeof e.Digest);
    m_at += size_t(n) + kEntryFields;
    return true;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  // An entry's bytes after its name: the deleted mark, six numbers, the digest.
  static constexpr size_t kEntryFields = 1 + 6 * 4 + 16;

  // At least n unread bytes in the buffer; false when the table ends first.
  bool Need(size_t n) {
    if (m_end - m_at >= n) return true;
    if (n - (m_end - m_at) > size_t(m_left)) return false;
    if (m_end > m_at) memmove(m_buffer.data(), m_buffer.data() + m_at, m_end - m_at);
    m_end -= m_at;
    m_at = 0;
    const size_t want = std::max(n, std::min(kBlock, m_end + size_t(m_left)));
    if (m_buffer.size() < want) m_buffer.resize(want);
    const int take = int(std::min(m_buffer.size() - m_end, size_t(m_left)));
    if (m_file->Read(take, m_buffer.data() + m_end) != take) {
      m_left = 0;
      return false;
    }
    m_end += size_t(take);
    m_left -= take;
    return m_end >= n;
  }

  CPackFile* m_file;
  int32_t m_left;  // table bytes not yet read from the file
  std::vector<char> m_buffer;
  size_t m_at = 0;
  size_t m_end = 0;
};

struct Region {
  int64_t start;
  int64_t end;
};

}  // namespace

CCompress* FindCompressIn(const CompressList* list, int mode, int version) {
  if (!list) return nullptr;
  for (CCompress* c : *list)
    if (c->Accepts(mode, version)) return c;
  return nullptr;
}

CPack::~CPack() { delete m_file; }

// ---------------------------------------------------------------------------

CNormalPack::CNormalPack() {
  m_header.Tag = kTag;
  m_header.Version = kVersion;
}

CNormalPack::~CNormalPack() {
  Flush();
  m_entries.Clear();
  m_free.clear();
  m_deferred.clear();
}

bool CNormalPack::Attach(CPackFile* file, const CompressList* strategies) {
  m_file = file;
  m_strategies = strategies;
  SetHeaderPosition();
  return true;
}

CPackFile* CNormalPack::Detach() {
  CPackFile* file = m_file;
  m_file = nullptr;
  m_changed = false;
  return file;
}

bool CNormalPack::Revert() {
  // Nothing on disk refers to what was written since: the table there is
  // the one of the last load or flush.
  m_changed = false;
  m_rawWrite = false;
  m_entries.Clear();
  m_free.clear();
  m_deferred.clear();
  m_label.clear();
  m_remark.clear();
  m_timeFrom = m_timeTo = 0;
  m_header = PackHeader();
  m_header.Tag = kTag;
  m_header.Version = kVersion;
  return Load();
}

int CNormalPack::SetHeaderPosition() {
  m_headerPosition = m_file ? m_file->Tell() : 0;
  return m_headerPosition;
}

bool CNormalPack::CheckHeader(const std::string& tag, int32_t version) {
  return tag == kTag && version == kVersion;
}

CPack* CNormalPack::CreateInstance() { return new CNormalPack; }

void CNormalPack::ReportBad(const char* reason) {
  PackErrorChannel().WriteString(std::string("Bad pack [") + GetName() + "]: " + reason + "\n");
}

// ---------------------------------------------------------------------------
// Entries

void CNormalPack::GetEntries(std::vector<PackEntry*>& out, bool skipMarkers) {
  const std::vector<PackEntry*>& sorted = m_entries.Sorted();
  out.clear();
  out.reserve(sorted.size());
  for (PackEntry* e : sorted)
    if (!skipMarkers || e->Deleted == 0) out.push_back(e);
}

PackEntry* CNormalPack::FindEntry(const char* name) { return m_entries.Find(name); }
PackEntry* CNormalPack::FindEntry(std::string_view name) { return m_entries.Find(name); }

void CNormalPack::GetDeletedEntries(std::vector<PackEntry*>& out) {
  out.clear();
  for (PackEntry* e : m_entries.Sorted())
    if (e->Deleted == 1) out.push_back(e);
}

bool CNormalPack::ReadEntryData(PackEntry* entry, void* destination) {
  CCompress* strategy = FindCompressIn(m_strategies, entry->CompressMode, entry->CompressVersion);
  if (!strategy) {
    ReportNoStrategy(*entry);
    return false;
  }
  return strategy->ReadInto(this, destination, entry);
}

bool CNormalPack::ReadFileData(const char* name, void* destination) {
  PackEntry* entry = FindEntry(name);
  return entry && ReadEntryData(entry, destination);
}

CUnpackFile* CNormalPack::ReadFile(PackEntry* entry) {
  PackTrace() << "从磁盘读入文件[" << entry->Name.c_str() << "]\n";
  CCompress* strategy = FindCompressIn(m_strategies, entry->CompressMode, entry->CompressVersion);
  if (!strategy) {
    ReportNoStrategy(*entry);
    return nullptr;
  }
  return strategy->CreateUnpackFile(this, entry);
}

void CNormalPack::ReportNoStrategy(const PackEntry& entry) {
  PackErrorChannel().WriteString("No compression mode " + std::to_string(entry.CompressMode) +
                                 "/" + std::to_string(entry.CompressVersion) + " for [" +
                                 entry.Name + "]\n");
}

CUnpackFile* CNormalPack::OpenFile(const char* name) {
  PackEntry* entry = FindEntry(name);
  if (!entry || entry->Deleted == 1) return nullptr;
  return ReadFile(entry);
}

bool CNormalPack::DeleteFile(const char* name) {
  PackEntry* entry = m_entries.Find(name);
  if (!entry) return false;
  MarkChanged();
  // The table on disk still names this body until the next flush, so its
  // space is reused only after that flush.
  if (entry->SizeInPack > 0) m_deferred.push_back({entry->Offset, entry->SizeInPack});
  m_entries.Erase(name);
  return true;
}

bool CNormalPack::AddWith(const char* name, bool replace, uint32_t writeTime,
                          const std::function<bool(PackEntry&)>& writeBody) {
  const bool exists = FindEntry(name) != nullptr;
  if (exists && !replace) return false;
  PackEntry entry;
  entry.Name = name;
  entry.WriteTime = writeTime;
  // The new body is written before the old entry goes, so a failing source
  // or a full disk leaves the file that is already in the pack as it was.
  if (!writeBody(entry)) {
    m_rawWrite = false;
    // The space came from free space or the end of the file: nothing on
    // disk refers to it, so it can be free again at once.
    FreeSpace(entry.Offset, entry.SizeInPack, true);
    return false;
  }
  if (exists) DeleteFile(name);
  MarkChanged();
  m_entries.Insert(std::move(entry));
  return true;
}

bool CNormalPack::AddData(const char* name, const void* data, int size, CCompress* strategy,
                          uint32_t writeTime, bool replace) {
  if (!strategy || size < 0) return false;
  if (writeTime == 0xFFFFFFFFu) writeTime = NowSeconds();
  return AddWith(name, replace, writeTime, [&](PackEntry& e) {
    return strategy->WriteBuffer(this, data, size, &e);
  });
}

bool CNormalPack::AddQueue(const char* name, PackByteQueue& queue, CCompress* strategy,
                           uint32_t writeTime, bool replace) {
  if (!strategy) return false;
  if (writeTime == 0xFFFFFFFFu) writeTime = NowSeconds();
  return AddWith(name, replace, writeTime,
                 [&](PackEntry& e) { return strategy->WriteQueue(this, queue, &e); });
}

bool CNormalPack::AddFile(const char* name, CUnpackFile* source, CCompress* strategy,
                          bool replace) {
  if (!strategy || !source) return false;
  const PackEntry* from = source->GetEntry();
  return AddWith(name, replace, 0, [&](PackEntry& e) {
    if (!strategy->WriteUnpackFile(this, source, &e)) return false;
    // The bytes that came out must be the ones the source pack recorded.
    if (from && from->Deleted == 0 && memcmp(from->Digest, e.Digest, 16) != 0) {
      PackErrorChannel().WriteString(std::string("Digest mismatch [") + name + "]\n");
      return false;
    }
    return true;
  });
}

bool CNormalPack::AddDiskFile(const char* diskPath, const char* name, CCompress* strategy,
                              bool replace) {
  const std::string self = GetName();
  if (self == diskPath || ".\\" + self == diskPath || "./" + self == diskPath) {
    m_err.Report("Can't add self!").Report("\n");
    return false;
  }
  CAnsiPackFile disk;
  if (!disk.Open(diskPath, "rb")) return false;
  const int length = disk.GetLength();
  PackBuffer buffer;
  if (!buffer.Reserve(length > 0 ? length : 1)) return false;
  const int got = length > 0 ? disk.Read(length, buffer.Data()) : 0;
  if (got < length) {
    // Storing bytes that never arrived would put garbage under a good digest.
    m_err.Report("read file err!\n");
    return false;
  }
  const int64_t modified = pack_env::ModifyTime(diskPath);
  disk.Close();
  return AddData(name, buffer.Data(), length, strategy, uint32_t(modified), replace);
}

bool CNormalPack::AddDelFile(const char* name) {
  PackEntry* entry = FindEntry(name);
  if (entry && entry->Deleted == 0) {
    pack_env::LogError("Packet Error: AddDelFile, But this file exist\n");
    return false;
  }
  MarkChanged();
  if (!entry) {
    PackEntry marker;
    marker.Name = name;
    marker.Deleted = 1;
    m_entries.Insert(std::move(marker));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Header, labels, times

const char* CNormalPack::GetName() { return m_file ? m_file->GetName() : ""; }

void CNormalPack::GetSignature(std::string& tag, int32_t& version) {
  tag = m_header.Tag;
  version = m_header.Version;
}

void CNormalPack::GetLabels(std::string& label, std::string& remark) {
  label = m_label;
  remark = m_remark;
}

void CNormalPack::SetLabels(const std::string& label, const std::string& remark) {
  MarkChanged();
  m_label = label;
  m_remark = remark;
}

void CNormalPack::GetTimeRange(uint32_t& from, uint32_t& to) {
  from = m_timeFrom;
  to = m_timeTo;
}

void CNormalPack::SetTimeRange(uint32_t from, uint32_t to) {
  MarkChanged();
  m_timeFrom = from == 0xFFFFFFFFu ? NowSeconds() : from;
  m_timeTo = to == 0xFFFFFFFFu ? NowSeconds() : to;
}

void CNormalPack::WriteHeader(std::string& out) const {
  PutString(out, m_header.Tag);
  PutU32(out, uint32_t(kVersion));
  PutU32(out, uint32_t(m_header.TableOffset));
  PutU32(out, uint32_t(m_header.TableSize));
  PutU32(out, uint32_t(m_header.FileCount));
  PutU32(out, uint32_t(m_header.FreeCount));
}

bool CNormalPack::InitNew() {
  m_changed = true;
  if (!m_file) return false;
  std::string header;
  WriteHeader(header);
  const int n = m_file->Write(header.data(), int(header.size()));
  m_dataEnd = m_headerPosition + int32_t(header.size());
  return n == int(header.size());
}

// ---------------------------------------------------------------------------
// Loading

bool CNormalPack::Load() { return LoadTable(false); }

bool CNormalPack::LoadForRepair() { return LoadTable(true); }

void CNormalPack::ReportDropped(const std::string& what, const char* reason) {
  PackErrorChannel().WriteString(what + " dropped from [" + GetName() + "]: " + reason + "\n");
}

// Salvaging (a repair) keeps what the table can still say: an entry whose
// body the file cannot hold, or that shares bytes with another region, is
// dropped with a line instead of refusing the pack, and so are such free
// blocks; a table cut short gives the entries read before the cut. The pack
// is then marked changed, so that its flush writes a sound table.
bool CNormalPack::LoadTable(bool salvage) {
  if (!m_file) return false;
  const int64_t fileLength = m_file->GetLength();
  const int64_t headerEnd = int64_t(m_headerPosition) + kHeaderSize;
  if (m_file->Seek(m_headerPosition, 0) != 0 || fileLength < headerEnd) {
    ReportBad("header cut short");
    return false;
  }
  char raw[kHeaderSize];
  if (m_file->Read(kHeaderSize, raw) != kHeaderSize) {
    ReportBad("header cut short");
    return false;
  }
  TableCursor head(raw, sizeof raw);
  PackHeader h;
  uint32_t tagLength = 0;
  head.U32(tagLength);
  if (tagLength != 11) {
    ReportBad("bad tag");
    return false;
  }
  std::string tag(raw + 4, strnlen(raw + 4, 11));
  h.Tag = tag;
  head = TableCursor(raw + 15, sizeof raw - 15);
  head.I32(h.Version);
  head.I32(h.TableOffset);
  head.I32(h.TableSize);
  head.I32(h.FileCount);
  head.I32(h.FreeCount);
  if (h.Version != kVersion) {
    ReportBad("bad version");
    return false;
  }
  m_dataEnd = int32_t(fileLength);

  const bool empty = h.TableSize == 0 && h.FileCount == 0 && h.FreeCount == 0;
  if (empty) {
    // Never written: no table to read.
    m_header = h;
    return true;
  }
  bool dropped = false;
  // The table must lie in the data area and be able to hold what it counts.
  if (salvage && h.TableOffset >= headerEnd && h.TableSize >= 16 &&
      int64_t(h.TableOffset) + 16 <= fileLength && int64_t(h.TableOffset) + h.TableSize > fileLength) {
    ReportBad("file table cut short");
    h.TableSize = int32_t(fileLength - h.TableOffset);
    dropped = true;
  }
  if (h.TableOffset < headerEnd || h.TableSize < 16 ||
      int64_t(h.TableOffset) + h.TableSize > fileLength) {
    ReportBad("file table out of range");
    return false;
  }
  if (h.FileCount < 0 || h.FreeCount < 0 ||
      16 + int64_t(h.FileCount) * 45 + int64_t(h.FreeCount) * 8 > h.TableSize) {
    ReportBad("file table counts out of range");
    if (!salvage || h.FileCount < 0) return false;
    // Read what the table holds; the counts cannot be trusted for room.
    if (h.FreeCount < 0) h.FreeCount = 0;
    dropped = true;
  }
  if (m_file->Seek(h.TableOffset, 0) != 0) {
    ReportBad("file table cut short");
    return false;
  }
  TableStream in(m_file, h.TableSize);
  std::string label, remark;
  uint32_t timeFrom = 0, timeTo = 0;
  if (!in.String(label) || !in.String(remark) || !in.U32(timeFrom) ||
      !in.U32(timeTo)) {
    ReportBad("file table cut short");
    return false;
  }

  const bool tracing = PackTrace().Enabled();
  if (tracing) PackTrace() << "读出文件表信息开始\n";
  PackEntryIndex entries;
  // Every name lies in the table: its size bounds the name block, and the
  // number of entries that fit in it.
  const size_t fitting = size_t(h.TableSize - 16) / 45;
  entries.Reserve(std::min(size_t(h.FileCount), fitting), size_t(h.TableSize));
  std::vector<Region> used;
  used.reserve(std::min(size_t(h.FileCount), fitting) + std::min(size_t(h.FreeCount), fitting) + 3);
  used.push_back({0, m_headerPosition});
  used.push_back({m_headerPosition, headerEnd});
  used.push_back({h.TableOffset, int64_t(h.TableOffset) + h.TableSize});
  bool cut = false;
  for (int32_t i = 0; i < h.FileCount; ++i) {
    PackEntry e;
    if (!in.Entry(e, entries)) {
      ReportBad("file table cut short");
      if (!salvage) return false;
      cut = dropped = true;
      break;
    }
    const char* bad = nullptr;
    if (e.Deleted > 1 || e.SizeInPack < 0 || e.OriginSize < 0 ||
        (e.CompressMode == 1 && e.SizeInPack != e.OriginSize))
      bad = "bad entry sizes";
    else if (e.SizeInPack > 0 &&
             (e.Offset < headerEnd || int64_t(e.Offset) + e.SizeInPack > fileLength))
      bad = "entry out of range";
    if (bad) {
      if (!salvage) {
        ReportBad(bad);
        return false;
      }
      ReportDropped(std::string("Entry [") + e.Name.c_str() + "]", bad);
      dropped = true;
      continue;
    }
    if (tracing) PackTrace() << "[" << DumpEntry(e) << "]\n";
    entries.Append(std::move(e));
  }
  // A name given twice: the entry read first stays.
  struct Body {
    Region region;
    std::string name;
  };
  std::vector<Body> bodies;
  entries.IndexAppended([&used, &bodies, salvage](const PackEntry& e) {
    if (e.SizeInPack <= 0) return;
    if (salvage)
      bodies.push_back({{e.Offset, int64_t(e.Offset) + e.SizeInPack}, e.Name.c_str()});
    else
      used.push_back({e.Offset, int64_t(e.Offset) + e.SizeInPack});
  });
  if (salvage) {
    // Bodies in place order; one that meets the header, the table or a body
    // before it goes, and the bytes it names are left alone.
    std::stable_sort(bodies.begin(), bodies.end(),
                     [](const Body& a, const Body& b) { return a.region.start < b.region.start; });
    int64_t end = 0;
    for (const Body& b : bodies) {
      bool meets = b.region.start < end;
      for (size_t k = 0; k < 3 && !meets; ++k)
        meets = b.region.start < used[k].end && used[k].start < b.region.end;
      if (meets) {
        ReportDropped("Entry [" + b.name + "]", "overlapping regions");
        entries.Erase(b.name);
        dropped = true;
        continue;
      }
      used.push_back(b.region);
      end = b.region.end;
    }
  }
  if (tracing) PackTrace() << "读出文件表信息结束\n" << "读出空余块信息开始\n";
  std::vector<FreeBlock> blocks;
  blocks.reserve(std::min(size_t(h.FreeCount), fitting));
  for (int32_t i = 0; i < h.FreeCount && !cut; ++i) {
    FreeBlock b;
    if (!in.I32(b.offset) || !in.I32(b.size)) {
      ReportBad("file table cut short");
      if (!salvage) return false;
      dropped = true;
      break;
    }
    // A free block may reach past the end of the file (a write that failed
    // at the end); the data end then moves behind it.
    if (b.size <= 0 || b.offset < headerEnd || int64_t(b.offset) + b.size > INT32_MAX) {
      ReportBad("free block out of range");
      if (!salvage) return false;
      dropped = true;
      continue;
    }
    if (tracing) PackTrace() << "Offset[ " << b.offset << "]   Size[" << b.size << "]\n";
    blocks.push_back(b);
    if (!salvage) used.push_back({b.offset, int64_t(b.offset) + b.size});
  }
  if (tracing) PackTrace() << "读出空余块信息结束\n";

  std::sort(used.begin(), used.end(),
            [](const Region& a, const Region& b) { return a.start < b.start; });
  if (salvage) {
    // A free block that meets anything kept, or another free block, is not
    // trusted: its bytes stay unused.
    std::vector<FreeBlock> kept;
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const FreeBlock& a, const FreeBlock& b) { return a.offset < b.offset; });
    int64_t end = 0;
    for (const FreeBlock& b : blocks) {
      const int64_t bEnd = int64_t(b.offset) + b.size;
      auto after = std::upper_bound(used.begin(), used.end(), int64_t(b.offset),
                                    [](int64_t at, const Region& r) { return at < r.start; });
      bool meets = b.offset < end || (after != used.end() && after->start < bEnd) ||
                   (after != used.begin() && std::prev(after)->end > b.offset);
      if (meets) {
        ReportDropped("Free block", "overlapping regions");
        dropped = true;
        continue;
      }
      kept.push_back(b);
      end = bEnd;
    }
    blocks = std::move(kept);
  } else {
    // Overlapping regions would let a later write destroy another file.
    for (size_t i = 1; i < used.size(); ++i) {
      if (used[i].start < used[i - 1].end) {
        ReportBad("overlapping regions");
        return false;
      }
    }
  }

  m_header = h;
  m_label = std::move(label);
  m_remark = std::move(remark);
  m_timeFrom = timeFrom;
  m_timeTo = timeTo;
  m_entries = std::move(entries);
  m_free.clear();
  m_deferred.clear();
  for (const FreeBlock& b : blocks) {
    FreeSpace(b.offset, b.size, false);
    if (int64_t(b.offset) + b.size > m_dataEnd) m_dataEnd = b.offset + b.size;
  }
  m_changed = false;
  if (dropped) MarkChanged();
  return true;
}

// ---------------------------------------------------------------------------
// Space

void CNormalPack::MarkChanged() {
  if (m_changed) return;
  m_changed = true;
  if (m_header.TableSize > 0) m_deferred.push_back({m_header.TableOffset, m_header.TableSize});
}

void CNormalPack::InsertFree(std::vector<FreeBlock>& list, int32_t offset, int32_t size) {
  auto at = std::lower_bound(list.begin(), list.end(), size,
                             [](const FreeBlock& b, int32_t n) { return b.size < n; });
  list.insert(at, FreeBlock{offset, size});
}

void CNormalPack::ReleaseInto(std::vector<FreeBlock>& list, int32_t offset, int32_t size) {
  int64_t s = offset, n = size;
  const int64_t end = int64_t(offset) + size;
  for (size_t i = 0; i < list.size();) {
    const FreeBlock r = list[i];
    if (s + n == r.offset) {
      n += r.size;
      list.erase(list.begin() + long(i));
    } else if (s == int64_t(r.offset) + r.size) {
      s = r.offset;
      n += r.size;
      list.erase(list.begin() + long(i));
    } else {
      ++i;
    }
    if (s != offset && s + n != end) break;
  }
  InsertFree(list, int32_t(s), int32_t(n));
}

void CNormalPack::FreeSpace(int32_t offset, int32_t size, bool markChanged) {
  if (size <= 0) return;
  if (markChanged) MarkChanged();
  ReleaseInto(m_free, offset, size);
}

bool CNormalPack::AllocSpace(int32_t n, int32_t& offset, int32_t& size) {
  if (n < 0) return false;
  MarkChanged();
  if (n == 0) {
    // Every free region fits nothing: the first (smallest) one gives the
    // offset and stays free whole.
    offset = m_free.empty() ? m_dataEnd : m_free.front().offset;
    size = 0;
    if (PackTrace().Enabled())
      PackTrace() << "得到空间 Offset[" << offset << "]     Size[" << size << "]\n";
    return true;
  }
  auto it = std::lower_bound(m_free.begin(), m_free.end(), n,
                             [](const FreeBlock& b, int32_t want) { return b.size < want; });
  if (it == m_free.end()) {
    // A pack stays below 2 GiB: offsets are signed 32-bit values.
    if (int64_t(m_dataEnd) + n > INT32_MAX) {
      PackErrorChannel().WriteString(std::string("Pack full [") + GetName() + "]\n");
      return false;
    }
    offset = m_dataEnd;
    m_dataEnd += n;
  } else {
    const FreeBlock r = *it;
    m_free.erase(it);
    offset = r.offset;
    if (r.size > n) FreeSpace(r.offset + n, r.size - n, true);
  }
  size = n;
  if (PackTrace().Enabled())
    PackTrace() << "得到空间 Offset[" << offset << "]     Size[" << size << "]\n";
  return true;
}

// ---------------------------------------------------------------------------
// Writing

bool CNormalPack::BeginWrite(int size, PackEntry* entry) {
  int32_t offset, got;
  if (!m_file || !AllocSpace(size, offset, got)) return false;
  entry->Offset = offset;
  entry->SizeInPack = got;
  if (m_file->Seek(offset, 0) != 0) return false;
  m_rawWrite = true;
  return true;
}

int CNormalPack::WriteChunk(const void* data, int n) {
  if (!m_rawWrite) return 0;
  return m_file->Write(data, n);
}

void CNormalPack::EndWrite() { m_rawWrite = false; }

bool CNormalPack::WriteBlock(const void* data, int n, PackEntry* entry) {
  int32_t offset, got;
  if (!m_file || !AllocSpace(n, offset, got)) return false;
  entry->Offset = offset;
  entry->SizeInPack = got;
  if (n == 0) return true;
  return m_file->Seek(offset, 0) == 0 && m_file->Write(data, n) == n;
}

bool CNormalPack::WriteQueueData(PackByteQueue& queue, PackEntry* entry) {
  int32_t offset, got;
  if (!m_file || !AllocSpace(queue.GetAvailable(), offset, got)) return false;
  entry->Offset = offset;
  entry->SizeInPack = got;
  if (m_file->Seek(offset, 0) != 0) return false;
  const char* run;
  int n;
  while ((n = queue.NextRun(run)) > 0)
    if (m_file->Write(run, n) != n) return false;
  return true;
}

bool CNormalPack::ReadRaw(void* destination, PackEntry* entry) {
  if (!m_file || entry->SizeInPack < 0) return false;
  if (entry->SizeInPack == 0) return true;
  {
    std::lock_guard<std::recursive_mutex> hold(PackReadLock());
    if (m_file->Seek(entry->Offset, 0) == 0 &&
        m_file->Read(entry->SizeInPack, destination) == entry->SizeInPack)
      return true;
  }
  PackErrorChannel().WriteString(std::string("Can't read entry [") + entry->Name + "] from [" +
                                 GetName() + "]\n");
  return false;
}

// ---------------------------------------------------------------------------
// Flushing

int64_t CNormalPack::TableBytes(size_t freeCount) const {
  int64_t n = 16 + int64_t(m_label.size()) + int64_t(m_remark.size());
  n += int64_t(m_entries.NameBytes()) + 45 * int64_t(m_entries.Size());
  return n + 8 * int64_t(freeCount);
}

// One entry of the file table, as Load reads it back.
void CNormalPack::WriteEntry(std::string& table, const PackEntry& e) {
  PutString(table, e.Name);
  table.push_back(char(e.Deleted));
  PutU32(table, uint32_t(e.Offset));
  PutU32(table, uint32_t(e.SizeInPack));
  PutU32(table, uint32_t(e.OriginSize));
  PutU32(table, uint32_t(e.CompressMode));
  PutU32(table, uint32_t(e.CompressVersion));
  PutU32(table, e.WriteTime);
  table.append(reinterpret_cast<const char*>(e.Digest), 16);
}

// The file table's bytes: labels, time range, the entries in name order and
// the given free list. Flush places them.
void CNormalPack::WriteTable(std::string& table, const std::vector<FreeBlock>& freeList) {
  const bool tracing = PackTrace().Enabled();
  if (tracing) PackTrace() << "写文件表信息开始\n";
  PutString(table, m_label);
  PutString(table, m_remark);
  PutU32(table, m_timeFrom);
  PutU32(table, m_timeTo);
  for (const PackEntry* entry : m_entries.Sorted()) {
    WriteEntry(table, *entry);
    if (tracing) PackTrace() << "包中文件信息写入[" << DumpEntry(*entry) << "]\n";
  }
  if (tracing) PackTrace() << "写文件表信息结束\n" << "写空余块信息写入开始\n";
  for (const FreeBlock& b : freeList) {
    PutU32(table, uint32_t(b.offset));
    PutU32(table, uint32_t(b.size));
    if (tracing)
      PackTrace() << "空余块信息 Offset [ " << b.offset << " ]    Size [" << b.size << "]\n";
  }
  if (tracing) PackTrace() << "写空余块信息写入结束\n" << "写入文件表结束\n";
}

bool CNormalPack::FlushFile() { return m_file && m_file->Flush(); }

bool CNormalPack::Flush() {
  if (!m_changed) return true;
  if (!m_file) return false;
  // The table and header on disk stay untouched until the new table is
  // safely written: the new table never goes where the old one (or a body
  // released since) lies, and those regions become free only afterwards.
  const std::vector<FreeBlock> savedFree = m_free;
  const int32_t savedEnd = m_dataEnd;
  const PackHeader savedHeader = m_header;

  if (PackTrace().Enabled()) PackTrace() << "写入文件表开始\n";
  const int64_t bound = TableBytes(m_free.size() + m_deferred.size());
  int32_t offset = 0, size = 0;
  bool ok = bound <= INT32_MAX && AllocSpace(int32_t(bound), offset, size);
  std::vector<FreeBlock> after;
  if (ok) {
    after = m_free;
    for (const FreeBlock& d : m_deferred) ReleaseInto(after, d.offset, d.size);

    std::string table;
    table.reserve(size_t(bound));
    WriteTable(table, after);
    // The region was sized for the free list before the released regions
    // merged into it: fill the rest, so the file always covers the region.
    table.resize(size_t(size), '\0');

    ok = m_file->Seek(offset, 0) == 0 &&
         m_file->Write(table.data(), int(table.size())) == int(table.size()) && FlushFile();
    if (ok) {
      m_header.TableOffset = offset;
      m_header.TableSize = size;
      m_header.FileCount = int32_t(m_entries.Size());
      m_header.FreeCount = int32_t(after.size());
      std::string header;
      WriteHeader(header);
      ok = m_file->Seek(m_headerPosition, 0) == 0 &&
           m_file->Write(header.data(), int(header.size())) == int(header.size()) &&
           FlushFile();
    }
  }
  if (!ok) {
    m_free = savedFree;
    m_dataEnd = savedEnd;
    m_header = savedHeader;
    PackErrorChannel().WriteString(std::string("Pack flush failed [") + GetName() + "]\n");
    return false;
  }
  m_free = std::move(after);
  m_deferred.clear();
  m_changed = false;
  return true;
}

// ---------------------------------------------------------------------------
// Digests

bool CNormalPack::VerifyDigests() {
  bool changed = false;
  std::vector<std::string> unreadable;
  char piece[4096];
  const std::vector<PackEntry*> entries = m_entries.Sorted();
  for (PackEntry* entry : entries) {
    PackEntry& e = *entry;
    CUnpackFile* file = ReadFile(&e);
    if (!file) {
      MarkChanged();
      changed = true;
      unreadable.push_back(e.Name.str());
      continue;
    }
    DigestCheck computed;
    int n;
    while ((n = file->Read(int(sizeof piece), piece)) > 0) computed.Add(piece, size_t(n));
    delete file;
    DigestCheck stored(e.Digest);
    if (computed != stored) {
      // Deletion markers carry no digest of their own: not worth a report.
      if (e.Deleted == 0)
        PackErrorChannel().WriteString(std::string("Digest mismatch [") + e.Name + "]\n");
      MarkChanged();
      changed = true;
      memcpy(e.Digest, computed.Digest(), 16);
    }
  }
  for (const std::string& name : unreadable) {
    PackErrorChannel().WriteString(std::string("Unreadable entry removed [") + name + "]\n");
    m_entries.Erase(name);
  }
  return changed;
}

// ---------------------------------------------------------------------------

std::string CNormalPack::DumpEntry(const PackEntry& e) {
  std::string timeText;
  const time_t t = time_t(e.WriteTime);
  struct tm local;
  if (localtime_r(&t, &local)) {
    char buf[64];
    snprintf(buf, sizeof buf, "%d-%d-%d %d:%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min);
    timeText = buf;
  }
  return "[" + e.Name + "]" + "[Offset:" + std::to_string(e.Offset) + "]" +
         "[SizeInPack:" + std::to_string(e.SizeInPack) +
         "] [OriginSize:" + std::to_string(e.OriginSize) + "]" +
         "[CompressMode:" + std::to_string(e.CompressMode) +
         "] [CompressVersion:" + std::to_string(e.CompressVersion) + "] " + "[WriteTime:" +
         timeText + "]";
}
