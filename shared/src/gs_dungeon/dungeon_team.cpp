#include "shared/gs_dungeon/dungeon_team.h"

#include <cstring>
#include <memory>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_dungeon/dungeon_events.h"
#include "shared/gs_dungeon/gs_dungeon.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;

namespace {

void TeamFire(const EvEvent& ev, int count, const EvArg* args) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (broadcast && broadcast->IsInitialized()) broadcast->BroadcastEventArgs(&ev, count, args);
}

// The four work packets of saving, made on first use and kept.
EvMemPacket& WorkPacket(int index) {
  static EvMemPacket* packets[4] = {};
  if (!packets[index]) packets[index] = new EvMemPacket(8192, 512);
  packets[index]->BeginWrite();
  return *packets[index];
}

void SetSavedPacket(EvDict& record, const char* key, const EvMemPacket& packet) {
  std::vector<uint8_t> bytes(static_cast<size_t>(packet.GetSaveSize()) + 16);
  int size = static_cast<int>(bytes.size());
  if (!packet.SaveToBuffer(bytes.data(), &size)) size = 0;
  record.GetOrAdd(key)->SetBufferBytes(bytes.data(), size);
}

// A non-empty byte-buffer value as a packet for reading (null when there is
// none); a saved form that does not load gives an empty packet with its
// error flag set.
std::unique_ptr<EvMemPacket> LoadSavedPacket(const EvDict& record, const char* key) {
  const EvDictValue* value = record.Find(key);
  const void* data = nullptr;
  int size = 0;
  if (!value || !value->GetBuffer(&data, &size) || size <= 0) return nullptr;
  return std::unique_ptr<EvMemPacket>(new EvMemPacket(data, size));
}

int64_t DictInt64(const EvDict& record, const char* key) {
  const EvDictValue* value = record.Find(key);
  if (!value) return 0;
  switch (value->m_iType) {
    case ev_base::EVDICT_INT64: return value->m_data.i64;
    case ev_base::EVDICT_INT: return value->m_data.i;
    case ev_base::EVDICT_FLOAT: {
      const float f = value->m_data.f;
      // Truncated; what no 64-bit integer holds reads as 0.
      return f == f && f > -9.2e18f && f < 9.2e18f ? static_cast<int64_t>(f) : 0;
    }
    default: return 0;
  }
}

void SetInt(EvDict& record, const char* key, int32_t value) {
  EvDictValue* v = record.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = value;
}
void SetInt64(EvDict& record, const char* key, int64_t value) {
  EvDictValue* v = record.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = value;
}
void SetBool(EvDict& record, const char* key, bool value) {
  EvDictValue* v = record.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_BOOL;
  v->m_data.b = value ? 1 : 0;
}
void SetText(EvDict& record, const char* key, const std::string& text) {
  record.GetOrAdd(key)->AllocString(text.c_str());
}

}  // namespace

// ---- network forms -----------------------------------------------------------------------

bool SDungeonTeamMember::Serialize(EvMemPacket& packet) {
  packet.SerializeValue(roleId);
  packet.SerializeStdString(name);
  packet.SerializeValue(pvpScore);
  packet.SerializeValue(pveScore);
  packet.SerializeValue(level);
  packet.SerializeValue(online);
  packet.SerializeValue(party);
  packet.SerializeValue(official);
  packet.SerializeValue(joinState);
  packet.SerializeValue(battles);
  return !packet.IsError();
}

bool SDungeonTeamRankEntry::Serialize(EvMemPacket& packet) {
  packet.SerializeStdString(teamName);
  packet.SerializeStdString(leaderName);
  packet.SerializeValue(score);
  packet.SerializeValue(averageLevel);
  return !packet.IsError();
}

// ---- the team ----------------------------------------------------------------------------

CDungeonTeam::CDungeonTeam()
    : m_teamId(0),
      m_createTime(0),
      m_touchTime(0),
      m_leader(0),
      m_pvpCount(0),
      m_pveCount(0),
      m_pvpScore(0),
      m_pveScore(0),
      m_pvpRank(0),
      m_pveRank(0),
      m_joinCountTime(0),
      m_bChanged(false) {}

CDungeonTeam::~CDungeonTeam() { DeleteAllMembers(); }

void CDungeonTeam::DeleteAllMembers() {
  for (auto& entry : m_members) delete entry.second;
  m_members.clear();
  m_order.clear();
}

