#include "ui/ui_common.h"

#include "base/core/ev_base.h"
#include "ui/evui_desktop.h"

bool DesktopRunning() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

ev_base::EvLog* GameUiLog() {
  if (!g_pEvBase || !g_pEvBase->GetRootLog()) return nullptr;
  return g_pEvBase->GetRootLog()->GetChild("GameUI").Get();
}

void LogProcessError(const char* what, int line, const char* where) {
  if (ev_base::EvLog* log = GameUiLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", what, line, where);
}
