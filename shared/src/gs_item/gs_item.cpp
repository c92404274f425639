#include "shared/gs_item/gs_item.h"
#include "item_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_random.h"
#include "script/ev_lua.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/db_id.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/gs_util.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

using ev_base::EvMemPacket;

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsItem, CGameSystemImp, 0, nullptr)

namespace {

uint32_t NewSerial() {
  CGameWorld* world = GetGameWorld();
  return world ? world->TakeObjectId() : 0;
}

void Broadcast(EvEvent& ev, const void* pointer) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (broadcast && broadcast->IsInitialized()) broadcast->BroadcastEvent1(&ev, EvArg('p', pointer));
}

}  // namespace

// ---- the system ----

CGsItem::CGsItem()
    : m_ItemMaxSmithingLevel(0),
      m_ItemColorAttribDeltaRateMax(0),
      m_bSmithingFailMedia(false),
      m_Soul_MakeStone_LowerLev(0),
      m_SoulStone_TradeNeedLev(99),
      m_Soul_MakeStone_MinLevel(0),
      m_SoulStone_OpenLev(0),
      m_SoulFlash_Birth_NeedMoney(0),
      m_SoulFlash_Birth_Seconds(0),
      m_SoulFlash_Practice_NeedMoney(0),
      m_SoulFlash_Practice_Seconds(0),
      m_SoulFlash_ExpRate(0),
      m_pItemScript(nullptr),
      m_pSoulScript(nullptr),
      m_pItemTable(nullptr),
      m_pAttribTable(nullptr),
      m_pComposeTable(nullptr),
      m_pDecomposeTable(nullptr),
      m_pSmithingTable(nullptr),
      m_pSoulFlashTable(nullptr),
      m_pEggRewardMgr(nullptr),
      m_pSuitMgr(nullptr) {
  // A player's saved record takes the user's items from here: the record's
  // own save writes none of them.
  // Made before the event broadcast runs, it cannot listen: say so, as the
  // saved records will then lack the items.
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (broadcast && broadcast->IsInitialized())
    broadcast->Subscribe(&g_evUserSave, this, EV_HANDLER(&CGsItem::OnUserSave));
  else if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
    log->Error("CGsItem: no event broadcast to hear \"%s\": users will be saved without their items\n",
               g_evUserSave.GetName());
}

void CGsItem::OnUserSave(CGameUser* user, ev_base::EvDict* inner, bool* error) {
  if (!user || !inner || !error) return;
  if (user->GetBag() && !user->GetBag()->Save(*inner)) *error = true;
  if (user->GetEquipments() && !user->GetEquipments()->Save(*inner)) *error = true;
  if (user->m_pSoulFlash && !user->m_pSoulFlash->Save(*inner)) *error = true;
}

void CGsItem::SetSoulFlashTable(CGameResTableSoulFlash* table) {
  if (table != m_pSoulFlashTable) delete m_pSoulFlashTable;
  m_pSoulFlashTable = table;
}

CSoulFlashClass* CGsItem::FindSoulFlashClass(int32_t id) const {
  return m_pSoulFlashTable ? m_pSoulFlashTable->Find(id) : nullptr;
}

uint32_t CGsItem::GetCurrentTime() { return EvNowTime; }

void CGsItem::SetItemTable(CGameResTable<CItemClass>* table) {
  if (table != m_pItemTable) delete m_pItemTable;
  m_pItemTable = table;
  ForgetClassHits();
}

const std::vector<uint32_t>* CGsItem::SmithingBonusList(int32_t itemType) const {
  if (itemType == ITEM_TYPE_WEAPON) return &m_ItemSmithing_PlusAttrib_Trump;
  if (itemType >= 4 && itemType <= 9) return &m_ItemSmithing_PlusAttrib_Armor;
  return nullptr;
}

void CGsItem::ForgetClassHits() {
  for (SClassHit& hit : m_classHits) hit = SClassHit();
}

CItemAttribTable* CGsItem::UseAttribTable() {
  if (!m_pAttribTable) m_pAttribTable = new CItemAttribTable();
  return m_pAttribTable;
}
CItemComposeTable* CGsItem::UseComposeTable() {
  if (!m_pComposeTable) m_pComposeTable = new CItemComposeTable();
  return m_pComposeTable;
}
CItemDecomposeTable* CGsItem::UseDecomposeTable() {
  if (!m_pDecomposeTable) m_pDecomposeTable = new CItemDecomposeTable();
  return m_pDecomposeTable;
}
CItemSmithingTable* CGsItem::UseSmithingTable() {
  if (!m_pSmithingTable) m_pSmithingTable = new CItemSmithingTable();
  return m_pSmithingTable;
}

