// The client's scene system against hand-built command bodies: the player
// enters the scene the server names (only the file of the row its scene id
// names is opened), a second entry and cut entries are refused, grid records
// make, refresh and keep creatures, creatures that leave the view wait 3 s
// (5 s while they act) before they go, walk blocks are read within their
// radius cap and the bits they carry, and the player's leave unloads the
// scene.
#include <gtest/gtest.h>

#include "shared/misc/interactive.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "client_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_scene/gs_scene_clt.h"
#include "gs_scene/scene_cache.h"
#include "shared/gs_scene/scene_walk_grid.h"
#include "scene/tslb_block.h"
#include "present/present_scene.h"
#include "scene/tslb_scene.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_sync/sync_events.h"
#include "base/data/ev_ini.h"
#include "shared/misc/game_system.h"
#include "present/present.h"
#include "present/scene_minimap.h"
#include "support/call_log.h"

using cretest::Bytes;

namespace {

const char kSceneTable[] =
    "ID,Name,File,MonsterFile,AreaFile,PkAreaFile,PathData,Sky,Desc\n"
    "1,meadow,scene\\meadow\\meadow.scn,,,,,,\n"
    "2,cave,scene\\cave\\cave.scn,,,,,,\n";
const char kSceneConfig[] =
    "WorldSceneId = 1\nWorldSceneGridSize = 300\nEctypeGridSize = 300\nLoadObjMaxNumPreFrame = 7\n";

// The documents the test's loader opened, by file name; a name ending in
// "missing.scn" does not open.
std::vector<std::string> g_opened;
int g_closed = 0;
void* OpenSceneDoc(const char* file, bool, bool) {
  g_opened.push_back(file);
  return new TslScene();
}
void CloseSceneDoc(void* doc) {
  ++g_closed;
  delete static_cast<TslScene*>(doc);
}

// A creature whose NPC row says it is not kept once out of view.
class CUncachedTestNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CUncachedTestNpc)

 public:
  enum { CLASS_ID = 1941 };
  SNpc* GetNpcRes() override {
    static SNpc row;
    row.LeaveViewUncache = true;
    return &row;
  }
};
EV_OBJECT_IMPLEMENT(CUncachedTestNpc, CGameCreature, CUncachedTestNpc::CLASS_ID, nullptr)

int g_dataChanges = 0;
void OnDataChange(uintptr_t, uintptr_t) { ++g_dataChanges; }

class SceneCltTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    g_opened.clear();
    g_closed = 0;
    g_dataChanges = 0;
    UiMain::SetLayerMaker(UiMain::LAYER_WORLD, nullptr);
    clienttest::Put("local/common/scene/scenes.csv", kSceneTable);
    clienttest::Put("local/common/scene/scene_config.lua", kSceneConfig);
    ASSERT_TRUE(StartClient()) << All();
    world = GetGameWorld();
    ASSERT_NE(world, nullptr);
    system = new CGsSceneClt();
    ASSERT_TRUE(system->Init(static_cast<ev_base::EvIni*>(nullptr))) << All();
    CGameScene::SetDocLoader(&OpenSceneDoc, &CloseSceneDoc);
    GetEventBroadcast()->SubscribeFunction(&g_evCreatureDataChange, OnDataChange);
    user = world->CreateUser();
    ASSERT_NE(user, nullptr);
    user->OnEnterWorld();
    SetUser(user);
    lines.clear();
  }
  void TearDown() override {
    if (system) {
      system->Exit();
      delete system;
    }
    SetUser(nullptr);
    if (world) {
      world->CompletePendingDestructions();
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
    }
    CGameScene::SetDocLoader(nullptr, nullptr);
    ClientTest::TearDown();
  }

  int32_t Command(int32_t id, const std::string& bytes, const std::string& bits = "") {
    cretest::LoadForRead(packet, bytes, bits);
    for (const SCmdEntry& e : system->GetChannel().GetEntries())
      if (e.m_iCmd == id) return e.Call(&packet);
    ADD_FAILURE() << "no command " << id;
    return -99;
  }
  static std::string Enter(uint32_t objectId, int32_t sceneId, const std::string& file, float x = 300,
                           float y = 400) {
    return Bytes().u32(objectId).u8(7).u32(static_cast<uint32_t>(sceneId)).text(file).f32(x).f32(y).f32(0).str();
  }
  // One grid record of a plain creature: sync flags 0 (only the guild, none
  // here), no action.
  static std::string Record(uint32_t id, int mark = -1, uint16_t classId = 1004) {
    Bytes b;
    b.u16(classId).u32(id).u8(0).u64(0).text("");
    if (mark >= 0) b.u8(static_cast<uint32_t>(mark));
    b.u8(0);
    return b.str();
  }
  static std::string RecordBits(int mark = -1) { return mark >= 0 ? "00001" : "00000"; }
  bool EnterMeadow() { return Command(101, Enter(900, 1, "scene\\meadow\\meadow.scn")) == 0; }
  bool Logged(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  CGameWorld* world = nullptr;
  CGsSceneClt* system = nullptr;
  CGameUser* user = nullptr;
  ev_base::EvMemPacket packet;
};

