// A guild pet (guild spirit): the NPC a guild keeps, fed by its members and
// led by one of them at a time. The guild holds its records by value; the
// guild client keeps one more for the pet page, refilled from the network.
//
// Failure rule: the readers refuse a count the bytes cannot hold (the
// packet's error flag is raised) and a stored record without one of its
// binary values (the scalar fields read so far stay); refusals of a lead
// take-over are told to the user by chat text only where the rules say so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base
class CGameCreature;

// The guild pet's energy maximum; no setting changes it.
constexpr int32_t GUILD_PET_MAX_ENERGY = 10000;
// At or below this the pet sleeps and nobody may take its lead.
constexpr int32_t GUILD_PET_SLEEP_ENERGY = GUILD_PET_MAX_ENERGY / 10;
// At or above this a sleeping pet wakes again.
constexpr int32_t GUILD_PET_WAKE_ENERGY = static_cast<int32_t>(GUILD_PET_MAX_ENERGY * 0.9);

struct SGuildPetFeeder {
  uint64_t roleId = 0;
  std::string name;
  int32_t amount = 0;
};

class CGuildPetInfo {
 public:
  enum { MAX_TENANTS = 2, TENANT_POOL = 20 };

  CGuildPetInfo() = default;
  CGuildPetInfo(const CGuildPetInfo&) = default;
  CGuildPetInfo& operator=(const CGuildPetInfo&) = default;
  virtual ~CGuildPetInfo() = default;

  // The stored record (server side). Asserts on a null record.
  bool SerializeRecord(ev_base::EvDict* pDict, bool loading);
  // The network form; one code reads and writes. Asserts on a null packet;
  // true when the packet's error flag is clear.
  bool Serialize(ev_base::EvMemPacket* pak);

  bool FindFeeder(const CGameCreature* creature, SGuildPetFeeder& out) const;
  // The user's fed amount after adding this feed.
  int32_t AddFeed(const CGameCreature* user, int32_t amount);
  // Up to two names drawn (engine random) from the 20 largest feeders.
  void PickTenants();
  // Whether the user may become the pet's leader now.
  bool CanTakeLead(CGameCreature* user) const;

  // The pet's NPC creature in the world, or null.
  CGameCreature* GetNpc() const;
  // The experience of every finished level plus that of the present one.
  int32_t GetTotalExp() const;
  bool IsTenant(const CGameCreature* creature) const;
  // Switches the NPC's model by the spirit level (above 30 and above 50).
  void UpdateModel() const;

  uint64_t m_ownerGuild = 0;
  uint64_t m_leader = 0;
  std::string m_leaderName;
  std::vector<SGuildPetFeeder> m_feeders;
  std::vector<std::string> m_tenants;
  std::string m_displayName;
  uint64_t m_petIndex = 0;
  int32_t m_resId = 0;
  int32_t m_level = 1;
  int32_t m_exp = 0;
  int32_t m_energy = 0;
  int32_t m_food = 0;
  std::vector<int32_t> m_skills;
  uint8_t m_flag = 0;
  uint8_t m_deleted = 0;
  uint32_t m_npcId = 0;
};

// The hint of the pet panel about sacrificing a pet to the guild pet: empty
// when the sacrifice may go ahead. Target 0 means the team's leader.
std::string GetGuildPetHint(CGameCreature* user, uint32_t targetId);

// The "NEXT_LEV_TIME" of the guild-pet table's row for that level (seconds);
// -1 without the table or the row.
int32_t GetGuildPetLevelNeed(int32_t level);
