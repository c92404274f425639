// The frame: culling into the frame's lists, the two drawing passes and the
// "render" command's switches.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_command.h"
#include "base/core/ev_hardware_win32.h"
#include "base/core/ev_log.h"
#include "base/math/ev_camera.h"
#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "base/math/ev_ligth.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_scene_graph.h"

namespace {

// The terrain vertex: position, normal, diffuse (white with the layer
// weight as alpha), specular (the vertex's colour A), one texture pair
// (world x and y, mapped by the layer's texture transform).
struct TerrainVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(TerrainVertex) == TslSceneGraph::TERRAIN_VERTEX_SIZE, "terrain vertices are 40 bytes");

// The shadow vertex: position and the place in the block's shadow map.
struct ShadowVertex {
  float x, y, z;
  float u, v;
};
constexpr uint32_t kShadowFormat = ev_graph::EVGVF_XYZ | ev_graph::EVGVF_TEX1;

constexpr uint16_t kQuadOrder[6] = {0, 1, 2, 1, 3, 2};

// The arrays a batch fills, one pair per vertex kind, kept with their room
// from frame to frame (the scene draws on the game thread only).
template <class Vertex>
struct QuadStore {
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
};
template <class Vertex>
QuadStore<Vertex>& Store() {
  static QuadStore<Vertex> store;
  return store;
}

// Fills vertex and index arrays quad by quad and draws them in batches.
template <class Vertex>
class QuadBatch {
 public:
  QuadBatch(ev_graph::EvgDevice* device, int32_t batch)
      : m_device(device), m_batch(batch), m_vertices(Store<Vertex>().vertices), m_indices(Store<Vertex>().indices) {
    m_vertices.clear();
    m_indices.clear();
    m_vertices.reserve(static_cast<size_t>(batch) * 4);
    m_indices.reserve(static_cast<size_t>(batch) * 6);
  }
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;
  // Adds one quad; draws when the batch is full.
  void Add(const Vertex (&quad)[4]) {
    const uint16_t base = static_cast<uint16_t>(m_vertices.size());
    for (int k = 0; k < 4; ++k) m_vertices.push_back(quad[k]);
    for (uint16_t q : kQuadOrder) m_indices.push_back(static_cast<uint16_t>(base + q));
    if (static_cast<int32_t>(m_vertices.size()) >= m_batch * 4) Flush();
  }
  void Flush() {
    if (m_vertices.empty()) return;
    m_device->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, m_vertices.data(),
                                 static_cast<int32_t>(m_vertices.size()), m_indices.data(),
                                 static_cast<int32_t>(m_indices.size()), static_cast<int32_t>(m_indices.size() / 3));
    m_vertices.clear();
    m_indices.clear();
  }

 private:
  ev_graph::EvgDevice* m_device;
  int32_t m_batch;
  std::vector<Vertex>& m_vertices;
  std::vector<uint16_t>& m_indices;
};

double (*g_renderClock)() = EvGetHighResCounter;

// Adds the counter ticks of its lifetime to one phase's timer.
class PhaseTimer {
 public:
  explicit PhaseTimer(double& timer) : m_timer(timer), m_start(g_renderClock()) {}
  ~PhaseTimer() { m_timer += g_renderClock() - m_start; }
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  double& m_timer;
  double m_start;
};

}  // namespace

double TslRenderTimers::ToMs(double ticks) { return ticks * EvSecondsPerTick * 1000.0; }

void TslSceneGraph::SetRenderClock(double (*clock)()) { g_renderClock = clock ? clock : EvGetHighResCounter; }

// The blend of two terrain textures: the first weighted by the diffuse
// colour plus the second weighted by the specular colour, alpha (the layer
// weight) from the diffuse colour.
const char* const TslSceneGraph::TERRAIN_SHADER =
    "ps.1.0\ntex t0\ntex t1\nmul r0, v0, t0\nmul r1, v1, t1\nadd r0, r0, r1\nmov r0.a, v0\n";

