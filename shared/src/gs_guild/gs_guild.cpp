#include "shared/gs_guild/gs_guild.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_dict.h"
#include "base/data/ev_file.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_guild/guild_events.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/misc/stored_int.h"
#include "shared/misc/bin_blob.h"

using ev_base::EvMemPacket;
using stored_record::StoredInt64;
using stored_record::StoreInt;
using stored_record::StoreInt64;

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsGuild, CGameSystemImp, 0, nullptr)
EV_OBJECT_IMPLEMENT_ABSTRACT(CGuildBank, CItemBags, 0, nullptr)

namespace {

// The least stored member record: three empty strings, level, class, official.
constexpr int kMemberDataMinBytes = 3 * 3 + 3;

const char kGuildScript[] = "config/guild.lua";

// The fewest bytes one member's network form takes: the id, three empty
// strings (3 bytes each), the fixed fields. A count needing more bytes than
// are left is a lie and is refused before any record is made.
constexpr int kMemberMinBytes = 8 + 3 * 3 + 1 + 1 + 1 + 4 + 2 + 1;
constexpr int kHouseholdMinBytes = 3 + 2;

bool Writing(const EvMemPacket& p) { return p.GetMode() == EvMemPacket::MODE_WRITE; }

void Text(EvMemPacket& p, std::string& text) { p.SerializeStdString(text); }

void Broadcast(EvEvent& ev, int count, const EvArg* args) {
  ev_base::EvEventBroadcast* events = ev_base::EvEventBroadcast::GetGlobal();
  if (events && events->IsInitialized()) events->BroadcastEventArgs(&ev, count, args);
}

EvArg P(const void* pointer) { return EvArg('p', pointer); }

std::string Lan(const char* key) { return LanFind(key); }

std::string LanInt(const char* key, int32_t value) {
  char buffer[2048];
  FormatBufInt(buffer, sizeof(buffer), LanFind(key), value);
  return buffer;
}

int32_t ListAt(const std::vector<int32_t>& list, int level) {
  const SGuildConfig& c = GetGuildConfig();
  if (level <= 0 || level > c.maxLevel || level > static_cast<int>(list.size())) return 0;
  return list[level - 1];
}

}  // namespace

// ---- members ----

bool CGuildMember::Serialize(EvMemPacket& p) {
  p.SerializeValue(m_roleId);
  Text(p, m_name);
  p.SerializeValue(m_level);
  p.SerializeValue(m_online);
  Text(p, m_area);
  p.SerializeValue(m_class);
  Text(p, m_title);
  p.SerializeValue(m_contribution);
  p.SerializeValue(m_rankPosition);
  p.SerializeValue(m_official);
  return !p.IsError();
}

void CGuildMember::AddContribution(uint32_t amount) {
  if (amount == 0 || amount > static_cast<uint32_t>(GUILD_CONTRIBUTION_MAX)) return;
  const int64_t sum = static_cast<int64_t>(m_contribution) + amount;
  m_contribution = static_cast<int32_t>(sum > GUILD_CONTRIBUTION_MAX ? GUILD_CONTRIBUTION_MAX : sum);
  const EvArg args[] = {P(m_pGuild), P(this)};
  Broadcast(g_evGuildUserContributeChanged, 2, args);
}

void CGuildMember::DecContribution(uint32_t amount) {
  if (amount == 0) return;
  const int64_t rest = static_cast<int64_t>(m_contribution) - amount;
  m_contribution = static_cast<int32_t>(rest < 0 ? 0 : rest);
  const EvArg args[] = {P(m_pGuild), P(this)};
  Broadcast(g_evGuildUserContributeChanged, 2, args);
}

