// The sample album's data as the client reads it: the theme's reward steps
// pay items of the sample item table (the album's reward list shows them),
// its members ask for items of that table (the member list shows them), and
// the pictures the build makes for the themes and their members are as big
// as the places the album draws them in, not bare squares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace client_data_album_test {
namespace {

std::vector<std::vector<std::string>> Rows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    size_t at = 0;
    for (size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
      cells.push_back(line.substr(at, comma - at));
    cells.push_back(line.substr(at));
    rows.push_back(cells);
  }
  return rows;
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, by);)
    if (!part.empty()) out.push_back(part);
  return out;
}

// The item ids of the sample item table.
std::set<int> ItemIds() {
  std::set<int> ids;
  for (const auto& row : Rows(EV_CLIENT_DIR "/local/common/item/items.csv"))
    if (!row.empty() && row[0] != "ID" && !row[0].empty()) ids.insert(std::atoi(row[0].c_str()));
  return ids;
}

// Width and height of a TGA picture the build made (0, 0 when none).
void TgaSize(const std::string& file, int* width, int* height) {
  *width = *height = 0;
  std::ifstream in(std::string(EV_CLIENT_DIR "/packed/texture/") + file, std::ios::binary);
  unsigned char head[18] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return;
  *width = head[12] | head[13] << 8;
  *height = head[14] | head[15] << 8;
}

// The size of a layout widget's "Location" (x,y,w,h), found by its name.
void LayoutSize(const std::string& name, int* width, int* height) {
  *width = *height = 0;
  std::ifstream in(EV_CLIENT_DIR "/packed/ui/layout/world.xml.u8");
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("Name=\"" + name + "\"") == std::string::npos) continue;
    const size_t at = line.find("Location=\"");
    if (at == std::string::npos) continue;
    const std::vector<std::string> v = Split(line.substr(at + 10, line.find('"', at + 10) - at - 10), ',');
    if (v.size() == 4) {
      *width = std::atoi(v[2].c_str());
      *height = std::atoi(v[3].c_str());
    }
    return;
  }
}

struct SAchieve {
  int id = 0, type = 0;
  std::string mainflag, depends, rewards, reqItems;
};

std::vector<SAchieve> Achieves() {
  std::vector<SAchieve> out;
  std::vector<std::string> titles;
  for (const auto& row : Rows(EV_CLIENT_DIR "/local/common/achieve/achieve.csv.u8")) {
    if (!row.empty() && row[0] == "ID") {
      titles = row;
      continue;
    }
    if (titles.empty() || row.size() < titles.size()) continue;
    SAchieve a;
    for (size_t i = 0; i < titles.size(); ++i) {
      if (titles[i] == "ID") a.id = std::atoi(row[i].c_str());
      if (titles[i] == "type") a.type = std::atoi(row[i].c_str());
      if (titles[i] == "mainflag") a.mainflag = row[i];
      if (titles[i] == "depends") a.depends = row[i];
      if (titles[i] == "rewards") a.rewards = row[i];
      if (titles[i] == "reqItems") a.reqItems = row[i];
    }
    out.push_back(a);
  }
  return out;
}

}  // namespace

TEST(AlbumData, TheThemesRewardStepsPayItemsOfTheSampleTable) {
  const std::set<int> items = ItemIds();
  ASSERT_FALSE(items.empty());
  std::string rewards;
  for (const auto& row : Rows(EV_CLIENT_DIR "/local/common/achieve/reward.csv"))
    if (row.size() >= 2 && row[0] != "ID") rewards += row[1];
  int themes = 0;
  for (const SAchieve& a : Achieves()) {
    if (a.type != 1 || a.rewards.empty()) continue;
    ++themes;
    // Each reward step's first payout: an item the list can show.
    int paid = 0;
    for (size_t open = rewards.find('['); open != std::string::npos; open = rewards.find('[', open + 1)) {
      const std::vector<std::string> parts = Split(rewards.substr(open + 1, rewards.find(']', open) - open - 1), ';');
      ASSERT_GE(parts.size(), 3u) << rewards;
      std::string payout = parts[2];
      payout = payout.substr(payout.find(':') == std::string::npos ? 0 : payout.find(':') + 1);
      ASSERT_EQ(payout.rfind("AddItem(", 0), 0u) << payout;
      EXPECT_EQ(items.count(std::atoi(payout.c_str() + 8)), 1u) << payout;
      ++paid;
    }
    EXPECT_GE(paid, 2) << a.id;
  }
  EXPECT_GE(themes, 1);
}

TEST(AlbumData, TheThemesMembersAskForItemsOfTheSampleTable) {
  const std::set<int> items = ItemIds();
  const std::vector<SAchieve> all = Achieves();
  int members = 0;
  for (const SAchieve& a : all) {
    if (a.type != 11 && a.type != 13) continue;
    ++members;
    const std::vector<std::string> wanted = Split(a.reqItems, ';');
    EXPECT_FALSE(wanted.empty()) << a.id;
    for (const std::string& id : wanted) EXPECT_EQ(items.count(std::atoi(id.c_str())), 1u) << a.id << ": " << id;
  }
  EXPECT_GE(members, 2);
}

TEST(AlbumData, ThePicturesFillTheirPlacesInTheAlbum) {
  int pictureWidth = 0, pictureHeight = 0;
  LayoutSize("btMapimage", &pictureWidth, &pictureHeight);
  ASSERT_GT(pictureWidth, 0);
  for (const SAchieve& a : Achieves()) {
    if (a.mainflag.empty()) continue;
    int w = 0, h = 0;
    TgaSize(a.mainflag, &w, &h);
    ASSERT_GT(w, 0) << a.mainflag;
    if (a.type == 1) {
      // The theme's picture in the album's picture button.
      EXPECT_EQ(w, pictureWidth) << a.mainflag;
      EXPECT_EQ(h, pictureHeight) << a.mainflag;
    } else {
      // A member's icon in the icon boxes, 40 x 40.
      EXPECT_EQ(w, 40) << a.mainflag;
      EXPECT_EQ(h, 40) << a.mainflag;
    }
  }
}

}  // namespace client_data_album_test
