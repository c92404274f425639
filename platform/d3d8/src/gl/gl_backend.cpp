// The GL back end's platform, resources, copies, clears and presentation.
#include "gl/gl_backend.h"

#include <algorithm>
#include <cstring>

#include "evplat/d3d8/d3d8_gl.h"

namespace evd3d {

namespace {

bool g_forceDecompress = false;
bool g_drawAllTriangles = false;
bool g_cullSse2Only = false;
GlPresenter* g_presenter = nullptr;
// Devices share the context: the one whose view of the GL state is current.
GlBackend* g_owner = nullptr;

constexpr size_t kRingBytes = 8u << 20;

}  // namespace

bool GlApi::Load(void* (*getProc)(const char*), std::string* why) {
#define EVD3D_GL_LOAD(type, name)                                             \
  name = reinterpret_cast<type>(getProc("gl" #name));                         \
  if (!name) {                                                                \
    *why = "GL has no gl" #name;                                              \
    return false;                                                             \
  }
  EVD3D_GL_FUNCS(EVD3D_GL_LOAD)
#undef EVD3D_GL_LOAD
  const char* ext = nullptr;
  GLint n = 0;
  g_gl11.glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(getProc("glGetStringi"));
  for (GLint i = 0; getStringi && i < n; ++i) {
    ext = reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, GLuint(i)));
    if (ext && std::strcmp(ext, "GL_EXT_texture_compression_s3tc") == 0) s3tc = true;
  }
  g_gl11.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  while (g_gl11.glGetError() != GL_NO_ERROR) {
  }
  return true;
}

GlFormat GlFormatOf(D3DFORMAT f, bool s3tc) {
  GlFormat g;
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      g = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      g.alphaOne = f == D3DFMT_X8R8G8B8;
      break;
    case D3DFMT_R8G8B8:
      g = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
      break;
    case D3DFMT_R5G6B5:
      g = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      g = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      g.alphaOne = f == D3DFMT_X1R5G5B5;
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      g = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      g.alphaOne = f == D3DFMT_X4R4G4B4;
      break;
    case D3DFMT_A8:
      g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      g.alphaOnly = true;
      break;
    case D3DFMT_L8:
      g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      g.luminance = true;
      break;
    case D3DFMT_A8L8:
      g = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
      g.luminance = true;
      break;
    case D3DFMT_V8U8:
      g = {GL_RG8_SNORM, GL_RG, GL_BYTE};
      break;
    case D3DFMT_L6V5U5:
    case D3DFMT_X8L8V8U8:
      g = {GL_RGBA32F, GL_RGBA, GL_FLOAT};
      g.toFloat = true;
      break;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      if (s3tc) {
        g.internal = f == D3DFMT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                     : (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                              : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        g.compressed = true;
      } else {
        g = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      }
      break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32:
      g = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
      break;
    default:
      break;
  }
  return g;
}

// ---- platform ---------------------------------------------------------------------

namespace {

class GlPlatform final : public Platform {
 public:
  bool Start(std::string* why) {
    m_presenter = GetGlPresenter(why);
    if (!m_presenter) return false;
    g_presenter = m_presenter;
    if (!m_presenter->MakeCurrent(nullptr) || !m_api.Load([](const char* n) { return g_presenter->GetProcAddress(n); },
                                                          why))
      return false;
    AdapterInfo a;
    const char* renderer = reinterpret_cast<const char*>(g_gl11.glGetString(GL_RENDERER));
    a.description = std::string("OpenGL: ") + (renderer ? renderer : "unknown renderer");
    a.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
      for (const auto& s : sizes) a.modes.push_back(D3DDISPLAYMODE{s[0], s[1], 60, f});
    m_adapter = a;
    return true;
  }
  const char* Name() const override { return "gl"; }
  UINT AdapterCount() override { return 1; }
  const AdapterInfo& Adapter(UINT) override { return m_adapter; }
  bool DeviceTypeAvailable(D3DDEVTYPE t) override { return t == D3DDEVTYPE_HAL; }
  void Caps(D3DDEVTYPE t, D3DCAPS8* c) override {
    FullCaps(t, c);
    UINT m = std::min<UINT>(kMaxDimension, UINT(std::max(m_api.maxTextureSize, 256)));
    c->MaxTextureWidth = c->MaxTextureHeight = c->MaxTextureAspectRatio = m;
  }
  bool FormatSupported(D3DDEVTYPE, D3DFORMAT f, DWORD) override { return GlFormatOf(f, false).internal != 0; }
  Backend* CreateBackend(Device* d, std::string* why) override {
    if (!m_presenter->MakeCurrent(nullptr)) {
      *why = "the GL context cannot be made current";
      return nullptr;
    }
    return new GlBackend(d, m_presenter, &m_api);
  }

