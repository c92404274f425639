#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_creature/game_creature.h"

void ItemListPacket::Init() {
  count = 0;
  packet.BeginWrite();
}

void ItemListPacket::Reset() {
  count = 0;
  packet.BeginWrite();
}

bool ItemListPacket::AddItem(CItemInstance* item) {
  if (!item || !ChatItemWrite(item, &packet)) return false;
  ++count;
  return true;
}

bool ItemListPacket::AddItemBySerial(CGameCreature* player, uint32_t serial) {
  CItemInstance* item = ChatFindPlayerItem(player, serial);
  return item && AddItem(item);
}

// The creature layer's item stand-in knows neither the name an item shows
// nor its network record; until the item system gives them, an item has no
// link name and cannot be written, so nothing is quoted or sent for it.
bool ChatItemName(const CItemInstance* item, std::string* name) {
  (void)item;
  (void)name;
  return false;
}

bool ChatItemWrite(CItemInstance* item, ev_base::EvMemPacket* packet) {
  (void)item;
  (void)packet;
  return false;
}

CItemInstance* ChatFindPlayerItem(CGameCreature* player, uint32_t serial) {
  if (!player) return nullptr;
  if (CItemContainer* bag = player->GetBag())
    if (CItemInstance* item = bag->FindItemBySerial(serial)) return item;
  if (CCreatureEquipments* equipments = player->GetEquipments())
    for (int slot = 0; slot < 13; ++slot) {
      CItemInstance* item = equipments->GetEquip(slot);
      if (item && item->serial == serial) return item;
    }
  return nullptr;
}
