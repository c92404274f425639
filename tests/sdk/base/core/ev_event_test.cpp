#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_engine.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_object.h"
#include "base/core/ev_process.h"
#include "base/core/ev_var.h"
#include "sdk/base/ev_event_test_support.h"

using ev_base::EvEventBroadcast;
using ev_base::EvMemPacket;
using ev_base::EvObject;
using evtest::EventFixture;
using evtest::InChild;
using evtest::Thrown;

namespace {

// ---- definitions used below ----
EvEvent evLayoutCccmd("EvtLayoutCccmd", "cccmd", ED_CLIENT_TO_SERVER);
EvEvent evLayoutDdc("EvtLayoutDdc", "ddciibbb", ED_LOCAL);
EvEvent evLayoutIwbs("EvtLayoutIwbs", "iwbs", ED_LOCAL);
EvEvent evLayoutNone("EvtLayoutNone", nullptr, ED_LOCAL);
EvEvent evPacketFlag1("EvtPacketFlag1", "m", ED_LOCAL_PACKET);
EvEvent evPacketC2S("EvtPacketC2S", "m", ED_CLIENT_TO_SERVER);
EvEvent evPacketS2C("EvtPacketS2C", "m", ED_SERVER_TO_CLIENT);
EvEvent evTwinA("EvtTwin", "ii", ED_LOCAL);
EvEvent evTwinB("EvtTwin", "ii", ED_LOCAL);
EvEvent evKeyCommand("EvtKey", "", ED_KEY_COMMAND);

EvEvent evPing("EvtPing", "", ED_LOCAL);
EvEvent evPong("EvtPong", "", ED_LOCAL);
EvEvent evValues("EvtValues", "ifbcwp", ED_LOCAL);
EvEvent evWide("EvtWide", "IVvsSdc", ED_LOCAL);
EvEvent evPacketArg("EvtPacketArg", "mi", ED_LOCAL_PACKET);
EvEvent evUnhandled("EvtUnhandled", "", ED_LOCAL);
EvEvent evNews("EvtNews", "ii", ED_LOCAL);
EvEvent evNewsMany("EvtNewsMany", "iii", ED_LOCAL);
EvEvent evQuiet("EvtQuiet", "", ED_LOCAL);

// What the receivers saw, in order.
std::vector<std::string> g_seen;

class EvtReceiver : public EvObject {
  EV_OBJECT_DECLARE(EvtReceiver)

 public:
  explicit EvtReceiver(const char* name = "r") : m_name(name) {}
  ~EvtReceiver() override { g_seen.push_back(m_name + ":gone"); }

  void OnPing() {
    g_seen.push_back(m_name + ":ping");
    if (m_budget > 0) {
      --m_budget;
      PostEventAfterMs0(&evPing, 0);
    }
  }
  void OnPong() {
    g_seen.push_back(m_name + ":pong");
    // A zero delay posted from a handler is still delivered in this service.
    if (m_repost) PostEventAfterMs0(&evPing, 0);
  }
  void OnValues(int32_t i, float f, bool b, int32_t c, uint32_t w, void* p) {
    m_i = i;
    m_f = f;
    m_b = b;
    m_c = c;
    m_w = w;
    m_p = p;
    g_seen.push_back(m_name + ":values");
  }
  void OnWide(const int64_t* big, const uint32_t* pair, const float* vec, const char* shortText,
              const char* longText, int32_t d, int32_t c) {
    m_big = *big;
    m_pair[0] = pair[0];
    m_pair[1] = pair[1];
    memcpy(m_vec, vec, sizeof m_vec);
    m_short = shortText;
    m_long = longText;
    m_d = d;
    m_c = c;
  }
  void OnPacketArg(EvMemPacket* packet, int32_t i) {
    m_packetPos = packet->GetBytePosition();
    packet->BeginRead();
    uint8_t bytes[3] = {0, 0, 0};
    m_packetRead = packet->ReadBytes(bytes, 3);
    m_packetBytes.assign(bytes, bytes + 3);
    m_i = i;
  }
  void OnNews(int32_t a, int32_t b) {
    g_seen.push_back(m_name + ":news " + std::to_string(a) + "," + std::to_string(b));
    if (m_killSelfOnNews) delete this;
    else if (m_victim) {
      EvtReceiver* victim = m_victim;
      m_victim = nullptr;
      delete victim;
    } else if (m_subscribeOnNews) {
      m_subscribeOnNews = false;
      EvEventBroadcast::GetGlobal()->Subscribe(&evNews, m_subscribeOnNews_target, EV_HANDLER(&EvtReceiver::OnNews));
    }
  }

