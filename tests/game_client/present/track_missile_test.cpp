// The missiles against points worked out by hand: the flight time truncated
// to whole milliseconds, the half ellipse and its side and its way back, the
// parabola's height at its flight time, the track missile's refresh every
// 32 ms, its 60 s limit and a tick of 0 ms; and the launches refused (no
// speed, an ellipse whose ends meet, a target not in view).
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game_client/present/present_action_test_support.h"
#include "present/area_effect.h"
#include "present/present_damage.h"
#include "present/present_event.h"
#include "present_creature_test_support.h"
#include "sdk/actor/actor_test_support.h"
#include "shared/gs_creature/game_creature.h"

namespace track_missile_test {

using presenttest::PresentCreatureTest;

namespace {

uint32_t g_now = 1000;
uint32_t Now() { return g_now; }

void WriteEffectActor(const char* name, std::vector<const char*> events) {
  EV_Actor def;
  def.m_frameCount = 10;
  def.m_bones.push_back(actortest::MakeBone("root", "NULL", {}));
  for (int f = 0; f < 10; ++f) def.m_frameBoxes.push_back({EvVector3(1, 1, 1), EvVector3(0, 0, 1)});
  SPose pose;
  pose.m_name = "effect";
  pose.m_first = 0;
  pose.m_last = 9;
  for (const char* event : events) {
    SPoseEvent e;
    e.m_name = event;
    e.m_frame = 4;
    pose.m_events.push_back(e);
  }
  def.m_poses.Set("effect", pose);
  def.Build();
  actortest::WriteBytes(std::string("m/") + name + ".koa", actortest::ActorFileBytes(def));
}

class MissileTest : public PresentCreatureTest {
 protected:
  void SetUp() override {
    PresentCreatureTest::SetUp();
    m_kept = PresentSetClock(&Now);
    g_now = 1000;
    WriteEffectActor("missile", {});
    WriteEffectActor("ground", {"hit", "shit"});
    graph.graph_HitEff = "eff";
    caster = MakePresent(&Row(), 7);
    target = MakePresent(&Row(), 8);
    ASSERT_TRUE(caster && target) << All();
    target->m_pGameCre->m_position.Set(1100, 1000, 50);
    caster->Tick(0);
    target->Tick(0);
    m_present.m_mapPresentCre[7] = caster;
    m_present.m_mapPresentCre[8] = target;
    result.targetId = 8;
  }
  void TearDown() override {
    for (auto& missile : m_missiles)
      if (missile->GetActor()) missile->Shutdown(0);
    m_missiles.clear();
    m_present.m_mapPresentCre.clear();
    PresentSetClock(m_kept);
    PresentCreatureTest::TearDown();
  }
  template <class Missile, class Context>
  Missile* Launch(Context& context, const char* file = "missile") {
    std::unique_ptr<Missile> missile(new Missile());
    if (!missile->Init(&m_present, m_scene, caster, file, &context)) return nullptr;
    m_missiles.emplace_back(std::move(missile));
    return static_cast<Missile*>(m_missiles.back().get());
  }
  SMissileContext Timed(const EvVector3& from, const EvVector3& to, float speed) {
    SMissileContext context;
    context.pReleaseParam = &release;
    context.pPresentParam = &graph;
    context.vStart = from;
    context.vTarget = to;
    context.fSpeed = speed;
    context.Result = result;
    return context;
  }
  int32_t HitId() { return target->GetEffect("eff", 0).id; }

