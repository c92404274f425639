#include "shared/gs_team/team_data.h"

#include <algorithm>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_scene/scene_position.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_common.h"

namespace {

uint32_t s_nextTeamId = 1;

// The slot is kept with the manager it came from; a miss is never kept, so
// a "team" system listed later is still found.
const CGameSystemMgr* s_pSlotManager = nullptr;
const CGameSystemImp* s_pSlotSystem = nullptr;
int32_t s_slot = -1;

const char kSource[] = "shared/gs_team/team_data";

bool RefuseTeamRecord(ev_base::EvMemPacket& packet, const char* what) {
  if (ev_base::EvLog* log = RootLog()) log->Error("Team record refused: %s\n", what);
  packet.SetPositions(-1, -1);  // sets the error flag
  return false;
}

uint32_t BytesLeft(const ev_base::EvMemPacket& packet) {
  return static_cast<uint32_t>(packet.GetByteLimit() - packet.GetBytePosition());
}

template <class T>
void Put(ev_base::EvMemPacket& packet, T value) {
  packet.WriteBytes(&value, static_cast<int>(sizeof value));
}

template <class T>
bool Get(ev_base::EvMemPacket& packet, T& value) {
  return packet.ReadBytes(&value, static_cast<int>(sizeof value));
}

CGameWorld* World() { return GetGameWorld(); }

CGameCreature* FindByRole(uint64_t roleId) {
  CGameWorld* world = World();
  return world && roleId ? world->FindUserByDbId(roleId) : nullptr;
}

uint64_t RoleOf(CGameCreature* creature) {
  return creature && creature->IsUser() ? static_cast<uint64_t>(static_cast<CGameUser*>(creature)->m_dbid) : 0;
}

CTeamBase* SlotGroup(CGameCreature* creature) {
  const int32_t slot = GetTeamSystemSlot();
  return creature && slot >= 0 ? static_cast<CTeamBase*>(creature->GetSystemData(static_cast<uint32_t>(slot))) : nullptr;
}

void SetSlotGroup(CGameCreature* creature, CTeamBase* group) {
  const int32_t slot = GetTeamSystemSlot();
  if (creature && slot >= 0) creature->SetSystemData(static_cast<uint32_t>(slot), group);
}

// Clears the creature's link when it still points at this group.
void Unlink(const CTeamMbr& member, CTeamBase* group, CTeamBase* raid) {
  CGameCreature* creature = member.FindCreature();
  if (!creature) return;
  CTeamBase* linked = SlotGroup(creature);
  if (linked == group || (raid && linked == raid)) SetSlotGroup(creature, nullptr);
}

STeamBuff BuffRecord(const CBuffInstance* buff) {
  if (!buff) EvAssertFailed("buff != NULL", kSource, __LINE__);
  STeamBuff record;
  record.buffId = buff->m_id;
  record.level = buff->m_level;
  record.count = static_cast<uint8_t>(buff->m_triggerCount);
  record.timeLeft = static_cast<int32_t>(buff->m_remainTime);
  record.value = static_cast<int32_t>(buff->m_casterId);
  record.param0 = buff->GetParam(0);
  record.param1 = buff->GetParam(1);
  return record;
}

}  // namespace

// ---- the "team" slot ----

int32_t GetTeamSystemSlot() {
  const CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  // A kept answer holds while its manager still lists the same system there
  // (a new manager may take the freed address of an old one).
  if (manager && manager == s_pSlotManager && s_slot >= 0 &&
      manager->FindById(static_cast<uint32_t>(s_slot)) == s_pSlotSystem)
    return s_slot;
  CGameSystemImp* system = manager ? manager->FindByName("team") : nullptr;
  if (!system) return -1;
  s_pSlotManager = manager;
  s_pSlotSystem = system;
  s_slot = static_cast<int32_t>(system->GetSystemId());
  return s_slot;
}

void ResetTeamSystemSlot() {
  s_pSlotManager = nullptr;
  s_pSlotSystem = nullptr;
  s_slot = -1;
}

// ---- member ----

