// Archive streams: the engine's one byte-stream interface. An archive has a
// direction (loading or storing), a position and an error flag that stays set
// once raised; one transfer operation reads or writes by direction.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class EvClassType;

namespace ev_base {

class EvMemPacket;
class EvObject;

class EvArchive {
 public:
  EvArchive() = default;
  EvArchive(const EvArchive&) = delete;
  EvArchive& operator=(const EvArchive&) = delete;
  virtual ~EvArchive();

  // Transfers (bitCount + 7) / 8 whole bytes; when loading, the bits of the
  // last byte above bitCount % 8 are cleared.
  virtual void SerializeBits(void* buffer, int bitCount);
  // Reads count bytes into buffer (loading) or writes them from it (storing);
  // returns the number transferred.
  virtual int Serialize(void* buffer, int count) = 0;
  // Origin 0 = from the start, 1 = from the current position, 2 = from the
  // end (memory archives count the offset back from the end).
  virtual void Seek(int offset, int origin);
  virtual void Flush();
  // True when the error flag is clear.
  virtual bool Close();
  virtual int Error();
  // -1 when the archive has no position / no length.
  virtual int Tell();
  virtual int Length();
  virtual bool AtEnd();
  // Runs the object's own Serialize on this archive; its result is dropped.
  virtual EvArchive& SerializeObject(EvObject*& object);

  // Stored form of an object: its class reference (when writeClass), then
  // what its Serialize transfers. Pairs: WriteObject(o, true) with
  // ReadObject(nullptr); WriteObject(o, false) with ReadObject(its class).
  bool WriteObject(EvObject* object, bool writeClass);
  // A new object of the class read from the archive, or of the given class
  // when one is given; null when the class is unknown, cannot be created or
  // the object does not load. The caller owns the result.
  EvObject* ReadObject(EvClassType* type);
  // The class reference alone.
  EvClassType* ReadClass();
  void WriteClass(EvClassType* type);

  bool IsLoading() const { return (m_nFlags & 1) != 0; }
  bool IsStoring() const { return (m_nFlags & 1) == 0; }

  // True while the archive counts as an open file ("opening_files"): from a
  // counted open until the archive is destroyed.
  bool m_bOpenCounted = false;

  // A string field: u32 length, then the bytes without a terminator. A loaded
  // string ends at its first zero byte.
  static EvArchive& SerializeStdString(EvArchive& ar, std::string& text);

 protected:
  void SetLoading(bool loading) {
    if (loading)
      m_nFlags |= 1;
    else
      m_nFlags &= ~1;
  }
  void RaiseError() { m_nError = 1; }

  int32_t m_nFlags = 0;  // bit 0: loading
  int32_t m_nError = 0;
};

// Bytes in memory: an owned growing buffer, or a borrowed block to read. The
// file cache's reader archive (EvFileCache::EvMemArcPointer, ev_file.h)
// derives from it.
class EvMemoryArchive : public EvArchive {
 public:
  EvMemoryArchive();
  // Loading view of a block that stays the caller's.
  EvMemoryArchive(const void* block, int size);
  // Loading, with an owned copy of the whole content of another archive.
  explicit EvMemoryArchive(EvArchive* other);
  ~EvMemoryArchive() override;

  int Serialize(void* buffer, int count) override;
  void Seek(int offset, int origin) override;
  bool Close() override;
  int Tell() override;
  int Length() override;

  // Switches to storing at the start of an owned buffer of at least capacity
  // bytes (old contents are lost); size 0.
  bool BeginWrite(int capacity);
  // Switches to loading over an owned buffer of size bytes that the caller
  // then fills through GetBuffer.
  void BeginRead(int size);
  // Makes sure an owned buffer of at least capacity bytes exists.
  void Reserve(int capacity);

  uint8_t* GetBuffer() { return m_pData; }
  int GetSize() const { return m_nSize; }
  int GetCapacity() const { return m_nCapacity; }

 protected:
  bool CheckOffset(int64_t offset);
  void Grow(int64_t offset);
  void FreeOwned();

  uint8_t* m_pOwned = nullptr;  // freed by the archive
  uint8_t* m_pData = nullptr;   // first byte of the data
  int32_t m_nPos = 0;           // next byte, from m_pData
  int32_t m_nSize = 0;
  int32_t m_nCapacity = 0;
};

// Reads an open C stream; the length is fixed when opened.
class EvArchiveFileReader : public EvArchive {
 public:
  EvArchiveFileReader(FILE* stream, int length);
  ~EvArchiveFileReader() override;

  int Serialize(void* buffer, int count) override;
  void Seek(int offset, int origin) override;
  void Flush() override;
  bool Close() override;
  int Tell() override;
  int Length() override;

 protected:
  FILE* m_pStream;
  int32_t m_nLength;
};

// Writes an open C stream.
class EvArchiveFileWriter : public EvArchive {
 public:
  explicit EvArchiveFileWriter(FILE* stream);
  ~EvArchiveFileWriter() override;

  int Serialize(void* buffer, int count) override;
  void Seek(int offset, int origin) override;
  void Flush() override;
  bool Close() override;
  int Tell() override;

 protected:
  FILE* m_pStream;
};

// A packet buffer seen as an archive. The packet's own read or write mode
// decides where the bytes go; transfer errors land in the packet's error flag.
// A transfer the packet refuses counts 0 bytes, so readers stop at the end of
// a short packet instead of taking what was never there.
class EvMemPacketArchive : public EvArchive {
 public:
  EvMemPacketArchive(EvMemPacket* packet, bool loading);
  ~EvMemPacketArchive() override;

  int Serialize(void* buffer, int count) override;

 protected:
  EvMemPacket* m_pPacket;
};

}  // namespace ev_base