 private:
  GlPresenter* m_presenter = nullptr;
  GlApi m_api;
  AdapterInfo m_adapter;
};

}  // namespace

Platform* CreateGlPlatform(std::string* why) {
  std::unique_ptr<GlPlatform> p(new GlPlatform());
  if (!p->Start(why)) return nullptr;
  return p.release();
}

// ---- the back end -------------------------------------------------------------------------

GlBackend::GlBackend(Device* d, GlPresenter* p, const GlApi* api)
    : m_dev(d),
      m_presenter(p),
      m_api(api),
      m_forceDecompress(g_forceDecompress),
      m_drawAllTriangles(g_drawAllTriangles),
      m_cullAvx(!g_cullSse2Only && CpuHasAvx()) {
  // The heap that the software rasteriser frees into and allocates from
  // every frame is set up for the whole process (evplat/win32/process_heap.h).
  std::memset(m_keySerials, 0xFF, sizeof m_keySerials);
  std::memset(m_applied, 0xFF, sizeof m_applied);
  std::memset(m_shadow, 0xFF, sizeof m_shadow);
  const GlApi& g = *m_api;
  g.GenVertexArrays(1, &m_vao);
  g.BindVertexArray(m_vao);
  g.GenFramebuffers(1, &m_fbo);
  g.GenFramebuffers(1, &m_readFbo);
  g.GenSamplers(kMaxStages, m_samplers);
  g.GenBuffers(1, &m_ring);
  g.BindBuffer(GL_ARRAY_BUFFER, m_ring);
  g.BufferStorage(GL_ARRAY_BUFFER, kRingBytes, nullptr,
                  GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT);
  m_ringPtr = static_cast<uint8_t*>(g.MapBufferRange(
      GL_ARRAY_BUFFER, 0, kRingBytes, GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT));
  m_ringSize = kRingBytes;
  Invalidate();
}

GlBackend::~GlBackend() {
  Current();
  g_owner = nullptr;
  const GlApi& g = *m_api;
  for (auto& kv : m_programs) g.DeleteProgram(kv.second->name);
  for (GLsync& s : m_ringFence)
    if (s) g.DeleteSync(s);
  g.BindBuffer(GL_ARRAY_BUFFER, m_ring);
  g.UnmapBuffer(GL_ARRAY_BUFFER);
  g.DeleteBuffers(1, &m_ring);
  g.DeleteSamplers(kMaxStages, m_samplers);
  g.BindFramebuffer(GL_FRAMEBUFFER, 0);
  g.DeleteFramebuffers(1, &m_fbo);
  g.DeleteFramebuffers(1, &m_readFbo);
  g.BindVertexArray(0);
  g.DeleteVertexArrays(1, &m_vao);
  g_gl11.glFinish();
}

void GlBackend::Current() {
  m_presenter->MakeCurrent(m_window);
  if (g_owner != this) Invalidate();
}

bool GlBackend::MakeCurrent() {
  bool ok = m_presenter->MakeCurrent(m_window);
  g_owner = nullptr;
  return ok;
}

// Forgets every cached GL binding and state, and sets up the context-wide
// state the back end relies on.
void GlBackend::Invalidate() {
  g_owner = this;
  const GlApi& g = *m_api;
  std::memset(m_keySerials, 0xFF, sizeof m_keySerials);
  std::memset(m_applied, 0xFF, sizeof m_applied);
  std::memset(m_shadow, 0xFF, sizeof m_shadow);
  m_program = nullptr;
  m_vertexFormat = 0;
  m_boundVertexBuffer = 0;
  m_boundVertexOffset = -1;
  m_boundVertexStride = 0;
  m_boundIndexBuffer = 0;
  m_onDefaultArrays = false;
  m_arrayBufferZero = false;
  m_defaultIndexRing = false;
  m_defaultFvf = 0;
  m_fboBound = false;
  for (GLuint& b : m_boundTex) b = 0xFFFFFFFFu;
  g.BindVertexArray(m_vao);
  for (UINT i = 0; i < kMaxStages; ++i) g.BindSampler(i, m_samplers[i]);
  g.ActiveTexture(GL_TEXTURE0);
  g.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  g_gl11.glFrontFace(GL_CCW);
  g_gl11.glDisable(GL_SCISSOR_TEST);
  g_gl11.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  g_gl11.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  g_gl11.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  g_gl11.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

// Something bound a texture behind the draw path's back.
void GlBackend::TouchTextures() {
  for (GLuint& b : m_boundTex) b = 0xFFFFFFFFu;
  m_applied[kDirtyTextures] = ~m_dev->serial(kDirtyTextures);
}

bool GlBackend::Configure(const D3DPRESENT_PARAMETERS& pp, std::string* why) {
  m_window = pp.hDeviceWindow;
  if (!m_presenter->MakeCurrent(m_window)) {
    *why = "the GL context cannot be made current";
    return false;
  }
  std::memset(m_applied, 0xFF, sizeof m_applied);
  return true;
}

bool GlBackend::CreateSurface(Surface* s) {
  Current();
  GlSurface* g = new GlSurface();
  g->fmt = GlFormatOf(s->format, false);
  s->bd = g;
  if (s->IsDepth()) {
    m_api->GenRenderbuffers(1, &g->rb);
    m_api->BindRenderbuffer(GL_RENDERBUFFER, g->rb);
    m_api->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(s->width), GLsizei(s->height));
    // The stencil starts known (at 0, which the format leaves open) so that
    // depth clears can take it along; the depth stays as GL made it.
    GLuint tmp = 0;
    m_api->GenFramebuffers(1, &tmp);
    m_api->BindFramebuffer(GL_FRAMEBUFFER, tmp);
    m_api->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g->rb);
    g_gl11.glDrawBuffer(GL_NONE);
    g_gl11.glDisable(GL_SCISSOR_TEST);
    g_gl11.glStencilMask(0xFF);
    g_gl11.glClearStencil(0);
    g_gl11.glClear(GL_STENCIL_BUFFER_BIT);
    m_shadow[2] = -1;  // stencil write mask
    m_api->BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_fboBound = true;
    m_api->DeleteFramebuffers(1, &tmp);
    g->stencilKnown = true;
    g->stencil = 0;
  } else {
    int n = s->kind == Surface::BACKBUFFER ? 2 : 1;
    for (int i = 0; i < n; ++i) {
      GLuint& t = i == 0 ? g->tex : g->front;
      g_gl11.glGenTextures(1, &t);
      g_gl11.glBindTexture(GL_TEXTURE_2D, t);
      g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      g_gl11.glTexImage2D(GL_TEXTURE_2D, 0, GLint(g->fmt.internal), GLsizei(s->width), GLsizei(s->height), 0,
                          g->fmt.format, g->fmt.type, nullptr);
    }
    TouchTextures();
  }
  return g_gl11.glGetError() == GL_NO_ERROR;
}

