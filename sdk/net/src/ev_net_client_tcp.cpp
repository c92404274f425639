#include "net/ev_net_client_tcp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "ev_net_internal.h"
#include "net/ev_net_clock.h"
#include "net/ev_net_device.h"
#include "net/ev_net_packet.h"

// ---- the common part of every session -------------------------------------------

EV_NetClientStd::EV_NetClientStd()
    : m_userLow(0), m_userHigh(0), m_firstSwitch(true), m_compressOutgoing(true),
      m_acceptCompressed(true) {}

uint64_t EV_NetClientStd::SetUserValue(uint64_t value) {
  m_userLow = static_cast<uint32_t>(value);
  m_userHigh = static_cast<uint32_t>(value >> 32);
  return value;
}

void EV_NetClientStd::GetUserValue(uint32_t* low, uint32_t* high) {
  if (low) *low = m_userLow;
  if (high) *high = m_userHigh;
}

void EV_NetClientStd::SetOptions(bool compressOutgoing, bool acceptCompressed) {
  m_compressOutgoing = compressOutgoing;
  m_acceptCompressed = acceptCompressed;
}

// ---- construction and reset -------------------------------------------------------

EV_NetClientTcp::EV_NetClientTcp()
    : m_pDevice(nullptr), m_owner(0), m_remotePort(0), m_localPort(0), m_released(false),
      m_releaseTime(0), m_reconnectTime(0), m_listener(nullptr), m_state(EV_NET_STATE_IDLE),
      m_establishedTime(0), m_lastReceiveTime(0), m_lastPingTime(0), m_connectStartTime(0),
      m_handshakeStartTime(0), m_recvOffset(0), m_recvHeld(0), m_sendHeld(0), m_sendRead(0),
      m_sendWrite(0), m_keyLength(0), m_scrambling(true), m_sendLimit(EV_NET_SEND_RING_LIMIT),
      m_sendSequence(0), m_recvSequence(0), m_lastSecondTime(0), m_packetsSent(0),
      m_packetsReceived(0), m_frameBytesSent(0), m_frameBytesReceived(0), m_bytesWritten(0),
      m_bytesRead(0), m_latency(0), m_sendRate(0), m_recvRate(0), m_secondBytesWritten(0),
      m_secondBytesRead(0), m_compressCountdown(3), m_receiveError(false) {
  memset(m_key, 0, sizeof m_key);
  snprintf(m_name, sizeof m_name, "%s", "EvNet");
  Reset();
}

EV_NetClientTcp::~EV_NetClientTcp() {}

void EV_NetClientTcp::Reset() {
  m_recvRing.assign(EV_NET_RING_SIZE, 0);
  m_sendRing.assign(EV_NET_RING_SIZE, 0);
  m_socket.Close();
  m_sendSequence = 0;
  m_recvSequence = 0;
  m_keyLength = 0;
  m_lastSecondTime = 0;
  m_packetsSent = 0;
  m_packetsReceived = 0;
  m_frameBytesSent = 0;
  m_frameBytesReceived = 0;
  m_bytesWritten = 0;
  m_bytesRead = 0;
  m_latency = 0;
  m_sendRate = 0;
  m_recvRate = 0;
  m_secondBytesWritten = 0;
  m_secondBytesRead = 0;
  m_recvOffset = 0;
  m_recvHeld = 0;
  m_sendHeld = 0;
  m_sendRead = 0;
  m_sendWrite = 0;
  m_state = EV_NET_STATE_IDLE;
}

void EV_NetClientTcp::FreeBuffers() {
  std::vector<uint8_t>().swap(m_recvRing);
  std::vector<uint8_t>().swap(m_sendRing);
  m_recvOffset = m_recvHeld = 0;
  m_sendHeld = m_sendRead = m_sendWrite = 0;
}

EV_NetDevice* EV_NetClientTcp::GetDevice() { return m_pDevice; }

void EV_NetClientTcp::SetDevice(EV_NetDevice* device) {
  m_pDevice = dynamic_cast<EV_NetDeviceStd*>(device);
}