uint16_t CGuildMember::LocalDayOf(uint32_t time) {
  const EvLocalTime t(time);
  // Days from the civil date (proleptic Gregorian), 1970-01-01 being 0.
  const int y = t.m_year - (t.m_month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (t.m_month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + t.m_day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int days = era * 146097 + doe - 719468;
  return static_cast<uint16_t>(days < 0 ? 0 : days);
}

void CGuildMember::AddDayContribution(int32_t amount, uint32_t now) {
  const uint16_t today = LocalDayOf(now);
  if (m_contributionMark == today) {
    m_contributionExtra = static_cast<int32_t>(
        std::min<int64_t>(GUILD_CONTRIBUTION_MAX, int64_t{m_contributionExtra} + amount));
  } else {
    m_contributionExtra = amount;
    m_contributionMark = today;
  }
}

// ---- households ----

bool CGuildHousehold::HasMember(uint64_t roleId) const {
  for (uint64_t id : m_members)
    if (id == roleId) return true;
  return false;
}

void CGuildHousehold::RemoveMember(uint64_t roleId) {
  for (auto it = m_members.begin(); it != m_members.end(); ++it)
    if (*it == roleId) {
      m_members.erase(it);
      return;
    }
}

bool CGuildHousehold::Serialize(EvMemPacket& p) {
  Text(p, m_name);
  uint16_t count = static_cast<uint16_t>(m_members.size());
  p.SerializeValue(count);
  if (Reading(p)) {
    m_members.clear();
    if (p.IsError() || static_cast<int>(count) * 8 > Remaining(p)) {
      RaiseError(p);
      return false;
    }
    m_members.resize(count);
  }
  for (uint16_t i = 0; i < count && !p.IsError(); ++i) p.SerializeValue(m_members[i]);
  return !p.IsError();
}

bool SGuildRankEntry::Serialize(EvMemPacket& p) {
  Text(p, name);
  p.SerializeValue(level);
  p.SerializeValue(points);
  Text(p, leaderName);
  Text(p, territoryName);
  p.SerializeValue(faction);
  return !p.IsError();
}

// ---- guilds ----

CGuild::CGuild() : m_createTime(static_cast<int32_t>(time(nullptr))) {}

CGuild::~CGuild() {
  ClearMembers();
  ClearHouseholds();
}

void CGuild::ClearMembers() {
  for (auto& entry : m_members) delete entry.second;
  m_members.clear();
}

void CGuild::ClearHouseholds() {
  for (CGuildHousehold* h : m_households) delete h;
  m_households.clear();
}

CGuildMember* CGuild::FindMember(uint64_t roleId) const {
  auto it = m_members.find(roleId);
  return it == m_members.end() ? nullptr : it->second;
}

CGuildMember* CGuild::FindMemberByName(const std::string& name) const {
  for (const auto& entry : m_members)
    if (entry.second->m_name == name) return entry.second;
  return nullptr;
}

bool CGuild::IsLeader(const CGameCreature* creature) const {
  if (!creature || !creature->IsUser()) return false;
  return static_cast<uint64_t>(static_cast<const CGameUser*>(creature)->m_dbid) == m_leader;
}

int CGuild::CountOnlineMembers() const {
  int n = 0;
  for (const auto& entry : m_members) n += entry.second->m_online != 0;
  return n;
}

int CGuild::CountMembersFromLevel(int level) const {
  int n = 0;
  for (const auto& entry : m_members) n += entry.second->m_level >= level;
  return n;
}

int CGuild::GetMemberCapacity() const { return GetGuildMemberCapacity(m_level); }
int CGuild::GetHouseholdCapacity() const { return GetGuildHouseholdCapacity(m_level); }

CGuildMember* CGuild::AddMember(CGuildMember*& member, bool check) {
  if (!member || member->m_roleId == 0) return nullptr;
  if (check && !CanAddMember(member)) {
    delete member;
    member = nullptr;
    return nullptr;
  }
  // Replacing a record of the same id must not leak the old one.
  auto it = m_members.find(member->m_roleId);
  if (it != m_members.end() && it->second != member) delete it->second;
  member->m_pGuild = this;
  m_members[member->m_roleId] = member;
  const EvArg args[] = {P(this), P(member)};
  Broadcast(g_evGuildUserJoined, 2, args);
  return member;
}

CGuildMember* CGuild::AddMemberFromUser(CGameUser* user, bool check) {
  m_lastError.clear();
  if (!user) return nullptr;
  CGuildMember* member = new CGuildMember();
  member->m_roleId = static_cast<uint64_t>(user->m_dbid);
  member->m_name = user->m_data.m_name;
  member->m_class = user->m_data.m_party;
  member->m_level = static_cast<uint8_t>(user->m_data.m_level);
  member->m_area = user->m_area;
  member->m_online = 1;
  CGuildMember* added = AddMember(member, check);
  if (!added) delete member;  // refused for its id: the record is still ours
  return added;
}

void CGuild::RemoveMember(uint64_t roleId, uint8_t reason) {
  auto it = m_members.find(roleId);
  if (it == m_members.end()) return;
  delete it->second;
  m_members.erase(it);
  const EvArg args[] = {P(this), EvArg('I', static_cast<const void*>(&roleId)), EvArg('c', int32_t{reason})};
  Broadcast(g_evGuildUserLeft, 3, args);
}

void CGuild::AddMoney(uint32_t amount) {
  if (amount >= static_cast<uint32_t>(GUILD_MONEY_MAX)) {
    m_money = GUILD_MONEY_MAX;
    return;
  }
  const int64_t sum = int64_t{m_money} + amount;
  m_money = static_cast<int32_t>(sum > GUILD_MONEY_MAX ? GUILD_MONEY_MAX : sum);
}

void CGuild::DecMoney(uint32_t amount) {
  if (static_cast<int64_t>(m_money) < static_cast<int64_t>(amount)) m_money = 0;
  else m_money -= static_cast<int32_t>(amount);
}

CGuildHousehold* CGuild::GetHousehold(int index) const {
  return index < 0 || index >= GetHouseholdCount() ? nullptr : m_households[static_cast<size_t>(index)];
}

CGuildHousehold* CGuild::AddHousehold(const std::string& name) {
  CGuildHousehold* h = new CGuildHousehold();
  h->m_name = name;
  m_households.push_back(h);
  return h;
}

CGuildHousehold* CGuild::FindHouseholdOfMember(uint64_t roleId) const {
  for (CGuildHousehold* h : m_households)
    if (h->HasMember(roleId)) return h;
  return nullptr;
}

int CGuild::GetHouseholdIndexOfMember(uint64_t roleId) const {
  for (size_t i = 0; i < m_households.size(); ++i)
    if (m_households[i]->HasMember(roleId)) return static_cast<int>(i);
  return -1;
}

CGuildHousehold* CGuild::FindHouseholdOfMemberName(const std::string& name) const {
  CGuildMember* m = FindMemberByName(name);
  return m ? FindHouseholdOfMember(m->m_roleId) : nullptr;
}

CGuildHousehold* CGuild::FindHouseholdByName(const std::string& name) const {
  return GetHousehold(GetHouseholdIndexByName(name));
}

int CGuild::GetHouseholdIndexByName(const std::string& name) const {
  for (size_t i = 0; i < m_households.size(); ++i)
    if (m_households[i]->m_name == name) return static_cast<int>(i);
  return -1;
}

CGuildMember* CGuild::FindHouseholdManager(const CGuildHousehold* household) const {
  if (!household) return nullptr;
  for (uint64_t id : household->m_members) {
    CGuildMember* m = FindMember(id);
    if (m && m->m_official == GUILD_OFFICIAL_MANAGER) return m;
  }
  return nullptr;
}

CGuildTerritory* CGuild::GetTerritory() const {
  CGsGuild* system = FindGsGuild();
  return system ? system->FindTerritoryOfGuild(m_guildId) : nullptr;
}

// ---- checks inside one guild ----

bool CGuild::CanAddMember(const CGuildMember* member) {
  m_lastError.clear();
  if (!member) return false;
  if (GetMemberCount() >= GetGuildMemberCapacity(m_level)) {
    m_lastError = Lan("GUILD_MEMBER_FULL");
    return false;
  }
  if (FindMember(member->m_roleId)) {
    m_lastError = Lan("GUILD_MEMBER_EXIST");
    return false;
  }
  return true;
}

bool CGuild::CanSetBulletin(const CGuildMember* actor, const std::string& text) {
  m_lastError.clear();
  if (!actor) return false;
  if (actor->m_official <= GUILD_OFFICIAL_MANAGER) {
    m_lastError = Lan("GUILD_BULL_ERROR1");
    return false;
  }
  if (text.size() > GUILD_BULLETIN_MAX) {
    m_lastError = Lan("GUILD_BULL_ERROR2");
    return false;
  }
  return true;
}

bool CGuild::SetBulletin(const CGuildMember* actor, const std::string& text, bool check) {
  if (check && !CanSetBulletin(actor, text)) return false;
  m_bulletin = text;
  m_changed = 1;
  const EvArg args[] = {P(this)};
  Broadcast(g_evGuildBulletinUpdate, 1, args);
  return true;
}

bool CGuild::CanManageMember(const CGuildMember* actor, const CGuildMember* target) {
  m_lastError.clear();
  if (!actor || !target) return false;
  if (actor != target && actor->m_official >= GUILD_OFFICIAL_MANAGER && target->m_official < actor->m_official)
    return true;
  m_lastError = Lan("GUILD_BULL_ERROR1");
  return false;
}

bool CGuild::CanSetTitle(const CGuildMember* actor, const CGuildMember* target, const std::string& title) {
  m_lastError.clear();
  if (!actor || !target) return false;
  const bool allowed = actor->m_official == GUILD_OFFICIAL_LEADER ||
                       (actor->m_official >= GUILD_OFFICIAL_MANAGER &&
                        (actor == target || actor->m_official > target->m_official));
  if (!allowed) {
    m_lastError = Lan("GUILD_BULL_ERROR1");
    return false;
  }
  if (title.size() > GUILD_TITLE_MAX) {
    m_lastError = Lan("GUILD_TITLE_INVALID");
    return false;
  }
  return true;
}

bool CGuild::CanSetHouseholdName(const CGuildMember* actor, int index, const std::string& name) {
  m_lastError.clear();
  CGuildHousehold* household = GetHousehold(index);
  if (!actor || name.empty() || !household || household->m_name == name) return false;
  if (actor->m_official <= GUILD_OFFICIAL_MASS) {
    m_lastError = Lan("GUILD_BULL_ERROR1");
    return false;
  }
  if (name.size() > GUILD_HOUSEHOLD_NAME_MAX || !IsGuildNameText(name)) {
    m_lastError = Lan("GUILD_HOUSEHOLD_NAME_INVALID");
    return false;
  }
  if (GetHouseholdIndexByName(name) >= 0) {
    m_lastError = Lan("GUILD_HOUSEHOLD_SAMENAME");
    return false;
  }
  return true;
}

bool CGuild::CanSetHousehold(const CGuildMember* actor, const CGuildMember* target, int index) {
  m_lastError.clear();
  if (!actor || !target) return false;
  if (index != -1 && (index < 0 || index >= GetHouseholdCount())) return false;
  if (index != -1 && GetHousehold(index)->HasMember(target->m_roleId)) return false;
  if (actor->m_official != GUILD_OFFICIAL_LEADER) {
    bool pass = false;
    if (target->m_official < actor->m_official) {
      if (actor->m_official == GUILD_OFFICIAL_SENETOR) pass = true;
      else if (actor->m_official == GUILD_OFFICIAL_MANAGER) pass = index == -1;
    }
    if (!pass) {
      m_lastError = Lan("GUILD_BULL_ERROR1");
      return false;
    }
  }
  if (target->m_official >= GUILD_OFFICIAL_SENETOR) {
    m_lastError = Lan("GUILD_BULL_ERROR1");
    return false;
  }
  if (target->m_official == GUILD_OFFICIAL_MANAGER && index != -1 && FindHouseholdManager(GetHousehold(index))) {
    m_lastError = Lan("GUILD_HOUSEHOLD_ONEMANAGER");
    return false;
  }
  return true;
}

bool CGuild::CanSetOfficial(const CGuildMember* actor, const CGuildMember* target, int official) {
  m_lastError.clear();
  if (!actor || !target) return false;
  if (actor->m_official != GUILD_OFFICIAL_LEADER) {
    m_lastError = Lan("GUILD_BULL_ERROR1");
    return false;
  }
  if (actor == target) {
    m_lastError = Lan(official == 5 || official == 3 ? "GUILD_OFF_ERR3" : "GUILD_BULL_ERROR1");
    return false;
  }
  if (official < 0 || official > GUILD_OFFICIAL_LEADER) return false;
  // Counted as if the target already held the new rank.
  auto countRank = [&](int rank) {
    int n = 0;
    for (const auto& entry : m_members) {
      const int r = entry.second == target ? official : entry.second->m_official;
      n += r == rank;
    }
    return n;
  };
  if (official == GUILD_OFFICIAL_MANAGER && countRank(GUILD_OFFICIAL_MANAGER) > GetHouseholdCount()) {
    m_lastError = LanInt("GUILD_OFF_ERR1", GetHouseholdCount());
    return false;
  }
  if (official == GUILD_OFFICIAL_SENETOR && countRank(GUILD_OFFICIAL_SENETOR) > 2) {
    m_lastError = Lan("GUILD_OFF_ERR2");
    return false;
  }
  if (official == GUILD_OFFICIAL_LEADER) {
    m_lastError = Lan("GUILD_OFF_ERR3");
    return false;
  }
  CGuildHousehold* household = FindHouseholdOfMember(target->m_roleId);
  if (official > GUILD_OFFICIAL_MANAGER && household) {
    m_lastError = Lan("GUILD_HOUSEHOLD_MANAGERUP_OFF1");
    return false;
  }
  if (official != GUILD_OFFICIAL_MANAGER) return true;
  if (household && FindHouseholdManager(household)) {
    m_lastError = Lan("GUILD_OFF_ERR4");
    return false;
  }
  return true;
}

// ---- binary forms ----

bool CGuild::Serialize(EvMemPacket& p) {
  p.SerializeValue(m_guildId);
  Text(p, m_name);
  p.SerializeValue(m_leader);
  p.SerializeValue(m_level);
  Text(p, m_bulletin);
  p.SerializeValue(m_deleteTime);
  if (p.IsError()) return false;
  if (Reading(p)) {
    // The records and map nodes of the members held are used again for the
    // members read: a guild read over and over allocates nothing new.
    std::vector<MemberMap::node_type> spare;
    spare.reserve(m_members.size());
    while (!m_members.empty()) spare.push_back(m_members.extract(m_members.begin()));
    struct Release {
      std::vector<MemberMap::node_type>& nodes;
      ~Release() {
        for (MemberMap::node_type& n : nodes) delete n.mapped();
      }
    } release{spare};
    ClearHouseholds();
    uint16_t count = 0;
    p.SerializeValue(count);
    if (p.IsError()) return false;
    if (static_cast<int>(count) * kMemberMinBytes > Remaining(p)) {
      RaiseError(p);
      return false;
    }
    m_members.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
      MemberMap::node_type node;
      if (!spare.empty()) {
        node = std::move(spare.back());
        spare.pop_back();
      }
      CGuildMember* member = node ? node.mapped() : new CGuildMember();
      member->m_pGuild = this;
      member->m_contributionExtra = 0;
      member->m_contributionMark = 0;
      if (!member->Serialize(p)) {
        delete member;
        return false;
      }
      auto it = m_members.find(member->m_roleId);
      if (it != m_members.end()) {
        delete it->second;  // a repeated id keeps the last
        it->second = member;
      } else if (node) {
        node.key() = member->m_roleId;
        m_members.insert(std::move(node));
      } else {
        m_members.emplace(member->m_roleId, member);
      }
    }
    uint16_t households = 0;
    p.SerializeValue(households);
    if (p.IsError()) return false;
    if (static_cast<int>(households) * kHouseholdMinBytes > Remaining(p)) {
      RaiseError(p);
      return false;
    }
    for (uint16_t i = 0; i < households; ++i) {
      CGuildHousehold* h = new CGuildHousehold();
      m_households.push_back(h);
      if (!h->Serialize(p)) return false;
    }
    return !p.IsError();
  }
  uint16_t count = static_cast<uint16_t>(m_members.size());
  p.SerializeValue(count);
  for (auto& entry : m_members) entry.second->Serialize(p);
  uint16_t households = static_cast<uint16_t>(m_households.size());
  p.SerializeValue(households);
  for (CGuildHousehold* h : m_households) h->Serialize(p);
  return !p.IsError();
}

bool CGuild::SaveMemberIds(EvMemPacket& p) const {
  if (!Writing(p) || p.IsError()) return false;
  p.WriteU16(static_cast<uint16_t>(m_members.size()));
  for (const auto& entry : m_members) {
    uint64_t id = entry.second->m_roleId;
    p.SerializeValue(id);
  }
  return !p.IsError();
}

bool CGuild::SaveMemberData(EvMemPacket& p) const {
  if (!Writing(p) || p.IsError()) return false;
  p.WriteU16(static_cast<uint16_t>(m_members.size()));
  for (const auto& entry : m_members) {
    CGuildMember& m = *entry.second;
    Text(p, m.m_name);
    p.SerializeValue(m.m_level);
    Text(p, m.m_area);
    p.SerializeValue(m.m_class);
    Text(p, m.m_title);
    p.SerializeValue(m.m_official);
  }
  return !p.IsError();
}

bool CGuild::SaveMemberContribution(EvMemPacket& p) const {
  if (!Writing(p) || p.IsError()) return false;
  p.WriteU16(static_cast<uint16_t>(m_members.size()));
  for (const auto& entry : m_members) {
    CGuildMember& m = *entry.second;
    p.SerializeValue(m.m_contribution);
    p.SerializeValue(m.m_contributionExtra);
    p.SerializeValue(m.m_contributionMark);
  }
  return !p.IsError();
}

bool CGuild::SaveHouseholds(EvMemPacket& p) const {
  if (!Writing(p) || p.IsError()) return false;
  p.WriteU16(static_cast<uint16_t>(m_households.size()));
  for (CGuildHousehold* h : m_households) h->Serialize(p);
  return !p.IsError();
}

bool CGuild::LoadMemberContribution(EvMemPacket& p, std::vector<CGuildMember*>& members) {
  if (!Reading(p)) return false;
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError() || count < 1 || count > 999 || count != members.size()) return false;
  for (CGuildMember* m : members) {
    if (!m) return false;
    p.SerializeValue(m->m_contribution);
    p.SerializeValue(m->m_contributionExtra);
    p.SerializeValue(m->m_contributionMark);
  }
  return !p.IsError();
}

