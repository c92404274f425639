// Writes the client's sample pictures, all of our own making: procedural
// patterns and a logo of simple shapes. BMP and JPEG go through the image
// codecs' writers; TGA and DDS, which the engine only reads, are written here
// from their layouts (DDS with a DXT encoder of our own and a box-filtered mip
// chain). Every file is read back through the engine's reader, and the tool
// fails when a reader refuses one or the pixels differ from what was written
// (beyond the loss of DXT and JPEG).
//
//   image_build <output directory> [<description>...]
//
// A description adds pictures, one statement a line ('#' starts a comment):
//   picture FILE WIDTH HEIGHT loading|logo          the sample patterns
//   picture FILE WIDTH HEIGHT panel R G B           a framed, shaded panel
//   picture FILE WIDTH HEIGHT grid R G B            a panel ruled into cells of
//                                                   24 x 20 from (13, 11)
//   picture FILE WIDTH HEIGHT mask                  a round mask, opaque within
//   picture FILE WIDTH HEIGHT clear                 fully transparent, for fills
//   picture FILE WIDTH HEIGHT checker R G B R G B CELL  squares of CELL pixels,
//                                                   the first colour at (0, 0)
//   picture FILE WIDTH HEIGHT gradient R G B R G B  the first colour on the top
//                                                   row to the second on the last
//   picture FILE WIDTH HEIGHT noise R G B R G B PERIOD SEED  the two colours
//                                                   mixed by smooth noise that
//                                                   repeats PERIOD times across,
//                                                   so the picture tiles
//   fill LEFT TOP RIGHT BOTTOM R G B [A]            paints the rectangle (edges
//                                                   included) of the picture
//                                                   named just before, opaque
//                                                   or with the alpha A (0-255:
//                                                   0 clears it)
//   disc X Y RADIUS R G B                           paints the pixels whose
//                                                   centres lie within RADIUS of
//                                                   pixel X, Y, opaque (faces)
//   line X1 Y1 X2 Y2 WIDTH R G B                    paints the pixels whose
//                                                   centres lie within WIDTH / 2
//                                                   of the segment, opaque
//   ring X Y RADIUS WIDTH R G B                     paints the pixels whose
//                                                   centres lie from RADIUS -
//                                                   WIDTH to RADIUS of X, Y
//   poly R G B X1 Y1 X2 Y2 X3 Y3 ...                paints the pixels whose
//                                                   centres lie inside or on the
//                                                   polygon, opaque (emblems)
//   outline LEFT TOP RIGHT BOTTOM R G B             paints each clear pixel of
//                                                   the rectangle that touches,
//                                                   side or corner, a pixel
//                                                   painted before (a rim that
//                                                   keeps a glyph readable on
//                                                   any ground)
//   text LEFT TOP RIGHT BOTTOM R G B TEXT           draws the UTF-8 TEXT centred
//                                                   in the rectangle in the
//                                                   interface's heading face,
//                                                   its em as tall as the
//                                                   rectangle; the glyphs'
//                                                   coverage is the alpha
// FILE ends in .tga, .bmp or .jpg and may name a sub-folder; colours are 0-255.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "graph/evg_image.h"
#include "graph/evg_image_codec.h"
#include "evplat/win32/gdi.h"
#include "tool_common.h"

namespace {

using tool::Put16;
using tool::Put32;

// RGBA pixels, top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Picture(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 0) {}
  uint8_t* At(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
  void Set(int x, int y, double r, double g, double b, double a = 1.0) {
    auto q = [](double v) { return uint8_t(v <= 0 ? 0 : v >= 1 ? 255 : std::lround(v * 255)); };
    uint8_t* p = At(x, y);
    p[0] = q(r);
    p[1] = q(g);
    p[2] = q(b);
    p[3] = q(a);
  }
};

// ---- the pictures --------------------------------------------------------------

double Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Smooth value noise of a few octaves, wrapping at `period` cells.
double Noise(double x, double y, int period, int seed) {
  double sum = 0, amp = 0.5, total = 0;
  for (int o = 0; o < 4; ++o) {
    int cells = period << o;
    double fx = x * cells, fy = y * cells;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    double tx = fx - x0, ty = fy - y0;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto v = [&](int cx, int cy) { return Hash(((cx % cells) + cells) % cells, ((cy % cells) + cells) % cells, seed + o); };
    double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * tx;
    double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * tx;
    sum += amp * (a + (b - a) * ty);
    total += amp;
    amp *= 0.5;
  }
  return sum / total;
}

Picture Checker(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool dark = ((x / 32) + (y / 32)) % 2 == 0;
      double edge = double(y) / (size - 1);
      p.Set(x, y, dark ? 0.15 : 0.85, dark ? 0.2 : 0.8, dark ? 0.3 : 0.7, 0.25 + 0.75 * edge);
    }
  return p;
}

