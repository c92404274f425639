// One frame of 500 present creatures (--creatures=N for another crowd) through the engine's device (Direct3D
// 8, gl back end on llvmpipe, 1024x768, null window): each frame every
// creature ticks (placement, effects, poses), the actor engine moves their
// poses on by the same 33 ms, and every creature is drawn with its Render
// passes, kind 2 then kind 1, as the present scene draws them. Each body is a
// 289-vertex sheet skinned to an animated bone with one opaque material. The
// baseline issues the same triangles to the device directly: the posed
// vertices, the indices and the material's render parameter prepared once,
// one world transform and one indexed draw per creature, so device-only
// frame / creature frame is the share of the frame spent in the device layer
// (and below it). The device's own counters give the draw calls per
// creature of the creature frame. A third frame replays the device-only
// frame's draws straight through GL on the device's context (checked pixel
// for pixel against it once before it is timed), so that device-only frame /
// direct GL frame is the cost of the device layer itself. All end a frame
// with glFinish; times are real time and the ratios are taken from the
// medians of the repetitions.
// --frame=PREFIX also writes one frame of each kind as pictures (add
// --benchmark_filter=none to write them alone).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actor/ev_material_instance.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "device_frame_bench.h"
#include "evplat/d3d8/d3d8.h"
#include "evplat/d3d8/d3d8_gl.h"
#include "gl_direct_bench.h"
#include "skin_draw_bench.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/evg_graph.h"
#include "graph/evg_render_param.h"
#include "present_bench.h"

namespace {

using namespace gl_bench;
using namespace device_bench;
using namespace skin_bench;

constexpr uint32_t kFrameMs = 33;

present_bench::Crowd* g_crowd = nullptr;

// The crowd (x 0 to 1440, y 0 to 1140, bodies 60 high) seen obliquely from
// the south: height lifts a point up the screen, as does depth.
void View(ev_graph::EvgDevice* device) {
  EvMatrix4 view;
  view.SetIdentity();
  view.m[0] = 2.0f / 1600.0f;
  view.m[5] = 1.0f / 1600.0f;
  view.m[9] = 2.0f / 1600.0f;
  view.m[6] = 0.0001f;
  view.m[10] = 0.001f;
  view.m[12] = -0.9f;
  view.m[13] = -0.8f;
  view.m[14] = 0.3f;
  SetView(device, view);
}

void TickCrowd() {
  for (CPresentCreature* creature : g_crowd->creatures) creature->Tick(kFrameMs);
  g_crowd->engine->Tick(kFrameMs);
}

void DrawCrowd(ev_graph::EvgDevice* device) {
  for (CPresentCreature* creature : g_crowd->creatures) creature->Render(nullptr, device, 2);
  for (CPresentCreature* creature : g_crowd->creatures) creature->Render(nullptr, device, 1);
}

void BM_PresentCreatureFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = OpenDevice(state, &gl);
  if (!device) return;
  View(device);
  // One frame untimed, as the baseline draws one before it starts: the
  // device makes its buffers and shaders on first use.
  device->BeginScene();
  DrawCrowd(device);
  device->EndScene();
  Frame(&gl);
  Frames(state, device, &gl, [&] {
    TickCrowd();
    DrawCrowd(device);
  });
  // One more frame, counted by the device.
  ev_graph_dx8::EvgResetCounters();
  device->BeginScene();
  DrawCrowd(device);
  device->EndScene();
  state.counters["draws_per_creature"] = double(DrawCalls()) / double(g_crowd->creatures.size());
}

// The same triangles, prepared once from a drawn frame: each creature's posed
// sheet, its indices and its world matrix.
// The creatures' bodies, for the device-only baseline.
std::vector<EV_ActorInstance*> Bodies() {
  std::vector<EV_ActorInstance*> bodies;
  for (CPresentCreature* creature : g_crowd->creatures) bodies.push_back(creature->GetActor());
  return bodies;
}

void BM_DeviceOnlyFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = OpenDevice(state, &gl);
  if (!device) return;
  View(device);
  device->BeginScene();
  TickCrowd();
  DrawCrowd(device);
  device->EndScene();
  Prepared p = Prepare(Bodies());
  if (p.vertices.size() != g_crowd->creatures.size()) {
    state.SkipWithError("a body without its one sheet");
    return;
  }
  // The material instance's own parameter, as the sheet draws with it.
  EV_SkinInstance* s = static_cast<EV_SkinInstance*>(g_crowd->creatures[0]->GetActor()->GetSkins()[0]);
  ev_graph::EvRenderParam param = s->GetMaterials()->m_instances[0]->GetRenderParam();
  benchmark::DoNotOptimize(p.vertices.data());
  Frames(state, device, &gl, [&] { DeviceOnly(device, p, param); });
}

