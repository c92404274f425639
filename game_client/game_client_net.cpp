// The client framework's connection: one TCP client session at a time, its
// reports, sending, and the server time.
#include <evplat/win32/kernel.h>

#include <memory>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "net_notify.h"
#include "net/ev_net_client.h"
#include "net/ev_net_device.h"
#include "shared/misc/gs_common.h"

namespace {

// A session may still report to its listener after the client has let it
// go, so listeners stay until the process ends.
std::vector<std::unique_ptr<CNetNotify>>& Listeners() {
  static std::vector<std::unique_ptr<CNetNotify>> listeners;
  return listeners;
}

}  // namespace

void CGameClient::ClearConnection() {
  m_pConnection = nullptr;
  m_remoteEvent.SetConnection(nullptr);
}

void CGameClient::SetConnectionAddress(const char* address, int16_t port) {
  m_strConnectAddress = address ? address : "";
  m_nConnectPort = port;
}

bool CGameClient::Connect() {
  if (m_pConnection) m_pConnection->Release(CLOSE_DELAY_MS);
  m_pConnection = m_pNetDevice ? m_pNetDevice->CreateClient(EV_NET_KIND_TCP) : nullptr;
  if (!m_pConnection) {
    m_remoteEvent.SetConnection(nullptr);
    return false;
  }
  Listeners().emplace_back(new CNetNotify());
  if (!m_pConnection->Bind(m_strLocalAddress.c_str(), m_iLocalPort, Listeners().back().get())) return false;
  m_remoteEvent.SetConnection(m_pConnection);
  m_remoteEvent.SetPacket(GetNetPacket());
  m_remoteEvent.SetMessageId(MSG_FRAMEWORK_EVENT);
  return m_pConnection->Connect(m_strConnectAddress.c_str(), static_cast<int16_t>(m_nConnectPort));
}

bool CGameClient::Disconnect() {
  if (m_pConnection) {
    m_pConnection->Release(CLOSE_DELAY_MS);
    ClearConnection();
  }
  return true;
}

bool CGameClient::SendPacket(ev_base::EvMemPacket* packet) {
  if (!m_pConnection || !packet) return false;
  RecordNetMessage(NET_STAT_SENT, packet);
  return m_pConnection->SendPacket(packet);
}

void CGameClient::OnConnect(EV_NetClient* connection, int32_t result) {
  // A session the client has already replaced speaks for nobody.
  if (connection != m_pConnection) return;
  if (result == EV_NET_CONNECT_OK) {
    GetEventBroadcast()->BroadcastEvent0(&g_evConnectServer);
    m_bConnected = true;
    if (ev_base::EvLog* log = RootLog()) log->Info("OnConnect ok\n");
    return;
  }
  GetEventBroadcast()->BroadcastEvent1(&g_evConnectFailed, EvArg('i', result));
  if (ev_base::EvLog* log = RootLog()) log->Info("OnConnect failed\n");
  ClearConnection();
  m_bConnected = false;
}

void CGameClient::OnDisconnect(EV_NetClient* connection, int32_t reason) {
  (void)reason;
  if (connection != m_pConnection) return;
  GetEventBroadcast()->BroadcastEvent0(&g_evDisconnectServer);
  ClearConnection();
  m_bConnected = false;
  if (ev_base::EvLog* log = RootLog()) log->Info("OnDisconnect\n");
}

void CGameClient::SetServerTimeSync(uint32_t serverTime, uint32_t serverClock, uint32_t localMs) {
  m_dwServerTimeAtSync = serverTime;
  m_dwServerClockAtSync = serverClock;
  m_dwLocalMsAtSync = localMs;
}

uint32_t CGameClient::GetServerTime() const {
  return m_dwServerTimeAtSync + (timeGetTime() - m_dwLocalMsAtSync) / 1000u;
}

uint32_t CGameClient::GetServerClock() const {
  return m_dwServerClockAtSync + (timeGetTime() - m_dwLocalMsAtSync) / 1000u;
}

EV_NetStats* CGameClient::GetConnectionStats(EV_NetStats* record) const {
  if (!record) return record;
  *record = EV_NetStats();
  if (m_pConnection) {
    m_pConnection->GetStats(record);
  } else {
    record->m_latency = 0xFFFFFFFFu;
  }
  return record;
}
