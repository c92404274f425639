// Plant groups: "plant.xml" written and read back, the reading rules (any
// root, first id wins, radius 0 read as 100, 299 groups at most), the
// weighted pick against the engine generator replayed here, and files that
// are missing or malformed.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_random.h"
#include "scene/tsl_plant.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class PlantTest : public SceneTest {
 protected:
  void WritePlants(const std::string& body, const char* root = "plant") {
    evtest::WriteFileBytes("plant.xml", std::string("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<") + root + ">" +
                                            body + "</" + root + ">\n");
  }
  TslPlantManager m_mgr;
};

// The engine generator, step by step.
struct Lcg {
  uint32_t seed;
  int Next() {
    seed = seed * 214013u + 2531011u;
    return int((seed >> 16) & 0x7FFF);
  }
};

TEST_F(PlantTest, AWrittenFileReadsBackEveryGroupAndItem) {
  const int32_t grass = m_mgr.AddGroup("grass");
  const int32_t trees = m_mgr.AddGroup("树木");
  ASSERT_EQ(grass, 1);
  ASSERT_EQ(trees, 2);
  TslPlantItem* a = m_mgr.AddItem(grass, 17);
  a->m_density = 40, a->m_minScale = 0.5f, a->m_maxScale = 2.25f, a->m_radius = 35.5f;
  m_mgr.AddItem(grass, 18);
  TslPlantItem* t = m_mgr.AddItem(trees, 300);
  t->m_density = 3;
  ASSERT_TRUE(m_mgr.SavePlants("plant.xml"));
  EXPECT_FALSE(m_mgr.IsChanged());
  const std::string text = evtest::ReadFileBytes("plant.xml");
  EXPECT_NE(text.find("encoding=\"gb2312\""), std::string::npos) << text;
  for (const char* part : {"<plant>", "<group name=\"grass\">", "id=\"17\"", "density=\"40\"", "min=\"0.500\"",
                           "max=\"2.250\"", "radius=\"35.500\""})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;

  TslPlantManager back;
  ASSERT_TRUE(back.LoadPlants("plant.xml"));
  EXPECT_FALSE(back.IsChanged());
  ASSERT_EQ(back.CountGroups(), 2);
  EXPECT_STREQ(back.GetGroupName(1), "grass");
  EXPECT_STREQ(back.GetGroupName(2), "树木");
  const TslPlantItem* ra = back.FindItem(1, 17);
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(ra->m_density, 40);
  EXPECT_FLOAT_EQ(ra->m_minScale, 0.5f);
  EXPECT_FLOAT_EQ(ra->m_maxScale, 2.25f);
  EXPECT_FLOAT_EQ(ra->m_radius, 35.5f);
  const TslPlantItem* rb = back.FindItem(1, 18);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->m_density, 1);
  EXPECT_FLOAT_EQ(rb->m_radius, 20.0f);
  EXPECT_EQ(back.FindItem(2, 300)->m_density, 3);
  EXPECT_EQ(back.FindGroup("树木")->m_index, 2);
}

TEST_F(PlantTest, ReadingTakesAnyRootKeepsTheFirstIdAndReadsRadiusZeroAsOneHundred) {
  WritePlants(
      "<note/><group name=\"g\"><model id=\"5\" density=\"7\" radius=\"0\"/><tree id=\"6\"/>"
      "<model id=\"5\" density=\"99\"/><model id=\"0x10\" min=\"1.5\" radius=\"12\"/></group>"
      "<group name=\"h\"/>",
      "anything");
  ASSERT_TRUE(m_mgr.LoadPlants("plant.xml"));
  ASSERT_EQ(m_mgr.CountGroups(), 2);
  const TslPlantGroup* g = m_mgr.FindGroup("g");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->m_count, 2);
  EXPECT_EQ(g->m_items[0].m_modelId, 5);
  EXPECT_EQ(g->m_items[0].m_density, 7);
  EXPECT_FLOAT_EQ(g->m_items[0].m_radius, 100.0f);
  EXPECT_EQ(g->m_items[1].m_modelId, 16);
  EXPECT_FLOAT_EQ(g->m_items[1].m_minScale, 1.5f);
  EXPECT_FLOAT_EQ(g->m_items[1].m_maxScale, 0.0f);
  EXPECT_FLOAT_EQ(g->m_items[1].m_radius, 12.0f);
  EXPECT_EQ(g->m_items[1].m_density, 0);
}

