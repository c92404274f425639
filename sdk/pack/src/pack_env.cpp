#include "pack_env.h"

#include <cstdio>

#include <evplat/win32/paths.h>

#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/core/ev_log.h"

namespace pack_env {

namespace {

ev_base::EvFile* Installed() {
  ev_base::EvFile* fs = EvGetBase()->GetFileSystem();
  return fs ? fs : ev_base::EvFileAnsi::GetDefault();
}

}  // namespace

void LogError(const char* text) {
  if (ev_base::EvLog* root = EvGetBase()->GetRootLog()) root->Error("%s", text);
}

void LogInfo(const char* text) {
  if (ev_base::EvLog* root = EvGetBase()->GetRootLog()) root->Info("%s", text);
}

bool MakeDir(const char* path) { return Installed()->MakeDir(path, false); }

// "Writable" here means what it means for a read-only file elsewhere: the
// file can be opened for reading and writing afterwards.
bool MakeWritable(const char* path) {
  return Installed()->SetReadOnly(path, ev_base::EVFILE_ATTR_READ | ev_base::EVFILE_ATTR_WRITE);
}

int64_t ModifyTime(const char* path) { return Installed()->GetModifyTime(path); }

bool DeleteFile(const char* path) { return Installed()->Delete(path, false, false); }

bool ReplaceFile(const char* from, const char* to) {
  return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

void AddReadBytes(int n) { Installed()->AddReadBytes(n); }

std::string NativePath(const char* path) { return EvPlatNativePath(path ? path : ""); }

}  // namespace pack_env
