// The skill windows over the sample world layout: the skill, talent and buff
// hints with their time texts and a remaining cool-down that counts down;
// the skill book's sorting, paging, slot clicks, drags, flicker and
// cool-down shades; the study window's rows, costs, details and requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "gs_skill/gs_skill_talent_clt_ui_study.h"
#include "game_cursor.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "present/user_operation.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_scene/game_scene.h"
#include "tests/support/walk_grid_fixture.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_shortcut.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"

namespace skill_windows_test {

namespace {

const char kMessages[] =
    "STRID,LAN\nfont_title,Title\nfont_s_18,18\nfont_s_16,16\nfont_s_17,17\nmsg_level,Lv\n"
    "MSG_CD_DAY1,CD %d d\nMSG_CD_1,CD %d h %d m %d s\nMSG_CD_2,CD %d h %d m\nMSG_CD_3,CD %d m %d s\nMSG_CD_4,CD %d m\n"
    "MSG_CD_5,CD %d s\nMSG_CD_6,CD %.1f s\n"
    "MSG_CDLEFT_DAY1,Left %d d\nMSG_CDLEFT_1,Left %d h %d m %d s\nMSG_CDLEFT_2,Left %d h %d m\n"
    "MSG_CDLEFT_3,Left %d m %d s\nMSG_CDLEFT_4,Left %d m\nMSG_CDLEFT_5,Left %d s\n"
    "MSG_PRETIME_1,Cast %d h %d m %d s\nMSG_PRETIME_2,Cast %d h %d m\nMSG_PRETIME_3,Cast %d m %d s\n"
    "MSG_PRETIME_4,Cast %d m\nMSG_PRETIME_5,Cast %d s\nMSG_PRETIME_6,Cast %.1f s\n"
    "MSG_LOADTIME_1,Load %d h %d m %d s\nMSG_LOADTIME_2,Load %d h %d m\nMSG_LOADTIME_3,Load %d m %d s\n"
    "MSG_LOADTIME_4,Load %d m\nMSG_LOADTIME_5,Load %d s\nMSG_LOADTIME_6,Load %.1f s\n"
    "MSG_DIS_HINT_1,Range %d-%d\nMSG_DIS_HINT_2,Beyond %d\nMSG_DIS_HINT_3,Range %d\nMSG_RELEASE,Instant\n"
    "msg_energy,Energy\nmsg_dmgrate_hint,Damage +%d\nmsg_mp,Mana\nMSG_SKILL_TYPE,Type %s\nMSG_NEED_USER_LEV,Level %d\n"
    "TALENT_HINT_NEED_SUBCAT,Needs %d in %s\nTALENT_HINT_NEED_TALENT,Needs %d %s\nTALENT_HINT_NEXTLEV,Next:\n"
    "TALENT_HINT_CLICKSTUDY,Click\nSKILL_LEVEL,L%d\nSKILL_PAGE_X,Page %d\nmsg_lifeskill_info1,L%d %d%%\n"
    "MSG_SKILL_STUDY_NAME,Name\nMSG_SKILL_STUDY_LEV,Lev\nMSG_SKILL_STUDY_SPENDMONEY,Cost\n"
    "MSG_SKILL_STUDY_SPENDNIMBUS,Nimbus\nmsg_user_lev,Needs \n";

uint32_t s_now = 100000;

// The cool-down shade a widget draws, read through the widget's own member.
struct ShadeOf : ui::EvUiWidget {
  static double Get(const ui::EvUiWidget* w) { return w->*(&ShadeOf::m_dCooldown); }
};
uint32_t TestClock() { return s_now; }

// The exp rows the study costs read: every level costs nothing unless a test
// raises its nimbus.
class ExpRows : public CGameResTableExp {
 public:
  SExpInfo& Add(int32_t level) {
    SExpInfo*& slot = m_idIndex[level];
    if (!slot) slot = new SExpInfo();
    slot->id = slot->lev = level;
    return *slot;
  }
};

std::vector<std::string> Texts(const ui::EvUiRichText& out) {
  std::vector<std::string> lines;
  for (int i = 0; i < out.GetLineCount(); ++i) {
    std::string text;
    for (const ui::SUiRichTextItem& it : out.GetLine(i)->items) text += (text.empty() ? "" : "|") + it.text;
    lines.push_back(text);
  }
  return lines;
}

class SkillWindowTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    user->GetData().m_party = 0;  // energy, and the party of the test's skills
    system = FindGsSkillClt();
    ASSERT_NE(system, nullptr);
    table = new CTestResTable<CSkillClass>();
    system->SetSkillTable(table);
    system->Connect();
    system->m_pRemoteSender = &sender;
    book = system->GetUiSkill();
    study = system->GetUiSkillStudy();
    ASSERT_NE(book, nullptr) << All();
    ASSERT_NE(study, nullptr) << All();
    g_pfnSkillHintClock = &TestClock;
    s_now = 100000;
    exp = new ExpRows();
    savedExp = g_creTables.pExp;
    g_creTables.pExp = exp;
    for (int level = 1; level <= 60; ++level) exp->Add(level);
  }
  void TearDown() override {
    g_creTables.pExp = savedExp;
    delete exp;
    ItemClientTest::TearDown();
  }
  CSkillClass& Skill(int32_t id, int type, int maxLevel, const char* name) {
    CSkillClass& c = table->Add(id);
    c.ID = id;
    c.SkillType = type;
    c.SkillMaxLevel = maxLevel;
    c.SkillParty = 0;
    c.IsPassive = false;
    c.m_bTalentOverlay = false;
    c.Name = name;
    c.Icon = "skill_strike";
    return c;
  }
  CSkillInstance* Learn(int32_t id, int level) { return user->GetSkills()->FindOrAddSkill(id, level); }
  static SkillExpr* Expr(const char* text) { return GetGameExpression()->Compile(text); }
  std::vector<std::string> SkillHint(int32_t id, int32_t level) {
    ui::EvUiRichText out;
    BuildSkillTooltip(&out, user, id, level);
    last = out;
    return Texts(out);
  }
  std::string Text(ui::EvUiWidget* w) { return w ? w->getText() : "?"; }
  ui::EvUiWidget* Child(const char* path) { return clienttest::FindUiWidget(path); }

  CGsSkillClt* system = nullptr;
  CTestResTable<CSkillClass>* table = nullptr;
  CUiSkill* book = nullptr;
  CUiSkillStudy* study = nullptr;
  ExpRows* exp = nullptr;
  CGameResTableExp* savedExp = nullptr;
  ui::EvUiRichText last;
};

