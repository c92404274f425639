// The UI language table: languages, each read from up to four CSV files
// keyed by the column titled "STRID" with the text in the column "LAN", and
// one current language. GetText is the desktop's text filter for the
// "$L:key$" markers of every UI XML file and the look-up of localisable
// font names and sizes: the current language's text, or the key itself when
// there is none. A file that cannot be read, or has no "STRID" title, stops
// the reading of its language's later files (texts read so far stay); a
// duplicate id logs one line naming the file and the first text wins.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

class EvUiLanguage {
 public:
  EvUiLanguage(const std::string& name, const std::vector<std::string>& files) : m_strName(name), m_files(files) {}

  const std::string& GetName() const { return m_strName; }
  const std::vector<std::string>& GetFiles() const { return m_files; }
  // The text of the id, or null.
  const std::string* Find(const std::string& id) const;
  int GetTextCount() const { return static_cast<int>(m_texts.size()); }

 private:
  friend class EvUiLanguageTable;
  std::string m_strName;
  std::vector<std::string> m_files;
  std::unordered_map<std::string, std::string> m_texts;
};

class EvUiLanguageTable {
 public:
  EvUiLanguageTable() : m_pCurrent(nullptr) {}
  ~EvUiLanguageTable();
  EvUiLanguageTable(const EvUiLanguageTable&) = delete;
  EvUiLanguageTable& operator=(const EvUiLanguageTable&) = delete;

  // False, and nothing read, when the name is taken. The first language
  // becomes current.
  bool AddLanguage(const std::string& name, const std::vector<std::string>& files);
  EvUiLanguage* FindLanguage(const std::string& name) const;
  bool SelectLanguage(const std::string& name);
  // The text of the key in the current language, or the key itself. The
  // pointer stays valid until the table is changed.
  const char* GetText(const char* key) const;
  std::string GetText(const std::string& key) const { return GetText(key.c_str()); }
  // Whether the named language (the current one for "") has the key.
  bool HasText(const std::string& key, const std::string& language) const;
  bool LoadFiles(EvUiLanguage* language);
  void ReloadAll();

  EvUiLanguage* GetCurrentLanguage() const { return m_pCurrent; }
  // The current language's name, "" while there is none.
  const std::string& GetCurrent() const;
  bool HasLanguage(const std::string& name) const { return FindLanguage(name) != nullptr; }
  const std::vector<std::string>* GetFiles(const std::string& name) const;

 private:
  EvUiLanguage* m_pCurrent;
  std::map<std::string, EvUiLanguage*> m_languages;
};

}  // namespace ui