bool TslSceneGraph::Render(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags) {
  if (!m_pBlockMaps) return true;
  PhaseTimer whole(m_renderTimers.m_total);
  ++m_renderTimers.m_calls;
  if (m_bShadow && device && !m_shadowSlots[0].texture)
    for (ShadowSlot& s : m_shadowSlots) {
      s.texture = device->CreateDynamicTexture(SHADOW_SIZE, SHADOW_SIZE, true, 0);
      // In use and to be filled; the next culling frees the slots no near
      // block takes.
      s.inUse = 1;
      s.upload = 1;
    }
  NextFrame();
  ++m_dwFrame;
  if (frustum) m_vCamera = frustum->m_vPosition;
  if ((flags & 2) && PreRender(frustum, device, m_dwFrame)) {
    PhaseTimer cull(m_renderTimers.m_cull);
    Cull(frustum);
    for (auto& kv : m_dynamic) {
      EvVector3 min, max;
      kv.second->GetBoundBox(min, max);
      if (!frustum || frustum->IsBoxVisible(min, max)) AddToDrawList(kv.second->GetPosition(), kv.second, false);
    }
    BuildWaterQuads();
    AfterCull(frustum, device, m_dwFrame);
    if (device) device->SetRenderState(ev_graph::EVGRS_FILL_MODE, 3);
    OccludeFocus();
  }
  if (device) device->EnableFog(m_bFog != 0);
  BeforeDraw(frustum, device, flags, m_dwFrame);
  const bool ok = Draw(frustum, device, flags, m_dwFrame);
  AfterDraw(frustum, device, flags, m_dwFrame);
  if ((flags & 1) && g_tslActorStats && device) {
    char line[64];
    std::snprintf(line, sizeof line, "Actor: %d, Model: %d", TslObjModel::GetModelCount(),
                  TslObjModel::GetLoadedCount());
    device->AddStatSeparator();
    device->AddStatLine(line);
  }
  return ok;
}

struct TslSceneGraph::TerrainState {
  ev_graph::EvRenderParam param;
  EvMatrix4 matrix;
};

TslSceneGraph::TerrainState* TslSceneGraph::TerrainRenderState(ev_graph::EvgDevice* device,
                                                               const TslTerrainTexture* record) {
  if (!record) return nullptr;
  TerrainState*& state = m_terrainStates[record->m_id];
  if (!state) {
    state = new TerrainState();
    TslTerrainManager::SetupRenderStates(record, device, state->param, state->matrix);
  }
  return state;
}

void TslSceneGraph::ReleaseTerrainTextures(bool release) {
  for (auto& kv : m_terrainStates) {
    if (release && m_pDevice && kv.second->param.stageCount > 0) m_pDevice->ReleaseRenderParamTextures(kv.second->param);
    delete kv.second;
  }
  m_terrainStates.clear();
}

void TslSceneGraph::DrawTerrain(ev_graph::EvgDevice* device) {
  using namespace ev_graph;
  EvMatrix4 world;
  world.SetIdentity();
  device->SetTransform(EVGTS_WORLD, world);
  device->SetVertexShader(static_cast<uint32_t>(m_iTerrainFvf));
  // The vertex colours carry the baked lighting; the sun is set for those
  // who draw after.
  EvLightRecord sun = TslSceneGraph::ToLightRecord(m_sunLight, m_terrainSun);
  sun.direction = m_vSunDir;
  device->SetLight(m_iLightIndex, &sun);
  device->SetAmbient(m_dwTerrainAmbient);
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  device->SetRenderState(EVGRS_FILL_MODE, m_bWireframe ? 2 : 3);
  const int32_t batch = std::max(1, std::min(m_iQuadBatch, static_cast<int32_t>(MAX_BATCH)));
  QuadBatch<TerrainVertex> quads(device, batch);
  for (int32_t li = 0; li < m_iLayerLists; ++li) {
    const LayerList& list = m_layerLists[static_cast<size_t>(li)];
    if (list.quads.empty()) continue;
    TerrainState* state = TerrainRenderState(device, list.record);
    EvRenderParam param;
    if (state)
      param = state->param;
    else
      param.stageCount = 1;  // no texture: the vertex colour alone
    const bool shaded = m_dwTerrainShader && state && param.stageCount == 2;
    if (shaded) device->SetPixelShader(m_dwTerrainShader);
    device->BeginRenderParam(param);
    for (const LayerQuad& lq : list.quads) {
      const TerrainQuad& q = m_quads[lq.quad];
      TerrainVertex v[4];
      for (int k = 0; k < 4; ++k) {
        const TslTerrainVertex* t = q.v[k];
        const uint32_t alpha = static_cast<uint32_t>(lq.w[k]) << 24;
        v[k] = {t->pos.x,    t->pos.y,        q.h[k],      t->normal.x, t->normal.y,
                t->normal.z, alpha | 0x00FFFFFFu, t->colourA, t->pos.x,    t->pos.y};
      }
      quads.Add(v);
    }
    quads.Flush();
    device->EndRenderParam(param);
    if (shaded) device->SetPixelShader(0);
  }
  if (m_bShadow && !m_bWireframe) DrawShadowPass(device);
  device->SetRenderState(EVGRS_FILL_MODE, 3);
  device->SetRenderState(EVGRS_LIGHTING, lighting);
}

