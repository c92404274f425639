// The scene with graphics: a scene whose blocks are terrain blocks and which
// owns what it takes to stream, light and draw them: the scene-object
// catalogue with the scene's light list, the terrain texture list, the
// environment colours, fog and sun, the draw list and dynamic objects, the
// object cell links and the render switches. The viewer position drives the
// block window: blocks within the load distance are loaded at once, those
// within the preload distance are read ahead, and all but the most recently
// loaded few beyond it are cleared. Queries over the loaded blocks answer
// false, zero or none outside them and log nothing. The graph owns a water
// manager, a weather manager and a plant manager for its whole life, and two
// skies from set-up (OnInit) to close: the weather groups around the viewer
// blend the lighting and fog and choose what the two skies show.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/math/ev_ligth.h"
#include "base/math/evm_vertex.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_terrain_manager.h"
#include "scene/tslb_scene.h"

namespace ev_base {
class EvArchive;
class EvCamera;
class EvLog;
}
namespace ev_graph {
class EvgDevice;
struct EvRenderParam;
}
namespace ev_audio {
class EvSound;
}
struct EvCommandArgs;
class EvFrustum;
class TslBlockGraph;
struct TslBlockCell;
struct TslTileCorner;
struct TslTerrainVertex;
struct TslWaterTexture;
class TslObject;
class TslObjLight;
class TslObjModel;
// Provided by the sky, water, weather and plant modules.
class TslEnvSkyBox;
class TslWaterManager;
class TslWeatherManager;
class TslWeatherGroup;
class TslPlantManager;

// A scene's ambient sound: the background the scene plays around the
// listener, ticked once a frame. The client gives one to a graph; the graph
// does not own it.
class TslAmbientSound {
 public:
  virtual ~TslAmbientSound() = default;
  virtual void Tick(uint32_t elapsedMs) = 0;
  virtual void SetListener(const EvVector3& position) = 0;
};

// One light of the scene's light list, as the scene file stores it.
struct TslSceneLight {
  enum { MAX_NUMBER = 999 };
  TslSceneLight();

  uint32_t m_id = 0;
  std::string m_name;
  TslLightDesc m_desc;
};

// One light reaching a point: the sun (no object), a caller's extra light or
// a light object, with its squared distance as key.
struct TslLightRef {
  float key = 0;
  const TslLightDesc* desc = nullptr;
  TslObjLight* object = nullptr;
};

// One object a block pick ray hit, in a hit list that runs nearest first.
struct TslPickNode {
  TslObject* object = nullptr;
  TslPickNode* next = nullptr;
};

// One cell an object stands in, as the block files list it.
struct TslObjCellLink {
  int32_t cellX = 0;  // scene cell coordinates
  int32_t cellY = 0;
};

// Time spent in the phases of the frames drawn since the last reset, in
// high-resolution counter ticks (milliseconds = ticks x seconds per tick x
// 1000): culling with the rest of the visible-set building, terrain with its
// shadow pass, objects of both passes, water and the whole Render call.
struct TslRenderTimers {
  double m_cull = 0;
  double m_terrain = 0;
  double m_objects = 0;
  double m_water = 0;
  double m_total = 0;
  int32_t m_calls = 0;  // Render calls that drew (a scene was loaded)

  static double ToMs(double ticks);
};

class TslSceneGraph : public TslScene {
  EV_OBJECT_DECLARE(TslSceneGraph)

 public:
  // Largest view distances and counts a setting can hold.
  static constexpr float PRELOAD_DISTANCE = 2000.0f;
  static constexpr float LOAD_DISTANCE = 1000.0f;
  static constexpr float MODEL_DISTANCE = 1000.0f;
  static constexpr int KEEP_BLOCKS = 6;
  static constexpr float CAST_FROM = 2040.0f;  // ground casts start here when no height is given
  enum { TERRAIN_FVF = 285, TERRAIN_VERTEX_SIZE = 40 };
  // The terrain blend pixel shader's text.
  static const char* const TERRAIN_SHADER;
  // The texture lights show as icons, loaded at set-up.
  static constexpr const char* LIGHT_ICON = "sn_editor_light";
  // Light collection flags.
  enum : uint32_t { LIGHTS_OBJECTS = 1, LIGHTS_SUN = 4 };

