#include "shared/debuger/mdump.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/ev_assert.h"

namespace {

const char kDumpFlagFile[] = "_dump_flags.txt";
const char kUncompressedFlagFile[] = "_uc_dump_flags.txt";
const char kReporter[] = "game.exe";

// Copied at InitCrashDump: a crash must not depend on the caller's memory,
// apart from the account buffer, which is read at the moment of the crash.
char* m_szAppName = nullptr;
std::string g_reportAddress;
std::string g_version;
std::string g_extra;
const char* g_pAccount = nullptr;

bool Append(char* buffer, int size, int* used, const char* text) {
  const int n = static_cast<int>(strlen(text));
  if (*used + n >= size) return false;
  memcpy(buffer + *used, text, static_cast<size_t>(n) + 1);
  *used += n;
  return true;
}

}  // namespace

void InitCrashDump(const char* appName, const char* reportAddress, const char* version, const char* accountBuffer,
                   const char* extra) {
  if (m_szAppName != NULL) EvAssertFailed("m_szAppName==NULL", "shared\\debuger\\mdump", __LINE__);
  const char* name = appName && *appName ? appName : "Application";
  m_szAppName = new char[strlen(name) + 1];
  strcpy(m_szAppName, name);
  g_reportAddress = reportAddress && *reportAddress ? reportAddress : "127.0.0.1";
  g_version = version ? version : "";
  g_extra = extra ? extra : "";
  g_pAccount = accountBuffer;
  SetUnhandledExceptionFilter(WriteCrashDump);
}

void ResetCrashDumpForTest() {
  SetUnhandledExceptionFilter(nullptr);
  delete[] m_szAppName;
  m_szAppName = nullptr;
  g_pAccount = nullptr;
}

bool BuildCrashDumpPath(char* buffer, int size, bool fullDump) {
  int used = 0;
  buffer[0] = 0;
  if (!fullDump) {
    const char* temp = getenv("TMPDIR");
    if (!temp || !*temp) temp = "/tmp/";
    if (!Append(buffer, size, &used, temp)) return false;
    if (buffer[used - 1] != '/' && !Append(buffer, size, &used, "/")) return false;
  }
  return Append(buffer, size, &used, m_szAppName ? m_szAppName : "Application") &&
         Append(buffer, size, &used, ".dmp");
}

bool BuildCrashCommandLine(char* buffer, int size, const char* dumpPath) {
  const bool uncompressed = EvPlatCrashFileExists(kUncompressedFlagFile);
  const char* account = g_pAccount ? g_pAccount : "";
  int used = 0;
  buffer[0] = 0;
  // A line that does not fit is refused whole rather than cut inside a path.
  return Append(buffer, size, &used, " -rp:") && Append(buffer, size, &used, g_reportAddress.c_str()) &&
         Append(buffer, size, &used, ":8889:\"") && Append(buffer, size, &used, dumpPath) &&
         Append(buffer, size, &used, "\"") && Append(buffer, size, &used, uncompressed ? "d" : "e") &&
         Append(buffer, size, &used, ":") && Append(buffer, size, &used, g_version.c_str()) &&
         Append(buffer, size, &used, ":") && Append(buffer, size, &used, account) &&
         Append(buffer, size, &used, ":") && Append(buffer, size, &used, g_extra.c_str());
}

bool RunReporter(const char* program, const char* commandLine) {
  char line[CRASH_COMMAND_LINE_SIZE];
  snprintf(line, sizeof line, "%s", commandLine ? commandLine : "");
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  memset(&process, 0, sizeof process);
  if (!CreateProcessA(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    char text[64];
    snprintf(text, sizeof text, "CreateProcess failed (%u).\n", static_cast<unsigned>(GetLastError()));
    fputs(text, stdout);
    fflush(stdout);
    return false;
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

LONG WriteCrashDump(EXCEPTION_POINTERS* info) {
  const bool fullDump = EvPlatCrashFileExists(kDumpFlagFile) != FALSE;
  char dumpPath[CRASH_PATH_SIZE];
  char textPath[CRASH_PATH_SIZE + 8];
  if (!BuildCrashDumpPath(dumpPath, sizeof dumpPath, fullDump)) return EXCEPTION_CONTINUE_SEARCH;
  snprintf(textPath, sizeof textPath, "%s.txt", dumpPath);
  int file = EvPlatCrashCreateFile(dumpPath);
  if (file < 0) return EXCEPTION_CONTINUE_SEARCH;
  const bool written = EvPlatWriteDumpText(file, GetCurrentProcessId(), GetCurrentThreadId(), info,
                                           fullDump ? MiniDumpWithFullMemory : MiniDumpNormal) != FALSE;
  EvPlatCrashClose(file);
  // The version text goes beside the dump whether or not the dump was written.
  int text = EvPlatCrashCreateFile(textPath);
  if (text >= 0) {
    char line[CRASH_PATH_SIZE];
    snprintf(line, sizeof line, "ClientVersion=%s", g_version.c_str());
    EvPlatCrashWrite(text, line);
    EvPlatCrashClose(text);
  }
  if (!written) return EXCEPTION_CONTINUE_SEARCH;
  char commandLine[CRASH_COMMAND_LINE_SIZE];
  if (BuildCrashCommandLine(commandLine, sizeof commandLine, dumpPath)) RunReporter(kReporter, commandLine);
  return EXCEPTION_EXECUTE_HANDLER;
}