void GlBackend::DestroySurface(Surface* s) {
  GlSurface* g = static_cast<GlSurface*>(s->bd);
  if (!g) return;
  Current();
  if (g->tex) g_gl11.glDeleteTextures(1, &g->tex);
  if (g->front) g_gl11.glDeleteTextures(1, &g->front);
  if (g->rb) m_api->DeleteRenderbuffers(1, &g->rb);
  delete g;
  s->bd = nullptr;
  TouchTextures();
  std::memset(m_applied, 0xFF, sizeof m_applied);
}

bool GlBackend::CreateTexture(Texture* t) {
  Current();
  GlTexture* g = new GlTexture();
  t->bd = g;
  bool s3tc = UsesS3tc();
  g->fmt = GlFormatOf(t->format, s3tc);
  g->decompress = IsCompressedFormat(t->format) && !s3tc;
  g_gl11.glGenTextures(1, &g->name);
  g_gl11.glBindTexture(GL_TEXTURE_2D, g->name);
  TouchTextures();
  g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t->levels.size() - 1));
  if (g->fmt.alphaOne) g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  if (g->fmt.luminance) {
    g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_RED);
    g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, t->format == D3DFMT_A8L8 ? GL_GREEN : GL_ONE);
  }
  if (g->fmt.alphaOnly) {
    g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
    g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
    g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
    g_gl11.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  }
  if (t->usage & D3DUSAGE_DEPTHSTENCIL) {
    g_gl11.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, GLsizei(t->width), GLsizei(t->height), 0,
                        GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
  } else {
    for (size_t i = 0; i < t->levels.size(); ++i) {
      Surface* s = t->levels[i];
      if (g->fmt.compressed) {
        m_api->CompressedTexImage2D(GL_TEXTURE_2D, GLint(i), g->fmt.internal, GLsizei(s->width), GLsizei(s->height), 0,
                                    GLsizei(s->mem.size()), s->mem.data());
      } else {
        g_gl11.glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(g->fmt.internal), GLsizei(s->width), GLsizei(s->height), 0,
                            g->fmt.format, g->fmt.type, nullptr);
      }
    }
  }
  return g_gl11.glGetError() == GL_NO_ERROR;
}