  TslSceneGraph();
  ~TslSceneGraph() override;

  // ---- scene slots ----
  void OnBlockDetached(TslBlock* block) override;
  bool OnInit() override;
  void OnClose() override;
  TslSceneDoc* CreateDoc() override;
  TslBlock* CreateBlock(TslBlockMap* map) override;

  // ---- own slots ----
  // Takes an object out of the draw list and of the cell lists its tiles
  // cover; 1 for object id 0, else the number of cell entries removed.
  virtual int32_t RemoveObject(TslObject* object);
  virtual bool PreRender(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t frame);
  virtual void AfterCull(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t frame);
  virtual void BeforeDraw(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags,
                          uint32_t frame);
  virtual bool Draw(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags,
                    uint32_t frame);
  virtual void AfterDraw(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags,
                         uint32_t frame);
  virtual void OnViewerBlockChanged(TslBlock* block, TslBlock* previous);
  virtual void GetObjectPosition(TslObject* object, EvVector3& position);
  virtual void OnFocusOccluded(const EvVector3& position, const EvVector3& direction, float distance);
  virtual void HandleRenderCommand(EvCommandArgs* args, ev_base::EvLog* console);

  // One pass of a frame: flags 2 culls and draws the solid pass, 1 draws the
  // transparent pass. True when there is nothing to draw.
  bool Render(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags);

  // The per-phase timers, read by the performance display, which clears
  // them when it has shown them.
  const TslRenderTimers& GetRenderTimers() const { return m_renderTimers; }
  void ResetRenderTimers() { m_renderTimers = TslRenderTimers(); }
  // The counter the timers read; none restores the high-resolution counter.
  static void SetRenderClock(double (*clock)());

  // ---- the frame's visible sets (rebuilt by every culling) ----
  // A terrain quad: s x s tiles of one block at the cell's detail level,
  // corners 0 (x, y), 1 (x + s, y), 2 (x, y + s), 3 (x + s, y + s); the
  // corner heights may be moved to close cracks towards coarser cells.
  struct TerrainQuad {
    TslBlockGraph* block;
    const TslTerrainVertex* v[4];
    float h[4];
  };
  // A quad in one texture layer's list, with that layer's corner weights.
  struct LayerQuad {
    uint32_t quad;  // index into the frame's terrain quads
    uint8_t w[4];
  };
  // The quads of one texture layer of one block; the first list of the
  // frame is the default layer (no block, no record).
  struct LayerList {
    TslBlockGraph* block = nullptr;
    int layer = -1;
    const TslTerrainTexture* record = nullptr;
    std::vector<LayerQuad> quads;
  };
  // A water quad: four terrain corners under one water height.
  struct WaterQuad {
    const TslTerrainVertex* v[4];
    float height;
  };
  struct WaterList {
    uint8_t id = 0;
    std::vector<WaterQuad> quads;
  };
  // One of the four terrain shadow maps.
  struct ShadowSlot {
    uint8_t inUse = 0;
    uint8_t upload = 0;
    TslBlockGraph* block = nullptr;
    int32_t column = 0, row = 0;
    uint32_t texture = 0;
  };
  enum { SHADOW_SLOTS = 4, SHADOW_SIZE = 512, QUAD_POOL = 500, MAX_BATCH = 15000 };
  // Terrain detail level 0..3 of a squared distance in terrain tiles.
  static int DetailLevel(int32_t d, const int32_t thresholds[3]);
  const std::vector<TslBlockCell*>& GetVisibleCells() const { return m_visibleCells; }
  const std::vector<TerrainQuad>& GetTerrainQuads() const { return m_quads; }
  // Lists in drawing order: the default layer first, then each visible
  // block's non-empty layers.
  int32_t CountLayerLists() const { return m_iLayerLists; }
  const LayerList& GetLayerList(int32_t i) const { return m_layerLists[static_cast<size_t>(i)]; }
  int32_t CountWaterLists() const { return m_iWaterLists; }
  const WaterList& GetWaterList(int32_t i) const { return m_waterLists[static_cast<size_t>(i)]; }
  const std::vector<TslObjModel*>& GetPlantBatch() const { return m_plantBatch; }
  const ShadowSlot& GetShadowSlot(int i) const { return m_shadowSlots[i]; }
  // The device lost its surfaces: every shadow map is filled again on use.
  void OnDeviceLost();
  bool HasTerrainShader() const { return m_dwTerrainShader != 0; }
  // A water vertex's alpha (0..1) for a water alpha (0..1) and the depth of
  // the ground below the surface.
  static float WaterAlphaFor(float alpha, float depth);

