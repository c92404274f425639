// The chat protocol: the network events of the set "ServerClient" through
// which chat lines go to the server and chat, notices and centre notices
// come back, the local events that carry items into the chat input, and the
// item list that travels inside chat messages. Each event is one global
// definition made before main; a definition whose format differs from
// another of the same name is refused by the event system at start-up.
//
// The network events keep their remote ids only while every program that
// numbers the set links them: GetChatNetEventCount is the module's anchor,
// referenced from the declarations of the pending systems.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"

class CGameCreature;
struct CItemInstance;

// ---- client to server ----
extern EvEvent g_evC2SChat;          // "c2s_chat" isS: net flag, target name, text
extern EvEvent g_evC2SChatWithItem;  // "c2s_chat_with_item" isSim: ... item count, item references
// ---- server to client ----
extern EvEvent g_evS2CChat;                // "s2c_chat" ccdsS: net flag, display flags, speaker id, name, text
extern EvEvent g_evS2CChatWithItem;        // "s2c_chat_with_item" ccdsSim: ... item count, item list
extern EvEvent g_evS2CSystemChat;          // "s2c_system_chat" cS: net flag, text
extern EvEvent g_evS2CSystemChatWithItem;  // "s2c_system_chat_with_item" cSim
extern EvEvent g_evS2CSystemChatCenter;    // "s2c_system_chat_center" cS: unused byte, text
extern EvEvent g_evS2CNextMsgIsGm;         // "s2c_next_msg_is_gm"
extern EvEvent g_evS2CListenChat;          // "s2c_listen_chat" ccssS: net flag, said on, name, name, text
// ---- local ----
extern EvEvent g_evGmLogin;              // "gm_login" Ibss
extern EvEvent g_evDisplayItemInChat;    // "cev_display_item_in_chat" p: the CItemInstance to link
extern EvEvent g_evItemAddToChat;        // "item_add_to_chat" dss

// The number of network events declared here (9). Calling it keeps this
// module, and with it the declarations, in a program that links the library.
int GetChatNetEventCount();

// Display-flag bits of "s2c_chat": which parser chain builds the message.
enum {
  CHAT_DISPLAY_PLAYER = 0x20,   // a player's words: banned words filtered
  CHAT_DISPLAY_FILTERED = 0x10, // with PLAYER: all markup for a privileged speaker
};

// A message carries at most this many items; a longer list is dropped.
enum { CHAT_MAX_MESSAGE_ITEMS = 5 };

// The items of one chat message: their network records back to back in a
// packet (1024 bytes, 256 bits) and how many were written. On the wire the
// count travels as the "i" argument and the packet's content as the "m".
struct ItemListPacket {
  ItemListPacket() { Init(); }

  void Init();
  // Starts the list afresh.
  void Reset();
  // Writes the item's network record; the count grows only when it fits.
  bool AddItem(CItemInstance* item);
  // The player's item of that run-time serial, from the bags or else the
  // equipment; false when neither holds it.
  bool AddItemBySerial(CGameCreature* player, uint32_t serial);
  int32_t GetCount() const { return count; }
  ev_base::EvMemPacket& GetPacket() { return packet; }

  int32_t count;
  ev_base::EvMemPacket packet;
};

// What chat asks of an item: the name shown in its link and its network
// record.
bool ChatItemName(const CItemInstance* item, std::string* name);
bool ChatItemWrite(CItemInstance* item, ev_base::EvMemPacket* packet);
CItemInstance* ChatFindPlayerItem(CGameCreature* player, uint32_t serial);
