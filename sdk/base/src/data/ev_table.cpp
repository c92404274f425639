#include "base/data/ev_table.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <utility>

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

void EvTable::Free() { Clear(true); }

// Empties the table; with release the buffers go too, otherwise the text
// block is kept for the next load.
void EvTable::Clear(bool release) {
  if (m_pContent) {
    EvFree(m_pSpare);
    m_pSpare = m_pContent;
    m_pContent = nullptr;
  }
  if (release) {
    EvFree(m_pSpare);
    m_pSpare = nullptr;
    free(m_pCells);
    m_pCells = nullptr;
    m_nCellCapacity = 0;
    free(m_pFlat);
    m_pFlat = nullptr;
    m_nFlatCapacity = 0;
    free(m_pLineStarts);
    m_pLineStarts = nullptr;
    m_nLineCapacity = 0;
    delete[] m_pRows;
    m_pRows = nullptr;
    m_iRowCapacity = 0;
  }
  m_bPadded = false;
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
  bool ok = Load(ar, lookup, prefix, name);
  fs->CloseArchive(ar);
  m_strFileName = name;
  return ok;
}

bool EvTable::LoadArchive(EvArchive* pArc, EvLangLookup lookup, const char* prefix) {
  EV_ASSERT(pArc!=NULL);
  return Load(pArc, lookup, prefix, "arc");
}

// The failure lines of a load name the file it reads.
bool EvTable::Load(EvArchive* pArc, EvLangLookup lookup, const char* prefix, const std::string& name) {
  Clear(false);
  m_strFileName = name;
  if (!ReadContent(pArc) || !SplitOnce()) return false;
  if (lookup) return Localize(lookup, prefix);
  return true;
}

// The rest of the archive into the content block, reusing the last load's
// block when it is large enough. A short read is a truncated source: the
// block would hold bytes nobody wrote.
bool EvTable::ReadContent(EvArchive* ar) {
  const char* name = m_strFileName.c_str();
  int n = ar->Length();
  if (n < 0) {
    LogError("EvTable: '%s' has no length\n", name);
    return false;
  }
  const size_t need = static_cast<size_t>(n) + 1 + kContentPadding;
  if (!m_pSpare || malloc_usable_size(m_pSpare) < need) {
    EvFree(m_pSpare);
    m_pSpare = static_cast<char*>(EvMalloc(need));
    if (!m_pSpare) {
      LogError("EvTable: '%s' too large (%d bytes)\n", name, n);
      return false;
    }
  }
  int got = n > 0 ? ar->Serialize(m_pSpare, n) : 0;
  if (got != n) {
    LogError("EvTable: '%s' read %d of %d bytes\n", name, got, n);
    return false;
  }
  memset(m_pSpare + n, 0, 1 + kContentPadding);
  m_nLength = static_cast<size_t>(n);
  m_pContent = m_pSpare;
  m_pSpare = nullptr;
  return true;
}

namespace {

// Grows a block of 32-bit values to hold at least want of them, keeping its
// contents. False when memory runs out; the block is then unchanged.
bool GrowTo(uint32_t*& block, size_t& capacity, size_t want) {
  if (want <= capacity) return true;
  size_t n = capacity ? capacity : 1024;
  while (n < want) n *= 2;
  void* grown = realloc(block, n * sizeof(uint32_t));
  if (!grown) return false;
  block = static_cast<uint32_t*>(grown);
  capacity = n;
  return true;
}

// How many bytes from p on are none of NUL, a quote or a byte of 0x80 and
// above (every lead byte is one): inside quotes only those need a look of
// their own. avail bytes from p on may be read; the last of them is a NUL.
size_t PlainQuotedRun(const char* p, size_t avail) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i nul = _mm_setzero_si128();
  for (; n + 16 <= avail; n += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    const unsigned stop =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, quote)))) |
        static_cast<unsigned>(_mm_movemask_epi8(v));
    if (stop) return n + static_cast<size_t>(__builtin_ctz(stop));
  }
#endif
  for (; n < avail; ++n) {
    const unsigned char c = static_cast<unsigned char>(p[n]);
    if (c == 0 || c == '"' || c >= 0x80) break;
  }
  return n;
}