CTeamMbr CTeamMbr::CTeamMbr_FromCreature(CGameCreature* creature) {
  CTeamMbr member;
  if (!creature) return member;
  member.m_roleId = RoleOf(creature);
  member.m_objectId = static_cast<uint32_t>(creature->GetObjectId());
  member.m_name = creature->GetData().m_name;
  member.UpdateFromCreature();
  return member;
}

// A key carries one field: the others hold what no member holds, so that a
// member who is offline (object id 0) is never found by the wrong field.
CTeamMbr CTeamMbr::CTeamMbr_ById(uint64_t roleId) {
  CTeamMbr member;
  member.m_roleId = roleId;
  member.m_objectId = ~0u;
  member.m_name = std::string(1, '\0');
  return member;
}

CTeamMbr CTeamMbr::CTeamMbr_ByName(const std::string& name) {
  CTeamMbr member;
  member.m_roleId = ~0ull;
  member.m_objectId = ~0u;
  member.m_name = name;
  return member;
}

CTeamMbr CTeamMbr::CTeamMbr_ByObjectId(uint32_t objectId) {
  CTeamMbr member;
  member.m_roleId = ~0ull;
  member.m_objectId = objectId;
  member.m_name = std::string(1, '\0');
  return member;
}

CGameCreature* CTeamMbr::FindCreature() const { return FindByRole(m_roleId); }

void CTeamMbr::UpdateFromCreature() {
  m_changeMask = 0;
  CGameCreature* creature = FindCreature();
  const bool present = creature != nullptr;
  if (present != m_bOnline) {
    m_bOnline = present;
    m_changeMask = TEAM_MBR_ONLINE;
  }
  if (creature) {
    const SCreData& d = creature->GetData();
    auto change = [this](auto& field, auto value, uint32_t bit) {
      if (field != value) {
        field = value;
        m_changeMask |= bit;
      }
    };
    change(m_party, static_cast<uint8_t>(d.m_party), TEAM_MBR_PARTY);
    const uint32_t objectId = static_cast<uint32_t>(creature->GetObjectId());
    if (m_name != d.m_name || m_objectId != objectId) {
      m_name = d.m_name;
      m_objectId = objectId;
      m_changeMask |= TEAM_MBR_IDENTITY;
    }
    change(m_maxHp, d.GetMaxHp(), TEAM_MBR_MAX_HP);
    change(m_hp, d.m_hp, TEAM_MBR_HP);
    if (SCreData::UsesClassGauge(m_party)) {
      change(m_maxMp, 100, TEAM_MBR_MAX_MP);
      change(m_mp, static_cast<int32_t>(d.m_energy), TEAM_MBR_MP);
    } else {
      change(m_maxMp, d.GetMaxMp(), TEAM_MBR_MAX_MP);
      change(m_mp, d.m_mp, TEAM_MBR_MP);
    }
    change(m_level, d.m_level, TEAM_MBR_LEVEL);
    if (CSkillContainer* skills = creature->GetSkills()) {
      const CSkillContainer::BuffList& buffs = skills->GetBuffs();
      bool differs = buffs.size() != m_buffs.size();
      for (size_t i = 0; !differs && i < buffs.size(); ++i) {
        const STeamBuff now = BuffRecord(buffs[i]);
        const STeamBuff& kept = m_buffs[i];
        differs = kept.buffId != now.buffId || kept.level != now.level || kept.count != now.count ||
                  kept.timeLeft < now.timeLeft;
      }
      if (differs) {
        m_buffs.clear();
        for (const CBuffInstance* buff : buffs) m_buffs.push_back(BuffRecord(buff));
        m_changeMask |= TEAM_MBR_BUFFS;
      }
    }
    if (const SModel* model = creature->GetModel()) change(m_modelId, static_cast<uint16_t>(model->id), TEAM_MBR_MODEL);
    const int32_t x = ScenePositionToInt(creature->m_position.x), y = ScenePositionToInt(creature->m_position.y);
    if (x != m_x || y != m_y) {
      m_x = x;
      m_y = y;
      m_changeMask |= TEAM_MBR_POSITION;
    }
    change(m_instanceId, creature->GetInstance(), TEAM_MBR_INSTANCE_ID);
    change(m_instanceKind, creature->m_instanceKind, TEAM_MBR_INSTANCE_KIND);
  }
  m_changeMask |= m_pendingMask;
  m_pendingMask = 0;
}

