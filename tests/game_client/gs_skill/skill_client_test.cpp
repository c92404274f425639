// The client's skill system: the damage list (command 114) on the player,
// its pet and others, hostile lists; the local release of the operator with
// its use request; the cast bar holding a stage until both the local and the
// server's end are known; the guard after an item use.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <deque>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "tests/support/walk_grid_fixture.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/item_bags.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/treasure_record.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/misc/game_expression.h"
#include "present/user_operation.h"
#include "shared/gs_creature/object_ai.h"
#include "support/call_log.h"
#include "present/input_monitor.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "ui/ui_shortcut.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_creature/target_info.h"
#include "shared/misc/gs_localize.h"

namespace skill_client_test {

// A guild system that reads nothing: the PK check only asks its registry.
class CGsGuildPkTest : public CGsGuild {
  EV_OBJECT_DECLARE(CGsGuildPkTest)

 public:
  bool Init(ev_base::EvIni*) override { return true; }
  void Exit() override {}
  void Update(int32_t) override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
};
EV_OBJECT_IMPLEMENT(CGsGuildPkTest, CGsGuild, 0, nullptr)

// The player's pet as the server makes it: a creature that says it is a
// user's pet and names its owner.
class CSkillTestPet : public CGameCreature {
  EV_OBJECT_DECLARE(CSkillTestPet)

 public:
  enum { CLASS_ID = 1972 };
  bool IsUserPet() const override { return true; }
  int32_t GetOwnerId() const override { return m_ownerId; }
  int32_t m_ownerId = 0;
};
EV_OBJECT_IMPLEMENT(CSkillTestPet, CGameCreature, 1972, nullptr)

namespace {

uint32_t s_now = 0;
uint32_t TestClock() { return s_now; }
uint32_t s_selected = 0;
uint32_t Selected() { return s_selected; }
bool s_alt = false;
bool AltHeld() { return s_alt; }

class Sent : public ev_base::EvEventRemoteSender {
 public:
  Sent() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket*) override {
    names.push_back(ev->GetName());
    return true;
  }
  std::vector<std::string> names;

 private:
  ev_base::EvMemPacket m_packet;
};

class DamageListener : public ev_base::EvObject {
 public:
  void On(int32_t kind, void* attacker, void* list) {
    kinds.push_back(kind);
    attackers.push_back(attacker);
    sizes.push_back(static_cast<int>(static_cast<std::deque<SDamageInfo>*>(list)->size()));
  }
  std::vector<int32_t> kinds;
  std::vector<void*> attackers;
  std::vector<int> sizes;
};

class SkillClientTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartBase());
    world = new CGameWorld();
    ASSERT_TRUE(world->Init(nullptr));
    world->SetClient(true);
    SetGameWorld(world);
    grid = new CWalkGrid(40, 40);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    scene->SetupGridBlocks(2, 2, 0, 0, 400);
    items.skillClass = "CGsSkillCltTest";
    items.moreSystems += "chat = CChatNoticeLogClt\n";
    MoreSystems();
    ASSERT_TRUE(items.Start(false)) << All();
    system = FindGsSkillClt();
    ASSERT_NE(system, nullptr);
    system->Connect();
    system->m_pRemoteSender = &sent;
    user = world->CreateUser();
    user->GetData().m_name = "Me";
    user->GetData().m_level = 20;
    user->OnEnterWorld();
    user->EnterScene(scene, 100, 100, 0);
    SetUser(user);
    s_now = 50000;
    savedBarClock = CUiProgress::s_pfnClock;
    savedClock = CSkillOperator_Clt::s_pfnClock;
    savedSelected = CSkillOperator_Clt::s_pfnSelectedId;
    savedSelfCast = CSkillOperator_Clt::s_pfnSelfCast;
    CUiProgress::s_pfnClock = &TestClock;
    CSkillOperator_Clt::s_pfnClock = &TestClock;
    g_dwLastItemUseRequest = 0;
    s_selected = 0;
    s_alt = false;
    CSkillOperator_Clt::s_pfnSelectedId = &Selected;
    CSkillOperator_Clt::s_pfnSelfCast = &AltHeld;
    GetUserOperation()->ClearActionCache();
    CallLog().clear();
    GetEventBroadcast()->Subscribe(&g_evReleaseDamageList, &heard, EV_HANDLER(&DamageListener::On));
  }
  void TearDown() override {
    CUiProgress::s_pfnClock = savedBarClock;
    CSkillOperator_Clt::s_pfnClock = savedClock;
    CSkillOperator_Clt::s_pfnSelectedId = savedSelected;
    CSkillOperator_Clt::s_pfnSelfCast = savedSelfCast;
    SetUser(nullptr);
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) {
      if (c->GetSkills()) c->GetSkills()->Destroy();
      world->DestroyObject(c, true);
    }
    world->CompletePendingDestructions();
    items.Stop();
    SetGameWorld(nullptr);
    delete scene;
    delete world;
    delete grid;
    g_dwLastItemUseRequest = 0;
    GetUserOperation()->ClearActionCache();
    ClientTest::TearDown();
  }
  // Files and systems a fixture adds before the manager starts.
  virtual void MoreSystems() {}
  CGameCreature* Other(float x, float y) {
    CGameCreature* c = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
    c->OnEnterWorld();
    c->EnterScene(scene, x, y, 0);
    return c;
  }
  // A damage list: attacker, kind, count byte, then the entries given.
  struct SEntry {
    uint32_t target;
    uint32_t flags;
    int32_t damage;
  };
  int32_t Deliver(uint32_t attacker, uint8_t kind, int8_t count, const std::vector<SEntry>& entries) {
    ev_base::EvMemPacket p;
    p.BeginWrite();
    p.WriteBytes(&attacker, 4);
    p.WriteBytes(&kind, 1);
    p.WriteBytes(&count, 1);
    for (const SEntry& e : entries) {
      p.WriteBytes(&e.target, 4);
      p.WriteBytes(&e.flags, 4);
      p.WriteBytes(&e.damage, 4);
    }
    // What was written, as the network hands it over: the end is the limit.
    ev_base::EvMemPacket in;
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), p.GetBitBuffer(), p.GetBitPosition());
    in.BeginRead();
    return system->OnDamageList(&in);
  }
  // A pre-action skill of the player (1000 ms, then launch).
  CSkillClass& PreActionSkill(int32_t id) {
    CSkillClass& c = items.AddSkill(id);
    c.SkillType = 1;
    c.SkillMaxLevel = 10;
    c.IsPassive = false;
    c.Name = "Heal";
    c.Release.HasPreAction = true;
    c.Release.HasLaunch = true;
    c.Release.PreTime = GetGameExpression()->Compile("1000");
    c.Release.TargetType = 1;
    c.Release.Benefit = 1;
    c.Release.PresentParams.clear();
    c.Release.PresentParams.emplace_back().ID = id;
    user->GetSkills()->FindOrAddSkill(id, 1);
    return c;
  }
  SReleaseTarget Self() {
    SReleaseTarget t;
    t.kind = 1;
    t.creature = user;
    return t;
  }

  uint32_t (*savedBarClock)() = nullptr;
  uint32_t (*savedClock)() = nullptr;
  uint32_t (*savedSelected)() = nullptr;
  bool (*savedSelfCast)() = nullptr;
  SItemTestSystem items;
  CGameWorld* world = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  CGsSkillClt* system = nullptr;
  CGameUser* user = nullptr;
  Sent sent;
  DamageListener heard;
};