void GlBackend::DestroyTexture(Texture* t) {
  GlTexture* g = static_cast<GlTexture*>(t->bd);
  if (!g) return;
  Current();
  g_gl11.glDeleteTextures(1, &g->name);
  delete g;
  t->bd = nullptr;
  TouchTextures();
  std::memset(m_applied, 0xFF, sizeof m_applied);
}

void GlBackend::UploadLevel(Texture* t, UINT level, const RECT& r) {
  Current();
  UploadRect(t, level, r);
}

void GlBackend::UploadRect(Texture* t, UINT level, const RECT& r) {
  GlTexture* g = static_cast<GlTexture*>(t->bd);
  if (!g || level >= t->levels.size()) return;
  Surface* s = t->levels[level];
  g_gl11.glBindTexture(GL_TEXTURE_2D, g->name);
  TouchTextures();
  UINT w = UINT(r.right - r.left), h = UINT(r.bottom - r.top);
  if (g->fmt.compressed) {
    // Compressed levels go up whole.
    m_api->CompressedTexImage2D(GL_TEXTURE_2D, GLint(level), g->fmt.internal, GLsizei(s->width), GLsizei(s->height),
                                0, GLsizei(s->mem.size()), s->mem.data());
    return;
  }
  if (g->decompress) {
    std::vector<uint32_t> px(size_t(s->width) * s->height);
    DecompressDxt(t->format, s->width, s->height, s->mem.data(), px.data());
    g_gl11.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    g_gl11.glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(s->width), GLsizei(s->height), GL_BGRA,
                           GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
    return;
  }
  if (g->fmt.toFloat) {
    std::vector<float> px(size_t(w) * h * 4);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        const uint8_t* p = s->Bits(UINT(r.left) + x, UINT(r.top) + y);
        float* o = &px[(size_t(y) * w + x) * 4];
        if (t->format == D3DFMT_X8L8V8U8) {
          o[0] = std::max(-1.0f, int8_t(p[0]) / 127.0f);
          o[1] = std::max(-1.0f, int8_t(p[1]) / 127.0f);
          o[2] = p[2] / 255.0f;
        } else {
          uint16_t v;
          std::memcpy(&v, p, 2);
          int du = int(v & 31), dv = int((v >> 5) & 31);
          du = du >= 16 ? du - 32 : du;
          dv = dv >= 16 ? dv - 32 : dv;
          o[0] = std::max(-1.0f, du / 15.0f);
          o[1] = std::max(-1.0f, dv / 15.0f);
          o[2] = float((v >> 10) & 63) / 63.0f;
        }
        o[3] = 1.0f;
      }
    g_gl11.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    g_gl11.glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, GLsizei(w), GLsizei(h), GL_RGBA, GL_FLOAT,
                           px.data());
    return;
  }
  g_gl11.glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(s->pitch / BytesPerPixel(s->format)));
  g_gl11.glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, GLsizei(w), GLsizei(h), g->fmt.format, g->fmt.type,
                         s->Bits(UINT(r.left), UINT(r.top)));
  g_gl11.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool GlBackend::CreateBuffer(Buffer* b) {
  Current();
  GlBuffer* g = new GlBuffer();
  b->bd = g;
  m_api->GenBuffers(1, &g->name);
  m_api->BindBuffer(GL_COPY_WRITE_BUFFER, g->name);
  m_api->BufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(b->length), b->mem.data(),
                    (b->usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  return g_gl11.glGetError() == GL_NO_ERROR;
}

void GlBackend::DestroyBuffer(Buffer* b) {
  GlBuffer* g = static_cast<GlBuffer*>(b->bd);
  if (!g) return;
  Current();
  if (m_boundVertexBuffer == g->name) m_boundVertexBuffer = 0, m_boundVertexOffset = -1;
  if (m_boundIndexBuffer == g->name) m_boundIndexBuffer = 0;
  for (const GlBuffer::Spare& spare : g->spares) {
    if (m_boundVertexBuffer == spare.name) m_boundVertexBuffer = 0, m_boundVertexOffset = -1;
    if (m_boundIndexBuffer == spare.name) m_boundIndexBuffer = 0;
    if (spare.fence) m_api->DeleteSync(spare.fence);
    m_api->DeleteBuffers(1, &spare.name);
  }
  m_api->DeleteBuffers(1, &g->name);
  delete g;
  b->bd = nullptr;
}

void GlBackend::UploadBuffer(Buffer* b, UINT offset, UINT size, DWORD flags) {
  GlBuffer* g = static_cast<GlBuffer*>(b->bd);
  if (!g) return;
  Current();
  const GlApi& a = *m_api;
  a.BindBuffer(GL_COPY_WRITE_BUFFER, g->name);
  if (flags & D3DLOCK_DISCARD) {
    // The storage the GPU may still read retires with a fence, and one it
    // has finished with takes the locked range: a discard leaves the rest of
    // the buffer undefined. Orphaned instead, every discard would have GL
    // clear or copy the whole buffer (a ring of dynamic streams discards one
    // for each part of a frame).
    GLuint fresh = 0;
    for (size_t i = 0; i < g->spares.size() && !fresh; ++i) {
      const GLenum r = a.ClientWaitSync(g->spares[i].fence, 0, 0);
      if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED) continue;
      fresh = g->spares[i].name;
      a.DeleteSync(g->spares[i].fence);
      g->spares.erase(g->spares.begin() + long(i));
    }
    if (!fresh && g->spares.size() >= kMaxSpareBuffers) {
      // Enough storages in flight: wait for the oldest.
      const GLenum r = a.ClientWaitSync(g->spares[0].fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(1000000000));
      if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) {
        fresh = g->spares[0].name;
        a.DeleteSync(g->spares[0].fence);
        g->spares.erase(g->spares.begin());
      }
    }
    const GLsync fence = a.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) {
      if (fresh) a.DeleteBuffers(1, &fresh);
      a.BufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(b->length), b->mem.data(), GL_STREAM_DRAW);
      return;
    }
    g->spares.push_back({g->name, fence});
    if (!fresh) {
      a.GenBuffers(1, &fresh);
      a.BindBuffer(GL_COPY_WRITE_BUFFER, fresh);
      a.BufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(b->length), nullptr, GL_STREAM_DRAW);
    } else {
      a.BindBuffer(GL_COPY_WRITE_BUFFER, fresh);
    }
    g->name = fresh;
    a.BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), b->mem.data() + offset);
  } else if (flags & D3DLOCK_NOOVERWRITE) {
    // The caller promises not to touch data in flight: write without waiting.
    void* p = a.MapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (p) {
      std::memcpy(p, b->mem.data() + offset, size);
      a.UnmapBuffer(GL_COPY_WRITE_BUFFER);
    } else {
      a.BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), b->mem.data() + offset);
    }
  } else {
    a.BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), b->mem.data() + offset);
  }
}

