// File systems over pack archives: CEvPackManager reads files out of open
// packs; CEvPackAndAnsiManager joins it with plain files, a loose file beside
// the program winning over the packed copy of the same path.
#pragma once

#include <string>
#include <vector>

#include "base/data/ev_file.h"

class CPackErrStd;
class CPack;
class CUnpackFile;
struct PackEntry;

class CEvPackManager : public ev_base::EvFile {
 public:
  CEvPackManager();
  ~CEvPackManager() override;

  // Opens a pack and adds it to the packs searched, after those already open.
  bool OpenPack(const char* name, bool markInUse, bool copyIntoMemory);
  // The pack library, made and initialised on first use.
  CPackErrStd* GetPackLibrary();

  // Paths inside packs: no leading ".\" or "./", "\" separators, ASCII lower case.
  static std::string NormalizePath(const char* path);
  PackEntry* FindEntry(const char* normalizedPath);
  bool FindPackAndEntry(const char* normalizedPath, CPack*& pack, PackEntry*& entry);
  CUnpackFile* OpenUnpackFile(const char* path);

  ev_base::EvArchive* OpenRead(const char* path, int flags) override;
  ev_base::EvArchive* OpenWrite(int reserved, const char* path, int flags) override;
  int FileSize(const char* path) override;
  bool SetReadOnly(const char* path, int attributes) override;
  int Attributes(const char* path) override;
  bool Exists(const char* path, bool includeCache) override;
  bool Delete(const char* path, bool missingIsError, bool forceWritable) override;
  bool Copy(int reserved, const char* destination, const char* source, bool overwrite,
            bool forceWritable, bool ignored, ev_base::EvFileProgress progress) override;
  bool Move(int reserved, const char* destination, const char* source, bool overwrite,
            bool forceWritable, bool ignored) override;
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
  ev_base::EvArchive* OpenReadRaw(const char* path, int flags) override;

 private:
  CPackErrStd* m_library = nullptr;
};

class CEvPackAndAnsiManager : public ev_base::EvFile {
 public:
  // Owns packs; loose stays the caller's.
  CEvPackAndAnsiManager(CEvPackManager* packs, ev_base::EvFile* loose);
  ~CEvPackAndAnsiManager() override;

  CEvPackManager* GetPacks() { return m_packs; }
  ev_base::EvFile* GetLoose() { return m_loose; }

  ev_base::EvArchive* OpenRead(const char* path, int flags) override;
  ev_base::EvArchive* OpenWrite(int reserved, const char* path, int flags) override;
  int FileSize(const char* path) override;
  bool SetReadOnly(const char* path, int attributes) override;
  int Attributes(const char* path) override;
  bool Exists(const char* path, bool includeCache) override;
  bool Delete(const char* path, bool missingIsError, bool forceWritable) override;
  bool Copy(int reserved, const char* destination, const char* source, bool overwrite,
            bool forceWritable, bool ignored, ev_base::EvFileProgress progress) override;
  bool Move(int reserved, const char* destination, const char* source, bool overwrite,
            bool forceWritable, bool ignored) override;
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
  ev_base::EvArchive* OpenReadRaw(const char* path, int flags) override;

 private:
  CEvPackManager* m_packs;
  ev_base::EvFile* m_loose;
};
