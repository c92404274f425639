// The device: lifetime, presentation, reset and device loss, resources,
// render targets and copies. States live in d3d8_state.cpp, draws in
// d3d8_draw.cpp.
#include <algorithm>
#include <cstring>

#include "d3d8_device.h"
#include "evplat/win32/user_null.h"

namespace evd3d {

std::string ObjName(const char* kind, const Tracked* t) {
  if (!t) return "null";
  return std::string(kind) + "#" + std::to_string(t->id);
}

Device::Device(D3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior)
    : m_d3d(d3d),
      m_platform(d3d->platform()),
      m_rec(d3d->platform()->Recording()),
      m_id(NextObjectId()),
      m_adapter(adapter),
      m_type(type),
      m_focus(focus),
      m_behavior(behavior) {
  ++g_liveObjects;
  m_d3d->AddRef();
  m_list.prev = m_list.next = &m_list;
  m_platform->Caps(type, &m_caps);
  m_caps.AdapterOrdinal = adapter;
}

Device::~Device() {
  RecordForget(this);
  m_d3d->Release();
  --g_liveObjects;
}

HRESULT Device::Init(const D3DPRESENT_PARAMETERS& ppIn) {
  D3DPRESENT_PARAMETERS pp = ppIn;
  const AdapterInfo& a = m_platform->Adapter(m_adapter);
  if (pp.BackBufferFormat == D3DFMT_UNKNOWN && pp.Windowed) pp.BackBufferFormat = a.desktop.Format;
  if (pp.BackBufferWidth == 0) pp.BackBufferWidth = pp.Windowed ? 640 : a.desktop.Width;
  if (pp.BackBufferHeight == 0) pp.BackBufferHeight = pp.Windowed ? 480 : a.desktop.Height;
  if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
  if (pp.BackBufferWidth > kMaxDimension || pp.BackBufferHeight > kMaxDimension || pp.BackBufferCount > 3 ||
      !IsKnownColorFormat(pp.BackBufferFormat) || IsCompressedFormat(pp.BackBufferFormat) ||
      pp.MultiSampleType != D3DMULTISAMPLE_NONE || pp.SwapEffect < D3DSWAPEFFECT_DISCARD ||
      pp.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC ||
      (pp.EnableAutoDepthStencil && !IsDepthFormat(pp.AutoDepthStencilFormat)))
    return Fail(D3DERR_INVALIDCALL, "CreateDevice", "presentation parameters %ux%u %s, depth %s, multisample %d",
                pp.BackBufferWidth, pp.BackBufferHeight, FormatName(pp.BackBufferFormat),
                FormatName(pp.AutoDepthStencilFormat), int(pp.MultiSampleType));
  if (!pp.Windowed) {
    bool listed = false;
    for (const D3DDISPLAYMODE& m : a.modes)
      listed |= m.Width == pp.BackBufferWidth && m.Height == pp.BackBufferHeight && m.Format == pp.BackBufferFormat;
    if (!listed)
      return Fail(D3DERR_INVALIDCALL, "CreateDevice", "full-screen mode %ux%u %s is not offered", pp.BackBufferWidth,
                  pp.BackBufferHeight, FormatName(pp.BackBufferFormat));
  }
  m_pp = pp;
  if (m_behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) m_caps.DevCaps &= ~D3DDEVCAPS_PUREDEVICE;
  std::string why;
  m_backend.reset(m_platform->CreateBackend(this, &why));
  if (!m_backend || !m_backend->Configure(m_pp, &why))
    return Fail(D3DERR_NOTAVAILABLE, "CreateDevice", "back end %s: %s", m_platform->Name(), why.c_str());
  HRESULT hr = CreateSwapSurfaces();
  if (FAILED(hr)) return hr;
  ResetState();
  return D3D_OK;
}

HRESULT Device::CreateSwapSurfaces() {
  bool gpu = m_backend->GpuSurfaces();
  if (!m_backBuffer) {
    m_backBuffer = new Surface(this, Surface::BACKBUFFER, m_pp.BackBufferFormat, m_pp.BackBufferWidth,
                               m_pp.BackBufferHeight, gpu);
    m_backBuffer->usage = D3DUSAGE_RENDERTARGET;
    m_backBuffer->lockable = (m_pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    m_backBuffer->internalRefs = 1;
  } else {
    m_backend->DestroySurface(m_backBuffer);
    m_backBuffer->Reallocate(m_pp.BackBufferFormat, m_pp.BackBufferWidth, m_pp.BackBufferHeight);
  }
  if (!m_backend->CreateSurface(m_backBuffer))
    return Fail(D3DERR_OUTOFVIDEOMEMORY, "CreateDevice", "back buffer %ux%u", m_pp.BackBufferWidth,
                m_pp.BackBufferHeight);
  if (m_autoDepth) {
    m_backend->DestroySurface(m_autoDepth);
    if (!m_pp.EnableAutoDepthStencil) {
      if (m_ds == m_autoDepth) {
        DropSurface(m_ds);
        m_ds = nullptr;
      }
      Untrack(m_autoDepth);
      m_autoDepth->Orphan();
      m_autoDepth->Release();
      m_autoDepth = nullptr;
    }
  }
  if (m_pp.EnableAutoDepthStencil) {
    if (!m_autoDepth) {
      m_autoDepth = new Surface(this, Surface::AUTODEPTH, m_pp.AutoDepthStencilFormat, m_pp.BackBufferWidth,
                                m_pp.BackBufferHeight, gpu);
      m_autoDepth->usage = D3DUSAGE_DEPTHSTENCIL;
      m_autoDepth->internalRefs = 1;
    } else {
      m_autoDepth->Reallocate(m_pp.AutoDepthStencilFormat, m_pp.BackBufferWidth, m_pp.BackBufferHeight);
    }
    if (!m_backend->CreateSurface(m_autoDepth))
      return Fail(D3DERR_OUTOFVIDEOMEMORY, "CreateDevice", "depth buffer %s", FormatName(m_pp.AutoDepthStencilFormat));
  }
  // The back buffer and the automatic depth buffer are the targets again.
  DropSurface(m_rt);
  DropSurface(m_ds);
  m_rt = m_backBuffer;
  HoldSurface(m_rt);
  m_ds = m_autoDepth;
  HoldSurface(m_ds);
  Bump(kDirtyTarget);
  return D3D_OK;
}

void Device::HoldSurface(Surface* s) {
  if (!s) return;
  s->AddRef();
  if (!s->container) ++s->internalRefs;
}

void Device::DropSurface(Surface* s) {
  if (!s) return;
  if (!s->container && s->internalRefs) --s->internalRefs;
  s->Release();
}

ULONG Device::AddRef() { return ++m_ref; }

ULONG Device::Release() {
  if (m_ref == 0) return 0;
  ULONG r = --m_ref;
  if (r == 0) {
    Shutdown();
    delete this;
  }
  return r;
}

void Device::Shutdown() {
  m_shuttingDown = true;
  if (m_recordingBlock) {
    ReleaseStateRefs(m_recordingBlock->state);
    delete m_recordingBlock;
    m_recordingBlock = nullptr;
  }
  for (auto& b : m_blocks)
    if (b) ReleaseStateRefs(b->state);
  m_blocks.clear();
  ReleaseStateRefs(m_st);
  DropSurface(m_rt);
  DropSurface(m_ds);
  m_rt = m_ds = nullptr;
  for (auto& ps : m_shaders)
    if (ps && m_backend) m_backend->DeletePixelShader(ps.get());
  m_shaders.clear();
  for (Surface* s : {m_backBuffer, m_autoDepth}) {
    if (!s) continue;
    if (s->ref > 1) Log(EVD3D8_LOG_WARNING, "device released while its %s is still referenced",
                        s->kind == Surface::BACKBUFFER ? "back buffer" : "depth buffer");
    if (m_backend) m_backend->DestroySurface(s);
    Untrack(s);
    s->internalRefs = 0;
    s->Orphan();
    s->Release();
  }
  m_backBuffer = m_autoDepth = nullptr;
  int leaked = 0;
  while (m_list.next != &m_list) {
    Tracked* t = m_list.next;
    if (m_backend) {
      if (auto* s = dynamic_cast<Surface*>(t)) m_backend->DestroySurface(s);
      else if (auto* tx = dynamic_cast<Texture*>(t)) m_backend->DestroyTexture(tx);
      else if (auto* b = dynamic_cast<Buffer*>(t)) m_backend->DestroyBuffer(b);
    }
    Untrack(t);
    t->Orphan();
    ++leaked;
  }
  if (leaked) Log(EVD3D8_LOG_WARNING, "device released with %d objects still alive", leaked);
  m_backend.reset();
}

void Device::Track(Tracked* t) {
  t->prev = m_list.prev;
  t->next = &m_list;
  m_list.prev->next = t;
  m_list.prev = t;
}

void Device::Untrack(Tracked* t) {
  if (!t->prev) return;
  t->prev->next = t->next;
  t->next->prev = t->prev;
  t->prev = t->next = nullptr;
}

bool Device::Lost() const {
  bool canReset = false;
  return m_rec && RecordLost(this, &canReset);
}

HRESULT Device::TestCooperativeLevel() {
  EVD3D_BEGIN("TestCooperativeLevel", "%s", "");
  bool canReset = false;
  if (m_rec && RecordLost(this, &canReset)) EVD3D_RET(canReset ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST);
  EVD3D_RET(D3D_OK);
}

UINT Device::GetAvailableTextureMem() { return m_backend ? m_backend->AvailableTextureMem() : 0; }

HRESULT Device::GetDirect3D(IDirect3D8** pp) {
  if (!pp) return Fail(D3DERR_INVALIDCALL, "GetDirect3D", "null argument");
  m_d3d->AddRef();
  *pp = m_d3d;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* p) {
  if (!p) return Fail(D3DERR_INVALIDCALL, "GetDeviceCaps", "null argument");
  *p = m_caps;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* p) {
  if (!p) return Fail(D3DERR_INVALIDCALL, "GetDisplayMode", "null argument");
  if (m_pp.Windowed) {
    *p = m_platform->Adapter(m_adapter).desktop;
  } else {
    p->Width = m_pp.BackBufferWidth;
    p->Height = m_pp.BackBufferHeight;
    p->RefreshRate = m_pp.FullScreen_RefreshRateInHz;
    p->Format = m_pp.BackBufferFormat;
  }
  return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return Fail(D3DERR_INVALIDCALL, "GetCreationParameters", "null argument");
  p->AdapterOrdinal = m_adapter;
  p->DeviceType = m_type;
  p->hFocusWindow = m_focus;
  p->BehaviorFlags = m_behavior;
  return D3D_OK;
}

HRESULT Device::SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* bmp) {
  EVD3D_BEGIN("SetCursorProperties", "%u, %u, %s", x, y, ObjName("surf", AsSurface(bmp)).c_str());
  Surface* s = AsSurface(bmp);
  if (!s || s->gpu || s->format != D3DFMT_A8R8G8B8 || s->width > 64 || s->height > 64 || x >= s->width ||
      y >= s->height)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetCursorProperties",
                   "the cursor must be an A8R8G8B8 memory surface of at most 64x64 with the hot spot inside"));
  m_cursor.width = s->width;
  m_cursor.height = s->height;
  m_cursor.hotX = x;
  m_cursor.hotY = y;
  m_cursor.pixels.resize(size_t(s->width) * s->height);
  for (UINT r = 0; r < s->height; ++r)
    std::memcpy(&m_cursor.pixels[size_t(r) * s->width], s->Bits(0, r), size_t(s->width) * 4);
  EVD3D_RET(D3D_OK);
}

