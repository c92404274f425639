// For the tests of the UI's engine back ends: a graphics device that records
// every draw with its vertices, states and draw parameters and logs its
// clears, viewports and transforms, and a texture source with pictures made
// in memory.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graph/evg_device.h"
#include "graph/evg_texture.h"
#include "ui/evui_renderdevice_evimpl.h"

namespace uitest {

struct RecordedDraw {
  int type;
  int count;
  int primitives;
  uint32_t format;
  std::vector<float> floats;  // every vertex's words read as floats
  std::vector<uint32_t> words;
  ev_graph::EvRenderParam param;  // the draw parameters last applied
  int stride() const { return int(words.size()) / (count ? count : 1); }
  float F(int vertex, int word) const { return floats[size_t(vertex * stride() + word)]; }
  uint32_t W(int vertex, int word) const { return words[size_t(vertex * stride() + word)]; }
};

class RecordTextures : public ev_graph::EvgTextureImp {
 public:
  bool ReleaseTexture(uint32_t id) override {
    released.push_back(id);
    return true;
  }
  bool UseTexture(int32_t, uint32_t) override { return true; }
  std::vector<uint32_t> released;
};

class RecordDevice : public ev_graph::EvgDevice {
 public:
  RecordDevice() {
    m_pTextures = &m_textures;
    m_iDisplayWidth = 1024;
    m_iDisplayHeight = 768;
  }
  ~RecordDevice() override { m_pTextures = nullptr; }

  static int Stride(uint32_t format) {
    switch (format) {
      case 9: return 16;
      case 10: return 20;
      case 25: return 24;
      case 26: return 28;
      default: return 0;
    }
  }

