// The road of creatures from the server: made from their messages, moved by
// walk and flight actions read from packets, ticked by the world and gone.
#include <memory>

#include "cre_test_support.h"

#include "shared/gs_creature/cre_events.h"
#include "shared/gs_task/traffic_test_support.h"

using cretest::Bytes;

namespace {

class CreWorldFlowTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld(40, 40);
    traffictest::PutAirPath(2, {EvVector3(410, 410, 60), EvVector3(610, 410, 60), EvVector3(610, 610, 60)});
    traffictest::PutAirRider(8);
    events.Listen<&g_evCreEnterScene>();
    events.Listen<&g_evCreLeaveScene>();
    events.Listen<&g_evCreActionBegin>();
  }
  // What the scene client is given: the creation header, a byte of flags,
  // then the others' view of the creature.
  std::string CreatureMessage(uint16_t classId, uint32_t id, const std::string& name, float x, float y) {
    ev_base::EvMemPacket p(1024, 256);
    p.BeginWrite();
    uint32_t code = 0;
    p.SerializeValue(classId);
    p.SerializeValue(id);
    p.SerializeBits(&code, 2);
    p.SerializeBits(&code, 2);
    uint8_t flags = 1 | 8;
    p.SerializeValue(flags);
    // The server's own creature supplies the others' view.
    std::unique_ptr<CGameCreature> made(classId == 1005 ? new CGameUser() : new CGameCreature());
    CGameCreature& source = *made;
    source.m_position = EvVector3(x, y, 0);
    source.GetData().m_name = name;
    source.GetData().m_party = 1;
    source.GetData().m_moveSpeed.base = 200;
    source.GetData().m_hp = 40;
    source.GetData().m_maxHp.base = 50;
    source.SetModel(1);
    source.SerializeSync(p, flags);
    bits = cretest::WrittenBits(p);
    return cretest::WrittenBytes(p);
  }
  CGameCreature* Receive(const std::string& bytes) {
    ev_base::EvMemPacket p(1024, 256);
    cretest::LoadForRead(p, bytes, bits);
    return cretest::ReadCreatureMessage(world, scene, p);
  }
  bool Act(CGameCreature* cre, const std::string& bytes) {
    ev_base::EvMemPacket p(256, 8);
    cretest::LoadForRead(p, bytes);
    return cre->GetObjectAction()->Serialize(&p);
  }
  std::string bits;
  cretest::CEventRecorder events;
};

TEST_F(CreWorldFlowTest, CreaturesFromServerMessagesWalkFlyAndAreDestroyed) {
  CGameCreature* wolf = Receive(CreatureMessage(1004, 9001, "Wolf", 110, 110));
  CGameCreature* hero = Receive(CreatureMessage(1005, 9002, "Hero", 410, 410));
  ASSERT_NE(wolf, nullptr) << All();
  ASSERT_NE(hero, nullptr) << All();
  EXPECT_EQ(world->FindCreature(9001), wolf);
  EXPECT_EQ(world->FindUser(9002), hero);
  EXPECT_EQ(wolf->GetData().m_name, "Wolf");
  EXPECT_EQ(wolf->GetModel()->id, 1);
  EXPECT_EQ(events.Fired("cre enter scene"), 2);
  EXPECT_EQ(scene->GetObjectCount(), 2);

  // A second message for the same id updates and creates nothing.
  EXPECT_EQ(Receive(CreatureMessage(1004, 9001, "Wolf2", 110, 110)), wolf);
  EXPECT_EQ(wolf->GetData().m_name, "Wolf2");
  EXPECT_EQ(world->GetObjectCount(), 2);

  // The wolf walks five tiles east: 100 units at 0.2 per ms.
  ASSERT_TRUE(Act(wolf, Bytes().u8(ACT_MoveTo).u8(7).f32(210).f32(110).str()));
  int ms = 0;
  world->Tick(0);
  while (wolf->GetObjectAction()->GetActionType() == ACT_MoveTo && ms < 5000) {
    world->Tick(20);
    ms += 20;
  }
  EXPECT_EQ(ms, 500);
  EXPECT_FLOAT_EQ(wolf->m_position.x, 210);

  // The hero takes off along route 2 and is carried to its last point.
  ASSERT_TRUE(hero->EnterAir(2, 8, false));
  EXPECT_EQ(hero->GetObjectAction()->GetActionType(), ACT_Air);
  for (int t = 0; t < 40 && hero->GetObjectAction()->GetActionType() == ACT_Air; ++t) world->Tick(100);
  EXPECT_EQ(hero->GetObjectAction()->GetActionType(), ACT_None);
  EXPECT_GT(hero->m_position.y, 410);
  EXPECT_FLOAT_EQ(hero->m_position.z, 60);
  ASSERT_TRUE(hero->LeaveAir());
  EXPECT_FLOAT_EQ(hero->m_position.x, 610);
  EXPECT_FLOAT_EQ(hero->m_position.y, 610);

  // An air action from the server takes the creature along the same route.
  wolf->m_airRouteId = 2;
  ASSERT_TRUE(Act(wolf, Bytes().u8(ACT_Air).u8(9).u16(2).u16(8).u16(1).f32(1).f32(0).f32(0).str()));
  world->Tick(0);
  EXPECT_EQ(wolf->GetObjectAction()->GetActionType(), ACT_Air);

  // Destroyed at the end of the tick; the hero leaves the player map.
  world->DestroyObject(wolf, false);
  world->DestroyObjectWithReason(hero, 1);
  EXPECT_EQ(world->FindUser(9002), nullptr);
  world->Tick(10);
  EXPECT_EQ(world->GetObjectCount(), 0);
  EXPECT_EQ(scene->GetObjectCount(), 0);
  EXPECT_EQ(events.Fired("cre leave scene"), 2);
  for (int kind = 1; kind < ACT_Max; ++kind) EXPECT_EQ(ActionPool::Of(kind)->GetInUse(), 0) << kind;
}

TEST_F(CreWorldFlowTest, HostileMessagesAreDroppedWithoutACrash) {
  const std::string good = CreatureMessage(1004, 9100, "Imp", 50, 50);
  for (size_t cut = 0; cut < good.size(); cut += 3) EXPECT_EQ(Receive(good.substr(0, cut)), nullptr) << cut;
  std::string unknownClass = good;
  unknownClass[0] = 0x39;  // class 0x0339 = 825
  EXPECT_EQ(Receive(unknownClass), nullptr);
  EXPECT_EQ(world->GetObjectCount(), 0);
  CGameCreature* imp = Receive(good);
  ASSERT_NE(imp, nullptr);
  for (const std::string& bad : {Bytes().u8(0).str(), Bytes().u8(99).u8(1).str(), Bytes().u8(ACT_PrePose).u8(1).u8(1).str()})
    Act(imp, bad);
  world->Tick(10);
  EXPECT_NE(world->FindCreature(9100), nullptr);
}

}  // namespace
