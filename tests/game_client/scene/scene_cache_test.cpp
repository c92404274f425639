// The scene cache's NPC index: the file's bytes read and written (cut and
// lying files keep what they hold and say so), the load and save through the
// engine's files, the build from placement scripts when the marker lies in
// the working folder, and the precache of at most three blocks with the
// least-used one giving way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor/ev_object_data.h"
#include "game_client/client_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_scene/scene_cache.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"

namespace {

std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Record(float x, float y, uint8_t dir, uint16_t npc, uint16_t model) {
  std::string out(reinterpret_cast<const char*>(&x), 4);
  out.append(reinterpret_cast<const char*>(&y), 4);
  out += U32(0xDEADBEEF);  // the reserved word: ignored
  out.push_back(static_cast<char>(dir));
  out.append(reinterpret_cast<const char*>(&npc), 2);
  out.append(reinterpret_cast<const char*>(&model), 2);
  return out;
}

size_t Entries(const SceneNpcIndex& index) {
  size_t n = 0;
  for (const auto& scene : index)
    for (const auto& block : scene.second) n += block.second.size();
  return n;
}

TEST(SceneNpcIndexBytes, ReadsWhatTheFileHoldsAndSaysWhereItEnds) {
  const std::string one = U32(1) + U32(7) + U32(1) + U32(3) + U32(2) + Record(10, 20, 4, 0, 0) + Record(30, 40, 5, 0, 0);
  struct {
    const char* name;
    std::string bytes;
    ESceneNpcIndexRead result;
    size_t scenes;
    size_t entries;
  } cases[] = {
      {"empty file", "", SCENE_NPC_INDEX_SIZE_ERROR, 0, 0},
      {"three bytes", std::string("\x01\x00\x00", 3), SCENE_NPC_INDEX_SIZE_ERROR, 0, 0},
      {"no scenes", U32(0), SCENE_NPC_INDEX_OK, 0, 0},
      {"one scene, one block, two NPCs", one, SCENE_NPC_INDEX_OK, 1, 2},
      {"a scene count that lies", U32(5) + one.substr(4), SCENE_NPC_INDEX_CUT_SHORT, 1, 2},
      {"an entry count that lies", U32(1) + U32(7) + U32(1) + U32(3) + U32(0x7fffffff) + Record(1, 2, 3, 0, 0),
       SCENE_NPC_INDEX_CUT_SHORT, 1, 0},
      {"a record cut short", one.substr(0, one.size() - 1), SCENE_NPC_INDEX_CUT_SHORT, 1, 0},
      {"a block count that lies", U32(1) + U32(7) + U32(0xffffffff), SCENE_NPC_INDEX_CUT_SHORT, 1, 0},
  };
  for (const auto& c : cases) {
    SceneNpcIndex index;
    EXPECT_EQ(ReadSceneNpcIndex(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                SSceneNpcIndexLookups(), &index),
              c.result)
        << c.name;
    EXPECT_EQ(index.size(), c.scenes) << c.name;
    EXPECT_EQ(Entries(index), c.entries) << c.name;
  }
}

TEST(SceneNpcIndexBytes, WritesWhatItReadsWithRowsByTheirIds) {
  static SNpc npc;
  npc.ID = 1001;
  SSceneNpcIndexLookups lookups;
  lookups.npc = [](uint16_t id) -> const SNpc* { return id == 1001 ? &npc : nullptr; };
  const std::string bytes =
      U32(1) + U32(3) + U32(1) + U32(9) + U32(2) + Record(1.5f, -2.5f, 200, 1001, 0) + Record(3, 4, 1, 55, 66);
  SceneNpcIndex index;
  ASSERT_EQ(ReadSceneNpcIndex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), lookups, &index),
            SCENE_NPC_INDEX_OK);
  const std::vector<SSceneNpcEntry>& list = index[3][9];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].npc, &npc);
  EXPECT_FLOAT_EQ(list[0].x, 1.5f);
  EXPECT_FLOAT_EQ(list[0].y, -2.5f);
  EXPECT_EQ(list[0].dir, 200);
  // Unknown ids give entries without rows.
  EXPECT_EQ(list[1].npc, nullptr);
  EXPECT_EQ(list[1].model, nullptr);
  // Written again: the known row keeps its id, the unknown ones become 0,
  // the reserved word 0.
  const std::string again = WriteSceneNpcIndex(index);
  const std::string expected =
      U32(1) + U32(3) + U32(1) + U32(9) + U32(2) + Record(1.5f, -2.5f, 200, 1001, 0) + Record(3, 4, 1, 0, 0);
  std::string zeroed = expected;
  // Records start after the five counts; the reserved word is 8 bytes in.
  for (size_t at : {size_t(20 + 8), size_t(20 + 17 + 8)}) memset(&zeroed[at], 0, 4);
  EXPECT_EQ(again, zeroed);
}

class SceneCacheTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartClient()) << All();
    lines.clear();
  }
  void TearDown() override {
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  bool Has(const std::string& text) const { return All().find(text) != std::string::npos; }
  // Blocks 1 to 5 of scene 1 hold NPCs (entries without model rows); 6 holds none.
  static void FillIndex(CSceneCache& cache) {
    for (uint32_t b = 1; b <= 5; ++b) cache.GetMutableIndex()[1][b].push_back(SSceneNpcEntry());
  }
};

TEST_F(SceneCacheTest, WithoutMarkerOrFileInitSucceedsEmptyAndSaysSo) {
  CSceneCache cache;
  ASSERT_TRUE(cache.Init());
  EXPECT_TRUE(cache.GetIndex().empty());
  EXPECT_TRUE(Has("read file " + GetLocalizeCommonFile("scene/scene_npc_idx.dat") + " error")) << All();
  EXPECT_TRUE(Has("scene cache cost:")) << All();
}

TEST_F(SceneCacheTest, AShortFileFailsTheLoadWithTheSizeLine) {
  const std::string path = GetLocalizeCommonFile("scene/scene_npc_idx.dat");
  clienttest::Put(path, std::string("\x02\x00\x00", 3));
  CSceneCache cache;
  EXPECT_FALSE(cache.SerializeIndex(path.c_str(), 0));
  EXPECT_TRUE(Has("read file " + path + " error: size error")) << All();
  // Init still succeeds on it.
  EXPECT_TRUE(cache.Init());
}

TEST_F(SceneCacheTest, SaveAndLoadGiveTheSameIndexAndABadPathAnswersFalse) {
  CSceneCache saved;
  FillIndex(saved);
  saved.GetMutableIndex()[1][2][0].x = 12.5f;
  saved.GetMutableIndex()[1][2][0].dir = 9;
  ASSERT_TRUE(saved.SerializeIndex("saved_idx.dat", 1));
  CSceneCache loaded;
  ASSERT_TRUE(loaded.SerializeIndex("saved_idx.dat", 0));
  ASSERT_EQ(loaded.GetIndex().size(), 1u);
  EXPECT_EQ(loaded.GetIndex().at(1).size(), 5u);
  EXPECT_FLOAT_EQ(loaded.GetIndex().at(1).at(2)[0].x, 12.5f);
  EXPECT_EQ(loaded.GetIndex().at(1).at(2)[0].dir, 9);
  // Other modes do nothing.
  EXPECT_TRUE(loaded.SerializeIndex("saved_idx.dat", 7));
  // A file that cannot be opened for writing answers false with a line.
  lines.clear();
  EXPECT_FALSE(saved.SerializeIndex("no/such/folder/idx.dat", 1));
  EXPECT_TRUE(Has("write file no/such/folder/idx.dat error")) << All();
}

TEST_F(SceneCacheTest, TheSavedFileListsScenesAndBlocksByIdAndComesBackTheSame) {
  const uint32_t scenes[] = {7, 2, 40, 1};
  const uint32_t blocks[] = {9, 3, 200, 1};
  CSceneCache saved;
  for (uint32_t s : scenes)
    for (uint32_t b : blocks) {
      SSceneNpcEntry entry;
      entry.x = static_cast<float>(s * 1000 + b);
      saved.GetMutableIndex()[s][b].push_back(entry);
    }
  ASSERT_TRUE(saved.SerializeIndex("first.dat", 1)) << All();
  // Scenes, then each scene's blocks, by ascending id.
  std::string expected = U32(4);
  for (uint32_t s : {1u, 2u, 7u, 40u}) {
    expected += U32(s) + U32(4);
    for (uint32_t b : {1u, 3u, 9u, 200u}) {
      const float x = static_cast<float>(s * 1000 + b), y = 0.0f;
      expected += U32(b) + U32(1) + std::string(reinterpret_cast<const char*>(&x), 4) +
                  std::string(reinterpret_cast<const char*>(&y), 4) + U32(0) + std::string(5, '\0');
    }
  }
  EXPECT_EQ(clienttest::Read("first.dat"), expected);
  // Read and saved again, the file is the same.
  CSceneCache loaded;
  ASSERT_TRUE(loaded.SerializeIndex("first.dat", 0)) << All();
  ASSERT_TRUE(loaded.SerializeIndex("second.dat", 1)) << All();
  EXPECT_EQ(clienttest::Read("second.dat"), clienttest::Read("first.dat"));
}

