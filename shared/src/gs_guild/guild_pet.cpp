#include "shared/gs_guild/guild_pet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_random.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/stored_int.h"
#include "shared/misc/bin_blob.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;
using stored_record::StoredInt;
using stored_record::StoredInt64;
using stored_record::StoreInt;
using stored_record::StoreInt64;

namespace {

// The stored binary values are packets of this size.
constexpr int kBlobBytes = 0x8000;
constexpr int kBlobBits = 2040;
// An empty string takes its two length bytes and its terminator.
constexpr int kStringMinBytes = 3;

uint64_t RoleIdOf(const CGameCreature* creature) {
  return creature && creature->IsUser() ? static_cast<uint64_t>(static_cast<const CGameUser*>(creature)->m_dbid) : 0;
}
const std::string& NameOf(const CGameCreature* creature) { return creature->GetData().m_name; }

uint8_t StoredFirstByte(const EvDict& dict, const char* key) {
  const EvDictValue* v = dict.Find(key);
  if (!v) return 0;
  if (v->m_iType != ev_base::EVDICT_BOOL && v->m_iType != ev_base::EVDICT_INT && v->m_iType != ev_base::EVDICT_INT64)
    return 0;
  uint8_t first = 0;
  std::memcpy(&first, &v->m_data, 1);
  return first;
}

std::string PetLan(const char* key) { return LanFind(key); }

void Tell(CGameCreature* user, const char* key) {
  user->SendChatMsg(user, LanFind(key), 7, nullptr, nullptr, 17);
}

}  // namespace

// ---- the stored record ----

bool CGuildPetInfo::SerializeRecord(EvDict* pDict, bool loading) {
  EV_ASSERT(pDict);
  EvMemPacket p(kBlobBytes, kBlobBits);
  if (!loading) {
    StoreInt(*pDict, "resid", m_resId);
    StoreInt64(*pDict, "ownerguild", static_cast<int64_t>(m_ownerGuild));
    StoreInt(*pDict, "spiritlev", m_level);
    StoreInt(*pDict, "spiritexp", m_exp);
    StoreInt(*pDict, "spiritenergy", m_energy);
    StoreInt(*pDict, "spiritfood", m_food);
    EvDictValue* deleted = pDict->GetOrAdd("deleted");
    deleted->Clear();
    deleted->m_iType = ev_base::EVDICT_BOOL;
    deleted->m_data.b = m_deleted;
    StoreInt64(*pDict, "petIndex", static_cast<int64_t>(m_petIndex));

    p.BeginWrite();
    p.SerializeValue(m_leader);
    p.SerializeStdString(m_leaderName);
    StoreBlob(*pDict, "spiritmaster", p);

    p.BeginWrite();
    uint32_t count = static_cast<uint32_t>(m_feeders.size());
    p.SerializeValue(count);
    for (SGuildPetFeeder& f : m_feeders) {
      p.SerializeValue(f.roleId);
      p.SerializeStdString(f.name);
      uint32_t amount = static_cast<uint32_t>(f.amount);
      p.SerializeValue(amount);
    }
    StoreBlob(*pDict, "feeder", p);

    p.BeginWrite();
    count = static_cast<uint32_t>(m_tenants.size());
    p.SerializeValue(count);
    for (std::string& name : m_tenants) p.SerializeStdString(name);
    StoreBlob(*pDict, "tenant", p);

    p.BeginWrite();
    count = static_cast<uint32_t>(m_skills.size());
    p.SerializeValue(count);
    for (int32_t id : m_skills) {
      uint32_t value = static_cast<uint32_t>(id);
      p.SerializeValue(value);
    }
    StoreBlob(*pDict, "skills", p);
    return true;
  }

  m_resId = StoredInt(*pDict, "resid");
  m_level = StoredInt(*pDict, "spiritlev");
  m_exp = StoredInt(*pDict, "spiritexp");
  m_energy = StoredInt(*pDict, "spiritenergy");
  m_food = StoredInt(*pDict, "spiritfood");
  m_ownerGuild = static_cast<uint64_t>(StoredInt64(*pDict, "ownerguild"));
  m_petIndex = static_cast<uint64_t>(StoredInt64(*pDict, "petIndex"));
  m_deleted = StoredFirstByte(*pDict, "deleted");

  // A value that is missing, empty or a form that does not load stops the load.
  if (StoredBlob(*pDict, "spiritmaster", p) != STORED_BLOB_LOADED) return false;
  p.SerializeValue(m_leader);
  p.SerializeStdString(m_leaderName);

  if (StoredBlob(*pDict, "feeder", p) != STORED_BLOB_LOADED) return false;
  m_feeders.clear();
  uint32_t count = 0;
  ReadCount(p, 8 + kStringMinBytes + 4, &count);
  for (uint32_t i = 0; i < count && !p.IsError(); ++i) {
    SGuildPetFeeder f;
    uint32_t amount = 0;
    p.SerializeValue(f.roleId);
    p.SerializeStdString(f.name);
    p.SerializeValue(amount);
    if (p.IsError()) break;
    f.amount = static_cast<int32_t>(amount);
    m_feeders.push_back(f);
  }

  if (StoredBlob(*pDict, "tenant", p) != STORED_BLOB_LOADED) return false;
  m_tenants.clear();
  ReadCount(p, kStringMinBytes, &count);
  for (uint32_t i = 0; i < count && !p.IsError(); ++i) {
    std::string name;
    p.SerializeStdString(name);
    // An empty name is no tenant.
    if (!p.IsError() && !name.empty()) m_tenants.push_back(name);
  }

  if (StoredBlob(*pDict, "skills", p) != STORED_BLOB_LOADED) return false;
  m_skills.clear();
  ReadCount(p, 4, &count);
  for (uint32_t i = 0; i < count && !p.IsError(); ++i) {
    uint32_t id = 0;
    p.SerializeValue(id);
    if (!p.IsError()) m_skills.push_back(static_cast<int32_t>(id));
  }
  return true;
}

