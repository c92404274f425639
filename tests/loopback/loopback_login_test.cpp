// The list and login servers against a scripted client: answers byte for
// byte, refusals, the PIN, maintenance, the redirect, and hostile input that
// closes one session while the others go on.
#include <gtest/gtest.h>

#include "loopback_test_support.h"

using lbtest::Message;
using lbtest::ScriptedClient;
using lbtest::Wire;
using nettest::Bytes;

namespace {

class LoginTest : public lbtest::LoopbackTest {
 protected:
  bool HasLineWith(const std::string& part) const {
    for (const std::string& l : m_lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // The server list as the fixture's worlds give it: the bytes of each
  // world and the bits (more, flag) per world, then the closing 0.
  void AppendWorlds(Wire* w, std::vector<int>* bits) {
    w->U64(7).Str("环回一区").U32(100).U32(3).U8(2);
    w->U64(9).Str("Second").U32(5).U32(0).U8(0);
    *bits = {1, 1, 1, 0, 0};
  }

  // A client of the login server that has seen the invitation.
  ScriptedClient* Invited() {
    ScriptedClient* c = Connect(m_server->GetLoginPort());
    Message m;
    EXPECT_TRUE(Next(c, 0, &m));
    EXPECT_EQ(m.bytes, Wire().U16(A2C_LOGIN_START).b);
    return c;
  }
};

// ---- list server -----------------------------------------------------------------

TEST_F(LoginTest, ListServerAnswersWithTheLoginServersAddress) {
  ScriptedClient* c = Connect(m_server->GetListPort());
  ASSERT_TRUE(c->Send(Bytes{LOOPBACK_LIST_REQUEST}));
  Message m;
  ASSERT_TRUE(Next(c, 0, &m));
  EXPECT_EQ(m.bytes, Wire().U8(12).Str("127.0.0.1").U16(static_cast<unsigned>(m_server->GetLoginPort())).U8(0).b);
  EXPECT_TRUE(m.bits.empty());
}

TEST_F(LoginTest, ListServerClosesOnAnythingButTheRequestByte) {
  const Bytes cases[] = {Bytes{11}, Bytes{12, 12}, Wire().U16(5001).b};
  for (const Bytes& request : cases) {
    ScriptedClient* c = Connect(m_server->GetListPort());
    m_lines.clear();
    ASSERT_TRUE(c->Send(request));
    EXPECT_TRUE(Disconnected(c)) << request.size();
    EXPECT_TRUE(c->messages.empty());
    EXPECT_TRUE(HasLineWith(": not a list request")) << AllLines();
  }
}

TEST_F(LoginTest, SilentListServerLeavesTheRequestUnanswered) {
  m_server->GetScenario().silentList = true;
  ScriptedClient* c = Connect(m_server->GetListPort());
  ASSERT_TRUE(c->Send(Bytes{LOOPBACK_LIST_REQUEST}));
  ASSERT_TRUE(Until([&] { return HasLineWith("request left unanswered"); }));
  Pump(50);
  EXPECT_TRUE(c->messages.empty());
  EXPECT_EQ(c->disconnects, 0);
}

// ---- login -----------------------------------------------------------------------

TEST_F(LoginTest, TypedLoginIsAnsweredWithTheServerListInBytesAndBits) {
  ScriptedClient* c = Invited();
  ASSERT_TRUE(c->Send(LoginRequest("tester", lbtest::Md5Hex("secret"))));
  Message m;
  ASSERT_TRUE(Next(c, 1, &m));
  Wire w;
  w.U16(A2C_LOGIN_RET).U8(0).U8(0).U16(0).U8(0);
  std::vector<int> bits;
  AppendWorlds(&w, &bits);
  EXPECT_EQ(m.bytes, w.b);
  EXPECT_EQ(m.bits, bits);
}

TEST_F(LoginTest, LoginCodesFollowAccountAndSecret) {
  struct Case {
    const char* account;
    std::string sent;
    int code;  // 0: accepted
  } cases[] = {
      {"tester", lbtest::Md5Hex("secret"), 0},
      {"platform", "tok-123", 0},                      // a token goes as given
      {"tester", "secret", LOOPBACK_REFUSE_WRONG_PASSWORD},  // plain text is not the digest
      {"tester", lbtest::Md5Hex("Secret"), LOOPBACK_REFUSE_WRONG_PASSWORD},
      {"platform", lbtest::Md5Hex("tok-123"), LOOPBACK_REFUSE_WRONG_PASSWORD},
      {"nobody", lbtest::Md5Hex("secret"), LOOPBACK_REFUSE_UNKNOWN_ACCOUNT},
      {"", "", LOOPBACK_REFUSE_UNKNOWN_ACCOUNT},
  };
  for (const Case& k : cases) {
    ScriptedClient* c = Invited();
    ASSERT_TRUE(c->Send(LoginRequest(k.account, k.sent)));
    Message m;
    ASSERT_TRUE(Next(c, 1, &m)) << k.account;
    ASSERT_GE(m.bytes.size(), 3u);
    EXPECT_EQ(m.Id(), A2C_LOGIN_RET);
    EXPECT_EQ(m.bytes[2], k.code) << k.account << " " << k.sent;
    if (k.code) {
      EXPECT_EQ(m.bytes.size(), 3u);
      EXPECT_TRUE(Disconnected(c)) << k.account;
    }
  }
  // The digest is compared in lowercase only.
  ScriptedClient* c = Invited();
  std::string upper = lbtest::Md5Hex("secret");
  for (char& ch : upper) ch = static_cast<char>(toupper(ch));
  ASSERT_TRUE(c->Send(LoginRequest("tester", upper)));
  Message m;
  ASSERT_TRUE(Next(c, 1, &m));
  EXPECT_EQ(m.bytes, Wire().U16(A2C_LOGIN_RET).U8(LOOPBACK_REFUSE_WRONG_PASSWORD).b);
}

TEST_F(LoginTest, RefusalScenariosCarryTheirFieldsAndOnlyCode22KeepsTheConnection) {
  struct Case {
    int code;
    Bytes expected;
    bool keeps;
  } cases[] = {
      {2, Wire().U16(A2C_LOGIN_RET).U8(2).b, false},
      {14, Wire().U16(A2C_LOGIN_RET).U8(14).U32(1700000000).Str("维护").b, false},
      {22, Wire().U16(A2C_LOGIN_RET).U8(22).b, true},
      {23, Wire().U16(A2C_LOGIN_RET).U8(23).Str("维护").b, false},
  };
  for (const Case& k : cases) {
    LoopbackScenario& s = m_server->GetScenario();
    ASSERT_TRUE(s.Set("refuse=" + std::to_string(k.code)));
    ASSERT_TRUE(s.Set("refusedate=1700000000"));
    ASSERT_TRUE(s.Set(u8"refusetext=维护"));  // UTF-8 in, GBK on the wire
    ScriptedClient* c = Invited();
    ASSERT_TRUE(c->Send(LoginRequest("tester", lbtest::Md5Hex("secret"))));
    Message m;
    ASSERT_TRUE(Next(c, 1, &m)) << k.code;
    EXPECT_EQ(m.bytes, k.expected) << k.code;
    if (k.keeps) {
      Pump(300);
      EXPECT_EQ(c->disconnects, 0);
      // Still the login it was: a second try is answered too.
      ASSERT_TRUE(c->Send(LoginRequest("tester", lbtest::Md5Hex("secret"))));
      ASSERT_TRUE(Next(c, 2, &m));
      EXPECT_EQ(m.bytes, k.expected);
    } else {
      EXPECT_TRUE(Disconnected(c)) << k.code;
    }
  }
}

TEST_F(LoginTest, TemporaryAccountsTellTheSecondsLeft) {
  ScriptedClient* c = Invited();
  ASSERT_TRUE(c->Send(LoginRequest("temp", lbtest::Md5Hex("secret"))));
  Message m;
  ASSERT_TRUE(Next(c, 1, &m));
  Wire w;
  w.U16(A2C_LOGIN_RET).U8(0).U8(1).U32(7199).U16(0).U8(0);
  std::vector<int> bits;
  AppendWorlds(&w, &bits);
  EXPECT_EQ(m.bytes, w.b);
  // The switch makes any account temporary.
  ASSERT_TRUE(m_server->GetScenario().Set("temp=60"));
  c = Invited();
  ASSERT_TRUE(c->Send(LoginRequest("tester", lbtest::Md5Hex("secret"))));
  ASSERT_TRUE(Next(c, 1, &m));
  ASSERT_GE(m.bytes.size(), 8u);
  EXPECT_EQ(Bytes(m.bytes.begin(), m.bytes.begin() + 8), Wire().U16(A2C_LOGIN_RET).U8(0).U8(1).U32(60).b);
}

TEST_F(LoginTest, PinIsAskedForThenTheListFollowsTheRightPin) {
  ScriptedClient* c = Invited();
  ASSERT_TRUE(c->Send(LoginRequest("pinner", lbtest::Md5Hex("secret"))));
  Message m;
  ASSERT_TRUE(Next(c, 1, &m));
  EXPECT_EQ(m.bytes, Wire().U16(A2C_LOGIN_RET).U8(0).U8(0).U16(0).U8(1).b);
  ASSERT_TRUE(c->Send(Wire().U16(C2A_PIN).Str("2468").b));
  ASSERT_TRUE(Next(c, 2, &m));
  Wire w;
  w.U16(A2C_GAME_SERVER_LIST);
  std::vector<int> bits;
  AppendWorlds(&w, &bits);
  EXPECT_EQ(m.bytes, w.b);
  EXPECT_EQ(m.bits, bits);
}

TEST_F(LoginTest, PinKindTwoCarriesThreeBytesAndAWrongPinCloses) {
  ASSERT_TRUE(m_server->GetScenario().Set("pin=2"));
  ScriptedClient* c = Invited();
  ASSERT_TRUE(c->Send(LoginRequest("pinner", lbtest::Md5Hex("secret"))));
  Message m;
  ASSERT_TRUE(Next(c, 1, &m));
  EXPECT_EQ(m.bytes, Wire().U16(A2C_LOGIN_RET).U8(0).U8(0).U16(0).U8(2).U8(1).U8(2).U8(3).b);
  ASSERT_TRUE(c->Send(Wire().U16(C2A_PIN).Str("1357").b));
  ASSERT_TRUE(Next(c, 2, &m));
  EXPECT_EQ(m.bytes, Wire().U16(A2C_LOGIN_RET).U8(LOOPBACK_REFUSE_WRONG_PASSWORD).b);
  EXPECT_TRUE(Disconnected(c));
}

TEST_F(LoginTest, ChosenWorldIsRedirectedWithFreshTokens) {
  ASSERT_TRUE(LoginAndRedirect("tester", "secret"));
  uint32_t t1 = 0, t2 = 0;
  uint64_t t3 = 0;
  m_server->GetLastTokens(&t1, &t2, &t3);
  EXPECT_EQ(m_redirect.bytes, Wire().U16(A2C_REDIR).U32(t1).U32(t2).U64(t3).Str("127.0.0.1")
                                  .U16(static_cast<unsigned>(m_server->GetGamePort())).b);
  ASSERT_TRUE(LoginAndRedirect("tester", "secret"));
  uint32_t u1 = 0, u2 = 0;
  uint64_t u3 = 0;
  m_server->GetLastTokens(&u1, &u2, &u3);
  EXPECT_FALSE(t1 == u1 && t2 == u2 && t3 == u3);
}

TEST_F(LoginTest, MaintenanceAnswersTheWorldChoiceWith5003) {
  for (int code : {1, 3}) {
    m_server->GetScenario().maintenance = code;
    ScriptedClient* c = Invited();
    ASSERT_TRUE(c->Send(LoginRequest("tester", lbtest::Md5Hex("secret"))));
    Message m;
    ASSERT_TRUE(Next(c, 1, &m));
    ASSERT_TRUE(c->Send(Wire().U16(C2A_SELECT_WORLD).U64(9).b));
    ASSERT_TRUE(Next(c, 2, &m));
    EXPECT_EQ(m.bytes, Wire().U16(A2C_SELECT_WORLD_RET).U8(static_cast<unsigned>(code)).b);
  }
}

// ---- hostile input -------------------------------------------------------------------

TEST_F(LoginTest, BadLoginMessagesCloseThatSessionOnly) {
  struct Case {
    Bytes before;  // a valid first step, or nothing
    Bytes bad;
    const char* line;
  } cases[] = {
      {{}, Wire().U16(C2A_SELECT_WORLD).U64(7).b, "message 5004 out of order"},
      {{}, Wire().U16(C2A_PIN).Str("1").b, "message 5002 out of order"},
      {{}, Wire().U16(4242).b, "unknown message 4242"},
      {{}, Wire().U16(S2C_ENTER_GAME).b, "message 1103 out of order"},
      {{}, Wire().U16(C2A_LOGIN).Str("tester").b, "truncated login"},
      {{}, Wire().U16(C2A_LOGIN).U16(60000).b, "truncated login"},
      {{}, Bytes{0x89}, "a message shorter than its id"},
      {LoginRequest("tester", lbtest::Md5Hex("secret")), Wire().U16(C2A_SELECT_WORLD).U8(7).b,
       "truncated world choice"},
      {LoginRequest("tester", lbtest::Md5Hex("secret")), Wire().U16(C2A_SELECT_WORLD).U64(8).b,
       "no world has the key 8"},
      {LoginRequest("tester", lbtest::Md5Hex("secret")), LoginRequest("tester", "x"),
       "message 5001 out of order"},
  };
  for (const Case& k : cases) {
    ScriptedClient* bystander = Invited();
    ScriptedClient* c = Invited();
    if (!k.before.empty()) {
      ASSERT_TRUE(c->Send(k.before));
      Message m;
      ASSERT_TRUE(Next(c, 1, &m));
    }
    size_t seen = c->messages.size();
    m_lines.clear();
    ASSERT_TRUE(c->Send(k.bad));
    EXPECT_TRUE(Disconnected(c)) << k.line;
    EXPECT_EQ(c->messages.size(), seen) << k.line;
    EXPECT_TRUE(HasLineWith(k.line)) << k.line << "\n" << AllLines();
    // The other session is served as before.
    ASSERT_TRUE(bystander->Send(LoginRequest("tester", lbtest::Md5Hex("secret"))));
    Message m;
    ASSERT_TRUE(Next(bystander, 1, &m)) << k.line;
    EXPECT_EQ(m.Id(), A2C_LOGIN_RET);
    EXPECT_EQ(bystander->disconnects, 0);
  }
}

TEST_F(LoginTest, FramesOutsideTheProtocolCloseTheSessionAndTheServerGoesOn) {
  nettest::RawPeer raw;
  ASSERT_TRUE(raw.ConnectTo(m_server->GetLoginPort()));
  nettest::WireFrame f;
  ASSERT_TRUE(Until([&] { return raw.NextFrame(&f); }));  // the handshake
  // A frame numbered 5 where 0 is due.
  ASSERT_TRUE(raw.Send(nettest::MessageFrame(5, Wire().U16(C2A_LOGIN).b)));
  ASSERT_TRUE(Until([&] { return HasLineWith("sent a frame it may not"); })) << AllLines();
  ASSERT_TRUE(Until([&] { return !raw.Drain(); }));
  ScriptedClient* c = Invited();
  ASSERT_TRUE(c->Send(LoginRequest("tester", lbtest::Md5Hex("secret"))));
  Message m;
  ASSERT_TRUE(Next(c, 1, &m));
  EXPECT_EQ(m.Id(), A2C_LOGIN_RET);
}

}  // namespace
