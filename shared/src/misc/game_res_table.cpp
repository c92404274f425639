#include "shared/misc/game_res_table.h"
#include "shared/misc/game_res_table_load.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/row_cells.h"
#include "shared/misc/text_pieces.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_table.h"

// Counts the loads (each with its own table of cells) on this thread.
__thread uint64_t g_resTableLoadCount = 0;

namespace {

// The columns of the titles met so far, for one title row. The row is known
// by its table and a hash of its texts, so a new table at the same address
// with other titles is never read through the old columns.
// The titles are looked up for every cell a reader reads, so the columns
// sit in a small open-addressed array by the title's address; titles past
// half of it go to a map.
struct SColumnCache {
  enum { SLOTS = 256 };
  struct SSlot {
    const char* title;
    int column;
  };
  const ev_base::EvTable* table = nullptr;
  uint64_t titles = 0;
  SSlot slots[SLOTS] = {};
  int used = 0;
  std::unordered_map<const char*, int> more;  // by the title's address

  void Clear() {
    for (SSlot& slot : slots) slot.title = nullptr;
    used = 0;
    more.clear();
  }
  static size_t Home(const char* title) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(title);
    return static_cast<size_t>((a ^ (a >> 9)) * 0x9E3779B1u >> 7) & (SLOTS - 1);
  }
  // The column kept for the title, or false.
  bool Find(const char* title, int* column) const {
    for (size_t i = Home(title);; i = (i + 1) & (SLOTS - 1)) {
      if (slots[i].title == title) {
        *column = slots[i].column;
        return true;
      }
      if (!slots[i].title) break;
    }
    auto it = more.find(title);
    if (it == more.end()) return false;
    *column = it->second;
    return true;
  }
  void Keep(const char* title, int column) {
    if (used < SLOTS / 2) {
      size_t i = Home(title);
      while (slots[i].title) i = (i + 1) & (SLOTS - 1);
      slots[i] = {title, column};
      ++used;
      return;
    }
    more.emplace(title, column);
  }
};

uint64_t HashText(const char* text) {
  uint64_t h = 1469598103934665603ull;
  for (const char* c = text; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  return h;
}

// The columns of one title row by the titles' texts: a title asked for the
// first time is found by its hash instead of a compare with every title of
// the row (a reader asks for a hundred titles or more, most of which a
// table lacks). The first of equal titles holds, as a scan from the left
// finds. Made once per load and table, with the row's own hash.
struct STitleIndex {
  struct SSlot {
    uint64_t hash;
    int column;  // -1: free
  };
  const ev_base::EvTable* table = nullptr;
  int titleRow = -1;
  std::vector<SSlot> slots;
  size_t mask = 0;

  // Indexes the table's title row; answers the hash of all its titles.
  uint64_t Build(const ev_base::EvTable& t) {
    table = &t;
    titleRow = t.GetTitleRow();
    const int count = t.GetMaxRow();
    size_t size = 16;
    while (size < static_cast<size_t>(count) * 2) size *= 2;
    slots.assign(size, SSlot{0, -1});
    mask = size - 1;
    uint64_t all = 1469598103934665603ull;
    for (int p = 0; p < count; ++p) {
      const char* head = t.GetCell(titleRow, p);
      const uint64_t h = HashText(head ? head : "");
      all = (all ^ h) * 1099511628211ull;
      if (!head) continue;
      size_t i = static_cast<size_t>(h) & mask;
      for (; slots[i].column >= 0; i = (i + 1) & mask)
        if (slots[i].hash == h && strcmp(t.GetCell(titleRow, slots[i].column), head) == 0) break;
      if (slots[i].column < 0) slots[i] = SSlot{h, p};
    }
    return all;
  }
  // The first column of the title, or -1.
  int Find(const char* title) const {
    const uint64_t h = HashText(title);
    for (size_t i = static_cast<size_t>(h) & mask; slots[i].column >= 0; i = (i + 1) & mask)
      if (slots[i].hash == h && strcmp(table->GetCell(titleRow, slots[i].column), title) == 0)
        return slots[i].column;
    return -1;
  }
};

}  // namespace

// The column of a title by the full look-up: the columns kept for this
// table's titles, or a scan of the title row.
int FindResTableColumn(const ev_base::EvTable* table, int titleRow, const char* title) {
  thread_local SColumnCache cache;
  thread_local STitleIndex index;
  thread_local const ev_base::EvTable* lastTable = nullptr;
  thread_local uint64_t lastLoad = 0;
  // The titles are hashed once per load and table, not once per cell.
  if (table != lastTable || g_resTableLoadCount != lastLoad) {
    lastTable = table;
    lastLoad = g_resTableLoadCount;
    const uint64_t titles = index.Build(*table);
    if (cache.table != table || cache.titles != titles) {
      cache.table = table;
      cache.titles = titles;
      cache.Clear();
    }
  }
  int column = -1;
  if (!cache.Find(title, &column)) {
    if (titleRow == index.titleRow) {
      column = index.Find(title);
    } else {
      for (int p = 0; p < table->GetMaxRow(); ++p) {
        const char* head = table->GetCell(titleRow, p);
        if (head && strcmp(head, title) == 0) {
          column = p;
          break;
        }
      }
    }
    cache.Keep(title, column);
  }
  return column;
}

