#include "shared/gs_business/point_shop.h"

#include <cstdio>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_dict.h"
#include "shared/gs_business/gs_business.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/misc/gs_common.h"

namespace {

CGsItem* ItemSystem() {
  return FindGameSystemAs<CGsItem>("item");
}

uint32_t g_refillSteps = 0;

void SetInt(ev_base::EvDict& d, const char* key, int32_t value) {
  ev_base::EvDictValue* v = d.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = value;
}

void SetText(ev_base::EvDict& d, const char* key, const std::string& text) { d.GetOrAdd(key)->AllocString(text.c_str()); }

std::vector<int> SplitInts(const std::string& text) {
  std::vector<int> out;
  EvStrSplitInt(text.c_str(), ";\n\t\r", out, true);
  return out;
}

}  // namespace

// ---- goods ----

SPointGoods::SPointGoods(int32_t goodsIndex) {
  Reset();
  index = goodsIndex;
}

void SPointGoods::Reset() {
  index = 0;
  discount = 1.0f;
  name.clear();
  icon.clear();
  onListing = true;
  goodsType = 1;
  salePoints = 10000;
  hotRate = 0;
  sortTag = 0;
  saleCount = 0;
  createFlag = 0;
  items.clear();
  needListPeriod = false;
  listCycle = 0;
  listMonth = listDay = listHour = listMinute = 0;
  listDuration = 0;
  listEndTime = 0;
  limited = false;
  currentCount = initialCount = maximumCount = 1;
  refillPeriod = 1;
}

bool SPointGoods::SetSalePoints(int16_t points) {
  if (points <= 0) return false;
  salePoints = points;
  return true;
}

int16_t SPointGoods::GetUnitPoints() const {
  // The discount comes with the server's record: one that gives no whole
  // number of points (no number, or past the int range) discounts nothing.
  const float product = salePoints * discount;
  if (!(product >= -2147483648.0f && product < 2147483648.0f)) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("SPointGoods::GetUnitPoints: goods %d, discount %g has no whole price; its %d points are kept\n",
                 index, static_cast<double>(discount), static_cast<int>(salePoints));
    return salePoints < 1 ? 1 : salePoints;
  }
  const int16_t unit = static_cast<int16_t>(static_cast<int32_t>(product));
  return unit < 1 ? 1 : unit;
}

bool SPointGoods::SetGoodsType(int32_t type) {
  if (type == 0) return false;
  goodsType = type;
  return true;
}

bool SPointGoods::SetLimit(int32_t current, int32_t maximum, int16_t period) {
  if (maximum == 0 || period < 1) return false;
  currentCount = current;
  maximumCount = maximum;
  refillPeriod = period;
  return true;
}

void SPointGoods::SetListPeriod(int32_t cycle, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                int16_t duration) {
  listCycle = cycle;
  listMonth = month;
  listDay = day;
  listHour = hour;
  listMinute = minute;
  listDuration = duration;
}

bool SPointGoods::SetOnListing(bool on, uint32_t now) {
  if (on == onListing) return false;
  onListing = on;
  if (on && needListPeriod) {
    listEndTime = now + static_cast<uint32_t>(listDuration) * 60u;
    if (listDuration == 0) needListPeriod = false;
  } else {
    listEndTime = 0;
  }
  return true;
}

bool SPointGoods::UpdateListing(uint32_t now) {
  if (!needListPeriod) return false;
  if (onListing) {
    if (now < listEndTime) return false;
    onListing = false;
    listEndTime = 0;
    return true;
  }
  const time_t t = static_cast<time_t>(now);
  struct tm local;
  if (!localtime_r(&t, &local)) return false;
  bool match = false;
  switch (listCycle) {
    case CYCLE_YEARLY: match = local.tm_mon + 1 == listMonth && local.tm_mday == listDay; break;
    case CYCLE_MONTHLY: match = local.tm_mday == listDay; break;
    case CYCLE_WEEKLY: match = local.tm_wday == listDay; break;
    case CYCLE_DAILY: match = true; break;
    default: return false;
  }
  if (!match || local.tm_hour != listHour || local.tm_min != listMinute) return false;
  return SetOnListing(true, now);
}

bool SPointGoods::RefillStep() {
  const uint32_t step = ++g_refillSteps;
  if (refillPeriod < 1) refillPeriod = 1;
  if (!limited || currentCount >= maximumCount || step % static_cast<uint32_t>(refillPeriod) != 0) return false;
  ++currentCount;
  return true;
}

void SPointGoods::ResetRefillCounter() { g_refillSteps = 0; }