// ---- operations of the interface ----------------------------------------------------

bool EV_NetClientTcp::Bind(const char* localHost, int localPort, EV_NetClientNotify* listener) {
  if (localHost) m_localHost = localHost;
  m_localPort = localPort;
  m_listener = listener;
  if (!m_socket.Create(EV_NetSocket::TYPE_TCP, false)) return false;
  m_socket.SetReuseAddress(true);
  return m_socket.Bind(m_localHost.empty() ? nullptr : m_localHost.c_str(), m_localPort);
}

bool EV_NetClientTcp::Connect(const char* remoteHost, int remotePort) {
  if (remoteHost) m_remoteHost = remoteHost;
  m_remotePort = remotePort;
  // Without a host there is no address to fall back on.
  if (!m_socket.Connect(m_remoteHost.empty() ? nullptr : m_remoteHost.c_str(), m_remotePort,
                        0xFFFFFFFFu))
    return false;
  m_state = EV_NET_STATE_CONNECTING;
  m_connectStartTime = EvNetGetTime();
  return true;
}

void EV_NetClientTcp::SetReconnect(uint32_t delayMs) {
  m_state = EV_NET_STATE_RECONNECT;
  m_reconnectTime = EvNetGetTime() + delayMs;
}

void EV_NetClientTcp::Release(uint32_t delayMs) {
  m_released = true;
  m_releaseTime = EvNetGetTime() + delayMs;
}

bool EV_NetClientTcp::IsReleaseDue() {
  return m_released && EvNetTimeAfter(EvNetGetTime(), m_releaseTime);
}

bool EV_NetClientTcp::SendPacket(ev_base::EvMemPacket* packet) {
  return Send(packet, true, false);
}

void EV_NetClientTcp::SetName(uint32_t owner, const char* suffix) {
  m_owner = owner;
  if (suffix) EvNetAppendSuffix(m_name, EV_NET_SESSION_NAME_SIZE - 2, suffix);
  m_socket.SetName(owner, suffix);
}

void EV_NetClientTcp::GetStats(EV_NetStats* out) {
  if (!out) return;
  uint32_t seconds = (EvNetGetTime() - m_establishedTime) / 1000;
  if (seconds < 1) seconds = 1;
  out->m_latency = m_latency;
  out->m_packetsSent = m_packetsSent;
  out->m_packetsReceived = m_packetsReceived;
  out->m_bytesWritten = m_bytesWritten;
  out->m_bytesRead = m_bytesRead;
  out->m_averageSendRate = m_bytesWritten / seconds;
  out->m_averageRecvRate = m_bytesRead / seconds;
  out->m_sendRate = m_sendRate;
  out->m_recvRate = m_recvRate;
  out->m_sendSaving =
      m_frameBytesSent ? static_cast<float>((static_cast<double>(m_frameBytesSent) - m_bytesWritten) /
                                            m_frameBytesSent)
                       : 0.0f;
  out->m_recvSaving =
      m_frameBytesReceived
          ? static_cast<float>((static_cast<double>(m_frameBytesReceived) - m_bytesRead) /
                               m_frameBytesReceived)
          : 0.0f;
}

void EV_NetClientTcp::SetBufferSizes(int ringLimitKB, int socketSendBufferKB) {
  if (ringLimitKB > 0) m_sendLimit = ringLimitKB * 1024;
  if (socketSendBufferKB > 0) m_socket.SetSendBufferSize(socketSendBufferKB * 1024);
}

bool EV_NetClientTcp::GetPeerAddress(EV_NetAddress* out) { return m_socket.GetPeerAddress(out); }

// ---- server side ------------------------------------------------------------------------

void EV_NetClientTcp::AcceptSocket(EV_NetSocket::Handle handle) {
  Reset();
  m_socket.Attach(handle);
  m_state = EV_NET_STATE_ESTABLISHED;
  uint32_t now = EvNetGetTime();
  m_establishedTime = m_lastSecondTime = m_lastPingTime = m_lastReceiveTime = now;
}

