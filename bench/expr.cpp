// Evaluating a compiled game formula (ten operators, two registered calls)
// against the same formula written in C++, the limit.
#include <benchmark/benchmark.h>

#include "base/data/ev_expression.h"
#include "ev_bench_ratio.h"

using ev_base::EvExprManager;
using ev_base::ev_expr::EvExprInst;
using ev_base::ev_expr::EvExprValue;
namespace ex = ev_base::ev_expr;

namespace {

struct Hero {
  int level;
};

const char kFormula[] = "iMax(GetLev * 3 + 10, 25) * 2 + GetLev / 4 - (GetLev % 3) * 5 + 7 > 40";

int ArgInt(const EvExprValue* v) {
  switch (v->m_iTag) {
    case ex::ET_BOOL: return v->m_b;
    case ex::ET_CHAR: return v->m_c;
    case ex::ET_INTEGER: return v->m_i;
    case ex::ET_FLOAT: return static_cast<int>(v->m_f);
    default: return 0;
  }
}

class GetLevCall : public EvExprManager::ExprCall {
 public:
  GetLevCall() : ExprCall("GetLev") {}
  bool OnCall(EvExprInst* inst, int, EvExprValue**, EvExprValue* r) override {
    const Hero* h = reinterpret_cast<const Hero*>(inst->m_context);
    if (!h) return false;
    r->m_iTag = ex::ET_INTEGER;
    r->m_i = h->level;
    return true;
  }
};

class MaxCall : public EvExprManager::ExprCall {
 public:
  MaxCall() : ExprCall("iMax") {}
  bool OnCall(EvExprInst*, int count, EvExprValue** args, EvExprValue* r) override {
    if (count < 2) return false;
    int a = ArgInt(args[0]);
    int b = ArgInt(args[1]);
    r->m_iTag = ex::ET_INTEGER;
    r->m_i = a > b ? a : b;
    return true;
  }
};

// The same formula by hand; the level goes through a call the compiler
// cannot see into, as the game's look-up would. noipa keeps the compiler
// from making a cheaper specialised clone of either function or from
// assuming what GetLev reads and writes, so every call is made in full.
__attribute__((noipa)) int GetLev(const Hero* h) { return h->level; }

__attribute__((noipa)) bool Formula(const Hero* h) {
  int a = GetLev(h) * 3 + 10;
  int m = a > 25 ? a : 25;
  return m * 2 + GetLev(h) / 4 - (GetLev(h) % 3) * 5 + 7 > 40;
}

void BM_ExprEvaluate(benchmark::State& state) {
  GetLevCall getLev;
  MaxCall max;
  EvExprManager manager;
  manager.RegisterCall(&getLev);
  manager.RegisterCall(&max);
  EvExprInst* inst = manager.Compile(kFormula, nullptr);
  if (!inst) {
    state.SkipWithError(manager.GetLastError());
    return;
  }
  Hero hero{0};
  // Both forms must agree before either is timed.
  for (hero.level = 0; hero.level < 64; ++hero.level) {
    const EvExprValue* v = inst->Evaluate(reinterpret_cast<uintptr_t>(&hero));
    if (!v || v->m_iTag != ex::ET_BOOL || v->m_b != static_cast<uint8_t>(Formula(&hero))) {
      state.SkipWithError("the compiled formula disagrees with the C++ one");
      manager.FreeExpr(inst);
      return;
    }
  }
  Hero* h = &hero;
  for (auto _ : state) {
    benchmark::DoNotOptimize(h);
    h->level = (h->level + 1) & 63;
    const EvExprValue* v = inst->Evaluate(reinterpret_cast<uintptr_t>(h));
    benchmark::DoNotOptimize(v->m_b);
  }
  manager.FreeExpr(inst);
}
BENCHMARK(BM_ExprEvaluate);

// The limit.
void BM_CppFormula(benchmark::State& state) {
  Hero hero{1};
  Hero* h = &hero;
  for (auto _ : state) {
    benchmark::DoNotOptimize(h);
    h->level = (h->level + 1) & 63;
    bool r = Formula(h);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CppFormula);

}  // namespace

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(argc, argv,
                                 {{"compiled formula vs the same C++", "BM_ExprEvaluate", "BM_CppFormula", 5}});
}