// ---- surfaces ------------------------------------------------------------------------

GLuint GlBackend::ColorTexOf(Surface* s, GLint* level) {
  *level = 0;
  if (s->kind == Surface::LEVEL && s->container) {
    GlTexture* t = static_cast<GlTexture*>(s->container->bd);
    *level = GLint(s->level);
    return t ? t->name : 0;
  }
  GlSurface* g = static_cast<GlSurface*>(s->bd);
  return g ? g->tex : 0;
}

void GlBackend::BindReadSurface(Surface* s) {
  GLint level = 0;
  GLuint tex = ColorTexOf(s, &level);
  m_api->BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
  m_api->FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, level);
  g_gl11.glReadBuffer(GL_COLOR_ATTACHMENT0);
}

HRESULT GlBackend::ReadSurface(Surface* s, const RECT& r, uint8_t* dst, UINT pitch) {
  if (s->IsDepth()) return Fail(D3DERR_INVALIDCALL, "CopyRects", "depth surfaces cannot be read");
  Current();
  GlFormat f = GlFormatOf(s->format, false);
  BindReadSurface(s);
  g_gl11.glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / BytesPerPixel(s->format)));
  g_gl11.glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, f.format, f.type, dst);
  g_gl11.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  m_api->BindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
  return g_gl11.glGetError() == GL_NO_ERROR ? D3D_OK : Fail(D3DERR_DRIVERINTERNALERROR, "CopyRects", "GL read failed");
}