std::string SPointGoods::GetDisplayName() const {
  if (!name.empty() || items.empty()) return name;
  CGsItem* system = ItemSystem();
  CItemClass* itemClass = system ? system->FindItemClass(items[0].itemId) : nullptr;
  return itemClass ? itemClass->m_Name.str() : std::string();
}

std::string SPointGoods::GetDisplayIcon() const {
  if (!icon.empty() || items.empty()) return icon;
  CGsItem* system = ItemSystem();
  CItemClass* itemClass = system ? system->FindItemClass(items[0].itemId) : nullptr;
  return itemClass ? itemClass->m_Icon.str() : std::string();
}

bool SPointGoods::AddItem(const SCreateItem& entry) {
  if (!entry.IsValid()) return false;
  for (const SCreateItem& e : items)
    if (e.itemId == entry.itemId) return false;
  items.push_back(entry);
  return true;
}

bool SPointGoods::InitFromText(const char* text) {
  std::vector<int> values;
  EvStrSplitInt(text ? text : "", ",", values, true);
  ev_base::EvLog* log = RootLog();
  if (values.size() < 3) {
    if (log) log->Error("BUSINESS %s, %d:\"point goods text needs a type, points and items: %s\"\n", __FILE__, __LINE__,
                        text ? text : "");
    return false;
  }
  goodsType = values[0];
  salePoints = static_cast<int16_t>(values[1]);
  CGsItem* system = ItemSystem();
  for (size_t i = 2; i < values.size(); ++i) {
    const int id = values[i];
    if (id <= 0 || id > 0xFFFF || !system || !system->FindItemClass(static_cast<uint32_t>(id))) {
      if (log) log->Error("BUSINESS %s, %d:\"Failed to initialzie the point goods:%d\"\n", __FILE__, __LINE__, id);
      return false;
    }
    SCreateItem entry;
    entry.itemId = static_cast<uint16_t>(id);
    entry.count = 1;
    if (!AddItem(entry) && log) log->Error("BUSINESS %s, %d:\"Duplicated items:%d\"\n", __FILE__, __LINE__, id);
  }
  return true;
}

bool SPointGoods::RemoveItem(uint16_t itemId) {
  for (auto it = items.begin(); it != items.end(); ++it)
    if (it->itemId == itemId) {
      items.erase(it);
      return true;
    }
  return false;
}

bool SPointGoods::IsValid() const {
  std::string text;
  if (!BuildCreateString(items, &text, createFlag)) return false;
  for (const SCreateItem& e : items)
    if (!e.IsValid()) return false;
  return text.size() < 256;
}

bool SPointGoods::IsSingleItem() const {
  return items.size() == 1 && items[0].money == 0 && items[0].exp == 0 && items[0].nimbus == 0 &&
         items[0].count == 1;
}

int32_t SPointGoods::GetItemCount(bool stacked) const {
  if (!stacked) return static_cast<int32_t>(items.size());
  int32_t n = 0;
  for (const SCreateItem& e : items) n += e.count;
  return n;
}

void SPointGoods::Serialize(ev_base::EvMemPacket& p) {
  const bool reading = p.GetMode() == ev_base::EvMemPacket::MODE_READ;
  p.SerializeValue(index);
  p.SerializeValue(discount);
  ev_base::EvMemPacket::SerializeStdString(p, name);
  ev_base::EvMemPacket::SerializeStdString(p, icon);
  uint8_t listing = onListing ? 1 : 0;
  p.SerializeValue(listing);
  onListing = listing != 0;
  p.SerializeValue(goodsType);
  p.SerializeValue(salePoints);
  p.SerializeValue(saleCount);
  p.SerializeValue(hotRate);
  p.SerializeValue(sortTag);
  p.SerializeValue(initialCount);
  uint8_t lim = limited ? 1 : 0;
  p.SerializeValue(lim);
  limited = lim != 0;
  p.SerializeValue(currentCount);
  p.SerializeValue(maximumCount);
  p.SerializeValue(refillPeriod);
  std::string text;
  if (!reading) BuildCreateString(items, &text, 0);
  ev_base::EvMemPacket::SerializeStdString(p, text);
  if (reading && !p.IsError()) {
    items.clear();
    int flag = 0;
    CGsItem* system = ItemSystem();
    if (!system || !system->AnalyseCreateString(text.c_str(), items, flag)) p.WriteBlock(nullptr, -1);
    createFlag = 0;
  }
  if (p.IsError())
    if (ev_base::EvLog* log = RootLog())
      log->Error("BUSINESS %s, %d:\"Shop goods serialize error. mItemIndex: %d\"\n", __FILE__, __LINE__, index);
}

