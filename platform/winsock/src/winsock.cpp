// WinSock calls over the POSIX half in ws_native.cpp. This unit sees only the
// WinSock names; errno values are translated here.
#include "evplat/winsock/winsock.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "ws_native.h"

namespace {

// What select needs to know beyond the descriptor: whether a non-blocking
// connect is under way or has failed. The failure is kept until the next
// connect or the close, as the exception set keeps showing it.
struct SocketState {
  bool datagram = false;
  bool connecting = false;
  bool connectFailed = false;
  int connectError = 0;   // WSA code of the failed connect
  // The kernel rounds time-outs to its clock ticks and doubles buffer sizes
  // for its bookkeeping; callers read back what they set (-1: never set, the
  // kernel's own size is reported).
  uint32_t sendTimeoutMs = 0;
  uint32_t receiveTimeoutMs = 0;
  int sendBufferBytes = -1;
  int receiveBufferBytes = -1;
};

struct Registry {
  std::mutex mutex;
  int startCount = 0;
  std::unordered_map<int, SocketState> sockets;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;   // never destroyed: sockets may close during exit
  return *registry;
}

thread_local int t_lastError = 0;

int Fail(int code) {
  t_lastError = code;
  return SOCKET_ERROR;
}

SOCKET FailSocket(int code) {
  t_lastError = code;
  return INVALID_SOCKET;
}

int ErrorFromErrno(int e) {
  switch (e) {
    case EINTR: return WSAEINTR;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // Writing to a connection the peer has closed: the original reports a reset.
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAENETDOWN;   // nothing closer: the layer below failed
  }
}

// Send and receive failures: a blocking socket whose time-out ran out reports
// WSAETIMEDOUT, as the original does, not "would block".
int IoError(int fd, int e) {
  if (e == EAGAIN && evws::NativeIsNonBlocking(fd) == 0) return WSAETIMEDOUT;
  return ErrorFromErrno(e);
}

// The descriptor and state of a socket made here; false with the last error
// set when not started or not one of ours.
bool Find(SOCKET s, int* fd, SocketState* state) {
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  if (reg.startCount == 0) {
    t_lastError = WSANOTINITIALISED;
    return false;
  }
  if (s > static_cast<SOCKET>(INT_MAX)) {
    t_lastError = WSAENOTSOCK;
    return false;
  }
  auto it = reg.sockets.find(static_cast<int>(s));
  if (it == reg.sockets.end()) {
    t_lastError = WSAENOTSOCK;
    return false;
  }
  *fd = it->first;
  if (state) *state = it->second;
  return true;
}

template <typename F>
void UpdateState(int fd, F change) {
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  auto it = reg.sockets.find(fd);
  if (it != reg.sockets.end()) change(it->second);
}

// Data moved, so any connect under way has completed.
void NoteConnected(int fd, const SocketState& seen) {
  if (seen.connecting) UpdateState(fd, [](SocketState& st) { st.connecting = false; });
}

// A new descriptor becomes a socket; closed again when the layer was shut
// down meanwhile.
SOCKET Register(int fd, bool datagram) {
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  if (reg.startCount == 0) {
    evws::NativeClose(fd);
    return FailSocket(WSANOTINITIALISED);
  }
  SocketState st;
  st.datagram = datagram;
  reg.sockets[fd] = st;
  return static_cast<SOCKET>(fd);
}

bool ReadAddress(const struct sockaddr* name, int namelen, uint32_t* addr, uint16_t* port) {
  if (!name || namelen < static_cast<int>(sizeof(struct sockaddr_in))) {
    t_lastError = WSAEFAULT;
    return false;
  }
  struct sockaddr_in sin;
  std::memcpy(&sin, name, sizeof(sin));
  if (sin.sin_family != AF_INET) {
    t_lastError = WSAEAFNOSUPPORT;
    return false;
  }
  *addr = sin.sin_addr.s_addr;
  *port = sin.sin_port;
  return true;
}

bool CheckAddressOut(const struct sockaddr* name, const int* namelen) {
  if (name && (!namelen || *namelen < static_cast<int>(sizeof(struct sockaddr_in)))) {
    t_lastError = WSAEFAULT;
    return false;
  }
  return true;
}

void WriteAddress(struct sockaddr* name, int* namelen, uint32_t addr, uint16_t port) {
  if (!name) return;
  struct sockaddr_in sin;
  std::memset(&sin, 0, sizeof(sin));
  sin.sin_family = AF_INET;
  sin.sin_port = port;
  sin.sin_addr.s_addr = addr;
  std::memcpy(name, &sin, sizeof(sin));
  *namelen = static_cast<int>(sizeof(sin));
}

bool CheckBuffer(const void* buf, int len) {
  if (len < 0) {
    t_lastError = WSAEINVAL;
    return false;
  }
  if (!buf && len > 0) {
    t_lastError = WSAEFAULT;
    return false;
  }
  return true;
}

// Only the flags the original and POSIX give the same numbers: out-of-band,
// peek, do not route.
int NativeFlags(int flags) { return flags & 0x7; }

}  // namespace

