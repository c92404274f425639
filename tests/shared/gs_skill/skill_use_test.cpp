// Skill use: the use checks and the release target checks, the formulas of a
// learned skill's values and study costs, the release state machine with its
// events and control, and the container's hold of its release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/skill_records.h"
#include "../gs_creature/cre_test_support.h"
#include "../gs_item/item_test_system.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_creature/game_user.h"

namespace {

using cretest::CEventRecorder;

// Counts the control's calls in order.
struct CTestControl : IReleaseActionControl {
  explicit CTestControl(std::vector<std::string>* log, int* destroyed = nullptr) : calls(log), gone(destroyed) {}
  ~CTestControl() override {
    if (gone) ++*gone;
  }
  void OnPreactBegin() override { calls->push_back("preact begin"); }
  void OnPreactEnd() override { calls->push_back("preact end"); }
  void OnLoadingBegin() override { calls->push_back("loading begin"); }
  void OnLoadingEnd() override { calls->push_back("loading end"); }
  void OnLaunchBegin() override { calls->push_back("launch begin"); }
  void OnLaunchEnd() override { calls->push_back("launch end"); }
  std::vector<std::string>* calls;
  int* gone;
};

class SkillUseTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    ASSERT_TRUE(items.Start(false));
    // Messages show their keys, so a test can tell them apart.
    CGsLocalize::SetShowNotFound(true);
    recorder.Listen<&g_evReleasePreactBegin>();
    recorder.Listen<&g_evReleasePreactEnd>();
    recorder.Listen<&g_evReleaseLoadingBegin>();
    recorder.Listen<&g_evReleaseLoadingEnd>();
    recorder.Listen<&g_evReleaseLaunchBegin>();
    recorder.Listen<&g_evReleaseLaunchEnd>();
    recorder.Listen<&g_evReleaseHit>();
    recorder.Listen<&g_evSkillUseBegin>();
    recorder.Listen<&g_evSkillUseEnd>();
    caster = NewCreature(100, 100);
    target = NewCreature(200, 100);
    for (CGameCreature* c : {caster, target}) {
      c->m_bCooldownSwitch = 1;
      c->ChangeSpecialState(SS_ATTACK, true, false);
      c->ChangeSpecialState(5, true, false);
      c->ChangeSpecialState(SS_RANGE_ATTACK, true, false);
      c->GetData().m_party = 1;
      c->GetData().m_mp = 100;
      c->GetData().m_level = 20;
      c->GetData().m_skillPreTimeRate = 1.0f;
      c->GetData().m_useMpRate = 1.0f;
    }
    EvNowTick = 100000;
  }
  void TearDown() override {
    for (CGameCreature* c : {caster, target}) c->GetSkills()->Destroy();
    SetCurrentRelease(nullptr);
    GetBattleSettings() = SBattleSettings();
    CGsLocalize::SetShowNotFound(false);
    CreTest::TearDown();
    items.Stop();
  }
  SkillExpr* X(const char* text) { return GetGameExpression()->Compile(text); }
  // A harmful single-target skill of that release type, learned by the caster.
  CSkillClass& Skill(int32_t id, int releaseType = 1) {
    CSkillClass& c = items.AddSkill(id);
    c.SkillType = 1;
    c.SkillParty = 6;
    c.SkillMaxLevel = 10;
    c.IsPassive = false;
    c.Name = "test skill";
    SReleaseParam& r = c.Release;
    r.HasPreAction = releaseType == 2;
    r.HasLoading = releaseType == 3;
    r.HasLaunch = releaseType == 1 || releaseType == 2;
    r.PreTime = r.HasPreAction ? X("1000") : nullptr;
    r.TargetType = 1;
    r.Benefit = 0;
    r.MaxTargetRange = X("150");
    r.CDTime = X("3000");
    c.UseMp = X("10");
    caster->GetSkills()->FindOrAddSkill(id, 1);
    return c;
  }
  // A creature the attackable search (benefit 2) accepts: special state 5 on.
  CGameCreature* Attackable(float x, float y) {
    CGameCreature* c = NewCreature(x, y);
    c->ChangeSpecialState(5, true, false);
    return c;
  }
  SReleaseTarget At(CGameCreature* c) {
    SReleaseTarget t;
    t.kind = 1;
    t.creature = c;
    return t;
  }

 public:  // the case table's setters reach them
  SItemTestSystem items;
  CEventRecorder recorder;
  CGameCreature* caster = nullptr;
  CGameCreature* target = nullptr;
};

// ---- use checks ----

TEST_F(SkillUseTest, UseChecksRefuseWithTheirMessagesInOrder) {
  Skill(300);
  CSkillContainer* s = caster->GetSkills();
  const SReleaseTarget aim = At(target);
  ASSERT_TRUE(s->CanUseSkillById(300, &aim, 0, 0)) << s->GetMessage();
  struct Case {
    const char* what;
    void (*set)(SkillUseTest&);
    const char* message;  // null: refused without a message
  } cases[] = {
      {"not learned", [](SkillUseTest& t) { t.caster->GetSkills()->RemoveSkill(300); }, "MSG_USESKILL_ERROR7"},
      {"a skill in use", [](SkillUseTest& t) { t.caster->GetSkills()->BeginSkillUse(300, nullptr, nullptr); },
       nullptr},
      {"PK value", [](SkillUseTest& t) { t.caster->GetData().m_pk = 400; }, "MSG_PK_DISABLE_USE"},
      {"dead", [](SkillUseTest& t) { t.caster->m_bDead = 1; }, nullptr},
      {"cool-down", [](SkillUseTest& t) { t.caster->GetSkills()->SetSkillCdEndTime(300, EvNowTick + 200); },
       "MSG_USESKILL_ERROR2"},
      {"no attack state", [](SkillUseTest& t) { t.caster->ChangeSpecialState(SS_ATTACK, false, false); },
       "MSG_USESKILL_ERROR4"},
      {"no mana", [](SkillUseTest& t) { t.caster->GetData().m_mp = 9; }, "MSG_USESKILL_ERROR6"},
      {"no energy", [](SkillUseTest& t) {
         t.caster->GetData().m_party = 0;
         t.caster->GetData().m_energy = 9;
       },
       "MSG_USESKILL_ERROR5"},
      {"too far", [](SkillUseTest& t) { t.target->SetPosition(100 + 151 + t.target->GetRadius(), 100); },
       "MSG_USESKILL_ERROR9"},
      {"dead target", [](SkillUseTest& t) { t.target->m_bDead = 1; }, "MSG_USESKILL_ERROR8"},
  };
  for (const Case& c : cases) {
    caster->GetSkills()->FindOrAddSkill(300, 1);
    c.set(*this);
    EXPECT_FALSE(s->CanUseSkillById(300, &aim, 0, 0)) << c.what;
    EXPECT_EQ(s->GetMessage(), c.message ? LanFind(c.message) : "") << c.what;
    // Undo what the case changed.
    if (s->GetSkillInUse()) s->EndSkillUse(1);
    caster->GetData().m_pk = 0;
    caster->m_bDead = 0;
    target->m_bDead = 0;
    s->SetSkillCdEndTime(300, 0);
    if (!caster->IsStateOn(SS_ATTACK)) caster->ChangeSpecialState(SS_ATTACK, true, false);
    caster->GetData().m_mp = 100;
    caster->GetData().m_party = 1;
    target->SetPosition(200, 100);
  }
}