bool CGuild::LoadMemberIds(EvMemPacket& p, std::vector<uint64_t>& ids) {
  if (!Reading(p)) return false;
  ids.clear();
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError() || count < 1 || count > 999 || static_cast<int>(count) * 8 > Remaining(p)) return false;
  ids.resize(count);
  for (uint64_t& id : ids) p.SerializeValue(id);
  return !p.IsError();
}

bool CGuild::LoadMemberData(EvMemPacket& p, std::vector<CGuildMember>& members) {
  if (!Reading(p)) return false;
  members.clear();
  uint16_t count = 0;
  p.SerializeValue(count);
  // Each record takes at least three empty strings' (3 bytes each) and three
  // bytes' room.
  if (p.IsError() || count < 1 || count > 999 || static_cast<int>(count) * kMemberDataMinBytes > Remaining(p))
    return false;
  for (uint16_t i = 0; i < count && !p.IsError(); ++i) {
    CGuildMember m;
    Text(p, m.m_name);
    p.SerializeValue(m.m_level);
    Text(p, m.m_area);
    p.SerializeValue(m.m_class);
    Text(p, m.m_title);
    p.SerializeValue(m.m_official);
    m.m_online = 0;
    members.push_back(m);
  }
  return !p.IsError();
}

bool CGuild::LoadHouseholds(EvMemPacket& p) {
  if (!Reading(p)) return false;
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError() || static_cast<int>(count) * kHouseholdMinBytes > Remaining(p)) return false;
  for (uint16_t i = 0; i < count; ++i)
    if (!AddHousehold("")->Serialize(p)) return false;
  return !p.IsError();
}

