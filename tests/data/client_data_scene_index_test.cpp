// The scene NPC index the build writes with the cache's own builder: it
// reads in full and places the sample scene's one NPC (Elder Chen, 101) in
// its block at the position of the scene's placement script.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "gs_scene/scene_cache.h"

namespace {

TEST(ClientDataSceneIndex, TheBuiltIndexHoldsTheSampleScenesNpc) {
  std::ifstream in(std::string(EV_CLIENT_DIR) + "/local/common/scene/scene_npc_idx.dat", std::ios::binary);
  ASSERT_TRUE(in.good()) << "the build writes the index";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SceneNpcIndex index;
  ASSERT_EQ(ReadSceneNpcIndex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), SSceneNpcIndexLookups(),
                              &index),
            SCENE_NPC_INDEX_OK);
  ASSERT_EQ(index.size(), 1u);
  ASSERT_EQ(index.count(1), 1u) << "scene 1 of the scene table";
  size_t entries = 0;
  for (const auto& block : index.at(1)) {
    EXPECT_GE(block.first, 1u) << "a block map's number";
    for (const SSceneNpcEntry& e : block.second) {
      ++entries;
      EXPECT_FLOAT_EQ(e.x, 2610.0f);
      EXPECT_FLOAT_EQ(e.y, 2490.0f);
    }
  }
  EXPECT_EQ(entries, 1u);
  // The NPC's id is the record's bytes 13-14 (0x65 = 101), after the five counts.
  ASSERT_EQ(bytes.size(), 20u + SCENE_NPC_RECORD_BYTES);
  EXPECT_EQ(static_cast<uint8_t>(bytes[20 + 13]), 101);
}

}  // namespace
