#include "pack/unpack_file.h"

#include <cstdlib>
#include <cstring>

#include "pack/pack.h"
#include "pack/pack_file.h"
#include "pack_env.h"

// ---------------------------------------------------------------------------
// PackBuffer

PackBuffer::PackBuffer(PackBuffer&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
  other.m_data = nullptr;
  other.m_size = 0;
}

PackBuffer& PackBuffer::operator=(PackBuffer&& other) noexcept {
  if (this != &other) {
    Clear();
    m_data = other.m_data;
    m_size = other.m_size;
    other.m_data = nullptr;
    other.m_size = 0;
  }
  return *this;
}

bool PackBuffer::Reserve(int n) {
  if (m_size >= n) return true;
  Clear();
  char* data = static_cast<char*>(malloc(size_t(n)));
  if (!data) return false;
  m_data = data;
  m_size = n;
  return true;
}

void PackBuffer::Clear() {
  free(m_data);
  m_data = nullptr;
  m_size = 0;
}

// ---------------------------------------------------------------------------
// Locks

std::recursive_mutex& PackReadLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::mutex& MemoryReadLock() {
  static std::mutex lock;
  return lock;
}

// ---------------------------------------------------------------------------
// CUnpackFileBase

const char* CUnpackFileBase::GetName() {
  static const std::string empty;
  return m_entry ? m_entry->Name.c_str() : empty.c_str();
}

int CUnpackFileBase::GetSizeInPack() { return m_entry ? m_entry->SizeInPack : 0; }

int CUnpackFileBase::GetSize() { return m_entry ? m_entry->OriginSize : 0; }

int CUnpackFileBase::GetWriteTime() { return m_entry ? int(m_entry->WriteTime) : -1; }

bool CUnpackFileBase::ReadRange(int count, uint32_t& start, uint32_t& end) const {
  if (!m_entry || count <= 0) return false;
  // The position is compared unsigned: a negative one lies beyond the end.
  const uint32_t size = uint32_t(m_entry->OriginSize);
  const uint32_t position = uint32_t(m_position);
  start = position < size ? position : size;
  const uint32_t last = position + uint32_t(count);
  // A sum that wrapped past zero gives an end before the start: callers
  // transfer nothing then.
  end = last < size ? last : size;
  return true;
}

bool CUnpackFileBase::MovePosition(int offset, int origin) {
  switch (origin) {
    case 0:
      m_position = offset;
      return true;
    case 1:
      m_position = int(uint32_t(m_position) + uint32_t(offset));
      return true;
    case 2:
      m_position = int(uint32_t(offset) + uint32_t(GetSize()));
      return true;
    default:
      return false;
  }
}

bool CUnpackFileBase::ReadTextLength(uint32_t& length) {
  uint8_t raw[4];
  if (Read(4, raw) != 4) return false;
  length = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 |
           uint32_t(raw[3]) << 24;
  const uint32_t remaining = uint32_t(GetSize()) - uint32_t(m_position);
  if (length > remaining) {
    m_position = GetSize();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// CMapUnpackFile

bool CMapUnpackFile::Seek(int offset, int origin) {
  return m_file && MovePosition(offset, origin);
}

int CMapUnpackFile::Read(int count, void* destination) {
  uint32_t start, end;
  if (!m_file || !ReadRange(count, start, end)) return 0;
  if (end < start) return 0;
  if (end == start) {
    m_position = int(start);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> hold(PackReadLock());
  const int64_t at = int64_t(m_entry->Offset) + start;
  if (at > INT32_MAX || m_file->Seek(int(at), 0) != 0) return 0;
  int got = m_file->Read(int(end - start), destination);
  if (got < 0) got = 0;
  m_position = int(start + uint32_t(got));
  return got;
}

void CMapUnpackFile::ReadAllInto(PackBuffer& buffer) {
  const int size = GetSize();
  if (size <= 0 || !buffer.Reserve(size)) return;
  Seek(0, 0);
  Read(size, buffer.Data());
}

PackBuffer CMapUnpackFile::ReadAll() {
  PackBuffer buffer;
  ReadAllInto(buffer);
  return buffer;
}

CUnpackFile& CMapUnpackFile::ReadString(std::string& out) {
  out.clear();
  std::lock_guard<std::recursive_mutex> hold(PackReadLock());
  uint32_t length;
  if (!ReadTextLength(length)) return *this;
  // The pack file stands right behind the length (same lock, no other read).
  const char* text = m_file->ReadText(int(length));
  out.assign(text, strnlen(text, length));
  m_position += int(length);
  return *this;
}

// ---------------------------------------------------------------------------
// CMemoryUnpackFile

CMemoryUnpackFile::CMemoryUnpackFile(PackBuffer& content, const PackEntry* entry)
    : CUnpackFileBase(entry), m_content(std::move(content)), m_hasContent(true) {}

bool CMemoryUnpackFile::Seek(int offset, int origin) {
  return m_hasContent && MovePosition(offset, origin);
}

int CMemoryUnpackFile::Read(int count, void* destination) {
  uint32_t start, end;
  if (!m_hasContent || !ReadRange(count, start, end)) return 0;
  if (end < start) return 0;
  std::lock_guard<std::mutex> hold(MemoryReadLock());
  // The content is never shorter than the entry's size: it was made for it.
  const uint32_t n = end - start;
  if (n > 0) memcpy(destination, m_content.Data() + start, n);
  m_position = int(start + n);
  return int(n);
}

void CMemoryUnpackFile::ReadAllInto(PackBuffer& buffer) {
  if (&buffer != &m_content) buffer = std::move(m_content);
  m_hasContent = false;
}

PackBuffer CMemoryUnpackFile::ReadAll() {
  m_hasContent = false;
  return std::move(m_content);
}

CUnpackFile& CMemoryUnpackFile::ReadString(std::string& out) {
  out.clear();
  uint32_t length;
  if (!ReadTextLength(length)) return *this;
  out.assign(m_content.Data() + m_position, length);
  m_position += int(length);
  return *this;
}

// ---------------------------------------------------------------------------
// CUnpackFileReader

CUnpackFileReader::CUnpackFileReader(CUnpackFile* file) : m_file(file) { SetLoading(true); }

CUnpackFileReader::~CUnpackFileReader() { delete m_file; }

int CUnpackFileReader::Serialize(void* buffer, int count) {
  if (count < 1 || !m_file) return 0;
  const int got = m_file->Read(count, buffer);
  pack_env::AddReadBytes(got);
  return got;
}

void CUnpackFileReader::Seek(int offset, int origin) {
  if (m_file && origin >= 0 && origin <= 2) m_file->Seek(offset, origin);
}

bool CUnpackFileReader::Close() {
  delete m_file;
  m_file = nullptr;
  return Error() == 0;
}

int CUnpackFileReader::Tell() { return m_file ? m_file->Tell() : -1; }

int CUnpackFileReader::Length() { return m_file ? m_file->GetSize() : -1; }
