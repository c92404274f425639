#include "shared/misc/bin_blob.h"
#include "shared/gs_auction/gs_auction.h"

#include <algorithm>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_business/business_rule.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemAuction, CGameSystemImp, 0, nullptr)

namespace {

CGsItem* ItemSystem() {
  return FindGameSystemAs<CGsItem>("item");
}

int Level(const CGameCreature* c) { return c->GetData().m_level; }

bool CopyLine(const std::string& line, char* buffer, int size) {
  if (!buffer || size <= 0 || line.size() + 1 > static_cast<size_t>(size)) return false;
  memcpy(buffer, line.c_str(), line.size() + 1);
  return true;
}

std::string AuctionLine(const char* textKey, const char* link) {
  return std::string("<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item font=\"") +
         LanFind("f_Link") + "\" fontsize=\"" + LanFind("fsize_Link") + "\" text=\"" + LanFind(textKey) +
         "\" hlink=\"" + link + "\" /> </Items></Line>";
}

// Reads a list of u32 count records into a fresh vector; the out list is
// replaced only when every record reads.
template <class T>
bool SerializeList(ev_base::EvMemPacket* packet, std::vector<T>& list) {
  if (packet->GetMode() != ev_base::EvMemPacket::MODE_READ) {
    uint32_t count = static_cast<uint32_t>(list.size());
    packet->SerializeValue(count);
    for (T& entry : list)
      if (!entry.Serialize(packet)) return false;
    return !packet->IsError();
  }
  uint32_t count = 0;
  packet->SerializeValue(count);
  std::vector<T> read;
  // A count larger than what follows stops at the packet's end.
  for (uint32_t i = 0; i < count && !packet->IsError(); ++i) {
    T entry;
    if (!entry.Serialize(packet)) {
      for (T& e : read) e.Release();
      return false;
    }
    read.push_back(entry);
  }
  if (packet->IsError()) {
    for (T& e : read) e.Release();
    return false;
  }
  for (T& e : list) e.Release();
  list.swap(read);
  return true;
}

template <class T>
bool UpdateById(std::vector<T>& list, const T& entry) {
  for (T& e : list)
    if (e.id == entry.id) {
      e = entry;
      return true;
    }
  list.push_back(entry);
  return true;
}

template <class T>
bool RemoveById(std::vector<T>& list, uint64_t id) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->id == id) {
      it->Release();
      list.erase(it);
      return true;
    }
  return false;
}

void SetInt(ev_base::EvDict& d, const char* key, int32_t value) {
  ev_base::EvDictValue* v = d.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = value;
}

void SetInt64(ev_base::EvDict& d, const char* key, uint64_t value) {
  ev_base::EvDictValue* v = d.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = static_cast<int64_t>(value);
}

uint64_t GetInt64(const ev_base::EvDict& d, const char* key) {
  const ev_base::EvDictValue* v = d.Find(key);
  if (!v) return 0;
  if (v->m_iType == ev_base::EVDICT_INT64) return static_cast<uint64_t>(v->m_data.i64);
  return static_cast<uint64_t>(static_cast<uint32_t>(d.GetInt(key, 0)));
}

// The saved form of a written packet as the binary value of the key.
bool StorePacket(ev_base::EvDict& d, const char* key, const ev_base::EvMemPacket& p) {
  return !p.IsError() && StoreBlob(d, key, p);
}

bool StoreItem(ev_base::EvDict& d, CItemInstance* item) {
  if (!item) return false;
  ev_base::EvMemPacket p;
  p.BeginWrite();
  return item->SerializeDatabase(p) && StorePacket(d, "instance", p);
}

// The item of the record's "instance"; null when missing, empty or unread.
CItemInstance* LoadItem(const ev_base::EvDict& d) {
  CGsItem* system = ItemSystem();
  ev_base::EvMemPacket p;
  if (!system || StoredBlob(d, "instance", p) != STORED_BLOB_LOADED) return nullptr;
  return system->CreateItemFromDatabasePacket(&p);
}

}  // namespace

// ---- stored records ----

