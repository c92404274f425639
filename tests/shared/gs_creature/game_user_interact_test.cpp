// The player's interaction requests: who may be talked to, the walk up to a
// far NPC, and the refusals.
#include "cre_test_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/object_ai.h"

// An NPC with a row of its own and the interaction flags it answers.
class CInteractNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CInteractNpc)

 public:
  bool IsNpc() const override { return true; }
  SNpc* GetNpcRes() override { return m_bHasRow ? &m_row : nullptr; }
  int32_t GetInteractFlags(int32_t) override { return m_flags; }
  SNpc m_row;
  bool m_bHasRow = true;
  int32_t m_flags = 0;
};
EV_OBJECT_IMPLEMENT(CInteractNpc, CGameCreature, 1998, nullptr)

// A game object that is not a creature.
class CInteractThing : public CGameObject {
  EV_OBJECT_DECLARE(CInteractThing)
};
EV_OBJECT_IMPLEMENT(CInteractThing, CGameObject, 1997, nullptr)

namespace {

using namespace cretest;

class InteractTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld(40, 40);
    recorder.Listen<&g_evCreInteractive>();
    recorder.Listen<&g_evGotErrorData>();
    user = world->CreateUser();
    ASSERT_NE(user, nullptr);
    user->OnEnterWorld();
    user->EnterScene(scene, 100, 100, 0);
  }
  CInteractNpc* NewNpc(float x, float y) {
    CInteractNpc* npc = static_cast<CInteractNpc*>(world->CreateObject(1998, 0, 0, 0));
    EXPECT_NE(npc, nullptr);
    npc->OnEnterWorld();
    npc->EnterScene(scene, x, y, 0);
    return npc;
  }
  CEventRecorder recorder;
  CGameUser* user = nullptr;
};

TEST_F(InteractTest, AnotherPlayerIsTalkedToWithoutBecomingTheInteractionTarget) {
  CGameUser* other = world->CreateUser();
  other->OnEnterWorld();
  other->EnterScene(scene, 120, 100, 0);
  user->Interact(other->GetObjectId());
  ASSERT_EQ(recorder.Fired("Cre Interactive"), 1);
  EXPECT_EQ(recorder.Last("Cre Interactive"),
            (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(user), reinterpret_cast<uintptr_t>(other), 0, 0}));
  EXPECT_EQ(recorder.Fired("got_error_data"), 0);
  EXPECT_EQ(user->m_interactTarget, 0) << "only an NPC is remembered";
}

TEST_F(InteractTest, NpcsAreRefusedOrTalkedToByTheirRowEntriesFlagsAndDistance) {
  struct Case {
    const char* what;
    bool hasRow;
    bool rowInteractive;
    bool entries;
    float x;
    int32_t flags;
    int interactive, errors, commands;
    bool remembered;
  } cases[] = {
      {"row says interactive, near", true, true, false, 150, 0, 1, 0, 0, true},
      {"row says no, no entries", true, false, false, 150, 0, 0, 1, 0, false},
      {"row says no, but entries", true, false, true, 150, 0, 1, 0, 0, true},
      {"no row, no entries", false, false, false, 150, 0, 1, 0, 0, true},
      {"far: walk up first", true, true, false, 400, 0, 0, 0, 1, false},
      {"flags bit 0 refuse", true, true, false, 150, 1, 0, 0, 0, false},
      {"flags bit 1 refuse", true, true, false, 150, 2, 0, 0, 0, false},
      {"flags bit 2 only", true, true, false, 150, 4, 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.names.clear();
    user->m_interactTarget = 0;
    user->GetObjectAi()->Clear();
    CInteractNpc* npc = NewNpc(c.x, 100);
    npc->m_bHasRow = c.hasRow;
    npc->m_row.FuncMask = c.rowInteractive ? 0x10u : 0u;
    npc->m_flags = c.flags;
    if (c.entries) npc->GetInteractive(true)->AddStringEntry("talk", "<Line/>", false);
    user->Interact(npc->GetObjectId());
    EXPECT_EQ(recorder.Fired("Cre Interactive"), c.interactive);
    EXPECT_EQ(recorder.Fired("got_error_data"), c.errors);
    EXPECT_EQ(user->GetObjectAi()->GetCommandCount(), c.commands);
    EXPECT_EQ(user->m_interactTarget, c.remembered ? npc->GetObjectId() : 0);
    world->DestroyObject(npc, true);
  }
}

TEST_F(InteractTest, AMissingObjectIsIgnoredAndANonCreatureIsAnError) {
  user->Interact(4321);
  EXPECT_EQ(recorder.Fired("got_error_data"), 0);
  EXPECT_EQ(recorder.Fired("Cre Interactive"), 0);
  CGameObject* thing = world->CreateObject(1997, 0, 0, 0);
  ASSERT_NE(thing, nullptr);
  user->Interact(thing->GetObjectId());
  EXPECT_EQ(recorder.Fired("got_error_data"), 1);
  EXPECT_EQ(recorder.Fired("Cre Interactive"), 0);
  world->DestroyObject(thing, true);
}

TEST_F(InteractTest, EndingATalkClearsTheTargetOnlyForANearNpcThatOffersEntries) {
  struct Case {
    const char* what;
    bool interactive;  // an interaction object at all
    bool entries;
    float x;  // the user stands at 100
    int errors;
    bool cleared;
  } cases[] = {
      {"entries, near", true, true, 300, 0, true},
      {"entries, at 400 exactly", true, true, 500, 0, true},
      {"entries, farther than 400", true, true, 501, 0, false},
      {"an interaction object without entries", true, false, 150, 1, false},
      {"no interaction object", false, false, 150, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.names.clear();
    CInteractNpc* npc = NewNpc(c.x, 100);
    if (c.interactive) {
      CInteractive* menu = npc->GetInteractive(true);
      if (c.entries) menu->AddStringEntry("talk", "<Line/>", false);
    }
    user->m_interactTarget = 77;
    user->EndInteract(npc->GetObjectId());
    EXPECT_EQ(recorder.Fired("got_error_data"), c.errors);
    EXPECT_EQ(user->m_interactTarget, c.cleared ? 0 : 77);
    world->DestroyObject(npc, true);
  }
  // Nothing by that id, and another player: neither is a partner to let go of.
  recorder.names.clear();
  user->EndInteract(4321);
  EXPECT_EQ(recorder.Fired("got_error_data"), 1);
  CGameUser* other = world->CreateUser();
  other->OnEnterWorld();
  other->EnterScene(scene, 120, 100, 0);
  other->GetInteractive(true)->AddStringEntry("talk", "<Line/>", false);
  user->EndInteract(other->GetObjectId());
  EXPECT_EQ(recorder.Fired("got_error_data"), 1);
  EXPECT_EQ(user->m_interactTarget, 77) << "only an NPC is the remembered target";
}

}  // namespace
