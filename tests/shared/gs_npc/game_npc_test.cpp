// The NPC creature: made by the world registry from its type id, filled from
// its row; its relations and interaction bits; its life time and corpse on
// the test's clock; death, revival and the flags it shows.
#include <memory>
#include <string>
#include <vector>

#include "game_npc_fixture.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_npc/npc_entries.h"

namespace {

using npctest::GameNpcTest;

TEST_F(GameNpcTest, TheRegistryMakesAnNpcFromItsTypeIdAndFillsItFromTheRow) {
  SNpc& row = Row(31);
  row.Name = "Guard";
  row.BelongFaction = 1;
  row.NpcParty = 2;
  row.HP = 500;
  row.MP = 80;
  row.Lev = 12;
  row.Dam = 100;
  row.AttSpeed = 3;
  row.elemArm[0] = 7;
  row.elemArm[4] = 9;
  row.LifeCycle = 45;
  row.AttackFlag = 1;
  CGameNpc* npc = Spawn(31);
  ASSERT_NE(npc, nullptr) << All();
  EXPECT_TRUE(npc->IsKindOf(&CGameNpc::ms_classType));
  EXPECT_STREQ(npc->GetClassType()->GetName(), "CGameNpc");
  EXPECT_EQ(npc->GetClassType()->GetClassTypeID(), 1006);
  EXPECT_STREQ(npc->GetTypeName(), "CGameNpc");
  EXPECT_EQ(npc->GetNpcResId(), 31);
  EXPECT_EQ(npc->GetNpcRes(), &row);
  const SCreData& d = npc->GetData();
  EXPECT_EQ(d.m_name, "Guard");
  EXPECT_EQ(d.m_faction, 1);
  EXPECT_EQ(d.m_party, 2);
  EXPECT_EQ(d.m_level, 12);
  EXPECT_EQ(d.m_hp, 500);
  EXPECT_EQ(d.m_mp, 80);
  EXPECT_EQ(d.m_dps, 0);
  EXPECT_EQ(d.m_dpsMinAdd, 95);
  EXPECT_EQ(d.m_dpsMaxAdd, 105);
  EXPECT_EQ(d.m_armor[0].base, 7);
  EXPECT_EQ(d.m_armor[4].base, 9);
  EXPECT_EQ(npc->m_nLifeCycle, 45);
  EXPECT_EQ(npc->m_nBornTime, 100000u);
  EXPECT_EQ(npc->GetAttackFlag(), 1);
  EXPECT_EQ(npc->m_pAi, nullptr);  // no AI manager on this side
  EXPECT_TRUE(npc->IsNpc());
  EXPECT_FALSE(npc->IsUserPet());
  EXPECT_EQ(npc->GetCreType(), 2);
  // No "Func": no menu.
  EXPECT_EQ(npc->GetInteractive(false), nullptr);

  const int before = world->GetObjectCount();
  EXPECT_EQ(world->CreateObject(NPC_CLASS_ID, 0, 77, 0), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot Find Npc 77, m_pNpc=NULL\n")) << All();
  EXPECT_EQ(world->GetObjectCount(), before);
}

TEST_F(GameNpcTest, TheAttackFlagOfTheRowIsZeroOneOrAny) {
  const struct {
    int32_t row, flag;
  } cases[] = {{0, 0}, {1, 1}, {2, 0xffff}, {5, 0xffff}, {-1, 0xffff}};
  int id = 40;
  for (const auto& c : cases) {
    Row(id).AttackFlag = c.row;
    CGameNpc* npc = Spawn(id++);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetAttackFlag(), c.flag) << c.row;
  }
}

TEST_F(GameNpcTest, RowsWithFunctionsGetTheirMenuEntries) {
  SNpc& row = Row(50);
  row.Func = {"talk", "shop"};
  row.FuncMask = 0x10 | 0x20;
  row.DefTalk = "<Line/>";
  CGameNpc* npc = Spawn(50);
  ASSERT_NE(npc, nullptr);
  CInteractive* menu = npc->GetInteractive(false);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetOwner(), npc);
  EXPECT_EQ(menu->GetEntryCount(), 2u);
  EXPECT_TRUE(menu->HasEntry("talk"));
  EXPECT_TRUE(npc->HasFunc("shop"));
  EXPECT_FALSE(npc->HasFunc("Shop"));
  EXPECT_FALSE(npc->HasFunc("bank"));
}

