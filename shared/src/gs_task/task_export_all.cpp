// The one-line-per-task summary "task_all.txt" for the people who balance
// the task table: level, difficulty, who may accept, and readable rewards.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_info.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"

namespace {

struct TaskSummaryRow {
  uint32_t id = 0;
  uint32_t lev = 0;
  std::string name, faction, party;
  bool once = false;
  std::string fixRewardExp, fixReward, selReward, partyReward;
  int32_t dif = 0;
  int32_t dayRate = 0;
};

std::vector<std::string> Split(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(delimiter, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + delimiter.size();
  }
  return parts;
}

std::vector<int> Ints(const std::string& text, const char* delimiter) {
  std::vector<int> out;
  for (const std::string& part : Split(text, delimiter))
    if (!part.empty()) out.push_back(std::atoi(part.c_str()));
  return out;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

std::string DropLast(std::string text) {
  if (!text.empty()) text.pop_back();
  return text;
}

// A reward item that names no template adds nothing.
std::string ItemName(int id) {
  CGsItem* items = GetGsItem();
  CItemClass* cls = items ? items->FindItemClass(static_cast<uint32_t>(id)) : nullptr;
  return cls ? cls->GetName() : std::string();
}

std::string ColourOf(int attribId, bool showSix) {
  CGsItem* items = GetGsItem();
  CItemAttribTable* attribs = items ? items->GetAttribTable() : nullptr;
  SAttribAddtion* attrib = attribs ? attribs->Find(static_cast<uint32_t>(attribId)) : nullptr;
  if (!attrib || (!showSix && attrib->FactorColor == 6)) return std::string();
  return "(" + GetItemColorName(attrib->FactorColor) + ")";
}

std::string SkillName(int id) {
  CGsSkill* skills = GetGsSkill();
  CSkillClass* cls = skills ? skills->GetSkillClass(id) : nullptr;
  return cls ? cls->Name : std::string();
}

// The money text of a message with the coins; the typed formatter keeps a
// message whose placeholders do not fit from reading past its values.
std::string MoneyText(const char* key, std::initializer_list<int> coins) {
  const char* format = LanFind(key);
  TypedFormatter text(format ? format : "");
  for (int coin : coins) text.PutInt(coin);
  return text.str();
}

void FixRewardExp(const STaskInfo* task, std::string& out) {
  CGameExpression* expressions = GetGameExpression();
  const size_t n = std::min(task->rewardFixExp.size(), task->rewardFixExpExpr.size());
  for (size_t i = 0; i < n; ++i) {
    char* buffer = GetTempTextBuffer();
    buffer[0] = 0;
    if (!expressions || !expressions->EvalString(task->rewardFixExpExpr[i], buffer, 2048)) continue;
    const std::string t = buffer;
    if (t.find("<Item") == std::string::npos) {
      out += t + " ";
      continue;
    }
    const std::vector<std::string> parts = Split(task->rewardFixExp[i].str(), "(");
    if (!StartsWith(parts[0], "AddMoney") || parts.size() < 2) continue;
    const int amount = std::atoi(DropLast(parts[1]).c_str());
    const int gold = amount / 10000, silver = amount % 10000 / 100, copper = amount % 100;
    std::string money = t;
    if (gold)
      money = MoneyText("msg_auc_money_show_gold_p", {gold, silver, copper});
    else if (silver)
      money = MoneyText("msg_auc_money_show_sliver_p", {silver, copper});
    else if (copper)
      money = MoneyText("msg_auc_money_show_bronze_p", {copper});
    for (const std::string& part : Split(money, "，"))
      if (!part.empty()) out += part;
    out += " ";
  }
}

void ItemRewards(const TaskList<STaskText>& texts, bool showSix, std::string& out) {
  for (const STaskText& text : texts) {
    const std::string s = text.str();
    const std::vector<std::string> parts = Split(s, "(");
    if (parts.size() == 2) {
      const std::string& f = parts[0];
      const std::string& a = parts[1];
      if (f == "AddItem") {
        const std::vector<int> ids = Ints(a, ",");
        if (!ids.empty()) out += ItemName(ids[0]);
        const std::vector<std::string> pieces = Split(s, ",");
        if (!out.empty() && pieces.size() >= 2) out += "(" + DropLast(pieces[1]) + ")";
      } else if (StartsWith(f, "AddItemEx")) {
        const std::vector<int> ids = Ints(a, ",");
        if (!ids.empty()) out += ItemName(ids[0]);
        if (ids.size() >= 2) out += ColourOf(ids[1], showSix);
      } else if (StartsWith(f, "StudySkill")) {
        const std::vector<int> ids = Ints(a, ")");
        if (!ids.empty()) out += SkillName(ids[0]);
      }
    }
    out += " ";
  }
}

int PartyIndex(const std::string& code) {
  static const char* const kCodes[] = {"xl", "xj", "ty", "mt", "zy", "szr"};
  for (int i = 0; i < 6; ++i)
    if (code == kCodes[i]) return i;
  return 6;
}

void PartyRewards(const TaskList<STaskText>& texts, std::string& out) {
  for (const STaskText& text : texts) {
    const std::string line = text.str();
    const std::vector<std::string> parts = Split(line, ";");
    if (parts.size() == 2) {
      const char* party = GetPartyName(PartyIndex(parts[0]));
      out += std::string(party ? party : "") + ":";
      const std::vector<std::string> call = Split(parts[1], "(");
      if (call.size() == 2 && StartsWith(call[0], "AddItemEx")) {
        const std::vector<int> ids = Ints(call[1], ",");
        if (!ids.empty()) out += ItemName(ids[0]);
        if (ids.size() >= 2) out += ColourOf(ids[1], true);
      }
    }
    out += " ";
  }
}

}  // namespace

void CGameSystemTask::ExportTaskAll(bool run) {
  if (!run) return;
  CGameResTableTask* table = GetTaskTable();
  if (!table) return;
  std::vector<TaskSummaryRow> rows;
  for (const STaskInfo* task : table->GetLoadOrder()) {
    TaskSummaryRow row;
    row.id = static_cast<uint32_t>(task->id);
    row.lev = static_cast<uint32_t>(task->lev);
    row.name = task->name.str();
    const char* faction = GetFactionName(task->acceptFaction);
    row.faction = faction ? faction : "";
    const char* party = GetPartyName(task->acceptParty);
    row.party = party ? party : "";
    row.once = task->oneOff;
    row.dif = task->dif;
    row.dayRate = task->dayRate;
    FixRewardExp(task, row.fixRewardExp);
    ItemRewards(task->rewardFix, false, row.fixReward);
    ItemRewards(task->rewardSelect, true, row.selReward);
    PartyRewards(task->partyReward, row.partyReward);
    rows.push_back(row);
  }
  if (rows.empty()) return;
  std::stable_sort(rows.begin(), rows.end(), [](const TaskSummaryRow& a, const TaskSummaryRow& b) { return a.id < b.id; });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const TaskSummaryRow& a, const TaskSummaryRow& b) { return a.id == b.id; }),
             rows.end());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TaskSummaryRow& a, const TaskSummaryRow& b) { return a.lev < b.lev; });
  std::FILE* file = std::fopen("task_all.txt", "w");
  if (!file) return;
  std::fputs("id,taskLev,name,taskDif,acceptFaction,acceptParty,taskOnce,taskDayRate,FixRewardExp,FixReward,"
             "SelReward,partyReward\n",
             file);
  for (const TaskSummaryRow& r : rows)
    std::fprintf(file, "%d,%d,%s,%d,%s,%s,%d,%d,%s,%s,%s,%s\n", static_cast<int>(r.id), static_cast<int>(r.lev),
                 r.name.c_str(), r.dif, r.faction.c_str(), r.party.c_str(), r.once ? 1 : 0, r.dayRate,
                 r.fixRewardExp.c_str(), r.fixReward.c_str(), r.selReward.c_str(), r.partyReward.c_str());
  std::fclose(file);
}