// True when none of the n bytes from p is 0x80 or above (none can be a lead
// byte). Reads only those bytes. Inlined: it is asked of most quoted cells,
// whose texts (16 to 32 bytes as a rule) take two loads.
__attribute__((always_inline)) inline bool NoHighByte(const char* p, size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    // The last 16 bytes, and 16 at a time from the first before them.
    __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    for (size_t k = 0; k + 16 < n; k += 16)
      any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
    return !_mm_movemask_epi8(any);
  }
#endif
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    memcpy(&a, p, 8);
    memcpy(&b, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t x, y;
    memcpy(&x, p, 4);
    memcpy(&y, p + n - 4, 4);
    a = x;
    b = y;
  } else {
    for (size_t k = 0; k < n; ++k) a |= static_cast<unsigned char>(p[k]);
  }
  return !((a | b) & 0x8080808080808080ull);
}

// The cells that the separators at the bits of run end, in the block whose
// bytes start at block (base in the text), the first cell starting at
// start: each separator becomes its cell's NUL. Gives where the cell after
// the last separator starts; pos counts the cells.
template <bool kFill, class Sink>
inline size_t EachSeparator(Sink& sink, char* block, size_t base, uint64_t run, int line, int& pos, size_t start) {
  do {
    const unsigned at = static_cast<unsigned>(__builtin_ctzll(run));
    if (kFill) block[at] = 0;
    sink.Cell(line, pos, start);
    ++pos;
    start = base + at + 1;
    run &= run - 1;
  } while (run);
  return start;
}

// Walks a table text once. Plain text between stops is found 64 bytes at a
// time: a bit mask marks every NUL, quote, CR, LF and separator of a block,
// so cells without quotes cost one bit each and are cut in place. A quote
// that opens its cell is dropped by starting the cell past it, so a quoted
// cell without doubled quotes stays where it is and only its closing quote
// becomes the NUL; any other dropped quote moves the rest of its cell down.
// The sink hears of each cell (its line, position and start) and of each
// line end; a cell's NUL may be written after the sink heard of it.
// length is where the text's NUL stands (the text may end earlier, at an
// earlier NUL); every block up to it is read straight from the text.
template <bool kFill, class Sink>
void ScanTable(char* text, size_t length, char separator, Sink& sink) {
  bool leadKnown = false;
  bool lead[256];

  // Stop bits of the block at base; bytes past the terminator read as NUL.
  // The separators among them are marked in seps as well.
  uint64_t seps = 0;
  auto blockMask = [&](size_t base) __attribute__((always_inline)) -> uint64_t {
    const char* p = text + base;
    char tail[64];
    if (length + 1 - base < 64) {
      memset(tail, 0, sizeof tail);
      memcpy(tail, p, length - base);
      p = tail;
    }
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i sep = _mm_set1_epi8(separator);
    const __m128i nul = _mm_setzero_si128();
    uint64_t mask = 0, sepBits = 0;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i isSep = _mm_cmpeq_epi8(v, sep);
      const __m128i hit = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, quote)),
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), isSep));
      mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << (16 * k);
      sepBits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(isSep))) << (16 * k);
    }
    seps = sepBits;
    return mask;
#else
    uint64_t mask = 0, sepBits = 0;
    for (int k = 0; k < 64; ++k) {
      const char c = p[k];
      if (c == 0 || c == '"' || c == '\r' || c == '\n' || c == separator)
        mask |= uint64_t(1) << k;
      if (c == separator) sepBits |= uint64_t(1) << k;
    }
    seps = sepBits;
    return mask;
