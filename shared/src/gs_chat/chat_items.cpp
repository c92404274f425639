#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_container.h"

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

bool ChatItemName(const CItemInstance* item, std::string* name) {
  if (!item || !name) return false;
  *name = item->GetName();
  return !name->empty();
}

bool ChatItemWrite(CItemInstance* item, ev_base::EvMemPacket* packet) {
  return item && packet && item->Serialize(*packet);
}

CItemInstance* ChatFindPlayerItem(CGameCreature* player, uint32_t serial) {
  if (!player) return nullptr;
  if (CItemContainer* bag = player->GetBag())
    if (CItemInstance* item = bag->GetItemBySerial(serial)) return item;
  if (CCreatureEquipments* equipments = player->GetEquipments())
    for (int slot = 0; slot < CCreatureEquipments::SLOTS; ++slot) {
      CItemInstance* item = equipments->GetEquip(slot);
      if (item && item->m_Serial == serial) return item;
    }
  return nullptr;
}
