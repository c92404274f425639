// The UI-only script functions and the script class "CItemInstance",
// published into the UI's Lua state once, after the shared registration
// functions. Every function follows the shared binding convention; none
// raises a script error except the self checks of the item methods. A
// function that gives an object returns nil for a missing one, one that
// gives a text returns the empty text.
// Without a local player the item queries answer nil, 0, false or the
// empty text and do nothing else.
#pragma once

struct lua_State;
class EvLuaBase;
class CItemInstance;
class CGameCreature;

void RegisterUiScriptFunctions(EvLuaBase* script);

// Builds (or finds again) the class "CItemInstance" in the state.
void RegisterItemInstanceClass(lua_State* L);
// Pushes an item of the owner's bags or equipment as a script object of
// class "CItemInstance"; nil for null. The object holds the item's serial
// and the owner's object id and finds the item again on every call, so an
// object kept after its item has gone answers as a null item.
void PushItemInstance(lua_State* L, CItemInstance* item, CGameCreature* owner);
