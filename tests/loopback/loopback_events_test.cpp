// The server's own event list: loading, numbering by byte order, the codec
// of remote events in both directions, the init packet, and agreement with
// the event set the client builds.
#include "support/loopback/loopback_events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "base/core/ev_event.h"
#include "base/core/ev_text_util.h"
#include "loopback_test_support.h"
#include "shared/event/ghttp.h"
#include "shared/event/pending_net_events.h"
#include "shared/gs_creature/cre_events.h"

using ev_base::EvMemPacket;
using lbtest::Wire;
using nettest::Bytes;

namespace {

class EventListTest : public nettest::NetLogTest {};

Bytes Written(const EvMemPacket& p) { return Bytes(p.GetByteBuffer(), p.GetByteBuffer() + p.GetBytePosition()); }

// Unsigned byte order, the shorter first on a common start.
bool ByteLess(const std::string& a, const std::string& b) {
  int c = memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c < 0 || (c == 0 && a.size() < b.size());
}

// A read packet holding these bytes.
void Load(EvMemPacket& p, const Bytes& bytes) {
  p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
}

// ---- the list file --------------------------------------------------------------------------

TEST_F(EventListTest, CheckedInListIsNumberedByByteOrderAndItsIdColumnAgrees) {
  LoopbackEventList list;
  ASSERT_TRUE(list.LoadFile(LOOPBACK_EVENT_LIST));
  ASSERT_GT(list.GetCount(), 500);
  EXPECT_TRUE(list.StaleIds().empty()) << list.StaleIds()[0];
  for (int id = 1; id <= list.GetCount(); ++id) {
    const LoopbackEventDef* def = list.FindById(id);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->id, id);
    EXPECT_EQ(list.Find(def->name), def);
    EXPECT_TRUE(LoopbackEventList::IsWireFormat(def->format)) << def->name;
    EXPECT_NE(def->flags & 0x300u, 0u) << def->name;
    if (id > 1) {
      EXPECT_TRUE(ByteLess(list.FindById(id - 1)->name, def->name)) << def->name;
    }
  }
  EXPECT_EQ(list.FindById(0), nullptr);
  EXPECT_EQ(list.FindById(list.GetCount() + 1), nullptr);
}

TEST_F(EventListTest, NamesSortAsUnsignedBytesUpperCaseFirst) {
  LoopbackEventList list;
  ASSERT_TRUE(list.LoadText("b\t-\t0x100\tx\nab\t-\t0x100\tx\nB\t-\t0x100\tx\n\xb0\xa1\t-\t0x200\tx\n"
                            "a\t-\t0x100\tx\nabc\ti\t0x200\tx\n",
                            "text"));
  std::vector<std::string> order;
  for (int id = 1; id <= list.GetCount(); ++id) order.push_back(list.FindById(id)->name);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "ab", "abc", "b", "\xb0\xa1"}));
  // No id column: every id is stale.
  EXPECT_EQ(list.StaleIds().size(), 6u);
}

TEST_F(EventListTest, BadListLinesFailTheLoadAndKeepTheOldList) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"a\ti\t0x100\n", "three columns"},
      {"a\ti\t0x100\tx\t1\textra\n", "six columns"},
      {"a\tq\t0x100\tx\n", "unknown letter"},
      {"a\tp\t0x100\tx\n", "pointer on the wire"},
      {"a\to\t0x100\tx\n", "object"},
      {"a\tSS\t0x100\tx\n", "two variable texts"},
      {"a\tmm\t0x200\tx\n", "two packets"},
      {"a\tiiiiiiiii\t0x100\tx\n", "nine arguments"},
      {"a\ti\t0x400\tx\n", "unknown direction"},
      {"a\ti\t0\tx\n", "local event"},
      {"a\ti\t0x100\tx\t0\n", "id 0"},
      {"a\ti\t0x100\tx\tseven\n", "id not a number"},
      {"\ti\t0x100\tx\n", "no name"},
      {"a\ti\t0x100\tx\na\td\t0x100\tx\n", "a name twice"},
  };
  for (const Case& c : cases) {
    LoopbackEventList list;
    ASSERT_TRUE(list.LoadText("kept\t-\t0x100\tx\t1\n", "good"));
    m_lines.clear();
    EXPECT_FALSE(list.LoadText(c.text, "bad")) << c.why;
    EXPECT_EQ(list.GetCount(), 1) << c.why;
    EXPECT_NE(list.Find("kept"), nullptr) << c.why;
    EXPECT_EQ(m_lines.size(), 1u) << c.why;
  }
}

