// Skill and buff definitions from their rows, the presentation records from
// the script, the talent links, tree and study map, and the skill system's
// start-up from its files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_text_util.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_localize.h"
#include "../gs_creature/cre_test_support.h"

namespace gs_skill_test {
namespace {

// The skill system with nothing of the client's: only its shared start-up.
class SkillSystem : public CGsSkill {
 public:
  void Update(int32_t elapsed) override { (void)elapsed; }
};

// Whether a cell's compiled constant is held in its instance.
bool HeldInPlace(const SkillExpr* e) { return e->m_uHolders == 2u && e->m_pRoot && e->m_pRoot->m_pLeft == nullptr; }

int32_t Value(SkillExpr* expr) {
  SExprContent content;
  return expr ? GetGameExpression()->GetExprInteger(expr, &content, 0) : -1;
}

class SkillDefTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    GetSkillPresentParams().clear();
  }
  void TearDown() override {
    skills.reset();
    buffs.reset();
    GetSkillPresentParams().clear();
    CreTest::TearDown();
  }
  bool LoadSkills(const std::string& text, bool overlay = false) {
    if (!skills) skills.reset(new CGameResTableSkill());
    return skills->LoadFromMemory("skills.csv", text.data(), static_cast<int>(text.size()), overlay, nullptr, nullptr);
  }
  bool LoadBuffs(const std::string& text) {
    buffs.reset(new CGameResTableBuff());
    return buffs->LoadFromMemory("buffs.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr);
  }
  // Loads one skill per cell, the cell in both number-list columns, and
  // expects each list to hold the pieces EvStrSplit gives, read by atoi.
  template <size_t N>
  void ExpectNumberListsReadAsAtoi(const char* const (&cells)[N]) {
    std::string text = "ID,SkillMaxLevel,NeedWeaponType,SkillStudyNeedLev\n";
    int id = 1;
    for (const char* cell : cells) text += std::to_string(id++) + ",9,\"" + cell + "\",\"" + cell + "\"\n";
    ASSERT_TRUE(LoadSkills(text)) << All();
    id = 1;
    for (const char* cell : cells) {
      SCOPED_TRACE(cell);
      std::vector<std::string> pieces;
      EvStrSplit(cell, ";", pieces, false);
      std::vector<int32_t> expected;
      for (const std::string& piece : pieces) expected.push_back(atoi(piece.c_str()));
      const CSkillClass* s = skills->Find(id++);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->NeedWeaponType, expected);
      EXPECT_EQ(s->SkillStudyNeedLev, expected);
    }
  }
  std::unique_ptr<CGameResTableSkill> skills;
  std::unique_ptr<CGameResTableBuff> buffs;
};

// A skill takes every presentation record of its id in list order, and a
// change to the list between two loads is seen by the second.
TEST_F(SkillDefTest, ASkillTakesItsPresentationRecordsInListOrderAfterEachChange) {
  const char* poses[] = {"a", "b", "c"};
  const int32_t ids[] = {2, 1, 2};
  GetSkillPresentParams().resize(3);
  for (int i = 0; i < 3; ++i) {
    GetSkillPresentParams()[i].ID = ids[i];
    GetSkillPresentParams()[i].graph_StartPose = poses[i];
  }
  const auto posesOf = [this](int32_t id) {
    std::vector<std::string> out;
    for (const SSkillPresentParam& p : skills->Find(id)->Release.PresentParams) out.push_back(p.graph_StartPose);
    return out;
  };
  ASSERT_TRUE(LoadSkills("ID,SkillMaxLevel\n1,1\n2,1\n")) << All();
  EXPECT_EQ(posesOf(2), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(posesOf(1), (std::vector<std::string>{"b"}));
  GetSkillPresentParams()[1].ID = 2;
  skills.reset();
  ASSERT_TRUE(LoadSkills("ID,SkillMaxLevel\n1,1\n2,1\n")) << All();
  EXPECT_EQ(posesOf(2), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(posesOf(1), (std::vector<std::string>{""}));
  EXPECT_TRUE(Logged("WARN skill 1 cannot find graph present\n")) << All();
}

TEST_F(SkillDefTest, ASkillRowReadsItsColumnsAndDefaults) {
  ASSERT_TRUE(LoadSkills("ID,SkillMaxLevel,NeedWeaponType,UseMp,ReleaseCondition,ReleaseType,PreTime,Icon\n"
                         "7,5,1;3,12,1;1+;2,2,1500,ico\n"))
      << All();
  const CSkillClass* s = skills->Find(7);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->SkillParty, 0);  // no column reads as 0
  EXPECT_FALSE(s->IsPassive);
  EXPECT_TRUE(s->CheckNeedWeaponType(3));
  EXPECT_FALSE(s->CheckNeedWeaponType(2));
  EXPECT_EQ(Value(s->UseMp), 12);
  // The part that does not compile is left out; the row stands.
  ASSERT_EQ(s->ReleaseCondition.size(), 2u);
  EXPECT_EQ(Value(s->ReleaseCondition[1]), 2);
  EXPECT_TRUE(s->Release.HasPreAction);
  EXPECT_TRUE(s->Release.HasLaunch);
  EXPECT_EQ(Value(s->Release.PreTime), 1500);
  EXPECT_EQ(s->Icon, "ico");
  EXPECT_FALSE(s->HasTriggers);
  // No presentation record: a default one, and a warning.
  ASSERT_EQ(s->Release.PresentParams.size(), 1u);
  EXPECT_EQ(s->Release.PresentParams[0].Sex, 2);
  EXPECT_TRUE(Logged("WARN skill 7 cannot find graph present\n")) << All();
}

TEST_F(SkillDefTest, DamageBoundsTakeOneOrTwoParts) {
  const struct {
    const char* cell;
    int32_t min, max;  // -1: none
  } cases[] = {{"", -1, -1}, {"5", 5, -1}, {"5;9", 5, 9}, {"1;2;3", -1, -1}};
  for (const auto& c : cases) {
    skills.reset();
    ASSERT_TRUE(LoadSkills(std::string("ID,DamageMinMax\n3,") + c.cell + "\n")) << c.cell;
    const CSkillClass* s = skills->Find(3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Value(s->Release.DamageMin), c.min) << c.cell;
    EXPECT_EQ(Value(s->Release.DamageMax), c.max) << c.cell;
  }
}

TEST_F(SkillDefTest, RowsWithANegativeIdOrABadSpecialFailTheLoad) {
  const struct {
    const char* text;
    bool ok;
    const char* line;
  } cases[] = {
      {"ID,Special\n3,15\n", true, nullptr},
      {"ID,Special\n3,16\n", false, "ERRO ReleaseParam Special Error!\n"},
      {"ID,Special\n3,-1\n", false, "ERRO ReleaseParam Special Error!\n"},
      {"ID,Special\n-3,0\n", false, nullptr},
      {"ID,Special\n65535,0\n", false, nullptr},  // -1 as a 16-bit id
      {"ID,Special\n32767,0\n", true, nullptr},
  };
  for (const auto& c : cases) {
    skills.reset();
    lines.clear();
    EXPECT_EQ(LoadSkills(c.text), c.ok) << c.text;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.text << All();
    }
    buffs.reset();
    EXPECT_EQ(LoadBuffs(c.text), c.ok) << c.text;
  }
}