bool EV_NetClientTcp::SendHandshake(uint32_t seed) {
  uint32_t fields[2] = {EV_NET_PROTOCOL_CHECK, seed};
  bool sent = SendSystem(EV_NET_MSG_HANDSHAKE, fields, 2);
  DeriveKey(seed);
  return sent;
}

void EV_NetClientTcp::MakeKey(uint32_t seed, uint8_t key[EV_NET_KEY_SIZE]) {
  // xorshift32 from the seed; every byte lands in 1..255.
  uint32_t x = seed ^ 0x5BD1E995u;
  if (x == 0) x = 0x2545F491u;
  for (int i = 0; i < EV_NET_KEY_SIZE; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    key[i] = static_cast<uint8_t>(1 + (x >> 8) % 255);
  }
}

void EV_NetClientTcp::DeriveKey(uint32_t seed) {
  if (seed == 0) {
    m_scrambling = false;
    m_keyLength = 0;
    memset(m_key, 0, sizeof m_key);
    return;
  }
  MakeKey(seed, m_key);
  m_keyLength = EV_NET_KEY_SIZE;
  m_scrambling = true;
}

// ---- sending --------------------------------------------------------------------------------

bool EV_NetClientTcp::Send(ev_base::EvMemPacket* packet, bool flush, bool system) {
  if (m_state != EV_NET_STATE_ESTABLISHED || !packet) return false;
  EV_ASSERT(m_pDevice != nullptr);
  // A frame must carry at least one body byte; an empty one would read as a
  // corrupt header at the peer and close the session there.
  if (packet->GetUsedBytes() <= 0 && packet->GetUsedBits() <= 0) {
    EV_NET_ERROR("%s: send empty packet refused\n", m_name);
    return false;
  }
  EV_NetPacket* frame = m_pDevice->GetSendFrame();
  frame->Build(*packet);
  frame->SetSequence(m_sendSequence);
  int plainLength = frame->GetFrameLength();
  if (system) {
    frame->SetSystem();
  } else {
    if (m_compressOutgoing) frame->Compress();
    if (IsScrambling()) frame->Scramble(m_key, m_keyLength);
  }
  if (!AppendToSendRing(frame->GetFrame(), frame->GetFrameLength())) return false;
  m_sendSequence = EvNetNextSequence(m_sendSequence);
  m_frameBytesSent += static_cast<uint32_t>(plainLength);
  ++m_packetsSent;
  if (flush) Flush();
  return true;
}

bool EV_NetClientTcp::SendSystem(uint16_t type, const uint32_t* fields, int count) {
  EV_ASSERT(m_pDevice != nullptr);
  ev_base::EvMemPacket* packet = m_pDevice->GetSendPacket();
  packet->BeginWrite();
  packet->WriteU16(type);
  for (int i = 0; i < count; ++i) packet->WriteBytes(&fields[i], 4);
  return Send(packet, true, true);
}

bool EV_NetClientTcp::AppendToSendRing(const uint8_t* bytes, int length) {
  int capacity = static_cast<int>(m_sendRing.size());
  if (capacity - m_sendHeld <= length) {
    int64_t requested = static_cast<int64_t>(m_sendHeld) + length + 1;
    if (requested >= m_sendLimit) return false;
    int grown = static_cast<int>(std::min<int64_t>(requested * 2, m_sendLimit));
    EV_NET_ERROR("%s: Resize socket buf from %d to %d\n", m_name, capacity, grown);
    std::vector<uint8_t> ring(grown, 0);
    // The held bytes keep their order at the start of the new ring.
    int first = std::min(m_sendHeld, capacity - m_sendRead);
    if (first > 0) memcpy(ring.data(), m_sendRing.data() + m_sendRead, first);
    if (m_sendHeld > first) memcpy(ring.data() + first, m_sendRing.data(), m_sendHeld - first);
    m_sendRing.swap(ring);
    capacity = grown;
    m_sendRead = 0;
    m_sendWrite = m_sendHeld;
  }
  int first = std::min(length, capacity - m_sendWrite);
  memcpy(m_sendRing.data() + m_sendWrite, bytes, first);
  if (length > first) memcpy(m_sendRing.data(), bytes + first, length - first);
  m_sendWrite = (m_sendWrite + length) % capacity;
  m_sendHeld += length;
  return true;
}

