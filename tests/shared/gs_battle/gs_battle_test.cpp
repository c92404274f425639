// The battle system: the settings script with its read rules and its rate
// tables, the death-punishment table, PK levels and mode texts, the duel
// rule's order of refusals, the duel pairing with its events, the look-up
// that asserts, and the instance-runner script functions.
#include "shared/gs_battle/gs_battle.h"

#include "../gs_creature/cre_test_support.h"
#include "base/core/ev_assert.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_battle/battle_events.h"
#include "shared/misc/gs_localize.h"

namespace {

using namespace cretest;

class BattleForTest : public CGsBattle {
 public:
  void Update(int32_t elapsed) override { (void)elapsed; }
};

const char kGoodScript[] =
    "PkPunish_DropWeapon = true\nDeBuffWeakTime = 5000\nEctype_MinRiderLevel = 4\n"
    "PkPunish_GoldRate = { 1, 2, 3 }\nPkPunish_ExpRate = { 4, 5, 6 }\nPkPunish_NimbusRate = { 7, 8, 9 }\n"
    "PkPunish_DropEquipmentRate = { 10, 20, 30 }\nDuelFlagNpc = 77\nDeadPunish_BeginLev = 12\n"
    "EctypeRunner_MonBlocked = 3\nEctypeRunner_UserAttack = 5\nPkEnable = false\nPkAddPerPerson = 100\n"
    "PkYellow = 10\nPkRed = 200\nPkDisableActionValue = 500\nPkProtectLevel = 25\nPkProtectBuff = 99\n";

const char kGoodTable[] =
    "ID,PkState,PkDeadPunish,SkillDeadPunish,AutoDeadPunish,MurderDeadPunish\n"
    "2,1,1;2;3,4;5;6,7;8;9,10;11;12\n"
    "1,0,0.5;0;0,1;1;1,2;2;2,3;3;3\n";

class BattleTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld(40, 40);
    GetBattleSettings() = SBattleSettings();
    const std::string table =
        "STRID,LAN\nMSG_DUEL_FACTION_ERROR,faction\nMSG_DUEL_ERROR1,a fights\nMSG_DUEL_ERROR2,b fights\n"
        "MSG_DUEL_ERROR3,a duels\nMSG_DUEL_ERROR4,b duels\nmsg_user_dead,dead\nMSG_DUEL_ERROR5,too far\n"
        "MSG_PK_MONSTER,peace\nMSG_PK_FREE,free\nMSG_ITEM_TYPE_ERROR,bad type\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("battle.csv", table.data(), static_cast<int>(table.size()), nullptr));
  }
  void TearDown() override {
    battle.Exit();
    GetBattleSettings() = SBattleSettings();
    SetDeBuffWeakTime(30000);
    CreTest::TearDown();
  }
  void PutFiles(const std::string& script, const std::string& table = kGoodTable) {
    Put("local/battle/battle_config.lua", script);
    Put("local/battle/dead_punish.csv", table);
  }
  CGameUser* NewUser(float x, float y) {
    CGameUser* u = world->CreateUser();
    EXPECT_NE(u, nullptr);
    u->OnEnterWorld();
    u->EnterScene(scene, x, y, 0);
    return u;
  }

  BattleForTest battle;
};