void Device::SetCursorPosition(int X, int Y, DWORD Flags) {
  CallScope cs_(m_rec, "SetCursorPosition");
  if (cs_.on) cs_.Args("%d, %d, %u", X, Y, Flags);
  m_cursor.x = X;
  m_cursor.y = Y;
  cs_.Done(D3D_OK);
}

BOOL Device::ShowCursor(BOOL bShow) {
  CallScope cs_(m_rec, "ShowCursor");
  if (cs_.on) cs_.Args("%d", bShow);
  BOOL was = m_cursor.visible;
  m_cursor.visible = bShow != 0;
  cs_.Done(D3D_OK);
  return was;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  EVD3D_BEGIN("Reset", "%ux%u, %d, %s", pp ? pp->BackBufferWidth : 0, pp ? pp->BackBufferHeight : 0,
              pp ? int(pp->BackBufferFormat) : 0, pp && pp->Windowed ? "windowed" : "full screen");
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "Reset", "null presentation parameters"));
  bool canReset = true;
  if (m_rec && RecordLost(this, &canReset) && !canReset) EVD3D_RET(D3DERR_DEVICELOST);
  if (m_inScene) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "Reset", "called inside BeginScene/EndScene"));
  int alive = 0;
  for (Tracked* t = m_list.next; t != &m_list; t = t->next) alive += t->defaultPool ? 1 : 0;
  if (alive) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "Reset", "%d default-pool resources are still alive", alive));
  D3DPRESENT_PARAMETERS np = *pp;
  const AdapterInfo& a = m_platform->Adapter(m_adapter);
  if (np.BackBufferFormat == D3DFMT_UNKNOWN && np.Windowed) np.BackBufferFormat = a.desktop.Format;
  if (np.BackBufferWidth == 0) np.BackBufferWidth = m_pp.BackBufferWidth;
  if (np.BackBufferHeight == 0) np.BackBufferHeight = m_pp.BackBufferHeight;
  if (np.BackBufferCount == 0) np.BackBufferCount = 1;
  if (np.BackBufferWidth > kMaxDimension || np.BackBufferHeight > kMaxDimension ||
      !IsKnownColorFormat(np.BackBufferFormat) || IsCompressedFormat(np.BackBufferFormat) ||
      np.MultiSampleType != D3DMULTISAMPLE_NONE ||
      (np.EnableAutoDepthStencil && !IsDepthFormat(np.AutoDepthStencilFormat)))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "Reset", "presentation parameters %ux%u %s", np.BackBufferWidth,
                   np.BackBufferHeight, FormatName(np.BackBufferFormat)));
  m_pp = np;
  std::string why;
  if (!m_backend->Configure(m_pp, &why)) EVD3D_RET(Fail(D3DERR_NOTAVAILABLE, "Reset", "%s", why.c_str()));
  HRESULT hr = CreateSwapSurfaces();
  if (FAILED(hr)) EVD3D_RET(hr);
  ResetState();
  if (m_rec) RecordResetDone(this);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::Present(const RECT* src, const RECT* dst, HWND wnd, const void*) {
  EVD3D_BEGIN("Present", "%s, %s", src ? "rect" : "null", dst ? "rect" : "null");
  bool canReset = false;
  if (m_rec && RecordLost(this, &canReset)) EVD3D_RET(D3DERR_DEVICELOST);
  if (m_inScene) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "Present", "called inside BeginScene/EndScene"));
  const HWND window = wnd ? wnd : (m_pp.hDeviceWindow ? m_pp.hDeviceWindow : m_focus);
  const HRESULT hr = m_backend->Present(window);
  if (SUCCEEDED(hr)) EvPlatNullPresented(window);
  EVD3D_RET(hr);
}

