// The present system's start-up and shut-down, its frame, and the creatures
// it keeps for the shown scene.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/math/ev_camera.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present_internal.h"
#include "game_client/present/present_test_support.h"
#include "game_client/present/present_creature_test_support.h"
#include "game_client/present/present_scene_test_support.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/game_world.h"
#include "present/present_tables.h"
#include "support/call_log.h"
#include "support/graph/call_log_graph_device.h"
#include "present/camera.h"
#include "present/user_operation.h"
#include "present/scene_minimap.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"
#include "present_parts_reset.h"

using presenttest::PresentTest;

namespace {

// The numbers, the minimap, the camera, the cache, the user operation and the
// present events are watched through their state.

// One failing start-up step: what breaks it and the expression logged.
struct InitFailure {
  const char* what;
  void (*arrange)();
  const char* expression;
  bool ridesCleared;
};

const InitFailure kInitFailures[] = {
    {"hair table missing", [] { std::remove("local/common/creature/new_role_hair.csv"); }, "nLoadResourceFlag", false},
    {"numbers' glyph table missing", [] { std::remove("local/chs/_client/number.csv"); }, "nDynamicNumberInitFlag", true},
    {"camera fails", [] { CCamera::s_bFailInit = true; }, "nCameraInitFlag", true},
    {"cache fails", [] { CPresentCache::s_bFailInit = true; }, "nCacheInitFlag", true},
    {"user operation fails", [] { CUserOperation::s_bFailInit = true; }, "nUserOperationInitFlag", true},
    {"present events fail", [] { CPresentEvent::s_bFailInit = true; }, "nPresentEventInitFlag", true},
};

const char kOneRide[] = "model,ride_pose_wait,ride_pose_walk,ride_pose_waiting,speed\nhorse,w,k,g,1.5\n";

TEST_F(PresentTest, AFailedStartUpStepIsLoggedAndUndoesExactlyWhatWasMadeBeforeIt) {
  for (const InitFailure& c : kInitFailures) {
    SCOPED_TRACE(c.what);
    clienttest::Put("local/common/creature/new_role_hair.csv", "party,sex,hair,hairSkin,hairName,hairSkinCreate\n");
    clienttest::Put("local/common/creature/ride.csv", kOneRide);
    ASSERT_TRUE(GetPresentTables()._LoadResource());
    ASSERT_EQ(GetPresentTables().GetRideCount(), 1u);
    ResetPresentParts();
    CallLog().clear();
    lines.clear();
    CPresent fresh;
    const std::string numbers = clienttest::Read(EV_CLIENT_DIR "/local/chs/_client/number.csv");
    clienttest::Put("local/chs/_client/number.csv", numbers);
    // The client's own start made the numbers: they start this case unmade.
    GetDynamicNumber()->Clear();
    c.arrange();
    EXPECT_EQ(fresh.Init(nullptr, nullptr), 0);
    // The numbers were made and undone, or never made: nothing of them stays.
    EXPECT_FALSE(GetDynamicNumber()->IsReady());
    EXPECT_TRUE(GetDynamicNumber()->GetAtlas().empty());
    EXPECT_TRUE(LoggedError(c.expression, "CPresent::Init")) << All();
    EXPECT_EQ(fresh.m_pSceneMinimap, nullptr);
    EXPECT_NE(GetPresentEvent()->m_pPresent, &fresh) << "the present events do not keep the failed system";
    EXPECT_NE(GetUserOperation()->m_pPresent, &fresh) << "the user operation does not keep the failed system";
    EXPECT_NE(GetCamera()->m_pPresent, &fresh) << "the camera does not keep the failed system";
    EXPECT_EQ(fresh.m_dwHitTestTimer, 0u);
    EXPECT_EQ(fresh.m_dwDragMouseTimer, 0u);
    EXPECT_EQ(GetPresentTables().GetRideCount(), c.ridesCleared ? 0u : 1u);
  }
}

TEST_F(PresentTest, AStartUpInitialisesTheHelpersInOrderGivesTheMinimapItsMaskAndStartsBothTimers) {
  CallLog().clear();
  ASSERT_EQ(present.Init(&client->GetUserSettings(), &client->GetSpecialSettings()), 1) << All();
  ASSERT_NE(present.m_pSceneMinimap, nullptr);
  EXPECT_EQ(present.m_pSceneMinimap->GetMaskName(), "minimap/minimapmask.tga");
  // The numbers hold the glyph table and follow the client's camera.
  EXPECT_TRUE(GetDynamicNumber()->IsReady());
  EXPECT_EQ(GetDynamicNumber()->GetAtlas().count("7"), 1u);
  EXPECT_EQ(GetPresentEvent()->m_pPresent, &present);
  EXPECT_EQ(GetUserOperation()->m_pPresent, &present);
  EXPECT_EQ(GetCamera()->m_pPresent, &present);
  EXPECT_EQ(GetCamera()->m_pCamera, &client->GetCamera());
  EXPECT_NE(present.m_dwHitTestTimer, 0u);
  EXPECT_NE(present.m_dwDragMouseTimer, 0u);
  EXPECT_NE(present.m_dwHitTestTimer, present.m_dwDragMouseTimer);
  // The actor engine knows each folder once, however often the client starts.
  EvEngineActor* actors = EvEngineActor_Get();
  ASSERT_NE(actors, nullptr);
  int actorFolders = 0;
  for (const std::string& path : actors->GetSearchPaths(EV_DATA_ACTOR)) actorFolders += path == "model\\actor\\";
  EXPECT_EQ(actorFolders, 1);
}

TEST_F(PresentTest, ShutDownReleasesTheHelpersTheMinimapTheCreaturesAndTheRideTable) {
  clienttest::Put("local/common/creature/ride.csv", kOneRide);
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  ASSERT_EQ(GetPresentTables().GetRideCount(), 1u);
  present.SetScene(&presentScene);
  CGameCreature* npc = NewCreature(10, 10);
  CPresentCreature* creature = Enter(npc);
  ASSERT_NE(creature, nullptr);
  CallLog().clear();
  Released().clear();
  ASSERT_EQ(GetPresentEvent()->m_pPresent, &present);
  SActionCache cached;
  cached.eType = action_cache_move;
  ASSERT_EQ(GetUserOperation()->PushAction(cached), 1);
  EXPECT_EQ(present.Shutdown(), 1);
  EXPECT_FALSE(GetDynamicNumber()->IsReady());
  EXPECT_TRUE(GetDynamicNumber()->GetAtlas().empty());
  EXPECT_EQ(GetPresentEvent()->m_pPresent, nullptr);
  EXPECT_EQ(GetUserOperation()->m_pPresent, nullptr);
  EXPECT_TRUE(GetUserOperation()->GetActionCache().empty());
  EXPECT_EQ(GetCamera()->m_pPresent, nullptr);
  EXPECT_EQ(GetCamera()->m_pCamera, nullptr);
  EXPECT_TRUE(GetPresentCache()->GetObjects().empty());
  // The creature was shut down: it let its model go.
  EXPECT_EQ(Released(), std::vector<const CPresentCreature*>{creature});
  EXPECT_TRUE(present.m_mapPresentCre.empty());
  EXPECT_EQ(present.m_pSceneMinimap, nullptr);
  EXPECT_EQ(present.m_dwHitTestTimer, 0u);
  EXPECT_EQ(GetPresentTables().GetRideCount(), 0u);
}

TEST_F(PresentTest, TheClassRecordCPresentMakesAPresentSystem) {
  EvClassType* type = EvClassType::FindByName("CPresent");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetClassTypeID(), 0);
  ev_base::EvObject* made = type->CreateInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&CPresent::ms_classType));
  EXPECT_EQ(static_cast<CPresent*>(made)->m_nShadowLevel, 1);
  delete made;
}

