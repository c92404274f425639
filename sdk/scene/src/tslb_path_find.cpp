#include "scene/tslb_path_find.h"

#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "scene/tslb_block.h"
#include "scene/tslb_scene.h"

EV_OBJECT_IMPLEMENT(EvPathNode, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvPathNodeSet, ev_base::EvObject, 0, nullptr)

// ---- the point pool --------------------------------------------------------------

namespace {

enum { POINT_BLOCK = 1000 };

struct PointBlock {
  PointBlock* pPrev;
  TslPathPoint points[POINT_BLOCK];
};

PointBlock* g_pointBlocks = nullptr;
TslPathPoint* g_freePoints = nullptr;
int g_pointsAllocated = 0;
int g_pointsFree = 0;

TslPathPoint* TakePoint(int32_t x, int32_t y) {
  if (!g_freePoints) {
    PointBlock* block = new PointBlock;
    block->pPrev = g_pointBlocks;
    g_pointBlocks = block;
    for (int i = POINT_BLOCK - 1; i >= 0; --i) {
      block->points[i].pNext = g_freePoints;
      g_freePoints = &block->points[i];
    }
    g_pointsAllocated += POINT_BLOCK;
    g_pointsFree += POINT_BLOCK;
  }
  TslPathPoint* p = g_freePoints;
  g_freePoints = p->pNext;
  --g_pointsFree;
  p->x = x;
  p->y = y;
  p->pNext = nullptr;
  return p;
}

void GivePoint(TslPathPoint* p) {
  p->pNext = g_freePoints;
  g_freePoints = p;
  ++g_pointsFree;
}

}  // namespace

int TslPathPointsAllocated() { return g_pointsAllocated; }
int TslPathPointsFree() { return g_pointsFree; }

// ---- TslPath ---------------------------------------------------------------------

void TslPath::AddPoint(int32_t x, int32_t y, TslPathFind* finder) {
  if (!m_pFirst) {
    m_pFirst = m_pLast = m_pCursor = TakePoint(x, y);
    m_mark = 1;
    m_direction = 0;
    return;
  }
  uint8_t code = 0;
  if (x > m_pLast->x) code = DIR_XPLUS;
  else if (x < m_pLast->x) code = DIR_XMINUS;
  if (y > m_pLast->y) code |= DIR_YPLUS;
  else if (y < m_pLast->y) code |= DIR_YMINUS;
  if (code == m_direction) {
    // The straight run grows.
    m_pLast->x = x;
    m_pLast->y = y;
    return;
  }
  Smooth(finder);
  TslPathPoint* p = TakePoint(x, y);
  m_pLast->pNext = p;
  m_pLast = p;
  m_direction = code;
}

void TslPath::Smooth(TslPathFind* finder) {
  if (!finder || !m_pCursor || m_pCursor == m_pLast || m_pCursor->pNext == m_pLast) return;
  for (;;) {
    if (finder->LineClear(m_pCursor->x, m_pCursor->y, m_pLast->x, m_pLast->y)) break;
    m_pCursor = m_pCursor->pNext;
    if (m_pCursor->pNext == m_pLast) break;
  }
  TslPathPoint* p = m_pCursor->pNext;
  while (p && p != m_pLast) {
    TslPathPoint* next = p->pNext;
    GivePoint(p);
    p = next;
  }
  m_pCursor->pNext = m_pLast;
}

void TslPath::Finish(TslPathFind* finder) {
  Smooth(finder);
  m_pCursor = m_pFirst;
}

void TslPath::Clear() {
  TslPathPoint* p = m_pFirst;
  while (p) {
    TslPathPoint* next = p->pNext;
    GivePoint(p);
    p = next;
  }
  m_pFirst = m_pLast = m_pCursor = nullptr;
  m_mark = 0;
}

int TslPath::CountPoints() const {
  int n = 0;
  for (TslPathPoint* p = m_pFirst; p; p = p->pNext) ++n;
  return n;
}

// ---- TslPathFind -----------------------------------------------------------------

