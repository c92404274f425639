#include "standin/standin_chat.h"

#include <set>

#include "shared/gs_item/gs_item.h"
#include "shared/misc/game_system.h"

namespace {

std::set<std::string>& Blocked() {
  static std::set<std::string> s_blocked;
  return s_blocked;
}

CGsItem* ItemSystem() {
  CGameSystemMgr* mgr = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = mgr ? mgr->FindByName("item") : nullptr;
  return system && system->IsKindOf(&CGsItem::ms_classType) ? static_cast<CGsItem*>(system) : nullptr;
}

}  // namespace

bool ChatIsBlocked(const std::string& name) { return Blocked().count(name) != 0; }

void ChatSetBlocked(const std::string& name, bool blocked) {
  if (blocked)
    Blocked().insert(name);
  else
    Blocked().erase(name);
}

void ChatClearBlocked() { Blocked().clear(); }

CItemInstance* ChatCreateItemFromPacket(ev_base::EvMemPacket* packet) {
  CGsItem* items = ItemSystem();
  return items ? items->CreateItemFromPacket(packet, false) : nullptr;
}

void ChatDeleteItem(CItemInstance*& item) { CGsItem::DeleteItem(item); }