// A server event as the connection hands it to the skill system: its remote
// id, then the arguments the writer puts.
void ReceiveServerEvent(ev_base::EvEventRemoteSender& wire, CGsSkillClt* system, const EvEvent& ev,
                        const std::function<void(ev_base::EvMemPacket&)>& args) {
  using ev_base::EvMemPacket;
  EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  out.BeginWrite();
  ASSERT_TRUE(out.WriteU16(ev.GetRemoteID()));
  args(out);
  EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  ASSERT_TRUE(in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
  in.BeginRead();
  ASSERT_TRUE(wire.ReceiveEvent(&in, system)) << ev.GetName();
}

// A packet argument: the saved form as a block.
void PutBlock(ev_base::EvMemPacket& out, const ev_base::EvMemPacket& record) {
  std::vector<uint8_t> saved(static_cast<size_t>(record.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(record.SaveToBuffer(saved.data(), &size));
  ASSERT_TRUE(out.WriteBlock(saved.data(), size));
}

TEST_F(SkillClientTest, TheOperatorAndTheCastBarClassesAreMadeByName) {
  const struct {
    const char* name;
    const EvClassType* type;
  } classes[] = {{"CSkillOperator_Clt", &CSkillOperator_Clt::ms_classType},
                 {"CUiProgress", &CUiProgress::ms_classType},
                 {"CUiGamblingUi", &CUiGamblingUi::ms_classType}};
  for (const auto& c : classes) {
    SCOPED_TRACE(c.name);
    const EvClassType* found = EvClassType::FindByName(c.name);
    ASSERT_EQ(found, c.type);
    EXPECT_EQ(found->GetClassTypeID(), 0);
    std::unique_ptr<ev_base::EvObject> made(EvClassType::CreateInstanceByName(c.name));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(c.type));
  }
  // The system's own operator comes from the registry.
  ASSERT_NE(system->GetOperator(), nullptr);
  EXPECT_EQ(system->GetOperator()->GetClassType(), &CSkillOperator_Clt::ms_classType);
}

TEST_F(SkillClientTest, TheServersBuffsReachThePlayerAreUpdatedAndRemoved) {
  CBuffClass& ward = items.AddBuff(45);
  ward.m_BuffMaxLevel = 3;
  ward.Name = "Ward";
  ward.Release.HasLoading = true;
  ward.Release.LoadingTime = GetGameExpression()->Compile("20000");
  CBuffInstance* made = CGsSkill::CreateBuffInstance(45, 2, user, 1, 7, 0);
  ASSERT_NE(made, nullptr);
  made->m_remainTime = 9000;
  ev_base::EvMemPacket record;
  record.BeginWrite();
  ASSERT_TRUE(made->SerializeNet(record));
  ReceiveServerEvent(sent, system, g_evSevSkillBuffAdded, [&](ev_base::EvMemPacket& out) {
    PutBlock(out, record);
    out.WriteByte(1);
    const int32_t unread = 0;
    out.WriteBytes(&unread, 4);
  });
  CBuffInstance* held = user->GetSkills()->FindBuff(45);
  ASSERT_NE(held, nullptr) << All();
  EXPECT_EQ(held->m_level, 2);
  EXPECT_NE(held->GetRelease(), nullptr) << "the buff's release runs on the client too";
  // An update copies the remaining time and the parameters.
  // The server's buff has run 16 of its 20 seconds.
  auto* running = new CReleaseAction();
  running->loadingTime = 20000;
  running->elapsed = 16000;
  made->SetRelease(running);
  made->SetParam(0, 11);
  record.BeginWrite();
  ASSERT_TRUE(made->SerializeNet(record));
  ReceiveServerEvent(sent, system, g_evSevSkillBuffUpdate, [&](ev_base::EvMemPacket& out) { PutBlock(out, record); });
  EXPECT_EQ(held->m_remainTime, 4000u);
  EXPECT_EQ(held->GetParam(0), 11);
  CGsSkill::DeleteBuffInstance(&made);
  // The removal stops its release; the tick takes it away.
  lines.clear();
  ReceiveServerEvent(sent, system, g_evSevSkillBuffRemoved, [](ev_base::EvMemPacket& out) {
    const int32_t id = 45;
    out.WriteBytes(&id, 4);
  });
  EXPECT_EQ(Count("INFO [Effect Removed] Creature=Me, Effect=Ward"), 1) << All();
  user->GetSkills()->Tick(16);
  EXPECT_EQ(user->GetSkills()->FindBuff(45), nullptr);
}

TEST_F(SkillClientTest, TheServersRideBuffMountsThePlayerWhoThenMayUseNoSkillUntilItGoes) {
  CBuffClass& horse = items.AddBuff(46);
  horse.m_BuffMaxLevel = 1;
  horse.Name = "Horse";
  horse.m_Type = CBuffClass::BUFF_TYPE_RIDER;
  horse.Release.HasLoading = true;
  horse.Release.LoadingTime = GetGameExpression()->Compile("60000");
  PreActionSkill(340);
  CSkillInstance* skill = user->GetSkills()->FindSkill(340);
  ASSERT_NE(skill, nullptr);
  ASSERT_TRUE(system->GetOperator()->CheckUseSkill(skill, 1, Self(), CSkillOperator_Clt::CHECK_RANGE_SLACK))
      << user->GetSkills()->GetMessage();
  // The buff's parameters: the mount item's level, then its id.
  CBuffInstance* made = CGsSkill::CreateBuffInstance(46, 1, user, 2, 3, 310);
  ASSERT_NE(made, nullptr);
  made->m_remainTime = 60000;
  ev_base::EvMemPacket record;
  record.BeginWrite();
  ASSERT_TRUE(made->SerializeNet(record));
  CGsSkill::DeleteBuffInstance(&made);
  ReceiveServerEvent(sent, system, g_evSevSkillBuffAdded, [&](ev_base::EvMemPacket& out) {
    PutBlock(out, record);
    out.WriteByte(1);
    const int32_t unread = 0;
    out.WriteBytes(&unread, 4);
  });
  ASSERT_NE(user->GetSkills()->FindBuff(46), nullptr) << All();
  EXPECT_TRUE(user->IsRide());
  EXPECT_EQ(user->m_rideItemValue, 310);
  EXPECT_EQ(user->m_rideValue, 3);
  EXPECT_FALSE(system->GetOperator()->CheckUseSkill(skill, 1, Self(), CSkillOperator_Clt::CHECK_RANGE_SLACK));
  EXPECT_EQ(user->GetSkills()->GetMessage(), LanFind("MSG_RIDE_OPERROR"));
  // The server takes the buff away: the player is on foot again.
  ReceiveServerEvent(sent, system, g_evSevSkillBuffRemoved, [](ev_base::EvMemPacket& out) {
    const int32_t id = 46;
    out.WriteBytes(&id, 4);
  });
  user->GetSkills()->Tick(16);
  EXPECT_EQ(user->GetSkills()->FindBuff(46), nullptr);
  EXPECT_FALSE(user->IsRide());
  EXPECT_TRUE(system->GetOperator()->CheckUseSkill(skill, 1, Self(), CSkillOperator_Clt::CHECK_RANGE_SLACK));
}

TEST_F(SkillClientTest, TheServerSetsThePlayersModifiersDebugSwitchesAndThePetsCoolDowns) {
  PreActionSkill(360);
  SSkillModifier modifier;
  modifier.preTime = -300;
  ev_base::EvMemPacket record;
  record.BeginWrite();
  modifier.Serialize(record);
  ReceiveServerEvent(sent, system, g_evSevSkillUltraUpdate, [&](ev_base::EvMemPacket& out) {
    out.WriteU16(360);
    PutBlock(out, record);
  });
  ASSERT_NE(user->GetSkills()->FindSkillModifier(360), nullptr);
  EXPECT_EQ(user->GetSkills()->FindSkillModifier(360)->preTime, -300);
  EXPECT_EQ(user->GetSkills()->GetSkillPreTime(user->GetSkills()->FindSkill(360)), 700);
  ReceiveServerEvent(sent, system, g_evSevForDebugRunCd, [](ev_base::EvMemPacket& out) { out.WriteByte(0); });
  ReceiveServerEvent(sent, system, g_evSevForDebugRunTalent, [](ev_base::EvMemPacket& out) { out.WriteByte(1); });
  EXPECT_EQ(user->m_bCooldownSwitch, 0);
  EXPECT_EQ(user->m_bTalentSwitch, 1);
  // The pet's uses start its public and its own cool-downs.
  auto* pet = static_cast<CSkillTestPet*>(world->CreateObject(CSkillTestPet::CLASS_ID, 0, 0, 0));
  ASSERT_NE(pet, nullptr);
  pet->m_ownerId = user->GetObjectId();
  user->SetPetId(pet->GetObjectId());
  ASSERT_EQ(user->GetPet(), pet);
  CSkillClass& bite = items.AddSkill(361);
  bite.SkillType = 2;
  bite.IsPassive = false;
  bite.Release.HasLaunch = true;
  bite.Release.PublicCDTime = 1200;
  bite.Release.CDTime = GetGameExpression()->Compile("5000");
  pet->GetSkills()->FindOrAddSkill(361, 1);
  ReceiveServerEvent(sent, system, g_evSevPetUseSkillBegin, [](ev_base::EvMemPacket& out) { out.WriteU16(361); });
  EXPECT_EQ(pet->GetSkills()->m_publicCdEnd, EvNowTick + 1200);
  ReceiveServerEvent(sent, system, g_evSevPetUseSkillEnd, [](ev_base::EvMemPacket& out) {
    out.WriteU16(361);
    out.WriteByte(0);
  });
  EXPECT_EQ(pet->GetSkills()->GetSkillCdEndTime(361), s_now + 5000);
  user->SetPetId(0);
}

TEST_F(SkillClientTest, ADamageListChangesThePlayersLifeAndShowsOthersAsPercent) {
  user->GetData().m_maxHp.base = 500;
  user->GetData().m_hp = 400;
  CGameCreature* other = Other(150, 100);
  const uint32_t percent = 37u << 16;
  ASSERT_EQ(Deliver(other->GetObjectId(), 4, 3,
                    {{static_cast<uint32_t>(user->GetObjectId()), 0, 120},
                     {static_cast<uint32_t>(other->GetObjectId()), percent, 80},
                     {999999, 0, 10}}),
            0);
  EXPECT_EQ(user->GetData().m_hp, 280);
  EXPECT_EQ(other->GetData().m_hp, 37) << "the entry's percent byte";
  EXPECT_EQ(other->GetData().GetMaxHp(), 100);
  ASSERT_EQ(heard.kinds.size(), 1u);
  EXPECT_EQ(heard.kinds[0], 4) << "the list kind goes with the event";
  EXPECT_EQ(heard.attackers[0], static_cast<void*>(other));
  EXPECT_EQ(heard.sizes[0], 3) << "an entry whose target is not in the scene is still forwarded";
}

TEST_F(SkillClientTest, ANegativeOrLyingCountIsHandledWithoutReadingPastTheList) {
  user->GetData().m_maxHp.base = 500;
  user->GetData().m_hp = 400;
  const uint32_t me = static_cast<uint32_t>(user->GetObjectId());
  struct Case {
    int8_t count;
    int entries;
    int32_t result;
    int events;
  } cases[] = {{-3, 1, 0, 1}, {0, 1, 0, 1}, {5, 2, 1, 0}, {127, 0, 1, 0}};
  for (const Case& c : cases) {
    heard.kinds.clear();
    std::vector<SEntry> list(static_cast<size_t>(c.entries), SEntry{me, 0, 1});
    EXPECT_EQ(Deliver(0, 1, c.count, list), c.result) << int(c.count);
    EXPECT_EQ(static_cast<int>(heard.kinds.size()), c.events) << int(c.count);
  }
  EXPECT_EQ(user->GetData().m_hp, 398) << "entries read before the short end still applied";
  ev_base::EvMemPacket empty;
  empty.LoadRaw(nullptr, 0, nullptr, 0);
  empty.BeginRead();
  EXPECT_EQ(system->OnDamageList(&empty), 1);
  EXPECT_EQ(system->OnDamageList(nullptr), 1);
}

TEST_F(SkillClientTest, ALocalReleaseSendsItsRequestAndWaitsForTheServersEndOfThePreAction) {
  PreActionSkill(310);
  CSkillContainer* skills = user->GetSkills();
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 310, 1, Self(), 0, 0));
  CReleaseAction* release = skills->GetRunningRelease();
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->state, RELEASE_STATE_PREACT);
  EXPECT_EQ(skills->GetSkillInUse(), 310);
  ASSERT_EQ(sent.names.size(), 1u);
  EXPECT_EQ(sent.names[0], "cev_use_a_skill");
  system->Update(16);
  EXPECT_EQ(system->GetCastBar()->GetMode(), CUiProgress::MODE_PREACT) << "the bar shows the pre-action";
  s_now += 1000;
  skills->TickRelease(1000);
  EXPECT_EQ(release->state, RELEASE_STATE_PREACT) << "the local end waits for the server's";
  EXPECT_NE(system->GetCastBar()->GetLocalEnd(), 0u);
  system->Event_ReleasePreactEnd(2, 310);
  EXPECT_EQ(release->state, RELEASE_STATE_PREACT) << "a buff's stage end does not count";
  system->Event_ReleasePreactEnd(RELEASE_SKILL, 310);
  EXPECT_EQ(release->state, RELEASE_STATE_END) << "both ends known: launched and ended";
  EXPECT_EQ(system->GetCastBar()->GetLocalEnd(), 0u);
  system->Event_SkillUseEnd(310, 1, 0);
  EXPECT_FALSE(system->GetCastBar()->IsShown()) << "reason 1 hides the bar";
}

