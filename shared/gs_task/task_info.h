// The task table: one STaskInfo per task, read from "task/task.csv" and its
// localised files when the task system starts. A row carries the texts, the
// accept and finish conditions as expression texts (compiled by the load
// that reads them) and as kill, collect and use lists, the rewards, the period and
// serial-chain links and the NPCs that give and take the task. A row that
// breaks a data rule fails the row and so the whole load; expression texts
// that do not compile are only dropped. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "base/data/ev_expression.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/record_blocks.h"

typedef ev_base::ev_expr::EvExprInst EvTaskExpr;

enum {
  MAX_TASK_ID = 4096,         // ids are below this: the finished bitset has as many bits
  MAX_TASK_SELECT_REWARD = 3,  // entries of "reward_select"
  TASK_PARTY_ALL = 6,          // "accept_party" of "all": any party
  TASK_PERIOD_KIND = 3,        // "period_type" of a period task
};

// Party codes of "accept_party" and "party_reward": "xl" 0 ... "szr" 5; -1
// for any other text ("all" is not one of them).
int32_t TaskPartyCode(const char* text);

struct STaskPartyReward {
  int32_t party;
  EvTaskExpr* expr;
};

// The memory of one record's lists and list texts. A usual row's fit the
// block inside the record; a row that outgrows it takes blocks from the
// heap, freed with the record. Nothing taken is given back before then: a
// list that grows moves and leaves its old place unused, which only a
// repeated id does. A row otherwise cost an allocation per list and per
// long text, more than the rest of its reading.
class CTaskListStore {
 public:
  CTaskListStore() : m_at(m_first), m_end(m_first + FIRST) {}
  ~CTaskListStore();
  CTaskListStore(const CTaskListStore&) = delete;
  CTaskListStore& operator=(const CTaskListStore&) = delete;

  // Room for the bytes at the alignment (a power of two). Inlined: a row
  // takes room some thirty times, and with the alignment known at the call
  // a take is a few steps. The free room starts at a multiple of GRAIN, so
  // a take at an alignment up to GRAIN (every list's and text's) needs no
  // rounding of its start. The bytes are far below the address space's
  // size (a list's room or a text of a cell), so their rounding never wraps.
  __attribute__((always_inline)) void* Take(size_t bytes, size_t align) {
    const size_t rounded = (bytes + (GRAIN - 1)) & ~static_cast<size_t>(GRAIN - 1);
    if (align <= GRAIN) {
      if (rounded <= static_cast<size_t>(m_end - m_at)) {
        char* const at = m_at;
        m_at = at + rounded;
        return at;
      }
      return TakeMore(bytes, align);
    }
    const uintptr_t at = (reinterpret_cast<uintptr_t>(m_at) + (align - 1)) & ~static_cast<uintptr_t>(align - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_end);
    if (at <= end && rounded <= end - at) {
      m_at = reinterpret_cast<char*>(at + rounded);
      return reinterpret_cast<void*>(at);
    }
    return TakeMore(bytes, align);
  }
  // Room for bytes of text (no alignment) that a row takes once: when the
  // free room is too small it comes from a block of its own size, and the
  // free room stays for the lists.
  void* TakeText(size_t bytes);

 private:
  enum { FIRST = 512, MORE = 2048, GRAIN = 8 };
  struct SBlock {
    SBlock* next;
  };
  void* TakeMore(size_t bytes, size_t align);

  // The blocks first: ending a record reads them beside its other heap
  // parts.
  SBlock* m_blocks = nullptr;
  char* m_at;
  char* m_end;
  alignas(GRAIN) char m_first[FIRST];
};

// A text of a record, held in the record's store with a terminating zero
// (an empty one may point at a literal "" instead).
struct STaskText {
  const char* text = "";
  uint32_t length = 0;

  const char* c_str() const { return text; }
  const char* data() const { return text; }
  size_t size() const { return length; }
  bool empty() const { return length == 0; }
  std::string str() const { return std::string(text, length); }
};

