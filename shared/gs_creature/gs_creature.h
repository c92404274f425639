// The creature game system: once, at start-up, it prepares what every
// creature and every other system reads: the attribute constants, the eight
// creature tables and the privilege array, the action and AI pools, and a
// private Lua state that runs "creature/cre.lua" for a fixed set of global
// settings. The class is abstract; the client makes CGsCreatureClt under the
// name "creature". Init stops at the first failing step with its error line
// on the root log and keeps what was loaded; Exit frees the script and the
// tables.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/misc/game_system.h"

class EvLuaBase;

// The settings of "creature/cre.lua", written only by Init.
struct SCreSettings {
  bool illusionEnable = false;
  int32_t illusionUserNeedLev = 0;
  int32_t illusionStoneTransPerDay = 0;
  uint32_t illusionsMaxGainExp = 0;
  uint32_t illusionNpcResId = 0;
  uint32_t illusionItemResId = 0;
  int32_t illusionNeedItemCount = 0;
  uint32_t illusionCreMuteSec = 0;
  uint32_t illusionDelSec = 0;
  // Appended to by every Init, never cleared.
  std::vector<uint32_t> illusionAreas;
};
extern SCreSettings g_creSettings;

class CGsCreature : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsCreature)

 public:
  CGsCreature();
  ~CGsCreature() override;
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;
  EvLuaBase* GetScript() const { return m_pScript; }

 private:
  EvLuaBase* m_pScript;
};

// The system named "creature", cached after the first call; asserts "pGsCreature".
CGsCreature* GetGsCreature();
// Forgets the cached system (a manager that goes takes its systems along).
void ResetGsCreatureCache();
