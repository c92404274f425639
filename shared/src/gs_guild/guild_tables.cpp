// The guild's two tables: buildings with their per-level costs, and
// territories with their eight building slots.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "shared/gs_guild/gs_guild.h"

namespace {

const char* Cell(const EvTableRow& row, const char* title) { return GetRowCell(row, title); }

int Int(const EvTableRow& row, const char* title) { return atoi(Cell(row, title)); }

std::vector<int32_t> Ints(const char* text) {
  std::vector<int> parts;
  EvStrSplitInt(text, ";", parts, true);
  return std::vector<int32_t>(parts.begin(), parts.end());
}

// A list cell split only when it holds something.
void ListCell(const EvTableRow& row, const char* title, std::vector<int32_t>& out) {
  const char* text = Cell(row, title);
  if (*text) out = Ints(text);
}

void Pad(std::vector<int32_t>& list, int32_t size) {
  while (static_cast<int32_t>(list.size()) < size) list.push_back(0);
}

void Error(const char* format, int value = 0) {
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetBaseLog() : nullptr;
  if (log) log->Error(format, value);
}

}  // namespace

const SGuildBuildingSlot* CGuildTerritoryClass::FindSlot(int32_t slot) const {
  for (const SGuildBuildingSlot& s : m_slots)
    if (s.slot == slot) return &s;
  return nullptr;
}

bool CGameResTable_GuildBuilding::LoadLine(const EvTableRow& row, CGuildBuildingClass* b, bool overlay) {
  if (!overlay) {
    b->m_id = static_cast<uint16_t>(Int(row, "ID"));
    b->m_kind = 0;
    b->m_name = Cell(row, "Name");
    b->m_description = Cell(row, "Desc");
    b->m_npcId = Int(row, "NpcId");
    ListCell(row, "FriendId", b->m_friendIds);
    ListCell(row, "Condition_Need", b->m_requiredBuildings);
    b->m_levelModels = Ints(Cell(row, "LevelModel"));
    ListCell(row, "Condition_NeedLevel", b->m_requiredLevels);
    b->m_officialNeeded = Int(row, "Condition_Official");
    b->m_maxLevel = Int(row, "MaxLevel");
    ListCell(row, "LevelUpNeed_Time", b->m_buildTime);
    Pad(b->m_buildTime, b->m_maxLevel);
    ListCell(row, "LevelUpNeed_Money", b->m_money);
    Pad(b->m_money, b->m_maxLevel);
    ListCell(row, "LevelUpNeed_Score", b->m_score);
    Pad(b->m_score, b->m_maxLevel);
    const char* rules = Cell(row, "LevelUpNeed_MemberLev");
    if (*rules) {
      std::vector<std::string> items;
      EvStrSplit(rules, ";", items, true);
      for (const std::string& item : items) {
        std::vector<int> pair;
        EvStrSplitInt(item.c_str(), "|", pair, true);
        if (pair.size() != 2) return false;
        b->m_memberLevel.push_back({pair[0], pair[1]});
      }
    }
    while (static_cast<int32_t>(b->m_memberLevel.size()) < b->m_maxLevel) b->m_memberLevel.push_back({0, 0});
  }
  if (b->m_id == 65535) return false;
  if (b->m_requiredBuildings.size() != b->m_requiredLevels.size()) {
    Error("[CGameResTable_GuildBuilding::LoadLine] Condition_Need 个数与 Condition_NeedLevel 个数不一致\n");
    return false;
  }
  const size_t levels = static_cast<size_t>(b->m_maxLevel < 0 ? 0 : b->m_maxLevel);
  if (b->m_buildTime.size() != levels || b->m_money.size() != levels || b->m_score.size() != levels ||
      b->m_memberLevel.size() != levels) {
    Error("[CGameResTable_GuildBuilding::LoadLine] 升级需要的 时间/金钱/繁荣度 与 最大等级 不一致\n");
    return false;
  }
  return true;
}

bool CGameResTable_GuildTerritory::LoadLine(const EvTableRow& row, CGuildTerritoryClass* t, bool overlay) {
  if (overlay) return true;
  static const char* const kSlots[8] = {"BuildingInfo_1", "BuildingInfo_2", "BuildingInfo_3", "BuildingInfo_4",
                                        "BuildingInfo_5", "BuildingInfo_6", "BuildingInfo_7", "BuildingInfo_8"};
  t->m_open = Int(row, "bOpen") != 0;
  t->m_name = Cell(row, "Name");
  t->m_faction = Int(row, "Faction");
  t->m_id = static_cast<uint16_t>(Int(row, "ID"));
  t->m_slots.clear();
  for (int n = 1; n <= 8; ++n) {
    const std::vector<int32_t> values = Ints(Cell(row, kSlots[n - 1]));
    if (values.size() < 4) {
      Error("公会领地%d错误!\n", t->m_id);
      return false;
    }
    t->m_slots.push_back({n, values[1], values[2], values[3], values[0]});
  }
  return true;
}
