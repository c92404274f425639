// Ini documents: ordered sections of typed items, loaded from the engine file
// system, an archive or a string, read and changed through typed accessors and
// written back as ini text. Section and key names compare ignoring ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ev_base {
class EvArchive;
class EvIni;
}  // namespace ev_base

// Item types.
enum {
  EVINI_NONE = 0,
  EVINI_BOOL = 1,
  EVINI_INT = 2,
  EVINI_HEX = 3,
  EVINI_FLOAT = 4,
  EVINI_STRING = 5,
};

// Kinds handed to the enumeration sink.
enum {
  EVINI_ENUM_ITEM = 1,
  EVINI_ENUM_SECTION = 2,
};

// Text for a localisation key, or null when there is none.
typedef const char* (*EvLangLookup)(const char* key);

// Replaces every "$L:name$" marker by the text looked up for the name (for
// "prefix_name" when a prefix is given). Returns the length of the result
// without its NUL, or -1; a null output only measures.
int EvLocalizeText(const char* text, char* output, EvLangLookup lookup, const char* prefix);

class EvIniItem {
 public:
  EvIniItem() = default;
  EvIniItem(const char* key, int type, const char* text);

  const char* GetKey() const { return m_strKey.c_str(); }
  const char* GetText() const { return m_strText.c_str(); }
  int GetType() const { return m_nType; }

  void SetBool(bool value);
  void SetInt(int value);
  void SetHex(uint32_t value);
  void SetFloat(float value);
  void SetString(const char* value);

  bool GetBool() const;
  int GetInt() const;
  uint32_t GetUInt() const;
  float GetFloat() const;

  std::string m_strKey;
  int m_nType = EVINI_NONE;
  std::string m_strText;  // the one stored form of the value
};

class EvIniSection {
 public:
  EvIniSection() = default;
  EvIniSection(const char* name, ev_base::EvIni* owner);
  EvIniSection(const EvIniSection&) = delete;
  EvIniSection& operator=(const EvIniSection&) = delete;
  ~EvIniSection();

  const char* GetName() const { return m_strName.c_str(); }

  // Missing keys: with the owner's auto-create flag an integer item 0 is
  // added; otherwise a warning, and null / the shared empty item.
  EvIniItem* GetItem(const char* key);
  EvIniItem& GetItemRef(const char* key);
  // Walks the items with the section's own cursor; null at the end.
  EvIniItem* FirstItem();
  EvIniItem* NextItem();
  int ItemCount() const { return static_cast<int>(m_items.size()); }
  EvIniItem* GetItemAt(int index);

  // The item of that key (ignoring case) or null; no message.
  EvIniItem* Find(const char* key) const;

  std::string m_strName;
  std::vector<EvIniItem*> m_items;  // owned
  ev_base::EvIni* m_pOwner = nullptr;
  int m_nCursor = 0;
};

namespace ev_base {
// Enumeration sink that writes ini text into the archive passed as the user
// value: "\n[section]\n", "key = \"text\"\n" for strings, "key = text\n" else.
bool EvIniWriteEntry(int kind, const char* name, const char* text, int type, uintptr_t user);
}  // namespace ev_base

class EvIniParser {
 public:
  // Reads NUL-terminated ini text into the document; on the first error
  // reports it through EvIni::OnError and returns false.
  static bool Parse(ev_base::EvIni& document, const char* text);
};

namespace ev_base {

class EvIni {
 public:
  // kind is EVINI_ENUM_SECTION (text null, type 0) or EVINI_ENUM_ITEM.
  typedef bool (*EnumCallback)(int kind, const char* name, const char* text, int type,
                               uintptr_t user);

  explicit EvIni(bool autoCreate = false);
  EvIni(const EvIni&) = delete;
  EvIni& operator=(const EvIni&) = delete;
  virtual ~EvIni();
  // Builds the last error text from a parse error.
  virtual void OnError(const char* fileName, const char* message, int line, int column,
                       const char* excerpt, int caret);
  // Default sink of Enumerate; returns false.
  virtual bool OnEnumerate(int kind, const char* name, const char* text, int type,
                           uintptr_t user);

