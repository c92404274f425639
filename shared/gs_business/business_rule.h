// The rules of prices and money in every kind of trade: NPC shop buying and
// selling, player trade, stalls and auction displays. Client and server
// apply the same rules, the client to warn before it sends a request, the
// server to enforce them. Money is an unsigned count of copper (100 copper
// a silver, 10000 a gold); no amount held or received passes 2000000000.
// Payments take from and pay into a creature's unbound money; the total is
// then stored back as unbound plus bound.
//
// Failure rule: every check answers false (or the fallback amount) and
// changes nothing; money is stored only after all checks pass. An overflowing
// price is logged and the unscaled price used.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CGsItem;
class CItemInstance;
class CGameCreature;
class CGameUser;
struct SNpcShop;
struct SShopSaleItem;
struct SShopGoodsEntry;
struct SShopStockEntry;
struct SPointGoods;

typedef std::vector<uint32_t> AmountList;

class CBusinessRule {
 public:
  enum : uint32_t { MONEY_CAP = 2000000000u };

  virtual ~CBusinessRule();
  // The item system the rules consult.
  virtual CGsItem* GetItemSystem() = 0;

  // ---- arithmetic ----
  static bool ScaleAmount(uint32_t amount, uint32_t& result, float factor);
  static bool AddAmount(uint32_t a, uint32_t& sum, uint32_t b);
  static bool SubAmount(uint32_t a, uint32_t& difference, uint32_t b);
  static bool SumAmounts(uint32_t start, uint32_t& sum, const AmountList& list);
  static bool SubAmounts(uint32_t start, uint32_t& rest, const AmountList& list);
  static bool IsValidMoney(uint32_t amount) { return amount <= MONEY_CAP; }

  // ---- a creature's money (null answers false) ----
  static bool HasMoney(const CGameCreature* creature, uint32_t amount);
  static bool HasTotalMoney(const CGameCreature* creature, uint32_t amount);
  static bool CanGainMoney(const CGameCreature* creature, uint32_t gain);
  static bool PayMoney(CGameCreature* creature, uint32_t cost);
  static bool CanExchangeMoney(const CGameCreature* creature, uint32_t gain, uint32_t cost);
  static bool ExchangeMoney(CGameCreature* creature, uint32_t gain, uint32_t cost);
  static bool CanPayAmounts(const CGameCreature* creature, const AmountList& list);
  static bool PayAmounts(CGameCreature* creature, const AmountList& list);
  static bool CanGainAmounts(const CGameCreature* creature, const AmountList& list);

  // ---- prices ----
  // What a shop charges: the item's price by the factor, at least 1.
  uint32_t GetBuyPrice(const CItemInstance* item, float factor);
  // What an NPC pays: the item's price x 0.3, at least 1.
  uint32_t GetSellPrice(const CItemInstance* item);
  // What a point-shop goods costs: its unit points by the factor, at least
  // 1; a factor that cannot scale it is logged and the unit points kept.
  static uint32_t GetPointPrice(const SPointGoods& goods, float factor);

  // ---- places, bags and items ----
  // Within 200 units of each other in the ground plane.
  static bool IsNear(const CGameCreature* a, const CGameCreature* b);
  static bool HasFreeSlots(CGameUser* user, int needed, bool normalBags, bool taskBags);
  static bool HasFreeSlotsFor(CGameUser* user, int needed, int freed, bool normalBags, bool taskBags);
  // A new item of the entry's template (with its attribute record when it
  // names one); null when the template is unknown.
  CItemInstance* CreateShopItem(const SShopSaleItem& entry);
  CItemInstance* CreateShopItem(const SShopGoodsEntry& entry);
  // The same for a stock entry of the server's configuration, which holds
  // the attribute id, bind and lifetime in its own places.
  CItemInstance* CreateItemFromRecord(const SShopStockEntry& entry);
  void DestroyItem(CItemInstance*& item);
  // Whether the shop map holds the NPC's table id.
  static bool IsShopNpc(const CGameCreature* npc, const std::map<int32_t, SNpcShop>& shops);
  // The NPC's shop by its table id and its object's shop state by its
  // object id (null when it has none); false when the NPC sells nothing.
  static bool FindNpcShop(const CGameCreature* npc, const std::map<int32_t, SNpcShop>& shops,
                          const std::map<uint32_t, int32_t>& states, const SNpcShop** shop, const int32_t** state);
  static void ConsumeStock(std::vector<SShopGoodsEntry>& goods, const std::vector<uint32_t>& indexes);

 private:
  CItemInstance* CreateItem(int32_t itemId, int32_t attribId, int bind, int32_t lifetime);
};

// Decimal texts of the gold, silver and copper of an amount.
void SplitMoneyText(uint32_t amount, std::string& gold, std::string& silver, std::string& copper);
// The amount of three texts; a part above its cap (429496 gold, 99 silver,
// 99 copper) is capped and its text rewritten; a sum that wraps gives all
// bits set, which no valid amount equals.
uint32_t JoinMoneyText(std::string& gold, std::string& silver, std::string& copper);