bool CGuild::Save(ev_base::EvDict* record) const {
  if (!record) return false;
  ev_base::EvLog* log = BaseLog();
  EvMemPacket ids(0x8000, 2040), data(0x8000, 2040), icon(0x8000, 2040), contrib(0x8000, 2040), homes(0x8000, 2040),
      user(0x8000, 2040);
  for (EvMemPacket* p : {&ids, &data, &icon, &contrib, &homes, &user}) p->BeginWrite();
  const struct {
    bool ok;
    const char* line;
  } steps[] = {{SaveMemberIds(ids), "[CGuild::Save] _SerializeDatabase_Member Error!\n"},
               {SaveMemberData(data), "[CGuild::Save] _SerializeDatabase_MemberData Error!\n"},
               {!icon.IsError(), "[CGuild::Save] _SerializeDatabase_Icon Error!\n"},
               {SaveMemberContribution(contrib), "[CGuild::Save] _SaveDatabase_MemberContribute Error!\n"},
               {SaveHouseholds(homes), "[CGuild::Save] _SaveDatabase_HouseHold Error!\n"}};
  for (const auto& step : steps)
    if (!step.ok) {
      if (log) log->Error("%s", step.line);
      return false;
    }
  ev_base::EvDict::SerializePacket(user, const_cast<ev_base::EvDict&>(m_userData));
  ev_base::EvDictValue* deleted = record->GetOrAdd("deleted");
  deleted->Clear();
  deleted->m_iType = ev_base::EVDICT_BOOL;
  deleted->m_data.b = 0;
  StoreInt64(*record, "guildid", static_cast<int64_t>(m_guildId));
  StoreInt(*record, "todeletetime", m_deleteTime);
  StoreInt(*record, "createtime", m_createTime);
  StoreInt(*record, "upgradetime", m_upgradeTime);
  StoreInt(*record, "level", m_level);
  record->GetOrAdd("name")->AllocString(m_name.c_str());
  StoreInt64(*record, "boss", static_cast<int64_t>(m_leader));
  record->GetOrAdd("bulletin")->AllocString(m_bulletin.c_str());
  StoreBlob(*record, "member", ids);
  StoreBlob(*record, "memberdata", data);
  StoreBlob(*record, "icon", icon);
  StoreBlob(*record, "membercontrib", contrib);
  StoreBlob(*record, "household", homes);
  StoreBlob(*record, "userdata", user);
  StoreInt(*record, "guildmoney", m_money);
  StoreInt(*record, "faction", m_faction);
  // The leader's PK value, known only while he is online.
  CGameWorld* world = GetGameWorld();
  if (CGameUser* boss = world ? world->FindUserByDbId(m_leader) : nullptr)
    StoreInt(*record, "bosspv", boss->GetData().m_pk);
  return true;
}

