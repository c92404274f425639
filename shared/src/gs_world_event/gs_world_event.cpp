#include "shared/gs_world_event/gs_world_event.h"

#include "base/core/ev_log.h"
#include "shared/misc/config_script.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGSWorldEvent, CGameSystemImp, 0, nullptr)

namespace {
const char kCategory[] = "gs_worldevent";
const char kTitle[] = "GS World Event";
CGSWorldEvent* g_pWorldEvent = nullptr;
}  // namespace

ev_base::EvLog* GetWorldEventLog() { return GetSystemLog(kCategory, kTitle); }

void WorldEventLogProcessError(const char* expression, int line, const char* place) {
  SystemLogProcessError(kCategory, kTitle, expression, line, place);
}

CGSWorldEvent* GetGsWorldEvent() { return g_pWorldEvent; }

CGSWorldEvent::CGSWorldEvent() : m_nOpenFlag(1), m_pScript(nullptr) { g_pWorldEvent = this; }

CGSWorldEvent::~CGSWorldEvent() {
  ExitShared();
  if (g_pWorldEvent == this) g_pWorldEvent = nullptr;
}

bool CGSWorldEvent::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!GetWorldEventLog()) return false;
  const bool bRet = RunConfigScript(m_pScript, ConfigScriptPath("config/world_event/world_event.lua"));
  if (!bRet) {
    WorldEventLogProcessError("bRet && \"Can not load the world_event.lua script\"", __LINE__,
                              "CGSWorldEvent::Init");
    return false;
  }
  m_nOpenFlag = ConfigScriptInt(m_pScript, "OpenFlag");
  return true;
}

void CGSWorldEvent::Exit() { DestroyConfigScript(m_pScript); }
