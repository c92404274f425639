// The talent tree end to end with the loopback server ("skillstudy=1"): at
// game entry the window lays out the sample party's two categories; a left
// click on a free talent sends the request, and the server's answer adds the
// talent, which moves the window's points; a right click takes it back.
#include <string>

#include "base/core/ev_event.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "game_client/gs_skill/skill_loopback_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_talent.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"

namespace {

std::string Plain(ui::EvUiWidget* w) {
  ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(w);
  if (!box) return "?";
  std::string out;
  for (int i = 0; i < box->GetLineCount(); ++i)
    for (const ui::SUiRichTextItem& it : box->GetLine(i)->items) out += it.text;
  return out;
}

void Click(ui::EvUiWidget* w, bool left) {
  ui::SUiEvent event(ui::UIEVENT_CLICK);
  (left ? w->m_OnLClick : w->m_OnRClick).Fire(w, &event);
}

class TalentLoopbackTest : public SkillLoopbackFixture {};

TEST_F(TalentLoopbackTest, ARaisedTalentMovesThePointsAndALoweredOneGivesThemBack) {
  ASSERT_TRUE(StartSkillClient()) << All();
  CGsSkillClt* skills = FindGsSkillClt();
  ASSERT_NE(skills, nullptr) << All();
  CUiTalent* window = skills->GetUiTalent();
  ASSERT_NE(window, nullptr) << All();
  ASSERT_TRUE(ShareSkillSystemIds()) << All();
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(Pump([&] { return window->GetCreature() == user; })) << All();
  // The sample party's tree: two categories, the second tab for the second.
  ASSERT_EQ(window->GetCategoryCount(), 2) << All();
  CUiTalentPanel& panel = window->GetPanel(0);
  ASSERT_GT(panel.GetButtonCount(), 0);
  ASSERT_GT(panel.GetLinkCount(), 0) << "the sample's linked talents";
  // Talent points come with levels; the loopback's role is given enough.
  user->GetData().m_level = 30;
  CSkillContainer* container = user->GetSkills();
  const int32_t free = container->GetFreeTalentPoints();
  ASSERT_GT(free, 0);
  window->Refresh();
  window->Show();
  const std::string before = Plain(window->GetPointsLeft());
  EXPECT_NE(before.find(std::to_string(free)), std::string::npos) << before;

  // The second category's first column: a talent without requirements.
  window->OnTab(window->GetTabWidget(1), nullptr);
  CUiTalentPanel& second = window->GetPanel(1);
  ASSERT_GT(second.GetButtonCount(), 0);
  ui::EvUiWidget* button = second.GetButton(0);
  const int32_t id = static_cast<int32_t>(button->getParam1());
  ASSERT_EQ(container->FindSkill(id), nullptr);
  Click(button, true);
  ASSERT_TRUE(Pump([&] { return container->FindSkill(id) != nullptr; })) << All();
  EXPECT_EQ(Received("cev_talent_study"), 1);
  ASSERT_TRUE(Pump([&] { return Plain(window->GetPointsLeft()).find(std::to_string(free - 1)) != std::string::npos; }))
      << Plain(window->GetPointsLeft());
  EXPECT_EQ(second.GetLabel(0)->getText(), "1") << "the button shows the learned level";
  const std::string spent = Plain(window->GetPointsSpent());
  EXPECT_EQ(spent.substr(spent.size() - 1), "1") << spent;

  Click(second.GetButton(0), false);
  ASSERT_TRUE(Pump([&] { return container->FindSkill(id) == nullptr; })) << All();
  EXPECT_EQ(Received("cev_talent_unstudy_one"), 1);
  EXPECT_EQ(second.GetLabel(0)->getText(), "0");
  EXPECT_NE(Plain(window->GetPointsLeft()).find(std::to_string(free)), std::string::npos);
}

}  // namespace