TEST_F(SceneCltTest, ThePlayerEntersTheNamedScene) {
  ASSERT_TRUE(EnterMeadow()) << All();
  CGameScene* scene = system->GetGameScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(world->FindObject(900), scene);
  EXPECT_EQ(scene->GetSceneId(), 1);
  EXPECT_EQ(scene->GetFileName(), "scene\\meadow\\meadow.scn");
  EXPECT_EQ(g_opened, std::vector<std::string>{"scene\\meadow\\meadow.scn"});
  EXPECT_NE(scene->GetSceneData(), nullptr);
  EXPECT_EQ(user->GetScene(), scene);
  EXPECT_FLOAT_EQ(user->m_position.x, 300);
  EXPECT_FLOAT_EQ(user->m_position.y, 400);
  EXPECT_TRUE(Logged("CGsSceneClt: the player enters scene 1")) << All();

  // A second entry without a leave is refused and keeps the first scene.
  EXPECT_EQ(Command(101, Enter(901, 2, "scene\\cave\\cave.scn")), 1);
  EXPECT_EQ(system->GetGameScene(), scene);
  EXPECT_EQ(world->FindObject(901), nullptr);
  EXPECT_TRUE(Logged("a scene is loaded already")) << All();
}

TEST_F(SceneCltTest, OnlyTheFileOfTheNamedRowIsOpened) {
  struct Case {
    int32_t sceneId;
    const char* file;
  } cases[] = {
      {1, "scene\\cave\\cave.scn"},           // another row's file
      {1, "..\\..\\secret.scn"},              // a path of the server's own
      {3, "scene\\meadow\\meadow.scn"},       // no such row
      {1, "scene/meadow/meadow.scn"},         // not the row's text
  };
  for (const Case& c : cases) {
    lines.clear();
    ASSERT_EQ(Command(101, Enter(900, c.sceneId, c.file)), 0) << c.file;
    EXPECT_TRUE(Logged("does not name the file")) << c.file << All();
    ASSERT_NE(system->GetGameScene(), nullptr);
    EXPECT_EQ(system->GetGameScene()->GetSceneData(), nullptr);
    // The player still stands in the (empty) scene and may leave it.
    EXPECT_EQ(user->GetScene(), system->GetGameScene());
    ASSERT_EQ(Command(105, Bytes().u32(static_cast<uint32_t>(user->GetObjectId())).str()), 0);
    world->CompletePendingDestructions();
    EXPECT_EQ(system->GetGameScene(), nullptr);
  }
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(SceneCltTest, TheMinimapIsLookedForBesideTheSceneFileUnderItsBaseName) {
  CGameScene::SetDocLoader(
      [](const char* file, bool, bool) -> void* {
        TslScene* doc = new TslScene();
        doc->SetFileName(file);
        return doc;
      },
      &CloseSceneDoc);
  ASSERT_NE(GetPresent(), nullptr);
  ASSERT_NE(GetPresent()->m_pSceneMinimap, nullptr);
  ASSERT_TRUE(EnterMeadow());
  // The test's client has no minimap files: the path it tried is named.
  EXPECT_TRUE(Logged("打开地图文件[scene\\meadow\\meadow.xml]失败")) << All();
}

TEST_F(SceneCltTest, ASceneThatDoesNotOpenIsALineAndTheEntryGoesOn) {
  CGameScene::SetDocLoader([](const char*, bool, bool) -> void* { return nullptr; }, &CloseSceneDoc);
  ASSERT_TRUE(EnterMeadow());
  EXPECT_TRUE(Logged("打开场景文件[scene\\meadow\\meadow.scn]失败")) << All();
  EXPECT_EQ(user->GetScene(), system->GetGameScene());
}

TEST_F(SceneCltTest, WithoutASceneEngineNoSceneIsMadeAndTheEntryIsRefusedWithALine) {
  CGameScene::SetDocLoader(nullptr, nullptr);
  EXPECT_FALSE(EnterMeadow());
  EXPECT_TRUE(Logged("没有初始化场景引擎")) << All();
  EXPECT_EQ(system->GetGameScene(), nullptr);
  EXPECT_EQ(user->GetScene(), nullptr);
}

TEST_F(SceneCltTest, CutEntriesAnswerOneAndNeverReadPastTheBody) {
  const std::string whole = Enter(900, 1, "scene\\meadow\\meadow.scn");
  for (size_t size : {size_t{0}, size_t{3}, size_t{4}, size_t{5}, size_t{8}, size_t{10}, size_t{20}, whole.size() - 12, whole.size() - 1}) {
    if (system->GetGameScene()) {
      user->LeaveScene();
      system->UnloadScene();
      world->CompletePendingDestructions();
    }
    EXPECT_EQ(Command(101, whole.substr(0, size)), 1) << size;
    EXPECT_EQ(user->GetScene(), nullptr) << size;
  }
}

TEST_F(SceneCltTest, GridRecordsWithoutASceneAreRefused) {
  EXPECT_EQ(Command(102, Record(70), RecordBits()), -1);
  EXPECT_EQ(world->FindObject(70), nullptr);
}

TEST_F(SceneCltTest, AGridRecordMakesTheCreatureAndPutsItIntoTheScene) {
  ASSERT_TRUE(EnterMeadow());
  ASSERT_EQ(Command(102, Record(70, 3), RecordBits(3)), 0) << All();
  CGameCreature* creature = world->FindCreature(70);
  ASSERT_NE(creature, nullptr);
  EXPECT_EQ(creature->GetScene(), system->GetGameScene());
  ASSERT_NE(creature->GetInteractive(false), nullptr);
  EXPECT_TRUE(creature->GetInteractive(false)->IsReceived());
  EXPECT_EQ(creature->GetInteractive(false)->GetLevel(nullptr), 3);
  EXPECT_EQ(g_dataChanges, 0);
  // Again without a mark: the same creature, its marks cleared, its data
  // announced as changed.
  ASSERT_EQ(Command(102, Record(70), RecordBits()), 0);
  EXPECT_EQ(world->FindCreature(70), creature);
  EXPECT_EQ(creature->GetInteractive(false)->GetEntryCount(), 0u);
  EXPECT_EQ(creature->GetInteractive(false)->GetLevel(nullptr), 0);
  EXPECT_EQ(g_dataChanges, 1);
}

TEST_F(SceneCltTest, ACreatureMetAgainAtAnotherSpeedTellsThatItsMoveSpeedChanged) {
  ASSERT_TRUE(EnterMeadow());
  cretest::CEventRecorder events;
  events.Listen<&g_evMoveSpeedChanged>();
  ASSERT_EQ(Command(102, Record(72), RecordBits()), 0) << All();
  CGameCreature* creature = world->FindCreature(72);
  ASSERT_NE(creature, nullptr);
  EXPECT_EQ(events.Fired("move_speed_changed"), 0) << "a creature first seen has no speed to change";
  // The record as the server writes it with the light part (sync flag 1).
  auto record = [&](const SCreValue& speed) {
    const SCreValue held = creature->GetData().m_moveSpeed;
    creature->GetData().m_moveSpeed = speed;
    ev_base::EvMemPacket w(1024, ev_base::EvMemPacket::MAX_BITS);
    w.BeginWrite();
    CGameWorld::WriteObjectHeader(creature, w);
    uint8_t flags = 1;
    w.WriteBytes(&flags, 1);
    creature->SerializeSync(w, flags);
    uint32_t marked = 0;
    w.SerializeBits(&marked, 1);
    uint8_t noAction = 0;
    w.WriteBytes(&noAction, 1);
    EXPECT_FALSE(w.IsError());
    creature->GetData().m_moveSpeed = held;
    return w;
  };
  struct Case {
    const char* what;
    SCreValue speed;
    int fired;  // in all, after this record
  } cases[] = {{"the same speed", {100, 0, 100}, 0}, {"a faster base", {250, 0, 100}, 1},
               {"the same again", {250, 0, 100}, 1}, {"a lower percent", {250, 0, 40}, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ev_base::EvMemPacket w = record(k.speed);
    ASSERT_TRUE(packet.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
    int32_t result = -99;
    for (const SCmdEntry& e : system->GetChannel().GetEntries())
      if (e.m_iCmd == 102) result = e.Call(&packet);
    ASSERT_EQ(result, 0) << All();
    EXPECT_EQ(packet.GetBytePosition(), w.GetBytePosition()) << "read to its end";
    EXPECT_EQ(creature->GetData().m_moveSpeed.base, k.speed.base);
    ASSERT_EQ(events.Fired("move_speed_changed"), k.fired);
    if (k.fired) {
      EXPECT_EQ(events.Last("move_speed_changed")[0], reinterpret_cast<uintptr_t>(creature));
    }
  }
}

// A record without a mark clears the menu of a creature that never had one
// read: its entries go, and it stays a menu of its own (no text to build).
TEST_F(SceneCltTest, ARecordWithoutAMarkClearsAMenuThatWasNeverReceived) {
  ASSERT_TRUE(EnterMeadow());
  ASSERT_EQ(Command(102, Record(70), RecordBits()), 0) << All();
  CGameCreature* creature = world->FindCreature(70);
  ASSERT_NE(creature, nullptr);
  CInteractive* menu = creature->GetInteractive(true);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->AddStringEntry("talk", "<Line>talk</Line>", true));
  char text[64];
  ASSERT_TRUE(menu->BuildText(nullptr, text, sizeof text));
  ASSERT_EQ(Command(102, Record(70), RecordBits()), 0);
  EXPECT_EQ(menu->GetEntryCount(), 0u);
  EXPECT_FALSE(menu->IsReceived());
  EXPECT_FALSE(menu->BuildText(nullptr, text, sizeof text));
  EXPECT_EQ(menu->GetLevel(nullptr), 0);
}

TEST_F(SceneCltTest, WhatACreatureInViewPutsOnChangesNoneOfItsAttributes) {
  ASSERT_TRUE(EnterMeadow());
  ASSERT_EQ(Command(102, Record(70), RecordBits()), 0) << All();
  CGameCreature* creature = world->FindCreature(70);
  ASSERT_NE(creature, nullptr);
  ASSERT_NE(creature->GetEquipments(), nullptr);
  EXPECT_FALSE(creature->GetEquipments()->m_bApplyAttrib);
}

TEST_F(SceneCltTest, AnNpcWhoseRowSaysSoIsDestroyedAsSoonAsItLeavesTheView) {
  ASSERT_TRUE(EnterMeadow());
  ASSERT_EQ(Command(102, Record(75, -1, CUncachedTestNpc::CLASS_ID), RecordBits()), 0) << All();
  ASSERT_NE(world->FindCreature(75), nullptr);
  ASSERT_EQ(Command(104, Bytes().u8(1).u32(75).str()), 0);
  EXPECT_TRUE(system->GetWaitDelete().empty());
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindCreature(75), nullptr);
}

TEST_F(SceneCltTest, TheLocalPlayersRecordIsReadOnlyToItsHeader) {
  ASSERT_TRUE(EnterMeadow());
  const uint32_t id = static_cast<uint32_t>(user->GetObjectId());
  const std::string header = Bytes().u16(1004).u32(id).str();
  ASSERT_EQ(Command(102, header + "rest", "0000"), 0);
  EXPECT_EQ(packet.GetBytePosition(), static_cast<int>(header.size()));
  EXPECT_EQ(g_dataChanges, 0);
}

TEST_F(SceneCltTest, GridChangesAndLeavesReadTheirCounts) {
  ASSERT_TRUE(EnterMeadow());
  EXPECT_EQ(Command(103, Bytes().u8(0).str()), 0);
  EXPECT_EQ(Command(103, Bytes().u8(2).add(Record(71)).add(Record(72)).str(), RecordBits() + RecordBits()), 0);
  EXPECT_NE(world->FindCreature(71), nullptr);
  EXPECT_NE(world->FindCreature(72), nullptr);
  // A count larger than the records stops at the first cut one.
  EXPECT_EQ(Command(103, Bytes().u8(2).add(Record(73)).str(), RecordBits()), 1);
  EXPECT_NE(world->FindCreature(73), nullptr);
  // Leaves: each id starts its wait; a cut list answers 1 after the ids read.
  ASSERT_EQ(Command(104, Bytes().u8(2).u32(71).u32(72).str()), 0);
  EXPECT_EQ(system->GetWaitDelete().size(), 2u);
  EXPECT_EQ(Command(104, Bytes().u8(2).u32(73).str()), 1);
  EXPECT_EQ(system->GetWaitDelete().count(73), 1u);
  EXPECT_EQ(Command(104, Bytes().str()), 1);
}

TEST_F(SceneCltTest, ACreatureOutOfViewWaitsThreeSecondsOrFiveWhileActing) {
  ASSERT_TRUE(EnterMeadow());
  ASSERT_EQ(Command(103, Bytes().u8(2).add(Record(71)).add(Record(72)).str(), RecordBits() + RecordBits()), 0);
  CGameCreature* acting = world->FindCreature(72);
  acting->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
  acting->GetObjectAction()->SetMoveTo(900, 900, 1);
  ASSERT_NE(acting->GetObjectAction()->GetActionType(), ACT_None);
  const uint32_t start = EvNowTick;
  ASSERT_EQ(Command(104, Bytes().u8(2).u32(71).u32(72).str()), 0);
  const struct {
    uint32_t after;
    bool idle, busy;
  } steps[] = {{0, true, true}, {3000, true, true}, {3001, false, true}, {5000, false, true}, {5001, false, false}};
  for (const auto& s : steps) {
    EvNowTick = start + s.after;
    system->Update(0);
    world->CompletePendingDestructions();
    EXPECT_EQ(world->FindCreature(71) != nullptr, s.idle) << s.after;
    EXPECT_EQ(world->FindCreature(72) != nullptr, s.busy) << s.after;
  }
  EXPECT_TRUE(system->GetWaitDelete().empty());
  EvNowTick = start;
}

TEST_F(SceneCltTest, ACreatureThatComesBackIsKeptAndASecondLeaveDestroysIt) {
  ASSERT_TRUE(EnterMeadow());
  ASSERT_EQ(Command(102, Record(71), RecordBits()), 0);
  CGameCreature* creature = world->FindCreature(71);
  const uint32_t start = EvNowTick;
  ASSERT_EQ(Command(104, Bytes().u8(1).u32(71).str()), 0);
  EvNowTick = start + 2000;
  ASSERT_EQ(Command(102, Record(71), RecordBits()), 0);
  EXPECT_TRUE(system->GetWaitDelete().empty());
  EXPECT_EQ(g_dataChanges, 1);
  EvNowTick = start + 9000;
  system->Update(0);
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindCreature(71), creature);
  // Two leaves without a return: gone at the second.
  ASSERT_EQ(Command(104, Bytes().u8(2).u32(71).u32(71).str()), 0);
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindCreature(71), nullptr);
  EXPECT_TRUE(Logged("The creature 71 enter wait for delete list two times")) << All();
  // The player himself is never put on the list.
  ASSERT_EQ(Command(104, Bytes().u8(2).u32(static_cast<uint32_t>(user->GetObjectId())).u32(
                                 static_cast<uint32_t>(user->GetObjectId())).str()),
            0);
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindCreature(static_cast<uint32_t>(user->GetObjectId())), user);
  EXPECT_TRUE(system->GetWaitDelete().empty());
  EXPECT_TRUE(Logged("is the player; ignored")) << All();
  // An unknown creature is a line.
  GetEventBroadcast()->BroadcastEvent1(&g_evCreLeaveView, EvArg('d', 4242));
  EXPECT_TRUE(Logged("Event_CreatureLeaveView: 未找到ID为[4242]的Creature")) << All();
  EvNowTick = start;
}