TEST_F(PresentTest, TheActorEnginesGroundProviderAsksTheShownSceneAndAnswersFalseWithoutOne) {
  EvEngineActor* actors = EvEngineActor_Get();
  ASSERT_NE(actors, nullptr);
  ASSERT_NE(actors->m_pfnGroundHook, nullptr);
  // Half extents, then the centre: the square 90..110 of the sloped block.
  float area[6] = {10, 10, 10, 100, 100, 0}, positions[3 * 40];
  uint16_t indices[60];
  int vertices = 40, count = 60;
  EXPECT_FALSE(actors->m_pfnGroundHook(area, positions, &vertices, indices, &count, 1.0f));
  CPresentScene* sloped = presenttest::MakeSlopedScene();
  GetPresent()->SetScene(sloped);
  EXPECT_TRUE(actors->m_pfnGroundHook(area, positions, &vertices, indices, &count, 1.0f));
  // Whole quads of four corners and six indices, raised by the 1 passed.
  ASSERT_GT(vertices, 0);
  EXPECT_EQ(vertices % 4, 0);
  EXPECT_EQ(count, vertices / 4 * 6);
  for (int i = 0; i < vertices; ++i)
    EXPECT_NEAR(positions[3 * i + 2], 0.2f * positions[3 * i] + 1.0f, 1e-3f) << i;
  GetPresent()->SetScene(nullptr);
  sloped->Close();
  delete sloped;
}