  bool LoadFile(const char* fileName, EvLangLookup lookup = nullptr, const char* prefix = nullptr,
                bool autoCreate = false);
  bool LoadArchive(EvArchive* pArc, EvLangLookup lookup = nullptr, const char* prefix = nullptr,
                   bool autoCreate = false);
  bool LoadString(const char* text);
  bool MergeFile(const char* fileName, EvLangLookup lookup = nullptr,
                 const char* prefix = nullptr);
  bool SaveFile(const char* fileName, bool forceWritable = false);
  bool Save();
  bool SaveToArchive(EvArchive* ar);
  // Copies the text and its NUL only when they fit; *length gets their size.
  bool SaveToBuffer(char* buffer, int size, int* length);
  std::string SaveToString();
  void Clear();

  // A null section name means the current section.
  EvIniSection* FindSection(const char* name);
  bool FindItem(const char* section, const char* key);
  EvIniItem* GetItem(const char* section, const char* key);
  int GetItemType(const char* section, const char* key);
  const char* GetString(const char* section, const char* key);
  std::string GetStdString(const char* section, const char* key);
  bool GetText(const char* section, const char* key, char* buffer, int size);
  // Getters leave the target unchanged when the item is missing.
  bool GetBool(const char* section, const char* key, bool& value);
  bool GetInt(const char* section, const char* key, int& value);
  bool GetInt(const char* section, const char* key, int8_t& value);
  bool GetInt(const char* section, const char* key, uint8_t& value);
  bool GetInt(const char* section, const char* key, int16_t& value);
  bool GetInt(const char* section, const char* key, uint16_t& value);
  bool GetInt(const char* section, const char* key, long& value);
  bool GetLong(const char* section, const char* key, uint32_t& value);
  bool GetFloat(const char* section, const char* key, float& value);

  const char* GetFileName() const { return m_strFileName.c_str(); }
  const char* GetLastError() const { return m_strLastError.c_str(); }

  int SectionCount() const { return static_cast<int>(m_sections.size()); }
  EvIniSection* GetSectionAt(int index);
  bool FirstSection(std::string* name = nullptr);
  bool NextSection(std::string* name = nullptr);
  bool FirstItem(std::string* key = nullptr, std::string* text = nullptr, int* type = nullptr);
  bool NextItem(std::string* key = nullptr, std::string* text = nullptr, int* type = nullptr);

  // Never null: a missing section is added (auto-create) or the shared empty
  // section comes back after a warning.
  EvIniSection* GetSection(const char* name);

  bool AddSection(const char* name);
  bool AddBool(const char* section, const char* key, bool value);
  bool AddInt(const char* section, const char* key, int value);
  bool AddHex(const char* section, const char* key, uint32_t value);
  bool AddFloat(const char* section, const char* key, float value);
  // A text starting with "@>" is resolved as a reference file:section:key:default.
  bool AddItem(const char* section, const char* key, const char* value);

  bool SetBool(const char* section, const char* key, bool value, bool create = false);
  bool SetInt(const char* section, const char* key, int value, bool create = false);
  bool SetHex(const char* section, const char* key, uint32_t value, bool create = false);
  bool SetFloat(const char* section, const char* key, float value, bool create = false);
  bool SetString(const char* section, const char* key, const char* value, bool create = false);

  bool DeleteItem(const char* section, const char* key, bool all = false);
  bool DeleteSection(const char* name);

  void SetAutoCreate(bool autoCreate) { m_bAutoCreate = autoCreate; }
  bool GetAutoCreate() const { return m_bAutoCreate; }
  bool IsLoaded() const { return m_bLoaded; }

  bool Enumerate(EnumCallback callback, uintptr_t user);

 private:
  friend class ::EvIniParser;
  friend class ::EvIniSection;

  bool LoadText(char* text, int length, EvLangLookup lookup, const char* prefix,
                const char* name);
  EvIniItem* AddTyped(const char* section, const char* key, int type, const char* text);
  // 0: missing and not created; 1: changed; 2: the caller adds the item.
  int SetTyped(const char* section, const char* key, int type, const char* text, bool create);
  const char* ParseName() const { return m_pszParseName; }

  std::string m_strFileName;
  std::string m_strLastError;
  std::vector<EvIniSection*> m_sections;  // owned
  EvIniSection* m_pCurSection = nullptr;
  EvIniItem* m_pCurItem = nullptr;
  int m_nItemCursor = 0;  // FirstItem / NextItem over the current section
  bool m_bLoaded = false;
  bool m_bAutoCreate = false;
  const char* m_pszParseName = "";  // the name parse errors report
};

}  // namespace ev_base

using ev_base::EvIni;