#endif
  };

  size_t r = 0;         // read position
  size_t w = 0;         // write position: behind r once a quote was dropped
  size_t cell = 0;      // start of the current cell
  size_t start = 0;     // where its text starts: past a quote that opens it
  bool shifted = false; // w != r
  int line = 0;
  int pos = 0;
  size_t base = 0;
  sink.Room();
  uint64_t mask = blockMask(0);
  auto reseat = [&](size_t at) __attribute__((always_inline)) {
    // The bits from at on of the block in hand still stand for the bytes
    // there: only bytes before the read position are ever written.
    if (at - base < 64) {
      mask &= ~uint64_t(0) << (at - base);
      return;
    }
    base = at & ~size_t(63);
    sink.Room();
    mask = blockMask(base) & (~uint64_t(0) << (at - base));
  };

  // A separator that ends a cell nothing was dropped from (most stops of a
  // table) is taken in a few steps: the read and write positions are only
  // needed again at the next other stop, which sets them from its own place.
  const bool plainSeparator = separator != 0 && separator != '"';
  for (;;) {
    while (!mask) {
      base += 64;
      sink.Room();
      mask = blockMask(base);
    }
    if (!shifted && plainSeparator) {
      // The stops below the block's first other stop are separators, each
      // ending a cell: taken as one run, found from the bits alone.
      const uint64_t other = mask & ~seps;
      const uint64_t run = mask & (other ? (other & (0 - other)) - 1 : ~uint64_t(0));
      if (run) {
        const size_t next = sink.template Separators<kFill>(text + base, base, run, line, pos, start);
        mask &= ~run;
        cell = start = next;
      }
      // A quote that opens its cell and whose next stop other than a
      // separator, in the same block, is a quote right before a separator,
      // with no byte of 0x80 or above between (most quoted cells): the
      // closing quote becomes the cell's NUL where it stands. Any other
      // stop goes the general way below. The NUL at the text's end is a
      // stop, so no stop taken here lies past it.
      if (other) {
        const size_t i = base + static_cast<size_t>(__builtin_ctzll(other));
        const uint64_t after = other & (other - 1);
        if (after && i == cell && text[i] == '"') {
          const size_t q = base + static_cast<size_t>(__builtin_ctzll(after));
          if (text[q] == '"' && text[q + 1] == separator && NoHighByte(text + i + 1, q - i - 1)) {
            if (kFill) text[q] = 0;
            sink.Cell(line, pos, i + 1);
            ++pos;
            cell = start = q + 2;
            reseat(cell);
            continue;
          }
        }
      }
      if (!mask) continue;
    }
    const size_t i = base + static_cast<size_t>(__builtin_ctzll(mask));
    mask &= mask - 1;
    if (shifted) {
      if (kFill && i > r) memmove(text + w, text + r, i - r);
      w += i - r;
    } else {
      w = i;
    }
    r = i;
    const char c = text[i];
    if (c == separator && c != 0 && c != '"') {
      if (kFill) text[w] = 0;
      sink.Cell(line, pos, start);
      ++pos;
      r = i + 1;
      w = cell = start = r;
      shifted = false;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (kFill) text[w] = 0;
      sink.Cell(line, pos, start);
      sink.Line(pos + 1);
      r = i + 1;
      // One directly following CR or LF belongs to the same line end.
      if (text[r] == '\r' || text[r] == '\n') {
        ++r;
        if (r - base <= 64)
          mask &= ~(uint64_t(1) << (r - 1 - base));
        else
          reseat(r);
      }
      w = cell = start = r;
      shifted = false;
      ++line;
      pos = 0;
      continue;
    }
    if (c == 0) break;
    // A cell that is one quoted run of bytes below 0x80 followed by a
    // separator (most quoted cells): the run ends at the next stop, its
    // closing quote, which becomes the cell's NUL where it stands. Blocks
    // passed on the way hold no stop, so the general path below can still
    // take the cell from r if the run is of another kind.
    if (i == cell && plainSeparator) {
      // Separators inside the quotes are passed: the general path takes
      // every byte up to the closing quote as the cell's, so their stops
      // are never needed again.
      size_t q;
      for (;;) {
        while (!mask) {
          base += 64;
          sink.Room();
          mask = blockMask(base);
        }
        q = base + static_cast<size_t>(__builtin_ctzll(mask));
        if (text[q] != separator) break;
        mask &= mask - 1;
      }
      if (text[q] == '"' && text[q + 1] == separator && NoHighByte(text + i + 1, q - i - 1)) {
        if (kFill) text[q] = 0;
        sink.Cell(line, pos, i + 1);
        ++pos;
        r = w = cell = start = q + 2;
        reseat(r);
        continue;
      }
    }
    // A quoted run: the quote itself is dropped.
    if (!leadKnown) {
      for (int b = 0; b < 256; ++b) lead[b] = b >= 0x80 && EvIsDBCSLeadByte(static_cast<uint8_t>(b));
      leadKnown = true;
    }
    if (i == cell) start = w = i + 1;
    ++r;
    for (;;) {
      // The bytes up to the next quote, end or possible lead byte move down
      // as one block (or stay, while nothing was dropped).
      const size_t plain = PlainQuotedRun(text + r, length + 1 - r);
      if (plain) {
        if (kFill && w != r) memmove(text + w, text + r, plain);
        w += plain;
        r += plain;
      }
      const char q = text[r];
      if (q == 0) break;  // an open run ends with the text
      if (q == '"') {
        if (text[r + 1] == '"') {
          if (kFill) text[w] = '"';
          ++w;
          r += 2;
          continue;
        }
        ++r;
        break;
      }
      // A lead byte brings its second byte; a lone lead byte at the very
      // end stays the cell's last byte.
      if (lead[static_cast<uint8_t>(q)] && text[r + 1]) {
        if (kFill) {
          text[w] = q;
          text[w + 1] = text[r + 1];
        }
        w += 2;
        r += 2;
        continue;
      }
      if (kFill) text[w] = q;
      ++w;
      ++r;
    }
    shifted = w != r;
    reseat(r);
  }
  if (r > cell) {
    if (kFill) text[w] = 0;
    sink.Cell(line, pos, start);
    sink.Line(pos + 1);
    ++line;
  } else if (pos > 0) {
    // A separator at the very end adds no empty last cell.
    sink.Line(pos);
    ++line;
  }
  sink.End(line);
}

