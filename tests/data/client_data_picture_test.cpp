// The sample client's pictures that stand for something: the creation
// screen's job buttons, the skill icons, the empty equipment slots, the
// floating damage digits. Each shows its own
// shape, not a bare square of one colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "client_data_support.h"
#include "graph/evg_image.h"

namespace picture_test {
namespace {

// A picture of the sample client as the engine reads it, top row first.
struct Pixels {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
  int Luma(int x, int y) const {
    const uint8_t* p = At(x, y);
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
  }
};

class PictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError; }
  static void TearDownTestSuite() { evBaseExit(); }

  static bool Load(const std::string& name, Pixels* out) {
    EvImage image;
    if (!image.LoadFromFile((datatest::ClientDir() + "/packed/texture/" + name).c_str())) return false;
    out->w = image.m_nWidth;
    out->h = image.m_nHeight;
    out->rgba.assign(image.GetPixels(), image.GetPixels() + size_t(out->w) * out->h * 4);
    return true;
  }
};

// Pixels brighter than the picture's mean: the shape a glance takes in.
std::vector<bool> BrightMask(const Pixels& p) {
  long sum = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) sum += p.Luma(x, y);
  const long mean = sum / (long(p.w) * p.h);
  std::vector<bool> mask(size_t(p.w) * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) mask[size_t(y) * p.w + x] = p.Luma(x, y) > mean;
  return mask;
}

// Inner pixels (the frame left out) whose right or lower neighbour differs
// by a clear step of brightness: the edges of a drawn shape.
int InnerEdges(const Pixels& p, int frame) {
  int edges = 0;
  for (int y = frame; y < p.h - frame - 1; ++y)
    for (int x = frame; x < p.w - frame - 1; ++x)
      if (std::abs(p.Luma(x, y) - p.Luma(x + 1, y)) > 60 || std::abs(p.Luma(x, y) - p.Luma(x, y + 1)) > 60) ++edges;
  return edges;
}

// The job buttons of the creation screen take these pictures by party
// (the heroine's where she has her own); each party's emblem is its own.
TEST_F(PictureTest, EveryJobButtonShowsAnEmblemOfItsOwnParty) {
  const struct {
    int party;
    const char* picture;
  } icons[] = {{0, "xl_s.tga"}, {1, "xj_s.tga"}, {1, "wxj_s.tga"}, {2, "ty_s.tga"},
               {3, "mt_s.tga"}, {4, "mzy_s.tga"}, {4, "zy_s.tga"}};
  std::vector<std::pair<int, std::vector<bool>>> shapes;
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.picture);
    Pixels p;
    ASSERT_TRUE(Load(icon.picture, &p));
    ASSERT_EQ(p.w, 44);
    ASSERT_EQ(p.h, 44);
    // A drawn emblem has sharp edges inside the frame; a shaded panel none.
    EXPECT_GE(InnerEdges(p, 3), 60);
    shapes.push_back({icon.party, BrightMask(p)});
  }
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = i + 1; j < shapes.size(); ++j) {
      if (shapes[i].first == shapes[j].first) continue;
      int differ = 0;
      for (size_t k = 0; k < shapes[i].second.size(); ++k) differ += shapes[i].second[k] != shapes[j].second[k];
      EXPECT_GE(differ, 44 * 44 * 15 / 100) << icons[i].picture << " and " << icons[j].picture << " look alike";
    }
}

// The empty equipment slots' pictures: each the outline of its own part.
TEST_F(PictureTest, EveryEquipmentSlotPictureShowsTheOutlineOfItsOwnPart) {
  const char* parts[] = {"weapon", "head",    "shoulder", "clothing", "glove",    "shoes",
                         "cuff",   "kneepad", "sash",     "ring",     "necklace", "luck"};
  std::vector<std::vector<bool>> shapes;
  for (const char* part : parts) {
    const std::string name = std::string("equip_") + part + ".tga";
    SCOPED_TRACE(name);
    Pixels p;
    ASSERT_TRUE(Load(name, &p));
    EXPECT_GE(InnerEdges(p, 3), 30);
    shapes.push_back(BrightMask(p));
    for (size_t i = 0; i + 1 < shapes.size(); ++i) {
      int differ = 0;
      for (size_t k = 0; k < shapes.back().size(); ++k) differ += shapes[i][k] != shapes.back()[k];
      EXPECT_GE(differ, int(shapes.back().size() / 12)) << "looks like " << parts[i];
    }
  }
}

