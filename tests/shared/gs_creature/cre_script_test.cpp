// The creature functions as scripts call them: every function with an
// unknown id and with nil or strings for numbers answers its default without
// a script error, and each does its work on a live creature.
#include "cre_test_support.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/misc/game_script_bind.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_npc/game_npc.h"
#include "script/ev_lua_bind.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_expression.h"
#include <set>
#include <map>

// An NPC made without an NPC row, as a script finds it in the world.
class CScriptTestNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CScriptTestNpc)

 public:
  enum { CLASS_ID = 1969 };
  bool Init(int32_t a, int32_t b) override { return CGameCreature::Init(a, b); }
};
EV_OBJECT_IMPLEMENT(CScriptTestNpc, CGameNpc, CScriptTestNpc::CLASS_ID, nullptr)

namespace {

using namespace cretest;

class CreScriptTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld(40, 40);
    SetGameWorld(world);
    mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    ASSERT_NE(mgr, nullptr);
    script = mgr->CreateScript();
    ASSERT_NE(script, nullptr);
    RegisterCreatureScriptFunctions(script);
    RegisterCreatureMethods(script);
  }
  void TearDown() override {
    if (script) mgr->DestroyScript(script);
    CreTest::TearDown();
  }
  // The expression's value as text ("nil" for no result); a script error
  // fails the test.
  std::string Eval(const std::string& expr) {
    const std::string chunk = "R = tostring((" + expr + "))";
    EXPECT_TRUE(script->DoString(chunk.c_str())) << expr << ": " << script->GetError();
    return script->GetScriptVar("R").GetString();
  }
  std::string Id(CGameCreature* c) { return std::to_string(c->GetObjectId()); }
  EvScriptMgr* mgr = nullptr;
  EvLuaBase* script = nullptr;
};

TEST_F(CreScriptTest, SeventyOneFunctionsAreBoundInOrder) {
  ASSERT_EQ(g_creScriptFunctionCount, 71);
  EXPECT_STREQ(CreScriptFunctionName(0), "GetBaseDps");
  EXPECT_STREQ(CreScriptFunctionName(70), "SetEctypeRunnerValue");
  EXPECT_EQ(CreScriptFunctionName(71), nullptr);
  for (int i = 0; i < g_creScriptFunctionCount; ++i)
    EXPECT_EQ(Eval(std::string("type(") + CreScriptFunctionName(i) + ")"), "function") << CreScriptFunctionName(i);
}

