#include "shared/misc/gs_localize.h"

#include <deque>
#include <string_view>
#include <unordered_map>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "base/data/ev_table.h"

namespace {

ev_base::EvLog* RootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

CGsLocalize* g_pLocalize = nullptr;
CLanDictionary* g_pDictionary = nullptr;
bool g_bShowNotFound = false;

const char kLanguageIni[] = "local/local_and_language.ini";

}  // namespace

// ---- dictionary ---------------------------------------------------------------------

// Keys and texts live in deques, whose elements never move, and the index
// maps views of the keys to the texts: a lookup of a C text needs no copy.
struct CLanDictionary::Impl {
  std::deque<std::string> keys;
  std::deque<std::string> texts;
  std::unordered_map<std::string_view, const char*> index;
};

CLanDictionary::CLanDictionary() : m_pImpl(new Impl()) {}

CLanDictionary::~CLanDictionary() { delete m_pImpl; }

bool CLanDictionary::Add(const std::string& key, const char* text) {
  if (m_pImpl->index.find(std::string_view(key)) != m_pImpl->index.end()) return false;
  m_pImpl->keys.push_back(key);
  m_pImpl->texts.push_back(text ? text : "");
  m_pImpl->index.emplace(std::string_view(m_pImpl->keys.back()), m_pImpl->texts.back().c_str());
  return true;
}

const char* CLanDictionary::Find(const char* key) const {
  auto it = m_pImpl->index.find(std::string_view(key));
  return it == m_pImpl->index.end() ? nullptr : it->second;
}

int CLanDictionary::GetCount() const { return static_cast<int>(m_pImpl->index.size()); }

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

std::string GetCommonDir() { return CGsLocalize::GetInstance()->GetCommonDir(); }

std::string GetLocalizeCommonFile(const char* name) {
  CGsLocalize* localize = CGsLocalize::GetInstance();
  const std::string candidate = localize->GetLanguageDir() + (name ? name : "");
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (files && files->Exists(candidate.c_str(), true)) return candidate;
  return localize->GetCommonDir() + (name ? name : "");
}
