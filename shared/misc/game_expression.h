// The game expression host: the one expression manager of the game, with
// every game function registered in a fixed order on first use. Tables
// compile their expression texts once and evaluate them against a context
// (target, self, release, item, skill, buff, ground point) with an undo flag
// that modifier functions read to reverse themselves. A compile failure
// answers null (logged on the root log on a server only); an evaluation
// failure answers null and the typed getters log one line and give their
// fallback. Functions read their context only through GetContent. Damage
// functions append to the damage list, which holds at most 5000 entries:
// a further append is a failed assertion. Single-threaded; nested
// evaluations on the same thread are allowed.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "base/data/ev_expression.h"
#include "shared/misc/game_object.h"
#include "shared/misc/gs_util.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

class EvLuaBase;
class CGameCreature;
class CItemInstance;
class CReleaseAction;
class CBuffInstance;

// The integer and float readings of every argument: booleans 1 or 0,
// integers as they are, floats truncated toward zero, other tags 0.
// Integers, the common case, are read in place.
int32_t ExprValue_GetIntConverted(const ExprValue& value);
inline int32_t ExprValue_GetInt(const ExprValue& value) {
  return value.m_iTag == ev_base::ev_expr::ET_INTEGER ? value.m_i : ExprValue_GetIntConverted(value);
}
// Halves away from zero by a hair over one half; NaN is truncated as it is.
int32_t RoundToInt(float x);

// The script host that "RunScript" runs its texts in: the client's, set by
// the client when its script starts; null until then (the texts do not run).
void SetExprScriptHost(EvLuaBase* host);
EvLuaBase* GetExprScriptHost();

struct SExprContent {
  SExprContent() { Clear(); }
  explicit SExprContent(CGameCreature* creature);
  void Clear();

  CGameCreature* target;
  uint32_t targetItemSerial;
  CGameCreature* self;
  CReleaseAction* release;
  CItemInstance* item;
  int32_t skillId;
  int32_t skillLevel;
  CBuffInstance* buff;
  float x, y, z;
};

class CGameExpression : public CGameObject, public ev_base::EvExprManager {
  EV_OBJECT_DECLARE(CGameExpression)

 public:
  enum { MAX_DAMAGES = 5000 };
  typedef ev_base::ev_expr::EvExprInst EvExprInst;

  CGameExpression();
  ~CGameExpression() override;

  // Constructs the shared functions once, in their registration order.
  void RegisterFunctions();

  // A text that is one constant (a number, a truth value) gives an instance
  // that holds the constant in place (see EvExprManager::CompileInPlace):
  // no tree or flat form is made for it, and the caller frees it with
  // FreeExpr as any other.
  EvExprInst* Compile(const char* text);
  // Each ";"-separated piece compiled and appended, as Compile compiles it;
  // failed or empty pieces give nothing and the list is not cleared first.
  void CompileList(const char* text, std::vector<EvExprInst*>& list);
  // The manager's single result slot: valid until the next evaluation.
  ExprValue* Execute(EvExprInst* expr, SExprContent* content, int undo, bool clearDamages);
  void ExecuteList(const std::vector<EvExprInst*>& list, SExprContent* content, int undo,
                   bool clearDamages);
  int32_t GetExprInteger(EvExprInst* expr, SExprContent* content, int undo);
  float GetExprFloat(EvExprInst* expr, SExprContent* content, int undo);
  bool GetExprBool(EvExprInst* expr, SExprContent* content, int undo);
  bool GetExprBoolList(const std::vector<EvExprInst*>& list, SExprContent* content,
                       int* failedIndex = nullptr);
  bool GetExprBoolList(EvExprInst* const* list, size_t count, SExprContent* content, int* failedIndex = nullptr);

  // Inline and kept ready: every game function asks for it on every call.
  SExprContent* GetContent() { return m_pContent; }
  SDamageInfo& AddDamage();
  void ClearDamages() {
    m_Damages.clear();
    ++m_damageClears;
  }
  const std::deque<SDamageInfo>& GetDamages() const { return m_Damages; }
  // How often the list was emptied. An entry is named by its place in the
  // list only while this count stays: an evaluation nested in a damage (a
  // release that ends on a dismount or a death) may empty the list.
  uint32_t GetDamageClears() const { return m_damageClears; }
  // The entry at that place, or null when the list was emptied since the
  // count was taken (or holds no such place).
  SDamageInfo* FindDamage(size_t index, uint32_t clears) {
    return clears == m_damageClears && index < m_Damages.size() ? &m_Damages[index] : nullptr;
  }

  bool m_bLogCompileError;
  float m_fRewardRate;

  // The shell's switch for compile-error logging.
  void SetLogCompileError(bool on) { m_bLogCompileError = on; }
  bool GetLogCompileError() const { return m_bLogCompileError; }

 private:
  // Execute for any case: nested, with a release to take or damages to clear.
  __attribute__((noinline)) ExprValue* ExecuteFull(EvExprInst* expr, SExprContent* content, int undo,
                                                   bool clearDamages);

  bool m_bFunctionsRegistered;
  // A deque: an entry handed out stays in place while later ones are added.
  std::deque<SDamageInfo> m_Damages;
  uint32_t m_damageClears = 0;
  // The contexts of nested evaluations; the outermost one's is m_lastContent.
  std::vector<SExprContent> m_contexts;
  SExprContent m_lastContent;
  // What GetContent gives: the innermost context, m_lastContent when no
  // nested evaluation runs.
  SExprContent* m_pContent = &m_lastContent;
  int m_iDepth = 0;  // evaluations running
};

// The single host, made on first use (with every shared function registered).
extern CGameExpression* g_pGameExpression;
CGameExpression* CreateGameExpression();
inline CGameExpression* GetGameExpression() {
  return g_pGameExpression ? g_pGameExpression : CreateGameExpression();
}

struct SCreData;
// The average, minimum and maximum damage of an attribute record, never
// below 0; the minimum ignores the damage-reaches-minimum flag.
int32_t CreData_GetDpsAvg(const SCreData& data);
int32_t CreData_GetDpsMin(const SCreData& data);
int32_t CreData_GetDpsMax(const SCreData& data);
