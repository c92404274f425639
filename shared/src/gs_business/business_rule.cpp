#include "shared/gs_business/business_rule.h"

#include <cmath>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/gs_business/gs_business.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_common.h"

namespace {

// Unbound, bound and total money as 64-bit values, so that sums never wrap.
uint64_t Unbound(const CGameCreature* c) { return c->GetMoney(MONEY_KIND_UNBOUND); }
uint64_t Bound(const CGameCreature* c) { return c->GetMoney(MONEY_KIND_BOUND); }
void StoreTotal(CGameCreature* c, uint64_t unbound) {
  c->SetMoney(static_cast<int32_t>(unbound + Bound(c)));
}

}  // namespace

CBusinessRule::~CBusinessRule() = default;

// ---- arithmetic ----

bool CBusinessRule::ScaleAmount(uint32_t amount, uint32_t& result, float factor) {
  // A factor that is no number (a shop's or a server's) scales nothing.
  if (std::isnan(factor) || factor < 0.0f) return false;
  if (factor == 0.0f) {
    result = 0;
    return true;
  }
  // The factor is a float: an amount it holds exactly is scaled at its
  // precision, so 300 at 0.9 is 270 and not 269.99999; larger amounts would
  // lose their units there. A product of 2^32 or more does not fit.
  if (amount <= (1u << 24)) {
    const float product = static_cast<float>(amount) * factor;
    if (!(product < 4294967296.0f)) return false;
    result = static_cast<uint32_t>(product);
  } else {
    const double product = static_cast<double>(amount) * static_cast<double>(factor);
    if (!(product < 4294967296.0)) return false;
    result = static_cast<uint32_t>(product);
  }
  return true;
}

bool CBusinessRule::AddAmount(uint32_t a, uint32_t& sum, uint32_t b) {
  if (a > 0xFFFFFFFFu - b) return false;
  sum = a + b;
  return true;
}

bool CBusinessRule::SubAmount(uint32_t a, uint32_t& difference, uint32_t b) {
  if (a < b) return false;
  difference = a - b;
  return true;
}

bool CBusinessRule::SumAmounts(uint32_t start, uint32_t& sum, const AmountList& list) {
  uint32_t running = start;
  for (uint32_t value : list)
    if (!AddAmount(running, running, value)) return false;
  sum = running;
  return true;
}

bool CBusinessRule::SubAmounts(uint32_t start, uint32_t& rest, const AmountList& list) {
  uint32_t running = start;
  for (uint32_t value : list)
    if (!SubAmount(running, running, value)) return false;
  rest = running;
  return true;
}

// ---- a creature's money ----

bool CBusinessRule::HasMoney(const CGameCreature* creature, uint32_t amount) {
  return creature && Unbound(creature) >= amount;
}

bool CBusinessRule::HasTotalMoney(const CGameCreature* creature, uint32_t amount) {
  return creature && creature->GetMoney(MONEY_KIND_TOTAL) >= amount;
}

bool CBusinessRule::CanGainMoney(const CGameCreature* creature, uint32_t gain) {
  if (!creature) return false;
  const uint64_t unbound = Unbound(creature) + gain;
  return unbound <= 0xFFFFFFFFu && unbound + Bound(creature) < MONEY_CAP + 1ull;
}

bool CBusinessRule::PayMoney(CGameCreature* creature, uint32_t cost) {
  if (!creature) return false;
  const uint64_t unbound = Unbound(creature);
  if (unbound < cost || unbound + Bound(creature) - cost > MONEY_CAP) return false;
  StoreTotal(creature, unbound - cost);
  return true;
}

bool CBusinessRule::CanExchangeMoney(const CGameCreature* creature, uint32_t gain, uint32_t cost) {
  if (!creature) return false;
  const uint64_t unbound = Unbound(creature);
  if (unbound < cost) return false;
  const uint64_t after = unbound + gain - cost;
  return after <= 0xFFFFFFFFu && after + Bound(creature) < MONEY_CAP + 1ull;
}

bool CBusinessRule::ExchangeMoney(CGameCreature* creature, uint32_t gain, uint32_t cost) {
  if (!CanExchangeMoney(creature, gain, cost)) return false;
  StoreTotal(creature, Unbound(creature) + gain - cost);
  return true;
}

bool CBusinessRule::CanPayAmounts(const CGameCreature* creature, const AmountList& list) {
  uint32_t rest = 0;
  return creature && SubAmounts(static_cast<uint32_t>(Unbound(creature)), rest, list);
}

bool CBusinessRule::PayAmounts(CGameCreature* creature, const AmountList& list) {
  uint32_t rest = 0;
  if (!creature || !SubAmounts(static_cast<uint32_t>(Unbound(creature)), rest, list)) return false;
  if (rest + Bound(creature) > MONEY_CAP) return false;
  StoreTotal(creature, rest);
  return true;
}

bool CBusinessRule::CanGainAmounts(const CGameCreature* creature, const AmountList& list) {
  uint32_t sum = 0;
  return creature && SumAmounts(static_cast<uint32_t>(Unbound(creature)), sum, list) &&
         sum + Bound(creature) < MONEY_CAP + 1ull;
}

// ---- prices ----

