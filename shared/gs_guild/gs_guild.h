// The shared guild system, named "guild": the registry of guilds, their
// members, households and ranking, the per-level capacity lists of
// "config/guild.lua", the rule checks every guild request passes on both
// sides, the binary forms the guild travels and is stored in, and the guild
// territories with their banks. The class itself is abstract: the client
// builds CGsGuildClt.
//
// Failure rule: lookups answer null or -1; serialisers report failure only
// through the packet's error flag (and refuse counts the bytes cannot hold);
// a failed check changes nothing but a last-error text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/data/ev_dict.h"
#include "shared/gs_guild/guild_pet.h"
#include "shared/gs_item/item_bags.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base
class CGameCreature;
class CGameUser;
class CGuild;
class CGuildTerritory;
class CGameResTableSmallPet;
class EvLuaBase;
struct lua_State;

constexpr int32_t GUILD_MONEY_MAX = 2000000000;
constexpr int32_t GUILD_CONTRIBUTION_MAX = 2000000000;
enum {
  GUILD_NAME_MAX = 16,
  GUILD_HOUSEHOLD_NAME_MAX = 12,
  GUILD_TITLE_MAX = 16,
  GUILD_BULLETIN_MAX = 200,
};

// Official ranks; a larger value ranks higher.
enum {
  GUILD_OFFICIAL_NEWBIE = 0,
  GUILD_OFFICIAL_MASS = 1,
  GUILD_OFFICIAL_MANAGER = 2,
  GUILD_OFFICIAL_SENETOR = 3,
  GUILD_OFFICIAL_LEADER = 4,
};

class CGuildMember {
 public:
  uint64_t m_roleId = 0;
  std::string m_name;
  uint8_t m_level = 0;
  uint8_t m_online = 0;
  std::string m_area;
  uint8_t m_class = 6;  // 6: none
  std::string m_title;
  uint8_t m_official = 0;
  int32_t m_contribution = 0;
  int32_t m_contributionExtra = 0;
  uint16_t m_contributionMark = 0;
  uint16_t m_rankPosition = 0;
  CGuild* m_pGuild = nullptr;  // the owning guild

  void Reset() { *this = CGuildMember(); }
  // The network form of one member; the same code reads and writes.
  bool Serialize(ev_base::EvMemPacket& packet);
  // 0 or more than the cap is ignored; the sum is capped. Broadcasts
  // "guild_user_contribute_changed".
  void AddContribution(uint32_t amount);
  // 0 is ignored; never below 0. Broadcasts the same event.
  void DecContribution(uint32_t amount);
  // The contribution of the day rides in the extra value and the local
  // calendar day of the last contribution in the mark, so both are stored
  // with the guild: on the same day the amount adds up, on another it
  // starts again.
  void AddDayContribution(int32_t amount, uint32_t now);
  int32_t GetDayContribution() const { return m_contributionExtra; }
  // The local day number of a time, as the mark holds it.
  static uint16_t LocalDayOf(uint32_t time);
};

class CGuildHousehold {
 public:
  std::string m_name;
  std::vector<uint64_t> m_members;  // role ids, insertion order

  bool HasMember(uint64_t roleId) const;
  void RemoveMember(uint64_t roleId);
  void Clear() {
    m_name.clear();
    m_members.clear();
  }
  bool Serialize(ev_base::EvMemPacket& packet);
};

// One line of the guild ranking.
struct SGuildRankEntry {
  std::string name;
  uint8_t level = 0;
  int32_t points = 0;
  std::string leaderName;
  std::string territoryName;
  int32_t faction = 0;
  bool Serialize(ev_base::EvMemPacket& packet);
};

// The guild bank: the territory's item store; one 4 x 6 bag when new. Its
// slot hooks turn every change into a guild-bank event.
class CGuildBank : public CItemBags {
  EV_OBJECT_DECLARE(CGuildBank)

