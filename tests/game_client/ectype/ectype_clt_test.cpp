// The instance client without its windows: the queue (one entry per
// instance, countdowns that end entries), ready events for known and unknown
// instances, full and partial data updates (mask 0, count 0, cut short),
// member enter and quit, the requests it sends, and the quit button that
// sends one request within two seconds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "gs_ectype/ui_ectype.h"
#include "gs_loginsession/game_stage_game.h"
#include "base/core/ev_event.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/ectype_test_support.h"

namespace ectype_clt_test {

namespace {

class Sender : public ev_base::EvEventRemoteSender {
 public:
  Sender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()), m_packet(4096, 64) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket*) override {
    names.push_back(ev->GetName());
    return true;
  }
  std::vector<std::string> names;

 private:
  ev_base::EvMemPacket m_packet;
};

uint32_t g_now = 1000;
uint32_t Now() { return g_now; }

class EctypeCltTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartClient()) << All();
    table = ectypetest::StartEctype(ectypetest::EctypeRow(1, 26, 1) + ectypetest::EctypeRow(2, 27, 1));
    ASSERT_NE(table, nullptr) << All();
    system.reset(new CGsEctypeClt());
    system->m_pRemoteSender = &sender;
    UseGsEctypeClt(system.get());
    SetEctypeClock(&Now);
    world = GetGameWorld();
    user = world->CreateUser();
    SetUser(user);
  }
  void TearDown() override {
    SetEctypeClock(nullptr);
    UseGsEctypeClt(nullptr);
    system.reset();
    SetUser(nullptr);
    if (user) world->DestroyObject(user, true);
    table->Exit();
    table.reset();
    ClientTest::TearDown();
  }
  // A data update's body.
  static void Body(ev_base::EvMemPacket& p, const std::vector<uint32_t>& words32, const std::vector<uint16_t>& words16) {
    p.BeginWrite();
    for (uint32_t w : words32) p.SerializeValue(w);
    for (uint16_t w : words16) p.SerializeValue(w);
    Received(p);
  }
  // What was written, as the network hands it over: the bytes end there.
  static void Received(ev_base::EvMemPacket& p) {
    const std::string bytes(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
    p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  }

  std::unique_ptr<CGsEctype> table;
  std::unique_ptr<CGsEctypeClt> system;
  Sender sender;
  CGameWorld* world = nullptr;
  CGameUser* user = nullptr;
};

TEST_F(EctypeCltTest, TheQueueKeepsOneEntryPerInstanceUntilItsCountdownEnds) {
  system->OnEnterQueue(26);
  system->OnEnterQueue(26);
  system->OnEnterQueue(27);
  ASSERT_EQ(system->GetQueue().size(), 2u);
  EXPECT_EQ(system->GetQueue()[0].queuedAt, 1000u);
  struct {
    uint32_t ectype;
    int32_t seconds;
    size_t leftAfterOneTick;
  } cases[] = {{26, 0, 1}, {27, 2, 1}};
  // A countdown of 0 ends the entry on the next tick; 2 seconds keep it one tick.
  system->OnReady(26, 0xABCD, 0);
  EXPECT_EQ(system->GetQueue()[0].ready, 1);
  EXPECT_EQ(system->GetQueue()[0].enterValue, 0xABCDu);
  system->OnTimer(ECTYPE_CLT_TIMER);
  ASSERT_EQ(system->GetQueue().size(), cases[0].leftAfterOneTick);
  EXPECT_EQ(system->GetQueue()[0].ectypeId, 27u);
  system->OnReady(27, 5, cases[1].seconds);
  system->OnTimer(ECTYPE_CLT_TIMER);
  EXPECT_EQ(system->GetQueue().size(), cases[1].leftAfterOneTick);
  // Another timer id does nothing.
  system->OnTimer(ECTYPE_CLT_TIMER + 1);
  EXPECT_EQ(system->GetQueue().size(), 1u);
  system->OnTimer(ECTYPE_CLT_TIMER);
  EXPECT_TRUE(system->GetQueue().empty());
  // A ready event for an unknown instance changes nothing.
  system->OnEnterQueue(99);
  system->OnReady(99, 1, 10);
  ASSERT_EQ(system->GetQueue().size(), 1u);
  EXPECT_EQ(system->GetQueue()[0].ready, 0);
}