TslPathFind::TslPathFind()
    : m_pScene(nullptr),
      m_pVisited(new Visit[WINDOW * WINDOW]()),
      m_iLastStatus(0),
      m_dwGeneration(0),
      m_bEightWay(1),
      m_iStartX(0),
      m_iStartY(0),
      m_iTargetX(0),
      m_iTargetY(0),
      m_iStepLimit(0),
      m_bAllowDynamic(0),
      m_bAcceptAdjacent(0),
      m_byBlockMask(0),
      m_bFailed(0),
      m_bFound(0),
      m_iNodeCount(0),
      m_pNodes(nullptr),
      m_pFree(nullptr),
      m_pOpen(nullptr),
      m_pStart(nullptr),
      m_iNodesUsed(0) {}

TslPathFind::~TslPathFind() {
  delete[] m_pVisited;
  m_pVisited = nullptr;
  if (m_pNodes) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("File: '%s' Line: %d \nAssert: %s\n", __FILE__, __LINE__, "m_pNodes==NULL");
    FreeNodes();
  }
}

bool TslPathFind::AllocNodes() {
  if (!m_pNodes) m_pNodes = new Node[NODE_COUNT]();
  m_iNodeCount = NODE_COUNT;
  return true;
}

void TslPathFind::FreeNodes() {
  delete[] m_pNodes;
  m_pNodes = nullptr;
  m_iNodeCount = 0;
  m_pFree = m_pOpen = m_pStart = nullptr;
}

void TslPathFind::SetScene(TslScene* scene) {
  TslScene* pTerrain = scene;
  EV_ASSERT(pTerrain!=NULL);
  m_pScene = pTerrain;
  ResetVisited();
}

void TslPathFind::ResetVisited() {
  m_dwGeneration = 0;
  std::memset(m_pVisited, 0, sizeof(Visit) * WINDOW * WINDOW);
}

bool TslPathFind::TestTile(int32_t x, int32_t y, uint8_t allowDynamicBlock, uint8_t blockMask) {
  const uint8_t* attr = m_pScene ? m_pScene->FindTileAttr(x, y) : nullptr;
  if (!attr) {
    m_iLastStatus = TILE_OUTSIDE;
    return false;
  }
  if (*attr & blockMask) {
    m_iLastStatus = TILE_BLOCKED;
    return false;
  }
  if (!allowDynamicBlock && (*attr & tsl::ATTR_DYNAMIC_BLOCK)) {
    m_iLastStatus = TILE_DYNAMIC;
    return false;
  }
  m_iLastStatus = TILE_PASSABLE;
  return true;
}

uint8_t* TslPathFind::SetDynamicBlock(int32_t x, int32_t y, bool on) {
  uint8_t* attr = m_pScene ? m_pScene->FindTileAttr(x, y) : nullptr;
  if (!attr) return nullptr;
  if (on)
    *attr |= tsl::ATTR_DYNAMIC_BLOCK;
  else
    *attr &= static_cast<uint8_t>(~tsl::ATTR_DYNAMIC_BLOCK);
  return attr;
}

bool TslPathFind::FindFreeTile(int32_t x, int32_t y, int32_t rings, uint8_t allowDynamicBlock,
                               uint8_t blockMask, int32_t* outX, int32_t* outY) {
  auto found = [&](int32_t fx, int32_t fy) {
    if (!TestTile(fx, fy, allowDynamicBlock, blockMask)) return false;
    if (outX) *outX = fx;
    if (outY) *outY = fy;
    return true;
  };
  for (int32_t r = 0; r < rings; ++r) {
    for (int32_t i = x - r; i <= x + r; ++i)
      if (found(i, y - r)) return true;
    if (r == 0) continue;
    for (int32_t i = x - r; i <= x + r; ++i)
      if (found(i, y + r)) return true;
    for (int32_t j = y - r + 1; j <= y + r - 1; ++j)
      if (found(x - r, j)) return true;
    for (int32_t j = y - r + 1; j <= y + r - 1; ++j)
      if (found(x + r, j)) return true;
  }
  return false;
}

// One tile of the straight-line test: true when it blocks.
bool TslPathFind::LineTile(int32_t x, int32_t y, bool isStart) {
  const uint8_t* attr = m_pScene ? m_pScene->FindTileAttr(x, y) : nullptr;
  if (!attr)
    m_iLastStatus = TILE_OUTSIDE;
  else
    m_iLastStatus = *attr ? TILE_BLOCKED : TILE_PASSABLE;
  if (isStart) return false;
  return m_iLastStatus != TILE_PASSABLE;
}

