// Damage, healing, shields, enemies, hate and weights of creatures.
#include <cmath>
#include <cstdint>

#include "cre_test_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_npc/game_npc.h"

// An NPC made without an NPC row.
class CCombatTestNpc : public CGameNpc {
  EV_OBJECT_DECLARE(CCombatTestNpc)

 public:
  enum { CLASS_ID = 1970 };
  bool Init(int32_t a, int32_t b) override { return CGameCreature::Init(a, b); }
};
EV_OBJECT_IMPLEMENT(CCombatTestNpc, CGameNpc, CCombatTestNpc::CLASS_ID, nullptr)

namespace {

using namespace cretest;

class CombatTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld(40, 40);
    SetGameWorld(world);
  }
  CGameCreature* Fighter(float x, int hp) {
    CGameCreature* c = NewCreature(x, 100);
    c->GetData().m_maxHp = {hp, 0, 100};
    c->GetData().m_hp = hp;
    return c;
  }
  static void Ready(CGameCreature* c, float x, int hp, CGameScene* scene) {
    c->OnEnterWorld();
    c->EnterScene(scene, x, 100, 0);
    c->GetObjectAction()->Tick(0);
    c->GetData().m_maxHp = {hp, 0, 100};
    c->GetData().m_hp = hp;
  }
  CGameNpc* NpcFighter(float x, int hp) {
    auto* npc = static_cast<CGameNpc*>(world->CreateObject(CCombatTestNpc::CLASS_ID, 0, 0, 0));
    EXPECT_NE(npc, nullptr);
    Ready(npc, x, hp, scene);
    return npc;
  }
  CGameUser* UserFighter(float x, int hp) {
    CGameUser* user = world->CreateUser();
    EXPECT_NE(user, nullptr);
    Ready(user, x, hp, scene);
    return user;
  }
};

TEST_F(CombatTest, AShieldTakesDamageBeforeHp) {
  struct Case {
    int32_t shield, damage;
    int32_t shieldLeft, hpLeft, applied;
  } cases[] = {{50, 30, 20, 100, 0}, {30, 50, 0, 80, 20}, {0, 40, 0, 60, 40}, {10, -5, 10, 100, 0}};
  for (const Case& c : cases) {
    CGameCreature* attacker = Fighter(150, 100);
    CGameCreature* victim = Fighter(100, 100);
    victim->m_shield = c.shield;
    EXPECT_EQ(victim->ReceiveDamage(c.damage, 0, attacker, 0, true), c.applied) << c.shield << "/" << c.damage;
    EXPECT_EQ(victim->m_shield, c.shieldLeft);
    EXPECT_EQ(victim->GetData().m_hp, c.hpLeft);
    world->DestroyObject(attacker, true);
    world->DestroyObject(victim, true);
  }
}

TEST_F(CombatTest, AHitToExactlyZeroKillsAndHpIsNeverNegative) {
  CGameCreature* attacker = Fighter(150, 100);
  CGameCreature* victim = Fighter(100, 30);
  EXPECT_EQ(victim->ReceiveDamage(500, 0, attacker, 0, false), 500);
  EXPECT_EQ(victim->GetData().m_hp, 0);
  EXPECT_TRUE(victim->IsDead());
}

TEST_F(CombatTest, ADuelOpponentsHitEndsTheDuelInsteadOfKilling) {
  CGameCreature* a = Fighter(150, 1000);
  CGameCreature* b = Fighter(100, 1000);
  b->m_pDuelOpponent = a;
  a->m_pDuelOpponent = b;
  b->ReceiveDamage(995, 0, a, 0, false);
  EXPECT_FALSE(b->IsDead());
  EXPECT_GE(b->GetData().m_hp, 1);
  EXPECT_EQ(b->m_pDuelOpponent, nullptr) << "the duel ended";
}

TEST_F(CombatTest, EnemiesAccumulateDamageAndTheTopOneIsFound) {
  CGameCreature* victim = Fighter(100, 10000);
  CGameCreature* a = Fighter(150, 100);
  CGameCreature* b = Fighter(160, 100);
  victim->ReceiveDamage(30, 0, a, 0, false);
  victim->ReceiveDamage(50, 0, b, 0, false);
  victim->ReceiveDamage(25, 0, a, 0, false);
  ASSERT_EQ(victim->m_enemies.size(), 2u);
  EXPECT_EQ(victim->FindEnemy(a->GetObjectId())->amount, 55);
  EXPECT_EQ(victim->FindEnemy(b->GetObjectId())->amount, 50);
  EXPECT_EQ(victim->GetMaxDamageEnemy(), a);
  a->Die(nullptr, 0);
  EXPECT_EQ(victim->GetMaxDamageEnemy(), b) << "the dead are passed over";
  victim->AddEnemy(victim, 5);
  EXPECT_TRUE(Logged("ERRO AddEnemy: self\n")) << All();
}

