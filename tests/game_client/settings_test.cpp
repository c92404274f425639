// The client's settings: files in their order, command-line options over
// keys, the defaults, the removed display keys, the clamp of the conversion
// rate, the version tag, bad numbers, an unwritable settings file and the
// language's own pictures in the texture search.
#include <sys/stat.h>

#include <string>

#include "base/core/ev_text_util.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "graph/evg_texture.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "support/graph/call_log_graph_device.h"

namespace {

using clienttest::Put;

class SettingsTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartBase());
    ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
    client = new CGameClient();
  }
  void TearDown() override {
    // The switches and the shared rules' copies are the process's: later
    // suites start from what they were.
    GetClientSwitches() = SClientSwitches();
    g_bHealthyPlay = m_bHealthy;
    g_fNimbusMaxRate = m_fNimbus;
    g_fConvertToBindMoneyRate = m_fBind;
    g_nForbidTradeInterval = m_nBan;
    ClientTest::TearDown();
  }
  const bool m_bHealthy = g_bHealthyPlay;
  const float m_fNimbus = g_fNimbusMaxRate;
  const float m_fBind = g_fConvertToBindMoneyRate;
  const int32_t m_nBan = g_nForbidTradeInterval;
  void Common(const std::string& text) { Put("local/chs/config/client_user_common.ini", text); }
};

// Where the list server's address and port come from.
struct ServerCase {
  const char* what;
  const char* commandLine;
  const char* common;
  const char* config;  // null: no config.ini
  const char* address;
  uint16_t port;
};

const ServerCase kServerCases[] = {
    {"nothing anywhere", "", "[network]\n", nullptr, "", 8888},
    {"the common file", "", "[network]\nServerIp = \"1.1.1.1\"\nServerPort = 7000\n", nullptr, "1.1.1.1", 7000},
    {"config.ini over the common file", "", "[network]\nServerIp = \"1.1.1.1\"\nServerPort = 7000\n",
     "[network]\nServerPort = 7100\n", "1.1.1.1", 7100},
    {"options over both", "ip = 2.2.2.2; port = 9000", "[network]\nServerIp = \"1.1.1.1\"\nServerPort = 7000\n",
     "[network]\nServerIp = \"3.3.3.3\"\n", "2.2.2.2", 9000},
    {"a port option out of range", "port = 70000", "[network]\nServerPort = 7000\n", nullptr, "", 7000},
    {"a port option that is no number", "port = abc", "[network]\n", nullptr, "", 8888},
    {"a port key that is no number", "", "[network]\nServerPort = \"lots\"\n", nullptr, "", 8888},
};

TEST_F(SettingsTest, TheListServerComesFromOptionsThenSettingsThenTheDefault) {
  for (const ServerCase& c : kServerCases) {
    SCOPED_TRACE(c.what);
    GetCommandLineOptions().Parse(c.commandLine);
    Common(c.common);
    std::remove("config.ini");
    if (c.config) Put("config.ini", c.config);
    lines.clear();
    ASSERT_TRUE(client->LoadSettings()) << All();
    EXPECT_EQ(client->GetServerAddress(), c.address);
    EXPECT_EQ(client->GetServerPort(), c.port);
    EXPECT_EQ(client->GetConnectionAddress(), c.address);
    EXPECT_EQ(client->GetConnectionPort(), static_cast<int16_t>(c.port));
  }
}

TEST_F(SettingsTest, BadNumbersLeaveTheirSettingWithOneLineEach) {
  GetCommandLineOptions().Parse("port = 70000");
  Common("[network]\nServerPort = \"lots\"\nskiplogin = \"yes\"\n[Graph]\nW = \"wide\"\nH = 600\n");
  ASSERT_TRUE(client->LoadSettings());
  EXPECT_TRUE(Logged("WARN option port '70000' is not a port number\n")) << All();
  EXPECT_TRUE(Logged("WARN local/chs/config/client_user_common.ini [network] ServerPort = 'lots' is not a number\n"))
      << All();
  EXPECT_TRUE(Logged("WARN local/chs/config/client_user_common.ini [network] skiplogin = 'yes' is not a number\n"));
  EXPECT_EQ(GetClientSwitches().iSkipLogin, 0);
  EXPECT_EQ(client->GetDisplayMode().m_iWidth, 0);
  EXPECT_EQ(client->GetDisplayMode().m_iHeight, 600);
}

