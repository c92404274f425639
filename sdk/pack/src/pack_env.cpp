#include "pack_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pack_env {

void LogError(const char* text) { fprintf(stderr, "%s", text); }
void LogInfo(const char* text) { fprintf(stderr, "%s", text); }

bool MakeDir(const char* path) {
  return mkdir(NativePath(path).c_str(), 0777) == 0 || errno == EEXIST;
}

bool MakeWritable(const char* path) { return chmod(NativePath(path).c_str(), 0666) == 0; }

int64_t ModifyTime(const char* path) {
  struct stat st;
  if (stat(NativePath(path).c_str(), &st) != 0) return -1;
  return int64_t(st.st_mtime);
}

bool DeleteFile(const char* path) { return unlink(NativePath(path).c_str()) == 0 || errno == ENOENT; }

bool ReplaceFile(const char* from, const char* to) {
  return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

void AddReadBytes(int) {}

std::string NativePath(const char* path) {
  std::string s = path ? path : "";
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace pack_env
