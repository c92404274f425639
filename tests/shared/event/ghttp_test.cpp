#include "shared/event/ghttp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_object.h"
#include "base/data/ev_xml.h"
#include "shared/event/ghttp_server.h"
#include "shared/shared_test_support.h"

using ev_base::EvMemPacket;

namespace {

// What every receiver saw, as "who event details".
std::vector<std::string> g_seen;

std::string Describe(const SGurl* g) {
  std::string s = std::string(g->m_szModule) + ":" + g->m_szCommand;
  for (int i = 0; i < g->m_iPairCount; ++i)
    s += std::string(i ? "&" : "?") + g->m_pairs[i].m_szKey + "=" + g->m_pairs[i].m_szValue;
  return s;
}

class GurlReceiver : public ev_base::EvObject {
 public:
  explicit GurlReceiver(const char* who = "") : m_who(who) {}
  void OnGurl(void* source, void* sender, SGurl* gurl) {
    g_seen.push_back(m_who + " gurl " + Describe(gurl) + (sender ? " sender" : "") +
                     (source == expectedSource ? "" : " wrong source"));
  }
  void OnXml(void* client, const char* name, const char* address, ev_base::EvXmlDoc* doc) {
    (void)client;
    g_seen.push_back(m_who + " xml " + name + "|" + address + "|" +
                     (doc && doc->GetRoot() ? doc->GetRoot()->GetName() : "no root"));
  }
  void OnData(void* client, const char* name, const char* address, EvMemPacket* packet) {
    (void)client;
    int32_t value = 0;
    const bool read = packet->ReadBytes(&value, 4);
    g_seen.push_back(m_who + " data " + name + "|" + address + "|" +
                     (read ? std::to_string(value) : "nothing"));
  }
  void Listen() {
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->Subscribe(&g_evGurl, this, EV_HANDLER(&GurlReceiver::OnGurl));
    b->Subscribe(&g_evGhttpXml, this, EV_HANDLER(&GurlReceiver::OnXml));
    b->Subscribe(&g_evGhttpData, this, EV_HANDLER(&GurlReceiver::OnData));
  }

