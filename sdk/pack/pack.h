// Pack archives: one file holding many files ("entries"), each stored whole,
// as it is or compressed, with a file table that names them.
//
// Stored form (little-endian, strings are a u32 count and the bytes):
//   0   36  state text (35 characters and a NUL)
//   36  15  tag "206976a132a"          55  4  table offset
//   51   4  version 1000                59  4  table size
//                                       63  4  file count    67  4  free count
//   71  ... entry bodies, free blocks and the file table, in any order
// File table: label, remark, u32 time from, u32 time to, the entries in name
// order, then the free blocks (u32 offset, u32 size) in free-list order.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pack/pack_err.h"
#include "pack/pack_index.h"

class CPackFile;
class CUnpackFile;
class CCompress;
class PackByteQueue;

// An entry's name: its own copy of the bytes, or, for the entries of a
// loaded file table, a view of the pack's name block, which outlives them.
// Always NUL-terminated; compared byte for byte.
class PackName {
 public:
  PackName() {}
  explicit PackName(std::string_view text) { Assign(text); }
  PackName(const PackName& other) { Assign(other.View()); }
  PackName(PackName&& other) noexcept { Take(other); }
  ~PackName() { Release(); }
  PackName& operator=(const PackName& other);
  PackName& operator=(PackName&& other) noexcept;
  PackName& operator=(std::string_view text);
  PackName& operator=(const char* text) { return *this = std::string_view(text); }
  PackName& operator=(const std::string& text) { return *this = std::string_view(text); }

  // Views n bytes kept elsewhere; text[n] must be a NUL.
  void Borrow(const char* text, size_t n);

  const char* c_str() const { return m_text; }
  const char* data() const { return m_text; }
  size_t size() const { return m_size; }
  size_t length() const { return m_size; }
  bool empty() const { return m_size == 0; }
  std::string_view View() const { return std::string_view(m_text, m_size); }
  operator std::string_view() const { return View(); }
  std::string str() const { return std::string(m_text, m_size); }

 private:
  void Assign(std::string_view text);
  void Release();
  void Take(PackName& other);

  const char* m_text = "";
  uint32_t m_size = 0;
  bool m_owned = false;
};

inline bool operator==(const PackName& a, const PackName& b) { return a.View() == b.View(); }
inline bool operator==(const PackName& a, std::string_view b) { return a.View() == b; }
inline bool operator==(std::string_view a, const PackName& b) { return a == b.View(); }
inline bool operator!=(const PackName& a, const PackName& b) { return a.View() != b.View(); }
inline bool operator!=(const PackName& a, std::string_view b) { return a.View() != b; }
inline bool operator<(const PackName& a, const PackName& b) { return a.View() < b.View(); }
inline std::string operator+(const std::string& a, const PackName& b) { return a + b.str(); }
inline std::string operator+(const PackName& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const char* a, const PackName& b) { return a + b.str(); }
inline std::string operator+(const PackName& a, const char* b) { return a.str() + b; }
std::ostream& operator<<(std::ostream& out, const PackName& name);

struct PackEntry {
  PackName Name;
  uint8_t Deleted = 0;
  int32_t Offset = 0;
  int32_t SizeInPack = 0;
  int32_t OriginSize = 0;
  int32_t CompressMode = 1;
  int32_t CompressVersion = 0;
  uint32_t WriteTime = 0xFFFFFFFFu;
  uint8_t Digest[16] = {};
};

struct PackHeader {
  std::string Tag;
  int32_t Version = 0;
  int32_t TableOffset = 0;
  int32_t TableSize = 0;
  int32_t FileCount = 0;
  int32_t FreeCount = 0;
};

using CompressList = std::vector<CCompress*>;

// The first strategy of the list that accepts (mode, version), or null.
CCompress* FindCompressIn(const CompressList* list, int mode, int version);

class CPack {
 public:
  CPack() {}
  CPack(const CPack&) = delete;
  CPack& operator=(const CPack&) = delete;