// ---- the network form ----

bool CGuildPetInfo::Serialize(EvMemPacket* pak) {
  EV_ASSERT(pak);
  EvMemPacket& p = *pak;
  p.SerializeValue(m_ownerGuild);
  p.SerializeValue(m_leader);
  p.SerializeStdString(m_leaderName);
  p.SerializeStdString(m_displayName);
  uint32_t values[5] = {static_cast<uint32_t>(m_resId), static_cast<uint32_t>(m_level),
                        static_cast<uint32_t>(m_exp), static_cast<uint32_t>(m_energy),
                        static_cast<uint32_t>(m_food)};
  for (uint32_t& v : values) p.SerializeValue(v);
  if (Reading(p)) {
    if (p.IsError()) return false;
    m_resId = static_cast<int32_t>(values[0]);
    m_level = static_cast<int32_t>(values[1]);
    m_exp = static_cast<int32_t>(values[2]);
    m_energy = static_cast<int32_t>(values[3]);
    m_food = static_cast<int32_t>(values[4]);
    m_tenants.clear();
    uint32_t count = 0;
    ReadCount(p, kStringMinBytes, &count);
    for (uint32_t i = 0; i < count && !p.IsError(); ++i) {
      std::string name;
      p.SerializeStdString(name);
      if (!p.IsError()) m_tenants.push_back(name);  // empty names too
    }
    m_skills.clear();
    count = 0;
    if (!p.IsError()) ReadCount(p, 4, &count);
    for (uint32_t i = 0; i < count && !p.IsError(); ++i) {
      uint32_t id = 0;
      p.SerializeValue(id);
      if (!p.IsError()) m_skills.push_back(static_cast<int32_t>(id));
    }
    return !p.IsError();
  }
  uint32_t count = static_cast<uint32_t>(m_tenants.size());
  p.SerializeValue(count);
  for (std::string& name : m_tenants) p.SerializeStdString(name);
  count = static_cast<uint32_t>(m_skills.size());
  p.SerializeValue(count);
  for (int32_t id : m_skills) {
    uint32_t value = static_cast<uint32_t>(id);
    p.SerializeValue(value);
  }
  return !p.IsError();
}

// ---- feeders and tenants ----

bool CGuildPetInfo::FindFeeder(const CGameCreature* creature, SGuildPetFeeder& out) const {
  if (!creature) return false;
  const uint64_t id = RoleIdOf(creature);
  for (const SGuildPetFeeder& f : m_feeders)
    if (f.roleId == id) {
      out = f;
      return true;
    }
  return false;
}

int32_t CGuildPetInfo::AddFeed(const CGameCreature* user, int32_t amount) {
  if (!user) return 0;
  const uint64_t id = RoleIdOf(user);
  for (SGuildPetFeeder& f : m_feeders)
    if (f.roleId == id) {
      f.amount += amount;
      return f.amount;
    }
  SGuildPetFeeder f;
  f.roleId = id;
  f.name = NameOf(user);
  f.amount = amount;
  m_feeders.push_back(f);
  return amount;
}

