// Scenes, clears, the four draws, stream and index selection from the pools,
// direct buffers, state blocks and pixel shaders; and the seams of the
// render-target, viewport and debug-text work.
#include <evplat/d3dx8/d3dx8.h>

#include <cstring>

#include "base/core/ev_assert.h"
#include "evg_device_d3d8_internal.h"
#include "graph/dx8/evg_buf_mgr_d3d8.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"

namespace ev_graph_dx8 {
namespace {

// The usage and pool of a buffer made with the engine's creation flags.
DWORD BufferUsage(uint32_t flags) { return (flags & ~4u) & 0x3FFu; }
D3DPOOL BufferPool(uint32_t flags) { return (flags & ev_graph::EVGBUF_UNMANAGED) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED; }

DWORD LockFlags(uint32_t code) {
  switch (code) {
    case ev_graph::EVGLK_READONLY: return D3DLOCK_READONLY;
    case ev_graph::EVGLK_DISCARD: return D3DLOCK_DISCARD;
    case ev_graph::EVGLK_NOOVERWRITE: return D3DLOCK_NOOVERWRITE;
    case ev_graph::EVGLK_NOSYSLOCK: return D3DLOCK_NOSYSLOCK;
    default: return 0;
  }
}

// First vertex of an entry; an entry without a stride starts at vertex 0.
uint32_t FirstVertexOf(const ev_graph::EvStreamEntry* e) { return e && e->stride ? e->offset / e->stride : 0; }

}  // namespace

bool EvgDeviceD3D8::BeginScene() { return m_pd3dDevice && SUCCEEDED(m_pd3dDevice->BeginScene()); }

int32_t EvgDeviceD3D8::EndScene() { return m_pd3dDevice ? m_pd3dDevice->EndScene() : D3DERR_INVALIDCALL; }

bool EvgDeviceD3D8::Clear(bool stencil, bool colour, bool depth, uint32_t colourValue, float depthValue,
                          uint32_t stencilValue) {
  DWORD flags = 0;
  if (stencil) flags |= D3DCLEAR_STENCIL;
  if (colour) flags |= D3DCLEAR_TARGET;
  if (depth && (m_iRenderTargetStackSize == 0 || m_aRenderTargetDepth[m_iRenderTargetStackSize - 1] != 0))
    flags |= D3DCLEAR_ZBUFFER;
  if (!flags) return true;
  if (!m_pd3dDevice) return false;
  EvgTimedSection timed(EVGC_CLEAR);
  HRESULT hr = m_pd3dDevice->Clear(0, nullptr, flags, colourValue, depthValue, stencilValue);
  if (FAILED(hr)) {
    ReportFrameworkError(hr, MSGERR_APPMUSTEXIT);
    return false;
  }
  return true;
}

bool EvgDeviceD3D8::DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* pVertices, int32_t dwVerticesCount,
                                  int32_t primitiveCount) {
  EvgTimedSection timed(EVGC_DRAW);
  if (primitiveCount < 0 || dwVerticesCount < 0) return false;
  m_iPrimitivesDrawn += primitiveCount;
  EV_ASSERT(pVertices!=NULL && dwVerticesCount!=0);
  D3DPRIMITIVETYPE pt;
  if (!MapPrimitive(type, &pt) || !m_pd3dDevice) {
    EvgLogD3D8(EVG_LOG_ERROR, "DrawPrimitive: primitive type %d cannot be drawn.\n", static_cast<int>(type));
    return false;
  }
  EvgOverdrawScope overdraw(this);
  return SUCCEEDED(m_pd3dDevice->DrawPrimitiveUP(pt, static_cast<UINT>(primitiveCount), pVertices,
                                                 static_cast<UINT>(m_iVertexStride)));
}

