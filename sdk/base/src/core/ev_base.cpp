#include "base/core/ev_base.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_command.h"
#include "base/core/ev_event.h"
#include "base/core/ev_object.h"
#include "base/core/ev_performance.h"
#include "base/core/ev_str.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "base/math/ev_math.h"
#include "base/core/ev_memory.h"
#include "base/data/ev_path.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_xml.h"

using ev_base::EvLog;
using ev_base::SmartPtr;

// Defined by the graphics engine's image module, which the base does not
// link; a program without it leaves the hook null.
void ImageLibraryShutdown() __attribute__((weak));

char evBaseError[EV_BASE_ERROR_SIZE];
EvBase* g_pEvBase = nullptr;
EvBase* g_pEvHeapBase = nullptr;

namespace {

EvBase* s_pOwnedBase = nullptr;   // what evBaseExit destroys
uint8_t s_creationGuard = 1;      // 1 while no base object exists
EvSpinLock s_creationLock;
char s_tempText[EV_TEMP_TEXT_SIZE];

// Last-tick clocks of the process pass and the engine pass; unset at program start.
EvClock s_lastProcessTick;
bool s_lastProcessTickSet = false;
EvClock s_lastEngineTick;
bool s_lastEngineTickSet = false;

// Message boxes have no one to ask here; what they say goes to the log too.
void MessageBoxToLog(const char* caption, const char* text) {
  if (g_pEvBase && g_pEvBase->GetRootLog())
    g_pEvBase->GetRootLog()->Error("%s: %s\n", caption ? caption : "", text ? text : "");
}

// "eventdef exportset <set> <file>": the set's events as CSV.
bool EventDefCommand(EvCommandArgs* args, SmartPtr<EvLog> log) {
  EvEventDefCommand(args, log.Get());
  return true;
}

}  // namespace

void EvSpinLock::LockSlow() {
  while (m_word.exchange(1, std::memory_order_acquire) != 0) Sleep(0);
}

// ---- creation and destruction --------------------------------------------------

EvBase::EvBase()
    : m_pTempText(nullptr), m_hMainWindow(nullptr), m_pFileSystem(nullptr),
      m_pEventBroadcast(ev_base::EvEventBroadcast::GetGlobal()), m_pCmdMgr(nullptr),
      m_bInitialized(false), m_lastProcessTickMs(0),
      m_lastEngineTickMs(0) {
  memset(&m_processorInfo, 0, sizeof m_processorInfo);
  s_creationGuard = 0;
}

EvBase::~EvBase() noexcept(false) {
  s_creationGuard = 1;
  g_pEvBase = nullptr;
  // Shutdown destroys the command manager.
  if (m_pCmdMgr != nullptr) EvAssertFailed("pCmdMgr==NULL", __FILE__, 470);
  m_baseLog.Reset(nullptr);
  // The members go in reverse order of declaration: the texts, the variable
  // tree and the process list, then the root log last, so that whatever they
  // still log on the way out has somewhere to go.
}

void EvBase::CreateInstance() {
  EvMemoryManager::CreateInstance();
  EvSpinLockGuard guard(s_creationLock);
  if (g_pEvBase) return;
  EV_ASSERT(s_creationGuard == 1);
  // Published only once fully constructed.
  EvBase* base = new EvBase();
  s_pOwnedBase = base;
  g_pEvBase = base;
}

bool evBaseInit(const char* config, ev_base::EvFile* fileSystem, EvWindowHandle mainWindow) {
  EvBase* base = EvGetBase();
  g_pEvHeapBase = base;
  if (base->Init(config, fileSystem, mainWindow)) return true;
  evBaseExit();
  return false;
}

bool evBaseExit() {
  EvBase* base = s_pOwnedBase;
  if (!base) return true;
  base->Shutdown();
  delete base;
  s_pOwnedBase = nullptr;
  // The heap must not reach a destroyed base for its call-stack texts.
  if (g_pEvHeapBase == base) g_pEvHeapBase = nullptr;
  return true;
}

