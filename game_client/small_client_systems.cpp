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
  return LoadTables();
}

CTrafficManager_Clt* GetTrafficManagerClt() {
  static CTrafficManager_Clt* s_manager = new CTrafficManager_Clt();
  return s_manager;
}
