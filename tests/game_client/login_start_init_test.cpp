// The start stage's Init: it asks for the music engine before it loads the
// login script, whether or not the script then loads.
#include <filesystem>

#include "client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_start.h"
#include "present/present_scene_standins.h"

namespace {

class LoginStartInitTest : public clienttest::ClientTest {};

TEST_F(LoginStartInitTest, InitAsksForTheMusicEngineOnceBeforeTheScript) {
  ASSERT_TRUE(StartClient()) << All();
  for (bool scriptThere : {true, false}) {
    SCOPED_TRACE(scriptThere);
    if (!scriptThere) std::filesystem::remove("local/common/loginsession/login.lua");
    const int before = ev_audio::EvMusic::GetRequestCount();
    {
      CGameStageStart stage;
      EXPECT_EQ(stage.Init(&client->GetGameConfig()), scriptThere) << All();
    }
    EXPECT_EQ(ev_audio::EvMusic::GetRequestCount(), before + 1);
  }
}

}  // namespace
