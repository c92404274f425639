#include "net/ev_net_device.h"

#include <algorithm>
#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "ev_net_internal.h"
#include "evplat/winsock/winsock.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_http.h"
#include "net/ev_net_packet.h"
#include "net/ev_net_server.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(EV_NetDevice, ev_base::EvEngine, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_NetDeviceStd, EV_NetDevice, 0, nullptr)

EV_NetDeviceStd::EV_NetDeviceStd()
    : m_pSendPacket(nullptr), m_pRecvPacket(nullptr), m_pSendFrame(nullptr),
      m_pRecvFrame(nullptr), m_started(false) {
  strcpy(m_szName, "net");
}

EV_NetDeviceStd::~EV_NetDeviceStd() {
  if (m_started) Shutdown();
  DeleteAll();
}

void EV_NetDeviceStd::DeleteAll() {
  for (EV_NetClientTcp* session : m_clients) {
    session->FreeBuffers();
    delete session;
  }
  m_clients.clear();
  for (EV_NetServerTcp* server : m_servers) {
    server->Shutdown();
    delete server;
  }
  m_servers.clear();
  delete m_pSendPacket;
  delete m_pRecvPacket;
  delete m_pSendFrame;
  delete m_pRecvFrame;
  m_pSendPacket = m_pRecvPacket = nullptr;
  m_pSendFrame = m_pRecvFrame = nullptr;
}

bool EV_NetDeviceStd::Init(ev_base::EvIni& ini) {
  (void)ini;
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
    EV_NET_ERROR("WSAStartup error\n");
    return false;
  }
  if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
    EV_NET_ERROR("WSAStartup version error\n");
    WSACleanup();
    return false;
  }
  m_started = true;
  if (!m_pSendPacket)
    m_pSendPacket =
        new ev_base::EvMemPacket(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  if (!m_pRecvPacket)
    m_pRecvPacket =
        new ev_base::EvMemPacket(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  if (!m_pSendFrame) m_pSendFrame = new EV_NetPacket();
  if (!m_pRecvFrame) m_pRecvFrame = new EV_NetPacket();

  EV_NetSocket probe;
  if (!probe.Create(EV_NetSocket::TYPE_TCP, false)) return false;
  m_info.m_version = EV_NET_PROTOCOL_CHECK;
  m_info.m_socketSetSize = FD_SETSIZE;
  m_info.m_sendBufferSize = probe.GetSendBufferSize();
  m_info.m_recvBufferSize = probe.GetReceiveBufferSize();
  probe.Close();

  EV_NET_INFO("net device startup ok\n");
  EV_NET_INFO("\tFDSetSize       = %d\n", m_info.m_socketSetSize);
  EV_NET_INFO("\tVersion         = %d\n", static_cast<int>(m_info.m_version));
  EV_NET_INFO("\tSendBufferSize  = %d\n", m_info.m_sendBufferSize);
  EV_NET_INFO("\tRecvBufferSize  = %d\n", m_info.m_recvBufferSize);
  return true;
}

void EV_NetDeviceStd::Shutdown() {
  // Sessions close their own sockets before the socket layer goes away.
  DeleteAll();
  if (m_started) {
    WSACleanup();
    m_started = false;
  }
  EV_NET_INFO("net device exit ok\n");
}

void EV_NetDeviceStd::Tick(int elapsedMs) {
  (void)elapsedMs;
  // Indexed loops: a listener may create sessions while we walk the lists;
  // deletion happens only here.
  for (size_t i = 0; i < m_clients.size();) {
    EV_NetClientTcp* session = m_clients[i];
    if (session->IsReleaseDue()) {
      session->FreeBuffers();
      m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
      delete session;
      continue;
    }
    if (!session->IsReleased()) session->Update();
    ++i;
  }
  for (size_t i = 0; i < m_servers.size();) {
    EV_NetServerTcp* server = m_servers[i];
    if (server->IsReleaseDue()) {
      server->Shutdown();
      m_servers.erase(m_servers.begin() + static_cast<std::ptrdiff_t>(i));
      delete server;
      continue;
    }
    if (!server->IsReleased()) server->Update();
    ++i;
  }
}

EV_NetClient* EV_NetDeviceStd::CreateClient(int kind) {
  if (kind == EV_NET_KIND_TCP) {
    EV_NetClientTcp* session = new EV_NetClientTcp();
    session->SetDevice(this);
    m_clients.push_back(session);
    return session;
  }
  if (kind == EV_NET_KIND_HTTP) {
    EV_NetClientHttp* client = new EV_NetClientHttp();
    client->SetDevice(this);
    return client;
  }
  return nullptr;
}

EV_NetServer* EV_NetDeviceStd::CreateServer(int kind) {
  if (kind != EV_NET_KIND_TCP) return nullptr;
  EV_NetServerTcp* server = new EV_NetServerTcp();
  server->SetDevice(this);
  m_servers.push_back(server);
  return server;
}

void EV_NetDeviceStd::GetInfo(EV_NetDeviceInfo* out) {
  if (out) *out = m_info;
}

std::string EV_NetDeviceStd::AddressToText(uint32_t address) {
  in_addr a;
  a.s_addr = address;
  return inet_ntoa(a);
}

uint32_t EV_NetDeviceStd::TextToAddress(const char* text) {
  return static_cast<uint32_t>(inet_addr(text));
}

bool EV_NetDeviceStd::HasClient(const EV_NetClientTcp* session) const {
  return std::find(m_clients.begin(), m_clients.end(), session) != m_clients.end();
}
