// Surfaces, textures and vertex and index buffers of the front end. Pixels and
// vertices a caller may lock live in memory here; the back end mirrors them.
#include <cstring>

#include "d3d8_device.h"

namespace evd3d {

namespace {

bool CheckLockRect(const Surface* s, const RECT* r, RECT* out) {
  if (!r) {
    *out = RECT{0, 0, LONG(s->width), LONG(s->height)};
    return true;
  }
  if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom || UINT(r->right) > s->width ||
      UINT(r->bottom) > s->height)
    return false;
  if (IsCompressedFormat(s->format) && ((r->left | r->top) & 3)) return false;
  *out = *r;
  return true;
}

}  // namespace

// ---- surfaces -------------------------------------------------------------------

Surface::Surface(Device* d, Kind k, D3DFORMAT fmt, UINT w, UINT h, bool g)
    : kind(k), format(fmt), width(w), height(h), gpu(g) {
  dev = d;
  id = NextObjectId();
  ++g_liveObjects;
  defaultPool = (k == RENDERTARGET || k == DEPTHSTENCIL);
  Reallocate(fmt, w, h);
  // Levels belong to their texture, which the device tracks.
  if (k != LEVEL && dev) dev->Track(this);
}

Surface::~Surface() {
  if (dev && kind != LEVEL) {
    dev->backend()->DestroySurface(this);
    dev->Untrack(this);
  }
  --g_liveObjects;
}

void Surface::Reallocate(D3DFORMAT f, UINT w, UINT h) {
  format = f;
  width = w;
  height = h;
  pitch = SurfacePitch(f, w);
  if (!gpu) {
    mem.assign(size_t(pitch) * SurfaceRows(f, h), 0);
  } else {
    mem.clear();
  }
}

bool Surface::IsColorTarget() const {
  if (kind == BACKBUFFER || kind == RENDERTARGET) return true;
  return kind == LEVEL && container && (container->usage & D3DUSAGE_RENDERTARGET);
}

bool Surface::IsDepth() const {
  if (kind == DEPTHSTENCIL || kind == AUTODEPTH) return true;
  return kind == LEVEL && container && (container->usage & D3DUSAGE_DEPTHSTENCIL);
}

ULONG Surface::AddRef() {
  if (container) return container->AddRef();
  return ++ref;
}

ULONG Surface::Release() {
  if (container) return container->Release();
  if (ref == 0) return 0;
  if (dev && ref <= internalRefs) {
    Log(EVD3D8_LOG_ERROR, "Release failed: the device still holds surf#%d; one release too many", id);
    return ref;
  }
  ULONG r = --ref;
  if (r == 0) delete this;
  return r;
}

HRESULT Surface::GetDevice(IDirect3DDevice8** pp) {
  if (!pp || !dev) return Fail(D3DERR_INVALIDCALL, "GetDevice", "null argument or device gone");
  dev->AddRef();
  *pp = dev;
  return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* p) {
  if (!p) return Fail(D3DERR_INVALIDCALL, "GetDesc", "null argument");
  p->Format = format;
  p->Type = D3DRTYPE_SURFACE;
  p->Usage = usage;
  p->Pool = pool;
  p->Size = pitch * SurfaceRows(format, height);
  p->MultiSampleType = D3DMULTISAMPLE_NONE;
  p->Width = width;
  p->Height = height;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* r, DWORD flags) {
  CallScope cs_(dev && dev->recording(), "LockRect");
  if (cs_.on) cs_.Args("%s, %s, %u", ObjName("surf", this).c_str(), r ? "rect" : "null", flags);
  if (cs_.Injected()) return cs_.Done(cs_.injected);
  RECT lr;
  if (!out || !dev || locked || IsDepth() || (gpu && !lockable) || !CheckLockRect(this, r, &lr) ||
      (kind == BACKBUFFER && !lockable))
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "LockRect", "surf#%d cannot be locked%s", id,
                         locked ? " twice" : (r ? " at that rectangle" : "")));
  if (gpu) {
    // A lockable render target: read it into memory for the lock.
    mem.assign(size_t(pitch) * SurfaceRows(format, height), 0);
    HRESULT hr = dev->backend()->ReadSurface(this, lr, mem.data() + SurfaceRows(format, lr.top) * pitch +
                                                           SurfacePitch(format, lr.left), pitch);
    if (FAILED(hr)) return cs_.Done(hr);
  }
  locked = true;
  lockRect = lr;
  lockFlags = flags;
  out->Pitch = INT(pitch);
  out->pBits = Bits(UINT(lr.left), UINT(lr.top));
  return cs_.Done(D3D_OK);
}

