#include "shared/gs_task/task_info.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <ostream>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/ev_text_util.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/text_pieces.h"
#include "task_internal.h"

using namespace gs_task;

namespace {

CGameResTableTask* s_pTaskTable = nullptr;
// By group id; only looked up, never walked in order. Hashed: a row's look-up
// in a tree walked several cold nodes.
std::unordered_map<int32_t, std::vector<STaskInfo*>> s_groups;

const char* const kPartyCodes[] = {"xl", "xj", "ty", "mt", "zy", "szr"};

// The titles the row reader reads.
enum ETaskColumn {
  TC_ID,
  TC_ACCEPT_REQ,
  TC_ACCEPT_EXE,
  TC_FINISH_REQ,
  TC_FINISH_REQ1,
  TC_FINISH_EXE,
  TC_REWARD_FIX,
  TC_REWARD_FIX_EXP,
  TC_REWARD_SELECT,
  TC_CANCEL_EXE,
  TC_PARTY_REWARD,
  TC_GROUP,
  TC_TEAM_ACCEPT,
  TC_MASK,
  TC_FORCE,
  TC_LEV,
  TC_DIF,
  TC_PERIOD_TYPE,
  TC_DAY_NUM,
  TC_DAY_RATE,
  TC_TEAM_SHARED,
  TC_ACCEPT_MIN_LEV,
  TC_ACCEPT_MAX_LEV,
  TC_ACCEPT_PARTY,
  TC_ACCEPT_FACTION,
  TC_TIME_LIMIT,
  TC_RELATED_TYPE,
  TC_RELATED_NPCID,
  TC_RELATED_NPCNUM,
  TC_QUEST_INFO,
  TC_KILL_NPC_ID,
  TC_KILL_NPC_NUM,
  TC_GET_ITEM_ID,
  TC_GET_ITEM_NUM,
  TC_USE_ITEM_ID,
  TC_USE_ITEM_NUM,
  TC_ITEM_DROP_NPCID,
  TC_ITEM_DROP_ID,
  TC_ITEM_DROP_RATE,
  TC_ITEM_DROP_NUM,
  TC_ULTRA_COORD,
  // The texts only the language overlay reads.
  TC_NAME,
  FULL_ROW_COLUMNS = TC_NAME,
  TC_DESC,
  TC_TALK_PRE,
  TC_TALK_ACCEPT,
  TC_TALK_DOING,
  TC_TALK_FINISH,
  TC_TALK_FAILED,
  TASK_COLUMNS
};
const char* const kTaskTitles[TASK_COLUMNS] = {
    "ID",           "accept_req",     "accept_exe",     "finish_req",      "finish_req1",    "finish_exe",
    "reward_fix",   "reward_fix_exp", "reward_select",  "cancel_exe",      "party_reward",   "group",
    "team_accept",  "mask",           "force",          "lev",             "dif",            "period_type",
    "day_num",      "day_rate",       "team_shared",    "accept_min_lev",  "accept_max_lev", "accept_party",
    "accept_faction", "time_limit",   "related_type",   "related_npcid",   "related_npcnum", "quest_info",
    "kill_npc_id",  "kill_npc_num",   "get_item_id",    "get_item_num",    "use_item_id",    "use_item_num",
    "item_drop_npcid", "item_drop_id", "item_drop_rate", "item_drop_num",  "ultra_coord",    "name",
    "desc",         "talk_pre",       "talk_accept",    "talk_doing",      "talk_finish",    "talk_failed",
};

// A cell of at most nine digits and nothing else, or an empty one (0): most
// number cells, read in a few steps. False for anything else, which the
// full reader takes.
__attribute__((always_inline)) inline bool PlainCellNumber(const char* text, int32_t* value) {
  uint32_t v;
  const int n = LeadingDigits(text, &v);
  if (text[n] != '\0') return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// The plain number cells a full row reads in one loop, by their place in
// the loop.
enum ENumberCell {
  N_ID,
  N_GROUP,
  N_TEAM_ACCEPT,
  N_MASK,
  N_FORCE,
  N_LEV,
  N_DIF,
  N_PERIOD_TYPE,
  N_DAY_NUM,
  N_TEAM_SHARED,
  N_ACCEPT_MIN_LEV,
  N_ACCEPT_MAX_LEV,
  N_ACCEPT_FACTION,
  N_TIME_LIMIT,
  N_RELATED_TYPE,
  N_RELATED_NPCID,
  N_RELATED_NPCNUM,
  NUMBERS
};
const ETaskColumn kNumberColumns[NUMBERS] = {
    TC_ID,          TC_GROUP,          TC_TEAM_ACCEPT,    TC_MASK,         TC_FORCE,         TC_LEV,
    TC_DIF,         TC_PERIOD_TYPE,    TC_DAY_NUM,        TC_TEAM_SHARED,  TC_ACCEPT_MIN_LEV, TC_ACCEPT_MAX_LEV,
    TC_ACCEPT_FACTION, TC_TIME_LIMIT,  TC_RELATED_TYPE,   TC_RELATED_NPCID, TC_RELATED_NPCNUM};

// The expression text columns split at ";" and the number-list columns.
template <class T>
struct SListColumn {
  ETaskColumn column;
  TaskList<T> STaskInfo::*list;
};
constexpr SListColumn<STaskText> kTextColumns[] = {
    {TC_ACCEPT_REQ, &STaskInfo::acceptReq},         {TC_ACCEPT_EXE, &STaskInfo::acceptExe},
    {TC_FINISH_REQ, &STaskInfo::finishReq},         {TC_FINISH_REQ1, &STaskInfo::finishReq1},
    {TC_FINISH_EXE, &STaskInfo::finishExe},         {TC_REWARD_FIX, &STaskInfo::rewardFix},
    {TC_REWARD_FIX_EXP, &STaskInfo::rewardFixExp}, {TC_REWARD_SELECT, &STaskInfo::rewardSelect},
    {TC_CANCEL_EXE, &STaskInfo::cancelExe}};
constexpr SListColumn<int32_t> kIntColumns[] = {
    {TC_KILL_NPC_ID, &STaskInfo::killNpcId},         {TC_KILL_NPC_NUM, &STaskInfo::killNpcNum},
    {TC_GET_ITEM_ID, &STaskInfo::getItemId},         {TC_GET_ITEM_NUM, &STaskInfo::getItemNum},
    {TC_USE_ITEM_ID, &STaskInfo::useItemId},         {TC_USE_ITEM_NUM, &STaskInfo::useItemNum},
    {TC_ITEM_DROP_NPCID, &STaskInfo::itemDropNpcId}, {TC_ITEM_DROP_ID, &STaskInfo::itemDropId}};
enum {
  TEXT_COLUMNS = sizeof kTextColumns / sizeof kTextColumns[0],
  INT_COLUMNS = sizeof kIntColumns / sizeof kIntColumns[0]
};

// The entries of the number table whose titles the table has, with their
// columns, in the table's order: a missing title reads as an empty cell on
// every row, so a row never looks at it.
template <int N>
struct SPresent {
  struct SEntry {
    int index;
    int column;
  };
  SEntry entries[N];
  int count = 0;
};

// Every title missing: a row outside its table reads "" everywhere.
struct SNoColumns {
  int columns[TASK_COLUMNS];
  constexpr SNoColumns() : columns() {
    for (int& column : columns) column = -1;
  }
};
constexpr SNoColumns kNoColumns{};

// The cells of a row by the reader's titles. The column of every title is
// found once per load (and table), at its first row, so a cell is one look
// into the table, made when the reader asks for it. The cells are those
// GetRowCell gives: "" for a missing title, for a cell the line does not
// have and for a row outside its table.
class CTaskRowCells {
 public:
  explicit CTaskRowCells(const EvTableRow& row) {
    const ev_base::EvTable* table = row.m_pTable;
    if (!table) return;
    thread_local SColumns s_columns;
    if (table != s_columns.table || GetResTableLoadCount() != s_columns.load) s_columns.Find(table);
    const int titleRow = table->GetTitleRow();
    const int lines = table->GetLineCount();
    const int line = row.m_iLine;
    if (titleRow >= 0 && titleRow < lines && line >= 0 && line < lines) {
      m_columns = s_columns.columns;
      m_present = &s_columns.present;
      m_content = table->m_pContent;
      const size_t width = static_cast<size_t>(table->GetMaxRow());
      m_cells = table->m_pCells + static_cast<size_t>(line) * width;
      // The rows are read in their order, each far from the nearer caches:
      // the cells of the line after the next and the text of the next are
      // asked for now (hints only).
      if (line + 2 < lines) {
        const char* ahead = reinterpret_cast<const char*>(m_cells + 2 * width);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + width * sizeof(uint32_t) - 1);
      }
      if (line + 1 < lines && width) {
        const uint32_t next = m_cells[width];
        if (next) {
          const char* text = m_content + (next - 1);
          for (int k = 0; k < LOOK_AHEAD_TEXT; k += 64) __builtin_prefetch(text + k);
        }
      }
    }
  }

  // Inlined: a row asks for some forty cells.
  __attribute__((always_inline)) const char* operator[](ETaskColumn c) const {
    const int column = m_columns[c];
    return column >= 0 ? At(column) : "";
  }
  enum { LOOK_AHEAD_TEXT = 320 };
  // The cell of a column the table has.
  __attribute__((always_inline)) const char* At(int column) const {
    const uint32_t at = m_cells[column];
    return at ? m_content + (at - 1) : "";  // an offset counts from 1
  }

  // The number cells whose titles the table has (none for a row outside
  // its table). The text and number-list columns are few and each calls a
  // reader inlined for its list, so those are taken in a loop the compiler
  // writes out, each list's place in the record a constant.
  struct SPresentColumns {
    SPresent<NUMBERS> numbers;
    void Find(const int* columns) {
      numbers.count = 0;
      for (int i = 0; i < NUMBERS; ++i)
        if (columns[kNumberColumns[i]] >= 0) numbers.entries[numbers.count++] = {i, columns[kNumberColumns[i]]};
    }
  };
  const SPresentColumns& Present() const { return *m_present; }

 private:
  struct SColumns {
    const ev_base::EvTable* table = nullptr;
    uint64_t load = 0;
    int columns[TASK_COLUMNS] = {};
    SPresentColumns present;
    void Find(const ev_base::EvTable* t) {
      table = t;
      load = GetResTableLoadCount();
      for (int c = 0; c < TASK_COLUMNS; ++c) columns[c] = FindResTableColumn(t, t->GetTitleRow(), kTaskTitles[c]);
      present.Find(columns);
    }
  };
  static const SPresentColumns kNonePresent;
  const int* m_columns = kNoColumns.columns;
  const SPresentColumns* m_present = &kNonePresent;
  const uint32_t* m_cells = nullptr;
  const char* m_content = nullptr;
};
const CTaskRowCells::SPresentColumns CTaskRowCells::kNonePresent{};

// ParseInt of a cell, the plain cells in a few steps.
inline int32_t CellInt(const char* text) {
  int32_t value;
  return PlainCellNumber(text, &value) ? value : ParseInt(text);
}

// Copies n bytes of a piece of a cell and a terminating zero to copy.
// Texts of up to 32 bytes (most expressions) are copied in two moves of a
// fixed size that overlap, never reading or writing past either piece: a
// call to memcpy cost more than the copy.
__attribute__((always_inline)) inline void CopyText(char* copy, const char* begin, size_t n) {
  if (n >= 16 && n <= 32) {
    memcpy(copy, begin, 16);
    memcpy(copy + n - 16, begin + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    memcpy(copy, begin, 8);
    memcpy(copy + n - 8, begin + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    memcpy(copy, begin, 4);
    memcpy(copy + n - 4, begin + n - 4, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) copy[i] = begin[i];
  } else {
    memcpy(copy, begin, n);
  }
  copy[n] = '\0';
}

// Copies a piece of a cell into the store with a terminating zero.
inline STaskText StoreText(const char* begin, size_t n, CTaskListStore& store) {
  char* copy = static_cast<char*>(store.Take(n + 1, 1));
  CopyText(copy, begin, n);
  return STaskText{copy, static_cast<uint32_t>(n)};
}

// The length of the piece of text up to its first NUL, CR, LF or (with
// semicolon ';') semicolon: what strcspn gives for those delimiters. Whole
// aligned 16-byte blocks are read, so a look never crosses into a page the
// text does not reach, though it may read bytes past the NUL in the NUL's
// own block: the address checker would count those, so it is kept out of
// this function. A call to strcspn cost more than the copy of the piece.
#if defined(__SSE2__)
__attribute__((no_sanitize_address)) inline size_t TextPieceLength(const char* text, char semicolon) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(text);
  const char* block = reinterpret_cast<const char*>(at & ~uintptr_t(15));
  const __m128i nul = _mm_setzero_si128();
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i semi = _mm_set1_epi8(semicolon);
  const auto stops = [&](const char* p) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, cr)),
                                                                _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, semi)))));
  };
  unsigned mask = stops(block) >> (at & 15);
  if (mask) return static_cast<size_t>(__builtin_ctz(mask));
  for (;;) {
    block += 16;
    mask = stops(block);
    if (mask) return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(mask));
  }
}
#else
inline size_t TextPieceLength(const char* text, char semicolon) {
  return semicolon == ';' ? strcspn(text, "\n\r;") : strcspn(text, "\n\r");
}
#endif