// ---- start-up -------------------------------------------------------------

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof(*data));
  data->wHighVersion = MAKEWORD(2, 2);
  std::snprintf(data->szDescription, sizeof(data->szDescription), "WinSock over POSIX sockets");
  std::snprintf(data->szSystemStatus, sizeof(data->szSystemStatus), "Running");
  BYTE major = LOBYTE(versionRequested);
  BYTE minor = HIBYTE(versionRequested);
  if (major < 1) {
    data->wVersion = data->wHighVersion;
    return WSAVERNOTSUPPORTED;
  }
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : versionRequested;
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  ++reg.startCount;
  return 0;
}

int WSACleanup() {
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  if (reg.startCount == 0) return Fail(WSANOTINITIALISED);
  if (--reg.startCount == 0) {
    // The original drops every socket still open at the last clean-up.
    for (auto& entry : reg.sockets) evws::NativeClose(entry.first);
    reg.sockets.clear();
  }
  return 0;
}

int WSAGetLastError() { return t_lastError; }

// ---- sockets ----------------------------------------------------------------

SOCKET socket(int af, int type, int protocol) {
  {
    Registry& reg = TheRegistry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.startCount == 0) return FailSocket(WSANOTINITIALISED);
  }
  if (af != AF_INET) return FailSocket(WSAEAFNOSUPPORT);
  if (type != SOCK_STREAM && type != SOCK_DGRAM) return FailSocket(WSAESOCKTNOSUPPORT);
  bool datagram = type == SOCK_DGRAM;
  if (protocol != 0 && protocol != (datagram ? IPPROTO_UDP : IPPROTO_TCP)) {
    return FailSocket(WSAEPROTONOSUPPORT);
  }
  int fd = evws::NativeSocket(datagram, protocol);
  if (fd < 0) return FailSocket(ErrorFromErrno(errno));
  return Register(fd, datagram);
}