bool SPointGoods::Save(ev_base::EvDict& record) const {
  std::string create;
  if (!IsValid() || !BuildCreateString(items, &create, createFlag)) return false;
  char text[100];
  SetInt(record, "goodsIndex", index);
  SetInt(record, "saleAgio", static_cast<int32_t>(discount * 100));
  SetInt(record, "goodsType", goodsType);
  SetInt(record, "onListing", onListing ? 1 : 0);
  SetText(record, "goodsName", name);
  SetText(record, "goodsIcon", icon);
  SetInt(record, "salePoint", salePoints);
  SetInt(record, "saleCount", saleCount);
  SetInt(record, "curCount", currentCount);
  SetInt(record, "hotRate", hotRate);
  SetInt(record, "sortTag", sortTag);
  SetText(record, "createString", create);
  SetInt(record, "limitItem", limited ? 1 : 0);
  snprintf(text, sizeof text, "%d;%d;%d", initialCount, maximumCount, refillPeriod);
  SetText(record, "updateString", text);
  SetInt(record, "needListPeriod", needListPeriod ? 1 : 0);
  snprintf(text, sizeof text, "%d;%d;%d;%d;%d;%d;%d", static_cast<int>(listEndTime), listCycle, listMonth, listDay,
           listHour, listMinute, listDuration);
  SetText(record, "listedString", text);
  return true;
}

bool SPointGoods::Load(const ev_base::EvDict& record) {
  ev_base::EvLog* log = RootLog();
  CGsItem* system = ItemSystem();
  std::vector<SCreateItem> read;
  int flag = 0;
  const std::string create = record.GetString("createString", "");
  if (!system || !system->AnalyseCreateString(create.c_str(), read, flag)) {
    if (log) log->Error("BUSINESS %s, %d:\"Failed to load from db. create string error!\"\n", __FILE__, __LINE__);
    return false;
  }
  items.swap(read);
  createFlag = flag;
  index = record.GetInt("goodsIndex", 0);
  discount = record.GetInt("saleAgio", 100) / 100.0f;
  if (discount < 0.0001f) discount = 1.0f;
  goodsType = record.GetInt("goodsType", 1);
  onListing = record.GetInt("onListing", 1) != 0;
  name = record.GetString("goodsName", "");
  icon = record.GetString("goodsIcon", "");
  salePoints = static_cast<int16_t>(record.GetInt("salePoint", 10000));
  saleCount = static_cast<int16_t>(record.GetInt("saleCount", 0));
  currentCount = record.GetInt("curCount", 1);
  hotRate = static_cast<int16_t>(record.GetInt("hotRate", 0));
  sortTag = static_cast<int16_t>(record.GetInt("sortTag", 0));
  limited = record.GetInt("limitItem", 0) != 0;
  if (limited) {
    const std::vector<int> n = SplitInts(record.GetString("updateString", ""));
    if (n.size() == 3) {
      initialCount = n[0];
      maximumCount = n[1];
      refillPeriod = static_cast<int16_t>(n[2]);
    } else if (log) {
      log->Error("BUSINESS %s, %d:\"Failed to load from db. limit string error!\"\n", __FILE__, __LINE__);
    }
  }
  needListPeriod = record.GetInt("needListPeriod", 0) != 0;
  if (needListPeriod) {
    const std::vector<int> n = SplitInts(record.GetString("listedString", ""));
    if (n.size() == 7) {
      listEndTime = static_cast<uint32_t>(n[0]);
      listCycle = n[1];
      listMonth = static_cast<uint8_t>(n[2]);
      listDay = static_cast<uint8_t>(n[3]);
      listHour = static_cast<uint8_t>(n[4]);
      listMinute = static_cast<uint8_t>(n[5]);
      listDuration = static_cast<int16_t>(n[6]);
    } else if (log) {
      log->Error("BUSINESS %s, %d:\"Failed to load from db. list string error!\"\n", __FILE__, __LINE__);
    }
  }
  return IsValid();
}

// ---- shops ----

void SPointShop::Reset() {
  index = 0;
  type = 0;
  discount = 1.0f;
  name.clear();
  owners.clear();
  goods.clear();
  categories.clear();
}

bool SPointShop::SetDiscount(float value) {
  if (value <= 0.0f) return false;
  discount = value;
  return true;
}

bool SPointShop::SetSwitch(bool value) {
  if (value == on) return false;
  on = value;
  return true;
}

bool SPointShop::AddOwner(int32_t npcId) {
  if (!GetNpcData(npcId)) return false;
  for (int32_t o : owners)
    if (o == npcId) return false;
  owners.push_back(npcId);
  return true;
}

