// The NPC row reader of "npc/npc.csv" and the NPC event script.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "npc_internal.h"
#include "shared/misc/gs_common.h"

using namespace gs_npc;

namespace {

const char kEventScript[] = "local\\common\\npc\\ai_main.lua";

// The C scanner's "%d<sep>%d" ("%d %d" for a space) without its format
// machinery, as every row reads several such pairs: each number as strtol
// reads it (blanks before it, a sign), the separator byte exactly. True,
// and both stored, only when both numbers were read.
template <class A, class B>
bool ScanIntPair(const char* s, char sep, A* a, B* b) {
  char* end = nullptr;
  const long first = CellStrtol(s, &end);
  if (end == s) return false;
  s = end;
  if (sep != ' ') {
    if (*s != sep) return false;
    ++s;
  }
  const long second = CellStrtol(s, &end);
  if (end == s) return false;
  *a = static_cast<A>(first);
  *b = static_cast<B>(second);
  return true;
}

struct SNamedBit {
  const char* name;
  uint32_t bit;
};

const SNamedBit kFuncBits[] = {
    {"talk", 0x10},          {"shop", 0x20},          {"task", 0x40},
    {"pet", 0x80},           {"bank", 0x100},         {"auction", 0x200},
    {"graduate", 0x400},     {"mail", 0x800},         {"war", 0x2000},
    {"traffic", 0x4000},     {"identify", 0x8000},    {"smithing", 0x10000},
    {"enchant", 0x20000},    {"life_skill", 0x40000}, {"skill_study", 0x80000},
    {"guild", 0x100000},     {"guildbank", 0x200000}, {"registerequip", 0x400000},
    {"home", 0x800000},      {"rtl", 0x1000000},      {"soulstonecompose", 0x2000000},
    {"soulstone", 0x4000000}, {"sf_birth", 0x8000000}, {"guildbonus", 0x10000000},
    {"gemmypickoff", 0x20000000}, {"battle3c", 0x40000000},
};

const SNamedBit kEventKinds[] = {
    {"OnArrive", 0x1},          {"OnHpLower", 0x2},        {"OnRecvDamage", 0x4},
    {"OnTaskAccept", 0x8},      {"OnTaskFinish", 0x10},    {"OnCreate", 0x20},
    {"OnDead", 0x40},           {"OnArrivePoint", 0x80},   {"OnBeCaptured", 0x100},
    {"OnFirstBeAttacked", 0x200}, {"OnEnterBattle", 0x400}, {"OnLeaveBattle", 0x800},
    {"OnRunaway", 0x1000},      {"OnStartDuel", 0x2000},   {"OnEndDuel", 0x4000},
    {"OnOpen", 0x8000},         {"OnClose", 0x10000},      {"OnScript", 0x20000},
    {"OnTimer", 0x40000},
};

uint32_t FindBit(const SNamedBit* table, size_t count, const char* name) {
  for (size_t i = 0; i < count; ++i)
    if (strcmp(table[i].name, name) == 0) return table[i].bit;
  return 0;
}

// The process-wide copy of the script's "event" table.
struct SEventScript {
  bool loaded = false;
  EvScriptTable events;
};
SEventScript& EventScript() {
  static SEventScript script;
  return script;
}

// Runs the event script in a script of its own and keeps its "event" table.
// A file that does not run, or an "event" that is no table, is logged and
// tried again with the next row.
void LoadEventScript() {
  SEventScript& s = EventScript();
  if (s.loaded) return;
  EvScriptMgr* mgr = ScriptMgr();
  EvLuaBase* script = mgr ? mgr->CreateScript() : nullptr;
  bool ok = false;
  if (script) {
    if (CGameScriptRegMgr* registrations = GetGameScriptRegMgr()) registrations->RegisterAll(script);
    if (script->DoFile(kEventScript)) {
      const EvScriptVar& value = script->GetScriptVar("event");
      if (value.GetKind() == EV_SCRIPTVAR_TABLE) {
        s.events = value.GetTable();
        s.loaded = ok = true;
      }
    }
    mgr->DestroyScript(script);
  }
  if (!ok) {
    if (ev_base::EvLog* log = RootLog()) log->Error("load script %s error\n", kEventScript);
  }
}

const EvScriptVar* Entry(const EvScriptTable& table, int key) {
  auto it = table.find(EvScriptVar(key));
  return it == table.end() ? nullptr : &it->second;
}

std::string Text(const EvScriptVar* value) {
  if (!value) return std::string();
  if (value->GetKind() == EV_SCRIPTVAR_STRING) return value->GetString();
  if (value->GetKind() == EV_SCRIPTVAR_NUMBER) {
    std::string out;
    return EvScriptVar_ToStdString(out, *value);
  }
  return std::string();
}

int32_t Number(const EvScriptVar* value) {
  int out = 0;
  return value ? EvScriptVar_ToInt(out, *value) : 0;
}

bool ReadEvents(SNpc* npc) {
  LoadEventScript();
  SEventScript& s = EventScript();
  if (!s.loaded) return true;
  const EvScriptVar* entry = Entry(s.events, npc->ID);
  if (!entry || entry->GetKind() != EV_SCRIPTVAR_TABLE) return true;
  const EvScriptTable& list = entry->GetTable();
  for (int j = 1;; ++j) {
    const EvScriptVar* item = Entry(list, j);
    if (!item || item->IsNil()) break;
    const EvScriptTable& fields = item->GetTable();
    SNpcEvent event;
    event.name = Text(Entry(fields, 1));
    event.kind = GetNpcEventKind(event.name.c_str());
    if (!event.kind) {
      if (ev_base::EvLog* log = RootLog()) log->Error("Cannot Find Npc Event %s\n", event.name.c_str());
      return false;
    }
    event.script = std::string("local\\common\\npc\\") + std::to_string(npc->ID) + "\\" + Text(Entry(fields, 2));
    for (int k = 0; k < 6; ++k) event.params[k] = Number(Entry(fields, 3 + k));
    npc->Events.push_back(event);
  }
  return true;
}

// The columns the row reader reads, the plain number cells first: those are
// read in one loop, by their place in it.
enum ENpcColumn {
  C_ID,
  C_TYPE,
  C_BELONG_FACTION,
  C_DETAIL_TYPE,
  C_TAME_TYPE,
  C_RESOURCE_TYPE,
  C_TITLE,
  C_FORCE,
  C_ATTACK_FLAG,
  C_BODY_DURATION,
  C_LEV,
  C_HP,
  C_MP,
  C_DAM,
  C_DODGE,
  C_ATT_RANGE,
  C_ATT_SPEED,
  C_MOV_SPEED,
  C_HEARING,
  C_HOME,
  C_AUTO_SPEEK,
  C_NOT_MOVE,
  C_EXP,
  C_NIMBUS,
  C_GOLD,
  C_DROP_TYPE,
  C_HIDE_HUD,
  C_ADD_MASTER_EFFECT,
  C_DEFAULT_ATTACK,
  C_SORT_ITEM,
  C_TRAFFIC_STATION,
  C_SELECT,
  C_LEAVE_VIEW_UNCACHE,
  C_CIRCLE,
  C_FACTION,
  C_IS_PATROL,
  C_IS_ACTIVE,
  C_IS_BOSS,
  C_RECOVER_FLAG,
  C_VIEW_RANGE,
  C_CONTROL_RANGE,
  C_MOVE_RANGE,
  C_COURAGE,
  C_IS_DEFAULT_PATROL,
  C_ACYCLIC_PATROL,
  C_LIFE_CYCLE,
  NUMBER_COLUMNS,
  C_NPC_PARTY = NUMBER_COLUMNS,
  C_COOR,
  C_MODEL_ID,
  C_NAME,
  C_ELITE_RATE1,
  C_ELITE_RATE2,
  C_COMMENT,
  C_GOLD_RATE,
  C_DEF_TALK,
  C_FOODS,
  C_SKILLS,
  C_PET_SKILLS,
  C_BUFFS,
  C_CREDIT_REWARD,
  C_DROP_BAGS1,
  C_DROP_RATE1 = C_DROP_BAGS1 + NPC_DROP_SLOTS,
  C_FUNC = C_DROP_RATE1 + NPC_DROP_SLOTS,
  C_GROUP_TASK,
  C_ACCEPT_TASK,
  C_FINISH_TASK,
  C_RELATED_TASK,
  C_ELEM_ARM,
  C_LIFE_SKILL,
  C_EFFECT_RESIST,
  C_BLOOD_COLOR_BOUND,
  C_AI_TYPE,
  C_AI_SCRIPT,
  C_DATE,
  C_PATROL_PATH,
  C_UNDERLING,
  C_RELATED_NPC,
  NPC_COLUMNS
};
const char* const kNpcTitles[NPC_COLUMNS] = {
    "ID",           "Type",          "BelongFaction",   "DetailType",    "TameType",       "ResourceType",
    "title",        "Force",         "AttackFlag",      "BodyDuration",  "Lev",            "HP",
    "MP",           "Dam",           "Dodge",           "AttRange",      "AttSpeed",       "MovSpeed",
    "Hearing",      "Home",          "AutoSpeek",       "NotMove",       "Exp",            "Nimbus",
    "Gold",         "DropType",      "bHideHud",        "AddMasterEffect", "DefaultAttack", "SortItem",
    "TrafficStation", "Select",      "LeaveViewUncache", "Circle",       "Faction",        "IsPatrol",
    "IsActive",     "IsBoss",        "RecoverFlag",     "ViewRange",     "ControlRange",   "MoveRange",
    "Courage",      "IsDefaultPatrol", "AcyclicPatrol", "LifeCycle",     "NpcParty",       "Coor",
    "ModelID",      "Name",          "EliteRate1",      "EliteRate2",    "Comment",        "GoldRate",
    "DefTalk",      "Foods",         "Skills",          "PetSkills",     "Buffs",          "CreditReward",
    "DropItemBags1", "DropItemBags2", "DropItemBags3",  "DropItemBags4", "DropItemBags5",  "DropItemBags6",
    "DropRate1",    "DropRate2",     "DropRate3",       "DropRate4",     "DropRate5",      "DropRate6",
    "Func",         "GroupTask",     "AcceptTask",      "FinishTask",    "RelatedTask",    "elemArm",
    "LifeSkill",    "EffectResist",  "BloodColorBound", "AIType",        "AIScript",       "Date",
    "PatrolPath",   "Underling",     "RelatedNpc",
};
static_assert(sizeof kNpcTitles / sizeof kNpcTitles[0] == NPC_COLUMNS, "a title for every column");

typedef CColumnCells<NPC_COLUMNS> CNpcCells;

// Items gathered on the stack and put into a list at once: a list of a row
// is then one allocation of its size, and its cell is walked once.
template <class T, size_t N = 16>
class CGathered {
 public:
  void Add(const T& item) {
    if (m_count == N) Flush();
    m_items[m_count++] = item;
  }
  // Appends what was gathered to the list.
  void AppendTo(std::vector<T>& out) {
    if (m_more.empty()) {
      out.insert(out.end(), m_items, m_items + m_count);
    } else {
      Flush();
      out.insert(out.end(), m_more.begin(), m_more.end());
    }
    m_count = 0;
    m_more.clear();
  }
  // Puts what was gathered in place of what the list held.
  void MoveTo(std::vector<T>& out) {
    if (m_more.empty()) {
      out.assign(m_items, m_items + m_count);
    } else {
      Flush();
      out = std::move(m_more);
    }
    m_count = 0;
    m_more.clear();
  }