// A user of faction f against an NPC of faction g with that attack flag.
TEST_F(GameNpcTest, UsersAreFriendsFoesOrNothingByFactionAndAttackFlag) {
  const struct {
    int npcFaction, flag, userFaction, pk;
    bool active;
    int relation;
  } cases[] = {
      {0, 5, 1, 0, false, 1},     // the other main faction, any flag
      {0, 5, 3, 0, false, 0},     // a third faction
      {0, 0, 1, 0, false, 0},     // other main faction, flag 0
      {0, 0, 0, 0, false, 2},     // same faction
      {0, 0, 0, 121, true, 1},    // red and the NPC is active
      {0, 0, 0, 121, false, 2},   // red, passive NPC
      {0, 0, 0, 120, true, 2},    // just below red
      {3, 0, 0, 0, false, 2},     // a third faction: flag 0 friendly
      {3, 2, 0, 0, false, 0},     // a row's 2 is "any other" flag
      {3, 1, 0, 0, false, 1},     // flag 1 hostile without a home city
  };
  int id = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(id);
    SNpc& row = Row(id);
    row.BelongFaction = c.npcFaction;
    row.AttackFlag = c.flag;
    row.IsActive = c.active;
    CGameNpc* npc = Spawn(id++);
    CGameUser* user = User(120, 100, 0, c.userFaction);
    user->GetData().m_pk = static_cast<int16_t>(c.pk);
    EXPECT_EQ(npc->GetRelation(user->GetObjectId()), c.relation);
    // The user asks the NPC.
    EXPECT_EQ(user->GetRelation(npc->GetObjectId()), c.relation);
  }
  // A flag of 2 set later (by the server) is friendly to third factions.
  Row(id).BelongFaction = 3;
  CGameNpc* npc = Spawn(id);
  npc->SetAttackFlag(2);
  EXPECT_EQ(npc->GetRelation(User()->GetObjectId()), 2);
}

TEST_F(GameNpcTest, AGuardOfAHomeCityAtWarSparesItsDefendersOnly) {
  SNpc& row = Row(70);
  row.BelongFaction = 3;
  row.AttackFlag = 1;
  row.Home = 9;
  CGameNpc* guard = Spawn(70);
  CGameUser* defender = User();
  defender->m_sideFlag = 9;
  defender->m_sideId = 2;
  CGameUser* attacker = User();
  attacker->m_sideFlag = 9;
  attacker->m_sideId = 1;
  EXPECT_EQ(guard->GetRelation(attacker->GetObjectId()), 2);  // no war
  g_pfnNpcCityInWar = [](int32_t city) { return city == 9; };
  EXPECT_EQ(guard->GetRelation(defender->GetObjectId()), 2);
  EXPECT_EQ(guard->GetRelation(attacker->GetObjectId()), 1);
}

TEST_F(GameNpcTest, NpcsWithoutMastersGoByTheirRowsFactions) {
  const struct {
    int a, b, relation;
  } cases[] = {{3, 3, 2}, {3, 4, 1}, {0, 4, 3}, {4, 0, 3}};
  int id = 80;
  for (const auto& c : cases) {
    Row(id).Faction = c.a;
    Row(id + 1).Faction = c.b;
    CGameNpc* a = Spawn(id);
    CGameNpc* b = Spawn(id + 1);
    id += 2;
    EXPECT_EQ(a->GetRelation(b->GetObjectId()), c.relation) << c.a << " " << c.b;
  }
  CGameNpc* a = Spawn(80);
  EXPECT_EQ(a->GetRelation(a->GetObjectId()), 2);
  EXPECT_EQ(a->GetRelation(999999), 0);
  a->LeaveScene();
  EXPECT_EQ(a->GetRelation(a->GetObjectId()), 0);  // no scene
}

