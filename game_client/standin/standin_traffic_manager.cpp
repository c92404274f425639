#include "standin/standin_traffic_manager.h"

#include "standin/standin_calls.h"

EV_OBJECT_IMPLEMENT(CTrafficManager, CGameObject, 0, nullptr)

bool CTrafficManager::s_bFailLoad = false;

bool CTrafficManager::LoadTables() {
  StandInCall("CTrafficManager::LoadTables");
  return !s_bFailLoad;
}