// ---- the same draws straight through GL ---------------------------------------------
// The device-only frame's draws issued in GL on the device's own context: the
// program the layer made for them and its target, each creature's posed
// sheet read from client memory, the sheet's indices in one element buffer,
// and per draw the transforms the layer gave the program for it (read back
// once from a drawn frame). The layer's test that drops triangles covering
// no pixel centre is left to GL, which draws them to no pixel.
namespace direct {

typedef void (*GetIntegerv)(GLenum, GLint*);
typedef void (*GetUniformfv)(GLuint, GLint, float*);
typedef void (*UniformMatrix)(GLint, GLsizei, GLboolean, const float*);
typedef void (*VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
typedef void (*DrawRangeElements)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*);
typedef void (*BufferData)(GLenum, GLsizeiptr, const void*, GLenum);
typedef void (*ClearColor)(float, float, float, float);
typedef void (*ClearDepth)(double);
typedef void (*ColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
typedef void (*DepthMask)(GLboolean);

enum : GLenum {
  kCurrentProgram = 0x8B8D, kDrawFramebufferBinding = 0x8CA6, kDrawFramebuffer = 0x8CA9,
  kElementArrayBuffer = 0x8893, kElementArrayBufferBinding = 0x8895, kVertexArrayBinding = 0x85B5,
  kTriangles = 0x0004, kUnsignedShort = 0x1403, kStaticDraw = 0x88E4, kDepthBufferBit = 0x0100,
  kStencilBufferBit = 0x0400,
};

struct Replay {
  Gl gl;
  GetIntegerv getIntegerv = nullptr;
  GetUniformfv getUniformfv = nullptr;
  UniformMatrix uniformMatrix4 = nullptr, uniformMatrix3 = nullptr;
  VertexAttribPointer attribPointer = nullptr;
  DrawRangeElements drawRange = nullptr;
  BufferData bufferData = nullptr;
  ClearColor clearColor = nullptr;
  ClearDepth clearDepth = nullptr;
  ColorMask colorMask = nullptr;
  DepthMask depthMask = nullptr;
  GLint program = 0, target = 0, wvp = -1, wv = -1, nm = -1;
  GLuint indices = 0;
  GLsizei indexCount = 0;
  GLuint highIndex = 0;
  // Per draw: u_wvp and u_wv (16 floats each) and u_nm (9).
  std::vector<float> transforms;

  template <class F>
  bool Get(F& fn, const char* name) {
    fn = reinterpret_cast<F>(EvD3D8GlGetProcAddress(name));
    return fn != nullptr;
  }
  bool Load() {
    return gl.Load() && Get(getIntegerv, "glGetIntegerv") && Get(getUniformfv, "glGetUniformfv") &&
           Get(uniformMatrix4, "glUniformMatrix4fv") && Get(uniformMatrix3, "glUniformMatrix3fv") &&
           Get(attribPointer, "glVertexAttribPointer") && Get(drawRange, "glDrawRangeElements") &&
           Get(bufferData, "glBufferData") && Get(clearColor, "glClearColor") && Get(clearDepth, "glClearDepth") &&
           Get(colorMask, "glColorMask") && Get(depthMask, "glDepthMask");
  }

  // The device-only frame drawn draw by draw, with the program's transforms
  // read after each; false when the layer drew on no program of its own.
  bool Capture(ev_graph_dx8::EvgDeviceD3D8* device, const Prepared& p, ev_graph::EvRenderParam& param) {
    if (!EvD3D8GlMakeCurrent(static_cast<IDirect3DDevice8*>(device->GetPlatformDevice())) || !Load()) return false;
    transforms.assign(p.vertices.size() * 41, 0.0f);
    device->Clear(false, true, true, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    device->SetVertexShader(ev_graph::EVGVF_XYZ | ev_graph::EVGVF_NORMAL | ev_graph::EVGVF_TEX1);
    device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      device->SetTransform(ev_graph::EVGTS_WORLD, p.worlds[i]);
      device->BeginRenderParam(param);
      device_bench::DrawIndexed(device, p.vertices[i], *p.indices[i]);
      device->EndRenderParam(param);
      getIntegerv(kCurrentProgram, &program);
      if (program == 0) return false;
      if (i == 0) {
        wvp = gl.GetUniformLocation(GLuint(program), "u_wvp");
        wv = gl.GetUniformLocation(GLuint(program), "u_wv");
        nm = gl.GetUniformLocation(GLuint(program), "u_nm");
        if (wvp < 0) return false;
      }
      float* t = &transforms[i * 41];
      getUniformfv(GLuint(program), wvp, t);
      if (wv >= 0) getUniformfv(GLuint(program), wv, t + 16);
      if (nm >= 0) getUniformfv(GLuint(program), nm, t + 32);
    }
    device->EndScene();
    getIntegerv(kDrawFramebufferBinding, &target);
    // Every body is the same sheet.
    const std::vector<uint16_t>& ix = *p.indices[0];
    for (const std::vector<uint16_t>* other : p.indices)
      if (*other != ix) return false;
    indexCount = GLsizei(ix.size());
    for (uint16_t v : ix) highIndex = v > highIndex ? v : highIndex;
    GLint saved = 0;
    getIntegerv(kElementArrayBufferBinding, &saved);
    gl.GenBuffers(1, &indices);
    gl.BindBuffer(kElementArrayBuffer, indices);
    bufferData(kElementArrayBuffer, GLsizeiptr(ix.size() * 2), ix.data(), kStaticDraw);
    gl.BindBuffer(kElementArrayBuffer, GLuint(saved));
    return true;
  }

  // One frame: cleared as the device clears, then one draw per creature.
  // The layer left its program, its fixed state and the default vertex
  // arrays bound; the element binding is given back as it was.
  __attribute__((noinline)) void Frame(const Prepared& p) {
    gl.BindFramebuffer(kDrawFramebuffer, GLuint(target));
    colorMask(1, 1, 1, 1);
    depthMask(1);
    clearColor(0, 0, 0, 1);
    clearDepth(1.0);
    gl.Clear(kColorBufferBit | kDepthBufferBit | kStencilBufferBit);
    gl.UseProgram(GLuint(program));
    GLint saved = 0;
    getIntegerv(kElementArrayBufferBinding, &saved);
    gl.BindBuffer(kElementArrayBuffer, indices);
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      const float* t = &transforms[i * 41];
      uniformMatrix4(wvp, 1, 0, t);
      if (wv >= 0) uniformMatrix4(wv, 1, 0, t + 16);
      if (nm >= 0) uniformMatrix3(nm, 1, 0, t + 32);
      const uint8_t* v = reinterpret_cast<const uint8_t*>(p.vertices[i].data());
      attribPointer(0, 3, kFloat, 0, GLsizei(sizeof(SkinVertex)), v);
      attribPointer(1, 3, kFloat, 0, GLsizei(sizeof(SkinVertex)), v + 12);
      attribPointer(4, 2, kFloat, 0, GLsizei(sizeof(SkinVertex)), v + 24);
      drawRange(kTriangles, 0, highIndex, indexCount, kUnsignedShort, nullptr);
    }
    gl.BindBuffer(kElementArrayBuffer, GLuint(saved));
    gl.Finish();
  }

  void Close() {
    if (indices) gl.DeleteBuffers(1, &indices);
    indices = 0;
  }
};

}  // namespace direct