int closesocket(SOCKET s) {
  Registry& reg = TheRegistry();
  int fd;
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.startCount == 0) return Fail(WSANOTINITIALISED);
    // Never close a descriptor we did not make: a stale handle may by now
    // name somebody's file.
    auto it = s > static_cast<SOCKET>(INT_MAX) ? reg.sockets.end()
                                               : reg.sockets.find(static_cast<int>(s));
    if (it == reg.sockets.end()) return Fail(WSAENOTSOCK);
    fd = it->first;
    reg.sockets.erase(it);
  }
  if (evws::NativeClose(fd) < 0) return Fail(ErrorFromErrno(errno));
  return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  int fd;
  if (!Find(s, &fd, nullptr)) return SOCKET_ERROR;
  // Compared on 32 bits: the command may arrive sign-extended.
  if ((static_cast<unsigned long>(cmd) & 0xffffffffUL) !=
      (static_cast<unsigned long>(FIONBIO) & 0xffffffffUL)) {
    return Fail(WSAEINVAL);
  }
  if (!argp) return Fail(WSAEFAULT);
  if (evws::NativeSetNonBlocking(fd, *argp != 0) < 0) return Fail(ErrorFromErrno(errno));
  return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  int fd;
  if (!Find(s, &fd, nullptr)) return SOCKET_ERROR;
  if (level != SOL_SOCKET) return Fail(WSAEINVAL);
  if (optname != SO_REUSEADDR && optname != SO_SNDBUF && optname != SO_RCVBUF &&
      optname != SO_SNDTIMEO && optname != SO_RCVTIMEO) {
    return Fail(WSAENOPROTOOPT);
  }
  // Every option here is a 32-bit value.
  if (!optval || optlen < 4) return Fail(WSAEFAULT);
  int32_t value;
  std::memcpy(&value, optval, sizeof(value));
  int r;
  switch (optname) {
    case SO_REUSEADDR:
      r = evws::NativeSetOption(fd, evws::NativeOption::ReuseAddress, value != 0 ? 1 : 0);
      break;
    case SO_SNDBUF:
    case SO_RCVBUF: {
      bool sending = optname == SO_SNDBUF;
      int bytes = value < 0 ? 0 : value;
      r = evws::NativeSetOption(
          fd, sending ? evws::NativeOption::SendBuffer : evws::NativeOption::ReceiveBuffer, bytes);
      if (r == 0) {
        UpdateState(fd, [sending, bytes](SocketState& st) {
          (sending ? st.sendBufferBytes : st.receiveBufferBytes) = bytes;
        });
      }
      break;
    }
    default: {   // the time-outs: DWORD milliseconds
      bool receive = optname == SO_RCVTIMEO;
      uint32_t ms = static_cast<uint32_t>(value);
      r = evws::NativeSetTimeout(fd, receive, ms);
      if (r == 0) {
        UpdateState(fd, [receive, ms](SocketState& st) {
          (receive ? st.receiveTimeoutMs : st.sendTimeoutMs) = ms;
        });
      }
      break;
    }
  }
  return r < 0 ? Fail(ErrorFromErrno(errno)) : 0;
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  int fd;
  SocketState st;
  if (!Find(s, &fd, &st)) return SOCKET_ERROR;
  if (level != SOL_SOCKET) return Fail(WSAEINVAL);
  if (optname != SO_REUSEADDR && optname != SO_SNDBUF && optname != SO_RCVBUF &&
      optname != SO_SNDTIMEO && optname != SO_RCVTIMEO) {
    return Fail(WSAENOPROTOOPT);
  }
  if (!optval || !optlen || *optlen < 4) return Fail(WSAEFAULT);
  int32_t value = 0;
  int r;
  switch (optname) {
    case SO_REUSEADDR: {
      int v = 0;
      r = evws::NativeGetOption(fd, evws::NativeOption::ReuseAddress, &v);
      value = v != 0 ? 1 : 0;
      break;
    }
    case SO_SNDBUF:
    case SO_RCVBUF: {
      bool sending = optname == SO_SNDBUF;
      int set = sending ? st.sendBufferBytes : st.receiveBufferBytes;
      if (set >= 0) {
        r = 0;
        value = set;
      } else {
        int v = 0;
        r = evws::NativeGetOption(
            fd, sending ? evws::NativeOption::SendBuffer : evws::NativeOption::ReceiveBuffer, &v);
        value = v;
      }
      break;
    }
    default:
      r = 0;
      value = static_cast<int32_t>(optname == SO_RCVTIMEO ? st.receiveTimeoutMs : st.sendTimeoutMs);
      break;
  }
  if (r < 0) return Fail(ErrorFromErrno(errno));
  std::memcpy(optval, &value, sizeof(value));
  *optlen = 4;
  return 0;
}

int bind(SOCKET s, const struct sockaddr* name, int namelen) {
  int fd;
  if (!Find(s, &fd, nullptr)) return SOCKET_ERROR;
  uint32_t addr;
  uint16_t port;
  if (!ReadAddress(name, namelen, &addr, &port)) return SOCKET_ERROR;
  // Linux binds the broadcast address; the original does not, and callers
  // count on a bind to a bad host text (INADDR_NONE) failing.
  if (addr == INADDR_NONE) return Fail(WSAEADDRNOTAVAIL);
  if (evws::NativeBind(fd, addr, port) < 0) return Fail(ErrorFromErrno(errno));
  return 0;
}

