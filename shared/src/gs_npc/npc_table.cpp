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

// The ";"-separated "id,value" pairs of a skill or credit column; false at
// the first token that does not read as two values.
template <class Entry, class ReadToken>
bool ReadPairs(const char* cell, std::vector<Entry>& out, ReadToken read) {
  bool ok = true;
  out.reserve(out.size() + CountParts(cell, ";", true));
  // A part is read where it lies: its readers stop at the ";" after it.
  EachPart(cell, ";", true, [&](const char* start, const char*) {
    if (!ok) return;
    Entry entry;
    if (!read(start, entry)) {
      ok = false;
      return;
    }
    out.push_back(entry);
  });
  return ok;
}

// The non-empty ";" parts, each read as a number.
std::vector<int32_t> IdList(const char* cell) {
  std::vector<int32_t> out;
  out.reserve(CountParts(cell, ";", true));
  EachPart(cell, ";", true, [&out](const char* start, const char* end) { out.push_back(ParseIntSpan(start, end)); });
  return out;
}

// Every part counts: an empty cell gives one 0.
std::vector<int32_t> SplitList(const char* cell, const char* delimiters) {
  std::vector<int32_t> out;
  out.reserve(CountParts(cell, delimiters, false));
  EachPart(cell, delimiters, false,
           [&out](const char* start, const char* end) { out.push_back(ParseIntSpan(start, end)); });
  return out;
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
  static thread_local SRowTitleOrder s_titles;
  CRowCells cell(row, s_titles);
  npc->ID = static_cast<uint16_t>(Int(cell, "ID"));
  for (int32_t& arm : npc->elemArm) arm = 0;
  npc->Type = Int(cell, "Type");
  if (npc->Type < 1 || npc->Type > 10) return Fail("Npc Type Erorr!\n");
  npc->TypeFlag = npc->Type >= 2 && npc->Type <= 4;

  npc->BelongFaction = Int(cell, "BelongFaction");
  const char* party = Cell(cell, "NpcParty");
  npc->NpcParty = *party ? ParseInt(party) : 6;
  npc->BelongFaction = npc->BelongFaction == 1 ? 0 : npc->BelongFaction == 2 ? 1 : 2;
  npc->DetailType = Int(cell, "DetailType");
  int x = 0, y = 0;
  if (ScanIntPair(Cell(cell, "Coor"), ';', &x, &y)) {
    npc->Coor[0] = x;
    npc->Coor[1] = y;
  }
  npc->ModelID = SplitList(Cell(cell, "ModelID"), "; ");
  if (!npc->ModelID.empty()) npc->DefaultModel = static_cast<uint16_t>(npc->ModelID[0]);
  AssignCell(npc->Name, Cell(cell, "Name"));
  npc->TameType = Int(cell, "TameType");
  npc->ResourceType = Int(cell, "ResourceType");
  npc->title = static_cast<uint8_t>(Int(cell, "title"));
  npc->Force = static_cast<uint8_t>(Int(cell, "Force"));
  npc->EliteRate1 = Float(cell, "EliteRate1");
  npc->EliteRate2 = Float(cell, "EliteRate2");
  npc->AttackFlag = Int(cell, "AttackFlag");
  AssignCell(npc->Comment, Cell(cell, "Comment"));
  npc->BodyDuration = Int(cell, "BodyDuration");
  npc->Lev = Int(cell, "Lev");
  npc->HP = Int(cell, "HP");
  npc->MP = Int(cell, "MP");
  npc->Dam = Int(cell, "Dam");
  npc->Dodge = Int(cell, "Dodge");
  npc->AttRange = Int(cell, "AttRange");
  npc->AttSpeed = Int(cell, "AttSpeed");
  npc->MovSpeed = Int(cell, "MovSpeed");
  npc->Hearing = Int(cell, "Hearing");
  npc->Home = Int(cell, "Home");
  npc->AutoSpeek = Flag(cell, "AutoSpeek");
  npc->NotMove = Flag(cell, "NotMove");
  npc->Exp = Int(cell, "Exp");
  npc->Nimbus = Int(cell, "Nimbus");
  npc->Gold = Int(cell, "Gold");
  npc->GoldRate = Float(cell, "GoldRate");
  npc->DropType = Int(cell, "DropType");
  npc->CurDropType = npc->DropType;
  npc->CurLev = npc->Lev;

  const char* talk = Cell(cell, "DefTalk");
  npc->DefTalk = *talk ? GetFileContent(talk) : "";
  npc->bHideHud = Flag(cell, "bHideHud");
  npc->AddMasterEffect = Int(cell, "AddMasterEffect");
  npc->Foods = IdList(Cell(cell, "Foods"));
  npc->DefaultAttack = Int(cell, "DefaultAttack");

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
  if (!ReadPairs(Cell(cell, "Skills"), npc->Skills, readSkill)) return Fail("npc.csv col [Skills] error. \n");
  if (!ReadPairs(Cell(cell, "PetSkills"), npc->PetSkills, readSkill))
    return Fail("npc.csv col [PetSkills] error. \n");
  npc->Buffs = SplitList(Cell(cell, "Buffs"), ";");
  auto readCredit = [](const char* token, SNpcCredit& entry) {
    return ScanIntPair(token, ',', &entry.force, &entry.credit);
  };
  if (!ReadPairs(Cell(cell, "CreditReward"), npc->CreditReward, readCredit))
    return Fail("npc.csv CreditReward Error. \n");

  static const char* const kBagTitles[NPC_DROP_SLOTS] = {"DropItemBags1", "DropItemBags2", "DropItemBags3",
                                                         "DropItemBags4", "DropItemBags5", "DropItemBags6"};
  static const char* const kRateTitles[NPC_DROP_SLOTS] = {"DropRate1", "DropRate2", "DropRate3",
                                                          "DropRate4", "DropRate5", "DropRate6"};
  for (int k = 0; k < NPC_DROP_SLOTS; ++k) {
    const char* bags = Cell(cell, kBagTitles[k]);
    // Read on every row, so that the titles keep one order.
    const char* rate = Cell(cell, kRateTitles[k]);
    SNpcDropSlot& slot = npc->DropSlots[k];
    slot = SNpcDropSlot();
    if (!*bags) continue;
    slot.bags = SplitList(bags, ";");
    const int32_t count = ParseInt(rate);
    if (count >= 1) {
      slot.count = count;
    } else {
      slot.rate = ParseFloat(rate);
    }
  }

  npc->Func = Split(Cell(cell, "Func"), ";", true);
  npc->FuncCount = static_cast<int32_t>(npc->Func.size());
  npc->FuncMask = 0;
  for (const std::string& keyword : npc->Func) npc->FuncMask |= GetNpcFuncBit(keyword.c_str());

  npc->GroupTask = IdList(Cell(cell, "GroupTask"));
  npc->AcceptTask = IdList(Cell(cell, "AcceptTask"));
  npc->FinishTask = IdList(Cell(cell, "FinishTask"));
  npc->RelatedTask = IdList(Cell(cell, "RelatedTask"));
  npc->SortItem = Int(cell, "SortItem");

  // IdList's numbers, read where they stand rather than into a list.
  int32_t arms[NPC_ELEM_ARMS] = {};
  size_t armCount = 0;
  EachPart(Cell(cell, "elemArm"), ";", true, [&arms, &armCount](const char* start, const char* end) {
    if (armCount < NPC_ELEM_ARMS) arms[armCount] = ParseIntSpan(start, end);
    ++armCount;
  });
  if (armCount != 0) {
    if (armCount != NPC_ELEM_ARMS) return Fail("Load NPC table ERROR! elemArm num is not right!\n");
    for (int k = 0; k < NPC_ELEM_ARMS; ++k) npc->elemArm[k] = arms[k];
  }
  npc->TrafficStation = static_cast<uint16_t>(Int(cell, "TrafficStation"));
  npc->LifeSkill = IdList(Cell(cell, "LifeSkill"));

  for (float& resist : npc->EffectResist) resist = 0.0f;
  const char* resist = Cell(cell, "EffectResist");
  if (strcmp(resist, "100") == 0) {
    for (float& r : npc->EffectResist) r = 1.0f;
  } else if (*resist) {
    EachPart(resist, ";", false, [npc](const char* start, const char* end) {
      const int32_t index = ParseIntSpan(start, end);
      if (index >= 0 && index < NPC_EFFECT_RESISTS) npc->EffectResist[index] = 1.0f;
    });
  }

  size_t bound = 0;
  EachPart(Cell(cell, "BloodColorBound"), ";", true, [&](const char* start, const char*) {
    if (bound < NPC_BLOOD_COLOURS) npc->BloodColorBound[bound++] = ParseFloat(start);
  });
  npc->Select = Int(cell, "Select");
  npc->LeaveViewUncache = Flag(cell, "LeaveViewUncache");
  AssignCell(npc->AIType, Cell(cell, "AIType"));
  AssignCell(npc->AIScript, Cell(cell, "AIScript"));
  npc->Circle = Int(cell, "Circle");
  AssignCell(npc->Date, Cell(cell, "Date"));
  npc->Faction = Int(cell, "Faction");
  npc->IsPatrol = Flag(cell, "IsPatrol");
  npc->IsActive = Flag(cell, "IsActive");
  npc->IsBoss = Flag(cell, "IsBoss");
  npc->Recover = Int(cell, "RecoverFlag") == 0;
  npc->ViewRange = Int(cell, "ViewRange");
  npc->ControlRange = Int(cell, "ControlRange");
  npc->MoveRange = Int(cell, "MoveRange");
  npc->Courage = Int(cell, "Courage");
  npc->IsDefaultPatrol = Flag(cell, "IsDefaultPatrol");
  npc->AcyclicPatrol = Flag(cell, "AcyclicPatrol");
  npc->LifeCycle = Int(cell, "LifeCycle");

  const char* patrol = Cell(cell, "PatrolPath");
  if (*patrol) {
    npc->PatrolPath.reserve(npc->PatrolPath.size() + CountParts(patrol, ";", true));
    int32_t seq = 0;
    const bool read = EachPartText(patrol, [&](const char* token) {
      int gx = 0, gy = 0;
      if (!ScanIntPair(token, ' ', &gx, &gy)) return false;
      SNpcPatrolPoint point;
      point.x = ToMapUnits(gx);
      point.y = ToMapUnits(gy);
      point.seq = ++seq;
      npc->PatrolPath.push_back(point);
      return true;
    });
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

  const char* underling = Cell(cell, "Underling");
  if (strlen(underling) > 1) {
    npc->Underling.reserve(npc->Underling.size() + CountParts(underling, ";", true));
    const bool read = EachPartText(underling, [npc](const char* token) {
      SNpcUnderling pair;
      if (!ScanIntPair(token, ' ', &pair.first, &pair.second)) return false;
      npc->Underling.push_back(pair);
      return true;
    });
    if (!read) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("表npc_rebirth.csv[随从]坐标格式出错, id=%d\n", static_cast<int>(npc->ID));
      return false;
    }
  }

  if (!ReadEvents(npc)) return false;
  npc->RelatedNpc = SplitList(Cell(cell, "RelatedNpc"), ";");
  return true;
}
