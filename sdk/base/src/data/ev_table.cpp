#include "base/data/ev_table.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/data/ev_archive.h"
#include "base/core/ev_assert.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "base/core/ev_log.h"
#include "base/core/ev_memory.h"
#include "base/core/ev_unicode.h"
#include "data/ev_file_private.h"

namespace {

const char kEmpty[] = "";

void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) {
  ev_base::EvLog* log = EvFileBaseLog();
  if (!log) return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log->Error("%s", text);
}

// Reads the rest of the archive into a NUL-terminated block (EvMalloc). A
// short read is a truncated source: the block would hold bytes nobody wrote.
char* ReadWhole(ev_base::EvArchive* ar, const char* name) {
  int n = ar->Length();
  if (n < 0) {
    LogError("EvTable: '%s' has no length\n", name);
    return nullptr;
  }
  char* text = static_cast<char*>(EvMalloc(static_cast<size_t>(n) + 1));
  if (!text) {
    LogError("EvTable: '%s' too large (%d bytes)\n", name, n);
    return nullptr;
  }
  int got = n > 0 ? ar->Serialize(text, n) : 0;
  if (got != n) {
    LogError("EvTable: '%s' read %d of %d bytes\n", name, got, n);
    EvFree(text);
    return nullptr;
  }
  text[n] = 0;
  return text;
}

// The table written back with every cell quoted, so that replacement texts
// holding separators or line breaks stay inside their cells. With a lookup
// each cell is expanded before it is quoted, so that a double quote in a
// replacement text is doubled like any other.
void WriteQuoted(const ev_base::EvTable& table, std::string& out, EvLangLookup lookup,
                 const char* prefix) {
  out.reserve(1000);
  const char sep = table.m_cSeparator;
  std::string expanded;
  for (int line = 0; line < table.m_iLineCount; ++line) {
    for (int pos = 0; pos < table.m_iMaxRow; ++pos) {
      if (pos > 0) out += sep;
      const char* cell = table.GetCell(line, pos);
      if (lookup) {
        int n = EvLocalizeText(cell, nullptr, lookup, prefix);
        if (n >= 0) {
          expanded.assign(static_cast<size_t>(n) + 1, '\0');
          if (EvLocalizeText(cell, &expanded[0], lookup, prefix) == n) cell = expanded.c_str();
        }
      }
      out += '"';
      for (const char* c = cell; *c; ++c) {
        if (*c == '"') out += '"';
        out += *c;
      }
      out += '"';
    }
    out += "\r\n";
  }
}

// The cell array may take at most this many entries (1 GiB of pointers): a
// few short lines of hostile text can otherwise ask for lines x positions
// far beyond anything a table of the game holds.
const size_t kMaxCells = size_t(1) << 27;

long ReadLong(const char* text) { return strtol(text, nullptr, 10); }
int ReadInt(const char* text) { return static_cast<int>(ReadLong(text)); }

}  // namespace

// ---- EvTableRow ----------------------------------------------------------------

const char* EvTableRow::GetCell(int position) const {
  if (!m_pTable || m_iLine < 0) return kEmpty;
  return m_pTable->GetCell(m_iLine, position);
}