TEST_F(SkillUseTest, TimeAndRangeSlacksWidenTheChecksAndTheSwitchIgnoresCoolDowns) {
  Skill(300);
  CSkillContainer* s = caster->GetSkills();
  const SReleaseTarget aim = At(target);
  s->SetSkillCdEndTime(300, EvNowTick + 200);
  EXPECT_TRUE(s->CanUseSkillById(300, &aim, 0, 300)) << "a cool-down within the time slack";
  EXPECT_FALSE(s->CanUseSkillById(300, &aim, 0, 0));
  caster->m_bCooldownSwitch = 0;
  caster->GetData().m_mp = 0;
  EXPECT_TRUE(s->CanUseSkillById(300, &aim, 0, 0)) << "the switch off ignores cool-down and cost";
  caster->m_bCooldownSwitch = 1;
  caster->GetData().m_mp = 100;
  s->SetSkillCdEndTime(300, 0);
  // Body radius counts for the far test: distance - radius against range + slack.
  const float radius = target->GetRadius();
  target->SetPosition(100 + 160 + radius, 100);
  EXPECT_FALSE(s->CanUseSkillById(300, &aim, 0, 0));
  EXPECT_TRUE(s->CanUseSkillById(300, &aim, 10, 0)) << "160 is not above 150 + 10";
}

TEST_F(SkillUseTest, RangedHarmAndWeaponAndTargetTypeRules) {
  CSkillClass& c = Skill(301);
  CSkillContainer* s = caster->GetSkills();
  const SReleaseTarget aim = At(target);
  caster->ChangeSpecialState(SS_RANGE_ATTACK, false, false);
  c.Release.MaxTargetRange = X("200");
  EXPECT_FALSE(s->CanUseSkillById(301, &aim, 0, 0));
  EXPECT_EQ(s->GetMessage(), LanFind("MSG_RANGEATT_INVALID"));
  c.Release.MaxTargetRange = X("199");
  EXPECT_TRUE(s->CanUseSkillById(301, &aim, 0, 0)) << s->GetMessage();
  c.Release.TargetType = 12;
  EXPECT_FALSE(s->CanUseSkillById(301, &aim, 0, 0));
  EXPECT_EQ(s->GetMessage(), LanFind("MSG_USESKILL_ERROR10"));
  c.Release.TargetType = 0;
  c.Release.TargetCondition = {X("0")};
  EXPECT_TRUE(s->CanUseSkillById(301, nullptr, 0, 0)) << "type 0 skips target tests and conditions";
  c.Release.TargetType = 2;
  EXPECT_FALSE(s->CanUseSkillById(301, &aim, 0, 0)) << "a point skill needs a point";
  SReleaseTarget point;
  point.SetPosition(150, 100, 0);
  c.Release.TargetCondition.clear();
  EXPECT_TRUE(s->CanUseSkillById(301, &point, 0, 0)) << s->GetMessage();
  c.Release.TargetType = 1;
  c.NeedWeaponType = {3, 4};
  EXPECT_FALSE(s->CanUseSkillById(301, &aim, 0, 0)) << "bare hands";
  EXPECT_FALSE(s->GetMessage().empty());
  c.NeedWeaponType = {3, 4, 5};
  EXPECT_FALSE(s->CanUseSkillById(301, &aim, 0, 0));
  EXPECT_EQ(s->GetMessage(), "") << "three types fail silently";
}

TEST_F(SkillUseTest, LifeSkillStudyRefusesAThirdOneBeforeLevelOrMoney) {
  for (int id : {400, 401, 402}) {
    CSkillClass& c = items.AddSkill(id);
    c.SkillType = 3;
  }
  CSkillContainer* s = caster->GetSkills();
  GetSkillSettings().StudyLifeSkill_NeedLevel = 30;
  EXPECT_FALSE(s->CanStudyLifeSkill(400));
  EXPECT_EQ(s->GetMessage(), LanFind("MSG_LEV_NOTENOUGH")) << "the level comes before the money";
  s->FindOrAddSkill(400, 1);
  EXPECT_FALSE(s->CanStudyLifeSkill(400));
  EXPECT_EQ(s->GetMessage(), LanFind("MSG_LIFESKILL_EXIST"));
  s->FindOrAddSkill(401, 1);
  EXPECT_FALSE(s->CanStudyLifeSkill(402));
  EXPECT_EQ(s->GetMessage(), LanFind("MSG_LIFESKILL_ERROR5"));
  EXPECT_FALSE(s->CanStudyLifeSkill(999));
  EXPECT_EQ(s->GetMessage(), "");
  GetSkillSettings() = SSkillSettings();
}

// ---- formulas ----

