// The scene's surroundings: lighting, fog and the two skies at the viewer
// (blended from the weather groups around it), the water kinds (advanced per
// frame, stored in the scene file, drawn over the visible cells) and the
// per-scene weather and plant files.
#include <algorithm>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/math/ev_camera.h"
#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_env_skybox.h"
#include "scene/tsl_plant.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_water_manager.h"
#include "scene/tsl_weather.h"

namespace {

constexpr const char* kDefaultSkyMaterial = "_sky_mtl";
// The sky blended over the main one is not drawn when it would hardly show.
constexpr float kSecondSkyMin = 0.02f;
// Ground closer than this below the water surface needs the water drawn per
// terrain tile, so the shore follows the ground.
constexpr float kShoreDepth = 40.0f;
constexpr int32_t kWaterBatch = 15000;

// A water vertex: position, normal, diffuse, one texture pair.
struct WaterVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
  float u, v;
};
constexpr uint32_t kWaterFormat =
    ev_graph::EVGVF_XYZ | ev_graph::EVGVF_NORMAL | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1;

void ShowSky(TslEnvSkyBox* sky, const TslWeatherGroup* group, float opacity) {
  if (!sky) return;
  sky->SetOpacity(opacity);
  const char* material = group && group->m_skyMaterial[0] ? group->m_skyMaterial : kDefaultSkyMaterial;
  sky->SetMaterial(material);
  sky->SetMovieActor(group ? group->m_skyMovieActor : "");
}

}  // namespace

// ---- environment ---------------------------------------------------------------

void TslSceneGraph::UpdateEnvironment(const EvVector3& position) {
  if (!m_bWeather) {
    m_dwTerrainAmbient = m_dwSceneAmbient;
    m_dwObjectAmbient = m_dwSceneObjectAmbient;
    for (int i = 0; i < 3; ++i) {
      m_terrainSun[i] = m_sceneSun[i];
      m_objectSun[i] = m_sceneObjectSun[i];
    }
    if (m_bFog) {
      if (m_pDevice) m_pDevice->SetFog(m_dwFogColor, m_fFogNear, m_fFogFar);
      if (m_pSky) m_pSky->SetColor(m_dwFogColor);
    }
    return;
  }

  // The groups whose areas reach the viewer, chained in list order.
  TslWeatherGroup* chain = nullptr;
  TslWeatherGroup** tail = &chain;
  for (TslWeatherGroup* g : m_pWeather->GetGroups()) {
    g->m_pNext = nullptr;
    g->m_weight = g->GetWeight(position.x, position.y);
    if (!(g->m_weight > 0.0f)) continue;
    *tail = g;
    tail = &g->m_pNext;
  }

  float objectAmbient[3], fog[3];
  TslWeatherManager::UnpackColour(m_dwSceneObjectAmbient, objectAmbient);
  TslWeatherManager::UnpackColour(m_dwFogColor, fog);
  const TslWeatherGroup* r = m_pWeather->Blend(m_dwSceneAmbient, m_sceneSun, objectAmbient, m_sceneObjectSun, fog,
                                               m_fFogNear, m_fFogFar, chain);
  m_dwTerrainAmbient = TslWeatherManager::PackColour(r->m_env);
  m_dwObjectAmbient = TslWeatherManager::PackColour(r->m_envo);
  for (int i = 0; i < 3; ++i) {
    m_terrainSun[i] = r->m_sun[i];
    m_objectSun[i] = r->m_suno[i];
  }
  if (m_bFog) {
    const uint32_t fogColour = TslWeatherManager::PackColour(r->m_fog) & 0x00FFFFFFu;
    if (m_pDevice) {
      if (m_bFogOverride)
        m_pDevice->SetFog(fogColour, m_fFogOverrideStart, m_fFogOverrideEnd);
      else
        m_pDevice->SetFog(fogColour, r->m_fogNear, r->m_fogFar);
    }
    for (TslEnvSkyBox* sky : {m_pSky, m_pSky_Alpha})
      if (sky) sky->SetColor(fogColour);
  }

  // The two strongest groups drive the skies: A the strongest, B the next.
  TslWeatherGroup* a = chain;
  TslWeatherGroup* b = a ? a->m_pNext : nullptr;
  for (TslWeatherGroup* g = b ? b->m_pNext : nullptr; g; g = g->m_pNext) {
    if (g->m_weight > a->m_weight)
      a = g;
    else if (g->m_weight > b->m_weight)
      b = g;
  }
  if (a && b && b->m_weight > a->m_weight) std::swap(a, b);
  float main = 1.0f;
  if (a) {
    const float sum = b ? a->m_weight + b->m_weight : 0.0f;
    main = b && sum > 0.0f ? a->m_weight / sum : a->m_weight;
  }
  ShowSky(m_pSky, a, main);
  ShowSky(m_pSky_Alpha, b, a ? 1.0f - main : 0.0f);
}

// ---- water ---------------------------------------------------------------------

void TslSceneGraph::UpdateWater(uint32_t milliseconds) { m_pWater->Update(milliseconds); }

bool TslSceneGraph::SerializeWaterTextures(ev_base::EvArchive& ar) { return m_pWater->Serialize(ar); }

