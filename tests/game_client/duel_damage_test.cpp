// A duel ended by damage goes through the client's battle system, which
// tells its listeners; a hit from outside the duel that kills ends it too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "gs_battle/gs_battle_clt.h"
#include "shared/gs_battle/battle_events.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_skill/skill_container.h"

namespace {

class DuelDamageTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Put("client_game.ini", "[game system]\nbattle = \"CGsBattleClt\"\n");
    for (const char* table : {"local/common/battle/battle_config.lua", "local/common/battle/dead_punish.csv"})
      Put(table, clienttest::Read(std::string(EV_CLIENT_DIR "/") + table));
    ASSERT_TRUE(StartClient()) << All();
    battle = FindGsBattle();
    ASSERT_NE(battle, nullptr) << "the client lists its battle system";
    ASSERT_NE(dynamic_cast<CGsBattleClt*>(battle), nullptr);
    a = Fighter();
    b = Fighter();
    c = Fighter();
    battle->OnDuelBegin(a, b);
    ASSERT_EQ(b->m_pDuelOpponent, a);
    heard.reset(new cretest::CEventRecorder());
    heard->Listen<&g_evCreDuelEnd>();
  }
  void TearDown() override {
    heard.reset();
    for (CGameUser* u : {a, b, c})
      if (u) GetGameWorld()->DestroyObject(u, true);
    ClientTest::TearDown();
    // The system's Init set process-wide rules: the next tests get the defaults.
    GetBattleSettings() = SBattleSettings();
    SetDeBuffWeakTime(GetBattleSettings().deBuffWeakTime);
  }
  CGameUser* Fighter() {
    CGameUser* u = GetGameWorld()->CreateUser();
    EXPECT_NE(u, nullptr);
    u->GetData().m_maxHp = {1000, 0, 100};
    u->GetData().m_hp = 1000;
    return u;
  }
  CGsBattle* battle = nullptr;
  CGameUser* a = nullptr;
  CGameUser* b = nullptr;
  CGameUser* c = nullptr;
  std::unique_ptr<cretest::CEventRecorder> heard;
};

TEST_F(DuelDamageTest, TheOpponentsHitAtOnePerCentEndsTheDuelThroughTheBattleSystem) {
  b->ReceiveDamage(500, 0, a, 0, false);
  EXPECT_EQ(heard->Fired("event_cre_duel_end"), 0) << "above 1% the duel goes on";
  EXPECT_EQ(b->m_pDuelOpponent, a);
  b->ReceiveDamage(495, 0, a, 0, false);
  EXPECT_FALSE(b->IsDead());
  EXPECT_GE(b->GetData().m_hp, 1);
  ASSERT_EQ(heard->Fired("event_cre_duel_end"), 1);
  const std::vector<uintptr_t> words = heard->Last("event_cre_duel_end");
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], reinterpret_cast<uintptr_t>(a)) << "the opponent";
  EXPECT_EQ(words[2], reinterpret_cast<uintptr_t>(b)) << "the one hit";
  EXPECT_EQ(a->m_pDuelOpponent, nullptr);
  EXPECT_EQ(b->m_pDuelOpponent, nullptr);
}

TEST_F(DuelDamageTest, AKillFromOutsideTheDuelEndsItAfterTheDeath) {
  b->ReceiveDamage(1000, 0, c, 0, false);
  EXPECT_TRUE(b->IsDead());
  ASSERT_EQ(heard->Fired("event_cre_duel_end"), 1);
  EXPECT_EQ(heard->Last("event_cre_duel_end")[1], reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(a->m_pDuelOpponent, nullptr);
}

}  // namespace
