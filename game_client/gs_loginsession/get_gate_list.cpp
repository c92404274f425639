#include "gs_loginsession/get_gate_list.h"

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "gs_loginsession/game_stage_start.h"
#include "net/ev_net_device.h"
#include "shared/misc/gs_common.h"

namespace {

int64_t CalendarSeconds() { return EvGetTime(); }
CGetGateList::Clock s_clock = &CalendarSeconds;

uint32_t Now() { return static_cast<uint32_t>(s_clock()); }

}  // namespace

void CGetGateList::SetClock(Clock clock) { s_clock = clock ? clock : &CalendarSeconds; }

CGetGateList::CGetGateList(const char* host, uint16_t port, CGameStageStart* stage, uint32_t retrySeconds)
    : m_bFinished(0),
      m_bConnected(0),
      m_bArmed(0),
      m_dwTimeStamp(0),
      m_strHost(host ? host : ""),
      m_wPort(port),
      m_pConnection(nullptr),
      m_pStage(stage),
      m_dwRetrySeconds(retrySeconds ? retrySeconds : 1),
      m_dwAttempts(0),
      m_dwLastAttempt(0) {}

CGetGateList::~CGetGateList() { DropConnection(); }

void CGetGateList::DropConnection() {
  if (m_pConnection) m_pConnection->Release(0);
  m_pConnection = nullptr;
}

void CGetGateList::Note(const char* line) {
  if (m_strLastNote == line) return;
  m_strLastNote = line;
  if (ev_base::EvLog* log = BaseLog()) log->Info("%s", line);
}

void CGetGateList::Tick() {
  if (m_bFinished) return;
  const uint32_t now = Now();
  if (!m_bArmed) {
    if (now - m_dwTimeStamp > ARM_DELAY_S) m_bArmed = 1;
    return;
  }
  if (!m_pConnection) {
    // A server that refuses at once would otherwise be asked every frame.
    if (m_dwAttempts && now - m_dwLastAttempt < m_dwRetrySeconds) return;
    ++m_dwAttempts;
    m_dwLastAttempt = now;
    EV_NetDevice* net = g_pEvBase ? dynamic_cast<EV_NetDevice*>(g_pEvBase->FindEngine("net")) : nullptr;
    m_pConnection = net ? net->CreateClient(EV_NET_KIND_TCP) : nullptr;
    if (!m_pConnection || !m_pConnection->Bind("localhost", 0, this)) {
      Fail("网络初始化失败");
      return;
    }
    if (!m_pConnection->Connect(m_strHost.c_str(), m_wPort)) {
      Fail("连接列表服务器失败");
      return;
    }
    m_dwTimeStamp = now;
    return;
  }
  if (now - m_dwTimeStamp > REPLY_WAIT_S) Close();
}

void CGetGateList::OnConnect(EV_NetClient* connection, int result) {
  if (connection != m_pConnection) return;
  if (result != EV_NET_CONNECT_OK) {
    Note("Connect list server failed\n");
    m_bConnected = 0;
    DropConnection();
    return;
  }
  Note("Connect list server succeeded\n");
  m_bConnected = 1;
  m_dwTimeStamp = Now();
  m_packet.BeginWrite();
  uint8_t request = LIST_REQUEST;
  m_packet.SerializeValue(request);
  m_pConnection->SendPacket(&m_packet);
}

void CGetGateList::OnReceive(EV_NetClient* connection, ev_base::EvMemPacket* packet) {
  if (connection != m_pConnection || !packet) return;
  packet->BeginRead();
  uint8_t kind = 0;
  const char* text = nullptr;
  uint16_t port = 0;
  uint8_t unused = 0;
  packet->SerializeValue(kind);
  if (!packet->IsError() && kind == LIST_REQUEST) packet->ReadString(&text);
  const std::string address = text ? text : "";
  packet->SerializeValue(port);
  packet->SerializeValue(unused);
  if (packet->IsError() || kind != LIST_REQUEST) {
    Fail("数据读取错误");
    return;
  }
  if (m_pStage) m_pStage->SetServerAddress(address.c_str(), port);
  DropConnection();
  m_bConnected = 0;
  m_bFinished = 1;
}

void CGetGateList::OnDisconnect(EV_NetClient* connection, int) {
  if (connection != m_pConnection) return;
  Note("List server disconnected\n");
  DropConnection();
  m_bConnected = 0;
  m_bArmed = 0;
}

void CGetGateList::Close() {
  DropConnection();
  m_bConnected = 0;
}

void CGetGateList::Fail(const char* text) {
  DropConnection();
  m_bConnected = 0;
  m_strLastFailure = text ? text : "";
  m_bArmed = 0;
  m_dwTimeStamp = Now();
  Note((m_strLastFailure + "\n").c_str());
}