bool EvgDeviceD3D8::DrawPrimitiveVB(ev_graph::EvgPrimitiveType type, int32_t firstVertex, int32_t dwVerticesCount,
                                    int32_t primitiveCount) {
  EvgTimedSection timed(EVGC_DRAW_V);
  if (primitiveCount < 0 || firstVertex < 0 || dwVerticesCount < 0) return false;
  m_iPrimitivesDrawn += primitiveCount;
  EV_ASSERT(dwVerticesCount!=0);
  if (primitiveCount > m_Ability.iMaxPrimitiveCount) EvRaiseError("DrawPrimitiveVB.MaxPrimitiveCount");
  D3DPRIMITIVETYPE pt;
  if (!MapPrimitive(type, &pt) || !m_pd3dDevice) {
    EvgLogD3D8(EVG_LOG_ERROR, "DrawPrimitiveVB: primitive type %d cannot be drawn.\n", static_cast<int>(type));
    return false;
  }
  UINT start = static_cast<UINT>(firstVertex) + FirstVertexOf(m_pCurrentVertexEntry);
  EvgOverdrawScope overdraw(this);
  return SUCCEEDED(m_pd3dDevice->DrawPrimitive(pt, start, static_cast<UINT>(primitiveCount)));
}

bool EvgDeviceD3D8::DrawIndexPrimitive(ev_graph::EvgPrimitiveType type, const void* pVertices,
                                       int32_t dwVerticesCount, const uint16_t* indices, int32_t dwIndicesCount,
                                       int32_t primitiveCount) {
  EvgTimedSection timed(EVGC_DRAW_I);
  if (primitiveCount == -1) primitiveCount = dwIndicesCount / 3;
  if (primitiveCount < 0 || dwVerticesCount < 0 || dwIndicesCount < 0) return false;
  m_iPrimitivesDrawn += primitiveCount;
  EV_ASSERT(pVertices!=NULL && dwVerticesCount!=0 && dwIndicesCount!=0);
  if (!indices) {
    EvgLogD3D8(EVG_LOG_ERROR, "DrawIndexPrimitive: no index data.\n");
    return false;
  }
  if (primitiveCount > m_Ability.iMaxPrimitiveCount) EvRaiseError("DrawIndexPrimitive.MaxPrimitiveCount");
  D3DPRIMITIVETYPE pt;
  if (!MapPrimitive(type, &pt) || !m_pd3dDevice) {
    EvgLogD3D8(EVG_LOG_ERROR, "DrawIndexPrimitive: primitive type %d cannot be drawn.\n", static_cast<int>(type));
    return false;
  }
  EvgOverdrawScope overdraw(this);
  return SUCCEEDED(m_pd3dDevice->DrawIndexedPrimitiveUP(pt, 0, static_cast<UINT>(dwVerticesCount),
                                                        static_cast<UINT>(primitiveCount), indices, D3DFMT_INDEX16,
                                                        pVertices, static_cast<UINT>(m_iVertexStride)));
}

bool EvgDeviceD3D8::DrawIndexPrimitiveVB(ev_graph::EvgPrimitiveType type, int32_t minIndex, int32_t dwVerticesCount,
                                         int32_t firstIndex, int32_t primitiveCount) {
  EvgTimedSection timed(EVGC_DRAW_IV);
  if (primitiveCount < 0 || minIndex < 0 || dwVerticesCount < 0 || firstIndex < 0) return false;
  m_iPrimitivesDrawn += primitiveCount;
  EV_ASSERT(dwVerticesCount!=0);
  if (primitiveCount > m_Ability.iMaxPrimitiveCount) return false;
  D3DPRIMITIVETYPE pt;
  if (!MapPrimitive(type, &pt) || !m_pd3dDevice) {
    EvgLogD3D8(EVG_LOG_ERROR, "DrawIndexPrimitiveVB: primitive type %d cannot be drawn.\n", static_cast<int>(type));
    return false;
  }
  UINT start = static_cast<UINT>(firstIndex) + (m_pCurrentIndexEntry ? m_pCurrentIndexEntry->offset / 2 : 0);
  EvgOverdrawScope overdraw(this);
  return SUCCEEDED(m_pd3dDevice->DrawIndexedPrimitive(pt, 0, static_cast<UINT>(dwVerticesCount), start,
                                                      static_cast<UINT>(primitiveCount)));
}

// ---- streams ----------------------------------------------------------------------------------

