// The sample client's tables that the shell's start-up does not read yet,
// each read as its reader reads it (title row found by its key column, cells
// by title) and checked as its reader checks it; the GBK copies the build
// writes convert back to their UTF-8 sources; the pictures the screens name
// are made by the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <memory>

#include "actor/ev_actor.h"
#include "base/data/ev_table.h"
#include "client_data_support.h"
#include "shared/gs_task/traffic_manager.h"
#include "shared/misc/gs_localize.h"

namespace {

using datatest::ClientDir;

class ClientTableTest : public datatest::ClientDataTest {
 protected:
  void SetUp() override {
    ClientDataTest::SetUp();
    CopySampleClient();
    ASSERT_TRUE(StartBase());
  }

  // Loads the table as the game reads it; the title row or -1.
  int Load(ev_base::EvCsv& table, const std::string& path, const char* key) {
    if (!table.LoadFile(path.c_str())) return -1;
    const int title = table.FindRowOf(key);
    if (title >= 0) table.m_iTitleRow = title;
    return title;
  }
  static int Int(const ev_base::EvCsv& table, int line, const char* title) {
    const char* cell = table.GetByTitle(line, title);
    return cell ? std::atoi(cell) : -1;
  }
};

TEST_F(ClientTableTest, TheCreationModelTableHasOneRowForEachPartyAndSex) {
  ev_base::EvCsv table;
  const int title = Load(table, "local/common/creature/new_role_model.csv", "party");
  ASSERT_GE(title, 0);
  bool seen[6][2] = {};
  for (int line = title + 1; line < table.GetLineCount(); ++line) {
    const int party = Int(table, line, "party"), sex = Int(table, line, "sex");
    ASSERT_TRUE(party >= 0 && party < 6 && sex >= 0 && sex < 2) << line;
    EXPECT_FALSE(seen[party][sex]) << party << "," << sex;
    seen[party][sex] = true;
    const char* act = table.GetByTitle(line, "act");
    ASSERT_NE(act, nullptr);
    // The body is an actor the build makes.
    EXPECT_TRUE(std::filesystem::exists(ClientDir() + "/packed/model/actor/" + act)) << act;
    EXPECT_EQ(Int(table, line, "wpathNum"), 0);
  }
  for (int party = 0; party < 6; ++party)
    for (int sex = 0; sex < 2; ++sex) EXPECT_TRUE(seen[party][sex]) << party << "," << sex;
}

struct LookTable {
  const char* file;
  const char* index;  // "hair" or "head"
  int count;          // its indices run 0 .. count-1
};

TEST_F(ClientTableTest, HairAndHeadIndicesStayInsideTheirTables) {
  for (const LookTable& t : {LookTable{"new_role_hair.csv", "hair", 5}, LookTable{"new_role_head.csv", "head", 5}}) {
    SCOPED_TRACE(t.file);
    ev_base::EvCsv table;
    const int title = Load(table, std::string("local/common/creature/") + t.file, "party");
    ASSERT_GE(title, 0);
    EXPECT_GT(table.GetLineCount(), title + 1);
    for (int line = title + 1; line < table.GetLineCount(); ++line) {
      const int party = Int(table, line, "party"), sex = Int(table, line, "sex"), index = Int(table, line, t.index);
      EXPECT_TRUE(party >= 0 && party < 6 && sex >= 0 && sex < 2 && index >= 0 && index < t.count) << line;
    }
  }
}

// The creation screen turns through five hairstyles and five faces for every
// party and sex: each has a row with a name the message tables give and a
// skin the build makes, the women's skins other than the men's.
struct CreationLook {
  const char* file;
  const char* index;  // "hair" or "head"
  const char* name;   // the column of its message key
  const char* skin;   // the column of its skin
};

TEST_F(ClientTableTest, EveryHairstyleAndFaceOfTheCreationScreenHasANameAndASkin) {
  const std::string names = datatest::ReadAll(ClientDir() + "/local/chs/language/message_table.csv.u8");
  for (const CreationLook& look : {CreationLook{"new_role_hair.csv", "hair", "hairName", "hairSkin"},
                                   CreationLook{"new_role_head.csv", "head", "headName", "headSkin"}}) {
    SCOPED_TRACE(look.file);
    ev_base::EvCsv table;
    const int title = Load(table, std::string("local/common/creature/") + look.file, "party");
    ASSERT_GE(title, 0);
    bool seen[6][2][5] = {};
    std::string skins[6][2][5];
    for (int line = title + 1; line < table.GetLineCount(); ++line) {
      const int party = Int(table, line, "party"), sex = Int(table, line, "sex"), index = Int(table, line, look.index);
      ASSERT_TRUE(party >= 0 && party < 6 && sex >= 0 && sex < 2 && index >= 0 && index < 5) << line;
      seen[party][sex][index] = true;
      if (const char* skin = table.GetByTitle(line, look.skin)) skins[party][sex][index] = skin;
      const std::string name = table.GetByTitle(line, look.name) ? table.GetByTitle(line, look.name) : "";
      ASSERT_TRUE(name.rfind("$L:", 0) == 0 && name.size() > 4) << name;
      EXPECT_NE(names.find("\n" + name.substr(3, name.size() - 4) + ","), std::string::npos) << name;
      const char* skin = table.GetByTitle(line, look.skin);
      ASSERT_NE(skin, nullptr);
      EXPECT_TRUE(std::filesystem::exists(ClientDir() + "/packed/model/actor/" + skin + ".kos")) << skin;
    }
    for (int party = 0; party < 6; ++party)
      for (int sex = 0; sex < 2; ++sex)
        for (int index = 0; index < 5; ++index)
          EXPECT_TRUE(seen[party][sex][index]) << party << "," << sex << "," << index;
    // A skin is bound to the one body it was first put on: the women's
    // bodies need skins of their own.
    for (int party = 0; party < 6; ++party)
      for (int index = 0; index < 5; ++index)
        EXPECT_NE(skins[party][0][index], skins[party][1][index]) << party << "," << index;
  }
}

// A woman does not look like a man: for every party the creation screen's
// body and the body of the career the selection stage and the world show
// (career row, then its model row) are other actors for the two sexes.
TEST_F(ClientTableTest, EachPartysWomanHasABodyOfHerOwn) {
  ev_base::EvCsv creation, careers, models;
  const int creationTitle = Load(creation, "local/common/creature/new_role_model.csv", "party");
  const int careerTitle = Load(careers, "local/common/creature/actors.csv", "ID");
  const int modelTitle = Load(models, "local/common/creature/models.csv", "ID");
  ASSERT_GE(creationTitle, 0);
  ASSERT_GE(careerTitle, 0);
  ASSERT_GE(modelTitle, 0);
  std::string creationAct[6][2], worldAct[6][2];
  for (int line = creationTitle + 1; line < creation.GetLineCount(); ++line) {
    const int party = Int(creation, line, "party"), sex = Int(creation, line, "sex");
    ASSERT_TRUE(party >= 0 && party < 6 && sex >= 0 && sex < 2) << line;
    creationAct[party][sex] = creation.GetByTitle(line, "act");
  }
  auto modelAct = [&](int id) -> std::string {
    for (int line = modelTitle + 1; line < models.GetLineCount(); ++line)
      if (Int(models, line, "ID") == id) return models.GetByTitle(line, "act");
    return "";
  };
  // The careers' ids run party * 2 + sex + 1, as the creature tables map them.
  for (int line = careerTitle + 1; line < careers.GetLineCount(); ++line) {
    const int id = Int(careers, line, "ID");
    if (id < 1 || id > 12) continue;
    const int party = (id - 1) / 2, sex = (id - 1) % 2;
    EXPECT_EQ(Int(careers, line, "PartyID"), party) << id;
    worldAct[party][sex] = modelAct(Int(careers, line, "ModelID"));
  }
  for (int party = 0; party < 6; ++party) {
    SCOPED_TRACE(party);
    for (const auto* act : {creationAct, worldAct}) {
      ASSERT_FALSE(act[party][0].empty());
      ASSERT_FALSE(act[party][1].empty());
      EXPECT_NE(act[party][0], act[party][1]);
      EXPECT_TRUE(std::filesystem::exists(ClientDir() + "/packed/model/actor/" + act[party][1])) << act[party][1];
    }
    EXPECT_EQ(creationAct[party][1], worldAct[party][1]) << "one look on every stage";
  }
}

TEST_F(ClientTableTest, TheRideTableNamesItsModelsAndPoses) {
  ev_base::EvCsv table;
  const int title = Load(table, "local/common/creature/ride.csv", "model");
  ASSERT_GE(title, 0);
  for (const char* column : {"model", "ride_pose_wait", "ride_pose_walk", "ride_pose_waiting", "speed"})
    EXPECT_GE(table.FindColumnOf(column), 0) << column;
}

TEST_F(ClientTableTest, TheTravelTablesHoldTwoStationsOneLineOnePathAndOneRider) {
  // The tables are found through the language and common folders.
  ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
  CTrafficManager manager;
  const bool loaded = manager.LoadResource();
  CGsLocalize::GetInstance()->Exit();
  CGsLocalize::DestroyInstance();
  ASSERT_TRUE(loaded) << All();
  EXPECT_EQ(manager.GetStationCount(), 2);
  const CTrafficStation* village = manager.FindStationByName("Village");
  ASSERT_NE(village, nullptr);
  EXPECT_EQ(village->ID, 1);
  EXPECT_EQ(manager.GetStation(2), manager.FindStationByName("Lake"));
  // The one line runs from the village to the lake.
  EXPECT_EQ(manager.GetFare(1, 2), 100);
  EXPECT_EQ(manager.GetMinLevel(1, 2), 10);
  EXPECT_EQ(manager.GetMaxLevel(1, 2), 99);
  EXPECT_EQ(manager.GetMaxLevel(2, 1), 0) << "no line back";
  EXPECT_EQ(manager.GetFlyPath(1, 2), 1);
  const SAirPath* path = manager.GetAirPath(static_cast<uint16_t>(manager.GetFlyPath(1, 2)));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->m_points.size(), 4u) << "three points, the last kept twice";
  ASSERT_NE(manager.GetAirRider(1), nullptr);
  EXPECT_EQ(manager.GetAirRider(1)->FlyPose, "fly");
}

