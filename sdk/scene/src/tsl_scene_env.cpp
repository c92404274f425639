// The scene's surroundings: lighting, fog and the two skies at the viewer
// (blended from the weather groups around it), the water kinds (advanced per
// frame, stored in the scene file, drawn over the visible cells) and the
// per-scene weather and plant files.
#include <algorithm>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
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
constexpr float kEnvShoreDepth = 40.0f;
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

// The water vertex of the bump-mapped look: position, normal (up), colour
// with the depth alpha, the water's and the bump map's texture pairs.
struct ShadedWaterVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
  float u0, v0;
  float u1, v1;
};
static_assert(sizeof(ShadedWaterVertex) == 44, "shaded water vertices are 44 bytes");
constexpr uint32_t kShadedWaterFormat =
    ev_graph::EVGVF_XYZ | ev_graph::EVGVF_NORMAL | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX2;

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

  TslWeatherGroup* chain = GetWeatherAreasAt(position.x, position.y);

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

namespace {

// How much a point feels one weather area of a group with fade range w: 1
// inside, (w - d) / w at d units outside (d, the distance to the rectangle,
// whole units), negative beyond the border.
float AreaWeight(const TslWeatherArea& a, float w, float x, float y) {
  if (x >= a.m_left && x <= a.m_right && y >= a.m_top && y <= a.m_bottom) return 1.0f;
  const float dx = std::max(std::max(a.m_left - x, x - a.m_right), 0.0f);
  const float dy = std::max(std::max(a.m_top - y, y - a.m_bottom), 0.0f);
  const float d = static_cast<float>(static_cast<int32_t>(std::max(dx, dy)));
  return w > 0.0f ? (w - d) / w : -1.0f;
}

}  // namespace

TslWeatherGroup* TslSceneGraph::GetWeatherAreasAt(float x, float y) {
  TslBlockGraph* block = GetBlockAt(x, y);
  if (!block) return nullptr;
  TslWeatherGroup* chain = nullptr;
  TslWeatherGroup** tail = &chain;
  for (TslWeatherGroup* g : m_pWeather->GetGroups()) g->m_pNext = g;  // "not chained yet"
  for (TslWeatherArea* a : block->GetWeatherAreas()) {
    TslWeatherGroup* g = a->m_pGroup;
    if (!g) continue;
    const float w = g->m_range;
    // Only points in the rectangle grown by the range are reached at all.
    if (!(x >= a->m_left - w && x <= a->m_right + w && y >= a->m_top - w && y <= a->m_bottom + w)) continue;
    if (g->m_pNext == g) {
      g->m_pNext = nullptr;
      g->m_weight = 0.0f;
      *tail = g;
      tail = &g->m_pNext;
    }
    g->m_weight = std::max(AreaWeight(*a, w, x, y), 0.0f);
  }
  for (TslWeatherGroup* g : m_pWeather->GetGroups())
    if (g->m_pNext == g) g->m_pNext = nullptr;
  return chain;
}

const TslWeatherGroup* TslSceneGraph::GetEnvironmentAt(float x, float y) {
  float objectAmbient[3], fog[3];
  TslWeatherManager::UnpackColour(m_dwSceneObjectAmbient, objectAmbient);
  TslWeatherManager::UnpackColour(m_dwFogColor, fog);
  return m_pWeather->Blend(m_dwSceneAmbient, m_sceneSun, objectAmbient, m_sceneObjectSun, fog, m_fFogNear,
                           m_fFogFar, GetWeatherAreasAt(x, y));
}

void TslSceneGraph::RefreshWeatherAreas() {
  if (!m_pBlockMaps) return;
  for (int32_t row = 0; row < m_iHeight; ++row)
    for (int32_t col = 0; col < m_iWidth; ++col)
      if (TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(GetBlockRaw(col, row))) block->CollectWeatherAreas();
}

// ---- water ---------------------------------------------------------------------

void TslSceneGraph::UpdateWater(uint32_t milliseconds) {
  // A frame whose culling is skipped draws no water left from the last one.
  m_iWaterLists = 0;
  m_pWater->Update(milliseconds);
}

bool TslSceneGraph::SerializeWaterTextures(ev_base::EvArchive& ar) { return m_pWater->Serialize(ar); }

void TslSceneGraph::RenderWater(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags) {
  (void)frustum;
  (void)flags;
  if (!device || m_iWaterLists == 0) return;
  if (m_bWaterShader) {
    DrawWaterShaded(device);
    return;
  }
  for (int32_t i = 0; i < m_iWaterLists; ++i) DrawWaterKind(device, m_waterLists[static_cast<size_t>(i)]);
}

