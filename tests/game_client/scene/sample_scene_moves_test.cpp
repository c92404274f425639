// The server's moves of a creature in the sample scene, the whole sample
// client running: every game system of its client_game.ini over its own
// tables, the scene engine opening the sample scene, the presentation
// showing it. The player comes in by the server's record and the scene
// system's entry, an NPC by its grid record, and "s2c_moveto" then places
// and walks it. A walk whose facing is too short to take a direction from
// leaves the facing it had; a place far off the walk grid asks the path
// finder for no search from there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_scene/gs_scene_clt.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "scene/tslb_path_find.h"
#include "scene/tslb_scene.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/misc/game_system.h"
#include "shared/packet_bytes.h"
#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_npc.h"
#include "support/loopback/loopback_user.h"
#include "ui/ui_main.h"

namespace sample_scene_moves_test {

namespace {

using clienttest::Put;
using clienttest::Read;
using gstest::Bytes;

constexpr uint32_t kSceneObjectId = 900001;
constexpr int32_t kSceneId = 1;
const char kSceneFile[] = "scene\\sample\\sample.scn";
// The player's place in the sample scene's yard, and the NPC's beside him.
constexpr float kEnterX = 2550.0f, kEnterY = 2450.0f;
constexpr float kNpcX = 2590.0f, kNpcY = 2450.0f;
constexpr uint32_t kNpcObjectId = 0x00200001;
constexpr int32_t kSampleNpcId = 101;

// Copies a folder of the sample client but the UTF-8 sources of its GBK
// files.
void CopySample(const std::string& from, const std::string& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      CopySample(entry.path().string(), to + "/" + name);
    } else if (name.size() < 3 || name.compare(name.size() - 3, 3, ".u8") != 0) {
      Put(to + "/" + name, Read(entry.path().string()));
    }
  }
}

void Link(const std::string& from, const std::string& to) {
  std::filesystem::remove_all(to);
  ASSERT_EQ(symlink(from.c_str(), to.c_str()), 0) << to;
}

class SampleSceneMovesTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The sample client's data, its engines with the scene engine and the
    // presentation, and what it only reads linked in.
    std::string engines = clienttest::EngineIni(false);
    const std::string section = "[base.engine]\n";
    engines.insert(engines.find(section) + section.size(), "scene = \"local,CPresentSceneMgr\"\n");
    Put("client_engine.ini", engines);
    Put("client_game.ini", Read(EV_CLIENT_DIR "/client_game.ini"));
    CopySample(EV_CLIENT_DIR "/local", "local");
    Put("script/ui_script.lua", Read(EV_CLIENT_DIR "/packed/script/ui_script.lua"));
    for (const char* folder : {"scene", "texture", "model", "audio", "music"}) {
      Link(std::string(EV_CLIENT_DIR "/packed/") + folder, folder);
      if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(StartClient()) << All();
    ResetClientTickState();
    client->SetStage("gs_game");
    stage = client->FindStage("gs_game");
    ASSERT_NE(stage, nullptr);
    scenes = GetGsSceneClt();
    ASSERT_NE(scenes, nullptr) << All();
    EnterPlayer();
  }

  void TearDown() override {
    if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
    if (CGameWorld* world = GetGameWorld()) {
      CGameUser* user = GetUser();
      if (user) user->LeaveScene();
      if (scenes) scenes->UnloadScene();
      if (user) world->DestroyObject(user, true);
      if (client) client->SetStage("");
      SetUser(nullptr);
      world->CompletePendingDestructions();
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
      world->CompletePendingDestructions();
    }
    CGameStageGame::DestroyServerScript();
    ClientTest::TearDown();
  }

  // A message of a game system as the game stage takes it off the network.
  int32_t ToSystem(const char* name, uint16_t command, const std::string& body, const std::string& bits = "") {
    CGameSystemMgr* systems = CGameSystemMgr::GetCurrent();
    CGameSystemImp* system = systems ? systems->FindByName(name) : nullptr;
    EXPECT_NE(system, nullptr) << name;
    if (!system) return -99;
    return ToStage(MSG_GAME_SYSTEM, Bytes().u8(system->GetSystemId()).u16(command).str() + body, bits);
  }
  int32_t ToStage(int32_t id, const std::string& body, const std::string& bits = "") {
    ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    EXPECT_TRUE(packet.LoadForRead(body.data(), static_cast<int>(body.size()), bits.data(),
                                   static_cast<int>(bits.size() * 8)));
    return stage->OnCmd(id, &packet) ? 0 : 1;
  }
  // The client's frames, 100 ms each.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      EvNowTick += 100;
      client->Tick(0.1f);
    }
  }

  // The server's record of the player, then his entry into the sample scene.
  void EnterPlayer() {
    LoopbackRole role;
    role.dbid = 4242;
    role.name = "Mover";
    role.level = 10;
    role.party = 0;
    role.appearance = LoopbackRole::Appearance(0, 0, 0);
    SActor* actor = GetActorRes(0, 0);
    ev_base::EvMemPacket record(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    record.BeginWrite();
    LoopbackWriteUserRecord(record, role, "mover", "mover", actor ? actor->modelId : 0, 0);
    ASSERT_FALSE(record.IsError());
    record.BeginRead();
    GetEventBroadcast()->BroadcastEvent1(&g_evUserEnterGame, EvArg('p', static_cast<const void*>(&record)));
    ASSERT_NE(GetUser(), nullptr) << All();
    const std::string entry =
        Bytes().u32(kSceneObjectId).u8(0).u32(kSceneId).text(kSceneFile).f32(kEnterX).f32(kEnterY).f32(0).str();
    ASSERT_EQ(ToSystem("scene", 101, entry), 0) << All();
    ASSERT_NE(GetUser()->GetScene(), nullptr) << All();
    ASSERT_NE(SceneDoc(), nullptr) << "the sample scene did not open";
  }

  // The sample NPC comes into view by its grid record, and is shown.
  CGameCreature* EnterNpc() {
    LoopbackNpc npc;
    npc.objectId = kNpcObjectId;
    npc.npcId = kSampleNpcId;
    npc.name = "Wolf";
    npc.x = kNpcX;
    npc.y = kNpcY;
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    p.BeginWrite();
    LoopbackWriteNpcGridRecord(p, npc);
    uint32_t noMarks = 0;
    p.SerializeBits(&noMarks, 1);
    p.WriteByte(0);
    const std::string bytes(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
    const std::string bits(reinterpret_cast<const char*>(p.GetBitBuffer()),
                           static_cast<size_t>((p.GetBitPosition() + 7) / 8));
    EXPECT_EQ(ToSystem("scene", 102, bytes, bits), 0) << All();
    CGameCreature* creature = FindWorldCreature(kNpcObjectId);
    EXPECT_NE(creature, nullptr) << All();
    // The model loads over the next frames.
    for (int i = 0; i < 50 && creature && !Shown(); ++i) Frames(1);
    EXPECT_NE(Shown(), nullptr) << All();
    return creature;
  }
  CPresentCreature* Shown() const {
    CPresentCreature* shown = GetPresent()->FindPresentCreature(kNpcObjectId);
    return shown && shown->m_pGraph ? shown : nullptr;
  }
  // "s2c_moveto": the creature, the place the server has it at, the point
  // it walks to and the flags.
  int32_t MoveTo(uint32_t id, float x, float y, float toX, float toY) {
    return ToStage(MSG_S2C_MOVETO, Bytes().u32(id).f32(x).f32(y).f32(toX).f32(toY).u8(0x21).str());
  }
  TslScene* SceneDoc() const {
    CGameScene* scene = scenes ? scenes->GetGameScene() : nullptr;
    return scene ? static_cast<TslScene*>(scene->GetSceneData()) : nullptr;
  }
  int CountLines(const std::string& part) const {
    int n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }

  CGameStage* stage = nullptr;
  CGsSceneClt* scenes = nullptr;
};

float Denormal(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST_F(SampleSceneMovesTest, AWalkWhoseFacingIsTooShortForADirectionKeepsTheFacingItHad) {
  const struct {
    const char* what;
    float x, y, toX, toY;
  } cases[] = {
      // Placed at (1.8e-43, 4.5e-44), walking to (2.9e-39, 1.8e-43): a
      // facing of denormals whose squares are 0.
      {"denormals", Denormal(0x81), Denormal(0x20), Denormal(0x00200001), Denormal(0x81)},
      {"a step of 1e-30", 1e-30f, 1e-30f, 2e-30f, 1e-30f},
      {"a step of 1e-20", 1e-20f, 0.0f, 2e-20f, 1e-20f},
      {"the same point", 300.0f, 300.0f, 300.0f, 300.0f},
  };
  CGameCreature* npc = EnterNpc();
  ASSERT_NE(npc, nullptr);
  const EvVector3 before = npc->m_direction;
  ASSERT_TRUE(before.x != 0.0f || before.y != 0.0f);
  const float length = std::sqrt(before.x * before.x + before.y * before.y);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(MoveTo(kNpcObjectId, c.x, c.y, c.toX, c.toY), 0) << All();
    EXPECT_EQ(npc->m_position.x, c.x) << "the server's place is taken";
    EXPECT_EQ(npc->m_direction.x, before.x);
    EXPECT_EQ(npc->m_direction.y, before.y);
    ASSERT_NO_THROW(Frames(3)) << All();
    CPresentCreature* shown = Shown();
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(shown->m_vDir.x, before.x / length, 1e-5f);
    EXPECT_NEAR(shown->m_vDir.y, before.y / length, 1e-5f);
    // Back beside the player for the next case.
    ASSERT_EQ(MoveTo(kNpcObjectId, kNpcX, kNpcY, kNpcX, kNpcY), 0) << All();
    ASSERT_NO_THROW(Frames(1)) << All();
  }
}

TEST_F(SampleSceneMovesTest, AWalkFacesItsTargetHoweverFarTheTargetIs) {
  // Near targets are walked to by way of tile centres, each faced in turn;
  // far ones have no way within the search's reach and stay faced.
  const struct {
    bool relative;
    float toX, toY;
    float dirX, dirY;
  } cases[] = {
      {true, 100.0f, 0.0f, 1.0f, 0.0f},
      {true, 0.0f, -100.0f, 0.0f, -1.0f},
      // Squares past the float range: the direction is still the target's.
      {false, 3e38f, 3e38f, 0.70710678f, 0.70710678f},
      {false, -3e38f, kNpcY, -1.0f, 0.0f},
  };
  CGameCreature* npc = EnterNpc();
  ASSERT_NE(npc, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.toX) + ", " + std::to_string(c.toY));
    const float x = npc->m_position.x, y = npc->m_position.y;
    const float toX = c.relative ? x + c.toX : c.toX, toY = c.relative ? y + c.toY : c.toY;
    ASSERT_EQ(MoveTo(kNpcObjectId, x, y, toX, toY), 0) << All();
    ASSERT_NO_THROW(Frames(1)) << All();
    CPresentCreature* shown = Shown();
    ASSERT_NE(shown, nullptr);
    // The figure shows the creature's facing, as a unit vector.
    const double fx = npc->m_direction.x, fy = npc->m_direction.y, length = std::hypot(fx, fy);
    ASSERT_GT(length, 0.0);
    EXPECT_NEAR(shown->m_vDir.x, fx / length, 1e-4);
    EXPECT_NEAR(shown->m_vDir.y, fy / length, 1e-4);
    EXPECT_NEAR(shown->m_vDir.x, c.dirX, 0.1f);
    EXPECT_NEAR(shown->m_vDir.y, c.dirY, 0.1f);
  }
}

