#include "scene/tsl_scene_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "audio/ev_sound.h"
#include "base/math/evm_matrix.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_env_skybox.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_plant.h"
#include "scene/tsl_scene_doc.h"
#include "scene/tsl_water_manager.h"
#include "scene/tsl_weather.h"

EV_OBJECT_IMPLEMENT(TslSceneGraph, TslScene, 0, nullptr)

namespace {
constexpr float kDegree = 3.14159265358979323846f / 180.0f;
}

TslSceneLight::TslSceneLight() {
  // A new light: no type, a dim grey, range 200, a faint falloff.
  m_desc.type = 0;
  for (float& c : m_desc.colour) c = 80.0f / 255.0f;
  m_desc.range = 200.0f;
  m_desc.attenuation[0] = 0.0f;
  m_desc.attenuation[1] = 0.003f;
  m_desc.attenuation[2] = 0.0f;
}

TslSceneGraph::TslSceneGraph()
    : m_bSharedModels(1),
      m_dwTerrainAmbient(0xFF808080),
      m_dwObjectAmbient(0xFF808080),
      m_dwSceneAmbient(0xFF808080),
      m_dwSceneObjectAmbient(0xFF808080),
      m_dwFogColor(0x008080FF),
      m_fFogNear(300.0f),
      m_fFogFar(3000.0f),
      m_fViewDistance(4000.0f),
      m_fFadeStart(3500.0f),
      m_bFogOverride(1),
      m_fFogOverrideStart(400.0f),
      m_fFogOverrideEnd(4000.0f),
      m_bWireframe(0),
      m_bBoundBox(0),
      m_bWater(1),
      m_bSky(1),
      m_bFlicker(1),
      m_bModel(1),
      m_bPlant(1),
      m_bPlantOpt(0),
      m_bTerrain(1),
      m_bIcon(0),
      m_bPath(0),
      m_bShadow(1),
      m_bAttr(0),
      m_byAttrMask(0),
      m_bDetailLevels(1),
      m_bFog(1),
      m_bWeather(1),
      m_bWaterShader(1),
      m_bFocusOcclusion(0),
      m_detailThreshold{900, 4900, 14400},
      m_iQuadBatch(500),
      m_iTerrainFvf(TERRAIN_FVF),
      m_iTerrainVertexSize(TERRAIN_VERTEX_SIZE),
      m_fPreloadDistance(PRELOAD_DISTANCE),
      m_fLoadDistance(LOAD_DISTANCE),
      m_fModelDistance(MODEL_DISTANCE),
      m_iKeepBlocks(KEEP_BLOCKS),
      m_pDevice(nullptr),
      m_pSound(nullptr),
      m_iFrameStamp(1),
      m_dwFrame(0),
      m_dwRaySerial(0),
      m_iViewerColumn(-1),
      m_iViewerRow(-1),
      m_vViewer(0, 0, 0),
      m_pViewerMap(nullptr),
      m_vSunDir(0, 0, 1),
      m_vCamera(0, 0, 0),
      m_pDrawHead(nullptr),
      m_pFocus(nullptr),
      m_iNextDynamic(1),
      m_bDebugRay(0),
      m_dwNextLightId(0),
      m_pSky(nullptr),
      m_pSky_Alpha(nullptr),
      m_pWater(new TslWaterManager()),
      m_pWeather(new TslWeatherManager()),
      m_pPlants(new TslPlantManager()) {
  for (int i = 0; i < 3; ++i) {
    m_terrainSun[i] = m_objectSun[i] = m_sceneSun[i] = m_sceneObjectSun[i] = 1.0f;
  }
  m_sunAngles[0] = 250.0f;
  m_sunAngles[1] = 0.0f;
  m_sunAngles[2] = 0.0f;
  m_sunLight.type = 2;
  UpdateSunDirection();
}

TslSceneGraph::~TslSceneGraph() {
  if (m_pSky || m_pSky_Alpha)
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("File: '%s' Line: %d \nAssert: %s\n", __FILE__, __LINE__, m_pSky ? "m_pSky==NULL" : "m_pSky_Alpha==NULL");
  // A scene deleted without closing still gives its skies back.
  DeleteSkies();
  ClearFrameLists();
  m_dynamic.clear();
  m_cellLinks.clear();
  ClearLights();
  // The device may be gone by now: the states are only forgotten.
  ReleaseTerrainTextures(false);
  delete m_pWeather;
  delete m_pPlants;
  delete m_pWater;
  // Blocks hold objects that refer to this scene's catalogue: they go first.
  FreeBlockMaps();
}