void EV_NetClientTcp::Flush() {
  if (m_sendHeld <= 0) return;
  int capacity = static_cast<int>(m_sendRing.size());
  // Each accepted count leaves the ring; a hard failure closes the session.
  auto account = [&](int sent) {
    if (sent < 0) {
      EV_NET_INFO("%s: Tcp session write error\n", m_name);
      m_state = EV_NET_STATE_CLOSED;
      return false;
    }
    m_sendHeld -= sent;
    m_sendRead = (m_sendRead + sent) % capacity;
    m_bytesWritten += static_cast<uint32_t>(sent);
    m_secondBytesWritten += static_cast<uint32_t>(sent);
    return true;
  };
  if (m_sendRead + m_sendHeld <= capacity) {
    account(m_socket.Send(m_sendRing.data() + m_sendRead, m_sendHeld));
    return;
  }
  int first = capacity - m_sendRead;
  int sent = m_socket.Send(m_sendRing.data() + m_sendRead, first);
  if (!account(sent) || sent != first) return;
  account(m_socket.Send(m_sendRing.data(), m_sendHeld));
}

// ---- receiving --------------------------------------------------------------------------------

bool EV_NetClientTcp::ReadSocket() {
  int capacity = static_cast<int>(m_recvRing.size());
  if (capacity <= 0) return false;
  if (m_recvHeld <= 0) {
    m_recvOffset = 0;
    m_recvHeld = 0;
  } else if (m_recvOffset > 0) {
    memmove(m_recvRing.data(), m_recvRing.data() + m_recvOffset, m_recvHeld);
    m_recvOffset = 0;
  }
  int room = capacity - m_recvHeld;
  if (room <= 0) return false;
  int n = m_socket.Receive(m_recvRing.data() + m_recvHeld, room, false);
  if (n < 0) {
    EV_NET_INFO("%s: Tcp session closed by peer or read error\n", m_name);
    m_state = EV_NET_STATE_CLOSED;
    return false;
  }
  if (n == 0) return false;
  m_recvHeld += n;
  m_bytesRead += static_cast<uint32_t>(n);
  m_secondBytesRead += static_cast<uint32_t>(n);
  m_lastReceiveTime = EvNetGetTime();
  return true;
}

void EV_NetClientTcp::Reject() {
  if (m_listener) m_listener->OnError(this);
  m_receiveError = true;
  m_state = EV_NET_STATE_CLOSED;
}

EV_NetClientTcp::FrameResult EV_NetClientTcp::TakeFrame() {
  EV_ASSERT(m_pDevice != nullptr);
  if (m_recvHeld <= 0 || m_recvRing.empty()) return FRAME_NONE;
  EV_NetPacket* frame = m_pDevice->GetReceiveFrame();
  int n = frame->Parse(m_recvRing.data() + m_recvOffset, m_recvHeld);
  if (n == 0) return FRAME_NONE;
  if (n < 0) {
    EV_NET_ERROR("%s: (RecvPacket) begin read packet failed (%d)\n", m_name, -1);
    Reject();
    return FRAME_NONE;
  }
  m_recvOffset += n;
  m_recvHeld -= n;

  if (frame->IsScrambled()) {
    // Without a key there is nothing to undo the scrambling with.
    if (m_keyLength <= 0) {
      EV_NET_ERROR("%s: scrambled packet without key, close session\n", m_name);
      Reject();
      return FRAME_NONE;
    }
    frame->Unscramble(m_key, m_keyLength);
  }
  uint16_t sequence = frame->GetSequence();
  if (sequence != m_recvSequence) {
    EV_NET_ERROR("%s: seq error packet seq = %d, expect seq = %d, close session\n", m_name,
                 sequence, m_recvSequence);
    Reject();
    return FRAME_NONE;
  }
  ++m_packetsReceived;
  m_recvSequence = EvNetNextSequence(m_recvSequence);

  if (frame->IsCompressed()) {
    if (!m_acceptCompressed) {
      m_frameBytesReceived += static_cast<uint32_t>(frame->GetFrameLength());
      return FRAME_NONE;
    }
    if (!frame->Decompress()) {
      EV_NET_ERROR("%s: decompress packet failed, seq = %d, packet dropped\n", m_name, sequence);
      return FRAME_NONE;
    }
  }
  if (frame->GetBodySize() < frame->GetBitBytes()) {
    EV_NET_ERROR("%s: datasize error total = %d, bit size = %d, close session\n", m_name,
                 frame->GetBodySize(), frame->GetBitBytes());
    Reject();
    return FRAME_NONE;
  }
  m_frameBytesReceived += static_cast<uint32_t>(frame->GetFrameLength());
  return frame->IsSystem() ? FRAME_SYSTEM : FRAME_MESSAGE;
}

