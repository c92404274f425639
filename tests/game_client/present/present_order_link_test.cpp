// What an order shows in the scene: the server's order update puts two shown
// creatures on linked nodes, and each drawing of the links turns the link's
// actor from one holder towards the other; two holders on one spot give no
// way to turn it, and the drawing goes on. The nodes of the player's team
// leader's order show their effects along the facing the server gives each
// node, or the default way when it gives none.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "base/core/ev_mem_packet.h"
#include "base/math/evm_matrix.h"
#include "game_client.h"
#include "game_client/order/order_test_support.h"
#include "game_client/present/present_scene_test_support.h"
#include "game_client/present/present_test_support.h"
#include "gs_order/gs_order_clt.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"

namespace presenttest {
namespace {

constexpr int32_t kOrderId = 77;

class OrderLinkTest : public PresentTest {
 protected:
  void SetUp() override {
    m_moreSystems = "order = \"CGameSystemOrderCltTest\"\nteam = \"CGameSystemTeamTest\"\n";
    PresentTest::SetUp();
    if (HasFatalFailure()) return;
    PutEffectActor("m/", "eff_missile");
    orders = static_cast<CGameSystemOrderCltTest*>(FindGsOrderClt());
    ASSERT_NE(orders, nullptr) << All();
    ordertest::AddTemplate(orders, 1, 800, 1, 0, {{1, 7, 7, {2}}, {2, 7, 8, {}}});
    global = GetPresent();
    global->SetScene(&presentScene);
  }
  void TearDown() override {
    if (global) global->SetScene(nullptr);
    PresentTest::TearDown();
    ResetTeamSystemSlot();
  }

  // "s2c_order_update" through the order system's commands: of kind 1, the
  // order comes into view, then of kind 3, its refresh. Template 1 with the
  // two holders on its nodes, each node facing as given.
  void Update(uint32_t first, uint32_t second, const EvVector3& facing = EvVector3(0, 1, 0),
              int32_t orderId = kOrderId) {
    for (uint8_t kind : {uint8_t(1), uint8_t(3)}) {
      ev_base::EvMemPacket out(4096, 16);
      out.BeginWrite();
      auto put = [&out](const auto& value) { out.WriteBytes(&value, static_cast<int>(sizeof value)); };
      put(kind);
      if (kind == 1) put(int32_t(1));
      put(orderId);
      put(orderId);
      put(int32_t(0));
      put(int32_t(1));
      for (uint32_t holder : {first, second}) {
        put(holder);
        for (float v : {100.0f, 100.0f, 0.0f, facing.x, facing.y, facing.z}) put(v);
      }
      ev_base::EvMemPacket in(4096, 16);
      ASSERT_TRUE(in.LoadForRead(out.GetByteBuffer(), out.GetBytePosition(), nullptr, 0));
      ASSERT_TRUE(orders->OnCmd(CGameSystemOrderClt::MSG_ORDER_UPDATE, &in)) << All();
    }
  }
  CPresentCreature* Show(CGameCreature* creature) {
    global->Event_CreatureEnterScene(creature, scene);
    CPresentCreature* shown = global->FindPresentCreature(static_cast<uint32_t>(creature->GetObjectId()));
    EXPECT_NE(shown, nullptr) << All();
    return shown;
  }

  static bool Finite(const EvMatrix43& m) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        if (!std::isfinite(m.row[r][c])) return false;
    return true;
  }

