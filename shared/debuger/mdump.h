// The crash handler. InitCrashDump keeps who the program is and where a crash
// is reported, and makes WriteCrashDump the process's unhandled-exception
// filter. At a crash it writes our dump text (signal, registers, call stack,
// memory map) as "<application>.dmp" in the system's temporary folder, or in
// the working directory when "_dump_flags.txt" is there (then with the stack
// memory too), a companion "<dump>.txt" holding "ClientVersion=%s", and hands
// the dump to the launcher "game.exe" with the report address and port 8889.
//
// Failure rule: silent inside the handler (the engine may be broken): a dump
// that cannot be made gives the crash back to the system; a launcher that
// cannot be started prints "CreateProcess failed (%d).\n" on the standard
// output. A second InitCrashDump is an assertion.
#pragma once

#include <evplat/dbghelp/dbghelp.h>

enum {
  CRASH_COMMAND_LINE_SIZE = 200,
  CRASH_PATH_SIZE = 512,
  CRASH_REPORT_PORT = 8889,
};

void InitCrashDump(const char* appName, const char* reportAddress, const char* version, const char* accountBuffer,
                   const char* extra);
// EXCEPTION_EXECUTE_HANDLER when the dump was saved, else EXCEPTION_CONTINUE_SEARCH.
LONG WriteCrashDump(EXCEPTION_POINTERS* info);
bool RunReporter(const char* program, const char* commandLine);

// The launcher's command line for a dump: " -rp:<address>:8889:"<dump>"e:<version>:<account>:<extra>",
// with "d" for "e" when "_uc_dump_flags.txt" exists. False when it does not
// fit in size (the launcher is then not started).
bool BuildCrashCommandLine(char* buffer, int size, const char* dumpPath);
// The dump's path: the temporary folder (TMPDIR, else "/tmp/") unless a full
// dump is wanted, then the application name and ".dmp".
bool BuildCrashDumpPath(char* buffer, int size, bool fullDump);
// Back to the state before InitCrashDump (the filter stays with the system).
void ResetCrashDumpForTest();
