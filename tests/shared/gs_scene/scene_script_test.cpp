// The scene functions of the scripts, called from Lua: the line of walk
// ahead of a creature, NPC counts, the grab of nearby creatures with its
// kept results, and scene ids; wrong argument counts, radii and unknown ids
// answer 0.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/scene_script.h"
#include "shared/misc/game_script_reg.h"
#include "tests/support/walk_grid_fixture.h"

namespace {

class SceneScriptTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    scene->SetObjectId(501);
    mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    ASSERT_NE(mgr, nullptr);
    script = mgr->CreateScript();
    RegisterSceneScriptFunctions(script);
    // NPCs are made from the rows of the NPC table.
    m_pNpcRows = new CTestResTable<SNpc>();
    SetNpcTable(m_pNpcRows);
  }
  void TearDown() override {
    mgr->DestroyScript(script);
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
    delete other;
    SetNpcTable(nullptr);
    CreTest::TearDown();
  }
  double Call(const std::string& text, const char* name = "R") {
    EXPECT_TRUE(script->DoString(text.c_str())) << text << " " << script->GetError();
    return script->GetScriptVar(name).GetNumber();
  }
  int Int(const std::string& call) { return static_cast<int>(Call("R = " + call)); }
  static std::string Id(CGameObject* o) { return std::to_string(o->GetObjectId()); }
  // The three results of the line test.
  void Line(const std::string& args, double* ok, double* x, double* y) {
    Call("A, B, C = CreFaceGroundIsLine(" + args + ")", "A");
    *ok = script->GetScriptVar("A").GetNumber();
    *x = script->GetScriptVar("B").GetNumber();
    *y = script->GetScriptVar("C").GetNumber();
  }
  CGameCreature* NewNpc(float x, float y, int32_t resId) {
    SNpc& row = m_pNpcRows->Add(resId);
    row.ID = static_cast<uint16_t>(resId);
    CGameObject* object = world->CreateObject(NPC_CLASS_ID, 0, resId, 0);
    EXPECT_NE(object, nullptr);
    if (!object) return nullptr;
    CGameCreature* npc = static_cast<CGameCreature*>(object);
    npc->OnEnterWorld();
    npc->EnterScene(scene, x, y, 0);
    return npc;
  }

  EvScriptMgr* mgr = nullptr;
  EvLuaBase* script = nullptr;
  CGameScene* other = nullptr;
  CTestResTable<SNpc>* m_pNpcRows = nullptr;
};

TEST_F(SceneScriptTest, TheSixFunctionsAreInTheGameList) {
  int count = 0;
  const GameScriptRegFunc* funcs = GetGameScriptRegFuncs(&count);
  EXPECT_NE(std::find(funcs, funcs + count, &RegisterSceneScriptFunctions), funcs + count);
  for (const char* name : {"CreFaceGroundIsLine", "GetEctypeNpcCount", "GrabAroundCreCount", "GetAroundCreResult",
                           "IsInSameScene", "GetSceneIdByCreature"})
    EXPECT_EQ(Int(std::string("type(") + name + ") == 'function' and 1 or 0"), 1) << name;
}

TEST_F(SceneScriptTest, TheLineAheadStopsWhereTheWalkGridIsBlocked) {
  // Facing +x from the centre of tile (2, 5); a wall at column 12.
  CGameCreature* c = NewCreature(50, 110);
  c->m_direction = EvVector3(2, 0, 0);
  double ok = 0, x = 0, y = 0;
  Line(Id(c) + ", 100", &ok, &x, &y);
  EXPECT_EQ(ok, 1);
  EXPECT_FLOAT_EQ(x, 150);
  EXPECT_FLOAT_EQ(y, 110);
  // The direction was normalised in place.
  EXPECT_FLOAT_EQ(c->m_direction.x, 1.0f);
  for (int row = 0; row < 40; ++row) grid->SetTile(12, row, CWalkGrid::TILE_BLOCKED);
  // 200 ahead crosses the wall. The search: m = 100 (x 150) passes, m = 150
  // (x 200, tile 10) passes, m = 175 (x 225, tile 11) passes.
  Line(Id(c) + ", 200", &ok, &x, &y);
  EXPECT_EQ(ok, 1);
  EXPECT_FLOAT_EQ(x, 50 + 175);
  // A wall right ahead: no candidate passes, the own position stays.
  for (int row = 0; row < 40; ++row) grid->SetTile(3, row, CWalkGrid::TILE_BLOCKED);
  Line(Id(c) + ", 200", &ok, &x, &y);
  EXPECT_EQ(ok, 1);
  EXPECT_FLOAT_EQ(x, 50);
  // Distance 0 or less: the own position.
  for (const char* d : {"0", "-5"}) {
    Line(Id(c) + ", " + d, &ok, &x, &y);
    EXPECT_EQ(ok, 1) << d;
    EXPECT_FLOAT_EQ(x, 50) << d;
    EXPECT_FLOAT_EQ(y, 110) << d;
  }
  // Three arguments, one argument or an unknown creature: 0, 0, 0.
  for (const std::string& args : {Id(c) + ", 10, 3", Id(c), std::string("99999, 10")}) {
    Line(args, &ok, &x, &y);
    EXPECT_EQ(ok, 0) << args;
    EXPECT_EQ(x, 0) << args;
    EXPECT_EQ(y, 0) << args;
  }
}