  PresentClockFn m_kept = nullptr;
  SReleaseParam release;
  SSkillPresentParam graph;
  SActionResult result;
  CPresentCreature* caster = nullptr;
  CPresentCreature* target = nullptr;
  std::vector<std::unique_ptr<CSceneObject>> m_missiles;
};

struct FlyTimeCase {
  float distance, speed;
  uint32_t flyTime;
};

TEST_F(MissileTest, TheFlightTimeIsTheDistanceOverTheSpeedTruncated) {
  const FlyTimeCase cases[] = {{10, 3, 3}, {100, 0.08f, 1250}, {0.5f, 1, 0}, {0, 1, 0}};
  for (const FlyTimeCase& c : cases) {
    SCOPED_TRACE(c.distance);
    SMissileContext context = Timed(EvVector3(0, 0, 0), EvVector3(c.distance, 0, 0), c.speed);
    CParabolaMissile* missile = Launch<CParabolaMissile>(context);
    ASSERT_NE(missile, nullptr) << All();
    EXPECT_EQ(missile->m_dwFlyTime, c.flyTime);
  }
}

// A target a server placed far off the map, or a crawl of a speed, asks a
// flight longer than the timer holds: it is held at the timer's most.
TEST_F(MissileTest, AFlightLongerThanTheTimerHoldsIsHeldAtItsMost) {
  const FlyTimeCase cases[] = {{1e30f, 1, UINT32_MAX},
                               {std::numeric_limits<float>::infinity(), 1, UINT32_MAX},
                               {1e7f, 0.001f, UINT32_MAX},
                               {4294967040.0f, 1, 4294967040u}};
  for (const FlyTimeCase& c : cases) {
    SCOPED_TRACE(c.distance);
    SMissileContext context = Timed(EvVector3(0, 0, 0), EvVector3(c.distance, 0, 0), c.speed);
    CParabolaMissile* missile = Launch<CParabolaMissile>(context);
    ASSERT_NE(missile, nullptr) << All();
    EXPECT_EQ(missile->m_dwFlyTime, c.flyTime);
  }
}

TEST_F(MissileTest, AMissileWithoutSpeedIsRefusedWithALine) {
  SMissileContext context = Timed(EvVector3(0, 0, 0), EvVector3(10, 0, 0), 0.0f);
  EXPECT_EQ(Launch<CParabolaMissile>(context), nullptr);
  STrackMissileContext track;
  track.Result = result;
  track.fSpeed = 0.0f;
  EXPECT_EQ(Launch<CTrackMissile>(track), nullptr);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pContext->fSpeed > 0.0f)"), 2) << All();
}

struct EllipseCase {
  const char* what;
  float side;          // the sixth missile value
  uint32_t at;         // ms flown
  float x, y;          // where it is then
};

TEST_F(MissileTest, AnEllipseFliesHalfAnEllipseToTheSideItIsToldAndReportsAtTheEnd) {
  // From (0, 0) to (100, 0) in 1000 ms: centre (50, 0), half axes 50 and 25.
  const EllipseCase cases[] = {
      {"quarter, left", 1, 250, 50 + 50 * std::cos(3.1415927f / 4), 25 * std::sin(3.1415927f / 4)},
      {"half, left", 1, 500, 50, 25},
      {"half, right", 0, 500, 50, -25},
  };
  graph.graph_MissileParam[3] = 0.5f;
  for (const EllipseCase& c : cases) {
    SCOPED_TRACE(c.what);
    graph.graph_MissileParam[4] = 0;
    graph.graph_MissileParam[5] = c.side;
    SMissileContext context = Timed(EvVector3(0, 0, 0), EvVector3(100, 0, 10), 0.1f);
    CEllipseMissile* missile = Launch<CEllipseMissile>(context);
    ASSERT_NE(missile, nullptr) << All();
    // 100.5 units (the height counts) at 0.1 a millisecond.
    ASSERT_EQ(missile->m_dwFlyTime, 1004u);
    // The ellipse starts at the launch point: u points from the centre back to it.
    EXPECT_FLOAT_EQ(missile->m_vAxisU[0], -1.0f);
    const uint32_t at = c.at * 1004 / 1000;
    missile->Tick(at);
    EXPECT_NEAR(missile->m_vPos.x, 100 - c.x, 0.1) << "mirrored: u is -x";
    EXPECT_NEAR(missile->m_vPos.y, -c.y, 0.1);
    EXPECT_NEAR(missile->m_vPos.z, 10.0f * at / 1004, 1e-3);
  }
}

TEST_F(MissileTest, AnEllipseThatComesBackReportsOnceAndTurnsTowardsItsLauncher) {
  graph.graph_MissileParam[3] = 0.5f;
  graph.graph_MissileParam[4] = -1;  // its absolute value asks for the way back
  graph.graph_MissileParam[5] = 1;
  const EvVector3 from = caster->GetBodyPos(0.5f, false);
  const EvVector3 to = target->GetBodyPos(0.5f, false);
  SMissileContext context = Timed(from, to, 0.1f);
  CEllipseMissile* missile = Launch<CEllipseMissile>(context);
  ASSERT_NE(missile, nullptr) << All();
  const int32_t before = HitId();
  missile->Tick(1000);
  EXPECT_EQ(HitId(), before + 1);
  EXPECT_EQ(missile->m_nBack, 0);
  const EvVector3 home = caster->GetBodyPos(0.75f, false);
  EXPECT_FLOAT_EQ(missile->m_vTarget.z, home.z);
  EXPECT_EQ(missile->m_dwPhase, 1000u);
  missile->Tick(500);
  // Three quarters round: the far side of the ellipse from where it turned.
  EXPECT_NEAR(missile->m_vPos.x, 1050.0f, 1e-2);
  EXPECT_NEAR(std::fabs(missile->m_vPos.y - 1000.0f), 25.0f, 1e-2);
  missile->Tick(500);
  EXPECT_EQ(missile->m_nActiveFlag, 0);
  EXPECT_EQ(HitId(), before + 1) << "the way back reports nothing";
}

TEST_F(MissileTest, AnEllipseWhoseEndsMeetOnTheGroundIsRefusedWithALine) {
  SMissileContext context = Timed(EvVector3(5, 5, 0), EvVector3(5, 5, 20), 0.1f);
  EXPECT_EQ(Launch<CEllipseMissile>(context), nullptr);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(fRadius > 0.0f)"), 1) << All();
}

TEST_F(MissileTest, AParabolaReachesTheTargetHeightAtItsFlightTimeAndReportsEveryHitInOrder) {
  SMissileContext context = Timed(EvVector3(0, 0, 10), EvVector3(100, 0, 30), 0.1f);
  context.listResult.push_back(result);
  SActionResult second;
  second.targetId = 7;  // the caster itself
  context.listResult.push_back(second);
  CParabolaMissile* missile = Launch<CParabolaMissile>(context);
  ASSERT_NE(missile, nullptr) << All();
  // 101.98 units at 0.1 a millisecond.
  ASSERT_EQ(missile->m_dwFlyTime, 1019u);
  const float T = 1019.0f;
  EXPECT_NEAR(missile->m_fSpeedZ, (30.0f - 10.0f + 0.00032f * T * T) / T, 1e-6);
  missile->Tick(400);
  const float t = 400.0f;
  EXPECT_NEAR(missile->m_vPos.z, 10.0f + missile->m_fSpeedZ * t - 0.00032f * t * t, 1e-3);
  EXPECT_NEAR(missile->m_vPos.x, 400.0f * 100.0f / T, 1e-3);
  const int32_t targetBefore = HitId();
  const int32_t casterBefore = caster->GetEffect("eff", 0).id;
  missile->Tick(618);
  EXPECT_EQ(missile->m_nActiveFlag, 1) << "1018 ms: not there yet";
  missile->Tick(1);
  EXPECT_EQ(missile->m_nActiveFlag, 0);
  EXPECT_FLOAT_EQ(missile->m_vPos.z, 30.0f);
  EXPECT_EQ(HitId(), targetBefore + 1);
  EXPECT_GT(caster->GetEffect("eff", 0).id, casterBefore) << "both hits, in list order";
  EXPECT_TRUE(m_scene->GetSceneObjects().empty()) << "no scene effect named";
}

TEST_F(MissileTest, AParabolaWithASceneEffectLeavesAnAreaEffectAtItsLandingPoint) {
  graph.graph_SceneEff = "ground";
  SMissileContext context = Timed(EvVector3(0, 0, 10), EvVector3(100, 40, 0), 0.1f);
  CParabolaMissile* missile = Launch<CParabolaMissile>(context);
  ASSERT_NE(missile, nullptr) << All();
  missile->Tick(5000);
  ASSERT_EQ(m_scene->GetSceneObjects().size(), 1u) << All();
  CAreaEffect* area = dynamic_cast<CAreaEffect*>(m_scene->GetSceneObjects().front());
  ASSERT_NE(area, nullptr);
  EXPECT_FLOAT_EQ(area->m_vPos.x, 100.0f);
  EXPECT_FLOAT_EQ(area->m_vPos.y, 40.0f);
  EXPECT_TRUE(area->m_listHit.empty()) << "the hits were reported by the missile";
  m_scene->Close();
}

TEST_F(MissileTest, ATimedMissileWithAFlightTimeOfZeroReportsOnItsFirstTick) {
  graph.graph_MissileParam[3] = 0.5f;
  graph.graph_MissileParam[4] = 0;
  graph.graph_MissileParam[5] = 1;
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind ? "parabola" : "ellipse");
    // Half a unit at a unit a millisecond: 0 ms.
    SMissileContext context = Timed(EvVector3(1000, 1000, 50), EvVector3(1000.5f, 1000, 50), 1.0f);
    context.listResult.push_back(result);
    CPointingMissile* missile = kind ? static_cast<CPointingMissile*>(Launch<CParabolaMissile>(context))
                                     : static_cast<CPointingMissile*>(Launch<CEllipseMissile>(context));
    ASSERT_NE(missile, nullptr) << All();
    ASSERT_EQ(missile->m_dwFlyTime, 0u);
    const int32_t before = HitId();
    missile->Tick(16);
    EXPECT_EQ(missile->m_nReached, 1);
    EXPECT_EQ(HitId(), before + 1);
  }
}

