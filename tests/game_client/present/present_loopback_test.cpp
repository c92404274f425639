// The presentation events as the loopback server sends them, end to end:
// the client logs in as "loopback", takes the world and enters "gs_game";
// the player and one creature are made from the bytes a server announces
// objects with (the object header and the model form), stand in the sample
// scene's ground and are shown by the client's own present system; the
// server's switch "present=1" then sends race points, a taming show, a
// named creature effect, a ground effect and the GM switch turned off, and
// each lands on the creature, the ground or the player it names.
#include <string>

#include "base/core/ev_mem_packet.h"
#include "game_client/loopback_client_support.h"
#include "game_client/present/present_creature_test_support.h"
#include "game_client/present/present_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/game_creature.h"
#include "tests/support/walk_grid_fixture.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"
#include "support/loopback/loopback_present.h"

namespace {

using clienttest::Put;

constexpr uint32_t kPlayerId = 7000;
constexpr int16_t kModel = 1;  // the sample row of "hero.koa"
constexpr uint32_t kForms = 1 | 8;  // full and model

const char kMessages[] =
    "STRID,LAN\nmsg_get_racepoint,RACE %d\nfloat_msg_get_racepoint,+%d RACE\n";

class PresentLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    if (CGameWorld* world = GetGameWorld()) {
      world->CompletePendingDestructions();
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
      world->CompletePendingDestructions();
    }
    SetUser(nullptr);
    if (GetPresent()) GetPresent()->SetScene(nullptr);
    if (sloped) {
      sloped->Close();
      delete sloped;
    }
    delete gameScene;
    delete grid;
    presenttest::DropFloated();
    LoopbackClientTest::TearDown();
  }

  // Started, logged in as "loopback" and the role listed.
  void ToRoleList() {
    ASSERT_TRUE(server.GetScenario().Set("present=1"));
    ASSERT_TRUE(StartServer());
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa", "hair_0.kos", "head_0.kos",
                                 "eff_levelup.koa", "eff_task_get.koa", "eff_task_finish.koa"});
    Put("local/chs/language/message.csv", kMessages);
    Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\n");
    CGetGateList::SetClock(&StillClock);
    ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
    ASSERT_TRUE(server.GetClientData().Load("./"));
    CreateNetPacket();
    ASSERT_TRUE(FindLoginStages());
    ASSERT_TRUE(SubmitLogin()) << All();
    ASSERT_TRUE(Pump([&] { return Current("gs_select_char") && !select->GetServerList().empty(); })) << All();
    ASSERT_TRUE(select->SelectServer(0)) << All();
    ASSERT_TRUE(Pump([&] { return !client->GetRoleList().empty(); })) << All();
    ASSERT_NE(select->GetSelectedRoleInfo(), nullptr) << All();
  }

  // An object as a server announces it: the object header, then the full
  // and model forms (position, creature data, scale, model id), written by
  // the shared creature code from a creature of party 0 and sex 0 wearing
  // the sample row, and read into the client's world as the client reads it.
  CGameCreature* FromServerForm(uint16_t classId, uint32_t objectId) {
    CGameWorld* world = GetGameWorld();
    ev_base::EvMemPacket out(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    out.BeginWrite();
    {
      auto* sent = static_cast<CGameCreature*>(world->CreateObject(classId, objectId, 0, 0));
      EXPECT_NE(sent, nullptr);
      if (!sent) return nullptr;
      sent->GetData().m_name = "loopback";
      sent->GetData().m_party = 0;
      sent->GetData().m_sex = 0;
      sent->SetModel(kModel);
      world->WriteObjectHeader(sent, out);
      sent->Serialize(out, kForms);
      // The server's copy goes: the client makes its own from the bytes.
      world->DestroyObject(sent, true);
      world->CompletePendingDestructions();
    }
    EXPECT_EQ(world->FindObject(objectId), nullptr);
    ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    EXPECT_TRUE(in.LoadForRead(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
    bool created = false;
    CGameObject* object = world->CreateObjectFromPacket(in, &created);
    EXPECT_TRUE(created);
    if (!object || !object->IsKindOf(&CGameCreature::ms_classType)) return nullptr;
    auto* creature = static_cast<CGameCreature*>(object);
    creature->Serialize(in, kForms);
    EXPECT_FALSE(in.IsError());
    EXPECT_EQ(in.GetBytePosition(), out.GetBytePosition());
    return creature;
  }
  void EnterAt(CGameCreature* creature, float x, float y) {
    creature->OnEnterWorld();
    creature->EnterScene(gameScene, x, y, 0);
  }

  CPresentScene* sloped = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* gameScene = nullptr;
};

TEST_F(PresentLoopbackTest, TheServersPresentationEventsLandOnTheCreaturesTheGroundAndThePlayer) {
  ToRoleList();
  if (HasFatalFailure()) return;
  CPresent* present = GetPresent();
  ASSERT_NE(present, nullptr);
  sloped = presenttest::MakeSlopedScene();
  present->SetScene(sloped);
  grid = new CWalkGrid(100, 100);
  gameScene = new CGameScene();
  gameScene->SetWalkGrid(grid);

  CGameCreature* made = FromServerForm(static_cast<uint16_t>(CGameUser::ms_classType.GetClassTypeID()), kPlayerId);
  ASSERT_NE(made, nullptr) << All();
  ASSERT_TRUE(made->IsUser());
  auto* user = static_cast<CGameUser*>(made);
  ASSERT_NE(user->m_pModel, nullptr) << "the model form names a sample row";
  EXPECT_EQ(user->m_pModel->id, kModel);
  SetUser(user);
  EnterAt(user, 20, 20);
  CGameCreature* npc = FromServerForm(CPresentTestNpc::CLASS_ID, LOOPBACK_PRESENT_CREATURE_ID);
  ASSERT_NE(npc, nullptr) << All();
  EnterAt(npc, 40, 40);
  // A bystander that no event names.
  CGameCreature* other = FromServerForm(CPresentTestNpc::CLASS_ID, LOOPBACK_PRESENT_CREATURE_ID + 1);
  ASSERT_NE(other, nullptr) << All();
  EnterAt(other, 60, 60);

  CPresentCreature* mine = present->FindPresentCreature(kPlayerId);
  CPresentCreature* shown = present->FindPresentCreature(LOOPBACK_PRESENT_CREATURE_ID);
  CPresentCreature* bystander = present->FindPresentCreature(LOOPBACK_PRESENT_CREATURE_ID + 1);
  ASSERT_TRUE(mine && shown && bystander) << All();
  ASSERT_NE(shown->m_pGraph, nullptr) << All();
  EXPECT_FLOAT_EQ(mine->m_fAlphaTarget, 1.0f) << "no hidden GM before the switch";
  ASSERT_EQ(sloped->CountEffects(), 0u);
  presenttest::DropFloated();
  lines.clear();
  // The role's settings show the player's own battle words; the game entry
  // reads them.
  clienttest::Put("local/chs/config/client_user.ini",
                  "[interface.advanced.floatinfo]\nOpenUserFloatFightInfo = 1\nCombat = 1\n");
  FloatInfoFlags() = 0;

  ASSERT_TRUE(select->EnterGame()) << All();
  // The GM switch comes last.
  ASSERT_TRUE(Pump([&] { return Current("gs_game") && mine->m_fAlphaTarget == 0.5f; })) << All();

  // The taming show and the named effect on the creature they name, once
  // (play-once, category 1), and on no other.
  for (const char* effect : {"eff_levelup", kLoopbackPresentCreatureEffect}) {
    const CPresentCreature::SEffectData data = shown->GetEffect(effect, 0);
    EXPECT_NE(data.pGraph, nullptr) << effect << "\n" << All();
    EXPECT_EQ(data.flags, 1u) << effect;
    EXPECT_EQ(bystander->GetEffect(effect, 0).pGraph, nullptr) << effect;
    EXPECT_EQ(mine->GetEffect(effect, 0).pGraph, nullptr) << effect;
  }
  // The ground effect, the fresh scene's first (id 1), stands at (x, y) on
  // the slope: 0.2 up per unit east.
  EXPECT_EQ(sloped->CountEffects(), 1u);
  const CSceneEffect* ground = sloped->GetEffect(kLoopbackPresentGroundEffect, 1);
  ASSERT_NE(ground, nullptr) << All();
  EXPECT_FLOAT_EQ(ground->m_vPos.x, kLoopbackPresentGroundX);
  EXPECT_FLOAT_EQ(ground->m_vPos.y, kLoopbackPresentGroundY);
  EXPECT_NEAR(ground->m_vPos.z, 0.2f * kLoopbackPresentGroundX, 0.01f);
  // The switch off: the player is half seen, the others stay whole.
  EXPECT_FALSE(user->m_bGmShow);
  EXPECT_FLOAT_EQ(mine->m_fAlphaTarget, 0.5f);
  EXPECT_FLOAT_EQ(shown->m_fAlphaTarget, 1.0f);
  EXPECT_FLOAT_EQ(bystander->m_fAlphaTarget, 1.0f);
  // The race points float once over the player, in purple, with the amount.
  ASSERT_EQ(presenttest::Floated().size(), 1u);
  const FloatMessage item = presenttest::Floated()[0];
  EXPECT_EQ(item.text, "+" + std::to_string(LOOPBACK_PRESENT_RACE_POINTS) + " RACE");
  EXPECT_EQ(item.colour, 0xFF7000D0u);
  EXPECT_EQ(item.category, 32u);
  // Nothing of it was refused.
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR"), 0) << All();
  EXPECT_EQ(Count("ERRO EvEventSet"), 0) << All();
}

}  // namespace