void TslSceneGraph::DrawShadowPass(ev_graph::EvgDevice* device) {
  using namespace ev_graph;
  device->SetVertexShader(kShadowFormat);
  const int32_t batch = std::max(1, std::min(m_iQuadBatch, static_cast<int32_t>(MAX_BATCH)));
  QuadBatch<ShadowVertex> quads(device, batch);
  for (const ShadowSlot& s : m_shadowSlots) {
    if (!s.inUse || !s.block || !s.texture || s.upload) continue;
    // Black with the shadow byte as alpha, over the ground.
    EvRenderParam param;
    param.blend = 1;
    param.stageCount = 1;
    EvRenderStage& st = param.stages[0];
    st.texture = s.texture;
    st.colorOp = EVGTOP_SELECTARG1;
    st.colorArg1 = EVGTA_TEXTURE;
    st.alphaOp = EVGTOP_SELECTARG1;
    st.alphaArg1 = EVGTA_TEXTURE;
    device->BeginRenderParam(param);
    const float ox = s.block->GetOriginX(), oy = s.block->GetOriginY();
    // Every quad of the block, whatever layers it is in.
    for (const TerrainQuad& q : m_quads) {
      if (q.block != s.block) continue;
      ShadowVertex v[4];
      for (int k = 0; k < 4; ++k)
        v[k] = {q.v[k]->pos.x, q.v[k]->pos.y, q.h[k], (q.v[k]->pos.x - ox) / 5120.0f, (q.v[k]->pos.y - oy) / 5120.0f};
      quads.Add(v);
    }
    quads.Flush();
    device->EndRenderParam(param);
  }
}

void TslSceneGraph::DrawObjects(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t pass) {
  using namespace ev_graph;
  if (m_bWireframe) device->SetRenderState(EVGRS_FILL_MODE, 2);
  const int32_t index = m_iLightIndex;
  SetObjectLights(device, 1.0f);
  device->EnableLighting(true);
  auto drawOne = [&](TslObject* o) {
    TslObjModel* model = (o->GetKind() == TslObject::KIND_ACTOR && static_cast<TslObjActor*>(o)->m_bIsModel)
                             ? static_cast<TslObjModel*>(o)
                             : nullptr;
    int32_t next = index + 1;
    if (model) {
      EvLightRecord lights[2];
      for (int i = 0; i < 2 && model->m_pLightRefs[i]; ++i) {
        lights[i] = TslSceneGraph::ToLightRecord(*model->m_pLightRefs[i], nullptr);
        device->SetLight(next++, &lights[i]);
      }
    }
    device->SetLight(next, nullptr);
    o->Draw(frustum, device, pass);
  };
  if (pass == 2) {
    TslObject* tail = m_pDrawHead;
    while (tail && tail->m_pDrawNext) tail = tail->m_pDrawNext;
    for (TslObject* o = tail; o; o = o->m_pDrawPrev) drawOne(o);
    if (m_bPlantOpt && !m_plantBatch.empty()) {
      device->SetRenderState(EVGRS_ALPHA_TEST, 1);
      device->SetRenderState(EVGRS_ALPHA_REF, 128);
      // Per shared entry one draw of its far pictures and one of its near
      // plants merged from the skin.
      std::vector<TslObjModel*> group;
      std::vector<bool> done(m_plantBatch.size(), false);
      for (size_t i = 0; i < m_plantBatch.size(); ++i) {
        if (done[i]) continue;
        group.clear();
        for (size_t j = i; j < m_plantBatch.size(); ++j)
          if (!done[j] && m_plantBatch[j]->GetEntry() == m_plantBatch[i]->GetEntry()) {
            group.push_back(m_plantBatch[j]);
            done[j] = true;
          }
        TslObjModel::DrawBatch(frustum, device, group);
      }
      device->SetRenderState(EVGRS_ALPHA_TEST, 0);
    }
  } else {
    for (TslObject* o = m_pDrawHead; o; o = o->m_pDrawNext) drawOne(o);
  }
  device->SetRenderState(EVGRS_FILL_MODE, 3);
}

