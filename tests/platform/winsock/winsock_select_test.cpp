#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "ws_test_util.h"

using namespace wstest;

namespace {

using WinsockSelect = WinsockTest;

TEST(WinsockFdSet, AddsOnceKeepsOrderAndStopsAtTheLimit) {
  EXPECT_EQ(64, FD_SETSIZE);
  fd_set set;
  FD_ZERO(&set);
  EXPECT_EQ(0u, set.fd_count);
  FD_SET(7, &set);
  FD_SET(3, &set);
  FD_SET(7, &set);
  FD_SET(9, &set);
  ASSERT_EQ(3u, set.fd_count);
  EXPECT_TRUE(FD_ISSET(3, &set));
  EXPECT_FALSE(FD_ISSET(4, &set));
  FD_CLR(7, &set);
  ASSERT_EQ(2u, set.fd_count);
  EXPECT_EQ(3u, set.fd_array[0]);
  EXPECT_EQ(9u, set.fd_array[1]);
  FD_CLR(100, &set);
  EXPECT_EQ(2u, set.fd_count);

  FD_ZERO(&set);
  for (SOCKET s = 1000; s < 1000 + FD_SETSIZE + 10; ++s) FD_SET(s, &set);
  EXPECT_EQ(static_cast<u_int>(FD_SETSIZE), set.fd_count);
  EXPECT_TRUE(FD_ISSET(1000 + FD_SETSIZE - 1, &set));
  EXPECT_FALSE(FD_ISSET(1000 + FD_SETSIZE, &set));
}

TEST_F(WinsockSelect, ReportsReadWriteAndExceptReadiness) {
  SOCKET client, server;
  ASSERT_NO_FATAL_FAILURE(NewPair(&client, &server, true));

  EXPECT_FALSE(IsReady(server, kRead));
  EXPECT_TRUE(IsReady(client, kWrite));
  EXPECT_FALSE(IsReady(client, kExcept));
  EXPECT_FALSE(IsReady(server, kExcept));

  ASSERT_EQ(4, send(client, "data", 4, 0));
  ASSERT_TRUE(WaitFor(server, kRead));

  // All three sets at once: each comes back with its ready sockets only, and
  // the result counts every entry left.
  fd_set r, w, e;
  FD_ZERO(&r);
  FD_ZERO(&w);
  FD_ZERO(&e);
  FD_SET(client, &r);
  FD_SET(server, &r);
  FD_SET(client, &w);
  FD_SET(server, &w);
  FD_SET(client, &e);
  FD_SET(server, &e);
  timeval tv = {0, 0};
  EXPECT_EQ(3, select(0, &r, &w, &e, &tv));
  ASSERT_EQ(1u, r.fd_count);
  EXPECT_EQ(server, r.fd_array[0]);
  ASSERT_EQ(2u, w.fd_count);
  EXPECT_EQ(client, w.fd_array[0]);
  EXPECT_EQ(server, w.fd_array[1]);
  EXPECT_EQ(0u, e.fd_count);

  // Nothing ready before the time-out: 0 and empty sets.
  char buf[8];
  ASSERT_EQ(4, recv(server, buf, sizeof(buf), 0));
  FD_ZERO(&r);
  FD_SET(client, &r);
  FD_SET(server, &r);
  tv.tv_sec = 0;
  tv.tv_usec = 20000;
  EXPECT_EQ(0, select(0, &r, nullptr, nullptr, &tv));
  EXPECT_EQ(0u, r.fd_count);
}

TEST_F(WinsockSelect, ListenerIsReadableWithAConnectionWaiting) {
  u_short port = 0;
  SOCKET listener = NewListener(&port, true);
  EXPECT_FALSE(IsReady(listener, kRead));
  SOCKET client = NewTcp();
  ASSERT_TRUE(SetNonBlocking(client, true));
  sockaddr_in a = Loopback(port);
  connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ASSERT_TRUE(WaitFor(listener, kRead));
  SOCKET server = accept(listener, nullptr, nullptr);
  EXPECT_NE(INVALID_SOCKET, server) << WSAGetLastError();
  EXPECT_FALSE(IsReady(listener, kRead));
}

TEST_F(WinsockSelect, FailedNonBlockingConnectShowsOnlyInTheExceptionSet) {
  u_short port = ClosedPort();
  SOCKET s = NewTcp();
  ASSERT_TRUE(SetNonBlocking(s, true));
  sockaddr_in a = Loopback(port);
  ASSERT_EQ(SOCKET_ERROR, connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());

  fd_set w, e;
  FD_ZERO(&w);
  FD_ZERO(&e);
  FD_SET(s, &w);
  FD_SET(s, &e);
  timeval tv = {kWaitMs / 1000, 0};
  ASSERT_EQ(1, select(0, nullptr, &w, &e, &tv));
  EXPECT_EQ(0u, w.fd_count) << "a failed connect must not look writable";
  ASSERT_EQ(1u, e.fd_count);
  EXPECT_EQ(s, e.fd_array[0]);
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());