// ---- time and range texts ----

TEST_F(SkillWindowTest, TimeTextsFollowTheHourMinuteAndSecondRows) {
  const struct {
    const char* family;
    uint32_t ms;
    const char* text;
  } cases[] = {
      {"MSG_PRETIME", 1500, "Cast 1.5 s"},     {"MSG_PRETIME", 2000, "Cast 2 s"},
      {"MSG_PRETIME", 60000, "Cast 1 m"},      {"MSG_PRETIME", 3600000, "Cast 1 h 0 m"},
      {"MSG_LOADTIME", 3661000, "Load 1 h 1 m 1 s"}, {"MSG_LOADTIME", 90000, "Load 1 m 30 s"},
      {"MSG_CD", 172800000, "CD 2 d"},          {"MSG_CD", 176400000, "CD 2 d"},
      {"MSG_CD", 47 * 3600000u, "CD 47 h 0 m"}, {"MSG_PRETIME", 48 * 3600000u, "Cast 48 h 0 m"},
  };
  for (const auto& c : cases) EXPECT_EQ(SkillTimeText(c.family, c.ms), c.text) << c.family << " " << c.ms;
}

TEST_F(SkillWindowTest, RemainingCoolDownTextsHaveTheirOwnRows) {
  const struct {
    uint32_t ms;
    const char* text;
  } cases[] = {
      {1500, "Left 1 s"},           {500, "Left 0 s"},       {90000, "Left 1 m 30 s"}, {120000, "Left 2 m"},
      {3600000, "Left 1 h 0 m 0 s"}, {3660000, "Left 1 h 1 m"}, {3661000, "Left 1 h 1 m 1 s"},
      {49 * 3600000u, "Left 2 d"},  {47 * 3600000u + 5000, "Left 47 h 0 m 5 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(SkillCdLeftText(c.ms), c.text) << c.ms;
}

TEST_F(SkillWindowTest, RangeTextsByWhichEndIsSet) {
  EXPECT_EQ(SkillRangeText(30 / 20, 0), "Range 1");
  EXPECT_EQ(SkillRangeText(0, 0), "");
  EXPECT_EQ(SkillRangeText(10, 2), "Range 2-10");
  EXPECT_EQ(SkillRangeText(0, 3), "Beyond 3");
}

TEST_F(SkillWindowTest, FormattersAnswerTheLengthOrMinusOneWhenTooSmall) {
  char buffer[16];
  EXPECT_EQ(FormatBufStdString(buffer, sizeof buffer, "a%sb", "xy"), 5);
  EXPECT_STREQ(buffer, "axyb");
  EXPECT_EQ(FormatBufIntStdString(buffer, sizeof buffer, "%d-%s", 12, "q"), 5);
  EXPECT_STREQ(buffer, "12-q");
  EXPECT_EQ(FormatBufCharPtrInt(buffer, sizeof buffer, "%s=%d", "k", 7), 4);
  EXPECT_STREQ(buffer, "k=7");
  EXPECT_EQ(FormatBufStdString(buffer, 4, "%s", "too long"), -1);
}

// ---- skill hints ----

TEST_F(SkillWindowTest, ALearnedSkillsHintShowsItsValuesAndACountingCoolDown) {
  CSkillClass& c = Skill(18, 2, 5, "Strike");
  c.UseMp = Expr("12");
  c.Release.DmgType = 0;
  c.Release.HasPreAction = true;
  c.Release.PreTime = Expr("1500");
  c.Release.CDTime = Expr("10000");
  c.Release.MaxTargetRange = Expr("60");
  c.Desc = "Hits hard\nand fast";
  Learn(18, 3);
  user->GetSkills()->SetSkillCdEndTime(18, s_now + 10000);
  const std::vector<std::string> want = {"Strike|(Lv3)", "Energy: 12", "Range 3", "Cast 1.5 s", "CD 10 s",
                                         "Left 10 s",    "",         "Hits hard", "and fast"};
  EXPECT_EQ(SkillHint(18, 3), want);
  EXPECT_EQ(last.GetLine(0)->items[0].color, 0xFF00FF00u);
  EXPECT_EQ(last.GetLine(0)->items[0].font, "Title");
  EXPECT_EQ(last.GetLine(0)->items[0].fontSize, 18);
  EXPECT_EQ(last.GetLine(0)->items[1].color, 0xFFBBBBBBu);
  EXPECT_EQ(last.GetLine(5)->items[0].color, 0xFFDDCC11u);
  EXPECT_EQ(last.GetLine(6)->items[0].fontSize, 2) << "the spacer";
  EXPECT_EQ(last.GetLine(7)->items[0].color, 0xFFBB8827u);
  s_now += 1000;
  EXPECT_EQ(SkillHint(18, 3)[5], "Left 9 s") << "a rebuilt hint counts down";
  s_now += 9000;
  EXPECT_EQ(SkillHint(18, 3).size(), want.size() - 1) << "an ended cool-down has no remaining line";
}

// A learned damaging skill tells how much the player's damage rate of its
// type raises it; a rate of 100 or less, a helpful or damage-free skill,
// another skill type or an unlearned one says nothing.
TEST_F(SkillWindowTest, ALearnedDamagingSkillShowsTheDamageRateAbove100) {
  struct Case {
    const char* what;
    int type;
    int benefit;
    bool noDamage;
    bool learned;
    int16_t percent;
    bool shown;
  } cases[] = {
      {"raised", 2, 0, false, true, 125, true},    {"at 100", 2, 0, false, true, 100, false},
      {"helpful", 2, 1, false, true, 125, false},  {"no damage", 2, 0, true, true, 125, false},
      {"type 1", 1, 0, false, true, 125, false},   {"unlearned", 2, 0, false, false, 125, false},
  };
  int32_t id = 60;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CSkillClass& c = Skill(++id, k.type, 1, "Blow");
    c.Release.DmgType = 2;
    c.Release.Benefit = k.benefit;
    c.Release.NoDamage = k.noDamage;
    if (k.learned) Learn(id, 1);
    user->GetData().m_dmg[2].percent = k.percent;
    const std::vector<std::string> got = SkillHint(id, 1);
    const bool found = std::find(got.begin(), got.end(), "Damage +25") != got.end();
    EXPECT_EQ(found, k.shown);
    if (found) {
      EXPECT_EQ(got.back(), "Damage +25");
      EXPECT_EQ(last.GetLine(last.GetLineCount() - 1)->items[0].color, GetItemColorARGB(1));
    }
  }
  user->GetData().m_dmg[2].percent = 100;
}

TEST_F(SkillWindowTest, APassiveSkillShowsTitleTypeAndDescriptionOnly) {
  CSkillClass& c = Skill(40, 1, 1, "Guard");
  c.IsPassive = true;
  c.Release.DmgType = 1;
  c.UseMp = Expr("5");
  c.Desc = "Always on";
  Learn(40, 1);
  const std::vector<std::string> got = SkillHint(40, 1);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "Guard") << "type 1 shows no level item";
  EXPECT_EQ(got[1].rfind("Type ", 0), 0u);
  EXPECT_EQ(got[3], "Always on");
}