// ---- frame ----

TEST_F(PresentTest, TickRunsCameraSceneCreaturesNumbersOperationAndMinimapInOrder) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  // The sloped block: the ground under (30, 40) stands at 0.2 x 30.
  present.SetScene(Sloped());
  CGameUser* user = NewUser(30, 40);
  CPresentCreature* mine = Enter(user);
  ASSERT_NE(mine, nullptr);
  // The scene's tick sets the per-frame model-load limit again.
  const int limit = TslObjModel::GetLoadLimit();
  TslObjModel::SetLoadLimit(-7);
  // A move the player could not start waits in the user operation; its
  // tick replays it now that the player is idle.
  SActionCache move;
  move.eType = action_cache_move;
  move.fX = 60.0f;
  move.fY = 40.0f;
  ASSERT_EQ(GetUserOperation()->PushAction(move), 1);
  // The camera looks at the origin: it moves a fifth of the way to the
  // player's ground point (30, 40, 6).
  GetCamera()->m_vTarget = EvVector3(0.0f, 0.0f, 0.0f);
  // A rising message to see the numbers move with the frame.
  FloatMessage rising;
  rising.category = FIF_TARGET_DAMAGE;
  rising.text = "12";
  rising.position = EvVector3(0.0f, 0.0f, 50.0f);
  GetDynamicNumber()->AddMessage(rising);
  presenttest::CTestAmbientSound ambient;
  Sloped()->SetAmbientSound(&ambient);
  CallLog().clear();
  EXPECT_EQ(present.Tick(16), 1);
  Sloped()->SetAmbientSound(nullptr);
  ASSERT_EQ(GetDynamicNumber()->GetNodeCount(), 1);
  EXPECT_NEAR(GetDynamicNumber()->GetNode(0)->remaining, 2.0f - 0.016f, 1e-5f);
  EXPECT_NEAR(GetDynamicNumber()->GetNode(0)->msg.position.z, 50.0f + 20.0f * 0.016f, 1e-4f);
  EXPECT_NEAR(GetCamera()->m_vTarget.x, 6.0f, 1e-4f);
  EXPECT_NEAR(GetCamera()->m_vTarget.y, 8.0f, 1e-4f);
  EXPECT_NEAR(GetCamera()->m_vTarget.z, 1.2f, 1e-4f);
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_MoveTo);
  EXPECT_TRUE(GetUserOperation()->GetActionCache().empty());
  EXPECT_NE(TslObjModel::GetLoadLimit(), -7);
  TslObjModel::SetLoadLimit(limit);
  // The creature's tick placed its body where the player stands.
  EXPECT_FLOAT_EQ(mine->m_vPos.x, 30.0f);
  EXPECT_FLOAT_EQ(mine->m_vPos.y, 40.0f);
  // The scene's ambient sound was ticked once and heard from the camera's
  // focus point.
  EXPECT_EQ(ambient.ticks, std::vector<uint32_t>{16});
  EXPECT_EQ(ambient.listenerMoves, 1);
  EXPECT_FLOAT_EQ(ambient.listener.x, 30.0f);
  EXPECT_FLOAT_EQ(ambient.listener.y, 40.0f);
  EXPECT_FLOAT_EQ(ambient.listener.z, 6.0f);
  // The minimap's tick made the player's arrows.
  ASSERT_NE(present.m_pSceneMinimap, nullptr);
  EXPECT_EQ(present.m_pSceneMinimap->GetMarks().size(), 2u);
  // The view centre follows the player on the ground plane.
  EXPECT_FLOAT_EQ(Sloped()->GetViewerPosition().x, 30.0f);
  EXPECT_FLOAT_EQ(Sloped()->GetViewerPosition().y, 40.0f);
  EXPECT_FLOAT_EQ(Sloped()->GetViewerPosition().z, 0.0f);
}

