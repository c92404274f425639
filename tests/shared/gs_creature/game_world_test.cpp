#include "cre_test_support.h"

#include "shared/gs_creature/cre_events.h"

using cretest::Bytes;

// A pet: a creature with an owner.
class CTestPet : public CGameCreature {
  EV_OBJECT_DECLARE(CTestPet)

 public:
  int32_t GetOwnerId() const override { return m_ownerId; }
  void SetOwner(CGameCreature* owner, bool) override { m_ownerId = owner ? owner->GetObjectId() : 0; }
  int32_t m_ownerId = 0;
};
EV_OBJECT_IMPLEMENT(CTestPet, CGameCreature, 1999, nullptr)

namespace {

class GameWorldTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
  }
};

TEST_F(GameWorldTest, ObjectsWithoutAnIdDrawOneFromTheCounterStartingAtOne) {
  CGameObject* a = world->CreateObject(1004, 0, 0, 0);
  CGameObject* b = world->CreateObject(1004, 0, 0, 0);
  CGameObject* c = world->CreateObject(1004, 500, 0, 0);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->GetObjectId(), 1);
  EXPECT_EQ(b->GetObjectId(), 2);
  EXPECT_EQ(c->GetObjectId(), 500);
  EXPECT_EQ(world->GetNextObjectId(), 3u);
  EXPECT_EQ(world->GetObjectCount(), 3);
  EXPECT_EQ(world->GetCreatureCount(), 3);
  EXPECT_EQ(world->FindCreature(500), c);
}

TEST_F(GameWorldTest, ADuplicateIdIsRefusedAndTheRegisteredObjectKept) {
  CGameObject* first = world->CreateObject(1004, 77, 1, 2);
  ASSERT_NE(first, nullptr);
  lines.clear();
  EXPECT_EQ(world->CreateObject(1005, 77, 0, 0), nullptr);
  EXPECT_TRUE(Logged("ERRO CreateObject: object already exit!\n")) << All();
  EXPECT_EQ(world->FindObject(77), first);
  EXPECT_EQ(world->GetObjectCount(), 1);
  EXPECT_EQ(first->GetInitValue1(), 1);
}

TEST_F(GameWorldTest, OnlyGameObjectClassesAreMadeFromAClassId) {
  for (uint16_t id : {0, 1007, 9999}) {
    lines.clear();
    EXPECT_EQ(world->CreateObject(id, 0, 0, 0), nullptr) << id;
    EXPECT_TRUE(Logged("ERRO CreateObject: unknown class id " + std::to_string(id) + "\n")) << All();
  }
  EXPECT_EQ(world->GetObjectCount(), 0);
  // A plain game object and a scene (with a scene engine) are made, but only
  // creatures are listed.
  EXPECT_NE(world->CreateObject(1001, 0, 0, 0), nullptr);
  EXPECT_EQ(world->CreateObject(1003, 0, 0, 0), nullptr);
  EXPECT_TRUE(Logged("ERRO 没有初始化场景引擎\n")) << All();
  CGameScene::SetDocLoader([](const char*, bool, bool) -> void* { return nullptr; }, [](void*) {});
  EXPECT_NE(world->CreateObject(1003, 0, 0, 0), nullptr);
  CGameScene::SetDocLoader(nullptr, nullptr);
  EXPECT_EQ(world->GetCreatureCount(), 0);
  EXPECT_EQ(world->FindCreature(1), nullptr);
  EXPECT_NE(world->FindObject(1), nullptr);
}

TEST_F(GameWorldTest, TheCreationHeaderWritesVariableIntegersBySize) {
  struct Case {
    int32_t value;
    const char* bits;
    std::string bytes;
  } cases[] = {
      {0, "00", ""},
      {254, "10", Bytes().u8(254).str()},
      {255, "01", Bytes().u16(255).str()},
      {65534, "01", Bytes().u16(65534).str()},
      {65535, "11", Bytes().u32(65535).str()},
      {-1, "11", Bytes().u32(0xFFFFFFFFu).str()},
  };
  for (const Case& c : cases) {
    CGameObject* object = world->CreateObject(1004, 0, c.value, 0);
    ev_base::EvMemPacket p(64, 64);
    p.BeginWrite();
    world->WriteObjectHeader(object, p);
    EXPECT_EQ(cretest::WrittenBits(p), std::string(c.bits) + "00") << c.value;
    EXPECT_EQ(cretest::WrittenBytes(p),
              Bytes().u16(1004).u32(static_cast<uint32_t>(object->GetObjectId())).str() + c.bytes)
        << c.value;
    int32_t back = 12345;
    cretest::LoadForRead(p, c.bytes, c.bits);
    CGameWorld::SerializeVarInt(p, &back);
    EXPECT_EQ(back, c.value);
  }
}