TEST_F(EctypeCltTest, UpdatesFillMembersAndScoresAndACutBodyKeepsWhatItRead) {
  ev_base::EvMemPacket p(4096, 64);
  // Full: start 500, member 7 (mask bits 0 and 2), name "ann", camp 1.
  p.BeginWrite();
  uint32_t start = 500, id = 7, mask = 5;
  p.SerializeValue(start);
  p.SerializeValue(id);
  p.SerializeValue(mask);
  std::string name = "ann";
  p.SerializeStdString(name);
  uint8_t camp = 1;
  p.SerializeValue(camp);
  uint16_t kills = 4, deaths = 2;
  p.SerializeValue(kills);
  p.SerializeValue(deaths);
  Received(p);
  system->OnUpdateData(true, 1, &p);
  ASSERT_EQ(system->GetMembers().size(), 1u);
  const SEctypeMember& m = system->GetMembers().at(7);
  EXPECT_EQ(m.name, "ann");
  EXPECT_EQ(m.camp, 1);
  EXPECT_EQ(m.values[0], 4);
  EXPECT_EQ(m.values[2], 2);
  EXPECT_EQ(system->GetBattleStart(), 500u);
  // Partial with mask 0: only the scores change.
  Body(p, {30, 40, 7, 0}, {});
  system->OnUpdateData(false, 1, &p);
  EXPECT_EQ(system->GetCampScore(1), 30u);
  EXPECT_EQ(system->GetCampScore(2), 40u);
  EXPECT_EQ(system->GetMembers().at(7).values[0], 4);
  // Partial, mask bit 0, cut before the value: the value stays.
  Body(p, {31, 41, 7, 1}, {});
  system->OnUpdateData(false, 1, &p);
  EXPECT_EQ(system->GetCampScore(1), 31u);
  EXPECT_EQ(system->GetMembers().at(7).values[0], 4);
  // A count that lies reads what is there.
  Body(p, {32, 42, 7, 1}, {9});
  system->OnUpdateData(false, 1000, &p);
  EXPECT_EQ(system->GetMembers().at(7).values[0], 9);
  // A full update with count 0 empties the list; no packet changes nothing.
  Body(p, {600}, {});
  system->OnUpdateData(true, 0, &p);
  EXPECT_TRUE(system->GetMembers().empty());
  system->OnUpdateData(true, 0, nullptr);
  EXPECT_EQ(system->GetBattleStart(), 600u);
}

TEST_F(EctypeCltTest, MembersEnterAndQuitAndTheEndIsKept) {
  system->OnMemberEnter(1, 8, 2, "bob");
  system->OnMemberEnter(6, 9, 1, "cy");
  ASSERT_EQ(system->GetMembers().size(), 2u);
  EXPECT_EQ(system->GetMembers().at(8).camp, 2);
  system->OnMemberQuit(6, 8);
  EXPECT_EQ(system->GetMembers().count(8), 0u);
  system->OnEnd(0, 2);
  EXPECT_TRUE(system->IsEnded());
  EXPECT_EQ(system->GetEndResult(), 2);
}

TEST_F(EctypeCltTest, RequestsGoOutByNameAndTheQuitButtonSendsOnceInTwoSeconds) {
  EXPECT_TRUE(system->SendEnter(5));
  EXPECT_TRUE(system->SendJoinPushItem(6));
  EXPECT_TRUE(system->SendJoinSubmit(26, 1));
  EXPECT_EQ(sender.names, (std::vector<std::string>{"ev_ectype_c2s_enter", "ev_ectype_c2s_join_pushitem",
                                                     "ev_ectype_c2s_join_submit"}));
  sender.names.clear();
  user->SetInstance(26);
  CEctypeUi panel;
  CEctypeUi::s_lastQuitClick = 0;
  struct {
    uint32_t now;
    size_t sent;
  } clicks[] = {{5000, 1}, {5001, 1}, {5002, 1}, {5003, 2}, {5003, 2}, {5006, 3}};
  for (const auto& c : clicks) {
    g_now = c.now;
    panel.OnQuitClick(nullptr, nullptr);
    EXPECT_EQ(sender.names.size(), c.sent) << c.now;
  }
  EXPECT_EQ(sender.names[0], "ev_ectype_c2s_leave");
  g_now = 1000;
}

}  // namespace

}  // namespace ectype_clt_test