  virtual void GetEntries(std::vector<PackEntry*>& out, bool skipMarkers) = 0;
  virtual PackEntry* FindEntry(const char* name) = 0;
  // The same for a name whose length the caller already knows.
  virtual PackEntry* FindEntry(std::string_view name) = 0;
  virtual void GetDeletedEntries(std::vector<PackEntry*>& out) = 0;
  virtual bool ReadEntryData(PackEntry* entry, void* destination) = 0;
  virtual bool ReadFileData(const char* name, void* destination) = 0;
  virtual bool Query(const char* argument) = 0;
  virtual CUnpackFile* ReadFile(PackEntry* entry) = 0;
  virtual CUnpackFile* OpenFile(const char* name) = 0;
  virtual bool DeleteFile(const char* name) = 0;
  virtual bool AddData(const char* name, const void* data, int size, CCompress* strategy,
                       uint32_t writeTime, bool replace) = 0;
  virtual bool AddQueue(const char* name, PackByteQueue& queue, CCompress* strategy,
                        uint32_t writeTime, bool replace) = 0;
  virtual bool AddDiskFile(const char* diskPath, const char* name, CCompress* strategy,
                           bool replace) = 0;
  virtual bool AddFile(const char* name, CUnpackFile* source, CCompress* strategy,
                       bool replace) = 0;
  virtual bool AddDelFile(const char* name) = 0;
  virtual bool InitNew() = 0;
  virtual bool Load() = 0;
  virtual bool Flush() = 0;
  virtual bool FlushFile() = 0;
  virtual const char* GetName() = 0;
  virtual void GetSignature(std::string& tag, int32_t& version) = 0;
  virtual void GetLabels(std::string& label, std::string& remark) = 0;
  virtual void SetLabels(const std::string& label, const std::string& remark) = 0;
  virtual void GetTimeRange(uint32_t& from, uint32_t& to) = 0;
  virtual void SetTimeRange(uint32_t from, uint32_t to) = 0;
  virtual bool VerifyDigests() = 0;
  virtual ~CPack();
  virtual bool CheckHeader(const std::string& tag, int32_t version) = 0;
  virtual CPack* CreateInstance() = 0;
  virtual int SetHeaderPosition() = 0;
  virtual bool BeginWrite(int size, PackEntry* entry) = 0;
  virtual int WriteChunk(const void* data, int n) = 0;
  virtual void EndWrite() = 0;
  virtual bool WriteBlock(const void* data, int n, PackEntry* entry) = 0;
  virtual bool WriteQueueData(PackByteQueue& queue, PackEntry* entry) = 0;
  virtual bool ReadRaw(void* destination, PackEntry* entry) = 0;

  CPackFile* GetPackFile() { return m_file; }
  const CompressList* GetStrategies() { return m_strategies; }

 protected:
  CPackFile* m_file = nullptr;
  const CompressList* m_strategies = nullptr;
  CPackStdReport m_err;
};

class CNormalPack : public CPack {
 public:
  static const char kTag[];
  static const int32_t kVersion = 1000;
  // Tag string (4 + 11) and five 32-bit fields.
  static const int kHeaderSize = 35;

  struct FreeBlock {
    int32_t offset;
    int32_t size;
  };

  CNormalPack();
  ~CNormalPack() override;

