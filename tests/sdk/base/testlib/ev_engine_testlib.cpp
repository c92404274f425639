// An engine that lives in a shared library, made by an exported factory. The
// engine base classes come from the program that loads it.
#include "base/core/ev_engine.h"

#include <cstring>

namespace {

class LibraryEngine : public ev_base::EvEngine {
 public:
  LibraryEngine() { strcpy(m_szName, "libengine"); }
  bool Init(ev_base::EvIni&) override { return true; }
  void Shutdown() override { ++s_shutdowns; }
  void Tick(int elapsedMs) override {
    ++s_ticks;
    s_lastElapsed = elapsedMs;
  }
  bool WantsTick() override { return true; }

  static int s_ticks;
  static int s_lastElapsed;
  static int s_shutdowns;
};

int LibraryEngine::s_ticks = 0;
int LibraryEngine::s_lastElapsed = 0;
int LibraryEngine::s_shutdowns = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) ev_base::EvEngine* EvTestCreateEngine() {
  return new LibraryEngine();
}

extern "C" __attribute__((visibility("default"))) ev_base::EvEngine* EvTestCreateNothing() { return nullptr; }

extern "C" __attribute__((visibility("default"))) int EvTestEngineTicks() { return LibraryEngine::s_ticks; }
extern "C" __attribute__((visibility("default"))) int EvTestEngineLastElapsed() {
  return LibraryEngine::s_lastElapsed;
}
extern "C" __attribute__((visibility("default"))) int EvTestEngineShutdowns() { return LibraryEngine::s_shutdowns; }
