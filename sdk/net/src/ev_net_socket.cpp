#include "net/ev_net_socket.h"

#include <cstdio>
#include <cstring>

#include "ev_net_internal.h"
#include "evplat/winsock/winsock.h"

namespace {

SOCKET AsSocket(EV_NetSocket::Handle h) { return static_cast<SOCKET>(h); }

const char* LookupErrorText(int error) {
  switch (error) {
    case WSAEINTR:
      return "WSAError: A blocking Windows Socket 1.1 call was canceled through "
             "WSACancelBlockingCall.\n";
    case WSAEFAULT:
      return "WSAError: The name parameter is not a valid part of the user address space.\n";
    case WSAEINPROGRESS:
      return "WSAError: A blocking Windows Sockets 1.1 call is in progress, or the service "
             "provider is still processing a callback function.\n";
    case WSAENETDOWN:
      return "WSAError: The network subsystem has failed.\n";
    case WSANOTINITIALISED:
      return "WSAError: A successful WSAStartup call must occur before using this function.\n";
    case WSAHOST_NOT_FOUND:
      return "WSAError: Authoritative answer host not found.\n";
    case WSATRY_AGAIN:
      return "WSAError: Nonauthoritative host not found, or server failure.\n";
    case WSANO_RECOVERY:
      return "WSAError: A nonrecoverable error occurred.\n";
    case WSANO_DATA:
      return "WSAError: Valid name, no data record of requested type.\n";
    default:
      return "WSAError: Unknown socket error.\n";
  }
}

// An int-valued socket-level option; -1 when it cannot be read.
int IntOption(SOCKET s, int name) {
  int value = 0;
  int length = sizeof value;
  if (getsockopt(s, SOL_SOCKET, name, reinterpret_cast<char*>(&value), &length) == SOCKET_ERROR)
    return -1;
  return value;
}

bool SetIntOption(SOCKET s, int name, int value) {
  return setsockopt(s, SOL_SOCKET, name, reinterpret_cast<const char*>(&value), sizeof value) !=
         SOCKET_ERROR;
}

void FillAddress(sockaddr_in* sa, uint32_t address, int port) {
  memset(sa, 0, sizeof *sa);
  sa->sin_family = AF_INET;
  sa->sin_port = htons(static_cast<u_short>(port));
  sa->sin_addr.s_addr = address;
}

}  // namespace

EV_NetSocket::EV_NetSocket() : m_handle(INVALID), m_owner(1) {
  snprintf(m_name, sizeof m_name, "%s", "EvNet");
}

EV_NetSocket::~EV_NetSocket() { Close(); }

bool EV_NetSocket::Create(int type, bool blocking) {
  Close();
  SOCKET s = socket(AF_INET, type == TYPE_UDP ? SOCK_DGRAM : SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return false;
  m_handle = static_cast<Handle>(s);
  return blocking ? SetBlocking() : SetNonBlocking();
}

void EV_NetSocket::Attach(Handle handle) {
  if (handle != m_handle) Close();
  m_handle = handle;
  SetNonBlocking();
}

bool EV_NetSocket::Close() {
  if (m_handle == INVALID) return false;
  closesocket(AsSocket(m_handle));
  m_handle = INVALID;
  return true;
}

bool EV_NetSocket::SetMode(bool nonBlocking) {
  u_long arg = nonBlocking ? 1 : 0;
  if (ioctlsocket(AsSocket(m_handle), FIONBIO, &arg) == SOCKET_ERROR) {
    if (nonBlocking)
      EV_NET_ERROR("%s: set nonblocking mode failed,IOCTLSOCKET = %d", m_name, -1);
    else
      EV_NET_ERROR("%s: set blocking mode failed,IOCTLSOCKET = %d", m_name, -1);
    return false;
  }
  return true;
}

bool EV_NetSocket::SetNonBlocking() { return SetMode(true); }

bool EV_NetSocket::SetBlocking() { return SetMode(false); }

bool EV_NetSocket::SetReuseAddress(bool on) {
  BOOL value = on ? 1 : 0;
  return setsockopt(AsSocket(m_handle), SOL_SOCKET, SO_REUSEADDR,
                    reinterpret_cast<const char*>(&value), sizeof value) != SOCKET_ERROR;
}

bool EV_NetSocket::SetSendBufferSize(int bytes) {
  return SetIntOption(AsSocket(m_handle), SO_SNDBUF, bytes);
}

bool EV_NetSocket::SetReceiveBufferSize(int bytes) {
  return SetIntOption(AsSocket(m_handle), SO_RCVBUF, bytes);
}

int EV_NetSocket::GetSendBufferSize() { return IntOption(AsSocket(m_handle), SO_SNDBUF); }

int EV_NetSocket::GetReceiveBufferSize() { return IntOption(AsSocket(m_handle), SO_RCVBUF); }

bool EV_NetSocket::SetTimeout(int receive, uint32_t ms) {
  DWORD value = ms;
  return setsockopt(AsSocket(m_handle), SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO,
                    reinterpret_cast<const char*>(&value), sizeof value) != SOCKET_ERROR;
}

bool EV_NetSocket::GetTimeout(int receive, uint32_t* ms) {
  DWORD value = 0;
  int length = sizeof value;
  if (getsockopt(AsSocket(m_handle), SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO,
                 reinterpret_cast<char*>(&value), &length) == SOCKET_ERROR)
    return false;
  if (ms) *ms = value;
  return true;
}

bool EV_NetSocket::Bind(const char* host, int port) {
  uint32_t address = INADDR_ANY;
  if (host && strcmp(host, "localhost") != 0) address = inet_addr(host);
  sockaddr_in sa;
  FillAddress(&sa, address, port);
  if (bind(AsSocket(m_handle), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) ==
      SOCKET_ERROR) {
    EV_NET_ERROR("%s: bind socket error, IP=%s, Port=%d\n", m_name, host ? host : "none", port);
    return false;
  }
  return true;
}

bool EV_NetSocket::Listen() {
  if (listen(AsSocket(m_handle), 5) == SOCKET_ERROR) {
    EV_NET_ERROR("%s: socket start listen error\n", m_name);
    return false;
  }
  return true;
}

EV_NetSocket::Handle EV_NetSocket::Accept() {
  sockaddr_in sa;
  int length = sizeof sa;
  SOCKET s = accept(AsSocket(m_handle), reinterpret_cast<sockaddr*>(&sa), &length);
  if (s == INVALID_SOCKET || s == 0) {
    EV_NET_ERROR("%s: accept ev_new socket error\n", m_name);
    return 0;
  }
  return static_cast<Handle>(s);
}

bool EV_NetSocket::Connect(const char* host, int port, uint32_t address) {
  uint32_t target = host ? inet_addr(host) : address;
  if (target == INADDR_NONE) {
    if (!host) return false;
    hostent* answer = gethostbyname(host);
    if (!answer || !answer->h_addr_list || !answer->h_addr_list[0] || answer->h_length != 4) {
      EV_NET_ERROR("%s", LookupErrorText(WSAGetLastError()));
      return false;
    }
    memcpy(&target, answer->h_addr_list[0], 4);
  }
  sockaddr_in sa;
  FillAddress(&sa, target, port);
  if (connect(AsSocket(m_handle), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) ==
      SOCKET_ERROR) {
    int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
      EV_NET_ERROR("%s: Socket connect error = %d\n", m_name, error);
      return false;
    }
  }
  return true;
}