TEST_F(SkillDefTest, TheLanguageRowFillsTextsAndSkipsUnknownIds) {
  ASSERT_TRUE(LoadSkills("ID\n4\n"));
  ASSERT_TRUE(LoadSkills("ID,Name,Desc,TalentDesc,UseConditionErrors1,UseConditionErrors3,TargetConditionError2\n"
                         "4,Slash,Cuts,More,no mana,no target,too far\n9,Ghost,,,,,\n",
                         true))
      << All();
  const CSkillClass* s = skills->Find(4);
  EXPECT_EQ(s->Name, "Slash");
  EXPECT_EQ(s->Desc, "Cuts");
  EXPECT_EQ(s->TalentDesc, "More");
  EXPECT_EQ(s->UseConditionErrors, (std::vector<std::string>{"no mana", "", "no target"}));
  EXPECT_EQ(s->Release.TargetConditionErrors, (std::vector<std::string>{"", "too far", ""}));
  EXPECT_EQ(skills->Find(9), nullptr);
}

// A second language row keeps three use-condition texts, its own, and adds
// its target-condition texts after the first row's.
TEST_F(SkillDefTest, ASecondLanguageRowReplacesTheUseTextsAndAddsTheTargetTexts) {
  ASSERT_TRUE(LoadSkills("ID\n4\n"));
  const std::string titles = "ID,UseConditionErrors1,UseConditionErrors2,UseConditionErrors3,TargetConditionError1\n";
  ASSERT_TRUE(LoadSkills(titles + "4,a,b,c,t\n", true)) << All();
  EXPECT_EQ(skills->Find(4)->UseConditionErrors, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(LoadSkills(titles + "4,x,,z,u\n", true)) << All();
  const CSkillClass* s = skills->Find(4);
  EXPECT_EQ(s->UseConditionErrors, (std::vector<std::string>{"x", "", "z"}));
  EXPECT_EQ(s->Release.TargetConditionErrors, (std::vector<std::string>{"t", "", "", "u", "", ""}));
}

TEST_F(SkillDefTest, StudyLevelsFollowTheListAndTheHighestLevel) {
  ASSERT_TRUE(LoadSkills("ID,SkillMaxLevel,SkillStudyNeedLev\n5,5,10;20\n6,5,\n"));
  const struct {
    int id, level, need;
  } cases[] = {{5, 0, 10}, {5, 1, 10}, {5, 2, 20}, {5, 3, INT_MAX}, {5, 6, INT_MAX}, {6, 4, 1}};
  for (const auto& c : cases) EXPECT_EQ(skills->Find(c.id)->GetStudyNeedLevel(c.level), c.need) << c.id << " " << c.level;
}

// Number lists are read where they stand in the cell, and give what the
// text splitter and atoi give for the same cell.
TEST_F(SkillDefTest, NumberListsAreTheSplittersPiecesReadByAtoi) {
  const char* const cells[] = {"3",           "1;;3;",  ";2",        "4; 5",     "12345678901;1", "-7;+8",
                               "9x;y9",       ";",      "1;;;",      "0012;-0",   "2147483648;5",  "6 ;7"};
  ExpectNumberListsReadAsAtoi(cells);
}

// The pieces read where they stand, at the bounds of the plain ones (nine
// digits up to a separator or the end) and of the short lists (sixteen
// pieces), and just past them.
TEST_F(SkillDefTest, PlainNumberPiecesReadAsAtoiReadsThem) {
  const char* const cells[] = {"123456789",  "123456789;1", "1234567890;2", "999999999;0", "5;6;7;8;9;10;11",
                               "0;0",        "7;",          "8;;",          "1a;2",        "33;4 ",
                               "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16", "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;x"};
  ExpectNumberListsReadAsAtoi(cells);
}

// A skill read again by a load whose table has other columns keeps no
// trigger or stage script of the first load that the second does not name,
// whether the second table has such columns or none at all.
TEST_F(SkillDefTest, ASkillReadAgainKeepsOnlyTheScriptsOfTheNewRow) {
  const struct {
    const char* second;
    std::vector<int32_t> selfAttack, targetDie, launchSelf;
  } cases[] = {
      {"ID,SkillMaxLevel\n8,3\n", {}, {}, {}},
      {"ID,m_pTrigger_SelfAttack\n8,\n", {}, {}, {}},
      {"ID,m_pTrigger_TargetDie,LaunchSelf\n8,6,7;8\n", {}, {6}, {7, 8}},
      {"ID,m_pTrigger_SelfAttack,m_pTrigger_TargetDie,LaunchSelf\n8,4,,\n", {4}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    skills.reset();
    ASSERT_TRUE(LoadSkills("ID,m_pTrigger_SelfAttack,m_pTrigger_TargetDie,LaunchSelf\n8,1;2,3,5\n")) << All();
    ASSERT_EQ(skills->Find(8)->SelfTriggers[3].size(), 2u);
    ASSERT_TRUE(LoadSkills(c.second)) << All();
    const CSkillClass* s = skills->Find(8);
    const auto values = [](const SkillExprList& list) {
      std::vector<int32_t> out;
      for (SkillExpr* expr : list) out.push_back(Value(expr));
      return out;
    };
    EXPECT_EQ(values(s->SelfTriggers[3]), c.selfAttack);
    EXPECT_EQ(values(s->TargetTriggers[9]), c.targetDie);
    EXPECT_EQ(values(s->Release.StageScripts[8]), c.launchSelf);
    EXPECT_EQ(s->HasTriggers, !c.selfAttack.empty() || !c.targetDie.empty());
  }
}

TEST_F(SkillDefTest, ARepeatedRowReplacesItsTriggersInsteadOfAddingThem) {
  ASSERT_TRUE(LoadSkills("ID,m_pTrigger_SelfAttack,m_pTrigger_TargetDie\n8,1;2,3\n8,4,\n")) << All();
  const CSkillClass* s = skills->Find(8);
  ASSERT_EQ(s->SelfTriggers[3].size(), 1u);
  EXPECT_EQ(Value(s->SelfTriggers[3][0]), 4);
  EXPECT_TRUE(s->TargetTriggers[9].empty());
  EXPECT_TRUE(s->HasTriggers);
}

TEST_F(SkillDefTest, BuffRowsAlwaysLoadAndReadTriggersOnlyWithATotal) {
  ASSERT_TRUE(LoadBuffs("ID,m_Type,m_BuffMaxLevel,ReleaseType,m_Trigger_Total,m_bTrigger_CountMiss,"
                        "m_pTrigger_SelfAttack,m_graph_Eff\n"
                        "1,111,65537,2,,0,5,eff\n2,1,3,1,4,0,6;7,\n"))
      << All();
  const CBuffClass* plain = buffs->Find(1);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->m_Type, CBuffClass::BUFF_TYPE_RIDER);
  EXPECT_EQ(plain->m_BuffMaxLevel, 1);
  EXPECT_FALSE(plain->Release.HasPreAction);
  EXPECT_TRUE(plain->Release.HasLoading);
  EXPECT_FALSE(plain->Release.HasLaunch);
  EXPECT_TRUE(plain->m_bTrigger_CountMiss);
  EXPECT_TRUE(plain->SelfTriggers[3].empty());
  EXPECT_TRUE(CBuffClass().m_bDieDisappear);
  EXPECT_TRUE(plain->HasEffect());
  const CBuffClass* counted = buffs->Find(2);
  EXPECT_EQ(Value(counted->m_Trigger_Total), 4);
  EXPECT_FALSE(counted->m_bTrigger_CountMiss);
  EXPECT_EQ(counted->SelfTriggers[3].size(), 2u);
  EXPECT_TRUE(counted->Release.HasLoading);
  EXPECT_FALSE(counted->Release.HasLaunch);
  EXPECT_FALSE(counted->m_bDieDisappear);  // the column says 0 (empty)
}

// A row read into the record the load has just made reads as the same row
// read into a record that held another row before: the fresh record is not
// cleared again, the used one is.
TEST_F(SkillDefTest, ARowReadsTheSameIntoAFreshRecordAndIntoAUsedOne) {
  const std::string titles =
      "ID,SkillType,NeedWeaponType,SkillParty,IsPassive,IsTalent,m_bTalentOverlay,EnhanceTalents,TalentCategory,"
      "UseMp,AddTmpAction,ReleaseCondition,m_pTrigger_SelfAttack,ReleaseType,PreTime,CDTime,DamageMinMax,"
      "LaunchSelf,TargetCondition,Special,Icon\n";
  const char* const used = "6,2,1;4,3,0,1,0,2;3,5,40,7;8,9,10,1,300,500,1;2,11,12,4,old\n";
  const char* const rows[] = {
      "6,,,,,,,,,,,,,,,,,,,,\n",
      "6,1,,2,1,0,1,,,,,,,3,,,,,,,new\n",
      "6,2,5,1,0,1,1,9,2,13,,,14,2,15,,16,,17,1,\n",
  };
  for (const char* row : rows) {
    skills.reset();
    ASSERT_TRUE(LoadSkills(titles + row)) << row << All();
    std::unique_ptr<CGameResTableSkill> fresh(skills.release());
    ASSERT_TRUE(LoadSkills(titles + used + row)) << row << All();
    const CSkillClass& a = *fresh->Find(6);
    const CSkillClass& b = *skills->Find(6);
    const auto values = [](const auto& list) {
      std::vector<int32_t> out;
      for (SkillExpr* expr : list) out.push_back(Value(expr));
      return out;
    };
    EXPECT_EQ(a.SkillType, b.SkillType) << row;
    EXPECT_EQ(a.NeedWeaponType, b.NeedWeaponType) << row;
    EXPECT_EQ(a.SkillParty, b.SkillParty) << row;
    EXPECT_EQ(a.IsPassive, b.IsPassive) << row;
    EXPECT_EQ(a.IsTalent, b.IsTalent) << row;
    EXPECT_EQ(a.m_bTalentOverlay, b.m_bTalentOverlay) << row;
    EXPECT_EQ(a.EnhanceTalents, b.EnhanceTalents) << row;
    EXPECT_EQ(a.TalentCategory, b.TalentCategory) << row;
    EXPECT_EQ(Value(a.UseMp), Value(b.UseMp)) << row;
    EXPECT_EQ(values(a.AddTmpAction), values(b.AddTmpAction)) << row;
    EXPECT_EQ(values(a.ReleaseCondition), values(b.ReleaseCondition)) << row;
    EXPECT_EQ(values(a.SelfTriggers[3]), values(b.SelfTriggers[3])) << row;
    EXPECT_EQ(a.HasTriggers, b.HasTriggers) << row;
    EXPECT_EQ(a.Release.HasPreAction, b.Release.HasPreAction) << row;
    EXPECT_EQ(a.Release.HasLaunch, b.Release.HasLaunch) << row;
    EXPECT_EQ(Value(a.Release.PreTime), Value(b.Release.PreTime)) << row;
    EXPECT_EQ(Value(a.Release.CDTime), Value(b.Release.CDTime)) << row;
    EXPECT_EQ(Value(a.Release.DamageMin), Value(b.Release.DamageMin)) << row;
    EXPECT_EQ(Value(a.Release.DamageMax), Value(b.Release.DamageMax)) << row;
    EXPECT_EQ(values(a.Release.StageScripts[8]), values(b.Release.StageScripts[8])) << row;
    EXPECT_EQ(values(a.Release.TargetCondition), values(b.Release.TargetCondition)) << row;
    EXPECT_EQ(a.Release.Special, b.Release.Special) << row;
    EXPECT_EQ(a.Icon, b.Icon) << row;
  }
}

// Cells of a constant text (a number, or a formula of constants) give each
// skill an instance holding the constant, which takes no nodes; each skill
// reads what the cell's text compiled on its own reads; formulas with a call
// are compiled for each cell; a table frees only its own, and the other
// table's skills read on.
TEST_F(SkillDefTest, ConstantCellsAreHeldInPlaceAndEachTableFreesOnlyItsOwn) {
  const std::string rows =
      "ID,UseMp,ReleaseCondition,PreTime,CDTime,DamageMinMax,TargetCount\n"
      "1,12,1;2 > 1,1500,12,5;9,\"iMax(3,4)\"\n"
      "2,012,1 < 2,1500,3000,5;9.0,\"iMax(3,4)\"\n"
      "3,\"iMax(3,4)\",0,,3000,4 + 1;9,\n";
  using ev_base::ev_expr::EvExprPool;
  const auto inUse = [] { return EvExprPool::InUse(EvExprPool::NODES); };
  // What the text compiled on its own reads, and the nodes it takes.
  int callNodes = 0;
  const auto plainValue = [&](const char* text) {
    const int before = inUse();
    ev_base::ev_expr::EvExprInst* own = GetGameExpression()->EvExprManager::Compile(text, nullptr);
    callNodes = inUse() - before;
    const int32_t v = Value(own);
    GetGameExpression()->FreeExpr(own);
    return v;
  };
  EXPECT_EQ(plainValue("iMax(3,4)"), 4);
  const int nodes = inUse();
  ASSERT_TRUE(LoadSkills(rows)) << All();
  std::unique_ptr<CGameResTableSkill> first(skills.release());
  const int firstNodes = inUse();
  // The first table took nodes only for its three calls.
  EXPECT_EQ(firstNodes, nodes + 3 * callNodes);
  ASSERT_TRUE(LoadSkills(rows)) << All();
  std::unique_ptr<CGameResTableSkill> second(skills.release());
  const CSkillClass* a[] = {first->Find(1), first->Find(2), first->Find(3)};
  const CSkillClass* b[] = {second->Find(1), second->Find(2), second->Find(3)};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(a[i] && b[i]) << i;
  // The second table took nodes only for its three calls.
  EXPECT_EQ(inUse(), firstNodes + 3 * callNodes);

  typedef SkillExpr* (*Of)(const CSkillClass&);
  const struct {
    const char* text;
    Of of;
    int skill;
    bool constant;
  } cells[] = {
      {"12", [](const CSkillClass& s) { return s.UseMp; }, 0, true},
      {"012", [](const CSkillClass& s) { return s.UseMp; }, 1, true},
      {"iMax(3,4)", [](const CSkillClass& s) { return s.UseMp; }, 2, false},
      {"1", [](const CSkillClass& s) { return s.ReleaseCondition.at(0); }, 0, true},
      {"2 > 1", [](const CSkillClass& s) { return s.ReleaseCondition.at(1); }, 0, true},
      {"1 < 2", [](const CSkillClass& s) { return s.ReleaseCondition.at(0); }, 1, true},
      {"0", [](const CSkillClass& s) { return s.ReleaseCondition.at(0); }, 2, true},
      {"1500", [](const CSkillClass& s) { return s.Release.PreTime; }, 0, true},
      {"12", [](const CSkillClass& s) { return s.Release.CDTime; }, 0, true},
      {"3000", [](const CSkillClass& s) { return s.Release.CDTime; }, 2, true},
      {"5", [](const CSkillClass& s) { return s.Release.DamageMin; }, 1, true},
      {"4 + 1", [](const CSkillClass& s) { return s.Release.DamageMin; }, 2, true},
      {"9.0", [](const CSkillClass& s) { return s.Release.DamageMax; }, 1, true},
      {"iMax(3,4)", [](const CSkillClass& s) { return s.Release.TargetCount; }, 0, false},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cells) {
      SCOPED_TRACE(c.text);
      SkillExpr* mine = c.of(*b[c.skill]);
      ASSERT_NE(mine, nullptr);
      EXPECT_EQ(Value(mine), plainValue(c.text));
      EXPECT_EQ(HeldInPlace(mine), c.constant);
      if (round == 0) {
        EXPECT_EQ(Value(c.of(*a[c.skill])), Value(mine));
        EXPECT_EQ(HeldInPlace(c.of(*a[c.skill])), c.constant);
        // Each cell of each table has an instance of its own.
        EXPECT_NE(c.of(*a[c.skill]), mine);
      }
    }
    if (round == 0) {
      // "12" as UseMp and as CDTime: two instances of one value.
      EXPECT_NE(a[0]->UseMp, a[0]->Release.CDTime);
      EXPECT_EQ(Value(a[0]->UseMp), Value(a[0]->Release.CDTime));
      first.reset();
      EXPECT_EQ(inUse(), firstNodes);
    }
  }
  second.reset();
  EXPECT_EQ(inUse(), nodes);
}

