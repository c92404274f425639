// The debug font: glyph texture, vertex buffer, state blocks and drawing.
#include "graph/dx8/evg_debug_font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"

namespace ev_graph_dx8 {

EvgGlyphSource& EvgCurrentGlyphSource();

namespace {

struct FontVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
static_assert(sizeof(FontVertex) == EvgDebugFont::VERTEX_SIZE, "the font's vertex is 28 bytes");

const DWORD kFontFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// (a * b + c / 2) / c, as the Windows helper rounds for positive values.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
  const int64_t p = int64_t(a) * b;
  return static_cast<int32_t>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

}  // namespace

EvgDebugFont::EvgDebugFont(const char* fontName, uint32_t height, uint32_t flags)
    : m_strFontName{},
      m_dwFontHeight(height),
      m_dwFontFlags(flags),
      m_pd3dDevice(nullptr),
      m_pTexture(nullptr),
      m_pVB(nullptr),
      m_dwTexWidth(0),
      m_dwTexHeight(0),
      m_fTextScale(1.0f),
      m_fTexCoords{},
      m_dwSavedStateBlock(0),
      m_dwDrawTextStateBlock(0),
      m_iLastBatches(0) {
  std::snprintf(m_strFontName, sizeof m_strFontName, "%s", fontName ? fontName : "");
}

EvgDebugFont::~EvgDebugFont() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
}

const float* EvgDebugFont::GetTexCoords(char c) const {
  const int32_t i = static_cast<unsigned char>(c) - FIRST_CHAR;
  return i >= 0 && i < CHAR_COUNT ? m_fTexCoords[i] : nullptr;
}

HRESULT EvgDebugFont::InitDeviceObjects(IDirect3DDevice8* device) {
  if (!device) return E_FAIL;
  m_pd3dDevice = device;
  m_dwTexWidth = m_dwTexHeight = m_dwFontHeight > 40 ? 1024 : m_dwFontHeight > 20 ? 512 : 256;
  m_fTextScale = 1.0f;
  D3DCAPS8 caps;
  std::memset(&caps, 0, sizeof caps);
  device->GetDeviceCaps(&caps);
  if (caps.MaxTextureWidth != 0 && m_dwTexWidth > caps.MaxTextureWidth) {
    m_fTextScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(m_dwTexWidth);
    m_dwTexWidth = m_dwTexHeight = caps.MaxTextureWidth;
  }
  HRESULT hr = device->CreateTexture(m_dwTexWidth, m_dwTexHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &m_pTexture);
  if (FAILED(hr)) {
    EvgLogD3D8(EVG_LOG_ERROR, "Debug font: the glyph texture was not created.\n");
    return hr;
  }
  return FillTexture();
}

HRESULT EvgDebugFont::FillTexture() {
  const int32_t w = static_cast<int32_t>(m_dwTexWidth), h = static_cast<int32_t>(m_dwTexHeight);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  EvgGlyphBitmap bitmap{pixels.data(), w, h};
  const int32_t dpi = static_cast<int32_t>(static_cast<float>(LOGICAL_DPI) * m_fTextScale);
  const int32_t pixelHeight = MulDivRound(static_cast<int32_t>(m_dwFontHeight), dpi, 72);
  EvgGlyphSource& source = EvgCurrentGlyphSource();
  if (!source.Begin(m_strFontName, pixelHeight, (m_dwFontFlags & FONT_BOLD) != 0,
                    (m_dwFontFlags & FONT_ITALIC) != 0)) {
    EvgLogD3D8(EVG_LOG_ERROR, "Debug font: the face '%s' could not be made.\n", m_strFontName);
    return E_FAIL;
  }
  int32_t x = 0, y = 0, rowHeight = 0;
  for (char c = 32; c < 127; ++c) {
    int32_t cw = 0, ch = 0;
    if (!source.Measure(c, &cw, &ch)) continue;
    if (x + cw + 1 > w) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    rowHeight = std::max(rowHeight, ch);
    source.Draw(c, bitmap, x, y);
    float* tc = m_fTexCoords[c - FIRST_CHAR];
    tc[0] = static_cast<float>(x) / static_cast<float>(w);
    tc[1] = static_cast<float>(y) / static_cast<float>(h);
    tc[2] = static_cast<float>(x + cw) / static_cast<float>(w);
    tc[3] = static_cast<float>(y + ch) / static_cast<float>(h);
    x += cw + 1;
  }
  source.End();

  D3DLOCKED_RECT locked;
  HRESULT hr = m_pTexture->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) {
    EvgLogD3D8(EVG_LOG_ERROR, "Debug font: the glyph texture could not be locked.\n");
    return hr;
  }
  for (int32_t row = 0; row < h; ++row) {
    auto* out = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch);
    const uint32_t* in = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
    for (int32_t col = 0; col < w; ++col) {
      const uint32_t a = (in[col] & 0xFFu) >> 4;  // the top four bits of blue
      out[col] = a ? static_cast<uint16_t>((a << 12) | 0x0FFF) : 0;
    }
  }
  m_pTexture->UnlockRect(0);
  return S_OK;
}