Picture Bricks(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int row = y / 32, bx = (x + (row % 2) * 32) % 64, by = y % 32;
      bool mortar = by < 3 || bx < 3;
      double n = Noise(double(x) / size, double(y) / size, 8, 7);
      if (mortar)
        p.Set(x, y, 0.6 + 0.1 * n, 0.58 + 0.1 * n, 0.55 + 0.1 * n);
      else
        p.Set(x, y, 0.45 + 0.3 * n, 0.18 + 0.12 * n, 0.12 + 0.08 * n);
    }
  return p;
}

Picture Marble(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double u = double(x) / size, v = double(y) / size;
      double n = Noise(u, v, 4, 11);
      double vein = 0.5 + 0.5 * std::sin((u + v) * 12.566 + n * 9.0);
      p.Set(x, y, 0.55 + 0.4 * vein, 0.55 + 0.38 * vein, 0.6 + 0.35 * vein);
    }
  return p;
}

Picture Glow(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
      double d = std::sqrt(dx * dx + dy * dy);
      double a = d >= 1 ? 0 : std::pow(1 - d, 2.0);
      p.Set(x, y, 1.0, 0.85 + 0.15 * (1 - d), 0.5 + 0.5 * (1 - d), a);
    }
  return p;
}

// The logo: a gold ring around a blue disc, a white triangle across it and a
// bar beneath, on transparent ground; edges are smoothed by coverage.
Picture Logo(int w, int h) {
  Picture p(w, h);
  const int ss = 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double acc[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < ss; ++sy)
        for (int sx = 0; sx < ss; ++sx) {
          double u = (x + (sx + 0.5) / ss) / h, v = (y + (sy + 0.5) / ss) / h;  // unit = picture height
          double cx = u - 0.5, cy = v - 0.45, r = std::sqrt(cx * cx + cy * cy);
          double c[4] = {0, 0, 0, 0};
          if (r < 0.30) c[0] = 0.1, c[1] = 0.3, c[2] = 0.8, c[3] = 1;
          if (r >= 0.30 && r < 0.38) c[0] = 0.95, c[1] = 0.75, c[2] = 0.2, c[3] = 1;
          // Triangle pointing up: inside when below both slanted edges and above the base.
          double tx = cx, ty = cy + 0.05;
          if (ty < 0.12 && ty > -0.22 + 1.7 * std::fabs(tx)) c[0] = c[1] = c[2] = 0.95, c[3] = 1;
          double bar = u - 0.5;
          if (v > 0.86 && v < 0.93 && std::fabs(bar) < 0.35) c[0] = 0.95, c[1] = 0.75, c[2] = 0.2, c[3] = 1;
          // Text-like blocks to the right of the emblem.
          double bxl = u - 1.0;
          if (bxl > 0 && bxl < 0.9 && v > 0.35 && v < 0.55 && std::fmod(bxl, 0.15) < 0.11)
            c[0] = 0.9, c[1] = 0.9, c[2] = 0.95, c[3] = 1;
          for (int k = 0; k < 4; ++k) acc[k] += c[k] * (k == 3 ? 1 : c[3]);
        }
      double n = ss * ss, a = acc[3] / n;
      if (a > 0)
        p.Set(x, y, acc[0] / n / a, acc[1] / n / a, acc[2] / n / a, a);
    }
  return p;
}

