#include "script/ui_script_functions.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/ui_common.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "evplat/win32/user.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/game_script_reg_mgr_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "ui/evui_richtext.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/user_operation.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "ui/ui_key_setting.h"
#include "graph/window.h"
#include "game_client.h"
#include "shared/gs_item/item_events.h"
#include "ui/evui_desktop.h"
#include "ui/evui_event.h"
#include "ui/evui_script.h"
#include "ui/evui_widget.h"
#include "ui/evui_xml.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

const char kItemClass[] = "CItemInstance";

// ---- the item class ----

// What an item object holds: the item's serial and the creature whose bags
// or equipment held it. A script may keep the object after the item has
// gone, so every call finds the item again; a gone item answers as null.
struct SItemRef {
  uint32_t serial;
  uint32_t owner;
};

CItemInstance* FindHeldItem(const SItemRef& ref) {
  if (ref.serial == 0) return nullptr;
  CGameWorld* world = GetGameWorld();
  CGameCreature* owner = world ? world->FindCreature(ref.owner) : nullptr;
  if (!owner) return nullptr;
  CItemInstance* item = owner->GetBag() ? owner->GetBag()->GetItemBySerial(ref.serial) : nullptr;
  if (!item && owner->GetEquipments()) item = owner->GetEquipments()->FindBySerial(ref.serial);
  return item;
}

// The item of field 0 of the script object at index 1, or null; raises the
// script error for anything that is no item object.
CItemInstance* CheckSelf(lua_State* L) {
  if (!lua_istable(L, 1)) EvLua_TypeError(L, 1, "table");
  lua_rawgeti(L, 1, 0);
  if (!lua_isuserdata(L, -1) || !lua_touserdata(L, -1) || lua_objlen(L, -1) < sizeof(SItemRef))
    EvLua_TypeError(L, 1, kItemClass);
  CItemInstance* item = FindHeldItem(*static_cast<const SItemRef*>(lua_touserdata(L, -1)));
  lua_pop(L, 1);
  lua_remove(L, 1);
  return item;
}

bool NullSelf(CItemInstance* item) {
  if (item) return false;
  if (ev_base::EvLog* log = RootLog()) log->Error("attempt to access null pointer(type: %s)\n", kItemClass);
  return true;
}

int ItemGetDbId(lua_State* L) {
  CItemInstance* item = CheckSelf(L);
  if (NullSelf(item)) return 0;
  const uint64_t dbId = ScriptGetDbId(item);
  SDbId id;
  id.m_dwLow = static_cast<uint32_t>(dbId);
  id.m_dwHigh = static_cast<uint32_t>(dbId >> 32);
  gsbind::Push(L, id);
  return 1;
}
int ItemGetId(lua_State* L) {
  CItemInstance* item = CheckSelf(L);
  if (NullSelf(item)) return 0;
  EvLua_PushUInt(L, ScriptGetId(item));
  return 1;
}
int ItemGetIndex(lua_State* L) {
  CItemInstance* item = CheckSelf(L);
  if (NullSelf(item)) return 0;
  EvLua_PushUShort(L, ScriptGetIndex(item));
  return 1;
}

// The item an item object stands for now, null for anything else.
void* HeldAddress(lua_State* L) {
  if (!lua_istable(L, 1)) return nullptr;
  lua_rawgeti(L, 1, 0);
  void* p = lua_isuserdata(L, -1) && lua_touserdata(L, -1) && lua_objlen(L, -1) >= sizeof(SItemRef)
                ? FindHeldItem(*static_cast<const SItemRef*>(lua_touserdata(L, -1)))
                : nullptr;
  lua_pop(L, 1);
  return p;
}
int ItemToString(lua_State* L) {
  void* p = HeldAddress(L);
  char address[32];
  if (p)
    std::snprintf(address, sizeof address, "%p", p);
  else
    std::snprintf(address, sizeof address, "null");
  lua_pushfstring(L, "%s (%s)", kItemClass, address);
  return 1;
}
int ItemIsNull(lua_State* L) {
  lua_pushboolean(L, HeldAddress(L) == nullptr);
  return 1;
}

void SetField(lua_State* L, const char* name, lua_CFunction f) {
  lua_pushstring(L, name);
  lua_pushcfunction(L, f);
  lua_rawset(L, -3);
}

// ---- the functions ----

CGameUser* Player() { return GetUser(); }