// Sizes only: the line count and the widest line.
struct CountSink {
  int lines = 0;
  int maxRow = 0;
  void Room() {}
  void Cell(int, int, size_t) {}
  template <bool kFill>
  size_t Separators(char* block, size_t base, uint64_t run, int line, int& pos, size_t start) {
    return EachSeparator<kFill>(*this, block, base, run, line, pos, start);
  }
  void Line(int width) {
    if (width > maxRow) maxRow = width;
  }
  void End(int n) { lines = n; }
};

// Into the grid the counting pass sized.
struct FillSink {
  EvTable* table;
  void Room() {}
  void Cell(int line, int pos, size_t start) {
    const int iLine = line, iRow = pos;
    const int m_iLineCount = table->m_iLineCount, m_iMaxRow = table->m_iMaxRow;
    EV_ASSERT(iLine<m_iLineCount && iRow<m_iMaxRow);
    table->m_pCells[static_cast<size_t>(line) * static_cast<size_t>(table->m_iMaxRow) +
                    static_cast<size_t>(pos)] = static_cast<uint32_t>(start + 1);
  }
  template <bool kFill>
  size_t Separators(char* block, size_t base, uint64_t run, int line, int& pos, size_t start) {
    return EachSeparator<kFill>(*this, block, base, run, line, pos, start);
  }
  void Line(int) {}
  void End(int) {}
};

// One pass: the cells in line order, and where each line's cells start.
// The list grows once per block of the scan, for as many cells as a block
// can end (one per byte, and the text's last cell), so a cell is one store.
// Once memory runs out the cells go to a scratch block and are dropped.
struct ListSink {
  enum { ROOM = 65 };
  uint32_t*& cells;
  size_t& cellCapacity;
  uint32_t*& starts;
  size_t& startCapacity;
  uint32_t* out = nullptr;  // where the next cell goes
  size_t count = 0;         // the cells kept, as of the last Room or Line
  int lines = 0;
  int maxRow = 0;
  bool failed = false;
  bool cellsFailed = false;
  uint32_t scratch[ROOM] = {};