// A place past the int range is off the scene's grid: the creature leaves
// its cell (no neighbour finds it there) and takes one again back on the map.
TEST_F(SampleSceneMovesTest, APlacePastTheIntRangeTakesTheCreatureOutOfTheGrid) {
  CGameCreature* npc = EnterNpc();
  ASSERT_NE(npc, nullptr);
  CGameScene* scene = scenes->GetGameScene();
  ASSERT_NE(scene, nullptr);
  int32_t column = -1, row = -1;
  ASSERT_TRUE(scene->GetGridCell(static_cast<int32_t>(kNpcX), static_cast<int32_t>(kNpcY), &column, &row));
  auto inCell = [scene, npc](int32_t c, int32_t r) {
    for (CGameCreature* other = scene->GetCellHead(c, r); other; other = other->m_pNextInCell)
      if (other == npc) return true;
    return false;
  };
  ASSERT_EQ(npc->m_gridX, column);
  ASSERT_EQ(npc->m_gridY, row);
  ASSERT_TRUE(inCell(column, row));
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x, y;
  } wild[] = {{1e30f, kNpcY}, {kNpcX, -4.3e10f}, {-1.7e38f, kNpcY}, {kNpcX, inf}, {-inf, -inf}};
  for (const auto& w : wild) {
    SCOPED_TRACE(std::to_string(w.x) + ", " + std::to_string(w.y));
    ASSERT_EQ(MoveTo(kNpcObjectId, w.x, w.y, w.x, w.y), 0) << All();
    ASSERT_NO_THROW(Frames(1)) << All();
    EXPECT_EQ(npc->m_position.x, w.x) << "the server's place is taken";
    EXPECT_EQ(npc->m_position.y, w.y) << "the server's place is taken";
    EXPECT_EQ(npc->m_gridX, SCENE_NO_CELL);
    EXPECT_FALSE(inCell(column, row));
    // Back in its cell between the wild places, so each one moves it out.
    ASSERT_EQ(MoveTo(kNpcObjectId, kNpcX, kNpcY, kNpcX, kNpcY), 0) << All();
    ASSERT_NO_THROW(Frames(1)) << All();
    EXPECT_EQ(npc->m_gridX, column);
    EXPECT_EQ(npc->m_gridY, row);
    EXPECT_TRUE(inCell(column, row));
  }
}

