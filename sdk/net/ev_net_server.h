// A TCP server: listens on a port, accepts connections as established TCP
// sessions that open with the handshake carrying the scrambling seed, and
// reports them and their messages to a server listener.
#pragma once

#include <cstdint>
#include <vector>

#include "net/ev_net_socket.h"

namespace ev_base {
class EvMemPacket;
}

class EV_NetClientTcp;
class EV_NetDevice;
class EV_NetServer;

class EV_NetServerNotify {
 public:
  virtual ~EV_NetServerNotify() {}
  virtual void OnAccept(EV_NetServer* server, EV_NetClientTcp* session) = 0;
  virtual void OnClose(EV_NetServer* server, EV_NetClientTcp* session, int reason) = 0;
  // One message in the server's receive packet, valid during the call.
  virtual void OnReceive(EV_NetServer* server, EV_NetClientTcp* session,
                         ev_base::EvMemPacket* packet) = 0;
  // The session rejected a received frame; it closes at the next update.
  virtual void OnError(EV_NetServer* server, EV_NetClientTcp* session) = 0;
};

class EV_NetServer {
 public:
  virtual ~EV_NetServer() {}
  virtual uint64_t SetUserValue(uint64_t value) = 0;
  virtual void GetUserValue(uint32_t* low, uint32_t* high) = 0;
  virtual bool Listen(const char* host, int port, EV_NetServerNotify* listener) = 0;
  virtual void Release(uint32_t delayMs) = 0;
  virtual void SetFirstOption(bool on) = 0;
  virtual void SetOptions(bool compressOutgoing, bool acceptCompressed) = 0;
  virtual void SetValue(uint32_t value) = 0;
  virtual void SetTexts(const char* first, const char* second) = 0;
  virtual void SetParameter(int32_t value) = 0;
  virtual void Update() = 0;
  virtual void Shutdown() = 0;
  virtual bool IsReleaseDue() = 0;
  virtual bool IsReleased() = 0;
  virtual EV_NetDevice* GetDevice() = 0;
  virtual void SetDevice(EV_NetDevice* device) = 0;
};

class EV_NetServerStd : public EV_NetServer {
 public:
  EV_NetServerStd();

  uint64_t SetUserValue(uint64_t value) override;
  void GetUserValue(uint32_t* low, uint32_t* high) override;
  void SetFirstOption(bool on) override { m_firstSwitch = on; }
  // Stored only; accepted sessions keep their own defaults.
  void SetOptions(bool compressOutgoing, bool acceptCompressed) override {
    m_compressOutgoing = compressOutgoing;
    m_acceptCompressed = acceptCompressed;
  }
  void SetValue(uint32_t) override {}
  void SetTexts(const char*, const char*) override {}
  void SetParameter(int32_t value) override { m_parameter = value; }
  int32_t GetParameter() const { return m_parameter; }
  bool GetFirstOption() const { return m_firstSwitch; }
  bool GetCompressOutgoing() const { return m_compressOutgoing; }
  bool GetAcceptCompressed() const { return m_acceptCompressed; }

 protected:
  uint32_t m_userLow;
  uint32_t m_userHigh;
  bool m_firstSwitch;
  bool m_compressOutgoing;
  bool m_acceptCompressed;
  int32_t m_parameter;
};

// The listening socket of a server.
class EV_TCPListener {
 public:
  explicit EV_TCPListener(EV_NetDevice* device);
  // Closes the socket.
  virtual ~EV_TCPListener();
  EV_TCPListener(const EV_TCPListener&) = delete;
  EV_TCPListener& operator=(const EV_TCPListener&) = delete;

  bool Listen(const char* host, int port, bool scrambling);
  // A new established session that has sent its handshake, or null.
  EV_NetClientTcp* Accept();
  void Close();
  EV_NetSocket& GetSocket() { return m_socket; }
  bool IsScrambling() const { return m_scrambling; }

 private:
  EV_NetDevice* m_pDevice;
  bool m_scrambling;
  EV_NetSocket m_socket;
};

class EV_NetServerTcp : public EV_NetServerStd {
 public:
  enum { ACCEPTS_PER_UPDATE = 20 };

  EV_NetServerTcp();
  ~EV_NetServerTcp() override;

  bool Listen(const char* host, int port, EV_NetServerNotify* listener) override;
  void Release(uint32_t delayMs) override;
  void Update() override;
  void Shutdown() override;
  bool IsReleaseDue() override;
  bool IsReleased() override { return m_released; }
  EV_NetDevice* GetDevice() override { return m_pDevice; }
  void SetDevice(EV_NetDevice* device) override { m_pDevice = device; }

  EV_TCPListener* GetListener() const { return m_pListener; }
  int GetSessionCount() const { return static_cast<int>(m_sessions.size()); }
  EV_NetClientTcp* GetSession(int index) const { return m_sessions[index]; }
  // The local port the server listens on (useful after binding port 0).
  int GetLocalPort();

 private:
  void DeleteSession(size_t index);

  EV_NetDevice* m_pDevice;
  bool m_released;
  uint32_t m_releaseTime;
  EV_NetServerNotify* m_pNotify;
  EV_TCPListener* m_pListener;
  std::vector<EV_NetClientTcp*> m_sessions;
  ev_base::EvMemPacket* m_pRecvPacket;
};