TEST_F(CombatTest, HateStaysSortedAndTheTargetIsTheFirstLiveEntry) {
  CGameCreature* npc = Fighter(100, 1000);
  CGameCreature* a = Fighter(150, 100);
  CGameCreature* b = Fighter(160, 100);
  npc->AddHate(a, 10, 0);
  npc->AddHate(b, 30, 1);
  EXPECT_EQ(npc->m_targetId, b->GetObjectId());
  npc->AddHate(a, 25, 2);
  EXPECT_EQ(npc->m_hateList[0].id, a->GetObjectId());
  EXPECT_EQ(npc->GetHate(a->GetObjectId()), 35);
  EXPECT_EQ(npc->m_targetId, a->GetObjectId());
  npc->AddHate(b, 100, 3);  // kind 3 adds nothing
  EXPECT_EQ(npc->GetHate(b->GetObjectId()), 30);
  npc->AddHate(a, -1000, 0);
  EXPECT_EQ(npc->GetHate(a->GetObjectId()), 0) << "hate never below 0";
  b->Die(nullptr, 0);
  npc->RemoveHate(a);
  EXPECT_EQ(npc->GetFirstHated(), nullptr);
  EXPECT_TRUE(npc->m_hateList.empty()) << "dead entries at the front are pruned";
  npc->ClearHate();
  EXPECT_EQ(npc->m_targetId, 0);
}

