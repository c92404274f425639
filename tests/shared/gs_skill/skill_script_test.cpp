// The skill system's script functions through a Lua state: buffs added with
// capped levels and parameters, resisted buffs, skills added and removed, the
// skill in use and the study costs; wrong and missing arguments answer 0 or
// log their line and never reach a creature.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_script.h"
#include "shared/misc/game_script_reg.h"
#include "../gs_creature/cre_test_support.h"
#include "../gs_item/item_test_system.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"

namespace {

class SkillScriptTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    // The team system beside the skill system, for the team buff.
    items.moreSystems = "team = CGameSystemTeamTest\n";
    ASSERT_TRUE(items.Start(false));
    mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    ASSERT_NE(mgr, nullptr);
    script = mgr->CreateScript();
    RegisterSkillScriptFunctions(script);
    target = NewCreature(100, 100);
    caster = NewCreature(120, 100);
    CBuffClass& harmful = items.AddBuff(40);
    harmful.m_BuffMaxLevel = 3;
    harmful.Release.HasLoading = true;
    harmful.Release.Benefit = 0;
    harmful.Release.Special = 3;
    CBuffClass& kind = items.AddBuff(41);
    kind.m_BuffMaxLevel = 3;
    kind.Release.HasLoading = true;
    kind.Release.Benefit = 1;
    kind.Release.Special = 3;
    CSkillClass& skill = items.AddSkill(70);
    skill.SkillType = 1;
    skill.SkillMaxLevel = 5;
  }
  void TearDown() override {
    mgr->DestroyScript(script);
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) {
      if (c->GetSkills()) c->GetSkills()->Destroy();
      world->DestroyObject(c, true);
    }
    items.Stop();
    CreTest::TearDown();
  }
  int Call(const std::string& text) {
    EXPECT_TRUE(script->DoString(("R = " + text).c_str())) << text << " " << script->GetError();
    return static_cast<int>(script->GetScriptVar("R").GetNumber());
  }
  void Run(const std::string& text) { EXPECT_TRUE(script->DoString(text.c_str())) << text << " " << script->GetError(); }
  std::string Id(CGameObject* o) { return std::to_string(o->GetObjectId()); }

  SItemTestSystem items;
  EvScriptMgr* mgr = nullptr;
  EvLuaBase* script = nullptr;
  CGameCreature* target = nullptr;
  CGameCreature* caster = nullptr;
};

TEST_F(SkillScriptTest, TheGameScriptListPublishesTheThirteenFunctions) {
  int count = 0;
  const GameScriptRegFunc* funcs = GetGameScriptRegFuncs(&count);
  EXPECT_NE(std::find(funcs, funcs + count, &RegisterSkillScriptFunctions), funcs + count);
  ASSERT_EQ(g_skillScriptFunctionCount, 13);
  for (int i = 0; i < g_skillScriptFunctionCount; ++i) {
    const std::string name = SkillScriptFunctionName(i);
    EXPECT_EQ(Call("type(" + name + ") == 'function' and 1 or 0"), 1) << name;
  }
  EXPECT_EQ(SkillScriptFunctionName(13), nullptr);
}

TEST_F(SkillScriptTest, AddBuffExCapsTheLevelAndKeepsItsParameters) {
  struct Case {
    int level, count;
    int kept;  // the buff's level
    int p0, p1;
  } cases[] = {{0, 0, 1, 0, 0}, {2, 1, 2, 7, 0}, {9, 2, 3, 7, 8}, {-4, 3, 1, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call("AddBuffEx(" + Id(target) + ", 40, " + std::to_string(c.level) + ", " + Id(caster) + ", " +
                   std::to_string(c.count) + ", 7, 8)"),
              1)
        << c.level;
    const CBuffInstance* buff = target->GetSkills()->FindBuff(40);
    ASSERT_NE(buff, nullptr) << c.level;
    EXPECT_EQ(buff->m_level, c.kept) << c.level;
    EXPECT_EQ(buff->GetParam(0), c.p0) << c.level;
    EXPECT_EQ(buff->GetParam(1), c.p1) << c.level;
    EXPECT_EQ(Call("CreHasEff(" + Id(target) + ", 40)"), 1);
    target->GetSkills()->RemoveBuff(40);
    EXPECT_EQ(Call("CreHasEff(" + Id(target) + ", 40)"), 0);
  }
}

