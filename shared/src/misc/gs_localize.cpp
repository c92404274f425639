#include "shared/misc/gs_localize.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "base/data/ev_table.h"
#include "shared/misc/gs_common.h"

namespace {

CGsLocalize* g_pLocalize = nullptr;
CLanDictionary* g_pDictionary = nullptr;
bool g_bShowNotFound = false;

const char kLanguageIni[] = "local/local_and_language.ini";

}  // namespace

// ---- dictionary ---------------------------------------------------------------------

// Each message is stored as its key, a NUL, its text and a NUL, one after the
// other in large blocks that never move, so a found key has its text in the
// same cache line. The index is an open-addressed table of (hash, key, length)
// slots probed linearly and kept at most half full: a lookup of a C text
// needs no copy and touches the slot and the stored bytes.
struct CLanDictionary::Impl {
  struct Slot {
    uint64_t hash;
    const char* key;  // null: free
    uint32_t length;
  };
  enum { BLOCK_SIZE = 256 * 1024 };

  std::vector<std::unique_ptr<char[]>> blocks;
  // The block small messages are placed in and how much of it they use; a
  // large message's own block is never this one.
  char* smallBlock = nullptr;
  size_t blockUsed = BLOCK_SIZE;
  std::vector<Slot> slots = std::vector<Slot>(64, Slot{0, nullptr, 0});
  size_t count = 0;

  static uint64_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }

  const Slot* Lookup(std::string_view key, uint64_t hash) const {
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots[i];
      if (!slot.key) return nullptr;
      if (slot.hash == hash && slot.length == key.size() && memcmp(slot.key, key.data(), key.size()) == 0)
        return &slot;
    }
  }

  char* Store(std::string_view key, const char* text) {
    const size_t textLength = strlen(text);
    const size_t need = key.size() + textLength + 2;
    char* at;
    if (need > BLOCK_SIZE / 4) {
      // A large message gets a block of its own.
      blocks.emplace_back(new char[need]);
      at = blocks.back().get();
    } else {
      if (!smallBlock || blockUsed + need > BLOCK_SIZE) {
        blocks.emplace_back(new char[BLOCK_SIZE]);
        smallBlock = blocks.back().get();
        blockUsed = 0;
      }
      at = smallBlock + blockUsed;
      blockUsed += need;
    }
    memcpy(at, key.data(), key.size());
    at[key.size()] = 0;
    memcpy(at + key.size() + 1, text, textLength + 1);
    return at;
  }

  void Place(const Slot& entry) {
    const size_t mask = slots.size() - 1;
    size_t i = entry.hash & mask;
    while (slots[i].key) i = (i + 1) & mask;
    slots[i] = entry;
  }

  void Grow() {
    std::vector<Slot> old(slots.size() * 2, Slot{0, nullptr, 0});
    old.swap(slots);
    for (const Slot& slot : old)
      if (slot.key) Place(slot);
  }
};

CLanDictionary::CLanDictionary() : m_pImpl(new Impl()) {}

CLanDictionary::~CLanDictionary() { delete m_pImpl; }

bool CLanDictionary::Add(const std::string& key, const char* text) {
  const std::string_view view(key);
  const uint64_t hash = Impl::Hash(view);
  if (m_pImpl->Lookup(view, hash)) return false;
  if ((m_pImpl->count + 1) * 2 > m_pImpl->slots.size()) m_pImpl->Grow();
  char* stored = m_pImpl->Store(view, text ? text : "");
  m_pImpl->Place(Impl::Slot{hash, stored, static_cast<uint32_t>(key.size())});
  ++m_pImpl->count;
  return true;
}

const char* CLanDictionary::Find(const char* key) const {
  const std::string_view view(key);
  const Impl::Slot* slot = m_pImpl->Lookup(view, Impl::Hash(view));
  return slot ? slot->key + slot->length + 1 : nullptr;
}

int CLanDictionary::GetCount() const { return static_cast<int>(m_pImpl->count); }

// ---- the language-table loader --------------------------------------------------------

CGameResTableLanAgent::CGameResTableLanAgent(CLanDictionary* dictionary, const char* category)
    : m_pDictionary(dictionary), m_bPrefix(category != nullptr) {
  if (category) m_strPrefix = std::string(category) + "_";
}

