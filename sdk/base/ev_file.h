// The engine file system: every file the engine and the game read or write
// goes through one EvFile. EvFileAnsi is the implementation over plain files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ev_archive.h"

namespace ev_base {

class EvFileCache;

// Open flags of OpenRead / OpenReadRaw.
enum {
  EVFILE_READ_QUIET = 1,   // no message when the file cannot be opened
  EVFILE_READ_DIRECT = 2,  // neither the file cache nor a preloaded copy
};

// Open flags of OpenWrite; the mode starts as "wb".
enum {
  EVFILE_WRITE_QUIET = 0x01,
  EVFILE_WRITE_NEW = 0x02,          // fail when the file exists
  EVFILE_WRITE_FORCE = 0x04,        // make the file readable and writable first
  EVFILE_WRITE_UNBUFFERED = 0x08,
  EVFILE_WRITE_APPEND = 0x10,       // "a" instead of "w"
  EVFILE_WRITE_TEXT = 0x20,         // "t" instead of "b"
  EVFILE_WRITE_TEMPORARY = 0x40,    // deleted when closed
  EVFILE_WRITE_SHARE_READ = 0x80,   // deny other writers only
};

// Permission bits of SetReadOnly and Attributes.
enum {
  EVFILE_ATTR_READ = 1,
  EVFILE_ATTR_WRITE = 2,
};

// Copy progress, 0 first and 1 last.
typedef void (*EvFileProgress)(float done);
// ReadAsync callbacks. The read callback owns the archive (or gets null).
typedef void (*EvFileReadCallback)(EvArchive* ar, const char* name, uintptr_t user1,
                                   uintptr_t user2);
// Status 3 when the file was opened, 0 when not.
typedef void (*EvFileStatusCallback)(const char* name, int status, uintptr_t user1,
                                     uintptr_t user2);

class EvFile {
 public:
  EvFile();
  EvFile(const EvFile&) = delete;
  EvFile& operator=(const EvFile&) = delete;
  // The owner calls Shutdown first; the destructor frees nothing else.
  virtual ~EvFile();

  // Every implementation opens its own way; EvFile::OpenRead (called
  // qualified) is the shared cached open that ends in OpenReadRaw.
  virtual EvArchive* OpenRead(const char* path, int flags) = 0;
  // reserved is not used; callers pass 0.
  virtual EvArchive* OpenWrite(int reserved, const char* path, int flags) = 0;
  virtual void CloseArchive(EvArchive* ar);
  // -1 when the file cannot be opened.
  virtual int FileSize(const char* path);
  virtual bool SetReadOnly(const char* path, int attributes) = 0;
  virtual int Attributes(const char* path) = 0;
  virtual bool Exists(const char* path, bool includeCache);
  virtual bool Delete(const char* path, bool missingIsError, bool forceWritable) = 0;
  virtual bool Copy(int reserved, const char* destination, const char* source, bool overwrite,
                    bool forceWritable, bool ignored, EvFileProgress progress);
  virtual bool Move(int reserved, const char* destination, const char* source, bool overwrite,
                    bool forceWritable, bool ignored);
  // Times are seconds since 1970-01-01 UTC, -1 when unknown.
  virtual int64_t GetCreateTime(const char* path) = 0;
  virtual bool SetCreateTime(const char* path) = 0;
  virtual int64_t GetAccessTime(const char* path) = 0;
  virtual bool SetAccessTime(const char* path) = 0;
  virtual int64_t GetModifyTime(const char* path) = 0;
  virtual bool SetModifyTime(const char* path) = 0;
  virtual bool MakeDir(const char* path, bool bTree);
  virtual bool RemoveDir(const char* path, bool missingIsError, bool bTree);
  // Bare names matching a wildcard pattern such as "dir\\*".
  virtual std::vector<std::string> List(const char* pattern, bool files, bool directories) = 0;
  virtual bool ChDir(const char* path) = 0;
  virtual std::string GetCwd() = 0;
  virtual void Init();
  virtual void Shutdown();
  virtual int GetReadBytes();
  virtual int GetPreloadBytes();
  virtual int GetReadFiles();
  virtual int GetPreloadFiles();
  virtual int GetPreloadExtra();
  virtual int GetWriteBytes();
  virtual int AddReadBytes(int n);
  virtual int AddWriteBytes(int n);
  virtual EvArchive* OpenReadRaw(const char* path, int flags) = 0;

  // Creates every missing directory along the path.
  bool MakeDirTree(const char* path, bool bTree);
  // Deletes the files and directories below the path, then the path.
  bool RemoveDirTree(const char* path, bool missingIsError, bool bTree);
  // Opens the file at once and hands the archive to the read callback;
  // false (and no call) for "http://" and "gttp://" names.
  bool ReadAsync(const char* pFilename, EvFileReadCallback pCBRead,
                 EvFileStatusCallback status, uintptr_t user1, uintptr_t user2, int flags);
  // The file cache and the preload thread (AddToCache, RemoveFromCache,
  // GetCacheBytes, GetCacheFiles, Preload, TakePreloaded) join here.

  // The empty string, "X:", "\\", "\\\\", "\\\\server", "\\\\server\\share".
  static bool IsRootPath(const char* path);

 protected:
  int32_t m_nReadBytes = 0;
  int32_t m_nPreloadBytes = 0;
  int32_t m_nReadFiles = 0;
  int32_t m_nPreloadFiles = 0;
  int32_t m_nPreloadExtra = 0;
  int32_t m_nWriteBytes = 0;
  EvFileCache* m_pFileCache = nullptr;  // owned; freed by Shutdown
};

// Plain files of the operating system. Names are GBK paths with "\" or "/";
// "stdin" (reading) and "stdout" (writing) are the standard streams.
class EvFileAnsi : public EvFile {
 public:
  EvFileAnsi();
  ~EvFileAnsi() override;

  // The process-wide instance, made on the first call.
  static EvFileAnsi* GetDefault();

  EvArchive* OpenRead(const char* path, int flags) override;
  EvArchive* OpenWrite(int reserved, const char* path, int flags) override;
  bool SetReadOnly(const char* path, int attributes) override;
  int Attributes(const char* path) override;
  bool Exists(const char* path, bool includeCache) override;
  bool Delete(const char* path, bool missingIsError, bool forceWritable) override;
  int64_t GetCreateTime(const char* path) override;
  bool SetCreateTime(const char* path) override;
  int64_t GetAccessTime(const char* path) override;
  bool SetAccessTime(const char* path) override;
  int64_t GetModifyTime(const char* path) override;
  bool SetModifyTime(const char* path) override;
  bool MakeDir(const char* path, bool bTree) override;
  bool RemoveDir(const char* path, bool missingIsError, bool bTree) override;
  std::vector<std::string> List(const char* pattern, bool files, bool directories) override;
  bool ChDir(const char* path) override;
  std::string GetCwd() override;
  EvArchive* OpenReadRaw(const char* path, int flags) override;
};

}  // namespace ev_base