int listen(SOCKET s, int backlog) {
  int fd;
  if (!Find(s, &fd, nullptr)) return SOCKET_ERROR;
  if (evws::NativeListen(fd, backlog) < 0) return Fail(ErrorFromErrno(errno));
  return 0;
}

SOCKET accept(SOCKET s, struct sockaddr* addr, int* addrlen) {
  int fd;
  if (!Find(s, &fd, nullptr)) return INVALID_SOCKET;
  if (!CheckAddressOut(addr, addrlen)) return INVALID_SOCKET;
  bool nonBlocking = evws::NativeIsNonBlocking(fd) == 1;
  uint32_t peer = 0;
  uint16_t port = 0;
  int conn = evws::NativeAccept(fd, nonBlocking, &peer, &port);
  if (conn < 0) return FailSocket(ErrorFromErrno(errno));
  SOCKET result = Register(conn, false);
  if (result != INVALID_SOCKET) WriteAddress(addr, addrlen, peer, port);
  return result;
}

int connect(SOCKET s, const struct sockaddr* name, int namelen) {
  int fd;
  if (!Find(s, &fd, nullptr)) return SOCKET_ERROR;
  uint32_t addr;
  uint16_t port;
  if (!ReadAddress(name, namelen, &addr, &port)) return SOCKET_ERROR;
  // The original refuses to connect to the any-address or port 0.
  if (addr == INADDR_ANY || port == 0) return Fail(WSAEADDRNOTAVAIL);
  if (evws::NativeConnect(fd, addr, port) == 0) {
    UpdateState(fd, [](SocketState& st) { st.connecting = st.connectFailed = false; });
    return 0;
  }
  int e = errno;
  switch (e) {
    case EINPROGRESS:
      UpdateState(fd, [](SocketState& st) {
        st.connecting = true;
        st.connectFailed = false;
      });
      // The answer of a non-blocking socket: the attempt goes on.
      return Fail(WSAEWOULDBLOCK);
    case EALREADY:
      return Fail(WSAEALREADY);
    case EISCONN:
      UpdateState(fd, [](SocketState& st) { st.connecting = st.connectFailed = false; });
      return Fail(WSAEISCONN);
    case EAGAIN:
      // No local port left; "would block" would have the caller wait forever.
      return Fail(WSAENOBUFS);
    default:
      UpdateState(fd, [](SocketState& st) { st.connecting = st.connectFailed = false; });
      return Fail(ErrorFromErrno(e));
  }
}

int send(SOCKET s, const char* buf, int len, int flags) {
  int fd;
  SocketState st;
  if (!Find(s, &fd, &st)) return SOCKET_ERROR;
  if (!CheckBuffer(buf, len)) return SOCKET_ERROR;
  if (st.connectFailed) return Fail(WSAENOTCONN);
  long n = evws::NativeSend(fd, buf, static_cast<size_t>(len), NativeFlags(flags));
  if (n < 0) return Fail(IoError(fd, errno));
  NoteConnected(fd, st);
  return static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags) {
  int fd;
  SocketState st;
  if (!Find(s, &fd, &st)) return SOCKET_ERROR;
  if (!CheckBuffer(buf, len)) return SOCKET_ERROR;
  if (st.connectFailed) return Fail(WSAENOTCONN);
  long n = evws::NativeRecv(fd, buf, static_cast<size_t>(len), NativeFlags(flags), st.datagram);
  if (n < 0) return Fail(IoError(fd, errno));
  if (n > len) return Fail(WSAEMSGSIZE);   // datagram cut to the buffer
  NoteConnected(fd, st);
  return static_cast<int>(n);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int tolen) {
  int fd;
  SocketState st;
  if (!Find(s, &fd, &st)) return SOCKET_ERROR;
  if (!CheckBuffer(buf, len)) return SOCKET_ERROR;
  long n;
  if (to) {
    uint32_t addr;
    uint16_t port;
    if (!ReadAddress(to, tolen, &addr, &port)) return SOCKET_ERROR;
    n = evws::NativeSendTo(fd, buf, static_cast<size_t>(len), NativeFlags(flags), addr, port);
  } else {
    n = evws::NativeSend(fd, buf, static_cast<size_t>(len), NativeFlags(flags));
  }
  if (n < 0) return Fail(IoError(fd, errno));
  return static_cast<int>(n);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen) {
  int fd;
  SocketState st;
  if (!Find(s, &fd, &st)) return SOCKET_ERROR;
  if (!CheckBuffer(buf, len)) return SOCKET_ERROR;
  if (!CheckAddressOut(from, fromlen)) return SOCKET_ERROR;
  uint32_t addr = 0;
  uint16_t port = 0;
  long n = evws::NativeRecvFrom(fd, buf, static_cast<size_t>(len), NativeFlags(flags),
                                st.datagram, &addr, &port);
  if (n < 0) return Fail(IoError(fd, errno));
  WriteAddress(from, fromlen, addr, port);
  if (n > len) return Fail(WSAEMSGSIZE);
  return static_cast<int>(n);
}

