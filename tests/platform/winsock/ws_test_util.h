// Loopback helpers for the socket layer tests. Every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "evplat/winsock/winsock.h"

namespace wstest {

// Long enough for a loaded machine, short enough to end a hung test.
constexpr long kWaitMs = 5000;

inline sockaddr_in Loopback(u_short port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof(a));
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  return a;
}

inline u_short LocalPort(SOCKET s) {
  sockaddr_in a;
  int len = sizeof(a);
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

enum Which { kRead, kWrite, kExcept };

// Waits until `s` shows in the chosen set, at most kWaitMs.
inline bool WaitFor(SOCKET s, Which which, long ms = kWaitMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv;
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  int r = select(0, which == kRead ? &set : nullptr, which == kWrite ? &set : nullptr,
                 which == kExcept ? &set : nullptr, &tv);
  return r == 1 && FD_ISSET(s, &set);
}

// Zero-time readiness test, the way the sessions poll.
inline bool IsReady(SOCKET s, Which which) { return WaitFor(s, which, 0); }

inline bool SetNonBlocking(SOCKET s, bool on) {
  u_long arg = on ? 1 : 0;
  return ioctlsocket(s, FIONBIO, &arg) == 0;
}

// Bounds blocking receives so that a missing byte fails the test instead of
// hanging it.
inline bool SetReceiveTimeout(SOCKET s, DWORD ms) {
  return setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms)) == 0;
}

// Starts the layer for one test and closes what the test left open.
class WinsockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
  }
  void TearDown() override { EXPECT_EQ(0, WSACleanup()); }

  SOCKET NewTcp() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(INVALID_SOCKET, s) << WSAGetLastError();
    return s;
  }

  // A listening socket on 127.0.0.1 with a free port.
  SOCKET NewListener(u_short* port, bool nonBlocking = false) {
    SOCKET s = NewTcp();
    if (nonBlocking) {
      EXPECT_TRUE(SetNonBlocking(s, true));
    }
    sockaddr_in a = Loopback(0);
    EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a))) << WSAGetLastError();
    EXPECT_EQ(0, listen(s, 5)) << WSAGetLastError();
    *port = LocalPort(s);
    EXPECT_NE(0, *port);
    return s;
  }

  // A port on 127.0.0.1 where nothing listens.
  u_short ClosedPort() {
    SOCKET s = NewTcp();
    sockaddr_in a = Loopback(0);
    EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
    u_short port = LocalPort(s);
    closesocket(s);
    return port;
  }

  // A connected pair over loopback: client and the accepted server side.
  // Blocking pairs get a receive time-out.
  void NewPair(SOCKET* client, SOCKET* server, bool nonBlocking) {
    u_short port = 0;
    SOCKET listener = NewListener(&port, nonBlocking);
    *client = NewTcp();
    if (nonBlocking) {
      ASSERT_TRUE(SetNonBlocking(*client, true));
    }
    sockaddr_in a = Loopback(port);
    int r = connect(*client, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    if (nonBlocking) {
      ASSERT_TRUE(r == 0 || WSAGetLastError() == WSAEWOULDBLOCK) << WSAGetLastError();
      ASSERT_TRUE(WaitFor(*client, kWrite));
      ASSERT_TRUE(WaitFor(listener, kRead));
    } else {
      ASSERT_EQ(0, r) << WSAGetLastError();
    }
    *server = accept(listener, nullptr, nullptr);
    ASSERT_NE(INVALID_SOCKET, *server) << WSAGetLastError();
    closesocket(listener);
    if (!nonBlocking) {
      ASSERT_TRUE(SetReceiveTimeout(*client, kWaitMs));
      ASSERT_TRUE(SetReceiveTimeout(*server, kWaitMs));
    }
  }
};

}  // namespace wstest
