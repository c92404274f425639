#include "pack/ev_pack_manager.h"

#include <string.h>
#include <strings.h>

#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pack/compress.h"
#include "pack/pack.h"
#include "pack/pack_file.h"
#include "pack/pack_lib.h"
#include "pack/unpack_file.h"

using ev_base::EvArchive;
using ev_base::EvFile;

// ---------------------------------------------------------------------------
// CEvPackManager

CEvPackManager::CEvPackManager() {}

CEvPackManager::~CEvPackManager() { delete m_library; }

CPackErrStd* CEvPackManager::GetPackLibrary() {
  if (!m_library) {
    m_library = new CPackErrStd;
    m_library->Init();
  }
  return m_library;
}

namespace {

// The n bytes of path in the stored form: "\\" for "/", ASCII lower case.
// Byte by byte as to meaning: a trail byte of a double-byte character in
// A..Z changes too, which is how the names were stored.
void NormalizeBytes(const char* path, size_t n, char* to) {
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen bytes a step: a look-up normalises every path it is given.
  const __m128i slash = _mm_set1_epi8('/'), back = _mm_set1_epi8('\\');
  const __m128i bias = _mm_set1_epi8(char(0x80 - 'A')), limit = _mm_set1_epi8(char(0x80 + 26));
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path + i));
    // Signed compare after the shift: A..Z become the 26 lowest values.
    const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(v, bias), limit);
    v = _mm_add_epi8(v, _mm_and_si128(upper, caseBit));
    const __m128i isSlash = _mm_cmpeq_epi8(v, slash);
    v = _mm_or_si128(_mm_andnot_si128(isSlash, v), _mm_and_si128(isSlash, back));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
  }
  if (i < n && n >= 16) {
    // The last sixteen bytes again, overlapping what is done: each output
    // byte depends on its input byte alone, so the overlap writes the same.
    i = n - 16;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path + i));
    const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(v, bias), limit);
    v = _mm_add_epi8(v, _mm_and_si128(upper, caseBit));
    const __m128i isSlash = _mm_cmpeq_epi8(v, slash);
    v = _mm_or_si128(_mm_andnot_si128(isSlash, v), _mm_and_si128(isSlash, back));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
    i = n;
  }
#endif
  for (; i < n; ++i) {
    const char c = path[i];
    to[i] = c == '/' ? '\\' : char(c + (unsigned(c - 'A') < 26u ? 32 : 0));
  }
}

// Without a leading ".\\" or "./".
const char* SkipDot(const char* path) {
  return path[0] == '.' && (path[1] == '\\' || path[1] == '/') ? path + 2 : path;
}

void NormalizeInto(const char* path, std::string& out) {
  out.clear();
  if (!path) return;
  path = SkipDot(path);
  const size_t n = strlen(path);
  out.resize(n);
  NormalizeBytes(path, n, &out[0]);
}

// Look-ups normalise into a buffer of their thread instead of a new string;
// the name is NUL-terminated there, and its length goes with it so that no
// one measures it again.
std::string_view Normalized(const char* path) {
  // A plain array needs no set-up on each use; longer paths take the vector.
  thread_local char small[256];
  thread_local std::vector<char> large;
  if (!path) return "";
  path = SkipDot(path);
  const size_t n = strlen(path);
  char* buffer = small;
  if (n >= sizeof small) {
    if (large.size() < n + 1) large.resize(n + 1);
    buffer = large.data();
  }
  NormalizeBytes(path, n, buffer);
  buffer[n] = 0;
  return std::string_view(buffer, n);
}

// The entry of a normalised name in the first open pack that has it.
PackEntry* FindIn(CPackErrStd* library, std::string_view name) {
  if (!library) return nullptr;
  for (CPack* p : library->GetPackages())
    if (PackEntry* e = p->FindEntry(name)) return e;
  return nullptr;
}

}  // namespace

std::string CEvPackManager::NormalizePath(const char* path) {
  std::string out;
  NormalizeInto(path, out);
  return out;
}

