#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_object.h"
#include "base/core/ev_text_util.h"
#include "sdk/base/ev_event_test_support.h"

using ev_base::EvArchive;
using ev_base::EvEventBroadcast;
using ev_base::EvEventRemoteSender;
using ev_base::EvMemPacket;
using ev_base::EvObject;
using evtest::EventFixture;
using evtest::InChild;
using evtest::Thrown;

namespace {

EvEventSet* TestSet() {
  static EvEventSet set("TestNet");
  return &set;
}
EvEventSet* FullSet() {
  static EvEventSet set("TestFull");
  return &set;
}

EvEvent evNetCccmd("NetCccmd", "cccmd", ED_BOTH_WAYS, TestSet());
EvEvent evNetText("NetText", "sSi", ED_BOTH_WAYS, TestSet());
EvEvent evNetWide("NetWide", "IVvwbf", ED_BOTH_WAYS, TestSet());
EvEvent evNetToServer("NetToServer", "i", ED_CLIENT_TO_SERVER, TestSet());
EvEvent evNetToClient("NetToClient", "i", ED_SERVER_TO_CLIENT, TestSet());
EvEvent evNetObject("NetObject", "o", ED_BOTH_WAYS, TestSet());
EvEvent evNetLocalInSet("NetLocalInSet", "i", ED_LOCAL, TestSet());
EvEvent evNetNoSet("NetNoSet", "i", ED_CLIENT_TO_SERVER);
EvEvent evFullOne("FullOne", "i", ED_BOTH_WAYS, FullSet());
EvEvent evFullTwo("FullTwo", "i", ED_BOTH_WAYS, FullSet());
EvEvent evFullThree("FullThree", "i", ED_BOTH_WAYS, FullSet());
EvEvent evScAlpha("ScAlpha", "i", ED_BOTH_WAYS, GetServerClientEventSet());
EvEvent evScBeta("ScBeta", "i", ED_BOTH_WAYS, GetServerClientEventSet());

// Carried whole inside an 'o' argument.
class NetCarried : public EvObject {
  EV_OBJECT_DECLARE(NetCarried)
 public:
  bool Serialize(EvArchive& ar) override {
    ar.Serialize(&m_value, 4);
    EvArchive::SerializeStdString(ar, m_text);
    return true;
  }
  int32_t m_value = 0;
  std::string m_text;
};
EV_OBJECT_IMPLEMENT(NetCarried, ev_base::EvObject, 0, nullptr)

class NetReceiver : public EvObject {
  EV_OBJECT_DECLARE(NetReceiver)
 public:
  void OnCccmd(int32_t a, int32_t b, int32_t c, EvMemPacket* packet, int32_t d) {
    m_calls++;
    m_ints = {a, b, c, d};
    packet->BeginRead();
    m_packetBytes.assign(packet->GetByteBuffer(), packet->GetByteBuffer() + packet->GetByteLimit());
  }
  void OnText(const char* shortText, const char* longText, int32_t i) {
    m_calls++;
    m_short = shortText;
    m_long = longText;
    m_ints = {i};
  }
  void OnWide(const int64_t* big, const uint32_t* pair, const float* vec, uint32_t w, bool b, float f) {
    m_calls++;
    m_big = *big;
    m_ints = {static_cast<int32_t>(pair[0]), static_cast<int32_t>(pair[1]), static_cast<int32_t>(w), b ? 1 : 0};
    m_floats = {vec[0], vec[1], vec[2], f};
  }
  void OnInt(int32_t i) {
    m_calls++;
    m_ints = {i};
  }
  void OnObject(EvObject* object) {
    m_calls++;
    NetCarried* carried = object && object->IsKindOf(&NetCarried::ms_classType) ? static_cast<NetCarried*>(object)
                                                                                 : nullptr;
    m_ints = {carried ? carried->m_value : -1};
    m_short = carried ? carried->m_text : "";
    m_liveDuring = EvObject::GetLiveCount();
  }

  int m_calls = 0;
  std::vector<int32_t> m_ints;
  std::vector<float> m_floats;
  std::vector<uint8_t> m_packetBytes;
  std::string m_short;
  std::string m_long;
  int64_t m_big = 0;
  int m_liveDuring = 0;
};
const EvClassHandlerEntry s_netHandlers[] = {
    {&evNetCccmd, EV_HANDLER(&NetReceiver::OnCccmd)},       {&evNetText, EV_HANDLER(&NetReceiver::OnText)},
    {&evNetWide, EV_HANDLER(&NetReceiver::OnWide)},         {&evNetToServer, EV_HANDLER(&NetReceiver::OnInt)},
    {&evNetToClient, EV_HANDLER(&NetReceiver::OnInt)},      {&evNetObject, EV_HANDLER(&NetReceiver::OnObject)},
    {&evScAlpha, EV_HANDLER(&NetReceiver::OnInt)},          {nullptr, {}},
};
EV_OBJECT_IMPLEMENT(NetReceiver, ev_base::EvObject, 0, s_netHandlers)

// The application's side as the tests play it: an own header before each
// event, and every sent packet kept.
class TestSender : public EvEventRemoteSender {
 public:
  explicit TestSender(EvEventSet* set) : EvEventRemoteSender(set), m_out(ev_base::EvMemPacket::MAX_BYTES, 0) {}
  EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    if (m_noPacket) return nullptr;
    m_out.BeginWrite();
    m_out.WriteU16(0x4D4D);
    return &m_out;
  }
  bool Send(uintptr_t target, const EvEvent* ev, EvMemPacket* packet) override {
    m_targets.push_back(target);
    m_events.push_back(ev);
    m_sent.emplace_back(packet->GetByteBuffer(), packet->GetByteBuffer() + packet->GetBytePosition());
    return true;
  }
  bool AcceptReceived(EvObject*, EvQueuedEvent*, EvMemPacket*) override { return m_accept; }