// The pictures the skill table's "Icon" column names, each once, in the
// table's order (empty when the table has no such column).
std::vector<std::string> SkillTableIcons() {
  std::istringstream in(datatest::ReadAll(datatest::ClientDir() + "/local/common/skill/skills.csv"));
  std::string line;
  std::vector<std::string> icons;
  if (!std::getline(in, line)) return icons;
  const std::vector<std::string> head = datatest::CsvCells(line);
  const size_t column = std::find(head.begin(), head.end(), "Icon") - head.begin();
  while (column < head.size() && std::getline(in, line)) {
    const std::vector<std::string> cells = datatest::CsvCells(line);
    if (cells.size() > column && !cells[column].empty() &&
        std::find(icons.begin(), icons.end(), cells[column]) == icons.end())
      icons.push_back(cells[column]);
  }
  return icons;
}

// How many places two masks differ at, over their common length.
int Differing(const std::vector<bool>& a, const std::vector<bool>& b) {
  int differ = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) differ += a[k] != b[k];
  return differ;
}

// The icons the skill table names (the action bar, the skill book and the
// pet pages show them): each skill's picture has a shape of its own, not
// the same square in another colour.
TEST_F(PictureTest, EverySkillIconOfTheSkillTableHasAShapeOfItsOwn) {
  const std::vector<std::string> icons = SkillTableIcons();
  ASSERT_FALSE(icons.empty());
  std::map<std::string, std::vector<bool>> shapes;
  for (const std::string& icon : icons) {
    const std::string name = icon + ".tga";
    SCOPED_TRACE(name);
    Pixels p;
    ASSERT_TRUE(Load(name, &p));
    EXPECT_GE(InnerEdges(p, 3), 30);
    const std::vector<bool> shape = BrightMask(p);
    for (const auto& other : shapes)
      EXPECT_GE(Differing(shape, other.second), int(shape.size() / 10)) << "shaped like " << other.first;
    shapes[name] = shape;
  }
  EXPECT_GE(shapes.size(), 5u);
}

// The character actions the action bar holds (sitting down, practice, the
// plain attack and fusing) take these pictures by their ids: each a sign of
// its own, not a square on a panel, and none shaped like a skill's icon.
TEST_F(PictureTest, EveryCharacterActionIconHasAShapeOfItsOwn) {
  std::map<std::string, std::vector<bool>> skills;
  for (const std::string& icon : SkillTableIcons()) {
    Pixels p;
    if (Load(icon + ".tga", &p)) skills[icon] = BrightMask(p);
  }
  ASSERT_FALSE(skills.empty());
  std::map<std::string, std::vector<bool>> shapes;
  for (const char* name : {"ic_action_sit", "ic_action_pracitice", "ic_action_attack", "ic_action_fuse"}) {
    SCOPED_TRACE(name);
    Pixels p;
    ASSERT_TRUE(Load(std::string(name) + ".tga", &p));
    ASSERT_EQ(p.w, 32);
    ASSERT_EQ(p.h, 32);
    EXPECT_GE(InnerEdges(p, 3), 30);
    const std::vector<bool> shape = BrightMask(p);
    for (const auto* others : {&shapes, &skills})
      for (const auto& other : *others)
        EXPECT_GE(Differing(shape, other.second), int(shape.size() / 10)) << "shaped like " << other.first;
    shapes[name] = shape;
  }
}

