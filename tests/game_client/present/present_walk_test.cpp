// Keyboard walking: the four keys, the eight directions relative to the
// camera, the walk targets and the stop on release.
#include <cmath>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "client_events.h"
#include "game_client.h"
#include "game_client/present/present_test_support.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/object_action.h"
#include "support/call_log.h"
#include "present/camera.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

using presenttest::PresentTest;

namespace {

class WalkTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    present.SetScene(&presentScene);
    // The camera at yaw 0: its right axis is +x, so ahead is +y.
    GetCamera()->m_pCamera = &client->GetCamera();
    GetCamera()->m_fRotateZ = 0.0f;
    GetCamera()->Apply();
    Clear();
  }
  // No key held and no walk remembered.
  void Clear() {
    present.Event_ReturnToSelChar();
    EvVector3 unused;
    present._GetWalkPos(unused);
  }
  // "+W" presses W, "-W" releases it.
  void Keys(const std::vector<const char*>& keys) {
    for (const char* k : keys) {
      if (k[0] == '+') present.OnKeyDown(static_cast<uint8_t>(k[1]));
      else present.OnKeyUp(static_cast<uint8_t>(k[1]));
    }
  }
};

struct KeyCase {
  std::vector<const char*> keys;
  int32_t direction;
};

const KeyCase kKeyCases[] = {
    {{}, -1},
    {{"+W"}, 0},
    {{"+A"}, 1},
    {{"+S"}, 2},
    {{"+D"}, 3},
    {{"+W", "+A"}, 4},
    {{"+A", "+S"}, 5},
    {{"+S", "+D"}, 6},
    {{"+D", "+W"}, 7},
    // Opposite keys never count together: the later one wins.
    {{"+W", "+S"}, 2},
    {{"+W", "+S", "-S"}, -1},
    {{"+W", "+A", "+D"}, 7},
    {{"+A", "+D", "+A"}, 1},
    {{"+W", "+A", "-W"}, 1},
    {{"+Q"}, -1},
    {{"+W", "-Q"}, 0},
};

TEST_F(WalkTest, TheHeldKeysGiveOneOfEightDirections) {
  for (const KeyCase& c : kKeyCases) {
    std::string trace;
    for (const char* k : c.keys) trace += std::string(k) + " ";
    SCOPED_TRACE(trace);
    Clear();
    Keys(c.keys);
    EXPECT_EQ(present._GetWalkDirection(), c.direction);
  }
}

struct TargetCase {
  std::vector<const char*> keys;
  float rightX, rightY;  // the camera's right axis
  float x, y;            // the target from (100, 100)
};

// With the right axis (1, 0, 0) the camera looks along +y: ahead is +y and
// left is -x; a diagonal goes half way along both (about 84.85 units).
const TargetCase kTargetCases[] = {
    {{"+W"}, 1, 0, 100, 220},     {{"+A"}, 1, 0, -20, 100},     {{"+S"}, 1, 0, 100, -20},
    {{"+D"}, 1, 0, 220, 100},     {{"+W", "+A"}, 1, 0, 40, 160}, {{"+A", "+S"}, 1, 0, 40, 40},
    {{"+S", "+D"}, 1, 0, 160, 40}, {{"+D", "+W"}, 1, 0, 160, 160},
    // Turned a quarter to the left, the camera looks along -x.
    {{"+W"}, 0, 1, -20, 100},     {{"+D"}, 0, 1, 100, 220},
};

TEST_F(WalkTest, TheWalkTargetLies120UnitsAwayRelativeToTheCamera) {
  NewUser(100, 100);
  for (const TargetCase& c : kTargetCases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    Clear();
    // The engine camera's right axis.
    GetCamera()->m_pCamera = &client->GetCamera();
    client->GetCamera().m_vRight = EvVector3(c.rightX, c.rightY, 0);
    Keys(c.keys);
    EvVector3 target(0, 0, 0);
    ASSERT_TRUE(present._GetWalkPos(target));
    EXPECT_NEAR(target.x, c.x, 1e-3);
    EXPECT_NEAR(target.y, c.y, 1e-3);
    if (c.keys.size() == 2) {
      EXPECT_NEAR(std::hypot(target.x - 100, target.y - 100), 120 / std::sqrt(2.0), 1e-3);
    }
  }
}

