// The world's long walks as the server runs them: a "user_auto_walk" from
// the yard to beyond its west wall goes by the sample scene's waypoints, leg
// by leg, each leg told to every player, until the player stands at the
// point; bad requests are refused with a line and change nothing; a walk of
// the player's own ends the long one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "pack/ev_pack_manager.h"
#include "scene/tslb_path_find.h"
#include "sdk/base/base_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/scene_walk_grid.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_user.h"
#include "support/loopback/loopback_world.h"
#include "loopback_world_base.h"

namespace loopback_world_walk_test {

struct Sent {
  uint32_t to = 0;
  std::string name;
  std::vector<LoopbackArg> args;
};

class Out : public LoopbackWorldOut {
 public:
  void WorldEvent(uint32_t to, const std::string& event, const std::vector<LoopbackArg>& args, const char*) override {
    sent.push_back({to, event, args});
  }
  void WorldCommand(uint32_t to, const char* system, int command, const std::string&, const std::string&) override {
    sent.push_back({to, std::string(system) + "/" + std::to_string(command), {}});
  }
  void WorldMessage(uint32_t to, int message, const std::string&, const std::string&) override {
    sent.push_back({to, std::to_string(message), {}});
  }
  std::vector<Sent> sent;
};


// West of the yard's wall, on the meadow: the grid search from the yard
// does not reach it; the yard's waypoint 1 by its gate leads there.
constexpr float kFarX = 600.0f, kFarY = 2450.0f;

class WorldWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_base.Start("loopback_world_walk_test", &lines));
    world.reset(new LoopbackGameWorld(&out));
    world->SetPlayerLife(100000);
    ASSERT_TRUE(world->Start("scene\\sample\\sample.scn", 1, 1)) << All();
    role.dbid = 1001;
    role.name = "walker";
    role.level = 10;
    CGameUser* user = world->AddPlayer(role, kLoopbackSceneX, kLoopbackSceneY);
    ASSERT_NE(user, nullptr);
    player = static_cast<uint32_t>(user->GetObjectId());
  }
  void TearDown() override {
    if (getenv("WORLD_TEST_LOG"))
      for (const std::string& l : lines) fputs(l.c_str(), stdout);
    world.reset();
    ASSERT_TRUE(m_base.Stop());
  }
  std::string All() const {
    std::string s;
    for (const std::string& l : lines) s += l;
    return s;
  }
  bool Logged(const std::string& part) const { return All().find(part) != std::string::npos; }
  bool RunUntil(const std::function<bool()>& done, int ms) {
    for (int t = 0; t < ms; t += 50) {
      if (done()) return true;
      world->Update(50);
    }
    return done();
  }
  CGameUser* User() const { return world->FindPlayer(player); }
  std::vector<const Sent*> Legs(size_t from) const {
    std::vector<const Sent*> legs;
    for (size_t i = from; i < out.sent.size(); ++i)
      if (out.sent[i].name == "action_move_to" && out.sent[i].args[0].number == player) legs.push_back(&out.sent[i]);
    return legs;
  }

  Out out;
  std::unique_ptr<LoopbackGameWorld> world;
  LoopbackRole role;
  uint32_t player = 0;
  std::vector<std::string> lines;
  lbtest::SampleWorldBase m_base;
};

