// The list-server query of the start stage: one TCP request byte 12 to the
// list server, whose reply names the game server's address and port. The
// query retries without limit: a failed start or a bad reply re-arms it 20
// seconds later, a connection that gets no reply in 60 seconds is closed and
// reopened. While no server answers, a new connection is opened at most once
// per retry interval (setting "ListRetrySeconds" of section "network",
// RETRY_DEFAULT_S when missing), never once per frame. Failures are logged on
// the base log, one line per kind while the same kind repeats, and kept as
// the last failure text; the login screen hears of a missing address when
// the player submits. The clock is injectable for the tests.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "net/ev_net_client.h"

class CGameStageStart;

class CGetGateList : public EV_NetClientNotify {
 public:
  enum { LIST_REQUEST = 12, ARM_DELAY_S = 20, REPLY_WAIT_S = 60, RETRY_DEFAULT_S = 3 };
  // Seconds of the calendar clock (EvGetTime) unless a test sets its own.
  typedef int64_t (*Clock)();

  CGetGateList(const char* host, uint16_t port, CGameStageStart* stage, uint32_t retrySeconds = RETRY_DEFAULT_S);
  ~CGetGateList() override;

  void OnConnect(EV_NetClient* connection, int result) override;
  void OnReceive(EV_NetClient* connection, ev_base::EvMemPacket* packet) override;
  void OnDisconnect(EV_NetClient* connection, int reason) override;
  virtual void Close();
  virtual void Fail(const char* text);

  void Tick();

  bool IsFinished() const { return m_bFinished != 0; }
  bool IsConnected() const { return m_bConnected != 0; }
  bool IsArmed() const { return m_bArmed != 0; }
  bool HasConnection() const { return m_pConnection != nullptr; }
  uint32_t GetTimeStamp() const { return m_dwTimeStamp; }
  const std::string& GetLastFailure() const { return m_strLastFailure; }

  // Connections opened so far.
  uint32_t GetAttempts() const { return m_dwAttempts; }

  static void SetClock(Clock clock);

 private:
  void DropConnection();
  // One base-log line, unless it repeats the line logged before it.
  void Note(const char* line);

  uint8_t m_bFinished;
  uint8_t m_bConnected;
  uint8_t m_bArmed;
  uint32_t m_dwTimeStamp;
  std::string m_strLastFailure;
  std::string m_strHost;
  uint16_t m_wPort;
  ev_base::EvMemPacket m_packet;
  EV_NetClient* m_pConnection;
  CGameStageStart* m_pStage;
  uint32_t m_dwRetrySeconds;
  uint32_t m_dwAttempts;
  uint32_t m_dwLastAttempt;
  std::string m_strLastNote;
};
