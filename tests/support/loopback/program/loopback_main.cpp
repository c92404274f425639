// The loopback test server as a program: starts the list, login and game
// servers on 127.0.0.1, writes the chosen ports to a file when asked and
// serves until it is sent SIGTERM or SIGINT.
//
//   loopback_server --events FILE --data FILE [--client DIR] [--ports-file FILE]
//                   [--list-port N] [--login-port N] [--game-port N] [key=value ...]
//
// The key=value words are scenario switches (see LoopbackScenario::Set).
// With "world=1" the server simulates the sample world: it works in the
// client directory (its tables, scripts and "game.evp"), so the other paths
// are taken from where it was started before it changes there.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "pack/ev_pack_manager.h"
#include "support/loopback/loopback_server.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
  fprintf(stderr,
          "usage: loopback_server --events FILE --data FILE [--client DIR] [--ports-file FILE]\n"
          "       [--list-port N] [--login-port N] [--game-port N] [key=value ...]\n");
  return 2;
}

// A relative path made absolute against the directory the program started in.
std::string Absolute(const std::string& start, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return start + "/" + path;
}

bool ParsePort(const char* text, int* port) {
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (!*text || *end || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string events, data, client, portsFile;
  LoopbackServer::Config config;
  std::vector<std::string> switches;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--events" && hasValue) events = argv[++i];
    else if (arg == "--data" && hasValue) data = argv[++i];
    else if (arg == "--client" && hasValue) client = argv[++i];
    else if (arg == "--ports-file" && hasValue) portsFile = argv[++i];
    else if (arg == "--list-port" && hasValue) { if (!ParsePort(argv[++i], &config.listPort)) return Usage(); }
    else if (arg == "--login-port" && hasValue) { if (!ParsePort(argv[++i], &config.loginPort)) return Usage(); }
    else if (arg == "--game-port" && hasValue) { if (!ParsePort(argv[++i], &config.gamePort)) return Usage(); }
    else if (arg.find('=') != std::string::npos && arg[0] != '-') switches.push_back(arg);
    else return Usage();
  }
  if (events.empty() || data.empty()) return Usage();

  bool world = false;
  for (const std::string& s : switches) world = world || s == "world=1";
  const char* engines = "+[base.engine]\n[base]\n";
  ev_base::EvFile* files = nullptr;
  if (world) {
    char here[4096];
    const std::string start = getcwd(here, sizeof here) ? here : ".";
    events = Absolute(start, events);
    data = Absolute(start, data);
    portsFile = Absolute(start, portsFile);
    const std::string dir = client.empty() ? std::string(".") : client;
    if (chdir(dir.c_str()) != 0) {
      fprintf(stderr, "loopback_server: cannot work in the client directory '%s'\n", dir.c_str());
      return 1;
    }
    client = ".";
    // The client's pack joined with its loose files, as the client reads them.
    CEvPackManager* packs = new CEvPackManager();
    packs->OpenPack("game.evp", false, false);
    files = new CEvPackAndAnsiManager(packs, ev_base::EvFileAnsi::GetDefault());
    engines =
        "+[base.engine]\nscript = \"local,EvScriptMgr\"\nscene = \"local,TslSceneMgr\"\n"
        "[base]\nName = loopback_server\n[script]\nlanguage = \"lua\"\nlog = false\n";
  }
  if (!evBaseInit(engines, files, nullptr)) {
    fprintf(stderr, "loopback_server: %s\n", evBaseError);
    return 1;
  }
  ev_base::EvLog* root = g_pEvBase->GetRootLog();
  root->SetPriority(EV_LOG_INFO);
  ev_base::SmartPtr<ev_base::EvLogOutput> console = EvLogCreateConsoleOutput("console", 0);
  console->SetPatternLayout("[loopback %p] %m");
  root->AddOutput(console);

  int status = 0;
  {
    LoopbackServer server;
    bool ok = server.GetEvents().LoadFile(events.c_str()) && server.GetData().LoadFile(data.c_str());
    for (const std::string& s : switches) {
      if (!server.GetScenario().Set(s)) {
        root->Error("loopback: unknown scenario switch '%s'\n", s.c_str());
        ok = false;
      }
    }
    // Missing client data is logged and leaves creation refused; the road up
    // to the role list does not need it.
    if (ok) server.GetClientData().Load(client);
    if (ok) ok = server.Start(config);
    if (ok && !portsFile.empty()) {
      std::string temp = portsFile + ".part";
      FILE* f = fopen(temp.c_str(), "w");
      ok = f && fprintf(f, "list=%d\nlogin=%d\ngame=%d\n", server.GetListPort(), server.GetLoginPort(),
                        server.GetGamePort()) > 0;
      if (f) ok = fclose(f) == 0 && ok;
      // Renamed whole, so a reader never sees half a file.
      ok = ok && rename(temp.c_str(), portsFile.c_str()) == 0;
      if (!ok) root->Error("loopback: the ports file '%s' cannot be written\n", portsFile.c_str());
    }
    if (ok) {
      signal(SIGTERM, OnSignal);
      signal(SIGINT, OnSignal);
      const int kStepMs = 5;
      // Each update is given the time that really passed, so the world's
      // clock (body times, cool-downs, walks) keeps pace with the client's.
      auto last = std::chrono::steady_clock::now();
      while (!g_stop) {
        const auto now = std::chrono::steady_clock::now();
        const long long passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        const int step = static_cast<int>(passed < 1 ? 0 : (passed > 1000 ? 1000 : passed));
        last += std::chrono::milliseconds(step);
        if (step > 0) server.Update(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
      }
      root->Info("loopback: stopped\n");
    } else {
      status = 1;
    }
  }
  evBaseExit();
  return status;
}