SDungeonTeamMember* CDungeonTeam::FindMember(int64_t roleId) const {
  auto it = m_members.find(roleId);
  return it == m_members.end() ? nullptr : it->second;
}

SDungeonTeamMember* CDungeonTeam::FindMemberByName(const char* name) const {
  if (!name) return nullptr;
  for (int64_t roleId : m_order) {
    SDungeonTeamMember* member = m_members.at(roleId);
    if (member->name == name) return member;
  }
  return nullptr;
}

void CDungeonTeam::Enter(SDungeonTeamMember* record) {
  record->team = this;
  auto it = m_members.find(record->roleId);
  if (it != m_members.end()) {
    if (it->second != record) delete it->second;
    it->second = record;
    return;
  }
  m_members[record->roleId] = record;
  m_order.push_back(record->roleId);
}

bool CDungeonTeam::CanAddMember(const SDungeonTeamMember* record) {
  m_strLastError.clear();
  if (GetMemberCount() >= GetDungeonTeamMaxMemberCount()) {
    m_strLastError = LanFind("dteam_add_err_full");
    return false;
  }
  if (record && FindMember(record->roleId)) {
    m_strLastError = LanFind("dteam_add_err_alreadyin");
    return false;
  }
  return true;
}

SDungeonTeamMember* CDungeonTeam::AddUser(CGameCreature* creature, bool check) {
  m_strLastError.clear();
  if (!creature || !creature->IsUser()) return nullptr;
  CGameUser* user = static_cast<CGameUser*>(creature);
  SDungeonTeamMember* record = new SDungeonTeamMember();
  record->roleId = user->m_dbid;
  record->name = user->GetData().m_name;
  record->pvpScore = user->m_dscorePvp;
  record->pveScore = user->m_dscorePve;
  record->party = user->GetData().m_party;
  record->level = static_cast<uint8_t>(user->GetData().m_level);
  record->official = DUNGEON_OFFICIAL_MEMBER;
  record->online = 1;
  SDungeonTeamMember* added = AddMember(record, check);
  if (!added && record->roleId == 0) delete record;
  return added;
}

SDungeonTeamMember* CDungeonTeam::AddMember(SDungeonTeamMember* record, bool check) {
  if (!record || record->roleId == 0) return nullptr;
  if (check && !CanAddMember(record)) {
    delete record;
    return nullptr;
  }
  Enter(record);
  const EvArg args[] = {EvArg('p', static_cast<const void*>(this)), EvArg('p', static_cast<const void*>(record))};
  TeamFire(g_evDungeonTeamUserJoined, 2, args);
  return record;
}

void CDungeonTeam::RemoveMember(int64_t roleId, uint8_t reason) {
  auto it = m_members.find(roleId);
  if (it == m_members.end()) return;
  delete it->second;
  m_members.erase(it);
  for (auto o = m_order.begin(); o != m_order.end(); ++o) {
    if (*o == roleId) {
      m_order.erase(o);
      break;
    }
  }
  const EvArg args[] = {EvArg('p', static_cast<const void*>(this)), EvArg('I', static_cast<const void*>(&roleId)),
                        EvArg('c', static_cast<int32_t>(reason))};
  TeamFire(g_evDungeonTeamUserLeft, 3, args);
}

bool CDungeonTeam::CanManageMember(const SDungeonTeamMember* acting, const SDungeonTeamMember* target) {
  m_strLastError.clear();
  if (!acting || !target) return false;
  if (acting == target || acting->official < target->official || acting->official <= 9) {
    m_strLastError = LanFind("dteam_error1");
    return false;
  }
  return true;
}

void CDungeonTeam::ScoreChanged() {
  m_bChanged = true;
  const EvArg args[] = {EvArg('p', static_cast<const void*>(this))};
  TeamFire(g_evDungeonTeamAttribDataChanged, 1, args);
}

namespace {
// The score comparisons are unsigned.
int32_t Added(int32_t score, int32_t amount) {
  const uint64_t sum = static_cast<uint64_t>(static_cast<uint32_t>(score)) + static_cast<uint32_t>(amount);
  return sum > static_cast<uint64_t>(DUNGEON_SCORE_CAP) ? DUNGEON_SCORE_CAP : static_cast<int32_t>(sum);
}
int32_t Subtracted(int32_t score, int32_t amount) {
  return static_cast<uint32_t>(score) < static_cast<uint32_t>(amount)
             ? 0
             : static_cast<int32_t>(static_cast<uint32_t>(score) - static_cast<uint32_t>(amount));
}
int32_t TeamCapped(int32_t value) {
  return static_cast<uint32_t>(value) > static_cast<uint32_t>(DUNGEON_SCORE_CAP) ? DUNGEON_SCORE_CAP : value;
}
}  // namespace

