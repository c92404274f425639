#include "base/data/ev_file.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <unordered_map>

#include <evplat/win32/kernel.h>
#include <evplat/win32/paths.h>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "data/ev_file_private.h"

ev_base::EvLog* EvFileBaseLog() { return GetBaseLog(); }

ev_base::EvFile* EvFileInstalled() {
  ev_base::EvFile* fs = EvGetBase()->GetFileSystem();
  return fs ? fs : ev_base::EvFileAnsi::GetDefault();
}

namespace {

// Bound to "opening_files"; changed with atomic additions because the preload
// thread opens files too.
int32_t s_openingFiles = 0;
EvVar s_varOpeningFiles("opening_files", 2, &s_openingFiles, 0, -1);

}  // namespace

namespace ev_base {

void EvFileCountOpen(EvArchive* ar) {
  if (!ar || ar->m_bOpenCounted) return;
  ar->m_bOpenCounted = true;
  __atomic_add_fetch(&s_openingFiles, 1, __ATOMIC_RELAXED);
}

void EvFileCountClose(EvArchive* ar) {
  if (!ar || !ar->m_bOpenCounted) return;
  ar->m_bOpenCounted = false;
  __atomic_sub_fetch(&s_openingFiles, 1, __ATOMIC_RELAXED);
}

int32_t EvFileGetOpeningCount() { return __atomic_load_n(&s_openingFiles, __ATOMIC_RELAXED); }

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

int AsciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool SameNoCase(const char* a, const char* b) {
  while (*a && AsciiLower(static_cast<uint8_t>(*a)) == AsciiLower(static_cast<uint8_t>(*b))) {
    ++a;
    ++b;
  }
  return *a == 0 && *b == 0;
}

std::string Native(const char* path) { return EvPlatNativePath(path); }

bool StatNative(const char* path, struct stat* st) {
  return stat(Native(path).c_str(), st) == 0;
}

// "Readable and writable" is the owner's read and write bits; taking write
// away takes it from everyone, as a read-only file should be.
bool ChangeMode(const char* path, int attributes) {
  std::string native = Native(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777 & ~(S_IRUSR | S_IWUSR | S_IWGRP | S_IWOTH);
  if (attributes & EVFILE_ATTR_READ) mode |= S_IRUSR;
  if (attributes & EVFILE_ATTR_WRITE) mode |= S_IWUSR;
  return chmod(native.c_str(), mode) == 0;
}

// Find-first style matching: "*" any run, "?" one byte, letters ignoring
// case, and "*.*" matching every name, dotted or not.
bool WildMatch(const char* pattern, const char* name) {
  if (strcmp(pattern, "*.*") == 0) return true;
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starP = ++pattern;
      starN = name;
    } else if (*pattern == '?' ||
               (*pattern && AsciiLower(static_cast<uint8_t>(*pattern)) ==
                                AsciiLower(static_cast<uint8_t>(*name)))) {
      ++pattern;
      ++name;
    } else if (starP) {
      pattern = starP;
      name = ++starN;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

enum { COPY_PIECE = 4096, TREE_PATH_SIZE = 256, PRELOAD_PIECE = 2048, PRELOAD_IDLE_MS = 5000 };

// The counters are statistics, but the preload thread and the archives it
// reads change some of them while the main thread works: every access is a
// (relaxed) atomic one.
int32_t CounterAdd(int32_t* counter, int32_t n) {
  return __atomic_add_fetch(counter, n, __ATOMIC_RELAXED);
}

int32_t CounterGet(const int32_t* counter) { return __atomic_load_n(counter, __ATOMIC_RELAXED); }

// Wall-clock nanoseconds on the clock that stamps file modification times.
int64_t CoarseNowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The process's preload thread: made by the first Preload, ended by Shutdown.
CPreloadThread* s_pPreloadThread = nullptr;

}  // namespace

// ---- EvFile ----------------------------------------------------------------

EvFile::EvFile() : m_pFileCache(new EvFileCache(this)) {}

// A file system dropped without Shutdown still gives its cache back.
EvFile::~EvFile() { delete m_pFileCache; }

EvArchive* EvFile::OpenRead(const char* path, int flags) {
  EvArchive* ar = nullptr;
  if (!(flags & EVFILE_READ_DIRECT) && m_pFileCache && path) ar = m_pFileCache->Open(path);
  if (!ar) ar = OpenReadRaw(path, flags);
  EvFileCountOpen(ar);
  return ar;
}

void EvFile::CloseArchive(EvArchive* ar) {
  if (!ar) return;
  // The archive's destruction counts "opening_files" down.
  delete ar;
}

int EvFile::FileSize(const char* path) {
  EvArchive* ar = EvFile::OpenRead(path, 0);
  if (!ar) return -1;
  int length = ar->Length();
  delete ar;
  return length;
}

bool EvFile::Exists(const char* path, bool includeCache) {
  return includeCache && path && m_pFileCache && m_pFileCache->Find(path) != nullptr;
}

bool EvFile::Copy(int reserved, const char* destination, const char* source, bool overwrite,
                  bool forceWritable, bool, EvFileProgress progress) {
  if (progress) progress(0.0f);
  bool result = false;
  EvArchive* src = m_pFileCache && source ? m_pFileCache->Open(source) : nullptr;
  if (!src) src = OpenReadRaw(source, 0);
  EvFileCountOpen(src);
  if (src) {
    int length = src->Length();
    int flags = (overwrite ? 0 : EVFILE_WRITE_NEW) | (forceWritable ? EVFILE_WRITE_FORCE : 0);
    EvArchive* dst = OpenWrite(reserved, destination, flags);
    if (dst) {
      char piece[COPY_PIECE];
      for (int offset = 0; offset < length;) {
        int want = length - offset < COPY_PIECE ? length - offset : COPY_PIECE;
        int got = src->Serialize(piece, want);
        if (src->Error() || got <= 0) break;
        dst->Serialize(piece, got);
        if (dst->Error()) break;
        if (progress) progress(static_cast<float>(offset) / static_cast<float>(length));
        offset += got;
      }
      bool closed = dst->Close();
      delete dst;
      if (!closed) {
        Delete(destination, false, false);
        result = false;
      } else {
        result = src->Close();
      }
    }
    delete src;
  }
  if (progress) progress(1.0f);
  return result;
}

bool EvFile::Move(int reserved, const char* destination, const char* source, bool overwrite,
                  bool forceWritable, bool ignored) {
  if (!Copy(reserved, destination, source, overwrite, forceWritable, ignored, nullptr))
    return false;
  Delete(source, true, true);
  return true;
}

bool EvFile::MakeDir(const char* path, bool bTree) {
  if (bTree) return MakeDirTree(path, bTree);
  return false;
}

bool EvFile::RemoveDir(const char* path, bool missingIsError, bool bTree) {
  if (bTree) return RemoveDirTree(path, missingIsError, bTree);
  return false;
}

// A file system started again after a Shutdown (the process-wide plain-file
// system outlives a base) gets a fresh cache.
void EvFile::Init() {
  if (!m_pFileCache) m_pFileCache = new EvFileCache(this);
}

void EvFile::Shutdown() {
  if (CPreloadThread* thread = s_pPreloadThread) {
    thread->Stop(0);
    delete thread;
    s_pPreloadThread = nullptr;
  }
  delete m_pFileCache;
  m_pFileCache = nullptr;
}

int EvFile::GetReadBytes() { return CounterGet(&m_nReadBytes); }
int EvFile::GetPreloadBytes() { return CounterGet(&m_nPreloadBytes); }
int EvFile::GetReadFiles() { return CounterGet(&m_nReadFiles); }
int EvFile::GetPreloadFiles() { return CounterGet(&m_nPreloadFiles); }
int EvFile::GetPreloadExtra() { return CounterGet(&m_nPreloadExtra); }
int EvFile::GetWriteBytes() { return CounterGet(&m_nWriteBytes); }

int EvFile::AddReadBytes(int n) {
  CounterAdd(&m_nReadBytes, n);
  return n;
}

int EvFile::AddWriteBytes(int n) {
  CounterAdd(&m_nWriteBytes, n);
  return n;
}

void EvFile::AddToCache(const char* path) {
  if (m_pFileCache && path) m_pFileCache->Add(path);
}

void EvFile::AddToCache(const char* path, EvArchive* ar) {
  if (m_pFileCache && path) m_pFileCache->Add(path, ar);
}

void EvFile::RemoveFromCache(const char* path) {
  if (m_pFileCache && path) m_pFileCache->Remove(path);
}

int EvFile::GetCacheBytes() { return m_pFileCache ? m_pFileCache->GetTotalBytes() : 0; }

int EvFile::GetCacheFiles() { return m_pFileCache ? m_pFileCache->GetFileCount() : 0; }

void EvFile::Preload(const char* path) {
  if (!path) return;
  if (!s_pPreloadThread) {
    CPreloadThread* thread =
        new CPreloadThread(&m_nPreloadBytes, &m_nPreloadFiles, &m_nPreloadExtra);
    s_pPreloadThread = thread;
    thread->Start();
  }
  if (s_pPreloadThread->Queue(path)) {
    if (EvLog* log = GetRootLog()) log->Info("Preload: %s\n", path);
  }
}

EvMemoryArchive* EvFile::TakePreloaded(const char* path) {
  if (!s_pPreloadThread || !path) return nullptr;
  int64_t loadStart = 0;
  EvMemoryArchive* copy = s_pPreloadThread->Take(path, &loadStart);
  if (!copy) return nullptr;
  // The copy stands for the plain file of that name: it is handed over only
  // while the file is still there with the copy's length and has not been
  // written since its loading began. Otherwise the disk is read again.
  struct stat st;
  bool current = StatNative(path, &st) && S_ISREG(st.st_mode) &&
                 static_cast<int64_t>(st.st_size) == copy->Length() &&
                 static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec <
                     loadStart;
  if (!current) {
    delete copy;
    return nullptr;
  }
  if (EvLog* log = GetRootLog()) log->Info("Preload succeed: %s\n", path);
  return copy;
}

bool EvFile::IsRootPath(const char* path) {
  if (!path || !*path) return true;
  if (path[1] == ':' && path[2] == 0) return true;
  if (path[0] != '\\') return false;
  if (path[1] == 0) return true;
  if (path[1] != '\\') return false;
  const char* p = path + 2;
  const char* slash = strchr(p, '\\');
  if (!slash) return true;  // "\\" or "\\server"
  return strchr(slash + 1, '\\') == nullptr;  // "\\server\share"
}

bool EvFile::MakeDirTree(const char* path, bool bTree) {
  EV_ASSERT(bTree);
  // Prefixes are built in a fixed buffer; a longer path is refused whole
  // rather than cut into a directory nobody asked for.
  size_t length = strlen(path);
  if (length >= TREE_PATH_SIZE) {
    if (EvLog* log = EvFileBaseLog()) log->Error("EvFile: MakeDir path too long: %s\n", path);
    return false;
  }
  char prefix[TREE_PATH_SIZE];
  int made = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i == length || IsSeparator(path[i])) {
      prefix[i] = 0;
      if (!IsRootPath(prefix)) {
        if (!MakeDir(prefix, false)) return false;
        ++made;
      }
    }
    prefix[i] = path[i];
  }
  return made > 0;
}

