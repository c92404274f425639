// The shared model of player groups: a team of at most 5 members and a raid
// of at most 4 teams, each able to write itself into a packet and read
// itself back, whole or as the members' changed fields. A creature finds its
// group through its data slot of the "team" game system. Member records are
// values: groups hold copies and callers build temporary records (by role
// id, by name, from a creature) to ask questions. A packet that promises
// more than it holds, or more members or teams than a group takes, is
// refused with a log line and the packet's error flag. Game thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CGameCreature;
class CBuffInstance;
namespace ev_base {
class EvMemPacket;
}

enum {
  MAX_TEAM_MEMBER_COUNT = 5,
  MAX_RAID_TEAM_COUNT = 4,
  TEAM_KIND_NONE = 0,
  TEAM_KIND_TEAM = 1,
  TEAM_KIND_RAID = 2,
  TEAM_ATTRIB_DIVIDE_MODE = 1,
  TEAM_ATTRIB_DIVIDE_LEVEL = 2,
};

// Change-mask bits: the field groups of a member that changed or travel.
enum : uint32_t {
  TEAM_MBR_POSITION = 0x1,
  TEAM_MBR_HP = 0x2,
  TEAM_MBR_MAX_HP = 0x4,
  TEAM_MBR_MP = 0x8,
  TEAM_MBR_MAX_MP = 0x10,
  TEAM_MBR_LEVEL = 0x20,
  TEAM_MBR_BUFFS = 0x40,
  TEAM_MBR_MODEL = 0x80,
  TEAM_MBR_INSTANCE_ID = 0x100,
  TEAM_MBR_INSTANCE_KIND = 0x200,
  TEAM_MBR_PARTY = 0x400,
  TEAM_MBR_ONLINE = 0x2000,
  TEAM_MBR_RANK = 0x4000,
  TEAM_MBR_INSTANCE_FLAG = 0x8000,
  TEAM_MBR_IDENTITY = 0x80000000u,
  TEAM_MBR_ALL = 0xFFFFFFFFu,
};

// Result codes of AddMember (of the team result-code space).
enum : uint32_t {
  TEAM_RESULT_OK = 0,
  TEAM_RESULT_FULL = 0x544D0002,
  TEAM_RESULT_ALREADY_IN = 0x544D0004,
};

struct STeamBuff {
  int32_t buffId = 0;
  uint8_t level = 1;
  uint8_t count = 255;
  int32_t timeLeft = -1;
  int32_t value = 0;
  int32_t param0 = 0;
  int32_t param1 = 0;
};

class CTeamData {
 public:
  virtual ~CTeamData() {}
  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }
  CTeamData* GetParent() const { return m_pParent; }
  void SetParent(CTeamData* parent) { m_pParent = parent; }

 protected:
  std::string m_name;
  CTeamData* m_pParent = nullptr;
};

class CTeamBase;

class CTeamMbr : public CTeamData {
 public:
  CTeamMbr() = default;
  CTeamMbr(const CTeamMbr& other) = default;
  CTeamMbr& operator=(const CTeamMbr& other) = default;
  ~CTeamMbr() override {}

  static CTeamMbr CTeamMbr_FromCreature(CGameCreature* creature);
  static CTeamMbr CTeamMbr_ById(uint64_t roleId);
  static CTeamMbr CTeamMbr_ByName(const std::string& name);
  static CTeamMbr CTeamMbr_ByObjectId(uint32_t objectId);

  // Refreshes from the member's creature, found by role id; the change mask
  // says what changed (pending setter changes merged in).
  void UpdateFromCreature();
  // Nothing for a zero mask.
  void WriteToPacket(ev_base::EvMemPacket& packet, uint32_t mask) const;
  // False (error flag, log line) when the record is cut short or lies.
  bool ReadFromPacket(ev_base::EvMemPacket& packet);
  // Copies the fields of the source's change mask (not the name, not the rank).
  void ApplyChanges(const CTeamMbr* source);
  // Same role id, or same object id, or same name.
  bool Matches(const CTeamMbr& other) const;

