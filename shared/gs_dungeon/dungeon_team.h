// Dungeon teams: standing squads that enter dungeons together and collect
// PvP and PvE scores. A team owns its member records; members carry an
// official rank (0 member, 10 sub-leader, 20 leader) that governs who may
// manage whom. The server owns the teams: the client builds copies from the
// server's team events (the network forms) and the server keeps them as
// dictionary records (Save and Load).
//
// Failure rule: refused checks leave a localised text in the team's last
// error; a network form or record that is cut short, counts more members
// than it holds or lies about its sizes reads as false with what was read so
// far kept, never past the bytes present.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base
class CGameCreature;
class CDungeonTeam;

enum : int32_t {
  DUNGEON_SCORE_CAP = 249999999,
  DUNGEON_LEVEL_BASE_SCORE = 1000,
  DUNGEON_LEVEL_STEP = 500,
  DUNGEON_OFFICIAL_MEMBER = 0,
  DUNGEON_OFFICIAL_SUBLEADER = 10,
  DUNGEON_OFFICIAL_LEADER = 20,
  // A stored member list holds 1 to this many members.
  DUNGEON_TEAM_RECORD_MAX_MEMBERS = 999,
  DUNGEON_TEAM_DESTROY_DELAY = 600,
};

struct SDungeonTeamMember {
  bool Serialize(ev_base::EvMemPacket& packet);

  int64_t roleId = 0;
  std::string name;
  int32_t pvpScore = 0;
  int32_t pveScore = 0;
  uint8_t online = 0;
  uint8_t level = 0;
  uint8_t party = 0;
  uint8_t official = 0;
  uint8_t joinState = 0;
  uint16_t battles = 0;
  CDungeonTeam* team = nullptr;
};

struct SDungeonTeamRankEntry {
  bool Serialize(ev_base::EvMemPacket& packet);

  int64_t value = 0;  // not transmitted
  std::string teamName;
  std::string leaderName;
  int32_t score = 0;
  uint8_t averageLevel = 0;
};

class CDungeonTeam {
 public:
  CDungeonTeam();
  ~CDungeonTeam();
  CDungeonTeam(const CDungeonTeam&) = delete;
  CDungeonTeam& operator=(const CDungeonTeam&) = delete;

  SDungeonTeamMember* FindMember(int64_t roleId) const;
  SDungeonTeamMember* FindMemberByName(const char* name) const;
  bool CanAddMember(const SDungeonTeamMember* record);
  SDungeonTeamMember* AddUser(CGameCreature* user, bool check);
  // Takes the record; null when it was refused (and deleted) or has no role id
  // (then it stays with the caller).
  SDungeonTeamMember* AddMember(SDungeonTeamMember* record, bool check);
  void RemoveMember(int64_t roleId, uint8_t reason);
  bool CanManageMember(const SDungeonTeamMember* acting, const SDungeonTeamMember* target);

  void AddPvpScore(int32_t amount);
  void AddPveScore(int32_t amount);
  void SubPvpScore(int32_t amount);
  void SubPveScore(int32_t amount);
  void SetPvpScore(int32_t value);
  void SetPveScore(int32_t value);

  void IncJoinCount(int32_t key);
  uint16_t GetJoinCount(int32_t key) const;
  int32_t CountOnline() const;
  int32_t GetAverageLevel() const;
  int32_t CollectJoiners(std::vector<int64_t>& roleIds) const;
  float GetMemberJoinRate(const SDungeonTeamMember* member) const;

  bool Serialize(ev_base::EvMemPacket& packet);
  bool SerializeAttrib(ev_base::EvMemPacket& packet);

  bool Save(ev_base::EvDict* record);
  bool Load(ev_base::EvDict* record);
  bool _SerializeDatabase_Member(ev_base::EvMemPacket& packet);
  bool _SerializeDatabase_MemberData(ev_base::EvMemPacket& packet);
  static bool _LoadDatabase_Member(ev_base::EvMemPacket& packet, std::vector<int64_t>& roleIds);
  static bool _LoadDatabase_MemberData(ev_base::EvMemPacket& packet, std::vector<SDungeonTeamMember>& records);

  const std::string& GetLastError() const { return m_strLastError; }
  // The members in their order (role ids in the order they joined).
  const std::vector<int64_t>& GetMemberOrder() const { return m_order; }
  int32_t GetMemberCount() const { return static_cast<int32_t>(m_order.size()); }
  void DeleteAllMembers();

  int64_t m_teamId;
  int32_t m_createTime;
  int32_t m_touchTime;
  std::string m_name;
  int64_t m_leader;
  int32_t m_pvpCount;
  int32_t m_pveCount;
  int32_t m_pvpScore;
  int32_t m_pveScore;
  int32_t m_pvpRank;
  int32_t m_pveRank;
  std::unordered_map<int32_t, int32_t> m_scores;
  std::unordered_map<int32_t, uint16_t> m_joinCounts;
  int32_t m_joinCountTime;
  std::string m_strLastError;
  bool m_bChanged;

 private:
  // Enters the record under its role id, replacing one of the same id.
  void Enter(SDungeonTeamMember* record);
  void ScoreChanged();

  std::unordered_map<int64_t, SDungeonTeamMember*> m_members;  // owned
  std::vector<int64_t> m_order;
};

// The rank list of "sev_dungeon_team_rank_data": a 16-bit count and that many
// rows. Reading replaces the list and stops at the first row the bytes do not
// hold (false then), so a lying count never reads past the packet.
bool SerializeDungeonTeamRankList(ev_base::EvMemPacket& packet, std::vector<SDungeonTeamRankEntry>& list);

int32_t DungeonTeamLevelFromScore(int32_t score);
std::string GetDungeonTeamOfficialName(int32_t official);
