// One frame of a 3 x 3 block scene drawn by the scene graph through the
// engine's device (Direct3D 8, gl back end on llvmpipe, 1024x768, null
// window): all nine blocks in view, 200 scene objects in their cells, the
// ground of every block in one texture layer. The baseline issues the same
// device work directly: the ground's vertices and indices are built once
// and handed to the device with the same render parameter and batches, so
// the ratio baseline / scene frame is the share of the frame spent inside
// the device layer (and below it). Both end a frame with glFinish; ratios
// are medians of the repetitions, in real time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <vector>

#include "base/core/ev_base.h"
#include "evplat/d3d8/d3d8.h"
#include "evplat/d3d8/d3d8_gl.h"
#include "gl_direct_bench.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/evg_graph.h"
#include "graph/evg_render_param.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_scene_graph.h"

namespace {

using namespace gl_bench;

constexpr int kSide = 3;
constexpr int kObjects = 200;

bool StartEngine() {
  setenv("EVPLAT_WINDOW", "null", 1);
  setenv("EVPLAT_D3D8", "gl", 1);
  const char* ini =
      "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\n"
      "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
      "[main]\nTitle=bench\nx=0\ny=0\nw=1024\nh=768\n"
      "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EvFramework\nAutoCreate=1\n";
  return evBaseInit(ini, nullptr, nullptr);
}

ev_graph_dx8::EvgDeviceD3D8* Device() { return dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice()); }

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
          for (int x = 0; x < TslBlockGraph::VERTS; ++x) block->Vertex(x, y).colourA = 0xFFC0C0C0;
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
  EvMatrix4 view, identity;
  identity.SetIdentity();
  view.SetIdentity();
  view.m[0] = view.m[5] = 2.0f / (kSide * 5120.0f);
  view.m[10] = 0.0001f;
  view.m[12] = view.m[13] = -1;
  view.m[14] = 0.5f;
  device->SetTransform(ev_graph::EVGTS_VIEW, view);
  device->SetTransform(ev_graph::EVGTS_PROJECTION, identity);
  device->SetRenderState(ev_graph::EVGRS_CULL_MODE, 1);
}

void BM_SceneFrame(benchmark::State& state) {
  ev_graph_dx8::EvgDeviceD3D8* device = Device();
  Gl gl;
  if (!device || !gl.Load()) {
    state.SkipWithError("no GL device");
    return;
  }
  View(device);
  for (auto _ : state) {
    device->Clear(false, true, true, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    g_scene->graph.Render(nullptr, device, 2);
    g_scene->graph.Render(nullptr, device, 1);
    device->EndScene();
    Frame(&gl);
  }
  benchmark::DoNotOptimize(g_scene->graph.GetVisibleBlocks().size());
}

// The same ground, prepared once.
struct Prepared {
  struct V {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
  };
  std::vector<std::vector<V>> vertices;
  std::vector<std::vector<uint16_t>> indices;
};

Prepared Prepare() {
  Prepared p;
  for (int row = 0; row < kSide; ++row)
    for (int col = 0; col < kSide; ++col) {
      TslBlockGraph* b = static_cast<TslBlockGraph*>(g_scene->graph.GetBlockRaw(col, row));
      const float* t = b->m_layers[0]->m_transform;
      std::vector<Prepared::V> v;
      std::vector<uint16_t> ix;
      for (int ty = 0; ty < TslBlockGraph::TERRAIN_TILES; ++ty)
        for (int tx = 0; tx < TslBlockGraph::TERRAIN_TILES; ++tx) {
          const uint16_t base = static_cast<uint16_t>(v.size());
          for (int k = 0; k < 4; ++k) {
            const TslTerrainVertex* s = b->Tile(tx, ty)[k].pVertex;
            v.push_back({s->pos.x, s->pos.y, s->pos.z, 0xFF000000u | (s->colourA & 0xFFFFFFu),
                         s->pos.x * t[0] + s->pos.y * t[3] + t[6], s->pos.x * t[1] + s->pos.y * t[4] + t[7]});
          }
          for (uint16_t q : {0, 1, 2, 1, 3, 2}) ix.push_back(static_cast<uint16_t>(base + q));
          if (v.size() >= 15000u * 4) {
            p.vertices.push_back(std::move(v));
            p.indices.push_back(std::move(ix));
            v.clear();
            ix.clear();
          }
        }
      if (!v.empty()) {
        p.vertices.push_back(std::move(v));
        p.indices.push_back(std::move(ix));
      }
    }
  return p;
}

__attribute__((noinline)) void DeviceOnly(ev_graph::EvgDevice* device, const Prepared& p) {
  EvMatrix4 world;
  world.SetIdentity();
  device->SetTransform(ev_graph::EVGTS_WORLD, world);
  device->SetVertexShader(25);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  device->SetRenderState(ev_graph::EVGRS_FILL_MODE, 3);
  ev_graph::EvRenderParam param;
  param.stageCount = 1;
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    device->BeginRenderParam(param);
    device->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, p.vertices[i].data(),
                               static_cast<int32_t>(p.vertices[i].size()), p.indices[i].data(),
                               static_cast<int32_t>(p.indices[i].size()),
                               static_cast<int32_t>(p.indices[i].size() / 3));
    device->EndRenderParam(param);
  }
}

void BM_DeviceOnlyFrame(benchmark::State& state) {
  ev_graph_dx8::EvgDeviceD3D8* device = Device();
  Gl gl;
  if (!device || !gl.Load()) {
    state.SkipWithError("no GL device");
    return;
  }
  View(device);
  Prepared p = Prepare();
  benchmark::DoNotOptimize(p.vertices.data());
  for (auto _ : state) {
    device->Clear(false, true, true, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    DeviceOnly(device, p);
    device->EndScene();
    Frame(&gl);
  }
}

BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_DeviceOnlyFrame)->Unit(benchmark::kMillisecond)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!StartEngine()) {
    std::fprintf(stderr, "the engine with its Direct3D 8 device did not start\n");
    return 1;
  }
  Scene scene;
  g_scene = &scene;
  if (!scene.Build(Device())) {
    std::fprintf(stderr, "the bench scene could not be built\n");
    scene.Drop();
    evBaseExit();
    return 1;
  }
  RealTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double frame = reporter.Median("BM_SceneFrame"), device = reporter.Median("BM_DeviceOnlyFrame");
  if (frame > 0 && device > 0)
    std::printf("device-layer share of the scene frame (device-only frame / scene frame, medians): %.3f\n",
                device / frame);
  scene.Drop();
  evBaseExit();
  return 0;
}
