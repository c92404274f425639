// Process entry of the client. Until the application shell exists it starts
// the engine base, runs a few frames and stops it again.
#include <evplat/win32/kernel.h>

#include "base/ev_base.h"

namespace {

const int kFrames = 5;
const uint32_t kFrameSleepMs = 16;

}  // namespace

int main(int argc, char** argv) {
  // A socket must never land on descriptor 0.
  EvPlatGuardStdDescriptors();
  EvPlatSetCommandLine(argc, argv);

  try {
    // The pack file system joins here; until then plain files serve.
    if (!evBaseInit("client_engine.ini", nullptr, nullptr)) {
      MessageBoxA(nullptr, evBaseError, "Error", MB_OK | MB_ICONERROR);
      return 1;
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      g_pEvBase->Tick();
      EvSleep(kFrameSleepMs);
    }
    evBaseExit();
  } catch (const char* text) {
    // A failed assertion travels as its text.
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
    evBaseExit();
    return 1;
  }
  return 0;
}