TEST_F(SkillUseTest, ModifiedValuesAddTalentsAndModifiersAndClamp) {
  CSkillClass& base = Skill(310);
  base.Release.CDTime = X("1000");
  base.Release.CriticalRate = X("0.7");
  CSkillClass& talent = items.AddSkill(311);
  talent.IsTalent = true;
  talent.m_bTalentOverlay = false;
  talent.Release.CDTime = X("-300");
  talent.Release.CriticalRate = X("0.5");
  base.EnhancingTalents = {&talent};
  CSkillContainer* s = caster->GetSkills();
  CSkillInstance* skill = s->FindSkill(310);
  EXPECT_EQ(s->GetSkillCdTime(skill), 1000);
  s->FindOrAddSkill(311, 1);
  EXPECT_EQ(s->GetSkillCdTime(skill), 700) << "a learned enhancing talent adds its column";
  s->GetOrCreateSkillModifier(310).cdTime = -900;
  EXPECT_EQ(s->GetSkillCdTime(skill), 0) << "held at 0";
  EXPECT_FLOAT_EQ(s->GetSkillCriticalRate(skill), 1.0f) << "held at 1";
  caster->GetData().m_skillPreTimeRate = 0.5f;
  base.Release.PreTime = X("1000");
  EXPECT_EQ(s->GetSkillPreTime(skill), 500);
  caster->GetData().m_useMpRate = 1.5f;
  EXPECT_EQ(s->GetSkillUseCost(skill, 0), 15);
  base.EnhancingTalents.clear();
}

// A skill row's column past what an int holds is held at the range's end.
TEST_F(SkillUseTest, AColumnPastTheIntRangeIsHeldAtItsEnd) {
  CSkillClass& base = Skill(312);
  CSkillContainer* s = caster->GetSkills();
  CSkillInstance* skill = s->FindSkill(312);
  ASSERT_NE(skill, nullptr);
  const struct {
    const char* expr;
    int32_t value;
  } cases[] = {{"2000", 2000}, {"12.9", 12}, {"2147483647", INT32_MAX}, {"100000.0 * 100000.0", INT32_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    base.Release.CDTime = X(c.expr);
    base.Release.TargetRadius = X(c.expr);
    EXPECT_EQ(s->GetSkillCdTime(skill), c.value);
    EXPECT_EQ(s->GetSkillTargetRadius(skill), c.value);
  }
  // The pre-time's rate may carry a time past the range too.
  caster->GetData().m_skillPreTimeRate = 2.0f;
  base.Release.PreTime = X("2000000000");
  EXPECT_EQ(s->GetSkillPreTime(skill), INT32_MAX);
  base.Release.PreTime = X("1000");
  EXPECT_EQ(s->GetSkillPreTime(skill), 2000);
  caster->GetData().m_skillPreTimeRate = 1.0f;
}

TEST_F(SkillUseTest, StudyCostsAndTalentPoints) {
  CSkillClass& c = items.AddSkill(320);
  c.SkillParty = 6;
  EXPECT_EQ(GetSkillStudyNeedMoney(999, 1), 4294967295u);
  EXPECT_EQ(GetSkillStudyNeedNimbus(320, 1), 2147483647) << "party 6";
  EXPECT_EQ(GetSkillStudyNeedMoney(320, 1), 4294967295u) << "a skill that needs no level";
  GetSkillSettings().StudyTalent_StartLevel = 10;
  caster->GetData().m_level = 10;
  caster->GetData().m_ultraTalentPoint = 0;
  CSkillContainer* s = caster->GetSkills();
  EXPECT_EQ(s->GetEarnedTalentPoints(), 1);
  CSkillClass& t = items.AddSkill(321);
  t.IsTalent = true;
  t.m_TalentMaxLevel = 3;
  t.TalentCategory = 2;
  s->FindOrAddSkill(321, 5);
  EXPECT_EQ(s->GetCategoryTalentPoints(2), 3) << "the talent's maximum level counts";
  EXPECT_EQ(s->GetFreeTalentPoints(), 0) << "never below 0";
  caster->GetData().m_level = 9;
  EXPECT_EQ(s->GetEarnedTalentPoints(), 0);
  GetSkillSettings() = SSkillSettings();
}

// The experience table is read as the client reads it; a row whose
// experience is negative prices no study: the level cannot be studied, as
// for a level without a row.
TEST_F(SkillUseTest, ANegativeExperienceRowMakesItsStudyLevelUnavailable) {
  PutFixtures();
  Put("local/creature/exp.csv",
      "ID,lev,exp,nimbus,max_nimbus\n19,19,6000,0,0\n20,20,6000,0,0\n29,29,-6000,0,0\n30,30,-6000,0,0\n"
      "31,31,-29,0,0\n");
  ASSERT_TRUE(CreData_Init()) << All();
  ASSERT_TRUE(CreTables_Load()) << All();
  ASSERT_NE(GetExpRes(30), nullptr);
  CSkillClass& c = items.AddSkill(330);
  c.SkillType = 1;
  c.SkillParty = 1;
  c.SkillMaxLevel = 4;
  c.IsPassive = false;
  c.SkillStudyNeedLev = {1, 20, 30, 31};
  CSkillContainer* s = caster->GetSkills();
  caster->GetData().m_level = 40;
  caster->GetData().m_nimbus = 100000;
  caster->SetMoney(1000000);
  const struct {
    int32_t level;
    uint32_t money;
  } cases[] = {
      {2, 133},          // 6000 / 30 / 1.5
      {3, 4294967295u},  // -6000 / 30 / 1.75 is no price
      {4, 4294967295u},  // -29 / 30 is 0 in whole numbers, still no price
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.level);
    EXPECT_EQ(GetSkillStudyNeedMoney(330, k.level), k.money);
    s->RemoveSkill(330);
    s->FindOrAddSkill(330, k.level - 1);
    EXPECT_EQ(s->CanStudySkill(330, k.level), k.money != 4294967295u);
  }
  s->RemoveSkill(330);
}