TEST_F(CombatTest, DamageTotalsAndHateStayWithinTheIntRange) {
  CGameCreature* victim = Fighter(100, 10000);
  CGameCreature* a = Fighter(150, 100);
  CGameCreature* b = Fighter(160, 100);
  victim->ReceiveDamage(1200000000, 0, a, 0, false);
  victim->ReceiveDamage(1200000000, 0, a, 0, false);
  ASSERT_NE(victim->FindEnemy(a->GetObjectId()), nullptr);
  EXPECT_EQ(victim->FindEnemy(a->GetObjectId())->amount, INT32_MAX);
  victim->ReceiveDamage(5, 0, a, 0, false);
  EXPECT_EQ(victim->FindEnemy(a->GetObjectId())->amount, INT32_MAX) << "held at the top";
  CGameCreature* npc = Fighter(110, 1000);
  struct Case {
    const char* what;
    float rate;
    int32_t first, second, hate;
  } cases[] = {
      {"two large sums", 0.0f, 2000000000, 2000000000, INT32_MAX},
      {"a rate past the range", 1e30f, 10, 10, INT32_MAX},
      {"down past the range", 0.0f, 10, INT32_MIN, 0},
      {"a rate that is not a number", NAN, 10, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    npc->ClearHate();
    b->GetData().m_ultraHateRate = c.rate;
    npc->AddHate(b, c.first, 0);
    npc->AddHate(b, c.second, 0);
    EXPECT_EQ(npc->GetHate(b->GetObjectId()), c.hate);
  }
}

TEST_F(CombatTest, HealingAndMpAbsorptionStayWithinTheirMaxima) {
  CGameCreature* healer = Fighter(150, 100);
  CGameCreature* c = Fighter(100, 100);
  c->GetData().m_hp = 90;
  c->Heal(50, healer, 1.0f, true);
  EXPECT_EQ(c->GetData().m_hp, 100);
  c->GetData().m_maxMp = {50, 0, 100};
  c->GetData().m_mp = 0;
  healer->GetData().m_maxMp = {100, 0, 100};
  healer->GetData().m_mp = 30;
  c->AbsorbMp(healer, 50, 0.5f);
  EXPECT_EQ(healer->GetData().m_mp, 0);
  EXPECT_EQ(c->GetData().m_mp, 15);
}

TEST_F(CombatTest, DamageReceivedByTypeKeepsAMinimumOfOne) {
  LoadAll();
  CGameCreature* npc = Fighter(100, 100);
  CGameCreature* attacker = Fighter(150, 100);
  npc->GetData().m_armor[0] = {100000, 0, 100};  // all but fully resisted
  EXPECT_EQ(npc->CalcDamageReceived(0, 0, attacker, 1), 0);
  EXPECT_EQ(npc->CalcDamageReceived(5, 0, attacker, 1), 1);
  npc->GetData().m_armor[0] = {0, 0, 100};
  npc->GetData().m_deltaDmg[0] = 10;
  npc->GetData().m_deltaDmgRate[0] = 0.5f;
  EXPECT_EQ(npc->CalcDamageReceived(90, 0, nullptr, 0), 150);
}

TEST_F(CombatTest, AnNpcAboveAPlayerTakesFivePercentLessAHigherLevelAndAtLeastOne) {
  LoadAll();
  struct Case {
    const char* what;
    int npcLevel, attackerLevel;
    bool playerAttacks;
    int32_t amount, expected;
  } cases[] = {{"five levels above", 15, 10, true, 100, 75},   {"ten above", 20, 10, true, 100, 50},
               {"25 levels above", 35, 10, true, 100, 1},     {"the same level", 10, 10, true, 100, 100},
               {"below the player", 5, 10, true, 100, 100},   {"an NPC attacker", 35, 10, false, 100, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CGameNpc* npc = NpcFighter(100, 1000);
    npc->GetData().SetLevel(static_cast<int16_t>(k.npcLevel));
    for (SCreValue& armour : npc->GetData().m_armor) armour = {0, 0, 100};
    CGameCreature* attacker = k.playerAttacks ? static_cast<CGameCreature*>(UserFighter(150, 100)) : Fighter(150, 100);
    attacker->GetData().SetLevel(static_cast<int16_t>(k.attackerLevel));
    EXPECT_EQ(npc->CalcDamageReceived(k.amount, 0, attacker, 0), k.expected);
    world->DestroyObject(attacker, true);
    world->DestroyObject(npc, true);
  }
}

TEST_F(CombatTest, ADuelWithATaskNpcStopsOneShortAndEndsTheDuel) {
  cretest::CEventRecorder events;
  events.Listen<&g_evTaskNpcEndDuel>();
  struct Case {
    const char* what;
    bool duel, byPet;
    int32_t damage;
    int32_t hpLeft;
    int ended;
  } cases[] = {{"the duel partner's killing hit", true, false, 500, 1, 1},
               {"the partner's pet", true, true, 500, 1, 1},
               {"a hit that leaves life", true, false, 40, 60, 0},
               {"no duel", false, false, 500, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    events.names.clear();
    events.words.clear();
    CGameNpc* npc = NpcFighter(100, 100);
    CGameUser* player = UserFighter(150, 100);
    CGameNpc* pet = nullptr;
    if (k.byPet) {
      pet = NpcFighter(160, 100);
      pet->SetOwner(player, false);
    }
    if (k.duel) npc->SetDuelTar(player->GetObjectId());
    CGameCreature* attacker = pet ? static_cast<CGameCreature*>(pet) : player;
    npc->ReceiveDamage(k.damage, 0, attacker, 0, false);
    EXPECT_EQ(npc->GetData().m_hp, k.hpLeft);
    EXPECT_EQ(npc->IsDead(), k.hpLeft == 0);
    ASSERT_EQ(events.Fired("EV_TaskNpcEndDuel"), k.ended);
    if (k.ended) {
      const std::vector<uintptr_t> w = events.Last("EV_TaskNpcEndDuel");
      EXPECT_EQ(w[0], reinterpret_cast<uintptr_t>(static_cast<CGameCreature*>(npc)));
      EXPECT_EQ(w[1], 0u);
      EXPECT_EQ(w[2], 0u) << "the damaged side is an NPC";
    }
    if (pet) world->DestroyObject(pet, true);
    world->DestroyObject(player, true);
    world->DestroyObject(npc, true);
  }
}

TEST_F(CombatTest, APetsHitPutsItsOwningPlayerOnTheEnemyList) {
  CGameNpc* npc = NpcFighter(100, 1000);
  CGameUser* player = UserFighter(150, 100);
  CGameNpc* pet = NpcFighter(160, 100);
  pet->SetOwner(player, false);
  CGameCreature* other = Fighter(170, 100);
  npc->ReceiveDamage(30, 0, pet, 0, false);
  npc->ReceiveDamage(20, 0, other, 0, false);
  ASSERT_NE(npc->FindEnemy(player->GetObjectId()), nullptr);
  EXPECT_EQ(npc->FindEnemy(player->GetObjectId())->amount, 30);
  EXPECT_EQ(npc->FindEnemy(pet->GetObjectId()), nullptr) << "the pet stands for its player";
  ASSERT_NE(npc->FindEnemy(other->GetObjectId()), nullptr);
  EXPECT_EQ(npc->GetMaxDamageEnemy(), player);
}

TEST_F(CombatTest, WeightsAreSortedAndPruned) {
  CGameCreature* npc = Fighter(100, 100);
  CGameCreature* a = Fighter(150, 100);
  CGameCreature* b = Fighter(160, 100);
  npc->SetAiWeight(a, 1.5f);
  npc->SetAiWeight(b, 2.5f);
  EXPECT_EQ(npc->GetFirstWeighted(), b);
  b->Die(nullptr, 0);
  EXPECT_EQ(npc->GetFirstWeighted(), a);
}

}  // namespace
