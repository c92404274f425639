#include "small_client_systems.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsLoginSession, CGameSystemImp, 0, nullptr)
EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemBulletin, CGameSystemImp, 0, nullptr)
EV_OBJECT_IMPLEMENT(CTrafficManager_Clt, CTrafficManager, 0, nullptr)

bool CGsLoginSession::Init(ev_base::EvIni* gameConfig) {
  (void)gameConfig;
  return true;
}

bool CTrafficManager_Clt::Init(ev_base::EvIni* gameConfig) {
  (void)gameConfig;
  return LoadResource();
}

// Made on first use and handed to the shared code (flight, the travel
// script functions) as the process's manager.
CTrafficManager_Clt* GetTrafficManagerClt() {
  static CTrafficManager_Clt* s_manager = nullptr;
  if (!s_manager) {
    s_manager = new CTrafficManager_Clt();
    SetTrafficManager(s_manager);
  }
  return s_manager;
}
