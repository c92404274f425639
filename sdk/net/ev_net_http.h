// A minimal client for one HTTP/1.1 GET request over a blocking socket. The
// network engine creates it but neither lists nor ticks it: the owner calls
// it directly, each call waiting for the network, and deletes it when done.
#pragma once

#include <cstdint>
#include <string>

#include "net/ev_net_client.h"
#include "net/ev_net_socket.h"

class EV_NetClientHttp : public EV_NetClientStd {
 public:
  enum { BUFFER_SIZE = 1024 };

  EV_NetClientHttp();
  ~EV_NetClientHttp() override;

  // Stores the local host (when given), port and value; clears the request.
  bool Bind(const char* localHost, int localPort, EV_NetClientNotify* value) override;
  // Binds to the stored local host and port, then connects (blocking).
  bool Connect(const char* host, int port) override;
  void SetReconnect(uint32_t) override {}
  // Closes the socket at once.
  void Release(uint32_t delayMs) override;
  bool SendPacket(ev_base::EvMemPacket*) override { return false; }
  void SetName(uint32_t, const char*) override {}
  void GetStats(EV_NetStats*) override {}
  void SetBufferSizes(int, int) override {}
  bool GetPeerAddress(EV_NetAddress* out) override;
  void Update() override {}
  int GetState() override { return 0; }
  // The request text, or null for a null path or one that cannot be sent as is.
  const char* BuildRequest(const char* path) override;
  bool SendRequest(const char* path) override;
  // -1 before the header was read.
  int GetStatusCode() override;
  const char* ReadHeader(int* length) override;
  // One chunk of at most 1,023 bytes, or null when nothing more comes.
  const char* ReadBody() override;
  void FreeBuffers() override {}
  bool IsReleaseDue() override { return true; }
  bool IsReleased() override { return true; }
  EV_NetDevice* GetDevice() override { return nullptr; }
  void SetDevice(EV_NetDevice*) override {}

  EV_NetSocket& GetSocket() { return m_socket; }

 private:
  EV_NetSocket m_socket;
  std::string m_serverHost;
  int32_t m_serverPort;
  std::string m_localHost;
  int32_t m_localPort;
  EV_NetClientNotify* m_value;
  bool m_headerRead;
  char m_request[BUFFER_SIZE];
  char m_header[BUFFER_SIZE + 1];   // one more for the terminator of a full header
  char m_body[BUFFER_SIZE];
  int32_t m_headerLength;
};