TEST_F(GameNpcTest, DuelTargetsAndMastersDecideFirst) {
  Row(90).BelongFaction = 0;
  Row(91).Faction = 3;
  Row(92).Faction = 4;
  CGameNpc* npc = Spawn(90);
  CGameUser* user = User();
  EXPECT_EQ(npc->GetRelation(user->GetObjectId()), 2);
  npc->SetDuelTar(user->GetObjectId());
  EXPECT_EQ(npc->GetRelation(user->GetObjectId()), 1);
  EXPECT_EQ(npc->GetDuelTar(), user->GetObjectId());
  npc->SetDuelTar(0);

  // A servant takes its master's side: the user's pet of another faction
  // NPC is hostile to the master's foes.
  CGameNpc* servant = Spawn(91);
  CGameNpc* foe = Spawn(92);
  EXPECT_EQ(servant->GetRelation(foe->GetObjectId()), 1);
  servant->SetMaster(user, false);
  EXPECT_EQ(servant->GetRelation(user->GetObjectId()), 2);
  // Two masters of each other do not recurse without end.
  CGameNpc* other = Spawn(91);
  other->SetMaster(servant, false);
  servant->m_masterId = other->GetObjectId();
  EXPECT_EQ(other->GetRelation(foe->GetObjectId()), 0);
}

TEST_F(GameNpcTest, InteractionBitsForTalkMenusFoesCorpsesAndGuilds) {
  SNpc& talker = Row(100);
  talker.DefTalk = "hello";
  SNpc& shop = Row(101);
  shop.Func = {"shop", "bank"};
  shop.FuncMask = 0x20 | 0x100;
  SNpc& foe = Row(102);
  foe.BelongFaction = 1;
  foe.AttackFlag = 1;
  Row(103);  // nothing to say
  CGameUser* user = User();
  CGameNpc* t = Spawn(100);
  CGameNpc* s = Spawn(101);
  CGameNpc* f = Spawn(102);
  CGameNpc* mute = Spawn(103);
  const int32_t uid = user->GetObjectId();
  EXPECT_EQ(t->GetInteractFlags(uid), NPC_INTERACT_TALK);
  EXPECT_EQ(s->GetInteractFlags(uid), 0x120);
  EXPECT_EQ(f->GetInteractFlags(uid), NPC_INTERACT_ATTACK);
  EXPECT_EQ(mute->GetInteractFlags(uid), 0);
  EXPECT_EQ(t->GetInteractFlags(t->GetObjectId()), 0);  // not a user
  EXPECT_EQ(t->GetInteractFlags(424242), 0);

  t->LockInteractive();
  EXPECT_EQ(t->GetInteractFlags(uid), 0);
  t->UnLockInteractive();
  t->m_bInBattle = 1;
  EXPECT_EQ(t->GetInteractFlags(uid), 0);
  t->m_bInBattle = 0;
  t->m_guildId = 77;
  EXPECT_EQ(t->GetInteractFlags(uid), 0);
  user->m_guildId = 77;
  EXPECT_EQ(t->GetInteractFlags(uid), NPC_INTERACT_TALK);
  user->m_bDead = 1;
  EXPECT_FALSE(t->CanInteract(user));
  user->m_bDead = 0;

  // A corpse: loot for its owners while it holds something.
  f->Die(nullptr, 0);
  ASSERT_NE(f->GetLoot(), nullptr);
  EXPECT_EQ(f->GetInteractFlags(uid), 0);
  f->GetLoot()->AddOwner(user);
  EXPECT_EQ(f->GetInteractFlags(uid), 0);  // nothing in it
  SDropItem* money = new SDropItem();
  money->m_kind = DROP_KIND_MONEY;
  f->GetLoot()->AddItem(money);
  EXPECT_EQ(f->GetInteractFlags(uid), NPC_INTERACT_LOOT);
}

TEST_F(GameNpcTest, ADeadUserPetNeverOffersLoot) {
  Row(110);
  CGameUser* user = User();
  CGameNpc* pet = Spawn(110);
  pet->SetOwner(user, false);
  EXPECT_TRUE(pet->IsUserPet());
  EXPECT_FALSE(pet->IsNpc());
  EXPECT_EQ(pet->GetCreType(), 3);
  pet->Die(nullptr, 0);
  EXPECT_EQ(pet->GetLoot(), nullptr);  // pets leave no corpse loot
  pet->m_pLoot = new SLootBody();
  pet->m_pLoot->AddOwner(user);
  pet->m_pLoot->AddItem(new SDropItem());
  EXPECT_EQ(pet->GetInteractFlags(user->GetObjectId()), 0);
}

