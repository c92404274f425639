#include "shared/gs_business/gs_business.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemBusiness, CGameSystemImp, 0, nullptr)

namespace {

const char kEntrySplit[] = ";\n\t\r";
enum { TYPE_RECIPE_SCROLL = 64 };

CGameSystemBusiness* g_pGsBusiness = nullptr;
bool g_bGsBusinessLooked = false;

// Whether the item (or, for a recipe scroll, its recipe's product) is known
// and its class open for play.
bool IsItemOpen(CGsItem* items, int32_t itemId, bool followRecipe) {
  if (!items || itemId <= 0 || itemId > 0xFFFF) return false;
  CItemClass* itemClass = items->FindItemClass(static_cast<uint32_t>(itemId));
  if (!itemClass) return false;
  if (followRecipe && itemClass->m_Type == TYPE_RECIPE_SCROLL) {
    CItemComposeTable* recipes = items->GetComposeTable();
    const SItemCompose* recipe = recipes ? recipes->Find(atoi(itemClass->m_InitValue.c_str())) : nullptr;
    if (!recipe) return false;
    itemClass = recipe->Product > 0 ? items->FindItemClass(static_cast<uint32_t>(recipe->Product)) : nullptr;
    if (!itemClass) return false;
  }
  return CreData_IsPartyOpen(itemClass->m_Party);
}

// One or five numbers: item id, attribute id, lifetime, bind, fifth value.
// The number list is the caller's, reused from entry to entry.
bool ReadItemNumbers(const std::string& text, SShopSaleItem& out, std::vector<int>& numbers) {
  numbers.clear();
  EvStrSplitInt(text.c_str(), ",", numbers, true);
  if (numbers.size() != 1 && numbers.size() != 5) return false;
  out = SShopSaleItem();
  out.itemId = numbers[0];
  if (numbers.size() == 5) {
    out.attribId = static_cast<int16_t>(numbers[1]);
    out.lifetime = numbers[2];
    out.bind = static_cast<uint8_t>(numbers[3]);
    out.value5 = numbers[4];
  }
  return true;
}

// Splits at ':' keeping empty parts.
std::vector<std::string> SplitColons(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return parts;
}

}  // namespace

CGameSystemBusiness::CGameSystemBusiness() = default;

CGameSystemBusiness::~CGameSystemBusiness() {
  if (g_pGsBusiness == this) ResetGsBusinessCache();
}

bool CGameSystemBusiness::Init(ev_base::EvIni* ini) {
  (void)ini;
  return LoadNpcShops(GetLocalizeCommonFile("business/npc_shop.csv").c_str());
}

bool CGameSystemBusiness::LoadNpcShops(const char* path) {
  ev_base::EvLog* log = RootLog();
  CCsvTableReader reader;
  if (!path || !reader.Open(path, "ID", "table")) {
    if (log) log->Error("BUSINESS %s, %d:\"Failed to open %s\"\n", __FILE__, __LINE__, path ? path : "");
    return false;
  }
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGsItem* items = manager ? dynamic_cast<CGsItem*>(manager->FindByName("item")) : nullptr;
  std::vector<int> numbers;
  std::vector<std::string> limitTexts, saleTexts;
  for (int i = 0; i < reader.GetRowCount(); ++i) {
    const int line = i + 3;
    SNpcShop shop;
    std::vector<int> owners;
    EvStrSplitInt(reader.GetCell(i, "OwnerID"), kEntrySplit, owners, true);
    shop.id = atoi(reader.GetCell(i, "ID"));
    shop.name = reader.GetCell(i, "Name");
    shop.saleAgio = static_cast<float>(atoi(reader.GetCell(i, "SaleAgio")));

    limitTexts.clear();
    EvStrSplit(reader.GetCell(i, "LimitItems"), kEntrySplit, limitTexts, true);
    if (limitTexts.size() >= MAX_SHOP_ENTRIES) {
      if (log) log->Error("NPC商店物品太多超过最大上限[%d]", static_cast<int>(MAX_SHOP_ENTRIES));
      return false;
    }
    for (const std::string& text : limitTexts) {
      const std::vector<std::string> parts = SplitColons(text);
      SShopSaleItem head;
      if (parts.size() != 3) {
        if (log) log->Error("%s%d行格式错误!\n", path, line);
        return false;
      }
      if (!ReadItemNumbers(parts[0], head, numbers)) {
        if (log) log->Error("%s第%d行格式错误!\n", path, line);
        return false;
      }
      SShopGoodsEntry entry;
      entry.itemId = head.itemId;
      entry.attribId = head.attribId;
      entry.bind = head.bind;
      entry.lifetime = head.lifetime;
      entry.value5 = head.value5;
      entry.count = 0;
      entry.extra1 = static_cast<int32_t>(strtol(parts[2].c_str(), nullptr, 10));
      entry.extra2 = static_cast<int32_t>(strtol(parts[1].c_str(), nullptr, 10));
      if (IsItemOpen(items, entry.itemId, false)) shop.limitList.push_back(entry);
    }

    saleTexts.clear();
    EvStrSplit(reader.GetCell(i, "SaleItems"), kEntrySplit, saleTexts, true);
    for (const std::string& text : saleTexts) {
      SShopSaleItem entry;
      if (!ReadItemNumbers(text, entry, numbers)) {
        if (log) log->Error("%s第%d行格式错误!\n", path, line);
        return false;
      }
      if (IsItemOpen(items, entry.itemId, true)) shop.saleList.push_back(entry);
    }
    if (limitTexts.size() + shop.saleList.size() >= MAX_SHOP_ENTRIES)
      shop.saleList.resize(MAX_SHOP_ENTRIES - limitTexts.size());
    for (const SShopSaleItem& sale : shop.saleList) {
      SShopGoodsEntry goods;
      goods.itemId = sale.itemId;
      goods.attribId = sale.attribId;
      goods.bind = sale.bind;
      goods.lifetime = sale.lifetime;
      goods.value5 = sale.value5;
      goods.count = -1;
      shop.goodsList.push_back(goods);
    }
    // Every owner but the last takes a copy; the last takes the row itself.
    int last = -1;
    for (size_t k = 0; k < owners.size(); ++k)
      if (owners[k] != 0) last = static_cast<int>(k);
    for (int k = 0; k <= last; ++k)
      if (owners[size_t(k)] != 0) {
        if (k == last) m_npcShops[owners[size_t(k)]] = std::move(shop);
        else m_npcShops[owners[size_t(k)]] = shop;
      }
  }
  return true;
}

