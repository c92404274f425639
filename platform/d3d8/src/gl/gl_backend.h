// The "gl" back end: Direct3D 8 drawing on an OpenGL compatibility context.
// Rendering goes into framebuffer objects whose row 0 is the top row, as in
// Direct3D; Present flips the back and front colour buffers and blits the
// back one to a window when there is one. Fixed-function work and ps.1.x
// shaders become generated GLSL programs, cached by a hashed state key.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3d8_device.h"
#include "gl/gl_api.h"
#include "gl/gl_present.h"

namespace evd3d {

struct GlFormat {
  GLenum internal = 0, format = 0, type = 0;
  bool compressed = false;
  bool toFloat = false;  // bump formats go up as float RGBA
  bool alphaOne = false;  // X formats read alpha as 1
  bool luminance = false;  // L8 and A8L8: red replicated
  bool alphaOnly = false;
};

struct GlTexture {
  GLuint name = 0;
  GlFormat fmt;
  bool decompress = false;
};

struct GlSurface {
  GLuint tex = 0;    // colour surfaces
  GLuint front = 0;  // the back buffer's front half
  GLuint rb = 0;     // depth surfaces
  GlFormat fmt;
  // A depth surface whose every stencil value is `stencil`: a depth clear
  // clears the stencil to it too, which changes nothing and takes the
  // rasteriser's whole-value clear instead of a masked one.
  bool stencilKnown = false;
  uint8_t stencil = 0;
};

struct GlBuffer {
  GLuint name = 0;
  // Storages a discard retired, each with the fence of the last work that
  // may read it.
  struct Spare {
    GLuint name;
    GLsync fence;
  };
  std::vector<Spare> spares;
};

// Everything the generated program depends on; zero-filled before use so
// that padding hashes the same.
struct ProgramKey {
  uint32_t fvf;
  uint32_t psId;
  uint8_t lighting, specular, localViewer, normalize, colorVertex, diffSrc, specSrc, ambSrc, emisSrc;
  uint8_t fog, fogVertexMode, fogTableMode, rangeFog, flat, alphaFunc, lightCount;
  uint8_t lightType[8];
  struct Stage {
    uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3], resultArg, bound, set, gen, count, projected;
  } stage[kMaxStages];
};

struct GlProgram {
  GLuint name = 0;
  uint32_t seen[kDirtyGroups];
  GLint wvp = -1, wv = -1, nm = -1, vp = -1, pix = -1;
  GLint lightDif = -1, lightSpe = -1, lightAmb = -1, lightPos = -1, lightDir = -1, lightAtt = -1, lightSpot = -1;
  GLint matDif = -1, matAmb = -1, matSpe = -1, matEmi = -1, matPow = -1, ambient = -1;
  GLint fogColor = -1, fogParams = -1, tfactor = -1, alphaRef = -1;
  GLint texm = -1, bump = -1, bumpl = -1, psc = -1;
};

class GlBackend final : public Backend {
 public:
  GlBackend(Device* d, GlPresenter* p, const GlApi* api);
  ~GlBackend() override;

  bool Configure(const D3DPRESENT_PARAMETERS& pp, std::string* why) override;
  bool GpuSurfaces() const override { return true; }
  bool CreateSurface(Surface* s) override;
  bool CreateTexture(Texture* t) override;
  bool CreateBuffer(Buffer* b) override;
  void DestroySurface(Surface* s) override;
  void DestroyTexture(Texture* t) override;
  void DestroyBuffer(Buffer* b) override;
  void UploadLevel(Texture* t, UINT level, const RECT& r) override;
  void UploadBuffer(Buffer* b, UINT offset, UINT size, DWORD lockFlags) override;
  HRESULT ReadSurface(Surface* s, const RECT& r, uint8_t* dst, UINT pitch) override;
  HRESULT WriteSurface(Surface* s, const RECT& r, const uint8_t* src, UINT pitch) override;
  HRESULT CopySurface(Surface* src, const RECT& r, Surface* dst, POINT at) override;
  HRESULT ReadFront(UINT w, UINT h, uint8_t* dst, UINT pitch) override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Draw(const DrawArgs& a) override;
  HRESULT Present(HWND window) override;
  bool CreatePixelShader(PixelShader* ps, std::string* why) override;
  void DeletePixelShader(PixelShader* ps) override;
  UINT AvailableTextureMem() override;

  // Test access.
  // Makes the context current for a caller that changes GL state itself;
  // the next call of the layer takes nothing for granted.
  bool MakeCurrent();
  unsigned TakeError();
  UINT ProgramCount() const { return UINT(m_programs.size()); }
  unsigned long long StateCalls() const { return m_stateCalls; }
  unsigned long long TrianglesCulled() const { return m_trianglesCulled; }
  bool CullsWithAvx() const { return m_cullAvx; }
  bool UsesS3tc() const { return m_api->s3tc && !m_forceDecompress; }