// Studying talents: a passive one comes back at each new level, a used one
// stays at level 1, an overlaying one rises in place; each refusal leaves
// what was learned.
TEST_F(SkillUseTest, StudyTalentLearnsRaisesAndRefusesAsItsCheckSays) {
  GetSkillSettings().StudyTalent_StartLevel = 10;
  caster->GetData().m_ultraTalentPoint = 0;
  CSkillContainer* s = caster->GetSkills();
  const auto talent = [this](int32_t id, bool passive, int32_t maxLevel) -> CSkillClass& {
    CSkillClass& c = items.AddSkill(id);
    c.IsTalent = true;
    c.IsPassive = passive;
    c.m_TalentMaxLevel = maxLevel;
    c.SkillMaxLevel = maxLevel;
    c.TalentCategory = 1;
    c.SkillStudyNeedLev = {1};
    return c;
  };
  talent(330, true, 3);
  talent(331, false, 3);
  CSkillClass& overlay = talent(332, false, 3);
  overlay.OverlaidSkill = &items.AddSkill(340);
  ASSERT_GE(s->GetFreeTalentPoints(), 5);
  const auto level = [s](int32_t id) { return s->FindSkill(id) ? s->FindSkill(id)->GetLevel() : 0; };

  EXPECT_TRUE(s->StudyTalent(330, 1));
  EXPECT_EQ(level(330), 1);
  EXPECT_FALSE(s->StudyTalent(330, 3)) << "only the next level";
  EXPECT_TRUE(s->StudyTalent(330, 2));
  EXPECT_EQ(level(330), 2) << "learned again at the new level";
  EXPECT_TRUE(s->StudyTalent(330, 3));
  EXPECT_FALSE(s->StudyTalent(330, 4)) << "at its maximum";
  EXPECT_EQ(level(330), 3);

  EXPECT_TRUE(s->StudyTalent(331, 1));
  EXPECT_FALSE(s->StudyTalent(331, 2)) << "a used talent has one level";
  EXPECT_EQ(level(331), 1);

  EXPECT_TRUE(s->StudyTalent(332, 1));
  EXPECT_TRUE(s->StudyTalent(332, 2)) << "an overlaying talent rises in place";
  EXPECT_EQ(level(332), 2);

  EXPECT_FALSE(s->StudyTalent(340, 1)) << "not a talent";
  EXPECT_FALSE(s->StudyTalent(999, 1)) << "no definition";
  talent(333, true, 3);
  caster->GetData().m_level = 9;
  EXPECT_FALSE(s->StudyTalent(333, 1)) << "no free point";
  EXPECT_EQ(s->FindSkill(333), nullptr);
  GetSkillSettings() = SSkillSettings();
}

// ---- the release ----

TEST_F(SkillUseTest, ALaunchOnlyReleaseEndsAtTheFirstFinishNowWithItsEventsAndControl) {
  Skill(330, 1);
  std::vector<std::string> calls;
  for (bool effects : {false, true}) {
    recorder.names.clear();
    calls.clear();
    CReleaseAction r(new CTestControl(&calls));
    ASSERT_TRUE(r.Begin(RELEASE_SKILL, 330, &items.AddSkill(330).Release, caster, At(target), effects));
    r.FinishNow();
    EXPECT_EQ(r.state, RELEASE_STATE_END);
    EXPECT_EQ(r.endReason, RELEASE_END_DONE);
    EXPECT_EQ(recorder.Fired("release_launch_begin"), 1);
    EXPECT_EQ(recorder.Fired("release_launch_end"), 1);
    EXPECT_EQ(recorder.Fired("release_hit"), effects ? 1 : 0) << "hits only with effects";
    EXPECT_EQ(calls, (std::vector<std::string>{"launch begin", "launch end"}));
    EXPECT_EQ(caster->GetSkills()->GetSkillCdEndTime(330), EvNowTick + 3000) << "the cool-down starts";
    caster->GetSkills()->SetSkillCdEndTime(330, 0);
  }
  EXPECT_EQ(GetCurrentRelease(), nullptr) << "cleared on return";
}

TEST_F(SkillUseTest, APreActionWaitsForTheOwnerAfterItsTime) {
  Skill(331, 2);
  std::vector<std::string> calls;
  CReleaseAction r(new CTestControl(&calls));
  ASSERT_TRUE(r.Begin(RELEASE_SKILL, 331, &items.AddSkill(331).Release, caster, At(target), false));
  r.FinishNow();
  EXPECT_EQ(r.state, RELEASE_STATE_PREACT);
  r.Tick(600);
  EXPECT_FLOAT_EQ(r.GetProgress(), 0.6f);
  r.Tick(600);
  EXPECT_EQ(r.state, RELEASE_STATE_PREACT) << "ended, waiting";
  EXPECT_EQ(r.running, 0);
  r.Tick(5000);
  EXPECT_EQ(r.state, RELEASE_STATE_PREACT) << "ticks never move on";
  r.FinishNow();
  EXPECT_EQ(r.state, RELEASE_STATE_END);
  EXPECT_EQ(calls, (std::vector<std::string>{"preact begin", "preact end", "launch begin", "launch end"}));
}

TEST_F(SkillUseTest, LoadingPulsesFollowThePeriodAndTheLoadingEndsOnTime) {
  CSkillClass& c = Skill(332, 3);
  c.Release.LoadingTime = X("3500");
  c.Release.LoadingPeriod = 1000;
  int pulses = 0;
  struct Case {
    std::vector<int32_t> ticks;
    int pulses;
    bool ended;
  } cases[] = {{{600, 600, 600, 600, 600}, 3, false}, {{2500}, 2, false}, {{2500, 1000}, 3, true}};
  for (const Case& k : cases) {
    std::vector<std::string> calls;
    CReleaseAction r(new CTestControl(&calls));
    ASSERT_TRUE(r.Begin(RELEASE_SKILL, 332, &c.Release, caster, At(target), true));
    recorder.names.clear();
    r.FinishNow();
    for (int32_t t : k.ticks) r.Tick(t);
    pulses = recorder.Fired("release_hit");
    EXPECT_EQ(pulses, k.pulses) << k.ticks.size();
    EXPECT_EQ(!r.running, k.ended) << k.ticks.size();
    r.Stop(3);
  }
}

