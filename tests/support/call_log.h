// What the tests' recording doubles (the call-log device, the notice log, the
// recording HUD and systems) were asked to do, one line per call, oldest
// first; the tests read this log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string>& CallLog();
void LogCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