namespace {

// Alpha of a water vertex: the water's alpha where the ground lies deeper
// than the shore depth, fading to 0 where the ground reaches the surface.
uint32_t WaterAlpha(float alpha, float depth) {
  float a;
  if (depth > kEnvShoreDepth)
    a = alpha * 255.0f;
  else if (depth >= 0.0f)
    a = alpha * 255.0f * depth / kEnvShoreDepth;
  else
    a = 0.0f;
  return static_cast<uint32_t>(std::min(std::max(a, 0.0f), 255.0f));
}

// The place of a coordinate in its 320-unit water cell, 0..1; a quad's right
// or lower corner on the cell border takes 1 so the cell is not mirrored.
float CellFraction(float c, bool farSide) {
  const int32_t r = static_cast<int32_t>(c) % 320;
  if (r == 0 && farSide) return 1.0f;
  float f = static_cast<float>(r) / 320.0f;
  if (f < 0.0f) f += 1.0f;
  return f;
}

}  // namespace

float TslSceneGraph::WaterAlphaFor(float alpha, float depth) { return WaterAlpha(alpha, depth) / 255.0f; }

void TslSceneGraph::ReleaseWaterState() {
  if (!m_pWaterState) return;
  if (m_pDevice) m_pDevice->ReleaseRenderParamTextures(*m_pWaterState);
  delete m_pWaterState;
  m_pWaterState = nullptr;
}

void TslSceneGraph::DrawWaterShaded(ev_graph::EvgDevice* device) {
  using namespace ev_graph;
  if (!m_pWaterState) {
    // Stage 0 the water, stage 1 its bump map moving stage 2's sky
    // reflection, stage 2 the sky blended by the vertex alpha.
    m_pWaterState = new EvRenderParam();
    EvRenderParam& p = *m_pWaterState;
    p.blend = 1;
    p.stageCount = 3;
    p.stages[0].texture = device->CreateTexture("water/watertex01.bmp", 0, true, 1, 0, true);
    ev_base::EvFile* files = EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr;
    m_bWaterBumpAnimated = 0;
    if (files && files->Exists("scene/ortex/waterbmp01.tga", true)) {
      p.stages[1].texture = device->CreateTexture("waterbmp01.tga", 0, true, 1, 0, true);
    } else if (files && files->Exists("scene/ortex/waterbmp01.r.tga", true)) {
      p.stages[1].texture = device->CreateTexture("waterbmp01.r.tga", 0, true, 1, 0, true);
      m_bWaterBumpAnimated = 1;
    } else {
      p.stages[1].texture = device->CreateBumpMap(256, 256, 0);
    }
    EvRenderStage& bump = p.stages[1];
    bump.colorOp = EVGTOP_BUMPENVMAP;
    bump.colorArg1 = EVGTA_TEXTURE;
    bump.colorArg2 = EVGTA_CURRENT;
    bump.alphaOp = EVGTOP_SELECTARG1;
    bump.alphaArg1 = EVGTA_CURRENT;
    bump.texCoordIndex = 1;
    bump.bumpOn = 1;
    bump.matrix.SetIdentity();  // bump matrix (1, 0; 0, 1)
    bump.matrix.m[8] = 0.5f;    // luminance scale
    EvRenderStage& sky = p.stages[2];
    sky.texture = device->CreateTexture("water/sky001.bmp", 0, true, 1, 0, true);
    sky.colorOp = EVGTOP_BLENDDIFFUSEALPHA;
    sky.colorArg1 = EVGTA_TEXTURE;
    sky.colorArg2 = EVGTA_CURRENT;
    sky.alphaOp = EVGTOP_SELECTARG1;
    sky.alphaArg1 = EVGTA_DIFFUSE;
    sky.texCoordIndex = 0;
    p.stages[0].alphaOp = EVGTOP_SELECTARG1;
    p.stages[0].alphaArg1 = EVGTA_DIFFUSE;
  }
  EvMatrix4 world;
  world.SetIdentity();
  device->SetTransform(EVGTS_WORLD, world);
  device->SetVertexShader(kShadedWaterFormat);
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  device->SetRenderState(EVGRS_FILL_MODE, m_bWireframe ? 2 : 3);
  device->BeginRenderParam(*m_pWaterState);
  const float t = static_cast<float>(EvNowTick) * 0.001f;
  const int32_t frame = static_cast<int32_t>(t * 15.0f);
  // Kept with their room from frame to frame (game thread only).
  static std::vector<ShadedWaterVertex> vertices;
  static std::vector<uint16_t> indices;
  vertices.clear();
  indices.clear();
  const int32_t batch = std::max(1, std::min(m_iQuadBatch, kWaterBatch));
  auto flush = [&]() {
    if (vertices.empty()) return;
    device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, vertices.data(), static_cast<int32_t>(vertices.size()),
                               indices.data(), static_cast<int32_t>(indices.size()),
                               static_cast<int32_t>(indices.size() / 3));
    vertices.clear();
    indices.clear();
  };
  for (int32_t i = 0; i < m_iWaterLists; ++i) {
    const WaterList& list = m_waterLists[static_cast<size_t>(i)];
    const TslWaterTexture* water = m_pWater->GetWater(list.id);
    if (!water) continue;
    const float alpha = water->m_alpha / 255.0f;
    for (const WaterQuad& q : list.quads) {
      const uint16_t base = static_cast<uint16_t>(vertices.size());
      for (int k = 0; k < 4; ++k) {
        const TslTerrainVertex* v = q.v[k];
        ShadedWaterVertex w;
        w.x = v->pos.x;
        w.y = v->pos.y;
        w.z = q.height;
        w.nx = 0.0f;
        w.ny = 0.0f;
        w.nz = 1.0f;
        w.diffuse = WaterAlpha(alpha, q.height - v->pos.z) << 24 | (v->colourA & 0x00FFFFFFu);
        w.u0 = 0.01f * v->pos.x;
        w.v0 = 0.01f * v->pos.y + 0.05f * t;
        if (m_bWaterBumpAnimated) {
          const float u = CellFraction(v->pos.x, k == 1 || k == 3);
          const float vv = CellFraction(v->pos.y, k == 2 || k == 3);
          w.u1 = u * 0.25f + 0.25f * static_cast<float>(frame % 4);
          w.v1 = vv * 0.25f + 0.25f * static_cast<float>((frame / 4) % 4);
        } else {
          w.u1 = w.u0;
          w.v1 = w.v0;
        }
        vertices.push_back(w);
      }
      static const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
      for (uint16_t o : order) indices.push_back(static_cast<uint16_t>(base + o));
      if (static_cast<int32_t>(vertices.size()) >= batch * 4) flush();
    }
  }
  flush();
  device->EndRenderParam(*m_pWaterState);
  device->SetRenderState(EVGRS_FILL_MODE, 3);
  device->SetRenderState(EVGRS_LIGHTING, lighting);
}