TEST_F(SceneCltTest, WalkBlocksAreReadWithinTheirRadiusAndTheirBits) {
  auto block = [](int16_t r) { return Bytes().u32(10).u32(20).u16(static_cast<uint16_t>(r)).str(); };
  // Radius 0 carries exactly one cell.
  ASSERT_EQ(Command(106, block(0), "1"), 0);
  EXPECT_EQ(system->GetWalkBlockCells(), std::vector<uint8_t>{1});
  ASSERT_EQ(Command(106, block(1), "010000001"), 0);
  EXPECT_EQ(system->GetWalkBlockCells(), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 1}));
  // Lying radii: fewer bits than cells, a negative radius, more than the cap.
  const struct {
    int16_t r;
    std::string bits;
  } bad[] = {{1, "0100"}, {-1, ""}, {65, std::string(2040, '0')}, {32767, "1"}};
  for (const auto& c : bad) {
    lines.clear();
    EXPECT_EQ(Command(106, block(c.r), c.bits), 1) << c.r;
    EXPECT_TRUE(Logged("s2c_walk_block: radius")) << c.r << All();
  }
  EXPECT_EQ(system->GetWalkBlockCells().size(), 9u);
  EXPECT_EQ(Command(106, Bytes().u32(10).str()), 1);
}

