// The present system's mouse: the creature the pick ray meets first is the
// one under the mouse, the hover mark moves with its events, the ground is
// picked where the ray meets the scene, buttons become "Mouse" events, the
// timers drive the hit test, and the area cursors mark the creatures within
// their radius.
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "game_client/present/present_scene_test_support.h"
#include "game_client/present/present_test_support.h"
#include "game_cursor.h"
#include "present/present.h"
#include "present/user_operation.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "sdk/actor/actor_test_support.h"
#include "shared/gs_creature/game_creature.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

namespace presenttest {
namespace {

std::vector<std::string>& Events() {
  static std::vector<std::string> s_events;
  return s_events;
}
// "Mouse" has three arguments, more than a plain function listener takes.
struct MouseProbe : public ev_base::EvObject {
  void On(int32_t button, int32_t kind, void* target) {
    Events().push_back("Mouse " + std::to_string(button) + " " + std::to_string(kind));
    if (kind == 2) last = *static_cast<const EvVector3*>(target);
  }
  EvVector3 last{0.0f, 0.0f, 0.0f};
};
void OnEnter(uintptr_t cre, uintptr_t) {
  Events().push_back("on " + std::to_string(reinterpret_cast<CGameCreature*>(cre)->GetObjectId()));
}
void OnLeave(uintptr_t cre, uintptr_t) {
  Events().push_back("leave " + std::to_string(reinterpret_cast<CGameCreature*>(cre)->GetObjectId()));
}

// "<folder>meshbody.koa": the body's box (x and y +- 20, z 0 to 60) with a
// hit mesh "hs_mousehit" filling its -x face and facing -x, so that a ray
// along +x meets the mesh where it meets the box.
void PutMeshBodyActor(const std::string& folder) {
  EV_Actor actor;
  actor.m_frameCount = 1;
  actor.m_bones.push_back(actortest::MakeBone("root", "NULL", {}));
  actor.m_frameBoxes.push_back({EvVector3(20, 20, 30), EvVector3(0, 0, 30)});
  EV_VaSkin* mesh = new EV_VaSkin();
  mesh->m_skinName = "hs_mousehit";
  SkinVertex a{}, b{}, c{}, d{};
  a.position.Set(-20, -20, 0);
  b.position.Set(-20, -20, 60);
  c.position.Set(-20, 20, 0);
  d.position.Set(-20, 20, 60);
  // (B - A) x (C - A) = (0, 0, 60) x (0, 40, 0) points along -x.
  mesh->m_baseVertices = {a, b, c, d};
  mesh->m_sections.push_back({"m", "t", {0, 1, 2, 2, 1, 3}});
  mesh->m_pMaterialLibrary = new EV_MaterialLib();
  actor.m_skins.push_back(mesh);
  actor.Build();
  const actortest::Bytes bytes = actortest::ActorFileBytes(actor);
  clienttest::Put(folder + "meshbody.koa", std::string(bytes.begin(), bytes.end()));
}

// A creature that answers an NPC row of its own.
class NpcCreature : public CGameCreature {
 public:
  SNpc* GetNpcRes() override { return &m_row; }
  SNpc m_row;
};

class PresentMouseTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    PutEffectActor("m/", "eff_point");
    // Creatures enter only a present system that shows a scene.
    present.m_pScene = &presentScene;
    Events().clear();
    GetEventBroadcast()->Subscribe(&g_evMouse, &probe, EV_HANDLER(&MouseProbe::On));
    GetEventBroadcast()->SubscribeFunction(&g_evMouseMoveOnCre, &OnEnter);
    GetEventBroadcast()->SubscribeFunction(&g_evMouseMoveLeaveCre, &OnLeave);
  }
  void TearDown() override {
    present.SetPickPoint(nullptr, false);
    present_detail::g_setAreaMark.clear();
    if (GetGameCursor()) {
      GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
      // The cursor must not keep this fixture's present system.
      GetGameCursor()->Init(nullptr);
    }
    present.m_pMouseOnCre = nullptr;
    present.m_pScene = nullptr;
    PresentTest::TearDown();
  }

