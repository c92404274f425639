#include "scene/tslb_path_find.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "scene/tsl_line_walk.h"
#include "scene/tslb_block.h"
#include "scene/tslb_scene.h"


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
      m_pOpen(nullptr),
      m_iOpenCount(0),
      m_pCacheGrid(nullptr),
      m_iCacheX(0),
      m_iCacheY(0),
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
  if (!m_pOpen) m_pOpen = new Open[NODE_COUNT]();
  m_iNodeCount = NODE_COUNT;
  return true;
}

void TslPathFind::FreeNodes() {
  delete[] m_pNodes;
  delete[] m_pOpen;
  m_pNodes = nullptr;
  m_pOpen = nullptr;
  m_iNodeCount = 0;
  m_iOpenCount = 0;
  m_pStart = nullptr;
  m_spare.Reset(nullptr);
}

// The search's inner steps, inlined into it: a call each would cost as
// much as the step itself.
#define TSL_SEARCH_STEP inline __attribute__((always_inline))

namespace {

// The squared distance, held at the int limit, in its low 16 bits. A
// difference past 2^16 squares past the limit anyway: held there, a target
// at the far end of the int range squares without overflow.
TSL_SEARCH_STEP uint16_t Estimate(int32_t x, int32_t y, int32_t targetX, int32_t targetY) {
  const int64_t ex = std::min<int64_t>(std::llabs(int64_t(targetX) - x), 0x10000);
  const int64_t ey = std::min<int64_t>(std::llabs(int64_t(targetY) - y), 0x10000);
  int64_t est = ex * ex + ey * ey;
  if (est > 0x7FFFFFFF) est = 0x7FFFFFFF;
  return static_cast<uint16_t>(est & 0xFFFF);
}

}  // namespace

TSL_SEARCH_STEP void TslPathFind::PushOpen(Node* node) {
  // Nodes are numbered by their place in the pool, which is the order they
  // were taken in: a larger number is a newer node.
  const uint32_t number = static_cast<uint32_t>(node - m_pNodes);
  const Open entry = {(uint32_t(node->estimate) << 16) | (0xFFFFu - number), node};
  int i = m_iOpenCount++;
  while (i > 0) {
    const int up = (i - 1) / 2;
    if (m_pOpen[up].key <= entry.key) break;
    m_pOpen[i] = m_pOpen[up];
    i = up;
  }
  m_pOpen[i] = entry;
}

TSL_SEARCH_STEP TslPathFind::Node* TslPathFind::PopOpen() {
  if (m_iOpenCount == 0) return nullptr;
  Node* top = m_pOpen[0].pNode;
  const Open last = m_pOpen[--m_iOpenCount];
  int i = 0;
  for (;;) {
    int child = 2 * i + 1;
    if (child >= m_iOpenCount) break;
    if (child + 1 < m_iOpenCount && m_pOpen[child + 1].key < m_pOpen[child].key) ++child;
    if (last.key <= m_pOpen[child].key) break;
    m_pOpen[i] = m_pOpen[child];
    i = child;
  }
  m_pOpen[i] = last;
  return top;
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
  // The scene's walk, over every tile: here a tile outside the grid stops
  // the line as well, so none may be passed over. The corner tile of each
  // minor step keeps the walk 4-connected: no diagonal cut past a wall.
  const tsl::TileBox everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  return tsl::WalkLineClear(x0, y0, x1, y1, everywhere, [this, x0, y0](int32_t x, int32_t y, bool startExempt) {
    return LineTile(x, y, startExempt && x == x0 && y == y0);
  });
}

TSL_SEARCH_STEP const uint8_t* TslPathFind::Attr(int32_t x, int32_t y) {
  const uint32_t lx = uint32_t(x) - uint32_t(m_iCacheX), ly = uint32_t(y) - uint32_t(m_iCacheY);
  if (m_pCacheGrid && lx < uint32_t(tsl::BLOCK_TILES) && ly < uint32_t(tsl::BLOCK_TILES))
    return m_pCacheGrid + ly * tsl::BLOCK_TILES + lx;
  const uint8_t* attr = m_pScene->FindTileAttr(x, y);
  if (attr) {
    // A hit lies in a block of the grid: its tile within the block follows
    // from the grid-relative coordinate.
    const int32_t bx = int32_t((int64_t(x) + int64_t(m_pScene->GetOriginX()) * tsl::BLOCK_TILES) % tsl::BLOCK_TILES);
    const int32_t by = int32_t((int64_t(y) + int64_t(m_pScene->GetOriginY()) * tsl::BLOCK_TILES) % tsl::BLOCK_TILES);
    m_iCacheX = x - bx;
    m_iCacheY = y - by;
    m_pCacheGrid = attr - (by * tsl::BLOCK_TILES + bx);
  }
  return attr;
}