TEST_F(SceneCltTest, ThePlayersLeaveUnloadsTheScene) {
  ASSERT_TRUE(EnterMeadow());
  ASSERT_EQ(Command(102, Record(71), RecordBits()), 0);
  ASSERT_EQ(Command(104, Bytes().u8(1).u32(71).str()), 0);
  // Not a user, or nobody: nothing changes.
  EXPECT_EQ(Command(105, Bytes().u32(71).str()), 0);
  EXPECT_EQ(Command(105, Bytes().u32(4242).str()), 0);
  EXPECT_NE(system->GetGameScene(), nullptr);
  EXPECT_EQ(Command(105, Bytes().str()), 1);
  ASSERT_EQ(Command(105, Bytes().u32(static_cast<uint32_t>(user->GetObjectId())).str()), 0);
  world->CompletePendingDestructions();
  EXPECT_EQ(system->GetGameScene(), nullptr);
  EXPECT_EQ(world->FindObject(900), nullptr);
  EXPECT_EQ(user->GetScene(), nullptr);
  EXPECT_TRUE(system->GetWaitDelete().empty());
  EXPECT_EQ(g_closed, 1);
  // The player may enter again.
  ASSERT_TRUE(EnterMeadow());
  EXPECT_EQ(user->GetScene(), system->GetGameScene());
}