CItemClass* CGsItem::FindItemClassInTable(uint32_t itemId) const {
  CItemClass* record = m_pItemTable ? m_pItemTable->Find(static_cast<int32_t>(itemId)) : nullptr;
  if (record) m_classHits[itemId & 0xff] = {itemId, record};
  return record;
}

SAttribAddtion* CGsItem::FindAttrib(uint32_t id) const {
  return m_pAttribTable ? m_pAttribTable->Find(id) : nullptr;
}

const SSoulStoneType* CGsItem::FindSoulStoneType(int32_t kind) const {
  if (kind <= 0) return nullptr;
  auto it = m_SoulStoneTypes.find(kind);
  return it == m_SoulStoneTypes.end() ? nullptr : &it->second;
}

namespace {
// GetGsItem's last answer and the manager it came from: look forms, bag
// lists and item rules ask for the system again and again, and the search
// by name compares strings. The system forgets it as it goes.
CGameSystemMgr* s_pItemSystemOf = nullptr;
CGsItem* s_pItemSystem = nullptr;
}  // namespace

void CGsItem::ForgetFound(const CGsItem* system) {
  if (s_pItemSystem != system) return;
  s_pItemSystemOf = nullptr;
  s_pItemSystem = nullptr;
}

CGsItem* FindGsItem() {
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  if (!manager) return nullptr;
  if (manager == s_pItemSystemOf) return s_pItemSystem;
  CGameSystemImp* system = manager->FindByName("item");
  if (!system || !system->IsKindOf(&CGsItem::ms_classType)) return nullptr;
  s_pItemSystemOf = manager;
  s_pItemSystem = static_cast<CGsItem*>(system);
  return s_pItemSystem;
}

CGsItem* GetGsItem() {
  CGsItem* system = FindGsItem();
  if (!system) EvAssertFailed("pGsItem", __FILE__, __LINE__);
  return system;
}

// ---- the factory ----

namespace {

// The last record given back, kept whole for the next one the factory
// makes: a look form read replaces each worn item with a new one, and
// taking the record just freed spares its destruction, free-list round and
// construction. The sanitizer builds free every record, so that one used
// after it went stays poisoned for them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kKeepSpare = false;
#else
constexpr bool kKeepSpare = true;
#endif
CItemInstance* s_pSpareItem = nullptr;

// A record as the constructor leaves it.
CItemInstance* NewRecord() {
  CItemInstance* item = s_pSpareItem;
  if (!item) return new CItemInstance();
  s_pSpareItem = nullptr;
  item->Reset();
  return item;
}

}  // namespace

CItemInstance* CGsItem::CreateItem(uint16_t itemId, int colour, int bind, uint32_t lifetime) {
  CItemClass* c = FindItemClass(itemId);
  if (!c) return nullptr;
  CItemInstance* item = NewRecord();
  item->m_ItemId = itemId;
  item->m_Serial = NewSerial();
  item->SetClassCache(c);
  item->m_DbId = NewDbId().ToU64();
  colour = std::max(colour, c->m_WorstColor);
  if (!c->m_DefaultAttrib.empty()) {
    const size_t pick = static_cast<size_t>(std::rand()) % c->m_DefaultAttrib.size();
    SetAttrib(item, static_cast<uint32_t>(c->m_DefaultAttrib[pick]) & 0xffff);
  } else {
    RollAttrib(item, colour);
  }
  if (c->m_Type == ITEM_TYPE_WEAPON) item->m_Mark = 1;
  item->m_SmithLevel = 0;
  if (static_cast<uint32_t>(bind) <= ITEM_BIND_MAX) item->m_Bind = bind;
  if (lifetime != 0) item->m_ExpireTime = GetCurrentTime() + lifetime;
  if (c->m_bCountable) item->m_Count = static_cast<uint8_t>(c->m_InitCount);
  Broadcast(g_evItemCreated, item);
  return item;
}

CItemInstance* CGsItem::CreateItemWithAttrib(uint16_t itemId, int colour, uint32_t attribId, int bind,
                                             uint32_t lifetime) {
  CItemInstance* item = CreateItem(itemId, 0, bind, lifetime);
  if (!item) return nullptr;
  if (attribId & 0xffff)
    SetAttrib(item, attribId & 0xffff);
  else if (colour > 0)
    RollAttrib(item, colour);
  return item;
}

