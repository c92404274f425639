// Post effects of the Direct3D 8 device: a frame with them on is drawn into
// the "post back" render target, and Redraw writes it to the back buffer as
// a glow, a single-colour tint or the overdraw view.
#include <cstring>
#include <new>

#include "base/core/ev_assert.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/dx8/evg_texture_d3d8.h"
#include "graph/evg_texture.h"

namespace ev_graph_dx8 {

namespace {

const char kGlowShader[] =
    "ps.1.0\ndef c0, 0.27f, 0.67f, 0.06f, 0.0f\ndef c1, 0.8f, 0.8f, 0.8f, 0.0f\ndef c2, 0.0f, 0.0f, 0.0f, "
    "0.0f\ndef c3, 1.0f, 1.0f, 1.0f, 0.0f\ntex t0\ntex t1\nmul r0, c2, t0\nmul r1, c1, t1\nadd r0, r0, r1\ndp3 "
    "r1, t0, c0\nmul r1, r1, r1\nmul r1, r1, t0\nmul r1, r1, c3\nadd r0, r0, r1\n";

const char kTintShader[] = "ps.1.0\ndef c0, 0.27f, 0.67f, 0.06f, 0.0f\ntex t0\ndp3 r0, c0, t0\nmul r0, r0, c1\n";

// Shader constant 1 of modes 1 to 7: grey, red, green, blue, yellow, cyan, magenta.
const float kTints[7][4] = {{1, 1, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                            {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}};

// Overdraw colours by count; higher counts show as 8.
const uint32_t kOverdrawColours[9] = {0xFF000000u, 0xFF00C800u, 0xFF00E6C8u, 0xFFC8C800u, 0xFFC80000u,
                                      0xFFC80088u, 0xFFC100C8u, 0xFF2F00C8u, 0xFF3C00FFu};

// What an overdraw draw clears its target to; any other value was drawn.
const uint32_t kOverdrawClear = 0x00FF00FFu;

enum : uint32_t {
  kFormatOneSet = ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1,  // 26
  kFormatTwoSets = ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX2,  // 42
  kPostFrontSize = 256,
};

struct QuadVertex1 {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
struct QuadVertex2 {
  float x, y, z, rhw;
  uint32_t colour;
  float u0, v0, u1, v1;
};

}  // namespace

const uint32_t* EvgOverdrawColours() { return kOverdrawColours; }

// ---- preparing a frame ----------------------------------------------------------------------

bool EvgDeviceD3D8::PreparePostEffects() {
  if (m_bPostEffectRequest) {
    if (!m_dwGlowShader) m_dwGlowShader = CreatePixelShader(kGlowShader);
    if (!m_dwTintShader) m_dwTintShader = CreatePixelShader(kTintShader);
    if (!m_dwGlowShader || !m_dwTintShader) {
      EvgLogD3D8(EVG_LOG_WARN, "Post effects are off: their pixel shaders cannot be made.\n");
      m_bPostEffectRequest = 0;
    }
  }
  m_bPostActive = m_bPostEffectOn && m_bPostEffectRequest;
  m_iFrameRedrawMode = 0;
  m_bOverdrawFrame = false;
  if (!m_bPostActive) return false;

  const int32_t width = static_cast<int32_t>(m_d3dsdBackBuffer.Width);
  const int32_t height = static_cast<int32_t>(m_d3dsdBackBuffer.Height);
  if (!m_dwPostBackId) {
    m_dwPostBackId = CreateRenderTargetTexture(width, height, true);
    if (m_dwPostBackId) EvgLogD3D8(EVG_LOG_INFO, "Create render target 'post back(%d)'\n", int(m_dwPostBackId));
  }
  if (!m_dwPostFrontId) {
    m_dwPostFrontId = CreateRenderTargetTexture(kPostFrontSize, kPostFrontSize, true);
    if (m_dwPostFrontId) EvgLogD3D8(EVG_LOG_INFO, "Create render target 'post front(%d)'\n", int(m_dwPostFrontId));
  }
  // A record the device could not back with a texture is no target.
  for (uint32_t* id : {&m_dwPostBackId, &m_dwPostFrontId}) {
    if (*id && !EvgTextureDev::PlatformTexture(m_pTextures->GetRecord(*id))) {
      ReleaseTexture(*id);
      *id = 0;
    }
  }
  // Without both targets the frame goes straight to the back buffer, as it
  // does without the shaders.
  if (!m_dwPostBackId || !m_dwPostFrontId) {
    EvgLogD3D8(EVG_LOG_WARN, "Post effects skipped: the post render targets cannot be made (%dx%d).\n", width,
               height);
    m_bPostActive = false;
    return false;
  }
  const int32_t mode = m_iRedrawMode;
  if (mode == 8) {
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (m_pRedrawImage && m_dwRedrawImageSize != pixels) {
      delete[] m_pRedrawImage;
      m_pRedrawImage = nullptr;
      m_dwRedrawImageSize = 0;
    }
    if (!m_pRedrawImage && pixels > 0 && pixels <= 0x3FFFFFFFu) {
      m_pRedrawImage = new (std::nothrow) uint32_t[size_t(pixels)];
      if (m_pRedrawImage) m_dwRedrawImageSize = uint32_t(pixels);
    }
    if (!m_pRedrawImage) {
      EvgLogD3D8(EVG_LOG_WARN, "Overdraw view skipped: no counters for %dx%d pixels.\n", width, height);
      m_bPostActive = false;
      return false;
    }
    std::memset(m_pRedrawImage, 0, size_t(m_dwRedrawImageSize) * 4);
  }
  if (!PushRenderTarget(m_dwPostBackId, 0xFFFFFFFFu)) {
    EvgLogD3D8(EVG_LOG_WARN, "Post effects skipped: 'post back(%d)' cannot be the render target.\n",
               int(m_dwPostBackId));
    m_bPostActive = false;
    return false;
  }
  m_iFrameRedrawMode = mode;
  m_bOverdrawFrame = mode == 8;
  return true;
}

void EvgDeviceD3D8::ReleasePostEffects(bool destroyed) {
  if (m_dwPostBackId) {
    EvgLogD3D8(EVG_LOG_INFO, destroyed ? "Info: Delete render target 'post back(%d)'\n"
                                       : "Delete render target 'post back(%d)'\n",
               int(m_dwPostBackId));
    ReleaseTexture(m_dwPostBackId);
    m_dwPostBackId = 0;
  }
  if (m_dwPostFrontId) {
    EvgLogD3D8(EVG_LOG_INFO, destroyed ? "Info: Delete render target 'post front(%d)'\n"
                                       : "Delete render target 'post front(%d)'\n",
               int(m_dwPostFrontId));
    ReleaseTexture(m_dwPostFrontId);
    m_dwPostFrontId = 0;
  }
  delete[] m_pRedrawImage;
  m_pRedrawImage = nullptr;
  m_dwRedrawImageSize = 0;
  m_bPostActive = false;
  m_iFrameRedrawMode = 0;
  if (destroyed) {
    // A shader handle means nothing to the next device.
    if (m_dwGlowShader) DeletePixelShader(m_dwGlowShader);
    if (m_dwTintShader) DeletePixelShader(m_dwTintShader);
    m_dwGlowShader = m_dwTintShader = 0;
  }
}

// ---- overdraw counting ----------------------------------------------------------------------

bool EvgDeviceD3D8::BeginOverdrawDraw() {
  const bool fog = m_dwFogEnabled != 0;
  if (m_pd3dDevice) {
    EvgTimedSection timed(EVGC_CLEAR);
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kOverdrawClear, 1.0f, 0);
  }
  EnableFog(false);
  return fog;
}

void EvgDeviceD3D8::EndOverdrawDraw(bool fog) {
  EnableFog(fog);
  CountOverdraw();
}

void EvgDeviceD3D8::CountOverdraw() {
  if (!m_pRedrawImage || !m_pTextures) return;
  ev_graph::EvgTextureLock lock = {};
  if (!m_pTextures->LockTexture(m_dwPostBackId, lock)) {
    EvgLogD3D8(EVG_LOG_WARN, "Overdraw: 'post back(%d)' cannot be read.\n", int(m_dwPostBackId));
    return;
  }
  const int32_t width = static_cast<int32_t>(m_d3dsdBackBuffer.Width);
  const int32_t height = static_cast<int32_t>(m_d3dsdBackBuffer.Height);
  // The lock is given back before a broken shape is reported, so that the
  // next lock is not refused.
  const char* broken = nullptr;
  if (lock.width != width) broken = "lock.iWidth==m_d3dsdBackBuffer.Width";
  else if (lock.height != height) broken = "lock.iHeight==m_d3dsdBackBuffer.Height";
  else if (lock.pitch != 4 * width) broken = "lock.iPitch==4*m_d3dsdBackBuffer.Width";
  if (broken) {
    m_pTextures->UnlockTexture(lock);
    EvAssertFailed(broken, __FILE__, __LINE__);
  }
  const uint32_t* pixels = static_cast<const uint32_t*>(lock.bits);
  const size_t count = size_t(width) * size_t(height);
  for (size_t i = 0; i < count && i < m_dwRedrawImageSize; ++i)
    if (pixels[i] != kOverdrawClear) ++m_pRedrawImage[i];
  m_pTextures->UnlockTexture(lock);
}

// ---- Redraw ----------------------------------------------------------------------------------

void EvgDeviceD3D8::DrawScreenQuad(bool twoSets) {
  const float w = static_cast<float>(m_d3dsdBackBuffer.Width);
  const float h = static_cast<float>(m_d3dsdBackBuffer.Height);
  DrawPostQuad(w, h, twoSets);
}

void EvgDeviceD3D8::DrawPostQuad(float w, float h, bool twoSets) {
  if (twoSets) {
    const QuadVertex2 v[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0, 0, 0},
                              {0, h, 0, 1, 0xFFFFFFFFu, 0, 1, 0, 1},
                              {w, h, 0, 1, 0xFFFFFFFFu, 1, 1, 1, 1},
                              {w, 0, 0, 1, 0xFFFFFFFFu, 1, 0, 1, 0}};
    DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2);
  } else {
    const QuadVertex1 v[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                              {0, h, 0, 1, 0xFFFFFFFFu, 0, 1},
                              {w, h, 0, 1, 0xFFFFFFFFu, 1, 1},
                              {w, 0, 0, 1, 0xFFFFFFFFu, 1, 0}};
    DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2);
  }
}

