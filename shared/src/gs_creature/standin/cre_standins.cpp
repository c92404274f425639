#include "shared/gs_creature/standin/cre_standins.h"

#include <algorithm>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/misc/standin/expr_standins.h"

namespace {
uint32_t s_serverTime = 0;
std::map<int32_t, CAirPath> s_airPaths;
std::set<int32_t> s_routeStops;
std::map<int32_t, int32_t> s_ectypeKinds;
int32_t s_petRecalls = 0;

template <class M>
const typename M::mapped_type* FindIn(const M& map, int32_t key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}
}  // namespace

// The client shell gives the real server time; this one serves programs without it.
__attribute__((weak)) uint32_t GetServerTime() { return s_serverTime; }
void SetServerTime(uint32_t seconds) { s_serverTime = seconds; }

void RegisterAirPath(int32_t routeId, const CAirPath& path) { s_airPaths[routeId] = path; }
void RegisterRouteStop(int32_t value) { s_routeStops.insert(value); }
EV_OBJECT_IMPLEMENT(CTrafficManager, CGameObject, 0, nullptr)
bool CTrafficManager::s_bFailLoad = false;

const CAirPath* CTrafficManager::GetAirPath(int32_t routeId) { return FindIn(s_airPaths, routeId); }
bool CTrafficManager::IsRouteStop(int32_t value) { return s_routeStops.count(value) != 0; }

void RegisterEctypeKind(int32_t instanceKind, int32_t recordKind) { s_ectypeKinds[instanceKind] = recordKind; }
int32_t GetEctypeRecordKind(int32_t instanceKind) {
  const int32_t* kind = FindIn(s_ectypeKinds, instanceKind);
  return kind ? *kind : -1;
}

void RecallPetBeforeFlight(CGameCreature*) { ++s_petRecalls; }
int32_t GetPetRecallCount() { return s_petRecalls; }

void ResetStandIns() {
  s_serverTime = 0;
  s_airPaths.clear();
  s_routeStops.clear();
  s_ectypeKinds.clear();
  s_petRecalls = 0;
  ResetUserStandIns();
}

// ---- view pairs ----

namespace gs_standin {

void AddView(CGameCreature* viewer, CGameCreature* seen, int kind) {
  if (!viewer || !seen) return;
  for (SViewPair& pair : seen->m_viewers) {
    if (pair.viewerId == viewer->GetObjectId()) {
      pair.reasons |= 1u << kind;
      return;
    }
  }
  SViewPair pair;
  pair.viewerId = viewer->GetObjectId();
  pair.reasons = 1u << kind;
  seen->m_viewers.push_back(pair);
}

void RemoveView(CGameCreature* viewer, CGameCreature* seen, int kind) {
  if (!viewer || !seen) return;
  auto& list = seen->m_viewers;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->viewerId != viewer->GetObjectId()) continue;
    it->reasons &= ~(1u << kind);
    if (!it->reasons) list.erase(it);
    return;
  }
}

void ReleaseFirstReason(CGameCreature* viewer, CGameCreature* seen) {
  if (!viewer || !seen) return;
  for (const SViewPair& pair : seen->m_viewers) {
    if (pair.viewerId != viewer->GetObjectId()) continue;
    for (int kind = VIEW_GRID; kind <= VIEW_TOUCH; ++kind) {
      if (pair.reasons & (1u << kind)) {
        RemoveView(viewer, seen, kind);
        return;
      }
    }
    return;
  }
}

}  // namespace gs_standin

// ---- the scene ----

EV_OBJECT_IMPLEMENT(CGameScene, CGameObject, 1003, nullptr)

CGameScene::CGameScene() : m_pWalkGrid(nullptr), m_columns(0), m_rows(0), m_sceneValue(0) {
  SetGridSize(16, 16);
}

namespace {
CGameScene::DocLoader s_docLoader = nullptr;
CGameScene::DocUnloader s_docUnloader = nullptr;
}  // namespace

CGameScene::~CGameScene() { UnloadScene(); }

void CGameScene::SetDocLoader(DocLoader load, DocUnloader unload) {
  s_docLoader = load;
  s_docUnloader = unload;
}

bool CGameScene::LoadScene(const char* file, bool option1, bool option2, int32_t sceneId) {
  (void)sceneId;
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (!file || m_pSceneData || !s_docLoader) {
    if (log) log->Error("CGameScene::LoadScene: %s\n", !file ? "no file name" : m_pSceneData ? "a scene is open already" : "no scene engine");
    return false;
  }
  void* doc = s_docLoader(file, option1, option2);
  if (!doc) {
    if (log) log->Error("不能打开场景文件[%s]\n", file);
    return false;
  }
  m_pSceneData = doc;
  m_fileName = file;
  return true;
}

std::vector<uint32_t> CGameScene::GetObjectIds() const {
  std::vector<uint32_t> ids;
  for (const auto& entry : m_creatures) ids.push_back(static_cast<uint32_t>(entry.first));
  return ids;
}