// A loading without a time runs until its owner moves it on, except for a
// harmful skill on one creature: that ends when the creature dies or can no
// longer be struck.
TEST_F(SkillUseTest, AnOpenEndedLoadingEndsOnlyWhenItsHarmedTargetDiesOrCannotBeStruck) {
  CSkillClass& c = Skill(337, 3);
  c.Release.LoadingTime = nullptr;
  struct Case {
    const char* what;
    int32_t benefit;
    int32_t targetType;
    bool dies, loses5;
    bool ended;
  } cases[] = {
      {"harmful, the target lives", 0, 1, false, false, false},
      {"harmful, the target dies", 0, 1, true, false, true},
      {"harmful, the target loses state 5", 0, 1, false, true, true},
      {"helpful, the target dies", 1, 1, true, false, false},
      {"harmful on a place, the creature dies", 0, 2, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.Release.Benefit = k.benefit;
    c.Release.TargetType = k.targetType;
    CReleaseAction r;
    ASSERT_TRUE(r.Begin(RELEASE_SKILL, 337, &c.Release, caster, At(target), false));
    r.FinishNow();
    ASSERT_EQ(r.state, RELEASE_STATE_LOADING);
    EXPECT_EQ(r.loadingTime, 0u);
    r.Tick(100000);
    ASSERT_EQ(r.running, 1) << "no time ends it";
    if (k.dies) target->m_bDead = 1;
    if (k.loses5) target->ChangeSpecialState(5, false, false);
    r.Tick(10);
    EXPECT_EQ(r.state, RELEASE_STATE_LOADING);
    EXPECT_EQ(r.running == 0, k.ended);
    target->m_bDead = 0;
    if (!target->IsStateOn(5)) target->ChangeSpecialState(5, true, false);
    r.Stop(3);
    caster->GetSkills()->SetSkillCdEndTime(337, 0);
  }
}

// The loading's temporary scripts last only for the loading: a stop undoes
// them once, and a loading that ran out has undone them already.
TEST_F(SkillUseTest, AStoppedLoadingUndoesItsTemporaryScriptsOnce) {
  CSkillClass& c = Skill(336, 3);
  c.Release.LoadingTime = X("3000");
  GetGameExpression()->CompileList("AddStr(3)", c.Release.StageScripts[2]);
  GetGameExpression()->CompileList("AddStr(4)", c.Release.StageScripts[3]);
  const int32_t casterBase = caster->GetData().m_str.bonus;
  const int32_t targetBase = target->GetData().m_str.bonus;
  struct Case {
    const char* what;
    bool effects;
    int32_t tickFirst;
    int32_t casterDuring, targetDuring;
  } cases[] = {{"stopped while loading", true, 0, 3, 4},
               {"stopped after the loading ran out", true, 4000, 0, 0},
               {"without effects", false, 0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CReleaseAction r;
    ASSERT_TRUE(r.Begin(RELEASE_SKILL, 336, &c.Release, caster, At(target), k.effects));
    r.FinishNow();
    ASSERT_EQ(r.state, RELEASE_STATE_LOADING);
    if (k.tickFirst) r.Tick(k.tickFirst);
    ASSERT_EQ(r.state, RELEASE_STATE_LOADING);
    EXPECT_EQ(caster->GetData().m_str.bonus - casterBase, k.casterDuring);
    EXPECT_EQ(target->GetData().m_str.bonus - targetBase, k.targetDuring);
    EXPECT_TRUE(r.Stop(3));
    EXPECT_EQ(r.state, RELEASE_STATE_END);
    EXPECT_EQ(caster->GetData().m_str.bonus, casterBase);
    EXPECT_EQ(target->GetData().m_str.bonus, targetBase);
    caster->GetSkills()->SetSkillCdEndTime(336, 0);
  }
}

TEST_F(SkillUseTest, StopIsRefusedInLaunchAndAtTheEnd) {
  Skill(333, 1);
  CReleaseAction r;
  ASSERT_TRUE(r.Begin(RELEASE_SKILL, 333, &items.AddSkill(333).Release, caster, At(target), false));
  r.state = RELEASE_STATE_LAUNCH;
  EXPECT_FALSE(r.Stop(3));
  r.state = RELEASE_STATE_END;
  EXPECT_FALSE(r.Stop(3));
  CReleaseAction bad;
  SReleaseParam none;
  EXPECT_FALSE(bad.Begin(RELEASE_SKILL, 333, &none, caster, At(target), false)) << "no loading and no launch";
  EXPECT_FALSE(bad.Begin(RELEASE_SKILL, 0, &items.AddSkill(333).Release, caster, At(target), false)) << "id 0";
  EXPECT_FALSE(bad.Begin(7, 333, &items.AddSkill(333).Release, caster, At(target), false)) << "kind 7";
  EXPECT_FALSE(bad.Begin(RELEASE_SKILL, 334, &items.AddSkill(333).Release, caster, At(target), false))
      << "a skill not learned";
}

TEST_F(SkillUseTest, AReplacedReleaseIsStoppedAndFreedAtTheNextTick) {
  Skill(335, 2);
  CSkillContainer* s = caster->GetSkills();
  std::vector<std::string> calls;
  int destroyed = 0;
  CReleaseAction* first = s->CreateRelease(new CTestControl(&calls, &destroyed));
  ASSERT_TRUE(first->Begin(RELEASE_SKILL, 335, &items.AddSkill(335).Release, caster, At(target), false));
  s->BeginSkillUse(335, nullptr, nullptr);
  first->FinishNow();
  CReleaseAction* second = s->CreateRelease(new CTestControl(&calls, &destroyed));
  EXPECT_EQ(first->endReason, RELEASE_END_STOP) << "stopped with reason 3, still readable";
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(s->GetRunningRelease(), second);
  s->TickRelease(16);
  EXPECT_EQ(destroyed, 2) << "the replaced one is freed; the unbegun one too";
  EXPECT_EQ(s->GetRunningRelease(), nullptr);
}

TEST_F(SkillUseTest, BeginSkillUseStartsThePublicCoolDownOfItsType) {
  CSkillClass& c = Skill(336);
  c.SkillType = 2;
  c.Release.PublicCDTime = 1500;
  CSkillContainer* s = caster->GetSkills();
  s->BeginSkillUse(336, nullptr, nullptr);
  EXPECT_EQ(s->m_publicCdEnd, EvNowTick + 1500);
  EXPECT_EQ(recorder.Fired("skill_use_begin"), 1);
  s->EndSkillUse(1);
  s->m_publicCdEnd = 0;
  c.SkillType = 1;
  s->BeginSkillUse(336, nullptr, nullptr);
  EXPECT_EQ(s->m_publicCdEnd, 0u) << "another type leaves it";
  s->EndSkillUse(1);
}

TEST_F(SkillUseTest, TheEndOfAUseCountsItAndAddsTheSkillsWholeSecondsOfPreLoadingAndPublicCoolDown) {
  CSkillClass& c = Skill(337, 2);
  c.SkillType = 2;
  c.Release.PublicCDTime = 1500;
  c.Release.PreTime = X("2500");
  c.Release.LoadingTime = X("1500");
  CSkillContainer* s = caster->GetSkills();
  CSkillInstance* skill = s->FindSkill(337);
  ASSERT_NE(skill, nullptr);
  // A whole release ends the use.
  CReleaseAction* release = s->CreateRelease(nullptr);
  ASSERT_TRUE(release->Begin(RELEASE_SKILL, 337, &c.Release, caster, At(target), false));
  s->BeginSkillUse(337, nullptr, nullptr);
  release->FinishNow();
  // The owner moves it on whenever a stage has ended and waits.
  for (int i = 0; i < 10 && s->GetSkillInUse(); ++i) {
    s->TickRelease(1000);
    if (s->GetRunningRelease() && !s->GetRunningRelease()->running) s->GetRunningRelease()->FinishNow();
  }
  ASSERT_EQ(s->GetSkillInUse(), 0) << "the release ended the use";
  EXPECT_EQ(skill->m_stats.useCount, 1);
  EXPECT_FLOAT_EQ(skill->m_stats.time, 2 + 1 + 1) << "2500, 1500 and 1500 ms in whole seconds";
  EXPECT_EQ(skill->m_stats.flag, 1);
  // Ended without a release (a stop from outside): the skill's own times.
  s->BeginSkillUse(337, nullptr, nullptr);
  s->EndSkillUse(3);
  EXPECT_EQ(skill->m_stats.useCount, 2);
  EXPECT_FLOAT_EQ(skill->m_stats.time, 8);
  // Other skill types are not counted.
  c.SkillType = 3;
  s->BeginSkillUse(337, nullptr, nullptr);
  s->EndSkillUse(1);
  EXPECT_EQ(skill->m_stats.useCount, 2);
  EXPECT_EQ(recorder.Fired("skill_use_end"), 3);
}

}  // namespace

TEST_F(SkillUseTest, DamageRangeAndSequenceHitFollowTheOverlayAndEnhancingRules) {
  CSkillClass& base = Skill(312);
  base.Release.DamageMin = X("10");
  base.Release.DamageMax = X("20");
  base.IsSequenceHit = false;
  CSkillClass& enhancing = items.AddSkill(313);
  enhancing.IsTalent = true;
  enhancing.m_bTalentOverlay = false;
  enhancing.IsSequenceHit = true;
  enhancing.Release.DamageMin = X("5");
  CSkillClass& overlay = items.AddSkill(314);
  overlay.IsTalent = true;
  overlay.IsSequenceHit = false;
  overlay.Release.DamageMin = X("100");
  overlay.Release.DamageMax = X("200");
  overlay.OverlaidSkill = &base;
  base.EnhancingTalents = {&enhancing};
  base.OverlayTalent = &overlay;
  CSkillContainer* s = caster->GetSkills();
  CSkillInstance* skill = s->FindSkill(312);
  int32_t low = 0, high = 0;
  s->GetSkillDamageRange(skill, &low, &high);
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 20);
  EXPECT_FALSE(s->IsSkillSequenceHit(skill));
  s->FindOrAddSkill(313, 1);
  s->GetOrCreateSkillModifier(312).damage = 3;
  s->GetSkillDamageRange(skill, &low, &high);
  EXPECT_EQ(low, 18) << "the enhancing talent's minimum and the modifier";
  EXPECT_EQ(high, 23) << "the modifier adds to both";
  EXPECT_TRUE(s->IsSkillSequenceHit(skill)) << "the learned enhancing talent's flag wins";
  s->FindOrAddSkill(314, 1);
  s->GetSkillDamageRange(skill, &low, &high);
  EXPECT_EQ(low, 108) << "the overlay's column replaces the skill's; enhancing talents still add";
  EXPECT_EQ(high, 203);
  EXPECT_FALSE(s->IsSkillSequenceHit(skill)) << "the overlay's flag";
  base.EnhancingTalents.clear();
  base.OverlayTalent = nullptr;
  overlay.OverlaidSkill = nullptr;
}