  EvMemPacket m_out;
  bool m_noPacket = false;
  bool m_accept = true;
  std::vector<uintptr_t> m_targets;
  std::vector<const EvEvent*> m_events;
  std::vector<std::vector<uint8_t>> m_sent;
};

// A received packet, positioned after the application's header.
void LoadReceived(EvMemPacket& packet, const std::vector<uint8_t>& bytes, bool skipHeader = true) {
  packet.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  packet.BeginRead();
  if (skipHeader) {
    uint8_t header[2];
    packet.ReadBytes(header, 2);
  }
}

std::vector<uint8_t> U16(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<uint8_t> Str(const std::string& s) {
  std::vector<uint8_t> out = U16(static_cast<int>(s.size()) + 1);
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
  return out;
}

class RemoteTest : public EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    TestSet()->Sort();
    TestSet()->SetServerSide(false);
  }
};

std::vector<int> g_broadcastInts;
void IntListener(uintptr_t a, uintptr_t) { g_broadcastInts.push_back(EvWordToInt(a)); }

}  // namespace

// ---- event sets -------------------------------------------------------------------------

TEST(EventSet, SortedSetNumbersByByteOrderOfNames) {
  TestSet()->Sort();
  EXPECT_EQ(evNetCccmd.GetRemoteID(), 1);
  EXPECT_EQ(evNetObject.GetRemoteID(), 2);
  EXPECT_EQ(evNetText.GetRemoteID(), 3);
  EXPECT_EQ(evNetToClient.GetRemoteID(), 4);
  EXPECT_EQ(evNetToServer.GetRemoteID(), 5);
  EXPECT_EQ(evNetWide.GetRemoteID(), 6);
  EXPECT_EQ(TestSet()->GetItem(1), &evNetCccmd);
  EXPECT_EQ(TestSet()->GetItem(0), nullptr);
  EXPECT_EQ(TestSet()->GetItem(-1), nullptr);
  EXPECT_EQ(TestSet()->GetItem(EvEvent::GetCount()), nullptr);
  // A local definition names the set but takes no remote id.
  EXPECT_EQ(evNetLocalInSet.GetRemoteID(), 0);
  EXPECT_EQ(evNetLocalInSet.GetEventSet(), TestSet());
  EXPECT_EQ(EvEventSet::Find("TestNet"), TestSet());
  EXPECT_EQ(EvEventSet::Find("testnet"), nullptr);
  EXPECT_EQ(EvEventSet::Find("ServerClient"), GetServerClientEventSet());
  std::string text = Thrown([] { EvEventSet::Find(nullptr); });
  EXPECT_NE(text.find("Line: 526 \nAssert: name!=NULL\n"), std::string::npos) << text;
}

TEST(EventSet, TwoDefinitionOrdersGiveTheSameNumbers) {
  if (evtest::RanInAFreshProcess()) return;
  const std::vector<std::string> names = {"ordB", "OrdA", "orda", "Ordz", "Ord", "OrdAb", "ord_", "Ord0"};
  auto numbered = [&](bool reversed) {
    return InChild([&] {
      EvEventSet* set = new EvEventSet("OrderSet");
      std::vector<std::string> order = names;
      if (reversed) std::reverse(order.begin(), order.end());
      for (const std::string& name : order) new EvEvent(strdup(name.c_str()), "i", ED_BOTH_WAYS, set);
      set->Sort();
      std::string out;
      for (const std::string& name : names) out += name + "=" + std::to_string(EvEvent::Find(name.c_str())->GetRemoteID()) + " ";
      return out;
    });
  };
  std::string forward = numbered(false);
  std::string backward = numbered(true);
  EXPECT_EQ(forward, backward);
  // Upper case sorts before lower case; the smallest name gets 1.
  EXPECT_EQ(forward, "ordB=6 OrdA=3 orda=8 Ordz=5 Ord=1 OrdAb=4 ord_=7 Ord0=2 ");
}

TEST(EventSet, SortedSetTakesNoMoreDefinitions) {
  if (evtest::RanInAFreshProcess()) return;
  std::string result = InChild([] {
    EvEventSet* set = new EvEventSet("ClosedSet");
    set->Sort();
    EvEvent* late = new EvEvent("ClosedLate", "i", ED_CLIENT_TO_SERVER, set);
    EvMemPacket packet;
    packet.BeginWrite();
    bool written = EvEvent::WriteToPacket(&packet, late, 1, std::vector<EvArg>{EvArg('i', 1)}.data());
    return std::string(EvEvent::GetDefinitionError()) + "|" + std::to_string(late->GetIndex() >= 0) + "|" +
           std::to_string(late->GetRemoteID()) + "|" + std::to_string(written) + "|" +
           std::to_string(packet.GetBytePosition());
  });
  EXPECT_EQ(result, "事件集已经排序过了，不允许再添加|1|0|0|0");
}

