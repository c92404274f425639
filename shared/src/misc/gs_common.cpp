#include "shared/misc/gs_common.h"

#include "base/core/ev_log.h"
#include "script/ev_script.h"

EvScriptMgr* ScriptMgr() {
  ev_base::EvEngine* engine = g_pEvBase ? GetEvScriptMgr() : nullptr;
  if (!engine || !engine->IsKindOf(&EvScriptMgr::ms_classType)) return nullptr;
  return static_cast<EvScriptMgr*>(engine);
}

bool Fail(const char* text) {
  if (ev_base::EvLog* log = RootLog()) log->Error("%s", text);
  return false;
}