HRESULT GlBackend::WriteSurface(Surface* s, const RECT& r, const uint8_t* src, UINT pitch) {
  if (s->IsDepth()) return Fail(D3DERR_INVALIDCALL, "CopyRects", "depth surfaces cannot be written");
  Current();
  GLint level = 0;
  GLuint tex = ColorTexOf(s, &level);
  GlFormat f = GlFormatOf(s->format, false);
  g_gl11.glBindTexture(GL_TEXTURE_2D, tex);
  TouchTextures();
  g_gl11.glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / BytesPerPixel(s->format)));
  g_gl11.glTexSubImage2D(GL_TEXTURE_2D, level, r.left, r.top, r.right - r.left, r.bottom - r.top, f.format, f.type,
                         src);
  g_gl11.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return g_gl11.glGetError() == GL_NO_ERROR ? D3D_OK : Fail(D3DERR_DRIVERINTERNALERROR, "CopyRects", "GL write failed");
}

HRESULT GlBackend::CopySurface(Surface* src, const RECT& r, Surface* dst, POINT at) {
  Current();
  BindReadSurface(src);
  GLint level = 0;
  GLuint tex = ColorTexOf(dst, &level);
  GLuint tmp = 0;
  m_api->GenFramebuffers(1, &tmp);
  m_api->BindFramebuffer(GL_DRAW_FRAMEBUFFER, tmp);
  m_api->FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, level);
  g_gl11.glDisable(GL_SCISSOR_TEST);
  LONG w = r.right - r.left, h = r.bottom - r.top;
  m_api->BlitFramebuffer(r.left, r.top, r.right, r.bottom, at.x, at.y, at.x + w, at.y + h, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
  m_api->BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  m_api->DeleteFramebuffers(1, &tmp);
  std::memset(m_applied, 0xFF, sizeof m_applied);
  return g_gl11.glGetError() == GL_NO_ERROR ? D3D_OK : Fail(D3DERR_DRIVERINTERNALERROR, "CopyRects", "GL blit failed");
}

HRESULT GlBackend::ReadFront(UINT w, UINT h, uint8_t* dst, UINT pitch) {
  Current();
  GlSurface* g = static_cast<GlSurface*>(m_dev->backBuffer()->bd);
  m_api->BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
  m_api->FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g->front, 0);
  g_gl11.glReadBuffer(GL_COLOR_ATTACHMENT0);
  g_gl11.glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / 4));
  g_gl11.glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, dst);
  g_gl11.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  m_api->BindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
  // The front of an X8 back buffer reads as opaque.
  if (m_dev->backBuffer()->format != D3DFMT_A8R8G8B8)
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) dst[size_t(y) * pitch + x * 4 + 3] = 0xFF;
  return g_gl11.glGetError() == GL_NO_ERROR ? D3D_OK
                                            : Fail(D3DERR_DRIVERINTERNALERROR, "GetFrontBuffer", "GL read failed");
}