void CGameResTableLanAgent::SetKeyPrefix(const std::string& strId) {
  m_strCurrentKey = m_strPrefix + strId;
}

bool CGameResTableLanAgent::ReadRow(const EvTableRow& row, std::string* record, bool overlay) {
  (void)record;
  (void)overlay;
  const char* text = row.GetTable() ? row.GetTable()->GetByTitle(row.GetLine(), "LAN") : "";
  if (!m_pDictionary->Add(m_strCurrentKey, text ? text : "")) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("Lan '%s' id %s dup.\n", GetFileName().c_str(), m_strCurrentKey.c_str());
  }
  return true;
}

// ---- the localisation object ----------------------------------------------------------

CGsLocalize::CGsLocalize()
    : m_strLanguageTextDir("local/"), m_strLanguageDir("local/"), m_strCommonDir("local/") {}

CGsLocalize::~CGsLocalize() {}

CGsLocalize* CGsLocalize::GetInstance() {
  if (!g_pLocalize) g_pLocalize = new CGsLocalize();
  return g_pLocalize;
}

void CGsLocalize::DestroyInstance() {
  delete g_pLocalize;
  g_pLocalize = nullptr;
}

bool CGsLocalize::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!m_ini.LoadFile(kLanguageIni)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("load local/local_and_language.ini failed!\n");
    return false;
  }
  const char* path = m_ini.GetString("path", "path");
  if (!path) return false;
  m_strLanguageDir = std::string("local/") + path + "/";
  m_strLanguageTextDir = m_strLanguageDir + "language/";
  m_strCommonDir = "local/common/";
  static const struct {
    const char* file;
    const char* category;
  } kTables[] = {
      {"message.csv", nullptr},       {"message_script.csv", nullptr},
      {"message_table.csv", "table"}, {"message_xml.csv", nullptr},
      {"message_ui.csv", "ui"},
  };
  for (const auto& table : kTables) {
    const std::string full = m_strLanguageTextDir + table.file;
    if (!AddLanguageTable(full.c_str(), table.category)) {
      if (ev_base::EvLog* log = RootLog()) log->Error("Add language table '%s' FAILED\n", full.c_str());
      return false;
    }
  }
  return true;
}

void CGsLocalize::Exit() {
  delete g_pDictionary;
  g_pDictionary = nullptr;
}

const char* CGsLocalize::Find(const CLanDictionary* dictionary, const char* key) {
  if (!key) return "";
  const char* text = dictionary ? dictionary->Find(key) : nullptr;
  if (text) return text;
  return g_bShowNotFound ? key : "";
}

void CGsLocalize::SetShowNotFound(bool show) { g_bShowNotFound = show; }

bool CGsLocalize::GetShowNotFound() { return g_bShowNotFound; }

// ---- free functions -----------------------------------------------------------------------

CLanDictionary* GetLanDictionary() { return g_pDictionary; }

bool AddLanguageTable(const char* path, const char* category) {
  if (!g_pDictionary) g_pDictionary = new CLanDictionary();
  CGameResTableLanAgent agent(g_pDictionary, category);
  return agent.LoadByStrId(path, false, nullptr, nullptr);
}

bool AddLanguageTableFromMemory(const char* name, const void* data, int size,
                                const char* category) {
  if (!g_pDictionary) g_pDictionary = new CLanDictionary();
  CGameResTableLanAgent agent(g_pDictionary, category);
  return agent.LoadByStrIdFromMemory(name, data, size, false, nullptr, nullptr);
}

const char* LanFind(const char* key) { return CGsLocalize::Find(g_pDictionary, key); }

std::string GetLanguageDir() { return CGsLocalize::GetInstance()->GetLanguageDir(); }

std::string GetLanguageTextDir() { return CGsLocalize::GetInstance()->GetLanguageTextDir(); }

std::string GetLocalDir() { return GetLanguageTextDir(); }

std::string GetCommonDir() { return CGsLocalize::GetInstance()->GetCommonDir(); }

std::string GetLocalizeCommonFile(const char* name) {
  CGsLocalize* localize = CGsLocalize::GetInstance();
  const std::string candidate = localize->GetLanguageDir() + (name ? name : "");
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (files && files->Exists(candidate.c_str(), true)) return candidate;
  return localize->GetCommonDir() + (name ? name : "");
}