HRESULT Device::GetBackBuffer(UINT n, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** pp) {
  EVD3D_BEGIN("GetBackBuffer", "%u, %d", n, int(type));
  if (!pp || n >= m_pp.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "GetBackBuffer", "back buffer %u", n));
  // All back buffers of the chain are one surface here: only the front is kept apart.
  m_backBuffer->AddRef();
  *pp = m_backBuffer;
  EVD3D_RET(D3D_OK);
}

// ---- resources ------------------------------------------------------------------

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool,
                              IDirect3DTexture8** pp) {
  EVD3D_BEGIN("CreateTexture", "%u, %u, %u, %u, %d, %d", w, h, levels, usage, int(fmt), int(pool));
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateTexture", "null argument"));
  *pp = nullptr;
  if (w == 0 || h == 0 || w > m_caps.MaxTextureWidth || h > m_caps.MaxTextureHeight)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateTexture", "size %ux%u", w, h));
  bool rt = usage & D3DUSAGE_RENDERTARGET, ds = usage & D3DUSAGE_DEPTHSTENCIL;
  if (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateTexture", "usage 0x%X", usage));
  if (pool > D3DPOOL_SYSTEMMEM || ((rt || ds || (usage & D3DUSAGE_DYNAMIC)) && pool != D3DPOOL_DEFAULT))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateTexture", "pool %d for usage 0x%X", int(pool), usage));
  if (ds ? !IsDepthFormat(fmt) : !IsKnownColorFormat(fmt))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateTexture", "format %s", FormatName(fmt)));
  if (rt && (IsCompressedFormat(fmt) || BytesPerPixel(fmt) < 2 || fmt == D3DFMT_R8G8B8))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateTexture", "render target format %s", FormatName(fmt)));
  if (!m_platform->FormatSupported(m_type, fmt, usage))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateTexture", "format %s is not supported", FormatName(fmt)));
  UINT full = 1;
  for (UINT s = std::max(w, h); s > 1; s >>= 1) ++full;
  if (levels == 0 || levels > full) levels = full;
  if ((rt || ds) && levels != 1) levels = 1;
  bool gpu = m_backend->GpuSurfaces() && (rt || ds);
  Texture* t = new Texture(this, w, h, levels, usage, fmt, pool, gpu);
  if (!m_backend->CreateTexture(t)) {
    t->Release();
    EVD3D_RET(Fail(D3DERR_OUTOFVIDEOMEMORY, "CreateTexture", "%ux%u %s", w, h, FormatName(fmt)));
  }
  *pp = t;
  if (cs_.on) cs_.Args("%u, %u, %u, %u, %d, %d -> %s", w, h, levels, usage, int(fmt), int(pool),
                       ObjName("tex", t).c_str());
  EVD3D_RET(D3D_OK);
}

HRESULT Device::CreateVertexBuffer(UINT len, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** pp) {
  EVD3D_BEGIN("CreateVertexBuffer", "%u, %u, %u, %d", len, usage, fvf, int(pool));
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateVertexBuffer", "null argument"));
  *pp = nullptr;
  if (len == 0 || len > kMaxBufferBytes || pool > D3DPOOL_SYSTEMMEM ||
      (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS |
                 D3DUSAGE_DYNAMIC | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES)) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) || (fvf && !IsSupportedFvf(fvf)))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateVertexBuffer", "length %u usage 0x%X fvf 0x%X pool %d", len, usage, fvf,
                   int(pool)));
  VertexBuffer* vb = new VertexBuffer(this, len, usage, fvf, pool);
  if (!m_backend->CreateBuffer(vb)) {
    vb->Release();
    EVD3D_RET(Fail(D3DERR_OUTOFVIDEOMEMORY, "CreateVertexBuffer", "%u bytes", len));
  }
  *pp = vb;
  if (cs_.on) cs_.Args("%u, %u, %u, %d -> %s", len, usage, fvf, int(pool), ObjName("vb", vb).c_str());
  EVD3D_RET(D3D_OK);
}