void GlBackend::BindTarget() {
  const GlApi& a = *m_api;
  if (!m_fboBound) {
    a.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_fboBound = true;
  }
  if (m_applied[kDirtyTarget] == m_dev->serial(kDirtyTarget)) return;
  m_applied[kDirtyTarget] = m_dev->serial(kDirtyTarget);
  GLint level = 0;
  GLuint tex = ColorTexOf(m_dev->renderTarget(), &level);
  a.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, level);
  Surface* ds = m_dev->depthStencil();
  if (ds && ds->kind == Surface::LEVEL) {
    GlTexture* t = static_cast<GlTexture*>(ds->container->bd);
    a.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, t ? t->name : 0, 0);
  } else {
    GlSurface* g = ds ? static_cast<GlSurface*>(ds->bd) : nullptr;
    a.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    a.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g ? g->rb : 0);
  }
  g_gl11.glDrawBuffer(GL_COLOR_ATTACHMENT0);
  // Depth and stencil tests depend on whether a depth surface is bound.
  m_applied[kDirtyRs] = ~m_dev->serial(kDirtyRs);
  m_applied[kDirtyViewport] = ~m_dev->serial(kDirtyViewport);
}

GlSurface* GlBackend::DepthRecord() const {
  Surface* ds = m_dev->depthStencil();
  return ds && ds->kind != Surface::LEVEL ? static_cast<GlSurface*>(ds->bd) : nullptr;
}

HRESULT GlBackend::Clear(DWORD n, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  Current();
  BindTarget();
  const D3DVIEWPORT8& vp = m_dev->state().viewport;
  GlSurface* dr = DepthRecord();
  if ((flags & D3DCLEAR_ZBUFFER) && !(flags & D3DCLEAR_STENCIL) && dr && dr->stencilKnown) {
    // Clearing the stencil to what it holds everywhere changes nothing.
    flags |= D3DCLEAR_STENCIL;
    stencil = dr->stencil;
  }
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    bits |= GL_COLOR_BUFFER_BIT;
    g_gl11.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g_gl11.glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                        (color >> 24) / 255.0f);
    m_shadow[0] = -1;  // colour mask
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    bits |= GL_DEPTH_BUFFER_BIT;
    g_gl11.glDepthMask(GL_TRUE);
    g_gl11.glClearDepth(z);
    m_shadow[1] = -1;  // depth mask
  }
  if (flags & D3DCLEAR_STENCIL) {
    bits |= GL_STENCIL_BUFFER_BIT;
    g_gl11.glStencilMask(0xFF);
    g_gl11.glClearStencil(GLint(stencil & 0xFF));
    m_shadow[2] = -1;  // stencil write mask
  }
  g_gl11.glEnable(GL_SCISSOR_TEST);
  UINT count = n ? n : 1;
  bool whole = false;  // some rectangle covered the whole depth surface
  Surface* ds = m_dev->depthStencil();
  for (UINT i = 0; i < count; ++i) {
    LONG x1 = LONG(vp.X), y1 = LONG(vp.Y), x2 = LONG(vp.X + vp.Width), y2 = LONG(vp.Y + vp.Height);
    if (n) {
      x1 = std::max(x1, rects[i].x1);
      y1 = std::max(y1, rects[i].y1);
      x2 = std::min(x2, rects[i].x2);
      y2 = std::min(y2, rects[i].y2);
    }
    if (x2 <= x1 || y2 <= y1) continue;
    whole = whole || (ds && x1 <= 0 && y1 <= 0 && x2 >= LONG(ds->width) && y2 >= LONG(ds->height));
    g_gl11.glScissor(x1, y1, x2 - x1, y2 - y1);
    g_gl11.glClear(bits);
  }
  g_gl11.glDisable(GL_SCISSOR_TEST);
  if (dr && (flags & D3DCLEAR_STENCIL)) {
    const uint8_t v = uint8_t(stencil & 0xFF);
    dr->stencilKnown = whole || (dr->stencilKnown && dr->stencil == v);
    dr->stencil = v;
  }
  m_applied[kDirtyRs] = ~m_dev->serial(kDirtyRs);
  return g_gl11.glGetError() == GL_NO_ERROR ? D3D_OK : Fail(D3DERR_DRIVERINTERNALERROR, "Clear", "GL clear failed");
}

