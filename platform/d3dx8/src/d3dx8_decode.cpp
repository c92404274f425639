// Image files in memory to the picture a texture is made from: DDS, BMP, TGA
// and JPEG, each told by its content. Every offset and size a header gives is
// checked against the bytes there are before anything is read.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include "d3dx8_internal.h"

namespace evd3dx {

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool SideOk(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

UINT FullChain(UINT w, UINT h) {
  UINT side = w > h ? w : h, n = 0;
  while (side) {
    side >>= 1;
    ++n;
  }
  return n;
}

// ---- DDS --------------------------------------------------------------------------

bool Dds(const uint8_t* d, size_t size, Picture* p, std::string* why) {
  if (size < 128 || Le32(d + 4) != 124 || Le32(d + 76) != 32) {
    *why = "not a DDS header";
    return false;
  }
  uint32_t flags = Le32(d + 8), h = Le32(d + 12), w = Le32(d + 16), mips = Le32(d + 28);
  uint32_t pf = Le32(d + 80), bits = Le32(d + 88), caps2 = Le32(d + 112);
  if (!SideOk(w, h)) {
    *why = "DDS size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range";
    return false;
  }
  if (caps2 & (0x200 | 0x200000)) {
    *why = "cube and volume DDS files are not read";
    return false;
  }
  p->fileFormat = D3DXIFF_DDS;
  p->width = w;
  p->height = h;
  const uint8_t* data = d + 128;
  size_t left = size - 128;
  if (pf & 0x4) {
    const uint8_t* cc = d + 84;
    if (!(cc[0] == 'D' && cc[1] == 'X' && cc[2] == 'T' && cc[3] >= '1' && cc[3] <= '5')) {
      *why = "DDS FourCC is no DXT1 to DXT5";
      return false;
    }
    D3DFORMAT fmt = D3DFORMAT(Le32(cc));
    p->dxt = p->fileTexelFormat = fmt;
    p->hasAlpha = fmt != D3DFMT_DXT1;
    UINT levels = (flags & 0x20000) && mips > 0 ? mips : 1;
    if (levels > FullChain(w, h)) levels = FullChain(w, h);
    const size_t blockBytes = fmt == D3DFMT_DXT1 ? 8 : 16;
    UINT lw = w, lh = h;
    for (UINT i = 0; i < levels; ++i) {
      size_t bytes = size_t((lw + 3) / 4) * ((lh + 3) / 4) * blockBytes;
      if (bytes > left) {
        *why = "DDS level " + std::to_string(i) + " is cut short";
        return false;
      }
      p->levels.emplace_back(data, data + bytes);
      data += bytes;
      left -= bytes;
      lw = lw > 1 ? lw / 2 : 1;
      lh = lh > 1 ? lh / 2 : 1;
    }
    p->fileLevels = levels;
    return true;
  }
  if (!(pf & 0x40) || (bits != 32 && bits != 24)) {
    *why = "DDS pixel format is neither DXT nor 24- or 32-bit RGB";
    return false;
  }
  uint32_t rm = Le32(d + 92), gm = Le32(d + 96), bm = Le32(d + 100), am = Le32(d + 104);
  if (rm != 0xFF0000 || gm != 0xFF00 || bm != 0xFF) {
    *why = "DDS RGB masks other than 8:8:8 are not read";
    return false;
  }
  p->hasAlpha = bits == 32 && (pf & 0x1) && am == 0xFF000000u;
  p->fileTexelFormat = bits == 24 ? D3DFMT_R8G8B8 : (p->hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  const size_t bpp = bits / 8, need = size_t(w) * h * bpp;
  if (need > left) {
    *why = "DDS pixel data is cut short";
    return false;
  }
  p->argb.resize(size_t(w) * h);
  for (size_t i = 0; i < p->argb.size(); ++i, data += bpp)
    p->argb[i] = Argb(p->hasAlpha ? data[3] : 255, data[2], data[1], data[0]);
  p->fileLevels = (flags & 0x20000) && mips > 0 ? mips : 1;
  return true;
}

// ---- BMP --------------------------------------------------------------------------

bool Bmp(const uint8_t* d, size_t size, Picture* p, std::string* why) {
  if (size < 54 || Le32(d + 14) < 40) {
    *why = "not a BMP header";
    return false;
  }
  uint32_t infoSize = Le32(d + 14), offset = Le32(d + 10);
  int32_t w = int32_t(Le32(d + 18)), h = int32_t(Le32(d + 22));
  int bits = Le16(d + 28);
  uint32_t comp = Le32(d + 30), used = Le32(d + 46);
  int64_t rows = h < 0 ? -int64_t(h) : int64_t(h);
  if (w <= 0 || !SideOk(uint64_t(w), uint64_t(rows)) || Le16(d + 26) != 1) {
    *why = "BMP size or planes are out of range";
    return false;
  }
  bool bitfields = comp == 3 && bits == 32;
  if (!((comp == 0 && (bits == 8 || bits == 24 || bits == 32)) || bitfields)) {
    *why = "BMP of " + std::to_string(bits) + " bits with compression " + std::to_string(comp) + " is not read";
    return false;
  }
  p->fileFormat = D3DXIFF_BMP;
  p->width = UINT(w);
  p->height = UINT(rows);
  p->fileTexelFormat = bits == 8 ? D3DFMT_P8 : (bits == 24 ? D3DFMT_R8G8B8 : D3DFMT_X8R8G8B8);
  const uint64_t pitch = (uint64_t(w) * bits / 8 + 3) & ~uint64_t(3);
  if (offset > size || pitch * uint64_t(rows) > size - offset) {
    *why = "BMP pixel data lies outside the file";
    return false;
  }
  uint32_t palette[256] = {};
  if (bits == 8) {
    uint64_t count = used == 0 || used > 256 ? 256 : used;
    uint64_t at = 14 + uint64_t(infoSize);
    if (at > size || count * 4 > size - at) {
      *why = "BMP palette lies outside the file";
      return false;
    }
    for (uint64_t i = 0; i < count; ++i) palette[i] = Argb(255, d[at + 4 * i + 2], d[at + 4 * i + 1], d[at + 4 * i]);
  }
  uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (bitfields) {
    if (14 + uint64_t(infoSize) + 12 > size) {
      *why = "BMP bit-field masks lie outside the file";
      return false;
    }
    for (int k = 0; k < 3; ++k) masks[k] = Le32(d + 14 + infoSize + 4 * k);
  }
  int shift[3], width[3];
  for (int k = 0; k < 3; ++k) {
    shift[k] = 0;
    width[k] = 0;
    uint32_t m = masks[k];
    if (m == 0) continue;
    while (!(m & 1)) {
      m >>= 1;
      ++shift[k];
    }
    while (m & 1) {
      m >>= 1;
      ++width[k];
    }
  }
  p->argb.resize(size_t(w) * size_t(rows));
  for (int64_t y = 0; y < rows; ++y) {
    const uint8_t* row = d + offset + pitch * uint64_t(h < 0 ? y : rows - 1 - y);
    uint32_t* out = p->argb.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 8) {
        out[x] = palette[row[x]];
      } else if (bits == 24) {
        out[x] = Argb(255, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      } else {
        uint32_t v = Le32(row + 4 * x), c[3];
        for (int k = 0; k < 3; ++k) {
          uint32_t part = (v & masks[k]) >> shift[k];
          // Channels of any width scale to 8 bits.
          c[k] = width[k] == 0 ? 0 : (width[k] >= 8 ? part >> (width[k] - 8) : (part * 255) / ((1u << width[k]) - 1));
        }
        out[x] = Argb(255, c[0], c[1], c[2]);
      }
    }
  }
  return true;
}

// ---- TGA --------------------------------------------------------------------------

bool Tga(const uint8_t* d, size_t size, Picture* p, std::string* why) {
  if (size < 18) {
    *why = "the data is too short for any image";
    return false;
  }
  int type = d[2], depth = d[16], desc = d[17];
  uint32_t w = Le16(d + 12), h = Le16(d + 14);
  if ((type != 2 && type != 10) || (depth != 24 && depth != 32) || d[1] > 1 || !SideOk(w, h)) {
    *why = "not a DDS, BMP, JPEG or true-colour TGA file";
    return false;
  }
  uint64_t at = 18 + uint64_t(d[0]);
  if (d[1] == 1) at += uint64_t(Le16(d + 5)) * ((d[7] + 7) / 8);
  if (at > size) {
    *why = "TGA header fields run past the file";
    return false;
  }
  const size_t bpp = size_t(depth / 8), n = size_t(w) * h;
  // The data must be able to hold the picture before a block is taken for it:
  // even run-length data needs one packet of 1 + bpp bytes per 128 pixels.
  size_t least = type == 2 ? n * bpp : (n + 127) / 128 * (1 + bpp);
  if (least > size - at) {
    *why = "TGA pixel data is cut short";
    return false;
  }
  std::vector<uint8_t> raw(n * bpp);
  if (type == 2) {
    if (raw.size() > size - at) {
      *why = "TGA pixel data is cut short";
      return false;
    }
    std::memcpy(raw.data(), d + at, raw.size());
  } else {
    size_t done = 0;
    while (done < raw.size()) {
      if (at >= size) {
        *why = "TGA run-length data is cut short";
        return false;
      }
      uint8_t head = d[at++];
      size_t count = size_t(head & 0x7F) + 1;
      if (count * bpp > raw.size() - done) {
        *why = "a TGA run goes past the image";
        return false;
      }
      size_t take = (head & 0x80) ? bpp : count * bpp;
      if (take > size - at) {
        *why = "TGA run-length data is cut short";
        return false;
      }
      if (head & 0x80) {
        for (size_t i = 0; i < count; ++i) std::memcpy(raw.data() + done + i * bpp, d + at, bpp);
      } else {
        std::memcpy(raw.data() + done, d + at, take);
      }
      at += take;
      done += count * bpp;
    }
  }
  p->fileFormat = D3DXIFF_TGA;
  p->width = w;
  p->height = h;
  p->hasAlpha = depth == 32;
  p->fileTexelFormat = depth == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8;
  p->argb.resize(n);
  const bool topDown = desc & 0x20, rightToLeft = desc & 0x10;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = raw.data() + size_t(topDown ? y : h - 1 - y) * w * bpp;
    uint32_t* out = p->argb.data() + size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* s = row + size_t(rightToLeft ? w - 1 - x : x) * bpp;
      out[x] = Argb(bpp == 4 ? s[3] : 255, s[2], s[1], s[0]);
    }
  }
  return true;
}