// AppendTexts past the first piece, whose length n is known.
__attribute__((noinline)) void AppendMoreTexts(const char* text, size_t n, char semicolon, TaskList<STaskText>& out,
                                               CTaskListStore& store) {
  if (!text[n]) {
    out.reserve(store, out.size() + 1);
    out.push_back(store, StoreText(text, n, store));
    return;
  }
  struct SPiece {
    const char* begin;
    size_t n;
  };
  SPiece pieces[16];
  size_t count = 0;
  const auto flush = [&] {
    out.reserve(store, out.size() + count);
    for (size_t i = 0; i < count; ++i) out.push_back(store, StoreText(pieces[i].begin, pieces[i].n, store));
    count = 0;
  };
  for (const char* at = text;;) {
    if (n) {
      if (count == 16) flush();
      pieces[count++] = SPiece{at, n};
    }
    if (!at[n]) break;
    at += n + 1;
    n = TextPieceLength(at, semicolon);
  }
  if (!count) return;
  if (!out.empty()) {
    flush();
    return;
  }
  // An empty list (most cells of several pieces): the items and their texts
  // take their room at once, the texts right after the items.
  size_t bytes = count * sizeof(STaskText);
  for (size_t i = 0; i < count; ++i) bytes += pieces[i].n + 1;
  STaskText* room = static_cast<STaskText*>(store.Take(bytes, alignof(STaskText)));
  char* copy = reinterpret_cast<char*>(room + count);
  for (size_t i = 0; i < count; ++i) {
    CopyText(copy, pieces[i].begin, pieces[i].n);
    room[i] = STaskText{copy, static_cast<uint32_t>(pieces[i].n)};
    copy += pieces[i].n + 1;
  }
  out.PlaceMany(room, count);
}

