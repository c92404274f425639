#include "base/data/ev_expression.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ev_expression_private.h"

namespace ev_base {
namespace ev_expr {

// ---- the tree walk ------------------------------------------------------------------------
// Rendering evaluates call arguments and compared values on the tree itself.

int EvExprAnalyserInst::EvalArgs(EvExprInst* inst, EvExprNode* node, EvExprValue** args) {
  int count = 0;
  for (EvExprNode* a = node->m_iType == EO_CALL ? node->m_pRight : nullptr; a; a = a->m_pRight) {
    EvExprValue* v = count < MAX_ARGS ? EvalNode(inst, a->m_pLeft) : nullptr;
    if (!v) {
      if (count >= MAX_ARGS) SetMessage("数据错");
      for (int i = 0; i < count; ++i) FreeValue(args[i]);
      return -1;
    }
    args[count++] = v;
  }
  return count;
}

EvExprValue* EvExprAnalyserInst::EvalCall(EvExprInst* inst, EvExprNode* node) {
  EvExprValue* args[MAX_ARGS];
  int count = EvalArgs(inst, node, args);
  if (count < 0) return nullptr;
  EvExprValue* result = NewValue();
  SetBool(result, false);
  uint32_t id = node->m_pValue->m_uId;
  bool ok;
  if (id & EXPR_UNRESOLVED_BIT)
    ok = m_pOwner->OnUnknownCall(GetCallName(id), count, args, result);
  else
    ok = id < m_calls.size() && m_calls[id]->OnCall(inst, count, args, result);
  for (int i = 0; i < count; ++i) FreeValue(args[i]);
  if (!ok) {
    FreeValue(result);
    SetMessage("执行'%s'错误", GetCallName(id));
    return nullptr;
  }
  return result;
}

EvExprValue* EvExprAnalyserInst::EvalNode(EvExprInst* inst, EvExprNode* node) {
  const int type = node->m_iType;
  if (type == EO_CONST) {
    EvExprValue* v = NewValue();
    const EvExprValue& k = *node->m_pValue;
    if (HasText(k.m_iTag)) {
      v->m_iTag = k.m_iTag;
      v->m_pText = NewText(k.GetText());
    } else {
      *v = k;
    }
    return v;
  }
  if (type == EO_CALL || type == EO_CALL_NOARGS) return EvalCall(inst, node);
  if (IsUnary(type)) {
    EvExprValue* a = EvalNode(inst, node->m_pLeft);
    if (!a) return nullptr;
    EvExprValue* r = NewValue();
    OpResult res = ApplyUnary(type, *a, r);
    if (res != OP_OK) {
      SetMessage("操作符 '%s' 不能应用在 '%s' 的操作中", kKindText[type], TagName(a->m_iTag));
      FreeValue(r);
      r = nullptr;
    }
    FreeValue(a);
    return r;
  }
  if (IsBinary(type)) {
    // Both sides always run: calls on either side of && and || have effects.
    EvExprValue* a = EvalNode(inst, node->m_pLeft);
    if (!a) return nullptr;
    EvExprValue* b = EvalNode(inst, node->m_pRight);
    if (!b) {
      FreeValue(a);
      return nullptr;
    }
    EvExprValue* r = NewValue();
    OpResult res = ApplyBinary(type, *a, *b, r);
    if (res == OP_DIV_ZERO) {
      SetMessage("除零错误");
    } else if (res != OP_OK) {
      SetMessage("操作符 '%s' 不能应用在 '%s' 和 '%s' 的操作中", kKindText[type], TagName(a->m_iTag),
                 TagName(b->m_iTag));
    }
    if (res != OP_OK) {
      FreeValue(r);
      r = nullptr;
    }
    FreeValue(a);
    FreeValue(b);
    return r;
  }
  SetMessage("数据错");
  return nullptr;
}


// ---- the flat form ------------------------------------------------------------------------

namespace {

EvExprStep MakeStep(int code) {
  EvExprStep step{};
  step.m_code = static_cast<uint8_t>(code);
  return step;
}

// Dividing a 32-bit magnitude x by d (2 <= d < 2^32) is the high half of
// x * ceil(2^64 / d), exactly, for every x below 2^32: formulas divide by
// constants, and a multiplication is far quicker than a division.
uint64_t DivisionReciprocal(int32_t divisor) {
  const uint32_t d = divisor < 0 ? 0u - static_cast<uint32_t>(divisor) : static_cast<uint32_t>(divisor);
  if (d < 2) return 0;
  return ~uint64_t(0) / d + 1;
}

// A divisor that integer division and remainder need to treat apart.
bool IsSpecialDivisor(int kind, int32_t divisor) {
  return (kind == EO_DIV || kind == EO_MOD) && (divisor == 0 || divisor == -1);
}

bool IsPlainConst(const EvExprNode* n) {
  return n && n->m_iType == EO_CONST && n->m_pValue && !HasText(n->m_pValue->m_iTag);
}

// Compiled trees are at most MAX_TREE_DEPTH deep; a tree put together by hand
// that goes far deeper is refused rather than walked down.
enum { MAX_EMIT_DEPTH = 4 * MAX_TREE_DEPTH };

// Where a flat form is made: one list per thread, which keeps its memory
// from one build to the next.
std::vector<EvExprStep>& BuildSteps() {
  static thread_local std::vector<EvExprStep> s_steps;
  return s_steps;
}

}  // namespace

EvExprCode::EvExprCode(const EvExprNode* root, const std::vector<EvExprManager::ExprCall*>& calls,
                       const void* const* entries)
    : m_pRoot(root), m_calls(calls), m_steps(BuildSteps()) {
  if (IsPlainConst(root)) {
    // A lone constant, the most common formula of the tables: its two
    // steps as the walk below makes them, without the walk.
    m_inline[0] = MakeStep(STEP_CONST);
    m_inline[0].m_value = *root->m_pValue;
    m_inline[0].m_pEntry = entries[STEP_CONST];
    m_inline[0].m_pIntEntry = entries[STEP_LIMIT + STEP_CONST];
    m_inline[1] = MakeStep(STEP_END);
    m_inline[1].m_pEntry = entries[STEP_END];
    m_inline[1].m_pIntEntry = entries[STEP_LIMIT + STEP_END];
    m_pSteps = m_inline;
    m_depth = m_stackSize = 1;
    m_pLocalRoot = root;
    return;
  }
  m_steps.clear();
  Emit(root, 0);
  m_steps.push_back(MakeStep(STEP_END));
  SplitCallAndRun();
  FuseIntegerRuns();
  FuseCallAndRight();
  FuseCallAndRun();
  FuseCallAndSum();
  // Each step carries its entry, so going to the next one is one jump.
  for (EvExprStep& s : m_steps) {
    s.m_pEntry = entries[s.m_code];
    s.m_pIntEntry = entries[STEP_LIMIT + s.m_code];
  }
  EvExprStep* steps = m_inline;
  if (m_steps.size() > INLINE_STEPS) {
    m_pMore.reset(new EvExprStep[m_steps.size()]);
    steps = m_pMore.get();
  }
  std::copy(m_steps.begin(), m_steps.end(), steps);
  // A fused run's work goes on at the step after the ones it stands for.
  for (size_t i = 0; i < m_steps.size(); ++i)
    if (steps[i].m_code >= STEP_INT_CHAIN && steps[i].m_code <= STEP_INT_SCALE)
      steps[i].m_value.m_uRaw = reinterpret_cast<uintptr_t>(steps + i + 1 + steps[i].m_count);
  m_pSteps = steps;
  m_steps.clear();
  m_pLocalRoot = root && m_stackSize <= LOCAL_STACK ? root : reinterpret_cast<const EvExprNode*>(this);
}

EvExprManager::ExprCall* EvExprCode::CallOf(uint32_t id) const {
  return (id & EXPR_UNRESOLVED_BIT) == 0 && id < m_calls.size() ? m_calls[id] : nullptr;
}

void EvExprCode::Push(int change) {
  m_depth += change;
  if (m_depth > m_stackSize) m_stackSize = m_depth;
}

// Post-order, as the tree walk goes: whatever ran before a failing node in
// the walk runs before it here.
void EvExprCode::Emit(const EvExprNode* node, int depth) {
  const int type = node && depth <= MAX_EMIT_DEPTH ? node->m_iType : -1;
  if (type == EO_CONST && node->m_pValue) {
    EvExprStep step = MakeStep(HasText(node->m_pValue->m_iTag) ? STEP_TEXT : STEP_CONST);
    if (step.m_code == STEP_TEXT)
      step.m_pText = node->m_pValue;
    else
      step.m_value = *node->m_pValue;
    m_steps.push_back(step);
    Push(1);
    return;
  }
  if ((type == EO_CALL || type == EO_CALL_NOARGS) && node->m_pValue) {
    // A call with arguments gets its result slot under them, where the
    // result stays, so it is never copied down.
    const bool reserve = type == EO_CALL && node->m_pRight;
    const EvExprNode* only = reserve && !node->m_pRight->m_pRight ? node->m_pRight->m_pLeft : nullptr;
    EvExprManager::ExprCall* const call = CallOf(node->m_pValue->m_uId);
    if (only && IsPlainConst(only) && call && depth + 1 <= MAX_EMIT_DEPTH) {
      // The common call with one constant argument, as one step: the slots
      // and values are those of the three steps it stands for.
      EvExprStep step = MakeStep(STEP_CALL1_CONST);
      step.m_count = 1;
      step.m_id = node->m_pValue->m_uId;
      step.m_pCall = call;
      step.m_value = *only->m_pValue;
      m_steps.push_back(step);
      Push(2);
      m_depth -= 1;
      return;
    }
    if (reserve) {
      m_steps.push_back(MakeStep(STEP_RESERVE));
      Push(1);
    }
    // A registered call of two arguments whose second is a constant without
    // text writes that constant itself (iMax(x, 1), iMin(x, 100)).
    const EvExprNode* second = reserve && node->m_pRight->m_pRight && !node->m_pRight->m_pRight->m_pRight
                                   ? node->m_pRight->m_pRight->m_pLeft
                                   : nullptr;
    if (!call || !IsPlainConst(second) || depth + 1 > MAX_EMIT_DEPTH) second = nullptr;
    int count = 0;
    for (const EvExprNode* a = type == EO_CALL ? node->m_pRight : nullptr; a; a = a->m_pRight) {
      if (count >= MAX_ARGS) {
        // The walk gives up at the first argument past the limit.
        m_steps.push_back(MakeStep(STEP_DATA_ERROR));
        Push(1);
        break;
      }
      if (count == 1 && second)
        Push(1);  // its slot, written by the call's step
      else
        Emit(a->m_pLeft, depth + 1);
      ++count;
    }
    // A call without a registered one goes the long way, so that the others
    // need not ask.
    EvExprStep step = MakeStep(!call       ? STEP_OTHER_CALL
                               : !reserve  ? STEP_CALL0
                               : second    ? STEP_CALL2_CONST
                               : count == 2 ? STEP_CALL2
                                            : STEP_CALL);
    if (second) step.m_value = *second->m_pValue;
    step.m_count = static_cast<uint8_t>(count);
    step.m_id = node->m_pValue->m_uId;
    step.m_pCall = call;
    m_steps.push_back(step);
    if (reserve)
      m_depth -= count;
    else
      Push(1);
    return;
  }
  if (type >= 0 && IsUnary(type)) {
    Emit(node->m_pLeft, depth + 1);
    m_steps.push_back(MakeStep(type));
    return;
  }
  if (type >= 0 && IsBinary(type)) {
    const EvExprNode* left = node->m_pLeft;
    const EvExprNode* right = node->m_pRight;
    if (left && left->m_iType == EO_CALL_NOARGS && left->m_pValue && CallOf(left->m_pValue->m_uId) &&
        IsPlainConst(right) && right->m_pValue->m_iTag == ET_INTEGER &&
        !IsSpecialDivisor(type, right->m_pValue->m_i)) {
      // A call without arguments and an integer on its right, in one step;
      // a division by 0 or -1 is left to the plain steps, which know them.
      EvExprStep step = MakeStep(type + STEP_CALL0_INT_RIGHT);
      step.m_id = left->m_pValue->m_uId;
      step.m_pCall = CallOf(step.m_id);
      step.m_value = *right->m_pValue;
      m_steps.push_back(step);
      Push(1);
      return;
    }
    Emit(node->m_pLeft, depth + 1);
    if (IsPlainConst(node->m_pRight)) {
      const bool integer = node->m_pRight->m_pValue->m_iTag == ET_INTEGER;
      EvExprStep step = MakeStep(type + (integer ? STEP_INT_RIGHT : STEP_CONST_RIGHT));
      step.m_value = *node->m_pRight->m_pValue;
      if (integer && type == EO_DIV) step.m_reciprocal = DivisionReciprocal(step.m_value.m_i);
      m_steps.push_back(step);
      return;
    }
    Emit(node->m_pRight, depth + 1);
    m_steps.push_back(MakeStep(type));
    m_depth -= 1;
    return;
  }
  m_steps.push_back(MakeStep(STEP_DATA_ERROR));
  Push(1);
}

namespace {

// Adds one integer step with a constant right side to the operations of a
// run; false when it cannot join (an operator of another result, a zero
// divisor: the step alone gives the error).
bool AddIntOp(std::vector<EvExprIntOp>& ops, size_t first, int kind, int32_t constant, uint64_t reciprocal) {
  const uint32_t c = static_cast<uint32_t>(constant);
  EvExprIntOp* last = ops.size() > first && ops.back().m_kind == EvExprIntOp::AFFINE ? &ops.back() : nullptr;
  // Dividing by 1 or -1 is multiplying by it; the remainder is then 0.
  if (kind == EO_DIV && (constant == 1 || constant == -1)) kind = EO_MUL;
  if (kind == EO_MOD && (constant == 1 || constant == -1)) {
    kind = EO_MUL;
    constant = 0;
  }
  switch (kind) {
    case EO_ADD:
    case EO_SUB:
    case EO_MUL: {
      if (!last) {
        ops.push_back(EvExprIntOp{EvExprIntOp::AFFINE, 1, 0, 0});
        last = &ops.back();
      }
      const uint32_t k = static_cast<uint32_t>(constant);
      if (kind == EO_ADD) {
        last->m_add += k;
      } else if (kind == EO_SUB) {
        last->m_add -= k;
      } else {
        last->m_mul *= k;
        last->m_add *= k;
      }
      return true;
    }
    case EO_DIV:
    case EO_MOD:
      if (reciprocal == 0) return false;
      ops.push_back(EvExprIntOp{static_cast<uint8_t>(kind == EO_DIV ? EvExprIntOp::DIV : EvExprIntOp::MOD), 0, c,
                                reciprocal});
      return true;
    case EO_BITAND: ops.push_back(EvExprIntOp{EvExprIntOp::AND, 0, c, 0}); return true;
    case EO_BITOR: ops.push_back(EvExprIntOp{EvExprIntOp::OR, 0, c, 0}); return true;
    case EO_XOR: ops.push_back(EvExprIntOp{EvExprIntOp::XOR, 0, c, 0}); return true;
    default: return false;
  }
}

// The code of a fused run by the shape of its operations, from first to the
// end: one affine map; at most one affine map on each side of a division,
// made exactly AFFINE DIV AFFINE with maps that change nothing; or another.
int ChainShape(std::vector<EvExprIntOp>& ops, size_t first) {
  const size_t n = ops.size() - first;
  const EvExprIntOp* op = ops.data() + first;
  if (n == 1 && op[0].m_kind == EvExprIntOp::AFFINE) return EvExprCode::STEP_INT_AFFINE;
  size_t div = n;
  for (size_t k = 0; k < n; ++k) {
    if (op[k].m_kind == EvExprIntOp::DIV && div == n)
      div = k;
    else if (op[k].m_kind != EvExprIntOp::AFFINE)
      return EvExprCode::STEP_INT_CHAIN;
  }
  // Affine maps next to each other were folded, so one at most lies on each side.
  if (div == n || div > 1 || n - div > 2) return EvExprCode::STEP_INT_CHAIN;
  const EvExprIntOp identity{EvExprIntOp::AFFINE, 1, 0, 0};
  if (div == 0) ops.insert(ops.begin() + static_cast<std::ptrdiff_t>(first), identity);
  if (ops.size() - first == 2) ops.push_back(identity);
  return EvExprCode::STEP_INT_SCALE;
}

}  // namespace

namespace {

bool IsIntRight(int code) {
  return code >= EvExprCode::STEP_INT_RIGHT + EO_BITAND && code <= EvExprCode::STEP_INT_RIGHT + EO_OR;
}

bool IsAffineKind(int kind) { return kind == EO_MUL || kind == EO_ADD || kind == EO_SUB; }

// A run of one step after a call of two arguments, one affine map, is fused
// too: the call then goes straight on with it (see FuseCallAndRun).
bool RunOfOneAfter(int code, const EvExprStep& right) {
  return (code == EvExprCode::STEP_CALL2 || code == EvExprCode::STEP_CALL2_CONST) &&
         IsAffineKind(right.m_code - EvExprCode::STEP_INT_RIGHT);
}

// Whether a call without arguments that took an affine operator into its
// step is followed by a step the run of that operator would take in.
bool SplitsFromCall(const EvExprStep& call, const EvExprStep& next) {
  const int kind = call.m_code - EvExprCode::STEP_CALL0_INT_RIGHT;
  if (call.m_code < EvExprCode::STEP_CALL0_INT_RIGHT || call.m_code >= EvExprCode::STEP_INT_CHAIN ||
      !IsAffineKind(kind) || !IsIntRight(next.m_code))
    return false;
  const int following = next.m_code - EvExprCode::STEP_INT_RIGHT;
  return IsAffineKind(following) || (following == EO_DIV && next.m_reciprocal != 0);
}

}  // namespace

void EvExprCode::SplitCallAndRun() {
  bool any = false;
  for (size_t i = 0; i + 1 < m_steps.size() && !any; ++i) any = SplitsFromCall(m_steps[i], m_steps[i + 1]);
  if (!any) return;
  std::vector<EvExprStep> steps;
  steps.reserve(m_steps.size() + 4);
  for (size_t i = 0; i < m_steps.size(); ++i) {
    const EvExprStep& s = m_steps[i];
    if (i + 1 == m_steps.size() || !SplitsFromCall(s, m_steps[i + 1])) {
      steps.push_back(s);
      continue;
    }
    // The two steps the fused one stood for, as Emit makes them apart.
    EvExprStep call = MakeStep(STEP_CALL0);
    call.m_id = s.m_id;
    call.m_pCall = s.m_pCall;
    EvExprStep right = MakeStep(s.m_code - STEP_CALL0_INT_RIGHT + STEP_INT_RIGHT);
    right.m_value = s.m_value;
    steps.push_back(call);
    steps.push_back(right);
  }
  m_steps.swap(steps);
}

void EvExprCode::FuseCallAndRun() {
  for (size_t i = 0; i + 1 < m_steps.size(); ++i) {
    const int next = m_steps[i + 1].m_code;
    if (next != STEP_INT_AFFINE && next != STEP_INT_SCALE) continue;
    const int shape = next - STEP_INT_AFFINE;
    const int code = m_steps[i].m_code;
    if (code == STEP_CALL0)
      m_steps[i].m_code = static_cast<uint8_t>(STEP_CALL0_RUN + shape);
    else if (code == STEP_CALL1_CONST)
      m_steps[i].m_code = static_cast<uint8_t>(STEP_CALL1_RUN + shape);
    else if (code == STEP_CALL2)
      m_steps[i].m_code = static_cast<uint8_t>(STEP_CALL2_RUN + shape);
    else if (code == STEP_CALL2_CONST)
      m_steps[i].m_code = static_cast<uint8_t>(STEP_CALL2C_RUN + shape);
  }
}

void EvExprCode::FuseIntegerRuns() {
  // A run needs two integer steps in a row (or one after a call of two
  // arguments); most formulas have none, and are left as they are without
  // building them again.
  bool pair = false;
  for (size_t i = 0; i + 1 < m_steps.size() && !pair; ++i) {
    const int a = m_steps[i].m_code;
    const int b = m_steps[i + 1].m_code;
    pair = (a > STEP_INT_RIGHT && a < STEP_CALL0_INT_RIGHT && b > STEP_INT_RIGHT && b < STEP_CALL0_INT_RIGHT) ||
           (IsIntRight(b) && RunOfOneAfter(a, m_steps[i + 1]));
  }
  if (!pair) return;
  std::vector<EvExprStep> steps;
  steps.reserve(m_steps.size());
  size_t i = 0;
  while (i < m_steps.size()) {
    const size_t first = m_ops.size();
    size_t n = 0;
    while (i + n < m_steps.size() && n < 255) {
      const EvExprStep& s = m_steps[i + n];
      const int code = s.m_code;
      if (code <= STEP_INT_RIGHT || code >= STEP_CALL0_INT_RIGHT) break;
      const int kind = code - STEP_INT_RIGHT;
      const uint64_t reciprocal = kind == EO_MOD ? DivisionReciprocal(s.m_value.m_i) : s.m_reciprocal;
      if (!AddIntOp(m_ops, first, kind, s.m_value.m_i, kind == EO_DIV || kind == EO_MOD ? reciprocal : 0)) break;
      ++n;
    }
    if (n >= 2 || (n == 1 && !steps.empty() && RunOfOneAfter(steps.back().m_code, m_steps[i]) &&
                   m_ops.size() - first == 1 && m_ops[first].m_kind == EvExprIntOp::AFFINE)) {
      EvExprStep chain = MakeStep(ChainShape(m_ops, first));
      chain.m_count = static_cast<uint8_t>(n);
      chain.m_id = static_cast<uint32_t>(m_ops.size() - first);
      chain.m_reciprocal = first;   // made a pointer once the operations stay put
      steps.push_back(chain);
    } else {
      m_ops.resize(first);
      n = 1;
    }
    steps.insert(steps.end(), m_steps.begin() + static_cast<std::ptrdiff_t>(i),
                 m_steps.begin() + static_cast<std::ptrdiff_t>(i + n));
    i += n;
  }
  for (EvExprStep& s : steps)
    if (s.m_code >= STEP_INT_CHAIN && s.m_code <= STEP_INT_SCALE) s.m_pOps = m_ops.data() + s.m_reciprocal;
  m_steps.swap(steps);
}

void EvExprCode::FuseCallAndRight() {
  // After the runs are fused, an integer step right after such a call is
  // one of no run (a run starts with its own fused step).
  for (size_t i = 0; i + 1 < m_steps.size(); ++i) {
    const int next = m_steps[i + 1].m_code;
    if (m_steps[i].m_code == STEP_CALL1_CONST && next >= STEP_INT_RIGHT + EO_BITAND && next <= STEP_INT_RIGHT + EO_OR)
      m_steps[i].m_code = static_cast<uint8_t>(STEP_CALL1_INT_RIGHT + next - STEP_INT_RIGHT);
  }
}

void EvExprCode::FuseCallAndSum() {
  for (size_t i = 0; i + 1 < m_steps.size(); ++i) {
    const int code = m_steps[i].m_code;
    // The + or - follows the call's step, or the right side's own step
    // after a call with one constant argument.
    int kind;
    size_t sum;
    int add, sub;
    if (code >= STEP_CALL0_INT_RIGHT + EO_BITAND && code <= STEP_CALL0_INT_RIGHT + EO_SUB) {
      kind = code - STEP_CALL0_INT_RIGHT;
      sum = i + 1;
      add = STEP_CALL0_RIGHT_ADD;
      sub = STEP_CALL0_RIGHT_SUB;
    } else if (code >= STEP_CALL1_INT_RIGHT + EO_BITAND && code <= STEP_CALL1_INT_RIGHT + EO_SUB) {
      kind = code - STEP_CALL1_INT_RIGHT;
      sum = i + 2;
      add = STEP_CALL1_RIGHT_ADD;
      sub = STEP_CALL1_RIGHT_SUB;
    } else {
      continue;
    }
    if (sum >= m_steps.size()) continue;
    // The step's own short way knows the divisors that need care; the fused
    // one is made for the others (a call without arguments has none).
    const EvExprStep& right = m_steps[sum - 1];
    if (sum == i + 2 && ((kind == EO_DIV && right.m_reciprocal == 0) ||
                         (kind == EO_MOD && IsSpecialDivisor(kind, right.m_value.m_i))))
      continue;
    const int next = m_steps[sum].m_code;
    if (next == EO_ADD)
      m_steps[i].m_code = static_cast<uint8_t>(add + kind);
    else if (next == EO_SUB)
      m_steps[i].m_code = static_cast<uint8_t>(sub + kind);
  }
}

EvExprInst::~EvExprInst() { delete m_pCode; }

namespace {

// An integer result into a slot that holds an integer already (the operand
// it replaces): the tag stays as it is.
inline void SetOnInt(EvExprValue* out, int32_t i) { out->m_uRaw = static_cast<uint32_t>(i); }

// Two integers as ApplyBinary combines them, into out, which holds an
// integer (one of them); false leaves the case to it
// (a zero divisor, which fails there with its message).
template <int K>
inline bool IntBinary(int32_t x, int32_t y, EvExprValue* out) {
  const uint32_t ux = static_cast<uint32_t>(x);
  const uint32_t uy = static_cast<uint32_t>(y);
  switch (K) {
    case EO_BITAND: SetOnInt(out, x & y); return true;
    case EO_BITOR: SetOnInt(out, x | y); return true;
    case EO_XOR: SetOnInt(out, x ^ y); return true;
    case EO_MUL: SetOnInt(out, Wrap(ux * uy)); return true;
    case EO_ADD: SetOnInt(out, Wrap(ux + uy)); return true;
    case EO_SUB: SetOnInt(out, Wrap(ux - uy)); return true;
    case EO_DIV:
      if (y == 0) return false;
      SetOnInt(out, y == -1 ? Wrap(0u - ux) : x / y);
      return true;
    case EO_MOD:
      if (y == 0) return false;
      SetOnInt(out, y == -1 ? 0 : x % y);
      return true;
    case EO_LT: SetBool(out, x < y); return true;
    case EO_LE: SetBool(out, x <= y); return true;
    case EO_GT: SetBool(out, x > y); return true;
    case EO_GE: SetBool(out, x >= y); return true;
    case EO_EQ: SetBool(out, x == y); return true;
    case EO_NE: SetBool(out, x != y); return true;
    case EO_AND: SetBool(out, x != 0 && y != 0); return true;
    case EO_OR: SetBool(out, x != 0 || y != 0); return true;
    default: return false;
  }
}

// Whether integer operator K gives an integer (the others give a truth value).
constexpr bool IntResult(int k) { return k >= EO_BITAND && k <= EO_SUB; }

// IntBinary (out holding an integer) with a constant y that, for a division
// or remainder, is neither 0 nor -1 (the step was only made for such).
template <int K>
inline bool IntByConstant(int32_t x, int32_t y, EvExprValue* out) {
  if (K == EO_DIV) {
    SetOnInt(out, x / y);
    return true;
  }
  if (K == EO_MOD) {
    SetOnInt(out, x % y);
    return true;
  }
  return IntBinary<K>(x, y, out);
}

// x / y truncated, for a divisor y of magnitude 2 or more with its
// reciprocal.
inline int32_t DivideByConstant(int32_t x, int32_t y, uint64_t reciprocal) {
  const uint32_t magnitude = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  const uint32_t q = static_cast<uint32_t>((static_cast<unsigned __int128>(reciprocal) * magnitude) >> 64);
  return (x < 0) != (y < 0) ? Wrap(0u - q) : static_cast<int32_t>(q);
}

// An integer step with the constant on its right: a division by a constant
// with a reciprocal multiplies (the same truncated quotient), any other
// operator goes as IntBinary.
template <int K>
inline bool IntRight(int32_t x, const EvExprStep& step, EvExprValue* out) {
  if (K == EO_DIV && step.m_reciprocal != 0) {
    SetOnInt(out, DivideByConstant(x, step.m_value.m_i, step.m_reciprocal));
    return true;
  }
  return IntBinary<K>(x, step.m_value.m_i, out);
}

// Integer operator K (BITAND to SUB) on x and a constant y, where a
// division's or remainder's divisor is neither 0 nor -1.
template <int K>
inline int32_t IntOfConstant(int32_t x, int32_t y) {
  const uint32_t ux = static_cast<uint32_t>(x);
  const uint32_t uy = static_cast<uint32_t>(y);
  static_assert(IntResult(K), "an operator of an integer result");
  switch (K) {
    case EO_BITAND: return x & y;
    case EO_BITOR: return x | y;
    case EO_XOR: return x ^ y;
    case EO_MUL: return Wrap(ux * uy);
    case EO_DIV: return x / y;
    case EO_MOD: return x % y;
    case EO_ADD: return Wrap(ux + uy);
    default: return Wrap(ux - uy);
  }
}

// IntOfConstant with the constant of an integer step on the right, whose
// division has its reciprocal (see EvExprCode::FuseCallAndSum).
template <int K>
inline int32_t IntOfRight(int32_t x, const EvExprStep& step) {
  if (K == EO_DIV) return DivideByConstant(x, step.m_value.m_i, step.m_reciprocal);
  return IntOfConstant<K>(x, step.m_value.m_i);
}

// The operations of a fused run, on one integer; affine maps and divisions
// are asked about first, as formulas mostly scale by percentages.
inline uint32_t RunIntOps(uint32_t x, const EvExprIntOp* op, uint32_t count) {
  for (const EvExprIntOp* end = op + count; op != end; ++op) {
    const int kind = op->m_kind;
    if (kind == EvExprIntOp::AFFINE) {
      x = x * op->m_mul + op->m_add;
    } else if (kind == EvExprIntOp::DIV) {
      x = static_cast<uint32_t>(
          DivideByConstant(static_cast<int32_t>(x), static_cast<int32_t>(op->m_add), op->m_reciprocal));
    } else if (kind == EvExprIntOp::MOD) {
      // x - (x / y) * y, which is C's remainder.
      const int32_t y = static_cast<int32_t>(op->m_add);
      const int32_t q = DivideByConstant(static_cast<int32_t>(x), y, op->m_reciprocal);
      x -= static_cast<uint32_t>(q) * static_cast<uint32_t>(y);
    } else if (kind == EvExprIntOp::AND) {
      x &= op->m_add;
    } else if (kind == EvExprIntOp::OR) {
      x |= op->m_add;
    } else {
      x ^= op->m_add;
    }
  }
  return x;
}

}  // namespace

const EvExprCode& EvExprAnalyserInst::CodeOf(EvExprInst* inst) {
  if (!inst->m_pCode || inst->m_pCode->Root() != inst->m_pRoot) {
    // A compiled instance's own flat form stays in its item, unused; a
    // shared one stays with the shared instance.
    if (!BorrowsCode(inst)) delete inst->m_pCode;
    inst->m_pCode = nullptr;
    inst->m_pCode = new EvExprCode(inst->m_pRoot, m_calls, StepEntries());
  }
  return *inst->m_pCode;
}

const void* const* EvExprAnalyserInst::StepEntries() {
  static const void* const* const entries = [this] {
    const void* const* table = nullptr;
    Run(nullptr, nullptr, reinterpret_cast<EvExprValue*>(&table));
    return table;
  }();
  return entries;
}

bool EvExprAnalyserInst::RunUnary(int kind, EvExprValue* a) {
  EvExprValue r{};
  if (ApplyUnary(kind, *a, &r) != OP_OK) {
    SetMessage("操作符 '%s' 不能应用在 '%s' 的操作中", kKindText[kind], TagName(a->m_iTag));
    ReleaseValue(&r);
    return false;
  }
  ReleaseValue(a);
  *a = r;
  return true;
}

bool EvExprAnalyserInst::RunBinary(int kind, EvExprValue* a, const EvExprValue& b) {
  EvExprValue r{};
  const OpResult res = ApplyBinary(kind, *a, b, &r);
  if (res != OP_OK) {
    if (res == OP_DIV_ZERO)
      SetMessage("除零错误");
    else
      SetMessage("操作符 '%s' 不能应用在 '%s' 和 '%s' 的操作中", kKindText[kind], TagName(a->m_iTag),
                 TagName(b.m_iTag));
    ReleaseValue(&r);
    return false;
  }
  ReleaseValue(a);
  *a = r;
  return true;
}

// A call by an unresolved name, or by an id no call had when the steps were
// made.
bool EvExprAnalyserInst::RunOtherCall(EvExprInst* inst, uint32_t id, int count, EvExprValue** args,
                                      EvExprValue* result) {
  if (id & EXPR_UNRESOLVED_BIT) return m_pOwner->OnUnknownCall(GetCallName(id), count, args, result);
  return id < m_calls.size() && m_calls[id]->OnCall(inst, count, args, result);
}

void EvExprAnalyserInst::CallFailed(const EvExprStep& step, EvExprValue* result) {
  ReleaseValue(result);
  SetMessage("执行'%s'错误", GetCallName(step.m_id));
}

// The common call without arguments: its result goes to `result`, on top of
// the stack. False, with the message set and nothing left there, on failure.
inline bool EvExprAnalyserInst::RunCall0(EvExprInst* inst, const EvExprStep& step, EvExprValue* result) {
  EvExprValue* none[1];
  SetBool(result, false);
  const bool ok = step.m_pCall->OnCall(inst, 0, none, result);
  if (ok) return true;
  CallFailed(step, result);
  return false;
}

// The call with one constant argument: the result slot on top, the
// argument over it, as reserve, constant and call would leave them. False,
// with the message set and nothing left there, on failure.
// Inlined into each step that makes the call.
inline __attribute__((always_inline)) bool EvExprAnalyserInst::RunCall1Const(
    EvExprInst* inst, const EvExprStep& step, EvExprValue* top) {
  EvExprValue* result = top;
  EvExprValue* arg = top + 1;
  *arg = step.m_value;
  EvExprValue* pointers[1] = {arg};
  SetBool(result, false);
  const bool ok = step.m_pCall->OnCall(inst, 1, pointers, result);
  // The slot is above the stack from here on: only a text the call put
  // there needs letting go. Success is asked about first, so that nothing
  // needs keeping over the release.
  if (__builtin_expect(ok, 1)) {
    if (HasText(arg->m_iTag)) ReleaseText(arg->m_pText);
    return true;
  }
  if (HasText(arg->m_iTag)) ReleaseText(arg->m_pText);
  CallFailed(step, result);
  return false;
}

EvExprValue* EvExprAnalyserInst::Run(EvExprInst* inst, const EvExprStep* step, EvExprValue* stack) {
  // Each step jumps straight to the next one's code (threaded dispatch: an
  // indirect jump at the end of every step's code, which predicts far better
  // than one shared switch). Codes with no step lead to the data error.
#define EV_X &&data_error
#define EV_B(K) &&binary_##K
#define EV_R(K) &&right_##K
#define EV_I(K) &&int_right_##K
#define EV_C(K) &&call0_int_right_##K
#define EV_K(K) &&call1_int_right_##K
  // Each code's entry, then (from STEP_LIMIT on) where its work starts when
  // the value on top is known to be an integer: the step before made it so
  // on its short way, and the check it opens with is passed over.
#define EV_S(J, K) &&J##_##K
#define EV_SUMS_OF(J) EV_S(J, 5), EV_S(J, 6), EV_S(J, 7), EV_S(J, 8), EV_S(J, 9), EV_S(J, 10), EV_S(J, 11), EV_S(J, 12)
#define EV_SUMS EV_SUMS_OF(call0_add), EV_SUMS_OF(call0_sub), EV_SUMS_OF(call1_add), EV_SUMS_OF(call1_sub)
#define EV_BK(K) &&binary_known_##K
#define EV_IK(K) &&int_right_known_##K
  static const void* const kTable[2 * EvExprCode::STEP_LIMIT] = {
      &&end, EV_X, &&not_op, &&neg_op, &&bitnot_op, EV_B(5), EV_B(6), EV_B(7),
      EV_B(8), EV_B(9), EV_B(10), EV_B(11), EV_B(12), EV_B(13), EV_B(14), EV_B(15),
      EV_B(16), EV_B(17), EV_B(18), EV_B(19), EV_B(20), EV_X, EV_X, &&constant,
      &&call1_const, &&other_call, &&call2, &&text, &&call, EV_X, &&reserve, &&call0,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_R(5), EV_R(6), EV_R(7),
      EV_R(8), EV_R(9), EV_R(10), EV_R(11), EV_R(12), EV_R(13), EV_R(14), EV_R(15),
      EV_R(16), EV_R(17), EV_R(18), EV_R(19), EV_R(20), EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_I(5), EV_I(6), EV_I(7),
      EV_I(8), EV_I(9), EV_I(10), EV_I(11), EV_I(12), EV_I(13), EV_I(14), EV_I(15),
      EV_I(16), EV_I(17), EV_I(18), EV_I(19), EV_I(20), EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_C(5), EV_C(6), EV_C(7),
      EV_C(8), EV_C(9), EV_C(10), EV_C(11), EV_C(12), EV_C(13), EV_C(14), EV_C(15),
      EV_C(16), EV_C(17), EV_C(18), EV_C(19), EV_C(20), EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X,
      &&int_chain, &&int_affine, &&int_scale, EV_X, &&call2_const, EV_X, EV_X, EV_X,
      &&call0_affine, &&call0_scale, EV_X, EV_X, &&call1_affine, &&call1_scale, EV_X, EV_X,
      &&call2_affine, &&call2_scale, EV_X, EV_X, &&call2c_affine, &&call2c_scale, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_K(5), EV_K(6), EV_K(7),
      EV_K(8), EV_K(9), EV_K(10), EV_K(11), EV_K(12), EV_K(13), EV_K(14), EV_K(15),
      EV_K(16), EV_K(17), EV_K(18), EV_K(19), EV_K(20), EV_SUMS,
      // Known integer on top:
      &&end, EV_X, &&not_known, &&neg_known, &&bitnot_known, EV_BK(5), EV_BK(6), EV_BK(7),
      EV_BK(8), EV_BK(9), EV_BK(10), EV_BK(11), EV_BK(12), EV_BK(13), EV_BK(14), EV_BK(15),
      EV_BK(16), EV_BK(17), EV_BK(18), EV_BK(19), EV_BK(20), EV_X, EV_X, &&constant,
      &&call1_const, &&other_call, &&call2, &&text, &&call, EV_X, &&reserve, &&call0,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_R(5), EV_R(6), EV_R(7),
      EV_R(8), EV_R(9), EV_R(10), EV_R(11), EV_R(12), EV_R(13), EV_R(14), EV_R(15),
      EV_R(16), EV_R(17), EV_R(18), EV_R(19), EV_R(20), EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_IK(5), EV_IK(6), EV_IK(7),
      EV_IK(8), EV_IK(9), EV_IK(10), EV_IK(11), EV_IK(12), EV_IK(13), EV_IK(14), EV_IK(15),
      EV_IK(16), EV_IK(17), EV_IK(18), EV_IK(19), EV_IK(20), EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_C(5), EV_C(6), EV_C(7),
      EV_C(8), EV_C(9), EV_C(10), EV_C(11), EV_C(12), EV_C(13), EV_C(14), EV_C(15),
      EV_C(16), EV_C(17), EV_C(18), EV_C(19), EV_C(20), EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X,
      &&int_chain_known, &&int_affine_known, &&int_scale_known, EV_X, &&call2_const, EV_X, EV_X, EV_X,
      &&call0_affine, &&call0_scale, EV_X, EV_X, &&call1_affine, &&call1_scale, EV_X, EV_X,
      &&call2_affine, &&call2_scale, EV_X, EV_X, &&call2c_affine, &&call2c_scale, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X, EV_X,
      EV_X, EV_X, EV_X, EV_X, EV_X, EV_K(5), EV_K(6), EV_K(7),
      EV_K(8), EV_K(9), EV_K(10), EV_K(11), EV_K(12), EV_K(13), EV_K(14), EV_K(15),
      EV_K(16), EV_K(17), EV_K(18), EV_K(19), EV_K(20), EV_SUMS};
#undef EV_BK
#undef EV_IK
#undef EV_S
#undef EV_SUMS_OF
#undef EV_SUMS
#undef EV_X
#undef EV_B
#undef EV_R
#undef EV_I
#undef EV_C
#undef EV_K
  static_assert(EO_NOT == 2 && EO_NEG == 3 && EO_BITNOT == 4 && EO_BITAND == 5 && EO_OR == 20 &&
                    EvExprCode::STEP_CONST == 23 && EvExprCode::STEP_CALL1_CONST == 24 &&
                    EvExprCode::STEP_OTHER_CALL == 25 && EvExprCode::STEP_CALL2 == 26 &&
                    EvExprCode::STEP_TEXT == 27 &&
                    EvExprCode::STEP_CALL == 28 && EvExprCode::STEP_RESERVE == 30 &&
                    EvExprCode::STEP_CALL0 == 31 && EvExprCode::STEP_CONST_RIGHT == 32 &&
                    EvExprCode::STEP_INT_RIGHT == 64 && EvExprCode::STEP_CALL0_INT_RIGHT == 96 &&
                    EvExprCode::STEP_INT_CHAIN == 128 && EvExprCode::STEP_INT_SCALE == 130 &&
                    EvExprCode::STEP_CALL2_CONST == 132 && EvExprCode::STEP_CALL0_RUN == 136 &&
                    EvExprCode::STEP_CALL1_RUN == 140 && EvExprCode::STEP_CALL2_RUN == 144 &&
                    EvExprCode::STEP_CALL2C_RUN == 148 &&
                    EvExprCode::STEP_CALL1_INT_RIGHT == 160 && EvExprCode::STEP_CALL0_RIGHT_ADD == 176 &&
                    EvExprCode::STEP_CALL0_RIGHT_SUB == 184 && EvExprCode::STEP_CALL1_RIGHT_ADD == 192 &&
                    EvExprCode::STEP_CALL1_RIGHT_SUB == 200 && EvExprCode::STEP_LIMIT == 213,
                "the table lists the codes in this order");
#define EV_NEXT goto*(++step)->m_pEntry
// After a step that left an integer on top on its short way.
#define EV_NEXT_INT goto*(++step)->m_pIntEntry
// After the short way of operator K: an integer, or a truth value.
#define EV_NEXT_OF(K)                             \
  do {                                            \
    if (IntResult(K)) goto*(++step)->m_pIntEntry; \
    goto*(++step)->m_pEntry;                      \
  } while (0)

  EvExprValue local[LOCAL_STACK];
  EvExprValue* top = local;   // the first free slot
  // The common case, Run's own stack, asks one question.
  if (__builtin_expect(stack != nullptr, 0)) {
    if (!step) {
      *reinterpret_cast<const void* const**>(stack) = kTable;
      return nullptr;
    }
    top = stack;
  }
  // Only a failure needs the bottom again: kept in memory, it leaves the
  // registers to what every call reads.
  EvExprValue* volatile bottom = top;
  goto* step->m_pEntry;

end:
  // The result, the one value left, moves over, its text with it.
  if (HasText(m_result.m_iTag)) ReleaseText(m_result.m_pText);
  CopyValue(&m_result, top[-1]);
  return &m_result;
constant:
  *top++ = step->m_value;
  EV_NEXT;
text:
  // Each evaluation gets a text of its own, as calls may change theirs.
  top->m_iTag = step->m_pText->m_iTag;
  top->m_uRaw = 0;
  top->m_pText = NewText(step->m_pText->GetText());
  ++top;
  EV_NEXT;
reserve:
  // Only the tag matters until the call writes the slot.
  top->m_iTag = ET_NONE;
  ++top;
  EV_NEXT;
call: {
  // The arguments sit in top[-count..0) over their reserved result slot
  // (a call with arguments has one at least). Nothing but the step and the
  // stack top is held over the call: the rest is read again after it.
  bool ok;
  {
    const int count = step->m_count;
    EvExprValue* args = top - count;
    // Most calls take one or two: those two pointers are written whatever
    // the count (the room is there), the rest one by one.
    EvExprValue* pointers[MAX_ARGS];
    pointers[0] = args;
    pointers[1] = args + 1;
    for (int i = 2; i < count; ++i) pointers[i] = args + i;
    SetBool(args - 1, false);
    ok = step->m_pCall->OnCall(inst, count, pointers, args - 1);
  }
  // The argument slots are above the stack from here on: only the texts in
  // them need letting go.
  const int count = step->m_count;
  EvExprValue* args = top - count;
  if (HasText(args[0].m_iTag)) ReleaseText(args[0].m_pText);
  if (count > 1) {
    if (HasText(args[1].m_iTag)) ReleaseText(args[1].m_pText);
    for (int i = 2; i < count; ++i)
      if (HasText(args[i].m_iTag)) ReleaseText(args[i].m_pText);
  }
  top = args;
  if (!ok) {
    CallFailed(*step, args - 1);
    --top;
    goto fail;
  }
  EV_NEXT;
}
// The call step for the common count, two: the same work with the count
// known, so without loops. Its result is on top after it.
#define EV_CALL2                                                  \
  do {                                                            \
    bool ok;                                                      \
    {                                                             \
      EvExprValue* pointers[2] = {top - 2, top - 1};              \
      SetBool(top - 3, false);                                    \
      ok = step->m_pCall->OnCall(inst, 2, pointers, top - 3);     \
    }                                                             \
    if (HasText(top[-2].m_iTag)) ReleaseText(top[-2].m_pText);    \
    if (HasText(top[-1].m_iTag)) ReleaseText(top[-1].m_pText);    \
    top -= 2;                                                     \
    if (!ok) {                                                    \
      CallFailed(*step, top - 1);                                 \
      --top;                                                      \
      goto fail;                                                  \
    }                                                             \
  } while (0)
call2:
  EV_CALL2;
  EV_NEXT;
call2_const:
  *top++ = step->m_value;
  EV_CALL2;
  EV_NEXT;
other_call: {
  // The arguments over their reserved result slot, or the result on top
  // for a call without arguments.
  const int count = step->m_count;
  EvExprValue* args = top - count;
  EvExprValue* result = count > 0 ? args - 1 : top;
  EvExprValue* pointers[MAX_ARGS];
  for (int i = 0; i < count; ++i) pointers[i] = args + i;
  SetBool(result, false);
  const bool ok = RunOtherCall(inst, step->m_id, count, pointers, result);
  for (int i = 0; i < count; ++i) ReleaseValue(args + i);
  top = result;
  if (!ok) {
    CallFailed(*step, result);
    goto fail;
  }
  ++top;
  EV_NEXT;
}
call1_const:
  if (!RunCall1Const(inst, *step, top)) goto fail;
  ++top;
  EV_NEXT;
// The work of a fused run on the integer on top; the step after goes next.
#define EV_RUN_DONE                                                   \
  do {                                                                \
    step = reinterpret_cast<const EvExprStep*>(step->m_value.m_uRaw); \
    goto* step->m_pIntEntry;                                          \
  } while (0)
#define EV_AFFINE_WORK                                                                                         \
  do {                                                                                                         \
    SetOnInt(top - 1, Wrap(static_cast<uint32_t>(top[-1].m_i) * step->m_pOps->m_mul + step->m_pOps->m_add)); \
    EV_RUN_DONE;                                                                                  \
  } while (0)
#define EV_SCALE_WORK                                                                                        \
  do {                                                                                                       \
    const EvExprIntOp* op = step->m_pOps;                                                                    \
    const uint32_t x = static_cast<uint32_t>(top[-1].m_i) * op[0].m_mul + op[0].m_add;                       \
    const int32_t q = DivideByConstant(Wrap(x), static_cast<int32_t>(op[1].m_add), op[1].m_reciprocal);     \
    SetOnInt(top - 1, Wrap(static_cast<uint32_t>(q) * op[2].m_mul + op[2].m_add));                          \
    EV_RUN_DONE;                                                                                \
  } while (0)
int_chain:
  // Anything but an integer runs the steps of the run one by one.
  if (top[-1].m_iTag != ET_INTEGER) EV_NEXT;
int_chain_known:
  SetOnInt(top - 1, Wrap(RunIntOps(static_cast<uint32_t>(top[-1].m_i), step->m_pOps, step->m_id)));
  EV_RUN_DONE;
int_affine:
  if (top[-1].m_iTag != ET_INTEGER) EV_NEXT;
int_affine_known:
  EV_AFFINE_WORK;
int_scale:
  if (top[-1].m_iTag != ET_INTEGER) EV_NEXT;
int_scale_known:
  EV_SCALE_WORK;
call0:
  if (!RunCall0(inst, *step, top)) goto fail;
  ++top;
  EV_NEXT;
// A call and the fused run after it: an integer result goes on with the
// run's work at once, anything else to the run's step, which takes its
// steps one by one.
#define EV_CALL_RUN(CALL, NAME, WORK) \
  NAME:                               \
    CALL;                             \
    if (top[-1].m_iTag != ET_INTEGER) EV_NEXT; \
    ++step;                           \
    WORK;
#define EV_CALL0                                    \
  do {                                              \
    if (!RunCall0(inst, *step, top)) goto fail;     \
    ++top;                                          \
  } while (0)
#define EV_CALL1                                         \
  do {                                                   \
    if (!RunCall1Const(inst, *step, top)) goto fail;     \
    ++top;                                               \
  } while (0)
  EV_CALL_RUN(EV_CALL0, call0_affine, EV_AFFINE_WORK)
  EV_CALL_RUN(EV_CALL0, call0_scale, EV_SCALE_WORK)
  EV_CALL_RUN(EV_CALL1, call1_affine, EV_AFFINE_WORK)
  EV_CALL_RUN(EV_CALL1, call1_scale, EV_SCALE_WORK)
  EV_CALL_RUN(EV_CALL2, call2_affine, EV_AFFINE_WORK)
  EV_CALL_RUN(EV_CALL2, call2_scale, EV_SCALE_WORK)
#define EV_CALL2C                  \
  do {                             \
    *top++ = step->m_value;        \
    EV_CALL2;                      \
  } while (0)
  EV_CALL_RUN(EV_CALL2C, call2c_affine, EV_AFFINE_WORK)
  EV_CALL_RUN(EV_CALL2C, call2c_scale, EV_SCALE_WORK)
#undef EV_CALL2C
#undef EV_CALL_RUN
#undef EV_RUN_DONE
#undef EV_AFFINE_WORK
#undef EV_SCALE_WORK
#undef EV_CALL0
#undef EV_CALL1
#undef EV_CALL2
data_error:
  SetMessage("数据错");
  goto fail;
not_op:
  if (top[-1].m_iTag != ET_INTEGER) goto not_other;
not_known:
  SetBool(top - 1, top[-1].m_i == 0);
  EV_NEXT;
not_other:
  if (!RunUnary(EO_NOT, top - 1)) goto fail;
  EV_NEXT;
neg_op:
  if (top[-1].m_iTag != ET_INTEGER) goto neg_other;
neg_known:
  SetOnInt(top - 1, Wrap(0u - static_cast<uint32_t>(top[-1].m_i)));
  EV_NEXT_INT;
neg_other:
  if (!RunUnary(EO_NEG, top - 1)) goto fail;
  EV_NEXT;
bitnot_op:
  if (top[-1].m_iTag != ET_INTEGER) goto bitnot_other;
bitnot_known:
  SetOnInt(top - 1, ~top[-1].m_i);
  EV_NEXT_INT;
bitnot_other:
  if (!RunUnary(EO_BITNOT, top - 1)) goto fail;
  EV_NEXT;

// Both sides on the stack, or the right one a constant of the step; two
// integers take the short way.
#define EV_EXPR_BINARY_STEPS(K)                                                                       \
  binary_##K:                                                                                         \
    if (top[-1].m_iTag != ET_INTEGER) goto binary_other_##K;                                          \
  binary_known_##K:                                                                                   \
    if (top[-2].m_iTag == ET_INTEGER && IntBinary<K>(top[-2].m_i, top[-1].m_i, top - 2)) {            \
      --top;                                                                                          \
      EV_NEXT_OF(K);                                                                                  \
    }                                                                                                 \
  binary_other_##K:                                                                                   \
    if (!RunBinary(K, top - 2, top[-1])) goto fail;                                                   \
    ReleaseValue(top - 1);                                                                            \
    --top;                                                                                            \
    EV_NEXT;                                                                                          \
  right_##K : {                                                                                       \
    EvExprValue* a = top - 1;                                                                         \
    const EvExprValue& b = step->m_value;                                                             \
    if (!(a->m_iTag == ET_INTEGER && b.m_iTag == ET_INTEGER && IntBinary<K>(a->m_i, b.m_i, a)) &&     \
        !RunBinary(K, a, b))                                                                          \
      goto fail;                                                                                      \
    EV_NEXT;                                                                                          \
  }                                                                                                   \
  int_right_##K:                                                                                      \
    if (top[-1].m_iTag != ET_INTEGER) goto int_right_other_##K;                                       \
  int_right_known_##K:                                                                                \
    if (IntRight<K>(top[-1].m_i, *step, top - 1)) EV_NEXT_OF(K);                                      \
  int_right_other_##K:                                                                                \
    if (!RunBinary(K, top - 1, step->m_value)) goto fail;                                             \
    EV_NEXT;                                                                                          \
  call1_int_right_##K:                                                                                \
    if (!RunCall1Const(inst, *step, top)) goto fail;                                                  \
    ++top;                                                                                            \
  call1_int_right_called_##K: /* the fused sums go on here */                                         \
    __attribute__((unused));                                                                          \
  {                                                                                                   \
    EvExprValue* a = top - 1;                                                                         \
    ++step; /* the right side's own step */                                                           \
    if (a->m_iTag == ET_INTEGER && IntRight<K>(a->m_i, *step, a)) EV_NEXT_OF(K);                      \
    if (!RunBinary(K, a, step->m_value)) goto fail;                                                   \
    EV_NEXT;                                                                                          \
  }                                                                                                   \
  call0_int_right_##K:                                                                                \
    if (!RunCall0(inst, *step, top)) goto fail;                                                       \
    ++top;                                                                                            \
  call0_int_right_called_##K: /* the fused sums go on here */                                         \
    __attribute__((unused));                                                                          \
  {                                                                                                   \
    EvExprValue* a = top - 1;                                                                         \
    if (a->m_iTag == ET_INTEGER && IntByConstant<K>(a->m_i, step->m_value.m_i, a)) EV_NEXT_OF(K);     \
    if (!RunBinary(K, a, step->m_value)) goto fail;                                                   \
    EV_NEXT;                                                                                          \
  }

