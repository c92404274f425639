#include "shared/gs_insult/gs_insult.h"

#include "base/core/ev_log.h"
#include "shared/misc/config_script.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGSInsult, CGameSystemImp, 0, nullptr)

namespace {
const char kCategory[] = "gs_insult";
const char kTitle[] = "GS Insult";
}  // namespace

ev_base::EvLog* GetInsultLog() { return GetSystemLog(kCategory, kTitle); }

CGSInsult::CGSInsult() : m_nOpenFlag(1), m_pScript(nullptr) {}

CGSInsult::~CGSInsult() { Exit(); }

bool CGSInsult::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!GetInsultLog()) return false;
  const bool bRet = RunConfigScript(m_pScript, ConfigScriptPath("config/insult.lua"));
  if (!bRet) {
    SystemLogProcessError(kCategory, kTitle, "bRet && \"Can not load the insult.lua script\"", __LINE__,
                          "CGSInsult::Init");
    return false;
  }
  m_nOpenFlag = ConfigScriptInt(m_pScript, "OpenFlag");
  return true;
}

void CGSInsult::Exit() { DestroyConfigScript(m_pScript); }
