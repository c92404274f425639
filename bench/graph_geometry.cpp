// Shape generation against its plain-C limit: a full sphere of 30 x 30
// divisions (961 vertices of position, normal, colour and one texture set,
// 5,400 indices) written by the generator into caller buffers and by the
// mesh buffer through its vertex layout, each against one hand-written loop
// doing the same trigonometry into a fixed struct. The ratios (generator /
// loop, mesh buffer / loop) are printed at the end as medians of the
// repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ev_bench_ratio.h"
#include "graph/evg_geometry.h"

namespace {

constexpr int kDetail = 2;  // 30 slices and stacks
constexpr int kN = 30;
constexpr int kVertices = (kN + 1) * (kN + 1);
constexpr int kIndices = 6 * kN * kN;

struct Vertex {
  float x, y, z, nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(Vertex) == 36, "format 0x1D");

// The same sphere as the generator's, written straight into its struct.
__attribute__((noinline)) void PlainSphere(float r, Vertex* vb, uint16_t* ib) {
  const float k = 0.017453292f;
  const float dl = 180.0f * k / kN, dg = 360.0f * k / kN;
  for (int i = 0; i <= kN; ++i) {
    const float phi = -90.0f * k + float(i) * dl;
    for (int j = 0; j <= kN; ++j) {
      const float lambda = 90.0f * k + float(j) * dg;
      Vertex& o = vb[i * (kN + 1) + j];
      o.x = r * std::cos(phi) * std::cos(lambda);
      o.y = r * std::cos(phi) * std::sin(lambda);
      o.z = r * std::sin(phi);
      const float len = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
      o.nx = len > 0 ? o.x / len : 1.0f;
      o.ny = len > 0 ? o.y / len : 0.0f;
      o.nz = len > 0 ? o.z / len : 0.0f;
      o.colour = 0xFFFFFFFFu;
      o.u = float(j) / kN;
      o.v = float(i) / kN;
    }
  }
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) {
      const int p = i * (kN + 1) + j;
      const uint16_t t[6] = {uint16_t(p), uint16_t(p + 1), uint16_t(p + kN + 1), uint16_t(p + 1), uint16_t(p + kN + 2),
                             uint16_t(p + kN + 1)};
      std::memcpy(ib, t, sizeof t);
      ib += 6;
    }
}

void BM_GeneratorSphere(benchmark::State& state) {
  ev_graph::EvgGeometry g;
  g.SetDetail(kDetail);
  std::vector<Vertex> vb(kVertices);
  std::vector<uint16_t> ib(kIndices);
  float r = 2.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r);
    if (!g.BuildFullSphere(0x1D, vb.data(), uint32_t(vb.size() * sizeof(Vertex)), ib.data(),
                           uint32_t(ib.size() * 2), r, 0xFFFFFFFFu, 0))
      state.SkipWithError("the generator refused the buffers");
    benchmark::ClobberMemory();
  }
}

void BM_MeshBufferSphere(benchmark::State& state) {
  ev_graph::EvgMeshBuffer::SetDetail(kDetail);
  ev_graph::EvgMeshBuffer b(nullptr);
  b.SetVertexFormat(29);
  float r = 2.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r);
    if (!b.CreateFullSphere(r)) state.SkipWithError("the mesh buffer refused the sphere");
    benchmark::ClobberMemory();
  }
}

void BM_PlainSphere(benchmark::State& state) {
  std::vector<Vertex> vb(kVertices);
  std::vector<uint16_t> ib(kIndices);
  // The loop must make what the generator makes, or the ratio compares
  // different work.
  {
    ev_graph::EvgGeometry g;
    g.SetDetail(kDetail);
    std::vector<Vertex> check(kVertices);
    std::vector<uint16_t> checkIb(kIndices);
    g.BuildFullSphere(0x1D, check.data(), uint32_t(check.size() * sizeof(Vertex)), checkIb.data(),
                      uint32_t(checkIb.size() * 2), 2.0f, 0xFFFFFFFFu, 0);
    PlainSphere(2.0f, vb.data(), ib.data());
    if (std::memcmp(check.data(), vb.data(), vb.size() * sizeof(Vertex)) != 0 || checkIb != ib)
      state.SkipWithError("the loop and the generator disagree");
  }
  float r = 2.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r);
    PlainSphere(r, vb.data(), ib.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_GeneratorSphere);
BENCHMARK(BM_MeshBufferSphere);
BENCHMARK(BM_PlainSphere);

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(argc, argv,
                                 {{"sphere 30x30, generator / plain loop", "BM_GeneratorSphere", "BM_PlainSphere", 1.5},
                                  {"sphere 30x30, mesh buffer / plain loop", "BM_MeshBufferSphere", "BM_PlainSphere",
                                   4.0}});
}
