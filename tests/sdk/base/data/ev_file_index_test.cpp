#include "base/data/ev_file_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/data/ev_file.h"
#include "sdk/base/base_test_support.h"

namespace {

class FileIndexTest : public evtest::StartedBaseTest {
 protected:
  FileIndexTest() : StartedBaseTest("+[base.engine]\n[base]\nName=indextest\n") {}
  void SetUp() override {
    m_dir.Enter("/tmp/ev_index_XXXXXX");
    StartedBaseTest::SetUp();
  }
  void TearDown() override {
    StartedBaseTest::TearDown();
    m_dir.Leave();
  }
  static void Touch(const std::string& path) { evtest::WriteFileBytes(path.c_str(), "x"); }
  static void MakeDir(const char* path) { ASSERT_EQ(mkdir(path, 0755), 0) << path; }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const EvLogEvent& e : m_seen) out.push_back(e.m_message);
    return out;
  }

  evtest::ScratchDir m_dir;
};

TEST_F(FileIndexTest, ExtensionsPickFilesAndTheFirstListedKeepsTheName) {
  MakeDir("tex");
  Touch("tex/Stone.DDS");
  Touch("tex/Stone.tga");
  Touch("tex/readme.txt");
  std::vector<std::string> listed = EvGetBase()->GetFileSystem()->List("tex/*.*", true, false);
  std::string first, second;
  for (const std::string& name : listed) {
    if (name == "readme.txt") continue;
    (first.empty() ? first : second) = name;
  }
  ASSERT_FALSE(second.empty());

  EvFileIndex index;
  index.AddExtension("DDS");
  index.AddExtension("tga");
  index.AddSearchDir("tex");
  EXPECT_EQ(index.GetCount(), 2) << "position 0 and one entry";
  EvFileIndexEntry* stone = index.Find("STONE");
  ASSERT_NE(stone, nullptr);
  EXPECT_EQ(stone->index, 1);
  EXPECT_STREQ(stone->name, "stone");
  EXPECT_EQ(std::string(stone->path), "tex/" + first);
  EXPECT_EQ(index.Find("stone.bmp"), stone);
  EXPECT_EQ(index.Find("other/Stone.dds"), stone);
  EXPECT_EQ(index.FindPath("stone"), std::string("tex/" + first));
  EXPECT_EQ(index.Find("readme"), nullptr);
  ASSERT_EQ(m_seen.size(), 1u);
  std::string firstExt = first.substr(first.find('.') + 1);
  for (char& c : firstExt) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(m_seen[0].m_message, "dep search file name 'tex/" + second + "'\n    and 'tex/" + first +
                                     "stone." + firstExt + "'\n");
  EXPECT_EQ(m_seen[0].m_category, "Base");
}

TEST_F(FileIndexTest, NamesAreFoundAcrossSearchDirectoriesInTheirOrder) {
  MakeDir("a");
  MakeDir("b");
  Touch("a/rock.dds");
  Touch("b/rock.dds");
  Touch("b/grass.tga");
  EvFileIndex index;
  index.AddExtension("dds");
  index.AddExtension("tga");
  index.AddSearchDir("a");
  index.AddSearchDir("b/");
  EXPECT_STREQ(index.FindPath("rock"), "a/rock.dds");
  EXPECT_STREQ(index.FindPath("grass"), "b/grass.tga");
  EXPECT_EQ(index.Find("grass")->index, 2);
  EXPECT_EQ(index.GetSearchDirs(), (std::vector<std::string>{"a/", "b/"}));
  EXPECT_EQ(Messages().size(), 1u) << "b/rock.dds is reported";
}