  // The failure stays visible to the zero-time polls of the session.
  EXPECT_TRUE(IsReady(s, kExcept));
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
  EXPECT_FALSE(IsReady(s, kWrite));
  EXPECT_FALSE(IsReady(s, kRead));
  char b;
  EXPECT_EQ(SOCKET_ERROR, recv(s, &b, 1, 0));
  EXPECT_EQ(WSAENOTCONN, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, send(s, &b, 1, 0));
  EXPECT_EQ(WSAENOTCONN, WSAGetLastError());
}

TEST_F(WinsockSelect, FailedConnectFoundThroughTheExceptionSetAlone) {
  // The sessions ask for the exception set first, on its own.
  u_short port = ClosedPort();
  SOCKET s = NewTcp();
  ASSERT_TRUE(SetNonBlocking(s, true));
  sockaddr_in a = Loopback(port);
  ASSERT_EQ(SOCKET_ERROR, connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  ASSERT_TRUE(WaitFor(s, kExcept));
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
}

TEST_F(WinsockSelect, SuccessfulNonBlockingConnectIsWritableWithoutException) {
  u_short port = 0;
  SOCKET listener = NewListener(&port);
  SOCKET s = NewTcp();
  ASSERT_TRUE(SetNonBlocking(s, true));
  sockaddr_in a = Loopback(port);
  int r = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ASSERT_TRUE(r == 0 || WSAGetLastError() == WSAEWOULDBLOCK) << WSAGetLastError();

  // Watched through the exception set first, as the sessions do.
  EXPECT_FALSE(WaitFor(s, kExcept, 200));
  fd_set w, e;
  FD_ZERO(&w);
  FD_ZERO(&e);
  FD_SET(s, &w);
  FD_SET(s, &e);
  timeval tv = {kWaitMs / 1000, 0};
  ASSERT_EQ(1, select(0, nullptr, &w, &e, &tv));
  EXPECT_EQ(1u, w.fd_count);
  EXPECT_EQ(0u, e.fd_count);
  SOCKET server = accept(listener, nullptr, nullptr);
  ASSERT_NE(INVALID_SOCKET, server);
  EXPECT_EQ(2, send(s, "ok", 2, 0));
}

TEST_F(WinsockSelect, BlockingConnectToAClosedPortIsRefused) {
  u_short port = ClosedPort();
  SOCKET s = NewTcp();
  sockaddr_in a = Loopback(port);
  EXPECT_EQ(SOCKET_ERROR, connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
  a = Loopback(port);
  a.sin_addr.s_addr = INADDR_ANY;
  EXPECT_EQ(SOCKET_ERROR, connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  EXPECT_EQ(WSAEADDRNOTAVAIL, WSAGetLastError());
  a = Loopback(0);
  EXPECT_EQ(SOCKET_ERROR, connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  EXPECT_EQ(WSAEADDRNOTAVAIL, WSAGetLastError());
}

TEST_F(WinsockSelect, RefusesEmptyOrForeignSets) {
  timeval tv = {0, 0};
  EXPECT_EQ(SOCKET_ERROR, select(0, nullptr, nullptr, nullptr, &tv));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  fd_set r;
  FD_ZERO(&r);
  EXPECT_EQ(SOCKET_ERROR, select(0, &r, nullptr, nullptr, &tv));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());

  SOCKET s = NewTcp();
  SOCKET gone = NewTcp();
  closesocket(gone);
  FD_SET(s, &r);
  FD_SET(gone, &r);
  EXPECT_EQ(SOCKET_ERROR, select(0, &r, nullptr, nullptr, &tv));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  EXPECT_EQ(2u, r.fd_count) << "sets are left alone on failure";

  FD_ZERO(&r);
  FD_SET(s, &r);
  r.fd_count = FD_SETSIZE + 1;   // a corrupt set
  EXPECT_EQ(SOCKET_ERROR, select(0, &r, nullptr, nullptr, &tv));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());

  FD_ZERO(&r);
  FD_SET(s, &r);
  tv.tv_usec = -1;
  EXPECT_EQ(SOCKET_ERROR, select(0, &r, nullptr, nullptr, &tv));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

TEST_F(WinsockSelect, HandlesDescriptorsBeyondTheCLibrarySetSize) {
  // Push descriptor numbers past 1024, where a bitmask set would overflow.
  rlimit lim;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &lim));
  if (lim.rlim_cur < 1200) GTEST_SKIP() << "descriptor limit too low: " << lim.rlim_cur;
  std::vector<int> fillers;
  int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  fillers.push_back(probe);
  while (fillers.back() < 1100) {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fillers.push_back(fd);
  }
  SOCKET client, server;
  NewPair(&client, &server, true);
  for (int fd : fillers) close(fd);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(server, 1024u);
  EXPECT_FALSE(IsReady(server, kRead));
  ASSERT_EQ(1, send(client, "!", 1, 0));
  EXPECT_TRUE(WaitFor(server, kRead));
}

}  // namespace
