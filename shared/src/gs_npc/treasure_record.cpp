#include "shared/gs_npc/treasure_record.h"

#include <map>

namespace {

std::map<int32_t, STreasureRecord>& Records() {
  static std::map<int32_t, STreasureRecord> s_records;
  return s_records;
}

std::map<int32_t, int32_t>& ItemTreasures() {
  static std::map<int32_t, int32_t> s_items;
  return s_items;
}

}  // namespace

const STreasureRecord* GetTreasureRecord(int32_t id) {
  auto it = Records().find(id);
  return it != Records().end() && it->second.flag ? &it->second : nullptr;
}

void SetTreasureRecord(const STreasureRecord& record) { Records()[record.id] = record; }

void ClearTreasureRecords() {
  Records().clear();
  ItemTreasures().clear();
}

int32_t GetItemTreasureId(int32_t itemClassId) {
  auto it = ItemTreasures().find(itemClassId);
  return it == ItemTreasures().end() ? 0 : it->second;
}

void SetItemTreasureId(int32_t itemClassId, int32_t treasureId) {
  if (treasureId == 0)
    ItemTreasures().erase(itemClassId);
  else
    ItemTreasures()[itemClassId] = treasureId;
}
