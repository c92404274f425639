#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_random.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_friend/gs_friend.h"
#include "shared/gs_guild/guild_test_support.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/item_formulas.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_school/gs_school.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_task/gs_task.h"
#include "base/data/ev_ini.h"
#include "shared/misc/game_expression/expr_test_support.h"
#include "tests/support/walk_grid_fixture.h"

using exprtest::ExprTest;
using exprtest::SResult;
using exprtest::TestNpc;
using exprtest::TestUser;
using ev_base::ev_expr::EvExprInst;

namespace {

// Every field a modifier may change, flattened for comparison.
std::vector<double> Snapshot(CGameCreature* c) {
  const SCreData& d = c->GetData();
  std::vector<double> v;
  auto value = [&v](const SCreValue& x) {
    v.push_back(x.base);
    v.push_back(x.bonus);
    v.push_back(x.percent);
  };
  for (const SCreValue* x : {&d.m_maxHp, &d.m_maxMp, &d.m_str, &d.m_dex, &d.m_wit, &d.m_con, &d.m_spr,
                             &d.m_moveSpeed, &d.m_attackSpeed, &d.m_hit, &d.m_dodge, &d.m_cHit, &d.m_tough,
                             &d.m_parry, &d.m_hpReg, &d.m_mpReg})
    value(*x);
  for (int i = 0; i < MAX_DMG_TYPE; ++i) {
    value(d.m_dmg[i]);
    value(d.m_armor[i]);
    v.insert(v.end(), {d.m_cHitRate[i], d.m_cHitDmgRate[i], d.m_deltaDmgRate[i], double(d.m_deltaDmg[i])});
  }
  v.insert(v.end(), {double(d.m_dps), double(d.m_dpsMinAdd), double(d.m_dpsMaxAdd), double(d.m_dpsReachMin),
                     double(d.m_ultraHeal), d.m_ultraHealRate, d.m_ultraHateRate, d.m_useMpRate,
                     d.m_skillPreTimeRate, d.m_hitRateAll, d.m_dodgeRateAll, d.m_cHitRateAll, d.m_toughRateAll,
                     d.m_parryRateAll, d.m_healCHitRateAll, d.m_absorbHpRate, double(d.m_hp), double(d.m_mp),
                     double(d.m_energyRegRate), double(d.m_energyStay), double(d.m_energy)});
  v.insert(v.end(), {c->m_expRate, c->m_nimbusRate, c->m_thirdRate, c->m_factor1, c->m_factor2,
                     double(c->GetSpecialCounter(SS_MOVE)), double(c->m_scale), double(c->m_bFrozen)});
  CSkillContainer* s = c->GetSkills();
  v.insert(v.end(), {double(s->m_breakRatePre.added), double(s->m_breakRateLoading.added), s->m_immunity[3]});
  if (const SSkillModifier* m = s->FindSkillModifier(9)) {
    v.insert(v.end(), {double(m->cdTime), double(m->preTime), double(m->loadingTime), double(m->useMp),
                       double(m->maxTargetCount), double(m->maxTargetRange), double(m->targetRadius),
                       double(m->damage), m->criticalRate, m->criticalDamageRate});
  }
  return v;
}

}  // namespace

// ---- general, time and base formulas ----

namespace {

// The bytes a packet holds after the writes.
std::string Body(const std::function<void(ev_base::EvMemPacket&)>& write) {
  ev_base::EvMemPacket p;
  p.BeginWrite();
  write(p);
  const int size = p.GetBytePosition();
  p.BeginRead();
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0) p.ReadBytes(&bytes[0], size);
  return bytes;
}

// Keeps each event sent through it: its name and the bytes after its remote
// id. While it lives the event set is the server's, which sends the events
// of the server to its clients (a client's set refuses to write them).
class RecordingSender : public ev_base::EvEventRemoteSender {
 public:
  RecordingSender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {
    m_bWasServer = GetServerClientEventSet()->IsServerSide();
    GetServerClientEventSet()->SetServerSide(true);
  }
  ~RecordingSender() override { GetServerClientEventSet()->SetServerSide(m_bWasServer); }
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    const int size = packet->GetBytePosition();
    packet->BeginRead();
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0) packet->ReadBytes(&bytes[0], size);
    sent.emplace_back(ev->GetName(), size >= 2 ? bytes.substr(2) : std::string());
    return true;
  }
  std::vector<std::pair<std::string, std::string>> sent;

 private:
  ev_base::EvMemPacket m_packet;
  bool m_bWasServer = false;
};

}  // namespace

TEST_F(ExprTest, GeneralAndBaseFunctionsGiveTheirFormulaValues) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"iMin(3, 2.9, 1 == 1)", 1}, {"iMax(3, 2.9, 7)", 7}, {"ForceInt(2.9)", 2}, {"ForceInt(-2.9)", -2},
      {"GetBaseDps(1)", 7}, {"GetBaseDps(10)", 22}, {"GetBaseDps(60)", 205}, {"GetBaseHp(1)", 94},
      {"GetBaseMp(1)", 141}, {"GetBaseArmor(1)", 360}, {"GetBaseHit(1)", 17}, {"GetBaseDodge(1)", 52},
      {"GetBaseCHit(1)", 48}, {"MonsterGetHp(1)", 47}, {"MonsterGetHp(10)", 237}, {"MonsterGetHp(61)", 4300},
      {"MonsterGetDps(1)", 1}, {"MonsterGetDps(60)", 85}, {"MonsterGetArmor(1)", 0}, {"MonsterGetArmor(2)", 11},
      {"MonsterGetExp(1)", 60}, {"MonsterGetExp(10)", 105}, {"MonsterGetExp(31)", 209}, {"DmgMin(100)", 94},
      {"DmgMin(0)", 1}, {"DmgMin(1)", 1}, {"DmgMin(-5)", 1}, {"DmgMax(10)", 10}, {"DmgMax(100)", 105},
      {"Random(5, 5)", 5}, {"Random(9, 3)", 9}, {"iRandomSelect(7)", 7}, {"GetProb(0.0000005)", 0},
      {"GetProb(1)", 1}, {"SkillStudyLevel(4, 1)", 99},
      // Hostile levels neither wrap into nonsense nor trap.
      {"GetBaseArmor(-5)", 0},
  };
  for (const Case& c : cases) {
    SResult r = Eval(c.text);
    ASSERT_TRUE(r.ok) << c.text << " " << All();
    EXPECT_EQ(r.i, c.expected) << c.text;
  }
  EXPECT_FLOAT_EQ(Eval("fMin(3, 2.5, 4)").f, 2.5f);
  EXPECT_FLOAT_EQ(Eval("fMax(3, 2.5, 4)").f, 4.0f);
  EXPECT_FLOAT_EQ(Eval("fRandomSelect(1.5)").f, 1.5f);
  EXPECT_EQ(Eval("fMin(1)").tag, ev_base::ev_expr::ET_FLOAT);
  for (int i = 0; i < 50; ++i) {
    const int32_t r = Eval("Random(3, 6)").i;
    EXPECT_TRUE(r >= 3 && r <= 6) << r;
    const int32_t s = Eval("iRandomSelect(4, 8)").i;
    EXPECT_TRUE(s == 4 || s == 8) << s;
  }
  EXPECT_TRUE(Eval("MonsterGetHp(2147483647)").ok);
  EXPECT_TRUE(Eval("GetBaseMp(-2147483647)").ok);
}

TEST_F(ExprTest, TheStudyLevelOfASkillFollowsItsTable) {
  CSkillClass& skill = items.AddSkill(4);
  skill.SkillMaxLevel = 3;
  skill.SkillStudyNeedLev = {10, 20, 30, 40};
  items.AddSkill(5);
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {{"SkillStudyLevel(4, 0)", 10}, {"SkillStudyLevel(4, 2)", 20}, {"SkillStudyLevel(4, 4)", 2147483647},
               {"SkillStudyLevel(5, 3)", 1}, {"SkillStudyLevel(6, 1)", 99}};
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text).i, c.expected) << c.text;
}

TEST_F(ExprTest, TimeFunctionsReadAFixedClock) {
  const uint32_t saved = EvNowTime;
  EvNowTime = 1700000000u;
  EXPECT_EQ(Eval("NowSecond").i, 1700000000);
  EvNowTime = saved;
  for (uint32_t t : {0u, 1700000000u, 951782400u}) {
    const time_t tt = static_cast<time_t>(t);
    struct tm local;
    ASSERT_NE(localtime_r(&tt, &local), nullptr);
    const std::string s = std::to_string(t);
    EXPECT_EQ(Eval("LocalTimeYear(" + s + ")").i, local.tm_year + 1900);
    EXPECT_EQ(Eval("LocalTimeMonth(" + s + ")").i, local.tm_mon + 1);
    EXPECT_EQ(Eval("LocalTimeDay(" + s + ")").i, local.tm_mday);
    EXPECT_EQ(Eval("LocalTimeHour(" + s + ")").i, local.tm_hour);
    EXPECT_EQ(Eval("LocalTimeMinute(" + s + ")").i, local.tm_min);
    EXPECT_EQ(Eval("LocalTimeSecond(" + s + ")").i, local.tm_sec);
  }
}

TEST_F(ExprTest, RunExprListAndGetProbAndExprRunTheirTextsInTheCurrentContext) {
  CGameCreature* c = Make();
  On("RunExprList(\"0\", \"AddStr(5)\")", c);
  EXPECT_EQ(c->GetData().m_str.bonus, 0);
  EXPECT_TRUE(On("RunExprList(\"GetLev > 1\", \"AddStr(5)\", \"Nope(\", \"AddStr(100)\")", c).ok);
  EXPECT_EQ(c->GetData().m_str.bonus, 5);
  EXPECT_TRUE(Logged("ERRO [CExpr_GetProb] Analyse Expr Error! (expr=Nope()\n")) << All();
  EXPECT_TRUE(On("GetProbAndExpr(0, \"AddStr(1)\")", c).ok);
  EXPECT_EQ(c->GetData().m_str.bonus, 5);
  EXPECT_TRUE(On("GetProbAndExpr(1, \"AddStr(1)\")", c).ok);
  EXPECT_EQ(c->GetData().m_str.bonus, 6);
  EXPECT_FALSE(On("GetProbAndExpr(1)", c).ok);
  EXPECT_FALSE(On("RunExprList", c).ok);
}

TEST_F(ExprTest, CltRunScriptSendsOnlyANonEmptyTextToAUser) {
  TestUser* u = Make<TestUser>();
  EXPECT_TRUE(On("CltRunScript(\"print(0)\")", u).ok) << "no sender: nothing to tell";
  RecordingSender sender;
  u->m_pRemoteSender = &sender;
  EXPECT_TRUE(On("CltRunScript(\"\")", u).ok);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(On("CltRunScript(\"print(1)\")", u).ok);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].first, "clt_runscript");
  EXPECT_EQ(sender.sent[0].second, Body([](ev_base::EvMemPacket& p) { p.WriteString("print(1)"); }));
  EXPECT_FALSE(On("CltRunScript(\"x\")", Make()).ok);
  u->m_pRemoteSender = nullptr;
}

// ---- creature queries ----

TEST_F(ExprTest, CreatureQueriesReadTheTargetOrSelf) {
  CGameCreature* t = Make(12);
  CGameCreature* s = Make(30);
  SCreData& d = t->GetData();
  d.m_dps = 10;
  d.m_dpsMinAdd = 20;
  d.m_dpsMaxAdd = 31;
  d.m_party = 1;
  d.m_armor[2].base = 40;
  d.m_armor[2].percent = 150;
  d.m_ultraHeal = -200;
  SExprContent ctx(t);
  ctx.self = s;
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {{"GetLev", 12}, {"selfGetLev", 30}, {"GetDpsAvg", 35}, {"GetDpsMin", 30},
               {"GetDpsMax", 41}, {"GetArmor(2.9)", 60}, {"GetHeal(100)", 0}, {"GetMp", 500},
               {"IsMe", 0}, {"GetMaxHp", 1000}};
  for (const Case& c : cases) {
    SResult r = Eval(c.text, ctx);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.i, c.expected) << c.text;
  }
  d.m_dpsReachMin = 1;
  EXPECT_EQ(Eval("GetDpsAvg", ctx).i, 30);
  d.m_dpsReachMin = 0;
  d.m_dpsMinAdd = 40;
  EXPECT_EQ(Eval("GetDpsAvg", ctx).i, 41);
  d.m_party = 0;
  d.m_energy = 33;
  EXPECT_EQ(Eval("GetMp", ctx).i, 33);
  for (const char* text : {"GetArmor(5)", "GetArmor(-1)", "GetArmor", "GetHeal"})
    EXPECT_FALSE(Eval(text, ctx).ok) << text;
  SExprContent none;
  none.target = t;
  EXPECT_FALSE(Eval("selfGetLev", none).ok);
  // IsMe: the same creature, another one, no self, no target.
  EXPECT_EQ(On("IsMe", t).i, 1);
  EXPECT_EQ(Eval("IsMe", none).i, 0);
  ASSERT_TRUE(Eval("IsMe", none).ok);
  SExprContent selfOnly;
  selfOnly.self = s;
  EXPECT_FALSE(Eval("IsMe", selfOnly).ok);
  EXPECT_FALSE(Eval("IsMe").ok) << "no target and no self are not the same creature";
}

TEST_F(ExprTest, IsBodyBackTellsWhetherSelfStandsBehindTheTarget) {
  CGameCreature* t = Make();
  CGameCreature* s = Make();
  t->m_position = EvVector3(0, 0, 0);
  t->m_direction = EvVector3(1, 0, 0);
  SExprContent ctx(t);
  ctx.self = s;
  struct Case {
    float x, y;
    bool behind;
  } cases[] = {{10, 0, false}, {0, 10, true}, {-10, 0, true}, {7, 1, false}};
  for (const Case& c : cases) {
    s->m_position = EvVector3(c.x, c.y, 0);
    SResult r = Eval("IsBodyBack", ctx);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.b != 0, c.behind) << c.x << "," << c.y;
  }
}

// ---- attribute modifiers ----

TEST_F(ExprTest, EveryModifierFamilyIsUndoneExactly) {
  const char* cases[] = {
      "AddStr(7)", "AddDex(-3)", "AddWit(5)", "AddCon(2)", "AddSpr(9)", "AddHit(4)", "AddDodge(4)", "AddCHit(4)",
      "AddTough(4)", "AddParry(4)", "AddHpReg(3)", "AddMpReg(3)", "AddUltraHeal(12)", "AddMaxHp(100)",
      "AddMaxMp(50)", "AddArmorAll(8)", "AddDps(6)", "AddDpsMin(2)", "AddDpsMax(3)", "AddDeltaDmgAll(5)",
      "AddEnergyStay(4)", "AddStrRate(0.25)", "AddDexRate(-0.125)", "AddWitRate(0.1)", "AddConRate(0.3)",
      "AddSprRate(0.05)", "AddMaxHpRate(0.2)", "AddMaxMpRate(0.2)", "AddMoveSpeedRate(0.15)",
      "AddAttackSpeedRate(0.1)", "AddEnergyRegRate(0.02)", "AddDmgRateAll(0.1)", "AddArmorRateAll(0.1)",
      "AddBreakRatePre(0.3)", "AddBreakRateLoading(0.3)", "AddHitRateAll(0.5)", "AddDodgeRateAll(0.5)",
      "AddCHitRateAll(0.5)", "AddToughRateAll(0.5)", "AddParryRateAll(0.5)", "AddHealCHitRateAll(0.5)",
      "AddUltraHealRate(0.5)", "AddUseMpRate(0.5)", "AddSkillPreTimeRate(0.5)", "AddAbsorbHpRate(0.5)",
      "AddUltraHateRate(0.5)", "AddDeltaDmgRateAll(0.5)", "AddDmg(1, 9)", "AddDmgRate(2, 0.3)", "AddArmor(3, 9)",
      "AddArmorRate(4, 0.3)", "AddDeltaDmg(0, 9)", "AddDeltaDmgRate(1, 0.25)", "AddCHitRate(2, 0.25)",
      "AddCHitDmgRate(3, 0.25)", "AddHp(-100)", "AddMp(-100)", "SetDpsReachMin", "AddExpRate(0.5)",
      "AddNimbusRate(0.5)", "AddMoneyRate(0.5)", "AddSoulFlashExpRate(0.5)", "State_AddMovable(-1)",
      "SetFreeze(1)", "SetScale(2.5)", "AddScale(0.5)", "AddBuffResist(3, 0.25)", "SkillAddCdTime(9, 100)",
      "SkillAddPreTime(9, 100)", "SkillAddLoadingTime(9, 100)", "SkillAddUseMp(9, 70000)",
      "SkillAddMaxTargetCount(9, 2)", "SkillAddMaxTargetRange(9, 2)", "SkillAddTargetRadius(9, 2)",
      "SkillAddDamage(9, 30)", "SkillAddCriticalRate(9, 0.25)", "SkillAddCriticalDamageRate(9, 0.25)",
  };
  for (const char* text : cases) {
    CGameCreature* c = Make();
    c->GetData().m_hp = 600;  // room both ways for the current values
    c->GetData().m_mp = 300;
    c->GetData().m_energy = 50;
    c->ChangeSpecialState(SS_MOVE, true, false);
    c->GetSkills()->GetOrCreateSkillModifier(9);
    const std::vector<double> before = Snapshot(c);
    ASSERT_TRUE(On(text, c).ok) << text;
    EXPECT_NE(Snapshot(c), before) << text << " changed nothing";
    ASSERT_TRUE(On(text, c, 1).ok) << text;
    EXPECT_EQ(Snapshot(c), before) << text << " was not undone exactly";
  }
  // Every row fails on a missing target, and leaves its own creature alone.
  for (const char* text : cases) {
    CGameCreature* self = Make();
    self->GetSkills()->GetOrCreateSkillModifier(9);
    const std::vector<double> before = Snapshot(self);
    SExprContent ctx;
    ctx.self = self;
    EXPECT_FALSE(Eval(text, ctx).ok) << text;
    EXPECT_EQ(Snapshot(self), before) << text;
  }
}

