// The sample client's portraits: every model row of the creature tables
// names its face ("headIcon"), and the build makes that picture, so no unit
// frame, NPC dialogue or character window shows an empty box.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client_data_support.h"

namespace {

TEST(FaceData, EveryModelRowNamesAFaceTheBuildMakes) {
  std::istringstream in(datatest::ReadAll(datatest::ClientDir() + "/local/common/creature/models.csv"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  const std::vector<std::string> head = datatest::CsvCells(line);
  size_t column = head.size();
  for (size_t i = 0; i < head.size(); ++i)
    if (head[i] == "headIcon") column = i;
  ASSERT_LT(column, head.size()) << "no headIcon column";
  int rows = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = datatest::CsvCells(line);
    if (cells.size() < 2 || cells[0].empty()) continue;
    ++rows;
    SCOPED_TRACE("model " + cells[0]);
    ASSERT_LT(column, cells.size());
    std::string face = cells[column];
    ASSERT_FALSE(face.empty()) << "no face";
    // The image factory finds a picture named without its ".tga".
    if (face.find('.') == std::string::npos) face += ".tga";
    EXPECT_TRUE(std::filesystem::exists(datatest::ClientDir() + "/packed/texture/" + face)) << face;
  }
  EXPECT_GE(rows, 5);
}

}  // namespace
