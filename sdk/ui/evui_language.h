// The UI language table: languages with their text files, one selected, and
// the look-up that the desktop installs as the text filter of every UI XML
// file. The texts themselves are read by the language-table work; until a
// language has texts, every key stands for itself.
#pragma once

#include <string>
#include <vector>

namespace ui {

class EvUiLanguageTable {
 public:
  bool AddLanguage(const std::string& name, const std::vector<std::string>& files);
  bool SelectLanguage(const std::string& name);
  // The text of the key in the current language, or the key itself.
  const char* GetText(const char* key) const;
  const std::string& GetCurrent() const { return m_strCurrent; }
  bool HasLanguage(const std::string& name) const;
  const std::vector<std::string>* GetFiles(const std::string& name) const;

 private:
  struct Language {
    std::string name;
    std::vector<std::string> files;
  };
  std::vector<Language> m_languages;
  std::string m_strCurrent;
};

}  // namespace ui
