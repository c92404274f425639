// The point shop's records: goods sold for points (what one purchase gives,
// its price, its stock that refills over time, the periods in which it is
// listed) and point shops (their owners, goods and category tabs), with the
// short network form and the stored records of the goods and the shops.
//
// Failure rule: setters refuse values out of their ranges (false, the old
// value kept); invalid goods are neither saved nor accepted on load; bad
// composite texts of a stored record are logged and leave the defaults.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "shared/gs_item/create_string.h"

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base
class CItemInstance;

struct SPointGoods {
  enum { CYCLE_YEARLY = 0, CYCLE_MONTHLY = 1, CYCLE_WEEKLY = 2, CYCLE_DAILY = 3, PACKAGE_ITEM = 10731,
         PACKAGE_TYPE = 62, MAX_CREATE_STRING = 255, MAX_DISPLAY_TEXT = 199 };

  explicit SPointGoods(int32_t index = 0);
  void Reset();

  bool SetSalePoints(int16_t points);
  // The price of one: sale points x the goods' discount, at least 1.
  int16_t GetUnitPoints() const;
  bool SetGoodsType(int32_t type);
  void SetHotRate(int16_t rate) { hotRate = rate < 0 ? 0 : rate; }
  void SetSortTag(int16_t tag) { sortTag = tag < 0 ? 0 : tag; }
  bool IsHot() const { return hotRate > 0; }
  bool SetLimit(int32_t current, int32_t maximum, int16_t period);
  void SetListPeriod(int32_t cycle, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, int16_t duration);
  // Switches the listing; false when it is unchanged.
  bool SetOnListing(bool on, uint32_t now);
  // One listing step at the time: true when the listing changed.
  bool UpdateListing(uint32_t now);
  // One refill step of the shared step counter: true when a unit was added.
  bool RefillStep();
  static void ResetRefillCounter();

  std::string GetDisplayName() const;
  std::string GetDisplayIcon() const;
  bool AddItem(const SCreateItem& entry);
  // Server configuration: "type,points,item id[,item id...]"; false (logged)
  // for fewer than three values or an unknown item id; a repeated id is
  // logged and skipped.
  bool InitFromText(const char* text);
  bool RemoveItem(uint16_t itemId);
  bool IsValid() const;
  bool IsSingleItem() const;
  int32_t GetItemCount(bool stacked) const;

  // The short network form; a failure shows in the packet's error flag.
  void Serialize(ev_base::EvMemPacket& packet);
  bool Save(ev_base::EvDict& record) const;
  bool Load(const ev_base::EvDict& record);

  int32_t index;
  float discount;
  std::string name;
  std::string icon;
  bool onListing;
  int32_t goodsType;
  int16_t salePoints;
  int16_t hotRate;
  int16_t sortTag;
  int32_t saleCount;
  int32_t createFlag;
  std::vector<SCreateItem> items;
  bool needListPeriod;
  int32_t listCycle;
  uint8_t listMonth, listDay, listHour, listMinute;
  int16_t listDuration;
  uint32_t listEndTime;
  bool limited;
  int32_t currentCount;
  int32_t initialCount;
  int32_t maximumCount;
  int16_t refillPeriod;
};

struct SPointShopItemType {
  int32_t type = 0;
  std::string name;
};

struct SPointShop {
  explicit SPointShop(int32_t shopIndex = 0) : index(shopIndex) {}
  void Reset();
  bool SetDiscount(float value);
  // False when the value is unchanged.
  bool SetSwitch(bool on);
  bool AddOwner(int32_t npcId);
  bool AddGoods(int32_t goodsIndex);
  bool AddCategory(const std::string& categoryName, int32_t type);
  bool RemoveCategory(int32_t type);
  bool Save(ev_base::EvDict& record) const;
  bool Load(const ev_base::EvDict& record);

  int32_t index;
  bool on = false;
  int32_t type = 0;
  float discount = 1.0f;
  std::string name;
  std::vector<int32_t> owners;
  std::vector<int32_t> goods;
  std::vector<SPointShopItemType> categories;
};

// What one purchase of the goods gives: the item itself for a single item,
// else a package item carrying the create string, the display name and
// icon; null (logged) when it cannot be made.
CItemInstance* CreatePointShopItem(SPointGoods& goods);

// The newest distinct values, at most 10: a present value is ignored, the
// oldest goes first.
void PushRecent(std::vector<int32_t>& list, int32_t value);
