#include "ui/evui_language.h"

#include "base/data/ev_table.h"
#include "ui/evui_base.h"

namespace ui {

const std::string* EvUiLanguage::Find(const std::string& id) const {
  auto found = m_texts.find(id);
  return found == m_texts.end() ? nullptr : &found->second;
}

EvUiLanguageTable::~EvUiLanguageTable() {
  for (auto& item : m_languages) delete item.second;
  m_languages.clear();
  m_pCurrent = nullptr;
}

bool EvUiLanguageTable::AddLanguage(const std::string& name, const std::vector<std::string>& files) {
  if (FindLanguage(name)) return false;
  EvUiLanguage* language = new EvUiLanguage(name, files);
  m_languages[name] = language;
  if (!m_pCurrent) m_pCurrent = language;
  LoadFiles(language);
  return true;
}

EvUiLanguage* EvUiLanguageTable::FindLanguage(const std::string& name) const {
  auto found = m_languages.find(name);
  return found == m_languages.end() ? nullptr : found->second;
}

bool EvUiLanguageTable::SelectLanguage(const std::string& name) {
  EvUiLanguage* language = FindLanguage(name);
  if (!language) return false;
  m_pCurrent = language;
  return true;
}

const char* EvUiLanguageTable::GetText(const char* key) const {
  if (!key || !m_pCurrent) return key;
  const std::string* text = m_pCurrent->Find(key);
  return text ? text->c_str() : key;
}

bool EvUiLanguageTable::HasText(const std::string& key, const std::string& language) const {
  const EvUiLanguage* l = language.empty() ? m_pCurrent : FindLanguage(language);
  return l && l->Find(key) != nullptr;
}

bool EvUiLanguageTable::LoadFiles(EvUiLanguage* language) {
  if (!language) return false;
  for (const std::string& file : language->m_files) {
    ev_base::EvCsv table;
    if (!table.LoadFile(file.c_str())) return false;
    const int titleRow = table.FindRowOf("STRID");
    if (titleRow < 0) return false;
    table.m_iTitleRow = titleRow;
    for (int row = titleRow + 1; row < table.GetLineCount(); ++row) {
      const std::string id = table.GetByTitle(row, "STRID");
      if (id.empty()) continue;
      if (HasText(id, language->m_strName)) {
        if (ev_base::EvLog* log = UiLog())
          log->Error("[UI 语言] 存在相同的字符串索引在文件\"%s\"中\n", file.c_str());
        continue;
      }
      language->m_texts[id] = table.GetByTitle(row, "LAN");
    }
  }
  return true;
}

void EvUiLanguageTable::ReloadAll() {
  for (auto& item : m_languages) {
    item.second->m_texts.clear();
    LoadFiles(item.second);
  }
}

const std::string& EvUiLanguageTable::GetCurrent() const {
  static const std::string none;
  return m_pCurrent ? m_pCurrent->GetName() : none;
}

const std::vector<std::string>* EvUiLanguageTable::GetFiles(const std::string& name) const {
  const EvUiLanguage* language = FindLanguage(name);
  return language ? &language->GetFiles() : nullptr;
}

}  // namespace ui
