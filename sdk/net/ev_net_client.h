// The session interface shared by TCP sessions and the HTTP client, and the
// listener the game implements for a session.
#pragma once

#include <cstdint>

#include "net/ev_net_socket.h"

namespace ev_base {
class EvMemPacket;
}

class EV_NetClient;
class EV_NetDevice;

// Statistics of a session, all 32-bit.
struct EV_NetStats {
  uint32_t m_latency = 0;           // ms, from the last pong
  uint32_t m_packetsSent = 0;
  uint32_t m_packetsReceived = 0;
  uint32_t m_bytesWritten = 0;      // to the socket
  uint32_t m_bytesRead = 0;         // from the socket
  uint32_t m_averageSendRate = 0;   // bytes per second since established
  uint32_t m_averageRecvRate = 0;
  uint32_t m_sendRate = 0;          // bytes per second over the last second
  uint32_t m_recvRate = 0;
  float m_sendSaving = 0.0f;        // share of frame bytes saved by compression
  float m_recvSaving = 0.0f;
};

// Connection results of OnConnect.
enum {
  EV_NET_CONNECT_OK = 0,
  EV_NET_CONNECT_FAILED = 1,
  EV_NET_CONNECT_BAD_HANDSHAKE = 2,
  EV_NET_CONNECT_TIMEOUT = 3,
};

// Session states.
enum {
  EV_NET_STATE_IDLE = 0,
  EV_NET_STATE_CONNECTING = 1,
  EV_NET_STATE_HANDSHAKE = 2,
  EV_NET_STATE_ESTABLISHED = 3,
  EV_NET_STATE_CLOSED = 4,
  EV_NET_STATE_RECONNECT = 5,
};

// Session kinds of EV_NetDevice::CreateClient / CreateServer.
enum { EV_NET_KIND_TCP = 2, EV_NET_KIND_HTTP = 3 };

class EV_NetClientNotify {
 public:
  virtual ~EV_NetClientNotify() {}
  // result: 0 connected and handshake done, 1 failed, 2 wrong handshake, 3 timed out.
  virtual void OnConnect(EV_NetClient* session, int result) = 0;
  // One message, loaded for reading; the packet is valid only during the call.
  virtual void OnReceive(EV_NetClient* session, ev_base::EvMemPacket* packet) = 0;
  // The established session closed (reason 1).
  virtual void OnDisconnect(EV_NetClient* session, int reason) = 0;
  // A received frame was rejected.
  virtual void OnError(EV_NetClient* session) { (void)session; }
};

class EV_NetClient {
 public:
  virtual ~EV_NetClient() {}
  virtual uint64_t SetUserValue(uint64_t value) = 0;
  virtual void GetUserValue(uint32_t* low, uint32_t* high) = 0;
  virtual bool Bind(const char* localHost, int localPort, EV_NetClientNotify* listener) = 0;
  virtual bool Connect(const char* remoteHost, int remotePort) = 0;
  virtual void SetReconnect(uint32_t delayMs) = 0;
  virtual void Release(uint32_t delayMs) = 0;
  virtual bool SendPacket(ev_base::EvMemPacket* packet) = 0;
  virtual void SetName(uint32_t owner, const char* suffix) = 0;
  virtual void SetOptions(bool compressOutgoing, bool acceptCompressed) = 0;
  virtual void GetStats(EV_NetStats* out) = 0;
  virtual void SetBufferSizes(int ringLimitKB, int socketSendBufferKB) = 0;
  virtual bool GetPeerAddress(EV_NetAddress* out) = 0;
  virtual void Update() = 0;
  virtual int GetState() = 0;
  // HTTP requests; a TCP session answers null, false, 0, null and null.
  virtual const char* BuildRequest(const char* path) = 0;
  virtual bool SendRequest(const char* path) = 0;
  virtual int GetStatusCode() = 0;
  virtual const char* ReadHeader(int* length) = 0;
  virtual const char* ReadBody() = 0;
};

// The user value and the option switches common to every session kind.
class EV_NetClientStd : public EV_NetClient {
 public:
  EV_NetClientStd();

  uint64_t SetUserValue(uint64_t value) override;
  void GetUserValue(uint32_t* low, uint32_t* high) override;
  void SetOptions(bool compressOutgoing, bool acceptCompressed) override;

  virtual void FreeBuffers() = 0;
  virtual bool IsReleaseDue() = 0;
  virtual bool IsReleased() = 0;
  virtual EV_NetDevice* GetDevice() = 0;
  virtual void SetDevice(EV_NetDevice* device) = 0;

  bool GetCompressOutgoing() const { return m_compressOutgoing; }
  bool GetAcceptCompressed() const { return m_acceptCompressed; }

 protected:
  uint32_t m_userLow;
  uint32_t m_userHigh;
  bool m_firstSwitch;        // kept for callers; nothing here reads it
  bool m_compressOutgoing;
  bool m_acceptCompressed;
};