Picture Loading(int w, int h) {
  Picture p(w, h);
  Picture logo = Logo(w / 2, h / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double n = Noise(double(x) / w, double(y) / h, 3, 23);
      double r = 0.08 + 0.2 * n, g = 0.1 + 0.22 * n, b = 0.2 + 0.35 * n;
      int lx = x - w / 4, ly = y - h / 4;
      if (lx >= 0 && ly >= 0 && lx < logo.w && ly < logo.h) {
        const uint8_t* l = logo.At(lx, ly);
        double a = l[3] / 255.0;
        r = r * (1 - a) + l[0] / 255.0 * a;
        g = g * (1 - a) + l[1] / 255.0 * a;
        b = b * (1 - a) + l[2] / 255.0 * a;
      }
      p.Set(x, y, r, g, b);
    }
  return p;
}

// A shaded panel in the colour with a lighter two-pixel frame.
Picture Panel(int w, int h, double r, double g, double b) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      const double shade = frame ? 1.4 : 0.7 + 0.3 * (1.0 - double(y) / h);
      p.Set(x, y, r * shade, g * shade, b * shade);
    }
  return p;
}

// A panel ruled into the cells of the PIN grid: columns 24 pixels apart and
// rows 20 apart, the first cell centred 25 right of and 21 below the corner.
Picture Grid(int w, int h, double r, double g, double b) {
  Picture p = Panel(w, h, r, g, b);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x >= 13 && (x - 13) % 24 == 0) || (y >= 11 && (y - 11) % 20 == 0)) p.Set(x, y, 0.9, 0.9, 0.8);
  return p;
}

// White, opaque inside a disc that fills the picture and fading out over
// its last tenth.
Picture Mask(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w * 2 - 1, v = (y + 0.5) / h * 2 - 1;
      const double d = std::sqrt(u * u + v * v);
      p.Set(x, y, 1, 1, 1, d <= 0.9 ? 1.0 : d >= 1.0 ? 0.0 : (1.0 - d) * 10);
    }
  return p;
}

// ---- writers -----------------------------------------------------------------

// 32-bit TGA, bottom-left origin, run-length packets.
std::vector<uint8_t> Tga(const Picture& p) {
  std::vector<uint8_t> b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, uint32_t(p.w));
  Put16(b, uint32_t(p.h));
  b.push_back(32);
  b.push_back(0x08);
  for (int y = p.h - 1; y >= 0; --y) {
    const uint8_t* row = &p.px[size_t(y) * p.w * 4];
    int x = 0;
    while (x < p.w) {
      int run = 1;
      while (x + run < p.w && run < 128 && std::memcmp(row + 4 * x, row + 4 * (x + run), 4) == 0) ++run;
      if (run > 1) {
        b.push_back(uint8_t(0x80 | (run - 1)));
        const uint8_t* s = row + 4 * x;
        b.insert(b.end(), {s[2], s[1], s[0], s[3]});
        x += run;
        continue;
      }
      int lit = 1;
      while (x + lit < p.w && lit < 128 &&
             !(x + lit + 1 < p.w && std::memcmp(row + 4 * (x + lit), row + 4 * (x + lit + 1), 4) == 0))
        ++lit;
      b.push_back(uint8_t(lit - 1));
      for (int i = 0; i < lit; ++i) {
        const uint8_t* s = row + 4 * (x + i);
        b.insert(b.end(), {s[2], s[1], s[0], s[3]});
      }
      x += lit;
    }
  }
  return b;
}

uint16_t To565(const uint8_t* c) { return uint16_t(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)); }
void From565(uint16_t v, int* c) {
  c[0] = (v >> 11) * 8;
  c[1] = ((v >> 5) & 63) * 4;
  c[2] = (v & 31) * 8;
}

