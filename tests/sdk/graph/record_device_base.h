// For tests of libraries that draw through the graphics device: a device that
// draws nothing, keeps the render states, transforms, material and draw
// parameters last set, and answers every other call with a harmless value.
// A test's recording device derives from it and overrides the draws and the
// calls it logs.
#pragma once

#include <cstdint>
#include <vector>

#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "graph/evg_texture.h"
#include "../../support/graph/no_platform_textures.h"

namespace graphtest {

// Texture releases by id, in order; every use succeeds.
class RecordTextures : public NoPlatformTextures {
 public:
  bool ReleaseTexture(uint32_t id) override {
    released.push_back(id);
    return true;
  }
  bool UseTexture(int32_t, uint32_t) override { return true; }
  std::vector<uint32_t> released;
};

class RecordDeviceBase : public ev_graph::EvgDevice {
 public:
  RecordDeviceBase(int32_t width, int32_t height, const char* description) : m_description(description) {
    m_pTextures = &m_textures;
    m_iDisplayWidth = width;
    m_iDisplayHeight = height;
  }
  ~RecordDeviceBase() override { m_pTextures = nullptr; }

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
  bool SetLight(int32_t, const EvLightRecord*) override { return false; }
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
  bool DrawPrimitive(ev_graph::EvgPrimitiveType, const void*, int32_t, int32_t) override { return false; }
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
  const char* GetDeviceDescription() override { return m_description; }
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
  EvMatrix4 transforms[4];
  ev_graph::EvRenderParam lastParam;
  RecordTextures m_textures;

 private:
  const char* m_description;
};

}  // namespace graphtest