void CTeamMbr::WriteToPacket(ev_base::EvMemPacket& packet, uint32_t mask) const {
  if (mask == 0) return;
  Put(packet, m_roleId);
  Put(packet, mask);
  if (mask & TEAM_MBR_PARTY) Put(packet, m_party);
  if (mask & TEAM_MBR_ONLINE) Put(packet, static_cast<uint8_t>(m_bOnline ? 1 : 0));
  if (mask & TEAM_MBR_IDENTITY) {
    Put(packet, m_objectId);
    packet.WriteString(m_name.c_str());
  }
  if (mask & TEAM_MBR_MAX_HP) Put(packet, m_maxHp);
  if (mask & TEAM_MBR_HP) Put(packet, m_hp);
  if (mask & TEAM_MBR_MAX_MP) Put(packet, m_maxMp);
  if (mask & TEAM_MBR_MP) Put(packet, m_mp);
  if (mask & TEAM_MBR_LEVEL) Put(packet, m_level);
  if (mask & TEAM_MBR_BUFFS) {
    Put(packet, static_cast<uint32_t>(m_buffs.size()));
    for (const STeamBuff& b : m_buffs) {
      Put(packet, b.buffId);
      Put(packet, b.level);
      Put(packet, b.count);
      Put(packet, b.timeLeft);
      Put(packet, b.value);
      Put(packet, b.param0);
      Put(packet, b.param1);
    }
  }
  if (mask & TEAM_MBR_MODEL) Put(packet, m_modelId);
  if (mask & TEAM_MBR_POSITION) {
    Put(packet, m_x);
    Put(packet, m_y);
  }
  if (mask & TEAM_MBR_INSTANCE_ID) Put(packet, m_instanceId);
  if (mask & TEAM_MBR_INSTANCE_KIND) Put(packet, m_instanceKind);
  if (mask & TEAM_MBR_RANK) Put(packet, m_rank);
  if (mask & TEAM_MBR_INSTANCE_FLAG) Put(packet, static_cast<uint8_t>(m_bInstanceFlag ? 1 : 0));
}

bool CTeamMbr::ReadFromPacket(ev_base::EvMemPacket& packet) {
  uint32_t mask = 0;
  if (!Get(packet, m_roleId) || !Get(packet, mask)) return false;
  m_changeMask = mask;
  uint8_t flag = 0;
  if ((mask & TEAM_MBR_PARTY) && !Get(packet, m_party)) return false;
  if (mask & TEAM_MBR_ONLINE) {
    if (!Get(packet, flag)) return false;
    m_bOnline = flag != 0;
  }
  if (mask & TEAM_MBR_IDENTITY) {
    if (!Get(packet, m_objectId)) return false;
    const char* name = nullptr;
    if (!packet.ReadString(&name)) return false;
    if (name) m_name = name;
  }
  if ((mask & TEAM_MBR_MAX_HP) && !Get(packet, m_maxHp)) return false;
  if ((mask & TEAM_MBR_HP) && !Get(packet, m_hp)) return false;
  if ((mask & TEAM_MBR_MAX_MP) && !Get(packet, m_maxMp)) return false;
  if ((mask & TEAM_MBR_MP) && !Get(packet, m_mp)) return false;
  if ((mask & TEAM_MBR_LEVEL) && !Get(packet, m_level)) return false;
  if (mask & TEAM_MBR_BUFFS) {
    uint32_t count = 0;
    if (!Get(packet, count)) return false;
    // 22 bytes a buff: a count the packet cannot hold is refused before
    // anything is allocated for it.
    if (count > BytesLeft(packet) / 22) return RefuseTeamRecord(packet, "a buff count longer than the packet");
    std::vector<STeamBuff> buffs(count);
    for (STeamBuff& b : buffs) {
      Get(packet, b.buffId);
      Get(packet, b.level);
      Get(packet, b.count);
      Get(packet, b.timeLeft);
      Get(packet, b.value);
      Get(packet, b.param0);
      Get(packet, b.param1);
    }
    if (packet.IsError()) return false;
    m_buffs.swap(buffs);
  }
  if ((mask & TEAM_MBR_MODEL) && !Get(packet, m_modelId)) return false;
  if ((mask & TEAM_MBR_POSITION) && !(Get(packet, m_x) && Get(packet, m_y))) return false;
  if ((mask & TEAM_MBR_INSTANCE_ID) && !Get(packet, m_instanceId)) return false;
  if ((mask & TEAM_MBR_INSTANCE_KIND) && !Get(packet, m_instanceKind)) return false;
  if ((mask & TEAM_MBR_RANK) && !Get(packet, m_rank)) return false;
  if (mask & TEAM_MBR_INSTANCE_FLAG) {
    if (!Get(packet, flag)) return false;
    m_bInstanceFlag = flag != 0;
  }
  return true;
}