TEST_F(PresentTest, TheCameraFollowsTheGroundOrTheFlightHeightAndStaysWhereThereIsNoGround) {
  // The sloped block covers x, y >= 0: its ground under x stands at 0.2 x.
  struct Case {
    const char* what;
    float x, y;
    uint16_t route;
    uint16_t flight;  // the flight value: a flight, whatever its route id
    bool ticked;
    float z;  // the height the camera looks at
  } cases[] = {
      {"on the ground", 30, 40, 0, 0, true, 6.0f},
      {"in flight", 30, 40, 3, 1, true, 12.0f},
      {"in flight without a route", 30, 40, 0, 1, true, 12.0f},
      {"a route id left from a flight", 30, 40, 3, 0, true, 6.0f},
      {"no ground", -300, -300, 0, 0, false, 0.0f},
  };
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  present.SetScene(Sloped());
  CGameUser* user = NewUser(30, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    user->m_position = EvVector3(c.x, c.y, 12.0f);
    user->m_airRouteId = c.route;
    user->m_airValue = c.flight;
    // Far away, the camera's target jumps straight to the focus.
    const EvVector3 away(5000.0f, 5000.0f, 0.0f);
    GetCamera()->m_vTarget = away;
    present.Tick(5);
    const EvVector3 expected = c.ticked ? EvVector3(c.x, c.y, c.z) : away;
    EXPECT_FLOAT_EQ(GetCamera()->m_vTarget.x, expected.x);
    EXPECT_FLOAT_EQ(GetCamera()->m_vTarget.y, expected.y);
    EXPECT_FLOAT_EQ(GetCamera()->m_vTarget.z, expected.z);
  }
  user->m_airRouteId = 0;
  user->m_airValue = 0;
}

TEST_F(PresentTest, WhileFacingTheCameraTheTickTurnsThePlayerAlongTheViewDirection) {
  client->GetCamera().LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  present.SetScene(&presentScene);
  CGameUser* user = NewUser(10, 10);
  for (bool face : {false, true}) {
    SCOPED_TRACE(face);
    user->m_direction = EvVector3(1, 0, 0);
    present.m_bFaceCamera = face ? 1 : 0;
    present.Tick(16);
    EXPECT_NEAR(user->m_direction.x, face ? 0.0f : 1.0f, 1e-4);
    EXPECT_NEAR(user->m_direction.y, face ? 1.0f : 0.0f, 1e-4);
  }
}

TEST_F(PresentTest, TickWithoutSceneOrWithoutPlayerChangesNothing) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  for (bool withScene : {false, true}) {
    SCOPED_TRACE(withScene ? "scene, no player" : "player, no scene");
    present.SetScene(withScene ? &presentScene : nullptr);
    if (withScene) SetUser(nullptr);
    else NewUser(1, 1);
    presenttest::CTestAmbientSound ambient;
    presentScene.SetAmbientSound(&ambient);
    EXPECT_EQ(present.Tick(16), 1);
    presentScene.SetAmbientSound(nullptr);
    EXPECT_TRUE(ambient.ticks.empty());
    EXPECT_EQ(ambient.listenerMoves, 0);
  }
}

// A device whose camera looks from (0, -100, 0) along +y.
struct CameraDevice {
  CameraDevice() {
    camera.LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
    device.SetCamera(&camera);
  }
  ev_base::EvCamera camera;
  CCallLogGraphDevice device;
};

TEST_F(PresentTest, RenderDrawsBothScenePassesTheHudsFarthestFirstTheNumbersAndTheMarkers) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  present.SetScene(&presentScene);
  NewUser(0, 0);
  CPresentCreature* nearCre = Enter(NewCreature(0, 10));
  CPresentCreature* farCre = Enter(NewCreature(0, 300));
  ASSERT_TRUE(nearCre && farCre);
  delete nearCre->m_pHud;  // the HUD of its kind gives way to the test's
  nearCre->m_pHud = new presenttest::CCallHud(1);
  delete farCre->m_pHud;  // the HUD of its kind gives way to the test's
  farCre->m_pHud = new presenttest::CCallHud(2);
  // A tick places the bodies where their creatures stand.
  present.Tick(16);
  CameraDevice view;
  presentScene.SetDraw(false);
  CallLog().clear();
  present.Render(&view.device);
  const std::vector<std::string> expected = {"EvUiDesktop::Draw begin", "CHud::Render 2 3", "CHud::Render 1 3",
                                             "EvUiDesktop::Draw end"};
  EXPECT_EQ(CallsOf({"EvUiDesktop::", "CHud::"}), expected);
  // Each HUD stands on top of its creature's body; the HUDs face the camera.
  const EvVector3 top = farCre->GetBodyPos(1.0f, true);
  EXPECT_FLOAT_EQ(farCre->m_pHud->m_afPos[0], top.x);
  EXPECT_FLOAT_EQ(farCre->m_pHud->m_afPos[1], 300.0f);
  EXPECT_FLOAT_EQ(farCre->m_pHud->m_afPos[2], top.z);
  EvVector3 right, down;
  GetPresentHudAxes(right, down);
  EXPECT_FLOAT_EQ(right.x, view.camera.m_vRight.x);
  EXPECT_FLOAT_EQ(down.z, -view.camera.m_vUp.z);
  EXPECT_TRUE(present.GetScene()->IsDraw());
}