  // A shown creature whose actor stands unturned at (x, y, 0); its hit box
  // is then x +- 20, y +- 20, z 0 to 60 in the world.
  CPresentCreature* Place(float x, float y, const SModel* model = nullptr) {
    CGameCreature* gameCre = NewCreature(x, y);
    if (model) gameCre->m_pModel = model;
    CPresentCreature* creature = Enter(gameCre);
    if (!creature) return nullptr;
    creature->m_bActive = 1;
    creature->m_vPos.Set(x, y, 0.0f);
    EV_ActorInstance* actor = creature->GetActor();
    actor->SetPosition(x, y, 0.0f);
    actor->SetRotation(0.0f, 0.0f, 0.0f);
    actor->SetScale(1.0f, 1.0f, 1.0f);
    actor->UpdateMatrices();
    return creature;
  }
  static std::string Id(CPresentCreature* c) { return std::to_string(c->m_pGameCre->GetObjectId()); }
  static bool Marked(CPresentCreature* c) { return c->m_mapEffect.count("eff_point") != 0; }

  MouseProbe probe;
};

TEST_F(PresentMouseTest, TheNearestCreatureAlongTheRayIsPicked) {
  // The box half size is read back from the actor so the entry distances are
  // worked out here: a ray along +x at height 30 enters a box at x - half.
  struct Case {
    const char* name;
    std::vector<float> xs;  // creatures along the x axis
    EvVector3 origin, direction;
    int expected;  // index into xs, -1 for none
  };
  const std::vector<Case> cases = {
      {"the nearer of two in a row", {300.0f, 100.0f}, {0, 0, 30}, {1, 0, 0}, 1},
      {"the nearer when listed first", {100.0f, 300.0f}, {0, 0, 30}, {1, 0, 0}, 0},
      {"a ray above the boxes meets none", {100.0f, 300.0f}, {0, 0, 500}, {1, 0, 0}, -1},
      {"creatures behind the origin are not met", {-100.0f, -300.0f}, {0, 0, 30}, {1, 0, 0}, -1},
      {"a creature past the pick range is not met", {2100.0f}, {0, 0, 30}, {1, 0, 0}, -1},
      {"looking back picks the other one first", {-100.0f, 300.0f}, {0, 0, 30}, {-1, 0, 0}, 0},
      {"an origin inside a box picks that box", {300.0f, 0.0f}, {0, 0, 30}, {1, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    present.m_mapPresentCre.clear();
    std::vector<CPresentCreature*> made;
    for (float x : c.xs) {
      made.push_back(Place(x, 0.0f));
      ASSERT_NE(made.back(), nullptr) << All();
      ASSERT_TRUE(made.back()->IsNeedHitTest());
    }
    CPresentCreature* picked = present._PickCreature(c.origin, c.direction);
    EXPECT_EQ(picked, c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)]);
  }
}

