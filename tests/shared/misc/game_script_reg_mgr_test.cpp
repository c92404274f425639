// The script registration manager: the list reaches the states registered
// after each addition, the binding convention converts every argument and
// result (a database id crosses a script bit for bit), the shared functions
// answer, and the preload cache keeps one buffer per path.
#include "shared/misc/game_script_reg_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_scene/scene_script.h"
#include "shared/gs_npc/npc_script.h"
#include "shared/gs_skill/skill_script.h"
#include "shared/gs_task/task_script.h"
#include "shared/gs_task/traffic_manager.h"
#include "shared/gs_war/gs_war.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/gs_localize.h"
#include "shared/shared_test_support.h"

namespace {

class ScriptRegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n[base]\nName = test\n[script]\nlanguage = \"lua\"\nlog = true\n",
                           nullptr, nullptr))
        << evBaseError;
    ev_base::EvLog* log = EvGetBase()->GetRootLog();
    log->RemoveOutput("capture");
    log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
    m_scratch.Enter("/tmp/gsreg_XXXXXX");
    mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override {
    for (EvLuaBase* s : scripts) mgr->DestroyScript(s);
    ClearPreloadedFiles();
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    m_scratch.Leave();
    evBaseExit();
  }
  static void Put(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) std::filesystem::create_directories(path.substr(0, slash));
    evtest::WriteFileBytes(path.c_str(), bytes);
  }
  bool Logged(const std::string& line) const { return Count(line) > 0; }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }
  std::string All() const {
    std::string s;
    for (const std::string& l : lines) s += "[" + l + "]";
    return s;
  }
  EvLuaBase* NewScript() {
    EvLuaBase* s = mgr->CreateScript();
    scripts.push_back(s);
    return s;
  }
  std::string Eval(EvLuaBase* s, const std::string& expr) {
    const std::string chunk = "R = tostring((" + expr + "))";
    EXPECT_TRUE(s->DoString(chunk.c_str())) << expr << ": " << s->GetError();
    return s->GetScriptVar("R").GetString();
  }
  EvScriptMgr* mgr = nullptr;
  std::vector<EvLuaBase*> scripts;
  std::vector<std::string> lines;

 private:
  evtest::ScratchDir m_scratch;
};

void PublishLate(EvLuaBase* script) {
  script->DoString("LATE = true");
}

TEST_F(ScriptRegTest, AFunctionAddedLateReachesOnlyTheStatesRegisteredAfterIt) {
  CGameScriptRegMgr reg;
  ASSERT_TRUE(reg.Init());
  EvLuaBase* before = NewScript();
  reg.RegisterAll(before);
  reg.AddRegisterFunction(&PublishLate);
  EvLuaBase* after = NewScript();
  reg.RegisterAll(after);
  EXPECT_EQ(Eval(before, "LATE"), "nil");
  EXPECT_EQ(Eval(after, "LATE"), "true");
  // The shared functions and the creature functions reach both.
  for (EvLuaBase* s : {before, after}) {
    EXPECT_EQ(Eval(s, "type(NowSecond)"), "function");
    EXPECT_EQ(Eval(s, "type(GetBaseDps)"), "function");
  }
  EXPECT_EQ(reg.GetFunctions().front(), &RegisterCommonScriptFunctions);
  reg.RegisterAll(nullptr);  // a null state is skipped
}