// A colour block: the brightest and darkest texels as end points, each texel
// the nearest of the four colours.
void ColourBlock(const uint8_t texels[16][4], std::vector<uint8_t>& out) {
  int lo = 0, hi = 0;
  auto lum = [&](int i) { return texels[i][0] * 3 + texels[i][1] * 6 + texels[i][2]; };
  for (int i = 1; i < 16; ++i) {
    if (lum(i) < lum(lo)) lo = i;
    if (lum(i) > lum(hi)) hi = i;
  }
  uint16_t c0 = To565(texels[hi]), c1 = To565(texels[lo]);
  if (c0 < c1) std::swap(c0, c1);
  int p[4][3];
  From565(c0, p[0]);
  From565(c1, p[1]);
  for (int k = 0; k < 3; ++k) {
    p[2][k] = (2 * p[0][k] + p[1][k] + 1) / 3;
    p[3][k] = (p[0][k] + 2 * p[1][k] + 1) / 3;
  }
  uint32_t idx = 0;
  if (c0 != c1)
    for (int i = 0; i < 16; ++i) {
      int best = 0, bestD = 1 << 30;
      for (int j = 0; j < 4; ++j) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += (texels[i][k] - p[j][k]) * (texels[i][k] - p[j][k]);
        if (d < bestD) bestD = d, best = j;
      }
      idx |= uint32_t(best) << (2 * i);
    }
  Put16(out, c0);
  Put16(out, c1);
  Put32(out, idx);
}

// A DXT5 alpha block: end points the largest and smallest alpha, eight steps.
void AlphaBlock(const uint8_t texels[16][4], std::vector<uint8_t>& out) {
  int a0 = 0, a1 = 255;
  for (int i = 0; i < 16; ++i) {
    a0 = texels[i][3] > a0 ? texels[i][3] : a0;
    a1 = texels[i][3] < a1 ? texels[i][3] : a1;
  }
  int table[8] = {a0, a1};
  for (int i = 2; i < 8; ++i) table[i] = ((8 - i) * a0 + (i - 1) * a1 + 3) / 7;
  uint64_t bits = 0;
  if (a0 != a1)
    for (int i = 0; i < 16; ++i) {
      int best = 0;
      for (int j = 1; j < 8; ++j)
        if (std::abs(texels[i][3] - table[j]) < std::abs(texels[i][3] - table[best])) best = j;
      bits |= uint64_t(best) << (3 * i);
    }
  out.push_back(uint8_t(a0));
  out.push_back(uint8_t(a1));
  for (int i = 0; i < 6; ++i) out.push_back(uint8_t(bits >> (8 * i)));
}

std::vector<uint8_t> DxtLevel(const Picture& p, bool dxt5) {
  std::vector<uint8_t> out;
  for (int by = 0; by < (p.h + 3) / 4; ++by)
    for (int bx = 0; bx < (p.w + 3) / 4; ++bx) {
      uint8_t t[16][4];
      for (int i = 0; i < 16; ++i) {
        int x = std::min(bx * 4 + i % 4, p.w - 1), y = std::min(by * 4 + i / 4, p.h - 1);
        std::memcpy(t[i], &p.px[(size_t(y) * p.w + x) * 4], 4);
      }
      if (dxt5) AlphaBlock(t, out);
      ColourBlock(t, out);
    }
  return out;
}

Picture Half(const Picture& p) {
  Picture h(std::max(p.w / 2, 1), std::max(p.h / 2, 1));
  for (int y = 0; y < h.h; ++y)
    for (int x = 0; x < h.w; ++x)
      for (int k = 0; k < 4; ++k) {
        int sum = 0, n = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            int sx = std::min(2 * x + dx, p.w - 1), sy = std::min(2 * y + dy, p.h - 1);
            sum += p.px[(size_t(sy) * p.w + sx) * 4 + k];
            ++n;
          }
        h.px[(size_t(y) * h.w + x) * 4 + k] = uint8_t((sum + n / 2) / n);
      }
  return h;
}

