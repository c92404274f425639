#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/data/ev_path.h"
#include "sdk/base/base_test_support.h"

using evtest::Thrown;

namespace {

struct Parts {
  std::string drive, dir, name, ext;
  bool operator==(const Parts& o) const {
    return drive == o.drive && dir == o.dir && name == o.name && ext == o.ext;
  }
};

std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << "[" << p.drive << "|" << p.dir << "|" << p.name << "|" << p.ext << "]";
}

Parts SplitOf(const char* path) {
  char drive[3], dir[256], name[256], ext[256];
  EXPECT_TRUE(EvSplitPath(path, drive, 3, dir, 256, name, 256, ext, 256)) << path;
  return {drive, dir, name, ext};
}

TEST(EvPathTest, SplitTable) {
  struct Case {
    const char* path;
    Parts expected;
  } cases[] = {
      {"C:\\data\\tex\\Stone.DDS", {"C:", "\\data\\tex\\", "Stone", "DDS"}},
      {"data/sub/", {"", "data/sub/", "", ""}},
      {"C:\\dir\\", {"C:", "\\dir\\", "", ""}},
      {".profile", {"", "", ".profile", ""}},
      {"a.b.c", {"", "", "a.b", "c"}},
      {"C:name.ext", {"C:", "", "name", "ext"}},
      {"my.dir/v1.2\\file", {"", "my.dir/v1.2\\", "file", ""}},  // dots in directories
      {"dir/.hidden", {"", "dir/", ".hidden", ""}},
      {"dir/name.", {"", "dir/", "name", ""}},
      {"", {"", "", "", ""}},
      {"C:", {"C:", "", "", ""}},
      {"/", {"", "/", "", ""}},
      {"x", {"", "", "x", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitOf(c.path), c.expected) << c.path;
}

TEST(EvPathTest, SplitIntoSomePartsOnly) {
  char name[16];
  EXPECT_TRUE(EvSplitPath("a/b/c.txt", nullptr, 0, nullptr, 0, name, sizeof name, nullptr, 0));
  EXPECT_STREQ(name, "c");
}

TEST(EvPathTest, PartsLongerThanTheirBuffersAreCut) {
  char dir[4], name[4], ext[4];
  EXPECT_FALSE(EvSplitPath("abcdef/ghijkl.mnopq", nullptr, 0, dir, 4, name, 4, ext, 4));
  EXPECT_STREQ(dir, "abc");
  EXPECT_STREQ(name, "ghi");
  EXPECT_STREQ(ext, "mno");
}

TEST(EvPathTest, NullPathAsserts) {
  EXPECT_NE(Thrown([] { EvSplitPath(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); })
                .find("Assert: szPath!=NULL\n"),
            std::string::npos);
  EXPECT_NE(Thrown([] { EvGetExtension(nullptr); }).find("Assert: szPath!=NULL\n"),
            std::string::npos);
  EXPECT_NE(Thrown([] { EvMakePath(nullptr, 10, "", "", "", ""); }).find("Assert: path!=NULL\n"),
            std::string::npos);
}

TEST(EvPathTest, MakeTable) {
  struct Case {
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"", "data", "x", "txt", "data/x.txt"},
      {nullptr, "data\\", "x", "txt", "data\\x.txt"},
      {nullptr, "data/", "x", "", "data/x"},
      {nullptr, nullptr, "x", nullptr, "x"},
      {"C:", "\\dir\\", "f", "dds", "C:\\dir\\f.dds"},
      {"C:", nullptr, "f", "dds", "C:f.dds"},
      {"C:", "\\dir\\", nullptr, nullptr, "C:\\dir\\"},
      {nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_TRUE(EvMakePath(out, sizeof out, c.drive, c.dir, c.name, c.ext));
    EXPECT_STREQ(out, c.expected);
  }
  char small[6];
  EXPECT_FALSE(EvMakePath(small, sizeof small, nullptr, "data", "x", "txt"));
  EXPECT_STREQ(small, "data/");
  EXPECT_FALSE(EvMakePath(small, 0, nullptr, "data", "x", "txt"));
}

TEST(EvPathTest, SplitAndMakeRoundTrip) {
  for (const char* path : {"C:\\data\\tex\\Stone.DDS", "data/x.txt", "a.b.c", "dir/sub/",
                           "C:name.ext", "my.dir/file", "x"}) {
    char drive[3], dir[256], name[256], ext[256], out[260];
    ASSERT_TRUE(EvSplitPath(path, drive, 3, dir, 256, name, 256, ext, 256));
    ASSERT_TRUE(EvMakePath(out, sizeof out, drive, dir, name, ext));
    EXPECT_STREQ(out, path);
  }
}

TEST(EvPathTest, GetExtension) {
  struct Case {
    const char* path;
    const char* ext;
  } cases[] = {
      {"a/b.txt", "txt"},     {"tex\\Stone.DDS", "DDS"}, {"a.d/b", ""},     {"dir.x/", ""},
      {"C:x.y", "y"},         {"name.", ""},             {".profile", ""},  {"", ""},
      {"f.0123456789012345678", "0123456789012345678"},                    // 19 bytes fit
      {"f.01234567890123456789", ""},                                     // 20 do not
  };
  for (const Case& c : cases) EXPECT_STREQ(EvGetExtension(c.path), c.ext) << c.path;
  const char* first = EvGetExtension("a.one");
  EvGetExtension("b.two");
  EXPECT_STREQ(first, "two");  // one shared buffer
}

TEST(EvPathTest, PathPartsAreLowerCase) {
  EvPathParts parts("C:\\Data\\Tex\\Stone.DDS");
  EXPECT_STREQ(parts.drive, "c:");
  EXPECT_STREQ(parts.dir, "\\data\\tex\\");
  EXPECT_STREQ(parts.GetName(), "stone");
  EXPECT_STREQ(parts.GetExtension(), "dds");
  EXPECT_EQ(parts.GetDirectory(), "c:\\data\\tex\\");
  EXPECT_EQ(parts.GetFullPath(), "c:\\data\\tex\\stone.dds");
  EXPECT_EQ(parts.GetFileName(), "stone.dds");
  char out[16];
  EXPECT_FALSE(parts.MakePath(out, sizeof out));
  EXPECT_STREQ(out, "c:\\data\\tex\\sto");

  // Only A-Z change, also when they are the trail byte of a double-byte character.
  EvPathParts gbk("\xB0\x41\xC1.TXT");
  EXPECT_STREQ(gbk.GetName(), "\xB0\x61\xC1");

  EvPathParts noExt("dir/README");
  EXPECT_EQ(noExt.GetFileName(), "readme.");

  EXPECT_FALSE(parts.Clear());
  EXPECT_STREQ(parts.drive, "");
  EXPECT_STREQ(parts.GetName(), "");
  EvPathParts none;
  EXPECT_EQ(none.GetFullPath(), "");
}

}  // namespace
