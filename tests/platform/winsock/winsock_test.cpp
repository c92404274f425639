#include "ws_test_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

using namespace wstest;

namespace {

// ---- start-up ------------------------------------------------------------------

TEST(WinsockStartup, GrantsTheRequestedVersionUpToTwoTwo) {
  struct Case {
    WORD requested;
    int result;
    WORD granted;
  } cases[] = {
      {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
      {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},
      {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
      {MAKEWORD(2, 5), 0, MAKEWORD(2, 2)},
      {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
      {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, MAKEWORD(2, 2)},
  };
  for (const Case& c : cases) {
    WSADATA data;
    std::memset(&data, 0x5a, sizeof(data));
    EXPECT_EQ(c.result, WSAStartup(c.requested, &data)) << std::hex << c.requested;
    EXPECT_EQ(c.granted, data.wVersion) << std::hex << c.requested;
    EXPECT_EQ(MAKEWORD(2, 2), data.wHighVersion);
    EXPECT_NE(nullptr, std::memchr(data.szDescription, 0, sizeof(data.szDescription)));
    if (c.result == 0) {
      EXPECT_EQ(0, WSACleanup());
    }
  }
  EXPECT_EQ(WSAEFAULT, WSAStartup(MAKEWORD(1, 1), nullptr));
}

TEST(WinsockStartup, VersionBytes) {
  EXPECT_EQ(0x0101, MAKEWORD(1, 1));
  EXPECT_EQ(0x0201, MAKEWORD(1, 2));
  EXPECT_EQ(1, LOBYTE(MAKEWORD(1, 2)));
  EXPECT_EQ(2, HIBYTE(MAKEWORD(1, 2)));
}

TEST(WinsockStartup, CallsNeedAStartedLayerAndCleanUpsAreCounted) {
  EXPECT_EQ(INVALID_SOCKET, socket(AF_INET, SOCK_STREAM, 0));
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, WSACleanup());
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());

  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
  ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
  ASSERT_EQ(0, WSACleanup());
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(INVALID_SOCKET, s) << "one start-up is still in force";
  EXPECT_EQ(0, closesocket(s));
  ASSERT_EQ(0, WSACleanup());

  EXPECT_EQ(INVALID_SOCKET, socket(AF_INET, SOCK_STREAM, 0));
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv = {0, 0};
  EXPECT_EQ(SOCKET_ERROR, select(0, &set, nullptr, nullptr, &tv));
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
  EXPECT_EQ(nullptr, gethostbyname("localhost"));
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
}

TEST(WinsockStartup, LastCleanUpClosesOpenSockets) {
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(INVALID_SOCKET, s);
  int fd = static_cast<int>(s);
  ASSERT_NE(-1, fcntl(fd, F_GETFD));
  ASSERT_EQ(0, WSACleanup());
  EXPECT_EQ(-1, fcntl(fd, F_GETFD)) << "descriptor still open after the last clean-up";
  // The handle is gone for good, also after a new start-up.
  ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
  EXPECT_EQ(SOCKET_ERROR, closesocket(s));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  ASSERT_EQ(0, WSACleanup());
}

// ---- handles and arguments ---------------------------------------------------------

using WinsockSocket = WinsockTest;

TEST_F(WinsockSocket, RefusesUnsupportedKinds) {
  struct Case {
    int af, type, protocol, error;
  } cases[] = {
      {23, SOCK_STREAM, 0, WSAEAFNOSUPPORT},
      {AF_INET, 5, 0, WSAESOCKTNOSUPPORT},
      {AF_INET, SOCK_STREAM, IPPROTO_UDP, WSAEPROTONOSUPPORT},
      {AF_INET, SOCK_DGRAM, IPPROTO_TCP, WSAEPROTONOSUPPORT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(INVALID_SOCKET, socket(c.af, c.type, c.protocol));
    EXPECT_EQ(c.error, WSAGetLastError()) << c.af << " " << c.type << " " << c.protocol;
  }
  SOCKET udp = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  EXPECT_NE(INVALID_SOCKET, udp);
  EXPECT_NE(0u, udp);
}

TEST_F(WinsockSocket, UnknownHandlesAreNotSockets) {
  SOCKET s = NewTcp();
  ASSERT_EQ(0, closesocket(s));
  char b[4] = {};
  int len = sizeof(b);
  u_long arg = 1;
  sockaddr_in a = Loopback(1);
  int alen = sizeof(a);
  for (SOCKET h : {s, INVALID_SOCKET, static_cast<SOCKET>(0x7fffffffu) + 5u}) {
    EXPECT_EQ(SOCKET_ERROR, closesocket(h));
    EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
    EXPECT_EQ(SOCKET_ERROR, send(h, b, 1, 0));
    EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
    EXPECT_EQ(SOCKET_ERROR, recv(h, b, 1, 0));
    EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
    EXPECT_EQ(SOCKET_ERROR, ioctlsocket(h, FIONBIO, &arg));
    EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
    EXPECT_EQ(SOCKET_ERROR, getsockopt(h, SOL_SOCKET, SO_SNDBUF, b, &len));
    EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
    EXPECT_EQ(SOCKET_ERROR, connect(h, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
    EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
    EXPECT_EQ(INVALID_SOCKET, accept(h, reinterpret_cast<sockaddr*>(&a), &alen));
    EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  }
}

TEST_F(WinsockSocket, NeverClosesADescriptorItDidNotMake) {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(SOCKET_ERROR, closesocket(static_cast<SOCKET>(fd)));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  EXPECT_NE(-1, fcntl(fd, F_GETFD)) << "a file was closed through closesocket";
  close(fd);
}

TEST_F(WinsockSocket, BindFailures) {
  u_short port = 0;
  SOCKET listener = NewListener(&port);
  SOCKET s = NewTcp();
  sockaddr_in a = Loopback(port);
  EXPECT_EQ(SOCKET_ERROR, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  EXPECT_EQ(WSAEADDRINUSE, WSAGetLastError());

  a = Loopback(0);
  a.sin_addr.s_addr = INADDR_NONE;   // what inet_addr gives for a bad text
  EXPECT_EQ(SOCKET_ERROR, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  EXPECT_EQ(WSAEADDRNOTAVAIL, WSAGetLastError());

  a = Loopback(0);
  a.sin_family = 23;
  EXPECT_EQ(SOCKET_ERROR, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  EXPECT_EQ(WSAEAFNOSUPPORT, WSAGetLastError());
  a = Loopback(0);
  EXPECT_EQ(SOCKET_ERROR, bind(s, reinterpret_cast<sockaddr*>(&a), 8));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, bind(s, nullptr, sizeof(a)));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());

  // The any-address binds.
  a = Loopback(0);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a))) << WSAGetLastError();
  closesocket(listener);
}

// ---- exchanging bytes --------------------------------------------------------------

TEST_F(WinsockSocket, BlockingExchangeOverLoopback) {
  u_short port = 0;
  SOCKET listener = NewListener(&port);
  SOCKET client = NewTcp();
  sockaddr_in a = Loopback(port);
  ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a))) << WSAGetLastError();
  sockaddr_in peer;
  int peerLen = sizeof(peer) + 4;
  SOCKET server = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLen);
  ASSERT_NE(INVALID_SOCKET, server) << WSAGetLastError();
  EXPECT_EQ(static_cast<int>(sizeof(sockaddr_in)), peerLen);
  EXPECT_EQ(AF_INET, peer.sin_family);
  EXPECT_EQ(inet_addr("127.0.0.1"), peer.sin_addr.s_addr);
  EXPECT_EQ(LocalPort(client), ntohs(peer.sin_port));
  ASSERT_TRUE(SetReceiveTimeout(client, kWaitMs));
  ASSERT_TRUE(SetReceiveTimeout(server, kWaitMs));

  sockaddr_in seen;
  int seenLen = sizeof(seen);
  ASSERT_EQ(0, getpeername(client, reinterpret_cast<sockaddr*>(&seen), &seenLen));
  EXPECT_EQ(port, ntohs(seen.sin_port));
  EXPECT_STREQ("127.0.0.1", inet_ntoa(seen.sin_addr));

  const char hello[] = "hello, server";
  EXPECT_EQ(static_cast<int>(sizeof(hello)), send(client, hello, sizeof(hello), 0));
  char buf[64] = {};
  int got = 0;
  while (got < static_cast<int>(sizeof(hello))) {
    int n = recv(server, buf + got, sizeof(buf) - got, 0);
    ASSERT_GT(n, 0) << WSAGetLastError();
    got += n;
  }
  EXPECT_STREQ(hello, buf);

  const char reply[] = "\x01\x00\xff binary";
  EXPECT_EQ(static_cast<int>(sizeof(reply)), send(server, reply, sizeof(reply), 0));
  char back[sizeof(reply)] = {};
  got = 0;
  while (got < static_cast<int>(sizeof(reply))) {
    int n = recv(client, back + got, sizeof(back) - got, 0);
    ASSERT_GT(n, 0) << WSAGetLastError();
    got += n;
  }
  EXPECT_EQ(0, std::memcmp(reply, back, sizeof(reply)));
}