// ---- start-up ------------------------------------------------------------------

bool EvBase::Fail(const char* text) {
  SetError(text);
  return false;
}

void EvBase::SetError(const char* text) {
  const char* source = text ? text : "";
  // At most 254 characters; a longer text is cut there.
  size_t n = strnlen(source, EV_BASE_ERROR_SIZE - 2);
  memcpy(evBaseError, source, n);
  evBaseError[n] = 0;
  if (m_bInitialized && !m_rootLog.IsNull()) m_rootLog->Error("%s", source);
}

void EvBase::CollectProcessInformation() {
  const char* commandLine = GetCommandLineA();
  m_commandLine = commandLine ? commandLine : "";

  char path[MAX_PATH] = {0};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length >= MAX_PATH) length = MAX_PATH - 1;
  path[length] = 0;
  char drive[EvPathParts::DRIVE_SIZE] = {0};
  char dir[EvPathParts::PART_SIZE] = {0};
  char name[EvPathParts::PART_SIZE] = {0};
  char ext[EvPathParts::PART_SIZE] = {0};
  EvSplitPath(path, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext);
  char directory[MAX_PATH] = {0};
  EvMakePath(directory, sizeof directory, drive, dir, nullptr, nullptr);
  m_moduleDirectory = directory;
  m_modulePath = path;

  char text[MAX_PATH];
  DWORD size = sizeof text;
  m_computerName = GetComputerNameA(text, &size) ? text : "";
  size = sizeof text;
  m_userName = GetUserNameA(text, &size) ? text : "";
}

bool EvBase::Init(const char* config, ev_base::EvFile* fileSystem, EvWindowHandle mainWindow) {
  if (!config) return Fail("The evBaseInit first parameter of the configuration file must");
  m_hMainWindow = mainWindow;

  m_rootLog.Reset(new EvLog("root"));
  m_baseLog = m_rootLog->GetChild("Base");

  EvMath_InitSqrtTable();

  CollectProcessInformation();
  EvReadProcessorInfo(&m_processorInfo);

  EvUpdateNow();
  m_pTempText = s_tempText;
  EvStr::InitStrings();

  m_pFileSystem = fileSystem ? fileSystem : ev_base::EvFileAnsi::GetDefault();
  m_pFileSystem->Init();

  EvIni ini;
  if (config[0] == '+') {
    if (!ini.LoadString(config + 1)) {
      snprintf(m_pTempText, 1000, "Configuration string error\n");
      return Fail(m_pTempText);
    }
  } else if (!ini.LoadFile(config)) {
    snprintf(m_pTempText, 1000, "Configuration file '%s' open failed\n%s", config,
             ini.GetLastError());
    return Fail(m_pTempText);
  }

  const char* name = ini.GetString("base", "Name");
  m_name = name ? name : "base";

  EvMemoryManager* memory = EvMemoryManager::GetInstance();
  int memBreak = 0;
  if (ini.GetInt("base.memory", "MemBreak", memBreak) && memBreak != 0 && memory)
    memory->SetMemBreak(memBreak);
  bool flag = false;
  if (ini.GetBool("base.memory", "LeakBreak", flag) && memory) memory->SetLeakBreak(flag);
  if (ini.GetBool("base.memory", "DumpMemLeak", flag) && memory) memory->SetDumpMemLeak(flag);

  // An unknown code page leaves the system's and start-up goes on.
  const char* codePage = ini.GetString("base.localization", "DefaultCodePage");
  if (codePage) EvSetCodePage(codePage);

  if (!ConfigureLog(ini.GetString("base.log", "config"), this)) ConfigureLogFallback(ini);

  m_bInitialized = true;
  EvPlatSetMessageBoxHook(MessageBoxToLog);
  m_rootLog->Info("Base initialized.\n");

  EvEvent::StartupEventSystem();
  EvClassType::InitRegistry();
  m_pEventBroadcast->Init();
  m_varRoot.RegisterPending();
  m_pCmdMgr = new ev_base::EvCommandMgrInst();
  m_pCmdMgr->Init();

  // The start list has already put its reason into evBaseError.
  if (!m_engines.Startup(ini)) return false;

  m_pCmdMgr->RegisterCommand("var", EvVarCommand, "var name [= value]", 0);
  m_pCmdMgr->RegisterCommand("eventdef", EventDefCommand, "eventdef", 0);
  m_pCmdMgr->RegisterCommand("memoryDump", EvMemoryDumpCommand, "memoryDump", 0);
  m_pCmdMgr->RegisterCommand("memoryDumpCompressed", EvMemoryDumpCompressedCommand, "memoryDumpCompressed", 0);
  return true;
}

