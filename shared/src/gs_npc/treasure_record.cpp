#include "shared/gs_npc/treasure_record.h"

#include <map>

#include "shared/gs_item/item_class.h"
#include "shared/gs_npc/gs_npc.h"

namespace {

std::map<int32_t, STreasureRecord>& Records() {
  static std::map<int32_t, STreasureRecord> s_records;
  return s_records;
}

std::map<int32_t, int32_t>& ItemTreasures() {
  static std::map<int32_t, int32_t> s_items;
  return s_items;
}

// Records made from the drop bags, kept so that the dialog's pointer stays
// good while a box is opened.
std::map<int32_t, STreasureRecord>& BagRecords() {
  static std::map<int32_t, STreasureRecord> s_bags;
  return s_bags;
}

}  // namespace

const STreasureRecord* GetTreasureRecord(int32_t id) {
  auto it = Records().find(id);
  if (it != Records().end()) return it->second.flag ? &it->second : nullptr;
  const SItemDropBag* bag = GetItemDropBag(id);
  if (!bag) return nullptr;
  STreasureRecord& record = BagRecords()[id];
  record.id = id;
  record.flag = true;
  record.itemIds = bag->items;
  record.numbers = bag->colours;
  return &record;
}

void SetTreasureRecord(const STreasureRecord& record) { Records()[record.id] = record; }

void ClearTreasureRecords() {
  Records().clear();
  BagRecords().clear();
  ItemTreasures().clear();
}

int32_t GetItemTreasureId(int32_t itemClassId) {
  auto it = ItemTreasures().find(itemClassId);
  return it == ItemTreasures().end() ? 0 : it->second;
}

int32_t GetItemTreasureId(const CItemClass* itemClass) {
  if (!itemClass) return 0;
  auto it = ItemTreasures().find(itemClass->m_ID);
  return it == ItemTreasures().end() ? itemClass->m_DropBag : it->second;
}

void SetItemTreasureId(int32_t itemClassId, int32_t treasureId) {
  if (treasureId == 0)
    ItemTreasures().erase(itemClassId);
  else
    ItemTreasures()[itemClassId] = treasureId;
}
