// What the benchmarks that draw through the engine's device share: the engine
// base started with a null window and the Direct3D 8 device on the gl back
// end, the device it made, the view the frame benchmarks set, their frame
// loop (cleared, drawn between BeginScene and EndScene, ended with glFinish)
// and the body of their main.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "gl_direct_bench.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/evg_graph.h"

namespace device_bench {

// The engine base with the window and graph engines on a w x h null window;
// `extra` adds ini sections.
inline bool StartEngine(int w, int h, const char* extra = "") {
  setenv("EVPLAT_WINDOW", "null", 1);
  setenv("EVPLAT_D3D8", "gl", 1);
  const std::string ini = "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\n"
                          "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
                          "[main]\nTitle=bench\nx=0\ny=0\nw=" +
                          std::to_string(w) + "\nh=" + std::to_string(h) +
                          "\n"
                          "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EvFramework\nAutoCreate=1\n" +
                          extra;
  return evBaseInit(ini.c_str(), nullptr, nullptr);
}

inline ev_graph_dx8::EvgDeviceD3D8* Device() {
  return dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
}

// `view` for the view transform, no projection, culling off.
inline void SetView(ev_graph::EvgDevice* device, const EvMatrix4& view) {
  EvMatrix4 identity;
  identity.SetIdentity();
  device->SetTransform(ev_graph::EVGTS_VIEW, view);
  device->SetTransform(ev_graph::EVGTS_PROJECTION, identity);
  device->SetRenderState(ev_graph::EVGRS_CULL_MODE, 1);
}

// The draw calls the device counted since its counters were last reset.
inline int DrawCalls() {
  using namespace ev_graph_dx8;
  int n = 0;
  for (EvgCounterId id : {EVGC_DRAW, EVGC_DRAW_V, EVGC_DRAW_I, EVGC_DRAW_IV})
    n += EvgCounter(id).count + EvgCounter(id).totalCount;
  return n;
}

// One indexed triangle-list draw of user-memory vertices and 16-bit indices.
template <class V>
inline void DrawIndexed(ev_graph::EvgDevice* device, const std::vector<V>& vertices, const std::vector<uint16_t>& ix) {
  device->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, vertices.data(), static_cast<int32_t>(vertices.size()),
                             ix.data(), static_cast<int32_t>(ix.size()), static_cast<int32_t>(ix.size() / 3));
}

// The device and the GL entry points a frame benchmark needs; null (and the
// benchmark skipped) when either is missing.
inline ev_graph_dx8::EvgDeviceD3D8* OpenDevice(benchmark::State& state, gl_bench::Gl* gl) {
  ev_graph_dx8::EvgDeviceD3D8* device = Device();
  if (!device || !gl->Load()) {
    state.SkipWithError("no GL device");
    return nullptr;
  }
  return device;
}

// The timed frames: each cleared, drawn by `draw` inside the scene, then
// finished on the GPU.
template <class Draw>
void Frames(benchmark::State& state, ev_graph_dx8::EvgDeviceD3D8* device, gl_bench::Gl* gl, Draw draw) {
  for (auto _ : state) {
    device->Clear(false, true, true, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    draw();
    device->EndScene();
    gl_bench::Frame(gl);
  }
}

// The back buffer's pixels, row after row (and its width, when asked);
// false when they cannot be read.
inline bool ReadFrame(ev_graph_dx8::EvgDeviceD3D8* device, std::vector<uint32_t>* pixels, UINT* width = nullptr) {
  IDirect3DDevice8* d = static_cast<IDirect3DDevice8*>(device->GetPlatformDevice());
  IDirect3DSurface8* bb = nullptr;
  IDirect3DSurface8* copy = nullptr;
  bool ok = false;
  if (d && SUCCEEDED(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb))) {
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    D3DLOCKED_RECT lr{};
    if (SUCCEEDED(d->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) &&
        SUCCEEDED(d->CopyRects(bb, nullptr, 0, copy, nullptr)) &&
        SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      pixels->resize(size_t(desc.Width) * desc.Height);
      if (width) *width = desc.Width;
      for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(pixels->data() + size_t(y) * desc.Width, static_cast<const BYTE*>(lr.pBits) + y * UINT(lr.Pitch),
                    size_t(desc.Width) * sizeof(uint32_t));
      copy->UnlockRect();
      ok = true;
    }
  }
  if (copy) copy->Release();
  if (bb) bb->Release();
  return ok;
}

// One frame as the timed frames draw it, read back into `pixels`.
template <class Draw>
bool DrawnFrame(ev_graph_dx8::EvgDeviceD3D8* device, gl_bench::Gl* gl, Draw draw, std::vector<uint32_t>* pixels) {
  device->Clear(false, true, true, 0xFF000000u, 1.0f, 0);
  device->BeginScene();
  draw();
  device->EndScene();
  gl_bench::Frame(gl);
  return ReadFrame(device, pixels);
}

// Prints "device-layer share of the <what> frame (device-only frame / <what>
// frame, medians): r" when both ran.
inline void PrintShare(gl_bench::RealTimeReporter& reporter, const char* what, const char* frame,
                       const char* deviceOnly) {
  // Declared the other way up, so that a slower frame makes it grow.
  ev_bench::DeclareRatio(std::string(what) + " frame / device-only frame", frame, deviceOnly, 1.0, "share");
  const double f = reporter.Median(frame), d = reporter.Median(deviceOnly);
  if (f > 0 && d > 0)
    std::printf("device-layer share of the %s frame (device-only frame / %s frame, medians): %.3f\n", what, what,
                d / f);
}

// The body of main: the engine started, `build` makes the program's data on
// the device (false: `buildError` is printed), the benchmarks run, `report`
// prints from their medians, then `drop` frees the data before the engine
// stops.
inline int Main(int argc, char** argv, int w, int h, const char* extra,
                const std::function<bool(ev_graph_dx8::EvgDeviceD3D8*)>& build, const char* buildError,
                const std::function<void(gl_bench::RealTimeReporter&)>& report,
                const std::function<void()>& drop) {
  const benchmark::ConsoleReporter::OutputOptions console = ev_bench::ConsoleOptions(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!StartEngine(w, h, extra)) {
    std::fprintf(stderr, "the engine with its Direct3D 8 device did not start\n");
    return 1;
  }
  if (build && !build(Device())) {
    std::fprintf(stderr, "%s\n", buildError);
    if (drop) drop();
    evBaseExit();
    return 1;
  }
  gl_bench::RealTimeReporter reporter(console);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (report) report(reporter);
  if (drop) drop();
  evBaseExit();
  return 0;
}

}  // namespace device_bench
