// View pairs: reasons counted per pair, the visible flag and its events, the
// user view limit, pets seen with their owners, deferred notifications, the
// pool and the view list.
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/view_pair.h"

namespace {

class PairCre : public CGameCreature {
  EV_OBJECT_DECLARE(PairCre)

 public:
  enum Kind { PLAIN, USER, PET };
  bool IsUser() const override { return kind == USER; }
  bool IsUserPet() const override { return kind == PET; }
  int32_t GetOwnerId() const override { return ownerId; }
  Kind kind = PLAIN;
  int32_t ownerId = 0;
};
EV_OBJECT_IMPLEMENT(PairCre, CGameCreature, 1951, nullptr)

class ViewPairTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    SetGameWorld(world);
    recorder.Listen<&g_evCreEnterSee>();
    recorder.Listen<&g_evCreLeaveSee>();
    recorder.Listen<&g_evAddViewPair>();
    recorder.Listen<&g_evRemoveViewPair>();
    g_maxViewCre = 50;
    pairsBefore = CrePairCount();
  }
  void TearDown() override {
    CrePairPendingReset();
    g_maxViewCre = 50;
    CreTest::TearDown();
    EXPECT_EQ(CrePairCount(), pairsBefore) << "destroyed creatures return their pairs";
  }
  PairCre* Make(PairCre::Kind kind, PairCre* owner = nullptr) {
    PairCre* cre = static_cast<PairCre*>(world->CreateObject(1951, 0, 0, 0));
    EXPECT_NE(cre, nullptr);
    cre->kind = kind;
    cre->ownerId = owner ? owner->GetObjectId() : 0;
    return cre;
  }
  cretest::CEventRecorder recorder;
  int32_t pairsBefore = 0;
};

TEST_F(ViewPairTest, TheUserLimitHidesAGridPairUntilCombatShowsIt) {
  g_maxViewCre = 1;
  PairCre* u1 = Make(PairCre::USER);
  PairCre* u2 = Make(PairCre::USER);
  PairCre* u3 = Make(PairCre::USER);
  EXPECT_TRUE(CGameCreature::AddViewPairOne(u1, u2, VIEW_REASON_GRID, true));
  EXPECT_EQ(u1->m_visibleUserCount, 1);
  EXPECT_EQ(u2->m_visibleUserCount, 1);
  // u1 sees its one user already: the second grid pair is made but hidden.
  EXPECT_FALSE(CGameCreature::AddViewPairOne(u1, u3, VIEW_REASON_GRID, true));
  CrePair* hidden = CGameCreature::FindViewPair(u3, u1);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->visible);
  EXPECT_EQ(recorder.Fired("cre enter see"), 1);
  // Combat shows it, whatever the notify flag.
  EXPECT_FALSE(CGameCreature::AddViewPairOne(u1, u3, VIEW_REASON_COMBAT, false));
  EXPECT_TRUE(hidden->visible);
  EXPECT_EQ(recorder.Fired("cre enter see"), 2);
  EXPECT_EQ(recorder.words.back()[0], reinterpret_cast<uintptr_t>(u1));
  EXPECT_EQ(recorder.words.back()[1], reinterpret_cast<uintptr_t>(u3));
  EXPECT_EQ(u1->m_visibleUserCount, 2);
  EXPECT_EQ(u3->m_visibleUserCount, 1);
  int32_t count = 0;
  CGameCreature** seen = CGameCreature::GetViewCreatures(u1, &count, true, true);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(seen[0], u1);
}

TEST_F(ViewPairTest, APetIsSeenByAUserWhoSeesItsOwner) {
  PairCre* user = Make(PairCre::USER);
  PairCre* owner = Make(PairCre::USER);
  PairCre* pet = Make(PairCre::PET, owner);
  EXPECT_FALSE(CGameCreature::AddViewPairOne(user, pet, VIEW_REASON_GRID, true));
  EXPECT_FALSE(CGameCreature::RemoveViewPairOne(user, pet, VIEW_REASON_GRID, true, false));
  EXPECT_EQ(CGameCreature::FindViewPair(user, pet), nullptr);
  EXPECT_TRUE(CGameCreature::AddViewPairOne(user, owner, VIEW_REASON_GRID, true));
  EXPECT_TRUE(CGameCreature::AddViewPairOne(user, pet, VIEW_REASON_GRID, true));
  // The pet's own owner: seen at once, and removing between them does nothing.
  PairCre* pet2 = Make(PairCre::PET, user);
  EXPECT_TRUE(CGameCreature::AddViewPairOne(pet2, user, VIEW_REASON_GRID, true));
  const size_t events = recorder.names.size();
  EXPECT_FALSE(CGameCreature::RemoveViewPair(pet2, user, VIEW_REASON_GRID, true, false));
  EXPECT_EQ(recorder.names.size(), events);
  EXPECT_NE(CGameCreature::FindViewPair(pet2, user), nullptr);
}