// The bag item of that database id of the named character (or the player)
// goes to the item client's equip request for the part.
void SetInvEquipment(int part, SDbId dbId, const char* name) {
  CGameCreature* who = Player();
  if (name && *name) {
    CGameWorld* world = GetGameWorld();
    who = world ? world->FindUserByName(name) : nullptr;
  }
  CItemContainer* bags = who ? who->GetBag() : nullptr;
  CItemInstance* item = bags ? bags->FindItemByDbId(dbId.m_dwLow, dbId.m_dwHigh) : nullptr;
  CGsItemClt* items = FindGsItemClt();
  if (!item || !items || !items->GetItemOperator()) return;
  items->GetItemOperator()->RequestEquipItem(item->m_Serial, part);
}
int CreateUiWidget(lua_State* L) {
  EvScriptVar name, parent, layout;
  gsbind::TakeArg(L, &name);
  gsbind::TakeArg(L, &parent);
  gsbind::TakeArg(L, &layout);
  ui::EvUiWidget* parentWidget = gsbind::Arg<ui::EvUiWidget*>::From(parent);
  const char* file = gsbind::Arg<const char*>::From(layout);
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  std::vector<int32_t> ids;
  ui::EvUiWidget* made = nullptr;
  if (file && desktop.GetLoader() && desktop.GetLoader()->LoadFromFile(file, parentWidget, &ids) && !ids.empty()) {
    int32_t last = ids.front();
    for (int32_t id : ids) last = id > last ? id : last;
    desktop.FindWidgetById(last, true, &made, nullptr);
  }
  lua_settop(L, 0);
  ui::PushUiObject(L, made);
  return 1;
}
void Message(const char* text, const char* title, bool ok, bool cancel) {
  if (!ok && !cancel) ok = true;
  if (!g_pUiMain) return;
  if (ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox()) box->Show(text ? text : "", title ? title : "", ok, cancel);
}
// The session texts the stages keep in the client framework.
std::string SessionText(int index) {
  CGameClient* client = GetGameClient();
  return client ? client->GetSessionText(index) : std::string();
}
std::string GetCurServerName() { return SessionText(CGameClient::SESSION_SERVER_NAME); }
std::string GetCurAccountName() { return SessionText(CGameClient::SESSION_ACCOUNT); }
std::string GetCurRoleName() { return SessionText(CGameClient::SESSION_ROLE_NAME); }
std::string GetLocalizeCommonFileScript(const char* name) { return GetLocalizeCommonFile(name ? name : ""); }
unsigned GetCursorItem() { return GetCursorItemSerial(); }
// The player's item with the serial: in the bags, else worn.
CItemInstance* PlayerItemBySerial(uint32_t serial) {
  CGameUser* user = Player();
  if (!user) return nullptr;
  CItemInstance* item = user->GetBag() ? user->GetBag()->GetItemBySerial(serial) : nullptr;
  if (!item && user->GetEquipments()) item = user->GetEquipments()->FindBySerial(serial);
  return item;
}
const char* GetItemIcon(unsigned serial) {
  const CItemInstance* item = PlayerItemBySerial(serial);
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  return c ? c->m_Icon.c_str() : "";
}
// The hint of the player's item with the serial (bags, else worn) on the widget.
// Without the item, the hint names the equipment part in the title font.
void GeneratetItemHint(ui::EvUiWidget* widget, unsigned serial, int part) {
  if (!widget) return;
  CGsItemClt* items = GetGsItemClt();
  CItemInstance* item = PlayerItemBySerial(serial);
  if (item && items) {
    items->ShowItemHintOn(widget, item, nullptr);
    return;
  }
  SetTitleHint(widget, GetEquipPartName(part));
}
int GetItemById(lua_State* L) {
  EvScriptVar serialVar;
  gsbind::TakeArg(L, &serialVar);
  const uint32_t serial = gsbind::Arg<uint32_t>::From(serialVar);
  lua_settop(L, 0);
  PushItemInstance(L, PlayerItemBySerial(serial), Player());
  return 1;
}
// CanSelfEquipToPart (item object, part): the object's item is found again,
// so a kept object of a gone item answers false.
int CanSelfEquipToPart(lua_State* L) {
  EvScriptVar partVar;
  CItemInstance* item = static_cast<CItemInstance*>(HeldAddress(L));
  if (lua_gettop(L) >= 1) lua_remove(L, 1);
  gsbind::TakeArg(L, &partVar);
  const int part = gsbind::Arg<int>::From(partVar);
  lua_settop(L, 0);
  EvLua_PushBool(L, item && IsEquipPartOfType(item->GetItemType(), part) ? 1 : 0);
  return 1;
}
// GetInvEquipment (part, character name or nil): the worn item of the named
// player, or of the player itself.
int GetInvEquipment(lua_State* L) {
  EvScriptVar partVar, nameVar;
  gsbind::TakeArg(L, &partVar);
  gsbind::TakeArg(L, &nameVar);
  const int part = gsbind::Arg<int>::From(partVar);
  const char* name = gsbind::Arg<const char*>::From(nameVar);
  lua_settop(L, 0);
  CGameCreature* who = Player();
  if (name && *name) {
    CGameWorld* world = GetGameWorld();
    who = world ? world->FindUserByName(name) : nullptr;
  }
  CCreatureEquipments* equipment = who ? who->GetEquipments() : nullptr;
  PushItemInstance(L, equipment ? equipment->GetEquip(part) : nullptr, who);
  return 1;
}
// GetItemByDbId (database id): the player's bag item with that id, else the
// worn one.
int GetItemByDbId(lua_State* L) {
  EvScriptVar idVar;
  gsbind::TakeArg(L, &idVar);
  const uint64_t dbId = gsbind::Arg<SDbId>::From(idVar).ToU64();
  lua_settop(L, 0);
  CGameUser* user = Player();
  CItemInstance* item = nullptr;
  if (user && idVar.GetKind() == EV_SCRIPTVAR_NUMBER) {
    // The bags' own look-up: an item not yet stored (id 0) is never found.
    if (CItemContainer* bags = user->GetBag())
      item = bags->FindItemByDbId(static_cast<uint32_t>(dbId), static_cast<uint32_t>(dbId >> 32));
    if (!item && user->GetEquipments())
      item = user->GetEquipments()->GetEquip(user->GetEquipments()->GetSlotByDbId(dbId));
  }
  PushItemInstance(L, item, user);
  return 1;
}
void UnEquipment(int part) {
  // Parts past the last equipment slot always count as busy.
  if (part > 12 || part < 0) return;
  CGsItemClt* items = GetGsItemClt();
  if (!items || !items->GetItemOperator() || items->GetItemOperator()->IsEquipLocked(part)) return;
  items->ProcessRemoteEvent4(0, &g_evCevUnequipAItem, EvArg('c', part), EvArg('c', -1), EvArg('c', -1), EvArg('c', -1));
}
unsigned GetKeyCodeFromEvent(ui::SUiEvent* event) {
  if (!event || (event->Type & 3) == 0) return 0;
  return static_cast<unsigned>(event->Arg1);
}
bool IsKeyPressed(int key) { return (GetKeyState(key) & 0xFF00) != 0; }
std::string GetVirtualKey(int key) {
  // The modifiers as the main window's key-down table holds them, the text
  // as the key-binding window writes it.
  CGameClient* client = GetGameClient();
  ev_graph::EvWindow* window = client ? client->GetWindow() : nullptr;
  const bool shift = window && window->m_abKeyDown[16];
  const bool control = window && window->m_abKeyDown[17];
  const bool alt = window && window->m_abKeyDown[18];
  return g_uiKeySetting._VirtualKeyTranslate(static_cast<uint32_t>(key), shift, control, alt);
}
void ReleaseFocus() {
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.SetKeyInputWidget(nullptr);
  desktop.SetFocusWidget(nullptr);
}
void CaptureFocus(ui::EvUiWidget* widget) {
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.SetKeyInputWidget(widget);
  desktop.SetFocusWidget(widget);
}
// A drag into an equipment slot of the inventory window: the serial of the
// player's item worn there (the event's word after its type is the slot's
// widget).
unsigned GetInventoryItem(ui::SUiEvent* event) {
  enum { DRAG_IN = 13 };
  if (!event || event->Type != DRAG_IN) return 0;
  CGsItemClt* items = FindGsItemClt();
  CUiItem* inventory = items ? items->GetUiItem() : nullptr;
  const int part = inventory ? inventory->FindEquipSlotOfWidget(reinterpret_cast<ui::EvUiWidget*>(event->Arg1)) : -1;
  CGameUser* user = Player();
  CCreatureEquipments* worn = user && part >= 0 ? user->GetEquipments() : nullptr;
  const CItemInstance* item = worn ? worn->GetEquip(part) : nullptr;
  return item ? item->m_Serial : 0;
}
// A script's drag: the serial with the kinds 4 and 5 that scripts use, not
// the item drag of the bags (the cursor then carries no bag item).
void SetDragSlots(unsigned serial, ui::EvUiWidget* widget) {
  SDragSlot slot;
  slot.kind = 4;
  slot.sourceKind = 5;
  slot.value1 = static_cast<int32_t>(serial);
  SetDragSlot(slot, widget);
}
void PlayAction(const char* name, bool loop, double speed, bool keep) {
  if (name && std::string(name) == "sitdown") {
    GetEventBroadcast()->BroadcastEvent1(&g_evSitOrStand, EvArg('i', 4));
    return;
  }
  CGameUser* user = Player();
  CPresent* present = GetPresent();
  if (!user || !present) return;
  if (CPresentCreature* creature = present->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId())))
    creature->PlayPose(name ? name : "", loop ? 1 : 0, static_cast<float>(speed), keep);
}

}  // namespace

