// The graphics device on Direct3D 8: the one implementation of EvgDevice. It
// owns the Direct3D object and device through its application framework
// base, the vertex and index pools and the Direct3D 8 texture manager; it
// maps the engine's render states, transforms, lights, materials, texture
// stages and vertex formats onto Direct3D 8, draws from memory and from the
// pools, and drives each frame (timer, "FrameMove", clear, the render events,
// present), following the device through loss and reset with the device
// events. Made by class name "EvgDeviceD3D8"; its lines go to the "d3d8" log.
//
// Failure rule: platform failures are false results (or a Direct3D error
// code) with a log line on "d3d8"; misuse that the engine treats as a bug
// (too many primitives, a stale stream id) raises the engine's error
// exception with a fixed text; broken preconditions raise the assertion.
#pragma once

#include <evplat/d3d8/d3d8.h>

#include <cstdint>
#include <vector>

#include "graph/dx8/d3dapp.h"
#include "graph/evg_device.h"
#include "base/core/ev_hardware_win32.h"

namespace ev_base {
class EvLog;
}
class EvVar;
namespace ev_graph {
struct EvStreamEntry;
}

namespace ev_graph_dx8 {

class EvgTextureDev;
class EvRenderStreamD3d;
class EvgDebugFont;
class EvgDebugLines;
class D3DVertexStreamManager;
class D3DIndexStreamManager;

enum EvgLogLevel { EVG_LOG_INFO = 0, EVG_LOG_WARN = 1, EVG_LOG_ERROR = 2 };
// One line on the device's "d3d8" category (the root log while no device
// holds it).
void EvgLogD3D8(EvgLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The "d3d8" category while a device exists, else null.
ev_base::EvLog* EvgD3D8Log();
// "D3DFMT_R8G8B8" and so on (full), or without the prefix; "Unknown format".
const char* EvgD3DFormatName(D3DFORMAT format, bool full = true);

// The pool sizes the device starts with.
enum : uint32_t {
  EVG_VB_FIXED_STREAMS = 4,
  EVG_VB_FIXED_SIZE = 512000,
  EVG_IB_FIXED_STREAMS = 4,
  EVG_IB_FIXED_SIZE = 307200,
  EVG_STAT_SWITCHES = 10,
};

struct EvgRenderStateCacheEntry {
  uint32_t valid;
  uint32_t value;
};

class EvgDeviceD3D8 : public ev_graph::EvgDevice, public CD3DApplication {
  EV_OBJECT_DECLARE(EvgDeviceD3D8)

 public:
  EvgDeviceD3D8();
  ~EvgDeviceD3D8() override;

  // ---- EvgDevice: start-up, frames, switches ----
  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  bool CreateDevice() override;
  bool DestroyDevice() override;
  int Tick() override;
  int RenderScene() override;
  bool ResetDevice(bool fullscreen, int32_t width, int32_t height, int32_t bits) override;
  bool ToggleFullscreen() override;
  bool SetFullscreenMode(int32_t width, int32_t height, int32_t bits) override;
  int32_t EnumDisplayModes(ev_graph::EvgDisplayMode* modes, int32_t maxCount) override;
  int32_t OnWindowResized() override;
  bool IsWindowed() override { return m_bWindowed; }
  bool HasFocus() override { return m_bHasFocus; }
  bool IsActive() override { return m_bActive; }
  bool CanRenderWindowed() override;
  const char* GetDeviceDescription() override;
  void* GetPlatformRoot() override { return m_pD3D; }
  void* GetPlatformDevice() override { return m_pd3dDevice; }
  void* GetPlatformCaps() override { return &m_d3dCaps; }
  uint32_t GetAvailableTextureMem() override;
  bool SelectTextureFormats(int32_t colourBits) override;
  void UpdateTime() override;
  float GetElapsedTime() override { return m_fDeviceElapsed; }
  float GetTime() override { return m_fDeviceTime; }
  int32_t Reserved4(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { return 0; }
  void Reserved1(uintptr_t) override {}

  // ---- render states, transforms, lights, materials, stages ----
  bool SetRenderState(int32_t state, uint32_t value) override;
  uint32_t GetRenderState(int32_t state) override;
  bool SetAmbient(uint32_t colour) override;
  bool EnableLighting(bool on) override;
  bool ApplyVertexFormat() override;
  int32_t SetTransform(ev_graph::EvgTransformMode mode, const EvMatrix4& matrix) override;
  int32_t GetTransform(ev_graph::EvgTransformMode mode, EvMatrix4& matrix) override;
  int32_t SetTextureTransform(int32_t stage, const EvMatrix4& matrix) override;
  int32_t GetTextureTransform(int32_t stage, EvMatrix4& matrix) override;
  bool SetLight(int32_t index, const EvLightRecord* light) override;
  bool SetMaterial(const ev_graph::EvgMaterial& material) override;
  bool SetMaterialRgb(const float* diffuse, const float* ambient, const float* specular, const float* emissive,
                      float power) override;
  bool SetMaterialRgba(const float* diffuse, const float* ambient, const float* specular, const float* emissive,
                       float power) override;
  void SetMipFilter(int32_t filter) override;
  void SetMinFilter(int32_t filter) override;
  void SetMagFilter(int32_t filter) override;
  void SetAddressMode(int32_t address) override;
  void SetBorderColor(uint32_t colour) override;
  int32_t GetAddressMode() override;
  int32_t BeginRenderParam(ev_graph::EvRenderParam& param) override;
  void EndRenderParam(ev_graph::EvRenderParam&) override {}
  void ReleaseRenderParamTextures(ev_graph::EvRenderParam& param) override;
  void EnableFog(bool on) override;
  int32_t SetFog(uint32_t colour, float start, float end) override;
  void SetFogColor(uint32_t colour) override;
  void SetFogStart(float start) override;
  void SetFogEnd(float end) override;

  // ---- drawing, buffers, streams, state blocks, pixel shaders ----
  bool BeginScene() override;
  int32_t EndScene() override;
  bool Clear(bool stencil, bool colour, bool depth, uint32_t colourValue, float depthValue,
             uint32_t stencilValue) override;
  bool DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                     int32_t primitiveCount) override;
  bool DrawPrimitiveVB(ev_graph::EvgPrimitiveType type, int32_t firstVertex, int32_t vertexCount,
                       int32_t primitiveCount) override;
  bool DrawIndexPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                          const uint16_t* indices, int32_t indexCount, int32_t primitiveCount) override;
  bool DrawIndexPrimitiveVB(ev_graph::EvgPrimitiveType type, int32_t firstVertex, int32_t vertexCount,
                            int32_t firstIndex, int32_t primitiveCount) override;
  bool SetStream(int32_t stream, uint32_t vertexStreamId) override;
  bool SetIndices(uint32_t indexStreamId) override;
  bool CreateVertexBuffer(uint32_t length, void** buffer, uint32_t flags) override;
  bool LockVertexBuffer(void* buffer, void** data, uint32_t offset, uint32_t size, uint32_t flags) override;
  bool UnLockVertexBuffer(void* buffer) override;
  bool ReleaseVertexBuffer(void* buffer) override;
  bool CreateIndexBuffer(uint32_t length, void** buffer, uint32_t flags) override;
  bool LockIndexBuffer(void* buffer, void** data, uint32_t offset, uint32_t size, uint32_t flags) override;
  bool UnLockIndexBuffer(void* buffer) override;
  bool ReleaseIndexBuffer(void* buffer) override;
  bool BeginStateBlock() override;
  bool EndStateBlock(uint32_t* handle) override;
  bool DeleteStateBlock(uint32_t handle) override;
  bool ApplyStateBlock(uint32_t handle) override;
  bool CaptureStateBlock(uint32_t handle) override;
  bool RecordBlitStateBlock(uint32_t* handle) override;
  uint32_t CreatePixelShader(const char* source) override;
  int32_t DeletePixelShader(uint32_t handle) override;
  bool SetPixelShader(uint32_t handle) override;

  // ---- seams of the render-target, viewport, statistics and debug-text work ----
  // Writes this frame's post effect (glow, tint or overdraw view) from the
  // post back texture into the back buffer; nothing when none runs.
  void Redraw() override;
  bool SetRenderTarget(void* colourTexture, void* depthTexture) override;
  bool ResetRenderTarget() override;
  bool SaveRenderTargetToFile(const char* fileName, bool jpeg) override;
  bool SaveRenderTargetToStream(ev_base::EvArchive* archive, bool jpeg) override;
  // Forgets the back buffer and depth surface the first SetRenderTarget took
  // (device loss and destruction).
  void ReleaseSavedSurfaces();
  void PushViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) override;
  int32_t PopViewport() override;
  int32_t DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags) override;
  void AddStatLine(const char* text) override;
  void AddStatSeparator() override;
  bool IsStatEnabled(const char* name) override;
  bool EnableStat(const char* name, bool on) override;

  // ---- framework hooks ----
  HRESULT AdjustWindowStyle() override;
  HRESULT ConfirmBehavior(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override;
  HRESULT OnInitOnce() override { return S_OK; }
  HRESULT OnDeviceCreated() override;
  HRESULT OnDeviceReset() override;
  HRESULT OnFrameMove() override;
  HRESULT OnRender() override;
  HRESULT OnDeviceLost() override;
  HRESULT OnDeviceDestroyed() override;
  HRESULT OnFinalCleanup() override { return S_OK; }
  void OnReadCaps() override;
  bool OnErrorMessage(const char* text, int kind) override;

  // ---- post effects ----
  // At the start of a frame: makes the shaders and targets and sends the
  // frame into post back when post effects run; false when they do not.
  bool PreparePostEffects();
  // Releases the post textures and the overdraw buffer; `destroyed` also
  // forgets the shaders, which die with the device.
  void ReleasePostEffects(bool destroyed);
  // Around each draw of an overdraw frame: start from 0x00FF00FF without
  // fog, then count the touched pixels.
  bool BeginOverdrawDraw();
  void EndOverdrawDraw(bool fog);
  void CountOverdraw();
  int32_t GetFrameRedrawMode() const { return m_iFrameRedrawMode; }
  float GetOverdrawPercent() const { return m_fOverdrawPercent; }

  // ---- what tests and the statistics read ----
  D3DVertexStreamManager* GetVertexStreamManager() const;
  D3DIndexStreamManager* GetIndexStreamManager() const;
  EvgTextureDev* GetTextureDev() const;
  uint32_t GetVertexSize() const { return static_cast<uint32_t>(m_iVertexStride); }
  const EvgRenderStateCacheEntry& GetRenderStateCache(int32_t state) const { return m_aRenderStates[state]; }
  EvgDebugFont* GetDebugFont() const { return m_pDebugFont; }
  EvgDebugLines* GetDebugLines() const { return m_pDebugLines; }

  HWND m_hRenderWnd;
  HWND m_hRenderFullWnd;
  bool m_bSeparateFullWnd;
  EvgRenderStateCacheEntry m_aRenderStates[ev_graph::EVGRS_COUNT];
  uint32_t m_dwLastVertexFormat;
  float m_fDeviceTime;
  float m_fDeviceElapsed;
  uint8_t m_abStatSwitches[EVG_STAT_SWITCHES];
  uint32_t m_dwUploadVertexBytes;
  uint32_t m_dwUploadIndexBytes;
  ev_graph::EvStreamEntry* m_pCurrentVertexEntry;
  ev_graph::EvStreamEntry* m_pCurrentIndexEntry;
  bool m_bDynamicTexturesSupported;
  bool m_bTextureAlphaSupported;
  bool m_bHasFocus;
  EvgDebugFont* m_pDebugFont;
  EvgDebugLines* m_pDebugLines;
  EvVar* m_pOpeningFilesVar;
  IDirect3DSurface8* m_pSavedColorSurface;
  IDirect3DSurface8* m_pSavedDepthSurface;
  // Saved viewports, newest last; the vector keeps its storage for reuse.
  std::vector<D3DVIEWPORT8> m_viewportStack;
  uint32_t m_dwPostBackId;
  uint32_t m_dwPostFrontId;
  uint32_t m_dwGlowShader;
  uint32_t m_dwTintShader;
  bool m_bPostActive;
  int32_t m_iFrameRedrawMode;
  bool m_bOverdrawFrame;  // this frame counts overdraw; the statistics show it
  uint32_t* m_pRedrawImage;  // one counter per back-buffer pixel
  uint32_t m_dwRedrawImageSize;  // counters held by m_pRedrawImage
  float m_fOverdrawPercent;

 private:
  friend class RenderParamTarget;
  bool SetD3DState(D3DRENDERSTATETYPE state, DWORD value);
  void SetStageFilters(D3DTEXTURESTAGESTATETYPE type, DWORD value);
  void ReapplySamplerStates();
  bool FillTextureFormats();
  void ResetRenderStateCache();
  void ReleasePools();
  // The statistics text of this frame, then every debug line, drawn.
  void AddStatisticsText();
  void DrawDebugLines();
  // The device's focus events.
  void HSetFocus(ev_graph::EvWindow* window, ev_graph::EvWindow* other);
  void HKillFocus(ev_graph::EvWindow* window, ev_graph::EvWindow* other);
  // Post-effect quads: the back buffer's size, or w x h from the corner.
  void DrawScreenQuad(bool twoSets);
  void DrawPostQuad(float w, float h, bool twoSets);
  void RedrawGlow(ev_graph::EvRenderParam& param, bool fog);
  void RedrawTint(ev_graph::EvRenderParam& param, bool fog);
  void RedrawOverdraw(ev_graph::EvRenderParam& param, bool fog);
};

// The overdraw view's colours by count, 0 to 8.
const uint32_t* EvgOverdrawColours();

// Wraps one draw for the overdraw view; does nothing outside mode 8.
class EvgOverdrawScope {
 public:
  explicit EvgOverdrawScope(EvgDeviceD3D8* device)
      : m_device(device->GetFrameRedrawMode() == 8 ? device : nullptr),
        m_fog(m_device ? m_device->BeginOverdrawDraw() : false) {}
  ~EvgOverdrawScope() {
    if (m_device) m_device->EndOverdrawDraw(m_fog);
  }
  EvgOverdrawScope(const EvgOverdrawScope&) = delete;
  EvgOverdrawScope& operator=(const EvgOverdrawScope&) = delete;

 private:
  EvgDeviceD3D8* m_device;
  bool m_fog;
};

// The display facts of the machine-facts collector: the identifier and the
// desktop mode of the last adapter of a Direct3D 8 object made for the purpose.
// Video memory is not known here and stays 0. False without a Direct3D object.
// The device installs it as the collector's source while it is started.
bool EvgD3D8DisplayFacts(ev_base::EvDisplayFacts* facts);

}  // namespace ev_graph_dx8