TEST_F(SkillScriptTest, RecvBuffExResistsAHarmfulBuffByTheImmunityOfItsSpecial) {
  target->GetSkills()->m_immunity[3] = 1.0f;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("RecvBuffEx(" + Id(target) + ", 40, 1, 0, 0, 0, 0)"), 0);
  EXPECT_EQ(target->GetSkills()->FindBuff(40), nullptr);
  EXPECT_EQ(Call("RecvBuffEx(" + Id(target) + ", 41, 1, 0, 0, 0, 0)"), 1) << "a kind buff is never resisted";
  target->GetSkills()->m_immunity[3] = 0.0000005f;
  EXPECT_EQ(Call("RecvBuffEx(" + Id(target) + ", 40, 1, 0, 0, 0, 0)"), 1);
}

// "Not for study" is every bit set, as an unsigned number the script sees whole.
TEST_F(SkillScriptTest, StudyMoneyOfASkillWithoutAStudyLevelIsAllBitsSet) {
  for (const char* call : {"SkillStudyUseMoney(70, 1)", "SkillStudyUseMoney(70, 3)", "SkillStudyUseMoney(999, 3)"}) {
    Run(std::string("R = ") + call);
    EXPECT_EQ(script->GetScriptVar("R").GetNumber(), 4294967295.0) << call;
  }
}

TEST_F(SkillScriptTest, SkillsAreAddedOnceAtLevelOneAndRemoved) {
  Run("AddSkill(" + Id(target) + ", 70)");
  ASSERT_NE(target->GetSkills()->FindSkill(70), nullptr);
  EXPECT_EQ(target->GetSkills()->FindSkill(70)->GetLevel(), 1);
  target->GetSkills()->FindSkill(70)->SetLevel(4);
  Run("AddSkill(" + Id(target) + ", 70)");
  EXPECT_EQ(target->GetSkills()->FindSkill(70)->GetLevel(), 4) << "a learned skill stays as it is";
  Run("AddSkill(" + Id(target) + ", 71)");
  EXPECT_EQ(target->GetSkills()->FindSkill(71), nullptr) << "no definition, no skill";
  EXPECT_EQ(Call("GetUsingSkillId(" + Id(target) + ")"), 0);
  Run("RemoveSkill(" + Id(target) + ", 70)");
  EXPECT_EQ(target->GetSkills()->FindSkill(70), nullptr);
}

TEST_F(SkillScriptTest, WrongOrMissingArgumentsAnswerZeroOrLogAndChangeNothing) {
  EXPECT_EQ(Call("CheckUseSkill()"), 1);
  EXPECT_TRUE(LoggedPart("NPC OBJ ID Error")) << All();
  EXPECT_EQ(Call("CheckUseSkill(" + Id(target) + ", 70, 0, 0)"), 1) << "a creature that is no NPC";
  Run("AddBuff(" + Id(target) + ", " + Id(caster) + ", 40)");
  EXPECT_EQ(target->GetSkills()->FindBuff(40), nullptr);
  EXPECT_EQ(caster->GetSkills()->FindBuff(40), nullptr);
  EXPECT_EQ(Call("AddBuffEx()"), 0);
  EXPECT_EQ(Call("AddBuffEx('nobody', 40)"), 0);
  EXPECT_EQ(Call("AddBuffEx(999999, 40, 1, 0, 0, 0, 0)"), 0);
  EXPECT_EQ(Call("AddBuffEx(" + Id(target) + ", 4040, 1, 0, 0, 0, 0)"), 0) << "no such buff";
  EXPECT_EQ(Call("RecvBuffEx(999999, 40)"), 0);
  EXPECT_EQ(Call("CreHasEff()"), 0);
  EXPECT_EQ(Call("GetUsingSkillId(999999)"), 0);
  Run("AddBuffEx_Team_ByName()");
  Run("AddBuffEx_Team_ByName('nobody', 40, 1, 0, 0, 0, 0, 1)");
  Run("RemoveBuff()");
  Run("RemoveSpecialBuffs(" + Id(target) + ", 0)");
  Run("AddSkill()");
  Run("RemoveSkill(999999, 70)");
  EXPECT_EQ(target->GetSkills()->FindBuff(40), nullptr);
  EXPECT_EQ(target->GetSkills()->FindSkill(70), nullptr);
}