// ---- slots ---------------------------------------------------------------------

void TslSceneGraph::OnBlockDetached(TslBlock* block) {
  // The frame's lists may point into the leaving block.
  ClearFrameLists();
  m_visibleBlocks.clear();
  m_visibleCells.clear();
  m_quads.clear();
  m_iLayerLists = 0;
  m_iWaterLists = 0;
  m_plantBatch.clear();
  for (ShadowSlot& s : m_shadowSlots)
    if (s.block == block) {
      s.inUse = 0;
      s.block = nullptr;
    }
  if (m_pViewerMap && m_pViewerMap->m_pBlock == block) m_pViewerMap = nullptr;
  // The reference objects of the other blocks forget what they found: it
  // may have been in the leaving block.
  if (m_pBlockMaps)
    for (int32_t i = 0; i < m_iWidth * m_iHeight; ++i)
      if (TslBlockGraph* other = dynamic_cast<TslBlockGraph*>(m_pBlockMaps[i].m_pBlock))
        if (other != block) other->GetObjMgr().ResetReferences();
}

bool TslSceneGraph::OnInit() {
  // The graph engine's device may be absent in tools and tests; drawing then
  // does nothing and the device set-up waits until one is given.
  if (!m_pDevice) m_pDevice = EvGraph_GetDevice();
  m_iQuadBatch = 15000;
  if (m_pDevice) m_pDevice->SetAmbient(m_dwTerrainAmbient);
  ev_base::EvEventBroadcast* events = EvGetBase() ? EvGetBase()->GetEventBroadcast() : nullptr;
  if (!m_bDeviceEvents && events && events->IsInitialized()) {
    events->Subscribe(&g_evDeviceCreate, this, EV_HANDLER(&TslSceneGraph::HDeviceNoAction));
    events->Subscribe(&g_evDeviceReset, this, EV_HANDLER(&TslSceneGraph::HDeviceNoAction));
    events->Subscribe(&g_evDeviceLost, this, EV_HANDLER(&TslSceneGraph::HDeviceLost));
    events->Subscribe(&g_evDeviceDestroy, this, EV_HANDLER(&TslSceneGraph::HDeviceDestroy));
    m_bDeviceEvents = 1;
  }
  if (m_pDevice) {
    // The bump-mapped water needs three blend stages with bump mapping.
    const ev_graph::EvgDeviceAbility& a = m_pDevice->m_Ability;
    if (!(a.iMaxBlendStages >= 3 && a.bBumpEnvMap && a.bBumpMap && a.iMaxMultiTextures >= 3)) m_bWaterShader = 0;
  }
  m_pWeather->Attach(this);
  DeleteSkies();
  m_pSky = new TslEnvSkyBox();
  m_pSky_Alpha = new TslEnvSkyBox();
  for (TslEnvSkyBox* sky : {m_pSky, m_pSky_Alpha}) sky->SetTexture("sky\\sky_fog");
  // The second sky shows only where weather blends a second look in.
  m_pSky_Alpha->SetOpacity(0.0f);
  if (m_pDevice) {
    // Lights show this icon while the render switch "icon" is on.
    TslObjLight::LoadIcon(m_pDevice, LIGHT_ICON);
    if (!m_dwTerrainShader) m_dwTerrainShader = m_pDevice->CreatePixelShader(TERRAIN_SHADER);
  }
  // A sound engine given before set-up stays; otherwise the started one.
  if (!m_pSound) m_pSound = ev_audio::EvSound::GetInstance();
  return true;
}

void TslSceneGraph::HDeviceNoAction(ev_graph::EvgDevice*) {}

void TslSceneGraph::HDeviceDestroy(ev_graph::EvgDevice*) {
  for (TslEnvSkyBox* sky : {m_pSky, m_pSky_Alpha})
    if (sky) sky->Release();
}

void TslSceneGraph::DeleteSkies() {
  for (TslEnvSkyBox** sky : {&m_pSky, &m_pSky_Alpha}) {
    if (!*sky) continue;
    (*sky)->Release();
    delete *sky;
    *sky = nullptr;
  }
}

void TslSceneGraph::OnClose() {
  ClearFrameLists();
  ReleaseWaterState();
  if (m_dwTerrainShader && m_pDevice) m_pDevice->DeletePixelShader(m_dwTerrainShader);
  m_dwTerrainShader = 0;
  TslObjLight::ReleaseIcon(m_pDevice);
  for (ShadowSlot& s : m_shadowSlots) {
    if (s.texture && m_pDevice) m_pDevice->ReleaseTexture(s.texture);
    s = ShadowSlot();
  }
  m_visibleCells.clear();
  m_quads.clear();
  m_iLayerLists = 0;
  m_iWaterLists = 0;
  m_plantBatch.clear();
  ReleaseTerrainTextures();
  DeleteSkies();
  m_visibleBlocks.clear();
  m_cellLinks.clear();
  m_pickNodes.clear();
  m_pickNodesUsed = 0;
  m_pViewerMap = nullptr;
  m_iViewerColumn = m_iViewerRow = -1;
}