void CTeamMbr::ApplyChanges(const CTeamMbr* source) {
  if (!source) EvAssertFailed("mbr", kSource, __LINE__);
  const uint32_t mask = source->m_changeMask;
  m_changeMask = mask;
  if (mask & TEAM_MBR_POSITION) {
    m_x = source->m_x;
    m_y = source->m_y;
  }
  if (mask & TEAM_MBR_HP) m_hp = source->m_hp;
  if (mask & TEAM_MBR_MAX_HP) m_maxHp = source->m_maxHp;
  if (mask & TEAM_MBR_MP) m_mp = source->m_mp;
  if (mask & TEAM_MBR_MAX_MP) m_maxMp = source->m_maxMp;
  if (mask & TEAM_MBR_LEVEL) m_level = source->m_level;
  if (mask & TEAM_MBR_BUFFS) m_buffs = source->m_buffs;
  if (mask & TEAM_MBR_MODEL) m_modelId = source->m_modelId;
  if (mask & TEAM_MBR_INSTANCE_ID) m_instanceId = source->m_instanceId;
  if (mask & TEAM_MBR_INSTANCE_KIND) m_instanceKind = source->m_instanceKind;
  if (mask & TEAM_MBR_PARTY) m_party = source->m_party;
  if (mask & TEAM_MBR_ONLINE) m_bOnline = source->m_bOnline;
  if (mask & TEAM_MBR_INSTANCE_FLAG) m_bInstanceFlag = source->m_bInstanceFlag;
  if (mask & TEAM_MBR_IDENTITY) m_objectId = source->m_objectId;
}

bool CTeamMbr::Matches(const CTeamMbr& other) const {
  if (m_roleId == other.m_roleId) return true;
  if (m_objectId == other.m_objectId) return true;
  return m_name == other.m_name;
}

void CTeamMbr::SetInstanceFlag(bool value) {
  if (value == m_bInstanceFlag) return;
  m_bInstanceFlag = value;
  m_pendingMask |= TEAM_MBR_INSTANCE_FLAG;
}

CTeamBase* CTeamMbr::GetTeam() const {
  if (!m_bOnline) return nullptr;
  return SlotGroup(FindCreature());
}

void CTeamMbr::SetCreatureTeam(CTeamBase* group) const { SetSlotGroup(FindCreature(), group); }

// ---- group ----

CTeamBase::CTeamBase() : m_teamId(s_nextTeamId++) {
  m_attribs[TEAM_ATTRIB_DIVIDE_MODE] = 2;
  m_attribs[TEAM_ATTRIB_DIVIDE_LEVEL] = 1;
}

CTeamBase::~CTeamBase() {}

int32_t CTeamBase::GetAttrib(int32_t key) const {
  auto it = m_attribs.find(key);
  return it == m_attribs.end() ? 0 : it->second;
}

std::string CTeamBase::ChangeMaster(const std::string& name) {
  CTeamMbr* member = FindMember(CTeamMbr::CTeamMbr_ByName(name));
  if (!member || !member->IsOnline()) return std::string();
  m_master = *member;
  return m_master.GetName();
}