  void Room() {
    if (!cellsFailed) {
      count = static_cast<size_t>(out - cells);
      if (cells && cellCapacity - count >= ROOM) return;
      if (GrowTo(cells, cellCapacity, count + ROOM)) {
        out = cells + count;
        return;
      }
      failed = cellsFailed = true;
    }
    out = scratch;
  }
  void Cell(int, int, size_t start) { *out++ = static_cast<uint32_t>(start + 1); }
  // A run of separators with the cursor held here: a byte written through
  // the text could otherwise be the cursor, and the cursor would be read
  // and written again around every NUL. A cell is kept as its offset + 1
  // (the text's offsets fit 32 bits): the separator at at ends its cell,
  // and the next one starts at base + at + 1, kept as base + 2 + at.
  template <bool kFill>
  size_t Separators(char* block, size_t base, uint64_t run, int, int& pos, size_t start) {
    uint32_t* o = out;
    uint32_t kept = static_cast<uint32_t>(start + 1);
    const uint32_t after = static_cast<uint32_t>(base + 2);
    do {
      const uint64_t at = static_cast<unsigned>(__builtin_ctzll(run));
      if (kFill) block[at] = 0;
      *o++ = kept;
      kept = after + static_cast<uint32_t>(at);
      run &= run - 1;
    } while (run);
    pos += static_cast<int>(o - out);
    out = o;
    return base + 1 + (kept - after);
  }
  void Line(int width) {
    if (width > maxRow) maxRow = width;
    if (!cellsFailed) count = static_cast<size_t>(out - cells);
    if (!GrowTo(starts, startCapacity, static_cast<size_t>(lines) + 2)) {
      failed = true;
      return;
    }
    starts[++lines] = static_cast<uint32_t>(count);
  }
  void End(int) {
    if (!cellsFailed) count = static_cast<size_t>(out - cells);
  }
};

}  // namespace

void EvTable::Split(bool fill) {
  EV_ASSERT(m_pContent!=NULL);
  if (fill) {
    FillSink sink{this};
    ScanTable<true>(m_pContent, strlen(m_pContent), m_cSeparator, sink);
  } else {
    CountSink sink;
    ScanTable<false>(m_pContent, strlen(m_pContent), m_cSeparator, sink);
    m_iLineCount = sink.lines;
    m_iMaxRow = sink.maxRow;
  }
}

// Cuts the content in one pass and lays the cells out as the grid: a table
// whose lines all have the same width is its own grid; a ragged one is
// spread over a zeroed grid, fresh memory staying untouched where its lines
// have no cells.
bool EvTable::SplitOnce() {
  const std::string name = m_strFileName;
  auto fail = [&](bool cells) {
    if (cells)
      LogError("EvTable: '%s' has too many cells (%d lines, %d positions)\n", name.c_str(),
               m_iLineCount, m_iMaxRow);
    else
      LogError("EvTable: '%s' has too many lines (%d)\n", name.c_str(), m_iLineCount);
    Clear(false);
    m_strFileName = name;
    return false;
  };
  if (!GrowTo(m_pLineStarts, m_nLineCapacity, 2)) return fail(false);
  m_pLineStarts[0] = 0;
  ListSink sink{m_pFlat, m_nFlatCapacity, m_pLineStarts, m_nLineCapacity};
  sink.out = m_pFlat;
  ScanTable<true>(m_pContent, m_nLength, m_cSeparator, sink);
  m_iLineCount = sink.lines;
  m_iMaxRow = sink.maxRow;
  if (sink.failed) return fail(sink.cellsFailed);
  const size_t lines = static_cast<size_t>(m_iLineCount);
  const size_t positions = static_cast<size_t>(m_iMaxRow);
  if (lines > 0 && positions > kMaxCells / lines) return fail(true);
  const size_t cells = lines * positions;
  // Every line takes the widest line's room: a few long lines among many
  // short ones would turn a small text into a huge grid.
  const size_t padding = cells - sink.count;
  if (padding > kMaxPadding && padding / kMaxPaddingPerCell > sink.count) {
    LogError("EvTable: '%s' is too ragged (%d lines padded to %d positions for %zu cells)\n", name.c_str(),
             m_iLineCount, m_iMaxRow, sink.count);
    Clear(false);
    m_strFileName = name;
    return false;
  }
  if (sink.count == cells) {
    // Every line is as wide as the widest: the list is the grid.
    std::swap(m_pCells, m_pFlat);
    std::swap(m_nCellCapacity, m_nFlatCapacity);
  } else if (m_nCellCapacity >= cells) {
    for (size_t l = 0; l < lines; ++l) {
      const size_t from = m_pLineStarts[l], n = m_pLineStarts[l + 1] - from;
      uint32_t* row = m_pCells + l * positions;
      memcpy(row, m_pFlat + from, n * sizeof(uint32_t));
      memset(row + n, 0, (positions - n) * sizeof(uint32_t));
    }
  } else {
    free(m_pCells);
    m_nCellCapacity = 0;
    m_pCells = static_cast<uint32_t*>(calloc(cells, sizeof(uint32_t)));
    if (!m_pCells) return fail(true);
    m_nCellCapacity = cells;
    for (size_t l = 0; l < lines; ++l) {
      const size_t from = m_pLineStarts[l], n = m_pLineStarts[l + 1] - from;
      memcpy(m_pCells + l * positions, m_pFlat + from, n * sizeof(uint32_t));
    }
  }
  if (m_iLineCount > m_iRowCapacity) {
    delete[] m_pRows;
    m_iRowCapacity = 0;
    m_pRows = new (std::nothrow) EvTableRow[lines];
    if (!m_pRows) return fail(false);
    m_iRowCapacity = m_iLineCount;
    for (size_t i = 0; i < lines; ++i) m_pRows[i] = EvTableRow(this, static_cast<int>(i));
  }
  return true;
}

