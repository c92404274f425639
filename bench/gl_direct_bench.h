// What the two draw benchmarks share (the Direct3D 8 layer's and the engine
// device's): the quads they draw, and the same work issued directly in GL on
// the layer's own EGL context, with the ratio lines they print. The direct
// side writes each quad into a persistently mapped stream and draws into a
// 256x256 framebuffer object (with a depth-stencil buffer when the measured
// side has one); a frame ends with glFinish. Ratios use real time: the GL
// work runs on the rasteriser's threads.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "ev_bench_ratio.h"
#include "evplat/d3d8/d3d8.h"
#include "evplat/d3d8/d3d8_gl.h"

namespace gl_bench {

constexpr int kDraws = 10000;
constexpr int kStateDraws = 2000;
constexpr UINT kSize = 256;

struct Vertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The quad of draw i: 8x8 pixels somewhere on the target.
inline void MakeQuad(int i, Vertex* q) {
  float x = float((i * 37) % (kSize - 8)), y = float((i * 53) % (kSize - 8));
  DWORD c = 0xFF000000u | DWORD(i * 2654435761u & 0xFFFFFF);
  q[0] = {x, y, 0.5f, 1, c, 0, 0};
  q[1] = {x + 8, y, 0.5f, 1, c, 1, 0};
  q[2] = {x + 8, y + 8, 0.5f, 1, c, 1, 1};
  q[3] = {x, y + 8, 0.5f, 1, c, 0, 1};
}

// ---- direct GL -------------------------------------------------------------------
// GL's own names and numbers, so that no GL header is needed outside the layer.
typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLboolean;
typedef ptrdiff_t GLintptr;
typedef ptrdiff_t GLsizeiptr;
typedef unsigned int GLbitfield;
typedef char GLchar;
enum : GLenum {
  kTexture2D = 0x0DE1, kTriangleFan = 0x0006, kFloat = 0x1406, kUnsignedByte = 0x1401, kBgra = 0x80E1,
  kRgba8 = 0x8058, kUnsignedInt8888Rev = 0x8367, kArrayBuffer = 0x8892, kFramebuffer = 0x8D40,
  kColorAttachment0 = 0x8CE0, kVertexShader = 0x8B31, kFragmentShader = 0x8B30, kMapWrite = 0x0002,
  kMapPersistent = 0x0040, kMapCoherent = 0x0080, kBlend = 0x0BE2, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303,
  kOne = 1, kMinFilter = 0x2801, kMagFilter = 0x2800, kNearest = 0x2600, kColorBufferBit = 0x4000,
  kCullFace = 0x0B44, kDepthTest = 0x0B71, kRenderbuffer = 0x8D41, kDepth24Stencil8 = 0x88F0,
  kDepthStencilAttachment = 0x821A,
};

struct Gl {
#define EVB_FN(ret, name, args) ret(*name) args = nullptr;
  EVB_FN(void, Enable, (GLenum))
  EVB_FN(void, Disable, (GLenum))
  EVB_FN(void, Finish, ())
  EVB_FN(void, Viewport, (GLint, GLint, GLsizei, GLsizei))
  EVB_FN(void, Clear, (GLbitfield))
  EVB_FN(void, GenTextures, (GLsizei, GLuint*))
  EVB_FN(void, DeleteTextures, (GLsizei, const GLuint*))
  EVB_FN(void, BindTexture, (GLenum, GLuint))
  EVB_FN(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))
  EVB_FN(void, TexParameteri, (GLenum, GLenum, GLint))
  EVB_FN(void, BlendFunc, (GLenum, GLenum))
  EVB_FN(void, DrawArrays, (GLenum, GLint, GLsizei))
  EVB_FN(void, GenBuffers, (GLsizei, GLuint*))
  EVB_FN(void, DeleteBuffers, (GLsizei, const GLuint*))
  EVB_FN(void, BindBuffer, (GLenum, GLuint))
  EVB_FN(void, BufferStorage, (GLenum, GLsizeiptr, const void*, GLbitfield))
  EVB_FN(void*, MapBufferRange, (GLenum, GLintptr, GLsizeiptr, GLbitfield))
  EVB_FN(GLboolean, UnmapBuffer, (GLenum))
  EVB_FN(void, GenVertexArrays, (GLsizei, GLuint*))
  EVB_FN(void, DeleteVertexArrays, (GLsizei, const GLuint*))
  EVB_FN(void, BindVertexArray, (GLuint))
  EVB_FN(void, EnableVertexAttribArray, (GLuint))
  EVB_FN(void, VertexAttribFormat, (GLuint, GLint, GLenum, GLboolean, GLuint))
  EVB_FN(void, VertexAttribBinding, (GLuint, GLuint))
  EVB_FN(void, BindVertexBuffer, (GLuint, GLuint, GLintptr, GLsizei))
  EVB_FN(void, GenFramebuffers, (GLsizei, GLuint*))
  EVB_FN(void, DeleteFramebuffers, (GLsizei, const GLuint*))
  EVB_FN(void, BindFramebuffer, (GLenum, GLuint))
  EVB_FN(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))
  EVB_FN(GLuint, CreateShader, (GLenum))
  EVB_FN(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))
  EVB_FN(void, CompileShader, (GLuint))
  EVB_FN(GLuint, CreateProgram, ())
  EVB_FN(void, AttachShader, (GLuint, GLuint))
  EVB_FN(void, LinkProgram, (GLuint))
  EVB_FN(void, UseProgram, (GLuint))
  EVB_FN(void, DeleteProgram, (GLuint))
  EVB_FN(GLint, GetUniformLocation, (GLuint, const GLchar*))
  EVB_FN(void, Uniform4f, (GLint, float, float, float, float))
  EVB_FN(void, BindSampler, (GLuint, GLuint))
  EVB_FN(void, GenRenderbuffers, (GLsizei, GLuint*))
  EVB_FN(void, DeleteRenderbuffers, (GLsizei, const GLuint*))
  EVB_FN(void, BindRenderbuffer, (GLenum, GLuint))
  EVB_FN(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))
  EVB_FN(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))