 public:
  enum { ROWS = 4, COLUMNS = 6 };
  explicit CGuildBank(CGuildTerritory* owner = nullptr);
  CGuildTerritory* GetOwner() const { return m_pOwner; }
  // Every bag goes; one fresh 4 x 6 bag takes their place.
  bool ResetBags();
  void EnsureBag();
  // The "bank" value of the territory record: a version byte and the bags.
  bool Save(ev_base::EvDict* record);
  bool Load(const ev_base::EvDict* record);
  bool Serialize(ev_base::EvMemPacket& packet);
  // The password is empty or the 16 raw bytes of the text's MD5 digest.
  bool CheckPassword(const std::string& text) const;
  void SetPassword(const std::string& digest) { m_password = digest; }
  bool CanAddItem(CItemInstance* item) override;
  // The bags' hooks tell the territory's listeners of each change through
  // the bank's own operations below.
  void OnUpdate(int bag, int row, int column, int countDelta, int reason) override {
    (void)reason, OnItemUpdate(bag, row, column, countDelta);
  }
  void OnExchange(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB) override {
    OnExchangeGrid(bagA, rowA, columnA, bagB, rowB, columnB);
  }
  void OnRemoved(int bag, int row, int column, uint64_t dbId, uint16_t itemId, int reason) override {
    (void)itemId, (void)reason, OnItemRemoved(bag, row, column, dbId);
  }
  void OnAdded(CItemInstance* item, int bag, int row, int column, int reason) override {
    (void)reason, OnItemAdded(item, bag, row, column);
  }
  void OnItemUpdate(int bag, int row, int column, int countDelta);
  void OnExchangeGrid(int bagA, int rowA, int columnA, int bagB, int rowB, int columnB);
  void OnItemRemoved(int bag, int row, int column, uint64_t dbId);
  void OnItemAdded(CItemInstance* item, int bag, int row, int column);

 private:
  CGuildTerritory* m_pOwner;
  std::string m_password;
};

// One line of the bank history.
struct SGuildBankHistoryEntry {
  uint32_t time = 0;
  std::string name;
  uint32_t money = 0;
  uint8_t direction = 0;  // 0: put in, else taken out
  uint8_t colour = 0;
  uint8_t count = 0;
  uint16_t itemId = 0;  // 0: only money moved
  bool Serialize(ev_base::EvMemPacket& packet);
};

// Who put in or took out what, newest first, at most "GuildBankHistoryCount"
// entries after each addition.
class CGuildBankHistory : public ev_base::EvObject {
 public:
  explicit CGuildBankHistory(CGuildTerritory* owner = nullptr) : m_pOwner(owner) {}
  CGuildTerritory* GetOwner() const { return m_pOwner; }
  void AddEntry(const std::string& name, uint8_t direction, uint32_t money, uint8_t colour, uint8_t count,
                uint16_t itemId);
  // The network form: a u16 count and the entries. A count the bytes cannot
  // hold is refused before any entry is made.
  virtual bool Serialize(ev_base::EvMemPacket& packet);
  virtual bool Load(const ev_base::EvDict* record);
  virtual bool Save(ev_base::EvDict* record);
  const std::vector<SGuildBankHistoryEntry>& Entries() const { return m_entries; }
  std::vector<SGuildBankHistoryEntry>& Entries() { return m_entries; }

 private:
  using ev_base::EvObject::Serialize;
  std::vector<SGuildBankHistoryEntry> m_entries;
  CGuildTerritory* m_pOwner;
};

class CGuildBuildingClass;

// One building standing in a territory; the territory owns it.
class CGuildBuilding {
 public:
  CGuildBuilding() = default;
  ~CGuildBuilding() = default;
  CGuildBuilding(const CGuildBuilding&) = delete;
  CGuildBuilding& operator=(const CGuildBuilding&) = delete;

  // Every value 0 but the level, which is 1.
  void Reset();
  // The same code reads and writes; the three extras travel only for a
  // class of kind 1.
  bool Serialize(ev_base::EvMemPacket& packet);
  // Looked up in the guild system's building table once and kept; null
  // (not kept) when the table has no such class.
  CGuildBuildingClass* GetClass();
  CGameCreature* GetNpc() const;
  // The building's NPC and every further NPC still in the world go.
  void DestroyNpcs();

  uint16_t m_classId = 0;
  uint32_t m_workStamp = 0;
  uint32_t m_workEnd = 0;  // 0 while no work runs
  uint32_t m_npcId = 0;
  std::vector<uint32_t> m_moreNpcs;
  uint32_t m_level = 1;
  uint32_t m_extra1 = 0;
  uint32_t m_extra2 = 0;
  uint8_t m_extra3 = 0;