TEST_F(WinsockSocket, NonBlockingExchangeThroughFullBuffers) {
  SOCKET client, server;
  ASSERT_NO_FATAL_FAILURE(NewPair(&client, &server, true));
  // Accepted sockets keep the listener's non-blocking mode.
  char b;
  EXPECT_EQ(SOCKET_ERROR, recv(server, &b, 1, 0));
  EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());

  int small = 16 * 1024;
  setsockopt(client, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof(small));
  setsockopt(server, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof(small));

  std::string data(4 * 1024 * 1024, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);

  // Fill until the socket refuses: the sender must see "would block".
  size_t sent = 0;
  bool wouldBlock = false;
  while (sent < data.size()) {
    int n = send(client, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n == SOCKET_ERROR) {
      ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
      wouldBlock = true;
      break;
    }
    ASSERT_GT(n, 0);
    sent += static_cast<size_t>(n);
  }
  ASSERT_TRUE(wouldBlock) << "4 MiB went out without filling the buffers";
  EXPECT_FALSE(IsReady(client, kWrite));

  // Pump both ends until everything has arrived.
  std::string received;
  std::vector<char> buf(64 * 1024);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (received.size() < data.size()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    fd_set r, w;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_SET(server, &r);
    if (sent < data.size()) FD_SET(client, &w);
    timeval tv = {1, 0};
    int ready = select(0, &r, &w, nullptr, &tv);
    ASSERT_NE(SOCKET_ERROR, ready) << WSAGetLastError();
    if (FD_ISSET(server, &r)) {
      int n = recv(server, buf.data(), static_cast<int>(buf.size()), 0);
      ASSERT_GT(n, 0) << WSAGetLastError();
      received.append(buf.data(), static_cast<size_t>(n));
    }
    if (FD_ISSET(client, &w)) {
      int n = send(client, data.data() + sent, static_cast<int>(data.size() - sent), 0);
      if (n == SOCKET_ERROR) {
        ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
      } else {
        sent += static_cast<size_t>(n);
      }
    }
  }
  EXPECT_TRUE(received == data) << "bytes changed on the way";
}

