// A skill damage formula of ten operators over three game functions, run by
// the game expression host with a context of two creatures, against the same
// formula written in C++ over the same creature records. Both sides compute
// the whole formula each iteration from the live records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/game_expression.h"

namespace {

const char kFormula[] = "(selfGetDpsAvg * 3 + GetLev * 2 - GetArmor(1) / 5 + 7) * 120 / 100 - 3 + 1";

struct Data {
  CGameCreature target;
  CGameCreature self;
  ev_base::ev_expr::EvExprInst* expr = nullptr;
};

Data& Make() {
  static Data* d = [] {
    Data* data = new Data();
    data->target.GetData().m_level = 37;
    data->target.GetData().m_armor[1].base = 420;
    data->self.GetData().m_dps = 55;
    data->self.GetData().m_dpsMinAdd = 10;
    data->self.GetData().m_dpsMaxAdd = 24;
    data->expr = GetGameExpression()->Compile(kFormula);
    return data;
  }();
  return *d;
}

// The baseline, out of line so that it cannot be folded into the loop.
__attribute__((noinline)) int32_t PlainFormula(const CGameCreature* target, const CGameCreature* self) {
  const int32_t dps = CreData_GetDpsAvg(self->GetData());
  const int32_t level = target->GetData().m_level;
  const int32_t armor = CreValue_Calc(target->GetData().m_armor[1]);
  return (dps * 3 + level * 2 - armor / 5 + 7) * 120 / 100 - 3 + 1;
}

void BM_ExpressionHost(benchmark::State& state) {
  Data& d = Make();
  CGameExpression* host = GetGameExpression();
  SExprContent ctx(&d.target);
  ctx.self = &d.self;
  SExprContent* context = &ctx;
  benchmark::DoNotOptimize(context);
  for (auto _ : state) {
    int32_t v = host->GetExprInteger(d.expr, context, 0);
    benchmark::DoNotOptimize(v);
  }
}

void BM_PlainFormula(benchmark::State& state) {
  Data& d = Make();
  const CGameCreature* target = &d.target;
  const CGameCreature* self = &d.self;
  benchmark::DoNotOptimize(target);
  benchmark::DoNotOptimize(self);
  for (auto _ : state) {
    int32_t v = PlainFormula(target, self);
    benchmark::DoNotOptimize(v);
  }
}

BENCHMARK(BM_ExpressionHost)->Repetitions(9);
BENCHMARK(BM_PlainFormula)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  Data& d = Make();
  SExprContent ctx(&d.target);
  ctx.self = &d.self;
  // Both sides must agree before their speeds are compared.
  if (!d.expr || GetGameExpression()->GetExprInteger(d.expr, &ctx, 0) != PlainFormula(&d.target, &d.self)) {
    std::fprintf(stderr, "the formula and its C++ form disagree\n");
    return 1;
  }
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"skill damage formula: host / C++", "BM_ExpressionHost", "BM_PlainFormula", 5.0}}, options);
  evBaseExit();
  return rc;
}
