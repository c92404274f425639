#include "shared/cmd/cmd_channel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "shared/misc/gs_common.h"

namespace {

}  // namespace

// ---- channel --------------------------------------------------------------------

int32_t SCmdEntry::Call(ev_base::EvMemPacket* packet) const {
  if (m_pfnFunction) return m_pfnFunction(packet);
  return m_pfnStub(m_pObject, m_method, packet);
}

CCmdChannel::CCmdChannel() : m_pfnDefault(nullptr) {}

CCmdChannel::~CCmdChannel() {}

bool CCmdChannel::Append(SCmdEntry& entry, int32_t cmd, const char* name, const char* desc) {
  entry.m_iCmd = cmd;
  entry.m_strName = name ? name : "";
  entry.m_strDesc = desc ? desc : "";
  // No duplicate check: a second entry for an id is kept but never reached.
  m_entries.push_back(entry);
  return true;
}

bool CCmdChannel::RegisterFunction(int32_t cmd, CmdFunction function, const char* name,
                                   const char* desc) {
  SCmdEntry entry;
  entry.m_pfnFunction = function;
  return Append(entry, cmd, name, desc);
}

bool CCmdChannel::Dispatch(int32_t cmd, ev_base::EvMemPacket* packet) {
  for (const SCmdEntry& entry : m_entries)
    if (entry.m_iCmd == cmd) return entry.Call(packet) == 0;
  if (m_pfnDefault) return m_pfnDefault(cmd, packet) == 0;
  if (ev_base::EvLog* log = RootLog())
    log->Info("CCmdChannel: channel '%s' : Unknow cmd = '%d'\n", m_strName.c_str(), cmd);
  return false;
}

const SCmdEntry* CCmdChannel::FindByName(const char* name) const {
  if (!name) return nullptr;
  for (const SCmdEntry& entry : m_entries)
    if (entry.m_strName == name) return &entry;
  return nullptr;
}

bool CCmdChannel::DispatchByName(const char* name, ev_base::EvMemPacket* argument) {
  const SCmdEntry* entry = FindByName(name);
  if (!entry) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CCmdChannel: channel '%s' : no cmd named '%s'\n", m_strName.c_str(),
                 name ? name : "");
    return false;
  }
  return entry->Call(argument) == 0;
}

// ---- statistics records and tables ----------------------------------------------

void SCmdStatRecord::Add(int32_t size, uint32_t now) {
  // The sums stay 32-bit for their readers and stop at the ends of the range
  // rather than wrap: past 2^31 bytes the total reads as the largest.
  const int64_t total = static_cast<int64_t>(m_iTotal) + size;
  m_iTotal = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(total, INT32_MIN), INT32_MAX));
  if (m_iCount < INT32_MAX) m_iCount += 1;
  m_dwLastTime = now;
  m_iMin = std::min(m_iMin, size);
  m_iMax = std::max(m_iMax, size);
}

void SCmdStatRecord::SetName(const char* name) {
  if (!name) name = "";
  strncpy(m_szName, name, NAME_SIZE - 1);
  m_szName[NAME_SIZE - 1] = 0;
}

NetStatTable::~NetStatTable() {
  for (auto& item : m_records) {
    delete item.second->m_pSubTable;
    delete item.second;
  }
}

SCmdStatRecord* NetStatTable::Find(uintptr_t key) const {
  auto it = m_records.find(key);
  return it == m_records.end() ? nullptr : it->second;
}

SCmdStatRecord* NetStatTable::FindOrAdd(uintptr_t key, const char* name) {
  SCmdStatRecord*& slot = m_records[key];
  if (!slot) {
    slot = new SCmdStatRecord();
    slot->m_key = key;
    slot->SetName(name);
  }
  return slot;
}