TEST_F(MissileTest, WithoutItsLauncherAnEllipseEndsInsteadOfComingBackAndAParabolaLeavesNoGround) {
  graph.graph_MissileParam[3] = 0.5f;
  graph.graph_MissileParam[4] = 1;
  graph.graph_MissileParam[5] = 1;
  graph.graph_SceneEff = "ground";
  SMissileContext context = Timed(EvVector3(0, 0, 10), EvVector3(100, 0, 10), 0.1f);
  context.listResult.push_back(result);
  CEllipseMissile* ellipse = Launch<CEllipseMissile>(context);
  CParabolaMissile* parabola = Launch<CParabolaMissile>(context);
  ASSERT_TRUE(ellipse && parabola) << All();
  const int32_t before = HitId();
  m_present.m_mapPresentCre.erase(7);
  EXPECT_EQ(ellipse->Tick(999), 1);
  EXPECT_EQ(ellipse->m_nActiveFlag, 1);
  EXPECT_EQ(ellipse->Tick(1), 0) << "the turn finds no launcher";
  EXPECT_EQ(HitId(), before + 1) << "the outbound leg reports all the same";
  EXPECT_EQ(ellipse->m_nActiveFlag, 0);
  EXPECT_EQ(ellipse->m_nBack, 1);
  parabola->Tick(1000);
  EXPECT_EQ(parabola->m_nActiveFlag, 0);
  EXPECT_EQ(HitId(), before + 2);
  EXPECT_TRUE(m_scene->GetSceneObjects().empty()) << All();
  m_present.m_mapPresentCre[7] = caster;
}

