#include "shared/gs_ectype/gs_ectype.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_time.h"
#include "base/data/ev_table.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_res_table_load.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/text_pieces.h"
#include "shared/misc/typed_formatter.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsEctype, CGameSystemImp, 0, nullptr)

namespace {

CGsEctype* s_pGsEctype = nullptr;
CGameResTableEctype* s_pTable = nullptr;
// A set of addresses, open-addressed with linear probing. A removal moves
// the later members of its run back instead of leaving a mark, so runs stay
// short however many definitions come and go (a table reloaded over and over
// otherwise fills the array with marks that every insertion walks past).
class CLiveSet {
 public:
  constexpr CLiveSet() = default;
  CLiveSet(const CLiveSet&) = delete;
  CLiveSet& operator=(const CLiveSet&) = delete;
  ~CLiveSet() {
    delete[] m_slots;
    m_slots = nullptr;
    m_mask = 0;
    m_count = 0;
  }
  void insert(const void* p) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(p);
    if (!key) return;
    if (!m_slots || 2 * (m_count + 1) > m_mask + 1) Grow();
    size_t i = Home(key);
    for (; m_slots[i]; i = (i + 1) & m_mask)
      if (m_slots[i] == key) return;
    m_slots[i] = key;
    ++m_count;
  }
  void erase(const void* p) {
    size_t i = Find(reinterpret_cast<uintptr_t>(p));
    if (i == SIZE_MAX) return;
    // Each later member of the run whose home is not between the hole and
    // itself moves into the hole.
    for (size_t j = (i + 1) & m_mask; m_slots[j]; j = (j + 1) & m_mask) {
      const size_t home = Home(m_slots[j]);
      if (((j - home) & m_mask) >= ((j - i) & m_mask)) {
        m_slots[i] = m_slots[j];
        i = j;
      }
    }
    m_slots[i] = 0;
    --m_count;
  }
  bool contains(const void* p) const { return Find(reinterpret_cast<uintptr_t>(p)) != SIZE_MAX; }

 private:
  size_t Home(uintptr_t key) const {
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> m_shift) & m_mask;
  }
  size_t Find(uintptr_t key) const {
    if (!key || !m_slots) return SIZE_MAX;
    for (size_t i = Home(key); m_slots[i]; i = (i + 1) & m_mask)
      if (m_slots[i] == key) return i;
    return SIZE_MAX;
  }
  void Grow() {
    const size_t size = m_slots ? 2 * (m_mask + 1) : 64;
    uintptr_t* old = m_slots;
    const size_t oldSize = old ? m_mask + 1 : 0;
    m_slots = new uintptr_t[size]();
    m_mask = size - 1;
    m_shift = 64 - __builtin_ctzll(size);
    for (size_t i = 0; i < oldSize; ++i) {
      if (!old[i]) continue;
      size_t at = Home(old[i]);
      while (m_slots[at]) at = (at + 1) & m_mask;
      m_slots[at] = old[i];
    }
    delete[] old;
  }

  uintptr_t* m_slots = nullptr;  // 0 for a free slot
  size_t m_mask = 0;
  size_t m_count = 0;
  int m_shift = 64;
};

// Definitions alive now: a script object is only trusted while its
// definition is one of them.
CLiveSet s_live;

CGsEctype* FindGsEctype() {
  if (s_pGsEctype) return s_pGsEctype;
  s_pGsEctype = FindGameSystemAs<CGsEctype>("ectype");
  return s_pGsEctype;
}