void TslSceneGraph::OccludeFocus() {
  if (!m_bFocusOcclusion || !m_pFocus) return;
  bool reached = false, hit = false;
  float nearest = 0;
  EvVector3 from(0, 0, 0), direction(0, 0, 0);
  for (TslObject* o = m_pDrawHead; o; o = o->m_pDrawNext) {
    if (o == m_pFocus) {
      reached = true;
      GetObjectPosition(o, from);
      direction.Set(m_vCamera.x - from.x, m_vCamera.y - from.y, m_vCamera.z - from.z);
      // A unit direction keeps the hit distance in world units.
      if (direction.Length() > 0) direction.Normalize();
      continue;
    }
    if (o->GetKind() != TslObject::KIND_ACTOR || !static_cast<TslObjActor*>(o)->m_bIsModel) continue;
    TslObjModel* model = static_cast<TslObjModel*>(o);
    if (!model->m_bInBlock) continue;
    if (!reached) {
      model->m_byAlphaCap = 100;
      continue;
    }
    if (!model->GetInstance()) continue;
    model->m_byAlphaCap = 100;
    const EV_SkinInstance* mesh = dynamic_cast<const EV_SkinInstance*>(model->m_pSkinC);
    if (!mesh) continue;
    EvMatrix4 toModel;
    model->GetMatrix().Inverse(toModel);
    EvVector3 origin, ahead;
    EvVector3_Transform(origin, from, toModel);
    EvVector3_Transform(ahead, EvVector3(from.x + direction.x, from.y + direction.y, from.z + direction.z), toModel);
    const EvVector3 along(ahead.x - origin.x, ahead.y - origin.y, ahead.z - origin.z);
    float distance = 0;
    // Both windings: a wall made of one sheet hides the focus from either side.
    if (!EvMesh_RayIntersect(*mesh, origin, along, &distance, true, nullptr)) continue;
    model->m_byAlphaCap = 50;
    if (!hit || distance < nearest) nearest = distance;
    hit = true;
  }
  if (hit) OnFocusOccluded(from, direction, nearest);
}

void TslSceneGraph::SetObjectLights(ev_graph::EvgDevice* device, float factor) {
  if (!device) return;
  const float f = std::max(0.0f, std::min(1.0f, factor));
  float colour[3];
  for (int k = 0; k < 3; ++k) colour[k] = m_objectSun[k] * f;
  EvLightRecord sun = TslSceneGraph::ToLightRecord(m_sunLight, colour);
  sun.direction = m_vSunDir;
  device->SetLight(m_iLightIndex, &sun);
  // Alpha stays; each colour byte is scaled and truncated.
  uint32_t ambient = m_dwObjectAmbient & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    ambient |= static_cast<uint32_t>(static_cast<float>((m_dwObjectAmbient >> shift) & 0xFFu) * f) << shift;
  device->SetAmbient(ambient);
}

bool TslSceneGraph::BakeModelLighting(TslObjModel* model) {
  EV_ActorInstance* instance = model ? model->GetInstance() : nullptr;
  if (!instance) return false;
  const EvMatrix4& m = model->GetMatrix();
  const SActorBox& box = instance->GetBoundBox();
  EvVector3 centre;
  EvVector3_Transform(centre, box.m_centre, m);
  float r2 = 0;
  for (int k = 0; k < 3; ++k) {
    const float axis = std::sqrt(m.m[4 * k] * m.m[4 * k] + m.m[4 * k + 1] * m.m[4 * k + 1] + m.m[4 * k + 2] * m.m[4 * k + 2]);
    r2 += (box.m_half[k] * axis) * (box.m_half[k] * axis);
  }
  const float radius = std::sqrt(r2);
  // The block answers its colours on the byte scale; the vertex lighting
  // works on 0..1.
  const EvVector3 tile = GetTileColor(centre.x, centre.y);
  const float base = 0.25f / 255.0f;
  const EvVector3 ambient(tile.x * base, tile.y * base, tile.z * base);
  const std::vector<EvLightRecord> lights = LightRecordsAt(centre, radius + 1000.0f, radius, LIGHTS_OBJECTS);
  EvMatrix43 placement;
  m.ToMatrix43(placement);
  model->m_colours.clear();
  instance->LightVertices(placement, model->m_colours, ambient, lights.empty() ? nullptr : lights.data());
  // The instance is made again so that it takes the new colours.
  model->Unload();
  model->Load();
  return true;
}