  CGameSystemOrderCltTest* orders = nullptr;
  CPresent* global = nullptr;
};

TEST_F(OrderLinkTest, TwoHoldersOnOneSpotLeaveTheLinkUnturnedAndTheDrawingGoesOn) {
  CGameUser* me = NewUser(100, 100);
  CGameCreature* other = NewCreature(100, 100);
  CPresentCreature* mine = Show(me);
  CPresentCreature* theirs = Show(other);
  ASSERT_TRUE(mine && theirs);
  for (CPresentCreature* shown : {mine, theirs}) ASSERT_EQ(shown->_MakePosDir(), 1) << All();
  Update(static_cast<uint32_t>(me->GetObjectId()), static_cast<uint32_t>(other->GetObjectId()));
  if (HasFatalFailure()) return;
  ASSERT_NO_THROW(orders->RenderLinks(nullptr, 3)) << All();
  const auto* links = orders->GetLinkActors(kOrderId);
  ASSERT_NE(links, nullptr);
  ASSERT_EQ(links->size(), 1u) << All();
  EV_ActorInstance* link = links->begin()->second;
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(Finite(link->GetWorldMatrix()));
  // Apart again, the link turns towards the other holder.
  other->SetPosition(300, 100);
  ASSERT_EQ(theirs->_MakePosDir(), 1) << All();
  ASSERT_NO_THROW(orders->RenderLinks(nullptr, 3)) << All();
  EXPECT_TRUE(Finite(link->GetWorldMatrix()));
}

TEST_F(OrderLinkTest, ANodeFacingWithNoDirectionShowsItsEffectTheDefaultWay) {
  PutEffectActor("m/", "eff_area");
  PutEffectActor("m/", "eff_cursor");
  // An opened scene, whose ticks place its effects.
  CPresentScene* shownScene = Sloped();
  global->SetScene(shownScene);
  CGameUser* me = NewUser(100, 100);
  me->GetData().m_name = "Me";
  me->m_dbid = 4242;
  world->AddUser(me);
  TakeControl(me);
  // The player leads his own team: his order's nodes show their effects.
  CTeamMbr member = CTeamMbr::CTeamMbr_FromCreature(me);
  CTeam* team = new CTeam();
  team->AddMember(member);
  member.SetCreatureTeam(team);
  const uint32_t id = static_cast<uint32_t>(me->GetObjectId());
  float denormal = 0;
  const uint32_t bits = 0x81;
  std::memcpy(&denormal, &bits, 4);
  const struct {
    EvVector3 facing, shown;
  } cases[] = {
      {EvVector3(0, 3, 0), EvVector3(0, 1, 0)},
      {EvVector3(-2, 0, 0), EvVector3(-1, 0, 0)},
      {EvVector3(1e30f, 1e30f, 0), EvVector3(0.70710678f, 0.70710678f, 0)},
      {EvVector3(INFINITY, 0, 0), EvVector3(0, 1, 0)},
      {EvVector3(NAN, 1, 0), EvVector3(0, 1, 0)},
      {EvVector3(denormal, denormal, 0), EvVector3(0, 1, 0)},
  };
  int32_t orderId = kOrderId;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.facing.x) + ", " + std::to_string(c.facing.y));
    Update(id, 0, c.facing, ++orderId);
    if (HasFatalFailure()) break;
    const uint32_t last = shownScene->GetNextEffectId();
    CSceneEffect* active = shownScene->GetEffect("eff_cursor", last - 1);
    CSceneEffect* free = shownScene->GetEffect("eff_area", last);
    ASSERT_TRUE(active && free) << All();
    ASSERT_NO_THROW(global->Tick(30)) << All();
    for (CSceneEffect* effect : {active, free}) {
      // Placed as the engine orients along the direction shown, z up.
      EvMatrix43 expected;
      const EvVector3 up(0, 0, 1);
      EvMatrix43_Orient(expected, effect->m_vPos, &c.shown, &up, EvVector3(1, 1, 1));
      const EvMatrix43& placed = effect->m_pGraph->GetPlacementMatrix();
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(placed.row[r][k], expected.row[r][k], 1e-4f) << r << " " << k;
    }
  }
  member.SetCreatureTeam(nullptr);
  delete team;
  TakeControl(nullptr);
  world->RemoveUser(me);
  shownScene->RemoveAllEffects();
  global->SetScene(nullptr);
}

}  // namespace
}  // namespace presenttest
