// Text tables: a separated-values text held in one buffer and split in place
// into a grid of NUL-terminated cells. EvCsv is the comma table every game
// table reads through; EvTableLoader turns the lines of a comma table into
// records kept by id. Loads fail with false and one line on the "Base" log
// (unreadable or cut-short archive, more cells than kMaxCells, short lines
// padded past kMaxPadding), leaving the table empty. A table keeps its
// buffers from one load to the next, so loading again into the same table
// costs no fresh memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ev_base {
class EvArchive;
class EvTable;
}  // namespace ev_base

// Text for a localisation key, or null when there is none (as in ev_ini.h).
typedef const char* (*EvLangLookup)(const char* key);

// One line of a table; line -1 is the invalid row, whose cells read as "".
class EvTableRow {
 public:
  EvTableRow() = default;
  EvTableRow(const ev_base::EvTable* table, int line) : m_pTable(table), m_iLine(line) {}

  // EvTable::GetCell of this line: null for a position outside the table.
  const char* GetCell(int position) const;
  bool IsValid() const { return m_iLine >= 0; }
  int GetLine() const { return m_iLine; }
  const ev_base::EvTable* GetTable() const { return m_pTable; }

  const ev_base::EvTable* m_pTable = nullptr;
  int m_iLine = -1;
};

namespace ev_base {

class EvTable {
 public:
  explicit EvTable(char separator);
  EvTable(const EvTable&) = delete;
  EvTable& operator=(const EvTable&) = delete;
  virtual ~EvTable();

  // Through the engine file system. A missing or unopenable file gives false
  // and leaves the table as it was.
  bool LoadFile(const char* szFilename, EvLangLookup lookup = nullptr,
                const char* prefix = nullptr);
  // The whole archive from its current position; the archive stays open.
  bool LoadArchive(EvArchive* pArc, EvLangLookup lookup = nullptr, const char* prefix = nullptr);
  void Free();

  // Null outside the table; "" for a cell the line does not have.
  const char* GetCell(int line, int position) const;
  // False, target unchanged, for an absent cell or outside the table.
  bool GetValue(int line, int position, int8_t& out) const;
  bool GetValue(int line, int position, uint8_t& out) const;
  bool GetValue(int line, int position, int16_t& out) const;
  bool GetValue(int line, int position, uint16_t& out) const;
  bool GetValue(int line, int position, int& out) const;
  bool GetValue(int line, int position, unsigned int& out) const;
  bool GetValue(int line, int position, long& out) const;
  bool GetValue(int line, int position, unsigned long& out) const;
  bool GetValue(int line, int position, float& out) const;
  bool GetValue(int line, int position, double& out) const;

  // Exact byte comparison, line by line, then by position.
  bool FindCell(const char* text, int& line, int& position) const;
  int FindRowOf(const char* text) const;
  int FindColumnOf(const char* text) const;
  // The line's cell under the first title-row cell equal to title; "" when
  // there is none.
  const char* GetByTitle(int line, const char* title) const;
  // First line (title row included) whose key-column cell equals key.
  const EvTableRow& FindRow(const char* key) const;
  const char* GetByKey(const char* key, const char* title) const;

  int GetTitleRow() const { return m_iTitleRow; }
  int GetKeyColumn() const { return m_iKeyColumn; }
  int GetLineCount() const { return m_iLineCount; }
  int GetMaxRow() const { return m_iMaxRow; }
  char GetSeparator() const { return m_cSeparator; }
  const char* GetFileName() const { return m_strFileName.c_str(); }
  const EvTableRow& GetRow(int line) const;
  // The bytes of the blocks the table holds, kept for the next load included.
  size_t GetKeptBytes() const;

  // Counting pass (fill false) sets m_iLineCount and m_iMaxRow without
  // touching the text; the filling pass cuts the cells in place.
  void Split(bool fill);

  // The cell grid holds at most this many positions (lines x widest line):
  // a few short lines of hostile text can otherwise ask for far more than
  // any table of the game holds.
  static constexpr size_t kMaxCells = size_t(1) << 27;
  // A ragged table's short lines are padded to the widest: the padding may
  // pass kMaxPadding positions only while it stays within kMaxPaddingPerCell
  // positions for each cell the text holds, so the grid grows with the text.
  static constexpr size_t kMaxPadding = size_t(1) << 20;
  static constexpr size_t kMaxPaddingPerCell = 8;