TEST_F(SceneCltTest, TheCacheTicksOnTheSystemsTimer) {
  CSceneCache* cache = system->GetSceneCache();
  ASSERT_NE(cache, nullptr);
  ASSERT_TRUE(EnterMeadow());
  // The test's documents have no block grid: the player stands in no block.
  cache->GetMutableIndex()[1][0].push_back(SSceneNpcEntry());
  system->OnTimer(SCENE_CLT_TIMER);
  system->OnTimer(SCENE_CLT_TIMER + 1);
  EXPECT_EQ(cache->GetPrecachedCount(), 0u);
}

}  // namespace

namespace {

TEST_F(SceneCltTest, ThePresentLoadsAsManyModelsAFrameAsTheSceneSystemSays) {
  EXPECT_EQ(GetSceneModelLoadBudget(), 7);
  system->Exit();
  delete system;
  system = nullptr;
  EXPECT_EQ(GetSceneModelLoadBudget(), SCENE_MODEL_LOAD_BUDGET_DEFAULT);
}

}  // namespace

namespace {

TEST_F(SceneCltTest, ViewDistancesAndCameraPlanesComeFromTheSceneSystemsTables) {
  clienttest::Put("local/common/scene/scene_config.lua",
                  std::string(kSceneConfig) +
                      "Graph_ViewDistance_Fog_Near = {1, 2}\nGraph_ViewDistance_Fog_Far = {3, 4}\n"
                      "Graph_ViewDistance_Model_Alpha = {5, 6}\nGraph_ViewDistance_Model_Show = {7, 8}\n"
                      "Graph_ViewDistance_LOD0 = {9, 10}\nGraph_ViewDistance_LOD1 = {50, 11}\n"
                      "Graph_ViewDistance_LOD2 = {12, 13}\nGraph_ViewDistance_Camear_Near = {14, 15}\n"
                      "Graph_ViewDistance_Camear_Far = {16, 17}\n");
  // The present scene takes the seven distances of a level; the camera the
  // two planes.
  CPresentScene presentScene;
  CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
  CGameSystemMgr manager;
  CGameSystemMgr::SetCurrent(&manager);
  ResetGsSceneCltCache();
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\nscene = \"CGsSceneClt\"\n"));
  ASSERT_TRUE(manager.Init(&ini)) << All();
  ASSERT_NE(FindGsScene(), nullptr);
  struct Case {
    int32_t level;
    float fogNear, fogFar, fadeStart, viewDistance;
    int32_t lod0, lod1, lod2;
    int32_t nearPlane, farPlane;
  } cases[] = {
      {1, 2, 4, 6, 8, 100, 121, 169, 15, 17},
      {0, 1, 3, 5, 7, 81, 2500, 144, 14, 16},
      {2, 400, 4000, 3500, 4000, 900, 4900, 14400, 3, 5000},
      {-1, 400, 4000, 3500, 4000, 900, 4900, 14400, 3, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    presentScene.SetViewDistances(-1, -1, -1, -1, -1, -1, -1);
    presentScene.m_bFogOverride = 0;
    presentScene.m_bDetailLevels = 0;
    presentScene.ApplyViewDistances(c.level);
    EXPECT_FLOAT_EQ(presentScene.m_fFogOverrideStart, c.fogNear);
    EXPECT_FLOAT_EQ(presentScene.m_fFogOverrideEnd, c.fogFar);
    EXPECT_FLOAT_EQ(presentScene.m_fFadeStart, c.fadeStart);
    EXPECT_FLOAT_EQ(presentScene.m_fViewDistance, c.viewDistance);
    EXPECT_EQ(presentScene.m_detailThreshold[0], c.lod0);
    EXPECT_EQ(presentScene.m_detailThreshold[1], c.lod1);
    EXPECT_EQ(presentScene.m_detailThreshold[2], c.lod2);
    EXPECT_EQ(presentScene.m_bFogOverride, 1);
    EXPECT_EQ(presentScene.m_bDetailLevels, 1);
    EXPECT_EQ(FindGsScene()->GetCameraNear(c.level), c.nearPlane);
    EXPECT_EQ(FindGsScene()->GetCameraFar(c.level), c.farPlane);
  }
  manager.Exit();
  CGameSystemMgr::SetCurrent(previous);
  ResetGsSceneCltCache();
}

}  // namespace