// ---- the target search ----

namespace {
std::vector<CGameCreature*> Found(const CReleaseAction& r) {
  std::vector<CGameCreature*> out;
  for (int32_t i = 0; i < r.GetTargetCount(); ++i) out.push_back(r.GetTarget(i));
  return out;
}
}  // namespace

TEST_F(SkillUseTest, ACircleSearchDropsTheRefusedKeepsTheSceneOrderAndCutsToTheCountAfterwards) {
  CSkillClass& c = Skill(340, 1);
  c.Release.TargetType = 2;
  c.Release.SearchStyle = 0;
  c.Release.SearchBenefit = 2;
  c.Release.TargetRadius = X("300");
  CGameCreature* refused = NewCreature(150, 150);
  refused->ChangeSpecialState(5, false, false);
  ASSERT_FALSE(refused->IsStateOn(5));
  Attackable(160, 120);
  Attackable(120, 160);
  Attackable(140, 140);
  SReleaseTarget point;
  point.kind = 2;
  point.x = 130.7f;
  point.y = 130.2f;
  // What the scene returns around the point, less the caster and the refused
  // one, in its order.
  CGameCreature* around[CReleaseAction::MAX_TARGETS] = {};
  const int32_t n = scene->GetCreaturesInRange(130, 130, around, 30, 300, nullptr, 15);
  std::vector<CGameCreature*> accepted;
  for (int32_t i = 0; i < n; ++i)
    if (around[i] != caster && around[i] != refused) accepted.push_back(around[i]);
  ASSERT_EQ(accepted.size(), 4u) << "the target and the three attackable ones";
  for (int32_t count : {10, 2, 0}) {
    c.Release.TargetCount = X(std::to_string(count).c_str());
    CReleaseAction r;
    ASSERT_TRUE(r.Begin(RELEASE_SKILL, 340, &c.Release, caster, point, false));
    r.SearchTargets();
    std::vector<CGameCreature*> expected(accepted.begin(),
                                         accepted.begin() + std::min<size_t>(accepted.size(), count));
    EXPECT_EQ(Found(r), expected) << count;
  }
}

