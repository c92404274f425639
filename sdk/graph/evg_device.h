// The abstract graphics device. Everything that draws goes through it. The
// base keeps what every implementation shares (camera and its derived
// matrices, vertex format, material, fog, filters, render-parameter caches,
// capabilities, display-mode slots, render-target stack), starts and stops
// the device, answers camera and picking questions, raises the device and
// render events and registers the "gstat" and "dumptex" commands; every
// rendering primitive is left to the platform implementation.
//
// Failure rule: platform failures are false results (or a 0 id) with a log
// line on "Graph"; broken preconditions raise the engine assertion, which
// throws.
#pragma once

#include <cstdint>

#include "base/core/ev_object.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"
#include "graph/evg_render_param.h"

namespace ev_base {
class EvIni;
class EvCamera;
class EvArchive;
}  // namespace ev_base
struct EvLightRecord;

namespace ev_graph {

class EvWindow;
class EvgTextureImp;
class EvRenderStream;
class EvgGeometry;

// Engine vertex-format code: bits, except that the texture-coordinate values
// are a count (one of 16, 32, 64, 128).
enum : uint32_t {
  EVGVF_XYZ = 1,
  EVGVF_XYZRHW = 2,
  EVGVF_NORMAL = 4,
  EVGVF_DIFFUSE = 8,
  EVGVF_TEX1 = 16,
  EVGVF_TEX2 = 32,
  EVGVF_TEX3 = 64,
  EVGVF_TEX4 = 128,
  EVGVF_SPECULAR = 256,
  EVGVF_UNSUPPORTED = 0x8000,
};

// Render-state index (first argument of SetRenderState / GetRenderState).
enum EvgRenderState {
  EVGRS_DEPTH_TEST = 0,
  EVGRS_DEPTH_WRITE = 1,
  EVGRS_DEPTH_FUNC = 2,
  EVGRS_COLOR_WRITE = 3,  // nonzero enables all four channels
  EVGRS_ALPHA_TEST = 4,
  EVGRS_ALPHA_REF = 5,
  EVGRS_ALPHA_FUNC = 6,
  EVGRS_CULL_MODE = 7,  // 1 none
  EVGRS_DITHER = 8,
  EVGRS_LIGHTING = 9,
  EVGRS_ALPHA_BLEND = 10,
  EVGRS_SRC_BLEND = 11,
  EVGRS_DEST_BLEND = 12,
  EVGRS_AMBIENT = 13,
  EVGRS_FILL_MODE = 14,
  EVGRS_DIFFUSE_SOURCE = 15,
  EVGRS_SPECULAR_SOURCE = 16,
  EVGRS_AMBIENT_SOURCE = 17,
  EVGRS_EMISSIVE_SOURCE = 18,
  EVGRS_SPECULAR_ENABLE = 19,
  EVGRS_BLEND_OP = 20,
  EVGRS_MULTISAMPLE = 21,
  EVGRS_NORMALIZE_NORMALS = 22,
  EVGRS_EDGE_ANTIALIAS = 23,
  EVGRS_COUNT = 24
};

enum EvgTransformMode { EVGTS_WORLD = 0, EVGTS_VIEW = 1, EVGTS_PROJECTION = 2, EVGTS_TEXTURE = 3 };

enum EvgPrimitiveType {
  EVGPT_TRIANGLELIST = 0,
  EVGPT_TRIANGLEFAN = 1,
  EVGPT_TRIANGLESTRIP = 2,
  EVGPT_LINELIST = 3,
  EVGPT_LINESTRIP = 4,
  EVGPT_POINTLIST = 5
};

enum EvgLockFlags { EVGLK_NONE = 0, EVGLK_READONLY = 1, EVGLK_DISCARD = 2, EVGLK_NOOVERWRITE = 3, EVGLK_NOSYSLOCK = 4 };

// Buffer creation: bit 9 selects unmanaged (default-pool) memory.
enum { EVGBUF_UNMANAGED = 0x200 };

// Texture-stage states a render parameter sets, for ApplyRenderParam's target.
enum EvgStageState {
  EVGSS_COLOROP, EVGSS_COLORARG1, EVGSS_COLORARG2, EVGSS_COLORARG0,
  EVGSS_ALPHAOP, EVGSS_ALPHAARG1, EVGSS_ALPHAARG2, EVGSS_ALPHAARG0,
  EVGSS_RESULTARG, EVGSS_TEXCOORDINDEX, EVGSS_TRANSFORMFLAGS,
  EVGSS_BUMPENVMAT00, EVGSS_BUMPENVMAT01, EVGSS_BUMPENVMAT10, EVGSS_BUMPENVMAT11,
  EVGSS_BUMPENVLSCALE, EVGSS_BUMPENVLOFFSET
};

struct EvgMaterial {
  uint32_t diffuse;
  uint32_t ambient;
  uint32_t specular;
  uint32_t emissive;
  float power;
  EvgMaterial() : diffuse(0xFFFFFFFFu), ambient(0xFFFFFFFFu), specular(0), emissive(0), power(1.0f) {}
};

// What the platform device can do (m_Ability), filled when it is created.
struct EvgDeviceAbility {
  int32_t iFullscreenAntialias;
  int32_t iMaxTextureWidth;
  int32_t iMaxTextureHeight;
  int32_t iMaxMultiTextures;
  int32_t iMaxBlendStages;
  uint8_t bSquareTexturesOnly;
  uint8_t bBumpEnvMap;
  uint8_t bDynamicTextures;
  uint8_t bDotProduct3;
  uint8_t bBumpMap;
  uint8_t bLuminanceBumpMap;
  uint8_t bMultiplyAdd;
  uint8_t bBorderAddress;
  uint8_t bClampAddress;
  uint8_t bWrapAddress;
  uint8_t bMipMap;
  uint8_t bTempArgument;
  int32_t iMaxPrimitiveCount;
  int32_t iMaxVertexIndex;
  int32_t iMaxStreams;
  int32_t iMaxStreamStride;
  uint8_t bVertexShader;
  uint8_t bPixelShader;
  int16_t iVertexShaderMajor, iVertexShaderMinor;
  int16_t iPixelShaderMajor, iPixelShaderMinor;
};

struct EvgDisplayMode {
  int32_t width;
  int32_t height;
  int32_t bits;
  int32_t refresh;
};

// One of the three display-mode slots (windowed, fullscreen window,
// exclusive fullscreen).
struct EvgDisplaySlot {
  int32_t index;
  uint8_t valid;
  uint8_t resizeWindow;
  uint8_t fullscreen;
  uint8_t exclusive;
  int32_t left, top;
  int32_t width, height;
  int32_t bits;
  int32_t refresh;
  EvWindow* window;
  uint32_t style;
};

struct EvgRenderParamCache {
  int32_t alphaTest;
  int32_t blend;
  int32_t srcBlend;
  int32_t destBlend;
  uint32_t textureFactor;
};

// Where ApplyRenderParam sends the states it decides on: the platform device.
class EvgRenderParamTarget {
 public:
  virtual ~EvgRenderParamTarget() {}
  virtual void SetState(int32_t state, uint32_t value) = 0;
  virtual void SetTextureFactor(uint32_t colour) = 0;
  virtual void SetStageState(int32_t stage, EvgStageState state, uint32_t value) = 0;
  virtual void SetStageTransform(int32_t stage, const EvMatrix4& matrix) = 0;
  virtual void UseTexture(int32_t stage, uint32_t texture) = 0;
};

class EvgDevice : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvgDevice)

 public:
  enum { RENDER_TARGET_STACK = 10, STAT_LINE_SIZE = 256, SLOT_COUNT = 3, NAME_SIZE = 32 };

  EvgDevice();
  ~EvgDevice() override;

  virtual bool Init(ev_base::EvIni& ini);
  virtual void Shutdown();
  virtual uint32_t CreatePixelShader(const char* source) = 0;
  virtual int32_t DeletePixelShader(uint32_t handle) = 0;
  virtual bool SetPixelShader(uint32_t handle) = 0;
  virtual int Tick() = 0;
  virtual int RenderScene() = 0;
  virtual bool BeginScene() = 0;
  virtual int32_t EndScene() = 0;
  virtual void Redraw() = 0;
  virtual bool Clear(bool stencil, bool colour, bool depth, uint32_t colourValue, float depthValue,
                     uint32_t stencilValue) = 0;
  virtual bool ApplyVertexFormat() = 0;
  // depth: null for none, (void*)-1 to keep the back buffer's depth surface.
  virtual bool SetRenderTarget(void* colourTexture, void* depthTexture) = 0;
  virtual bool PopRenderTarget();
  virtual bool ResetRenderTarget() = 0;
  virtual bool SaveRenderTargetToFile(const char* fileName, bool jpeg);
  virtual bool SaveRenderTargetToStream(ev_base::EvArchive* archive, bool jpeg);
  virtual bool SetRenderState(int32_t state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(int32_t state) = 0;
  virtual bool RecordBlitStateBlock(uint32_t* handle) = 0;
  virtual bool BeginStateBlock() = 0;
  virtual bool EndStateBlock(uint32_t* handle) = 0;
  virtual bool DeleteStateBlock(uint32_t handle) = 0;
  virtual bool ApplyStateBlock(uint32_t handle) = 0;
  virtual bool CaptureStateBlock(uint32_t handle) = 0;
  virtual bool SetAmbient(uint32_t colour) = 0;
  virtual bool EnableLighting(bool on) = 0;
  virtual bool SetLight(int32_t index, const EvLightRecord* light) = 0;
  virtual int32_t SetTransform(EvgTransformMode mode, const EvMatrix4& matrix) = 0;
  virtual int32_t GetTransform(EvgTransformMode mode, EvMatrix4& matrix) = 0;
  virtual void PushViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) = 0;
  virtual int32_t PopViewport() = 0;
  virtual bool DrawPrimitive(EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                             int32_t primitiveCount) = 0;
  virtual bool DrawPrimitiveVB(EvgPrimitiveType type, int32_t firstVertex, int32_t vertexCount,
                               int32_t primitiveCount) = 0;
  virtual bool DrawIndexPrimitive(EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                                  const uint16_t* indices, int32_t indexCount, int32_t primitiveCount) = 0;
  virtual bool DrawIndexPrimitiveVB(EvgPrimitiveType type, int32_t firstVertex, int32_t vertexCount,
                                    int32_t firstIndex, int32_t primitiveCount) = 0;
  virtual int32_t DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags) = 0;
  virtual bool SetStream(int32_t stream, uint32_t vertexStreamId) = 0;
  virtual bool SetIndices(uint32_t indexStreamId) = 0;
  virtual bool CreateVertexBuffer(uint32_t length, void** buffer, uint32_t flags) = 0;
  virtual bool LockVertexBuffer(void* buffer, void** data, uint32_t offset, uint32_t size, uint32_t flags) = 0;
  virtual bool UnLockVertexBuffer(void* buffer) = 0;
  virtual bool ReleaseVertexBuffer(void* buffer) = 0;
  virtual bool CreateIndexBuffer(uint32_t length, void** buffer, uint32_t flags) = 0;
  virtual bool LockIndexBuffer(void* buffer, void** data, uint32_t offset, uint32_t size, uint32_t flags) = 0;
  virtual bool UnLockIndexBuffer(void* buffer) = 0;
  virtual bool ReleaseIndexBuffer(void* buffer) = 0;
  virtual bool SetMaterial(const EvgMaterial& material) = 0;
  virtual bool SetMaterialRgb(const float* diffuse, const float* ambient, const float* specular,
                              const float* emissive, float power) = 0;
  virtual bool SetMaterialRgba(const float* diffuse, const float* ambient, const float* specular,
                               const float* emissive, float power) = 0;
  virtual uint32_t GetAvailableTextureMem();
  virtual int32_t GetAddressMode() = 0;
  virtual bool SelectTextureFormats(int32_t colourBits) = 0;
  virtual void SetMipFilter(int32_t filter) = 0;
  virtual void SetMinFilter(int32_t filter) = 0;
  virtual void SetMagFilter(int32_t filter) = 0;
  virtual void SetAddressMode(int32_t address) = 0;
  virtual void SetBorderColor(uint32_t colour) = 0;
  virtual int32_t BeginRenderParam(EvRenderParam& param) = 0;
  virtual void EndRenderParam(EvRenderParam& param) = 0;
  virtual void ReleaseRenderParamTextures(EvRenderParam& param) = 0;
  virtual int32_t SetTextureTransform(int32_t stage, const EvMatrix4& matrix) = 0;
  virtual int32_t GetTextureTransform(int32_t stage, EvMatrix4& matrix) = 0;
  virtual void EnableFog(bool on) = 0;
  virtual int32_t SetFog(uint32_t colour, float start, float end) = 0;
  virtual void SetFogColor(uint32_t colour) = 0;
  virtual void SetFogStart(float start) = 0;
  virtual void SetFogEnd(float end) = 0;
  virtual bool IsWindowed() = 0;
  virtual bool HasFocus() = 0;
  virtual bool IsActive() = 0;
  virtual bool CanRenderWindowed() = 0;
  virtual int32_t OnWindowResized() = 0;
  virtual int32_t Reserved4(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) = 0;
  // modes may be null to count; maxCount 0 is no limit.
  virtual int32_t EnumDisplayModes(EvgDisplayMode* modes, int32_t maxCount) = 0;
  virtual const char* GetDeviceDescription() = 0;
  virtual void* GetPlatformRoot() = 0;
  virtual void* GetPlatformDevice() = 0;
  virtual void* GetPlatformCaps() = 0;
  virtual void Reserved1(uintptr_t a) = 0;
  virtual void UpdateTime() = 0;
  virtual float GetElapsedTime() = 0;
  virtual float GetTime() = 0;
  virtual bool IsStatEnabled(const char* name);
  virtual bool EnableStat(const char* name, bool on);
  virtual void AddStatLine(const char* text) = 0;
  virtual void AddStatSeparator() = 0;
  virtual bool ReportError(const char* text);
  virtual bool ToggleFullscreen() = 0;
  virtual bool SetFullscreenMode(int32_t width, int32_t height, int32_t bits) = 0;
  virtual bool CreateDevice() = 0;
  virtual bool ResetDevice(bool fullscreen, int32_t width, int32_t height, int32_t bits) = 0;
  virtual bool DestroyDevice() = 0;
  virtual void FireDeviceCreate();
  virtual void FireDeviceReset();
  virtual void FireDeviceLost();
  virtual void FireDeviceDestroy();
  virtual void FireRenderBegin();
  virtual void FireRenderScene();
  virtual void FireRenderEnd();
  virtual void FireRenderClearZ();
  virtual void FireFrameRender(float time);
  virtual void FireFrameMove(float time);

  // ---- vertex format, material ----
  bool SetVertexShader(uint32_t code);
  uint32_t GetVertexShader() const { return m_dwVertexFormat; }
  int32_t GetVertexStride() const { return m_iVertexStride; }
  bool SetMaterialColor(float r, float g, float b, float a);
  bool SetMaterialPower(float power);

  // ---- camera and picking ----
  int32_t SetCamera(ev_base::EvCamera* camera);
  ev_base::EvCamera* GetCamera() const { return m_pCamera; }
  void ProjectPoint(const EvVector3& point, int32_t* screenX, int32_t* screenY, float* depth) const;
  void GetPickRay(int32_t x, int32_t y, EvVector3& origin, EvVector3& direction) const;

  // ---- textures, through the texture manager ----
  uint32_t CreateTexture(const char* name, int32_t alphaClass, bool loadNow, int32_t mipLevels, int32_t format,
                         bool qualityManaged);
  uint32_t CreateTextureFromMemory(const void* data, int32_t size, int32_t alphaClass, int32_t mipLevels,
                                   int32_t format);
  uint32_t CreateDynamicTexture(int32_t width, int32_t height, bool createNow, int32_t format);
  uint32_t CreateBumpMap(int32_t width, int32_t height, int32_t kind);
  uint32_t CreateRenderTargetTexture(int32_t width, int32_t height, bool readable);
  uint32_t CreateDepthStencilTexture(bool createNow);
  bool ReleaseTexture(uint32_t id);
  bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels);
  EvgTextureImp* GetTextureManager() const { return m_pTextures; }
  // The device's shape generator (20 slices and stacks until its detail is set).
  EvgGeometry* GetGeometry() const { return m_pGeometry; }

  // ---- creation on a window, display slots, render targets ----
  bool Create(EvWindow* window);
  bool IsCreated() const { return m_dwCreated != 0; }
  void InitDisplaySlot(int32_t index, EvWindow* window, bool resizeWindow);
  EvWindow* GetSlotWindow(int32_t index) const;
  const EvgDisplaySlot& GetDisplaySlot(int32_t index) const;
  // Switches to a slot and mode; true only when nothing had to change or the
  // exclusive-fullscreen path succeeded (callers ignore it).
  bool SwitchDisplayMode(int32_t slot, int32_t width, int32_t height, int32_t bits, int32_t refresh);
  int32_t ChangeDisplayMode(const EvgDisplaySlot& slot);
  void ResumeDefaultDisplayMode();
  // False for an id the texture manager does not know or a full stack; a
  // platform refusal is logged and the entry stays pushed.
  bool PushRenderTarget(uint32_t colourId, uint32_t depthId);

  // ---- debug shapes and image filters ----
  // A null colour draws in m_dwDefaultDrawColor.
  void DrawAxes(const EvMatrix4& matrix, float length);
  void DrawBox(const EvVector3& halfExtents, const EvMatrix4& matrix, const uint32_t* colour);
  void DrawBoxMinMax(const EvVector3& a, const EvVector3& b, const uint32_t* colour);
  void DrawLine(const EvVector3& a, const EvVector3& b, const uint32_t* colour);
  void DrawPoint(const EvVector3& p, const uint32_t* colour);
  void DrawTriangle(const EvVector3& a, const EvVector3& b, const EvVector3& c, const uint32_t* colour);
  // 3 x 3 box blur of a texture in place, by the back buffer's format.
  void BlurTexture(uint32_t id);
  // In-place 3 x 3 box blurs of width x height pixels, rows `width` apart;
  // border rows and columns are kept. Each mask's channel is averaged alone.
  static void Blur32(uint32_t* pixels, int32_t width, int32_t height, uint32_t m0, uint32_t m1, uint32_t m2,
                     uint32_t m3);
  static void Blur16(uint16_t* pixels, int32_t width, int32_t height, uint16_t m0, uint16_t m1, uint16_t m2,
                     uint16_t m3);
  static void BlurPixel3x3(const uint8_t* const source[9], uint8_t* destination);
  static void BlurPixelAt(int32_t row, int32_t column, int32_t width, int32_t height, const uint8_t* source,
                          uint8_t* destination);
  bool SplitLuminance(uint32_t id, bool compute);
  static float GaussianWeight(float x, float y, float sigma);
  static void GaussianKernel(float offsets[15], float weights[15], float sigma, float scale);
  void SetTextureFilters(int32_t mip, int32_t min, int32_t mag);

  // The blend and texture-stage rules of a render parameter, sending only
  // what differs from the device's cache. For the platform device's
  // BeginRenderParam.
  int32_t ApplyRenderParam(EvRenderParam& param, EvgRenderParamTarget& target);
  // Releases the first stageCount textures and clears their ids.
  void ReleaseParamTextures(EvRenderParam& param);

  // ---- fields ----
  char m_szName[NAME_SIZE];  // the implementation's name ("DeviceDX8")
  uint32_t m_dwCreated;
  ev_base::EvCamera* m_pCamera;
  EvMatrix4 m_matView;
  EvMatrix4 m_matProjection;
  EvMatrix4 m_matInverseView;
  EvMatrix4 m_matBillboard;
  EvMatrix4 m_matViewProjection;
  EvgTextureImp* m_pTextures;
  EvgDeviceAbility m_Ability;
  EvRenderStream* m_pVertexStreams;
  EvRenderStream* m_pIndexStreams;
  int32_t m_iDisplayWidth, m_iDisplayHeight;
  int32_t m_iDisplayBits;
  int32_t m_iDisplayFormat;
  int32_t m_iDisplayRefresh;
  int32_t m_iCullingOn;
  int32_t m_iNormalCullMode;
  uint32_t m_dwVertexFormat;
  uint32_t m_dwPlatformVertexFormat;
  int32_t m_iVertexStride;
  EvgRenderParamCache m_renderParamCache;
  EvRenderParam* m_pCurrentRenderParam;
  EvRenderParam m_ownRenderParam;
  EvgMaterial m_material;
  int32_t m_aiStageAvailable[EVG_MAX_TEXTURE_STAGES];
  uint32_t m_adwStageTransformOn[EVG_MAX_TEXTURE_STAGES];
  uint32_t m_adwStageTransformFlags[EVG_MAX_TEXTURE_STAGES];
  EvMatrix4 m_matIdentity;
  int32_t m_iMipFilter, m_iMinFilter, m_iMagFilter;
  uint32_t m_dwBorderColor;
  int32_t m_iAddressMode;
  int32_t m_iStagesApplied;
  int32_t m_iPassesNeeded;
  int32_t m_iClearDepthAfterRender;
  uint32_t m_dwClearColor;
  uint32_t m_dwDefaultDrawColor;
  int32_t m_iRedrawMode;
  uint32_t m_dwFogEnabled;
  uint32_t m_dwFogColor;
  float m_fFogStart, m_fFogEnd;
  uint8_t m_bPostEffectOn;
  uint8_t m_bPostEffectRequest;
  uint32_t m_aRenderTargetColor[RENDER_TARGET_STACK];
  uint32_t m_aRenderTargetDepth[RENDER_TARGET_STACK];
  int32_t m_iRenderTargetStackSize;
  void* m_hInstance;
  int32_t m_iCurrentSlot;
  EvgDisplaySlot m_aDisplaySlots[SLOT_COUNT];
  int32_t m_iPrimitivesDrawn;
  EvgGeometry* m_pGeometry;
};

}  // namespace ev_graph

// The device and render events (local, raised at once).
extern EvEvent g_evDeviceInit;      // "DeviceInit"
extern EvEvent g_evDeviceShutdown;  // "DeviceShutdown"
extern EvEvent g_evDeviceCreate;    // "DeviceCreate" p
extern EvEvent g_evDeviceReset;     // "DeviceReset" p
extern EvEvent g_evDeviceLost;      // "DeviceLost" p
extern EvEvent g_evDeviceDestroy;   // "DeviceDestroy" p
extern EvEvent g_evRenderBegin;     // "RenderBegin"
extern EvEvent g_evRenderEnd;       // "RenderEnd"
extern EvEvent g_evRenderScene;     // "RenderScene"
extern EvEvent g_evRenderClearZ;    // "RenderClearZ"
extern EvEvent g_evFrameMove;       // "FrameMove" f
extern EvEvent g_evFrameRender;     // "FrameRender" f