TEST_F(ViewPairTest, ReasonsAreCountedAndTheLastTakenDropsThePair) {
  PairCre* a = Make(PairCre::USER);
  PairCre* b = Make(PairCre::PLAIN);
  CGameCreature::AddViewPairOne(a, b, VIEW_REASON_GRID, true);
  CGameCreature::AddViewPairOne(a, b, VIEW_REASON_GRID, true);
  CGameCreature::AddViewPairOne(b, a, 7, true);
  CrePair* pair = CGameCreature::FindViewPair(a, b);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair, CGameCreature::FindViewPair(b, a));
  EXPECT_EQ(pair->InGrid, 2);
  EXPECT_EQ(pair->InTouch, 1);
  EXPECT_EQ(pair->largestTouch, 7);
  struct Step {
    int32_t reason;
    bool result, stays;
    int leaves;
  } steps[] = {{VIEW_REASON_GRID, false, true, 0}, {7, false, true, 0}, {VIEW_REASON_GRID, true, false, 1}};
  for (const Step& s : steps) {
    EXPECT_EQ(CGameCreature::RemoveViewPairOne(a, b, s.reason, true, false), s.result) << s.reason;
    EXPECT_EQ(CGameCreature::FindViewPair(a, b) != nullptr, s.stays) << s.reason;
    EXPECT_EQ(recorder.Fired("cre leave see"), s.leaves) << s.reason;
  }
  EXPECT_EQ(a->m_pPairList, nullptr);
  EXPECT_EQ(b->m_pPairList, nullptr);
  EXPECT_EQ(CrePairCount(), pairsBefore);
}

TEST_F(ViewPairTest, TakingAReasonNeverAddedIsALineAndForceStillDrops) {
  PairCre* a = Make(PairCre::PLAIN);
  PairCre* b = Make(PairCre::PLAIN);
  CGameCreature::AddViewPairOne(a, b, VIEW_REASON_GRID, true);
  lines.clear();
  EXPECT_FALSE(CGameCreature::RemoveViewPairOne(a, b, VIEW_REASON_COMBAT, true, false));
  EXPECT_TRUE(LoggedPart("p->pPair->InCombat>0")) << All();
  CrePair* pair = CGameCreature::FindViewPair(a, b);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->InCombat, 0);
  EXPECT_EQ(pair->InGrid, 1);
  EXPECT_FALSE(CGameCreature::RemoveViewPairOne(a, b, 3, true, false));
  EXPECT_TRUE(LoggedPart("p->pPair->InTouch>0")) << All();
  EXPECT_TRUE(CGameCreature::RemoveViewPairOne(a, b, VIEW_REASON_COMBAT, true, true));
  EXPECT_EQ(CGameCreature::FindViewPair(a, b), nullptr);
}

TEST_F(ViewPairTest, NpcsOutsideDungeonsMakeNoPairsAndInsideThemDo) {
  PairCre* a = Make(PairCre::PLAIN);
  PairCre* b = Make(PairCre::PLAIN);
  EXPECT_TRUE(CGameCreature::AddViewPair(a, b, VIEW_REASON_GRID, true));
  EXPECT_EQ(CGameCreature::FindViewPair(a, b), nullptr);
  EXPECT_TRUE(recorder.names.empty());
  std::unique_ptr<CGsEctype> ectypes = ectypetest::StartEctype(ectypetest::EctypeRow(1, 40, ECTYPE_TYPE_DUNGEON));
  ASSERT_NE(ectypes, nullptr) << All();
  a->m_instanceKind = 40;
  EXPECT_TRUE(CGameCreature::AddViewPair(a, b, VIEW_REASON_GRID, true));
  EXPECT_NE(CGameCreature::FindViewPair(a, b), nullptr);
  EXPECT_EQ(recorder.Fired("EV_AddViewPair"), 1);
  EXPECT_TRUE(CGameCreature::RemoveViewPair(a, b, VIEW_REASON_GRID, true, false));
  EXPECT_EQ(recorder.Fired("EV_RemoveViewPair"), 1);
  EXPECT_EQ(recorder.Fired("cre leave see"), 1);
}