HRESULT GlBackend::Present(HWND window) {
  Current();
  Surface* bb = m_dev->backBuffer();
  GlSurface* g = static_cast<GlSurface*>(bb->bd);
  if (m_presenter->HasWindowFramebuffer(window)) {
    int w = int(bb->width), h = int(bb->height);
    m_presenter->DrawableSize(window, &w, &h);
    m_api->BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    m_api->FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g->tex, 0);
    m_api->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    g_gl11.glDisable(GL_SCISSOR_TEST);
    // Our rows run top-down; the window's run bottom-up.
    m_api->BlitFramebuffer(0, 0, GLint(bb->width), GLint(bb->height), 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    m_presenter->SwapBuffers(window);
  } else {
    g_gl11.glFlush();
  }
  std::swap(g->tex, g->front);
  if (m_dev->renderTarget() == bb) m_applied[kDirtyTarget] = ~m_dev->serial(kDirtyTarget);
  m_api->BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  return D3D_OK;
}

UINT GlBackend::AvailableTextureMem() { return 512u << 20; }

unsigned GlBackend::TakeError() {
  Current();
  unsigned first = 0;
  for (GLenum e = g_gl11.glGetError(); e != GL_NO_ERROR; e = g_gl11.glGetError())
    if (!first) first = e;
  return first;
}

}  // namespace evd3d

// ---- test access -----------------------------------------------------------------------------

namespace {
evd3d::GlBackend* GlOf(IDirect3DDevice8* d) {
  if (!d) return nullptr;
  auto* dev = static_cast<evd3d::Device*>(d);
  return dynamic_cast<evd3d::GlBackend*>(dev->backend());
}
}  // namespace

bool EvD3D8GlMakeCurrent(IDirect3DDevice8* d) {
  evd3d::GlBackend* b = GlOf(d);
  return b && b->MakeCurrent();
}

void* EvD3D8GlGetProcAddress(const char* name) {
  return evd3d::g_presenter && name ? evd3d::g_presenter->GetProcAddress(name) : nullptr;
}

unsigned EvD3D8GlTakeError(IDirect3DDevice8* d) {
  evd3d::GlBackend* b = GlOf(d);
  return b ? b->TakeError() : 0;
}

bool EvD3D8GlUsesS3tc(IDirect3DDevice8* d) {
  evd3d::GlBackend* b = GlOf(d);
  return b && b->UsesS3tc();
}

void EvD3D8GlForceDxtDecompression(bool force) { evd3d::g_forceDecompress = force; }

UINT EvD3D8GlProgramCount(IDirect3DDevice8* d) {
  evd3d::GlBackend* b = GlOf(d);
  return b ? b->ProgramCount() : 0;
}

unsigned long long EvD3D8GlStateCallCount(IDirect3DDevice8* d) {
  evd3d::GlBackend* b = GlOf(d);
  return b ? b->StateCalls() : 0;
}

void EvD3D8GlDrawAllTriangles(bool all) { evd3d::g_drawAllTriangles = all; }

void EvD3D8GlCullWithSse2Only(bool only) { evd3d::g_cullSse2Only = only; }

bool EvD3D8GlCullsWithAvx(IDirect3DDevice8* d) {
  evd3d::GlBackend* b = GlOf(d);
  return b && b->CullsWithAvx();
}

unsigned long long EvD3D8GlCulledTriangleCount(IDirect3DDevice8* d) {
  evd3d::GlBackend* b = GlOf(d);
  return b ? b->TrianglesCulled() : 0;
}
