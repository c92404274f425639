// The sample client's data through the shell's own start-up: the game
// systems it names, the message tables, the creature tables and scripts,
// the settings and special switches all load without an error line; a
// broken copy stops start-up with its line and never crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "client_data_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_npc/gs_creature_clt.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/gs_creature.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "ui/ui_layer_create_character.h"
#include "ui/ui_main.h"

namespace {

using datatest::ErrorLines;

// Rewrites a copied file with every line the filter keeps.
void KeepLines(const std::string& path, bool (*keep)(const std::string&)) {
  std::ifstream in(path);
  std::string text, line;
  while (std::getline(in, line))
    if (keep(line)) text += line + "\n";
  in.close();
  clienttest::Put(path, text);
}

class ClientDataStartupTest : public datatest::ClientDataTest {
 protected:
  void SetUp() override {
    ClientDataTest::SetUp();
    CopySampleClient();
  }

  // Every line at error priority, one per row, for the failure message.
  std::string Errors() const {
    std::string s;
    for (const std::string& line : ErrorLines(lines)) s += line;
    return s;
  }

};

TEST_F(ClientDataStartupTest, TheSampleClientStartsWithoutAnErrorLine) {
  ASSERT_TRUE(StartClient()) << All();
  EXPECT_TRUE(ErrorLines(lines).empty()) << Errors();
}

// The sample client lists and starts every game system of the client, with
// "scene" last (it exits last); "bulletin" has no class of its own.
TEST_F(ClientDataStartupTest, EveryGameSystemOfTheClientIsListedAndStarts) {
  ASSERT_TRUE(StartClient()) << All();
  CGameSystemMgr* systems = CGameSystemMgr::GetCurrent();
  ASSERT_NE(systems, nullptr);
  const char* const names[] = {"loginsession", "creature", "item",    "skill",    "sync",     "chat",    "npc",
                               "pet",          "task",     "team",    "drop",     "mail",     "friend",  "teambuild",
                               "scene",        "ectype",   "dungeon", "order",    "calendar", "achieve", "business",
                               "auction",      "bank",     "stall",   "battle",   "misc",     "guild",   "war",
                               "murder",       "rank",     "school",  "antirobot", "insult",  "worldevent"};
  for (const char* name : names) EXPECT_NE(systems->FindByName(name), nullptr) << name;
  EXPECT_EQ(systems->GetSystems().size(), sizeof names / sizeof names[0]);
  ASSERT_FALSE(systems->GetSystems().empty());
  EXPECT_EQ(systems->GetSystems().back()->GetSystemName(), "scene");
  EXPECT_EQ(systems->FindByName("bulletin"), nullptr);
}

TEST_F(ClientDataStartupTest, TheLoginSessionIsTheFirstGameSystemAndTheCreatureSystemFollows) {
  ASSERT_TRUE(StartClient()) << All();
  CGameSystemMgr* systems = CGameSystemMgr::GetCurrent();
  ASSERT_NE(systems, nullptr);
  CGameSystemImp* login = systems->FindByName("loginsession");
  CGameSystemImp* creature = systems->FindByName("creature");
  ASSERT_NE(login, nullptr);
  ASSERT_NE(creature, nullptr);
  EXPECT_STREQ(login->GetClassType()->GetName(), "CGsLoginSessionClt");
  EXPECT_STREQ(creature->GetClassType()->GetName(), "CGsCreatureClt");
  EXPECT_EQ(GetGsCreatureClt(), creature);
  // Ids follow the order of the section: the login session is numbered first.
  EXPECT_EQ(creature->GetSystemId(), login->GetSystemId() + 1);
  EXPECT_EQ(systems->FindById(login->GetSystemId()), login);
}

TEST_F(ClientDataStartupTest, TheThreeLoginScreensBindTheSampleLayoutsWithoutAMissingWidget) {
  ASSERT_TRUE(StartClient()) << All();
  ASSERT_NE(g_pUiMain, nullptr);
  for (int slot : {UiMain::LAYER_LOGIN, UiMain::LAYER_SELECT, UiMain::LAYER_CREATE})
    EXPECT_NE(g_pUiMain->GetLayer(slot), nullptr) << slot;
  EXPECT_NE(dynamic_cast<UiLayerCreateCharacter*>(g_pUiMain->GetLayer(UiMain::LAYER_CREATE)), nullptr);
  EXPECT_EQ(All().find("Can't find widget"), std::string::npos) << All();
}

// Every key the login road shows has a text; a missing one would show empty.
TEST_F(ClientDataStartupTest, EveryMessageTheLoginScreensShowHasAText) {
  ASSERT_TRUE(StartClient()) << All();
  const char* const keys[] = {
      // login screen
      "company_name", "sys_gonggao", "msg_Accord_Title_Text1", "msg_Accord_Title_Text2",
      "login_name_or_pass_error", "login_connecting", "login_connect_failed", "login_connect_successful",
      "server_disconnect", "msg_login1", "msg_login2", "msg_login3", "msg_login4", "msg_login9",
      "msg_login10", "msg_login14", "msg_login15", "msg_login20", "msg_login21", "msg_login25",
      "msg_login26", "msg_thirdparty_token_timeout",
      // selection screen and PIN pad
      "login_geting_rolelist", "msg_login8", "msg_login13", "msg_day", "msg_hour", "msg_minute",
      "msg_level", "msg_delete_char1", "server_list_msg1", "server_list_msg2", "server_list_msg3",
      "server_list_msg4", "server_list_msg6", "server_list_msg7", "server_list_msg8", "server_list_msg9",
      "server_list_msg_hide", "pin_msg1", "pin_msg2", "font_title", "font_s_17",
      // creation screen
      "MSG_SELECT_FACTION", "MSG_CREATE_ROLE", "msg_faction_desc_xian", "msg_faction_desc_mo",
      "msg_login7", "msg_create_role_err_faction", "msg_faction_xian_forbidden",
      "msg_faction_mo_forbidden", "msg_login_faction_locked", "msg_login5", "msg_login11", "msg_login6",
      "msg_info_create_role", "xlIndex", "xjIndex", "tyIndex", "mtIndex", "zyIndex", "szrIndex",
      "party_xl", "party_xj", "party_ty", "party_mt", "party_zy", "party_szr", "fac_xian", "fac_mo",
      "gender_man", "gender_women", "msg_name_can_contain", "msg_name_digit", "msg_name_letter",
      "msg_name_mulbytes",
      // the shell's own
      "msg_exit_game", "msg_exit_game_err1", "msg_snapshot_success"};
  for (const char* key : keys) EXPECT_STRNE(LanFind(key), "") << key;
  // The UI texts of the layouts are there under the "ui" category as well.
  EXPECT_STRNE(LanFind("ui_UI_LOGIN_OK"), "");
  EXPECT_STREQ(LanFind("UI_LOGIN_OK"), "");
}

// The key-setting window shows each line's description beside its keys and
// its own prompts: every "$key" of the default bindings and every window
// message reads from the message tables without a category prefix.
TEST_F(ClientDataStartupTest, EveryKeySettingLineAndPromptHasAText) {
  ASSERT_TRUE(StartClient()) << All();
  std::ifstream in(datatest::ClientDir() + "/packed/misc/default_key_setting.dat");
  ASSERT_TRUE(in.good());
  std::string line;
  int described = 0;
  while (std::getline(in, line)) {
    const size_t dollar = line.find('$');
    if (dollar == std::string::npos) continue;
    const size_t end = line.find_first_of(" \t\r", dollar);
    const std::string key = line.substr(dollar + 1, end == std::string::npos ? std::string::npos : end - dollar - 1);
    EXPECT_STRNE(LanFind(key.c_str()), "") << key;
    ++described;
  }
  EXPECT_GT(described, 15) << "the bar keys are listed too";
  for (const char* key : {"key_setting_prompt", "key_setting_unset1", "key_setting_unset2", "key_setting_successful"})
    EXPECT_STRNE(LanFind(key), "") << key;
}

// Each help topic has its own text below its title: no two topics share a
// body, and every body has more than one line.
TEST_F(ClientDataStartupTest, EveryHelpTopicHasItsOwnText) {
  const std::string folder = datatest::ClientDir() + "/local/common/help/";
  std::ifstream in(folder + "help.csv.u8");
  ASSERT_TRUE(in.good());
  std::string row;
  std::getline(in, row);  // the title row
  std::vector<std::string> bodies;
  while (std::getline(in, row)) {
    const size_t comma = row.find(',');
    ASSERT_NE(comma, std::string::npos) << row;
    const std::string file = row.substr(comma + 1, row.find(',', comma + 1) - comma - 1);
    const std::string text = datatest::ReadAll(folder + file + ".u8");
    ASSERT_FALSE(text.empty()) << file;
    // The first line is the title; the body is what follows it.
    const size_t body = text.find("</Line>");
    ASSERT_NE(body, std::string::npos) << file;
    size_t lines = 0;
    for (size_t at = text.find("<Line>", body); at != std::string::npos; at = text.find("<Line>", at + 1)) ++lines;
    EXPECT_GE(lines, 2u) << file;
    for (const std::string& other : bodies) EXPECT_NE(other, text.substr(body)) << file;
    bodies.push_back(text.substr(body));
  }
  EXPECT_EQ(bodies.size(), 13u);
}

TEST_F(ClientDataStartupTest, TheCreatureTablesHoldTheTwelveClassesEveryPoseAndTheFourAiCommands) {
  ASSERT_TRUE(StartClient()) << All();
  for (int party = 0; party < MAX_PARTY; ++party)
    for (int sex = 0; sex < MAX_SEX; ++sex) {
      SActor* actor = GetActorRes(static_cast<int8_t>(party), static_cast<int8_t>(sex));
      ASSERT_NE(actor, nullptr) << party << "," << sex;
      EXPECT_EQ(actor->id, party * 2 + sex + 1);
      EXPECT_EQ(actor->party, party);
      SModel* model = GetModelRes(actor->modelId);
      ASSERT_NE(model, nullptr) << actor->modelId;
      EXPECT_FALSE(model->act.empty());
      // The class name went through the message tables: text, no marker.
      EXPECT_FALSE(actor->careerName.empty());
      EXPECT_EQ(actor->careerName.find("$L:"), std::string::npos) << actor->careerName;
    }
  for (int pose = 1; pose <= POSE_ID_MAX; ++pose) {
    SPoseInfo* info = GetPoseInfoRes(pose);
    ASSERT_NE(info, nullptr) << pose;
    EXPECT_EQ(info->ePoseID, pose);
    EXPECT_EQ(FindPoseInfoByName(info->pszName), info) << info->name << " is not the first of its name";
  }
  for (int command = 1; command <= 4; ++command) EXPECT_NE(GetAiPriorityRes(command), nullptr) << command;
  EXPECT_NE(GetExpRes(1), nullptr);
  EXPECT_NE(GetUserTitleRes(1), nullptr);
}

TEST_F(ClientDataStartupTest, TheCreatureConstantsDivideByNonZeroValuesAndOpenEveryParty) {
  ASSERT_TRUE(StartClient()) << All();
  const SCreDataConst& k = g_creDataConst;
  for (int32_t divisor : {k.MATTR2DMG, k.SPR2REG, k.STR2PARRYRATE, k.DEX2DODGERATE}) EXPECT_GT(divisor, 0);
  EXPECT_GT(k.CON2HP, 0);
  EXPECT_GT(k.WIZ2MP, 0);
  for (double rate : {k.DPS_BASE_RATE, k.DPS_SKILL_RATE, k.DPS_ITEM_RATE, k.DPS_MATTR_RATE, k.HP_BASE_RATE,
                      k.HP_ITEM_RATE, k.MP_BASE_RATE, k.HEAL_RATE, k.ULTRA_HEAL_RATE, k.ELEMENT_ARMOR_DRR_MAX})
    EXPECT_GT(rate, 0.0);
  for (int party = 0; party < MAX_PARTY; ++party) EXPECT_TRUE(CreData_IsPartyOpen(party)) << party;
}

TEST_F(ClientDataStartupTest, TheSettingsPointAtTheLocalServerAndTheSpecialSwitchesAreRead) {
  ASSERT_TRUE(StartClient()) << All();
  ev_base::EvIni& settings = client->GetSettings();
  EXPECT_STREQ(settings.GetString("network", "ServerIp"), "127.0.0.1");
  int port = 0;
  EXPECT_TRUE(settings.GetInt("network", "ServerPort", port));
  EXPECT_GT(port, 0);
  EXPECT_LT(port, 65536);
  ev_base::EvIni& special = client->GetSpecialSettings();
  for (const char* key : {"name", "LoadingImg", "IsPlatformOpen", "DeleteCharacter", "RegAccUrl", "ShowAccord",
                          "ChatImageNum", "HealthyPlay", "NimbusMaxRate", "ConvertToBindMoneyRate",
                          "ForbidTradeInterval"})
    EXPECT_TRUE(special.FindItem("game", key)) << key;
  EXPECT_STREQ(special.GetString("game", "LoadingImg"), "login_loading");
  bool platform = true;
  EXPECT_TRUE(special.GetBool("game", "IsPlatformOpen", platform));
  EXPECT_FALSE(platform);
  EXPECT_TRUE(GetClientSwitches().bDeleteCharacter);
  const char* const parties[] = {"xiuluo", "xingjun", "tianyin", "motong", "zhaoyue", "sazhenren"};
  for (const char* party : parties)
    for (const char* sex : {"_nan", "_nv"}) {
      const std::string key = std::string(party) + sex;
      int allowed = 0;
      EXPECT_TRUE(special.GetInt("create_party", key.c_str(), allowed)) << key;
      EXPECT_NE(allowed, 0) << key;
    }
  // The per-role settings every role starts from.
  ev_base::EvIni user;
  EXPECT_TRUE(user.LoadFile((GetLanguageDir() + "config/client_user.ini").c_str()));
  EXPECT_NE(user.FindSection("interface.basic.display"), nullptr);
  // The camera's view keys are there, so that the camera writes them back.
  for (const char* key : {"RotateZ", "RotateX", "Distance"}) EXPECT_TRUE(user.FindItem("camera", key)) << key;
}

// ---- broken copies ----------------------------------------------------------------

struct BrokenCase {
  const char* what;
  void (*breakIt)();
  const char* line;  // the line start-up stops with, priority first
};

const BrokenCase kBroken[] = {
    {"actors.csv without its title row",
     [] {
       KeepLines("local/common/creature/actors.csv",
                                        [](const std::string& l) { return l.compare(0, 3, "ID,") != 0; });
     },
     "ERRO 初始化 [Actor] 表格出错\n"},
    {"models.csv without its title row",
     [] {
       KeepLines("local/common/creature/models.csv",
                                        [](const std::string& l) { return l.compare(0, 3, "ID,") != 0; });
     },
     "ERRO 初始化 [模型] 表格出错\n"},
    {"pose_info.csv without pose 37",
     [] {
       KeepLines("local/common/creature/pose_info.csv",
                                        [](const std::string& l) { return l.compare(0, 3, "37,") != 0; });
     },
     "ERRO pose_info.csv: pose 37 missing (s_pPoseInfo[i] != NULL)\n"},
    {"a message table without its title row",
     [] {
       KeepLines("local/chs/language/message.csv",
                                        [](const std::string& l) { return l.compare(0, 6, "STRID,") != 0; });
     },
     "ERRO Res Table 'local/chs/language/message.csv': No 'STRID' title line.\n"},
    {"no game_special.ini", [] { std::filesystem::remove("local/chs/game_special.ini"); },
     "ERRO Can not find the game special file.\r\n"},
    {"no cre.lua", [] { std::filesystem::remove("local/common/creature/cre.lua"); },
     "ERRO [CGsCreature::Init] Load cre.lua ERROR!\n"},
    {"no skills.csv", [] { std::filesystem::remove("local/common/skill/skills.csv"); },
     "ERRO 初始化 Common [Skill] 表格出错\n"},
    {"no skills_desc.csv", [] { std::filesystem::remove("local/chs/language/skills_desc.csv"); },
     "ERRO 初始化 Common [Skill] 语言出错\n"},
    {"no buffs.csv", [] { std::filesystem::remove("local/common/skill/buffs.csv"); },
     "ERRO 初始化 Common [Buff] 表格出错\n"},
    {"no buffs_desc.csv", [] { std::filesystem::remove("local/chs/language/buffs_desc.csv"); },
     "ERRO 初始化 Common [Buff] 语言出错\n"},
    {"no skill_config.lua", [] { std::filesystem::remove("local/common/skill/skill_config.lua"); },
     "ERRO CGsSkill init error: cannot run "},
    {"no task.csv", [] { std::filesystem::remove("local/common/task/task.csv"); },
     "ERRO 初始化 [task] 表格出错\n"},
    {"no task_desc.csv", [] { std::filesystem::remove("local/chs/language/task_desc.csv"); },
     "ERRO 初始化 [task_desc] 语言表格出错\n"},
};

TEST_F(ClientDataStartupTest, ABrokenCopyStopsStartUpWithItsLine) {
  for (const BrokenCase& c : kBroken) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.breakIt();
    EXPECT_FALSE(StartClient());
    bool found = false;
    for (const std::string& l : lines) found |= l.rfind(c.line, 0) == 0;
    EXPECT_TRUE(found) << All();
  }
}

