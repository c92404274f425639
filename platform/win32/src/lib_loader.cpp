#include "evplat/win32/lib_loader.h"

#include <dlfcn.h>

namespace evplat {

int LibLoader::LoadCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_loads;
}

std::string LibLoader::Soname() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_sonameForTest.empty() ? std::string(m_soname) : m_sonameForTest;
}

void LibLoader::UseForTest(const char* soname) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_sonameForTest = soname ? soname : "";
  m_state = kUntried;
  m_error.clear();
}

// Called with the lock held.
void* LibLoader::Open() {
  const char* soname = m_sonameForTest.empty() ? m_soname : m_sonameForTest.c_str();
  // Local: the process's own names keep resolving as before. No delete: some
  // of these libraries cannot be unloaded once started.
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* text = dlerror();
    m_error = text ? text : std::string("cannot open ") + soname;
  }
  return handle;
}

// Called with the lock held, from a table's Resolve.
void* LibLoader::Symbol(void* handle, const char* name) {
  void* address = dlsym(handle, name);
  if (!address) {
    const char* soname = m_sonameForTest.empty() ? m_soname : m_sonameForTest.c_str();
    m_error = std::string(soname) + " has no " + name;
  }
  return address;
}

}  // namespace evplat
