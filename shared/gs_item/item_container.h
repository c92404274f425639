// A creature's carried inventory: a bag set of storage kind 0 with an owner,
// one normal and one task bag of 5 x 6 to start with, the item cool-downs and
// the refusal text of its last check. Every bag change becomes one of the six
// bag events, fired at once with the owner first; the container admits items
// (room of the item's kind, single-only items), answers whether an item may
// be traded or sold, and announces the start and end of an item use. Its
// network form is the bag list followed by the cool-downs. A refused check
// answers false and leaves the localised text of its message key as the last
// error. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "shared/gs_item/item_bags.h"

class CGameCreature;
struct SReleaseTarget;

class CItemContainer : public CItemBags {
  EV_OBJECT_DECLARE(CItemContainer)

 public:
  enum { START_ROWS = 5, START_COLUMNS = 6 };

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
  uint32_t FindItemCd(uint16_t itemId) const;
  const std::unordered_map<int32_t, uint32_t>& GetItemCds() const { return m_itemCds; }

 private:
  bool Refuse(const char* key);
  bool IsRiddenItem(const CItemInstance* item) const;
  bool InNormalBag(const CItemInstance* item) const;

  std::string m_strLastError;
  CGameCreature* m_pOwner;
  int32_t m_composeId;
  SItemPos m_usingPos;
  std::unordered_map<int32_t, uint32_t> m_itemCds;
};

// The cool-down key of a template: its TypeCDId when set, else the item id.
int32_t GetItemCdKey(uint16_t itemId);