bool EV_NetClientTcp::NextMessage(ev_base::EvMemPacket& packet) {
  for (;;) {
    FrameResult result = TakeFrame();
    if (result == FRAME_NONE) return false;
    if (result == FRAME_SYSTEM) {
      HandleSystemFrame();
      if (m_released || m_state != EV_NET_STATE_ESTABLISHED) return false;
      continue;
    }
    EV_NetPacket* frame = m_pDevice->GetReceiveFrame();
    if (!frame->LoadInto(packet)) {
      // A byte part larger than any packet can hold.
      EV_NET_ERROR("%s: load packet failed total = %d, bit size = %d, close session\n", m_name,
                   frame->GetBodySize(), frame->GetBitBytes());
      Reject();
      return false;
    }
    return true;
  }
}

void EV_NetClientTcp::HandleSystemFrame() {
  ev_base::EvMemPacket* packet = m_pDevice->GetReceivePacket();
  if (!m_pDevice->GetReceiveFrame()->LoadInto(*packet)) return;
  uint16_t type = 0;
  if (!packet->ReadBytes(&type, 2)) return;
  uint32_t value = 0;
  switch (type) {
    case EV_NET_MSG_HANDSHAKE: {
      // Only the first handshake of a connection counts: a later one must not
      // change the key or report the connection again.
      if (m_state != EV_NET_STATE_HANDSHAKE) return;
      if (!packet->ReadBytes(&value, 4)) return;
      if (value != EV_NET_PROTOCOL_CHECK) {
        if (m_listener) m_listener->OnConnect(this, EV_NET_CONNECT_BAD_HANDSHAKE);
        ReleaseSelf();
        return;
      }
      uint32_t seed = 0;
      if (!packet->ReadBytes(&seed, 4)) return;
      DeriveKey(seed);
      m_state = EV_NET_STATE_ESTABLISHED;
      if (m_listener) m_listener->OnConnect(this, EV_NET_CONNECT_OK);
      return;
    }
    case EV_NET_MSG_PING:
      if (!packet->ReadBytes(&value, 4)) return;
      SendSystem(EV_NET_MSG_PONG, &value, 1);
      return;
    case EV_NET_MSG_PONG:
      if (!packet->ReadBytes(&value, 4)) return;
      m_latency = EvNetGetTime() - value;
      return;
    case EV_NET_MSG_COMPRESS:
      if (m_compressCountdown > 0 && --m_compressCountdown == 0) m_acceptCompressed = true;
      return;
    default:
      return;
  }
}

// ---- the tick -----------------------------------------------------------------------------------

void EV_NetClientTcp::Poll() {
  if (m_state != EV_NET_STATE_HANDSHAKE && m_state != EV_NET_STATE_ESTABLISHED) return;
  if (m_state == EV_NET_STATE_ESTABLISHED) {
    uint32_t now = EvNetGetTime();
    if (now - m_lastPingTime > EV_NET_PING_INTERVAL) {
      SendSystem(EV_NET_MSG_PING, &now, 1);
      m_lastPingTime = now;
    }
    if (now - m_lastReceiveTime > EV_NET_DEAD_WAIT) {
      if (EvNetTimeAfter(now, m_lastReceiveTime)) {
        EV_NET_ERROR("%s: Tcp session dead reason = timeout, now=%d, last=%d\n", m_name,
                     static_cast<int>(now), static_cast<int>(m_lastReceiveTime));
        m_state = EV_NET_STATE_CLOSED;
        return;
      }
      EV_NET_ERROR("fatal error: get system time unknown reason failed\n");
    }
    Flush();
    if (m_state != EV_NET_STATE_ESTABLISHED) return;
  }
  ReadSocket();
}