TEST_F(PresentTest, RenderWithoutDeviceIsLoggedAndWithoutSceneOrPlayerDrawsNothing) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  present.Render(nullptr);
  EXPECT_TRUE(LoggedError("pDevice", "CPresent::Render")) << All();
  CameraDevice view;
  for (bool withScene : {false, true}) {
    present.SetScene(withScene ? &presentScene : nullptr);
    if (!withScene) NewUser(0, 0);
    else SetUser(nullptr);
    presentScene.SetDraw(false);
    const uint32_t periodic = TslSceneGraph::GetPeriodicCallCount();
    for (int frame = 0; frame < 7; ++frame) present.Render(&view.device);
    EXPECT_FALSE(presentScene.IsDraw());
    EXPECT_EQ(TslSceneGraph::GetPeriodicCallCount(), periodic);
  }
}

TEST_F(PresentTest, TheSceneLibrarysPeriodicCallFallsOnEverySeventhDrawnFrame) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  present.SetScene(&presentScene);
  NewUser(0, 0);
  CameraDevice view;
  auto drawCalls = [&] {
    const uint32_t calls = TslSceneGraph::GetPeriodicCallCount();
    present.Render(&view.device);
    return TslSceneGraph::GetPeriodicCallCount() != calls;
  };
  // The counter is the process's: wait for one call, after which it starts
  // over as it does at program start.
  int first = 0;
  for (int frame = 1; frame <= 7 && !first; ++frame)
    if (drawCalls()) first = frame;
  ASSERT_NE(first, 0);
  std::vector<int> frames;
  for (int frame = 1; frame <= 21; ++frame)
    if (drawCalls()) frames.push_back(frame);
  EXPECT_EQ(frames, (std::vector<int>{7, 14, 21}));
  // Frames that draw no scene do not count.
  for (int frame = 1; frame <= 3; ++frame) drawCalls();
  SetUser(nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(drawCalls());
  NewUser(0, 0);
  int next = 0;
  for (int frame = 1; frame <= 7 && !next; ++frame)
    if (drawCalls()) next = frame;
  EXPECT_EQ(next, 4);
}

// ---- creatures ----

TEST_F(PresentTest, AnEnteringPlayerGetsAPresentUserAndAnyOtherCreatureAPresentNpc) {
  present.SetScene(&presentScene);
  CGameUser* user = NewUser(1, 1);
  CGameCreature* npc = NewCreature(2, 2);
  CPresentCreature* mine = Enter(user);
  CPresentCreature* theirs = Enter(npc);
  ASSERT_TRUE(mine && theirs);
  EXPECT_EQ(mine->m_nPresentType, 1);
  EXPECT_EQ(theirs->m_nPresentType, 2);
  EXPECT_EQ(mine->m_pGameCre, user);
  EXPECT_EQ(theirs->m_pScene, &presentScene);
  EXPECT_EQ(present.m_mapPresentCre.size(), 2u);
}

TEST_F(PresentTest, ACreatureEnteringTwiceIsReplacedAndTheFirstPresentCreatureIsShutDownAndDeleted) {
  present.SetScene(&presentScene);
  CGameCreature* npc = NewCreature(2, 2);
  CPresentCreature* first = Enter(npc);
  ASSERT_NE(first, nullptr);
  Released().clear();
  CPresentCreature* second = Enter(npc);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(present.m_mapPresentCre.size(), 1u);
  EXPECT_TRUE(second->IsActive());
  // The first one was shut down (it let its model go) exactly once.
  EXPECT_EQ(std::count(Released().begin(), Released().end(), first), 1);
}

TEST_F(PresentTest, TheSceneEventsReachThePresentSystemThroughTheBroadcast) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  present.SetScene(&presentScene);
  CGameCreature* npc = NewCreature(2, 2);
  const uint32_t id = static_cast<uint32_t>(npc->GetObjectId());
  GetEventBroadcast()->BroadcastEvent2(&g_evCreEnterScene, EvArg('p', npc), EvArg('p', scene));
  ASSERT_NE(present.FindPresentCreature(id), nullptr);
  GetEventBroadcast()->BroadcastEvent2(&g_evCreLeaveScene, EvArg('p', npc), EvArg('p', scene));
  EXPECT_EQ(present.FindPresentCreature(id)->m_bActive, 0);
}

