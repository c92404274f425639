// The one object of the engine base runtime: created on first use, started
// once with evBaseInit, ticked once per frame, stopped with evBaseExit.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_clock.h"
#include "base/core/ev_engine.h"
#include "base/core/ev_hardware_win32.h"
#include "base/core/ev_log.h"
#include "base/core/ev_process.h"
#include "base/core/ev_smartptr.h"
#include "base/core/ev_spinlock.h"
#include "base/core/ev_var.h"

namespace ev_base {
class EvXmlDoc;
class EvFile;
class EvIni;
class EvEventBroadcast;
class EvCommandMgrInst;
}  // namespace ev_base

class EvMemoryManager;

// The platform's window handle (HWND), without the platform header.
typedef struct EvPlatWindow* EvWindowHandle;

// Start-up error text the application shows when evBaseInit fails.
enum { EV_BASE_ERROR_SIZE = 256, EV_TEMP_TEXT_SIZE = 2048, EV_LOG_FILE_NAME_SIZE = 200 };
extern char evBaseError[EV_BASE_ERROR_SIZE];

// config: the engine ini file name, or ini text prefixed with "+".
// fileSystem: the file system to read through; null for plain files.
bool evBaseInit(const char* config, ev_base::EvFile* fileSystem, EvWindowHandle mainWindow);
// Always true; does nothing when no base object exists.
bool evBaseExit();

class EvBase {
 public:
  // Creates the singleton when the instance pointer is null.
  static void CreateInstance();

  bool Init(const char* config, ev_base::EvFile* fileSystem, EvWindowHandle mainWindow);
  void Shutdown();
  bool Tick();
  void TickEngines();

  // Copies into evBaseError (at most 254 characters) and, once initialised,
  // logs it at ERRO on the root category.
  void SetError(const char* text);

  const char* GetName() const { return m_name.c_str(); }
  ev_base::EvFile* GetFileSystem() const { return m_pFileSystem; }
  ev_base::EvLog* GetRootLog() const { return m_rootLog.Get(); }
  // The root category as a shared pointer, for those that keep a reference.
  const ev_base::SmartPtr<ev_base::EvLog>& GetRootLogPtr() const { return m_rootLog; }
  ev_base::EvLog* GetBaseLog() const { return m_baseLog.Get(); }
  char* GetTempText() const { return m_pTempText; }
  ev_base::EvEventBroadcast* GetEventBroadcast() const { return m_pEventBroadcast; }
  // The first started engine of that name, or null.
  ev_base::EvEngine* FindEngine(const char* name) const { return m_engines.Find(name); }
  const ev_base::EvEngineList& GetEngines() const { return m_engines; }
  EvWindowHandle GetMainWindow() const { return m_hMainWindow; }
  // The window engine stores the first window it creates here.
  void SetMainWindow(EvWindowHandle window) { m_hMainWindow = window; }
  bool IsInitialized() const { return m_bInitialized; }
  // The console command manager; null before start-up and after shut-down.
  ev_base::EvCommandMgrInst* GetCommandMgr() const { return m_pCmdMgr; }
  // The console-variable tree (the base object is created when needed).
  static EvVarMgr& GetVarRoot();
  // The running processes and timers.
  ev_base::EvProcessList& GetProcessList() { return m_processList; }
  // The memory manager instance, or null; never creates it.
  EvMemoryManager* GetMemoryManager() const;

  const std::string& GetCommandLine() const { return m_commandLine; }
  const std::string& GetModuleDirectory() const { return m_moduleDirectory; }
  const std::string& GetModulePath() const { return m_modulePath; }
  const std::string& GetComputerName() const { return m_computerName; }
  const std::string& GetUserName() const { return m_userName; }

  // Runs a console command line at once, or queues it for a later tick.
  bool ExecuteCommand(const char* line, const ev_base::SmartPtr<ev_base::EvLog>& output);
  bool QueueCommand(const char* line, const ev_base::SmartPtr<ev_base::EvLog>& output);