TEST_F(FileIndexTest, ANameInASubdirectoryIsProbedAndRecordedUnderItsName) {
  MakeDir("tex");
  MakeDir("tex/sub");
  Touch("tex/sub/rock.tga");
  EvFileIndex index;
  index.AddExtension("dds");
  index.AddExtension("tga");
  index.AddSearchDir("tex");
  EXPECT_EQ(index.GetCount(), 1);
  EvFileIndexEntry* rock = index.Find("sub/rock");
  ASSERT_NE(rock, nullptr);
  EXPECT_STREQ(rock->path, "tex/sub/rock.tga");
  EXPECT_STREQ(rock->name, "rock");
  EXPECT_EQ(rock->index, 1);
  EXPECT_EQ(index.Find("rock"), rock);
  EXPECT_EQ(index.Find("sub/nothing"), nullptr);
  EXPECT_TRUE(m_seen.empty()) << "a name no directory holds is no error";
}

TEST_F(FileIndexTest, ARescanFindsAFileThatAppearedAndNumbersFromOneAgain) {
  MakeDir("tex");
  Touch("tex/one.dds");
  EvFileIndex index;
  index.AddExtension("dds");
  index.AddSearchDir("tex");
  EXPECT_EQ(index.GetEntry(0), nullptr);
  ASSERT_NE(index.GetEntry(1), nullptr);
  Touch("tex/two.dds");
  index.Rescan();
  EXPECT_EQ(index.GetCount(), 3);
  EXPECT_EQ(index.GetEntry(0), nullptr);
  EvFileIndexEntry* two = index.Find("two");
  ASSERT_NE(two, nullptr);
  EXPECT_GE(two->index, 1);
  EXPECT_EQ(index.GetEntry(two->index), two);
  index.Clear();
  EXPECT_EQ(index.GetCount(), 1);
  // Found again by the probe after clearing.
  EXPECT_STREQ(index.FindPath("two"), "tex/two.dds");
  EXPECT_EQ(index.Find("two")->index, 1);
}

TEST_F(FileIndexTest, IndexesOutsideThePositionsAreAssertions) {
  EvFileIndex index;
  EXPECT_NE(evtest::Thrown([&] { index.GetEntry(-1); }).find("Assert: index >= 0"), std::string::npos);
  EXPECT_NE(evtest::Thrown([&] { index.GetEntry(1); }).find("Assert: index < num"), std::string::npos);
}

TEST_F(FileIndexTest, DirectoriesAreLowerCasedAndKeepTheirSeparator) {
  MakeDir("textures");
  Touch("textures/Leaf.dds");
  EvFileIndex index;
  index.AddExtension("dds");
  index.AddSearchDir("Textures\\");
  EXPECT_EQ(index.GetSearchDirs(), std::vector<std::string>{"textures\\"});
  EvFileIndexEntry* leaf = index.Find("leaf");
  ASSERT_NE(leaf, nullptr);
  EXPECT_STREQ(leaf->path, "textures\\Leaf.dds");
}

TEST_F(FileIndexTest, WithoutExtensionsTheListedNameIsTheKey) {
  MakeDir("misc");
  Touch("misc/Notes.TXT");
  EvFileIndex index;
  index.AddSearchDir("misc");
  EXPECT_EQ(index.GetCount(), 2);
  EvFileIndexEntry* notes = index.Find("Notes.TXT");
  // The key of a look-up drops the extension, so the probe records the file
  // once more under "notes", still as the file and not its directory.
  ASSERT_NE(notes, nullptr);
  EXPECT_STREQ(notes->name, "notes");
  EXPECT_STREQ(notes->path, "misc/notes.txt");
  EXPECT_EQ(index.Find("absent.txt"), nullptr);
}

TEST_F(FileIndexTest, AMissingDirectoryRecordsNothingAndLongNamesAreRefused) {
  EvFileIndex index;
  index.AddExtension("dds");
  index.AddSearchDir("no_such_dir");
  EXPECT_EQ(index.GetCount(), 1);
  EXPECT_TRUE(m_seen.empty());
  MakeDir("tex");
  std::string longName(70, 'n');
  Touch("tex/" + longName + ".dds");
  Touch("tex/short.dds");
  index.AddSearchDir("tex");
  EXPECT_EQ(index.GetCount(), 2);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "EvFileIndex: name too long for the index 'tex/" + longName + ".dds'\n");
  EXPECT_NE(index.Find("short"), nullptr);
  EXPECT_EQ(index.Find(longName.c_str()), nullptr);
}

}  // namespace
