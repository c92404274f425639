// The client's creature sync system: its commands against hand-built bodies
// (short ones answer 1, unknown creatures 0, parties 0 and 3 keep a gauge,
// forced colour off reads no colour), the player made from the server's
// record (cut records leave nothing behind, a second record keeps the first
// player), the moves of others, the player's own reports with their serial
// rule and move lock, the request for an unknown creature, the PK attacker
// list with a lying count, and server script text kept in the sandbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_loginsession/server_script.h"
#include "gs_sync/gs_sync_clt.h"
#include "present/input_monitor.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "gs_npc/gs_npc_drop_clt.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_kinds.h"
#include "tests/support/walk_grid_fixture.h"
#include "shared/gs_sync/sync_events.h"
#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_user.h"
#include "ui/ui_main.h"

using cretest::Bytes;

// A door and a flag without NPC rows, as the server's messages find them.
#define SYNC_KIND(Name, Base, Id)                                                 \
  class Name : public Base {                                                      \
    EV_OBJECT_DECLARE(Name)                                                       \
                                                                                  \
   public:                                                                        \
    enum { CLASS_ID = Id };                                                       \
    bool Init(int32_t a, int32_t b) override { return CGameCreature::Init(a, b); } \
  };                                                                              \
  EV_OBJECT_IMPLEMENT(Name, Base, Name::CLASS_ID, nullptr)
SYNC_KIND(CSyncTestDoor, CGameDoor, 1966)
SYNC_KIND(CSyncTestFlag, CGameFlagNpc, 1967)
SYNC_KIND(CSyncTestNpc, CGameNpc, 1968)
#undef SYNC_KIND

namespace {

class SyncCltTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    UiMain::SetLayerMaker(UiMain::LAYER_WORLD, nullptr);
    ASSERT_TRUE(StartClient()) << All();
    world = GetGameWorld();
    ASSERT_NE(world, nullptr);
    grid = new CWalkGrid(100, 100);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    sync = new CGameSystemSyncClt();
    ASSERT_TRUE(sync->Init(static_cast<ev_base::EvIni*>(nullptr)));
    // What the client sends to the server is kept here.
    client->GetRemoteSender().SetPacket(&sent);
    client->GetRemoteSender().SetMessageId(CGameClient::MSG_FRAMEWORK_EVENT);
    SetUserMoveLockMs(0);
    SetSyncDistance(256.0f);
    lines.clear();
  }
  void TearDown() override {
    delete sync;
    SetUser(nullptr);
    if (world) {
      world->CompletePendingDestructions();
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
    }
    client->GetRemoteSender().SetPacket(nullptr);
    delete scene;
    delete grid;
    ClientTest::TearDown();
  }

  CGameCreature* NewCreature(float x, float y, uint32_t id = 0) {
    CGameCreature* cre = static_cast<CGameCreature*>(world->CreateObject(1004, id, 0, 0));
    EXPECT_NE(cre, nullptr);
    cre->OnEnterWorld();
    cre->EnterScene(scene, x, y, 0);
    Settle(cre);
    return cre;
  }
  CGameUser* NewUser(float x, float y) {
    CGameUser* user = world->CreateUser();
    EXPECT_NE(user, nullptr);
    user->OnEnterWorld();
    user->EnterScene(scene, x, y, 0);
    Settle(user);
    SetUser(user);
    return user;
  }
  // Lets the clear action of the scene entry run out.
  static void Settle(CGameCreature* cre) {
    cre->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
    cre->GetObjectAction()->Tick(0);
  }

  int32_t Command(int32_t id, const std::string& bytes) {
    cretest::LoadForRead(packet, bytes);
    for (const SCmdEntry& e : sync->GetChannel().GetEntries())
      if (e.m_iCmd == id) return e.Call(&packet);
    ADD_FAILURE() << "no command " << id;
    return -99;
  }

  // The network event the client wrote last: its name and its arguments as
  // words (read here by the format: the client's set reads no event of its
  // own direction).
  std::string SentEvent(std::vector<uintptr_t>* words = nullptr) {
    const int size = sent.GetBytePosition();
    if (size <= 2) return "";
    const uint8_t* at = sent.GetByteBuffer() + 2;
    const uint8_t* end = sent.GetByteBuffer() + size;
    uint16_t remoteId = 0;
    memcpy(&remoteId, at, 2);
    at += 2;
    EvEvent* ev = GetServerClientEventSet()->GetItem(remoteId);
    if (!ev) return "unknown remote id " + std::to_string(remoteId);
    std::vector<uintptr_t> w;
    for (const char* f = ev->GetFormat(); *f; ++f) {
      const int n = *f == 'c' || *f == 'b' ? 1 : *f == 'w' ? 2 : 4;
      if (at + n > end) return "short";
      uint32_t value = 0;
      memcpy(&value, at, static_cast<size_t>(n));
      at += n;
      w.push_back(value);
    }
    if (at != end) return "long";
    if (words) *words = w;
    return ev->GetName();
  }
  void ClearSent() { sent.BeginWrite(); }
  bool LoggedPart(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  CGameWorld* world = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  CGameSystemSyncClt* sync = nullptr;
  ev_base::EvMemPacket packet;
  ev_base::EvMemPacket sent;
};

// ---- commands ---------------------------------------------------------------------------

TEST_F(SyncCltTest, InitRegistersTheCommandsInTheirOrderAndArmsTheSecondTimer) {
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {105, "s2c_chr_equipment_changed"}, {128, "s2c_chr_soulflash_changed"}, {106, "s2c_chr_buffer_changed"},
      {108, "s2c_chr_model_changed"},     {123, "s2c_cre_scale_changed"},    {125, "s2c_cre_freeze_changed"},
      {126, "s2c_cre_forcecolor_changed"}, {107, "s2c_chr_show_attrib_changed"},
      {112, "s2c_chr_rare_show_attrib_changed"}, {116, "s2c_update_pet_data"}, {117, "s2c_user_enter_ectype"},
      {118, "s2c_user_leave_ectype"},     {119, "s2c_war_area_state_update"}, {120, "s2c_stall_state_changed"},  {121, "s2c_stall_slogan_changed"},
      {122, "s2c_cre_set_binder"},        {124, "s2c_creature_set_position"}, {127, "s2c_smallpet_changed"},
      {129, "s2c_team_damage"},
  };
  std::vector<std::pair<int32_t, std::string>> got;
  for (const SCmdEntry& e : sync->GetChannel().GetEntries()) got.push_back({e.m_iCmd, e.m_strName});
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(sync->EnableTimer(SYNC_CLT_TIMER, true));
}

