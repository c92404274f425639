// What the pack library needs from the engine around it: the root log and
// the installed file system. Kept in one place so the library stays small.
#pragma once

#include <cstdint>
#include <string>

namespace pack_env {

void LogError(const char* text);
void LogInfo(const char* text);
// One directory level, through the engine file system.
bool MakeDir(const char* path);
// Makes a file readable and writable again.
bool MakeWritable(const char* path);
// Modification time in seconds since 1970, -1 when unknown.
int64_t ModifyTime(const char* path);
bool DeleteFile(const char* path);
// Puts a finished file in place of another one in one step.
bool ReplaceFile(const char* from, const char* to);
void AddReadBytes(int n);
// The name to hand to the C run-time for a path written the engine's way.
std::string NativePath(const char* path);

}  // namespace pack_env
