#include "base/data/ev_archive.h"

#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/data/ev_file.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_memory.h"
#include "base/core/ev_object.h"
#include "data/ev_file_private.h"

namespace ev_base {

namespace {

// The standard streams belong to the process: an archive over one flushes it
// but never closes it, so later output (and descriptor numbering) is unharmed.
bool IsStandardStream(FILE* stream) {
  return stream == stdin || stream == stdout || stream == stderr;
}

void AddReadBytes(int n) {
  if (EvFile* fs = EvFileInstalled()) fs->AddReadBytes(n);
}

void AddWriteBytes(int n) {
  if (EvFile* fs = EvFileInstalled()) fs->AddWriteBytes(n);
}

}  // namespace

// ---- EvArchive -------------------------------------------------------------

EvArchive::~EvArchive() {
  // Closed through CloseArchive or deleted directly: either way it is no
  // longer open.
  if (m_bOpenCounted) EvFileCountClose(this);
}

void EvArchive::SerializeBits(void* buffer, int bitCount) {
  if (bitCount <= 0) return;
  int bytes = (bitCount + 7) / 8;
  Serialize(buffer, bytes);
  if (IsLoading() && (bitCount & 7) != 0) {
    uint8_t* last = static_cast<uint8_t*>(buffer) + bytes - 1;
    *last &= static_cast<uint8_t>((1u << (bitCount & 7)) - 1);
  }
}

void EvArchive::Seek(int, int) {}

void EvArchive::Flush() {}

bool EvArchive::Close() { return m_nError == 0; }

int EvArchive::Error() { return m_nError; }

int EvArchive::Tell() { return -1; }

int EvArchive::Length() { return -1; }

bool EvArchive::AtEnd() {
  int pos = Tell();
  if (pos == -1) return false;
  return pos >= Length();
}

// ---- objects ----------------------------------------------------------------

EvArchive& EvArchive::SerializeObject(EvObject*& object) {
  if (object) object->Serialize(*this);
  return *this;
}

void EvArchive::WriteClass(EvClassType* type) {
  EV_ASSERT(this->IsStoring());
  EV_ASSERT(type);
  type->WriteClassRef(*this);
}

EvClassType* EvArchive::ReadClass() {
  EV_ASSERT(this->IsLoading());
  return EvClassType::ReadClassRef(*this);
}

bool EvArchive::WriteObject(EvObject* object, bool writeClass) {
  EV_ASSERT(this->IsStoring());
  EV_ASSERT(object);
  EvClassType* type = object->GetClassType();
  if (writeClass) WriteClass(type);
  if (!object->Serialize(*this)) {
    if (EvLog* log = EvFileBaseLog())
      log->Warn("ERROR: 写入Object [%s]失败.\n", type ? type->GetName() : "");
    return false;
  }
  return true;
}

EvObject* EvArchive::ReadObject(EvClassType* type) {
  EV_ASSERT(this->IsLoading());
  if (!type) {
    type = EvClassType::ReadClassRef(*this);
    if (!type) {
      if (EvLog* log = EvFileBaseLog()) log->Warn("Warning: Cannot call ReadObject.\n");
      return nullptr;
    }
  }
  // The creator says itself why it made nothing.
  EvObject* object = type->CreateInstance();
  if (!object) return nullptr;
  if (!object->Serialize(*this)) {
    delete object;
    if (EvLog* log = EvFileBaseLog()) log->Warn("ERROR: 读取Object [%s]失败.\n", type->GetName());
    return nullptr;
  }
  return object;
}

// ---- strings ----------------------------------------------------------------

EvArchive& EvArchive::SerializeStdString(EvArchive& ar, std::string& text) {
  if (ar.IsStoring()) {
    uint32_t length = static_cast<uint32_t>(text.size());
    ar.Serialize(&length, 4);
    if (length) ar.Serialize(&text[0], static_cast<int>(length));
    return ar;
  }
  uint32_t length = 0;
  if (ar.Serialize(&length, 4) != 4) {
    text.clear();
    return ar;
  }
  // The stored length comes from outside: read it in pieces and keep only
  // what actually arrives, so a bogus length neither allocates its size nor
  // leaves undefined bytes in the string.
  std::string got;
  char piece[4096];
  uint32_t left = length;
  while (left > 0) {
    int want = left < sizeof piece ? static_cast<int>(left) : static_cast<int>(sizeof piece);
    int n = ar.Serialize(piece, want);
    if (n <= 0) break;
    got.append(piece, static_cast<size_t>(n));
    left -= static_cast<uint32_t>(n);
    if (n < want) break;
  }
  size_t zero = got.find('\0');
  if (zero != std::string::npos) got.resize(zero);
  text.swap(got);
  return ar;
}

// ---- EvMemoryArchive -------------------------------------------------------

EvMemoryArchive::EvMemoryArchive() { SetLoading(true); }

EvMemoryArchive::EvMemoryArchive(const void* block, int size) {
  SetLoading(true);
  if (size < 0) size = 0;
  m_pData = static_cast<uint8_t*>(const_cast<void*>(block));
  m_nSize = size;
  m_nCapacity = size;
}

EvMemoryArchive::EvMemoryArchive(EvArchive* other) {
  SetLoading(true);
  if (!other) return;
  int length = other->Length();
  if (length <= 0) return;
  m_pOwned = static_cast<uint8_t*>(EvMalloc(static_cast<size_t>(length)));
  if (!m_pOwned) return;
  m_pData = m_pOwned;
  m_nCapacity = length;
  other->Seek(0, 0);
  int got = other->Serialize(m_pOwned, length);
  // A short source leaves only what it delivered readable.
  m_nSize = got > 0 ? got : 0;
}

EvMemoryArchive::~EvMemoryArchive() { FreeOwned(); }

void EvMemoryArchive::FreeOwned() {
  if (m_pOwned) {
    EvFree(m_pOwned);
    m_pOwned = nullptr;
  }
}

void EvMemoryArchive::Grow(int64_t offset) {
  int64_t capacity = m_nCapacity > 0 ? m_nCapacity : 16;
  while (capacity < offset) capacity *= 2;
  if (capacity > 0x7FFFFFFF) capacity = 0x7FFFFFFF;
  uint8_t* block = static_cast<uint8_t*>(EvMalloc(static_cast<size_t>(capacity)));
  if (m_nSize > 0) memcpy(block, m_pData, static_cast<size_t>(m_nSize));
  FreeOwned();
  m_pOwned = block;
  m_pData = block;
  m_nCapacity = static_cast<int32_t>(capacity);
}

bool EvMemoryArchive::CheckOffset(int64_t offset) {
  bool bad = offset < 0 || offset > 0x7FFFFFFF || (IsLoading() && offset > m_nSize);
  if (bad) {
    RaiseError();
    if (EvLog* log = EvFileBaseLog())
      log->Error("EvMemoryArchive: overflow, size = %d, offset = %d\n", m_nSize,
                 static_cast<int>(offset));
    return false;
  }
  if (IsStoring() && offset > m_nCapacity) Grow(offset);
  return true;
}

int EvMemoryArchive::Serialize(void* buffer, int count) {
  if (count <= 0) return 0;
  if (IsLoading()) {
    int left = m_nSize - m_nPos;
    if (left <= 0) return 0;
    if (count > left) count = left;
    memcpy(buffer, m_pData + m_nPos, static_cast<size_t>(count));
    m_nPos += count;
    return count;
  }
  if (!CheckOffset(static_cast<int64_t>(m_nPos) + count)) return 0;
  // After a seek past the end, the gap reads as zeros rather than old heap.
  if (m_nPos > m_nSize) memset(m_pData + m_nSize, 0, static_cast<size_t>(m_nPos - m_nSize));
  memcpy(m_pData + m_nPos, buffer, static_cast<size_t>(count));
  m_nPos += count;
  if (m_nPos > m_nSize) m_nSize = m_nPos;
  return count;
}

void EvMemoryArchive::Seek(int offset, int origin) {
  if (!CheckOffset(offset)) return;
  int64_t pos;
  if (origin == 1)
    pos = static_cast<int64_t>(m_nPos) + offset;
  else if (origin == 2)
    pos = static_cast<int64_t>(m_nSize) - offset;
  else
    pos = offset;
  // Counting back past the start would put the next write before the block.
  if (pos < 0 || pos > 0x7FFFFFFF) {
    RaiseError();
    if (EvLog* log = EvFileBaseLog())
      log->Error("EvMemoryArchive: overflow, size = %d, offset = %d\n", m_nSize,
                 static_cast<int>(pos));
    return;
  }
  m_nPos = static_cast<int32_t>(pos);
}

bool EvMemoryArchive::Close() {
  FreeOwned();
  m_pData = nullptr;
  m_nPos = 0;
  m_nSize = 0;
  m_nCapacity = 0;
  return m_nError == 0;
}

int EvMemoryArchive::Tell() { return m_nPos; }

int EvMemoryArchive::Length() { return m_nSize; }

void EvMemoryArchive::Reserve(int capacity) {
  if (capacity < 0) capacity = 0;
  if (!m_pOwned || m_nCapacity < capacity) {
    FreeOwned();
    // A block of at least one byte, so that an empty buffer is still a buffer.
    m_pOwned = static_cast<uint8_t*>(EvMalloc(capacity > 0 ? static_cast<size_t>(capacity) : 1));
    m_nCapacity = capacity;
  }
  m_pData = m_pOwned;
}

bool EvMemoryArchive::BeginWrite(int capacity) {
  SetLoading(false);
  Reserve(capacity);
  m_nPos = 0;
  m_nSize = 0;
  return true;
}

void EvMemoryArchive::BeginRead(int size) {
  SetLoading(true);
  Reserve(size);
  m_nSize = size < 0 ? 0 : size;
  m_nPos = 0;
}

// ---- EvArchiveFileReader ---------------------------------------------------

EvArchiveFileReader::EvArchiveFileReader(FILE* stream, int length)
    : m_pStream(stream), m_nLength(length) {
  SetLoading(true);
  if (m_pStream) fseek(m_pStream, 0, SEEK_SET);
}

EvArchiveFileReader::~EvArchiveFileReader() {
  if (m_pStream && !IsStandardStream(m_pStream)) fclose(m_pStream);
  m_pStream = nullptr;
}

int EvArchiveFileReader::Serialize(void* buffer, int count) {
  if (count <= 0) return 0;
  if (!m_pStream) {
    RaiseError();
    return 0;
  }
  int got = static_cast<int>(fread(buffer, 1, static_cast<size_t>(count), m_pStream));
  AddReadBytes(got);
  if (got < count && ferror(m_pStream)) {
    RaiseError();
    if (EvLog* log = EvFileBaseLog())
      log->Error("EvArchiveFileReader: fread Failed: Length=%i pError=%i\n", count,
                 ferror(m_pStream));
  }
  return got;
}

void EvArchiveFileReader::Seek(int offset, int origin) {
  if (!m_pStream) {
    RaiseError();
    return;
  }
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  if (fseek(m_pStream, offset, whence) != 0) {
    RaiseError();
    if (EvLog* log = EvFileBaseLog())
      log->Error("EvArchiveFileReader: Seek Failed %i/%i: %i %i\n", offset, m_nLength, Tell(),
                 ferror(m_pStream));
  }
}

void EvArchiveFileReader::Flush() {
  if (m_pStream) fflush(m_pStream);
}

bool EvArchiveFileReader::Close() {
  if (m_pStream && !IsStandardStream(m_pStream)) fclose(m_pStream);
  m_pStream = nullptr;
  return m_nError == 0;
}

int EvArchiveFileReader::Tell() {
  return m_pStream ? static_cast<int>(ftell(m_pStream)) : -1;
}

int EvArchiveFileReader::Length() { return m_nLength; }

// ---- EvArchiveFileWriter ---------------------------------------------------
// Its messages carry the reader's name too; log readers match on them.

EvArchiveFileWriter::EvArchiveFileWriter(FILE* stream) : m_pStream(stream) {
  SetLoading(false);
  // A standard stream goes on where it stands: redirected to a file, a
  // seek to its start would write over what the program printed before.
  if (m_pStream && !IsStandardStream(m_pStream)) fseek(m_pStream, 0, SEEK_SET);
}

EvArchiveFileWriter::~EvArchiveFileWriter() {
  if (m_pStream) Close();
}

int EvArchiveFileWriter::Serialize(void* buffer, int count) {
  if (count <= 0) return 0;
  if (!m_pStream) {
    RaiseError();
    return 0;
  }
  int put = static_cast<int>(fwrite(buffer, 1, static_cast<size_t>(count), m_pStream));
  AddWriteBytes(put);
  if (put < count) {
    RaiseError();
    if (EvLog* log = EvFileBaseLog())
      log->Error("EvArchiveFileReader: fwrite Failed: Length=%i pError=%i\n", count,
                 ferror(m_pStream));
  }
  return put;
}

void EvArchiveFileWriter::Seek(int offset, int origin) {
  if (!m_pStream) {
    RaiseError();
    return;
  }
  Flush();
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  if (fseek(m_pStream, offset, whence) != 0) {
    RaiseError();
    if (EvLog* log = EvFileBaseLog())
      log->Error("EvArchiveFileReader: Seek Failed %i: %i %i\n", offset, Tell(),
                 ferror(m_pStream));
  }
}

void EvArchiveFileWriter::Flush() {
  if (m_pStream) fflush(m_pStream);
}

bool EvArchiveFileWriter::Close() {
  Flush();
  if (m_pStream) {
    // Buffered bytes that could not be flushed are lost: that is a failed
    // close too, even when fclose itself then reports nothing.
    int err = ferror(m_pStream);
    bool failed = err != 0;
    if (!IsStandardStream(m_pStream) && fclose(m_pStream) != 0) failed = true;
    if (failed) {
      RaiseError();
      if (EvLog* log = EvFileBaseLog())
        log->Error("EvArchiveFileReader: fclose Failed: pError=%i\n", err);
    }
  }
  m_pStream = nullptr;
  return m_nError == 0;
}

int EvArchiveFileWriter::Tell() {
  return m_pStream ? static_cast<int>(ftell(m_pStream)) : -1;
}

// ---- EvMemPacketArchive ----------------------------------------------------

EvMemPacketArchive::EvMemPacketArchive(EvMemPacket* packet, bool loading) : m_pPacket(packet) {
  SetLoading(loading);
}

EvMemPacketArchive::~EvMemPacketArchive() {}

int EvMemPacketArchive::Serialize(void* buffer, int count) {
  // The packet's own mode moves the bytes; a transfer past its limits shows
  // in the packet's error flag, not in ours. The packet moves all or nothing,
  // so its position tells what was transferred.
  if (!m_pPacket || count <= 0) return 0;
  int before = m_pPacket->GetBytePosition();
  m_pPacket->Serialize(buffer, count);
  return m_pPacket->GetBytePosition() - before;
}

}  // namespace ev_base