  void GetEntries(std::vector<PackEntry*>& out, bool skipMarkers) override;
  PackEntry* FindEntry(const char* name) override;
  PackEntry* FindEntry(std::string_view name) override;
  void GetDeletedEntries(std::vector<PackEntry*>& out) override;
  bool ReadEntryData(PackEntry* entry, void* destination) override;
  bool ReadFileData(const char* name, void* destination) override;
  bool Query(const char*) override { return false; }
  CUnpackFile* ReadFile(PackEntry* entry) override;
  CUnpackFile* OpenFile(const char* name) override;
  bool DeleteFile(const char* name) override;
  bool AddData(const char* name, const void* data, int size, CCompress* strategy,
               uint32_t writeTime, bool replace) override;
  bool AddQueue(const char* name, PackByteQueue& queue, CCompress* strategy, uint32_t writeTime,
                bool replace) override;
  bool AddDiskFile(const char* diskPath, const char* name, CCompress* strategy,
                   bool replace) override;
  bool AddFile(const char* name, CUnpackFile* source, CCompress* strategy, bool replace) override;
  bool AddDelFile(const char* name) override;
  bool InitNew() override;
  bool Load() override;
  bool Flush() override;
  bool FlushFile() override;
  const char* GetName() override;
  void GetSignature(std::string& tag, int32_t& version) override;
  void GetLabels(std::string& label, std::string& remark) override;
  void SetLabels(const std::string& label, const std::string& remark) override;
  void GetTimeRange(uint32_t& from, uint32_t& to) override;
  void SetTimeRange(uint32_t from, uint32_t to) override;
  bool VerifyDigests() override;
  bool CheckHeader(const std::string& tag, int32_t version) override;
  CPack* CreateInstance() override;
  int SetHeaderPosition() override;
  bool BeginWrite(int size, PackEntry* entry) override;
  int WriteChunk(const void* data, int n) override;
  void EndWrite() override;
  bool WriteBlock(const void* data, int n, PackEntry* entry) override;
  bool WriteQueueData(PackByteQueue& queue, PackEntry* entry) override;
  bool ReadRaw(void* destination, PackEntry* entry) override;

  // Loading for a repair: what the table names that the file cannot hold,
  // or that overlaps, is dropped with a line instead of refusing the pack,
  // which is then marked changed.
  bool LoadForRepair();

  bool Attach(CPackFile* file, const CompressList* strategies);
  // Hands the pack file back to the caller; the pack no longer owns it.
  CPackFile* Detach();
  // Drops every change since the last load or flush and reads the pack again.
  bool Revert();

  // Space management: best fit from the size-ordered free list, else append.
  bool AllocSpace(int32_t n, int32_t& offset, int32_t& size);
  void FreeSpace(int32_t offset, int32_t size, bool markChanged);
  void MarkChanged();

  const std::vector<FreeBlock>& FreeList() const { return m_free; }
  const std::vector<FreeBlock>& DeferredList() const { return m_deferred; }
  const PackHeader& Header() const { return m_header; }
  bool IsChanged() const { return m_changed; }
  int32_t DataEnd() const { return m_dataEnd; }
  size_t EntryCount() const { return m_entries.Size(); }

  static std::string DumpEntry(const PackEntry& entry);

 private:

  bool AddWith(const char* name, bool replace, uint32_t writeTime,
               const std::function<bool(PackEntry&)>& writeBody);
  void WriteHeader(std::string& out) const;
  static void WriteEntry(std::string& table, const PackEntry& entry);
  void WriteTable(std::string& table, const std::vector<FreeBlock>& freeList);
  int64_t TableBytes(size_t freeCount) const;
  bool LoadTable(bool salvage);
  void ReportBad(const char* reason);
  void ReportDropped(const std::string& what, const char* reason);
  static void ReportNoStrategy(const PackEntry& entry);
  static void InsertFree(std::vector<FreeBlock>& list, int32_t offset, int32_t size);
  static void ReleaseInto(std::vector<FreeBlock>& list, int32_t offset, int32_t size);

  bool m_changed = false;
  int32_t m_headerPosition = 0;
  int32_t m_dataEnd = 0;
  bool m_rawWrite = false;
  PackHeader m_header;
  std::string m_label;
  std::string m_remark;
  uint32_t m_timeFrom = 0;
  uint32_t m_timeTo = 0;
  PackEntryIndex m_entries;
  std::vector<FreeBlock> m_free;
  std::vector<FreeBlock> m_deferred;
};
