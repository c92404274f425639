// The sample world's creatures as the client draws them: every creature row
// of the NPC table names a model row whose actor the build makes, and the
// wolves, the yard's people (the elder, the merchant, the storehouse
// keeper), the yard's mailbox, the castle's stone gate and the player's pet
// each stand as a figure of their own (none is the hero's or the heroine's,
// and no two share one). The place names of the
// yard agree in every table that shows one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client_data_support.h"

namespace creature_look {

// The rows of a CSV table by their first cell, each a map of column to cell;
// the header is the first line whose first cell is "ID".
std::map<std::string, std::map<std::string, std::string>> Rows(const std::string& path) {
  std::map<std::string, std::map<std::string, std::string>> rows;
  std::istringstream in(datatest::ReadAll(path));
  std::string line;
  std::vector<std::string> header;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = datatest::CsvCells(line);
    if (header.empty()) {
      if (cells[0] == "ID" || cells[0] == "id") header = cells;
      continue;
    }
    for (size_t i = 0; i < cells.size() && i < header.size(); ++i) rows[cells[0]][header[i]] = cells[i];
  }
  return rows;
}

std::string Table(const std::string& file) { return datatest::ClientDir() + "/local/common/" + file; }

bool ActorBuilt(const std::string& file) {
  return !file.empty() && std::filesystem::exists(datatest::ClientDir() + "/packed/model/actor/" + file);
}

TEST(CreatureLookData, EveryCreatureRowNamesAModelRowWhoseActorTheBuildMakes) {
  const auto npcs = Rows(Table("npc/npc.csv"));
  const auto models = Rows(Table("creature/models.csv"));
  ASSERT_GE(npcs.size(), 6u);
  for (const auto& row : npcs) {
    SCOPED_TRACE("NPC " + row.first);
    const std::string model = row.second.at("ModelID");
    ASSERT_EQ(models.count(model), 1u) << model;
    const std::string act = models.at(model).at("act");
    EXPECT_TRUE(ActorBuilt(act)) << act;
    // A face for the frames and the overhead display.
    EXPECT_FALSE(models.at(model).at("headIcon").empty());
  }
}

TEST(CreatureLookData, TheYardsPeopleTheWolvesAndThePetEachHaveAFigureOfTheirOwn) {
  const auto npcs = Rows(Table("npc/npc.csv"));
  const auto models = Rows(Table("creature/models.csv"));
  auto act = [&](const char* npc) { return models.at(npcs.at(npc).at("ModelID")).at("act"); };
  // The player's figures, model rows 1 (the man) and 20 (the woman).
  const std::string hero = models.at("1").at("act"), heroine = models.at("20").at("act");
  // The elder (101), the merchant (102), the storehouse keeper (103), the
  // mailbox (104), the grey wolf (201), the pet, a tamed cub (202), and the
  // castle's stone gate (301).
  std::set<std::string> figures = {hero, heroine};
  std::string named;
  for (const char* npc : {"101", "102", "103", "104", "201", "202", "301"}) {
    figures.insert(act(npc));
    named += std::string(" ") + npc + "=" + act(npc);
  }
  EXPECT_EQ(figures.size(), 9u) << hero << " " << heroine << named;
  // Each of them has a face of his own too.
  std::set<std::string> faces;
  for (const char* npc : {"101", "102", "103", "201"}) faces.insert(models.at(npcs.at(npc).at("ModelID")).at("headIcon"));
  EXPECT_EQ(faces.size(), 4u);
  // The cub is drawn smaller than the wolf.
  EXPECT_NE(models.at(npcs.at("202").at("ModelID")).at("modelScale"), "1;1;1");
}

TEST(CreatureLookData, TheYardHasOneNameInEveryTableThatShowsIt) {
  std::string yard;
  std::istringstream messages(datatest::ReadAll(datatest::ClientDir() + "/local/chs/language/message.csv.u8"));
  std::string line;
  while (std::getline(messages, line))
    if (line.rfind("area_sample_yard,", 0) == 0) yard = line.substr(line.find(',') + 1);
  ASSERT_FALSE(yard.empty());
  // The world map's zone and region of the yard (their UTF-8 sources).
  const auto zones = Rows(Table("scene/map_zone.csv.u8"));
  const auto regions = Rows(Table("scene/map_region.csv.u8"));
  ASSERT_EQ(zones.count("1"), 1u);
  ASSERT_EQ(regions.count("1"), 1u);
  std::set<std::string> names;
  for (const auto& row : {zones.at("1"), regions.at("1")})
    for (const auto& cell : row)
      if (cell.second.size() > 3 && static_cast<unsigned char>(cell.second[0]) >= 0x80) names.insert(cell.second);
  EXPECT_EQ(names, std::set<std::string>{yard});
}

// The world map's header names the zone of the area the player stands in:
// each named area of the sample scene lies in a zone of the map table that
// bears the area's own name.
TEST(CreatureLookData, EachAreaOfTheSampleSceneLiesInAZoneOfItsOwnName) {
  std::map<std::string, std::string> texts;
  std::istringstream messages(datatest::ReadAll(datatest::ClientDir() + "/local/chs/language/message.csv.u8"));
  std::string line;
  while (std::getline(messages, line)) {
    const size_t comma = line.find(',');
    if (comma != std::string::npos) texts[line.substr(0, comma)] = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
  }
  const auto zones = Rows(Table("scene/map_zone.csv.u8"));
  // The areas as the scene's area file lists them: a name key, then a zone.
  std::istringstream areas(datatest::ReadAll(Table("scene/sample/sample_area.lua")));
  std::string key;
  int checked = 0;
  while (std::getline(areas, line)) {
    const size_t name = line.find("name = \"");
    if (name != std::string::npos) key = line.substr(name + 8, line.find('"', name + 8) - name - 8);
    const size_t zone = line.find("zone = ");
    if (zone == std::string::npos || key.empty()) continue;
    const std::string id = std::to_string(std::stoi(line.substr(zone + 7)));
    ASSERT_EQ(texts.count(key), 1u) << key;
    ASSERT_EQ(zones.count(id), 1u) << key << " in zone " << id;
    EXPECT_EQ(zones.at(id).at("name"), texts.at(key)) << key << " in zone " << id;
    key.clear();
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

}  // namespace creature_look