namespace {

// The socket's own or its peer's address, as the native call gives it.
int AddressOf(SOCKET s, struct sockaddr* name, int* namelen,
              int (*native)(int fd, uint32_t* addr, uint16_t* port)) {
  int fd;
  if (!Find(s, &fd, nullptr)) return SOCKET_ERROR;
  if (!name || !CheckAddressOut(name, namelen)) return Fail(WSAEFAULT);
  uint32_t addr;
  uint16_t port;
  if (native(fd, &addr, &port) < 0) return Fail(ErrorFromErrno(errno));
  WriteAddress(name, namelen, addr, port);
  return 0;
}

}  // namespace

int getsockname(SOCKET s, struct sockaddr* name, int* namelen) {
  return AddressOf(s, name, namelen, evws::NativeLocalAddress);
}

int getpeername(SOCKET s, struct sockaddr* name, int* namelen) {
  return AddressOf(s, name, namelen, evws::NativePeerAddress);
}

// ---- select ---------------------------------------------------------------------

int select(int /*nfds*/, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
           const struct timeval* timeout) {
  fd_set* sets[3] = {readfds, writefds, exceptfds};
  enum { kRead = 0, kWrite = 1, kExcept = 2 };
  u_int total = 0;
  for (fd_set* set : sets) {
    if (!set) continue;
    if (set->fd_count > FD_SETSIZE) return Fail(WSAEINVAL);
    total += set->fd_count;
  }
  {
    Registry& reg = TheRegistry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.startCount == 0) return Fail(WSANOTINITIALISED);
  }
  if (total == 0) return Fail(WSAEINVAL);
  if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return Fail(WSAEINVAL);

  // One entry per distinct socket; setEntry maps each set slot to its entry.
  struct Entry {
    int fd;
    bool want[3];
    bool ready[3];
    bool muted;   // reported something none of its sets asks for: stop polling it
  };
  Entry entries[3 * FD_SETSIZE];
  size_t setEntry[3][FD_SETSIZE];
  size_t count = 0;
  for (int k = 0; k < 3; ++k) {
    if (!sets[k]) continue;
    for (u_int j = 0; j < sets[k]->fd_count; ++j) {
      SOCKET s = sets[k]->fd_array[j];
      int fd;
      if (!Find(s, &fd, nullptr)) return SOCKET_ERROR;
      size_t e = 0;
      while (e < count && entries[e].fd != fd) ++e;
      if (e == count) {
        entries[count++] = Entry{fd, {false, false, false}, {false, false, false}, false};
      }
      entries[e].want[k] = true;
      setEntry[k][j] = e;
    }
  }

  long long limitMs = -1;
  if (timeout) {
    limitMs = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
  }
  const auto start = std::chrono::steady_clock::now();
  evws::NativePollEntry polls[3 * FD_SETSIZE];
  Registry& reg = TheRegistry();
  int readyCount = 0;
  int failedConnectError = 0;
  for (;;) {
    bool knownReady = false;
    {
      std::lock_guard<std::mutex> lock(reg.mutex);
      for (size_t i = 0; i < count; ++i) {
        auto it = reg.sockets.find(entries[i].fd);
        if (it == reg.sockets.end()) return Fail(WSAENOTSOCK);   // closed meanwhile
        const SocketState& st = it->second;
        polls[i].fd = entries[i].fd;
        polls[i].events = 0;
        polls[i].revents = 0;
        if (entries[i].muted || st.connectFailed) {
          polls[i].fd = -1;
          knownReady = knownReady || (st.connectFailed && entries[i].want[kExcept]);
        } else if (st.connecting) {
          polls[i].events = evws::kReadyOut;   // completion, either way, shows here
        } else {
          polls[i].events = (entries[i].want[kRead] ? evws::kReadyIn : 0u) |
                            (entries[i].want[kWrite] ? evws::kReadyOut : 0u) |
                            (entries[i].want[kExcept] ? evws::kReadyPri : 0u);
        }
      }
    }
    int waitMs = -1;
    if (knownReady) {
      waitMs = 0;
    } else if (limitMs >= 0) {
      long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
      long long left = limitMs - elapsed;
      waitMs = left <= 0 ? 0 : static_cast<int>(left > INT_MAX ? INT_MAX : left);
    }
    if (evws::NativePoll(polls, count, waitMs) < 0) {
      if (errno == EINTR) continue;
      return Fail(ErrorFromErrno(errno));
    }

    bool changed = false;
    readyCount = 0;
    failedConnectError = 0;
    {
      std::lock_guard<std::mutex> lock(reg.mutex);
      for (size_t i = 0; i < count; ++i) {
        Entry& entry = entries[i];
        auto it = reg.sockets.find(entry.fd);
        if (it == reg.sockets.end()) return Fail(WSAENOTSOCK);
        SocketState& st = it->second;
        unsigned rev = polls[i].fd < 0 ? 0u : polls[i].revents;
        if (rev & evws::kReadyNval) return Fail(WSAENOTSOCK);
        bool justFinished = false;
        if (st.connecting && (rev & (evws::kReadyOut | evws::kReadyErr | evws::kReadyHup))) {
          int error = 0;
          evws::NativeTakeError(entry.fd, &error);
          st.connecting = false;
          if (error != 0) {
            st.connectFailed = true;
            st.connectError = ErrorFromErrno(error);
          }
          justFinished = changed = true;
        }
        entry.ready[kRead] = entry.ready[kWrite] = entry.ready[kExcept] = false;
        if (st.connectFailed) {
          // Only the exception set shows a failed connect.
          entry.ready[kExcept] = entry.want[kExcept];
          if (entry.ready[kExcept]) failedConnectError = st.connectError;
        } else if (!st.connecting) {
          // Closed or reset connections read (0 or an error) and write (an
          // error) without blocking, so they count as ready.
          entry.ready[kRead] = entry.want[kRead] &&
                               (rev & (evws::kReadyIn | evws::kReadyHup | evws::kReadyErr));
          entry.ready[kWrite] = entry.want[kWrite] &&
                                (rev & (evws::kReadyOut | evws::kReadyHup | evws::kReadyErr));
          entry.ready[kExcept] = entry.want[kExcept] && (rev & evws::kReadyPri);
          bool any = entry.ready[kRead] || entry.ready[kWrite] || entry.ready[kExcept];
          if (rev != 0 && !any && !justFinished) entry.muted = true;
        }
        readyCount += entry.ready[kRead] + entry.ready[kWrite] + entry.ready[kExcept];
      }
    }
    if (readyCount > 0) break;
    if (changed) continue;   // a connect just finished: look again at once
    if (limitMs >= 0) {
      long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
      if (elapsed >= limitMs) break;
    }
  }

  for (int k = 0; k < 3; ++k) {
    if (!sets[k]) continue;
    u_int kept = 0;
    for (u_int j = 0; j < sets[k]->fd_count; ++j) {
      if (entries[setEntry[k][j]].ready[k]) sets[k]->fd_array[kept++] = sets[k]->fd_array[j];
    }
    sets[k]->fd_count = kept;
  }
  // Lets the caller log why the connect failed.
  if (failedConnectError != 0) t_lastError = failedConnectError;
  return readyCount;
}

