// Air paths and riders that tests put in place directly, on a travel-route
// manager of their own that is the process's while they run.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/gs_task/traffic_manager.h"

namespace traffictest {

// The tests' manager, made on first use and set as the process's.
inline CTrafficManager*& OwnManager() {
  static CTrafficManager* s_manager = nullptr;
  return s_manager;
}
inline CTrafficManager* Manager() {
  if (!OwnManager()) OwnManager() = new CTrafficManager();
  SetTrafficManager(OwnManager());
  return OwnManager();
}
// An air path of these world points (kept as they are) under the id.
inline void PutAirPath(uint16_t id, const std::vector<EvVector3>& points) { Manager()->AddAirPath(id)->m_points = points; }
inline void PutAirRider(uint16_t id) { Manager()->AddAirRider(id); }
// Drops the tests' manager and every path and rider in it.
inline void Reset() {
  if (GetTrafficManager() == OwnManager()) SetTrafficManager(nullptr);
  delete OwnManager();
  OwnManager() = nullptr;
}

}  // namespace traffictest
