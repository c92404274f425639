// The engine file system: every file the engine and the game read or write
// goes through one EvFile. EvFileAnsi is the implementation over plain files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_thread.h"

struct _CRITICAL_SECTION;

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
  // The owner calls Shutdown first; the destructor frees the cache if it did not.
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

  // Holds a file in memory for every later OpenRead of its name (counted: one
  // RemoveFromCache per AddToCache). The archive form copies the archive's
  // content, which stays the caller's.
  void AddToCache(const char* path);
  void AddToCache(const char* path, EvArchive* ar);
  void RemoveFromCache(const char* path);
  int GetCacheBytes();
  int GetCacheFiles();
  // Queues a file for the preload thread, which reads it in the background.
  void Preload(const char* path);
  // The finished copy of a preloaded file, or null; the caller owns it.
  EvMemoryArchive* TakePreloaded(const char* path);

  // The empty string, "X:", "\\", "\\\\", "\\\\server", "\\\\server\\share".
  static bool IsRootPath(const char* path);

 protected:
  int32_t m_nReadBytes = 0;
  int32_t m_nPreloadBytes = 0;
  int32_t m_nReadFiles = 0;
  int32_t m_nPreloadFiles = 0;
  int32_t m_nPreloadExtra = 0;
  int32_t m_nWriteBytes = 0;
  EvFileCache* m_pFileCache = nullptr;  // owned; freed by Shutdown or the destructor
};

// One held file of a file cache.
struct EvFileCacheEntry {
  enum { NAME_SIZE = 128 };
  int32_t m_nHolders;        // AddToCache calls that hold it
  int32_t m_nReaders;        // reader archives open over it
  bool m_bRemovePending;     // the last holder let go while readers were open
  char m_szName[NAME_SIZE];
  EvMemoryArchive* m_pData;  // the whole file, owned
};

// Files held in memory by name (exact bytes). Main thread only.
class EvFileCache {
 public:
  // A loading view of a held file's bytes. While one is open the file stays
  // in the cache even when its last holder lets go.
  class EvMemArcPointer : public EvMemoryArchive {
   public:
    EvMemArcPointer(EvFileCache* cache, EvFileCacheEntry* entry);
    ~EvMemArcPointer() override;

   private:
    EvFileCache* m_pCache;
    EvFileCacheEntry* m_pEntry;
  };

  explicit EvFileCache(EvFile* owner);
  EvFileCache(const EvFileCache&) = delete;
  EvFileCache& operator=(const EvFileCache&) = delete;
  // Frees every entry; reader archives must be gone by then.
  ~EvFileCache();

  EvFileCacheEntry* Find(const char* name);
  // A new reader over the held file, or null when the name is not held.
  EvMemArcPointer* Open(const char* name);
  // Holds the file read through the owner (an empty one when it cannot be
  // opened), or counts one more holder.
  void Add(const char* name);
  // Holds a copy of the archive's content; nothing for a null archive.
  void Add(const char* name, EvArchive* ar);
  // One holder less; the last one drops the file once no reader is open.
  void Remove(const char* name);

  int GetTotalBytes() const { return m_nTotalBytes; }
  int GetFileCount() const { return m_nFileCount; }

 private:
  struct Pool;
  struct Map;
  bool NameFits(const char* name);
  void Insert(const char* name, EvMemoryArchive* data);

  int32_t m_nTotalBytes = 0;
  int32_t m_nFileCount = 0;
  EvFile* m_pOwner;
  Pool* m_pPool;
  Map* m_pMap;
};

// The one worker thread of the engine: reads queued files whole into memory
// archives that the next plain-file open of the name takes over.
class CPreloadThread : public EvThread {
 public:
  // The counters of the file system on which the first Preload ran.
  CPreloadThread(int32_t* preloadBytes, int32_t* preloadFiles, int32_t* preloadExtra);
  ~CPreloadThread() override;

  // The process's preload thread, or null before the first Preload.
  static CPreloadThread* GetInstance();

  // Queues the name unless it is queued, being read or finished; true when
  // it was queued.
  bool Queue(const char* name);
  // Takes a finished copy out, with the time its loading began.
  EvMemoryArchive* Take(const char* name, int64_t* loadStartNs);

 protected:
  int OnBegin() override;
  int OnEnd(int exitCode) override;
  int Run() override;

 private:
  struct State;
  // Reads one opened file into m_pCurrentCopy; false when a stop came first.
  bool ReadWhole(EvArchive* source, int length);

  State* m_pState;               // done map and queue
  std::string m_current;         // the name being read now
  _CRITICAL_SECTION* m_pLock;    // the queue, the done map and the current name
  int32_t* m_pPreloadBytes;
  int32_t* m_pPreloadFiles;
  int32_t* m_pPreloadExtra;
  EvArchive* m_pCurrentSource = nullptr;
  EvMemoryArchive* m_pCurrentCopy = nullptr;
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

// The console variable "opening_files": file archives open now. An open
// counts an archive once; its destruction takes it off. Safe from the
// preload thread.
void EvFileCountOpen(EvArchive* ar);
void EvFileCountClose(EvArchive* ar);
int32_t EvFileGetOpeningCount();

}  // namespace ev_base
