// The image codecs against their plain-C limits, in one run:
//  - decoding a 1024x1024 JPEG through EvImageCodec_ReadJpeg (engine stream,
//    our source manager, RGBA expansion) against libjpeg's own scan-line loop
//    over the same bytes in memory (jpeg_mem_src, RGB rows into one block);
//  - decoding 1024x1024 of DXT5 blocks through EvImageCodec_DecodeDxt against
//    a plain reference loop of our own that works out every texel from its
//    block on its own.
// Each pair runs in interleaved repetitions; the ratios (codec / baseline)
// are printed at the end as medians of the repetitions' CPU time.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include "base/data/ev_archive.h"
#include "ev_bench_ratio.h"
#include "graph/evg_image.h"
#include "graph/evg_image_codec.h"

namespace {

constexpr int kSide = 1024;

// A picture with detail everywhere, so the JPEG is no flat file.
std::vector<uint8_t> Source() {
  std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint8_t* p = &rgb[(size_t(y) * kSide + x) * 3];
      p[0] = uint8_t((x ^ y) + (seed >> 28));
      p[1] = uint8_t(x / 4 + (seed >> 29));
      p[2] = uint8_t(y / 4);
    }
  return rgb;
}

const std::vector<uint8_t>& JpegFile() {
  static std::vector<uint8_t> file = [] {
    std::vector<uint8_t> rgb = Source();
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kSide;
    c.image_height = kSide;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 80, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = &rgb[size_t(c.next_scanline) * kSide * 3];
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
  }();
  return file;
}

// libjpeg's own loop: the baseline every JPEG decode pays at least.
__attribute__((noinline)) size_t LibjpegDecode(const uint8_t* data, size_t size) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  const size_t pitch = size_t(d.output_width) * d.output_components;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(pitch * d.output_height));
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = block + size_t(d.output_scanline) * pitch;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  size_t check = block[pitch * kSide / 2];
  std::free(block);
  return check;
}

void BM_CodecJpeg(benchmark::State& state) {
  const std::vector<uint8_t>& file = JpegFile();
  for (auto _ : state) {
    const uint8_t* data = file.data();
    benchmark::DoNotOptimize(data);
    ev_base::EvMemoryArchive in(data, int(file.size()));
    EvImage img;
    if (!EvImageCodec_ReadJpeg(&in, &img)) state.SkipWithError("the codec refused the file");
    benchmark::DoNotOptimize(img.m_pPixels[size_t(kSide) * kSide * 2]);
  }
}

void BM_LibjpegScanlines(benchmark::State& state) {
  const std::vector<uint8_t>& file = JpegFile();
  for (auto _ : state) {
    const uint8_t* data = file.data();
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(LibjpegDecode(data, file.size()));
  }
}

// ---- DXT5 ------------------------------------------------------------------------

const std::vector<uint8_t>& Dxt5Blocks() {
  static std::vector<uint8_t> blocks = [] {
    std::vector<uint8_t> b(size_t(kSide / 4) * (kSide / 4) * 16);
    uint32_t seed = 777;
    for (uint8_t& v : b) {
      seed = seed * 1664525u + 1013904223u;
      v = uint8_t(seed >> 24);
    }
    return b;
  }();
  return blocks;
}

// The reference: each texel found on its own, its block's tables worked out
// afresh every time, written straight from the format's rules.
__attribute__((noinline)) void ReferenceDxt5(const uint8_t* blocks, int w, int h, uint8_t* out) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* b = blocks + (size_t(y / 4) * (w / 4) + x / 4) * 16;
      int tx = x % 4, ty = y % 4, t = ty * 4 + tx;
      int a0 = b[0], a1 = b[1];
      const uint8_t* ab = b + 2 + 3 * (ty / 2);
      uint32_t abits = uint32_t(ab[0]) | (uint32_t(ab[1]) << 8) | (uint32_t(ab[2]) << 16);
      int ai = (abits >> (3 * (t % 8))) & 7, alpha;
      if (ai == 0)
        alpha = a0;
      else if (ai == 1)
        alpha = a1;
      else if (a0 > a1)
        alpha = ((8 - ai) * a0 + (ai - 1) * a1 + 3) / 7;
      else if (ai <= 5)
        alpha = ((6 - ai) * a0 + (ai - 1) * a1 + 2) / 5;
      else
        alpha = ai == 6 ? 0 : 255;
      const uint8_t* cb = b + 8;
      uint32_t c0 = cb[0] | (cb[1] << 8), c1 = cb[2] | (cb[3] << 8);
      uint32_t idx = uint32_t(cb[4]) | (uint32_t(cb[5]) << 8) | (uint32_t(cb[6]) << 16) | (uint32_t(cb[7]) << 24);
      int ci = (idx >> (2 * t)) & 3;
      int e0[3] = {int(c0 >> 11) * 8, int((c0 >> 5) & 63) * 4, int(c0 & 31) * 8};
      int e1[3] = {int(c1 >> 11) * 8, int((c1 >> 5) & 63) * 4, int(c1 & 31) * 8};
      uint8_t* d = out + (size_t(y) * w + x) * 4;
      for (int k = 0; k < 3; ++k) {
        int v = ci == 0 ? e0[k] : ci == 1 ? e1[k] : ci == 2 ? (2 * e0[k] + e1[k] + 1) / 3 : (e0[k] + 2 * e1[k] + 1) / 3;
        d[k] = uint8_t(v);
      }
      d[3] = uint8_t(alpha);
    }
}

void BM_CodecDxt5(benchmark::State& state) {
  const std::vector<uint8_t>& blocks = Dxt5Blocks();
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    const uint8_t* data = blocks.data();
    benchmark::DoNotOptimize(data);
    if (!EvImageCodec_DecodeDxt(EVIMAGE_DXT5, data, int64_t(blocks.size()), kSide, kSide, out.data()))
      state.SkipWithError("the decoder refused the blocks");
    benchmark::ClobberMemory();
  }
}

void BM_ReferenceDxt5(benchmark::State& state) {
  const std::vector<uint8_t>& blocks = Dxt5Blocks();
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  // The two decoders must agree, or the ratio compares different work.
  std::vector<uint8_t> check(out.size());
  EvImageCodec_DecodeDxt(EVIMAGE_DXT5, blocks.data(), int64_t(blocks.size()), kSide, kSide, check.data());
  ReferenceDxt5(blocks.data(), kSide, kSide, out.data());
  if (out != check) state.SkipWithError("the reference and the codec disagree");
  for (auto _ : state) {
    const uint8_t* data = blocks.data();
    benchmark::DoNotOptimize(data);
    ReferenceDxt5(data, kSide, kSide, out.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_CodecJpeg)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_LibjpegScanlines)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_CodecDxt5)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_ReferenceDxt5)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv) {
  ev_bench::RunOptions options;
  options.interleave = true;
  return ev_bench::RunWithRatios(
      argc, argv,
      {{"JPEG 1024x1024, codec / libjpeg scan lines", "BM_CodecJpeg", "BM_LibjpegScanlines", 0},
       {"DXT5 1024x1024, codec / reference loop", "BM_CodecDxt5", "BM_ReferenceDxt5", 0}},
      options);
}
