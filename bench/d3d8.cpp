// The Direct3D 8 layer's GL back end against the same work issued directly in
// GL on the same EGL context:
//  - 10,000 small textured draws (a quad each, user-pointer vertices);
//  - a state-heavy frame of 2,000 draws whose texture and blend mode change
//    with every draw.
// Both sides write each quad's vertices into a persistently mapped stream,
// draw into a 256x256 framebuffer object and finish the frame with glFinish.
// The ratios (layer / direct GL) are printed at the end as medians of the
// repetitions.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "evplat/d3d8/d3d8.h"
#include "evplat/d3d8/d3d8_gl.h"
#include "gl_direct_bench.h"

namespace {

using namespace gl_bench;

// ---- the layer -----------------------------------------------------------------

struct Layer {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  IDirect3DTexture8* tex[2] = {};
  bool Open() {
    setenv("EVPLAT_D3D8", "gl", 1);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
      return false;
    for (int t = 0; t < 2; ++t) {
      dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[t]);
      D3DLOCKED_RECT lr;
      tex[t]->LockRect(0, &lr, nullptr, 0);
      for (int p = 0; p < 16; ++p) static_cast<DWORD*>(lr.pBits)[(p / 4) * (lr.Pitch / 4) + p % 4] = t ? 0x80FF8040 : 0xFF4080FF;
      tex[t]->UnlockRect(0);
    }
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev->SetTexture(0, tex[0]);
    dev->SetVertexShader(kFvf);
    return true;
  }
  void Close() {
    if (dev) {
      dev->SetTexture(0, nullptr);
      for (auto* t : tex)
        if (t) t->Release();
      dev->Release();
    }
    if (d3d) d3d->Release();
  }
};

// ---- direct GL on the device's context -------------------------------------------

struct Direct : DirectGl {
  Layer host;  // a device only for its context
  bool Open() { return host.Open() && DirectGl::Open(host.dev, false); }
  void Close() {
    DirectGl::Close(host.dev);
    host.Close();
  }
};

void BM_LayerTexturedDraws(benchmark::State& state) {
  Layer l;
  if (!l.Open()) {
    state.SkipWithError("no GL device");
    return;
  }
  Gl gl;
  gl.Load();
  const std::vector<Vertex>& q = Quads();
  for (auto _ : state) {
    l.dev->BeginScene();
    for (int i = 0; i < kDraws; ++i) {
      const Vertex* v = &q[size_t(i) * 4];
      benchmark::DoNotOptimize(v);
      l.dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(Vertex));
    }
    l.dev->EndScene();
    Frame(&gl);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  l.Close();
}

void BM_DirectGlTexturedDraws(benchmark::State& state) { DirectTexturedDraws<Direct>(state); }

void BM_LayerStateHeavyFrame(benchmark::State& state) {
  Layer l;
  if (!l.Open()) {
    state.SkipWithError("no GL device");
    return;
  }
  Gl gl;
  gl.Load();
  l.dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  const std::vector<Vertex>& q = Quads();
  for (auto _ : state) {
    l.dev->BeginScene();
    for (int i = 0; i < kStateDraws; ++i) {
      l.dev->SetTexture(0, l.tex[i & 1]);
      l.dev->SetRenderState(D3DRS_SRCBLEND, (i & 1) ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
      l.dev->SetRenderState(D3DRS_DESTBLEND, (i & 1) ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
      l.dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, &q[size_t(i) * 4], sizeof(Vertex));
    }
    l.dev->EndScene();
    Frame(&gl);
  }
  state.SetItemsProcessed(state.iterations() * kStateDraws);
  l.Close();
}

void BM_DirectGlStateHeavyFrame(benchmark::State& state) { DirectStateHeavyFrame<Direct>(state); }

BENCHMARK(BM_LayerTexturedDraws)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_DirectGlTexturedDraws)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_LayerStateHeavyFrame)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_DirectGlStateHeavyFrame)->Unit(benchmark::kMillisecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  RealTimeReporter reporter(ev_bench::ConsoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "textured draws", "layer", "BM_LayerTexturedDraws", "BM_DirectGlTexturedDraws");
  PrintRatio(reporter, "state-heavy frame", "layer", "BM_LayerStateHeavyFrame", "BM_DirectGlStateHeavyFrame");
  return 0;
}