void TslSceneGraph::DrawWaterKind(ev_graph::EvgDevice* device, const WaterList& list) {
  using namespace ev_graph;
  TslWaterTexture* water = m_pWater->GetWater(list.id);
  if (!water || list.quads.empty()) return;
  if (!m_pWater->GetSlot(list.id).setup) {
    // Drawn without the water shader, every kind takes the plain water
    // look and the sky over it, whatever its record named.
    water->m_file = "water/watertex01.bmp";
    water->m_file2 = "water/sky001.bmp";
  }
  m_pWater->SetupRenderStates(water, device, false);
  EvRenderParam param = m_pWater->GetSlot(list.id).param;

  EvMatrix4 world;
  world.SetIdentity();
  device->SetTransform(EVGTS_WORLD, world);
  device->SetVertexShader(kWaterFormat);
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  device->SetRenderState(EVGRS_FILL_MODE, m_bWireframe ? 2 : 3);
  device->BeginRenderParam(param);

  // Kept with their room from frame to frame (game thread only).
  static std::vector<WaterVertex> vertices;
  static std::vector<uint16_t> indices;
  vertices.clear();
  indices.clear();
  auto flush = [&]() {
    if (vertices.empty()) return;
    device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, vertices.data(), static_cast<int32_t>(vertices.size()),
                               indices.data(), static_cast<int32_t>(indices.size()),
                               static_cast<int32_t>(indices.size() / 3));
    vertices.clear();
    indices.clear();
  };
  const uint32_t alpha = static_cast<uint32_t>(water->m_alpha) << 24;
  const int32_t batch = std::max(1, std::min(m_iQuadBatch, kWaterBatch));
  for (const WaterQuad& q : list.quads) {
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    for (int k = 0; k < 4; ++k) {
      const TslTerrainVertex* v = q.v[k];
      vertices.push_back({v->pos.x, v->pos.y, q.height, v->normal.x, v->normal.y, v->normal.z,
                          alpha | (v->colourA & 0x00FFFFFFu), v->pos.x, v->pos.y});
    }
    static const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
    for (uint16_t o : order) indices.push_back(static_cast<uint16_t>(base + o));
    if (static_cast<int32_t>(vertices.size()) >= batch * 4) flush();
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
