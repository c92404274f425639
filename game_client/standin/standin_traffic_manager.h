// Stand-in of the shared traffic-route manager until the quest and travel
// layer replaces it: loading the "traffic/" tables succeeds without reading
// anything (a test can make it fail).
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