  void* expectedSource = nullptr;
  std::string m_who;
  EV_OBJECT_DECLARE(GurlReceiver)
};

const EvClassHandlerEntry s_gurlHandlers[] = {
    {&g_evGurl, EV_HANDLER(&GurlReceiver::OnGurl)},
    {&g_evGhttpXml, EV_HANDLER(&GurlReceiver::OnXml)},
    {&g_evGhttpData, EV_HANDLER(&GurlReceiver::OnData)},
    {nullptr, EvEventHandler()},
};

EV_OBJECT_IMPLEMENT(GurlReceiver, ev_base::EvObject, 0, s_gurlHandlers)

// ---- parsing ------------------------------------------------------------------------

struct ParseCase {
  const char* name;
  std::string text;
  bool ok;
  std::string parsed;  // module:command?k=v&... after a successful parse
};

class GurlParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(GurlParseTest, FillsTheFixedRecord) {
  const ParseCase& c = GetParam();
  SGurl g;
  EXPECT_EQ(g.Parse(c.text.c_str()), c.ok);
  if (c.ok) {
    EXPECT_EQ(Describe(&g), c.parsed);
  }
}

const std::string k19(19, 'm');
const std::string k20(20, 'm');
const std::string c39(39, 'c');
const std::string c50(50, 'c');

INSTANTIATE_TEST_SUITE_P(
    Cases, GurlParseTest,
    ::testing::Values(
        ParseCase{"ThreePairs", "task:locate?px=10&py=20&hint=abc", true,
                  "task:locate?px=10&py=20&hint=abc"},
        ParseCase{"NoQuestionMark", "task:locate", true, "task:locate"},
        ParseCase{"LongLastCommandIsCut", "a:" + c50, true, "a:" + c39},
        ParseCase{"LongCommandBeforeQuestionMark", "a:" + c50 + "?k=v", false, ""},
        ParseCase{"EmptyPair", "mod:cmd?", true, "mod:cmd?="},
        ParseCase{"EqualsSearchedOverTheRest", "m:c?a&b=1", true, "m:c?a&b=1"},
        ParseCase{"EmptyValue", "m:c?k=", true, "m:c?k="},
        ParseCase{"NoEqualsAnywhere", "m:c?flag", true, "m:c?flag="},
        ParseCase{"FifthPairIgnored", "m:c?a=1&b=2&c=3&d=4&e=5", true, "m:c?a=1&b=2&c=3&d=4"},
        ParseCase{"ModuleOf19", k19 + ":c", true, k19 + ":c"},
        ParseCase{"ModuleOf20", k20 + ":c", false, ""},
        ParseCase{"LongKey", "m:c?" + k20 + "=1", false, ""},
        ParseCase{"LongLastValueIsCut", "m:c?k=" + k20, true, "m:c?k=" + k19},
        ParseCase{"LongValueBeforeAmpersand", "m:c?k=" + k20 + "&x=1", false, ""},
        ParseCase{"NoColon", "taskloc?x=1", false, ""},
        ParseCase{"Empty", "", false, ""},
        ParseCase{"EmptyModuleAndCommand", ":", true, ":"},
        ParseCase{"GbkValue", "m:c?hint=你好", true, "m:c?hint=你好"}),
    [](const ::testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

TEST(GurlParse, NoColonEmptiesTheRecordButALongModuleLeavesIt) {
  SGurl g("task:locate?px=1");
  EXPECT_FALSE(g.Parse((k20 + ":x").c_str()));
  EXPECT_EQ(Describe(&g), "task:locate?px=1");
  EXPECT_FALSE(g.Parse("no colon"));
  EXPECT_STREQ(g.m_szModule, "");
  EXPECT_STREQ(g.m_szCommand, "");
  EXPECT_EQ(g.m_iPairCount, 0);
  EXPECT_EQ(static_cast<void*>(&g), static_cast<void*>(g.m_szModule));
}

TEST(GurlToString, PrintsTheParsedTextBack) {
  SGurl g("a:b?c=d&e=f");
  char buffer[64];
  ASSERT_EQ(g.ToString(buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "a:b?c=d&e=f");
  EXPECT_EQ(g.ToString(buffer, 11), nullptr);  // the text's length: no room for the NUL
  EXPECT_EQ(g.ToString(buffer, 12), buffer);
  EXPECT_EQ(g.ToString(nullptr, 12), nullptr);
}

// A gurl of the given length: a 19-character module, a 39-character command
// and four pairs of 35 characters make 199; one more value character 200.
std::string GurlOfLength(int length) {
  std::string text = k19 + ":" + c39;
  for (int i = 0; i < 4; ++i) {
    const int valueLength = 17 + (i == 3 && length == 200 ? 1 : 0);
    text += std::string(i ? "&" : "?") + std::string(16, char('p' + i)) + "=" +
            std::string(static_cast<size_t>(valueLength), 'v');
  }
  return text;
}

TEST(GurlToString, A199CharacterGurlFitsTheForwardingBufferAnd200DoNot) {
  for (int length : {199, 200}) {
    const std::string text = GurlOfLength(length);
    ASSERT_EQ(text.size(), static_cast<size_t>(length));
    SGurl g;
    ASSERT_TRUE(g.Parse(text.c_str()));
    char buffer[200];
    char* result = g.ToString(buffer, sizeof buffer);
    if (length == 199) {
      ASSERT_EQ(result, buffer);
      EXPECT_EQ(std::string(buffer), text);
    } else {
      EXPECT_EQ(result, nullptr);
      EXPECT_LT(strlen(buffer), sizeof buffer);  // what was written stays terminated
    }
  }
}

TEST(GurlToString, AHandMadeRecordWithABadCountPrintsAtMostFourPairs) {
  SGurl g("m:c?a=1&b=2&c=3&d=4");
  g.m_iPairCount = 99;
  char buffer[128];
  ASSERT_NE(g.ToString(buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "m:c?a=1&b=2&c=3&d=4");
  g.m_iPairCount = -5;
  ASSERT_NE(g.ToString(buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "m:c");
}

// ---- delivery -----------------------------------------------------------------------

class GhttpTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    g_seen.clear();
  }
};

TEST_F(GhttpTest, AGurlGoesToItsModuleThenTheDefaultThenEveryListener) {
  CGhttpClient client;
  GurlReceiver gift("gift"), fallback("default"), listener("listener");
  for (GurlReceiver* r : {&gift, &fallback, &listener}) r->expectedSource = &client;
  listener.Listen();
  client.RegisterGurlHandler("gift", &gift);
  EXPECT_TRUE(client.Go("gift:open?id=3"));
  EXPECT_TRUE(client.Go("task:locate?px=1"));
  client.SetDefaultHandler(&fallback);
  EXPECT_TRUE(client.Go("task:locate?px=2"));
  EXPECT_TRUE(client.Go("gift:open?id=4"));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"gift gurl gift:open?id=3", "listener gurl task:locate?px=1",
                                               "default gurl task:locate?px=2",
                                               "gift gurl gift:open?id=4"}));
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(GhttpTest, TheFirstHandlerOfAModuleStays) {
  CGhttpClient client;
  GurlReceiver first("first"), second("second");
  client.RegisterGurlHandler("gift", &first);
  client.RegisterGurlHandler("gift", &second);
  first.expectedSource = &client;
  client.Go("gift:x");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"first gurl gift:x"}));
}

