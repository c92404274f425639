// WinSock calls, types and constants the network engine is written against,
// implemented over POSIX sockets.
//
// - SOCKET is the descriptor number; INVALID_SOCKET and SOCKET_ERROR keep
//   their usual values. Only handles made by socket() and accept() are
//   sockets here: any other number is refused with WSAENOTSOCK.
// - fd_set is the array form with FD_SETSIZE 64 entries, and select() runs
//   over poll(), so descriptor numbers are not limited by the C library's set.
// - A failed non-blocking connect shows in the exception set (and not in the
//   write set); the select that reports it leaves the reason (for example
//   WSAECONNREFUSED) as the last socket error.
// - send() never raises SIGPIPE; a send to a closed peer fails with
//   WSAECONNRESET.
// - The functions have C++ linkage on purpose: the C library exports the same
//   names, and other libraries in the process must keep reaching those.
#pragma once

#include <cstdint>
// The C library hands its own select set, FD_ macros and time-out record to
// every program through <cstdlib>. Take them in first, so that the forms
// below replace them the same way whatever the caller includes afterwards.
// The time-out record `timeval` is the C library's: same two fields.
#include <sys/select.h>

#include "evplat/win32/wintypes.h"

#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD)(((BYTE)((low) & 0xff)) | (((WORD)((BYTE)((high) & 0xff))) << 8)))
#endif
#ifndef LOBYTE
#define LOBYTE(w) ((BYTE)((w) & 0xff))
#endif
#ifndef HIBYTE
#define HIBYTE(w) ((BYTE)(((w) >> 8) & 0xff))
#endif

// Same types as the C library's own, so either may be declared first.
typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef unsigned long u_long;

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)(~(SOCKET)0))
#define SOCKET_ERROR (-1)

// ---- start-up -------------------------------------------------------------
#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData {
  WORD wVersion;       // granted: the request, at most 2.2
  WORD wHighVersion;   // 2.2
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
} WSADATA, *LPWSADATA;

// Counted: every successful WSAStartup needs one WSACleanup. The last
// WSACleanup closes the sockets still open. Socket calls made while not
// started fail with WSANOTINITIALISED.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
// Per thread, like the original; successful calls leave it alone.
int WSAGetLastError();

// ---- error codes ------------------------------------------------------------
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// ---- addresses --------------------------------------------------------------
#define AF_INET 2
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define INADDR_ANY ((ULONG)0x00000000u)
#define INADDR_NONE ((ULONG)0xffffffffu)

// IPv4 address in network order, with the byte and word views.
struct in_addr {
  union {
    struct {
      u_char s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      u_short s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;   // network order
  struct in_addr sin_addr;
  char sin_zero[8];
};

typedef struct in_addr IN_ADDR;
typedef struct sockaddr SOCKADDR, *LPSOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN;

static_assert(sizeof(struct in_addr) == 4, "in_addr is one IPv4 address");
static_assert(sizeof(struct sockaddr_in) == 16, "sockaddr_in keeps its size");
static_assert(sizeof(struct sockaddr) == 16, "sockaddr keeps its size");

// The answer of gethostbyname: per thread, valid until the next look-up on
// the same thread. IPv4 only.
struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]
typedef struct hostent HOSTENT;

// ---- options ----------------------------------------------------------------
#define SOL_SOCKET 0xffff
#define SO_REUSEADDR 0x0004    // BOOL
#define SO_SNDBUF 0x1001       // int, bytes: reads give back what was set
#define SO_RCVBUF 0x1002       // int, bytes
#define SO_SNDTIMEO 0x1005     // DWORD, milliseconds; 0 = none; reads give back what was set
#define SO_RCVTIMEO 0x1006     // DWORD, milliseconds; a receive that runs out fails with WSAETIMEDOUT

#define FIONBIO ((long)0x8004667EL)   // u_long argument: non-zero = non-blocking

// ---- select -------------------------------------------------------------------
#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SETSIZE 64
// Renamed rather than overloaded: with three null sets an overload would lose
// to the C library's select.
#define fd_set EvWsFdSet
#define select EvWsSelect

typedef struct fd_set {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
} fd_set;

// Adding a socket already present, or to a full set, changes nothing.
inline void EvWsFdSetAdd(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] == s) return;
  }
  if (set->fd_count < FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}

inline void EvWsFdSetRemove(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] == s) {
      for (u_int j = i + 1; j < set->fd_count; ++j) set->fd_array[j - 1] = set->fd_array[j];
      --set->fd_count;
      return;
    }
  }
}

inline int EvWsFdIsSet(SOCKET s, const fd_set* set) {
  u_int count = set->fd_count < FD_SETSIZE ? set->fd_count : FD_SETSIZE;
  for (u_int i = 0; i < count; ++i) {
    if (set->fd_array[i] == s) return 1;
  }
  return 0;
}

#define FD_ZERO(set) ((void)(((fd_set*)(set))->fd_count = 0))
#define FD_SET(s, set) EvWsFdSetAdd((SOCKET)(s), (set))
#define FD_CLR(s, set) EvWsFdSetRemove((SOCKET)(s), (set))
#define FD_ISSET(s, set) EvWsFdIsSet((SOCKET)(s), (set))

// nfds is ignored. Each set comes back holding only its ready sockets; the
// result is the number of entries left in all three sets, 0 on time-out,
// SOCKET_ERROR on failure. A null time-out waits without limit.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
           const struct timeval* timeout);

// ---- sockets ------------------------------------------------------------------
SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int ioctlsocket(SOCKET s, long cmd, u_long* argp);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
// INADDR_NONE (what inet_addr gives for a bad text) is refused with
// WSAEADDRNOTAVAIL.
int bind(SOCKET s, const struct sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
// The accepted socket inherits the listening socket's blocking mode.
SOCKET accept(SOCKET s, struct sockaddr* addr, int* addrlen);
// On a non-blocking socket an attempt in progress fails with WSAEWOULDBLOCK.
int connect(SOCKET s, const struct sockaddr* name, int namelen);
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
// A datagram larger than the buffer fails with WSAEMSGSIZE (buffer filled).
int sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen);
int getsockname(SOCKET s, struct sockaddr* name, int* namelen);
int getpeername(SOCKET s, struct sockaddr* name, int* namelen);

// ---- names and byte order ----------------------------------------------------
// Null on failure, with WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY or
// WSANO_DATA (or WSAEFAULT for a null name) as the last error.
struct hostent* gethostbyname(const char* name);
// "a.b.c.d", "a.b.c", "a.b" or "a", each part decimal, octal (leading 0) or
// hex (0x); INADDR_NONE for anything else, including "" and null.
ULONG inet_addr(const char* cp);
// Dotted text in a per-thread buffer, valid until the next call on the thread.
char* inet_ntoa(struct in_addr in);

// The hosts we build for are little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte swaps assume a little-endian host");
inline u_short htons(u_short v) { return (u_short)__builtin_bswap16((uint16_t)v); }
inline u_short ntohs(u_short v) { return (u_short)__builtin_bswap16((uint16_t)v); }
inline ULONG htonl(ULONG v) { return __builtin_bswap32(v); }
inline ULONG ntohl(ULONG v) { return __builtin_bswap32(v); }