std::vector<uint8_t> Dds(const Picture& top, bool dxt5) {
  std::vector<std::vector<uint8_t>> levels;
  Picture level = top;
  for (;;) {
    levels.push_back(DxtLevel(level, dxt5));
    if (level.w == 1 && level.h == 1) break;
    level = Half(level);
  }
  std::vector<uint8_t> b = {'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
  Put32(b, uint32_t(top.h));
  Put32(b, uint32_t(top.w));
  Put32(b, uint32_t(levels[0].size()));
  Put32(b, 0);
  Put32(b, uint32_t(levels.size()));
  while (b.size() < 76) b.push_back(0);
  Put32(b, 32);
  Put32(b, 0x4);
  const char* cc = dxt5 ? "DXT5" : "DXT1";
  b.insert(b.end(), cc, cc + 4);
  while (b.size() < 108) b.push_back(0);
  Put32(b, 0x1000 | 0x8 | 0x400000);
  while (b.size() < 128) b.push_back(0);
  for (const auto& l : levels) b.insert(b.end(), l.begin(), l.end());
  return b;
}

// ---- through the engine ------------------------------------------------------

bool ToImage(const Picture& p, EvImage* img) {
  if (!img->Create(p.w, p.h, true)) return false;
  std::memcpy(img->m_pPixels, p.px.data(), p.px.size());
  img->m_bLoaded = 1;
  return true;
}

// The codec writers put image row 0 at the bottom: a top-down picture is
// flipped before it is saved.
bool SaveWithCodec(const Picture& p, const std::string& path, bool jpeg) {
  EvImage img;
  if (!ToImage(p, &img)) return false;
  img.FlipVertical(true);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  ev_base::EvArchiveFileWriter out(f);
  bool ok = jpeg ? img.SaveJpg(&out) : img.SaveBmp(&out);
  return out.Close() && ok;
}

// Reads the file back with the engine's reader and compares it with what was
// meant, within `tolerance` per channel on average.
bool Check(const std::string& path, const Picture& p, double tolerance, bool alpha) {
  EvImage img;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  long len = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  ev_base::EvArchiveFileReader in(f, int(len));
  bool ok = img.LoadFromStream(path.c_str(), &in);
  in.Close();
  if (!ok || img.m_nWidth != p.w || img.m_nHeight != p.h) {
    std::fprintf(stderr, "image_build: %s does not read back\n", path.c_str());
    return false;
  }
  double total = 0;
  const int channels = alpha ? 4 : 3;
  for (size_t i = 0; i < size_t(p.w) * p.h; ++i)
    for (int k = 0; k < channels; ++k) total += std::abs(int(img.m_pPixels[4 * i + k]) - int(p.px[4 * i + k]));
  double mean = total / (double(p.w) * p.h * channels);
  if (mean > tolerance) {
    std::fprintf(stderr, "image_build: %s reads back %.2f levels off on average\n", path.c_str(), mean);
    return false;
  }
  return true;
}

struct Output {
  std::string name;
  Picture picture;
  char kind;  // t TGA, 1 DXT1, 5 DXT5, b BMP, j JPEG
  double tolerance;
};

bool Write(const std::string& dir, const Output& o) {
  const std::string path = dir + "/" + o.name;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  bool ok = false;
  switch (o.kind) {
    case 't':
      ok = tool::SaveBytes(path, Tga(o.picture));
      break;
    case '1':
    case '5':
      ok = tool::SaveBytes(path, Dds(o.picture, o.kind == '5'));
      break;
    default:
      ok = SaveWithCodec(o.picture, path, o.kind == 'j');
      break;
  }
  if (!ok) {
    std::fprintf(stderr, "image_build: cannot write %s\n", path.c_str());
    return false;
  }
  return Check(path, o.picture, o.tolerance, o.kind == 't' || o.kind == '5');
}

Picture TwoColourChecker(int w, int h, const double a[3], const double b[3], int cell) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double* c = ((x / cell) + (y / cell)) % 2 == 0 ? a : b;
      p.Set(x, y, c[0], c[1], c[2]);
    }
  return p;
}

Picture Gradient(int w, int h, const double a[3], const double b[3]) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y) {
    const double t = double(y) / (h - 1);
    for (int x = 0; x < w; ++x) p.Set(x, y, a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
  }
  return p;
}

// Ground-like cloudiness between two colours; the noise wraps, so copies of
// the picture laid side by side meet without seams.
Picture TwoColourNoise(int w, int h, const double a[3], const double b[3], int period, int seed) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double t = Noise(double(x) / w, double(y) / h, period, seed);
      p.Set(x, y, a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
    }
  return p;
}

// UTF-8 to UTF-16, false on a malformed sequence.
bool Utf16(const std::string& text, std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) + 1 > text.size()) return false;
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    i += size_t(extra) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out->push_back(char16_t(0xD800 + (code >> 10)));
      out->push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
      out->push_back(char16_t(code));
    }
  }
  return true;
}

