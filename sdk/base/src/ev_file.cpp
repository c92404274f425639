#include "base/ev_file.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <evplat/win32/paths.h>

#include "base/ev_assert.h"
#include "base/ev_base.h"
#include "base/ev_log.h"
#include "ev_file_private.h"

ev_base::EvLog* EvFileBaseLog() { return GetBaseLog(); }

ev_base::EvFile* EvFileInstalled() {
  ev_base::EvFile* fs = EvGetBase()->GetFileSystem();
  return fs ? fs : ev_base::EvFileAnsi::GetDefault();
}

namespace ev_base {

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

enum { COPY_PIECE = 4096, TREE_PATH_SIZE = 256 };

}  // namespace

// ---- EvFile ----------------------------------------------------------------

EvFile::EvFile() {
  // The file cache (m_pFileCache) is created here once it exists.
}

EvFile::~EvFile() {}

EvArchive* EvFile::OpenRead(const char* path, int flags) {
  // Unless EVFILE_READ_DIRECT is set, the file cache answers first here.
  EvArchive* ar = OpenReadRaw(path, flags);
  // A successful open counts one in the console variable "opening_files".
  return ar;
}

void EvFile::CloseArchive(EvArchive* ar) {
  if (!ar) return;
  delete ar;
  // "opening_files" goes down by one here.
}

int EvFile::FileSize(const char* path) {
  EvArchive* ar = EvFile::OpenRead(path, 0);
  if (!ar) return -1;
  int length = ar->Length();
  delete ar;
  return length;
}

bool EvFile::Exists(const char*, bool) {
  // Only the file cache could hold the path; it joins with the cache.
  return false;
}

bool EvFile::Copy(int reserved, const char* destination, const char* source, bool overwrite,
                  bool forceWritable, bool, EvFileProgress progress) {
  if (progress) progress(0.0f);
  bool result = false;
  // The file cache is asked for the source first once it exists.
  EvArchive* src = OpenReadRaw(source, 0);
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

void EvFile::Init() {}

void EvFile::Shutdown() {
  // The preload thread is stopped and deleted here, then the file cache and
  // its entries are freed (m_pFileCache back to null).
}

int EvFile::GetReadBytes() { return m_nReadBytes; }
int EvFile::GetPreloadBytes() { return m_nPreloadBytes; }
int EvFile::GetReadFiles() { return m_nReadFiles; }
int EvFile::GetPreloadFiles() { return m_nPreloadFiles; }
int EvFile::GetPreloadExtra() { return m_nPreloadExtra; }
int EvFile::GetWriteBytes() { return m_nWriteBytes; }

int EvFile::AddReadBytes(int n) {
  m_nReadBytes += n;
  return n;
}

int EvFile::AddWriteBytes(int n) {
  m_nWriteBytes += n;
  return n;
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

// The shared join leaves out the separator after a one-byte path, which
// would turn the directory "t" into the pattern "t*" and reach its siblings:
// here a separator is added whenever the path does not end in one.
static std::string JoinTreePath(const char* path, const char* name) {
  size_t n = strlen(path);
  if (n > 0 && IsSeparator(path[n - 1])) return std::string(path) + name;
  return std::string(path) + "\\" + name;
}

bool EvFile::RemoveDirTree(const char* path, bool missingIsError, bool bTree) {
  EV_ASSERT(bTree);
  if (!path || !*path) return false;
  std::string pattern = JoinTreePath(path, "*");
  for (const std::string& name : List(pattern.c_str(), true, false)) {
    if (!Delete(JoinTreePath(path, name.c_str()).c_str(), true, true)) return false;
  }
  for (const std::string& name : List(pattern.c_str(), false, true)) {
    if (!RemoveDir(JoinTreePath(path, name.c_str()).c_str(), true, true)) return false;
  }
  return RemoveDir(path, missingIsError, false);
}

bool EvFile::ReadAsync(const char* pFilename, EvFileReadCallback pCBRead,
                       EvFileStatusCallback status, uintptr_t user1, uintptr_t user2, int flags) {
  EV_ASSERT(pFilename != NULL);
  EV_ASSERT(pCBRead != NULL);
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
  // Unless EVFILE_READ_DIRECT is set, a copy finished by the preload thread
  // is taken here.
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
  ++m_nReadFiles;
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

}  // namespace ev_base