void EvgDeviceD3D8::RedrawGlow(ev_graph::EvRenderParam& param, bool fog) {
  SetVertexShader(kFormatOneSet);
  DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
  m_pd3dDevice->GetTextureStageState(0, D3DTSS_ADDRESSU, &addressU);
  m_pd3dDevice->GetTextureStageState(0, D3DTSS_ADDRESSV, &addressV);
  m_pd3dDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  m_pd3dDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  SetMinFilter(D3DTEXF_LINEAR);
  SetMagFilter(D3DTEXF_LINEAR);

  // The scene, scaled down into post front.
  PushRenderTarget(m_dwPostFrontId, 0);
  param.stageCount = 1;
  param.stages[0].texture = m_dwPostBackId;
  EnableFog(false);
  BeginRenderParam(param);
  DrawPostQuad(float(kPostFrontSize), float(kPostFrontSize), false);

  ResetRenderTarget();
  BlurTexture(m_dwPostFrontId);

  // The scene and the blurred small image, mixed by the glow shader.
  param.stageCount = 2;
  param.stages[0].texture = m_dwPostFrontId;
  param.stages[1].texture = m_dwPostBackId;
  EnableFog(false);
  BeginRenderParam(param);
  SetPixelShader(m_dwGlowShader);
  SetVertexShader(kFormatTwoSets);
  DrawScreenQuad(true);
  SetPixelShader(0);
  EnableFog(fog);

  SetMinFilter(D3DTEXF_LINEAR);
  SetMagFilter(D3DTEXF_LINEAR);
  PopRenderTarget();
  PopRenderTarget();
  m_pd3dDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, addressU);
  m_pd3dDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, addressV);
}