TEST_F(ClientTableTest, TheLanguageOnlyTablesLieInTheLanguageFolder) {
  for (const char* path : {"local/chs/creature/exp.csv", "local/chs/ip_special.csv"}) {
    ev_base::EvCsv table;
    EXPECT_EQ(Load(table, path, "ID"), 0) << path;
  }
  EXPECT_FALSE(std::filesystem::exists("local/common/creature/exp.csv"));
  EXPECT_FALSE(std::filesystem::exists("local/common/ip_special.csv"));
}

TEST_F(ClientTableTest, TheLoginStageActorReadsBackWithItsSixStands) {
  const std::string bytes = datatest::ReadAll(ClientDir() + "/packed/model/actor/login.koa");
  ASSERT_FALSE(bytes.empty());
  std::unique_ptr<EV_Actor> actor(EvActorReadBytes(bytes.data(), static_cast<int>(bytes.size())));
  ASSERT_TRUE(actor);
  for (int stand = 1; stand <= 6; ++stand) {
    const std::string bone = "Box0" + std::to_string(stand);
    EXPECT_NE(actor->FindBone(bone), nullptr) << bone;
  }
  EXPECT_EQ(actor->FindBone("Box07"), nullptr);
}

TEST(ClientDataFiles, EveryGbkCopyConvertsBackToItsSource) {
  const std::vector<std::string> sources = datatest::FilesEnding(ClientDir(), ".u8");
  ASSERT_FALSE(sources.empty());
  for (const std::string& source : sources) {
    const std::string copy = source.substr(0, source.size() - 3);
    ASSERT_TRUE(std::filesystem::exists(copy)) << copy;
    std::string back;
    ASSERT_TRUE(datatest::Convert("GBK", "UTF-8", datatest::ReadAll(copy), &back)) << copy;
    EXPECT_EQ(back, datatest::ReadAll(source)) << copy;
  }
}

TEST(ClientDataFiles, ThePicturesTheScreensNameAreMadeByTheBuild) {
  for (const char* picture : {"login_loading.jpg", "logo_1.tga", "logo_2.tga", "frm_PinBg.tga", "frm_Pin.tga",
                              "minimap/minimapmask.tga", "xl_s.tga", "xj_s.tga", "wxj_s.tga", "ty_s.tga",
                              "mt_s.tga", "mzy_s.tga", "zy_s.tga"})
    EXPECT_TRUE(std::filesystem::exists(ClientDir() + "/packed/texture/" + picture)) << picture;
}

// The effects the presentation plays by name, on creatures or on the scene
// (the click mark, the target mark, the shadow, a level gained, the burst
// of a critical hit or heal), are actors the build makes.
TEST(ClientDataFiles, TheEffectsThePresentationPlaysByNameAreMadeByTheBuild) {
  for (const char* effect : {"eff_cursor", "eff_pitch", "eff_shadow", "eff_levelup", "eff_baoji"})
    EXPECT_TRUE(std::filesystem::exists(ClientDir() + "/packed/model/actor/" + effect + ".koa")) << effect;
}

}  // namespace