namespace {

// The comma table the loads of a thread read through, kept with its blocks
// from one load to the next: a load copies the text and lays out its cells
// in memory the last load used, instead of taking (and first writing) fresh
// blocks of the text's size. A table of more than kKeepBytes of blocks gives
// them back after its load.
struct SLoadTable {
  ev_base::EvCsv table;
  bool busy = false;
};
thread_local SLoadTable t_loadTable;
constexpr size_t kKeepBytes = size_t(16) << 20;

// Marks the kept table in use for one load and lets go of large blocks.
class SLoadTableUse {
 public:
  explicit SLoadTableUse(SLoadTable* kept) : m_kept(kept) {
    if (m_kept) m_kept->busy = true;
  }
  ~SLoadTableUse() {
    if (!m_kept) return;
    m_kept->busy = false;
    if (m_kept->table.GetKeptBytes() > kKeepBytes) m_kept->table.Free();
  }
  SLoadTableUse(const SLoadTableUse&) = delete;
  SLoadTableUse& operator=(const SLoadTableUse&) = delete;

 private:
  SLoadTable* m_kept;
};

// A reader asking GetRowCell cell by cell asks for the same titles in the
// same order on every row: the per-thread order of its titles, and the line
// and place in it of the last call. Constant-initialised, so the per-thread
// record needs no set-up on each use.
struct SRowCellState {
  SRowTitleOrder order;
  int line = -2;
  int next = 0;
};
thread_local SRowCellState t_rowCells;

const char* CellAt(const ev_base::EvTable* table, int line, int column) {
  if (column < 0 || column >= table->GetMaxRow()) return "";
  const uint32_t at =
      table->m_pCells[static_cast<size_t>(line) * static_cast<size_t>(table->GetMaxRow()) + static_cast<size_t>(column)];
  return at ? table->m_pContent + (at - 1) : "";
}

// GetRowCell past the expected title: a new table, load or line is checked
// and taken up; a title out of order is looked up.
__attribute__((noinline)) const char* RowCellSlow(const ev_base::EvTable* table, int line, const char* title) {
  if (!table || !title) return "";
  const int titleRow = table->GetTitleRow();
  const int lines = table->GetLineCount();
  if (titleRow < 0 || titleRow >= lines || line < 0 || line >= lines) return "";
  SRowCellState& state = t_rowCells;
  if (state.order.Follow(table)) state.line = -2;
  if (state.line != line) {
    state.line = line;
    state.next = 0;
  }
  return CellAt(table, line, state.order.Take(state.next, title));
}

}  // namespace

const char* GetRowCell(const EvTableRow& row, const char* title) {
  const ev_base::EvTable* table = row.m_pTable;
  const int line = row.m_iLine;
  SRowCellState& state = t_rowCells;
  // The same table, load and line as the call before (so checked), and the
  // title expected next: the common case, in a few steps.
  const int next = state.next;
  if (table == state.order.stamp.table && line == state.line && g_resTableLoadCount == state.order.stamp.load &&
      next < state.order.count && state.order.titles[next] == title) {
    state.next = next + 1;
    return CellAt(table, line, state.order.columns[next]);
  }
  return RowCellSlow(table, line, title);
}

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

  // The thread's kept table, unless a load is already reading it (a row
  // reader that loads another table): then one of this load's own.
  SLoadTable& kept = t_loadTable;
  std::unique_ptr<ev_base::EvCsv> own;
  if (kept.busy) own.reset(new ev_base::EvCsv());
  ev_base::EvCsv& table = own ? *own : kept.table;
  SLoadTableUse use(own ? nullptr : &kept);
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
  ++g_resTableLoadCount;
  // The key's column, the first title equal to the key's title: found once,
  // not by a scan of the titles on every line.
  int keyColumn = -1;
  for (int p = 0; p < table.GetMaxRow() && keyColumn < 0; ++p) {
    const char* head = table.GetCell(titleRow, p);
    if (head && strcmp(head, title) == 0) keyColumn = p;
  }
  for (int line = titleRow + 1; line < table.GetLineCount(); ++line) {
    const char* cell = keyColumn >= 0 ? table.GetCell(line, keyColumn) : "";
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
      const int32_t id = static_cast<int32_t>(CellStrtol(cell, nullptr));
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
  OnRowsRead();
  if (byText)
    m_bStrIdLoaded = true;
  else
    m_bIdLoaded = true;
  return true;
}