TEST_F(SkillClientTest, TheBarFollowsTheReleaseIntoItsLaunchSoTheNextPreActionShowsAfresh) {
  PreActionSkill(311);
  CSkillContainer* skills = user->GetSkills();
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 311, 1, Self(), 0, 0));
  CReleaseAction* release = skills->GetRunningRelease();
  ASSERT_NE(release, nullptr);
  CUiProgress* bar = system->GetCastBar();
  system->Update(16);
  ASSERT_EQ(bar->GetMode(), CUiProgress::MODE_PREACT);
  ASSERT_TRUE(bar->IsShown());
  // The launch: the bar's mode moves on, the frame stays as the stage left it.
  release->state = RELEASE_STATE_LAUNCH;
  system->Update(16);
  EXPECT_EQ(bar->GetMode(), CUiProgress::MODE_LAUNCH);
  EXPECT_TRUE(bar->IsShown());
  // A following pre-action (no use end between) shows its stage again.
  release->state = RELEASE_STATE_PREACT;
  system->Update(16);
  EXPECT_EQ(bar->GetMode(), CUiProgress::MODE_PREACT);
  EXPECT_TRUE(bar->IsShown());
  release->state = RELEASE_STATE_END;
  system->Update(16);
  EXPECT_EQ(bar->GetMode(), CUiProgress::MODE_PREACT) << "an ended release leaves the bar to the use end";
  system->Event_SkillUseEnd(311, 1, 0);
  EXPECT_EQ(bar->GetMode(), CUiProgress::MODE_NONE);
}