bool CGuild::Load(const ev_base::EvDict* record) {
  if (!record) return false;
  ev_base::EvLog* log = BaseLog();
  m_guildId = static_cast<uint64_t>(StoredInt64(*record, "guildid"));
  m_name = record->GetString("name", "");
  m_leader = static_cast<uint64_t>(StoredInt64(*record, "boss"));
  m_level = static_cast<uint8_t>(record->GetInt("level", 0));
  m_bulletin = record->GetString("bulletin", "");
  m_deleteTime = record->GetInt("todeletetime", 0);
  m_createTime = record->GetInt("createtime", 0);
  m_upgradeTime = record->GetInt("upgradetime", 0);
  m_faction = static_cast<int32_t>(StoredInt64(*record, "faction"));
  if (record->Find("guildmoney")) m_money = record->GetInt("guildmoney", m_money);
  std::vector<uint64_t> ids;
  std::vector<CGuildMember> members;
  EvMemPacket p(0x8000, 2040);
  if (!StoredBlob(*record, "member", p)) return false;
  if (!LoadMemberIds(p, ids)) {
    if (log) log->Error("[CGuild::Load] _LoadDatabase_Member Error!\n");
    return false;
  }
  if (!StoredBlob(*record, "memberdata", p)) return false;
  if (!LoadMemberData(p, members)) {
    if (log) log->Error("[CGuild::Load] _LoadDatabase_MemberData Error!\n");
    return false;
  }
  if (StoredBlob(*record, "membercontrib", p)) {
    std::vector<CGuildMember*> records;
    for (CGuildMember& m : members) records.push_back(&m);
    if (!LoadMemberContribution(p, records)) {
      if (log) log->Error("[CGuild::Load] _LoadDatabase_MemberContribute Error!\n");
      return false;
    }
  }
  if (StoredBlob(*record, "household", p) && !LoadHouseholds(p)) {
    if (log) log->Error("[CGuild::Load] _LoadDatabase_HouseHold Error!\n");
    return false;
  }
  if (StoredBlob(*record, "userdata", p)) ev_base::EvDict::SerializePacket(p, m_userData);
  if (ids.size() != members.size()) {
    if (log)
      log->Error("[CGuild::Load] memberSize Error! (size1 = %d, size2 = %d) \n", static_cast<int>(ids.size()),
                 static_cast<int>(members.size()));
    return false;
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    CGuildMember* m = new CGuildMember(members[i]);
    m->m_pGuild = this;
    m->m_roleId = ids[i];
    auto it = m_members.find(ids[i]);
    if (it != m_members.end()) {
      delete it->second;
      it->second = m;
    } else {
      m_members.emplace(ids[i], m);
    }
  }
  if (!StoredBlob(*record, "icon", p)) return false;
  if (p.IsError()) {
    if (log) log->Error("[CGuild::Load] _SerializeDatabase_Icon Error!\n");
    return false;
  }
  while (GetHouseholdCount() < GetGuildHouseholdCapacity(m_level))
    AddHousehold(LanInt("GUILD_HOUSEHOLD_DEFNAME", GetHouseholdCount() + 1));
  return true;
}