TEST_F(ClientDataStartupTest, TalentVersionZeroStopsStartUp) {
  std::ofstream("local/common/skill/skill_config.lua") << "TalentVersion = 0\n";
  EXPECT_FALSE(StartClient());
  EXPECT_TRUE(Logged("INFO Game System [skill] Init Failed\n")) << All();
}

TEST_F(ClientDataStartupTest, TheSampleSkillsAndBuffsLoadWithTheirTalentAndPresentation) {
  ASSERT_TRUE(StartClient()) << All();
  CGsSkill* skills = GetGsSkill();
  ASSERT_NE(skills, nullptr);
  EXPECT_STREQ(skills->GetClassType()->GetName(), "CGsSkillClt");
  for (int32_t id : {1, 18, 20, 21, 50}) {
    const CSkillClass* s = skills->GetSkillClass(id);
    ASSERT_NE(s, nullptr) << id;
    EXPECT_FALSE(s->Name.empty()) << id;
    EXPECT_FALSE(s->Release.PresentParams.empty()) << id;
  }
  EXPECT_TRUE(skills->GetSkillClass(20)->Release.HasPreAction);
  EXPECT_NE(skills->GetSkillClass(20)->Release.PreTime, nullptr);
  EXPECT_EQ(skills->GetSkillClass(21)->Release.Benefit, 1);
  EXPECT_TRUE(skills->GetSkillClass(50)->IsTalent);
  EXPECT_EQ(skills->GetSkillClass(18)->EnhancingTalents,
            (std::vector<CSkillClass*>{skills->GetSkillClass(50)}));
  ASSERT_NE(skills->GetBuffClass(5), nullptr);
  EXPECT_EQ(skills->GetBuffClass(5)->m_Type, CBuffClass::BUFF_TYPE_RIDER);
  ASSERT_NE(skills->GetBuffClass(7), nullptr);
  EXPECT_FALSE(skills->GetBuffClass(7)->Name.empty());
  EXPECT_EQ(g_talentVersion, 1);
  EXPECT_FALSE(GetTalentCategoryName(1).empty());
}

}  // namespace