TEST_F(SkillClientTest, TheChargesLaunchLocksThePlayersMovesUntilItsUseEnds) {
  const uint32_t savedTick = EvNowTick;
  EvNowTick = 70000;
  SetUserMoveLockMs(0);
  struct Case {
    int32_t id;
    uint32_t lock;  // after the launch
  } const kCases[] = {{CUiProgress::SKILL_MOVE_LOCK, 70000 + CUiProgress::MOVE_LOCK_MS}, {307, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    CSkillClass& charge = PreActionSkill(c.id);
    charge.Release.HasPreAction = false;  // launch only
    ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, c.id, 1, Self(), 0, 0));
    user->GetSkills()->TickRelease(0);
    EXPECT_EQ(GetUserMoveLockMs(), c.lock);
    ASSERT_FALSE(sent.names.empty());
    EXPECT_EQ(sent.names.back(), "cev_use_a_skill") << "launch only: the request goes at the launch";
    system->Event_SkillUseEnd(c.id, 1, 0);
    EXPECT_EQ(GetUserMoveLockMs(), 0u) << "the use end lifts it";
    user->GetSkills()->TickRelease(0);
  }
  // Another creature's launch of it locks nothing.
  CGameCreature* other = Other(120, 100);
  CReleaseAction foreign;
  foreign.kind = RELEASE_SKILL;
  system->GetCastBar()->OnLaunchBegin(&foreign, other, CUiProgress::SKILL_MOVE_LOCK);
  EXPECT_EQ(GetUserMoveLockMs(), 0u);
  EvNowTick = savedTick;
}

// The presentation action that a stage of the player's release made, and
// the serial its request carried.
CAction* Current(CGameCreature* c) { return c->GetObjectAction()->GetAction(); }

TEST_F(SkillClientTest, ThePreActionBeginsAPrePoseAtTheTargetAndItsSerialGoesWithTheRequest) {
  PreActionSkill(312);
  CGameCreature* other = Other(130, 100);
  SReleaseTarget aim;
  aim.kind = 1;
  aim.creature = other;
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 312, 1, aim, 0, 0));
  CAction* action = Current(user);
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetKind(), ACT_PrePose);
  CActionPrePose* pre = static_cast<CActionPrePose*>(action);
  EXPECT_EQ(pre->m_sourceKind, RELEASE_SKILL);
  EXPECT_EQ(pre->m_sourceId, 312);
  EXPECT_EQ(pre->m_targetId, static_cast<int32_t>(other->GetObjectId()));
  EXPECT_FLOAT_EQ(pre->m_targetX, 130.0f);
  EXPECT_FLOAT_EQ(pre->m_targetY, 100.0f);
  ASSERT_EQ(sent.names.size(), 1u);
  EXPECT_EQ(sent.names[0], "cev_use_a_skill");
  EXPECT_GE(action->GetSerial(), 1);
  EXPECT_LE(action->GetSerial(), 126);
}

TEST_F(SkillClientTest, AStageWithoutARecordKeepsItsBareActionAndAsksNothing) {
  CSkillClass& c = PreActionSkill(313);
  c.Release.PresentParams.clear();
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 313, 1, Self(), 0, 0));
  ASSERT_NE(Current(user), nullptr);
  EXPECT_EQ(Current(user)->GetKind(), ACT_PrePose) << "made before the record is looked up";
  EXPECT_EQ(static_cast<CActionPrePose*>(Current(user))->m_sourceId, 0) << "its fields stay unset";
  EXPECT_TRUE(sent.names.empty()) << "no record, no request";
  // At the launch nothing is made without a record.
  user->GetSkills()->TickRelease(0);
  system->Event_SkillUseEnd(313, 1, 0);
  user->GetObjectAction()->Set(ACT_Clear, 0);
  c.Release.HasPreAction = false;
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 313, 1, Self(), 0, 0));
  EXPECT_EQ(Current(user)->GetKind(), ACT_Clear);
  EXPECT_TRUE(sent.names.empty());
}

TEST_F(SkillClientTest, AStageActionThatCannotBeSetIsLoggedAndSendsNothing) {
  PreActionSkill(314);
  user->m_bDead = 1;  // a dead creature takes no pre-pose
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 314, 1, Self(), 0, 0));
  user->m_bDead = 0;
  EXPECT_EQ(Count("ERRO OnPreActBegin: SetAction FAILED!"), 1) << All();
  EXPECT_TRUE(sent.names.empty());
}

TEST_F(SkillClientTest, TheLaunchOfALaunchOnlySkillIsShownByTheRecordsParam2) {
  CGameCreature* other = Other(150, 100);
  const float reach = user->GetRadius() + other->GetRadius();
  struct Case {
    int32_t param2;
    int kind;        // the action made at the launch, ACT_None for none
    bool request;
    float x;         // the action's point
  } const kCases[] = {
      {-3, ACT_None, false, 0},
      {-2, ACT_None, true, 0},
      {-1, ACT_None, true, 0},
      {0, ACT_Melee, true, 150.0f},
      {6, ACT_Melee, true, 150.0f - reach},
      {7, ACT_Melee, true, 150.0f - reach},
      {3, ACT_Range, true, 150.0f},
  };
  int id = 400;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.param2);
    CSkillClass& skill = PreActionSkill(++id);
    skill.Release.HasPreAction = false;
    skill.Release.Benefit = 0;
    skill.Release.PresentParams.clear();
    SSkillPresentParam& record = skill.Release.PresentParams.emplace_back();
    record.ID = id;
    record.graph_Param2 = c.param2;
    user->GetObjectAction()->Set(ACT_Clear, 0);
    sent.names.clear();
    SReleaseTarget aim;
    aim.kind = 1;
    aim.creature = other;
    ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, id, 1, aim, 0, 0));
    CAction* action = Current(user);
    if (c.kind == ACT_None) {
      EXPECT_EQ(action->GetKind(), ACT_Clear) << "no action at the launch";
    } else {
      ASSERT_EQ(action->GetKind(), c.kind);
      CActionRelease* shown = static_cast<CActionRelease*>(action);
      EXPECT_EQ(shown->m_sourceId, id);
      EXPECT_EQ(shown->m_sourceKind, RELEASE_SKILL);
      EXPECT_EQ(shown->m_pReleaseParam, &skill.Release);
      EXPECT_NEAR(shown->m_targetX, c.x, 1e-3);
      EXPECT_FLOAT_EQ(shown->m_targetY, 100.0f);
      ASSERT_EQ(shown->m_results.size(), 1u);
      EXPECT_EQ(shown->m_results[0].targetId, static_cast<int32_t>(other->GetObjectId()));
      EXPECT_EQ(shown->m_results[0].serial, action->GetSerial());
    }
    EXPECT_EQ(sent.names.size(), c.request ? 1u : 0u);
    system->Event_SkillUseEnd(id, 1, 0);
    user->GetSkills()->TickRelease(0);
  }
}