// Records the show-attribute notifications: "show k" and "rare b".
class CShowRecorder : public ev_base::EvObject {
 public:
  void Show(uintptr_t, uintptr_t kind, uintptr_t, uintptr_t) { seen.push_back("show " + std::to_string(kind)); }
  void Rare(uintptr_t, uintptr_t bits, uintptr_t, uintptr_t) { seen.push_back("rare " + std::to_string(bits)); }
  std::vector<std::string> seen;
};

// The modifiers that the display shows tell it: maximum HP and MP and
// current HP with the common notice (0), move and attack speed with their
// rare bits (4, 8); the maximum MP rate and current MP with none.
TEST_F(ExprTest, ModifiersTellTheDisplayWhatChanged) {
  static CShowRecorder* recorder = new CShowRecorder();  // the broadcast keeps its listeners
  static bool subscribed = false;
  if (!subscribed) {
    ev_base::EvEventBroadcast* b = ev_base::EvEventBroadcast::GetGlobal();
    b->Subscribe(&g_evCreShowAttribChanged, recorder, EV_HANDLER(&CShowRecorder::Show));
    b->Subscribe(&g_evCreRareShowAttribChanged, recorder, EV_HANDLER(&CShowRecorder::Rare));
    subscribed = true;
  }
  const struct {
    const char* text;
    std::vector<std::string> seen;
  } cases[] = {
      {"AddMaxHp(100)", {"show 0"}},          {"AddMaxMp(50)", {"show 0"}},
      {"AddMaxHpRate(0.2)", {"show 0"}},      {"AddHp(-100)", {"show 0"}},
      {"AddMoveSpeedRate(0.15)", {"rare 4"}}, {"AddAttackSpeedRate(0.1)", {"rare 8"}},
      {"AddMaxMpRate(0.2)", {}},              {"AddMp(-100)", {}},
  };
  for (const auto& c : cases) {
    CGameCreature* t = Make();
    recorder->seen.clear();
    ASSERT_TRUE(On(c.text, t).ok) << c.text;
    EXPECT_EQ(recorder->seen, c.seen) << c.text;
  }
  recorder->seen.clear();
}

TEST_F(ExprTest, EachModifierChangesItsOwnField) {
  typedef std::function<double(CGameCreature*)> Field;
  auto d = [](CGameCreature* c) -> SCreData& { return c->GetData(); };
  // The sum over the five types, for the forms that change all of them.
  auto all = [](std::function<double(CGameCreature*, int)> f) {
    return [f](CGameCreature* c) {
      double v = 0;
      for (int i = 0; i < MAX_DMG_TYPE; ++i) v += f(c, i);
      return v;
    };
  };
  struct Case {
    const char* text;
    Field field;
    double delta;
  } cases[] = {
      {"AddStr(7)", [&](CGameCreature* c) { return d(c).m_str.bonus; }, 7},
      {"AddDex(7)", [&](CGameCreature* c) { return d(c).m_dex.bonus; }, 7},
      {"AddWit(7)", [&](CGameCreature* c) { return d(c).m_wit.bonus; }, 7},
      {"AddCon(7)", [&](CGameCreature* c) { return d(c).m_con.bonus; }, 7},
      {"AddSpr(7)", [&](CGameCreature* c) { return d(c).m_spr.bonus; }, 7},
      {"AddHit(4)", [&](CGameCreature* c) { return d(c).m_hit.bonus; }, 4},
      {"AddDodge(4)", [&](CGameCreature* c) { return d(c).m_dodge.bonus; }, 4},
      {"AddCHit(4)", [&](CGameCreature* c) { return d(c).m_cHit.bonus; }, 4},
      {"AddTough(4)", [&](CGameCreature* c) { return d(c).m_tough.bonus; }, 4},
      {"AddParry(4)", [&](CGameCreature* c) { return d(c).m_parry.bonus; }, 4},
      {"AddHpReg(3)", [&](CGameCreature* c) { return d(c).m_hpReg.bonus; }, 3},
      {"AddMpReg(3)", [&](CGameCreature* c) { return d(c).m_mpReg.bonus; }, 3},
      {"AddUltraHeal(12)", [&](CGameCreature* c) { return d(c).m_ultraHeal; }, 12},
      {"AddMaxHp(100)", [&](CGameCreature* c) { return d(c).m_maxHp.bonus; }, 100},
      {"AddMaxMp(50)", [&](CGameCreature* c) { return d(c).m_maxMp.bonus; }, 50},
      {"AddArmorAll(8)", all([&](CGameCreature* c, int i) { return d(c).m_armor[i].bonus; }), 40},
      {"AddDps(6)", [&](CGameCreature* c) { return d(c).m_dpsMinAdd * 1000.0 + d(c).m_dpsMaxAdd; }, 6006},
      {"AddDpsMin(2)", [&](CGameCreature* c) { return d(c).m_dpsMinAdd * 1000.0 + d(c).m_dpsMaxAdd; }, 2000},
      {"AddDpsMax(3)", [&](CGameCreature* c) { return d(c).m_dpsMinAdd * 1000.0 + d(c).m_dpsMaxAdd; }, 3},
      {"AddDeltaDmgAll(5)", all([&](CGameCreature* c, int i) { return d(c).m_deltaDmg[i]; }), 25},
      {"AddEnergyStay(4)", [&](CGameCreature* c) { return d(c).m_energyStay; }, 4},
      {"AddStrRate(0.25)", [&](CGameCreature* c) { return d(c).m_str.percent; }, 25},
      {"AddDexRate(0.25)", [&](CGameCreature* c) { return d(c).m_dex.percent; }, 25},
      {"AddWitRate(0.25)", [&](CGameCreature* c) { return d(c).m_wit.percent; }, 25},
      {"AddConRate(0.25)", [&](CGameCreature* c) { return d(c).m_con.percent; }, 25},
      {"AddSprRate(0.25)", [&](CGameCreature* c) { return d(c).m_spr.percent; }, 25},
      {"AddMaxHpRate(0.2)", [&](CGameCreature* c) { return d(c).m_maxHp.percent; }, 20},
      {"AddMaxMpRate(0.2)", [&](CGameCreature* c) { return d(c).m_maxMp.percent; }, 20},
      {"AddMoveSpeedRate(0.15)", [&](CGameCreature* c) { return d(c).m_moveSpeed.percent; }, 15},
      {"AddAttackSpeedRate(0.1)", [&](CGameCreature* c) { return d(c).m_attackSpeed.percent; }, 10},
      {"AddEnergyRegRate(0.02)", [&](CGameCreature* c) { return d(c).m_energyRegRate; }, 2},
      {"AddDmgRateAll(0.1)", all([&](CGameCreature* c, int i) { return d(c).m_dmg[i].percent; }), 50},
      {"AddArmorRateAll(0.1)", all([&](CGameCreature* c, int i) { return d(c).m_armor[i].percent; }), 50},
      {"AddBreakRatePre(0.3)", [](CGameCreature* c) { return c->GetSkills()->m_breakRatePre.added; }, 30},
      {"AddBreakRateLoading(0.3)", [](CGameCreature* c) { return c->GetSkills()->m_breakRateLoading.added; }, 30},
      {"AddHitRateAll(0.5)", [&](CGameCreature* c) { return d(c).m_hitRateAll; }, 0.5},
      {"AddDodgeRateAll(0.5)", [&](CGameCreature* c) { return d(c).m_dodgeRateAll; }, 0.5},
      {"AddCHitRateAll(0.5)", [&](CGameCreature* c) { return d(c).m_cHitRateAll; }, 0.5},
      {"AddToughRateAll(0.5)", [&](CGameCreature* c) { return d(c).m_toughRateAll; }, 0.5},
      {"AddParryRateAll(0.5)", [&](CGameCreature* c) { return d(c).m_parryRateAll; }, 0.5},
      {"AddHealCHitRateAll(0.5)", [&](CGameCreature* c) { return d(c).m_healCHitRateAll; }, 0.5},
      {"AddUltraHealRate(0.5)", [&](CGameCreature* c) { return d(c).m_ultraHealRate; }, 0.5},
      {"AddUseMpRate(0.5)", [&](CGameCreature* c) { return d(c).m_useMpRate; }, 0.5},
      {"AddSkillPreTimeRate(0.5)", [&](CGameCreature* c) { return d(c).m_skillPreTimeRate; }, 0.5},
      {"AddAbsorbHpRate(0.5)", [&](CGameCreature* c) { return d(c).m_absorbHpRate; }, 0.5},
      {"AddUltraHateRate(0.5)", [&](CGameCreature* c) { return d(c).m_ultraHateRate; }, 0.5},
      {"AddDeltaDmgRateAll(0.5)", all([&](CGameCreature* c, int i) { return d(c).m_deltaDmgRate[i]; }), 2.5},
      {"AddDmg(1, 9)", [&](CGameCreature* c) { return d(c).m_dmg[1].bonus; }, 9},
      {"AddDmgRate(2, 0.3)", [&](CGameCreature* c) { return d(c).m_dmg[2].percent; }, 30},
      {"AddArmor(3, 9)", [&](CGameCreature* c) { return d(c).m_armor[3].bonus; }, 9},
      {"AddArmorRate(4, 0.3)", [&](CGameCreature* c) { return d(c).m_armor[4].percent; }, 30},
      {"AddDeltaDmg(0, 9)", [&](CGameCreature* c) { return d(c).m_deltaDmg[0]; }, 9},
      {"AddDeltaDmgRate(1, 0.25)", [&](CGameCreature* c) { return d(c).m_deltaDmgRate[1]; }, 0.25},
      {"AddCHitRate(2, 0.25)", [&](CGameCreature* c) { return d(c).m_cHitRate[2]; }, 0.25},
      {"AddCHitDmgRate(3, 0.25)", [&](CGameCreature* c) { return d(c).m_cHitDmgRate[3]; }, 0.25},
  };
  for (const Case& k : cases) {
    CGameCreature* c = Make();
    const std::vector<double> before = Snapshot(c);
    const double field = k.field(c);
    ASSERT_TRUE(On(k.text, c).ok) << k.text;
    EXPECT_NEAR(k.field(c) - field, k.delta, 1e-6) << k.text;
    // Nothing else moved: only that field differs (the five of a form for
    // all types, both damage bonuses for AddDps). The rows raise, so the
    // current HP and MP of the full creature stay.
    const std::vector<double> after = Snapshot(c);
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    const std::string name(k.text, std::string(k.text).find('('));
    int expected = 1;
    for (const char* typed :
         {"AddArmorAll", "AddDeltaDmgAll", "AddDmgRateAll", "AddArmorRateAll", "AddDeltaDmgRateAll"})
      if (name == typed) expected = MAX_DMG_TYPE;
    if (name == "AddDps") expected = 2;
    EXPECT_EQ(changed, expected) << k.text;
  }
}

TEST_F(ExprTest, PercentAmountsRoundHalvesAwayFromZero) {
  struct Case {
    const char* text;
    int undo;
    int16_t percent;
  } cases[] = {{"AddStrRate(0.25)", 0, 125}, {"AddStrRate(0.25)", 1, 75}, {"AddStrRate(-0.125)", 0, 87},
               {"AddStrRate(0.125)", 0, 113}, {"AddStrRate(0.004)", 0, 100}, {"AddStrRate(0.005)", 0, 101}};
  for (const Case& c : cases) {
    CGameCreature* cre = Make();
    ASSERT_TRUE(On(c.text, cre, c.undo).ok);
    EXPECT_EQ(cre->GetData().m_str.percent, c.percent) << c.text << " undo " << c.undo;
  }
}

TEST_F(ExprTest, TypedModifiersCheckTheirTypeIndex) {
  CGameCreature* c = Make();
  const std::vector<double> before = Snapshot(c);
  for (const char* text : {"AddDmg(5, 3)", "AddDmg(-1, 3)", "AddDeltaDmgRate(7, 1)", "AddDmg(1)", "AddArmor"})
    EXPECT_FALSE(On(text, c).ok) << text;
  EXPECT_EQ(Snapshot(c), before);
  EXPECT_TRUE(On("AddDmg(4.7, 3)", c).ok);
  EXPECT_EQ(c->GetData().m_dmg[4].bonus, 3);
  EXPECT_TRUE(On("AddDmg(\"x\", 2)", c).ok);
  EXPECT_EQ(c->GetData().m_dmg[0].bonus, 2);
  for (const char* text : {"AddStr", "AddStrRate", "AddHitRateAll"}) EXPECT_FALSE(On(text, c).ok) << text;
}

TEST_F(ExprTest, CurrentValuesAndThePoolClampAsTheirRowsSay) {
  CGameCreature* c = Make();
  EXPECT_TRUE(On("AddMaxHp(-100)", c).ok);
  EXPECT_EQ(c->GetData().GetMaxHp(), 900);
  EXPECT_EQ(c->GetData().m_hp, 900);
  EXPECT_TRUE(On("AddMaxHp(100)", c).ok);
  EXPECT_EQ(c->GetData().GetMaxHp(), 1000);
  EXPECT_EQ(c->GetData().m_hp, 900);
  c->GetData().m_energy = 40;
  On("AddEnergy(-300)", c);
  EXPECT_EQ(c->GetData().m_energy, 0);
  c->GetData().m_energy = 90;
  On("AddEnergy(200)", c);
  EXPECT_EQ(c->GetData().m_energy, 100);
  struct Case {
    int32_t pool, amount, expected;
  } pools[] = {{30, -50, 0}, {30, -30, 0}, {30, -10, 20}, {30, 15, 45}};
  for (const Case& p : pools) {
    c->m_shield = p.pool;
    On("AddDmgPreReceive(" + std::to_string(p.amount) + ")", c);
    EXPECT_EQ(c->m_shield, p.expected) << p.pool << " " << p.amount;
  }
  On("ClearDmgPreReceive", c, 1);
  EXPECT_EQ(c->m_shield, 0);
  c->GetData().m_hp = 980;
  On("AddHp(50)", c);
  EXPECT_EQ(c->GetData().m_hp, 1000);
  c->GetData().m_mp = 20;
  On("AddMp(-50)", c);
  EXPECT_EQ(c->GetData().m_mp, 0);
}

// ---- damage and healing ----