TEST_F(SettingsTest, TheServerScriptBudgetComesFromTheScriptSectionWithSaneDefaults) {
  const struct {
    const char* section;
    int32_t steps;
    int32_t memoryKB;
    const char* warning;  // null: none
  } cases[] = {
      {"", 10000000, 16384, nullptr},
      {"[script]\nServerScriptSteps = 5000\nServerScriptMemoryKB = 512\n", 5000, 512, nullptr},
      {"[script]\nServerScriptSteps = 0\n", 10000000, 16384,
       "WARN local/chs/config/client_user_common.ini [script] ServerScriptSteps = 0 is below 1; keeping 10000000\n"},
      {"[script]\nServerScriptMemoryKB = \"lots\"\n", 10000000, 16384,
       "WARN local/chs/config/client_user_common.ini [script] ServerScriptMemoryKB = 'lots' is not a number\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    GetClientSwitches() = SClientSwitches();
    Common(std::string("[network]\n") + c.section);
    lines.clear();
    ASSERT_TRUE(client->LoadSettings()) << All();
    EXPECT_EQ(GetClientSwitches().iServerScriptSteps, c.steps);
    EXPECT_EQ(GetClientSwitches().iServerScriptMemoryKB, c.memoryKB);
    if (c.warning) EXPECT_TRUE(Logged(c.warning)) << All();
    else EXPECT_EQ(Count("WARN"), 0) << All();
  }
}

TEST_F(SettingsTest, GraphKeysOfEitherFileAreGoneAndNotWrittenBack) {
  Common("[Graph]\nScreenWidth = 1024\nTextureQuality = 2\nW = 1280\n");
  Put("config.ini", "[Graph]\nScreenHeight = 768\nShadowQuality = 1\nFullScreen = true\n");
  ASSERT_TRUE(client->LoadSettings());
  for (const char* key : {"ScreenWidth", "ScreenHeight", "ColorDepth", "RefreshRate", "TextureQuality",
                          "EffectQuality", "ShadowQuality"})
    EXPECT_FALSE(client->GetSettings().FindItem("Graph", key)) << key;
  EXPECT_TRUE(client->GetDisplayMode().m_bFullScreen);
  EXPECT_EQ(client->GetDisplayMode().m_iWidth, 1280);
  client->SaveSettings();
  const std::string saved = clienttest::Read("config.ini");
  EXPECT_EQ(saved.find("ScreenWidth"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("ShadowQuality"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W = 1280"), std::string::npos) << saved;
  EXPECT_TRUE(clienttest::Exists("misc/account"));
  EXPECT_TRUE(clienttest::Exists("screenshots"));
}

// The display mode of the settings, as start-up hands it to the device.
struct DisplayCase {
  const char* what;
  const char* graph;
  int32_t slot;    // slot in force afterwards
  int32_t width;   // that slot's width afterwards (-1: never switched)
  int32_t height;
};

const DisplayCase kDisplayCases[] = {
    {"a window", "[Graph]\nW = 800\nH = 600\nColorBits = 32\nRefresh = 60\n", 0, 800, 600},
    {"the full-screen window", "[Graph]\nFullScreen = true\nW = 800\nH = 600\nColorBits = 32\n", 1, 800, 600},
    {"no width keeps the window as made", "[Graph]\nH = 600\n", 0, -1, -1},
    {"a width of 0 keeps it too", "[Graph]\nW = 0\nH = 600\n", 0, -1, -1},
};

TEST_F(SettingsTest, TheDisplayModeOfTheSettingsGoesToTheDevice) {
  CCallLogGraphDevice device;
  client->SetDevice(&device);
  for (const DisplayCase& c : kDisplayCases) {
    SCOPED_TRACE(c.what);
    device.InitDisplaySlot(0, nullptr, true);
    device.InitDisplaySlot(1, nullptr, true);
    device.m_iCurrentSlot = 0;
    Common(c.graph);
    std::remove("config.ini");
    ASSERT_TRUE(client->LoadSettings()) << All();
    EXPECT_EQ(device.m_iCurrentSlot, c.slot);
    EXPECT_EQ(device.GetDisplaySlot(c.slot).width, c.width);
    EXPECT_EQ(device.GetDisplaySlot(c.slot).height, c.height);
    device.ResumeDefaultDisplayMode();
  }
  client->SetDevice(nullptr);
}

TEST_F(SettingsTest, AMissingCommonFileFailsWithItsPath) {
  std::remove("local/chs/config/client_user_common.ini");
  EXPECT_FALSE(client->LoadSettings());
  EXPECT_TRUE(Logged("ERRO local/chs/config/client_user_common.ini FAILED\n")) << All();
}

TEST_F(SettingsTest, TheConversionRateIsClampedBetweenOneAndOneAndAHalf) {
  const struct {
    const char* value;  // null: no key
    float rate;
  } cases[] = {{"0.5", 1.0f}, {"2", 1.5f}, {nullptr, 1.0f}, {"1.25", 1.25f}, {"\"cheap\"", 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "missing");
    GetClientSwitches() = SClientSwitches();
    Put("local/chs/game_special.ini",
        std::string("[game]\n") + (c.value ? std::string("ConvertToBindMoneyRate = ") + c.value + "\n" : ""));
    ASSERT_TRUE(client->LoadVersionAndSpecial());
    EXPECT_FLOAT_EQ(GetClientSwitches().fConvertToBindMoneyRate, c.rate);
  }
}

TEST_F(SettingsTest, SpecialSwitchesKeepTheirValuesWhenTheKeysAreMissing) {
  Put("local/chs/game_special.ini", "[game]\nChatImageNum = 40\nHealthyPlay = true\nname = \"g\"\n");
  ASSERT_TRUE(client->LoadVersionAndSpecial());
  const SClientSwitches& s = GetClientSwitches();
  EXPECT_EQ(s.iChatImageNum, 40);
  EXPECT_TRUE(s.bHealthyPlay);
  EXPECT_TRUE(s.bDeleteCharacter);
  EXPECT_EQ(s.iForbidTradeInterval, 10);
  EXPECT_DOUBLE_EQ(s.dNimbusMaxRate, 1.0);
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_GAME_NAME), "g");
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_RES_VERSION), "0");
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_MAJOR_VERSION), "1");
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_MINOR_VERSION), "2");
}

