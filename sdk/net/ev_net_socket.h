// One socket with the few operations the sessions need. Every readiness test
// is a select with a zero time-out, so nothing here waits on the network
// unless the socket was made blocking.
#pragma once

#include <cstdint>
#include <string>

// The peer of a connection.
struct EV_NetAddress {
  std::string m_text;      // dotted address
  uint32_t m_address = 0;  // IPv4, network order
  int32_t m_port = 0;
};

class EV_NetSocket {
 public:
  typedef uintptr_t Handle;
  static constexpr Handle INVALID = ~static_cast<Handle>(0);
  enum { NAME_SIZE = 128, TYPE_UDP = 1, TYPE_TCP = 2 };

  EV_NetSocket();
  // Closes the socket.
  virtual ~EV_NetSocket();
  EV_NetSocket(const EV_NetSocket&) = delete;
  EV_NetSocket& operator=(const EV_NetSocket&) = delete;

  // Type 1 is a datagram socket, any other a stream socket. A socket already
  // held is closed first.
  bool Create(int type, bool blocking);
  // Takes over an accepted handle and makes it non-blocking.
  void Attach(Handle handle);
  // False when there was no socket.
  bool Close();
  bool SetNonBlocking();
  bool SetBlocking();
  bool SetReuseAddress(bool on);
  bool SetSendBufferSize(int bytes);
  bool SetReceiveBufferSize(int bytes);
  int GetSendBufferSize();
  int GetReceiveBufferSize();
  // SO_RCVTIMEO when receive is non-zero, else SO_SNDTIMEO.
  bool SetTimeout(int receive, uint32_t ms);
  bool GetTimeout(int receive, uint32_t* ms);
  // No host, or exactly "localhost", binds to any address.
  bool Bind(const char* host, int port);
  bool Listen();
  // The accepted handle, or 0.
  Handle Accept();
  // A host (dotted or a name to look up) or, without one, the IPv4 address in
  // network order. True when the connection is made or under way.
  bool Connect(const char* host, int port, uint32_t address);
  bool IsReadable();
  bool IsWritable();
  // Logs the socket error when the exception set reports one.
  bool HasException();
  // Count accepted, 0 when not writable or the socket would block, -1 on error.
  int Send(const void* bytes, int count);
  // Count read, 0 when not readable (unless skipReadiness) or it would block,
  // -1 when the peer closed the connection or on error.
  int Receive(void* buffer, int size, bool skipReadiness);
  int SendTo(const void* bytes, int count, const char* host, int port);
  int ReceiveFrom(void* buffer, int size, EV_NetAddress* from);
  bool GetLocalAddress(char* text, int* port, uint32_t* address);
  bool GetPeerAddress(EV_NetAddress* out);
  // With a suffix the name becomes "old(suffix)", at most 127 characters.
  void SetName(uint32_t owner, const char* suffix);

  Handle GetHandle() const { return m_handle; }
  bool IsValid() const { return m_handle != INVALID; }
  const char* GetName() const { return m_name; }
  uint32_t GetOwner() const { return m_owner; }

 private:
  bool SetMode(bool nonBlocking);
  // 1 ready, 0 not, -1 failed; kind 0 read, 1 write, 2 exception.
  int Poll(int kind);

  Handle m_handle;
  char m_name[NAME_SIZE];
  uint32_t m_owner;
};