  uint64_t GetRoleId() const { return m_roleId; }
  bool HasRoleId() const { return m_roleId != 0; }
  bool IsOnline() const { return m_bOnline; }
  void SetInstanceFlag(bool value);
  bool GetInstanceFlag() const { return m_bInstanceFlag; }
  // The group of the member's creature, when online and in the world.
  CTeamBase* GetTeam() const;
  void SetCreatureTeam(CTeamBase* group) const;
  void SetTeam(CTeamBase* group) const { SetCreatureTeam(group); }
  CGameCreature* FindCreature() const;
  // The member's user in the game world, by its database id.
  CGameCreature* GetCreature() const { return FindCreature(); }

  uint64_t m_roleId = 0;
  uint32_t m_objectId = 0;
  uint32_t m_changeMask = 0;
  uint32_t m_pendingMask = 0;
  uint8_t m_party = 6;
  int32_t m_maxHp = 0;
  int32_t m_hp = 0;
  int32_t m_maxMp = 0;
  int32_t m_mp = 0;
  int16_t m_level = 0;
  uint16_t m_modelId = 0;
  uint16_t m_instanceKind = 0;
  int32_t m_x = 0, m_y = 0;
  std::vector<STeamBuff> m_buffs;
  int32_t m_instanceId = 0;
  uint8_t m_rank = 0;
  bool m_bOnline = true;
  bool m_bInstanceFlag = false;
};

class CTeamBase : public CTeamData {
 public:
  CTeamBase();
  ~CTeamBase() override;

  virtual void WriteTo(ev_base::EvMemPacket& packet) = 0;
  virtual bool ReadFrom(ev_base::EvMemPacket& packet) = 0;
  virtual bool HasMember(const CTeamMbr& member) = 0;
  virtual bool RemoveMember(const CTeamMbr& member) = 0;
  virtual uint32_t AddMember(const CTeamMbr& member) = 0;
  virtual bool IsEmpty() = 0;
  virtual bool IsFull() = 0;
  virtual void Clear() = 0;
  virtual int MemberCount() = 0;
  virtual int OnlineCount() = 0;
  virtual int ConfirmedCount() = 0;
  virtual CTeamMbr* FindMember(const CTeamMbr& member) = 0;
  virtual void GetMembers(std::vector<CTeamMbr*>& out, bool inWorld) = 0;
  virtual void GetCreatures(std::vector<CGameCreature*>& out) = 0;

  bool IsMaster(const CTeamMbr& member) const { return m_master.Matches(member); }
  void GetMaster(CTeamMbr& out) const { out = m_master; }
  const CTeamMbr& GetMasterRecord() const { return m_master; }
  int32_t GetAttrib(int32_t key) const;
  void SetAttrib(int32_t key, int32_t value) { m_attribs[key] = value; }
  bool GetAutoTeam() const { return m_bAutoTeam; }
  void SetAutoTeam(bool on) { m_bAutoTeam = on; }
  uint32_t GetTeamId() const { return m_teamId; }
  void SetTeamId(uint32_t id) { m_teamId = id; }
  int32_t GetKind() const { return m_kind; }

  std::string ChangeMaster(const std::string& name);
  std::string PickNewMaster();
  std::string ElevateCaptain(const char* masterName, const char* newName);
  void RefreshAllMembers();
  void WriteChanges(ev_base::EvMemPacket& packet, uint32_t mask);
  bool ReadChanges(ev_base::EvMemPacket& packet);
  // The server's member update: the changed members merged in.
  bool ReadMembersInfo(ev_base::EvMemPacket& packet) { return ReadChanges(packet); }

  std::map<int32_t, int32_t> m_extraValues;
  std::map<int32_t, int32_t> m_attribs;

 protected:
  void WriteHeader(ev_base::EvMemPacket& packet);
  bool ReadHeader(ev_base::EvMemPacket& packet);

  uint32_t m_teamId;
  int32_t m_kind = 0;
  bool m_bAutoTeam = false;
  CTeamMbr m_master;
};

class CRaid;

class CTeam : public CTeamBase {
 public:
  CTeam();
  explicit CTeam(CRaid* raid);
  explicit CTeam(const CTeamMbr& member);
  // A new team of the member, who is its master.
  static CTeam* CTeam_FromMember(const CTeamMbr& member) { return new CTeam(member); }
  ~CTeam() override;

