// The "record" back end: every surface in memory, clears done in memory,
// draws only logged; adapters, caps, formats, failures and device loss set by
// tests through evplat/d3d8/d3d8_record.h.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "d3d8_device.h"
#include "evplat/d3d8/d3d8_record.h"

namespace evd3d {

namespace {

struct Config {
  std::vector<AdapterInfo> adapters;
  D3DCAPS8 caps[4]{};
  std::set<std::pair<int, DWORD>> unsupported;  // (device type, format)
  bool available[4] = {false, true, true, false};
  std::map<std::string, std::pair<HRESULT, UINT>> failures;
  std::vector<std::string> calls;
  std::string text;
  struct Loss {
    bool lost = false;
    bool canReset = false;
  };
  std::map<const void*, Loss> loss;
};

Config& Cfg() {
  static Config c;
  static bool init = false;
  if (!init) {
    init = true;
    EvD3D8RecordReset();
  }
  return c;
}

class RecordBackend final : public Backend {
 public:
  explicit RecordBackend(Device* d) : m_dev(d) {}
  bool Configure(const D3DPRESENT_PARAMETERS&, std::string*) override { return true; }
  bool GpuSurfaces() const override { return false; }
  bool CreateSurface(Surface*) override { return true; }
  bool CreateTexture(Texture*) override { return true; }
  bool CreateBuffer(Buffer*) override { return true; }
  void DestroySurface(Surface*) override {}
  void DestroyTexture(Texture*) override {}
  void DestroyBuffer(Buffer*) override {}
  void UploadLevel(Texture*, UINT, const RECT&) override {}
  void UploadBuffer(Buffer*, UINT, UINT, DWORD) override {}
  HRESULT ReadSurface(Surface*, const RECT&, uint8_t*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT WriteSurface(Surface*, const RECT&, const uint8_t*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT CopySurface(Surface*, const RECT&, Surface*, POINT) override { return D3DERR_INVALIDCALL; }

  HRESULT ReadFront(UINT w, UINT h, uint8_t* dst, UINT pitch) override {
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        uint32_t v = m_front.empty() ? 0 : m_front[size_t(y) * w + x];
        std::memcpy(dst + size_t(y) * pitch + x * 4, &v, 4);
      }
    return D3D_OK;
  }

  HRESULT Clear(DWORD n, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    const D3DVIEWPORT8& vp = m_dev->state().viewport;
    D3DRECT whole{LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)};
    UINT count = n ? n : 1;
    for (UINT i = 0; i < count; ++i) {
      D3DRECT r = n ? rects[i] : whole;
      r.x1 = std::max(r.x1, whole.x1);
      r.y1 = std::max(r.y1, whole.y1);
      r.x2 = std::min(r.x2, whole.x2);
      r.y2 = std::min(r.y2, whole.y2);
      if (flags & D3DCLEAR_TARGET) Fill(m_dev->renderTarget(), r, [&](uint8_t* p, D3DFORMAT f) {
          WritePixelArgb(f, p, color);
        });
      if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) Fill(m_dev->depthStencil(), r, [&](uint8_t* p, D3DFORMAT f) {
          WriteDepth(p, f, flags, z, stencil);
        });
    }
    return D3D_OK;
  }

  HRESULT Draw(const DrawArgs&) override { return D3D_OK; }

  HRESULT Present(HWND) override {
    Surface* bb = m_dev->backBuffer();
    m_front.resize(size_t(bb->width) * bb->height);
    for (UINT y = 0; y < bb->height; ++y)
      for (UINT x = 0; x < bb->width; ++x) m_front[size_t(y) * bb->width + x] = ReadPixelArgb(bb->format, bb->Bits(x, y));
    return D3D_OK;
  }

  bool CreatePixelShader(PixelShader*, std::string*) override { return true; }
  void DeletePixelShader(PixelShader*) override {}
  UINT AvailableTextureMem() override { return 256u << 20; }

 private:
  template <typename F>
  void Fill(Surface* s, const D3DRECT& r, F f) {
    if (!s || s->gpu) return;
    for (LONG y = std::max<LONG>(r.y1, 0); y < r.y2 && UINT(y) < s->height; ++y)
      for (LONG x = std::max<LONG>(r.x1, 0); x < r.x2 && UINT(x) < s->width; ++x) f(s->Bits(UINT(x), UINT(y)), s->format);
  }