void CDungeonTeam::AddPvpScore(int32_t amount) {
  if (amount == 0) return;
  m_pvpScore = Added(m_pvpScore, amount);
  ScoreChanged();
}
void CDungeonTeam::AddPveScore(int32_t amount) {
  if (amount == 0) return;
  m_pveScore = Added(m_pveScore, amount);
  ScoreChanged();
}
void CDungeonTeam::SubPvpScore(int32_t amount) {
  if (amount == 0) return;
  m_pvpScore = Subtracted(m_pvpScore, amount);
  ScoreChanged();
}
void CDungeonTeam::SubPveScore(int32_t amount) {
  if (amount == 0) return;
  m_pveScore = Subtracted(m_pveScore, amount);
  ScoreChanged();
}
void CDungeonTeam::SetPvpScore(int32_t value) {
  if (value == m_pvpScore) return;
  m_pvpScore = TeamCapped(value);
  ScoreChanged();
}
void CDungeonTeam::SetPveScore(int32_t value) {
  if (value == m_pveScore) return;
  m_pveScore = TeamCapped(value);
  ScoreChanged();
}

void CDungeonTeam::IncJoinCount(int32_t key) {
  ++m_joinCounts[key];
  m_joinCountTime = static_cast<int32_t>(EvNowTime);
  m_bChanged = true;
}

uint16_t CDungeonTeam::GetJoinCount(int32_t key) const {
  auto it = m_joinCounts.find(key);
  return it == m_joinCounts.end() ? 0 : it->second;
}

int32_t CDungeonTeam::CountOnline() const {
  int32_t count = 0;
  for (const auto& entry : m_members) count += entry.second->online ? 1 : 0;
  return count;
}

int32_t CDungeonTeam::GetAverageLevel() const {
  if (m_members.empty()) return 0;
  int32_t sum = 0;
  for (const auto& entry : m_members) sum += entry.second->level;
  return sum / static_cast<int32_t>(m_members.size());
}

int32_t CDungeonTeam::CollectJoiners(std::vector<int64_t>& roleIds) const {
  int32_t count = 0;
  for (int64_t roleId : m_order) {
    if (m_members.at(roleId)->joinState) {
      roleIds.push_back(roleId);
      ++count;
    }
  }
  return count;
}

float CDungeonTeam::GetMemberJoinRate(const SDungeonTeamMember* member) const {
  const int64_t sum = static_cast<int64_t>(m_pvpCount) + m_pveCount;
  if (!member || sum == 0) return 0.0f;
  const float rate = static_cast<float>(member->battles) / static_cast<float>(sum);
  return rate > 1.0f ? 1.0f : rate;
}

bool CDungeonTeam::Serialize(EvMemPacket& packet) {
  packet.SerializeValue(m_teamId);
  packet.SerializeStdString(m_name);
  packet.SerializeValue(m_leader);
  SerializeAttrib(packet);
  if (Reading(packet)) {
    DeleteAllMembers();
    uint16_t count = 0;
    packet.SerializeValue(count);
    // Each member form is at least 20 bytes: a count that the bytes left
    // cannot hold stops at the first member that does not read.
    for (uint16_t i = 0; i < count && !packet.IsError(); ++i) {
      SDungeonTeamMember* member = new SDungeonTeamMember();
      if (!member->Serialize(packet)) {
        delete member;
        break;
      }
      Enter(member);
    }
  } else {
    uint16_t count = static_cast<uint16_t>(m_order.size());
    packet.SerializeValue(count);
    for (int64_t roleId : m_order) m_members.at(roleId)->Serialize(packet);
  }
  return !packet.IsError();
}

bool CDungeonTeam::SerializeAttrib(EvMemPacket& packet) {
  packet.SerializeValue(m_pvpCount);
  packet.SerializeValue(m_pveCount);
  packet.SerializeValue(m_pvpScore);
  packet.SerializeValue(m_pveScore);
  packet.SerializeValue(m_pvpRank);
  packet.SerializeValue(m_pveRank);
  return !packet.IsError();
}

// ---- database records --------------------------------------------------------------------