TEST_F(SceneCacheTest, AFourthBlockMakesTheLeastUsedGiveWay) {
  CSceneCache cache;
  FillIndex(cache);
  cache.TickInBlock(1, 1);
  cache.TickInBlock(1, 1);  // use count 2
  cache.TickInBlock(1, 2);  // 1
  cache.TickInBlock(1, 3);
  cache.TickInBlock(1, 3);
  cache.TickInBlock(1, 3);  // 3
  EXPECT_EQ(cache.GetPrecachedCount(), 3u);
  EXPECT_EQ(cache.GetUseCount(1), 2u);
  EXPECT_EQ(cache.GetUseCount(3), 3u);
  // A block without NPCs precaches nothing and makes nothing give way.
  cache.TickInBlock(1, 6);
  EXPECT_EQ(cache.GetPrecachedCount(), 3u);
  EXPECT_FALSE(cache.IsPrecached(6));
  // The fourth block: block 2, used least, goes.
  cache.TickInBlock(1, 4);
  EXPECT_EQ(cache.GetPrecachedCount(), 3u);
  EXPECT_TRUE(cache.IsPrecached(4));
  EXPECT_FALSE(cache.IsPrecached(2));
  EXPECT_TRUE(cache.IsPrecached(1));
  EXPECT_TRUE(cache.IsPrecached(3));
  EXPECT_EQ(cache.GetUseCount(4), 1u);
  // Entries without a model row hold no objects.
  ASSERT_NE(cache.GetPrecached(4), nullptr);
  EXPECT_TRUE(cache.GetPrecached(4)->empty());
  EXPECT_TRUE(Has("Precache block [4] costs")) << All();
  // A fifth: block 4 (1 use) goes before block 1 (2 uses).
  cache.TickInBlock(1, 5);
  EXPECT_FALSE(cache.IsPrecached(4));
  EXPECT_TRUE(cache.IsPrecached(1));
  // Another scene's index knows none of these blocks.
  cache.TickInBlock(2, 4);
  EXPECT_FALSE(cache.IsPrecached(4));
}

TEST_F(SceneCacheTest, APrecachedNpcsModelFilesAreLoadedByTheNamesTheModelRowGives) {
  // The sample model table names its actors with their extension.
  clienttest::PutSampleActors({"hero.koa"});
  SModel row;
  row.id = 4;
  row.act = "hero.koa";
  row.deadModel = "hero.koa";
  SSceneNpcEntry entry;
  entry.model = &row;
  CSceneCache cache;
  cache.GetMutableIndex()[1][7].push_back(entry);
  cache.TickInBlock(1, 7);
  const std::vector<SPrecachedNpc>* held = cache.GetPrecached(7);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->size(), 1u);
  ASSERT_NE((*held)[0].actor, nullptr) << All();
  EXPECT_EQ((*held)[0].actor->m_key, "hero.koa");
  EXPECT_EQ((*held)[0].deadModel, (*held)[0].actor);
  EXPECT_FALSE(Has("Can't find file")) << All();
}

TEST_F(SceneCacheTest, OnlyTheLocalPlayerLeavingASceneReleasesTheBlocks) {
  CGameWorld* world = GetGameWorld();
  ASSERT_NE(world, nullptr);
  CGameUser* user = world->CreateUser();
  ASSERT_NE(user, nullptr);
  SetUser(user);
  CSceneCache cache;
  ASSERT_TRUE(cache.Init());
  FillIndex(cache);
  cache.TickInBlock(1, 1);
  cache.TickInBlock(1, 2);
  CGameUser* other = world->CreateUser();
  ASSERT_NE(other, nullptr);
  GetEventBroadcast()->BroadcastEvent2(&g_evCreLeaveScene,
                                       EvArg('p', static_cast<void*>(static_cast<CGameCreature*>(other))),
                                       EvArg('p', static_cast<void*>(nullptr)));
  EXPECT_EQ(cache.GetPrecachedCount(), 2u);
  GetEventBroadcast()->BroadcastEvent2(&g_evCreLeaveScene,
                                       EvArg('p', static_cast<void*>(static_cast<CGameCreature*>(user))),
                                       EvArg('p', static_cast<void*>(nullptr)));
  EXPECT_EQ(cache.GetPrecachedCount(), 0u);
  SetUser(nullptr);
  world->DestroyObject(other, true);
  world->DestroyObject(user, true);
}

TEST_F(SceneCacheTest, WithTheMarkerABadPlacementScriptFailsInit) {
  clienttest::Put("local/common/scene/scenes.csv",
                  "ID,Name,File,MonsterFile,AreaFile,PkAreaFile,PathData,Sky,Desc\n"
                  "1,meadow,scene\\meadow\\meadow.scn,scene/meadow_npc.lua,,,,,\n");
  clienttest::Put("__build_scene_cache__.txt", "");
  struct {
    const char* script;
    const char* line;
  } cases[] = {{"this is not lua(", "[CSceneCache::BuildBlockNpcIndex] Load Script"},
               {"x = 1\n", "Error:"}};
  for (const auto& c : cases) {
    clienttest::Put(GetLocalizeCommonFile("scene/meadow_npc.lua"), c.script);
    lines.clear();
    // Without the scene system the table is empty: the cache builds nothing.
    CSceneCache cache;
    EXPECT_TRUE(!cache.BuildScene(1, "scene/meadow_npc.lua", "scene\\meadow\\meadow.scn")) << c.script;
    EXPECT_TRUE(Has(c.line)) << c.script << All();
  }
}

}  // namespace
