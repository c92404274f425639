// Localisation: every user-visible text by string key. CGsLocalize reads the
// language choice from "local/local_and_language.ini", derives the language
// and common directories and fills one process-wide message dictionary from
// the five message tables of the language ("table_" and "ui_" prefixes for
// the table and UI messages). A key is stored once: the first text wins and
// each later one is logged. LanFind never answers null: a missing key gives
// the empty text, or the key itself while the not-found switch is on. A
// failed Init answers false and keeps what was loaded. Main thread only.
#pragma once

#include <string>

#include "base/data/ev_ini.h"
#include "shared/misc/game_res_table.h"

class CLanDictionary;

class CGsLocalize {
 public:
  static CGsLocalize* GetInstance();
  // Deletes the instance (after Exit); the next GetInstance makes a new one.
  static void DestroyInstance();

  virtual ~CGsLocalize();
  virtual bool Init(ev_base::EvIni* ini);
  virtual void OnHook(void* argument) { (void)argument; }
  virtual void Exit();
  virtual bool Query(int value1, int value2) {
    (void)value1;
    (void)value2;
    return false;
  }

  // Lookup on a given dictionary, with the same not-found rule as LanFind.
  static const char* Find(const CLanDictionary* dictionary, const char* key);

  ev_base::EvIni& GetIni() { return m_ini; }
  const std::string& GetLanguageTextDir() const { return m_strLanguageTextDir; }
  const std::string& GetLanguageDir() const { return m_strLanguageDir; }
  const std::string& GetCommonDir() const { return m_strCommonDir; }

  // The not-found display switch, off at start.
  static void SetShowNotFound(bool show);
  static bool GetShowNotFound();

 private:
  CGsLocalize();

  ev_base::EvIni m_ini;
  std::string m_strLanguageTextDir;
  std::string m_strLanguageDir;
  std::string m_strCommonDir;
};

// The message dictionary: key to text, hashed, keys compared byte for byte.
// A stored text keeps its address until the dictionary is freed.
class CLanDictionary {
 public:
  CLanDictionary();
  ~CLanDictionary();
  CLanDictionary(const CLanDictionary&) = delete;
  CLanDictionary& operator=(const CLanDictionary&) = delete;

  // False, keeping the stored text, when the key is already there.
  bool Add(const std::string& key, const char* text);
  // The stored text, or null.
  const char* Find(const char* key) const;
  int GetCount() const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

// The loader of one message table into a dictionary.
class CGameResTableLanAgent : public CGameResTable<std::string> {
 public:
  CGameResTableLanAgent(CLanDictionary* dictionary, const char* category);

  void SetKeyPrefix(const std::string& strId);
  bool ReadRow(const EvTableRow& row, std::string* record, bool overlay) override;

  const std::string& GetCurrentKey() const { return m_strCurrentKey; }

 protected:
  void OnRowKey(std::string& key) override { SetKeyPrefix(key); }

 private:
  CLanDictionary* m_pDictionary;
  bool m_bPrefix;
  std::string m_strPrefix;
  std::string m_strCurrentKey;
};

// The dictionary, or null before the first table was added and after Exit.
CLanDictionary* GetLanDictionary();
bool AddLanguageTable(const char* path, const char* category);
// The same from bytes in memory; the name stands in for the path in log lines.
bool AddLanguageTableFromMemory(const char* name, const void* data, int size,
                                const char* category);
const char* LanFind(const char* key);

std::string GetLanguageDir();
std::string GetLanguageTextDir();
std::string GetCommonDir();
std::string GetLocalizeCommonFile(const char* name);
// The local directory of the language's own tables: the folder that holds
// the "_desc" description tables (the language text folder).
std::string GetLocalDir();
