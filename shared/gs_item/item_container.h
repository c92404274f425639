// A creature's carried inventory: a bag set of storage kind 0 with an owner,
// one normal and one task bag of 5 x 6 to start with, the item cool-downs and
// the refusal text of its last check. Every bag change becomes one of the six
// bag events, fired at once with the owner first; the container admits items
// (room of the item's kind, single-only items), answers whether an item may
// be traded or sold, and announces the start and end of an item use. Its
// network form is the bag list followed by the cool-downs; the character
// record keeps the bags as "item" and the cool-downs as "itemcd", each the
// saved form of a packet whose byte part begins with version 1. A refused
// check answers false and leaves the localised text of its message key as
// the last error. The refinement, smithing and soul-stone operations consume
// what they use through the bags, so every change is an event; the timed
// ones (compose, identify, smithing, soul stones) finish from the container's
// timers 101..104 once their pending fields are filled. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "shared/gs_item/item_bags.h"

class CGameCreature;
struct SReleaseTarget;
namespace ev_base {
class EvDict;
}

class CItemContainer : public CItemBags {
  EV_OBJECT_DECLARE(CItemContainer)

 public:
  enum {
    START_ROWS = 5,
    START_COLUMNS = 6,
    SAVE_VERSION = 1,
    // The saved values' packet starts this large and grows to what is written.
    SAVE_BYTES = 20480,
    SAVE_BITS = 1024,
    // The timers that finish the timed operations.
    TIMER_COMPOSE = 101,
    TIMER_SMITHING = 102,
    TIMER_IDENTIFY = 103,
    TIMER_MAKE_STONE = 104,
  };
  // Operations waiting for their timer; 0 where none waits.
  struct SPending {
    int32_t composeId = 0;
    uint32_t identify[2] = {0, 0};  // item, tool
    uint32_t smithing[6] = {0, 0, 0, 0, 0, 0};  // item, gem, luck stone, three materials
    int32_t makeStoneKind = 0;
  };

  // Without an owner and without bags (made by class name).
  CItemContainer();
  // With its two starting bags.
  explicit CItemContainer(CGameCreature* owner);
  // Logs when the bags were not destroyed first.
  ~CItemContainer() override;

  // The network form: the bag list, then the cool-downs as remaining ms.
  using CItemBags::Serialize;
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;

  bool CanAddItem(CItemInstance* item) override;
  void OnUpdate(int bag, int row, int column, int countDelta, int reason) override;
  void OnExchange(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB) override;
  void OnBeforeRemove(CItemInstance* item, int bag, int row, int column, int reason) override;
  void OnRemoved(int bag, int row, int column, uint64_t dbId, uint16_t itemId, int reason) override;
  void OnBeforeAdd(CItemInstance* item, int bag, int row, int column, int reason) override;
  void OnAdded(CItemInstance* item, int bag, int row, int column, int reason) override;

  // The starting bags: one normal, one task bag of 5 x 6, replacing any.
  void InitBags();
  CGameCreature* GetOwner() const { return m_pOwner; }
  const std::string& GetLastError() const { return m_strLastError; }

  bool CanPutItems(const std::vector<CItemInstance*>& items, int extraFreeSlots);
  bool CanTradeItem(CItemInstance* item);
  bool CanSellItem(CItemInstance* item);

  void UseItemBegin(int bag, int row, int column, SReleaseTarget* target);
  CItemInstance* GetUsingItem() const;
  const SItemPos& GetUsingPos() const { return m_usingPos; }
  void UseItemEnd(int result);

  // End times in ms of the tick clock, by cool-down key.
  void SetItemCd(uint16_t itemId, uint32_t endTime);
  void SetItemCdEndTime(uint16_t itemId, uint32_t endTime) { SetItemCd(itemId, endTime); }
  uint32_t FindItemCd(uint16_t itemId) const;
  const std::unordered_map<int32_t, uint32_t>& GetItemCds() const { return m_itemCds; }

  // ---- the character record ----
  // Without "itemcd" the container keeps what it has; without "item" it
  // gets the starting bags. False, with an ERRO line, for a value that does
  // not read (the bags read so far stay).
  bool Load(ev_base::EvDict& record) override;
  bool Save(ev_base::EvDict& record) override;
  // Load's work on the two saved values themselves ("item", then "itemcd";
  // null or empty for a value the record lacks), as Load finds them.
  bool LoadSaved(const void* item, int itemSize, const void* cd, int cdSize);
  // The cool-downs as end seconds of the wall clock: ended entries are
  // written as 0 and not read back.
  bool SerializeCdDatabase(ev_base::EvMemPacket& packet);