bool SPointShop::AddGoods(int32_t goodsIndex) {
  CGameSystemBusiness* business = GetGsBusiness();
  SPointGoods found;
  if (!business || !business->GetPointGoods(goodsIndex, &found)) return false;
  for (int32_t g : goods)
    if (g == goodsIndex) return false;
  goods.push_back(goodsIndex);
  return true;
}

bool SPointShop::AddCategory(const std::string& categoryName, int32_t categoryType) {
  for (const SPointShopItemType& c : categories)
    if (c.type == categoryType) return false;
  categories.push_back({categoryType, categoryName});
  return true;
}

bool SPointShop::RemoveCategory(int32_t categoryType) {
  for (auto it = categories.begin(); it != categories.end();)
    it = it->type == categoryType ? categories.erase(it) : it + 1;
  return true;
}

bool SPointShop::Save(ev_base::EvDict& record) const {
  if (discount == 0.0f || categories.empty()) return false;
  SetInt(record, "shopIndex", index);
  SetInt(record, "switchShop", on ? 1 : 0);
  SetInt(record, "shopType", type);
  SetInt(record, "saleAgio", static_cast<int32_t>(discount * 100));
  SetText(record, "shopName", name);
  std::string text;
  for (int32_t o : owners) text += std::to_string(o) + ";";
  if (!owners.empty()) SetText(record, "shopOwner", text);
  text.clear();
  for (int32_t g : goods) text += std::to_string(g) + ";";
  if (!goods.empty()) SetText(record, "saleItems", text);
  text.clear();
  for (const SPointShopItemType& c : categories) text += std::to_string(c.type) + ":" + c.name + ";";
  SetText(record, "itemTypes", text);
  return true;
}

bool SPointShop::Load(const ev_base::EvDict& record) {
  index = record.GetInt("shopIndex", 0);
  on = record.GetInt("switchShop", 0) != 0;
  type = record.GetInt("shopType", 0);
  discount = record.GetInt("saleAgio", 0) / 100.0f;
  name = record.GetString("shopName", "");
  owners.clear();
  goods.clear();
  categories.clear();
  for (int o : SplitInts(record.GetString("shopOwner", ""))) owners.push_back(o);
  for (int g : SplitInts(record.GetString("saleItems", ""))) goods.push_back(g);
  std::vector<std::string> entries;
  EvStrSplit(record.GetString("itemTypes", "").c_str(), ";", entries, true);
  for (const std::string& e : entries) {
    const size_t colon = e.find(':');
    if (colon == std::string::npos) continue;
    categories.push_back({atoi(e.substr(0, colon).c_str()), e.substr(colon + 1)});
  }
  if (discount == 0.0f || categories.empty()) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("BUSINESS %s, %d:\"Failed to load shop from db. Index:%d, mShopAgio:%f, type count:%d\"\n", __FILE__,
                 __LINE__, index, static_cast<double>(discount), static_cast<int>(categories.size()));
    return false;
  }
  return true;
}

// ---- purchases ----

CItemInstance* CreatePointShopItem(SPointGoods& goods) {
  CGsItem* system = ItemSystem();
  if (!system) return nullptr;
  if (goods.IsSingleItem()) return system->CreateItemFromStruct(&goods.items[0]);
  CItemInstance* package = nullptr;
  std::string create;
  bool ok = false;
  CItemClass* packageClass = system->FindItemClass(SPointGoods::PACKAGE_ITEM);
  if (packageClass && packageClass->m_Type == SPointGoods::PACKAGE_TYPE) {
    package = system->CreateItem(SPointGoods::PACKAGE_ITEM, 0, 0, 0);
    goods.createFlag = 0;
    ok = package && BuildCreateString(goods.items, &create, goods.createFlag) &&
         create.size() <= SPointGoods::MAX_CREATE_STRING;
  }
  if (!ok) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("BUSINESS %s, %d:\"Failed to create shop item: %d\"\n", __FILE__, __LINE__, goods.index);
    if (package) CGsItem::DeleteItem(package);
    return nullptr;
  }
  package->m_BinParam.Append(create.data(), static_cast<int>(create.size()));
  const std::string displayName = goods.GetDisplayName();
  if (!displayName.empty() && displayName.size() < 200) {
    package->m_BinParam.Append(displayName.c_str(), static_cast<int>(displayName.size()) + 1);
    const std::string displayIcon = goods.GetDisplayIcon();
    if (!displayIcon.empty() && displayIcon.size() < 200)
      package->m_BinParam.Append(displayIcon.c_str(), static_cast<int>(displayIcon.size()) + 1);
  }
  return package;
}

void PushRecent(std::vector<int32_t>& list, int32_t value) {
  for (int32_t v : list)
    if (v == value) return;
  if (list.size() >= 10) list.erase(list.begin());
  list.push_back(value);
}
