// The front of the pack library: opens, creates, finds and closes packs, and
// copies, diffs, patches, extracts and repairs whole packs. It is itself an
// error policy: its reports go to standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "pack/pack_err.h"

class CPackFile;

class CPackErrStd : public CPackErr {
 public:
  // Index 0 closed properly, 1 being built or patched, 2 in use, 3 being
  // repaired; 4 stands for none of them.
  static const char* const kStateTexts[4];
  static const int kStateNone = 4;
  static const int kStateTextSize = 36;

  CPackErrStd() {}
  CPackErrStd(const CPackErrStd&) = delete;
  CPackErrStd& operator=(const CPackErrStd&) = delete;
  ~CPackErrStd() override;

  CPackErr& Report(std::string text) override;

  bool Init();
  bool IsPackageOpen(const char* name);
  CPack* FindPackage(const char* name);
  bool ClosePackage(const char* name);
  bool ClosePack(CPack* pack);
  const std::vector<CPack*>& GetPackages() const { return m_packs; }
  void FlushAll();
  void CloseAll();
  CCompress* FindCompress(int mode, int version);
  CPack* CreateFormat(const std::string& tag, int32_t version);
  int ReadState(CPackFile* file);

  bool OpenPackage(const char* name, int state, const char* mode, bool inMemory);
  bool AttachPackage(CPackFile* file, int state);
  bool CreatePackage(const char* name, bool inMemory, int capacity);

  int GetPackageState(const char* name);
  bool IsPackageFile(const char* name);
  bool IsPackageFileOnDisk(const char* name);

  bool DeletePackage(const char* name);
  bool DeletePackageOf(CPack* pack);
  bool ExtractFile(CPack* pack, const char* entryName);
  bool ExtractFileByName(const char* packName, const char* entryName);
  bool ExtractFromAny(const char* entryName);
  bool ExtractAll(const char* packName);
  bool RepairPackage(const char* name);
  bool CopyPack(CPack* target, CPack* source);
  bool CopyPackage(const char* sourceName, const char* targetName);
  bool MakeDiffPack(CPack* newer, CPack* older, CPack* output);
  bool MakeDiffPackage(const char* newerName, const char* olderName, const char* outputName);
  bool ApplyPatch(CPack* target, CPack* patch, bool replace, bool force, bool storeUncompressed);
  bool PatchPackage(const char* targetName, const char* patchName, bool replace, bool force,
                    bool storeUncompressed);

 private:
  std::vector<CPack*> m_types;
  std::vector<CPack*> m_packs;
  CompressList m_strategies;
  // Set while RepairPackage opens its pack.
  bool m_repairing = false;
};