bool EvFile::RemoveDirTree(const char* path, bool missingIsError, bool bTree) {
  EV_ASSERT(bTree);
  if (!path || !*path) return false;
  // EvJoinPath adds no separator after a one-byte path, which would turn the
  // directory "t" into the pattern "t*" beside it and reach its siblings:
  // such a path gets its separator first.
  std::string directory(path);
  if (directory.size() == 1 && !IsSeparator(directory[0])) directory += '\\';
  const std::string pattern = EvJoinPath(directory.c_str(), "*");
  for (const std::string& name : List(pattern.c_str(), true, false)) {
    if (!Delete(EvJoinPath(directory.c_str(), name.c_str()).c_str(), true, true)) return false;
  }
  for (const std::string& name : List(pattern.c_str(), false, true)) {
    if (!RemoveDir(EvJoinPath(directory.c_str(), name.c_str()).c_str(), true, true)) return false;
  }
  return RemoveDir(path, missingIsError, false);
}

bool EvFile::ReadAsync(const char* pFilename, EvFileReadCallback pCBRead,
                       EvFileStatusCallback status, uintptr_t user1, uintptr_t user2, int flags) {
  EV_ASSERT(pFilename!=NULL);
  EV_ASSERT(pCBRead!=NULL);
  if (strncasecmp(pFilename, "http://", 7) == 0 || strncasecmp(pFilename, "gttp://", 7) == 0)
    return false;
  EvArchive* ar = OpenRead(pFilename, flags);
  if (status) status(pFilename, ar ? 3 : 0, user1, user2);
  pCBRead(ar, pFilename, user1, user2);
  return true;
}

