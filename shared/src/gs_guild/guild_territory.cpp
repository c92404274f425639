// Guild territories: their money and points, the checks and completion of
// their buildings, the stored and network forms, the guild's territory and
// the territory list of the guild system. The bank, its history, the
// buildings and the territory shop have files of their own.
#include <algorithm>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_guild/guild_events.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/misc/stored_int.h"
#include "shared/misc/bin_blob.h"
#include "guild_territory_internal.h"

using ev_base::EvMemPacket;
using stored_record::StoredInt64;
using stored_record::StoreInt;
using stored_record::StoreInt64;

namespace {

enum { kItemTypeGuildPet = 94 };

int32_t Capped(int64_t value) {
  return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(GUILD_MONEY_MAX, value)));
}

// Adds within the cap: an amount above the cap adds nothing.
int32_t AddCapped(int32_t& value, uint32_t amount) {
  if (amount > static_cast<uint32_t>(GUILD_MONEY_MAX)) return 0;
  const int32_t before = value;
  value = Capped(int64_t{value} + amount);
  return value - before;
}

int32_t DecCapped(int32_t& value, uint32_t amount) {
  const int32_t taken = static_cast<int32_t>(std::min<int64_t>(value, amount));
  value -= taken;
  return taken;
}

void StoreBool(ev_base::EvDict& dict, const char* key, bool value) {
  ev_base::EvDictValue* v = dict.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_BOOL;
  v->m_data.b = value ? 1 : 0;
}

// Process-wide packets of the stored forms, made on first use.
EvMemPacket& BuildingPacket() {
  static EvMemPacket p(8192, 1024);
  return p;
}
EvMemPacket& BuildingLoadPacket() {
  static EvMemPacket p(8192, 1024);
  return p;
}

// The least a building takes: class id, stamp, end and level.
constexpr int kBuildingMinBytes = 2 + 4 + 4 + 4;

}  // namespace

// ---- territories ----

CGuildTerritory::CGuildTerritory() : m_pBank(new CGuildBank(this)), m_pHistory(new CGuildBankHistory(this)) {}

CGuildTerritory::CGuildTerritory(int32_t territoryId, uint64_t guildId) : CGuildTerritory() {
  m_territoryId = territoryId;
  m_guildId = guildId;
}

CGuildTerritory::~CGuildTerritory() {
  DestroyBuildings();
  if (m_pBank) m_pBank->DestroyBags();
  delete m_pBank;
  delete m_pHistory;
}

void CGuildTerritory::DestroyBuildings() {
  for (CGuildBuilding* b : m_buildings) {
    b->DestroyNpcs();
    delete b;
  }
  m_buildings.clear();
}

CGuild* CGuildTerritory::GetGuild() const {
  CGsGuild* system = FindGsGuild();
  return system ? system->FindGuild(m_guildId) : nullptr;
}

CGuildBank* CGuildTerritory::GetGuildBank() const {
  return m_pBank && m_pBank->IsKindOf(&CGuildBank::ms_classType) ? static_cast<CGuildBank*>(m_pBank) : nullptr;
}

void CGuildTerritory::SetBank(CItemBags* bank) {
  if (bank == m_pBank) return;
  delete m_pBank;
  m_pBank = bank;
}

int32_t CGuildTerritory::AddMoney(uint32_t amount, bool notify) {
  if (amount > static_cast<uint32_t>(GUILD_MONEY_MAX)) return 0;
  const int32_t change = AddCapped(m_money, amount);
  if (notify) {
    const EvArg args[] = {PtrArg(this), EvArg('i', change)};
    TerritoryBroadcast(g_evGuildbankMoneyChanged, 2, args);
  }
  m_changed = 1;
  return change;
}

int32_t CGuildTerritory::DecMoney(uint32_t amount, bool notify) {
  const int32_t taken = DecCapped(m_money, amount);
  if (notify) {
    const EvArg args[] = {PtrArg(this), EvArg('i', -taken)};
    TerritoryBroadcast(g_evGuildbankMoneyChanged, 2, args);
  }
  m_changed = 1;
  return taken;
}

