// Small look-ups the game's panels share.
#pragma once

#include "base/core/ev_log.h"

// Whether the UI desktop runs: widgets may be released only while it does.
bool DesktopRunning();
// The "GameUI" log under the root log, or null.
ev_base::EvLog* GameUiLog();
// The "LOG_PROCESS_ERROR" line of a failed step, on the "GameUI" log.
void LogProcessError(const char* what, int line, const char* where);
