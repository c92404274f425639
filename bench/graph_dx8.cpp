// Draws through the engine's device (EvgDevice on Direct3D 8, gl back end)
// against the same work issued directly in GL, on the same EGL context:
//  - 10,000 small textured draws (a quad each, user-pointer vertices) under
//    one render parameter;
//  - a state-heavy frame of 2,000 draws whose texture and blend mode change
//    with every draw (a render parameter per draw).
// The device runs inside a started engine base (null window, 256x256). The
// direct side writes each quad into a persistently mapped stream and draws
// into a 256x256 framebuffer object with a depth-stencil buffer, as the
// device's back buffer has; both finish a frame with glFinish. The
// ratios (device / direct GL) are printed at the end as medians of the
// repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "evplat/d3d8/d3d8.h"
#include "evplat/d3d8/d3d8_gl.h"
#include "device_frame_bench.h"
#include "gl_direct_bench.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_texture_d3d8.h"
#include "graph/evg_graph.h"

namespace {

using namespace gl_bench;

// ---- the engine's device ------------------------------------------------------------

// Texture ids 1 and 2 stand for the two bench textures.
class BenchTextures : public ev_graph_dx8::EvgTextureDev {
 public:
  IDirect3DTexture8* tex[2] = {};
  bool UseTexture(int32_t stage, uint32_t id) override {
    return SUCCEEDED(m_pd3dDevice->SetTexture(DWORD(stage), id >= 1 && id <= 2 ? tex[id - 1] : nullptr));
  }
};

// Made once for the whole run; ReleaseTextures releases its textures.
BenchTextures* g_textures = nullptr;

struct Layer {  // the engine device side
  ev_graph_dx8::EvgDeviceD3D8* device = nullptr;
  IDirect3DDevice8* dev = nullptr;
  ev_graph::EvRenderParam param;
  bool Open() {
    device = device_bench::Device();
    if (!device) return false;
    dev = static_cast<IDirect3DDevice8*>(device->GetPlatformDevice());
    if (!g_textures) {
      g_textures = new BenchTextures();
      delete device->m_pTextures;
      device->m_pTextures = g_textures;
      g_textures->SetDevice(dev, device);
      for (int t = 0; t < 2; ++t) {
        dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &g_textures->tex[t]);
        D3DLOCKED_RECT lr;
        g_textures->tex[t]->LockRect(0, &lr, nullptr, 0);
        for (int p = 0; p < 16; ++p)
          static_cast<DWORD*>(lr.pBits)[(p / 4) * (lr.Pitch / 4) + p % 4] = t ? 0x80FF8040 : 0xFF4080FF;
        g_textures->tex[t]->UnlockRect(0);
      }
    }
    device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
    device->SetRenderState(ev_graph::EVGRS_CULL_MODE, D3DCULL_NONE);
    device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0);
    device->SetMinFilter(1);
    device->SetMagFilter(1);
    device->SetMipFilter(0);
    param = ev_graph::EvRenderParam();
    param.stageCount = 1;
    param.stages[0].texture = 1;
    device->BeginRenderParam(param);
    device->SetVertexShader(ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1);
    return true;
  }
  void Close() {
    param.stageCount = 0;
    param.blend = 0;
    if (device) device->BeginRenderParam(param);
  }
};

// Before the engine stops.
void ReleaseTextures() {
  auto* d = device_bench::Device();
  if (d && g_textures) {
    IDirect3DDevice8* dev = static_cast<IDirect3DDevice8*>(d->GetPlatformDevice());
    if (dev) dev->SetTexture(0, nullptr);
    for (auto*& tex : g_textures->tex)
      if (tex) tex->Release(), tex = nullptr;
  }
}

// ---- direct GL on the device's context -------------------------------------------

struct Direct : DirectGl {
  Layer host;  // a device only for its context
  bool Open() { return host.Open() && DirectGl::Open(host.dev, true); }
  void Close() {
    DirectGl::Close(host.dev);
  }
};

void BM_DeviceTexturedDraws(benchmark::State& state) {
  Layer l;
  if (!l.Open()) {
    state.SkipWithError("no GL device");
    return;
  }
  Gl gl;
  gl.Load();
  const std::vector<Vertex>& q = Quads();
  for (auto _ : state) {
    l.device->BeginScene();
    for (int i = 0; i < kDraws; ++i) {
      const Vertex* v = &q[size_t(i) * 4];
      benchmark::DoNotOptimize(v);
      l.device->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2);
    }
    l.device->EndScene();
    Frame(&gl);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  l.Close();
}

void BM_DirectGlTexturedDraws(benchmark::State& state) { DirectTexturedDraws<Direct>(state); }

void BM_DeviceStateHeavyFrame(benchmark::State& state) {
  Layer l;
  if (!l.Open()) {
    state.SkipWithError("no GL device");
    return;
  }
  Gl gl;
  gl.Load();
  // Two render parameters, as drawing code keeps them: texture 1 added,
  // texture 2 blended by its alpha.
  ev_graph::EvRenderParam params[2];
  for (int k = 0; k < 2; ++k) {
    params[k].blend = 1;
    params[k].srcBlend = k ? ev_graph::EVGBLEND_SRCALPHA : ev_graph::EVGBLEND_ONE;
    params[k].destBlend = k ? ev_graph::EVGBLEND_INVSRCALPHA : ev_graph::EVGBLEND_ONE;
    params[k].stageCount = 1;
    params[k].stages[0].texture = uint32_t(k + 1);
  }
  const std::vector<Vertex>& q = Quads();
  for (auto _ : state) {
    l.device->BeginScene();
    for (int i = 0; i < kStateDraws; ++i) {
      l.device->BeginRenderParam(params[i & 1]);
      l.device->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, &q[size_t(i) * 4], 4, 2);
      l.device->EndRenderParam(params[i & 1]);
    }
    l.device->EndScene();
    Frame(&gl);
  }
  state.SetItemsProcessed(state.iterations() * kStateDraws);
  l.Close();
}

void BM_DirectGlStateHeavyFrame(benchmark::State& state) { DirectStateHeavyFrame<Direct>(state); }

BENCHMARK(BM_DeviceTexturedDraws)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_DirectGlTexturedDraws)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_DeviceStateHeavyFrame)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_DirectGlStateHeavyFrame)->Unit(benchmark::kMillisecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  // The engine base with the window and graph engines, started once.
  return device_bench::Main(
      argc, argv, 256, 256, "", nullptr, "",
      [](RealTimeReporter& reporter) {
        PrintRatio(reporter, "textured draws", "EvgDevice", "BM_DeviceTexturedDraws", "BM_DirectGlTexturedDraws");
        PrintRatio(reporter, "state-heavy frame", "EvgDevice", "BM_DeviceStateHeavyFrame",
                   "BM_DirectGlStateHeavyFrame");
      },
      ReleaseTextures);
}