CItemInstance* CGsItem::CreateItemFromStruct(const SCreateItem* s) {
  if (!s) return nullptr;
  CItemInstance* item =
      s->attribId ? CreateItemWithAttrib(static_cast<uint16_t>(s->itemId), s->colour,
                                         static_cast<uint32_t>(s->attribId), s->bind,
                                         static_cast<uint32_t>(s->lifetime))
                  : CreateItem(static_cast<uint16_t>(s->itemId), s->colour, s->bind, static_cast<uint32_t>(s->lifetime));
  if (!item) return nullptr;
  item->SetHoleCount(s->gems);
  item->m_AttribDelta = static_cast<int8_t>(s->attribRate);
  if (s->smithLevel > 0 && s->smithLevel <= m_ItemMaxSmithingLevel) item->SetSmithLevel(s->smithLevel);
  return item;
}

CItemInstance* CGsItem::CreateItemFromPacket(EvMemPacket* packet, bool brief) {
  if (!packet || packet->GetMode() != EvMemPacket::MODE_READ) return nullptr;
  CItemInstance* item = NewRecord();
  if (!(brief ? item->ReadBrief(*packet, this) : item->ReadNet(*packet, this))) DeleteItem(item);
  return item;
}

CItemInstance* CGsItem::CreateItemFromDatabasePacket(EvMemPacket* packet) {
  if (!packet || packet->GetMode() != EvMemPacket::MODE_READ) return nullptr;
  CItemInstance* item = NewRecord();
  if (!item->ReadDatabase(*packet, this)) DeleteItem(item);
  return item;
}

CItemInstance* CGsItem::CloneItem(const CItemInstance* item) {
  if (!item) return nullptr;
  EvMemPacket packet;
  packet.BeginWrite();
  // Writing reads the record only.
  if (!const_cast<CItemInstance*>(item)->SerializeDatabase(packet)) return nullptr;
  packet.BeginRead();
  CItemInstance* copy = CreateItemFromDatabasePacket(&packet);
  if (copy) copy->m_DbId = NewDbId().ToU64();
  return copy;
}

void CGsItem::DeleteItem(CItemInstance*& item) {
  if (kKeepSpare && item && !s_pSpareItem)
    s_pSpareItem = item;
  else
    delete item;
  item = nullptr;
}

void CGsItem::ApplyAttrib(CItemInstance* item, SAttribAddtion* attrib) {
  const CItemClass* c = item->GetItemClass();
  item->m_AttribId = attrib->ID;
  item->SetAttribCache(attrib);
  item->m_AttribNum = 1;
  const int most = m_ItemColorAttribDeltaRateMax;
  if (most > 0 && c->m_Type != ITEM_TYPE_SOULSTONE) {
    if (c->m_AttribDelta != 0)
      item->m_AttribDelta = static_cast<int8_t>(std::min(std::max<int>(c->m_AttribDelta, -most), most));
    else if (attrib->FactorColor > 0)
      item->m_AttribDelta = static_cast<int8_t>(EvRand() % (2 * most + 1) - most);
  }
  if (c->m_DefaultAttribNum != 0) item->m_AttribNum = c->m_DefaultAttribNum;
  RollGemHoles(item);
}

bool CGsItem::RollAttrib(CItemInstance* item, int colour) {
  if (!item || colour <= 0 || colour >= ITEM_COLOR_COUNT || !m_pAttribTable) return false;
  const CItemClass* c = item->GetItemClass();
  if (!c) return false;
  SAttribAddtion* attrib =
      m_pAttribTable->PickRandomAttrib(static_cast<uint32_t>(c->m_Party), static_cast<uint32_t>(c->m_Type),
                                 static_cast<uint32_t>(colour));
  if (!attrib) return false;
  ApplyAttrib(item, attrib);
  return true;
}

bool CGsItem::SetAttrib(CItemInstance* item, uint32_t attribId) {
  if (!item || (attribId & 0xffff) == 0 || !item->GetItemClass()) return false;
  SAttribAddtion* attrib = FindAttrib(attribId);
  if (!attrib) return false;
  ApplyAttrib(item, attrib);
  return true;
}

