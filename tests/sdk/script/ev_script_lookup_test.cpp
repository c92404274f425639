// The base keeps the script engine it looked up only while that engine lives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_engine.h"
#include "script/ev_script.h"

namespace {

// Started before the script engine, so it stops after it; it notes what the
// look-up hands it at each step.
std::vector<std::string> g_seen;

class EngAskingForScripts : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(EngAskingForScripts)
 public:
  EngAskingForScripts() { strcpy(m_szName, "asking"); }
  bool Init(ev_base::EvIni&) override { return true; }
  void Shutdown() override { g_seen.push_back(GetEvScriptMgr() ? "shutdown:found" : "shutdown:none"); }
  ~EngAskingForScripts() override { g_seen.push_back(GetEvScriptMgr() ? "gone:found" : "gone:none"); }
  void Tick(int) override {}
  bool WantsTick() override { return false; }
};
EV_OBJECT_IMPLEMENT(EngAskingForScripts, ev_base::EvEngine, 0, nullptr)

TEST(ScriptEngineLookup, KeptOnlyForTheBaseThatStartedIt) {
  // Other tests may have left a base running; start from none.
  evBaseExit();
  ASSERT_TRUE(evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n"
                         "[script]\nlanguage = \"lua\"\nlog = false\n",
                         nullptr, nullptr))
      << evBaseError;
  ev_base::EvEngine* first = GetEvScriptMgr();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, g_pEvBase->FindEngine("EvScriptMgr"));
  EXPECT_EQ(GetEvScriptMgr(), first);
  evBaseExit();

  ASSERT_TRUE(evBaseInit("+[base.engine]\n", nullptr, nullptr)) << evBaseError;
  EXPECT_EQ(GetEvScriptMgr(), nullptr);
  evBaseExit();
}

TEST(ScriptEngineLookup, AnEngineStoppingAfterTheScriptEngineIsToldItIsGone) {
  evBaseExit();
  g_seen.clear();
  ASSERT_TRUE(evBaseInit("+[base.engine]\nasking = \"local,EngAskingForScripts\"\n"
                         "script = \"local,EvScriptMgr\"\n"
                         "[script]\nlanguage = \"lua\"\nlog = false\n",
                         nullptr, nullptr))
      << evBaseError;
  // Looked up (and kept) while everything runs.
  ASSERT_NE(GetEvScriptMgr(), nullptr);
  evBaseExit();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"shutdown:none", "gone:none"}));
}

}  // namespace