TslSceneDoc* TslSceneGraph::CreateDoc() { return new TslSceneDocGraph(this); }

TslBlock* TslSceneGraph::CreateBlock(TslBlockMap* map) {
  TslBlockGraph* block = new TslBlockGraph();
  if (!block->Attach(this, map)) {
    block->Detach();
    delete block;
    return nullptr;
  }
  return block;
}

bool TslSceneGraph::PreRender(const ev_base::EvCamera*, ev_graph::EvgDevice*, uint32_t) { return true; }
void TslSceneGraph::AfterCull(const ev_base::EvCamera*, ev_graph::EvgDevice*, uint32_t) {}
void TslSceneGraph::BeforeDraw(const ev_base::EvCamera*, ev_graph::EvgDevice*, uint32_t, uint32_t) {}
void TslSceneGraph::AfterDraw(const ev_base::EvCamera*, ev_graph::EvgDevice*, uint32_t, uint32_t) {}
void TslSceneGraph::OnViewerBlockChanged(TslBlock*, TslBlock*) {}
void TslSceneGraph::OnFocusOccluded(const EvVector3&, const EvVector3&, float) {}

void TslSceneGraph::GetObjectPosition(TslObject* object, EvVector3& position) {
  position = object ? object->GetPosition() : EvVector3(0, 0, 0);
}

void TslSceneGraph::SetShadow(bool on) {
  m_bShadow = on ? 1 : 0;
  m_iTerrainFvf = TERRAIN_FVF;
  m_iTerrainVertexSize = TERRAIN_VERTEX_SIZE;
}

void TslSceneGraph::NextFrame() {
  if (m_iFrameStamp == INT32_MAX)
    m_iFrameStamp = 1;
  else
    ++m_iFrameStamp;
}

uint32_t TslSceneGraph::NextRaySerial() {
  if (++m_dwRaySerial == 0) m_dwRaySerial = 1;
  return m_dwRaySerial;
}

// ---- viewer and streaming ------------------------------------------------------

void TslSceneGraph::UpdateViewer(const EvVector3& position) {
  m_vViewer = position;
  if (!m_pBlockMaps) return;
  const float x = position.x, y = position.y;
  // The blocks of the square [x - reach, x + reach] x [y - reach, y + reach],
  // each corner clamped to the grid: a viewer beyond the grid's edge still
  // has the edge blocks around it.
  auto window = [&](float reach, int32_t& c0, int32_t& r0, int32_t& c1, int32_t& r1) {
    WorldToBlock(x - reach, y - reach, c0, r0);
    WorldToBlock(x + reach, y + reach, c1, r1);
  };
  ev_base::EvLog* root = EvGetBase() ? EvGetBase()->GetRootLog() : nullptr;

  int32_t c0, r0, c1, r1;
  window(m_fLoadDistance, c0, r0, c1, r1);
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t col = c0; col <= c1; ++col) {
      TslBlockMap* map = GetBlockMapRaw(col, row);
      if (!map || map->m_id == 0 || map->IsBlockLoaded()) continue;
      if (root) root->Info("LoadBlock %d %d\n", col, row);
      map->LoadBlockMap(true, true, true, true);
    }

  window(m_fPreloadDistance, c0, r0, c1, r1);
  ev_base::EvFile* files = EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr;
  if (files)
    for (int32_t row = r0; row <= r1; ++row)
      for (int32_t col = c0; col <= c1; ++col) {
        TslBlockMap* map = GetBlockMapRaw(col, row);
        if (!map || map->m_id == 0 || map->IsBlockLoaded()) continue;
        const std::string base = m_strDir + map->m_szFileName;
        files->Preload((base + ".blb").c_str());
        files->Preload((base + ".blc").c_str());
      }

  // Clear: loaded blocks outside the preload square, latest loaded first;
  // the first few stay as a cache.
  struct Leaving {
    TslBlockMap* map;
    uint32_t time;
    int order;
  };
  std::vector<Leaving> leaving;
  int visit = 0;
  for (int32_t row = 0; row < m_iHeight; ++row)
    for (int32_t col = 0; col < m_iWidth; ++col) {
      TslBlockMap* map = GetBlockMapRaw(col, row);
      if (!map->IsBlockLoaded()) continue;
      if (col >= c0 && col <= c1 && row >= r0 && row <= r1) continue;
      if (map->m_pBlock->IsModified()) continue;
      leaving.push_back({map, map->m_dwLoadTime, visit++});
    }
  std::stable_sort(leaving.begin(), leaving.end(), [](const Leaving& a, const Leaving& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.order > b.order;
  });
  for (size_t i = static_cast<size_t>(std::max(m_iKeepBlocks, 0)); i < leaving.size(); ++i) {
    TslBlockMap* map = leaving[i].map;
    if (root) root->Info("ClearBlock %d %d\n", map->m_iColumn, map->m_iRow);
    if (map == m_pViewerMap) m_pViewerMap = nullptr;
    map->UnloadBlock();
  }

  LoadModelsAround(position);
  UpdateEnvironment(position);

  int32_t col = 0, row = 0;
  WorldToBlock(x, y, col, row);
  if (col != m_iViewerColumn || row != m_iViewerRow) {
    m_iViewerColumn = col;
    m_iViewerRow = row;
    TslBlock* previous = m_pViewerMap ? m_pViewerMap->m_pBlock : nullptr;
    m_pViewerMap = GetBlockMapRaw(col, row);
    OnViewerBlockChanged(m_pViewerMap->m_pBlock, previous);
  }
}