uint32_t CBusinessRule::GetBuyPrice(const CItemInstance* item, float factor) {
  if (!item) return 1;
  uint32_t price = GetItemValue(item);
  if (factor < 0.3f) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("BUSINESS %s, %d:\"刷钱行为. agio:%f\"\n", __FILE__, __LINE__, static_cast<double>(factor));
    price = MONEY_CAP;
  }
  uint32_t result = 0;
  if (!ScaleAmount(price, result, factor)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("商店出售的道具价格超过上限！item=%d \n", item->m_ItemId);
    result = price;
  }
  return result == 0 ? 1 : result;
}

uint32_t CBusinessRule::GetSellPrice(const CItemInstance* item) {
  if (!item) return 1;
  const uint32_t price = static_cast<uint32_t>(static_cast<double>(GetItemValue(item)) * 0.3);
  return price == 0 ? 1 : price;
}

uint32_t CBusinessRule::GetPointPrice(const SPointGoods& goods, float factor) {
  const uint32_t unit = static_cast<uint32_t>(goods.GetUnitPoints());
  uint32_t result = 0;
  if (!ScaleAmount(unit, result, factor)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("出售的道具点数超过上限！\n");
    result = unit;
  }
  return result == 0 ? 1 : result;
}

// ---- places, bags and items ----

bool CBusinessRule::IsNear(const CGameCreature* a, const CGameCreature* b) {
  if (!a || !b) return false;
  const double dx = static_cast<double>(a->m_position.x) - b->m_position.x;
  const double dy = static_cast<double>(a->m_position.y) - b->m_position.y;
  return dx * dx + dy * dy <= 40000.0;
}

bool CBusinessRule::HasFreeSlots(CGameUser* user, int needed, bool normalBags, bool taskBags) {
  CItemContainer* bags = user ? user->GetBag() : nullptr;
  return bags && bags->GetFreeSlotCount(normalBags, taskBags) >= needed;
}

bool CBusinessRule::HasFreeSlotsFor(CGameUser* user, int needed, int freed, bool normalBags, bool taskBags) {
  if (needed - freed <= 0) return true;
  return HasFreeSlots(user, needed - freed, normalBags, taskBags);
}

CItemInstance* CBusinessRule::CreateItem(int32_t itemId, int32_t attribId, int bind, int32_t lifetime) {
  CGsItem* items = GetItemSystem();
  if (!items || itemId <= 0 || itemId > 0xFFFF || !items->FindItemClass(static_cast<uint32_t>(itemId))) return nullptr;
  const uint16_t id = static_cast<uint16_t>(itemId);
  const uint32_t life = lifetime > 0 ? static_cast<uint32_t>(lifetime) : 0;
  CItemAttribTable* attribs = items->GetAttribTable();
  if (attribId != 0 && attribs)
    if (SAttribAddtion* record = attribs->Find(static_cast<uint32_t>(attribId)))
      return items->CreateItemWithAttrib(id, record->FactorColor, static_cast<uint32_t>(attribId), bind, life);
  return items->CreateItem(id, 0, bind, life);
}

CItemInstance* CBusinessRule::CreateShopItem(const SShopSaleItem& entry) {
  return CreateItem(entry.itemId, entry.attribId, entry.bind, entry.lifetime);
}

CItemInstance* CBusinessRule::CreateShopItem(const SShopGoodsEntry& entry) {
  return CreateItem(entry.itemId, entry.attribId, entry.bind, entry.lifetime);
}

CItemInstance* CBusinessRule::CreateItemFromRecord(const SShopStockEntry& entry) {
  return CreateItem(entry.itemId, entry.value2, entry.value5, entry.value4);
}

void CBusinessRule::DestroyItem(CItemInstance*& item) {
  if (item) CGsItem::DeleteItem(item);
}

bool CBusinessRule::IsShopNpc(const CGameCreature* npc, const std::map<int32_t, SNpcShop>& shops) {
  return npc && shops.count(npc->GetNpcResId()) > 0;
}

bool CBusinessRule::FindNpcShop(const CGameCreature* npc, const std::map<int32_t, SNpcShop>& shops,
                                const std::map<uint32_t, int32_t>& states, const SNpcShop** shop,
                                const int32_t** state) {
  if (!npc) return false;
  auto found = shops.find(npc->GetNpcResId());
  if (found == shops.end()) return false;
  if (shop) *shop = &found->second;
  if (state) {
    auto s = states.find(static_cast<uint32_t>(npc->GetObjectId()));
    *state = s == states.end() ? nullptr : &s->second;
  }
  return true;
}

void CBusinessRule::ConsumeStock(std::vector<SShopGoodsEntry>& goods, const std::vector<uint32_t>& indexes) {
  for (uint32_t index : indexes)
    if (index < goods.size()) --goods[index].count;
}

// ---- money texts ----

void SplitMoneyText(uint32_t amount, std::string& gold, std::string& silver, std::string& copper) {
  gold = std::to_string(amount / 10000);
  silver = std::to_string(amount % 10000 / 100);
  copper = std::to_string(amount % 100);
}

namespace {

uint32_t CappedPart(std::string& text, uint32_t cap, const char* capText) {
  const unsigned long long value = text.empty() ? 0 : strtoull(text.c_str(), nullptr, 10);
  if (value > cap) {
    text = capText;
    return cap;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

uint32_t JoinMoneyText(std::string& gold, std::string& silver, std::string& copper) {
  const uint32_t g = CappedPart(gold, 429496, "429496");
  const uint32_t s = CappedPart(silver, 99, "99");
  const uint32_t c = CappedPart(copper, 99, "99");
  const uint32_t base = g * 10000u;
  const uint32_t sum = base + s * 100u + c;
  return sum < base ? 0xFFFFFFFFu : sum;
}