TEST_F(PlantTest, LoadingTwiceWithoutAChangeReadsTheFileOnce) {
  WritePlants("<group name=\"first\"/>");
  ASSERT_TRUE(m_mgr.LoadPlants("plant.xml"));
  WritePlants("<group name=\"second\"/>");
  ASSERT_TRUE(m_mgr.LoadPlants("plant.xml"));
  EXPECT_NE(m_mgr.FindGroup("first"), nullptr);
  EXPECT_EQ(m_mgr.FindGroup("second"), nullptr);
  m_mgr.AddGroup("edit");
  ASSERT_TRUE(m_mgr.LoadPlants("plant.xml"));
  EXPECT_NE(m_mgr.FindGroup("second"), nullptr);
  EXPECT_EQ(m_mgr.FindGroup("edit"), nullptr);
}

TEST_F(PlantTest, AFileOfThreeHundredGroupsKeepsTheFirst299) {
  std::string body;
  for (int i = 0; i < 300; ++i) body += "<group name=\"g" + std::to_string(i) + "\"><model id=\"1\"/></group>";
  WritePlants(body);
  ASSERT_TRUE(m_mgr.LoadPlants("plant.xml"));
  EXPECT_EQ(m_mgr.CountGroups(), 299);
  EXPECT_STREQ(m_mgr.GetGroupName(299), "g298");
  EXPECT_EQ(m_mgr.FindGroup("g299"), nullptr);
  EXPECT_EQ(m_mgr.AddGroup("more"), 0);
  EXPECT_TRUE(Logged("has more than 299 groups"));
}

TEST_F(PlantTest, AGroupHoldsAtMost255ModelsAndSaysSo) {
  const int32_t g = m_mgr.AddGroup("g");
  for (int i = 0; i < 255; ++i) ASSERT_NE(m_mgr.AddItem(g, i), nullptr) << i;
  EXPECT_EQ(m_mgr.AddItem(g, 1000), nullptr);
  EXPECT_TRUE(Logged("group [g] is full (255 models)"));
  const TslPlantGroup* group = m_mgr.GetGroup(g);
  EXPECT_EQ(group->m_count, 255);
  EXPECT_EQ(group->m_capacity, 255);
  EXPECT_EQ(group->m_items[254].m_modelId, 254);
}

TEST_F(PlantTest, TheItemArrayGrowsByTenAndRemovingClosesTheGap) {
  const int32_t g = m_mgr.AddGroup("g");
  for (int i = 0; i < 11; ++i) m_mgr.AddItem(g, 100 + i);
  EXPECT_EQ(m_mgr.GetGroup(g)->m_capacity, 20);
  EXPECT_EQ(m_mgr.AddItem(g, 105), nullptr);
  EXPECT_EQ(m_mgr.AddItem(7, 1), nullptr);
  EXPECT_TRUE(m_mgr.RemoveItem(g, 100));
  EXPECT_FALSE(m_mgr.RemoveItem(g, 100));
  EXPECT_EQ(m_mgr.GetGroup(g)->m_count, 10);
  EXPECT_EQ(m_mgr.GetGroup(g)->m_items[0].m_modelId, 101);
  EXPECT_EQ(m_mgr.GetGroup(g)->m_items[9].m_modelId, 110);
}

TEST_F(PlantTest, GroupsAreIteratedInSlotOrderAndRemovedByIndex) {
  m_mgr.AddGroup("a");
  m_mgr.AddGroup("b");
  m_mgr.AddGroup("c");
  EXPECT_TRUE(m_mgr.RemoveGroup(2));
  EXPECT_FALSE(m_mgr.RemoveGroup(2));
  EXPECT_FALSE(m_mgr.RemoveGroup(0));
  EXPECT_FALSE(m_mgr.RemoveGroup(300));
  EXPECT_EQ(m_mgr.GetGroupName(2), nullptr);
  std::vector<std::string> seen;
  for (TslPlantGroup* g = m_mgr.FirstGroup(); g; g = m_mgr.NextGroup()) seen.push_back(g->m_name);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(m_mgr.AddGroup("d"), 2);
}