TEST_F(ExprTest, HealWritesTheRequestedAmountAndSkipsTheDead) {
  CGameCreature* t = Make();
  CGameCreature* healer = Make();
  healer->GetData().m_ultraHeal = 20;
  healer->GetData().m_ultraHealRate = 0.5f;
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  release.caster = healer;
  SExprContent ctx(t);
  ctx.release = &release;
  t->GetData().m_hp = 500;
  // Replay the critical draw to know what the heal must do.
  srand(1234);
  const bool critical = RollHealCritical(0.0, healer);
  srand(1234);
  ASSERT_TRUE(Eval("Heal(100, 1.0, 2.0)", ctx).ok);
  int32_t amount = static_cast<int32_t>((100 + 2 * 20) * 1.5);  // bonus, then the rate
  if (critical) amount = static_cast<int32_t>(amount * 1.5);
  ASSERT_EQ(host->GetDamages().size(), 1u);
  const SDamageInfo& e = host->GetDamages()[0];
  EXPECT_EQ(e.amount, -amount);
  EXPECT_EQ(e.flags, (critical ? 0x20 : 0) | 1 | RELEASE_SKILL << 6);
  EXPECT_EQ(t->GetData().m_hp, std::min(500 + amount, 1000));
  EXPECT_EQ(e.hpPercent, t->GetData().m_hp * 100 / 1000);
  // A negative bonus factor ignores the healer's bonuses.
  t->GetData().m_hp = 100;
  srand(99);
  const bool critical2 = RollHealCritical(0.0, healer);
  srand(99);
  ASSERT_TRUE(Eval("Heal(100, 1.0, -1.0)", ctx).ok);
  EXPECT_EQ(host->GetDamages()[0].amount, critical2 ? -150 : -100);
  // At full HP nothing is healed but the entry is written all the same.
  t->GetData().m_hp = 1000;
  ASSERT_TRUE(Eval("Heal(80, 1.0, -1.0)", ctx).ok);
  ASSERT_EQ(host->GetDamages().size(), 1u);
  EXPECT_EQ(t->GetData().m_hp, 1000);
  EXPECT_EQ(host->GetDamages()[0].hpPercent, 100);
  t->m_bDead = 1;
  ASSERT_TRUE(Eval("Heal(80)", ctx).ok);
  EXPECT_TRUE(host->GetDamages().empty());
  t->m_bDead = 0;
  EXPECT_FALSE(Eval("Heal", ctx).ok);
  EXPECT_FALSE(On("Heal(80)", t).ok) << "no release";
}

TEST_F(ExprTest, RecvDmgKeepsAUserAliveAgainstABuffUnlessTold) {
  TestUser* u = Make<TestUser>();
  u->GetData().m_hp = 300;
  CReleaseAction buff;
  buff.kind = RELEASE_BUFF;
  SExprContent ctx(u);
  ctx.release = &buff;
  ASSERT_TRUE(Eval("RecvDmg(2, 1000)", ctx).ok);
  EXPECT_EQ(u->GetData().m_hp, 1);
  ASSERT_EQ(host->GetDamages().size(), 1u);
  EXPECT_EQ(host->GetDamages()[0].amount, 299);
  EXPECT_EQ(host->GetDamages()[0].flags, 1 | RELEASE_BUFF << 6 | 2 << 13);
  EXPECT_EQ(host->GetDamages()[0].hpPercent, 1);
  ASSERT_TRUE(Eval("RecvDmg(0, 0)", ctx).ok);
  EXPECT_TRUE(host->GetDamages().empty());
  EXPECT_FALSE(Eval("RecvDmg(5, 10)", ctx).ok);
  EXPECT_FALSE(Eval("RecvDmg(-1, 10)", ctx).ok);
  EXPECT_FALSE(Eval("RecvDmg(1)", ctx).ok);
  ASSERT_TRUE(Eval("RecvDmg(0, 1000, 1)", ctx).ok);
  EXPECT_EQ(u->GetData().m_hp, 0);
  EXPECT_EQ(host->GetDamages()[0].hpPercent, 0);
}

TEST_F(ExprTest, ReleaseHitAndDmgFollowsTheDodgeParryAndCriticalDraws) {
  CGameCreature* a = Make(20);
  CGameCreature* d = Make(20);
  d->GetData().m_dodgeRateAll = 0.5f;
  d->GetData().m_party = 0;
  d->GetData().m_parryRateAll = 0.4f;
  a->GetData().m_cHitRateAll = 0.4f;
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  SExprContent ctx(d);
  ctx.self = a;
  ctx.release = &release;
  bool sawFullDodge = false;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    d->GetData().m_hp = 1000;
    // The same draws in the same order, computed here.
    srand(seed);
    const int wl = a->GetWeaponLevel();
    const int dodge = RollDodge(wl, d);
    int32_t amount = ScaleByDodge(200, dodge);
    const int parry = RollParry(wl, d);
    amount = ScaleByParry(amount, parry);
    const bool critical = RollCritical(0.0, 1, a, d);
    if (critical) amount = GetCriticalDamage(amount, 0.0, 1, a, d);
    const int32_t taken = amount > 0 ? d->CalcDamageReceived(amount, 1, a, a->GetData().m_level) : 0;
    // A tick clears the trigger marks of the last draw.
    a->GetSkills()->Tick(0);
    d->GetSkills()->Tick(0);
    srand(seed);
    ASSERT_TRUE(Eval("ReleaseHitAndDmg(1, 200)", ctx).ok);
    // The trigger marks: SelfMiss 1 and SelfBeMissed 2 for a dodge, SelfParry
    // 7 for a parry, SelfCritical 5 and SelfBeCriticaled 6 for a critical,
    // each with the other creature's id.
    const uint32_t aId = static_cast<uint32_t>(a->GetObjectId()), dId = static_cast<uint32_t>(d->GetObjectId());
    const struct {
      CGameCreature* who;
      int index;
      bool marked;
      uint32_t partner;
    } marks[] = {{d, 1, dodge != 0, aId},  {a, 2, dodge != 0, dId},  {d, 7, parry != 0, aId},
                 {a, 5, critical, dId},    {d, 6, critical, aId},    {a, 1, false, 0},
                 {d, 2, false, 0},         {a, 7, false, 0},         {d, 5, false, 0},
                 {a, 6, false, 0}};
    for (const auto& m : marks) {
      EXPECT_EQ(m.who->GetSkills()->GetTriggerFlag(m.index), m.marked)
          << seed << (m.who == a ? " attacker" : " defender") << " trigger " << m.index;
      if (m.marked) {
        EXPECT_EQ(m.who->GetSkills()->GetTriggerPartner(m.index), m.partner) << seed << " " << m.index;
      }
    }
    ASSERT_EQ(host->GetDamages().size(), 1u);
    const SDamageInfo& e = host->GetDamages()[0];
    EXPECT_EQ(e.flags, 1 | dodge << 1 | parry << 3 | (critical ? 0x20 : 0) | 1 << 6 | 1 << 13) << seed;
    EXPECT_EQ(e.amount, taken) << seed;
    EXPECT_EQ(d->GetData().m_hp, 1000 - taken) << seed;
    if (dodge == 1) {
      sawFullDodge = true;
      EXPECT_EQ(e.amount, 0);
      EXPECT_EQ(e.hpPercent, 0);
      EXPECT_TRUE(d->GetSkills()->GetTriggerFlag(1));
      EXPECT_EQ(d->GetSkills()->GetTriggerPartner(1), static_cast<uint32_t>(a->GetObjectId()));
    }
  }
  EXPECT_TRUE(sawFullDodge);
  ctx.release = nullptr;
  EXPECT_FALSE(Eval("ReleaseHitAndDmg(1, 200)", ctx).ok);
}

// A script may name any amount: a critical hit of two billion stays a hit
// at the top of the int range, and the damage taken saturates as well.
TEST_F(ExprTest, HugeHitsAndDamagesStayAtTheTopOfTheIntRange) {
  CGameCreature* a = Make(20);
  CGameCreature* d = Make(20);
  // A sure critical, no dodge, no parry.
  a->GetData().m_cHitRate[0] = 5;
  d->GetData().m_toughRateAll = -10;
  d->GetData().m_dodgeRateAll = -10;
  d->GetData().m_party = 1;
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  SExprContent ctx(d);
  ctx.self = a;
  ctx.release = &release;
  const struct {
    const char* text;
    int16_t deltaDmg;  // the defender's flat damage bonus of type 0
  } cases[] = {
      {"ReleaseHitAndDmg(0, 2000000000)", 0},
      {"ReleaseHitAndDmg(0, 2147483647)", 100},
      {"ReleaseHitAndDmg(0, 1500000000)", 32767},
  };
  for (const auto& c : cases) {
    d->m_bDead = 0;
    d->GetData().m_hp = 1000;
    d->GetData().m_deltaDmg[0] = c.deltaDmg;
    host->ClearDamages();
    ASSERT_TRUE(Eval(c.text, ctx).ok) << c.text;
    ASSERT_EQ(host->GetDamages().size(), 1u) << c.text;
    const SDamageInfo& e = host->GetDamages()[0];
    EXPECT_EQ(e.flags & 0x20, 0x20) << c.text << ": a critical";
    EXPECT_GT(e.amount, 1000000000) << c.text;
    EXPECT_EQ(d->GetData().m_hp, 0) << c.text;
  }
  // The damage a creature would take of a huge amount, as "ApplyDmg" asks.
  d->GetData().m_deltaDmg[0] = 100;
  const SResult taken = Eval("ApplyDmg(0, 2147483647)", ctx);
  ASSERT_TRUE(taken.ok);
  EXPECT_GT(taken.i, 1000000000);
  d->GetData().m_deltaDmg[0] = 0;
}

TEST_F(ExprTest, AbsorbMpMovesMpUnlessUndone) {
  CGameCreature* from = Make();
  CGameCreature* to = Make();
  from->GetData().m_mp = 100;
  to->GetData().m_mp = 50;
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  release.target.kind = 1;
  release.target.creature = from;
  SExprContent ctx(to);
  ctx.release = &release;
  ASSERT_TRUE(Eval("AbsorbMp(30, 2.0)", ctx, 1).ok);
  EXPECT_EQ(from->GetData().m_mp, 100);
  ASSERT_TRUE(Eval("AbsorbMp(30, 2.0)", ctx).ok);
  EXPECT_EQ(from->GetData().m_mp, 70);
  EXPECT_EQ(to->GetData().m_mp, 110);
  release.target.kind = 2;
  EXPECT_FALSE(Eval("AbsorbMp(30)", ctx).ok);
}

// A skill row's rate whose gain passes the int range fills the mp up to its
// most; a negative one gives nothing.
TEST_F(ExprTest, AnAbsorbRatePastTheIntRangeFillsTheMpToItsMost) {
  CGameCreature* from = Make();
  CGameCreature* to = Make();
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  release.target.kind = 1;
  release.target.creature = from;
  SExprContent ctx(to);
  ctx.release = &release;
  const int32_t most = to->GetData().GetMaxMp();
  ASSERT_GT(most, 60);
  const struct {
    const char* expr;
    int32_t gained;
  } cases[] = {{"AbsorbMp(30, 1000000000.0)", most - 50}, {"AbsorbMp(30, -1000000000.0)", 0},
               {"AbsorbMp(30, 0.5)", 15}};
  for (const auto& c : cases) {
    from->GetData().m_mp = 100;
    to->GetData().m_mp = 50;
    ASSERT_TRUE(Eval(c.expr, ctx).ok) << c.expr;
    EXPECT_EQ(from->GetData().m_mp, 70) << c.expr;
    EXPECT_EQ(to->GetData().m_mp, 50 + c.gained) << c.expr;
  }
}

TEST_F(ExprTest, HatePkAndBattleFunctions) {
  TestUser* u = Make<TestUser>();
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  SExprContent ctx(u);
  ctx.release = &release;
  EXPECT_TRUE(Eval("AddHate(5, 100)", ctx).ok);
  EXPECT_TRUE(u->m_hateList.empty());
  EXPECT_FALSE(Eval("AddHate(5)", ctx).ok);
  u->GetData().m_pk = 20;
  EXPECT_TRUE(On("AddPk(-50)", u).ok);
  EXPECT_EQ(u->GetData().m_pk, 0);
  EXPECT_TRUE(On("AddPk(30)", u, 1).ok);
  EXPECT_EQ(u->GetData().m_pk, 30);
  EXPECT_TRUE(On("AddPk(\"x\")", u).ok);
  EXPECT_EQ(u->GetData().m_pk, 30);
  u->m_elapsed = 4321;
  EXPECT_TRUE(On("EnterBattle", u).ok);
  EXPECT_EQ(u->m_bInBattle, 1);
  EXPECT_EQ(u->m_valueAfterBattle, 4321);
}

// ---- states, experience, money, items ----

TEST_F(ExprTest, SpecialStatesStackAndComeBackOnlyWhenAllAreUndone) {
  CGameCreature* c = Make();
  c->ChangeSpecialState(SS_MOVE, true, false);
  On("State_AddMovable(-1)", c);
  On("State_AddMovable(-1)", c);
  EXPECT_EQ(c->GetSpecialCounter(SS_MOVE), -1);
  EXPECT_EQ(On("State_GetMovable", c).i, 0);
  On("State_AddMovable(-1)", c, 1);
  EXPECT_EQ(c->GetSpecialCounter(SS_MOVE), 0);
  On("State_AddMovable(-1)", c, 1);
  EXPECT_EQ(c->GetSpecialCounter(SS_MOVE), 1);
  EXPECT_EQ(On("State_GetMovable", c).i, 1);
  On("State_AddMovable(0)", c);
  EXPECT_EQ(c->GetSpecialCounter(SS_MOVE), 0);
  EXPECT_FALSE(On("State_AddRidable(1, 2)", c).ok);
}

TEST_F(ExprTest, RewardsScaleByTheRewardRateAndMoneyTakesTheBoundPartFirst) {
  TestUser* u = Make<TestUser>();
  host->m_fRewardRate = 1.5f;
  const int32_t before = u->GetData().m_exp;
  EXPECT_TRUE(On("AddExp(100)", u).ok);
  EXPECT_EQ(u->GetData().m_exp - before, 150);
  host->m_fRewardRate = 1.0f;
  u->GetData().m_money = 300;
  u->GetData().m_bindMoney = 100;
  EXPECT_TRUE(On("AddMoney(-500)", u).ok);
  EXPECT_EQ(u->GetData().m_money, 0);
  EXPECT_EQ(u->GetData().m_bindMoney, 0);
  EXPECT_TRUE(On("AddBindMoney(70)", u).ok);
  EXPECT_EQ(u->GetData().m_money, 70);
  EXPECT_EQ(u->GetData().m_bindMoney, 70);
  u->GetData().m_points = 5;
  On("AddPoint", u);
  EXPECT_EQ(u->GetData().m_points, 5);
  u->GetData().m_points = 2;
  On("AddPoint(9)", u, 1);
  EXPECT_EQ(u->GetData().m_points, 3);
  On("AddUltraTalentPoint(-4)", u);
  EXPECT_EQ(u->GetData().m_ultraTalentPoint, 0);
  On("AddUltraTalentPoint(4)", u, 1);
  EXPECT_EQ(u->GetData().m_ultraTalentPoint, 4);
  On("ClearUltraTalentPoint", u);
  EXPECT_EQ(u->GetData().m_ultraTalentPoint, 0);
}

TEST_F(ExprTest, ItemsAreAddedCountedAndRemovedInTheBags) {
  CGameWorld serials;  // numbers the items
  CGameCreature* c = Make();
  // Stacks of up to 100 single units.
  items.AddStackable(300, 1, 100, 7);
  CItemBags* bags = c->GetBag();
  EXPECT_TRUE(On("AddItem(300, 250)", c).ok);
  EXPECT_EQ(bags->GetItemCount(300), 100);
  EXPECT_EQ(On("GetItemCount(300)", c).i, 100);
  EXPECT_TRUE(On("AddItem(300, 0)", c).ok) << "the made item is destroyed";
  EXPECT_TRUE(On("AddItem(999)", c).ok);
  EXPECT_EQ(bags->GetItemCount(300), 100);
  EXPECT_EQ(bags->GetUsedSlotCount(true, true), 1);
  EXPECT_EQ(On("GetItemSpace", c).i, 29);
  EXPECT_EQ(On("GetTaskItemSpace", c).i, 30);
  EXPECT_TRUE(On("RemoveItem(300, 30)", c).ok);
  EXPECT_EQ(bags->GetItemCount(300), 70);
  EXPECT_FALSE(On("RemoveItem(300)", c).ok);
  CItemInstance* stack = bags->GetItem(0, 0, 0);
  ASSERT_NE(stack, nullptr);
  SExprContent ctx(c);
  ctx.targetItemSerial = stack->m_Serial;
  EXPECT_EQ(Eval("IsTargetItemType(7)", ctx).b, 1);
  EXPECT_EQ(Eval("IsTargetItemType(8)", ctx).b, 0);
  stack->m_ItemId = 301;  // a template the table lacks
  EXPECT_EQ(Eval("IsTargetItemType(0)", ctx).b, 1);
  stack->m_ItemId = 300;
  items.AddAttrib(12, 3);
  EXPECT_TRUE(On("AddItemEx(300, 12, 4, 2, 0, 9)", c).ok);
  // Of another colour than the stack, so in a slot of its own.
  const CItemInstance* ex = bags->GetItem(0, 0, 1);
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->GetColor(), 3);
  EXPECT_EQ(ex->m_AttribId, 12);
  EXPECT_EQ(ex->m_HoleCount, 3) << "9 holes clamped to the most of colour 3";
  EXPECT_EQ(ex->m_AttribDelta, 4);
  EXPECT_EQ(ex->m_Bind, 2);
}