TEST_F(WalkTest, ABlockedTargetIsPulledBackTowardThePlayerIn20UnitSteps) {
  // The sloped block's walk tiles are 20 units square from the origin; the
  // player walks north from (2560, 2560 + fromY), the first row of tile 128.
  // Rows up to lastRow may be walked on, every tile beyond is an obstacle.
  struct Case {
    const char* what;
    int lastRow;
    float fromY;
    bool found;
    float y;  // the target, north of 2560
    const char* log;
  } cases[] = {
      {"open ground", 255, 0, true, 120, nullptr},
      // 2680 lies in row 134, 2660 in row 133.
      {"one step back", 133, 0, true, 100, nullptr},
      // From 2650 (row 132): 2770 ... 2670 lie in rows 138 ... 133.
      {"six steps back reach the player", 132, 90, true, 90, nullptr},
      // Six steps back from 2680 end on the player's own tile.
      {"nothing walkable", -1, 0, false, 0, "WARN can not get walk pos: 128 128"},
  };
  CPresentScene* ground = Sloped();
  present.SetScene(ground);
  CGameUser* user = NewUser(2560, 2560);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t ty = 0; ty < 256; ++ty)
      for (int32_t tx = 0; tx < 256; ++tx) {
        uint8_t* attr = ground->FindTileAttr(tx, ty);
        ASSERT_NE(attr, nullptr);
        *attr = ty <= c.lastRow ? 0 : tsl::ATTR_OBSTACLE;
      }
    Clear();
    user->m_position.y = 2560 + c.fromY;
    lines.clear();
    Keys({"+W"});
    EvVector3 target(0, 0, 0);
    EXPECT_EQ(present._GetWalkPos(target), c.found);
    if (c.found) {
      EXPECT_NEAR(target.y, 2560 + c.y, 1e-3);
    }
    // Without a walkable point the pulled-back target's tile is logged.
    EXPECT_EQ(Count("WARN can not get walk pos"), c.found ? 0 : 1) << All();
    if (c.log) {
      EXPECT_EQ(Count(c.log), 1) << All();
    }
  }
}

TEST_F(WalkTest, WithoutAPlayerOrWithoutASceneNoWalkIsIssued) {
  Keys({"+W"});
  EvVector3 target;
  EXPECT_FALSE(present._GetWalkPos(target));
  NewUser(0, 0);
  present.SetScene(nullptr);
  lines.clear();
  EXPECT_FALSE(present._GetWalkPos(target));
  EXPECT_EQ(Count("WARN can not get walk pos: 0 0"), 1) << All();
}

TEST_F(WalkTest, ARunningWalkGoesOnUntilThePlayerIsWithin40UnitsOfItsTarget) {
  CGameUser* user = NewUser(0, 0);
  Keys({"+W"});
  EvVector3 target;
  ASSERT_TRUE(present._GetWalkPos(target));
  user->GetObjectAction()->SetMoveTo(target.x, target.y, 0);
  ASSERT_EQ(user->GetObjectAction()->GetActionType(), ACT_MoveTo);
  EXPECT_FALSE(present._GetWalkPos(target));  // still 120 away
  user->m_position.y = 80.5f;  // 39.5 away: the next walk goes out
  ASSERT_TRUE(present._GetWalkPos(target));
  EXPECT_NEAR(target.y, 200.5f, 1e-3);
}

TEST_F(WalkTest, TickAsksTheUserOperationToWalkWhileAKeyIsHeld) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  CGameUser* user = NewUser(100, 100);
  Keys({"+S"});
  present.Tick(16);
  ASSERT_EQ(user->GetObjectAction()->GetActionType(), ACT_MoveTo);
  const CActionMoveTo* move = static_cast<const CActionMoveTo*>(user->GetObjectAction()->GetAction());
  EXPECT_FLOAT_EQ(move->m_targetX, 100.0f);
  EXPECT_FLOAT_EQ(move->m_targetY, -20.0f);
}

TEST_F(WalkTest, ReleasingAnyWalkKeyStopsAMoveToAndItsWalkPose) {
  CGameUser* user = NewUser(0, 0);
  CPresentCreature* mine = Enter(user);
  ASSERT_NE(mine, nullptr);
  // The body plays its walking pose, as it does while a move-to lasts.
  for (char key : {'W', 'A', 'S', 'D'}) {
    SCOPED_TRACE(key);
    user->GetObjectAction()->SetMoveTo(50, 50, 0);
    ASSERT_EQ(user->GetObjectAction()->GetActionType(), ACT_MoveTo);
    mine->PlayPose("walk", 1, 1.0f, true);
    ASSERT_TRUE(mine->IsCurPose("walk"));
    present.OnKeyUp(static_cast<uint8_t>(key));
    EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_Clear);
    EXPECT_FALSE(mine->IsCurPose("walk"));
  }
  // Another key leaves the walk and its pose alone.
  user->GetObjectAction()->SetMoveTo(50, 50, 0);
  mine->PlayPose("walk", 1, 1.0f, true);
  present.OnKeyUp('Q');
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_MoveTo);
  EXPECT_TRUE(mine->IsCurPose("walk"));
}

TEST_F(WalkTest, ReturningToTheSelectionReleasesTheKeys) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  Keys({"+W", "+D"});
  ASSERT_EQ(present._GetWalkDirection(), 7);
  GetEventBroadcast()->BroadcastEvent0(&g_evReturnToSelChar);
  EXPECT_EQ(present._GetWalkDirection(), -1);
}

}  // namespace
