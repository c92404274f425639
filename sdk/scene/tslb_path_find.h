// Routes on a scene's walk grid and the precomputed waypoint graph. The finder
// searches best-first on the squared distance within a depth of 60 steps and
// a pool of 600 nodes, allocating nothing per search: nodes are taken from
// the pool in order, the open list is a heap in the same order as a sorted
// list (so a search costs n log n, not n^2), and the last result's path is
// emptied and handed out again once its caller has dropped it. A search
// that finds no route answers an empty pointer and logs nothing; a start off
// the walk grid is refused before any search (one far outside any grid with
// a line). A path
// keeps only its corners: straight runs merge while it is built and
// smoothing drops corners that a straight walk can skip. Points come from
// one process-wide pool that grows in blocks of 1,000 and never shrinks.
// Waypoint files that are missing, of another version or out of range fail
// the load and leave the manager empty.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/ev_object.h"
#include "base/core/ev_smartptr.h"

class TslScene;
class TslPathFind;

struct TslPathPoint {
  int32_t x;
  int32_t y;
  TslPathPoint* pNext;
};

// Pool counters, for tests and statistics.
int TslPathPointsAllocated();
int TslPathPointsFree();

class TslPath {
 public:
  enum : uint8_t {
    DIR_XPLUS = 0x20,
    DIR_XMINUS = 0x10,
    DIR_YPLUS = 0x02,
    DIR_YMINUS = 0x01,
  };

  TslPath() = default;
  ~TslPath() { Clear(); }
  TslPath(const TslPath&) = delete;
  TslPath& operator=(const TslPath&) = delete;

  void AddPoint(int32_t x, int32_t y, TslPathFind* finder);
  void Smooth(TslPathFind* finder);
  void Finish(TslPathFind* finder);
  void Clear();

  TslPathPoint* First() const { return m_pFirst; }
  TslPathPoint* Last() const { return m_pLast; }
  TslPathPoint* Cursor() const { return m_pCursor; }
  void SetCursor(TslPathPoint* point) { m_pCursor = point; }
  int CountPoints() const;

  uint16_t m_mark = 0;
  uint8_t m_direction = 0;
  uint8_t m_reached = 0;

 private:
  TslPathPoint* m_pFirst = nullptr;
  TslPathPoint* m_pLast = nullptr;
  TslPathPoint* m_pCursor = nullptr;
};

typedef ev_base::SmartPtr<TslPath> TslPathPtr;

class TslPathFind {
 public:
  enum {
    NODE_COUNT = 600,
    WINDOW = 160,  // visited table side, centred on the start
    STEP_LIMIT = 60,
  };
  enum { TILE_PASSABLE = 0, TILE_OUTSIDE = 1, TILE_BLOCKED = 2, TILE_DYNAMIC = 3 };

  struct Node {
    uint16_t steps;
    uint16_t estimate;
    int32_t x;
    int32_t y;
    Node* pParent;
  };
  // The open list, as a binary heap whose key orders by estimate and, among
  // equal estimates, puts the newest node first: the order of a list kept
  // sorted by inserting each node before the first one not smaller.
  struct Open {
    uint32_t key;  // estimate << 16 | (0xFFFF - node number)
    Node* pNode;
  };
  struct Visit {
    uint32_t steps;
    uint32_t generation;
  };

  TslPathFind();
  // Expects FreeNodes first; a pool still held is logged as the failed check
  // "m_pNodes==NULL" and freed (a destructor must not throw).
  virtual ~TslPathFind();
  TslPathFind(const TslPathFind&) = delete;
  TslPathFind& operator=(const TslPathFind&) = delete;

  bool AllocNodes();
  void FreeNodes();
  void SetScene(TslScene* scene);
  void ResetVisited();