TEST_F(SkillScriptTest, ATeamBuffByNameReachesTheMembersInTheWorldOnlyForTheTeamsOwnKind) {
  CGameUser* users[3] = {};
  const char* names[3] = {"Lead", "Mate", "Gone"};
  for (int i = 0; i < 3; ++i) {
    users[i] = world->CreateUser();
    ASSERT_NE(users[i], nullptr);
    users[i]->GetData().m_name = names[i];
    world->RemoveUser(users[i]);
    users[i]->m_dbid = 4001 + i;
    world->AddUser(users[i]);
    users[i]->OnEnterWorld();
    users[i]->EnterScene(scene, 100.0f + 10 * i, 100, 0);
  }
  CTeam team(CTeamMbr::CTeamMbr_FromCreature(users[0]));
  ASSERT_EQ(team.AddMember(CTeamMbr::CTeamMbr_FromCreature(users[1])), 0u);
  ASSERT_EQ(team.AddMember(CTeamMbr::CTeamMbr_FromCreature(users[2])), 0u);
  // The third member leaves the world: its record stays, its creature is gone.
  users[2]->GetSkills()->Destroy();
  world->DestroyObject(users[2], true);
  world->CompletePendingDestructions();
  Run("AddBuffEx_Team_ByName('Mate', 40, 1, 0, 0, 0, 0, 2)");
  EXPECT_EQ(users[0]->GetSkills()->FindBuff(40), nullptr) << "a raid's buff is not a team's";
  EXPECT_NE(users[1]->GetSkills()->FindBuff(40), nullptr) << "the named user gets it alone";
  Run("AddBuffEx_Team_ByName('Mate', 41, 1, 0, 0, 0, 0, 1)");
  EXPECT_NE(users[0]->GetSkills()->FindBuff(41), nullptr);
  EXPECT_NE(users[1]->GetSkills()->FindBuff(41), nullptr);
  std::vector<CTeamMbr*> members;
  CollectTeamMembers(&team, members);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0]->GetCreature(), users[0]);
  EXPECT_EQ(members[2]->GetCreature(), nullptr);
}

TEST_F(SkillScriptTest, RemoveBuffAndRemoveSpecialBuffsStopTheBuffsReleases) {
  // Each buff runs its release; stopping it (reason 3) is what ends the buff.
  auto running = [](CBuffInstance* buff) {
    CReleaseAction* r = new CReleaseAction();
    r->kind = RELEASE_BUFF;
    r->state = RELEASE_STATE_LOADING;
    r->running = 1;
    buff->SetRelease(r);
    return r;
  };
  ASSERT_EQ(Call("AddBuffEx(" + Id(target) + ", 41, 1, 0, 0, 0, 0)"), 1);
  ASSERT_EQ(Call("AddBuffEx(" + Id(caster) + ", 40, 1, 0, 0, 0, 0)"), 1);
  CReleaseAction* kind = running(target->GetSkills()->FindBuff(41));
  CReleaseAction* harm = running(caster->GetSkills()->FindBuff(40));
  Run("RemoveSpecialBuffs(" + Id(target) + ", 4)");
  EXPECT_EQ(kind->state, RELEASE_STATE_LOADING) << "another special stays";
  Run("RemoveSpecialBuffs(" + Id(target) + ", 3)");
  EXPECT_EQ(kind->state, RELEASE_STATE_END);
  EXPECT_EQ(kind->endReason, 3);
  Run("RemoveBuff(" + Id(caster) + ", 41)");
  EXPECT_EQ(harm->state, RELEASE_STATE_LOADING) << "a buff the creature lacks";
  Run("RemoveBuff(" + Id(caster) + ", 40)");
  EXPECT_EQ(harm->state, RELEASE_STATE_END);
  EXPECT_EQ(harm->endReason, 3);
  // The buffs' own end handling then takes them off.
  target->GetSkills()->TickBuffs(0);
  caster->GetSkills()->TickBuffs(0);
  EXPECT_EQ(target->GetSkills()->FindBuff(41), nullptr);
  EXPECT_EQ(caster->GetSkills()->FindBuff(40), nullptr);
}

}  // namespace