TEST_F(MissileTest, AParabolaShutDownInFlightForgetsItsHitsWithoutReportingThem) {
  SMissileContext context = Timed(EvVector3(0, 0, 10), EvVector3(100, 0, 10), 0.1f);
  context.listResult.push_back(result);
  CParabolaMissile* missile = Launch<CParabolaMissile>(context);
  ASSERT_NE(missile, nullptr) << All();
  const int32_t before = HitId();
  missile->Tick(100);
  EXPECT_EQ(missile->Shutdown(0), 1);
  EXPECT_TRUE(missile->m_listHit.empty());
  EXPECT_EQ(HitId(), before);
}

TEST_F(MissileTest, ATrackMissileStepsTowardsTheTargetAndRefreshesItsAimEvery32Ms) {
  STrackMissileContext context;
  context.pReleaseParam = &release;
  context.pPresentParam = &graph;
  context.Result = result;
  context.vStart = EvVector3(1000, 1000, 80);
  context.fSpeed = 0.1f;
  context.fHeightFactor = 0.5f;
  CTrackMissile* missile = Launch<CTrackMissile>(context);
  ASSERT_NE(missile, nullptr) << All();
  const EvVector3 aim = target->GetBodyPos(0.5f, false);
  EXPECT_FLOAT_EQ(missile->m_vTarget.x, aim.x);
  EXPECT_EQ(missile->m_dwNextTrackTime, g_now + 32);
  // One step of 10 units straight at the aim point.
  const float d0 = std::sqrt((aim.x - 1000) * (aim.x - 1000) + (aim.z - 80) * (aim.z - 80));
  missile->Tick(100);
  EXPECT_NEAR(missile->m_vPos.x, 1000 + 10 * (aim.x - 1000) / d0, 1e-3);
  // The target moves; before 32 ms the aim stays, after it follows.
  target->m_pGameCre->m_position.Set(1100, 1040, 50);
  target->Tick(0);
  g_now += 31;
  missile->Tick(1);
  EXPECT_FLOAT_EQ(missile->m_vTarget.y, aim.y);
  g_now += 1;
  missile->Tick(1);
  EXPECT_FLOAT_EQ(missile->m_vTarget.y, 1040.0f);
  EXPECT_EQ(missile->m_dwNextTrackTime, g_now + 32);
}