void TslSceneGraph::LoadModelsAround(const EvVector3& position) {
  const float reach = m_fModelDistance;
  float sx = position.x, sy = position.y;
  AddWorldOrigin(sx, sy);
  // Every cell of the grid the square of +-reach touches, wherever in its
  // cell the viewer stands.
  auto cellOf = [](float v, int32_t cells) {
    const float c = std::floor(v / tsl::CELL_SIZE);
    return c >= 0 ? static_cast<int32_t>(std::min(c, static_cast<float>(cells))) : -1;
  };
  const int32_t columns = m_iWidth * tsl::BLOCK_CELLS, rows = m_iHeight * tsl::BLOCK_CELLS;
  const int32_t x0 = std::max(cellOf(sx - reach, columns), 0), x1 = std::min(cellOf(sx + reach, columns), columns - 1);
  const int32_t y0 = std::max(cellOf(sy - reach, rows), 0), y1 = std::min(cellOf(sy + reach, rows), rows - 1);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      TslBlockCell* cell = GetCell(x, y, false);
      if (!cell) continue;
      for (TslObject* o : cell->objects) {
        TslObjModel* model = dynamic_cast<TslObjModel*>(o);
        if (!model || model->GetModelId() == 0 || model->GetInstance()) continue;
        if (!model->Load() && cell->pBlock) cell->pBlock->m_bDeletePending = 1;
      }
    }
}

void TslSceneGraph::UpdateViewerAtTile(int32_t tx, int32_t ty) {
  EvVector3 p(0, 0, 0);
  // The conversion gives the tile's centre already.
  TileToWorld(tx, ty, p.x, p.y);
  float h = CAST_FROM;
  p.z = GetGroundHeight(p.x, p.y, h, false) ? h : 0.0f;
  UpdateViewer(p);
}

void TslSceneGraph::UpdateViewerAtTerrainTile(int32_t tx, int32_t ty) {
  EvVector3 p(0, 0, 0);
  TerrainTileToWorld(tx, ty, p.x, p.y);
  float h = 0;
  p.z = GetSurfaceHeightAt(p.x, p.y, h) ? h : 0.0f;
  UpdateViewer(p);
}

void TslSceneGraph::TickAmbientSound(uint32_t elapsedMs) {
  if (m_pAmbientSound) m_pAmbientSound->Tick(elapsedMs);
}

void TslSceneGraph::SetViewDistances(float fogNear, float fogFar, int32_t modelAlpha, int32_t modelShow,
                                     int32_t lod0, float lod1, float lod2) {
  m_fFogOverrideStart = fogNear;
  m_fFogOverrideEnd = fogFar;
  m_fFadeStart = static_cast<float>(modelAlpha);
  m_fViewDistance = static_cast<float>(modelShow);
  m_detailThreshold[0] = lod0;
  m_detailThreshold[1] = static_cast<int32_t>(lod1);
  m_detailThreshold[2] = static_cast<int32_t>(lod2);
}

namespace {
uint32_t s_periodicCalls = 0;
}

void TslSceneGraph::PeriodicCall() {
  ++s_periodicCalls;
  TslObjModel::UnloadOld();
}