// ---- configuration and per-level lists ----

SGuildConfig& GetGuildConfig() {
  static SGuildConfig config;
  return config;
}

bool ReadGuildConfig(EvLuaBase* script, SGuildConfig& c) {
  if (!script) return false;
  auto i32 = [&](const char* name) {
    int v = 0;
    return static_cast<int32_t>(EvScriptVar_ToInt(v, script->GetScriptVar(name)));
  };
  auto u32 = [&](const char* name) {
    unsigned int v = 0;
    return static_cast<uint32_t>(EvScriptVar_ToUInt(v, script->GetScriptVar(name)));
  };
  auto f32 = [&](const char* name) {
    float v = 0;
    return EvScriptVar_ToFloat(v, script->GetScriptVar(name));
  };
  auto list = [&](const char* name, std::vector<int32_t>& out) {
    EvScriptTable table;
    EvScriptVar_ToTable(table, script->GetScriptVar(name));
    out.clear();
    for (const auto& entry : table) {
      int v = 0;
      out.push_back(EvScriptVar_ToInt(v, entry.second));
    }
  };
  c.maxLevel = i32("GuildMaxLevel");
  c.createNeedMoney = i32("GuildCreateNeedMoney");
  c.createNeedLev = i32("GuildCreateNeedLev");
  c.teleportNeedLev = i32("GuildTTeleportNeedLev");
  bool enable = false;
  c.terrEnable = EvScriptVar_ToBool(enable, script->GetScriptVar("GuildTerrEnable"));
  c.terrContriMoneyRate = u32("GuildTerrContriMoney_Rate");
  c.terrContriEveryDay = u32("GuildTerrContri_EveryDay");
  c.bankHistoryCount = i32("GuildBankHistoryCount");
  list("GuildBonusEveryday", c.bonusEveryday);
  list("GuildMemberCapacity", c.memberCapacity);
  list("GuildHouseHoldCapacity", c.householdCapacity);
  c.seedNpcId = u32("GuildSeedNpcId");
  c.tshopDuration = u32("GuildTShop_Duration");
  c.tshopInitMoney = u32("GuildTShop_InitMoney");
  c.tshopSeedLife = u32("GuildTShop_SeedLife");
  c.seedIndex = u32("GuildSeedIndex");
  c.tshopMaxViewCount = u32("GuildTShop_MaxViewCount");
  c.spiritExpRate = f32("GuildSpiritExpRate");
  c.spiritIdle = i32("GuildSpiritIdle");
  c.spiritFollow = i32("GuildSpiritFollow");
  c.spiritSleep = i32("GuildSpiritSleep");
  c.spiritImmolateExp = f32("GuildSpiritImmolateExp");
  c.spiritImmolateNimbus = f32("GuildSpiritImmolateNimbus");
  ev_base::EvLog* log = BaseLog();
  if (static_cast<int>(c.memberCapacity.size()) != c.maxLevel) {
    if (log) log->Error("[CGsGuild::Init] GuildMemberCapacity.size() != GuildMaxLevel\n");
    return false;
  }
  if (static_cast<int>(c.householdCapacity.size()) != c.maxLevel) {
    if (log) log->Error("[CGsGuild::Init] GuildHouseHoldCapacity.size() != GuildMaxLevel\n");
    return false;
  }
  return true;
}

