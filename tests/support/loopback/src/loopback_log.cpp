#include "loopback_log.h"

#include "base/core/ev_base.h"

ev_base::EvLog* LoopbackLog() {
  if (!g_pEvBase || !g_pEvBase->GetRootLog()) return nullptr;
  return g_pEvBase->GetRootLog()->GetChild("Loopback").Get();
}
