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
// frame's draws straight through GL on the device's context, leaving out
// each frame the triangles the layer leaves out (checked once before it is
// timed: as many triangles left out, and the same frame pixel for pixel), so
// that device-only frame / direct GL frame is the cost of the device layer
// itself against plain code doing the same draws. All end a frame
// with glFinish; times are real time and the ratios are taken from the
// medians of the repetitions.
// --frame=PREFIX also writes one frame of each kind as pictures (add
// --benchmark_filter=none to write them alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// Opens the device, draws one crowd frame and prepares its sheets for a
// baseline, with the material instance's own parameter, as the sheet draws
// with it; false (the benchmark skipped) when the device or a sheet is missing.
bool PrepareBaseline(benchmark::State& state, Gl* gl, ev_graph_dx8::EvgDeviceD3D8** device, Prepared* p,
                     ev_graph::EvRenderParam* param) {
  *device = OpenDevice(state, gl);
  if (!*device) return false;
  View(*device);
  (*device)->BeginScene();
  TickCrowd();
  DrawCrowd(*device);
  (*device)->EndScene();
  *p = Prepare(Bodies());
  if (p->vertices.size() != g_crowd->creatures.size()) {
    state.SkipWithError("a body without its one sheet");
    return false;
  }
  EV_SkinInstance* s = static_cast<EV_SkinInstance*>(g_crowd->creatures[0]->GetActor()->GetSkins()[0]);
  *param = s->GetMaterials()->m_instances[0]->GetRenderParam();
  return true;
}

void BM_DeviceOnlyFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = nullptr;
  Prepared p;
  ev_graph::EvRenderParam param;
  if (!PrepareBaseline(state, &gl, &device, &p, &param)) return;
  benchmark::DoNotOptimize(p.vertices.data());
  Frames(state, device, &gl, [&] { DeviceOnly(device, p, param); });
}