// The item standard values of the context item: its need level, colour,
// party and type, and for the starred ones its smithing level, handed to the
// item formulas; the main attribute by party, 0 for a party past 5.
TEST_F(ExprTest, ItemStandardValuesComeFromTheItemFormulas) {
  CGameWorld serials;  // numbers the items
  const SCreDataConst saved = g_creDataConst;
  SCreDataConst& k = g_creDataConst;
  k.MATTR2DMG = 2;
  k.DPS_MATTR_RATE = 0.3;
  k.DPS_ITEM_RATE = 0.7;
  k.CON2HP = 10;
  k.HP_ITEM_RATE = 0.5;
  k.SPR2REG = 3;
  k.ULTRA_HEAL_RATE = 0.4;
  k.ELEMENT_ARMOR_DRR_MAX = 0.5;
  items.system->m_ItemMaxSmithingLevel = 10;
  CGameCreature* t = Make();
  const struct {
    const char* name;
    EItemAttr attr;
  } attrs[] = {{"ItemGetStr", ITEM_ATTR_STR},         {"ItemGetDex", ITEM_ATTR_DEX},
               {"ItemGetWit", ITEM_ATTR_WIT},         {"ItemGetCon", ITEM_ATTR_CON},
               {"ItemGetSpr", ITEM_ATTR_SPR},         {"ItemGetHit", ITEM_ATTR_HIT},
               {"ItemGetDodge", ITEM_ATTR_DODGE},     {"ItemGetCHit", ITEM_ATTR_CHIT},
               {"ItemGetTough", ITEM_ATTR_TOUGH},     {"ItemGetParry", ITEM_ATTR_PARRY},
               {"ItemGetMinDmg", ITEM_ATTR_MIN_DMG},  {"ItemGetMaxDmg", ITEM_ATTR_MAX_DMG},
               {"ItemGetMaxHp", ITEM_ATTR_MAX_HP},    {"ItemGetUltraHeal", ITEM_ATTR_ULTRA_HEAL},
               {"ItemGetHpRecover", ITEM_ATTR_HP_RECOVER}, {"ItemGetMpRecover", ITEM_ATTR_MP_RECOVER}};
  uint16_t id = 300;
  int nonZero = 0;
  for (int party = 0; party <= 6; ++party)
    for (int type : {1, 2, 4, 10, 11, 12}) {
      CItemClass& c = items.AddClass(id, type, party);
      c.m_MinLevel = 35;
      c.m_WorstColor = 3;
      CItemInstance* item = items.system->CreateItem(id++, 0, 0, 0);
      ASSERT_NE(item, nullptr);
      item->SetSmithLevel(4);
      SExprContent ctx(t);
      ctx.item = item;
      const int L = 35, q = 3, s = item->m_SmithLevel;
      SCOPED_TRACE("party " + std::to_string(party) + " type " + std::to_string(type));
      EXPECT_EQ(Eval("ItemGetLevel", ctx).i, L);
      EXPECT_EQ(Eval("ItemGetWeaponDps", ctx).i, ItemGetWeaponDps(L, q, party, s));
      EXPECT_EQ(Eval("ItemGetArmor", ctx).i, ItemGetAttr(ITEM_ATTR_ARMOR, L, q, party, type, s));
      EXPECT_EQ(Eval("ItemGetMagicArmor", ctx).i, ItemGetMagicArmor(L, q, type, s));
      for (const auto& a : attrs) {
        const int32_t v = ItemGetAttr(a.attr, L, q, party, type, 0);
        nonZero += v != 0;
        EXPECT_EQ(Eval(a.name, ctx).i, v) << a.name;
      }
      const EItemAttr main = party == 0 ? ITEM_ATTR_STR : party == 3 || party == 4 ? ITEM_ATTR_DEX : ITEM_ATTR_WIT;
      EXPECT_EQ(Eval("ItemGetMAttr", ctx).i, party <= 5 ? ItemGetAttr(main, L, q, party, type, 0) : 0);
      CGsItem::DeleteItem(item);
    }
  EXPECT_GT(nonZero, 100);
  SExprContent none(t);
  EXPECT_FALSE(Eval("ItemGetMAttr", none).ok) << "no item";
  g_creDataConst = saved;
}

TEST_F(ExprTest, ItemCountsByAttributesAndSmithing) {
  CGameWorld serials;  // numbers the items
  TestUser* u = Make<TestUser>();
  items.system->m_ItemMaxSmithingLevel = 10;
  items.AddClass(1).m_UseType = 1;
  items.AddClass(2);
  auto make = [&](uint16_t cls, int attrs, int smith) {
    CItemInstance* i = items.system->CreateItem(cls, 0, 0, 0);
    i->m_AttribNum = static_cast<uint8_t>(attrs);
    i->SetSmithLevel(smith);
    return i;
  };
  for (CItemInstance* i : {make(1, 2, 0), make(1, 1, 3), make(2, 5, 1)}) ASSERT_TRUE(u->GetBag()->AddItem(i, false, 0));
  u->GetEquipments()->EquipAt(make(2, 3, 2), 0, false, 0);
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {{"GetIdentifiedItemCount", 2}, {"GetIdentifiedItemCount(1, 1)", 1},
               {"GetIdentifiedItemCount(2)", 1}, {"GetSmithingItemCount", 3}, {"GetSmithingItemCount(1, 2)", 1},
               {"GetSmithingItemCount(2, 3)", 0}};
  for (const Case& c : cases) EXPECT_EQ(On(c.text, u).i, c.expected) << c.text;
  EXPECT_FALSE(On("GetSmithingItemCount", Make()).ok);
}

TEST_F(ExprTest, TheMainAttributeOfAnItemFollowsItsPartyAndNoClassHasNone) {
  CGameWorld serials;  // numbers the items
  g_creDataConst.DPS_MATTR_RATE = 0.5;
  g_creDataConst.MATTR2DMG = 4;
  TestUser* u = Make<TestUser>();
  struct Case {
    int party;
    EItemAttr attr;  // ITEM_ATTR_ARMOR: none
  } cases[] = {{0, ITEM_ATTR_STR}, {1, ITEM_ATTR_WIT}, {2, ITEM_ATTR_WIT}, {3, ITEM_ATTR_DEX},
               {4, ITEM_ATTR_DEX}, {5, ITEM_ATTR_WIT}, {6, ITEM_ATTR_ARMOR}};
  uint16_t id = 40;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.party);
    CItemClass& cls = items.AddClass(id, 4, k.party);
    cls.m_MinLevel = 30;
    cls.m_WorstColor = 3;
    CItemInstance* item = items.system->CreateItem(id++, 0, 0, 0);
    ASSERT_NE(item, nullptr);
    // A template for every class still has attribute values of its own.
    ASSERT_NE(ItemGetAttr(ITEM_ATTR_WIT, 30, 3, k.party, 4, 0), 0);
    const int32_t expected = k.attr == ITEM_ATTR_ARMOR ? 0 : ItemGetAttr(k.attr, 30, 3, k.party, 4, 0);
    SExprContent ctx(u);
    ctx.item = item;
    const SResult r = Eval("ItemGetMAttr", ctx);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.i, expected);
    EXPECT_EQ(ItemGetMAttr(30, 3, k.party, 4, 0), expected);
    CGsItem::DeleteItem(item);
  }
  g_creDataConst.DPS_MATTR_RATE = 0;
  g_creDataConst.MATTR2DMG = 0;
}

// ---- skills and buffs ----

TEST_F(ExprTest, TheStandardSkillDamageOfAPartyReadsLevelZeroAsLevelOne) {
  g_creDataConst.DPS_SKILL_RATE = 1.5;
  CSkillClass& skill = items.AddSkill(21);
  skill.SkillParty = 0;
  skill.SkillMaxLevel = 5;
  skill.SkillStudyNeedLev = {10, 20};
  auto expected = [](int need, int party) {
    const float factor = static_cast<float>(need / 80.0 + 1);
    return static_cast<int32_t>(static_cast<int32_t>(GetPartyDps(need, party) * 1.5) * static_cast<double>(factor));
  };
  EXPECT_EQ(GetSkillStdDmg(0, 21, 2), expected(20, 0));
  EXPECT_EQ(GetSkillStdDmg(0, 21, 1), expected(10, 0));
  EXPECT_EQ(GetSkillStdDmg(0, 21, 0), expected(10, 0));
  // The party given, not the skill's own, picks the curve.
  EXPECT_EQ(GetSkillStdDmg(3, 21, 2), expected(20, 3));
  EXPECT_EQ(GetSkillStdDmg(0, 9999, 2), 0) << "no definition";
}

TEST_F(ExprTest, SkillDamageUsesTheStudyLevelCurve) {
  g_creDataConst.DPS_SKILL_RATE = 1.5;
  CSkillClass& skill = items.AddSkill(21);
  skill.SkillParty = 0;
  skill.SkillMaxLevel = 5;
  skill.SkillStudyNeedLev = {10, 20};
  CGameCreature* t = Make();
  t->GetData().m_dps = 40;
  SExprContent ctx(t);
  ctx.skillId = 21;
  ctx.skillLevel = 2;
  const int32_t std = static_cast<int32_t>(static_cast<int32_t>(GetPartyDps(20, 0) * 1.5) * (20 / 80.0 + 1));
  EXPECT_EQ(Eval("SkillStdDmg", ctx).i, std);
  EXPECT_EQ(Eval("SkillStdDmgMin", ctx).i, static_cast<int32_t>((1 - double(0.05f)) * std));
  EXPECT_EQ(Eval("SkillStdDmgMax", ctx).i, static_cast<int32_t>((1 + double(0.05f)) * std));
  EXPECT_EQ(Eval("DpsAndSkillAvg(0.5, 2.0)", ctx).i, static_cast<int32_t>(std * 2.0 + 40 * 0.5));
  EXPECT_EQ(Eval("UsingSkillLevel", ctx).i, 2);
  EXPECT_EQ(Eval("UsingSkillStudyLevel", ctx).i, 20);
  EXPECT_FALSE(Eval("DpsAndSkillAvg(0.5)", ctx).ok);
  ctx.skillId = 0;
  for (const char* text : {"SkillStdDmg", "UsingSkillLevel", "DpsAndSkillMax(1, 1)"})
    EXPECT_FALSE(Eval(text, ctx).ok) << text;
  g_creDataConst.DPS_SKILL_RATE = 0;
}

TEST_F(ExprTest, TheStandardSkillDamageHoldsItsLevelFactorAsAFloat) {
  // Study level 4: the factor 1.05 is a little less as a float, so a base of
  // 20 gives 20 where the same factor in double gives 21.
  CSkillClass& skill = items.AddSkill(22);
  skill.SkillParty = 0;
  skill.SkillMaxLevel = 1;
  skill.SkillStudyNeedLev = {4};
  ASSERT_GT(GetPartyDps(4, 0), 0);
  g_creDataConst.DPS_SKILL_RATE = 20.5 / GetPartyDps(4, 0);
  const int32_t base = static_cast<int32_t>(GetPartyDps(4, 0) * g_creDataConst.DPS_SKILL_RATE);
  ASSERT_EQ(base, 20);
  const float factor = static_cast<float>(4 / 80.0 + 1);
  const int32_t expected = static_cast<int32_t>(base * static_cast<double>(factor));
  ASSERT_NE(expected, static_cast<int32_t>(base * (4 / 80.0 + 1))) << "the case must tell the two apart";
  CGameCreature* t = Make();
  SExprContent ctx(t);
  ctx.skillId = 22;
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    ctx.skillLevel = level;
    EXPECT_EQ(GetSkillStdDmg(0, 22, level), expected);
    EXPECT_EQ(Eval("SkillStdDmg", ctx).i, expected);
    EXPECT_EQ(Eval("SkillStdDmgMin", ctx).i, RateDec(expected, 0.05f));
    EXPECT_EQ(Eval("SkillStdDmgMax", ctx).i, RateInc(expected, 0.05f));
  }
  g_creDataConst.DPS_SKILL_RATE = 0;
}

// The expression functions take the standard skill damage from the creature
// formula, with the skill's own party and the last factor held as a 32-bit
// float: at some levels that truncates one lower than a double would.
TEST_F(ExprTest, TheSkillDamageFunctionsUseTheCreatureFormula) {
  g_creDataConst.DPS_SKILL_RATE = 1.0;
  CSkillClass& skill = items.AddSkill(21);
  skill.SkillParty = 2;
  skill.SkillMaxLevel = 400;
  for (int need = 1; need <= 400; ++need) skill.SkillStudyNeedLev.push_back(need);
  CGameCreature* t = Make();
  t->GetData().m_dps = 40;
  SExprContent ctx(t);
  ctx.skillId = 21;
  int differ = 0;
  for (int level = 1; level <= 400; ++level) {
    ctx.skillLevel = level;
    const int32_t std = GetSkillStdDmg(2, 21, level);
    const int32_t inDouble =
        static_cast<int32_t>(static_cast<int32_t>(GetPartyDps(level, 2) * 1.0) * (level / 80.0 + 1));
    differ += std != inDouble;
    ASSERT_EQ(Eval("SkillStdDmg", ctx).i, std) << "level " << level;
    ASSERT_EQ(Eval("DpsAndSkillAvg(0, 1)", ctx).i, std) << "level " << level;
  }
  EXPECT_GT(differ, 0) << "no level tells the two precisions apart";
  g_creDataConst.DPS_SKILL_RATE = 0;
}

TEST_F(ExprTest, BuffFunctionsReadAndChangeTheTargetsBuffs) {
  CGameCreature* t = Make(50);
  CSkillContainer* s = t->GetSkills();
  items.AddBuff(70).m_BuffMaxLevel = 5;
  ASSERT_TRUE(s->AddBuffById(70, 3, nullptr, 2, 11, 22, 1));
  CReleaseAction* release = new CReleaseAction();
  release->kind = RELEASE_BUFF;
  release->state = 2;
  release->running = 1;
  release->loadingTime = 5000;
  release->elapsed = 1200;
  s->FindBuff(70)->SetRelease(release);
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {{"FindBuff(70)", 1}, {"FindBuff(71)", 0}, {"FindBuffLevel(70)", 3}, {"FindBuffParam1(70)", 11},
               {"FindBuffParam2(70)", 22}, {"GetBuffLeftMSeconds(70)", 3800},
               {"CalcBuffAttenuation(100, 60, 30, 0.05)", 20}, {"CalcBuffAttenuation(100, 60, 55, 0.05)", 100}};
  for (const Case& c : cases) EXPECT_EQ(On(c.text, t).i, c.expected) << c.text;
  release->state = RELEASE_STATE_END;
  EXPECT_EQ(On("GetBuffLeftMSeconds(70)", t).i, 0);
  release->state = 2;
  On("ModifyBuffParam2(70, 99)", t);
  EXPECT_EQ(s->FindBuff(70)->GetParam(1), 99);
  for (const char* text : {"AddBuffResist(0, 1)", "AddBuffResist(16, 1)", "AddBuffResist(\"a\", 1)", "FindBuff"})
    EXPECT_FALSE(On(text, t).ok) << text;
  EXPECT_TRUE(On("AddBuff(80, 1, 0, 0, 0)", t, 1).ok);
  EXPECT_TRUE(On("AddBuff(70, 1, 0, 0, 0)", t, 1).ok);
  EXPECT_EQ(release->endReason, 1) << "undone, the buff's release stops";
  s->Tick(0);
  EXPECT_EQ(s->FindBuff(70), nullptr) << "and the tick takes the buff away";
  // A buff cannot add itself.
  CReleaseAction own;
  own.kind = RELEASE_BUFF;
  own.sourceId = 90;
  SExprContent ctx(t);
  ctx.release = &own;
  EXPECT_FALSE(Eval("AddBuff(90)", ctx).ok);
  EXPECT_TRUE(Logged("ERRO [CExpr_AddBuff::OnCall] Effect Add Error!(effect = 90)\n")) << All();
  // A beneficial buff is never resisted; parameters count as given.
  TestUser* caster = Make<TestUser>(40);
  items.AddBuff(91).Release.Benefit = 1;
  CReleaseAction skill;
  skill.kind = RELEASE_SKILL;
  skill.caster = caster;
  ctx.release = &skill;
  t->GetSkills()->m_immunity[0] = 5.0f;
  EXPECT_TRUE(Eval("AddBuff(91, 2, 7)", ctx).ok);
  ASSERT_NE(s->FindBuff(91), nullptr);
  EXPECT_EQ(s->FindBuff(91)->GetParam(0), 7);
  EXPECT_FALSE(s->FindBuff(91)->HasParam(1));
  EXPECT_EQ(s->FindBuff(91)->m_casterId, static_cast<uint32_t>(caster->GetObjectId()));
  // A harmful buff against a certain resistance never lands.
  items.AddBuff(92).Release.Special = 4;
  t->GetSkills()->m_immunity[4] = 1.0f;
  EXPECT_TRUE(Eval("AddBuff(92)", ctx).ok);
  EXPECT_EQ(s->FindBuff(92), nullptr);
}