// ---- sending ----------------------------------------------------------------------------

TEST_F(RemoteTest, EventIsWrittenAsRemoteIdThenArgumentsByLetter) {
  TestSender sender(TestSet());
  NetReceiver source;
  source.m_pRemoteSender = &sender;
  EvMemPacket payload;
  payload.BeginWrite();
  payload.WriteByte(0xAA);
  payload.WriteByte(0xBB);
  ASSERT_TRUE(source.ProcessRemoteEvent5(77, &evNetCccmd, EvArg('c', 1), EvArg('c', 2), EvArg('c', 3),
                                         EvArg('m', &payload), EvArg('d', 7)));
  ASSERT_EQ(sender.m_sent.size(), 1u);
  EXPECT_EQ(sender.m_targets[0], 77u);
  EXPECT_EQ(sender.m_events[0], &evNetCccmd);
  const std::vector<uint8_t> expected = {0x4D, 0x4D, 0x01, 0x00, 0x01, 0x02, 0x03, 0x06, 0x00, 0x02,
                                         0x00, 0xAA, 0xBB, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
  EXPECT_EQ(sender.m_sent[0], expected);

  // ... and read back into a class handler.
  NetReceiver target;
  EvMemPacket received;
  LoadReceived(received, sender.m_sent[0]);
  EXPECT_TRUE(sender.ReceiveEvent(&received, &target));
  EXPECT_EQ(target.m_calls, 1);
  EXPECT_EQ(target.m_ints, (std::vector<int32_t>{1, 2, 3, 7}));
  EXPECT_EQ(target.m_packetBytes, (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_TRUE(m_lines.empty()) << AllLines();
}

TEST_F(RemoteTest, TextsNumbersAndVectorsRoundTrip) {
  TestSender sender(TestSet());
  NetReceiver source, target;
  source.m_pRemoteSender = &sender;
  std::string shortText(127, 's');
  std::string longText(3000, 'L');
  ASSERT_TRUE(source.ProcessRemoteEvent3(0, &evNetText, EvArg('s', shortText.c_str()), EvArg('S', longText.c_str()),
                                         EvArg('i', -123456)));
  int64_t big = -0x1122334455667788LL;
  uint32_t pair[2] = {0xDEADBEEF, 17};
  float vec[3] = {0.5f, -1.25f, 1e6f};
  ASSERT_TRUE(source.ProcessRemoteEvent6(0, &evNetWide, EvArg('I', &big), EvArg('V', pair), EvArg('v', vec),
                                         EvArg('w', 0xFFFF), EvArg('b', 5), EvArg('f', 3.75f)));
  ASSERT_EQ(sender.m_sent.size(), 2u);
  for (const auto& bytes : sender.m_sent) {
    EvMemPacket received;
    LoadReceived(received, bytes);
    EXPECT_TRUE(sender.ReceiveEvent(&received, &target));
  }
  EXPECT_EQ(target.m_calls, 2);
  EXPECT_EQ(target.m_short, shortText);
  EXPECT_EQ(target.m_long, longText);
  EXPECT_EQ(target.m_big, big);
  EXPECT_EQ(target.m_ints, (std::vector<int32_t>{static_cast<int32_t>(0xDEADBEEF), 17, 0xFFFF, 1}));
  EXPECT_EQ(target.m_floats, (std::vector<float>{0.5f, -1.25f, 1e6f, 3.75f}));
  // 'b' goes out as 1.
  EXPECT_EQ(sender.m_sent[1][4 + 8 + 8 + 12 + 2], 1);
}

TEST_F(RemoteTest, ObjectArgumentTravelsWithItsClassAndIsFreedAfterDelivery) {
  TestSender sender(TestSet());
  NetReceiver source, target;
  source.m_pRemoteSender = &sender;
  NetCarried carried;
  carried.m_value = 4321;
  carried.m_text = "cargo";
  ASSERT_TRUE(source.ProcessRemoteEvent1(0, &evNetObject, EvArg('o', static_cast<EvObject*>(&carried))));
  ASSERT_EQ(sender.m_sent.size(), 1u);
  int live = EvObject::GetLiveCount();
  EvMemPacket received;
  LoadReceived(received, sender.m_sent[0]);
  EXPECT_TRUE(sender.ReceiveEvent(&received, &target));
  EXPECT_EQ(target.m_ints, (std::vector<int32_t>{4321}));
  EXPECT_EQ(target.m_short, "cargo");
  EXPECT_EQ(target.m_liveDuring, live + 1);
  EXPECT_EQ(EvObject::GetLiveCount(), live);
}

TEST_F(RemoteTest, ReceivedWithoutTargetGoesToTheListeners) {
  TestSender sender(TestSet());
  NetReceiver source;
  source.m_pRemoteSender = &sender;
  g_broadcastInts.clear();
  EvEventBroadcast::GetGlobal()->SubscribeFunction(&evNetToServer, &IntListener);
  ASSERT_TRUE(source.ProcessRemoteEvent1(0, &evNetToServer, EvArg('i', 31)));
  TestSet()->SetServerSide(true);
  EvMemPacket received;
  LoadReceived(received, sender.m_sent[0]);
  EXPECT_TRUE(sender.ReceiveEvent(&received, nullptr));
  EXPECT_EQ(g_broadcastInts, (std::vector<int>{31}));
  // Refused by the application: read, not delivered, still true.
  sender.m_accept = false;
  LoadReceived(received, sender.m_sent[0]);
  EXPECT_TRUE(sender.ReceiveEvent(&received, nullptr));
  EXPECT_EQ(g_broadcastInts.size(), 1u);
}

TEST_F(RemoteTest, DirectionSetAndRemoteIdDecideWhatIsWritten) {
  TestSender sender(TestSet());
  NetReceiver source;
  source.m_pRemoteSender = &sender;
  // The client side writes only client-to-server events.
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetToClient, EvArg('i', 1)));
  EXPECT_EQ(sender.m_out.GetBytePosition(), 2);
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetNoSet, EvArg('i', 1)));
  EXPECT_EQ(sender.m_out.GetBytePosition(), 2);
  TestSet()->SetServerSide(true);
  EXPECT_TRUE(source.ProcessRemoteEvent1(0, &evNetToClient, EvArg('i', 1)));
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetToServer, EvArg('i', 1)));
  EXPECT_EQ(sender.m_sent.size(), 1u);
  // Count and letters must match; the id is written before they are checked.
  TestSet()->SetServerSide(false);
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetToServer, EvArg('d', 1)));
  EXPECT_EQ(sender.m_out.GetBytePosition(), 4);
  EXPECT_FALSE(source.ProcessRemoteEvent0(0, &evNetToServer));
  EXPECT_EQ(sender.m_sent.size(), 1u);
  EXPECT_TRUE(m_lines.empty()) << AllLines();
}

