// The NPC row reader: one table of row cases for the columns with rules of
// their own, one of rows it refuses with their lines, the event script's
// entries and its failures, and bad cells (missing columns, text in number
// cells, very long cells).
#include <functional>
#include <sstream>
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

// ---- column order, repeated ids, long lists and reused places ----

// Every field of a record as one text, to compare records read different ways.
std::string Describe(const SNpc& n) {
  std::ostringstream o;
  const auto ints = [&o](const char* name, const std::vector<int32_t>& v) {
    o << name << "=";
    for (int32_t x : v) o << x << ",";
    o << " ";
  };
  o << n.ID << " " << n.Type << " " << n.BelongFaction << " " << n.NpcParty << " " << n.DetailType << " "
    << n.TypeFlag << " " << int(n.title) << " " << n.EliteRate1 << " " << n.EliteRate2 << " " << int(n.Force) << " ";
  for (const SNpcCredit& c : n.CreditReward) o << "credit " << c.force << ":" << c.credit << " ";
  ints("model", n.ModelID);
  o << n.DefaultModel << " [" << n.Name << "] [" << n.Comment << "] " << n.AttackFlag << " " << n.BodyDuration << " "
    << n.TameType << " " << n.ResourceType << " " << n.Lev << " " << n.HP << " " << n.MP << " " << n.Dam << " "
    << n.Dodge << " ";
  for (int32_t a : n.elemArm) o << a << ";";
  o << " " << n.AutoSpeek << n.NotMove << " ";
  ints("buffs", n.Buffs);
  o << n.DefaultAttack << " ";
  for (const SNpcSkill& k : n.Skills) o << "skill " << k.id << ":" << k.rate << " ";
  for (const SNpcSkill& k : n.PetSkills) o << "pet " << k.id << ":" << k.rate << " ";
  o << n.AttRange << " " << n.AttSpeed << " " << n.MovSpeed << " " << n.Hearing << " " << n.Home << " " << n.Exp << " "
    << n.Nimbus << " " << n.Gold << " " << n.GoldRate << " " << n.AddMasterEffect << " [" << n.DefTalk << "] "
    << n.bHideHud << " " << n.DropType << " " << n.CurDropType << " " << n.CurLev << " ";
  for (const SNpcDropSlot& d : n.DropSlots) {
    ints("bags", d.bags);
    o << d.count << " " << d.rate << " ";
  }
  for (const std::string& f : n.Func) o << "func " << f << " ";
  o << n.FuncCount << " " << n.FuncMask << " ";
  ints("group", n.GroupTask);
  o << n.SortItem << " ";
  ints("accept", n.AcceptTask);
  ints("finish", n.FinishTask);
  ints("related", n.RelatedTask);
  o << n.TrafficStation << " ";
  ints("life", n.LifeSkill);
  ints("foods", n.Foods);
  for (float r : n.EffectResist) o << r << ";";
  o << " " << n.Coor[0] << ";" << n.Coor[1] << " ";
  for (float b : n.BloodColorBound) o << b << ";";
  o << " " << n.Select << " " << n.LeaveViewUncache << n.AchieveMark << " ";
  ints("achieve", n.AchieveIds);
  o << "[" << n.AIType << "] [" << n.AIScript << "] " << n.Circle << " [" << n.Date << "] " << n.Faction << " "
    << n.IsPatrol << n.IsDefaultPatrol << n.AcyclicPatrol << n.IsActive << n.IsBoss << n.Recover << " " << n.ViewRange
    << " " << n.ControlRange << " " << n.MoveRange << " " << n.Courage << " " << n.LifeCycle << " ";
  for (const SNpcUnderling& u : n.Underling) o << "underling " << u.first << ":" << u.second << " ";
  for (const SNpcPatrolPoint& p : n.PatrolPath) o << "point " << p.x << ":" << p.y << ":" << p.seq << " ";
  for (const SNpcEvent& e : n.Events) o << "event " << e.name << " " << e.script << " ";
  ints("npcs", n.RelatedNpc);
  return o.str();
}

