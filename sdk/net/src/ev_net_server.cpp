#include "net/ev_net_server.h"

#include <cstdlib>

#include "base/core/ev_mem_packet.h"
#include "ev_net_internal.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_clock.h"
#include "net/ev_net_device.h"

// ---- common part -----------------------------------------------------------------

EV_NetServerStd::EV_NetServerStd()
    : m_userLow(0), m_userHigh(0), m_firstSwitch(true), m_compressOutgoing(true),
      m_acceptCompressed(true), m_parameter(-1) {}

uint64_t EV_NetServerStd::SetUserValue(uint64_t value) {
  m_userLow = static_cast<uint32_t>(value);
  m_userHigh = static_cast<uint32_t>(value >> 32);
  return value;
}

void EV_NetServerStd::GetUserValue(uint32_t* low, uint32_t* high) {
  if (low) *low = m_userLow;
  if (high) *high = m_userHigh;
}

// ---- listener ------------------------------------------------------------------------

EV_TCPListener::EV_TCPListener(EV_NetDevice* device) : m_pDevice(device), m_scrambling(true) {}

EV_TCPListener::~EV_TCPListener() { Close(); }

bool EV_TCPListener::Listen(const char* host, int port, bool scrambling) {
  if (!m_socket.Create(EV_NetSocket::TYPE_TCP, false)) return false;
  if (!m_socket.SetReuseAddress(true)) return false;
  if (!m_socket.Bind(host, port)) return false;
  srand(EvNetGetTime());
  m_scrambling = scrambling;
  return m_socket.Listen();
}

EV_NetClientTcp* EV_TCPListener::Accept() {
  if (!m_socket.IsReadable()) return nullptr;
  EV_NetSocket::Handle handle = m_socket.Accept();
  if (handle == 0) return nullptr;
  EV_NetClientTcp* session = new EV_NetClientTcp();
  session->SetDevice(m_pDevice);
  session->AcceptSocket(handle);
  uint32_t seed = 0;
  if (m_scrambling) {
    uint32_t high = static_cast<uint32_t>(rand());
    uint32_t low = static_cast<uint32_t>(rand());
    seed = (high << 16) | low;
  }
  session->SendHandshake(seed);
  return session;
}

void EV_TCPListener::Close() { m_socket.Close(); }

// ---- server ----------------------------------------------------------------------------

EV_NetServerTcp::EV_NetServerTcp()
    : m_pDevice(nullptr), m_released(false), m_releaseTime(0), m_pNotify(nullptr),
      m_pListener(nullptr),
      m_pRecvPacket(new ev_base::EvMemPacket(ev_base::EvMemPacket::MAX_BYTES,
                                             ev_base::EvMemPacket::MAX_BITS)) {}

EV_NetServerTcp::~EV_NetServerTcp() {
  Shutdown();
  delete m_pRecvPacket;
}

bool EV_NetServerTcp::Listen(const char* host, int port, EV_NetServerNotify* listener) {
  m_pNotify = listener;
  delete m_pListener;
  m_pListener = new EV_TCPListener(m_pDevice);
  return m_pListener->Listen(host, port, true);
}

void EV_NetServerTcp::Release(uint32_t delayMs) {
  m_released = true;
  m_releaseTime = EvNetGetTime() + delayMs;
}

bool EV_NetServerTcp::IsReleaseDue() {
  return m_released && EvNetTimeAfter(EvNetGetTime(), m_releaseTime);
}

int EV_NetServerTcp::GetLocalPort() {
  int port = 0;
  if (!m_pListener || !m_pListener->GetSocket().GetLocalAddress(nullptr, &port, nullptr))
    return 0;
  return port;
}

void EV_NetServerTcp::DeleteSession(size_t index) {
  EV_NetClientTcp* session = m_sessions[index];
  m_sessions.erase(m_sessions.begin() + static_cast<std::ptrdiff_t>(index));
  session->FreeBuffers();
  delete session;
}

void EV_NetServerTcp::Update() {
  if (m_pListener) {
    for (int i = 0; i < ACCEPTS_PER_UPDATE; ++i) {
      EV_NetClientTcp* session = m_pListener->Accept();
      if (!session) break;
      m_sessions.push_back(session);
      if (m_pNotify) m_pNotify->OnAccept(this, session);
    }
  }
  for (size_t i = 0; i < m_sessions.size();) {
    EV_NetClientTcp* session = m_sessions[i];
    if (session->IsReleaseDue()) {
      DeleteSession(i);
      continue;
    }
    // A released session still flushes what it was given to send.
    session->Poll();
    if (!session->IsReleased()) {
      if (session->GetState() == EV_NET_STATE_CLOSED) {
        if (m_pNotify) m_pNotify->OnClose(this, session, 0);
        DeleteSession(i);
        continue;
      }
      while (session->NextMessage(*m_pRecvPacket)) {
        if (m_pNotify) m_pNotify->OnReceive(this, session, m_pRecvPacket);
        if (session->IsReleased()) break;
      }
      if (session->HasReceiveError()) {
        session->ClearReceiveError();
        if (m_pNotify) m_pNotify->OnError(this, session);
      }
    }
    ++i;
  }
}

void EV_NetServerTcp::Shutdown() {
  if (m_pListener) {
    m_pListener->Close();
    delete m_pListener;
    m_pListener = nullptr;
  }
  while (!m_sessions.empty()) DeleteSession(m_sessions.size() - 1);
}
