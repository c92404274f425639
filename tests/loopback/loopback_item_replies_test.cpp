// The server's half of the timed item operations: the replies the container's
// timers send to their owner, written by the test server's codec and read
// back by the client's event set with the same names, formats and values.
#include <gtest/gtest.h>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "loopback_test_support.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "support/loopback/loopback_events.h"

namespace {

using ev_base::EvMemPacket;

struct SSent {
  const EvEvent* ev;
  std::vector<uintptr_t> words;
};
std::vector<SSent> g_sent;
void Record(CGameCreature*, const EvEvent* ev, int count, const EvArg* args) {
  SSent s{ev, {}};
  for (int i = 0; i < count; ++i) s.words.push_back(args[i].m_value);
  g_sent.push_back(s);
}

class ItemRepliesTest : public nettest::NetLogTest {
 protected:
  void SetUp() override {
    NetLogTest::SetUp();
    g_sent.clear();
    SetItemReplySender(&Record);
  }
  void TearDown() override {
    SetItemReplySender(nullptr);
    NetLogTest::TearDown();
  }
};

TEST_F(ItemRepliesTest, TimerRepliesTravelThroughTheServersCodecIntoTheClientsSet) {
  CItemContainer bag(nullptr);
  // Pending operations whose items are gone: each finishes with a failed result.
  bag.GetPending().identify[0] = 11;
  bag.GetPending().smithing[0] = 12;
  bag.GetPending().makeStoneKind = 3;
  for (int timer : {CItemContainer::TIMER_IDENTIFY, CItemContainer::TIMER_SMITHING, CItemContainer::TIMER_MAKE_STONE})
    bag.OnTimer(timer);
  bag.Destroy();
  // And the values a success carries.
  const EvArg made[] = {EvArg('b', true), EvArg('d', 901u)};
  SendItemReply(nullptr, &g_evSevSoulMakeStoneResult, 2, made);
  ASSERT_EQ(g_sent.size(), 4u);
  EXPECT_STREQ(g_sent[0].ev->GetName(), "sev_item_identify_result");
  EXPECT_STREQ(g_sent[1].ev->GetName(), "sev_item_smithing_result");
  EXPECT_STREQ(g_sent[2].ev->GetName(), "sev_soul_makestone_result");

  LoopbackEventList list;
  ASSERT_TRUE(list.LoadFile(LOOPBACK_EVENT_LIST));
  EvEventSet* set = GetServerClientEventSet();
  if (!set->IsSorted()) set->Sort();
  for (const SSent& sent : g_sent) {
    const LoopbackEventDef* def = list.Find(sent.ev->GetName());
    ASSERT_NE(def, nullptr) << sent.ev->GetName();
    EXPECT_EQ(def->format, sent.ev->GetFormat()) << def->name;
    EXPECT_EQ(def->flags, sent.ev->GetFlags()) << def->name;
    std::vector<LoopbackArg> args;
    for (size_t i = 0; i < sent.words.size(); ++i)
      args.push_back(LoopbackArg::Int(def->format[i], static_cast<int64_t>(sent.words[i])));
    EvMemPacket p(256, 64);
    p.BeginWrite();
    ASSERT_TRUE(list.Write(p, def->name, args)) << def->name;
    p.BeginRead();
    EvQueuedEvent* record = EvEvent::ReadFromPacket(&p, set);
    ASSERT_NE(record, nullptr) << def->name;
    uintptr_t words[EvArg::MAX_ARG] = {};
    const EvEvent* read = nullptr;
    ASSERT_TRUE(EvEvent::GetEventArgs(record, words, &read));
    EXPECT_EQ(read, sent.ev) << def->name;
    for (size_t i = 0; i < sent.words.size(); ++i) EXPECT_EQ(words[i], sent.words[i]) << def->name << " " << i;
    EvEvent::FreeQueued(record);
  }
  EXPECT_EQ(g_sent[0].words, std::vector<uintptr_t>{0});
  EXPECT_EQ(g_sent[2].words, (std::vector<uintptr_t>{0, 0}));
  EXPECT_EQ(g_sent[3].words, (std::vector<uintptr_t>{1, 901}));
}

}  // namespace
