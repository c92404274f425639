#include "shared/gs_task/traffic_manager.h"

#include <algorithm>
#include <cstring>

#include "base/core/ev_text_util.h"
#include "base/data/ev_table.h"
#include "script/ev_lua.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "task_internal.h"

using namespace gs_task;

EV_OBJECT_IMPLEMENT(CTrafficManager, CGameObject, 0, nullptr)

namespace {

CTrafficManager* s_pTrafficManager = nullptr;

enum { MATRIX_FARE, MATRIX_FLYPATH, MATRIX_LEVEL };

// The grid cell size of the scene system: a cell's centre is (cell + 0.5) x 20.
constexpr float kGridCell = 20.0f;

bool InRange(uint32_t from, uint32_t to) { return from < TRAFFIC_MAX_STATION && to < TRAFFIC_MAX_STATION; }

}  // namespace

// ---- rows ----

bool CGameResTableTrafficStation::ReadRow(const EvTableRow& row, CTrafficStation* s, bool overlay) {
  (void)overlay;
  s->ID = static_cast<uint16_t>(Int(row, "ID"));
  s->Name = Cell(row, "Name");
  s->PosX = static_cast<float>(ParseDouble(Cell(row, "PosX")));
  s->PosY = static_cast<float>(ParseDouble(Cell(row, "PosY")));
  return s->ID < TRAFFIC_MAX_STATION;
}

bool CGameResTableAirPath::ReadRow(const EvTableRow& row, SAirPath* a, bool overlay) {
  (void)overlay;
  a->ID = static_cast<uint16_t>(Int(row, "ID"));
  a->m_points.clear();
  std::vector<std::string> points;
  // An empty path is one empty point, and so refused.
  EvStrSplit(Cell(row, "Path"), ";", points, false);
  if (points.empty()) points.push_back("");
  for (const std::string& point : points) {
    std::vector<std::string> parts;
    EvStrSplit(point.c_str(), " ", parts, true);
    if (parts.size() != 3) return false;
    const float x = (static_cast<float>(ParseInt(parts[0].c_str())) + 0.5f) * kGridCell;
    const float y = (static_cast<float>(ParseInt(parts[1].c_str())) + 0.5f) * kGridCell;
    a->m_points.push_back(EvVector3(x, y, static_cast<float>(ParseInt(parts[2].c_str()))));
  }
  a->m_points.push_back(a->m_points.back());
  return a->ID != 65535;
}

bool CGameResTableAirRider::ReadRow(const EvTableRow& row, SAirRider* r, bool overlay) {
  (void)overlay;
  r->ID = static_cast<uint16_t>(Int(row, "ID"));
  r->Model = Cell(row, "Model");
  r->AddSpeedRate = static_cast<float>(ParseDouble(Cell(row, "AddSpeedRate")));
  r->FlyPose = Cell(row, "FlyPose");
  r->GlidePose = Cell(row, "GlidePose");
  return r->ID != 65535;
}

// ---- manager ----

CTrafficManager::CTrafficManager()
    : m_pStationTable(nullptr), m_pAirPathTable(nullptr), m_pAirRiderTable(nullptr) {
  memset(m_fare, 0, sizeof m_fare);
  memset(m_minLevel, 0, sizeof m_minLevel);
  memset(m_maxLevel, 0, sizeof m_maxLevel);
  memset(m_flyPath, 0, sizeof m_flyPath);
  memset(m_lineEnabled, 1, sizeof m_lineEnabled);
}

CTrafficManager::~CTrafficManager() {
  if (s_pTrafficManager == this) s_pTrafficManager = nullptr;
  delete m_pStationTable;
  delete m_pAirPathTable;
  delete m_pAirRiderTable;
  m_stationByName.clear();
}

bool CTrafficManager::Init(void* unused) {
  (void)unused;
  return LoadResource();
}