TEST_F(GameWorldTest, APacketForARegisteredIdGivesThatObjectAsNotNew) {
  ev_base::EvMemPacket p(64, 64);
  cretest::LoadForRead(p, Bytes().u16(1005).u32(40).u8(9).str(), "1000");
  bool created = false;
  CGameObject* user = world->CreateObjectFromPacket(p, &created);
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(user->GetInitValue1(), 9);
  EXPECT_TRUE(user->IsKindOf(&CGameUser::ms_classType));
  cretest::LoadForRead(p, Bytes().u16(1004).u32(40).u8(9).str(), "1000");
  EXPECT_EQ(world->CreateObjectFromPacket(p, &created), user);
  EXPECT_FALSE(created);
  EXPECT_EQ(world->GetObjectCount(), 1);
}

TEST_F(GameWorldTest, ATruncatedOrUnknownHeaderCreatesNothing) {
  const std::string full = Bytes().u16(1004).u32(41).u8(3).str();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    ev_base::EvMemPacket p(64, 64);
    cretest::LoadForRead(p, full.substr(0, cut), "1000");
    bool created = true;
    EXPECT_EQ(world->CreateObjectFromPacket(p, &created), nullptr) << cut;
    EXPECT_FALSE(created);
  }
  ev_base::EvMemPacket p(64, 64);
  cretest::LoadForRead(p, Bytes().u16(4242).u32(41).str(), "0000");
  EXPECT_EQ(world->CreateObjectFromPacket(p, nullptr), nullptr);
  EXPECT_EQ(world->GetObjectCount(), 0);
}

TEST_F(GameWorldTest, DestructionWaitsForTheEndOfTheTick) {
  CGameCreature* cre = NewCreature(100, 100, 5);
  world->DestroyObject(cre, false);
  EXPECT_EQ(world->FindCreature(5), nullptr);
  EXPECT_EQ(world->FindObject(5), cre);
  EXPECT_EQ(world->GetPendingCount(), 1);
  lines.clear();
  world->DestroyObject(cre, true);
  EXPECT_TRUE(Logged("ERRO DestroyObject: object already destroy! [CGameCreature][1]\n")) << All();
  EXPECT_EQ(world->GetPendingCount(), 1);
  world->Tick(16);
  EXPECT_EQ(world->FindObject(5), nullptr);
  EXPECT_EQ(world->GetCreatureCount(), 0);
  EXPECT_EQ(scene->GetObjectCount(), 0);
}

// Destroys another creature, or itself, from inside its tick.
class CDestroyer : public ICreatureOperator {
 public:
  CDestroyer(CGameWorld* world, CGameCreature* victim, bool immediate)
      : m_world(world), m_victim(victim), m_immediate(immediate) {}
  void OnTick(CGameCreature*) override {
    if (m_victim) m_world->DestroyObject(m_victim, m_immediate);
    m_victim = nullptr;
  }
  void OnTimer(CGameCreature*, int32_t) override {}

 private:
  CGameWorld* m_world;
  CGameCreature* m_victim;
  bool m_immediate;
};

TEST_F(GameWorldTest, ACreatureDestroyedWhileAnotherTicksIsHandledSafely) {
  struct Case {
    bool immediate;
    int64_t secondTicked;  // whether the victim still ticked this frame
  } cases[] = {{false, 16}, {true, 0}};
  for (const Case& c : cases) {
    CGameCreature* a = NewCreature(10, 10);
    CGameCreature* b = NewCreature(20, 20);
    CGameCreature* d = NewCreature(30, 30);
    const int32_t bId = b->GetObjectId();
    CDestroyer destroyer(world, b, c.immediate);
    a->SetCreatureOperator(&destroyer);
    const int64_t before = d->m_elapsed;
    world->Tick(16);
    EXPECT_EQ(world->FindObject(static_cast<uint32_t>(bId)), nullptr);
    EXPECT_EQ(d->m_elapsed, before + 16) << "the walk goes on after the victim";
    a->SetCreatureOperator(nullptr);
    world->DestroyObject(a, true);
    world->DestroyObject(d, true);
  }
}