void BM_DirectGlFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = OpenDevice(state, &gl);
  if (!device) return;
  View(device);
  device->BeginScene();
  TickCrowd();
  DrawCrowd(device);
  device->EndScene();
  Prepared p = Prepare(Bodies());
  if (p.vertices.size() != g_crowd->creatures.size()) {
    state.SkipWithError("a body without its one sheet");
    return;
  }
  EV_SkinInstance* s = static_cast<EV_SkinInstance*>(g_crowd->creatures[0]->GetActor()->GetSkins()[0]);
  ev_graph::EvRenderParam param = s->GetMaterials()->m_instances[0]->GetRenderParam();
  direct::Replay replay;
  if (!replay.Capture(device, p, param)) {
    state.SkipWithError("the layer's draws could not be read back for GL");
    replay.Close();
    return;
  }
  // Checked once: the replay draws the device-only frame pixel for pixel.
  std::vector<uint32_t> viaDevice, viaGl;
  const bool drawn = device_bench::DrawnFrame(device, &gl, [&] { DeviceOnly(device, p, param); }, &viaDevice);
  replay.Frame(p);
  if (!drawn || !device_bench::ReadFrame(device, &viaGl) || viaGl != viaDevice) {
    size_t differ = 0;
    for (size_t i = 0; i < viaGl.size() && i < viaDevice.size(); ++i) differ += viaGl[i] != viaDevice[i];
    std::fprintf(stderr, "the direct GL frame differs from the device-only frame in %zu of %zu pixels\n", differ,
                 viaDevice.size());
    state.SkipWithError("the direct GL frame is not the device-only frame");
    replay.Close();
    return;
  }
  benchmark::DoNotOptimize(p.vertices.data());
  for (auto _ : state) replay.Frame(p);
  replay.Close();
}