int32_t GetGuildMemberCapacity(int level) { return ListAt(GetGuildConfig().memberCapacity, level); }
int32_t GetGuildHouseholdCapacity(int level) { return ListAt(GetGuildConfig().householdCapacity, level); }

int32_t GetGuildBonusEveryday(int level) {
  const std::vector<int32_t>& list = GetGuildConfig().bonusEveryday;
  if (list.empty()) return 0;
  if (level < 1) return list.front();
  if (level > static_cast<int>(list.size())) return list.back();
  return list[static_cast<size_t>(level - 1)];
}

std::string GetGuildOfficialName(uint32_t rank) {
  static const char* const kKeys[] = {"GUILD_OFFICIAL_NEWBIE", "GUILD_OFFICIAL_MASS", "GUILD_OFFICIAL_MANAGER",
                                      "GUILD_OFFICIAL_SENETOR", "GUILD_OFFICIAL_LEADER"};
  return Lan(rank < 5 ? kKeys[rank] : "MSG_ITEM_TYPE_ERROR");
}

int GetGuildMemberGrade(uint16_t position, int count) {
  if (position <= 5 && count >= 50) return 5;
  if (position <= 15 && count >= 30) return 4;
  if (position <= 30 && count > 14) return 3;
  if (position > 50 || count < 5) return 1;
  return 2;
}