HRESULT EvgDebugFont::RecordStateBlock(DWORD* token) {
  IDirect3DDevice8* d = m_pd3dDevice;
  HRESULT hr = d->BeginStateBlock();
  if (FAILED(hr)) return hr;
  d->SetTexture(0, m_pTexture);
  d->SetRenderState(D3DRS_ZENABLE, (m_dwFontFlags & FONT_ZENABLE) ? D3DZB_TRUE : D3DZB_FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 0x08);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_CLIPPING, TRUE);
  d->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  d->SetRenderState(D3DRS_CLIPPLANEENABLE, FALSE);
  d->SetRenderState(D3DRS_VERTEXBLEND, FALSE);
  d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG0, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  return d->EndStateBlock(token);
}

HRESULT EvgDebugFont::RestoreDeviceObjects() {
  if (!m_pd3dDevice) return E_FAIL;
  HRESULT hr = m_pd3dDevice->CreateVertexBuffer(MAX_VERTICES * VERTEX_SIZE, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                                D3DPOOL_DEFAULT, &m_pVB);
  if (FAILED(hr)) {
    EvgLogD3D8(EVG_LOG_ERROR, "Debug font: the vertex buffer was not created.\n");
    return hr;
  }
  for (DWORD* token : {&m_dwSavedStateBlock, &m_dwDrawTextStateBlock}) {
    hr = RecordStateBlock(token);
    if (FAILED(hr)) {
      EvgLogD3D8(EVG_LOG_ERROR, "Debug font: a state block was not recorded.\n");
      return hr;
    }
  }
  return S_OK;
}

HRESULT EvgDebugFont::InvalidateDeviceObjects() {
  if (m_pVB) m_pVB->Release();
  m_pVB = nullptr;
  if (m_pd3dDevice) {
    if (m_dwSavedStateBlock) m_pd3dDevice->DeleteStateBlock(m_dwSavedStateBlock);
    if (m_dwDrawTextStateBlock) m_pd3dDevice->DeleteStateBlock(m_dwDrawTextStateBlock);
  }
  m_dwSavedStateBlock = m_dwDrawTextStateBlock = 0;
  return S_OK;
}

void EvgDebugFont::DeleteDeviceObjects() {
  if (m_pTexture) m_pTexture->Release();
  m_pTexture = nullptr;
  m_pd3dDevice = nullptr;
}

