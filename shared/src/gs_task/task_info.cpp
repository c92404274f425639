#include "shared/gs_task/task_info.h"

#include <cstring>
#include <ostream>

#include "base/core/ev_text_util.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/text_pieces.h"
#include "task_internal.h"

using namespace gs_task;

namespace {

CGameResTableTask* s_pTaskTable = nullptr;
std::map<int32_t, std::vector<STaskInfo*>> s_groups;

const char* const kPartyCodes[] = {"xl", "xj", "ty", "mt", "zy", "szr"};

// Splits at any of the delimiters and appends the non-empty pieces, each
// copied into the store with a terminating zero.
void AppendTexts(const char* text, const char* delimiters, TaskList<STaskText>& out, CTaskListStore& store) {
  if (!*text) return;
  const auto add = [&out, &store](const char* begin, size_t n) {
    char* copy = static_cast<char*>(store.Take(n + 1, 1));
    memcpy(copy, begin, n);
    copy[n] = '\0';
    out.push_back(store, STaskText{copy, static_cast<uint32_t>(n)});
  };
  // Most cells are one piece, known by one look for a delimiter.
  const size_t whole = strcspn(text, delimiters);
  if (!text[whole]) {
    out.reserve(store, out.size() + 1);
    add(text, whole);
    return;
  }
  size_t pieces = 0;
  ForEachTextPiece(text, delimiters, true, [&pieces](const char*, const char*) { ++pieces; });
  out.reserve(store, out.size() + pieces);
  ForEachTextPiece(text, delimiters, true,
                   [&add](const char* begin, const char* end) { add(begin, static_cast<size_t>(end - begin)); });
}

// Each non-empty piece between ";" read as a decimal integer (its leading
// digits; none give 0), straight from the cell: the reader stops at the
// piece's ";" at the latest, so the rest of the piece is passed over from
// where it stopped.
void AppendInts(const char* text, TaskList<int32_t>& out, CTaskListStore& store) {
  for (const char* at = text; *at;) {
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

CTaskListStore::~CTaskListStore() {
  while (m_blocks) {
    SBlock* next = m_blocks->next;
    ::operator delete(static_cast<void*>(m_blocks));
    m_blocks = next;
  }
}

void* CTaskListStore::TakeMore(size_t bytes, size_t align) {
  // What is left of the current block stays unused: only a row larger than
  // the block inside the record gets here.
  size_t size = sizeof(SBlock) + align + bytes;
  if (size < MORE) size = MORE;
  SBlock* block = static_cast<SBlock*>(::operator new(size));
  block->next = m_blocks;
  m_blocks = block;
  m_at = reinterpret_cast<char*>(block + 1);
  m_end = reinterpret_cast<char*>(block) + size;
  return Take(bytes, align);
}

std::ostream& operator<<(std::ostream& out, const STaskText& text) { return out << text.str(); }

STaskInfo::~STaskInfo() {
  for (TaskList<EvTaskExpr*>* list : {&acceptReqExpr, &acceptExeExpr, &finishReqExpr, &finishReq1Expr,
                                         &finishExeExpr, &rewardFixExpr, &rewardFixExpExpr, &rewardSelectExpr,
                                         &cancelExeExpr})
    FreeList(*list);
  for (const STaskPartyReward& reward : partyRewardExpr)
    if (reward.expr && g_pGameExpression) g_pGameExpression->FreeExpr(reward.expr);
}

bool AnalyseString(const TaskList<STaskText>& texts, TaskList<EvTaskExpr*>& compiled, CTaskListStore& store) {
  CGameExpression* expressions = GetGameExpression();
  compiled.reserve(store, compiled.size() + texts.size());
  for (const STaskText& text : texts) {
    EvTaskExpr* expr = expressions->EvExprManager::Compile(text.c_str(), nullptr);
    if (expr) {
      compiled.push_back(store, expr);
      continue;
    }
    // The client leaves the diagnostics of the designers' texts to the server.
    CGameWorld* world = GetGameWorld();
    if (!(world && world->IsClient()))
      if (ev_base::EvLog* log = RootLog()) log->Error("task table AnalyseString error: %s\n", expressions->GetLastError());
  }
  return true;
}

bool CGameResTableTask::ReadRow(const EvTableRow& row, STaskInfo* t, bool overlay) {
  static thread_local SRowTitleOrder s_titles;
  CRowCells cell(row, s_titles);
  if (overlay) {
    t->name = Cell(cell, "name");
    t->desc = Cell(cell, "desc");
    t->talkPre = Cell(cell, "talk_pre");
    t->talkAccept = Cell(cell, "talk_accept");
    t->talkDoing = Cell(cell, "talk_doing");
    t->talkFinish = Cell(cell, "talk_finish");
    t->talkFailed = Cell(cell, "talk_failed");
    return true;
  }
  ev_base::EvLog* log = RootLog();
  // 1. The id: the finished-task bitset of a user has 4096 bits.
  t->id = Int(cell, "ID");
  if (static_cast<uint32_t>(t->id) >= MAX_TASK_ID) return DataError("data.id<4096");
  // 2. The expression texts.
  const char* const kTextSeparators = "\n\r;";
  AppendTexts(Cell(cell, "accept_req"), kTextSeparators, t->acceptReq, t->lists);
  AppendTexts(Cell(cell, "accept_exe"), kTextSeparators, t->acceptExe, t->lists);
  AppendTexts(Cell(cell, "finish_req"), kTextSeparators, t->finishReq, t->lists);
  AppendTexts(Cell(cell, "finish_req1"), kTextSeparators, t->finishReq1, t->lists);
  AppendTexts(Cell(cell, "finish_exe"), kTextSeparators, t->finishExe, t->lists);
  AppendTexts(Cell(cell, "reward_fix"), kTextSeparators, t->rewardFix, t->lists);
  AppendTexts(Cell(cell, "reward_fix_exp"), kTextSeparators, t->rewardFixExp, t->lists);
  AppendTexts(Cell(cell, "reward_select"), kTextSeparators, t->rewardSelect, t->lists);
  AppendTexts(Cell(cell, "cancel_exe"), kTextSeparators, t->cancelExe, t->lists);
  AppendTexts(Cell(cell, "party_reward"), "\n\r", t->partyReward, t->lists);
  // 3. The group index.
  t->group = Int(cell, "group");
  if (t->group != 0) s_groups[t->group].push_back(t);
  // 4.
  if (t->rewardSelect.size() > MAX_TASK_SELECT_REWARD) {
    if (log) log->Info("max sel reward %d > %d\n", static_cast<int>(t->rewardSelect.size()), int(MAX_TASK_SELECT_REWARD));
    return false;
  }
  // 5.-7.
  t->acceptNpc = 0;
  t->finishNpc = 0;
  t->teamAccept = Int(cell, "team_accept");
  t->mask = Int(cell, "mask");
  t->force = Int(cell, "force");
  t->lev = Int(cell, "lev");
  t->dif = Int(cell, "dif");
  switch (static_cast<uint8_t>(Int(cell, "period_type"))) {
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
  t->dayNum = Int(cell, "day_num");
  t->dayRate = static_cast<int32_t>(ParseDouble(Cell(cell, "day_rate")));
  t->teamShared = Int(cell, "team_shared");
  t->acceptMinLev = Int(cell, "accept_min_lev");
  t->acceptMaxLev = Int(cell, "accept_max_lev");
  // 8.
  const char* party = Cell(cell, "accept_party");
  if (strcmp(party, "all") == 0) {
    t->acceptParty = TASK_PARTY_ALL;
  } else {
    t->acceptParty = TaskPartyCode(party);
    if (t->acceptParty < 0) return false;
  }
  // 9.
  t->acceptFaction = Int(cell, "accept_faction");
  if (static_cast<uint32_t>(t->acceptFaction) > 2)
    return DataError("data.acceptFaction>=FACTION_XIAN && data.acceptFaction<=MAX_FACTION");
  // 10.
  t->timeLimit = Int(cell, "time_limit");
  t->relatedType = Int(cell, "related_type");
  t->relatedNpcId = Int(cell, "related_npcid");
  t->relatedNpcNum = Int(cell, "related_npcnum");
  // 11. A quest task needs its three parameters.
  // Read on every row, so that the titles keep one order.
  const char* questInfo = Cell(cell, "quest_info");
  if (t->relatedType == 5) {
    const char* text = questInfo;
    std::vector<int> values;
    EvStrSplitInt(text, "; ,", values, false);
    if (values.size() < 3) {
      if (log)
        log->Error("TASK %s, %d:\"Load quest-task %s failed, the quest_info %s\"\n", __FILE__, __LINE__,
                   t->name.c_str(), text);
      return false;
    }
    for (int i = 0; i < 3; ++i) t->questInfo[i] = values[i];
  }
  // 12.
  AppendInts(Cell(cell, "kill_npc_id"), t->killNpcId, t->lists);
  AppendInts(Cell(cell, "kill_npc_num"), t->killNpcNum, t->lists);
  AppendInts(Cell(cell, "get_item_id"), t->getItemId, t->lists);
  AppendInts(Cell(cell, "get_item_num"), t->getItemNum, t->lists);
  AppendInts(Cell(cell, "use_item_id"), t->useItemId, t->lists);
  AppendInts(Cell(cell, "use_item_num"), t->useItemNum, t->lists);
  AppendInts(Cell(cell, "item_drop_npcid"), t->itemDropNpcId, t->lists);
  AppendInts(Cell(cell, "item_drop_id"), t->itemDropId, t->lists);
  {
    // Read in place: no number reader goes past a ";".
    ForEachTextPiece(Cell(cell, "item_drop_rate"), ";", true, [t](const char* begin, const char*) {
      t->itemDropRate.push_back(t->lists, static_cast<float>(ParseDouble(begin)));
    });
  }
  AppendInts(Cell(cell, "item_drop_num"), t->itemDropNum, t->lists);
  // 13. The paired lists.
  if (t->killNpcId.size() != t->killNpcNum.size()) {
    if (log) log->Info("[%d] kill npc id != kill npc num \n", t->id);
    return false;
  }
  if (t->getItemId.size() != t->getItemNum.size()) {
    if (log) log->Info("[%d] get item id != get item num\n", t->id);
    return false;
  }
  if (t->useItemId.size() != t->useItemNum.size()) {
    if (log) log->Info("[%d] use item id != use item num\n", t->id);
    return false;
  }
  const size_t drops = t->itemDropNpcId.size();
  if (t->itemDropId.size() != drops || t->itemDropRate.size() != drops || t->itemDropNum.size() != drops) {
    if (log) log->Info("[%d] itemDropId != itemDropRate != itemDropNum\n", t->id);
    return false;
  }
  // 14. Only what this row adds is compiled: a repeated id grows its lists.
  struct Pair {
    const TaskList<STaskText>* texts;
    TaskList<EvTaskExpr*>* compiled;
  };
  const Pair pairs[] = {{&t->acceptReq, &t->acceptReqExpr},     {&t->acceptExe, &t->acceptExeExpr},
                        {&t->finishReq, &t->finishReqExpr},     {&t->finishReq1, &t->finishReq1Expr},
                        {&t->finishExe, &t->finishExeExpr},     {&t->rewardFix, &t->rewardFixExpr},
                        {&t->rewardFixExp, &t->rewardFixExpExpr}, {&t->rewardSelect, &t->rewardSelectExpr},
                        {&t->cancelExe, &t->cancelExeExpr}};
  for (const Pair& p : pairs) {
    if (p.texts->empty() && p.compiled->empty()) continue;
    FreeList(*p.compiled);
    AnalyseString(*p.texts, *p.compiled, t->lists);
  }
  // 15.
  {
    // Exactly two parts set the point.
    int coords[2] = {0, 0};
    int parts = 0;
    ForEachTextPiece(Cell(cell, "ultra_coord"), ";", false, [&](const char* begin, const char*) {
      if (parts < 2) coords[parts] = CellAtoi(begin);
      ++parts;
    });
    if (parts == 2) {
      t->ultraCoordX = coords[0];
      t->ultraCoordY = coords[1];
    }
  }
  // 16. Party rewards: "code;expression" per line.
  for (const STaskPartyReward& reward : t->partyRewardExpr)
    if (reward.expr) GetGameExpression()->FreeExpr(reward.expr);
  t->partyRewardExpr.clear();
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
  }
  // 17.
  m_loadOrder.push_back(t);
  return true;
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