// ---- the walk grid of a loaded document ----

TEST_F(SceneCltTest, TheDocumentsGridAnswersTilesLinesAndPaths) {
  EXPECT_EQ(MakeSceneWalkGrid(nullptr), nullptr);
  TslScene doc;
  ASSERT_TRUE(doc.Init(nullptr));
  ASSERT_TRUE(doc.AllocBlockMaps(1, 1, 0, 0));
  TslBlockMap* map = doc.GetBlockMapRaw(0, 0);
  TslBlock* block = doc.CreateBlock(map);
  map->m_pBlock = block;
  block->CreateNew(false, 0, 0);
  // A wall at column 5 from row 0 to row 9.
  for (int y = 0; y < 10; ++y) *block->TileAttr(5, y) = 0x01;
  IWalkGrid* grid = MakeSceneWalkGrid(&doc);
  ASSERT_NE(grid, nullptr);

  int tx = 0, ty = 0;
  grid->WorldToTile(110.0f, 70.0f, &tx, &ty);
  EXPECT_EQ(tx, 5);
  EXPECT_EQ(ty, 3);
  float x = 0, y = 0;
  grid->TileToWorld(5, 3, &x, &y);
  EXPECT_FLOAT_EQ(x, 110.0f);
  EXPECT_FLOAT_EQ(y, 70.0f);
  ASSERT_NE(grid->FindTileAttr(5, 3), nullptr);
  EXPECT_EQ(*grid->FindTileAttr(5, 3), 0x01);
  EXPECT_EQ(grid->FindTileAttr(300, 3), nullptr);
  EXPECT_FALSE(grid->IsPassable(110.0f, 70.0f, 0xFF));
  EXPECT_TRUE(grid->IsPassable(90.0f, 70.0f, 0xFF));
  EXPECT_FALSE(grid->IsLineClear(0, 3, 9, 3, 0xFF));
  EXPECT_TRUE(grid->IsLineClear(0, 12, 9, 12, 0xFF));
  // The wall tile as the end: it stops the line unless the end is left out.
  EXPECT_FALSE(grid->IsLineClear(0, 3, 5, 3, 0xFF));
  EXPECT_TRUE(grid->IsLineClear(0, 3, 5, 3, 0xFF, true));

  // The path goes round the wall's end, start first and target last.
  WalkPathPtr path = grid->FindPath(2, 3, 8, 3, 60);
  ASSERT_NE(path.Get(), nullptr);
  ASSERT_TRUE(path->IsValid());
  EXPECT_EQ(path->m_points.front(), std::make_pair(2, 3));
  EXPECT_EQ(path->m_points.back(), std::make_pair(8, 3));
  bool below = false;
  for (const auto& p : path->m_points) below = below || p.second >= 10;
  EXPECT_TRUE(below);
  // A walled-in target is no path.
  for (int y = 0; y < 3; ++y)
    for (int x = 19; x < 22; ++x)
      if (x != 20 || y != 1) *block->TileAttr(x, y) = 0x01;
  path = grid->FindPath(2, 12, 20, 1, 60);
  ASSERT_NE(path.Get(), nullptr);
  EXPECT_FALSE(path->IsValid());
  delete grid;
  doc.Close();
}