void RollGemHoles(CItemInstance* item) {
  if (!item || !item->GetAttrib() || !IsEquipType(item->GetItemType())) return;
  const int colour = item->GetColor();
  int holes = -1;
  if (colour == 1) {
    if (GetProb(0.3)) holes = 1;
  } else if (colour == 2) {
    if (GetProb(0.8)) holes = GetProb(0.4) ? 2 : 1;
  } else if (colour >= 3 && colour <= 6) {
    // The first test of these colours is certain, but it draws its numbers.
    GetProb(1.0);
    if (colour == 3)
      holes = GetProb(0.6) ? (GetProb(0.4) ? 3 : 2) : 1;
    else
      holes = GetProb(0.95) ? (GetProb(0.6) ? 3 : 2) : 1;
  }
  if (holes >= 0) item->SetHoleCount(holes);
}

// ---- create-string clauses ----

bool AnalyseEqualClause(const char* clause, std::string& key, std::string& value) {
  enum { ITEM_MAX_CLAUSE = 2048 };
  static char s_scratch[ITEM_MAX_CLAUSE];
  if (!clause) return false;
  if (strlen(clause) >= ITEM_MAX_CLAUSE) {
    if (g_pEvBase)
      if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
        log->Error("[AnalyseEqualClause] Clause is too long!(MaxSize=%d)\n", static_cast<int>(ITEM_MAX_CLAUSE));
    return false;
  }
  strcpy(s_scratch, clause);
  char* save = nullptr;
  const char* first = strtok_r(s_scratch, "=", &save);
  if (!first) return false;
  key = first;
  const char* second = strtok_r(nullptr, "=", &save);
  if (!second) return false;
  value = second;
  return true;
}

// ---- script functions ----

namespace {

CItemBags* BagsOf(int creatureId) {
  CGameCreature* cre = FindWorldCreature(static_cast<uint32_t>(creatureId));
  return cre ? cre->GetBag() : nullptr;
}

CItemInstance* ItemOf(int creatureId, unsigned serial) {
  CItemBags* bags = BagsOf(creatureId);
  return bags ? bags->GetItemBySerial(serial) : nullptr;
}

}  // namespace

int ItemScript_AddItem(int creatureId, int itemId, int colour, int smithLevel, int bind) {
  CItemBags* bags = BagsOf(creatureId);
  if (!bags) return 0;
  CItemInstance* item = GetGsItem()->CreateItem(static_cast<uint16_t>(itemId), colour, bind, 0);
  if (!item) return 0;
  if (smithLevel > 0) item->SetSmithLevel(smithLevel);
  CItemInstance* const made = item;
  const uint32_t serial = item->m_Serial;
  int bag = -1, row = -1, column = -1;
  if (!bags->AddItem(item, &bag, &row, &column, true, 0)) {
    CGsItem::DeleteItem(item);
    return 0;
  }
  if (item == made) return static_cast<int>(serial);
  // Merged into a stack: the stack now at the place answers.
  CItemInstance* stack = bags->GetItem(bag, row, column);
  return stack ? static_cast<int>(stack->m_Serial) : 1;
}

int ItemScript_CheckUserHaveItem(int objectId, int itemId) {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(static_cast<uint32_t>(objectId)) : nullptr;
  if (!object || !object->IsKindOf(&CGameUser::ms_classType)) {
    if (g_pEvBase)
      if (ev_base::EvLog* log = g_pEvBase->GetRootLog()) log->Error("CheckUserDoingTask Error\n");
    return 0;
  }
  CItemBags* bags = static_cast<CGameUser*>(object)->GetBag();
  std::vector<CItemInstance*> items;
  if (bags) bags->CollectItemsById(static_cast<uint16_t>(itemId), items);
  return items.empty() ? 0 : 1;
}

int ItemScript_GetItemCount(int creatureId, int itemId) {
  CItemBags* bags = BagsOf(creatureId);
  return bags ? bags->GetItemCount(static_cast<uint16_t>(itemId)) : 0;
}

int ItemScript_GetDefaultSFResId(int party) { return party == 1 ? 6 : 1; }

int ItemScript_GetSoulMakeStoneNeedNimbus(int level, int soulStoneType) {
  return GetSoulMakeStoneNeedNimbus(level, soulStoneType);
}

int ItemScript_GetItemSmithingMax(int creatureId, unsigned serial) {
  const CItemInstance* item = ItemOf(creatureId, serial);
  return item ? item->m_SmithingMax : 0;
}

int ItemScript_GetItemSmithingFailOnHistory(int creatureId, unsigned serial) {
  const CItemInstance* item = ItemOf(creatureId, serial);
  return item ? item->m_SmithingFailOnHistory : 0;
}