bool CTrafficManager::LoadResource() {
  // A second load starts from empty tables and grids.
  memset(m_fare, 0, sizeof m_fare);
  memset(m_minLevel, 0, sizeof m_minLevel);
  memset(m_maxLevel, 0, sizeof m_maxLevel);
  memset(m_flyPath, 0, sizeof m_flyPath);
  delete m_pAirPathTable;
  delete m_pAirRiderTable;
  delete m_pStationTable;
  m_pStationTable = nullptr;
  m_pAirRiderTable = nullptr;
  m_stationByName.clear();
  m_pAirPathTable = new CGameResTableAirPath();
  if (!m_pAirPathTable->Load(GetLocalizeCommonFile("traffic/airpath.csv").c_str(), false, &LanFind, "table"))
    return false;
  m_pAirRiderTable = new CGameResTableAirRider();
  if (!m_pAirRiderTable->Load(GetLocalizeCommonFile("traffic/airrider.csv").c_str(), false, &LanFind, "table"))
    return false;
  m_pStationTable = new CGameResTableTrafficStation();
  if (!m_pStationTable->Load(GetLocalizeCommonFile("traffic/traffic_station.csv").c_str(), false, &LanFind, "table"))
    return false;
  if (!LoadMatrix("traffic/traffic_fare.csv", "[CTrafficManager::LoadResource] Traffic Station Line Error!\n",
                  "[CTrafficManager::LoadResource] Traffic  Error!\n", MATRIX_FARE))
    return false;
  if (!LoadMatrix("traffic/traffic_flypath.csv",
                  "[CTrafficManager::LoadResource traffic_flypath] Traffic Station Line Error!\n",
                  "[CTrafficManager::LoadResource traffic_flypath] Traffic  Error!\n", MATRIX_FLYPATH))
    return false;
  if (!LoadMatrix("traffic/traffic_lev.csv", "[CTrafficManager::LoadResource] Traffic Station LineLev Error!\n",
                  "[CTrafficManager::LoadResource] Traffic  Error!\n", MATRIX_LEVEL))
    return false;
  // The first station met (by id) keeps a repeated name.
  std::vector<const CTrafficStation*> stations;
  for (const auto& item : m_pStationTable->GetIdIndex()) stations.push_back(item.second);
  std::sort(stations.begin(), stations.end(),
            [](const CTrafficStation* a, const CTrafficStation* b) { return a->ID < b->ID; });
  for (const CTrafficStation* station : stations)
    if (!FindStationByName(station->Name.c_str())) m_stationByName.emplace(station->Name, station);
  return true;
}

bool CTrafficManager::LoadMatrix(const char* name, const char* countError, const char* titleError, int kind) {
  ev_base::EvCsv csv;
  if (!csv.LoadFile(GetLocalizeCommonFile(name).c_str())) return false;
  const int rows = csv.GetLineCount();
  // Stations are numbered 1 to N without gaps: row i and column i stand for
  // station i, so the grid has one row per station below its title row.
  if (rows != GetStationCount() + 1 || rows > TRAFFIC_MAX_STATION) return Fail(countError);
  for (int i = 1; i < rows; ++i) {
    const char* title = csv.GetCell(0, i);
    const char* head = csv.GetCell(i, 0);
    if (strcmp(title ? title : "", head ? head : "") != 0) return Fail(titleError);
    for (int j = 1; j < rows; ++j) {
      const char* cell = csv.GetCell(i, j);
      if (!cell) cell = "";
      switch (kind) {
        case MATRIX_FARE:
          m_fare[i][j] = ParseInt(cell);
          break;
        case MATRIX_FLYPATH:
          m_flyPath[i][j] = static_cast<int16_t>(ParseInt(cell));
          break;
        default: {
          if (!*cell) {
            m_minLevel[i][j] = m_maxLevel[i][j] = 0;
          } else if (!strchr(cell, ';')) {
            m_minLevel[i][j] = ParseInt(cell);
            m_maxLevel[i][j] = TRAFFIC_NO_UPPER_LEVEL;
          } else {
            std::vector<int> values;
            EvStrSplitInt(cell, ";", values, false);
            if (values.size() != 2) {
              if (ev_base::EvLog* log = RootLog())
                log->Error("[CTrafficManager::LoadResource] Traffic  Error!(line = %d, col = %d)\n", i, j);
              return false;
            }
            m_minLevel[i][j] = values[0];
            m_maxLevel[i][j] = values[1];
          }
        }
      }
    }
  }
  return true;
}