  std::string m_name;
  bool m_repost = false;
  int m_budget = 0;
  bool m_killSelfOnNews = false;
  bool m_subscribeOnNews = false;
  EvtReceiver* m_subscribeOnNews_target = nullptr;
  EvtReceiver* m_victim = nullptr;
  int32_t m_i = 0;
  float m_f = 0;
  bool m_b = false;
  int32_t m_c = 0;
  uint32_t m_w = 0;
  void* m_p = nullptr;
  int64_t m_big = 0;
  uint32_t m_pair[2] = {9, 9};
  float m_vec[3] = {9, 9, 9};
  std::string m_short;
  std::string m_long;
  int32_t m_d = 0;
  int m_packetPos = -1;
  bool m_packetRead = false;
  std::vector<uint8_t> m_packetBytes;
};

const EvClassHandlerEntry s_receiverHandlers[] = {
    {&evPing, EV_HANDLER(&EvtReceiver::OnPing)},
    {&evPong, EV_HANDLER(&EvtReceiver::OnPong)},
    {&evValues, EV_HANDLER(&EvtReceiver::OnValues)},
    {&evWide, EV_HANDLER(&EvtReceiver::OnWide)},
    {&evPacketArg, EV_HANDLER(&EvtReceiver::OnPacketArg)},
    {&evNews, EV_HANDLER(&EvtReceiver::OnNews)},
    {nullptr, EvEventHandler()},
};
EV_OBJECT_IMPLEMENT(EvtReceiver, ev_base::EvObject, 0, s_receiverHandlers)

std::vector<std::pair<uintptr_t, uintptr_t>> g_functionCalls;
void FunctionListener(uintptr_t a, uintptr_t b) { g_functionCalls.push_back({a, b}); }

}  // namespace

// ---- definitions and formats ------------------------------------------------------

struct LayoutCase {
  const EvEvent* ev;
  std::vector<int> offsets;
  int blockSize;
};

TEST(EventDefinition, LaysOutArgumentsPacked) {
  const LayoutCase cases[] = {
      {&evLayoutCccmd, {0, 1, 2, 3, 7}, 11},
      {&evLayoutDdc, {0, 4, 8, 9, 13, 17, 18, 19}, 20},
      {&evLayoutIwbs, {0, 4, 6, 7}, 135},
      {&evLayoutNone, {}, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.ev->GetName());
    ASSERT_GE(c.ev->GetIndex(), 0);
    EXPECT_EQ(c.ev->GetArgCount(), static_cast<int>(c.offsets.size()));
    EXPECT_EQ(c.ev->GetArgBlockSize(), c.blockSize);
    for (size_t i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(c.ev->GetArgOffset(static_cast<int>(i)), c.offsets[i]);
  }
  EXPECT_STREQ(evLayoutNone.GetFormat(), "");
  EXPECT_TRUE(evLayoutCccmd.HasMemPacket());
  EXPECT_FALSE(evLayoutCccmd.HasObject());
  EXPECT_EQ(EvEvent::GetByIndex(evLayoutDdc.GetIndex()), &evLayoutDdc);
}

TEST(EventDefinition, PacketLetterNeedsNetworkOrPacketFlag) {
  EXPECT_GE(evPacketFlag1.GetIndex(), 0);
  EXPECT_GE(evPacketC2S.GetIndex(), 0);
  EXPECT_GE(evPacketS2C.GetIndex(), 0);
}

struct RefusedCase {
  const char* name;
  const char* format;
  uint32_t flags;
  const char* message;
};

TEST(EventDefinition, RefusesBadFormatsWithTheirMessage) {
  if (evtest::RanInAFreshProcess()) return;
  const RefusedCase cases[] = {
      {"EvtBadM", "m", ED_LOCAL, "事件 'EvtBadM' 参数错误，本地事件不允许使用指针('m')参数 ('m')."},
      {"EvtBadMO", "imo", ED_CLIENT_TO_SERVER, "事件 'EvtBadMO' 参数错误，内存包参数和对象参数冲突 ('imo')."},
      {"EvtBadOM", "om", ED_CLIENT_TO_SERVER, "事件 'EvtBadOM' 参数错误，内存包参数和对象参数冲突 ('om')."},
      {"EvtBadSS", "SiS", ED_LOCAL, "事件 'EvtBadSS' 参数错误，一个事件只允许有一个不定长字符串 ('SiS')."},
      {"EvtBadMM", "mm", ED_SERVER_TO_CLIENT, "事件 'EvtBadMM' 参数错误，一个事件只允许有一个内存包 ('mm')."},
      {"EvtBadOO", "oo", ED_SERVER_TO_CLIENT, "事件 'EvtBadOO' 参数错误，一个事件只允许有一个物件对象 ('oo')."},
      {"EvtBadO", "o", ED_LOCAL_PACKET, "事件 'EvtBadO' 参数错误，本地事件不允许使用对象('o')参数 ('o')."},
      {"EvtBadP", "ip", ED_BOTH_WAYS, "事件 'EvtBadP' 参数错误，网络事件不允许使用指针('p')参数 ('ip')."},
      {"EvtBadLetter", "iz", ED_LOCAL, "事件 'EvtBadLetter' 的参数格式字符串 'iz' 错误."},
      {"EvtTwin", "id", ED_LOCAL, "事件 'EvtTwin' 重定义，名字相同但是格式字符串不同 ('id'!='ii')."},
  };
  int count = EvEvent::GetCount();
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EvEvent ev(c.name, c.format, c.flags);
    EXPECT_EQ(ev.GetIndex(), -1);
    EXPECT_TRUE(EvEvent::HasDefinitionError());
    EXPECT_STREQ(EvEvent::GetDefinitionError(), c.message);
    EXPECT_EQ(EvEvent::GetCount(), count);
    EXPECT_EQ(EvEvent::Find(c.name) == &ev, false);
  }
}

TEST(EventDefinition, SameNameAndFormatShareOneEntry) {
  EXPECT_GE(evTwinA.GetIndex(), 0);
  EXPECT_EQ(evTwinA.GetIndex(), evTwinB.GetIndex());
  EXPECT_EQ(EvEvent::Find("EvtTwin"), &evTwinA);
  EXPECT_EQ(EvEvent::GetByIndex(evTwinB.GetIndex()), &evTwinA);
}