TEST_F(SampleSceneMovesTest, AWalkFromAPlaceFarOffTheWalkGridAsksForNoSearch) {
  CGameCreature* npc = EnterNpc();
  ASSERT_NE(npc, nullptr);
  TslPathFind& finder = SceneDoc()->GetPathFind();
  lines.clear();
  const struct {
    float x, y;
  } wild[] = {{2610.0f, 2.8e21f}, {-2.8e21f, 2450.0f}, {2610.0f, std::numeric_limits<float>::infinity()}};
  for (const auto& w : wild) {
    SCOPED_TRACE(std::to_string(w.x) + ", " + std::to_string(w.y));
    ASSERT_EQ(MoveTo(kNpcObjectId, w.x, w.y, 2630.0f, 2470.0f), 0) << All();
    ASSERT_NO_THROW(Frames(1)) << All();
    EXPECT_EQ(npc->m_position.y, w.y) << "the server's place is taken";
    EXPECT_EQ(finder.GetLastNodesUsed(), 0) << "a search from off the grid";
  }
  EXPECT_EQ(CountLines("TslScene::FindPath: tile ("), 3) << All();
  // Back on the grid the same walk goes.
  ASSERT_EQ(MoveTo(kNpcObjectId, 2610.0f, 2450.0f, 2630.0f, 2470.0f), 0) << All();
  ASSERT_NO_THROW(Frames(1)) << All();
  EXPECT_GT(npc->m_position.x, 2610.0f);
  EXPECT_GT(npc->m_position.y, 2450.0f);
}

}  // namespace

}  // namespace sample_scene_moves_test