void CGameScene::UnloadScene() {
  if (!m_pSceneData) return;
  if (s_docUnloader) s_docUnloader(m_pSceneData);
  m_pSceneData = nullptr;
}

void CGameScene::Serialize(ev_base::EvMemPacket& packet, uint32_t flags) {
  (void)flags;
  packet.SerializeValue(m_sceneId);
  if (packet.GetMode() == ev_base::EvMemPacket::MODE_READ) {
    const char* text = nullptr;
    if (packet.ReadString(&text) && text) m_fileName = text;
  } else {
    packet.WriteString(m_fileName.c_str());
  }
}

void CGameScene::SetGridSize(int columns, int rows) {
  m_columns = columns < 1 ? 1 : columns;
  m_rows = rows < 1 ? 1 : rows;
  m_cells.assign(static_cast<size_t>(m_columns) * m_rows, nullptr);
  m_farVisible.assign(m_cells.size(), 0);
}

void CGameScene::CellOf(const CGameCreature* creature, int* x, int* y) const {
  int cx = static_cast<int>(creature->m_position.x) / CELL_SIZE;
  int cy = static_cast<int>(creature->m_position.y) / CELL_SIZE;
  *x = std::min(std::max(cx, 0), m_columns - 1);
  *y = std::min(std::max(cy, 0), m_rows - 1);
}

void CGameScene::PutInCell(CGameCreature* creature, int x, int y) {
  CGameCreature*& first = m_cells[static_cast<size_t>(x) + static_cast<size_t>(y) * m_columns];
  creature->m_gridX = x;
  creature->m_gridY = y;
  creature->m_pPrevInCell = nullptr;
  creature->m_pNextInCell = first;
  if (first) first->m_pPrevInCell = creature;
  first = creature;
}

void CGameScene::TakeFromCell(CGameCreature* creature) {
  if (creature->m_gridX < 0 || creature->m_gridY < 0) return;
  CGameCreature*& first =
      m_cells[static_cast<size_t>(creature->m_gridX) + static_cast<size_t>(creature->m_gridY) * m_columns];
  if (creature->m_pPrevInCell) creature->m_pPrevInCell->m_pNextInCell = creature->m_pNextInCell;
  if (creature->m_pNextInCell) creature->m_pNextInCell->m_pPrevInCell = creature->m_pPrevInCell;
  if (first == creature) first = creature->m_pNextInCell;
  creature->m_pNextInCell = creature->m_pPrevInCell = nullptr;
  creature->m_gridX = creature->m_gridY = -1;
}

void CGameScene::AddCreature(CGameCreature* creature) {
  m_creatures[creature->GetObjectId()] = creature;
  int x, y;
  CellOf(creature, &x, &y);
  PutInCell(creature, x, y);
}

void CGameScene::RemoveCreature(CGameCreature* creature) {
  TakeFromCell(creature);
  auto it = m_creatures.find(creature->GetObjectId());
  if (it != m_creatures.end() && it->second == creature) m_creatures.erase(it);
}

void CGameScene::UpdateCreatureGrid(CGameCreature* creature) {
  int x, y;
  CellOf(creature, &x, &y);
  if (x == creature->m_gridX && y == creature->m_gridY) return;
  TakeFromCell(creature);
  PutInCell(creature, x, y);
}

CGameCreature* CGameScene::FindCreature(int32_t objectId) const {
  auto it = m_creatures.find(objectId);
  return it == m_creatures.end() ? nullptr : it->second;
}

CGameCreature* CGameScene::GetCellFirst(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) return nullptr;
  return m_cells[static_cast<size_t>(x) + static_cast<size_t>(y) * m_columns];
}

uint8_t CGameScene::GetFarVisible(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) return 0;
  return m_farVisible[static_cast<size_t>(x) + static_cast<size_t>(y) * m_columns];
}

void CGameScene::AddFarVisible(int x, int y) {
  if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) return;
  ++m_farVisible[static_cast<size_t>(x) + static_cast<size_t>(y) * m_columns];
}

gs_standin::TslPathPtr CGameScene::FindPath(int fromX, int fromY, int toX, int toY, int distance, int, int, int) {
  if (!m_pWalkGrid) return gs_standin::TslPathPtr(new gs_standin::TslPath());
  if (distance > 60) distance = 60;
  return m_pWalkGrid->FindPath(fromX, fromY, toX, toY, distance);
}

std::vector<CGameCreature*> CGameScene::GetCreaturesInRange(float x, float y, float range,
                                                            const CGameCreature* skip, int max) const {
  std::vector<CGameCreature*> out;
  for (const auto& item : m_creatures) {
    if (static_cast<int>(out.size()) >= max) break;
    CGameCreature* cre = item.second;
    if (cre == skip) continue;
    const float dx = cre->m_position.x - x, dy = cre->m_position.y - y;
    if (dx * dx + dy * dy <= range * range) out.push_back(cre);
  }
  return out;
}

const CGameScene::SBlockInfo* CGameScene::GetBlockTiles(int bx, int by) const {
  auto it = m_blocks.find({bx, by});
  return it == m_blocks.end() ? nullptr : &it->second;
}