// What atoi gives for the bytes from p to end (the whole text when end is
// null): blanks, a sign and decimal digits, saturated at the 64-bit limits
// and then cut to 32 bits. Without the library's locale and stream
// handling: table loads read many thousands of cells.
template <class More>
int32_t ParseIntWhile(const char* p, More more) {
  while (more(p) && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (more(p) && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint64_t value = 0;
  bool saturated = false;
  const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  // Eighteen digits stay below either limit: only longer numbers need the
  // check for each digit.
  for (int digits = 0; digits < 18 && more(p) && *p >= '0' && *p <= '9'; ++p, ++digits)
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  for (; more(p) && *p >= '0' && *p <= '9'; ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    if (saturated || value > (limit - digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 + digit;
  }
  if (saturated) value = limit;
  const uint64_t bits = negative ? ~value + 1 : value;
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}
inline __attribute__((always_inline)) int32_t ParseInt(const char* p) {
  // Most cells are one to nine digits and nothing else.
  uint32_t value = 0;
  int n = 0;
  for (; n < 10; ++n) {
    const unsigned digit = static_cast<unsigned>(p[n]) - '0';
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  if (n >= 1 && n <= 9) return static_cast<int32_t>(value);
  // The NUL stops every step by itself.
  return ParseIntWhile(p, [](const char*) { return true; });
}
int32_t ParseInt(const char* p, const char* end) {
  // A piece of one to nine digits and nothing else is its own value.
  if (end - p >= 1 && end - p <= 9) {
    uint32_t value = 0;
    const char* q = p;
    for (; q < end; ++q) {
      const unsigned digit = static_cast<unsigned>(*q) - '0';
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    if (q == end) return static_cast<int32_t>(value);
  }
  return ParseIntWhile(p, [end](const char* at) { return at < end; });
}

// The text of a missing cell: empty, and a whole word long.
const char kEmptyCell[8] = {};

// Numbers read a word at a time: a loop of one step per digit costs a
// mispredicted exit for nearly every cell, where the digits of a word are
// counted and added up without a branch. A word is read only where its eight
// bytes lie within the table's text (before `safeEnd`); elsewhere, and for
// anything but a plain run of one to six digits, the readers go the
// bytewise way, which gives the same values.
inline uint64_t LoadWord(const char* p) {
  uint64_t word;
  memcpy(&word, p, sizeof word);
  return word;
}
// A run of one to six digits at p and the byte that ends it, read as a
// word: the run's length, its value in *value (0 when the word cannot be
// read or holds no such run). p is a cell of the table or lies within
// kEmptyCell, whose word is whole.
inline __attribute__((always_inline)) int ShortRun(const char* p, const char* safeEnd, uint32_t* value) {
  if (reinterpret_cast<uintptr_t>(p) + 8 > reinterpret_cast<uintptr_t>(safeEnd)) return 0;
  // The bytes less '0', exact up to the first byte that is not a digit: a
  // byte below '0' borrows from the next one and one far above carries into
  // it, both past the end of the run.
  const uint64_t v = LoadWord(p) - 0x3030303030303030ull;
  // The top bit of each byte that is not a digit, and of the last byte: the
  // first mark is the end of the run (8 * length + 7), at most the last
  // byte's.
  const uint64_t marks = ((v | (v + 0x7676767676767676ull)) & 0x8080808080808080ull) | (uint64_t(1) << 63);
  const int bit = __builtin_ctzll(marks);
  const int digits = bit >> 3;
  if (static_cast<unsigned>(digits - 1) > 5) return 0;
  // The run to the top of the word (or of its low half for up to four
  // digits, the common case), the first digit the highest; then pairs,
  // fours and eights combined by products.
  if (digits <= 4) {
    uint32_t x = static_cast<uint32_t>(v) << (32 - 8 * digits);
    x = (x * 2561) >> 8;
    *value = ((x & 0x00FF00FFu) * 6553601u) >> 16;
    return digits;
  }
  uint64_t x = v << (71 - bit);
  x = (x * 2561) >> 8;
  x = ((x & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  *value = static_cast<uint32_t>(((x & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
  return digits;
}
// A number cell as atoi reads it.
__attribute__((noinline)) int32_t CellIntBytewise(const char* p) { return ParseInt(p); }
inline __attribute__((always_inline)) int32_t CellInt(const char* p, const char* safeEnd) {
  uint32_t value;
  if (ShortRun(p, safeEnd, &value)) return static_cast<int32_t>(value);
  return CellIntBytewise(p);
}

// Whether the expression host writes a line for a text that does not
// compile (a server world with the switch on).
bool CompileFailuresAreLogged(const CGameExpression* host) {
  const CGameWorld* world = GetGameWorld();
  return host->GetLogCompileError() && world && !world->IsClient();
}

// The cells of one row by the titles the row reader reads. The columns are
// found once per load (a load is known by its table and the loader's
// count), as GetRowCell finds them: the first column under the title, none
// when it is missing, and "" for a missing column or cell.
enum EColumn {
  COL_ECTYPE_ID,
  COL_SCENE_RES_ID,
  COL_TYPE,
  COL_B_OPEN,
  COL_NAME,
  COL_REQ_FACTION,
  COL_REQ_LEV,
  COL_LEV_BOUND,
  COL_REQ_TEAM,
  COL_REQ_MAX_COUNT,
  COL_OPEN_PERIOD,
  COL_BORN_POS,
  COL_EXIT_POS,
  COL_REQ_ITEM,
  COL_EXIT_SCENE,
  COL_LIMIT,
  COL_RUN_MIN_TIME,
  COL_MIN_CHR,
  COL_MAX_CHR,
  COL_ENTER_COUNT_PER_DAY,
  COL_EVENT,
  COL_REQ_OTHER,
  COL_REQ_OTHER1,
  COL_REQ_OTHER2,
  COL_REQ_OTHER3,
  COL_REQ_OTHER4,
  COL_REQ_OTHER5,
  COL_REQ_OTHER6,
  COL_QUEUE_STY,
  COL_SCRIPT_FILE,
  COLUMN_COUNT
};
const char* const kColumnTitles[COLUMN_COUNT] = {
    "ectypeId",
    "SceneResID",
    "Type",
    "bOpen",
    "Name",
    "ReqFaction",
    "ReqLev",
    "LevBound",
    "ReqTeam",
    "ReqMaxCount",
    "OpenPeriod",
    "BornPos",
    "ExitPos",
    "ReqItem",
    "ExitScene",
    "Limit",
    "RunMinTime",
    "MinChr",
    "MaxChr",
    "enterCountPerDay",
    "Event",
    "reqOther",
    "reqOther1",
    "reqOther2",
    "reqOther3",
    "reqOther4",
    "reqOther5",
    "reqOther6",
    "QueueSty",
    "ScriptFile",
};

class CRowCells {
 public:
  explicit CRowCells(const EvTableRow& row) {
    thread_local SColumns s_columns;
    const ev_base::EvTable* table = row.GetTable();
    if (table && (table != s_columns.table || GetResTableLoadCount() != s_columns.load ||
                  table->m_pContent != s_columns.content))
      s_columns.Find(table);
    const int line = row.GetLine();
    const bool valid = table && table == s_columns.table && s_columns.titleRowValid && line >= 0 &&
                       line < table->GetLineCount();
    // A row outside the table reads every cell as missing.
    m_columns = valid ? s_columns.columns : s_noColumns.columns;
    m_safeEnd = valid ? s_columns.safeEnd : nullptr;
    m_content = valid ? table->m_pContent : nullptr;
    m_cells = valid ? table->m_pCells + static_cast<size_t>(line) * static_cast<size_t>(table->GetMaxRow()) : nullptr;
  }
  // The line is within the table and the column within its widest line
  // (both checked): the cell is read from the grid in place. A missing cell
  // is an empty text whose word can be read.
  __attribute__((always_inline)) const char* Text(EColumn c) const {
    const int column = m_columns[c];
    if (column < 0) return kEmptyCell;
    const uint32_t at = m_cells[column];
    return at ? m_content + (at - 1) : kEmptyCell;
  }
  __attribute__((always_inline)) int32_t Int(EColumn c) const { return CellInt(Text(c), m_safeEnd); }
  // Where eight-byte reads of the table's text must end.
  const char* SafeEnd() const { return m_safeEnd; }

 private:
  struct SColumns {
    const ev_base::EvTable* table = nullptr;
    const char* content = nullptr;
    uint64_t load = 0;
    bool titleRowValid = false;
    int columns[COLUMN_COUNT] = {};
    // The end of the last line's furthest cell (its NUL included): the text
    // is one block from m_pContent on, so everything before it is the
    // table's. Null when no line has a cell.
    const char* safeEnd = nullptr;
    void Find(const ev_base::EvTable* t) {
      table = t;
      content = t->m_pContent;
      load = GetResTableLoadCount();
      const int titleRow = t->GetTitleRow();
      titleRowValid = titleRow >= 0 && titleRow < t->GetLineCount();
      for (int c = 0; c < COLUMN_COUNT; ++c) {
        columns[c] = -1;
        for (int p = 0; titleRowValid && p < t->GetMaxRow(); ++p) {
          const char* head = t->GetCell(titleRow, p);
          if (head && strcmp(head, kColumnTitles[c]) == 0) {
            columns[c] = p;
            break;
          }
        }
      }
      safeEnd = nullptr;
      const size_t width = static_cast<size_t>(t->GetMaxRow());
      for (int line = t->GetLineCount() - 1; line >= 0 && !safeEnd && t->m_pContent; --line) {
        const uint32_t* cells = t->m_pCells + static_cast<size_t>(line) * width;
        uint32_t furthest = 0;
        for (size_t p = 0; p < width; ++p) furthest = std::max(furthest, cells[p]);
        if (furthest) {
          const char* cell = t->m_pContent + (furthest - 1);
          safeEnd = cell + strlen(cell) + 1;
        }
      }
    }
  };
  struct SNoColumns {
    SNoColumns() {
      for (int& column : columns) column = -1;
    }
    int columns[COLUMN_COUNT];
  };
  static const SNoColumns s_noColumns;

  const int* m_columns;
  const char* m_safeEnd;
  const char* m_content;
  const uint32_t* m_cells;
};

const CRowCells::SNoColumns CRowCells::s_noColumns;

// A number cell and the field it is read into.
struct SNumberCell {
  EColumn column;
  int32_t SEctypeInfo::*field;
};

// The pieces of text between the delimiters, in place, as the splitting
// helper cuts them (a text ending in a delimiter has no empty last piece).
template <class F>
void ForEachPiece(const char* text, const char* delimiters, bool skipEmpty, F&& f) {
  // strcspn's stop, by a plain scan: the delimiter sets are a character or two.
  const char first = delimiters[0];
  const char second = first ? delimiters[1] : '\0';
  const bool more = second && delimiters[2];
  const auto stop = [=](char ch) {
    if (!ch || ch == first || (second && ch == second)) return true;
    if (more)
      for (const char* d = delimiters + 2; *d; ++d)
        if (*d == ch) return true;
    return false;
  };
  const char* p = text;
  for (;;) {
    const char* start = p;
    while (!stop(*p)) ++p;
    const size_t c = static_cast<size_t>(p - start);
    if (!(skipEmpty && c == 0)) f(start, c);
    // No empty piece after a last delimiter.
    if (!*p || !*++p) return;
  }
}

int32_t Clamp32(int64_t value) {
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int32_t>(value);
}

// One "%d" of a scanf format: optional blanks, a sign and digits. The value
// saturates instead of overflowing; false when no digit follows.
bool ScanInt(const char*& p, int32_t* out) {
  // Plain numbers of up to nine digits cannot pass the 32-bit limits.
  {
    uint32_t value;
    const int n = LeadingDigits(p, &value);
    // A tenth digit goes the long way, where the value saturates.
    if (n >= 1 && static_cast<unsigned>(p[n]) - '0' > 9) {
      p += n;
      *out = static_cast<int32_t>(value);
      return true;
    }
  }
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  const char* q = p;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (*q < '0' || *q > '9') return false;
  int64_t value = 0;
  for (; *q >= '0' && *q <= '9'; ++q)
    if (value <= INT_MAX) value = value * 10 + (*q - '0');
  p = q;
  *out = Clamp32(negative ? -value : value);
  return true;
}

// One number of such a list, where it is not a short run: one to eight
// digits straight away, anything else as scanf reads it. Where the number
// ends, null when there is none.
struct SNumber {
  const char* end;
  int32_t value;
};
SNumber ScanNumber(const char* p) {
  unsigned digit = static_cast<unsigned>(*p) - '0';
  if (digit <= 9) {
    int32_t value = static_cast<int32_t>(digit);
    const char* q = p + 1;
    while (q - p < 8 && (digit = static_cast<unsigned>(*q) - '0') <= 9) {
      value = value * 10 + static_cast<int32_t>(digit);
      ++q;
    }
    if (static_cast<unsigned>(*q) - '0' > 9) return {q, value};
  }
  int32_t value = 0;
  if (!ScanInt(p, &value)) return {nullptr, 0};
  return {p, value};
}

// Scans integers separated by the given single characters (what a scanf
// format of "%d" and literal separators does): how many were read, the
// first that many of out set. The count is the separators' length and one.
// `small` is cleared when a number is not a plain run of up to six digits.
// Unrolled, so that out can be the reader's own variables.
template <size_t kSeparators>
inline __attribute__((always_inline)) int ScanInts(const char* text, const char (&separators)[kSeparators],
                                                   int32_t* out, const char* safeEnd, bool* small = nullptr) {
  const char* p = text;
#pragma GCC unroll 8
  for (size_t i = 0; i < kSeparators; ++i) {
    if (i > 0) {
      if (*p != separators[i - 1]) return static_cast<int>(i);
      ++p;
    }
    uint32_t run;
    if (const int digits = ShortRun(p, safeEnd, &run)) {
      p += digits;
      out[i] = static_cast<int32_t>(run);
      continue;
    }
    if (small) *small = false;
    const SNumber number = ScanNumber(p);
    if (!number.end) return static_cast<int>(i);
    p = number.end;
    out[i] = number.value;
  }
  return static_cast<int>(kSeparators);
}

// "x,y,z;x,y,z" in walk tiles into two points in world units.
bool ReadPointPair(const char* text, const char* safeEnd, SEctypePoint (&points)[2]) {
  int32_t v[6];
  bool small = true;
  const int read = ScanInts(text, ",,;,,", v, safeEnd, &small);
  if (read < 3) return false;
  if (read < 6) v[3] = v[0], v[4] = v[1], v[5] = v[2];
  // Grid cells to world units; a huge cell saturates rather than wrapping
  // (six digits cannot).
  if (small) {
    points[0] = {v[0] * 20, v[1] * 20, v[2] * 20};
    points[1] = {v[3] * 20, v[4] * 20, v[5] * 20};
  } else {
    points[0] = {Clamp32(int64_t{v[0]} * 20), Clamp32(int64_t{v[1]} * 20), Clamp32(int64_t{v[2]} * 20)};
    points[1] = {Clamp32(int64_t{v[3]} * 20), Clamp32(int64_t{v[4]} * 20), Clamp32(int64_t{v[5]} * 20)};
  }
  return true;
}

// The opening window "h:m-h:m": its pieces between ':' and '-' as the
// splitting helper cuts them, each read as atoi reads it, the first four
// kept as bytes; all four zero when there are fewer pieces.
void ReadPeriod(const char* text, const char* safeEnd, uint8_t (&period)[4]) {
  // Pieces of one to six digits, each ended by a delimiter or the end.
  const char* p = text;
  bool plain = true;
#pragma GCC unroll 4
  for (int i = 0; i < 4 && plain; ++i) {
    uint32_t run;
    const int digits = ShortRun(p, safeEnd, &run);
    const char next = digits ? p[digits] : '\0';
    const bool delimiter = next == ':' || next == '-';
    if (!digits || (next && !delimiter)) {
      plain = false;
      break;
    }
    period[i] = static_cast<uint8_t>(run);
    // The text ends before a fourth piece (none after a last delimiter).
    if (i < 3 && (!next || !p[digits + 1])) {
      memset(period, 0, sizeof period);
      return;
    }
    p += digits + 1;
  }
  if (plain) return;
  // Anything else, from the start.
  int32_t values[4] = {};
  int pieces = 0;
  ForEachPiece(text, ":-", false, [&](const char* piece, size_t length) {
    if (pieces < 4) values[pieces] = ParseInt(piece, piece + length);
    ++pieces;
  });
  for (int i = 0; i < 4; ++i) period[i] = pieces >= 4 ? static_cast<uint8_t>(values[i]) : 0;
}

// Whether the two runs of n bytes are equal; both are read only within them.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  if (n >= 8 && n <= 16) {
    // The first and the last eight bytes, overlapping for fewer than sixteen.
    return LoadWord(a) == LoadWord(b) && LoadWord(a + n - 8) == LoadWord(b + n - 8);
  }
  return memcmp(a, b, n) == 0;
}

// A hash of the bytes: words mixed in, the tail read as two overlapping
// pieces, so that no byte past the text is read.
uint64_t TextHash(const char* p, size_t length) {
  const uint64_t k = 0x9E3779B97F4A7C15ull;
  uint64_t h = k ^ length;
  const auto mix = [&h](uint64_t w) {
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  size_t n = length;
  for (; n >= 8; n -= 8, p += 8) mix(LoadWord(p));
  if (n >= 4) {
    uint32_t a, b;
    memcpy(&a, p, 4);
    memcpy(&b, p + n - 4, 4);
    mix(static_cast<uint64_t>(a) << 32 | b);
  } else if (n > 0) {
    mix(static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16 |
        static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 | static_cast<unsigned char>(p[n - 1]));
  }
  return h * k;
}

int DayOfMonth(uint32_t seconds) { return EvTime(seconds, 0).GetDay(); }


void DestroyScript(SEctypeInfo* info) {
  if (!info->m_pScript) return;
  if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(info->m_pScript);
  info->m_pScript = nullptr;
}

bool LoadScript(SEctypeInfo* info) {
  EvScriptMgr* mgr = ScriptMgr();
  info->m_pScript = mgr ? mgr->CreateScript() : nullptr;
  if (info->m_pScript) {
    if (CGameScriptRegMgr* reg = GetGameScriptRegMgr()) reg->RegisterAll(info->m_pScript);
  }
  if (!info->m_pScript || !info->m_pScript->DoFile(GetLocalizeCommonFile(info->m_scriptFile.c_str()).c_str())) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[CEctype::InitScript] Load script file [%s] FAILED\n", info->m_scriptFile.c_str());
    return false;
  }
  const EvLuaObjectPusher pushers[] = {&PushEctypeInfoObject};
  const char* error =
      CallScriptFuncWith(info->m_pScript, pushers, 1, "Init", "pi", static_cast<void*>(info), info->m_ectypeId);
  if (error) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CEctype::InitScript] Init: %s\n", error);
  }
  return true;
}

}  // namespace

// ---- the definition ----------------------------------------------------------------------

SEctypeInfo::SEctypeInfo()
    : m_ectypeId(0),
      m_sceneId(0),
      m_type(0),
      m_bOpen(0),
      m_openPeriod{},
      m_reqFaction(0),
      m_limit(0),
      m_minChr(0),
      m_maxChr(0),
      m_enterCountPerDay(0),
      m_runMinTime(0),
      m_reqMaxCount(0),
      m_reqTeam(0),
      m_reqLev(0),
      m_levBound(0),
      m_reqItems{},
      m_reqOtherEnds{},
      m_queueSty(0),
      m_eventBits(0),
      m_pScript(nullptr),
      m_events{} {
  s_live.insert(this);
}

SEctypeInfo::~SEctypeInfo() {
  s_live.erase(this);
  DestroyScript(this);
}

bool IsLiveEctypeInfo(const SEctypeInfo* info) { return info && s_live.contains(info); }

bool SEctypeInfo::IsOpen() const {
  if (m_bOpen == 0) return false;
  if (!m_openPeriod[0] && !m_openPeriod[1] && !m_openPeriod[2] && !m_openPeriod[3]) return true;
  const EvTime now = EvTime::Now();
  const int minute = now.GetHour() * 60 + now.GetMinute();
  const int begin = m_openPeriod[0] * 60 + m_openPeriod[1];
  const int end = m_openPeriod[2] * 60 + m_openPeriod[3];
  return minute >= begin && minute <= end;
}

std::string SEctypeInfo::GetReqOtherText(int index) const {
  if (index < 0 || index >= ECTYPE_REQ_TEXTS) return "";
  const uint32_t begin = index ? m_reqOtherEnds[index - 1] : 0;
  return m_reqOtherTexts.substr(begin, m_reqOtherEnds[index] - begin);
}

void SEctypeInfo::RegisterEvent(int32_t n) {
  if (n >= 1 && n < ECTYPE_EVENT_FLAGS) m_events[n] = true;
}

void SEctypeInfo::DeregisterEvent(int32_t n) {
  if (n >= 1 && n < ECTYPE_EVENT_FLAGS) m_events[n] = false;
}

bool SEctypeInfo::CanEnter(CGameCreature* creature) {
  if (!creature || !creature->IsUser()) return false;
  CGameUser* user = static_cast<CGameUser*>(creature);
  m_strLastError.clear();
  if (!IsOpen()) {
    m_strLastError = LanFind("msg_ectype_notopen");
    return false;
  }
  if (m_enterCountPerDay > 0 && FindGsEctype()) {
    const SUserEctypeData* data = GetUserEctypeData(user);
    if (data && !data->CanEnterToday(m_ectypeId)) {
      char text[2048];
      if (FormatBufInt(text, sizeof text, LanFind("msg_enter_toomaney"), m_enterCountPerDay) < 0) text[0] = '\0';
      m_strLastError = text;
      return false;
    }
  }
  if (user->GetData().m_pk >= GetBattleSettings().pkRed) {
    m_strLastError = LanFind("msg_reqpk_error");
    return false;
  }
  if (m_reqFaction != ECTYPE_ANY_FACTION && m_reqFaction != static_cast<int8_t>(user->GetData().m_faction))
    return false;
  if (m_reqTeam == 1 && user->m_privLevel == 0) {
    CTeamBase* group = nullptr;
    if (GetCreatureTeam(user, &group) != 2) {
      m_strLastError = LanFind("msg_raid_error1");
      return false;
    }
  }
  // The two formatted refusals are kept to 127 characters, as the fixed
  // texts they are shown from hold.
  auto limited = [](std::string text) {
    if (text.size() > 127) text.resize(127);
    return text;
  };
  if (user->GetData().m_level < m_reqLev) {
    TypedFormatter f(LanFind("msg_reqlev_error"));
    f.PutCharPtr(m_name.c_str()).PutInt(m_reqLev);
    m_strLastError = limited(f.str());
    return false;
  }
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  for (int32_t id : m_reqItems) {
    if (id == 0) continue;
    if (user->GetBag() && id > 0 && id <= 0xFFFF && user->GetBag()->FindItemByResId(static_cast<uint16_t>(id)))
      continue;
    const CItemClass* itemClass = items ? items->FindItemClass(static_cast<uint32_t>(id)) : nullptr;
    if (!itemClass) continue;
    TypedFormatter f(LanFind("msg_reqitem_error"));
    f.PutCharPtr(m_name.c_str()).PutStdString(itemClass->GetName());
    m_strLastError = limited(f.str());
    return false;
  }
  for (size_t i = 0; i < m_reqOther.size(); ++i) {
    SExprContent content(user);
    ExprValue* result = GetGameExpression()->Execute(m_reqOther[i], &content, 0, false);
    if (!result || ExprValue_GetInt(*result) == 0) {
      m_strLastError = GetReqOtherText(static_cast<int>(i));
      return false;
    }
  }
  if ((user->GetSkills() && user->GetSkills()->GetRunningRelease()) ||
      (user->GetBag() && user->GetBag()->GetUsingItem()))
    return false;
  return true;
}

// ---- the table ---------------------------------------------------------------------------

CGameResTableEctype::~CGameResTableEctype() {
  // The base class would delete each record on its own; the blocks end them,
  // in their rows' order as it did.
  m_idIndex.clear();
  m_strIndex.clear();
  m_records.DestroyAll(CRecordBlocks<SEctypeInfo>::OLDEST_FIRST);
  for (SCompiled& entry : m_compiled)
    if (entry.expr) GetGameExpression()->FreeExpr(entry.expr);
}

CGameResTableEctype::SCompiled& CGameResTableEctype::Requirement(const char* text, size_t length) {
  const uint64_t hash = TextHash(text, length);
  if (2 * (m_compiled.size() + 1) > m_slots.size()) {
    // Twice the room the entries need, at least 32 slots.
    size_t size = 32;
    while (size < 4 * (m_compiled.size() + 1)) size *= 2;
    m_slots.assign(size, 0);
    for (size_t i = 0; i < m_compiled.size(); ++i) {
      size_t s = static_cast<size_t>(m_compiled[i].hash) & (size - 1);
      while (m_slots[s]) s = (s + 1) & (size - 1);
      m_slots[s] = static_cast<uint32_t>(i + 1);
    }
  }
  const size_t mask = m_slots.size() - 1;
  size_t s = static_cast<size_t>(hash) & mask;
  for (; m_slots[s]; s = (s + 1) & mask) {
    SCompiled& entry = m_compiled[m_slots[s] - 1];
    if (entry.hash == hash && entry.text.size() == length && SameBytes(entry.text.data(), text, length))
      return entry;
  }
  m_compiled.push_back(SCompiled{std::string(text, length), hash, nullptr});
  m_slots[s] = static_cast<uint32_t>(m_compiled.size());
  SCompiled& made = m_compiled.back();
  made.expr = GetGameExpression()->Compile(made.text.c_str());
  return made;
}

bool CGameResTableEctype::ReadRow(const EvTableRow& row, SEctypeInfo* info, bool overlay) {
  if (overlay) return true;
  // A repeated ID reads into the same definition: what the first row made
  // is released, not leaked (its expressions stay with the table).
  info->m_reqOther.clear();
  DestroyScript(info);
  // The first row of a table makes room for one definition a line.
  if (m_list.empty() && row.GetTable()) m_list.reserve(static_cast<size_t>(row.GetTable()->GetLineCount()));
  ev_base::EvLog* log = RootLog();
  const CRowCells cells(row);
  const char* const safeEnd = cells.SafeEnd();

  // The plain number cells, one loop over them: a short body whose
  // constants stay in registers.
  static const SNumberCell kNumberCells[] = {
      {COL_ECTYPE_ID, &SEctypeInfo::m_ectypeId},
      {COL_SCENE_RES_ID, &SEctypeInfo::m_sceneId},
      {COL_TYPE, &SEctypeInfo::m_type},
      {COL_B_OPEN, &SEctypeInfo::m_bOpen},
      {COL_REQ_FACTION, &SEctypeInfo::m_reqFaction},
      {COL_REQ_LEV, &SEctypeInfo::m_reqLev},
      {COL_LEV_BOUND, &SEctypeInfo::m_levBound},
      {COL_REQ_TEAM, &SEctypeInfo::m_reqTeam},
      {COL_REQ_MAX_COUNT, &SEctypeInfo::m_reqMaxCount},
      {COL_LIMIT, &SEctypeInfo::m_limit},
      {COL_RUN_MIN_TIME, &SEctypeInfo::m_runMinTime},
      {COL_MIN_CHR, &SEctypeInfo::m_minChr},
      {COL_MAX_CHR, &SEctypeInfo::m_maxChr},
      {COL_ENTER_COUNT_PER_DAY, &SEctypeInfo::m_enterCountPerDay},
      {COL_QUEUE_STY, &SEctypeInfo::m_queueSty},
  };
  for (const SNumberCell& number : kNumberCells) info->*number.field = cells.Int(number.column);
  // Minutes to seconds.
  info->m_limit = Clamp32(static_cast<int64_t>(info->m_limit) * 60);
  info->m_runMinTime = Clamp32(static_cast<int64_t>(info->m_runMinTime) * 60);
  AssignCell(info->m_name, cells.Text(COL_NAME));

  ReadPeriod(cells.Text(COL_OPEN_PERIOD), safeEnd, info->m_openPeriod);

  if (!ReadPointPair(cells.Text(COL_BORN_POS), safeEnd, info->m_bornPos)) {
    if (log) log->Error("CGameResTableEctype: parse 出生点 error.\n");
    return false;
  }
  if (!ReadPointPair(cells.Text(COL_EXIT_POS), safeEnd, info->m_exitPos)) {
    if (log) log->Error("CGameResTableEctype: parse 退出点 error.\n");
    return false;
  }
  static_assert(ECTYPE_REQ_ITEMS == 5, "five items");
  ScanInts(cells.Text(COL_REQ_ITEM), ",,,,", info->m_reqItems, safeEnd);

  AssignCell(info->m_exitScene, cells.Text(COL_EXIT_SCENE));

  // The ";"-separated names, empty pieces skipped.
  info->m_eventBits = 0;
  for (const char* piece = cells.Text(COL_EVENT); *piece;) {
    const char* end = strchr(piece, ';');
    const size_t length = end ? static_cast<size_t>(end - piece) : strlen(piece);
    const auto is = [piece, length](const char* name) {
      // The name's own length, known where the literal is: an inline compare.
      return strlen(name) == length && memcmp(piece, name, strlen(name)) == 0;
    };
    if (is("OnEnterBattle")) info->m_eventBits |= ECTYPE_EV_ENTER_BATTLE;
    else if (is("OnLeaveBattle")) info->m_eventBits |= ECTYPE_EV_LEAVE_BATTLE;
    else if (is("OnTimer")) info->m_eventBits |= ECTYPE_EV_TIMER;
    else if (is("OnLaunchSelfScript")) info->m_eventBits |= ECTYPE_EV_LAUNCH_SELF_SCRIPT;
    if (!end) break;
    piece = end + 1;
  }

  // Each ";"-separated requirement compiled once per table; empty pieces and
  // those that do not compile give nothing. A text that failed is tried
  // again only where the compiler writes a line for each failure.
  {
    CGameExpression* host = GetGameExpression();
    for (const char* start = cells.Text(COL_REQ_OTHER);;) {
      const char* end = strchr(start, ';');
      const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
      const size_t known = m_compiled.size();
      SCompiled& entry = Requirement(start, length);
      if (m_compiled.size() == known && !entry.expr && CompileFailuresAreLogged(host))
        entry.expr = host->Compile(entry.text.c_str());
      if (entry.expr) info->m_reqOther.push_back(entry.expr);
      if (!end) break;
      start = end + 1;
    }
  }
  // The six texts one after another (a repeated ID's first ones dropped).
  static_assert(COL_REQ_OTHER6 - COL_REQ_OTHER1 + 1 == ECTYPE_REQ_TEXTS, "one column per text");
  info->m_reqOtherTexts.clear();
  for (int c = COL_REQ_OTHER1; c <= COL_REQ_OTHER6; ++c) {
    const char* text = cells.Text(static_cast<EColumn>(c));
    if (*text) info->m_reqOtherTexts.append(text, strlen(text));
    info->m_reqOtherEnds[c - COL_REQ_OTHER1] = static_cast<uint32_t>(info->m_reqOtherTexts.size());
  }

  AssignCell(info->m_scriptFile, cells.Text(COL_SCRIPT_FILE));
  if (!info->m_scriptFile.empty() && !LoadScript(info)) return false;

  if (!info->m_bListed) {
    info->m_bListed = true;
    m_list.push_back(info);
  }
  return true;
}

// ---- the system --------------------------------------------------------------------------

CGsEctype::CGsEctype() {}

CGsEctype::~CGsEctype() {
  if (s_pGsEctype == this) s_pGsEctype = nullptr;
  Exit();
}

bool CGsEctype::Init(ev_base::EvIni* ini) {
  (void)ini;
  delete s_pTable;
  s_pTable = new CGameResTableEctype();
  if (!s_pTable->Load(GetLocalizeCommonFile("ectype/ectype.csv").c_str(), false, &LanFind, "table")) {
    if (ev_base::EvLog* log = RootLog()) log->Error("初始化 [ECTYPE] 表格出错\n");
    return false;
  }
  return true;
}

void CGsEctype::Exit() {
  delete s_pTable;
  s_pTable = nullptr;
}

CGsEctype* GetGsEctype() {
  CGsEctype* system = FindGsEctype();
  if (!system) EvAssertFailed("pGsEctype", "..\\shared\\gs_ectype\\gs_ectype", 640);
  return system;
}

void ResetGsEctypeCache() { s_pGsEctype = nullptr; }

CGameResTableEctype* GetEctypeTable() { return s_pTable; }

SEctypeInfo* GetEctypeInfo(int32_t ectypeId) {
  if (!s_pTable) return nullptr;
  for (SEctypeInfo* info : s_pTable->GetList())
    if (info->m_ectypeId == ectypeId) return info;
  return nullptr;
}

SEctypeInfo* GetEctypeInfoByName(const char* name) {
  if (!s_pTable || !name) return nullptr;
  const size_t length = strlen(name);
  for (SEctypeInfo* info : s_pTable->GetList())
    if (info->m_name.size() == length && memcmp(info->m_name.data(), name, length) == 0) return info;
  return nullptr;
}

SUserEctypeData* GetUserEctypeData(CGameCreature* creature) {
  CGsEctype* system = GetGsEctype();
  return creature ? static_cast<SUserEctypeData*>(creature->GetSystemData(system->GetSystemId())) : nullptr;
}

// ---- daily entries -----------------------------------------------------------------------

namespace {
// Whether entries of the id are counted at all.
bool Counted(int32_t ectypeId) {
  const SEctypeInfo* info = GetEctypeInfo(ectypeId);
  return info && info->m_enterCountPerDay > 0;
}
}  // namespace

bool SUserEctypeData::CanEnterToday(int32_t ectypeId) const {
  if (!Counted(ectypeId)) return true;
  if (m_lastEnterTime == 0 || m_counts.empty()) return true;
  if (DayOfMonth(m_lastEnterTime) != DayOfMonth(EvTime::Now().GetSeconds())) return true;
  auto it = m_counts.find(ectypeId);
  return it == m_counts.end() || it->second < GetEctypeInfo(ectypeId)->m_enterCountPerDay;
}

int32_t SUserEctypeData::GetTodayEnterCount(int32_t ectypeId) const {
  if (!Counted(ectypeId)) return 0;
  if (m_lastEnterTime == 0 || m_counts.empty()) return 0;
  if (DayOfMonth(m_lastEnterTime) != DayOfMonth(EvTime::Now().GetSeconds())) return 0;
  auto it = m_counts.find(ectypeId);
  return it == m_counts.end() ? 0 : it->second;
}

void SUserEctypeData::RecordEnter(int32_t ectypeId) {
  if (!Counted(ectypeId)) return;
  const uint32_t now = EvTime::Now().GetSeconds();
  if (DayOfMonth(m_lastEnterTime) != DayOfMonth(now)) m_counts.clear();
  m_lastEnterTime = now;
  ++m_counts[ectypeId];
}

int32_t SUserEctypeData::GetEnterCount(int32_t ectypeId) const {
  auto it = m_counts.find(ectypeId);
  return it == m_counts.end() ? 0 : it->second;
}

void SUserEctypeData::RemoveEntry(int32_t key) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->values[1] == key) {
      m_entries.erase(it);
      return;
    }
  }
}

void SUserEctypeData::DropCurrentEntry() {
  RemoveEntry(m_currentKey);
  m_state = 0;
}

// ---- team and join state -----------------------------------------------------------------

void MarkTeamMemberById(uint64_t roleId) {
  CTeamBase* group = nullptr;
  GetTeamKindById(roleId, &group);
  if (!group) return;
  CTeamMbr* member = group->FindMember(CTeamMbr::CTeamMbr_ById(roleId));
  if (member && !member->GetInstanceFlag()) member->SetInstanceFlag(true);
}

bool SEctypeJoinState::Serialize(ev_base::EvMemPacket& packet) {
  packet.SerializeValue(m_state);
  packet.SerializeValue(m_value);
  return !packet.IsError();
}
