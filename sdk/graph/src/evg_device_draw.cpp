// The device base's debug shapes (axes, lines, points, triangles, boxes)
// drawn with its own render parameter, and the CPU image filters that work
// on locked texture pixels.
#include <cmath>
#include <cstring>
#include <vector>

#include "graph/evg_device.h"
#include "graph/evg_texture.h"

namespace ev_graph {
namespace {

struct ColourVertex {
  float x, y, z;
  uint32_t colour;
};
struct ColourTexVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

const uint32_t kColourFormat = EVGVF_XYZ | EVGVF_DIFFUSE;
const uint32_t kColourTexFormat = EVGVF_XYZ | EVGVF_DIFFUSE | EVGVF_TEX1;

// Scratch of the blurs, grown and never shrunk.
std::vector<uint32_t> g_scratch32;
std::vector<uint16_t> g_scratch16;
// The luminance split's two buffers.
std::vector<uint32_t> g_lumaBelow, g_lumaAbove;

EvVector3 Point(const EvMatrix4& m, float x, float y, float z) {
  const float* r = m.m;
  return EvVector3(x * r[0] + y * r[4] + z * r[8] + r[12], x * r[1] + y * r[5] + z * r[9] + r[13],
                   x * r[2] + y * r[6] + z * r[10] + r[14]);
}

template <class Pixel>
void Blur(Pixel* pixels, int32_t width, int32_t height, const uint32_t masks[4], std::vector<Pixel>& scratch) {
  if (!pixels || width <= 0 || height <= 0) return;
  size_t count = size_t(width) * size_t(height);
  if (scratch.size() < count) scratch.resize(count);
  Pixel* out = scratch.data();
  std::memcpy(out, pixels, count * sizeof(Pixel));
  for (int32_t y = 1; y + 1 < height; ++y) {
    for (int32_t x = 1; x + 1 < width; ++x) {
      uint32_t result = 0;
      for (int k = 0; k < 4; ++k) {
        uint32_t m = masks[k];
        uint64_t sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) sum += pixels[size_t(y + dy) * width + size_t(x + dx)] & m;
        result |= uint32_t(sum / 9) & m;
      }
      out[size_t(y) * width + x] = Pixel(result);
    }
  }
  std::memcpy(pixels, out, count * sizeof(Pixel));
}

}  // namespace

// ---- shapes ---------------------------------------------------------------------------------------

