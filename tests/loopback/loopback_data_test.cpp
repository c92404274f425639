// The server's data file, the client data it reads, the scenario switches
// and the message tables keyed by direction.
#include "support/loopback/loopback_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/data/ev_dict.h"
#include "loopback_test_support.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_server.h"

namespace {

class DataTest : public nettest::NetLogTest {};

TEST_F(DataTest, FixtureFileGivesAccountsRolesAndWorldsInGbk) {
  LoopbackData data;
  ASSERT_TRUE(data.LoadFile((lbtest::FixtureDir() + "/accounts.txt").c_str()));
  ASSERT_EQ(data.GetWorlds().size(), 2u);
  EXPECT_EQ(data.GetWorlds()[0].name, "环回一区");  // GBK, as this literal is
  EXPECT_EQ(data.GetWorlds()[0].key, 7u);
  EXPECT_TRUE(data.GetWorlds()[0].flag);
  LoopbackAccount* tester = data.FindAccount("tester");
  ASSERT_NE(tester, nullptr);
  EXPECT_TRUE(tester->CheckSecret(lbtest::Md5Hex("secret")));
  EXPECT_FALSE(tester->CheckSecret("secret"));
  ASSERT_EQ(tester->roles.size(), 2u);
  EXPECT_EQ(tester->roles[0].name, "剑客");
  EXPECT_EQ(data.FindRoleByName("Guard")->dbid, 2001);
  EXPECT_EQ(data.NextRoleId(), 2002);
  LoopbackAccount* token = data.FindAccount("platform");
  ASSERT_NE(token, nullptr);
  EXPECT_TRUE(token->CheckSecret("tok-123"));
  EXPECT_FALSE(token->CheckSecret(lbtest::Md5Hex("tok-123")));
  EXPECT_EQ(data.FindAccount("temp")->tempSeconds, 7199u);
  EXPECT_EQ(data.FindAccount("locked")->forbiddenFactions, 1);
}

TEST_F(DataTest, RoleDictionaryHasTheKeysAndKindsTheSelectionStageReads) {
  LoopbackRole role;
  role.dbid = 0x123456789LL;
  role.name = "n";
  role.appearance = LoopbackRole::Appearance(3, 1, 1);
  EXPECT_EQ(role.appearance, 75);
  ev_base::EvDict dict;
  role.ToDict(dict);
  EXPECT_EQ(dict.GetCount(), 9);
  EXPECT_EQ(dict.Find("dbid")->m_iType, ev_base::EVDICT_INT64);
  EXPECT_EQ(dict.Find("dbid")->m_data.i64, 0x123456789LL);
  EXPECT_EQ(dict.Find("name")->m_iType, ev_base::EVDICT_STRING);
  for (const char* key : {"faction", "party", "level", "appearance", "locked", "lockedtime", "changename"})
    EXPECT_EQ(dict.Find(key)->m_iType, ev_base::EVDICT_INT) << key;
}

TEST_F(DataTest, BadDataLinesFailTheLoadWithTheirLineNumber) {
  const std::string md5 = lbtest::Md5Hex("x");
  struct Case {
    std::string text;
    int line;
  } cases[] = {
      {"account a typed " + md5 + "\naccount a typed " + md5 + "\n", 2},  // twice
      {"account a typed 1234\n", 1},                                        // not a digest
      {"account a typed " + lbtest::Md5Hex("x").substr(0, 31) + "G\n", 1},
      {"account a plain " + md5 + "\n", 1},
      {"account a typed " + md5 + " pinbytes=1,2\n", 1},
      {"account a typed " + md5 + " pinbytes=1,2,300\n", 1},
      {"account a typed " + md5 + " forbid=4\n", 1},
      {"account a typed " + md5 + " colour=red\n", 1},
      {"role a dbid=1 name=x\n", 1},                                        // no such account
      {"account a typed " + md5 + "\nrole a name=x\n", 2},                  // no id
      {"account a typed " + md5 + "\nrole a dbid=1\n", 2},                  // no name
      {"account a typed " + md5 + "\nrole a dbid=1 name=x faction=2\n", 2},
      {"account a typed " + md5 + "\nrole a dbid=1 name=x party=6\n", 2},
      {"account a typed " + md5 + "\nrole a dbid=1 name=x appearance=5\n", 2},  // head 5
      {"account a typed " + md5 + "\nrole a dbid=1 name=x\nrole a dbid=1 name=y\n", 3},
      {"account a typed " + md5 + "\nrole a dbid=1 name=x\nrole a dbid=2 name=x\n", 3},
      {"account a typed " + md5 + "\nrole a dbid=1 name=" + std::string(32, 'n') + "\n", 2},
      {"world name=w\n", 1},                                               // no key
      {"world key=0 name=w\n", 1},
      {"world key=1 name=w c=256\n", 1},
      {"\n# comment\nsomething else\n", 3},
      {"account a typed " + md5 + "\nrole a dbid=1 name=\xff\xfe\n", 2},  // not UTF-8
  };
  for (const Case& c : cases) {
    LoopbackData data;
    m_lines.clear();
    EXPECT_FALSE(data.LoadText(c.text, "data")) << c.text;
    std::string expected = "loopback: data file 'data' line " + std::to_string(c.line) +
                           " is not a valid account, role or world\n";
    EXPECT_TRUE(HasLine(expected)) << c.text << AllLines();
    EXPECT_TRUE(data.GetAccounts().empty());
  }
  // Seven roles exceed what one account may hold.
  std::string text = "account a typed " + md5 + "\n";
  for (int i = 1; i <= 7; ++i) text += "role a dbid=" + std::to_string(i) + " name=r" + std::to_string(i) + "\n";
  LoopbackData data;
  EXPECT_FALSE(data.LoadText(text, "data"));
  EXPECT_TRUE(HasLine("loopback: data file 'data' line 8 is not a valid account, role or world\n"));
}

TEST_F(DataTest, WithoutWorldsOneDefaultWorldIsListed) {
  LoopbackData data;
  ASSERT_TRUE(data.LoadText("# nothing\n", "data"));
  ASSERT_EQ(data.GetWorlds().size(), 1u);
  EXPECT_EQ(data.GetWorlds()[0].key, 1u);
  EXPECT_NE(data.FindWorld(1), nullptr);
  EXPECT_EQ(data.FindWorld(2), nullptr);
}

TEST_F(DataTest, ClientDataComesFromTheLanguageAndCommonDirectories) {
  LoopbackClientData client;
  ASSERT_TRUE(client.Load(lbtest::FixtureDir() + "/client")) << AllLines();
  EXPECT_EQ(client.GetSystems(), (std::vector<std::string>{"loginsession", "item", "skill", "dungeon"}));
  EXPECT_EQ(client.FindSystemId("skill"), 3);
  EXPECT_EQ(client.FindSystemId("Skill"), 0);
  EXPECT_STREQ(client.GetSystemName(1), "loginsession");
  EXPECT_EQ(client.GetSystemName(5), nullptr);
  EXPECT_EQ(client.GetSystemName(0), nullptr);
  struct Case {
    int party, sex;
    bool creatable, actor;
  } cases[] = {
      {0, 0, true, true},  {0, 1, true, true},   {1, 0, false, false}, {1, 1, true, true},
      {2, 0, false, false}, {2, 1, true, true},  {3, 0, true, false},  {5, 1, false, false},
      {6, 0, false, false}, {-1, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client.IsCreatable(c.party, c.sex), c.creatable) << c.party << "/" << c.sex;
    EXPECT_EQ(client.HasActor(c.party, c.sex), c.actor) << c.party << "/" << c.sex;
  }
}

TEST_F(DataTest, SkillRowsGiveTheStagesTheirTimesAndTheDamageOfAUse) {
  const std::string dir = std::string(EV_TEST_BINARY_DIR) + "/loopback_skill_rows";
  std::filesystem::create_directories(dir + "/skill");
  std::ofstream(dir + "/skill/skills.csv") << "ID,ReleaseType,PreTime,LoadingTime,Benefit,DamageMinMax\n"
                                              "21,2,2000,,1,\n"
                                              "20,2,1500,,0,40;60\n"
                                              "30,3,,Lv*100,0,\n"
                                              "0,1,,,0,\n";
  LoopbackClientData client;
  client.Load(dir);  // no game systems there: false, the skills all the same
  const LoopbackSkillRow* heal = client.FindSkill(21);
  ASSERT_NE(heal, nullptr) << AllLines();
  EXPECT_EQ(heal->releaseType, 2);
  EXPECT_EQ(heal->preTimeMs, 2000);
  EXPECT_EQ(heal->benefit, 1);
  ASSERT_NE(client.FindSkill(20), nullptr);
  EXPECT_EQ(client.FindSkill(20)->damage, 40) << "the first of the pair";
  ASSERT_NE(client.FindSkill(30), nullptr);
  EXPECT_EQ(client.FindSkill(30)->loadingTimeMs, 0) << "an expression the server does not run";
  EXPECT_EQ(client.FindSkill(0), nullptr) << "no id, no row";
  EXPECT_EQ(client.FindSkill(99), nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(DataTest, MissingClientFilesAreLoggedAndLeaveTheirPartEmpty) {
  LoopbackClientData client;
  client.SetCreatable(0, 0, true);
  EXPECT_FALSE(client.Load(std::string(EV_TEST_BINARY_DIR) + "/no_client_here"));
  EXPECT_TRUE(client.GetSystems().empty());
  EXPECT_FALSE(client.IsCreatable(0, 0));
  EXPECT_FALSE(client.HasActor(0, 0));
  int lines = 0;
  for (const std::string& l : m_lines) lines += l.find("loopback: ") == 0;
  EXPECT_EQ(lines, 3) << AllLines();
}

TEST_F(DataTest, ScenarioSwitchesTakeTheirValuesAndRefuseTheRest) {
  LoopbackScenario s;
  const char* good[] = {"pin=2", "security=1", "queue=4", "queuestep=10", "refuse=14", "refusedate=99",
                        "temp=5", "maintenance=3", "silentlist=1", "closereason=bye", "refusetext=why"};
  for (const char* option : good) EXPECT_TRUE(s.Set(option)) << option;
  EXPECT_EQ(s.pinKind, 2);
  EXPECT_TRUE(s.securityPassword);
  EXPECT_EQ(s.queue, 4);
  EXPECT_EQ(s.queueStepMs, 10u);
  EXPECT_EQ(s.refuseCode, 14);
  EXPECT_EQ(s.refuseDate, 99u);
  EXPECT_EQ(s.tempSeconds, 5u);
  EXPECT_EQ(s.maintenance, 3);
  EXPECT_TRUE(s.silentList);
  EXPECT_EQ(s.closeReason, "bye");
  EXPECT_EQ(s.refuseText, "why");
  const char* bad[] = {"pin=3", "pin=", "pin", "queue=-1", "refuse=256", "silentlist=2", "unknown=1",
                       "temp=abc", "maintenance=1x"};
  for (const char* option : bad) EXPECT_FALSE(s.Set(option)) << option;
  EXPECT_EQ(s.pinKind, 2);
}

TEST_F(DataTest, MessageNamesDependOnTheDirection) {
  struct Case {
    int id;
    const char* fromClient;
    const char* fromServer;
  } cases[] = {
      {5001, "c2a_login", "a2c_login_ret"},
      {5002, "c2a_pin", "a2c_game_server_list"},
      {5004, "c2a_select_world", "a2c_redir"},
      {1102, "c2s_login", "s2c_list_char"},
      {1103, "c2s_enter_game", "s2c_enter_game"},
      {1116, "c2s_event", "s2c_ghttp"},
      {1117, "c2s_sys_event", "s2c_shortcut"},
      {1119, "c2s_ghttp", "s2c_action_begin"},
      {1120, "c2s_shortcut", "s2c_bulletin"},
      {1122, "c2s_observe", "s2c_update_team"},
      {1123, "c2s_observe_stop", "s2c_client_run_script"},
      {1124, "c2s_security_pwd", "s2c_client_run_scriptfile"},
      {5005, nullptr, "a2c_login_start"},
      {1113, nullptr, "s2c_event"},
      {1104, "c2s_create_char", nullptr},
      {4242, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const char* client = LoopbackMessageName(LOOPBACK_FROM_CLIENT, c.id);
    const char* server = LoopbackMessageName(LOOPBACK_FROM_SERVER, c.id);
    EXPECT_STREQ(client, c.fromClient) << c.id;
    EXPECT_STREQ(server, c.fromServer) << c.id;
  }
}

}  // namespace