TEST_F(WinsockSocket, EmptyNonBlockingReceiveAndIdleAcceptWouldBlock) {
  u_short port = 0;
  SOCKET listener = NewListener(&port, true);
  EXPECT_EQ(INVALID_SOCKET, accept(listener, nullptr, nullptr));
  EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  closesocket(listener);

  SOCKET client, server;
  ASSERT_NO_FATAL_FAILURE(NewPair(&client, &server, true));
  char buf[16];
  for (SOCKET s : {client, server}) {
    EXPECT_EQ(SOCKET_ERROR, recv(s, buf, sizeof(buf), 0));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  }
  // Once a byte is there, it is read.
  ASSERT_EQ(1, send(server, "z", 1, 0));
  ASSERT_TRUE(WaitFor(client, kRead));
  EXPECT_EQ(1, recv(client, buf, sizeof(buf), 0));
  EXPECT_EQ('z', buf[0]);
}

TEST_F(WinsockSocket, IoctlSwitchesBlockingMode) {
  SOCKET client, server;
  ASSERT_NO_FATAL_FAILURE(NewPair(&client, &server, false));
  ASSERT_TRUE(SetReceiveTimeout(client, 100));
  char b;
  // Blocking: the receive waits, then runs out of time.
  EXPECT_EQ(SOCKET_ERROR, recv(client, &b, 1, 0));
  EXPECT_EQ(WSAETIMEDOUT, WSAGetLastError());
  ASSERT_TRUE(SetNonBlocking(client, true));
  EXPECT_EQ(SOCKET_ERROR, recv(client, &b, 1, 0));
  EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  ASSERT_TRUE(SetNonBlocking(client, false));
  EXPECT_EQ(SOCKET_ERROR, recv(client, &b, 1, 0));
  EXPECT_EQ(WSAETIMEDOUT, WSAGetLastError());

  u_long arg = 1;
  EXPECT_EQ(SOCKET_ERROR, ioctlsocket(client, 0x4004667FL, &arg));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, ioctlsocket(client, FIONBIO, nullptr));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  // The command also arrives sign-extended from 32-bit code.
  long widened = static_cast<long>(static_cast<int32_t>(0x8004667Eu));
  EXPECT_EQ(0, ioctlsocket(client, widened, &arg));
  EXPECT_EQ(SOCKET_ERROR, recv(client, &b, 1, 0));
  EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
}

