#include "ui/evui_ui.h"

#include <evplat/win32/kernel.h>
#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/data/ev_ini.h"
#include "graph/evg_graph.h"
#include "ui/evui_desktop.h"
#include "ui/evui_renderdevice_evimpl.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUi, ev_base::EvEngine, 0, nullptr)

namespace {

EvUi* g_pRunning = nullptr;
uint32_t g_sleepMs = 0;

void LogError(const char* text) {
  if (ev_base::EvLog* log = UiLog()) log->Error("%s", text);
}

// A required text key; a missing one reads as "" with a line saying so.
std::string RequiredText(ev_base::EvIni& ini, const char* key) {
  const char* value = ini.GetString("ui", key);
  if (value) return value;
  if (ev_base::EvLog* log = UiLog()) log->Warn("[UI] ini section \"ui\" has no key \"%s\"; it is taken as empty\n", key);
  return std::string();
}

// The engine starts, ticks and commands the global desktop, also when it is
// reached from inside an extra desktop's own work.
EvUiDesktop& MainDesktop() { return g_evUiDesktop; }

}  // namespace

bool EvUi::CommandUi(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log) {
  const char* word = args->count > 0 && args->args[0] ? args->args[0] : "";
  EvUiDesktop& desktop = MainDesktop();
  if (strcasecmp(word, "show") == 0) {
    desktop.SetShown(true);
  } else if (strcasecmp(word, "hide") == 0) {
    desktop.SetShown(false);
  } else if (strcasecmp(word, "debug") == 0) {
    desktop.SetDebug(!desktop.GetDebug());
  } else if (strcasecmp(word, "alpha") == 0) {
    if (args->count == 2)
      desktop.SetGlobalAlpha(atof(args->args[1]));
    else if (!log.IsNull())
      log->Info("%s", " ui alpha [alpha_number]   alpha_number is [0.0, 1.0] ");
  } else if (!log.IsNull()) {
    log->Info("%s", " ui [show/hide/debug/alpha]\n");
  }
  return true;
}

EvUi* EvUiGetRunning() { return g_pRunning; }
uint32_t EvUiGetSleepMs() { return g_sleepMs; }

EvUi::EvUi() : Running(false) { strcpy(m_szName, "Ui"); }

EvUi::~EvUi() {
  if (Running) LogError("Ui Engine is NOT Shutdown!\n");
  m_extraDesktops.clear();
}

