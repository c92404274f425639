// The Direct3D object and the device of the front end.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "d3d8_backend.h"

namespace evd3d {

class D3D final : public IDirect3D8 {
 public:
  explicit D3D(Platform* platform);
  ~D3D() override;

  ULONG AddRef() override;
  ULONG Release() override;
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override;
  UINT GetAdapterModeCount(UINT Adapter) override;
  HRESULT EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override;
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat,
                          BOOL Windowed) override;
  HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                            D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
                                     D3DMULTISAMPLE_TYPE MultiSampleType) override;
  HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                 D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override;
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice8** ppReturnedDeviceInterface) override;

  Platform* platform() { return m_platform.get(); }
  int id() const { return m_id; }

 private:
  std::unique_ptr<Platform> m_platform;
  ULONG m_ref = 1;
  int m_id;
};

// Logs one call of the record back end and arms its injected failures.
class CallScope {
 public:
  CallScope(bool on, const char* method) : on(on), m_method(method) {}
  void Args(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  bool Injected();
  HRESULT Done(HRESULT hr);
  bool on;
  HRESULT injected = D3D_OK;

 private:
  const char* m_method;
  std::string m_args;
};

// Opens and closes a device method's call record: the log line of its
// arguments, and an injected failure answered in place of the call.
#define EVD3D_BEGIN(name, ...)              \
  CallScope cs_(m_rec, name);               \
  if (cs_.on) cs_.Args(__VA_ARGS__);        \
  if (cs_.Injected()) return cs_.Done(cs_.injected)
#define EVD3D_RET(x) return cs_.Done(x)

// Record back-end hooks the front end calls.
void RecordCall(const std::string& line);
bool RecordTakeFailure(const char* method, HRESULT* hr);
bool RecordLost(const IDirect3DDevice8* dev, bool* canReset);
void RecordResetDone(const IDirect3DDevice8* dev);
void RecordForget(const IDirect3DDevice8* dev);
std::string ObjName(const char* kind, const Tracked* t);

class Device final : public IDirect3DDevice8 {
 public:
  Device(D3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior);
  ~Device() override;
  HRESULT Init(const D3DPRESENT_PARAMETERS& pp);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D8** ppD3D8) override;
  HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override;
  void SetCursorPosition(int X, int Y, DWORD Flags) override;
  BOOL ShowCursor(BOOL bShow) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const void* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture8** ppTexture) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer8** ppVertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer8** ppIndexBuffer) override;
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                             BOOL Lockable, IDirect3DSurface8** ppSurface) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                    IDirect3DSurface8** ppSurface) override;
  HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
  HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects,
                    IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* pDestSurface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override;
  HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override;
  HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override;
  HRESULT LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(DWORD* pToken) override;
  HRESULT ApplyStateBlock(DWORD Token) override;
  HRESULT CaptureStateBlock(DWORD Token) override;
  HRESULT DeleteStateBlock(DWORD Token) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT ValidateDevice(DWORD* pNumPasses) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices, UINT startIndex,
                               UINT primCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                          UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT SetVertexShader(DWORD Handle) override;
  HRESULT GetVertexShader(DWORD* pHandle) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;
  HRESULT CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override;
  HRESULT SetPixelShader(DWORD Handle) override;
  HRESULT GetPixelShader(DWORD* pHandle) override;
  HRESULT DeletePixelShader(DWORD Handle) override;
  HRESULT SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
  HRESULT GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;

  // ---- for resources and back ends ----
  Backend* backend() { return m_backend.get(); }
  bool recording() const { return m_rec; }
  const State& state() const { return m_st; }
  uint32_t serial(DirtyGroup g) const { return m_serial[g]; }
  const D3DCAPS8& caps() const { return m_caps; }
  const D3DPRESENT_PARAMETERS& params() const { return m_pp; }
  Surface* renderTarget() const { return m_rt; }
  Surface* depthStencil() const { return m_ds; }
  Surface* backBuffer() const { return m_backBuffer; }
  PixelShader* pixelShader(DWORD handle) const;
  bool Lost() const;
  void Track(Tracked* t);
  void Untrack(Tracked* t);
  int id() const { return m_id; }

  // Cursor as set through SetCursorProperties (A8R8G8B8, top row first).
  struct Cursor {
    std::vector<uint32_t> pixels;
    UINT width = 0, height = 0, hotX = 0, hotY = 0;
    int x = 0, y = 0;
    bool visible = false;
  };
  const Cursor& cursor() const { return m_cursor; }

 private:
  friend struct StateOps;
  void Bump(DirtyGroup g) { ++m_serial[g]; }
  void ResetState();
  void ReleaseStateRefs(State& s);
  HRESULT CreateSwapSurfaces();
  HRESULT DrawCommon(CallScope& cs, const char* method, DrawArgs& a);
  void Shutdown();
  // References the device takes on a surface it binds or owns.
  static void HoldSurface(Surface* s);
  static void DropSurface(Surface* s);

  // State setters shared by the public calls and state blocks (no logging,
  // values already checked).
  void ApplyRs(DWORD state, DWORD value);
  void ApplyTss(DWORD stage, DWORD type, DWORD value);
  void ApplyTransform(int slot, const D3DMATRIX& m);
  void ApplyLight(DWORD index, const D3DLIGHT8& l);
  bool ApplyLightEnable(DWORD index, bool on);
  void ApplyMaterial(const D3DMATERIAL8& m);
  void ApplyViewport(const D3DVIEWPORT8& v);
  void ApplyTexture(DWORD stage, Texture* t);
  void ApplyStream(UINT n, VertexBuffer* vb, UINT stride);
  void ApplyIndices(IndexBuffer* ib, UINT base);
  void ApplyFvf(DWORD fvf);
  void ApplyPs(DWORD ps);
  void ApplyPsConst(UINT reg, const float* v);
  void CaptureInto(StateBlock& b);
  void ApplyBlock(const StateBlock& b);

  D3D* m_d3d;
  Platform* m_platform;
  std::unique_ptr<Backend> m_backend;
  bool m_rec;
  int m_id;
  ULONG m_ref = 1;
  UINT m_adapter;
  D3DDEVTYPE m_type;
  HWND m_focus;
  DWORD m_behavior;
  D3DCAPS8 m_caps{};
  D3DPRESENT_PARAMETERS m_pp{};
  State m_st{};
  uint32_t m_serial[kDirtyGroups] = {};
  Surface* m_backBuffer = nullptr;
  Surface* m_autoDepth = nullptr;
  Surface* m_rt = nullptr;
  Surface* m_ds = nullptr;
  bool m_inScene = false;
  bool m_shuttingDown = false;
  Tracked m_list;  // sentinel of the live resources
  std::vector<std::unique_ptr<StateBlock>> m_blocks;
  StateBlock* m_recordingBlock = nullptr;
  std::vector<std::unique_ptr<PixelShader>> m_shaders;
  Cursor m_cursor;
};

inline Texture* AsTexture(IDirect3DBaseTexture8* t) { return static_cast<Texture*>(static_cast<IDirect3DTexture8*>(t)); }
inline Surface* AsSurface(IDirect3DSurface8* s) { return static_cast<Surface*>(s); }

}  // namespace evd3d
