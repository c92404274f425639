// Drawing on GL: fixed GL state from the render states (each GL call made
// only when its value changes), samplers from the stage states, the vertex
// layout from the vertex format, uniforms by changed state group, and the
// vertex data of user-pointer draws through a persistent ring that is
// fenced per quarter, so a write never waits for the GPU in steady use.
#include <cmath>
#include <cstring>

#include "gl/gl_backend.h"

namespace evd3d {

namespace {

enum ShadowSlot {
  kShColorMask,
  kShDepthMask,
  kShStencilWrite,
  kShDepthFunc,
  kShBlendSrc,
  kShBlendDst,
  kShBlendEq,
  kShCullFace,
  kShPolygonMode,
  kShStencilFunc,
  kShStencilRef,
  kShStencilMask,
  kShStencilFail,
  kShStencilZFail,
  kShStencilPass,
  kShZBias,
  kShPointSize,
  kShViewX,
  kShViewY,
  kShViewW,
  kShViewH,
  kShDepthMin,
  kShDepthMax,
};
enum EnableSlot { kEnDepth, kEnBlend, kEnCull, kEnStencil, kEnOffset };

GLenum Cmp(DWORD f) {
  static const GLenum t[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL,
                             GL_ALWAYS};
  return f <= 8 ? t[f] : GL_ALWAYS;
}

GLenum Blend(DWORD b, bool src, DWORD other) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return src ? GL_SRC_ALPHA_SATURATE : GL_ONE;
    case D3DBLEND_BOTHSRCALPHA:
      return src ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA:
      return src ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    default:
      (void)other;
      return GL_ONE;
  }
}

GLenum StencilOp(DWORD o) {
  static const GLenum t[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                             GL_DECR_WRAP};
  return o <= 8 ? t[o] : GL_KEEP;
}

GLenum Address(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
      return GL_MIRROR_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

GLenum Prim(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST:
      return GL_POINTS;
    case D3DPT_LINELIST:
      return GL_LINES;
    case D3DPT_LINESTRIP:
      return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
      return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
      return GL_TRIANGLE_FAN;
    default:
      return GL_TRIANGLES;
  }
}

float D2F(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

}  // namespace

void GlBackend::Enable(GLenum cap, bool on, int slot) {
  if (m_enabled[slot] == on && m_shadow[31] == 0) return;
  m_enabled[slot] = on;
  ++m_stateCalls;
  if (on) {
    g_gl11.glEnable(cap);
  } else {
    g_gl11.glDisable(cap);
  }
}

#define EVD3D_SET(slot, value, call) \
  do {                               \
    int v_ = int(value);             \
    if (m_shadow[slot] != v_) {      \
      m_shadow[slot] = v_;           \
      ++m_stateCalls;                \
      call;                          \
    }                                \
  } while (0)

