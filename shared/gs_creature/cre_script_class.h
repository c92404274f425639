// The script classes of creatures and their records, for the files that add
// methods to them. Creatures are kept as game objects (their object id is
// the look-up key); a record as itself.
#pragma once

#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/game_script_class.h"

template <>
struct ScriptClass<CGameCreature> {
  typedef CGameObject Root;
  static const char* Name() { return "CGameCreature"; }
  static const char* Base() { return "CGameObject"; }
};

template <>
struct ScriptClass<SCreData> {
  typedef SCreData Root;
  static const char* Name() { return "SCreData"; }
  static const char* Base() { return "None"; }
};
