#include "pack/pack_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pack_env.h"

namespace {

int g_openAnsiFiles = 0;

// The one ReadText buffer of all memory pack files.
std::vector<char>& SharedTextBuffer() {
  static std::vector<char> buffer;
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// CAnsiFile

CAnsiFile::~CAnsiFile() { Close(); }

bool CAnsiFile::Open(const char* name, const char* mode) {
  if (m_stream) Close();
  PackTrace() << "打开文件[" << name << "] mode[" << mode << "]";
  const std::string native = pack_env::NativePath(name);
  FILE* stream = fopen(native.c_str(), mode);
  if (!stream) return false;
  m_stream = stream;
  ++g_openAnsiFiles;
  PackTrace() << "一共打开文件" << int32_t(g_openAnsiFiles) << "\n";
  m_name = name;
  m_mode = mode;
  m_position = 0;
  m_lastOp = kNone;
  return true;
}

bool CAnsiFile::Create(const char* name) {
  if (Open(name, "wb+")) return true;
  const std::string path = name;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') {
      if (i > 0) pack_env::MakeDir(path.substr(0, i).c_str());
    }
  }
  if (Open(name, "wb+")) return true;
  PackErrorChannel().WriteString(std::string("Can't create ansi file![") + name + "]\n");
  return false;
}

void CAnsiFile::Close() {
  if (m_stream) {
    --g_openAnsiFiles;
    if (fclose(m_stream) != 0) PackErrorChannel().Write("文件关闭失败！");
    PackTrace() << "一共打开文件" << int32_t(g_openAnsiFiles) << "\n";
    m_stream = nullptr;
  }
  free(m_readBuffer);
  m_readBuffer = nullptr;
  m_readCapacity = 0;
}

int CAnsiFile::Read(int n, void* destination) {
  if (!m_stream || n <= 0) return 0;
  if (m_lastOp != kRead) {
    // The C stream needs a seek between writing and reading.
    fseek(m_stream, 0, SEEK_CUR);
    m_lastOp = kRead;
  }
  const size_t got = fread(destination, 1, size_t(n), m_stream);
  m_position += int(got);
  return int(got);
}

int CAnsiFile::Write(const void* source, int n) {
  if (!m_stream || n <= 0) return 0;
  if (m_lastOp != kWrite) {
    fseek(m_stream, 0, SEEK_CUR);
    m_lastOp = kWrite;
  }
  const size_t put = fwrite(source, 1, size_t(n), m_stream);
  if (put < size_t(n)) PackErrorChannel().WriteString(std::string("PutBuffer Err![") + m_name + "]\n");
  m_position += int(put);
  return int(put);
}

bool CAnsiFile::ReserveBuffer(int n) {
  if (m_readCapacity >= n) return true;
  int64_t capacity = m_readCapacity == 0 ? 1024 : m_readCapacity;
  while (capacity < n) capacity += 1024;
  free(m_readBuffer);
  m_readBuffer = static_cast<char*>(malloc(size_t(capacity)));
  if (!m_readBuffer) {
    m_readCapacity = 0;
    return false;
  }
  m_readCapacity = int(capacity);
  return true;
}

const char* CAnsiFile::ReadText(int n) {
  if (n < 0) n = 0;
  if (n == INT_MAX || !ReserveBuffer(n + 1)) return "";
  const int got = Read(n, m_readBuffer);
  m_readBuffer[got] = 0;
  return m_readBuffer;
}

bool CAnsiFile::WriteText(const char* text, int n) {
  if (!m_stream) return true;
  if (n == 0) n = int(strlen(text));
  if (n <= 0) return true;
  if (m_lastOp != kWrite) {
    fseek(m_stream, 0, SEEK_CUR);
    m_lastOp = kWrite;
  }
  m_position += int(fwrite(text, 1, size_t(n), m_stream));
  return true;
}

int CAnsiFile::Seek(int offset, int origin) {
  if (!m_stream) return -1;
  if (origin == 0 && offset == m_position) return 0;
  // Any other origin is refused, as the C stream refuses it.
  if (origin < 0 || origin > 2) return -1;
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  const int r = fseek(m_stream, offset, whence);
  if (r != 0) return r;
  // A seek also ends a read or a write run.
  m_lastOp = kNone;
  if (origin == 0)
    m_position = offset;
  else if (origin == 1)
    m_position += offset;
  else
    m_position = int(ftell(m_stream));
  return 0;
}