// ---- EvFileAnsi ------------------------------------------------------------

EvFileAnsi::EvFileAnsi() {}

EvFileAnsi::~EvFileAnsi() {}

EvFileAnsi* EvFileAnsi::GetDefault() {
  static EvFileAnsi instance;
  return &instance;
}

EvArchive* EvFileAnsi::OpenRead(const char* path, int flags) {
  return EvFile::OpenRead(path, flags);
}

EvArchive* EvFileAnsi::OpenReadRaw(const char* path, int flags) {
  if (!path) return nullptr;
  if (SameNoCase(path, "stdin")) return new EvArchiveFileReader(stdin, 1024);
  if (!(flags & EVFILE_READ_DIRECT)) {
    if (EvMemoryArchive* copy = TakePreloaded(path)) return copy;
  }
  std::string native = Native(path);
  FILE* stream = fopen(native.c_str(), "rb");
  int err = errno;
  if (stream) {
    // A directory opens for reading here but is no file to read.
    struct stat st;
    if (fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
      fclose(stream);
      stream = nullptr;
      err = EISDIR;
    }
  }
  if (!stream) {
    if (!(flags & EVFILE_READ_QUIET)) {
      if (EvLog* log = EvFileBaseLog())
        log->Error("EvFile: File open failed: %s [%s]\n", path, strerror(err));
    }
    return nullptr;
  }
  fseek(stream, 0, SEEK_END);
  int length = static_cast<int>(ftell(stream));
  CounterAdd(&m_nReadFiles, 1);
  return new EvArchiveFileReader(stream, length);
}

