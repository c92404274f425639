#include "shared/gs_business/csv_table_reader.h"

#include <cstring>

#include "shared/misc/gs_localize.h"

CCsvTableReader::CCsvTableReader() : m_iFirstDataRow(0), m_pTable(new ev_base::EvCsv()) {}

CCsvTableReader::~CCsvTableReader() { delete m_pTable; }

bool CCsvTableReader::Open(const char* fileName, const char* keyTitle, const char* category) {
  delete m_pTable;
  m_pTable = new ev_base::EvCsv();
  m_iFirstDataRow = 0;
  if (!fileName || !keyTitle) return false;
  const char* prefix = category && *category ? category : nullptr;
  if (!m_pTable->LoadFile(fileName, &LanFind, prefix)) return false;
  const int titleRow = m_pTable->FindRowOf(keyTitle);
  if (titleRow < 0) {
    // Without a title row nothing may be read as data.
    delete m_pTable;
    m_pTable = new ev_base::EvCsv();
    return false;
  }
  m_pTable->m_iTitleRow = titleRow;
  m_iFirstDataRow = titleRow + 1;
  const int keyColumn = m_pTable->FindColumnOf(keyTitle);
  if (keyColumn < 0) return false;
  m_pTable->m_iKeyColumn = keyColumn;
  m_strFileName = fileName;
  m_strKeyTitle = keyTitle;
  m_strCategory = category ? category : "";
  return true;
}

bool CCsvTableReader::SelectTitleRow(const char* title) {
  const int row = title ? m_pTable->FindRowOf(title) : -1;
  if (row < 0) return false;
  m_pTable->m_iTitleRow = row;
  m_iFirstDataRow = row + 1;
  return true;
}

int CCsvTableReader::GetRowCount() const {
  const int count = m_pTable->GetLineCount() - m_iFirstDataRow;
  return count < 0 ? 0 : count;
}

const EvTableRow& CCsvTableReader::GetRow(int i) const { return m_pTable->GetRow(m_iFirstDataRow + i); }

const char* CCsvTableReader::GetCell(int i, const char* title) const {
  if (i < 0 || i >= GetRowCount()) return "";
  return m_pTable->GetByTitle(m_iFirstDataRow + i, title);
}

int CCsvTableReader::FindColumn(const char* title) const {
  const int titleRow = m_pTable->m_iTitleRow;
  if (!title || titleRow < 0 || titleRow >= m_pTable->GetLineCount()) return -1;
  // The table was localised, so every position of a line reads as a cell,
  // as GetByTitle finds them.
  for (int p = 0; p < m_pTable->GetMaxRow(); ++p) {
    const char* head = m_pTable->GetCell(titleRow, p);
    if (head && strcmp(head, title) == 0) return p;
  }
  return -1;
}

const char* CCsvTableReader::GetCellAt(int i, int column) const {
  if (i < 0 || i >= GetRowCount() || column < 0) return "";
  const char* cell = m_pTable->GetCell(m_iFirstDataRow + i, column);
  return cell ? cell : "";
}