// ---- the same draws straight through GL ---------------------------------------------
// The device-only frame's draws issued in GL on the device's own context: the
// program the layer made for them and its target, each creature's posed
// sheet read from client memory, the sheet's indices in one element buffer,
// and per draw the transforms the layer gave the program for it (read back
// once from a drawn frame). Each frame it leaves out the triangles that
// cover no pixel centre before GL sees them, with the layer's test written
// plainly below, so that GL draws the triangles the layer hands it.
namespace direct {

// ---- the pixel-centre test, one triangle at a time ----------------------------------
// The layer's rules and its operations in its order, so its answers: a
// triangle is left out only when every pixel centre near it lies outside one
// of its edges by more than `e`, the most the rasteriser's own transform and
// snapping can move a corner.
constexpr float kRelError = 1.0f / 1048576.0f, kSnapError = 1.0f / 128.0f, kMaxError = 1.0f / 8.0f;
constexpr float kMaxCoord = 16384.0f, kAreaPerTriangle = 16.0f, kFar = 1e30f;
constexpr int kMaxCentres = 6;
constexpr unsigned kMinTriangles = 16;

inline float Min3(float a, float b, float c) { return std::min(std::min(a, b), c); }
inline float Max3(float a, float b, float c) { return std::max(std::max(a, b), c); }
// Whole numbers by truncation, exact for screen coordinates (below 2^24).
inline float Ceil(float v) {
  const float f = float(int(v));
  return f < v ? f + 1.0f : f;
}
inline float Floor(float v) {
  const float f = float(int(v));
  return f > v ? f - 1.0f : f;
}

// A triangle whose candidate centres are more than 2 x 2: each candidate in
// turn.
bool LargeMayCover(float x0, float y0, float x1, float y1, float x2, float y2, float e) {
  const float minx = Min3(x0, x1, x2), maxx = Max3(x0, x1, x2);
  const float miny = Min3(y0, y1, y2), maxy = Max3(y0, y1, y2);
  const float cx0 = Ceil(minx - e), cy0 = Ceil(miny - e);
  const int nx = int(Floor(maxx + e) - cx0), ny = int(Floor(maxy + e) - cy0);
  if ((nx + 1) * (ny + 1) > kMaxCentres) return true;
  x0 -= cx0, x1 -= cx0, x2 -= cx0;
  y0 -= cy0, y1 -= cy0, y2 -= cy0;
  const float bound = 2.0f * e * ((maxx - minx) + (maxy - miny) + 2.0f * e) + 2.0f * e * e;
  const float ax = x1 - x0, ay = y1 - y0, bx = x2 - x1, by = y2 - y1, cx = x0 - x2, cy = y0 - y2;
  float r0 = ay * x0 - ax * y0, r1 = by * x1 - bx * y1, r2 = cy * x2 - cx * y2;
  const float area = r0 + r1 + r2;
  const bool pos = area >= -3.0f * bound, neg = area <= 3.0f * bound;
  for (int j = 0; j <= ny; ++j) {
    float e0 = r0, e1 = r1, e2 = r2;
    for (int i = 0; i <= nx; ++i) {
      if (pos && e0 >= -bound && e1 >= -bound && e2 >= -bound) return true;
      if (neg && e0 <= bound && e1 <= bound && e2 <= bound) return true;
      e0 -= ay, e1 -= by, e2 -= cy;
    }
    r0 += ax, r1 += bx, r2 += cx;
  }
  return false;
}

// Inside for either winding, within the bound.
inline bool Inside(float a, float b, float c, float bound) {
  return Min3(a, b, c) >= -bound || Max3(a, b, c) <= bound;
}

// Whether the triangle may cover a pixel centre; `grouped`: it lies in a
// whole group of four, whose small triangles the layer tests against their
// first 2 x 2 candidates (the others take the general test).
bool MayCover(const float* a, const float* b, const float* c, float e, bool grouped) {
  float x0 = a[0], y0 = a[1], x1 = b[0], y1 = b[1], x2 = c[0], y2 = c[1];
  const float minx = Min3(x0, x1, x2), maxx = Max3(x0, x1, x2);
  const float miny = Min3(y0, y1, y2), maxy = Max3(y0, y1, y2);
  // A far corner (or NaN) makes the triangle count as covering.
  if (!(maxx < kMaxCoord && maxy < kMaxCoord)) return true;
  const float cx0 = Ceil(minx - e), cy0 = Ceil(miny - e);
  const float nx = Floor(maxx + e) - cx0, ny = Floor(maxy + e) - cy0;
  if (nx < 0.0f || ny < 0.0f) return false;
  if (!grouped || nx > 1.0f || ny > 1.0f) return LargeMayCover(x0, y0, x1, y1, x2, y2, e);
  const float bound = 2.0f * e * ((nx + ny) + (1.0f + 1.0f)) + 2.0f * e * e;
  x0 -= cx0, x1 -= cx0, x2 -= cx0;
  y0 -= cy0, y1 -= cy0, y2 -= cy0;
  const float ax = x1 - x0, ay = y1 - y0, bx = x2 - x1, by = y2 - y1, cx = x0 - x2, cy = y0 - y2;
  const float r0 = ay * x0 - ax * y0, r1 = by * x1 - bx * y1, r2 = cy * x2 - cx * y2;
  const float s0 = r0 - ay, s1 = r1 - by, s2 = r2 - cy;
  return Inside(r0, r1, r2, bound) || (nx >= 1.0f && Inside(s0, s1, s2, bound)) ||
         (ny >= 1.0f && Inside(r0 + ax, r1 + bx, r2 + cx, bound)) ||
         (nx >= 1.0f && ny >= 1.0f && Inside(s0 + ax, s1 + bx, s2 + cx, bound));
}

// The triangles of `in` (vertices lo to hi) that may cover a pixel centre
// under the transform `m` (row vectors) and the viewport, to `out`; their
// index count is returned. `xy` is room for the screen points.
size_t KeepCovering(const SkinVertex* vertices, unsigned lo, unsigned hi, const std::vector<uint16_t>& in,
                    const float* m, const D3DVIEWPORT8& vp, std::vector<float>& xy, uint16_t* out) {
  const size_t count = in.size(), triangles = count / 3;
  if (triangles < kMinTriangles || hi < lo || size_t(hi - lo) + 1 > 2 * count) {
    std::copy(in.begin(), in.end(), out);
    return count;
  }
  const float hw = 0.5f * float(vp.Width), hh = 0.5f * float(vp.Height);
  const float ox = float(vp.X) + hw, oy = float(vp.Y) + hh;
  // Each point projected, with the largest |x|, |y|, |z|, |ndc x|, |ndc y|
  // and the smallest w, which bound how far the two transforms may differ,
  // and the points' box.
  float px = 0, py = 0, pz = 0, pnx = 0, pny = 0, minw = 3e38f;
  float lowx = 3e38f, lowy = 3e38f, highx = -3e38f, highy = -3e38f;
  xy.resize(2 * size_t(hi - lo + 1));
  for (unsigned i = lo; i <= hi; ++i) {
    const float x = vertices[i].position.x, y = vertices[i].position.y, z = vertices[i].position.z;
    const float cx = (x * m[0] + y * m[4]) + (z * m[8] + m[12]);
    const float cy = (x * m[1] + y * m[5]) + (z * m[9] + m[13]);
    const float w = (x * m[3] + y * m[7]) + (z * m[11] + m[15]);
    const float nx = cx / w, ny = cy / w;
    const float qx = nx * hw + ox, qy = ny * -hh + oy;
    float* q = &xy[2 * size_t(i - lo)];
    // At or behind the eye, or far off: its triangles count as covering.
    if (!(w > 1e-6f && std::fabs(qx) < kMaxCoord && std::fabs(qy) < kMaxCoord)) {
      q[0] = q[1] = kFar;
      continue;
    }
    q[0] = qx, q[1] = qy;
    px = std::max(px, std::fabs(x)), py = std::max(py, std::fabs(y)), pz = std::max(pz, std::fabs(z));
    pnx = std::max(pnx, std::fabs(nx)), pny = std::max(pny, std::fabs(ny)), minw = std::min(minw, w);
    lowx = std::min(lowx, qx), lowy = std::min(lowy, qy), highx = std::max(highx, qx), highy = std::max(highy, qy);
  }
  float row[4];
  for (int i = 0; i < 4; ++i) {
    row[i] = 0.0f;
    for (int j = 0; j < 4; ++j)
      if (j != 2) row[i] = std::max(row[i], std::fabs(m[i * 4 + j]));  // depth moves no pixel
  }
  const float spread = lowx <= highx ? (highx - lowx) * (highy - lowy) : 0.0f;
  const float terms = px * row[0] + py * row[1] + pz * row[2] + row[3];
  const float worst = minw < 3e38f ? terms * (1.0f + std::max(pnx, pny)) / minw : 0.0f;
  const float e = kRelError * worst * std::max(hw, hh) + kSnapError;
  // Too uncertain, or made of large triangles: every one is drawn.
  if (!(e <= kMaxError) || spread > kAreaPerTriangle * float(triangles)) {
    std::copy(in.begin(), in.end(), out);
    return count;
  }
  const size_t grouped = triangles / 4 * 12;
  size_t kept = 0;
  for (size_t t = 0; t + 2 < count; t += 3) {
    const uint16_t* s = &in[t];
    if (MayCover(&xy[2 * (s[0] - lo)], &xy[2 * (s[1] - lo)], &xy[2 * (s[2] - lo)], e, t < grouped)) {
      out[kept] = s[0], out[kept + 1] = s[1], out[kept + 2] = s[2];
      kept += 3;
    }
  }
  return kept;
}

typedef void (*GetIntegerv)(GLenum, GLint*);
typedef void (*GetUniformfv)(GLuint, GLint, float*);
typedef void (*UniformMatrix)(GLint, GLsizei, GLboolean, const float*);
typedef void (*VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
typedef void (*DrawRangeElements)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*);
typedef void (*ClearColor)(float, float, float, float);
typedef void (*ClearDepth)(double);
typedef void (*ColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
typedef void (*DepthMask)(GLboolean);

enum : GLenum {
  kCurrentProgram = 0x8B8D, kDrawFramebufferBinding = 0x8CA6, kDrawFramebuffer = 0x8CA9,
  kElementArrayBuffer = 0x8893, kElementArrayBufferBinding = 0x8895, kVertexArrayBinding = 0x85B5,
  kTriangles = 0x0004, kUnsignedShort = 0x1403, kDepthBufferBit = 0x0100,
  kStencilBufferBit = 0x0400,
};

struct Replay {
  Gl gl;
  GetIntegerv getIntegerv = nullptr;
  GetUniformfv getUniformfv = nullptr;
  UniformMatrix uniformMatrix4 = nullptr, uniformMatrix3 = nullptr;
  VertexAttribPointer attribPointer = nullptr;
  DrawRangeElements drawRange = nullptr;
  ClearColor clearColor = nullptr;
  ClearDepth clearDepth = nullptr;
  ColorMask colorMask = nullptr;
  DepthMask depthMask = nullptr;
  GLint program = 0, target = 0, wvp = -1, wv = -1, nm = -1;
  D3DVIEWPORT8 viewport{};
  // Per draw: u_wvp and u_wv (16 floats each) and u_nm (9), and the lowest
  // and highest index of its sheet.
  std::vector<float> transforms;
  std::vector<unsigned> lowIndex, highIndex;
  // Per frame: the screen points of a sheet and the indices kept of it.
  std::vector<float> xy;
  std::vector<uint16_t> kept;
  // Triangles the last frame drew and left out.
  size_t drawnTriangles = 0, culledTriangles = 0;

  template <class F>
  bool Get(F& fn, const char* name) {
    fn = reinterpret_cast<F>(EvD3D8GlGetProcAddress(name));
    return fn != nullptr;
  }
  bool Load() {
    return gl.Load() && Get(getIntegerv, "glGetIntegerv") && Get(getUniformfv, "glGetUniformfv") &&
           Get(uniformMatrix4, "glUniformMatrix4fv") && Get(uniformMatrix3, "glUniformMatrix3fv") &&
           Get(attribPointer, "glVertexAttribPointer") && Get(drawRange, "glDrawRangeElements") &&
           Get(clearColor, "glClearColor") && Get(clearDepth, "glClearDepth") &&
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
    IDirect3DDevice8* d3d = static_cast<IDirect3DDevice8*>(device->GetPlatformDevice());
    if (FAILED(d3d->GetViewport(&viewport))) return false;
    size_t most = 0;
    for (const std::vector<uint16_t>* ix : p.indices) {
      if (ix->empty()) return false;
      lowIndex.push_back(*std::min_element(ix->begin(), ix->end()));
      highIndex.push_back(*std::max_element(ix->begin(), ix->end()));
      most = std::max(most, ix->size());
    }
    kept.resize(most);
    return true;
  }

  // One frame: cleared as the device clears, then per creature the
  // triangles that may cover a pixel centre, drawn with one draw from client
  // memory. The layer left its program, its fixed state and the default
  // vertex arrays bound; the element binding is given back as it was.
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
    gl.BindBuffer(kElementArrayBuffer, 0);
    drawnTriangles = culledTriangles = 0;
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      const float* t = &transforms[i * 41];
      const std::vector<uint16_t>& ix = *p.indices[i];
      const size_t n = KeepCovering(p.vertices[i].data(), lowIndex[i], highIndex[i], ix, t, viewport, xy, kept.data());
      drawnTriangles += n / 3;
      culledTriangles += (ix.size() - n) / 3;
      if (n == 0) continue;
      uniformMatrix4(wvp, 1, 0, t);
      if (wv >= 0) uniformMatrix4(wv, 1, 0, t + 16);
      if (nm >= 0) uniformMatrix3(nm, 1, 0, t + 32);
      const uint8_t* v = reinterpret_cast<const uint8_t*>(p.vertices[i].data());
      attribPointer(0, 3, kFloat, 0, GLsizei(sizeof(SkinVertex)), v);
      attribPointer(1, 3, kFloat, 0, GLsizei(sizeof(SkinVertex)), v + 12);
      attribPointer(4, 2, kFloat, 0, GLsizei(sizeof(SkinVertex)), v + 24);
      drawRange(kTriangles, lowIndex[i], highIndex[i], GLsizei(n), kUnsignedShort, kept.data());
    }
    gl.BindBuffer(kElementArrayBuffer, GLuint(saved));
    gl.Finish();
  }

};

}  // namespace direct