bool EvgDeviceD3D8::SetStream(int32_t stream, uint32_t id) {
  EvgTimedSection timed(EVGC_VB_SET);
  D3DVertexStreamManager* pool = GetVertexStreamManager();
  EvStreamEntry* e = pool ? pool->GetEntry(id) : nullptr;
  if (!e) EvRaiseError("D3D8::SetStream");
  m_pCurrentVertexEntry = e;
  if (!m_pd3dDevice) return false;
  return SUCCEEDED(m_pd3dDevice->SetStreamSource(static_cast<UINT>(stream),
                                                 static_cast<IDirect3DVertexBuffer8*>(e->stream->pHWStream),
                                                 e->stride));
}

bool EvgDeviceD3D8::SetIndices(uint32_t id) {
  EvgTimedSection timed(EVGC_IB_SET);
  D3DIndexStreamManager* pool = GetIndexStreamManager();
  EvStreamEntry* e = pool ? pool->GetEntry(id) : nullptr;
  if (!e) EvRaiseError("D3D8::SetIndices");
  m_pCurrentIndexEntry = e;
  if (!m_pd3dDevice) return false;
  return SUCCEEDED(m_pd3dDevice->SetIndices(static_cast<IDirect3DIndexBuffer8*>(e->stream->pHWStream),
                                            FirstVertexOf(m_pCurrentVertexEntry)));
}

// ---- direct buffers ----------------------------------------------------------------------------

bool EvgDeviceD3D8::CreateVertexBuffer(uint32_t length, void** buffer, uint32_t flags) {
  if (!buffer || !m_pd3dDevice) return false;
  IDirect3DVertexBuffer8* vb = nullptr;
  HRESULT hr = m_pd3dDevice->CreateVertexBuffer(length, BufferUsage(flags), 0, BufferPool(flags), &vb);
  *buffer = SUCCEEDED(hr) ? vb : nullptr;
  return SUCCEEDED(hr);
}

bool EvgDeviceD3D8::LockVertexBuffer(void* buffer, void** data, uint32_t offset, uint32_t size, uint32_t flags) {
  EvgTimedSection timed(EVGC_VB_LOCK);
  m_dwUploadVertexBytes += size;
  if (!buffer || !data) {
    EvgLogD3D8(EVG_LOG_ERROR, "LockVertexBuffer: no buffer.\n");
    return false;
  }
  BYTE* bits = nullptr;
  HRESULT hr = static_cast<IDirect3DVertexBuffer8*>(buffer)->Lock(offset, size, &bits, LockFlags(flags));
  *data = SUCCEEDED(hr) ? bits : nullptr;
  return SUCCEEDED(hr);
}

bool EvgDeviceD3D8::UnLockVertexBuffer(void* buffer) {
  EvgTimedSection timed(EVGC_VB_UNLOCK);
  return buffer && SUCCEEDED(static_cast<IDirect3DVertexBuffer8*>(buffer)->Unlock());
}

bool EvgDeviceD3D8::ReleaseVertexBuffer(void* buffer) {
  return buffer && static_cast<IDirect3DVertexBuffer8*>(buffer)->Release() == 0;
}

bool EvgDeviceD3D8::CreateIndexBuffer(uint32_t length, void** buffer, uint32_t flags) {
  if (!buffer || !m_pd3dDevice) return false;
  IDirect3DIndexBuffer8* ib = nullptr;
  HRESULT hr = m_pd3dDevice->CreateIndexBuffer(length, BufferUsage(flags), D3DFMT_INDEX16, BufferPool(flags), &ib);
  *buffer = SUCCEEDED(hr) ? ib : nullptr;
  return SUCCEEDED(hr);
}

bool EvgDeviceD3D8::LockIndexBuffer(void* buffer, void** data, uint32_t offset, uint32_t size, uint32_t flags) {
  EvgTimedSection timed(EVGC_IB_LOCK);
  m_dwUploadIndexBytes += size;
  if (!buffer || !data) {
    EvgLogD3D8(EVG_LOG_ERROR, "LockIndexBuffer: no buffer.\n");
    return false;
  }
  BYTE* bits = nullptr;
  HRESULT hr = static_cast<IDirect3DIndexBuffer8*>(buffer)->Lock(offset, size, &bits, LockFlags(flags));
  *data = SUCCEEDED(hr) ? bits : nullptr;
  return SUCCEEDED(hr);
}