TEST_F(SceneCltTest, TheTestWalkGridTestsStraightLinesAsTheDocumentsGridDoes) {
  // The same walls in a document's block and in the tests' own grid.
  TslScene doc;
  ASSERT_TRUE(doc.Init(nullptr));
  ASSERT_TRUE(doc.AllocBlockMaps(1, 1, 0, 0));
  TslBlockMap* map = doc.GetBlockMapRaw(0, 0);
  TslBlock* block = doc.CreateBlock(map);
  map->m_pBlock = block;
  block->CreateNew(false, 0, 0);
  CWalkGrid tiles(256, 256);
  for (const auto& wall : {std::make_pair(5, 3), std::make_pair(0, 7), std::make_pair(255, 9)}) {
    *block->TileAttr(wall.first, wall.second) = 0x01;
    tiles.SetTile(wall.first, wall.second, 0x01);
  }
  IWalkGrid* real = MakeSceneWalkGrid(&doc);
  ASSERT_NE(real, nullptr);
  struct Case {
    int x0, y0, x1, y1;
    bool excludeEnd, clear;
  } cases[] = {
      {0, 3, 9, 3, false, false},     // through the wall
      {0, 3, 5, 3, true, true},       // the wall is the end, left out
      {5, 3, 9, 3, false, true},      // the wall is the start, which never counts
      {0, 7, 0, 20, false, true},     // likewise on a column
      {-20, 3, -1, 3, false, true},   // wholly outside the grid: nothing stops it
      {-5, 7, 3, 7, false, false},    // from outside into the wall
      {250, 12, 300, 12, false, true},  // leaving the grid
      {250, 9, 300, 9, false, false},   // leaving it through the wall on the edge
      {1, 1, 1 << 25, 1, false, false}, // an end far outside is never in sight
  };
  for (const Case& c : cases) {
    EXPECT_EQ(real->IsLineClear(c.x0, c.y0, c.x1, c.y1, 0xFF, c.excludeEnd), c.clear)
        << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_EQ(tiles.IsLineClear(c.x0, c.y0, c.x1, c.y1, 0xFF, c.excludeEnd), c.clear)
        << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
  delete real;
  doc.Close();
}