TEST(EventDefinition, FindsKeyCommandsOnlyWithTheirFlag) {
  EXPECT_EQ(EvEvent::FindKeyCommand("EvtKey"), &evKeyCommand);
  EXPECT_EQ(EvEvent::FindKeyCommand("EvtPing"), nullptr);
  EXPECT_EQ(EvEvent::Find("EvtNoSuchEvent"), nullptr);
}

// The base runtime's own definitions: all local and in no event set.
TEST(EventDefinition, TheBaseRuntimesOwnEvents) {
  struct Case {
    const char* name;
    const EvEvent* definition;
    const char* format;
  } cases[] = {
      {"<immediateremove>", &g_evImmediateRemove, ""}, {"remove", &g_evRemove, ""},
      {"EngineTickBegin", &g_evEngineTickBegin, ""},  {"EngineTickEnd", &g_evEngineTickEnd, ""},
      {"VarModified", &g_evVarModified, "p"},         {"ProcTimerStart", &g_evProcTimerStart, "dd"},
      {"ProcTimerTick", &g_evProcTimerTick, "ddd"},   {"ProcTimerEnd", &g_evProcTimerEnd, "dd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvEvent::Find(c.name), c.definition) << c.name;
    EXPECT_STREQ(c.definition->GetFormat(), c.format) << c.name;
    EXPECT_EQ(c.definition->GetFlags(), 0u) << c.name;
    EXPECT_EQ(c.definition->GetEventSet(), nullptr) << c.name;
    EXPECT_EQ(c.definition->GetArgCount(), static_cast<int>(strlen(c.format))) << c.name;
    EXPECT_EQ(EvEvent::GetByIndex(c.definition->GetIndex()), c.definition) << c.name;
  }
}

TEST(EventDefinition, TableTakesAtMost2047) {
  if (evtest::RanInAFreshProcess()) return;
  std::string result = InChild([] {
    std::string out;
    static std::vector<std::string> names;
    names.reserve(EV_EVENT_MAX_EVENTS);
    while (EvEvent::GetCount() < EV_EVENT_MAX_EVENTS - 2) {
      names.push_back("EvtFill" + std::to_string(names.size()));
      new EvEvent(names.back().c_str(), "i", ED_LOCAL);
    }
    EvEvent* last = new EvEvent("EvtFillLast", "i", ED_LOCAL);
    out += std::to_string(last->GetIndex()) + " " + std::to_string(EvEvent::GetCount()) + ";";
    EvEvent* over = new EvEvent("EvtFillOver", "i", ED_LOCAL);
    out += std::to_string(over->GetIndex()) + " " + std::to_string(EvEvent::GetCount()) + ";";
    out += EvEvent::GetDefinitionError();
    return out;
  });
  EXPECT_EQ(result, "2046 2047;-1 2047;事件类型过多 (s_iCntEventDefs >= (EV_EVENT_MAX_EVENTS-1))");
}

TEST(EventDefinition, AssertionsOfDefinitionsAndLookups) {
  if (evtest::RanInAFreshProcess()) return;
  std::string text = Thrown([] { EvEvent ev("EvtNine", "iiiiiiiii", ED_LOCAL); });
  EXPECT_NE(text.find("Line: 310 \nAssert: iNumArgs <= EvArg::MAX_ARG\n"), std::string::npos) << text;
  text = Thrown([] { EvEvent ev(nullptr, "i", ED_LOCAL); });
  EXPECT_NE(text.find("Line: 290 \nAssert: vszName\n"), std::string::npos) << text;
  text = Thrown([] { EvEvent::Find(nullptr); });
  EXPECT_NE(text.find("Line: 491 \nAssert: vszName\n"), std::string::npos) << text;
  text = Thrown([] { evLayoutCccmd.GetArgOffset(8); });
  EXPECT_EQ(text, "File: 'sdk/base/core/ev_event.h' Line: 172 \nAssert: (arg>=0) && (arg<EvArg::MAX_ARG)\n");
  text = Thrown([] { evLayoutCccmd.GetArgOffset(-1); });
  EXPECT_NE(text.find("Line: 172"), std::string::npos) << text;
}

TEST(EventDelay, SecondsBecomeMillisecondsRoundingHalvesToEven) {
  const std::pair<float, int> cases[] = {{0.25f, 250}, {0.0005f, 0}, {0.0015f, 2}, {0.0025f, 2},
                                         {2.5f, 2500}, {-0.0015f, -2}, {0.0f, 0},
                                         // Past the int range: the longest delays; no number: none.
                                         {1e12f, INT32_MAX}, {-1e12f, INT32_MIN}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(EvSecondsToMs(c.first), c.second) << c.first;
}

// ---- start-up -----------------------------------------------------------------------

class EventSystemTest : public EventFixture {};

TEST_F(EventSystemTest, DefinitionsAfterStartupAreRefused) {
  std::string text = Thrown([] { EvEvent ev("EvtLate", "i", ED_LOCAL); });
  EXPECT_NE(text.find("Line: 291 \nAssert: !EvEvent::bInitialized\n"), std::string::npos) << text;
}

TEST_F(EventSystemTest, StartingTwiceWarnsAndEmptiesTheQueue) {
  EvtReceiver* r = new EvtReceiver();
  ASSERT_TRUE(r->PostEventAfterMs0(&evPing, 10));
  EXPECT_EQ(EvEvent::GetPendingCount(), 1);
  EvEvent::StartupEventSystem();
  EXPECT_TRUE(Logged("...already startup\n")) << AllLines();
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
  EXPECT_TRUE(EvEvent::bInitialized);
  delete r;
}

// ---- immediate dispatch ---------------------------------------------------------------

TEST_F(EventSystemTest, ProcessEventRunsTheClassHandlerWithEachValue) {
  g_seen.clear();
  EvtReceiver r("a");
  int marker = 0;
  EXPECT_TRUE(r.ProcessEvent6(&evValues, EvArg('i', -7), EvArg('f', 2.5f), EvArg('b', true), EvArg('c', -3),
                              EvArg('w', 0xBEEF), EvArg('p', &marker)));
  EXPECT_EQ(r.m_i, -7);
  EXPECT_EQ(r.m_f, 2.5f);
  EXPECT_TRUE(r.m_b);
  EXPECT_EQ(static_cast<int8_t>(r.m_c), -3);
  EXPECT_EQ(r.m_w, 0xBEEFu);
  EXPECT_EQ(r.m_p, &marker);
  EXPECT_TRUE(m_lines.empty()) << AllLines();
  // No handler for the event: false.
  EXPECT_FALSE(r.ProcessEvent0(&evUnhandled));
}

TEST_F(EventSystemTest, MismatchedArgumentsAreReportedNotRefused) {
  EvtReceiver r;
  EXPECT_TRUE(r.ProcessEvent2(&evValues, EvArg('i', 5), EvArg('i', 6)));
  EXPECT_EQ(r.m_i, 5);
  EXPECT_TRUE(Logged("EvEvent::CopyArgs : 事件 'EvtValues' 的参数个数错误。\n")) << AllLines();
  EXPECT_TRUE(Logged("EvEvent::CopyArgs : 事件 'EvtValues' 第 1 个参数类型 'i' 错误，应该为 'f'。\n")) << AllLines();
}

TEST_F(EventSystemTest, DispatchChecksItsPreconditions) {
  EvtReceiver r;
  std::string text = Thrown([&] { r.ProcessEvent0(nullptr); });
  EXPECT_NE(text.find("Line: 527 \nAssert: ev\n"), std::string::npos) << text;
  EvEvent::ShutdownEventSystem();
  text = Thrown([&] { r.ProcessEvent0(&evPing); });
  EvEvent::StartupEventSystem();
  EXPECT_NE(text.find("Line: 528 \nAssert: EvEvent::bInitialized\n"), std::string::npos) << text;
}

// ---- removal --------------------------------------------------------------------------

TEST_F(EventSystemTest, RemoveDeletesAtTheNextServiceAndDropsOtherQueuedEvents) {
  g_seen.clear();
  int live = EvObject::GetLiveCount();
  EvtReceiver* r = new EvtReceiver("x");
  ASSERT_TRUE(r->PostEventAfterMs0(&evPing, 0));
  EXPECT_TRUE(r->ProcessEvent0(&g_evRemove));
  EXPECT_EQ(EvObject::GetLiveCount(), live + 1);
  EXPECT_TRUE(g_seen.empty());
  // The ping was queued first, so it still arrives before the removal.
  ASSERT_TRUE(r->PostEventAfterMs0(&evPong, 5));
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"x:ping", "x:gone"}));
  EXPECT_EQ(EvObject::GetLiveCount(), live);
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
  SetNow(1001, 0);
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen.size(), 2u);
}

