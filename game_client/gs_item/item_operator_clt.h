// The client's item operator: the checks and requests of using and
// equipping an item (the server decides; the client asks), the ground-point
// choice of items used on a point, the local start of an item release when
// the server begins the use, the slot locks, and the small bag and soul
// flash writes the server's notifications use. Every refusal sends nothing;
// a notice is the only report.
#pragma once

#include <cstdint>

#include "gs_item/item_lock_grid.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_item/item_container.h"

class CGameCreature;
class CItemInstance;
struct SReleaseTarget;

// How the caller's target is completed from the item's "TargetType".
enum EItemTargetStep { TARGET_SEND = 0, TARGET_GROUND = 1, TARGET_STOP = 2 };
// The completed target, from the TargetType, the caller's target, the
// selected object id and the player: TARGET_SEND with the target filled,
// TARGET_GROUND when a point must be picked first, TARGET_STOP to send nothing.
EItemTargetStep CompleteItemTarget(int32_t targetType, STargetInfo& target, uint32_t selectedId,
                                   CGameCreature* player);

class CItemOperator_Clt : public ItemOperator, public CItemLockGrid {
 public:
  enum { EQUIP_GUARD_MS = 500, MAX_EQUIP_PART = 12, TYPE_RIDE = 52, TYPE_TELEPORT = 23, TYPE_ORDER = 72,
         TYPE_SOUL_FLASH = 19 };

  // a: the target (STargetInfo*), b: check first (0 or 1).
  bool UseItemAt(CGameCreature* creature, int bag, int row, int column, intptr_t a, int32_t b) override;
  bool UseItemAt(CGameCreature* creature, int bag, int row, int column, STargetInfo* target, bool check);

  void RequestUseItem(CItemInstance* item, STargetInfo target, bool order);
  void RequestUseItemBySerial(uint32_t serial, int32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, bool order);
  // True when a request went to the server.
  bool RequestEquipItem(uint32_t serial, int part);
  bool CanUseItemOnTarget(CItemInstance* item, const STargetInfo& target, int32_t rangeSlack, uint32_t cdSlack);
  bool CanBeginGroundTarget(CItemInstance* item);
  bool StopUseRelease(CGameCreature* creature, int32_t reason);
  void RequestStopUse();
  void RequestStopCompose();
  bool PutOrSetItem(CGameCreature* creature, int bag, int row, int column, CItemInstance* item);
  bool RemoveItemAt(CGameCreature* creature, int bag, int row, int column);
  bool SetSoulFlashItem(CGameCreature* creature, CItemInstance* item);

  // The ground-target cursor of the frame: run while the cursor is one of
  // the two ground-item kinds.
  void UpdateGroundCursor();
  // The cursor kind the pending item wants with the point under the mouse.
  int32_t GroundCursorFor(const float point[3], bool validGround);

  uint32_t m_PendingGroundItem = 0;
  // The millisecond clock of the equip guard; tests set their own.
  static uint32_t (*s_pfnClock)();

 private:
  // The radius of the release's ground effect for the player.
  int32_t TargetRadius(CItemInstance* item);
  uint32_t m_dwLastEquipTime = 0;
  int m_nLastEquipPart = -1;
  bool m_bEquipSent = false;
};
