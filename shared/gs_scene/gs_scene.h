// The shared scene system ("scene" in [game system]): the table of all scenes
// ("scene/scenes.csv"), the scene configuration script
// ("scene/scene_config.lua") with the grid sizes, the world scene id and the
// graphics view distances. On start it makes sure that every scene's
// NPC-location, area and PK-area scripts exist, writing empty skeletons
// where they are missing. It is abstract: the client and the server make
// their own subclasses, which call Init and Exit from theirs.
//
// Failure rule: a table that does not load, a script that does not run, view
// tables of unequal length, a grid size of 0 or less and a skeleton that
// cannot be written each fail Init with a line on the root log.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/misc/game_res_table.h"
#include "shared/misc/game_system.h"

class EvLuaBase;
class CGameCreature;
class EvPathNodeMgr;

// One row of "scene/scenes.csv".
struct SSceneData {
  int32_t id = 0;
  std::string name;
  std::string file;         // the scene file path
  std::string monsterFile;  // NPC-location script
  std::string areaFile;     // scene-area script
  std::string pkAreaFile;   // PK-area script
  std::string pathData;     // path-node data, relative to the common folder
  std::vector<std::string> sky;
  std::string desc;
};

class CResTableScene : public CGameResTable<SSceneData> {
 public:
  bool ReadRow(const EvTableRow& row, SSceneData* record, bool overlay) override;
};

// The process-wide grid settings the scenes read.
extern int32_t WorldSceneGridSize;
extern int32_t EctypeGridSize;
extern int32_t BuildNpcSyncGridSize;

enum {
  SCENE_VIEW_FOG_NEAR,
  SCENE_VIEW_FOG_FAR,
  SCENE_VIEW_MODEL_ALPHA,
  SCENE_VIEW_MODEL_SHOW,
  SCENE_VIEW_LOD0,
  SCENE_VIEW_LOD1,
  SCENE_VIEW_LOD2,
  SCENE_VIEW_CAMERA_NEAR,
  SCENE_VIEW_CAMERA_FAR,
  SCENE_VIEW_TABLES
};

class CGsScene : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsScene)

 public:
  // Until Init reads it.
  enum : uint32_t { LOAD_OBJ_UNSET = 12345678 };

  CGsScene();
  ~CGsScene() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;

  const SSceneData* GetSceneData(int32_t sceneId) const;
  // The first row, in id order, whose file's last path component is the text.
  const SSceneData* FindSceneByFile(const char* text) const;
  // The id the table's text index holds for the text; 0 when it holds none
  // (the table is keyed by "ID", so only a text-keyed load fills it).
  int32_t GetSceneIdByText(const char* text) const;
  // The rows in id order.
  const std::vector<const SSceneData*>& GetSceneRows() const { return m_rows; }
  // The scene table's rows walked as a range (the client's scene cache).
  std::vector<const SSceneData*>::const_iterator GetSceneRowsBegin() const { return m_rows.begin(); }
  std::vector<const SSceneData*>::const_iterator GetSceneRowsEnd() const { return m_rows.end(); }

  uint32_t GetWorldSceneId() const { return m_worldSceneId; }
  bool IsPathNodeEnabled() const { return m_bPathNodeEnable; }
  uint32_t GetLoadObjMaxNumPreFrame() const { return m_loadObjMaxNumPreFrame; }

  int32_t GetFogNear(int32_t level) const;
  int32_t GetFogFar(int32_t level) const;
  int32_t GetModelAlphaDistance(int32_t level) const;
  int32_t GetModelShowDistance(int32_t level) const;
  int32_t GetLod0DistanceSq(int32_t level) const;
  int32_t GetLod1DistanceSq(int32_t level) const;
  int32_t GetLod2DistanceSq(int32_t level) const;
  int32_t GetCameraNear(int32_t level) const;
  int32_t GetCameraFar(int32_t level) const;

  EvLuaBase* GetScript() const { return m_pScript; }

  // View pairs as the creature code makes them: one creature sees another
  // for a reason (0 grid, 1 combat, 2 and more touch).
  static void AddView(CGameCreature* viewer, CGameCreature* seen, int32_t reason, bool notify);
  static void RemoveView(CGameCreature* viewer, CGameCreature* seen, int32_t reason, bool notify, bool force);
  // Takes one reference of the first reason the pair holds (grid, combat, touch).
  static void ReleaseFirstReason(CGameCreature* viewer, CGameCreature* seen);
  // Drops every pair of the creature (it is being destroyed).
  static void RemoveAllViews(CGameCreature* creature);

 private:
  int32_t ViewEntry(int table, int32_t level, int32_t fallback) const;
  bool WriteSkeletons();
  void LoadPathNodes();
  void FreePathNodes();

  EvLuaBase* m_pScript;
  CResTableScene* m_pSceneTable;
  std::vector<const SSceneData*> m_rows;
  uint32_t m_worldSceneId;
  bool m_bPathNodeEnable;
  uint32_t m_loadObjMaxNumPreFrame;
  std::vector<int32_t> m_viewTables[SCENE_VIEW_TABLES];
  // The scenes whose waypoint graphs this system loaded (and deletes).
  std::vector<int32_t> m_pathNodes;
};

// The "scene" system; asserts "pGsScene" when there is none.
CGsScene* GetGsScene();
// The same, null when there is none (for code that runs without the system).
CGsScene* FindGsScene();
// Forgets the cached system (a test that makes a new manager calls it).
void ResetGsSceneCache();
uint32_t GetWorldSceneId();

// The path-node registry: each scene's waypoint graph by scene-table id (a
// scene's GetSceneId). The scene system loads the graphs its rows name
// when "PathNodeEnable" is set and deletes them at Exit.
extern std::map<int32_t, EvPathNodeMgr*> g_mapPathNodeMgr;

// The walk tile of a world position, and the centre of a walk tile.
void WorldToGrid(float x, float y, int32_t* column, int32_t* row);
void GridToWorld(int32_t column, int32_t row, float* x, float* y);