HRESULT Surface::UnlockRect() {
  CallScope cs_(dev && dev->recording(), "UnlockRect");
  if (cs_.on) cs_.Args("%s", ObjName("surf", this).c_str());
  if (!locked || !dev) return cs_.Done(Fail(D3DERR_INVALIDCALL, "UnlockRect", "surf#%d is not locked", id));
  locked = false;
  if (!(lockFlags & D3DLOCK_READONLY)) {
    if (gpu) {
      dev->backend()->WriteSurface(this, lockRect, Bits(UINT(lockRect.left), UINT(lockRect.top)), pitch);
    } else if (container && !(lockFlags & D3DLOCK_NO_DIRTY_UPDATE)) {
      dev->backend()->UploadLevel(container, level, lockRect);
    }
  }
  if (gpu) mem.clear();
  return cs_.Done(D3D_OK);
}

// ---- textures -------------------------------------------------------------------

Texture::Texture(Device* d, UINT w, UINT h, UINT n, DWORD u, D3DFORMAT f, D3DPOOL p, bool gpu)
    : width(w), height(h), usage(u), format(f), pool(p) {
  dev = d;
  id = NextObjectId();
  ++g_liveObjects;
  defaultPool = p == D3DPOOL_DEFAULT;
  Surface::Kind kind = Surface::LEVEL;
  for (UINT i = 0; i < n; ++i) {
    UINT lw = w >> i ? w >> i : 1, lh = h >> i ? h >> i : 1;
    Surface* s = new Surface(d, kind, f, lw, lh, gpu);
    s->container = this;
    s->level = i;
    s->usage = u;
    s->pool = p;
    s->defaultPool = false;
    s->lockable = !(u & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL));
    levels.push_back(s);
  }
  dev->Track(this);
}

Texture::~Texture() {
  if (dev) {
    dev->backend()->DestroyTexture(this);
    dev->Untrack(this);
  }
  for (Surface* s : levels) {
    s->container = nullptr;
    s->dev = nullptr;
    delete s;
  }
  --g_liveObjects;
}

void Texture::Orphan() {
  dev = nullptr;
  for (Surface* s : levels) s->dev = nullptr;
}

ULONG Texture::AddRef() { return ++ref; }

ULONG Texture::Release() {
  if (ref == 0) return 0;
  ULONG r = --ref;
  if (r == 0) delete this;
  return r;
}

HRESULT Texture::GetDevice(IDirect3DDevice8** pp) {
  if (!pp || !dev) return Fail(D3DERR_INVALIDCALL, "GetDevice", "null argument or device gone");
  dev->AddRef();
  *pp = dev;
  return D3D_OK;
}

DWORD Texture::SetPriority(DWORD p) {
  DWORD old = priority;
  priority = p;
  return old;
}

DWORD Texture::SetLOD(DWORD l) {
  DWORD old = lod;
  lod = l < levels.size() ? l : DWORD(levels.size() - 1);
  return old;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* p) {
  if (level >= levels.size() || !p) return Fail(D3DERR_INVALIDCALL, "GetLevelDesc", "tex#%d level %u", id, level);
  return levels[level]->GetDesc(p);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** pp) {
  CallScope cs_(dev && dev->recording(), "GetSurfaceLevel");
  if (cs_.on) cs_.Args("%s, %u", ObjName("tex", this).c_str(), level);
  if (level >= levels.size() || !pp)
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "GetSurfaceLevel", "tex#%d level %u", id, level));
  AddRef();
  *pp = levels[level];
  return cs_.Done(D3D_OK);
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* r, DWORD flags) {
  if (level >= levels.size()) {
    CallScope cs_(dev && dev->recording(), "LockRect");
    if (cs_.on) cs_.Args("%s, %u", ObjName("tex", this).c_str(), level);
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "LockRect", "tex#%d has no level %u", id, level));
  }
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
    return Fail(D3DERR_INVALIDCALL, "LockRect", "tex#%d is a render target or depth texture", id);
  return levels[level]->LockRect(out, r, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels.size()) return Fail(D3DERR_INVALIDCALL, "UnlockRect", "tex#%d has no level %u", id, level);
  return levels[level]->UnlockRect();
}

HRESULT Texture::AddDirtyRect(const RECT*) { return D3D_OK; }

// ---- buffers -------------------------------------------------------------------

Buffer::Buffer(Device* d, UINT len, DWORD u, D3DPOOL p, bool idx, D3DFORMAT fmt, DWORD f)
    : length(len), usage(u), pool(p), index(idx), format(fmt), fvf(f), mem(len, 0) {
  dev = d;
  id = NextObjectId();
  ++g_liveObjects;
  defaultPool = p == D3DPOOL_DEFAULT;
  dev->Track(this);
}