  // Zero bytes after the text's NUL: a reader may load 16 bytes from any
  // place of a cell (up to its NUL) without a check of where the text ends.
  static constexpr size_t kContentPadding = 16;

  char m_cSeparator;
  std::string m_strFileName;
  char* m_pContent = nullptr;       // the whole text, a NUL and kContentPadding zero bytes
  // m_iLineCount x m_iMaxRow, row-major: the cell's offset in m_pContent
  // plus one, 0 for a cell its line does not have.
  uint32_t* m_pCells = nullptr;
  EvTableRow* m_pRows = nullptr;    // one per line
  EvTableRow m_invalidRow;
  int m_iLineCount = 0;
  int m_iMaxRow = 0;
  int m_iTitleRow = 0;   // set by the table's user
  int m_iKeyColumn = 0;  // set by the table's user

 private:
  // Null for a cell the line does not have, unless the table was loaded
  // with a look-up: then every position of every line reads as a cell.
  const char* Cell(int line, int position) const {
    const uint32_t at = m_pCells[static_cast<size_t>(line) * static_cast<size_t>(m_iMaxRow) +
                                 static_cast<size_t>(position)];
    return at ? m_pContent + (at - 1) : (m_bPadded ? "" : nullptr);
  }
  void Clear(bool release);
  bool Load(EvArchive* pArc, EvLangLookup lookup, const char* prefix, const std::string& name);
  bool ReadContent(EvArchive* pArc);
  bool SplitOnce();
  bool Localize(EvLangLookup lookup, const char* prefix);

  bool m_bPadded = false;
  size_t m_nLength = 0;  // bytes read into m_pContent by the last load
  // Buffers kept between loads: the previous text's block, the cells in
  // line order before they go into the grid, where each line's cells start
  // in that list, and the allocated sizes of all of them.
  char* m_pSpare = nullptr;
  uint32_t* m_pFlat = nullptr;
  uint32_t* m_pLineStarts = nullptr;
  size_t m_nCellCapacity = 0;
  size_t m_nFlatCapacity = 0;
  size_t m_nLineCapacity = 0;
  int m_iRowCapacity = 0;
};

class EvCsv : public EvTable {
 public:
  EvCsv() : EvTable(',') {}
  ~EvCsv() override;
};

// Turns each line after the title row of a comma table into a record. The
// default callbacks make a load fail. A loader whose records need its own
// DestroyRecord calls DestroyRecords() in its destructor: the base destructor
// can only reach the default.
class EvTableLoader {
 public:
  EvTableLoader();
  EvTableLoader(const EvTableLoader&) = delete;
  EvTableLoader& operator=(const EvTableLoader&) = delete;
  virtual ~EvTableLoader();

  virtual bool OnTable(EvTable& table);
  virtual bool OnHeader();
  virtual bool OnEnd();
  // 0 fails the load, -1 skips the line.
  virtual int OnRow(int line, const EvTableRow& row);
  // 0 fails the load, -1 discards the record.
  virtual int OnRecordEnd(int line, void* record);
  virtual void* CreateRecord();
  // Default: plain deletion of the block.
  virtual void DestroyRecord(void* record);
  // 0 fails the load, -1 ends this line's cells.
  virtual int OnField(int line, const char* title, const char*& cell, void* record);

  bool LoadFile(const char* szFilename);
  // Loads the stored file name again into fresh records, which replace the
  // old ones; a reload that fails leaves the old records as they were.
  bool Reload();
  int RecordCount() const { return static_cast<int>(m_records.size()); }
  void* GetRecordAt(int index) const;
  void* FindRecord(int id) const;
  void DestroyRecords();
  const char* GetFileName() const { return m_strFileName.c_str(); }

 protected:
  std::string m_strFileName;
  std::vector<void*> m_records;
  std::map<int, void*> m_ids;
};

}  // namespace ev_base