TSL_SEARCH_STEP int TslPathFind::TryNeighbour(Node* parent, int32_t x, int32_t y) {
  const uint8_t* attr = Attr(x, y);
  if (!attr || (*attr & m_byBlockMask) ||
      (!m_bAllowDynamic && (*attr & tsl::ATTR_DYNAMIC_BLOCK)))
    return 1;
  // A tile on the parent's own chain: every node of it but the start wrote
  // its steps, fewer than s, into the visited table below, which turns the
  // tile away as well; only the start needs its own test.
  if (x == m_iStartX && y == m_iStartY) return 1;
  const uint16_t s = static_cast<uint16_t>(parent->steps + 1);
  if (int32_t(s) >= m_iStepLimit) return 1;
  const int64_t wx = int64_t(x) - m_iStartX + WINDOW / 2, wy = int64_t(y) - m_iStartY + WINDOW / 2;
  if (wx < 0 || wy < 0 || wx >= WINDOW || wy >= WINDOW) return 1;
  Visit& v = m_pVisited[wy * WINDOW + wx];
  if (v.generation == m_dwGeneration && s >= v.steps) return 1;
  v.steps = s;
  v.generation = m_dwGeneration;
  if (m_iNodesUsed >= m_iNodeCount) {
    m_bFailed = 1;
    return 2;
  }
  // Nodes are taken in pool order and none goes back during a search, so
  // the next free node is the one after the last taken.
  Node* n = &m_pNodes[m_iNodesUsed++];
  n->x = x;
  n->y = y;
  n->steps = s;
  n->pParent = parent;
  n->estimate = Estimate(x, y, m_iTargetX, m_iTargetY);
  PushOpen(n);
  return 0;
}

TslPath* TslPathFind::NewPath(TslPathPtr* result) {
  // The last result, when its caller has let go of it, is emptied and
  // handed out again: the same fresh path without two allocations.
  if (m_spare && m_spare.GetRefCount() == 1) {
    TslPath* path = m_spare.Get();
    path->Clear();
    path->m_direction = 0;
    path->m_reached = 0;
  } else {
    m_spare.Reset(new TslPath());
  }
  *result = m_spare;
  return m_spare.Get();
}

TslPathPtr TslPathFind::FindPath(int32_t startX, int32_t startY, int32_t targetX, int32_t targetY,
                                 int32_t maxSteps, uint8_t acceptAdjacent,
                                 uint8_t allowDynamicBlock, uint8_t blockMask) {
  TslPathPtr result;
  if (!m_pScene || !m_pNodes) return result;
  // The start tile is never tested: a start just off the grid, or in a block
  // that is not loaded, walks from there. One so far out that the search's
  // steps would leave the int range is no place to walk from.
  if (TslScene::IsFarOutside(startX, startY, "FindPath")) {
    m_iNodesUsed = 0;
    return result;
  }
  if (LineClear(startX, startY, targetX, targetY)) {
    TslPath* path = NewPath(&result);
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
  m_pCacheGrid = nullptr;
  m_pStart = &m_pNodes[0];
  m_iNodesUsed = 1;
  m_pStart->x = startX;
  m_pStart->y = startY;
  m_pStart->steps = 0;
  m_pStart->pParent = nullptr;
  m_pStart->estimate = Estimate(startX, startY, targetX, targetY);
  m_iOpenCount = 0;
  PushOpen(m_pStart);
  Node* current = nullptr;
  static const int dx8[8] = {0, 0, -1, 1, -1, 1, -1, 1};
  static const int dy8[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
  for (;;) {
    current = PopOpen();
    if (!current) {
      m_bFailed = 1;
      break;
    }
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
  TslPath* path = NewPath(&result);
  for (Node* n = prev; n; n = n->pParent) path->AddPoint(n->x, n->y, this);
  path->Smooth(this);
  path->SetCursor(path->First());
  path->m_reached = 1;
  return result;
}