// A missile's pass only places it; its worlds are made once a frame, by the
// engine's update or when it is drawn, and it is drawn where its last tick
// put it whichever of the two comes first. A weapon on its creature is drawn
// as the engine made it.
TEST_F(MissileTest, AMissileIsDrawnWhereItsLastTickPlacedItWhicheverOrderTheEngineUpdatesIn) {
  STrackMissileContext context;
  context.pReleaseParam = &release;
  context.pPresentParam = &graph;
  context.Result = result;
  context.vStart = EvVector3(1000, 1000, 80);
  context.fSpeed = 0.01f;
  CTrackMissile* missile = Launch<CTrackMissile>(context);
  ASSERT_NE(missile, nullptr) << All();
  EV_ActorInstance* inst = missile->GetActor();
  enum Order { TICK_DRAW, ENGINE_TICK_DRAW, TICK_ENGINE_DRAW, TICK_DRAW_ENGINE };
  for (Order order : {TICK_DRAW, ENGINE_TICK_DRAW, TICK_ENGINE_DRAW, TICK_DRAW_ENGINE, TICK_DRAW}) {
    if (order == ENGINE_TICK_DRAW) m_engine->Tick(16);
    ASSERT_EQ(missile->Tick(16), 1);
    if (order == TICK_ENGINE_DRAW) m_engine->Tick(16);
    missile->Render(nullptr, nullptr, 2);
    if (order == TICK_DRAW_ENGINE) m_engine->Tick(16);
    // The library's product of the instance's local matrix (the unturned
    // move by the definition's offset) and the placement facing the aim.
    EvMatrix43 placed;
    PresentLookAtZUp(placed, missile->m_vPos,
                     EvVector3(missile->m_vTarget.x - missile->m_vPos.x, missile->m_vTarget.y - missile->m_vPos.y,
                               missile->m_vTarget.z - missile->m_vPos.z));
    EvMatrix43 world;
    EvMatrix43_Multiply(world, inst->GetLocalMatrix(), placed);
    EXPECT_EQ(std::memcmp(&inst->GetPlacementMatrix(), &placed, sizeof placed), 0) << order;
    EXPECT_EQ(std::memcmp(&inst->GetWorldMatrix(), &world, sizeof world), 0)
        << order << ": " << actortest::Show(inst->GetWorldMatrix()) << " against " << actortest::Show(world);
    EXPECT_FLOAT_EQ(inst->GetWorldMatrix().row[3].x, missile->m_vPos.x) << order;
  }
}

// A pass over the scene's objects is one moment: inside a frame clock the
// refresh is judged, and stamped, by the time the pass began, however the
// clock moves meanwhile; outside one, by the clock itself.
TEST_F(MissileTest, ATrackMissileInAPassJudgesItsRefreshByThePassesClock) {
  STrackMissileContext context;
  context.pReleaseParam = &release;
  context.pPresentParam = &graph;
  context.Result = result;
  context.vStart = EvVector3(1000, 1000, 80);
  context.fSpeed = 0.001f;
  CTrackMissile* missile = Launch<CTrackMissile>(context);
  ASSERT_NE(missile, nullptr) << All();
  const uint32_t launched = g_now;
  ASSERT_EQ(missile->m_dwNextTrackTime, launched + 32);
  struct Step {
    uint32_t passStart, tickAt;  // the clock when the pass began and when the missile is ticked
    bool inPass;
    uint32_t nextTrack;          // the refresh time after the tick
  } steps[] = {
      {31, 40, true, 32},   // due by the clock, not by the pass: kept
      {32, 32, false, 32 + 32},  // no pass, due: refreshed from the clock (64)
      {63, 70, true, 64},   // the pass began before it was due
      {64, 90, true, 64 + 32},   // due at the pass's start: stamped from it (96)
      {100, 100, false, 132},    // outside a pass again
  };
  for (const Step& s : steps) {
    g_now = launched + s.passStart;
    if (s.inPass) {
      const CPresentFrameClock pass;
      g_now = launched + s.tickAt;
      EXPECT_EQ(PresentFrameNow(), launched + s.passStart);
      {
        const CPresentFrameClock nested;  // an inner pass keeps the outer time
        EXPECT_EQ(PresentFrameNow(), launched + s.passStart);
      }
      missile->Tick(1);
    } else {
      g_now = launched + s.tickAt;
      missile->Tick(1);
    }
    EXPECT_EQ(PresentFrameNow(), g_now);
    EXPECT_EQ(missile->m_dwNextTrackTime, launched + s.nextTrack) << s.passStart;
    ASSERT_TRUE(missile->IsActive());
  }
}