std::string CTeamBase::PickNewMaster() {
  std::vector<CTeamMbr*> members;
  GetMembers(members, true);
  for (CTeamMbr* member : members) {
    if (member->m_roleId == m_master.m_roleId) continue;
    m_master = *member;
    return ChangeMaster(member->GetName());
  }
  return std::string();
}

std::string CTeamBase::ElevateCaptain(const char* masterName, const char* newName) {
  if (!(masterName && newName)) EvAssertFailed("pMaster && pNew", kSource, __LINE__);
  if (!m_master.Matches(CTeamMbr::CTeamMbr_ByName(masterName))) return std::string();
  return ChangeMaster(newName);
}

void CTeamBase::RefreshAllMembers() {
  std::vector<CTeamMbr*> members;
  GetMembers(members, false);
  for (CTeamMbr* member : members) member->UpdateFromCreature();
}

void CTeamBase::WriteChanges(ev_base::EvMemPacket& packet, uint32_t mask) {
  packet.BeginWrite();
  std::vector<CTeamMbr*> members;
  GetMembers(members, false);
  uint32_t count = 0;
  for (CTeamMbr* member : members) count += (member->m_changeMask & mask) != 0;
  if (count == 0) return;
  Put(packet, count);
  for (CTeamMbr* member : members) member->WriteToPacket(packet, member->m_changeMask & mask);
}

bool CTeamBase::ReadChanges(ev_base::EvMemPacket& packet) {
  std::vector<CTeamMbr*> members;
  GetMembers(members, false);
  for (CTeamMbr* member : members) member->m_changeMask = 0;
  packet.BeginRead();
  uint32_t count = 0;
  if (!Get(packet, count)) return false;
  // A member record is at least its role id and mask.
  if (count > BytesLeft(packet) / 12) return RefuseTeamRecord(packet, "more changed members than the packet holds");
  for (uint32_t i = 0; i < count; ++i) {
    CTeamMbr record;
    if (!record.ReadFromPacket(packet)) return false;
    if (record.m_changeMask == 0) continue;
    // Matched by role id alone: a partial record carries no name.
    for (CTeamMbr* member : members) {
      if (member->m_roleId == record.m_roleId) {
        member->ApplyChanges(&record);
        break;
      }
    }
  }
  return true;
}

void CTeamBase::WriteHeader(ev_base::EvMemPacket& packet) {
  Put(packet, m_teamId);
  Put(packet, static_cast<uint8_t>(m_bAutoTeam ? 1 : 0));
  m_master.WriteToPacket(packet, TEAM_MBR_IDENTITY);
  Put(packet, static_cast<uint32_t>(m_extraValues.size()));
  for (const auto& entry : m_extraValues) {
    Put(packet, entry.first);
    Put(packet, entry.second);
  }
}

bool CTeamBase::ReadHeader(ev_base::EvMemPacket& packet) {
  uint8_t flag = 0;
  if (!Get(packet, m_teamId) || !Get(packet, flag)) return false;
  m_bAutoTeam = flag != 0;
  CTeamMbr master;
  if (!master.ReadFromPacket(packet)) return false;
  m_master = master;
  uint32_t count = 0;
  if (!Get(packet, count)) return false;
  if (count > BytesLeft(packet) / 8) return RefuseTeamRecord(packet, "more extra values than the packet holds");
  for (uint32_t i = 0; i < count; ++i) {
    int32_t key = 0, value = 0;
    if (!Get(packet, key) || !Get(packet, value)) return false;
    m_extraValues[key] = value;
  }
  return true;
}

// ---- team ----

CTeam::CTeam() { m_kind = TEAM_KIND_TEAM; }

CTeam::CTeam(CRaid* raid) {
  m_kind = TEAM_KIND_TEAM;
  if (raid && !raid->IsFull() && raid->TeamCount() < MAX_RAID_TEAM_COUNT) {
    raid->mMemberVector.push_back(this);
    SetParent(raid);
  }
}

CTeam::CTeam(const CTeamMbr& member) {
  m_kind = TEAM_KIND_TEAM;
  AddMember(member);
  ChangeMaster(member.GetName());
}

CTeam::~CTeam() {
  CTeamBase* raid = dynamic_cast<CTeamBase*>(GetParent());
  for (const CTeamMbr& member : m_members) Unlink(member, this, raid);
}