// Classes whose cells hold the same constant text, one of them ended by
// hand with a plain delete (as the container tests do with a miss rate they
// set): the others read on, are freed by their resets and destructors, and
// the text compiles on to the same value.
TEST_F(SkillDefTest, AConstantEndedByHandLeavesTheClassesHoldingTheSameTextWhole) {
  using ev_base::ev_expr::EvExprPool;
  const auto inUse = [] { return EvExprPool::InUse(EvExprPool::NODES); };
  const int nodes = inUse();
  {
    CBuffClass own, other;
    GetGameExpression()->CompileList("1", own.SelfTriggers[4]);
    own.m_Trigger_MissRate = GetGameExpression()->Compile("1");
    other.m_Trigger_Total = GetGameExpression()->Compile("1");
    GetGameExpression()->CompileList("1;2", other.m_pAddCondition);
    ASSERT_TRUE(own.SelfTriggers[4].size() == 1 && own.m_Trigger_MissRate && other.m_Trigger_Total);
    delete own.m_Trigger_MissRate;
    own.m_Trigger_MissRate = nullptr;
    EXPECT_EQ(Value(own.SelfTriggers[4][0]), 1);
    EXPECT_EQ(Value(other.m_Trigger_Total), 1);
    own.Reset(true);
    EXPECT_EQ(Value(other.m_Trigger_Total), 1);
    ASSERT_EQ(other.m_pAddCondition.size(), 2u);
    EXPECT_EQ(Value(other.m_pAddCondition[0]), 1);
    SkillExpr* again = GetGameExpression()->Compile("1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Value(again), 1);
    GetGameExpression()->FreeExpr(again);
  }
  EXPECT_EQ(inUse(), nodes);
}

// Every release column of the groups a table may lack altogether, alone in
// a table, all together and none: a column the table has reads its cell,
// any other reads as an empty cell would (a null expression, a 0, false, a
// list left empty).
TEST_F(SkillDefTest, ReleaseColumnsOfTheGroupsATableMayLackReadAloneTogetherAndNone) {
  typedef int32_t (*Of)(const SReleaseParam&);
  const struct {
    const char* title;
    Of of;
    int32_t present, absent;  // with the cell "7", and without the column
  } cases[] = {
      {"TargetCondition",
       [](const SReleaseParam& r) { return r.TargetCondition.empty() ? -1 : Value(r.TargetCondition[0]); }, 7, -1},
      {"TargetRadius", [](const SReleaseParam& r) { return Value(r.TargetRadius); }, 7, -1},
      {"LoadingTime", [](const SReleaseParam& r) { return Value(r.LoadingTime); }, 7, -1},
      {"LoadingPeriod", [](const SReleaseParam& r) { return r.LoadingPeriod; }, 7, 0},
      {"CriticalRate", [](const SReleaseParam& r) { return Value(r.CriticalRate); }, 7, -1},
      {"CriticalDmgRate", [](const SReleaseParam& r) { return Value(r.CriticalDmgRate); }, 7, -1},
      {"ExecuteMissRate", [](const SReleaseParam& r) { return Value(r.ExecuteMissRate); }, 7, -1},
      {"ExpressionMissRate", [](const SReleaseParam& r) { return Value(r.ExpressionMissRate); }, 7, -1},
      {"pBreakMissExpr", [](const SReleaseParam& r) { return Value(r.pBreakMissExpr); }, 7, -1},
      {"SearchBenefit", [](const SReleaseParam& r) { return r.SearchBenefit; }, 7, 0},
      {"SearchStyle", [](const SReleaseParam& r) { return r.SearchStyle; }, 7, 0},
      {"SearchParam1", [](const SReleaseParam& r) { return Value(r.SearchParam1); }, 7, -1},
      {"MinTargetRange", [](const SReleaseParam& r) { return Value(r.MinTargetRange); }, 7, -1},
      {"ForbiddenTime", [](const SReleaseParam& r) { return r.ForbiddenTime; }, 7, 0},
      {"PoseTime", [](const SReleaseParam& r) { return r.PoseTime; }, 7, 0},
      {"TypeCDId", [](const SReleaseParam& r) { return r.TypeCDId; }, 7, 0},
      {"NoDamage", [](const SReleaseParam& r) { return static_cast<int32_t>(r.NoDamage); }, 1, 0},
      {"MuseAttack", [](const SReleaseParam& r) { return static_cast<int32_t>(r.MuseAttack); }, 1, 0},
      {"RealDmgTime", [](const SReleaseParam& r) { return r.RealDmgTime; }, 7, 0},
      {"AddtionShowParam", [](const SReleaseParam& r) { return r.AddtionShowParam; }, 7, 0},
      {"bNotCheckAttState", [](const SReleaseParam& r) { return static_cast<int32_t>(r.bNotCheckAttState); }, 1, 0},
      {"bDungeonOnly", [](const SReleaseParam& r) { return static_cast<int32_t>(r.bDungeonOnly); }, 1, 0},
  };
  const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
  // One table per column, then one with all of them (n), then one with none
  // (n + 1); each loaded twice, the second load over the same records.
  for (int table = 0; table <= n + 1; ++table) {
    std::string titles = "ID,PreTime", cells = "1,1500";
    for (int i = 0; i < n; ++i)
      if (i == table || table == n) {
        titles += std::string(",") + cases[i].title;
        cells += ",7";
      }
    skills.reset();
    for (int load = 0; load < 2; ++load) {
      ASSERT_TRUE(LoadSkills(titles + "\n" + cells + "\n")) << titles << All();
      const CSkillClass* s = skills->Find(1);
      ASSERT_NE(s, nullptr) << titles;
      EXPECT_EQ(Value(s->Release.PreTime), 1500) << titles;
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(cases[i].of(s->Release), i == table || table == n ? cases[i].present : cases[i].absent)
            << titles << " / " << cases[i].title << " / load " << load;
    }
  }
}

// ---- presentation records shared between skills ----

SSkillPresentParam PresentRecord(int32_t id, const char* pose) {
  SSkillPresentParam p;
  p.ID = id;
  p.graph_StartPose = pose;
  return p;
}

// Skills over many of the table's record blocks read their own rows; a new
// row that fails gives back what it compiled and leaves no skill behind; the
// next new skill, made in the failed one's place, reads as a fresh record;
// ending the table gives every compiled node back.
TEST_F(SkillDefTest, RecordsOfManyBlocksAndAFailedRowsPlaceHoldTheirOwnRows) {
  using ev_base::ev_expr::EvExprPool;
  const auto inUse = [] { return EvExprPool::InUse(EvExprPool::NODES); };
  const std::string titles = "ID,NeedWeaponType,SkillStudyNeedLev,UseMp,ReleaseCondition,DamageMinMax,Special,Icon\n";
  const auto rows = [&](int first, int count, int badId) {
    std::string text = titles;
    for (int id = first; id < first + count; ++id) {
      const std::string n = std::to_string(id);
      text += n + "," + n + ";" + std::to_string(id + 1) + ",1;" + std::to_string(id % 90 + 2) + "," + n + "," + n +
              " > 0," + std::to_string(id % 7) + ";" + n + "," + (id == badId ? "16" : std::to_string(id % 16)) +
              ",icon_" + n + "\n";
    }
    return text;
  };
  const auto check = [](const CGameResTableSkill& table, int first, int count) {
    for (int id = first; id < first + count; ++id) {
      SCOPED_TRACE(id);
      const CSkillClass* s = table.Find(id);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->ID, id);
      EXPECT_EQ(s->NeedWeaponType, (std::vector<int32_t>{id, id + 1}));
      EXPECT_EQ(s->SkillStudyNeedLev, (std::vector<int32_t>{1, id % 90 + 2}));
      EXPECT_EQ(Value(s->UseMp), id);
      ASSERT_EQ(s->ReleaseCondition.size(), 1u);
      EXPECT_EQ(Value(s->ReleaseCondition[0]), 1);
      EXPECT_EQ(Value(s->Release.DamageMin), id % 7);
      EXPECT_EQ(Value(s->Release.DamageMax), id);
      EXPECT_EQ(s->Release.Special, id % 16);
      EXPECT_EQ(s->Icon, "icon_" + std::to_string(id));
    }
  };
  const int nodes = inUse();
  ASSERT_TRUE(LoadSkills(rows(1, 300, 0))) << All();
  check(*skills, 1, 300);
  EXPECT_EQ(skills->GetIdIndex().size(), 300u);
  skills.reset();
  EXPECT_EQ(inUse(), nodes);

  // What the first 40 rows take on their own.
  ASSERT_TRUE(LoadSkills(rows(1, 40, 0))) << All();
  const int forty = inUse() - nodes;
  // A failing new record on the 41st row: the 40 before it stay, the failed
  // one's expressions are given back.
  struct SRecordingTable : CGameResTableSkill {
    std::vector<void*> made;
    void* NewRecord() override {
      made.push_back(CGameResTableSkill::NewRecord());
      return made.back();
    }
  };
  SRecordingTable* recording = new SRecordingTable();
  skills.reset(recording);
  EXPECT_FALSE(LoadSkills(rows(1, 60, 41)));
  ASSERT_EQ(recording->made.size(), 41u);
  EXPECT_TRUE(Logged("ERRO ReleaseParam Special Error!\n")) << All();
  EXPECT_EQ(skills->GetIdIndex().size(), 40u);
  EXPECT_EQ(skills->Find(41), nullptr);
  EXPECT_EQ(inUse() - nodes, forty);
  check(*skills, 1, 40);
  // A row with none of the columns takes the failed record's place first.
  ASSERT_TRUE(LoadSkills("ID,SkillMaxLevel\n500,3\n")) << All();
  const CSkillClass* bare = skills->Find(500);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare, recording->made[40]);
  EXPECT_TRUE(bare->NeedWeaponType.empty());
  EXPECT_TRUE(bare->SkillStudyNeedLev.empty());
  EXPECT_EQ(bare->UseMp, nullptr);
  EXPECT_TRUE(bare->ReleaseCondition.empty());
  EXPECT_EQ(bare->Release.DamageMin, nullptr);
  EXPECT_EQ(bare->Release.DamageMax, nullptr);
  EXPECT_EQ(bare->Release.Special, 0);
  EXPECT_EQ(bare->Icon, "");
  EXPECT_EQ(bare->SkillMaxLevel, 3);
  ASSERT_TRUE(LoadSkills(rows(1000, 200, 0))) << All();
  EXPECT_EQ(skills->GetIdIndex().size(), 241u);
  check(*skills, 1, 40);
  check(*skills, 1000, 200);
  skills.reset();
  EXPECT_EQ(inUse(), nodes);
}

