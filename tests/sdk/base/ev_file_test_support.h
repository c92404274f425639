// Shared by the file, archive and ini tests: a started base object whose
// "Base" log category hands every message to a capture list, and a scratch
// directory removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/core/ev_log.h"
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

// A fresh directory under /tmp, made the working directory for the test, and
// plain files written and read in it.
class ScratchDirTest : public BaseLogTest {
 protected:
  void SetUp() override {
    BaseLogTest::SetUp();
    m_scratch.Enter("/tmp/evfile_XXXXXX");
    dir = m_scratch.dir;
  }
  void TearDown() override {
    m_scratch.Leave();
    BaseLogTest::TearDown();
  }
  static void Put(const char* path, const std::string& bytes) { WriteFileBytes(path, bytes); }
  static std::string Get(const char* path) { return ReadFileBytes(path); }

  std::string dir;

 private:
  ScratchDir m_scratch;
};

}  // namespace evtest