TEST_F(RemoteTest, ReceivingChecksTheDirectionOfTheSide) {
  TestSender sender(TestSet());
  NetReceiver source, target;
  source.m_pRemoteSender = &sender;
  ASSERT_TRUE(source.ProcessRemoteEvent1(0, &evNetToServer, EvArg('i', 5)));
  EvMemPacket received;
  LoadReceived(received, sender.m_sent[0]);
  EXPECT_FALSE(sender.ReceiveEvent(&received, &target));
  EXPECT_TRUE(Logged("EvEvent::ReadFromPacket : 事件 'NetToServer' 不允许发送到客户端。\n")) << AllLines();
  TestSet()->SetServerSide(true);
  LoadReceived(received, sender.m_sent[0]);
  EXPECT_TRUE(sender.ReceiveEvent(&received, &target));
  EXPECT_EQ(target.m_ints, (std::vector<int32_t>{5}));
  EXPECT_TRUE(source.ProcessRemoteEvent1(0, &evNetToClient, EvArg('i', 6)));
  LoadReceived(received, sender.m_sent[1]);
  EXPECT_FALSE(sender.ReceiveEvent(&received, &target));
  EXPECT_TRUE(Logged("EvEvent::ReadFromPacket : 事件 'NetToClient' 不允许发送到服务端。\n")) << AllLines();
}

TEST_F(RemoteTest, SendingFailuresAreLoggedAndFalse) {
  NetReceiver source;
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetLocalInSet, EvArg('i', 1)));
  EXPECT_TRUE(Logged("EvObject::ProcessRemoteEventArgs : Event 'NetLocalInSet' Send Error，Not Found 'ED_XX' Flag\n"))
      << AllLines();
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetToServer, EvArg('i', 1)));
  EXPECT_TRUE(Logged(
      "EvObject::ProcessRemoteEventArgs : Cannot Send Event 'NetToServer'，Have Not EvObject's m_pRemoteSender\n"))
      << AllLines();
  TestSender sender(TestSet());
  sender.m_noPacket = true;
  source.m_pRemoteSender = &sender;
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetToServer, EvArg('i', 1)));
  EXPECT_TRUE(Logged("EvObject::ProcessRemoteEventArgs : Cannot Send Event 'NetToServer'，Get EvMemPacket Error\n"))
      << AllLines();
  // Through a sender given by the caller.
  EXPECT_FALSE(source.ProcessRemoteEventVia1(&sender, &evNetLocalInSet, EvArg('i', 1)));
  EXPECT_TRUE(Logged("EvObject::ProcessRemoteEventArgs : Event 'NetLocalInSet' Send Error，Have Not 'ED_XX' Flag\n"))
      << AllLines();
  EXPECT_FALSE(source.ProcessRemoteEventVia1(&sender, &evNetToServer, EvArg('i', 1)));
  EXPECT_TRUE(Logged("EvObject::ProcessRemoteEventArgs : Cannot Send 'NetToServer'，Get EvMemPacket Error\n"))
      << AllLines();
  sender.m_noPacket = false;
  EXPECT_TRUE(source.ProcessRemoteEventVia1(&sender, &evNetToServer, EvArg('i', 1)));
  EXPECT_EQ(sender.m_sent.size(), 1u);
}

// ---- hostile packets --------------------------------------------------------------------

struct HostileCase {
  const char* label;
  std::vector<uint8_t> bytes;
  const char* message;
};

