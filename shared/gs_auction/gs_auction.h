// The auction system's shared half, named "auction": the limits and fee
// rules, the records of lots, storage entries and browse requests with their
// network forms, and each player's auction data. The class is abstract: the
// registry knows it by name but refuses to make it; the client's subclass
// reads the limits from section "auction" of its configuration.
//
// Failure rule: a record that does not read or write answers false and
// leaves the list it was read into unchanged; the caller drops the message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/misc/game_system.h"
#include "shared/misc/interactive.h"

namespace ev_base {
class EvDict;
class EvMemPacket;
}
class CItemInstance;
class CGameCreature;

// One lot. Copies share the item; only Release deletes it.
struct SAuctionItem {
  SAuctionItem() = default;
  // A lot of the item; a null item is an assertion failure.
  explicit SAuctionItem(CItemInstance* item);
  void Release();
  bool Serialize(ev_base::EvMemPacket* packet);
  // The stored record; the full form carries the operation id, the update
  // form leaves it out. False without an item.
  bool Save(ev_base::EvDict& record, bool full) const;
  // False when "instance" is missing or empty or gives no item.
  bool Load(const ev_base::EvDict& record);

  uint64_t id = 0;
  CItemInstance* item = nullptr;
  uint64_t ownerAccountId = 0;
  uint64_t ownerId = 0;
  std::string ownerName;
  uint64_t buyerAccountId = 0;
  uint64_t buyerId = 0;
  std::string buyerName;
  uint8_t saleType = 0;
  int32_t basePrice = 0;
  int32_t uniquePrice = 0;  // buy-out, 0 for none
  int32_t bidPrice = 0;
  int32_t passTime = 0;
  int32_t duration = 0;
  int32_t operationId = 0;  // stored, not sent
};

// One entry of a player's storage: type 1 an item, 2 money, 0 none.
struct SAuctionStorageItem {
  enum { TYPE_NONE = 0, TYPE_ITEM = 1, TYPE_MONEY = 2 };
  void Release();
  bool Serialize(ev_base::EvMemPacket* packet);
  // The stored record: false for type 0 or an item that does not write.
  bool Save(ev_base::EvDict& record) const;
  // False for type 0 and for an item entry without a readable "instance".
  bool Load(const ev_base::EvDict& record);

  uint64_t id = 0;
  uint64_t roleId = 0;
  uint32_t limitTime = 0;
  uint8_t type = TYPE_NONE;
  uint8_t reason = 0;
  std::string description;
  int32_t money = 0;
  CItemInstance* item = nullptr;
};

// A browse request.
struct SAuctionCondition {
  bool Serialize(ev_base::EvMemPacket* packet);
  std::string name;
  int32_t minLevel = 0;
  int32_t maxLevel = 999;
  int32_t colour = 0;  // at most 7
  int32_t party = 6;   // 6: all parties
  uint8_t flag = 0;
  int32_t type = 1026;     // any
  int32_t subType = 1026;  // any
  int32_t page = 0;
};

// One player's auction data.
class CUserAuction {
 public:
  enum { KIND_ALL = 0, KIND_SALES = 1, KIND_BIDS = 3, KIND_STORAGE = 4 };
  ~CUserAuction();

  bool UpdateStorage(const SAuctionStorageItem& entry);
  bool UpdateSale(const SAuctionItem& lot);
  bool UpdateBid(const SAuctionItem& lot);
  bool RemoveStorage(uint64_t id);
  bool RemoveSale(uint64_t id);
  bool RemoveBid(uint64_t id);
  // False when no sale of that id is held.
  bool ReplaceSale(const SAuctionItem& lot);
  // A kind byte, then the lists it names; reading a kind replaces its list
  // only when the whole packet reads.
  bool Serialize(ev_base::EvMemPacket* packet, uint8_t kind);
  bool Read(ev_base::EvMemPacket* packet);

  std::vector<SAuctionStorageItem> storage;
  std::vector<SAuctionItem> sales;
  std::vector<SAuctionItem> bids;
};

class CGameSystemAuction : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemAuction)

 public:
  enum : uint32_t { PRICE_CAP = 2000000000u };

  CGameSystemAuction();
  ~CGameSystemAuction() override;
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }

  // ---- fees ----
  static uint32_t GetAuctionDeposit(uint32_t price, int32_t hours);
  static uint32_t GetItemAuctionDeposit(const CItemInstance* item, int32_t hours);
  static bool CanPayAuctionDeposit(const CGameCreature* creature, uint32_t price, int32_t hours);
  static bool CanPayItemAuctionDeposit(const CGameCreature* creature, const CItemInstance* item, int32_t hours);
  uint32_t GetAfterCommission(uint32_t amount) const;

  // ---- limits ----
  bool CanAuctionItem(const CGameCreature* creature) const;
  bool CanBidItem(const CGameCreature* creature) const;
  bool CanAuctionPoints(const CGameCreature* creature) const;
  bool CanBidPoints(const CGameCreature* creature) const;
  bool IsAboveItemMinPrice(uint32_t base, uint32_t unique) const;
  bool IsBelowItemMaxPrice(uint32_t base, uint32_t unique) const;
  bool IsAbovePointMinPrice(uint32_t base, uint32_t unique) const;
  bool IsBelowPointMaxPrice(uint32_t base, uint32_t unique) const;
  static bool IsBidEnough(uint32_t bid, uint32_t needed) { return bid >= needed; }
  // -1 missing creature, bags or item, or no item operations; 2 not
  // tradeable or not in the bags; 0 otherwise.
  static int CheckAuctionItem(CGameCreature* creature, CItemInstance* item);

  uint32_t m_itemMinPrice;
  uint32_t m_itemMaxPrice;
  int32_t m_itemAucLevel;
  int32_t m_itemBidLevel;
  uint32_t m_pointMinPrice;
  uint32_t m_pointMaxPrice;
  int32_t m_pointAucLevel;
  int32_t m_pointBidLevel;
  float m_commissionRate;
};

// The system named "auction", looked up once and cached; null when absent.
CGameSystemAuction* GetGsAuction();

// The storage line of an auction NPC (the auction house's own line is
// CAuctionEntry of the NPC menu entries).
class CAuctionGetEntry : public CInteractive::CEntry {
 public:
  CAuctionGetEntry();
  bool BuildLine(CGameCreature* npc, CGameObject* user, char* buffer, int size) override;
};
