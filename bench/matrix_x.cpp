// Variable-size factorisations against Eigen on the same matrices.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <vector>

#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"
#include "ev_bench_ratio.h"

namespace {

Eigen::MatrixXf SpdMatrix(int n) {
  Eigen::MatrixXf r(n, n);
  unsigned s = 12345u;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      s = s * 1664525u + 1013904223u;
      r(i, j) = static_cast<float>((s >> 8) / 16777216.0 - 0.5);
    }
  Eigen::MatrixXf a = r * r.transpose();
  a.diagonal().array() += 1.0f;
  return a;
}

void ToMatrixX(const Eigen::MatrixXf& e, EvMatrixX& m) {
  m.SetSize(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
  for (int i = 0; i < e.rows(); ++i)
    for (int j = 0; j < e.cols(); ++j) m[i][j] = e(i, j);
}

void BM_LuSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EvMatrixX source, work;
  ToMatrixX(SpdMatrix(n), source);
  EvVectorX b(n), x(n);
  for (int i = 0; i < n; ++i) b[i] = 1.0f + i;
  std::vector<int> index(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.ToFloatPtr());
    benchmark::DoNotOptimize(b.ToFloatPtr());
    work = source;
    work.LU_Factor(index.data());
    work.LU_Solve(x, b, index.data());
    benchmark::DoNotOptimize(x.ToFloatPtr());
  }
}
BENCHMARK(BM_LuSolve)->Arg(16)->Arg(64);

void BM_LuSolveEigen(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Eigen::MatrixXf a = SpdMatrix(n);
  Eigen::VectorXf b(n), x(n);
  for (int i = 0; i < n; ++i) b(i) = 1.0f + i;
  Eigen::PartialPivLU<Eigen::MatrixXf> lu(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    lu.compute(a);
    x = lu.solve(b);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_LuSolveEigen)->Arg(16)->Arg(64);

void BM_SymmetricEigen(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EvMatrixX source, work;
  ToMatrixX(SpdMatrix(n), source);
  EvVectorX values(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.ToFloatPtr());
    work = source;
    work.Eigen_SolveSymmetric(values);
    benchmark::DoNotOptimize(values.ToFloatPtr());
  }
}
BENCHMARK(BM_SymmetricEigen)->Arg(16)->Arg(64);

void BM_SymmetricEigenEigen(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Eigen::MatrixXf a = SpdMatrix(n);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> es(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    es.compute(a);
    benchmark::DoNotOptimize(es.eigenvalues().data());
  }
}
BENCHMARK(BM_SymmetricEigenEigen)->Arg(16)->Arg(64);

}  // namespace

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(
      argc, argv,
      {{"LU solve 64x64 vs Eigen", "BM_LuSolve/64", "BM_LuSolveEigen/64", 1.5},
       {"LU solve 16x16 vs Eigen", "BM_LuSolve/16", "BM_LuSolveEigen/16", 0},
       {"symmetric eigen 64x64 vs Eigen", "BM_SymmetricEigen/64", "BM_SymmetricEigenEigen/64", 0},
       {"symmetric eigen 16x16 vs Eigen", "BM_SymmetricEigen/16", "BM_SymmetricEigenEigen/16", 0}});
}