// Replaces the markers of every cell by their texts, straight into a new
// content block: a replacement holding the separator, a quote or a line
// break stays inside its cell. One unknown name leaves every cell as
// written. Either way every position of every line reads as a cell
// afterwards, an empty one where the line had none.
bool EvTable::Localize(EvLangLookup lookup, const char* prefix) {
  m_bPadded = true;
  if (m_iLineCount <= 0) return true;
  const size_t positions = static_cast<size_t>(m_iMaxRow);
  auto eachCell = [&](auto&& visit) {
    for (size_t l = 0; l < static_cast<size_t>(m_iLineCount); ++l) {
      // The cells a line has are the first of its row.
      uint32_t* row = m_pCells + l * positions;
      for (size_t p = 0; p < positions && row[p]; ++p)
        if (!visit(row[p])) return false;
    }
    return true;
  };
  size_t total = 1;
  const bool known = eachCell([&](uint32_t at) {
    const int n = EvLocalizeText(m_pContent + at - 1, nullptr, lookup, prefix);
    if (n < 0) return false;
    total += static_cast<size_t>(n) + 1;
    return true;
  });
  if (!known) return true;
  if (total > UINT32_MAX) {
    LogError("EvTable: '%s' too large (%zu bytes)\n", m_strFileName.c_str(), total);
    std::string name = m_strFileName;
    Clear(false);
    m_strFileName = name;
    return false;
  }
  if (!m_pSpare || malloc_usable_size(m_pSpare) < total + kContentPadding) {
    EvFree(m_pSpare);
    m_pSpare = static_cast<char*>(EvMalloc(total + kContentPadding));
    if (!m_pSpare) {
      LogError("EvTable: '%s' too large (%zu bytes)\n", m_strFileName.c_str(), total);
      std::string name = m_strFileName;
      Clear(false);
      m_strFileName = name;
      return false;
    }
  }
  char* out = m_pSpare;
  size_t at = 0;
  eachCell([&](uint32_t& cell) {
    const int n = EvLocalizeText(m_pContent + cell - 1, out + at, lookup, prefix);
    cell = static_cast<uint32_t>(at + 1);
    at += static_cast<size_t>(n) + 1;
    return true;
  });
  memset(out + at, 0, 1 + kContentPadding);
  std::swap(m_pContent, m_pSpare);
  return true;
}

// ---- EvTable: reading ------------------------------------------------------------

const char* EvTable::GetCell(int line, int position) const {
  if (line < 0 || line >= m_iLineCount || position < 0 || position >= m_iMaxRow) return nullptr;
  const char* cell = Cell(line, position);
  return cell ? cell : kEmpty;
}

size_t EvTable::GetKeptBytes() const {
  return (m_pContent ? malloc_usable_size(m_pContent) : 0) + (m_pSpare ? malloc_usable_size(m_pSpare) : 0) +
         (m_nCellCapacity + m_nFlatCapacity + m_nLineCapacity) * sizeof(uint32_t) +
         static_cast<size_t>(m_iRowCapacity) * sizeof(EvTableRow);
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
  // The old records would win every id against the changed lines, so the
  // reload starts without them; when it fails they come back, and what it
  // read on the way goes.
  std::string name = m_strFileName;
  std::vector<void*> oldRecords;
  std::map<int, void*> oldIds;
  oldRecords.swap(m_records);
  oldIds.swap(m_ids);
  if (LoadFile(name.c_str())) {
    for (void* record : oldRecords) DestroyRecord(record);
    return true;
  }
  DestroyRecords();
  m_records.swap(oldRecords);
  m_ids.swap(oldIds);
  return false;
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