  TslPathPtr FindPath(int32_t startX, int32_t startY, int32_t targetX, int32_t targetY,
                      int32_t maxSteps, uint8_t acceptAdjacent, uint8_t allowDynamicBlock,
                      uint8_t blockMask);
  bool LineClear(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  bool TestTile(int32_t x, int32_t y, uint8_t allowDynamicBlock, uint8_t blockMask);
  uint8_t* SetDynamicBlock(int32_t x, int32_t y, bool on);
  bool FindFreeTile(int32_t x, int32_t y, int32_t rings, uint8_t allowDynamicBlock,
                    uint8_t blockMask, int32_t* outX, int32_t* outY);

  int32_t GetLastTileStatus() const { return m_iLastStatus; }
  uint32_t GetGeneration() const { return m_dwGeneration; }
  // Lets a test reach the generation wrap without four billion searches.
  void SetGeneration(uint32_t generation) { m_dwGeneration = generation; }
  bool IsEightWay() const { return m_bEightWay != 0; }
  void SetEightWay(bool on) { m_bEightWay = on ? 1 : 0; }
  // Nodes taken from the pool by the last search (its expansions plus the
  // start), for statistics.
  int GetLastNodesUsed() const { return m_iNodesUsed; }
  TslScene* GetScene() const { return m_pScene; }

 private:
  // 0 added, 1 rejected, 2 out of nodes.
  int TryNeighbour(Node* parent, int32_t x, int32_t y);
  void PushOpen(Node* node);
  Node* PopOpen();
  // The scene's tile attribute, remembering the block of the last hit: a
  // search stays mostly in one block, and blocks do not change during one.
  const uint8_t* Attr(int32_t x, int32_t y);
  bool LineTile(int32_t x, int32_t y, bool isStart);
  // An empty path for a result, set into *result: the last result again
  // when nobody else holds it, else a new one.
  TslPath* NewPath(TslPathPtr* result);

  TslScene* m_pScene;
  Visit* m_pVisited;
  int32_t m_iLastStatus;
  uint32_t m_dwGeneration;
  uint8_t m_bEightWay;
  int32_t m_iStartX, m_iStartY, m_iTargetX, m_iTargetY;
  int32_t m_iStepLimit;
  uint8_t m_bAllowDynamic, m_bAcceptAdjacent, m_byBlockMask;
  uint8_t m_bFailed, m_bFound;
  int32_t m_iNodeCount;
  Node* m_pNodes;
  Open* m_pOpen;  // NODE_COUNT entries, with the node pool
  int m_iOpenCount;
  const uint8_t* m_pCacheGrid;  // walk grid of the last block hit, this search only
  int32_t m_iCacheX, m_iCacheY;  // its first tile
  Node* m_pStart;
  int m_iNodesUsed;
  TslPathPtr m_spare;  // the last result handed out
};

// ---- waypoint graph --------------------------------------------------------

struct EvPathNode : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvPathNode)

 public:
  bool Serialize(ev_base::EvArchive& ar) override;

  int32_t m_id = 0;
  int32_t m_x = 0;
  int32_t m_y = 0;
  int32_t m_key = 0;
  std::vector<int32_t> m_values;
};

struct EvPathNodeSet : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvPathNodeSet)

 public:
  enum { VERSION = 1 };
  // A file can claim any size; more than this many node ids is no graph we
  // make, and its route matrix would not fit in memory.
  static constexpr int32_t MAX_NODE_ID = 4096;
  static constexpr uint32_t MAX_LIST_VALUES = 65536;

  EvPathNodeSet();
  ~EvPathNodeSet() override;
  bool Serialize(ev_base::EvArchive& ar) override;

  int32_t m_maxId = 0;
  std::vector<EvPathNode*> m_nodes;           // owned, file order
  std::vector<std::vector<int32_t>> m_routes;  // (H + 1) rows; row 0 empty
};

class EvPathNodeMgr {
 public:
  EvPathNodeMgr();
  ~EvPathNodeMgr();
  EvPathNodeMgr(const EvPathNodeMgr&) = delete;
  EvPathNodeMgr& operator=(const EvPathNodeMgr&) = delete;

  bool Load(const char* fileName, bool createIfMissing, bool skipRoutes);
  bool Clear();
  bool BuildIndex(bool skipRoutes);
  EvPathNode* FindNearestNode(int32_t key, int32_t x, int32_t y) const;
  EvPathNode* FindNode(int32_t id) const;
  const std::vector<EvPathNode*>* GetNodesOfKey(int32_t key) const;
  EvPathNode* GetNextNode(int32_t fromId, int32_t toId) const;

  // Authoring.
  bool AddNode(const EvPathNode& node);
  bool EnsureRouteMatrix();
  bool SetRoute(int32_t a, int32_t b, int32_t nextId);
  int32_t GetRoute(int32_t a, int32_t b);
  bool Save(const char* fileName);

  EvPathNodeSet* GetSet() const { return m_pSet; }
  bool HasRouteTable() const { return !m_routeTable.empty(); }

 private:
  EvPathNodeSet* m_pSet;
  std::unordered_map<int32_t, EvPathNode*> m_byId;
  std::unordered_map<int32_t, std::vector<EvPathNode*>> m_byKey;
  std::vector<std::vector<EvPathNode*>> m_routeTable;
};
