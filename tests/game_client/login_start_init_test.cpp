// The start stage's Init: it answers whether the login script loaded, and a
// missing script is told with its line.
#include <filesystem>

#include "client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_start.h"

namespace {

class LoginStartInitTest : public clienttest::ClientTest {};

TEST_F(LoginStartInitTest, InitAnswersWhetherTheLoginScriptLoaded) {
  ASSERT_TRUE(StartClient()) << All();
  for (bool scriptThere : {true, false}) {
    SCOPED_TRACE(scriptThere);
    if (!scriptThere) std::filesystem::remove("local/common/loginsession/login.lua");
    lines.clear();
    {
      CGameStageStart stage;
      EXPECT_EQ(stage.Init(&client->GetGameConfig()), scriptThere) << All();
    }
    EXPECT_EQ(Count("ERRO 载入[登录]脚本失败") > 0, !scriptThere) << All();
  }
}

}  // namespace