  static void WriteDepth(uint8_t* p, D3DFORMAT f, DWORD flags, float z, DWORD stencil) {
    UINT bpp = BytesPerPixel(f);
    if (bpp == 2) {
      if (flags & D3DCLEAR_ZBUFFER) {
        uint16_t v = uint16_t(z * 65535.0f + 0.5f);
        std::memcpy(p, &v, 2);
      }
      return;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    if (f == D3DFMT_D32) {
      if (flags & D3DCLEAR_ZBUFFER) v = uint32_t(double(z) * 4294967295.0 + 0.5);
    } else {
      if (flags & D3DCLEAR_ZBUFFER) v = (v & 0xFFu) | (uint32_t(z * 16777215.0f + 0.5f) << 8);
      if (flags & D3DCLEAR_STENCIL) v = (v & ~0xFFu) | (stencil & 0xFF);
    }
    std::memcpy(p, &v, 4);
  }

  Device* m_dev;
  std::vector<uint32_t> m_front;
};

class RecordPlatform final : public Platform {
 public:
  const char* Name() const override { return "record"; }
  UINT AdapterCount() override { return UINT(Cfg().adapters.size()); }
  const AdapterInfo& Adapter(UINT i) override { return Cfg().adapters[i]; }
  bool DeviceTypeAvailable(D3DDEVTYPE t) override { return t >= 1 && t <= 3 && Cfg().available[t]; }
  void Caps(D3DDEVTYPE t, D3DCAPS8* c) override { *c = Cfg().caps[t >= 1 && t <= 3 ? t : 1]; }
  bool FormatSupported(D3DDEVTYPE t, D3DFORMAT f, DWORD) override {
    return Cfg().unsupported.count({int(t), DWORD(f)}) == 0;
  }
  bool Recording() const override { return true; }
  Backend* CreateBackend(Device* d, std::string*) override { return new RecordBackend(d); }
};

}  // namespace

Platform* CreateRecordPlatform(std::string*) {
  Cfg();
  return new RecordPlatform();
}

void RecordCall(const std::string& line) {
  Config& c = Cfg();
  c.calls.push_back(line);
  c.text += line;
  c.text += '\n';
}

bool RecordTakeFailure(const char* method, HRESULT* hr) {
  Config& c = Cfg();
  if (c.failures.empty()) return false;
  auto it = c.failures.find(method);
  if (it == c.failures.end() || it->second.second == 0) return false;
  *hr = it->second.first;
  if (--it->second.second == 0) c.failures.erase(it);
  return true;
}

bool RecordLost(const IDirect3DDevice8* dev, bool* canReset) {
  Config& c = Cfg();
  auto it = c.loss.find(dev);
  if (it == c.loss.end() || !it->second.lost) return false;
  *canReset = it->second.canReset;
  return true;
}

void RecordResetDone(const IDirect3DDevice8* dev) { Cfg().loss.erase(dev); }
void RecordForget(const IDirect3DDevice8* dev) { Cfg().loss.erase(dev); }

}  // namespace evd3d

using evd3d::Cfg;

void EvD3D8RecordReset() {
  evd3d::Config& c = Cfg();
  c.adapters.assign(1, evd3d::AdapterInfo());
  evd3d::AdapterInfo& a = c.adapters[0];
  a.description = "Record adapter";
  a.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
    for (UINT wh : {640u, 800u, 1024u})
      for (UINT hz : {60u, 85u}) a.modes.push_back(D3DDISPLAYMODE{wh, wh * 3 / 4, hz, f});
  for (int t = 1; t <= 3; ++t) evd3d::FullCaps(D3DDEVTYPE(t), &c.caps[t]);
  c.unsupported.clear();
  c.available[1] = c.available[2] = true;
  c.available[3] = false;
  c.failures.clear();
  c.calls.clear();
  c.text.clear();
  c.loss.clear();
}

void EvD3D8RecordSetAdapterCount(UINT count) {
  evd3d::Config& c = Cfg();
  count = std::min(std::max(count, 1u), 4u);
  while (c.adapters.size() < count) {
    c.adapters.push_back(c.adapters[0]);
    c.adapters.back().description = "Record adapter " + std::to_string(c.adapters.size());
  }
  c.adapters.resize(count);
}

void EvD3D8RecordSetAdapterDescription(UINT adapter, const char* d) {
  if (adapter < Cfg().adapters.size() && d) Cfg().adapters[adapter].description = d;
}

void EvD3D8RecordSetDesktopMode(UINT adapter, const D3DDISPLAYMODE* m) {
  if (adapter < Cfg().adapters.size() && m) Cfg().adapters[adapter].desktop = *m;
}

void EvD3D8RecordSetModes(UINT adapter, const D3DDISPLAYMODE* modes, UINT count) {
  if (adapter >= Cfg().adapters.size() || (count && !modes)) return;
  Cfg().adapters[adapter].modes.assign(modes, modes + count);
}

void EvD3D8RecordSetCaps(D3DDEVTYPE t, const D3DCAPS8* caps) {
  if (t >= 1 && t <= 3 && caps) Cfg().caps[t] = *caps;
}

void EvD3D8RecordGetCaps(D3DDEVTYPE t, D3DCAPS8* caps) {
  if (t >= 1 && t <= 3 && caps) *caps = Cfg().caps[t];
}

void EvD3D8RecordSetFormatSupported(D3DDEVTYPE t, D3DFORMAT f, BOOL supported) {
  if (supported) {
    Cfg().unsupported.erase({int(t), DWORD(f)});
  } else {
    Cfg().unsupported.insert({int(t), DWORD(f)});
  }
}

void EvD3D8RecordSetDeviceAvailable(D3DDEVTYPE t, BOOL available) {
  if (t >= 1 && t <= 3) Cfg().available[t] = available != 0;
}

void EvD3D8RecordFailNext(const char* method, HRESULT result, UINT count) {
  if (!method) return;
  if (count == 0) {
    Cfg().failures.erase(method);
  } else {
    Cfg().failures[method] = {result, count};
  }
}

void EvD3D8RecordLoseDevice(IDirect3DDevice8* d) {
  if (d) Cfg().loss[d] = evd3d::Config::Loss{true, false};
}

void EvD3D8RecordAllowReset(IDirect3DDevice8* d) {
  auto it = Cfg().loss.find(d);
  if (it != Cfg().loss.end()) it->second.canReset = true;
}

UINT EvD3D8RecordCallCount() { return UINT(Cfg().calls.size()); }

const char* EvD3D8RecordCall(UINT i) { return i < Cfg().calls.size() ? Cfg().calls[i].c_str() : nullptr; }

void EvD3D8RecordClearCalls() {
  Cfg().calls.clear();
  Cfg().text.clear();
}

const char* EvD3D8RecordCallText() { return Cfg().text.c_str(); }