 private:
  // gl_backend.cpp
  void Current();
  void Invalidate();
  GLuint ColorTexOf(Surface* s, GLint* level);
  void BindTarget();
  void BindReadSurface(Surface* s);
  void UploadRect(Texture* t, UINT level, const RECT& r);
  void TouchTextures();
  // The bound depth surface's record, when it is a depth surface of its own.
  GlSurface* DepthRecord() const;
  // gl_draw.cpp
  void ApplyFixedState();
  void ApplySamplers();
  void SetupVertexFormat(DWORD fvf);
  // User-pointer draws: the attributes of `fvf` from the caller's memory at
  // `vertices`, on the default vertex array object.
  void ClientVertices(DWORD fvf, const void* vertices, UINT stride);
  // Buffer draws: back on the back end's own vertex array object.
  void OwnVertexArray();
  void UploadUniforms(GlProgram* p);
  GlProgram* ProgramFor();
  size_t RingAlloc(size_t bytes, size_t align);
  // gl_cull.cpp: whether the draw's triangles are tested for a pixel centre,
  // and the test: the indices of the triangles that may cover one go to
  // `out` (room for all of them); the number of indices kept.
  bool CullsTriangles(const DrawArgs& d) const;
  UINT CullTriangles(const DrawArgs& d, const uint8_t* vertices, UINT stride, const void* indices, bool wide,
                     void* out);
  void Enable(GLenum cap, bool on, int slot);
  // gl_program.cpp
  void MakeKey(ProgramKey* k);
  GlProgram* BuildProgram(const ProgramKey& k, std::string* why);

  struct KeyHash {
    size_t operator()(const ProgramKey& k) const;
  };
  struct KeyEq {
    bool operator()(const ProgramKey& a, const ProgramKey& b) const;
  };

  Device* m_dev;
  GlPresenter* m_presenter;
  const GlApi* m_api;
  HWND m_window = nullptr;
  bool m_forceDecompress;
  bool m_fboBound = false;
  GLuint m_vao = 0, m_fbo = 0, m_readFbo = 0, m_samplers[kMaxStages] = {};
  // Dynamic vertex and index data of user-pointer draws.
  GLuint m_ring = 0;
  uint8_t* m_ringPtr = nullptr;
  size_t m_ringSize = 0, m_ringHead = 0;
  GLsync m_ringFence[4] = {};
  size_t m_ringQuarter = 0;
  std::unordered_map<ProgramKey, std::unique_ptr<GlProgram>, KeyHash, KeyEq> m_programs;
  GlProgram* m_program = nullptr;
  uint32_t m_keySerials[kDirtyGroups];  // serials the current program was chosen for
  uint32_t m_applied[kDirtyGroups];     // serials the GL state was brought to
  DWORD m_vertexFormat = 0;
  GLuint m_boundVertexBuffer = 0;
  GLintptr m_boundVertexOffset = -1;
  GLsizei m_boundVertexStride = 0;
  GLuint m_boundIndexBuffer = 0;
  // User-pointer draws read their vertices from the caller's memory, which
  // GL reads during the draw call; GL takes such arrays only on the default
  // vertex array object, whose state is tracked apart.
  bool m_onDefaultArrays = false;
  bool m_arrayBufferZero = false;
  bool m_defaultIndexRing = false;
  DWORD m_defaultFvf = 0;
  GLuint m_boundTex[kMaxStages] = {};
  // Shadow of GL state, so unchanged Direct3D values cost no GL call.
  bool m_enabled[8] = {};
  int m_shadow[32];
  unsigned long long m_stateCalls = 0;
  // Primitives drawn since the last flush; a flush follows every
  // kFlushPrimitives of them.
  static constexpr UINT kFlushPrimitives = 8192;
  // Retired storages a discarded buffer keeps before it waits for one.
  static constexpr size_t kMaxSpareBuffers = 4;
  UINT m_primitivesUnflushed = 0;
  uint32_t m_psSerialId = 0;
  // Triangles that cover no pixel centre are left out of draws of at least
  // kCullMinTriangles (gl_cull.cpp); tests can have every one drawn.
  static constexpr UINT kCullMinTriangles = 16;
  bool m_drawAllTriangles;
  // Eight triangles a test step (AVX) where the processor has it; tests can
  // have four (SSE2) on any processor.
  bool m_cullAvx;
  unsigned long long m_trianglesCulled = 0;
  std::vector<float> m_cullXy;
  // World x view and world x view x projection, made again only when a
  // transform changed since (the uniforms and the pixel-centre test share them).
  void Transforms(const float** wv, const float** wvp);
  bool m_wvpKnown = false;
  uint32_t m_wvpSerial = 0;
  float m_wv[16] = {}, m_wvp[16] = {};
  // Stage states behind each sampler object's parameters.
  static constexpr UINT kSamplerStates = 8;
  DWORD m_sampler[kMaxStages][kSamplerStates] = {};
  bool m_samplerKnown = false;
};

// gl_cull.cpp: whether the processor (and the system) runs AVX code.
bool CpuHasAvx();
// gl_cull.cpp: world x view and world x view x projection of the state, as
// row-vector matrices.
void WorldViewProjection(const State& st, float wv[16], float wvp[16]);
// gl_dxt.cpp: one DXT level to A8R8G8B8 rows, top row first.
void DecompressDxt(D3DFORMAT f, UINT w, UINT h, const uint8_t* src, uint32_t* dst);
// gl_backend.cpp: the GL format of a Direct3D format.
GlFormat GlFormatOf(D3DFORMAT f, bool s3tc);

}  // namespace evd3d
