// Stand-ins of what the chat client reaches in systems the client does not
// have yet: the local player's contact list (whom the player blocked) and
// the item client that reads and deletes the items of chat messages. The
// item side uses the "item" game system when one is registered; without it
// no item can be read.
#pragma once

#include <string>

namespace ev_base {
class EvMemPacket;
}
struct CItemInstance;

// True when the local player's contact list holds the name as blocked.
bool ChatIsBlocked(const std::string& name);
// Tests set and clear the blocked names.
void ChatSetBlocked(const std::string& name, bool blocked);
void ChatClearBlocked();

// An item of the network form read from the packet; null when there is no
// item system or the record does not read.
CItemInstance* ChatCreateItemFromPacket(ev_base::EvMemPacket* packet);
// Deletes an item made above and clears the pointer.
void ChatDeleteItem(CItemInstance*& item);
