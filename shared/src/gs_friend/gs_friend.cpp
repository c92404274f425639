#include "shared/gs_friend/gs_friend.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/game_creature.h"

using ev_base::EvMemPacket;

EV_OBJECT_IMPLEMENT_ABSTRACT(CContactInfo, CGameSystemImp, 0, nullptr)

namespace {

// The fewest bytes one record can take: its mask and role id.
constexpr int kContactMinBytes = 4 + 8;

void WriteText(EvMemPacket& p, const std::string& text) { p.WriteString(text.c_str()); }

void ReadText(EvMemPacket& p, std::string& text) {
  const char* read = nullptr;
  if (p.ReadString(&read)) text.assign(read);
}

}  // namespace

// ---- record ----

bool SContact::Write(EvMemPacket& p, uint32_t fields) const {
  SContact copy = *this;
  p.SerializeValue(fields);
  p.SerializeValue(copy.roleId);
  if (fields & CONTACT_FIELD_TIME) p.SerializeValue(copy.time);
  if (fields & CONTACT_FIELD_KILLS) {
    uint32_t both = static_cast<uint32_t>(killCount) | (static_cast<uint32_t>(killedCount) << 16);
    p.SerializeValue(both);
  }
  if (fields & CONTACT_FIELD_KIND) p.SerializeValue(copy.kind);
  if (fields & CONTACT_FIELD_ONLINE) p.SerializeValue(copy.online);
  if (fields & CONTACT_FIELD_NAME) WriteText(p, name);
  if (fields & CONTACT_FIELD_TEXT) WriteText(p, text);
  if (fields & CONTACT_FIELD_NUMBER) p.SerializeValue(copy.number);
  if (fields & CONTACT_FIELD_PARTY) p.SerializeValue(copy.party);
  return !p.IsError();
}

bool SContact::Read(EvMemPacket& p) {
  p.SerializeValue(mask);
  p.SerializeValue(roleId);
  if (mask & CONTACT_FIELD_TIME) p.SerializeValue(time);
  if (mask & CONTACT_FIELD_KILLS) {
    uint32_t both = 0;
    p.SerializeValue(both);
    killCount = static_cast<uint16_t>(both & 0xFFFF);
    killedCount = static_cast<uint16_t>(both >> 16);
  }
  if (mask & CONTACT_FIELD_KIND) p.SerializeValue(kind);
  if (mask & CONTACT_FIELD_ONLINE) p.SerializeValue(online);
  if (mask & CONTACT_FIELD_NAME) ReadText(p, name);
  if (mask & CONTACT_FIELD_TEXT) ReadText(p, text);
  if (mask & CONTACT_FIELD_NUMBER) p.SerializeValue(number);
  if (mask & CONTACT_FIELD_PARTY) p.SerializeValue(party);
  return !p.IsError();
}

int GetContactLimit(uint32_t kind) {
  switch (kind) {
    case CONTACT_FRIEND:
      return CONTACT_FRIEND_MAX;
    case CONTACT_ENEMY:
      return CONTACT_ENEMY_MAX;
    case CONTACT_BLOCK:
      return CONTACT_BLOCK_MAX;
    default:
      return 0;
  }
}

// ---- list ----

int CContactList::CountByKind(uint32_t mask) const {
  int n = 0;
  for (const SContact& c : m_entries) n += (c.kind & mask) != 0;
  return n;
}

bool CContactList::IsFull(uint32_t kind) const { return CountByKind(kind) >= GetContactLimit(kind); }

SContact* CContactList::FindEntryByName(const std::string& name) {
  for (SContact& c : m_entries)
    if (c.name == name) return &c;
  return nullptr;
}

SContact* CContactList::FindEntryByRoleId(uint64_t roleId) {
  for (SContact& c : m_entries)
    if (c.roleId == roleId) return &c;
  return nullptr;
}

uint32_t CContactList::GetKindByRoleId(uint64_t roleId) const {
  for (const SContact& c : m_entries)
    if (c.roleId == roleId) return c.kind;
  return 0;
}

uint32_t CContactList::GetKindByName(const std::string& name) const {
  for (const SContact& c : m_entries)
    if (c.name == name) return c.kind;
  return 0;
}

bool CContactList::FindByRoleId(uint64_t roleId, SContact* out, uint32_t mask) const {
  if (out) out->kind = 0;
  for (const SContact& c : m_entries)
    if (c.roleId == roleId && (c.kind & mask)) {
      if (out) *out = c;
      return true;
    }
  return false;
}

bool CContactList::FindByName(const std::string& name, SContact* out, uint32_t mask) const {
  if (out) out->kind = 0;
  for (const SContact& c : m_entries)
    if (c.name == name && (c.kind & mask)) {
      if (out) *out = c;
      return true;
    }
  return false;
}

const SContact& CContactList::At(int position) const {
  EV_ASSERT(position >= 0 && position < Count());
  return m_entries[static_cast<size_t>(position)];
}

void CContactList::List(uint32_t mask, std::vector<SContact>* out) const {
  if (!out) return;
  out->clear();
  for (const SContact& c : m_entries)
    if (c.kind & mask) out->push_back(c);
}