TEST_F(GhttpTest, AMalformedGurlIsLoggedAndDeliversNothing) {
  CGhttpClient client;
  GurlReceiver listener("listener");
  listener.Listen();
  EXPECT_FALSE(client.Go("no colon here"));
  EXPECT_FALSE(client.Go(nullptr));
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(lines, (std::vector<std::string>{"ERRO CGhttpClient::Go: 接收的Gurl格式错误 'no colon here'\n",
                                             "ERRO CGhttpClient::Go: 接收的Gurl格式错误 ''\n"}));
}

TEST_F(GhttpTest, TheHandlerTableDispatchesToTheModuleOnly) {
  GurlHandlerTable table;
  GurlReceiver shop("shop");
  shop.expectedSource = &table;
  table.Register("shop", &shop);
  SGurl hit("shop:buy?id=1");
  SGurl miss("bank:open");
  EXPECT_TRUE(table.Dispatch(&shop, &hit));
  EXPECT_TRUE(table.Dispatch(nullptr, &miss));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"shop gurl shop:buy?id=1 sender"}));
}

// Envelopes written by the server's writers and read back.
TEST_F(GhttpTest, DataEnvelopesDeliverNamesAndLeaveTheDataToTheHandler) {
  CGhttpClient client;
  GurlReceiver named("named"), listener("listener");
  listener.Listen();
  client.RegisterGhttpHandler("npc", &named);
  for (const char* name : {"npc", "other", static_cast<const char*>(nullptr)}) {
    EvMemPacket packet(256, 64);
    packet.BeginWrite();
    WriteGhttpDataHeader(&packet, name, name ? "addr" : nullptr);
    const int32_t value = 77;
    packet.WriteBytes(&value, 4);
    packet.BeginRead();
    EXPECT_TRUE(client.OnReceive(&packet));
  }
  EXPECT_EQ(g_seen, (std::vector<std::string>{"named data npc|addr|77", "listener data other|addr|77",
                                               "listener data ||77"}));
}

TEST_F(GhttpTest, XmlEnvelopesDeliverTheDocument) {
  CGhttpClient client;
  GurlReceiver listener("listener");
  listener.Listen();
  ev_base::EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString("<dialog><item id=\"1\"/></dialog>"));
  EvMemPacket packet(1024, 64);
  packet.BeginWrite();
  ASSERT_TRUE(WriteGhttpXml(&packet, "dlg", "here", &doc));
  packet.BeginRead();
  EXPECT_TRUE(client.OnReceive(&packet));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].substr(0, 22), "listener xml dlg|here|");
}

