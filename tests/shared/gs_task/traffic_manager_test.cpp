// The travel-route manager over its six tables: stations, the three
// station grids with their row counts, titles and level cells, air paths
// at their cell centres, riders, the enabled flags and the two script
// functions; and flight reaching the process's manager.
#include <vector>

#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_task/task_test_support.h"
#include "shared/gs_task/traffic_manager.h"

namespace {

using tasktest::TaskTest;

class TrafficTest : public TaskTest {
 protected:
  // Three stations and their grids; each file may be replaced after.
  void PutTables() {
    Put("local/common/traffic/airpath.csv", "ID,Path\n1,10 20 5;11 20 5\n");
    Put("local/common/traffic/airrider.csv", "ID,Model,FlyPose,GlidePose,AddSpeedRate\n2,crane,fly,glide,0.5\n");
    Put("local/common/traffic/traffic_station.csv", "ID,Name,PosX,PosY\n1,A,10,20\n2,B,30,40\n3,A,50,60\n");
    Put("local/common/traffic/traffic_fare.csv", "s,A,B,A\nA,0,15,\nB,7,0,3\nA,1,2,0\n");
    Put("local/common/traffic/traffic_flypath.csv", "s,A,B,A\nA,0,1,0\nB,0,0,0\nA,0,0,0\n");
    Put("local/common/traffic/traffic_lev.csv", "s,A,B,A\nA,,30,30;59\nB,1,,\nA,,,\n");
  }
};

TEST_F(TrafficTest, TheSixTablesLoad) {
  PutTables();
  CTrafficManager manager;
  ASSERT_TRUE(manager.Init(nullptr)) << All();
  EXPECT_EQ(manager.GetStationCount(), 3);
  EXPECT_EQ(manager.FindStationByName("A"), manager.GetStation(1)) << "the first station keeps a repeated name";
  EXPECT_EQ(manager.FindStationByName("B")->PosY, 40.0f);
  EXPECT_EQ(manager.FindStationByName("C"), nullptr);
  EXPECT_EQ(manager.GetFare(1, 2), 15);
  EXPECT_EQ(manager.GetFare(1, 3), 0) << "a missing cell";
  EXPECT_EQ(manager.GetFare(2, 1), 7);
  EXPECT_EQ(manager.GetFlyPath(1, 2), 1);
  struct Level {
    int from, to, min, max;
  } levels[] = {{1, 2, 30, 99}, {1, 3, 30, 59}, {2, 1, 1, 99}, {1, 1, 0, 0}};
  for (const Level& l : levels) {
    EXPECT_EQ(manager.GetMinLevel(l.from, l.to), l.min) << l.from << "-" << l.to;
    EXPECT_EQ(manager.GetMaxLevel(l.from, l.to), l.max) << l.from << "-" << l.to;
  }
  const SAirPath* path = manager.GetAirPath(1);
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->m_points.size(), 3u);
  auto point = [](const EvVector3& v) { return std::vector<float>{v.x, v.y, v.z}; };
  EXPECT_EQ(point(path->m_points[0]), (std::vector<float>{210, 410, 5}));
  EXPECT_EQ(point(path->m_points[1]), (std::vector<float>{230, 410, 5}));
  EXPECT_EQ(point(path->m_points[2]), (std::vector<float>{230, 410, 5})) << "the last point twice";
  ASSERT_NE(manager.GetAirRider(2), nullptr);
  EXPECT_EQ(manager.GetAirRider(2)->GlidePose, "glide");
  EXPECT_FLOAT_EQ(manager.GetAirRider(2)->AddSpeedRate, 0.5f);
  // Indices past the grid answer 0 or false.
  EXPECT_EQ(manager.GetFare(96, 1), 0);
  EXPECT_FALSE(manager.IsLineEnabled(1, 96));
  EXPECT_TRUE(manager.IsLineEnabled(95, 95));
  manager.DisableLine(1, 2);
  EXPECT_FALSE(manager.IsLineEnabled(1, 2));
  manager.EnableLine(1, 2);
  EXPECT_TRUE(manager.IsLineEnabled(1, 2));
  manager.DisableLine(200, 2);  // ignored
}

struct BrokenCase {
  const char* what;
  const char* file;
  const char* text;
  const char* line;  // null: fails without a travel line of its own
};

