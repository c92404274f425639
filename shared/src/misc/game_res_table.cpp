#include "shared/misc/game_res_table.h"

#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_table.h"

namespace {

ev_base::EvLog* RootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

}  // namespace

CGameResTableCore::CGameResTableCore()
    : m_bIdLoaded(false), m_bStrIdLoaded(false), m_bWarnOnDuplicate(true), m_pfnText(nullptr) {}

CGameResTableCore::~CGameResTableCore() {}

bool CGameResTableCore::Load(const char* path, bool overlay, EvLangLookup textFunction,
                             const char* category) {
  return Run(false, path, nullptr, 0, FROM_FILE, overlay, textFunction, category);
}

bool CGameResTableCore::LoadByStrId(const char* path, bool overlay, EvLangLookup textFunction,
                                    const char* category) {
  return Run(true, path, nullptr, 0, FROM_FILE, overlay, textFunction, category);
}

bool CGameResTableCore::LoadFromMemory(const char* name, const void* data, int size, bool overlay,
                                       EvLangLookup textFunction, const char* category) {
  return Run(false, name, data, size, FROM_MEMORY, overlay, textFunction, category);
}

bool CGameResTableCore::LoadByStrIdFromMemory(const char* name, const void* data, int size,
                                              bool overlay, EvLangLookup textFunction,
                                              const char* category) {
  return Run(true, name, data, size, FROM_MEMORY, overlay, textFunction, category);
}

bool CGameResTableCore::Run(bool byText, const char* path, const void* data, int size,
                            Source source, bool overlay, EvLangLookup textFunction,
                            const char* category) {
  m_strFileName = path ? path : "";
  m_pfnText = textFunction;
  m_strCategory = category ? category : "";
  const char* prefix = m_strCategory.empty() ? nullptr : m_strCategory.c_str();

  ev_base::EvCsv table;
  bool opened = false;
  if (source == FROM_FILE) {
    opened = path && table.LoadFile(path, textFunction, prefix);
  } else if (data && size >= 0) {
    ev_base::EvMemoryArchive archive(data, size);
    opened = table.LoadArchive(&archive, textFunction, prefix);
  }
  if (!opened) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("Res Table '%s': Cannot open.\n", m_strFileName.c_str());
    return false;
  }
  return ReadRows(byText, table, overlay);
}

bool CGameResTableCore::ReadRows(bool byText, ev_base::EvTable& table, bool overlay) {
  const char* const title = byText ? "STRID" : "ID";
  const char* const path = m_strFileName.c_str();
  ev_base::EvLog* log = RootLog();
  const int titleRow = table.FindRowOf(title);
  if (titleRow < 0) {
    if (log) log->Error("Res Table '%s': No '%s' title line.\n", path, title);
    return false;
  }
  // Cells are read by the titles of this row.
  table.m_iTitleRow = titleRow;
  for (int line = titleRow + 1; line < table.GetLineCount(); ++line) {
    const char* cell = table.GetByTitle(line, title);
    if (!cell || !*cell) continue;
    const EvTableRow& row = table.GetRow(line);
    void* record = nullptr;
    bool created = false;
    if (byText) {
      std::string key = cell;
      OnRowKey(key);
      record = FindRecordByStrId(key);
      if (!record) {
        if (overlay) {
          if (log) log->Error("Res Table '%s': ID lan text %s not found.\n", path, key.c_str());
          continue;
        }
        record = NewRecord();
        created = true;
      } else if (m_bWarnOnDuplicate && !overlay) {
        if (log) log->Error("Res Table '%s': ID '%s' dup.\n", path, key.c_str());
      }
      if (!ReadRecord(row, record, overlay)) {
        if (log) log->Info("Res Table '%s': Error, line = %d, id = '%s'\n", path, line, key.c_str());
        // A new record that was never stored would otherwise be lost.
        if (created) DeleteRecord(record);
        return false;
      }
      StoreByStrId(key, record);
    } else {
      const int32_t id = static_cast<int32_t>(strtol(cell, nullptr, 10));
      if (id == 0) continue;
      record = FindRecordById(id);
      if (!record) {
        if (overlay) {
          if (log) log->Error("Res Table '%s': ID lan text '%d' not found.\n", path, id);
          continue;
        }
        record = NewRecord();
        created = true;
      } else if (m_bWarnOnDuplicate && !overlay) {
        if (log) log->Error("Res Table '%s': ID '%d' dup.\n", path, id);
      }
      if (!ReadRecord(row, record, overlay)) {
        if (log) log->Info("Res Table '%s': Error, line = %d, id = '%d'\n", path, line, id);
        if (created) DeleteRecord(record);
        return false;
      }
      StoreById(id, record);
    }
  }
  if (byText)
    m_bStrIdLoaded = true;
  else
    m_bIdLoaded = true;
  return true;
}