 private:
  CGuildBuildingClass* m_pClass = nullptr;
};

// A guild territory: the territory class it stands on, the guild holding it,
// its money, guild points, buildings, bank and bank history.
class CGuildTerritory {
 public:
  CGuildTerritory();
  CGuildTerritory(int32_t territoryId, uint64_t guildId);
  ~CGuildTerritory();
  CGuildTerritory(const CGuildTerritory&) = delete;
  CGuildTerritory& operator=(const CGuildTerritory&) = delete;

  int32_t GetTerritoryId() const { return m_territoryId; }
  void SetTerritoryId(int32_t id) { m_territoryId = id; }
  uint64_t GetGuildId() const { return m_guildId; }
  void SetGuildId(uint64_t id) { m_guildId = id; }
  CGuild* GetGuild() const;
  int32_t GetMoney() const { return m_money; }
  void SetMoney(int32_t money) { m_money = money < 0 ? 0 : money > GUILD_MONEY_MAX ? GUILD_MONEY_MAX : money; }
  int32_t GetPoints() const { return m_points; }
  void SetPoints(int32_t points) { m_points = points < 0 ? 0 : points > GUILD_MONEY_MAX ? GUILD_MONEY_MAX : points; }
  const std::string& GetLastError() const { return m_lastError; }
  bool IsChanged() const { return m_changed != 0; }
  void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }

  // ---- money and points (each sets changed but a refused addition) ----
  // An amount above the cap adds nothing; the sum is capped. With notify,
  // "guildbank_money_changed" carries the change made. Gives the change.
  int32_t AddMoney(uint32_t amount, bool notify);
  // Takes at most what is held; gives what was taken.
  int32_t DecMoney(uint32_t amount, bool notify);
  int32_t AddPoints(uint32_t amount);
  int32_t DecPoints(uint32_t amount);

  // ---- notices (broadcast at once, then changed) ----
  void NotifyCreated();
  void NotifyBuildingNewBegin(int32_t classId);
  void NotifyBuildingUpdateBegin(int32_t classId);
  void NotifyBuildingNewEnd(CGuildBuilding* building);
  void NotifyBuildingUpdateEnd(CGuildBuilding* building);

  // ---- buildings ----
  // Null, or a second building of a class, is refused.
  bool AddBuilding(CGuildBuilding* building);
  CGuildBuilding* FindBuilding(int32_t classId) const;
  CGuildBuilding* FindBuildingOfNpc(uint32_t objectId) const;
  int GetBuildingCount() const { return static_cast<int>(m_buildings.size()); }
  CGuildBuilding* GetBuilding(int index) const;
  // Some building's work is running.
  bool IsBuilding() const;
  // The checks for a new building and for raising one (text in the last
  // error when the refusal has one).
  bool CanBuild(CGameCreature* user, int32_t classId);
  bool CanUpgrade(CGameCreature* user, int32_t classId);
  // Completes the running work of a building.
  bool OnBuildingDone(CGuildBuilding* building);
  // Owner, money, points, id and the trailing values to 0; buildings, bank
  // and history stay.
  void Reset();

  // ---- forms ----
  // The network form of "sev_guildterr_data". Reading replaces the
  // buildings; a building count the bytes cannot hold, a building that does
  // not read or a second building of a class fails the read.
  bool Serialize(ev_base::EvMemPacket& packet);
  // The stored record (server side), with the bank and its history.
  bool Save(ev_base::EvDict* record);
  bool Load(const ev_base::EvDict* record);

  // The guild warehouse: a CGuildBank from construction; SetBank puts
  // another store in its place (the territory owns it and frees the old).
  CItemBags* GetBank() const { return m_pBank; }
  // The bank when it is a guild bank; null otherwise.
  CGuildBank* GetGuildBank() const;
  void SetBank(CItemBags* bank);
  CGuildBankHistory* GetHistory() const { return m_pHistory; }

 private:
  void DestroyBuildings();

  std::string m_lastError;
  uint64_t m_guildId = 0;
  int32_t m_money = 0;
  int32_t m_points = 0;
  int32_t m_territoryId = 0;
  std::vector<CGuildBuilding*> m_buildings;
  CItemBags* m_pBank = nullptr;
  CGuildBankHistory* m_pHistory = nullptr;
  uint32_t m_trailing1 = 0;
  uint8_t m_changed = 0;
  uint32_t m_trailing2 = 0;
};

