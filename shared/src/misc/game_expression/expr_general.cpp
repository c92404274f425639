// General, time and base-formula functions, and the three control functions
// that run further expression texts or scripts.
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "script/ev_lua.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/cre_events.h"
#include "expr_internal.h"
#include "shared/misc/gs_common.h"

using namespace gexpr;

namespace {

EvLuaBase* s_pScriptHost = nullptr;

// The script host answers 1 when the text ran; it logs its own errors.
int32_t RunScriptText(const EvExprValue& arg) {
  if (arg.m_iTag != ev_base::ev_expr::ET_STRING) return 0;
  EvLuaBase* host = GetExprScriptHost();
  return host && host->DoString(arg.GetText()) ? 1 : 0;
}

bool LocalTimeField(int count, EvExprValue** args, EvExprValue* result, int field) {
  if (count < 1) return false;
  EvLocalTime t;
  if (!t.SetTime(static_cast<uint32_t>(ArgInt(args, 0)))) {
    t.m_year = 1900;
    t.m_month = 1;
    t.m_day = 1;
    t.m_hour = t.m_minute = t.m_second = 0;
  }
  const int32_t values[6] = {t.m_year, t.m_month, t.m_day, t.m_hour, t.m_minute, t.m_second};
  SetInt(result, values[field]);
  return true;
}

int64_t BaseOf(int level) {
  const int64_t l = level;
  return (l + 5) * (l + 5) / 30 + l + 5;
}

}  // namespace

void SetExprScriptHost(EvLuaBase* host) { s_pScriptHost = host; }
EvLuaBase* GetExprScriptHost() { return s_pScriptHost; }

namespace gexpr {

int RunSubExpr(const char* text, const char* analyseFormat) {
  CGameExpression* host = GetGameExpression();
  EvExprInst* inst = host->EvExprManager::Compile(text, nullptr);
  if (!inst) {
    if (ev_base::EvLog* log = RootLog()) log->Error(analyseFormat, text);
    return -1;
  }
  EvExprValue* v = host->EvExprManager::Evaluate(inst, 0);
  int answer = -1;
  if (!v) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CExpr_GetProb] Run Expr Error! (expr=%s)\n", text);
  } else {
    answer = (v->m_iTag == ev_base::ev_expr::ET_BOOL ? v->m_b != 0 : ExprValue_GetInt(*v) != 0) ? 1 : 0;
  }
  host->FreeExpr(inst);
  return answer;
}

}  // namespace gexpr

// ---- numbers ----

GEXPR_FUNC(iMin) {
  if (count < 1) return false;
  int32_t v = ArgInt(args, 0);
  for (int i = 1; i < count; ++i)
    if (ArgInt(args, i) < v) v = ArgInt(args, i);
  SetInt(result, v);
  return true;
}

GEXPR_FUNC(iMax) {
  if (count < 1) return false;
  int32_t v = ArgInt(args, 0);
  for (int i = 1; i < count; ++i)
    if (ArgInt(args, i) > v) v = ArgInt(args, i);
  SetInt(result, v);
  return true;
}

GEXPR_FUNC(fMin) {
  if (count < 1) return false;
  float v = ArgFloat(args, 0);
  for (int i = 1; i < count; ++i)
    if (ArgFloat(args, i) < v) v = ArgFloat(args, i);
  SetFloat(result, v);
  return true;
}

GEXPR_FUNC(fMax) {
  if (count < 1) return false;
  float v = ArgFloat(args, 0);
  for (int i = 1; i < count; ++i)
    if (ArgFloat(args, i) > v) v = ArgFloat(args, i);
  SetFloat(result, v);
  return true;
}

GEXPR_FUNC(Random) {
  if (count < 2) return false;
  const int32_t low = ArgInt(args, 0);
  const int32_t high = ArgInt(args, 1);
  // 64-bit span: a range across the whole int would overflow in 32 bits.
  const int64_t span = static_cast<int64_t>(high) - low;
  SetInt(result, span > 0 ? static_cast<int32_t>(low + std::rand() % (span + 1)) : low);
  return true;
}

GEXPR_FUNC(iRandomSelect) {
  if (count < 1) return false;
  SetInt(result, ArgInt(args, EvRandRange(count, 0)));
  return true;
}

GEXPR_FUNC(fRandomSelect) {
  if (count < 1) return false;
  SetFloat(result, ArgFloat(args, EvRandRange(count, 0)));
  return true;
}

GEXPR_FUNC(GetProb) {
  if (count < 1) return false;
  SetInt(result, GetProb(ArgFloat(args, 0)) ? 1 : 0);
  return true;
}

GEXPR_FUNC(GetProbAndExpr) {
  if (count < 2) return false;
  if (GetProb(ArgFloat(args, 0)))
    RunSubExpr(args[1]->GetText(), "[CExpr_GetProb] Analyse Expr Error! (expr=%s)\n");
  return true;
}

GEXPR_FUNC(RunScript) {
  if (count < 1) return false;
  SetInt(result, RunScriptText(*args[0]));
  return true;
}

GEXPR_FUNC(SvrRunScript) {
  if (count < 1) return false;
  SetInt(result, RunScriptText(*args[0]));
  return true;
}

GEXPR_FUNC(CltRunScript) {
  CGameCreature* t = Target();
  if (!t || !t->IsUser() || count < 1) return false;
  const char* text = args[0]->GetText();
  // Sent through the user's own remote sender, as SetSkillCoolDown tells it.
  if (*text && t->m_pRemoteSender) t->ProcessRemoteEvent1(0, &g_evCltRunScript, EvArg('S', static_cast<const void*>(text)));
  return true;
}

GEXPR_FUNC(ForceInt) {
  if (count != 1) return false;
  SetInt(result, ArgInt(args, 0));
  return true;
}