TEST_F(RemoteTest, MalformedPacketsFailCleanly) {
  TestSender sender(TestSet());
  NetReceiver target;
  const int count = EvEvent::GetCount();
  const std::string countText = std::to_string(count);
  std::vector<uint8_t> savedBad = {0x06, 0x00, 0x09, 0x00, 0xAA, 0xBB, 0x00, 0x00};  // claims 9 bytes, holds 2
  const HostileCase cases[] = {
      {"no id", {}, "EvEvent::ReadFromPacket : 读取远程ID时出错。\n"},
      {"one byte", {0x01}, "EvEvent::ReadFromPacket : 读取远程ID时出错。\n"},
      {"id of the definition count", U16(count), nullptr},
      {"negative id", {0x00, 0x80}, "EvEvent::ReadFromPacket : 事件集 'TestNet' 中找不到远程ID为 -32768 的事件。\n"},
      {"id 0", {0x00, 0x00}, "EvEvent::ReadFromPacket : 事件集 'TestNet' 中找不到远程ID为 0 的事件。\n"},
      {"unused id", {0x07, 0x00}, "EvEvent::ReadFromPacket : 事件集 'TestNet' 中找不到远程ID为 7 的事件。\n"},
      {"truncated arguments", {0x01, 0x00, 0x01, 0x02}, "EvEvent::ReadFromPacket : 事件 'NetCccmd' 的EvMemPacket读取错误。\n"},
      {"block longer than the packet", {0x01, 0x00, 1, 2, 3, 0xFF, 0x00, 0xAA},
       "EvEvent::ReadFromPacket : 事件 'NetCccmd' 的EvMemPacket读取错误。\n"},
      {"bad saved packet", Cat(Cat({0x01, 0x00, 1, 2, 3}, U16(8)), Cat(savedBad, {7, 0, 0, 0})),
       "EvEvent::ReadFromPacket : 载入内存到包中失败.\n"},
      {"string of length 0", Cat({0x03, 0x00}, {0x00, 0x00}), "EvEvent::ReadFromPacket : 事件 'NetText' 的EvMemPacket读取错误。\n"},
      {"short text of 128", Cat(Cat({0x03, 0x00}, Str(std::string(128, 'x'))), Cat(Str("v"), {1, 0, 0, 0})),
       "字符串参数 '"},
      {"string past the end", Cat({0x03, 0x00}, {0x10, 0x00, 'a', 'b'}), "的EvMemPacket读取错误。\n"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.label);
    m_lines.clear();
    EvMemPacket packet;
    LoadReceived(packet, c.bytes, false);
    EXPECT_FALSE(sender.ReceiveEvent(&packet, &target));
    std::string message = c.message ? c.message
                                    : "EvEvent::ReadFromPacket : 事件集 'TestNet' 中找不到远程ID为 " + countText + " 的事件。\n";
    EXPECT_TRUE(Logged(message)) << AllLines();
  }
  EXPECT_EQ(target.m_calls, 0);
  // Failed reads give their records back: far more of them than the queue
  // holds still leave room for a good one.
  std::vector<uint8_t> truncated = {0x01, 0x00, 0x01};
  for (int i = 0; i < EV_EVENT_QUEUE_SIZE + 100; ++i) {
    EvMemPacket packet;
    LoadReceived(packet, truncated, false);
    ASSERT_FALSE(sender.ReceiveEvent(&packet, &target));
  }
  std::vector<uint8_t> good = Cat(Cat({0x03, 0x00}, Str(std::string(127, 'y'))), Cat(Str("v"), {9, 0, 0, 0}));
  EvMemPacket packet;
  LoadReceived(packet, good, false);
  EXPECT_TRUE(sender.ReceiveEvent(&packet, &target));
  EXPECT_EQ(target.m_short, std::string(127, 'y'));
  EXPECT_EQ(target.m_ints, (std::vector<int32_t>{9}));
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
}

TEST_F(RemoteTest, ReceiverWithoutASetRefusesEverything) {
  TestSender sender(nullptr);
  NetReceiver target;
  EvMemPacket packet;
  LoadReceived(packet, {0x01, 0x00}, false);
  EXPECT_FALSE(sender.ReceiveEvent(&packet, &target));
  EXPECT_TRUE(Logged("中找不到远程ID为 1 的事件")) << AllLines();
}

// ---- queued network events --------------------------------------------------------------

TEST_F(RemoteTest, QueuedRemoteEventIsSentWhenDueWithTheSameBytes) {
  TestSender sender(TestSet());
  NetReceiver source;
  source.m_pRemoteSender = &sender;
  EvMemPacket payload;
  payload.BeginWrite();
  payload.WriteByte(0xAA);
  payload.WriteByte(0xBB);
  ASSERT_TRUE(source.ProcessRemoteEvent5(3, &evNetCccmd, EvArg('c', 1), EvArg('c', 2), EvArg('c', 3),
                                         EvArg('m', &payload), EvArg('d', 7)));
  ASSERT_TRUE(source.PostRemoteEventAfterSec5(4, &evNetCccmd, 0.5f, EvArg('c', 1), EvArg('c', 2), EvArg('c', 3),
                                              EvArg('m', &payload), EvArg('d', 7)));
  EvEvent::ServiceEvents();
  EXPECT_EQ(sender.m_sent.size(), 1u);
  SetNow(1000, 500);
  EvEvent::ServiceEvents();
  ASSERT_EQ(sender.m_sent.size(), 2u);
  EXPECT_EQ(sender.m_sent[1], sender.m_sent[0]);
  EXPECT_EQ(sender.m_targets[1], 4u);
}