TEST_F(EventListTest, MissingListFileIsALoggedFailure) {
  LoopbackEventList list;
  EXPECT_FALSE(list.LoadFile("/nonexistent/events.txt"));
  EXPECT_TRUE(HasLine("loopback: event list '/nonexistent/events.txt' cannot be opened\n"));
}

// ---- writing and reading remote events ---------------------------------------------------

LoopbackEventList SmallList() {
  LoopbackEventList list;
  EXPECT_TRUE(list.LoadText("s_packet\tcccmd\t0x200\tx\n"
                            "c_numbers\tIVidfw\t0x100\tx\n"
                            "c_rest\tvcbsSm\t0x100\tx\n"
                            "both\tsm\t0x300\tx\n"
                            "s_text\ts\t0x200\tx\n",
                            "small"));
  return list;
}

TEST_F(EventListTest, ServerEventIsItsIdThenItsArgumentsOnTheWire) {
  LoopbackEventList list = SmallList();
  // Ids by byte order: both 1, c_numbers 2, c_rest 3, s_packet 4, s_text 5.
  EvMemPacket inner(64, 64);
  inner.BeginWrite();
  inner.WriteByte(0xAA);
  inner.WriteByte(0xBB);
  std::string saved(static_cast<size_t>(inner.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(inner.SaveToBuffer(&saved[0], &size));
  saved.resize(static_cast<size_t>(size));

  EvMemPacket p(256, 64);
  p.BeginWrite();
  ASSERT_TRUE(list.Write(p, "s_packet",
                         {LoopbackArg::Int('c', 1), LoopbackArg::Int('c', 2), LoopbackArg::Int('c', 3),
                          LoopbackArg::Packet(saved), LoopbackArg::Int('d', 7)}));
  Bytes expected = Wire().U16(4).U8(1).U8(2).U8(3).U16(6).U16(2).U8(0xAA).U8(0xBB).U16(0).U32(7).b;
  EXPECT_EQ(Written(p), expected);
}

TEST_F(EventListTest, ServerWritesOnlyWhatTheClientMayReceive) {
  LoopbackEventList list = SmallList();
  struct Case {
    const char* name;
    std::vector<LoopbackArg> args;
    bool ok;
  } cases[] = {
      {"s_text", {LoopbackArg::Text('s', std::string(127, 'x'))}, true},
      {"s_text", {LoopbackArg::Text('s', std::string(128, 'x'))}, false},
      {"s_text", {}, false},                                             // too few
      {"s_text", {LoopbackArg::Int('i', 1)}, false},                     // wrong letter
      {"c_rest", {}, false},                                             // client to server only
      {"nothing", {}, false},
      {"both", {LoopbackArg::Text('s', "a"), LoopbackArg::Packet("xyz")}, false},  // not a saved packet
  };
  for (const Case& c : cases) {
    EvMemPacket p(512, 64);
    p.BeginWrite();
    m_lines.clear();
    EXPECT_EQ(list.Write(p, c.name, c.args), c.ok) << c.name;
    EXPECT_EQ(m_lines.empty(), c.ok) << c.name;
  }
}

TEST_F(EventListTest, ClientEventsOfEveryLetterAreReadBack) {
  LoopbackEventList list = SmallList();
  EvMemPacket inner(64, 64);
  inner.BeginWrite();
  inner.WriteByte(5);
  uint32_t bit = 1;
  inner.SerializeBits(&bit, 1);
  std::string saved(static_cast<size_t>(inner.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(inner.SaveToBuffer(&saved[0], &size));
  float f = 2.5f, v[3] = {1.0f, -2.0f, 0.25f};
  uint32_t fbits, vbits[3];
  memcpy(&fbits, &f, 4);
  memcpy(vbits, v, 12);

  Bytes numbers = Wire().U16(2).U64(0x1122334455667788ull).U64(0x0000000200000001ull)
                      .U32(0xFFFFFFFE).U32(9).U32(fbits).U16(0xBEEF).b;
  EvMemPacket p(256, 64);
  Load(p, numbers);
  LoopbackEvent e;
  ASSERT_TRUE(list.Read(p, &e));
  EXPECT_EQ(e.def->name, "c_numbers");
  ASSERT_EQ(e.args.size(), 6u);
  EXPECT_EQ(e.args[0].number, 0x1122334455667788ll);
  EXPECT_EQ(e.args[1].number, 0x0000000200000001ll);
  EXPECT_EQ(e.args[2].number, -2);
  EXPECT_EQ(e.args[3].number, 9);
  EXPECT_EQ(e.args[4].v[0], 2.5f);
  EXPECT_EQ(e.args[5].number, 0xBEEF);

  Bytes rest = Wire().U16(3).U32(vbits[0]).U32(vbits[1]).U32(vbits[2]).U8(200).U8(1).Str("short")
                   .Str(std::string(300, 'L')).U16(static_cast<unsigned>(size)).b;
  rest.insert(rest.end(), saved.begin(), saved.begin() + size);
  Load(p, rest);
  ASSERT_TRUE(list.Read(p, &e));
  EXPECT_EQ(e.def->name, "c_rest");
  EXPECT_EQ(e.args[0].v[1], -2.0f);
  EXPECT_EQ(e.args[1].number, 200);
  EXPECT_EQ(e.args[2].number, 1);
  EXPECT_EQ(e.args[3].text, "short");
  EXPECT_EQ(e.args[4].text, std::string(300, 'L'));
  EXPECT_EQ(e.args[5].text, saved.substr(0, static_cast<size_t>(size)));
}

TEST_F(EventListTest, HostileClientEventsAreRefusedWithALogLine) {
  LoopbackEventList list = SmallList();
  struct Case {
    Bytes bytes;
    const char* line;
  } cases[] = {
      {Bytes{1}, "loopback: event message without its id\n"},
      {Wire().U16(0).b, "loopback: no event has the id 0\n"},
      {Wire().U16(6).b, "loopback: no event has the id 6\n"},
      {Wire().U16(0xFFFF).b, "loopback: no event has the id -1\n"},
      {Wire().U16(4).U8(1).U8(2).U8(3).U16(0).U32(0).b, "loopback: event 's_packet' may not be sent to the server\n"},
      {Wire().U16(2).U32(1).b, "loopback: event 'c_numbers' argument 0 could not be read\n"},
      {Wire().U16(1).Str(std::string(128, 's')).U16(0).b, "loopback: event 'both' argument 0 could not be read\n"},
      {Wire().U16(1).Str("ok").U16(3).U8(1).U8(2).U8(3).b, "loopback: event 'both' argument 1 could not be read\n"},
      {Wire().U16(1).Str("ok").U16(9).b, "loopback: event 'both' argument 1 could not be read\n"},
  };
  for (const Case& c : cases) {
    EvMemPacket p(512, 64);
    Load(p, c.bytes);
    LoopbackEvent e;
    m_lines.clear();
    EXPECT_FALSE(list.Read(p, &e)) << c.line;
    EXPECT_TRUE(HasLine(c.line)) << c.line << AllLines();
  }
  // 127 bytes are a fixed text still.
  EvMemPacket p(512, 64);
  Load(p, Wire().U16(1).Str(std::string(127, 's')).U16(4).U16(0).U16(0).b);
  LoopbackEvent e;
  EXPECT_TRUE(list.Read(p, &e)) << AllLines();
}

TEST_F(EventListTest, InitPacketCarriesTheSetNameAndCount) {
  LoopbackEventList list = SmallList();
  EvMemPacket p(512, 64);
  p.BeginWrite();
  list.WriteInitPacket(p, false);
  EXPECT_EQ(Written(p), Wire().Str("ServerClient").U16(5).b);
  p.BeginWrite();
  list.WriteInitPacket(p, true);
  Wire full;
  full.Str("ServerClient").U16(5);
  const char* names[] = {"both", "c_numbers", "c_rest", "s_packet", "s_text"};
  for (int i = 0; i < 5; ++i) full.Str(names[i]).U16(static_cast<unsigned>(i + 1));
  EXPECT_EQ(Written(p), full.b);
}

// ---- the client's own set -----------------------------------------------------------------

// The client's set sorted as the client sorts it at start.
EvEventSet* SortedClientSet() {
  // Every network event is its module's own now; asking keeps the anchor
  // that links those modules.
  EXPECT_EQ(GetPendingNetEventCount(), 0);
  EXPECT_STREQ(g_evTestRemote.GetName(), "TestRemote");
  EvEventSet* set = GetServerClientEventSet();
  if (!set->IsSorted()) set->Sort();
  return set;
}

TEST_F(EventListTest, ClientSetMatchesTheListInNamesFormatsFlagsAndIds) {
  LoopbackEventList list;
  ASSERT_TRUE(list.LoadFile(LOOPBACK_EVENT_LIST));
  EvEventSet* set = SortedClientSet();
  EXPECT_FALSE(EvEvent::HasDefinitionError()) << EvEvent::GetDefinitionError();
  int count = 0;
  for (int id = 0; id < EV_EVENT_MAX_EVENTS; ++id) {
    EvEvent* ev = set->GetSlots()[id];
    if (!ev) continue;
    ++count;
    const LoopbackEventDef* def = list.Find(ev->GetName());
    ASSERT_NE(def, nullptr) << ev->GetName() << " is not in the list";
    EXPECT_EQ(def->format, ev->GetFormat()) << ev->GetName();
    EXPECT_EQ(def->flags, ev->GetFlags()) << ev->GetName();
    EXPECT_EQ(def->id, ev->GetRemoteID()) << ev->GetName();
    EXPECT_EQ(def->listedId, ev->GetRemoteID()) << ev->GetName();
  }
  EXPECT_EQ(count, list.GetCount());
  // The server's init packet passes the client's count-only check.
  EvMemPacket p(512, 64);
  p.BeginWrite();
  list.WriteInitPacket(p, false);
  p.BeginRead();
  EXPECT_TRUE(EvEvent::ReadInitPacket(&p, false)) << AllLines();
}

// The creature module's network events (the GM switch, the race points,
// the player's moves and the rest) are declared by it alone. A second
// declaration of a name is not in the set: it keeps no set, so an event sent
// through the module's own definition would not go out, and a received one
// would carry no remote id.
TEST_F(EventListTest, TheCreatureModulesNetworkEventsAreTheSetsOwnDefinitions) {
  LoopbackEventList list;
  ASSERT_TRUE(list.LoadFile(LOOPBACK_EVENT_LIST));
  SortedClientSet();
  int network = 0;
  for (int i = 0; i < g_creEventCount; ++i) {
    const EvEvent* ev = g_creEvents[i];
    if (!ev->IsNetwork()) continue;
    ++network;
    const LoopbackEventDef* def = list.Find(ev->GetName());
    ASSERT_NE(def, nullptr) << ev->GetName();
    EXPECT_EQ(EvEvent::Find(ev->GetName()), ev) << ev->GetName();
    EXPECT_EQ(ev->GetEventSet(), GetServerClientEventSet()) << ev->GetName();
    EXPECT_EQ(ev->GetRemoteID(), def->id) << ev->GetName();
  }
  EXPECT_EQ(GetCreatureNetEventCount(), network);
  // Among them the two the present events listen to.
  EXPECT_EQ(EvEvent::Find("user_show_hide"), &g_evUserShowHide);
  EXPECT_EQ(EvEvent::Find("user_getracepoint"), &g_evUserGetRacePoint);
}

TEST_F(EventListTest, ExportOfTheClientSetGivesTheListsIdColumn) {
  LoopbackEventList list;
  ASSERT_TRUE(list.LoadFile(LOOPBACK_EVENT_LIST));
  SortedClientSet();
  std::string path = std::string(EV_TEST_BINARY_DIR) + "/loopback_export.csv";
  EvCommandTokenRecord command;
  command.count = 3;
  command.args[0] = "exportset";
  command.args[1] = "ServerClient";
  command.args[2] = path.c_str();
  EvEventDefCommand(&command, nullptr);
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "name,id");
  int rows = 0;
  while (std::getline(in, line)) {
    size_t comma = line.rfind(',');
    ASSERT_NE(comma, std::string::npos);
    std::string name = line.substr(1, comma - 2);
    const LoopbackEventDef* def = list.Find(name);
    ASSERT_NE(def, nullptr) << name;
    EXPECT_EQ(std::to_string(def->listedId), line.substr(comma + 1)) << name;
    ++rows;
  }
  EXPECT_EQ(rows, list.GetCount());
  remove(path.c_str());
}

}  // namespace