// Draws the text centred in the rectangle through the platform's fonts, as
// the interface draws its headings; the glyphs' coverage becomes the alpha
// of the colour. False when no font or bitmap can be made.
bool DrawText(Picture& p, int l, int t, int r, int b, double red, double green, double blue,
              const std::u16string& text, std::string* why) {
  const int w = r - l + 1, h = b - t + 1;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  HFONT font = CreateFontA(-h, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "\xBA\xDA\xCC\xE5");
  bool ok = dc && bitmap && bits && font;
  if (!ok) *why = "no font or bitmap to draw the text with";
  SIZE extent = {0, 0};
  if (ok) {
    SelectObject(dc, bitmap);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    const LPCWSTR units = reinterpret_cast<LPCWSTR>(text.c_str());
    ok = GetTextExtentPoint32W(dc, units, int(text.size()), &extent) &&
         TextOutW(dc, (w - extent.cx) / 2, (h - extent.cy) / 2, units, int(text.size()));
    if (!ok) *why = "the text cannot be drawn";
  }
  if (ok) {
    GdiFlush();
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t cover = px[size_t(y) * w + x] & 0xFF;
        if (cover) p.Set(l + x, t + y, red, green, blue, cover / 255.0);
      }
  }
  if (font) DeleteObject(font);
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return ok;
}


// ---- the emblem statements ----------------------------------------------------

// Distance from point p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
  double t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0;
  t = std::max(0.0, std::min(1.0, t));
  const double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Inside by the even-odd rule, or on an edge.
bool InPolygon(const std::vector<double>& xy, double px, double py) {
  const size_t n = xy.size() / 2;
  bool in = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
    if (SegmentDistance(px, py, xi, yi, xj, yj) < 1e-9) return true;
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

bool WithinPicture(const Picture& p, double x, double y) { return x >= 0 && y >= 0 && x <= p.w - 1 && y <= p.h - 1; }

// The clear pixels of the rectangle next to a painted one, found before any
// of them is painted, so the rim is one pixel wide.
void Outline(Picture& p, int l, int t, int r, int b, double red, double green, double blue) {
  std::vector<std::pair<int, int>> rim;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      if (p.At(x, y)[3] != 0) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy)
        for (int dx = -1; dx <= 1 && !touches; ++dx) {
          const int nx = x + dx, ny = y + dy;
          touches = nx >= 0 && ny >= 0 && nx < p.w && ny < p.h && p.At(nx, ny)[3] != 0;
        }
      if (touches) rim.push_back({x, y});
    }
  for (const auto& xy : rim) p.Set(xy.first, xy.second, red, green, blue);
}

bool Fail(const std::string& file, int line, const char* why) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, why);
  return false;
}

double Channel(const std::string& text) { return std::atoi(text.c_str()) / 255.0; }