TEST_F(PresentMouseTest, AnNpcOfferingServicesWinsOverNearerCreaturesUpTo20Units) {
  PutMeshBodyActor("m/");
  SModel meshRow = row;
  meshRow.act = "meshbody";
  // Both paths count the same distance: a ray along +x at height 30 meets a
  // creature standing at x first at x - 20, on its box or on its hit mesh.
  // The plain creature stands at 100 (met at 80); the NPC `farther` beyond.
  struct Case {
    const char* name;
    bool mesh;           // both carry the hit mesh, else both are boxes
    bool hasRow;         // the NPC's game creature answers an NPC row
    std::vector<std::string> funcs;
    float farther;
    bool npcListedFirst;  // the NPC comes first in the present system's map
    bool npcWins;
  };
  const std::vector<std::string> services = {"talk", "shop"};
  const std::vector<Case> cases = {
      {"mesh: 10 farther with services", true, true, services, 10.0f, false, true},
      {"mesh: 19 farther with services", true, true, services, 19.0f, false, true},
      {"mesh: 19 farther with services, listed first", true, true, services, 19.0f, true, true},
      {"mesh: 21 farther with services", true, true, services, 21.0f, false, false},
      {"mesh: 21 farther with services, listed first", true, true, services, 21.0f, true, false},
      {"mesh: one service is enough", true, true, {"bank"}, 15.0f, false, true},
      {"mesh: 1 farther without services", true, true, {}, 1.0f, true, false},
      {"mesh: 1 farther without an NPC row", true, false, {}, 1.0f, true, false},
      {"mesh: 30 nearer without services", true, true, {}, -30.0f, false, true},
      {"box: 19 farther with services", false, true, services, 19.0f, false, true},
      {"box: 21 farther with services", false, true, services, 21.0f, true, false},
      {"box: 1 farther without services", false, true, {}, 1.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    present.m_mapPresentCre.clear();
    const SModel* model = c.mesh ? &meshRow : &row;
    // Map order follows the object ids, which follow the order of making.
    CPresentCreature* first = Place(c.npcListedFirst ? 100.0f + c.farther : 100.0f, 0.0f, model);
    CPresentCreature* second = Place(c.npcListedFirst ? 100.0f : 100.0f + c.farther, 0.0f, model);
    ASSERT_TRUE(first && second) << All();
    CPresentCreature* npc = c.npcListedFirst ? first : second;
    CPresentCreature* plain = c.npcListedFirst ? second : first;
    ASSERT_EQ(npc->GetActor()->FindSkin("hs_mousehit") != nullptr, c.mesh);
    ASSERT_EQ(present.m_mapPresentCre.begin()->second, first);

    NpcCreature npcCre;
    npcCre.m_row.Func = c.funcs;
    CGameCreature* own = npc->m_pGameCre;
    if (c.hasRow) npc->m_pGameCre = &npcCre;
    CPresentCreature* picked = present._PickCreature(EvVector3(0, 0, 30), EvVector3(1, 0, 0));
    npc->m_pGameCre = own;
    EXPECT_EQ(picked, c.npcWins ? npc : plain);
  }
}

TEST_F(PresentMouseTest, ATurnedOrScaledCreatureIsMetWhereverItsBoxReaches) {
  // The creature stands at the origin, so its box turns and grows about its
  // feet: x and y +- 20 and z 0 to 60, times the scale. Rays run along +y
  // from y = -500 at (x, z); a turn of 45 degrees about z puts the box's
  // corners 20 x sqrt(2) = 28.28 out along x, or 56.57 at scale 2; a turn of
  // 90 degrees about x lays the box down, z +- 20.
  const float quarter = 3.14159265f / 4.0f;
  struct Case {
    const char* name;
    EvVector3 turn;
    float scale;
    float x, z;
    bool met;
  };
  const std::vector<Case> cases = {
      {"turned 45: just inside the corner", {0, 0, quarter}, 1.0f, 28.0f, 30.0f, true},
      {"turned 45: just inside the other corner", {0, 0, quarter}, 1.0f, -28.0f, 30.0f, true},
      {"turned 45: just past the corner", {0, 0, quarter}, 1.0f, 28.6f, 30.0f, false},
      {"scale 2: just inside the side", {0, 0, 0}, 2.0f, 39.5f, 30.0f, true},
      {"scale 2: just past the side", {0, 0, 0}, 2.0f, 40.5f, 30.0f, false},
      {"scale 2: just under the top", {0, 0, 0}, 2.0f, 0.0f, 119.0f, true},
      {"scale 2: just over the top", {0, 0, 0}, 2.0f, 0.0f, 121.0f, false},
      {"turned 45, scale 2: just inside the corner", {0, 0, quarter}, 2.0f, 56.0f, 30.0f, true},
      {"turned 45, scale 2: just past the corner", {0, 0, quarter}, 2.0f, 57.2f, 30.0f, false},
      {"laid down: through its width", {2 * quarter, 0, 0}, 1.0f, 0.0f, 15.0f, true},
      {"laid down: over it", {2 * quarter, 0, 0}, 1.0f, 0.0f, 25.0f, false},
  };
  CPresentCreature* creature = Place(0.0f, 0.0f);
  ASSERT_NE(creature, nullptr) << All();
  EV_ActorInstance* actor = creature->GetActor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    actor->SetRotation(c.turn.x, c.turn.y, c.turn.z);
    actor->SetScale(c.scale, c.scale, c.scale);
    actor->UpdateMatrices();
    CPresentCreature* picked = present._PickCreature(EvVector3(c.x, -500.0f, c.z), EvVector3(0, 1, 0));
    EXPECT_EQ(picked, c.met ? creature : nullptr);
  }
}