TEST_F(CreScriptTest, EveryFunctionAnswersItsDefaultForUnknownIdsNilAndStrings) {
  // The default of each function when its creature is missing.
  const std::map<std::string, std::string> defaults = {
      {"GetCreParty", "6"},         {"GetUserNameByObjId", "noname"}, {"GetCreName", ""},
      {"IsDead", "1"},              {"IfCreRideThenUnRide", "1"},     {"SetPosition", "1"},
      {"MoveTo", "1"},              {"UseSkill", "invalid"},          {"GetCreVarString", ""},
      {"CreIsBoss", "false"},       {"CreIsRide", "false"},           {"IsSit", "false"},
      {"IsInEctype", "false"},      {"IsInBattle", "false"},          {"IsGm", "false"},
      {"GetProb", "false"},         {"GetExpTable_LevelExp", "2147483647"},
      {"GetExpTable_LevelNimbus", "2147483647"}, {"GetLevelNeedExp", "2147483647"},
  };
  const char* noResult[] = {"SetHp", "SetDirection", "SetLev", "AddExp", "AddNimbus", "AddMoney",
                            "CreState_AddMovable", "CreState_AddAttackable", "Revive", "Die",
                            "PlayPose", "ClearPose", "SetModel", "SetScale", "SetFreeze",
                            "SetForceColor", "ExchangeCrePos", "CreSetPositionById", "AddPoint",
                            "ResetMonster", "AddRobotRecordNum", "CreAiAddMoveTo", "CreAiAddFollow",
                            "CreAiClear", "SetCreVarInt", "SetCreVarFloat", "SetCreVarString",
                            "SetEctypeRunnerValue"};
  const std::set<std::string> silent(std::begin(noResult), std::end(noResult));
  const std::string argLists[] = {"987654", "", "nil", "'abc', 'def', 'x'", "{}, true"};
  for (int i = 0; i < g_creScriptFunctionCount; ++i) {
    const std::string name = CreScriptFunctionName(i);
    if (name == "GetBaseDps" || name == "GetBaseHp" || name == "GetProb") continue;
    std::string expected = "0";
    if (silent.count(name)) expected = "nil";
    auto it = defaults.find(name);
    if (it != defaults.end()) expected = it->second;
    for (const std::string& args : argLists)
      EXPECT_EQ(Eval(name + "(" + args + ")"), expected) << name << "(" << args << ")";
  }
  // Level 0 (nil or a string reads as 0): (0+5)^2/30 = 0, + 5.
  EXPECT_EQ(Eval("GetBaseDps('x')"), "5");
  EXPECT_EQ(Eval("GetBaseHp(nil)"), std::to_string(static_cast<int>(5 * 18 * 0.75)));
  EXPECT_EQ(Eval("GetProb('abc')"), "false");
  EXPECT_EQ(Eval("GetProb(nil)"), "false");
  EXPECT_TRUE(Logged("ERRO CREATURE OBJ ID Error\n")) << "the changing functions log";
  EXPECT_TRUE(Logged("ERRO GetUserNameByObjId Error\n"));
  EXPECT_TRUE(Logged("ERRO npc obj id Error\n"));
}

TEST_F(CreScriptTest, ReadersAnswerTheCreaturesValues) {
  CGameCreature* c = NewCreature(205, 419);
  c->GetData().m_name = "Wolf";
  c->GetData().m_party = 2;
  c->GetData().m_level = 17;
  c->GetData().m_hp = 33;
  c->GetData().m_mp = 12;
  c->GetData().m_maxHp = {200, 50, 50};  // (250) * 50 / 100
  c->GetData().m_maxMp = {80, 0, 100};
  c->GetData().m_moveSpeed = {100, 20, 150};
  c->GetData().m_dps = 10;
  c->GetData().m_dpsMinAdd = 4;
  c->GetData().m_dpsMaxAdd = 9;
  CGameCreature* d = NewCreature(205 + 30, 419 + 40);
  const std::string id = Id(c);
  struct Case {
    std::string expr, expected;
  } cases[] = {
      {"FindCre(" + id + ")", "1"},
      {"GetCrePosX(" + id + ")", "10"},
      {"GetCrePosY(" + id + ")", "20"},
      {"GetCreParty(" + id + ")", "2"},
      {"GetCreLev(" + id + ")", "17"},
      {"GetCreHp(" + id + ")", "33"},
      {"GetCreHp(" + id + ", 5)", "33"},
      {"GetCreHp()", "0"},
      {"GetCreMaxHp(" + id + ")", "125"},
      {"GetCreMp(" + id + ")", "12"},
      {"GetCreMaxMp(" + id + ")", "80"},
      {"GetCreSpeed(" + id + ")", "180"},
      {"GetCreDistance(" + id + ", " + Id(d) + ")", "50"},
      {"GetCreName(" + id + ")", "Wolf"},
      {"GetCreDpsAvg(" + id + ")", std::to_string(10 + (4 + 9) / 2)},
      {"IsUser(" + id + ")", "0"},
      {"IsDead(" + id + ")", "0"},
      {"GetBaseDps(10)", std::to_string(15 * 15 / 30 + 15)},
      {"GetProb(1)", "true"},
      {"GetProb(0)", "false"},
      {"GetCrePosX(" + id + ".9)", "10"},  // an id with a fraction is truncated
  };
  for (const Case& k : cases) EXPECT_EQ(Eval(k.expr), k.expected) << k.expr;
}

