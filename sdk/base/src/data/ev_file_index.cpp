#include "base/data/ev_file_index.h"

#include <cctype>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/data/ev_path.h"

namespace {

std::string Lower(const char* text, size_t limit) {
  std::string out;
  for (size_t i = 0; text && text[i] && i < limit; ++i)
    out += static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
  return out;
}

ev_base::EvFile* FileSystem() {
  ev_base::EvFile* fs = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  return fs ? fs : ev_base::EvFileAnsi::GetDefault();
}

ev_base::EvLog* Log() { return g_pEvBase ? g_pEvBase->GetBaseLog() : nullptr; }

}  // namespace

EvFileIndex::EvFileIndex() : m_bFilter(false), m_entries(16) { m_entries.Append(nullptr); }

EvFileIndex::~EvFileIndex() {
  for (EvFileIndexEntry* block : m_blocks) delete[] block;
}

void EvFileIndex::AddExtension(const char* extension) {
  std::string e = Lower(extension, EXTENSION_LIMIT);
  if (m_extensions.insert(e).second) m_extensionOrder.push_back(e);
  m_bFilter = true;
}

void EvFileIndex::AddSearchDir(const char* directory) {
  std::string d = Lower(directory, DIRECTORY_LIMIT);
  if (d.empty() || (d.back() != '\\' && d.back() != '/')) d += '/';
  m_dirs.push_back(d);
  Scan(d);
}

EvFileIndexEntry* EvFileIndex::TakeEntry() {
  if (m_freeEntries.empty()) {
    EvFileIndexEntry* block = new EvFileIndexEntry[POOL_BLOCK];
    m_blocks.push_back(block);
    for (int i = POOL_BLOCK - 1; i >= 0; --i) m_freeEntries.push_back(block + i);
  }
  EvFileIndexEntry* e = m_freeEntries.back();
  m_freeEntries.pop_back();
  memset(e, 0, sizeof *e);
  return e;
}

// Fields that do not fit their entry are refused rather than cut, since a
// cut name could stand for another file.
EvFileIndexEntry* EvFileIndex::Record(const char* key, const char* extension,
                                      const std::string& path) {
  if (strlen(key) >= EvFileIndexEntry::NAME_SIZE || strlen(extension) >= EvFileIndexEntry::EXTENSION_SIZE ||
      path.size() >= EvFileIndexEntry::PATH_SIZE) {
    if (ev_base::EvLog* log = Log()) log->Error("EvFileIndex: name too long for the index '%s'\n", path.c_str());
    return nullptr;
  }
  EvFileIndexEntry* e = TakeEntry();
  e->index = m_entries.Append(e);
  strcpy(e->name, key);
  strcpy(e->extension, extension);
  strcpy(e->path, path.c_str());
  m_map[key] = e;
  return e;
}

int EvFileIndex::Scan(const std::string& directory) {
  std::vector<std::string> names = FileSystem()->List((directory + "*.*").c_str(), true, false);
  int count = 0;
  for (const std::string& listed : names) {
    std::string key;
    std::string extension;
    if (m_bFilter) {
      EvPathParts parts(listed.c_str());
      if (!m_extensions.count(parts.ext)) continue;
      key = parts.name;
      extension = parts.ext;
    } else {
      key = listed;
    }
    auto found = m_map.find(key);
    if (found == m_map.end()) {
      if (Record(key.c_str(), extension.c_str(), directory + listed)) ++count;
      continue;
    }
    const EvFileIndexEntry* held = found->second;
    if (ev_base::EvLog* log = Log())
      log->Error("dep search file name '%s%s'\n    and '%s%s.%s'\n", directory.c_str(), listed.c_str(),
                 held->path, held->name, held->extension);
  }
  return count;
}

bool EvFileIndex::Search(const char* name) {
  EvPathParts parts(name);
  const std::string key = parts.name;
  // Without extensions the caller's whole name is the file to look for.
  std::string tail;
  if (m_bFilter)
    tail = std::string(parts.dir) + parts.name;
  else
    tail = std::string(parts.dir) + parts.name + (parts.ext[0] ? "." : "") + parts.ext;
  auto held = m_map.find(key);
  if (held != m_map.end()) {
    if (ev_base::EvLog* log = Log())
      log->Error("dep search file name '%s'\n    and '%s%s.%s'\n", name, held->second->path,
                 held->second->name, held->second->extension);
    return false;
  }
  ev_base::EvFile* fs = FileSystem();
  std::string found;
  for (const std::string& dir : m_dirs) {
    std::string probe = dir + tail;
    if (fs->Exists(probe.c_str(), false)) {
      found = probe;
      break;
    }
    for (const std::string& ext : m_extensionOrder) {
      probe = dir + tail + "." + ext;
      if (fs->Exists(probe.c_str(), false)) {
        found = probe;
        break;
      }
    }
    if (!found.empty()) break;
  }
  if (found.empty()) return false;
  return Record(key.c_str(), parts.ext, found) != nullptr;
}

EvFileIndexEntry* EvFileIndex::Find(const char* name) {
  if (!name) return nullptr;
  std::string key;
  if (strpbrk(name, "/\\.")) {
    EvPathParts parts(name);
    key = Lower(parts.name, KEY_BUFFER - 1);
  } else {
    key = Lower(name, KEY_BUFFER - 1);
  }
  auto found = m_map.find(key);
  if (found != m_map.end()) return found->second;
  if (!Search(name)) return nullptr;
  found = m_map.find(key);
  return found != m_map.end() ? found->second : nullptr;
}

const char* EvFileIndex::FindPath(const char* name) {
  EvFileIndexEntry* e = Find(name);
  return e ? e->path : nullptr;
}

EvFileIndexEntry* EvFileIndex::GetEntry(int index) {
  int num = m_entries.Num();
  if (!(index >= 0)) EvAssertFailed("index >= 0", __FILE__, __LINE__);
  if (!(index < num)) EvAssertFailed("index < num", __FILE__, __LINE__);
  return m_entries[index];
}

void EvFileIndex::Rescan() {
  Clear();
  for (const std::string& dir : m_dirs) Scan(dir);
}

void EvFileIndex::Clear() {
  for (int i = 1; i < m_entries.Num(); ++i)
    if (m_entries[i]) m_freeEntries.push_back(m_entries[i]);
  m_map.clear();
  m_entries.Clear();
  m_entries.Append(nullptr);
}