TEST_F(PresentMouseTest, HiddenCreaturesAreNotTested) {
  CPresentCreature* near = Place(100.0f, 0.0f);
  CPresentCreature* far = Place(400.0f, 0.0f);
  ASSERT_TRUE(near && far) << All();
  near->m_bActive = 0;
  EXPECT_EQ(present._PickCreature(EvVector3(0, 0, 30), EvVector3(1, 0, 0)), far);
  far->m_bActive = 0;
  EXPECT_EQ(present._PickCreature(EvVector3(0, 0, 30), EvVector3(1, 0, 0)), nullptr);
}

TEST_F(PresentMouseTest, TheHoverMarkMovesWithItsEvents) {
  CPresentCreature* a = Place(100.0f, 0.0f);
  CPresentCreature* b = Place(300.0f, 0.0f);
  ASSERT_TRUE(a && b) << All();
  row.modelRadius = 50.0f;
  a->m_pModel = b->m_pModel = &row;

  present._SetMouseOnCre(a);
  EXPECT_EQ(present.m_pMouseOnCre, a);
  EXPECT_TRUE(Marked(a));
  const CPresentCreature::SEffectData mark = a->GetEffect("eff_point", 0);
  ASSERT_NE(mark.pGraph, nullptr);
  mark.pGraph->UpdateMatrices();
  EXPECT_FLOAT_EQ(mark.pGraph->GetWorldScale().z, 1.0f);
  // The mark is scaled to the model radius over 20 across.
  EXPECT_FLOAT_EQ(mark.pGraph->GetWorldScale().x / a->GetActor()->GetWorldScale().x, 50.0f / 20.0f);

  // The same creature again changes nothing.
  present._SetMouseOnCre(a);
  present._SetMouseOnCre(b);
  present._SetMouseOnCre(nullptr);
  EXPECT_FALSE(Marked(a));
  EXPECT_FALSE(Marked(b));
  EXPECT_EQ(present.m_pMouseOnCre, nullptr);
  const std::vector<std::string> expected = {"on " + Id(a), "leave " + Id(a), "on " + Id(b), "leave " + Id(b)};
  EXPECT_EQ(Events(), expected);
}

TEST_F(PresentMouseTest, ACreatureWithoutGameCreatureStillChangesTheHover) {
  CPresentCreature* a = Place(100.0f, 0.0f);
  ASSERT_NE(a, nullptr) << All();
  CGameCreature* gameCre = a->m_pGameCre;
  a->m_pGameCre = nullptr;
  present._SetMouseOnCre(a);
  EXPECT_EQ(present.m_pMouseOnCre, a);
  EXPECT_TRUE(LoggedError("pGameCre", "CPresent::_HitTest")) << All();
  EXPECT_TRUE(Events().empty());
  // A click on it fails for the same reason.
  present.m_pScene = &presentScene;
  EXPECT_EQ(present._OnMouse(CPresent::MOUSE_LEFT_DOWN, 0, 0), 0);
  EXPECT_TRUE(LoggedError("pGameCre", "CPresent::_OnMouse")) << All();
  a->m_pGameCre = gameCre;
}

