// One running copy of a map (CGameScene, class id 1003): the loaded scene
// document, every game object in it by object id, its NPCs by resource id and
// a coarse square grid of creatures that the neighbourhood queries work on.
// Every change of a creature's cell raises "cre grid changed" (creature; 1
// entered the scene, 2 left the grid, 3 moved to another cell; the old column
// and row).
//
// The game library does not link the scene library: the program installs the
// document services (open, close, tile attribute bytes) and the scene counts
// as having a scene engine while they are installed.
//
// Failure rule: the scene answers server data, so what would be a broken
// assertion (no engine, no file name, a second load, destruction with a
// document open) is a line on the root log and a refusal, never an abort.
// Queries on a scene without a grid, or centred outside it, find nothing.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/gs_scene/walk_grid.h"
#include "shared/misc/game_object.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class TslScene;
struct SCellBounds;

enum {
  // The column of a creature that is in no cell.
  SCENE_NO_CELL = -10,
  // Capacity of the shared result buffer of the range queries.
  SCENE_QUERY_MAX = 50,
  // Creature kind mask of the queries.
  SCENE_KIND_USER = 1,
  SCENE_KIND_USER_PET = 2,
  SCENE_KIND_NPC = 4 | 8,
  SCENE_KIND_ALL = 15,
  // The far-sync work tables hold this many cells a side.
  SCENE_FAR_SYNC_MAX = 30,
};

class CGameScene : public CGameObject {
  EV_OBJECT_DECLARE(CGameScene)

 public:
  // The program's scene library: opens a file as a document, closes one, and
  // gives the attribute byte of a walk tile (by tile or by world position;
  // null outside the map).
  typedef void* (*DocLoader)(const char* file, bool option1, bool option2);
  typedef void (*DocUnloader)(void* doc);
  typedef uint8_t* (*TileAttrFinder)(void* doc, int32_t tx, int32_t ty);
  typedef uint8_t* (*TileAttrFinderAt)(void* doc, float x, float y);
  static void SetDocLoader(DocLoader load, DocUnloader unload);
  static void SetTileAttrFinders(TileAttrFinder byTile, TileAttrFinderAt byPosition);
  // The document's block grid: blocks across and down, origin in blocks.
  typedef bool (*BlockGridReader)(void* doc, int32_t* width, int32_t* height, int32_t* originX,
                                  int32_t* originY);
  static void SetBlockGridReader(BlockGridReader reader);
  // Makes the walk grid of a loaded document; the scene owns what it makes
  // and deletes it when the document closes.
  typedef IWalkGrid* (*WalkGridMaker)(void* doc);
  static void SetWalkGridMaker(WalkGridMaker maker);
  // The loaded block under a terrain tile of the document: whether it has
  // its block map and the map's block number, which keys the path nodes
  // serving it; false outside the grid or where no block is loaded.
  struct SBlockInfo;
  typedef bool (*BlockTilesReader)(void* doc, int32_t tx, int32_t ty, SBlockInfo* info);
  static void SetBlockTilesReader(BlockTilesReader reader);

  // Callbacks of the enumerations: (creature, accepted so far, value, user
  // data); false stops at once.
  typedef bool (*CreatureCallback)(CGameCreature* creature, int32_t accepted, void* value, void* userData);
  typedef void (*ObjectCallback)(uint32_t objectId, CGameObject* object, int32_t value, void* userData);

  CGameScene();
  ~CGameScene() override;

