#include "shared/misc/game_expression.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_common.h"

using ev_base::ev_expr::EvExprInst;

// The makers of every shared function, declared from the one ordered list.
#define GEXPR_NAME(NAME) void GExprMake_##NAME();
#include "expr_names.inc"
#undef GEXPR_NAME

namespace {

}  // namespace

CGameExpression* g_pGameExpression = nullptr;

int32_t ExprValue_GetIntConverted(const ExprValue& value) {
  switch (value.m_iTag) {
    case ev_base::ev_expr::ET_BOOL:
      return value.m_b ? 1 : 0;
    case ev_base::ev_expr::ET_INTEGER:
      return value.m_i;
    case ev_base::ev_expr::ET_FLOAT: {
      // Out-of-range floats would be undefined in a plain conversion.
      const float f = value.m_f;
      if (!(f > -2147483648.0f)) return f != f ? 0 : INT32_MIN;
      if (!(f < 2147483648.0f)) return INT32_MAX;
      return static_cast<int32_t>(f);
    }
    default:
      return 0;
  }
}

int32_t RoundToInt(float x) {
  const double half = 0.50000011920928955;
  double d = x;
  if (x == 0.0f) return 0;
  if (x > 0) d = x + half;
  else if (x < 0) d = x - half;
  else return 0;  // NaN: nothing sensible to truncate
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

SExprContent::SExprContent(CGameCreature* creature) {
  Clear();
  target = creature;
  self = creature;
}

void SExprContent::Clear() {
  target = nullptr;
  targetItemSerial = 0;
  self = nullptr;
  release = nullptr;
  item = nullptr;
  skillId = 0;
  skillLevel = 0;
  buff = nullptr;
  x = y = z = 0.0f;
}

EV_OBJECT_IMPLEMENT(CGameExpression, CGameObject, 0, nullptr)

CGameExpression::CGameExpression()
    : m_bLogCompileError(true), m_fRewardRate(1.0f), m_bFunctionsRegistered(false) {}

CGameExpression::~CGameExpression() {
  if (g_pGameExpression == this) g_pGameExpression = nullptr;
}

CGameExpression* CreateGameExpression() {
  if (g_pGameExpression) return g_pGameExpression;
  // Stored before the functions register: their constructors come back here.
  g_pGameExpression = new CGameExpression();
  g_pGameExpression->RegisterFunctions();
  return g_pGameExpression;
}

void CGameExpression::RegisterFunctions() {
  if (m_bFunctionsRegistered) return;
  m_bFunctionsRegistered = true;
#define GEXPR_NAME(NAME) GExprMake_##NAME();
#include "expr_names.inc"
#undef GEXPR_NAME
}

namespace {

// Compile of the text from start up to end: null for an empty one, the
// failure logged as Compile logs it. Tables hold thousands of cells of a
// number each: such a cell's instance holds its constant in place.
EvExprInst* CompilePiece(CGameExpression* expressions, const char* start, const char* end) {
  if (start == end) return nullptr;
  EvExprInst* inst = expressions->CompileInPlace(start, end);
  if (!inst && expressions->GetLogCompileError()) {
    CGameWorld* world = GetGameWorld();
    if (world && !world->IsClient())
      if (ev_base::EvLog* log = RootLog()) log->Error("%s\n", expressions->GetLastError());
  }
  return inst;
}

}  // namespace

EvExprInst* CGameExpression::Compile(const char* text) {
  if (!text || !*text) return nullptr;
  return CompilePiece(this, text, text + strlen(text));
}

void CGameExpression::CompileList(const char* text, std::vector<EvExprInst*>& list) {
  // An empty cell is one empty piece, which compiles to nothing.
  if (!text || !*text) return;
  // Each piece is compiled where it stands in the text, without a copy.
  const char* start = text;
  for (;;) {
    const char* end = std::strchr(start, ';');
    const char* stop = end ? end : start + strlen(start);
    if (EvExprInst* inst = CompilePiece(this, start, stop)) list.push_back(inst);
    if (!end) break;
    start = end + 1;
  }
}

ExprValue* CGameExpression::Execute(EvExprInst* expr, SExprContent* content, int undo,
                                    bool clearDamages) {
  if (!expr || !content) return nullptr;
  // The common case (outermost, no release to take, no damages to clear)
  // keeps to a few instructions; the rest goes the full way.
  if (content->release || m_iDepth != 0 || (clearDamages && !m_Damages.empty()))
    return ExecuteFull(expr, content, undo, clearDamages);
  m_lastContent = *content;
  m_iDepth = 1;
  ExprValue* result = Evaluate(expr, static_cast<uintptr_t>(static_cast<uint32_t>(undo)));
  m_iDepth = 0;
  return result;
}

ExprValue* CGameExpression::ExecuteFull(EvExprInst* expr, SExprContent* content, int undo,
                                        bool clearDamages) {
  if (CReleaseAction* r = content->release) {
    if (r->kind == RELEASE_SKILL && content->skillId == 0) {
      content->skillId = r->sourceId;
      content->skillLevel = r->skill ? r->skill->GetLevel() : 0;
    } else if (r->kind == RELEASE_BUFF && !content->buff) {
      content->buff = r->buff;
    } else if (r->kind == RELEASE_ITEM && !content->item) {
      content->item = r->item;
    }
  }
  if (clearDamages && !m_Damages.empty()) ClearDamages();
  ExprValue* result;
  if (m_iDepth == 0) {
    // The outermost evaluation runs on the last-context record itself: it is
    // what GetContent gives while no nested one runs, and what is left when
    // the evaluation ends.
    m_lastContent = *content;
    ++m_iDepth;
    result = Evaluate(expr, static_cast<uintptr_t>(static_cast<uint32_t>(undo)));
    --m_iDepth;
  } else {
    m_contexts.push_back(*content);
    m_pContent = &m_contexts.back();
    ++m_iDepth;
    result = Evaluate(expr, static_cast<uintptr_t>(static_cast<uint32_t>(undo)));
    --m_iDepth;
    m_contexts.pop_back();
    m_pContent = m_contexts.empty() ? &m_lastContent : &m_contexts.back();
  }
  return result;
}

void CGameExpression::ExecuteList(const std::vector<EvExprInst*>& list, SExprContent* content,
                                  int undo, bool clearDamages) {
  if (clearDamages) ClearDamages();
  for (EvExprInst* expr : list)
    if (expr) Execute(expr, content, undo, false);
}

int32_t CGameExpression::GetExprInteger(EvExprInst* expr, SExprContent* content, int undo) {
  if (!expr) return 0;
  ExprValue* v = Execute(expr, content, undo, true);
  if (!v) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGameExpression::GetExprInteger] execute expr error!\n");
    return 0;
  }
  return ExprValue_GetInt(*v);
}

