// Taming and capture of an NPC: a user's taming makes it the user's combat
// pet and leaves no fight between them; the capture-task rule asks for a
// free, living NPC of a capture task the user holds and cannot finish yet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai_test_support.h"
#include "base/data/ev_ini.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_events.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/task_test_support.h"
#include "shared/gs_task/user_task.h"

// The task system without its files: the test puts the table in place.
class CNpcBindingTaskSystem : public CGameSystemTask {
  EV_OBJECT_DECLARE(CNpcBindingTaskSystem)

 public:
  using CGameSystemTask::Init;
  bool Init(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 2);
    return true;
  }
};
EV_OBJECT_IMPLEMENT(CNpcBindingTaskSystem, CGameSystemTask, 0, nullptr)

namespace npctest {
namespace {

std::vector<int32_t>& Disappeared() {
  static std::vector<int32_t> seen;
  return seen;
}

class NpcBindingTest : public AiTest {
 protected:
  NpcBindingTest() { moreSystems = "task = CNpcBindingTaskSystem\n"; }
  void SetUp() override {
    AiTest::SetUp();
    table = new CGameResTableTask();
    // 41 captures NPC 7 (one to bring); 42 is of another kind; 43 captures another NPC.
    const std::string text = tasktest::TaskCsv({
        {{"ID", "41"}, {"related_type", "3"}, {"related_npcid", "7"}, {"related_npcnum", "1"}},
        {{"ID", "42"}, {"related_type", "2"}, {"related_npcid", "7"}},
        {{"ID", "43"}, {"related_type", "3"}, {"related_npcid", "8"}},
    });
    ASSERT_TRUE(table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr,
                                      nullptr))
        << All();
    SetTaskTable(table);
    Row(7).RelatedTask = {42, 43, 41};
    Row(9);
    user = User(100, 100);
    SetUserTask(user, &held);
    Disappeared().clear();
    ev_base::EvEventBroadcast::GetGlobal()->SubscribeFunction(&g_evNpcDisapper, [](uintptr_t npc, uintptr_t) {
      Disappeared().push_back(static_cast<CGameNpc*>(reinterpret_cast<void*>(npc))->GetObjectId());
    });
  }
  void TearDown() override {
    SetUserTask(user, nullptr);
    SetTaskTable(nullptr);
    AiTest::TearDown();
  }