bool SAuctionItem::Save(ev_base::EvDict& record, bool full) const {
  if (!item) return false;
  SetInt64(record, "ownerid", ownerId);
  SetInt64(record, "owneraccountid", ownerAccountId);
  record.GetOrAdd("ownername")->AllocString(ownerName.c_str());
  SetInt64(record, "buyerid", buyerId);
  SetInt64(record, "buyeraccountid", buyerAccountId);
  record.GetOrAdd("buyername")->AllocString(buyerName.c_str());
  SetInt(record, "saleType", saleType);
  SetInt(record, "baseprice", basePrice);
  SetInt(record, "uniqueprice", uniquePrice);
  SetInt(record, "bidprice", bidPrice);
  SetInt(record, "passtime", passTime);
  SetInt(record, "duration", duration);
  if (full) SetInt(record, "opid", operationId);
  return StoreItem(record, item);
}

bool SAuctionItem::Load(const ev_base::EvDict& record) {
  CItemInstance* loaded = LoadItem(record);
  if (!loaded) return false;
  id = GetInt64(record, "auctionitemid");
  ownerId = GetInt64(record, "ownerid");
  ownerAccountId = GetInt64(record, "owneraccountid");
  ownerName = record.GetString("ownername", "");
  buyerId = GetInt64(record, "buyerid");
  buyerAccountId = GetInt64(record, "buyeraccountid");
  buyerName = record.GetString("buyername", "");
  saleType = static_cast<uint8_t>(record.GetInt("saleType", 0));
  basePrice = record.GetInt("baseprice", 0);
  uniquePrice = record.GetInt("uniqueprice", 0);
  bidPrice = record.GetInt("bidprice", 0);
  passTime = record.GetInt("passtime", 0);
  duration = record.GetInt("duration", 0);
  operationId = record.GetInt("opid", 0);
  item = loaded;
  return true;
}

bool SAuctionStorageItem::Save(ev_base::EvDict& record) const {
  if (type == TYPE_NONE) return false;
  SetInt64(record, "dbid", roleId);
  record.GetOrAdd("strdesc")->AllocString(description.c_str());
  SetInt(record, "limittime", static_cast<int32_t>(limitTime));
  SetInt(record, "bytetype", type);
  SetInt(record, "bytereason", reason);
  SetInt(record, "money", money);
  if (type == TYPE_ITEM) return StoreItem(record, item);
  ev_base::EvMemPacket empty;
  empty.BeginWrite();
  empty.WriteString("");
  return StorePacket(record, "instance", empty);
}

bool SAuctionStorageItem::Load(const ev_base::EvDict& record) {
  const int32_t stored = record.GetInt("bytetype", 0);
  if (stored != TYPE_ITEM && stored != TYPE_MONEY) return false;
  CItemInstance* loaded = stored == TYPE_ITEM ? LoadItem(record) : nullptr;
  if (stored == TYPE_ITEM && !loaded) return false;
  id = GetInt64(record, "storageitemid");
  roleId = GetInt64(record, "dbid");
  description = record.GetString("strdesc", "");
  limitTime = static_cast<uint32_t>(record.GetInt("limittime", 0));
  type = static_cast<uint8_t>(stored);
  reason = static_cast<uint8_t>(record.GetInt("bytereason", 0));
  money = record.GetInt("money", 0);
  item = loaded;
  return true;
}

// ---- records ----

SAuctionItem::SAuctionItem(CItemInstance* lotItem) : item(lotItem) {
  if (!lotItem) EvAssertFailed("pItem", __FILE__, __LINE__);
}

void SAuctionItem::Release() {
  if (item) CGsItem::DeleteItem(item);
}

bool SAuctionItem::Serialize(ev_base::EvMemPacket* packet) {
  if (!packet) return false;
  ev_base::EvMemPacket& p = *packet;
  p.SerializeValue(id);
  p.SerializeValue(ownerAccountId);
  p.SerializeValue(ownerId);
  ev_base::EvMemPacket::SerializeStdString(p, ownerName);
  p.SerializeValue(buyerAccountId);
  p.SerializeValue(buyerId);
  ev_base::EvMemPacket::SerializeStdString(p, buyerName);
  p.SerializeValue(saleType);
  p.SerializeValue(basePrice);
  p.SerializeValue(uniquePrice);
  p.SerializeValue(bidPrice);
  p.SerializeValue(passTime);
  p.SerializeValue(duration);
  if (p.GetMode() != ev_base::EvMemPacket::MODE_READ) {
    if (!item || !item->Serialize(p)) return false;
  } else {
    CGsItem* system = ItemSystem();
    item = system && !p.IsError() ? system->CreateItemFromPacket(packet, false) : nullptr;
    if (!item) return false;
  }
  if (p.IsError()) {
    if (p.GetMode() == ev_base::EvMemPacket::MODE_READ) Release();
    return false;
  }
  return true;
}