void CTeam::WriteTo(ev_base::EvMemPacket& packet) {
  WriteHeader(packet);
  Put(packet, static_cast<uint32_t>(m_members.size()));
  for (const CTeamMbr& member : m_members) member.WriteToPacket(packet, TEAM_MBR_ALL);
}

bool CTeam::ReadFrom(ev_base::EvMemPacket& packet) {
  if (!ReadHeader(packet)) return false;
  uint32_t count = 0;
  if (!Get(packet, count)) return false;
  if (count > MAX_TEAM_MEMBER_COUNT) return RefuseTeamRecord(packet, "more members than a team takes");
  Clear();
  for (uint32_t i = 0; i < count; ++i) {
    CTeamMbr member;
    if (!member.ReadFromPacket(packet)) return false;
    AddMember(member);
  }
  return true;
}

bool CTeam::RemoveMember(const CTeamMbr& member) {
  for (auto it = m_members.begin(); it != m_members.end(); ++it) {
    if (!it->Matches(member)) continue;
    Unlink(*it, this, dynamic_cast<CTeamBase*>(GetParent()));
    m_members.erase(it);
    return true;
  }
  return false;
}

uint32_t CTeam::AddMember(const CTeamMbr& member) {
  if (HasMember(member)) return TEAM_RESULT_ALREADY_IN;
  if (IsFull()) return TEAM_RESULT_FULL;
  m_members.push_back(member);
  CRaid* raid = dynamic_cast<CRaid*>(GetParent());
  member.SetCreatureTeam(raid ? static_cast<CTeamBase*>(raid) : this);
  return TEAM_RESULT_OK;
}

void CTeam::Clear() {
  CTeamBase* raid = dynamic_cast<CTeamBase*>(GetParent());
  for (const CTeamMbr& member : m_members) Unlink(member, this, raid);
  m_members.clear();
}

int CTeam::OnlineCount() {
  int n = 0;
  for (const CTeamMbr& member : m_members) n += member.IsOnline();
  return n;
}

int CTeam::ConfirmedCount() {
  int n = 0;
  for (const CTeamMbr& member : m_members) n += member.GetInstanceFlag();
  return n;
}

CTeamMbr* CTeam::FindMember(const CTeamMbr& member) {
  for (CTeamMbr& m : m_members)
    if (m.Matches(member)) return &m;
  return nullptr;
}

void CTeam::GetMembers(std::vector<CTeamMbr*>& out, bool inWorld) {
  for (CTeamMbr& m : m_members)
    if (!inWorld || m.FindCreature()) out.push_back(&m);
}

void CTeam::GetCreatures(std::vector<CGameCreature*>& out) {
  for (CTeamMbr& m : m_members)
    if (CGameCreature* creature = m.FindCreature()) out.push_back(creature);
}

CTeamMbr& CTeam::MemberAt(int index) {
  if (!(index >= 0 && index < (int)(this->Size())))
    EvAssertFailed("index >= 0 && index < (int)(this->Size())", kSource, __LINE__);
  return m_members[static_cast<size_t>(index)];
}

bool CTeam::MoveMemberToFront(const CTeamMbr& member) {
  for (size_t i = 0; i < m_members.size(); ++i) {
    if (!m_members[i].Matches(member)) continue;
    std::rotate(m_members.begin(), m_members.begin() + static_cast<long>(i), m_members.begin() + static_cast<long>(i) + 1);
    return true;
  }
  return false;
}

// ---- raid ----

CRaid::CRaid() { m_kind = TEAM_KIND_RAID; }

CRaid::CRaid(CTeam* team) {
  m_kind = TEAM_KIND_RAID;
  if (!team) return;
  team->SetParent(this);
  mMemberVector.push_back(team);
  team->GetMaster(m_master);
  m_extraValues = team->m_extraValues;
  m_attribs = team->m_attribs;
  m_bAutoTeam = team->GetAutoTeam();
  // The team's members now point to the raid.
  std::vector<CTeamMbr*> members;
  team->GetMembers(members, false);
  for (CTeamMbr* member : members) member->SetCreatureTeam(this);
  for (int i = 0; i < 3 && TeamCount() < MAX_RAID_TEAM_COUNT; ++i) {
    CTeam* empty = new CTeam();
    empty->SetTeamId(static_cast<uint32_t>(TeamCount()));
    AppendTeam(empty);
  }
}