  void WriteTo(ev_base::EvMemPacket& packet) override;
  bool ReadFrom(ev_base::EvMemPacket& packet) override;
  bool HasMember(const CTeamMbr& member) override { return FindMember(member) != nullptr; }
  bool RemoveMember(const CTeamMbr& member) override;
  uint32_t AddMember(const CTeamMbr& member) override;
  bool IsEmpty() override { return m_members.empty(); }
  bool IsFull() override { return m_members.size() >= MAX_TEAM_MEMBER_COUNT; }
  void Clear() override;
  int MemberCount() override { return static_cast<int>(m_members.size()); }
  int OnlineCount() override;
  int ConfirmedCount() override;
  CTeamMbr* FindMember(const CTeamMbr& member) override;
  void GetMembers(std::vector<CTeamMbr*>& out, bool inWorld) override;
  void GetCreatures(std::vector<CGameCreature*>& out) override;

  int Size() const { return static_cast<int>(m_members.size()); }
  CTeamMbr& MemberAt(int index);
  bool MoveMemberToFront(const CTeamMbr& member);

 private:
  std::vector<CTeamMbr> m_members;
};

class CRaid : public CTeamBase {
 public:
  CRaid();
  explicit CRaid(CTeam* team);  // takes the team
  static CRaid* CRaid_FromTeam(CTeam* team) { return new CRaid(team); }
  ~CRaid() override;

  void WriteTo(ev_base::EvMemPacket& packet) override;
  bool ReadFrom(ev_base::EvMemPacket& packet) override;
  bool HasMember(const CTeamMbr& member) override { return FindMember(member) != nullptr; }
  bool RemoveMember(const CTeamMbr& member) override;
  uint32_t AddMember(const CTeamMbr& member) override;
  bool IsEmpty() override { return mMemberVector.empty(); }
  bool IsFull() override;
  void Clear() override;
  int MemberCount() override;
  int OnlineCount() override;
  int ConfirmedCount() override;
  CTeamMbr* FindMember(const CTeamMbr& member) override;
  void GetMembers(std::vector<CTeamMbr*>& out, bool inWorld) override;
  void GetCreatures(std::vector<CGameCreature*>& out) override;

  int TeamCount() const { return static_cast<int>(mMemberVector.size()); }
  CTeam* TeamAt(int index);
  CTeam* FindTeamOfMember(const CTeamMbr& member);
  bool SwapMember(uint64_t roleA, int teamIndex, uint64_t roleB);
  // Appends a team made for the raid (the raid owns it).
  void AppendTeam(CTeam* team);

  std::vector<CTeam*> mMemberVector;  // owned
};

// ---- look-ups from a creature ----
int32_t GetTeamKindById(uint64_t roleId, CTeamBase** group);
int32_t GetCreatureTeam(CGameCreature* creature, CTeamBase** group);
// The team that holds the creature: the group itself, or its raid's team.
CTeam* ResolveCreatureTeam(CGameCreature* creature, CTeamBase* group);
int32_t GetTeamAttrib(CGameCreature* creature, int32_t key, CTeamBase* group);
bool SetTeamAttrib(CGameCreature* creature, int32_t key, int32_t value, CTeamBase* group);
CGameCreature* GetTeamMasterCreature(CGameCreature* creature, CTeamBase* group);
// The team leader's user creature, found by the leader's database id.
inline CGameCreature* GetTeamLeaderUser(CGameCreature* creature, CTeamBase* group) {
  return GetTeamMasterCreature(creature, group);
}
// A record that matches the creature's member entry: its role id, object
// id and name, nothing else read from it.
CTeamMbr TeamKeyOf(CGameCreature* creature);
// Clears the list and fills it with every member of the group (none given:
// stays empty).
void CollectTeamMembers(CTeamBase* group, std::vector<CTeamMbr*>& out);
// The "team" system's data slot id, looked up by name until found (a miss
// is never kept); -1 without one.
int32_t GetTeamSystemSlot();
// Forgets the found slot (a test that replaces the system manager).
void ResetTeamSystemSlot();