TEST_F(WinsockSocket, BadBuffersFailCleanly) {
  SOCKET client, server;
  ASSERT_NO_FATAL_FAILURE(NewPair(&client, &server, true));
  EXPECT_EQ(SOCKET_ERROR, send(client, nullptr, 4, 0));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, recv(client, nullptr, 4, 0));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  char b[4];
  EXPECT_EQ(SOCKET_ERROR, send(client, b, -1, 0));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  sockaddr_in a;
  int tiny = 4;
  EXPECT_EQ(SOCKET_ERROR, getpeername(client, reinterpret_cast<sockaddr*>(&a), &tiny));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, getsockname(client, reinterpret_cast<sockaddr*>(&a), nullptr));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  EXPECT_EQ(0, send(client, b, 0, 0));
}

// ---- closing and resets ---------------------------------------------------------------

class WinsockPeerClose : public WinsockTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WinsockPeerClose, PeerThatClosesReadsAsZero) {
  SOCKET client, server;
  ASSERT_NO_FATAL_FAILURE(NewPair(&client, &server, GetParam()));
  ASSERT_EQ(3, send(server, "bye", 3, 0));
  ASSERT_EQ(0, closesocket(server));
  // Data sent before the close still arrives, then the end.
  char buf[8] = {};
  int got = 0;
  while (got < 3) {
    ASSERT_TRUE(WaitFor(client, kRead));
    int n = recv(client, buf + got, sizeof(buf) - got, 0);
    ASSERT_GT(n, 0) << WSAGetLastError();
    got += n;
  }
  EXPECT_STREQ("bye", buf);
  ASSERT_TRUE(WaitFor(client, kRead)) << "a closed connection reads without blocking";
  EXPECT_EQ(0, recv(client, buf, sizeof(buf), 0));
  EXPECT_EQ(0, recv(client, buf, sizeof(buf), 0));
}

TEST_P(WinsockPeerClose, PeerThatResetsReportsConnReset) {
  SOCKET client, server;
  ASSERT_NO_FATAL_FAILURE(NewPair(&client, &server, GetParam()));
  // Closing with unread data makes the server side reset the connection.
  ASSERT_EQ(5, send(client, "unread", 5, 0));
  ASSERT_TRUE(WaitFor(server, kRead));
  ASSERT_EQ(0, closesocket(server));
  ASSERT_TRUE(WaitFor(client, kRead));
  char buf[8];
  EXPECT_EQ(SOCKET_ERROR, recv(client, buf, sizeof(buf), 0));
  EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
}

TEST_P(WinsockPeerClose, SendingToAClosedPeerFailsWithoutASignal) {
  // Without MSG_NOSIGNAL the default action of SIGPIPE would end this test.
  std::signal(SIGPIPE, SIG_DFL);
  SOCKET client, server;
  ASSERT_NO_FATAL_FAILURE(NewPair(&client, &server, GetParam()));
  ASSERT_EQ(0, closesocket(server));
  char buf[1];
  ASSERT_TRUE(WaitFor(client, kRead));
  ASSERT_EQ(0, recv(client, buf, 1, 0));
  int result = 0;
  for (int i = 0; i < 500 && result != SOCKET_ERROR; ++i) {
    result = send(client, "data", 4, 0);
    if (result != SOCKET_ERROR) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(SOCKET_ERROR, result) << "sends to a closed peer never failed";
  EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
  // And again: still an error, still no signal.
  EXPECT_EQ(SOCKET_ERROR, send(client, "data", 4, 0));
  EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
}

INSTANTIATE_TEST_SUITE_P(BlockingAndNot, WinsockPeerClose, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "NonBlocking" : "Blocking";
                         });

// ---- options -------------------------------------------------------------------------

