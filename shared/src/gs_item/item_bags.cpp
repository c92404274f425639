#include "shared/gs_item/item_bags.h"

#include <algorithm>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_item/gs_item.h"

using ev_base::EvMemPacket;

namespace {

int ClampSize(int v) { return std::min(std::max(v, 1), static_cast<int>(CItemBag::MAX_ROWS)); }

// What a stack of the item counts for: its count, or 1 for a single item.
int Units(const CItemInstance* item) {
  const CItemClass* c = item->GetItemClass();
  return c && c->m_bCountable ? item->m_Count : 1;
}

}  // namespace

// ---- one bag ----

CItemBag::CItemBag(int rows, int columns, uint8_t kind)
    : m_kind(kind), m_rows(ClampSize(rows)), m_columns(ClampSize(columns)), m_used(0) {
  std::fill(std::begin(m_slots), std::end(m_slots), nullptr);
}

CItemBag::~CItemBag() { ClearItem(); }

CItemInstance* CItemBag::GetItem(int row, int column) const {
  return IsInside(row, column) ? Slot(row, column) : nullptr;
}

bool CItemBag::FindItemPos(uint32_t serial, int* row, int* column) const {
  for (int r = 0; r < m_rows; ++r)
    for (int c = 0; c < m_columns; ++c) {
      const CItemInstance* item = Slot(r, c);
      if (item && item->m_Serial == serial) {
        if (row) *row = r;
        if (column) *column = c;
        return true;
      }
    }
  return false;
}

CItemInstance* CItemBag::GetItemBySerial(uint32_t serial) const {
  int row, column;
  return FindItemPos(serial, &row, &column) ? Slot(row, column) : nullptr;
}

bool CItemBag::FindItemByDbId(uint32_t low, uint32_t high, int* row, int* column) const {
  if (low == 0 && high == 0) return false;
  const uint64_t id = (static_cast<uint64_t>(high) << 32) | low;
  for (int r = 0; r < m_rows; ++r)
    for (int c = 0; c < m_columns; ++c) {
      const CItemInstance* item = Slot(r, c);
      if (item && item->m_DbId == id) {
        if (row) *row = r;
        if (column) *column = c;
        return true;
      }
    }
  return false;
}

int CItemBag::GetItemCount(uint16_t itemId) const {
  int n = 0;
  for (int r = 0; r < m_rows; ++r)
    for (int c = 0; c < m_columns; ++c) {
      const CItemInstance* item = Slot(r, c);
      if (item && item->m_ItemId == itemId) n += Units(item);
    }
  return n;
}

bool CItemBag::FindPlaceForItem(const CItemInstance* item, int* row, int* column) const {
  if (!item) return false;
  const CItemClass* c = item->GetItemClass();
  if (c && c->m_bCountable) {
    for (int r = 0; r < m_rows; ++r)
      for (int col = 0; col < m_columns; ++col) {
        const CItemInstance* stack = Slot(r, col);
        if (stack && stack->m_ItemId == item->m_ItemId && c->m_MaxCount >= item->m_Count + stack->m_Count &&
            CanStackItems(item, stack, true)) {
          *row = r;
          *column = col;
          return true;
        }
      }
  }
  for (int r = 0; r < m_rows; ++r)
    for (int col = 0; col < m_columns; ++col)
      if (!Slot(r, col)) {
        *row = r;
        *column = col;
        return true;
      }
  return false;
}

bool CItemBag::FindPlaceForClass(const CItemClass* itemClass, int* row, int* column) const {
  if (!itemClass) return false;
  if (itemClass->m_bCountable) {
    for (int r = 0; r < m_rows; ++r)
      for (int col = 0; col < m_columns; ++col) {
        const CItemInstance* stack = Slot(r, col);
        if (stack && stack->GetItemClass() == itemClass &&
            itemClass->m_MaxCount >= stack->m_Count + itemClass->m_InitCount) {
          *row = r;
          *column = col;
          return true;
        }
      }
  }
  for (int r = 0; r < m_rows; ++r)
    for (int col = 0; col < m_columns; ++col)
      if (!Slot(r, col)) {
        *row = r;
        *column = col;
        return true;
      }
  return false;
}