TEST_F(SceneScriptTest, NpcsOfOneResourceIdAreCountedInTheCreaturesScene) {
  CGameCreature* c = NewCreature(100, 100);
  NewNpc(200, 200, 31);
  NewNpc(300, 300, 31);
  NewNpc(400, 400, 32);
  EXPECT_EQ(Int("GetEctypeNpcCount(" + Id(c) + ", 31)"), 2);
  EXPECT_EQ(Int("GetEctypeNpcCount(" + Id(c) + ", 32)"), 1);
  EXPECT_EQ(Int("GetEctypeNpcCount(" + Id(c) + ", 33)"), 0);
  EXPECT_EQ(Int("GetEctypeNpcCount(" + Id(c) + ", 0)"), 0);
  EXPECT_EQ(Int("GetEctypeNpcCount(99999, 31)"), 0);
  // Arguments of the wrong kind read as 0.
  EXPECT_EQ(Int("GetEctypeNpcCount(" + Id(c) + ", 'x')"), 0);
}

TEST_F(SceneScriptTest, TheGrabKeepsItsResultsAndABadRadiusKeepsThePreviousOnes) {
  CGameCreature* c = NewCreature(400, 400);
  CGameCreature* near1 = NewCreature(420, 400);
  CGameCreature* near2 = NewCreature(400, 450);
  NewCreature(1400, 1400);  // far away
  EXPECT_EQ(Int("GrabAroundCreCount(" + Id(c) + ", 100)"), 2);
  const int a = Int("GetAroundCreResult(1)"), b = Int("GetAroundCreResult(2)");
  EXPECT_TRUE((a == near1->GetObjectId() && b == near2->GetObjectId()) ||
              (a == near2->GetObjectId() && b == near1->GetObjectId()))
      << a << " " << b;
  EXPECT_EQ(Int("GetAroundCreResult(0)"), 0);
  EXPECT_EQ(Int("GetAroundCreResult(3)"), 0);
  for (const char* radius : {"0", "1001", "-4"}) {
    EXPECT_EQ(Int("GrabAroundCreCount(" + Id(c) + ", " + radius + ")"), 0) << radius;
    EXPECT_EQ(Int("GetAroundCreResult(1)"), a) << radius;
  }
  EXPECT_EQ(Int("GrabAroundCreCount(99999, 100)"), 0);
  EXPECT_EQ(Int("GetAroundCreResult(2)"), b);
  // Radius 1 finds no one: the results are replaced by none.
  EXPECT_EQ(Int("GrabAroundCreCount(" + Id(c) + ", 1)"), 0);
  EXPECT_EQ(Int("GetAroundCreResult(1)"), 0);
}

// A creature a server placed past the int range has no one around it; back
// on the map it has its neighbours again.
TEST_F(SceneScriptTest, TheGrabAroundACreaturePastTheIntRangeFindsNoOne) {
  CGameCreature* c = NewCreature(400, 400);
  NewCreature(420, 400);
  NewCreature(400, 450);
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> wild[] = {{1e30f, 400}, {400, -4.3e10f}, {-3.19e38f, -inf}};
  for (const auto& w : wild) {
    SCOPED_TRACE(std::to_string(w.first) + ", " + std::to_string(w.second));
    c->SetPosition(w.first, w.second);
    EXPECT_EQ(Int("GrabAroundCreCount(" + Id(c) + ", 100)"), 0);
    c->SetPosition(400, 400);
    EXPECT_EQ(Int("GrabAroundCreCount(" + Id(c) + ", 100)"), 2);
  }
}

TEST_F(SceneScriptTest, SceneIdsAreTheSceneObjectsIds) {
  CGameCreature* a = NewCreature(100, 100);
  CGameCreature* b = NewCreature(300, 300);
  EXPECT_EQ(Int("GetSceneIdByCreature(" + Id(a) + ")"), 501);
  EXPECT_EQ(Int("IsInSameScene(" + Id(a) + ", " + Id(b) + ")"), 1);
  EXPECT_EQ(Int("IsInSameScene(" + Id(a) + ", " + Id(a) + ")"), 1);
  other = new CGameScene();
  other->SetObjectId(502);
  other->SetWalkGrid(grid);
  other->SetupGridBlocks(2, 2, 0, 0, 400);
  b->LeaveScene();
  b->EnterScene(other, 300, 300, 0);
  EXPECT_EQ(Int("GetSceneIdByCreature(" + Id(b) + ")"), 502);
  EXPECT_EQ(Int("IsInSameScene(" + Id(a) + ", " + Id(b) + ")"), 0);
  b->LeaveScene();
  EXPECT_EQ(Int("GetSceneIdByCreature(" + Id(b) + ")"), 0);
  EXPECT_EQ(Int("IsInSameScene(" + Id(b) + ", " + Id(b) + ")"), 0);
  EXPECT_EQ(Int("IsInSameScene(" + Id(a) + ", 99999)"), 0);
  EXPECT_EQ(Int("GetSceneIdByCreature(99999)"), 0);
}

}  // namespace