void GlBackend::ApplyFixedState() {
  const DWORD* rs = m_dev->state().rs;
  bool depth = m_dev->depthStencil() != nullptr;
  if (m_shadow[31] != 0) {
    // First use: GL's own state is unknown to the shadow.
    for (int i = 0; i < 5; ++i) m_enabled[i] = !m_enabled[i];
  }
  Enable(GL_DEPTH_TEST, depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE, kEnDepth);
  Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0, kEnBlend);
  Enable(GL_CULL_FACE, rs[D3DRS_CULLMODE] != D3DCULL_NONE, kEnCull);
  Enable(GL_STENCIL_TEST, depth && rs[D3DRS_STENCILENABLE] != 0, kEnStencil);
  Enable(GL_POLYGON_OFFSET_FILL, rs[D3DRS_ZBIAS] != 0, kEnOffset);
  m_shadow[31] = 0;
  DWORD cw = rs[D3DRS_COLORWRITEENABLE];
  EVD3D_SET(kShColorMask, cw, g_gl11.glColorMask(cw & 1, (cw >> 1) & 1, (cw >> 2) & 1, (cw >> 3) & 1));
  EVD3D_SET(kShDepthMask, rs[D3DRS_ZWRITEENABLE] != 0, g_gl11.glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE));
  EVD3D_SET(kShDepthFunc, rs[D3DRS_ZFUNC], g_gl11.glDepthFunc(Cmp(rs[D3DRS_ZFUNC])));
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    GLenum s = Blend(rs[D3DRS_SRCBLEND], true, rs[D3DRS_DESTBLEND]);
    GLenum d = rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA      ? GL_ONE_MINUS_SRC_ALPHA
               : rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA ? GL_SRC_ALPHA
                                                                : Blend(rs[D3DRS_DESTBLEND], false, 0);
    if (m_shadow[kShBlendSrc] != int(s) || m_shadow[kShBlendDst] != int(d)) {
      m_shadow[kShBlendSrc] = int(s);
      m_shadow[kShBlendDst] = int(d);
      ++m_stateCalls;
      g_gl11.glBlendFunc(s, d);
    }
    static const GLenum eq[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    DWORD op = rs[D3DRS_BLENDOP] <= 5 ? rs[D3DRS_BLENDOP] : 1;
    EVD3D_SET(kShBlendEq, op, m_api->BlendEquation(eq[op]));
  }
  if (rs[D3DRS_CULLMODE] != D3DCULL_NONE)
    // Rows run top-down here, so a Direct3D clockwise triangle is GL's front face.
    EVD3D_SET(kShCullFace, rs[D3DRS_CULLMODE],
              g_gl11.glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK));
  DWORD fill = rs[D3DRS_FILLMODE];
  EVD3D_SET(kShPolygonMode, fill,
            g_gl11.glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                                    : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                                : GL_FILL));
  if (depth && rs[D3DRS_STENCILENABLE]) {
    DWORD f = rs[D3DRS_STENCILFUNC], ref = rs[D3DRS_STENCILREF], mask = rs[D3DRS_STENCILMASK];
    if (m_shadow[kShStencilFunc] != int(f) || m_shadow[kShStencilRef] != int(ref) ||
        m_shadow[kShStencilMask] != int(mask)) {
      m_shadow[kShStencilFunc] = int(f);
      m_shadow[kShStencilRef] = int(ref);
      m_shadow[kShStencilMask] = int(mask);
      ++m_stateCalls;
      g_gl11.glStencilFunc(Cmp(f), GLint(ref & 0xFF), mask);
    }
    DWORD a = rs[D3DRS_STENCILFAIL], b = rs[D3DRS_STENCILZFAIL], c = rs[D3DRS_STENCILPASS];
    if (m_shadow[kShStencilFail] != int(a) || m_shadow[kShStencilZFail] != int(b) ||
        m_shadow[kShStencilPass] != int(c)) {
      m_shadow[kShStencilFail] = int(a);
      m_shadow[kShStencilZFail] = int(b);
      m_shadow[kShStencilPass] = int(c);
      ++m_stateCalls;
      g_gl11.glStencilOp(StencilOp(a), StencilOp(b), StencilOp(c));
    }
  }
  EVD3D_SET(kShStencilWrite, rs[D3DRS_STENCILWRITEMASK], g_gl11.glStencilMask(rs[D3DRS_STENCILWRITEMASK]));
  EVD3D_SET(kShZBias, rs[D3DRS_ZBIAS], g_gl11.glPolygonOffset(0.0f, -float(rs[D3DRS_ZBIAS])));
  float ps = D2F(rs[D3DRS_POINTSIZE]);
  if (!(ps >= 1.0f && ps <= 64.0f)) ps = 1.0f;
  EVD3D_SET(kShPointSize, rs[D3DRS_POINTSIZE], g_gl11.glPointSize(ps));
}