uint32_t TslSceneGraph::GetPeriodicCallCount() { return s_periodicCalls; }

void TslSceneGraph::UpdateListener(const EvVector3& position) {
  // The ambient sound follows the listener even without a sound engine.
  if (m_pAmbientSound) m_pAmbientSound->SetListener(position);
  if (!m_pSound) return;
  m_pSound->SetListener(position);
  float sx = position.x, sy = position.y;
  AddWorldOrigin(sx, sy);
  const int32_t cx0 = tsl::TruncSat((sx - 300.0f) / tsl::CELL_SIZE), cy0 = tsl::TruncSat((sy - 300.0f) / tsl::CELL_SIZE);
  const int32_t cx1 = tsl::TruncSat((sx + 300.0f) / tsl::CELL_SIZE), cy1 = tsl::TruncSat((sy + 300.0f) / tsl::CELL_SIZE);
  for (int32_t y = cy0; y <= cy1; ++y)
    for (int32_t x = cx0; x <= cx1; ++x)
      if (TslBlockCell* cell = GetCell(x, y, false))
        for (TslObject* o : cell->objects)
          if (TslObjAudio* audio = dynamic_cast<TslObjAudio*>(o)) audio->Update();
}

void TslSceneGraph::UpdateSunDirection() {
  EvMatrix4 m;
  m.SetIdentity();
  m.RotateZ(m_sunAngles[2] * kDegree);
  m.RotateY(m_sunAngles[1] * kDegree);
  m.RotateX(m_sunAngles[0] * kDegree);
  m_vSunDir.Set(m.m[8], m.m[9], m.m[10]);
  if (m_vSunDir.Length() > 0) m_vSunDir.Normalize();
  m_sunLight.direction[0] = m_vSunDir.x;
  m_sunLight.direction[1] = m_vSunDir.y;
  m_sunLight.direction[2] = m_vSunDir.z;
}

// ---- scene light list ----------------------------------------------------------

TslSceneLight* TslSceneGraph::CreateLight() {
  char name[32];
  int number = 1;
  for (; number <= TslSceneLight::MAX_NUMBER; ++number) {
    std::snprintf(name, sizeof name, "灯光%d", number);
    if (!FindLight(name)) break;
  }
  if (number > TslSceneLight::MAX_NUMBER) return nullptr;
  TslSceneLight* light = new TslSceneLight();
  light->m_id = ++m_dwNextLightId;
  light->m_name = name;
  m_lights.push_back(light);
  return light;
}

TslSceneLight* TslSceneGraph::FindLight(const char* name) const {
  for (TslSceneLight* l : m_lights)
    if (name && l->m_name == name) return l;
  return nullptr;
}

TslSceneLight* TslSceneGraph::FindLight(uint32_t id) const {
  for (TslSceneLight* l : m_lights)
    if (l->m_id == id) return l;
  return nullptr;
}

void TslSceneGraph::RemoveLight(uint32_t id) {
  for (auto it = m_lights.begin(); it != m_lights.end(); ++it)
    if ((*it)->m_id == id) {
      delete *it;
      m_lights.erase(it);
      return;
    }
}

void TslSceneGraph::ClearLights() {
  for (TslSceneLight* l : m_lights) delete l;
  m_lights.clear();
}

bool TslSceneGraph::SerializeLights(ev_base::EvArchive& ar) {
  uint8_t version = 1;
  ar.Serialize(&version, 1);
  uint32_t count = static_cast<uint32_t>(m_lights.size());
  ar.Serialize(&count, 4);
  if (ar.IsStoring()) {
    for (TslSceneLight* l : m_lights) {
      ar.Serialize(&l->m_id, 4);
      ev_base::EvArchive::SerializeStdString(ar, l->m_name);
      ar.Serialize(&l->m_desc, sizeof(TslLightDesc));
    }
  } else {
    // Each record takes at least 100 bytes, so a count that lies ends with
    // the archive instead of filling memory.
    for (uint32_t i = 0; i < count && !ar.Error(); ++i) {
      TslSceneLight* l = new TslSceneLight();
      l->m_desc.attenuation[0] = 1.0f;
      ar.Serialize(&l->m_id, 4);
      ev_base::EvArchive::SerializeStdString(ar, l->m_name);
      ar.Serialize(&l->m_desc, sizeof(TslLightDesc));
      if (ar.Error()) {
        delete l;
        break;
      }
      m_lights.push_back(l);
    }
  }
  ar.Serialize(&m_dwNextLightId, 4);
  return ar.Error() == 0;
}