bool CItemBag::SetSize(int rows, int columns) {
  if (rows < 1 || rows > MAX_ROWS || columns < 1 || columns > MAX_COLUMNS || rows * columns < m_used) return false;
  // A smaller grid must not leave an item outside it, where nothing would
  // find or free it again.
  for (int r = 0; r < MAX_ROWS; ++r)
    for (int c = 0; c < MAX_COLUMNS; ++c)
      if (m_slots[c + r * STRIDE] && (r >= rows || c >= columns)) return false;
  m_rows = rows;
  m_columns = columns;
  return true;
}

void CItemBag::SetSlot(CItemInstance* item, int row, int column, bool destroyOld) {
  if (!IsInside(row, column)) return;
  CItemInstance*& slot = Slot(row, column);
  CItemInstance* old = slot;
  if (old && !item) --m_used;
  if (!old && item) ++m_used;
  slot = item;
  if (destroyOld && old && old != item) CGsItem::DeleteItem(old);
}

bool CItemBag::PutItem(CItemInstance* item, int row, int column) {
  if (!item || !IsInside(row, column) || Slot(row, column)) return false;
  Slot(row, column) = item;
  ++m_used;
  return true;
}

bool CItemBag::RemoveItem(int row, int column, bool destroy) {
  if (!IsInside(row, column) || !Slot(row, column)) return false;
  CItemInstance* item = Slot(row, column);
  Slot(row, column) = nullptr;
  --m_used;
  if (destroy) CGsItem::DeleteItem(item);
  return true;
}

bool CItemBag::MergeOrPut(CItemInstance*& item, int* row, int* column) {
  int r = -1, c = -1;
  if (!item || !FindPlaceForItem(item, &r, &c)) return false;
  if (CItemInstance* stack = Slot(r, c)) {
    if (item->m_Count) stack->AddCount(item->m_Count);
    CGsItem::DeleteItem(item);
  } else {
    Slot(r, c) = item;
    ++m_used;
  }
  if (row) *row = r;
  if (column) *column = c;
  return true;
}

void CItemBag::ExchangeWith(int row, int column, CItemBag* other, int otherRow, int otherColumn) {
  if (!other || !IsInside(row, column) || !other->IsInside(otherRow, otherColumn)) return;
  CItemInstance*& mine = Slot(row, column);
  CItemInstance*& theirs = other->Slot(otherRow, otherColumn);
  if (other != this) {
    m_used += (theirs ? 1 : 0) - (mine ? 1 : 0);
    other->m_used += (mine ? 1 : 0) - (theirs ? 1 : 0);
  }
  std::swap(mine, theirs);
}

void CItemBag::ClearItem() {
  // The whole fixed grid, so that nothing outside the current sizes stays.
  for (CItemInstance*& slot : m_slots) {
    if (!slot) continue;
    CGsItem::DeleteItem(slot);
    --m_used;
  }
  CheckEmptied();
}

int CItemBag::TakeItems(CItemInstance** taken) {
  // As ClearItem, with the records handed over instead of freed.
  int n = 0;
  for (CItemInstance*& slot : m_slots) {
    if (!slot) continue;
    taken[n++] = slot;
    slot = nullptr;
    --m_used;
  }
  CheckEmptied();
  return n;
}

void CItemBag::CheckEmptied() {
  if (m_used != 0) {
    if (g_pEvBase)
      if (ev_base::EvLog* log = g_pEvBase->GetRootLog()) log->Error("[CItemBag::ClearItem] Item Counter Error!\n");
    m_used = 0;
  }
}

// ---- the bag set ----

EV_OBJECT_IMPLEMENT(CItemBags, CGameObject, 0, nullptr)

CItemBags::CItemBags() : m_storageKind(STORAGE_PLAIN) {}

CItemBags::~CItemBags() {
  // The owner destroys the bags first; bags left over are freed all the same
  // rather than lost with their items.
  DestroyBags();
  delete m_pSnapshot;
  delete m_pSnapshotSerials;
}

void CItemBags::Serialize(EvMemPacket& packet, uint32_t flags) {
  (void)flags;
  SerializeBags(packet);
}

void CItemBags::OnUpdate(int, int, int, int, int) {}
void CItemBags::OnExchange(int, int, int, int, int, int) {}
void CItemBags::OnBeforeRemove(CItemInstance*, int, int, int, int) {}
void CItemBags::OnRemoved(int, int, int, uint64_t, uint16_t, int) {}
void CItemBags::OnBeforeAdd(CItemInstance*, int, int, int, int) {}
void CItemBags::OnAdded(CItemInstance*, int, int, int, int) {}

