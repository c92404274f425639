#include "cre_test_support.h"

namespace {

class CreTablesTest : public cretest::CreTest {
 protected:
  // A model table of the title line and the given rows.
  bool LoadModels(const std::string& rows) {
    CGameResTableModel table;
    const std::string text =
        "ID,weapon1PathNum,weapon1PathLinks,modelScale,moveSpeed,hitPoint,dotHitPoint\n" + rows;
    return table.LoadFromMemory("models.csv", text.data(), static_cast<int>(text.size()), false,
                                nullptr, nullptr);
  }
};

TEST_F(CreTablesTest, AllTablesLoadFromTheFixturesAndAnswerTheirLookUps) {
  LoadAll();
  ASSERT_NE(GetModelRes(1), nullptr);
  EXPECT_FLOAT_EQ(GetModelRes(1)->modelRadius, 25.0f);
  EXPECT_EQ(GetModelRes(1)->vanishType, 4);
  EXPECT_EQ(GetModelRes(1)->dotHitPoint, "chest");  // empty cell copies hitPoint
  EXPECT_EQ(GetModelRes(2)->dotHitPoint, "dot");
  EXPECT_EQ(GetModelRes(2)->weapon1PathLinks, (std::vector<std::string>{"l_hand", "r_hand"}));
  EXPECT_EQ(GetModelRes(99), nullptr);
  ASSERT_NE(GetExpRes(2), nullptr);
  EXPECT_EQ(GetExpRes(2)->exp, 200);
  EXPECT_EQ(GetExpRes(2)->con[5], 50);
  EXPECT_EQ(GetExpRes(2)->con[6], 0);
  EXPECT_EQ(GetAiPriorityRes(2)->quePri, 21);
  EXPECT_TRUE(GetAiPriorityRes(4)->onlyExec);
  EXPECT_EQ(GetUserTitleRes(2)->file, "sage.dds");
  EXPECT_EQ(GetUserTitleRes(static_cast<uint16_t>(65537))->name, "Hero");  // 16 bits: title 1
  EXPECT_EQ(GetUserTitleByName("Sage")->id, 2);
  EXPECT_EQ(GetUserTitleByName("sage"), nullptr);
  EXPECT_EQ(GetUserTitleByName(nullptr), nullptr);
}

TEST_F(CreTablesTest, ActorsAreFoundByPartyAndSexAsIdsOneToTwelve) {
  LoadAll();
  for (int party = 0; party < MAX_PARTY; ++party) {
    for (int sex = 0; sex < MAX_SEX; ++sex) {
      const SActor* actor = GetActorRes(static_cast<int8_t>(party), static_cast<int8_t>(sex));
      ASSERT_NE(actor, nullptr);
      EXPECT_EQ(actor->id, party * 2 + sex + 1);
      EXPECT_EQ(actor->party, party);
    }
  }
  const SActor* six = GetActorRes(2, 1);
  EXPECT_EQ(six->id, 6);
  EXPECT_EQ(six->bornPosition1[0], 600);
  EXPECT_EQ(six->bornPosition1[1], 1200);
  EXPECT_EQ(six->skills, (std::vector<int32_t>{60, 61}));
  EXPECT_EQ(six->noWeaponSkill, 9006);
}

TEST_F(CreTablesTest, AnActorOutsideTheClassGridIsAnAssertion) {
  LoadAll();
  for (auto ps : {std::make_pair(6, 0), std::make_pair(0, 2), std::make_pair(-1, 0)}) {
    try {
      GetActorRes(static_cast<int8_t>(ps.first), static_cast<int8_t>(ps.second));
      ADD_FAILURE() << ps.first << "," << ps.second;
    } catch (const char* text) {
      EXPECT_NE(std::string(text).find("cParty < MAX_PARTY && cSex < MAX_SEX"), std::string::npos);
    }
  }
}

TEST_F(CreTablesTest, BornPositionsNeedExactlyTwoNumbers) {
  CGameResTableActor table;
  const std::string text = "ID,BornPosition1,BornPosition2\n1,100,100;200\n2,1;2;3,\n";
  ASSERT_TRUE(table.LoadFromMemory("a.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  EXPECT_EQ(table.Find(1)->bornPosition1[0], 0);
  EXPECT_EQ(table.Find(1)->bornPosition1[1], 0);
  EXPECT_EQ(table.Find(1)->bornPosition2[0], 100);
  EXPECT_EQ(table.Find(1)->bornPosition2[1], 200);
  EXPECT_EQ(table.Find(2)->bornPosition1[0], 0);
  EXPECT_TRUE(table.Find(2)->skills.empty());
}

TEST_F(CreTablesTest, TheWeaponPathCountMustMatchItsLinks) {
  struct Case {
    const char* row;
    bool ok;
  } cases[] = {
      {"5,2,a;b;c,,,,", false},  // three links for two
      {"5,0,,,,,", true},
      {"5,1,,,,,", true},        // an empty text is one empty link
      {"5,2,a;;b,,,,", false},   // two separators in a row: three pieces
      {"5,2,a;b;,,,,", true},    // a final separator adds none
      {"5,-1,,,,,", false},
  };
  for (const Case& c : cases) {
    lines.clear();
    EXPECT_EQ(LoadModels(std::string(c.row) + "\n"), c.ok) << c.row;
    EXPECT_EQ(Logged("ERRO load model.csv 5 error\n"), !c.ok) << c.row << All();
  }
}

TEST_F(CreTablesTest, AMoveSpeedBelowOneIsReadAsEighty) {
  CGameResTableModel table;
  const std::string text = "ID,moveSpeed,modelScale\n1,0,1;1;1\n2,,1;1;1\n3,1,1;1;1\n4,-5,1;1;1\n5,130,1;1;1\n";
  ASSERT_TRUE(table.LoadFromMemory("m.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  const int expected[] = {80, 80, 1, 80, 130};
  for (int id = 1; id <= 5; ++id) EXPECT_EQ(table.Find(id)->moveSpeed, expected[id - 1]) << id;
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(CreTablesTest, AShortModelScaleLogsAndKeepsTheRow) {
  CGameResTableModel table;
  const std::string text = "ID,modelScale\n7,1.2;0.8\n";
  ASSERT_TRUE(table.LoadFromMemory("m.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  const SModel* m = table.Find(7);
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->modelScale[0], 1.2f);
  EXPECT_FLOAT_EQ(m->modelScale[1], 0.8f);
  EXPECT_FLOAT_EQ(m->modelScale[2], 1.0f);
  EXPECT_TRUE(Logged("ERRO CGameResTableModel::Load: parse 模型缩放 error.\n")) << All();
}

TEST_F(CreTablesTest, EveryPoseHoldsOneDurationPerModelIdAndIsFoundByName) {
  LoadAll();
  EXPECT_EQ(g_nMaxModelId, 350);
  for (int id : {1, 30, 61}) {
    const SPoseInfo* pose = GetPoseInfoRes(id);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->durations.size(), 351u);
    EXPECT_EQ(pose->durations[0], id * 100);
    EXPECT_EQ(pose->durations[350], id * 100);
    EXPECT_EQ(s_pPoseInfo[id], pose);
  }
  EXPECT_EQ(FindPoseInfoByName("pose12")->ePoseID, 12);
  EXPECT_STREQ(FindPoseInfoByName("pose12")->pszName, "pose12");
  EXPECT_EQ(FindPoseInfoByName("nothing"), nullptr);
  EXPECT_EQ(FindPoseInfoByName(nullptr), nullptr);
}

TEST_F(CreTablesTest, APoseTableWithoutOneOfItsPosesFailsTheLoadWithALine) {
  PutFixtures();
  std::string text = cretest::ReadFixture("pose_info.csv");
  const std::string row = "17,pose17,1700\r\n";
  text.erase(text.find(row), row.size());
  Put("local/creature/pose_info.csv", text);
  EXPECT_FALSE(CreTables_Load());
  EXPECT_TRUE(Logged("ERRO pose_info.csv: pose 17 missing (s_pPoseInfo[i] != NULL)\n")) << All();
  EXPECT_TRUE(Logged("ERRO 初始化 [PoseInfo] 表格出错\n")) << All();
  EXPECT_EQ(s_pPoseInfo[17], nullptr);
}

TEST_F(CreTablesTest, EachTableThatCannotLoadFailsWithItsOwnLine) {
  struct Case {
    const char* file;
    const char* line;
  } cases[] = {
      {"local/creature/models.csv", "ERRO 初始化 [模型] 表格出错\n"},
      {"local/creature/exp.csv", "ERRO 初始化 [exp] 表格出错\n"},
      {"local/creature/actors.csv", "ERRO 初始化 [Actor] 表格出错\n"},
      {"local/creature/ai_cmd_info.csv", "ERRO 初始化 [AI命令优先级] 表格出错\n"},
      {"local/ip_special.csv", "ERRO 初始化 [IpSpecial.csv] 表格出错\n"},
      {"local/creature/user_title.csv", "ERRO 初始化 [user_title] 表格出错\n"},
  };
  for (const Case& c : cases) {
    PutFixtures();
    std::filesystem::remove(c.file);
    lines.clear();
    EXPECT_FALSE(CreTables_Load()) << c.file;
    EXPECT_TRUE(Logged(c.line)) << c.file << All();
  }
}

TEST_F(CreTablesTest, PrivilegesKeepTheirDefaultsUnlessTheFileReplacesLevelsOneToNine) {
  LoadAll();
  EXPECT_EQ(GetPrivCfg(1)->namePrefix, "[T1]");
  EXPECT_FALSE(GetPrivCfg(1)->isGM);
  EXPECT_TRUE(GetPrivCfg(1)->showInClient);
  EXPECT_EQ(GetPrivCfg(4)->namePrefix, "[GM4]");
  EXPECT_EQ(GetPrivCfg(5)->namePrefix, "[GM]");
  EXPECT_TRUE(GetPrivCfg(5)->isGM);
  EXPECT_EQ(s_MinGmPriv, 4);
  EXPECT_EQ(GetPrivCfg(-3), GetPrivCfg(0));
  EXPECT_EQ(GetPrivCfg(25), GetPrivCfg(10));
  EXPECT_TRUE(GetPrivCfg(0)->worldChatLimit);
  EXPECT_FALSE(GetPrivCfg(0)->isGM);
  EXPECT_TRUE(GetPrivCfg(10)->isGM);
}

TEST_F(CreTablesTest, AMissingPrivilegeFileKeepsTheDefaultsSilently) {
  PutFixtures();
  std::filesystem::remove("local/priv_cfg.csv");
  s_MinGmPriv = 1;
  ASSERT_TRUE(CreTables_Load()) << All();
  for (int level = 1; level <= 9; ++level) EXPECT_EQ(GetPrivCfg(level)->namePrefix, "[GM]");
  EXPECT_EQ(s_MinGmPriv, 1);
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(CreTablesTest, NoGmLevelInTheFileGivesTen) {
  PutFixtures();
  std::string text = "ID,priv,IsGM\r\n";
  for (int level = 1; level <= 9; ++level) text += std::to_string(level) + "," + std::to_string(level) + ",0\r\n";
  Put("local/priv_cfg.csv", text);
  ASSERT_TRUE(CreTables_Load());
  EXPECT_EQ(s_MinGmPriv, 10);
}

uint32_t NetOrder(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t value;
  memcpy(&value, bytes, 4);
  return value;
}

TEST_F(CreTablesTest, IpRatesComeFromTheRangeThatHoldsTheAddress) {
  LoadAll();
  struct Case {
    uint32_t address;
    double rate;
  } cases[] = {
      {NetOrder(10, 0, 0, 1), 1.5},   {NetOrder(10, 0, 0, 9), 1.5},   {NetOrder(10, 0, 0, 10), 1.0},
      {NetOrder(192, 168, 1, 7), 2.0}, {NetOrder(192, 168, 1, 8), 1.0}, {NetOrder(9, 255, 255, 255), 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(GetIpExpRate(c.address), c.rate) << std::hex << c.address;
}

TEST_F(CreTablesTest, ALocalIpFileReplacesKnownRowsAndAddsNewOnes) {
  PutFixtures();
  Put("ip_special.csv", "ID,IpStart,IpEnd,ExpRate\r\n1,11.0.0.1,11.0.0.2,3.0\r\n5,12.0.0.1,,4.0\r\n");
  ASSERT_TRUE(CreTables_Load()) << All();
  EXPECT_DOUBLE_EQ(GetIpExpRate(NetOrder(10, 0, 0, 5)), 1.0);
  EXPECT_DOUBLE_EQ(GetIpExpRate(NetOrder(11, 0, 0, 2)), 3.0);
  EXPECT_DOUBLE_EQ(GetIpExpRate(NetOrder(12, 0, 0, 1)), 4.0);
  EXPECT_DOUBLE_EQ(GetIpExpRate(NetOrder(192, 168, 1, 7)), 2.0);
  EXPECT_FALSE(LoggedPart("dup")) << All();
}

TEST_F(CreTablesTest, AnIpRowWithoutAStartFailsTheTable) {
  PutFixtures();
  Put("local/ip_special.csv", "ID,IpStart,IpEnd,ExpRate\r\n1,,10.0.0.2,3.0\r\n");
  EXPECT_FALSE(CreTables_Load());
  EXPECT_TRUE(Logged("ERRO 初始化 [IpSpecial.csv] 表格出错\n")) << All();
  Put("local/ip_special.csv", "ID,IpStart\r\n1,10.0.0.1\r\n");
  Put("ip_special.csv", "ID,IpStart\r\n2,\r\n");
  lines.clear();
  EXPECT_FALSE(LoadIpSpecialTable());
  EXPECT_TRUE(Logged("ERRO Res Table 'ip_special.csv': Error, line = 1, id = '2'\n")) << All();
  EXPECT_TRUE(Logged("ERRO 附加 [IpSpecial.csv] 表格出错\n")) << All();
}

TEST_F(CreTablesTest, DottedAddressesConvertOrGiveAllBits) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"10.0.0.1", 0x0A000001u}, {"255.255.255.255", 0xFFFFFFFFu}, {"1.2.3", 0xFFFFFFFFu},
      {"1.2.3.256", 0xFFFFFFFFu}, {"a.b.c.d", 0xFFFFFFFFu},       {"1.2.3.4x", 0xFFFFFFFFu},
      {"", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(CreIpTextToHost(c.text), c.value) << c.text;
}

TEST_F(CreTablesTest, BadRowsInEveryReaderNeverCrash) {
  // Ragged and junk cells are read with the C conversions; no row but the
  // known rejections fails.
  const std::string junk = "ID,lev,exp,p0_str,Time,Name,ExePri,priv,File\n1,x,,,zz\n2\n3,1,2,3,4,5,6,7,8,9,10\n";
  CGameResTableExp exp;
  CGameResTablePose pose;
  CGameResTableAiPriority ai;
  CGameResTableUserTitle title;
  CGameResTableActor actor;
  EXPECT_TRUE(exp.LoadFromMemory("e", junk.data(), static_cast<int>(junk.size()), false, nullptr, nullptr));
  EXPECT_TRUE(pose.LoadFromMemory("p", junk.data(), static_cast<int>(junk.size()), false, nullptr, nullptr));
  EXPECT_TRUE(ai.LoadFromMemory("a", junk.data(), static_cast<int>(junk.size()), false, nullptr, nullptr));
  EXPECT_TRUE(title.LoadFromMemory("t", junk.data(), static_cast<int>(junk.size()), false, nullptr, nullptr));
  EXPECT_TRUE(actor.LoadFromMemory("c", junk.data(), static_cast<int>(junk.size()), false, nullptr, nullptr));
  EXPECT_EQ(exp.Find(1)->lev, 0);
  EXPECT_EQ(exp.Find(3)->exp, 2);
  EXPECT_EQ(exp.Find(2)->exp, 0);
}

}  // namespace
