// The shop system, named "business": the NPC shops read at start from
// "business/npc_shop.csv" (one copy of a row for every NPC its "OwnerID"
// cell lists) and the hooks of the point shop. The class is abstract: the
// registry knows it by name but refuses to make it; the client and the
// server list their own subclasses.
//
// Failure rule: a missing file, a malformed "LimitItems" or "SaleItems"
// entry, or 48 or more "LimitItems" entries make Init answer false with a
// line on the root log, which stops the start-up; unknown items and items
// of classes not open for play are skipped silently.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/gs_business/point_shop.h"
#include "shared/misc/game_system.h"
#include "shared/misc/interactive.h"

class CItemInstance;

// Goods without a stock limit.
struct SShopSaleItem {
  int32_t itemId = 0;
  int16_t attribId = 0;  // attribute record of the created item, 0 none
  uint8_t bind = 0;      // 0..4
  int32_t lifetime = 0;  // seconds, 0 none
  int32_t value5 = 0;    // carried with the entry
};

// Goods with extra values: the five fields, the count (-1 unlimited) and
// the third and second parts of a "LimitItems" entry.
struct SShopGoodsEntry {
  int32_t itemId = 0;
  int16_t attribId = 0;
  uint8_t bind = 0;
  int32_t lifetime = 0;
  int32_t value5 = 0;
  int32_t count = 0;
  int32_t extra1 = 0;
  int32_t extra2 = 0;
};

struct SNpcShop {
  int32_t id = 0;
  std::string name;
  float saleAgio = 1.0f;
  std::vector<SShopSaleItem> saleList;
  std::vector<SShopGoodsEntry> limitList;
  std::vector<SShopGoodsEntry> goodsList;  // the sale list, each with count -1
};

// A stock entry written with its count (server configuration): two numbers
// (item id, count) or eight. False for any other number of values.
struct SShopStockEntry {
  int32_t itemId = 0;
  int16_t value2 = 0;
  int16_t value3 = 0;
  uint8_t value5 = 0;
  int32_t value4 = 0;
  int16_t value6 = 0;
  uint8_t value7 = 0;
  int32_t count = 0;
  bool Parse(const char* text);
};

class CGameSystemBusiness : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemBusiness)

 public:
  enum { MAX_SHOP_ENTRIES = 48 };

  CGameSystemBusiness();
  ~CGameSystemBusiness() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }

  // Whether a sell window is open; what an NPC pays for the item.
  virtual bool IsSelling() { return false; }
  virtual uint32_t GetSellPrice(CItemInstance* item) { return (void)item, 0; }
  // The item windows' names for the two.
  bool IsShopOpen() { return IsSelling(); }
  uint32_t GetShopBuyPrice(CItemInstance* item) { return GetSellPrice(item); }

  // ---- the point shop ----
  virtual bool OnPointShopChanged(SPointShop* shop) { return (void)shop, false; }
  // The discount of the first point shop, 1.0 without one.
  virtual float GetPointShopAgio();
  virtual void SetPointShopAgio(float discount, size_t shop);
  virtual bool AddPointShopItemType(const std::string& name, int32_t type, size_t shop);
  virtual bool RemovePointShopItemType(int32_t type, size_t shop);
  // The switch of the first point shop, false without one.
  virtual bool IsPointShopOpen();
  virtual bool OnPointGoodsChanged(SPointGoods* goods) { return (void)goods, false; }
  virtual bool GetPointGoods(int32_t index, SPointGoods* out) { return (void)index, (void)out, false; }
  // The stored tag (re-sorting the goods) when the goods exists, the value
  // differs and the hook takes it; else 0.
  int16_t SetGoodsSortTag(int32_t index, int16_t tag);
  int16_t SetGoodsHotRate(int32_t index, int16_t rate);
  bool AddGoodsSaleCount(int32_t index, int32_t n);
  void SortBySortTag();
  void SortByHotRate();

  std::vector<SPointShop> m_pointShops;
  std::vector<SPointGoods> m_pointGoods;     // by sort tag
  std::vector<SPointGoods> m_hotPointGoods;  // by hot rate

  const std::map<int32_t, SNpcShop>& GetNpcShops() const { return m_npcShops; }
  // The shop of an NPC table id; null when none.
  const SNpcShop* FindNpcShop(int32_t npcId) const;

  // Reads the shops of the file (already localised path); what Init runs.
  bool LoadNpcShops(const char* path);

 protected:
  std::map<int32_t, SNpcShop> m_npcShops;
  std::map<uint32_t, int32_t> m_npcObjectStates;  // kept by the server half
};

// The system named "business", looked up once and cached; null when absent.
CGameSystemBusiness* GetGsBusiness();
// Forgets the cached system (a test's manager went away).
void ResetGsBusinessCache();

// The dialogue line of a shop NPC is CNpcShopEntry of the NPC menu entries.