TEST_F(GameNpcTest, RangeSelectionAndDamageRules) {
  SNpc& row = Row(120);
  CGameNpc* npc = Spawn(120, 100, 100);
  CGameUser* near = User(250, 100);
  CGameUser* far = User(250.5f, 100);
  EXPECT_TRUE(npc->IsInInteractRange(near));
  EXPECT_FALSE(npc->IsInInteractRange(far));
  EXPECT_FALSE(npc->IsInInteractRange(nullptr));
  for (const auto& c : std::vector<std::pair<int, bool>>{{2, true}, {3, true}, {1, false}, {4, false}}) {
    row.Select = c.first;
    EXPECT_EQ(npc->IsAttackable(), c.second) << c.first;
  }
  EXPECT_TRUE(npc->CanBeDamaged());
  EXPECT_TRUE(npc->IsDamageable());
  CAIObject ai;
  ai.ChangeState(&ai.m_stReturn);
  ai.Update();
  npc->m_pAi = &ai;
  EXPECT_FALSE(npc->CanBeDamaged());
  npc->m_pAi = nullptr;
  row.Type = 8;
  EXPECT_FALSE(npc->CanBeDamaged());
  row.Type = 0;
  CGameNpc* master = Spawn(120);
  npc->SetMaster(master, false);
  master->m_pAi = &ai;
  EXPECT_FALSE(npc->CanBeDamaged());
  master->m_pAi = nullptr;
}

TEST_F(GameNpcTest, ALifeOfThirtySecondsEndsOnTheFirstTickAfterIt) {
  Row(130).LifeCycle = 30;
  Row(131).LifeCycle = 0;
  cretest::CEventRecorder events;
  events.Listen<&g_evNpcDisapper>();
  CGameNpc* shortLived = Spawn(130);
  CGameNpc* forever = Spawn(131);
  EvNowTime += 30;
  shortLived->Tick(100);
  forever->Tick(100);
  EXPECT_EQ(events.Fired("EV_NpcDisapper"), 0);
  EXPECT_FALSE(shortLived->GetFlags() & CGameObject::FLAG_DESTROYED);
  EvNowTime += 1;
  shortLived->Tick(100);
  EXPECT_EQ(events.Fired("EV_NpcDisapper"), 1);
  EXPECT_EQ(events.Last("EV_NpcDisapper")[0], reinterpret_cast<uintptr_t>(shortLived));
  EXPECT_TRUE(shortLived->GetFlags() & CGameObject::FLAG_DESTROYED);
  shortLived->Tick(100);  // once handed over, nothing more
  EXPECT_EQ(events.Fired("EV_NpcDisapper"), 1);
  EvNowTime += 100000;
  forever->Tick(100);
  EXPECT_FALSE(forever->GetFlags() & CGameObject::FLAG_DESTROYED);
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindObject(static_cast<uint32_t>(forever->GetObjectId())), forever);
}

