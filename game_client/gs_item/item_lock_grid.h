// The client's slot locks: one flag per bag slot of the local player (16
// bags of 6 x 6) and one per equipment part (0..12). A locked slot's item is
// held by another panel or waits for the server; the inventory window draws
// it locked and refuses to move it. The flags live on the client only and
// belong to the position, not to the item lying there. Positions are tested
// as unsigned numbers: anything outside the table (negative included) is
// ignored by the setters and answers locked.
#pragma once

#include <cstdint>

class CItemLockGrid {
 public:
  enum { BAGS = 16, ROWS = 6, COLUMNS = 6, EQUIP_PARTS = 13 };

  CItemLockGrid();

  void LockGrid(int bag, int row, int column);
  void UnlockGrid(int bag, int row, int column);
  // The position of the serial in the player's container; nothing when the
  // serial is not there or lies outside the table.
  void LockItem(uint32_t serial);
  void UnlockItem(uint32_t serial);
  bool IsGridLocked(int bag, int row, int column) const;
  void LockEquip(int part);
  void UnlockEquip(int part);
  bool IsEquipLocked(int part) const;

  static bool InTable(int bag, int row, int column) {
    return static_cast<unsigned>(bag) < BAGS && static_cast<unsigned>(row) < ROWS &&
           static_cast<unsigned>(column) < COLUMNS;
  }

 protected:
  // Clears one flag and redraws the slot (the operator's removal uses it).
  void SetGrid(int bag, int row, int column, bool locked);
  void SetItem(uint32_t serial, bool locked);
  void SetEquip(int part, bool locked);

 private:
  bool m_grid[BAGS * ROWS * COLUMNS];
  bool m_equip[EQUIP_PARTS];
};