namespace {

// The walk-tile attributes over the visible cells, tiles with a masked bit
// in red, the others in green, drawn solid and then as wire.
void DrawAttributeOverlay(ev_graph::EvgDevice* device, const std::vector<TslBlockCell*>& cells, uint8_t mask) {
  using namespace ev_graph;
  struct V {
    float x, y, z;
    uint32_t diffuse;
  };
  // Nine points a terrain tile, row by row; two triangles per walk tile.
  static const uint8_t kTris[4][6] = {{0, 1, 3, 1, 4, 3}, {1, 2, 4, 2, 5, 4}, {3, 4, 6, 4, 7, 6}, {4, 5, 7, 5, 8, 7}};
  EvMatrix4 world;
  world.SetIdentity();
  device->SetTransform(EVGTS_WORLD, world);
  device->SetVertexShader(EVGVF_XYZ | EVGVF_DIFFUSE);
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  EvRenderParam param;
  param.blend = 1;
  param.stageCount = 1;
  param.stages[0].colorOp = EVGTOP_SELECTARG1;
  param.stages[0].colorArg1 = EVGTA_DIFFUSE;
  param.stages[0].alphaOp = EVGTOP_SELECTARG1;
  param.stages[0].alphaArg1 = EVGTA_DIFFUSE;
  std::vector<V> tris;
  tris.reserve(64 * 8 * 3);
  for (TslBlockCell* cell : cells) {
    TslBlockGraph* block = cell->pBlock;
    if (!block) continue;
    tris.clear();
    for (int32_t ty = cell->firstY; ty < cell->firstY + TslBlockGraph::CELL_TILES; ++ty)
      for (int32_t tx = cell->firstX; tx < cell->firstX + TslBlockGraph::CELL_TILES; ++tx) {
        const TslTileCorner* c = block->Tile(tx, ty);
        EvVector3 k[4];
        for (int i = 0; i < 4; ++i) k[i] = c[i].pVertex->pos;
        auto mid = [](const EvVector3& a, const EvVector3& b) {
          return EvVector3(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z));
        };
        EvVector3 p[9] = {k[0], mid(k[0], k[1]), k[1], mid(k[0], k[2]), mid(k[1], k[2]),
                          mid(k[1], k[3]), k[2], mid(k[2], k[3]), k[3]};
        for (EvVector3& q : p) q.z += 0.5f;
        for (int w = 0; w < 4; ++w) {
          const uint8_t attr = *block->TileAttr(2 * tx + (w & 1), 2 * ty + (w >> 1));
          // Half opacity over the ground.
          const uint32_t colour = ((attr & mask) ? 0x00FF0000u : 0x0088FF88u) | 0x80000000u;
          for (int i = 0; i < 6; ++i) tris.push_back({p[kTris[w][i]].x, p[kTris[w][i]].y, p[kTris[w][i]].z, colour});
        }
      }
    device->BeginRenderParam(param);
    for (uint32_t fill : {3u, 2u}) {
      device->SetRenderState(EVGRS_FILL_MODE, fill);
      device->DrawPrimitive(EVGPT_TRIANGLELIST, tris.data(), static_cast<int32_t>(tris.size()),
                            static_cast<int32_t>(tris.size() / 3));
    }
    device->EndRenderParam(param);
  }
  device->SetRenderState(EVGRS_FILL_MODE, 3);
  device->SetRenderState(EVGRS_LIGHTING, lighting);
}

}  // namespace

