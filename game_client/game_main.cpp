#include "game_main.h"

#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_random.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_file.h"
#include "client_events.h"
#include "game_client.h"
#include "graph/dx8/evg_debug_font_gdi.h"
#include "graph/evg_graph.h"
#include "graph/window.h"
#include "pack/ev_pack_manager.h"
#include "shared/cmd/cmd_channel.h"
#include "shared/debuger/mdump.h"

namespace {

HINSTANCE g_hInstance = nullptr;
ev_base::EvMemPacket* g_pNetPacket = nullptr;
char g_szVersion[VERSION_TEXT_SIZE] = {};
char g_szAccount[ACCOUNT_BUFFER_SIZE] = {};

const int kProgramIcon = 187;

}  // namespace

EvCommandLine& GetCommandLineOptions() {
  static EvCommandLine s_options;
  return s_options;
}

ev_base::EvMemPacket* GetNetPacket() { return g_pNetPacket; }

ev_base::EvMemPacket* CreateNetPacket() {
  if (!g_pNetPacket) {
    g_pNetPacket = new ev_base::EvMemPacket();
    g_pNetPacket->Reserve(NET_PACKET_BYTES, NET_PACKET_BITS);
  }
  return g_pNetPacket;
}

void DeleteNetPacket() {
  delete g_pNetPacket;
  g_pNetPacket = nullptr;
}
char* GetAccountBuffer() { return g_szAccount; }
const char* GetVersionText() { return g_szVersion; }
HINSTANCE GetProgramInstance() { return g_hInstance; }

uint32_t GetClientFrameLimit() {
  const char* text = getenv("EV_CLIENT_FRAME_LIMIT");
  if (!text || !*text) return 0;
  char* end = nullptr;
  unsigned long frames = strtoul(text, &end, 10);
  return end && *end == 0 && frames <= 0xFFFFFFFFul ? static_cast<uint32_t>(frames) : 0;
}

ev_graph::EvGraph* GetGraphEngine() {
  if (!g_pEvBase) return nullptr;
  ev_base::EvEngine* engine = g_pEvBase->FindEngine("Graph");
  if (!engine || !engine->IsKindOf(&ev_graph::EvGraph::ms_classType)) return nullptr;
  return static_cast<ev_graph::EvGraph*>(engine);
}

ev_graph::EvgDevice* GetGraphDevice() { return EvGraph_GetDevice(); }

void LaunchLauncher() {
  char commandLine[4] = {};
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  memset(&process, 0, sizeof process);
  if (!CreateProcessA("game.exe", commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    MessageBoxA(nullptr, "Please run [game.exe]", "Information", MB_ICONINFORMATION);
    return;
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show) {
  (void)previous;
  (void)show;
  // 1. The command line.
  g_hInstance = instance;
  EvCommandLine& options = GetCommandLineOptions();
  options.Parse(commandLine ? commandLine : "");

  // 2. Only the launcher starts the client.
  if (!options.GetOption("tamrivel")) {
    LaunchLauncher();
    return 0;
  }
  // The device's debug font draws with the system's fonts, not the built-in face.
  ev_graph_dx8::EvgSetGlyphSource(&ev_graph_dx8::EvgGdiGlyphSource());

  // 3. to 6. Random numbers, the report address, the version, the crash handler.
  // The engine's own generator (idle poses, random picks) starts from the
  // time as well as the C library's: unseeded it draws the same every run.
  const unsigned seed = static_cast<unsigned>(time(nullptr));
  srand(seed);
  EvSRand(seed);
  const char* reportAddress = nullptr;
  if (!options.GetOption("ra", &reportAddress) || !reportAddress) reportAddress = "127.0.0.1";
  snprintf(g_szVersion, sizeof g_szVersion, "%s%s.%s", "1.2.", "1188", "0");
  memset(g_szAccount, 0, sizeof g_szAccount);
  InitCrashDump("game_client", reportAddress, g_szVersion, g_szAccount, "");

  // 7. The pack archive joined with the loose files: a loose file beside the
  // client wins over its packed copy.
  CEvPackManager* packs = new CEvPackManager();
  packs->OpenPack("game.evp", false, false);
  CEvPackAndAnsiManager* files = new CEvPackAndAnsiManager(packs, ev_base::EvFileAnsi::GetDefault());

  // 8. OLE has no counterpart here: the embedded browser does not exist.

  // 9. The engine.
  if (!evBaseInit("client_engine.ini", files, nullptr)) {
    MessageBoxA(nullptr, evBaseError, "Error", MB_OK);
    return 0;
  }

  // 10. The entry's own event; nobody listens to it.
  GetEventBroadcast()->BroadcastEvent2(&g_evEngerMain, EvArg('f', 1.0f), EvArg('i', 2));

  // 11. The one outgoing packet.
  CreateNetPacket();

  // 12. The graph engine's framework is the client.
  ev_graph::EvGraph* graph = GetGraphEngine();
  if (graph == NULL) EvAssertFailed("pGraph!=NULL", "main", __LINE__);
  ev_graph::EvFramework* framework = graph->GetFramework();
  if (framework == NULL || !framework->IsKindOf(&CGameClient::ms_classType))
    EvAssertFailed("pFramework!=NULL", "main", __LINE__);
  CGameClient* client = static_cast<CGameClient*>(framework);
  client->m_bConsoleEnabled = ev_base::EvFileAnsi::GetDefault()->Exists("_hdump_cflags.txt", false);
  SetGameClient(client);
  ev_graph::EvWindow* window = client->GetWindow();
  if (window == NULL) EvAssertFailed("pWindow!=NULL", "main", __LINE__);
  window->m_bCaptureMouse = true;
  window->m_bMouseMoveEvent = true;
  window->m_bCursorEvent = true;
  window->m_bCloseEvent = true;
  ev_graph::EvWindow* wnd = client->GetWindow();
  if (wnd == NULL) EvAssertFailed("pWnd!=NULL", "main", __LINE__);
  // The window class already carries the program's icon (resource 187 is
  // the application icon of platform/res); the platform layer has no call
  // that sets a class icon afterwards.
  (void)LoadIconA(instance, MAKEINTRESOURCEA(kProgramIcon));

  // 13. The game side, the loop and the shut-down.
  if (client->DoInit()) {
    wnd->MessageLoop(0);
    client->KeepLastFrame();
    client->Shutdown();
    DeleteNetPacket();
    ResetNetStat();
  } else {
    if (ev_base::EvLog* root = g_pEvBase->GetRootLog()) root->Error("client init failed\n");
    MessageBoxA(nullptr, "Client init failed", "Error", MB_OK);
  }

  // 14. The engine goes, then the file managers.
  evBaseExit();
  SetGameClient(nullptr);
  delete files;
  return 0;
}