TEST_F(SkillWindowTest, AnUnlearnedSkillTakesItsClassExpressionsAndAnInstantRelease) {
  CSkillClass& c = Skill(21, 2, 1, "Heal");
  c.UseMp = Expr("7");
  c.Release.CDTime = Expr("172800000");
  const std::vector<std::string> want = {"Heal", "Energy: 7", "Instant", "CD 2 d"};
  EXPECT_EQ(SkillHint(21, 1), want);
  ui::EvUiRichText out;
  BuildSkillTooltip(&out, user, 999, 1);
  EXPECT_EQ(out.GetLineCount(), 0) << "an id without a class leaves the hint empty";
}

TEST_F(SkillWindowTest, EnhancingAndOverlayTalentsChangeTheShownValues) {
  CSkillClass& strike = Skill(18, 2, 5, "Strike");
  strike.Release.HasPreAction = true;
  strike.Release.PreTime = Expr("1000");
  CSkillClass& faster = Skill(50, 0, 1, "Faster");
  faster.IsTalent = true;
  faster.IsPassive = true;
  faster.m_TalentMaxLevel = 3;
  faster.Release.PreTime = Expr("500");
  strike.EnhancingTalents.push_back(&faster);
  Learn(18, 1);
  EXPECT_EQ(SkillHint(18, 1)[2], "Cast 1 s");
  Learn(50, 1);
  EXPECT_EQ(SkillHint(18, 1)[2], "Cast 1.5 s") << "a learned enhancing talent adds its value";

  CSkillClass& bolt = Skill(20, 2, 5, "Bolt");
  bolt.Release.HasLoading = true;
  bolt.Release.LoadingTime = Expr("2000");
  bolt.Desc = "Bolt text";
  CSkillClass& storm = Skill(60, 2, 5, "Storm");
  storm.IsTalent = true;
  storm.m_bTalentOverlay = true;
  storm.OverlaidSkill = &bolt;
  storm.Release.HasLoading = true;
  storm.Release.LoadingTime = Expr("4000");
  storm.Desc = "Storm text";
  bolt.OverlayTalent = &storm;
  Learn(20, 1);
  std::vector<std::string> got = SkillHint(20, 1);
  EXPECT_EQ(got[2], "Load 2 s");
  EXPECT_EQ(got.back(), "Bolt text");
  Learn(60, 1);
  got = SkillHint(20, 1);
  EXPECT_EQ(got[0], "Bolt|(Lv1)") << "the title stays the skill's";
  EXPECT_EQ(got[2], "Load 4 s") << "a learned overlay talent's values are shown";
  EXPECT_EQ(got.back(), "Storm text");
  strike.EnhancingTalents.clear();
  bolt.OverlayTalent = nullptr;
}

// ---- talent and buff hints ----

TEST_F(SkillWindowTest, ATalentHintShowsLevelRequirementsAndTheNextLevel) {
  CSkillClass& base = Skill(70, 0, 1, "Root");
  base.IsTalent = true;
  base.IsPassive = true;
  base.m_TalentMaxLevel = 1;
  CSkillClass& t = Skill(71, 0, 3, "Might");
  t.IsTalent = true;
  t.IsPassive = true;
  t.m_TalentMaxLevel = 3;
  t.TalentCategory = 1;
  t.StudyNeedCategoryPoints = 5;
  t.StudyNeedTalent = 70;
  t.TalentDesc = "Power";
  ui::EvUiRichText out;
  BuildTalentTooltip(&out, user, &t);
  std::vector<std::string> got = Texts(out);
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0], "Might");
  EXPECT_EQ(got[1], "Lv 0/3");
  EXPECT_EQ(got[2].rfind("Needs 5 in ", 0), 0u);
  EXPECT_EQ(got[3], "Needs 1 Root");
  EXPECT_EQ(out.GetLine(3)->items[0].color, 0xFFFF0000u);
  EXPECT_EQ(got.back(), "Power");
  EXPECT_EQ(user->GetSkills()->FindSkill(71), nullptr) << "the evaluation's borrowed level is removed again";

  Learn(71, 3);
  BuildTalentTooltip(&out, user, &t);
  got = Texts(out);
  EXPECT_EQ(got[1], "Lv 3/3");
  for (const std::string& line : got) EXPECT_NE(line, "Next:") << "a talent at its maximum has no next level";
  user->GetSkills()->FindSkill(71)->SetLevel(1);
  BuildTalentTooltip(&out, user, &t);
  got = Texts(out);
  EXPECT_EQ(got[got.size() - 2], "Next:");
  EXPECT_EQ(got.back(), "Power");
  EXPECT_EQ(user->GetSkills()->FindSkill(71)->GetLevel(), 1) << "the raised level is restored";

  CSkillClass& plain = Skill(72, 2, 1, "NotATalent");
  BuildTalentTooltip(&out, user, &plain);
  EXPECT_EQ(out.GetLineCount(), 0);
  BuildTalentTooltip(&out, nullptr, &t);
  EXPECT_EQ(out.GetLineCount(), 0);
}

TEST_F(SkillWindowTest, ABuffHintIsItsTitleAndDescriptionLines) {
  CTestResTable<CBuffClass>* buffs = new CTestResTable<CBuffClass>();
  system->SetBuffTable(buffs);
  CBuffClass& warm = buffs->Add(7);
  warm.ID = 7;
  warm.Name = "Warm";
  warm.Desc = "Cosy\nand bright";
  CBuffClass& bare = buffs->Add(8);
  bare.ID = 8;
  bare.Name = "Bare";
  CBuffInstance* a = CGsSkill::CreateBuffInstance(7, 1, user, 0, 0, 0);
  CBuffInstance* b = CGsSkill::CreateBuffInstance(8, 1, user, 0, 0, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ui::EvUiRichText out;
  BuildBuffTooltip(&out, user, a);
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"Warm", "Cosy", "and bright"}));
  EXPECT_EQ(out.GetLine(0)->items[0].color, 0xFF77AA00u);
  EXPECT_EQ(out.GetLine(1)->items[0].color, 0xFFAA6827u);
  BuildBuffTooltip(&out, user, b);
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"Bare"}));
  BuildBuffTooltip(&out, user, nullptr);
  EXPECT_EQ(out.GetLineCount(), 0);
  CGsSkill::DeleteBuffInstance(&a);
  CGsSkill::DeleteBuffInstance(&b);
}