int32_t CGuildTerritory::AddPoints(uint32_t amount) {
  if (amount > static_cast<uint32_t>(GUILD_MONEY_MAX)) return 0;
  const int32_t change = AddCapped(m_points, amount);
  m_changed = 1;
  return change;
}

int32_t CGuildTerritory::DecPoints(uint32_t amount) {
  const int32_t taken = DecCapped(m_points, amount);
  m_changed = 1;
  return taken;
}

void CGuildTerritory::NotifyCreated() {
  // Declared with two pointers; the second carries nothing.
  const EvArg args[] = {PtrArg(this), PtrArg(nullptr)};
  TerritoryBroadcast(g_evGuildterrCreated, 2, args);
  m_changed = 1;
}

void CGuildTerritory::NotifyBuildingNewBegin(int32_t classId) {
  const EvArg args[] = {PtrArg(this), EvArg('p', reinterpret_cast<const void*>(static_cast<intptr_t>(classId)))};
  TerritoryBroadcast(g_evGuildterrBuildingNewBegin, 2, args);
  m_changed = 1;
}

void CGuildTerritory::NotifyBuildingUpdateBegin(int32_t classId) {
  const EvArg args[] = {PtrArg(this), EvArg('p', reinterpret_cast<const void*>(static_cast<intptr_t>(classId)))};
  TerritoryBroadcast(g_evGuildterrBuildingUpdateBegin, 2, args);
  m_changed = 1;
}

void CGuildTerritory::NotifyBuildingNewEnd(CGuildBuilding* building) {
  const EvArg args[] = {PtrArg(this), PtrArg(building)};
  TerritoryBroadcast(g_evGuildterrBuildingNewEnd, 2, args);
  m_changed = 1;
}

void CGuildTerritory::NotifyBuildingUpdateEnd(CGuildBuilding* building) {
  const EvArg args[] = {PtrArg(this), PtrArg(building)};
  TerritoryBroadcast(g_evGuildterrBuildingUpdateEnd, 2, args);
  m_changed = 1;
}

bool CGuildTerritory::AddBuilding(CGuildBuilding* building) {
  if (!building || FindBuilding(building->m_classId)) return false;
  m_buildings.push_back(building);
  m_changed = 1;
  return true;
}

CGuildBuilding* CGuildTerritory::FindBuilding(int32_t classId) const {
  for (CGuildBuilding* b : m_buildings)
    if (b->m_classId == classId) return b;
  return nullptr;
}

CGuildBuilding* CGuildTerritory::FindBuildingOfNpc(uint32_t objectId) const {
  for (CGuildBuilding* b : m_buildings) {
    if (b->m_npcId == objectId) return b;
    if (std::find(b->m_moreNpcs.begin(), b->m_moreNpcs.end(), objectId) != b->m_moreNpcs.end()) return b;
  }
  return nullptr;
}

CGuildBuilding* CGuildTerritory::GetBuilding(int index) const {
  return index < 0 || index >= GetBuildingCount() ? nullptr : m_buildings[static_cast<size_t>(index)];
}

bool CGuildTerritory::IsBuilding() const {
  for (CGuildBuilding* b : m_buildings)
    if (b->m_workEnd != 0) return true;
  return false;
}

void CGuildTerritory::Reset() {
  m_guildId = 0;
  m_money = 0;
  m_points = 0;
  m_territoryId = 0;
  m_trailing1 = 0;
  m_changed = 0;
  m_trailing2 = 0;
}