void RegisterItemInstanceClass(lua_State* L) {
  if (!L) return;
  luaL_newmetatable(L, kItemClass);  // finds it again when it exists
  lua_pushstring(L, "__index");
  lua_pushvalue(L, -2);
  lua_rawset(L, -3);
  SetField(L, "__tostring", ItemToString);
  SetField(L, "tostring", ItemToString);
  SetField(L, "isnull", ItemIsNull);
  SetField(L, "GetDbId", ItemGetDbId);
  SetField(L, "GetId", ItemGetId);
  SetField(L, "GetIndex", ItemGetIndex);
  // The base-class hook: a registered "None" becomes the class's metatable.
  luaL_getmetatable(L, "None");
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
  // The global table of the class, with the class as its metatable.
  lua_getglobal(L, kItemClass);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setglobal(L, kItemClass);
  }
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);
  lua_pop(L, 2);
}

void PushItemInstance(lua_State* L, CItemInstance* item, CGameCreature* owner) {
  if (!item || !owner) {
    lua_pushnil(L);
    return;
  }
  lua_newtable(L);
  SItemRef* block = static_cast<SItemRef*>(lua_newuserdata(L, sizeof(SItemRef)));
  block->serial = item->m_Serial;
  block->owner = static_cast<uint32_t>(owner->GetObjectId());
  lua_rawseti(L, -2, 0);
  luaL_getmetatable(L, kItemClass);
  lua_setmetatable(L, -2);
}

void RegisterUiScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  using gsbind::Publish;
  Publish(L, "SetInvEquipment", &SetInvEquipment);
  lua_pushcfunction(L, GetInvEquipment);
  lua_setglobal(L, "GetInvEquipment");
  lua_pushcfunction(L, CreateUiWidget);
  lua_setglobal(L, "CreateUiWidget");
  Publish(L, "Message", &Message);
  Publish(L, "GetCurServerName", &GetCurServerName);
  Publish(L, "GetCurAccountName", &GetCurAccountName);
  Publish(L, "GetCurRoleName", &GetCurRoleName);
  Publish(L, "GetLocalizeCommonFile", &GetLocalizeCommonFileScript);
  Publish(L, "GetCursorItem", &GetCursorItem);
  Publish(L, "GetItemIcon", &GetItemIcon);
  Publish(L, "GeneratetItemHint", &GeneratetItemHint);
  lua_pushcfunction(L, GetItemById);
  lua_setglobal(L, "GetItemById");
  lua_pushcfunction(L, CanSelfEquipToPart);
  lua_setglobal(L, "CanSelfEquipToPart");
  Publish(L, "UnEquipment", &UnEquipment);
  lua_pushcfunction(L, GetItemByDbId);
  lua_setglobal(L, "GetItemByDbId");
  Publish(L, "GetKeyCodeFromEvent", &GetKeyCodeFromEvent);
  Publish(L, "IsKeyPressed", &IsKeyPressed);
  Publish(L, "GetVirtualKey", &GetVirtualKey);
  Publish(L, "ReleaseFocus", &ReleaseFocus);
  Publish(L, "CaptureFocus", &CaptureFocus);
  Publish(L, "GetInventoryItem", &GetInventoryItem);
  Publish(L, "SetDragSlots", &SetDragSlots);
  Publish(L, "PlayAction", &PlayAction);
  RegisterItemInstanceClass(L);
}
