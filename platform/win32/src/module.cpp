// Dynamic libraries over dlopen.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "evplat/win32/paths.h"
#include "internal.h"

namespace {

// Handles handed out and how often, so a stale or foreign handle fails
// cleanly instead of reaching the loader.
std::mutex g_modulesLock;
std::unordered_map<void*, int>& Modules() {
  static auto* modules = new std::unordered_map<void*, int>();
  return *modules;
}

bool IsKnownModule(HMODULE module) {
  std::lock_guard<std::mutex> lock(g_modulesLock);
  return Modules().count(reinterpret_cast<void*>(module)) != 0;
}

bool EndsWithIgnoringCase(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = s[s.size() - n + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != suffix[i]) return false;
  }
  return true;
}

// Offset just past the last '\' or '/' of a GBK text (0 when none); a trail
// byte equal to '\' belongs to its character and is no separator.
size_t NameStart(const std::string& gbk) {
  size_t start = 0;
  for (size_t i = 0; i < gbk.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (evplat::IsGbkLead(c) && i + 1 < gbk.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') start = i + 1;
  }
  return start;
}

// The files to try for a library name, in order, already mapped to native
// paths; a bare "libx.so" is left to the loader's own search.
std::vector<std::string> Candidates(const std::string& name) {
  std::vector<std::string> out;
  size_t start = NameStart(name);
  std::string dir = name.substr(0, start);
  std::string base = name.substr(start);
  if (EndsWithIgnoringCase(base, ".so") || base.find(".so.") != std::string::npos ||
      (base.find('.') != std::string::npos && !EndsWithIgnoringCase(base, ".dll"))) {
    // A shared object (or another extension) is used as given.
    if (dir.empty())
      out.push_back(evplat::GbkToUtf8(name.data(), name.size()));
    else
      out.push_back(EvPlatNativePath(name.c_str()));
    return out;
  }
  if (EndsWithIgnoringCase(base, ".dll")) base.resize(base.size() - 4);
  if (dir.empty()) {
    out.push_back(EvPlatNativePath(("./lib" + base + ".so").c_str()));
    out.push_back(EvPlatNativePath(("./" + base + ".so").c_str()));
    std::string bare = "lib" + base + ".so";
    out.push_back(evplat::GbkToUtf8(bare.data(), bare.size()));
  } else {
    out.push_back(EvPlatNativePath((dir + "lib" + base + ".so").c_str()));
    out.push_back(EvPlatNativePath((dir + base + ".so").c_str()));
  }
  return out;
}

DWORD CopyModuleName(const std::string& native, LPSTR fileName, DWORD size) {
  std::string name = evplat::Utf8ToGbk(native.data(), native.size());
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() + 1 > size) {
    // Cut and terminated, with the buffer size as the result.
    memcpy(fileName, name.data(), size - 1);
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(fileName, name.c_str(), name.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(name.size());
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (const std::string& candidate : Candidates(fileName)) {
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    std::lock_guard<std::mutex> lock(g_modulesLock);
    ++Modules()[handle];
    return reinterpret_cast<HMODULE>(handle);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!IsKnownModule(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Names only: an ordinal (a small integer in place of the pointer) has no
  // meaning for a shared object.
  if (reinterpret_cast<uintptr_t>(procName) < 0x10000u) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = dlsym(reinterpret_cast<void*>(module), procName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  void* handle = reinterpret_cast<void*>(module);
  {
    std::lock_guard<std::mutex> lock(g_modulesLock);
    auto it = Modules().find(handle);
    if (it == Modules().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--it->second == 0) Modules().erase(it);
  }
  dlclose(handle);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!module) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    return CopyModuleName(std::string(path, static_cast<size_t>(n)), fileName, size);
  }
  if (!IsKnownModule(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  struct link_map* map = nullptr;
  if (dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string native = map->l_name;
  char resolved[PATH_MAX];
  if (native.empty() || native[0] != '/') {
    if (realpath(native.c_str(), resolved)) native = resolved;
  }
  return CopyModuleName(native, fileName, size);
}