// Splits at CR, LF and (with semicolon ';') ';' and appends the non-empty
// pieces, each copied into the store with a terminating zero. The list
// grows once for up to 16 pieces. Not for an empty text (the caller passes
// those over). Inlined: most cells are one piece for an empty list, which
// takes the list's room and the text's at once, in a few steps.
__attribute__((always_inline)) inline void AppendTexts(const char* text, char semicolon, TaskList<STaskText>& out,
                                                       CTaskListStore& store) {
  const size_t n = TextPieceLength(text, semicolon);
  if (!text[n] && out.empty()) {
    static_assert(sizeof(STaskText) % 8 == 0 && alignof(STaskText) <= 8, "the text follows the item, aligned");
    STaskText* room = static_cast<STaskText*>(store.Take(sizeof(STaskText) + n + 1, alignof(STaskText)));
    char* copy = reinterpret_cast<char*>(room + 1);
    CopyText(copy, text, n);
    out.PlaceOne(room, STaskText{copy, static_cast<uint32_t>(n)});
    return;
  }
  AppendMoreTexts(text, n, semicolon, out, store);
}

// Each non-empty piece between ";" read as a decimal integer (its leading
// digits; none give 0), straight from the cell: the reader stops at the
// piece's ";" at the latest, so the rest of the piece is passed over from
// where it stopped. Pieces of at most nine digits and nothing else (most
// of them) are read here in a few steps; from the first other piece on the
// full reader goes on. Not for an empty text (the caller passes those over).
// Inlined: most cells hold one or two numbers, and the call's own steps
// cost about as much as reading them.
__attribute__((always_inline)) inline void AppendInts(const char* text, TaskList<int32_t>& out, CTaskListStore& store) {
  const char* at = text;
  for (;;) {
    uint32_t v;
    const int n = LeadingDigits(at, &v);
    const char stop = at[n];
    if (n == 0 || (stop != ';' && stop != '\0')) break;
    out.push_back(store, static_cast<int32_t>(v));
    if (!stop) return;
    at += n + 1;
    while (*at == ';') ++at;
    if (!*at) return;
  }
  while (*at) {
    if (*at == ';') {
      ++at;
      continue;
    }
    char* stop;
    const long long value = CellStrtol(at, &stop);
    out.push_back(store, value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value));
    at = stop;
    while (*at && *at != ';') ++at;
  }
}