 private:
  void Flush() {
    m_more.insert(m_more.end(), m_items, m_items + m_count);
    m_count = 0;
  }
  T m_items[N];
  size_t m_count = 0;
  std::vector<T> m_more;  // only for a list longer than N
};

// The parts between the delimiters each read as ParseIntSpan reads them, put
// in place of the list: empty parts dropped (IdList) or read as 0 (the
// other lists, where an empty cell gives one 0). A part of at most nine
// digits ending at its delimiter (most of them) is read as it is walked.
template <class IsDelimiter>
void ReadIntParts(const char* cell, bool skipEmpty, IsDelimiter isDelimiter, std::vector<int32_t>& out) {
  CGathered<int32_t, 32> items;
  for (const char* at = cell;;) {
    uint32_t value;
    const int n = LeadingDigits(at, &value);
    const char* end = at + n;
    if (n > 0 && (*end == '\0' || isDelimiter(*end))) {
      items.Add(static_cast<int32_t>(value));
    } else {
      // No digit is a delimiter: the part goes on past them.
      while (*end && !isDelimiter(*end)) ++end;
      if (end != at || !skipEmpty) items.Add(ParseIntSpan(at, end));
    }
    if (!*end) break;
    at = end + 1;
  }
  items.MoveTo(out);
}

struct Semicolon {
  bool operator()(char c) const { return c == ';'; }
};
struct SemicolonOrBlank {
  bool operator()(char c) const { return c == ';' || c == ' '; }
};

// The non-empty ";" parts, each read as a number.
void IdList(const char* cell, std::vector<int32_t>& out) { ReadIntParts(cell, true, Semicolon(), out); }

// Every ";" part counts: an empty cell gives one 0.
void SplitList(const char* cell, std::vector<int32_t>& out) { ReadIntParts(cell, false, Semicolon(), out); }

// The ";"-separated "id,value" pairs of a skill or credit column, appended;
// false at the first token that does not read as two values, with the
// pairs before it appended.
template <class Entry, class ReadToken>
bool ReadPairs(const char* cell, std::vector<Entry>& out, ReadToken read) {
  bool ok = true;
  CGathered<Entry> entries;
  // A part is read where it lies: its readers stop at the ";" after it.
  EachPart(cell, ";", true, [&](const char* start, const char*) {
    if (!ok) return;
    Entry entry;
    if (!read(start, entry)) {
      ok = false;
      return;
    }
    entries.Add(entry);
  });
  entries.AppendTo(out);
  return ok;
}

// Each non-empty ";" part of the cell as a text of its own to read(text);
// false at the first part read refuses, with the parts before it read.
template <class Read>
bool EachPartText(const char* cell, Read&& read) {
  bool ok = true;
  EachPart(cell, ";", true, [&](const char* start, const char* end) {
    if (ok) ok = ReadTextPiece(start, end, read);
  });
  return ok;
}

// The bit of the word from start to end (a piece of a cell, so without a
// NUL) as FindBit gives it for the word as a text of its own.
uint32_t FindBitOf(const SNamedBit* table, size_t count, const char* start, size_t n) {
  for (size_t i = 0; i < count; ++i)
    if (strncmp(table[i].name, start, n) == 0 && table[i].name[n] == '\0') return table[i].bit;
  return 0;
}

// The "Func" keywords in cell order and the mask of their bits.
void ReadFunc(const char* cell, SNpc* npc) {
  struct SWord {
    const char* start;
    size_t n;
  };
  SWord words[16];
  size_t count = 0;
  EachPart(cell, ";", true, [&](const char* start, const char* end) {
    if (count < 16) words[count] = SWord{start, static_cast<size_t>(end - start)};
    ++count;
  });
  npc->FuncMask = 0;
  if (count > 16) {
    npc->Func = Split(cell, ";", true);
    for (const std::string& keyword : npc->Func) npc->FuncMask |= GetNpcFuncBit(keyword.c_str());
  } else {
    npc->Func.clear();
    npc->Func.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      npc->Func.emplace_back(words[i].start, words[i].n);
      npc->FuncMask |= FindBitOf(kFuncBits, sizeof kFuncBits / sizeof kFuncBits[0], words[i].start, words[i].n);
    }
  }
  npc->FuncCount = static_cast<int32_t>(npc->Func.size());
}

