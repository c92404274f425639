// The present scene's "Present" log and its failed-step line.
#pragma once

namespace ev_base {
class EvLog;
}

// The "Present" child of the root log, or null before the base starts.
ev_base::EvLog* PresentSceneLog();
// "LOG_PROCESS_ERROR(<expression>) at line <line> in <function>" on it.
void PresentSceneLogError(const char* expression, int line, const char* function);