void TslSceneGraph::RenderWater(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags) {
  (void)frustum;
  (void)flags;
  if (!device) return;
  // Ids come from block files: those without a water record are skipped.
  bool used[TslWaterManager::MAX_WATER] = {};
  for (TslBlockGraph* block : m_visibleBlocks)
    for (int32_t cy = 0; cy < TslBlockGraph::CELLS; ++cy)
      for (int32_t cx = 0; cx < TslBlockGraph::CELLS; ++cx) {
        const uint8_t id = block->Cell(cx, cy).waterId;
        if (m_pWater->IsInUse(id)) used[id] = true;
      }
  for (int id = 1; id < TslWaterManager::MAX_WATER; ++id)
    if (used[id]) DrawWaterKind(device, static_cast<uint8_t>(id));
}

void TslSceneGraph::DrawWaterKind(ev_graph::EvgDevice* device, uint8_t waterId) {
  using namespace ev_graph;
  TslWaterTexture* water = m_pWater->GetWater(waterId);
  m_pWater->SetupRenderStates(water, device, false);
  EvRenderParam param = m_pWater->GetSlot(waterId).param;

  EvMatrix4 world;
  world.SetIdentity();
  device->SetTransform(EVGTS_WORLD, world);
  device->SetVertexShader(kWaterFormat);
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  device->SetRenderState(EVGRS_FILL_MODE, m_bWireframe ? 2 : 3);
  device->BeginRenderParam(param);

  std::vector<WaterVertex> vertices;
  std::vector<uint16_t> indices;
  auto flush = [&]() {
    if (vertices.empty()) return;
    device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, vertices.data(), static_cast<int32_t>(vertices.size()),
                               indices.data(), static_cast<int32_t>(indices.size()),
                               static_cast<int32_t>(indices.size() / 3));
    vertices.clear();
    indices.clear();
  };
  const uint32_t alpha = static_cast<uint32_t>(water->m_alpha) << 24;
  const float batch = static_cast<float>(std::max(1, std::min(m_iQuadBatch, kWaterBatch)));
  auto quad = [&](const TslTerrainVertex* const corner[4], float height) {
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    for (int k = 0; k < 4; ++k) {
      const TslTerrainVertex* v = corner[k];
      vertices.push_back({v->pos.x, v->pos.y, height, v->normal.x, v->normal.y, v->normal.z,
                          alpha | (v->colourA & 0x00FFFFFFu), v->pos.x, v->pos.y});
    }
    static const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
    for (uint16_t q : order) indices.push_back(static_cast<uint16_t>(base + q));
    if (static_cast<float>(vertices.size()) >= batch * 4) flush();
  };

  const int32_t last = TslBlockGraph::CELL_TILES - 1;
  for (TslBlockGraph* block : m_visibleBlocks)
    for (int32_t cy = 0; cy < TslBlockGraph::CELLS; ++cy)
      for (int32_t cx = 0; cx < TslBlockGraph::CELLS; ++cx) {
        const TslBlockCell& cell = block->Cell(cx, cy);
        if (cell.waterId != waterId) continue;
        const float height = cell.waterHeight * 8.0f;
        bool shore = false;
        for (int32_t ty = 0; ty <= last && !shore; ++ty)
          for (int32_t tx = 0; tx <= last && !shore; ++tx) {
            const TslTileCorner* c = block->Tile(cell.firstX + tx, cell.firstY + ty);
            for (int k = 0; k < 4; ++k)
              if (c[k].pVertex->pos.z > height - kShoreDepth) shore = true;
          }
        if (shore) {
          for (int32_t ty = 0; ty <= last; ++ty)
            for (int32_t tx = 0; tx <= last; ++tx) {
              const TslTileCorner* c = block->Tile(cell.firstX + tx, cell.firstY + ty);
              const TslTerrainVertex* corner[4] = {c[0].pVertex, c[1].pVertex, c[2].pVertex, c[3].pVertex};
              quad(corner, height);
            }
        } else {
          const int32_t x0 = cell.firstX, y0 = cell.firstY;
          const TslTerrainVertex* corner[4] = {
              block->Tile(x0, y0)[0].pVertex, block->Tile(x0 + last, y0)[1].pVertex,
              block->Tile(x0, y0 + last)[2].pVertex, block->Tile(x0 + last, y0 + last)[3].pVertex};
          quad(corner, height);
        }
      }
  flush();
  device->EndRenderParam(param);
  device->SetRenderState(EVGRS_FILL_MODE, 3);
  device->SetRenderState(EVGRS_LIGHTING, lighting);
}

// ---- sky -----------------------------------------------------------------------

void TslSceneGraph::RenderSky(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags) {
  (void)flags;
  if (!m_pSky || !frustum) return;
  // The sky only reads the camera; its draw takes the camera it follows.
  ev_base::EvCamera* camera = const_cast<ev_base::EvCamera*>(frustum);
  m_pSky->Draw(camera, device);
  if (m_pSky_Alpha && m_pSky_Alpha->GetOpacity() > kSecondSkyMin) m_pSky_Alpha->Draw(camera, device);
}

// ---- plants --------------------------------------------------------------------

void TslSceneGraph::RenderPlants(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags) {
  // Placed plants are model objects and draw with the draw list; the plant
  // groups only say what may be placed.
  (void)frustum;
  (void)device;
  (void)flags;
}

// ---- weather and plant files ---------------------------------------------------

bool TslSceneGraph::LoadWeatherFile(const char* path) { return m_pWeather->LoadWeather(path); }
bool TslSceneGraph::SaveWeatherFile(const char* path) { return m_pWeather->SaveWeather(path); }
bool TslSceneGraph::LoadPlantFile(const char* path) { return m_pPlants->LoadPlants(path); }
bool TslSceneGraph::SavePlantFile(const char* path) { return m_pPlants->SavePlants(path); }
