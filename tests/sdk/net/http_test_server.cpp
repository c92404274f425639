// Plain POSIX sockets, kept apart from the socket layer under test.
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kWaitMs = 5000;

bool WaitReadable(int fd) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, kWaitMs) == 1;
}

}  // namespace

HttpTestServer::HttpTestServer(std::string response) : m_response(std::move(response)) {
  m_listen = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(m_listen, 1) != 0)
    return;
  socklen_t length = sizeof a;
  getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
  m_port = ntohs(a.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
  Wait();
  if (m_listen >= 0) close(m_listen);
}

void HttpTestServer::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

std::string HttpTestServer::Request() {
  Wait();
  return m_request;
}

void HttpTestServer::Serve() {
  if (!WaitReadable(m_listen)) return;
  int fd = accept(m_listen, nullptr, nullptr);
  if (fd < 0) return;
  char buf[4096];
  while (m_request.find("\r\n\r\n") == std::string::npos) {
    if (!WaitReadable(fd)) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    m_request.append(buf, static_cast<size_t>(n));
  }
  size_t done = 0;
  while (done < m_response.size()) {
    ssize_t n = send(fd, m_response.data() + done, m_response.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  // Let the client read to the end before the descriptor goes.
  while (WaitReadable(fd) && recv(fd, buf, sizeof buf, 0) > 0) {
  }
  close(fd);
}
