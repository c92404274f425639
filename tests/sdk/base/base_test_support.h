// Shared by the tests of every library built on the base: the text an
// assertion throws, log outputs that keep what reaches them, the base started
// for each test, local times, and plain files in a scratch directory.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"

namespace evtest {

// The text an assertion throws, or "<nothing thrown>".
inline std::string Thrown(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const char* text) {
    return text;
  }
  return "<nothing thrown>";
}

// The moment of a local calendar time.
inline time_t LocalTimeOf(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return mktime(&t);
}

// Keeps every event that reaches it.
class EventCapture : public ev_base::EvLogOutput {
 public:
  explicit EventCapture(std::vector<EvLogEvent>* events, const char* name = "capture")
      : ev_base::EvLogOutput(name), m_events(events) {}

 protected:
  void DoAppend(const EvLogEvent& event) override { m_events->push_back(event); }

 private:
  std::vector<EvLogEvent>* m_events;
};

// Keeps the message of every event that reaches it; WITH_PRIORITY puts the
// priority name in front ("ERRO message").
class LineCapture : public ev_base::EvLogOutput {
 public:
  enum Form { MESSAGE, WITH_PRIORITY };
  explicit LineCapture(std::vector<std::string>* lines, Form form = MESSAGE,
                       const char* name = "capture")
      : ev_base::EvLogOutput(name), m_lines(lines), m_form(form) {}

 protected:
  void DoAppend(const EvLogEvent& event) override {
    if (m_form == WITH_PRIORITY)
      m_lines->push_back(std::string(EvLogPriorityName(event.m_priority)) + " " + event.m_message);
    else
      m_lines->push_back(event.m_message);
  }

 private:
  std::vector<std::string>* m_lines;
  Form m_form;
};

// The base started from an inline ini before each test and shut down after
// it; every event that reaches the root log is kept in m_seen.
class StartedBaseTest : public ::testing::Test {
 protected:
  explicit StartedBaseTest(const char* ini) : m_ini(ini) {}
  void SetUp() override {
    ASSERT_TRUE(evBaseInit(m_ini, nullptr, nullptr)) << evBaseError;
    ev_base::EvLog* root = EvGetBase()->GetRootLog();
    ASSERT_NE(root, nullptr);
    root->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new EventCapture(&m_seen)));
    m_seen.clear();
  }
  void TearDown() override { evBaseExit(); }

  std::vector<EvLogEvent> m_seen;

 private:
  const char* m_ini;
};

// Writes the bytes as the whole file at path.
inline void WriteFileBytes(const char* path, const std::string& bytes) {
  FILE* f = fopen(path, "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// The whole file at path, or "<missing>" when it does not open.
inline std::string ReadFileBytes(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return "<missing>";
  std::string s;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  fclose(f);
  return s;
}

// Removes path and all it holds, without following links; folders a test
// made unreadable are opened up first. In-process: a shell, chmod and rm per
// scratch folder cost more than most tests.
inline void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    (void)chmod(path.c_str(), st.st_mode | S_IRWXU);
    if (DIR* d = opendir(path.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      closedir(d);
      for (const std::string& name : names) RemoveTree(path + "/" + name);
    }
    (void)rmdir(path.c_str());
  } else {
    (void)unlink(path.c_str());
  }
}

// A fresh directory from a mkdtemp pattern, made the working directory by
// Enter; Leave goes back and removes it with all it holds.
class ScratchDir {
 public:
  void Enter(const char* pattern) {
    std::string name = pattern;
    ASSERT_NE(mkdtemp(&name[0]), nullptr);
    dir = name;
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd = cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void Leave() {
    if (!oldCwd.empty()) (void)!chdir(oldCwd.c_str());
    if (!dir.empty()) RemoveTree(dir);
  }

  std::string dir;
  std::string oldCwd;
};

// Tests that look at the process's first state (before any start-up, or a
// set nobody has sorted yet) cannot trust what earlier tests of a shuffled run
// left behind. They call this first: in the normal run it runs the current
// test alone in a new copy of this program and returns true with the child's
// verdict checked; in that copy it returns false and the test goes on.
inline bool RanInAFreshProcess() {
  if (std::getenv("EVTEST_FRESH_PROCESS")) return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  char exe[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) {
    ADD_FAILURE() << "cannot find this program to run the test again";
    return true;
  }
  exe[length] = 0;
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls are allowed.
  static char kFresh[] = "EVTEST_FRESH_PROCESS=1";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(kFresh);
  env.push_back(nullptr);
  std::string noShuffle = "--gtest_shuffle=0";
  char* argv[] = {exe, &filter[0], &noShuffle[0], nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    execve(exe, argv, env.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << filter << " failed in its own process";
  return true;
}

}  // namespace evtest
