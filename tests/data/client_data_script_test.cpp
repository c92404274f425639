// The sample client's scripts in a Lua state of their own: each loads, has
// the functions its caller calls, and does at load time only what its
// caller allows (the UI script runs before any message table exists).
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client_data_support.h"

namespace {

using datatest::ClientDir;

// The scene functions the stage renderer gives its scripts; each stub keeps
// "name(arg,arg,...)" in the global list "calls".
const char kStagePrelude[] = R"lua(
calls = {}
local function stub(name)
  _G[name] = function(...)
    local args = {}
    for i = 1, select("#", ...) do args[i] = tostring(select(i, ...)) end
    calls[#calls + 1] = name .. "(" .. table.concat(args, ",") .. ")"
  end
end
for _, name in ipairs({"RenderAddActor", "ActorAdd", "ActorLink", "ActorLink2", "ActorUnLink", "ActorRemove",
    "ActorPlayPose", "ActorGetPose", "RolePlayPose", "RolePlayPose2", "GetCurrRoleIndex",
    "CameraSetProjParams", "CameraSetPitch", "CameraSetYaw", "CameraSetRoll", "CameraSetForward",
    "CameraSetUpOffset", "CameraSetPosition", "CameraSetDPitch", "CameraSetDYaw", "CameraSetDRoll",
    "CameraSetDForward", "CameraSetDUpOffset", "CameraSetDPosition", "CameraSetEyePostion",
    "CameraSetLookatPostion", "CameraSetDoorTranslate", "CameraSetDoorRotate", "CameraSetDoorRender",
    "RenderEnableLight", "RenderSetDirLight", "RenderSetEnvLight", "RenderEnableFog", "RenderSetFog",
    "RenderSetBaseColor", "RenderText", "PlayMusic", "StopMusic", "StageOutputLog"}) do
  stub(name)
end
)lua";

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
  }
  void TearDown() override { lua_close(L); }

  // Runs a chunk or a file; the error text on failure.
  std::string Run(const std::string& chunk) {
    if (luaL_dostring(L, chunk.c_str()) != 0) return Pop();
    return "";
  }
  std::string RunFile(const std::string& path) {
    if (luaL_dofile(L, path.c_str()) != 0) return Pop();
    return "";
  }
  std::string Pop() {
    const char* text = lua_tostring(L, -1);
    std::string s = text ? text : "(no message)";
    lua_pop(L, 1);
    return s;
  }
  bool IsFunction(const char* name) {
    lua_getglobal(L, name);
    const bool yes = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return yes;
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    lua_getglobal(L, "calls");
    for (int i = 1; lua_istable(L, -1); ++i) {
      lua_rawgeti(L, -1, i);
      if (!lua_isstring(L, -1)) {
        lua_pop(L, 1);
        break;
      }
      out.push_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
  }
  bool Called(const std::string& call) {
    for (const std::string& c : Calls())
      if (c == call) return true;
    return false;
  }

  lua_State* L = nullptr;
};

// Every stage script gets every hook the renderer calls: the selection
// stage calls the create-role click hooks too, and a missing one is an
// error line each time.
const char* const kStageScripts[] = {
    "loginsession/login.lua",
    "loginsession/select_role.lua",
    "loginsession/create_role.lua",
};