bool TslSceneGraph::Draw(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags,
                         uint32_t frame) {
  (void)frame;
  if (!device) return true;
  if (flags & 2) {
    if (m_bSky) RenderSky(frustum, device, flags);
    {
      PhaseTimer objects(m_renderTimers.m_objects);
      DrawObjects(frustum, device, 2);
    }
    if (m_bTerrain && !m_quads.empty()) {
      PhaseTimer terrain(m_renderTimers.m_terrain);
      DrawTerrain(device);
    }
  }
  if (flags & 1) {
    if (m_bWater && m_iWaterLists > 0) {
      PhaseTimer water(m_renderTimers.m_water);
      RenderWater(frustum, device, flags);
    }
    {
      PhaseTimer objects(m_renderTimers.m_objects);
      DrawObjects(frustum, device, 1);
    }
    if (m_bAttr) DrawAttributeOverlay(device, GetVisibleCells(), m_byAttrMask);
  }
  return true;
}


void TslSceneGraph::HandleRenderCommand(EvCommandArgs* args, ev_base::EvLog* console) {
  struct Switch {
    const char* word;
    const char* line;
    uint32_t TslSceneGraph::*flag;
  };
  static const Switch switches[] = {
      {"wireframe", "render wireframe %d\n", &TslSceneGraph::m_bWireframe},
      {"boundbox", "render boundbox %d\n", &TslSceneGraph::m_bBoundBox},
      {"water", "render water %d\n", &TslSceneGraph::m_bWater},
      {"sky", "render sky %d\n", &TslSceneGraph::m_bSky},
      {"flicker", "render flicker %d\n", &TslSceneGraph::m_bFlicker},
      {"model", "render model %d\n", &TslSceneGraph::m_bModel},
      {"plant", "render plant %d\n", &TslSceneGraph::m_bPlant},
      {"plantopt", "render plant optimize %d\n", &TslSceneGraph::m_bPlantOpt},
      {"terrain", "render terrain %d\n", &TslSceneGraph::m_bTerrain},
      {"icon", "render icon %d\n", &TslSceneGraph::m_bIcon},
      {"path", "render path %d\n", &TslSceneGraph::m_bPath},
  };
  if (!args) return;
  if (args->count == 1) {
    const char* word = args->args[0] ? args->args[0] : "";
    for (const Switch& s : switches)
      if (std::strcmp(word, s.word) == 0) {
        this->*s.flag = (this->*s.flag) ? 0 : 1;
        if (console) console->Info(s.line, static_cast<int>(this->*s.flag));
        return;
      }
    if (std::strcmp(word, "shadow") == 0) {
      SetShadow(!m_bShadow);
      if (console) console->Info("render shadow %d\n", static_cast<int>(m_bShadow));
      return;
    }
    if (std::strcmp(word, "help") == 0) {
      EvEngineActor* actors = EvEngineActor_Get();
      int on = 0;
      if (actors) {
        actors->m_bHiddenSkins = !actors->m_bHiddenSkins;
        on = actors->m_bHiddenSkins ? 1 : 0;
      }
      if (console) console->Info("render help %d\n", on);
      return;
    }
    if (std::strcmp(word, "attr") == 0) {
      if (console) console->Info("render attr [clear|num]\n");
      return;
    }
    if (console) {
      console->Info("wireframe, boundbox, water, sky, flicker, model, plant, plantopt, terrain, icon, shadow\n");
      console->Info("    path, help, attr, grid\n");
    }
    return;
  }
  if (args->count == 2 && std::strcmp(args->args[0] ? args->args[0] : "", "attr") == 0) {
    const char* value = args->args[1] ? args->args[1] : "";
    if (std::strcmp(value, "clear") == 0) {
      m_byAttrMask = 0;
    } else {
      // The leading digits, kept to the eight bits: a number too long for
      // an int still names the top bit.
      const long long wide = std::strtoll(value, nullptr, 10);
      const int n = wide < 0 ? 0 : wide > 7 ? 7 : static_cast<int>(wide);
      m_byAttrMask = static_cast<uint8_t>(m_byAttrMask ^ (1u << n));
    }
    m_bAttr = m_byAttrMask != 0 ? 1 : 0;
    if (console) console->Info("render attr %d [%02X]\n", static_cast<int>(m_bAttr), m_byAttrMask);
  }
}