void EV_NetClientTcp::UpdatePerSecond(uint32_t now) {
  uint32_t elapsed = now - m_lastSecondTime;
  if (elapsed <= 1000) return;
  m_sendRate = static_cast<uint32_t>(static_cast<uint64_t>(m_secondBytesWritten) * 1000 / elapsed);
  m_recvRate = static_cast<uint32_t>(static_cast<uint64_t>(m_secondBytesRead) * 1000 / elapsed);
  m_secondBytesWritten = 0;
  m_secondBytesRead = 0;
  m_lastSecondTime = now;
}

void EV_NetClientTcp::Update() {
  if (m_released) return;
  EV_ASSERT(m_pDevice != nullptr);
  Poll();
  uint32_t now = EvNetGetTime();
  switch (m_state) {
    case EV_NET_STATE_CONNECTING:
      if (m_socket.HasException()) {
        EV_NET_INFO("%s: connecting failed\n", m_name);
        ReleaseSelf();
        if (m_listener) m_listener->OnConnect(this, EV_NET_CONNECT_FAILED);
      } else if (now - m_connectStartTime > EV_NET_CONNECT_WAIT) {
        ReleaseSelf();
        if (m_listener) m_listener->OnConnect(this, EV_NET_CONNECT_TIMEOUT);
      } else if (m_socket.IsWritable()) {
        m_state = EV_NET_STATE_HANDSHAKE;
        m_establishedTime = m_lastSecondTime = m_lastPingTime = m_lastReceiveTime =
            m_handshakeStartTime = now;
      }
      break;
    case EV_NET_STATE_HANDSHAKE:
      if (now - m_handshakeStartTime > EV_NET_HANDSHAKE_WAIT) {
        EV_NET_INFO("%s: waiting seed timeout\n", m_name);
        ReleaseSelf();
        if (m_listener) m_listener->OnConnect(this, EV_NET_CONNECT_TIMEOUT);
      } else if (TakeFrame() == FRAME_SYSTEM) {
        HandleSystemFrame();
      }
      break;
    case EV_NET_STATE_ESTABLISHED: {
      ev_base::EvMemPacket* packet = m_pDevice->GetReceivePacket();
      do {
        while (NextMessage(*packet)) {
          if (m_listener) m_listener->OnReceive(this, packet);
          // A listener that let the session go gets nothing more from it.
          if (m_released || m_state != EV_NET_STATE_ESTABLISHED) break;
        }
      } while (!m_released && m_state == EV_NET_STATE_ESTABLISHED && ReadSocket());
      if (m_state == EV_NET_STATE_ESTABLISHED) UpdatePerSecond(EvNetGetTime());
      break;
    }
    case EV_NET_STATE_CLOSED:
      ReleaseSelf();
      if (m_listener) m_listener->OnDisconnect(this, 1);
      break;
    case EV_NET_STATE_RECONNECT:
      if (!EvNetTimeAfter(m_reconnectTime, now)) {
        // A new connection starts from clean rings, sequences and key.
        std::string localHost = m_localHost;
        std::string remoteHost = m_remoteHost;
        Reset();
        bool started = Bind(localHost.empty() ? nullptr : localHost.c_str(), m_localPort,
                            m_listener) &&
                       Connect(remoteHost.empty() ? nullptr : remoteHost.c_str(), m_remotePort);
        if (!started) {
          ReleaseSelf();
          if (m_listener) m_listener->OnConnect(this, EV_NET_CONNECT_FAILED);
        }
      }
      break;
    default:
      break;
  }
}