// ---- the delayed queue ----------------------------------------------------------------

TEST_F(EventSystemTest, DelayedEventsFireAtTheirTickInDueThenPostingOrder) {
  g_seen.clear();
  SetNow(100, 900);
  EvtReceiver a("a"), b("b"), c("c");
  ASSERT_TRUE(a.PostEventAfterMs0(&evPing, 100));
  ASSERT_TRUE(b.PostEventAfterMs0(&evPing, 100));
  ASSERT_TRUE(c.PostEventAfterMs0(&evPing, 50));
  ASSERT_EQ(EvEvent::GetPendingCount(), 3);
  EXPECT_EQ(EvEvent::GetPending(0)->pObject, &c);
  EXPECT_EQ(EvEvent::GetPending(0)->dueSeconds, 100);
  EXPECT_EQ(EvEvent::GetPending(0)->dueMilliseconds, 950);
  EXPECT_EQ(EvEvent::GetPending(1)->dueSeconds, 101);
  EXPECT_EQ(EvEvent::GetPending(1)->dueMilliseconds, 0);

  SetNow(100, 949);
  EvEvent::ServiceEvents();
  EXPECT_TRUE(g_seen.empty());
  SetNow(100, 950);
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"c:ping"}));
  SetNow(101, 0);
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"c:ping", "a:ping", "b:ping"}));
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
}