bool EvUi::Init(ev_base::EvIni& ini) {
  if (Running) Shutdown();
  g_pRunning = this;
  EvUiDesktop& desktop = MainDesktop();
  // A desktop that ran before starts again from its constructed state.
  if (desktop.GetState() == EvUiDesktop::dsShutdown) desktop.ResetToConstructed();
  ev_base::EvLog* log = UiLog();

  const char* driver = ini.GetString("ui", "Driver");
  const std::string path = RequiredText(ini, "Path");
  const char* texturePathValue = ini.GetString("ui", "TexturePath");
  const std::string texturePath = texturePathValue ? texturePathValue : "";
  const std::string themePath = RequiredText(ini, "ThemePath");
  const std::string startFile = RequiredText(ini, "StartFile");
  const char* fontValue = ini.GetString("ui", "Font");
  const std::string font = fontValue ? fontValue : "";
  g_sleepMs = 0;
  if (const char* sleep = ini.GetString("ui", "Sleep")) {
    char* end = nullptr;
    // A sign or a value past 32 bits would wrap to another unsigned value.
    errno = 0;
    const bool digits = *sleep >= '0' && *sleep <= '9';
    const unsigned long long ms = digits ? strtoull(sleep, &end, 10) : 0;
    if (digits && end && *end == 0 && errno == 0 && ms <= UINT32_MAX) {
      g_sleepMs = static_cast<uint32_t>(ms);
    } else if (log) {
      log->Warn("[UI] \"Sleep\" = \"%s\" is not a whole number of milliseconds; the UI does not sleep\n", sleep);
    }
  }
  bool sameName = true;
  if (ini.GetBool("ui", "EnableSameName", sameName)) desktop.SetSameName(sameName);
  if (const char* languageFile = ini.GetString("ui", "LanguageFile")) {
    ev_base::EvIni language;
    if (!language.LoadFile(languageFile)) {
      if (log) log->Error("can NOT load language file '%s'\n", languageFile);
    } else {
      language.GetString("language", "language");
      const char* name = language.GetString("path", "path");
      if (name && *name) desktop.SetLanguageName(name);
    }
  }
  if (driver && strcmp(driver, "Ev") != 0) {
    if (strcmp(driver, "GdiPlus") != 0) LogError("Unknown Ui Driver!\n");
    g_pRunning = nullptr;
    return false;
  }
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  if (!device) {
    LogError("Can NOT Get Graph Device!\n");
    g_pRunning = nullptr;
    return false;
  }
  // The UI's models are actors kept under "model\actor\".
  if (EvEngineActor* actors = EvEngineActor_Get())
    actors->AddSearchPath("model\\actor\\", EV_DATA_ACTOR);
  else if (log)
    log->Info("[UI] no actor engine to take the search folder \"model\\actor\\\"\n");
  EvUiRenderDeviceImpl_Ev* renderDevice = new EvUiRenderDeviceImpl_Ev();
  renderDevice->SetDevice(device);
  IUiImageFactory* images = new EvUiImageFactoryImpl_Ev(device);
  IUiModelFactory* models = new EvUiModelFactoryImpl_Ev(device);
  IUiFontManager* fonts = new EvUiFontManagerImpl_Ev(device);
  IUiClipboard* clipboard = new EvUiClipboardImpl_Windows();
  IUiSound* sound = new EvUiSoundImpl_Ev();
  if (!desktop.Init(renderDevice, images, models, fonts, path.c_str(), texturePath.c_str(), themePath.c_str(),
                    startFile.c_str())) {
    LogError("Create Ui Desktop Fail!\n");
    delete sound;
    delete clipboard;
    delete fonts;
    delete models;
    delete images;
    delete renderDevice;
    g_pRunning = nullptr;
    return false;
  }
  if (!font.empty()) fonts->SetDefaultFont(font.c_str());
  desktop.SetClipboard(clipboard);
  desktop.SetSound(sound);
  bool debug = false;
  if (ini.GetBool("ui", "Debug", debug)) desktop.SetDebug(debug);
  if (ev_base::EvCommandMgrInst* commands = EvGetBase()->GetCommandMgr())
    commands->RegisterCommand("ui", &EvUi::CommandUi, "界面系统命令", 0);
  Running = true;
  return true;
}

void EvUi::Shutdown() {
  if (!Running) return;
  MainDesktop().Shutdown();
  for (EvUiDesktop* d : m_extraDesktops)
    if (d->GetState() == EvUiDesktop::dsRun) d->Shutdown();
  g_pRunning = nullptr;
  Running = false;
}

void EvUi::Tick(int elapsedMs) {
  if (!Running) return;
  const uint32_t ms = elapsedMs > 0 ? static_cast<uint32_t>(elapsedMs) : 0;
  MainDesktop().Tick(ms);
  for (EvUiDesktop* d : m_extraDesktops) d->Tick(ms);
  if (g_sleepMs != 0) Sleep(g_sleepMs);
}

EvUiDesktop* EvUi::CreateOverRunDesktop(int driver, const char* path, const char* texturePath, const char* themePath,
                                        const char* startFile) {
  EvUiDesktop* desktop = new EvUiDesktop();
  if (driver != 0) {
    LogError("[EvUi::CreateOverRunDesktop] Unknown Ui Driver!\n");
    delete desktop;
    return nullptr;
  }
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  if (!device) {
    LogError("Can NOT Get Graph Device!\n");
    delete desktop;
    return nullptr;
  }
  EvUiRenderDeviceImpl_Ev* renderDevice = new EvUiRenderDeviceImpl_Ev();
  renderDevice->SetDevice(device);
  IUiImageFactory* images = new EvUiImageFactoryImpl_Ev(device);
  IUiModelFactory* models = new EvUiModelFactoryImpl_Ev(device);
  IUiFontManager* fonts = new EvUiFontManagerImpl_Ev(device);
  IUiClipboard* clipboard = new EvUiClipboardImpl_Windows();
  if (!desktop->Init(renderDevice, images, models, fonts, path, texturePath, themePath, startFile)) {
    LogError("Create Ui Desktop Fail!\n");
    delete clipboard;
    delete fonts;
    delete images;
    delete models;
    delete renderDevice;
    delete desktop;
    return nullptr;
  }
  desktop->SetClipboard(clipboard);
  m_extraDesktops.push_back(desktop);
  return desktop;
}

}  // namespace ui
