// Shared by the game-system framework tests: the base started for each test
// with every root-log line kept as "PRIO message", and a scratch directory
// made the working directory for tests that read files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "sdk/base/base_test_support.h"

namespace gstest {

class SharedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = test\n", nullptr, nullptr)) << evBaseError;
    for (ev_base::EvLog* log : {EvGetBase()->GetRootLog(), GetBaseLog()}) {
      ASSERT_NE(log, nullptr);
      log->RemoveOutput("capture");
      log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
          new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
      // A child category hands its lines up as well: keep each line once.
      if (log == GetBaseLog()) log->SetToParent(false);
    }
    lines.clear();
  }
  void TearDown() override { evBaseExit(); }

  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }
  bool Logged(const std::string& line) const { return Count(line) > 0; }
  std::string All() const {
    std::string s;
    for (const std::string& l : lines) s += "[" + l + "]";
    return s;
  }

  std::vector<std::string> lines;
};

// A scratch working directory with files written relative to it.
class FileTest : public SharedTest {
 protected:
  void SetUp() override {
    SharedTest::SetUp();
    m_scratch.Enter("/tmp/gsf_XXXXXX");
  }
  void TearDown() override {
    m_scratch.Leave();
    SharedTest::TearDown();
  }
  // Makes the folders on the way, then writes the bytes.
  static void Put(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) std::filesystem::create_directories(path.substr(0, slash));
    evtest::WriteFileBytes(path.c_str(), bytes);
  }

 private:
  evtest::ScratchDir m_scratch;
};

}  // namespace gstest