TEST_F(MissileTest, ATrackMissileReportsWhenCloseAndEndsSilentlyWhenItsTargetGoesOrItFliesTooLong) {
  struct Case {
    const char* what;
    bool removeTarget;
    uint32_t dt;
    bool reports;
    const char* line;
  } cases[] = {
      {"close", false, 100, true, nullptr},
      {"target gone", true, 100, false, nullptr},
      {"zero tick", false, 0, false, "LOG_PROCESS_ERROR(fMoveDistance > 0.0f)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_present.m_mapPresentCre[8] = target;
    STrackMissileContext context;
    context.pReleaseParam = &release;
    context.pPresentParam = &graph;
    context.Result = result;
    context.vStart = EvVector3(1000, 1000, 80);
    context.fSpeed = 0.1f;
    CTrackMissile* missile = Launch<CTrackMissile>(context);
    ASSERT_NE(missile, nullptr) << All();
    if (c.removeTarget) m_present.m_mapPresentCre.erase(8);
    const int32_t before = HitId();
    m_lines.clear();
    for (int i = 0; i < 50 && missile->m_nActiveFlag; ++i) {
      g_now += 40;
      missile->Tick(c.dt);
    }
    EXPECT_EQ(missile->m_nActiveFlag, 0);
    EXPECT_EQ(HitId() != before, c.reports);
    if (c.line) {
      EXPECT_EQ(Count(c.line), 1) << All();
    }
  }
  // Sixty seconds without arriving: a target that flees as fast as it flies.
  m_present.m_mapPresentCre[8] = target;
  STrackMissileContext context;
  context.pReleaseParam = &release;
  context.pPresentParam = &graph;
  context.Result = result;
  context.vStart = EvVector3(1000, 1000, 80);
  context.fSpeed = 0.001f;
  CTrackMissile* missile = Launch<CTrackMissile>(context);
  ASSERT_NE(missile, nullptr);
  const int32_t before = HitId();
  missile->Tick(60000);
  EXPECT_EQ(missile->m_nActiveFlag, 1) << "60000 ms is the limit itself";
  missile->Tick(1);
  EXPECT_EQ(missile->m_nActiveFlag, 0);
  EXPECT_EQ(Count("The track missile run too long time."), 1) << All();
  EXPECT_EQ(HitId(), before);
}

TEST_F(MissileTest, ATrackMissileAtATargetNotInViewIsNotLaunched) {
  STrackMissileContext context;
  context.Result.targetId = 4242;
  EXPECT_EQ(Launch<CTrackMissile>(context), nullptr);
  STrackMissileContext none = context;
  EXPECT_EQ(Launch<CTrackMissile>(none, "no_such_actor"), nullptr);
  EXPECT_EQ(Count("Can not find the act file no_such_actor."), 1) << All();
}

// The base every free or held object shares: the refused arguments in their
// order, a missing actor file at error level, the clock of a finished object,
// and which kinds leave the scene's draw list when shut down.
// The root log's lines with their levels while it lives.
struct LevelCapture {
  LevelCapture() {
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY, "levels")));
  }
  ~LevelCapture() { EvGetBase()->GetRootLog()->RemoveOutput("levels"); }
  std::vector<std::string> lines;
};

struct InitArgsCase {
  bool present, scene, cre, file;
  const char* logged;
};

TEST_F(MissileTest, ASceneObjectRefusesEachMissingInitArgumentInOrderAndStaysWithoutAModel) {
  const InitArgsCase cases[] = {{false, false, false, false, "pPresent"},
                                {true, false, false, false, "pScene"},
                                {true, true, false, true, "pPresentCre"},
                                {true, true, true, false, "pcszActFileName"}};
  for (const InitArgsCase& c : cases) {
    SCOPED_TRACE(c.logged);
    const int before = Count("LOG_PROCESS_ERROR(");
    CSceneObject object;
    EXPECT_EQ(object.Init(c.present ? &m_present : nullptr, c.scene ? m_scene : nullptr, c.cre ? caster : nullptr,
                          c.file ? "missile" : nullptr, nullptr),
              0);
    EXPECT_EQ(object.m_nActiveFlag, 0);
    EXPECT_EQ(object.GetActor(), nullptr);
    EXPECT_EQ(Count("LOG_PROCESS_ERROR(" + std::string(c.logged) + ") at line"), 1) << All();
    EXPECT_EQ(Count("LOG_PROCESS_ERROR("), before + 1) << "only the first missing argument is named";
  }
}

TEST_F(MissileTest, ASceneObjectWithAMissingActorFileSaysSoAtErrorLevel) {
  LevelCapture capture;
  const std::vector<std::string>& lines = capture.lines;
  CSceneObject object;
  EXPECT_EQ(object.Init(&m_present, m_scene, caster, "no_model_here", nullptr), 0);
  EXPECT_EQ(object.GetActor(), nullptr);
  EXPECT_EQ(object.m_nActiveFlag, 0);
  int found = 0;
  for (const std::string& line : lines)
    if (line.find("Can not find the act file no_model_here.") != std::string::npos) {
      ++found;
      EXPECT_EQ(line.rfind("ERRO ", 0), 0u) << line;
    }
  EXPECT_EQ(found, 1) << All();
}