// A point, or a caster, a server gave past the int range has no one around
// it; on the map the same searches find the creature beside it.
TEST_F(SkillUseTest, ASearchAroundAPlacePastTheIntRangeFindsNoOne) {
  CSkillClass& c = Skill(343, 1);
  c.Release.TargetType = 2;
  c.Release.SearchStyle = 0;
  c.Release.SearchBenefit = 2;
  c.Release.TargetRadius = X("300");
  c.Release.TargetCount = X("10");
  c.Release.SearchParam1 = X("360");
  Attackable(140, 140);
  const float inf = std::numeric_limits<float>::infinity();
  for (float wild : {130.0f, 1e30f, -3.19e38f, inf}) {
    SCOPED_TRACE(std::to_string(wild));
    for (int style : {0, 1}) {
      c.Release.SearchStyle = style;
      SReleaseTarget point;
      point.kind = 2;
      point.x = style == 0 ? wild : 130.0f;
      point.y = 130.0f;
      const EvVector3 home = caster->m_position;
      if (style == 1) caster->SetPosition(wild, home.y);
      CReleaseAction r;
      ASSERT_TRUE(r.Begin(RELEASE_SKILL, 343, &c.Release, caster, point, false));
      r.SearchTargets();
      EXPECT_EQ(Found(r).empty(), wild != 130.0f) << "style " << style;
      caster->SetPosition(home.x, home.y);
    }
  }
}

TEST_F(SkillUseTest, AFanKeepsWhatLiesWithinHalfItsAngleAcrossTheTurnOfTheCircle) {
  CSkillClass& c = Skill(341, 1);
  c.Release.SearchStyle = 1;
  c.Release.SearchBenefit = 2;
  c.Release.TargetCount = X("10");
  c.Release.TargetRadius = X("80");  // the fixture's target, 100 away, stays out
  const float kRad = 3.14159265f / 180.0f;
  auto at = [&](float degrees) {
    return std::make_pair(100 + 50 * std::cos(degrees * kRad), 100 + 50 * std::sin(degrees * kRad));
  };
  // Facing 179 degrees: -179 lies 2 degrees away through the turn.
  CGameCreature* aim = Attackable(at(179).first, at(179).second);
  CGameCreature* across = Attackable(at(-179).first, at(-179).second);
  CGameCreature* side = Attackable(at(90).first, at(90).second);
  CGameCreature* behind = Attackable(at(0).first, at(0).second);
  struct Case {
    const char* angle;
    std::vector<CGameCreature*> kept;
  } cases[] = {{"10", {aim, across}}, {"200", {aim, across, side}}, {"360", {aim, across, side, behind}}};
  for (const Case& k : cases) {
    c.Release.SearchParam1 = X(k.angle);
    CReleaseAction r;
    ASSERT_TRUE(r.Begin(RELEASE_SKILL, 341, &c.Release, caster, At(aim), false));
    r.SearchTargets();
    std::vector<CGameCreature*> found = Found(r);
    std::sort(found.begin(), found.end());
    std::vector<CGameCreature*> kept = k.kept;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(found, kept) << k.angle;
  }
}

TEST_F(SkillUseTest, AStripStartsTwentyUnitsAheadAndIsEightyWide) {
  CSkillClass& c = Skill(342, 1);
  c.Release.SearchStyle = 2;
  c.Release.SearchBenefit = 2;
  c.Release.TargetCount = X("10");
  c.Release.SearchParam1 = X("300");
  // Facing along +x from (100, 100); the target stands at (200, 100).
  CGameCreature* tooNear = Attackable(110, 100);
  CGameCreature* inside = Attackable(150, 130);
  CGameCreature* wide = Attackable(150, 160);
  CGameCreature* back = Attackable(60, 100);
  CReleaseAction r;
  ASSERT_TRUE(r.Begin(RELEASE_SKILL, 342, &c.Release, caster, At(target), false));
  r.SearchTargets();
  std::vector<CGameCreature*> found = Found(r);
  auto has = [&](CGameCreature* x) { return std::find(found.begin(), found.end(), x) != found.end(); };
  EXPECT_TRUE(has(target));
  EXPECT_TRUE(has(inside));
  EXPECT_FALSE(has(tooNear)) << "within 20 units in front";
  EXPECT_FALSE(has(wide)) << "60 units aside";
  EXPECT_FALSE(has(back));
  EXPECT_FALSE(has(caster));
  EXPECT_EQ(found.size(), 2u);
}

TEST_F(SkillUseTest, RemoveTargetTakesTheFirstOfThatIdAndKeepsTheOrder) {
  CGameCreature* a = NewCreature(120, 100);
  CGameCreature* b = NewCreature(130, 100);
  CReleaseAction r;
  for (CGameCreature* x : {a, target, b}) r.targets[r.targetCount++] = x;
  EXPECT_TRUE(r.RemoveTarget(static_cast<uint32_t>(target->GetObjectId())));
  EXPECT_EQ(Found(r), (std::vector<CGameCreature*>{a, b}));
  EXPECT_EQ(r.targets[2], nullptr);
  EXPECT_FALSE(r.RemoveTarget(static_cast<uint32_t>(target->GetObjectId()))) << "already gone";
  EXPECT_EQ(r.GetTargetCount(), 2);
}

TEST_F(SkillUseTest, TheExecuteMissRateSetsTheHitFlagOfTheSearch) {
  CSkillClass& c = Skill(343, 1);
  struct Case {
    const char* rate;
    int hit;
  } cases[] = {{"1", 0}, {"0.0000005", 1}, {"0", 1}};
  for (const Case& k : cases) {
    c.Release.ExecuteMissRate = X(k.rate);
    for (int round = 0; round < 20; ++round) {
      CReleaseAction r;
      ASSERT_TRUE(r.Begin(RELEASE_SKILL, 343, &c.Release, caster, At(target), false));
      r.hit = 7;
      r.SearchTargets();
      ASSERT_EQ(r.GetTargetCount(), 1) << "the single creature target";
      EXPECT_EQ(r.hit, k.hit) << k.rate;
    }
  }
}

// ---- PK protection ----