namespace {

// The member of the owner guild acting for the check; null when the user
// has no member record or belongs to another guild.
CGuildMember* ActingMember(CGameCreature* user, uint64_t owner) {
  CGuildMember* m = user ? user->GetGuildMember() : nullptr;
  return m && m->m_pGuild && m->m_pGuild->m_guildId == owner ? m : nullptr;
}

bool CostsMet(const CGuildTerritory& t, const CGuildBuildingClass& c, size_t entry) {
  if (entry >= c.m_money.size() || entry >= c.m_score.size() || entry >= c.m_memberLevel.size()) return false;
  const int64_t money = int64_t{c.m_money[entry]} * 10000;
  if (t.GetMoney() < money || t.GetPoints() < c.m_score[entry]) return false;
  const SGuildMemberLevelRule& rule = c.m_memberLevel[entry];
  if (rule.level < 1 || rule.count < 1) return true;
  CGuild* guild = t.GetGuild();
  return guild && guild->CountMembersFromLevel(rule.level) >= rule.count;
}

}  // namespace

bool CGuildTerritory::CanBuild(CGameCreature* user, int32_t classId) {
  m_lastError.clear();
  CGuildMember* member = ActingMember(user, m_guildId);
  if (!member) return false;
  CGsGuild* system = FindGsGuild();
  CGuildBuildingClass* c = system ? system->GetBuildingClass(classId) : nullptr;
  if (!c || FindBuilding(classId)) return false;
  if (member->m_official < c->m_officialNeeded) {
    m_lastError = LanFind("GUILDTERR_BUILD_OFFICIAL_FAIL");
    return false;
  }
  for (size_t i = 0; i < c->m_requiredBuildings.size(); ++i) {
    const CGuildBuilding* need = FindBuilding(c->m_requiredBuildings[i]);
    const int32_t level = i < c->m_requiredLevels.size() ? c->m_requiredLevels[i] : 0;
    if (!need || static_cast<int64_t>(need->m_level) < level) return false;
  }
  if (IsBuilding()) {
    m_lastError = LanFind("GUILDTERR_BUILD_ALREADY");
    return false;
  }
  if (!CostsMet(*this, *c, 0)) {
    m_lastError = LanFind("GUILDTERR_RES_FAIL");
    return false;
  }
  return true;
}

bool CGuildTerritory::CanUpgrade(CGameCreature* user, int32_t classId) {
  m_lastError.clear();
  CGuildMember* member = ActingMember(user, m_guildId);
  if (!member) return false;
  CGsGuild* system = FindGsGuild();
  CGuildBuildingClass* c = system ? system->GetBuildingClass(classId) : nullptr;
  CGuildBuilding* building = c ? FindBuilding(classId) : nullptr;
  if (!building) return false;
  if (member->m_official < c->m_officialNeeded) {
    m_lastError = LanFind("GUILDTERR_BUILD_OFFICIAL_FAIL");
    return false;
  }
  const int64_t level = building->m_level;
  if (level >= c->m_maxLevel || (classId == 1 && level >= GetGuildConfig().maxLevel)) {
    char buffer[2048];
    FormatBufCharPtr(buffer, sizeof(buffer), LanFind("GUILDTERR_BUILD_COMPLETE"), c->m_name.c_str());
    m_lastError = buffer;
    return false;
  }
  if (IsBuilding()) {
    m_lastError = LanFind("GUILDTERR_BUILD_ALREADY");
    return false;
  }
  if (!CostsMet(*this, *c, static_cast<size_t>(level))) {
    m_lastError = LanFind("GUILDTERR_RES_FAIL");
    return false;
  }
  return true;
}

bool CGuildTerritory::OnBuildingDone(CGuildBuilding* building) {
  if (!building) return false;
  CGuildBuildingClass* c = building->GetClass();
  CGameCreature* npc = building->GetNpc();
  if (!c || !npc || building->m_workEnd == 0) return false;
  building->m_workStamp = 0;
  building->m_workEnd = 0;
  const uint32_t maxLevel = c->m_maxLevel > 0 ? static_cast<uint32_t>(c->m_maxLevel) : 0;
  if (building->m_level == 0) {
    building->m_level = std::min<uint32_t>(1, maxLevel);
    NotifyBuildingNewEnd(building);
  } else {
    building->m_level = std::min<uint32_t>(building->m_level + 1, maxLevel);
    NotifyBuildingUpdateEnd(building);
  }
  npc->GetData().SetLevel(static_cast<int>(building->m_level));
  if (building->m_classId == 1)
    if (CGuild* guild = GetGuild()) guild->UpdateLevelFromTerritory();
  if (building->m_level >= 1 && c->m_levelModels.size() >= building->m_level)
    npc->SetModel(c->m_levelModels[building->m_level - 1]);
  m_changed = 1;
  return true;
}

