#include "shared/misc/config_script.h"

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

namespace {

}  // namespace

ev_base::EvLog* GetSystemLog(const char* category, const char* title) {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (!root) return nullptr;
  const bool made = !root->HasChild(category);
  ev_base::EvLog* log = root->GetChild(category).Get();
  if (made && log) {
    log->SetToParent(false);
    log->Info("\n\n>>>>>  %s (Build %s %s)  <<<<<\n", title, __DATE__, __TIME__);
  }
  return log;
}

void SystemLogProcessError(const char* category, const char* title, const char* expression, int line,
                           const char* place) {
  if (ev_base::EvLog* log = GetSystemLog(category, title))
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s.\n", expression, line, place);
}

std::string ConfigScriptPath(const char* relative) {
  std::string path = GetLanguageDir() + relative;
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!files || !files->Exists(path.c_str(), true)) path = GetCommonDir() + relative;
  return path;
}

bool RunConfigScript(EvLuaBase*& script, const std::string& path) {
  EvScriptMgr* mgr = ScriptMgr();
  if (!script && mgr) script = mgr->CreateScript();
  return script && script->DoFile(path.c_str());
}

int32_t ConfigScriptInt(EvLuaBase* script, const char* name) {
  int value = 0;
  return script ? EvScriptVar_ToInt(value, script->GetScriptVar(name)) : 0;
}

void DestroyConfigScript(EvLuaBase*& script) {
  if (!script) return;
  if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(script);
  script = nullptr;
}