HRESULT Buffer::DoLock(const char* method, UINT offset, UINT size, BYTE** pp, DWORD flags) {
  CallScope cs_(dev && dev->recording(), method);
  if (cs_.on) cs_.Args("%s, %u, %u, %u", ObjName(index ? "ib" : "vb", this).c_str(), offset, size, flags);
  if (cs_.Injected()) return cs_.Done(cs_.injected);
  if (size == 0 && offset == 0) size = length;
  // Static buffers take no-overwrite locks too (the engine's mesh streams
  // append that way); a discard of a static buffer is a plain lock.
  if (!(usage & D3DUSAGE_DYNAMIC)) flags &= ~D3DLOCK_DISCARD;
  if (!pp || !dev || locked || offset > length || size > length - offset || size == 0 ||
      ((flags & D3DLOCK_DISCARD) && (flags & D3DLOCK_NOOVERWRITE)))
    return cs_.Done(Fail(D3DERR_INVALIDCALL, method, "%s#%d of %u bytes: lock of %u at %u with flags 0x%X%s",
                         index ? "ib" : "vb", id, length, size, offset, flags, locked ? " while locked" : ""));
  locked = true;
  lockOffset = offset;
  lockSize = size;
  lockFlags = flags;
  *pp = mem.data() + offset;
  return cs_.Done(D3D_OK);
}

HRESULT Buffer::DoUnlock(const char* method) {
  CallScope cs_(dev && dev->recording(), method);
  if (cs_.on) cs_.Args("%s", ObjName(index ? "ib" : "vb", this).c_str());
  if (!locked || !dev)
    return cs_.Done(Fail(D3DERR_INVALIDCALL, method, "%s#%d is not locked", index ? "ib" : "vb", id));
  locked = false;
  if (!(lockFlags & D3DLOCK_READONLY)) dev->backend()->UploadBuffer(this, lockOffset, lockSize, lockFlags);
  return cs_.Done(D3D_OK);
}

VertexBuffer::VertexBuffer(Device* d, UINT len, DWORD u, DWORD f, D3DPOOL p)
    : Buffer(d, len, u, p, false, D3DFMT_VERTEXDATA, f) {}

VertexBuffer::~VertexBuffer() {
  if (dev) {
    dev->backend()->DestroyBuffer(this);
    dev->Untrack(this);
  }
  --g_liveObjects;
}

ULONG VertexBuffer::AddRef() { return ++ref; }
ULONG VertexBuffer::Release() {
  if (ref == 0) return 0;
  ULONG r = --ref;
  if (r == 0) delete this;
  return r;
}
HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** pp) {
  if (!pp || !dev) return Fail(D3DERR_INVALIDCALL, "GetDevice", "null argument or device gone");
  dev->AddRef();
  *pp = dev;
  return D3D_OK;
}
DWORD VertexBuffer::SetPriority(DWORD p) {
  DWORD old = priority;
  priority = p;
  return old;
}
HRESULT VertexBuffer::Lock(UINT o, UINT s, BYTE** pp, DWORD f) { return DoLock("Lock", o, s, pp, f); }
HRESULT VertexBuffer::Unlock() { return DoUnlock("Unlock"); }
HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* p) {
  if (!p) return Fail(D3DERR_INVALIDCALL, "GetDesc", "null argument");
  p->Format = D3DFMT_VERTEXDATA;
  p->Type = D3DRTYPE_VERTEXBUFFER;
  p->Usage = usage;
  p->Pool = pool;
  p->Size = length;
  p->FVF = fvf;
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* d, UINT len, DWORD u, D3DFORMAT f, D3DPOOL p) : Buffer(d, len, u, p, true, f, 0) {}

IndexBuffer::~IndexBuffer() {
  if (dev) {
    dev->backend()->DestroyBuffer(this);
    dev->Untrack(this);
  }
  --g_liveObjects;
}

ULONG IndexBuffer::AddRef() { return ++ref; }
ULONG IndexBuffer::Release() {
  if (ref == 0) return 0;
  ULONG r = --ref;
  if (r == 0) delete this;
  return r;
}
HRESULT IndexBuffer::GetDevice(IDirect3DDevice8** pp) {
  if (!pp || !dev) return Fail(D3DERR_INVALIDCALL, "GetDevice", "null argument or device gone");
  dev->AddRef();
  *pp = dev;
  return D3D_OK;
}
DWORD IndexBuffer::SetPriority(DWORD p) {
  DWORD old = priority;
  priority = p;
  return old;
}
HRESULT IndexBuffer::Lock(UINT o, UINT s, BYTE** pp, DWORD f) { return DoLock("Lock", o, s, pp, f); }
HRESULT IndexBuffer::Unlock() { return DoUnlock("Unlock"); }
HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* p) {
  if (!p) return Fail(D3DERR_INVALIDCALL, "GetDesc", "null argument");
  p->Format = format;
  p->Type = D3DRTYPE_INDEXBUFFER;
  p->Usage = usage;
  p->Pool = pool;
  p->Size = length;
  return D3D_OK;
}

}  // namespace evd3d
