// The base keeps the script engine it looked up only while that engine lives.
#include <gtest/gtest.h>

#include "base/core/ev_base.h"
#include "script/ev_script.h"

namespace {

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

}  // namespace
