#include "gs_item/item_lock_grid.h"

#include <cstring>

#include "local_user.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "gs_item/gs_item_clt_ui.h"

namespace {

// The inventory window of the item system, when one is running.
CUiItem* Inventory() {
  CGsItemClt* items = GetGsItemClt();
  return items ? items->GetUiItem() : nullptr;
}

}  // namespace

CItemLockGrid::CItemLockGrid() {
  memset(m_grid, 0, sizeof m_grid);
  memset(m_equip, 0, sizeof m_equip);
}

void CItemLockGrid::SetGrid(int bag, int row, int column, bool locked) {
  if (!InTable(bag, row, column)) return;
  m_grid[bag * ROWS * COLUMNS + row * COLUMNS + column] = locked;
  if (CUiItem* inventory = Inventory()) inventory->RefreshSlot(bag, row, column);
}

void CItemLockGrid::SetItem(uint32_t serial, bool locked) {
  CGameUser* user = GetUser();
  CItemContainer* bags = user ? user->GetBag() : nullptr;
  if (!bags) return;
  const SItemPos pos = bags->GetItemPos(serial);
  if (!bags->IsValidPos(pos)) return;
  SetGrid(pos.bag, pos.row, pos.column, locked);
}

void CItemLockGrid::SetEquip(int part, bool locked) {
  if (static_cast<unsigned>(part) >= EQUIP_PARTS) return;
  m_equip[part] = locked;
  if (CUiItem* inventory = Inventory()) inventory->RefreshEquipSlot(part);
}

void CItemLockGrid::LockGrid(int bag, int row, int column) { SetGrid(bag, row, column, true); }
void CItemLockGrid::UnlockGrid(int bag, int row, int column) { SetGrid(bag, row, column, false); }
void CItemLockGrid::LockItem(uint32_t serial) { SetItem(serial, true); }
void CItemLockGrid::UnlockItem(uint32_t serial) { SetItem(serial, false); }
void CItemLockGrid::LockEquip(int part) { SetEquip(part, true); }
void CItemLockGrid::UnlockEquip(int part) { SetEquip(part, false); }

bool CItemLockGrid::IsGridLocked(int bag, int row, int column) const {
  if (!InTable(bag, row, column)) return true;
  return m_grid[bag * ROWS * COLUMNS + row * COLUMNS + column];
}

bool CItemLockGrid::IsEquipLocked(int part) const {
  return static_cast<unsigned>(part) >= EQUIP_PARTS || m_equip[part];
}
