// For the scene library's drawing tests: a graphics device that records
// every indexed draw with its vertices, indices, vertex format and the draw
// parameters last applied, and draws nothing.
#pragma once

#include <cstring>
#include <vector>

#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "graph/evg_texture.h"

namespace scenetest {

struct IndexedDraw {
  int type = 0;
  int vertexCount = 0;
  int primitives = 0;
  uint32_t format = 0;
  std::vector<uint8_t> vertexBytes;  // vertexCount x the format's stride
  std::vector<uint16_t> indices;
  ev_graph::EvRenderParam param;
  EvMatrix4 world;
  // A 32-bit word of a vertex of the given stride.
  uint32_t Word(int vertex, int stride, int word) const {
    uint32_t w;
    std::memcpy(&w, &vertexBytes[size_t(vertex * stride + word * 4)], 4);
    return w;
  }
  float Float(int vertex, int stride, int word) const {
    float f;
    std::memcpy(&f, &vertexBytes[size_t(vertex * stride + word * 4)], 4);
    return f;
  }
};

class SceneRecordTextures : public ev_graph::EvgTextureImp {
 public:
  bool ReleaseTexture(uint32_t) override { return true; }
  bool UseTexture(int32_t, uint32_t) override { return true; }
};

class SceneRecordDevice : public ev_graph::EvgDevice {
 public:
  SceneRecordDevice() {
    m_pTextures = &m_textures;
    m_iDisplayWidth = 800;
    m_iDisplayHeight = 600;
  }
  ~SceneRecordDevice() override { m_pTextures = nullptr; }

  // Bytes per vertex of the formats the scene draws with.
  static int Stride(uint32_t format) {
    int bytes = 0;
    if (format & ev_graph::EVGVF_XYZ) bytes += 12;
    if (format & ev_graph::EVGVF_NORMAL) bytes += 12;
    if (format & ev_graph::EVGVF_DIFFUSE) bytes += 4;
    if (format & ev_graph::EVGVF_SPECULAR) bytes += 4;
    // TEX1 to TEX4 say how many texture pairs follow.
    if (format & ev_graph::EVGVF_TEX1) bytes += 8;
    if (format & ev_graph::EVGVF_TEX2) bytes += 16;
    if (format & ev_graph::EVGVF_TEX3) bytes += 24;
    if (format & ev_graph::EVGVF_TEX4) bytes += 32;
    return bytes;
  }

  uint32_t CreatePixelShader(const char*) override { return 0; }
  int32_t DeletePixelShader(uint32_t) override { return 0; }
  bool SetPixelShader(uint32_t) override { return true; }
  int Tick() override { return 0; }
  int RenderScene() override { return 0; }
  bool BeginScene() override { return true; }
  int32_t EndScene() override { return 0; }
  void Redraw() override {}
  bool Clear(bool, bool, bool, uint32_t, float, uint32_t) override { return true; }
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
  bool SetLight(int32_t, const EvLightRecord*) override { return true; }
  int32_t SetTransform(ev_graph::EvgTransformMode mode, const EvMatrix4& m) override {
    if (mode >= 0 && mode < 4) transforms[mode] = m;
    return 0;
  }
  int32_t GetTransform(ev_graph::EvgTransformMode mode, EvMatrix4& m) override {
    if (mode >= 0 && mode < 4) m = transforms[mode];
    return 0;
  }
  void PushViewport(int32_t, int32_t, int32_t, int32_t, float, float) override {}
  int32_t PopViewport() override { return 0; }
  bool DrawPrimitive(ev_graph::EvgPrimitiveType, const void*, int32_t, int32_t) override {
    ++plainDraws;
    return true;
  }
  bool DrawPrimitiveVB(ev_graph::EvgPrimitiveType, int32_t, int32_t, int32_t) override { return false; }
  bool DrawIndexPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                          const uint16_t* indices, int32_t indexCount, int32_t primitives) override {
    IndexedDraw d;
    d.type = type;
    d.vertexCount = vertexCount;
    d.primitives = primitives;
    d.format = GetVertexShader();
    const int stride = Stride(d.format);
    d.vertexBytes.assign(static_cast<const uint8_t*>(vertices),
                         static_cast<const uint8_t*>(vertices) + size_t(stride) * size_t(vertexCount));
    d.indices.assign(indices, indices + indexCount);
    d.param = lastParam;
    d.world = transforms[0];
    draws.push_back(d);
    return true;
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
  void SetMipFilter(int32_t) override {}
  void SetMinFilter(int32_t) override {}
  void SetMagFilter(int32_t) override {}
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
  void EnableFog(bool) override {}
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
  const char* GetDeviceDescription() override { return "scene record device"; }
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

  uint32_t states[24] = {};
  std::vector<IndexedDraw> draws;
  int plainDraws = 0;
  EvMatrix4 transforms[4];
  ev_graph::EvRenderParam lastParam;
  SceneRecordTextures m_textures;
};

}  // namespace scenetest
