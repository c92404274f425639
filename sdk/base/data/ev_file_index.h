// File name index: finds a file by its bare name among search directories.
// Each directory is listed once through the base file system and every file
// recorded under its lower-cased name (without extension when extensions are
// given); a name the listings did not catch is probed for on demand. The
// first file found keeps a name and later ones are reported on the "Base"
// category; names too long for an entry are refused with a log line. Each
// recorded file gets an index from 1 up in the order it was recorded.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/core/evc_list.h"

struct EvFileIndexEntry {
  enum { PATH_SIZE = 260, NAME_SIZE = 60, EXTENSION_SIZE = 10 };
  int32_t index;
  char path[PATH_SIZE];
  char name[NAME_SIZE];
  char extension[EXTENSION_SIZE];
};

class EvFileIndex {
 public:
  enum { EXTENSION_LIMIT = 127, DIRECTORY_LIMIT = 255, KEY_BUFFER = 256, POOL_BLOCK = 32 };

  EvFileIndex();
  ~EvFileIndex();
  EvFileIndex(const EvFileIndex&) = delete;
  EvFileIndex& operator=(const EvFileIndex&) = delete;

  // Only files with an added extension are recorded from then on, under
  // their name without the extension.
  void AddExtension(const char* extension);
  // Lower-cased, "/" added when it ends with no separator, then scanned.
  void AddSearchDir(const char* directory);

  EvFileIndexEntry* Find(const char* name);
  const char* FindPath(const char* name);
  // Null for 0; asserts 0 <= index < the number of positions.
  EvFileIndexEntry* GetEntry(int index);
  int GetCount() const { return m_entries.Num(); }
  const std::vector<std::string>& GetSearchDirs() const { return m_dirs; }

  void Rescan();
  // Position 0 stays reserved, so indexes start at 1 again.
  void Clear();

 private:
  int Scan(const std::string& directory);
  bool Search(const char* name);
  EvFileIndexEntry* Record(const char* key, const char* extension, const std::string& path);
  EvFileIndexEntry* TakeEntry();

  bool m_bFilter;
  std::unordered_set<std::string> m_extensions;
  // The same extensions in the order added, the order probes try them.
  std::vector<std::string> m_extensionOrder;
  std::vector<std::string> m_dirs;
  std::unordered_map<std::string, EvFileIndexEntry*> m_map;
  std::vector<EvFileIndexEntry*> m_blocks;
  std::vector<EvFileIndexEntry*> m_freeEntries;
  EvcList<EvFileIndexEntry*> m_entries;
};
