// The sample client's NPC and pet tables load through the test subclass:
// a service NPC with talk, task and traffic, a monster with skills and
// drop slots, a door with its events, and the drop, force and pet tables.
#include <unistd.h>

#include <string>

#include "npc_test_support.h"

namespace {

class NpcSampleDataTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
    ASSERT_TRUE(StartLocalize()) << All();
    lines.clear();
  }
};

TEST_F(NpcSampleDataTest, TheSampleTablesLoadWithoutErrorLines) {
  ASSERT_TRUE(StartSystems("npc = \"CGsNpcTest\"\n")) << All();
  for (const std::string& line : lines) EXPECT_NE(line.compare(0, 5, "ERRO "), 0) << line;

  const SNpc* elder = GetNpcData(101);
  ASSERT_NE(elder, nullptr);
  EXPECT_EQ(elder->FuncMask, 0x10u | 0x40u | 0x4000u);
  EXPECT_EQ(elder->TrafficStation, 1);
  EXPECT_EQ(elder->AcceptTask, (std::vector<int32_t>{1, 2}));
  EXPECT_NE(elder->DefTalk.find("欢迎你"), std::string::npos);
  EXPECT_EQ(elder->Events.size(), 2u);

  const SNpc* wolf = GetNpcData(201);
  ASSERT_NE(wolf, nullptr);
  EXPECT_TRUE(wolf->TypeFlag);
  EXPECT_EQ(wolf->Skills.size(), 2u);
  EXPECT_EQ(wolf->PetSkills.size(), 2u);
  EXPECT_EQ(wolf->DropSlots[0].bags, std::vector<int32_t>{1});
  EXPECT_FLOAT_EQ(wolf->DropSlots[0].rate, 0.5f);
  EXPECT_EQ(wolf->DropSlots[1].count, 1);
  EXPECT_EQ(wolf->PatrolPath.size(), 2u);
  ASSERT_NE(GetItemDropBag(wolf->DropSlots[0].bags[0]), nullptr);
  ASSERT_NE(GetPetTypeData(wolf->TameType), nullptr);
  ASSERT_NE(GetForceData(wolf->Force), nullptr);
  EXPECT_NE(GetColorDropRates(wolf->DropType, wolf->Lev), nullptr);

  const SNpc* gate = GetNpcData(301);
  ASSERT_NE(gate, nullptr);
  ASSERT_EQ(gate->Events.size(), 2u);
  EXPECT_EQ(gate->Events[0].kind | gate->Events[1].kind, 0x8000u | 0x10000u);
  EXPECT_FALSE(gate->Recover);

  // The bag held back from play is in the table but not in use.
  EXPECT_NE(GetItemDropBagTable()->Find(3), nullptr);
  EXPECT_EQ(GetItemDropBag(3), nullptr);
  ASSERT_NE(GetSmallPetExp(1), nullptr);
  EXPECT_EQ(GetSmallPetExp(1)->NEXT_LEV_TIME, 1800);
  EXPECT_FALSE(GetWorldDropList().empty());
}

}  // namespace