bool CDungeonTeam::_SerializeDatabase_Member(EvMemPacket& packet) {
  if (packet.GetMode() != EvMemPacket::MODE_WRITE) return false;
  uint16_t count = static_cast<uint16_t>(m_order.size());
  packet.SerializeValue(count);
  for (int64_t roleId : m_order) packet.SerializeValue(roleId);
  return !packet.IsError();
}

bool CDungeonTeam::_SerializeDatabase_MemberData(EvMemPacket& packet) {
  if (packet.GetMode() != EvMemPacket::MODE_WRITE) return false;
  uint8_t version = 1;
  uint16_t count = static_cast<uint16_t>(m_order.size());
  packet.SerializeValue(version);
  packet.SerializeValue(count);
  for (int64_t roleId : m_order) {
    SDungeonTeamMember* m = m_members.at(roleId);
    packet.WriteString(m->name.c_str());
    uint32_t reserved = 0;
    packet.SerializeValue(reserved);
    packet.SerializeValue(m->level);
    packet.SerializeValue(m->party);
    packet.SerializeValue(m->official);
    packet.SerializeValue(m->battles);
  }
  return !packet.IsError();
}

bool CDungeonTeam::_LoadDatabase_Member(EvMemPacket& packet, std::vector<int64_t>& roleIds) {
  roleIds.clear();
  uint16_t count = 0;
  packet.SerializeValue(count);
  if (packet.IsError() || count < 1 || count > DUNGEON_TEAM_RECORD_MAX_MEMBERS) return false;
  for (uint16_t i = 0; i < count; ++i) {
    int64_t roleId = 0;
    packet.SerializeValue(roleId);
    if (packet.IsError()) return false;
    roleIds.push_back(roleId);
  }
  return true;
}

bool CDungeonTeam::_LoadDatabase_MemberData(EvMemPacket& packet, std::vector<SDungeonTeamMember>& records) {
  records.clear();
  uint8_t version = 0;
  packet.SerializeValue(version);
  if (packet.IsError()) return false;
  if (version != 1) return true;
  uint16_t count = 0;
  packet.SerializeValue(count);
  if (packet.IsError() || count < 1 || count > DUNGEON_TEAM_RECORD_MAX_MEMBERS) return false;
  for (uint16_t i = 0; i < count; ++i) {
    SDungeonTeamMember record;
    const char* name = nullptr;
    if (!packet.ReadString(&name)) return false;
    record.name = name ? name : "";
    uint32_t reserved = 0;
    packet.SerializeValue(reserved);
    packet.SerializeValue(record.level);
    packet.SerializeValue(record.party);
    packet.SerializeValue(record.official);
    packet.SerializeValue(record.battles);
    if (packet.IsError()) return false;
    records.push_back(record);
  }
  return true;
}

bool CDungeonTeam::Save(EvDict* record) {
  if (!record) return false;
  ev_base::EvLog* log = RootLog();
  EvMemPacket& members = WorkPacket(0);
  if (!_SerializeDatabase_Member(members)) {
    if (log) log->Error("[CDungeonTeam::Save] _SerializeDatabase_Member Error!\n");
    return false;
  }
  EvMemPacket& memberData = WorkPacket(1);
  if (!_SerializeDatabase_MemberData(memberData)) {
    if (log) log->Error("[CDungeonTeam::Save] _SerializeDatabase_MemberData Error!\n");
    return false;
  }
  EvMemPacket& scores = WorkPacket(2);
  uint16_t count = static_cast<uint16_t>(m_scores.size());
  scores.SerializeValue(count);
  for (auto& entry : m_scores) {
    int32_t key = entry.first, value = entry.second;
    scores.SerializeValue(key);
    scores.SerializeValue(value);
  }
  EvMemPacket& joins = WorkPacket(3);
  count = static_cast<uint16_t>(m_joinCounts.size());
  joins.SerializeValue(count);
  for (auto& entry : m_joinCounts) {
    int32_t key = entry.first;
    uint16_t value = entry.second;
    joins.SerializeValue(key);
    joins.SerializeValue(value);
  }
  SetBool(*record, "deleted", false);
  SetInt64(*record, "dbid", m_teamId);
  SetInt(*record, "createtime", m_createTime);
  SetInt(*record, "touchtime", m_touchTime);
  SetText(*record, "name", m_name);
  SetInt64(*record, "boss", m_leader);
  SetSavedPacket(*record, "member", members);
  SetSavedPacket(*record, "memberdata", memberData);
  SetSavedPacket(*record, "scores", scores);
  SetInt(*record, "pvpcount", m_pvpCount);
  SetInt(*record, "pvecount", m_pveCount);
  SetInt(*record, "pvpscore", m_pvpScore);
  SetInt(*record, "pvescore", m_pveScore);
  SetInt(*record, "pvprank", m_pvpRank);
  SetInt(*record, "pverank", m_pveRank);
  SetInt(*record, "joinlimittime", m_joinCountTime);
  SetSavedPacket(*record, "joinlimit", joins);
  return true;
}

