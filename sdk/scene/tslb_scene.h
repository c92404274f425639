// A scene as the game sees it: a rectangular grid of block maps with the walk
// grid of every loaded block, the conversions between world positions, walk
// tiles, terrain tiles and blocks, the passability and line tests, and the
// path finder bound to the scene. Lookups never fail: outside the grid they
// give none, the shared zero byte, "passable" or a clamped value. Coordinates
// so far outside any grid that they cannot be a position (beyond
// MAX_TILE_COORD tiles, or not finite) answer "not passable" with one line on
// the "Scene" log. The scene engines (TslSceneMgr and its graph subclass)
// create, load and destroy scenes and own that log.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_engine.h"
#include "base/core/ev_log.h"
#include "base/core/ev_smartptr.h"
#include "scene/tslb_path_find.h"

namespace ev_base {
class EvIni;
}

class TslBlock;
struct TslBlockMap;
class TslScene;
class TslSceneMgr;

// Units of the scene library.
namespace tsl {
constexpr float BLOCK_SIZE = 5120.0f;   // world units per block side
constexpr float TILE_SIZE = 20.0f;      // walk tile
constexpr float TERRAIN_TILE_SIZE = 40.0f;
constexpr float CELL_SIZE = 320.0f;     // 8 x 8 terrain tiles
constexpr int BLOCK_TILES = 256;        // walk tiles per block side
constexpr int BLOCK_TERRAIN_TILES = 128;
constexpr int BLOCK_CELLS = 16;
constexpr int BLOCK_WORLD = 5120;
constexpr float HEIGHT_UNIT = 8.0f;     // a height byte h stands for h * 8
// Tile-attribute bits.
constexpr uint8_t ATTR_OBSTACLE = 0x01;
constexpr uint8_t ATTR_FORCE_PASS = 0x40;
constexpr uint8_t ATTR_DYNAMIC_BLOCK = 0x80;
// Float to int towards zero, saturated so that a wild coordinate stays an int.
int32_t TruncSat(float value);
// The "Scene" log of the scene engines, or the base's root log while no scene
// engine runs, or null when the base has not started.
ev_base::EvLog* Log();
}  // namespace tsl

class TslSceneDoc;

// The node by which a scene engine lists its scenes.
struct TslSceneLink {
  TslSceneLink* m_pList = nullptr;  // the head this node is on, or null
  TslSceneLink* m_pNext = nullptr;
  TslSceneLink* m_pPrev = nullptr;
  TslScene* m_pScene = nullptr;

  void Unlink();
};

class TslScene : public ev_base::EvObject {
  EV_OBJECT_DECLARE(TslScene)

 public:
  enum { NAME_SIZE = 20, BLOCK_MAP_IDS = 254 };
  // Tiles this far from world 0 are no position of any grid.
  static constexpr int32_t MAX_TILE_COORD = 1 << 24;

  TslScene();
  // Expects Close first. A scene destroyed without it logs the failed check
  // "m_pBlockMaps==NULL" and frees its grid: a destructor must not throw.
  ~TslScene() override;

  // ---- virtual slots after those of EvObject ----
  virtual bool Create(uintptr_t parameter);
  virtual void OnBlockAttached(TslBlock* block);
  virtual void OnBlockDetached(TslBlock* block);
  virtual bool OnInit();
  virtual void OnClose();
  // A new scene file document bound to this scene; the caller deletes it.
  virtual TslSceneDoc* CreateDoc();
  virtual TslBlock* CreateBlock(TslBlockMap* map);
  virtual void ReservedHook();
  virtual void OnLoaded();

  // ---- life cycle ----
  bool Init(TslSceneMgr* owner);
  void Close();
  bool Load(const char* path, bool loadBlocksA, bool loadBlocksB);
  bool Save(const char* path);
  // Builds the grid of width x height empty block maps (what the scene file
  // reader does before it fills them); any earlier grid is closed first.
  bool AllocBlockMaps(int32_t width, int32_t height, int32_t originX, int32_t originY);
  // Unloads every record's block, then frees the grid; none afterwards.
  void FreeBlockMaps();
  void SetFileName(const char* path);
  const char* GetName() const { return m_szName; }
  const char* GetFileName() const { return m_szFileName; }
  const char* GetPath() const { return m_strDir.c_str(); }
  // The folder of the scene's file and the file's base name (lower case, at
  // most 8 characters, no extension).
  const char* GetFolder() const { return GetPath(); }
  const char* GetBaseName() const { return GetName(); }
  TslSceneMgr* GetOwner() const { return m_pOwner; }
  TslPathFind& GetPathFind() { return m_pathFind; }