bool CItemBags::AddBag(CItemBag* bag) {
  if (!bag || m_bags.size() >= MAX_BAGS) return false;
  m_bags.push_back(bag);
  return true;
}

CItemBag* CItemBags::GetBag(int index) const {
  return index >= 0 && index < GetBagCount() ? m_bags[static_cast<size_t>(index)] : nullptr;
}

bool CItemBags::RemoveBag(int index) {
  CItemBag* bag = GetBag(index);
  if (!bag) return false;
  m_bags.erase(m_bags.begin() + index);
  delete bag;
  return true;
}

bool CItemBags::DestroyBags() {
  for (CItemBag* bag : m_bags) delete bag;
  m_bags.clear();
  return true;
}

// ---- look-ups ----

CItemInstance* CItemBags::GetItem(int bag, int row, int column) const {
  const CItemBag* b = GetBag(bag);
  return b ? b->GetItem(row, column) : nullptr;
}

bool CItemBags::IsValidGrid(int bag, int row, int column) const {
  const CItemBag* b = GetBag(bag);
  return b && b->IsInside(row, column);
}

bool CItemBags::FindItemPos(uint32_t serial, int* bag, int* row, int* column) const {
  for (int i = 0; i < GetBagCount(); ++i) {
    int r, c;
    if (m_bags[static_cast<size_t>(i)]->FindItemPos(serial, &r, &c)) {
      if (bag) *bag = i;
      if (row) *row = r;
      if (column) *column = c;
      return true;
    }
  }
  return false;
}

CItemInstance* CItemBags::GetItemBySerial(uint32_t serial) const {
  int b, r, c;
  return FindItemPos(serial, &b, &r, &c) ? GetItem(b, r, c) : nullptr;
}

SItemPos CItemBags::GetItemPos(uint32_t serial) const {
  SItemPos pos;
  if (!FindItemPos(serial, &pos.bag, &pos.row, &pos.column)) pos = SItemPos();
  return pos;
}

CItemInstance* CItemBags::FindItemByResId(uint16_t itemId) const {
  if (itemId == 0) return nullptr;
  for (const CItemBag* bag : m_bags)
    for (int r = 0; r < bag->GetRows(); ++r)
      for (int c = 0; c < bag->GetColumns(); ++c) {
        CItemInstance* item = bag->GetItem(r, c);
        if (item && item->m_ItemId == itemId) return item;
      }
  return nullptr;
}

CItemInstance* CItemBags::FindItemByDbId(uint32_t low, uint32_t high) const {
  int b, r, c;
  return FindItemByDbIdPos(low, high, &b, &r, &c) ? GetItem(b, r, c) : nullptr;
}

bool CItemBags::FindItemByDbIdPos(uint32_t low, uint32_t high, int* bag, int* row, int* column) const {
  if (low == 0 && high == 0) return false;
  for (int i = 0; i < GetBagCount(); ++i) {
    int r, c;
    if (m_bags[static_cast<size_t>(i)]->FindItemByDbId(low, high, &r, &c)) {
      if (bag) *bag = i;
      if (row) *row = r;
      if (column) *column = c;
      return true;
    }
  }
  return false;
}

SItemPos CItemBags::FindItemPosByType(int32_t type) const {
  if (type == 0) return SItemPos();
  for (int i = 0; i < GetBagCount(); ++i) {
    const CItemBag* bag = m_bags[static_cast<size_t>(i)];
    for (int r = 0; r < bag->GetRows(); ++r)
      for (int c = 0; c < bag->GetColumns(); ++c) {
        const CItemInstance* item = bag->GetItem(r, c);
        if (item && item->GetItemType() == type) return SItemPos(i, r, c);
      }
  }
  return SItemPos();
}

int CItemBags::GetItemCount(uint16_t itemId) const {
  int n = 0;
  for (const CItemBag* bag : m_bags) n += bag->GetItemCount(itemId);
  return n;
}

void CItemBags::CollectItemsById(uint16_t itemId, std::vector<CItemInstance*>& list) const {
  list.clear();
  if (itemId == 0) return;
  for (const CItemBag* bag : m_bags)
    for (int r = 0; r < bag->GetRows(); ++r)
      for (int c = 0; c < bag->GetColumns(); ++c) {
        CItemInstance* item = bag->GetItem(r, c);
        if (item && item->m_ItemId == itemId) list.push_back(item);
      }
}

