// What a teacher's and a shop's NPC mark ask of the skill and shop systems:
// some skill of the player's party studiable now within nine levels ahead,
// and whether the NPC has a shop row.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game_client/gs_item/item_client_fixture.h"
#include "gs_skill/gs_skill_clt.h"
#include "present/hud.h"
#include "shared/gs_business/gs_business.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/gs_localize.h"

// The shop system made concrete, reading the test's "business/npc_shop.csv".
class CHudMarkShopsTest : public CGameSystemBusiness {
  EV_OBJECT_DECLARE(CHudMarkShopsTest)

 public:
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
};
EV_OBJECT_IMPLEMENT(CHudMarkShopsTest, CGameSystemBusiness, 0, nullptr)

namespace {

// Exp rows whose study costs are nothing.
class FreeExpRows : public CGameResTableExp {
 public:
  void Add(int32_t level) {
    SExpInfo*& slot = m_idIndex[level];
    if (!slot) slot = new SExpInfo();
    slot->id = slot->lev = level;
  }
};

class HudMarkQueriesTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/common/business/npc_shop.csv",
                    "ID,Name,OwnerID,SaleAgio,LimitItems,SaleItems\n1,S,70,1,,\n201,E,72,1,,\n400,P,73,1,,\n");
    moreSystems = "business = CHudMarkShopsTest\n";
    ResetGsBusinessCache();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    user->GetData().m_party = 2;
    user->GetData().m_level = 10;
    CGsSkill* system = FindGsSkill();
    ASSERT_NE(system, nullptr);
    table = new CTestResTable<CSkillClass>();
    system->SetSkillTable(table);
    exp = new FreeExpRows();
    savedExp = g_creTables.pExp;
    g_creTables.pExp = exp;
    for (int level = 1; level <= 60; ++level) exp->Add(level);
  }
  void TearDown() override {
    g_creTables.pExp = savedExp;
    delete exp;
    ItemClientTest::TearDown();
    ResetGsBusinessCache();
  }
  CSkillClass& Skill(int32_t id, int32_t party, std::vector<int32_t> levels) {
    CSkillClass& c = table->Add(id);
    c.ID = id;
    c.SkillType = 2;
    c.SkillParty = party;
    c.SkillMaxLevel = static_cast<int32_t>(levels.size());
    c.SkillStudyNeedLev = levels;
    c.IsPassive = false;
    c.m_bTalentOverlay = false;
    c.Name = "s" + std::to_string(id);
    return c;
  }

  CTestResTable<CSkillClass>* table = nullptr;
  FreeExpRows* exp = nullptr;
  CGameResTableExp* savedExp = nullptr;
};

TEST_F(HudMarkQueriesTest, ATeacherMarksWhenSomeSkillOfThePlayersPartyCanBeStudiedNow) {
  struct Case {
    const char* what;
    std::function<void()> set;
    bool want;
  } const kCases[] = {
      {"no skills at all", [] {}, false},
      {"another party's skill", [&] { Skill(1, 3, {1}); }, false},
      {"the party's skill out of reach", [&] { Skill(2, 2, {12, 14}); }, false},
      {"a passive talent of the party", [&] {
         CSkillClass& t = Skill(3, 2, {1, 2});
         t.IsTalent = true;
         t.IsPassive = true;
       }, false},
      {"the party's skill at the player's level", [&] { Skill(4, 2, {10, 15}); }, true},
      {"that skill learned: its next level is out of reach", [&] {
         user->GetSkills()->FindOrAddSkill(4, 1);
       }, false},
      {"the player grows into the next level", [&] { user->GetData().m_level = 15; }, true},
      {"and learns it as well", [&] { user->GetSkills()->FindSkill(4)->SetLevel(2); }, true},
  };
  // The last case still finds skill 2 (levels 12 and 14) within reach.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(HudCanStudySomeSkill(user), c.want);
  }
  table->Remove(2);
  EXPECT_FALSE(HudCanStudySomeSkill(user)) << "everything within reach is learned";
  EXPECT_FALSE(HudCanStudySomeSkill(nullptr));
}