// The glyph cells of "_client/number.csv", by character.
std::map<std::string, std::vector<int>> NumberCells() {
  std::map<std::string, std::vector<int>> cells;
  std::istringstream in(datatest::ReadAll(datatest::ClientDir() + "/local/chs/_client/number.csv.u8"));
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> c = datatest::CsvCells(line);
    if (c.size() < 5 || c[0] == "character") continue;
    cells[c[0]] = {std::atoi(c[1].c_str()), std::atoi(c[2].c_str()), std::atoi(c[3].c_str()), std::atoi(c[4].c_str())};
  }
  return cells;
}

// The damage and heal numbers are drawn from these cells, tinted by the
// message's colour (white or yellow for the player's hits, red for those he
// takes, green for heals): solid strokes at least two pixels thick, each
// ringed by an opaque dark rim that stays dark under any tint, so a number
// reads on bright grass and dark ground alike. Each digit has the segments of
// its seven-segment figure lit, and only those.
TEST_F(PictureTest, TheDamageDigitsAreSolidStrokesInADarkRim) {
  Pixels atlas;
  ASSERT_TRUE(Load("float_number.tga", &atlas));
  const std::map<std::string, std::vector<int>> cells = NumberCells();
  // Segment middles, as fractions of the cell: top, upper right, lower right,
  // bottom, lower left, upper left, middle.
  const double middles[7][2] = {{0.5, 0.1}, {0.78, 0.3}, {0.78, 0.7}, {0.5, 0.88}, {0.2, 0.7}, {0.2, 0.3}, {0.5, 0.48}};
  const std::map<std::string, const char*> figures = {
      {"0", "abcdef"}, {"1", "bc"},   {"2", "abdeg"}, {"3", "abcdg"},   {"4", "bcfg"},  {"5", "acdfg"},
      {"6", "acdefg"}, {"7", "abc"},  {"8", "abcdefg"}, {"9", "abcdfg"}, {"+", "g"},    {"-", "g"}};
  for (const auto& figure : figures) {
    SCOPED_TRACE(figure.first);
    const auto found = cells.find(figure.first);
    ASSERT_NE(found, cells.end());
    const int l = found->second[0], t = found->second[1], r = found->second[2], b = found->second[3];
    ASSERT_LE(r, atlas.w);
    ASSERT_LE(b, atlas.h);
    auto lit = [&](int x, int y) {
      const uint8_t* p = atlas.At(x, y);
      return p[3] >= 200 && p[0] >= 200 && p[1] >= 200 && p[2] >= 200;
    };
    auto dark = [&](int x, int y) {
      const uint8_t* p = atlas.At(x, y);
      return p[3] >= 200 && p[0] < 60 && p[1] < 60 && p[2] < 60;
    };
    int strokes = 0, rim = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        if (dark(x, y)) ++rim;
        if (!lit(x, y)) continue;
        ++strokes;
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // Inside the cell with room for its rim.
        ASSERT_TRUE(x > l && x < r - 1 && y > t && y < b - 1);
        bool thick = false;
        for (int dy = -1; dy <= 0; ++dy)
          for (int dx = -1; dx <= 0; ++dx)
            thick = thick || (lit(x + dx, y + dy) && lit(x + dx + 1, y + dy) && lit(x + dx, y + dy + 1) &&
                              lit(x + dx + 1, y + dy + 1));
        EXPECT_TRUE(thick) << "a stroke one pixel thin";
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            EXPECT_TRUE(lit(x + dx, y + dy) || dark(x + dx, y + dy)) << "a stroke without its rim";
      }
    EXPECT_GE(strokes, 20);
    EXPECT_GE(rim, 20);
    if (figure.first == "+") {
      EXPECT_TRUE(lit(l + (r - l) / 2, t + 4)) << "the plus has its upright";
    }
    if (figure.first == "+" || figure.first == "-") continue;
    for (int s = 0; s < 7; ++s) {
      const int x = l + int(middles[s][0] * (r - l)), y = t + int(middles[s][1] * (b - t));
      const bool wanted = std::string(figure.second).find(char('a' + s)) != std::string::npos;
      EXPECT_EQ(lit(x, y), wanted) << "segment " << char('a' + s);
    }
  }
}

}  // namespace
}  // namespace picture_test