CRaid::~CRaid() { Clear(); }

void CRaid::AppendTeam(CTeam* team) {
  team->SetParent(this);
  mMemberVector.push_back(team);
}

void CRaid::WriteTo(ev_base::EvMemPacket& packet) {
  WriteHeader(packet);
  Put(packet, static_cast<uint32_t>(mMemberVector.size()));
  for (CTeam* team : mMemberVector) team->WriteTo(packet);
}

bool CRaid::ReadFrom(ev_base::EvMemPacket& packet) {
  if (!ReadHeader(packet)) return false;
  uint32_t count = 0;
  if (!Get(packet, count)) return false;
  if (count > MAX_RAID_TEAM_COUNT) return RefuseTeamRecord(packet, "more teams than a raid takes");
  Clear();
  for (uint32_t i = 0; i < count; ++i) {
    CTeam* team = new CTeam();
    AppendTeam(team);
    if (!team->ReadFrom(packet)) return false;
  }
  return true;
}

bool CRaid::IsFull() {
  if (mMemberVector.size() < MAX_RAID_TEAM_COUNT) return false;
  for (CTeam* team : mMemberVector)
    if (!team->IsFull()) return false;
  return true;
}

bool CRaid::RemoveMember(const CTeamMbr& member) {
  for (CTeam* team : mMemberVector) {
    if (team->RemoveMember(member)) {
      Unlink(member, this, nullptr);
      return true;
    }
  }
  return false;
}

uint32_t CRaid::AddMember(const CTeamMbr& member) {
  if (HasMember(member)) return TEAM_RESULT_ALREADY_IN;
  if (IsFull()) return TEAM_RESULT_FULL;
  for (CTeam* team : mMemberVector)
    if (team->AddMember(member) == TEAM_RESULT_OK) return TEAM_RESULT_OK;
  if (!(mMemberVector.size() < (unsigned int)MAX_RAID_TEAM_COUNT))
    EvAssertFailed("mMemberVector.size() < (unsigned int)MAX_RAID_TEAM_COUNT", kSource, __LINE__);
  // The new team is made from the member, who leads it.
  CTeam* team = new CTeam(member);
  team->SetTeamId(static_cast<uint32_t>(TeamCount()));
  AppendTeam(team);
  member.SetCreatureTeam(this);
  return TEAM_RESULT_OK;
}

void CRaid::Clear() {
  for (CTeam* team : mMemberVector) delete team;
  mMemberVector.clear();
}

int CRaid::MemberCount() {
  int n = 0;
  for (CTeam* team : mMemberVector) n += team->MemberCount();
  return n;
}

int CRaid::OnlineCount() {
  int n = 0;
  for (CTeam* team : mMemberVector) n += team->OnlineCount();
  return n;
}

int CRaid::ConfirmedCount() {
  int n = 0;
  for (CTeam* team : mMemberVector) n += team->ConfirmedCount();
  return n;
}

CTeamMbr* CRaid::FindMember(const CTeamMbr& member) {
  for (CTeam* team : mMemberVector)
    if (CTeamMbr* found = team->FindMember(member)) return found;
  return nullptr;
}

void CRaid::GetMembers(std::vector<CTeamMbr*>& out, bool inWorld) {
  out.clear();
  for (CTeam* team : mMemberVector) team->GetMembers(out, inWorld);
}

void CRaid::GetCreatures(std::vector<CGameCreature*>& out) {
  for (CTeam* team : mMemberVector) team->GetCreatures(out);
}

CTeam* CRaid::TeamAt(int index) {
  if (!(index >= 0 && index < TeamCount())) EvAssertFailed("index >= 0 && index < TeamCount()", kSource, __LINE__);
  return mMemberVector[static_cast<size_t>(index)];
}