TEST_F(MissileTest, ASceneObjectCountsItsTimeOnlyWhileActiveAndKnowsItsLauncher) {
  CSceneObject object;
  ASSERT_EQ(object.Init(&m_present, m_scene, caster, "missile", nullptr), 1) << All();
  EXPECT_EQ(object.m_dwLauncherId, 7u);
  EXPECT_EQ(object.m_nActiveFlag, 1);
  EXPECT_EQ(object.Tick(40), 1);
  EXPECT_EQ(object.Tick(2), 1);
  EXPECT_EQ(object.m_dwTotalTime, 42u);
  object.m_nActiveFlag = 0;
  EXPECT_EQ(object.Tick(1000), 0);
  EXPECT_EQ(object.m_dwTotalTime, 42u);
  EXPECT_EQ(object.m_nActiveFlag, 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(m_nActiveFlag) at line"), 1) << All();
  object.Shutdown(0);
  EXPECT_EQ(object.GetActor(), nullptr);
}

TEST_F(MissileTest, OnlyTheHeldKindsStayInTheDrawListWhenShutDown) {
  for (int32_t kind = CSceneObject::TYPE_OBJECT; kind <= CSceneObject::TYPE_SOUL_FLASH; ++kind) {
    SCOPED_TRACE(kind);
    CSceneObject object;
    ASSERT_EQ(object.Init(&m_present, m_scene, caster, "missile", nullptr), 1) << All();
    object.m_nType = kind;
    m_scene->AddToDrawList(EvVector3(0, 0, 0), &object, false);
    ASSERT_TRUE(m_scene->IsInDrawList(&object));
    EXPECT_EQ(object.Shutdown(0), 1);
    EXPECT_EQ(object.GetActor(), nullptr);
    EXPECT_EQ(object.m_nActiveFlag, 0);
    const bool held = kind == CSceneObject::TYPE_PATH_WEAPON || kind == CSceneObject::TYPE_NORMAL_WEAPON ||
                      kind == CSceneObject::TYPE_SOUL_FLASH;
    EXPECT_EQ(m_scene->IsInDrawList(&object), held);
    m_scene->RemoveFromDrawList(&object);
  }
}

TEST_F(MissileTest, EverySceneObjectClassCanBeMadeByNameUnderItsBase) {
  const char* const names[][2] = {{"CSceneObject", "TslObjAgentShadow"}, {"CPointingMissile", "CSceneObject"},
                                  {"CEllipseMissile", "CPointingMissile"}, {"CParabolaMissile", "CPointingMissile"},
                                  {"CTrackMissile", "CSceneObject"},      {"CPresentWeapon", "CSceneObject"},
                                  {"CNormalWeapon", "CPresentWeapon"},    {"CPathWeapon", "CPresentWeapon"},
                                  {"CPresentSoulFlash", "CSceneObject"},  {"CAreaEffect", "CSceneObject"}};
  for (const auto& pair : names) {
    SCOPED_TRACE(pair[0]);
    EvClassType* type = EvClassType::FindByName(pair[0]);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetClassTypeID(), 0);
    ASSERT_NE(type->GetBase(), nullptr);
    EXPECT_STREQ(type->GetBase()->GetName(), pair[1]);
    std::unique_ptr<ev_base::EvObject> made(EvClassType::CreateInstanceByName(pair[0]));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassType(), type);
    CSceneObject* object = dynamic_cast<CSceneObject*>(made.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_nActiveFlag, 0);
    EXPECT_EQ(object->GetActor(), nullptr);
  }
}

TEST_F(MissileTest, TheDisplayScaleIsTheCreaturesTimesItsModelRowsAndFollowsAScaleChange) {
  CGameCreature* creature = caster->m_pGameCre;
  SModel& row = Row();
  row.modelScale[0] = 1.5f;
  creature->m_pModel = &row;
  creature->m_scale = 2.0f;
  EXPECT_FLOAT_EQ(creature->GetDisplayScale(), 3.0f);
  CPresentEvent events;
  events.m_pPresent = &m_present;
  events.Event_CreatureScaleChanged(creature);
  EXPECT_FLOAT_EQ(caster->m_fScaleTarget, 3.0f);
  creature->m_pModel = nullptr;
  EXPECT_FLOAT_EQ(creature->GetDisplayScale(), 2.0f);
  creature->m_pModel = &row;
}

}  // namespace