void SAuctionStorageItem::Release() {
  if (item) CGsItem::DeleteItem(item);
}

bool SAuctionStorageItem::Serialize(ev_base::EvMemPacket* packet) {
  if (!packet) return false;
  ev_base::EvMemPacket& p = *packet;
  const bool reading = p.GetMode() == ev_base::EvMemPacket::MODE_READ;
  p.SerializeValue(id);
  p.SerializeValue(type);
  p.SerializeValue(reason);
  p.SerializeValue(roleId);
  p.SerializeValue(limitTime);
  ev_base::EvMemPacket::SerializeStdString(p, description);
  if (type == TYPE_MONEY) {
    p.SerializeValue(money);
  } else if (type == TYPE_ITEM) {
    if (!reading) {
      if (!item || !item->Serialize(p)) return false;
    } else {
      CGsItem* system = ItemSystem();
      item = system && !p.IsError() ? system->CreateItemFromPacket(packet, false) : nullptr;
      if (!item) return false;
    }
  } else {
    return false;
  }
  if (p.IsError()) {
    if (reading) Release();
    return false;
  }
  return true;
}

bool SAuctionCondition::Serialize(ev_base::EvMemPacket* packet) {
  if (!packet) return false;
  ev_base::EvMemPacket& p = *packet;
  ev_base::EvMemPacket::SerializeStdString(p, name);
  p.SerializeValue(minLevel);
  p.SerializeValue(maxLevel);
  p.SerializeValue(colour);
  p.SerializeValue(party);
  p.SerializeValue(flag);
  p.SerializeValue(type);
  p.SerializeValue(subType);
  p.SerializeValue(page);
  return !p.IsError();
}

CUserAuction::~CUserAuction() {
  for (SAuctionStorageItem& e : storage) e.Release();
  for (SAuctionItem& e : sales) e.Release();
  for (SAuctionItem& e : bids) e.Release();
}

bool CUserAuction::UpdateStorage(const SAuctionStorageItem& entry) { return UpdateById(storage, entry); }
bool CUserAuction::UpdateSale(const SAuctionItem& lot) { return UpdateById(sales, lot); }
bool CUserAuction::UpdateBid(const SAuctionItem& lot) { return UpdateById(bids, lot); }
bool CUserAuction::RemoveStorage(uint64_t id) { return RemoveById(storage, id); }
bool CUserAuction::RemoveSale(uint64_t id) { return RemoveById(sales, id); }
bool CUserAuction::RemoveBid(uint64_t id) { return RemoveById(bids, id); }

bool CUserAuction::ReplaceSale(const SAuctionItem& lot) {
  for (SAuctionItem& e : sales)
    if (e.id == lot.id) {
      e = lot;
      return true;
    }
  return false;
}

bool CUserAuction::Serialize(ev_base::EvMemPacket* packet, uint8_t kind) {
  if (!packet) return false;
  packet->SerializeValue(kind);
  if (packet->IsError()) return false;
  switch (kind) {
    case KIND_SALES: return SerializeList(packet, sales);
    case KIND_BIDS: return SerializeList(packet, bids);
    case KIND_STORAGE: return SerializeList(packet, storage);
    case KIND_ALL: {
      if (packet->GetMode() != ev_base::EvMemPacket::MODE_READ)
        return SerializeList(packet, sales) && SerializeList(packet, bids) && SerializeList(packet, storage);
      // All three or none: a failure leaves the lists as they were.
      CUserAuction read;
      if (!SerializeList(packet, read.sales) || !SerializeList(packet, read.bids) ||
          !SerializeList(packet, read.storage))
        return false;
      sales.swap(read.sales);
      bids.swap(read.bids);
      storage.swap(read.storage);
      return true;
    }
    default: return !packet->IsError();
  }
}

bool CUserAuction::Read(ev_base::EvMemPacket* packet) { return Serialize(packet, 0); }

// ---- the system ----

CGameSystemAuction::CGameSystemAuction()
    : m_itemMinPrice(0),
      m_itemMaxPrice(PRICE_CAP),
      m_itemAucLevel(0),
      m_itemBidLevel(0),
      m_pointMinPrice(0),
      m_pointMaxPrice(PRICE_CAP),
      m_pointAucLevel(0),
      m_pointBidLevel(0),
      m_commissionRate(0.0f) {}