TEST_F(SyncCltTest, EveryCreatureCommandAnswersOneForAShortIdAndZeroForAnUnknownCreature) {
  for (int32_t id : {105, 128, 106, 108, 123, 125, 126, 107, 112, 120, 121, 122, 124, 127}) {
    EXPECT_EQ(Command(id, Bytes().u16(7).str()), 1) << id;
    EXPECT_EQ(Command(id, Bytes().u32(4242).u32(0).u32(0).u32(0).str()), 0) << id;
  }
}

TEST_F(SyncCltTest, CommandBodiesChangeTheCreatureAndShortBodiesAnswerOne) {
  using Check = std::function<void(CGameCreature*)>;
  const Check unchanged = [](CGameCreature* cre) {
    EXPECT_FLOAT_EQ(cre->m_scale, 1.0f);
    EXPECT_EQ(cre->m_bFrozen, 0);
    EXPECT_EQ(cre->m_stallState, 0);
    EXPECT_FLOAT_EQ(cre->m_position.x, 200);
  };
  struct Case {
    const char* what;
    int32_t id;
    std::string body;  // after the id
    int32_t result;
    Check check;
  };
  const std::vector<Case> cases = {
      {"scale", 123, Bytes().f32(1.5f).str(), 0, [](CGameCreature* c) { EXPECT_FLOAT_EQ(c->m_scale, 1.5f); }},
      {"scale cut", 123, Bytes().u16(0).str(), 1, unchanged},
      {"scale not a number", 123, Bytes().u32(0x7FC00000u).str(), 1, unchanged},
      {"frozen", 125, Bytes().u8(1).str(), 0,
       [](CGameCreature* c) {
         EXPECT_EQ(c->m_bFrozen, 1);
         EXPECT_FALSE(c->IsStateOn(SS_MOVE));
       }},
      {"freeze cut", 125, "", 1, unchanged},
      {"colour on", 126, Bytes().u8(1).f32(0.25f).f32(0.5f).f32(0.75f).str(), 0,
       [](CGameCreature* c) {
         EXPECT_EQ(c->m_bForceColor, 1);
         EXPECT_FLOAT_EQ(c->m_forceColor[2], 0.75f);
       }},
      {"colour on cut", 126, Bytes().u8(1).f32(0.25f).str(), 1,
       [](CGameCreature* c) { EXPECT_EQ(c->m_bForceColor, 0); }},
      {"stall", 120, Bytes().u8(1).u32(77).str(), 0,
       [](CGameCreature* c) {
         EXPECT_EQ(c->m_stallState, 1);
         EXPECT_EQ(c->m_stallId, 77u);
       }},
      {"stall cut", 120, Bytes().u8(1).u16(0).str(), 1, unchanged},
      {"slogan", 121, Bytes().text("sale").str(), 0, [](CGameCreature* c) { EXPECT_EQ(c->m_stallSlogan, "sale"); }},
      {"slogan cut", 121, Bytes().u16(9).str(), 1, [](CGameCreature* c) { EXPECT_EQ(c->m_stallSlogan, ""); }},
      {"binder", 122, Bytes().u32(0).str(), 0, unchanged},
      {"binder cut", 122, Bytes().u8(1).str(), 1, unchanged},
      {"position", 124, Bytes().f32(300).f32(320).u8(1).str(), 0,
       [](CGameCreature* c) {
         EXPECT_FLOAT_EQ(c->m_position.x, 300);
         EXPECT_FLOAT_EQ(c->m_position.y, 320);
         EXPECT_EQ(c->GetObjectAction()->GetActionType(), ACT_Clear);
       }},
      {"position cut", 124, Bytes().f32(300).str(), 1, unchanged},
      {"position infinite", 124, Bytes().u32(0x7F800000u).f32(1).u8(0).str(), 1, unchanged},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CGameCreature* cre = NewCreature(200, 200);
    const uint32_t id = static_cast<uint32_t>(cre->GetObjectId());
    EXPECT_EQ(Command(k.id, Bytes().u32(id).add(k.body).str()), k.result);
    k.check(cre);
    world->DestroyObject(cre, true);
  }
}

TEST_F(SyncCltTest, FreezingTwiceCountsOnceAndForcedColourOffReadsNoColour) {
  CGameCreature* cre = NewCreature(200, 200);
  const uint32_t id = static_cast<uint32_t>(cre->GetObjectId());
  const int before = cre->GetSpecialCounter(SS_MOVE);
  ASSERT_EQ(Command(125, Bytes().u32(id).u8(1).str()), 0);
  ASSERT_EQ(Command(125, Bytes().u32(id).u8(1).str()), 0);
  EXPECT_EQ(cre->GetSpecialCounter(SS_MOVE), before - 1);
  ASSERT_EQ(Command(125, Bytes().u32(id).u8(0).str()), 0);
  EXPECT_EQ(cre->GetSpecialCounter(SS_MOVE), before);

  // "Off" and nothing after it: the colour is not read, so nothing is short.
  cre->m_forceColor[0] = 0.5f;
  EXPECT_EQ(Command(126, Bytes().u32(id).u8(0).str()), 0);
  EXPECT_EQ(packet.GetBytePosition(), 5);
  EXPECT_EQ(cre->m_bForceColor, 0);
  EXPECT_FLOAT_EQ(cre->m_forceColor[0], 0.5f);
}

TEST_F(SyncCltTest, ShownAttributesGiveManaToMostPartiesAndTheGaugeToPartiesZeroAndThree) {
  struct Case {
    uint8_t party;
    bool mana;
  };
  for (const Case& k : std::vector<Case>{{0, false}, {1, true}, {2, true}, {3, false}, {4, true}}) {
    CGameCreature* cre = NewCreature(200, 200);
    cre->GetData().m_party = k.party;
    cre->GetData().m_mp = 5;
    cre->GetData().m_energy = 9;
    cretest::CEventRecorder events;
    events.Listen<&g_evCreShowAttribChanged>();
    const uint32_t id = static_cast<uint32_t>(cre->GetObjectId());
    ASSERT_EQ(Command(107, Bytes().u32(id).u8(40).u8(70).u8(3).str()), 0);
    EXPECT_EQ(cre->GetData().m_hp, 40) << int(k.party);
    EXPECT_EQ(cre->GetData().GetMaxHp(), 100);
    EXPECT_EQ(cre->GetData().m_mp, k.mana ? 70 : 5) << int(k.party);
    EXPECT_EQ(cre->GetData().m_energy, k.mana ? 9 : 70) << int(k.party);
    EXPECT_EQ(events.Fired("Cre ShowAttrib Changed"), 1);
    EXPECT_EQ(Command(107, Bytes().u32(id).u8(40).u8(70).str()), 1);
    world->DestroyObject(cre, true);
  }
}

