// The shared dungeon system ("dungeon" in [game system]): the dungeon
// definitions ("dungeon/dungeons.csv"), the indexes of the running dungeons
// and of the dungeon teams, the two team rank lists, the configuration
// script ("dungeon/dungeon_config.lua") and the team rule checks. It is
// abstract: client and server make their own subclasses, which call Init
// and Exit from theirs. The indexes only refer to their objects; whoever
// makes a dungeon or a team deletes it after taking it out.
//
// Failure rule: a definitions table or a configuration script that does not
// load fails Init with its line on the root log; a missing configuration
// key reads as 0 or false. A refused check leaves a localised text in the
// last error text, which every check clears first.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/gs_dungeon/dungeon.h"
#include "shared/gs_dungeon/dungeon_class.h"
#include "shared/gs_dungeon/dungeon_team.h"
#include "shared/misc/game_system.h"

class CGameCreature;
class EvLuaBase;

// The configuration values, process-wide; read from the script by Init.
extern bool DungeonEnable;
extern bool DungeonDebug;
extern int32_t DungeonTeamCreateNeedLevel;
extern int32_t DungeonTeamScoreClearWeekDay;
extern int32_t DungeonTeamScoreClearClock;
extern int32_t DungeonTeamMaxMemberCount;
extern int32_t DungeonTeamWeekBonusCount_PvP;
extern int32_t DungeonTeamWeekBonusCount_PvE;

class CGsDungeon : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsDungeon)

 public:
  typedef CGameResTable<CDungeonClass>::IdIndex::const_iterator ClassIterator;

  CGsDungeon();
  ~CGsDungeon() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;

  virtual bool CanCreateTeam(const char* name, CGameCreature* user);
  virtual bool CanDestroyTeam(CGameCreature* user);
  virtual bool CanInviteToTeam(CGameCreature* user, CGameCreature* other);

  bool LoadDungeonTable();
  CDungeonClass* FindDungeonClass(int32_t id) const;
  CDungeonClass* FindDungeonClassByName(const char* name) const;
  ClassIterator DungeonClassBegin() const;
  ClassIterator DungeonClassEnd() const;

  void RegisterDungeon(CDungeon* dungeon);
  void UnregisterDungeon(CDungeon* dungeon);
  CDungeon* FindDungeon(int32_t objectId) const;
  CDungeon* FindDungeonByKey(int64_t key) const;
  CDungeon* FindCreatureDungeon(int32_t objectId) const;
  int32_t CountDungeons(int32_t classId) const;
  // The relation of two creatures inside a dungeon instance (0 none, 1
  // hostile, 2 friendly, 3 neutral); it needs no loaded system, so a world
  // without one still answers.
  static int32_t GetRelation(int32_t objectId, int32_t otherId) { return GetDungeonRelation(objectId, otherId); }

  // The team index; entries are not owned.
  void RegisterTeam(CDungeonTeam* team);
  void UnregisterTeam(CDungeonTeam* team);
  CDungeonTeam* FindTeam(int64_t teamId) const;
  CDungeonTeam* FindTeamByName(const char* name) const;
  CDungeonTeam* GetUserTeam(CGameCreature* creature) const;
  SDungeonTeamMember* GetUserTeamMember(CGameCreature* creature) const;

  std::vector<SDungeonTeamRankEntry>& GetRankList(int32_t kind) { return kind == 0 ? m_pvpRanks : m_pveRanks; }
  const std::string& GetLastError() const { return m_strLastError; }
  void SetLastError(const std::string& text) { m_strLastError = text; }
  EvLuaBase* GetConfigScript() const { return m_pConfig; }
  CGameResTableDungeon* GetDungeonTable() const { return m_pTable; }

 private:
  std::unordered_map<int64_t, CDungeon*> m_byKey;
  std::unordered_map<int32_t, CDungeon*> m_byId;
  std::unordered_map<int64_t, CDungeonTeam*> m_teams;
  CGameResTableDungeon* m_pTable;
  std::vector<SDungeonTeamRankEntry> m_pvpRanks;
  std::vector<SDungeonTeamRankEntry> m_pveRanks;
  std::string m_strLastError;
  EvLuaBase* m_pConfig;
};

// The "dungeon" system; asserts "pGsDungeon" when there is none.
CGsDungeon* GetGsDungeon();
// The same, null when there is none.
CGsDungeon* FindGsDungeon();
// Forgets the cached system (a test that makes a new manager calls it).
void ResetGsDungeonCache();
int32_t GetDungeonTeamMaxMemberCount();

// The 29 dungeon functions every game script gets after the system started.
void RegisterDungeonScriptFunctions(EvLuaBase* script);

int GetDungeonNetEventCount();