TEST_F(PresentMouseTest, TheGroundIsPickedWhereTheRayMeetsTheScene) {
  present.m_pScene = Sloped();
  ASSERT_NE(present.m_pScene, nullptr);
  // The slope's ground lies at z = 0.2 x.
  struct Case {
    const char* name;
    EvVector3 origin, direction;
    bool hit;
  };
  const std::vector<Case> cases = {
      {"straight down", {40, 50, 100}, {0, 0, -1}, true},
      {"straight down further east", {90, 20, 100}, {0, 0, -1}, true},
      {"slanting down", {10, 10, 100}, {0.6f, 0, -0.8f}, true},
      {"pointing up", {40, 50, 100}, {0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvVector3 point(-1, -1, -1);
    ASSERT_EQ(present._PickGroundRay(c.origin, c.direction, &point, CPresent::GROUND_PICK_MASK), c.hit);
    if (!c.hit) continue;
    // The point is on the ray and on the slope.
    EXPECT_NEAR(point.z, 0.2f * point.x, 0.05f);
    const float s = (point.z - c.origin.z) / c.direction.z;
    EXPECT_NEAR(point.x, c.origin.x + c.direction.x * s, 0.05f);
    EXPECT_NEAR(point.y, c.origin.y + c.direction.y * s, 0.05f);
  }
  present.m_pScene = nullptr;
  EvVector3 point;
  EXPECT_FALSE(present._PickGroundRay(EvVector3(40, 50, 100), EvVector3(0, 0, -1), &point, 257));
}

TEST_F(PresentMouseTest, ButtonsBecomeMouseEventsOnTheCreatureOrTheGround) {
  present.m_pScene = &presentScene;
  const EvVector3 ground(12.0f, 34.0f, 5.0f);
  struct Case {
    const char* name;
    bool onCreature;
    bool groundHit;
    int32_t button;
    std::vector<std::string> events;  // with "@" for the creature's id
  };
  const std::vector<Case> cases = {
      {"left press on the ground", false, true, 1, {"Mouse 1 2"}},
      {"middle release on the ground", false, true, 6, {"Mouse 6 2"}},
      {"left press where no ground is", false, false, 1, {}},
      {"left press on a creature", true, true, 1, {"Mouse 1 1"}},
      {"left release on a creature sends the hover again", true, true, 2, {"Mouse 2 1", "on @"}},
      {"right release without press is no click", false, true, 4, {}},
  };
  CPresentCreature* a = Place(100.0f, 0.0f);
  ASSERT_NE(a, nullptr) << All();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    present.m_pMouseOnCre = c.onCreature ? a : nullptr;
    present.SetPickPoint(c.groundHit ? &ground : nullptr);
    Events().clear();
    EXPECT_EQ(present._OnMouse(c.button, 0, 0), 1);
    std::vector<std::string> expected;
    for (std::string e : c.events) {
      if (e.back() == '@') e = e.substr(0, e.size() - 1) + Id(a);
      expected.push_back(e);
    }
    EXPECT_EQ(Events(), expected);
    if (!c.onCreature && c.groundHit) {
      EXPECT_EQ(probe.last.x, ground.x);
    }
  }
}

TEST_F(PresentMouseTest, ARightClickSendsMouseButALongHoldDoesNot) {
  present.m_pScene = &presentScene;
  const EvVector3 ground(12.0f, 34.0f, 5.0f);
  present.SetPickPoint(&ground);
  EXPECT_EQ(present._OnMouse(CPresent::MOUSE_RIGHT_DOWN, 0, 0), 1);
  EXPECT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_none);
  EXPECT_EQ(present._OnMouse(CPresent::MOUSE_RIGHT_UP, 0, 0), 1);
  EXPECT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_normal);
  EXPECT_EQ(Events(), (std::vector<std::string>{"Mouse 3 2", "Mouse 4 2"}));

  // Held past the click time (the camera turned): only the press is sent.
  Events().clear();
  present._OnMouse(CPresent::MOUSE_RIGHT_DOWN, 0, 0);
  usleep((CPresent::CLICK_MS + 100) * 1000);
  present._OnMouse(CPresent::MOUSE_RIGHT_UP, 0, 0);
  EXPECT_EQ(Events(), std::vector<std::string>{"Mouse 3 2"});
}