// A row with most columns filled, as title and cell pairs.
const std::pair<const char*, const char*> kFullRow[] = {
    {"BelongFaction", "2"},       {"NpcParty", "3"},         {"DetailType", "4"},
    {"title", "5"},               {"EliteRate1", "0.25"},    {"EliteRate2", "0.5"},
    {"Force", "6"},               {"CreditReward", "\"1,10;2,20\""}, {"ModelID", "\"11 12;13\""},
    {"Name", "Guard"},            {"Comment", "at the gate"}, {"AttackFlag", "1"},
    {"BodyDuration", "30"},       {"TameType", "2"},         {"ResourceType", "3"},
    {"Lev", "40"},                {"HP", "5000"},            {"MP", "600"},
    {"Dam", "70"},                {"Dodge", "8"},            {"elemArm", "1;2;3;4;5"},
    {"AutoSpeek", "1"},           {"NotMove", "1"},          {"Buffs", "7;8"},
    {"DefaultAttack", "9"},       {"Skills", "\"100,0.5;101,0.25\""}, {"PetSkills", "\"102,1\""},
    {"AttRange", "2"},            {"AttSpeed", "1500"},      {"MovSpeed", "120"},
    {"Hearing", "100"},           {"Home", "1"},             {"Exp", "321"},
    {"Nimbus", "4"},              {"Gold", "55"},            {"GoldRate", "0.75"},
    {"AddMasterEffect", "1"},     {"bHideHud", "1"},         {"DropType", "3"},
    {"DropItemBags1", "21"},      {"DropRate1", "0.5"},      {"DropItemBags3", "22;23"},
    {"DropRate3", "2"},           {"Func", "talk;shop;x;task"}, {"GroupTask", "31;;32"},
    {"SortItem", "2"},            {"AcceptTask", "41;42"},   {"FinishTask", "43"},
    {"RelatedTask", "44"},        {"TrafficStation", "5"},   {"LifeSkill", "51"},
    {"Foods", "52;53"},           {"EffectResist", "3;5"},   {"Coor", "10;20"},
    {"BloodColorBound", "0.3;0.6"}, {"Select", "3"},         {"LeaveViewUncache", "1"},
    {"AIType", "monster"},        {"AIScript", "ai.lua"},    {"Circle", "2"},
    {"Date", "2020"},             {"Faction", "1"},          {"IsPatrol", "1"},
    {"IsDefaultPatrol", "1"},     {"AcyclicPatrol", "1"},    {"IsActive", "1"},
    {"IsBoss", "1"},              {"RecoverFlag", "1"},      {"ViewRange", "300"},
    {"ControlRange", "600"},      {"MoveRange", "100"},      {"Courage", "1"},
    {"LifeCycle", "9"},           {"Underling", "\"3 4;5 6\""}, {"PatrolPath", "\"10 20;11 21\""},
    {"RelatedNpc", "61;62"},
};
const size_t kFullColumns = sizeof kFullRow / sizeof kFullRow[0];

// The titles and cells of the full row in the given order of its columns.
std::pair<std::string, std::string> FullRow(const std::vector<size_t>& order) {
  std::string titles, cells;
  for (size_t i : order) {
    titles += std::string(titles.empty() ? "" : ",") + kFullRow[i].first;
    cells += std::string(cells.empty() ? "" : ",") + kFullRow[i].second;
  }
  return {titles, cells};
}