TEST_F(GhttpTest, ANameWithoutAnAddressFailsTheAssertion) {
  EvMemPacket packet(64, 8);
  packet.BeginWrite();
  const std::string thrown = evtest::Thrown([&] { WriteGhttpDataHeader(&packet, "n", nullptr); });
  EXPECT_NE(thrown.find("Assert: szAddress!=NULL"), std::string::npos) << thrown;
  EXPECT_NE(thrown.find("ghttp_server"), std::string::npos) << thrown;
}

// Envelopes whose parts lie about their lengths: bytes and bits as loaded.
struct LieCase {
  const char* name;
  std::string bytes;
  std::vector<uint8_t> bits;
  int bitCount;
};

class GhttpLieTest : public GhttpTest, public ::testing::WithParamInterface<LieCase> {};

TEST_P(GhttpLieTest, RefusesWithALineAndDeliversNothing) {
  const LieCase& c = GetParam();
  CGhttpClient client;
  GurlReceiver listener("listener");
  listener.Listen();
  EvMemPacket packet;
  ASSERT_TRUE(packet.LoadRaw(c.bytes.data(), static_cast<int>(c.bytes.size()), c.bits.data(), c.bitCount));
  EXPECT_FALSE(client.OnReceive(&packet));
  EXPECT_TRUE(g_seen.empty());
  ASSERT_EQ(lines.size(), 1u) << All();
  EXPECT_EQ(lines[0].substr(0, 30), "ERRO CGhttpClient::OnReceive: ");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GhttpLieTest,
    ::testing::Values(
        LieCase{"NoBits", "", {}, 0},
        LieCase{"NameLongerThanTheBytes", std::string("\x40\x00" "ab", 4), {0x01}, 2},
        LieCase{"NameOfLengthZero", std::string("\x00\x00", 2), {0x01}, 2},
        LieCase{"AddressMissing", std::string("\x02\x00" "a\x00", 4), {0x01}, 2},
        LieCase{"NoXmlBit", "", {0x00}, 1},
        LieCase{"XmlMissing", "", {0x02}, 2},
        LieCase{"XmlLengthLies", std::string("\xFF\xFF" "root", 6), {0x02, 0xFF}, 16}),
    [](const ::testing::TestParamInfo<LieCase>& i) { return std::string(i.param.name); });

TEST_F(GhttpTest, SavedFormsAndRandomBytesNeverCrash) {
  CGhttpClient client;
  uint32_t x = 2463534242u;
  std::string bytes;
  for (int round = 0; round < 300; ++round) {
    bytes.clear();
    const int n = static_cast<int>(x % 64);
    for (int i = 0; i < n; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      bytes += static_cast<char>(x & 0xFF);
    }
    client.OnReceiveSaved(bytes.data(), static_cast<int>(bytes.size()));
    SGurl g;
    g.ParseBytes(bytes.data(), static_cast<int>(bytes.size()));
    char out[200];
    g.ToString(out, sizeof out);
  }
  EXPECT_FALSE(client.OnReceiveSaved(nullptr, 5));
  SGurl g;
  EXPECT_TRUE(g.ParseBytes("m:c\0?x=1", 8));
  EXPECT_EQ(Describe(&g), "m:c");
}

TEST_F(GhttpTest, TestRemoteIsANetworkEventOfTheServerClientSet) {
  EvEvent* ev = EvEvent::Find("TestRemote");
  ASSERT_EQ(ev, &g_evTestRemote);
  EXPECT_STREQ(ev->GetFormat(), "sm");
  EXPECT_EQ(ev->GetFlags(), 0x300u);
  EXPECT_EQ(ev->GetEventSet(), GetServerClientEventSet());
  EXPECT_STREQ(EvEvent::Find("gurl")->GetFormat(), "ppp");
  EXPECT_STREQ(EvEvent::Find("ghttp xml")->GetFormat(), "pssp");
  EXPECT_STREQ(EvEvent::Find("ghttp data")->GetFormat(), "pssp");
  EXPECT_EQ(EvEvent::Find("gurl")->GetFlags(), 0u);
}

}  // namespace
