// The network engine "net": starts the socket layer, creates client sessions
// and servers on request and drives all of them from its per-frame tick. It
// owns the frames and packets that its sessions share, one session at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_engine.h"
#include "net/ev_net_client.h"

namespace ev_base {
class EvIni;
class EvMemPacket;
}  // namespace ev_base

class EV_NetClientTcp;
class EV_NetPacket;
class EV_NetServer;
class EV_NetServerTcp;

struct EV_NetDeviceInfo {
  uint32_t m_version = 0;          // the handshake's protocol check value
  int32_t m_socketSetSize = 0;     // 64
  int32_t m_sendBufferSize = 0;    // the system's default, from a probe socket
  int32_t m_recvBufferSize = 0;
};

// The abstract engine, registered as "EV_NetDevice"; creating it by name fails.
class EV_NetDevice : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EV_NetDevice)

 public:
  // Kind 2 a TCP session (listed and ticked), 3 an HTTP client (the caller's); else null.
  virtual EV_NetClient* CreateClient(int kind) = 0;
  // Kind 2 a TCP server; else null.
  virtual EV_NetServer* CreateServer(int kind) = 0;
  virtual void GetInfo(EV_NetDeviceInfo* out) = 0;
  // Dotted text of an IPv4 address in network order.
  virtual std::string AddressToText(uint32_t address) = 0;
  // The IPv4 address of a dotted text; all bits set when it is not one.
  virtual uint32_t TextToAddress(const char* text) = 0;
};

// The engine on the socket layer, registered as "EV_NetDeviceStd"; found by
// the name "net".
class EV_NetDeviceStd : public EV_NetDevice {
  EV_OBJECT_DECLARE(EV_NetDeviceStd)

 public:
  EV_NetDeviceStd();
  ~EV_NetDeviceStd() override;

  const char* GetName() const override { return "net"; }
  // The configuration is not read.
  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  void Tick(int elapsedMs) override;
  bool WantsTick() override { return true; }
  EV_NetClient* CreateClient(int kind) override;
  EV_NetServer* CreateServer(int kind) override;
  void GetInfo(EV_NetDeviceInfo* out) override;
  std::string AddressToText(uint32_t address) override;
  uint32_t TextToAddress(const char* text) override;

  // Shared by the sessions, one at a time, on the main thread.
  ev_base::EvMemPacket* GetSendPacket() const { return m_pSendPacket; }
  ev_base::EvMemPacket* GetReceivePacket() const { return m_pRecvPacket; }
  EV_NetPacket* GetSendFrame() const { return m_pSendFrame; }
  EV_NetPacket* GetReceiveFrame() const { return m_pRecvFrame; }

  size_t GetClientCount() const { return m_clients.size(); }
  size_t GetServerCount() const { return m_servers.size(); }
  bool HasClient(const EV_NetClientTcp* session) const;
  bool IsStarted() const { return m_started; }

 private:
  void DeleteAll();

  std::vector<EV_NetClientTcp*> m_clients;
  std::vector<EV_NetServerTcp*> m_servers;
  ev_base::EvMemPacket* m_pSendPacket;
  ev_base::EvMemPacket* m_pRecvPacket;
  EV_NetPacket* m_pSendFrame;
  EV_NetPacket* m_pRecvFrame;
  EV_NetDeviceInfo m_info;
  bool m_started;
};