void EvgDebugFont::GetTextExtent(const char* text, float* width, float* height) const {
  float lineWidth = 0.0f, best = 0.0f;
  const float* space = m_fTexCoords[0];
  float rowHeight = (space[3] - space[1]) * static_cast<float>(m_dwTexHeight) / m_fTextScale;
  float total = rowHeight;
  for (const char* p = text ? text : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      lineWidth = 0.0f;
      total += rowHeight;
      continue;
    }
    if (c < FIRST_CHAR || c > 126) continue;
    const float* tc = m_fTexCoords[c - FIRST_CHAR];
    lineWidth += (tc[2] - tc[0]) * static_cast<float>(m_dwTexWidth) / m_fTextScale;
    best = std::max(best, lineWidth);
  }
  if (width) *width = best;
  if (height) *height = total;
}

HRESULT EvgDebugFont::DrawText(float sx, float sy, uint32_t colour, const char* text, uint32_t flags) {
  EvgTimedSection timed(EVGC_FONT);
  m_iLastBatches = 0;
  if (!m_pd3dDevice || !m_pVB || !m_dwDrawTextStateBlock) return E_FAIL;
  IDirect3DDevice8* d = m_pd3dDevice;
  d->CaptureStateBlock(m_dwSavedStateBlock);
  d->ApplyStateBlock(m_dwDrawTextStateBlock);
  d->SetVertexShader(kFontFvf);
  d->SetPixelShader(0);
  d->SetStreamSource(0, m_pVB, VERTEX_SIZE);
  if (flags & DRAW_FILTERED) {
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  const float startX = sx;
  BYTE* bytes = nullptr;
  HRESULT hr = m_pVB->Lock(0, 0, &bytes, D3DLOCK_DISCARD);
  if (FAILED(hr)) {
    d->ApplyStateBlock(m_dwSavedStateBlock);
    EvgLogD3D8(EVG_LOG_ERROR, "Debug font: the vertex buffer could not be locked.\n");
    return hr;
  }
  auto* v = reinterpret_cast<FontVertex*>(bytes);
  DWORD triangles = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const float* space = m_fTexCoords[0];
    if (c == '\n') {
      sx = startX;
      sy += (space[3] - space[1]) * static_cast<float>(m_dwTexHeight) / m_fTextScale;
      continue;
    }
    // Nothing past "~" has a glyph.
    if (c < FIRST_CHAR || c > 126) continue;
    const float* tc = m_fTexCoords[c - FIRST_CHAR];
    const float w = (tc[2] - tc[0]) * static_cast<float>(m_dwTexWidth) / m_fTextScale;
    const float h = (tc[3] - tc[1]) * static_cast<float>(m_dwTexHeight) / m_fTextScale;
    if (c != ' ') {
      const float l = sx - 0.5f, t = sy - 0.5f, r = sx + w - 0.5f, b = sy + h - 0.5f;
      *v++ = FontVertex{l, b, 0.9f, 1.0f, colour, tc[0], tc[3]};
      *v++ = FontVertex{l, t, 0.9f, 1.0f, colour, tc[0], tc[1]};
      *v++ = FontVertex{r, b, 0.9f, 1.0f, colour, tc[2], tc[3]};
      *v++ = FontVertex{r, t, 0.9f, 1.0f, colour, tc[2], tc[1]};
      *v++ = FontVertex{r, b, 0.9f, 1.0f, colour, tc[2], tc[3]};
      *v++ = FontVertex{l, t, 0.9f, 1.0f, colour, tc[0], tc[1]};
      triangles += 2;
      if (triangles * 3 > MAX_VERTICES - 6) {
        m_pVB->Unlock();
        d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
        ++m_iLastBatches;
        triangles = 0;
        if (FAILED(m_pVB->Lock(0, 0, &bytes, D3DLOCK_DISCARD))) {
          d->ApplyStateBlock(m_dwSavedStateBlock);
          return E_FAIL;
        }
        v = reinterpret_cast<FontVertex*>(bytes);
      }
    }
    sx += w;
  }
  m_pVB->Unlock();
  if (triangles > 0) {
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    ++m_iLastBatches;
  }
  d->ApplyStateBlock(m_dwSavedStateBlock);
  return S_OK;
}

}  // namespace ev_graph_dx8
