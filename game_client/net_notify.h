// The client's side of the server connection: the listener that turns the
// network layer's reports into calls of the client framework and hands each
// received message, by its leading 16-bit id, to the current stage; and the
// remote-event senders through which engine events raised towards the server
// are framed as messages 1116 (the framework) and 1117 (a game system).
//
// Failure rule: a message shorter than its id is dropped without a word; a
// sender with no connection, no packet or (for a game system) a target
// object sends nothing and answers false.
#pragma once

#include <cstdint>

#include "base/core/ev_event.h"
#include "net/ev_net_client.h"

class CGameSystemImp;
class CGameCreature;

namespace ev_base {
class EvMemPacket;
}

// A new one listens to each connection.
class CNetNotify : public EV_NetClientNotify {
 public:
  CNetNotify() {}
  ~CNetNotify() override {}

  void OnConnect(EV_NetClient* connection, int result) override;
  void OnReceive(EV_NetClient* connection, ev_base::EvMemPacket* packet) override;
  void OnDisconnect(EV_NetClient* connection, int reason) override;
  void OnError(EV_NetClient* connection) override { (void)connection; }
};

class CNetRemoteEvent : public ev_base::EvEventRemoteSender {
 public:
  explicit CNetRemoteEvent(EvEventSet* set = nullptr)
      : ev_base::EvEventRemoteSender(set), m_pConnection(nullptr), m_pPacket(nullptr), m_wMessageId(0) {}

  // Starts the packet for writing and writes the message id; null without one.
  ev_base::EvMemPacket* GetPacket(uintptr_t remoteTarget, const EvEvent* ev) override;
  bool Send(uintptr_t remoteTarget, const EvEvent* ev, ev_base::EvMemPacket* packet) override;
  bool AcceptReceived(ev_base::EvObject* target, EvQueuedEvent* received, ev_base::EvMemPacket* packet) override;

  void SetConnection(EV_NetClient* connection) { m_pConnection = connection; }
  EV_NetClient* GetConnection() const { return m_pConnection; }
  void SetPacket(ev_base::EvMemPacket* packet) { m_pPacket = packet; }
  ev_base::EvMemPacket* GetPacketBuffer() const { return m_pPacket; }
  void SetMessageId(uint16_t id) { m_wMessageId = id; }
  uint16_t GetMessageId() const { return m_wMessageId; }

 protected:
  EV_NetClient* m_pConnection;
  ev_base::EvMemPacket* m_pPacket;
  uint16_t m_wMessageId;
};

// The framework's own sender: sends through the framework's current
// connection, and only while its own connection field is set.
class CNetRemoteEvent_Clt : public CNetRemoteEvent {
 public:
  explicit CNetRemoteEvent_Clt(EvEventSet* set = nullptr) : CNetRemoteEvent(set) {}
  bool Send(uintptr_t remoteTarget, const EvEvent* ev, ev_base::EvMemPacket* packet) override;
};

// The sender every client game system holds: message 1117 with its system id.
class CNetSysEventClient : public ev_base::EvEventRemoteSender {
 public:
  explicit CNetSysEventClient(CGameSystemImp* owner);

  ev_base::EvMemPacket* GetPacket(uintptr_t remoteTarget, const EvEvent* ev) override;
  bool Send(uintptr_t remoteTarget, const EvEvent* ev, ev_base::EvMemPacket* packet) override;
  bool AcceptReceived(ev_base::EvObject* target, EvQueuedEvent* received, ev_base::EvMemPacket* packet) override;

  CGameSystemImp* GetOwner() const { return m_pOwner; }

 private:
  CGameSystemImp* m_pOwner;
};

// 0 for no creature, else the creature's next action serial (1 to 126).
uint8_t CreNextActionSerial(CGameCreature* creature);

// The traffic statistics the console's "net_stat" switches on: each message
// by its id, received ones in the first table set, sent ones in the second.
enum { NET_STAT_RECEIVED = 1, NET_STAT_SENT = 2 };
void RecordNetMessage(int direction, const ev_base::EvMemPacket* packet);
