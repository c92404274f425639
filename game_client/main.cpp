// The process entry: the platform's command line and descriptors, then the
// client's own entry.
#include <evplat/win32/kernel.h>
#include <evplat/win32/process_heap.h>
#include <evplat/win32/user.h>

#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "game_main.h"

int main(int argc, char** argv) {
  // A socket must never land on descriptor 0.
  EvPlatGuardStdDescriptors();
  // The heap settings that keep a frame's memory in the process were made
  // before main; a run's output says whether this program has them.
  const evplat::ProcessHeapSettings& heap = evplat::GetProcessHeapSettings();
  std::fprintf(stderr, "game_client: heap settings %s: trim threshold %zu MiB, top pad %zu MiB, mapping threshold %zu MiB\n",
               evplat::ProcessHeapSettingsApplied() ? "in force" : "NOT in force", heap.trimThreshold >> 20,
               heap.topPad >> 20, heap.mmapThreshold >> 20);
  EvPlatSetCommandLine(argc, argv);
  // The command line without the program's own name, as the launcher gives it.
  const char* line = GetCommandLineA();
  const char* rest = line ? line : "";
  if (*rest == '"') {
    const char* close = strchr(rest + 1, '"');
    rest = close ? close + 1 : rest + strlen(rest);
  } else {
    while (*rest && *rest != ' ') ++rest;
  }
  try {
    return WinMain(GetModuleHandleA(nullptr), nullptr, rest, SW_SHOW);
  } catch (const char* text) {
    // A failed assertion travels as its text and ends the program.
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
    return 1;
  }
}