// Skills of one id in two tables read the very same records; a change to the
// script's list reaches only the loads after it; each table's records live
// as long as it does, whichever table goes first; writing through one
// skill's list changes only that skill's records.
TEST_F(SkillDefTest, SkillsOfOneIdShareTheirRecordsAndEachTableKeepsItsOwn) {
  // Skill 3's records lie side by side in the list, skill 4's apart.
  const int32_t ids[] = {3, 3, 4, 5, 4};
  const char* const poses[] = {"a", "c", "b", "x", "y"};
  GetSkillPresentParams().resize(5);
  for (int i = 0; i < 5; ++i) {
    GetSkillPresentParams()[i].ID = ids[i];
    GetSkillPresentParams()[i].graph_StartPose = poses[i];
  }
  const std::string rows = "ID,SkillMaxLevel\n3,1\n4,1\n";
  const auto load = [&] {
    skills.reset();
    EXPECT_TRUE(LoadSkills(rows)) << All();
    return std::unique_ptr<CGameResTableSkill>(skills.release());
  };
  const auto posesOf = [](const std::unique_ptr<CGameResTableSkill>& table, int32_t id) {
    std::vector<std::string> out;
    const CSkillClass* s = table->Find(id);
    for (const SSkillPresentParam& p : s->Release.PresentParams) out.push_back(p.graph_StartPose);
    return out;
  };
  const std::vector<std::string> before{"a", "c"};
  std::unique_ptr<CGameResTableSkill> first = load();
  std::unique_ptr<CGameResTableSkill> second = load();
  const SReleaseParam& one = first->Find(3)->Release;
  const SReleaseParam& two = second->Find(3)->Release;
  EXPECT_TRUE(one.PresentParams.SharesWith(two.PresentParams));
  EXPECT_FALSE(one.PresentParams.SharesWith(first->Find(4)->Release.PresentParams));
  EXPECT_TRUE(first->Find(4)->Release.PresentParams.SharesWith(second->Find(4)->Release.PresentParams));
  ASSERT_EQ(two.PresentParams.size(), 2u);
  EXPECT_EQ(&one.PresentParams[1], &two.PresentParams[1]);
  EXPECT_EQ(posesOf(second, 3), before);
  EXPECT_EQ(posesOf(first, 4), (std::vector<std::string>{"b", "y"}));
  const SSkillPresentParam* found = two.FindGraphParam(3, 0, SSkillPresentParam::SEX_ANY);
  ASSERT_EQ(found, &two.PresentParams[0]);

  GetSkillPresentParams()[0].graph_StartPose = "changed";
  std::unique_ptr<CGameResTableSkill> third = load();
  const std::vector<std::string> after{"changed", "c"};
  EXPECT_EQ(posesOf(third, 3), after);
  EXPECT_EQ(posesOf(first, 3), before);
  EXPECT_FALSE(third->Find(3)->Release.PresentParams.SharesWith(one.PresentParams));

  EXPECT_EQ(posesOf(third, 4), (std::vector<std::string>{"b", "y"}));
  first.reset();
  EXPECT_EQ(posesOf(second, 3), before);
  EXPECT_EQ(posesOf(second, 4), (std::vector<std::string>{"b", "y"}));
  EXPECT_EQ(found->graph_StartPose, "a");
  // The list made again holds nothing of the third table's records.
  GetSkillPresentParams().clear();
  std::unique_ptr<CGameResTableSkill> fourth = load();
  EXPECT_EQ(posesOf(fourth, 3), (std::vector<std::string>{""}));
  second.reset();
  EXPECT_EQ(posesOf(third, 3), after);

  // A write through one skill's list gives it records of its own.
  GetSkillPresentParams().assign(1, PresentRecord(3, "d"));
  std::unique_ptr<CGameResTableSkill> fifth = load();
  std::unique_ptr<CGameResTableSkill> sixth = load();
  EXPECT_TRUE(fifth->Find(3)->Release.PresentParams.SharesWith(sixth->Find(3)->Release.PresentParams));
  fifth->Find(3)->Release.PresentParams[0].graph_StartPose = "mine";
  EXPECT_EQ(posesOf(fifth, 3), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(posesOf(sixth, 3), (std::vector<std::string>{"d"}));
  EXPECT_FALSE(fifth->Find(3)->Release.PresentParams.SharesWith(sixth->Find(3)->Release.PresentParams));
  third.reset();
  fourth.reset();
  GetSkillPresentParams().clear();
  EXPECT_EQ(posesOf(fifth, 3), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(posesOf(sixth, 3), (std::vector<std::string>{"d"}));
}

// One step done to a list of records, the same way to every kind of list.
template <class List>
void ApplyListStep(int step, List& list) {
  switch (step) {
    case 0: list.push_back(PresentRecord(9, "pushed")); break;
    case 1: list.emplace_back().graph_StartPose = "emplaced"; break;
    case 2: list[1].graph_StartPose = "written"; break;
    case 3: list.front().ID = 11; break;
    case 4: list.back().graph_HitEff = "hit"; break;
    case 5:
      for (SSkillPresentParam& p : list) p.Sex = 1;
      break;
    case 6: list.assign(3, PresentRecord(5, "assigned")); break;
    case 7: list.clear(); break;
    default: break;
  }
}

template <class List>
std::vector<std::string> Describe(const List& list) {
  std::vector<std::string> out;
  for (const SSkillPresentParam& p : list)
    out.push_back(std::to_string(p.ID) + "/" + std::to_string(p.Sex) + "/" + p.graph_StartPose + "/" + p.graph_HitEff);
  return out;
}

// Each step does to the list what it does to a vector, whether the list
// shares its records, was copied from one that does, has records of its own
// or was copied from one that has; the lists it shared with or was copied
// from read as before, and pointers it gave out before stay readable.
TEST(PresentParamListTest, AListDoesWhatAVectorDoesAndLeavesEveryOtherListAsItWas) {
  typedef CPresentParamList::Records Records;
  const Records start{PresentRecord(1, "a"), PresentRecord(2, "b")};
  const std::vector<std::string> original = Describe(start);
  for (int step = 0; step < 8; ++step) {
    std::shared_ptr<const Records> records = std::make_shared<const Records>(start);
    CPresentParamList sharer;
    sharer.Share(records, records->data(), records->size());
    CPresentParamList shared;
    shared.Share(records, records->data(), records->size());
    CPresentParamList copyOfShared(sharer);
    CPresentParamList own;
    for (const SSkillPresentParam& p : start) own.push_back(p);
    CPresentParamList copyOfOwn;
    copyOfOwn = own;
    EXPECT_TRUE(copyOfShared.SharesWith(sharer));
    EXPECT_FALSE(copyOfOwn.SharesWith(own));
    const SSkillPresentParam* given = &static_cast<const CPresentParamList&>(shared)[1];

    Records plain = start;
    ApplyListStep(step, plain);
    const std::vector<std::string> expected = Describe(plain);
    CPresentParamList* lists[] = {&shared, &copyOfShared, &own, &copyOfOwn};
    for (CPresentParamList* list : lists) {
      ApplyListStep(step, *list);
      EXPECT_EQ(Describe(*list), expected) << "step " << step;
      EXPECT_EQ(list->size(), plain.size()) << "step " << step;
      EXPECT_EQ(list->empty(), plain.empty()) << "step " << step;
      EXPECT_FALSE(list->SharesWith(sharer)) << "step " << step;
    }
    EXPECT_EQ(Describe(sharer), original) << "step " << step;
    EXPECT_EQ(Describe(*records), original) << "step " << step;
    // Only the changed list still holds the records it read before.
    records.reset();
    sharer = CPresentParamList();
    copyOfShared = CPresentParamList();
    EXPECT_EQ(given->graph_StartPose, "b") << "step " << step;
    // A list moved away takes its records with it.
    CPresentParamList moved(std::move(own));
    EXPECT_EQ(Describe(moved), expected) << "step " << step;
  }
}

// ---- presentation records from the script ----

class PresentScriptTest : public SkillDefTest {
 protected:
  void SetUp() override {
    SkillDefTest::SetUp();
    mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    ASSERT_NE(mgr, nullptr);
    script = mgr->CreateScript();
    ASSERT_NE(script, nullptr);
    EvLua_PushCFunction(script->GetLuaState(), &AddSkillPresentParam);
    EvLua_SetGlobal(script->GetLuaState(), "AddSkillPresentParam");
  }
  void TearDown() override {
    if (script) mgr->DestroyScript(script);
    SkillDefTest::TearDown();
  }
  EvScriptMgr* mgr = nullptr;
  EvLuaBase* script = nullptr;
};

TEST_F(PresentScriptTest, TheScriptAddsRecordsThatSkillsOfTheirIdTake) {
  ASSERT_TRUE(script->DoString(
      "AddSkillPresentParam{ ID = 7, WeaponType = 2, Sex = 1, graph_StartPose = 'attack',"
      "  graph_MissileType = 1, graph_MissileParam = '800;1;2;3;4;5', graph_FlyMWEff = 'a;b', graph_Param2 = 4,"
      "  bcache = 1, [3] = 'ignored', graph_EndEffLink = true }\n"
      "AddSkillPresentParam{ ID = 7, graph_PreEffLink = 'hand' }\n"
      "AddSkillPresentParam{ ID = 8, graph_MissileParam = '9;1' }\n"))
      << script->GetError();
  ASSERT_EQ(GetSkillPresentParams().size(), 3u);
  const SSkillPresentParam& first = GetSkillPresentParams()[0];
  EXPECT_EQ(first.WeaponType, 2);
  EXPECT_EQ(first.Sex, 1);
  EXPECT_EQ(first.graph_StartPose, "attack");
  EXPECT_FLOAT_EQ(first.graph_MissileParam[0], 0.8f);
  EXPECT_FLOAT_EQ(first.graph_MissileParam[5], 5.0f);
  EXPECT_EQ(first.graph_FlyMWEff, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(first.graph_Param2, 0);
  EXPECT_TRUE(first.bcache);
  // Empty links of these three stand at the root; a boolean counts as empty text.
  EXPECT_EQ(first.graph_EndEffLink, "root");
  EXPECT_EQ(first.graph_PreEffLink, "root");
  EXPECT_EQ(GetSkillPresentParams()[1].graph_PreEffLink, "hand");
  EXPECT_EQ(GetSkillPresentParams()[1].Sex, 2);
  // A short missile list is logged and keeps what was read.
  EXPECT_TRUE(Logged("ERRO SReleaseParam parse 子弹参数 error.\n")) << All();
  EXPECT_FLOAT_EQ(GetSkillPresentParams()[2].graph_MissileParam[0], 0.009f);
  EXPECT_FLOAT_EQ(GetSkillPresentParams()[2].graph_MissileParam[1], 1.0f);

  ASSERT_TRUE(LoadSkills("ID\n7\n"));
  const SReleaseParam& r = skills->Find(7)->Release;
  ASSERT_EQ(r.PresentParams.size(), 2u);
  EXPECT_EQ(r.FindGraphParam(7, 2, 1), &r.PresentParams[0]);
  EXPECT_EQ(r.FindGraphParam(7, 2, 2), &r.PresentParams[0]);  // either sex
  EXPECT_EQ(r.FindGraphParam(7, 5, 2), &r.PresentParams[1]);  // the weapon-type-0 record
  EXPECT_EQ(r.FindGraphParam(7, 5, 0), nullptr);              // of another sex
  EXPECT_FALSE(Logged("WARN skill 7 cannot find graph present\n"));
}

TEST_F(PresentScriptTest, ANonTableArgumentAddsNothing) {
  EXPECT_TRUE(script->DoString("AddSkillPresentParam(5)"));
  EXPECT_TRUE(GetSkillPresentParams().empty());
  EXPECT_TRUE(Logged("ERRO AddSkillPresentParam: the argument is no table\n")) << All();
}

// ---- talent links, tree and study map ----

class SkillSystemTest : public SkillDefTest {
 protected:
  void SetUp() override {
    SkillDefTest::SetUp();
    owned.reset(new SkillSystem());
  }
  void TearDown() override {
    owned.reset();
    SkillDefTest::TearDown();
  }
  // The system over a skill table read from the text.
  bool Link(const std::string& text) {
    if (!LoadSkills(text)) return false;
    owned->SetSkillTable(skills.release());
    if (!owned->LinkTalents()) return false;
    owned->BuildTalentTree();
    owned->BuildStudyMap();
    return true;
  }
  std::unique_ptr<SkillSystem> owned;
};

const char kTalentTitles[] =
    "ID,SkillType,SkillParty,SkillMaxLevel,IsTalent,m_bTalentOverlay,EnhanceTalents,TalentCategory,"
    "TalentSubCategory,StudyNeedCategoryPoints,SkillStudyNeedLev\n";

TEST_F(SkillSystemTest, TalentsLinkToTheSkillsTheyEnhance) {
  GetSkillPresentParams().resize(2);
  GetSkillPresentParams()[0].ID = 1;
  GetSkillPresentParams()[0].graph_StartPose = "one";
  GetSkillPresentParams()[1].ID = 2;
  GetSkillPresentParams()[1].graph_StartPose = "two";
  ASSERT_TRUE(Link(std::string(kTalentTitles) +
                   "1,1,0,1,0,0,,0,0,0,\n2,1,0,1,0,0,,0,0,0,\n"
                   "10,0,0,1,1,1,1;2,1,1,10,\n"    // overlays both
                   "11,0,0,1,1,0,2,1,1,5,\n"       // enhances skill 2
                   "12,0,7,1,1,0,1,3,4,0,\n"))     // party 7: linked, not in the tree
      << All();
  CSkillClass* one = owned->GetSkillClass(1);
  CSkillClass* two = owned->GetSkillClass(2);
  CSkillClass* overlay = owned->GetSkillClass(10);
  EXPECT_EQ(one->OverlayTalent, overlay);
  EXPECT_EQ(two->OverlayTalent, overlay);
  EXPECT_EQ(overlay->OverlaidSkill, two);
  ASSERT_EQ(overlay->Release.PresentParams.size(), 1u);
  EXPECT_EQ(overlay->Release.PresentParams[0].graph_StartPose, "two");
  EXPECT_EQ(overlay->Release.PresentParams[0].ID, 10);
  EXPECT_EQ(two->EnhancingTalents, (std::vector<CSkillClass*>{owned->GetSkillClass(11)}));
  EXPECT_EQ(one->EnhancingTalents, (std::vector<CSkillClass*>{owned->GetSkillClass(12)}));
  // The tree: sorted by the category points.
  ASSERT_NE(owned->GetTalentCategories(0), nullptr);
  EXPECT_EQ(*owned->GetTalentCategories(0), (std::vector<int32_t>{1}));
  EXPECT_EQ(*owned->GetTalentSubCategories(1), (std::vector<int32_t>{1}));
  EXPECT_EQ(*owned->GetTalentSkills(1), (std::vector<int32_t>{11, 10}));
  EXPECT_EQ(owned->GetTalentCategories(7), nullptr);
  EXPECT_EQ(owned->GetTalentSubCategories(3), nullptr);
  EXPECT_EQ(owned->GetTalentSkills(4), nullptr);
  // The overlaying talent studies by its skill's table.
  two->SkillStudyNeedLev = {30};
  EXPECT_EQ(overlay->GetStudyNeedLevel(1), 30);
}

TEST_F(SkillSystemTest, ATalentOfAnUnknownSkillFailsTheLinks) {
  ASSERT_TRUE(LoadSkills(std::string(kTalentTitles) + "10,0,0,1,1,0,1;99,1,1,0,\n1,1,0,1,0,0,,0,0,0,\n"));
  skills->Find(10)->Name = "Fury";
  owned->SetSkillTable(skills.release());
  EXPECT_FALSE(owned->LinkTalents());
  EXPECT_TRUE(Logged("ERRO 天赋[Fury]所增强的技能[ID=99]不存在\n")) << All();
}

TEST_F(SkillSystemTest, TheStudyMapListsEachLevelUnderItsCreatureLevel) {
  ASSERT_TRUE(Link(std::string(kTalentTitles) +
                   "3,2,1,3,0,0,,0,0,0,1;1;5\n"
                   "4,1,1,3,0,0,,0,0,0,2\n"      // not studied by level
                   "5,2,9,3,0,0,,0,0,0,2\n"))    // no such party
      << All();
  const CGsSkill::StudyMap* map = owned->GetStudyMap(1);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at(1), (CGsSkill::StudyList{{3, 1}, {3, 2}}));
  EXPECT_EQ(map->at(5), (CGsSkill::StudyList{{3, 3}}));
  EXPECT_EQ(owned->GetStudyMap(6), nullptr);
  for (int party = 0; party < 6; ++party)
    if (party != 1) {
      EXPECT_TRUE(owned->GetStudyMap(party)->empty()) << party;
    }
}

TEST_F(SkillSystemTest, TalentCategoryNamesComeFromTheirMessages) {
  CGsLocalize::SetShowNotFound(false);
  const std::string table = "STRID,LAN\nTALENT_CAT_XL1,Might\nTALENT_CAT_SZR2,Beasts\nMSG_ITEM_TYPE_UNKNOWN,Unknown\n";
  ASSERT_TRUE(AddLanguageTableFromMemory("t.csv", table.data(), static_cast<int>(table.size()), nullptr));
  const struct {
    int category;
    const char* name;
  } cases[] = {{1, "Might"}, {12, "Beasts"}, {0, "Unknown"}, {13, "Unknown"}, {-1, "Unknown"}};
  for (const auto& c : cases) EXPECT_EQ(GetTalentCategoryName(c.category), c.name) << c.category;
  CGsLocalize::GetInstance()->Exit();
}

TEST_F(SkillSystemTest, WithoutASkillSystemTheLookUpAsserts) {
  CGameSystemMgr* saved = CGameSystemMgr::GetCurrent();
  CGameSystemMgr empty;
  CGameSystemMgr::SetCurrent(&empty);
  EXPECT_ANY_THROW(GetGsSkill());
  CGameSystemMgr::SetCurrent(saved);
}

// ---- start-up from the files ----

std::map<std::string, std::string> GoodFiles() {
  return {
      {"local/skill/skills.csv",
       "ID,SkillType,SkillParty,SkillMaxLevel,IsTalent,m_bTalentOverlay,EnhanceTalents,TalentCategory,"
       "TalentSubCategory,SkillStudyNeedLev,ReleaseType,PreTime,Benefit\n"
       "1,2,0,3,0,0,,0,0,1;4,1,,0\n2,2,0,3,0,0,,0,0,2,2,1500,0\n3,2,0,3,0,0,,0,0,,2,2000,1\n"
       "50,0,0,3,1,0,1,1,1,,0,,0\n"},
      {"local/skills_desc.csv", "ID,Name\n1,Strike\n2,Fireball\n3,Heal\n50,Fury\n"},
      {"local/skill/buffs.csv", "ID,m_Type,ReleaseType,LoadingTime\n5,111,3,0\n7,1,3,60000\n"},
      {"local/buffs_desc.csv", "ID,Name\n5,Ride\n7,Bless\n"},
      {"local/skill/skill_load.lua",
       "function LoadSkill(file)\n"
       "  local chunk = loadstring(ScriptLoadFile(file))\n"
       "  if not chunk then error('cannot read ' .. file) end\n"
       "  chunk()\n"
       "end\n"},
      {"local/skill/skill_present.lua",
       "AddSkillPresentParam{ ID = 1, graph_StartPose = 'attack' }\n"
       "AddSkillPresentParam{ ID = 2, graph_PrePose = 'cast' }\n"
       "AddSkillPresentParam{ ID = 3, graph_PrePose = 'pray' }\n"
       "AddSkillPresentParam{ ID = 50 }\n"},
      {"local/skill/skill_config.lua",
       "StudyLifeSkill_NeedLevel = 10\nStudyLifeSkill_NeedMoney = 3000000000\nLifeSkill_StartLevel = 2\n"
       "StudyTalent_StartLevel = 15\nTalentVersion = 3\n"},
  };
}

class SkillStartTest : public SkillDefTest {
 protected:
  void TearDown() override {
    ClearPreloadedFiles();
    SkillDefTest::TearDown();
  }
  void PutAll(const std::map<std::string, std::string>& files) {
    for (const auto& f : files) Put(f.first, f.second);
  }
};

TEST_F(SkillStartTest, TheSystemStartsFromItsFilesAndExitFreesTheTables) {
  PutAll(GoodFiles());
  SkillSystem system;
  g_talentVersion = 0;
  ASSERT_TRUE(system.Init(nullptr)) << All();
  EXPECT_EQ(system.GetSkillClass(1)->Name, "Strike");
  EXPECT_EQ(system.GetSkillClass(1)->Release.PresentParams[0].graph_StartPose, "attack");
  EXPECT_EQ(Value(system.GetSkillClass(2)->Release.PreTime), 1500);
  EXPECT_EQ(system.GetSkillClass(3)->Release.Benefit, 1);
  EXPECT_EQ(system.GetSkillClass(1)->EnhancingTalents, (std::vector<CSkillClass*>{system.GetSkillClass(50)}));
  EXPECT_EQ(system.GetBuffClass(5)->Name, "Ride");
  EXPECT_EQ(system.GetBuffClass(5)->m_Type, CBuffClass::BUFF_TYPE_RIDER);
  EXPECT_EQ(system.GetBuffClass(8), nullptr);
  EXPECT_EQ(*system.GetTalentSkills(1), (std::vector<int32_t>{50}));
  EXPECT_EQ(system.GetStudyMap(0)->at(4), (CGsSkill::StudyList{{1, 2}}));
  int count = 0;
  for (auto it = system.SkillTableBegin(); it != system.SkillTableEnd(); ++it) ++count;
  EXPECT_EQ(count, 4);
  EXPECT_EQ(GetSkillSettings().StudyLifeSkill_NeedLevel, 10);
  EXPECT_EQ(GetSkillSettings().StudyLifeSkill_NeedMoney, 3000000000u);
  EXPECT_EQ(GetSkillSettings().LifeSkill_StartLevel, 2);
  EXPECT_EQ(GetSkillSettings().StudyTalent_StartLevel, 15);
  EXPECT_EQ(g_talentVersion, 3);
  EXPECT_NE(system.GetConfigScript(), nullptr);
  for (const std::string& l : lines) EXPECT_NE(l.rfind("ERRO", 0), 0u) << l;
  system.Exit();
  EXPECT_EQ(system.GetSkillTable(), nullptr);
  EXPECT_EQ(system.GetBuffTable(), nullptr);
  EXPECT_EQ(system.GetConfigScript(), nullptr);
  EXPECT_EQ(system.SkillTableBegin(), system.SkillTableEnd());
}

TEST_F(SkillStartTest, EachBrokenFileStopsTheStartWithItsLine) {
  const struct {
    const char* file;
    const char* text;  // nullptr: the file is missing
    const char* line;  // nullptr: no line of the start-up's own
  } cases[] = {
      {"local/skill/skills.csv", nullptr, "ERRO 初始化 Common [Skill] 表格出错\n"},
      {"local/skill/skills.csv", "ID,Special\n1,16\n", "ERRO 初始化 Common [Skill] 表格出错\n"},
      {"local/skills_desc.csv", nullptr, "ERRO 初始化 Common [Skill] 语言出错\n"},
      {"local/skill/buffs.csv", nullptr, "ERRO 初始化 Common [Buff] 表格出错\n"},
      {"local/skill/buffs.csv", "ID\n-4\n", "ERRO 初始化 Common [Buff] 表格出错\n"},
      {"local/buffs_desc.csv", nullptr, "ERRO 初始化 Common [Buff] 语言出错\n"},
      {"local/skill/skills.csv", "ID,IsTalent,EnhanceTalents\n50,1,77\n", "ERRO 天赋[Fury]所增强的技能[ID=77]不存在\n"},
      {"local/skill/skill_load.lua", nullptr, nullptr},
      {"local/skill/skill_load.lua", "function LoadSkill(f) error('no presents') end\n", "ERRO CGsSkill init error: "},
      {"local/skill/skill_present.lua", "AddSkillPresentParam{ ID = ", "ERRO CGsSkill init error: "},
      {"local/skill/skill_config.lua", nullptr, "ERRO CGsSkill init error: cannot run "},
      {"local/skill/skill_config.lua", "TalentVersion = 0\n", nullptr},
      {"local/skill/skill_config.lua", "StudyTalent_StartLevel = 1\n", nullptr},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> files = GoodFiles();
    std::filesystem::remove_all("local");
    if (c.text)
      files[c.file] = c.text;
    else
      files.erase(c.file);
    PutAll(files);
    ClearPreloadedFiles();  // the script reads through the process's cache
    lines.clear();
    {
      SkillSystem system;
      EXPECT_FALSE(system.Init(nullptr)) << c.file << " " << (c.text ? c.text : "(missing)");
      system.Exit();
    }
    bool found = false, ownLine = false;
    for (const std::string& l : lines) {
      if (c.line) found |= l.rfind(c.line, 0) == 0;
      ownLine |= l.find("初始化 Common") != std::string::npos || l.find("CGsSkill init error") != std::string::npos;
    }
    if (c.line) {
      EXPECT_TRUE(found) << c.file << " " << All();
    } else {
      EXPECT_FALSE(ownLine) << c.file << " " << All();
    }
  }
}

}  // namespace

}  // namespace gs_skill_test
