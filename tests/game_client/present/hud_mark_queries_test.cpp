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
                    "ID,Name,OwnerID,SaleAgio,LimitItems,SaleItems\n1,S,70,1,,\n");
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

TEST_F(HudMarkQueriesTest, AShopMarkNeedsTheNpcsShopRow) {
  ASSERT_NE(GetGsBusiness(), nullptr) << All();
  EXPECT_EQ(HudNpcShopType(70), 1);
  EXPECT_EQ(HudNpcShopType(71), -1);
  // The default queries are these.
  EXPECT_EQ(SHudNpcQueries().shopType(70), 1);
  EXPECT_EQ(SHudNpcQueries().canStudySkill(user), HudCanStudySomeSkill(user));
}

}  // namespace