// The base curves take any level a creature can have; a script's level
// beyond that is refused with the function's line and answers 0.
TEST_F(CreScriptTest, BaseCurvesRefuseLevelsNoCreatureHas) {
  const auto dps = [](int64_t l) { return (l + 5) * (l + 5) / 30 + l + 5; };
  const struct {
    const char* function;
    int64_t level;
    bool taken;
  } cases[] = {
      {"GetBaseDps", 99, true},        {"GetBaseHp", 99, true},
      {"GetBaseDps", 32767, true},     {"GetBaseHp", 32767, true},
      {"GetBaseDps", -32768, true},    {"GetBaseHp", -7, true},
      {"GetBaseDps", 32768, false},    {"GetBaseHp", 65536, false},
      {"GetBaseDps", 65536, false},    {"GetBaseHp", -65536, false},
      {"GetBaseDps", 2147483647, false}, {"GetBaseHp", -2147483647, false},
  };
  for (const auto& c : cases) {
    lines.clear();
    const std::string call = std::string(c.function) + "(" + std::to_string(c.level) + ")";
    const bool hp = std::string(c.function) == "GetBaseHp";
    const int64_t value = hp ? static_cast<int64_t>(dps(c.level) * 18 * 0.75) : dps(c.level);
    EXPECT_EQ(Eval(call), c.taken ? std::to_string(value) : "0") << call;
    const std::string line = "ERRO " + std::string(c.function) + " Error: level " + std::to_string(c.level) +
                             " out of range\n";
    EXPECT_EQ(Logged(line), !c.taken) << call << All();
  }
}

// Tiles and positions a script names may lie anywhere in the int range:
// what the readers make of them is held at the int range, never wrapped.
TEST_F(CreScriptTest, TilesAndPositionsFarOffTheMapAreHeldAtTheIntRange) {
  CGameCreature* c = NewCreature(200, 200);
  CGameCreature* d = NewCreature(200, 200);
  const std::string id = Id(c);
  const struct {
    std::string expr, expected;
  } cases[] = {
      {"GetPosDistanceGrid(" + id + ", 10, 10)", "14"},
      {"GetPosDistanceGrid(" + id + ", 2147483647, 0)", "2147483647"},
      {"GetPosDistanceGrid(" + id + ", -2147483648, -2147483648)", "2147483647"},
      {"SetPosition(" + id + ", 2147483647, -2147483648)", "0"},
      {"GetCrePosX(" + id + ")", "2147483647"},
      {"GetCrePosY(" + id + ")", "-2147483648"},
      {"GetCreDistance(" + id + ", " + Id(d) + ")", "2147483647"},
      {"SetPosition(" + id + ", 10, 10)", "0"},
      {"GetCrePosX(" + id + ")", "10"},
      {"GetCreDistance(" + id + ", " + Id(d) + ")", "0"},
  };
  for (const auto& k : cases) EXPECT_EQ(Eval(k.expr), k.expected) << k.expr;
}