TEST_F(PresentTest, AnEntryThatCannotBeMadeIsLoggedAndLeavesTheMapUnchanged) {
  struct Case {
    const char* what;
    bool creature;
    bool scene;
    bool presentScene;
    bool failInit;
    const char* expression;
  } cases[] = {
      {"no creature", false, true, true, false, "pGameCre"},
      {"no scene", true, false, true, false, "pScene"},
      {"no present scene", true, true, false, false, "m_pScene"},
      {"creature init fails", true, true, true, true, "nPresentCreInitFlag"},
  };
  CGameCreature* npc = NewCreature(2, 2);
  // A model row whose actor does not exist makes the present creature's Init fail.
  SModel missing;
  missing.id = 2;
  missing.visible = 1.0f;
  missing.act = "no_such_body";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    present.SetScene(c.presentScene ? &presentScene : nullptr);
    npc->m_pModel = c.failInit ? &missing : &row;
    lines.clear();
    present.Event_CreatureEnterScene(c.creature ? npc : nullptr, c.scene ? scene : nullptr);
    EXPECT_TRUE(present.m_mapPresentCre.empty());
    EXPECT_TRUE(LoggedError(c.expression, "CPresent::Event_CreatureEnterScene")) << All();
  }
  npc->m_pModel = &row;
}

TEST_F(PresentTest, ALeavingCreatureFadesOutInTheMapAndTickDeletesItOnceFinished) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  present.SetScene(&presentScene);
  NewUser(0, 0);
  CGameCreature* npc = NewCreature(2, 2);
  CPresentCreature* creature = Enter(npc);
  ASSERT_NE(creature, nullptr);
  ASSERT_NE(creature->m_pHud, nullptr);
  EXPECT_TRUE(creature->m_pHud->IsVisible());
  // The mouse-over and target marks it carries, and one effect of its own.
  presenttest::PutEffectActor("m/", "eff_point");
  presenttest::PutEffectActor("m/", "eff_pitch");
  presenttest::PutEffectActor("m/", "eff_own");
  for (const char* effect : {"eff_point", "eff_pitch", "eff_own"})
    ASSERT_NE(creature->AddEffect(effect, 1, nullptr, 0, false, nullptr, 1.0f), 0) << effect << All();
  // It has faded in on its 30 ms graph timer.
  for (int step = 0; step < 70 && creature->m_fAlpha < 1.0f; ++step)
    creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, CPresentCreature::GRAPH_TIMER_MS);
  ASSERT_EQ(creature->m_fAlpha, 1.0f);
  present.m_pMouseOnCre = creature;
  const uint32_t id = static_cast<uint32_t>(npc->GetObjectId());
  present_detail::g_dwTargetMark = id;
  present.Event_CreatureLeaveScene(npc, scene);
  EXPECT_EQ(creature->m_mapEffect.count("eff_point"), 0u);
  EXPECT_EQ(creature->m_mapEffect.count("eff_pitch"), 0u);
  EXPECT_EQ(creature->m_mapEffect.count("eff_own"), 1u);
  EXPECT_FALSE(creature->IsActive());
  EXPECT_EQ(creature->m_pGameCre, nullptr);
  EXPECT_EQ(present.m_pMouseOnCre, nullptr);
  EXPECT_EQ(present_detail::g_dwTargetMark, 0u);
  EXPECT_FALSE(creature->m_pHud->IsVisible());
  // Still in the map, fading; a second leave changes nothing.
  EXPECT_EQ(present.FindPresentCreature(id), creature);
  EXPECT_FALSE(creature->IsFinished());
  present.Event_CreatureLeaveScene(npc, scene);
  EXPECT_EQ(creature->m_mapEffect.count("eff_own"), 1u);
  // Ticks go on until its 30 ms fade has finished; then it is gone.
  present.Tick(30);
  EXPECT_EQ(present.FindPresentCreature(id), creature) << "one tick does not finish the fade";
  EXPECT_TRUE(TickUntilGone(id));
}

TEST_F(PresentTest, LeavingTheMapDropsEveryCreatureAtOnceEvenWhileFading) {
  present.SetScene(&presentScene);
  CGameCreature* a = NewCreature(2, 2);
  CGameCreature* b = NewCreature(3, 3);
  Enter(a);
  Enter(b);
  present.Event_CreatureLeaveScene(a, scene);
  const CPresentCreature* fading = present.FindPresentCreature(static_cast<uint32_t>(a->GetObjectId()));
  const CPresentCreature* shown = present.FindPresentCreature(static_cast<uint32_t>(b->GetObjectId()));
  ASSERT_TRUE(fading && shown);
  Released().clear();
  EXPECT_EQ(present.SetScene(nullptr), 1);
  EXPECT_TRUE(present.m_mapPresentCre.empty());
  // Both were shut down: each let its model go.
  EXPECT_EQ(std::count(Released().begin(), Released().end(), fading), 1);
  EXPECT_EQ(std::count(Released().begin(), Released().end(), shown), 1);
  EXPECT_EQ(present.GetScene(), nullptr);
}