TEST_F(GameNpcTest, CorpsesDecayByTheirLootOnTheClock) {
  Row(140).BodyDuration = 0;
  Row(141).BodyDuration = 300;
  CGameNpc* empty = Spawn(140);
  CGameNpc* full = Spawn(140);
  CGameNpc* slow = Spawn(141);
  CGameNpc* copy = Spawn(140);
  for (CGameNpc* n : {empty, full, slow, copy}) n->Die(nullptr, 0);
  for (CGameNpc* n : {empty, full, slow, copy}) {
    ASSERT_NE(n->GetLoot(), nullptr);
    EXPECT_EQ(n->GetLoot()->m_deathTime, 100000);
    EXPECT_EQ(n->GetLoot()->m_npcId, n->GetNpcResId());
  }
  EXPECT_EQ(empty->GetLoot()->m_bodyDuration, 60);
  EXPECT_EQ(slow->GetLoot()->m_bodyDuration, 300);
  full->GetLoot()->AddItem(new SDropItem());
  slow->GetLoot()->AddItem(new SDropItem());
  copy->GetLoot()->m_bReceived = true;
  EvNowTime += 3;
  for (CGameNpc* n : {empty, full, slow, copy}) n->Tick(50);
  EXPECT_FALSE(empty->GetFlags() & CGameObject::FLAG_DESTROYED);
  EXPECT_EQ(empty->GetLoot()->m_elapsed, 50);
  EXPECT_EQ(copy->GetLoot()->m_elapsed, 0);
  EvNowTime += 1;
  for (CGameNpc* n : {empty, full, slow, copy}) n->Tick(50);
  EXPECT_TRUE(empty->GetFlags() & CGameObject::FLAG_DESTROYED);
  EXPECT_TRUE(empty->GetLoot()->m_bRemoved);
  EXPECT_FALSE(full->GetFlags() & CGameObject::FLAG_DESTROYED);
  EvNowTime = 100000 + 60;
  for (CGameNpc* n : {full, slow, copy}) n->Tick(50);
  EXPECT_FALSE(full->GetFlags() & CGameObject::FLAG_DESTROYED);
  EvNowTime = 100000 + 61;
  for (CGameNpc* n : {full, slow, copy}) n->Tick(50);
  EXPECT_TRUE(full->GetFlags() & CGameObject::FLAG_DESTROYED);
  EXPECT_FALSE(slow->GetFlags() & CGameObject::FLAG_DESTROYED);
  EvNowTime = 100000 + 301;
  for (CGameNpc* n : {slow, copy}) n->Tick(50);
  EXPECT_TRUE(slow->GetFlags() & CGameObject::FLAG_DESTROYED);
  EXPECT_FALSE(copy->GetFlags() & CGameObject::FLAG_DESTROYED);  // a received copy never removes its NPC
  const uint32_t emptyId = static_cast<uint32_t>(empty->GetObjectId());
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindObject(emptyId), nullptr);
}

TEST_F(GameNpcTest, RevivalReleasesTheCorpseLoot) {
  Row(150);
  CGameNpc* npc = Spawn(150);
  npc->Die(nullptr, 0);
  ASSERT_TRUE(npc->IsDead());
  ASSERT_NE(npc->GetLoot(), nullptr);
  npc->Die(nullptr, 0);  // already dead: nothing
  npc->Revive(nullptr, 0);
  EXPECT_FALSE(npc->IsDead());
  EXPECT_EQ(npc->GetLoot(), nullptr);
}

TEST_F(GameNpcTest, FlagChangesAnnounceThemselvesAsTheRulesSay) {
  Row(160);
  CGameNpc* npc = Spawn(160);
  cretest::CEventRecorder events;
  events.Listen<&g_evCreRareShowAttribChanged>();
  npc->SetAttackFlag(0);
  EXPECT_EQ(events.Fired("Cre RareShowAttrib Changed"), 0);
  npc->SetAttackFlag(1);
  EXPECT_EQ(events.Fired("Cre RareShowAttrib Changed"), 1);
  EXPECT_EQ(events.Last("Cre RareShowAttrib Changed")[1], 64u);
  npc->LockInteractive();
  npc->LockInteractive();
  EXPECT_EQ(events.Fired("Cre RareShowAttrib Changed"), 3);
  EXPECT_TRUE(npc->IsInteractiveLocked());
  npc->SetInteractiveLocked(false);
  EXPECT_EQ(events.Fired("Cre RareShowAttrib Changed"), 3);
  EXPECT_FALSE(npc->IsInteractiveLocked());
}

TEST_F(GameNpcTest, SpeechGoesToTheUsersThatSeeTheNpc) {
  Row(170);
  CGameNpc* npc = Spawn(170);
  CGameUser* a = User();
  CGameUser* b = User();
  CGameNpc* other = Spawn(170);
  CGameCreature::AddViewPair(npc, a, 0, false);
  CGameCreature::AddViewPair(npc, other, 0, false);
  chattest::ChatTestSystem::Calls().clear();
  npc->Say("halt");
  std::vector<CGameCreature*> told;
  for (const chattest::SChatCall& c : chattest::ChatTestSystem::Calls()) {
    EXPECT_EQ(c.text, "halt");
    EXPECT_EQ(c.channel, 11);
    EXPECT_EQ(c.flags, 18) << "the speech kind";
    EXPECT_EQ(c.speaker, npc);
    told.push_back(c.target);
  }
  EXPECT_EQ(told, std::vector<CGameCreature*>{a});
  (void)b;
}