void BM_DirectGlFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = nullptr;
  Prepared p;
  ev_graph::EvRenderParam param;
  if (!PrepareBaseline(state, &gl, &device, &p, &param)) return;
  direct::Replay replay;
  if (!replay.Capture(device, p, param)) {
    state.SkipWithError("the layer's draws could not be read back for GL");
    return;
  }
  // Checked once: the replay leaves out as many triangles as the layer and
  // draws the device-only frame pixel for pixel.
  IDirect3DDevice8* d3d = static_cast<IDirect3DDevice8*>(device->GetPlatformDevice());
  std::vector<uint32_t> viaDevice, viaGl;
  const unsigned long long culledBefore = EvD3D8GlCulledTriangleCount(d3d);
  const bool drawn = device_bench::DrawnFrame(device, &gl, [&] { DeviceOnly(device, p, param); }, &viaDevice);
  const unsigned long long culled = EvD3D8GlCulledTriangleCount(d3d) - culledBefore;
  replay.Frame(p);
  if (replay.culledTriangles != culled) {
    std::fprintf(stderr, "the direct GL frame leaves out %zu triangles, the layer %llu\n", replay.culledTriangles,
                 culled);
    state.SkipWithError("the direct GL frame does not draw the layer's triangles");
    return;
  }
  if (!drawn || !device_bench::ReadFrame(device, &viaGl) || viaGl != viaDevice) {
    size_t differ = 0;
    for (size_t i = 0; i < viaGl.size() && i < viaDevice.size(); ++i) differ += viaGl[i] != viaDevice[i];
    std::fprintf(stderr, "the direct GL frame differs from the device-only frame in %zu of %zu pixels\n", differ,
                 viaDevice.size());
    state.SkipWithError("the direct GL frame is not the device-only frame");
    return;
  }
  benchmark::DoNotOptimize(p.vertices.data());
  for (auto _ : state) replay.Frame(p);
  state.counters["triangles_per_creature"] = double(replay.drawnTriangles) / double(p.vertices.size());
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
