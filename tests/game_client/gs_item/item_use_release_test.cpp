// An item use on the client runs a release of the player's skill container:
// a new current release with the item's release parameters that stops the
// one before it, the item in use of the bags, and its stop while a stage
// runs; a release that cannot begin leaves no item in use.
#include <gtest/gtest.h>

#include "game_client/gs_item/item_client_fixture.h"
#include "gs_item/item_operator_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"

namespace {

class ItemUseReleaseTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", "STRID,LAN\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    op = items->GetItemOperator();
    ASSERT_NE(op, nullptr);
    // The potion's release waits in its open-ended loading for the server.
    classes->Add(itemclt::POTION).m_ReleaseParam.HasLoading = true;
    potion = Give(itemclt::POTION, 0, 0, 0, 2);
    sword = Give(itemclt::SWORD, 0, 0, 1);
    ASSERT_TRUE(potion && sword);
  }
  CReleaseAction* Running() { return user->GetSkills()->GetRunningRelease(); }

  CItemOperator_Clt* op = nullptr;
  CItemInstance* potion = nullptr;
  CItemInstance* sword = nullptr;
};

TEST_F(ItemUseReleaseTest, TheUseRunsTheItemsReleaseUntilItIsStopped) {
  EXPECT_FALSE(op->StopUseRelease(user, RELEASE_END_STOP)) << "nothing in use";
  ASSERT_TRUE(op->UseItemAt(user, 0, 0, 0, nullptr, false));
  EXPECT_EQ(user->GetBag()->GetUsingItem(), potion);
  CReleaseAction* release = Running();
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->GetKind(), RELEASE_ITEM);
  EXPECT_EQ(static_cast<uint32_t>(release->GetSourceId()), potion->m_Serial);
  EXPECT_EQ(release->GetCaster(), static_cast<CGameCreature*>(user));
  EXPECT_EQ(release->state, RELEASE_STATE_LOADING);
  EXPECT_EQ(release->effects, false);
  EXPECT_TRUE(op->StopUseRelease(user, RELEASE_END_STOP));
  EXPECT_EQ(release->state, RELEASE_STATE_END);
  EXPECT_EQ(release->endReason, RELEASE_END_STOP);
  EXPECT_FALSE(op->StopUseRelease(user, RELEASE_END_STOP)) << "an ended release is not stopped twice";
}

TEST_F(ItemUseReleaseTest, ANewUseStopsTheOneBeforeAndARefusedReleaseLeavesNoItemInUse) {
  ASSERT_TRUE(op->UseItemAt(user, 0, 0, 0, nullptr, false));
  CReleaseAction* first = Running();
  ASSERT_NE(first, nullptr);
  user->GetBag()->UseItemEnd(0);
  // The sword has no stage to run: its release does not begin.
  EXPECT_FALSE(op->UseItemAt(user, 0, 0, 1, nullptr, false));
  EXPECT_EQ(first->endReason, RELEASE_END_STOP);
  EXPECT_EQ(user->GetBag()->GetUsingItem(), nullptr);
  // No item at the place: nothing happens.
  EXPECT_FALSE(op->UseItemAt(user, 0, 3, 3, nullptr, false));
  EXPECT_FALSE(op->UseItemAt(nullptr, 0, 0, 0, nullptr, false));
}

TEST_F(ItemUseReleaseTest, TheInventoryTakesTheUseStateForTheUseAndGivesItBackAtItsEnd) {
  user->ChangeSpecialState(SS_USE_ITEM, true, false);
  const int before = user->GetSpecialCounter(SS_USE_ITEM);
  CUiProgress* bar = FindGsSkillClt() ? FindGsSkillClt()->GetCastBar() : nullptr;
  if (bar) {
    bar->SetServerEnd(5);
    bar->SetLocalEnd(6);
  }
  ASSERT_TRUE(op->UseItemAt(user, 0, 0, 0, nullptr, false));
  EXPECT_EQ(user->GetSpecialCounter(SS_USE_ITEM), before - 1);
  if (bar) {
    EXPECT_EQ(bar->GetServerEnd(), 0u);
    EXPECT_EQ(bar->GetLocalEnd(), 0u);
  }
  // The server's end of the use.
  items->Event_ItemUseEnd(0, 0, 0, 1, false);
  EXPECT_EQ(user->GetBag()->GetUsingItem(), nullptr);
  EXPECT_EQ(user->GetSpecialCounter(SS_USE_ITEM), before);
}

}  // namespace
