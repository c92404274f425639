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
#include "ui/evui_widget.h"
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
  clienttest::ClickUiWidget("layWorld.SkillStudy.Study");
  ASSERT_TRUE(Pump([&] { return user->GetSkills()->FindSkill(20)->GetLevel() == 2; })) << All();
  EXPECT_EQ(Received("cev_skill_study"), 1);
  CUiSkill* book = skills->GetUiSkill();
  book->Show();
  bool listed = false;
  for (const CUiSkill::Entry& e : book->GetEntries()) listed |= e.first == 20u && e.second == 2;
  EXPECT_TRUE(listed) << "the book shows the studied level";
  for (const CUiSkillStudy::SRecord& r : study->GetRecords())
    EXPECT_FALSE(r.skillId == 20 && r.level == 2) << "the studied level is no longer offered";
}

}  // namespace