TEST_F(SyncCltTest, InstanceFieldsComeAndGoWithThePlayer) {
  EXPECT_EQ(Command(117, Bytes().u16(3).u32(99).u8(2).str()), 0);  // no player: nothing to keep
  CGameUser* user = NewUser(200, 200);
  EXPECT_EQ(Command(117, Bytes().u16(3).u32(99).str()), 1);
  EXPECT_EQ(user->m_instanceId, 0);
  ASSERT_EQ(Command(117, Bytes().u16(3).u32(99).u8(2).str()), 0);
  EXPECT_EQ(user->m_instanceKind, 3);
  EXPECT_EQ(user->m_instanceId, 99);
  EXPECT_EQ(user->m_instanceSide, 2);
  ASSERT_EQ(Command(118, ""), 0);
  EXPECT_EQ(user->m_instanceKind, 0);
  EXPECT_EQ(user->m_instanceId, 0);
  EXPECT_EQ(user->m_instanceSide, 0);
}

TEST_F(SyncCltTest, RareShownPartsApplyInBitOrderAndAnAppearancePartStopsTheMessage) {
  CGameUser* user = NewUser(200, 200);
  CGameCreature* wolf = NewCreature(210, 200);
  const uint32_t me = static_cast<uint32_t>(user->GetObjectId());
  const uint32_t target = static_cast<uint32_t>(wolf->GetObjectId());
  // Name, PK value, instance fields, then title, target, pose, soul byte,
  // direction and kind 1 with the auto-play flag and the honour.
  const std::string full = Bytes()
                               .u32(me)
                               .u16(0x10 | 0x20 | 0x200 | 0x1000)
                               .text("Renamed")
                               .u16(static_cast<uint16_t>(-7))
                               .u16(4)
                               .u32(77)
                               .u8(1)
                               .u16(12)
                               .u32(target)
                               .u16(0)
                               .u8(0)
                               .u8(0)
                               .u8(1)
                               .u8(1)
                               .u32(50)
                               .str();
  ASSERT_EQ(Command(112, full), 0);
  EXPECT_EQ(user->GetData().m_name, "Renamed");
  EXPECT_EQ(user->GetData().m_pk, -7);
  EXPECT_EQ(user->m_instanceKind, 4);
  EXPECT_EQ(user->m_instanceId, 77);
  EXPECT_EQ(user->m_instanceSide, 1);
  EXPECT_EQ(user->m_title, 12);
  EXPECT_EQ(user->m_shownTargetId, static_cast<int32_t>(target));
  EXPECT_TRUE(user->m_bAutoPlay);
  EXPECT_EQ(user->GetHonor(), std::min(50, user->GetMaxHonor()));
  // Cut inside the shown part: result 1, the target kept.
  EXPECT_EQ(Command(112, Bytes().u32(me).u16(0x1000).u16(12).u16(0).str()), 1);
  EXPECT_EQ(user->m_shownTargetId, static_cast<int32_t>(target));
  // The appearance parts are not read here: the message stops at one, the
  // name and the shown part after it are not applied, and a line says so.
  for (uint16_t appearance : {0x04, 0x08}) {
    SCOPED_TRACE(appearance);
    lines.clear();
    EXPECT_EQ(Command(112, Bytes().u32(me).u16(appearance | 0x10 | 0x1000).u32(0).text("Again").str()), 1);
    EXPECT_EQ(user->GetData().m_name, "Renamed");
    EXPECT_EQ(user->m_shownTargetId, static_cast<int32_t>(target));
    EXPECT_TRUE(LoggedPart("part 0x" + std::to_string(appearance) + " is not read here")) << All();
  }
  // Bits without a part change nothing and read nothing.
  EXPECT_EQ(Command(112, Bytes().u32(me).u16(0x3).str()), 0);
}

// The rarely shown parts of a message carrying every part but the
// appearance ones: the name, PK, master, guild line, flag, instance, order
// mark, route and shown parts, each for the creature it fits.
std::string AllRareParts(uint32_t id, uint16_t masterPart, uint32_t masterId, uint32_t shownTarget) {
  Bytes b;
  b.u32(id).u16(0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000);
  b.text("Every").u16(static_cast<uint16_t>(-3));
  if (masterPart == 1)
    b.u16(1).u32(masterId).u32(2).u8(1).u32(4321);  // master, attack flag, locked, duel target
  else
    b.u16(2).u32(masterId).u32(17).u8(60);  // owner, pet value, enjoy rate
  b.text("Wolves").text("Keeper").u8(3).u32(900).u64(0x1122334455667788ull);
  b.u8(1);                 // the flag no field keeps
  b.u16(5).u32(88).u8(2);  // instance
  b.u32(7).u32(0);         // order mark, item use off
  b.u16(3).u16(2).f32(230).f32(205).f32(40);
  b.u16(9).u32(shownTarget).u16(0).u8(0).u8(0).u8(0);
  return b.str();
}