TEST_F(PlantTest, APickIsWeightedByWhatMayStillBePlaced) {
  const int32_t g = m_mgr.AddGroup("g");
  const int ids[3] = {11, 22, 33};
  const int density[3] = {5, 2, 10};
  const int placed[3] = {1, 2, 4};  // weights 4, 0, 6
  for (int i = 0; i < 3; ++i) {
    TslPlantItem* item = m_mgr.AddItem(g, ids[i]);
    item->m_density = density[i];
    item->m_placed = placed[i];
    item->m_minScale = 1.0f;
    item->m_maxScale = 3.0f;
  }
  EvSRand(20240611u);
  Lcg lcg{20240611u};
  for (int n = 0; n < 40; ++n) {
    const int r = lcg.Next() % 10;
    const int want = r < 4 ? 11 : 33;
    const float scale = 1.0f + float(lcg.Next() % 1000) / 1000.0f * 2.0f;
    int32_t id = -1;
    float s = -1;
    TslPlantItem* item = m_mgr.PickPlant(g, &id, &s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(id, want) << n;
    EXPECT_EQ(item->m_modelId, want);
    EXPECT_FLOAT_EQ(s, scale) << n;
  }
}

TEST_F(PlantTest, AGroupWhoseModelsAreAllPlacedYieldsNothing) {
  const int32_t g = m_mgr.AddGroup("g");
  int32_t id = -1;
  float scale = -1;
  EXPECT_EQ(m_mgr.PickPlant(g, &id, &scale), nullptr);  // no items
  TslPlantItem* a = m_mgr.AddItem(g, 1);
  a->m_density = 2, a->m_placed = 2;
  TslPlantItem* b = m_mgr.AddItem(g, 2);
  b->m_density = 0;
  EXPECT_EQ(m_mgr.PickPlant(g, &id, &scale), nullptr);
  EXPECT_EQ(m_mgr.PickPlant(0, &id, &scale), nullptr);
  EXPECT_EQ(m_mgr.PickPlant(299, &id, &scale), nullptr);
  EXPECT_EQ(id, -1);
}

TEST_F(PlantTest, HugeDensitiesAddUpWithoutWrapping) {
  WritePlants("<group name=\"g\"><model id=\"1\" density=\"2147483647\"/><model id=\"2\" density=\"2147483647\"/>"
              "<model id=\"3\" density=\"-2147483648\"/></group>");
  ASSERT_TRUE(m_mgr.LoadPlants("plant.xml"));
  int32_t id = 0;
  float scale = 0;
  for (int i = 0; i < 20; ++i) {
    ASSERT_NE(m_mgr.PickPlant(1, &id, &scale), nullptr);
    // The generator gives at most 32767, always inside the first weight.
    EXPECT_EQ(id, 1);
  }
}

TEST_F(PlantTest, AMissingFileIsLoggedAndLeavesNoGroups) {
  m_mgr.AddGroup("old");
  EXPECT_TRUE(m_mgr.LoadPlants("no_such_plant.xml"));
  EXPECT_EQ(m_mgr.CountGroups(), 0);
  EXPECT_TRUE(Logged("no plants from [no_such_plant.xml]"));
}

TEST_F(PlantTest, MalformedFilesAreLoggedAndLeaveNoGroups) {
  for (const char* text : {"<plant><group name=\"a\">", "<plant><group name=\"a\"><model id=></group></plant>", "",
                           "<<<", "<plant><group name=\"a\"><model id=\"1\"></group></plant>"}) {
    m_lines.clear();
    evtest::WriteFileBytes("plant.xml", text);
    EXPECT_TRUE(m_mgr.LoadPlants("plant.xml")) << text;
    EXPECT_EQ(m_mgr.CountGroups(), 0) << text;
    EXPECT_TRUE(m_mgr.IsChanged()) << text;
    EXPECT_TRUE(Logged("no plants from [plant.xml]")) << text;
  }
}

TEST_F(PlantTest, SavingOnlyWritesAChangeAndAFailedSaveKeepsTheMark) {
  m_mgr.AddGroup("a");
  EXPECT_FALSE(m_mgr.SavePlants("no_such_dir/deeper/plant.xml"));
  EXPECT_TRUE(m_mgr.IsChanged());
  EXPECT_TRUE(Logged("SavePlants: cannot write"));
  ASSERT_TRUE(m_mgr.SavePlants("plant.xml"));
  ASSERT_EQ(std::remove("plant.xml"), 0);
  EXPECT_TRUE(m_mgr.SavePlants("plant.xml"));
  EXPECT_EQ(evtest::ReadFileBytes("plant.xml"), "<missing>");
}

}  // namespace