void EvgDevice::DrawAxes(const EvMatrix4& matrix, float length) {
  const float* r = matrix.m;
  EvVector3 o(r[12], r[13], r[14]);
  ColourVertex v[6];
  static const uint32_t kAxisColour[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  for (int k = 0; k < 3; ++k) {
    const float* a = matrix.Row(k);
    v[2 * k] = {o.x, o.y, o.z, kAxisColour[k]};
    v[2 * k + 1] = {o.x + a[0] * length, o.y + a[1] * length, o.z + a[2] * length, kAxisColour[k]};
  }
  BeginRenderParam(m_ownRenderParam);
  uint32_t saved = m_dwVertexFormat;
  SetVertexShader(kColourFormat);
  DrawPrimitive(EVGPT_LINELIST, v, 6, 3);
  SetVertexShader(saved);
  EndRenderParam(m_ownRenderParam);
}

void EvgDevice::DrawBox(const EvVector3& h, const EvMatrix4& matrix, const uint32_t* colour) {
  uint32_t c = colour ? *colour : m_dwDefaultDrawColor;
  EvVector3 corner[8];
  for (int k = 0; k < 8; ++k) {
    float x = (k == 0 || k == 3 || k == 4 || k == 7) ? -h.x : h.x;
    float y = k < 4 ? -h.y : h.y;
    float z = (k == 0 || k == 1 || k == 4 || k == 5) ? -h.z : h.z;
    corner[k] = Point(matrix, x, y, z);
  }
  // The four edges of the y = -h face, of the y = +h face, and the four between.
  static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  ColourVertex v[24];
  for (int e = 0; e < 12; ++e)
    for (int i = 0; i < 2; ++i) {
      const EvVector3& p = corner[kEdges[e][i]];
      v[2 * e + i] = {p.x, p.y, p.z, c};
    }
  uint32_t lighting = GetRenderState(EVGRS_LIGHTING);
  BeginRenderParam(m_ownRenderParam);
  uint32_t saved = m_dwVertexFormat;
  SetVertexShader(kColourFormat);
  DrawPrimitive(EVGPT_LINELIST, v, 24, 12);
  SetVertexShader(saved);
  EndRenderParam(m_ownRenderParam);
  SetRenderState(EVGRS_LIGHTING, lighting);
}

void EvgDevice::DrawBoxMinMax(const EvVector3& a, const EvVector3& b, const uint32_t* colour) {
  EvVector3 centre((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
  EvVector3 half(b.x - centre.x, b.y - centre.y, b.z - centre.z);
  EvMatrix4 m;
  m.SetIdentity();
  m.m[12] = centre.x, m.m[13] = centre.y, m.m[14] = centre.z;
  DrawBox(half, m, colour);
}

void EvgDevice::DrawLine(const EvVector3& a, const EvVector3& b, const uint32_t* colour) {
  uint32_t c = colour ? *colour : m_dwDefaultDrawColor;
  ColourVertex v[2] = {{a.x, a.y, a.z, c}, {b.x, b.y, b.z, c}};
  BeginRenderParam(m_ownRenderParam);
  uint32_t saved = m_dwVertexFormat;
  SetVertexShader(kColourFormat);
  DrawPrimitive(EVGPT_LINELIST, v, 2, 1);
  SetVertexShader(saved);
  EndRenderParam(m_ownRenderParam);
}

void EvgDevice::DrawPoint(const EvVector3& p, const uint32_t* colour) {
  uint32_t c = colour ? *colour : m_dwDefaultDrawColor;
  ColourTexVertex v = {p.x, p.y, p.z, c, 0, 0};
  BeginRenderParam(m_ownRenderParam);
  uint32_t saved = m_dwVertexFormat;
  SetVertexShader(kColourTexFormat);
  DrawPrimitive(EVGPT_POINTLIST, &v, 1, 1);
  SetVertexShader(saved);
  EndRenderParam(m_ownRenderParam);
}

void EvgDevice::DrawTriangle(const EvVector3& a, const EvVector3& b, const EvVector3& c, const uint32_t* colour) {
  uint32_t k = colour ? *colour : m_dwDefaultDrawColor;
  ColourTexVertex v[3] = {{a.x, a.y, a.z, k, 0, 0}, {b.x, b.y, b.z, k, 0, 0}, {c.x, c.y, c.z, k, 0, 0}};
  uint32_t saved = m_dwVertexFormat;
  SetVertexShader(kColourTexFormat);
  DrawPrimitive(EVGPT_TRIANGLELIST, v, 3, 1);
  SetVertexShader(saved);
}

void EvgDevice::SetTextureFilters(int32_t mip, int32_t min, int32_t mag) {
  SetMipFilter(mip);
  SetMinFilter(min);
  SetMagFilter(mag);
}

// ---- filters --------------------------------------------------------------------------------------

void EvgDevice::Blur32(uint32_t* pixels, int32_t width, int32_t height, uint32_t m0, uint32_t m1, uint32_t m2,
                       uint32_t m3) {
  const uint32_t masks[4] = {m0, m1, m2, m3};
  Blur(pixels, width, height, masks, g_scratch32);
}

void EvgDevice::Blur16(uint16_t* pixels, int32_t width, int32_t height, uint16_t m0, uint16_t m1, uint16_t m2,
                       uint16_t m3) {
  const uint32_t masks[4] = {m0, m1, m2, m3};
  Blur(pixels, width, height, masks, g_scratch16);
}

void EvgDevice::BlurTexture(uint32_t id) {
  int32_t f = m_iDisplayFormat;
  if (!m_pTextures || (f != 0 && f != 1 && f != 5 && f != 6)) return;
  EvgTextureLock lock = {};
  if (!m_pTextures->LockTexture(id, lock)) return;
  int32_t bytes = f <= 1 ? 4 : 2;
  if (lock.bits && lock.width > 0 && lock.height > 0 && lock.pitch >= bytes * lock.width) {
    // The blurs take rows without padding: a padded lock is blurred in a copy.
    size_t row = size_t(bytes) * size_t(lock.width);
    std::vector<uint8_t> packed;
    uint8_t* bits = static_cast<uint8_t*>(lock.bits);
    uint8_t* work = bits;
    if (size_t(lock.pitch) != row) {
      packed.resize(row * size_t(lock.height));
      for (int32_t y = 0; y < lock.height; ++y) std::memcpy(&packed[row * y], bits + int64_t(y) * lock.pitch, row);
      work = packed.data();
    }
    if (f <= 1)
      Blur32(reinterpret_cast<uint32_t*>(work), lock.width, lock.height, 0xFF000000u, 0x00FF0000u, 0x0000FF00u,
             0x000000FFu);
    else if (f == 5)
      Blur16(reinterpret_cast<uint16_t*>(work), lock.width, lock.height, 0, 0xF800, 0x07E0, 0x001F);
    else
      Blur16(reinterpret_cast<uint16_t*>(work), lock.width, lock.height, 0, 0x7C00, 0x03E0, 0x001F);
    if (work != bits)
      for (int32_t y = 0; y < lock.height; ++y) std::memcpy(bits + int64_t(y) * lock.pitch, &packed[row * y], row);
  }
  m_pTextures->UnlockTexture(lock);
}

void EvgDevice::BlurPixel3x3(const uint8_t* const source[9], uint8_t* destination) {
  for (int c = 0; c < 3; ++c) {
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += source[i][c];
    int v = int(float(sum / 9) * 1.1f);
    destination[c] = uint8_t(v > 255 ? 255 : v);
  }
}

void EvgDevice::BlurPixelAt(int32_t row, int32_t column, int32_t width, int32_t height, const uint8_t* source,
                            uint8_t* destination) {
  if (!source || !destination || row < 0 || column < 0 || row >= height || column >= width) return;
  size_t at = (size_t(row) * width + column) * 4;
  if (row == 0 || column == 0 || row == height - 1 || column == width - 1) {
    std::memcpy(destination + at, source + at, 4);
    return;
  }
  const uint8_t* around[9];
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) around[n++] = source + (size_t(row + dy) * width + size_t(column + dx)) * 4;
  BlurPixel3x3(around, destination + at);
}

bool EvgDevice::SplitLuminance(uint32_t id, bool compute) {
  EvgTextureLock lock = {};
  if (!m_pTextures || !m_pTextures->LockTexture(id, lock)) return false;
  size_t count = size_t(lock.width > 0 ? lock.width : 0) * size_t(lock.height > 0 ? lock.height : 0);
  if (g_lumaBelow.size() < count) g_lumaBelow.resize(count), g_lumaAbove.resize(count);
  uint8_t* bits = static_cast<uint8_t*>(lock.bits);
  for (int32_t y = 0; y < lock.height && bits; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bits + int64_t(y) * lock.pitch);
    for (int32_t x = 0; x < lock.width; ++x) {
      size_t i = size_t(y) * lock.width + x;
      if (compute) {
        uint32_t p = row[x];
        int b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
        int grey = int(9.6f * g + 1.6f * b + 4.8f * r) >> 4;
        uint32_t below = 0, above = 0;
        for (int k = 0; k < 3; ++k) {
          int c = (p >> (8 * k)) & 0xFF;
          if (c < grey) below |= uint32_t(grey - c) << (8 * k);
          else above |= uint32_t(c - grey) << (8 * k);
        }
        g_lumaBelow[i] = below;
        g_lumaAbove[i] = above;
        row[x] = below;
      } else {
        row[x] = g_lumaAbove[i];
      }
    }
  }
  m_pTextures->UnlockTexture(lock);
  return true;
}

float EvgDevice::GaussianWeight(float x, float y, float sigma) {
  const float pi = 3.14159265358979f;
  return std::exp(-(x * x + y * y) / (2 * sigma * sigma)) / std::sqrt(2 * pi * sigma * sigma);
}

void EvgDevice::GaussianKernel(float offsets[15], float weights[15], float sigma, float scale) {
  offsets[0] = 0;
  weights[0] = GaussianWeight(0, 0, sigma);
  for (int i = 1; i <= 7; ++i) {
    offsets[i] = float(i);
    weights[i] = GaussianWeight(float(i), 0, sigma) * scale;
    offsets[i + 7] = -float(i);
    weights[i + 7] = weights[i];
  }
}

}  // namespace ev_graph