inline bool operator==(const STaskText& a, const std::string& b) {
  return a.length == b.size() && memcmp(a.text, b.data(), a.length) == 0;
}
inline bool operator==(const std::string& a, const STaskText& b) { return b == a; }
inline bool operator!=(const STaskText& a, const std::string& b) { return !(a == b); }
inline bool operator!=(const std::string& a, const STaskText& b) { return !(b == a); }
std::ostream& operator<<(std::ostream& out, const STaskText& text);

// A list of a record, its items in the record's store. Read like a vector;
// added to only through the store of the record that holds it.
template <class T>
class TaskList {
  static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                "the items are moved by their bytes and never destroyed");

 public:
  typedef T value_type;
  typedef const T* iterator;
  typedef const T* const_iterator;

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const T* data() const { return m_data; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_size; }
  const T& operator[](size_t i) const { return m_data[i]; }
  const T& front() const { return m_data[0]; }
  const T& back() const { return m_data[m_size - 1]; }

  // Keeps the room: a list read again grows in place.
  void clear() { m_size = 0; }
  // Makes an empty list hold the one item, at room for exactly one item
  // taken from the store of the record that holds the list.
  void PlaceOne(T* room, const T& item) {
    *room = item;
    m_data = room;
    m_size = 1;
    m_capacity = 1;
  }
  // Makes an empty list hold the n items already written at room, which
  // has room for exactly those items.
  void PlaceMany(T* room, size_t n) {
    m_data = room;
    m_size = static_cast<uint32_t>(n);
    m_capacity = static_cast<uint32_t>(n);
  }
  void reserve(CTaskListStore& store, size_t n) {
    if (n > m_capacity) MoveTo(store, n);
  }
  __attribute__((always_inline)) void push_back(CTaskListStore& store, const T& item) {
    if (m_size == m_capacity) MoveTo(store, m_capacity ? 2 * static_cast<size_t>(m_capacity) : 2);
    m_data[m_size++] = item;
  }

 private:
  __attribute__((always_inline)) void MoveTo(CTaskListStore& store, size_t n) {
    T* room = static_cast<T*>(store.Take(n * sizeof(T), alignof(T)));
    if (m_size) memcpy(static_cast<void*>(room), static_cast<const void*>(m_data), m_size * sizeof(T));
    m_data = room;
    m_capacity = static_cast<uint32_t>(n);
  }

  T* m_data = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
};

// A list holds what a vector holds: the same items in the same order.
template <class T, class U>
bool operator==(const TaskList<T>& a, const std::vector<U>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}
template <class T, class U>
bool operator==(const std::vector<U>& a, const TaskList<T>& b) {
  return b == a;
}
template <class T, class U>
bool operator!=(const TaskList<T>& a, const std::vector<U>& b) {
  return !(a == b);
}
template <class T, class U>
bool operator!=(const std::vector<U>& a, const TaskList<T>& b) {
  return !(b == a);
}

struct STaskInfo {
  STaskInfo();
  // Frees every compiled expression through the expression manager, unless
  // the table that read the record gives them back (heldByTable).
  ~STaskInfo();
  STaskInfo(const STaskInfo&) = delete;
  STaskInfo& operator=(const STaskInfo&) = delete;

  bool IsOneOffTask() const { return oneOff && periodKind == 0; }
  bool IsPeriodTask() const { return periodKind == TASK_PERIOD_KIND; }
  bool IsDailyTask() const { return !oneOff && (dayNum != 0 || dayRate != 0); }
  STaskInfo* GetPreTask() const { return preTask; }
  STaskInfo* GetNextTask() const { return nextTask; }
  bool IsSerialHead() const { return serialHead; }
  // No next task, or the next one is a serial head or the task itself.
  bool IsLastOfChain() const { return !nextTask || nextTask->serialHead || nextTask == this; }
  // False only for a period task whose period is closed.
  bool IsTaskActive() const { return !IsPeriodTask() || periodOpen; }
  // Sets one of the record's texts (name ... talkFailed) to a copy of the
  // text up to its NUL, held in the record's store.
  void SetText(STaskText& field, const char* text);