  EV_EXPR_BINARY_STEPS(5)
  EV_EXPR_BINARY_STEPS(6)
  EV_EXPR_BINARY_STEPS(7)
  EV_EXPR_BINARY_STEPS(8)
  EV_EXPR_BINARY_STEPS(9)
  EV_EXPR_BINARY_STEPS(10)
  EV_EXPR_BINARY_STEPS(11)
  EV_EXPR_BINARY_STEPS(12)
  EV_EXPR_BINARY_STEPS(13)
  EV_EXPR_BINARY_STEPS(14)
  EV_EXPR_BINARY_STEPS(15)
  EV_EXPR_BINARY_STEPS(16)
  EV_EXPR_BINARY_STEPS(17)
  EV_EXPR_BINARY_STEPS(18)
  EV_EXPR_BINARY_STEPS(19)
  EV_EXPR_BINARY_STEPS(20)
#undef EV_EXPR_BINARY_STEPS

// A call with an integer right side and the + or - it is the right side of
// (see STEP_CALL0_RIGHT_ADD): with integers on both sides, the sum is made
// here and the step of the + or - passed over; anything else goes on as the
// call's own step would after the call.
#define EV_EXPR_SUM_STEP(NAME, K, CALL, RIGHT, AFTER, OP, SKIP)                                       \
  NAME##_##K:                                                                                         \
    CALL;                                                                                             \
    if (top->m_iTag != ET_INTEGER || top[-1].m_iTag != ET_INTEGER) {                                  \
      ++top;                                                                                          \
      goto AFTER##_##K;                                                                               \
    }                                                                                                 \
    SetOnInt(top - 1, Wrap(static_cast<uint32_t>(top[-1].m_i) OP static_cast<uint32_t>(RIGHT)));     \
    step += SKIP;                                                                                     \
    goto* step->m_pIntEntry;
#define EV_CALL0_STEP \
  if (!RunCall0(inst, *step, top)) goto fail
#define EV_CALL1_STEP \
  if (!RunCall1Const(inst, *step, top)) goto fail
#define EV_EXPR_SUM_STEPS(K)                                                                                \
  EV_EXPR_SUM_STEP(call0_add, K, EV_CALL0_STEP, IntOfConstant<K>(top->m_i, step->m_value.m_i),             \
                   call0_int_right_called, +, 2)                                                            \
  EV_EXPR_SUM_STEP(call0_sub, K, EV_CALL0_STEP, IntOfConstant<K>(top->m_i, step->m_value.m_i),             \
                   call0_int_right_called, -, 2)                                                            \
  EV_EXPR_SUM_STEP(call1_add, K, EV_CALL1_STEP, IntOfRight<K>(top->m_i, step[1]), call1_int_right_called, +, 3) \
  EV_EXPR_SUM_STEP(call1_sub, K, EV_CALL1_STEP, IntOfRight<K>(top->m_i, step[1]), call1_int_right_called, -, 3)
  EV_EXPR_SUM_STEPS(5)
  EV_EXPR_SUM_STEPS(6)
  EV_EXPR_SUM_STEPS(7)
  EV_EXPR_SUM_STEPS(8)
  EV_EXPR_SUM_STEPS(9)
  EV_EXPR_SUM_STEPS(10)
  EV_EXPR_SUM_STEPS(11)
  EV_EXPR_SUM_STEPS(12)
#undef EV_EXPR_SUM_STEPS
#undef EV_EXPR_SUM_STEP
#undef EV_CALL0_STEP
#undef EV_CALL1_STEP
#undef EV_NEXT
#undef EV_NEXT_INT
#undef EV_NEXT_OF

fail:
  for (EvExprValue* v = bottom; v < top; ++v) ReleaseValue(v);
  return nullptr;
}

EvExprValue* EvExprAnalyserInst::Evaluate(EvExprInst* inst, uintptr_t context) {
  inst->m_context = context;
  // Steps are only ever made from a tree, so steps of the instance's root
  // mean it has one; their local root says they fit Run's own stack too.
  const EvExprCode* code = inst->m_pCode;
  if (code && code->LocalRoot() == inst->m_pRoot) return Run(inst, code->Steps(), nullptr);
  return EvaluateOther(inst);
}

}  // namespace ev_expr

