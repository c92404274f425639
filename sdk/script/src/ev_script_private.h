// Pieces shared by the script host's sources.
#pragma once

#include <lua.hpp>

#include <cstdint>

class EvScriptVar;

// The object pointer a full userdata stands for: the first pointer-sized word
// of its block (fewer bytes when the block is smaller). False when the block
// is null.
bool EvLua_UserDataWord(lua_State* L, int index, uintptr_t* word);

// Reads the table at index (made absolute by the caller or not) into value;
// the codes of EvLua_ReadTable.
int EvLua_ReadTableAt(lua_State* L, int index, EvScriptVar* value);

// Nested tables deeper than this are refused rather than read: a table that
// holds itself would otherwise recurse until the process stack is gone.
enum { EV_LUA_TABLE_DEPTH_MAX = 100 };
// Entries read from one table and all it holds, counted each time they are
// met: tables that hold the same table twice at every level double the work
// per level, and without a bound a few lines of Lua run us out of time and
// memory.
enum { EV_LUA_TABLE_ENTRIES_MAX = 100000 };

// Pushes global `name` of L (nil when missing or when the look-up fails);
// never raises.
void EvLua_PushGlobalValue(lua_State* L, const char* name);

// One error line on the script log; nothing while there is no log.
void EvLua_LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text fit for a log line: "(null)" for none.
inline const char* EvLua_Text(const char* s) { return s ? s : "(null)"; }

// Reads a script file through the file system and compiles it onto L. -1
// when L is null or the file cannot be read (logged here); otherwise the
// compiler's code, with the chunk or the error message on top of L.
int EvLua_LoadFile(lua_State* L, const char* path);