void FreeList(TaskList<EvTaskExpr*>& list) {
  for (EvTaskExpr* expr : list)
    if (expr && g_pGameExpression) g_pGameExpression->FreeExpr(expr);
  list.clear();
}

bool DataError(const char* check) {
  if (ev_base::EvLog* log = RootLog()) log->Error("Task table data error: %s\n", check);
  return false;
}

}  // namespace

int32_t TaskPartyCode(const char* text) {
  for (int32_t i = 0; i < 6; ++i)
    if (text && strcmp(text, kPartyCodes[i]) == 0) return i;
  return -1;
}

STaskInfo::STaskInfo()
    : id(0),
      force(0),
      group(0),
      preTask(nullptr),
      nextTask(nullptr),
      serialHead(false),
      periodOpen(false),
      periodKind(0),
      curPeriod(0),
      lev(0),
      dif(0),
      oneOff(false),
      dayNum(0),
      dayRate(0),
      teamShared(0),
      acceptMinLev(0),
      acceptMaxLev(0),
      acceptParty(0),
      acceptFaction(0),
      timeLimit(0),
      ultraCoordX(0),
      ultraCoordY(0),
      relatedType(0),
      relatedNpcId(0),
      relatedNpcNum(0),
      questInfo{0, 0, 0},
      acceptNpc(0),
      finishNpc(0),
      teamAccept(0),
      mask(0) {}

CTaskHeldExpressions::~CTaskHeldExpressions() {
  for (EvTaskExpr** block : m_blocks) delete[] block;
}

void CTaskHeldExpressions::Grow() {
  m_blocks.reserve(m_blocks.size() + 1);
  m_at = new EvTaskExpr*[BLOCK];
  m_blocks.push_back(m_at);
  m_end = m_at + BLOCK;
}

void CTaskHeldExpressions::LetGo(size_t at, size_t count) {
  for (size_t i = at; i < at + count; ++i) m_blocks[i / BLOCK][i % BLOCK] = nullptr;
}

CTaskListStore::~CTaskListStore() {
  while (m_blocks) {
    SBlock* next = m_blocks->next;
    ::operator delete(static_cast<void*>(m_blocks));
    m_blocks = next;
  }
}

void* CTaskListStore::TakeText(size_t bytes) {
  if (bytes <= static_cast<size_t>(m_end - m_at)) return Take(bytes, 1);
  if (bytes > ~static_cast<size_t>(0) - sizeof(SBlock)) throw std::bad_alloc();
  SBlock* block = static_cast<SBlock*>(::operator new(sizeof(SBlock) + bytes));
  block->next = m_blocks;
  m_blocks = block;
  return block + 1;
}

void* CTaskListStore::TakeMore(size_t bytes, size_t align) {
  // What is left of the current block stays unused: only a row larger than
  // the block inside the record gets here.
  // The block ends at a multiple of GRAIN, as every take leaves the room.
  const size_t most = ~static_cast<size_t>(0) - sizeof(SBlock) - 2 * GRAIN - align;
  if (bytes > most) throw std::bad_alloc();
  size_t size = (sizeof(SBlock) + align + bytes + (GRAIN - 1)) & ~static_cast<size_t>(GRAIN - 1);
  if (size < MORE) size = MORE;
  SBlock* block = static_cast<SBlock*>(::operator new(size));
  block->next = m_blocks;
  m_blocks = block;
  m_at = reinterpret_cast<char*>(block + 1);
  m_end = reinterpret_cast<char*>(block) + size;
  return Take(bytes, align);
}

