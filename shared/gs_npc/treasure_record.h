// Treasure records: what a treasure box may hold, the candidate item ids with
// a number paired to each, kept with the NPC system's resource tables and
// named by an item class's treasure id. Read by the gambling dialog while a
// box is opened.
#pragma once

#include <cstdint>
#include <vector>

class CItemClass;

struct STreasureRecord {
  int32_t id = 0;
  bool flag = false;  // a record not flagged is not offered
  std::vector<int32_t> itemIds;
  std::vector<int32_t> numbers;  // paired with itemIds by index
};

// The record of the id; null when absent or not flagged. An id with no
// record set here is the NPC system's drop bag of that id (its items and
// their colours), null when the bag is missing or not usable.
const STreasureRecord* GetTreasureRecord(int32_t id);
// Adds or replaces the record of its id.
void SetTreasureRecord(const STreasureRecord& record);
void ClearTreasureRecords();

// The treasure id an item class names (0 none).
int32_t GetItemTreasureId(int32_t itemClassId);
// The same for a class at hand: one set above holds, else the class's own
// drop bag ("DropBag" of the item table).
int32_t GetItemTreasureId(const CItemClass* itemClass);
void SetItemTreasureId(int32_t itemClassId, int32_t treasureId);
