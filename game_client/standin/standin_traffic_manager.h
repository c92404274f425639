// Stand-in of the shared traffic-route manager until the quest and travel
// layer replaces it: loading the "traffic/" tables is a check that the
// folder's route table can be read.
#pragma once

#include "shared/misc/game_object.h"

class CTrafficManager : public CGameObject {
  EV_OBJECT_DECLARE(CTrafficManager)

 public:
  CTrafficManager() {}
  ~CTrafficManager() override {}
  bool LoadTables();

  static bool s_bFailLoad;
};
