// One frame of a 3 x 3 block scene drawn by the scene graph through the
// engine's device (Direct3D 8, gl back end on llvmpipe, 1024x768, null
// window): all nine blocks in view, 200 scene objects in their cells, the
// ground of every block in one texture layer at the detail levels of its
// cells, and the shadow maps of the four nearest blocks over it. The
// baseline issues the same device work directly: the quads the scene drew
// (its layer lists and shadow slots after a frame) are turned into vertices
// and indices once and handed to the device with the same render
// parameters and batches, so the ratio baseline / scene frame is the share
// of the frame spent inside the device layer (and below it). Before it is
// timed, the baseline's frame is read back and must be the scene frame's
// picture pixel for pixel: the same draws, not more. Both end a frame with
// glFinish; ratios are medians of the repetitions, in real time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/core/ev_base.h"
#include "evplat/d3d8/d3d8.h"
#include "evplat/d3d8/d3d8_gl.h"
#include "device_frame_bench.h"
#include "gl_direct_bench.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/evg_graph.h"
#include "graph/evg_render_param.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_scene_graph.h"

namespace {

using namespace gl_bench;
using namespace device_bench;

constexpr int kSide = 3;
constexpr int kObjects = 200;

// The scene: rolling ground, white vertex colours, 200 markers.
struct Scene {
  TslSceneGraph graph;
  std::vector<TslObjPos*> objects;
  bool Build(ev_graph::EvgDevice* device) {
    graph.Init(nullptr);
    graph.SetDevice(device);
    if (!graph.AllocBlockMaps(kSide, kSide, 0, 0)) return false;
    TslTerrainTexture* texture = graph.GetTerrainManager().AddTexture();
    for (int row = 0; row < kSide; ++row)
      for (int col = 0; col < kSide; ++col) {
        TslBlockMap* map = graph.GetBlockMapRaw(col, row);
        map->m_id = static_cast<uint8_t>(1 + col + row * kSide);
        TslBlockGraph* block = static_cast<TslBlockGraph*>(graph.CreateBlock(map));
        if (!block) return false;
        map->m_pBlock = block;
        block->CreateNew(false, col, row);
        for (int y = 0; y < TslBlockGraph::VERTS; ++y)
          for (int x = 0; x < TslBlockGraph::VERTS; ++x) block->HeightPair(x, y)[0] = uint8_t((x * 7 + y * 3) % 40);
        block->Build(false, true);
        for (int y = 0; y < TslBlockGraph::VERTS; ++y)
          for (int x = 0; x < TslBlockGraph::VERTS; ++x) {
            block->Vertex(x, y).colourA = 0xFFC0C0C0;
            block->Vertex(x, y).weight[0] = 255;
          }
        block->m_layers[0] = texture;
      }
    for (int i = 0; i < kObjects; ++i) {
      TslObjPos* o = new TslObjPos();
      const float x = 100.0f + (i * 7919 % 15000), y = 100.0f + (i * 104729 % 15000);
      o->SetPosition(x, y, 0);
      o->SetUid(static_cast<uint32_t>(i + 1));
      TslBlockCell* cell = graph.GetCellAt(x, y);
      if (cell) cell->objects.push_back(o);
      objects.push_back(o);
    }
    return true;
  }
  void Drop() {
    for (int row = 0; row < kSide; ++row)
      for (int col = 0; col < kSide; ++col)
        if (TslBlockGraph* b = static_cast<TslBlockGraph*>(graph.GetBlockRaw(col, row)))
          for (int i = 0; i < 16 * 16; ++i) b->Cell(i % 16, i / 16).objects.clear();
    graph.Close();
    for (TslObjPos* o : objects) delete o;
    objects.clear();
  }
};

Scene* g_scene = nullptr;

void View(ev_graph::EvgDevice* device) {
  // All nine blocks: world 0..15360 onto clip -1..1.
  EvMatrix4 view;
  view.SetIdentity();
  view.m[0] = view.m[5] = 2.0f / (kSide * 5120.0f);
  view.m[10] = 0.0001f;
  view.m[12] = view.m[13] = -1;
  view.m[14] = 0.5f;
  SetView(device, view);
}

// The scene's two passes, as a frame of the game draws them.
void SceneFrame(ev_graph::EvgDevice* device) {
  g_scene->graph.Render(nullptr, device, 2);
  g_scene->graph.Render(nullptr, device, 1);
}

void BM_SceneFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = OpenDevice(state, &gl);
  if (!device) return;
  View(device);
  Frames(state, device, &gl, [&] { SceneFrame(device); });
  benchmark::DoNotOptimize(g_scene->graph.GetVisibleBlocks().size());
}

// The ground and shadows of the scene's last frame, prepared once: one
// batch list per render parameter.
struct Prepared {
  struct V {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse, specular;
    float u, v;
  };
  struct S {
    float x, y, z, u, v;
  };
  std::vector<ev_graph::EvRenderParam> params;
  std::vector<EvMatrix4> matrices;
  std::vector<std::vector<V>> vertices;  // per layer list
  std::vector<std::vector<uint16_t>> indices;
  std::vector<uint32_t> shadowTextures;
  std::vector<std::vector<S>> shadowVertices;
  std::vector<std::vector<uint16_t>> shadowIndices;
};