// A harmful buff is resisted with the level gap's chance plus the target's
// resistance: 4 levels of grace for a user on an NPC, 7 for a user on a
// user, 100 otherwise, 0.05 a level past the grace, at most 0.6. Each case
// sits at the edge: with the resistance that makes the sum 1 the buff never
// lands, with 0.05 less it lands within a few hundred casts.
TEST_F(ExprTest, AHarmfulBuffIsResistedByTheLevelGapPlusTheResistance) {
  const struct {
    const char* what;
    bool userCaster;
    int casterLevel;
    bool userTarget;
    int targetLevel;
    float gap;
  } cases[] = {
      {"user 40 on NPC 50", true, 40, false, 50, 0.3f},
      {"user 40 on user 50", true, 40, true, 50, 0.15f},
      {"user 1 on NPC 99", true, 1, false, 99, 0.6f},
      {"user 46 on NPC 50", true, 46, false, 50, 0.0f},
      {"NPC 1 on user 99", false, 1, true, 99, 0.0f},
  };
  int32_t id = 120;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CGameCreature* caster = c.userCaster ? static_cast<CGameCreature*>(Make<TestUser>(c.casterLevel))
                                         : static_cast<CGameCreature*>(Make<TestNpc>(c.casterLevel));
    CGameCreature* t = c.userTarget ? static_cast<CGameCreature*>(Make<TestUser>(c.targetLevel))
                                    : static_cast<CGameCreature*>(Make<TestNpc>(c.targetLevel));
    CReleaseAction skill;
    skill.kind = RELEASE_SKILL;
    skill.caster = caster;
    SExprContent ctx(t);
    ctx.release = &skill;
    items.AddBuff(id).Release.Special = 4;
    const std::string text = "AddBuff(" + std::to_string(id) + ")";
    if (c.gap > 0) {
      t->GetSkills()->m_immunity[4] = 1.0f - c.gap;
      for (int i = 0; i < 300; ++i) ASSERT_TRUE(Eval(text, ctx).ok);
      EXPECT_EQ(t->GetSkills()->FindBuff(id), nullptr) << "resisted every time";
    }
    t->GetSkills()->m_immunity[4] = 0.95f - c.gap;
    int casts = 0;
    while (!t->GetSkills()->FindBuff(id) && casts < 1000) {
      ASSERT_TRUE(Eval(text, ctx).ok);
      ++casts;
    }
    EXPECT_NE(t->GetSkills()->FindBuff(id), nullptr) << "lands now and then";
    ++id;
  }
}

TEST_F(ExprTest, SpecialBuffsAreFoundAndStoppedByTheirResistanceCategory) {
  CGameCreature* t = Make(50);
  CSkillContainer* s = t->GetSkills();
  items.AddBuff(70).Release.Special = 3;
  items.AddBuff(71).Release.Special = 0;
  std::vector<CReleaseAction*> releases;
  for (int32_t id : {70, 71}) {
    ASSERT_TRUE(s->AddBuffById(id, 1, nullptr, 0, 0, 0, 1)) << id;
    CReleaseAction* release = new CReleaseAction();
    release->kind = RELEASE_BUFF;
    release->state = 2;
    release->running = 1;
    release->loadingTime = 5000;
    s->FindBuff(id)->SetRelease(release);
    releases.push_back(release);
  }
  const int32_t running = releases[0]->endReason;  // not stopped yet
  EXPECT_NE(running, 3);
  EXPECT_EQ(On("FindSpecialBuffs(3)", t).i, 1);
  EXPECT_EQ(On("FindSpecialBuffs(4)", t).i, 0);
  for (const char* text : {"FindSpecialBuffs", "RemoveSpecialBuffs", "RemoveCombatPetSpecialBuffs"}) {
    EXPECT_FALSE(On(text, t).ok) << text << " needs its value";
    EXPECT_FALSE(On(std::string(text) + "(3)", nullptr).ok) << text << " needs a target";
  }
  // The value 0 names no category: the buff without one keeps running.
  ASSERT_TRUE(On("RemoveSpecialBuffs(0)", t).ok);
  EXPECT_EQ(releases[0]->endReason, running);
  EXPECT_EQ(releases[1]->endReason, running);
  // Without a pet the pet form changes nothing.
  ASSERT_TRUE(On("RemoveCombatPetSpecialBuffs(3)", t).ok);
  EXPECT_EQ(releases[0]->endReason, running);
  ASSERT_TRUE(On("RemoveSpecialBuffs(3)", t).ok);
  EXPECT_EQ(releases[0]->endReason, 3);
  EXPECT_EQ(releases[1]->endReason, running);
  s->Tick(0);
  EXPECT_EQ(s->FindBuff(70), nullptr);
  EXPECT_NE(s->FindBuff(71), nullptr);
  EXPECT_EQ(On("FindSpecialBuffs(3)", t).i, 0);
}

TEST_F(ExprTest, ContextBuffAndReleaseFunctions) {
  CBuffInstance buff;
  buff.m_level = 4;
  buff.SetParam(1, 8);
  CReleaseAction release;
  release.kind = RELEASE_BUFF;
  release.params[0] = 5;
  release.state = 2;
  SExprContent ctx;
  ctx.buff = &buff;
  EXPECT_EQ(Eval("BuffParam2", ctx).i, 8);
  EXPECT_EQ(Eval("BuffLevel", ctx).i, 4);
  ctx.release = &release;
  EXPECT_EQ(Eval("BuffParam1", ctx).i, 5);
  EXPECT_TRUE(Eval("BuffStopIf(\"1 > 2\")", ctx).ok);
  EXPECT_EQ(release.endReason, -1);
  EXPECT_TRUE(Eval("BuffStopIf(\"Bad(\")", ctx).ok);
  EXPECT_TRUE(Logged("ERRO [CExpr_BuffStopIf] Analyse Expr Error! (expr=Bad()\n")) << All();
  EXPECT_FALSE(Eval("BuffStopIf(3)", ctx).ok);
  EXPECT_TRUE(Eval("BuffStopIf(\"2 > 1\")", ctx).ok);
  EXPECT_EQ(release.endReason, 3);
  ctx.release = nullptr;
  EXPECT_FALSE(Eval("BuffStop", ctx).ok);
}

TEST_F(ExprTest, SkillCoolDownIsKeyedByTypeAndToldToAUser) {
  TestUser* u = Make<TestUser>();
  RecordingSender sender;
  u->m_pRemoteSender = &sender;
  items.AddSkill(30).Release.TypeCDId = 4;
  EXPECT_TRUE(On("SetSkillCoolDown(30, 1500)", u).ok);
  items.AddSkill(31).Release.TypeCDId = 4;
  EXPECT_EQ(u->GetSkills()->GetSkillCdEndTime(30), EvNowTick + 1500u);
  EXPECT_EQ(u->GetSkills()->GetSkillCdEndTime(31), EvNowTick + 1500u) << "one key for the type";
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].first, "sev_skill_cdtime_update");
  EXPECT_EQ(sender.sent[0].second, Body([](ev_base::EvMemPacket& p) {
              const uint32_t ms = 1500;
              p.WriteU16(30);
              p.WriteBytes(&ms, 4);
            }));
  u->m_pRemoteSender = nullptr;
}

// ---- world, tasks, guilds ----

// The task system the task functions ask, made by name; it loads no table.
class CExprTaskSystem : public CGameSystemTask {
  EV_OBJECT_DECLARE(CExprTaskSystem)

 public:
  // A fixed slot: the manager's process-wide numbering passes the creature's
  // slots after many managers in one program.
  bool Init(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 2);
    return true;
  }
  void Exit() override {}
};
EV_OBJECT_IMPLEMENT(CExprTaskSystem, CGameSystemTask, 0, nullptr)

// The contact system the counting functions read, on a fixed slot as well.
class CExprContactSystem : public CContactInfo {
  EV_OBJECT_DECLARE(CExprContactSystem)

 public:
  bool Init(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 3);
    return true;
  }
  void OnCreatureEnter(CGameCreature*) override {}
  void OnCreatureLeave(CGameCreature*) override {}
  void OnContactRep(ev_base::EvMemPacket*) override {}
};
EV_OBJECT_IMPLEMENT(CExprContactSystem, CContactInfo, 0, nullptr)

TEST_F(ExprTest, WorldAndTaskFunctions) {
  CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
  CGameSystemMgr* systems = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(systems);
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\ntask = CExprTaskSystem\nfriend = CExprContactSystem\n"));
  ASSERT_TRUE(systems->Init(&ini));
  TestUser* u = Make<TestUser>();
  CUserTask userTasks;
  SetUserTask(u, &userTasks);
  u->m_position = EvVector3(3, 4, 0);
  EXPECT_EQ(On("Distance(0, 0)", u).i, 5);
  userTasks.SetTaskFinished(9);
  EXPECT_EQ(On("CheckTaskFinishedOne(7, 9)", u).b, 1);
  EXPECT_EQ(On("CheckTaskFinishedAll(7, 9)", u).b, 0);
  EXPECT_EQ(On("CheckTaskFinished(9)", u).b, 1);
  EXPECT_FALSE(On("CheckTaskFinished(9, 7)", u).ok);
  EXPECT_FALSE(On("CheckTaskFinished(9)", Make()).ok);
  EXPECT_EQ(On("LifeTreeDistance", u).i, 100000);
  EXPECT_FALSE(On("EnterAir(3, 0)", u).ok);
  const int32_t limit = g_YiNianTask_MaxCount;
  g_YiNianTask_MaxCount = 0;
  EXPECT_EQ(On("IsYiNianTaskFull", u).i, 1);
  g_YiNianTask_MaxCount = 1;
  EXPECT_EQ(On("IsYiNianTaskFull", u).i, 0);
  u->m_yiNianTasks = {3};
  EXPECT_EQ(On("IsYiNianTaskFull", u).i, 1);
  u->m_yiNianBindNpc = 77;
  EXPECT_EQ(On("GetYiNianTaskBindNpc", u).i, 77);
  g_YiNianTask_MaxCount = limit;
  EXPECT_FALSE(On("GetFriendNumber", u).ok) << "no list yet";
  CContactList contacts;
  CContactInfo* contactSystem = static_cast<CContactInfo*>(systems->FindByName("friend"));
  ASSERT_NE(contactSystem, nullptr);
  contactSystem->SetContactList(u, &contacts);
  // Kinds 1, 2 + 4, 4 and 2 by name.
  const std::pair<const char*, uint32_t> kinds[] = {{"a", 1}, {"b", 2}, {"b", 4}, {"c", 4}, {"d", 2}};
  for (const auto& k : kinds) {
    SContact c;
    c.roleId = static_cast<uint64_t>(k.first[0]);
    c.name = k.first;
    c.kind = k.second;
    ASSERT_EQ(contacts.Add(c, false), CONTACT_OK) << k.first;
  }
  EXPECT_EQ(On("GetFriendNumber", u).i, 1);
  EXPECT_EQ(On("GetBlockNumber", u).i, 2);
  EXPECT_EQ(On("GetEnemyNumber", u).i, 2);
  EXPECT_FALSE(On("GetFriendNumber", Make()).ok);
  contactSystem->SetContactList(u, nullptr);
  SetUserTask(u, nullptr);
  systems->Exit();
  delete systems;
  CGameSystemMgr::SetCurrent(previous);
}

TEST_F(ExprTest, TaskQueriesWithoutATaskSystemFailWithALogLine) {
  // The fixture's systems list no "task": each query fails its evaluation
  // and names itself in the log, and the program goes on.
  TestUser* u = Make<TestUser>();
  const std::pair<const char*, const char*> cases[] = {
      {"CheckTaskFinished(9)", "CheckTaskFinished"},
      {"CheckTaskFinishedOne(7, 9)", "CheckTaskFinishedOne"},
      {"CheckTaskFinishedAll(7, 9)", "CheckTaskFinishedAll"},
      {"IsYiNianTaskFull", "IsYiNianTaskFull"},
  };
  for (const auto& c : cases) {
    lines.clear();
    EXPECT_FALSE(On(c.first, u).ok) << c.first;
    EXPECT_NE(All().find(std::string("[CExpr_") + c.second + "] no task system"), std::string::npos)
        << c.first << ": " << All();
  }
  // The argument checks come first and log nothing of the system.
  lines.clear();
  EXPECT_FALSE(On("CheckTaskFinished(9)", Make()).ok);
  EXPECT_EQ(All().find("no task system"), std::string::npos) << All();
  EXPECT_EQ(On("GetYiNianTaskBindNpc", u).i, 0);
}

TEST_F(ExprTest, GatheringNeedsTheRightResourceAndSkillLevel) {
  TestNpc* herb = Make<TestNpc>();
  herb->m_resId = 500;
  SNpc& row = AddNpcRow(500);
  row.ResourceType = 1;
  row.Lev = 3;
  CGameCreature* picker = Make();
  // Skills without definitions, learned at those levels.
  for (const std::pair<int, int>& learned : {std::make_pair(11, 3), std::make_pair(12, 9)}) {
    CSkillInstance* skill = new CSkillInstance();
    skill->SetResId(learned.first);
    skill->SetLevel(static_cast<uint8_t>(learned.second));
    ASSERT_EQ(picker->GetSkills()->AddSkill(skill), skill);
  }
  SExprContent ctx(herb);
  ctx.self = picker;
  EXPECT_EQ(Eval("CanPickHerb", ctx).b, 1);
  EXPECT_EQ(Eval("CanPickStone", ctx).b, 0);
  EXPECT_EQ(Eval("CanPickGas", ctx).b, 0);
  ctx.self = nullptr;
  EXPECT_FALSE(Eval("CanPickHerb", ctx).ok);
}

TEST_F(ExprTest, GuildContributionCountsTheDay) {
  TestUser* u = Make<TestUser>();
  u->m_guildId = 77;
  guildtest::ScopedGuildSystem guilds;
  ASSERT_TRUE(guilds.ok);
  CGuild* g = guildtest::MakeGuild(77, "g", 0, {{5, "m", 0}});
  ASSERT_NE(g, nullptr);
  u->m_dbid = 5;
  CGuildMember* m = g->FindMember(5);
  const uint32_t saved = EvNowTime;
  EvNowTime = 1700000000u;
  // Without a territory nothing is counted.
  EXPECT_TRUE(On("AddGuildContribute(50)", u).ok);
  EXPECT_EQ(m->m_contribution, 0);
  CGuildTerritory* t = guilds.system->AddTerritory(4, 77);
  m->m_contributionMark = CGuildMember::LocalDayOf(EvNowTime - 60);
  m->m_contributionExtra = 10;
  g->m_changed = 0;
  EXPECT_TRUE(On("AddGuildContribute(0)", u).ok);
  EXPECT_EQ(g->m_changed, 0);
  EXPECT_TRUE(On("AddGuildContribute(50)", u).ok);
  EXPECT_EQ(m->GetDayContribution(), 60) << "the same day adds up";
  EXPECT_EQ(m->m_contribution, 50);
  EXPECT_EQ(t->GetPoints(), 50) << "the territory's guild points take the amount";
  EXPECT_EQ(g->m_changed, 1);
  m->m_contributionMark = CGuildMember::LocalDayOf(EvNowTime - 31 * 86400);
  EXPECT_TRUE(On("AddGuildContribute(50)", u).ok);
  EXPECT_EQ(m->GetDayContribution(), 50) << "another day starts again";
  EXPECT_EQ(m->m_contributionMark, CGuildMember::LocalDayOf(EvNowTime));
  EXPECT_EQ(On("GuildContribute", u).i, 100);
  EvNowTime = saved;
}