TEST_F(SyncCltTest, AMessageOfEveryRarePartAppliesEachAndLosesNothingAfterThem) {
  CGameUser* user = NewUser(200, 200);
  const uint32_t me = static_cast<uint32_t>(user->GetObjectId());
  CGameNpc* guard = static_cast<CGameNpc*>(world->CreateObject(CSyncTestNpc::CLASS_ID, 0, 0, 0));
  ASSERT_NE(guard, nullptr);
  guard->OnEnterWorld();
  guard->EnterScene(scene, 220, 200, 0);
  Settle(guard);
  CGameNpc* pet = static_cast<CGameNpc*>(world->CreateObject(CSyncTestNpc::CLASS_ID, 0, 0, 0));
  ASSERT_NE(pet, nullptr);
  pet->OnEnterWorld();
  pet->EnterScene(scene, 240, 200, 0);
  Settle(pet);
  pet->SetUserPetFlag(true);
  for (CGameNpc* npc : {guard, pet}) {
    SCOPED_TRACE(npc == guard ? "the NPC's master" : "the pet's owner");
    const uint32_t id = static_cast<uint32_t>(npc->GetObjectId());
    npc->m_bDead = 1;
    npc->m_reviveTime = 0;
    ASSERT_TRUE(npc->IsStateOn(SS_USE_ITEM));
    cretest::CEventRecorder events;
    events.Listen<&g_evCreRareShowAttribChanged>();
    ASSERT_EQ(Command(112, AllRareParts(id, npc == guard ? 1 : 2, me, me)), 0) << All();
    EXPECT_EQ(npc->GetData().m_name, "Every");
    EXPECT_EQ(npc->GetData().m_pk, -3);
    if (npc == guard) {
      EXPECT_EQ(npc->m_pMaster, user);
      EXPECT_EQ(npc->m_masterId, static_cast<int32_t>(me));
      EXPECT_EQ(npc->GetAttackFlag(), 2);
      EXPECT_TRUE(npc->IsInteractiveLocked());
      EXPECT_EQ(npc->GetDuelTar(), 4321);
    } else {
      EXPECT_EQ(npc->GetOwner(), user);
      EXPECT_EQ(npc->GetOwnerId(), static_cast<int32_t>(me));
      EXPECT_TRUE(npc->IsUserPet());
      EXPECT_EQ(npc->GetPetValueC(), 17);
      EXPECT_EQ(npc->m_byEnjoyRate, 60);
    }
    EXPECT_TRUE(npc->m_guildName.empty()) << "the guild line is a player's";
    EXPECT_EQ(npc->m_instanceKind, 5);
    EXPECT_EQ(npc->m_instanceId, 88);
    EXPECT_EQ(npc->m_instanceSide, 2);
    EXPECT_EQ(npc->m_orderMark, 7);
    EXPECT_FALSE(npc->IsStateOn(SS_USE_ITEM));
    // The route: revived first, then flying route 3 from the server's point.
    EXPECT_FALSE(npc->IsDead());
    EXPECT_EQ(npc->m_airRouteId, 3);
    EXPECT_EQ(npc->m_airValue, 2);
    EXPECT_FLOAT_EQ(npc->m_position.x, 230);
    EXPECT_FLOAT_EQ(npc->m_position.y, 205);
    EXPECT_FLOAT_EQ(npc->m_position.z, 40);
    CAction* action = npc->GetObjectAction()->GetAction();
    ASSERT_NE(action, nullptr);
    ASSERT_EQ(action->GetKind(), ACT_Air);
    EXPECT_EQ(static_cast<CActionAir*>(action)->m_routeId, 3);
    EXPECT_EQ(static_cast<CActionAir*>(action)->m_value, 2);
    EXPECT_EQ(static_cast<CActionAir*>(action)->m_straight, 1);
    // The last part arrives.
    EXPECT_EQ(npc->m_title, 9);
    EXPECT_EQ(npc->m_shownTargetId, static_cast<int32_t>(me));
    ASSERT_GE(events.Fired("Cre RareShowAttrib Changed"), 1);
    EXPECT_EQ(events.Last("Cre RareShowAttrib Changed")[1], 0x1FF0u) << "the closing notice names every part";
  }
  // A player keeps the guild line; the item-use state comes back on.
  user->ChangeSpecialState(SS_USE_ITEM, false, true);
  const std::string guildLine = Bytes()
                                    .u32(me)
                                    .u16(0x80 | 0x400 | 0x1000)
                                    .text("Wolves")
                                    .text("Keeper")
                                    .u8(3)
                                    .u32(900)
                                    .u64(1)
                                    .u32(0)
                                    .u32(1)
                                    .u16(11)
                                    .u32(0)
                                    .u16(0)
                                    .u8(0)
                                    .u8(0)
                                    .u8(0)
                                    .str();
  ASSERT_EQ(Command(112, guildLine), 0) << All();
  EXPECT_EQ(user->m_guildName, "Wolves");
  EXPECT_EQ(user->m_guildMemberTitle, "Keeper");
  EXPECT_EQ(user->m_guildMemberRank, 3);
  EXPECT_EQ(user->m_guildContrib, 900u);
  EXPECT_TRUE(user->IsStateOn(SS_USE_ITEM));
  EXPECT_EQ(user->m_title, 11);
}

TEST_F(SyncCltTest, ARarePartThatDoesNotFitOrIsCutStopsWithALineAndKeepsWhatCameBefore) {
  CGameUser* user = NewUser(200, 200);
  const uint32_t me = static_cast<uint32_t>(user->GetObjectId());
  CGameNpc* guard = static_cast<CGameNpc*>(world->CreateObject(CSyncTestNpc::CLASS_ID, 0, 0, 0));
  ASSERT_NE(guard, nullptr);
  guard->OnEnterWorld();
  guard->EnterScene(scene, 220, 200, 0);
  Settle(guard);
  const uint32_t npc = static_cast<uint32_t>(guard->GetObjectId());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    const char* what;
    uint32_t id;
    std::string part;  // after the name part
    uint16_t bit;
    const char* line;  // "" for a cut part
  } const cases[] = {
      {"a master for a player", me, Bytes().u16(1).u32(npc).u32(0).u8(0).u32(0).str(), 0x40, "kind 1 is for an NPC only"},
      {"an owner for a free NPC", npc, Bytes().u16(2).u32(me).u32(0).u8(0).str(), 0x40,
       "kind 2 is for a player's pet only"},
      {"a kind of no layout", npc, Bytes().u16(7).u32(me).str(), 0x40, "part 0x40 has no kind 7"},
      {"a cut master", npc, Bytes().u16(1).u32(me).u32(2).str(), 0x40, ""},
      {"a cut guild line", me, Bytes().text("Wolves").str(), 0x80, ""},
      {"a cut order mark", npc, Bytes().u32(7).str(), 0x400, ""},
      {"a point that is no number", npc, Bytes().u16(3).u16(1).f32(nan).f32(0).f32(0).str(), 0x800,
       "holds a point that is no number"},
      {"a cut route", npc, Bytes().u16(3).u16(1).f32(1).str(), 0x800, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    CGameCreature* creature = FindWorldCreature(c.id);
    ASSERT_NE(creature, nullptr);
    creature->m_title = 0;
    const EvVector3 before = creature->m_position;
    const std::string name = std::string("Before ") + c.what;
    const std::string bytes =
        Bytes().u32(c.id).u16(0x10 | c.bit | 0x1000).text(name).add(c.part).str();
    EXPECT_EQ(Command(112, bytes), 1);
    EXPECT_EQ(creature->GetData().m_name, name) << "the part before it stays applied";
    EXPECT_EQ(creature->m_title, 0) << "nothing after it is read out of place";
    EXPECT_EQ(creature->m_airRouteId, 0);
    EXPECT_FLOAT_EQ(creature->m_position.x, before.x);
    if (*c.line) {
      EXPECT_TRUE(LoggedPart(c.line)) << All();
    }
  }
  EXPECT_EQ(guard->m_pMaster, nullptr);
  EXPECT_EQ(guard->GetOwner(), nullptr);
  EXPECT_FALSE(guard->IsUserPet());
}