TEST_F(GameWorldTest, ACreatureDestroyingItselfAtOnceEndsTheWalk) {
  CGameCreature* a = NewCreature(10, 10);
  CGameCreature* b = NewCreature(20, 20);
  CDestroyer destroyer(world, a, true);
  a->SetCreatureOperator(&destroyer);
  world->Tick(16);
  EXPECT_EQ(world->GetCreatureCount(), 1);
  EXPECT_EQ(b->m_elapsed, 0);
  world->Tick(16);
  EXPECT_EQ(b->m_elapsed, 16);
}

TEST_F(GameWorldTest, PlayersJoinTheUserMapsOnEnteringTheWorld) {
  CGameUser* user = world->CreateUser();
  ASSERT_NE(user, nullptr);
  user->m_dbid = 0x1122334455ull;
  user->GetData().m_name = "Alice";
  user->m_account.Reset(new SAccount());
  user->m_account->id = 99;
  user->m_account->name = "acc";
  EXPECT_EQ(world->FindUser(static_cast<uint32_t>(user->GetObjectId())), nullptr);
  user->OnEnterWorld();
  EXPECT_EQ(world->FindUser(static_cast<uint32_t>(user->GetObjectId())), user);
  EXPECT_EQ(world->FindUserByDbId(0x1122334455ull), user);
  EXPECT_EQ(world->FindUserByName("Alice"), user);
  EXPECT_EQ(world->FindUserByName("alice"), nullptr);
  EXPECT_EQ(world->FindUserByAccountId(99), user);
  EXPECT_EQ(world->FindUserByAccountName("acc"), user);
  for (int id : {102, 103, 104, 105, 106, 107, 108, 111, 112, 113}) EXPECT_NE(user->FindTimer(id), nullptr) << id;
  EXPECT_EQ(user->FindTimer(102)->m_iInterval, 2000);
  world->DestroyObjectWithReason(user, 3);
  EXPECT_EQ(world->FindUserByDbId(0x1122334455ull), nullptr);
  EXPECT_EQ(world->GetUserCount(), 0);
}

int g_leaveReason = -1;
void OnLeaveWorld(uintptr_t creature, uintptr_t) {
  g_leaveReason = reinterpret_cast<CGameCreature*>(creature)->GetDict().GetInt("LeaveWorldReason", -1);
}

TEST_F(GameWorldTest, TheLeaveReasonIsStoredInTheObjectsValuesBeforeItLeaves) {
  ev_base::EvEventBroadcast::GetGlobal()->SubscribeFunction(&g_evCreLeaveWorld, &OnLeaveWorld);
  CGameCreature* cre = NewCreature(1, 1, 60);
  world->DestroyObjectWithReason(cre, 7);
  EXPECT_EQ(world->FindObject(60), nullptr);
  EXPECT_EQ(g_leaveReason, 7);
}

TEST_F(GameWorldTest, DestroyingAPetOrServantClearsItsOwnerAndMaster) {
  CGameUser* user = world->CreateUser();
  user->OnEnterWorld();
  CGameCreature* master = NewCreature(50, 50);
  CGameCreature* servant = NewCreature(60, 60);
  master->AddServant(servant);
  servant->SetMaster(master, false);
  EXPECT_EQ(servant->m_masterId, master->GetObjectId());
  world->DestroyObject(servant, false);
  EXPECT_TRUE(master->m_servants.empty());
  EXPECT_EQ(servant->m_masterId, 0);
  world->Tick(0);
  CTestPet* pet = static_cast<CTestPet*>(world->CreateObject(1999, 0, 0, 0));
  ASSERT_NE(pet, nullptr);
  pet->m_ownerId = user->GetObjectId();
  user->SetPetId(pet->GetObjectId());
  user->SetPet2Id(pet->GetObjectId() + 100);
  world->DestroyObject(pet, false);
  EXPECT_EQ(user->GetPetId(), 0);
  EXPECT_EQ(user->GetPet2Id(), pet->GetObjectId() + 100);
  EXPECT_EQ(pet->m_ownerId, 0);
}

