// The travel network: stations 1 to 95, and for every ordered pair of them
// (a line) its fare, the levels allowed on it, a fly-path number and an
// enabled flag; beside them the air paths that flying creatures follow and
// the air riders they mount. Everything loads once from six tables under
// "traffic/"; a table row its reader refuses, a matrix with the wrong
// number of rows, a title that does not name the station of its row or a
// bad level cell fails the load with its line. One manager serves the
// process: the application makes it and hands it out (SetTrafficManager).
// Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/math/evm_vertex.h"
#include "shared/misc/game_object.h"
#include "shared/misc/game_res_table.h"

enum {
  TRAFFIC_MAX_STATION = 96,  // station ids are below this; index 0 is not used
  TRAFFIC_NO_UPPER_LEVEL = 99,
};

struct CTrafficStation {
  uint16_t ID = 0;
  std::string Name;
  float PosX = 0, PosY = 0;
};

struct SAirPath {
  uint16_t ID = 0;
  // World points (x, y at the centre of their grid cell, the height as it
  // stands); the last point is kept twice.
  std::vector<EvVector3> m_points;
};

struct SAirRider {
  uint16_t ID = 0;
  std::string Model;
  float AddSpeedRate = 0;
  std::string FlyPose;
  std::string GlidePose;
};

class CGameResTableTrafficStation : public CGameResTable<CTrafficStation> {
 public:
  bool ReadRow(const EvTableRow& row, CTrafficStation* record, bool overlay) override;
};
class CGameResTableAirPath : public CGameResTable<SAirPath> {
 public:
  bool ReadRow(const EvTableRow& row, SAirPath* record, bool overlay) override;
  // Takes the record under the id.
  void Put(uint16_t id, SAirPath* record) { StoreById(id, record); }
};
class CGameResTableAirRider : public CGameResTable<SAirRider> {
 public:
  bool ReadRow(const EvTableRow& row, SAirRider* record, bool overlay) override;
  // Takes the record under the id.
  void Put(uint16_t id, SAirRider* record) { StoreById(id, record); }
};

class CTrafficManager : public CGameObject {
  EV_OBJECT_DECLARE(CTrafficManager)

 public:
  CTrafficManager();
  ~CTrafficManager() override;

  using CGameObject::Init;
  // Ignores its argument; LoadResource's answer.
  virtual bool Init(void* unused);
  bool LoadResource();

  const CTrafficStation* GetStation(uint16_t id) const;
  const SAirPath* GetAirPath(uint16_t id) const;
  const SAirRider* GetAirRider(uint16_t id) const;
  int GetStationCount() const;
  const CTrafficStation* FindStationByName(const char* name) const;
  int32_t GetFare(uint32_t from, uint32_t to) const;
  int32_t GetMinLevel(uint32_t from, uint32_t to) const;
  int32_t GetMaxLevel(uint32_t from, uint32_t to) const;
  int16_t GetFlyPath(uint32_t from, uint32_t to) const;
  bool IsLineEnabled(uint32_t from, uint32_t to) const;
  void EnableLine(uint32_t from, uint32_t to);
  void DisableLine(uint32_t from, uint32_t to);
  // The record under the id, made (with its table) when absent: for tests
  // that make their routes and riders directly.
  SAirPath* AddAirPath(uint16_t id);
  SAirRider* AddAirRider(uint16_t id);

 private:
  bool LoadMatrix(const char* name, const char* countError, const char* titleError, int kind);

  int32_t m_fare[TRAFFIC_MAX_STATION][TRAFFIC_MAX_STATION];
  int32_t m_minLevel[TRAFFIC_MAX_STATION][TRAFFIC_MAX_STATION];
  int32_t m_maxLevel[TRAFFIC_MAX_STATION][TRAFFIC_MAX_STATION];
  int16_t m_flyPath[TRAFFIC_MAX_STATION][TRAFFIC_MAX_STATION];
  uint8_t m_lineEnabled[TRAFFIC_MAX_STATION][TRAFFIC_MAX_STATION];
  CGameResTableTrafficStation* m_pStationTable;
  CGameResTableAirPath* m_pAirPathTable;
  CGameResTableAirRider* m_pAirRiderTable;
  std::unordered_map<std::string, const CTrafficStation*> m_stationByName;
};

// The process's manager (not owned); null until the application sets it.
CTrafficManager* GetTrafficManager();
void SetTrafficManager(CTrafficManager* manager);

// The points of the air path on the process's manager; null without the
// manager or the path. Creature flight follows them.
const std::vector<EvVector3>* FindAirPathPoints(uint16_t id);
// The process's manager knows the air rider.
bool HasAirRider(uint16_t id);

class EvLuaBase;
// "SetTrafficLineEnable" (from, to, enable) and "SetTrafficLineEnableAll"
// (to, enable) on the process's manager.
void RegisterTrafficScriptFunctions(EvLuaBase* script);