TEST_F(SyncCltTest, AnHonourOutsideItsRangeIsHeldThereAndNotChangedTowardsOnEveryMessage) {
  CGameUser* user = NewUser(200, 200);
  user->GetData().m_level = 10;
  const int32_t cap = user->GetMaxHonor();
  ASSERT_GT(cap, 30);
  const uint32_t me = static_cast<uint32_t>(user->GetObjectId());
  // The shown part of kind 1 with nothing else set but the honour.
  auto shown = [me](uint32_t honour) {
    return Bytes().u32(me).u16(0x1000).u16(0).u32(0).u16(0).u8(0).u8(0).u8(1).u8(0).u32(honour).str();
  };
  ASSERT_EQ(Command(112, shown(30)), 0);
  ASSERT_EQ(user->GetHonor(), 30);
  cretest::CEventRecorder events;
  events.Listen<&g_evUserHonorPointsChanged>();
  struct {
    uint32_t honour;
    int32_t held;
    int changes;  // on the first of two equal messages; the second changes nothing
    bool line;
  } const cases[] = {
      {0x80000000u, 0, 1, true},  {0xFFFFFFFFu, 0, 0, true}, {0x7FFFFFFFu, cap, 1, false},
      {30, 30, 1, false},         {0, 0, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.honour);
    for (int message = 0; message < 2; ++message) {
      events.names.clear();
      lines.clear();
      ASSERT_EQ(Command(112, shown(c.honour)), 0);
      EXPECT_EQ(user->GetHonor(), c.held) << message;
      EXPECT_EQ(events.Fired("EV_UserHonorPointsChanged"), message == 0 ? c.changes : 0) << message;
      EXPECT_EQ(LoggedPart("below 0 is taken as 0"), c.line) << All();
    }
  }
}

TEST_F(SyncCltTest, PetDataNamesNoPetForAnObjectThatIsNoPlayersPet) {
  CGameUser* user = NewUser(200, 200);
  CGameCreature* wolf = NewCreature(210, 200);
  user->SetPetId(wolf->GetObjectId());
  EXPECT_EQ(Command(116, Bytes().u32(wolf->GetObjectId()).str()), 1) << "the data byte is missing";
  EXPECT_EQ(user->GetPetId(), wolf->GetObjectId());
  // A creature that is not a player's pet, and an unknown id, both clear it.
  ASSERT_EQ(Command(116, Bytes().u32(wolf->GetObjectId()).u8(1).str()), 0);
  EXPECT_EQ(user->GetPetId(), 0);
  user->SetPetId(wolf->GetObjectId());
  ASSERT_EQ(Command(116, Bytes().u32(4242).u8(0).str()), 0);
  EXPECT_EQ(user->GetPetId(), 0);
}

TEST_F(SyncCltTest, TeamDamageFillsThePlayersStatisticsAndACutBodyAnswersOne) {
  EXPECT_EQ(Command(129, ""), 0);  // no player: nothing is read
  CGameUser* user = NewUser(200, 200);
  const std::string stats = Bytes()
                                .u8(1)
                                .u32(1)
                                .u64(1001)
                                .text("ally")
                                .u32(500)
                                .u32(20)
                                .u8(0)
                                .u8(0)
                                .u8(0)
                                .str();
  ASSERT_EQ(Command(129, stats + Bytes().u8(0).str()), 0);
  ASSERT_EQ(user->GetTeamStat(STAT_DAMAGE_DEALT).size(), 1u);
  EXPECT_EQ(user->GetTeamStat(STAT_DAMAGE_DEALT)[0].name, "ally");
  EXPECT_EQ(user->GetTeamStat(STAT_DAMAGE_DEALT)[0].total, 500);
  EXPECT_EQ(Command(129, stats.substr(0, 12)), 1);
  EXPECT_EQ(Command(129, stats), 1);  // the skill part is missing
}

// ---- the player enters ---------------------------------------------------------------

LoopbackRole Role() {
  LoopbackRole role;
  role.dbid = 1001;
  role.name = "loopback hero";
  role.party = 1;
  role.level = 12;
  role.appearance = LoopbackRole::Appearance(2, 3, 1);
  return role;
}

TEST_F(SyncCltTest, TheServersRecordMakesThePlayerAndEntersHimIntoTheWorld) {
  ev_base::EvMemPacket record;
  record.BeginWrite();
  LoopbackWriteUserRecord(record, Role(), "loopback", "world one", 0, 123456);
  cretest::CEventRecorder events;
  events.Listen<&g_evSetUser>();
  events.Listen<&g_evSetControl>();
  events.Listen<&g_evCreEnterWorld>();
  cretest::LoadForRead(packet, gstest::WrittenBytes(record), gstest::WrittenBits(record));
  // The input monitor runs from the entry on, with a fresh count.
  GetInputMonitor()->Stop();
  GetInputMonitor()->OnKeyDown();
  ASSERT_EQ(sync->EnterUser(&packet), 0) << All();
  EXPECT_TRUE(GetInputMonitor()->IsStarted());
  EXPECT_EQ(GetInputMonitor()->GetCount(CInputMonitor::INPUT_KEY_DOWN), 0u);
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(GetUser2(), user);
  EXPECT_EQ(static_cast<uint32_t>(user->GetObjectId()), LoopbackUserObjectId(Role()));
  EXPECT_EQ(world->FindUser(LoopbackUserObjectId(Role())), user);
  EXPECT_EQ(user->m_dbid, 1001);
  EXPECT_EQ(user->GetData().m_name, "loopback hero");
  EXPECT_EQ(user->GetData().m_level, 12);
  EXPECT_EQ(user->GetData().m_party, 1);
  EXPECT_FLOAT_EQ(user->m_position.x, kLoopbackBornX);
  EXPECT_FLOAT_EQ(user->m_position.y, kLoopbackBornY);
  EXPECT_TRUE(user->IsInWorld());
  EXPECT_EQ(user->GetDict().GetString("account", ""), "loopback");
  EXPECT_EQ(client->PlayerSessionText(1), "world one");
  EXPECT_EQ(client->PlayerSessionText(2), "loopback hero");
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_ACCOUNT), "loopback");
  EXPECT_EQ(client->GetServerTime() - 123456u < 5u, true);
  EXPECT_EQ(user->GetPrivRow(), GetPrivCfg(0));
  EXPECT_EQ(events.names, (std::vector<std::string>{"SetUser", "SetControl", "cre enter world"}));
  EXPECT_EQ(events.Last("SetUser")[0], reinterpret_cast<uintptr_t>(user));

  // A second record while the player is in: one line, the first player stays.
  const int objects = world->GetObjectCount();
  cretest::LoadForRead(packet, gstest::WrittenBytes(record), gstest::WrittenBits(record));
  EXPECT_EQ(sync->EnterUser(&packet), 1);
  EXPECT_EQ(GetUser(), user);
  EXPECT_EQ(world->GetObjectCount(), objects);
  EXPECT_TRUE(LoggedPart("a user is already in the game")) << All();
}

