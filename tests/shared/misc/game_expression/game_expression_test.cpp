#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/core/ev_assert.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/misc/game_expression/expr_test_support.h"

using exprtest::ExprTest;
using exprtest::SResult;
using ev_base::ev_expr::EvExprInst;

namespace {

// The shared functions in their registration order, as the data tables and
// the client's later registrations rely on them.
const char* const kNames[] = {
    "iMin", "iMax", "fMin", "fMax", "Random", "iRandomSelect", "fRandomSelect", "GetProb",
    "GetProbAndExpr", "RunScript", "SvrRunScript", "CltRunScript", "ForceInt", "ForceFloat", "None",
    "RunExprList", "NowSecond", "LocalTimeYear", "LocalTimeMonth", "LocalTimeDay", "LocalTimeHour",
    "LocalTimeMinute", "LocalTimeSecond", "GetId", "selfGetId", "GetLev", "selfGetLev", "GetHp",
    "selfGetHp", "GetMp", "GetMaxHp", "selfGetMaxHp", "GetMaxMp", "GetEnergy", "GetArmor",
    "GetObjectId", "IsInBattle", "GetParty", "GetFaction", "GetDpsAvg", "GetDpsMin", "GetDpsMax",
    "selfGetDpsAvg", "selfGetDpsMin", "selfGetDpsMax", "GetHeal", "selfGetHeal", "GetUltraHealRate",
    "AddDeltaDmg", "AddDeltaDmgRate", "AddDeltaDmgAll", "AddDeltaDmgRateAll", "AddDmgPreReceive",
    "ClearDmgPreReceive", "GetPartyHp", "GetPartyMp", "GetPartyDps", "RideSpeedRate", "IsBodyBack",
    "GetBaseDps", "GetBaseHp", "GetBaseMp", "GetBaseArmor", "GetBaseHeal", "GetBaseDodge",
    "GetBaseHit", "GetBaseCHit", "CanForgetSmallPetSkill", "CanForgetSmallPetSkillByStudy",
    "CanForgetPetSingleSkill", "ForgetSmallPetEffect", "CanAddSmallPetEffect",
    "ClearSmallPetEffects", "ClearSmallPetEffectsByStudy", "AddSmallPetEffect",
    "CanForgetSmallPetPoints", "ClearSmallPetPoints", "UpdateSmallPetRate", "EnhanceSmallPetMaster",
    "SetDpsReachMin", "CanReleaseSmallPet", "IsSit", "AddAchievement", "CanAddAchievement",
    "GetPoints", "selfGetPoints", "Heal", "RecvDmg", "ApplyDmg", "ReleaseHitAndDmg", "AddHp",
    "AddMp", "AddEnergy", "AddEnergyRegRate", "AddEnergyStay", "AddStr", "AddDex", "AddWit",
    "AddCon", "AddSpr", "AddStrRate", "AddDexRate", "AddWitRate", "AddConRate", "AddSprRate",
    "AddDmg", "AddDmgRate", "AddDmgRateAll", "AddArmor", "AddArmorAll", "AddArmorRate",
    "AddArmorRateAll", "AddMaxHp", "AddMaxHpRate", "AddMaxMp", "AddMaxMpRate", "AddHpReg",
    "AddMpReg", "AddMoveSpeedRate", "AddAttackSpeedRate", "AddCHitRate", "AddCHitDmgRate", "AddHit",
    "AddDodge", "AddCHit", "AddTough", "AddParry", "AddHitRateAll", "AddDodgeRateAll",
    "AddCHitRateAll", "AddToughRateAll", "AddParryRateAll", "AddUltraHeal", "AddUltraHealRate",
    "AddHealCHitRateAll", "AddDps", "AddDpsMin", "AddDpsMax", "SetModel", "ResetModel", "Ride",
    "IsUser", "IsUserPet", "SetFreeze", "SetScale", "AddScale", "SetForceColor", "PlayPose",
    "LockPose", "UnlockPose", "GotoState", "GotoDefaultState", "AddSmallPetExpRate", "IsMe",
    "SetPatrolActive", "IsTargetItemType", "GetSmallPetLev", "CanSmallPetImmolate",
    "SmallPetImmolate", "CanSmallPetTransform", "SmallPetTransform", "IsActivityActive", "IsNpc",
    "IsBoss", "UserPkState", "SetTitle", "AddExp", "AddNimbus", "AddMoney", "AddBindMoney",
    "AddExpRate", "AddNimbusRate", "AddMoneyRate", "AddSoulFlashExpRate", "AddPoint", "AbsorbMp",
    "AddUseMpRate", "AddSkillPreTimeRate", "AddUltraTalentPoint", "ClearUltraTalentPoint",
    "AddAbsorbHpRate", "EnterBattle", "AddPk", "State_AddMovable", "State_AddAttackable",
    "State_AddBeAttackable", "State_AddOperateItem", "State_AddRangeAttackable", "State_AddRidable",
    "State_GetMovable", "State_GetAttackable", "State_GetBeAttackable", "State_GetOperateItem",
    "State_GetRangeAttackable", "State_GetRidable", "ItemGetLevel", "ItemGetWeaponDps",
    "ItemGetArmor", "ItemGetMAttr", "ItemGetCon", "ItemGetSpr", "ItemGetStr", "ItemGetDex",
    "ItemGetWit", "ItemGetUltraHeal", "ItemGetHit", "ItemGetDodge", "ItemGetCHit", "ItemGetTough",
    "ItemGetParry", "ItemGetMinDmg", "ItemGetMaxDmg", "ItemGetMaxHp", "ItemGetHpRecover",
    "ItemGetMpRecover", "ItemGetMagicArmor", "AddItem", "AddItemEx", "RemoveItem", "GetItemSpace",
    "GetTeacherPoint", "GetItemCount", "GetTaskItemSpace", "HaveComposing", "AddComposing",
    "SetSoulFlashLev", "GetSoulFlashLev", "SkillStudyLevel", "UsingSkillStudyLevel", "DmgMin",
    "DmgMax", "SkillStdDmg", "SkillStdDmgMin", "SkillStdDmgMax", "DpsAndSkillAvg", "DpsAndSkillMin",
    "DpsAndSkillMax", "selfDpsAndSkillAvg", "selfDpsAndSkillMin", "selfDpsAndSkillMax", "FindSkill",
    "GetSkillLevel", "selfGetSkillLevel", "UsingSkillLevel", "SkillAddCdTime", "SkillAddPreTime",
    "SkillAddLoadingTime", "SkillAddUseMp", "SkillAddMaxTargetCount", "SkillAddMaxTargetRange",
    "SkillAddTargetRadius", "SkillAddDamage", "SkillAddCriticalRate", "SkillAddCriticalDamageRate",
    "ClearTalent", "AddBreakRatePre", "AddBreakRateLoading", "SetSkillCoolDown", "GetFriendNumber",
    "GetEnemyNumber", "GetBlockNumber", "BuffParam1", "BuffParam2", "BuffLevel",
    "GetBuffLeftMSeconds", "FindBuffParam1", "FindBuffParam2", "ModifyBuffParam1",
    "ModifyBuffParam2", "FindBuffLevel", "AddBuff", "RemoveBuff", "RemoveSpecialBuffs",
    "RemoveCombatPetSpecialBuffs", "FindBuff", "FindSpecialBuffs", "AddBuffResist",
    "GetRandomBenefitEffect", "CalcBuffAttenuation", "BuffStop", "BuffStopIf", "AddHate",
    "AddUltraHateRate", "CanFeed", "CanTame", "CanPickHerb", "CanPickStone", "CanPickGas",
    "MonsterGetHp", "MonsterGetDps", "MonsterGetArmor", "MonsterGetExp", "NpcResId", "Distance",
    "EnterAir", "LeaveAir", "CanMove", "TileIsLine", "IsInDefScene", "IsInDungeon",
    "CheckTaskFinished", "CheckTaskFinishedOne", "CheckTaskFinishedAll", "GetIdentifiedItemCount",
    "GetSmithingItemCount", "GetUserTeacherCount", "GetUserStudentCount", "IfUserHaveGuild",
    "IsUserGuildLeader", "IfHaveGuildPet", "LifeTreeDistance", "GetTalentPointUsed",
    "IsYiNianTaskFull", "GetYiNianTaskBindNpc", "AddGuildContribute", "GuildContribute",
};

ExprValue Value(int tag, int32_t i, float f = 0) {
  ExprValue v;
  v.m_iTag = tag;
  v.m_uRaw = 0;
  if (tag == ev_base::ev_expr::ET_FLOAT) v.m_f = f;
  else if (tag == ev_base::ev_expr::ET_BOOL) v.m_b = static_cast<uint8_t>(i);
  else v.m_i = i;
  return v;
}

}  // namespace