// The kept script engine dies with the engines, so shut-down forgets it too;
// a base started again must not hand out the old one. While the engines shut
// down, each asks afresh: an engine that stops after the script engine (the
// graph engine's framework, say) must get null, not the deleted engine.
static ev_base::EvEngine* s_scriptMgr = nullptr;
static bool s_enginesStopping = false;

ev_base::EvEngine* GetEvScriptMgr() {
  if (s_enginesStopping) return EvGetBase()->FindEngine("EvScriptMgr");
  if (!s_scriptMgr) s_scriptMgr = EvGetBase()->FindEngine("EvScriptMgr");
  return s_scriptMgr;
}

// ---- tick ----------------------------------------------------------------------

bool EvBase::Tick() {
  EvUpdateNow();
  if (!s_lastProcessTickSet) {
    s_lastProcessTick = EvNow;
    s_lastProcessTickSet = true;
  }
  if (m_pCmdMgr) m_pCmdMgr->RunQueued();
  EvEvent::ServiceEvents();
  m_lastProcessTickMs = EvNow.MsSince(s_lastProcessTick);
  m_processList.Run(static_cast<uint32_t>(m_lastProcessTickMs));
  s_lastProcessTick = EvNow;
  TickEngines();
  return true;
}

void EvBase::TickEngines() {
  m_pEventBroadcast->BroadcastEvent0(&g_evEngineTickBegin);
  if (!s_lastEngineTickSet) {
    s_lastEngineTick = EvNow;
    s_lastEngineTickSet = true;
  }
  // Every engine of one pass gets the same value: EvNow is not refreshed here.
  m_lastEngineTickMs = EvNow.MsSince(s_lastEngineTick);
  m_engines.TickAll(m_lastEngineTickMs);
  m_pEventBroadcast->BroadcastEvent0(&g_evEngineTickEnd);
  s_lastEngineTick = EvNow;
}

// ---- shut-down -----------------------------------------------------------------

void EvBase::Shutdown() {
  if (!m_rootLog.IsNull()) m_rootLog->Info("Base exit.\n");
  if (m_pCmdMgr) {
    m_pCmdMgr->Shutdown();
    delete m_pCmdMgr;
    m_pCmdMgr = nullptr;
  }
  EvPerfCleanup();
  m_processList.StopAll();
  s_scriptMgr = nullptr;
  s_enginesStopping = true;
  m_engines.ShutdownAll();
  s_enginesStopping = false;
  EvClassType::ShutdownRegistry();
  EvEvent::ShutdownEventSystem();
  m_pEventBroadcast->Clear();
  // The image library's work buffer goes here; the hook is there only when
  // the program links the image module.
  if (ImageLibraryShutdown) ImageLibraryShutdown();
  EvPlatSetMessageBoxHook(nullptr);
  m_bInitialized = false;
  if (!m_baseLog.IsNull()) m_baseLog.Reset(nullptr);
  if (!m_rootLog.IsNull()) {
    m_rootLog->RemoveAllChildren();
    m_rootLog->RemoveAllOutputs();
    m_rootLog.Reset(nullptr);
  }
  if (m_pFileSystem) {
    m_pFileSystem->Shutdown();
    m_pFileSystem = nullptr;
  }
  EvCloseCodePageConverters();
  EvStr::ShutdownStrings();
}

// ---- commands ------------------------------------------------------------------