bool CGuildTerritory::Serialize(EvMemPacket& p) {
  p.SerializeValue(m_guildId);
  uint32_t money = static_cast<uint32_t>(m_money), points = static_cast<uint32_t>(m_points);
  uint32_t id = static_cast<uint32_t>(m_territoryId);
  p.SerializeValue(money);
  p.SerializeValue(points);
  p.SerializeValue(id);
  if (!Reading(p)) {
    uint16_t count = static_cast<uint16_t>(std::min<size_t>(m_buildings.size(), 0xFFFF));
    p.SerializeValue(count);
    for (uint16_t i = 0; i < count; ++i)
      if (!m_buildings[i]->Serialize(p)) return false;
    return !p.IsError();
  }
  // Values from the wire are kept within their range.
  SetMoney(Capped(static_cast<int32_t>(money)));
  SetPoints(Capped(static_cast<int32_t>(points)));
  m_territoryId = static_cast<int32_t>(id);
  DestroyBuildings();
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  if (static_cast<int>(count) * kBuildingMinBytes > Remaining(p)) {
    RaiseError(p);
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    CGuildBuilding* b = new CGuildBuilding();
    if (!b->Serialize(p) || FindBuilding(b->m_classId)) {
      delete b;
      RaiseError(p);  // a second building of a class makes the record bad
      return false;
    }
    m_buildings.push_back(b);
    m_changed = 1;
  }
  return !p.IsError();
}

bool CGuildTerritory::Save(ev_base::EvDict* record) {
  if (!record) return false;
  EvMemPacket& p = BuildingPacket();
  p.BeginWrite();
  uint16_t count = static_cast<uint16_t>(std::min<size_t>(m_buildings.size(), 0xFFFF));
  p.SerializeValue(count);
  for (uint16_t i = 0; i < count; ++i)
    if (!m_buildings[i]->Serialize(p)) return false;
  StoreBool(*record, "deleted", false);
  StoreInt64(*record, "guildid", static_cast<int64_t>(m_guildId));
  StoreInt(*record, "exp", 0);
  StoreInt(*record, "money", m_money);
  StoreInt(*record, "lumber", 0);
  StoreInt(*record, "guildpoints", m_points);
  if (!StoreBlob(*record, "building", p)) return false;
  StoreInt(*record, "terr_index", m_territoryId);
  StoreInt(*record, "ispayfor", 0);
  bool ok = true;
  CGuildBank* bank = GetGuildBank();
  if (bank && !bank->Save(record)) {
    LogError("[CGuildTerritory::Save] Save GuildBank Error!\n");
    ok = false;
  }
  if (m_pHistory && !m_pHistory->Save(record)) {
    LogError("[CGuildTerritory::Save] Save GuildBankHistory Error!\n");
    ok = false;
  }
  return ok;
}

bool CGuildTerritory::Load(const ev_base::EvDict* record) {
  if (!record) return false;
  m_guildId = static_cast<uint64_t>(StoredInt64(*record, "guildid"));
  SetMoney(record->GetInt("money", 0));
  SetPoints(record->GetInt("guildpoints", 0));
  m_territoryId = record->GetInt("terr_index", 0);
  EvMemPacket& p = BuildingLoadPacket();
  if (!StoredBlob(*record, "building", p)) return false;
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError() || static_cast<int>(count) * kBuildingMinBytes > Remaining(p)) return false;
  DestroyBuildings();
  for (uint16_t i = 0; i < count; ++i) {
    CGuildBuilding* b = new CGuildBuilding();
    if (!b->Serialize(p)) {
      delete b;
      return false;
    }
    m_buildings.push_back(b);
  }
  bool ok = true;
  CGuildBank* bank = GetGuildBank();
  if (bank && !bank->Load(record)) {
    LogError("[CGuildTerritory::Load] Load GuildBank Error!\n");
    ok = false;
  }
  if (m_pHistory && !m_pHistory->Load(record)) {
    LogError("[CGuildTerritory::Load] Load GuildBankHistory Error!\n");
    ok = false;
  }
  return ok;
}