TEST_F(PresentTest, LeavingTheMapWhileTheCreatureUnderTheMouseLostItsGameCreatureFailsAndChangesNothing) {
  present.SetScene(&presentScene);
  CPresentCreature* creature = Enter(NewCreature(2, 2));
  ASSERT_NE(creature, nullptr);
  creature->m_pGameCre = nullptr;
  present.m_pMouseOnCre = creature;
  EXPECT_EQ(present.SetScene(nullptr), 0);
  EXPECT_TRUE(LoggedError("pGameCre", "CPresent::SetScene")) << All();
  EXPECT_EQ(present.GetScene(), &presentScene);
  EXPECT_EQ(present.m_mapPresentCre.size(), 1u);
  present.m_pMouseOnCre = nullptr;
}

TEST_F(PresentTest, ANewSceneIsDrawnAndGetsTheViewDistance) {
  client->GetSettings().SetInt("Graph", "ViewDistance", 3, true);
  // Distances of the scene's own, and both distance switches off.
  presentScene.SetViewDistances(1, 2, 3, 4, 5, 6, 7);
  presentScene.m_bFogOverride = 0;
  presentScene.m_bDetailLevels = 0;
  ASSERT_FALSE(presentScene.IsDraw());
  EXPECT_EQ(present.SetScene(&presentScene), 1);
  EXPECT_TRUE(presentScene.IsDraw());
  EXPECT_EQ(present.m_nViewDistance, 3);
  // Without a scene system level 3 has the tables' values for a level
  // outside them.
  EXPECT_FLOAT_EQ(presentScene.m_fFogOverrideStart, 400.0f);
  EXPECT_FLOAT_EQ(presentScene.m_fFogOverrideEnd, 4000.0f);
  EXPECT_FLOAT_EQ(presentScene.m_fFadeStart, 3500.0f);
  EXPECT_FLOAT_EQ(presentScene.m_fViewDistance, 4000.0f);
  EXPECT_EQ(presentScene.m_detailThreshold[0], 900);
  EXPECT_EQ(presentScene.m_detailThreshold[1], 4900);
  EXPECT_EQ(presentScene.m_detailThreshold[2], 14400);
  EXPECT_EQ(presentScene.m_bFogOverride, 1);
  EXPECT_EQ(presentScene.m_bDetailLevels, 1);
}

TEST_F(PresentTest, FindingACreatureByIdGivesNullForIdZeroAndAssertsOnANullEntry) {
  present.SetScene(&presentScene);
  CGameCreature* npc = NewCreature(2, 2);
  CPresentCreature* creature = Enter(npc);
  EXPECT_EQ(present.FindPresentCreature(static_cast<uint32_t>(npc->GetObjectId())), creature);
  EXPECT_EQ(present.FindPresentCreature(0), nullptr);
  EXPECT_EQ(present.FindPresentCreature(987654), nullptr);
  present.m_mapPresentCre[4242] = nullptr;
  try {
    present.FindPresentCreature(4242);
    ADD_FAILURE() << "no assertion";
  } catch (const char* text) {
    EXPECT_NE(std::strstr(text, "Assert: pRetPresentCre"), nullptr) << text;
  }
  present.m_mapPresentCre.erase(4242);
}

// ---- drawing the creatures ----