class CGuild {
 public:
  CGuild();
  ~CGuild();
  CGuild(const CGuild&) = delete;
  CGuild& operator=(const CGuild&) = delete;

  uint64_t m_guildId = 0;
  std::string m_name;
  int32_t m_faction = 2;
  uint64_t m_leader = 0;
  uint8_t m_level = 1;
  std::string m_bulletin;
  int32_t m_deleteTime = 0;
  int32_t m_createTime = 0;
  int32_t m_upgradeTime = 0;
  int32_t m_money = 0;
  std::string m_lastError;
  uint8_t m_changed = 0;
  ev_base::EvDict m_userData;  // free-form values kept with the guild

  // ---- members ----
  CGuildMember* FindMember(uint64_t roleId) const;
  CGuildMember* FindMemberByName(const std::string& name) const;
  bool IsLeader(const CGameCreature* creature) const;
  int GetMemberCount() const { return static_cast<int>(m_members.size()); }
  int CountOnlineMembers() const;
  int CountMembersFromLevel(int level) const;
  int GetMemberCapacity() const;
  int GetHouseholdCapacity() const;
  // Takes the record when it joins (the pointer stays valid, owned by the
  // guild); a role id of 0 is refused with the record left to the caller; a
  // failed check deletes it and clears the caller's pointer.
  CGuildMember* AddMember(CGuildMember*& member, bool check);
  CGuildMember* AddMemberFromUser(CGameUser* user, bool check);
  void RemoveMember(uint64_t roleId, uint8_t reason);
  // Every member, in the map's iteration order (the order of the blobs).
  const std::unordered_map<uint64_t, CGuildMember*>& Members() const { return m_members; }
  void AddMoney(uint32_t amount);
  void DecMoney(uint32_t amount);

  // ---- households ----
  int GetHouseholdCount() const { return static_cast<int>(m_households.size()); }
  CGuildHousehold* GetHousehold(int index) const;
  CGuildHousehold* AddHousehold(const std::string& name);
  CGuildHousehold* FindHouseholdOfMember(uint64_t roleId) const;
  int GetHouseholdIndexOfMember(uint64_t roleId) const;
  CGuildHousehold* FindHouseholdOfMemberName(const std::string& name) const;
  CGuildHousehold* FindHouseholdByName(const std::string& name) const;
  int GetHouseholdIndexByName(const std::string& name) const;
  CGuildMember* FindHouseholdManager(const CGuildHousehold* household) const;

  CGuildTerritory* GetTerritory() const;
  // The level of the building of class 2 (or 3) in the guild's territory;
  // 0 without territory or building.
  int32_t GetClass2BuildingLevel() const;
  int32_t GetClass3BuildingLevel() const;
  // The guild's level follows its building of class 1.
  void UpdateLevelFromTerritory();
  // Default-named households up to the new level's capacity, the upgrade
  // time, "guild_levelup".
  void OnLevelUp();
  // Slot 1 of the guild's territory class: x, y, z.
  bool GetTerritoryBuildingPos(float out[3]) const;
  // Whether the guild keeps a pet of that resource id.
  bool HasPet(int32_t resourceId) const;
  // An item of type 94 whose "InitValue" names one of the guild's pets.
  bool IsOwnPetItem(const CItemInstance* item) const;

  // ---- guild pets ----
  std::vector<CGuildPetInfo> m_pets;
  // The first pet of that NPC resource id; null when none.
  CGuildPetInfo* FindPet(int32_t resId);

  // ---- checks (text in m_lastError) ----
  bool CanAddMember(const CGuildMember* member);
  bool CanSetBulletin(const CGuildMember* actor, const std::string& text);
  bool SetBulletin(const CGuildMember* actor, const std::string& text, bool check);
  bool CanManageMember(const CGuildMember* actor, const CGuildMember* target);
  bool CanSetTitle(const CGuildMember* actor, const CGuildMember* target, const std::string& title);
  bool CanSetHouseholdName(const CGuildMember* actor, int index, const std::string& name);
  bool CanSetHousehold(const CGuildMember* actor, const CGuildMember* target, int index);
  // Only the leader appoints, within the limits of each rank.
  bool CanSetOfficial(const CGuildMember* actor, const CGuildMember* target, int official);