// ---- the skill book ----

class SkillBookTest : public SkillWindowTest {
 protected:
  // Combat skills 101..(100 + n), learned at level 2; maximum level 5.
  void LearnCombat(int n) {
    for (int i = n; i >= 1; --i) {
      Skill(100 + i, i % 2 ? 1 : 2, 5, ("S" + std::to_string(100 + i)).c_str());
      Learn(100 + i, 2);
    }
  }
  void Click(ui::EvUiWidget* w) {
    ui::SUiEvent e = ui::SUiEvent();
    w->m_OnLClick.Fire(w, &e);
  }
};

TEST_F(SkillBookTest, EntriesAreSortedPagedAndSplitByTab) {
  LearnCombat(14);
  Skill(30, 0, 1, "Other");
  Learn(30, 1);
  Skill(31, 3, 1, "Fishing");
  Learn(31, 1);
  CSkillClass& hidden = Skill(32, 1, 1, "Hidden");
  hidden.m_bHide = true;
  Learn(32, 1);
  CSkillClass& passiveTalent = Skill(33, 1, 1, "PT");
  passiveTalent.IsTalent = true;
  passiveTalent.IsPassive = true;
  Learn(33, 1);
  book->Show();
  ASSERT_TRUE(book->IsShown());
  ASSERT_EQ(book->GetEntries().size(), 14u);
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(book->GetEntries()[i].first, 101u + i);
  EXPECT_EQ(Text(book->GetSlotName(0)), "S101");
  EXPECT_EQ(Text(book->GetSlotLevel(0)), "L2");
  EXPECT_EQ(Text(book->GetPageLabel()), "Page 1");
  Click(Child("layWorld.frmSkill.Container.PageDown"));
  EXPECT_EQ(book->GetPage(), 1);
  EXPECT_EQ(Text(book->GetSlotName(1)), "S114");
  EXPECT_EQ(Text(book->GetSlotName(2)), "") << "slots beyond the entries are empty";
  EXPECT_EQ(book->GetSlot(2)->getFlag() & 0x600u, 0u);
  Click(Child("layWorld.frmSkill.Container.PageDown"));
  EXPECT_EQ(book->GetPage(), 1) << "no page after the last";
  book->SelectTab(book->GetTabWidget(2));
  EXPECT_EQ(book->GetPage(), 0) << "the other tab's one entry clamps the page";
  ASSERT_EQ(book->GetEntries().size(), 1u);
  EXPECT_EQ(book->GetEntries()[0].first, 30u);
  EXPECT_TRUE(book->GetContainer()->getVisible());
  book->SelectTab(book->GetTabWidget(1));
  EXPECT_FALSE(book->GetContainer()->getVisible());
  EXPECT_TRUE(book->GetLifePage()->getVisible());
  ASSERT_EQ(book->GetLifeSkills().size(), 1u);
  EXPECT_EQ(book->GetLifeSkills()[0], 31u);
  EXPECT_TRUE(book->GetLifeRow(0)->getVisible());
  EXPECT_FALSE(book->GetLifeRow(1)->getVisible());
  EXPECT_EQ(Text(book->GetLifeExp(0)), "L1 0%");
}

TEST_F(SkillBookTest, TwelveEntriesEndWithAnEmptyPageAndLevelsFollowTheMaximum) {
  LearnCombat(12);
  table->Find(101)->SkillMaxLevel = 1;
  book->Show();
  EXPECT_EQ(book->GetEntries()[0].second, 1) << "a skill of maximum level 1 shows level 1";
  EXPECT_EQ(Text(book->GetSlotLevel(0)), "L1");
  Click(Child("layWorld.frmSkill.Container.PageDown"));
  EXPECT_EQ(book->GetPage(), 1);
  EXPECT_EQ(Text(book->GetSlotName(0)), "");
  Click(Child("layWorld.frmSkill.Container.PageDown"));
  EXPECT_EQ(book->GetPage(), 1);
  Click(Child("layWorld.frmSkill.Container.PageUp"));
  EXPECT_EQ(book->GetPage(), 0);
}

TEST_F(SkillBookTest, ASlotDragCarriesTheSkillRecordAndAPassiveSlotCannotBeDragged) {
  LearnCombat(2);
  table->Find(102)->IsPassive = true;
  book->Show();
  ui::EvUiWidget* slot = book->GetSlot(0);
  EXPECT_EQ(slot->getFlag() & 0x600u, 0x600u);
  EXPECT_EQ(book->GetSlot(1)->getFlag() & 0x600u, 0x200u) << "passive: a hint but no drag";
  ui::SUiEvent e = ui::SUiEvent();
  slot->m_OnDragOutList.Fire(slot, &e);
  const SDragSlot& d = GetDragSlot();
  EXPECT_EQ(d.subIndex, 0);
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.value1, 101);
  EXPECT_EQ(d.value2, 0);
  EXPECT_EQ(d.flag, 2);
  EXPECT_EQ(d.sourceKind, 1);
  EXPECT_EQ(GetDragSlotWidget(), slot);
  const SDragSlot record = CUiSkill::DragRecord(77, 4);
  EXPECT_EQ(record.value1, 77);
  EXPECT_EQ(record.flag, 4);
  book->GetSlot(5)->m_OnDragOutList.Fire(book->GetSlot(5), &e);
  EXPECT_EQ(GetDragSlot().value1, 101) << "an empty slot drags nothing";
}

TEST_F(SkillBookTest, ASlotClickUsesTheSkillAndAHintIsTheSkills) {
  LearnCombat(1);
  table->Find(101)->Release.TargetType = 2;  // ground: the use starts targeting
  EvNowTick = 50000;                          // past the skill's cool-down end
  book->Show();
  Click(book->GetSlot(0));
  EXPECT_EQ(system->GetOperator()->m_nGroundSkillId, 101);
  EXPECT_EQ(system->GetOperator()->m_nGroundLevel, 2);
  system->GetOperator()->m_nGroundSkillId = 0;
  Click(book->GetSlot(3));
  EXPECT_EQ(system->GetOperator()->m_nGroundSkillId, 0) << "an empty slot uses nothing";
  ui::SUiEvent e = ui::SUiEvent();
  book->GetSlot(0)->m_OnHint.Fire(book->GetSlot(0), &e);
  const ui::EvUiRichText& hint = book->GetSlot(0)->GetHintRichText();
  ASSERT_GT(hint.GetLineCount(), 0);
  EXPECT_EQ(hint.GetLine(0)->items[0].text, "S101");
}