  // ---- conversions ----
  void WorldToTile(float x, float y, int32_t& tx, int32_t& ty) const;
  void TileToWorld(int32_t tx, int32_t ty, float& x, float& y) const;
  void WorldToTerrainTile(float x, float y, int32_t& tx, int32_t& ty) const;
  void TerrainTileToWorld(int32_t tx, int32_t ty, float& x, float& y) const;
  void WorldToBlock(float x, float y, int32_t& column, int32_t& row) const;
  // Grid shifts: add goes world-relative -> grid-relative, sub the other way.
  void AddTileOrigin(int32_t& tx, int32_t& ty) const;
  void SubTileOrigin(int32_t& tx, int32_t& ty) const;
  void AddTerrainOrigin(int32_t& tx, int32_t& ty) const;
  void SubTerrainOrigin(int32_t& tx, int32_t& ty) const;
  void AddWorldOrigin(float& x, float& y) const;
  void SubWorldOrigin(float& x, float& y) const;

  // ---- block maps ----
  TslBlockMap* GetBlockMap(int32_t column, int32_t row) const;
  TslBlockMap* GetBlockMapRaw(int32_t column, int32_t row) const;
  TslBlock* GetBlock(int32_t column, int32_t row) const;
  TslBlock* GetBlockRaw(int32_t column, int32_t row) const;
  TslBlock* GetBlockTiles(int32_t tx, int32_t ty, int32_t* column, int32_t* row) const;
  TslBlockMap* FindBlockMapById(uint8_t id) const;
  TslBlockMap* FindBlockMapByObjectId(uint32_t objectId) const;
  uint8_t NewBlockMapId() const;
  bool QueryBlockAtTile(int32_t tx, int32_t ty) const;

  // ---- walk grid ----
  uint8_t* FindTileAttr(int32_t tx, int32_t ty) const;
  uint8_t* GetTileAttr(int32_t tx, int32_t ty) const;
  uint8_t* FindTileAttrAt(float x, float y) const;
  uint8_t* GetTileAttrAt(float x, float y) const;
  bool IsPassable(float x, float y, uint8_t mask) const;
  bool IsTilePassable(int32_t tx, int32_t ty, uint8_t mask) const;
  bool IsLineClear(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t mask,
                   bool excludeEnd) const;

  int32_t GetWidth() const { return m_iWidth; }
  int32_t GetHeight() const { return m_iHeight; }
  int32_t GetOriginX() const { return m_iOriginX; }
  int32_t GetOriginY() const { return m_iOriginY; }
  int32_t GetBlockCount() const { return m_iBlockCount; }
  void SetBlockCount(int32_t count) { m_iBlockCount = count; }
  TslBlockMap* GetBlockMaps() const { return m_pBlockMaps; }
  uint32_t GetVersion() const { return m_dwVersion; }
  void SetVersion(uint32_t version) { m_dwVersion = version; }

  // True for a tile no grid can hold; logs once per call.
  static bool IsFarOutside(int32_t tx, int32_t ty, const char* what);

 protected:
  friend class TslSceneMgr;
  friend class TslSceneDoc;

  TslPathFind m_pathFind;
  TslSceneLink m_link;
  uint32_t m_dwVersion;
  char m_szName[NAME_SIZE];
  TslSceneMgr* m_pOwner;
  TslBlockMap* m_pBlockMaps;
  int32_t m_iWidth;
  int32_t m_iHeight;
  int32_t m_iBlockCount;
  int32_t m_iOriginX;
  int32_t m_iOriginY;
  std::string m_strDir;
  char m_szFileName[NAME_SIZE];
};

// The scene engine ("Tessaline"): makes scenes and lists the live ones.
class TslSceneMgr : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(TslSceneMgr)

 public:
  TslSceneMgr();
  ~TslSceneMgr() override;

  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  void Tick(int elapsedMs) override;
  bool WantsTick() override { return true; }
  virtual TslScene* CreateSceneObject();

  TslScene* CreateScene(uintptr_t parameter);
  TslScene* LoadScene(const char* path, bool loadBlocksA, bool loadBlocksB);
  void DestroyScene(TslScene* scene);
  static ev_base::EvLog* GetSceneLog();

  // Scenes first to last.
  TslScene* FirstScene() const;
  TslScene* NextScene(const TslScene* scene) const;
  int CountScenes() const;

 protected:
  void Append(TslScene* scene);

  TslSceneLink m_scenes;  // circular head: m_pNext first, m_pPrev last
};

// Set by "sstat actor on": scenes with graphics print their object counters.
extern uint8_t g_tslActorStats;