int32_t ToMapUnits(int32_t grid) {
  const double units = static_cast<double>(grid) * 20.0;
  return units > INT32_MAX ? INT32_MAX : units < INT32_MIN ? INT32_MIN : static_cast<int32_t>(units);
}

}  // namespace

namespace gs_npc {

std::vector<std::string> Split(const char* text, const char* delimiters, bool skipEmpty) {
  std::vector<std::string> parts;
  if (!text) return parts;
  parts.reserve(CountParts(text, delimiters, skipEmpty));
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == '\0' || strchr(delimiters, *p)) {
      if (p != start || !skipEmpty) parts.emplace_back(start, static_cast<size_t>(p - start));
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  return parts;
}

}  // namespace gs_npc

uint32_t GetNpcFuncBit(const char* keyword) {
  return keyword ? FindBit(kFuncBits, sizeof kFuncBits / sizeof kFuncBits[0], keyword) : 0;
}

uint32_t GetNpcEventKind(const char* name) {
  return name ? FindBit(kEventKinds, sizeof kEventKinds / sizeof kEventKinds[0], name) : 0;
}

bool IsNpcEventScriptLoaded() { return EventScript().loaded; }

void ResetNpcEventScript() {
  EventScript().loaded = false;
  EventScript().events.clear();
}