CTeam* CRaid::FindTeamOfMember(const CTeamMbr& member) {
  for (CTeam* team : mMemberVector)
    if (team->HasMember(member)) return team;
  return nullptr;
}

bool CRaid::SwapMember(uint64_t roleA, int teamIndex, uint64_t roleB) {
  // Searched by role id alone: a record holding only the role id would also
  // match any record whose object id is 0 or whose name is empty.
  auto byRole = [this](uint64_t role, CTeam** owner) -> CTeamMbr* {
    if (role == 0) return nullptr;
    for (CTeam* team : mMemberVector) {
      std::vector<CTeamMbr*> members;
      team->GetMembers(members, false);
      for (CTeamMbr* m : members)
        if (m->m_roleId == role) {
          *owner = team;
          return m;
        }
    }
    return nullptr;
  };
  CTeam* teamA = nullptr;
  CTeam* teamB = nullptr;
  CTeamMbr* foundA = byRole(roleA, &teamA);
  CTeamMbr* foundB = byRole(roleB, &teamB);
  if (!foundA) return false;
  const CTeamMbr a = *foundA;
  const bool haveB = foundB != nullptr;
  const CTeamMbr b = haveB ? *foundB : CTeamMbr();
  if (haveB && teamB == teamA) return false;
  CTeam* target = TeamAt(teamIndex);
  // Every member stays in exactly one team: a partner must stand in the
  // target team, and a move without one needs room there. Anything else
  // is refused with the raid unchanged.
  if (haveB && teamB != target) return false;
  if (!haveB && target != teamA && target->IsFull()) return false;
  teamA->RemoveMember(a);
  if (haveB) target->RemoveMember(b);
  if (target->AddMember(a) != TEAM_RESULT_OK) {
    if (haveB) target->AddMember(b);
    teamA->AddMember(a);
    return false;
  }
  if (haveB && teamA->AddMember(b) != TEAM_RESULT_OK) {
    target->RemoveMember(a);
    target->AddMember(b);
    teamA->AddMember(a);
    return false;
  }
  return true;
}

// ---- look-ups from a creature ----

int32_t GetTeamKindById(uint64_t roleId, CTeamBase** group) {
  CTeamBase* found = SlotGroup(FindByRole(roleId));
  if (group) *group = found;
  return found ? found->GetKind() : TEAM_KIND_NONE;
}

int32_t GetCreatureTeam(CGameCreature* creature, CTeamBase** group) {
  if (!creature) {
    if (group) *group = nullptr;
    return TEAM_KIND_NONE;
  }
  return GetTeamKindById(RoleOf(creature), group);
}

CTeamMbr TeamKeyOf(CGameCreature* creature) {
  CTeamMbr key;
  if (!creature) return key;
  key.m_roleId = RoleOf(creature);
  key.m_objectId = static_cast<uint32_t>(creature->GetObjectId());
  key.SetName(creature->GetData().m_name);
  return key;
}

CTeam* ResolveCreatureTeam(CGameCreature* creature, CTeamBase* group) {
  if (!creature || !group) return nullptr;
  if (group->GetKind() == TEAM_KIND_TEAM) return static_cast<CTeam*>(group);
  return static_cast<CRaid*>(group)->FindTeamOfMember(TeamKeyOf(creature));
}

int32_t GetTeamAttrib(CGameCreature* creature, int32_t key, CTeamBase* group) {
  if (!group) GetCreatureTeam(creature, &group);
  return group ? group->GetAttrib(key) : 0;
}

bool SetTeamAttrib(CGameCreature* creature, int32_t key, int32_t value, CTeamBase* group) {
  if (!group) GetCreatureTeam(creature, &group);
  if (!group) return false;
  group->SetAttrib(key, value);
  return true;
}

CGameCreature* GetTeamMasterCreature(CGameCreature* creature, CTeamBase* group) {
  if (!group) GetCreatureTeam(creature, &group);
  return group ? FindByRole(group->GetMasterRecord().m_roleId) : nullptr;
}

void CollectTeamMembers(CTeamBase* group, std::vector<CTeamMbr*>& out) {
  out.clear();
  if (group) group->GetMembers(out, false);
}