// ---- JPEG -------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void JpegExit(j_common_ptr cinfo) {
  JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
  err->pub.format_message(cinfo, err->message);
  longjmp(err->back, 1);
}

void JpegSilent(j_common_ptr) {}

// The reason is written outside JpegDecode, so that no string's state lives
// in the frame the jump returns to.
__attribute__((noinline)) void JpegWhy(std::string* why, const char* head, const char* text) {
  why->assign(head);
  why->append(text);
}

// Only plain data crosses the jump; the rows' block is handed back through
// `rgb` as soon as it exists, so the caller frees it whatever happens.
bool JpegDecode(jpeg_decompress_struct* cinfo, JpegError* err, const uint8_t* d, size_t size, uint8_t** rgb,
                UINT* w, UINT* h, std::string* why) {
  if (setjmp(err->back)) {
    jpeg_destroy_decompress(cinfo);
    JpegWhy(why, "JPEG: ", err->message);
    return false;
  }
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = 512L * 1024 * 1024;
  jpeg_mem_src(cinfo, d, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  // Even a flat picture costs a few bits per 8 x 8 block: more pixels than
  // the data could describe are refused before their block is taken.
  if (!SideOk(cinfo->image_width, cinfo->image_height) ||
      uint64_t(cinfo->image_width) * cinfo->image_height > uint64_t(size) * 4096) {
    jpeg_destroy_decompress(cinfo);
    JpegWhy(why, "JPEG size is out of range for its data", "");
    return false;
  }
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  *w = cinfo->output_width;
  *h = cinfo->output_height;
  *rgb = static_cast<uint8_t*>(std::malloc(size_t(*w) * *h * 3));
  if (!*rgb) {
    jpeg_destroy_decompress(cinfo);
    JpegWhy(why, "no memory for the JPEG picture", "");
    return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = *rgb + size_t(cinfo->output_scanline) * *w * 3;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return true;
}

bool Jpeg(const uint8_t* d, size_t size, Picture* p, std::string* why) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&err, 0, sizeof err);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegExit;
  err.pub.output_message = JpegSilent;
  uint8_t* rgb = nullptr;
  UINT w = 0, h = 0;
  bool ok = JpegDecode(&cinfo, &err, d, size, &rgb, &w, &h, why);
  if (ok) {
    p->fileFormat = D3DXIFF_JPG;
    p->fileTexelFormat = D3DFMT_X8R8G8B8;
    p->width = w;
    p->height = h;
    p->argb.resize(size_t(w) * h);
    for (size_t i = 0; i < p->argb.size(); ++i) p->argb[i] = Argb(255, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  }
  std::free(rgb);
  return ok;
}

}  // namespace

bool DecodePicture(const uint8_t* data, size_t size, Picture* out, std::string* why) {
  *out = Picture();
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return Dds(data, size, out, why);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return Bmp(data, size, out, why);
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return Jpeg(data, size, out, why);
  return Tga(data, size, out, why);
}

}  // namespace evd3dx
