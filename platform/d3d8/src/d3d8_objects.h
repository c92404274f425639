// The front end's objects: the Direct3D object, the device with its state
// shadow, and the resources. Back ends see them through d3d8_backend.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d3d8_internal.h"

namespace evd3d {

class Backend;
class Platform;
class Device;
class Texture;

constexpr UINT kMaxStages = 8;
constexpr UINT kMaxStreams = 16;
constexpr UINT kMaxLights = 8;        // lights enabled at once
constexpr UINT kMaxLightIndex = 4096;  // light slots a caller may set
constexpr UINT kRenderStates = 256;
constexpr UINT kStageStates = 32;
constexpr UINT kPsConstants = 8;
constexpr UINT kMaxDimension = 4096;
constexpr UINT kMaxBufferBytes = 64u << 20;
// Transform slots: world, view, projection, then the eight texture matrices.
enum { kWorld = 0, kView = 1, kProjection = 2, kTexture0 = 3, kTransforms = 11 };

// Objects made by the layer and still alive.
extern UINT g_liveObjects;
int NextObjectId();

// Something that lives on a device and may carry back-end data.
struct Tracked {
  Device* dev = nullptr;
  Tracked* prev = nullptr;
  Tracked* next = nullptr;
  void* bd = nullptr;  // the back end's own record
  int id = 0;
  bool defaultPool = false;
  virtual ~Tracked() = default;
  // The device goes away first: forget it.
  virtual void Orphan() { dev = nullptr; }
};

class Surface final : public IDirect3DSurface8, public Tracked {
 public:
  enum Kind { LEVEL, RENDERTARGET, DEPTHSTENCIL, IMAGE, BACKBUFFER, AUTODEPTH };
  Surface(Device* d, Kind kind, D3DFORMAT fmt, UINT w, UINT h, bool gpu);
  ~Surface() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  bool IsColorTarget() const;  // may be bound as a render target
  bool IsDepth() const;
  void Reallocate(D3DFORMAT f, UINT w, UINT h);
  uint8_t* Bits(UINT x, UINT y) { return mem.data() + SurfaceRows(format, y) * pitch + SurfacePitch(format, x); }

  Kind kind;
  D3DFORMAT format;
  UINT width, height;
  UINT pitch = 0;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_DEFAULT;
  bool gpu;  // pixels live in the back end, not in `mem`
  bool lockable = true;
  std::vector<uint8_t> mem;
  Texture* container = nullptr;
  UINT level = 0;
  bool locked = false;
  RECT lockRect{};
  DWORD lockFlags = 0;
  ULONG ref = 1;
  ULONG internalRefs = 0;  // references the device itself holds
};

class Texture final : public IDirect3DTexture8, public Tracked {
 public:
  Texture(Device* d, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool, bool gpu);
  ~Texture() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  DWORD SetPriority(DWORD p) override;
  DWORD GetPriority() override { return priority; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return lod; }
  DWORD GetLevelCount() override { return DWORD(levels.size()); }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;
  HRESULT AddDirtyRect(const RECT* pDirtyRect) override;
  void Orphan() override;

  UINT width, height;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  std::vector<Surface*> levels;
  DWORD priority = 0, lod = 0;
  ULONG ref = 1;
};

class Buffer : public Tracked {
 public:
  Buffer(Device* d, UINT length, DWORD usage, D3DPOOL pool, bool index, D3DFORMAT fmt, DWORD fvf);
  HRESULT DoLock(const char* method, UINT offset, UINT size, BYTE** ppbData, DWORD flags);
  HRESULT DoUnlock(const char* method);

  UINT length;
  DWORD usage;
  D3DPOOL pool;
  bool index;
  D3DFORMAT format;  // index size for index buffers
  DWORD fvf;
  std::vector<uint8_t> mem;  // always holds the whole buffer, so reads are correct
  bool locked = false;
  UINT lockOffset = 0, lockSize = 0;
  DWORD lockFlags = 0;
  DWORD priority = 0;
  ULONG ref = 1;
};

class VertexBuffer final : public IDirect3DVertexBuffer8, public Buffer {
 public:
  VertexBuffer(Device* d, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~VertexBuffer() override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  DWORD SetPriority(DWORD p) override;
  DWORD GetPriority() override { return priority; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;
};

class IndexBuffer final : public IDirect3DIndexBuffer8, public Buffer {
 public:
  IndexBuffer(Device* d, UINT length, DWORD usage, D3DFORMAT fmt, D3DPOOL pool);
  ~IndexBuffer() override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  DWORD SetPriority(DWORD p) override;
  DWORD GetPriority() override { return priority; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
};

// A checked ps.1.x program, ready for a back end to translate.
struct PsParam {
  int type = 0;  // D3DSPR_*
  int num = 0;
  DWORD mask = 0xF;      // destination write mask (bits x, y, z, w)
  DWORD swizzle = 0xE4;  // source swizzle, two bits per component
  int mod = 0;           // source modifier (D3DSPSM_* >> shift)
  bool sat = false;      // destination saturate
  int shift = 0;         // destination shift: -3..3 (d8..x8)
};
struct PsInstr {
  int op = 0;
  PsParam dst;
  PsParam src[3];
  int srcCount = 0;
  float def[4] = {0, 0, 0, 0};
};
struct PixelShader {
  DWORD version = 0;
  std::vector<PsInstr> code;
  std::vector<DWORD> tokens;
  void* bd = nullptr;
};
// Checks a token stream; on failure the reason is in *why.
bool ParsePixelShader(const DWORD* tokens, PixelShader* out, std::string* why);

struct LightSlot {
  D3DLIGHT8 light{};
  bool set = false;
  bool enabled = false;
};

struct Stream {
  VertexBuffer* vb = nullptr;
  UINT stride = 0;
};

// Everything a state block may hold.
struct State {
  DWORD rs[kRenderStates];
  DWORD tss[kMaxStages][kStageStates];
  D3DMATRIX transform[kTransforms];
  std::vector<LightSlot> lights;
  D3DMATERIAL8 material;
  D3DVIEWPORT8 viewport;
  Texture* textures[kMaxStages];
  Stream streams[kMaxStreams];
  IndexBuffer* indices;
  UINT baseVertex;
  DWORD fvf;
  DWORD ps;
  float psConst[kPsConstants][4];
};

// Which parts of a State a state block holds.
struct StateMask {
  bool rs[kRenderStates] = {};
  bool tss[kMaxStages][kStageStates] = {};
  bool transform[kTransforms] = {};
  std::vector<bool> lightSet, lightEnable;
  bool material = false, viewport = false;
  bool textures[kMaxStages] = {};
  bool streams[kMaxStreams] = {};
  bool indices = false, fvf = false, ps = false;
  bool psConst[kPsConstants] = {};
};

struct StateBlock {
  State state{};
  StateMask mask;
};

// Serial numbers bumped when a group of state changes; back ends compare them
// with what they applied last.
enum DirtyGroup {
  kDirtyRs,
  kDirtyTss,
  kDirtyTransform,
  kDirtyLights,
  kDirtyMaterial,
  kDirtyViewport,
  kDirtyTextures,
  kDirtyStreams,
  kDirtyFvf,
  kDirtyPs,
  kDirtyPsConst,
  kDirtyTarget,
  kDirtyGroups
};

}  // namespace evd3d
