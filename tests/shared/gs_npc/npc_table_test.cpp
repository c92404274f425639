// The NPC row reader: one table of row cases for the columns with rules of
// their own, one of rows it refuses with their lines, the event script's
// entries and its failures, and bad cells (missing columns, text in number
// cells, very long cells).
#include <functional>
#include <string>

#include "npc_test_support.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/src/gs_npc/npc_internal.h"

namespace {

// The short way for plain number cells gives what the full reading gives,
// for the whole text and for every span of it.
TEST(NpcCellNumbers, PlainCellsReadAsTheFullReaderReadsThem) {
  const char* const texts[] = {"",          "0",          "7",          "42;7",        "0012",
                               "123456789", "1234567890", "2147483647", "2147483648",  "99999999999",
                               "-5",        "+5",         " 5",         "\t9",         "5 6",
                               "12a",       "a12",        "-",          "+",           "999999999;1",
                               "-2147483649", "000000000123"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(gs_npc::ParseInt(text), gs_npc::ParseIntSpanFull(text, nullptr));
    EXPECT_EQ(gs_npc::ParseIntSpan(text, nullptr), gs_npc::ParseIntSpanFull(text, nullptr));
    const size_t length = strlen(text);
    for (size_t k = 0; k <= length; ++k)
      EXPECT_EQ(gs_npc::ParseIntSpan(text, text + k), gs_npc::ParseIntSpanFull(text, text + k)) << k;
  }
  EXPECT_EQ(gs_npc::ParseInt("2147483648"), INT32_MAX);
  EXPECT_EQ(gs_npc::ParseInt("123456789"), 123456789);
  EXPECT_EQ(gs_npc::ParseIntSpan("98765", nullptr) , 98765);
}

using npctest::NpcTest;

class NpcTableTest : public NpcTest {
 protected:
  // Loads "ID,Type,<titles>" with one row "<id>,<type>,<cells>".
  bool Load(const std::string& titles, const std::string& cells, int id = 7, int type = 1) {
    table.reset(new CGameResTableNpc());
    text = "ID,Type" + (titles.empty() ? "" : "," + titles) + "\n" + std::to_string(id) + "," +
           std::to_string(type) + (titles.empty() ? "" : "," + cells) + "\n";
    return table->LoadFromMemory("npc.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr);
  }
  const SNpc& Row(int id = 7) {
    static const SNpc none;
    const SNpc* row = table ? table->Find(id) : nullptr;
    EXPECT_NE(row, nullptr);
    return row ? *row : none;
  }
  std::unique_ptr<CGameResTableNpc> table;
  std::string text;
};

struct RowCase {
  const char* what;
  const char* titles;
  const char* cells;
  std::function<void(const SNpc&)> check;
};

const RowCase kRows[] = {
    {"type 3 sets the type flag", "", "", [](const SNpc& n) { EXPECT_TRUE(n.TypeFlag); }},
    {"faction 1 maps to 0, an empty party to 6", "BelongFaction,NpcParty", "1,",
     [](const SNpc& n) {
       EXPECT_EQ(n.BelongFaction, 0);
       EXPECT_EQ(n.NpcParty, 6);
     }},
    {"faction 2 maps to 1, party 0 stays 0", "BelongFaction,NpcParty", "2,0",
     [](const SNpc& n) {
       EXPECT_EQ(n.BelongFaction, 1);
       EXPECT_EQ(n.NpcParty, 0);
     }},
    {"faction 7 maps to 2", "BelongFaction", "7", [](const SNpc& n) { EXPECT_EQ(n.BelongFaction, 2); }},
    {"func keywords keep their order, unknown words set no bit", "Func", "talk;shop;;foo;Talk;talking",
     [](const SNpc& n) {
       EXPECT_EQ(n.Func, (std::vector<std::string>{"talk", "shop", "foo", "Talk", "talking"}));
       EXPECT_EQ(n.FuncCount, 5);
       EXPECT_EQ(n.FuncMask, 0x30u);
     }},
    {"func bits of the upper keywords", "Func", "traffic;task;battle3c;skill_study",
     [](const SNpc& n) { EXPECT_EQ(n.FuncMask, 0x4000u | 0x40u | 0x40000000u | 0x80000u); }},
    {"a drop slot with a rate", "DropItemBags2,DropRate2", "5;6,0.3",
     [](const SNpc& n) {
       EXPECT_EQ(n.DropSlots[1].bags, (std::vector<int32_t>{5, 6}));
       EXPECT_EQ(n.DropSlots[1].count, 0);
       EXPECT_FLOAT_EQ(n.DropSlots[1].rate, 0.3f);
       EXPECT_TRUE(n.DropSlots[0].bags.empty());
     }},
    {"a drop slot with a count", "DropItemBags2,DropRate2", "5;6,2",
     [](const SNpc& n) {
       EXPECT_EQ(n.DropSlots[1].count, 2);
       EXPECT_EQ(n.DropSlots[1].rate, 0.0f);
     }},
    {"a drop rate without bags leaves the slot empty", "DropItemBags6,DropRate6", ",3",
     [](const SNpc& n) {
       EXPECT_TRUE(n.DropSlots[5].bags.empty());
       EXPECT_EQ(n.DropSlots[5].count, 0);
     }},
    {"effect resist 100 sets all sixteen", "EffectResist", "100",
     [](const SNpc& n) {
       for (float r : n.EffectResist) EXPECT_EQ(r, 1.0f);
     }},
    {"effect resist indices", "EffectResist", "1;3;20",
     [](const SNpc& n) {
       for (int i = 0; i < NPC_EFFECT_RESISTS; ++i) EXPECT_EQ(n.EffectResist[i], i == 1 || i == 3 ? 1.0f : 0.0f) << i;
     }},
    // An empty piece is index 0; negative and far indices are passed over.
    {"effect resist indices with empty, negative and far pieces", "EffectResist", "4;;-2;16;x7;5",
     [](const SNpc& n) {
       for (int i = 0; i < NPC_EFFECT_RESISTS; ++i)
         EXPECT_EQ(n.EffectResist[i], i == 0 || i == 4 || i == 5 ? 1.0f : 0.0f) << i;
     }},
    {"five element armours", "elemArm", "1;2;3;4;5",
     [](const SNpc& n) {
       for (int i = 0; i < NPC_ELEM_ARMS; ++i) EXPECT_EQ(n.elemArm[i], i + 1);
     }},
    {"element armours past empty pieces, signed and saturated", "elemArm", ";-1;;+2;99999999999;3;4;",
     [](const SNpc& n) {
       const int32_t want[NPC_ELEM_ARMS] = {-1, 2, INT32_MAX, 3, 4};
       for (int i = 0; i < NPC_ELEM_ARMS; ++i) EXPECT_EQ(n.elemArm[i], want[i]) << i;
     }},
    {"an empty element armour cell leaves zeros", "elemArm", "",
     [](const SNpc& n) {
       for (int32_t a : n.elemArm) EXPECT_EQ(a, 0);
     }},
    {"patrol points in map units", "PatrolPath", "10 20;11 20",
     [](const SNpc& n) {
       ASSERT_EQ(n.PatrolPath.size(), 2u);
       EXPECT_EQ(n.PatrolPath[0].x, 200);
       EXPECT_EQ(n.PatrolPath[0].y, 400);
       EXPECT_EQ(n.PatrolPath[0].seq, 1);
       EXPECT_EQ(n.PatrolPath[1].x, 220);
       EXPECT_EQ(n.PatrolPath[1].seq, 2);
     }},
    {"a patrolling NPC without a path gets the far point", "IsPatrol,PatrolPath", "1,",
     [](const SNpc& n) {
       ASSERT_EQ(n.PatrolPath.size(), 1u);
       EXPECT_EQ(n.PatrolPath[0].x, 10000000);
       EXPECT_EQ(n.PatrolPath[0].y, 10000000);
       EXPECT_EQ(n.PatrolPath[0].seq, 1);
     }},
    {"an underling cell of one character is ignored", "Underling", "x",
     [](const SNpc& n) { EXPECT_TRUE(n.Underling.empty()); }},
    {"underling pairs", "Underling", "3 4;5 6",
     [](const SNpc& n) {
       ASSERT_EQ(n.Underling.size(), 2u);
       EXPECT_EQ(n.Underling[1].first, 5);
       EXPECT_EQ(n.Underling[1].second, 6);
     }},
    {"empty buffs give one 0, empty foods nothing", "Buffs,Foods", ",",
     [](const SNpc& n) {
       EXPECT_EQ(n.Buffs, std::vector<int32_t>{0});
       EXPECT_TRUE(n.Foods.empty());
       EXPECT_EQ(n.RelatedNpc, std::vector<int32_t>{0});
     }},
    {"list parts read blanks, signs and long numbers as single numbers do", "Buffs,Foods,ModelID,LifeSkill",
     "\" 7; -3;+2;99999999999;x\",\";;5; ;\",\"1; 2\",-99999999999;4 5",
     [](const SNpc& n) {
       EXPECT_EQ(n.Buffs, (std::vector<int32_t>{7, -3, 2, INT32_MAX, 0}));
       EXPECT_EQ(n.Foods, (std::vector<int32_t>{5, 0}));
       EXPECT_EQ(n.ModelID, (std::vector<int32_t>{1, 0, 2}));
       EXPECT_EQ(n.LifeSkill, (std::vector<int32_t>{INT32_MIN, 4}));
     }},
    {"a skill rate may stand after blanks and end in text", "Skills", "\"18, 0.5x;-2,+1e1\"",
     [](const SNpc& n) {
       ASSERT_EQ(n.Skills.size(), 2u);
       EXPECT_EQ(n.Skills[0].id, 18);
       EXPECT_FLOAT_EQ(n.Skills[0].rate, 0.5f);
       EXPECT_EQ(n.Skills[1].id, -2);
       EXPECT_FLOAT_EQ(n.Skills[1].rate, 10.0f);
     }},
    {"recover flag 1 clears Recover", "RecoverFlag", "1", [](const SNpc& n) { EXPECT_FALSE(n.Recover); }},
    {"an empty recover flag sets Recover", "RecoverFlag", "", [](const SNpc& n) { EXPECT_TRUE(n.Recover); }},
    {"skills, pet skills and credits", "Skills,PetSkills,CreditReward", "\"18,0.5;;20,0.25\",\"21,1\",\"1,10;2,-5\"",
     [](const SNpc& n) {
       ASSERT_EQ(n.Skills.size(), 2u);
       EXPECT_EQ(n.Skills[1].id, 20);
       EXPECT_FLOAT_EQ(n.Skills[1].rate, 0.25f);
       ASSERT_EQ(n.PetSkills.size(), 1u);
       EXPECT_EQ(n.PetSkills[0].id, 21);
       ASSERT_EQ(n.CreditReward.size(), 2u);
       EXPECT_EQ(n.CreditReward[1].force, 2);
       EXPECT_EQ(n.CreditReward[1].credit, -5);
     }},
    {"model list, coordinates and blood colours", "ModelID,Coor,BloodColorBound", "4 9;12,120;80,0.5;;0.25;1;2;3;4",
     [](const SNpc& n) {
       EXPECT_EQ(n.ModelID, (std::vector<int32_t>{4, 9, 12}));
       EXPECT_EQ(n.DefaultModel, 4);
       EXPECT_EQ(n.Coor[0], 120);
       EXPECT_EQ(n.Coor[1], 80);
       const float expected[NPC_BLOOD_COLOURS] = {0.5f, 0.25f, 1.0f, 2.0f, 3.0f};
       for (int i = 0; i < NPC_BLOOD_COLOURS; ++i) EXPECT_EQ(n.BloodColorBound[i], expected[i]);
     }},
    {"a single coordinate reads as none", "Coor", "120", [](const SNpc& n) { EXPECT_EQ(n.Coor[0], 0); }},
    {"signed coordinates", "Coor", "-3;+7",
     [](const SNpc& n) {
       EXPECT_EQ(n.Coor[0], -3);
       EXPECT_EQ(n.Coor[1], 7);
     }},
    {"a blank before the separator reads as no coordinates", "Coor", "3 ;4",
     [](const SNpc& n) {
       EXPECT_EQ(n.Coor[0], 0);
       EXPECT_EQ(n.Coor[1], 0);
     }},
    {"low bits of the narrow columns, copies of level and drop type", "title,Force,TrafficStation,Lev,DropType",
     "258,513,65537,12,3",
     [](const SNpc& n) {
       EXPECT_EQ(n.title, 2);
       EXPECT_EQ(n.Force, 1);
       EXPECT_EQ(n.TrafficStation, 1);
       EXPECT_EQ(n.CurLev, 12);
       EXPECT_EQ(n.CurDropType, 3);
     }},
    {"text in number cells reads as 0", "Lev,HP,GoldRate,Select", "abc,x12,fast,-",
     [](const SNpc& n) {
       EXPECT_EQ(n.Lev, 0);
       EXPECT_EQ(n.HP, 0);
       EXPECT_EQ(n.GoldRate, 0.0f);
       EXPECT_EQ(n.Select, 0);
     }},
    {"a number beyond 32 bits saturates", "HP,Exp", "99999999999,-99999999999",
     [](const SNpc& n) {
       EXPECT_EQ(n.HP, INT32_MAX);
       EXPECT_EQ(n.Exp, INT32_MIN);
     }},
    {"missing columns read as empty cells", "", "",
     [](const SNpc& n) {
       EXPECT_EQ(n.Name, "");
       EXPECT_EQ(n.NpcParty, 6);
       EXPECT_EQ(n.BelongFaction, 2);
       EXPECT_TRUE(n.Func.empty());
       EXPECT_TRUE(n.Skills.empty());
       EXPECT_TRUE(n.Recover);
       EXPECT_FALSE(n.AchieveMark);
       EXPECT_TRUE(n.AchieveIds.empty());
       EXPECT_TRUE(n.Events.empty());
     }},
};

TEST_F(NpcTableTest, EachColumnRuleReadsItsCell) {
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(c.what);
    const int type = std::string(c.what).find("type 3") == 0 ? 3 : 1;
    ASSERT_TRUE(Load(c.titles, c.cells, 7, type)) << All();
    c.check(Row());
  }
  // Type 5 does not set the flag.
  ASSERT_TRUE(Load("", "", 7, 5));
  EXPECT_FALSE(Row().TypeFlag);
}

struct RefusedCase {
  const char* what;
  const char* titles;
  const char* cells;
  int type;
  const char* line;
};

const RefusedCase kRefused[] = {
    {"type 0", "", "", 0, "ERRO Npc Type Erorr!\n"},
    {"type 11", "", "", 11, "ERRO Npc Type Erorr!\n"},
    {"three element armours", "elemArm", "1;2;3", 1, "ERRO Load NPC table ERROR! elemArm num is not right!\n"},
    {"six element armours", "elemArm", "1;2;3;4;5;6", 1, "ERRO Load NPC table ERROR! elemArm num is not right!\n"},
    {"a skill without a rate", "Skills", "18", 1, "ERRO npc.csv col [Skills] error. \n"},
    {"a skill whose rate is the next part", "Skills", "\"18,;20,1\"", 1, "ERRO npc.csv col [Skills] error. \n"},
    {"a blank before a skill's comma", "Skills", "\"18 ,1\"", 1, "ERRO npc.csv col [Skills] error. \n"},
    {"a pet skill of text", "PetSkills", "fire", 1, "ERRO npc.csv col [PetSkills] error. \n"},
    {"a credit without a value", "CreditReward", "3", 1, "ERRO npc.csv CreditReward Error. \n"},
    {"a credit pair without its comma", "CreditReward", "1 10", 1, "ERRO npc.csv CreditReward Error. \n"},
    {"a patrol point of text", "PatrolPath", "x 20", 1, "ERRO 表npc_rebirth.csv[巡逻路径]坐标格式出错, id=7\n"},
    {"a patrol point with a comma", "PatrolPath", "\"10,20\"", 1,
     "ERRO 表npc_rebirth.csv[巡逻路径]坐标格式出错, id=7\n"},
    {"an underling of one number", "Underling", "12", 1, "ERRO 表npc_rebirth.csv[随从]坐标格式出错, id=7\n"},
    {"a patrol point whose second number is past its separator", "PatrolPath", "\"10 20;30;40 50\"", 1,
     "ERRO 表npc_rebirth.csv[巡逻路径]坐标格式出错, id=7\n"},
    {"an underling whose second number is past its separator", "Underling", "\"3 4;5;6\"", 1,
     "ERRO 表npc_rebirth.csv[随从]坐标格式出错, id=7\n"},
};

TEST_F(NpcTableTest, RowsWithBadFixedFormatsFailTheLoadWithTheirLines) {
  for (const RefusedCase& c : kRefused) {
    lines.clear();
    EXPECT_FALSE(Load(c.titles, c.cells, 7, c.type)) << c.what;
    EXPECT_TRUE(Logged(c.line)) << c.what << All();
  }
}

TEST_F(NpcTableTest, VeryLongCellsReadWithoutHarm) {
  const std::string longList(10000, ';');
  const std::string longText(10000, 'a');
  std::string digits(10000, '7');
  ASSERT_TRUE(Load("Name,Func,Buffs,Lev,GroupTask", longText + "," + longList + "," + longList + "," + digits + "," +
                                                         digits))
      << All();
  const SNpc& n = Row();
  EXPECT_EQ(n.Name.size(), 10000u);
  EXPECT_TRUE(n.Func.empty());
  EXPECT_EQ(n.Buffs.size(), 10001u);
  EXPECT_EQ(n.Lev, INT32_MAX);
  EXPECT_EQ(n.GroupTask, std::vector<int32_t>{INT32_MAX});
  // A long skill token that does not read fails the row, not the process.
  EXPECT_FALSE(Load("Skills", longText));
  EXPECT_TRUE(Logged("ERRO npc.csv col [Skills] error. \n"));
}

TEST_F(NpcTableTest, TheDefaultTalkIsTheTextOfTheNamedFile) {
  PutLanguage();
  ASSERT_TRUE(StartLocalize());
  Put("local/common/npc/talk/a.txt", "Hello there.");
  ASSERT_TRUE(Load("DefTalk", "npc/talk/a.txt"));
  EXPECT_EQ(Row().DefTalk, "Hello there.");
  ASSERT_TRUE(Load("DefTalk", "npc/talk/missing.txt"));
  EXPECT_EQ(Row().DefTalk, "");
  Put("local/common/npc/talk/big.txt", std::string(10241, 'x'));
  ASSERT_TRUE(Load("DefTalk", "npc/talk/big.txt"));
  EXPECT_EQ(Row().DefTalk, "");
}

// ---- the event script ----

TEST_F(NpcTableTest, EventsComeFromTheScriptsTableReadOnce) {
  Put("local/common/npc/ai_main.lua",
      "event = { [7] = { { 'OnDead', 'die.lua', 1, 2, 3, 4, 5, 6, 99 }, { 'OnOpen', 'open.lua' } } }\n");
  ASSERT_TRUE(Load("", "")) << All();
  ASSERT_EQ(Row().Events.size(), 2u);
  const SNpcEvent& dead = Row().Events[0];
  EXPECT_EQ(dead.name, "OnDead");
  EXPECT_EQ(dead.kind, 0x40u);
  EXPECT_EQ(dead.script, "local\\common\\npc\\7\\die.lua");
  const int32_t params[9] = {1, 2, 3, 4, 5, 6, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(dead.params[i], params[i]) << i;
  EXPECT_EQ(Row().Events[1].kind, 0x8000u);
  EXPECT_TRUE(IsNpcEventScriptLoaded());
  // Read once: a changed file is not read again.
  Put("local/common/npc/ai_main.lua", "event = {}\n");
  ASSERT_TRUE(Load("", ""));
  EXPECT_EQ(Row().Events.size(), 2u);
  // An NPC without an entry has no events.
  ASSERT_TRUE(Load("", "", 8));
  EXPECT_TRUE(Row(8).Events.empty());
}

TEST_F(NpcTableTest, AnUnknownEventNameFailsTheRow) {
  Put("local/common/npc/ai_main.lua", "event = { [7] = { { 'OnDie', 'die.lua' } } }\n");
  EXPECT_FALSE(Load("", ""));
  EXPECT_TRUE(Logged("ERRO Cannot Find Npc Event OnDie\n")) << All();
  // An entry that is no table has no name.
  ResetNpcEventScript();
  Put("local/common/npc/ai_main.lua", "event = { [7] = { 5 } }\n");
  EXPECT_FALSE(Load("", ""));
  EXPECT_TRUE(Logged("ERRO Cannot Find Npc Event \n")) << All();
}

struct ScriptCase {
  const char* what;
  const char* text;  // null: no file
};

const ScriptCase kBrokenScripts[] = {
    {"no file", nullptr},
    {"a syntax error", "event = { [7] = { { 'OnDead', 'a.lua' } \n"},
    {"a runtime error", "error('boom')\n"},
    {"an event that is no table", "event = 5\n"},
    {"no event at all", "other = {}\n"},
};

TEST_F(NpcTableTest, ABrokenScriptLosesOnlyTheEventsAndIsTriedAgain) {
  for (const ScriptCase& c : kBrokenScripts) {
    ResetNpcEventScript();
    remove("local/common/npc/ai_main.lua");
    if (c.text) Put("local/common/npc/ai_main.lua", c.text);
    lines.clear();
    ASSERT_TRUE(Load("", "")) << c.what;
    EXPECT_TRUE(Row().Events.empty()) << c.what;
    EXPECT_TRUE(Logged("ERRO load script local\\common\\npc\\ai_main.lua error\n")) << c.what << All();
    EXPECT_FALSE(IsNpcEventScriptLoaded()) << c.what;
    // Once the file is sound the next load reads it.
    Put("local/common/npc/ai_main.lua", "event = { [7] = { { 'OnTimer', 't.lua' } } }\n");
    ASSERT_TRUE(Load("", "")) << c.what;
    ASSERT_EQ(Row().Events.size(), 1u) << c.what;
    EXPECT_EQ(Row().Events[0].kind, 0x40000u);
  }
}

}  // namespace