bool EvgDeviceD3D8::UnLockIndexBuffer(void* buffer) {
  EvgTimedSection timed(EVGC_IB_UNLOCK);
  return buffer && SUCCEEDED(static_cast<IDirect3DIndexBuffer8*>(buffer)->Unlock());
}

bool EvgDeviceD3D8::ReleaseIndexBuffer(void* buffer) {
  return buffer && static_cast<IDirect3DIndexBuffer8*>(buffer)->Release() == 0;
}

// ---- state blocks ---------------------------------------------------------------------------------

bool EvgDeviceD3D8::BeginStateBlock() { return m_pd3dDevice && SUCCEEDED(m_pd3dDevice->BeginStateBlock()); }

bool EvgDeviceD3D8::EndStateBlock(uint32_t* handle) {
  if (!handle || !m_pd3dDevice) return false;
  DWORD token = 0;
  HRESULT hr = m_pd3dDevice->EndStateBlock(&token);
  *handle = SUCCEEDED(hr) ? token : 0;
  return SUCCEEDED(hr);
}

bool EvgDeviceD3D8::DeleteStateBlock(uint32_t handle) {
  return m_pd3dDevice && SUCCEEDED(m_pd3dDevice->DeleteStateBlock(handle));
}

bool EvgDeviceD3D8::ApplyStateBlock(uint32_t handle) {
  return m_pd3dDevice && SUCCEEDED(m_pd3dDevice->ApplyStateBlock(handle));
}

bool EvgDeviceD3D8::CaptureStateBlock(uint32_t handle) {
  return m_pd3dDevice && SUCCEEDED(m_pd3dDevice->CaptureStateBlock(handle));
}

bool EvgDeviceD3D8::RecordBlitStateBlock(uint32_t* handle) {
  EvgTimedSection timed(EVGC_SET_STATE);
  if (!handle || !m_pd3dDevice || FAILED(m_pd3dDevice->BeginStateBlock())) return false;
  IDirect3DDevice8* d = m_pd3dDevice;
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  return EndStateBlock(handle);
}

// ---- pixel shaders ---------------------------------------------------------------------------------

uint32_t EvgDeviceD3D8::CreatePixelShader(const char* source) {
  if (!source || !m_pd3dDevice) return 0;
  LPD3DXBUFFER code = nullptr;
  LPD3DXBUFFER errors = nullptr;
  HRESULT hr = D3DXAssembleShader(source, static_cast<UINT>(std::strlen(source)), 0, nullptr, &code, &errors);
  if (errors) {
    if (FAILED(hr))
      EvgLogD3D8(EVG_LOG_ERROR, "CreatePixelShader: %.*s\n", static_cast<int>(errors->GetBufferSize()),
                 static_cast<const char*>(errors->GetBufferPointer()));
    errors->Release();
  }
  if (FAILED(hr) || !code) {
    if (code) code->Release();
    if (!errors) EvgLogD3D8(EVG_LOG_ERROR, "CreatePixelShader: the text does not assemble.\n");
    return 0;
  }
  DWORD handle = 0;
  hr = m_pd3dDevice->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &handle);
  code->Release();
  if (FAILED(hr)) {
    EvgLogD3D8(EVG_LOG_ERROR, "CreatePixelShader: the device refuses the shader.\n");
    return 0;
  }
  return handle;
}

int32_t EvgDeviceD3D8::DeletePixelShader(uint32_t handle) {
  return m_pd3dDevice ? m_pd3dDevice->DeletePixelShader(handle) : D3DERR_INVALIDCALL;
}

bool EvgDeviceD3D8::SetPixelShader(uint32_t handle) {
  return m_pd3dDevice && SUCCEEDED(m_pd3dDevice->SetPixelShader(handle));
}

}  // namespace ev_graph_dx8