bool TslPathFind::LineClear(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (TslScene::IsFarOutside(x0, y0, "LineClear") || TslScene::IsFarOutside(x1, y1, "LineClear"))
    return false;
  if (x0 == x1) {
    for (int32_t y = std::min(y0, y1);; ++y) {
      if (LineTile(x0, y, y == y0)) return false;
      if (y == std::max(y0, y1)) return true;
    }
  }
  if (y0 == y1) {
    for (int32_t x = std::min(x0, x1);; ++x) {
      if (LineTile(x, y0, x == x0)) return false;
      if (x == std::max(x0, x1)) return true;
    }
  }
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
  const bool majorY = dx < dy;
  int32_t sa = majorY ? y0 : x0, sb = majorY ? x0 : y0;
  int32_t ea = majorY ? y1 : x1, eb = majorY ? x1 : y1;
  if (sa > ea) {
    std::swap(sa, ea);
    std::swap(sb, eb);
  }
  const int64_t D = int64_t(ea) - sa, d = std::llabs(int64_t(eb) - sb);
  const int32_t step = eb > sb ? 1 : -1;
  int64_t e = -D;
  int32_t a = sa, b = sb;
  for (;;) {
    const int32_t x = majorY ? b : a, y = majorY ? a : b;
    if (LineTile(x, y, x == x0 && y == y0)) return false;
    if (a == ea) return true;
    ++a;
    e += 2 * d;
    if (e < 0) continue;
    // The corner tile keeps the walk 4-connected: no diagonal cut past a wall.
    if (majorY ? LineTile(b, a, false) : LineTile(a, b, false)) return false;
    e -= 2 * D;
    b += step;
  }
}

int TslPathFind::TryNeighbour(Node* parent, int32_t x, int32_t y) {
  const uint8_t* attr = m_pScene->FindTileAttr(x, y);
  if (!attr || (*attr & m_byBlockMask) ||
      (!m_bAllowDynamic && (*attr & tsl::ATTR_DYNAMIC_BLOCK)))
    return 1;
  for (Node* p = parent; p; p = p->pParent)
    if (p->x == x && p->y == y) return 1;
  const uint16_t s = static_cast<uint16_t>(parent->steps + 1);
  if (int32_t(s) >= m_iStepLimit) return 1;
  const int64_t wx = int64_t(x) - m_iStartX + WINDOW / 2, wy = int64_t(y) - m_iStartY + WINDOW / 2;
  if (wx < 0 || wy < 0 || wx >= WINDOW || wy >= WINDOW) return 1;
  Visit& v = m_pVisited[wy * WINDOW + wx];
  if (v.generation == m_dwGeneration && s >= v.steps) return 1;
  v.steps = s;
  v.generation = m_dwGeneration;
  if (!m_pFree) {
    m_bFailed = 1;
    return 2;
  }
  Node* n = m_pFree;
  m_pFree = n->pParent;
  ++m_iNodesUsed;
  n->x = x;
  n->y = y;
  n->steps = s;
  n->pParent = parent;
  const int64_t ex = int64_t(m_iTargetX) - x, ey = int64_t(m_iTargetY) - y;
  int64_t est = ex * ex + ey * ey;
  if (est > 0x7FFFFFFF) est = 0x7FFFFFFF;
  n->estimate = static_cast<uint16_t>(est & 0xFFFF);
  Node** link = &m_pOpen;
  while (*link && (*link)->estimate < n->estimate) link = &(*link)->pNextOpen;
  n->pNextOpen = *link;
  *link = n;
  return 0;
}