  // ---- refinement checks (clear the last error, store the refusal) ----
  bool CheckIdentify(uint32_t itemSerial, uint32_t toolSerial);
  bool CheckCompose(int32_t recipeId, bool checkOperate);
  bool CheckGemmy(uint32_t itemSerial, uint32_t stoneSerial);
  bool CheckGemmyPickOff(uint32_t itemSerial);
  bool CheckAddHole(uint32_t itemSerial, uint32_t drillSerial);
  bool CheckEnchant(uint32_t itemSerial, uint32_t firstSerial, uint32_t secondSerial);
  bool CheckEnchantClear(uint32_t itemSerial, uint32_t removerSerial);
  bool CheckRandomSFAttrib(uint32_t soulFlashSerial, uint32_t scrollSerial);
  bool CheckRandomSfAttrib(uint32_t targetSerial, uint32_t toolSerial) {
    return CheckRandomSFAttrib(targetSerial, toolSerial);
  }
  // Sets no text in any case.
  bool CheckCancelDateLimit(uint32_t toolSerial, uint32_t targetSerial);
  bool CanCancelDateLimit(uint32_t toolSerial, uint32_t targetSerial) {
    return CheckCancelDateLimit(toolSerial, targetSerial);
  }
  // Whether the bag is a leased one whose lease has run out: the client
  // keeps no leases, so never.
  bool IsBagLeaseOver(int /*bag*/) const { return false; }
  bool CheckSmithing(uint32_t itemSerial, uint32_t gemSerial, uint32_t luckStoneSerial, uint32_t material1,
                     uint32_t material2, uint32_t material3);

  // ---- refinement operations (with check: the check first) ----
  bool IdentifyItemEnd(uint32_t itemSerial, uint32_t toolSerial, bool check);
  bool ComposeItemBegin(int32_t recipeId, bool check);
  void CancelCompose();
  bool ComposeItemEnd(int32_t recipeId);
  bool DecomposeItem(int bag, int row, int column);
  bool GemmyItem(int itemBag, int itemRow, int itemColumn, int stoneBag, int stoneRow, int stoneColumn,
                 bool check);
  bool GemmyPickOff(uint32_t itemSerial, bool check);
  bool AddHole(uint32_t itemSerial, uint32_t drillSerial, bool check);
  bool EnchantItem(uint32_t itemSerial, uint32_t firstSerial, uint32_t secondSerial, bool check);
  bool EnchantClear(uint32_t itemSerial, uint32_t removerSerial, bool check);
  bool RandomSFAttrib(uint32_t soulFlashSerial, uint32_t scrollSerial);

  // ---- use, smithing and soul stones ----
  // timeSlack lets a use pass that many ms before a cool-down ends.
  bool CheckUseItem(CItemInstance* item, SReleaseTarget* target, int32_t rangeSlack, uint32_t timeSlack);
  bool CheckUseItemBySerial(uint32_t serial, SReleaseTarget* target, int32_t rangeSlack, uint32_t timeSlack);
  bool CheckSoulMakeStone(int32_t kind);
  // The item id of the stone made, 0 when none was.
  int32_t SoulMakeStone(int32_t kind, bool check);
  bool CheckSoulStoneCompose(uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4);
  int32_t SoulStoneCompose(uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4, bool check);
  // True when the smithing succeeded.
  bool SmithingItem(uint32_t itemSerial, uint32_t gemSerial, uint32_t luckStoneSerial, uint32_t material1,
                    uint32_t material2, uint32_t material3, bool check);
  // Timers 101..104 finish what is pending and are disarmed.
  void OnTimer(int32_t id) override;
  SPending& GetPending() { return m_pending; }
  int32_t GetComposing() const { return m_pending.composeId; }

 private:
  bool Refuse(const char* key);
  bool IsRiddenItem(const CItemInstance* item) const;
  bool InNormalBag(const CItemInstance* item) const;
  bool CheckOperate();
  bool CheckNotRiding();
  bool ConsumeOne(CItemInstance* item, int reason);
  bool PlaceOrDestroy(CItemInstance*& item, int reason);

  std::string m_strLastError;
  CGameCreature* m_pOwner;
  SPending m_pending;
  SItemPos m_usingPos;
  std::unordered_map<int32_t, uint32_t> m_itemCds;
};

// The cool-down key of a template: its TypeCDId when set, else the item id.
int32_t GetItemCdKey(uint16_t itemId);

// ---- smithing price and luck stones ----
// 2,000,000,000 when there is no row for the next level or no fare column.
uint32_t GetSmithingFare(const CItemInstance* item);
double GetSmithingRate(const CItemInstance* item);
double GetSmithingFareDiscount(const CItemInstance* item, const CItemInstance* stone);
double GetSmithingMaterialRate(const CItemInstance* item, const CItemInstance* material);
int32_t GetLuckStoneMaxLevel(const CItemInstance* item, const CItemInstance* stone);

// Uses an item of a creature's bags; the client implements UseItemAt.
class ItemOperator {
 public:
  virtual ~ItemOperator() {}
  // False when the creature has no container or no item of that serial. The
  // first argument may carry the address of a target descriptor, so it is
  // pointer-sized.
  bool UseItemBySerial(CGameCreature* creature, uint32_t serial, intptr_t a, int32_t b);
  virtual bool UseItemAt(CGameCreature* creature, int bag, int row, int column, intptr_t a, int32_t b) = 0;
};