TEST_F(EventSystemTest, DelaysAtTheIntLimitsStayFarAheadOrLongPast) {
  g_seen.clear();
  SetNow(100, 900);
  EvtReceiver a("a"), b("b"), c("c");
  ASSERT_TRUE(a.PostEventAfterMs0(&evPing, INT32_MAX));
  ASSERT_TRUE(b.PostEventAfterSec0(&evPing, 1e30f));
  ASSERT_TRUE(c.PostEventAfterMs0(&evPing, INT32_MIN));
  ASSERT_EQ(EvEvent::GetPendingCount(), 3);
  EXPECT_EQ(EvEvent::GetPending(0)->pObject, &c);
  EXPECT_EQ(EvEvent::GetPending(1)->pObject, &a);
  EXPECT_EQ(EvEvent::GetPending(1)->dueSeconds, 100 + 2147484);
  EXPECT_EQ(EvEvent::GetPending(1)->dueMilliseconds, 547);
  EXPECT_EQ(EvEvent::GetPending(2)->pObject, &b);
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"c:ping"})) << "the far ones wait";
  EXPECT_EQ(EvEvent::GetPendingCount(), 2);
  SetNow(100 + 2147484, 546);
  EvEvent::ServiceEvents();
  EXPECT_EQ(EvEvent::GetPendingCount(), 2);
  SetNow(100 + 2147484, 547);
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"c:ping", "a:ping", "b:ping"}));

  // Near the clock's last second the due time stops at its end.
  SetNow(INT32_MAX - 10, 0);
  ASSERT_TRUE(a.PostEventAfterMs0(&evPing, INT32_MAX));
  EXPECT_EQ(EvEvent::GetPending(0)->dueSeconds, INT32_MAX);
  EXPECT_EQ(EvEvent::GetPending(0)->dueMilliseconds, 999);
  EvEvent::ServiceEvents();
  EXPECT_EQ(EvEvent::GetPendingCount(), 1);
  EvEvent::CancelQueued(&a, nullptr);
}

TEST_F(EventSystemTest, SecondsDelaysAndNegativeDelays) {
  SetNow(50, 800);
  EvtReceiver r;
  ASSERT_TRUE(r.PostEventAfterSec0(&evPing, 0.25f));
  ASSERT_TRUE(r.PostEventAfterMs0(&evPing, -5000));
  ASSERT_EQ(EvEvent::GetPendingCount(), 2);
  // The negative one sorts first and is due at once.
  EXPECT_EQ(EvEvent::GetPending(0)->dueSeconds, 46);
  EXPECT_EQ(EvEvent::GetPending(1)->dueSeconds, 51);
  EXPECT_EQ(EvEvent::GetPending(1)->dueMilliseconds, 50);
  g_seen.clear();
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(EvEvent::GetPendingCount(), 1);
}

TEST_F(EventSystemTest, ZeroDelayPostedByAHandlerArrivesInTheSameService) {
  g_seen.clear();
  EvtReceiver r("r");
  r.m_repost = true;
  ASSERT_TRUE(r.PostEventAfterMs0(&evPong, 0));
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"r:pong", "r:ping"}));
}

TEST_F(EventSystemTest, PostingWithoutAHandlerQueuesNothing) {
  EvtReceiver r;
  EXPECT_FALSE(r.PostEventAfterMs0(&evUnhandled, 0));
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
  // No listeners: the broadcast answers true and queues nothing.
  EXPECT_TRUE(EvEventBroadcast::GetGlobal()->PostEventAfterMs0(&evQuiet, 0));
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
}

TEST_F(EventSystemTest, PostingBeforeStartupFails) {
  EvtReceiver r;
  EvEvent::ShutdownEventSystem();
  EXPECT_FALSE(r.PostEventAfterMs0(&evPing, 0));
  EXPECT_FALSE(EvEventBroadcast::GetGlobal()->PostEventAfterMs0(&evPing, 0));
  EvEvent::StartupEventSystem();
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
}

TEST_F(EventSystemTest, CancelEventRemovesOnlyThatDefinition) {
  g_seen.clear();
  EvtReceiver a("a"), b("b");
  ASSERT_TRUE(a.PostEventAfterMs0(&evPing, 0));
  ASSERT_TRUE(a.PostEventAfterMs0(&evPong, 0));
  ASSERT_TRUE(b.PostEventAfterMs0(&evPing, 0));
  a.CancelEvent(&evPing);
  EXPECT_EQ(EvEvent::GetPendingCount(), 2);
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a:pong", "b:ping"}));
}

TEST_F(EventSystemTest, QueuedArgumentsAreConvertedByTheirLetters) {
  EvtReceiver r;
  int64_t big = 0x123456789ABCDEFLL;
  float vec[3] = {1.5f, -2.0f, 3.25f};
  std::string longText(300, 'q');
  std::string varText = "variable length text";
  ASSERT_TRUE(r.PostEventAfterMs7(&evWide, 0, EvArg('I', &big), EvArg('V', static_cast<const void*>(nullptr)),
                                  EvArg('v', vec), EvArg('s', longText.c_str()), EvArg('S', varText.c_str()),
                                  EvArg('d', -9), EvArg('c', -5)));
  // The record holds its own copies.
  big = 0;
  vec[0] = 0;
  varText = "changed";
  EvEvent::ServiceEvents();
  EXPECT_EQ(r.m_big, 0x123456789ABCDEFLL);
  EXPECT_EQ(r.m_pair[0], 0u);
  EXPECT_EQ(r.m_pair[1], 0u);
  EXPECT_EQ(r.m_vec[0], 1.5f);
  EXPECT_EQ(r.m_vec[2], 3.25f);
  EXPECT_EQ(r.m_short, std::string(127, 'q'));
  EXPECT_EQ(r.m_long, "variable length text");
  EXPECT_EQ(r.m_d, -9);
  // A byte comes back sign-extended.
  EXPECT_EQ(r.m_c, -5);
  EXPECT_TRUE(m_lines.empty()) << AllLines();
}

