// Process entry of the client. Until the application shell exists it starts
// the engine base with its window and graph engines, runs frames and stops
// it again: a few frames headless, or until the window is closed when there
// is a real one.
#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/data/ev_file.h"
#include "base/core/ev_log.h"
#include "base/core/ev_process.h"
#include "graph/window.h"
#include "pack/ev_pack_manager.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"

namespace {

const int kFrames = 5;
const uint32_t kFrameSleepMs = 16;

// A start-up timer that reports on the root log; it runs in the base tick's
// process pass.
class StartupTimer : public ev_base::EvProcessTimer {
 public:
  StartupTimer() : EvProcessTimer(kFrameSleepMs, 3, nullptr, 0) {}
  void OnTimerStart() override { Log("started"); }
  void OnTimerTick(uint32_t fired) override {
    if (ev_base::EvLog* root = g_pEvBase->GetRootLog())
      root->Info("Timer %u fired (%u) after %u ms\n", GetID(), fired, GetElapsed());
  }
  void OnTimerEnd() override { Log("ended"); }

 private:
  void Log(const char* what) {
    if (ev_base::EvLog* root = g_pEvBase->GetRootLog()) root->Info("Timer %u %s\n", GetID(), what);
  }
};

// Console answers carry no line end of their own; a console category of
// their own gives each its line.
ev_base::SmartPtr<ev_base::EvLog> MakeConsoleLog() {
  ev_base::SmartPtr<ev_base::EvLog> console = g_pEvBase->GetRootLog()->GetChild("Console");
  console->SetToParent(false);
  ev_base::SmartPtr<ev_base::EvLogOutput> output = EvLogCreateConsoleOutput("console", 0);
  output->SetPatternLayout("[%t %p %c] %m\n");
  console->AddOutput(output);
  return console;
}

// Two console lines for the first tick: one at the tools' level, one at the
// game's level 0 (which does not reach "opening_files"); and a timer.
void QueueStartupWork() {
  ev_base::SmartPtr<ev_base::EvLog> console = MakeConsoleLog();
  ev_base::EvLog* root = g_pEvBase->GetRootLog();
  if (ev_base::EvCommandMgrInst* commands = g_pEvBase->GetCommandMgr()) {
    commands->ExecuteEx("var opening_files", 0, 0, 9, console, ev_base::EvCommandMgr::QUEUE_BACK);
    root->Info("Queued console command 'var opening_files' at level 9\n");
  }
  g_pEvBase->QueueCommand("var opening_files", console);
  root->Info("Queued console command 'var opening_files' at level 0\n");
  ev_base::EvProcessTimer* timer = new StartupTimer();
  EvGetProcessList().Append(ev_base::SmartPtr<ev_base::EvProcess>(timer));
  root->Info("Started timer %u: every %u ms, 3 times\n", timer->GetID(), kFrameSleepMs);
}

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
    QueueStartupWork();
    ev_graph::EvWindow* window = ev_graph::GetFirstWindow();
    if (window && std::strcmp(EvPlatWindowBackend(), "glfw") == 0) {
      // A real window: its loop runs an engine frame whenever no message
      // waits, until the window is closed.
      window->MessageLoop(0);
    } else {
      for (int frame = 0; frame < kFrames; ++frame) {
        g_pEvBase->GetRootLog()->Debug("Frame %d\n", frame + 1);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
        g_pEvBase->Tick();
        EvSleep(kFrameSleepMs);
      }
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