// ---- registry ----

TEST_F(ExprTest, TheHostRegistersTheSharedFunctionsInTheirFixedOrderFromZero) {
  if (evtest::RanInAFreshProcess()) return;
  ASSERT_EQ(sizeof(kNames) / sizeof(kNames[0]), 316u);
  for (uint32_t i = 0; i < 316; ++i) EXPECT_STREQ(host->GetCallName(i), kNames[i]) << "position " << i + 1;
  // Nothing beyond: the client's own functions take 316 onwards.
  EXPECT_STREQ(host->GetCallName(316), host->GetCallName(100000));
}

TEST_F(ExprTest, EveryRegisteredNameCompilesAndALetterCaseChangeDoesNot) {
  for (const char* name : kNames) {
    EvExprInst* e = host->Compile(name);
    EXPECT_NE(e, nullptr) << name;
    host->FreeExpr(e);
  }
  EXPECT_EQ(host->Compile("imin(1)"), nullptr);
  EXPECT_EQ(host->Compile("GETLEV"), nullptr);
}

TEST_F(ExprTest, ANameRegisteredTwiceIsRefusedAndTheFirstStays) {
  struct CDuplicate : ev_base::EvExprManager::ExprCall {
    CDuplicate() : ExprCall("iMin") {}
    bool OnCall(EvExprInst*, int, ev_base::ev_expr::EvExprValue**, ev_base::ev_expr::EvExprValue* r) override {
      r->m_iTag = ev_base::ev_expr::ET_INTEGER;
      r->m_i = 777;
      return true;
    }
  } duplicate;
  EXPECT_FALSE(host->RegisterCall(&duplicate));
  EXPECT_EQ(Eval("iMin(4, 9)").i, 4);
  EXPECT_STREQ(host->GetCallName(0), "iMin");
}