void STaskInfo::SetText(STaskText& field, const char* text) {
  // An empty text takes no room.
  const size_t n = strlen(text);
  if (!n) {
    field = STaskText();
    return;
  }
  char* copy = static_cast<char*>(lists.TakeText(n + 1));
  memcpy(copy, text, n + 1);
  field = STaskText{copy, static_cast<uint32_t>(n)};
}

std::ostream& operator<<(std::ostream& out, const STaskText& text) { return out << text.str(); }

STaskInfo::~STaskInfo() {
  // Records are ended one after another in their blocks: the head of the
  // place after the next, which its end reads, is asked for now (a hint
  // only, which never faults, also past the end of a block).
  static_assert(offsetof(STaskInfo, lists) + sizeof(void*) <= 64, "a record's end reads its first 64 bytes");
  const char* const ahead = reinterpret_cast<const char*>(this + 2);
  __builtin_prefetch(ahead);
  __builtin_prefetch(ahead + 63);
  if (heldByTable) return;
  CGameExpression* const expressions = g_pGameExpression;
  if (!expressions) return;
  // List by list in the members' order, each walk written out: a loop over
  // a table of the members read each list's place from the table first.
  const auto end = [expressions](const TaskList<EvTaskExpr*>& list) __attribute__((always_inline)) {
    for (EvTaskExpr* expr : list)
      if (expr) expressions->FreeExpr(expr);
  };
  end(acceptReqExpr);
  end(acceptExeExpr);
  end(finishReqExpr);
  end(finishReq1Expr);
  end(finishExeExpr);
  end(rewardFixExpr);
  end(rewardFixExpExpr);
  end(rewardSelectExpr);
  end(cancelExeExpr);
  for (const STaskPartyReward& reward : partyRewardExpr)
    if (reward.expr) expressions->FreeExpr(reward.expr);
}

namespace {

// AnalyseString through the expression manager the caller found: a row
// compiles several lists, most of one text (inlined for that).
// Each expression made is also added to held when there is one.
__attribute__((always_inline)) inline void CompileTexts(CGameExpression* expressions, const TaskList<STaskText>& texts,
                                                        TaskList<EvTaskExpr*>& compiled, CTaskListStore& store,
                                                        CTaskHeldExpressions* held) {
  compiled.reserve(store, compiled.size() + texts.size());
  for (const STaskText& text : texts) {
    // The length is known: the compiler need not look for the end.
    EvTaskExpr* expr = expressions->EvExprManager::Compile(text.data(), text.data() + text.size());
    if (expr) {
      compiled.push_back(store, expr);
      if (held) held->push_back(expr);
      continue;
    }
    // The client leaves the diagnostics of the designers' texts to the server.
    CGameWorld* world = GetGameWorld();
    if (!(world && world->IsClient()))
      if (ev_base::EvLog* log = RootLog()) log->Error("task table AnalyseString error: %s\n", expressions->GetLastError());
  }
}

// The parts of a row that few rows have, out of the row reader's own code:
// kept small, the reader stays in the instruction cache beside the
// expression compiler it calls for every row.
__attribute__((noinline, cold)) void ReadOverlayTexts(const CTaskRowCells& cell, STaskInfo* t) {
  // The seven texts take their room at once: a row's texts longer than the
  // store's free room get one block of their own size.
  static const ETaskColumn kColumns[] = {TC_NAME,         TC_DESC,        TC_TALK_PRE,  TC_TALK_ACCEPT,
                                         TC_TALK_DOING,   TC_TALK_FINISH, TC_TALK_FAILED};
  static STaskText STaskInfo::*const kFields[] = {&STaskInfo::name,       &STaskInfo::desc,       &STaskInfo::talkPre,
                                                  &STaskInfo::talkAccept, &STaskInfo::talkDoing,  &STaskInfo::talkFinish,
                                                  &STaskInfo::talkFailed};
  const char* texts[7];
  size_t lengths[7];
  size_t total = 0;
  for (int i = 0; i < 7; ++i) {
    texts[i] = cell[kColumns[i]];
    lengths[i] = strlen(texts[i]);
    if (lengths[i]) total += lengths[i] + 1;
  }
  char* room = total ? static_cast<char*>(t->lists.TakeText(total)) : nullptr;
  for (int i = 0; i < 7; ++i) {
    // An empty text takes no room.
    if (!lengths[i]) {
      t->*kFields[i] = STaskText();
      continue;
    }
    memcpy(room, texts[i], lengths[i]);
    room[lengths[i]] = '\0';
    t->*kFields[i] = STaskText{room, static_cast<uint32_t>(lengths[i])};
    room += lengths[i] + 1;
  }
}

__attribute__((noinline)) bool ReadQuestInfo(const char* text, STaskInfo* t, ev_base::EvLog* log) {
  std::vector<int> values;
  EvStrSplitInt(text, "; ,", values, false);
  if (values.size() < 3) {
    if (log)
      log->Error("TASK %s, %d:\"Load quest-task %s failed, the quest_info %s\"\n", __FILE__, __LINE__,
                 t->name.c_str(), text);
    return false;
  }
  for (int i = 0; i < 3; ++i) t->questInfo[i] = values[i];
  return true;
}

__attribute__((noinline)) bool ReadPartyRewards(STaskInfo* t, ev_base::EvLog* log, CTaskHeldExpressions& held) {
  for (const STaskPartyReward& reward : t->partyRewardExpr)
    if (reward.expr) GetGameExpression()->FreeExpr(reward.expr);
  t->partyRewardExpr.clear();
  held.LetGo(t->partyHeldAt, t->partyHeldCount);
  t->partyHeldAt = static_cast<uint32_t>(held.size());
  t->partyHeldCount = 0;
  for (const STaskText& line : t->partyReward) {
    std::vector<std::string> pieces;
    EvStrSplit(line.c_str(), ";", pieces, true);
    const int32_t code = pieces.size() == 2 ? TaskPartyCode(pieces[0].c_str()) : -1;
    if (code < 0) {
      if (log) log->Error("[%d] task partyReward error\n", t->id);
      return false;
    }
    CGameExpression* expressions = GetGameExpression();
    EvTaskExpr* expr = expressions->EvExprManager::Compile(pieces[1].c_str(), nullptr);
    if (!expr) {
      if (log) {
        log->Error("[%d] task partyReward error\n", t->id);
        log->Error("task table AnalyseString error: %s\n", expressions->GetLastError());
      }
      continue;
    }
    t->partyRewardExpr.push_back(t->lists, STaskPartyReward{code, expr});
    held.push_back(expr);
    ++t->partyHeldCount;
  }
  return true;
}

}  // namespace

