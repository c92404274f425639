// DXT1 to DXT5 blocks to A8R8G8B8, for drivers without S3TC.
#include <cstring>

#include "gl/gl_backend.h"

namespace evd3d {

namespace {

uint32_t Rgb565(uint16_t c) {
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int d) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) out |= ((((a >> s) & 255) * wa + ((b >> s) & 255) * wb) / d) << s;
  return out;
}

// The colour part of a block: 16 RGB values and whether each is transparent.
void ColorBlock(const uint8_t* b, bool dxt1, uint32_t out[16], bool transparent[16]) {
  uint16_t c0, c1;
  std::memcpy(&c0, b, 2);
  std::memcpy(&c1, b + 2, 2);
  uint32_t pal[4] = {Rgb565(c0), Rgb565(c1), 0, 0};
  bool fourColor = !dxt1 || c0 > c1;
  if (fourColor) {
    pal[2] = Mix(pal[0], pal[1], 2, 1, 3);
    pal[3] = Mix(pal[0], pal[1], 1, 2, 3);
  } else {
    pal[2] = Mix(pal[0], pal[1], 1, 1, 2);
    pal[3] = 0;
  }
  uint32_t bits;
  std::memcpy(&bits, b + 4, 4);
  for (int i = 0; i < 16; ++i) {
    uint32_t idx = (bits >> (2 * i)) & 3;
    out[i] = pal[idx];
    transparent[i] = !fourColor && idx == 3;
  }
}

}  // namespace

void DecompressDxt(D3DFORMAT f, UINT w, UINT h, const uint8_t* src, uint32_t* dst) {
  bool dxt1 = f == D3DFMT_DXT1;
  UINT bw = (w + 3) / 4, bh = (h + 3) / 4;
  size_t blockBytes = dxt1 ? 8 : 16;
  for (UINT by = 0; by < bh; ++by)
    for (UINT bx = 0; bx < bw; ++bx) {
      const uint8_t* b = src + (size_t(by) * bw + bx) * blockBytes;
      uint32_t alpha[16];
      for (uint32_t& a : alpha) a = 255;
      if (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
          uint32_t nib = (b[i / 2] >> ((i & 1) * 4)) & 15;
          alpha[i] = nib * 17;
        }
      } else if (f == D3DFMT_DXT4 || f == D3DFMT_DXT5) {
        uint32_t a0 = b[0], a1 = b[1], pal[8] = {a0, a1};
        if (a0 > a1) {
          for (int i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        } else {
          for (int i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1) / 5;
          pal[6] = 0;
          pal[7] = 255;
        }
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alpha[i] = pal[(bits >> (3 * i)) & 7];
      }
      uint32_t rgb[16];
      bool transparent[16];
      ColorBlock(dxt1 ? b : b + 8, dxt1, rgb, transparent);
      for (int i = 0; i < 16; ++i) {
        UINT x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        if (x >= w || y >= h) continue;
        uint32_t a = transparent[i] ? 0 : alpha[i];
        dst[size_t(y) * w + x] = (a << 24) | rgb[i];
      }
    }
}

}  // namespace evd3d
