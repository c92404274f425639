// Windows-style names mapped onto a real directory tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "evplat/win32/paths.h"

namespace {

class PathMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/evplat_paths_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    root_ = pattern;
    MakeDir("Data");
    MakeDir("Data/Sub");
    MakeFile("Data/Sub/File.TXT");
    MakeFile(u8"Data/中文.txt");
    MakeFile(u8"Data/\u661E.ini");   // its GBK trail byte is a backslash
    MakeFile("Data/twin.txt");
    MakeFile("Data/Twin.txt");
  }

  void TearDown() override {
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(0, system(command.c_str()));
  }

  void MakeDir(const std::string& rel) { ASSERT_EQ(0, mkdir((root_ + "/" + rel).c_str(), 0755)); }
  void MakeFile(const std::string& rel) {
    int fd = open((root_ + "/" + rel).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << rel;
    close(fd);
  }
  // The Windows form of root_ (ASCII, so only the separators change).
  std::string WinRoot() const {
    std::string w = root_;
    for (char& c : w)
      if (c == '/') c = '\\';
    return w;
  }

  std::string root_;
};

TEST_F(PathMapping, AbsoluteNames) {
  const struct {
    std::string windows;
    std::string native;   // relative to the root
  } cases[] = {
      {"\\Data\\Sub\\File.TXT", "/Data/Sub/File.TXT"},   // exists as written
      {"\\data\\sub\\file.txt", "/Data/Sub/File.TXT"},
      {"\\DATA/SUB\\file.Txt", "/Data/Sub/File.TXT"},
      {"\\data\\\xD6\xD0\xCE\xC4.txt", u8"/Data/中文.txt"},
      {"\\data\\\xD6\xD0\xCE\xC4.TXT", u8"/Data/中文.txt"},
      {"\\data\\\x95\x5C.INI", u8"/Data/\u661E.ini"},
      {"\\data\\sub\\new.txt", "/Data/Sub/new.txt"},          // a file about to be created
      {"\\data\\NoDir\\Sub\\x.txt", "/Data/NoDir/Sub/x.txt"}, // the rest as written
      {"\\data\\TWIN.TXT", "/Data/Twin.txt"},                 // first in byte order
      {"\\data\\twin.txt", "/Data/twin.txt"},                 // the exact name wins
      {"\\data\\.\\sub\\..\\SUB\\file.txt", "/Data/./Sub/../Sub/File.TXT"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(root_ + c.native, EvPlatNativePath((WinRoot() + c.windows).c_str())) << c.windows;
}

TEST_F(PathMapping, RelativeNamesStayRelative) {
  char cwd[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  ASSERT_EQ(0, chdir(root_.c_str()));
  std::string dir = EvPlatNativePath("DATA\\SUB");
  std::string file = EvPlatNativePath("data\\sub\\FILE.txt");
  std::string dotted = EvPlatNativePath(".\\data\\Sub");
  std::string missing = EvPlatNativePath("nothing\\here");
  ASSERT_EQ(0, chdir(cwd));
  EXPECT_EQ("Data/Sub", dir);
  EXPECT_EQ("Data/Sub/File.TXT", file);
  EXPECT_EQ("./Data/Sub", dotted);
  EXPECT_EQ("nothing/here", missing);
}

TEST(PathNames, EmptyAndNull) {
  EXPECT_EQ("", EvPlatNativePath(nullptr));
  EXPECT_EQ("", EvPlatNativePath(""));
  EXPECT_EQ("/", EvPlatNativePath("\\"));
}

TEST(PathNames, WindowsNameIsGbk) {
  EXPECT_EQ("\xD6\xD0\xCE\xC4.txt", EvPlatWindowsName(u8"中文.txt"));
  EXPECT_EQ("plain.TXT", EvPlatWindowsName("plain.TXT"));
  EXPECT_EQ("a?b", EvPlatWindowsName(u8"a\U0001F600b"));   // GBK lacks it
  EXPECT_EQ("", EvPlatWindowsName(nullptr));
}

TEST(PathNames, RoundTripOfAGbkName) {
  std::string gbk = "\xCA\xFD\xBE\xDD\\\xB5\xD8\xCD\xBC.map";
  std::string native = EvPlatNativePath(gbk.c_str());
  EXPECT_EQ(u8"数据/地图.map", native);
  EXPECT_EQ("\xCA\xFD\xBE\xDD/\xB5\xD8\xCD\xBC.map", EvPlatWindowsName(native.c_str()));
}

}  // namespace