TEST_F(SkillClientTest, OnlyTheSkillReleasesStageEndIsKeptForTheServersOne) {
  CReleaseAction item, skill;
  item.kind = RELEASE_ITEM;
  skill.kind = RELEASE_SKILL;
  CUiProgress* bar = system->GetCastBar();
  bar->SetLocalEnd(0);
  // As the releases tell it.
  GetEventBroadcast()->BroadcastEvent3(&g_evReleasePreactEnd, EvArg('p', &item), EvArg('p', user), EvArg('d', 7));
  GetEventBroadcast()->BroadcastEvent3(&g_evReleaseLoadingEnd, EvArg('p', &item), EvArg('p', user), EvArg('d', 7));
  EXPECT_EQ(bar->GetLocalEnd(), 0u) << "an item's end left here would end a later skill's stage early";
  GetEventBroadcast()->BroadcastEvent3(&g_evReleaseLoadingEnd, EvArg('p', &skill), EvArg('p', user), EvArg('d', 7));
  EXPECT_EQ(bar->GetLocalEnd(), s_now);
}

TEST_F(SkillClientTest, TheServersEndFirstWaitsForTheLocalOne) {
  PreActionSkill(311);
  CSkillContainer* skills = user->GetSkills();
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 311, 1, Self(), 0, 0));
  CReleaseAction* release = skills->GetRunningRelease();
  system->Event_ReleasePreactEnd(RELEASE_SKILL, 311);
  EXPECT_EQ(release->state, RELEASE_STATE_PREACT);
  skills->TickRelease(600);
  EXPECT_EQ(release->state, RELEASE_STATE_PREACT);
  skills->TickRelease(400);
  EXPECT_EQ(skills->GetSkillInUse(), 0) << "the later of the two moves it on to its end";
  EXPECT_EQ(skills->GetRunningRelease(), nullptr) << "and the tick frees it";
}

TEST_F(SkillClientTest, AReleaseResetsTheInputMonitorsRepeatCountAndARefusalDoesNot) {
  PreActionSkill(314);
  CInputMonitor* monitor = GetInputMonitor();
  ASSERT_NE(monitor, nullptr);
  InputMonitor_Start(monitor);
  for (int i = 0; i < 3; ++i) monitor->CountAction(7);
  ASSERT_EQ(monitor->GetRepeatCount(), 3);
  EXPECT_FALSE(system->GetOperator()->ReleaseSkill(user, 999, 1, Self(), 0, 0)) << "not learned";
  EXPECT_EQ(monitor->GetRepeatCount(), 3);
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 314, 1, Self(), 0, 0));
  EXPECT_EQ(monitor->GetRepeatCount(), 0);
}

TEST_F(SkillClientTest, NoReleaseWithinHalfASecondOfAnItemUse) {
  PreActionSkill(312);
  g_dwLastItemUseRequest = s_now - 499;
  EXPECT_FALSE(system->GetOperator()->ReleaseSkill(user, 312, 1, Self(), 0, 0));
  EXPECT_TRUE(sent.names.empty());
  g_dwLastItemUseRequest = s_now - 500;
  EXPECT_TRUE(system->GetOperator()->ReleaseSkill(user, 312, 1, Self(), 0, 0));
  EXPECT_FALSE(system->GetOperator()->ReleaseSkill(user, 999, 1, Self(), 0, 0)) << "not learned";
  EXPECT_FALSE(system->GetOperator()->ReleaseSkill(nullptr, 312, 1, Self(), 0, 0));
}

TEST_F(SkillClientTest, AFailedUseEndShowsTheFailedStateAndStopsTheRelease) {
  PreActionSkill(313);
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, 313, 1, Self(), 0, 0));
  CReleaseAction* release = user->GetSkills()->GetRunningRelease();
  system->Event_SkillUseEnd(313, 0, 0);
  EXPECT_EQ(release->state, RELEASE_STATE_END);
  EXPECT_EQ(release->endReason, 0);
  EXPECT_EQ(system->GetCastBar()->GetMode(), CUiProgress::MODE_NONE);
  EXPECT_EQ(system->m_nSkillInUse, 0);
  // Stage events without a release, or for an unknown kind, do nothing.
  user->GetSkills()->TickRelease(0);
  for (int kind : {0, 1, 2, 3, 9}) {
    system->Event_ReleasePreactEnd(kind, 313);
    system->Event_ReleaseLoadingEnd(kind, 313);
    system->Event_ReleaseLaunchBegin(kind, 313);
    system->Event_ReleasePrePlayback(kind, 313, 400);
  }
  EXPECT_EQ(user->GetSkills()->GetRunningRelease(), nullptr);
}

// ---- the player's use request ----

struct SUseCase {
  const char* what;
  int32_t targetType, benefit;
  bool alt, hostileSelected;
  bool commanded;     // an AI use command was queued
  bool selfAimed;     // aimed at the player
  bool waitsForClick; // creature targeting entered
};

TEST_F(SkillClientTest, TheTargetIsCompletedByTheSkillsTargetType) {
  CGameCreature* hostile = Other(150, 100);
  const SUseCase cases[] = {
      {"Alt + heal casts on oneself", 1, 1, true, true, true, true, false},
      {"a heal on a hostile selection waits for a click", 1, 1, false, true, false, false, true},
      {"a heal without selection waits for a click", 1, 1, false, false, false, false, true},
      {"a strike goes at the selection", 1, 0, false, true, true, false, false},
      {"no target type: no target", 0, 0, false, true, true, true, false},
  };
  for (const SUseCase& c : cases) {
    CSkillClass& k = PreActionSkill(320);
    k.Release.TargetType = c.targetType;
    k.Release.Benefit = c.benefit;
    s_alt = c.alt;
    s_selected = c.hostileSelected ? static_cast<uint32_t>(hostile->GetObjectId()) : 0;
    user->GetObjectAi()->Clear();
    system->GetOperator()->m_nCreatureSkillId = 0;
    system->GetOperator()->UseSkill(320, 1, SReleaseTarget(), 0);
    const SAiCommand* command = user->GetObjectAi()->GetCommands().empty() ? nullptr
                                                                             : user->GetObjectAi()->GetCommands().back();
    ASSERT_EQ(command != nullptr, c.commanded) << c.what;
    if (command) {
      const SACAttack* attack = static_cast<const SACAttack*>(command);
      EXPECT_EQ(attack->id, 320) << c.what;
      EXPECT_EQ(attack->targetId, c.selfAimed ? user->GetObjectId() : hostile->GetObjectId()) << c.what;
    }
    EXPECT_EQ(system->GetOperator()->m_nCreatureSkillId, c.waitsForClick ? 320 : 0) << c.what;
  }
}