TEST_F(ExprTest, TheLifeTreeIsSlotOneOfTheGuildsTerritoryAndPetItemsNameTheGuildsPets) {
  TestUser* u = Make<TestUser>();
  u->m_guildId = 78;
  u->m_position = EvVector3(3, 4, 0);
  guildtest::ScopedGuildSystem guilds;
  ASSERT_TRUE(guilds.ok);
  ASSERT_NE(guildtest::MakeGuild(78, "g", 0, {{5, "m", 0}}), nullptr);
  u->m_dbid = 5;
  EXPECT_EQ(On("LifeTreeDistance", u).i, 100000) << "no territory";
  guilds.system->AddTerritory(9, 78);
  EXPECT_EQ(On("LifeTreeDistance", u).i, 100000) << "a territory the table does not have";
  ASSERT_TRUE(guildtest::LoadTables(
      "", "9,1,Vale,2,1;0;0;5,2;2;2;2,3;3;3;3,4;4;4;4,5;5;5;5,6;6;6;6,7;7;7;7,8;8;8;8\n"));
  EXPECT_EQ(On("LifeTreeDistance", u).i, 5);
  u->m_guildId = 0;
  EXPECT_EQ(On("LifeTreeDistance", u).i, 100000);
}

// ---- samples from item and skill rows ----

TEST_F(ExprTest, SampleRowExpressionsApplyAndUndo) {
  CGameCreature* wearer = Make(20);
  wearer->GetData().m_hp = 700;
  std::vector<EvExprInst*> item;
  host->CompileList("AddStr(12);AddMaxHp(150);AddArmorRateAll(0.05);AddDmg(0, iMax(3, GetLev / 4))", item);
  ASSERT_EQ(item.size(), 4u);
  const std::vector<double> before = Snapshot(wearer);
  SExprContent ctx(wearer);
  host->ExecuteList(item, &ctx, 0, true);
  EXPECT_EQ(wearer->GetData().m_str.bonus, 12);
  EXPECT_EQ(wearer->GetData().GetMaxHp(), 1150);
  EXPECT_EQ(wearer->GetData().m_armor[3].percent, 105);
  EXPECT_EQ(wearer->GetData().m_dmg[0].bonus, 5);
  host->ExecuteList(item, &ctx, 1, true);
  EXPECT_EQ(Snapshot(wearer), before);
  for (EvExprInst* e : item) host->FreeExpr(e);

  CGameCreature* a = Make(20);
  CGameCreature* d = Make(20);
  a->GetData().m_dps = 30;
  d->GetData().m_dodgeRateAll = -5;
  d->GetData().m_parryRateAll = -5;
  a->GetData().m_cHitRateAll = -5;
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  release.caster = a;
  SExprContent hit(d);
  hit.self = a;
  hit.release = &release;
  EvExprInst* skill = host->Compile("ReleaseHitAndDmg(0, DmgMax(selfGetDpsAvg * 2 + 10))");
  ASSERT_NE(skill, nullptr);
  ASSERT_NE(host->Execute(skill, &hit, 0, true), nullptr);
  const int32_t raw = static_cast<int32_t>((1 + double(0.05f)) * (30 * 2 + 10));
  const int32_t taken = d->CalcDamageReceived(raw, 0, a, 20);
  ASSERT_EQ(host->GetDamages().size(), 1u);
  EXPECT_EQ(host->GetDamages()[0].amount, taken);
  EXPECT_EQ(d->GetData().m_hp, 1000 - taken);
  host->FreeExpr(skill);
}

// ---- small pets, appearance, AI ----

TEST_F(ExprTest, SmallPetEffectsAndTheMastersShare) {
  TestUser* u = Make<TestUser>();
  items.AddBuff(300);
  items.AddBuff(301);
  EXPECT_EQ(On("CanAddSmallPetEffect(300)", u).i, 0) << "no small pet";
  EXPECT_FALSE(On("EnhanceSmallPetMaster", u).ok);
  SPetInfo* pet = GiveSmallPet(u);
  ASSERT_NE(pet, nullptr);
  pet->data.m_str.base = 10;
  pet->data.m_dex.base = 7;
  EXPECT_TRUE(On("AddSmallPetEffect(300)", u).ok);
  EXPECT_TRUE(On("AddSmallPetEffect(301, 2)", u).ok);
  ASSERT_EQ(pet->skills.size(), 2u);
  EXPECT_EQ(pet->skills[0].level, 1);
  EXPECT_EQ(pet->skills[1].level, 2);
  EXPECT_EQ(On("CanAddSmallPetEffect(301, 2)", u).i, 0);
  EXPECT_EQ(On("CanAddSmallPetEffect(301, 3)", u).i, 1);
  EXPECT_EQ(On("CanForgetSmallPetSkill", u).i, 1);
  On("ForgetSmallPetEffect(300)", u);
  EXPECT_EQ(pet->skills.size(), 1u);
  GetGameSystemPet()->PointScale = 4;
  EXPECT_TRUE(On("EnhanceSmallPetMaster", u).ok);
  EXPECT_EQ(u->GetData().m_str.bonus, 2);
  EXPECT_EQ(u->GetData().m_dex.bonus, 1);
  EXPECT_TRUE(On("EnhanceSmallPetMaster", u, 1).ok);
  EXPECT_EQ(u->GetData().m_str.bonus, 0);
  EXPECT_EQ(u->GetData().m_dex.bonus, 0);
  EXPECT_EQ(On("GetSmallPetLev", u).i, 1);
  EXPECT_FALSE(On("EnhanceSmallPetMaster", Make()).ok) << "not a user";
}

TEST_F(ExprTest, AnImmolationOfThePetsOwnItemChangesNothing) {
  CGameWorld serials;  // numbers the items
  TestUser* u = Make<TestUser>();
  items.AddClass(60, 50);
  items.AddClass(61);
  items.AddSkill(70);
  // The skill is bound to an item of class 61.
  CItemInstance* bound = items.system->CreateItem(61, 0, 0, 0);
  ASSERT_NE(u->GetSkills()->FindOrAddSkill(70, 1), nullptr);
  u->GetSkills()->FindSkill(70)->SetItem(bound);
  CItemInstance* petItem = items.system->CreateItem(60, 0, 0, 0);
  CItemInstance* other = items.system->CreateItem(60, 0, 0, 0);
  SPetInfo stored;
  stored.data.m_level = 9;
  stored.data.m_exp = 44;
  stored.npcId = 2;
  ev_base::EvMemPacket packet(512, 0);
  packet.BeginWrite();
  ASSERT_TRUE(stored.Serialize(packet, PET_SEC_ALL));
  const std::vector<uint8_t> record(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetUsedBytes());
  ASSERT_TRUE(other->m_BinParam.Append(record.data(), static_cast<int>(record.size())));
  other->m_Param = {static_cast<int32_t>(record.size())};
  SPetInfo* pet = GiveSmallPet(u);
  ASSERT_NE(pet, nullptr);
  pet->data.m_level = 3;
  pet->itemDbId = petItem->m_DbId;
  const uint32_t petSerial = petItem->m_Serial, otherSerial = other->m_Serial;
  ASSERT_TRUE(u->GetBag()->AddItem(petItem, false, 0));
  ASSERT_TRUE(u->GetBag()->AddItem(other, false, 0));
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  release.target.kind = 13;
  release.target.itemSerial = petSerial;
  SExprContent ctx(u);
  ctx.skillId = 70;
  ctx.release = &release;
  ctx.targetItemSerial = otherSerial;
  EXPECT_EQ(Eval("CanSmallPetImmolate", ctx).b, 1);
  EXPECT_TRUE(Eval("SmallPetImmolate", ctx).ok);
  EXPECT_EQ(u->GetBag()->GetUsedSlotCount(true, true), 2);
  EXPECT_EQ(pet->data.m_level, 3);
  release.target.itemSerial = otherSerial;
  EXPECT_TRUE(Eval("SmallPetImmolate", ctx).ok);
  EXPECT_EQ(u->GetBag()->GetUsedSlotCount(true, true), 1);
  EXPECT_EQ(pet->data.m_level, 9);
  EXPECT_EQ(pet->data.m_exp, 44);
  CGsItem::DeleteItem(bound);
}

TEST_F(ExprTest, AppearanceAndAiFunctionsUndoThemselves) {
  CGameCreature* c = Make();
  On("SetFreeze(1)", c);
  EXPECT_EQ(c->m_bFrozen, 1);
  On("SetFreeze(1)", c, 1);
  EXPECT_EQ(c->m_bFrozen, 0);
  On("SetScale(2.0)", c);
  EXPECT_FLOAT_EQ(c->m_scale, 2.0f);
  On("SetScale(3.0)", c, 1);
  EXPECT_FLOAT_EQ(c->m_scale, 1.0f);
  TestNpc* npc = Make<TestNpc>();
  EXPECT_TRUE(On("SetPatrolActive", npc).ok);  // no AI object: nothing to switch
  CAIObject* ai = npc->m_pAi = new CAIObject();
  ai->m_patrolActive = true;
  EXPECT_TRUE(On("SetPatrolActive", npc).ok);
  EXPECT_FALSE(ai->m_patrolActive);
  EXPECT_TRUE(On("SetPatrolActive", npc, 1).ok);
  EXPECT_TRUE(ai->m_patrolActive);
  EXPECT_FALSE(On("SetPatrolActive", c).ok);
  ai->ChangeState(&ai->m_stPatrol);
  ai->Update();
  EXPECT_TRUE(On("GotoState(\"Return\", 2)", npc).ok);
  EXPECT_TRUE(Logged("ERRO CExpr_GotoState params cnt error\n")) << All();
  ai->Update();
  EXPECT_STREQ(ai->GetState(), "Patrol");
  EXPECT_TRUE(On("GotoState(\"Flee\")", npc).ok);  // not a state: logged, nothing changes
  ai->Update();
  EXPECT_STREQ(ai->GetState(), "Patrol");
  EXPECT_TRUE(On("GotoState(\"Return\")", npc).ok);
  ai->Update();
  EXPECT_STREQ(ai->GetState(), "Return");
  ai->DisActiveAI();
  EXPECT_TRUE(On("GotoState(\"Return\")", npc, 1).ok);
  ai->Update();
  EXPECT_STREQ(ai->GetState(), "Combat");
  EXPECT_FALSE(ai->m_aiDisabled);
  // A user whose class has no actor row (the reset class 6) fails, never traps.
  TestUser* u = Make<TestUser>();
  u->GetData().m_party = PARTY_NONE;
  EXPECT_FALSE(On("ResetModel", u).ok);
  EXPECT_TRUE(On("SetModel(5)", u, 1).ok);
}

TEST_F(ExprTest, ScriptFunctionsWithoutAStringOrAHostGiveZero) {
  EXPECT_EQ(Eval("RunScript(5)").i, 0);
  EXPECT_EQ(Eval("SvrRunScript(1.5)").i, 0);
  EXPECT_EQ(Eval("RunScript(\"x = 1\")").i, 0);
  EXPECT_FALSE(Eval("RunScript").ok);
}

// ---- scripts in a real host ----

namespace {

class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n"
                           "[base]\nName = test\n[script]\nlanguage = \"lua\"\nlog = false\n",
                           nullptr, nullptr));
    scripts = static_cast<EvScriptMgr*>(GetEvScriptMgr());
    ASSERT_NE(scripts, nullptr);
    lua = scripts->CreateScript();
    ASSERT_NE(lua, nullptr);
    SetExprScriptHost(lua);
  }
  void TearDown() override {
    SetExprScriptHost(nullptr);
    if (scripts && lua) scripts->DestroyScript(lua);
    evBaseExit();
  }
  int32_t Run(const char* text) {
    CGameExpression* host = GetGameExpression();
    EvExprInst* e = host->Compile(text);
    EXPECT_NE(e, nullptr) << text;
    SExprContent ctx;
    const int32_t v = host->GetExprInteger(e, &ctx, 0);
    host->FreeExpr(e);
    return v;
  }
  EvScriptMgr* scripts = nullptr;
  EvLuaBase* lua = nullptr;
};

}  // namespace

TEST_F(ScriptHostTest, RunScriptRunsItsTextInTheClientsHostAndGivesZeroOnErrors) {
  EXPECT_EQ(Run("RunScript(\"expr_probe = 41 + 1\")"), 1);
  EXPECT_EQ(Run("SvrRunScript(\"expr_probe = expr_probe + 1\")"), 1);
  ASSERT_TRUE(lua->DoString("assert(expr_probe == 43)"));
  EXPECT_EQ(Run("RunScript(\"this is not lua\")"), 0);
  EXPECT_EQ(Run("RunScript(\"error('boom')\")"), 0);
  EXPECT_EQ(Run("RunScript(7)"), 0);
}

// ---- sources, duels and hate through a world ----

namespace {

// A world whose creatures the expressions find by object id; each made
// creature is taken out again when the scope ends.
struct ScopedWorld {
  ScopedWorld() {
    SetGameWorld(&world);
    ok = world.Init(nullptr);
  }
  ~ScopedWorld() {
    for (CGameCreature* c : made) world.DestroyObject(c, true);
    world.CompletePendingDestructions();
    SetGameWorld(nullptr);
  }
  template <typename T = CGameCreature>
  T* Make(uint16_t classId = 1004) {
    T* c = static_cast<T*>(world.CreateObject(classId, 0, 0, 0));
    if (!c) return nullptr;
    c->GetData().m_level = 10;
    c->GetData().m_maxHp.base = 1000;
    c->GetData().m_hp = 1000;
    made.push_back(c);
    return c;
  }
  CGameWorld world;
  bool ok = false;
  std::vector<CGameCreature*> made;
};

}  // namespace

// A buff's heal and damage come from its caster, or from its second recorded
// creature when the caster is gone; the source's extra healing shows whose.
TEST_F(ExprTest, ABuffsSourceIsItsCasterElseItsSecondRecordedCreature) {
  ScopedWorld w;
  ASSERT_TRUE(w.ok);
  CGameCreature* caster = w.Make();
  CGameCreature* second = w.Make();
  ASSERT_TRUE(caster && second);
  caster->GetData().m_ultraHeal = 20;
  second->GetData().m_ultraHeal = 50;
  const uint32_t casterId = static_cast<uint32_t>(caster->GetObjectId());
  const uint32_t secondId = static_cast<uint32_t>(second->GetObjectId());
  const struct {
    const char* what;
    uint32_t casterId, secondId;
    CGameCreature* source;
    int32_t healed;  // before a critical heal
  } cases[] = {
      {"the caster exists", casterId, secondId, caster, 120},
      {"the caster is gone", 999999, secondId, second, 150},
      {"the caster is gone and no second id", 999999, 0, nullptr, 100},
      {"neither exists", 999999, 999998, nullptr, 100},
  };
  CGameCreature* t = Make();
  uint32_t seed = 17;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBuffInstance buff;
    buff.m_casterId = c.casterId;
    buff.m_controllerId = c.secondId;
    CReleaseAction release;
    release.kind = RELEASE_BUFF;
    release.buff = &buff;
    SExprContent ctx(t);
    ctx.release = &release;
    t->GetData().m_hp = 100;
    // The source's critical draw, replayed.
    srand(++seed);
    const bool critical = c.source && RollHealCritical(0.0, c.source);
    srand(seed);
    ASSERT_TRUE(Eval("Heal(100)", ctx).ok);
    ASSERT_EQ(host->GetDamages().size(), 1u);
    EXPECT_EQ(host->GetDamages()[0].amount, -static_cast<int32_t>(critical ? c.healed * 1.5 : c.healed));
    EXPECT_EQ(host->GetDamages()[0].flags, 1 | (critical ? 0x20 : 0) | RELEASE_BUFF << 6);
  }
}