namespace {
bool Selected(const CItemBag* bag, bool normalBags, bool taskBags) {
  return bag->IsTaskBag() ? taskBags : normalBags;
}
}  // namespace

int CItemBags::GetTotalSlotCount(bool normalBags, bool taskBags) const {
  int n = 0;
  for (const CItemBag* bag : m_bags)
    if (Selected(bag, normalBags, taskBags)) n += bag->GetSize();
  return n;
}

int CItemBags::GetUsedSlotCount(bool normalBags, bool taskBags) const {
  int n = 0;
  for (const CItemBag* bag : m_bags)
    if (Selected(bag, normalBags, taskBags)) n += bag->GetUsed();
  return n;
}

int CItemBags::GetFreeSlotCount(bool normalBags, bool taskBags) const {
  int n = 0;
  for (const CItemBag* bag : m_bags)
    if (Selected(bag, normalBags, taskBags)) n += bag->GetSize() - bag->GetUsed();
  return n;
}

bool CItemBags::IsFull(bool normalBags, bool taskBags) const {
  for (const CItemBag* bag : m_bags)
    if (Selected(bag, normalBags, taskBags) && bag->GetUsed() < bag->GetSize()) return false;
  return true;
}

bool CItemBags::IsEmpty(bool normalBags, bool taskBags) const {
  for (const CItemBag* bag : m_bags)
    if (Selected(bag, normalBags, taskBags) && bag->GetUsed() != 0) return false;
  return true;
}

bool CItemBags::FindPlaceInNormalBags(const CItemInstance* item, int* bag, int* row, int* column) const {
  if (!item) return false;
  for (int i = 0; i < GetBagCount(); ++i) {
    const CItemBag* b = m_bags[static_cast<size_t>(i)];
    if (!b->IsTaskBag() && b->FindPlaceForItem(item, row, column)) {
      *bag = i;
      return true;
    }
  }
  return false;
}

bool CItemBags::FindPlaceInTaskBags(const CItemInstance* item, int* bag, int* row, int* column) const {
  if (!item) return false;
  for (int i = 0; i < GetBagCount(); ++i) {
    const CItemBag* b = m_bags[static_cast<size_t>(i)];
    if (b->IsTaskBag() && b->FindPlaceForItem(item, row, column)) {
      *bag = i;
      return true;
    }
  }
  return false;
}

bool CItemBags::FindPlace(const CItemInstance* item, int* bag, int* row, int* column) const {
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  if (!c) return false;
  return c->m_bTaskItem ? FindPlaceInTaskBags(item, bag, row, column) : FindPlaceInNormalBags(item, bag, row, column);
}

bool CItemBags::CanPutItem(int bag, const CItemInstance* item) const {
  if (!item) return true;
  const CItemClass* c = item->GetItemClass();
  if (!c) return false;
  if (m_storageKind == STORAGE_GUILD_BANK && !item->CanTrade()) return false;
  if ((m_storageKind == STORAGE_BANK || m_storageKind == STORAGE_GUILD_BANK) && !c->m_bCanBank) return false;
  if (bag == -1) return true;
  const CItemBag* b = GetBag(bag);
  return b && b->GetKind() == (c->m_bTaskItem ? 1 : 0);
}

// ---- changes ----

bool CItemBags::AddItem(CItemInstance*& item, int* bag, int* row, int* column, bool check, int reason) {
  if (!item || (check && !CanAddItem(item))) return false;
  const int incoming = item->m_Count;
  const CItemClass* c = item->GetItemClass();
  const bool task = c && c->m_bTaskItem;
  int b = -1, r = -1, col = -1;
  bool merged = false, placed = false;
  // A stack in any normal bag comes before an empty slot in an earlier one.
  if (c && c->m_bCountable && !task) {
    for (int i = 0; i < GetBagCount() && !placed; ++i) {
      CItemBag* each = m_bags[static_cast<size_t>(i)];
      int pr, pc;
      if (each->IsTaskBag() || !each->FindPlaceForItem(item, &pr, &pc) || !each->GetItem(pr, pc)) continue;
      each->GetItem(pr, pc)->AddCount(incoming);
      CGsItem::DeleteItem(item);
      b = i, r = pr, col = pc;
      merged = placed = true;
    }
  }
  for (int i = 0; i < GetBagCount() && !placed; ++i) {
    CItemBag* each = m_bags[static_cast<size_t>(i)];
    if (each->IsTaskBag() != task) continue;
    if (each->MergeOrPut(item, &r, &col)) {
      b = i;
      placed = true;
      merged = item == nullptr;
    }
  }
  if (!placed) return false;
  if (bag) *bag = b;
  if (row) *row = r;
  if (column) *column = col;
  if (merged) {
    item = GetItem(b, r, col);
    OnUpdate(b, r, col, incoming, reason);
  } else {
    OnBeforeAdd(item, b, r, col, reason);
    OnAdded(item, b, r, col, reason);
  }
  return true;
}

