#include "support/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"

namespace evfuzz {

namespace {

std::string& ScratchPath() {
  static std::string path;
  return path;
}

void RemoveScratch() {
  const std::string& dir = ScratchPath();
  if (dir.empty()) return;
  // Only our own directory under the system temp folder is ever removed.
  if (dir.compare(0, 13, "/tmp/evfuzz_.") != 0) return;
  std::string command = "rm -rf '" + dir + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "fuzz: could not remove %s\n", dir.c_str());
}

// Takes every event and keeps nothing: each log line is still formatted, so
// what outside input puts into a message passes through the formatter. With
// EV_FUZZ_LOG set in the environment the lines go to standard error, for a
// look at what one input did.
class NullOutput : public ev_base::EvLogOutput {
 public:
  NullOutput() : ev_base::EvLogOutput("fuzz"), m_show(getenv("EV_FUZZ_LOG") != nullptr) {}

 protected:
  void DoAppend(const EvLogEvent& event) override {
    if (m_show) fprintf(stderr, "[%s] %s", event.m_category.c_str(), event.m_message.c_str());
  }

 private:
  bool m_show;
};

}  // namespace

const std::string& ScratchDir() {
  std::string& dir = ScratchPath();
  if (dir.empty()) {
    char pattern[] = "/tmp/evfuzz_.XXXXXX";
    if (!mkdtemp(pattern)) {
      perror("fuzz: mkdtemp");
      abort();
    }
    dir = pattern;
    atexit(RemoveScratch);
  }
  return dir;
}

void StartBase(const char* ini) {
  static bool started = false;
  if (started) return;
  started = true;
  if (chdir(ScratchDir().c_str()) != 0) {
    perror("fuzz: chdir");
    abort();
  }
  std::string config = std::string("+") + (ini ? ini : "[base.engine]\n[base]\n");
  if (!evBaseInit(config.c_str(), nullptr, nullptr)) {
    fprintf(stderr, "fuzz: base start-up failed: %s\n", evBaseError);
    abort();
  }
  g_pEvBase->GetRootLog()->SetPriority(EV_LOG_DEBUG);
  g_pEvBase->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new NullOutput()));
}

bool WriteScratchFile(const char* name, const void* data, size_t size) {
  std::string path = ScratchDir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

}  // namespace evfuzz