TEST_F(HudMarkQueriesTest, StudyingASkillNeedsItsLevelTheLevelBeforeTheMoneyAndTheNimbus) {
  CSkillContainer* skills = user->GetSkills();
  Skill(5, 2, {5, 10, 20});
  CSkillClass& talent = Skill(6, 2, {1, 2});
  talent.IsTalent = true;
  // Costs of the rows: exp 3000 at level 10 makes 3000 / 30 / 1.25 = 80
  // copper; nimbus 400 of the row below makes 40.
  exp->Add(10);
  const_cast<SExpInfo*>(GetExpRes(10))->exp = 3000;
  const_cast<SExpInfo*>(GetExpRes(9))->nimbus = 400;
  user->GetData().m_nimbus = 1000;
  user->GetData().m_money = 1000;
  EXPECT_TRUE(skills->CanStudySkill(5, 1)) << "level 5 needs 5";
  EXPECT_FALSE(skills->CanStudySkill(5, 2)) << "level 2 needs level 1 learned";
  skills->FindOrAddSkill(5, 1);
  EXPECT_TRUE(skills->CanStudySkill(5, 2));
  EXPECT_FALSE(skills->CanStudySkill(5, 3)) << "level 3 needs level 20 and level 2 learned";
  user->GetData().m_level = 9;
  EXPECT_FALSE(skills->CanStudySkill(5, 2)) << "the player's level is below 10";
  user->GetData().m_level = 10;
  user->GetData().m_money = 79;
  EXPECT_FALSE(skills->CanStudySkill(5, 2)) << "80 copper needed";
  user->GetData().m_money = 80;
  EXPECT_TRUE(skills->CanStudySkill(5, 2));
  user->GetData().m_nimbus = 39;
  EXPECT_FALSE(skills->CanStudySkill(5, 2)) << "40 nimbus needed";
  user->GetData().m_nimbus = 40;
  EXPECT_TRUE(skills->CanStudySkill(5, 2));
  EXPECT_FALSE(skills->CanStudySkill(6, 1)) << "an active talent studies only above level 1";
  EXPECT_FALSE(skills->CanStudySkill(6, 2)) << "nor without its level 1";
  skills->FindOrAddSkill(6, 1);
  EXPECT_TRUE(skills->CanStudySkill(6, 2)) << "an active talent's second level";
  talent.IsPassive = true;
  EXPECT_FALSE(skills->CanStudySkill(6, 2)) << "a passive talent is never studied here";
  EXPECT_FALSE(skills->CanStudySkill(999, 1)) << "no definition";
  skills->FindSkill(5)->SetLevel(3);
  EXPECT_FALSE(skills->CanStudySkill(5, 3)) << "at its maximum";
}

TEST_F(HudMarkQueriesTest, AShopMarkNeedsTheNpcsShopRow) {
  ASSERT_NE(GetGsBusiness(), nullptr) << All();
  EXPECT_EQ(HudNpcShopType(70), 1);
  EXPECT_EQ(HudNpcShopType(71), -1);
  // The shop's number tells its kind, and so the mark.
  EXPECT_EQ(HudNpcShopType(72), 201);
  EXPECT_EQ(HudNpcShopType(73), 400);
  EXPECT_EQ(HudShopMark(HudNpcShopType(70)), npc_3dhud_can_pharmacist_shop);
  EXPECT_EQ(HudShopMark(HudNpcShopType(72)), npc_3dhud_can_equip_shop);
  EXPECT_EQ(HudShopMark(HudNpcShopType(73)), npc_3dhud_can_prescription_shop);
  EXPECT_EQ(HudShopMark(HudNpcShopType(71)), 0);
  // The default queries are these.
  EXPECT_EQ(SHudNpcQueries().shopType(70), 1);
  EXPECT_EQ(SHudNpcQueries().canStudySkill(user), HudCanStudySomeSkill(user));
}

}  // namespace