// Makes every picture a description names; false at the first bad line.
bool Describe(const std::string& file, std::vector<Output>& outputs) {
  std::ifstream in(file);
  if (!in) return Fail(file, 0, "cannot open");
  std::string line;
  // A fill, a disc or another painting statement paints a picture of this description, never one of the
  // built-in patterns or of an earlier file.
  const size_t own = outputs.size();
  for (int number = 1; std::getline(in, line); ++number) {
    const std::vector<std::string> w = tool::Split(line);
    if (w.empty()) continue;
    if (w[0] == "fill") {
      if (w.size() != 8 && w.size() != 9) return Fail(file, number, "expected 'fill LEFT TOP RIGHT BOTTOM R G B [A]'");
      if (outputs.size() == own) return Fail(file, number, "fill needs a picture before it");
      Picture& p = outputs.back().picture;
      const int l = std::atoi(w[1].c_str()), t = std::atoi(w[2].c_str());
      const int r = std::atoi(w[3].c_str()), b = std::atoi(w[4].c_str());
      if (l < 0 || t < 0 || r >= p.w || b >= p.h || l > r || t > b)
        return Fail(file, number, "the rectangle lies outside the picture");
      const double alpha = w.size() == 9 ? Channel(w[8]) : 1.0;
      for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) p.Set(x, y, Channel(w[5]), Channel(w[6]), Channel(w[7]), alpha);
      continue;
    }
    if (w[0] == "disc") {
      if (w.size() != 7) return Fail(file, number, "expected 'disc X Y RADIUS R G B'");
      if (outputs.size() == own) return Fail(file, number, "disc needs a picture before it");
      Picture& p = outputs.back().picture;
      const int cx = std::atoi(w[1].c_str()), cy = std::atoi(w[2].c_str()), radius = std::atoi(w[3].c_str());
      if (radius < 1 || cx - radius < 0 || cy - radius < 0 || cx + radius >= p.w || cy + radius >= p.h)
        return Fail(file, number, "the disc lies outside the picture");
      for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
            p.Set(x, y, Channel(w[4]), Channel(w[5]), Channel(w[6]));
      continue;
    }
    if (w[0] == "line") {
      if (w.size() != 9) return Fail(file, number, "expected 'line X1 Y1 X2 Y2 WIDTH R G B'");
      if (outputs.size() == own) return Fail(file, number, "line needs a picture before it");
      Picture& p = outputs.back().picture;
      double v[5];
      for (int k = 0; k < 5; ++k) v[k] = std::atof(w[1 + k].c_str());
      if (!WithinPicture(p, v[0], v[1]) || !WithinPicture(p, v[2], v[3]) || v[4] <= 0)
        return Fail(file, number, "the line lies outside the picture");
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
          if (SegmentDistance(x, y, v[0], v[1], v[2], v[3]) <= v[4] / 2)
            p.Set(x, y, Channel(w[6]), Channel(w[7]), Channel(w[8]));
      continue;
    }
    if (w[0] == "ring") {
      if (w.size() != 8) return Fail(file, number, "expected 'ring X Y RADIUS WIDTH R G B'");
      if (outputs.size() == own) return Fail(file, number, "ring needs a picture before it");
      Picture& p = outputs.back().picture;
      const double cx = std::atof(w[1].c_str()), cy = std::atof(w[2].c_str());
      const double radius = std::atof(w[3].c_str()), width = std::atof(w[4].c_str());
      if (width <= 0 || width > radius || !WithinPicture(p, cx - radius, cy - radius) ||
          !WithinPicture(p, cx + radius, cy + radius))
        return Fail(file, number, "the ring lies outside the picture");
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
          const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
          if (d <= radius && d >= radius - width) p.Set(x, y, Channel(w[5]), Channel(w[6]), Channel(w[7]));
        }
      continue;
    }
    if (w[0] == "poly") {
      if (w.size() < 10 || (w.size() - 4) % 2 != 0)
        return Fail(file, number, "expected 'poly R G B X1 Y1 X2 Y2 X3 Y3 ...'");
      if (outputs.size() == own) return Fail(file, number, "poly needs a picture before it");
      Picture& p = outputs.back().picture;
      std::vector<double> xy;
      for (size_t k = 4; k < w.size(); ++k) xy.push_back(std::atof(w[k].c_str()));
      for (size_t k = 0; k < xy.size(); k += 2)
        if (!WithinPicture(p, xy[k], xy[k + 1])) return Fail(file, number, "the polygon lies outside the picture");
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
          if (InPolygon(xy, x, y)) p.Set(x, y, Channel(w[1]), Channel(w[2]), Channel(w[3]));
      continue;
    }
    if (w[0] == "outline") {
      if (w.size() != 8) return Fail(file, number, "expected 'outline LEFT TOP RIGHT BOTTOM R G B'");
      if (outputs.size() == own) return Fail(file, number, "outline needs a picture before it");
      Picture& p = outputs.back().picture;
      const int l = std::atoi(w[1].c_str()), t = std::atoi(w[2].c_str());
      const int r = std::atoi(w[3].c_str()), b = std::atoi(w[4].c_str());
      if (l < 0 || t < 0 || r >= p.w || b >= p.h || l > r || t > b)
        return Fail(file, number, "the rectangle lies outside the picture");
      Outline(p, l, t, r, b, Channel(w[5]), Channel(w[6]), Channel(w[7]));
      continue;
    }
    if (w[0] == "text") {
      if (w.size() != 9) return Fail(file, number, "expected 'text LEFT TOP RIGHT BOTTOM R G B TEXT'");
      if (outputs.size() == own) return Fail(file, number, "text needs a picture before it");
      Picture& p = outputs.back().picture;
      const int l = std::atoi(w[1].c_str()), t = std::atoi(w[2].c_str());
      const int r = std::atoi(w[3].c_str()), b = std::atoi(w[4].c_str());
      if (l < 0 || t < 0 || r >= p.w || b >= p.h || l + 3 > r || t + 3 > b)
        return Fail(file, number, "the rectangle lies outside the picture or is under 4 pixels");
      std::u16string text;
      if (!Utf16(w[8], &text)) return Fail(file, number, "the text is no UTF-8");
      std::string why;
      if (!DrawText(p, l, t, r, b, Channel(w[5]), Channel(w[6]), Channel(w[7]), text, &why))
        return Fail(file, number, why.c_str());
      continue;
    }
    if (w[0] != "picture" || w.size() < 5) return Fail(file, number, "expected 'picture FILE WIDTH HEIGHT KIND ...'");
    const int width = std::atoi(w[2].c_str()), height = std::atoi(w[3].c_str());
    if (width < 4 || height < 4 || width > 4096 || height > 4096) return Fail(file, number, "size out of 4..4096");
    const std::string& name = w[1];
    const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
    char kind = ext == ".tga" ? 't' : ext == ".bmp" ? 'b' : ext == ".jpg" ? 'j' : 0;
    if (!kind) return Fail(file, number, "the file must end in .tga, .bmp or .jpg");
    const std::string& how = w[4];
    Picture p(1, 1);
    if (how == "loading" && w.size() == 5) {
      p = Loading(width, height);
    } else if (how == "logo" && w.size() == 5) {
      p = Logo(width, height);
    } else if ((how == "panel" || how == "grid") && w.size() == 8) {
      p = how == "panel" ? Panel(width, height, Channel(w[5]), Channel(w[6]), Channel(w[7]))
                         : Grid(width, height, Channel(w[5]), Channel(w[6]), Channel(w[7]));
    } else if (how == "mask" && w.size() == 5) {
      p = Mask(width, height);
    } else if (how == "clear" && w.size() == 5) {
      p = Picture(width, height);
    } else if ((how == "checker" && w.size() == 12) || (how == "gradient" && w.size() == 11)) {
      const double a[3] = {Channel(w[5]), Channel(w[6]), Channel(w[7])};
      const double b[3] = {Channel(w[8]), Channel(w[9]), Channel(w[10])};
      if (how == "gradient") {
        p = Gradient(width, height, a, b);
      } else {
        const int cell = std::atoi(w[11].c_str());
        if (cell < 1) return Fail(file, number, "a checker's cell is at least one pixel");
        p = TwoColourChecker(width, height, a, b, cell);
      }
    } else if (how == "noise" && w.size() == 13) {
      const double a[3] = {Channel(w[5]), Channel(w[6]), Channel(w[7])};
      const double b[3] = {Channel(w[8]), Channel(w[9]), Channel(w[10])};
      const int period = std::atoi(w[11].c_str());
      if (period < 1 || period > 64) return Fail(file, number, "a noise period is 1..64");
      p = TwoColourNoise(width, height, a, b, period, std::atoi(w[12].c_str()));
    } else {
      return Fail(file, number, "unknown picture kind or wrong number of fields");
    }
    outputs.push_back({name, p, kind, kind == 'j' ? 4.0 : 0.0});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: image_build <output directory> [<description>...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<Output> outputs = {
      {"checker.tga", Checker(256), 't', 0},
      {"logo.tga", Logo(512, 128), 't', 0},
      {"marble.dds", Marble(256), '1', 6},
      {"glow.dds", Glow(128), '5', 6},
      {"bricks.bmp", Bricks(256), 'b', 0},
      {"loading.jpg", Loading(512, 256), 'j', 4},
  };
  for (int i = 2; i < argc; ++i)
    if (!Describe(argv[i], outputs)) return 1;
  for (const Output& o : outputs)
    if (!Write(dir, o)) return 1;
  ImageLibraryShutdown();
  return 0;
}