  // What ending a record of a table reads lies first, in its first 64
  // bytes: the table gives back the compiled expressions itself, so ending
  // its records reads one line of each.
  std::vector<int32_t> acceptNpcList, finishNpcList;
  // The table that read the record holds its compiled expressions (in the
  // order it made them) and gives them back; the record's end leaves them.
  bool heldByTable = false;
  // Holds the TaskList items and texts of the record.
  CTaskListStore lists;
  int32_t id;
  int32_t force;
  TaskList<EvTaskExpr*> acceptReqExpr, acceptExeExpr, finishReqExpr, finishReq1Expr, finishExeExpr, rewardFixExpr,
      rewardFixExpExpr, rewardSelectExpr, cancelExeExpr;
  TaskList<STaskPartyReward> partyRewardExpr;
  // Where the table holds the expressions of the compiled lists and of the
  // party rewards (each made in one run): a repeated id that compiles them
  // again, or a failed new row, lets go of those places.
  uint32_t heldAt = 0, heldCount = 0;
  uint32_t partyHeldAt = 0, partyHeldCount = 0;
  int32_t group;
  STaskInfo* preTask;
  STaskInfo* nextTask;
  // The language overlay's texts, held in the store: a record ends without
  // looking at them.
  STaskText name;
  STaskText desc;
  STaskText talkPre, talkAccept, talkDoing, talkFinish, talkFailed;
  bool serialHead;
  bool periodOpen;
  uint8_t periodKind;
  int32_t curPeriod;
  TaskList<STaskText> acceptReq, acceptExe, finishReq, finishReq1, finishExe, rewardFix, rewardFixExp, rewardSelect,
      cancelExe, partyReward;
  int32_t lev;
  int32_t dif;
  bool oneOff;
  int32_t dayNum;
  int32_t dayRate;
  int32_t teamShared;
  int32_t acceptMinLev;
  int32_t acceptMaxLev;
  int32_t acceptParty;
  int32_t acceptFaction;
  int32_t timeLimit;
  TaskList<int32_t> killNpcId, killNpcNum;
  TaskList<int32_t> useItemId, useItemNum;
  TaskList<int32_t> getItemId, getItemNum;
  int32_t ultraCoordX, ultraCoordY;
  int32_t relatedType;
  int32_t relatedNpcId;
  int32_t relatedNpcNum;
  int32_t questInfo[3];
  TaskList<int32_t> itemDropNpcId, itemDropId;
  TaskList<float> itemDropRate;
  TaskList<int32_t> itemDropNum;
  int32_t acceptNpc;
  int32_t finishNpc;
  int32_t teamAccept;
  int32_t mask;
};

// The expressions a table compiled, in the order made, in blocks that never
// move: adding one is a store, and the list never copies itself as a vector
// that grows does. Places are numbered from 0 in that order.
class CTaskHeldExpressions {
 public:
  CTaskHeldExpressions() = default;
  ~CTaskHeldExpressions();
  CTaskHeldExpressions(const CTaskHeldExpressions&) = delete;
  CTaskHeldExpressions& operator=(const CTaskHeldExpressions&) = delete;

  size_t size() const { return m_blocks.size() * BLOCK - static_cast<size_t>(m_end - m_at); }
  __attribute__((always_inline)) void push_back(EvTaskExpr* expr) {
    if (m_at == m_end) Grow();
    *m_at++ = expr;
  }
  // Nulls the count places from at (all below size()).
  void LetGo(size_t at, size_t count);
  // Calls f with each expression not let go, in their order.
  template <class F>
  void ForEach(F f) const {
    const size_t n = size();
    for (size_t b = 0; b < m_blocks.size(); ++b) {
      EvTaskExpr* const* block = m_blocks[b];
      const size_t end = b + 1 < m_blocks.size() ? size_t(BLOCK) : n - b * BLOCK;
      for (size_t i = 0; i < end; ++i)
        if (block[i]) f(block[i]);
    }
  }

 private:
  enum { BLOCK = 2048 };
  void Grow();

  std::vector<EvTaskExpr**> m_blocks;
  EvTaskExpr** m_at = nullptr;
  EvTaskExpr** m_end = nullptr;
};

