// The sample client's looks of worn and previewed items: the helmet's and
// the shoulder piece's descriptors resolve for both sexes of class 0, and
// every effect, weapon, mount, creature and soul-flash model the sample
// tables name is an actor the build makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client_data_support.h"
#include "present/present_equip.h"

namespace {

// The cells of the table's row whose first cell is the id; empty without one.
std::vector<std::string> Row(const std::string& table, const std::string& id) {
  std::istringstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, id.size() + 1, id + ",") != 0) continue;
    return datatest::CsvCells(line);  // a quoted cell may hold commas
  }
  return {};
}

bool ActorBuilt(const std::string& name) {
  return std::filesystem::exists(datatest::ClientDir() + "/packed/model/actor/" + name + ".koa");
}

}  // namespace

TEST(ItemLookData, TheSampleHelmetAndShoulderResolveForBothSexes) {
  const std::string items = datatest::ReadAll(datatest::ClientDir() + "/local/common/item/items.csv");
  const size_t kModel = 16;  // the "Model" column
  const std::vector<std::string> helm = Row(items, "1105"), shoulder = Row(items, "1106");
  ASSERT_GT(helm.size(), kModel);
  ASSERT_GT(shoulder.size(), kModel);
  for (int sex = 0; sex < 2; ++sex) {
    std::string effect, link;
    float scale = 0;
    bool hideHair = false;
    ASSERT_EQ(AddArmetEquipEffect(0, sex, helm[kModel].c_str(), effect, link, scale, hideHair), 1) << sex;
    EXPECT_EQ(effect, "helm_fx");
    EXPECT_EQ(link, "root");
    EXPECT_FLOAT_EQ(scale, 1.2f);
    EXPECT_TRUE(hideHair);
    EXPECT_TRUE(ActorBuilt(effect));
    ASSERT_EQ(AddShoulderEquipEffect(0, sex, shoulder[kModel].c_str(), effect, link, scale), 1) << sex;
    EXPECT_EQ(effect, "shoulder_fx");
    EXPECT_TRUE(ActorBuilt(effect));
  }
  // Another class has no entry: the part stays bare.
  std::string effect, link;
  float scale = 0;
  bool hideHair = false;
  EXPECT_EQ(AddArmetEquipEffect(3, 0, helm[kModel].c_str(), effect, link, scale, hideHair), 0);
}

TEST(ItemLookData, EveryModelTheSampleTablesNameForTheItemWindowsIsBuilt) {
  const std::string items = datatest::ReadAll(datatest::ClientDir() + "/local/common/item/items.csv");
  EXPECT_EQ(Row(items, "1002").at(16), "blade_01.koa");
  EXPECT_EQ(Row(items, "8001").at(16), "mount_01.koa");
  const std::string models = datatest::ReadAll(datatest::ClientDir() + "/local/common/creature/models.csv");
  EXPECT_EQ(Row(models, "40").at(5), "pet_01.koa");
  const std::string flashes = datatest::ReadAll(datatest::ClientDir() + "/local/common/creature/soulflash.csv");
  const std::vector<std::string> flame = Row(flashes, "1");
  ASSERT_GT(flame.size(), 13u);
  // UiModel, ActiveUiModel, Model and ActiveModel of the flame spirit.
  for (size_t column : {5u, 6u, 8u, 13u}) EXPECT_TRUE(ActorBuilt(flame[column])) << flame[column];
  for (const char* name : {"blade_01", "mount_01", "pet_01", "ui_soulflash_default"}) EXPECT_TRUE(ActorBuilt(name)) << name;
}

// The sample creature goods (item kind 50) name the grey wolf of the NPC
// table, whose model row's actor the build makes: the point-shop preview
// can show it.
TEST(ItemLookData, TheSampleCreatureGoodsResolveToABuiltNpcModel) {
  const std::string items = datatest::ReadAll(datatest::ClientDir() + "/local/common/item/items.csv");
  const std::vector<std::string> goods = Row(items, "8101");
  const size_t kType = 1, kInitValue = 30;
  ASSERT_GT(goods.size(), kInitValue);
  EXPECT_EQ(goods[kType], "50");
  const std::string npcs = datatest::ReadAll(datatest::ClientDir() + "/local/common/npc/npc.csv");
  const std::vector<std::string> npc = Row(npcs, goods[kInitValue]);
  const size_t kModelId = 10;
  ASSERT_GT(npc.size(), kModelId) << goods[kInitValue];
  const std::string models = datatest::ReadAll(datatest::ClientDir() + "/local/common/creature/models.csv");
  const std::vector<std::string> model = Row(models, npc[kModelId]);
  ASSERT_GT(model.size(), 5u) << npc[kModelId];
  const std::string act = model[5];
  ASSERT_GT(act.size(), 4u);
  EXPECT_TRUE(ActorBuilt(act.substr(0, act.size() - 4))) << act;
}
