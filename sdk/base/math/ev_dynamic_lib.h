// One dynamically loaded module: load it by file name, look up exported
// functions by name, free it. Failures are logged in the engine's words.
#pragma once

#include <string>

struct EvPlatModule;

namespace ev_base {

typedef void (*EvProcAddress)();

class EvDynamicLib {
 public:
  EvDynamicLib() : module(nullptr) {}
  // Releases the path only: the owner frees the module first.
  virtual ~EvDynamicLib() {}

  bool Load(const char* fileName);
  // The exported function of that name, or null.
  EvProcAddress GetProc(const char* functionName);
  void Free();

  const std::string& GetPath() const { return path; }
  bool IsLoaded() const { return module != nullptr; }

 private:
  std::string path;  // the file name of the last successful load
  EvPlatModule* module;
};

}  // namespace ev_base