bool CItemBags::AddItemById(uint16_t itemId, int* bag, int* row, int* column, bool check, int reason) {
  CItemInstance* item = GetGsItem()->CreateItem(itemId, 0, 0, 0);
  if (!item) return false;
  if (AddItem(item, bag, row, column, check, reason)) return true;
  CGsItem::DeleteItem(item);
  return false;
}

bool CItemBags::PlaceNew(CItemInstance*& item, int reason) {
  if (AddItem(item, true, reason)) return true;
  CGsItem::DeleteItem(item);
  return false;
}

bool CItemBags::AddItems(CItemInstance*& item, int count, int reason) {
  if (!item || count <= 0) return false;
  const CItemClass* c = item->GetItemClass();
  const bool countable = c && c->m_bCountable;
  const int most = countable ? c->m_MaxCount : 1;
  if (countable && most <= 0) return false;
  const int64_t units = countable ? static_cast<int64_t>(count) * c->m_InitCount : count;
  if (units <= 0) return false;
  const int64_t stacks = countable ? (units + most - 1) / most : count;
  const bool task = c && c->m_bTaskItem;
  if (GetFreeSlotCount(!task, task) < stacks) return false;
  CGsItem* system = GetGsItem();
  if (countable) {
    const int first = static_cast<int>(std::min<int64_t>(units, most));
    item->m_Count = static_cast<uint8_t>(first);
    if (!AddItem(item, true, reason)) return false;
    const CItemInstance* pattern = item;
    const int64_t rest = units - first;
    for (int64_t i = 0; i < rest / most + (rest % most ? 1 : 0); ++i) {
      CItemInstance* copy = system->CloneItem(pattern);
      // The first stack is the bags' now: the caller must not free it.
      if (!copy) return item = nullptr, false;
      copy->m_Count = static_cast<uint8_t>(i < rest / most ? most : rest % most);
      PlaceNew(copy, reason);
    }
    return true;
  }
  if (!AddItem(item, true, reason)) return false;
  const CItemInstance* pattern = item;
  for (int i = 1; i < count; ++i) {
    CItemInstance* copy = system->CloneItem(pattern);
    if (!copy) return item = nullptr, false;
    PlaceNew(copy, reason);
  }
  return true;
}

bool CItemBags::PutItemAt(CItemInstance* item, int bag, int row, int column, int reason) {
  CItemBag* b = GetBag(bag);
  if (!b || !b->PutItem(item, row, column)) return false;
  OnBeforeAdd(item, bag, row, column, reason);
  OnAdded(item, bag, row, column, reason);
  return true;
}

bool CItemBags::SetItemAt(CItemInstance* item, int bag, int row, int column, int reason) {
  CItemBag* b = GetBag(bag);
  if (!b || !b->IsInside(row, column)) return false;
  CItemInstance* old = b->GetItem(row, column);
  if (!old) return PutItemAt(item, bag, row, column, reason);
  if (item && old->m_Serial == item->m_Serial) {
    b->SetSlot(item, row, column, true);
    OnUpdate(bag, row, column, 0, reason);
    return true;
  }
  if (!RemoveItemAt(bag, row, column, true, reason)) return false;
  // A null item leaves the slot empty; the removal stands.
  return !item || PutItemAt(item, bag, row, column, reason);
}

bool CItemBags::RemoveItemAt(int bag, int row, int column, bool destroy, int reason) {
  CItemBag* b = GetBag(bag);
  CItemInstance* item = b ? b->GetItem(row, column) : nullptr;
  if (!item) return false;
  const uint64_t dbId = item->m_DbId;
  const uint16_t itemId = item->m_ItemId;
  OnBeforeRemove(item, bag, row, column, reason);
  b->RemoveItem(row, column, destroy);
  OnRemoved(bag, row, column, dbId, itemId, reason);
  return true;
}