const CTrafficStation* CTrafficManager::GetStation(uint16_t id) const {
  return m_pStationTable ? m_pStationTable->Find(id) : nullptr;
}

const SAirPath* CTrafficManager::GetAirPath(uint16_t id) const {
  return m_pAirPathTable ? m_pAirPathTable->Find(id) : nullptr;
}

const SAirRider* CTrafficManager::GetAirRider(uint16_t id) const {
  return m_pAirRiderTable ? m_pAirRiderTable->Find(id) : nullptr;
}

int CTrafficManager::GetStationCount() const {
  return m_pStationTable ? static_cast<int>(m_pStationTable->GetIdIndex().size()) : 0;
}

const CTrafficStation* CTrafficManager::FindStationByName(const char* name) const {
  auto it = m_stationByName.find(name ? name : "");
  return it == m_stationByName.end() ? nullptr : it->second;
}

int32_t CTrafficManager::GetFare(uint32_t from, uint32_t to) const { return InRange(from, to) ? m_fare[from][to] : 0; }

int32_t CTrafficManager::GetMinLevel(uint32_t from, uint32_t to) const {
  return InRange(from, to) ? m_minLevel[from][to] : 0;
}

int32_t CTrafficManager::GetMaxLevel(uint32_t from, uint32_t to) const {
  return InRange(from, to) ? m_maxLevel[from][to] : 0;
}

int16_t CTrafficManager::GetFlyPath(uint32_t from, uint32_t to) const {
  return InRange(from, to) ? m_flyPath[from][to] : 0;
}

bool CTrafficManager::IsLineEnabled(uint32_t from, uint32_t to) const {
  return InRange(from, to) && m_lineEnabled[from][to] != 0;
}

void CTrafficManager::EnableLine(uint32_t from, uint32_t to) {
  if (InRange(from, to)) m_lineEnabled[from][to] = 1;
}

void CTrafficManager::DisableLine(uint32_t from, uint32_t to) {
  if (InRange(from, to)) m_lineEnabled[from][to] = 0;
}

template <class Table, class Record>
Record* AddRecord(Table*& table, uint16_t id) {
  if (!table) table = new Table();
  if (Record* found = table->Find(id)) return found;
  Record* record = new Record();
  record->ID = id;
  table->Put(id, record);
  return record;
}

SAirPath* CTrafficManager::AddAirPath(uint16_t id) { return AddRecord<CGameResTableAirPath, SAirPath>(m_pAirPathTable, id); }

SAirRider* CTrafficManager::AddAirRider(uint16_t id) {
  return AddRecord<CGameResTableAirRider, SAirRider>(m_pAirRiderTable, id);
}

CTrafficManager* GetTrafficManager() { return s_pTrafficManager; }
void SetTrafficManager(CTrafficManager* manager) { s_pTrafficManager = manager; }

const std::vector<EvVector3>* FindAirPathPoints(uint16_t id) {
  const SAirPath* path = s_pTrafficManager ? s_pTrafficManager->GetAirPath(id) : nullptr;
  return path ? &path->m_points : nullptr;
}

bool HasAirRider(uint16_t id) { return s_pTrafficManager && s_pTrafficManager->GetAirRider(id); }

// ---- script functions ----

namespace {

void SetTrafficLineEnable(int from, int to, int enable) {
  CTrafficManager* manager = GetTrafficManager();
  if (!manager) return;
  if (enable)
    manager->EnableLine(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
  else
    manager->DisableLine(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
}

void SetTrafficLineEnableAll(int to, int enable) {
  for (int from = 0; from < TRAFFIC_MAX_STATION; ++from) SetTrafficLineEnable(from, to, enable);
}

}  // namespace

void RegisterTrafficScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  gsbind::Publish(L, "SetTrafficLineEnable", &SetTrafficLineEnable);
  gsbind::Publish(L, "SetTrafficLineEnableAll", &SetTrafficLineEnableAll);
}
