// Text on the engine fonts: measuring, hit-testing, layout with alignment,
// wrapping, clipping and underline, glyph queues and their drawing. A text
// may be placed at an end of the int range: pen positions are worked out in
// 64 bits, and a glyph whose place a 16-bit quad cannot hold is not queued.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/core/ev_unicode.h"
#include "graph/evg_device.h"
#include "ui/evui_desktop.h"
#include "ui/evui_font_evimpl.h"
#include "ui/evui_renderdevice_evimpl.h"

namespace ui {

namespace {

// Shared by every font and reused on every call: layout and measuring are
// not re-entrant.
std::vector<EvUiFontImpl_Ev::LayoutRecord>& LayoutList() {
  static std::vector<EvUiFontImpl_Ev::LayoutRecord> list;
  return list;
}
std::vector<std::pair<int32_t, int32_t>>& LineList() {
  static std::vector<std::pair<int32_t, int32_t>> list;
  return list;
}

// The value, or the end of the 16-bit range it lies past.
int16_t Short(int64_t v) { return int16_t(std::max<int64_t>(INT16_MIN, std::min<int64_t>(INT16_MAX, v))); }
bool FitsShort(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

struct ScreenTexVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
struct WorldTexVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

int32_t Length(const char* text) { return text ? int32_t(std::strlen(text)) : 0; }

void Normalize(float v[3]) {
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len == 0.0f) {
    v[0] = 1.0f;
    v[1] = v[2] = 0.0f;
    return;
  }
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
}

}  // namespace

const std::vector<EvUiFontImpl_Ev::LayoutRecord>& EvUiFontImpl_Ev::LastLayout() { return LayoutList(); }

IUiRenderDevice* EvUiFontImpl_Ev::RenderDevice() const {
  return m_pRenderDevice ? m_pRenderDevice : EvUiGetDesktop().GetRenderDevice();
}

int32_t EvUiFontImpl_Ev::NextChar(const char* text, int32_t i, int32_t length, uint16_t* key) const {
  if (i >= length || text[i] == 0) return 0;
  const uint8_t lead = uint8_t(text[i]);
  // A lead byte whose trail is the end of the text stands alone.
  if (EvIsDBCSLeadByte(lead) && i + 1 < length && text[i + 1] != 0) {
    *key = uint16_t(lead | (uint16_t(uint8_t(text[i + 1])) << 8));
    return 2;
  }
  *key = lead;
  return 1;
}

int32_t EvUiFontImpl_Ev::ScaledAdvance(uint16_t key, int32_t size) {
  EnsureGlyph(key);
  if (m_glyphs.empty() || m_iSize <= 0) return 0;
  return int32_t(int64_t(m_glyphs[key].advance) * size / m_iSize);
}

int32_t EvUiFontImpl_Ev::ScaledLineHeight(int32_t size) const {
  if (m_iCellSize == m_iSize) return size;
  return m_iSize > 0 ? int32_t(int64_t(m_iCellSize) * size / m_iSize) : 0;
}

// ---- measuring ---------------------------------------------------------------------------

int32_t EvUiFontImpl_Ev::GetTextWidth(const char* text, int32_t count, int32_t size) {
  if (size == 0) size = m_iLineHeight;
  const int32_t length = Length(text);
  const int32_t n = (count >= 0 && count < length) ? count : length;
  auto& lines = LineList();
  lines.clear();
  int32_t start = 0;
  for (int32_t i = 0; i < n; ++i)
    if (text[i] == '\n') {
      lines.emplace_back(start, i);
      start = i + 1;
    }
  lines.emplace_back(start, n);
  int32_t widest = 0;
  for (const auto& line : lines) {
    int32_t sum = 0;
    uint16_t key = 0;
    for (int32_t i = line.first, step; (step = NextChar(text, i, line.second, &key)) > 0; i += step)
      sum += ScaledAdvance(key, size);
    if (sum > widest) widest = sum;
  }
  return widest;
}

int32_t EvUiFontImpl_Ev::GetTextHeight(const char* text, int32_t, int32_t size) {
  if (size == 0) size = m_iLineHeight;
  const int32_t h = ScaledLineHeight(size);
  int32_t newlines = 0;
  for (const char* p = text; p && *p; ++p)
    if (*p == '\n') ++newlines;
  return h + (h + 2) * newlines;
}

bool EvUiFontImpl_Ev::GetCharIndexAtWidth(int32_t width, int32_t* index, bool* doubleByte, bool* edge,
                                          const char* text, int32_t size, int32_t spacing) {
  if (!text || !index || !doubleByte || !edge) return false;
  if (size == 0) size = m_iLineHeight;
  if (GetTextWidth(text, -1, size) < width) return false;
  *index = 0;
  *doubleByte = false;
  *edge = true;
  const int32_t length = Length(text);
  int32_t sum = 0;
  uint16_t key = 0;
  for (int32_t i = 0, step; (step = NextChar(text, i, length, &key)) > 0; i += step) {
    const int32_t a = ScaledAdvance(key, size);
    sum += spacing + a;
    if (width < sum) {
      *edge = sum - width >= a;
      *doubleByte = step == 2;
      *index = i;
      return true;
    }
  }
  return false;
}

bool EvUiFontImpl_Ev::GetCharIndexAtPoint(const SUiPoint& point, int32_t* index, bool* doubleByte, bool* edge,
                                          const char* text, const SUiRect& rect, int32_t size, int32_t spacing) {
  if (!index || !doubleByte || !edge) return false;
  if (point.x < rect.left || point.x > rect.right || point.y < rect.top || point.y > rect.bottom) return false;
  if (size == 0) size = m_iLineHeight;
  *index = 0;
  *doubleByte = false;
  *edge = true;
  const int32_t length = Length(text);
  if (length == 0) return false;
  int64_t e = rect.left;
  uint16_t key = 0;
  // One line: a newline is measured like any other character.
  for (int32_t i = 0, step; (step = NextChar(text, i, length, &key)) > 0; i += step) {
    const int32_t a = ScaledAdvance(key, size);
    e += spacing + a;
    if (point.x < e) {
      *edge = e - point.x >= a / 2;
      *doubleByte = step == 2;
      *index = i;
      return true;
    }
  }
  return false;
}

// ---- layout and queues ------------------------------------------------------------------

bool EvUiFontImpl_Ev::ClipGlyph(uint16_t key, const SUiRect& r, int64_t x, int64_t y, int32_t s,
                                LayoutRecord* out) {
  const int32_t f = m_iSize, c = m_iCellSize, a = ScaledAdvance(key, s);
  const int32_t ch0 = s != f ? int32_t(int64_t(c) * s / f) : c;
  int64_t srcX = 0, outX = x, srcY = 0, outY = y;
  if (x < r.left) {
    srcX = s == f ? r.left - x : int64_t(double(f) / double(s) * double(r.left - x));
    outX = r.left;
  }
  const int64_t width = r.right < a + x - 1 ? r.right - outX + 1 : a + x - outX;
  if (y < r.top) {
    srcY = s == f ? r.top - y : int64_t(double(f) / double(s) * double(r.top - y));
    outY = r.top;
  }
  const int64_t height = r.bottom < ch0 + y - 1 ? r.bottom - outY + 1 : ch0 + y - outY;
  out->key = key;
  out->x = Short(outX);
  out->y = Short(outY);
  out->width = Short(width);
  out->height = Short(height);
  out->srcX = Short(srcX);
  if (width <= 0) {
    out->srcY = Short(srcY);
    out->srcWidth = out->srcHeight = 0;
    return false;
  }
  int64_t srcW = s == f ? width : width * f / s;
  int64_t srcH = s == f ? height : height * f / s;
  if (srcH > c) srcH = c;
  // Cells lie bottom row first: a glyph cut vertically takes its rows from
  // the other end of the cell.
  if (height > 0 && height != ch0) srcY = c - srcY - srcH;
  out->srcY = Short(srcY);
  out->srcWidth = Short(srcW);
  out->srcHeight = Short(srcH);
  // A quad holds 16-bit places: a glyph past them is on no screen.
  return height > 0 && FitsShort(outX) && FitsShort(outY);
}

void EvUiFontImpl_Ev::Layout(const char* text, int32_t length, const SUiRect& visible, int64_t x, int64_t y,
                             bool wrap, int32_t size) {
  auto& list = LayoutList();
  list.clear();
  if (list.capacity() < LAYOUT_RESERVE) list.reserve(LAYOUT_RESERVE);
  if (length <= 0) return;
  const int32_t lineAdvance = size + 2;
  int64_t penX = x, penY = y;
  int32_t consumed = 0, i = 0;
  while (i < length && text[i] != 0) {
    if (text[i] == '\n') {
      penX = x;
      penY += lineAdvance;
      ++i;
      continue;
    }
    uint16_t key = 0;
    const int32_t step = NextChar(text, i, length, &key);
    const int32_t a = ScaledAdvance(key, size);
    LayoutRecord rec;
    const bool seen = ClipGlyph(key, visible, penX, penY, size, &rec);
    if (seen && rec.width > 0 && rec.height > 0 && (!wrap || rec.width == a)) list.push_back(rec);
    if (rec.width >= a || penX + a < visible.right) {
      penX += a;
      consumed += step;
      i += step;
      if (penY >= visible.bottom) return;
    } else {
      if (!wrap) return;
      penX = x;
      penY += lineAdvance;
      if (penY > visible.bottom) return;
    }
    if (consumed >= length) return;
  }
}

void EvUiFontImpl_Ev::QueueGlyph(uint16_t key, uint32_t colour, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight) {
  if (key == 0 || m_pages.empty()) return;
  EnsureGlyph(key);
  const GlyphEntry& e = m_glyphs[key];
  const int32_t pitch = m_iCellSize + CELL_GAP;
  ScreenQuad q;
  q.x = int16_t(x);
  q.y = int16_t(y);
  q.depth = m_dQueueDepth;
  q.width = int16_t(width);
  q.height = int16_t(height);
  q.uLeft = double(srcX + e.column * pitch) / PAGE_SIZE;
  q.uRight = q.uLeft + double(srcWidth) / PAGE_SIZE;
  q.vStart = double(srcY + e.row * pitch) / PAGE_SIZE;
  q.vEnd = q.vStart + double(srcHeight) / PAGE_SIZE;
  q.colour = colour;
  m_pages[e.page].screen.push_back(q);
}

void EvUiFontImpl_Ev::DrawText(const char* text, const SUiRect& rect, const uint32_t* colour, bool wrap,
                               uint32_t align, bool underline, const SUiRect* clip, int32_t size) {
  DrawTextEx(text, rect, colour ? *colour : 0xFFFFFFFFu, wrap, align, underline ? 1u : 0u, clip, size);
}

void EvUiFontImpl_Ev::DrawTextEx(const char* text, const SUiRect& rect, uint32_t colour, bool wrap, uint32_t align,
                                 uint32_t underline, const SUiRect* clip, int32_t size) {
  const int32_t length = Length(text);
  if (length == 0 || m_pages.empty()) return;
  if (size == 0) size = m_iLineHeight;
  if (size <= 0) return;
  // Left and top aligned text without an underline needs no measuring.
  const bool measure = (align & 0xFFFF) != 0 || (align >> 16) != 0 || (underline & 0xFF) != 0;
  const int32_t w = measure ? GetTextWidth(text, length, size) : 0;
  const int32_t h = measure ? GetTextHeight(text, length, size) : 0;
  IUiRenderDevice* device = RenderDevice();
  m_dQueueDepth = device ? device->GetDepth() : 1.0;
  SUiRect cl;
  if (clip) {
    cl = *clip;
    if (cl.left < 0) cl.left = 0;
    if (cl.top < 0) cl.top = 0;
  } else if (device) {
    device->GetScreenRect(cl);
  } else {
    cl = rect;
  }
  int64_t x, y;
  switch (int16_t(align & 0xFFFF)) {
    case 0:
      x = rect.left;
      break;
    case 1:
      x = (int64_t(rect.right) + rect.left + 1) / 2 - w / 2;
      break;
    case 2:
      x = int64_t(rect.right) - w + 1;
      break;
    default:
      x = int32_t(underline);
      break;
  }
  switch (int32_t(align) >> 16) {
    case 0:
      y = rect.top;
      break;
    case 1:
      y = (int64_t(rect.bottom) + rect.top + 1) / 2 - h / 2;
      break;
    case 2:
      y = int64_t(rect.bottom) - size + 1;
      break;
    default:
      y = int32_t(underline);
      break;
  }
  SUiRect visible = rect;
  visible.Intersect(cl);
  Layout(text, length, visible, x, y, wrap, size);
  for (const LayoutRecord& r : LayoutList())
    QueueGlyph(r.key, colour, r.x, r.y, r.width, r.height, r.srcX, r.srcY, r.srcWidth, r.srcHeight);
  if ((underline & 0xFF) == 0 || !device) return;
  const int64_t yu = y + h;
  int64_t x0 = x, x1 = x + w - 1;
  if (yu < visible.top || yu - 1 > visible.bottom) return;
  if (x0 > visible.right && x1 > visible.right) return;
  if (x0 < visible.left && x1 < visible.left) return;
  if (x0 < visible.left) x0 = visible.left;
  if (x1 > visible.right) x1 = visible.right;
  device->DrawLine(SUiPoint(UiSaturate(x0), UiSaturate(yu)), SUiPoint(UiSaturate(x1), UiSaturate(yu)), &colour);
}

void EvUiFontImpl_Ev::DrawText3D(const char* text, SUiVector& position, const SUiVector& right, const SUiVector& up,
                                 const uint32_t* colour, int32_t, int32_t, int32_t, int32_t, int32_t size) {
  if (!text || m_pages.empty()) return;
  float r[3] = {right.x, right.y, right.z}, u[3] = {up.x, up.y, up.z};
  Normalize(r);
  Normalize(u);
  const_cast<SUiVector&>(right) = SUiVector{r[0], r[1], r[2]};
  const_cast<SUiVector&>(up) = SUiVector{u[0], u[1], u[2]};
  const int32_t length = Length(text);
  const int32_t s = size ? size : m_iSize;
  uint16_t key = 0;
  for (int32_t i = 0, step; (step = NextChar(text, i, length, &key)) > 0; i += step) {
    EnsureGlyph(key);
    WorldQuad q;
    q.key = key;
    q.position[0] = position.x;
    q.position[1] = position.y;
    q.position[2] = position.z;
    std::memcpy(q.right, r, sizeof r);
    std::memcpy(q.up, u, sizeof u);
    q.colour = colour ? *colour : 0xFFFFFFFFu;
    q.size = size;
    m_pages[m_glyphs[key].page].world.push_back(q);
    const float a = float(ScaledAdvance(key, s));
    position.x += r[0] * a;
    position.y += r[1] * a;
    position.z += r[2] * a;
  }
}

// ---- drawing the queues -------------------------------------------------------------------

void EvUiFontImpl_Ev::Flush() {
  if (!m_pDevice) {
    for (Page& page : m_pages) {
      page.screen.clear();
      page.world.clear();
    }
    return;
  }
  IUiTextureSource* textures = UiTextureSource(m_pDevice);
  // Reused between flushes so a frame's batches allocate nothing.
  static std::vector<ScreenTexVertex> sv;
  static std::vector<WorldTexVertex> wv;
  for (size_t p = 0; p < m_pages.size(); ++p) {
    Page& page = m_pages[p];
    if (!page.screen.empty()) {
      const std::vector<ScreenQuad>& quads = page.screen;
      sv.clear();
      for (const ScreenQuad& q : quads) {
        const float x0 = float(q.x) - 0.5f, y0 = float(q.y) - 0.5f, x1 = x0 + q.width, y1 = y0 + q.height;
        const float z = float(q.depth), uL = float(q.uLeft), uR = float(q.uRight), vS = float(q.vStart),
                    vE = float(q.vEnd);
        // The screen's bottom edge (y1) samples the cell's first stored row.
        sv.push_back({x0, y1, z, 1.0f, q.colour, uL, vS});
        sv.push_back({x1, y1, z, 1.0f, q.colour, uR, vS});
        sv.push_back({x0, y0, z, 1.0f, q.colour, uL, vE});
        sv.push_back({x1, y0, z, 1.0f, q.colour, uR, vE});
        sv.push_back({x0, y0, z, 1.0f, q.colour, uL, vE});
        sv.push_back({x1, y1, z, 1.0f, q.colour, uR, vS});
      }
      if (page.dirty) {
        textures->UpdateTextureDynamic(page.param.stages[0].texture,
                                       reinterpret_cast<const uint32_t*>(page.pixels.data()));
        page.dirty = 0;
      }
      m_pDevice->BeginRenderParam(page.param);
      const int32_t triangles = int32_t(quads.size() * 2);
      page.screen.clear();
      EvUiRenderDeviceImpl_Ev::DrawVertices(m_pDevice, ev_graph::EVGPT_TRIANGLELIST, sv.data(), int32_t(sv.size()),
                                            sizeof(ScreenTexVertex), 26, triangles);
    }
    if (!page.world.empty()) {
      const uint32_t zTest = m_pDevice->GetRenderState(ev_graph::EVGRS_DEPTH_TEST),
                     zWrite = m_pDevice->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE),
                     lighting = m_pDevice->GetRenderState(ev_graph::EVGRS_LIGHTING),
                     cull = m_pDevice->GetRenderState(ev_graph::EVGRS_CULL_MODE),
                     format = m_pDevice->GetVertexShader();
      m_pDevice->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 1);
      m_pDevice->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
      m_pDevice->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
      m_pDevice->SetRenderState(ev_graph::EVGRS_CULL_MODE, 1);
      m_pDevice->SetVertexShader(25);
      EvMatrix4 identity;
      identity.SetIdentity();
      m_pDevice->SetTransform(ev_graph::EVGTS_WORLD, identity);
      std::vector<WorldQuad> quads;
      quads.swap(page.world);
      for (const WorldQuad& q : quads) EnsureGlyph(q.key);
      wv.clear();
      const int32_t pitch = m_iCellSize + CELL_GAP;
      for (const WorldQuad& q : quads) {
        const GlyphEntry& e = m_glyphs[q.key];
        const int32_t s = q.size ? q.size : m_iSize;
        const float a = float(ScaledAdvance(q.key, s));
        const float* pos = q.position;
        float A[3] = {pos[0], pos[1], pos[2]};
        float B[3] = {pos[0] + q.up[0] * s, pos[1] + q.up[1] * s, pos[2] + q.up[2] * s};
        float C[3] = {B[0] + q.right[0] * a, B[1] + q.right[1] * a, B[2] + q.right[2] * a};
        float D[3] = {pos[0] + q.right[0] * a, pos[1] + q.right[1] * a, pos[2] + q.right[2] * a};
        const float uL = float(e.column * pitch) / PAGE_SIZE, uR = uL + float(e.advance) / PAGE_SIZE,
                    vS = float(e.row * pitch) / PAGE_SIZE, vE = vS + float(pitch) / PAGE_SIZE;
        wv.push_back({A[0], A[1], A[2], q.colour, uL, vE});
        wv.push_back({B[0], B[1], B[2], q.colour, uL, vS});
        wv.push_back({C[0], C[1], C[2], q.colour, uR, vS});
        wv.push_back({D[0], D[1], D[2], q.colour, uR, vE});
        wv.push_back({A[0], A[1], A[2], q.colour, uL, vE});
        wv.push_back({C[0], C[1], C[2], q.colour, uR, vS});
      }
      if (page.dirty) {
        textures->UpdateTextureDynamic(page.param.stages[0].texture,
                                       reinterpret_cast<const uint32_t*>(page.pixels.data()));
        page.dirty = 0;
      }
      m_pDevice->BeginRenderParam(page.param);
      EvUiRenderDeviceImpl_Ev::DrawVertices(m_pDevice, ev_graph::EVGPT_TRIANGLELIST, wv.data(), int32_t(wv.size()),
                                            sizeof(WorldTexVertex), 25, int32_t(quads.size() * 2));
      m_pDevice->SetVertexShader(format);
      m_pDevice->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, zTest);
      m_pDevice->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, zWrite);
      m_pDevice->SetRenderState(ev_graph::EVGRS_CULL_MODE, cull);
      m_pDevice->SetRenderState(ev_graph::EVGRS_LIGHTING, lighting);
    }
  }
}

}  // namespace ui