const BrokenCase kBroken[] = {
    {"a fourth fare row", "traffic_fare.csv", "s,A,B,A\nA,0,1,0\nB,0,0,0\nA,0,0,0\nD,0,0,0\n",
     "ERRO [CTrafficManager::LoadResource] Traffic Station Line Error!\n"},
    {"a fourth fly-path row", "traffic_flypath.csv", "s,A,B,A\nA,0,1,0\nB,0,0,0\nA,0,0,0\nD,0,0,0\n",
     "ERRO [CTrafficManager::LoadResource traffic_flypath] Traffic Station Line Error!\n"},
    {"a fourth level row", "traffic_lev.csv", "s,A,B,A\nA,,,\nB,,,\nA,,,\nD,,,\n",
     "ERRO [CTrafficManager::LoadResource] Traffic Station LineLev Error!\n"},
    {"a fare title that names another station", "traffic_fare.csv", "s,A,X,A\nA,0,1,0\nB,0,0,0\nA,0,0,0\n",
     "ERRO [CTrafficManager::LoadResource] Traffic  Error!\n"},
    {"a fly-path title that names another station", "traffic_flypath.csv",
     "s,A,B,A\nA,0,1,0\nX,0,0,0\nA,0,0,0\n", "ERRO [CTrafficManager::LoadResource traffic_flypath] Traffic  Error!\n"},
    {"a level cell of three numbers", "traffic_lev.csv", "s,A,B,A\nA,,,\nB,,1;2;3,\nA,,,\n",
     "ERRO [CTrafficManager::LoadResource] Traffic  Error!(line = 2, col = 2)\n"},
    {"a station 96", "traffic_station.csv", "ID,Name,PosX,PosY\n1,A,0,0\n96,B,0,0\n", "Error, line = "},
    {"an air path point of two numbers", "airpath.csv", "ID,Path\n1,10 20;11 20 5\n", "Error, line = "},
    {"an empty air path", "airpath.csv", "ID,Path\n1,\n", "Error, line = "},
    {"a rider 65535", "airrider.csv", "ID,Model\n65535,x\n", "Error, line = "},
    {"no fare grid", "traffic_fare.csv", nullptr, nullptr},
};

TEST_F(TrafficTest, EachBrokenTableFailsTheLoadWithItsLine) {
  for (const BrokenCase& c : kBroken) {
    SCOPED_TRACE(c.what);
    PutTables();
    const std::string path = std::string("local/common/traffic/") + c.file;
    if (c.text)
      Put(path, c.text);
    else
      ASSERT_EQ(remove(path.c_str()), 0);
    lines.clear();
    CTrafficManager manager;
    EXPECT_FALSE(manager.LoadResource());
    if (c.line) {
      EXPECT_TRUE(LoggedPart(c.line)) << All();
    } else {
      EXPECT_EQ(All().find("Traffic"), std::string::npos) << All();
    }
  }
}

TEST_F(TrafficTest, TheScriptFunctionsSetTheFlagsOfTheProcesssManager) {
  PutTables();
  CTrafficManager manager;
  ASSERT_TRUE(manager.LoadResource());
  SetTrafficManager(&manager);
  EvScriptMgr* mgr = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  ASSERT_NE(mgr, nullptr);
  EvLuaBase* script = mgr->CreateScript();
  RegisterTrafficScriptFunctions(script);
  ASSERT_TRUE(script->DoString("SetTrafficLineEnableAll(7, 0)\nSetTrafficLineEnable(3, 7, 1)\n"
                               "SetTrafficLineEnable(1, 2, 0)\nSetTrafficLineEnable(1, 96, 0)\n"
                               "SetTrafficLineEnableAll(96, 0)"));
  for (uint32_t from = 0; from < 96; ++from) EXPECT_EQ(manager.IsLineEnabled(from, 7), from == 3) << from;
  EXPECT_TRUE(manager.IsLineEnabled(7, 8)) << "other lines keep their flags";
  EXPECT_FALSE(manager.IsLineEnabled(1, 2));
  mgr->DestroyScript(script);
  SetTrafficManager(nullptr);
}

TEST_F(TrafficTest, FlightFindsPathsAndRidersOnTheProcesssManagerOnly) {
  PutTables();
  EXPECT_EQ(FindAirPathPoints(1), nullptr) << "no manager";
  EXPECT_FALSE(HasAirRider(2));
  CTrafficManager manager;
  ASSERT_TRUE(manager.LoadResource());
  SetTrafficManager(&manager);
  ASSERT_NE(FindAirPathPoints(1), nullptr);
  EXPECT_EQ(FindAirPathPoints(1)->size(), 3u);
  EXPECT_TRUE(HasAirRider(2));
  EXPECT_FALSE(HasAirRider(1));
  SetTrafficManager(nullptr);
}

}  // namespace