TEST_F(ExprTest, RegisteringAgainDoesNothing) {
  if (evtest::RanInAFreshProcess()) return;
  host->RegisterFunctions();
  EXPECT_STREQ(host->GetCallName(315), "GuildContribute");
  EXPECT_STREQ(host->GetCallName(316), host->GetCallName(100000));
}

// ---- conversions ----

TEST_F(ExprTest, ValuesReadAsIntegerAndFloatByTheirTag) {
  struct Case {
    int tag;
    int32_t i;
    float f;
    int32_t asInt;
    float asFloat;
  } cases[] = {
      {ev_base::ev_expr::ET_BOOL, 1, 0, 1, 1.0f},
      {ev_base::ev_expr::ET_BOOL, 0, 0, 0, 0.0f},
      {ev_base::ev_expr::ET_INTEGER, -42, 0, -42, -42.0f},
      {ev_base::ev_expr::ET_FLOAT, 0, 2.9f, 2, 2.9f},
      {ev_base::ev_expr::ET_FLOAT, 0, -2.7f, -2, -2.7f},
      {ev_base::ev_expr::ET_CHAR, 65, 0, 0, 0.0f},
      {ev_base::ev_expr::ET_STRING, 0, 0, 0, 0.0f},
      // Out of range floats saturate instead of wrapping.
      {ev_base::ev_expr::ET_FLOAT, 0, 1e20f, 2147483647, 1e20f},
      {ev_base::ev_expr::ET_FLOAT, 0, -1e20f, -2147483647 - 1, -1e20f},
  };
  for (const Case& c : cases) {
    const ExprValue v = Value(c.tag, c.i, c.f);
    EXPECT_EQ(ExprValue_GetInt(v), c.asInt) << c.tag << " " << c.i << " " << c.f;
    EXPECT_EQ(ExprValue_GetFloat(v), c.asFloat) << c.tag << " " << c.i << " " << c.f;
  }
}

