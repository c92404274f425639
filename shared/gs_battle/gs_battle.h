// The battle system, named "battle": PK thresholds, duel rules and death
// punishment. Init runs "battle/battle_config.lua" into the process-wide
// battle settings and loads "battle/dead_punish.csv"; every other system
// reads the settings through GetBattleSettings, which holds the built-in
// values until a successful Init replaces them. The shared class is
// abstract: the registry knows it by name but refuses to make it; the client
// lists its own subclass.
//
// Failure rule: a script that does not run, a table row that does not read
// and a rate table that does not hold exactly three values each log one line
// on the root log and make Init answer false, which stops the start-up.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/misc/game_res_table.h"
#include "shared/misc/game_system.h"

class EvLuaBase;
class CGameCreature;

struct SBattleSettings {
  bool pkPunishDropWeapon = false;
  uint32_t deBuffWeakTime = 30000;
  int32_t ectypeMinRiderLevel = 0;
  // Indexed by the PK colour level 0, 1, 2 once Init has checked them.
  std::vector<int32_t> pkPunishGoldRate;
  std::vector<int32_t> pkPunishExpRate;
  std::vector<int32_t> pkPunishNimbusRate;
  std::vector<int32_t> pkPunishDropEquipmentRate;
  uint32_t duelFlagNpc = 0;
  int32_t deadPunishBeginLev = 0;
  int32_t ectypeRunnerMonBlocked = 0;
  int32_t ectypeRunnerUserAttack = 0;
  bool pkEnable = true;
  int32_t pkAddPerPerson = 120;
  int32_t pkYellow = 1;
  int32_t pkRed = 121;
  int32_t pkDisableActionValue = 360;
  int32_t pkProtectLevel = 0;
  uint32_t pkProtectBuff = 2072;
};
SBattleSettings& GetBattleSettings();

// The columns of a death-punishment row, by cause of death.
enum { PUNISH_PK = 0, PUNISH_NORMAL = 1, PUNISH_NORMAL2 = 2, PUNISH_MURDER = 3 };

// One line of "battle/dead_punish.csv": per cause, the per-cent of the
// level's experience requirement, of the nimbus and of the money taken.
struct SDeadPunish {
  int32_t id = 0;
  int32_t pkState = 0;
  float rates[4][3] = {};
};

class CGameResTableDeadPunish : public CGameResTable<SDeadPunish> {
 public:
  bool ReadRow(const EvTableRow& row, SDeadPunish* record, bool overlay) override;
};

// The process-wide table: made on request, deleted by DeleteDeadPunishTable.
CGameResTableDeadPunish* GetDeadPunishTable();
CGameResTableDeadPunish* CreateDeadPunishTable();
void DeleteDeadPunishTable();
// The row of the lowest id whose PK state matches; null when none does.
const SDeadPunish* FindDeadPunish(int32_t pkState);

class CGsBattle : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsBattle)

 public:
  CGsBattle();
  ~CGsBattle() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }

  virtual void OnDuelDisagreed(CGameCreature* creature);
  virtual void OnDuelBegin(CGameCreature* a, CGameCreature* b);
  virtual void OnDuelEnd(uint8_t result, CGameCreature* a, CGameCreature* b);

  // Whether a may duel b; a refusal leaves its localised reason in
  // GetErrorText (empty when the refusal has no text).
  bool CanDuel(CGameCreature* a, CGameCreature* b);
  const std::string& GetErrorText() const { return m_strError; }

  EvLuaBase* GetScript() const { return m_pScript; }

 private:
  EvLuaBase* m_pScript;  // owned
  std::string m_strError;
};

// The system named "battle", looked up once and cached; asserts
// "pGsBattle" when the manager lists none.
CGsBattle* GetGsBattle();
// The same look-up without the assertion (null when absent).
CGsBattle* FindGsBattle();
void ResetGsBattleCache();

// 2 from PkRed, else 1 from PkYellow, else 0; 0 for no creature.
int32_t GetPkLevel(const CGameCreature* creature);
bool IsValidPkMode(int32_t mode);
// The localised name of a PK mode; "MSG_ITEM_TYPE_ERROR"'s text beyond 4.
std::string GetPkModeText(uint32_t mode);

// The four instance-runner script functions.
void RegisterBattleScriptFunctions(EvLuaBase* script);
