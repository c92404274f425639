// The loader of designers' comma tables into records keyed by an id. A table
// type derives from CGameResTable<T> and supplies only ReadRow, which turns
// one row into the fields of a T; the template opens the file through the
// engine file system, finds the title row ("ID" or "STRID"), creates, keys
// and owns the records, overlays a second file of localised texts, and
// reports duplicates and bad rows on the root log ("Res Table '%s': ...").
// A load that cannot open its file, finds no title row or meets a row whose
// ReadRow fails answers false; rows read before the fault stay loaded.
//
// The load algorithm lives once in CGameResTableCore, which works on records
// as untyped pointers; the template adds only the typed record handling, so
// including this header costs little.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "shared/misc/res_id_index.h"

class EvTableRow;
namespace ev_base {
class EvTable;
}

typedef const char* (*EvLangLookup)(const char* key);

// The cell of the row under the title, "" when the column is missing: for
// row readers during a table load. The column of each title is found once
// per load instead of by a scan of the titles for every cell; it is kept
// by the title's address, so titles must be literals, not built texts.
const char* GetRowCell(const EvTableRow& row, const char* title);

class CGameResTableCore {
 public:
  CGameResTableCore();
  virtual ~CGameResTableCore();
  CGameResTableCore(const CGameResTableCore&) = delete;
  CGameResTableCore& operator=(const CGameResTableCore&) = delete;

  // Loads keyed by the "ID" column.
  bool Load(const char* path, bool overlay, EvLangLookup textFunction, const char* category);
  // Loads keyed by the text of the "STRID" column.
  bool LoadByStrId(const char* path, bool overlay, EvLangLookup textFunction,
                   const char* category);
  // The same two loads from bytes in memory; the name stands in for the path
  // in log lines.
  bool LoadFromMemory(const char* name, const void* data, int size, bool overlay,
                      EvLangLookup textFunction, const char* category);
  bool LoadByStrIdFromMemory(const char* name, const void* data, int size, bool overlay,
                             EvLangLookup textFunction, const char* category);

  const std::string& GetFileName() const { return m_strFileName; }
  const std::string& GetCategory() const { return m_strCategory; }
  EvLangLookup GetTextFunction() const { return m_pfnText; }
  bool IsIdLoaded() const { return m_bIdLoaded; }
  bool IsStrIdLoaded() const { return m_bStrIdLoaded; }
  bool GetWarnOnDuplicate() const { return m_bWarnOnDuplicate; }
  void SetWarnOnDuplicate(bool warn) { m_bWarnOnDuplicate = warn; }

 protected:
  // Typed record handling, supplied by the template.
  virtual void* FindRecordById(int32_t id) const = 0;
  virtual void* FindRecordByStrId(const std::string& key) const = 0;
  virtual void* NewRecord() = 0;
  virtual void DeleteRecord(void* record) = 0;
  virtual void StoreById(int32_t id, void* record) = 0;
  virtual void StoreByStrId(const std::string& key, void* record) = 0;
  virtual bool ReadRecord(const EvTableRow& row, void* record, bool overlay) = 0;
  // Called by the text-keyed load with each row's key before the lookup.
  virtual void OnRowKey(std::string& key) { (void)key; }
  // Called once every row of a load was read (not after a failed row).
  virtual void OnRowsRead() {}

 private:
  enum Source { FROM_FILE, FROM_MEMORY };
  bool Run(bool byText, const char* path, const void* data, int size, Source source,
           bool overlay, EvLangLookup textFunction, const char* category);
  bool ReadRows(bool byText, ev_base::EvTable& table, bool overlay);

  std::string m_strFileName;
  std::string m_strCategory;
  bool m_bIdLoaded;
  bool m_bStrIdLoaded;
  bool m_bWarnOnDuplicate;
  EvLangLookup m_pfnText;
};

template <class T>
class CGameResTable : public CGameResTableCore {
 public:
  typedef CResIdIndex<T> IdIndex;
  typedef std::unordered_map<std::string, T*> StrIndex;

  CGameResTable() = default;
  ~CGameResTable() override {
    for (auto& item : m_idIndex) delete item.second;
    for (auto& item : m_strIndex) delete item.second;
  }

  // Table types that keep further lists of their records clear them here.
  virtual void OnClear() {}
  virtual bool ReadRow(const EvTableRow& row, T* record, bool overlay) = 0;

  T* Find(int32_t id) const {
    auto it = m_idIndex.find(id);
    return it == m_idIndex.end() ? nullptr : it->second;
  }
  T* FindByStrId(const std::string& key) const {
    auto it = m_strIndex.find(key);
    return it == m_strIndex.end() ? nullptr : it->second;
  }
  const IdIndex& GetIdIndex() const { return m_idIndex; }
  const StrIndex& GetStrIndex() const { return m_strIndex; }

 protected:
  void* FindRecordById(int32_t id) const override { return Find(id); }
  void* FindRecordByStrId(const std::string& key) const override { return FindByStrId(key); }
  void* NewRecord() override { return new T(); }
  void DeleteRecord(void* record) override { delete static_cast<T*>(record); }
  void StoreById(int32_t id, void* record) override { m_idIndex[id] = static_cast<T*>(record); }
  void StoreByStrId(const std::string& key, void* record) override {
    m_strIndex[key] = static_cast<T*>(record);
  }
  bool ReadRecord(const EvTableRow& row, void* record, bool overlay) override {
    return ReadRow(row, static_cast<T*>(record), overlay);
  }

  IdIndex m_idIndex;    // owns the records
  StrIndex m_strIndex;  // owns the records
};