// A buff does not kill a user, unless its source is the user's duel opponent.
TEST_F(ExprTest, ABuffKillsAUserOnlyInADuelWithItsSource) {
  ScopedWorld w;
  ASSERT_TRUE(w.ok);
  CGameCreature* opponent = w.Make();
  CGameCreature* bystander = w.Make();
  ASSERT_TRUE(opponent && bystander);
  TestUser* u = Make<TestUser>();
  u->m_pDuelOpponent = opponent;
  // In a duel the whole hit is dealt: the duel ends with the user at 1 HP
  // (the creature's own rule); anyone else's buff stops one short.
  const struct {
    const char* what;
    CGameCreature* source;
    const char* text;
    int32_t hpAfter, dealt;
    bool duelGoesOn;
  } cases[] = {
      {"from the duel opponent", opponent, "RecvDmg(1, 1000)", 1, 1000, false},
      {"from someone else", bystander, "RecvDmg(1, 1000)", 1, 299, true},
      {"from someone else, told to kill", bystander, "RecvDmg(1, 1000, 1)", 0, 1000, false},
      {"from someone else, told to keep alive", bystander, "RecvDmg(1, 1000, 0)", 1, 299, true},
      {"from no one", nullptr, "RecvDmg(1, 1000)", 1, 299, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    u->m_bDead = 0;
    u->GetData().m_hp = 300;
    u->m_pDuelOpponent = opponent;
    CBuffInstance buff;
    buff.m_casterId = c.source ? static_cast<uint32_t>(c.source->GetObjectId()) : 999999;
    CReleaseAction release;
    release.kind = RELEASE_BUFF;
    release.buff = &buff;
    SExprContent ctx(u);
    ctx.release = &release;
    ASSERT_TRUE(Eval(c.text, ctx).ok);
    EXPECT_EQ(u->GetData().m_hp, c.hpAfter);
    ASSERT_EQ(host->GetDamages().size(), 1u);
    EXPECT_EQ(host->GetDamages()[0].amount, c.dealt);
    if (c.duelGoesOn) {
      EXPECT_EQ(u->m_pDuelOpponent, opponent);
    }
  }
  u->m_pDuelOpponent = nullptr;
}

// Hate goes onto an NPC toward the named creature, times that creature's
// extra hate rate + 1, and comes off again with undo; without a release, for a
// creature that does not exist, or on a user, nothing changes.
TEST_F(ExprTest, AddHateOnAnNpcScalesByTheHatedCreaturesRateAndUndoes) {
  ScopedWorld w;
  ASSERT_TRUE(w.ok);
  CGameCreature* hated = w.Make();
  ASSERT_NE(hated, nullptr);
  hated->ChangeSpecialState(SS_BE_ATTACKED, true, false);
  hated->GetData().m_ultraHateRate = 0.5f;
  TestNpc* npc = Make<TestNpc>();
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  SExprContent ctx(npc);
  ctx.release = &release;
  const std::string id = std::to_string(hated->GetObjectId());
  auto hate = [&]() {
    for (const SHateEntry& e : npc->m_hateList)
      if (e.id == hated->GetObjectId()) return e.hate;
    return -1;
  };
  ASSERT_TRUE(Eval("AddHate(" + id + ", 100)", ctx).ok);
  EXPECT_EQ(hate(), 150);
  ASSERT_TRUE(Eval("AddHate(" + id + ", 40)", ctx).ok);
  EXPECT_EQ(hate(), 210);
  ASSERT_TRUE(Eval("AddHate(" + id + ", 40)", ctx, 1).ok);
  EXPECT_EQ(hate(), 150) << "undone, the amount is taken off";
  ASSERT_TRUE(Eval("AddHate(999999, 100)", ctx).ok);
  EXPECT_EQ(npc->m_hateList.size(), 1u) << "no such creature";
  ctx.release = nullptr;
  ASSERT_TRUE(Eval("AddHate(" + id + ", 100)", ctx).ok);
  EXPECT_EQ(hate(), 150) << "no release";
  TestUser* u = Make<TestUser>();
  SExprContent onUser(u);
  onUser.release = &release;
  ASSERT_TRUE(Eval("AddHate(" + id + ", 100)", onUser).ok);
  EXPECT_TRUE(u->m_hateList.empty());
}

// ---- small pets, appearance and AI, row by row ----

// Taming asks the pet system only when self has no pet at all.
TEST_F(ExprTest, CanTameAsksThePetSystemOnlyForAUserWithoutAPet) {
  TestUser* u = Make<TestUser>(30);
  u->GetData().m_party = 4;  // the party that tames
  TestNpc* beast = Make<TestNpc>(20);
  beast->m_hasRow = true;
  beast->m_row.TameType = 1;
  ASSERT_NE(GiveSmallPet(u), nullptr);  // the user's pet list
  SExprContent ctx(beast);
  ctx.self = u;
  const struct {
    const char* what;
    int32_t pet, pet2;
    bool dead;
    uint8_t result;
  } cases[] = {
      {"no pet: the pet system says yes", 0, 0, false, 1},
      {"a pet", 55, 0, false, 0},
      {"a second pet", 0, 56, false, 0},
      {"a dead beast", 0, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    u->m_petId = c.pet;
    u->m_pet2Id = c.pet2;
    beast->m_bDead = c.dead ? 1 : 0;
    const SResult r = Eval("CanTame", ctx);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.b, c.result);
  }
  u->m_petId = 0;
}

TEST_F(ExprTest, TheSmallPetsRatesAndReleaseFollowTheirRows) {
  TestUser* u = Make<TestUser>(20);
  SPetInfo* pet = GiveSmallPet(u);
  ASSERT_NE(pet, nullptr);
  pet->enjoyRate = 50;
  pet->data.m_exp = 0;
  // The enjoyment change first, then the experience; 1 and 60 by default.
  const struct {
    const char* text;
    int32_t enjoy, exp;
  } rates[] = {{"UpdateSmallPetRate", 51, 60}, {"UpdateSmallPetRate(5)", 56, 120}, {"UpdateSmallPetRate(-6, 7)", 50, 127}};
  for (const auto& c : rates) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(On(c.text, u).ok);
    EXPECT_EQ(pet->enjoyRate, c.enjoy);
    EXPECT_EQ(pet->data.m_exp, c.exp);
  }
  // The small pet's experience rate: exactly one argument, users only.
  const float rate = u->m_factor2;
  ASSERT_TRUE(On("AddSmallPetExpRate(0.25)", u).ok);
  EXPECT_FLOAT_EQ(u->m_factor2, rate + 0.25f);
  ASSERT_TRUE(On("AddSmallPetExpRate(0.25)", u, 1).ok);
  EXPECT_FLOAT_EQ(u->m_factor2, rate);
  EXPECT_FALSE(On("AddSmallPetExpRate", u).ok);
  EXPECT_FALSE(On("AddSmallPetExpRate(0.25, 1)", u).ok);
  CGameCreature* other = Make();
  const float otherRate = other->m_factor2;
  ASSERT_TRUE(On("AddSmallPetExpRate(0.25)", other).ok);
  EXPECT_FLOAT_EQ(other->m_factor2, otherRate);
  // A pet item may be released by a user of at least its pet's level.
  CGameWorld serials;
  items.AddClass(60, 50);
  CItemInstance* stored = items.system->CreateItem(60, 0, 0, 0);
  ASSERT_NE(stored, nullptr);
  SPetInfo record;
  record.data.m_level = 20;
  ev_base::EvMemPacket packet(512, 0);
  packet.BeginWrite();
  ASSERT_TRUE(record.Serialize(packet, PET_SEC_ALL));
  ASSERT_TRUE(stored->m_BinParam.Append(packet.GetByteBuffer(), packet.GetUsedBytes()));
  stored->m_Param = {packet.GetUsedBytes()};
  CItemInstance* empty = items.system->CreateItem(60, 0, 0, 0);
  ASSERT_NE(empty, nullptr);
  const struct {
    CItemInstance* item;
    int level;
    int32_t result;
  } releases[] = {{stored, 20, 1}, {stored, 19, 0}, {empty, 50, 0}, {nullptr, 50, 0}};
  for (const auto& c : releases) {
    u->GetData().m_level = static_cast<int16_t>(c.level);
    SExprContent ctx;
    ctx.self = u;
    ctx.item = c.item;
    EXPECT_EQ(Eval("CanReleaseSmallPet", ctx).i, c.result) << c.level << (c.item == empty ? " empty" : "");
  }
  // Feeding: the pet system's check finds nothing against it here.
  SExprContent feed(other);
  feed.self = u;
  EXPECT_EQ(Eval("CanFeed(600)", feed).i, 1);
  EXPECT_FALSE(Eval("CanFeed", feed).ok);
  feed.self = other;
  EXPECT_FALSE(Eval("CanFeed(600)", feed).ok) << "self must be a user";
  CGsItem::DeleteItem(stored);
  CGsItem::DeleteItem(empty);
}

// The transformation takes the class the skill's item names, of the pet item
// type, and the model that class names.
TEST_F(ExprTest, ASmallPetTransformsIntoTheClassTheSkillsItemNames) {
  CGameWorld serials;
  TestUser* u = Make<TestUser>();
  items.AddClass(60, 50).m_InitValue = "3";
  items.AddClass(62, 50).m_InitValue = "7";
  items.AddClass(63, 1).m_InitValue = "9";
  CItemClass& scroll = items.AddClass(61);
  items.AddSkill(70);
  CItemInstance* bound = items.system->CreateItem(61, 0, 0, 0);
  ASSERT_NE(u->GetSkills()->FindOrAddSkill(70, 1), nullptr);
  u->GetSkills()->FindSkill(70)->SetItem(bound);
  CItemInstance* petItem = items.system->CreateItem(60, 0, 0, 0);
  SPetInfo* pet = GiveSmallPet(u);
  ASSERT_TRUE(pet && petItem);
  pet->itemDbId = petItem->m_DbId;
  pet->npcId = 3;
  ASSERT_TRUE(u->GetBag()->AddItem(petItem, false, 0));
  SExprContent ctx(u);
  ctx.skillId = 70;
  const struct {
    const char* initValue;
    uint8_t can;
    uint16_t classAfter;
    int32_t modelAfter;
  } cases[] = {
      {"60", 0, 60, 3},  // its own class
      {"63", 1, 60, 3},  // a class of another item type: no change
      {"99", 0, 60, 3},  // no such class
      {"62", 1, 62, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initValue);
    scroll.m_InitValue = c.initValue;
    EXPECT_EQ(Eval("CanSmallPetTransform", ctx).b, c.can);
    ASSERT_TRUE(Eval("SmallPetTransform", ctx).ok);
    EXPECT_EQ(petItem->m_ItemId, c.classAfter);
    EXPECT_EQ(pet->npcId, c.modelAfter);
  }
  CGsItem::DeleteItem(bound);
}

TEST_F(ExprTest, AppearancePoseTitleAndRideRowsActAndUndo) {
  CGameWorld serials;
  CGameCreature* c = Make();
  // Force colour: four arguments, on XOR undo.
  ASSERT_TRUE(On("SetForceColor(1, 0.5, 0.25, 0.75)", c).ok);
  EXPECT_EQ(c->m_bForceColor, 1);
  EXPECT_FLOAT_EQ(c->m_forceColor[0], 0.5f);
  EXPECT_FLOAT_EQ(c->m_forceColor[1], 0.25f);
  EXPECT_FLOAT_EQ(c->m_forceColor[2], 0.75f);
  ASSERT_TRUE(On("SetForceColor(1, 0.5, 0.25, 0.75)", c, 1).ok);
  EXPECT_EQ(c->m_bForceColor, 0);
  ASSERT_TRUE(On("SetForceColor(0, 1, 1, 1)", c, 1).ok);
  EXPECT_EQ(c->m_bForceColor, 1);
  EXPECT_FALSE(On("SetForceColor(1, 0.5, 0.25)", c).ok);
  // Scale: a delta, negated with undo.
  ASSERT_TRUE(On("SetScale(2.0)", c).ok);
  ASSERT_TRUE(On("AddScale(0.5)", c).ok);
  EXPECT_FLOAT_EQ(c->m_scale, 2.5f);
  ASSERT_TRUE(On("AddScale(0.5)", c, 1).ok);
  EXPECT_FLOAT_EQ(c->m_scale, 2.0f);
  // Locked pose and title, 16 bits, the undo flag ignored.
  ASSERT_TRUE(On("LockPose(65541)", c).ok);
  EXPECT_EQ(c->m_lockedPose, 5);
  ASSERT_TRUE(On("LockPose(9)", c, 1).ok);
  EXPECT_EQ(c->m_lockedPose, 9);
  ASSERT_TRUE(On("UnlockPose", c).ok);
  EXPECT_EQ(c->m_lockedPose, 0);
  ASSERT_TRUE(On("SetTitle(65544)", c).ok);
  EXPECT_EQ(c->m_title, 8);
  ASSERT_TRUE(On("SetTitle(12)", c, 1).ok);
  EXPECT_EQ(c->m_title, 12);
  // A pose played: the play-pose action with its loop flag.
  ASSERT_TRUE(On("PlayPose(31, 1)", c).ok);
  CObjectAction* action = c->GetObjectAction();
  ASSERT_NE(action, nullptr);
  const CActionPlayPose* played = dynamic_cast<const CActionPlayPose*>(action->GetPending() ? action->GetPending() : action->GetAction());
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->m_poseId, 31);
  EXPECT_EQ(played->m_hold, 1);
  // Riding the context item; undone, off again.
  items.AddBuff(95).m_Type = CBuffClass::BUFF_TYPE_RIDER;
  items.AddClass(80, 1).m_OtherParam = "95";
  CItemInstance* mount = items.system->CreateItem(80, 0, 0, 0);
  ASSERT_NE(mount, nullptr);
  ASSERT_TRUE(c->GetBag()->AddItem(mount, false, 0));
  SExprContent ctx(c);
  EXPECT_FALSE(Eval("Ride", ctx).ok) << "no item";
  ctx.item = mount;
  ASSERT_TRUE(Eval("Ride", ctx).ok);
  EXPECT_TRUE(c->IsRide());
  EXPECT_EQ(c->m_rideItemSerial, mount->m_Serial);
  ASSERT_TRUE(Eval("Ride", ctx, 1).ok);
  EXPECT_FALSE(c->IsRide());
}

TEST_F(ExprTest, TheDefaultStateIsIdleForAUserAndCombatForAnNpc) {
  TestNpc* npc = Make<TestNpc>();
  TestUser* u = Make<TestUser>();
  for (CGameCreature* c : {static_cast<CGameCreature*>(npc), static_cast<CGameCreature*>(u)}) {
    CAIObject* ai = c->m_pAi = new CAIObject();
    ai->ChangeState(&ai->m_stPatrol);
    ai->Update();
    ai->DisActiveAI();
    ASSERT_TRUE(On("GotoDefaultState", c).ok);
    ai->Update();
    EXPECT_STREQ(ai->GetState(), c == npc ? "Combat" : "Idle");
    EXPECT_FALSE(ai->m_aiDisabled);
  }
  EXPECT_FALSE(On("GotoDefaultState", nullptr).ok);
}

// ---- states, nimbus, rates and recipes, row by row ----

namespace {

// The experience table with the maximum nimbus of the levels the test adds.
class CExprExpTable : public CGameResTableExp {
 public:
  void Add(int32_t level, int32_t maxNimbus) {
    SExpInfo*& slot = m_idIndex[level];
    if (!slot) slot = new SExpInfo();
    slot->id = slot->lev = level;
    slot->max_nimbus = maxNimbus;
  }
};

}  // namespace