Prepared Prepare(ev_graph::EvgDevice* device) {
  Prepared p;
  const TslSceneGraph& g = g_scene->graph;
  for (int32_t li = 0; li < g.CountLayerLists(); ++li) {
    const TslSceneGraph::LayerList& list = g.GetLayerList(li);
    if (list.quads.empty()) continue;
    ev_graph::EvRenderParam param;
    EvMatrix4 matrix;
    matrix.SetIdentity();
    if (list.record)
      TslTerrainManager::SetupRenderStates(list.record, device, param, matrix);
    else
      param.stageCount = 1;
    std::vector<Prepared::V> v;
    std::vector<uint16_t> ix;
    for (const TslSceneGraph::LayerQuad& lq : list.quads) {
      const TslSceneGraph::TerrainQuad& q = g.GetTerrainQuads()[lq.quad];
      const uint16_t base = static_cast<uint16_t>(v.size());
      for (int k = 0; k < 4; ++k) {
        const TslTerrainVertex* s = q.v[k];
        v.push_back({s->pos.x, s->pos.y, q.h[k], s->normal.x, s->normal.y, s->normal.z,
                     uint32_t(lq.w[k]) << 24 | 0x00FFFFFFu, s->colourA, s->pos.x, s->pos.y});
      }
      for (uint16_t o : {0, 1, 2, 1, 3, 2}) ix.push_back(static_cast<uint16_t>(base + o));
      if (v.size() >= 15000u * 4) {
        p.params.push_back(param);
        p.matrices.push_back(matrix);
        p.vertices.push_back(std::move(v));
        p.indices.push_back(std::move(ix));
        v.clear();
        ix.clear();
      }
    }
    if (!v.empty()) {
      p.params.push_back(param);
      p.matrices.push_back(matrix);
      p.vertices.push_back(std::move(v));
      p.indices.push_back(std::move(ix));
    }
  }
  for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i) {
    const TslSceneGraph::ShadowSlot& slot = g.GetShadowSlot(i);
    if (!slot.inUse || !slot.texture) continue;
    std::vector<Prepared::S> v;
    std::vector<uint16_t> ix;
    const float ox = slot.block->GetOriginX(), oy = slot.block->GetOriginY();
    for (const TslSceneGraph::TerrainQuad& q : g.GetTerrainQuads()) {
      if (q.block != slot.block) continue;
      const uint16_t base = static_cast<uint16_t>(v.size());
      for (int k = 0; k < 4; ++k)
        v.push_back({q.v[k]->pos.x, q.v[k]->pos.y, q.h[k], (q.v[k]->pos.x - ox) / 5120, (q.v[k]->pos.y - oy) / 5120});
      for (uint16_t o : {0, 1, 2, 1, 3, 2}) ix.push_back(static_cast<uint16_t>(base + o));
    }
    p.shadowTextures.push_back(slot.texture);
    p.shadowVertices.push_back(std::move(v));
    p.shadowIndices.push_back(std::move(ix));
  }
  return p;
}

__attribute__((noinline)) void DeviceOnly(ev_graph::EvgDevice* device, Prepared& p) {
  EvMatrix4 world;
  world.SetIdentity();
  device->SetTransform(ev_graph::EVGTS_WORLD, world);
  device->SetVertexShader(TslSceneGraph::TERRAIN_FVF);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  device->SetRenderState(ev_graph::EVGRS_FILL_MODE, 3);
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    device->BeginRenderParam(p.params[i]);
    DrawIndexed(device, p.vertices[i], p.indices[i]);
    device->EndRenderParam(p.params[i]);
  }
  device->SetVertexShader(ev_graph::EVGVF_XYZ | ev_graph::EVGVF_TEX1);
  for (size_t i = 0; i < p.shadowVertices.size(); ++i) {
    ev_graph::EvRenderParam param;
    param.blend = 1;
    param.stageCount = 1;
    param.stages[0].texture = p.shadowTextures[i];
    param.stages[0].colorOp = ev_graph::EVGTOP_SELECTARG1;
    param.stages[0].alphaOp = ev_graph::EVGTOP_SELECTARG1;
    device->BeginRenderParam(param);
    DrawIndexed(device, p.shadowVertices[i], p.shadowIndices[i]);
    device->EndRenderParam(param);
  }
}

void BM_DeviceOnlyFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = OpenDevice(state, &gl);
  if (!device) return;
  View(device);
  // One scene frame gives the quads and shadow slots to copy.
  device->BeginScene();
  g_scene->graph.Render(nullptr, device, 2);
  device->EndScene();
  Prepared p = Prepare(device);
  // The baseline must draw the scene frame's picture, pixel for pixel.
  std::vector<uint32_t> scenePixels, devicePixels;
  const bool read = DrawnFrame(device, &gl, [&] { SceneFrame(device); }, &scenePixels) &&
                    DrawnFrame(device, &gl, [&] { DeviceOnly(device, p); }, &devicePixels);
  if (!read) {
    state.SkipWithError("the frames could not be read back");
    return;
  }
  if (scenePixels != devicePixels) {
    size_t differ = 0;
    for (size_t i = 0; i < scenePixels.size() && i < devicePixels.size(); ++i) differ += scenePixels[i] != devicePixels[i];
    std::fprintf(stderr, "device-only frame: %zu of %zu pixels differ from the scene frame's\n", differ,
                 scenePixels.size());
    state.SkipWithError("the device-only frame does not draw the scene frame's picture");
    return;
  }
  benchmark::DoNotOptimize(p.vertices.data());
  Frames(state, device, &gl, [&] { DeviceOnly(device, p); });
}

BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_DeviceOnlyFrame)->Unit(benchmark::kMillisecond)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  g_scene = &scene;
  return device_bench::Main(
      argc, argv, 1024, 768, "", [&](ev_graph_dx8::EvgDeviceD3D8* d) { return scene.Build(d); },
      "the bench scene could not be built",
      [](RealTimeReporter& reporter) { PrintShare(reporter, "scene", "BM_SceneFrame", "BM_DeviceOnlyFrame"); },
      [&] { scene.Drop(); });
}