  CGameResTableTask* table = nullptr;
  CUserTask held;
  CGameUser* user = nullptr;
};

TEST_F(NpcBindingTest, TheCaptureTaskRuleAsksForAFreeNpcOfAnUnfinishedCaptureTaskTheUserHolds) {
  CTestAiNpc* npc = Npc(7, 120, 100);
  ASSERT_NE(npc, nullptr);
  EXPECT_FALSE(npc->CanBeCaptured(user)) << "no capture task held";
  held.AddTask(GetTaskInfo(42));
  held.AddTask(GetTaskInfo(43));
  EXPECT_FALSE(npc->CanBeCaptured(user)) << "tasks of another kind or NPC";
  SUserTaskInfo* slot = held.AddTask(GetTaskInfo(41));
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(npc->CanBeCaptured(user));
  EXPECT_FALSE(npc->CanBeCaptured(nullptr));

  CGameUser* other = User(130, 100);
  CTestAiNpc* escort = Npc(9, 140, 100);
  const struct {
    const char* what;
    std::function<void()> make, undo;
  } cases[] = {
      {"dead", [&] { npc->m_bDead = 1; }, [&] { npc->m_bDead = 0; }},
      {"a user's underling", [&] { npc->SetMaster(other, false); }, [&] { npc->SetMaster(nullptr, false); }},
      {"escorting", [&] { npc->GetEscortInfo().task = GetTaskInfo(42); }, [&] { npc->ClearEscort(); }},
      {"a user's pet", [&] { npc->SetUserPetFlag(true); }, [&] { npc->SetUserPetFlag(false); }},
      {"a servant of the user escorts",
       [&] {
         escort->GetEscortInfo().task = GetTaskInfo(42);
         user->AddServant(escort);
       },
       [&] {
         user->RemoveServant(escort);
         escort->ClearEscort();
       }},
      {"the task can be finished", [&] { slot->relatedCount = 1; }, [&] { slot->relatedCount = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_FALSE(npc->CanBeCaptured(user));
    c.undo();
    EXPECT_TRUE(npc->CanBeCaptured(user));
  }
}

TEST_F(NpcBindingTest, TamingMakesTheNpcTheUsersCombatPetWithNoFightLeft) {
  CTestAiNpc* npc = Npc(7, 120, 100);
  ASSERT_NE(npc, nullptr);
  Give(npc, "monster");
  npc->AddHate(user, 50, 0);
  npc->AddEnemy(user, 50);
  user->AddEnemy(npc, 30);
  // Another NPC's taming is nothing.
  CTestAiNpc* beast = Npc(9, 140, 100);
  npc->OnBecomeCombatPet(beast);
  EXPECT_EQ(npc->m_pAi->GetAIType(), "monster");
  EXPECT_TRUE(Disappeared().empty());
  EXPECT_NE(npc->GetHate(user->GetObjectId()), 0);

  npc->OnBecomeCombatPet(user);
  ASSERT_NE(npc->m_pAi, nullptr);
  EXPECT_EQ(npc->m_pAi->GetAIType(), "combatant_pet");
  EXPECT_EQ(npc->GetOwner(), user);
  EXPECT_EQ(user->GetPetId(), npc->GetObjectId());
  EXPECT_EQ(npc->GetPetValueC(), 1);
  EXPECT_EQ(npc->GetHate(user->GetObjectId()), 0);
  EXPECT_EQ(npc->FindEnemy(user->GetObjectId()), nullptr);
  EXPECT_EQ(user->FindEnemy(npc->GetObjectId()), nullptr);
  EXPECT_EQ(Disappeared(), std::vector<int32_t>{npc->GetObjectId()});
}

TEST_F(NpcBindingTest, EscortUsersComeWithTheEscortTaskAndTheLastToCancelTakesTheNpcAway) {
  ev_base::EvIni ini;
  ASSERT_TRUE(EvIniParser::Parse(ini, "[preload file]\n[ai]\n"));
  ASSERT_TRUE(mgr->Init(&ini)) << All();
  CTestAiNpc* npc = Npc(7, 120, 100);
  ASSERT_NE(npc, nullptr);
  CGameUser* second = User(110, 100);
  CGameUser* stranger = User(130, 100);
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  auto raise = [&](EvEvent& ev, CGameUser* who, int32_t task) {
    broadcast->BroadcastEvent2(&ev, EvArg('p', static_cast<CGameCreature*>(who)), EvArg('i', task));
  };
  user->m_interactTarget = second->m_interactTarget = npc->GetObjectId();
  raise(g_evAcceptTask, user, 42);
  raise(g_evAcceptTask, second, 42);
  EXPECT_EQ(npc->GetEscortInfo().task, static_cast<const void*>(GetTaskInfo(42)));
  EXPECT_EQ(npc->GetEscortInfo().users, (std::list<int32_t>{user->GetObjectId(), second->GetObjectId()}));
  ASSERT_NE(user->FindEscortTask(42), nullptr);
  EXPECT_EQ(user->FindEscortTask(42)->npcId, npc->GetObjectId());
  npc->AddEscortUser(user->GetObjectId());
  EXPECT_EQ(npc->GetEscortInfo().users.size(), 2u) << "a user is listed once";

  raise(g_evCancelTask, user, 42);
  EXPECT_EQ(user->FindEscortTask(42), nullptr);
  EXPECT_EQ(npc->GetEscortInfo().users, std::list<int32_t>{second->GetObjectId()});
  // A user the NPC does not list takes nothing away, not even from the last one left.
  npc->RemoveEscortUser(stranger->GetObjectId());
  EXPECT_TRUE(Disappeared().empty());
  EXPECT_EQ(npc->GetFlags() & CGameObject::FLAG_DESTROYED, 0u);

  raise(g_evCancelTask, second, 42);
  EXPECT_EQ(Disappeared(), std::vector<int32_t>{npc->GetObjectId()});
  EXPECT_NE(npc->GetFlags() & CGameObject::FLAG_DESTROYED, 0u);
}

TEST_F(NpcBindingTest, ACaptureByAnNpcOnlyMakesAnUnderlingAndANewKindFreesIt) {
  CTestAiNpc* npc = Npc(7, 120, 100);
  CTestAiNpc* boss = Npc(9, 140, 100);
  ASSERT_NE(npc, nullptr);
  ASSERT_NE(boss, nullptr);
  npc->OnCaptured(boss);
  EXPECT_TRUE(Disappeared().empty());
  EXPECT_EQ(npc->m_nCapturerId, 0);
  ASSERT_NE(npc->m_pAi, nullptr);
  EXPECT_EQ(npc->m_pAi->GetAIType(), "underling");
  EXPECT_EQ(npc->m_pMaster, boss);
  EXPECT_EQ(boss->m_servants.size(), 1u);

  npc->SetAI("monster", nullptr);
  EXPECT_EQ(npc->m_pMaster, nullptr);
  EXPECT_TRUE(boss->m_servants.empty());
  ASSERT_NE(npc->m_pAi, nullptr);
  EXPECT_EQ(npc->m_pAi->GetAIType(), "monster");

  npc->OnCaptured(user);
  EXPECT_EQ(Disappeared(), std::vector<int32_t>{npc->GetObjectId()});
  EXPECT_EQ(npc->m_pMaster, user);
}

}  // namespace
}  // namespace npctest
