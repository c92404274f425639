// The UI-only script functions and the script class "CItemInstance",
// published into the UI's Lua state once, after the shared registration
// functions. Every function follows the shared binding convention; none
// raises a script error except the self checks of the item methods. A
// function that gives an object returns nil for a missing one, one that
// gives a text returns the empty text.
//
// The player's bags and equipment, the item client, the drag slot, the
// message boxes of the in-world UI and the key-binding window are not part
// of the client yet: item queries answer nothing and the requests to those
// neighbours go to their seams (the stand-in call log).
#pragma once

struct lua_State;
class EvLuaBase;
class CItemInstance;

void RegisterUiScriptFunctions(EvLuaBase* script);

// Builds (or finds again) the class "CItemInstance" in the state.
void RegisterItemInstanceClass(lua_State* L);
// Pushes an item as a script object of class "CItemInstance"; nil for null.
void PushItemInstance(lua_State* L, CItemInstance* item);