HRESULT Device::CreateIndexBuffer(UINT len, DWORD usage, D3DFORMAT fmt, D3DPOOL pool, IDirect3DIndexBuffer8** pp) {
  EVD3D_BEGIN("CreateIndexBuffer", "%u, %u, %d, %d", len, usage, int(fmt), int(pool));
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateIndexBuffer", "null argument"));
  *pp = nullptr;
  if (len == 0 || len > kMaxBufferBytes || pool > D3DPOOL_SYSTEMMEM ||
      (fmt != D3DFMT_INDEX16 && fmt != D3DFMT_INDEX32) ||
      (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS |
                 D3DUSAGE_DYNAMIC | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES)) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateIndexBuffer", "length %u usage 0x%X format %s pool %d", len, usage,
                   FormatName(fmt), int(pool)));
  IndexBuffer* ib = new IndexBuffer(this, len, usage, fmt, pool);
  if (!m_backend->CreateBuffer(ib)) {
    ib->Release();
    EVD3D_RET(Fail(D3DERR_OUTOFVIDEOMEMORY, "CreateIndexBuffer", "%u bytes", len));
  }
  *pp = ib;
  if (cs_.on) cs_.Args("%u, %u, %d, %d -> %s", len, usage, int(fmt), int(pool), ObjName("ib", ib).c_str());
  EVD3D_RET(D3D_OK);
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT fmt, D3DMULTISAMPLE_TYPE ms, BOOL lockable,
                                   IDirect3DSurface8** pp) {
  EVD3D_BEGIN("CreateRenderTarget", "%u, %u, %d, %d, %d", w, h, int(fmt), int(ms), lockable);
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateRenderTarget", "null argument"));
  *pp = nullptr;
  if (w == 0 || h == 0 || w > kMaxDimension || h > kMaxDimension || ms != D3DMULTISAMPLE_NONE ||
      !IsKnownColorFormat(fmt) || IsCompressedFormat(fmt) || BytesPerPixel(fmt) < 2 || fmt == D3DFMT_R8G8B8)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateRenderTarget", "%ux%u %s", w, h, FormatName(fmt)));
  Surface* s = new Surface(this, Surface::RENDERTARGET, fmt, w, h, m_backend->GpuSurfaces());
  s->usage = D3DUSAGE_RENDERTARGET;
  s->lockable = lockable != 0;
  if (!m_backend->CreateSurface(s)) {
    s->Release();
    EVD3D_RET(Fail(D3DERR_OUTOFVIDEOMEMORY, "CreateRenderTarget", "%ux%u", w, h));
  }
  *pp = s;
  EVD3D_RET(D3D_OK);
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT fmt, D3DMULTISAMPLE_TYPE ms,
                                          IDirect3DSurface8** pp) {
  EVD3D_BEGIN("CreateDepthStencilSurface", "%u, %u, %d, %d", w, h, int(fmt), int(ms));
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateDepthStencilSurface", "null argument"));
  *pp = nullptr;
  if (w == 0 || h == 0 || w > kMaxDimension || h > kMaxDimension || ms != D3DMULTISAMPLE_NONE ||
      !IsDepthFormat(fmt))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateDepthStencilSurface", "%ux%u %s", w, h, FormatName(fmt)));
  Surface* s = new Surface(this, Surface::DEPTHSTENCIL, fmt, w, h, m_backend->GpuSurfaces());
  s->usage = D3DUSAGE_DEPTHSTENCIL;
  s->lockable = false;
  if (!m_backend->CreateSurface(s)) {
    s->Release();
    EVD3D_RET(Fail(D3DERR_OUTOFVIDEOMEMORY, "CreateDepthStencilSurface", "%ux%u", w, h));
  }
  *pp = s;
  EVD3D_RET(D3D_OK);
}