namespace {

// What a track missile's tick reads and writes of its own object lies on
// one cache line: the scene object's flag, time, model, position and aim,
// and the missile's next aim time, closeness, speed, target radius and
// height factor.
TEST(SceneObjectPlacementTest, ATrackMissilesTickReadsOneLineOfItsObject) {
  std::unique_ptr<CTrackMissile> missile(new CTrackMissile());
  const uintptr_t line = reinterpret_cast<uintptr_t>(&missile->m_nActiveFlag);
  EXPECT_EQ(line % 64, 0u);
  const CTrackMissile& m = *missile;
  for (uintptr_t end : {reinterpret_cast<uintptr_t>(&m.m_dwTotalTime + 1), reinterpret_cast<uintptr_t>(&m.m_pGraph + 1),
                        reinterpret_cast<uintptr_t>(&m.m_vPos + 1), reinterpret_cast<uintptr_t>(&m.m_vTarget + 1),
                        reinterpret_cast<uintptr_t>(&m.m_dwNextTrackTime + 1), reinterpret_cast<uintptr_t>(&m.m_nClose + 1),
                        reinterpret_cast<uintptr_t>(&m.m_Context.fSpeed + 1),
                        reinterpret_cast<uintptr_t>(&m.m_Context.fTargetRadius + 1),
                        reinterpret_cast<uintptr_t>(&m.m_Context.fHeightFactor + 1)})
    EXPECT_LE(end - line, 64u);
}

// Beside its own line a track missile's tick writes two more: its model's
// placement (with the flag that says the worlds are to be made again) and
// the position row of its scene graph object, each on one line.
TEST(SceneObjectPlacementTest, ATrackMissilesTickWritesOneLineOfItsModelAndOneOfItsSceneObject) {
  EV_ActorInstance instance;
  const EV_ActorInstance& model = instance;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&model.GetPlacementMatrix()) % 64, 0u);
  std::unique_ptr<CTrackMissile> missile(new CTrackMissile());
  const CTrackMissile& m = *missile;
  const uintptr_t first = reinterpret_cast<uintptr_t>(&m.GetMatrix().m[12]);
  const uintptr_t last = reinterpret_cast<uintptr_t>(&m.GetMatrix().m[14] + 1) - 1;
  EXPECT_EQ(first / 64, last / 64);
}

// The closed-form look-at the scene objects place themselves with equals the
// maths library's for directions all round, up and down.
TEST(SceneObjectPlacementTest, TheClosedFormLookAtEqualsTheLibrarys) {
  const EvVector3 dirs[] = {{1, 0, 0}, {0, 1, 0}, {-3, 4, 0}, {1, 1, 5}, {2, -1, -7}, {-0.5f, -0.5f, 0.2f}};
  const EvVector3 pos(10, -20, 30), up(0, 0, 1);
  for (const EvVector3& dir : dirs) {
    EvMatrix43 mine, theirs;
    PresentLookAtZUp(mine, pos, dir);
    EvMatrix43_Orient(theirs, pos, &dir, &up, EvVector3(1, 1, 1));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(mine.row[r][c], theirs.row[r][c], 1e-4) << dir.x << "," << dir.y << "," << dir.z;
  }
}

}  // namespace

namespace {

uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// A flying object's placement is the closed form to the bit, worked out here
// term by term from the point it faces; a point straight above it (or on it)
// leaves it unturned, only moved.
TEST(SceneObjectPlacementTest, APlacementFacingAPointIsTheClosedFormToTheBit) {
  struct Case {
    EvVector3 pos, target;
  } cases[] = {
      {{10, -20, 30}, {11, -20, 30}},    {{0, 0, 0}, {-3, 4, 0}},
      {{5.5f, 6.25f, -1}, {1, 1, 5}},    {{-0.0f, 0.0f, 2}, {2, -1, -7}},
      {{100, 200, 3}, {100, 200, 90}},   {{-7, 8, 9}, {-7, 8, 9}},
      {{1e6f, -1e6f, 0}, {1e6f + 1, -1e6f - 1, 0.5f}},
  };
  for (const Case& c : cases) {
    EV_ActorInstance inst;
    PresentPlaceFacing(&inst, c.pos, c.target);
    const float dx = c.target.x - c.pos.x, dy = c.target.y - c.pos.y, dz = c.target.z - c.pos.z;
    float expected[4][3];
    if (dx * dx + dy * dy < 1e-8f) {
      const float still[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {c.pos.x, c.pos.y, c.pos.z}};
      std::memcpy(expected, still, sizeof expected);
    } else {
      const float h2 = dx * dx + dy * dy, len = std::sqrt(h2 + dz * dz);
      const float side = len * (1.0f / h2), lift = dz * (1.0f / h2), inv = 1.0f / len;
      const float turned[4][3] = {{-dy * side, dx * side, 0.0f},
                                  {-dx * inv, -dy * inv, -dz * inv},
                                  {-dx * lift, -dy * lift, 1.0f},
                                  {c.pos.x, c.pos.y, c.pos.z}};
      std::memcpy(expected, turned, sizeof expected);
    }
    const EvMatrix43& placed = inst.GetPlacementMatrix();
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Bits(placed.row[r][k]), Bits(expected[r][k]))
            << "row " << r << " column " << k << " from " << c.pos.x << "," << c.pos.y << "," << c.pos.z;
  }
}

}  // namespace

}  // namespace track_missile_test