TEST_F(SkillBookTest, RefreshToSkillTurnsToItsPageAndFlickersUntilClicked) {
  LearnCombat(14);
  book->Show();
  book->RefreshToSkill(114);
  EXPECT_EQ(book->GetPage(), 1);
  EXPECT_TRUE(book->GetSlot(1)->IsFlickerShown());
  EXPECT_FALSE(book->GetSlot(0)->IsFlickerShown());
  ASSERT_NE(book->GetSlot(1)->GetFlickerImage(), nullptr);
  EXPECT_EQ(book->GetSlot(1)->GetFlickerImage()->m_dwColor, 0xFFFFFF00u);
  Click(book->GetSlot(1));
  EXPECT_FALSE(book->GetSlot(1)->IsFlickerShown()) << "a click stops the flicker";
  book->RefreshToSkill(9999);
  EXPECT_EQ(book->GetPage(), 1) << "an unknown skill leaves the page";
}

TEST_F(SkillBookTest, CoolDownShadesCoverTheVisibleSlots) {
  LearnCombat(2);
  table->Find(101)->Release.CDTime = Expr("4000");
  book->Show();
  user->GetSkills()->SetSkillCdEndTime(101, s_now + 1000);
  book->Update(16);
  EXPECT_DOUBLE_EQ(ShadeOf::Get(book->GetSlot(0)), 0.25);
  EXPECT_DOUBLE_EQ(ShadeOf::Get(book->GetSlot(1)), 0.0);
  user->GetSkills()->m_publicCdEnd = s_now + 500;
  user->GetSkills()->m_publicCdLength = 1000;
  book->Update(16);
  EXPECT_DOUBLE_EQ(ShadeOf::Get(book->GetSlot(1)), 0.5) << "the public cool-down covers the rest";
}

TEST_F(SkillBookTest, ToggleOpensAndClosesOnlyForItsArguments) {
  LearnCombat(1);
  book->OnToggleSkill(2);
  EXPECT_FALSE(book->IsShown());
  book->OnToggleSkill(1);
  EXPECT_TRUE(book->IsShown());
  EXPECT_TRUE(book->GetTab(0)->GetChecked());
  book->OnToggleSkill(4);
  EXPECT_FALSE(book->IsShown());
}

TEST_F(SkillBookTest, ALearnedSkillOpensTheBookOnItsPage) {
  LearnCombat(13);
  Skill(140, 2, 5, "New");
  CSkillInstance* learned = CGsSkill::CreateSkillInstance(140, 1);
  ev_base::EvMemPacket written;
  written.BeginWrite();
  ASSERT_TRUE(learned->Serialize(written, 3));
  CGsSkill::DeleteSkillInstance(&learned);
  ev_base::EvMemPacket packet;
  packet.LoadRaw(written.GetByteBuffer(), written.GetBytePosition(), written.GetBitBuffer(), written.GetBitPosition());
  system->Event_SkillAdded(&packet);
  ASSERT_NE(user->GetSkills()->FindSkill(140), nullptr);
  EXPECT_TRUE(book->IsShown());
  EXPECT_EQ(book->GetPage(), 1);
  EXPECT_TRUE(book->GetSlot(1)->IsFlickerShown());
}

TEST_F(SkillBookTest, ANewUserClosesTheBook) {
  LearnCombat(1);
  book->OnToggleSkill(1);
  ASSERT_TRUE(book->IsShown());
  GetEventBroadcast()->BroadcastEvent1(&g_evSetUser, EvArg('p', reinterpret_cast<uintptr_t>(user)));
  EXPECT_FALSE(book->IsShown());
}

int s_skillRefreshes = 0;
void CountSkillRefresh(uintptr_t, uintptr_t) { ++s_skillRefreshes; }