bool IsGuildNameText(const std::string& name) {
  size_t i = 0;
  while (i < name.size()) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (EvIsDBCSLeadByte(c)) {
      i += 2;
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// ---- the system ----

CGsGuild::CGsGuild() = default;

CGsGuild::~CGsGuild() {
  ClearTerritories();
  ClearGuilds();
  m_ranking.clear();
  m_tshop.Clear();
  m_lastError.clear();
  Exit();
}

namespace {
CGameResTableSmallPet* s_pGuildPets = nullptr;
}  // namespace

CGameResTableSmallPet* GetGuildPetTable() { return s_pGuildPets; }

bool CGsGuild::Init(ev_base::EvIni* ini) {
  (void)ini;
  ev_base::EvLog* log = BaseLog();
  auto fail = [log](const char* line) {
    if (log) log->Error("%s", line);
    return false;
  };
  const std::string language = GetLanguageDir();
  delete m_pBuildingTable;
  m_pBuildingTable = new CGameResTable_GuildBuilding();
  if (!m_pBuildingTable->Load((language + "guild/guild_building.csv").c_str(), false, &LanFind, "table"))
    return fail("Init table [guild_building.csv] FAILED\n");
  delete m_pTerritoryTable;
  m_pTerritoryTable = new CGameResTable_GuildTerritory();
  if (!m_pTerritoryTable->Load((language + "guild/guild_building_pos.csv").c_str(), false, &LanFind, "table"))
    return fail("Init table [guild_building_pos.csv] FAILED\n");
  std::string path = language + kGuildScript;
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!files || !files->Exists(path.c_str(), true)) path = GetCommonDir() + kGuildScript;
  EvScriptMgr* mgr = ScriptMgr();
  if (!m_pScript && mgr) m_pScript = mgr->CreateScript();
  if (!m_pScript || !m_pScript->DoFile(path.c_str())) return fail("[CGsGuild::Init] Load guild.lua ERROR!\n");
  delete s_pGuildPets;
  s_pGuildPets = new CGameResTableSmallPet();
  if (!s_pGuildPets->Load((language + "npc/guild_pet.csv").c_str(), false, nullptr, nullptr))
    return fail("初始化 [small_pet] 表格出错\n");
  SGuildConfig config;
  if (!ReadGuildConfig(m_pScript, config)) return false;
  GetGuildConfig() = config;
  return true;
}

void CGsGuild::Exit() {
  // Both tables go: keeping the territory table would leak it at exit.
  delete m_pBuildingTable;
  m_pBuildingTable = nullptr;
  delete m_pTerritoryTable;
  m_pTerritoryTable = nullptr;
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
}

CGuild* CGsGuild::FindGuild(uint64_t guildId) const {
  auto it = m_guilds.find(guildId);
  return it == m_guilds.end() ? nullptr : it->second;
}

CGuild* CGsGuild::FindGuildByName(const std::string& name) const {
  for (const auto& entry : m_guilds)
    if (entry.second->m_name == name) return entry.second;
  return nullptr;
}

CGuild* CGsGuild::CreateGuild(uint64_t guildId) {
  if (guildId == 0) return nullptr;
  CGuild*& guild = m_guilds[guildId];
  if (!guild) {
    guild = new CGuild();
    guild->m_guildId = guildId;
  }
  return guild;
}

void CGsGuild::DeleteGuild(uint64_t guildId) {
  auto it = m_guilds.find(guildId);
  if (it == m_guilds.end()) return;
  delete it->second;
  m_guilds.erase(it);
}

void CGsGuild::ClearGuilds() {
  for (auto& entry : m_guilds) delete entry.second;
  m_guilds.clear();
}

bool CGsGuild::CanCreateGuild(const std::string& name, CGameUser* user) {
  m_lastError.clear();
  if (!user) return false;
  const SGuildConfig& c = GetGuildConfig();
  if (user->GetGuild()) {
    m_lastError = Lan("GUILD_CREATE_ERR1");
    return false;
  }
  if (user->m_data.m_level < c.createNeedLev) {
    m_lastError = LanInt("GUILD_NEED_LEV", c.createNeedLev);
    return false;
  }
  if (static_cast<int64_t>(user->GetMoney(3)) < c.createNeedMoney) {
    m_lastError = LanInt("GUILD_NEED_MONEY", c.createNeedMoney / 10000);
    return false;
  }
  if (name.empty() || name.size() > GUILD_NAME_MAX || !IsGuildNameText(name)) {
    m_lastError = Lan("GUILD_NAME_INVALID");
    return false;
  }
  if (FindGuildByName(name)) {
    m_lastError = Lan("GUILD_NAME_EXIST");
    return false;
  }
  return true;
}

bool CGsGuild::CanDestroyGuild(CGameUser* user) {
  m_lastError.clear();
  CGuildMember* member = user ? user->GetGuildMember() : nullptr;
  if (!member || !member->m_pGuild) {
    m_lastError = Lan("GUILD_DESTROY_ERR1");
    return false;
  }
  if (!member->m_pGuild->IsLeader(user)) {
    m_lastError = Lan("GUILD_BULL_ERROR1");
    return false;
  }
  if (member->m_pGuild->m_deleteTime != 0) {
    m_lastError = Lan("GUILD_DESTROY_ERR2");
    return false;
  }
  return true;
}

bool CGsGuild::CanInvite(CGameUser* inviter, CGameCreature* invitee) {
  m_lastError.clear();
  CGuildMember* member = inviter ? inviter->GetGuildMember() : nullptr;
  if (!member) {
    m_lastError = Lan("GUILD_DESTROY_ERR1");
    return false;
  }
  if (member->m_official <= GUILD_OFFICIAL_MASS) {
    m_lastError = Lan("GUILD_BULL_ERROR1");
    return false;
  }
  if (!invitee) return false;
  if (invitee->GetGuild()) {
    m_lastError = Lan("GUILD_INVITE_ERR1");
    return false;
  }
  if (invitee->m_data.m_faction != inviter->m_data.m_faction) {
    m_lastError = Lan("msg_guild_faction_error");
    return false;
  }
  return true;
}

bool CGsGuild::CanApplyTerritory(uint64_t guildId, int32_t territoryId) {
  m_lastError.clear();
  if (!GetGuildConfig().terrEnable) return false;
  CGuildTerritoryClass* territoryClass = GetTerritoryClass(territoryId);
  if (!FindGuild(guildId) || !territoryClass) return false;
  if (FindTerritoryOfGuild(guildId)) {
    m_lastError = Lan("GUILDTERR_APPLY_ERROR3");
    return false;
  }
  if (!territoryClass->m_open) return false;
  return IsTerritoryFree(territoryId);
}

CGsGuild* FindGsGuild() {
  return FindGameSystemAs<CGsGuild>("guild");
}

CGsGuild* GetGsGuild() {
  // Asked each time: a cached pointer would outlive a replaced manager.
  CGsGuild* pGsGuild = FindGsGuild();
  EV_ASSERT(pGsGuild);
  return pGsGuild;
}

CGsGuild* GetGsGuild2() { return GetGsGuild(); }

// ---- the script function ----

std::string GetUserGuildName(int32_t objectId) {
  CGameCreature* c = FindWorldCreature(static_cast<uint32_t>(objectId));
  if (c && c->IsUserPet()) c = c->GetOwner();
  if (!c || !c->IsUser()) return std::string();
  CGuild* guild = c->GetGuild();
  return guild ? guild->m_name : std::string();
}

void RegisterGetUserGuildName(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (L) gsbind::Publish(L, "GetUserGuildName", &GetUserGuildName);
}

void RegisterGuildScriptFunctions(EvLuaBase* script) { RegisterGetUserGuildName(script); }