HRESULT Device::CreateImageSurface(UINT w, UINT h, D3DFORMAT fmt, IDirect3DSurface8** pp) {
  EVD3D_BEGIN("CreateImageSurface", "%u, %u, %d", w, h, int(fmt));
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateImageSurface", "null argument"));
  *pp = nullptr;
  if (w == 0 || h == 0 || w > kMaxDimension || h > kMaxDimension || !IsKnownColorFormat(fmt))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateImageSurface", "%ux%u %s", w, h, FormatName(fmt)));
  Surface* s = new Surface(this, Surface::IMAGE, fmt, w, h, false);
  s->pool = D3DPOOL_SYSTEMMEM;
  s->defaultPool = false;
  *pp = s;
  if (cs_.on) cs_.Args("%u, %u, %d -> %s", w, h, int(fmt), ObjName("surf", s).c_str());
  EVD3D_RET(D3D_OK);
}

static bool RectInside(const RECT& r, UINT w, UINT h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && UINT(r.right) <= w &&
         UINT(r.bottom) <= h;
}

HRESULT Device::CopyRects(IDirect3DSurface8* pSrc, const RECT* rects, UINT n, IDirect3DSurface8* pDst,
                          const POINT* points) {
  Surface* src = AsSurface(pSrc);
  Surface* dst = AsSurface(pDst);
  EVD3D_BEGIN("CopyRects", "%s, %u, %s", ObjName("surf", src).c_str(), n, ObjName("surf", dst).c_str());
  if (!src || !dst || src == dst || src->format != dst->format || (n && !rects) || n > 4096 ||
      src->IsDepth() || dst->IsDepth() || src->locked || dst->locked || !src->dev || !dst->dev)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CopyRects", "surfaces %s to %s of %s and %s", ObjName("surf", src).c_str(),
                   ObjName("surf", dst).c_str(), FormatName(src ? src->format : D3DFMT_UNKNOWN),
                   FormatName(dst ? dst->format : D3DFMT_UNKNOWN)));
  RECT whole{0, 0, LONG(src->width), LONG(src->height)};
  UINT count = n ? n : 1;
  const RECT* list = n ? rects : &whole;
  // Check everything first, so that a bad rectangle copies nothing.
  for (UINT i = 0; i < count; ++i) {
    RECT r = list[i];
    POINT p = points ? points[i] : POINT{r.left, r.top};
    RECT d{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    bool blocks = IsCompressedFormat(src->format) && ((r.left | r.top | p.x | p.y) & 3);
    if (!RectInside(r, src->width, src->height) || !RectInside(d, dst->width, dst->height) || blocks)
      EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CopyRects", "rectangle %u (%d,%d)-(%d,%d) to (%d,%d) does not fit", i,
                     int(r.left), int(r.top), int(r.right), int(r.bottom), int(p.x), int(p.y)));
  }
  for (UINT i = 0; i < count; ++i) {
    RECT r = list[i];
    POINT p = points ? points[i] : POINT{r.left, r.top};
    RECT d{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    HRESULT hr = D3D_OK;
    if (src->gpu && dst->gpu) {
      hr = m_backend->CopySurface(src, r, dst, p);
    } else if (src->gpu) {
      hr = m_backend->ReadSurface(src, r, dst->Bits(UINT(p.x), UINT(p.y)), dst->pitch);
    } else if (dst->gpu) {
      hr = m_backend->WriteSurface(dst, d, src->Bits(UINT(r.left), UINT(r.top)), src->pitch);
    } else {
      UINT bytes = SurfacePitch(src->format, UINT(r.right - r.left));
      UINT rows = SurfaceRows(src->format, UINT(r.bottom - r.top));
      for (UINT y = 0; y < rows; ++y)
        std::memcpy(dst->Bits(UINT(p.x), UINT(p.y)) + size_t(y) * dst->pitch,
                    src->Bits(UINT(r.left), UINT(r.top)) + size_t(y) * src->pitch, bytes);
    }
    if (FAILED(hr)) EVD3D_RET(hr);
    if (!dst->gpu && dst->container) m_backend->UploadLevel(dst->container, dst->level, d);
  }
  EVD3D_RET(D3D_OK);
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* pSrc, IDirect3DBaseTexture8* pDst) {
  Texture* s = pSrc ? AsTexture(pSrc) : nullptr;
  Texture* d = pDst ? AsTexture(pDst) : nullptr;
  EVD3D_BEGIN("UpdateTexture", "%s, %s", ObjName("tex", s).c_str(), ObjName("tex", d).c_str());
  if (!s || !d || s->pool != D3DPOOL_SYSTEMMEM || d->pool != D3DPOOL_DEFAULT || s->format != d->format ||
      s->width != d->width || s->height != d->height || d->levels.size() > s->levels.size() || d->levels[0]->gpu)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "UpdateTexture", "needs a system-memory source and a default-pool "
                                                        "destination of the same size and format"));
  for (size_t i = 0; i < d->levels.size(); ++i) {
    d->levels[i]->mem = s->levels[i]->mem;
    m_backend->UploadLevel(d, UINT(i), RECT{0, 0, LONG(d->levels[i]->width), LONG(d->levels[i]->height)});
  }
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetFrontBuffer(IDirect3DSurface8* pDst) {
  Surface* d = AsSurface(pDst);
  EVD3D_BEGIN("GetFrontBuffer", "%s", ObjName("surf", d).c_str());
  if (!d || d->gpu || d->format != D3DFMT_A8R8G8B8 || d->width < m_pp.BackBufferWidth ||
      d->height < m_pp.BackBufferHeight || d->locked)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "GetFrontBuffer", "needs an unlocked A8R8G8B8 memory surface of at least %ux%u",
                   m_pp.BackBufferWidth, m_pp.BackBufferHeight));
  EVD3D_RET(m_backend->ReadFront(m_pp.BackBufferWidth, m_pp.BackBufferHeight, d->Bits(0, 0), d->pitch));
}