bool CEvPackManager::OpenPack(const char* name, bool markInUse, bool copyIntoMemory) {
  const std::string packName = NormalizePath(name);
  CPackErrStd* library = GetPackLibrary();
  if (!library->OpenPackage(packName.c_str(), markInUse ? 2 : 0, "rb", false)) return false;
  if (!copyIntoMemory) return true;

  CPack* disk = library->FindPackage(packName.c_str());
  if (!disk) return false;
  const int length = disk->GetPackFile() ? disk->GetPackFile()->GetLength() : 0;
  const std::string memoryName = "memory_" + packName;
  if (!library->CreatePackage(memoryName.c_str(), true, length)) return false;
  CPack* memory = library->FindPackage(memoryName.c_str());
  if (!memory) return false;
  std::vector<PackEntry*> entries;
  disk->GetEntries(entries, true);
  CCompress* stored = library->FindCompress(1, 0);
  if (!stored) return false;
  for (PackEntry* e : entries) {
    CUnpackFile* file = disk->ReadFile(e);
    if (!file) continue;
    memory->AddFile(e->Name.c_str(), file, stored, true);
    delete file;
  }
  library->ClosePackage(packName.c_str());
  return true;
}

PackEntry* CEvPackManager::FindEntry(const char* normalizedPath) {
  return normalizedPath ? FindIn(m_library, normalizedPath) : nullptr;
}

bool CEvPackManager::FindPackAndEntry(const char* normalizedPath, CPack*& pack,
                                      PackEntry*& entry) {
  pack = nullptr;
  entry = nullptr;
  if (!m_library) return false;
  for (CPack* p : m_library->GetPackages()) {
    if (PackEntry* e = p->FindEntry(normalizedPath)) {
      pack = p;
      entry = e;
      return true;
    }
  }
  return false;
}

CUnpackFile* CEvPackManager::OpenUnpackFile(const char* path) {
  if (!path || strcasecmp(path, "stdin") == 0 || !m_library) return nullptr;
  const std::string name = NormalizePath(path);
  for (CPack* p : m_library->GetPackages())
    if (CUnpackFile* f = p->OpenFile(name.c_str())) return f;
  return nullptr;
}

EvArchive* CEvPackManager::OpenRead(const char* path, int) {
  CUnpackFile* file = OpenUnpackFile(path);
  if (!file) return nullptr;
  // Counted like every other open, since CloseArchive counts it down again.
  EvArchive* ar = new CUnpackFileReader(file);
  ev_base::EvFileCountOpen(ar);
  return ar;
}

EvArchive* CEvPackManager::OpenWrite(int, const char*, int) { return nullptr; }

int CEvPackManager::FileSize(const char* path) {
  PackEntry* e = FindIn(m_library, Normalized(path));
  return e ? e->OriginSize : 0;
}

bool CEvPackManager::SetReadOnly(const char*, int) { return false; }

int CEvPackManager::Attributes(const char*) { return 0; }

bool CEvPackManager::Exists(const char* path, bool) {
  return FindIn(m_library, Normalized(path)) != nullptr;
}

bool CEvPackManager::Delete(const char* path, bool missingIsError, bool) {
  const std::string name = NormalizePath(path);
  CPack* pack;
  PackEntry* entry;
  bool result = false;
  if (FindPackAndEntry(name.c_str(), pack, entry)) result = pack->DeleteFile(name.c_str());
  return missingIsError ? result : true;
}

bool CEvPackManager::Copy(int, const char*, const char*, bool, bool, bool,
                          ev_base::EvFileProgress) {
  return false;
}

bool CEvPackManager::Move(int, const char*, const char*, bool, bool, bool) { return false; }
int64_t CEvPackManager::GetCreateTime(const char*) { return 0; }
bool CEvPackManager::SetCreateTime(const char*) { return false; }
int64_t CEvPackManager::GetAccessTime(const char*) { return 0; }
bool CEvPackManager::SetAccessTime(const char*) { return false; }
int64_t CEvPackManager::GetModifyTime(const char*) { return 0; }
bool CEvPackManager::SetModifyTime(const char*) { return false; }
bool CEvPackManager::MakeDir(const char*, bool) { return false; }
bool CEvPackManager::RemoveDir(const char*, bool, bool) { return false; }

std::vector<std::string> CEvPackManager::List(const char*, bool, bool) { return {}; }

bool CEvPackManager::ChDir(const char*) { return false; }

std::string CEvPackManager::GetCwd() { return std::string(); }

EvArchive* CEvPackManager::OpenReadRaw(const char* path, int flags) {
  return CEvPackManager::OpenRead(path, flags);
}