SCmdStatRecord* NetStatTable::Record(uintptr_t key, int32_t size) {
  SCmdStatRecord* created = nullptr;
  SCmdStatRecord*& slot = m_records[key];
  if (!slot) {
    slot = new SCmdStatRecord();
    slot->m_key = key;
    created = slot;
  }
  SCmdStatRecord* record = slot;
  const uint32_t now = EvNowTime;
  record->Add(size, now);
  if (m_bAggregate && m_pParent) m_pParent->Add(size, now);
  CmdStat::Instance()->Place(record);
  return created;
}

// ---- the registry ---------------------------------------------------------------

namespace {

// Made on first use, gone at process exit.
std::unique_ptr<CmdStat>& StatHolder() {
  static std::unique_ptr<CmdStat> holder;
  return holder;
}

int32_t SortKey(const SCmdStatRecord* record, int mode) {
  switch (mode) {
    case CmdStat::SORT_BY_COUNT:
      return record->m_iCount;
    case CmdStat::SORT_BY_SIZE:
      return record->m_iTotal;
    default:
      return 0;
  }
}

}  // namespace

CmdStat::CmdStat() : m_iSortMode(SORT_NONE) {
  m_sentinel.m_iCount = 2147483647;
  m_sentinel.m_iTotal = 2147483647;
  m_sentinel.m_dwLastTime = 0xFFFFFFFFu;
  m_sentinel.m_pPrev = m_sentinel.m_pNext = &m_sentinel;
}

CmdStat::~CmdStat() {
  // The program empties the registry before it ends. The check's text goes
  // to the error stream: this runs after the logs are gone, and a text thrown
  // from here could only abort the exiting process. What is left is freed.
  try {
    EV_ASSERT(m_listNodes.size()==0);
  } catch (const char* text) {
    fputs(text, stderr);
  }
  FreeAll();
}

void CmdStat::FreeAll() {
  EmptySorted();
  // Each record owns its sub-table and each table its records, so freeing the
  // top-level records frees every table; the list only names them.
  for (auto* map : {&m_map1, &m_map2}) {
    for (auto& item : *map) {
      delete item.second->m_pSubTable;
      delete item.second;
    }
    map->clear();
  }
  m_listNodes.clear();
}

CmdStat* CmdStat::Instance() {
  std::unique_ptr<CmdStat>& holder = StatHolder();
  if (!holder) holder.reset(new CmdStat());
  return holder.get();
}

std::unordered_map<uintptr_t, SCmdStatRecord*>* CmdStat::Map(int map) {
  if (map == 1) return &m_map1;
  if (map == 2) return &m_map2;
  return nullptr;
}

NetStatTable* CmdStat::GetTable(int map, uintptr_t key, const char* name) {
  CmdStat* self = Instance();
  std::unordered_map<uintptr_t, SCmdStatRecord*>* records = self->Map(map);
  if (!records) return nullptr;
  SCmdStatRecord*& slot = (*records)[key];
  if (!slot) {
    slot = new SCmdStatRecord();
    slot->m_key = key;
    slot->SetName(name);
  }
  if (!slot->m_pSubTable) {
    slot->m_pSubTable = new NetStatTable(slot, false);
    self->m_listNodes.push_back(slot->m_pSubTable);
  }
  return slot->m_pSubTable;
}

NetStatTable* CmdStat::GetSubTable(int map, uintptr_t key, const char* name, uintptr_t subKey,
                                   const char* subName, bool aggregate) {
  NetStatTable* table = GetTable(map, key, name);
  if (!table) return nullptr;
  SCmdStatRecord* record = table->FindOrAdd(subKey, subName);
  if (!record->m_pSubTable) {
    record->m_pSubTable = new NetStatTable(record, aggregate);
    Instance()->m_listNodes.push_back(record->m_pSubTable);
  }
  return record->m_pSubTable;
}

SCmdStatRecord* CmdStat::Record(NetStatTable* table, uintptr_t key, int32_t size) {
  return table ? table->Record(key, size) : nullptr;
}