TEST_F(ScriptTest, EachLoginSceneHasTheRenderersHooksAndPutsUpTheLoginStageWithItsSixStands) {
  for (const char* file : kStageScripts) {
    SCOPED_TRACE(file);
    TearDown();
    SetUp();
    ASSERT_EQ(Run(kStagePrelude), "");
    ASSERT_EQ(RunFile(ClientDir() + "/local/common/" + file), "");
    EXPECT_TRUE(Calls().empty()) << "the scene is built by OnStart, not while loading";
    for (const char* hook : {"OnStart", "OnTick", "OnStop", "OnBeforeRender", "OnBeforeRenderRole",
                             "OnAfterRenderRole", "OnAfterRender", "OnKeyDown", "OnMouseWheel", "OnMouseLDown",
                             "OnMouseRDown", "OnMouseLUp", "OnMouseLDrag", "OnMouseRDrag", "OnClickCreateRoleStart",
                             "OnClickCreateRoleEnd", "OnEnterStep", "OnSelectRole", "OnSelectRole2"})
      EXPECT_TRUE(IsFunction(hook)) << hook;
    // The lights need the frame's device, so a scene may set them before each frame.
    ASSERT_EQ(Run("OnStart() OnTick(16) OnBeforeRender() OnMouseLDrag(0, 0, 10, 0) OnMouseWheel(120) OnStop()"), "");
    EXPECT_TRUE(Called("ActorAdd(login,login.koa)"));
    EXPECT_TRUE(Called("RenderEnableLight(true)"));
    EXPECT_TRUE(Called("ActorRemove(login)"));
    bool camera = false;
    for (const std::string& c : Calls()) camera = camera || c.compare(0, 20, "CameraSetProjParams(") == 0;
    EXPECT_TRUE(camera);
    // No music file is made by the build: the scenes play none.
    for (const std::string& c : Calls()) EXPECT_NE(c.compare(0, 10, "PlayMusic("), 0) << c;
  }
}

TEST_F(ScriptTest, TheCreationSceneStandsTheChosenRoleOnTheFirstStandAndClearsItOnTheFactionPage) {
  ASSERT_EQ(Run(kStagePrelude), "");
  ASSERT_EQ(RunFile(ClientDir() + "/local/common/loginsession/create_role.lua"), "");
  ASSERT_EQ(Run("OnStart() OnEnterStep(1, 0) OnSelectRole(0, 2, 0, 'x2_nan') OnSelectRole(1, 2, 1, 'm2_nv')"
                " OnEnterStep(0, 1)"),
            "");
  std::vector<std::string> links;
  for (const std::string& c : Calls())
    if (c.compare(0, 9, "ActorLink") == 0 || c.compare(0, 11, "ActorUnLink") == 0) links.push_back(c);
  // The stage's glow goes with the chosen role onto its stand, and off the
  // table with it.
  EXPECT_EQ(links, (std::vector<std::string>{"ActorLink(x2_nan,login,Box01,1)", "ActorLink2(stage_glow,login,Floor01,1)",
                                             "ActorUnLink(x2_nan,login)", "ActorLink(m2_nv,login,Box01,1)",
                                             "ActorLink2(stage_glow,login,Floor01,1)", "ActorUnLink(m2_nv,login)"}));
  // After the faction page's unlink the glow is gone and not laid again.
  const std::vector<std::string> calls = Calls();
  const auto unlink = std::find(calls.rbegin(), calls.rend(), "ActorUnLink(m2_nv,login)");
  ASSERT_NE(unlink, calls.rend());
  const std::vector<std::string> after(calls.rbegin(), unlink);
  EXPECT_NE(std::find(after.begin(), after.end(), "ActorRemove(stage_glow)"), after.end());
  for (const std::string& c : after) EXPECT_NE(c.compare(0, 10, "ActorLink2"), 0) << c;
}

// On the selection screen the glow follows the chosen role: it is laid on
// the table only when a role is chosen, on the floor under the stand of its
// showcase index.
TEST_F(ScriptTest, TheSelectionSceneHangsTheGlowOnTheChosenRolesStand) {
  ASSERT_EQ(Run(kStagePrelude), "");
  ASSERT_EQ(RunFile(ClientDir() + "/local/common/loginsession/select_role.lua"), "");
  ASSERT_EQ(Run("OnStart()"), "");
  for (const std::string& c : Calls()) EXPECT_EQ(c.find("stage_glow"), std::string::npos) << c;
  ASSERT_EQ(Run("OnSelectRole2(0, 0, 'a', 0) OnSelectRole2(0, 0, 'b', 3) OnSelectRole2(0, 0, 'c', 5)"), "");
  std::vector<std::string> glow;
  for (const std::string& c : Calls())
    if (c.find("stage_glow") != std::string::npos) glow.push_back(c);
  EXPECT_EQ(glow, (std::vector<std::string>{"ActorAdd(stage_glow,stage_glow.koa)", "ActorLink2(stage_glow,login,Floor01,1)",
                                            "ActorLink2(stage_glow,login,Floor04,1)",
                                            "ActorLink2(stage_glow,login,Floor06,1)"}));
}