bool AnalyseString(const TaskList<STaskText>& texts, TaskList<EvTaskExpr*>& compiled, CTaskListStore& store) {
  CompileTexts(GetGameExpression(), texts, compiled, store, nullptr);
  return true;
}

bool CGameResTableTask::ReadRow(const EvTableRow& row, STaskInfo* t, bool overlay) {
  const CTaskRowCells cell(row);
  if (overlay) {
    ReadOverlayTexts(cell, t);
    return true;
  }
  // Whatever this row compiles, the table holds and gives back.
  t->heldByTable = true;
  ev_base::EvLog* log = RootLog();
  // A fresh table's first row: the index and the load order are made room
  // for every line at once instead of growing through the load, which
  // rehashed the index some ten times.
  if (m_loadOrder.empty() && m_idIndex.empty() && row.m_pTable) {
    const size_t lines = static_cast<size_t>(std::max(row.m_pTable->GetLineCount(), 0));
    m_idIndex.reserve(lines);
    m_loadOrder.reserve(lines);
    m_compileQueue.reserve(std::min<size_t>(lines, COMPILE_BATCH));
  }
  // The plain number cells, read in one loop (reading has no effects; the
  // fields are set below in their order, so a failing row leaves a repeated
  // id's record as it always did). A title the table lacks reads as 0.
  const CTaskRowCells::SPresentColumns& present = cell.Present();
  int32_t number[NUMBERS] = {};
  for (int k = 0; k < present.numbers.count; ++k)
    number[present.numbers.entries[k].index] = CellInt(cell.At(present.numbers.entries[k].column));
  // 1. The id: the finished-task bitset of a user has 4096 bits.
  t->id = number[N_ID];
  if (static_cast<uint32_t>(t->id) >= MAX_TASK_ID) {
    CompileQueued();
    return DataError("data.id<4096");
  }
  // 2. The expression texts.
  {
#pragma GCC unroll 9
    for (int i = 0; i < TEXT_COLUMNS; ++i) {
      const char* text = cell[kTextColumns[i].column];
      if (*text) AppendTexts(text, ';', t->*kTextColumns[i].list, t->lists);
    }
    const char* party = cell[TC_PARTY_REWARD];
    if (*party) AppendTexts(party, '\n', t->partyReward, t->lists);
  }
  // 3. The group; the group index takes the record once the row is read.
  t->group = number[N_GROUP];
  // 4.
  if (t->rewardSelect.size() > MAX_TASK_SELECT_REWARD) {
    CompileQueued();
    if (log) log->Info("max sel reward %d > %d\n", static_cast<int>(t->rewardSelect.size()), int(MAX_TASK_SELECT_REWARD));
    return false;
  }
  // 5.-7.
  t->acceptNpc = 0;
  t->finishNpc = 0;
  t->teamAccept = number[N_TEAM_ACCEPT];
  t->mask = number[N_MASK];
  t->force = number[N_FORCE];
  t->lev = number[N_LEV];
  t->dif = number[N_DIF];
  switch (static_cast<uint8_t>(number[N_PERIOD_TYPE])) {
    case 0:
      t->periodKind = 0;
      t->oneOff = false;
      break;
    case 1:
      t->periodKind = 0;
      t->oneOff = true;
      break;
    case 3:
      t->periodKind = TASK_PERIOD_KIND;
      t->oneOff = true;
      break;
    default:
      break;
  }
  t->dayNum = number[N_DAY_NUM];
  t->dayRate = static_cast<int32_t>(ParseDouble(cell[TC_DAY_RATE]));
  t->teamShared = number[N_TEAM_SHARED];
  t->acceptMinLev = number[N_ACCEPT_MIN_LEV];
  t->acceptMaxLev = number[N_ACCEPT_MAX_LEV];
  // 8.
  const char* party = cell[TC_ACCEPT_PARTY];
  if (strcmp(party, "all") == 0) {
    t->acceptParty = TASK_PARTY_ALL;
  } else {
    t->acceptParty = TaskPartyCode(party);
    if (t->acceptParty < 0) {
      CompileQueued();
      return false;
    }
  }
  // 9.
  t->acceptFaction = number[N_ACCEPT_FACTION];
  if (static_cast<uint32_t>(t->acceptFaction) > 2) {
    CompileQueued();
    return DataError("data.acceptFaction>=FACTION_XIAN && data.acceptFaction<=MAX_FACTION");
  }
  // 10.
  t->timeLimit = number[N_TIME_LIMIT];
  t->relatedType = number[N_RELATED_TYPE];
  t->relatedNpcId = number[N_RELATED_NPCID];
  t->relatedNpcNum = number[N_RELATED_NPCNUM];
  // 11. A quest task needs its three parameters.
  if (t->relatedType == 5) {
    CompileQueued();
    if (!ReadQuestInfo(cell[TC_QUEST_INFO], t, log)) return false;
  }
  // 12.
  {
#pragma GCC unroll 8
    for (int i = 0; i < INT_COLUMNS; ++i) {
      const char* text = cell[kIntColumns[i].column];
      if (*text) AppendInts(text, t->*kIntColumns[i].list, t->lists);
    }
    // Each non-empty piece between ";" read in place: no number reader
    // goes past a ";".
    for (const char* at = cell[TC_ITEM_DROP_RATE]; *at;) {
      if (*at == ';') {
        ++at;
        continue;
      }
      // The reader stops inside the piece; the rest of it is passed over.
      const char* stop;
      t->itemDropRate.push_back(t->lists, static_cast<float>(ParseDouble(at, &stop)));
      for (at = stop; *at && *at != ';';) ++at;
    }
    const char* dropNum = cell[TC_ITEM_DROP_NUM];
    if (*dropNum) AppendInts(dropNum, t->itemDropNum, t->lists);
  }
  // 13. The paired lists.
  if (t->killNpcId.size() != t->killNpcNum.size()) {
    CompileQueued();
    if (log) log->Info("[%d] kill npc id != kill npc num \n", t->id);
    return false;
  }
  if (t->getItemId.size() != t->getItemNum.size()) {
    CompileQueued();
    if (log) log->Info("[%d] get item id != get item num\n", t->id);
    return false;
  }
  if (t->useItemId.size() != t->useItemNum.size()) {
    CompileQueued();
    if (log) log->Info("[%d] use item id != use item num\n", t->id);
    return false;
  }
  const size_t drops = t->itemDropNpcId.size();
  if (t->itemDropId.size() != drops || t->itemDropRate.size() != drops || t->itemDropNum.size() != drops) {
    CompileQueued();
    if (log) log->Info("[%d] itemDropId != itemDropRate != itemDropNum\n", t->id);
    return false;
  }
  // 14. Compiled with the rows after it, in the rows' order (see
  // CompileQueued).
  m_compileQueue.push_back(t);
  if (m_compileQueue.size() >= COMPILE_BATCH) CompileQueued();
  // 15.
  {
    // Exactly two parts set the point. A part starts the text and follows
    // each ";" but one that ends it; each is read in place.
    int coords[2] = {0, 0};
    int parts = 0;
    for (const char* at = cell[TC_ULTRA_COORD];;) {
      // A part of at most nine digits and nothing else (most of them) is
      // read and passed in one walk.
      uint32_t v;
      const int n = LeadingDigits(at, &v);
      if (n > 0 && (at[n] == ';' || at[n] == '\0')) {
        if (parts < 2) coords[parts] = static_cast<int>(v);
        at += n;
      } else {
        if (parts < 2) coords[parts] = CellAtoi(at);
        while (*at && *at != ';') ++at;
      }
      ++parts;
      if (!*at || !at[1]) break;
      ++at;
    }
    if (parts == 2) {
      t->ultraCoordX = coords[0];
      t->ultraCoordY = coords[1];
    }
  }
  // 16. Party rewards: "code;expression" per line.
  if (!t->partyRewardExpr.empty() || !t->partyReward.empty()) {
    // Compiled after the row's own lists, as they always were.
    CompileQueued();
    if (!ReadPartyRewards(t, log, m_compiled)) return false;
  }
  // 17. A row that failed above left no pointer in the group index: the
  // record of a new row is ended with it and its place serves the next.
  if (t->group != 0) s_groups[t->group].push_back(t);
  m_loadOrder.push_back(t);
  return true;
}