HRESULT Device::SetRenderTarget(IDirect3DSurface8* pRT, IDirect3DSurface8* pDS) {
  Surface* rt = AsSurface(pRT);
  Surface* ds = AsSurface(pDS);
  EVD3D_BEGIN("SetRenderTarget", "%s, %s", ObjName("surf", rt).c_str(), ObjName("surf", ds).c_str());
  if (rt && (!rt->IsColorTarget() || !rt->dev))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetRenderTarget", "%s is not a render target", ObjName("surf", rt).c_str()));
  Surface* colour = rt ? rt : m_rt;
  if (ds && (!ds->IsDepth() || !ds->dev || ds->width < colour->width || ds->height < colour->height))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetRenderTarget", "%s is no depth surface at least as large as the target",
                   ObjName("surf", ds).c_str()));
  HoldSurface(colour);
  HoldSurface(ds);
  DropSurface(m_rt);
  DropSurface(m_ds);
  m_rt = colour;
  m_ds = ds;
  Bump(kDirtyTarget);
  // A new target brings a viewport that covers it.
  D3DVIEWPORT8 vp{0, 0, colour->width, colour->height, 0.0f, 1.0f};
  ApplyViewport(vp);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** pp) {
  EVD3D_BEGIN("GetRenderTarget", "%s", "");
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "GetRenderTarget", "null argument"));
  m_rt->AddRef();
  *pp = m_rt;
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** pp) {
  EVD3D_BEGIN("GetDepthStencilSurface", "%s", "");
  if (!pp) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "GetDepthStencilSurface", "null argument"));
  *pp = m_ds;
  if (!m_ds) EVD3D_RET(D3DERR_NOTFOUND);
  m_ds->AddRef();
  EVD3D_RET(D3D_OK);
}