TEST_F(PresentMouseTest, WithoutSceneButtonsDoNothing) {
  present.m_pScene = nullptr;
  const EvVector3 ground(1.0f, 2.0f, 3.0f);
  present.SetPickPoint(&ground);
  for (int32_t button = 1; button <= 6; ++button) EXPECT_EQ(present._OnMouse(button, 0, 0), 1);
  EXPECT_TRUE(Events().empty());
}

TEST_F(PresentMouseTest, TheHitTestTimerDropsTheHoverWhenNothingIsUnderTheMouse) {
  // The test has no drawing device, so the hit test finds no pick ray and
  // nothing under the mouse.
  CPresentCreature* a = Place(100.0f, 0.0f);
  ASSERT_NE(a, nullptr) << All();
  present._SetMouseOnCre(a);
  Events().clear();
  struct Case {
    uintptr_t user;
    std::vector<std::string> events;
    CPresentCreature* after;
  };
  const std::vector<Case> cases = {
      {CPresent::DRAG_TIMER_VALUE, {}, a},
      {7, {}, a},
      {CPresent::HIT_TEST_TIMER_VALUE, {"leave " + Id(a)}, nullptr},
      {CPresent::HIT_TEST_TIMER_VALUE, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Events().clear();
    present.OnTimer(1, c.user);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(present.m_pMouseOnCre, c.after);
  }
  EXPECT_FALSE(Marked(a));
}

TEST_F(PresentMouseTest, AreaCursorsMarkTheCreaturesWithinTheirRadius) {
  CPresentCreature* inside = Place(30.0f, 40.0f);    // 50 from the origin
  CPresentCreature* edge = Place(60.0f, 80.7f);      // 100.56: truncated to 100
  CPresentCreature* outside = Place(80.0f, 80.0f);   // 113
  CPresentCreature* hovered = Place(-10.0f, 0.0f);  // 10
  ASSERT_TRUE(inside && edge && outside && hovered) << All();
  present.m_pScene = &presentScene;
  const EvVector3 origin(0.0f, 0.0f, 0.0f);
  present.SetPickPoint(&origin);
  present._SetMouseOnCre(hovered);
  // The cursor keeps the radius it is given only over a shown scene: it
  // works on this present system, as the client's does on its own.
  ASSERT_EQ(GetGameCursor()->Init(&present), 1);
  const int32_t radius = 100;
  GetGameCursor()->SetCursor(game_cursor_aoe, &radius, 0);
  ASSERT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_aoe);
  ASSERT_EQ(GetGameCursor()->GetGroundRange(), radius);
  present._TickAreaMarks();
  EXPECT_TRUE(Marked(inside));
  EXPECT_TRUE(Marked(edge));
  EXPECT_FALSE(Marked(outside));
  EXPECT_EQ(present_detail::g_setAreaMark.size(), 3u);

  // The cursor moves: the creature now out of reach loses its mark.
  // From (120, 120): inside 120, edge 71.7, outside 56.6, hovered 177.
  const EvVector3 moved(120.0f, 120.0f, 0.0f);
  present.SetPickPoint(&moved);
  present._TickAreaMarks();
  EXPECT_FALSE(Marked(inside));
  EXPECT_TRUE(Marked(edge));
  EXPECT_TRUE(Marked(outside));
  EXPECT_EQ(present_detail::g_setAreaMark.size(), 2u);

  // Back to the normal cursor: every area mark goes but the hovered one's.
  present.SetPickPoint(&origin);
  present._TickAreaMarks();
  GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
  present._TickAreaMarks();
  EXPECT_TRUE(present_detail::g_setAreaMark.empty());
  EXPECT_FALSE(Marked(inside));
  EXPECT_FALSE(Marked(edge));
  EXPECT_TRUE(Marked(hovered));
}

