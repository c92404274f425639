// A device for the shell's tests that need no drawing: registered as
// "CCallLogGraphDevice" for [graph.device] ClassName. It draws nothing; each frame it reports the real elapsed time
// as "FrameMove" and runs the render events, and it writes the drawing calls
// the shell makes (textures, parameter sets, screen quads, texts, saves) to
// the call log. Textures get increasing ids; none is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/evg_device.h"
#include "graph/evg_render_stream.h"
#include "graph/evg_texture.h"
#include "no_platform_textures.h"

namespace ev_graph {

// A pre-transformed screen vertex (vertex format 26), as the shell's
// loading picture sends it.
struct EvgScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
  EvgScreenVertex() : x(0), y(0), z(0), rhw(1), diffuse(0), u(0), v(0) {}
  EvgScreenVertex(float px, float py, uint32_t colour, float tu, float tv)
      : x(px), y(py), z(0.0f), rhw(1.0f), diffuse(colour), u(tu), v(tv) {}
};

}  // namespace ev_graph

class CCallLogTextures : public NoPlatformTextures {
 public:
  CCallLogTextures() : m_dwNextId(1) {}
  uint32_t CreateTexture(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels, int32_t format,
                         bool qualityManaged) override;
  bool ReleaseTexture(uint32_t id) override;
  bool UseTexture(int32_t stage, uint32_t id) override;

 private:
  uint32_t m_dwNextId;
};

class CCallLogGraphDevice : public ev_graph::EvgDevice {
  EV_OBJECT_DECLARE(CCallLogGraphDevice)

 public:
  CCallLogGraphDevice();
  ~CCallLogGraphDevice() override;

  uint32_t CreatePixelShader(const char*) override { return 0; }
  int32_t DeletePixelShader(uint32_t) override { return 0; }
  bool SetPixelShader(uint32_t) override { return false; }
  int Tick() override;
  int RenderScene() override;
  bool BeginScene() override { return true; }
  int32_t EndScene() override { return 0; }
  void Redraw() override;
  bool Clear(bool, bool, bool, uint32_t, float, uint32_t) override { return true; }
  bool ApplyVertexFormat() override { return true; }
  bool SetRenderTarget(void*, void*) override { return false; }
  bool ResetRenderTarget() override { return true; }
  bool SaveRenderTargetToFile(const char* fileName, bool jpeg) override;
  bool SetRenderState(int32_t state, uint32_t value) override;
  uint32_t GetRenderState(int32_t state) override;
  bool RecordBlitStateBlock(uint32_t*) override { return false; }
  bool BeginStateBlock() override { return false; }
  bool EndStateBlock(uint32_t*) override { return false; }
  bool DeleteStateBlock(uint32_t) override { return false; }
  bool ApplyStateBlock(uint32_t) override { return false; }
  bool CaptureStateBlock(uint32_t) override { return false; }
  bool SetAmbient(uint32_t) override { return true; }
  bool EnableLighting(bool) override { return true; }
  bool SetLight(int32_t, const EvLightRecord*) override { return false; }
  int32_t SetTransform(ev_graph::EvgTransformMode, const EvMatrix4&) override { return 0; }
  int32_t GetTransform(ev_graph::EvgTransformMode mode, EvMatrix4& m) override;
  void PushViewport(int32_t, int32_t, int32_t, int32_t, float, float) override {}
  int32_t PopViewport() override { return 0; }
  bool DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                     int32_t primitiveCount) override;
  bool DrawPrimitiveVB(ev_graph::EvgPrimitiveType, int32_t, int32_t, int32_t) override { return false; }
  bool DrawIndexPrimitive(ev_graph::EvgPrimitiveType, const void*, int32_t, const uint16_t*, int32_t,
                          int32_t) override {
    return false;
  }
  bool DrawIndexPrimitiveVB(ev_graph::EvgPrimitiveType, int32_t, int32_t, int32_t, int32_t) override { return false; }
  int32_t DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags) override;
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
  bool SetMaterialRgb(const float*, const float*, const float*, const float*, float) override { return true; }
  bool SetMaterialRgba(const float*, const float*, const float*, const float*, float) override { return true; }
  int32_t GetAddressMode() override { return m_iAddressMode; }
  bool SelectTextureFormats(int32_t) override { return true; }
  void SetMipFilter(int32_t f) override { m_iMipFilter = f; }
  void SetMinFilter(int32_t f) override { m_iMinFilter = f; }
  void SetMagFilter(int32_t f) override { m_iMagFilter = f; }
  void SetAddressMode(int32_t a) override { m_iAddressMode = a; }
  void SetBorderColor(uint32_t c) override { m_dwBorderColor = c; }
  int32_t BeginRenderParam(ev_graph::EvRenderParam& param) override;
  void EndRenderParam(ev_graph::EvRenderParam& param) override;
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
  const char* GetDeviceDescription() override { return "call-log device"; }
  void* GetPlatformRoot() override { return nullptr; }
  void* GetPlatformDevice() override { return nullptr; }
  void* GetPlatformCaps() override { return nullptr; }
  void Reserved1(uintptr_t) override {}
  void UpdateTime() override;
  float GetElapsedTime() override { return m_fElapsed; }
  float GetTime() override { return m_fTime; }
  void AddStatLine(const char*) override {}
  void AddStatSeparator() override {}
  bool ToggleFullscreen() override { return false; }
  bool SetFullscreenMode(int32_t, int32_t, int32_t) override { return false; }
  bool CreateDevice() override;
  bool ResetDevice(bool, int32_t, int32_t, int32_t) override { return false; }
  bool DestroyDevice() override;

 private:
  CCallLogTextures m_textures;
  uint32_t m_adwStates[ev_graph::EVGRS_COUNT];
  uint32_t m_dwLastTime;
  float m_fElapsed;
  float m_fTime;
};

// A vertex pool for the device's m_pVertexStreams: each lock hands out
// exactly the bytes asked for, zeroed, and keeps them until the next, so
// what a drawing wrote can be read back.
class CCapturedVertices : public ev_graph::EvRenderStream {
 public:
  bool Init(uint32_t, const uint32_t*, uint32_t, uint32_t) override { return true; }
  ev_graph::EvHWStream* CreateStream(uint32_t, bool) override { return nullptr; }
  void ReleaseStream(ev_graph::EvHWStream*) override {}
  ev_graph::EvStreamGroup* LockGroup(uint32_t, ev_graph::EvHWStream*) override { return nullptr; }
  void UnlockGroup(ev_graph::EvStreamGroup*) override {}
  void* Lock(uint32_t* id, uint32_t size, uint32_t, ev_graph::EvStreamGroup*, ev_graph::EvHWStream*) override {
    *id = 1;
    m_bytes.assign(size, 0);
    return size ? m_bytes.data() : nullptr;
  }
  bool Unlock(uint32_t) override { return true; }

  // The last lock's bytes as vertices of one kind.
  template <class V>
  size_t Count() const {
    return m_bytes.size() / sizeof(V);
  }
  template <class V>
  const V& At(size_t i) const {
    return reinterpret_cast<const V*>(m_bytes.data())[i];
  }

 private:
  std::vector<uint8_t> m_bytes;
};