namespace {

// Asks the caches for the parts of a record that compiling its texts reads
// and writes: the compiled lists, the text lists and the head of its store.
inline void LookAheadTexts(const STaskInfo* t) {
  const auto ask = [](const void* from, const void* to) {
    for (const char* p = static_cast<const char*>(from); p < static_cast<const char*>(to); p += 64)
      __builtin_prefetch(p, 1);
  };
  ask(&t->acceptReqExpr, &t->group);
  ask(&t->acceptReq, &t->partyReward + 1);
  ask(&t->lists, reinterpret_cast<const char*>(&t->lists) + 384);
}

}  // namespace

void CGameResTableTask::CompileQueued() const {
  if (m_compileQueue.empty()) return;
  // Only what a row adds is compiled: a repeated id grows its lists.
  struct SPair {
    TaskList<STaskText> STaskInfo::*texts;
    TaskList<EvTaskExpr*> STaskInfo::*compiled;
  };
  static constexpr SPair kPairs[] = {
      {&STaskInfo::acceptReq, &STaskInfo::acceptReqExpr},       {&STaskInfo::acceptExe, &STaskInfo::acceptExeExpr},
      {&STaskInfo::finishReq, &STaskInfo::finishReqExpr},       {&STaskInfo::finishReq1, &STaskInfo::finishReq1Expr},
      {&STaskInfo::finishExe, &STaskInfo::finishExeExpr},       {&STaskInfo::rewardFix, &STaskInfo::rewardFixExpr},
      {&STaskInfo::rewardFixExp, &STaskInfo::rewardFixExpExpr}, {&STaskInfo::rewardSelect, &STaskInfo::rewardSelectExpr},
      {&STaskInfo::cancelExe, &STaskInfo::cancelExeExpr}};
  CGameExpression* expressions = GetGameExpression();
  for (size_t k = 0; k < m_compileQueue.size(); ++k) {
    STaskInfo* t = m_compileQueue[k];
    // The rows of a run were read a while ago: the next record's lists and
    // the first of its texts are asked for while this one compiles.
    if (k + 1 < m_compileQueue.size()) LookAheadTexts(m_compileQueue[k + 1]);
    // A repeated id compiles its grown lists again: the expressions of its
    // last run are given back below, list by list, as they always were.
    m_compiled.LetGo(t->heldAt, t->heldCount);
    const size_t at = m_compiled.size();
    // Unrolled: each list's place in the record is then a constant.
#pragma GCC unroll 9
    for (const SPair& p : kPairs) {
      const TaskList<STaskText>& texts = t->*p.texts;
      TaskList<EvTaskExpr*>& compiled = t->*p.compiled;
      if (!compiled.empty())
        FreeList(compiled);
      else if (texts.empty())
        continue;
      CompileTexts(expressions, texts, compiled, t->lists, &m_compiled);
    }
    t->heldAt = static_cast<uint32_t>(at);
    t->heldCount = static_cast<uint32_t>(m_compiled.size() - at);
  }
  m_compileQueue.clear();
}

