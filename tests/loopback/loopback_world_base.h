// The base the world tests run on: started in the sample client's folder
// over its pack, with the script and scene engines, the root log caught
// line by line; stopped with a return to the folder the test began in.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "pack/ev_pack_manager.h"
#include "sdk/base/base_test_support.h"

namespace lbtest {

class SampleWorldBase {
 public:
  // name: the base's program name in its configuration.
  ::testing::AssertionResult Start(const char* name, std::vector<std::string>* lines) {
    char here[4096];
    if (!getcwd(here, sizeof here)) return ::testing::AssertionFailure() << "no working folder";
    if (chdir(EV_CLIENT_DIR) != 0) return ::testing::AssertionFailure() << "no client folder " << EV_CLIENT_DIR;
    m_start = here;
    const std::string engines =
        std::string("+[base.engine]\nscript = \"local,EvScriptMgr\"\nscene = \"local,TslSceneMgr\"\n[base]\nName = ") +
        name + "\n[script]\nlanguage = \"lua\"\nlog = false\n";
    CEvPackManager* packs = new CEvPackManager();
    packs->OpenPack("game.evp", false, false);
    if (!evBaseInit(engines.c_str(), new CEvPackAndAnsiManager(packs, ev_base::EvFileAnsi::GetDefault()), nullptr))
      return ::testing::AssertionFailure() << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(
        ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(lines, evtest::LineCapture::WITH_PRIORITY)));
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Stop() {
    evBaseExit();
    if (m_start.empty() || chdir(m_start.c_str()) != 0)
      return ::testing::AssertionFailure() << "cannot go back to " << m_start;
    return ::testing::AssertionSuccess();
  }

 private:
  std::string m_start;
};

}  // namespace lbtest
