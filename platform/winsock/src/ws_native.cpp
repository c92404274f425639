#include "ws_native.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace evws {
namespace {

sockaddr_in MakeAddress(uint32_t addr, uint16_t port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = port;
  sa.sin_addr.s_addr = addr;
  return sa;
}

void SplitAddress(const sockaddr_in& sa, uint32_t* addr, uint16_t* port) {
  if (addr) *addr = sa.sin_addr.s_addr;
  if (port) *port = sa.sin_port;
}

int OptionName(NativeOption option) {
  switch (option) {
    case NativeOption::ReuseAddress: return SO_REUSEADDR;
    case NativeOption::SendBuffer: return SO_SNDBUF;
    case NativeOption::ReceiveBuffer: return SO_RCVBUF;
  }
  return -1;
}

short PollEvents(unsigned events) {
  short e = 0;
  if (events & kReadyIn) e |= POLLIN;
  if (events & kReadyOut) e |= POLLOUT;
  if (events & kReadyPri) e |= POLLPRI;
  return e;
}

unsigned ReadyBits(short revents) {
  unsigned r = 0;
  if (revents & POLLIN) r |= kReadyIn;
  if (revents & POLLOUT) r |= kReadyOut;
  if (revents & POLLPRI) r |= kReadyPri;
  if (revents & POLLERR) r |= kReadyErr;
  if (revents & POLLHUP) r |= kReadyHup;
  if (revents & POLLNVAL) r |= kReadyNval;
  return r;
}

}  // namespace

int NativeSocket(bool datagram, int protocol) {
  // Close-on-exec: a started helper program must not keep our ports open.
  return ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, protocol);
}

int NativeClose(int fd) {
  // Linux releases the descriptor even when close reports EINTR.
  int r = ::close(fd);
  return (r < 0 && errno == EINTR) ? 0 : r;
}

int NativeSetNonBlocking(int fd, bool on) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted == flags) return 0;
  return ::fcntl(fd, F_SETFL, wanted);
}

int NativeIsNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  return (flags & O_NONBLOCK) ? 1 : 0;
}

int NativeBind(int fd, uint32_t addr, uint16_t port) {
  sockaddr_in sa = MakeAddress(addr, port);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
}

int NativeListen(int fd, int backlog) { return ::listen(fd, backlog); }

int NativeAccept(int fd, bool nonBlocking, uint32_t* addr, uint16_t* port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof(sa));
  int r;
  do {
    socklen_t len = sizeof(sa);
    r = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len,
                  SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0));
  } while (r < 0 && errno == EINTR);
  if (r >= 0) SplitAddress(sa, addr, port);
  return r;
}