TEST_F(RemoteTest, QueuedRemoteEventWithoutSenderOrPacketIsDropped) {
  NetReceiver source;
  ASSERT_TRUE(source.PostRemoteEventAfterSec1(0, &evNetToServer, 0.0f, EvArg('i', 1)));
  EvEvent::ServiceEvents();
  EXPECT_TRUE(Logged("EvEvent::ServiceEvents: 发送网络事件 'NetToServer' 错误，未设置 EvObject 的 m_pRemoteSender\n"))
      << AllLines();
  TestSender sender(TestSet());
  sender.m_noPacket = true;
  source.m_pRemoteSender = &sender;
  ASSERT_TRUE(source.PostRemoteEventAfterSec1(0, &evNetToServer, 0.0f, EvArg('i', 1)));
  EvEvent::ServiceEvents();
  EXPECT_TRUE(Logged("EvEvent::ServiceEvents: 发送网络事件 'NetToServer' 错误，不能取得 EvMemPacket\n")) << AllLines();
  EXPECT_EQ(EvEvent::GetPendingCount(), 0);
  EXPECT_TRUE(sender.m_sent.empty());
}

// ---- init packets -----------------------------------------------------------------------

TEST_F(RemoteTest, CountOnlyInitPacketIsReadAndCompared) {
  EvMemPacket packet;
  packet.BeginWrite();
  GetServerClientEventSet()->WriteInitPacket(&packet, false);
  std::vector<uint8_t> bytes(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetBytePosition());
  EXPECT_EQ(bytes, Cat(Str("ServerClient"), U16(2)));

  EvMemPacket in;
  LoadReceived(in, bytes, false);
  GetServerClientEventSet()->SetServerSide(true);
  EXPECT_TRUE(EvEvent::ReadInitPacket(&in, false));
  EXPECT_FALSE(GetServerClientEventSet()->IsServerSide());

  LoadReceived(in, Cat(Str("ServerClient"), U16(3)), false);
  EXPECT_FALSE(EvEvent::ReadInitPacket(&in, false));
  EXPECT_TRUE(Logged("EvEventSet::ReadFromPacket : 远程事件数量不符.Server[3], Client[2]\n")) << AllLines();
  LoadReceived(in, Cat(Str("Nowhere"), U16(3)), false);
  EXPECT_FALSE(EvEvent::ReadInitPacket(&in, false));
  EXPECT_TRUE(Logged("EvEvent::ReadInitPacket : 本地找不到事件集合 'Nowhere'.\n")) << AllLines();
  LoadReceived(in, {0x05, 0x00, 'a'}, false);
  EXPECT_FALSE(EvEvent::ReadInitPacket(&in, false));
  EXPECT_TRUE(Logged("EvEvent::ReadInitPacket : 从EvMemPacket读取失败.\n")) << AllLines();
  LoadReceived(in, Str("ServerClient"), false);
  EXPECT_FALSE(EvEvent::ReadInitPacket(&in, false));
  EXPECT_TRUE(Logged("EvEventSet::ReadFromPacket : 从EvMemPacket读取失败.\n")) << AllLines();
}

TEST_F(RemoteTest, CountOnlyInitPacketOfTheWholeGameSet) {
  // "ServerClient" filled up to the game's 564 network events, in a child so
  // the definitions stay out of the other tests.
  std::string result = InChild([this] {
    EvEvent::ShutdownEventSystem();
    static std::vector<std::string> names;
    int have = 0;
    for (int i = 0; i < EvEvent::GetCount(); ++i)
      if (EvEvent::GetByIndex(i)->GetEventSet() == GetServerClientEventSet() && EvEvent::GetByIndex(i)->IsNetwork())
        ++have;
    names.reserve(564);
    for (int i = have; i < 564; ++i) {
      names.push_back("GameNet" + std::to_string(i));
      new EvEvent(names.back().c_str(), "i", ED_BOTH_WAYS, GetServerClientEventSet());
    }
    GetServerClientEventSet()->Sort();
    EvEvent::StartupEventSystem();

    std::string out;
    EvMemPacket packet;
    packet.BeginWrite();
    GetServerClientEventSet()->WriteInitPacket(&packet, false);
    const uint8_t* b = packet.GetByteBuffer();
    for (int i = 0; i < packet.GetBytePosition(); ++i) {
      char hex[4];
      snprintf(hex, sizeof hex, "%02X ", b[i]);
      out += hex;
    }
    EvMemPacket in;
    LoadReceived(in, std::vector<uint8_t>(b, b + packet.GetBytePosition()), false);
    out += EvEvent::ReadInitPacket(&in, false) ? "accepted;" : "refused;";
    m_lines.clear();
    LoadReceived(in, Cat(Str("ServerClient"), U16(565)), false);
    out += EvEvent::ReadInitPacket(&in, false) ? "accepted;" : "refused;";
    out += AllLines();
    return out;
  });
  EXPECT_EQ(result,
            "0D 00 53 65 72 76 65 72 43 6C 69 65 6E 74 00 34 02 accepted;refused;"
            "EvEventSet::ReadFromPacket : 远程事件数量不符.Server[565], Client[564]\n|");
}