TEST_F(WinsockSocket, OptionsReadBackAsSet) {
  SOCKET s = NewTcp();
  // Before anything is set: the system's own sizes and no time-outs.
  for (int name : {SO_SNDBUF, SO_RCVBUF}) {
    int32_t size = 0;
    int len = 4;
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, name, reinterpret_cast<char*>(&size), &len));
    EXPECT_GT(size, 0);
  }
  for (int name : {SO_SNDTIMEO, SO_RCVTIMEO}) {
    int32_t ms = -1;
    int len = 4;
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, name, reinterpret_cast<char*>(&ms), &len));
    EXPECT_EQ(0, ms);
  }
  struct Case {
    int name;
    int32_t value;
  } cases[] = {
      {SO_SNDBUF, 64 * 1024}, {SO_RCVBUF, 96 * 1024}, {SO_REUSEADDR, 1}, {SO_REUSEADDR, 0},
      {SO_RCVTIMEO, 250},     {SO_SNDTIMEO, 1500},    {SO_RCVTIMEO, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, setsockopt(s, SOL_SOCKET, c.name, reinterpret_cast<const char*>(&c.value), 4))
        << std::hex << c.name << " " << WSAGetLastError();
    int32_t out = -7;
    int len = 4;
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, c.name, reinterpret_cast<char*>(&out), &len));
    EXPECT_EQ(4, len);
    EXPECT_EQ(c.value, out) << std::hex << c.name;
  }
}

TEST_F(WinsockSocket, BadOptionRequestsFail) {
  SOCKET s = NewTcp();
  int32_t v = 1;
  int len = 4;
  struct Case {
    int level, name, len, error;
  } cases[] = {
      {IPPROTO_TCP, SO_SNDBUF, 4, WSAEINVAL},
      {SOL_SOCKET, 0x7777, 4, WSAENOPROTOOPT},
      {SOL_SOCKET, SO_SNDBUF, 2, WSAEFAULT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SOCKET_ERROR, setsockopt(s, c.level, c.name, reinterpret_cast<char*>(&v), c.len));
    EXPECT_EQ(c.error, WSAGetLastError());
    len = c.len;
    EXPECT_EQ(SOCKET_ERROR, getsockopt(s, c.level, c.name, reinterpret_cast<char*>(&v), &len));
    EXPECT_EQ(c.error, WSAGetLastError());
  }
  EXPECT_EQ(SOCKET_ERROR, getsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&v), nullptr));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, setsockopt(s, SOL_SOCKET, SO_SNDBUF, nullptr, 4));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
}

// ---- datagrams ---------------------------------------------------------------------------

TEST_F(WinsockSocket, DatagramsCarryTheirSenderAndRefuseToBeCut) {
  SOCKET a = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  SOCKET b = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_NE(INVALID_SOCKET, a);
  ASSERT_NE(INVALID_SOCKET, b);
  sockaddr_in addr = Loopback(0);
  ASSERT_EQ(0, bind(a, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
  ASSERT_EQ(0, bind(b, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
  sockaddr_in toB = Loopback(LocalPort(b));

  ASSERT_EQ(5, sendto(a, "ping!", 5, 0, reinterpret_cast<sockaddr*>(&toB), sizeof(toB)));
  ASSERT_TRUE(WaitFor(b, kRead));
  char buf[16] = {};
  sockaddr_in from;
  int fromLen = sizeof(from);
  ASSERT_EQ(5, recvfrom(b, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fromLen));
  EXPECT_STREQ("ping!", buf);
  EXPECT_EQ(LocalPort(a), ntohs(from.sin_port));
  EXPECT_EQ(inet_addr("127.0.0.1"), from.sin_addr.s_addr);

  // A datagram larger than the buffer fails, with its start delivered.
  ASSERT_EQ(10, sendto(a, "0123456789", 10, 0, reinterpret_cast<sockaddr*>(&toB), sizeof(toB)));
  ASSERT_TRUE(WaitFor(b, kRead));
  char small[4] = {};
  fromLen = sizeof(from);
  EXPECT_EQ(SOCKET_ERROR, recvfrom(b, small, sizeof(small), 0, reinterpret_cast<sockaddr*>(&from),
                                   &fromLen));
  EXPECT_EQ(WSAEMSGSIZE, WSAGetLastError());
  EXPECT_EQ(0, std::memcmp(small, "0123", 4));
  EXPECT_FALSE(IsReady(b, kRead)) << "the rest of a cut datagram is dropped";
}

}  // namespace
