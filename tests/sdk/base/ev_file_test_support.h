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
#include "sdk/base/base_test_support.h"

namespace evtest {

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
    log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new LineCapture(&logged, LineCapture::WITH_PRIORITY)));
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