TEST_F(ExprTest, EachStateFunctionPairSwitchesItsOwnState) {
  const struct {
    const char* add;
    const char* get;
    int state;
  } pairs[] = {
      {"State_AddMovable", "State_GetMovable", SS_MOVE},
      {"State_AddAttackable", "State_GetAttackable", SS_ATTACK},
      {"State_AddBeAttackable", "State_GetBeAttackable", SS_BE_ATTACKED},
      {"State_AddOperateItem", "State_GetOperateItem", SS_USE_ITEM},
      {"State_AddRangeAttackable", "State_GetRangeAttackable", SS_RANGE_ATTACK},
      {"State_AddRidable", "State_GetRidable", SS_RIDE},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.add);
    CGameCreature* c = Make();
    for (int s = 0; s < SPECIAL_STATE_COUNT; ++s) c->ChangeSpecialState(s, true, false);
    ASSERT_TRUE(On(std::string(p.add) + "(-1)", c).ok);
    for (int s = 0; s < SPECIAL_STATE_COUNT; ++s)
      EXPECT_EQ(c->GetSpecialCounter(s), s == p.state ? 0 : 1) << "state " << s;
    EXPECT_EQ(On(p.get, c).i, 0);
    ASSERT_TRUE(On(std::string(p.add) + "(-1)", c, 1).ok);
    EXPECT_EQ(c->GetSpecialCounter(p.state), 1);
    EXPECT_EQ(On(p.get, c).i, 1);
  }
}

TEST_F(ExprTest, NimbusIsScaledByTheRewardRateOnlyAndCappedAtTheLevelsMost) {
  CExprExpTable* table = new CExprExpTable();
  CGameResTableExp* const saved = g_creTables.pExp;
  g_creTables.pExp = table;
  const float savedMax = g_fNimbusMaxRate;
  g_fNimbusMaxRate = 1.0f;
  table->Add(10, 1000);
  CGameCreature* c = Make(10);
  c->m_nimbusRate = 3.0;  // the creature's own rate does not count here
  host->m_fRewardRate = 1.5f;
  const struct {
    const char* text;
    int undo;
    int32_t before, after;
  } cases[] = {
      {"AddNimbus(100)", 0, 0, 150},
      {"AddNimbus(100)", 1, 150, 150},  // an undone grant takes nothing back
      {"AddNimbus(-40)", 0, 150, 150},
      {"AddNimbus(600)", 0, 500, 1000},  // capped
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    c->GetData().m_nimbus = k.before;
    ASSERT_TRUE(On(k.text, c, k.undo).ok);
    EXPECT_EQ(c->GetData().m_nimbus, k.after);
  }
  EXPECT_FALSE(On("AddNimbus(1, 2)", c).ok);
  host->m_fRewardRate = 1.0f;
  g_fNimbusMaxRate = savedMax;
  g_creTables.pExp = saved;
  delete table;
}

TEST_F(ExprTest, EachRateFunctionAddsToItsOwnFieldAndUndoes) {
  const struct {
    const char* name;
    std::function<double(CGameCreature*)> field;
  } rates[] = {
      {"AddExpRate", [](CGameCreature* c) { return c->m_expRate; }},
      {"AddNimbusRate", [](CGameCreature* c) { return c->m_nimbusRate; }},
      {"AddMoneyRate", [](CGameCreature* c) { return c->m_thirdRate; }},
      {"AddSoulFlashExpRate", [](CGameCreature* c) { return double(c->m_factor1); }},
  };
  for (const auto& r : rates) {
    SCOPED_TRACE(r.name);
    CGameCreature* c = Make();
    const std::vector<double> others = [&] {
      std::vector<double> v;
      for (const auto& o : rates)
        if (o.name != r.name) v.push_back(o.field(c));
      return v;
    }();
    const double before = r.field(c);
    ASSERT_TRUE(On(std::string(r.name) + "(0.25)", c).ok);
    EXPECT_DOUBLE_EQ(r.field(c), before + 0.25);
    std::vector<double> now;
    for (const auto& o : rates)
      if (o.name != r.name) now.push_back(o.field(c));
    EXPECT_EQ(now, others) << "no other rate moves";
    ASSERT_TRUE(On(std::string(r.name) + "(0.25)", c, 1).ok);
    EXPECT_DOUBLE_EQ(r.field(c), before);
    EXPECT_FALSE(On(std::string(r.name), c).ok);
    EXPECT_FALSE(On(std::string(r.name) + "(0.25, 1)", c).ok);
  }
}

TEST_F(ExprTest, RecipesAreLearntFromTheTableAndForgottenWithUndo) {
  items.AddRecipe(41);
  CGameCreature* c = Make();
  const struct {
    const char* text;
    int undo;
    bool ok;
    int32_t have41;
  } cases[] = {
      {"AddComposing(41)", 0, true, 1},  {"AddComposing(41)", 0, true, 1},   // learnt once
      {"AddComposing(42)", 0, true, 1},                                         // not in the table
      {"AddComposing(41)", 1, true, 0},  {"AddComposing(41, 1)", 0, false, 0}, {"AddComposing", 0, false, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(On(k.text, c, k.undo).ok, k.ok);
    EXPECT_EQ(On("HaveComposing(41)", c).i, k.have41);
    EXPECT_EQ(On("HaveComposing(42)", c).i, 0);
  }
  EXPECT_FALSE(On("HaveComposing", c).ok);
  EXPECT_FALSE(On("HaveComposing(41, 42)", c).ok);
}

// ---- skills and buffs, row by row ----

TEST_F(ExprTest, TheMpUseModifierKeepsTheLow16Bits) {
  CGameCreature* c = Make();
  ASSERT_TRUE(On("SkillAddUseMp(9, 70000)", c).ok);
  const SSkillModifier* m = c->GetSkills()->FindSkillModifier(9);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->useMp, static_cast<int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(m->useMp, 4464);
  ASSERT_TRUE(On("SkillAddUseMp(9, 40000)", c).ok);
  EXPECT_EQ(m->useMp, static_cast<int16_t>((70000 + 40000) & 0xFFFF));
  ASSERT_TRUE(On("SkillAddUseMp(9, 40000)", c, 1).ok);
  EXPECT_EQ(m->useMp, 4464);
}

// A random running buff of the asked benefit kind: kind 1 leaves out the
// buffs the player may not remove or does not see, and a rider leaves out
// the buff of the item ridden.
TEST_F(ExprTest, ARandomBenefitEffectIsOneOfTheRunningBuffsOfThatKind) {
  CGameWorld serials;
  CGameCreature* t = Make(50);
  CSkillContainer* s = t->GetSkills();
  const struct {
    int32_t id;
    int benefit;
    bool running, noSelfRemove, hidden;
  } buffs[] = {
      {200, 1, true, false, false}, {201, 1, true, false, false}, {202, 1, false, false, false},
      {203, 1, true, true, false},  {204, 1, true, false, true},  {205, 2, true, false, false},
      {206, 2, true, true, true},   {207, 1, true, false, false},
  };
  for (const auto& b : buffs) {
    CBuffClass& c = items.AddBuff(b.id);
    c.Release.Benefit = b.benefit;
    c.m_bDisableSelfRemove = b.noSelfRemove;
    c.m_bHide = b.hidden;
    ASSERT_TRUE(s->AddBuffById(b.id, 1, nullptr, 0, 0, 0, 1)) << b.id;
    CReleaseAction* release = new CReleaseAction();
    release->kind = RELEASE_BUFF;
    release->state = b.running ? RELEASE_STATE_LOADING : RELEASE_STATE_START;
    release->running = 1;
    release->loadingTime = 5000;
    s->FindBuff(b.id)->SetRelease(release);
  }
  // The ridden item names buff 207.
  items.AddClass(80, 1).m_OtherParam = "207";
  CItemInstance* mount = items.system->CreateItem(80, 0, 0, 0);
  ASSERT_NE(mount, nullptr);
  ASSERT_TRUE(t->GetBag()->AddItem(mount, false, 0));
  const struct {
    const char* what;
    int kind;
    bool riding;
    std::vector<int32_t> ids;  // in the order the container holds them
  } cases[] = {
      {"kind 1", 1, false, {200, 201, 207}},
      {"kind 1 while riding", 1, true, {200, 201}},
      {"kind 2 keeps hidden ones", 2, false, {205, 206}},
      {"a kind nobody has", 3, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t->m_rideItemSerial = c.riding ? mount->m_Serial : 0;
    const std::string text = "GetRandomBenefitEffect(" + std::to_string(c.kind) + ")";
    std::vector<bool> seen(c.ids.size(), false);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      EvSRand(seed);
      const int draw = EvRand();
      EvSRand(seed);
      const SResult r = On(text, t);
      ASSERT_TRUE(r.ok);
      if (c.ids.empty()) {
        EXPECT_EQ(r.i, 0);
        continue;
      }
      const size_t at = static_cast<size_t>(draw) % c.ids.size();
      EXPECT_EQ(r.i, c.ids[at]) << seed;
      seen[at] = true;
    }
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << c.ids[i];
  }
  t->m_rideItemSerial = 0;
  EXPECT_FALSE(On("GetRandomBenefitEffect", t).ok);
  EXPECT_FALSE(On("GetRandomBenefitEffect(1)", nullptr).ok);
}

// ---- walking, sight, schools and guilds ----

TEST_F(ExprTest, CanMoveAndTileIsLineAskTheWalkGridOfSelfsScene) {
  ScopedWorld w;
  ASSERT_TRUE(w.ok);
  CWalkGrid grid(20, 20);
  grid.SetTile(5, 1, CWalkGrid::TILE_BLOCKED);
  grid.SetTile(3, 7, CWalkGrid::TILE_BLOCKED | IWalkGrid::ATTR_FORCE_PASS);
  CGameScene scene;
  scene.SetWalkGrid(&grid);
  scene.SetupGridBlocks(1, 1, 0, 0, 400);
  CGameCreature* self = w.Make();
  CGameCreature* other = w.Make();
  ASSERT_TRUE(self && other);
  auto centre = [](int tile) { return tile * 20.0f + 10.0f; };
  self->EnterScene(&scene, centre(1), centre(1), 0);
  // CanMove: the context's position, mask 255.
  const struct {
    int tx, ty;
    uint8_t can;
  } moves[] = {{5, 1, 0}, {4, 1, 1}, {3, 7, 1}, {40, 40, 1}};
  for (const auto& m : moves) {
    SExprContent ctx;
    ctx.self = self;
    ctx.x = centre(m.tx);
    ctx.y = centre(m.ty);
    const SResult r = Eval("CanMove", ctx);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.b, m.can) << m.tx << "," << m.ty;
  }
  // TileIsLine: from self's tile to the context's position, or to the
  // target's when the target is another creature; the end tile counts.
  other->EnterScene(&scene, centre(9), centre(1), 0);
  const struct {
    const char* what;
    CGameCreature* target;
    int tx, ty;
    uint8_t clear;
  } lines[] = {
      {"past the blocked tile", nullptr, 9, 1, 0},
      {"away from it", nullptr, 1, 9, 1},
      {"onto it", nullptr, 5, 1, 0},
      {"the target is self: the position", self, 1, 9, 1},
      {"another target: its position", other, 1, 9, 0},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.what);
    SExprContent ctx(l.target);
    ctx.self = self;
    ctx.x = centre(l.tx);
    ctx.y = centre(l.ty);
    const SResult r = Eval("TileIsLine", ctx);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.b, l.clear);
  }
  EXPECT_FALSE(Eval("CanMove").ok);
  EXPECT_FALSE(Eval("TileIsLine").ok);
  self->LeaveScene();
  other->LeaveScene();
}

// The school system the school functions ask: fixed counts per user.
class CExprSchoolSystem : public CGSSchool {
  EV_OBJECT_DECLARE(CExprSchoolSystem)

 public:
  bool Init(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 4);
    return true;
  }
  void Exit() override {}
  int32_t GetUserTeacherCount(CGameCreature* user) override { return teachers[user]; }
  int32_t GetUserStudentCount(CGameCreature* user) override { return students[user]; }
  static std::map<CGameCreature*, int32_t> teachers, students;
};
EV_OBJECT_IMPLEMENT(CExprSchoolSystem, CGSSchool, 0, nullptr)
std::map<CGameCreature*, int32_t> CExprSchoolSystem::teachers, CExprSchoolSystem::students;

TEST_F(ExprTest, SchoolQueriesAnswerForUsersFromTheSchoolSystem) {
  CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
  CGameSystemMgr* systems = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(systems);
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\nschool = CExprSchoolSystem\n"));
  ASSERT_TRUE(systems->Init(&ini));
  TestUser* pupil = Make<TestUser>();
  TestUser* master = Make<TestUser>();
  CExprSchoolSystem::teachers = {{pupil, 1}, {master, 0}};
  CExprSchoolSystem::students = {{pupil, 0}, {master, 3}};
  master->m_teacherPoint = 42;
  const struct {
    const char* text;
    CGameCreature* target;
    bool ok;
    int32_t value;  // the integer, or the boolean
  } cases[] = {
      {"GetUserTeacherCount", pupil, true, 1}, {"GetUserTeacherCount", master, true, 0},
      {"GetUserStudentCount", pupil, true, 0}, {"GetUserStudentCount", master, true, 3},
      {"GetTeacherPoint", master, true, 42},   {"GetTeacherPoint", pupil, true, 0},
      {"GetUserTeacherCount", nullptr, false, 0},
      {"GetTeacherPoint", nullptr, false, 0},
  };
  for (const auto& c : cases) {
    const SResult r = On(c.text, c.target);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    if (r.ok) {
      EXPECT_EQ(std::string(c.text) == "GetUserTeacherCount" ? int32_t(r.b) : r.i, c.value) << c.text;
    }
  }
  CGameCreature* npc = Make<TestNpc>();
  EXPECT_FALSE(On("GetUserStudentCount", npc).ok);
  EXPECT_EQ(On("GetTeacherPoint", npc).i, 0);
  systems->Exit();
  delete systems;
  CGameSystemMgr::SetCurrent(previous);
  CExprSchoolSystem::teachers.clear();
  CExprSchoolSystem::students.clear();
}

TEST_F(ExprTest, GuildQueriesTellMembershipLeadershipAndContribution) {
  guildtest::ScopedGuildSystem guilds;
  ASSERT_TRUE(guilds.ok);
  CGuild* g = guildtest::MakeGuild(79, "g", 5, {{5, "lead", 0}, {6, "member", 0}});
  ASSERT_NE(g, nullptr);
  TestUser* leader = Make<TestUser>();
  leader->m_guildId = 79;
  leader->m_dbid = 5;
  TestUser* member = Make<TestUser>();
  member->m_guildId = 79;
  member->m_dbid = 6;
  g->FindMember(6)->m_contribution = 30;
  TestUser* loner = Make<TestUser>();
  const struct {
    CGameCreature* who;
    uint8_t has, leads;
    int32_t contribution;
  } cases[] = {{leader, 1, 1, 0}, {member, 1, 0, 30}, {loner, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who == leader ? "leader" : c.who == member ? "member" : "loner");
    EXPECT_EQ(On("IfUserHaveGuild", c.who).b, c.has);
    SExprContent self;
    self.self = c.who;
    EXPECT_EQ(Eval("IsUserGuildLeader", self).b, c.leads);
    EXPECT_EQ(On("GuildContribute", c.who).i, c.contribution);
  }
  CGameCreature* npc = Make<TestNpc>();
  EXPECT_FALSE(On("IfUserHaveGuild", npc).ok);
  EXPECT_FALSE(On("GuildContribute", npc).ok);
  SExprContent none;
  EXPECT_TRUE(Eval("IsUserGuildLeader", none).ok) << "never fails";
  EXPECT_EQ(Eval("IsUserGuildLeader", none).b, 0);
  // A guild pet item (type 94) names its pet in "InitValue": self's guild
  // must keep that pet.
  CGuildPetInfo kept;
  kept.m_resId = 12;
  g->m_pets.push_back(kept);
  items.AddClass(90, 94).m_InitValue = "12";
  items.AddClass(91, 94).m_InitValue = "13";
  items.AddClass(92, 1).m_InitValue = "12";
  std::vector<CItemInstance*> made;
  const struct {
    uint16_t itemClass;
    CGameCreature* self;
    uint8_t has;
  } pets[] = {{90, member, 1}, {91, member, 0}, {92, member, 0}, {90, loner, 0}, {90, npc, 0}, {0, member, 0}};
  for (const auto& c : pets) {
    CItemInstance* item = c.itemClass ? items.system->CreateItem(c.itemClass, 0, 0, 0) : nullptr;
    if (item) made.push_back(item);
    SExprContent ctx;
    ctx.self = c.self;
    ctx.item = item;
    const SResult r = Eval("IfHaveGuildPet", ctx);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.b, c.has) << c.itemClass;
  }
  for (CItemInstance* item : made) CGsItem::DeleteItem(item);
}