TEST_F(ScriptTest, TheLoginActorTheScenesAddIsMadeByTheBuildWithItsSixStands) {
  const std::string description = datatest::ReadAll(ClientDir() + "/actor_src/login.koa.txt");
  for (int stand = 1; stand <= 6; ++stand) {
    const std::string bone = "bone Box0" + std::to_string(stand) + " ";
    EXPECT_NE(description.find(bone), std::string::npos) << bone;
  }
  EXPECT_TRUE(std::filesystem::exists(ClientDir() + "/packed/model/actor/login.koa"));
}

TEST_F(ScriptTest, TheUiScriptLoadsWithoutTheMessageLookUpAndUsesItOnlyWhenCalled) {
  // No LanFind exists: a look-up while loading would fail here.
  ASSERT_EQ(RunFile(ClientDir() + "/packed/script/ui_script.lua"), "");
  ASSERT_TRUE(IsFunction("UiText"));
  ASSERT_EQ(Run("function LanFind(key) if key == 'known' then return 'text' end return '' end"), "");
  ASSERT_EQ(Run("a = UiText('known') b = UiText('missing')"), "");
  lua_getglobal(L, "a");
  EXPECT_STREQ(lua_tostring(L, -1), "text");
  lua_getglobal(L, "b");
  EXPECT_STREQ(lua_tostring(L, -1), "missing");
  lua_pop(L, 2);
}

TEST_F(ScriptTest, TheClientConfigurationScriptAppliesTheControlSettings) {
  ASSERT_EQ(Run(kStagePrelude), "");
  ASSERT_EQ(Run("function GameApplyControl() calls[#calls + 1] = 'GameApplyControl()' return true end"), "");
  ASSERT_EQ(RunFile(ClientDir() + "/local/common/game_client_config.lua"), "");
  EXPECT_TRUE(Called("GameApplyControl()"));
}

TEST_F(ScriptTest, TheCreatureScriptsSetEveryValueTheCreatureSystemReads) {
  ASSERT_EQ(RunFile(ClientDir() + "/local/common/creature/cre_data.lua"), "");
  const char* const constants[] = {"CON2HP", "WIZ2MP", "MATTR2DMG", "SPR2REG", "STR2PARRYRATE", "DEX2DODGERATE",
                                   "DPS_BASE_RATE", "DPS_SKILL_RATE", "DPS_ITEM_RATE", "DPS_MATTR_RATE",
                                   "HP_BASE_RATE", "HP_ITEM_RATE", "MP_BASE_RATE", "HEAL_RATE",
                                   "ULTRA_HEAL_RATE", "ELEMENT_ARMOR_DRR_MAX"};
  for (const char* name : constants) {
    lua_getglobal(L, name);
    EXPECT_TRUE(lua_isnumber(L, -1)) << name;
    EXPECT_NE(lua_tonumber(L, -1), 0.0) << name;
    lua_pop(L, 1);
  }
  lua_getglobal(L, "PartyOpen");
  EXPECT_TRUE(lua_istable(L, -1));
  lua_pop(L, 1);

  ASSERT_EQ(RunFile(ClientDir() + "/local/common/creature/cre.lua"), "");
  struct Global {
    const char* name;
    int type;
  } const globals[] = {
      {"IllusionEnable", LUA_TBOOLEAN},     {"IllusionUserNeedLev", LUA_TNUMBER},
      {"IllusionStoneTransPerDay", LUA_TNUMBER}, {"IllusionsMaxGainExp", LUA_TNUMBER},
      {"IllusionNpcResId", LUA_TNUMBER},    {"IllusionItemResId", LUA_TNUMBER},
      {"IllusionNeedItemCount", LUA_TNUMBER}, {"IllusionCreMuteSec", LUA_TNUMBER},
      {"IllusionDelSec", LUA_TNUMBER},      {"HonorPointsRate", LUA_TNUMBER},
      {"HonorPointsMaxValue", LUA_TNUMBER}, {"IllusionAreas", LUA_TTABLE},
  };
  for (const Global& g : globals) {
    lua_getglobal(L, g.name);
    EXPECT_EQ(lua_type(L, -1), g.type) << g.name;
    lua_pop(L, 1);
  }
}

}  // namespace