namespace ev_base {

// ---- EvTable: loading ------------------------------------------------------------

EvTable::EvTable(char separator) : m_cSeparator(separator), m_invalidRow(this, -1) {}

EvTable::~EvTable() { Free(); }

EvCsv::~EvCsv() {}

void EvTable::Free() {
  EvFree(m_pContent);
  m_pContent = nullptr;
  free(m_ppCells);
  m_ppCells = nullptr;
  delete[] m_pRows;
  m_pRows = nullptr;
  m_iLineCount = 0;
  m_iMaxRow = 0;
  m_iTitleRow = 0;
  m_iKeyColumn = 0;
  m_strFileName.clear();
}

bool EvTable::LoadFile(const char* szFilename, EvLangLookup lookup, const char* prefix) {
  EV_ASSERT(szFilename!=NULL);
  EvFile* fs = EvFileInstalled();
  if (!fs->Exists(szFilename, false)) return false;
  EvArchive* ar = fs->OpenRead(szFilename, 0);
  if (!ar) return false;
  std::string name = szFilename;  // the caller's text may live in this table
  bool ok = LoadArchive(ar, lookup, prefix);
  fs->CloseArchive(ar);
  m_strFileName = name;
  return ok;
}

bool EvTable::LoadArchive(EvArchive* pArc, EvLangLookup lookup, const char* prefix) {
  EV_ASSERT(pArc!=NULL);
  Free();
  m_strFileName = "arc";
  char* text = nullptr;
  if (!lookup) {
    text = ReadWhole(pArc, m_strFileName.c_str());
    if (!text) return false;
  } else {
    // The markers are measured over the whole quoted text, so one unknown
    // name leaves every cell as written.
    std::string quoted;
    EvTable raw(m_cSeparator);
    if (!raw.LoadArchive(pArc, nullptr, nullptr)) return false;
    WriteQuoted(raw, quoted, nullptr, nullptr);
    if (EvLocalizeText(quoted.c_str(), nullptr, lookup, prefix) > 0) {
      quoted.clear();
      WriteQuoted(raw, quoted, lookup, prefix);
    }
    raw.Free();
    text = static_cast<char*>(EvMalloc(quoted.size() + 1));
    if (!text) {
      LogError("EvTable: '%s' too large (%zu bytes)\n", m_strFileName.c_str(), quoted.size());
      return false;
    }
    memcpy(text, quoted.c_str(), quoted.size() + 1);
  }
  return TakeContent(text);
}

bool EvTable::TakeContent(char* text) {
  m_pContent = text;
  Split(false);
  // Ragged hostile text can ask for lines x positions far beyond its own
  // size; the cell array is zeroed lazily so only stored cells cost memory.
  size_t lines = static_cast<size_t>(m_iLineCount);
  size_t positions = static_cast<size_t>(m_iMaxRow);
  if (lines > 0 && positions > 0) {
    if (positions > kMaxCells / lines ||
        !(m_ppCells = static_cast<char**>(calloc(lines * positions, sizeof(char*))))) {
      LogError("EvTable: '%s' has too many cells (%d lines, %d positions)\n",
               m_strFileName.c_str(), m_iLineCount, m_iMaxRow);
      std::string name = m_strFileName;
      Free();
      m_strFileName = name;
      return false;
    }
  }
  if (lines > 0) {
    m_pRows = new (std::nothrow) EvTableRow[lines];
    if (!m_pRows) {
      LogError("EvTable: '%s' has too many lines (%d)\n", m_strFileName.c_str(), m_iLineCount);
      std::string name = m_strFileName;
      Free();
      m_strFileName = name;
      return false;
    }
    for (size_t i = 0; i < lines; ++i) m_pRows[i] = EvTableRow(this, static_cast<int>(i));
  }
  Split(true);
  return true;
}

namespace {

enum { BYTE_STOP = 1, BYTE_LEAD = 2 };

// The first byte at or after r that ends a run of plain cell text (NUL,
// quote, CR, LF or the separator). Sixteen bytes at a time while a whole
// block lies before the terminator at end, then byte by byte.
inline char* FindStop(char* r, const char* end, const uint8_t* classes, char separator) {
#if defined(__SSE2__)
  const __m128i nul = _mm_setzero_si128();
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sep = _mm_set1_epi8(separator);
  while (end - r >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, quote)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                     _mm_cmpeq_epi8(v, sep)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask) return r + __builtin_ctz(static_cast<unsigned>(mask));
    r += 16;
  }
#else
  (void)end;
  (void)separator;
#endif
  while (!(classes[static_cast<uint8_t>(*r)] & BYTE_STOP)) ++r;
  return r;
}

}  // namespace