HRESULT Device::BeginScene() {
  EVD3D_BEGIN("BeginScene", "%s", "");
  if (m_inScene) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "BeginScene", "already inside a scene"));
  m_inScene = true;
  EVD3D_RET(D3D_OK);
}

HRESULT Device::EndScene() {
  EVD3D_BEGIN("EndScene", "%s", "");
  if (!m_inScene) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "EndScene", "no scene was begun"));
  m_inScene = false;
  m_backend->EndScene();
  EVD3D_RET(D3D_OK);
}

HRESULT Device::Clear(DWORD n, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  EVD3D_BEGIN("Clear", "%u, %s, %u, 0x%08X, %g, %u", n, rects ? "rects" : "null", flags, color, z, stencil);
  if ((n && !rects) || n > 4096 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || !(z >= 0.0f) ||
      z > 1.0f)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "Clear", "%u rectangles, flags 0x%X, depth %g", n, flags, z));
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_ds)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "Clear", "depth or stencil asked without a depth surface"));
  if (Lost()) EVD3D_RET(D3D_OK);
  EVD3D_RET(m_backend->Clear(n, rects, flags, color, z, stencil));
}

PixelShader* Device::pixelShader(DWORD h) const {
  if (h == 0 || h > m_shaders.size()) return nullptr;
  return m_shaders[h - 1].get();
}

}  // namespace evd3d