int ItemScript_GetItemSmithingFailScript(int creatureId, unsigned serial) {
  const CItemInstance* item = ItemOf(creatureId, serial);
  return item ? item->m_SmithingFailScript : 0;
}

void ItemScript_SetItemSmithingMax(int creatureId, unsigned serial, int value) {
  CItemInstance* item = ItemOf(creatureId, serial);
  if (item && value >= 0 && value <= GetGsItem()->m_ItemMaxSmithingLevel)
    item->m_SmithingMax = static_cast<uint8_t>(value);
}

void ItemScript_SetItemSmithingFailOnHistory(int creatureId, unsigned serial, int value) {
  CItemInstance* item = ItemOf(creatureId, serial);
  if (item && static_cast<unsigned>(value) < 256u) item->m_SmithingFailOnHistory = static_cast<uint8_t>(value);
}

void ItemScript_SetItemSmithingFailScript(int creatureId, unsigned serial, int value) {
  CItemInstance* item = ItemOf(creatureId, serial);
  if (item && static_cast<unsigned>(value) < 256u) item->m_SmithingFailScript = static_cast<uint8_t>(value);
}

namespace {

// A script function's body with its assertions stopped at the binding: an
// exception must not unwind through the script engine. The assertion's text
// is logged and the function answers 0.
template <auto F>
struct SGuarded;
template <class R, class... A, R (*F)(A...)>
struct SGuarded<F> {
  static R Call(A... args) {
    try {
      return F(args...);
    } catch (const char* text) {
      if (g_pEvBase)
        if (ev_base::EvLog* log = g_pEvBase->GetRootLog()) log->Error("%s", text);
    }
    if constexpr (!std::is_void<R>::value) return R();
  }
};

}  // namespace

void RegisterItemScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  gsbind::Publish(L, "CheckUserHaveItem", &SGuarded<&ItemScript_CheckUserHaveItem>::Call);
  gsbind::Publish(L, "GetItemCount", &SGuarded<&ItemScript_GetItemCount>::Call);
  gsbind::Publish(L, "GetDefaultSFResId", &SGuarded<&ItemScript_GetDefaultSFResId>::Call);
  gsbind::Publish(L, "GetItemSmithingMax", &SGuarded<&ItemScript_GetItemSmithingMax>::Call);
  gsbind::Publish(L, "GetItemSmithingFailOnHistory", &SGuarded<&ItemScript_GetItemSmithingFailOnHistory>::Call);
  gsbind::Publish(L, "GetItemSmithingFailScript", &SGuarded<&ItemScript_GetItemSmithingFailScript>::Call);
  gsbind::Publish(L, "SetItemSmithingMax", &SGuarded<&ItemScript_SetItemSmithingMax>::Call);
  gsbind::Publish(L, "SetItemSmithingFailOnHistory", &SGuarded<&ItemScript_SetItemSmithingFailOnHistory>::Call);
  gsbind::Publish(L, "SetItemSmithingFailScript", &SGuarded<&ItemScript_SetItemSmithingFailScript>::Call);
  gsbind::Publish(L, "AddItem", &SGuarded<&ItemScript_AddItem>::Call);
  gsbind::Publish(L, "GetSoulMakeStoneNeedNimbus", &SGuarded<&ItemScript_GetSoulMakeStoneNeedNimbus>::Call);
}

// ---- script accessors ----

int32_t ScriptGetLev(const SCreData* data) { return data ? data->m_level : 0; }
int32_t ScriptGetHp(const SCreData* data) { return data ? data->m_hp : 0; }
int32_t ScriptGetMp(const SCreData* data) { return data ? data->m_mp : 0; }
int32_t ScriptGetLev(const CGameCreature* creature) { return creature ? ScriptGetLev(&creature->GetData()) : 0; }
int32_t ScriptGetHp(const CGameCreature* creature) { return creature ? ScriptGetHp(&creature->GetData()) : 0; }
int32_t ScriptGetMp(const CGameCreature* creature) { return creature ? ScriptGetMp(&creature->GetData()) : 0; }
uint64_t ScriptGetDbId(const CItemInstance* item) { return item ? item->m_DbId : 0; }
uint32_t ScriptGetId(const CItemInstance* item) { return item ? item->m_Serial : 0; }
uint16_t ScriptGetIndex(const CItemInstance* item) { return item ? item->m_ItemId : 0; }