TEST_F(PresentTest, APointIsInFrontOfTheCameraWhenItLiesAlongTheCentreRay) {
  client->GetCamera().LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  struct Case {
    EvVector3 point;
    bool front;
  } cases[] = {{EvVector3(0, 0, 0), true}, {EvVector3(50, -99, 0), true}, {EvVector3(0, -101, 0), false},
               {EvVector3(0, -200, 30), false}, {EvVector3(500, -100, 0), false}};
  for (const Case& c : cases)
    EXPECT_EQ(present.IsInFrontOfCamera(c.point), c.front) << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST_F(PresentTest, CollectingPutsTheCreaturesInFrontOfTheCameraInTheDrawListWithThePlayerAsFocus) {
  client->GetCamera().LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  present.SetScene(&presentScene);
  CGameUser* user = NewUser(0, 0);
  CGameCreature* ahead = NewCreature(0, 50);
  CGameCreature* behind = NewCreature(0, -150);
  CPresentCreature* mine = Enter(user);
  CPresentCreature* front = Enter(ahead);
  CPresentCreature* back = Enter(behind);
  ASSERT_TRUE(mine && front && back);
  // A tick places each body where its creature stands.
  present.Tick(16);
  EXPECT_FLOAT_EQ(back->m_vPos.y, -150.0f);
  presentScene.ClearFrameLists();
  present.CollectDrawCreatures();
  EXPECT_TRUE(presentScene.IsInDrawList(mine));
  EXPECT_TRUE(presentScene.IsInDrawList(front));
  EXPECT_FALSE(presentScene.IsInDrawList(back));
  EXPECT_EQ(presentScene.GetFocusObject(), mine);
  presentScene.ClearFrameLists();
  // A creature without body cannot be drawn.
  EV_ActorInstance* body = front->m_pGraph;
  front->m_pGraph = nullptr;
  try {
    present.CollectDrawCreatures();
    ADD_FAILURE() << "no assertion";
  } catch (const char* text) {
    EXPECT_NE(std::strstr(text, "Assert: pPresentCre->GetActor()"), nullptr) << text;
  }
  front->m_pGraph = body;
  presentScene.ClearFrameLists();
}

// The scene graph's pass after culling collects the creatures ranked by
// where each is presented this frame, farthest first, not by where the
// scene object itself still stands.
TEST_F(PresentTest, CollectedCreaturesAreRankedByWhereTheyArePresentedNotByTheirSceneObjects) {
  client->GetCamera().LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  // Set up as the scene manager sets up a scene: it then collects for the
  // present system.
  ASSERT_TRUE(presentScene.OnInit());
  CPresent* global = GetPresent();
  ASSERT_EQ(presentScene.GetPresent(), global);
  global->SetScene(&presentScene);
  CGameUser* user = NewUser(0, 0);
  CGameCreature* far = NewCreature(0, 400);
  CGameCreature* near = NewCreature(0, 60);
  auto enter = [&](CGameCreature* creature) {
    global->Event_CreatureEnterScene(creature, scene);
    return global->FindPresentCreature(static_cast<uint32_t>(creature->GetObjectId()));
  };
  CPresentCreature* mine = enter(user);
  CPresentCreature* farCre = enter(far);
  CPresentCreature* nearCre = enter(near);
  ASSERT_TRUE(mine && farCre && nearCre);
  global->Tick(16);
  EXPECT_FLOAT_EQ(farCre->m_vPos.y, 400.0f);
  EXPECT_FLOAT_EQ(nearCre->m_vPos.y, 60.0f);
  // The scene objects stand the other way round.
  farCre->SetPosition(0, 30, 0);
  nearCre->SetPosition(0, 900, 0);
  mine->SetPosition(0, 2000, 0);
  presentScene.ClearFrameLists();
  presentScene.AfterCull(nullptr, nullptr, 0);
  std::vector<CPresentCreature*> order;
  for (TslObject* o = presentScene.GetDrawListHead(); o; o = o->m_pDrawNext)
    order.push_back(dynamic_cast<CPresentCreature*>(o));
  EXPECT_EQ(order, (std::vector<CPresentCreature*>{farCre, nearCre, mine}));
  presentScene.ClearFrameLists();
  global->SetScene(nullptr);
}

TEST_F(PresentTest, OnlyNpcModeLeavesOtherPlayersOutAndHidesTheirHudsUntilTheModeEnds) {
  client->GetCamera().LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  present.SetScene(&presentScene);
  CGameUser* user = NewUser(0, 0);
  CGameUser* other = world->CreateUser();
  ASSERT_NE(other, nullptr);
  other->m_pModel = &row;
  other->GetData().m_party = 0;
  other->GetData().m_sex = 0;
  other->OnEnterWorld();
  other->EnterScene(scene, 0, 20, 0);
  CGameCreature* npc = NewCreature(0, 40);
  CPresentCreature* mine = Enter(user);
  CPresentCreature* otherCre = Enter(other);
  CPresentCreature* npcCre = Enter(npc);
  ASSERT_TRUE(mine && otherCre && npcCre);
  ASSERT_NE(otherCre->m_pHud, nullptr);
  EXPECT_TRUE(otherCre->m_pHud->IsVisible());
  present_detail::g_nOnlyShowNpc = 1;
  present.CollectDrawCreatures();
  EXPECT_TRUE(presentScene.IsInDrawList(mine));
  EXPECT_TRUE(presentScene.IsInDrawList(npcCre));
  EXPECT_FALSE(presentScene.IsInDrawList(otherCre));
  EXPECT_FALSE(otherCre->m_pHud->IsVisible());
  presentScene.ClearFrameLists();
  present_detail::g_nOnlyShowNpc = 0;
  present.CollectDrawCreatures();
  EXPECT_TRUE(presentScene.IsInDrawList(otherCre));
  EXPECT_TRUE(otherCre->m_pHud->IsVisible());
  presentScene.ClearFrameLists();
  present_detail::g_nOnlyShowNpcLast = 0;
}

}  // namespace