bool EvBase::ExecuteCommand(const char* line, const SmartPtr<EvLog>& output) {
  if (!m_pCmdMgr) return false;
  return m_pCmdMgr->Execute(line, output, ev_base::EvCommandMgr::RUN_NOW);
}

bool EvBase::QueueCommand(const char* line, const SmartPtr<EvLog>& output) {
  // The line runs at a later tick; the answer is false either way.
  if (m_pCmdMgr) m_pCmdMgr->Execute(line, output, ev_base::EvCommandMgr::QUEUE_BACK);
  return false;
}

// ---- log configuration -----------------------------------------------------------

void EvBase::MakeLogFileNamePattern(const EvLocalTime& now) {
  char pattern[EV_LOG_FILE_NAME_SIZE];
  snprintf(pattern, sizeof pattern, "log/%%s%%s_%02d%02d%02d_%02d%02d%02d.log", now.m_year - 2000,
           now.m_month, now.m_day, now.m_hour, now.m_minute, now.m_second);
  m_logFileNamePattern = pattern;
}

std::string EvBase::FormatLogFileName(const char* name, int n) const {
  if (m_logFileNamePattern.empty()) return std::string();
  char suffix[16] = "";
  if (n != 0) snprintf(suffix, sizeof suffix, "[%d]", n);
  // The pattern holds only our own digits and two text places.
  char fileName[EV_LOG_FILE_NAME_SIZE];
  snprintf(fileName, sizeof fileName, m_logFileNamePattern.c_str(), name ? name : "", suffix);
  return fileName;
}

bool EvBase::ConfigureLog(const char* path, EvBase* base) {
  if (!path) return false;
  return EvLogConfigureFromXml(path, base);
}

bool EvBase::ServiceRequest(ev_base::EvXmlDoc* doc) { return EvBaseServiceRequest(doc); }

void EvBase::ConfigureLogFallback(EvIni& ini) {
  EvLog* root = m_rootLog.Get();
  if (!root) return;

  int priority = 0;
  if (ini.GetInt("base.log", "Priority", priority)) root->SetPriority(priority);

  bool console = false;
  if (ini.GetBool("base.log", "Console", console) && console) root->AddConsoleOutput("console", 0);

  bool file = false;
  if (!ini.GetBool("base.log", "File", file) || !file) return;
  if (m_pFileSystem) m_pFileSystem->MakeDir("log", false);
  EvLocalTime now;
  now.Update();
  MakeLogFileNamePattern(now);
  const char* fileName = ini.GetString("base.log", "FileName");
  std::string path = fileName ? std::string(fileName) : FormatLogFileName(m_name.c_str(), 0);
  if (root->AddFileOutput("log", path.c_str(), false)) return;

  bool multiFile = false;
  ini.GetBool("base.log", "MultiFile", multiFile);
  if (multiFile) {
    // The numbered names always carry the application name.
    for (int n = 2; n <= 9; ++n)
      if (root->AddFileOutput("log", FormatLogFileName(m_name.c_str(), n).c_str(), false)) return;
    return;
  }
  root->Info(
      "无法打开Log文件 '%s'\n      可能是只读，磁盘空间不够或者已经被其他应用打开\n      "
      "也有可能是因为在同一目录同时开了两个相同应用\n  应用程序将忽略这一错误，Log将不再记录在文件中\n",
      path.c_str());
}

// ---- call stacks -----------------------------------------------------------------

const char* EvBase::CallStackText(int depth) {
  char* out = m_pTempText ? m_pTempText : s_tempText;
  int n = depth < EV_CALL_STACK_MAX ? depth : EV_CALL_STACK_MAX;
  if (n <= 0) {
    out[0] = 0;
    return out;
  }
  uintptr_t frames[EV_CALL_STACK_MAX + 1] = {0};
  EvCaptureCallStack(frames, n);
  return EvCallStackText(frames, n, out, EV_TEMP_TEXT_SIZE);
}

EvMemoryManager* EvBase::GetMemoryManager() const { return EvMemoryManager::GetInstance(); }