TEST_F(SkillClientTest, TheLevelIsLoweredToWhatThePlayerMayUse) {
  CSkillClass& k = PreActionSkill(321);
  k.SkillStudyNeedLev = {1, 10, 30, 40};
  k.Release.TargetType = 0;
  user->GetData().m_level = 20;
  system->GetOperator()->UseSkill(321, 4, SReleaseTarget(), 0);
  ASSERT_FALSE(user->GetObjectAi()->GetCommands().empty());
  EXPECT_EQ(static_cast<const SACAttack*>(user->GetObjectAi()->GetCommands().back())->skillLevel, 2);
}

TEST_F(SkillClientTest, AGroundSkillOnCoolDownDoesNotStartTargeting) {
  CSkillClass& k = PreActionSkill(322);
  k.Release.TargetType = 2;
  user->GetSkills()->SetSkillCdEndTime(322, EvNowTick + 5000);
  system->GetOperator()->UseSkill(322, 1, SReleaseTarget(), 0);
  EXPECT_EQ(system->GetOperator()->m_nGroundSkillId, 0);
  user->GetSkills()->SetSkillCdEndTime(322, 0);
  system->GetOperator()->UseSkill(322, 1, SReleaseTarget(), 0);
  EXPECT_EQ(system->GetOperator()->m_nGroundSkillId, 322) << "off cool-down it waits for a point";
}

TEST_F(SkillClientTest, AnAttackStateRefusalIsQueuedWithoutANotice) {
  CSkillClass& k = PreActionSkill(323);
  k.Release.Benefit = 0;
  CGameCreature* foe = Other(150, 100);
  s_selected = static_cast<uint32_t>(foe->GetObjectId());
  user->ChangeSpecialState(4, false, false);
  system->GetOperator()->UseSkill(323, 1, SReleaseTarget(), 0);
  EXPECT_TRUE(user->GetObjectAi()->GetCommands().empty());
  ASSERT_EQ(GetUserOperation()->GetActionCache().size(), 1u);
  EXPECT_EQ(GetUserOperation()->GetActionCache().front().eType, action_cache_skill_target);
  EXPECT_EQ(GetUserOperation()->GetActionCache().front().dwTargetId, static_cast<uint32_t>(foe->GetObjectId()));
  for (const std::string& line : CallLog()) EXPECT_EQ(line.find("chat sysmsg"), std::string::npos) << line;
}


// ---- the client's checks, the fallback and the triggers ----

TEST_F(SkillClientTest, AWallBetweenThePlayerAndTheTargetRefusesTheUse) {
  CSkillClass& k = PreActionSkill(330);
  k.Release.Benefit = 0;
  CGameCreature* foe = Other(300, 100);  // tile (15, 5); the player stands on (5, 5)
  SReleaseTarget atFoe;
  atFoe.kind = 1;
  atFoe.creature = foe;
  SReleaseTarget atPoint;
  atPoint.SetPosition(300, 100, 0);
  struct Case {
    const char* what;
    uint8_t wall;  // the attribute of tile (10, 5)
    bool clear;
  } cases[] = {{"open ground", 0, true}, {"a sight-blocking wall", 0x20, false}, {"a low block", 0x02, false},
               {"a walk block only", 0x01, true}};
  for (const Case& c : cases) {
    grid->SetTile(10, 5, c.wall);
    EXPECT_EQ(CSkillOperator_Clt::CheckLineOfSight(user, atFoe), c.clear) << c.what;
    EXPECT_EQ(CSkillOperator_Clt::CheckLineOfSight(user, atPoint), c.clear) << c.what;
  }
  // The target's own tile is left out of the test: a foe standing on a
  // sight-blocking tile is still in sight.
  grid->SetTile(10, 5, 0);
  grid->SetTile(15, 5, 0x22);
  EXPECT_TRUE(CSkillOperator_Clt::CheckLineOfSight(user, atFoe));
  EXPECT_TRUE(CSkillOperator_Clt::CheckLineOfSight(user, atPoint));
  grid->SetTile(15, 5, 0);
  grid->SetTile(10, 5, 0x20);
  CSkillInstance* skill = user->GetSkills()->FindSkill(330);
  EXPECT_FALSE(system->GetOperator()->CheckUseSkill(skill, 1, atFoe, CSkillOperator_Clt::CHECK_RANGE_SLACK));
  EXPECT_EQ(user->GetSkills()->GetMessage(), LanFind("MSG_ISLINE_FAIL"));
  // Kinds without a place to look at, and a player outside any scene, pass.
  SReleaseTarget none;
  EXPECT_TRUE(CSkillOperator_Clt::CheckLineOfSight(user, none));
  CGameCreature* outside = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
  EXPECT_TRUE(CSkillOperator_Clt::CheckLineOfSight(outside, atFoe));
  grid->SetTile(10, 5, 0);
}

TEST_F(SkillClientTest, ThePkModeDecidesWhetherAHarmfulSkillMayReachAnotherPlayer) {
  CSkillClass& k = PreActionSkill(331);
  k.Release.Benefit = 0;
  CGameUser* other = world->CreateUser();
  other->OnEnterWorld();
  other->EnterScene(scene, 150, 100, 0);
  CGameCreature* beast = Other(160, 100);
  GetBattleSettings().pkYellow = 50;
  struct Case {
    const char* what;
    int mode, pk, benefit;
    CGameCreature* aim;
    bool allowed;
  } cases[] = {
      {"peace spares players", 0, 0, 0, other, false},
      {"peace still hunts beasts", 0, 0, 0, beast, true},
      {"a heal is never held back", 0, 0, 1, other, true},
      {"the red mode spares the innocent", 1, 10, 0, other, false},
      {"the red mode hunts the marked", 1, 60, 0, other, true},
      {"the red mode hunts beasts", 1, 0, 0, beast, true},
      {"everyone outside a team", 2, 0, 0, other, true},
      {"a mode the client does not know", 7, 0, 0, other, true},
  };
  for (const Case& c : cases) {
    user->m_pkMode = c.mode;
    other->GetData().m_pk = static_cast<int16_t>(c.pk);
    k.Release.Benefit = c.benefit;
    EXPECT_EQ(system->GetOperator()->CheckPkProtection(k.Release, c.aim), c.allowed) << c.what;
  }
  EXPECT_TRUE(system->GetOperator()->CheckPkProtection(k.Release, nullptr));
  user->m_pkMode = 0;
  GetBattleSettings() = SBattleSettings();
}

class SkillPkTest : public SkillClientTest {
 protected:
  void SetUp() override {
    items.moreSystems = "guild = CGsGuildPkTest\n";
    SkillClientTest::SetUp();
  }
};

