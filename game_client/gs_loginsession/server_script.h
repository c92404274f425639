// The Lua state that server-sent scripts (messages 1123 and 1124) run in.
//
// It holds the client's game and UI script functions, as the client's own
// states do, but nothing that reaches files, processes or native modules: no
// io, os, package, require, module, loaders or debug, and the file-reading
// script functions read only from the client's script folders.
//
// Every run has a budget: at most a number of Lua steps (instructions) and a
// bound on the state's memory, both from the client's settings ([script]
// ServerScriptSteps and ServerScriptMemoryKB). A script past either stops
// with one error line and the client goes on; the state stays usable, or,
// when what the script kept in its globals fills it, is made anew. A
// script inside one long native call (a huge pattern match, say) is only
// stopped when that call returns or allocates.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class EvLuaBase;

namespace server_script {

enum {
  DEFAULT_STEPS = 10000000,     // a few tens of milliseconds of plain Lua
  DEFAULT_MEMORY_KB = 16384,    // the whole state, functions included
};

// The state, made on first use; null (one line) without a script engine.
EvLuaBase* Get();
void Destroy();

// Whether a server-named file may be read or run: a relative path under one
// of the script folders ("script/" of the client, of the language or of the
// common folder), without "..".
bool IsFileAllowed(const std::string& name);

// Runs server text, or a file the caller has allowed, within the budget.
// False on any failure, which has been logged in one line (prefixed with the
// caller's label); the stack is left empty either way.
bool RunText(const char* label, const char* text);
bool RunFile(const char* label, const char* path);

// What the last run used and why it stopped, for the tests.
struct SLastRun {
  int64_t steps = 0;
  bool stoppedBySteps = false;
  bool stoppedByMemory = false;
  // What the stopped script kept filled the state: the next run gets a new one.
  bool freshState = false;
};
const SLastRun& LastRun();
// Bytes the state holds now, as the budget counts them.
size_t MemoryInUse();

}  // namespace server_script