TEST_F(RemoteTest, EventWithRemoteIdZeroIsNotWritten) {
  TestSender sender(TestSet());
  NetReceiver source;
  source.m_pRemoteSender = &sender;
  uint16_t id = evNetToServer.GetRemoteID();
  ASSERT_NE(id, 0);
  evNetToServer.SetRemoteID(0);
  bool sent = source.ProcessRemoteEvent1(0, &evNetToServer, EvArg('i', 1));
  evNetToServer.SetRemoteID(id);
  EXPECT_FALSE(sent);
  EXPECT_EQ(sender.m_out.GetBytePosition(), 2);  // only the application's header
  EXPECT_TRUE(sender.m_sent.empty());
  // With its id back the same event goes out.
  EXPECT_TRUE(source.ProcessRemoteEvent1(0, &evNetToServer, EvArg('i', 1)));
  ASSERT_EQ(sender.m_sent.size(), 1u);
  EXPECT_EQ(sender.m_sent[0], Cat(Cat(U16(0x4D4D), U16(id)), {1, 0, 0, 0}));
}

TEST_F(RemoteTest, FullInitPacketRenumbersTheSetAndRefusesBadEntries) {
  FullSet()->Sort();
  EvMemPacket packet;
  packet.BeginWrite();
  FullSet()->WriteInitPacket(&packet, true);
  std::vector<uint8_t> good(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetBytePosition());
  EXPECT_EQ(good, Cat(Cat(Cat(Str("TestFull"), U16(3)), Cat(Str("FullOne"), U16(1))),
                      Cat(Cat(Str("FullThree"), U16(2)), Cat(Str("FullTwo"), U16(3)))));

  // The server numbers them its own way.
  std::vector<uint8_t> renumbered = Cat(Cat(Cat(Str("TestFull"), U16(3)), Cat(Str("FullOne"), U16(9))),
                                        Cat(Cat(Str("FullTwo"), U16(4)), Cat(Str("FullThree"), U16(5))));
  EvMemPacket in;
  LoadReceived(in, renumbered, false);
  EXPECT_TRUE(EvEvent::ReadInitPacket(&in, true));
  EXPECT_EQ(evFullOne.GetRemoteID(), 9);
  EXPECT_EQ(FullSet()->GetItem(4), &evFullTwo);
  EXPECT_EQ(FullSet()->GetItem(1), nullptr);

  const std::pair<std::vector<uint8_t>, const char*> bad[] = {
      {Cat(Cat(Str("TestFull"), U16(2)), Cat(Cat(Str("FullOne"), U16(4)), Cat(Str("FullTwo"), U16(4)))),
       "EvEventSet::ReadFromPacket : 读取到'FullOne'和'FullTwo'的远程ID重复 '4'.\n"},
      {Cat(Cat(Str("TestFull"), U16(1)), Cat(Str("FullNone"), U16(4))), "EvEventSet::ReadFromPacket : 本地未找到事件 'FullNone'.\n"},
      {Cat(Cat(Str("TestFull"), U16(1)), Cat(Str("NetText"), U16(4))),
       "EvEventSet::ReadFromPacket : 事件'NetText'的集合错误 ('TestNet'!='TestFull').\n"},
      {Cat(Cat(Str("TestFull"), U16(1)), Cat(Str("FullOne"), U16(0xFFFF))),
       "EvEventSet::ReadFromPacket : 事件'FullOne'的远程ID错误 '-1'.\n"},
      {Cat(Cat(Str("TestFull"), U16(2)), Str("FullOne")), "EvEventSet::ReadFromPacket : 从EvMemPacket读取失败.\n"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.second);
    LoadReceived(in, c.first, false);
    EXPECT_FALSE(EvEvent::ReadInitPacket(&in, true));
    EXPECT_TRUE(Logged(c.second)) << AllLines();
  }
  LoadReceived(in, good, false);
  EXPECT_TRUE(EvEvent::ReadInitPacket(&in, true));
  EXPECT_EQ(evFullThree.GetRemoteID(), 2);
}

// ---- the "eventdef" command -------------------------------------------------------------

TEST_F(RemoteTest, EventdefExportsASetAsCsv) {
  std::string path = std::string(EV_TEST_BINARY_DIR) + "/eventdef_export.csv";
  unlink(path.c_str());
  EvCommandTokenRecord args;
  std::string line = "eventdef exportset TestNet " + path;
  EvCommandTokens(&args, line.c_str());
  ASSERT_EQ(args.count, 3);
  ev_base::EvLog out("out");
  std::vector<std::string> answers;
  out.AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::KeepOutput(&answers)));
  EXPECT_TRUE(EvEventDefCommand(&args, &out));
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(),
            "name,id\n\"NetCccmd\",1\n\"NetObject\",2\n\"NetText\",3\n\"NetToClient\",4\n\"NetToServer\",5\n"
            "\"NetWide\",6\n");
  EXPECT_TRUE(answers.empty());

  unlink(path.c_str());
  line = "eventdef exportset NoSuchSet " + path;
  EvCommandTokens(&args, line.c_str());
  EXPECT_TRUE(EvEventDefCommand(&args, &out));
  EXPECT_EQ(answers, (std::vector<std::string>{"eventset not found"}));
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  line = "eventdef exportset TestNet " + std::string(EV_TEST_BINARY_DIR) + "/no/such/dir/x.csv";
  EvCommandTokens(&args, line.c_str());
  EXPECT_TRUE(EvEventDefCommand(&args, &out));
  EXPECT_EQ(answers.back(), "write file error");

  // Other forms do nothing.
  answers.clear();
  EvCommandTokens(&args, "eventdef exportset TestNet");
  EXPECT_TRUE(EvEventDefCommand(&args, &out));
  EvCommandTokens(&args, ("eventdef exportset TestNet " + path + " extra").c_str());
  EXPECT_TRUE(EvEventDefCommand(&args, &out));
  EXPECT_TRUE(answers.empty());
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// ---- object arguments that do not travel ---------------------------------------------------

