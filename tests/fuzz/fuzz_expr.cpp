// Expression texts as the game's tables carry them (conditions, formulas,
// reward lists split at ";"), compiled by a manager with a few registered
// calls of the kinds the game has, then evaluated and rendered as text. The
// first byte chooses the manager's switches: bit 0 bit operators, bit 1
// unknown names allowed, bit 2 the text is a list.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/data/ev_expression.h"
#include "support/fuzz_support.h"

using ev_base::EvExprManager;
using ev_base::ev_expr::EvExprInst;
using ev_base::ev_expr::EvExprList;
using ev_base::ev_expr::EvExprValue;
namespace ex = ev_base::ev_expr;

namespace {

int32_t ArgInt(const EvExprValue* v) {
  switch (v->m_iTag) {
    case ex::ET_BOOL: return v->m_b;
    case ex::ET_CHAR: return v->m_c;
    case ex::ET_INTEGER: return v->m_i;
    case ex::ET_FLOAT:
      // Out of range or not a number: the call has no sensible integer.
      if (!(std::fabs(v->m_f) < 2.0e9f)) return 0;
      return static_cast<int32_t>(v->m_f);
    default: return 0;
  }
}

void SetInt(EvExprValue* r, int32_t i) {
  r->m_iTag = ex::ET_INTEGER;
  r->m_i = i;
}

class MinCall : public EvExprManager::ExprCall {
 public:
  MinCall() : ExprCall("iMin") {}
  bool OnCall(EvExprInst*, int count, EvExprValue** args, EvExprValue* r) override {
    if (count < 2) return false;
    int32_t m = ArgInt(args[0]);
    for (int i = 1; i < count; ++i)
      if (ArgInt(args[i]) < m) m = ArgInt(args[i]);
    SetInt(r, m);
    return true;
  }
};

class RandomCall : public EvExprManager::ExprCall {
 public:
  RandomCall() : ExprCall("Random") {}
  bool OnCall(EvExprInst*, int count, EvExprValue** args, EvExprValue* r) override {
    if (count < 2) return false;
    int64_t lo = ArgInt(args[0]), hi = ArgInt(args[1]);
    SetInt(r, static_cast<int32_t>(lo <= hi ? lo : hi));
    return true;
  }
};

// Gives back its argument, strings included.
class IdCall : public EvExprManager::ExprCall {
 public:
  IdCall() : ExprCall("Id") {}
  bool OnCall(EvExprInst* inst, int count, EvExprValue** args, EvExprValue* r) override {
    if (count != 1) return false;
    if (args[0]->m_iTag == ex::ET_STRING || args[0]->m_iTag == ex::ET_IDENTIFIER)
      return inst->SetValue(args[0]->m_iTag, r, 0, args[0]->GetText());
    uint32_t payload = static_cast<uint32_t>(args[0]->m_uRaw);
    return inst->SetValue(args[0]->m_iTag, r, payload, nullptr);
  }
};

class FailCall : public EvExprManager::ExprCall {
 public:
  FailCall() : ExprCall("Fail") {}
  bool OnCall(EvExprInst*, int, EvExprValue**, EvExprValue*) override { return false; }
  bool Describe(char*, int, EvExprInst*, int, EvExprValue**) override { return false; }
};

// Described in words, compared in words, like the bag-space functions.
class BagCall : public EvExprManager::ExprCall {
 public:
  BagCall() : ExprCall("Bag") { m_bDescribeCompare = 1; }
  bool OnCall(EvExprInst*, int, EvExprValue**, EvExprValue* r) override {
    SetInt(r, 3);
    return true;
  }
  bool Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) override {
    std::string s = "bag";
    for (int i = 0; i < count; ++i) s += "," + std::to_string(ArgInt(args[i]));
    snprintf(buffer, size, "%s", s.c_str());
    return true;
  }
  bool DescribeCompare(char* buffer, int size, EvExprInst*, int operation,
                       EvExprValue* right) override {
    snprintf(buffer, size, "op %d %d", operation, right ? ArgInt(right) : 0);
    return true;
  }
};

class Manager : public EvExprManager {
 public:
  Manager() {
    RegisterCall(&m_min);
    RegisterCall(&m_random);
    RegisterCall(&m_id);
    RegisterCall(&m_fail);
    RegisterCall(&m_bag);
  }
  bool OnUnknownCall(const char*, int count, EvExprValue**, EvExprValue* result) override {
    SetInt(result, count);
    return true;
  }

 private:
  MinCall m_min;
  RandomCall m_random;
  IdCall m_id;
  FailCall m_fail;
  BagCall m_bag;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Manager manager;
  manager.EnableBitOperators((flags & 1) != 0);
  manager.GetAnalyser()->SetStrictNames((flags & 2) == 0);
  char rendered[512];
  if (flags & 4) {
    EvExprList* list = manager.CompileList(text.c_str(), nullptr);
    if (list) {
      list->Evaluate(0);
      list->EvalString(rendered, sizeof rendered);
      list->EvalString(rendered, 8);
      delete list;
    }
    return 0;
  }
  // The end pointer form too: the text up to its first half.
  EvExprInst* half = manager.Compile(text.c_str(), text.c_str() + text.size() / 2);
  if (half) manager.FreeExpr(half);
  EvExprInst* inst = manager.Compile(text.c_str(), nullptr);
  if (!inst) {
    manager.GetLastError();
    return 0;
  }
  // The in-place form (twice: the second may be read from what the text
  // folded to) compiles whenever the tree does; a constant it holds answers
  // and renders as the tree does.
  for (int round = 0; round < 2; ++round) {
    EvExprInst* placed = manager.CompileInPlace(text.c_str(), nullptr);
    if (!placed) abort();
    if (placed->m_uHolders == 2) {
      const EvExprValue* mine = manager.Evaluate(placed, 0);
      if (!mine) abort();
      const EvExprValue held = *mine;
      const EvExprValue* tree = manager.Evaluate(inst, 0);
      if (!tree || tree->m_iTag != held.m_iTag || tree->m_uRaw != held.m_uRaw) abort();
      char placedText[512];
      const bool placedRendered = manager.EvalString(placed, placedText, sizeof placedText);
      const bool treeRendered = manager.EvalString(inst, rendered, sizeof rendered);
      if (placedRendered != treeRendered || (treeRendered && strcmp(placedText, rendered) != 0)) abort();
    } else {
      manager.Evaluate(placed, 0);
    }
    manager.FreeExpr(placed);
  }
  manager.Evaluate(inst, 0);
  manager.Evaluate(inst, 0);
  manager.EvalString(inst, rendered, sizeof rendered);
  manager.EvalString(inst, rendered, 4);
  manager.FreeExpr(inst);
  return 0;
}