TEST_F(ExprTest, RoundToIntTakesHalvesAwayFromZero) {
  const float below = std::nextafter(0.5f, 0.0f);
  struct Case {
    float x;
    int32_t expected;
  } cases[] = {
      {0.5f, 1}, {-0.5f, -1}, {1.5f, 2}, {-1.5f, -2}, {2.5f, 3}, {-2.5f, -3}, {0.0f, 0}, {-0.0f, 0},
      {0.4999999f, 1}, {0.4999998f, 0}, {1.2f, 1}, {-1.2f, -1}, {below, 1},
      {std::numeric_limits<float>::quiet_NaN(), 0}, {3e9f, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
}

// ---- compile ----

TEST_F(ExprTest, CompilingNothingGivesNullAndLogsNothing) {
  EXPECT_EQ(host->Compile(nullptr), nullptr);
  EXPECT_EQ(host->Compile(""), nullptr);
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(ExprTest, ACompileFailureIsLoggedOnlyOnAServerWorldWhileTheFlagIsSet) {
  CGameWorld* world = new CGameWorld();
  struct Case {
    bool client;
    bool flag;
    bool logged;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    lines.clear();
    world->SetClient(c.client);
    host->SetLogCompileError(c.flag);
    EXPECT_EQ(host->Compile("NoSuchFunction(1)"), nullptr);
    EXPECT_EQ(!lines.empty(), c.logged) << c.client << c.flag << All();
    if (c.logged) {
      EXPECT_EQ(lines[0].substr(0, 4), "ERRO");
    }
  }
  host->SetLogCompileError(true);
  delete world;
  lines.clear();
  EXPECT_EQ(host->Compile("NoSuchFunction(1)"), nullptr);
  EXPECT_TRUE(lines.empty()) << "no world, no log";
}

TEST_F(ExprTest, CompileListKeepsTheValidPiecesInOrderAndAppends) {
  std::vector<EvExprInst*> list;
  host->CompileList("iMin(1);;iMax(2)", list);
  ASSERT_EQ(list.size(), 2u);
  host->CompileList("ForceInt(3);Nope(;ForceInt(4)", list);
  ASSERT_EQ(list.size(), 4u);
  const int32_t expected[] = {1, 2, 3, 4};
  SExprContent ctx;
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(host->GetExprInteger(list[i], &ctx, 0), expected[i]);
  for (EvExprInst* e : list) host->FreeExpr(e);
  std::vector<EvExprInst*> none;
  host->CompileList(nullptr, none);
  host->CompileList("", none);
  EXPECT_TRUE(none.empty());
}

// ---- calling contract and getters ----

TEST_F(ExprTest, AWrongArgumentCountFailsTheWholeEvaluation) {
  const char* failing[] = {"iMin", "1 + iMax", "ForceInt(1, 2)", "ForceFloat", "DmgMin(1, 2)",
                           "SkillStudyLevel(1)", "Random(1)", "MonsterGetExp", "LocalTimeYear"};
  for (const char* text : failing) EXPECT_FALSE(Eval(text).ok) << text;
  EXPECT_TRUE(Eval("None(1, 2, 3)").ok);
  EXPECT_EQ(Eval("None(1, 2, 3)").tag, ev_base::ev_expr::ET_BOOL);
  EXPECT_EQ(Eval("None(1, 2, 3)").b, 0);
  EXPECT_TRUE(Eval("NowSecond(1, 2)").ok);
}

TEST_F(ExprTest, GettersConvertOrFallBackWithTheirLogLine) {
  SExprContent ctx;
  EXPECT_EQ(host->GetExprInteger(nullptr, &ctx, 0), 0);
  EXPECT_EQ(host->GetExprFloat(nullptr, &ctx, 0), 0.0f);
  EXPECT_TRUE(host->GetExprBool(nullptr, &ctx, 0));
  EXPECT_TRUE(lines.empty());
  EvExprInst* bad = host->Compile("iMin");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(host->GetExprInteger(bad, &ctx, 0), 0);
  EXPECT_EQ(host->GetExprFloat(bad, &ctx, 0), 0.0f);
  EXPECT_FALSE(host->GetExprBool(bad, &ctx, 0));
  EXPECT_TRUE(Logged("ERRO [CGameExpression::GetExprInteger] execute expr error!\n")) << All();
  EXPECT_TRUE(Logged("ERRO [CGameExpression::GetExprFloat] execute expr error!\n")) << All();
  EXPECT_TRUE(Logged("ERRO [CGameExpression::GetExprBool] execute expr error!\n")) << All();
  host->FreeExpr(bad);
  struct Case {
    const char* text;
    int32_t asInt;
    bool asBool;
  } cases[] = {// Only the low byte counts: -2.7f is 0xC02CCCCD, 1.0f is 0x3F800000.
               {"ForceFloat(-2.7)", -2, true}, {"ForceInt(256)", 256, false}, {"ForceFloat(1.0)", 1, false},
               {"ForceInt(1)", 1, true}, {"iMin(3, 2.9, 1 == 1)", 1, true}};
  for (const Case& c : cases) {
    EvExprInst* e = host->Compile(c.text);
    ASSERT_NE(e, nullptr) << c.text;
    EXPECT_EQ(host->GetExprInteger(e, &ctx, 0), c.asInt) << c.text;
    EXPECT_EQ(host->GetExprBool(e, &ctx, 0), c.asBool) << c.text;
    host->FreeExpr(e);
  }
}

// The host's compile holds a constant in its instance: for texts constant
// and not, each of the host's ways of evaluating (the typed getters, Execute
// outermost and nested in a release, the lists) and the rendering answer
// what an instance of the text's own tree answers.
TEST_F(ExprTest, EveryWayOfEvaluatingReadsAHeldConstantAsItsTreeReadsIt) {
  const char* const texts[] = {"7",     "-12",   "0",     "2.5",   "-0.5",    "1 < 2",   "2 > 3", "4 + 1",
                               "9.0",   "'c'",   "!0",    "012",   "1000000", "7 / 2",   "3 * 1.5",
                               "selfGetLev", "selfGetLev * 2", "iMin(3, 4)", "1 < selfGetLev"};
  CGameCreature* self = Make(9);
  const auto read = [&](EvExprInst* e, std::string* rendered) {
    SExprContent ctx;
    ctx.self = ctx.target = self;
    std::string out = std::to_string(host->GetExprInteger(e, &ctx, 0)) + " " +
                      std::to_string(host->GetExprFloat(e, &ctx, 0)) + " " +
                      std::to_string(host->GetExprBool(e, &ctx, 0));
    ExprValue* v = host->Execute(e, &ctx, 0, true);
    out += v ? " tag " + std::to_string(v->m_iTag) + " " + std::to_string(ExprValue_GetInt(*v)) : " null";
    // Nested in another evaluation's context, as a release runs its scripts.
    SExprContent outer;
    outer.self = self;
    CReleaseAction release;
    outer.release = &release;
    v = host->Execute(e, &outer, 1, false);
    out += v ? " nested " + std::to_string(ExprValue_GetInt(*v)) : " nested null";
    std::vector<EvExprInst*> list = {e, e};
    int failed = -1;
    out += " list " + std::to_string(host->GetExprBoolList(list, &ctx, &failed)) + " " + std::to_string(failed);
    host->ExecuteList(list, &ctx, 0, true);
    char text[128];
    *rendered = host->EvalString(e, text, sizeof text) ? text : "<no text>";
    return out;
  };
  // The texts before the first call are constants.
  const size_t constants = 15;
  for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
    const char* text = texts[i];
    SCOPED_TRACE(text);
    EvExprInst* placed = host->Compile(text);
    EvExprInst* tree = host->EvExprManager::Compile(text, nullptr);
    ASSERT_TRUE(placed && tree);
    EXPECT_EQ(placed->m_uHolders, i < constants ? 2u : 0u);
    EXPECT_EQ(tree->m_uHolders, 0u);
    std::string placedText, treeText;
    EXPECT_EQ(read(placed, &placedText), read(tree, &treeText));
    EXPECT_EQ(placedText, treeText);
    host->FreeExpr(placed);
    host->FreeExpr(tree);
  }
}

TEST_F(ExprTest, ABoolListReportsTheFirstEntryThatDoesNotHold) {
  std::vector<EvExprInst*> list;
  host->CompileList("1 == 1;2 > 3;iMin", list);
  list.insert(list.begin(), nullptr);
  SExprContent ctx;
  int failed = -1;
  EXPECT_FALSE(host->GetExprBoolList(list, &ctx, &failed));
  EXPECT_EQ(failed, 2);
  std::vector<EvExprInst*> broken = {list[0], list[1], list[3]};
  EXPECT_FALSE(host->GetExprBoolList(broken, &ctx, &failed));
  EXPECT_EQ(failed, 2);
  EXPECT_TRUE(Logged("ERRO [CGameExpression::GetExprBool] execute expr error!\n"));
  std::vector<EvExprInst*> good = {nullptr, list[1]};
  failed = 99;
  EXPECT_TRUE(host->GetExprBoolList(good, &ctx, &failed));
  EXPECT_EQ(failed, 99);
  EXPECT_FALSE(host->GetExprBoolList(list, &ctx));
  for (EvExprInst* e : list) host->FreeExpr(e);
}

// ---- context ----

TEST_F(ExprTest, TheContextOfTheRunningEvaluationIsSeenAndTheLastOuterOneAfterwards) {
  CGameCreature* a = Make(3);
  CGameCreature* b = Make(7);
  EvExprInst* e = host->Compile("GetLev");
  CReleaseAction release;
  release.kind = RELEASE_SKILL;
  CSkillInstance learned;
  learned.SetLevel(4);
  release.sourceId = 55;
  release.skill = &learned;
  SExprContent ctx(a);
  ctx.release = &release;
  EXPECT_EQ(host->GetExprInteger(e, &ctx, 0), 3);
  EXPECT_EQ(ctx.skillId, 55);
  EXPECT_EQ(ctx.skillLevel, 4);
  EXPECT_EQ(host->GetContent()->target, a);
  EXPECT_EQ(host->GetContent()->skillId, 55);
  // A nested evaluation sees its own context and leaves the last one alone.
  struct CProbe : ev_base::EvExprManager::ExprCall {
    CProbe() : ExprCall("TestNestedProbe") {}
    bool OnCall(EvExprInst*, int, ev_base::ev_expr::EvExprValue**, ev_base::ev_expr::EvExprValue* r) override {
      CGameExpression* h = GetGameExpression();
      outer = h->GetContent()->target;
      SExprContent in(inner);
      EvExprInst* lev = h->Compile("GetLev");
      innerLevel = h->GetExprInteger(lev, &in, 0);
      h->FreeExpr(lev);
      after = h->GetContent()->target;
      r->m_iTag = ev_base::ev_expr::ET_INTEGER;
      r->m_i = 1;
      return true;
    }
    CGameCreature* inner = nullptr;
    CGameCreature* outer = nullptr;
    CGameCreature* after = nullptr;
    int32_t innerLevel = 0;
  };
  static CProbe probe;
  host->RegisterCall(&probe);
  probe.inner = b;
  EvExprInst* nested = host->Compile("TestNestedProbe");
  SExprContent outer(a);
  EXPECT_EQ(host->GetExprInteger(nested, &outer, 0), 1);
  EXPECT_EQ(probe.outer, a);
  EXPECT_EQ(probe.innerLevel, 7);
  EXPECT_EQ(probe.after, a);
  EXPECT_EQ(host->GetContent()->target, a);
  EXPECT_EQ(host->GetContent()->skillId, 0);
  host->FreeExpr(nested);
  host->FreeExpr(e);
}

// Evaluations nested several deep (the saved contexts outgrow their first
// storage on the way): each level sees its own context, before and after the
// one inside it, and the outermost one is left when all have ended.
TEST_F(ExprTest, EachNestedLevelSeesItsOwnContextBeforeAndAfterTheOneInside) {
  enum { LEVELS = 9 };
  struct CDeep : ev_base::EvExprManager::ExprCall {
    CDeep() : ExprCall("TestDeepProbe") {}
    bool OnCall(EvExprInst*, int, ev_base::ev_expr::EvExprValue**, ev_base::ev_expr::EvExprValue* r) override {
      CGameExpression* h = GetGameExpression();
      const int level = depth++;
      before[level] = h->GetContent()->target;
      int32_t inner = 0;
      if (level + 1 < LEVELS) {
        SExprContent in(creatures[level + 1]);
        inner = h->GetExprInteger(self, &in, 0);
      }
      after[level] = h->GetContent()->target;
      r->m_iTag = ev_base::ev_expr::ET_INTEGER;
      r->m_i = inner + 1;
      return true;
    }
    EvExprInst* self = nullptr;
    int depth = 0;
    CGameCreature* creatures[LEVELS] = {};
    CGameCreature* before[LEVELS] = {};
    CGameCreature* after[LEVELS] = {};
  };
  static CDeep deep;
  host->RegisterCall(&deep);
  for (int i = 0; i < LEVELS; ++i) deep.creatures[i] = Make(i + 1);
  deep.self = host->Compile("TestDeepProbe");
  ASSERT_NE(deep.self, nullptr);
  SExprContent outer(deep.creatures[0]);
  EXPECT_EQ(host->GetExprInteger(deep.self, &outer, 0), LEVELS);
  for (int i = 0; i < LEVELS; ++i) {
    EXPECT_EQ(deep.before[i], deep.creatures[i]) << i;
    EXPECT_EQ(deep.after[i], deep.creatures[i]) << i;
  }
  EXPECT_EQ(host->GetContent()->target, deep.creatures[0]);
  host->FreeExpr(deep.self);
}

// ---- damage list ----

TEST_F(ExprTest, TheDamageListAssertsPastFiveThousandEntriesAndAddsNothing) {
  for (int i = 0; i < 5000; ++i) host->AddDamage().amount = i;
  std::string text;
  try {
    host->AddDamage();
  } catch (const char* what) {
    text = what;
  }
  EXPECT_NE(text.find("m_Damages.size() < 5000"), std::string::npos) << text;
  EXPECT_EQ(host->GetDamages().size(), 5000u);
  EXPECT_EQ(host->GetDamages().back().amount, 4999);
  const SDamageInfo& fresh = host->GetDamages().front();
  EXPECT_EQ(fresh.objectId, 0u);
  host->ClearDamages();
  const SDamageInfo& e = host->AddDamage();
  EXPECT_EQ(e.flags, 0xA001);
  EXPECT_EQ(e.amount, 0);
}

TEST_F(ExprTest, ATopLevelEvaluationEmptiesTheListWhenAskedAndExecuteListOnce) {
  host->AddDamage();
  host->AddDamage();
  SExprContent ctx;
  EvExprInst* e = host->Compile("ForceInt(1)");
  host->Execute(e, &ctx, 0, false);
  EXPECT_EQ(host->GetDamages().size(), 2u);
  host->Execute(e, &ctx, 0, true);
  EXPECT_EQ(host->GetDamages().size(), 0u);
  host->AddDamage();
  host->ExecuteList({e, nullptr, e}, &ctx, 0, true);
  EXPECT_EQ(host->GetDamages().size(), 0u);
  EXPECT_EQ(host->Execute(nullptr, &ctx, 0, true), nullptr);
  host->FreeExpr(e);
}

// ---- bad input ----

TEST_F(ExprTest, HostileTextsFailWithoutHarm) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "iMin(";
  deep += "1";
  for (int i = 0; i < 5000; ++i) deep += ")";
  const std::string huge = "RunScript(\"" + std::string(1 << 20, 'x') + "\")";
  const std::string manyArgs = "iMin(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)";
  const char* failing[] = {"Unknown(1)", "GetLev(", "1 / 0", "ForceInt(1 % 0)", "GetArmor(\"x\", )"};
  for (const char* text : failing) {
    SResult r = Eval(text);
    EXPECT_FALSE(r.ok && r.tag == ev_base::ev_expr::ET_INTEGER && r.i != 0) << text;
  }
  EXPECT_FALSE(Eval(manyArgs).ok);
  Eval(deep);  // compiles or fails, never crashes
  SResult big = Eval(huge);
  EXPECT_TRUE(big.ok);
  EXPECT_EQ(big.i, 0) << "no script host";
  // Functions reaching a missing target fail the evaluation.
  for (const char* text : {"GetLev", "AddStr(1)", "AddDmg(1, 1)", "Heal(10)", "AddBuff(1)", "Distance(0, 0)",
                           "GetItemSpace", "CheckTaskFinished(1)", "SetModel(1)"})
    EXPECT_FALSE(Eval(text).ok) << text;
}

TEST_F(ExprTest, WrongTypedArgumentsReadAsZero) {
  EXPECT_EQ(Eval("iMax(\"abc\", -1)").i, 0);
  EXPECT_EQ(Eval("ForceFloat(\"7\")").f, 0.0f);
  CGameCreature* c = Make();
  c->GetData().m_armor[0].base = 11;
  EXPECT_EQ(On("GetArmor(\"x\")", c).i, 11);
}

// Every shared function, called as a careless data row might call it: with
// no argument, wrong kinds, extreme values and many arguments, with and
// without the creatures it reads, applied and undone. Each call either fails
// the evaluation or yields a value of a known kind; none may bring the
// process down or leave the host unusable.
TEST_F(ExprTest, EveryFunctionSurvivesMissingAndWrongArguments) {
  const char* const argLists[] = {
      "", "()", "(\"\")", "(\"x\")", "(-1)", "(2147483647)", "(-2147483647, -1)",
      "(1.5e30, -1.5e30, \"x\")", "(true, 4.7, 9)",
      "(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
  };
  CGameWorld serials;  // numbers the items
  items.AddClass(60, 50).m_InitValue = "x";
  items.AddSkill(5);
  int failed = 0;
  int answered = 0;
  for (const char* name : kNames) {
    for (const char* args : argLists) {
      const std::string text = std::string(name) + args;
      // Nobody; a user target; a user acted on by an NPC; then the same
      // under a skill, a buff without its instance and an item release,
      // the last one on the NPC itself.
      // The last adds a pet item whose stored record is garbage, in the
      // bags of a user with a small pet and a skill.
      for (int who = 0; who < 7; ++who) {
        for (int undo = 0; undo < 2; ++undo) {
          SExprContent ctx;
          CReleaseAction release;
          if (who >= 1) ctx.target = Make<exprtest::TestUser>();
          if (who >= 2) ctx.self = Make<exprtest::TestNpc>();
          if (who >= 3) {
            release.kind = who == 3 ? RELEASE_SKILL : who == 4 ? RELEASE_BUFF : RELEASE_ITEM;
            release.caster = ctx.self;
            ctx.release = &release;
            ctx.skillId = 5;
            ctx.skillLevel = 2;
            ctx.targetItemSerial = 77;
            ctx.x = 3;
            ctx.y = 4;
          }
          if (who == 5) ctx.target = ctx.self;
          if (who == 6) {
            CGameCreature* u = ctx.target;
            CItemInstance* item = items.system->CreateItem(60, 0, 0, 0);
            ASSERT_NE(item, nullptr);
            const uint8_t junk[] = {0xff, 0xff, 0xff, 0x7f, 1, 2, 3};
            ASSERT_TRUE(item->m_BinParam.Append(junk, static_cast<int>(sizeof(junk))));
            item->m_Param = {1000};
            ASSERT_TRUE(u->GetBag()->AddItem(item, false, 0));
            ctx.item = item;
            ctx.targetItemSerial = item->m_Serial;
            release.target.kind = 13;
            release.target.itemSerial = item->m_Serial;
            if (SPetInfo* pet = GiveSmallPet(u)) pet->itemDbId = item->m_DbId;
            u->GetSkills()->FindOrAddSkill(5, 1);
          }
          SResult r;
          try {
            r = Eval(text, ctx, undo);
          } catch (const char* what) {
            ADD_FAILURE() << text << " who=" << who << " undo=" << undo << ": " << what;
            continue;
          }
          if (!r.ok) {
            ++failed;
            continue;
          }
          ++answered;
          EXPECT_GE(r.tag, ev_base::ev_expr::ET_BOOL) << text;
          EXPECT_LE(r.tag, ev_base::ev_expr::ET_STRING) << text;
        }
      }
    }
  }
  // Both outcomes occur, and the host still evaluates afterwards.
  EXPECT_GT(failed, 0);
  EXPECT_GT(answered, 0);
  EXPECT_EQ(Eval("iMax(3, 8)").i, 8);
  EXPECT_EQ(On("GetLev", Make(33)).i, 33);
}
