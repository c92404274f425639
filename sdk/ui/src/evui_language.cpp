#include "ui/evui_language.h"

#include "ui/evui_base.h"

namespace ui {

bool EvUiLanguageTable::AddLanguage(const std::string& name, const std::vector<std::string>& files) {
  if (HasLanguage(name)) return false;
  m_languages.push_back(Language{name, files});
  return true;
}

bool EvUiLanguageTable::HasLanguage(const std::string& name) const { return GetFiles(name) != nullptr; }

const std::vector<std::string>* EvUiLanguageTable::GetFiles(const std::string& name) const {
  for (const Language& l : m_languages)
    if (l.name == name) return &l.files;
  return nullptr;
}

bool EvUiLanguageTable::SelectLanguage(const std::string& name) {
  if (!HasLanguage(name)) {
    if (ev_base::EvLog* log = UiLog()) log->Error("[UI] language '%s' is not listed\n", name.c_str());
    return false;
  }
  m_strCurrent = name;
  if (ev_base::EvLog* log = UiLog())
    log->Info("[UI] language '%s' selected; its text files are read by the language table\n", name.c_str());
  return true;
}

const char* EvUiLanguageTable::GetText(const char* key) const { return key; }

}  // namespace ui
