// The hot fixed-size maths paths against the same work done with Eigen.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "base/math/ev_camera.h"
#include "base/math/ev_math.h"
#include "base/math/evm_frustum.h"
#include "base/math/evm_matrix.h"
#include "ev_bench_ratio.h"

namespace {

EvMatrix4 Sample(float seed) {
  EvMatrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = std::sin(seed + i * 1.37f);
  return m;
}

void BM_Matrix4Multiply(benchmark::State& state) {
  EvMatrix4 a = Sample(0.3f), b = Sample(1.7f), out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    a.Multiply(out, b);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Matrix4Multiply);

void BM_Matrix4MultiplyEigen(benchmark::State& state) {
  const EvMatrix4 sa = Sample(0.3f), sb = Sample(1.7f);
  Eigen::Matrix<float, 4, 4, Eigen::RowMajor> a(sa.m), b(sb.m), out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    out.noalias() = a * b;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Matrix4MultiplyEigen);

struct Boxes {
  std::vector<EvVector3> min, max;
  Boxes() {
    for (int i = 0; i < 10000; ++i) {
      const EvVector3 c(std::sin(i * 0.71f) * 200.0f, std::sin(i * 1.31f) * 200.0f + 150.0f,
                        std::sin(i * 0.37f) * 40.0f);
      const float h = 1.0f + (i % 7);
      min.emplace_back(c.x - h, c.y - h, c.z - h);
      max.emplace_back(c.x + h, c.y + h, c.z + h);
    }
  }
};

EvFrustum ViewFrustum() {
  EvMath_InitSqrtTable();
  ev_base::EvCamera camera;
  camera.LookAt(EvVector3(0, -10, 20), EvVector3(0, 100, 0), EvVector3(0, 0, 1));
  camera.SetProjection(0.8f, 1.333f, 1.0f, 300.0f);
  EvFrustum f;
  f.FromCamera(&camera);
  return f;
}

void BM_FrustumCull10000Boxes(benchmark::State& state) {
  const Boxes boxes;
  EvFrustum f = ViewFrustum();
  int visible = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);
    visible = 0;
    for (size_t i = 0; i < boxes.min.size(); ++i) visible += f.TestBox(boxes.min[i], boxes.max[i]);
    benchmark::DoNotOptimize(visible);
  }
  state.counters["visible"] = visible;
}
BENCHMARK(BM_FrustumCull10000Boxes);

void BM_FrustumCull10000BoxesEigen(benchmark::State& state) {
  const Boxes src;
  const EvFrustum f = ViewFrustum();
  std::vector<Eigen::Vector3f> mins, maxs;
  for (size_t i = 0; i < src.min.size(); ++i) {
    mins.emplace_back(src.min[i].x, src.min[i].y, src.min[i].z);
    maxs.emplace_back(src.max[i].x, src.max[i].y, src.max[i].z);
  }
  Eigen::Vector4f planes[6];
  for (int k = 0; k < 6; ++k) planes[k] << f.planes[k].a, f.planes[k].b, f.planes[k].c, f.planes[k].d;
  int visible = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(planes);
    visible = 0;
    for (size_t i = 0; i < mins.size(); ++i) {
      // The same test: a box is out when all eight corners lie beyond one plane.
      bool in = true;
      for (int k = 0; k < 6 && in; ++k) {
        const Eigen::Vector3f n = planes[k].head<3>();
        const Eigen::Array3f lo = n.cwiseProduct(mins[i]).array();
        const Eigen::Array3f hi = n.cwiseProduct(maxs[i]).array();
        Eigen::Array<float, 8, 1> d;
        for (int c = 0; c < 8; ++c)
          d(c) = ((c & 1) ? hi(0) : lo(0)) + ((c & 2) ? hi(1) : lo(1)) + ((c & 4) ? hi(2) : lo(2)) +
                 planes[k](3);
        in = (d <= 0.0f).any();
      }
      visible += in;
    }
    benchmark::DoNotOptimize(visible);
  }
  state.counters["visible"] = visible;
}
BENCHMARK(BM_FrustumCull10000BoxesEigen);

}  // namespace

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(
      argc, argv,
      {{"4x4 multiply vs Eigen", "BM_Matrix4Multiply", "BM_Matrix4MultiplyEigen", 1.0},
       {"frustum cull 10,000 boxes vs Eigen", "BM_FrustumCull10000Boxes", "BM_FrustumCull10000BoxesEigen",
        0}});
}