TEST_F(SkillPkTest, AttackersAnotherCampAndTheGuildModeDecideBeforeAndBesideTheMode) {
  CSkillClass& k = PreActionSkill(332);
  k.Release.Benefit = 0;
  CGameUser* other = world->CreateUser();
  other->GetData().m_name = "Rival";
  other->m_dbid = 4242;  // guild members are kept by role id
  other->OnEnterWorld();
  other->EnterScene(scene, 150, 100, 0);
  CGsGuild* guilds = FindGsGuild();
  ASSERT_NE(guilds, nullptr) << All();
  CGuild* guild = guilds->CreateGuild(77);
  ASSERT_NE(guild, nullptr);
  user->m_guildId = 77;
  CGsEctypeClt* ectype = new CGsEctypeClt();
  UseGsEctypeClt(ectype);
  struct Case {
    const char* what;
    int mode;
    bool attacker, guildMate;
    int userCamp, otherCamp;
    bool allowed;
  } const kCases[] = {
      {"peace spares players", 0, false, false, 0, 0, false},
      {"peace answers an attacker", 0, true, false, 0, 0, true},
      {"peace fights another camp", 0, false, false, 1, 2, true},
      {"the same camp is no reason", 0, false, false, 1, 1, false},
      {"the guild mode spares a guild mate", 3, false, true, 0, 0, false},
      {"the guild mode hunts outsiders", 3, false, false, 0, 0, true},
      {"an attacking guild mate may be answered", 3, true, true, 0, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    user->m_pkMode = c.mode;
    GetUserPkAttackers() = SPkAttackers();
    if (c.attacker) GetUserPkAttackers().names.insert("Rival");
    if (c.guildMate && !guild->FindMemberByName("Rival")) {
      ASSERT_NE(guild->AddMemberFromUser(other, false), nullptr);
    }
    if (!c.guildMate && guild->FindMemberByName("Rival")) {
      guilds->DeleteGuild(77);
      guild = guilds->CreateGuild(77);
    }
    ectype->OnMemberQuit(0, static_cast<uint32_t>(user->GetObjectId()));
    ectype->OnMemberQuit(0, static_cast<uint32_t>(other->GetObjectId()));
    if (c.userCamp) ectype->OnMemberEnter(0, static_cast<uint32_t>(user->GetObjectId()), c.userCamp, "Me");
    if (c.otherCamp) ectype->OnMemberEnter(0, static_cast<uint32_t>(other->GetObjectId()), c.otherCamp, "Rival");
    EXPECT_EQ(system->GetOperator()->CheckPkProtection(k.Release, other), c.allowed);
  }
  UseGsEctypeClt(nullptr);
  delete ectype;
  ResetGsEctypeCltCache();
  GetUserPkAttackers() = SPkAttackers();
  user->m_pkMode = 0;
}

TEST_F(SkillClientTest, AnIdlePlayerFallsBackOnTheBasicAttackWhenASkillIsRefused) {
  CSkillClass& k = PreActionSkill(332);
  k.Release.Benefit = 0;
  k.Release.CDTime = GetGameExpression()->Compile("3000");
  user->m_bCooldownSwitch = 1;
  user->ChangeSpecialState(4, true, false);
  CGameCreature* foe = Other(150, 100);
  SReleaseTarget atFoe;
  atFoe.kind = 1;
  atFoe.creature = foe;
  user->GetSkills()->SetSkillCdEndTime(332, EvNowTick + 5000);
  // Without the check flag: the basic attack goes at the creature.
  system->GetOperator()->UseSkill(332, 1, atFoe, 0);
  ASSERT_EQ(GetUserOperation()->GetActionCache().size(), 1u);
  const SActionCache& basic = GetUserOperation()->GetActionCache().front();
  EXPECT_EQ(basic.nSkillId, user->GetNormalAttackSkill());
  EXPECT_NE(basic.nSkillId, 332);
  EXPECT_EQ(basic.nSkillLevel, 0);
  EXPECT_EQ(basic.dwTargetId, static_cast<uint32_t>(foe->GetObjectId()));
  // With it and no creature to follow up: the refusal shows and nothing waits.
  GetUserOperation()->ClearActionCache();
  system->ClearPendingTarget();
  CallLog().clear();
  system->GetOperator()->UseSkill(332, 1, atFoe, 1);
  EXPECT_TRUE(GetUserOperation()->GetActionCache().empty());
  // Busy with a melee stroke, the use waits for later instead.
  ASSERT_NE(user->GetObjectAction()->Set(ACT_Melee, 0), nullptr);
  system->GetOperator()->UseSkill(332, 1, atFoe, 0);
  ASSERT_EQ(GetUserOperation()->GetActionCache().size(), 1u);
  EXPECT_EQ(GetUserOperation()->GetActionCache().front().nSkillId, 332);
  user->GetObjectAction()->Set(ACT_Clear, 0);
}

TEST_F(SkillClientTest, AnActionBarSkillSlotUsesItsSkillThroughTheOperator) {
  PreActionSkill(333).Release.TargetType = 0;
  SUiShortcut slot;
  slot.data.kind = 1;
  struct Case {
    const char* what;
    int trigger;
    uint32_t skill;
    bool used;
  } cases[] = {{"a key press", 6, 333, true},   {"a left click", 1, 333, true}, {"a right click", 2, 333, true},
               {"a key release", 4, 333, false}, {"a hint", 5, 333, false},      {"an unlearned skill", 6, 999, false}};
  for (const Case& c : cases) {
    user->GetObjectAi()->Clear();
    slot.data.value = c.skill;
    system->OnShortcut(c.trigger, 1, &slot, nullptr);
    EXPECT_EQ(!user->GetObjectAi()->GetCommands().empty(), c.used) << c.what;
  }
  // An item slot is not the skill system's.
  user->GetObjectAi()->Clear();
  slot.data.value = 333;
  system->OnShortcut(6, 2, &slot, nullptr);
  EXPECT_TRUE(user->GetObjectAi()->GetCommands().empty());
  system->OnShortcut(6, 1, nullptr, nullptr);
}

// A key of the action bar whose skill still cools down is refused with one
// notice for its press; its release and a hint over it tell nothing more.
TEST_F(SkillClientTest, AKeyOnACoolingSkillTellsItsRefusalOncePerPress) {
  const std::string table = "STRID,LAN\nMSG_USESKILL_ERROR2,still cooling\n";
  ASSERT_TRUE(AddLanguageTableFromMemory("cool.csv", table.data(), static_cast<int>(table.size()), nullptr));
  CSkillClass& k = PreActionSkill(334);
  k.Release.TargetType = 0;
  k.Release.CDTime = GetGameExpression()->Compile("3000");
  user->m_bCooldownSwitch = 1;
  user->GetSkills()->SetSkillCdEndTime(334, EvNowTick + 5000);
  SUiShortcut slot;
  slot.data.kind = 1;
  slot.data.value = 334;
  auto notices = [] {
    int n = 0;
    for (const std::string& line : CallLog()) n += line.find("chat sysmsg") != std::string::npos;
    return n;
  };
  CallLog().clear();
  system->OnShortcut(6, 1, &slot, nullptr);  // the press
  EXPECT_EQ(notices(), 1);
  system->OnShortcut(4, 1, &slot, nullptr);  // its release
  system->OnShortcut(5, 1, &slot, nullptr);  // the hint
  EXPECT_EQ(notices(), 1);
  system->OnShortcut(6, 1, &slot, nullptr);  // a second press
  EXPECT_EQ(notices(), 2);
  for (const std::string& line : CallLog()) {
    if (line.find("chat sysmsg") != std::string::npos) {
      EXPECT_NE(line.find("still cooling"), std::string::npos) << line;
    }
  }
}

int s_pick = 0;
int Pick(int max, int) { return s_pick < max ? s_pick : 0; }

TEST_F(SkillClientTest, OpeningABoxCyclesItsCandidatesUntilTheServerNamesTheReward) {
  STreasureRecord record;
  record.id = 41;
  record.flag = true;
  record.itemIds = {900, 901};
  record.numbers = {2, 10};  // 2 / 3 = 0: the next update picks again; 10 / 3 = 3
  SetTreasureRecord(record);
  STreasureRecord hidden = record;
  hidden.id = 42;
  hidden.flag = false;
  SetTreasureRecord(hidden);
  items.AddClass(900, 1);
  items.AddClass(901, 1);
  CItemInstance* box = items.system->CreateItem(900, 0, 0, 0);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(user->GetBag()->AddItem(box, false, 0));
  auto open = [&](uint32_t serial) {
    ev_base::EvMemPacket p;
    p.BeginWrite();
    STargetInfo target;
    target.kind = TARGET_VALUE;
    target.value = serial;
    EXPECT_TRUE(target.Serialize(p));
    ev_base::EvMemPacket in;
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), p.GetBitBuffer(), p.GetBitPosition());
    system->Event_SkillUseBegin(CGsSkillClt::SKILL_OPEN_TREASURE, &in);
  };
  CUiGamblingUi& dialog = system->GetCastBar()->GetGambling();
  int (*savedRand)(int, int) = CUiGamblingUi::s_pfnRandRange;
  CUiGamblingUi::s_pfnRandRange = &Pick;
  // A class naming no treasure, or one whose record is not flagged: nothing opens.
  for (int32_t treasure : {0, 42}) {
    SetItemTreasureId(900, treasure);
    open(box->m_Serial);
    EXPECT_EQ(dialog.GetTreasure(), nullptr) << treasure;
    EXPECT_FALSE(dialog.IsShown());
  }
  SetItemTreasureId(900, 41);
  open(box->m_Serial);
  ASSERT_EQ(dialog.GetTreasure(), GetTreasureRecord(41));
  EXPECT_TRUE(dialog.IsShown());
  // The bar's updates drive the candidates: (index picked, countdown after).
  struct Step {
    int pick;
    int32_t countdown;
  } const kSteps[] = {{0, 0}, {1, 3}, {0, 2}, {0, 1}, {0, 0}, {0, 0}};
  for (const Step& st : kSteps) {
    s_pick = st.pick;
    system->GetCastBar()->SetProgress(0.5f);
    EXPECT_EQ(dialog.GetCountdown(), st.countdown);
  }
  // The server's result ends the cycling.
  system->Event_SkillGamblingEnd(901, 3);
  EXPECT_EQ(dialog.GetTreasure(), nullptr);
  system->GetCastBar()->SetProgress(0.5f);
  EXPECT_EQ(dialog.GetCountdown(), 0);
  // Hiding while a box is being opened stops the use.
  open(box->m_Serial);
  PreActionSkill(CGsSkillClt::SKILL_OPEN_TREASURE);
  ASSERT_TRUE(system->GetOperator()->ReleaseSkill(user, CGsSkillClt::SKILL_OPEN_TREASURE, 1, Self(), 0, 0));
  sent.names.clear();
  dialog.Hide();
  EXPECT_EQ(sent.names, std::vector<std::string>{"cev_stop_use_a_skill"});
  EXPECT_EQ(dialog.GetTreasure(), nullptr);
  EXPECT_FALSE(dialog.IsShown());
  CUiGamblingUi::s_pfnRandRange = savedRand;
  ClearTreasureRecords();
}