TEST_F(SyncCltTest, ACutRecordLeavesNoPlayerAndNoObjectBehind) {
  ev_base::EvMemPacket record;
  record.BeginWrite();
  LoopbackWriteUserRecord(record, Role(), "loopback", "world one", 0, 1);
  const std::string bytes = gstest::WrittenBytes(record), bits = gstest::WrittenBits(record);
  // Cut in the header, the creature form, the saved fields and the texts.
  for (size_t cut : {size_t(3), size_t(12), size_t(40), bytes.size() / 2, bytes.size() - 20, bytes.size() - 1}) {
    cretest::LoadForRead(packet, bytes.substr(0, cut), bits);
    EXPECT_EQ(sync->EnterUser(&packet), 1) << cut;
    world->CompletePendingDestructions();
    EXPECT_EQ(GetUser(), nullptr) << cut;
    EXPECT_EQ(world->FindObject(LoopbackUserObjectId(Role())), nullptr) << cut;
  }
  // A header naming a class that is no player makes nothing either.
  EXPECT_EQ(sync->EnterUser(nullptr), 1);
  cretest::LoadForRead(packet, Bytes().u16(1004).u32(77).str(), "0000");
  EXPECT_EQ(sync->EnterUser(&packet), 1);
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindObject(77), nullptr);
  EXPECT_EQ(GetUser(), nullptr);
}

// ---- others move ---------------------------------------------------------------------

TEST_F(SyncCltTest, OthersArePlacedWhenFarAndWalkTheMoveThePlayerIsNeverPlaced) {
  CGameUser* user = NewUser(200, 200);
  CGameCreature* near = NewCreature(300, 300);
  CGameCreature* far = NewCreature(300, 300);
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  auto move = [&](CGameCreature* cre, float x, float y, float tx, float ty) {
    events->BroadcastEvent6(&g_evActionMoveTo, EvArg('d', cre->GetObjectId()), EvArg('f', x), EvArg('f', y),
                            EvArg('f', tx), EvArg('f', ty), EvArg('c', 200));
  };
  move(near, 400, 300, 500, 500);  // 100 away: stays
  move(far, 900, 900, 950, 950);   // far away: placed first
  move(user, 1500, 1500, 260, 260);
  EXPECT_FLOAT_EQ(near->m_position.x, 300);
  EXPECT_FLOAT_EQ(far->m_position.x, 900);
  EXPECT_FLOAT_EQ(far->m_position.y, 900);
  EXPECT_FLOAT_EQ(user->m_position.x, 200);
  for (CGameCreature* cre : {static_cast<CGameCreature*>(user), near, far}) {
    ASSERT_NE(cre->GetObjectAction()->GetAction(), nullptr);
    EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_MoveTo);
  }
  auto* walk = static_cast<CActionMoveTo*>(far->GetObjectAction()->GetAction());
  EXPECT_FLOAT_EQ(walk->m_targetX, 950);
  EXPECT_EQ(walk->GetSerial(), 200);

  // Points that are no numbers change nothing.
  const float nan = std::nanf("");
  move(far, nan, 900, 950, 950);
  move(far, 900, 900, std::numeric_limits<float>::infinity(), 950);
  EXPECT_FLOAT_EQ(far->m_position.x, 900);
  EXPECT_FLOAT_EQ(static_cast<CActionMoveTo*>(far->GetObjectAction()->GetAction())->m_targetX, 950);
  EXPECT_TRUE(LoggedPart("action_move_to: creature")) << All();

  events->BroadcastEvent6(&g_evActionMoveTo, EvArg('d', 4242), EvArg('f', 1.0f), EvArg('f', 1.0f), EvArg('f', 1.0f),
                          EvArg('f', 1.0f), EvArg('c', 1));
  EXPECT_TRUE(Logged("INFO Event_CreatureActionMoveTo: 未找到ID为[4242]的Creature\n")) << All();
}

TEST_F(SyncCltTest, DeathsBattlesRevivalsLevelsAndStatesReachTheCreatures) {
  CGameUser* user = NewUser(200, 200);
  CGameCreature* cre = NewCreature(300, 300);
  const int32_t id = cre->GetObjectId();
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  events->BroadcastEvent8(&g_evSevCreDie, EvArg('d', id), EvArg('d', user->GetObjectId()), EvArg('c', 2),
                          EvArg('i', 1000), EvArg('i', 30), EvArg('b', true), EvArg('b', false), EvArg('b', false));
  EXPECT_TRUE(cre->IsDead());
  EXPECT_EQ(cre->GetData().m_hp, 0);
  EXPECT_EQ(cre->m_deathTime, 1000u);
  EXPECT_EQ(cre->m_reviveTime, 30u);
  events->BroadcastEvent5(&g_evRevive, EvArg('d', id), EvArg('c', 1), EvArg('f', 350.0f), EvArg('f', 360.0f),
                          EvArg('d', user->GetObjectId()));
  EXPECT_FALSE(cre->IsDead());
  EXPECT_EQ(cre->m_reviveTime, 0u);
  EXPECT_FLOAT_EQ(cre->m_position.x, 350);
  events->BroadcastEvent5(&g_evRevive, EvArg('d', id), EvArg('c', 1), EvArg('f', std::nanf("")), EvArg('f', 1.0f),
                          EvArg('d', 0));
  EXPECT_FLOAT_EQ(cre->m_position.x, 350);
  events->BroadcastEvent1(&g_evSevCreEnterBattle, EvArg('d', id));
  EXPECT_EQ(cre->m_bInBattle, 1);
  events->BroadcastEvent1(&g_evSevCreLeaveBattle, EvArg('d', id));
  EXPECT_EQ(cre->m_bInBattle, 0);
  events->BroadcastEvent2(&g_evLevelUp, EvArg('d', id), EvArg('c', 33));
  EXPECT_EQ(cre->GetData().m_level, 33);
  events->BroadcastEvent1(&g_evSevCreSpecialStateChanged, EvArg('w', (1 << SS_MOVE) | (1 << SS_ATTACK)));
  EXPECT_EQ(user->GetSpecialStateBits(), static_cast<uint32_t>((1 << SS_MOVE) | (1 << SS_ATTACK)));
  events->BroadcastEvent1(&g_evUserDefHomeChanged, EvArg('s', static_cast<const void*>("home town")));
  EXPECT_EQ(user->m_defHome, "home town");
}