TEST_F(BattleTest, TheSettingsKeepTheirValuesUntilInitReadsTheScript) {
  const SBattleSettings& s = GetBattleSettings();
  EXPECT_EQ(s.pkRed, 121);
  EXPECT_EQ(s.pkYellow, 1);
  EXPECT_EQ(s.pkDisableActionValue, 360);
  EXPECT_EQ(s.pkProtectBuff, 2072u);
  EXPECT_EQ(s.deBuffWeakTime, 30000u);
  EXPECT_TRUE(s.pkEnable);

  PutFiles(kGoodScript);
  ASSERT_TRUE(battle.Init(nullptr)) << All();
  EXPECT_TRUE(s.pkPunishDropWeapon);
  EXPECT_EQ(s.deBuffWeakTime, 5000u);
  EXPECT_EQ(GetDeBuffWeakTime(), 5000u) << "the buff rules follow the setting";
  EXPECT_EQ(s.ectypeMinRiderLevel, 4);
  EXPECT_EQ(s.pkPunishGoldRate, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(s.pkPunishExpRate, (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(s.pkPunishNimbusRate, (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ(s.pkPunishDropEquipmentRate, (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(s.duelFlagNpc, 77u);
  EXPECT_EQ(s.deadPunishBeginLev, 12);
  EXPECT_EQ(s.ectypeRunnerMonBlocked, 3);
  EXPECT_EQ(s.ectypeRunnerUserAttack, 5);
  EXPECT_FALSE(s.pkEnable);
  EXPECT_EQ(s.pkAddPerPerson, 100);
  EXPECT_EQ(s.pkYellow, 10);
  EXPECT_EQ(s.pkRed, 200);
  EXPECT_EQ(s.pkDisableActionValue, 500);
  EXPECT_EQ(s.pkProtectLevel, 25);
  EXPECT_EQ(s.pkProtectBuff, 99u);

  // A second run starts the rate lists afresh.
  battle.Exit();
  ASSERT_TRUE(battle.Init(nullptr)) << All();
  EXPECT_EQ(s.pkPunishGoldRate.size(), 3u);
}

TEST_F(BattleTest, AScriptWithoutPkRedMakesEveryPkValueRed) {
  std::string script = kGoodScript;
  script.replace(script.find("PkRed = 200\n"), 12, "");
  PutFiles(script);
  ASSERT_TRUE(battle.Init(nullptr)) << All();
  EXPECT_EQ(GetBattleSettings().pkRed, 0);
  CGameUser* u = NewUser(100, 100);
  for (int pk : {0, 5, 10, 300}) {
    u->GetData().m_pk = static_cast<int16_t>(pk);
    EXPECT_EQ(GetPkLevel(u), 2) << pk;
  }
}

TEST_F(BattleTest, ARateTableOfTwoOrFourStopsInitAndKeepsThePkKeys) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  } cases[] = {
      {"two gold rates", "PkPunish_GoldRate = { 1, 2, 3 }", "PkPunish_GoldRate = { 1, 2 }"},
      {"four exp rates", "PkPunish_ExpRate = { 4, 5, 6 }", "PkPunish_ExpRate = { 4, 5, 6, 7 }"},
      {"no nimbus rates", "PkPunish_NimbusRate = { 7, 8, 9 }", "PkPunish_NimbusRate = 3"},
      {"two drop rates", "PkPunish_DropEquipmentRate = { 10, 20, 30 }", "PkPunish_DropEquipmentRate = { 1, 2 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GetBattleSettings() = SBattleSettings();
    std::string script = kGoodScript;
    script.replace(script.find(c.from), strlen(c.from), c.to);
    PutFiles(script);
    lines.clear();
    EXPECT_FALSE(battle.Init(nullptr));
    EXPECT_TRUE(LoggedPart("[CGsBattle::Init] Script Error! Check the size of values.")) << All();
    const SBattleSettings& s = GetBattleSettings();
    EXPECT_TRUE(s.pkEnable);
    EXPECT_EQ(s.pkAddPerPerson, 120);
    EXPECT_EQ(s.pkYellow, 1);
    EXPECT_EQ(s.pkRed, 121);
    EXPECT_EQ(s.pkDisableActionValue, 360);
    EXPECT_EQ(s.pkProtectLevel, 0);
    EXPECT_EQ(s.pkProtectBuff, 2072u);
    EXPECT_EQ(s.deadPunishBeginLev, 12) << "the keys before the check are read";
    battle.Exit();
  }
}

TEST_F(BattleTest, BrokenFilesStopInitWithTheirLine) {
  struct Case {
    const char* what;
    const char* script;
    const char* table;
    const char* line;
  } cases[] = {
      {"script does not compile", "PkRed = = 1\n", kGoodTable, "[CGsBattle::Init] Load battle_config.lua ERROR!"},
      {"script fails while running", "error('no')\n", kGoodTable, "[CGsBattle::Init] Load battle_config.lua ERROR!"},
      {"auto cell of two numbers", kGoodScript,
       "ID,PkState,PkDeadPunish,SkillDeadPunish,AutoDeadPunish,MurderDeadPunish\n1,0,1;2;3,1;2;3,1;2,1;2;3\n",
       "[CGsBattle::Init] Load dead_punish.csv ERROR!"},
      {"missing murder column", kGoodScript, "ID,PkState,PkDeadPunish,SkillDeadPunish,AutoDeadPunish\n1,0,1;2;3,1;2;3,1;2;3\n",
       "[CGsBattle::Init] Load dead_punish.csv ERROR!"},
      {"no title row", kGoodScript, "garbage\n", "[CGsBattle::Init] Load dead_punish.csv ERROR!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFiles(c.script, c.table);
    lines.clear();
    EXPECT_FALSE(battle.Init(nullptr));
    EXPECT_TRUE(LoggedPart(c.line)) << All();
    battle.Exit();
    EXPECT_EQ(GetDeadPunishTable(), nullptr) << "Exit deletes the table";
  }
  // Missing files stop it as well.
  std::remove("local/battle/battle_config.lua");
  lines.clear();
  EXPECT_FALSE(battle.Init(nullptr));
  EXPECT_TRUE(LoggedPart("Load battle_config.lua ERROR!")) << All();
}

TEST_F(BattleTest, TheDeathPunishmentRowsAreFoundByPkState) {
  PutFiles(kGoodScript);
  ASSERT_TRUE(battle.Init(nullptr)) << All();
  const SDeadPunish* white = FindDeadPunish(0);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->id, 1);
  EXPECT_FLOAT_EQ(white->rates[PUNISH_PK][0], 0.5f);
  EXPECT_FLOAT_EQ(white->rates[PUNISH_MURDER][2], 3.0f);
  const SDeadPunish* yellow = FindDeadPunish(1);
  ASSERT_NE(yellow, nullptr);
  const float expected[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(yellow->rates[i][k], expected[i][k]) << i << "," << k;
  EXPECT_EQ(FindDeadPunish(2), nullptr);
  battle.Exit();
  EXPECT_EQ(FindDeadPunish(0), nullptr);
}

TEST_F(BattleTest, PkLevelsFollowTheThresholds) {
  CGameUser* u = NewUser(100, 100);
  const struct {
    int pk;
    int level;
  } cases[] = {{0, 0}, {1, 1}, {120, 1}, {121, 2}, {-5, 0}, {32767, 2}};
  for (const auto& c : cases) {
    u->GetData().m_pk = static_cast<int16_t>(c.pk);
    EXPECT_EQ(GetPkLevel(u), c.level) << c.pk;
  }
  EXPECT_EQ(GetPkLevel(nullptr), 0);
}

TEST_F(BattleTest, PkModesAndTheirTexts) {
  for (int mode = -1; mode <= 6; ++mode) EXPECT_EQ(IsValidPkMode(mode), mode >= 0 && mode < 5) << mode;
  EXPECT_EQ(GetPkModeText(0), "peace");
  EXPECT_EQ(GetPkModeText(4), "free");
  EXPECT_EQ(GetPkModeText(5), "bad type");
  EXPECT_EQ(GetPkModeText(0xFFFFFFFFu), "bad type");
}

TEST_F(BattleTest, TheDuelRuleRefusesInItsOrder) {
  CGameUser* a = NewUser(100, 100);
  CGameUser* b = NewUser(400, 100);  // 300 apart
  CGameCreature* npc = NewCreature(120, 100);
  EXPECT_TRUE(battle.CanDuel(a, b)) << "exactly 300 apart may duel";
  EXPECT_TRUE(battle.GetErrorText().empty());

  EXPECT_FALSE(battle.CanDuel(a, a));
  EXPECT_FALSE(battle.CanDuel(a, nullptr));
  EXPECT_FALSE(battle.CanDuel(nullptr, b));
  EXPECT_FALSE(battle.CanDuel(a, npc));
  EXPECT_TRUE(battle.GetErrorText().empty()) << "these refusals carry no text";

  struct Case {
    const char* what;
    void (*set)(CGameUser* a, CGameUser* b);
    const char* text;
  } cases[] = {
      {"300.5 apart", [](CGameUser*, CGameUser* b) { b->m_position.x = 400.5f; }, "too far"},
      {"factions", [](CGameUser*, CGameUser* b) { b->GetData().m_faction = 1; }, "faction"},
      {"a in battle", [](CGameUser* a, CGameUser*) { a->m_bInBattle = 1; }, "a fights"},
      {"b in battle", [](CGameUser*, CGameUser* b) { b->m_bInBattle = 1; }, "b fights"},
      {"a duels", [](CGameUser* a, CGameUser* b) { a->m_pDuelOpponent = b; }, "a duels"},
      {"b duels", [](CGameUser* a, CGameUser* b) { b->m_pDuelOpponent = a; }, "b duels"},
      {"b dead", [](CGameUser*, CGameUser* b) { b->m_bDead = 1; }, "dead"},
      {"faction before battle", [](CGameUser* a, CGameUser* b) {
         a->m_bInBattle = 1;
         b->GetData().m_faction = 2;
       }, "faction"},
      {"dead before distance", [](CGameUser* a, CGameUser* b) {
         a->m_bDead = 1;
         b->m_position.x = 900;
       }, "dead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(a, b);
    EXPECT_FALSE(battle.CanDuel(a, b));
    EXPECT_EQ(battle.GetErrorText(), c.text);
    // Back to a pair that may duel.
    for (CGameUser* u : {a, b}) {
      u->GetData().m_faction = 0;
      u->m_bInBattle = 0;
      u->m_pDuelOpponent = nullptr;
      u->m_bDead = 0;
    }
    b->m_position.x = 400;
    EXPECT_TRUE(battle.CanDuel(a, b));
    EXPECT_TRUE(battle.GetErrorText().empty()) << "each check clears the text";
  }
}

TEST_F(BattleTest, ADuelPairsTheTwoAndRaisesItsEvents) {
  CGameUser* a = NewUser(100, 200);
  CGameUser* b = NewUser(300, 100);
  a->m_position.z = 7;
  b->m_position.z = 9;
  a->m_duelValue1 = b->m_duelValue2 = 5;
  CEventRecorder heard;
  heard.Listen<&g_evCreDuelBegin>();
  heard.Listen<&g_evCreDuelEnd>();
  heard.Listen<&g_evCreDuelDisagreed>();

  battle.OnDuelBegin(a, b);
  EXPECT_EQ(a->m_pDuelOpponent, b);
  EXPECT_EQ(b->m_pDuelOpponent, a);
  EXPECT_EQ(a->m_duelValue1, 0);
  EXPECT_EQ(b->m_duelValue2, 0);
  for (CGameUser* u : {a, b}) {
    EXPECT_FLOAT_EQ(u->m_duelCentre[0], 200.0f);
    EXPECT_FLOAT_EQ(u->m_duelCentre[1], 150.0f);
    EXPECT_FLOAT_EQ(u->m_duelCentre[2], 7.0f) << "the inviter's height";
  }
  ASSERT_EQ(heard.Fired("event_cre_duel_begin"), 1);
  EXPECT_EQ(heard.Last("event_cre_duel_begin")[0], reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(heard.Last("event_cre_duel_begin")[1], reinterpret_cast<uintptr_t>(b));

  battle.OnDuelEnd(1, a, nullptr);
  EXPECT_EQ(a->m_pDuelOpponent, nullptr);
  EXPECT_EQ(b->m_pDuelOpponent, a) << "only the given side is cleared";
  EXPECT_EQ(heard.Fired("event_cre_duel_end"), 0) << "one side alone raises nothing";
  battle.OnDuelEnd(0, a, b);
  EXPECT_EQ(b->m_pDuelOpponent, nullptr);
  ASSERT_EQ(heard.Fired("event_cre_duel_end"), 1);
  EXPECT_EQ(heard.Last("event_cre_duel_end")[0], 0u);

  a->m_duelValue1 = 4;
  a->m_duelValue2 = 6;
  battle.OnDuelDisagreed(a);
  EXPECT_EQ(a->m_duelValue1, 0);
  EXPECT_EQ(a->m_duelValue2, 6);
  EXPECT_EQ(heard.Fired("event_cre_duel_disagreed"), 1);
}

TEST_F(BattleTest, TheLookUpAssertsWithoutABattleSystem) {
  ResetGsBattleCache();
  EXPECT_EQ(FindGsBattle(), nullptr);
  std::string thrown;
  try {
    GetGsBattle();
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("pGsBattle"), std::string::npos) << thrown;
}

TEST_F(BattleTest, TheRunnerFunctionsReadAndReplaceTheIncrements) {
  PutFiles(std::string(kGoodScript) + "A = GetEctypeRunnerAdd_MonBlocked()\nSetEctypeRunnerAdd_UserAttack(9)\n");
  ASSERT_TRUE(battle.Init(nullptr)) << All();
  EvLuaBase* lua = battle.GetScript();
  ASSERT_NE(lua, nullptr);
  EXPECT_EQ(lua->GetScriptVar("A").GetNumber(), 0) << "the value before Init, read while the script runs";
  EXPECT_EQ(GetBattleSettings().ectypeRunnerUserAttack, 5) << "Init reads the script's own value after it ran";
  ASSERT_TRUE(lua->DoString("SetEctypeRunnerAdd_MonBlocked(11) B = GetEctypeRunnerAdd_MonBlocked()"
                            " SetEctypeRunnerAdd_UserAttack('x') C = GetEctypeRunnerAdd_UserAttack()"));
  EXPECT_EQ(GetBattleSettings().ectypeRunnerMonBlocked, 11);
  EXPECT_EQ(lua->GetScriptVar("B").GetNumber(), 11);
  EXPECT_EQ(lua->GetScriptVar("C").GetNumber(), 0) << "a text reads as 0";
}

}  // namespace
