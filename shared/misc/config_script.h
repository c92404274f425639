// Helpers of the small game systems whose settings are one Lua script in the
// language directory, else the common directory, and whose lines go to a log
// category of their own that shows a banner once.
#pragma once

#include <cstdint>
#include <string>

namespace ev_base {
class EvLog;
}
class EvLuaBase;

// The category under the engine's root log; made, cut off from its parent and
// given the banner ">>>>>  <title> (Build ...)  <<<<<" on first use. Null
// without an engine.
ev_base::EvLog* GetSystemLog(const char* category, const char* title);
// "LOG_PROCESS_ERROR(expression) at line N in place." at ERRO on the category.
void SystemLogProcessError(const char* category, const char* title, const char* expression, int line,
                           const char* place);
// The language directory + relative when the engine's files hold it, else the
// common directory + relative.
std::string ConfigScriptPath(const char* relative);
// Makes the script when there is none (kept in script) and runs the file.
bool RunConfigScript(EvLuaBase*& script, const std::string& path);
// A global as an integer: a number cut toward zero; anything else 0.
int32_t ConfigScriptInt(EvLuaBase* script, const char* name);
// Gives the script back to the script manager and forgets it.
void DestroyConfigScript(EvLuaBase*& script);