// The shared rules read their own copies of four switches: the fatigue
// rule, the nimbus cap, the bound-money conversion (and its dialogue) and
// the trade ban.
TEST_F(SettingsTest, TheSpecialSwitchesReachTheSharedGameRules) {
  const bool healthy = g_bHealthyPlay;
  const float rate = g_fConvertToBindMoneyRate, nimbus = g_fNimbusMaxRate;
  const int32_t interval = g_nForbidTradeInterval;
  GetClientSwitches() = SClientSwitches();
  Put("local/chs/game_special.ini",
      "[game]\nHealthyPlay = true\nNimbusMaxRate = 1.75\nConvertToBindMoneyRate = 1.2\nForbidTradeInterval = 25\n");
  ASSERT_TRUE(client->LoadVersionAndSpecial());
  EXPECT_TRUE(g_bHealthyPlay);
  EXPECT_FLOAT_EQ(g_fNimbusMaxRate, 1.75f);
  EXPECT_FLOAT_EQ(g_fConvertToBindMoneyRate, 1.2f);
  EXPECT_EQ(g_nForbidTradeInterval, 25);
  CGameCreature creature;
  creature.GetData().m_money = 1000;
  EXPECT_EQ(creature.ConvertMoney(400, 1), 480);
  EXPECT_EQ(creature.GetMoney(MONEY_KIND_BOUND), 480u);
  // Keys that are missing leave the rules at the settings' defaults.
  GetClientSwitches() = SClientSwitches();
  Put("local/chs/game_special.ini", "[game]\n");
  ASSERT_TRUE(client->LoadVersionAndSpecial());
  EXPECT_FALSE(g_bHealthyPlay);
  EXPECT_FLOAT_EQ(g_fNimbusMaxRate, 1.0f);
  EXPECT_FLOAT_EQ(g_fConvertToBindMoneyRate, 1.0f);
  EXPECT_EQ(g_nForbidTradeInterval, 10);
  g_bHealthyPlay = healthy;
  g_fConvertToBindMoneyRate = rate;
  g_fNimbusMaxRate = nimbus;
  g_nForbidTradeInterval = interval;
}

