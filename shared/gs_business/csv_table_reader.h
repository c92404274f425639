// A comma table read row by row and cell by column title, for game code that
// wants neither records keyed by id nor a loader of its own. Open loads the
// file through the engine's file system with message keys in cells replaced
// by their localised texts, takes the first row holding the key title as the
// title row and the rows after it as the data rows. Open writes nothing to
// the log: it answers false (missing or unreadable file, no cell equal to the
// key title) and leaves the reader with nothing to read, and the caller says
// what failed in its own words. A missing column or row reads as "".
#pragma once

#include <string>

#include "base/data/ev_table.h"

class CCsvTableReader {
 public:
  CCsvTableReader();
  ~CCsvTableReader();
  CCsvTableReader(const CCsvTableReader&) = delete;
  CCsvTableReader& operator=(const CCsvTableReader&) = delete;

  // Drops the current table whatever the outcome; the remembered names change
  // only when the new file opens.
  bool Open(const char* fileName, const char* keyTitle, const char* category);
  // Makes the first row holding the title the title row; the key column stays.
  bool SelectTitleRow(const char* title);

  // Data rows are numbered from 0, the row after the title row.
  int GetRowCount() const;
  const EvTableRow& GetRow(int i) const;
  // The cell of data row i under the column title; "" when either is missing.
  const char* GetCell(int i, const char* title) const;
  // The position of the first title-row cell equal to title, -1 when none: a
  // reader of many rows finds its columns once and reads them by position.
  int FindColumn(const char* title) const;
  // GetCell of the column FindColumn gave; "" for -1 or a missing row.
  const char* GetCellAt(int i, int column) const;

  int GetFirstDataRow() const { return m_iFirstDataRow; }
  const std::string& GetKeyTitle() const { return m_strKeyTitle; }
  const std::string& GetFileName() const { return m_strFileName; }
  const std::string& GetCategory() const { return m_strCategory; }
  const ev_base::EvCsv& GetTable() const { return *m_pTable; }

 private:
  int m_iFirstDataRow;
  std::string m_strKeyTitle;
  std::string m_strFileName;
  std::string m_strCategory;
  ev_base::EvCsv* m_pTable;  // owned
};