TslPathPtr TslPathFind::FindPath(int32_t startX, int32_t startY, int32_t targetX, int32_t targetY,
                                 int32_t maxSteps, uint8_t acceptAdjacent,
                                 uint8_t allowDynamicBlock, uint8_t blockMask) {
  TslPathPtr result;
  if (!m_pScene || !m_pNodes) return result;
  if (LineClear(startX, startY, targetX, targetY)) {
    TslPath* path = new TslPath();
    result.Reset(path);
    path->AddPoint(startX, startY, this);
    path->AddPoint(targetX, targetY, this);
    path->Finish(this);
    return result;
  }
  m_bAllowDynamic = allowDynamicBlock;
  m_bAcceptAdjacent = acceptAdjacent;
  m_byBlockMask = blockMask;
  m_iStartX = startX;
  m_iStartY = startY;
  m_iTargetX = targetX;
  m_iTargetY = targetY;
  m_iStepLimit = maxSteps < STEP_LIMIT ? maxSteps : STEP_LIMIT;
  if (++m_dwGeneration == 0xFFFFFFFFu) {
    std::memset(m_pVisited, 0, sizeof(Visit) * WINDOW * WINDOW);
    m_dwGeneration = 1;
  }
  m_bFailed = m_bFound = 0;
  for (int i = 0; i < m_iNodeCount; ++i) m_pNodes[i].pParent = i + 1 < m_iNodeCount ? &m_pNodes[i + 1] : nullptr;
  m_pStart = &m_pNodes[0];
  m_pFree = m_pStart->pParent;
  m_iNodesUsed = 1;
  m_pStart->x = startX;
  m_pStart->y = startY;
  m_pStart->steps = 0;
  m_pStart->pParent = nullptr;
  m_pStart->pNextOpen = nullptr;
  {
    const int64_t ex = int64_t(targetX) - startX, ey = int64_t(targetY) - startY;
    int64_t est = ex * ex + ey * ey;
    if (est > 0x7FFFFFFF) est = 0x7FFFFFFF;
    m_pStart->estimate = static_cast<uint16_t>(est & 0xFFFF);
  }
  m_pOpen = m_pStart;
  Node* current = nullptr;
  static const int dx8[8] = {0, 0, -1, 1, -1, 1, -1, 1};
  static const int dy8[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
  for (;;) {
    if (!m_pOpen) {
      m_bFailed = 1;
      break;
    }
    current = m_pOpen;
    m_pOpen = current->pNextOpen;
    const int32_t x = current->x, y = current->y;
    if (acceptAdjacent) {
      const int64_t ax = std::llabs(int64_t(x) - targetX), ay = std::llabs(int64_t(y) - targetY);
      const bool adjacent = m_bEightWay ? (ax <= 1 && ay <= 1)
                                        : ((ax == 0 && ay == 1) || (ay == 0 && ax == 1));
      if (adjacent) {
        m_bFound = 1;
        break;
      }
    }
    if (x == targetX && y == targetY) {
      m_bFound = 1;
      break;
    }
    const int tries = m_bEightWay ? 8 : 4;
    bool outOfNodes = false;
    for (int i = 0; i < tries && !outOfNodes; ++i)
      outOfNodes = TryNeighbour(current, x + dx8[i], y + dy8[i]) == 2;
    if (outOfNodes) break;
  }
  if (!m_bFound) return result;
  // Reverse the parent chain so that it runs from the start.
  Node* prev = nullptr;
  for (Node* n = current; n;) {
    Node* next = n->pParent;
    n->pParent = prev;
    prev = n;
    n = next;
  }
  TslPath* path = new TslPath();
  result.Reset(path);
  for (Node* n = prev; n; n = n->pParent) path->AddPoint(n->x, n->y, this);
  path->Smooth(this);
  path->SetCursor(path->First());
  path->m_reached = 1;
  return result;
}

// ---- waypoint graph --------------------------------------------------------------

bool EvPathNode::Serialize(ev_base::EvArchive& ar) {
  ar.Serialize(&m_id, 4);
  ar.Serialize(&m_x, 4);
  ar.Serialize(&m_y, 4);
  ar.Serialize(&m_key, 4);
  uint32_t count = static_cast<uint32_t>(m_values.size());
  ar.Serialize(&count, 4);
  if (ar.IsLoading()) {
    if (ar.Error() || count > EvPathNodeSet::MAX_LIST_VALUES) return false;
    m_values.assign(count, 0);
  }
  if (count) ar.Serialize(m_values.data(), static_cast<int>(count * 4));
  return ar.Error() == 0;
}

EvPathNodeSet::EvPathNodeSet() {}

EvPathNodeSet::~EvPathNodeSet() {
  for (EvPathNode* n : m_nodes) delete n;
}

bool EvPathNodeSet::Serialize(ev_base::EvArchive& ar) {
  uint32_t version = VERSION;
  ar.Serialize(&version, 4);
  if (ar.IsLoading() && version != VERSION) return false;
  ar.Serialize(&m_maxId, 4);
  uint32_t count = static_cast<uint32_t>(m_nodes.size());
  ar.Serialize(&count, 4);
  if (ar.IsLoading()) {
    if (ar.Error() || m_maxId < 0 || m_maxId > MAX_NODE_ID) return false;
    for (EvPathNode* n : m_nodes) delete n;
    m_nodes.clear();
    for (uint32_t i = 0; i < count; ++i) {
      EvPathNode scratch;
      if (!scratch.Serialize(ar) || scratch.m_id > m_maxId) return false;
      EvPathNode* node = new EvPathNode();
      node->m_id = scratch.m_id;
      node->m_x = scratch.m_x;
      node->m_y = scratch.m_y;
      node->m_key = scratch.m_key;
      node->m_values = scratch.m_values;
      m_nodes.push_back(node);
    }
    m_routes.assign(static_cast<size_t>(m_maxId) + 1, std::vector<int32_t>());
    for (int32_t i = 1; i <= m_maxId; ++i) m_routes[i].assign(static_cast<size_t>(m_maxId) + 1, 0);
  } else {
    for (EvPathNode* n : m_nodes)
      if (!n->Serialize(ar)) return false;
    if (m_routes.size() != static_cast<size_t>(m_maxId) + 1) return false;
  }
  for (int32_t i = 1; i <= m_maxId && !ar.Error(); ++i) {
    if (m_routes[i].size() != static_cast<size_t>(m_maxId) + 1) return false;
    ar.Serialize(&m_routes[i][1], m_maxId * 4);
  }
  return ar.Error() == 0;
}

EvPathNodeMgr::EvPathNodeMgr() : m_pSet(nullptr) {}

EvPathNodeMgr::~EvPathNodeMgr() { Clear(); }

bool EvPathNodeMgr::Clear() {
  m_byId.clear();
  m_byKey.clear();
  m_routeTable.clear();
  delete m_pSet;
  m_pSet = nullptr;
  return true;
}

bool EvPathNodeMgr::Load(const char* fileName, bool createIfMissing, bool skipRoutes) {
  Clear();
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  ev_base::EvArchive* ar = files ? files->OpenRead(fileName, ev_base::EVFILE_READ_QUIET) : nullptr;
  if (ar) {
    TslCheckedArchive checked(ar);
    ev_base::EvObject* object = checked.ReadObject(nullptr);
    if (object && object->IsKindOf(&EvPathNodeSet::ms_classType))
      m_pSet = static_cast<EvPathNodeSet*>(object);
    else
      delete object;
    files->CloseArchive(ar);
  } else if (createIfMissing) {
    m_pSet = new EvPathNodeSet();
  }
  if (!m_pSet) return false;
  if (skipRoutes) m_pSet->m_routes.clear();
  if (!BuildIndex(skipRoutes)) {
    Clear();
    return false;
  }
  return true;
}

bool EvPathNodeMgr::BuildIndex(bool skipRoutes) {
  if (!m_pSet) return false;
  m_byId.clear();
  m_byKey.clear();
  m_routeTable.clear();
  for (EvPathNode* n : m_pSet->m_nodes) {
    m_byId[n->m_id] = n;
    m_byKey[n->m_key].push_back(n);
  }
  if (skipRoutes) return true;
  const int32_t H = m_pSet->m_maxId;
  m_routeTable.assign(static_cast<size_t>(H) + 1, std::vector<EvPathNode*>());
  for (int32_t i = 1; i <= H; ++i) {
    m_routeTable[i].assign(static_cast<size_t>(H) + 1, nullptr);
    if (static_cast<size_t>(i) >= m_pSet->m_routes.size()) continue;
    const std::vector<int32_t>& row = m_pSet->m_routes[i];
    for (int32_t k = 1; k <= H && static_cast<size_t>(k) < row.size(); ++k) {
      if (row[k] == 0) continue;
      auto it = m_byId.find(row[k]);
      if (it != m_byId.end()) m_routeTable[i][k] = it->second;
    }
  }
  return true;
}

EvPathNode* EvPathNodeMgr::FindNearestNode(int32_t key, int32_t x, int32_t y) const {
  auto it = m_byKey.find(key);
  if (it == m_byKey.end()) return nullptr;
  EvPathNode* best = nullptr;
  int64_t bestDistance = 0;
  for (EvPathNode* pPathNode : it->second) {
    EV_ASSERT(pPathNode);
    const int64_t dx = int64_t(pPathNode->m_x) - x, dy = int64_t(pPathNode->m_y) - y;
    const int64_t d = dx * dx + dy * dy;
    if (!best || d < bestDistance) {
      best = pPathNode;
      bestDistance = d;
    }
  }
  return best;
}

EvPathNode* EvPathNodeMgr::FindNode(int32_t id) const {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

const std::vector<EvPathNode*>* EvPathNodeMgr::GetNodesOfKey(int32_t key) const {
  auto it = m_byKey.find(key);
  return it == m_byKey.end() ? nullptr : &it->second;
}

EvPathNode* EvPathNodeMgr::GetNextNode(int32_t fromId, int32_t toId) const {
  if (!m_pSet || fromId == toId) return nullptr;
  const int32_t H = m_pSet->m_maxId;
  if (fromId < 1 || toId < 1 || fromId > H || toId > H) return nullptr;
  if (static_cast<size_t>(fromId) >= m_routeTable.size()) return nullptr;
  const std::vector<EvPathNode*>& row = m_routeTable[fromId];
  return static_cast<size_t>(toId) < row.size() ? row[toId] : nullptr;
}

bool EvPathNodeMgr::AddNode(const EvPathNode& node) {
  if (!m_pSet) m_pSet = new EvPathNodeSet();
  if (node.m_id > m_pSet->m_maxId) m_pSet->m_maxId = node.m_id;
  EvPathNode* copy = new EvPathNode();
  copy->m_id = node.m_id;
  copy->m_x = node.m_x;
  copy->m_y = node.m_y;
  copy->m_key = node.m_key;
  copy->m_values = node.m_values;
  m_pSet->m_nodes.push_back(copy);
  return true;
}

bool EvPathNodeMgr::EnsureRouteMatrix() {
  if (!m_pSet) return false;
  if (m_pSet->m_routes.empty()) {
    const int32_t H = m_pSet->m_maxId;
    m_pSet->m_routes.assign(static_cast<size_t>(H) + 1, std::vector<int32_t>());
    for (int32_t i = 1; i <= H; ++i) m_pSet->m_routes[i].assign(static_cast<size_t>(H) + 1, 0);
  }
  return true;
}

bool EvPathNodeMgr::SetRoute(int32_t a, int32_t b, int32_t nextId) {
  if (!m_pSet || a < 1 || b < 1 || a > m_pSet->m_maxId || b > m_pSet->m_maxId) return false;
  EnsureRouteMatrix();
  // A matrix sized before H grew has no room for the new ids.
  if (static_cast<size_t>(a) >= m_pSet->m_routes.size() ||
      static_cast<size_t>(b) >= m_pSet->m_routes[a].size())
    return false;
  m_pSet->m_routes[a][b] = nextId;
  return true;
}

int32_t EvPathNodeMgr::GetRoute(int32_t a, int32_t b) {
  if (!m_pSet || a < 1 || b < 1 || a > m_pSet->m_maxId || b > m_pSet->m_maxId) return -1;
  EnsureRouteMatrix();
  if (static_cast<size_t>(a) >= m_pSet->m_routes.size() ||
      static_cast<size_t>(b) >= m_pSet->m_routes[a].size())
    return -1;
  return m_pSet->m_routes[a][b];
}

bool EvPathNodeMgr::Save(const char* fileName) {
  if (!m_pSet || m_pSet->m_routes.empty()) return false;
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  ev_base::EvArchive* ar = files ? files->OpenWrite(0, fileName, 0) : nullptr;
  if (!ar) return false;
  const bool written = ar->WriteObject(m_pSet, true);
  const bool ok = written && ar->Error() == 0;
  files->CloseArchive(ar);
  return ok;
}
