// Three small classes between the shared game-system framework and the
// client: the shared base of the login-session system, the client's
// traffic-route manager and the registry entry of the bulletin system. Only
// the login session's client subclass and the traffic manager are ever made;
// creating the other two by name logs "Cannot instanciate abstract class %s."
// on the "Base" log and gives null.
#pragma once

#include "shared/misc/game_system.h"
#include "shared/gs_task/traffic_manager.h"

class CGsLoginSession : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsLoginSession)

 public:
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* gameConfig) override;
  void Exit() override {}
};

class CGameSystemBulletin : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemBulletin)
};

class CTrafficManager_Clt : public CTrafficManager {
  EV_OBJECT_DECLARE(CTrafficManager_Clt)

 public:
  using CTrafficManager::Init;
  // Ignores the configuration and loads the six travel tables.
  virtual bool Init(ev_base::EvIni* gameConfig);
};

// Made with its constructor on the first call and kept for the process.
CTrafficManager_Clt* GetTrafficManagerClt();