TEST_F(SyncCltTest, DoorsOpenAndCloseAndFlagsStickOnlyInThePlayersScene) {
  NewUser(200, 200);
  CSyncTestDoor* door = static_cast<CSyncTestDoor*>(world->CreateObject(CSyncTestDoor::CLASS_ID, 0, 0, 0));
  CSyncTestFlag* flag = static_cast<CSyncTestFlag*>(world->CreateObject(CSyncTestFlag::CLASS_ID, 0, 0, 0));
  ASSERT_TRUE(door && flag);
  door->OnEnterWorld();
  flag->OnEnterWorld();
  door->EnterScene(scene, 300, 300, 0);
  CGameCreature* plain = NewCreature(320, 300);
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  auto send = [&](EvEvent& ev, CGameCreature* c) { events->BroadcastEvent1(&ev, EvArg('d', c->GetObjectId())); };
  send(g_evS2CDoorOpened, door);
  EXPECT_TRUE(door->IsOpened());
  send(g_evS2CDoorClosed, door);
  EXPECT_FALSE(door->IsOpened());
  send(g_evS2CStickFlag, flag);
  EXPECT_FALSE(flag->IsStuck()) << "a flag outside the player's scene";
  flag->EnterScene(scene, 340, 300, 0);
  send(g_evS2CStickFlag, flag);
  EXPECT_TRUE(flag->IsStuck());
  // Ids of other kinds and unknown ids change nothing.
  send(g_evS2CDoorOpened, flag);
  send(g_evS2CDoorOpened, plain);
  events->BroadcastEvent1(&g_evS2CDoorOpened, EvArg('d', 424242));
  EXPECT_FALSE(door->IsOpened());
  send(g_evS2CStickFlag, door);
  EXPECT_FALSE(door->IsOpened());
}

namespace {

// A corpse's record in its network form.
ev_base::EvMemPacket LootRecord(int32_t duration, int32_t deathTime, int32_t items,
                                std::vector<std::pair<uint64_t, int32_t>> owners, int16_t mode, int16_t level) {
  SLootBody body;
  body.m_bodyDuration = duration;
  body.m_deathTime = deathTime;
  body.m_itemCount = items;
  for (const auto& o : owners) {
    SLootOwner owner;
    owner.roleId = o.first;
    owner.objectId = o.second;
    body.m_owners.push_back(owner);
  }
  body.m_pickMode = mode;
  body.m_pickLevel = level;
  ev_base::EvMemPacket p(1024, 0);
  p.BeginWrite();
  body.Serialize(p);
  return p;
}

int g_dropShown = 0;
void OnDropShown(uintptr_t, uintptr_t) { ++g_dropShown; }

}  // namespace

TEST_F(SyncCltTest, ACutDropRecordKeepsTheCorpsesEarlierRecordWhole) {
  NewUser(200, 200);
  CGameNpc* npc = static_cast<CGameNpc*>(world->CreateObject(CSyncTestNpc::CLASS_ID, 0, 0, 0));
  ASSERT_NE(npc, nullptr);
  npc->OnEnterWorld();
  npc->EnterScene(scene, 260, 200, 0);
  npc->m_pLoot = new SLootBody();
  g_dropShown = 0;
  GetEventBroadcast()->SubscribeFunction(&g_evCevNpcDropItem, &OnDropShown);
  CGameStage* stage = client->FindStage("gs_game");
  ASSERT_NE(stage, nullptr);
  // "EV_S2C_DropItem" as the server sends it: through the game stage's
  // network events, the NPC's id and the first `bytes` bytes of the record.
  auto send = [&](const ev_base::EvMemPacket& written, int bytes) {
    using ev_base::EvMemPacket;
    EvMemPacket record(EvMemPacket::MAX_BYTES, 0);
    record.BeginWrite();
    record.WriteBytes(written.GetByteBuffer(), bytes);
    std::string saved(static_cast<size_t>(record.GetSaveSize()), '\0');
    int size = static_cast<int>(saved.size());
    ASSERT_TRUE(record.SaveToBuffer(&saved[0], &size));
    saved.resize(static_cast<size_t>(size));
    cretest::LoadForRead(
        packet,
        Bytes().u16(g_evS2CDropItem.GetRemoteID()).u32(static_cast<uint32_t>(npc->GetObjectId())).block(saved).str());
    EXPECT_TRUE(stage->OnCmd(MSG_S2C_EVENT, &packet));
  };
  const ev_base::EvMemPacket first = LootRecord(60, 1000, 3, {{11, 21}, {12, 22}}, 2, 5);
  send(first, first.GetBytePosition());
  SLootBody* loot = npc->GetLoot();
  EXPECT_EQ(g_dropShown, 1);
  auto expectFirst = [&](int cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(loot->m_bodyDuration, 60);
    EXPECT_EQ(loot->m_deathTime, 1000);
    EXPECT_EQ(loot->m_itemCount, 3);
    ASSERT_EQ(loot->m_owners.size(), 2u);
    EXPECT_EQ(loot->m_owners[1].roleId, 12u);
    EXPECT_EQ(loot->m_owners[1].objectId, 22);
    EXPECT_EQ(loot->m_pickMode, 2);
    EXPECT_EQ(loot->m_pickLevel, 5);
    EXPECT_TRUE(loot->m_bReceived);
  };
  expectFirst(-1);
  // Another record cut at every byte: refused, the first stays whole.
  const ev_base::EvMemPacket second = LootRecord(90, 2000, 7, {{31, 41}}, 1, 0);
  lines.clear();
  for (int cut = 0; cut < second.GetBytePosition(); ++cut) {
    send(second, cut);
    expectFirst(cut);
  }
  EXPECT_EQ(g_dropShown, 1) << "a refused record shows nothing";
  EXPECT_TRUE(LoggedPart("EV_S2C_DropItem: the packet for [")) << All();
  // The whole second record replaces the first.
  send(second, second.GetBytePosition());
  EXPECT_EQ(loot->m_bodyDuration, 90);
  EXPECT_EQ(loot->m_itemCount, 7);
  ASSERT_EQ(loot->m_owners.size(), 1u);
  EXPECT_EQ(loot->m_owners[0].roleId, 31u);
  EXPECT_EQ(loot->m_pickMode, 1);
  EXPECT_EQ(g_dropShown, 2);
}

// ---- the player's own actions ---------------------------------------------------------

TEST_F(SyncCltTest, ThePlayersOwnMoveIsReportedWithTargetSerialAndPosition) {
  CGameUser* user = NewUser(200, 200);
  ClearSent();
  user->GetObjectAction()->SetMoveTo(400, 260, 5);
  user->GetObjectAction()->Tick(0);
  std::vector<uintptr_t> w;
  ASSERT_EQ(SentEvent(&w), "user_move_to") << All();
  EXPECT_FLOAT_EQ(EvWordToFloat(w[0]), 400);
  EXPECT_FLOAT_EQ(EvWordToFloat(w[1]), 260);
  EXPECT_EQ(EvWordToInt(w[2]), 5);
  EXPECT_FLOAT_EQ(EvWordToFloat(w[3]), user->m_position.x);
  EXPECT_FLOAT_EQ(EvWordToFloat(w[4]), user->m_position.y);
}