TEST_F(SettingsTest, TheVersionTagKeepsTheLineBreakOfItsFirstLine) {
  Put("version.tag", "2010.12.16\nsecond line\n");
  Put("local/common/config/res_version.txt", "[res_version]\nVersion = \"77\"\n");
  ASSERT_TRUE(client->LoadVersionAndSpecial());
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_VERSION_TAG), "2010.12.16\n");
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_RES_VERSION), "77");
}

TEST_F(SettingsTest, AMissingSpecialFileFailsStartUp) {
  std::remove("local/chs/game_special.ini");
  EXPECT_FALSE(client->LoadVersionAndSpecial());
  EXPECT_TRUE(Logged("ERRO Can not find the game special file.\r\n")) << All();
}

TEST_F(SettingsTest, AnUnwritableSettingsFileIsALineNotACrash) {
  ASSERT_TRUE(client->LoadSettings());
  mkdir("config.ini", 0755);
  client->SaveSettings();
  EXPECT_TRUE(Logged("WARN save config.ini FAILED\n")) << All();
}

// A client made by the graph engine and started as the program starts it,
// with the language's own pictures beside the common ones.
class SettingsDeviceTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Put("client_engine.ini", clienttest::EngineIni(true));
    Put("local/chs/texture/lan_pic.tga", std::string(18, '\0'));
    Put("texture/common_pic.tga", std::string(18, '\0'));
    ASSERT_TRUE(StartBase()) << evBaseError;
    ev_graph::EvGraph* graph = GetGraphEngine();
    ASSERT_NE(graph, nullptr);
    CGameClient* made = static_cast<CGameClient*>(graph->GetFramework());
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetDevice(), nullptr);
    textures = made->GetDevice()->GetTextureManager();
    ASSERT_NE(textures, nullptr);
    textures->AddSearchPath("texture");
    SetGameClient(made);
    ASSERT_TRUE(made->DoInit()) << All();
    m_client = made;
  }
  void TearDown() override {
    if (m_client) m_client->Shutdown();
    m_client = nullptr;
    ClientTest::TearDown();
  }
  CGameClient* m_client = nullptr;
  ev_graph::EvgTextureImp* textures = nullptr;
};

TEST_F(SettingsDeviceTest, PicturesOfTheLanguageFolderAreFoundByTheTextureSearch) {
  EXPECT_EQ(m_client->GetLocalTexturePath(), "local/chs/texture");
  const char* found = textures->FindFile("lan_pic");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "local/chs/texture/lan_pic.tga");
  // The common folder still answers for its own pictures, first in line.
  const char* common = textures->FindFile("common_pic");
  ASSERT_NE(common, nullptr);
  EXPECT_STREQ(common, "texture/common_pic.tga");
}

TEST_F(SettingsTest, UserSettingsAreSavedToTheirPathWithTheFoldersMade) {
  ASSERT_TRUE(client->LoadSettings());
  client->GetUserSettings().LoadString("[ui]\nscale = 2\n");
  client->SetSessionText(CGameClient::SESSION_USER_SETTINGS_PATH, "misc/account/acc/srv/role/client_user.ini");
  client->OnConfigChange("any");
  EXPECT_NE(clienttest::Read("misc/account/acc/srv/role/client_user.ini").find("scale = 2"), std::string::npos);
  EXPECT_TRUE(clienttest::Exists("config.ini"));
}

}  // namespace
