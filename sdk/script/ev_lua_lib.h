// The engine's Lua libraries, present in every script state: "script" (the
// waits of script threads), "bit" (32- and 64-bit bit operations) and "xml"
// (an XML file as a Lua table), and the module searcher that reads modules
// through the engine file system.
#pragma once

struct lua_State;

// Registers "script", "bit" and "xml" in that order and adds the searcher.
void EvLua_OpenEngineLibs(lua_State* L);
void EvLua_OpenScriptLib(lua_State* L);
void EvLua_OpenBitLib(lua_State* L);
void EvLua_OpenXmlLib(lua_State* L);
// Puts loader_Pak as the fifth entry of package.loaders.
void EvLua_AddPakLoader(lua_State* L);

// The searcher itself: the compiled module, or a text saying what it tried.
int loader_Pak(lua_State* L);