#undef EVB_FN
  bool Load() {
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(EvD3D8GlGetProcAddress(name));
      ok = ok && fn;
    };
    get(Enable, "glEnable"), get(Disable, "glDisable"), get(Finish, "glFinish"), get(Viewport, "glViewport");
    get(Clear, "glClear"), get(GenTextures, "glGenTextures"), get(DeleteTextures, "glDeleteTextures");
    get(BindTexture, "glBindTexture"), get(TexImage2D, "glTexImage2D"), get(TexParameteri, "glTexParameteri");
    get(BlendFunc, "glBlendFunc"), get(DrawArrays, "glDrawArrays"), get(GenBuffers, "glGenBuffers");
    get(DeleteBuffers, "glDeleteBuffers"), get(BindBuffer, "glBindBuffer"), get(BufferStorage, "glBufferStorage");
    get(MapBufferRange, "glMapBufferRange"), get(UnmapBuffer, "glUnmapBuffer");
    get(GenVertexArrays, "glGenVertexArrays"), get(DeleteVertexArrays, "glDeleteVertexArrays");
    get(BindVertexArray, "glBindVertexArray"), get(EnableVertexAttribArray, "glEnableVertexAttribArray");
    get(VertexAttribFormat, "glVertexAttribFormat"), get(VertexAttribBinding, "glVertexAttribBinding");
    get(BindVertexBuffer, "glBindVertexBuffer"), get(GenFramebuffers, "glGenFramebuffers");
    get(DeleteFramebuffers, "glDeleteFramebuffers"), get(BindFramebuffer, "glBindFramebuffer");
    get(FramebufferTexture2D, "glFramebufferTexture2D"), get(CreateShader, "glCreateShader");
    get(ShaderSource, "glShaderSource"), get(CompileShader, "glCompileShader"), get(CreateProgram, "glCreateProgram");
    get(AttachShader, "glAttachShader"), get(LinkProgram, "glLinkProgram"), get(UseProgram, "glUseProgram");
    get(DeleteProgram, "glDeleteProgram"), get(GetUniformLocation, "glGetUniformLocation");
    get(Uniform4f, "glUniform4f"), get(BindSampler, "glBindSampler");
    get(GenRenderbuffers, "glGenRenderbuffers"), get(DeleteRenderbuffers, "glDeleteRenderbuffers");
    get(BindRenderbuffer, "glBindRenderbuffer"), get(RenderbufferStorage, "glRenderbufferStorage");
    get(FramebufferRenderbuffer, "glFramebufferRenderbuffer");
    return ok;
  }
};

