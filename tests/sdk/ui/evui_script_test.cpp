// The UI's script host: its further scripts and the script functions it
// loads without running them.
#include "ui/evui_script.h"

#include <gtest/gtest.h>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace evui_script_test {

class UiScriptHostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_manager = dynamic_cast<EvScriptMgr*>(EvGetBase()->FindEngine("EvScriptMgr"));
    ASSERT_NE(m_manager, nullptr);
  }
  EvUiScript* Host() { return D().GetScript(); }
  EvLuaScript* Main() { return dynamic_cast<EvLuaScript*>(Host()->GetMainScript()); }

  EvScriptMgr* m_manager = nullptr;
};

TEST_F(UiScriptHostTest, FurtherScriptsKnowTheUiClassesAndGoWithTheHost) {
  const int before = m_manager->GetScriptCount();
  EvLuaBase* first = Host()->CreateUiScript();
  EvLuaBase* second = Host()->CreateUiScript();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(m_manager->GetScriptCount(), before + 2);
  EXPECT_EQ(Host()->GetUiScriptCount(), 2);
  EXPECT_TRUE(first->DoString("assert(type(LoadControl) == 'function' and EvUiWidget.Show ~= nil)"));
  EXPECT_TRUE(first->DoString("local f = LoadControl('$laySystem.$PopupMenu') _G.found = f ~= nil "
                              "UnLoadControl(f)"));
  EXPECT_EQ(first->GetScriptVar("found").GetBool(), true);

  // Only the further scripts are the host's to destroy.
  Host()->DestroyUiScript(Host()->GetMainScript());
  EXPECT_EQ(m_manager->GetScriptCount(), before + 2);
  EXPECT_TRUE(Host()->GetMainScript()->DoString("return 1"));
  Host()->DestroyUiScript(first);
  EXPECT_EQ(m_manager->GetScriptCount(), before + 1);
  EXPECT_EQ(Host()->GetUiScriptCount(), 1);

  // The desktop's shut-down takes the rest and the main script with it.
  D().Shutdown();
  EXPECT_EQ(m_manager->GetScriptCount(), before - 1);
}

TEST_F(UiScriptHostTest, AScriptFunctionIsLoadedWithoutRunningAndRunsByItsReference) {
  Write("count.lua", "_G.runs = (_G.runs or 0) + 1\n");
  const int threads = Main()->GetThreadCount();
  int ref = -1;
  EvLuaThread* thread = Host()->LoadScriptFunction("count.lua", &ref);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(ref, -1);
  EXPECT_STREQ(thread->GetName(), "count.lua");
  EXPECT_EQ(Main()->GetThreadCount(), threads + 1);
  EXPECT_TRUE(Main()->GetScriptVar("runs").IsNil());
  EXPECT_TRUE(thread->RunRef(ref));
  EXPECT_EQ(Main()->GetScriptVar("runs").GetNumber(), 1.0);

  // A file that cannot be read or compiled leaves no thread behind.
  Write("broken.lua", "this is not lua\n");
  struct Case {
    const char* path;
    const char* line;
  } cases[] = {{"nofile.lua", "load script file nofile.lua failed\n"},
               {"broken.lua", "load script broken.lua error: "}};
  for (const Case& c : cases) {
    m_lines.clear();
    int unused = -1;
    EXPECT_EQ(Host()->LoadScriptFunction(c.path, &unused), nullptr) << c.path;
    EXPECT_TRUE(HasLine(c.line)) << c.path;
    EXPECT_EQ(Main()->GetThreadCount(), threads + 1) << c.path;
  }
}

}  // namespace evui_script_test