// ---- names and byte order ---------------------------------------------------------

namespace {

constexpr size_t kMaxHostAddresses = 16;

struct HostAnswer {
  struct hostent entry;
  char name[256];
  char* aliases[1];
  char* addressList[kMaxHostAddresses + 1];
  uint32_t addresses[kMaxHostAddresses];
};

thread_local HostAnswer t_host;
thread_local char t_dotted[16];

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int DigitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else return -1;
  return v < base ? v : -1;
}

}  // namespace

struct hostent* gethostbyname(const char* name) {
  {
    Registry& reg = TheRegistry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.startCount == 0) {
      t_lastError = WSANOTINITIALISED;
      return nullptr;
    }
  }
  if (!name) {
    t_lastError = WSAEFAULT;
    return nullptr;
  }
  HostAnswer& h = t_host;
  size_t found = 0;
  int sysError = 0;
  evws::LookupResult r = evws::NativeLookup(name, h.addresses, kMaxHostAddresses, &found, h.name,
                                            sizeof(h.name), &sysError);
  switch (r) {
    case evws::LookupResult::Ok: break;
    case evws::LookupResult::NotFound: t_lastError = WSAHOST_NOT_FOUND; return nullptr;
    case evws::LookupResult::TryAgain: t_lastError = WSATRY_AGAIN; return nullptr;
    case evws::LookupResult::NoData: t_lastError = WSANO_DATA; return nullptr;
    case evws::LookupResult::NoMemory: t_lastError = WSAENOBUFS; return nullptr;
    case evws::LookupResult::System:
      t_lastError = sysError != 0 ? ErrorFromErrno(sysError) : WSANO_RECOVERY;
      return nullptr;
    case evws::LookupResult::NoRecovery:
    default: t_lastError = WSANO_RECOVERY; return nullptr;
  }
  if (h.name[0] == '\0') {
    std::strncpy(h.name, name, sizeof(h.name) - 1);
    h.name[sizeof(h.name) - 1] = '\0';
  }
  h.aliases[0] = nullptr;
  for (size_t i = 0; i < found; ++i) h.addressList[i] = reinterpret_cast<char*>(&h.addresses[i]);
  h.addressList[found] = nullptr;
  h.entry.h_name = h.name;
  h.entry.h_aliases = h.aliases;
  h.entry.h_addrtype = AF_INET;
  h.entry.h_length = 4;
  h.entry.h_addr_list = h.addressList;
  return &h.entry;
}