namespace {

// Says no to every transfer.
class NetBroken : public EvObject {
  EV_OBJECT_DECLARE(NetBroken)
 public:
  bool Serialize(EvArchive&) override { return false; }
};
EV_OBJECT_IMPLEMENT(NetBroken, ev_base::EvObject, 0, nullptr)

// A received event whose object argument is the packet holding the given bytes.
std::vector<uint8_t> ObjectEventBytes(const std::vector<uint8_t>& objectBytes) {
  EvMemPacket inner;
  inner.BeginWrite();
  if (!objectBytes.empty()) inner.WriteBytes(objectBytes.data(), static_cast<int>(objectBytes.size()));
  std::vector<uint8_t> saved(static_cast<size_t>(inner.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  inner.SaveToBuffer(saved.data(), &size);
  saved.resize(static_cast<size_t>(size));
  std::vector<uint8_t> bytes = Cat(Cat(U16(0x4D4D), U16(evNetObject.GetRemoteID())), U16(size));
  return Cat(bytes, saved);
}

std::vector<uint8_t> NameRef(const std::string& name) {
  std::vector<uint8_t> out = {0, 0, static_cast<uint8_t>(name.size())};
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

}  // namespace

TEST_F(RemoteTest, ObjectArgumentThatCannotBeWrittenIsNotSent) {
  TestSender sender(TestSet());
  NetReceiver source;
  source.m_pRemoteSender = &sender;
  NetBroken broken;
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetObject, EvArg('o', static_cast<EvObject*>(&broken))));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"ERROR: 写入Object [NetBroken]失败.\n"})) << AllLines();
  EXPECT_TRUE(sender.m_sent.empty());

  // Larger than the packet that carries it: the packet refuses, whatever the object says.
  m_lines.clear();
  NetCarried big;
  big.m_text.assign(2000, 'x');
  EXPECT_FALSE(source.ProcessRemoteEvent1(0, &evNetObject, EvArg('o', static_cast<EvObject*>(&big))));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"EvEvent::WriteToPacket : 内存包写入错误.\n"})) << AllLines();
  EXPECT_TRUE(sender.m_sent.empty());
}

TEST_F(RemoteTest, PostedObjectThatCannotBeWrittenArrivesAsNone) {
  TestSender sender(TestSet());
  NetReceiver source, target;
  source.m_pRemoteSender = &sender;
  NetBroken broken;
  ASSERT_TRUE(source.PostRemoteEventAfterSec1(0, &evNetObject, 0.0f, EvArg('o', static_cast<EvObject*>(&broken))));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"ERROR: 写入Object [NetBroken]失败.\n"})) << AllLines();
  EvEvent::ServiceEvents();
  ASSERT_EQ(sender.m_sent.size(), 1u);
  // Nothing half-written went out: the object's packet is empty.
  EXPECT_EQ(sender.m_sent[0], ObjectEventBytes({}));

  m_lines.clear();
  EvMemPacket received;
  LoadReceived(received, sender.m_sent[0]);
  EXPECT_TRUE(sender.ReceiveEvent(&received, &target));
  EXPECT_EQ(target.m_calls, 1);
  EXPECT_EQ(target.m_ints, (std::vector<int32_t>{-1}));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"Warning: Cannot call ReadObject.\n"})) << AllLines();
}

TEST_F(RemoteTest, ReceivedObjectsThatDoNotLoadArriveAsNone) {
  struct Case {
    const char* what;
    std::vector<uint8_t> object;
    const char* logged;
  } cases[] = {
      {"nothing", {}, "Warning: Cannot call ReadObject.\n"},
      {"an unknown id", {0x39, 0x30, 0x39, 0x30, 1, 0, 0, 0}, "Warning: Cannot call ReadObject.\n"},
      {"a cut class name", {0, 0, 10, 'N', 'e', 't'}, "Warning: Cannot call ReadObject.\n"},
      // The value, then the string's length missing: the class's own Serialize
      // does not look, the packet does.
      {"a cut object", Cat(NameRef("NetCarried"), {7, 0, 0, 0}), "ERROR: 读取Object [NetCarried]失败.\n"},
      {"an object that refuses", NameRef("NetBroken"), "ERROR: 读取Object [NetBroken]失败.\n"},
      {"an abstract class", NameRef("EvEngine"), "Cannot instanciate abstract class EvEngine."},
  };
  TestSender sender(TestSet());
  int live = EvObject::GetLiveCount();
  for (const Case& c : cases) {
    NetReceiver target;
    m_lines.clear();
    EvMemPacket received;
    LoadReceived(received, ObjectEventBytes(c.object));
    EXPECT_TRUE(sender.ReceiveEvent(&received, &target)) << c.what;
    EXPECT_EQ(target.m_calls, 1) << c.what;
    EXPECT_EQ(target.m_ints, (std::vector<int32_t>{-1})) << c.what;
    EXPECT_EQ(m_lines, (std::vector<std::string>{c.logged})) << c.what << ": " << AllLines();
    EXPECT_EQ(EvObject::GetLiveCount(), live + 1) << c.what;
  }
}