TEST_F(CreScriptTest, WritersChangeTheCreature) {
  CGameCreature* c = NewCreature(200, 200);
  const std::string id = Id(c);
  c->GetData().m_maxHp = {400, 0, 100};
  Eval("SetHp(" + id + ", 50)");
  EXPECT_EQ(c->GetData().m_hp, 200);
  Eval("SetHp(" + id + ", 150)");
  EXPECT_EQ(c->GetData().m_hp, 400) << "never above max HP";
  Eval("SetHp(" + id + ", 2147483647)");
  EXPECT_EQ(c->GetData().m_hp, 400) << "a huge percentage does not wrap";
  Eval("SetHp(" + id + ", -50)");
  EXPECT_EQ(c->GetData().m_hp, 0) << "never negative";
  EXPECT_EQ(Eval("SetPosition(" + id + ", 12, 13)"), "0");
  EXPECT_FLOAT_EQ(c->m_position.x, 240);
  EXPECT_FLOAT_EQ(c->m_position.y, 260);
  for (int i = 0; i < 7; ++i) Eval("AddPoint(" + id + ")");
  EXPECT_EQ(c->GetData().m_points, 5);
  Eval("CreState_AddMovable(" + id + ", 1)");  // a number reads as false: a remove
  EXPECT_EQ(c->GetSpecialCounter(SS_MOVE), 0);
  Eval("CreState_AddMovable(" + id + ", true)");
  EXPECT_EQ(c->GetSpecialCounter(SS_MOVE), 1);
  Eval("SetCreVarInt(" + id + ", 'a', 7.9)");
  Eval("SetCreVarFloat(" + id + ", 'b', 2.5)");
  Eval("SetCreVarString(" + id + ", 'c', 'text')");
  EXPECT_EQ(Eval("GetCreVarInt(" + id + ", 'a')"), "7");
  EXPECT_EQ(Eval("GetCreVarInt(" + id + ", 'b')"), "2");
  EXPECT_EQ(Eval("GetCreVarFloat(" + id + ", 'b')"), "2.5");
  EXPECT_EQ(Eval("GetCreVarString(" + id + ", 'c')"), "text");
  EXPECT_EQ(Eval("GetCreVarString(" + id + ", nil)"), "");
  Eval("PlayPose(" + id + ", 'sitdown', false)");
  c->GetObjectAction()->Tick(0);
  EXPECT_EQ(Eval("IsSit(" + id + ")"), "true");
  EXPECT_EQ(Eval("MoveTo(" + id + ", 20, 10)"), "1");
  EXPECT_EQ(c->GetObjectAction()->GetActionType(), ACT_MoveTo);
  Eval("Die(" + id + ")");
  EXPECT_TRUE(c->IsDead());
  EXPECT_EQ(Eval("SetPosition(" + id + ", 1, 1)"), "1") << "dead: refused";
}

// A script's float that no int holds reads back as int 0; one that fits is
// truncated as before.
TEST_F(CreScriptTest, AFloatVariableWithNoIntReadsZeroAsAnInt) {
  CGameCreature* c = NewCreature(200, 200);
  const std::string id = Id(c);
  const std::pair<const char*, const char*> cases[] = {
      {"2.5", "2"}, {"-7.9", "-7"}, {"1e30", "0"}, {"-3.19e38", "0"}, {"1/0", "0"}, {"-1/0", "0"}, {"0/0", "0"},
  };
  for (const auto& k : cases) {
    Eval("SetCreVarFloat(" + id + ", 'f', " + k.first + ")");
    EXPECT_EQ(Eval("GetCreVarInt(" + id + ", 'f')"), k.second) << k.first;
  }
}

TEST_F(CreScriptTest, AiFunctionsQueueAndClearCommands) {
  ASSERT_TRUE(InitAiPriority());
  CGameCreature* c = NewCreature(100, 100);
  CGameCreature* t = NewCreature(200, 100);
  Eval("CreAiAddFollow(" + Id(c) + ", " + Id(t) + ")");
  EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 1);
  Eval("CreAiAddFollow(" + Id(c) + ", 999999)");
  EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 1) << "a missing target queues nothing";
  Eval("CreAiClear(" + Id(c) + ")");
  EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 0);
}