// The world's array of its creatures holds the list's creatures in the
// list's order through creations, destructions at once and at the end of a
// tick, from the front, the middle and the back, and the closing up of the
// nulls; each creature knows its slot, and the nulls never pass half.
TEST_F(GameWorldTest, TheCreatureArrayFollowsTheListInItsOrder) {
  auto check = [&](const char* what) {
    std::vector<CGameCreature*> listed, slotted;
    for (CGameCreature* c = world->GetFirstCreature(); c; c = c->m_worldLink.pNext) listed.push_back(c);
    CGameCreature* const* slots = world->GetCreatureSlots();
    const size_t n = world->GetCreatureSlotCount();
    for (size_t i = 0; i < n; ++i) {
      if (!slots[i]) continue;
      slotted.push_back(slots[i]);
      EXPECT_EQ(slots[i]->m_worldLink.slot, i) << what;
    }
    EXPECT_EQ(slotted, listed) << what;
    EXPECT_EQ(static_cast<int>(listed.size()), world->GetCreatureCount()) << what;
    EXPECT_LE(n - listed.size(), listed.size()) << what << ": nulls " << n - listed.size();
    if (listed.empty()) {
      EXPECT_EQ(n, 0u) << what;
    }
  };
  std::vector<CGameCreature*> made;
  for (int i = 0; i < 12; ++i) made.push_back(NewCreature(10.0f * i, 10.0f));
  check("made");
  const size_t slotsBefore = world->GetCreatureSlotCount();
  // The middle: a null stays where the creature was.
  world->DestroyObject(made[5], true);
  check("one from the middle");
  EXPECT_EQ(world->GetCreatureSlotCount(), slotsBefore);
  // The last: its slot goes, and the null before it with it once both are
  // gone from the back.
  world->DestroyObject(made[11], true);
  check("the last");
  EXPECT_EQ(world->GetCreatureSlotCount(), slotsBefore - 1);
  world->DestroyObject(made[6], true);
  world->DestroyObject(made[10], true);
  world->DestroyObject(made[9], true);
  world->DestroyObject(made[8], true);
  world->DestroyObject(made[7], true);
  check("the back down to the first null");
  EXPECT_EQ(world->GetCreatureSlotCount(), 5u);
  // The front, then more than half: the nulls are closed up in order.
  world->DestroyObject(made[0], true);
  check("the first");
  world->DestroyObject(made[2], true);
  check("a second null");
  world->DestroyObject(made[3], true);
  check("more nulls than creatures");
  EXPECT_EQ(world->GetCreatureSlotCount(), 2u);
  // Destruction at the end of a tick: listed until then.
  CGameCreature* late = NewCreature(5, 5);
  CGameCreature* after = NewCreature(6, 6);
  world->DestroyObject(made[1], false);
  check("waiting for the tick");
  EXPECT_EQ(world->GetCreatureSlots()[0], made[1]);
  world->Tick(16);
  check("after the tick");
  // A creature destroying itself at once in its tick.
  CDestroyer destroyer(world, late, true);
  late->SetCreatureOperator(&destroyer);
  world->Tick(16);
  check("destroyed in its own tick");
  for (int i = 0; i < 40; ++i) NewCreature(1.0f * i, 2.0f);
  check("many more");
  // Every other one, from the front: the array is closed up more than once.
  std::vector<CGameCreature*> all;
  for (CGameCreature* c = world->GetFirstCreature(); c; c = c->m_worldLink.pNext) all.push_back(c);
  for (size_t i = 0; i < all.size(); i += 2) {
    world->DestroyObject(all[i], true);
    check("every other one");
  }
  world->DestroyObject(after, true);
  while (CGameCreature* c = world->GetFirstCreature()) world->DestroyObject(c, true);
  check("none");
}

TEST_F(GameWorldTest, StatisticsAreLoggedOnTheMinuteTimerAndLeaksAtExit) {
  NewCreature(1, 1);
  world->OnTimer(WORLD_TIMER_STAT);
  EXPECT_TRUE(Logged("INFO STAT:user=0 obj=1\n")) << All();
  world->Exit();
  EXPECT_TRUE(Logged("INFO object leak 1\n")) << All();
  EXPECT_NE(world->FindTimer(WORLD_TIMER_SECOND), nullptr);
}

}  // namespace