int CAnsiFile::GetLength() {
  if (!m_stream) return 0;
  const int before = m_position;
  if (fseek(m_stream, 0, SEEK_END) != 0) return 0;
  m_lastOp = kNone;
  const long end = ftell(m_stream);
  m_position = int(end);
  if (before != m_position && fseek(m_stream, before, SEEK_SET) == 0) m_position = before;
  // Packs stay below 2 GiB; a larger file reads as too long to hold one.
  return end > INT_MAX ? INT_MAX : int(end);
}

bool CAnsiFile::Flush() { return m_stream && fflush(m_stream) == 0; }

int64_t CAnsiFile::GetModifyTime() const {
  if (!m_stream) return -1;
  return pack_env::ModifyTime(m_name.c_str());
}

bool CAnsiFile::DeleteFile(const char* name) { return pack_env::DeleteFile(name); }

bool CAnsiFile::SetWritable(const char* name) { return pack_env::MakeWritable(name); }

int CAnsiFile::OpenCount() { return g_openAnsiFiles; }

// ---------------------------------------------------------------------------
// CAnsiPackFile and CFlagPackFile

CAnsiPackFile::~CAnsiPackFile() { m_file.Close(); }

CFlagPackFile::~CFlagPackFile() { Close(); }

bool CFlagPackFile::SetStateFlag(const char* openText, const char* closeText, int offset) {
  m_active = true;
  m_openText = openText;
  m_closeText = closeText;
  m_flagPosition = Tell() + offset;
  return WriteStateText(openText);
}

void CFlagPackFile::Close() {
  WriteStateText(m_closeText.c_str());
  m_file.Close();
  m_active = false;
}

bool CFlagPackFile::WriteStateText(const char* text) {
  if (!m_active || !m_file.IsOpen()) return false;
  const int position = m_file.Tell();
  const std::string name = m_file.GetName();
  std::string mode = m_file.GetMode();
  m_file.Close();

  bool ok = false;
  bool opened = m_file.Open(name.c_str(), "rb+");
  if (!opened) {
    m_file.Close();
    pack_env::MakeWritable(name.c_str());
    opened = m_file.Open(name.c_str(), "rb+");
  }
  if (opened) {
    const int n = int(strlen(text)) + 1;
    if (m_file.Seek(m_flagPosition, 0) == 0 && m_file.Write(text, n) == n && m_file.Flush())
      ok = true;
  }
  m_file.Close();
  // Reopen as before; "wb+" would cut the file.
  if (mode == "wb+") mode = "rb+";
  if (m_file.Open(name.c_str(), mode.c_str())) m_file.Seek(position, 0);
  return ok;
}

// ---------------------------------------------------------------------------
// ChunkBuffer

bool ChunkBuffer::Reserve(int64_t n) {
  const int64_t want = n <= 0 ? 1 : (n - 1) / kChunkSize + 1;
  while (int64_t(m_chunks.size()) < want) {
    char* chunk = static_cast<char*>(malloc(kChunkSize));
    if (!chunk) return false;
    m_chunks.push_back(chunk);
  }
  m_capacity = n;
  return true;
}

bool ChunkBuffer::ReserveExact(int64_t n) {
  if (m_capacity >= n) return true;
  Drop();
  return Reserve(n);
}

void ChunkBuffer::Drop() {
  for (char* chunk : m_chunks) free(chunk);
  m_chunks.clear();
  m_capacity = 0;
}

// ---------------------------------------------------------------------------
// CMemoryPackFile

CMemoryPackFile::~CMemoryPackFile() { m_storage.Drop(); }

bool CMemoryPackFile::Open(const char* name, const char* mode) {
  CAnsiFile disk;
  if (!disk.Open(name, mode)) return false;
  const int length = disk.GetLength();
  if (!m_storage.ReserveExact(length)) {
    m_length = 0;
    m_name.clear();
    m_position = 0;
    m_textMode = false;
    return false;
  }
  m_length = length;
  std::vector<char> piece;
  int total = 0;
  while (total < length) {
    const int want = length - total < ChunkBuffer::kChunkSize ? length - total : ChunkBuffer::kChunkSize;
    if (piece.size() < size_t(want)) piece.resize(size_t(want));
    const int got = disk.Read(want, piece.data());
    if (got <= 0) break;
    CopyIn(total, piece.data(), got);
    total += got;
    if (disk.Seek(total, 0) != 0) {
      pack_env::LogError("fseek error\n");
      break;
    }
  }
  // Bytes that did not arrive read as zeros rather than as old memory.
  if (total < length) {
    std::vector<char> zeros(65536, 0);
    for (int at = total; at < length;) {
      const int n = length - at < int(zeros.size()) ? length - at : int(zeros.size());
      CopyIn(at, zeros.data(), n);
      at += n;
    }
  }
  m_name = name;
  m_position = 0;
  m_textMode = strchr(mode, 't') != nullptr;
  disk.Close();
  return true;
}

