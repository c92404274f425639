// The frame: culling into the frame's lists, the two drawing passes and the
// "render" command's switches.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actor/actor_sys.h"
#include "base/core/ev_command.h"
#include "base/core/ev_log.h"
#include "base/math/ev_camera.h"
#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_scene_graph.h"

bool TslSceneGraph::Render(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags) {
  if (!m_pBlockMaps) return true;
  NextFrame();
  ++m_dwFrame;
  if (frustum) m_vCamera = frustum->m_vPosition;
  if ((flags & 2) && PreRender(frustum, device, m_dwFrame)) {
    Cull(frustum);
    for (auto& kv : m_dynamic) {
      EvVector3 min, max;
      kv.second->GetBoundBox(min, max);
      if (!frustum || frustum->IsBoxVisible(min, max)) AddToDrawList(kv.second->GetPosition(), kv.second, false);
    }
    AfterCull(frustum, device, m_dwFrame);
  }
  BeforeDraw(frustum, device, flags, m_dwFrame);
  const bool ok = Draw(frustum, device, flags, m_dwFrame);
  AfterDraw(frustum, device, flags, m_dwFrame);
  return ok;
}

void TslSceneGraph::Cull(const ev_base::EvCamera* frustum) {
  ClearFrameLists();
  m_visibleBlocks.clear();
  for (int32_t row = 0; row < m_iHeight; ++row)
    for (int32_t col = 0; col < m_iWidth; ++col) {
      TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(GetBlockRaw(col, row));
      if (!block || !block->IsLoaded()) continue;
      if (frustum && !frustum->IsBoxVisible(block->m_boxMin, block->m_boxMax)) continue;
      m_visibleBlocks.push_back(block);
    }
}

namespace {

// The terrain vertex as the device draws it: position, diffuse, one
// texture pair (engine vertex format 25).
struct DrawVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
constexpr uint32_t kDrawFormat = 25;

}  // namespace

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
  device->SetVertexShader(kDrawFormat);
  const uint32_t lighting = device->GetRenderState(EVGRS_LIGHTING);
  device->SetRenderState(EVGRS_LIGHTING, 0);
  device->SetRenderState(EVGRS_FILL_MODE, m_bWireframe ? 2 : 3);
  const int32_t batch = std::max(1, std::min(m_iQuadBatch, 15000));
  std::vector<DrawVertex> vertices;
  std::vector<uint16_t> indices;
  vertices.reserve(static_cast<size_t>(batch) * 4);
  indices.reserve(static_cast<size_t>(batch) * 6);
  auto flush = [&](EvRenderParam& param) {
    if (vertices.empty()) return;
    device->BeginRenderParam(param);
    device->DrawIndexPrimitive(EVGPT_TRIANGLELIST, vertices.data(), static_cast<int32_t>(vertices.size()),
                               indices.data(), static_cast<int32_t>(indices.size()),
                               static_cast<int32_t>(indices.size() / 3));
    device->EndRenderParam(param);
    vertices.clear();
    indices.clear();
  };
  for (TslBlockGraph* block : m_visibleBlocks) {
    // The first layer covers the ground; each further one is laid over it
    // by its per-vertex weight.
    for (int layer = 0; layer < TslBlockGraph::LAYERS; ++layer) {
      const TslTerrainTexture* record = block->m_layers[layer];
      if (layer > 0 && !record) continue;
      // The record's own state: its texture modulated by the vertex
      // colour, alpha (the layer weight) from the vertex, world x and y
      // mapped by the record's texture transform.
      TerrainState* state = TerrainRenderState(device, record);
      EvRenderParam param;
      if (state)
        param = state->param;
      else
        param.stageCount = 1;  // no texture: the vertex colour alone
      for (int32_t ty = 0; ty < TslBlockGraph::TERRAIN_TILES; ++ty)
        for (int32_t tx = 0; tx < TslBlockGraph::TERRAIN_TILES; ++tx) {
          TslTileCorner* c = block->Tile(tx, ty);
          if (layer > 0 && !(c[0].pVertex->weight[layer] | c[1].pVertex->weight[layer] |
                             c[2].pVertex->weight[layer] | c[3].pVertex->weight[layer]))
            continue;
          const uint16_t base = static_cast<uint16_t>(vertices.size());
          for (int k = 0; k < 4; ++k) {
            const TslTerrainVertex* v = c[k].pVertex;
            const uint32_t alpha = layer > 0 ? v->weight[layer] : 0xFFu;
            DrawVertex d;
            d.x = v->pos.x;
            d.y = v->pos.y;
            d.z = v->pos.z;
            d.diffuse = alpha << 24 | (v->colourA & 0x00FFFFFFu);
            d.u = v->pos.x;
            d.v = v->pos.y;
            vertices.push_back(d);
          }
          static const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
          for (uint16_t q : quad) indices.push_back(static_cast<uint16_t>(base + q));
          if (static_cast<int32_t>(vertices.size()) >= batch * 4) flush(param);
        }
      flush(param);
    }
  }
  device->SetRenderState(EVGRS_FILL_MODE, 3);
  device->SetRenderState(EVGRS_LIGHTING, lighting);
}

bool TslSceneGraph::Draw(const ev_base::EvCamera* frustum, ev_graph::EvgDevice* device, uint32_t flags,
                         uint32_t frame) {
  (void)frame;
  if (!device) return true;
  if (flags & 2) {
    if (m_bSky) RenderSky(frustum, device, flags);
    if (m_bTerrain) DrawTerrain(device);
    for (TslObject* o = m_pDrawHead; o; o = o->m_pDrawNext) o->Draw(frustum, device, 2);
  }
  if (flags & 1) {
    for (TslObject* o = m_pDrawHead; o; o = o->m_pDrawNext) o->Draw(frustum, device, 1);
    if (m_bWater) RenderWater(frustum, device, flags);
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
      int n = std::atoi(value);
      n = n < 0 ? 0 : n > 7 ? 7 : n;
      m_byAttrMask = static_cast<uint8_t>(m_byAttrMask ^ (1u << n));
    }
    m_bAttr = m_byAttrMask != 0 ? 1 : 0;
    if (console) console->Info("render attr %d [%02X]\n", static_cast<int>(m_bAttr), m_byAttrMask);
  }
}