TEST_F(WorldWalkTest, AFarWalkGoesByTheWaypointsLegByLegAndThePlayerArrives) {
  // The server keeps the scene's waypoints with their routes.
  auto graph = g_mapPathNodeMgr.find(1);
  ASSERT_NE(graph, g_mapPathNodeMgr.end()) << All();
  ASSERT_NE(graph->second->GetNextNode(1, 3), nullptr) << "the server holds the route table";
  ASSERT_EQ(graph->second->GetNextNode(1, 3)->m_id, 2);
  // The grid search alone does not reach the point.
  EXPECT_FALSE(world->OnMove(player, kFarX, kFarY, 255));
  const size_t before = out.sent.size();
  lines.clear();
  world->OnAutoWalk(player, 1, kFarX, kFarY);
  EXPECT_TRUE(Logged("by waypoints 1 to 3")) << All();
  ASSERT_TRUE(RunUntil([&] { return Logged(" arrives at "); }, 120000)) << All();
  EXPECT_LT(User()->GetDistance2D(kFarX, kFarY), 60.0f);
  // Each leg went to every player (the walker's client walks it too): by
  // waypoints 1, 2, 10 and 3 round the hill to the point, with the walk's
  // own serial.
  const std::vector<const Sent*> legs = Legs(before);
  ASSERT_EQ(legs.size(), 5u) << All();
  const float expected[5][2] = {{2600, 2600}, {2600, 3500}, {1700, 3900}, {800, 4000}, {kFarX, kFarY}};
  for (size_t i = 0; i < legs.size(); ++i) {
    EXPECT_EQ(legs[i]->to, 0u) << i;
    EXPECT_FLOAT_EQ(legs[i]->args[3].v[0], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(legs[i]->args[4].v[0], expected[i][1]) << i;
    EXPECT_EQ(legs[i]->args[5].number, 255) << i;
  }
  EXPECT_EQ(User()->GetObjectAi()->GetCommandCount(), 0);
}

TEST_F(WorldWalkTest, BadLongWalksAreRefusedWithALineAndNothingWalks) {
  struct Case {
    const char* name;
    int32_t node;
    float x, y;
    std::function<void()> before;
    const char* line;
  };
  const Case cases[] = {
      {"no point", 1, NAN, kFarY, nullptr, "refused: not a point"},
      {"into the yard's wall", 1, 2400.0f, 2000.0f, nullptr, "refused: blocked"},
      {"outside the scene", 1, -5000.0f, -5000.0f, nullptr, "refused: blocked"},
      {"an unknown waypoint", 77, kFarX, kFarY, nullptr, "refused: no such waypoint"},
      {"no waypoint", 0, kFarX, kFarY, nullptr, "refused: no such waypoint"},
      {"a waypoint out of the grid search's reach", 9, kFarX, kFarY, nullptr, "refused: the waypoint is out of reach"},
      {"on an air route", 1, kFarX, kFarY, [&] { User()->m_airRouteId = 3; }, "refused: the player flies an air route"},
      {"a dead player", 1, kFarX, kFarY, [&] { User()->m_airRouteId = 0; User()->GetData().m_hp = 0; User()->Die(nullptr, 0); },
       "refused: the player is dead"},
  };
  for (const Case& c : cases) {
    if (c.before) c.before();
    lines.clear();
    const size_t before = out.sent.size();
    const EvVector3 at = User()->m_position;
    world->OnAutoWalk(player, c.node, c.x, c.y);
    EXPECT_TRUE(Logged(c.line)) << c.name << "\n" << All();
    EXPECT_EQ(User()->GetObjectAi()->GetCommandCount(), 0) << c.name;
    world->Update(500);
    EXPECT_TRUE(Legs(before).empty()) << c.name;
    EXPECT_EQ(User()->m_position.x, at.x) << c.name;
  }
}

TEST_F(WorldWalkTest, AWalkOfThePlayersOwnEndsTheLongWalk) {
  world->OnAutoWalk(player, 1, kFarX, kFarY);
  world->Update(1000);
  ASSERT_EQ(Legs(0).size(), 1u) << All();
  // A click of his own on the way: the long walk is left, his walk goes on.
  lines.clear();
  world->EndAutoWalk(player);
  const float x = User()->m_position.x, y = User()->m_position.y + 60.0f;
  ASSERT_TRUE(world->OnMove(player, x, y, 3)) << All();
  EXPECT_TRUE(Logged("leaves his long walk")) << All();
  EXPECT_EQ(User()->GetObjectAi()->GetCommandCount(), 0);
  const size_t before = out.sent.size();
  ASSERT_TRUE(RunUntil([&] { return User()->GetDistance2D(x, y) < 20.0f; }, 10000)) << All();
  world->Update(2000);
  EXPECT_TRUE(Legs(before).empty()) << "no leg of the long walk follows";
}

TEST_F(WorldWalkTest, EachLinkOfTheSampleWaypointsIsOneLegTheGridSearchWalks) {
  auto graph = g_mapPathNodeMgr.find(1);
  ASSERT_NE(graph, g_mapPathNodeMgr.end()) << All();
  EvPathNodeMgr* nodes = graph->second;
  CGameScene* scene = User()->GetScene();
  ASSERT_NE(scene, nullptr);
  int links = 0;
  for (const EvPathNode* a : nodes->GetSet()->m_nodes)
    for (const EvPathNode* b : nodes->GetSet()->m_nodes) {
      if (a == b) continue;
      EXPECT_NE(nodes->GetNextNode(a->m_id, b->m_id), nullptr) << a->m_id << " to " << b->m_id << ": no route";
      // A first hop that is the other waypoint itself is a link.
      if (nodes->GetNextNode(a->m_id, b->m_id) != b) continue;
      ++links;
      EXPECT_TRUE(world->IsWalkable(a->m_x * 20.0f + 10.0f, a->m_y * 20.0f + 10.0f)) << a->m_id;
      WalkPathPtr path = scene->FindPath(a->m_x, a->m_y, b->m_x, b->m_y, 60, 0, 1, 255);
      EXPECT_TRUE(path.Get() && path->m_points.size() >= 2) << a->m_id << " to " << b->m_id;
    }
  EXPECT_GE(links, 2 * 10);
}

}  // namespace loopback_world_walk_test