float CGameExpression::GetExprFloat(EvExprInst* expr, SExprContent* content, int undo) {
  if (!expr) return 0.0f;
  ExprValue* v = Execute(expr, content, undo, true);
  if (!v) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGameExpression::GetExprFloat] execute expr error!\n");
    return 0.0f;
  }
  return ExprValue_GetFloat(*v);
}

bool CGameExpression::GetExprBool(EvExprInst* expr, SExprContent* content, int undo) {
  if (!expr) return true;
  ExprValue* v = Execute(expr, content, undo, true);
  if (!v) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGameExpression::GetExprBool] execute expr error!\n");
    return false;
  }
  // Only the first payload byte counts, whatever the tag.
  return v->m_b != 0;
}

bool CGameExpression::GetExprBoolList(const std::vector<EvExprInst*>& list, SExprContent* content,
                                      int* failedIndex) {
  return GetExprBoolList(list.data(), list.size(), content, failedIndex);
}

bool CGameExpression::GetExprBoolList(EvExprInst* const* list, size_t count, SExprContent* content,
                                      int* failedIndex) {
  for (size_t i = 0; i < count; ++i) {
    if (!list[i]) continue;
    ExprValue* v = Execute(list[i], content, 0, true);
    if (!v) {
      if (ev_base::EvLog* log = RootLog()) log->Error("[CGameExpression::GetExprBool] execute expr error!\n");
    }
    if (!v || v->m_b == 0) {
      if (failedIndex) *failedIndex = static_cast<int>(i);
      return false;
    }
  }
  return true;
}

SDamageInfo& CGameExpression::AddDamage() {
  if (m_Damages.size() >= MAX_DAMAGES) EvAssertFailed("m_Damages.size() < 5000", __FILE__, __LINE__);
  m_Damages.emplace_back();
  m_Damages.back().Reset();
  return m_Damages.back();
}
