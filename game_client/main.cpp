// Process entry of the client. Until the application shell exists it starts
// the engine base, runs a few frames and stops it again.
#include <evplat/win32/kernel.h>

#include "base/ev_base.h"
#include "base/ev_file.h"
#include "pack/ev_pack_manager.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"

namespace {

const int kFrames = 5;
const uint32_t kFrameSleepMs = 16;

}  // namespace

int main(int argc, char** argv) {
  // A socket must never land on descriptor 0.
  EvPlatGuardStdDescriptors();
  EvPlatSetCommandLine(argc, argv);

  // The game data comes from "game.evp"; a loose file beside the client wins
  // over its packed copy. A missing pack leaves the loose files alone.
  CEvPackManager* packs = new CEvPackManager();
  packs->OpenPack("game.evp", false, false);
  CEvPackAndAnsiManager* files = new CEvPackAndAnsiManager(packs, ev_base::EvFileAnsi::GetDefault());
  int result = 0;

  try {
    if (!evBaseInit("client_engine.ini", files, nullptr)) {
      MessageBoxA(nullptr, evBaseError, "Error", MB_OK | MB_ICONERROR);
      delete files;
      return 1;
    }
    // Until the client shell exists, the start-up script of the sample client
    // runs here in a thread of the script engine, resumed by its tick.
    EvScriptMgr* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    if (scripts) {
      EvLuaScript* script = static_cast<EvLuaScript*>(scripts->CreateScript());
      if (script) script->CreateThread()->RunFile("script\\startup.lua");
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
    result = 1;
  }
  delete files;
  return result;
}