// The same pixel work as the layer's program for this state: pre-transformed
// position with pixel centres, texture times vertex colour.
inline const char* const kVs =
    "#version 330\nlayout(location = 0) in vec4 a_pos;\nlayout(location = 2) in vec4 a_dif;\n"
    "layout(location = 4) in vec2 a_tc;\nuniform vec4 u_vp;\nout vec4 v_dif;\nout vec2 v_tc;\n"
    "void main() {\n  float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;\n"
    "  vec2 ndc = ((a_pos.xy + 0.5) - u_vp.xy) / u_vp.zw * 2.0 - 1.0;\n"
    "  gl_Position = vec4(ndc * w, (a_pos.z * 2.0 - 1.0) * w, w);\n  v_dif = a_dif;\n  v_tc = a_tc;\n}\n";
inline const char* const kFs =
    "#version 330\nin vec4 v_dif;\nin vec2 v_tc;\nuniform sampler2D u_s0;\nlayout(location = 0) out vec4 o;\n"
    "void main() { o = clamp(texture(u_s0, v_tc) * v_dif, 0.0, 1.0); }\n";

// The direct side on the context of a device the caller opened.
struct DirectGl {
  Gl gl;
  GLuint fbo = 0, target = 0, depth = 0, tex[2] = {}, vao = 0, buf = 0, prog = 0;
  uint8_t* ring = nullptr;
  size_t head = 0;
  static constexpr size_t kRing = 8u << 20;

  bool Open(IDirect3DDevice8* context, bool withDepth) {
    if (!EvD3D8GlMakeCurrent(context) || !gl.Load()) return false;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(kFramebuffer, fbo);
    gl.GenTextures(1, &target);
    gl.BindTexture(kTexture2D, target);
    gl.TexImage2D(kTexture2D, 0, kRgba8, kSize, kSize, 0, kBgra, kUnsignedInt8888Rev, nullptr);
    gl.FramebufferTexture2D(kFramebuffer, kColorAttachment0, kTexture2D, target, 0);
    // The same target shape as the measured side's back buffer.
    if (withDepth) {
      gl.GenRenderbuffers(1, &depth);
      gl.BindRenderbuffer(kRenderbuffer, depth);
      gl.RenderbufferStorage(kRenderbuffer, kDepth24Stencil8, kSize, kSize);
      gl.FramebufferRenderbuffer(kFramebuffer, kDepthStencilAttachment, kRenderbuffer, depth);
    }
    gl.Viewport(0, 0, kSize, kSize);
    gl.GenTextures(2, tex);
    for (int t = 0; t < 2; ++t) {
      DWORD px[16];
      for (DWORD& p : px) p = t ? 0x80FF8040 : 0xFF4080FF;
      gl.BindTexture(kTexture2D, tex[t]);
      gl.TexImage2D(kTexture2D, 0, kRgba8, 4, 4, 0, kBgra, kUnsignedInt8888Rev, px);
      gl.TexParameteri(kTexture2D, kMinFilter, kNearest);
      gl.TexParameteri(kTexture2D, kMagFilter, kNearest);
    }
    gl.BindSampler(0, 0);
    gl.GenVertexArrays(1, &vao);
    gl.BindVertexArray(vao);
    gl.GenBuffers(1, &buf);
    gl.BindBuffer(kArrayBuffer, buf);
    gl.BufferStorage(kArrayBuffer, kRing, nullptr, kMapWrite | kMapPersistent | kMapCoherent);
    ring = static_cast<uint8_t*>(gl.MapBufferRange(kArrayBuffer, 0, kRing, kMapWrite | kMapPersistent | kMapCoherent));
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribFormat(0, 4, kFloat, 0, 0);
    gl.VertexAttribBinding(0, 0);
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribFormat(2, kBgra, kUnsignedByte, 1, 16);
    gl.VertexAttribBinding(2, 0);
    gl.EnableVertexAttribArray(4);
    gl.VertexAttribFormat(4, 2, kFloat, 0, 20);
    gl.VertexAttribBinding(4, 0);
    gl.BindVertexBuffer(0, buf, 0, sizeof(Vertex));
    GLuint vs = gl.CreateShader(kVertexShader), fs = gl.CreateShader(kFragmentShader);
    gl.ShaderSource(vs, 1, &kVs, nullptr);
    gl.ShaderSource(fs, 1, &kFs, nullptr);
    gl.CompileShader(vs);
    gl.CompileShader(fs);
    prog = gl.CreateProgram();
    gl.AttachShader(prog, vs);
    gl.AttachShader(prog, fs);
    gl.LinkProgram(prog);
    gl.UseProgram(prog);
    gl.Uniform4f(gl.GetUniformLocation(prog, "u_vp"), 0, 0, kSize, kSize);
    gl.Disable(kCullFace);
    gl.Disable(kDepthTest);
    gl.BindTexture(kTexture2D, tex[0]);
    return ring != nullptr;
  }
  // A whole ring per frame is far more than a frame writes, so wrapping after
  // a glFinish needs no fence.
  GLint Put(const Vertex* q) {
    if (head + 4 * sizeof(Vertex) > kRing) head = 0;
    std::memcpy(ring + head, q, 4 * sizeof(Vertex));
    GLint first = GLint(head / sizeof(Vertex));
    head += 4 * sizeof(Vertex);
    return first;
  }
  void Close(IDirect3DDevice8* context) {
    EvD3D8GlMakeCurrent(context);
    gl.BindBuffer(kArrayBuffer, buf);
    gl.UnmapBuffer(kArrayBuffer);
    gl.DeleteBuffers(1, &buf);
    gl.DeleteVertexArrays(1, &vao);
    gl.DeleteProgram(prog);
    gl.DeleteTextures(2, tex);
    gl.DeleteTextures(1, &target);
    if (depth) gl.DeleteRenderbuffers(1, &depth);
    gl.BindFramebuffer(kFramebuffer, 0);
    gl.DeleteFramebuffers(1, &fbo);
  }
};