TEST_F(EventSystemTest, QueuedPacketIsTheRecordsCopyPositionedAfterItsEnd) {
  EvtReceiver r;
  EvMemPacket packet;
  packet.BeginWrite();
  const uint8_t bytes[3] = {7, 8, 9};
  packet.WriteBytes(bytes, 3);
  ASSERT_TRUE(r.PostEventAfterMs2(&evPacketArg, 0, EvArg('m', &packet), EvArg('i', 42)));
  packet.BeginWrite();
  packet.WriteByte(1);
  EvEvent::ServiceEvents();
  EXPECT_EQ(r.m_packetPos, 3);
  EXPECT_TRUE(r.m_packetRead);
  EXPECT_EQ(r.m_packetBytes, (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_EQ(r.m_i, 42);
}

TEST_F(EventSystemTest, FullQueueRefusesTheNewPostAndKeepsThePending) {
  EvtReceiver a("a"), b("b");
  for (int i = 0; i < EV_EVENT_QUEUE_SIZE; ++i) ASSERT_TRUE(a.PostEventAfterMs0(&evPing, i)) << i;
  const EvQueuedEvent* first = EvEvent::GetPending(0);
  const EvQueuedEvent* last = EvEvent::GetPending(EV_EVENT_QUEUE_SIZE - 1);
  EXPECT_FALSE(b.PostEventAfterMs0(&evPing, 0));
  EXPECT_TRUE(Logged("EvEvent::Alloc : 事件队列已满。\n")) << AllLines();
  EXPECT_EQ(EvEvent::GetPendingCount(), EV_EVENT_QUEUE_SIZE);
  EXPECT_EQ(EvEvent::GetPending(0), first);
  EXPECT_EQ(EvEvent::GetPending(EV_EVENT_QUEUE_SIZE - 1), last);
  EXPECT_EQ(first->pObject, &a);
  EXPECT_EQ(last->dueSeconds * 1000 + last->dueMilliseconds, 1000 * 1000 + EV_EVENT_QUEUE_SIZE - 1);
}

TEST_F(EventSystemTest, RecordsGivenBackAndAResetLeaveTheWholeQueueAndTheSameFirstRecord) {
  g_seen.clear();
  EvtReceiver a("a"), b("b");
  ASSERT_TRUE(a.PostEventAfterMs0(&evPing, 0));
  const EvQueuedEvent* firstRecord = EvEvent::GetPending(0);
  ASSERT_TRUE(a.PostEventAfterMs0(&evPing, 0));
  ASSERT_TRUE(a.PostEventAfterMs0(&evPing, 0));
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
  for (int round = 0; round < 2; ++round) {
    // Every record is pending once, whether it came back or was never used.
    std::set<const EvQueuedEvent*> records;
    for (int i = 0; i < EV_EVENT_QUEUE_SIZE; ++i) ASSERT_TRUE(a.PostEventAfterMs0(&evPing, i)) << round << " " << i;
    for (int i = 0; i < EV_EVENT_QUEUE_SIZE; ++i) records.insert(EvEvent::GetPending(i));
    EXPECT_EQ(records.size(), static_cast<size_t>(EV_EVENT_QUEUE_SIZE)) << round;
    EXPECT_FALSE(b.PostEventAfterMs0(&evPing, 0)) << round;
    EvEvent::ResetQueue();
    EXPECT_EQ(EvEvent::GetPendingCount(), 0) << round;
    // After a reset the first record goes out first again, cleared.
    ASSERT_TRUE(b.PostEventAfterMs0(&evPong, 5)) << round;
    const EvQueuedEvent* again = EvEvent::GetPending(0);
    EXPECT_EQ(again, firstRecord) << round;
    EXPECT_EQ(again->pObject, &b) << round;
    EXPECT_EQ(again->pEventDef, &evPong) << round;
    EXPECT_FALSE(again->bBroadcast || again->bRemote || again->bReceived) << round;
    EXPECT_EQ(again->pText, nullptr) << round;
    EXPECT_EQ(again->pPacket, nullptr) << round;
    EvEvent::ResetQueue();
  }
}

TEST_F(EventSystemTest, ManyDeliveriesInOneServiceAreReported) {
  g_seen.clear();
  EvtReceiver r("r");
  // Each ping posts the next one: 4200 deliveries in one call.
  r.m_budget = 4199;
  ASSERT_TRUE(r.PostEventAfterMs0(&evPing, 0));
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen.size(), 4200u);
  int overflow = 0;
  for (const std::string& line : m_lines) overflow += line == "Event overflow.  Possible infinite loop in script.\n";
  EXPECT_EQ(overflow, 4200 - 4096);
}

// ---- destruction ----------------------------------------------------------------------

TEST_F(EventSystemTest, DestroyingAnObjectCancelsItsEventsAndSubscriptions) {
  EvEventBroadcast* broadcast = EvEventBroadcast::GetGlobal();
  int used = broadcast->GetPoolUsed();
  g_seen.clear();
  EvtReceiver* doomed = new EvtReceiver("d");
  EvtReceiver keeper("k");
  ASSERT_TRUE(doomed->PostEventAfterMs0(&evPing, 10));
  ASSERT_TRUE(keeper.PostEventAfterMs0(&evPing, 20));
  broadcast->Subscribe(&evNews, doomed, EV_HANDLER(&EvtReceiver::OnNews));
  broadcast->Subscribe(&evNews, &keeper, EV_HANDLER(&EvtReceiver::OnNews));
  EXPECT_EQ(broadcast->GetPoolUsed(), used + 2);
  delete doomed;
  EXPECT_EQ(EvEvent::GetPendingCount(), 1);
  EXPECT_EQ(broadcast->GetPoolUsed(), used + 1);
  g_seen.clear();
  EXPECT_TRUE(broadcast->BroadcastEvent2(&evNews, EvArg('i', 1), EvArg('i', 2)));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"k:news 1,2"}));
  SetNow(1001, 0);
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen.back(), "k:ping");
}

