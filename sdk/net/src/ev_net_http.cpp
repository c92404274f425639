#include "net/ev_net_http.h"

#include <cstdio>
#include <cstring>

#include "ev_net_internal.h"

EV_NetClientHttp::EV_NetClientHttp()
    : m_serverPort(0), m_localPort(0), m_value(nullptr), m_headerRead(false), m_headerLength(0) {
  memset(m_request, 0, sizeof m_request);
  memset(m_header, 0, sizeof m_header);
  memset(m_body, 0, sizeof m_body);
}

EV_NetClientHttp::~EV_NetClientHttp() {}

bool EV_NetClientHttp::Bind(const char* localHost, int localPort, EV_NetClientNotify* value) {
  if (localHost) m_localHost = localHost;
  m_localPort = localPort;
  m_value = value;
  m_headerRead = false;
  memset(m_request, 0, sizeof m_request);
  memset(m_header, 0, sizeof m_header);
  return true;
}

bool EV_NetClientHttp::Connect(const char* host, int port) {
  m_headerRead = false;
  if (host) m_serverHost = host;
  m_serverPort = port;
  if (!m_socket.Create(EV_NetSocket::TYPE_TCP, true)) return false;
  m_socket.SetReuseAddress(true);
  // An empty local host is not "no host": the owner binds first with
  // "localhost" or a local address.
  if (!m_socket.Bind(m_localHost.c_str(), m_localPort)) return false;
  return m_socket.Connect(m_serverHost.empty() ? nullptr : m_serverHost.c_str(), m_serverPort,
                          0xFFFFFFFFu);
}

void EV_NetClientHttp::Release(uint32_t delayMs) {
  (void)delayMs;
  m_socket.Close();
}

bool EV_NetClientHttp::GetPeerAddress(EV_NetAddress* out) { return m_socket.GetPeerAddress(out); }

const char* EV_NetClientHttp::BuildRequest(const char* path) {
  memset(m_request, 0, sizeof m_request);
  if (!path) return nullptr;
  // A line break in the path would let it add lines of its own to the request.
  if (strpbrk(path, "\r\n")) {
    EV_NET_ERROR("%s: http request path refused\n", m_socket.GetName());
    return nullptr;
  }
  int n = snprintf(m_request, sizeof m_request,
                   "GET %s HTTP/1.1\r\nHost:%s:%d\r\nAccept:*/*\r\nConnection:Keep-Alive\r\n\r\n",
                   path, m_serverHost.c_str(), m_serverPort);
  if (n < 0 || n >= static_cast<int>(sizeof m_request)) {
    // Cut short it would no longer be a request.
    memset(m_request, 0, sizeof m_request);
    EV_NET_ERROR("%s: http request too long (%d)\n", m_socket.GetName(), n);
    return nullptr;
  }
  return m_request;
}

bool EV_NetClientHttp::SendRequest(const char* path) {
  const char* request = BuildRequest(path);
  if (!request) return false;
  return m_socket.Send(request, static_cast<int>(strlen(request))) > 0;
}

const char* EV_NetClientHttp::ReadHeader(int* length) {
  if (!m_headerRead) {
    memset(m_header, 0, sizeof m_header);
    int n = 0;
    while (n < BUFFER_SIZE) {
      if (m_socket.Receive(m_header + n, 1, true) <= 0) break;
      ++n;
      if (n >= 4 && memcmp(m_header + n - 4, "\r\n\r\n", 4) == 0) break;
    }
    m_headerLength = n;
    m_headerRead = true;
  }
  if (length) *length = m_headerLength;
  return m_header;
}

int EV_NetClientHttp::GetStatusCode() {
  if (!m_headerRead) return -1;
  // The three characters after "HTTP/1.1 ", read as a decimal number.
  int value = 0;
  for (int i = 9; i < 12 && m_header[i] >= '0' && m_header[i] <= '9'; ++i)
    value = value * 10 + (m_header[i] - '0');
  return value;
}

const char* EV_NetClientHttp::ReadBody() {
  int n = m_socket.Receive(m_body, BUFFER_SIZE - 1, true);
  if (n <= 0) return nullptr;
  m_body[n] = 0;
  return m_body;
}