void GlBackend::ApplySamplers() {
  // Only the sampler parameters whose stage states changed are sent.
  static const DWORD kStates[kSamplerStates] = {D3DTSS_MINFILTER,   D3DTSS_MIPFILTER,      D3DTSS_MAGFILTER,
                                                D3DTSS_ADDRESSU,    D3DTSS_ADDRESSV,       D3DTSS_BORDERCOLOR,
                                                D3DTSS_MIPMAPLODBIAS, D3DTSS_MAXMIPLEVEL};
  const State& st = m_dev->state();
  const GlApi& a = *m_api;
  for (UINT i = 0; i < kMaxStages; ++i) {
    const DWORD* t = st.tss[i];
    DWORD* seen = m_sampler[i];
    bool dirty[kSamplerStates];
    bool any = false;
    for (UINT k = 0; k < kSamplerStates; ++k) {
      dirty[k] = !m_samplerKnown || seen[k] != t[kStates[k]];
      seen[k] = t[kStates[k]];
      any = any || dirty[k];
    }
    if (!any) continue;
    GLuint s = m_samplers[i];
    if (dirty[0] || dirty[1]) {
      bool lin = t[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
      GLenum minf;
      switch (t[D3DTSS_MIPFILTER]) {
        case D3DTEXF_NONE:
          minf = lin ? GL_LINEAR : GL_NEAREST;
          break;
        case D3DTEXF_POINT:
          minf = lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
          break;
        default:
          minf = lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
          break;
      }
      a.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minf));
      ++m_stateCalls;
    }
    if (dirty[2]) {
      a.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, t[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
      ++m_stateCalls;
    }
    if (dirty[3]) {
      a.SamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(Address(t[D3DTSS_ADDRESSU])));
      ++m_stateCalls;
    }
    if (dirty[4]) {
      a.SamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(Address(t[D3DTSS_ADDRESSV])));
      ++m_stateCalls;
    }
    if (dirty[5]) {
      DWORD b = t[D3DTSS_BORDERCOLOR];
      const float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                               (b >> 24) / 255.0f};
      a.SamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
      ++m_stateCalls;
    }
    if (dirty[6]) {
      float bias = D2F(t[D3DTSS_MIPMAPLODBIAS]);
      a.SamplerParameterf(s, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? bias : 0.0f);
      ++m_stateCalls;
    }
    if (dirty[7]) {
      a.SamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(t[D3DTSS_MAXMIPLEVEL] & 0xFF));
      ++m_stateCalls;
    }
  }
  m_samplerKnown = true;
}