ULONG inet_addr(const char* cp) {
  if (!cp) return INADDR_NONE;
  uint32_t parts[4];
  int n = 0;
  const char* p = cp;
  for (;;) {
    if (*p < '0' || *p > '9') return INADDR_NONE;   // every part starts with a digit
    int base = 10;
    if (*p == '0') {
      if (p[1] == 'x' || p[1] == 'X') {
        base = 16;
        p += 2;
        if (DigitValue(*p, 16) < 0) return INADDR_NONE;
      } else {
        base = 8;
      }
    }
    uint64_t value = 0;
    for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      if (value > 0xffffffffull) return INADDR_NONE;
    }
    if (n == 4) return INADDR_NONE;
    parts[n++] = static_cast<uint32_t>(value);
    if (*p == '.') {
      ++p;
      continue;
    }
    if (*p == '\0' || IsBlank(*p)) break;
    return INADDR_NONE;
  }
  // The last part fills the bytes the earlier ones leave.
  uint32_t host;
  switch (n) {
    case 1:
      host = parts[0];
      break;
    case 2:
      if (parts[0] > 0xff || parts[1] > 0xffffff) return INADDR_NONE;
      host = (parts[0] << 24) | parts[1];
      break;
    case 3:
      if (parts[0] > 0xff || parts[1] > 0xff || parts[2] > 0xffff) return INADDR_NONE;
      host = (parts[0] << 24) | (parts[1] << 16) | parts[2];
      break;
    default:
      if (parts[0] > 0xff || parts[1] > 0xff || parts[2] > 0xff || parts[3] > 0xff) {
        return INADDR_NONE;
      }
      host = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
      break;
  }
  return htonl(host);
}

char* inet_ntoa(struct in_addr in) {
  std::snprintf(t_dotted, sizeof(t_dotted), "%u.%u.%u.%u", in.S_un.S_un_b.s_b1,
                in.S_un.S_un_b.s_b2, in.S_un.S_un_b.s_b3, in.S_un.S_un_b.s_b4);
  return t_dotted;
}