// ---- table rows ----

CGuildTerritoryClass::~CGuildTerritoryClass() {
  CGameCreature* npc = m_pTerritoryNpc;
  m_pTerritoryNpc = nullptr;
  if (npc && npc->GetNpcRes()) {
    const EvArg args[] = {PtrArg(npc)};
    TerritoryBroadcast(g_evNpcDisapper, 1, args);
    if (CGameWorld* world = World()) world->DestroyObject(npc, true);
  }
}

// ---- the guild's territory ----

namespace {
int32_t BuildingLevel(const CGuild& guild, int32_t classId) {
  CGuildTerritory* t = guild.GetTerritory();
  CGuildBuilding* b = t ? t->FindBuilding(classId) : nullptr;
  return b ? static_cast<int32_t>(b->m_level) : 0;
}
}  // namespace

int32_t CGuild::GetClass2BuildingLevel() const { return BuildingLevel(*this, 2); }
int32_t CGuild::GetClass3BuildingLevel() const { return BuildingLevel(*this, 3); }

void CGuild::UpdateLevelFromTerritory() {
  CGuildTerritory* t = GetTerritory();
  CGuildBuilding* hall = t ? t->FindBuilding(1) : nullptr;
  if (!hall || hall->m_level == 0 || hall->m_level == m_level) return;
  m_level = static_cast<uint8_t>(std::min<uint32_t>(hall->m_level, 0xFF));
  OnLevelUp();
}

void CGuild::OnLevelUp() {
  while (GetHouseholdCount() < GetGuildHouseholdCapacity(m_level)) {
    char buffer[2048];
    FormatBufInt(buffer, sizeof(buffer), LanFind("GUILD_HOUSEHOLD_DEFNAME"), GetHouseholdCount() + 1);
    AddHousehold(buffer);
    // The index given is that of the new household less one.
    const EvArg args[] = {PtrArg(this), EvArg('i', GetHouseholdCount() - 2)};
    TerritoryBroadcast(g_evGuildHouseholdUpdate, 2, args);
  }
  m_upgradeTime = static_cast<int32_t>(EvNowTime);
  const EvArg args[] = {PtrArg(this)};
  TerritoryBroadcast(g_evGuildLevelup, 1, args);
  m_changed = 1;
}

bool CGuild::GetTerritoryBuildingPos(float out[3]) const {
  CGuildTerritory* t = GetTerritory();
  CGsGuild* system = FindGsGuild();
  const CGuildTerritoryClass* c = t && system ? system->GetTerritoryClass(t->GetTerritoryId()) : nullptr;
  const SGuildBuildingSlot* slot = c ? c->FindSlot(1) : nullptr;
  if (!slot) return false;
  out[0] = static_cast<float>(slot->x);
  out[1] = static_cast<float>(slot->y);
  out[2] = static_cast<float>(slot->z);
  return true;
}

bool CGuild::IsOwnPetItem(const CItemInstance* item) const {
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  if (!c || c->m_Type != kItemTypeGuildPet) return false;
  return HasPet(atoi(c->m_InitValue.c_str()));
}

// ---- the territory list and the tables ----

CGuildTerritory* CGsGuild::AddTerritory(int32_t territoryId, uint64_t guildId) {
  if (CGuildTerritory* t = FindTerritoryById(territoryId)) {
    t->SetGuildId(guildId);
    return t;
  }
  m_territories.push_back(new CGuildTerritory(territoryId, guildId));
  return m_territories.back();
}