TEST_F(GameNpcTest, ReturningHomeForgetsTheFightAndRecoversWhenTheRowSaysSo) {
  SNpc& row = Row(180);
  row.HP = 300;
  row.Recover = true;
  CGameNpc* npc = Spawn(180);
  CGameUser* user = User();
  npc->AddHate(user, 50, 0);
  npc->AddEnemy(user, 10);
  user->AddEnemy(npc, 10);
  npc->m_hpLowerFired[2] = true;
  npc->m_bFirstBeAttackedFired = true;
  npc->GetData().m_hp = 10;
  npc->m_bInBattle = 1;
  npc->OnReturnHome();
  EXPECT_TRUE(npc->m_hateList.empty());
  EXPECT_TRUE(npc->m_enemies.empty());
  EXPECT_EQ(user->FindEnemy(npc->GetObjectId()), nullptr);
  EXPECT_FALSE(npc->m_hpLowerFired[2]);
  EXPECT_FALSE(npc->IsFirstBeAttackedDone());
  EXPECT_EQ(npc->GetData().m_hp, 300);
  EXPECT_EQ(npc->m_bInBattle, 0);
  row.Recover = false;
  npc->GetData().m_hp = 10;
  npc->OnReturnHome();
  EXPECT_EQ(npc->GetData().m_hp, 10);
}

// The server names masters and owners in the sync form. A user asking of
// an NPC whose master is itself hears the NPC's own answer; a loop of two
// masters or two pets owning each other ends with no relation.
TEST_F(GameNpcTest, AUserAsksOfNpcsWhoseMastersOrOwnersLoopAndGetsAnAnswer) {
  Row(95).BelongFaction = 0;
  CGameUser* user = User();
  // Writes the source's sync form (its master, its pet block) into the NPC.
  const auto sync = [](CGameNpc* from, CGameNpc* to) {
    ev_base::EvMemPacket p(8192, 256);
    p.BeginWrite();
    from->SerializeSync(p, 1);
    p.BeginRead();
    to->SerializeSync(p, 1);
    EXPECT_FALSE(p.IsError());
  };
  CGameNpc* source = Spawn(95);

  CGameNpc* self = Spawn(95);
  const int32_t own = self->GetRelation(user->GetObjectId());
  source->m_masterId = self->GetObjectId();
  sync(source, self);
  ASSERT_EQ(self->m_masterId, self->GetObjectId());
  EXPECT_EQ(user->GetRelation(self->GetObjectId()), own) << "a master of itself";

  CGameNpc* a = Spawn(95);
  CGameNpc* b = Spawn(95);
  source->m_masterId = b->GetObjectId();
  sync(source, a);
  source->m_masterId = a->GetObjectId();
  sync(source, b);
  EXPECT_EQ(user->GetRelation(a->GetObjectId()), 0) << "two masters of each other";
  EXPECT_EQ(user->GetRelation(b->GetObjectId()), 0);

  source->m_masterId = 0;
  source->m_bIsUserPet = true;
  CGameNpc* p = Spawn(95);
  CGameNpc* q = Spawn(95);
  source->m_nOwnerId = q->GetObjectId();
  sync(source, p);
  source->m_nOwnerId = p->GetObjectId();
  sync(source, q);
  ASSERT_TRUE(p->IsUserPet());
  ASSERT_EQ(p->GetOwnerId(), q->GetObjectId());
  EXPECT_EQ(user->GetRelation(p->GetObjectId()), 0) << "two pets owning each other";
  EXPECT_EQ(user->GetRelation(q->GetObjectId()), 0);
  // The loops leave later questions alone.
  CGameUser* other = User();
  EXPECT_EQ(user->GetRelation(other->GetObjectId()), 2);
}

}  // namespace