int EV_NetSocket::Poll(int kind) {
  if (m_handle == INVALID) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(AsSocket(m_handle), &set);
  timeval zero = {0, 0};
  int n = select(0, kind == 0 ? &set : nullptr, kind == 1 ? &set : nullptr,
                 kind == 2 ? &set : nullptr, &zero);
  if (n == SOCKET_ERROR) return -1;
  return n > 0 && FD_ISSET(AsSocket(m_handle), &set) ? 1 : 0;
}

bool EV_NetSocket::IsReadable() { return Poll(0) == 1; }

bool EV_NetSocket::IsWritable() { return Poll(1) == 1; }

bool EV_NetSocket::HasException() {
  if (Poll(2) != 1) return false;
  EV_NET_INFO("%s: Socket except error = %d\n", m_name, WSAGetLastError());
  return true;
}

int EV_NetSocket::Send(const void* bytes, int count) {
  if (count <= 0 || !IsWritable()) return 0;
  int n = send(AsSocket(m_handle), static_cast<const char*>(bytes), count, 0);
  if (n == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
  return n;
}

int EV_NetSocket::Receive(void* buffer, int size, bool skipReadiness) {
  // A zero-byte receive would read as a closed connection.
  if (size <= 0) return 0;
  if (!skipReadiness && !IsReadable()) return 0;
  int n = recv(AsSocket(m_handle), static_cast<char*>(buffer), size, 0);
  if (n == 0) return -1;
  if (n == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
  return n;
}

int EV_NetSocket::SendTo(const void* bytes, int count, const char* host, int port) {
  if (!IsWritable()) return 0;
  sockaddr_in sa;
  FillAddress(&sa, host ? inet_addr(host) : INADDR_NONE, port);
  int n = sendto(AsSocket(m_handle), static_cast<const char*>(bytes), count, 0,
                 reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return n == SOCKET_ERROR ? -1 : n;
}

int EV_NetSocket::ReceiveFrom(void* buffer, int size, EV_NetAddress* from) {
  if (size <= 0 || !IsReadable()) return 0;
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  int length = sizeof sa;
  int n = recvfrom(AsSocket(m_handle), static_cast<char*>(buffer), size, 0,
                   reinterpret_cast<sockaddr*>(&sa), &length);
  if (n == SOCKET_ERROR) return -1;
  if (from) {
    from->m_text = inet_ntoa(sa.sin_addr);
    from->m_address = sa.sin_addr.s_addr;
    from->m_port = ntohs(sa.sin_port);
  }
  return n;
}

bool EV_NetSocket::GetLocalAddress(char* text, int* port, uint32_t* address) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  int length = sizeof sa;
  if (getsockname(AsSocket(m_handle), reinterpret_cast<sockaddr*>(&sa), &length) == SOCKET_ERROR)
    return false;
  if (text) snprintf(text, NAME_SIZE, "%s", inet_ntoa(sa.sin_addr));
  if (port) *port = ntohs(sa.sin_port);
  if (address) *address = sa.sin_addr.s_addr;
  return true;
}

bool EV_NetSocket::GetPeerAddress(EV_NetAddress* out) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  int length = sizeof sa;
  if (getpeername(AsSocket(m_handle), reinterpret_cast<sockaddr*>(&sa), &length) == SOCKET_ERROR)
    return false;
  if (out) {
    out->m_text = inet_ntoa(sa.sin_addr);
    out->m_address = sa.sin_addr.s_addr;
    out->m_port = ntohs(sa.sin_port);
  }
  return true;
}

void EV_NetSocket::SetName(uint32_t owner, const char* suffix) {
  m_owner = owner;
  if (!suffix) return;
  EvNetAppendSuffix(m_name, NAME_SIZE - 1, suffix);
}