// ---------------------------------------------------------------------------
// CEvPackAndAnsiManager

CEvPackAndAnsiManager::CEvPackAndAnsiManager(CEvPackManager* packs, EvFile* loose)
    : m_packs(packs), m_loose(loose) {}

CEvPackAndAnsiManager::~CEvPackAndAnsiManager() { delete m_packs; }

// The loose file first: one put beside the program replaces its packed copy
// without the archive being rebuilt.
EvArchive* CEvPackAndAnsiManager::OpenRead(const char* path, int flags) {
  if (m_loose->Exists(path, false)) return m_loose->OpenRead(path, flags);
  return m_packs->OpenRead(path, flags);
}

EvArchive* CEvPackAndAnsiManager::OpenWrite(int reserved, const char* path, int flags) {
  if (EvArchive* ar = m_loose->OpenWrite(reserved, path, flags)) return ar;
  return m_packs->OpenWrite(reserved, path, flags);
}

int CEvPackAndAnsiManager::FileSize(const char* path) {
  if (m_loose->Exists(path, false)) return m_loose->FileSize(path);
  if (m_packs->Exists(path, false)) return m_packs->FileSize(path);
  return 0;
}

bool CEvPackAndAnsiManager::SetReadOnly(const char* path, int attributes) {
  return m_loose->SetReadOnly(path, attributes);
}

int CEvPackAndAnsiManager::Attributes(const char* path) { return m_loose->Attributes(path); }

bool CEvPackAndAnsiManager::Exists(const char* path, bool includeCache) {
  if (m_loose->Exists(path, false) || m_packs->Exists(path, false)) return true;
  return EvFile::Exists(path, includeCache);
}

bool CEvPackAndAnsiManager::Delete(const char* path, bool missingIsError, bool forceWritable) {
  if (m_loose->Delete(path, missingIsError, forceWritable)) return true;
  return m_packs->Delete(path, missingIsError, forceWritable);
}

bool CEvPackAndAnsiManager::Copy(int reserved, const char* destination, const char* source,
                                 bool overwrite, bool forceWritable, bool ignored,
                                 ev_base::EvFileProgress progress) {
  return m_loose->Copy(reserved, destination, source, overwrite, forceWritable, ignored, progress);
}

bool CEvPackAndAnsiManager::Move(int reserved, const char* destination, const char* source,
                                 bool overwrite, bool forceWritable, bool ignored) {
  return m_loose->Move(reserved, destination, source, overwrite, forceWritable, ignored);
}

int64_t CEvPackAndAnsiManager::GetCreateTime(const char* path) {
  return m_loose->GetCreateTime(path);
}
bool CEvPackAndAnsiManager::SetCreateTime(const char* path) { return m_loose->SetCreateTime(path); }
int64_t CEvPackAndAnsiManager::GetAccessTime(const char* path) {
  return m_loose->GetAccessTime(path);
}
bool CEvPackAndAnsiManager::SetAccessTime(const char* path) { return m_loose->SetAccessTime(path); }
int64_t CEvPackAndAnsiManager::GetModifyTime(const char* path) {
  return m_loose->GetModifyTime(path);
}
bool CEvPackAndAnsiManager::SetModifyTime(const char* path) { return m_loose->SetModifyTime(path); }

bool CEvPackAndAnsiManager::MakeDir(const char* path, bool bTree) {
  return m_loose->MakeDir(path, bTree);
}

bool CEvPackAndAnsiManager::RemoveDir(const char* path, bool missingIsError, bool bTree) {
  return m_loose->RemoveDir(path, missingIsError, bTree);
}

std::vector<std::string> CEvPackAndAnsiManager::List(const char* pattern, bool files,
                                                     bool directories) {
  return m_loose->List(pattern, files, directories);
}

bool CEvPackAndAnsiManager::ChDir(const char* path) { return m_loose->ChDir(path); }

std::string CEvPackAndAnsiManager::GetCwd() { return m_loose->GetCwd(); }

EvArchive* CEvPackAndAnsiManager::OpenReadRaw(const char* path, int flags) {
  if (m_loose->Exists(path, false)) return m_loose->EvFile::OpenRead(path, flags);
  return m_packs->EvFile::OpenRead(path, flags);
}