void GlBackend::SetupVertexFormat(DWORD fvf) {
  const GlApi& a = *m_api;
  bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  GLuint off = 0;
  a.EnableVertexAttribArray(0);
  a.VertexAttribFormat(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, off);
  a.VertexAttribBinding(0, 0);
  off += rhw ? 16 : 12;
  auto attr = [&](GLuint idx, bool on, GLint size, GLenum type, GLboolean norm, GLuint bytes) {
    if (!on) {
      a.DisableVertexAttribArray(idx);
      return;
    }
    a.EnableVertexAttribArray(idx);
    a.VertexAttribFormat(idx, size, type, norm, off);
    a.VertexAttribBinding(idx, 0);
    off += bytes;
  };
  attr(1, fvf & D3DFVF_NORMAL, 3, GL_FLOAT, GL_FALSE, 12);
  attr(2, fvf & D3DFVF_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  attr(3, fvf & D3DFVF_SPECULAR, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  UINT n = FvfTexCount(fvf);
  for (UINT i = 0; i < kMaxStages; ++i) {
    UINT size = i < n ? FvfTexCoordSize(fvf, i) : 0;
    attr(4 + i, i < n, GLint(size), GL_FLOAT, GL_FALSE, 4 * size);
  }
  m_stateCalls += 1;
}

void GlBackend::OwnVertexArray() {
  if (!m_onDefaultArrays) return;
  m_api->BindVertexArray(m_vao);
  m_onDefaultArrays = false;
}

void GlBackend::ClientVertices(DWORD fvf, const void* vertices, UINT stride) {
  const GlApi& a = *m_api;
  if (!m_onDefaultArrays) {
    a.BindVertexArray(0);
    m_onDefaultArrays = true;
  }
  if (!m_arrayBufferZero) {
    a.BindBuffer(GL_ARRAY_BUFFER, 0);
    m_arrayBufferZero = true;
  }
  // Indices still come through the ring.
  if (!m_defaultIndexRing) {
    a.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ring);
    m_defaultIndexRing = true;
  }
  const bool enable = m_defaultFvf != fvf;
  m_defaultFvf = fvf;
  const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  const uint8_t* base = static_cast<const uint8_t*>(vertices);
  GLuint off = 0;
  auto attr = [&](GLuint idx, bool on, GLint size, GLenum type, GLboolean norm, GLuint bytes) {
    if (!on) {
      if (enable) a.DisableVertexAttribArray(idx);
      return;
    }
    if (enable) a.EnableVertexAttribArray(idx);
    a.VertexAttribPointer(idx, size, type, norm, GLsizei(stride), base + off);
    off += bytes;
  };
  // The same layout as SetupVertexFormat's.
  attr(0, true, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, rhw ? 16 : 12);
  attr(1, fvf & D3DFVF_NORMAL, 3, GL_FLOAT, GL_FALSE, 12);
  attr(2, fvf & D3DFVF_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  attr(3, fvf & D3DFVF_SPECULAR, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  const UINT n = FvfTexCount(fvf);
  for (UINT i = 0; i < kMaxStages; ++i) {
    const UINT size = i < n ? FvfTexCoordSize(fvf, i) : 0;
    attr(4 + i, i < n, GLint(size), GL_FLOAT, GL_FALSE, 4 * size);
  }
}

size_t GlBackend::RingAlloc(size_t bytes, size_t align) {
  const GlApi& a = *m_api;
  size_t quarter = m_ringSize / 4;
  size_t start = (m_ringHead + align - 1) / align * align;
  if (bytes == 0) bytes = 1;
  if (start + bytes > m_ringSize) start = 0;
  // Entering a quarter: fence the one being left, and wait until the GPU is
  // done with what the entered quarter held a whole turn ago.
  for (size_t q = start / quarter; q <= (start + bytes - 1) / quarter; ++q) {
    if (q == m_ringQuarter) continue;
    if (m_ringFence[m_ringQuarter]) a.DeleteSync(m_ringFence[m_ringQuarter]);
    m_ringFence[m_ringQuarter] = a.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (m_ringFence[q]) {
      a.ClientWaitSync(m_ringFence[q], GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
      a.DeleteSync(m_ringFence[q]);
      m_ringFence[q] = nullptr;
    }
    m_ringQuarter = q;
  }
  m_ringHead = start + bytes;
  return start;
}

void GlBackend::UploadUniforms(GlProgram* p) {
  const GlApi& a = *m_api;
  const State& st = m_dev->state();
  auto changed = [&](DirtyGroup g) {
    if (p->seen[g] == m_dev->serial(g)) return false;
    p->seen[g] = m_dev->serial(g);
    return true;
  };
  bool transform = changed(kDirtyTransform);
  bool target = changed(kDirtyTarget);
  bool viewport = changed(kDirtyViewport);
  if (transform) {
    const float *wv = nullptr, *wvp = nullptr;
    Transforms(&wv, &wvp);
    // Row-vector matrices read as GL's column-major are their transposes,
    // so M * v in GLSL computes v * M.
    if (p->wvp >= 0) a.UniformMatrix4fv(p->wvp, 1, GL_FALSE, wvp);
    if (p->wv >= 0) a.UniformMatrix4fv(p->wv, 1, GL_FALSE, wv);
    if (p->nm >= 0) {
      // Normals go through the inverse transpose of the upper 3x3.
      double m[3][3], inv[3][3];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = wv[i * 4 + j];
      double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
      if (std::fabs(det) < 1e-20) det = 1.0;
      inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
      inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
      inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
      inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
      inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
      inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
      inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
      inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
      inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
      // n' = n * inverse(M)^T; as GLSL N * n the matrix is inverse(M) read row-major.
      float n[9];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) n[i * 3 + j] = float(inv[j][i]);
      a.UniformMatrix3fv(p->nm, 1, GL_FALSE, n);
    }
    if (p->texm >= 0) a.UniformMatrix4fv(p->texm, 8, GL_FALSE, &st.transform[kTexture0].m[0][0]);
  }
  if (target || viewport) {
    const D3DVIEWPORT8& vp = st.viewport;
    if (p->vp >= 0) a.Uniform4f(p->vp, float(vp.X), float(vp.Y), float(vp.Width), float(vp.Height));
    if (p->pix >= 0) a.Uniform2f(p->pix, 1.0f / float(vp.Width), 1.0f / float(vp.Height));
  }
  bool lights = changed(kDirtyLights);
  if (lights || transform) {
    float dif[32] = {}, spe[32] = {}, amb[32] = {}, pos[32] = {}, dir[32] = {}, att[32] = {}, spot[32] = {};
    const D3DMATRIX& v = st.transform[kView];
    // The enabled lights in index order, as the program key lists them.
    size_t on[kMaxLights], count = 0;
    for (size_t i = 0; i < st.lights.size() && count < kMaxLights; ++i)
      if (st.lights[i].enabled) on[count++] = i;
    for (size_t k = 0; k < count; ++k) {
      const D3DLIGHT8& l = st.lights[on[k]].light;
      float* d = dif + 4 * k;
      d[0] = l.Diffuse.r, d[1] = l.Diffuse.g, d[2] = l.Diffuse.b, d[3] = l.Diffuse.a;
      float* s = spe + 4 * k;
      s[0] = l.Specular.r, s[1] = l.Specular.g, s[2] = l.Specular.b, s[3] = l.Specular.a;
      float* am = amb + 4 * k;
      am[0] = l.Ambient.r, am[1] = l.Ambient.g, am[2] = l.Ambient.b, am[3] = l.Ambient.a;
      // Lights are given in world space and lit in camera space.
      const float P[3] = {l.Position.x, l.Position.y, l.Position.z};
      const float D[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
      for (int j = 0; j < 3; ++j) {
        pos[4 * k + j] = P[0] * v.m[0][j] + P[1] * v.m[1][j] + P[2] * v.m[2][j] + v.m[3][j];
        dir[4 * k + j] = D[0] * v.m[0][j] + D[1] * v.m[1][j] + D[2] * v.m[2][j];
      }
      att[4 * k] = l.Attenuation0, att[4 * k + 1] = l.Attenuation1, att[4 * k + 2] = l.Attenuation2;
      att[4 * k + 3] = l.Range;
      spot[4 * k] = std::cos(l.Theta * 0.5f);
      spot[4 * k + 1] = std::cos(l.Phi * 0.5f);
      spot[4 * k + 2] = l.Falloff;
    }
    GLsizei n = GLsizei(count);
    // Each uniform may have been compiled out; GL ignores location -1.
    if (n) {
      a.Uniform4fv(p->lightDif, n, dif);
      a.Uniform4fv(p->lightSpe, n, spe);
      a.Uniform4fv(p->lightAmb, n, amb);
      a.Uniform4fv(p->lightPos, n, pos);
      a.Uniform4fv(p->lightDir, n, dir);
      a.Uniform4fv(p->lightAtt, n, att);
      a.Uniform4fv(p->lightSpot, n, spot);
    }
  }
  if (changed(kDirtyMaterial)) {
    const D3DMATERIAL8& m = st.material;
    a.Uniform4fv(p->matDif, 1, &m.Diffuse.r);
    a.Uniform4fv(p->matAmb, 1, &m.Ambient.r);
    a.Uniform4fv(p->matSpe, 1, &m.Specular.r);
    a.Uniform4fv(p->matEmi, 1, &m.Emissive.r);
    if (p->matPow >= 0) a.Uniform1f(p->matPow, m.Power);
  }
  if (changed(kDirtyRs)) {
    auto color = [&](GLint loc, DWORD c) {
      if (loc >= 0)
        a.Uniform4f(loc, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                    (c >> 24) / 255.0f);
    };
    color(p->ambient, st.rs[D3DRS_AMBIENT]);
    color(p->fogColor, st.rs[D3DRS_FOGCOLOR]);
    color(p->tfactor, st.rs[D3DRS_TEXTUREFACTOR]);
    if (p->fogParams >= 0)
      a.Uniform4f(p->fogParams, D2F(st.rs[D3DRS_FOGSTART]), D2F(st.rs[D3DRS_FOGEND]), D2F(st.rs[D3DRS_FOGDENSITY]), 0);
    if (p->alphaRef >= 0) a.Uniform1f(p->alphaRef, float(st.rs[D3DRS_ALPHAREF] & 0xFF));
  }
  if (changed(kDirtyTss) && (p->bump >= 0 || p->bumpl >= 0)) {
    float bump[32], bumpl[16];
    for (UINT i = 0; i < kMaxStages; ++i) {
      for (int j = 0; j < 4; ++j) bump[4 * i + j] = D2F(st.tss[i][D3DTSS_BUMPENVMAT00 + j]);
      bumpl[2 * i] = D2F(st.tss[i][D3DTSS_BUMPENVLSCALE]);
      bumpl[2 * i + 1] = D2F(st.tss[i][D3DTSS_BUMPENVLOFFSET]);
    }
    if (p->bump >= 0) a.Uniform4fv(p->bump, 8, bump);
    if (p->bumpl >= 0) a.Uniform2fv(p->bumpl, 8, bumpl);
  }
  if (changed(kDirtyPsConst) && p->psc >= 0) a.Uniform4fv(p->psc, 8, &st.psConst[0][0]);
}

GlProgram* GlBackend::ProgramFor() {
  // The key only changes with these groups; unchanged, the program stays.
  static const DirtyGroup keyGroups[] = {kDirtyRs, kDirtyTss, kDirtyLights, kDirtyTextures, kDirtyFvf, kDirtyPs};
  bool same = m_program != nullptr;
  for (DirtyGroup g : keyGroups) same = same && m_keySerials[g] == m_dev->serial(g);
  if (same) return m_program;
  for (DirtyGroup g : keyGroups) m_keySerials[g] = m_dev->serial(g);
  ProgramKey key;
  MakeKey(&key);
  auto it = m_programs.find(key);
  GlProgram* p;
  if (it != m_programs.end()) {
    p = it->second.get();
  } else {
    std::string why;
    p = BuildProgram(key, &why);
    if (!p) {
      Log(EVD3D8_LOG_ERROR, "Draw failed: a generated program does not build: %s", why.c_str());
      m_program = nullptr;
      std::memset(m_keySerials, 0xFF, sizeof m_keySerials);
      return nullptr;
    }
    m_programs[key].reset(p);
  }
  if (p != m_program) {
    m_api->UseProgram(p->name);
    ++m_stateCalls;
    m_program = p;
  }
  return p;
}

HRESULT GlBackend::Draw(const DrawArgs& d) {
  Current();
  const GlApi& a = *m_api;
  const State& st = m_dev->state();
  BindTarget();
  if (m_applied[kDirtyRs] != m_dev->serial(kDirtyRs)) {
    ApplyFixedState();
    m_applied[kDirtyRs] = m_dev->serial(kDirtyRs);
  }
  // A draw with the stencil test on may write any stencil value.
  if (st.rs[D3DRS_STENCILENABLE])
    if (GlSurface* dr = DepthRecord()) dr->stencilKnown = false;
  if (m_applied[kDirtyViewport] != m_dev->serial(kDirtyViewport)) {
    m_applied[kDirtyViewport] = m_dev->serial(kDirtyViewport);
    const D3DVIEWPORT8& vp = st.viewport;
    g_gl11.glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    g_gl11.glDepthRange(vp.MinZ, vp.MaxZ);
    m_stateCalls += 2;
  }
  if (m_applied[kDirtyTss] != m_dev->serial(kDirtyTss)) {
    ApplySamplers();
    m_applied[kDirtyTss] = m_dev->serial(kDirtyTss);
  }
  GlProgram* p = ProgramFor();
  if (!p) return D3DERR_DRIVERINTERNALERROR;
  if (m_applied[kDirtyTextures] != m_dev->serial(kDirtyTextures)) {
    m_applied[kDirtyTextures] = m_dev->serial(kDirtyTextures);
    for (UINT i = 0; i < kMaxStages; ++i) {
      Texture* t = st.textures[i];
      GLuint name = t && t->bd ? static_cast<GlTexture*>(t->bd)->name : 0;
      if (m_boundTex[i] == name) continue;
      m_boundTex[i] = name;
      a.ActiveTexture(GL_TEXTURE0 + i);
      g_gl11.glBindTexture(GL_TEXTURE_2D, name);
      ++m_stateCalls;
    }
    a.ActiveTexture(GL_TEXTURE0);
  }
  UploadUniforms(p);
  if (m_vertexFormat != st.fvf) {
    OwnVertexArray();
    SetupVertexFormat(st.fvf);
    m_vertexFormat = st.fvf;
  }
  GLenum mode = Prim(d.type);
  GLsizei count = GLsizei(d.vertexCount);
  const bool cull = CullsTriangles(d);
  if (d.upVertices) {
    UINT nverts = d.indexed ? d.minIndex + d.numVertices : d.vertexCount;
    size_t vbytes = size_t(nverts) * d.upStride;
    size_t isize = d.upIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
    size_t ibytes = d.indexed ? size_t(d.vertexCount) * isize : 0;
    if (vbytes + ibytes + 2 * d.upStride > m_ringSize / 4)
      return Fail(D3DERR_INVALIDCALL, "DrawPrimitiveUP", "%zu bytes of user data exceed the %zu-byte stream",
                  vbytes + ibytes, m_ringSize / 4);
    size_t ioff = 0;
    if (d.indexed) {
      // The indices first: when no triangle is left there is nothing to copy.
      ioff = RingAlloc(ibytes, 4);
      count = cull ? GLsizei(CullTriangles(d, static_cast<const uint8_t*>(d.upVertices), d.upStride, d.upIndices,
                                           isize == 4, m_ringPtr + ioff))
                   : count;
      if (!cull) std::memcpy(m_ringPtr + ioff, d.upIndices, ibytes);
      if (count == 0) return D3D_OK;
    }
    // The vertices are read from the caller's memory during the draw call,
    // with no copy.
    ClientVertices(st.fvf, d.upVertices, d.upStride);
    const GLint first = 0;
    if (d.indexed) {
      // The index range is known, so GL need not scan the indices for it.
      a.DrawRangeElementsBaseVertex(mode, d.lowIndex, d.highIndex, count,
                                    isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                    reinterpret_cast<const void*>(ioff), first);
    } else {
      g_gl11.glDrawArrays(mode, first, count);
    }
  } else {
    OwnVertexArray();
    const Stream& s = st.streams[0];
    GLuint vb = static_cast<GlBuffer*>(s.vb->bd)->name;
    if (m_boundVertexBuffer != vb || m_boundVertexOffset != 0 || m_boundVertexStride != GLsizei(s.stride)) {
      a.BindVertexBuffer(0, vb, 0, GLsizei(s.stride));
      m_boundVertexBuffer = vb;
      m_boundVertexOffset = 0;
      m_boundVertexStride = GLsizei(s.stride);
    }
    if (d.indexed) {
      bool wide = st.indices->format == D3DFMT_INDEX32;
      GLuint ib = static_cast<GlBuffer*>(st.indices->bd)->name;
      size_t ioff = size_t(d.startIndex) * (wide ? 4 : 2);
      if (cull) {
        // The triangles that may cover a pixel centre go through the ring;
        // the buffers keep a copy of their contents to read them from.
        const size_t ibytes = size_t(d.vertexCount) * (wide ? 4 : 2);
        if (ibytes > m_ringSize / 4)
          return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "%zu bytes of indices exceed the %zu-byte stream",
                      ibytes, m_ringSize / 4);
        ioff = RingAlloc(ibytes, 4);
        const uint8_t* verts = s.vb->mem.data() + size_t(d.baseVertex) * s.stride;
        const uint8_t* ix = st.indices->mem.data() + size_t(d.startIndex) * (wide ? 4 : 2);
        count = GLsizei(CullTriangles(d, verts, s.stride, ix, wide, m_ringPtr + ioff));
        if (count == 0) return D3D_OK;
        ib = m_ring;
      }
      if (m_boundIndexBuffer != ib) {
        a.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
        m_boundIndexBuffer = ib;
      }
      a.DrawRangeElementsBaseVertex(mode, d.lowIndex, d.highIndex, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                    reinterpret_cast<const void*>(ioff), d.baseVertex);
    } else {
      g_gl11.glDrawArrays(mode, GLint(d.startVertex), count);
    }
  }
  // A software rasteriser bins a whole frame before it draws any of it; sent
  // on in parts, the binned triangles are drawn while they are still in the
  // cache.
  m_primitivesUnflushed += cull ? UINT(count) / 3 : d.primCount;
  if (m_primitivesUnflushed >= kFlushPrimitives) {
    m_primitivesUnflushed = 0;
    g_gl11.glFlush();
  }
  return D3D_OK;
}

// ---- pixel shaders -------------------------------------------------------------------

bool GlBackend::CreatePixelShader(PixelShader* ps, std::string*) {
  // Programs are built per draw state; give the shader an id that no later
  // shader reuses, so a cached program never outlives its shader's meaning.
  ps->bd = reinterpret_cast<void*>(uintptr_t(++m_psSerialId));
  return true;
}

void GlBackend::DeletePixelShader(PixelShader* ps) { ps->bd = nullptr; }

}  // namespace evd3d