// The shared list: the manager's own functions first, then the game
// systems' in their fixed order (a later publication of a name wins).
TEST_F(ScriptRegTest, TheSharedRegistrationFunctionsComeInTheirFixedOrder) {
  CGameScriptRegMgr reg;
  ASSERT_TRUE(reg.Init());
  const std::vector<GameScriptRegisterFunction> expected = {
      &RegisterCommonScriptFunctions,  &RegisterCreatureScriptFunctions, &RegisterSkillScriptFunctions,
      &RegisterItemScriptFunctions,    &RegisterSceneScriptFunctions,    &RegisterNpcScriptFunctions,
      &RegisterChatScriptFunctions,    &RegisterWarScriptFunctions,      &RegisterTaskScriptFunctions,
      &RegisterEctypeScriptFunctions,  &RegisterGuildScriptFunctions,    &RegisterTrafficScriptFunctions,
      &RegisterBattleScriptFunctions};
  ASSERT_EQ(reg.GetFunctions().size(), 13u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(reg.GetFunctions()[i], expected[i]) << "place " << i;
}

// The creature class's methods belong to the NPC scripts' own set-up: a
// state filled from the shared list has the creature functions only.
TEST_F(ScriptRegTest, TheSharedListLeavesOutTheCreatureMethods) {
  CGameScriptRegMgr reg;
  ASSERT_TRUE(reg.Init());
  EvLuaBase* s = NewScript();
  reg.RegisterAll(s);
  EXPECT_EQ(Eval(s, "type(GetBaseDps)"), "function");
  EXPECT_EQ(Eval(s, "CGameCreature and CGameCreature.GetDuelTar"), "nil");
}

// ---- the binding convention ----

int g_lastInt;
unsigned g_lastUInt;
double g_lastDouble;
bool g_lastBool;
std::string g_lastText;
void* g_lastPointer;

int TakeInt(int v) { return g_lastInt = v; }
unsigned TakeUInt(unsigned v) { return g_lastUInt = v; }
short TakeShort(short v) { return v; }
float TakeFloat(float v) { return v; }
double TakeDouble(double v) { return g_lastDouble = v; }
bool TakeBool(bool v) { return g_lastBool = v; }
const char* TakeText(const char* v) {
  g_lastText = v ? v : "(null)";
  return v;
}
std::string TakeStdString(int n) { return std::string(static_cast<size_t>(n), '\0') + "x"; }
void TakePointer(void* p) { g_lastPointer = p; }
SDbId EchoDbId(SDbId id) { return id; }
unsigned DbIdHigh(SDbId id) { return id.m_dwHigh; }
unsigned DbIdLow(SDbId id) { return id.m_dwLow; }
SDbId MakeDbId(unsigned low, unsigned high) {
  SDbId id;
  id.m_dwLow = low;
  id.m_dwHigh = high;
  return id;
}
int Sum3(int a, int b, int c) { return a * 100 + b * 10 + c; }

void PublishProbes(EvLuaBase* script) {
  lua_State* L = script->GetLuaState();
  gsbind::Publish(L, "TakeInt", &TakeInt);
  gsbind::Publish(L, "TakeUInt", &TakeUInt);
  gsbind::Publish(L, "TakeShort", &TakeShort);
  gsbind::Publish(L, "TakeFloat", &TakeFloat);
  gsbind::Publish(L, "TakeDouble", &TakeDouble);
  gsbind::Publish(L, "TakeBool", &TakeBool);
  gsbind::Publish(L, "TakeText", &TakeText);
  gsbind::Publish(L, "TakeStdString", &TakeStdString);
  gsbind::Publish(L, "TakePointer", &TakePointer);
  gsbind::Publish(L, "EchoDbId", &EchoDbId);
  gsbind::Publish(L, "DbIdHigh", &DbIdHigh);
  gsbind::Publish(L, "DbIdLow", &DbIdLow);
  gsbind::Publish(L, "MakeDbId", &MakeDbId);
  gsbind::Publish(L, "Sum3", &Sum3);
}

struct ConversionCase {
  const char* call;
  const char* result;
};

TEST_F(ScriptRegTest, EachArgumentAndResultConvertsAsTheConventionSays) {
  EvLuaBase* s = NewScript();
  PublishProbes(s);
  const ConversionCase cases[] = {
      {"TakeInt(7.9)", "7"},
      {"TakeInt(-7.9)", "-7"},
      {"TakeInt(nil)", "0"},
      {"TakeInt({})", "0"},
      {"TakeInt('12')", "0"},
      {"TakeInt()", "0"},
      {"TakeUInt(-1)", "4294967295"},
      {"TakeUInt(4294967296 + 5)", "5"},
      {"TakeShort(65537)", "1"},
      {"TakeFloat(0.5)", "0.5"},
      {"TakeDouble(2.25)", "2.25"},
      {"TakeDouble('x')", "0"},
      {"TakeBool(true)", "true"},
      {"TakeBool(1)", "false"},
      {"TakeBool(nil)", "false"},
      {"TakeText('abc')", "abc"},
      {"TakeText(5)", "nil"},
      {"TakeText(nil)", "nil"},
      {"string.len(TakeStdString(3))", "4"},
      {"Sum3(1, 2, 3)", "123"},
      {"Sum3(1, {}, 3)", "103"},
      {"Sum3(1)", "100"},
  };
  for (const ConversionCase& c : cases) EXPECT_EQ(Eval(s, c.call), c.result) << c.call;
}

TEST_F(ScriptRegTest, APointerArgumentTakesTheFirstWordOfAFullUserdataAndNullOtherwise) {
  EvLuaBase* s = NewScript();
  PublishProbes(s);
  lua_State* L = s->GetLuaState();
  int target = 0;
  void** block = static_cast<void**>(EvLua_NewUserData(L, sizeof(void*)));
  *block = &target;
  EvLua_SetGlobal(L, "UD");
  g_lastPointer = reinterpret_cast<void*>(1);
  ASSERT_TRUE(s->DoString("TakePointer(UD)"));
  EXPECT_EQ(g_lastPointer, &target);
  for (const char* other : {"TakePointer(5)", "TakePointer('p')", "TakePointer({})", "TakePointer()"}) {
    g_lastPointer = reinterpret_cast<void*>(1);
    ASSERT_TRUE(s->DoString(other)) << other;
    EXPECT_EQ(g_lastPointer, nullptr) << other;
  }
}

TEST_F(ScriptRegTest, ADatabaseIdWithTheHighBitSetPassesThroughAScriptUnchanged) {
  EvLuaBase* s = NewScript();
  PublishProbes(s);
  // The last two are numbers that are not a number: they still pass through
  // unchanged, though a script cannot compare them.
  struct {
    uint32_t low, high;
    bool comparable;
  } ids[] = {{0x12345678u, 0x80000001u, true}, {1u, 0u, true}, {0xffffffffu, 0xfff00000u, false},
             {0u, 0x7ff80000u, false}};
  for (const auto& id : ids) {
    const std::string make = "MakeDbId(" + std::to_string(id.low) + ", " + std::to_string(id.high) + ")";
    EXPECT_EQ(Eval(s, "DbIdLow(EchoDbId(" + make + "))"), std::to_string(id.low));
    EXPECT_EQ(Eval(s, "DbIdHigh(EchoDbId(" + make + "))"), std::to_string(id.high));
    // A script can keep it in a table and compare it.
    EXPECT_EQ(Eval(s, "({k = " + make + "}).k == " + make), id.comparable ? "true" : "false");
  }
  EXPECT_EQ(Eval(s, "DbIdHigh(nil)"), "0");
}

TEST_F(ScriptRegTest, ALaterPublicationOfTheSameNameWins) {
  EvLuaBase* s = NewScript();
  lua_State* L = s->GetLuaState();
  gsbind::Publish(L, "Probe", &TakeInt);
  gsbind::Publish(L, "Probe", &TakeBool);
  EXPECT_EQ(Eval(s, "Probe(true)"), "true");
}

// ---- the shared functions ----

TEST_F(ScriptRegTest, TheTimeFunctionsReadTheTickClockAndTheLocalCalendar) {
  EvLuaBase* s = NewScript();
  RegisterCommonScriptFunctions(s);
  EXPECT_EQ(Eval(s, "NowSecond()"), std::to_string(static_cast<int>(EvNowTime)));
  EXPECT_EQ(Eval(s, "NowSecond() == NowSecond()"), "true");
  EXPECT_EQ(Eval(s, "type(MillisecondReal())"), "number");
  const uint32_t t = 1262347200u;  // 2010-01-01 12:00 UTC
  const EvLocalTime local(t);
  EXPECT_EQ(Eval(s, "LocalTimeYear(" + std::to_string(t) + ")"), std::to_string(local.m_year));
  EXPECT_EQ(Eval(s, "LocalTimeMonth(" + std::to_string(t) + ")"), std::to_string(local.m_month));
  EXPECT_EQ(Eval(s, "LocalTimeDay(" + std::to_string(t) + ")"), std::to_string(local.m_day));
  EXPECT_EQ(Eval(s, "LocalTimeHour(" + std::to_string(t) + ")"), std::to_string(local.m_hour));
  EXPECT_EQ(Eval(s, "LocalTimeMinute(" + std::to_string(t) + ")"), std::to_string(local.m_minute));
  EXPECT_EQ(Eval(s, "LocalTimeSecond(" + std::to_string(t) + ")"), std::to_string(local.m_second));
  const std::string year0 = Eval(s, "LocalTimeYear(0)");
  EXPECT_TRUE(year0 == "1970" || year0 == "1969") << year0;
  // A negative number counts from 2^32.
  EXPECT_EQ(Eval(s, "LocalTimeYear(-1)"), std::to_string(EvLocalTime(0xffffffffu).m_year));
  EXPECT_NE(Eval(s, "LocalTimeMonth(nil)"), "0");
}

TEST_F(ScriptRegTest, OutputLogWritesOneInformationLine) {
  EvLuaBase* s = NewScript();
  RegisterCommonScriptFunctions(s);
  ASSERT_TRUE(s->DoString("OutputLog('hello') OutputLog(nil) OutputLog({})"));
  EXPECT_TRUE(Logged("INFO [Script Output] hello\n")) << All();
  EXPECT_EQ(Count("INFO [Script Output] \n"), 2) << All();
}

TEST_F(ScriptRegTest, TheContextFunctionsReadTheLastContextOutsideAnExpression) {
  EvLuaBase* s = NewScript();
  RegisterCommonScriptFunctions(s);
  SExprContent* c = GetGameExpression()->GetContent();
  const SExprContent saved = *c;
  c->Clear();
  c->skillId = 1234;
  EXPECT_EQ(Eval(s, "GetExprContentSkill()"), "1234");
  EXPECT_EQ(Eval(s, "GetExprContentTarget()"), "0");
  EXPECT_EQ(Eval(s, "GetExprContentSelf()"), "0");
  EXPECT_EQ(Eval(s, "GetExprContentItem()"), "0");
  EXPECT_EQ(Eval(s, "GetExprContentBuff()"), "0");
  *c = saved;
}

// ---- files and the cache ----

TEST_F(ScriptRegTest, GetFileContentLimitsTheSizeAndScriptLoadFileDoesNot) {
  const std::string dir = GetCommonDir();
  Put(dir + "exact.txt", std::string(10240, 'a'));
  Put(dir + "over.txt", std::string(10241, 'b'));
  EXPECT_EQ(std::strlen(GetFileContent("exact.txt")), 10240u);
  EXPECT_STREQ(GetFileContent("over.txt"), "");
  EXPECT_TRUE(Logged("ERRO Script Read File " + dir + "over.txt Error: [10241]<==too long\n")) << All();
  EXPECT_EQ(std::strlen(ScriptLoadFile("over.txt")), 10241u);
  // Cached now: GetFileContent answers from the cache even past the limit.
  EXPECT_EQ(std::strlen(GetFileContent("over.txt")), 10241u);
  EXPECT_STREQ(GetFileContent("missing.txt"), "");
  EXPECT_STREQ(ScriptLoadFile(nullptr), "");
}

TEST_F(ScriptRegTest, ThePreloadCacheHoldsOneBufferPerPathUntilCleared) {
  const std::string dir = GetCommonDir();
  Put(dir + "one.lua", "first");
  const char* a = GetFileContent("one.lua");
  Put(dir + "one.lua", "second");
  const char* b = ScriptLoadFile("one.lua");
  EXPECT_EQ(a, b);
  EXPECT_STREQ(b, "first");
  ClearPreloadedFiles();
  EXPECT_STREQ(GetFileContent("one.lua"), "second");
}

TEST_F(ScriptRegTest, GlobalPreLoadFileKeysByTheUnchangedPathAndRefusesRepeats) {
  const std::string dir = GetCommonDir();
  Put("pre.lua", "x = 1");
  Put(dir + "pre.lua", "y = 2");
  Put("big.lua", std::string(10241, 'c'));
  EXPECT_TRUE(GlobalPreLoadFile("pre.lua"));
  EXPECT_FALSE(GlobalPreLoadFile("pre.lua"));
  EXPECT_TRUE(Logged("ERRO [GlobalPreLoadFile] File pre.lua Repeat\n")) << All();
  EXPECT_FALSE(GlobalPreLoadFile("nothing.lua"));
  EXPECT_TRUE(Logged("ERRO [GlobalPreLoadFile] Read File nothing.lua Error\n")) << All();
  EXPECT_FALSE(GlobalPreLoadFile("big.lua"));
  EXPECT_TRUE(Logged("ERRO GlobalPreLoadFile Read File big.lua Error: [10241]<==too long\n")) << All();
  // Without the common directory in front the preloaded text is not found.
  EXPECT_STREQ(GetFileContent("pre.lua"), "y = 2");
}

TEST_F(ScriptRegTest, TheScriptFunctionsReadFilesAndNeverAnswerNil) {
  EvLuaBase* s = NewScript();
  RegisterCommonScriptFunctions(s);
  Put(GetCommonDir() + "t.txt", "text");
  EXPECT_EQ(Eval(s, "GetFileContent('t.txt')"), "text");
  EXPECT_EQ(Eval(s, "ScriptLoadFile('t.txt')"), "text");
  EXPECT_EQ(Eval(s, "GetFileContent(nil)"), "");
  EXPECT_EQ(Eval(s, "ScriptLoadFile({})"), "");
  EXPECT_EQ(Eval(s, "LanReplace(nil, nil)"), "");
  EXPECT_EQ(Eval(s, "type(LoadScriptString(nil))"), "string");
}

struct LanCase {
  const char* text;
  const char* prefix;
  const char* result;
};

TEST_F(ScriptRegTest, LanReplaceSubstitutesEveryKeyOrAnswersTheEmptyText) {
  const char table[] = "STRID,LAN\nK_A,alpha\nP_K_A,prefixed\n";
  ASSERT_TRUE(AddLanguageTableFromMemory("t", table, static_cast<int>(std::strlen(table)), nullptr));
  const std::string longKey = "$L:" + std::string(201, 'k') + "$";
  const LanCase cases[] = {
      {"plain text", nullptr, "plain text"},
      {"", nullptr, ""},
      {"<$L:K_A$>", nullptr, "<alpha>"},
      {"<$L:K_A$>", "", "<alpha>"},
      {"<$L:K_A$>", "P", "<prefixed>"},
      {"$L:K_A", nullptr, ""},
      {"$L:K A$", nullptr, ""},
      {"$x$L:K_A$$", nullptr, "$xalpha$"},
      {"<$L:K_A$>", "123456789012345678901", ""},
      {longKey.c_str(), nullptr, ""},
  };
  for (const LanCase& c : cases)
    EXPECT_STREQ(LanReplace(c.text, c.prefix), c.result) << c.text << " / " << (c.prefix ? c.prefix : "(none)");
}

}  // namespace

