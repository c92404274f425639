// The trainer's share end to end with the loopback server: at game entry the
// server opens the study window ("skillstudy=1"); the study button sends the
// selected row and the server's answer raises the skill in the player's book.
#include <string>

#include "base/core/ev_event.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "game_client/loopback_client_support.h"
#include "game_client/gs_skill/skill_loopback_fixture.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include <vector>

#include "ui/evui_widget.h"
#include "ui/ui_shortcut.h"
#include "gs_skill/gs_skill_talent_clt_ui.h"
#include "gs_skill/gs_skill_talent_clt_ui_study.h"

namespace {

class SkillStudyLoopbackTest : public SkillLoopbackFixture {};

TEST_F(SkillStudyLoopbackTest, TheTrainerOpensTheWindowAndAStudyRaisesTheSkillInTheBook) {
  ASSERT_TRUE(StartSkillClient()) << All();
  CGsSkillClt* skills = FindGsSkillClt();
  ASSERT_NE(skills, nullptr) << All();
  ASSERT_NE(skills->GetUiSkillStudy(), nullptr) << All();
  ASSERT_NE(skills->GetUiSkill(), nullptr) << All();
  ASSERT_TRUE(ShareSkillSystemIds()) << All();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();

  CUiSkillStudy* study = skills->GetUiSkillStudy();
  ASSERT_TRUE(Pump([&] { return study->IsShown(); })) << All();
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  ASSERT_NE(user->GetSkills()->FindSkill(18), nullptr) << "the role's skills came with the game entry";
  // The loopback keeps no purse: the player is given what the lessons cost.
  user->SetMoney(10000000);
  user->GetData().m_nimbus = 10000000;
  study->Refresh();
  study->SelectRow(0);
  ASSERT_FALSE(study->GetRecords().empty());
  const CUiSkillStudy::SRecord first = study->GetRecords()[0];
  // The role's "Fireball" at level 1: its level 2 needs level 5, the lowest.
  EXPECT_EQ(first.skillId, 20) << "the studiable row of the lowest need level comes first";
  EXPECT_EQ(first.level, 2);
  EXPECT_TRUE(first.canStudy);
  // The skill waits on the bar in two slots, on the first and third pages (the
  // third's last line is a grid line), at level 1.
  CUiShortcut* bar = GetUiShortcut();
  bar->ClearAll();
  ASSERT_EQ(bar->SetSkillShortcut(20, 1, 0), 1);
  ASSERT_EQ(bar->SetSkillShortcut(20, 3, 11), 1);
  ASSERT_EQ(bar->SetSkillShortcut(18, 1, 1), 1);
  auto levels = [bar](uint32_t skillId) {
    std::vector<int> out;
    for (int l = 0; l < MAX_SHORTCUT_LINE; ++l)
      for (int c = 0; c < MAX_SHORTCUT_COLUMN; ++c)
        if (bar->GetGridSlot(l, c)->data.kind == 1 && bar->GetGridSlot(l, c)->data.value == skillId)
          out.push_back(bar->GetGridSlot(l, c)->data.flag);
    for (int l = 0; l < MAIN_SHORTCUT_LINES; ++l)
      for (int c = 0; c < MAIN_SHORTCUT_COLUMNS; ++c)
        if (bar->GetMainSlot(l, c)->data.kind == 1 && bar->GetMainSlot(l, c)->data.value == skillId)
          out.push_back(bar->GetMainSlot(l, c)->data.flag);
    return out;
  };
  ASSERT_EQ(levels(20), (std::vector<int>{1, 1}));
  clienttest::ClickUiWidget("layWorld.SkillStudy.Study");
  ASSERT_TRUE(Pump([&] { return user->GetSkills()->FindSkill(20)->GetLevel() == 2; })) << All();
  EXPECT_EQ(Received("cev_skill_study"), 1);
  // The server's update gives the bar's records of that skill the new level.
  EXPECT_EQ(levels(20), (std::vector<int>{2, 2}));
  EXPECT_EQ(levels(18), std::vector<int>{1}) << "another skill keeps its own";
  bar->ClearAll();
  CUiSkill* book = skills->GetUiSkill();
  book->Show();
  bool listed = false;
  for (const CUiSkill::Entry& e : book->GetEntries()) listed |= e.first == 20u && e.second == 2;
  EXPECT_TRUE(listed) << "the book shows the studied level";
  for (const CUiSkillStudy::SRecord& r : study->GetRecords())
    EXPECT_FALSE(r.skillId == 20 && r.level == 2) << "the studied level is no longer offered";
}

}  // namespace