TEST_F(SyncCltTest, MovesDuringTheLockOrWithServerSerialsOrOfOthersAreNotReported) {
  CGameUser* user = NewUser(200, 200);
  CGameCreature* other = NewCreature(300, 300);
  struct Case {
    const char* what;
    CGameCreature* who;
    uint8_t serial;
    uint32_t lock;
    bool reported;
    bool counted;  // the input monitor counts the player's own move, sent or not
  };
  const std::vector<Case> cases = {
      {"own", user, 7, 0, true, true},
      {"lock ends now", user, 8, EvNowTick, false, true},
      {"locked", user, 9, EvNowTick + 2000, false, true},
      {"lock past", user, 10, EvNowTick - 1, true, true},
      {"server serial", user, 128, 0, false, false},
      {"long search", user, 255, 0, false, false},
      {"another creature", other, 11, 0, false, false},
  };
  CInputMonitor* monitor = GetInputMonitor();
  InputMonitor_Start(monitor);
  for (const Case& k : cases) {
    SetUserMoveLockMs(k.lock);
    ClearSent();
    const int32_t repeats = monitor->GetRepeatCount();
    k.who->GetObjectAction()->SetMoveTo(260 + k.serial, 260, k.serial);
    k.who->GetObjectAction()->Tick(0);
    EXPECT_EQ(SentEvent(), k.reported ? "user_move_to" : "") << k.what;
    EXPECT_EQ(monitor->GetRepeatCount(), repeats + (k.counted ? 1 : 0)) << k.what;
    if (k.counted) {
      EXPECT_EQ(monitor->GetLastAction(), ACT_MoveTo) << k.what;
    }
  }
}

TEST_F(SyncCltTest, PoseSitAndClearAreReportedAndAChangeReportsOnlyMoves) {
  CGameUser* user = NewUser(200, 200);
  ClearSent();
  user->GetObjectAction()->SetPlayPose(17, 1, 3);
  user->GetObjectAction()->Tick(0);
  std::vector<uintptr_t> w;
  ASSERT_EQ(SentEvent(&w), "user_play_pose");
  EXPECT_EQ(EvWordToInt(w[0]), 17);
  EXPECT_EQ(EvWordToInt(w[1]), 1);
  EXPECT_EQ(EvWordToInt(w[2]), 3);
  ClearSent();
  user->GetObjectAction()->Set(ACT_Sit, 4);
  user->GetObjectAction()->Tick(0);
  ASSERT_EQ(SentEvent(&w), "user_sit");
  EXPECT_EQ(EvWordToInt(w[0]), 4);
  ClearSent();
  user->GetObjectAction()->Set(ACT_Clear, 6);
  user->GetObjectAction()->Tick(0);
  ASSERT_EQ(SentEvent(&w), "user_clear_action");
  EXPECT_EQ(EvWordToInt(w[0]), 6);

  // "cre action change" reports a move only.
  CAction* sit = user->GetObjectAction()->Set(ACT_Sit, 9);
  ASSERT_NE(sit, nullptr);
  ClearSent();
  sync->OnCreActionChange(user, sit);
  EXPECT_EQ(SentEvent(), "");
}

TEST_F(SyncCltTest, APlayerFarFromTheServersPositionIsPutBackBeforeHisReport) {
  CGameUser* user = NewUser(200, 200);
  user->m_entryPosition = EvVector3(200, 200, 0);
  user->SetPosition(200 + 5 * 256 + 10, 200);
  user->GetObjectAction()->SetMoveTo(300, 300, 12);
  user->GetObjectAction()->Tick(0);
  EXPECT_FLOAT_EQ(user->m_position.x, 200);
  std::vector<uintptr_t> w;
  ASSERT_EQ(SentEvent(&w), "user_move_to");
  EXPECT_FLOAT_EQ(EvWordToFloat(w[3]), 200);
}

// ---- requests and settings ----------------------------------------------------------------

TEST_F(SyncCltTest, AnUnknownCreatureIsAskedForWithCommand101) {
  CreateNetPacket();
  GetEventBroadcast()->BroadcastEvent1(&g_evCevCreNotFind, EvArg('d', 0x01020304));
  ev_base::EvMemPacket* out = GetNetPacket();
  ASSERT_NE(out, nullptr);
  const std::string expected =
      Bytes().u16(GAME_SYSTEM_MESSAGE_ID).u8(sync->GetSystemId() & 0xFF).u16(101).u32(0x01020304).str();
  EXPECT_EQ(gstest::WrittenBytes(*out), expected);
  DeleteNetPacket();
}

TEST_F(SyncCltTest, ThePkAttackerListIsReadAndALyingCountKeepsWhatWasThere) {
  NewUser(200, 200);
  ev_base::EvMemPacket list;
  cretest::LoadForRead(list, Bytes().u8(2).text("red").text("blue").str());
  GetEventBroadcast()->BroadcastEvent1(&g_evUserPkAttackersChanged, EvArg('m', static_cast<const void*>(&list)));
  EXPECT_EQ(GetUserPkAttackers().names, (std::set<std::string>{"red", "blue"}));
  EXPECT_TRUE(GetUserPkAttackers().changed[0] && GetUserPkAttackers().changed[1]);
  cretest::LoadForRead(list, Bytes().u8(200).text("green").str());
  sync->OnPkAttackersChanged(&list);
  EXPECT_EQ(GetUserPkAttackers().names, (std::set<std::string>{"green"}));
  EXPECT_TRUE(LoggedPart("user_pkattackers_changed: the list is cut short")) << All();
}

TEST_F(SyncCltTest, TheBreakTimeTextIsShownInABoxThatHoldsLongTexts) {
  const std::string text(300, 'a');
  GetEventBroadcast()->BroadcastEvent1(&g_evClearBreakTime, EvArg('S', static_cast<const void*>(text.c_str())));
  EXPECT_EQ(clienttest::VisibleBoxTexts(), std::vector<std::string>{text});
}

TEST_F(SyncCltTest, ServerScriptTextRunsOnlyInTheSandbox) {
  sync->OnRunScript("clt_runscript_mark = 41 + 1");
  EvLuaBase* sandbox = server_script::Get();
  ASSERT_NE(sandbox, nullptr);
  int mark = 0;
  EvScriptVar_ToInt(mark, sandbox->GetScriptVar("clt_runscript_mark"));
  EXPECT_EQ(mark, 42);
  // The client's own state never sees it.
  if (EvLuaBase* own = GetClientScript()) {
    EXPECT_TRUE(own->GetScriptVar("clt_runscript_mark").IsNil());
  }
  lines.clear();
  sync->OnRunScript("io.open('x', 'w')");
  EXPECT_TRUE(LoggedPart("clt_runscript")) << All();
}

}  // namespace