// Follows a chain of tasks along nextTask as far as it goes: to a task with
// no next one, or whose next one is a serial head or itself. Links that loop
// with no serial head in the loop (the loader refuses them) end the walk once
// it has gone round instead of walking forever: it stops on coming back to
// its first task or to a mark it moves ahead at doubling distances.
class CTaskChainWalk {
 public:
  explicit CTaskChainWalk(STaskInfo* first) : m_cur(first), m_first(first), m_mark(first) {}
  STaskInfo* Get() const { return m_cur; }
  // Moves to the next task of the chain; false at the chain's end.
  bool Next() {
    if (m_cur->IsLastOfChain()) return false;
    m_cur = m_cur->nextTask;
    if (m_cur == m_first || m_cur == m_mark) return false;
    if (++m_steps == m_reach) {
      m_mark = m_cur;
      m_steps = 0;
      m_reach *= 2;
    }
    return true;
  }

 private:
  STaskInfo* m_cur;
  STaskInfo* m_first;
  STaskInfo* m_mark;
  size_t m_steps = 0;
  size_t m_reach = 1;
};

class CGameResTableTask : public CGameResTable<STaskInfo> {
 public:
  CGameResTableTask() = default;
  // Ends the records of both indexes and gives their blocks back.
  ~CGameResTableTask() override;

  // The records stay owned by the id index; the list only orders them.
  void OnClear() override { m_loadOrder.clear(); }
  bool ReadRow(const EvTableRow& row, STaskInfo* record, bool overlay) override;
  // The records in the order their full rows were read.
  const std::vector<STaskInfo*>& GetLoadOrder() const { return m_loadOrder; }

 protected:
  // The records lie in blocks the table owns (see CRecordBlocks).
  void* NewRecord() override;
  void DeleteRecord(void* record) override;
  void* FindRecordById(int32_t id) const override;
  void* FindRecordByStrId(const std::string& key) const override;
  void OnRowsRead() override { CompileQueued(); }

 private:
  // The expression texts of the rows read are compiled in runs after
  // their rows, in the rows' order: compiling between rows, the compiler
  // and the row reader took each other's place in the caches at every row.
  // A run comes earlier whenever anything could tell: before a row fails or
  // logs a line, before a party reward is compiled, before a repeated id is
  // read again, and at the load's end. The queue is emptied by a look-up
  // that finds a record, hence mutable.
  void CompileQueued() const;
  // Gives back the compiled expressions of a record on its own (a failed new
  // row's) and lets go of their places in m_compiled.
  void GiveBackCompiled(STaskInfo* t);
  // Rows queued at most: their records stay in the nearer caches for the
  // run (all rows of a large table in one run read as slower).
  enum { COMPILE_BATCH = 64 };
  mutable std::vector<STaskInfo*> m_compileQueue;
  // Every expression the table compiled, in the order made; the places of
  // those given back before the table's end are null. The end gives them
  // back from here, in that order, instead of from each record's lists,
  // which by then lie far from the nearer caches.
  mutable CTaskHeldExpressions m_compiled;
  std::vector<STaskInfo*> m_loadOrder;
  CRecordBlocks<STaskInfo> m_records;
};

// The loaded table (null before the task system's Init and after its Exit).
CGameResTableTask* GetTaskTable();
// Puts a table in place of the loaded one (owned from here on; null deletes
// it): the task system's Init and Exit, and tests.
void SetTaskTable(CGameResTableTask* table);
STaskInfo* GetTaskInfo(int32_t id);
// Copies the group's tasks (load order) into the list; unchanged when the
// group has none.
void GetGroupTasks(int32_t groupId, std::vector<STaskInfo*>& out);
// Empties the group index (tests; the system's Exit leaves it).
void ClearTaskGroups();
// Compiles each text into the list (its room from the store); texts that do
// not compile are skipped.
bool AnalyseString(const TaskList<STaskText>& texts, TaskList<EvTaskExpr*>& compiled, CTaskListStore& store);
// The "get_item_num" entry of the first "get_item_id" entry equal to the
// item id, else 0.
int32_t GetItemNeedNum(const STaskInfo* task, int32_t itemId);