EvArchive* EvFileAnsi::OpenWrite(int, const char* path, int flags) {
  if (!path) return nullptr;
  if (SameNoCase(path, "stdout")) return new EvArchiveFileWriter(stdout);
  if (flags & EVFILE_WRITE_FORCE) ChangeMode(path, EVFILE_ATTR_READ | EVFILE_ATTR_WRITE);
  if ((flags & EVFILE_WRITE_NEW) && FileSize(path) >= 0) return nullptr;
  // Text mode changes nothing here: the line end of this platform is a line
  // feed. Sharing is not enforced by this file system.
  const char* mode = (flags & EVFILE_WRITE_APPEND) ? "ab" : "wb";
  std::string native = Native(path);
  FILE* stream = fopen(native.c_str(), mode);
  if (!stream) {
    if (!(flags & EVFILE_WRITE_QUIET)) {
      if (EvLog* log = EvFileBaseLog()) log->Error("EvFile: File open failed: %s\n", path);
    }
    return nullptr;
  }
  // A temporary file vanishes when closed: its name goes now, the open
  // stream keeps the data until then.
  if (flags & EVFILE_WRITE_TEMPORARY) unlink(native.c_str());
  if (flags & EVFILE_WRITE_UNBUFFERED) setvbuf(stream, nullptr, _IONBF, 0);
  return new EvArchiveFileWriter(stream);
}

bool EvFileAnsi::SetReadOnly(const char* path, int attributes) {
  return ChangeMode(path, attributes);
}

int EvFileAnsi::Attributes(const char* path) {
  struct stat st;
  if (!StatNative(path, &st)) return 0;
  int attributes = 0;
  if (st.st_mode & S_IRUSR) attributes |= EVFILE_ATTR_READ;
  if (st.st_mode & S_IWUSR) attributes |= EVFILE_ATTR_WRITE;
  return attributes;
}

bool EvFileAnsi::Exists(const char* path, bool) {
  struct stat st;
  return path && StatNative(path, &st);
}

bool EvFileAnsi::Delete(const char* path, bool missingIsError, bool forceWritable) {
  if (forceWritable) ChangeMode(path, EVFILE_ATTR_READ | EVFILE_ATTR_WRITE);
  if (unlink(Native(path).c_str()) == 0) return true;
  return errno == ENOENT && !missingIsError;
}

int64_t EvFileAnsi::GetCreateTime(const char* path) {
  struct stat st;
  return StatNative(path, &st) ? static_cast<int64_t>(st.st_ctime) : -1;
}

