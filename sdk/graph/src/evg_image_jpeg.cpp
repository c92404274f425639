// JPEG reader and writer over engine streams, through libjpeg with a source and
// a destination manager of our own.
#include <csetjmp>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdio>
#include <cstring>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include "base/data/ev_archive.h"
#include "evg_image_internal.h"
#include "graph/evg_image.h"
#include "graph/evg_image_codec.h"

using ev_base::EvArchive;
using evimage::LogError;

namespace {

// Set by the source when the stream had no data at all, or by
// EvImageCodec_SetJpegFailed; read when the scan lines are in.
bool g_jpegFailed = false;
// The stream of the JPEG call in progress.
EvArchive* g_jpegStream = nullptr;

// Errors leave libjpeg through a jump back into the call that started it.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  err->pub.format_message(cinfo, err->message);
  longjmp(err->back, 1);
}

void SilentOutput(j_common_ptr) {}

// ---- source: EvJpegStreamSource ------------------------------------------------------

constexpr int kSourceBytes = 16 * kEvJpegBlockSize;

struct EvJpegStreamSource {
  jpeg_source_mgr pub;
  JOCTET* buffer;
  bool startOfFile;
};

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<EvJpegStreamSource*>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  EvJpegStreamSource* src = reinterpret_cast<EvJpegStreamSource*>(cinfo->src);
  // The stream is read in blocks of 4 KB, several to a fill: libjpeg's fast
  // Huffman path wants a few KB in hand, and one block at a time would leave
  // it on the slow path for most of the picture.
  int got = 0;
  while (g_jpegStream && got < kSourceBytes) {
    int part = g_jpegStream->Serialize(src->buffer + got, kEvJpegBlockSize);
    if (part <= 0) break;
    got += part;
    if (part < kEvJpegBlockSize) break;
  }
  if (got <= 0) {
    // The end of the stream reads as an end-of-image marker, so a cut file
    // decodes the lines it has.
    if (src->startOfFile) g_jpegFailed = true;
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  } else {
    src->startOfFile = false;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = size_t(got);
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > long(src->bytes_in_buffer)) {
    count -= long(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void UseStreamSource(j_decompress_ptr cinfo) {
  EvJpegStreamSource* src = static_cast<EvJpegStreamSource*>(
      cinfo->mem->alloc_small(j_common_ptr(cinfo), JPOOL_PERMANENT, sizeof(EvJpegStreamSource)));
  src->buffer =
      static_cast<JOCTET*>(cinfo->mem->alloc_large(j_common_ptr(cinfo), JPOOL_PERMANENT, kSourceBytes));
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->startOfFile = true;
  cinfo->src = &src->pub;
}

// ---- destination: EvJpegStreamDest ------------------------------------------------------

struct EvJpegStreamDest {
  jpeg_destination_mgr pub;
  JOCTET* buffer;
  bool writeFailed;
};

void InitDestination(j_compress_ptr cinfo) {
  EvJpegStreamDest* dst = reinterpret_cast<EvJpegStreamDest*>(cinfo->dest);
  dst->buffer = static_cast<JOCTET*>(cinfo->mem->alloc_small(j_common_ptr(cinfo), JPOOL_IMAGE, kEvJpegBlockSize));
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = kEvJpegBlockSize;
}

void WriteOut(EvJpegStreamDest* dst, int count) {
  if (count > 0 && (!g_jpegStream || g_jpegStream->Serialize(dst->buffer, count) != count)) dst->writeFailed = true;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  EvJpegStreamDest* dst = reinterpret_cast<EvJpegStreamDest*>(cinfo->dest);
  WriteOut(dst, kEvJpegBlockSize);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = kEvJpegBlockSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  EvJpegStreamDest* dst = reinterpret_cast<EvJpegStreamDest*>(cinfo->dest);
  WriteOut(dst, int(kEvJpegBlockSize - dst->pub.free_in_buffer));
}

EvJpegStreamDest* UseStreamDest(j_compress_ptr cinfo) {
  EvJpegStreamDest* dst = static_cast<EvJpegStreamDest*>(
      cinfo->mem->alloc_small(j_common_ptr(cinfo), JPOOL_PERMANENT, sizeof(EvJpegStreamDest)));
  dst->pub.init_destination = InitDestination;
  dst->pub.empty_output_buffer = EmptyOutputBuffer;
  dst->pub.term_destination = TermDestination;
  dst->buffer = nullptr;
  dst->writeFailed = false;
  cinfo->dest = &dst->pub;
  return dst;
}

// The decode proper. Only plain data lives across setjmp here; what must be
// freed on a jump is handed back through `pixels`.
bool Decode(jpeg_decompress_struct* cinfo, ErrorManager* err, uint8_t** pixels, int32_t* width, int32_t* height) {
  if (setjmp(err->back)) {
    jpeg_destroy_decompress(cinfo);
    LogError("EvImageCodec_ReadJpeg: %s\n", err->message);
    return false;
  }
  jpeg_create_decompress(cinfo);
  UseStreamSource(cinfo);
  // Bounds libjpeg's own buffers (a multi-scan file keeps all its
  // coefficients) before a hostile header can ask for more.
  cinfo->mem->max_memory_to_use = 512L * 1024 * 1024;
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->image_width > JDIMENSION(kEvImageMaxSide) || cinfo->image_height > JDIMENSION(kEvImageMaxSide)) {
    LogError("EvImageCodec_ReadJpeg: size %u x %u is out of range\n", unsigned(cinfo->image_width),
             unsigned(cinfo->image_height));
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  // Even a flat picture costs a few bits per 8 x 8 block: a header that
  // promises far more pixels than the data could describe is refused before
  // its block is taken.
  int streamLength = g_jpegStream->Length();
  if (streamLength >= 0 && uint64_t(cinfo->image_width) * cinfo->image_height > uint64_t(streamLength) * 4096) {
    LogError("EvImageCodec_ReadJpeg: %u x %u pixels cannot come from %d bytes\n", unsigned(cinfo->image_width),
             unsigned(cinfo->image_height), streamLength);
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  // Only three-component (colour) pictures are read; grey and CMYK are not.
  if (cinfo->num_components != 3) {
    LogError("EvImageCodec_ReadJpeg: %d components are not read (RGB only)\n", cinfo->num_components);
    jpeg_destroy_decompress(cinfo);
    return false;
  }
#ifdef JCS_EXTENSIONS
  // libjpeg writes 4-byte texels straight into the block; only alpha is left.
  const bool direct = true;
  cinfo->out_color_space = JCS_EXT_RGBX;
#else
  const bool direct = false;
#endif
  g_jpegFailed = false;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != (direct ? 4 : 3)) {
    LogError("EvImageCodec_ReadJpeg: %d output components are not read\n", cinfo->output_components);
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  const int64_t w = cinfo->output_width, h = cinfo->output_height;
  if (w <= 0 || h <= 0 || w > kEvImageMaxSide || h > kEvImageMaxSide) {
    LogError("EvImageCodec_ReadJpeg: size %lld x %lld is out of range\n", (long long)w, (long long)h);
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  *pixels = evimage::AllocPixels(w * h * 4);
  if (!*pixels) {
    LogError("EvImageCodec_ReadJpeg: no memory for %lld x %lld pixels\n", (long long)w, (long long)h);
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  uint8_t* block = *pixels;
  // Each scan line lands in one row buffer, still in the cache when it is
  // copied into its RGBA row with alpha 0 (as the reader has always given).
  JSAMPROW row = static_cast<JSAMPROW>(
      cinfo->mem->alloc_large(j_common_ptr(cinfo), JPOOL_IMAGE, size_t(w) * (direct ? 4 : 3)));
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* out = block + int64_t(cinfo->output_scanline) * w * 4;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) break;
    int64_t x = 0;
    if (direct) {
      // In memory order each texel is r, g, b, alpha.
#ifdef __SSE2__
      const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
      for (; x + 4 <= w; x += 4) {
        __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_and_si128(four, keep));
      }
#endif
      for (; x + 2 <= w; x += 2) {
        uint64_t pair;
        std::memcpy(&pair, row + 4 * x, 8);
        pair &= 0x00FFFFFF00FFFFFFull;
        std::memcpy(out + 4 * x, &pair, 8);
      }
    }
    const int step = direct ? 4 : 3;
    for (; x < w; ++x) {
      std::memcpy(out + 4 * x, row + step * x, 3);
      out[4 * x + 3] = 0;
    }
  }
  if (cinfo->output_scanline < cinfo->output_height)
    std::memset(block + int64_t(cinfo->output_scanline) * w * 4, 0,
                size_t((int64_t(cinfo->output_height) - cinfo->output_scanline) * w * 4));
  if (g_jpegFailed) {
    LogError("EvImageCodec_ReadJpeg: the stream held no data\n");
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  *width = int32_t(w);
  *height = int32_t(h);
  return true;
}

bool Encode(jpeg_compress_struct* cinfo, ErrorManager* err, const EvImage* image, uint8_t** rgb) {
  if (setjmp(err->back)) {
    jpeg_destroy_compress(cinfo);
    LogError("EvImageCodec_WriteJpeg: %s\n", err->message);
    return false;
  }
  jpeg_create_compress(cinfo);
  EvJpegStreamDest* dst = UseStreamDest(cinfo);
  const int32_t w = image->m_nWidth, h = image->m_nHeight;
  cinfo->image_width = JDIMENSION(w);
  cinfo->image_height = JDIMENSION(h);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  cinfo->write_JFIF_header = TRUE;
  jpeg_set_quality(cinfo, EvImage_GetJpegQuality(), TRUE);
  jpeg_start_compress(cinfo, TRUE);
  *rgb = evimage::AllocPixels(int64_t(w) * h * 3);
  if (!*rgb) {
    LogError("EvImageCodec_WriteJpeg: no memory for %d x %d pixels\n", w, h);
    jpeg_destroy_compress(cinfo);
    return false;
  }
  // Image row height - 1 becomes the first scan line.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = image->m_pPixels + int64_t(h - 1 - y) * w * 4;
    uint8_t* d = *rgb + int64_t(y) * w * 3;
    for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = *rgb + int64_t(cinfo->next_scanline) * w * 3;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  bool failed = dst->writeFailed;
  jpeg_destroy_compress(cinfo);
  if (failed) {
    LogError("EvImageCodec_WriteJpeg: the stream took fewer bytes than written\n");
    return false;
  }
  return true;
}

}  // namespace

bool EvImageCodec_IsJpeg(const void* bytes) {
  if (!bytes) return false;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  return p[0] == 0xFF && p[1] == 0xD8;
}

void EvImageCodec_SetJpegFailed() { g_jpegFailed = true; }

bool EvImageCodec_ReadJpeg(EvArchive* stream, EvImage* image) {
  if (!stream || !image) {
    LogError("EvImageCodec_ReadJpeg: no stream or no image\n");
    return false;
  }
  if (!stream->IsLoading()) {
    LogError("EvImageCodec_ReadJpeg: the stream is not open for reading\n");
    return false;
  }
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&err, 0, sizeof err);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = SilentOutput;
  uint8_t* pixels = nullptr;
  int32_t w = 0, h = 0;
  g_jpegStream = stream;
  bool ok = Decode(&cinfo, &err, &pixels, &w, &h);
  g_jpegStream = nullptr;
  if (!ok) {
    evimage::FreePixels(pixels);
    image->FreePixels();
    image->m_nSize = 0;
    return false;
  }
  image->FreePixels();
  image->m_pPixels = pixels;
  image->m_nWidth = w;
  image->m_nHeight = h;
  image->m_nSize = w * h * 4;
  image->m_nFormat = EVIMAGE_RGBA;
  image->m_bRaw = 0;
  image->m_bHasAlpha = 0;
  image->m_nMipCount = 1;
  return true;
}

bool EvImageCodec_WriteJpeg(EvArchive* stream, const EvImage* image) {
  if (!stream || !image) {
    LogError("EvImageCodec_WriteJpeg: no stream or no image\n");
    return false;
  }
  if (!stream->IsStoring() || image->m_bRaw || !image->m_pPixels || image->m_nWidth <= 0 ||
      image->m_nHeight <= 0 || image->m_nWidth > kEvImageMaxSide || image->m_nHeight > kEvImageMaxSide) {
    LogError("EvImageCodec_WriteJpeg: nothing to write (no RGBA pixels, or the stream is not for writing)\n");
    return false;
  }
  jpeg_compress_struct cinfo;
  ErrorManager err;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&err, 0, sizeof err);
  // A libjpeg error while writing would end the process through the standard
  // handler; it ends this call with false instead.
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = SilentOutput;
  uint8_t* rgb = nullptr;
  g_jpegStream = stream;
  bool ok = Encode(&cinfo, &err, image, &rgb);
  g_jpegStream = nullptr;
  evimage::FreePixels(rgb);
  return ok;
}
