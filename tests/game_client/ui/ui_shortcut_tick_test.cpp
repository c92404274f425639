// The action bar's frame tick over the sample world layout: a skill slot's
// cover is its cool-down's remaining share (then the common one), full when
// the skill is not learned; an item slot follows another stack of its item,
// counts a countable item and is covered without one; a character action is
// covered while the player fights.
#include <gtest/gtest.h>

#include "game_client/gs_item/item_client_fixture.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_expression.h"
#include "ui/evui_widget.h"
#include "ui/ui_shortcut.h"

namespace ui_shortcut_tick_test {

using itemclt::ItemClientTest;

class ActionBarTickTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    bar = GetUiShortcut();
    bar->ClearAll();
    CGsSkillClt* system = FindGsSkillClt();
    ASSERT_NE(system, nullptr);
    table = new CTestResTable<CSkillClass>();
    system->SetSkillTable(table);
    CSkillClass& strike = table->Add(70);
    strike.ID = 70;
    strike.SkillType = 2;
    strike.SkillMaxLevel = 1;
    strike.IsPassive = false;
    strike.Release.HasLaunch = true;
    strike.Release.CDTime = GetGameExpression()->Compile("1000");
    user->ChangeSpecialState(SS_ATTACK, true, false);
  }
  void TearDown() override {
    if (bar) bar->ClearAll();
    ItemClientTest::TearDown();
  }
  ui::EvUiWidget* Button(int page, int index) {
    SUiShortcut* slot = bar->GetMainSlot(0, index);
    (void)page;
    return slot ? slot->pBtnShortcut : nullptr;
  }

  CUiShortcut* bar = nullptr;
  CTestResTable<CSkillClass>* table = nullptr;
};

TEST_F(ActionBarTickTest, ASkillSlotShowsTheShareOfItsCoolDownLeftAndIsFullWhenNotLearned) {
  ASSERT_EQ(bar->SetSkillShortcut(70, 1, 0), 1);
  ui::EvUiWidget* button = Button(1, 0);
  ASSERT_NE(button, nullptr) << All();
  const uint32_t now = 500000;
  bar->Tick(16, now);
  EXPECT_DOUBLE_EQ(button->GetCooldown(), 1.0) << "not learned";
  EXPECT_FALSE(button->TestFlag(ui::UIFLAG_HINT, false));
  ASSERT_NE(user->GetSkills()->FindOrAddSkill(70, 1), nullptr);
  user->GetSkills()->SetSkillCdEndTime(70, now + 250);
  bar->Tick(16, now);
  EXPECT_DOUBLE_EQ(button->GetCooldown(), 0.25);
  EXPECT_TRUE(button->TestFlag(ui::UIFLAG_HINT, false));
  // Its own cool-down over, the common one decides.
  user->GetSkills()->m_publicCdEnd = now + 300;
  user->GetSkills()->m_publicCdLength = 1200;
  bar->Tick(16, now + 251);
  EXPECT_NEAR(button->GetCooldown(), 49.0 / 1200, 1e-9);
  // A state that forbids attacks covers it whole.
  user->ChangeSpecialState(SS_ATTACK, false, false);
  bar->Tick(16, now + 2000);
  EXPECT_DOUBLE_EQ(button->GetCooldown(), 1.0);
}

TEST_F(ActionBarTickTest, AnItemSlotFollowsAnotherStackCountsItAndIsCoveredWithoutOne) {
  CItemInstance* first = Give(itemclt::POTION, 0, 0, 0, 3);
  CItemInstance* second = Give(itemclt::POTION, 0, 0, 1, 4);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(bar->SetItemShortcut(itemclt::POTION, 1, 1), 1);
  SUiShortcut* slot = bar->GetMainSlot(0, 1);
  ASSERT_NE(slot->pBtnShortcut, nullptr);
  slot->data.value = 0xDEAD;  // the stack it named is gone
  bar->Tick(16, 1000);
  EXPECT_EQ(slot->data.value, first->m_Serial) << "the first stack in bag order";
  EXPECT_EQ(slot->pBtnShortcut->GetUltraText1(), "7");
  EXPECT_DOUBLE_EQ(slot->pBtnShortcut->GetCooldown(), 0.0);
  // Without any, it is covered.
  user->GetBag()->RemoveItemBySerial(first->m_Serial, true, 0);
  user->GetBag()->RemoveItemBySerial(second->m_Serial, true, 0);
  bar->Tick(16, 1000);
  EXPECT_DOUBLE_EQ(slot->pBtnShortcut->GetCooldown(), 1.0);
  EXPECT_EQ(slot->pBtnShortcut->GetUltraText1(), "0");
}

TEST_F(ActionBarTickTest, ACharacterActionIsCoveredWhileThePlayerFights) {
  ASSERT_EQ(bar->SetMiscShortcut(1, 1, 2), 1);
  ui::EvUiWidget* button = bar->GetMainSlot(0, 2)->pBtnShortcut;
  ASSERT_NE(button, nullptr);
  bar->Tick(16, 1000);
  EXPECT_DOUBLE_EQ(button->GetCooldown(), 0.0);
  EXPECT_TRUE(button->TestFlag(ui::UIFLAG_HINT, false));
  user->m_bInBattle = 1;
  bar->Tick(16, 1000);
  EXPECT_DOUBLE_EQ(button->GetCooldown(), 1.0);
  user->m_bDead = 1;
  bar->Tick(16, 1000);
  EXPECT_DOUBLE_EQ(button->GetCooldown(), 0.0) << "the dead are not covered";
  user->m_bDead = 0;
  user->m_bInBattle = 0;
}

}  // namespace ui_shortcut_tick_test
