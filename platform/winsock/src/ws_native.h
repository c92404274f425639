// The POSIX half of the socket layer. It lives in its own unit because the C
// library's socket headers use the very names the WinSock header declares.
// Addresses and ports are in network order. Calls that fail return -1 and
// leave errno set for the caller to translate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace evws {

// Readiness bits passed between the two halves (not poll's own values).
enum : unsigned {
  kReadyIn = 1u,
  kReadyOut = 2u,
  kReadyPri = 4u,
  kReadyErr = 8u,
  kReadyHup = 16u,
  kReadyNval = 32u,
};

struct NativePollEntry {
  int fd;             // negative: ignored
  unsigned events;    // kReadyIn / kReadyOut / kReadyPri
  unsigned revents;   // any of the bits
};

enum class NativeOption { ReuseAddress, SendBuffer, ReceiveBuffer };

int NativeSocket(bool datagram, int protocol);
int NativeClose(int fd);
int NativeSetNonBlocking(int fd, bool on);
int NativeIsNonBlocking(int fd);   // 1, 0, or -1
int NativeBind(int fd, uint32_t addr, uint16_t port);
int NativeListen(int fd, int backlog);
int NativeAccept(int fd, bool nonBlocking, uint32_t* addr, uint16_t* port);
// A blocking connect interrupted by a signal is waited out, so the caller
// sees its real outcome.
int NativeConnect(int fd, uint32_t addr, uint16_t port);
// Send calls never raise SIGPIPE. Interrupted calls are repeated.
long NativeSend(int fd, const void* buf, size_t len, int flags);
long NativeSendTo(int fd, const void* buf, size_t len, int flags, uint32_t addr, uint16_t port);
// With `wholeDatagram`, the result is the datagram's full length even when
// only `len` bytes of it fit.
long NativeRecv(int fd, void* buf, size_t len, int flags, bool wholeDatagram);
long NativeRecvFrom(int fd, void* buf, size_t len, int flags, bool wholeDatagram, uint32_t* addr,
                    uint16_t* port);
int NativeLocalAddress(int fd, uint32_t* addr, uint16_t* port);
int NativePeerAddress(int fd, uint32_t* addr, uint16_t* port);
int NativeSetOption(int fd, NativeOption option, int value);
int NativeGetOption(int fd, NativeOption option, int* value);
int NativeSetTimeout(int fd, bool receive, uint32_t ms);
// Reads and clears the socket's pending error (an errno value, 0 for none).
int NativeTakeError(int fd, int* error);
// poll(); timeoutMs < 0 waits without limit. Interrupted waits are not
// repeated here: the caller recomputes its remaining time.
int NativePoll(NativePollEntry* entries, size_t count, int timeoutMs);

enum class LookupResult { Ok, NotFound, TryAgain, NoRecovery, NoData, NoMemory, System };
// IPv4 addresses of a host name, without duplicates. `canonical` receives
// the canonical name when the resolver gives one (else it is left empty).
// For LookupResult::System, `sysError` holds the errno value.
LookupResult NativeLookup(const char* name, uint32_t* addrs, size_t maxAddrs, size_t* count,
                          char* canonical, size_t canonicalSize, int* sysError);

}  // namespace evws