// The panels that list the player's skills hear of a removal even when the
// container had nothing to take away.
TEST_F(SkillBookTest, ARemovedSkillAlwaysTellsThePanels) {
  LearnCombat(2);
  GetEventBroadcast()->SubscribeFunction(&g_evUserSkillRefresh, &CountSkillRefresh);
  struct Case {
    int32_t id;
    bool learnedAfter;
  } cases[] = {{101, false}, {999, false}, {101, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    s_skillRefreshes = 0;
    // "sev_skill_removed" as the connection hands it to the skill system:
    // its remote id, then the skill id.
    using ev_base::EvMemPacket;
    EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    out.BeginWrite();
    ASSERT_TRUE(out.WriteU16(g_evSevSkillRemoved.GetRemoteID()));
    ASSERT_TRUE(out.WriteBytes(&c.id, 4));
    EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    ASSERT_TRUE(in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
    in.BeginRead();
    ASSERT_TRUE(sender.ReceiveEvent(&in, system));
    EXPECT_EQ(s_skillRefreshes, 1);
    EXPECT_EQ(user->GetSkills()->FindSkill(c.id) != nullptr, c.learnedAfter);
  }
}

// ---- the world events the book answers ----

// The player in a scene with another creature, the basic attack of the
// player's actor row learned, and the selection the test names.
uint32_t s_selected = 0;
uint32_t Selected() { return s_selected; }

class SkillWorldEventsTest : public SkillBookTest {
 protected:
  void SetUp() override {
    SkillBookTest::SetUp();
    if (HasFatalFailure()) return;
    savedActors = g_creTables.pActor;
    actors = new CGameResTableActor();
    static const char kActors[] = "ID,PartyID,ModelID,NoWeaponSkill\n1,0,1,101\n";
    ASSERT_TRUE(actors->LoadFromMemory("actors.csv", kActors, sizeof kActors - 1, false, nullptr, nullptr));
    g_creTables.pActor = actors;
    grid = new CWalkGrid(40, 40);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    scene->SetupGridBlocks(2, 2, 0, 0, 400);
    user->EnterScene(scene, 100, 100, 0);
    user->ChangeSpecialState(SS_ATTACK, true, false);
    foe = static_cast<CGameCreature*>(GetGameWorld()->CreateObject(1004, 0, 0, 0));
    ASSERT_NE(foe, nullptr);
    foe->OnEnterWorld();
    foe->EnterScene(scene, 102, 100, 0);
    CSkillClass& basic = Skill(101, 1, 1, "Attack");
    basic.Release.TargetType = 1;
    basic.Release.Benefit = 0;
    Learn(101, 1);
    savedSelected = CSkillOperator_Clt::s_pfnSelectedId;
    CSkillOperator_Clt::s_pfnSelectedId = &Selected;
    s_selected = 0;
    GetUserOperation()->ClearActionCache();
    // The pointer's shapes, as the client's start-up loads them.
    ASSERT_EQ(GetGameCursor()->Init(nullptr), 1);
    GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
  }
  void TearDown() override {
    CSkillOperator_Clt::s_pfnSelectedId = savedSelected;
    GetUserOperation()->ClearActionCache();
    if (foe) {
      foe->LeaveScene();
      GetGameWorld()->DestroyObject(foe, true);
    }
    if (user) user->LeaveScene();
    delete scene;
    delete grid;
    g_creTables.pActor = savedActors;
    delete actors;
    SkillBookTest::TearDown();
  }
  // The basic attack the player set out to do: its AI command, or the
  // cached use when it had to wait; -1 for none.
  int64_t AttackedTarget() const {
    for (const SAiCommand* c : user->GetObjectAi()->GetCommands())
      if (c->kind == AI_Attack && static_cast<const SACAttack*>(c)->id == 101)
        return static_cast<const SACAttack*>(c)->targetId;
    for (const SActionCache& r : GetUserOperation()->GetActionCache())
      if (r.nSkillId == 101) return r.dwTargetId;
    return -1;
  }
  void Forget() {
    user->GetObjectAi()->Clear();
    GetUserOperation()->ClearActionCache();
  }
  int32_t Cursor() const { return GetGameCursor()->GetCurrentKind(); }

  uint32_t (*savedSelected)() = nullptr;
  CGameResTableActor* actors = nullptr;
  CGameResTableActor* savedActors = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  CGameCreature* foe = nullptr;
};

TEST_F(SkillWorldEventsTest, TheAttackCommandSendsTheBasicAttackAtTheSelectedCreature) {
  ASSERT_EQ(user->GetNormalAttackSkill(), 101);
  const struct {
    const char* what;
    int32_t trigger;
    bool selected;
    bool attacks;
  } kCases[] = {
      {"the key's press", 1, true, false},        {"the key's release", 2, true, true},
      {"the action bar's attack", 4, true, true},  {"a right click on a hostile creature", 5, true, true},
      {"nothing selected", 4, false, false},
  };
  for (const auto& c : kCases) {
    Forget();
    s_selected = c.selected ? static_cast<uint32_t>(foe->GetObjectId()) : 0;
    GetEventBroadcast()->BroadcastEvent1(&g_evAttackTarget, EvArg('i', c.trigger));
    EXPECT_EQ(AttackedTarget(), c.attacks ? int64_t(foe->GetObjectId()) : -1) << c.what;
  }
}

TEST_F(SkillWorldEventsTest, AClickCompletesTheSkillWaitingForATargetAndARightClickCancelsIt) {
  CSkillOperator_Clt* op = system->GetOperator();
  auto mouse = [](int32_t kind, int32_t type, void* target) {
    GetEventBroadcast()->BroadcastEvent3(&g_evMouse, EvArg('i', kind), EvArg('i', type), EvArg('p', target));
  };
  // A creature skill waits for its creature: the click uses it there.
  op->m_nCreatureSkillId = 101;
  op->m_nCreatureLevel = 1;
  GetGameCursor()->SetCursor(game_cursor_skilloncre, nullptr, 0);
  mouse(CPresent::MOUSE_LEFT_DOWN, 1, foe);
  EXPECT_EQ(AttackedTarget(), int64_t(foe->GetObjectId()));
  EXPECT_EQ(op->m_nCreatureSkillId, 0);
  EXPECT_EQ(Cursor(), game_cursor_normal);
  // With the normal cursor a click is the user operation's alone.
  Forget();
  op->m_nCreatureSkillId = 101;
  mouse(CPresent::MOUSE_LEFT_DOWN, 1, foe);
  EXPECT_EQ(AttackedTarget(), -1);
  EXPECT_EQ(op->m_nCreatureSkillId, 101);
  // A ground skill waits for its point; out of range (cursor 9) a click
  // does nothing, a right click cancels both waits.
  op->m_nGroundSkillId = 101;
  GetGameCursor()->SetCursor(game_cursor_cannotaoe, nullptr, 0);
  EvVector3 ground(120.0f, 100.0f, 0.0f);
  mouse(CPresent::MOUSE_LEFT_DOWN, 2, &ground);
  EXPECT_EQ(op->m_nGroundSkillId, 101);
  mouse(CPresent::MOUSE_RIGHT_UP, 2, &ground);
  EXPECT_EQ(op->m_nGroundSkillId, 0);
  EXPECT_EQ(op->m_nCreatureSkillId, 0);
}

TEST_F(SkillWorldEventsTest, AClickOnThePlayersPortraitGivesTheWaitingSkillThePlayerAndOtherwiseSelectsHim) {
  UiLayerWorld* layer = GetUiLayerWorld();
  ASSERT_NE(layer, nullptr);
  ui::EvUiWidget* head = layer->GetCharacterFrames().GetFrame(CUiCharacter::KIND_USER).head;
  ASSERT_NE(head, nullptr) << "the player's frame has its portrait";
  CSkillClass& heal = Skill(102, 1, 1, "Heal");
  heal.Release.TargetType = 1;
  heal.Release.Benefit = 1;
  Learn(102, 1);
  auto aimedAt = [this](int32_t skillId) -> int64_t {
    for (const SAiCommand* c : user->GetObjectAi()->GetCommands())
      if (c->kind == AI_Attack && static_cast<const SACAttack*>(c)->id == skillId)
        return static_cast<const SACAttack*>(c)->targetId;
    for (const SActionCache& r : GetUserOperation()->GetActionCache())
      if (r.nSkillId == skillId) return r.dwTargetId;
    return -1;
  };
  CSkillOperator_Clt* op = system->GetOperator();
  op->m_nCreatureSkillId = 102;
  op->m_nCreatureLevel = 1;
  GetGameCursor()->SetCursor(game_cursor_skilloncre, nullptr, 0);
  Click(head);
  EXPECT_EQ(aimedAt(102), int64_t(user->GetObjectId())) << "the waiting skill goes to the player";
  EXPECT_EQ(op->m_nCreatureSkillId, 0);
  EXPECT_EQ(Cursor(), game_cursor_normal);
  // With the normal cursor the click selects the player and uses nothing.
  Forget();
  op->m_nCreatureSkillId = 102;
  ASSERT_NE(layer->GetCharacterFrames().GetTargetId(), static_cast<uint32_t>(user->GetObjectId()));
  Click(head);
  EXPECT_EQ(aimedAt(102), -1);
  EXPECT_EQ(op->m_nCreatureSkillId, 102);
  EXPECT_EQ(layer->GetCharacterFrames().GetTargetId(), static_cast<uint32_t>(user->GetObjectId()));
}

TEST_F(SkillWorldEventsTest, PointingAtAnActionBarSkillShowsItsTooltipAndAnUnlearnedOneNone) {
  CUiShortcut* bar = GetUiShortcut();
  ASSERT_NE(bar, nullptr);
  SUiShortcut* slot = bar->GetMainSlot(0, 0);
  ASSERT_NE(slot, nullptr);
  ui::EvUiWidget* button = slot->pBtnShortcut;
  ASSERT_NE(button, nullptr) << "the action bar's first button";
  slot->data.kind = 1;
  slot->data.value = 101;
  button->m_OnHint.Fire(button, nullptr);
  const ui::EvUiRichText& hint = button->GetHintRichText();
  ASSERT_GT(hint.GetLineCount(), 0);
  ASSERT_FALSE(hint.GetLine(0)->items.empty());
  EXPECT_EQ(hint.GetLine(0)->items[0].text, "Attack") << "the skill's title line";
  // A skill the player has not learned empties the hint.
  slot->data.value = 999;
  button->SetHintText("stale");
  button->m_OnHint.Fire(button, nullptr);
  EXPECT_EQ(button->GetHintText(), "");
  slot->data.kind = 0;
  slot->data.value = 0;
}

TEST_F(SkillWorldEventsTest, ThePointerTurnsToTheAttackCursorOverACreatureThePlayerMayAttack) {
  // Creatures whose interaction with the player is an attack, or a talk.
  struct Hostile : CGameCreature {
    int32_t GetInteractFlags(int32_t) override { return CUserOperation::INTERACT_ATTACK; }
  };
  struct Talker : CGameCreature {
    int32_t GetInteractFlags(int32_t) override { return CUserOperation::INTERACT_TALK; }
  };
  const struct {
    const char* what;
    int32_t before;
    bool hostile;
    int32_t after;
  } kCases[] = {
      {"over a hostile creature", game_cursor_normal, true, game_cursor_attack},
      {"over one from blocked ground", game_cursor_cannotmove, true, game_cursor_attack},
      {"over a creature to talk to", game_cursor_normal, false, game_cursor_normal},
      {"while a skill waits for a creature", game_cursor_skilloncre, true, game_cursor_skilloncre},
  };
  for (const auto& c : kCases) {
    Hostile hostile;
    hostile.SetObjectId(900);
    Talker talker;
    talker.SetObjectId(901);
    CGameCreature* over = c.hostile ? static_cast<CGameCreature*>(&hostile) : &talker;
    GetGameCursor()->SetCursor(static_cast<uint32_t>(c.before), nullptr, 0);
    GetEventBroadcast()->BroadcastEvent1(&g_evMouseMoveOnCre, EvArg('p', static_cast<void*>(over)));
    EXPECT_EQ(Cursor(), c.after) << c.what;
    GetEventBroadcast()->BroadcastEvent1(&g_evMouseMoveLeaveCre, EvArg('p', static_cast<void*>(over)));
    EXPECT_EQ(Cursor(), c.after == game_cursor_attack ? game_cursor_normal : c.after) << c.what;
  }
  // The player himself is never attacked.
  GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
  GetEventBroadcast()->BroadcastEvent1(&g_evMouseMoveOnCre, EvArg('p', static_cast<void*>(user)));
  EXPECT_EQ(Cursor(), game_cursor_normal);
}

TEST_F(SkillWorldEventsTest, AWaitingGroundSkillsCursorSaysWhetherThePointUnderItLiesInRange) {
  CSkillClass& blast = Skill(102, 2, 1, "Blast");
  blast.Release.TargetType = 2;
  blast.Release.MaxTargetRange = Expr("50");
  blast.Release.MinTargetRange = Expr("10");
  Learn(102, 1);
  system->GetOperator()->m_nGroundSkillId = 102;
  // The ground under the pointer, as the present system picks it.
  CPresent present;
  CPresentScene shown;
  present.m_pScene = &shown;
  ASSERT_EQ(GetGameCursor()->Init(&present), 1);
  const struct {
    const char* what;
    float x;
    int32_t cursor;
  } kCases[] = {
      {"within the range", 130.0f, game_cursor_aoe},
      {"beyond it", 160.0f, game_cursor_cannotaoe},
      {"nearer than its least", 105.0f, game_cursor_cannotaoe},
      {"back within it", 120.0f, game_cursor_aoe},
  };
  GetGameCursor()->SetCursor(game_cursor_aoe, nullptr, 0);
  for (const auto& c : kCases) {
    const EvVector3 point(c.x, 100.0f, 0.0f);
    present.SetPickPoint(&point, true);
    book->Update(16);
    EXPECT_EQ(Cursor(), c.cursor) << c.what;
  }
  // Without a waiting skill the cursor is left as it is.
  system->GetOperator()->m_nGroundSkillId = 0;
  const EvVector3 far(400.0f, 100.0f, 0.0f);
  present.SetPickPoint(&far, true);
  book->Update(16);
  EXPECT_EQ(Cursor(), game_cursor_aoe);
  present.SetPickPoint(nullptr, false);
  present.m_pScene = nullptr;
  ASSERT_EQ(GetGameCursor()->Init(nullptr), 1);
}

TEST_F(SkillWorldEventsTest, ItemUseWaitsWhileASkillOfTheCreatureIsInUse) {
  user->ChangeSpecialState(SS_USE_ITEM, true, false);
  ASSERT_TRUE(user->IsStateOn(SS_USE_ITEM));
  SReleaseTarget target;
  GetEventBroadcast()->BroadcastEvent3(&g_evSkillUseBegin, EvArg('p', static_cast<void*>(user)), EvArg('d', 101u),
                                       EvArg('p', static_cast<void*>(&target)));
  EXPECT_FALSE(user->IsStateOn(SS_USE_ITEM));
  // A lead in progress ends with the use.
  ASSERT_NE(user->GetObjectAction()->Set(ACT_Lead, 0), nullptr);
  GetEventBroadcast()->BroadcastEvent4(&g_evSkillUseEnd, EvArg('p', static_cast<void*>(user)), EvArg('d', 101u),
                                       EvArg('i', 0), EvArg('p', static_cast<void*>(&target)));
  EXPECT_TRUE(user->IsStateOn(SS_USE_ITEM));
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_Clear);
  // A skill the player has not learned leaves the state alone.
  GetEventBroadcast()->BroadcastEvent3(&g_evSkillUseBegin, EvArg('p', static_cast<void*>(user)), EvArg('d', 555u),
                                       EvArg('p', static_cast<void*>(&target)));
  EXPECT_TRUE(user->IsStateOn(SS_USE_ITEM));
}

// ---- the study window ----

class SkillStudyTest : public SkillWindowTest {
 protected:
  void SetUp() override {
    SkillWindowTest::SetUp();
    CSkillClass& strike = Skill(18, 2, 5, "Strike");
    strike.SkillStudyNeedLev = {2, 3, 6, 10, 15};
    CSkillClass& fire = Skill(20, 2, 3, "Fire");
    fire.SkillStudyNeedLev = {12, 25, 30};
    CSkillClass& other = Skill(30, 2, 2, "Elsewhere");
    other.SkillParty = 1;
    other.SkillStudyNeedLev = {2, 3};
    CSkillClass& talent = Skill(50, 0, 3, "Talent");
    talent.IsTalent = true;
    talent.m_TalentMaxLevel = 3;
    talent.SkillStudyNeedLev = {5, 8, 11};
    Learn(18, 2);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const CUiSkillStudy::SRecord& r : study->GetRecords())
      rows.push_back(std::to_string(r.skillId) + "/" + std::to_string(r.level) + (r.canStudy ? "+" : "-"));
    return rows;
  }
};