// The back buffer as a binary PPM at `path`; false when it cannot be read or
// written.
bool WriteFrame(ev_graph_dx8::EvgDeviceD3D8* device, const std::string& path) {
  std::vector<uint32_t> pixels;
  UINT width = 0;
  if (!device_bench::ReadFrame(device, &pixels, &width) || width == 0) return false;
  const size_t height = pixels.size() / width;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%u %zu\n255\n", width, height);
  std::vector<unsigned char> row(size_t(width) * 3);
  for (size_t y = 0; y < height; ++y) {
    const uint32_t* px = pixels.data() + y * width;
    for (UINT x = 0; x < width; ++x) {
      row[3 * x] = static_cast<unsigned char>(px[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(px[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(px[x]);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

// Not black, so that unlit bodies show against it.
constexpr uint32_t kBackground = 0xFF406080u;

// --frame=PREFIX: one frame of the crowd one tick after it was made, drawn
// as the creature frame draws it (PREFIX.creatures.ppm) and as the baseline
// draws it (PREFIX.device.ppm), so that two builds can be compared pixel for
// pixel.
bool WriteFrames(ev_graph_dx8::EvgDeviceD3D8* device, const std::string& prefix) {
  Gl gl;
  if (!device || !gl.Load()) return false;
  View(device);
  TickCrowd();
  device->Clear(false, true, true, kBackground, 1.0f, 0);
  device->BeginScene();
  DrawCrowd(device);
  device->EndScene();
  Frame(&gl);
  if (!WriteFrame(device, prefix + ".creatures.ppm")) return false;
  Prepared p = Prepare(Bodies());
  EV_SkinInstance* s = static_cast<EV_SkinInstance*>(g_crowd->creatures[0]->GetActor()->GetSkins()[0]);
  ev_graph::EvRenderParam param = s->GetMaterials()->m_instances[0]->GetRenderParam();
  device->Clear(false, true, true, kBackground, 1.0f, 0);
  device->BeginScene();
  DeviceOnly(device, p, param);
  device->EndScene();
  Frame(&gl);
  return WriteFrame(device, prefix + ".device.ppm");
}

BENCHMARK(BM_PresentCreatureFrame)->Unit(benchmark::kMillisecond)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_DeviceOnlyFrame)->Unit(benchmark::kMillisecond)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_DirectGlFrame)->Unit(benchmark::kMillisecond)->Repetitions(7)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  present_bench::Crowd crowd;
  g_crowd = &crowd;
  // --creatures=N, taken out before the benchmark library reads the rest.
  int kept = 1;
  std::string framePrefix;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frame=", 8) == 0) {
      framePrefix = argv[i] + 8;
      continue;
    }
    if (std::strncmp(argv[i], "--creatures=", 12) == 0) {
      crowd.count = std::atoi(argv[i] + 12);
      if (crowd.count < 1 || crowd.count > 100000) {
        std::fprintf(stderr, "--creatures takes 1 to 100000\n");
        return 1;
      }
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return device_bench::Main(
      argc, argv, 1024, 768, "[base.log]\nPriority = 3\n",
      [&](ev_graph_dx8::EvgDeviceD3D8* device) {
        if (!crowd.Build()) return false;
        if (framePrefix.empty()) return true;
        if (!WriteFrames(device, framePrefix)) {
          std::fprintf(stderr, "the frames could not be written to %s.*.ppm\n", framePrefix.c_str());
          return false;
        }
        std::printf("frames written to %s.creatures.ppm and %s.device.ppm\n", framePrefix.c_str(),
                    framePrefix.c_str());
        return true;
      },
      "the present creatures could not be made",
      [&](RealTimeReporter& reporter) {
        const double frame = reporter.Median("BM_PresentCreatureFrame"), device = reporter.Median("BM_DeviceOnlyFrame");
        if (frame > 0 && device > 0)
          std::printf("%d-creature frame (median): %.3f ms; device-only frame (median): %.3f ms\n", crowd.count, frame,
                      device);
        // The aim of the device layer: 1,000 dressed creatures in at most
        // 50 ms on one core. It is given for that crowd only: scaled from
        // another, it would count the fixed costs of a small crowd or the
        // off-screen half of a large one.
        if (device > 0 && crowd.count == 1000)
          std::printf("device-only frame of 1,000 creatures: %.3f ms (aim <= 50 ms)  %s\n", device,
                      device <= 50.0 ? "MET" : "NOT MET");
        else if (device > 0)
          std::printf("the device layer's aim (<= 50 ms) is for --creatures=1000\n");
        PrintShare(reporter, "present creature", "BM_PresentCreatureFrame", "BM_DeviceOnlyFrame");
        // The device layer against the same draws straight through GL.
        PrintRatio(reporter, "crowd draws", "device-only frame", "BM_DeviceOnlyFrame", "BM_DirectGlFrame");
        const double gl = reporter.Median("BM_DirectGlFrame");
        if (device > 0 && gl > 0)
          std::printf("device-only frame / direct GL frame: %.3fx (aim <= 1.05x)  %s\n", device / gl,
                      device / gl <= 1.05 ? "MET" : "NOT MET");
      },
      [&] { crowd.Drop(); });
}