// Here, beside the analyser's evaluation, so that the two are one call: every
// game formula comes this way.
ev_expr::EvExprValue* EvExprManager::Evaluate(ev_expr::EvExprInst* inst, uintptr_t context) {
  return inst && inst->m_pAnalyser ? inst->m_pAnalyser->Evaluate(inst, context) : nullptr;
}

namespace ev_expr {

// Without a tree, without steps of the current one, or deeper than the
// machine-stack one; a constant held in place.
EvExprValue* EvExprAnalyserInst::EvaluateOther(EvExprInst* inst) {
  if (inst->m_uHolders == EvExprConstInst::MARK && EvExprConstInst::Of(inst)->ReadsOwnTree()) {
    // What the one step of its tree would give.
    if (HasText(m_result.m_iTag)) ReleaseText(m_result.m_pText);
    CopyValue(&m_result, EvExprConstInst::Of(inst)->m_value);
    return &m_result;
  }
  if (!inst->m_pRoot) {
    SetMessage("数据错");
    return nullptr;
  }
  const EvExprCode& code = CodeOf(inst);
  if (code.StackSize() <= LOCAL_STACK) return Run(inst, code.Steps(), nullptr);
  const size_t size = static_cast<size_t>(code.StackSize());
  std::vector<EvExprValue> stack(size);
  return Run(inst, code.Steps(), stack.data());
}

// ---- rendering -------------------------------------------------------------------------

bool EvExprAnalyserInst::Append(char* buffer, int size, int& len, const char* text) {
  size_t n = strlen(text);
  if (static_cast<size_t>(len) + n + 1 > static_cast<size_t>(size)) return false;
  memcpy(buffer + len, text, n + 1);
  len += static_cast<int>(n);
  return true;
}

bool EvExprAnalyserInst::Render(EvExprInst* inst, EvExprNode* node, char* buffer, int size, int& len) {
  const int type = node->m_iType;
  if (IsUnary(type)) {
    return Append(buffer, size, len, m_pOwner->GetOperatorName(eExprOP_BinOP_map[type])) &&
           Render(inst, node->m_pLeft, buffer, size, len);
  }
  if (type >= EO_MUL && type <= EO_OR) {
    if (!Render(inst, node->m_pLeft, buffer, size, len)) return false;
    EvExprNode* left = node->m_pLeft;
    if (IsCallNode(left)) {
      uint32_t id = left->m_pValue->m_uId;
      EvExprManager::ExprCall* call =
          (id & EXPR_UNRESOLVED_BIT) == 0 && id < m_calls.size() ? m_calls[id] : nullptr;
      if (call && call->DescribesCompare()) {
        EvExprValue* right = EvalNode(inst, node->m_pRight);
        if (!right) return false;
        bool ok = call->DescribeCompare(buffer + len, size - len, inst, eExprOP_BinOP_map[type], right);
        FreeValue(right);
        buffer[size - 1] = '\0';
        len += static_cast<int>(strlen(buffer + len));
        return ok;
      }
    }
    return Append(buffer, size, len, m_pOwner->GetOperatorName(eExprOP_BinOP_map[type])) &&
           Render(inst, node->m_pRight, buffer, size, len);
  }
  if (type == EO_CONST) {
    const EvExprValue& v = *node->m_pValue;
    char text[64];
    switch (v.m_iTag) {
      case ET_BOOL: return Append(buffer, size, len, v.m_b ? "true" : "false");
      case ET_CHAR: snprintf(text, sizeof text, "'%c'", static_cast<char>(v.m_c)); break;
      case ET_INTEGER: snprintf(text, sizeof text, "%d", v.m_i); break;
      case ET_FLOAT: snprintf(text, sizeof text, "%.2f", v.m_f); break;
      default: return Append(buffer, size, len, v.GetText());
    }
    return Append(buffer, size, len, text);
  }
  if (IsCallNode(node)) {
    uint32_t id = node->m_pValue->m_uId;
    EvExprManager::ExprCall* call =
        (id & EXPR_UNRESOLVED_BIT) == 0 && id < m_calls.size() ? m_calls[id] : nullptr;
    EvExprValue* args[MAX_ARGS];
    int count = EvalArgs(inst, node, args);
    if (count < 0) return false;
    bool ok = false;
    if (call) {
      ok = call->Describe(buffer + len, size - len, inst, count, args);
      buffer[size - 1] = '\0';
      len += static_cast<int>(strlen(buffer + len));
    }
    for (int i = 0; i < count; ++i) FreeValue(args[i]);
    return ok;
  }
  SetMessage("数据错");
  return false;
}

bool EvExprAnalyserInst::RenderAppend(EvExprInst* inst, char* buffer, int size) {
  if (!buffer || size <= 0 || !inst->m_pRoot) return false;
  buffer[size - 1] = '\0';
  int len = static_cast<int>(strlen(buffer));
  return Render(inst, inst->m_pRoot, buffer, size, len);
}

// ---- instances and lists ------------------------------------------------------------------

EvExprValue* EvExprInst::Evaluate(uintptr_t context) {
  if (!m_pAnalyser) return nullptr;
  return m_pAnalyser->Evaluate(this, context);
}

bool EvExprInst::EvalString(char* buffer, int size) {
  if (!m_pAnalyser || !buffer || size <= 0) return false;
  buffer[0] = '\0';
  return m_pAnalyser->RenderAppend(this, buffer, size);
}

const char* EvExprInst::GetErrorText() { return m_pAnalyser ? m_pAnalyser->m_message : "未初始化"; }

bool EvExprInst::SetValue(int tag, EvExprValue* value, uint32_t payload, const char* text) {
  if (!m_pAnalyser || !value) return false;
  ReleaseValue(value);
  value->m_iTag = tag;
  if (HasText(tag))
    value->m_pText = NewText(text);
  else
    value->m_i = static_cast<int32_t>(payload);
  return true;
}

EvExprValue* EvExprList::Evaluate(uintptr_t context) {
  EvExprValue* last = nullptr;
  for (EvExprInst* i = m_pHead; i; i = i->m_pNext) {
    last = i->Evaluate(context);
    if (!last) return nullptr;
  }
  return last;
}

bool EvExprList::EvalString(char* buffer, int size) {
  if (!buffer || size <= 0 || !m_pAnalyser) return false;
  buffer[0] = '\0';
  for (EvExprInst* i = m_pHead; i; i = i->m_pNext) {
    if (i != m_pHead) {
      int len = static_cast<int>(strlen(buffer));
      if (len + 2 > size) return false;
      buffer[len] = '\n';
      buffer[len + 1] = '\0';
    }
    if (!m_pAnalyser->RenderAppend(i, buffer, size)) return false;
  }
  return true;
}

void EvExprList::Clear() {
  EvExprInst* i = m_pHead;
  while (i) {
    EvExprInst* next = i->m_pNext;
    FreeInstance(i);
    i = next;
  }
  m_pHead = m_pTail = nullptr;
}

}  // namespace ev_expr
}  // namespace ev_base
