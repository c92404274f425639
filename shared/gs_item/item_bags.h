// Items held in grids: a CItemBag is one grid of 1..6 rows by 1..6 columns
// (a normal bag, or a task bag for task items only), and a CItemBags an
// ordered list of at most 16 bags, addressed by {bag, row, column} with
// {-1, -1, -1} for none. The bag set places new items (a stack that can take
// them in any bag before an empty slot), merges and splits stacks, counts,
// finds, removes and exchanges items, and reads and writes its bag lists in
// the network and database forms. Every change reaches the seven virtual
// notifications, through which a subclass follows the set. The set owns its
// bags and the bags their items.
//
// Every operation checks its position and answers false, null or the empty
// position for a bad one, without a log line. Readers refuse what they cannot
// hold (a bag of other sizes keeps its own, a 17th bag is dropped) and stop
// at the first record that does not read. Game thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "shared/gs_item/item_instance.h"
#include "shared/misc/game_object.h"

namespace ev_base {
class EvMemPacket;
}

struct SItemPos {
  int bag = -1;
  int row = -1;
  int column = -1;
  SItemPos() = default;
  SItemPos(int b, int r, int c) : bag(b), row(r), column(c) {}
  bool operator==(const SItemPos& o) const { return bag == o.bag && row == o.row && column == o.column; }
  bool operator!=(const SItemPos& o) const { return !(*this == o); }
};

class CItemBag {
 public:
  enum { MAX_ROWS = 6, MAX_COLUMNS = 6, STRIDE = 6, SLOTS = 36, KIND_NORMAL = 0, KIND_TASK = 1 };

  CItemBag(int rows = MAX_ROWS, int columns = MAX_COLUMNS, uint8_t kind = KIND_NORMAL);
  virtual ~CItemBag();
  CItemBag(const CItemBag&) = delete;
  CItemBag& operator=(const CItemBag&) = delete;

  uint8_t GetKind() const { return m_kind; }
  bool IsTaskBag() const { return m_kind != KIND_NORMAL; }
  int GetRows() const { return m_rows; }
  int GetColumns() const { return m_columns; }
  int GetUsed() const { return m_used; }
  int GetSize() const { return m_rows * m_columns; }
  bool IsInside(int row, int column) const {
    return row >= 0 && row < m_rows && column >= 0 && column < m_columns;
  }

  CItemInstance* GetItem(int row, int column) const;
  bool FindItemPos(uint32_t serial, int* row, int* column) const;
  CItemInstance* GetItemBySerial(uint32_t serial) const;
  bool FindItemByDbId(uint32_t low, uint32_t high, int* row, int* column) const;
  int GetItemCount(uint16_t itemId) const;
  bool FindPlaceForClass(const CItemClass* itemClass, int* row, int* column) const;
  bool FindPlaceForItem(const CItemInstance* item, int* row, int* column) const;

  bool SetSize(int rows, int columns);
  void SetSlot(CItemInstance* item, int row, int column, bool destroyOld);
  bool PutItem(CItemInstance* item, int row, int column);
  bool RemoveItem(int row, int column, bool destroy);
  // Merges the item into a stack (the caller's pointer becomes null) or puts
  // it into the first empty slot; the place is written to row and column.
  bool MergeOrPut(CItemInstance*& item, int* row, int* column);
  void ExchangeWith(int row, int column, CItemBag* other, int otherRow, int otherColumn);
  void ClearItem();

  bool Serialize(ev_base::EvMemPacket& packet);
  bool SerializeDatabase(ev_base::EvMemPacket& packet);

 private:
  CItemInstance*& Slot(int row, int column) { return m_slots[column + row * STRIDE]; }
  CItemInstance* Slot(int row, int column) const { return m_slots[column + row * STRIDE]; }
  bool SerializeRecord(ev_base::EvMemPacket& packet, bool database);
  // Empties the grid as ClearItem does, handing the records over (in slot
  // order, into room for SLOTS) instead of freeing them; their number.
  int TakeItems(CItemInstance** taken);
  // The count check ClearItem ends with.
  void CheckEmptied();

  uint8_t m_kind;
  int m_rows;
  int m_columns;
  int m_used;
  CItemInstance* m_slots[SLOTS];
};

class CItemBags : public CGameObject {
  EV_OBJECT_DECLARE(CItemBags)

 public:
  enum {
    MAX_BAGS = 16,
    STORAGE_PLAIN = -1,
    STORAGE_CARRIED = 0,
    STORAGE_BANK = 1,
    STORAGE_GUILD_BANK = 2,
  };

  CItemBags();
  // Frees the list but not the bags: the owner destroys them first.
  ~CItemBags() override;

  // The network form of the bag list (the eighth game-object operation).
  using CGameObject::Serialize;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;