  // ---- binary forms ----
  // The guild data of "sev_guild_data". A member or household count the
  // remaining bytes cannot hold is refused before any record is made.
  bool Serialize(ev_base::EvMemPacket& packet);
  bool SaveMemberIds(ev_base::EvMemPacket& packet) const;
  bool SaveMemberData(ev_base::EvMemPacket& packet) const;
  bool SaveMemberContribution(ev_base::EvMemPacket& packet) const;
  bool SaveHouseholds(ev_base::EvMemPacket& packet) const;
  static bool LoadMemberContribution(ev_base::EvMemPacket& packet, std::vector<CGuildMember*>& members);
  // The stored blobs' readers: a count of 1..999 in read mode.
  static bool LoadMemberIds(ev_base::EvMemPacket& packet, std::vector<uint64_t>& ids);
  static bool LoadMemberData(ev_base::EvMemPacket& packet, std::vector<CGuildMember>& members);
  bool LoadHouseholds(ev_base::EvMemPacket& packet);
  // The database record (server side): the keys, the member blobs matched by
  // position, then default-named households up to the level's capacity.
  bool Save(ev_base::EvDict* record) const;
  bool Load(const ev_base::EvDict* record);

  void ClearMembers();
  void ClearHouseholds();

 private:
  typedef std::unordered_map<uint64_t, CGuildMember*> MemberMap;
  MemberMap m_members;
  std::vector<CGuildHousehold*> m_households;
};

// One row of "guild/guild_building.csv".
struct SGuildMemberLevelRule {
  int32_t level = 0;
  int32_t count = 0;
};
class CGuildBuildingClass {
 public:
  uint16_t m_id = 0;
  int32_t m_kind = 0;
  std::string m_name;
  std::string m_description;
  int32_t m_npcId = 0;
  std::vector<int32_t> m_friendIds;
  std::vector<int32_t> m_requiredBuildings;
  std::vector<int32_t> m_levelModels;
  std::vector<int32_t> m_requiredLevels;
  int32_t m_officialNeeded = 0;
  int32_t m_maxLevel = 0;
  // Per level, each exactly max-level entries long.
  std::vector<int32_t> m_buildTime;
  std::vector<int32_t> m_money;
  std::vector<int32_t> m_score;
  std::vector<SGuildMemberLevelRule> m_memberLevel;

  void ClearIdAndMaxLevel() {
    m_id = 0;
    m_maxLevel = 0;
  }
};

// One row of "guild/guild_building_pos.csv": eight building slots.
struct SGuildBuildingSlot {
  int32_t slot = 0;
  int32_t x = 0, y = 0, z = 0;
  int32_t classId = 0;
};
class CGuildTerritoryClass {
 public:
  CGuildTerritoryClass() = default;
  // The NPC kept for the territory leaves the world with the row.
  ~CGuildTerritoryClass();
  CGuildTerritoryClass(const CGuildTerritoryClass&) = delete;
  CGuildTerritoryClass& operator=(const CGuildTerritoryClass&) = delete;
  bool m_open = false;
  std::string m_name;
  int32_t m_faction = 2;
  uint16_t m_id = 0;
  std::vector<SGuildBuildingSlot> m_slots;
  CGameCreature* m_pTerritoryNpc = nullptr;  // kept by the server flow
  const SGuildBuildingSlot* FindSlot(int32_t slot) const;
};

// The table loader reads each row through its row reader, LoadLine.
class CGameResTable_GuildBuilding : public CGameResTable<CGuildBuildingClass> {
 public:
  bool ReadRow(const EvTableRow& row, CGuildBuildingClass* record, bool overlay) override {
    return LoadLine(row, record, overlay);
  }
  bool LoadLine(const EvTableRow& row, CGuildBuildingClass* record, bool overlay);
};
class CGameResTable_GuildTerritory : public CGameResTable<CGuildTerritoryClass> {
 public:
  bool ReadRow(const EvTableRow& row, CGuildTerritoryClass* record, bool overlay) override {
    return LoadLine(row, record, overlay);
  }
  bool LoadLine(const EvTableRow& row, CGuildTerritoryClass* record, bool overlay);
};
// The process-wide guild-pet table ("npc/guild_pet.csv"); null before Init.
CGameResTableSmallPet* GetGuildPetTable();

