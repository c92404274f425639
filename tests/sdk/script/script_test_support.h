// Shared by the script host tests: a started base object whose root log hands
// every line to a capture list, a scratch directory that is the working
// directory during the test, and small helpers to write script files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "sdk/base/base_test_support.h"

namespace evtest {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_pEvBase || !g_pEvBase->IsInitialized()) {
      ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = test\n[base.log]\nPriority = 7\nConsole = false\n",
                             nullptr, nullptr))
          << evBaseError;
    }
    ev_base::EvLog* root = g_pEvBase->GetRootLog();
    ASSERT_NE(root, nullptr);
    root->SetPriority(EV_LOG_DEBUG);
    root->RemoveOutput("script_capture");
    root->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new LineCapture(&logged, LineCapture::WITH_PRIORITY, "script_capture")));

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldCwd = cwd;
    char pattern[] = "/tmp/evscript_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
  }

  void TearDown() override {
    if (g_pEvBase && g_pEvBase->GetRootLog()) g_pEvBase->GetRootLog()->RemoveOutput("script_capture");
    EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
    std::string command = "rm -rf '" + m_dir + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  // Writes a file below the scratch directory, making its directories.
  void WriteFile(const std::string& relative, const std::string& text) {
    std::string path = m_dir + "/" + relative;
    for (size_t i = m_dir.size() + 1; i < path.size(); ++i)
      if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  bool Logged(const std::string& line) const {
    for (const std::string& l : logged)
      if (l == line) return true;
    return false;
  }

  // True when some captured line starts with the prefix.
  bool LoggedPrefix(const std::string& prefix) const {
    for (const std::string& l : logged)
      if (l.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }

  std::vector<std::string> logged;
  std::string m_dir;
  std::string m_oldCwd;
};

}  // namespace evtest
