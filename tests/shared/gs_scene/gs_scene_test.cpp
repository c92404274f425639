// The shared scene system: the scene table, the configuration script with
// its settings and view tables, the skeleton scripts written at start and
// the lookups by id and by file name.
#include <filesystem>

#include "base/data/ev_ini.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/game_system.h"
#include "scene/tslb_path_find.h"

namespace {

// The shared class is abstract: the tests make a concrete one by name.
class SceneTestSystem : public CGsScene {
  EV_OBJECT_DECLARE(SceneTestSystem)

 public:
  int32_t Query(int32_t, int32_t) override { return 0; }
  void Update(int32_t) override {}
};
EV_OBJECT_IMPLEMENT(SceneTestSystem, CGsScene, 0, nullptr)

const char kTable[] =
    "ID,Name,File,MonsterFile,AreaFile,PkAreaFile,PathData,Sky,Desc\n"
    "1,meadow,scene\\sample\\sample.scn,scene/m1.lua,scene/a1.lua,scene/p1.lua,,sky1;;sky2;,first\n"
    "2,cave,scene/cave/cave.scn,,scene/a2.lua,scene/p2.lua,,,no monster file\n"
    "3,yard,sample.scn,scene/m3.lua,,scene/p3.lua,,,no area file\n";

const char kViews[] =
    "Graph_ViewDistance_Fog_Near = {1, 2}\n"
    "Graph_ViewDistance_Fog_Far = {3, 4}\n"
    "Graph_ViewDistance_Model_Alpha = {5, 6}\n"
    "Graph_ViewDistance_Model_Show = {7, 8}\n"
    "Graph_ViewDistance_LOD0 = {9, 10}\n"
    "Graph_ViewDistance_LOD1 = {50, 11}\n"
    "Graph_ViewDistance_LOD2 = {12, 13}\n"
    "Graph_ViewDistance_Camear_Near = {14, 15}\n"
    "Graph_ViewDistance_Camear_Far = {16, 17}\n";

const char kSettings[] =
    "WorldSceneId = 1\nPathNodeEnable = true\nWorldSceneGridSize = 400\nEctypeGridSize = 200\n"
    "BuildNpcSyncGridSize = 5\nLoadObjMaxNumPreFrame = 7\n";

class GsSceneTest : public cretest::CreTest {
 protected:
  void TearDown() override {
    TearDownManager();
    cretest::CreTest::TearDown();
  }
  void TearDownManager() {
    if (m_pManager) {
      m_pManager->Exit();
      CGameSystemMgr::SetCurrent(nullptr);
      delete m_pManager;
      m_pManager = nullptr;
    }
    ResetGsSceneCache();
  }
  // Starts the system from these files (an empty text leaves a file out).
  bool Start(const std::string& table, const std::string& config) {
    TearDownManager();
    if (!table.empty()) Put("local/scene/scenes.csv", table);
    if (!config.empty()) Put("local/scene/scene_config.lua", config);
    m_pManager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(m_pManager);
    ev_base::EvIni ini;
    EXPECT_TRUE(ini.LoadString("[game system]\nscene = SceneTestSystem\n"));
    return m_pManager->Init(&ini);
  }
  CGsScene* Scene() { return static_cast<CGsScene*>(m_pManager->FindByName("scene")); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  CGameSystemMgr* m_pManager = nullptr;
};

TEST_F(GsSceneTest, TheTableAndTheSettingsAreRead) {
  ASSERT_TRUE(Start(kTable, std::string(kSettings) + kViews)) << All();
  CGsScene* scene = Scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(GetGsScene(), scene);
  EXPECT_EQ(GetWorldSceneId(), 1u);
  EXPECT_TRUE(scene->IsPathNodeEnabled());
  EXPECT_EQ(WorldSceneGridSize, 400);
  EXPECT_EQ(EctypeGridSize, 200);
  EXPECT_EQ(BuildNpcSyncGridSize, 5);
  EXPECT_EQ(scene->GetLoadObjMaxNumPreFrame(), 7u);
  const SSceneData* row = scene->GetSceneData(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name, "meadow");
  EXPECT_EQ(row->file, "scene\\sample\\sample.scn");
  EXPECT_EQ(row->sky, (std::vector<std::string>{"sky1", "sky2"}));
  EXPECT_EQ(row->desc, "first");
  EXPECT_EQ(scene->GetSceneData(4), nullptr);
  ASSERT_EQ(scene->GetSceneRows().size(), 3u);
  EXPECT_EQ(scene->GetSceneRows()[2]->id, 3);
}

TEST_F(GsSceneTest, BuildNpcSyncGridSizeIsKeptWithinZeroToThirty) {
  const int cases[][2] = {{0, 0}, {1, 1}, {29, 29}, {30, 30}, {45, 30}, {-3, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Start(kTable, "WorldSceneGridSize = 300\nEctypeGridSize = 300\nBuildNpcSyncGridSize = " +
                                  std::to_string(c[0]) + "\n"))
        << All();
    EXPECT_EQ(BuildNpcSyncGridSize, c[1]) << c[0];
  }
}

TEST_F(GsSceneTest, ViewGettersReadTheirTableOrTheirDefault) {
  ASSERT_TRUE(Start(kTable, std::string(kSettings) + kViews)) << All();
  CGsScene* s = Scene();
  // Level 1 of each table, then a level past the tables and a negative one.
  EXPECT_EQ(s->GetFogNear(1), 2);
  EXPECT_EQ(s->GetFogFar(1), 4);
  EXPECT_EQ(s->GetModelAlphaDistance(1), 6);
  EXPECT_EQ(s->GetModelShowDistance(1), 8);
  EXPECT_EQ(s->GetLod0DistanceSq(1), 100);
  EXPECT_EQ(s->GetLod1DistanceSq(0), 2500);
  EXPECT_EQ(s->GetLod2DistanceSq(1), 169);
  EXPECT_EQ(s->GetCameraNear(1), 15);
  EXPECT_EQ(s->GetCameraFar(1), 17);
  for (int level : {2, -1}) {
    EXPECT_EQ(s->GetFogNear(level), 400);
    EXPECT_EQ(s->GetFogFar(level), 4000);
    EXPECT_EQ(s->GetModelAlphaDistance(level), 3500);
    EXPECT_EQ(s->GetModelShowDistance(level), 4000);
    EXPECT_EQ(s->GetLod0DistanceSq(level), 900);
    EXPECT_EQ(s->GetLod1DistanceSq(level), 4900);
    EXPECT_EQ(s->GetLod2DistanceSq(level), 14400);
    EXPECT_EQ(s->GetCameraNear(level), 3);
    EXPECT_EQ(s->GetCameraFar(level), 5000);
  }
}

TEST_F(GsSceneTest, WithoutViewTablesEveryGetterGivesItsDefault) {
  ASSERT_TRUE(Start(kTable, kSettings)) << All();
  EXPECT_EQ(Scene()->GetFogNear(0), 400);
  EXPECT_EQ(Scene()->GetLod1DistanceSq(0), 4900);
  EXPECT_EQ(Scene()->GetCameraFar(0), 5000);
}

TEST_F(GsSceneTest, BadConfigurationsStopTheStartWithTheirLine) {
  struct Case {
    std::string table, config, line;
  } cases[] = {
      {"", kSettings, "ERRO [CGsScene::Init] 初始化 [scenes.csv] 表格出错\n"},
      {kTable, "", "ERRO [CGsScene::Init] Load scene_config.lua ERROR!\n"},
      {kTable, std::string(kSettings) + "WorldSceneGridSize = ", "ERRO [CGsScene::Init] Load scene_config.lua ERROR!\n"},
      {kTable, std::string(kSettings) + "Graph_ViewDistance_Fog_Near = {1}\nGraph_ViewDistance_LOD2 = {1, 2}\n",
       "ERRO Graph_ViewDistance Config Error in scene_config.lua!\n"},
      {kTable, std::string(kSettings) + "Graph_ViewDistance_Camear_Far = {1}\n",
       "ERRO Graph_ViewDistance Config Error in scene_config.lua!\n"},
      // A grid cell of no size would divide by zero.
      {kTable, "EctypeGridSize = 300\n", "ERRO [CGsScene::Init] grid size 0/300 in scene_config.lua is not above 0\n"},
      {kTable, "WorldSceneGridSize = 300\nEctypeGridSize = -5\n",
       "ERRO [CGsScene::Init] grid size 300/-5 in scene_config.lua is not above 0\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("local/scene");
    lines.clear();
    EXPECT_FALSE(Start(c.table, c.config)) << c.line;
    EXPECT_TRUE(Logged(c.line)) << c.line << All();
  }
}

TEST_F(GsSceneTest, MissingScriptsGetTheirSkeletonsAndPresentOnesAreKept) {
  Put("local/scene/a2.lua", "kept");
  ASSERT_TRUE(Start(kTable, kSettings)) << All();
  EXPECT_EQ(Read("local/scene/m1.lua"),
            "function GetName()\n    return \"NpcLocation\"\nend\n\nNpcLocation = {}\n\n");
  EXPECT_EQ(Read("local/scene/m1.lua").size(), 67u);
  EXPECT_EQ(Read("local/scene/a1.lua"), "\nAreas = {}\n");
  EXPECT_EQ(Read("local/scene/p1.lua"), "\nPkAreas = {}\n");
  // Row 2 has no monster file: its area files are not written.
  EXPECT_FALSE(std::filesystem::exists("local/scene/p2.lua"));
  EXPECT_EQ(Read("local/scene/a2.lua"), "kept");
  // Row 3 has no area file: its PK file is not written.
  EXPECT_TRUE(std::filesystem::exists("local/scene/m3.lua"));
  EXPECT_FALSE(std::filesystem::exists("local/scene/p3.lua"));
}

TEST_F(GsSceneTest, AScriptThatCannotBeWrittenStopsTheStart) {
  // A file where the folder should be: nothing can be created below it.
  Put("local/scene/deep", "a file");
  const std::string table =
      "ID,Name,File,MonsterFile,AreaFile,PkAreaFile\n"
      "1,a,a.scn,scene/deep/m.lua,,\n";
  EXPECT_FALSE(Start(table, kSettings));
  EXPECT_TRUE(Logged("ERRO 创建场景怪物文件'local/scene/deep/m.lua'失败")) << All();
  const std::string areaTable =
      "ID,Name,File,MonsterFile,AreaFile,PkAreaFile\n"
      "1,a,a.scn,scene/m.lua,scene/deep/a.lua,\n";
  EXPECT_FALSE(Start(areaTable, kSettings));
  EXPECT_TRUE(Logged("ERRO 创建场景AREA文件'local/scene/deep/a.lua'失败")) << All();
}

TEST_F(GsSceneTest, AllScriptsPresentMeansNothingIsWritten) {
  for (const char* name : {"m1", "a1", "p1", "m3"}) Put(std::string("local/scene/") + name + ".lua", name);
  ASSERT_TRUE(Start(kTable, kSettings)) << All();
  for (const char* name : {"m1", "a1", "p1", "m3"})
    EXPECT_EQ(Read(std::string("local/scene/") + name + ".lua"), name);
}

TEST_F(GsSceneTest, FindSceneByFileMatchesTheLastPathComponent) {
  ASSERT_TRUE(Start(kTable, kSettings)) << All();
  struct Case {
    const char* text;
    int id;  // 0: none
  } cases[] = {
      {"sample.scn", 1},   // row 1 ends in "\sample.scn" and comes first
      {"cave.scn", 2},
      {"sample", 0},       // only the beginning
      {"Sample.scn", 0},   // case counts
      {"scene\\sample\\sample.scn", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    const SSceneData* row = Scene()->FindSceneByFile(c.text);
    EXPECT_EQ(row ? row->id : 0, c.id) << c.text;
  }
  EXPECT_EQ(Scene()->FindSceneByFile(nullptr), nullptr);
}

TEST_F(GsSceneTest, FindSceneByFileWalksTheRowsInTheOrderTheTableListsThem) {
  // The higher id stands first in the file, so it is the one found.
  const char table[] =
      "ID,Name,File,MonsterFile,AreaFile,PkAreaFile,PathData,Sky,Desc\n"
      "9,late,scene\\late\\sample.scn,,,,,,listed first\n"
      "4,mid,scene/mid/cave.scn,,,,,,\n"
      "1,meadow,scene\\sample\\sample.scn,,,,,,listed last\n"
      "2,cave,cave.scn,,,,,,\n";
  ASSERT_TRUE(Start(table, kSettings)) << All();
  for (const auto& c : {std::make_pair("sample.scn", 9), std::make_pair("cave.scn", 4)}) {
    const SSceneData* row = Scene()->FindSceneByFile(c.first);
    EXPECT_EQ(row ? row->id : 0, c.second) << c.first;
  }
}

TEST_F(GsSceneTest, TheTextIndexOfATableKeyedByIdHoldsNoSceneIds) {
  ASSERT_TRUE(Start(kTable, kSettings)) << All();
  // Names, files and ids are no keys of the text index.
  for (const char* text : {"meadow", "scene\\sample\\sample.scn", "1", ""})
    EXPECT_EQ(Scene()->GetSceneIdByText(text), 0) << text;
  EXPECT_EQ(Scene()->GetSceneIdByText(nullptr), 0);
  ASSERT_NE(Scene()->GetSceneData(1), nullptr);
}

TEST_F(GsSceneTest, TilesAndWorldPositions) {
  int32_t column = 0, row = 0;
  WorldToGrid(39.9f, 40.0f, &column, &row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  float x = 0, y = 0;
  GridToWorld(1, 2, &x, &y);
  EXPECT_FLOAT_EQ(x, 30.0f);
  EXPECT_FLOAT_EQ(y, 50.0f);
}

TEST_F(GsSceneTest, TheSharedClassCannotBeMadeByName) {
  lines.clear();
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGsScene"), nullptr);
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGsScene.")) << All();
}

// With "PathNodeEnable" each scene whose row names path data gets its
// waypoint graph under its id; a file that does not load leaves its scene
// without one, the switch file keeps them all out, and Exit frees them.
TEST_F(GsSceneTest, ThePathDataOfEachSceneIsLoadedUnderItsIdAndFreedAtExit) {
  EvPathNodeMgr authored;
  for (int32_t id : {1, 2}) {
    EvPathNode node;
    node.m_id = id;
    node.m_x = 10 * id;
    node.m_y = 20;
    node.m_key = 7;
    ASSERT_TRUE(authored.AddNode(node));
  }
  ASSERT_TRUE(authored.EnsureRouteMatrix());
  ASSERT_TRUE(authored.SetRoute(1, 2, 2));
  Put("local/scene/broken.path", "not a graph");
  ASSERT_TRUE(authored.Save("local/scene/meadow.path"));
  const std::string table =
      "ID,Name,File,MonsterFile,AreaFile,PkAreaFile,PathData,Sky,Desc\n"
      "1,meadow,meadow.scn,,,,scene/meadow.path,,\n"
      "2,cave,cave.scn,,,,scene/broken.path,,\n"
      "3,yard,yard.scn,,,,scene/missing.path,,\n"
      "4,hall,hall.scn,,,,,,\n";
  g_mapPathNodeMgr.clear();
  ASSERT_TRUE(Start(table, kSettings)) << All();
  ASSERT_EQ(g_mapPathNodeMgr.size(), 1u);
  EvPathNodeMgr* nodes = g_mapPathNodeMgr[1];
  ASSERT_NE(nodes, nullptr);
  const std::vector<EvPathNode*>* keyed = nodes->GetNodesOfKey(7);
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(keyed->size(), 2u);
  ASSERT_NE(nodes->FindNode(2), nullptr);
  EXPECT_EQ(nodes->FindNode(2)->m_x, 20);
  EXPECT_EQ(nodes->GetNextNode(1, 2), nodes->FindNode(2)) << "the route table stays off the client only";
  Scene()->Exit();
  EXPECT_TRUE(g_mapPathNodeMgr.empty());

  // Switched off, by the script or by the file.
  ASSERT_TRUE(Start(table, "WorldSceneGridSize = 400\nEctypeGridSize = 200\nPathNodeEnable = false\n")) << All();
  EXPECT_TRUE(g_mapPathNodeMgr.empty());
  Put("_pathnode_disable.txt", "");
  ASSERT_TRUE(Start(table, kSettings)) << All();
  EXPECT_FALSE(Scene()->IsPathNodeEnabled());
  EXPECT_TRUE(g_mapPathNodeMgr.empty());
}

}  // namespace
