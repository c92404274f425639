#include "net_notify.h"

#include <cstdio>
#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "shared/cmd/cmd_channel.h"
#include "game_client.h"
#include "game_main.h"
#include "game_stage.h"
#include "shared/misc/game_system.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "local_user.h"

void RecordNetMessage(int direction, const ev_base::EvMemPacket* packet) {
  if (!packet || !CmdStat::IsEnabled()) return;
  const int size = packet->GetUsedBytes();
  if (size < 2 || !packet->GetByteBuffer()) return;
  uint16_t id = 0;
  memcpy(&id, packet->GetByteBuffer(), sizeof id);
  char name[16];
  snprintf(name, sizeof name, "%d", static_cast<int>(static_cast<int16_t>(id)));
  CmdStat::Sample(direction, 0, direction == NET_STAT_RECEIVED ? "recv" : "send", id, name, size);
}

void CNetNotify::OnConnect(EV_NetClient* connection, int result) {
  if (CGameClient* client = GetGameClient()) client->OnConnect(connection, result);
}

void CNetNotify::OnDisconnect(EV_NetClient* connection, int reason) {
  if (CGameClient* client = GetGameClient()) client->OnDisconnect(connection, reason);
}

void CNetNotify::OnReceive(EV_NetClient* connection, ev_base::EvMemPacket* packet) {
  (void)connection;
  if (!packet) return;
  uint16_t id = 0;
  packet->SerializeValue(id);
  // Shorter than its id: nothing to route.
  if (packet->IsError()) return;
  RecordNetMessage(NET_STAT_RECEIVED, packet);
  CGameClient* client = GetGameClient();
  CGameStage* stage = client ? client->GetCurrentStage() : nullptr;
  // No stage after a switch to an unknown name: the message has no reader.
  if (!stage) return;
  stage->OnCmd(static_cast<int32_t>(static_cast<int16_t>(id)), packet);
}

// ---- senders --------------------------------------------------------------------------

ev_base::EvMemPacket* CNetRemoteEvent::GetPacket(uintptr_t remoteTarget, const EvEvent* ev) {
  (void)remoteTarget;
  (void)ev;
  // Before the first connect there is no packet to write into.
  if (!m_pPacket) return nullptr;
  m_pPacket->BeginWrite();
  m_pPacket->WriteU16(m_wMessageId);
  return m_pPacket;
}

bool CNetRemoteEvent::Send(uintptr_t remoteTarget, const EvEvent* ev, ev_base::EvMemPacket* packet) {
  (void)remoteTarget;
  (void)ev;
  if (!m_pConnection || !packet) return false;
  return m_pConnection->SendPacket(packet);
}

bool CNetRemoteEvent::AcceptReceived(ev_base::EvObject*, EvQueuedEvent*, ev_base::EvMemPacket*) { return true; }

bool CNetRemoteEvent_Clt::Send(uintptr_t remoteTarget, const EvEvent* ev, ev_base::EvMemPacket* packet) {
  (void)remoteTarget;
  (void)ev;
  CGameClient* client = GetGameClient();
  if (!m_pConnection || !client || !client->GetConnection() || !packet) return false;
  RecordNetMessage(NET_STAT_SENT, packet);
  return client->GetConnection()->SendPacket(packet);
}

CNetSysEventClient::CNetSysEventClient(CGameSystemImp* owner)
    : ev_base::EvEventRemoteSender(GetServerClientEventSet()), m_pOwner(owner) {}

ev_base::EvMemPacket* CNetSysEventClient::GetPacket(uintptr_t remoteTarget, const EvEvent* ev) {
  (void)remoteTarget;
  (void)ev;
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!packet || !m_pOwner) return nullptr;
  packet->BeginWrite();
  packet->WriteU16(CGameClient::MSG_SYSTEM_EVENT);
  packet->WriteByte(static_cast<int>(m_pOwner->GetSystemId() & 0xFF));
  return packet;
}

bool CNetSysEventClient::Send(uintptr_t remoteTarget, const EvEvent* ev, ev_base::EvMemPacket* packet) {
  (void)ev;
  // A system event goes to the server as a whole, never to one object there.
  if (remoteTarget) return false;
  CGameClient* client = GetGameClient();
  return client && client->SendPacket(packet);
}

bool CNetSysEventClient::AcceptReceived(ev_base::EvObject*, EvQueuedEvent*, ev_base::EvMemPacket*) { return true; }

uint8_t CreNextActionSerial(CGameCreature* creature) { return creature ? creature->NextSequence() : 0; }