  // ---- life ----
  // Finds the scene engine; false with "没有初始化场景引擎\n" without one.
  bool InitSceneEngine(int32_t value1, int32_t value2);
  bool Init(int32_t value1, int32_t value2) override { return InitSceneEngine(value1, value2); }
  // Opens the file as the scene's document and builds the grid with the cell
  // size of the world scene (scene id = the world scene's) or of instances.
  bool LoadScene(const char* file, bool option1, bool option2, int32_t sceneId);
  // Destroys the scene's objects through the world (those not yet flagged
  // destroyed) and closes the document.
  void ClearObjects();
  void OnDestroy() override { ClearObjects(); }
  // Scene id (4 bytes) and file name (packet string), in the packet's direction.
  void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) override;

  // ---- objects ----
  void AddObject(CGameObject* object);
  void RemoveObject(CGameObject* object);
  // After every change of a creature's position. Every step of every
  // creature asks, and most stay inside their cell: that is told inline from
  // the creature's own fields, so the definition stands beside the creature's
  // (game_creature.h).
  inline void OnObjectMoved(CGameCreature* creature);
  CGameObject* FindObject(uint32_t objectId) const;
  CGameCreature* FindCreature(uint32_t objectId) const;
  int32_t GetObjectCount() const { return static_cast<int32_t>(m_objects.size()); }
  // The ids of the scene's objects, ascending.
  std::vector<uint32_t> GetObjectIds() const;
  CGameCreature* FindNpcByResId(int32_t resId) const;
  void ForEachObject(ObjectCallback callback, int32_t value, void* userData) const;

  // ---- the grid ----
  // False outside the bounds; else the cell of the world position.
  bool GetGridCell(int32_t x, int32_t y, int32_t* column, int32_t* row) const;
  // Builds the empty grid over the document's block grid.
  void SetupGrid(int32_t cellSize);
  // Builds the empty grid over a block grid given directly (what SetupGrid
  // reads from the document). A cell size of 0 or less leaves no grid.
  void SetupGridBlocks(int32_t blocksWide, int32_t blocksHigh, int32_t originX, int32_t originY,
                       int32_t cellSize);
  bool GridInsert(CGameCreature* creature, int32_t column, int32_t row);
  bool GridRemove(CGameCreature* creature);
  bool GridAdd(CGameCreature* creature);
  bool HasGrid() const { return !m_cellHeads.empty(); }
  int32_t GetGridWidth() const { return m_width; }
  int32_t GetGridHeight() const { return m_height; }
  int32_t GetCellSize() const { return m_cellSize; }
  int32_t GetMinX() const { return m_minX; }
  int32_t GetMaxX() const { return m_maxX; }
  int32_t GetMinY() const { return m_minY; }
  int32_t GetMaxY() const { return m_maxY; }
  // Head of a cell's creature list (most recent first); null outside.
  CGameCreature* GetCellHead(int32_t column, int32_t row) const;
  // The per-cell count of far-seen creatures; 0 outside.
  int32_t GetCellMark(int32_t column, int32_t row) const;
  void AddCellMark(int32_t column, int32_t row);

  // ---- walk tile flags (bit 7 and bit 5 of the attribute byte) ----
  bool SetTileBit7(int32_t x, int32_t y, int32_t value);
  bool SetTileBit7At(float x, float y, int32_t value);
  int32_t GetTileBit7(int32_t x, int32_t y) const;
  int32_t GetTileBit7At(float x, float y) const;
  bool SetTileBit5(int32_t x, int32_t y, int32_t value);
  bool SetTileBit5At(float x, float y, int32_t value);
  int32_t GetTileBit5(int32_t x, int32_t y) const;
  int32_t GetTileBit5At(float x, float y) const;
  int32_t TestTileMask(int32_t x, int32_t y, uint8_t mask) const;
  int32_t TestTileMaskAt(float x, float y, uint8_t mask) const;

  // ---- neighbourhood queries ----
  // Fills the shared result buffer: at most min(maximum, 50) creatures of the
  // mask strictly within the radius, ring by ring from the centre cell.
  void QueryCreatures(int32_t x, int32_t y, int32_t radius, int32_t maximum, int32_t mask);
  CGameCreature* const* GetQueryResults() const { return m_query; }
  int32_t GetQueryCount() const { return m_queryCount; }
  int32_t GetCreaturesInRange(int32_t x, int32_t y, CGameCreature** out, int32_t capacity, int32_t radius,
                              const CGameCreature* skip, int32_t mask);
  int32_t GetCreaturesNear(int32_t x, int32_t y, CGameCreature** out, int32_t capacity,
                           const CGameCreature* skip, int32_t mask);
  void GetCreaturesInRangeList(int32_t x, int32_t y, std::list<CGameCreature*>& list, int32_t radius,
                               const CGameCreature* skip, int32_t mask);
  int32_t GetNeighbours3x3(int32_t column, int32_t row, CGameCreature** out, int32_t capacity,
                           const CGameCreature* skip) const;
  bool IsInNeighbours3x3(int32_t column, int32_t row, const CGameCreature* creature) const;
  int32_t ForEachLeftNeighbour(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                               CreatureCallback callback, void* array, void* capacity,
                               const CGameCreature* skip) const;
  int32_t ForEachEnteredNeighbour(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                  CreatureCallback callback, void* array, void* capacity,
                                  const CGameCreature* skip) const;
  int32_t CollectLeftNeighbours(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                CGameCreature** out, int32_t capacity, const CGameCreature* skip) const;
  int32_t CollectEnteredNeighbours(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                   CGameCreature** out, int32_t capacity, const CGameCreature* skip) const;
  int32_t ForEachLeftFarSync(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                             CreatureCallback callback, void* value, void* userData,
                             const CGameCreature* mover) const;
  int32_t ForEachEnteredFarSync(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow,
                                CreatureCallback callback, void* value, void* userData,
                                const CGameCreature* mover) const;

  // ---- the document ----
  void* GetSceneData() const { return m_pSceneData; }
  TslScene* GetTslScene() const { return static_cast<TslScene*>(m_pSceneData); }
  int32_t GetSceneId() const { return m_sceneId; }
  // The scene's type: 0 after construction; a scene of type
  // SCENE_TYPE_NO_SHADOW draws no creature shadows.
  enum { SCENE_TYPE_NO_SHADOW = 10 };
  int32_t GetSceneType() const { return m_nSceneType; }
  void SetSceneType(int32_t type) { m_nSceneType = type; }
  const std::string& GetFileName() const { return m_fileName; }
  // The object that answers the scene's own events ("SceneGetRebornPos");
  // not owned, null unless someone sets it.
  ev_base::EvObject* GetEventTarget() const { return m_pOwner; }
  void SetEventTarget(ev_base::EvObject* target) { m_pOwner = target; }

  // ---- the walk grid ----
  // A grid given here is not owned (tests and programs without documents);
  // it replaces the one the document's maker made.
  void SetWalkGrid(IWalkGrid* grid);
  IWalkGrid* GetWalkGrid() const { return m_pWalkGrid; }
  // The path search on the walk grid, distance capped at 60.
  WalkPathPtr FindPath(int fromX, int fromY, int toX, int toY, int distance, int a, int b, int c);
  struct SBlockInfo {
    bool hasPathMap = true;
    int32_t pathKey = 0;
  };
  // A scene has its terrain once its document is open; a scene without one
  // (tests, programs without documents) may be told it has.
  void SetTslScene(bool present) { m_bTslScene = present; }
  bool HasTslScene() const { return m_bTslScene || m_pSceneData != nullptr; }
  // Blocks by tile coordinates halved (terrain tiles). Blocks given here
  // stand in for the document's.
  void SetBlock(int bx, int by, const SBlockInfo& info) { m_blocks[{bx, by}] = info; }
  const SBlockInfo* GetBlockTiles(int bx, int by) const;
  int32_t GetSceneValue() const { return m_sceneValue; }
  void SetSceneValue(int32_t value) { m_sceneValue = value; }

 private:
  bool InGrid(int32_t column, int32_t row) const {
    return column >= 0 && row >= 0 && column < m_width && row < m_height;
  }
  // offset / m_cellSize for any offset of 32 bits: with a size below 2^31,
  // (offset * ceil(2^63 / size)) >> 63 is exact.
  uint32_t DivideByCell(uint32_t offset) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(offset) * m_cellScale) >> 63);
  }
  // GetGridCell, inline for a creature's step into another cell.
  bool FindCell(int32_t x, int32_t y, int32_t* column, int32_t* row) const {
    if (m_cellSize <= 0 || x < m_minX || x > m_maxX || y < m_minY || y > m_maxY) return false;
    // The bounds are at most a few thousand blocks wide: the differences fit.
    *column = static_cast<int32_t>(DivideByCell(static_cast<uint32_t>(x) - static_cast<uint32_t>(m_minX)));
    *row = static_cast<int32_t>(DivideByCell(static_cast<uint32_t>(y) - static_cast<uint32_t>(m_minY)));
    return true;
  }
  // FindCell of a map position: one past the int range (a server may place
  // a creature anywhere a float reaches) or NaN is off the grid.
  bool FindCellAt(float x, float y, int32_t* column, int32_t* row) const {
    constexpr float kLow = -2147483648.0f, kHigh = 2147483648.0f;
    if (!(x >= kLow && x < kHigh && y >= kLow && y < kHigh)) return false;
    return FindCell(static_cast<int32_t>(x), static_cast<int32_t>(y), column, row);
  }
  CGameCreature* Head(int32_t column, int32_t row) const {
    return InGrid(column, row) ? m_cellHeads[static_cast<size_t>(column) + static_cast<size_t>(row) * m_width]
                               : nullptr;
  }
  // The rest of OnObjectMoved once the creature is outside its cell's
  // bounds: the cell test, the relink and the event.
  void MoveAcrossCells(CGameCreature* creature);
  // The bounds a creature in the cell keeps (empty outside the grid).
  SCellBounds CellBounds(int32_t column, int32_t row) const;
  uint8_t* TileAttr(int32_t x, int32_t y) const;
  uint8_t* TileAttrAt(float x, float y) const;
  int32_t FarSync(int32_t fromColumn, int32_t fromRow, int32_t otherColumn, int32_t otherRow,
                  int32_t markColumn, int32_t markRow, CGameCreature** table, CreatureCallback callback,
                  void* value, void* userData, const CGameCreature* mover) const;

  std::unordered_map<uint32_t, CGameObject*> m_objects;
  std::unordered_map<int32_t, uint32_t> m_npcIndex;
  int32_t m_sceneId;
  std::string m_fileName;
  bool m_bSceneEngine;
  void* m_pSceneData;
  ev_base::EvObject* m_pOwner;
  CGameCreature* m_query[SCENE_QUERY_MAX];
  int32_t m_queryCount;
  std::vector<CGameCreature*> m_cellHeads;
  std::vector<int8_t> m_cellMarks;
  // The float range of each column and of each row (the positions the cell
  // test puts there): a creature's cell bounds are read from them when it
  // crosses into a cell rather than worked out again.
  struct SRange {
    float from, to;
  };
  std::vector<SRange> m_columnRanges, m_rowRanges;
  int32_t m_minX, m_maxX, m_minY, m_maxY;
  int32_t m_width, m_height;
  int32_t m_cellSize;
  // ceil(2^63 / m_cellSize) (0 without a grid): the cell test divides by
  // the cell size with one multiplication (DivideByCell).
  uint64_t m_cellScale = 0;
  int32_t m_nSceneType = 0;

  IWalkGrid* m_pWalkGrid;
  bool m_bOwnsWalkGrid = false;
  bool m_bTslScene = false;
  std::map<std::pair<int, int>, SBlockInfo> m_blocks;
  // The document's block of the last GetBlockTiles.
  mutable SBlockInfo m_docBlock;
  int32_t m_sceneValue;
};