void EvTable::Split(bool fill) {
  EV_ASSERT(m_pContent!=NULL);
  uint8_t classes[256] = {0};
  for (int c : {0, int('"'), int('\r'), int('\n'), int(static_cast<uint8_t>(m_cSeparator))})
    classes[c] |= BYTE_STOP;
  for (int c = 0x80; c < 256; ++c)
    if (EvIsDBCSLeadByte(static_cast<uint8_t>(c))) classes[c] |= BYTE_LEAD;
  const char separator = m_cSeparator;

  char* r = m_pContent;  // read position
  const char* end = r + strlen(r);
  char* w = r;           // write position: behind r once a quote was dropped
  char* cell = r;        // start of the current cell
  int line = 0;
  int pos = 0;
  int maxRow = 0;
  const int rowLimit = m_iMaxRow;
  char** cells = m_ppCells;
  auto store = [&]() {
    *w = 0;
    const int iLine = line, iRow = pos;
    EV_ASSERT(iLine<m_iLineCount && iRow<m_iMaxRow);
    cells[static_cast<size_t>(line) * static_cast<size_t>(rowLimit) + pos] = cell;
  };

  for (;;) {
    {
      char* stop = FindStop(r, end, classes, separator);
      if (w != r && fill) memmove(w, r, static_cast<size_t>(stop - r));
      w += stop - r;
      r = stop;
    }
    const char c = *r;
    if (c == 0) break;
    if (c == '"') {
      ++r;
      for (;;) {
        const char q = *r;
        if (q == 0) break;  // an open run ends with the text
        if (q == '"') {
          if (r[1] == '"') {
            if (fill) *w = '"';
            ++w;
            r += 2;
            continue;
          }
          ++r;
          break;
        }
        // A lead byte brings its second byte; a lone lead byte at the very
        // end stays the cell's last byte.
        if ((classes[static_cast<uint8_t>(q)] & BYTE_LEAD) && r[1]) {
          if (fill) {
            w[0] = q;
            w[1] = r[1];
          }
          w += 2;
          r += 2;
          continue;
        }
        if (fill) *w = q;
        ++w;
        ++r;
      }
      continue;
    }
    if (c == separator) {
      if (fill) store();
      ++pos;
      ++r;
      w = cell = r;
      continue;
    }
    // CR or LF; one directly following CR or LF belongs to the same line end.
    if (fill) store();
    if (pos + 1 > maxRow) maxRow = pos + 1;
    ++r;
    if (*r == '\r' || *r == '\n') ++r;
    w = cell = r;
    ++line;
    pos = 0;
  }
  if (r > cell) {
    if (fill) store();
    if (pos + 1 > maxRow) maxRow = pos + 1;
    ++line;
  } else if (pos > 0) {
    // A separator at the very end adds no empty last cell.
    if (pos > maxRow) maxRow = pos;
    ++line;
  }
  if (!fill) {
    m_iLineCount = line;
    m_iMaxRow = maxRow;
  }
}

// ---- EvTable: reading ------------------------------------------------------------

const char* EvTable::Cell(int line, int position) const {
  return m_ppCells[static_cast<size_t>(line) * static_cast<size_t>(m_iMaxRow) + position];
}

const char* EvTable::GetCell(int line, int position) const {
  if (line < 0 || line >= m_iLineCount || position < 0 || position >= m_iMaxRow) return nullptr;
  const char* cell = Cell(line, position);
  return cell ? cell : kEmpty;
}

const EvTableRow& EvTable::GetRow(int line) const {
  if (line < 0 || line >= m_iLineCount) return m_invalidRow;
  return m_pRows[line];
}

#define EV_TABLE_GET_VALUE(type, convert)                                \
  bool EvTable::GetValue(int line, int position, type& out) const {    \
    if (line < 0 || line >= m_iLineCount || position < 0 || position >= m_iMaxRow) \
      return false;                                                      \
    const char* cell = Cell(line, position);                            \
    if (!cell) return false;                                             \
    out = static_cast<type>(convert(cell));                              \
    return true;                                                         \
  }

EV_TABLE_GET_VALUE(int8_t, ReadInt)
EV_TABLE_GET_VALUE(uint8_t, ReadInt)
EV_TABLE_GET_VALUE(int16_t, ReadInt)
EV_TABLE_GET_VALUE(uint16_t, ReadInt)
EV_TABLE_GET_VALUE(int, ReadInt)
EV_TABLE_GET_VALUE(unsigned int, ReadInt)
EV_TABLE_GET_VALUE(long, ReadLong)
EV_TABLE_GET_VALUE(unsigned long, ReadLong)
EV_TABLE_GET_VALUE(float, atof)
EV_TABLE_GET_VALUE(double, atof)

#undef EV_TABLE_GET_VALUE

bool EvTable::FindCell(const char* text, int& line, int& position) const {
  if (!text) return false;
  for (int l = 0; l < m_iLineCount; ++l) {
    for (int p = 0; p < m_iMaxRow; ++p) {
      const char* cell = Cell(l, p);
      if (cell && strcmp(cell, text) == 0) {
        line = l;
        position = p;
        return true;
      }
    }
  }
  return false;
}

int EvTable::FindRowOf(const char* text) const {
  int line = -1, position = -1;
  return FindCell(text, line, position) ? line : -1;
}