// ---- the broadcast --------------------------------------------------------------------

TEST_F(EventSystemTest, ListenersRunInSubscriptionOrderFunctionsGetTwoWords) {
  EvEventBroadcast* broadcast = EvEventBroadcast::GetGlobal();
  g_seen.clear();
  g_functionCalls.clear();
  EvtReceiver a("a"), b("b");
  broadcast->Subscribe(&evNews, &b, EV_HANDLER(&EvtReceiver::OnNews));
  broadcast->SubscribeFunction(&evNews, &FunctionListener);
  broadcast->Subscribe(&evNews, &a, EV_HANDLER(&EvtReceiver::OnNews));
  EXPECT_TRUE(broadcast->BroadcastEvent2(&evNews, EvArg('i', 3), EvArg('i', -4)));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"b:news 3,-4", "a:news 3,-4"}));
  ASSERT_EQ(g_functionCalls.size(), 1u);
  EXPECT_EQ(g_functionCalls[0].first, 3u);
  EXPECT_EQ(EvWordToInt(g_functionCalls[0].second), -4);
}

TEST_F(EventSystemTest, FunctionListenerOfAWiderEventIsWarnedNotCalled) {
  EvEventBroadcast* broadcast = EvEventBroadcast::GetGlobal();
  g_functionCalls.clear();
  broadcast->SubscribeFunction(&evNewsMany, &FunctionListener);
  EXPECT_TRUE(broadcast->BroadcastEvent3(&evNewsMany, EvArg('i', 1), EvArg('i', 2), EvArg('i', 3)));
  EXPECT_TRUE(g_functionCalls.empty());
  EXPECT_TRUE(Logged("Invalid formatspec on event 'EvtNewsMany'")) << AllLines();
}

TEST_F(EventSystemTest, ListenerAddedDuringTheWalkHearsTheSameBroadcast) {
  EvEventBroadcast* broadcast = EvEventBroadcast::GetGlobal();
  g_seen.clear();
  EvtReceiver a("a"), late("late");
  a.m_subscribeOnNews = true;
  a.m_subscribeOnNews_target = &late;
  broadcast->Subscribe(&evNews, &a, EV_HANDLER(&EvtReceiver::OnNews));
  broadcast->BroadcastEvent2(&evNews, EvArg('i', 1), EvArg('i', 1));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a:news 1,1", "late:news 1,1"}));
}

TEST_F(EventSystemTest, ListenerDestroyingItselfEndsTheBroadcast) {
  EvEventBroadcast* broadcast = EvEventBroadcast::GetGlobal();
  g_seen.clear();
  EvtReceiver a("a"), c("c");
  EvtReceiver* b = new EvtReceiver("b");
  b->m_killSelfOnNews = true;
  broadcast->Subscribe(&evNews, &a, EV_HANDLER(&EvtReceiver::OnNews));
  broadcast->Subscribe(&evNews, b, EV_HANDLER(&EvtReceiver::OnNews));
  broadcast->Subscribe(&evNews, &c, EV_HANDLER(&EvtReceiver::OnNews));
  EXPECT_TRUE(broadcast->BroadcastEvent2(&evNews, EvArg('i', 0), EvArg('i', 0)));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a:news 0,0", "b:news 0,0", "b:gone"}));
  g_seen.clear();
  broadcast->BroadcastEvent2(&evNews, EvArg('i', 1), EvArg('i', 1));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a:news 1,1", "c:news 1,1"}));
}

TEST_F(EventSystemTest, LaterListenerDestroyedDuringTheWalkIsSkipped) {
  EvEventBroadcast* broadcast = EvEventBroadcast::GetGlobal();
  g_seen.clear();
  EvtReceiver a("a"), c("c");
  EvtReceiver* b = new EvtReceiver("b");
  a.m_victim = b;
  broadcast->Subscribe(&evNews, &a, EV_HANDLER(&EvtReceiver::OnNews));
  broadcast->Subscribe(&evNews, b, EV_HANDLER(&EvtReceiver::OnNews));
  broadcast->Subscribe(&evNews, &c, EV_HANDLER(&EvtReceiver::OnNews));
  broadcast->BroadcastEvent2(&evNews, EvArg('i', 5), EvArg('i', 5));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a:news 5,5", "b:gone", "c:news 5,5"}));
}