bool CGameResTableNpc::ReadRow(const EvTableRow& row, SNpc* npc, bool overlay) {
  (void)overlay;
  static thread_local SColumnsOfLoad<NPC_COLUMNS> s_columns;
  const CNpcCells cell(row, s_columns, kNpcTitles);
  // The plain number cells, read in one loop (reading has no effects; the
  // fields are set below in their order, so a failing row leaves a repeated
  // id's record as it always did).
  int32_t number[NUMBER_COLUMNS];
  for (int c = 0; c < NUMBER_COLUMNS; ++c) number[c] = ParseInt(cell[c]);
  const auto flag = [&number](ENpcColumn c) { return number[c] != 0; };

  npc->ID = static_cast<uint16_t>(number[C_ID]);
  for (int32_t& arm : npc->elemArm) arm = 0;
  npc->Type = number[C_TYPE];
  if (npc->Type < 1 || npc->Type > 10) return Fail("Npc Type Erorr!\n");
  npc->TypeFlag = npc->Type >= 2 && npc->Type <= 4;

  npc->BelongFaction = number[C_BELONG_FACTION];
  const char* party = cell[C_NPC_PARTY];
  npc->NpcParty = *party ? ParseInt(party) : 6;
  npc->BelongFaction = npc->BelongFaction == 1 ? 0 : npc->BelongFaction == 2 ? 1 : 2;
  npc->DetailType = number[C_DETAIL_TYPE];
  int x = 0, y = 0;
  if (ScanIntPair(cell[C_COOR], ';', &x, &y)) {
    npc->Coor[0] = x;
    npc->Coor[1] = y;
  }
  ReadIntParts(cell[C_MODEL_ID], false, SemicolonOrBlank(), npc->ModelID);
  if (!npc->ModelID.empty()) npc->DefaultModel = static_cast<uint16_t>(npc->ModelID[0]);
  AssignCell(npc->Name, cell[C_NAME]);
  npc->TameType = number[C_TAME_TYPE];
  npc->ResourceType = number[C_RESOURCE_TYPE];
  npc->title = static_cast<uint8_t>(number[C_TITLE]);
  npc->Force = static_cast<uint8_t>(number[C_FORCE]);
  npc->EliteRate1 = ParseFloat(cell[C_ELITE_RATE1]);
  npc->EliteRate2 = ParseFloat(cell[C_ELITE_RATE2]);
  npc->AttackFlag = number[C_ATTACK_FLAG];
  AssignCell(npc->Comment, cell[C_COMMENT]);
  npc->BodyDuration = number[C_BODY_DURATION];
  npc->Lev = number[C_LEV];
  npc->HP = number[C_HP];
  npc->MP = number[C_MP];
  npc->Dam = number[C_DAM];
  npc->Dodge = number[C_DODGE];
  npc->AttRange = number[C_ATT_RANGE];
  npc->AttSpeed = number[C_ATT_SPEED];
  npc->MovSpeed = number[C_MOV_SPEED];
  npc->Hearing = number[C_HEARING];
  npc->Home = number[C_HOME];
  npc->AutoSpeek = flag(C_AUTO_SPEEK);
  npc->NotMove = flag(C_NOT_MOVE);
  npc->Exp = number[C_EXP];
  npc->Nimbus = number[C_NIMBUS];
  npc->Gold = number[C_GOLD];
  npc->GoldRate = ParseFloat(cell[C_GOLD_RATE]);
  npc->DropType = number[C_DROP_TYPE];
  npc->CurDropType = npc->DropType;
  npc->CurLev = npc->Lev;

  const char* talk = cell[C_DEF_TALK];
  npc->DefTalk = *talk ? GetFileContent(talk) : "";
  npc->bHideHud = flag(C_HIDE_HUD);
  npc->AddMasterEffect = number[C_ADD_MASTER_EFFECT];
  IdList(cell[C_FOODS], npc->Foods);
  npc->DefaultAttack = number[C_DEFAULT_ATTACK];

  // "id,rate" as "%d,%f" reads it.
  auto readSkill = [](const char* token, SNpcSkill& entry) {
    char* end = nullptr;
    const long id = CellStrtol(token, &end);
    if (end == token || *end != ',') return false;
    const char* rateText = end + 1;
    const float rate = CellStrtof(rateText, &end);
    if (end == rateText) return false;
    entry.id = static_cast<int>(id);
    entry.rate = rate;
    return true;
  };
  if (!ReadPairs(cell[C_SKILLS], npc->Skills, readSkill)) return Fail("npc.csv col [Skills] error. \n");
  if (!ReadPairs(cell[C_PET_SKILLS], npc->PetSkills, readSkill)) return Fail("npc.csv col [PetSkills] error. \n");
  SplitList(cell[C_BUFFS], npc->Buffs);
  auto readCredit = [](const char* token, SNpcCredit& entry) {
    return ScanIntPair(token, ',', &entry.force, &entry.credit);
  };
  if (!ReadPairs(cell[C_CREDIT_REWARD], npc->CreditReward, readCredit))
    return Fail("npc.csv CreditReward Error. \n");

  for (int k = 0; k < NPC_DROP_SLOTS; ++k) {
    const char* bags = cell[C_DROP_BAGS1 + k];
    const char* rate = cell[C_DROP_RATE1 + k];
    SNpcDropSlot& slot = npc->DropSlots[k];
    slot.count = 0;
    slot.rate = 0.0f;
    if (!*bags) {
      slot.bags.clear();
      continue;
    }
    SplitList(bags, slot.bags);
    const int32_t count = ParseInt(rate);
    if (count >= 1) {
      slot.count = count;
    } else {
      slot.rate = ParseFloat(rate);
    }
  }

  ReadFunc(cell[C_FUNC], npc);

  IdList(cell[C_GROUP_TASK], npc->GroupTask);
  IdList(cell[C_ACCEPT_TASK], npc->AcceptTask);
  IdList(cell[C_FINISH_TASK], npc->FinishTask);
  IdList(cell[C_RELATED_TASK], npc->RelatedTask);
  npc->SortItem = number[C_SORT_ITEM];

  // IdList's numbers, read where they stand rather than into a list.
  int32_t arms[NPC_ELEM_ARMS] = {};
  size_t armCount = 0;
  EachPart(cell[C_ELEM_ARM], ";", true, [&arms, &armCount](const char* start, const char* end) {
    if (armCount < NPC_ELEM_ARMS) arms[armCount] = ParseIntSpan(start, end);
    ++armCount;
  });
  if (armCount != 0) {
    if (armCount != NPC_ELEM_ARMS) return Fail("Load NPC table ERROR! elemArm num is not right!\n");
    for (int k = 0; k < NPC_ELEM_ARMS; ++k) npc->elemArm[k] = arms[k];
  }
  npc->TrafficStation = static_cast<uint16_t>(number[C_TRAFFIC_STATION]);
  IdList(cell[C_LIFE_SKILL], npc->LifeSkill);

  for (float& resist : npc->EffectResist) resist = 0.0f;
  const char* resist = cell[C_EFFECT_RESIST];
  if (strcmp(resist, "100") == 0) {
    for (float& r : npc->EffectResist) r = 1.0f;
  } else if (*resist) {
    EachPart(resist, ";", false, [npc](const char* start, const char* end) {
      const int32_t index = ParseIntSpan(start, end);
      if (index >= 0 && index < NPC_EFFECT_RESISTS) npc->EffectResist[index] = 1.0f;
    });
  }

  size_t bound = 0;
  EachPart(cell[C_BLOOD_COLOR_BOUND], ";", true, [&](const char* start, const char*) {
    if (bound < NPC_BLOOD_COLOURS) npc->BloodColorBound[bound++] = ParseFloat(start);
  });
  npc->Select = number[C_SELECT];
  npc->LeaveViewUncache = flag(C_LEAVE_VIEW_UNCACHE);
  AssignCell(npc->AIType, cell[C_AI_TYPE]);
  AssignCell(npc->AIScript, cell[C_AI_SCRIPT]);
  npc->Circle = number[C_CIRCLE];
  AssignCell(npc->Date, cell[C_DATE]);
  npc->Faction = number[C_FACTION];
  npc->IsPatrol = flag(C_IS_PATROL);
  npc->IsActive = flag(C_IS_ACTIVE);
  npc->IsBoss = flag(C_IS_BOSS);
  npc->Recover = number[C_RECOVER_FLAG] == 0;
  npc->ViewRange = number[C_VIEW_RANGE];
  npc->ControlRange = number[C_CONTROL_RANGE];
  npc->MoveRange = number[C_MOVE_RANGE];
  npc->Courage = number[C_COURAGE];
  npc->IsDefaultPatrol = flag(C_IS_DEFAULT_PATROL);
  npc->AcyclicPatrol = flag(C_ACYCLIC_PATROL);
  npc->LifeCycle = number[C_LIFE_CYCLE];

  const char* patrol = cell[C_PATROL_PATH];
  if (*patrol) {
    CGathered<SNpcPatrolPoint> points;
    int32_t seq = 0;
    const bool read = EachPartText(patrol, [&](const char* token) {
      int gx = 0, gy = 0;
      if (!ScanIntPair(token, ' ', &gx, &gy)) return false;
      SNpcPatrolPoint point;
      point.x = ToMapUnits(gx);
      point.y = ToMapUnits(gy);
      point.seq = ++seq;
      points.Add(point);
      return true;
    });
    // The points before a part that does not read stay, as they always did.
    points.AppendTo(npc->PatrolPath);
    if (!read) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("表npc_rebirth.csv[巡逻路径]坐标格式出错, id=%d\n", static_cast<int>(npc->ID));
      return false;
    }
  } else if (npc->IsPatrol) {
    SNpcPatrolPoint point;
    point.x = point.y = 10000000;
    point.seq = 1;
    npc->PatrolPath.push_back(point);
  }

  const char* underling = cell[C_UNDERLING];
  if (strlen(underling) > 1) {
    CGathered<SNpcUnderling> pairs;
    const bool read = EachPartText(underling, [&pairs](const char* token) {
      SNpcUnderling pair;
      if (!ScanIntPair(token, ' ', &pair.first, &pair.second)) return false;
      pairs.Add(pair);
      return true;
    });
    pairs.AppendTo(npc->Underling);
    if (!read) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("表npc_rebirth.csv[随从]坐标格式出错, id=%d\n", static_cast<int>(npc->ID));
      return false;
    }
  }

  if (!ReadEvents(npc)) return false;
  SplitList(cell[C_RELATED_NPC], npc->RelatedNpc);
  return true;
}

CGameResTableNpc::~CGameResTableNpc() {
  // The base class would delete each record on its own; the blocks end them.
  m_idIndex.clear();
  m_strIndex.clear();
  // In the rows' order, as the base class ends them.
  m_records.DestroyAll(CRecordBlocks<SNpc>::OLDEST_FIRST);
}

void* CGameResTableNpc::NewRecord() {
  return m_records.NewAskingAhead();
}

void CGameResTableNpc::DeleteRecord(void* record) {
  // Only a new record whose row failed gets here; its place serves the next.
  m_records.Delete(static_cast<SNpc*>(record));
}
