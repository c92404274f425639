// The game server against a scripted client: tokens, the role list read
// back as the selection stage reads it, creation, deletion, renaming, game
// entry, the security password, the queue, the close reason, engine events
// both ways, hostile input, and one whole conversation bounded in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/data/ev_dict.h"
#include "loopback_test_support.h"
#include "support/loopback/loopback_present.h"
#include "support/loopback/loopback_shortcut.h"
#include "support/loopback/loopback_user.h"
#include "shared/gs_creature/game_user.h"

using ev_base::EvDict;
using ev_base::EvMemPacket;
using lbtest::Message;
using lbtest::ScriptedClient;
using lbtest::Wire;
using nettest::Bytes;

namespace {

// A role list as the selection stage reads it.
struct RoleList {
  std::vector<EvDict> roles;
  uint64_t lastRole = 0;
  uint32_t serverTime = 0;
  uint32_t unused = 0;
  uint8_t forbidden = 0;
  bool complete = false;
};

RoleList ReadRoleList(const Message& m) {
  RoleList list;
  EvMemPacket p(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  p.LoadRaw(m.bytes.data(), static_cast<int>(m.bytes.size()), nullptr, 0);
  uint16_t id = 0;
  uint8_t count = 0;
  if (!p.ReadBytes(&id, 2) || id != S2C_LIST_CHAR || !p.ReadBytes(&count, 1)) return list;
  for (int i = 0; i < count; ++i) {
    list.roles.emplace_back();
    if (!EvDict::SerializePacket(p, list.roles.back())) return list;
  }
  list.complete = p.ReadBytes(&list.lastRole, 8) && p.ReadBytes(&list.serverTime, 4) &&
                  p.ReadBytes(&list.unused, 4) && p.ReadBytes(&list.forbidden, 1) &&
                  p.GetBytePosition() == p.GetByteLimit();
  return list;
}

std::vector<std::string> Names(const RoleList& list) {
  std::vector<std::string> names;
  for (const EvDict& d : list.roles) names.push_back(d.GetString("name", "?"));
  return names;
}

class GameTest : public lbtest::LoopbackTest {
 protected:
  bool HasLineWith(const std::string& part) const {
    for (const std::string& l : m_lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // Logged in at the game server up to its first answer.
  ScriptedClient* AtGame(const std::string& account, Message* first) {
    EXPECT_TRUE(LoginAndRedirect(account, "secret"));
    ScriptedClient* c = Connect(m_server->GetGamePort());
    EXPECT_TRUE(c->Send(GameLogin()));
    EXPECT_TRUE(Next(c, 0, first));
    return c;
  }

  // Sends one request and waits for the next message.
  Message Ask(ScriptedClient* c, const Bytes& request) {
    size_t seen = c->messages.size();
    EXPECT_TRUE(c->Send(request));
    Message m;
    EXPECT_TRUE(Next(c, seen, &m));
    return m;
  }
  Message After(ScriptedClient* c, size_t index) {
    Message m;
    EXPECT_TRUE(Next(c, index, &m));
    return m;
  }

  // The head of 1103: the set's name and count, then the player's record:
  // its class and object id (the header's two values are 0 and take no
  // bytes) and the role's database id.
  Bytes EnterGameAnswer(int64_t dbid) {
    return Wire()
        .U16(S2C_ENTER_GAME)
        .Str("ServerClient")
        .U16(static_cast<unsigned>(m_server->GetEvents().GetCount()))
        .U16(USER_CLASS_ID)
        .U32(LOOPBACK_USER_OBJECT_BASE + static_cast<uint32_t>(dbid))
        .U64(static_cast<uint64_t>(dbid))
        .b;
  }
  // As many bytes of the message as that head has.
  Bytes Entered(const Message& m) {
    const size_t n = std::min(m.bytes.size(), EnterGameAnswer(0).size());
    return Bytes(m.bytes.begin(), m.bytes.begin() + static_cast<std::ptrdiff_t>(n));
  }
  Bytes Create(const std::string& name, int faction, int party, int sex, int face, int hair) {
    return Wire().U16(C2S_CREATE_CHAR).Str(name).U8(faction).U8(party).U8(sex).U8(face).U8(hair).b;
  }
};

// ---- tokens and the role list ---------------------------------------------------------

TEST_F(GameTest, RoleListAfterTheTokensHoldsTheDictionariesTheSelectionStageReads) {
  uint32_t before = static_cast<uint32_t>(time(nullptr));
  Message m;
  AtGame("tester", &m);
  RoleList list = ReadRoleList(m);
  ASSERT_TRUE(list.complete);
  ASSERT_EQ(list.roles.size(), 2u);
  const EvDict& first = list.roles[0];
  EXPECT_EQ(first.Find("dbid")->m_iType, ev_base::EVDICT_INT64);
  EXPECT_EQ(first.Find("dbid")->m_data.i64, 1001);
  EXPECT_EQ(first.GetString("name", ""), "剑客");
  EXPECT_EQ(first.GetInt("faction", -1), 0);
  EXPECT_EQ(first.GetInt("party", -1), 0);
  EXPECT_EQ(first.GetInt("level", -1), 12);
  // 75: head 3, hair 1, sex 1.
  EXPECT_EQ(first.GetInt("appearance", -1) & 7, 3);
  EXPECT_EQ((first.GetInt("appearance", -1) >> 3) & 7, 1);
  EXPECT_EQ((first.GetInt("appearance", -1) >> 6) & 1, 1);
  EXPECT_EQ(first.GetInt("changename", -1), 0);
  EXPECT_EQ(list.roles[1].GetInt("changename", -1), 1);
  EXPECT_EQ(list.lastRole, 0u);
  EXPECT_GE(list.serverTime, before);
  EXPECT_LE(list.serverTime, static_cast<uint32_t>(time(nullptr)));
  EXPECT_EQ(list.forbidden, 0);
}

TEST_F(GameTest, TokensOfAnotherRedirectAreRefused) {
  ASSERT_TRUE(LoginAndRedirect("tester", "secret"));
  Bytes old = GameLogin();
  ASSERT_TRUE(LoginAndRedirect("tester", "secret"));
  Bytes current = GameLogin();
  ASSERT_NE(old, current);
  struct Case {
    Bytes login;
    const char* why;
  } cases[] = {
      {old, "an earlier redirect"},
      {Wire().U16(C2S_LOGIN).U32(1).U32(2).U64(3).b, "made up"},
  };
  for (const Case& k : cases) {
    ScriptedClient* c = Connect(m_server->GetGamePort());
    m_lines.clear();
    Message m = Ask(c, k.login);
    EXPECT_EQ(m.bytes, Wire().U16(A2C_LOGIN_RET).U8(LOOPBACK_REFUSE_GENERIC).b) << k.why;
    EXPECT_TRUE(Disconnected(c)) << k.why;
    EXPECT_TRUE(HasLineWith("tokens of no current redirect")) << k.why;
  }
  // The current ones admit once.
  ScriptedClient* c = Connect(m_server->GetGamePort());
  EXPECT_EQ(Ask(c, current).Id(), S2C_LIST_CHAR);
  ScriptedClient* again = Connect(m_server->GetGamePort());
  EXPECT_EQ(Ask(again, current).bytes, Wire().U16(A2C_LOGIN_RET).U8(LOOPBACK_REFUSE_GENERIC).b);
}

// ---- creation, deletion, renaming and entry ----------------------------------------------

TEST_F(GameTest, CreationAnswers1106ThenAFreshRoleList) {
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  ASSERT_TRUE(c->Send(Create("新人", 1, 2, 1, 4, 2)));
  EXPECT_EQ(After(c, 1).bytes, Wire().U16(S2C_CREATE_CHAR_RET).U8(0).b);
  RoleList list = ReadRoleList(After(c, 2));
  ASSERT_TRUE(list.complete);
  ASSERT_EQ(list.roles.size(), 3u);
  const EvDict& made = list.roles[2];
  EXPECT_EQ(made.GetString("name", ""), "新人");
  EXPECT_EQ(made.GetInt("faction", -1), 1);
  EXPECT_EQ(made.GetInt("party", -1), 2);
  EXPECT_EQ(made.GetInt("level", -1), 1);
  EXPECT_EQ(made.GetInt("appearance", -1), 4 | (2 << 3) | (1 << 6));
  EXPECT_GT(made.Find("dbid")->m_data.i64, 1002);
}

TEST_F(GameTest, RefusedCreationsAnswerTheirCodeAndNoList) {
  struct Case {
    std::string account;
    Bytes request;
    int code;
  } cases[] = {
      {"tester", Create("剑客", 0, 0, 0, 0, 0), LOOPBACK_ROLE_NAME_TAKEN},
      {"tester", Create("Guard", 0, 0, 0, 0, 0), LOOPBACK_ROLE_NAME_TAKEN},  // another account's
      {"tester", Create("A", 0, 1, 0, 0, 0), LOOPBACK_ROLE_BAD_REQUEST},      // not creatable
      {"tester", Create("A", 0, 3, 0, 0, 0), LOOPBACK_ROLE_BAD_REQUEST},      // creatable, no actor
      {"tester", Create("A", 0, 0, 0, 5, 0), LOOPBACK_ROLE_BAD_REQUEST},      // face 5
      {"tester", Create("A", 2, 0, 0, 0, 0), LOOPBACK_ROLE_BAD_REQUEST},      // faction 2
      {"tester", Create("A", 0, 6, 0, 0, 0), LOOPBACK_ROLE_BAD_REQUEST},      // party 6
      {"tester", Create("", 0, 0, 0, 0, 0), LOOPBACK_ROLE_BAD_REQUEST},
      {"tester", Create(std::string(32, 'n'), 0, 0, 0, 0, 0), LOOPBACK_ROLE_BAD_REQUEST},
      {"tester", Create("a\tb", 0, 0, 0, 0, 0), LOOPBACK_ROLE_BAD_REQUEST},
      {"locked", Create("A", 0, 0, 0, 0, 0), LOOPBACK_ROLE_FACTION_LOCKED},
  };
  for (const Case& k : cases) {
    Message m;
    ScriptedClient* c = AtGame(k.account, &m);
    EXPECT_EQ(Ask(c, k.request).bytes, Wire().U16(S2C_CREATE_CHAR_RET).U8(static_cast<unsigned>(k.code)).b)
        << k.code;
    Pump(30);
    EXPECT_EQ(c->messages.size(), 2u) << k.code;
    EXPECT_EQ(c->disconnects, 0);
  }
}

TEST_F(GameTest, SeventhRoleIsRefusedWithTheLimitCode) {
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  for (int i = 3; i <= 6; ++i) {
    EXPECT_EQ(Ask(c, Create("R" + std::to_string(i), 0, 0, 0, 0, 0)).bytes,
              Wire().U16(S2C_CREATE_CHAR_RET).U8(0).b);
    EXPECT_EQ(ReadRoleList(After(c, c->messages.size())).roles.size(), static_cast<size_t>(i));
  }
  EXPECT_EQ(Ask(c, Create("R7", 0, 0, 0, 0, 0)).bytes,
            Wire().U16(S2C_CREATE_CHAR_RET).U8(LOOPBACK_ROLE_LIMIT).b);
}

TEST_F(GameTest, DeletionAnswers1130ThenTheListWithoutTheRole) {
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  EXPECT_EQ(Ask(c, Wire().U16(C2S_DELETE_CHAR).U64(1001).b).bytes,
            Wire().U16(S2C_DEL_ACTOR_RET).Str("角色已删除").b);
  RoleList list = ReadRoleList(After(c, 2));
  EXPECT_EQ(Names(list), std::vector<std::string>{"Rename_me"});
  // A role the account does not have: only the text.
  EXPECT_EQ(Ask(c, Wire().U16(C2S_DELETE_CHAR).U64(1001).b).bytes,
            Wire().U16(S2C_DEL_ACTOR_RET).Str("角色不存在").b);
  Pump(30);
  EXPECT_EQ(c->messages.size(), 4u);
}

TEST_F(GameTest, EnteringSendsTheSetNameAndCountAndTheNextListPreselectsTheRole) {
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  EXPECT_EQ(Entered(Ask(c, Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b)), EnterGameAnswer(1001));
  EXPECT_EQ(Ask(c, Wire().U16(C2S_RETURN_TO_SELECT).b).bytes,
            Wire().U16(S2C_RETURNTO_SELECTCHAR_RET).U8(1).b);
  c->Close();
  AtGame("tester", &m);
  EXPECT_EQ(ReadRoleList(m).lastRole, 1001u);
}

TEST_F(GameTest, TheSavedBarFollowsTheEntryAndTheClientsBlockIsKeptAsSent) {
  ASSERT_TRUE(m_server->GetScenario().Set("shortcut=1"));
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  EXPECT_EQ(Entered(Ask(c, Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b)), EnterGameAnswer(1001));
  const std::string block = LoopbackShortcutBlock();
  ASSERT_EQ(block.size(), 2u + 7 * 16);
  Bytes expected = Wire().U16(S2C_SHORTCUT).U16(static_cast<unsigned>(block.size())).b;
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(After(c, 2).bytes, expected);
  // 1120 from the client: its block is kept as it came.
  const std::string saved = LoopbackShortcutSavedBlock();
  Bytes save = Wire().U16(C2S_SHORTCUT).U16(static_cast<unsigned>(saved.size())).b;
  save.insert(save.end(), saved.begin(), saved.end());
  ASSERT_TRUE(c->Send(save));
  ASSERT_TRUE(Until([&] { return !m_server->GetReceived().empty(); }));
  EXPECT_EQ(m_server->GetReceived().back().message, C2S_SHORTCUT);
  EXPECT_EQ(m_server->GetReceived().back().body, saved);
  EXPECT_FALSE(m_server->GetScenario().Set("shortcut=2"));
}

// The five presentation events follow the entry (and the saved bar), each
// as 1113 with the list's id and the arguments in the list's format.
TEST_F(GameTest, ThePresentationEventsFollowTheEntryAs1113InTheirOrder) {
  ASSERT_TRUE(m_server->GetScenario().Set("shortcut=1"));
  ASSERT_TRUE(m_server->GetScenario().Set("present=1"));
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  EXPECT_EQ(Entered(Ask(c, Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b)), EnterGameAnswer(1001));
  EXPECT_EQ(After(c, 2).Id(), S2C_SHORTCUT);
  const LoopbackEventList& list = m_server->GetEvents();
  auto id = [&](const char* name) {
    const LoopbackEventDef* def = list.Find(name);
    EXPECT_NE(def, nullptr) << name;
    return def ? static_cast<unsigned>(def->id) : 0u;
  };
  auto f32 = [](float v) {
    uint32_t bits = 0;
    memcpy(&bits, &v, 4);
    return bits;
  };
  const Bytes expected[] = {
      Wire().U16(S2C_EVENT).U16(id("user_getracepoint")).U32(1).U32(30).b,
      Wire().U16(S2C_EVENT).U16(id("EV_NpcBeTamedShow")).U32(7001).U32(0).b,
      Wire().U16(S2C_EVENT).U16(id("sev_add_creature_effect")).U32(7001).Str("eff_task_get").Str("root").b,
      Wire().U16(S2C_EVENT).U16(id("sev_add_scene_effect")).U32(0).Str("eff_task_finish").U32(f32(30.0f))
          .U32(f32(40.0f)).b,
      Wire().U16(S2C_EVENT).U16(id("user_show_hide")).U8(0).b,
  };
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(After(c, 3 + i).bytes, expected[i]) << "event " << i;
  // The values a client test computes from are the ones sent.
  EXPECT_EQ(LOOPBACK_PRESENT_CREATURE_ID, 7001);
  EXPECT_STREQ(kLoopbackPresentGroundEffect, "eff_task_finish");
  EXPECT_FALSE(m_server->GetScenario().Set("present=2"));
}

TEST_F(GameTest, WithoutThePresentSwitchNothingFollowsTheEntry) {
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  EXPECT_EQ(Entered(Ask(c, Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b)), EnterGameAnswer(1001));
  Pump(30);
  EXPECT_EQ(c->messages.size(), 2u);
}

TEST_F(GameTest, RenameAnswers1131AndEntersOnlyWhenTheNameIsFree) {
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  struct Case {
    const char* name;
    int code;
  } refused[] = {
      {"", LOOPBACK_ROLE_MUST_RENAME},
      {"剑客", LOOPBACK_ROLE_NAME_TAKEN},
      {"Guard", LOOPBACK_ROLE_NAME_TAKEN},
      {"\x01", LOOPBACK_ROLE_BAD_REQUEST},
  };
  for (const Case& k : refused) {
    EXPECT_EQ(Ask(c, Wire().U16(C2S_ENTER_GAME).U64(1002).Str(k.name).b).bytes,
              Wire().U16(S2C_CHAR_CHGNAME_RET).U8(static_cast<unsigned>(k.code)).b)
        << k.name;
  }
  size_t seen = c->messages.size();
  ASSERT_TRUE(c->Send(Wire().U16(C2S_ENTER_GAME).U64(1002).Str("改名").b));
  EXPECT_EQ(After(c, seen).bytes, Wire().U16(S2C_CHAR_CHGNAME_RET).U8(0).b);
  EXPECT_EQ(Entered(After(c, seen + 1)), EnterGameAnswer(1002));
  LoopbackRole* role = m_server->GetData().FindAccount("tester")->FindRole(1002);
  EXPECT_EQ(role->name, "改名");
  EXPECT_EQ(role->changeName, 0);
}

// ---- scenarios before the role list ---------------------------------------------------------

TEST_F(GameTest, SecurityPasswordIsAskedForUntilRightThenTheListFollows) {
  m_server->GetScenario().securityPassword = true;
  Message m;
  ScriptedClient* c = AtGame("guarded", &m);
  ASSERT_EQ(m.bytes.size(), 12u);
  EXPECT_EQ(Bytes(m.bytes.begin(), m.bytes.begin() + 4), Wire().U16(S2C_CHECK_SECURITY_PWD).U16(1).b);
  uint64_t value = nettest::GetU32(&m.bytes[4]) | (static_cast<uint64_t>(nettest::GetU32(&m.bytes[8])) << 32);
  auto answer = [](const std::string& pwd, uint64_t v) {
    return Wire().U16(C2S_SECURITY_PWD).Str(lbtest::Md5Hex(pwd)).U32(1).U64(v).b;
  };
  EXPECT_EQ(Ask(c, answer("wrong", value)).bytes, Wire().U16(S2C_CHECK_SECURITY_PWD_RET).U32(1).U16(0).b);
  Message again = After(c, 2);
  ASSERT_EQ(again.Id(), S2C_CHECK_SECURITY_PWD);
  value = nettest::GetU32(&again.bytes[4]) | (static_cast<uint64_t>(nettest::GetU32(&again.bytes[8])) << 32);
  EXPECT_EQ(Ask(c, answer("guard", value)).bytes, Wire().U16(S2C_CHECK_SECURITY_PWD_RET).U32(1).U16(1).b);
  EXPECT_EQ(Names(ReadRoleList(After(c, 4))), std::vector<std::string>{"Guard"});
  // An answer to another request closes the session.
  c = AtGame("guarded", &m);
  m_lines.clear();
  ASSERT_TRUE(c->Send(answer("guard", 12345)));
  EXPECT_TRUE(Disconnected(c));
  EXPECT_TRUE(HasLineWith("security answer to another request"));
}

TEST_F(GameTest, QueueCountsDownBeforeTheRoleList) {
  m_server->GetScenario().queue = 3;
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  EXPECT_EQ(m.bytes, Wire().U16(S2C_WAITING).U32(3).b);
  EXPECT_EQ(After(c, 1).bytes, Wire().U16(S2C_WAITING).U32(2).b);
  EXPECT_EQ(After(c, 2).bytes, Wire().U16(S2C_WAITING).U32(1).b);
  EXPECT_EQ(After(c, 3).Id(), S2C_LIST_CHAR);
}

TEST_F(GameTest, CloseReasonIsSaidThenTheSessionEnds) {
  ASSERT_TRUE(m_server->GetScenario().Set(u8"closereason=服务器维护"));
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  EXPECT_EQ(m.bytes, Wire().U16(S2C_CLOSE_REASON).Str("服务器维护").b);
  EXPECT_TRUE(Disconnected(c));
}

// ---- play: events both ways ----------------------------------------------------------------

TEST_F(GameTest, EventsOfPlayAreReadAndSentByTheServersOwnNumbering) {
  Message m;
  ScriptedClient* c = AtGame("tester", &m);
  ASSERT_EQ(Entered(Ask(c, Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b)), EnterGameAnswer(1001));
  const LoopbackEventList& events = m_server->GetEvents();
  const LoopbackEventDef* sit = events.Find("user_sit");
  const LoopbackEventDef* stop = events.Find("cev_item_stop_identify");
  ASSERT_NE(sit, nullptr);
  ASSERT_NE(stop, nullptr);
  ASSERT_EQ(sit->format, "c");
  ASSERT_EQ(stop->format, "");
  ASSERT_TRUE(c->Send(Wire().U16(C2S_EVENT).U16(static_cast<unsigned>(sit->id)).U8(1).b));
  // System 2 of the fixture's list is "item".
  ASSERT_TRUE(c->Send(Wire().U16(C2S_SYS_EVENT).U8(2).U16(static_cast<unsigned>(stop->id)).b));
  ASSERT_TRUE(c->Send(Wire().U16(C2S_GHTTP).Str("game://x").b));
  ASSERT_TRUE(Until([&] { return m_server->GetReceived().size() == 3; }));
  const std::vector<LoopbackReceived>& got = m_server->GetReceived();
  EXPECT_EQ(got[0].event.def, sit);
  EXPECT_EQ(got[0].event.args[0].number, 1);
  EXPECT_EQ(got[1].systemName, "item");
  EXPECT_EQ(got[1].event.def, stop);
  EXPECT_EQ(got[2].body, "game://x");

  const LoopbackEventDef* show = events.Find("user_show_hide");
  ASSERT_NE(show, nullptr);
  ASSERT_TRUE(m_server->SendEvent("tester", "user_show_hide", {LoopbackArg::Int('b', 1)}));
  EXPECT_EQ(After(c, 2).bytes, Wire().U16(S2C_EVENT).U16(static_cast<unsigned>(show->id)).U8(1).b);
  ASSERT_TRUE(m_server->SendEvent("tester", "user_show_hide", {LoopbackArg::Int('b', 0)}, "skill"));
  EXPECT_EQ(After(c, 3).bytes, Wire().U16(S2C_SYS_EVENT).U8(3).U16(static_cast<unsigned>(show->id)).U8(0).b);
  // Not for a client, not a system, not in the game.
  EXPECT_FALSE(m_server->SendEvent("tester", "user_sit", {LoopbackArg::Int('c', 1)}));
  EXPECT_FALSE(m_server->SendEvent("tester", "user_show_hide", {LoopbackArg::Int('b', 0)}, "war"));
  EXPECT_FALSE(m_server->SendEvent("guarded", "user_show_hide", {LoopbackArg::Int('b', 0)}));
}

// ---- hostile input -------------------------------------------------------------------

TEST_F(GameTest, BadGameMessagesCloseThatSessionOnly) {
  struct Case {
    bool enter;  // in the game first
    Bytes bad;
    const char* line;
  } cases[] = {
      {false, Wire().U16(C2S_LOGIN).U32(1).U32(2).U64(3).b, "message 1102 out of order"},
      {false, Wire().U16(C2S_ENTER_GAME).U64(1001).b, "truncated game entry"},
      {false, Wire().U16(C2S_ENTER_GAME).U64(2001).Str("").b, "the account has no role 2001"},
      {false, Wire().U16(C2S_CREATE_CHAR).Str("x").U8(0).b, "truncated creation"},
      {false, Wire().U16(C2S_DELETE_CHAR).U32(1001).b, "truncated deletion"},
      {false, Wire().U16(C2S_EVENT).U16(1).b, "message 1116 out of order"},
      {false, Wire().U16(C2A_LOGIN).Str("a").Str("b").b, "message 5001 out of order"},
      {false, Wire().U16(777).b, "unknown message 777"},
      {true, Wire().U16(C2S_EVENT).U16(0).b, "no event has the id 0"},
      {true, Wire().U16(C2S_EVENT).b, "event message without its id"},
      {true, Wire().U16(C2S_SYS_EVENT).U8(99).U16(1).b, "message 1117 could not be read"},
      {true, Wire().U16(C2S_CREATE_CHAR).Str("x").U8(0).U8(0).U8(0).U8(0).U8(0).b, "message 1104 out of order"},
      {true, Wire().U16(C2S_SHORTCUT).U16(10).U8(1).b, "message 1120 could not be read"},
  };
  for (const Case& k : cases) {
    Message m;
    ScriptedClient* c = AtGame("tester", &m);
    if (k.enter) {
      ASSERT_EQ(Ask(c, Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b).Id(), S2C_ENTER_GAME);
    }
    ScriptedClient* bystander = Connect(m_server->GetLoginPort());
    size_t seen = c->messages.size();
    m_lines.clear();
    ASSERT_TRUE(c->Send(k.bad));
    EXPECT_TRUE(Disconnected(c)) << k.line;
    EXPECT_EQ(c->messages.size(), seen) << k.line;
    EXPECT_TRUE(HasLineWith(k.line)) << k.line << "\n" << AllLines();
    Message hello;
    ASSERT_TRUE(Next(bystander, 0, &hello)) << k.line;
    EXPECT_EQ(hello.Id(), A2C_LOGIN_START);
  }
}

TEST_F(GameTest, TruncatedOrEarlyMessagesBeforeTheTokensClose) {
  struct Case {
    Bytes bad;
    const char* line;
  } cases[] = {
      {Wire().U16(C2S_LOGIN).U32(1).b, "truncated game login"},
      {Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b, "message 1103 out of order"},
      {Wire().U16(C2S_SECURITY_PWD).Str("x").U32(1).U64(1).b, "message 1124 out of order"},
  };
  for (const Case& k : cases) {
    ScriptedClient* c = Connect(m_server->GetGamePort());
    m_lines.clear();
    ASSERT_TRUE(c->Send(k.bad));
    EXPECT_TRUE(Disconnected(c)) << k.line;
    EXPECT_TRUE(c->messages.empty()) << k.line;
    EXPECT_TRUE(HasLineWith(k.line)) << k.line << "\n" << AllLines();
  }
}

// ---- the whole road ----------------------------------------------------------------

TEST_F(GameTest, WholeConversationFromTheListToTheGameIsBoundedInTime) {
  auto start = std::chrono::steady_clock::now();
  ScriptedClient* list = Connect(m_server->GetListPort());
  Message m = Ask(list, Bytes{LOOPBACK_LIST_REQUEST});
  ASSERT_EQ(m.bytes[0], LOOPBACK_LIST_REQUEST);
  EvMemPacket p(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  p.LoadRaw(m.bytes.data() + 1, static_cast<int>(m.bytes.size() - 1), nullptr, 0);
  const char* host = nullptr;
  uint16_t loginPort = 0;
  ASSERT_TRUE(p.ReadString(&host) && p.ReadBytes(&loginPort, 2));
  EXPECT_STREQ(host, "127.0.0.1");
  list->Close();

  ScriptedClient* login = Connect(loginPort);
  ASSERT_EQ(After(login, 0).Id(), A2C_LOGIN_START);
  m = Ask(login, LoginRequest("tester", lbtest::Md5Hex("secret")));
  ASSERT_EQ(m.Id(), A2C_LOGIN_RET);
  ASSERT_EQ(m.bytes[2], 0);
  m = Ask(login, Wire().U16(C2A_SELECT_WORLD).U64(7).b);
  ASSERT_EQ(m.Id(), A2C_REDIR);
  p.LoadRaw(m.bytes.data() + 2, static_cast<int>(m.bytes.size() - 2), nullptr, 0);
  uint32_t t1 = 0, t2 = 0;
  uint64_t t3 = 0;
  uint16_t gamePort = 0;
  ASSERT_TRUE(p.ReadBytes(&t1, 4) && p.ReadBytes(&t2, 4) && p.ReadBytes(&t3, 8) && p.ReadString(&host) &&
              p.ReadBytes(&gamePort, 2));
  login->Close();

  ScriptedClient* game = Connect(gamePort);
  m = Ask(game, Wire().U16(C2S_LOGIN).U32(t1).U32(t2).U64(t3).b);
  ASSERT_EQ(ReadRoleList(m).roles.size(), 2u);
  ASSERT_TRUE(game->Send(Create("旅人", 0, 0, 0, 1, 1)));
  ASSERT_EQ(After(game, 1).bytes, Wire().U16(S2C_CREATE_CHAR_RET).U8(0).b);
  RoleList roles = ReadRoleList(After(game, 2));
  ASSERT_EQ(roles.roles.size(), 3u);
  int64_t made = roles.roles[2].Find("dbid")->m_data.i64;
  EXPECT_EQ(Entered(Ask(game, Wire().U16(C2S_ENTER_GAME).U64(static_cast<uint64_t>(made)).Str("").b)), EnterGameAnswer(made));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(game->disconnects, 0);
}

}  // namespace
