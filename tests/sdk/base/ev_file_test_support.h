// Shared by the file, archive and ini tests: a started base object whose
// "Base" log category hands every message to a capture list, and a scratch
// directory removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/ev_base.h"
#include "base/ev_file.h"
#include "base/ev_log.h"

namespace evtest {

class CaptureOutput : public ev_base::EvLogOutput {
 public:
  explicit CaptureOutput(std::vector<std::string>* lines)
      : ev_base::EvLogOutput("capture"), m_lines(lines) {}

 protected:
  void DoAppend(const EvLogEvent& event) override {
    m_lines->push_back(std::string(EvLogPriorityName(event.m_priority)) + " " + event.m_message);
  }

 private:
  std::vector<std::string>* m_lines;
};

// Starts the base when needed and listens on its "Base" category.
class BaseLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_pEvBase || !g_pEvBase->IsInitialized()) {
      ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = test\n", nullptr, nullptr)) << evBaseError;
    }
    ev_base::EvLog* log = GetBaseLog();
    ASSERT_NE(log, nullptr);
    log->RemoveOutput("capture");
    log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new CaptureOutput(&logged)));
  }
  void TearDown() override {
    if (g_pEvBase && GetBaseLog()) GetBaseLog()->RemoveOutput("capture");
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : logged)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> logged;
};

// A fresh directory under /tmp, made the working directory for the test.
class ScratchDirTest : public BaseLogTest {
 protected:
  void SetUp() override {
    BaseLogTest::SetUp();
    char pattern[] = "/tmp/evfile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd = cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    if (!oldCwd.empty()) (void)!chdir(oldCwd.c_str());
    if (!dir.empty()) (void)!system(("chmod -R u+rwx '" + dir + "' && rm -rf '" + dir + "'").c_str());
    BaseLogTest::TearDown();
  }
  std::string dir;
  std::string oldCwd;
};

}  // namespace evtest