GEXPR_FUNC(ForceFloat) {
  if (count != 1) return false;
  SetFloat(result, ArgFloat(args, 0));
  return true;
}

GEXPR_FUNC(None) { return true; }

GEXPR_FUNC(RunExprList) {
  if (count < 1) return false;
  const char* analyse = "[CExpr_GetProb] Analyse Expr Error! (expr=%s)\n";
  if (RunSubExpr(args[0]->GetText(), analyse) != 1) return true;
  for (int i = 1; i < count; ++i)
    if (RunSubExpr(args[i]->GetText(), analyse) < 0) break;
  return true;
}

// ---- time ----

GEXPR_FUNC(NowSecond) {
  SetInt(result, static_cast<int32_t>(EvNowTime));
  return true;
}

GEXPR_FUNC(LocalTimeYear) { return LocalTimeField(count, args, result, 0); }
GEXPR_FUNC(LocalTimeMonth) { return LocalTimeField(count, args, result, 1); }
GEXPR_FUNC(LocalTimeDay) { return LocalTimeField(count, args, result, 2); }
GEXPR_FUNC(LocalTimeHour) { return LocalTimeField(count, args, result, 3); }
GEXPR_FUNC(LocalTimeMinute) { return LocalTimeField(count, args, result, 4); }
GEXPR_FUNC(LocalTimeSecond) { return LocalTimeField(count, args, result, 5); }

// ---- base values by level ----

#define GEXPR_BASE(NAME, EXPR)          \
  GEXPR_FUNC(NAME) {                    \
    if (count < 1) return false;        \
    const int32_t L = ArgInt(args, 0);  \
    SetInt(result, (EXPR));             \
    return true;                        \
  }

GEXPR_BASE(GetBaseDps, Wrap32(BaseOf(L)))
GEXPR_BASE(GetBaseHp, TruncD(BaseOf(L) * 18.0 * 0.75))
GEXPR_BASE(GetBaseMp, TruncD(TruncD(BaseOf(L) * 18.0 * 0.75) * 1.5))
GEXPR_BASE(GetBaseArmor, Wrap32(60 * (static_cast<int64_t>(L) + 5)))
GEXPR_BASE(GetBaseHeal, TruncD(TruncD(BaseOf(L) * 18.0 * 0.75) * g_creDataConst.HEAL_RATE))
GEXPR_BASE(GetBaseDodge, TruncD(BaseOf(L) * 1.8 + 40.0))
GEXPR_BASE(GetBaseHit, TruncD(BaseOf(L) * 2.5))
GEXPR_BASE(GetBaseCHit, TruncD(BaseOf(L) * 1.2 + 40.0))

// ---- skill study level, damage spread, monsters ----

GEXPR_FUNC(SkillStudyLevel) {
  if (count != 2) return false;
  const CSkillClass* skill = GetGsSkill()->GetSkillClass(ArgInt(args, 0));
  SetInt(result, skill ? skill->GetStudyNeedLevel(ArgInt(args, 1)) : 99);
  return true;
}

namespace {
const float kSpreadRate = 0.05f;
int32_t Spread(int32_t damage, double factor) {
  const int32_t v = TruncD(factor * damage);
  return v <= 0 ? 1 : v;
}
}  // namespace

GEXPR_FUNC(DmgMin) {
  if (count != 1) return false;
  SetInt(result, Spread(ArgInt(args, 0), 1.0 - static_cast<double>(kSpreadRate)));
  return true;
}

GEXPR_FUNC(DmgMax) {
  if (count != 1) return false;
  SetInt(result, Spread(ArgInt(args, 0), 1.0 + static_cast<double>(kSpreadRate)));
  return true;
}

namespace {
double MonsterA(int L) { return L <= 10 ? 0.5 + (L - 1.0) * 0.30000000000000004 / 9 : 0.8; }
double MonsterC(int L) { return L <= 10 ? 1.0 : L <= 60 ? 1.0 + (L - 10) * 0.5 / 50 : 1.5; }
double MonsterD(int L) {
  return L <= 30 ? 1.0 : L <= 60 ? 1.0 + (L - 30) * 0.25 / 30 : L <= 90 ? 1.25 + (L - 60) * 0.25 / 30 : 1.5;
}
double MonsterE(int L) {
  return L <= 10 ? 0.5 + (L - 1.0) * 0.5 / 9
                 : L <= 30 ? 1.0 : L <= 60 ? 1.0 + (L - 30) * 0.25 / 30 : L <= 90 ? 1.25 + (L - 60) * 0.25 / 30 : 1.5;
}
}  // namespace

GEXPR_FUNC(MonsterGetHp) {
  if (count != 1) return false;
  const int L = ArgInt(args, 0);
  const int32_t H = TruncD(BaseOf(L) * 18.0 * 0.75);
  SetInt(result, TruncD(H * MonsterA(L) * MonsterC(L) * MonsterD(L)));
  return true;
}

GEXPR_FUNC(MonsterGetDps) {
  if (count != 1) return false;
  const int L = ArgInt(args, 0);
  SetInt(result, TruncD(BaseOf(L) * MonsterE(L) / 3.0));
  return true;
}

GEXPR_FUNC(MonsterGetArmor) {
  if (count != 1) return false;
  const int L = ArgInt(args, 0);
  SetInt(result, TruncD(60.0 * (static_cast<double>(L) + 5) * (L <= 10 ? (L - 1.0) * 0.25 / 9 : 0.25)));
  return true;
}

GEXPR_FUNC(MonsterGetExp) {
  if (count != 1) return false;
  const int L = ArgInt(args, 0);
  SetInt(result, TruncD((L / 10.0 + 1.0) * 50.0 + 5.0));
  return true;
}