bool CMemoryPackFile::Create(const char* name) {
  m_length = 0;
  m_name = name;
  m_position = 0;
  m_textMode = false;
  return true;
}

void CMemoryPackFile::Close() {
  m_storage.Drop();
  m_length = 0;
  m_name.clear();
  m_position = 0;
  m_textMode = false;
}

int CMemoryPackFile::Seek(int offset, int origin) {
  int64_t target;
  if (origin == 0)
    target = offset;
  else if (origin == 1)
    target = int64_t(m_position) + offset;
  else if (origin == 2)
    target = int64_t(m_length) + offset;
  else
    return -1;
  if (target > INT_MAX) return -1;
  if (m_storage.Capacity() < target && !m_storage.Reserve(target + ChunkBuffer::kChunkSize))
    return -1;
  m_position = target < 0 ? 0 : int(target);
  if (m_position > m_length) m_length = m_position;
  return 0;
}

void CMemoryPackFile::CopyOut(int64_t at, char* destination, int64_t n) {
  while (n > 0) {
    const size_t chunk = size_t(at / ChunkBuffer::kChunkSize);
    const int64_t inChunk = at % ChunkBuffer::kChunkSize;
    int64_t run = ChunkBuffer::kChunkSize - inChunk;
    if (run > n) run = n;
    if (chunk < m_storage.ChunkCount())
      memcpy(destination, m_storage.Chunk(chunk) + inChunk, size_t(run));
    else
      memset(destination, 0, size_t(run));
    destination += run;
    at += run;
    n -= run;
  }
}

void CMemoryPackFile::CopyIn(int64_t at, const char* source, int64_t n) {
  while (n > 0) {
    const size_t chunk = size_t(at / ChunkBuffer::kChunkSize);
    const int64_t inChunk = at % ChunkBuffer::kChunkSize;
    int64_t run = ChunkBuffer::kChunkSize - inChunk;
    if (run > n) run = n;
    if (chunk >= m_storage.ChunkCount()) return;
    memcpy(m_storage.Chunk(chunk) + inChunk, source, size_t(run));
    source += run;
    at += run;
    n -= run;
  }
}

int CMemoryPackFile::Read(int n, void* destination) {
  if (n <= 0) return 0;
  const int64_t start = m_position < m_length ? m_position : m_length;
  int64_t end = int64_t(m_position) + n;
  if (end > m_length) end = m_length;
  char* out = static_cast<char*>(destination);
  CopyOut(start, out, end - start);
  m_position = int(end);
  int count = int(end - start);
  if (m_textMode) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const unsigned char c = static_cast<unsigned char>(out[i]);
      if (c == 0xFF) break;
      if (c == 13) continue;
      out[kept++] = char(c);
    }
    count = kept;
  }
  return count;
}

int CMemoryPackFile::Write(const void* source, int n) {
  if (n <= 0) return 0;
  const int64_t end = int64_t(m_position) + n;
  if (end > INT_MAX) return 0;
  if (m_storage.Capacity() < end && !m_storage.Reserve(end + ChunkBuffer::kChunkSize)) return 0;
  CopyIn(m_position, static_cast<const char*>(source), n);
  m_position = int(end);
  if (m_position > m_length) m_length = m_position;
  return n;
}

const char* CMemoryPackFile::ReadText(int n) {
  if (n < 0) n = 0;
  std::vector<char>& buffer = SharedTextBuffer();
  if (buffer.size() < size_t(n) + 1) buffer.resize(size_t(n) + 1);
  const int got = Read(n, buffer.data());
  buffer[size_t(got)] = 0;
  return buffer.data();
}

bool CMemoryPackFile::WriteText(const char* text, int n) {
  if (n == 0) n = int(strlen(text));
  Write(text, n);
  return true;
}

// ---------------------------------------------------------------------------
// CFlagMemoryPackFile

CFlagMemoryPackFile::~CFlagMemoryPackFile() { Close(); }

bool CFlagMemoryPackFile::SetStateFlag(const char* openText, const char* closeText, int offset) {
  m_active = true;
  m_openText = openText;
  m_closeText = closeText;
  m_flagPosition = Tell() + offset;
  return WriteStateText(openText);
}

void CFlagMemoryPackFile::Close() {
  WriteStateText(m_closeText.c_str());
  CMemoryPackFile::Close();
  m_active = false;
}

bool CFlagMemoryPackFile::WriteStateText(const char* text) {
  if (!m_active) return false;
  const int position = Tell();
  const int n = int(strlen(text)) + 1;
  bool ok = Seek(m_flagPosition, 0) == 0 && Write(text, n) == n;
  Seek(position, 0);
  return ok;
}