TEST_F(PresentMouseTest, TheGroundCursorShowsKeepWalkOnWalkableGroundWhileItIsOn) {
  present.m_pScene = Sloped();
  ASSERT_NE(present.m_pScene, nullptr);
  const EvVector3 open(40.0f, 50.0f, 8.0f);
  const EvVector3 blocked(200.0f, 300.0f, 40.0f);
  *present.m_pScene->GetTileAttrAt(blocked.x, blocked.y) |= tsl::ATTR_OBSTACLE;
  ASSERT_TRUE(present.IsWalkable(open.x, open.y));
  ASSERT_FALSE(present.IsWalkable(blocked.x, blocked.y));
  CUserOperation* operation = GetUserOperation();
  const int32_t radius = 50;
  struct Case {
    const char* name;
    int32_t keepWalk;
    const EvVector3* ground;  // null: the pick meets nothing
    int32_t before, after, answer;
  };
  const std::vector<Case> cases = {
      {"walkable, keep-walk off", 0, &open, game_cursor_normal, game_cursor_normal, 1},
      {"walkable, keep-walk on", 1, &open, game_cursor_normal, game_cursor_keep_walk, 1},
      {"walkable, keep-walk stays", 1, &open, game_cursor_keep_walk, game_cursor_keep_walk, 1},
      {"walkable, keep-walk ended", 0, &open, game_cursor_keep_walk, game_cursor_normal, 1},
      {"back on walkable ground, keep-walk on", 1, &open, game_cursor_cannotmove, game_cursor_keep_walk, 1},
      {"blocked, keep-walk on", 1, &blocked, game_cursor_keep_walk, game_cursor_cannotmove, 1},
      {"blocked, keep-walk off", 0, &blocked, game_cursor_normal, game_cursor_cannotmove, 1},
      {"no ground under the mouse", 1, nullptr, game_cursor_normal, game_cursor_normal, 0},
      {"the hidden cursor is left alone", 1, &open, game_cursor_none, game_cursor_none, 1},
      {"an area cursor is left alone", 1, &open, game_cursor_aoe, game_cursor_aoe, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGameCursor()->SetCursor(static_cast<uint32_t>(c.before), &radius, 0);
    ASSERT_EQ(GetGameCursor()->GetCurrentKind(), c.before);
    operation->m_bKeepWalk = c.keepWalk;
    present.SetPickPoint(c.ground);
    EXPECT_EQ(present._RefreshCursor(), c.answer);
    EXPECT_EQ(GetGameCursor()->GetCurrentKind(), c.after);
  }
  operation->m_bKeepWalk = 0;
}

TEST_F(PresentMouseTest, ALeftPressOnWalkableGroundShowsTheCursorEffect) {
  PutEffectActor("m/", "eff_cursor");
  present.m_pScene = Sloped();
  const EvVector3 walkable(40.0f, 50.0f, 8.0f);
  const size_t before = present.m_pScene->CountEffects();
  present.Event_Mouse(CPresent::MOUSE_RIGHT_DOWN, 2, const_cast<EvVector3*>(&walkable));
  EXPECT_EQ(present.m_pScene->CountEffects(), before);
  const bool walk = present.IsWalkable(walkable.x, walkable.y);
  present.Event_Mouse(CPresent::MOUSE_LEFT_DOWN, 2, const_cast<EvVector3*>(&walkable));
  EXPECT_EQ(present.m_pScene->CountEffects(), before + (walk ? 1u : 0u));
  // A second press replaces the first effect.
  present.Event_Mouse(CPresent::MOUSE_LEFT_DOWN, 2, const_cast<EvVector3*>(&walkable));
  EXPECT_EQ(present.m_pScene->CountEffects(), before + (walk ? 1u : 0u));
  // While an area cursor is up the press is not the ground cursor's.
  present.m_pScene->RemoveAllEffects();
  const int32_t radius = 50;
  GetGameCursor()->SetCursor(game_cursor_aoe, &radius, 0);
  present.Event_Mouse(CPresent::MOUSE_LEFT_DOWN, 2, const_cast<EvVector3*>(&walkable));
  EXPECT_EQ(present.m_pScene->CountEffects(), 0u);
  GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
  EXPECT_ANY_THROW(present.Event_Mouse(CPresent::MOUSE_LEFT_DOWN, 2, nullptr));
}

}  // namespace
}  // namespace presenttest