void* CGameResTableTask::FindRecordById(int32_t id) const {
  STaskInfo* found = Find(id);
  // A repeated id: its earlier rows are compiled before anything of this
  // row is logged or read.
  if (found) CompileQueued();
  return found;
}

void* CGameResTableTask::FindRecordByStrId(const std::string& key) const {
  STaskInfo* found = FindByStrId(key);
  if (found) CompileQueued();
  return found;
}

CGameResTableTask::~CGameResTableTask() {
  // In the order they were made, as a plain loop that makes and frees them
  // gives them back.
  if (CGameExpression* const expressions = g_pGameExpression)
    m_compiled.ForEach([expressions](EvTaskExpr* expr) { expressions->FreeExpr(expr); });
  // The base class would delete each record on its own; the blocks end them.
  m_idIndex.clear();
  m_strIndex.clear();
  // In the rows' order: each reads only the head of its record.
  m_records.DestroyAll(CRecordBlocks<STaskInfo>::OLDEST_FIRST);
}

void CGameResTableTask::GiveBackCompiled(STaskInfo* t) {
  // In the order the record's end gave them back.
  for (TaskList<EvTaskExpr*> STaskInfo::*list :
       {&STaskInfo::acceptReqExpr, &STaskInfo::acceptExeExpr, &STaskInfo::finishReqExpr, &STaskInfo::finishReq1Expr,
        &STaskInfo::finishExeExpr, &STaskInfo::rewardFixExpr, &STaskInfo::rewardFixExpExpr,
        &STaskInfo::rewardSelectExpr, &STaskInfo::cancelExeExpr})
    FreeList(t->*list);
  for (const STaskPartyReward& reward : t->partyRewardExpr)
    if (reward.expr && g_pGameExpression) g_pGameExpression->FreeExpr(reward.expr);
  t->partyRewardExpr.clear();
  m_compiled.LetGo(t->heldAt, t->heldCount);
  m_compiled.LetGo(t->partyHeldAt, t->partyHeldCount);
  t->heldCount = t->partyHeldCount = 0;
}

void* CGameResTableTask::NewRecord() {
  return m_records.NewAskingAhead();
}

void CGameResTableTask::DeleteRecord(void* record) {
  // Only a new record whose row failed gets here; its place serves the next.
  // What it compiled goes back now, as its end gave it back.
  STaskInfo* t = static_cast<STaskInfo*>(record);
  GiveBackCompiled(t);
  m_records.Delete(t);
}

CGameResTableTask* GetTaskTable() { return s_pTaskTable; }

void SetTaskTable(CGameResTableTask* table) {
  if (table == s_pTaskTable) return;
  // The group index points into the old table's records: it goes with them,
  // so that a look-up after the table is gone never reaches a freed record.
  if (s_pTaskTable) s_groups.clear();
  delete s_pTaskTable;
  s_pTaskTable = table;
}

STaskInfo* GetTaskInfo(int32_t id) { return s_pTaskTable ? s_pTaskTable->Find(id) : nullptr; }

void GetGroupTasks(int32_t groupId, std::vector<STaskInfo*>& out) {
  auto it = s_groups.find(groupId);
  if (it != s_groups.end()) out = it->second;
}

void ClearTaskGroups() { s_groups.clear(); }

int32_t GetItemNeedNum(const STaskInfo* task, int32_t itemId) {
  if (!task) return 0;
  for (size_t i = 0; i < task->getItemId.size() && i < task->getItemNum.size(); ++i)
    if (task->getItemId[i] == itemId) return task->getItemNum[i];
  return 0;
}
