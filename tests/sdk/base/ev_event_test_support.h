// Shared by the event, class and engine tests: a started base with a log
// that keeps every message, the event system running, and a way to run a
// piece of a test in a child process (for tests that change process-wide
// tables for good).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_object.h"
#include "sdk/base/base_test_support.h"

namespace evtest {

// Keeps each message, as the output "keep".
class KeepOutput : public LineCapture {
 public:
  explicit KeepOutput(std::vector<std::string>* lines) : LineCapture(lines, MESSAGE, "keep") {}
};

// The base started with an inline ini, the log kept in m_lines, and the event
// system, class registry and global broadcast running.
class EventFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName=evtest\n[base.engine]\n", nullptr, nullptr)) << evBaseError;
    g_pEvBase->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new KeepOutput(&m_lines)));
    m_ownEvents = !EvEvent::bInitialized;
    if (m_ownEvents) EvEvent::StartupEventSystem();
    m_ownRegistry = !EvClassType::IsRegistryInitialized();
    if (m_ownRegistry) EvClassType::InitRegistry();
    m_ownBroadcast = !ev_base::EvEventBroadcast::GetGlobal()->IsInitialized();
    if (m_ownBroadcast) ev_base::EvEventBroadcast::GetGlobal()->Init();
    EvNow.m_seconds = 1000;
    EvNow.m_milliseconds = 0;
    m_lines.clear();
  }
  void TearDown() override {
    if (m_ownRegistry) EvClassType::ShutdownRegistry();
    if (m_ownEvents) EvEvent::ShutdownEventSystem();
    if (m_ownBroadcast) ev_base::EvEventBroadcast::GetGlobal()->Clear();
    evBaseExit();
  }

  // True when some kept message contains the text.
  bool Logged(const std::string& text) const {
    for (const std::string& line : m_lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string AllLines() const {
    std::string all;
    for (const std::string& line : m_lines) all += line + "|";
    return all;
  }

  void SetNow(int seconds, int milliseconds) {
    EvNow.m_seconds = seconds;
    EvNow.m_milliseconds = milliseconds;
  }

  std::vector<std::string> m_lines;
  bool m_ownEvents = false;
  bool m_ownRegistry = false;
  bool m_ownBroadcast = false;
};

// Runs fn in a forked child and returns what it returned ("<crashed>" when
// the child died).
inline std::string InChild(const std::function<std::string()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) return "<no pipe>";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    try {
      out = fn();
    } catch (const char* text) {
      out = std::string("<thrown> ") + text;
    }
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<crashed>";
  return result;
}

}  // namespace evtest
