// Files read out of a pack: a stored entry is read straight from the pack
// file on demand, a compressed one is decompressed whole and read from memory.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "base/data/ev_archive.h"

struct PackEntry;
class CPackFile;

// A byte buffer that owns its memory; moving hands the memory over.
class PackBuffer {
 public:
  PackBuffer() {}
  PackBuffer(PackBuffer&& other) noexcept;
  PackBuffer& operator=(PackBuffer&& other) noexcept;
  PackBuffer(const PackBuffer&) = delete;
  PackBuffer& operator=(const PackBuffer&) = delete;
  ~PackBuffer() { Clear(); }

  // Frees the old memory (without copying) when smaller than n.
  bool Reserve(int n);
  void Clear();
  char* Data() { return m_data; }
  const char* Data() const { return m_data; }
  int Size() const { return m_size; }

 private:
  char* m_data = nullptr;
  int m_size = 0;
};

// Process-wide locks: every mapped read of every pack shares the pack-read
// lock (readers share a pack file and its position); memory reads take the
// memory-read lock.
std::recursive_mutex& PackReadLock();
std::mutex& MemoryReadLock();

class CUnpackFile {
 public:
  virtual ~CUnpackFile() {}
  virtual bool Seek(int offset, int origin) = 0;
  virtual const PackEntry* GetEntry() = 0;
  virtual const char* GetName() = 0;
  virtual int GetSizeInPack() = 0;
  virtual int GetSize() = 0;
  virtual int GetWriteTime() = 0;
  virtual int Tell() = 0;
  virtual void ReadAllInto(PackBuffer& buffer) = 0;
  virtual PackBuffer ReadAll() = 0;
  virtual int Read(int count, void* destination) = 0;
  virtual CUnpackFile& ReadString(std::string& out) = 0;
};

// Shared by both kinds: the entry's fields, or the defaults without one.
class CUnpackFileBase : public CUnpackFile {
 public:
  const PackEntry* GetEntry() override { return m_entry; }
  const char* GetName() override;
  int GetSizeInPack() override;
  int GetSize() override;
  int GetWriteTime() override;
  int Tell() override { return m_position; }

 protected:
  explicit CUnpackFileBase(const PackEntry* entry) : m_entry(entry) {}
  // The part [start, end) of the unpacked content a read of count bytes at
  // the position covers; empty for reads past the end.
  bool ReadRange(int count, uint32_t& start, uint32_t& end) const;
  // Seek on content that is there: 0 from the start, 1 from the position,
  // 2 from the end; false for any other origin.
  bool MovePosition(int offset, int origin);
  // Reads the 4-byte length in front of a text. False when it cannot be
  // read, or when the entry cannot hold that many more bytes: the rest of the
  // entry is then no text, and the position moves to its end.
  bool ReadTextLength(uint32_t& length);

  const PackEntry* m_entry;
  int m_position = 0;
};

class CMapUnpackFile : public CUnpackFileBase {
 public:
  CMapUnpackFile(CPackFile* file, const PackEntry* entry) : CUnpackFileBase(entry), m_file(file) {}
  bool Seek(int offset, int origin) override;
  void ReadAllInto(PackBuffer& buffer) override;
  PackBuffer ReadAll() override;
  int Read(int count, void* destination) override;
  CUnpackFile& ReadString(std::string& out) override;

 private:
  CPackFile* m_file;
};

class CMemoryUnpackFile : public CUnpackFileBase {
 public:
  CMemoryUnpackFile(PackBuffer& content, const PackEntry* entry);
  bool Seek(int offset, int origin) override;
  void ReadAllInto(PackBuffer& buffer) override;
  PackBuffer ReadAll() override;
  int Read(int count, void* destination) override;
  CUnpackFile& ReadString(std::string& out) override;

 private:
  PackBuffer m_content;
  bool m_hasContent;
};

// An unpack file seen as an engine archive stream, for reading only.
class CUnpackFileReader : public ev_base::EvArchive {
 public:
  // Takes ownership of the file.
  explicit CUnpackFileReader(CUnpackFile* file);
  ~CUnpackFileReader() override;

  int Serialize(void* buffer, int count) override;
  void Seek(int offset, int origin) override;
  void Flush() override {}
  bool Close() override;
  int Tell() override;
  int Length() override;

  CUnpackFile* GetUnpackFile() { return m_file; }

 private:
  CUnpackFile* m_file;
};