TEST_F(CreScriptTest, CheckMoveToAnswersForEveryNpcAPlayersPetIncluded) {
  struct Case {
    const char* what;
    bool npc, pet, walking;
    const char* answer;
  } cases[] = {{"NPC walking", true, false, true, "1"},    {"NPC standing", true, false, false, "0"},
               {"pet walking", true, true, true, "1"},     {"pet standing", true, true, false, "0"},
               {"no NPC", false, false, true, "0"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CGameCreature* c = nullptr;
    if (k.npc) {
      c = static_cast<CGameCreature*>(world->CreateObject(CScriptTestNpc::CLASS_ID, 0, 0, 0));
      ASSERT_NE(c, nullptr);
      c->OnEnterWorld();
      c->EnterScene(scene, 100, 100, 0);
      c->GetObjectAction()->Tick(0);
      c->SetUserPetFlag(k.pet);
    } else {
      c = NewCreature(100, 100);
    }
    if (k.walking) {
      ASSERT_TRUE(c->GetObjectAction()->SetMoveTo(300, 100, 0));
    }
    lines.clear();
    EXPECT_EQ(Eval("CheckMoveTo(" + Id(c) + ")"), k.answer);
    EXPECT_EQ(Logged("ERRO npc obj id Error\n"), !k.npc) << All();
    world->DestroyObject(c, true);
  }
}

TEST_F(CreScriptTest, UseSkillAnswersInvalidOutOfRangeOrSuccess) {
  CGameCreature* c = NewCreature(100, 100);
  CGameCreature* near = NewCreature(150, 100);
  CGameCreature* far = NewCreature(700, 100);
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  items.AddSkill(55).Release.MaxTargetRange = GetGameExpression()->Compile("100");
  items.AddSkill(55).IsPassive = false;  // a skill to use on a creature
  items.AddSkill(55).Release.TargetType = 1;
  cretest::Learn(c, 55);
  EXPECT_EQ(Eval("UseSkill(" + Id(c) + ", " + Id(near) + ", 56, 0, 0, 0)"), "invalid");
  EXPECT_EQ(Eval("UseSkill(" + Id(c) + ", " + Id(far) + ", 55, 0, 0, 0)"), "out of range");
  EXPECT_EQ(Eval("UseSkill(" + Id(c) + ", " + Id(near) + ", 55, 0, 0, 0)"), "success");
  EXPECT_EQ(Eval("UseSkill(" + Id(c) + ", 999999, 55, 1, 120, 100)"), "success") << "a point ignores the target";
  ASSERT_EQ(GetSkillUses().size(), 2u);
  EXPECT_EQ(GetSkillUses()[1].targetKind, TARGET_POINT);
  EXPECT_FLOAT_EQ(GetSkillUses()[1].x, 120) << "grid values as they are";
  c->GetSkills()->RemoveSkill(55);  // before its definition goes
}

TEST_F(CreScriptTest, CreatureMethodsWorkOnScriptObjectsAndLogANullObject) {
  CGameCreature* c = NewCreature(100, 100);
  c->GetData().m_faction = 1;
  lua_State* L = script->GetLuaState();
  PushScriptObject(L, c);
  EvLua_SetGlobal(L, "C");
  EXPECT_EQ(Eval("C:GetObjectId()"), Id(c));
  EXPECT_EQ(Eval("C:GetFaction()"), "1");
  EXPECT_EQ(Eval("C:IsUser()"), "false");
  EXPECT_EQ(Eval("C:GetAIObj()"), "nil");
  EXPECT_EQ(Eval("C:IsSit()"), "false");
  EXPECT_EQ(Eval("C:isnull()"), "false");
  // A table without an object is no script object: the argument error.
  EXPECT_FALSE(script->DoString("CGameCreature.GetObjectId({})"));
  EXPECT_NE(std::string(script->GetError()).find("CGameCreature expected, got nil"), std::string::npos)
      << script->GetError();
  // An object whose creature went away acts as a null one.
  world->DestroyObject(c, true);
  EXPECT_EQ(Eval("C:GetObjectId()"), "nil");
  EXPECT_EQ(Eval("C:isnull()"), "true");
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: CGameCreature)\n")) << All();
  PushScriptObject(L, static_cast<CGameCreature*>(nullptr));
  EvLua_SetGlobal(L, "N");
  EXPECT_EQ(Eval("N"), "nil");
}

}  // namespace