bool CGameSystemAuction::Init(ev_base::EvIni* ini) {
  (void)ini;
  m_itemMinPrice = 0;
  m_itemMaxPrice = PRICE_CAP;
  m_itemAucLevel = 0;
  m_itemBidLevel = 0;
  m_pointMinPrice = 0;
  m_pointMaxPrice = PRICE_CAP;
  m_pointAucLevel = 0;
  m_pointBidLevel = 0;
  return true;
}

uint32_t CGameSystemAuction::GetAuctionDeposit(uint32_t price, int32_t hours) {
  uint32_t deposit = static_cast<uint32_t>(static_cast<double>(price) * 0.04);
  if (deposit == 0) deposit = 30;
  if (hours == 8) return deposit * 4;
  if (hours == 24) return deposit * 12;
  return deposit;
}

uint32_t CGameSystemAuction::GetItemAuctionDeposit(const CItemInstance* item, int32_t hours) {
  uint32_t price = static_cast<uint32_t>(static_cast<double>(item ? GetItemValue(item) : 0) * 0.3);
  if (price == 0) price = 1;
  return GetAuctionDeposit(price, hours);
}

bool CGameSystemAuction::CanPayAuctionDeposit(const CGameCreature* creature, uint32_t price, int32_t hours) {
  return creature && CBusinessRule::HasMoney(creature, GetAuctionDeposit(price, hours));
}

bool CGameSystemAuction::CanPayItemAuctionDeposit(const CGameCreature* creature, const CItemInstance* item,
                                                  int32_t hours) {
  return creature && item && CBusinessRule::HasMoney(creature, GetItemAuctionDeposit(item, hours));
}

uint32_t CGameSystemAuction::GetAfterCommission(uint32_t amount) const {
  return static_cast<uint32_t>((1.0 - static_cast<double>(m_commissionRate)) * amount + 0.5);
}

bool CGameSystemAuction::CanAuctionItem(const CGameCreature* c) const { return c && Level(c) >= m_itemAucLevel; }
bool CGameSystemAuction::CanBidItem(const CGameCreature* c) const { return c && Level(c) >= m_itemBidLevel; }
bool CGameSystemAuction::CanAuctionPoints(const CGameCreature* c) const { return c && Level(c) >= m_pointAucLevel; }
bool CGameSystemAuction::CanBidPoints(const CGameCreature* c) const { return c && Level(c) >= m_pointBidLevel; }

bool CGameSystemAuction::IsAboveItemMinPrice(uint32_t base, uint32_t unique) const {
  return base >= m_itemMinPrice && (unique == 0 || unique >= m_itemMinPrice);
}
bool CGameSystemAuction::IsBelowItemMaxPrice(uint32_t base, uint32_t unique) const {
  return base <= m_itemMaxPrice && (unique == 0 || unique <= m_itemMaxPrice);
}
bool CGameSystemAuction::IsAbovePointMinPrice(uint32_t base, uint32_t unique) const {
  return base >= m_pointMinPrice && (unique == 0 || unique >= m_pointMinPrice);
}
bool CGameSystemAuction::IsBelowPointMaxPrice(uint32_t base, uint32_t unique) const {
  return base <= m_pointMaxPrice && (unique == 0 || unique <= m_pointMaxPrice);
}

int CGameSystemAuction::CheckAuctionItem(CGameCreature* creature, CItemInstance* item) {
  CItemContainer* bags = creature ? creature->GetBag() : nullptr;
  if (!creature || !bags || !item || !creature->IsStateOn(SS_USE_ITEM)) return -1;
  if (!bags->CanTradeItem(item) || bags->GetItemBySerial(item->m_Serial) != item) return 2;
  return 0;
}

namespace {
CGameSystemAuction* g_pGsAuction = nullptr;
}  // namespace

CGameSystemAuction::~CGameSystemAuction() {
  if (g_pGsAuction == this) g_pGsAuction = nullptr;
}

CGameSystemAuction* GetGsAuction() {
  if (!g_pGsAuction) {
    g_pGsAuction = FindGameSystemAs<CGameSystemAuction>("auction");
  }
  return g_pGsAuction;
}

// ---- dialogue lines ----

CAuctionGetEntry::CAuctionGetEntry() { m_strName = "auction_get"; }

bool CAuctionGetEntry::BuildLine(CGameCreature*, CGameObject*, char* buffer, int size) {
  return CopyLine(AuctionLine("msg_auction_get_link", "String:auction_get:NA?NA=0"), buffer, size);
}