CGuildTerritory* CGsGuild::FindTerritoryById(int32_t territoryId) const {
  for (CGuildTerritory* t : m_territories)
    if (t->GetTerritoryId() == territoryId) return t;
  return nullptr;
}

CGuildTerritory* CGsGuild::FindTerritoryOfGuild(uint64_t guildId) const {
  for (CGuildTerritory* t : m_territories)
    if (t->GetGuildId() == guildId) return t;
  return nullptr;
}

uint64_t CGsGuild::GetTerritoryOwner(int32_t territoryId) const {
  CGuildTerritory* t = FindTerritoryById(territoryId);
  return t ? t->GetGuildId() : 0;
}

bool CGsGuild::IsTerritoryFree(int32_t territoryId) const {
  CGuildTerritory* t = FindTerritoryById(territoryId);
  if (t && t->GetGuildId() != 0) return false;
  return GetTerritoryClass(territoryId) != nullptr;
}

CGuildTerritory* CGsGuild::RemoveTerritory(int32_t territoryId) {
  for (auto it = m_territories.begin(); it != m_territories.end(); ++it)
    if ((*it)->GetTerritoryId() == territoryId) {
      CGuildTerritory* t = *it;
      m_territories.erase(it);
      return t;
    }
  return nullptr;
}

CGuildTerritory* CGsGuild::RemoveTerritoryOfGuild(uint64_t guildId) {
  for (auto it = m_territories.begin(); it != m_territories.end(); ++it)
    if ((*it)->GetGuildId() == guildId) {
      CGuildTerritory* t = *it;
      m_territories.erase(it);
      return t;
    }
  return nullptr;
}

void CGsGuild::ClearTerritories() {
  for (CGuildTerritory*& t : m_territories) {
    delete t;
    t = nullptr;
  }
  m_territories.clear();
}

CGuildBuildingClass* CGsGuild::GetBuildingClass(int32_t classId) const {
  return m_pBuildingTable ? m_pBuildingTable->Find(classId) : nullptr;
}

CGuildTerritoryClass* CGsGuild::GetTerritoryClass(int32_t territoryId) const {
  return m_pTerritoryTable ? m_pTerritoryTable->Find(territoryId) : nullptr;
}

CGuildBuildingClass* CGsGuild::FindBuildingClassByName(const std::string& name) const {
  for (BuildingIterator it = GetBuildingTableBegin(); it != GetBuildingTableEnd(); ++it)
    if (it->second->m_name == name) return it->second;
  return nullptr;
}

namespace {
const CGameResTable<CGuildBuildingClass>::IdIndex& NoBuildings() {
  static const CGameResTable<CGuildBuildingClass>::IdIndex none;
  return none;
}
const CGameResTable<CGuildTerritoryClass>::IdIndex& NoTerritories() {
  static const CGameResTable<CGuildTerritoryClass>::IdIndex none;
  return none;
}
}  // namespace

CGsGuild::BuildingIterator CGsGuild::GetBuildingTableBegin() const {
  return m_pBuildingTable ? m_pBuildingTable->GetIdIndex().begin() : NoBuildings().begin();
}
CGsGuild::BuildingIterator CGsGuild::GetBuildingTableEnd() const {
  return m_pBuildingTable ? m_pBuildingTable->GetIdIndex().end() : NoBuildings().end();
}
CGsGuild::TerritoryIterator CGsGuild::GetTerritoryTableBegin() const {
  return m_pTerritoryTable ? m_pTerritoryTable->GetIdIndex().begin() : NoTerritories().begin();
}
CGsGuild::TerritoryIterator CGsGuild::GetTerritoryTableEnd() const {
  return m_pTerritoryTable ? m_pTerritoryTable->GetIdIndex().end() : NoTerritories().end();
}

bool GuildAndTerritoryExist(uint64_t guildId, int32_t territoryId) {
  CGsGuild* system = FindGsGuild();
  return system && system->FindGuild(guildId) && system->FindTerritoryById(territoryId);
}