void CGuildPetInfo::PickTenants() {
  m_tenants.clear();
  auto larger = [](const SGuildPetFeeder& a, const SGuildPetFeeder& b) { return a.amount > b.amount; };
  const int n = std::min<int>(TENANT_POOL, static_cast<int>(m_feeders.size()));
  if (static_cast<int>(m_feeders.size()) <= TENANT_POOL)
    std::sort(m_feeders.begin(), m_feeders.end(), larger);
  else
    std::partial_sort(m_feeders.begin(), m_feeders.begin() + n, m_feeders.end(), larger);
  // Two feeders sharing a name could never fill both places: the second
  // place asks for a name unlike the first, so stop when none is left.
  bool another = false;
  for (int i = 0; i < n && !another; ++i) another = i > 0 && m_feeders[i].name != m_feeders[0].name;
  while (static_cast<int>(m_tenants.size()) < MAX_TENANTS && m_tenants.size() < m_feeders.size()) {
    const int pick = EvRandRange(n, 0);
    if (!m_tenants.empty()) {
      if (!another) break;
      if (m_feeders[pick].name == m_tenants.front()) continue;
    }
    m_tenants.push_back(m_feeders[pick].name);
  }
}

bool CGuildPetInfo::CanTakeLead(CGameCreature* user) const {
  if (!IsTenant(user)) return false;
  CGameCreature* npc = GetNpc();
  if (!npc) return false;
  if (m_energy <= GUILD_PET_SLEEP_ENERGY) {
    Tell(user, "msg_guild_pet_sleep");
    return false;
  }
  CGameCreature* owner = npc->GetOwner();
  if (!owner) return true;
  if (owner == user) return false;
  if (!IsTenant(owner)) return true;
  SGuildPetFeeder mine, theirs;
  const int32_t userAmount = FindFeeder(user, mine) ? mine.amount : 0;
  const int32_t ownerAmount = FindFeeder(owner, theirs) ? theirs.amount : 0;
  if (ownerAmount < userAmount) return true;
  Tell(user, "msg_pet_guild_busy");
  return false;
}

// ---- operations on the pet's NPC ----

CGameCreature* CGuildPetInfo::GetNpc() const {
  return FindWorldCreature(m_npcId);
}

int32_t CGuildPetInfo::GetTotalExp() const {
  int64_t total = m_exp;
  for (int32_t level = 1; level < m_level; ++level) {
    const int32_t need = GetGuildPetLevelNeed(level);
    if (need > 0) total += need;
  }
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

bool CGuildPetInfo::IsTenant(const CGameCreature* creature) const {
  if (!creature) return false;
  const std::string& name = NameOf(creature);
  return std::find(m_tenants.begin(), m_tenants.end(), name) != m_tenants.end();
}

void CGuildPetInfo::UpdateModel() const {
  CGameCreature* npc = GetNpc();
  SNpc* row = npc ? npc->GetNpcRes() : nullptr;
  if (!row || row->ModelID.size() < 3) return;
  const int32_t model = m_level > 50 ? row->ModelID[2] : m_level > 30 ? row->ModelID[1] : row->ModelID[0];
  const SModel* present = npc->GetModel();
  if (present && present->id != model) npc->SetModel(model);
}

int32_t GetGuildPetLevelNeed(int32_t level) {
  CGameResTableSmallPet* table = GetGuildPetTable();
  const SSmallPetExp* row = table ? table->Find(level) : nullptr;
  return row ? row->NEXT_LEV_TIME : -1;
}

// ---- the sacrifice hint ----

std::string GetGuildPetHint(CGameCreature* user, uint32_t targetId) {
  if (!user) return std::string();
  CGuild* guild = user->GetGuild();
  CTeamBase* team = nullptr;
  if (!guild || !GetTeamKindById(RoleIdOf(user), &team) || !team) return PetLan("msg_guild_pet_desc");
  CGameWorld* world = GetGameWorld();
  CGameUser* target = nullptr;
  if (world) target = world->FindUser(targetId ? targetId : team->GetMasterRecord().m_objectId);
  if (!target) return PetLan("msg_pet_immolate_miss");
  CTeamMbr probe;
  probe.m_objectId = target->GetObjectId();
  if (!guild->IsLeader(user) || !team->IsMaster(probe)) return PetLan("msg_guild_pet_desc");
  if (guild->FindMemberByName(NameOf(target))) return std::string();
  return PetLan("msg_pet_immolate_self_guild");
}

// ---- the guild's pets ----

CGuildPetInfo* CGuild::FindPet(int32_t resId) {
  for (CGuildPetInfo& pet : m_pets)
    if (pet.m_resId == resId) return &pet;
  return nullptr;
}

bool CGuild::HasPet(int32_t resourceId) const {
  for (const CGuildPetInfo& pet : m_pets)
    if (pet.m_resId == resourceId) return true;
  return false;
}