bool CItemBags::RemoveItemBySerial(uint32_t serial, bool destroy, int reason) {
  int b, r, c;
  return FindItemPos(serial, &b, &r, &c) && RemoveItemAt(b, r, c, destroy, reason);
}

int CItemBags::RemoveItemsById(uint16_t itemId, int count, int reason) {
  const CItemClass* c = GetGsItem()->FindItemClass(itemId);
  if (!c || count <= 0) return 0;
  int removed = 0;
  for (int i = 0; i < GetBagCount(); ++i) {
    CItemBag* bag = m_bags[static_cast<size_t>(i)];
    for (int r = 0; r < bag->GetRows(); ++r)
      for (int col = 0; col < bag->GetColumns(); ++col) {
        CItemInstance* item = bag->GetItem(r, col);
        if (!item || item->m_ItemId != itemId) continue;
        const int wanted = count - removed;
        if (c->m_bCountable && item->m_Count > wanted) {
          item->SubCount(wanted);
          OnUpdate(i, r, col, 0, reason);
          return count;
        }
        removed += c->m_bCountable ? item->m_Count : 1;
        RemoveItemAt(i, r, col, true, reason);
        if (removed >= count) return removed;
      }
  }
  return removed;
}

bool CItemBags::RemoveAllItems(bool normalBags, bool taskBags) {
  for (int i = 0; i < GetBagCount(); ++i) {
    CItemBag* bag = m_bags[static_cast<size_t>(i)];
    if (!Selected(bag, normalBags, taskBags)) continue;
    for (int r = 0; r < bag->GetRows(); ++r)
      for (int c = 0; c < bag->GetColumns(); ++c)
        if (bag->GetItem(r, c)) RemoveItemAt(i, r, c, true, 0);
  }
  return true;
}

bool CItemBags::DecreaseCount(int bag, int row, int column, int reason) {
  CItemInstance* item = GetItem(bag, row, column);
  if (!item) return false;
  if (item->m_Count > 1) {
    item->SubCount(1);
    OnUpdate(bag, row, column, -1, reason);
    return true;
  }
  item->m_Count = 0;
  return RemoveItemAt(bag, row, column, true, reason);
}

bool CItemBags::ExchangeGrid(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB) {
  if (!IsValidGrid(bagA, rowA, columnA) || !IsValidGrid(bagB, rowB, columnB)) return false;
  GetBag(bagA)->ExchangeWith(rowA, columnA, GetBag(bagB), rowB, columnB);
  OnExchange(bagA, rowA, columnA, bagB, rowB, columnB);
  return true;
}

// ---- forms ----

void CItemBags::SerializeBags(EvMemPacket& packet) { SerializeList(packet, false); }
bool CItemBags::SerializeDatabase(EvMemPacket& packet) { return SerializeList(packet, true); }

bool CItemBags::SerializeList(EvMemPacket& p, bool database) {
  if (p.GetMode() != EvMemPacket::MODE_READ) {
    uint8_t count = static_cast<uint8_t>(m_bags.size());
    p.SerializeValue(count);
    for (CItemBag* bag : m_bags)
      if (!(database ? bag->SerializeDatabase(p) : bag->Serialize(p))) return false;
    return !p.IsError();
  }
  // The bags held are read over in list order instead of freed and made
  // anew (a bag read holds only what it read); those not read over, and one
  // whose read fails, are freed, so the list ends as if it had been
  // destroyed first.
  uint8_t count = 0;
  p.SerializeValue(count);
  size_t kept = 0;
  bool ok = true;
  for (int i = 0; i < count && !p.IsError(); ++i) {
    const bool held = kept < m_bags.size();
    CItemBag* bag = held ? m_bags[kept] : new CItemBag(CItemBag::MAX_ROWS, CItemBag::MAX_COLUMNS);
    if (!(database ? bag->SerializeDatabase(p) : bag->Serialize(p))) {
      if (!held) delete bag;
      ok = false;
      break;
    }
    if (held) {
      ++kept;
    } else if (AddBag(bag)) {
      ++kept;
    } else {
      // A 17th bag is read, so that what follows stays in step, and dropped.
      delete bag;
    }
  }
  for (size_t i = kept; i < m_bags.size(); ++i) delete m_bags[i];
  m_bags.resize(kept);
  return ok && !p.IsError();
}