  uint32_t CreatePixelShader(const char*) override { return 0; }
  int32_t DeletePixelShader(uint32_t) override { return 0; }
  bool SetPixelShader(uint32_t) override { return true; }
  int Tick() override { return 0; }
  int RenderScene() override { return 0; }
  bool BeginScene() override { return true; }
  int32_t EndScene() override { return 0; }
  void Redraw() override {}
  bool Clear(bool stencil, bool colour, bool depth, uint32_t, float z, uint32_t) override {
    Log("clear" + std::string(stencil ? " stencil" : "") + (colour ? " colour" : "") + (depth ? " depth" : "") + " " +
        Num(z));
    return true;
  }
  bool ApplyVertexFormat() override { return true; }
  bool SetRenderTarget(void*, void*) override { return false; }
  bool ResetRenderTarget() override { return true; }
  bool SetRenderState(int32_t state, uint32_t value) override {
    if (state < 0 || state >= 24) return false;
    states[state] = value;
    return true;
  }
  uint32_t GetRenderState(int32_t state) override { return state >= 0 && state < 24 ? states[state] : 0; }
  bool RecordBlitStateBlock(uint32_t*) override { return false; }
  bool BeginStateBlock() override { return false; }
  bool EndStateBlock(uint32_t*) override { return false; }
  bool DeleteStateBlock(uint32_t) override { return false; }
  bool ApplyStateBlock(uint32_t) override { return false; }
  bool CaptureStateBlock(uint32_t) override { return false; }
  bool SetAmbient(uint32_t c) override { return SetRenderState(ev_graph::EVGRS_AMBIENT, c); }
  bool EnableLighting(bool on) override { return SetRenderState(ev_graph::EVGRS_LIGHTING, on); }
  bool SetLight(int32_t, const EvLightRecord*) override { return false; }
  int32_t SetTransform(ev_graph::EvgTransformMode mode, const EvMatrix4& m) override {
    transforms[mode] = m;
    static const char* const names[] = {"world", "view", "projection", "texture"};
    Log(std::string("transform ") + (mode >= 0 && mode < 4 ? names[mode] : "?"));
    return 0;
  }
  int32_t GetTransform(ev_graph::EvgTransformMode, EvMatrix4&) override { return 0; }
  void PushViewport(int32_t x, int32_t y, int32_t w, int32_t h, float minZ, float maxZ) override {
    Log("viewport " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
        std::to_string(h) + " " + Num(minZ) + "-" + Num(maxZ));
  }
  int32_t PopViewport() override {
    Log("pop viewport");
    return 0;
  }
  bool DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* v, int32_t count, int32_t prims) override {
    RecordedDraw d;
    d.type = type;
    d.count = count;
    d.primitives = prims;
    d.format = GetVertexShader();
    const int words = Stride(d.format) / 4 * count;
    d.floats.resize(size_t(words));
    d.words.resize(size_t(words));
    std::memcpy(d.floats.data(), v, size_t(words) * 4);
    std::memcpy(d.words.data(), v, size_t(words) * 4);
    d.param = lastParam;
    draws.push_back(d);
    return true;
  }
  bool DrawPrimitiveVB(ev_graph::EvgPrimitiveType, int32_t, int32_t, int32_t) override { return false; }
  bool DrawIndexPrimitive(ev_graph::EvgPrimitiveType, const void*, int32_t, const uint16_t*, int32_t,
                          int32_t) override {
    return false;
  }
  bool DrawIndexPrimitiveVB(ev_graph::EvgPrimitiveType, int32_t, int32_t, int32_t, int32_t) override { return false; }
  int32_t DrawText(float, float, uint32_t, const char*, uint32_t) override { return 0; }
  bool SetStream(int32_t, uint32_t) override { return false; }
  bool SetIndices(uint32_t) override { return false; }
  bool CreateVertexBuffer(uint32_t, void**, uint32_t) override { return false; }
  bool LockVertexBuffer(void*, void**, uint32_t, uint32_t, uint32_t) override { return false; }
  bool UnLockVertexBuffer(void*) override { return false; }
  bool ReleaseVertexBuffer(void*) override { return false; }
  bool CreateIndexBuffer(uint32_t, void**, uint32_t) override { return false; }
  bool LockIndexBuffer(void*, void**, uint32_t, uint32_t, uint32_t) override { return false; }
  bool UnLockIndexBuffer(void*) override { return false; }
  bool ReleaseIndexBuffer(void*) override { return false; }
  bool SetMaterial(const ev_graph::EvgMaterial& m) override {
    m_material = m;
    return true;
  }
  bool SetMaterialRgb(const float*, const float*, const float*, const float*, float) override { return false; }
  bool SetMaterialRgba(const float*, const float*, const float*, const float*, float) override { return false; }
  int32_t GetAddressMode() override { return 0; }
  bool SelectTextureFormats(int32_t) override { return false; }
  void SetMipFilter(int32_t f) override { m_iMipFilter = f; }
  void SetMinFilter(int32_t f) override { m_iMinFilter = f; }
  void SetMagFilter(int32_t f) override { m_iMagFilter = f; }
  void SetAddressMode(int32_t) override {}
  void SetBorderColor(uint32_t) override {}
  int32_t BeginRenderParam(ev_graph::EvRenderParam& param) override {
    lastParam = param;
    return 1;
  }
  void EndRenderParam(ev_graph::EvRenderParam&) override {}
  void ReleaseRenderParamTextures(ev_graph::EvRenderParam& param) override { ReleaseParamTextures(param); }
  int32_t SetTextureTransform(int32_t, const EvMatrix4&) override { return 0; }
  int32_t GetTextureTransform(int32_t, EvMatrix4&) override { return 0; }
  void EnableFog(bool on) override { m_dwFogEnabled = on ? 1 : 0; }
  int32_t SetFog(uint32_t, float, float) override { return 0; }
  void SetFogColor(uint32_t) override {}
  void SetFogStart(float) override {}
  void SetFogEnd(float) override {}
  bool IsWindowed() override { return true; }
  bool HasFocus() override { return true; }
  bool IsActive() override { return true; }
  bool CanRenderWindowed() override { return true; }
  int32_t OnWindowResized() override { return 0; }
  int32_t Reserved4(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { return 0; }
  int32_t EnumDisplayModes(ev_graph::EvgDisplayMode*, int32_t) override { return 0; }
  const char* GetDeviceDescription() override { return "record device"; }
  void* GetPlatformRoot() override { return nullptr; }
  void* GetPlatformDevice() override { return nullptr; }
  void* GetPlatformCaps() override { return nullptr; }
  void Reserved1(uintptr_t) override {}
  void UpdateTime() override {}
  float GetElapsedTime() override { return 0.016f; }
  float GetTime() override { return 0.0f; }
  void AddStatLine(const char*) override {}
  void AddStatSeparator() override {}
  bool ToggleFullscreen() override { return false; }
  bool SetFullscreenMode(int32_t, int32_t, int32_t) override { return false; }
  bool CreateDevice() override { return true; }
  bool ResetDevice(bool, int32_t, int32_t, int32_t) override { return false; }
  bool DestroyDevice() override { return true; }

  // The call log: clears, viewports and transforms in order, and whatever a
  // test adds to it.
  void Log(const std::string& line) { calls.push_back(line); }
  static std::string Num(float v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
  }

  uint32_t states[24] = {};
  std::vector<RecordedDraw> draws;
  std::vector<std::string> calls;
  EvMatrix4 transforms[4];
  ev_graph::EvRenderParam lastParam;
  RecordTextures m_textures;
};

// Pictures by name with their sizes; ids from 1. Dynamic textures keep their
// last upload.
class MemoryTextures : public ui::IUiTextureSource {
 public:
  MemoryTextures() { ui::SetUiTextureSource(this); }
  ~MemoryTextures() override { ui::SetUiTextureSource(nullptr); }

  void Add(const std::string& name, int32_t w, int32_t h) { files[name] = {w, h}; }
  uint32_t CreateTexture(const char* fileName) override {
    ++lookups;
    auto it = files.find(fileName ? fileName : "");
    if (it == files.end()) return 0;
    sizes[++next] = it->second;
    return next;
  }
  uint32_t CreateTextureFromMemory(const void*, int32_t, int32_t w, int32_t h) override {
    sizes[++next] = {w, h};
    return next;
  }
  uint32_t CreateDynamicTexture(int32_t w, int32_t h) override {
    sizes[++next] = {w, h};
    return next;
  }
  bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) override {
    ++uploads;
    uploaded[id] = pixels;
    return true;
  }
  void GetTextureSize(uint32_t id, int32_t* w, int32_t* h) override {
    auto it = sizes.find(id);
    *w = it == sizes.end() ? 0 : it->second.first;
    *h = it == sizes.end() ? 0 : it->second.second;
  }
  // A texture the manager forgot, as after a device reset.
  void Forget(uint32_t id) { sizes.erase(id); }

  std::map<std::string, std::pair<int32_t, int32_t>> files;
  std::map<uint32_t, std::pair<int32_t, int32_t>> sizes;
  std::map<uint32_t, const uint32_t*> uploaded;
  uint32_t next = 0;
  int lookups = 0;
  int uploads = 0;
};

}  // namespace uitest
