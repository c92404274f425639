// What the expression function families share: the class pattern of one
// function, argument readers and the context accessors.
#pragma once

#include <cstdint>

#include "shared/misc/game_expression.h"

namespace gexpr {

using ev_base::ev_expr::EvExprInst;
using ev_base::ev_expr::EvExprValue;
typedef ev_base::EvExprManager::ExprCall ExprCall;

inline int32_t ArgInt(EvExprValue** args, int i) { return ExprValue_GetInt(*args[i]); }
inline float ArgFloat(EvExprValue** args, int i) { return ExprValue_GetFloat(*args[i]); }
inline int32_t ArgIntOr(int count, EvExprValue** args, int i, int32_t fallback) {
  return i < count ? ArgInt(args, i) : fallback;
}
inline float ArgFloatOr(int count, EvExprValue** args, int i, float fallback) {
  return i < count ? ArgFloat(args, i) : fallback;
}
// A numeric argument (boolean, integer or float).
inline bool IsNumber(const EvExprValue& v) {
  return v.m_iTag == ev_base::ev_expr::ET_BOOL || v.m_iTag == ev_base::ev_expr::ET_INTEGER ||
         v.m_iTag == ev_base::ev_expr::ET_FLOAT;
}
// A double truncated toward zero into an int, saturating and 0 for NaN, so
// that hostile arguments cannot reach an undefined conversion.
inline int32_t TruncD(double d) {
  if (d != d) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}
// Sums in 64 bits, wrapped to the low 32 as the 32-bit fields take them.
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
inline bool Undo(EvExprInst* inst) { return inst && inst->m_context != 0; }
inline void SetInt(EvExprValue* r, int32_t v) {
  r->m_iTag = ev_base::ev_expr::ET_INTEGER;
  r->m_i = v;
}
inline void SetFloat(EvExprValue* r, float v) {
  r->m_iTag = ev_base::ev_expr::ET_FLOAT;
  r->m_f = v;
}
inline void SetBool(EvExprValue* r, bool v) {
  r->m_iTag = ev_base::ev_expr::ET_BOOL;
  r->m_uRaw = 0;
  r->m_b = v ? 1 : 0;
}

// A function runs only inside an evaluation by the host it registered with,
// so the host exists: no making it here (which would cost every call a frame).
inline SExprContent* Ctx() { return g_pGameExpression->GetContent(); }
inline CGameCreature* Target() { return Ctx()->target; }
inline CGameCreature* Self() { return Ctx()->self; }

// Compiles and evaluates a text under the current context with the undo flag
// clear, logging the two errors with the given prefix for the compile one.
// Answers 1 when the value holds, 0 when not, -1 when it failed.
int RunSubExpr(const char* text, const char* analyseFormat);

// The parts of the reward and requirement texts.
bool DescribeScaled(char* buffer, int size, int count, EvExprValue** args, const char* key);
bool DescribeMoney(char* buffer, int size, int count, EvExprValue** args);
bool DescribeItem(char* buffer, int size, int count, EvExprValue** args, bool extended);
bool DescribeBagSpace(char* buffer, int size, int operation);
bool DescribeGathering(char* buffer, int size, int operation, int resourceType, int32_t skillId);

}  // namespace gexpr

// Declarations of the two text operations inside a function class.
#define GEXPR_DESCRIBE                                                                          \
  bool Describe(char* buffer, int size, gexpr::EvExprInst* inst, int count,                    \
                gexpr::EvExprValue** args) override;
#define GEXPR_DESCRIBE_COMPARE                                                                  \
  bool DescribeCompare(char* buffer, int size, gexpr::EvExprInst* inst, int operation,         \
                       gexpr::EvExprValue* right) override;

// One function: a class CExpr_<name> with one instance, made by
// GExprMake_<name>, which registers it on construction.
#define GEXPR_CLASS_BEGIN(NAME) GEXPR_CLASS_BEGIN_EX(NAME, 0)
// A function whose comparisons are described by DescribeCompare.
#define GEXPR_CLASS_BEGIN_CMP(NAME) GEXPR_CLASS_BEGIN_EX(NAME, 1)
#define GEXPR_CLASS_BEGIN_EX(NAME, CMP)                \
  class CExpr_##NAME : public gexpr::ExprCall {        \
   public:                                             \
    CExpr_##NAME() : ExprCall(#NAME) {                 \
      m_bDescribeCompare = (CMP);                      \
      GetGameExpression()->RegisterCall(this);         \
    }                                                  \
    bool OnCall(gexpr::EvExprInst* inst, int count, gexpr::EvExprValue** args,     \
                gexpr::EvExprValue* result) override;

#define GEXPR_CLASS_END(NAME) \
  }                           \
  ;                           \
  void GExprMake_##NAME() { static CExpr_##NAME s_instance; }

#define GEXPR_FUNC(NAME)     \
  GEXPR_CLASS_BEGIN(NAME)    \
  GEXPR_CLASS_END(NAME)      \
  bool CExpr_##NAME::OnCall([[maybe_unused]] gexpr::EvExprInst* inst, [[maybe_unused]] int count, \
                            [[maybe_unused]] gexpr::EvExprValue** args,                          \
                            [[maybe_unused]] gexpr::EvExprValue* result)

#define GEXPR_BODY(NAME)                                                                          \
  bool CExpr_##NAME::OnCall([[maybe_unused]] gexpr::EvExprInst* inst, [[maybe_unused]] int count, \
                            [[maybe_unused]] gexpr::EvExprValue** args,                          \
                            [[maybe_unused]] gexpr::EvExprValue* result)
