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
#include "shared/misc/text_pieces.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemBusiness, CGameSystemImp, 0, nullptr)

namespace {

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

// Calls piece(begin, end) for each non-empty run of [begin, end) between
// bytes isDelimiter takes: the parts EvStrSplit gives with skipEmpty, found
// where they stand in the cell (a string for each part cost more than the
// rest of the row).
template <class Delimiter, class Piece>
void ForEachRun(const char* begin, const char* end, Delimiter isDelimiter, Piece&& piece) {
  const char* p = begin;
  while (p < end) {
    while (p < end && isDelimiter(*p)) ++p;
    const char* start = p;
    while (p < end && !isDelimiter(*p)) ++p;
    if (p > start) piece(start, p);
  }
}

inline bool IsEntrySplit(char c) { return c == ';' || c == '\n' || c == '\t' || c == '\r'; }

// strtol(piece, nullptr, 10) of the piece as a text of its own.
int32_t PieceStrtol(const char* begin, const char* end) {
  int value = 0;
  if (EvReadShortDecimal(begin, static_cast<size_t>(end - begin), value)) return value;
  return static_cast<int32_t>(
      ReadTextPiece(begin, end, [](const char* piece) { return strtol(piece, nullptr, 10); }));
}

// One or five numbers between commas (empty parts skipped, each read as
// atoi reads it): item id, attribute id, lifetime, bind, fifth value.
bool ReadItemNumbers(const char* begin, const char* end, SShopSaleItem& out) {
  int numbers[5];
  size_t count = 0;
  ForEachRun(begin, end, [](char c) { return c == ','; }, [&](const char* b, const char* e) {
    if (count < 5) numbers[count] = PieceAtoi(b, e);
    ++count;
  });
  if (count != 1 && count != 5) return false;
  out = SShopSaleItem();
  out.itemId = numbers[0];
  if (count == 5) {
    out.attribId = static_cast<int16_t>(numbers[1]);
    out.lifetime = numbers[2];
    out.bind = static_cast<uint8_t>(numbers[3]);
    out.value5 = numbers[4];
  }
  return true;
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
  const int idColumn = reader.FindColumn("ID");
  const int nameColumn = reader.FindColumn("Name");
  const int ownerColumn = reader.FindColumn("OwnerID");
  const int agioColumn = reader.FindColumn("SaleAgio");
  const int limitColumn = reader.FindColumn("LimitItems");
  const int saleColumn = reader.FindColumn("SaleItems");
  // Lists reused from row to row; a shop takes copies of their exact size.
  std::vector<int> owners;
  std::vector<SShopGoodsEntry> limits;
  std::vector<SShopSaleItem> sales;
  struct SPiece {
    const char* begin;
    const char* end;
  } limitTexts[MAX_SHOP_ENTRIES];
  for (int i = 0; i < reader.GetRowCount(); ++i) {
    const int line = i + 3;
    SNpcShop shop;
    owners.clear();
    const char* ownerCell = reader.GetCellAt(i, ownerColumn);
    ForEachRun(ownerCell, ownerCell + strlen(ownerCell), IsEntrySplit,
               [&owners](const char* b, const char* e) { owners.push_back(PieceAtoi(b, e)); });
    shop.id = CellAtoi(reader.GetCellAt(i, idColumn));
    shop.name = reader.GetCellAt(i, nameColumn);
    shop.saleAgio = static_cast<float>(CellAtoi(reader.GetCellAt(i, agioColumn)));

    size_t limitCount = 0;
    const char* limitCell = reader.GetCellAt(i, limitColumn);
    bool tooMany = false;
    ForEachRun(limitCell, limitCell + strlen(limitCell), IsEntrySplit, [&](const char* b, const char* e) {
      if (limitCount < MAX_SHOP_ENTRIES) limitTexts[limitCount++] = {b, e};
      else tooMany = true;
    });
    if (tooMany || limitCount >= MAX_SHOP_ENTRIES) {
      if (log) log->Error("NPC商店物品太多超过最大上限[%d]", static_cast<int>(MAX_SHOP_ENTRIES));
      return false;
    }
    limits.clear();
    for (size_t k = 0; k < limitCount; ++k) {
      // Three parts between colons, empty ones kept.
      const char* b = limitTexts[k].begin;
      const char* e = limitTexts[k].end;
      const char* colon1 = static_cast<const char*>(memchr(b, ':', static_cast<size_t>(e - b)));
      const char* colon2 =
          colon1 ? static_cast<const char*>(memchr(colon1 + 1, ':', static_cast<size_t>(e - colon1 - 1))) : nullptr;
      if (!colon2 || memchr(colon2 + 1, ':', static_cast<size_t>(e - colon2 - 1))) {
        if (log) log->Error("%s%d行格式错误!\n", path, line);
        return false;
      }
      SShopSaleItem head;
      if (!ReadItemNumbers(b, colon1, head)) {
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
      entry.extra1 = PieceStrtol(colon2 + 1, e);
      entry.extra2 = PieceStrtol(colon1 + 1, colon2);
      if (IsItemOpen(items, entry.itemId, false)) limits.push_back(entry);
    }
    shop.limitList.assign(limits.begin(), limits.end());

    sales.clear();
    const char* saleCell = reader.GetCellAt(i, saleColumn);
    bool malformed = false;
    ForEachRun(saleCell, saleCell + strlen(saleCell), IsEntrySplit, [&](const char* b, const char* e) {
      if (malformed) return;
      SShopSaleItem entry;
      if (!ReadItemNumbers(b, e, entry)) malformed = true;
      else if (IsItemOpen(items, entry.itemId, true)) sales.push_back(entry);
    });
    if (malformed) {
      if (log) log->Error("%s第%d行格式错误!\n", path, line);
      return false;
    }
    size_t saleCount = sales.size();
    if (limitCount + saleCount >= MAX_SHOP_ENTRIES) saleCount = MAX_SHOP_ENTRIES - limitCount;
    shop.saleList.assign(sales.begin(), sales.begin() + static_cast<std::ptrdiff_t>(saleCount));
    shop.goodsList.reserve(saleCount);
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

