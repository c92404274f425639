#include "standin/standin_select_char.h"

#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "game_main.h"

bool SendSecurityPassword(const char* text) {
  CGameClient* client = GetGameClient();
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!client || !packet || !text) return false;
  packet->BeginWrite();
  uint16_t id = MSG_SECURITY_PASSWORD;
  packet->SerializeValue(id);
  packet->WriteString(text);
  return client->SendPacket(packet);
}