bool EvFileAnsi::SetCreateTime(const char*) { return false; }

int64_t EvFileAnsi::GetAccessTime(const char* path) {
  struct stat st;
  return StatNative(path, &st) ? static_cast<int64_t>(st.st_atime) : -1;
}

bool EvFileAnsi::SetAccessTime(const char*) { return false; }

int64_t EvFileAnsi::GetModifyTime(const char* path) {
  struct stat st;
  return StatNative(path, &st) ? static_cast<int64_t>(st.st_mtime) : -1;
}

bool EvFileAnsi::SetModifyTime(const char*) { return false; }

bool EvFileAnsi::MakeDir(const char* path, bool bTree) {
  if (bTree) return MakeDirTree(path, bTree);
  std::string native = Native(path);
  if (mkdir(native.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EvFileAnsi::RemoveDir(const char* path, bool missingIsError, bool bTree) {
  if (bTree) return RemoveDirTree(path, missingIsError, bTree);
  if (rmdir(Native(path).c_str()) == 0) return true;
  return errno == ENOENT && !missingIsError;
}

std::vector<std::string> EvFileAnsi::List(const char* pattern, bool files, bool directories) {
  std::vector<std::string> names;
  if (!pattern || (!files && !directories)) return names;
  const char* cut = nullptr;
  for (const char* p = pattern; *p; ++p)
    if (IsSeparator(*p)) cut = p;
  std::string dir = cut ? std::string(pattern, static_cast<size_t>(cut - pattern) + 1) : ".";
  const char* wild = cut ? cut + 1 : pattern;
  std::string nativeDir = Native(dir.c_str());
  DIR* handle = opendir(nativeDir.c_str());
  if (!handle) return names;
  if (!nativeDir.empty() && nativeDir.back() != '/') nativeDir += '/';
  while (dirent* entry = readdir(handle)) {
    std::string name = EvPlatWindowsName(entry->d_name);
    if (!WildMatch(wild, name.c_str())) continue;
    bool isDir;
    if (entry->d_type == DT_DIR) {
      isDir = true;
    } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st;
      isDir = stat((nativeDir + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } else {
      isDir = false;
    }
    if (isDir) {
      if (directories && name != "." && name != "..") names.push_back(name);
    } else if (files) {
      names.push_back(name);
    }
  }
  closedir(handle);
  return names;
}

bool EvFileAnsi::ChDir(const char* path) { return path && chdir(Native(path).c_str()) == 0; }

std::string EvFileAnsi::GetCwd() {
  char buffer[1024];
  if (!getcwd(buffer, sizeof buffer)) return std::string();
  return EvPlatWindowsName(buffer);
}

// ---- EvFileCache ------------------------------------------------------------

// Entries come from blocks of ten and go back to a free list; blocks are
// released with the cache.
struct EvFileCache::Pool {
  enum { BLOCK = 10 };
  std::vector<EvFileCacheEntry*> blocks;
  std::vector<EvFileCacheEntry*> free;

  ~Pool() {
    for (EvFileCacheEntry* block : blocks) delete[] block;
  }
  EvFileCacheEntry* Take() {
    if (free.empty()) {
      EvFileCacheEntry* block = new EvFileCacheEntry[BLOCK];
      blocks.push_back(block);
      for (int i = BLOCK - 1; i >= 0; --i) free.push_back(&block[i]);
    }
    EvFileCacheEntry* entry = free.back();
    free.pop_back();
    return entry;
  }
  void Give(EvFileCacheEntry* entry) { free.push_back(entry); }
};

struct EvFileCache::Map {
  std::unordered_map<std::string, EvFileCacheEntry*> entries;
};

EvFileCache::EvFileCache(EvFile* owner) : m_pOwner(owner), m_pPool(new Pool), m_pMap(new Map) {}

EvFileCache::~EvFileCache() {
  for (auto& item : m_pMap->entries) delete item.second->m_pData;
  delete m_pMap;
  delete m_pPool;
}

EvFileCacheEntry* EvFileCache::Find(const char* name) {
  auto it = m_pMap->entries.find(name);
  return it == m_pMap->entries.end() ? nullptr : it->second;
}

EvFileCache::EvMemArcPointer* EvFileCache::Open(const char* name) {
  EvFileCacheEntry* entry = Find(name);
  return entry ? new EvMemArcPointer(this, entry) : nullptr;
}

// A name must fit the entry whole: a cut name would no longer find its own
// entry when the last reader lets go of it.
bool EvFileCache::NameFits(const char* name) {
  if (strlen(name) < EvFileCacheEntry::NAME_SIZE) return true;
  if (EvLog* log = EvFileBaseLog()) log->Error("EvFileCache: name too long: %s\n", name);
  return false;
}

void EvFileCache::Insert(const char* name, EvMemoryArchive* data) {
  EvFileCacheEntry* entry = m_pPool->Take();
  strcpy(entry->m_szName, name);
  entry->m_nHolders = 1;
  entry->m_nReaders = 0;
  entry->m_bRemovePending = false;
  entry->m_pData = data;
  m_pMap->entries[entry->m_szName] = entry;
  m_nTotalBytes += data->Length();
  ++m_nFileCount;
}

void EvFileCache::Add(const char* name) {
  if (EvFileCacheEntry* entry = Find(name)) {
    ++entry->m_nHolders;
    // Held again before its last reader went: it stays.
    entry->m_bRemovePending = false;
    return;
  }
  if (!NameFits(name)) return;
  EvArchive* opened = m_pOwner->OpenReadRaw(name, 0);
  EvFileCountOpen(opened);
  // A file that cannot be opened is held empty, so later opens succeed.
  EvMemoryArchive* data = new EvMemoryArchive(opened);
  m_pOwner->CloseArchive(opened);
  Insert(name, data);
}

void EvFileCache::Add(const char* name, EvArchive* ar) {
  if (!ar) return;
  if (EvFileCacheEntry* entry = Find(name)) {
    ++entry->m_nHolders;
    entry->m_bRemovePending = false;
    return;
  }
  if (!NameFits(name)) return;
  Insert(name, new EvMemoryArchive(ar));
}

void EvFileCache::Remove(const char* name) {
  auto it = m_pMap->entries.find(name);
  if (it == m_pMap->entries.end()) return;
  EvFileCacheEntry* entry = it->second;
  if (--entry->m_nHolders >= 1) return;
  if (entry->m_nReaders != 0) {
    entry->m_bRemovePending = true;
    return;
  }
  m_nTotalBytes -= entry->m_pData->Length();
  --m_nFileCount;
  delete entry->m_pData;
  entry->m_pData = nullptr;
  m_pMap->entries.erase(it);
  m_pPool->Give(entry);
}

EvFileCache::EvMemArcPointer::EvMemArcPointer(EvFileCache* cache, EvFileCacheEntry* entry)
    : EvMemoryArchive(entry->m_pData->GetBuffer(), entry->m_pData->Length()),
      m_pCache(cache),
      m_pEntry(entry) {
  ++m_pEntry->m_nReaders;
}

// The entry goes back to the cache that handed it out, which need not be the
// installed file system's.
EvFileCache::EvMemArcPointer::~EvMemArcPointer() {
  if (--m_pEntry->m_nReaders == 0 && m_pEntry->m_bRemovePending)
    m_pCache->Remove(m_pEntry->m_szName);
}

// ---- CPreloadThread ----------------------------------------------------------

namespace {

struct DoneFile {
  EvMemoryArchive* copy;
  int64_t loadStartNs;
};

class PreloadHeld {
 public:
  explicit PreloadHeld(_CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
  ~PreloadHeld() { LeaveCriticalSection(m_lock); }
  PreloadHeld(const PreloadHeld&) = delete;
  PreloadHeld& operator=(const PreloadHeld&) = delete;

 private:
  _CRITICAL_SECTION* m_lock;
};

}  // namespace

struct CPreloadThread::State {
  std::unordered_map<std::string, DoneFile> done;
  std::deque<std::string> queue;
};

CPreloadThread::CPreloadThread(int32_t* preloadBytes, int32_t* preloadFiles,
                               int32_t* preloadExtra)
    : m_pState(new State),
      m_pLock(new CRITICAL_SECTION),
      m_pPreloadBytes(preloadBytes),
      m_pPreloadFiles(preloadFiles),
      m_pPreloadExtra(preloadExtra) {
  InitializeCriticalSection(m_pLock);
}

CPreloadThread::~CPreloadThread() {
  // Our own OnEnd must release what a stopped read leaves behind.
  Stop(0);
  for (auto& item : m_pState->done) delete item.second.copy;
  delete m_pState;
  DeleteCriticalSection(m_pLock);
  delete m_pLock;
}

CPreloadThread* CPreloadThread::GetInstance() { return s_pPreloadThread; }

bool CPreloadThread::Queue(const char* name) {
  {
    PreloadHeld held(m_pLock);
    if (m_pState->done.count(name) || m_current == name) return false;
    for (const std::string& queued : m_pState->queue)
      if (queued == name) return false;
    m_pState->queue.push_back(name);
  }
  Wake();
  return true;
}

EvMemoryArchive* CPreloadThread::Take(const char* name, int64_t* loadStartNs) {
  PreloadHeld held(m_pLock);
  auto it = m_pState->done.find(name);
  if (it == m_pState->done.end()) return nullptr;
  EvMemoryArchive* copy = it->second.copy;
  if (loadStartNs) *loadStartNs = it->second.loadStartNs;
  m_pState->done.erase(it);
  return copy;
}

int CPreloadThread::OnBegin() {
  m_pCurrentSource = nullptr;
  m_pCurrentCopy = nullptr;
  return 0;
}

int CPreloadThread::OnEnd(int exitCode) {
  EvFile* fs = EvFileInstalled();
  if (m_pCurrentSource) fs->CloseArchive(m_pCurrentSource);
  if (m_pCurrentCopy) fs->CloseArchive(m_pCurrentCopy);
  m_pCurrentSource = nullptr;
  m_pCurrentCopy = nullptr;
  PreloadHeld held(m_pLock);
  m_current.clear();
  return exitCode;
}

bool CPreloadThread::ReadWhole(EvArchive* source, int length) {
  uint8_t* buffer = m_pCurrentCopy->GetBuffer();
  int offset = 0;
  for (int piece = 0; piece < length / PRELOAD_PIECE; ++piece) {
    if (IsStopRequested()) return false;
    offset += source->Serialize(buffer + offset, PRELOAD_PIECE);
  }
  if (offset < length) {
    if (IsStopRequested()) return false;
    offset += source->Serialize(buffer + offset, length - offset);
  }
  // A short read hands over the file's full length all the same; what was
  // not delivered reads as zeros rather than old heap.
  if (offset < length) memset(buffer + offset, 0, static_cast<size_t>(length - offset));
  return true;
}

int CPreloadThread::Run() {
  for (;;) {
    if (IsStopRequested()) return 0;
    std::string name;
    {
      PreloadHeld held(m_pLock);
      if (!m_pState->queue.empty()) {
        name = m_pState->queue.front();
        m_pState->queue.pop_front();
        m_current = name;
      }
    }
    if (name.empty()) {
      // Idle: a new name or a stop ends the wait early.
      RequestWait(PRELOAD_IDLE_MS);
      continue;
    }
    EvFile* fs = EvFileInstalled();
    int64_t loadStart = CoarseNowNs();
    // Quiet: this thread must not write to the log, whose outputs (the
    // in-game console among them) belong to the main thread. A name the
    // scene guessed it would need and that is not there is simply dropped;
    // the open that really needs it reports the failure.
    EvArchive* source = fs->OpenReadRaw(name.c_str(), EVFILE_READ_DIRECT | EVFILE_READ_QUIET);
    if (!source) {
      PreloadHeld held(m_pLock);
      m_current.clear();
      continue;
    }
    EvFileCountOpen(source);
    m_pCurrentSource = source;
    int length = source->Length();
    if (length < 0) length = 0;
    m_pCurrentCopy = new EvMemoryArchive();
    m_pCurrentCopy->BeginRead(length);
    if (!ReadWhole(source, length)) return 0;
    fs->CloseArchive(source);
    m_pCurrentSource = nullptr;

    PreloadHeld held(m_pLock);
    DoneFile& slot = m_pState->done[name];
    delete slot.copy;  // never there: Queue refuses the name being read
    slot.copy = m_pCurrentCopy;
    slot.loadStartNs = loadStart;
    CounterAdd(m_pPreloadBytes, length);
    CounterAdd(m_pPreloadFiles, 1);
    m_pCurrentCopy = nullptr;
    m_current.clear();
  }
}

}  // namespace ev_base