// A broadcast has no listeners for an event exactly when broadcasting it
// returns true, reaches no one and logs nothing: before anyone subscribed,
// with a handler or a function on the chain, after they left (a destroyed
// subscriber, a cleared broadcast), on a broadcast not made ready, and with
// the event system stopped (the broadcast's own check still runs then).
TEST_F(EventSystemTest, NoListenersIsSaidExactlyWhenABroadcastWouldReachNoOneAndSayNothing) {
  g_seen.clear();
  g_functionCalls.clear();
  struct Case {
    const char* what;
    std::function<void(EvEventBroadcast&)> before;
    bool initialised;
  };
  std::unique_ptr<EvtReceiver> leaving;
  EvtReceiver staying("s");
  const Case cases[] = {
      {"no one subscribed", [](EvEventBroadcast&) {}, true},
      {"a handler", [&](EvEventBroadcast& b) { b.Subscribe(&evNews, &staying, EV_HANDLER(&EvtReceiver::OnNews)); },
       true},
      {"a function", [](EvEventBroadcast& b) { b.SubscribeFunction(&evNews, &FunctionListener); }, true},
      {"a subscriber destroyed",
       [&](EvEventBroadcast& b) {
         leaving.reset(new EvtReceiver("l"));
         b.Subscribe(&evNews, leaving.get(), EV_HANDLER(&EvtReceiver::OnNews));
         leaving.reset();
       },
       true},
      {"subscribed on another event",
       [&](EvEventBroadcast& b) { b.Subscribe(&evPing, &staying, EV_HANDLER(&EvtReceiver::OnPing)); }, true},
      {"cleared after a subscription",
       [&](EvEventBroadcast& b) {
         b.Subscribe(&evNews, &staying, EV_HANDLER(&EvtReceiver::OnNews));
         b.Clear();
         b.Init();
       },
       true},
      {"never made ready", [](EvEventBroadcast&) {}, false},
  };
  for (const Case& c : cases) {
    EvEventBroadcast local;
    if (c.initialised) local.Init();
    c.before(local);
    g_seen.clear();
    g_functionCalls.clear();
    m_lines.clear();
    const bool none = local.HasNoListeners(&evNews);
    const bool returned = local.BroadcastEvent2(&evNews, EvArg('i', 1), EvArg('i', 2));
    const bool quiet = g_seen.empty() && g_functionCalls.empty() && m_lines.empty();
    EXPECT_EQ(none, returned && quiet) << c.what << " " << AllLines();
    local.Clear();
  }
  // The global broadcast answers the same through the check that never
  // makes it.
  EvEventBroadcast* global = EvEventBroadcast::GetGlobal();
  EXPECT_TRUE(EvEventBroadcast::GlobalHasNoListeners(&evQuiet));
  EXPECT_TRUE(global->HasNoListeners(&evQuiet));
  {
    EvtReceiver quiet("q");
    global->Subscribe(&evQuiet, &quiet, EV_HANDLER(&EvtReceiver::OnPing));
    EXPECT_FALSE(EvEventBroadcast::GlobalHasNoListeners(&evQuiet));
    EXPECT_FALSE(global->HasNoListeners(&evQuiet));
  }
  EXPECT_TRUE(EvEventBroadcast::GlobalHasNoListeners(&evQuiet));

  // The event system stopped: the broadcast's check must still be reached.
  EvEventBroadcast local;
  local.Init();
  EvEvent::ShutdownEventSystem();
  const bool none = local.HasNoListeners(&evNews);
  const std::string text = Thrown([&] { local.BroadcastEvent2(&evNews, EvArg('i', 1), EvArg('i', 2)); });
  EvEvent::StartupEventSystem();
  local.Clear();
  EXPECT_FALSE(none);
  EXPECT_NE(text.find("Assert: EvEvent::bInitialized"), std::string::npos) << text;
  EvEvent::ShutdownEventSystem();
  EXPECT_FALSE(EvEventBroadcast::GlobalHasNoListeners(&evQuiet));
  EvEvent::StartupEventSystem();
}

TEST_F(EventSystemTest, PostedBroadcastIsDeliveredToListenersWhenDue) {
  EvEventBroadcast* broadcast = EvEventBroadcast::GetGlobal();
  g_seen.clear();
  EvtReceiver a("a");
  broadcast->Subscribe(&evNews, &a, EV_HANDLER(&EvtReceiver::OnNews));
  ASSERT_TRUE(broadcast->PostEventAfterSec2(&evNews, 1.0f, EvArg('i', 8), EvArg('i', 9)));
  EXPECT_EQ(EvEvent::GetPendingCount(), 1);
  EvEvent::ServiceEvents();
  EXPECT_TRUE(g_seen.empty());
  SetNow(1001, 0);
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a:news 8,9"}));
}

TEST_F(EventSystemTest, PoolGrowsByBlocksOfAHundredAndClearingUnlinksSubscribers) {
  EvEventBroadcast local;
  local.Init();
  EvtReceiver r;
  for (int i = 0; i < 101; ++i) local.Subscribe(&evNews, &r, EV_HANDLER(&EvtReceiver::OnNews));
  EXPECT_EQ(local.GetPoolCapacity(), 200);
  EXPECT_EQ(local.GetPoolUsed(), 101);
  EXPECT_FALSE(r.m_subscriptions.IsEmptyList());
  local.Clear();
  EXPECT_TRUE(r.m_subscriptions.IsEmptyList());
  EXPECT_EQ(local.GetPoolCapacity(), 0);
  EXPECT_FALSE(local.IsInitialized());
}

TEST_F(EventSystemTest, BroadcastNotClearedFailsItsAssertion) {
  EvEventBroadcast* local = new EvEventBroadcast();
  local->Init();
  std::string text = Thrown([&] { delete local; });
  EXPECT_NE(text.find("Line: 1454 \nAssert: m_pChainMap==NULL\n"), std::string::npos) << text;
}