int32_t CContactList::Add(const SContact& entry, bool checkOwner) {
  if (checkOwner) {
    if (entry.roleId == m_ownerRoleId) return CONTACT_ERR_SELF;
    if (entry.kind == CONTACT_FRIEND && entry.faction != m_ownerFaction) return CONTACT_ERR_FACTION;
  }
  if (CountByKind(entry.kind) >= GetContactLimit(entry.kind)) {
    if (entry.kind != CONTACT_ENEMY) return CONTACT_ERR_LIST_FULL;
    // A full enemy list makes room by its oldest entry that is only an enemy.
    int oldest = -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
      if (m_entries[i].kind == CONTACT_ENEMY &&
          (oldest < 0 || m_entries[i].time < m_entries[static_cast<size_t>(oldest)].time))
        oldest = static_cast<int>(i);
    if (oldest < 0) return CONTACT_ERR_NO_ROOM;
    m_entries.erase(m_entries.begin() + oldest);
  }
  if (SContact* same = FindEntryByName(entry.name)) {
    if ((same->kind & entry.kind) || ((same->kind | entry.kind) & CONTACT_FRIEND)) return CONTACT_ERR_ALREADY;
    SContact merged = *same;
    merged.kind |= entry.kind;
    merged.mask |= CONTACT_FIELD_KIND | CONTACT_FIELD_TIME;
    if (entry.kind & CONTACT_ENEMY) {
      merged.killCount = entry.killCount;
      merged.killedCount = entry.killedCount;
      merged.mask |= CONTACT_FIELD_KILLS;
    }
    Update(merged);
    return CONTACT_OK;
  }
  SContact added = entry;
  added.time = GetServerTime();
  m_entries.push_back(added);
  return CONTACT_OK;
}

int32_t CContactList::Update(const SContact& entry) {
  SContact* found = FindEntryByRoleId(entry.roleId);
  if (!found) return -1;
  const uint32_t m = entry.mask;
  found->mask = m;
  found->roleId = entry.roleId;
  if (m & CONTACT_FIELD_TIME) found->time = GetServerTime();
  if (m & CONTACT_FIELD_KILLS) {
    found->killCount = entry.killCount;
    found->killedCount = entry.killedCount;
  }
  if (m & CONTACT_FIELD_KIND) found->kind = entry.kind;
  if (m & CONTACT_FIELD_ONLINE) found->online = entry.online;
  if (m & CONTACT_FIELD_NAME) found->name = entry.name;
  if (m & CONTACT_FIELD_TEXT) found->text = entry.text;
  if (m & CONTACT_FIELD_NUMBER) found->number = entry.number;
  if (m & CONTACT_FIELD_PARTY) found->party = entry.party;
  return 0;
}

int32_t CContactList::Remove(const SContact& entry) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    SContact& c = m_entries[i];
    if (c.name != entry.name) continue;
    c.kind &= ~entry.kind;
    if (entry.kind & CONTACT_ENEMY) c.killCount = c.killedCount = 0;
    if (c.kind == 0) m_entries.erase(m_entries.begin() + static_cast<long>(i));
    return CONTACT_OK;
  }
  return CONTACT_ERR_NOT_EXIST;
}

void CContactList::AddKillCount(uint64_t roleId) {
  if (SContact* c = FindEntryByRoleId(roleId))
    if (c->killCount < CONTACT_KILL_MAX) ++c->killCount;
}

void CContactList::AddKilledCount(uint64_t roleId) {
  if (SContact* c = FindEntryByRoleId(roleId))
    if (c->killedCount < CONTACT_KILL_MAX) ++c->killedCount;
}

bool CContactList::Write(EvMemPacket& p, uint32_t mask) const {
  uint8_t format = m_format;
  int32_t count = Count();
  p.SerializeValue(format);
  p.SerializeValue(count);
  for (const SContact& c : m_entries) c.Write(p, mask);
  return !p.IsError();
}

bool CContactList::Read(EvMemPacket& p) {
  m_entries.clear();
  p.SerializeValue(m_format);
  if (p.IsError() || m_format != CONTACT_LIST_FORMAT) return false;
  int32_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  const int left = p.GetByteLimit() - p.GetBytePosition();
  // A count is believed only as far as the bytes present can hold it.
  if (count < 0 || count > left / kContactMinBytes) return false;
  std::vector<SContact> read;
  read.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    SContact c;
    if (!c.Read(p)) return false;
    read.push_back(c);
  }
  m_entries.swap(read);
  return true;
}

// ---- system ----

CContactList* CContactInfo::GetContactList(CGameCreature* creature) const {
  return creature ? static_cast<CContactList*>(creature->GetSystemData(GetSystemId())) : nullptr;
}

void CContactInfo::SetContactList(CGameCreature* creature, CContactList* list) const {
  if (creature) creature->SetSystemData(GetSystemId(), list);
}

namespace {

CContactInfo* FindContactInfo() {
  // Asked of the manager each time, so a replaced manager is never read
  // through a stale pointer.
  return FindGameSystemAs<CContactInfo>("friend");
}

}  // namespace

CContactList* GetContactListOf(CGameCreature* creature) {
  if (!creature) return nullptr;
  CContactInfo* info = FindContactInfo();
  return info ? info->GetContactList(creature) : nullptr;
}

CContactList* GetContactListByDbId(uint64_t roleId) {
  CGameWorld* world = GetGameWorld();
  CGameUser* user = world ? world->FindUserByDbId(roleId) : nullptr;
  return GetContactListOf(user);
}
