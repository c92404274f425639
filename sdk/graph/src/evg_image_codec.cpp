// DDS, BMP and TGA readers, the DXT block decoder and the BMP writer.
#include "graph/evg_image_codec.h"

#include <cstring>

#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "evg_image_internal.h"
#include "graph/evg_image.h"

using ev_base::EvArchive;
using evimage::Le16;
using evimage::Le32;
using evimage::LogError;

namespace {

// A reader may only take from a loading stream: a storing one would be
// written to by Serialize.
bool UsableForReading(const char* what, EvArchive* stream, EvImage* image) {
  if (!stream || !image) {
    LogError("%s: no stream or no image\n", what);
    return false;
  }
  if (!stream->IsLoading()) {
    LogError("%s: the stream is not open for reading\n", what);
    return false;
  }
  return true;
}

bool CheckedSide(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kEvImageMaxSide && h <= kEvImageMaxSide; }

// The reader's pixels: taken by the image on success, freed on failure.
struct Block {
  uint8_t* p = nullptr;
  ~Block() { evimage::FreePixels(p); }
  uint8_t* Take() {
    uint8_t* r = p;
    p = nullptr;
    return r;
  }
};

// Drops what a failed read may have left in the image.
bool Fail(EvImage* image) {
  image->FreePixels();
  image->m_nSize = 0;
  image->m_bRaw = 0;
  return false;
}

void Adopt(EvImage* image, uint8_t* pixels, int32_t width, int32_t height, bool hasAlpha) {
  image->FreePixels();
  image->m_pPixels = pixels;
  image->m_nWidth = width;
  image->m_nHeight = height;
  image->m_nSize = width * height * 4;
  image->m_nFormat = EVIMAGE_RGBA;
  image->m_bRaw = 0;
  image->m_bHasAlpha = hasAlpha ? 1 : 0;
  image->m_nMipCount = 1;
}

void FlipRows(uint8_t* pixels, int32_t width, int32_t height) {
  EvImage view;
  view.m_pPixels = pixels;
  view.m_nWidth = width;
  view.m_nHeight = height;
  view.FlipVertical(true);
  view.m_pPixels = nullptr;
}

// ---- DXT ------------------------------------------------------------------------

struct Rgb {
  int r, g, b;
};

Rgb Expand565(uint32_t c) { return Rgb{int(c >> 11) * 8, int((c >> 5) & 63) * 4, int(c & 31) * 8}; }

// The four colours of a colour block as RGBA; DXT1 rules when `dxt1`.
void ColourTable(const uint8_t* block, bool dxt1, uint8_t table[4][4]) {
  uint32_t c0 = Le16(block), c1 = Le16(block + 2);
  Rgb a = Expand565(c0), b = Expand565(c1);
  Rgb c[4] = {a, b, {}, {}};
  int alpha3 = 255;
  if (!dxt1 || c0 > c1) {
    c[2] = Rgb{(2 * a.r + b.r + 1) / 3, (2 * a.g + b.g + 1) / 3, (2 * a.b + b.b + 1) / 3};
    c[3] = Rgb{(a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3};
  } else {
    c[2] = Rgb{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
    c[3] = Rgb{(a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3};
    alpha3 = 0;
  }
  for (int i = 0; i < 4; ++i) {
    table[i][0] = uint8_t(c[i].r);
    table[i][1] = uint8_t(c[i].g);
    table[i][2] = uint8_t(c[i].b);
    table[i][3] = 255;
  }
  table[3][3] = uint8_t(alpha3);
}

// The 16 alphas of a DXT3 or DXT5 alpha block, texel (x, y) at 4y + x.
void Dxt3Alpha(const uint8_t* block, uint8_t out[16]) {
  for (int y = 0; y < 4; ++y) {
    uint32_t row = Le16(block + 2 * y);
    for (int x = 0; x < 4; ++x) out[4 * y + x] = uint8_t(((row >> (4 * x)) & 15) * 17);
  }
}

void Dxt5Alpha(const uint8_t* block, uint8_t out[16]) {
  int a0 = block[0], a1 = block[1];
  int table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
  if (a0 > a1) {
    for (int i = 2; i <= 7; ++i) table[i] = ((8 - i) * a0 + (i - 1) * a1 + 3) / 7;
  } else {
    for (int i = 2; i <= 5; ++i) table[i] = ((6 - i) * a0 + (i - 1) * a1 + 2) / 5;
    table[6] = 0;
    table[7] = 255;
  }
  for (int half = 0; half < 2; ++half) {
    const uint8_t* p = block + 2 + 3 * half;
    uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    for (int t = 0; t < 8; ++t) out[8 * half + t] = uint8_t(table[(bits >> (3 * t)) & 7]);
  }
}

}  // namespace

int64_t EvImageCodec_DxtSize(int32_t format, int32_t width, int32_t height) {
  if (format < EVIMAGE_DXT1 || format > EVIMAGE_DXT5 || width <= 0 || height <= 0) return 0;
  int64_t blocks = ((int64_t(width) + 3) / 4) * ((int64_t(height) + 3) / 4);
  return blocks * (format == EVIMAGE_DXT1 ? 8 : 16);
}

bool EvImageCodec_DecodeDxt(int32_t format, const uint8_t* blocks, int64_t blockBytes, int32_t width,
                            int32_t height, uint8_t* rgba) {
  int64_t need = EvImageCodec_DxtSize(format, width, height);
  if (need == 0 || !blocks || !rgba || blockBytes < need) return false;
  const bool dxt1 = format == EVIMAGE_DXT1;
  const bool premultiplied = format == EVIMAGE_DXT2 || format == EVIMAGE_DXT4;
  const int step = dxt1 ? 8 : 16;
  const int32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
  const uint8_t* block = blocks;
  for (int32_t by = 0; by < bh; ++by) {
    for (int32_t bx = 0; bx < bw; ++bx, block += step) {
      uint8_t alpha[16];
      const uint8_t* colour = block;
      if (format == EVIMAGE_DXT2 || format == EVIMAGE_DXT3) {
        Dxt3Alpha(block, alpha);
        colour = block + 8;
      } else if (format == EVIMAGE_DXT4 || format == EVIMAGE_DXT5) {
        Dxt5Alpha(block, alpha);
        colour = block + 8;
      }
      uint8_t table[4][4];
      ColourTable(colour, dxt1, table);
      uint32_t indices = Le32(colour + 4);
      for (int y = 0; y < 4; ++y) {
        int32_t py = by * 4 + y;
        if (py >= height) break;
        for (int x = 0; x < 4; ++x) {
          int32_t px = bx * 4 + x;
          if (px >= width) break;
          uint8_t* d = rgba + (int64_t(py) * width + px) * 4;
          const uint8_t* c = table[(indices >> (2 * (4 * y + x))) & 3];
          d[0] = c[0];
          d[1] = c[1];
          d[2] = c[2];
          d[3] = dxt1 ? c[3] : alpha[4 * y + x];
        }
      }
    }
  }
  if (premultiplied) {
    int64_t n = int64_t(width) * height;
    for (uint8_t* d = rgba; n > 0; --n, d += 4) {
      int a = d[3];
      if (a == 0) continue;
      // A colour above its alpha is no premultiplied colour; it saturates
      // instead of wrapping around.
      for (int k = 0; k < 3; ++k) {
        int v = d[k] * 255 / a;
        d[k] = uint8_t(v > 255 ? 255 : v);
      }
    }
  }
  return true;
}

// ---- DDS ----------------------------------------------------------------------------

bool EvImageCodec_ReadDds(EvArchive* stream, EvImage* image) {
  if (!UsableForReading("EvImageCodec_ReadDds", stream, image)) return false;
  uint8_t h[kEvDdsHeaderSize];
  if (!evimage::ReadExact(stream, h, sizeof h)) {
    LogError("EvImageCodec_ReadDds: the header is cut short\n");
    return Fail(image);
  }
  uint32_t flags = Le32(h + 8), height = Le32(h + 12), width = Le32(h + 16), linear = Le32(h + 20);
  uint32_t depth = Le32(h + 24), mips = Le32(h + 28), pfSize = Le32(h + 76), pfFlags = Le32(h + 80);
  uint32_t bitCount = Le32(h + 88), caps = Le32(h + 108), caps2 = Le32(h + 112);
  if (depth == 0) depth = 1;
  bool magic = (h[0] == 'D' || h[0] == 'd') && (h[1] == 'D' || h[1] == 'd') && (h[2] == 'S' || h[2] == 's') &&
               h[3] == ' ';
  if (!magic || Le32(h + 4) != 124 || pfSize != 32 || width == 0 || height == 0) {
    LogError("EvImageCodec_ReadDds: not a DDS header\n");
    return Fail(image);
  }
  if (!CheckedSide(width, height) || depth > uint32_t(kEvImageMaxSide)) {
    LogError("EvImageCodec_ReadDds: size %u x %u x %u is out of range\n", width, height, depth);
    return Fail(image);
  }
  int32_t format = EVIMAGE_RGBA;
  int64_t computed = 0;
  if (pfFlags & 0x4) {
    const uint8_t* cc = h + 84;
    if (cc[0] == 'D' && cc[1] == 'X' && cc[2] == 'T' && cc[3] >= '1' && cc[3] <= '5')
      format = EVIMAGE_DXT1 + (cc[3] - '1');
    else
      format = EVIMAGE_OTHER_COMPRESSED;
    computed = EvImageCodec_DxtSize(format == EVIMAGE_OTHER_COMPRESSED ? EVIMAGE_DXT5 : format, width, height);
  } else {
    format = (pfFlags & 0x1) ? EVIMAGE_RGBA : EVIMAGE_RGB;
    computed = int64_t(bitCount / 8) * width * height * depth;
  }
  if (format < EVIMAGE_DXT1 || format > EVIMAGE_DXT5) {
    LogError("EvImageCodec_ReadDds: only DXT1 to DXT5 are read\n");
    return Fail(image);
  }
  const uint32_t kPitch = 0x8, kLinear = 0x80000;
  if (!(flags & (kPitch | kLinear))) {
    flags |= kLinear;
    linear = uint32_t(computed);
  }
  if ((caps & 0x8) && (caps2 & 0x200)) {
    LogError("EvImageCodec_ReadDds: cube maps are not read\n");
    return Fail(image);
  }
  image->m_nWidth = int32_t(width);
  image->m_nHeight = int32_t(height);
  image->m_bHasAlpha = 1;
  image->m_bRaw = 1;
  image->m_nFormat = format;
  image->m_nMipCount = uint16_t(mips == 0 ? 1 : (mips > 0xFFFF ? 0xFFFF : mips));
  int64_t slice = EvImageCodec_DxtSize(format, width, height);
  if (depth > 1) {
    if (!(caps2 & 0x200000)) depth = 1;
    // Sized from the blocks the slice really has, so a side that is no
    // multiple of 4 cannot make the decoder read past the data.
    linear = uint32_t(slice * depth > 0xFFFFFFFFll ? 0xFFFFFFFFll : slice * depth);
  }
  int64_t bytes = 0;
  if (flags & kLinear) {
    bytes = linear;
  } else {
    // A pitch alone describes uncompressed rows; DXT headers leave the bit
    // count 0, so the block is sized from the blocks instead.
    bytes = slice * depth;
  }
  int64_t left = evimage::Remaining(stream);
  if (bytes <= 0 || bytes > 0x7FFFFFFF || (left >= 0 && bytes > left)) {
    LogError("EvImageCodec_ReadDds: the header asks for %lld bytes, the file holds %lld\n", (long long)bytes,
             (long long)left);
    return Fail(image);
  }
  Block data;
  data.p = evimage::AllocPixels(bytes);
  if (!data.p) {
    LogError("EvImageCodec_ReadDds: no memory for %lld bytes\n", (long long)bytes);
    return Fail(image);
  }
  if (!evimage::ReadExact(stream, data.p, bytes)) {
    LogError("EvImageCodec_ReadDds: the data is cut short\n");
    return Fail(image);
  }
  if (EvImageCodec_KeepCompressed) {
    image->FreePixels();
    image->m_pPixels = data.Take();
    image->m_nSize = int32_t(bytes);
    return true;
  }
  int64_t rgbaSlice = int64_t(width) * height * 4;
  if (rgbaSlice * depth > 0x7FFFFFFF) {
    LogError("EvImageCodec_ReadDds: %u slices of %u x %u are too large to decode\n", depth, width, height);
    return Fail(image);
  }
  Block rgba;
  rgba.p = evimage::AllocPixels(rgbaSlice * depth);
  if (!rgba.p) {
    LogError("EvImageCodec_ReadDds: no memory to decode %u x %u\n", width, height);
    return Fail(image);
  }
  for (uint32_t s = 0; s < depth; ++s) {
    if (!EvImageCodec_DecodeDxt(format, data.p + slice * s, bytes - slice * s, int32_t(width), int32_t(height),
                                rgba.p + rgbaSlice * s)) {
      LogError("EvImageCodec_ReadDds: the data (%lld bytes) is smaller than its blocks\n", (long long)bytes);
      return Fail(image);
    }
  }
  image->FreePixels();
  image->m_pPixels = rgba.Take();
  image->m_nSize = int32_t(rgbaSlice * depth);
  image->m_bRaw = 0;
  return true;
}

// ---- BMP ----------------------------------------------------------------------------

namespace {

void MaskShape(uint32_t mask, int* shift, int* width) {
  *shift = 0;
  *width = 0;
  if (mask == 0) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while ((mask & 1) && *width < 8) {
    mask >>= 1;
    ++*width;
  }
}

}  // namespace

bool EvImageCodec_ReadBmp(EvArchive* stream, EvImage* image) {
  if (!UsableForReading("EvImageCodec_ReadBmp", stream, image)) return false;
  uint8_t h[kEvBmpHeaderSize];
  if (!evimage::ReadExact(stream, h, sizeof h)) {
    LogError("EvImageCodec_ReadBmp: the header is cut short\n");
    return Fail(image);
  }
  if (Le16(h) != 0x4D42 || Le32(h + 14) != 40) {
    LogError("EvImageCodec_ReadBmp: not a BMP header\n");
    return Fail(image);
  }
  uint32_t offset = Le32(h + 10);
  int32_t width = int32_t(Le32(h + 18)), height = int32_t(Le32(h + 22));
  int planes = Le16(h + 26), bits = Le16(h + 28);
  uint32_t compression = Le32(h + 30);
  if (height == 0 || height % 4 != 0 || width <= 0 || planes != 1) {
    LogError("EvImageCodec_ReadBmp: size %d x %d or %d planes are not read\n", width, height, planes);
    return Fail(image);
  }
  bool accepted = (compression == 0 && (bits == 8 || bits == 24 || bits == 32)) || (compression == 3 && bits == 32);
  if (!accepted) {
    LogError("EvImageCodec_ReadBmp: %d bits with compression %u are not read\n", bits, compression);
    return Fail(image);
  }
  // The lowest height (-2^31) has no positive counterpart; the range check
  // refuses it with every other oversized side.
  int64_t rows = height < 0 ? -int64_t(height) : height;
  if (!CheckedSide(width, rows)) {
    LogError("EvImageCodec_ReadBmp: size %d x %lld is out of range\n", width, (long long)rows);
    return Fail(image);
  }
  // The pixel data must be in the file before a block is taken for it.
  int64_t fileRow = bits == 32 ? int64_t(width) * 4 : ((int64_t(width) * bits / 8 + 3) & ~int64_t(3));
  int len = stream->Length();
  if (len >= 0 && (offset > uint32_t(len) || fileRow * (rows - 1) + int64_t(width) * bits / 8 > len - int64_t(offset))) {
    LogError("EvImageCodec_ReadBmp: the pixel data at %u lies outside the file\n", offset);
    return Fail(image);
  }
  Block px;
  px.p = evimage::AllocPixels(int64_t(width) * rows * 4);
  if (!px.p) {
    LogError("EvImageCodec_ReadBmp: no memory for %d x %lld pixels\n", width, (long long)rows);
    return Fail(image);
  }
  uint8_t* out = px.p;
  if (bits == 8 || bits == 24) {
    uint8_t palette[1024];
    if (bits == 8 && !(evimage::SeekTo(stream, 54) && evimage::ReadExact(stream, palette, sizeof palette))) {
      LogError("EvImageCodec_ReadBmp: the palette lies outside the file\n");
      return Fail(image);
    }
    int64_t rowBytes = int64_t(width) * bits / 8, pad = (4 - rowBytes % 4) % 4;
    int64_t left = evimage::SeekTo(stream, offset) ? evimage::Remaining(stream) : -2;
    if (left == -2 || (left >= 0 && left < rowBytes * rows + pad * (rows - 1))) {
      LogError("EvImageCodec_ReadBmp: the pixel data at %u lies outside the file\n", offset);
      return Fail(image);
    }
    // Rows are read to the end of the block, then expanded in place from its
    // end (the file form is never wider than RGBA).
    uint8_t* raw = out + int64_t(width) * rows * 4 - rowBytes * rows;
    if (pad == 0) {
      if (!evimage::ReadExact(stream, raw, rowBytes * rows)) {
        LogError("EvImageCodec_ReadBmp: the pixel data is cut short\n");
        return Fail(image);
      }
    } else {
      for (int64_t y = 0; y < rows; ++y) {
        if (!evimage::ReadExact(stream, raw + y * rowBytes, rowBytes) || (y + 1 < rows && !evimage::Skip(stream, pad))) {
          LogError("EvImageCodec_ReadBmp: the pixel data is cut short\n");
          return Fail(image);
        }
      }
    }
    int64_t n = int64_t(width) * rows;
    if (bits == 8) {
      for (int64_t i = 0; i < n; ++i) {
        const uint8_t* e = palette + 4 * raw[i];
        uint8_t* d = out + 4 * i;
        d[0] = e[2];
        d[1] = e[1];
        d[2] = e[0];
        d[3] = e[3];
      }
    } else {
      for (int64_t i = 0; i < n; ++i) {
        const uint8_t* s = raw + 3 * i;
        uint8_t b = s[0], g = s[1], r = s[2];
        uint8_t* d = out + 4 * i;
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d[3] = 255;
      }
    }
  } else {
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    if (compression == 3) {
      uint8_t m[12];
      if (offset < 12 || !evimage::SeekTo(stream, offset - 12) || !evimage::ReadExact(stream, m, 12)) {
        LogError("EvImageCodec_ReadBmp: the bit-field masks lie outside the file\n");
        return Fail(image);
      }
      for (int k = 0; k < 3; ++k) masks[k] = Le32(m + 4 * k);
    }
    int shift[3], bitsOf[3];
    for (int k = 0; k < 3; ++k) MaskShape(masks[k], &shift[k], &bitsOf[k]);
    int64_t n = int64_t(width) * rows;
    if (!evimage::SeekTo(stream, offset) || !evimage::ReadExact(stream, out, n * 4)) {
      LogError("EvImageCodec_ReadBmp: the pixel data at %u lies outside the file or is cut short\n", offset);
      return Fail(image);
    }
    for (uint8_t* d = out; n > 0; --n, d += 4) {
      uint32_t v = Le32(d);
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(((v & masks[k]) >> shift[k]) << (8 - bitsOf[k]));
      d[3] = uint8_t(v >> 24);
    }
  }
  Adopt(image, px.Take(), width, int32_t(rows), bits == 32);
  if (height > 0) FlipRows(image->m_pPixels, width, int32_t(rows));
  return true;
}

// ---- TGA ----------------------------------------------------------------------------

namespace {

// Hands out stream bytes from 4 KB blocks for the run-length decoder.
class BlockReader {
 public:
  explicit BlockReader(EvArchive* s) : m_s(s) {}
  bool Get(uint8_t* out, int n) {
    while (n > 0) {
      if (m_at == m_end) {
        m_at = 0;
        m_end = m_s->Serialize(m_buf, sizeof m_buf);
        if (m_end <= 0) {
          m_end = 0;
          return false;
        }
      }
      int part = m_end - m_at < n ? m_end - m_at : n;
      std::memcpy(out, m_buf + m_at, size_t(part));
      m_at += part;
      out += part;
      n -= part;
    }
    return true;
  }

 private:
  EvArchive* m_s;
  uint8_t m_buf[4096];
  int m_at = 0, m_end = 0;
};

}  // namespace

bool EvImageCodec_ReadTga(EvArchive* stream, EvImage* image) {
  if (!UsableForReading("EvImageCodec_ReadTga", stream, image)) return false;
  uint8_t h[kEvTgaHeaderSize];
  if (!evimage::ReadExact(stream, h, sizeof h)) {
    LogError("EvImageCodec_ReadTga: the header is cut short\n");
    return Fail(image);
  }
  int type = h[2], depth = h[16], descriptor = h[17];
  int32_t width = Le16(h + 12), height = Le16(h + 14);
  bool typeKnown = type == 0 || type == 1 || type == 2 || type == 3 || type == 9 || type == 10;
  if (width == 0 || height == 0 || (depth != 24 && depth != 32) || (descriptor & 0x10) || !typeKnown) {
    LogError("EvImageCodec_ReadTga: type %d, %d bits, descriptor 0x%02X, %d x %d are not read\n", type, depth,
             descriptor, width, height);
    return Fail(image);
  }
  // The ID field, and a colour map when one is there: skipping it keeps the
  // pixels from starting inside the map.
  int64_t skip = h[0];
  if (h[1] != 0) skip += int64_t(Le16(h + 5)) * ((h[7] + 7) / 8);
  if (!evimage::Skip(stream, skip)) {
    LogError("EvImageCodec_ReadTga: the ID field or colour map is cut short\n");
    return Fail(image);
  }
  if (type != 2 && type != 3 && type != 10) {
    LogError("EvImageCodec_ReadTga: image type %d is not read\n", type);
    return Fail(image);
  }
  const int bpp = depth / 8;
  const int64_t n = int64_t(width) * height, fileBytes = n * bpp;
  // Even run-length data needs one packet of 1 + bpp bytes per 128 pixels.
  int64_t left = evimage::Remaining(stream);
  int64_t least = type == 10 ? (n + 127) / 128 * (1 + bpp) : fileBytes;
  if (left >= 0 && left < least) {
    LogError("EvImageCodec_ReadTga: the pixel data is cut short (%lld of at least %lld bytes)\n", (long long)left,
             (long long)least);
    return Fail(image);
  }
  Block px;
  px.p = evimage::AllocPixels(n * 4);
  if (!px.p) {
    LogError("EvImageCodec_ReadTga: no memory for %d x %d pixels\n", width, height);
    return Fail(image);
  }
  // File pixels go to the end of the block and are expanded in place.
  uint8_t* raw = px.p + n * 4 - fileBytes;
  if (type == 10) {
    BlockReader in(stream);
    int64_t done = 0;
    while (done < fileBytes) {
      uint8_t head;
      if (!in.Get(&head, 1)) {
        LogError("EvImageCodec_ReadTga: the run-length data is cut short\n");
        return Fail(image);
      }
      int64_t count = (head & 0x7F) + 1;
      if (done + count * bpp > fileBytes) {
        LogError("EvImageCodec_ReadTga: a run of %lld pixels goes past the image\n", (long long)count);
        return Fail(image);
      }
      if (head & 0x80) {
        uint8_t pixel[4];
        if (!in.Get(pixel, bpp)) {
          LogError("EvImageCodec_ReadTga: the run-length data is cut short\n");
          return Fail(image);
        }
        for (int64_t i = 0; i < count; ++i, done += bpp) std::memcpy(raw + done, pixel, size_t(bpp));
      } else {
        if (!in.Get(raw + done, int(count * bpp))) {
          LogError("EvImageCodec_ReadTga: the run-length data is cut short\n");
          return Fail(image);
        }
        done += count * bpp;
      }
    }
  } else if (!evimage::ReadExact(stream, raw, fileBytes)) {
    LogError("EvImageCodec_ReadTga: the pixel data is cut short\n");
    return Fail(image);
  }
  uint8_t* out = px.p;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* s = raw + i * bpp;
    uint8_t b = s[0], g = s[1], r = s[2], a = bpp == 4 ? s[3] : 255;
    uint8_t* d = out + 4 * i;
    d[0] = r;
    d[1] = g;
    d[2] = b;
    d[3] = a;
  }
  Adopt(image, px.Take(), width, height, depth == 32);
  if (!(descriptor & 0x20)) FlipRows(image->m_pPixels, width, height);
  return true;
}

// ---- BMP writer ------------------------------------------------------------------------

bool EvImageCodec_WriteBmp(EvArchive* stream, const EvImage* image) {
  if (!stream || !image) {
    LogError("EvImageCodec_WriteBmp: no stream or no image\n");
    return false;
  }
  if (!stream->IsStoring() || image->m_bRaw || !image->m_pPixels || !CheckedSide(image->m_nWidth, image->m_nHeight)) {
    LogError("EvImageCodec_WriteBmp: nothing to write (no RGBA pixels, or the stream is not for writing)\n");
    return false;
  }
  const int32_t w = image->m_nWidth, hgt = image->m_nHeight;
  const int64_t pitch = (int64_t(w) * 3 + 3) & ~int64_t(3), dataBytes = pitch * hgt;
  uint8_t h[kEvBmpHeaderSize];
  std::memset(h, 0, sizeof h);
  evimage::PutLe16(h, 0x4D42);
  evimage::PutLe32(h + 2, uint32_t(54 + dataBytes));
  h[6] = 'E';
  h[7] = 'V';
  h[8] = '.';
  h[9] = 0;
  evimage::PutLe32(h + 10, 54);
  evimage::PutLe32(h + 14, 40);
  evimage::PutLe32(h + 18, uint32_t(w));
  evimage::PutLe32(h + 22, uint32_t(hgt));
  evimage::PutLe16(h + 26, 1);
  evimage::PutLe16(h + 28, 24);
  if (stream->Serialize(h, sizeof h) != int(sizeof h)) {
    LogError("EvImageCodec_WriteBmp: the header could not be written\n");
    return false;
  }
  Block row;
  row.p = evimage::AllocPixels(pitch);
  if (!row.p) {
    LogError("EvImageCodec_WriteBmp: no memory for a row\n");
    return false;
  }
  std::memset(row.p, 0, size_t(pitch));
  for (int32_t y = 0; y < hgt; ++y) {
    const uint8_t* s = image->m_pPixels + int64_t(y) * w * 4;
    uint8_t* d = row.p;
    for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
    if (stream->Serialize(row.p, int(pitch)) != int(pitch)) {
      LogError("EvImageCodec_WriteBmp: row %d could not be written\n", y);
      return false;
    }
  }
  return true;
}

// ---- file forms ----------------------------------------------------------------------

namespace {

typedef bool (*StreamReader)(EvArchive*, EvImage*);

bool ReadFile(const char* what, const char* path, EvImage* image, StreamReader read) {
  ev_base::EvFile* fs = EvGetBase()->GetFileSystem();
  EvArchive* ar = (fs && path && image) ? fs->OpenRead(path, 0) : nullptr;
  if (!ar) {
    LogError("%s: cannot open %s\n", what, path ? path : "(null)");
    return false;
  }
  bool ok = read(ar, image);
  fs->CloseArchive(ar);
  return ok;
}

typedef bool (*StreamWriter)(EvArchive*, const EvImage*);

bool CodecWriteFile(const char* what, const char* path, const EvImage* image, StreamWriter write) {
  ev_base::EvFile* fs = EvGetBase()->GetFileSystem();
  EvArchive* ar = (fs && path && image) ? fs->OpenWrite(0, path, 0) : nullptr;
  if (!ar) {
    LogError("%s: cannot open %s for writing\n", what, path ? path : "(null)");
    return false;
  }
  bool ok = write(ar, image);
  fs->CloseArchive(ar);
  return ok;
}

}  // namespace

bool EvImageCodec_ReadDds(const char* path, EvImage* image) {
  return ReadFile("EvImageCodec_ReadDds", path, image, EvImageCodec_ReadDds);
}
bool EvImageCodec_ReadBmp(const char* path, EvImage* image) {
  return ReadFile("EvImageCodec_ReadBmp", path, image, EvImageCodec_ReadBmp);
}
bool EvImageCodec_ReadTga(const char* path, EvImage* image) {
  return ReadFile("EvImageCodec_ReadTga", path, image, EvImageCodec_ReadTga);
}
bool EvImageCodec_ReadJpeg(const char* path, EvImage* image) {
  return ReadFile("EvImageCodec_ReadJpeg", path, image, EvImageCodec_ReadJpeg);
}
bool EvImageCodec_WriteBmp(const char* path, const EvImage* image) {
  return CodecWriteFile("EvImageCodec_WriteBmp", path, image, EvImageCodec_WriteBmp);
}
bool EvImageCodec_WriteJpeg(const char* path, const EvImage* image) {
  return CodecWriteFile("EvImageCodec_WriteJpeg", path, image, EvImageCodec_WriteJpeg);
}