TEST_F(SkillStudyTest, RowsReachNineLevelsAheadWithTheStudiableFirst) {
  study->Show();
  ASSERT_TRUE(study->IsShown());
  const std::vector<std::string> want = {"18/3+", "20/1+", "18/4-", "18/5-", "20/2-"};
  EXPECT_EQ(Rows(), want);
  ui::EvUiListBox* list = study->GetList();
  ASSERT_EQ(list->getLineCount(), 5);
  EXPECT_EQ(list->GetItemText(0, 0), "Strike");
  EXPECT_EQ(list->GetItemText(0, 1), "3");
  EXPECT_EQ(list->GetItem(1, 0)->pWidget->GetTextColor(), 0xFF00FF00u);
  EXPECT_EQ(list->GetItem(2, 0)->pWidget->GetTextColor(), 0xFFEE0000u);
  EXPECT_EQ(study->GetSelectedRow(), 0) << "showing selects the first row";
  for (const CUiSkillStudy::SRecord& r : study->GetRecords()) {
    EXPECT_EQ(r.money, static_cast<int32_t>(GetSkillStudyNeedMoney(r.skillId, r.level)));
    EXPECT_EQ(r.nimbus, GetSkillStudyNeedNimbus(r.skillId, r.level));
  }
  Learn(50, 1);
  study->Refresh();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"18/3+", "50/2+", "20/1+", "18/4-", "50/3-", "18/5-", "20/2-"}))
      << "a learned talent's later levels are offered";
}