  // ---- members and settings ----
  TslObjCatalog& GetCatalog() { return m_catalog; }
  TslTerrainManager& GetTerrainManager() { return m_terrain; }
  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }
  void SetDevice(ev_graph::EvgDevice* device) { m_pDevice = device; }
  void SetSoundEngine(ev_audio::EvSound* sound) { m_pSound = sound; }
  ev_audio::EvSound* GetSoundEngine() const { return m_pSound; }
  void SetShadow(bool on);
  void SetObjectAmbient(uint32_t argb) { m_dwObjectAmbient = argb; }
  void SetTerrainAmbient(uint32_t argb) { m_dwTerrainAmbient = argb; }

  int32_t GetFrameStamp() const { return m_iFrameStamp; }
  // Advances the visit stamp; after the largest value it goes on at 1.
  void NextFrame();
  // A new serial for a ray that tests objects; never 0.
  uint32_t NextRaySerial();

  // ---- the client's per-frame calls ----
  // The ambient sound (none by default; not owned) and its tick.
  void SetAmbientSound(TslAmbientSound* sound) { m_pAmbientSound = sound; }
  TslAmbientSound* GetAmbientSound() const { return m_pAmbientSound; }
  void TickAmbientSound(uint32_t elapsedMs);
  // Whether the client shows this scene (set when it becomes the shown one).
  void SetDraw(bool draw) { m_bDraw = draw ? 1 : 0; }
  bool IsDraw() const { return m_bDraw != 0; }
  // The seven view distances of a view level: fog start and end, the model
  // fade start and view distance, and the three squared terrain detail
  // distances (in terrain tiles).
  void SetViewDistances(float fogNear, float fogFar, int32_t modelAlpha, int32_t modelShow, int32_t lod0,
                        float lod1, float lod2);
  // The library's housekeeping the client makes every few drawn frames:
  // one stale scene model is unloaded; counted for the statistics.
  static void PeriodicCall();
  static uint32_t GetPeriodicCallCount();

  // ---- viewer and streaming ----
  void UpdateViewer(const EvVector3& position);
  void UpdateViewerAtTile(int32_t tx, int32_t ty);
  void UpdateViewerAtTerrainTile(int32_t tx, int32_t ty);
  void UpdateEnvironment(const EvVector3& position);
  // The weather groups whose areas, as kept by the block under the point,
  // reach it: chained through m_pNext, each with its weight (1 inside an
  // area, fading to 0 over the group's range outside; a group with several
  // such areas keeps the last one's). None outside loaded blocks.
  TslWeatherGroup* GetWeatherAreasAt(float x, float y);
  // The scene's own light and fog blended with the weather at a point.
  const TslWeatherGroup* GetEnvironmentAt(float x, float y);
  // Every loaded block lists the weather areas that reach it anew.
  void RefreshWeatherAreas();
  void UpdateListener(const EvVector3& position);
  void UpdateWater(uint32_t milliseconds);
  // Rebuilds the sun direction from the sun angles.
  void UpdateSunDirection();
  int32_t GetViewerColumn() const { return m_iViewerColumn; }
  int32_t GetViewerRow() const { return m_iViewerRow; }
  const EvVector3& GetViewerPosition() const { return m_vViewer; }
  const EvVector3& GetSunDirection() const { return m_vSunDir; }

  // ---- queries (world positions; outside loaded blocks: false, zero, none) ----
  TslBlockGraph* GetBlockAt(float x, float y) const;
  TslBlockGraph* GetBlockAndTileAt(float x, float y, int32_t& tx, int32_t& ty) const;
  TslBlockGraph* GetBlockAndTerrainTileAt(float x, float y, int32_t& tx, int32_t& ty) const;
  bool GetGroundHeight(float x, float y, float& height, bool withObjects);
  bool GetGroundHeightAtPoint(const EvVector3& point, float& height, int32_t* tx, int32_t* ty, bool withObjects);
  bool GetGroundHeightAndNormal(float x, float y, float& height, EvVector3& normal, bool withObjects);
  bool GetSurfaceHeight(const EvVector3& point, float& height, int32_t* tx, int32_t* ty);
  bool GetSurfaceHeightAt(float x, float y, float& height);
  bool GetSurfaceHeightAndNormal(float x, float y, float& height, EvVector3& normal);
  bool GetObjectHeight(float x, float y, float& height, EvVector3* normal);
  EvVector3 GetTileColor(float x, float y);
  EvVector3 GetTileColorB(float x, float y);
  uint32_t GetTileColorArgb(float x, float y);
  uint32_t GetTileColorBArgb(float x, float y);
  bool GetTilePosition(int32_t tx, int32_t ty, EvVector3& point);
  bool GetTerrainTilePosition(int32_t tx, int32_t ty, EvVector3& point);
  // Lights reaching a position, nearest first after the sun.
  std::vector<TslLightRef> CollectLights(const EvVector3& position, float searchDistance, float extraRange,
                                         uint32_t flags, const TslLightRef* extra);
  // The same lights as one linked list of light records for the software
  // vertex lighting (the sun in the terrain's sunlight colour, along the sun
  // direction); empty when none reaches.
  std::vector<EvLightRecord> LightRecordsAt(const EvVector3& position, float searchDistance, float extraRange,
                                            uint32_t flags);
  // A light description as the device and the vertex lighting take it, in
  // the given colour (its own when none).
  static EvLightRecord ToLightRecord(const TslLightDesc& desc, const float* colour);
  // Bakes the lights around a model into its vertex colours (the terrain
  // colour under it, quartered, as ambient) and loads it again with them;
  // false when the model has no actor instance.
  bool BakeModelLighting(TslObjModel* model);
  // The sun light (in the light-index slot) and the ambient of the object
  // pass, their colours times the factor (1 for the pass itself; less for a
  // model shaded by the ground under it).
  void SetObjectLights(ev_graph::EvgDevice* device, float factor);
  // Recomputes the normal of a terrain vertex (world-relative terrain tile)
  // from its six neighbours in the three tiles before it; the blocks run it
  // for every tile they build and stitch. Nothing where a tile is missing.
  void RecalcVertexNormal(int32_t tx, int32_t ty);
  // Relights a terrain vertex (world-relative) through its block; the option
  // is not read.
  void RelightVertex(int32_t tx, int32_t ty, int32_t option);
  // The graph block holding a terrain tile and the tile's place in it.
  TslBlockGraph* FindTerrainTile(int32_t tx, int32_t ty, int32_t& localX, int32_t& localY) const;
  // The block's terrain tile corners of a world-relative terrain tile, or none.
  TslTileCorner* GetTerrainTile(int32_t tx, int32_t ty);
  // One of the two bytes kept per terrain vertex (0 surface, 1 walk); 0 outside.
  uint8_t GetHeightByte(int32_t tx, int32_t ty, int which);
  void SetHeightByte(int32_t tx, int32_t ty, bool first, bool second, uint8_t value);
  // Copies the terrain tiles under a rectangle as quads (four corners, six
  // indices 0 1 2 1 3 2) raised by zOffset; stops before a quad that would
  // not fit and writes the counts produced into the two capacities.
  // The walk surfaces (second collision meshes) of the loaded models in the
  // rectangle's cells follow the terrain, each through its object's matrix.
  bool CollectGroundMesh(const EvVector3& corner0, const EvVector3& corner1, EvVector3* vertices,
                         int32_t& vertexCapacity, uint16_t* indices, int32_t& indexCapacity, float zOffset);
  // The same for the square of a centre and a half-size in x and y.
  bool CollectGroundMesh(const EvVector3& centre, float halfSize, EvVector3* vertices, int32_t& vertexCapacity,
                         uint16_t* indices, int32_t& indexCapacity, float zOffset);
  // The same for an area given as a box record: half extents, then centre.
  bool CollectGroundMesh(const float* area, EvVector3* vertices, int32_t& vertexCapacity, uint16_t* indices,
                         int32_t& indexCapacity, float zOffset);
  float RayTrack(const EvVector3& from, const EvVector3& to, uint32_t flags, float* distance);
  int32_t PickRay(const EvVector3& origin, const EvVector3& direction, float* distance, int32_t* tx,
                  int32_t* ty, uint32_t flags, TslObject** object);
  int32_t PickSegment(const EvVector3& from, const EvVector3& to, float* distance, int32_t* tx, int32_t* ty,
                      uint32_t flags, TslObject** object);
  // A cleared node of the pool that serves the block pick ray's hit lists.
  // Nodes are never freed one by one: ResetPickNodes hands them all out
  // again, and every scene pick starts with it.
  TslPickNode* AllocPickNode();
  void ResetPickNodes() { m_pickNodesUsed = 0; }
  size_t CountPickNodes() const { return m_pickNodesUsed; }

  // ---- objects and lists ----
  void AddToDrawList(const EvVector3& position, TslObject* object, bool focus);
  void RemoveFromDrawList(TslObject* object);
  void RemoveFromDrawListById(uint32_t id);
  bool IsInDrawList(const TslObject* object) const;
  bool IsInDrawListById(uint32_t id) const;
  TslObject* GetDrawListHead() const { return m_pDrawHead; }
  TslObject* GetFocusObject() const { return m_pFocus; }
  void ClearFrameLists();
  int32_t AddDynamicObject(TslObject* object);
  void RemoveDynamicObject(int32_t id);
  TslObject* FindDynamicObject(int32_t id) const;
  int32_t PickDynamicObject(const EvVector3& origin, const EvVector3& direction);
  std::vector<TslObjCellLink>& GetObjectList(uint32_t objectId) { return m_cellLinks[objectId]; }
  std::vector<TslObjCellLink>* FindObjectList(uint32_t objectId);
  TslBlockCell* GetCell(int32_t cx, int32_t cy, bool load);
  TslBlockCell* GetCellAt(float x, float y);
  // Blocks seen by the last culled frame (picks test only these).
  const std::vector<TslBlockGraph*>& GetVisibleBlocks() const { return m_visibleBlocks; }
  void AddDebugLine(const EvVector3& from, const EvVector3& to);
  void AddDebugValue(float value) { m_debugValues.push_back(value); }
  void SetDebugRay(const EvVector3& from, const EvVector3& to);
  void ClearDebugRay() { m_bDebugRay = 0; }
  bool IsDebugRayOn() const { return m_bDebugRay != 0; }
  size_t CountDebugLines() const { return m_debugLines.size() / 2; }
  const std::vector<EvVector3>& GetDebugLines() const { return m_debugLines; }
  // Draws the debug lines in red, blue and green in turn, in world space.
  void DrawDebugLines(ev_graph::EvgDevice* device);

  // ---- scene light list ----
  TslSceneLight* CreateLight();
  TslSceneLight* FindLight(const char* name) const;
  TslSceneLight* FindLight(uint32_t id) const;
  void RemoveLight(uint32_t id);
  void ClearLights();
  bool SerializeLights(ev_base::EvArchive& ar);
  const std::vector<TslSceneLight*>& GetLights() const { return m_lights; }
  uint32_t GetNextLightId() const { return m_dwNextLightId; }

  // ---- sky, water, weather and plants ----
  TslWaterManager& GetWaterManager() { return *m_pWater; }
  TslWeatherManager& GetWeatherManager() { return *m_pWeather; }
  TslPlantManager& GetPlantManager() { return *m_pPlants; }
  // Sky 0 is the main sky, 1 the one blended over it; none before set-up
  // and after close.
  TslEnvSkyBox* GetSky(int index) const { return index == 0 ? m_pSky : index == 1 ? m_pSky_Alpha : nullptr; }
  // The scene file's water list, after the terrain texture list.
  bool SerializeWaterTextures(ev_base::EvArchive& ar);
  bool LoadWeatherFile(const char* path);
  bool SaveWeatherFile(const char* path);
  bool LoadPlantFile(const char* path);
  bool SavePlantFile(const char* path);
  void RenderSky(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags);
  void RenderWater(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags);
  void RenderPlants(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags);

  uint8_t m_bSharedModels;  // models of shared entries use one instance

  // ---- environment (the scene file carries the scene's own values) ----
  uint32_t m_dwTerrainAmbient, m_dwObjectAmbient;
  float m_terrainSun[3], m_objectSun[3];
  float m_sunAngles[3];
  uint32_t m_dwSceneAmbient, m_dwSceneObjectAmbient;
  float m_sceneSun[3], m_sceneObjectSun[3];
  uint32_t m_dwFogColor;
  float m_fFogNear, m_fFogFar;
  float m_fViewDistance, m_fFadeStart;
  uint8_t m_bFogOverride;
  float m_fFogOverrideStart, m_fFogOverrideEnd;

  // ---- render switches ----
  uint32_t m_bWireframe, m_bBoundBox, m_bWater, m_bSky, m_bFlicker, m_bModel, m_bPlant, m_bPlantOpt,
      m_bTerrain, m_bIcon, m_bPath;
  uint8_t m_bShadow;
  uint32_t m_bAttr;
  uint8_t m_byAttrMask;
  uint8_t m_bDetailLevels, m_bFog, m_bWeather, m_bWaterShader, m_bFocusOcclusion;
  int32_t m_detailThreshold[3];
  int32_t m_iQuadBatch;
  int32_t m_iLightIndex = 0;  // the device light slot of the sun
  int32_t m_iTerrainFvf, m_iTerrainVertexSize;

  // ---- streaming distances ----
  float m_fPreloadDistance, m_fLoadDistance, m_fModelDistance;
  int32_t m_iKeepBlocks;

 protected:
  // The camera position used for draw-list keys: the device camera's when
  // there is one, else the last one set here.
  EvVector3 CameraPosition() const;
  void LoadModelsAround(const EvVector3& position);
  // Rebuilds the frame's visible blocks (all loaded ones without a frustum).
  void Cull(const ev_base::EvCamera* frustum);
  // The ground of the visible blocks, layer by layer.
  void DrawTerrain(ev_graph::EvgDevice* device);
  // The render state of a terrain texture record, made on first use.
  struct TerrainState;
  TerrainState* TerrainRenderState(ev_graph::EvgDevice* device, const TslTerrainTexture* record);
  // Gives the states' textures back to the device (when `release`) and
  // forgets them.
  void ReleaseTerrainTextures(bool release = true);
  // Releases and deletes both skies.
  void DeleteSkies();
  // The device is going: the skies give back what they made on it.
  void HDeviceDestroy(ev_graph::EvgDevice* device);
  // The quads of one water kind, drawn with its render state.
  void DrawWaterKind(ev_graph::EvgDevice* device, const WaterList& list);
  // The quads of every water through the shared water render state.
  void DrawWaterShaded(ev_graph::EvgDevice* device);
  void ReleaseWaterState();
  // Culling parts: the terrain quads of one cell, the cell's objects, the
  // water quads of the visible cells, the shadow-map slots.
  void CullCell(TslBlockCell* cell, const ev_base::EvCamera* frustum, int32_t camX, int32_t camY);
  void CullObjects(TslBlockCell* cell, const ev_base::EvCamera* frustum);
  void CullModel(TslObjModel* model);
  void BuildWaterQuads();
  void UpdateShadowMaps();
  void DrawShadowPass(ev_graph::EvgDevice* device);
  void DrawObjects(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t pass);
  // Block models between the focus object and the camera are drawn half
  // see-through; the others whole.
  void OccludeFocus();
  void HDeviceLost(ev_graph::EvgDevice* device);
  // A device made or reset asks nothing of the scene.
  void HDeviceNoAction(ev_graph::EvgDevice* device);
  LayerList& NextLayerList(TslBlockGraph* block, int layer, const TslTerrainTexture* record);

  TslObjCatalog m_catalog;
  TslTerrainManager m_terrain;
  ev_graph::EvgDevice* m_pDevice;
  ev_audio::EvSound* m_pSound;
  int32_t m_iFrameStamp;
  uint32_t m_dwFrame;
  uint32_t m_dwRaySerial;

  int32_t m_iViewerColumn, m_iViewerRow;
  EvVector3 m_vViewer;
  TslBlockMap* m_pViewerMap;
  EvVector3 m_vSunDir;
  EvVector3 m_vCamera;

  TslObject* m_pDrawHead;
  TslObject* m_pFocus;
  std::map<int32_t, TslObject*> m_dynamic;
  int32_t m_iNextDynamic;
  std::map<uint32_t, std::vector<TslObjCellLink>> m_cellLinks;
  std::vector<TslBlockGraph*> m_visibleBlocks;
  std::vector<TslBlockCell*> m_visibleCells;
  std::vector<TerrainQuad> m_quads;
  std::vector<LayerList> m_layerLists;  // the first m_iLayerLists are this frame's
  int32_t m_iLayerLists = 0;
  std::vector<WaterList> m_waterLists;
  int32_t m_iWaterLists = 0;
  std::vector<TslObjModel*> m_plantBatch;
  TslRenderTimers m_renderTimers;
  ShadowSlot m_shadowSlots[SHADOW_SLOTS];
  std::vector<uint32_t> m_shadowUpload;
  uint32_t m_dwTerrainShader = 0;
  ev_graph::EvRenderParam* m_pWaterState = nullptr;
  uint8_t m_bWaterBumpAnimated = 0;
  std::deque<TslPickNode> m_pickNodes;  // a deque keeps handed-out nodes in place
  size_t m_pickNodesUsed = 0;
  std::vector<EvVector3> m_debugLines;
  std::vector<float> m_debugValues;
  uint8_t m_bDebugRay;
  EvVector3 m_debugRay[2];

  std::map<uint32_t, TerrainState*> m_terrainStates;  // by record id
  std::vector<TslSceneLight*> m_lights;
  uint32_t m_dwNextLightId;
  TslLightDesc m_sunLight;

  // Owned here.
  TslEnvSkyBox* m_pSky;
  TslEnvSkyBox* m_pSky_Alpha;
  TslWaterManager* m_pWater;
  TslWeatherManager* m_pWeather;
  TslPlantManager* m_pPlants;
  uint8_t m_bDeviceEvents = 0;  // subscribed to the device's events
  TslAmbientSound* m_pAmbientSound = nullptr;
  uint8_t m_bDraw = 0;
};