// The client's NPC system over the sample NPC tables, whose drop bags the
// treasure boxes of the item table name.
class SkillClientDropBagTest : public SkillClientTest {
 protected:
  void MoreSystems() override {
    for (const char* table : {"local/chs/npc/item_drop_bag.csv", "local/chs/npc/item_drop_color.csv",
                              "local/chs/npc/world_drop.csv", "local/common/npc/npc.csv", "local/chs/npc/force.csv",
                              "local/chs/npc/small_pet.csv", "local/common/npc/pet.csv"})
    {
      // This fixture sets no language: the tables sit in "local/" itself.
      const std::string at = table;
      clienttest::Put("local/" + at.substr(at.find('/', 6) + 1),
                      clienttest::Read(std::string(EV_CLIENT_DIR "/") + table));
    }
    items.moreSystems += "npc = CGsNpcClt\n";
  }
};

TEST_F(SkillClientDropBagTest, ABoxOpensOnTheDropBagItsClassNames) {
  // Bag 1 lists 2001 (colour 1) and 2002 (no colour given); bag 3 is not in
  // use; there is no bag 9.
  struct {
    int32_t bag;
    std::vector<int32_t> items, numbers;
  } const cases[] = {{3, {}, {}}, {9, {}, {}}, {0, {}, {}}, {1, {2001, 2002}, {1, 0}}};
  CUiGamblingUi& dialog = system->GetCastBar()->GetGambling();
  uint16_t id = 910;
  for (const auto& c : cases) {
    items.AddClass(id, 1).m_DropBag = c.bag;
    CItemInstance* box = items.system->CreateItem(id, 0, 0, 0);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(user->GetBag()->AddItem(box, false, 0));
    ev_base::EvMemPacket p;
    p.BeginWrite();
    STargetInfo target;
    target.kind = TARGET_VALUE;
    target.value = box->m_Serial;
    ASSERT_TRUE(target.Serialize(p));
    ev_base::EvMemPacket in;
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), p.GetBitBuffer(), p.GetBitPosition());
    system->Event_SkillUseBegin(CGsSkillClt::SKILL_OPEN_TREASURE, &in);
    const STreasureRecord* treasure = dialog.GetTreasure();
    if (c.items.empty()) {
      EXPECT_EQ(treasure, nullptr) << c.bag;
      EXPECT_FALSE(dialog.IsShown()) << c.bag;
    } else {
      ASSERT_NE(treasure, nullptr) << c.bag;
      EXPECT_TRUE(dialog.IsShown());
      EXPECT_EQ(treasure->itemIds, c.items);
      EXPECT_EQ(treasure->numbers, c.numbers);
      system->Event_SkillGamblingEnd(2001, 1);
    }
    ++id;
  }
  ClearTreasureRecords();
}

TEST_F(SkillClientTest, ABoxTheBagsLackAndACreatureBeforeThePlayerAreOneLineEach) {
  ev_base::EvMemPacket p;
  p.BeginWrite();
  STargetInfo box;
  box.kind = TARGET_VALUE;
  box.value = 777;
  ASSERT_TRUE(box.Serialize(p));
  ev_base::EvMemPacket in;
  in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), p.GetBitBuffer(), p.GetBitPosition());
  system->Event_SkillUseBegin(CGsSkillClt::SKILL_OPEN_TREASURE, &in);
  EXPECT_EQ(system->m_nSkillInUse, 1);
  EXPECT_NE(All().find("the treasure box 777 to open is not in the bags"), std::string::npos) << All();
  SetUser(nullptr);
  system->OnCreEnterWorld(Other(120, 100));
  EXPECT_NE(All().find("a creature entered the world before the player"), std::string::npos) << All();
  SetUser(user);
}

}  // namespace

}  // namespace skill_client_test