bool CDungeonTeam::Load(EvDict* record) {
  if (!record) return false;
  ev_base::EvLog* log = RootLog();
  m_teamId = DictInt64(*record, "dbid");
  m_leader = DictInt64(*record, "boss");
  m_name = record->GetString("name", "");
  m_createTime = record->GetInt("createtime", 0);
  m_touchTime = record->GetInt("touchtime", 0);
  m_pvpCount = record->GetInt("pvpcount", 0);
  m_pveCount = record->GetInt("pvecount", 0);
  m_pvpScore = record->GetInt("pvpscore", 0);
  m_pveScore = record->GetInt("pvescore", 0);
  m_pvpRank = record->GetInt("pvprank", 0);
  m_pveRank = record->GetInt("pverank", 0);
  m_joinCountTime = record->GetInt("joinlimittime", 0);

  std::vector<int64_t> roleIds;
  std::unique_ptr<EvMemPacket> packet = LoadSavedPacket(*record, "member");
  if (!packet) return false;
  if (!_LoadDatabase_Member(*packet, roleIds)) {
    if (log) log->Error("[CDungeonTeam::Load] _LoadDatabase_Member Error!\n");
    return false;
  }
  std::vector<SDungeonTeamMember> records;
  packet = LoadSavedPacket(*record, "memberdata");
  if (!packet) return false;
  if (!_LoadDatabase_MemberData(*packet, records)) {
    if (log) log->Error("[CDungeonTeam::Load] _LoadDatabase_MemberData Error!\n");
    return false;
  }
  if (roleIds.size() != records.size()) {
    if (log)
      log->Error("[CDungeonTeam::Load] memberSize Error! (size1 = %d, size2 = %d) \n", static_cast<int>(roleIds.size()),
                 static_cast<int>(records.size()));
    return false;
  }
  for (size_t i = 0; i < roleIds.size(); ++i) {
    SDungeonTeamMember* member = new SDungeonTeamMember();
    member->name = records[i].name;
    member->level = records[i].level;
    member->party = records[i].party;
    member->official = records[i].official;
    member->battles = records[i].battles;
    member->roleId = roleIds[i];
    Enter(member);
  }
  m_joinCounts.clear();
  packet = LoadSavedPacket(*record, "joinlimit");
  if (!packet) return true;
  uint16_t count = 0;
  packet->SerializeValue(count);
  for (uint16_t i = 0; i < count && !packet->IsError(); ++i) {
    int32_t key = 0;
    uint16_t value = 0;
    packet->SerializeValue(key);
    packet->SerializeValue(value);
    if (!packet->IsError()) m_joinCounts[key] = value;
  }
  return !packet->IsError();
}

bool SerializeDungeonTeamRankList(EvMemPacket& packet, std::vector<SDungeonTeamRankEntry>& list) {
  if (Reading(packet)) {
    list.clear();
    uint16_t count = 0;
    packet.SerializeValue(count);
    for (uint16_t i = 0; i < count && !packet.IsError(); ++i) {
      SDungeonTeamRankEntry entry;
      if (entry.Serialize(packet)) list.push_back(entry);
    }
  } else {
    uint16_t count = static_cast<uint16_t>(list.size() > 0xFFFF ? 0xFFFF : list.size());
    packet.SerializeValue(count);
    for (uint16_t i = 0; i < count; ++i) list[i].Serialize(packet);
  }
  return !packet.IsError();
}

int32_t DungeonTeamLevelFromScore(int32_t score) {
  if (score <= DUNGEON_LEVEL_BASE_SCORE) return 1;
  return (score - DUNGEON_LEVEL_BASE_SCORE) / DUNGEON_LEVEL_STEP + 1;
}

std::string GetDungeonTeamOfficialName(int32_t official) {
  switch (official) {
    case DUNGEON_OFFICIAL_MEMBER: return LanFind("dteam_official_mass");
    case DUNGEON_OFFICIAL_SUBLEADER: return LanFind("dteam_official_subleader");
    case DUNGEON_OFFICIAL_LEADER: return LanFind("dteam_official_leader");
    default: return "";
  }
}
