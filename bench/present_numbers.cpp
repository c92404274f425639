// The floating numbers' frame: 128 live messages of 6 glyphs each written as
// camera-facing quads (CDynamicNumber::_WriteGlyphs over the ring, with the
// atlas look-up and the fade) against a plain loop writing the same 4,608
// vertices from the same positions and texture corners. Ratios are medians
// of the repetitions (CPU time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/core/ev_base.h"
#include "base/math/evm_matrix.h"
#include "ev_bench_ratio.h"
#include "present/present_number.h"

namespace {

const int kGlyphs = 6;
const char kText[] = "-12345";

EvMatrix4 g_billboard;
std::vector<CDynamicNumber::SVertex> g_out(size_t(CDynamicNumber::MAX_NODE) * kGlyphs * 6);

CDynamicNumber& Numbers() {
  static CDynamicNumber s_numbers;
  return s_numbers;
}

void BM_NumbersWrite(benchmark::State& state) {
  CDynamicNumber& numbers = Numbers();
  for (auto _ : state) {
    int32_t written = 0;
    for (int32_t i = 0; i < numbers.GetNodeCount(); ++i)
      written += numbers._WriteGlyphs(*numbers.GetNode(i), g_billboard, g_out.data() + written);
    benchmark::DoNotOptimize(g_out.data());
    benchmark::ClobberMemory();
  }
}

void BM_PlainWrite(benchmark::State& state) {
  CDynamicNumber& numbers = Numbers();
  // The corners of each glyph, looked up once.
  std::vector<const CDynamicNumber::SGlyph*> glyphs;
  for (int g = 0; g < kGlyphs; ++g) glyphs.push_back(&numbers.GetAtlas().at(std::string(1, kText[g])));
  static const float kCorner[6][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f},
                                      {0.5f, 0.5f},   {0.5f, -0.5f}, {-0.5f, -0.5f}};
  const EvMatrix4& m = g_billboard;
  for (auto _ : state) {
    CDynamicNumber::SVertex* v = g_out.data();
    for (int32_t i = 0; i < numbers.GetNodeCount(); ++i) {
      const CDynamicNumber::SNode& node = *numbers.GetNode(i);
      const EvVector3& p = node.msg.position;
      const uint32_t colour = (node.msg.colour & 0x00FFFFFFu) | 0xFF000000u;
      for (int g = 0; g < kGlyphs; ++g) {
        const float cx = (float(g) - kGlyphs / 2.0f) * node.msg.glyphWidth;
        for (int k = 0; k < 6; ++k) {
          const float x = cx + kCorner[k][0] * node.msg.glyphWidth, y = kCorner[k][1] * node.msg.glyphHeight;
          v->x = x * m.m[0] + y * m.m[4] + p.x;
          v->y = x * m.m[1] + y * m.m[5] + p.y;
          v->z = x * m.m[2] + y * m.m[6] + p.z;
          v->colour = colour;
          v->u = glyphs[g]->uv[k][0];
          v->v = glyphs[g]->uv[k][1];
          ++v;
        }
      }
    }
    benchmark::DoNotOptimize(g_out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_NumbersWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n[base.log]\nPriority = 3\n", nullptr, nullptr)) {
    std::fprintf(stderr, "the engine base did not start\n");
    return 1;
  }
  // A camera-facing matrix turned a little off the axes.
  g_billboard.SetIdentity();
  g_billboard.m[0] = 0.8f;
  g_billboard.m[1] = 0.6f;
  g_billboard.m[4] = -0.6f;
  g_billboard.m[5] = 0.8f;
  // The ring full of six-glyph messages, every glyph in the atlas.
  FloatInfoFlags() = 0x1FFF;
  CDynamicNumber& numbers = Numbers();
  for (int i = 0; i < CDynamicNumber::MAX_NODE; ++i) {
    FloatMessage m;
    m.category = FIF_TARGET_DAMAGE;
    m.text = kText;
    m.position = EvVector3(float(i), float(i % 7), float(100 * i));
    numbers.AddMessage(m);
  }
  EvMatrix4 identity;
  identity.SetIdentity();
  numbers._WriteGlyphs(*numbers.GetNode(0), identity, g_out.data());  // puts the keys into the atlas
  int rc = 1;
  if (numbers.GetNodeCount() != CDynamicNumber::MAX_NODE || numbers.GetGlyphTotal() != CDynamicNumber::MAX_NODE * kGlyphs) {
    std::fprintf(stderr, "the ring is not full\n");
  } else {
    ev_bench::RunOptions options;
    options.interleave = true;
    rc = ev_bench::RunWithRatios(argc, argv,
                                 {{"128 six-glyph messages written vs a plain vertex loop", "BM_NumbersWrite",
                                   "BM_PlainWrite", 1.3}},
                                 options);
  }
  numbers.DropMessages();
  evBaseExit();
  return rc;
}