// One territory offered in the territory shop.
struct SGuildTShopEntry {
  uint16_t territoryId = 0;
  uint64_t ownerGuild = 0;
  std::string ownerGuildName;
  int32_t startTime = 0;
  uint64_t buyer = 0;
  std::string buyerName;
  int32_t buyerPrice = 0;
  uint64_t buyerGuild = 0;
  int32_t state = 0;  // 1: open
  int32_t bakPrice = 0;

  void Reset() { *this = SGuildTShopEntry(); }
  bool Save(ev_base::EvDict* record) const;
  bool Load(const ev_base::EvDict* record);
  // The network form; the buyer guild and the bak price stay home.
  bool Serialize(ev_base::EvMemPacket& packet);
};

// The territory shop: the open offers and the others.
class CGuildTShopMgr {
 public:
  // Copied into its state's list unless that list has the territory.
  bool Add(const SGuildTShopEntry& entry);
  SGuildTShopEntry* FindOpen(uint16_t territoryId);
  SGuildTShopEntry* FindOther(uint16_t territoryId);
  void Clear();
  // The list message of "sev_guildterr_shop_info": a leading value, then
  // the open entries (at most "GuildTShop_MaxViewCount"; none while
  // territories are off). Reading replaces both lists.
  bool Serialize(ev_base::EvMemPacket& packet);
  uint16_t GetLeading() const { return m_leading; }
  void SetLeading(uint16_t value) { m_leading = value; }
  const std::vector<SGuildTShopEntry>& OpenEntries() const { return m_open; }
  const std::vector<SGuildTShopEntry>& OtherEntries() const { return m_other; }

 private:
  uint16_t m_leading = 0;
  std::vector<SGuildTShopEntry> m_open;
  std::vector<SGuildTShopEntry> m_other;
};

// The configuration values of "config/guild.lua", with their built-in values.
struct SGuildConfig {
  int32_t maxLevel = 5;
  int32_t createNeedMoney = 500000;
  int32_t createNeedLev = 30;
  int32_t teleportNeedLev = 30;
  bool terrEnable = true;
  uint32_t terrContriMoneyRate = 30;
  uint32_t terrContriEveryDay = 600;
  int32_t bankHistoryCount = 100;
  std::vector<int32_t> memberCapacity;
  std::vector<int32_t> householdCapacity;
  std::vector<int32_t> bonusEveryday;
  uint32_t seedNpcId = 1265;
  uint32_t tshopDuration = 172800;
  uint32_t tshopInitMoney = 1000000;
  uint32_t tshopSeedLife = 0;
  uint32_t seedIndex = 416;
  uint32_t tshopMaxViewCount = 5;
  float spiritExpRate = 1.0f;
  int32_t spiritIdle = 20;
  int32_t spiritFollow = 30;
  int32_t spiritSleep = 100;
  float spiritImmolateExp = 0.5f;
  float spiritImmolateNimbus = 0.01f;
};
SGuildConfig& GetGuildConfig();
// Reads the values from a script that ran "config/guild.lua"; false with the
// line logged when a capacity list's length differs from GuildMaxLevel.
bool ReadGuildConfig(EvLuaBase* script, SGuildConfig& config);

int32_t GetGuildMemberCapacity(int level);
int32_t GetGuildHouseholdCapacity(int level);
int32_t GetGuildBonusEveryday(int level);
std::string GetGuildOfficialName(uint32_t rank);
int GetGuildMemberGrade(uint16_t rankPosition, int memberCount);
// Guild and household names: letters, digits, "_" and double-byte characters.
bool IsGuildNameText(const std::string& name);