const SNpcShop* CGameSystemBusiness::FindNpcShop(int32_t npcId) const {
  auto it = m_npcShops.find(npcId);
  return it == m_npcShops.end() ? nullptr : &it->second;
}

CGameSystemBusiness* GetGsBusiness() {
  if (!g_bGsBusinessLooked) {
    CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
    g_pGsBusiness = manager ? dynamic_cast<CGameSystemBusiness*>(manager->FindByName("business")) : nullptr;
    g_bGsBusinessLooked = g_pGsBusiness != nullptr;
  }
  return g_pGsBusiness;
}

void ResetGsBusinessCache() {
  g_pGsBusiness = nullptr;
  g_bGsBusinessLooked = false;
}

bool SShopStockEntry::Parse(const char* text) {
  std::vector<int> n;
  EvStrSplitInt(text ? text : "", ",", n, true);
  *this = SShopStockEntry();
  if (n.size() == 2) {
    itemId = n[0];
    count = n[1];
    return true;
  }
  if (n.size() != 8) return false;
  itemId = n[0];
  value2 = static_cast<int16_t>(n[1]);
  value3 = static_cast<int16_t>(n[2]);
  value5 = static_cast<uint8_t>(n[4]);
  value4 = n[3];
  value6 = static_cast<int16_t>(n[5]);
  value7 = static_cast<uint8_t>(n[6]);
  count = n[7];
  return true;
}

// ---- the point shop ----

float CGameSystemBusiness::GetPointShopAgio() { return m_pointShops.empty() ? 1.0f : m_pointShops[0].discount; }

void CGameSystemBusiness::SetPointShopAgio(float discount, size_t shop) {
  if (shop >= m_pointShops.size()) return;
  m_pointShops[shop].SetDiscount(discount);
  OnPointShopChanged(&m_pointShops[shop]);
}

bool CGameSystemBusiness::AddPointShopItemType(const std::string& name, int32_t type, size_t shop) {
  if (shop >= m_pointShops.size() || !m_pointShops[shop].AddCategory(name, type)) return false;
  return OnPointShopChanged(&m_pointShops[shop]);
}

bool CGameSystemBusiness::RemovePointShopItemType(int32_t type, size_t shop) {
  if (shop >= m_pointShops.size() || !m_pointShops[shop].RemoveCategory(type)) return false;
  return OnPointShopChanged(&m_pointShops[shop]);
}

bool CGameSystemBusiness::IsPointShopOpen() { return !m_pointShops.empty() && m_pointShops[0].on; }

namespace {

SPointGoods* FindGoods(std::vector<SPointGoods>& goods, int32_t index) {
  for (SPointGoods& g : goods)
    if (g.index == index) return &g;
  return nullptr;
}

}  // namespace

int16_t CGameSystemBusiness::SetGoodsSortTag(int32_t index, int16_t tag) {
  SPointGoods* goods = FindGoods(m_pointGoods, index);
  if (!goods || goods->sortTag == tag) return 0;
  goods->SetSortTag(tag);
  if (!OnPointGoodsChanged(goods)) return 0;
  const int16_t stored = goods->sortTag;
  SortBySortTag();
  return stored;
}

int16_t CGameSystemBusiness::SetGoodsHotRate(int32_t index, int16_t rate) {
  SPointGoods* goods = FindGoods(m_pointGoods, index);
  if (!goods || goods->hotRate == rate) return 0;
  goods->SetHotRate(rate);
  return OnPointGoodsChanged(goods) ? goods->hotRate : 0;
}

bool CGameSystemBusiness::AddGoodsSaleCount(int32_t index, int32_t n) {
  SPointGoods* goods = FindGoods(m_pointGoods, index);
  if (!goods) return false;
  goods->saleCount += n;
  goods->currentCount = goods->currentCount < n ? 0 : goods->currentCount - n;
  return OnPointGoodsChanged(goods);
}

void CGameSystemBusiness::SortBySortTag() {
  std::stable_sort(m_pointGoods.begin(), m_pointGoods.end(),
                   [](const SPointGoods& a, const SPointGoods& b) { return a.sortTag > b.sortTag; });
}

void CGameSystemBusiness::SortByHotRate() {
  std::stable_sort(m_hotPointGoods.begin(), m_hotPointGoods.end(),
                   [](const SPointGoods& a, const SPointGoods& b) { return a.hotRate > b.hotRate; });
}