void EvgDeviceD3D8::RedrawTint(ev_graph::EvRenderParam& param, bool fog) {
  param.stageCount = 1;
  param.stages[0].texture = m_dwPostBackId;
  EnableFog(false);
  BeginRenderParam(param);
  SetVertexShader(kFormatOneSet);
  ResetRenderTarget();
  SetMinFilter(D3DTEXF_POINT);
  SetMagFilter(D3DTEXF_POINT);
  SetPixelShader(m_dwTintShader);
  m_pd3dDevice->SetPixelShaderConstant(1, kTints[m_iFrameRedrawMode - 1], 1);
  DrawScreenQuad(false);
  EnableFog(fog);
  SetPixelShader(0);
  SetMinFilter(D3DTEXF_LINEAR);
  SetMagFilter(D3DTEXF_LINEAR);
  PopRenderTarget();
}

void EvgDeviceD3D8::RedrawOverdraw(ev_graph::EvRenderParam& param, bool fog) {
  if (!m_pRedrawImage) EvAssertFailed("m_pRedrawImage!=NULL", __FILE__, __LINE__);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < m_dwRedrawImageSize; ++i) {
    const uint32_t n = m_pRedrawImage[i];
    sum += n;
    m_pRedrawImage[i] = kOverdrawColours[n > 8 ? 8 : n];
  }
  const double area = double(m_d3dsdBackBuffer.Width) * double(m_d3dsdBackBuffer.Height);
  m_fOverdrawPercent = area > 0 ? float(100.0 * double(sum) / area) : 0.0f;
  if (m_pTextures) m_pTextures->UpdateTexture(m_dwPostBackId, m_pRedrawImage);
  param.stageCount = 1;
  param.stages[0].texture = m_dwPostBackId;
  EnableFog(false);
  BeginRenderParam(param);
  SetVertexShader(kFormatOneSet);
  ResetRenderTarget();
  m_iFrameRedrawMode = 0;
  SetMinFilter(D3DTEXF_POINT);
  SetMagFilter(D3DTEXF_POINT);
  DrawScreenQuad(false);
  EnableFog(fog);
  SetMinFilter(D3DTEXF_LINEAR);
  SetMagFilter(D3DTEXF_LINEAR);
  PopRenderTarget();
}

void EvgDeviceD3D8::Redraw() {
  if (!m_bPostActive || !m_pd3dDevice) return;
  ev_graph::EvRenderParam param;
  param.twoSided = 1;
  param.alphaTest = 0;
  param.blend = 0;
  param.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  param.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
  param.textureFactor = 0xFFFFFFFFu;
  const bool fog = m_dwFogEnabled != 0;
  const int32_t mode = m_iFrameRedrawMode;
  if (mode == 0) RedrawGlow(param, fog);
  else if (mode >= 1 && mode <= 7) RedrawTint(param, fog);
  else if (mode == 8) RedrawOverdraw(param, fog);
}

}  // namespace ev_graph_dx8
