// What the stand-ins of the shell's neighbours were asked to do, one line per
// call, oldest first. The stand-ins (each in a file named standin_*) keep the
// interfaces of the subsystems that replace them later; until then the shell
// and its tests talk to them, and the tests read this log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string>& StandInCalls();
void StandInCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