TEST_F(ViewPairTest, APetPairAlsoPairsItsOwner) {
  PairCre* owner = Make(PairCre::USER);
  PairCre* pet = Make(PairCre::PET, owner);
  PairCre* other = Make(PairCre::USER);
  EXPECT_TRUE(CGameCreature::AddViewPair(pet, other, VIEW_REASON_GRID, true));
  EXPECT_NE(CGameCreature::FindViewPair(owner, other), nullptr);
  EXPECT_NE(CGameCreature::FindViewPair(pet, other), nullptr);
  // The pet pair is visible: the other user sees the pet's owner.
  EXPECT_TRUE(CGameCreature::FindViewPair(pet, other)->visible);
  EXPECT_TRUE(CGameCreature::RemoveViewPair(pet, other, VIEW_REASON_GRID, true, false));
  EXPECT_EQ(CGameCreature::FindViewPair(owner, other), nullptr);
  EXPECT_EQ(CGameCreature::FindViewPair(pet, other), nullptr);
}

TEST_F(ViewPairTest, WithoutNotifyVisiblePairsWaitOnThePendingList) {
  PairCre* a = Make(PairCre::PLAIN);
  PairCre* b = Make(PairCre::PLAIN);
  EXPECT_TRUE(CGameCreature::AddViewPairOne(a, b, VIEW_REASON_GRID, false));
  EXPECT_EQ(recorder.Fired("cre enter see"), 0);
  EXPECT_EQ(CrePairPendingFirst(), CGameCreature::FindViewPair(a, b));
  CrePairPendingReset();
  EXPECT_EQ(CrePairPendingFirst(), nullptr);
  // A visible pair removed without notify stays allocated, listed and pending.
  EXPECT_TRUE(CGameCreature::RemoveViewPairOne(a, b, VIEW_REASON_GRID, false, false));
  EXPECT_NE(CGameCreature::FindViewPair(a, b), nullptr);
  EXPECT_EQ(CrePairPendingFirst(), CGameCreature::FindViewPair(a, b));
  EXPECT_EQ(recorder.Fired("cre leave see"), 0);
}

TEST_F(ViewPairTest, TheViewListSkipsHiddenPairsAndNonUsersWhenAsked) {
  PairCre* npc = Make(PairCre::PLAIN);
  PairCre* user = Make(PairCre::USER);
  PairCre* plain = Make(PairCre::PLAIN);
  CGameCreature::AddViewPairOne(npc, user, VIEW_REASON_GRID, true);
  CGameCreature::AddViewPairOne(npc, plain, VIEW_REASON_GRID, true);
  int32_t count = -1;
  CGameCreature** seen = CGameCreature::GetViewCreatures(npc, &count, true, true);
  ASSERT_EQ(count, 1);  // the NPC itself is no user
  EXPECT_EQ(seen[0], user);
  seen = CGameCreature::GetViewCreatures(npc, &count, true, false);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(seen[0], npc);
  // The array grows past its first 300 entries.
  std::vector<PairCre*> many;
  for (int i = 0; i < 620; ++i) {
    many.push_back(Make(PairCre::PLAIN));
    CGameCreature::AddViewPairOne(npc, many.back(), VIEW_REASON_COMBAT, true);
  }
  seen = CGameCreature::GetViewCreatures(npc, &count, false, false);
  ASSERT_EQ(count, 622);
  EXPECT_EQ(seen[0], many.back());
  EXPECT_GE(CrePairCount(), pairsBefore + 622);
}

TEST_F(ViewPairTest, ADestroyedCreatureTakesItsPairsWithIt) {
  PairCre* a = Make(PairCre::USER);
  PairCre* b = Make(PairCre::USER);
  PairCre* c = Make(PairCre::PLAIN);
  CGameCreature::AddViewPairOne(a, b, VIEW_REASON_GRID, true);
  CGameCreature::AddViewPairOne(c, a, VIEW_REASON_TOUCH, true);
  CGameCreature::AddViewPairOne(c, b, VIEW_REASON_GRID, true);
  world->DestroyObject(a, true);
  EXPECT_EQ(b->m_visibleUserCount, 0);
  EXPECT_EQ(CGameCreature::FindViewPair(b, c)->first.owner, c);
  EXPECT_EQ(b->m_pPairList->next, nullptr);
  EXPECT_EQ(c->m_pPairList->next, nullptr);
  EXPECT_EQ(recorder.Fired("cre leave see"), 2);
}

}  // namespace
