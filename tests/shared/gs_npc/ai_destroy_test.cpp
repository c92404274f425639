// AI objects whose creature goes away while one of their steps runs: an
// NPC's event script that destroys the NPC itself (through its boss's
// "DestroyUnderling") ends the step, the object goes after it, and no other
// listed object keeps the creature as its owner.
#include <string>

#include "npc_script_support.h"
#include "shared/gs_npc/npc_tables.h"

namespace ai_destroy_test {
namespace {

const char kDestroyAll[] =
    "_G.ran = (_G.ran or 0) + 1\n"
    "DestroyUnderling(_G.BOSS)\n";

class AiDestroyTest : public npctest::NpcScriptTest {
 protected:
  void SetUp() override {
    NpcScriptTest::SetUp();
    Monster(600);
    boss = PlainNpc(600, 100, 100);
    ASSERT_NE(boss, nullptr);
    Give(boss, "monster");
    // A fighting servant of the boss whose entry into battle runs the text.
    SNpc& row = Monster(601);
    SNpcEvent event;
    event.name = "OnEnterBattle";
    event.kind = 0x400;
    event.script = "fix/601.lua";
    row.Events.push_back(event);
    Put(event.script, kDestroyAll);
    servant = PlainNpc(601, 120, 100);
    ASSERT_NE(servant, nullptr);
    servant->SetAI("underling", boss);
    ASSERT_EQ(servant->m_pMaster, boss);
    ai = Give(servant, "monster");
    ai->m_freezeUntil = 0;
    user = User(140, 100);
    ASSERT_EQ(Run("_G.BOSS = " + Id(boss)), "");
  }
  // The servant hates the user and is asked into battle at the next pass.
  void IntoBattle() {
    servant->AddHate(user, 10, 2);
    ASSERT_EQ(servant->GetTarget(), user);
    ai->ChangeState(&ai->m_stCombat);
  }

  CGameNpc* boss = nullptr;
  CGameNpc* servant = nullptr;
  CAIObject* ai = nullptr;
  CGameUser* user = nullptr;
};

TEST_F(AiDestroyTest, AnEnterBattleScriptThatDestroysItsOwnNpcEndsTheStep) {
  IntoBattle();
  const uint32_t servantId = static_cast<uint32_t>(servant->GetObjectId());
  const int32_t listed = mgr->GetCount();
  Pass();
  EXPECT_EQ(Eval("_G.ran"), "1");
  EXPECT_EQ(world->FindObject(servantId), nullptr) << "the script destroyed the servant at once";
  EXPECT_EQ(world->FindCreature(static_cast<uint32_t>(boss->GetObjectId())), boss);
  EXPECT_TRUE(boss->m_servants.empty());
  EXPECT_EQ(mgr->GetCount(), listed - 1);
  Pass();
  EXPECT_EQ(mgr->GetCount(), listed - 1);
}

TEST_F(AiDestroyTest, ACreatureGoneDuringAPassLeavesNoLaterObjectWithIt) {
  // Another object listed after the servant's, with the servant as owner
  // but not in its slot.
  CAIObject* extra = mgr->CreateAI("monster");
  extra->Attach(servant);
  extra->m_freezeUntil = 0;
  IntoBattle();
  Pass();
  EXPECT_EQ(Eval("_G.ran"), "1");
  EXPECT_EQ(extra->GetOwner(), nullptr);
  EXPECT_STREQ(extra->GetState(), "init") << "an object without owner is not updated";
  CAIMgr::DestroyAI(extra);
}

}  // namespace
}  // namespace ai_destroy_test