TEST_F(SkillStudyTest, DetailsShowRequirementsAndTheStudyButtonFollowsTheCheck) {
  study->Show();
  ui::EvUiEditBox* need = dynamic_cast<ui::EvUiEditBox*>(study->GetWidget(CUiSkillStudy::W_NEED));
  ASSERT_NE(need, nullptr);
  ASSERT_EQ(need->GetLineCount(), 2);
  EXPECT_EQ(need->GetLine(0)->items[0].text, "Strike");
  EXPECT_EQ(need->GetLine(0)->items[0].color, 0xFFDDDD22u);
  const std::vector<ui::SUiRichTextItem> second = need->GetLine(1)->items;
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[1].text, "6");
  EXPECT_EQ(second[1].color, 0xFFFFFFFFu);
  EXPECT_EQ(second[2].text, ",");
  EXPECT_EQ(second[3].text, "Strike(Lv2)");
  EXPECT_EQ(second[3].color, 0xFFFFFFFFu);
  EXPECT_TRUE(study->GetWidget(CUiSkillStudy::W_STUDY)->getEnable());
  study->SelectRow(1);  // Fire level 1: no previous level
  EXPECT_EQ(need->GetLine(1)->items.size(), 2u);
  study->SelectRow(4);  // Fire level 2 needs level 25
  EXPECT_EQ(need->GetLine(1)->items[1].color, 0xFFEE1111u);
  EXPECT_EQ(need->GetLine(1)->items[3].color, 0xFFEE1111u) << "level 1 not learned";
  EXPECT_FALSE(study->GetWidget(CUiSkillStudy::W_STUDY)->getEnable());
}

TEST_F(SkillStudyTest, TheStudyButtonSendsOnlyAStudiableRow) {
  study->Show();
  ui::SUiEvent e = ui::SUiEvent();
  ui::EvUiWidget* button = study->GetWidget(CUiSkillStudy::W_STUDY);
  button->m_OnLClick.Fire(button, &e);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].name, "cev_skill_study");
  EXPECT_EQ(sender.sent[0].body, (std::vector<uint8_t>{18, 0, 3}));
  study->SelectRow(2);  // Strike level 4 before level 3
  button->m_OnLClick.Fire(button, &e);
  EXPECT_EQ(sender.sent.size(), 1u) << "a refused row sends nothing";
  exp->Add(11).nimbus = 1000;  // Fire level 1 (needs 12) now costs nimbus
  study->Refresh();
  EXPECT_EQ(Rows()[1], "18/4-") << "a row that costs more nimbus than the player has falls behind";
}

TEST_F(SkillStudyTest, ARefreshWithFewerRowsDropsTheSelection) {
  study->Show();
  study->SelectRow(4);
  Learn(20, 1);
  user->GetSkills()->FindSkill(18)->SetLevel(5);
  study->Refresh();
  EXPECT_EQ(study->GetRecords().size(), 1u);
  EXPECT_EQ(study->GetSelectedRow(), -1);
}

TEST_F(SkillStudyTest, OpenUiShowsTheWindowAndANewUserHidesIt) {
  system->Event_SkillStudyOpenUi();
  EXPECT_TRUE(study->IsShown());
  system->OnSetUser(user);
  EXPECT_FALSE(study->IsShown());
}

}  // namespace

}  // namespace skill_windows_test