TEST_F(NpcTableTest, ColumnsInAnotherOrderOrAmongOthersGiveTheSameRow) {
  std::vector<size_t> order;
  for (size_t i = 0; i < kFullColumns; ++i) order.push_back(i);
  const auto forward = FullRow(order);
  ASSERT_TRUE(Load(forward.first, forward.second)) << All();
  const std::string want = Describe(Row());
  EXPECT_EQ(Row().HP, 5000);
  EXPECT_EQ(Row().Name, "Guard");
  EXPECT_EQ(Row().ModelID, (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(Row().DropSlots[2].bags, (std::vector<int32_t>{22, 23}));
  EXPECT_EQ(Row().DropSlots[2].count, 2);
  EXPECT_EQ(Row().FuncMask, 0x70u);
  EXPECT_EQ(Row().PatrolPath.size(), 2u);
  EXPECT_EQ(Row().Underling.size(), 2u);
  EXPECT_FALSE(Row().Recover);

  // Reversed, and every other column moved to the end.
  std::vector<size_t> reversed(order.rbegin(), order.rend());
  std::vector<size_t> shuffled;
  for (size_t i = 0; i < kFullColumns; i += 2) shuffled.push_back(i);
  for (size_t i = 1; i < kFullColumns; i += 2) shuffled.push_back(i);
  for (const auto& other : {reversed, shuffled}) {
    const auto row = FullRow(other);
    ASSERT_TRUE(Load(row.first, row.second)) << All();
    EXPECT_EQ(Describe(Row()), want);
  }
  // Unknown titles between the known ones are passed over.
  std::string titles, cells;
  for (size_t i = 0; i < kFullColumns; ++i) {
    titles += std::string(i ? "," : "") + "Extra" + std::to_string(i) + "," + kFullRow[i].first;
    cells += std::string(i ? "," : "") + "99," + kFullRow[i].second;
  }
  ASSERT_TRUE(Load(titles, cells)) << All();
  EXPECT_EQ(Describe(Row()), want);
  // A table without most of the columns reads them as empty cells, though
  // the load before had them.
  ASSERT_TRUE(Load("Lev", "12"));
  EXPECT_EQ(Row().Lev, 12);
  EXPECT_EQ(Row().HP, 0);
  EXPECT_TRUE(Row().Name.empty());
  EXPECT_EQ(Row().Buffs, std::vector<int32_t>{0});
  EXPECT_TRUE(Row().Recover);
}

TEST_F(NpcTableTest, ARepeatedIdAddsToItsPairListsAndReplacesItsOtherLists) {
  table.reset(new CGameResTableNpc());
  text =
      "ID,Type,Skills,CreditReward,PatrolPath,Underling,ModelID,Buffs,Foods,Func,DropItemBags1,DropRate1,Name\n"
      "7,1,\"1,0.5\",\"1,10\",1 2,3 4,5;6,7,8,talk,9,2,first\n"
      "7,2,\"2,0.25\",\"2,20\",3 4,5 6,10,,,shop,,,second\n";
  ASSERT_TRUE(table->LoadFromMemory("npc.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  EXPECT_TRUE(Logged("ERRO Res Table 'npc.csv': ID '7' dup.\n")) << All();
  const SNpc& n = Row();
  ASSERT_EQ(n.Skills.size(), 2u);
  EXPECT_EQ(n.Skills[1].id, 2);
  ASSERT_EQ(n.CreditReward.size(), 2u);
  EXPECT_EQ(n.CreditReward[1].credit, 20);
  ASSERT_EQ(n.PatrolPath.size(), 2u);
  EXPECT_EQ(n.PatrolPath[1].x, 60);
  EXPECT_EQ(n.PatrolPath[1].seq, 1);
  ASSERT_EQ(n.Underling.size(), 2u);
  EXPECT_EQ(n.ModelID, std::vector<int32_t>{10});
  EXPECT_EQ(n.Buffs, std::vector<int32_t>{0});
  EXPECT_TRUE(n.Foods.empty());
  EXPECT_EQ(n.Func, std::vector<std::string>{"shop"});
  EXPECT_EQ(n.FuncMask, 0x20u);
  EXPECT_TRUE(n.DropSlots[0].bags.empty());
  EXPECT_EQ(n.DropSlots[0].count, 0);
  EXPECT_EQ(n.Type, 2);
  EXPECT_EQ(n.Name, "second");
}

TEST_F(NpcTableTest, LongListsReadWhole) {
  std::string ids, skills, words, points, underlings;
  std::vector<int32_t> wantIds;
  for (int i = 1; i <= 70; ++i) {
    ids += std::to_string(i * 3) + ";";
    wantIds.push_back(i * 3);
    skills += std::to_string(i) + ",0.5;";
    points += std::to_string(i) + " " + std::to_string(i + 1) + ";";
    underlings += std::to_string(i) + " 1;";
  }
  for (int i = 0; i < 20; ++i) words += i % 2 ? "talk;" : "shop;";
  words += "pet";
  ASSERT_TRUE(Load("Foods,Buffs,ModelID,Skills,CreditReward,Func,PatrolPath,Underling",
                   ids + "," + ids + "," + ids + ",\"" + skills + "\",\"" + skills + "\"," + words + ",\"" + points +
                       "\",\"" + underlings + "\""))
      << All();
  const SNpc& n = Row();
  EXPECT_EQ(n.Foods, wantIds);
  std::vector<int32_t> withLast = wantIds;
  withLast.push_back(0);  // the empty part after the last ";"
  EXPECT_EQ(n.Buffs, withLast);
  EXPECT_EQ(n.ModelID, withLast);
  ASSERT_EQ(n.Skills.size(), 70u);
  ASSERT_EQ(n.CreditReward.size(), 70u);
  EXPECT_EQ(n.Skills[69].id, 70);
  EXPECT_EQ(n.CreditReward[69].credit, 0);
  EXPECT_EQ(n.CreditReward[69].force, 70);
  ASSERT_EQ(n.Func.size(), 21u);
  EXPECT_EQ(n.Func[20], "pet");
  EXPECT_EQ(n.FuncCount, 21);
  EXPECT_EQ(n.FuncMask, 0x10u | 0x20u | 0x80u);
  ASSERT_EQ(n.PatrolPath.size(), 70u);
  EXPECT_EQ(n.PatrolPath[69].x, 1400);
  EXPECT_EQ(n.PatrolPath[69].y, 1420);
  EXPECT_EQ(n.PatrolPath[69].seq, 70);
  ASSERT_EQ(n.Underling.size(), 70u);
  EXPECT_EQ(n.Underling[69].first, 70);
}

TEST_F(NpcTableTest, ARepeatedRowThatFailsKeepsWhatItReadBeforeTheFault) {
  std::string skills, points;
  for (int i = 1; i <= 40; ++i) {
    skills += std::to_string(i) + ",1;";
    points += std::to_string(i) + " 1;";
  }
  table.reset(new CGameResTableNpc());
  text = "ID,Type,Skills,PatrolPath\n7,1,\"9,1\",\n7,1,\"" + skills + "bad\",\n8,1,,\"" + points + "x\"\n";
  EXPECT_FALSE(table->LoadFromMemory("npc.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  EXPECT_TRUE(Logged("ERRO npc.csv col [Skills] error. \n")) << All();
  const SNpc& n = Row();
  ASSERT_EQ(n.Skills.size(), 41u);
  EXPECT_EQ(n.Skills[0].id, 9);
  EXPECT_EQ(n.Skills[40].id, 40);
  // The same for a patrol path, on a repeated id whose row fails there.
  text = "ID,Type,PatrolPath\n7,1,\"" + points + "x\"\n";
  EXPECT_FALSE(table->LoadFromMemory("npc.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  EXPECT_TRUE(Logged("ERRO 表npc_rebirth.csv[巡逻路径]坐标格式出错, id=7\n")) << All();
  ASSERT_EQ(Row().PatrolPath.size(), 40u);
  EXPECT_EQ(Row().PatrolPath[39].x, 800);
  EXPECT_EQ(Row().PatrolPath[39].seq, 40);
}

TEST_F(NpcTableTest, ARecordMadeWhereAFailedRowWasReadsAsAFreshOne) {
  // Enough rows for several blocks of records, then a new row that fails
  // after most of its columns were read.
  std::vector<size_t> order;
  for (size_t i = 0; i < kFullColumns; ++i) order.push_back(i);
  const auto full = FullRow(order);
  std::string failing = full.second;
  const std::string skills = "\"100,0.5;101,0.25\"";
  ASSERT_NE(failing.find(skills), std::string::npos);
  failing.replace(failing.find(skills), skills.size(), "\"1,1;bad\"");
  table.reset(new CGameResTableNpc());
  text = "ID,Type," + full.first + "\n";
  for (int id = 1; id <= 150; ++id) text += std::to_string(id) + ",1," + full.second + "\n";
  text += "151,1," + failing + "\n";
  EXPECT_FALSE(table->LoadFromMemory("npc.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  EXPECT_EQ(table->Find(151), nullptr);
  ASSERT_NE(table->Find(150), nullptr);
  const std::string full150 = Describe(*table->Find(150));
  // A second text into the same table: its new record takes the failed
  // row's place and must hold only what its own row says.
  const std::string plain = "ID,Type,Lev\n152,1,3\n";
  ASSERT_TRUE(table->LoadFromMemory("npc.csv", plain.data(), static_cast<int>(plain.size()), false, nullptr, nullptr));
  ASSERT_NE(table->Find(152), nullptr);
  CGameResTableNpc fresh;
  ASSERT_TRUE(fresh.LoadFromMemory("npc.csv", plain.data(), static_cast<int>(plain.size()), false, nullptr, nullptr));
  ASSERT_NE(fresh.Find(152), nullptr);
  EXPECT_EQ(Describe(*table->Find(152)), Describe(*fresh.Find(152)));
  EXPECT_TRUE(table->Find(152)->Skills.empty());
  EXPECT_TRUE(table->Find(152)->Name.empty());
  // The records before stay as they were read.
  EXPECT_EQ(Describe(*table->Find(150)), full150);
  EXPECT_EQ(table->Find(1)->Name, "Guard");
  EXPECT_EQ(table->GetIdIndex().size(), 151u);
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