int EvTable::FindColumnOf(const char* text) const {
  int line = -1, position = -1;
  return FindCell(text, line, position) ? position : -1;
}

const char* EvTable::GetByTitle(int line, const char* title) const {
  if (!title || line < 0 || line >= m_iLineCount) return kEmpty;
  if (m_iTitleRow < 0 || m_iTitleRow >= m_iLineCount) return kEmpty;
  for (int p = 0; p < m_iMaxRow; ++p) {
    const char* head = Cell(m_iTitleRow, p);
    if (head && strcmp(head, title) == 0) {
      const char* cell = Cell(line, p);
      return cell ? cell : kEmpty;
    }
  }
  return kEmpty;
}

const EvTableRow& EvTable::FindRow(const char* key) const {
  if (!key || m_iKeyColumn < 0 || m_iKeyColumn >= m_iMaxRow) return m_invalidRow;
  for (int l = 0; l < m_iLineCount; ++l) {
    const char* cell = Cell(l, m_iKeyColumn);
    if (cell && strcmp(cell, key) == 0) return m_pRows[l];
  }
  return m_invalidRow;
}

const char* EvTable::GetByKey(const char* key, const char* title) const {
  return GetByTitle(FindRow(key).m_iLine, title);
}

// ---- EvTableLoader ---------------------------------------------------------------

EvTableLoader::EvTableLoader() {}

EvTableLoader::~EvTableLoader() { DestroyRecords(); }

bool EvTableLoader::OnTable(EvTable&) { return false; }
bool EvTableLoader::OnHeader() { return false; }
bool EvTableLoader::OnEnd() { return false; }
int EvTableLoader::OnRow(int, const EvTableRow&) { return 0; }
int EvTableLoader::OnRecordEnd(int, void*) { return 0; }
void* EvTableLoader::CreateRecord() { return nullptr; }
void EvTableLoader::DestroyRecord(void* record) { ::operator delete(record); }
int EvTableLoader::OnField(int, const char*, const char*&, void*) { return 0; }

bool EvTableLoader::LoadFile(const char* szFilename) {
  EV_ASSERT(szFilename!=NULL);
  std::string name = szFilename;  // Reload passes our own text
  m_strFileName = name;
  EvCsv table;
  if (!table.LoadFile(name.c_str())) return false;
  if (!OnTable(table)) return false;
  if (!OnHeader()) return false;
  const int title = table.m_iTitleRow;
  for (int line = title + 1; line < table.m_iLineCount; ++line) {
    if (line < 0) continue;
    int r = OnRow(line, table.GetRow(line));
    if (r == 0) return false;
    if (r == -1) continue;
    void* record = CreateRecord();
    if (!record) return false;
    int id = -1;
    bool ended = false;
    const int key = table.m_iKeyColumn;
    for (int pos = 0; pos < table.m_iMaxRow; ++pos) {
      const char* cell = table.GetCell(line, pos);
      if (pos == key) id = atoi(cell);
      const char* head = table.GetCell(title, pos);
      int f = OnField(line, head ? head : kEmpty, cell, record);
      if (f == 0) {
        DestroyRecord(record);
        return false;
      }
      if (f == -1) {
        ended = true;
        break;
      }
    }
    if (ended) {
      DestroyRecord(record);
      continue;
    }
    int e = OnRecordEnd(line, record);
    if (e == 0) {
      // The load fails; the record would otherwise be lost.
      DestroyRecord(record);
      return false;
    }
    if (e == -1 || id == -1 || m_ids.count(id)) {
      DestroyRecord(record);  // the first line of an id wins
      continue;
    }
    m_records.push_back(record);
    m_ids[id] = record;
  }
  return OnEnd();
}

bool EvTableLoader::Reload() {
  // The old records would win every id against the new lines.
  std::string name = m_strFileName;
  DestroyRecords();
  return LoadFile(name.c_str());
}

void* EvTableLoader::GetRecordAt(int index) const {
  if (index < 0 || index >= static_cast<int>(m_records.size())) return nullptr;
  return m_records[index];
}

void* EvTableLoader::FindRecord(int id) const {
  auto it = m_ids.find(id);
  return it == m_ids.end() ? nullptr : it->second;
}

void EvTableLoader::DestroyRecords() {
  std::vector<void*> records;
  records.swap(m_records);
  m_ids.clear();
  for (void* record : records) DestroyRecord(record);
}

}  // namespace ev_base