void CmdStat::Unlink(SCmdStatRecord* record) {
  if (!record->m_pNext) return;
  record->m_pPrev->m_pNext = record->m_pNext;
  record->m_pNext->m_pPrev = record->m_pPrev;
  record->m_pPrev = record->m_pNext = nullptr;
}

void CmdStat::InsertAfter(SCmdStatRecord* after, SCmdStatRecord* record) {
  record->m_pPrev = after;
  record->m_pNext = after->m_pNext;
  after->m_pNext->m_pPrev = record;
  after->m_pNext = record;
}

void CmdStat::EmptySorted() {
  SCmdStatRecord* record = m_sentinel.m_pNext;
  while (record != &m_sentinel) {
    SCmdStatRecord* next = record->m_pNext;
    record->m_pPrev = record->m_pNext = nullptr;
    record = next;
  }
  m_sentinel.m_pPrev = m_sentinel.m_pNext = &m_sentinel;
}

void CmdStat::Place(SCmdStatRecord* record) {
  switch (m_iSortMode) {
    case SORT_BY_COUNT:
    case SORT_BY_SIZE: {
      // A record joins at the tail on its first sample; later samples move
      // it forward.
      if (!record->m_pNext) {
        InsertAfter(m_sentinel.m_pPrev, record);
        return;
      }
      const int32_t own = SortKey(record, m_iSortMode);
      SCmdStatRecord* before = record->m_pPrev;
      while (before != &m_sentinel && SortKey(before, m_iSortMode) < own) before = before->m_pPrev;
      if (before == record->m_pPrev) return;
      Unlink(record);
      InsertAfter(before, record);
      return;
    }
    case SORT_BY_TIME:
      Unlink(record);
      InsertAfter(&m_sentinel, record);
      return;
    default:
      return;
  }
}

void CmdStat::SetSortMode(int mode) {
  CmdStat* self = Instance();
  if (mode == self->m_iSortMode) return;
  self->m_iSortMode = mode;
  self->EmptySorted();
  if (mode == SORT_NONE) return;
  for (NetStatTable* table : self->m_listNodes) {
    for (auto& item : table->GetRecords()) {
      SCmdStatRecord* record = item.second;
      SCmdStatRecord* at = self->m_sentinel.m_pNext;
      // Descending; a record equal to one already placed goes after it.
      while (at != &self->m_sentinel) {
        bool smaller = mode == SORT_BY_TIME ? at->m_dwLastTime < record->m_dwLastTime
                                            : SortKey(at, mode) < SortKey(record, mode);
        if (smaller) break;
        at = at->m_pNext;
      }
      self->InsertAfter(at->m_pPrev, record);
    }
  }
}

int CmdStat::GetSortMode() { return Instance()->m_iSortMode; }

void CmdStat::SetEnabled(bool on) { Instance()->m_bEnabled = on; }

bool CmdStat::IsEnabled() { return Instance()->m_bEnabled; }

void CmdStat::Sample(int map, uintptr_t tableKey, const char* tableName, uintptr_t key, const char* name,
                     int32_t size) {
  if (!IsEnabled()) return;
  if (SCmdStatRecord* created = Record(GetTable(map, tableKey, tableName), key, size)) created->SetName(name);
}

void CmdStat::Clear() {
  // Top-level records go with their tables: one kept with a freed sub-table
  // would hand that table out again.
  Instance()->FreeAll();
}

std::vector<const SCmdStatRecord*> CmdStat::GetSorted() {
  CmdStat* self = Instance();
  std::vector<const SCmdStatRecord*> out;
  for (SCmdStatRecord* r = self->m_sentinel.m_pNext; r != &self->m_sentinel; r = r->m_pNext)
    out.push_back(r);
  return out;
}

int CmdStat::GetTableCount() { return static_cast<int>(Instance()->m_listNodes.size()); }

CmdStat* GetNetStat() { return CmdStat::Instance(); }

void ResetNetStat() { CmdStat::Clear(); }