  // ---- notifications, base versions do nothing ----
  virtual bool CanAddItem(CItemInstance* item) { return (void)item, true; }
  virtual void OnUpdate(int bag, int row, int column, int countDelta, int reason);
  virtual void OnExchange(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB);
  virtual void OnBeforeRemove(CItemInstance* item, int bag, int row, int column, int reason);
  virtual void OnRemoved(int bag, int row, int column, uint64_t dbId, uint16_t itemId, int reason);
  virtual void OnBeforeAdd(CItemInstance* item, int bag, int row, int column, int reason);
  virtual void OnAdded(CItemInstance* item, int bag, int row, int column, int reason);

  // ---- the bag list ----
  bool AddBag(CItemBag* bag);
  CItemBag* GetBag(int index) const;
  int GetBagCount() const { return static_cast<int>(m_bags.size()); }
  bool RemoveBag(int index);
  bool DestroyBags();
  void Destroy() { DestroyBags(); }
  int GetStorageKind() const { return m_storageKind; }

  // ---- look-ups (bags in order, each row-major, first hit) ----
  CItemInstance* GetItem(int bag, int row, int column) const;
  CItemInstance* GetItem(const SItemPos& pos) const { return GetItem(pos.bag, pos.row, pos.column); }
  bool IsValidGrid(int bag, int row, int column) const;
  bool IsValidPos(const SItemPos& pos) const { return IsValidGrid(pos.bag, pos.row, pos.column); }
  bool FindItemPos(uint32_t serial, int* bag, int* row, int* column) const;
  CItemInstance* GetItemBySerial(uint32_t serial) const;
  SItemPos GetItemPos(uint32_t serial) const;
  CItemInstance* FindItemByResId(uint16_t itemId) const;
  CItemInstance* FindItemByDbId(uint32_t low, uint32_t high) const;
  bool FindItemByDbIdPos(uint32_t low, uint32_t high, int* bag, int* row, int* column) const;
  SItemPos FindItemPosByType(int32_t type) const;
  int GetItemCount(uint16_t itemId) const;
  void CollectItemsById(uint16_t itemId, std::vector<CItemInstance*>& list) const;
  int GetTotalSlotCount(bool normalBags, bool taskBags) const;
  int GetUsedSlotCount(bool normalBags, bool taskBags) const;
  int GetFreeSlotCount(bool normalBags, bool taskBags) const;
  bool IsFull(bool normalBags, bool taskBags) const;
  bool IsEmpty(bool normalBags, bool taskBags) const;
  bool FindPlaceInNormalBags(const CItemInstance* item, int* bag, int* row, int* column) const;
  bool FindPlaceInTaskBags(const CItemInstance* item, int* bag, int* row, int* column) const;
  bool FindPlace(const CItemInstance* item, int* bag, int* row, int* column) const;
  // Whether this set may hold the item in that bag (-1: any bag).
  bool CanPutItem(int bag, const CItemInstance* item) const;

  // ---- changes ----
  bool AddItem(CItemInstance*& item, int* bag, int* row, int* column, bool check, int reason);
  bool AddItem(CItemInstance*& item, bool check, int reason) {
    return AddItem(item, nullptr, nullptr, nullptr, check, reason);
  }
  bool AddItemById(uint16_t itemId, int* bag, int* row, int* column, bool check, int reason);
  // False with the item still the caller's when nothing was placed; a copy
  // that fails after the first stack went in also answers false, and then
  // the caller's pointer is cleared (the bags hold that stack).
  bool AddItems(CItemInstance*& item, int count, int reason);
  bool PutItemAt(CItemInstance* item, int bag, int row, int column, int reason);
  bool SetItemAt(CItemInstance* item, int bag, int row, int column, int reason);
  bool RemoveItemAt(int bag, int row, int column, bool destroy, int reason);
  bool RemoveItemBySerial(uint32_t serial, bool destroy, int reason);
  int RemoveItemsById(uint16_t itemId, int count, int reason);
  bool RemoveAllItems(bool normalBags, bool taskBags);
  bool DecreaseCount(int bag, int row, int column, int reason);
  bool ExchangeGrid(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB);

  // ---- forms ----
  // The network form: a failing bag ends the list.
  void SerializeBags(ev_base::EvMemPacket& packet);
  bool SerializeDatabase(ev_base::EvMemPacket& packet);

  // ---- snapshots ----
  // The bag list in the database form with each item's serial by database
  // id; the id comes from the world's object-id counter, so it is never 0
  // and never repeats. 0 when the bags cannot be written.
  uint32_t TakeSnapshot();
  // Rebuilds the bags of the held snapshot, giving back the old serials;
  // once only: another id or a second restore is refused.
  bool RestoreSnapshot(uint32_t snapshotId);

 protected:
  int m_storageKind;

 private:
  bool PlaceNew(CItemInstance*& item, int reason);
  bool SerializeList(ev_base::EvMemPacket& packet, bool database);

  std::vector<CItemBag*> m_bags;  // owned, in list order
  // The held snapshot, made on first use and freed with the set.
  ev_base::EvMemPacket* m_pSnapshot = nullptr;
  std::map<uint64_t, uint32_t>* m_pSnapshotSerials = nullptr;
  uint32_t m_snapshotId = 0;
};