  // Log file names: the pattern "log/%s%s_yymmdd_hhmmss.log" is made once from
  // the given local time; a name fills it with the base name and, when n is
  // not 0, "[n]".
  void MakeLogFileNamePattern(const EvLocalTime& now);
  const std::string& GetLogFileNamePattern() const { return m_logFileNamePattern; }
  std::string FormatLogFileName(const char* name, int n) const;

  // Reads the log configuration document; false when there is none or it is
  // rejected, and the [base.log] fallback keys apply.
  static bool ConfigureLog(const char* path, EvBase* base);
  // A service request nobody answers here: the document comes back as a
  // "sapi_result" element with state "failed".
  static bool ServiceRequest(ev_base::EvXmlDoc* doc);
  // The [base.log] fallback: Priority, Console, File, FileName, MultiFile.
  void ConfigureLogFallback(ev_base::EvIni& ini);

  // The caller's call stack, at most min(depth, 5) frames, in the scratch text.
  const char* CallStackText(int depth);

  // Processor features and speed, filled at start-up.
  const EvProcessorInfo& GetProcessorInfo() const { return m_processorInfo; }

  // Elapsed milliseconds that the last tick handed to the processes and the engines.
  int GetLastProcessTickMs() const { return m_lastProcessTickMs; }
  int GetLastEngineTickMs() const { return m_lastEngineTickMs; }

 private:
  EvBase();
  // Checks that shut-down destroyed the command manager ("pCmdMgr==NULL").
  ~EvBase() noexcept(false);
  EvBase(const EvBase&) = delete;
  EvBase& operator=(const EvBase&) = delete;
  friend bool evBaseExit();

  bool Fail(const char* text);
  void CollectProcessInformation();

  char* m_pTempText;
  EvWindowHandle m_hMainWindow;
  ev_base::EvFile* m_pFileSystem;
  ev_base::SmartPtr<ev_base::EvLog> m_rootLog;
  ev_base::EvEngineList m_engines;
  // The event module owns the one global broadcast; the base only uses it.
  ev_base::EvEventBroadcast* m_pEventBroadcast;
  ev_base::EvCommandMgrInst* m_pCmdMgr;
  ev_base::EvProcessList m_processList;
  EvVarMgr m_varRoot;
  std::string m_name;
  std::string m_commandLine;
  std::string m_moduleDirectory;
  std::string m_modulePath;
  std::string m_computerName;
  std::string m_userName;
  std::string m_logFileNamePattern;
  ev_base::SmartPtr<ev_base::EvLog> m_baseLog;
  bool m_bInitialized;
  int m_lastProcessTickMs;
  int m_lastEngineTickMs;
  EvProcessorInfo m_processorInfo;
};

// The process-wide instance pointer: test it, create when null, then use it.
extern EvBase* g_pEvBase;
// The base object through which the general heap takes call-stack texts for
// its error lines; set by evBaseInit.
extern EvBase* g_pEvHeapBase;

inline EvBase* EvGetBase() {
  if (!g_pEvBase) EvBase::CreateInstance();
  return g_pEvBase;
}

// The "Base" log category, or null when there is none.
inline ev_base::EvLog* GetBaseLog() { return EvGetBase()->GetBaseLog(); }
// The root log, or null when there is none.
inline ev_base::EvLog* GetRootLog() { return EvGetBase()->GetRootLog(); }
// The shared 2048-byte scratch text; valid after EvBase::Init.
inline char* GetTempTextBuffer() { return EvGetBase()->GetTempText(); }
inline ev_base::EvEventBroadcast* GetEventBroadcast() { return EvGetBase()->GetEventBroadcast(); }
// The engine named "EvScriptMgr", looked up once and kept; a miss is not kept.
ev_base::EvEngine* GetEvScriptMgr();
inline EvVarMgr& EvBase::GetVarRoot() { return EvGetBase()->m_varRoot; }
