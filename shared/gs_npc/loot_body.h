// The loot of one corpse: the money and items a dead NPC leaves, the users
// allowed to take them, and the take rules the side that grants loot runs.
// The NPC owns its record, sends and receives it with its own state and
// asks it whether a user may loot. The items travel in their own messages;
// the record's wire form carries the counts, times and owners only.
//
// Failure rule: duplicate and missing ids log one line and change nothing;
// a packet that ends early keeps the fields read so far (the packet's
// error flag says so). Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class CGameUser;
class CItemInstance;

enum {
  DROP_KIND_MONEY = 1,
  DROP_KIND_ITEM = 2,
  LOOT_DEFAULT_BODY_SECONDS = 60,
  LOOT_TEAM_RANGE = 500,
};

// The codes of SLootBody::Pick.
enum {
  PICK_TAKEN = 0,
  PICK_ONE_COPY = 1,
  PICK_NO_ENTRY = 2,
  PICK_BAGS_FULL = 3,
  PICK_LOCKED = 4,
  PICK_NOT_OWNER = 5,
};

struct SDropItem {
  // Takes the next id of the process-wide counter (the first is 1).
  SDropItem();
  // Deletes the item of an item entry that still holds it.
  ~SDropItem();
  SDropItem(const SDropItem&) = delete;
  SDropItem& operator=(const SDropItem&) = delete;

  bool IsOwner(uint64_t roleId) const;
  void RemoveOwner(uint64_t roleId);
  // Both directions by the packet's mode. Reading an item entry whose item
  // cannot be made (unknown template, cut form) raises the packet's error
  // flag and leaves the entry without an item.
  void Serialize(ev_base::EvMemPacket& packet);

  int32_t m_id;
  int32_t m_value1 = 0;
  int32_t m_kind = 0;
  int32_t m_amount = 0;
  CItemInstance* m_pItem = nullptr;  // owned
  bool m_bPerOwner = false;
  int32_t m_value2 = 0;
  int32_t m_rollStart = 0;
  int32_t m_rollTime = 60;
  bool m_bLocked = false;
  bool m_bSpare = true;
  std::vector<int32_t> m_spare;
  std::vector<uint64_t> m_owners;  // role ids that may still take a copy
};

struct SLootOwner {
  uint64_t roleId = 0;
  int32_t objectId = 0;
};

struct SLootBody {
  SLootBody() = default;
  // Releases what is left as ReleaseItems does.
  ~SLootBody();
  SLootBody(const SLootBody&) = delete;
  SLootBody& operator=(const SLootBody&) = delete;

  // Takes the entry; a repeated id is logged and the entry deleted.
  bool AddItem(SDropItem* entry);
  bool TakeItem(int32_t entryId);
  bool RemoveItem(int32_t entryId);
  void ClearItems();
  SDropItem* FindItem(int32_t entryId) const;

  void AddOwner(CGameUser* user);
  void RemoveOwner(CGameUser* user);
  uint64_t FindOwner(CGameUser* user) const;
  bool CanLoot(CGameUser* user) const;

  // The record's wire form, both directions by the packet's mode.
  void Serialize(ev_base::EvMemPacket& packet);
  int Pick(CGameUser* user, int32_t entryId);
  // Taken entries give up their items (users own them now); the entries
  // still in the item list are deleted with their items.
  void ReleaseItems();
  void Clear();

  int32_t m_npcId = 0;
  std::vector<std::unique_ptr<SDropItem>> m_items;
  std::vector<std::unique_ptr<SDropItem>> m_taken;
  std::vector<SLootOwner> m_owners;
  std::vector<int32_t> m_spare;
  int32_t m_bodyDuration = LOOT_DEFAULT_BODY_SECONDS;
  int32_t m_deathTime = 0;
  int32_t m_elapsed = 0;
  bool m_bRemoved = false;
  int32_t m_itemCount = 0;
  int16_t m_pickMode = 1;
  int16_t m_pickLevel = 0;
  bool m_bReceived = false;
};
// The drop client's name for a corpse's loot record.
using SDropBag = SLootBody;