// Two players of different factions, hostile to each other, and the rules
// that keep one from harming the other: the no-PK area, the level
// protection, with a dungeon, a duel and a red name lifting them.
class SkillPkTest : public SkillUseTest {
 protected:
  void SetUp() override {
    SkillUseTest::SetUp();
    if (HasFatalFailure()) return;
    // Instance kind 3 is a dungeon.
    ectypes = ectypetest::StartEctype(ectypetest::EctypeRow(1, 3, ECTYPE_TYPE_DUNGEON));
    ASSERT_NE(ectypes, nullptr) << All();
    static const char table[] = "STRID,LAN\nMSG_PK_LEVEL_PROTECT,protected below level %d\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("pk.csv", table, static_cast<int>(sizeof table - 1), nullptr));
    GetBattleSettings().pkProtectLevel = 10;
    GetBattleSettings().pkRed = 121;
    for (int i = 0; i < 2; ++i) {
      CGameUser* u = world->CreateUser();
      ASSERT_NE(u, nullptr);
      u->OnEnterWorld();
      u->EnterScene(scene, i == 0 ? 300.0f : 350.0f, 300.0f, 0);
      u->GetObjectAction()->Tick(0);
      u->m_bCooldownSwitch = 1;
      u->ChangeSpecialState(SS_ATTACK, true, false);
      u->ChangeSpecialState(5, true, false);
      u->ChangeSpecialState(SS_RANGE_ATTACK, true, false);
      u->GetData().m_party = 1;
      u->GetData().m_mp = 100;
      u->GetData().m_faction = static_cast<uint8_t>(i + 1);
      u->GetData().m_skillPreTimeRate = 1.0f;
      u->GetData().m_useMpRate = 1.0f;
      u->m_bGmShow = true;
      (i == 0 ? attacker : victim) = u;
    }
  }
  void TearDown() override {
    for (CGameUser* u : {attacker, victim})
      if (u) u->GetSkills()->Destroy();
    if (GetLanDictionary()) GetLanDictionary()->Add("MSG_PK_LEVEL_PROTECT", "MSG_PK_LEVEL_PROTECT");
    ectypes.reset();
    SkillUseTest::TearDown();
  }

 public:
  struct Case {
    const char* what;
    int attackerLevel, victimLevel;
    int attackerArea, victimArea;
    bool dungeon, duel;
    int victimPk;
    const char* message;  // "" when the attack is allowed
  };
  void Apply(const Case& k) {
    attacker->GetData().m_level = static_cast<uint16_t>(k.attackerLevel);
    victim->GetData().m_level = static_cast<uint16_t>(k.victimLevel);
    attacker->m_pkAreaKind = k.attackerArea;
    victim->m_pkAreaKind = k.victimArea;
    attacker->m_instanceKind = victim->m_instanceKind = static_cast<uint16_t>(k.dungeon ? 3 : 0);
    attacker->m_dungeonSide = k.dungeon ? 1 : 0;
    victim->m_dungeonSide = k.dungeon ? 2 : 0;
    attacker->m_pDuelOpponent = k.duel ? victim : nullptr;
    victim->m_pDuelOpponent = k.duel ? attacker : nullptr;
    victim->GetData().m_pk = static_cast<int16_t>(k.victimPk);
  }
  static const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"two players of level 20", 20, 20, 0, 0, false, false, 0, ""},
        {"a level-5 attacker against level 50", 5, 50, 0, 0, false, false, 0, "protected below level 10"},
        {"a level-50 attacker against level 5", 50, 5, 0, 0, false, false, 0, "protected below level 10"},
        {"level 9 is still protected", 20, 9, 0, 0, false, false, 0, "protected below level 10"},
        {"level 10 is not", 20, 10, 0, 0, false, false, 0, ""},
        {"the attacker in a no-PK area", 20, 20, 1, 0, false, false, 0, "MSG_PK_AREA_INVALID"},
        {"the victim in a no-PK area", 20, 20, 0, 1, false, false, 0, "MSG_PK_AREA_INVALID"},
        {"the area before the level", 5, 50, 1, 0, false, false, 0, "MSG_PK_AREA_INVALID"},
        {"another area kind", 20, 20, 2, 2, false, false, 0, ""},
        {"inside a dungeon", 5, 50, 1, 1, true, false, 0, ""},
        {"in a duel", 5, 50, 1, 0, false, true, 0, ""},
        {"a red-named victim", 5, 50, 0, 1, false, false, 121, ""},
        {"a victim just below red", 5, 50, 0, 0, false, false, 120, "protected below level 10"},
    };
    return cases;
  }

  std::unique_ptr<CGsEctype> ectypes;
  CGameUser* attacker = nullptr;
  CGameUser* victim = nullptr;
};

TEST_F(SkillPkTest, TheUseCheckRefusesAProtectedPlayerWithTheAreaThenTheLevelMessage) {
  Skill(350);
  attacker->GetSkills()->FindOrAddSkill(350, 1);
  CSkillContainer* s = attacker->GetSkills();
  const SReleaseTarget aim = At(victim);
  for (const Case& k : Cases()) {
    SCOPED_TRACE(k.what);
    Apply(k);
    EXPECT_EQ(s->CanUseSkillById(350, &aim, 0, 0), !*k.message) << s->GetMessage();
    EXPECT_EQ(s->GetMessage(), k.message);
  }
}

TEST_F(SkillPkTest, TheTargetSearchLeavesOutAProtectedPlayerUnlessItHelps) {
  CSkillClass& c = Skill(351, 1);
  attacker->GetSkills()->FindOrAddSkill(351, 1);
  c.Release.TargetType = 2;
  c.Release.SearchStyle = 0;
  c.Release.SearchBenefit = 0;
  c.Release.TargetRadius = X("20");
  c.Release.TargetCount = X("5");
  SReleaseTarget place;
  place.kind = 2;
  place.x = victim->m_position.x;
  place.y = victim->m_position.y;
  for (int32_t benefit : {0, 2, 1}) {
    c.Release.SearchBenefit = benefit;
    for (const Case& k : Cases()) {
      SCOPED_TRACE(std::string(k.what) + ", search benefit " + std::to_string(benefit));
      Apply(k);
      // The helpful search asks for friends: make the victim one for it.
      victim->GetData().m_faction = static_cast<uint8_t>(benefit == 1 ? 1 : 2);
      if (benefit == 1) {
        victim->m_pDuelOpponent = attacker->m_pDuelOpponent = nullptr;
        victim->m_dungeonSide = attacker->m_dungeonSide;
      }
      CReleaseAction r;
      ASSERT_TRUE(r.Begin(RELEASE_SKILL, 351, &c.Release, attacker, place, false));
      r.SearchTargets();
      const std::vector<CGameCreature*> found = Found(r);
      const bool kept = std::find(found.begin(), found.end(), victim) != found.end();
      EXPECT_EQ(kept, benefit == 1 || !*k.message);
    }
  }
}
