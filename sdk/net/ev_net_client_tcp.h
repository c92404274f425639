// A TCP session: the client's connection to one server, and also each
// connection a TCP server accepts. Driven from the network engine's tick on
// non-blocking sockets; frames travel through a fixed receive ring and a send
// ring that grows by doubling up to its limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/ev_net_client.h"
#include "net/ev_net_socket.h"

class EV_NetDeviceStd;
class EV_NetPacket;

enum {
  EV_NET_KEY_SIZE = 32,
  EV_NET_RING_SIZE = 64262,
  EV_NET_SEND_RING_LIMIT = 96256,
  EV_NET_PING_INTERVAL = 30000,
  EV_NET_CONNECT_WAIT = 30000,
  EV_NET_HANDSHAKE_WAIT = 30000,
  EV_NET_DEAD_WAIT = 120000,
  EV_NET_SESSION_NAME_SIZE = 128,
};

class EV_NetClientTcp : public EV_NetClientStd {
 public:
  EV_NetClientTcp();
  ~EV_NetClientTcp() override;

  bool Bind(const char* localHost, int localPort, EV_NetClientNotify* listener) override;
  bool Connect(const char* remoteHost, int remotePort) override;
  void SetReconnect(uint32_t delayMs) override;
  void Release(uint32_t delayMs) override;
  bool SendPacket(ev_base::EvMemPacket* packet) override;
  void SetName(uint32_t owner, const char* suffix) override;
  void GetStats(EV_NetStats* out) override;
  void SetBufferSizes(int ringLimitKB, int socketSendBufferKB) override;
  bool GetPeerAddress(EV_NetAddress* out) override;
  void Update() override;
  int GetState() override { return m_state; }
  const char* BuildRequest(const char*) override { return nullptr; }
  bool SendRequest(const char*) override { return false; }
  int GetStatusCode() override { return 0; }
  const char* ReadHeader(int*) override { return nullptr; }
  const char* ReadBody() override { return nullptr; }
  void FreeBuffers() override;
  bool IsReleaseDue() override;
  bool IsReleased() override { return m_released; }
  EV_NetDevice* GetDevice() override;
  void SetDevice(EV_NetDevice* device) override;

  // Frames one packet into the send ring: only while established. System
  // packets are never compressed or scrambled.
  bool Send(ev_base::EvMemPacket* packet, bool flush, bool system);

  // Server side: takes over an accepted socket and starts established.
  void AcceptSocket(EV_NetSocket::Handle handle);
  // Server side: the first frame of a session, then the session's own key.
  bool SendHandshake(uint32_t seed);
  // Seed 0 turns scrambling off; any other seed gives the 32-byte key.
  void DeriveKey(uint32_t seed);
  // The key rule itself: 32 bytes, none of them zero.
  static void MakeKey(uint32_t seed, uint8_t key[EV_NET_KEY_SIZE]);

  // The keep-alive, dead-connection, flush and read step of every update.
  void Poll();
  // Takes frames from the receive ring, handling system frames, until a
  // message is loaded into the packet (true) or this pass ends (false).
  bool NextMessage(ev_base::EvMemPacket& packet);

  bool HasReceiveError() const { return m_receiveError; }
  void ClearReceiveError() { m_receiveError = false; }
  const char* GetName() const { return m_name; }
  uint32_t GetOwner() const { return m_owner; }
  EV_NetClientNotify* GetListener() const { return m_listener; }
  int GetKeyLength() const { return m_keyLength; }
  const uint8_t* GetKey() const { return m_key; }
  bool IsScrambling() const { return m_scrambling && m_keyLength > 0; }
  uint16_t GetSendSequence() const { return m_sendSequence; }
  uint16_t GetExpectedSequence() const { return m_recvSequence; }
  int GetSendRingCapacity() const { return static_cast<int>(m_sendRing.size()); }
  int GetSendRingHeld() const { return m_sendHeld; }
  int GetSendRingLimit() const { return m_sendLimit; }
  int GetReceiveRingHeld() const { return m_recvHeld; }
  int GetCompressCountdown() const { return m_compressCountdown; }
  EV_NetSocket& GetSocket() { return m_socket; }

 private:
  enum FrameResult { FRAME_NONE, FRAME_SYSTEM, FRAME_MESSAGE };

  void Reset();
  void ReleaseSelf() { Release(0); }
  // Receive ring: compact, then read what the socket holds. True when bytes came.
  bool ReadSocket();
  void Flush();
  bool AppendToSendRing(const uint8_t* bytes, int length);
  FrameResult TakeFrame();
  void Reject();
  void HandleSystemFrame();
  bool SendSystem(uint16_t type, const uint32_t* fields, int count);
  void UpdatePerSecond(uint32_t now);

  EV_NetDeviceStd* m_pDevice;
  uint32_t m_owner;
  std::string m_remoteHost;
  std::string m_localHost;
  int32_t m_remotePort;
  int32_t m_localPort;
  bool m_released;
  uint32_t m_releaseTime;
  uint32_t m_reconnectTime;
  EV_NetClientNotify* m_listener;
  EV_NetSocket m_socket;
  int32_t m_state;
  uint32_t m_establishedTime;
  uint32_t m_lastReceiveTime;
  uint32_t m_lastPingTime;
  uint32_t m_connectStartTime;
  uint32_t m_handshakeStartTime;
  // Receive ring: one largest frame.
  std::vector<uint8_t> m_recvRing;
  int32_t m_recvOffset;
  int32_t m_recvHeld;
  // Send ring.
  std::vector<uint8_t> m_sendRing;
  int32_t m_sendHeld;
  int32_t m_sendRead;
  int32_t m_sendWrite;
  uint8_t m_key[EV_NET_KEY_SIZE];
  int32_t m_keyLength;
  bool m_scrambling;
  int32_t m_sendLimit;
  uint16_t m_sendSequence;
  uint16_t m_recvSequence;
  // Statistics.
  uint32_t m_lastSecondTime;
  uint32_t m_packetsSent;
  uint32_t m_packetsReceived;
  uint32_t m_frameBytesSent;
  uint32_t m_frameBytesReceived;
  uint32_t m_bytesWritten;
  uint32_t m_bytesRead;
  uint32_t m_latency;
  uint32_t m_sendRate;
  uint32_t m_recvRate;
  uint32_t m_secondBytesWritten;
  uint32_t m_secondBytesRead;
  char m_name[EV_NET_SESSION_NAME_SIZE];
  int32_t m_compressCountdown;
  bool m_receiveError;
};