int NativeConnect(int fd, uint32_t addr, uint16_t port) {
  sockaddr_in sa = MakeAddress(addr, port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0) return 0;
  if (errno != EINTR) return -1;
  // The attempt goes on after the interruption.
  if (NativeIsNonBlocking(fd) == 1) {
    errno = EINPROGRESS;
    return -1;
  }
  pollfd p = {fd, POLLOUT, 0};
  int r;
  do {
    r = ::poll(&p, 1, -1);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  int error = 0;
  if (NativeTakeError(fd, &error) < 0) return -1;
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

long NativeSend(int fd, const void* buf, size_t len, int flags) {
  ssize_t r;
  do {
    r = ::send(fd, buf, len, flags | MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

long NativeSendTo(int fd, const void* buf, size_t len, int flags, uint32_t addr, uint16_t port) {
  sockaddr_in sa = MakeAddress(addr, port);
  ssize_t r;
  do {
    r = ::sendto(fd, buf, len, flags | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa),
                 sizeof(sa));
  } while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

long NativeRecv(int fd, void* buf, size_t len, int flags, bool wholeDatagram) {
  return NativeRecvFrom(fd, buf, len, flags, wholeDatagram, nullptr, nullptr);
}

long NativeRecvFrom(int fd, void* buf, size_t len, int flags, bool wholeDatagram, uint32_t* addr,
                    uint16_t* port) {
  // MSG_TRUNC only on datagram sockets: on a stream it would discard data.
  if (wholeDatagram) flags |= MSG_TRUNC;
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof(sa));
  ssize_t r;
  do {
    socklen_t salen = sizeof(sa);
    r = ::recvfrom(fd, buf, len, flags, reinterpret_cast<sockaddr*>(&sa), &salen);
  } while (r < 0 && errno == EINTR);
  if (r >= 0) SplitAddress(sa, addr, port);
  return static_cast<long>(r);
}

namespace {

// The address one of the name calls (getsockname, getpeername) gives.
int NameOf(int fd, int (*call)(int, sockaddr*, socklen_t*), uint32_t* addr, uint16_t* port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof(sa));
  socklen_t len = sizeof(sa);
  if (call(fd, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return -1;
  SplitAddress(sa, addr, port);
  return 0;
}

}  // namespace

int NativeLocalAddress(int fd, uint32_t* addr, uint16_t* port) {
  return NameOf(fd, ::getsockname, addr, port);
}

int NativePeerAddress(int fd, uint32_t* addr, uint16_t* port) {
  return NameOf(fd, ::getpeername, addr, port);
}

int NativeSetOption(int fd, NativeOption option, int value) {
  return ::setsockopt(fd, SOL_SOCKET, OptionName(option), &value, sizeof(value));
}

int NativeGetOption(int fd, NativeOption option, int* value) {
  socklen_t len = sizeof(*value);
  return ::getsockopt(fd, SOL_SOCKET, OptionName(option), value, &len);
}

int NativeSetTimeout(int fd, bool receive, uint32_t ms) {
  timeval tv;
  tv.tv_sec = static_cast<time_t>(ms / 1000u);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000u) * 1000u);
  return ::setsockopt(fd, SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO, &tv, sizeof(tv));
}

int NativeTakeError(int fd, int* error) {
  socklen_t len = sizeof(*error);
  *error = 0;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, error, &len);
}

int NativePoll(NativePollEntry* entries, size_t count, int timeoutMs) {
  // At most three full sets of distinct sockets.
  pollfd fds[3 * 64];
  if (count > sizeof(fds) / sizeof(fds[0])) {
    errno = EINVAL;
    return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    fds[i].fd = entries[i].fd;
    fds[i].events = PollEvents(entries[i].events);
    fds[i].revents = 0;
  }
  int r = ::poll(fds, static_cast<nfds_t>(count), timeoutMs < 0 ? -1 : timeoutMs);
  if (r < 0) return -1;
  for (size_t i = 0; i < count; ++i) entries[i].revents = ReadyBits(fds[i].revents);
  return r;
}

LookupResult NativeLookup(const char* name, uint32_t* addrs, size_t maxAddrs, size_t* count,
                          char* canonical, size_t canonicalSize, int* sysError) {
  *count = 0;
  if (canonicalSize > 0) canonical[0] = '\0';
  *sysError = 0;
  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  int r = ::getaddrinfo(name, nullptr, &hints, &list);
  switch (r) {
    case 0: break;
    case EAI_NONAME: return LookupResult::NotFound;
    case EAI_AGAIN: return LookupResult::TryAgain;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return LookupResult::NoData;
    case EAI_MEMORY: return LookupResult::NoMemory;
    case EAI_SYSTEM: *sysError = errno; return LookupResult::System;
    default: return LookupResult::NoRecovery;
  }
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai->ai_canonname && canonicalSize > 0 && canonical[0] == '\0') {
      std::strncpy(canonical, ai->ai_canonname, canonicalSize - 1);
      canonical[canonicalSize - 1] = '\0';
    }
    if (ai->ai_family != AF_INET || !ai->ai_addr || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
    uint32_t a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
    bool seen = false;
    for (size_t i = 0; i < *count; ++i) seen = seen || addrs[i] == a;
    if (!seen && *count < maxAddrs) addrs[(*count)++] = a;
  }
  ::freeaddrinfo(list);
  return *count > 0 ? LookupResult::Ok : LookupResult::NoData;
}

}  // namespace evws