class CGsGuild : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsGuild)

 public:
  CGsGuild();
  ~CGsGuild() override;

  using CGameSystemImp::Init;
  // Loads the building and territory tables, runs "config/guild.lua"
  // (language directory, else common directory) and loads the guild-pet
  // table; the first failure is logged and stops the start.
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;
  // The client fills it with the guild-pet data it shows.
  virtual void OnGuildPetInfo(int32_t flag, ev_base::EvMemPacket* packet) { (void)flag, (void)packet; }

  // ---- registry ----
  CGuild* FindGuild(uint64_t guildId) const;
  CGuild* FindGuildByName(const std::string& name) const;
  // A new empty guild under that id (the registry owns it); null for id 0.
  // An existing guild of that id is returned as it is.
  CGuild* CreateGuild(uint64_t guildId);
  void DeleteGuild(uint64_t guildId);
  void ClearGuilds();
  int GetGuildCount() const { return static_cast<int>(m_guilds.size()); }

  // ---- territories ----
  // The territory of that id, made when missing; it goes to that guild.
  CGuildTerritory* AddTerritory(int32_t territoryId, uint64_t guildId);
  CGuildTerritory* FindTerritoryById(int32_t territoryId) const;
  CGuildTerritory* FindTerritoryOfGuild(uint64_t guildId) const;
  // The owner guild's id; 0 when none.
  uint64_t GetTerritoryOwner(int32_t territoryId) const;
  // Not held by a guild, and in the territory table.
  bool IsTerritoryFree(int32_t territoryId) const;
  // Take the first match off the list, keeping the order; the caller owns
  // the territory afterwards.
  CGuildTerritory* RemoveTerritory(int32_t territoryId);
  CGuildTerritory* RemoveTerritoryOfGuild(uint64_t guildId);
  int GetTerritoryCount() const { return static_cast<int>(m_territories.size()); }
  void ClearTerritories();

  // ---- table lookups ----
  CGuildBuildingClass* GetBuildingClass(int32_t classId) const;
  CGuildTerritoryClass* GetTerritoryClass(int32_t territoryId) const;
  // The first class whose name is equal byte for byte.
  CGuildBuildingClass* FindBuildingClassByName(const std::string& name) const;
  typedef CGameResTable<CGuildBuildingClass>::IdIndex::const_iterator BuildingIterator;
  typedef CGameResTable<CGuildTerritoryClass>::IdIndex::const_iterator TerritoryIterator;
  // The first row of each table (a table not loaded gives an empty range).
  BuildingIterator GetBuildingTableBegin() const;
  BuildingIterator GetBuildingTableEnd() const;
  TerritoryIterator GetTerritoryTableBegin() const;
  TerritoryIterator GetTerritoryTableEnd() const;

  CGuildTShopMgr& GetTShop() { return m_tshop; }

  std::vector<SGuildRankEntry>& GetRanking() { return m_ranking; }
  CGameResTable_GuildBuilding* GetBuildingTable() const { return m_pBuildingTable; }
  CGameResTable_GuildTerritory* GetTerritoryTable() const { return m_pTerritoryTable; }

  // ---- checks (text in the last error) ----
  bool CanCreateGuild(const std::string& name, CGameUser* user);
  bool CanDestroyGuild(CGameUser* user);
  bool CanInvite(CGameUser* inviter, CGameCreature* invitee);
  // Territories on, guild and territory class known, the guild without a
  // territory, the class open for applications, and the territory free.
  bool CanApplyTerritory(uint64_t guildId, int32_t territoryId);
  const std::string& GetLastError() const { return m_lastError; }

 protected:
  std::string m_lastError;
  std::unordered_map<uint64_t, CGuild*> m_guilds;
  std::vector<CGuildTerritory*> m_territories;
  std::vector<SGuildRankEntry> m_ranking;
  CGuildTShopMgr m_tshop;
  EvLuaBase* m_pScript = nullptr;
  CGameResTable_GuildBuilding* m_pBuildingTable = nullptr;
  CGameResTable_GuildTerritory* m_pTerritoryTable = nullptr;
};

// The guild system; asserts ("pGsGuild") when the manager has none.
CGsGuild* GetGsGuild();
CGsGuild* GetGsGuild2();
// The same lookup without the assertion: null when there is none.
CGsGuild* FindGsGuild();

// Both the guild and the territory are known.
bool GuildAndTerritoryExist(uint64_t guildId, int32_t territoryId);

// The script function "GetUserGuildName"(object id).
void RegisterGetUserGuildName(EvLuaBase* script);
// The guild system's entry in the game's script registration list.
void RegisterGuildScriptFunctions(EvLuaBase* script);
std::string GetUserGuildName(int32_t objectId);

// Keeps the guild event module linked wherever the event set is numbered.
int GetGuildNetEventCount();