inline void Frame(Gl* gl) { gl->Finish(); }

// The quads of a frame, made once so that neither side pays for them.
inline std::vector<Vertex>& Quads() {
  static std::vector<Vertex> q;
  if (q.empty()) {
    q.resize(size_t(kDraws) * 4);
    for (int i = 0; i < kDraws; ++i) MakeQuad(i, &q[size_t(i) * 4]);
  }
  return q;
}

inline __attribute__((noinline)) void DirectDraw(DirectGl* d, const Vertex* v) {
  d->gl.DrawArrays(kTriangleFan, d->Put(v), 4);
}

// The direct benchmarks, for a Direct that opens DirectGl on its own device.
template <class Direct>
void DirectTexturedDraws(benchmark::State& state) {
  Direct d;
  if (!d.Open()) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::vector<Vertex>& q = Quads();
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      const Vertex* v = &q[size_t(i) * 4];
      benchmark::DoNotOptimize(v);
      DirectDraw(&d, v);
    }
    Frame(&d.gl);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  d.Close();
}

inline __attribute__((noinline)) void DirectStateDraw(DirectGl* d, int i, const Vertex* v) {
  d->gl.BindTexture(kTexture2D, d->tex[i & 1]);
  if (i & 1) {
    d->gl.BlendFunc(kSrcAlpha, kOneMinusSrcAlpha);
  } else {
    d->gl.BlendFunc(kOne, kOne);
  }
  d->gl.DrawArrays(kTriangleFan, d->Put(v), 4);
}

template <class Direct>
void DirectStateHeavyFrame(benchmark::State& state) {
  Direct d;
  if (!d.Open()) {
    state.SkipWithError("no GL context");
    return;
  }
  d.gl.Enable(kBlend);
  const std::vector<Vertex>& q = Quads();
  for (auto _ : state) {
    for (int i = 0; i < kStateDraws; ++i) DirectStateDraw(&d, i, &q[size_t(i) * 4]);
    Frame(&d.gl);
  }
  state.SetItemsProcessed(state.iterations() * kStateDraws);
  d.Close();
}

// Keeps each repetition's real time, and the medians the library reports,
// so the ratios can be printed at the end whatever is reported.
class RealTimeReporter : public benchmark::ConsoleReporter {
 public:
  explicit RealTimeReporter(OutputOptions options = OO_Tabular) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string name = r.run_name.function_name;
      double ms = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Iteration) {
        m_times[name].push_back(ms);
      } else if (r.aggregate_name == "median") {
        m_median[name] = ms;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) {
    auto it = m_median.find(name);
    if (it != m_median.end()) return it->second;
    std::vector<double> t = m_times[name];
    if (t.empty()) return 0;
    std::sort(t.begin(), t.end());
    return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  }

 private:
  std::map<std::string, std::vector<double>> m_times;
  std::map<std::string, double> m_median;
};

// Prints "<what> ratio (<measured> / direct GL, medians): r" when both ran.
inline void PrintRatio(RealTimeReporter& reporter, const char* what, const char* measured, const char* ours,
                       const char* direct) {
  ev_bench::DeclareRatio(std::string(what) + " ratio (" + measured + " / direct GL)", ours, direct);
  const double a = reporter.Median(ours), b = reporter.Median(direct);
  if (a > 0 && b > 0) std::printf("%s ratio (%s / direct GL, medians): %.3f\n", what, measured, a / b);
}

}  // namespace gl_bench
