#include "pack/ev_pack_manager.h"

#include <unistd.h>

#include <memory>

#include "pack/compress.h"
#include "pack/pack.h"
#include "pack/pack_lib.h"
#include "pack_test_util.h"

namespace {

using ev_base::EvArchive;
using ev_base::EvFile;
using ev_base::EvFileAnsi;
using pack_test::Content;
using pack_test::PackTest;
using pack_test::ReadAll;
using pack_test::WriteAll;

class PackManagerTest : public PackTest {
 protected:
  // A pack on disk holding the given files (names as stored).
  void MakePack(const char* name, const std::vector<std::pair<std::string, std::string>>& files,
                const std::vector<std::string>& markers = {}) {
    CPackErrStd lib;
    lib.Init();
    ASSERT_TRUE(lib.CreatePackage(name, false, 0));
    CPack* p = lib.FindPackage(name);
    int mode = 1;
    for (const auto& f : files) {
      ASSERT_TRUE(p->AddData(f.first.c_str(), f.second.data(), int(f.second.size()),
                             lib.FindCompress(mode, 0), 0, false));
      mode = mode % 3 + 1;
    }
    for (const std::string& m : markers) ASSERT_TRUE(p->AddDelFile(m.c_str()));
  }

  static std::string Read(EvFile* fs, const char* path) {
    EvArchive* ar = fs->OpenRead(path, 0);
    if (!ar) return "<null>";
    std::string out(size_t(ar->Length()), '\0');
    const int got = ar->Serialize(&out[0], ar->Length());
    fs->CloseArchive(ar);
    out.resize(size_t(got < 0 ? 0 : got));
    return out;
  }
};

TEST_F(PackManagerTest, NormalizePath) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"./Data/UI/Main.XML", "data\\ui\\main.xml"},
      {".\\data\\ui\\main.xml", "data\\ui\\main.xml"},
      {"data/ui/main.xml", "data\\ui\\main.xml"},
      {"../data/x", "..\\data\\x"},
      {"././a", ".\\a"},
      {".", "."},
      {".x", ".x"},
      {"/Abs/B", "\\abs\\b"},
      {"", ""},
      // Byte by byte: the trail byte of a double-byte character changes too.
      {"\xB0\x41/Z", "\xB0\x61\\z"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, CEvPackManager::NormalizePath(c.in)) << c.in;
}

// Paths of every length up to a few words long, made of every byte value in
// turn, come out as one byte at a time would make them: "/" to "\\", A..Z
// to a..z, every other byte (those of 0x80 and up too) kept.
TEST_F(PackManagerTest, NormalizePathTakesEveryByteAsItStands) {
  for (int length = 1; length <= 70; ++length) {
    for (int first = 1; first < 256; first += 7) {
      std::string in, want;
      for (int i = 0; i < length; ++i) {
        const int b = 1 + (first + i * 37) % 255;  // never 0
        in.push_back(char(b));
        want.push_back(b == '/' ? '\\' : b >= 'A' && b <= 'Z' ? char(b + 32) : char(b));
      }
      if (in[0] == '.' && (in[1] == '/' || in[1] == '\\')) continue;  // the leading dot goes
      ASSERT_EQ(CEvPackManager::NormalizePath(in.c_str()), want) << length << " " << first;
    }
  }
}

// Look-ups of paths around the length where the look-up buffer gives way
// to a larger one find their entries, and a long path after a short one (and
// the other way round) leaves nothing of the other behind.
TEST_F(PackManagerTest, LooksUpPathsOfEveryLengthAroundTheBufferSize) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int length : {15, 16, 17, 254, 255, 256, 257, 400}) {
    std::string name = "dir\\";
    while (int(name.size()) < length) name.push_back(char('a' + name.size() % 26));
    files.push_back({name, std::to_string(length)});
  }
  MakePack("long.evp", files);
  CEvPackManager packs;
  ASSERT_TRUE(packs.OpenPack("long.evp", false, false));
  for (int round = 0; round < 2; ++round) {
    for (const auto& f : files) {
      std::string upper = "./" + f.first;
      for (char& c : upper) c = c == '\\' ? '/' : char(c >= 'a' && c <= 'z' ? c - 32 : c);
      EXPECT_TRUE(packs.Exists(upper.c_str(), false)) << f.first.size();
      EXPECT_EQ(int(f.second.size()), packs.FileSize(upper.c_str())) << f.first.size();
      upper.back() = '~';  // no stored name ends so
      EXPECT_FALSE(packs.Exists(upper.c_str(), false)) << f.first.size();
    }
  }
}

// A path in any case finds the entry stored in lower case, and a byte of
// 0x80 and up matches only itself.
TEST_F(PackManagerTest, LooksUpPathsInAnyCase) {
  MakePack("case.evp", {{"data\\ui\\main_frame_01.xml", "frame"}, {"data\\\xC4\xE3\\a.txt", "gbk"}});
  CEvPackManager packs;
  ASSERT_TRUE(packs.OpenPack("case.evp", false, false));
  for (const char* path : {"data\\ui\\main_frame_01.xml", "DATA/UI/MAIN_FRAME_01.XML", "./Data/Ui/Main_Frame_01.Xml"})
    EXPECT_TRUE(packs.Exists(path, false)) << path;
  EXPECT_FALSE(packs.Exists("data/ui/main_frame_01.xm", false));
  EXPECT_FALSE(packs.Exists("data/ui/main_frame_01.xmll", false));
  EXPECT_TRUE(packs.Exists("Data/\xC4\xE3/A.TXT", false));
  EXPECT_FALSE(packs.Exists("data/\xE4\xE3/a.txt", false));
}

TEST_F(PackManagerTest, LooksUpPacksInOpeningOrder) {
  MakePack("one.evp", {{"data\\ui\\main.xml", "from one"}, {"only1.txt", "1"}});
  MakePack("two.evp", {{"data\\ui\\main.xml", "from two"}, {"only2.txt", "2"}});
  CEvPackManager packs;
  EXPECT_FALSE(packs.Exists("data/ui/main.xml", false));  // no library yet
  ASSERT_TRUE(packs.OpenPack("one.evp", false, false));
  ASSERT_TRUE(packs.OpenPack("two.evp", false, false));
  ASSERT_TRUE(packs.OpenPack("ONE.evp", false, false));  // open already
  EXPECT_EQ(2u, packs.GetPackLibrary()->GetPackages().size());
  for (const char* path : {"./Data/UI/Main.XML", ".\\data\\ui\\main.xml", "data/ui/main.xml"})
    EXPECT_EQ("from one", Read(&packs, path)) << path;
  EXPECT_EQ("2", Read(&packs, "Only2.TXT"));
  EXPECT_EQ(8, packs.FileSize("data/ui/main.xml"));
  EXPECT_EQ(0, packs.FileSize("nothing"));
  EXPECT_TRUE(packs.Exists("only1.txt", false));
  EXPECT_FALSE(packs.Exists("nothing", true));
  EXPECT_EQ("<null>", Read(&packs, "nothing"));
  EXPECT_EQ(nullptr, packs.OpenRead("stdin", 0));
  EXPECT_EQ(nullptr, packs.OpenRead("STDIN", 0));
  EXPECT_EQ(nullptr, packs.OpenWrite(0, "only1.txt", 0));
  EXPECT_TRUE(packs.List("*", true, true).empty());
  EXPECT_EQ("", packs.GetCwd());
  EXPECT_FALSE(packs.MakeDir("x", true));
  EXPECT_EQ(0, packs.Attributes("only1.txt"));
  EXPECT_EQ(0, packs.GetModifyTime("only1.txt"));
  // Raw opens behave the same.
  EvArchive* raw = packs.OpenReadRaw("only2.txt", 0);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(1, raw->Length());
  packs.CloseArchive(raw);
}

TEST_F(PackManagerTest, MissingPackLeavesTheManagerUsable) {
  CEvPackManager packs;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(packs.OpenPack("game.evp", false, false));
  EXPECT_EQ("Cannot open package [game.evp]\n", testing::internal::GetCapturedStdout());
  EXPECT_FALSE(packs.Exists("anything", false));
  EXPECT_EQ("<null>", Read(&packs, "anything"));
  MakePack("game.evp", {{"a", "alpha"}});
  ASSERT_TRUE(packs.OpenPack("game.evp", true, false));
  EXPECT_EQ("alpha", Read(&packs, "A"));
  // Marked in use while open.
  EXPECT_EQ(CPackErrStd::kStateTexts[2], ReadAll("game.evp").substr(0, 35));
}

TEST_F(PackManagerTest, DeletionMarkersExistButDoNotOpen) {
  MakePack("m.evp", {{"live", "x"}}, {"dead"});
  CEvPackManager packs;
  ASSERT_TRUE(packs.OpenPack("m.evp", false, false));
  EXPECT_TRUE(packs.Exists("dead", false));
  EXPECT_EQ(0, packs.FileSize("dead"));
  EXPECT_EQ("<null>", Read(&packs, "dead"));
}

TEST_F(PackManagerTest, DeleteGoesToThePackHoldingTheEntry) {
  MakePack("m.evp", {{"a", "x"}, {"b", "y"}});
  CEvPackManager packs;
  ASSERT_TRUE(packs.OpenPack("m.evp", false, false));
  EXPECT_TRUE(packs.Delete("missing", false, false));
  EXPECT_FALSE(packs.Delete("missing", true, false));
  EXPECT_TRUE(packs.Delete("A", true, false));
  EXPECT_FALSE(packs.Exists("a", false));
  EXPECT_TRUE(packs.Exists("b", false));
}

// A name in two packs: the first opened answers; deleting it there (by a
// path in another case and with other separators) lets the second answer,
// and deleting it again leaves none. Names of either pack stay found.
TEST_F(PackManagerTest, DeletingANameInTwoPacksUncoversTheSecond) {
  std::vector<std::pair<std::string, std::string>> one, two;
  for (int i = 0; i < 300; ++i) {
    one.push_back({"data\\one\\" + std::to_string(i) + ".txt", "1"});
    two.push_back({"data\\two\\" + std::to_string(i) + ".txt", "22"});
  }
  one.push_back({"data\\ui\\main.xml", "from one"});
  two.push_back({"data\\ui\\main.xml", "from two!"});
  MakePack("one.evp", one);
  MakePack("two.evp", two);
  CEvPackManager packs;
  ASSERT_TRUE(packs.OpenPack("one.evp", false, false));
  ASSERT_TRUE(packs.OpenPack("two.evp", false, false));
  EXPECT_EQ("from one", Read(&packs, "Data/UI/Main.xml"));
  EXPECT_TRUE(packs.Delete("./DATA\\ui/MAIN.XML", true, false));
  EXPECT_TRUE(packs.Exists("data\\ui\\main.xml", false));
  EXPECT_EQ(9, packs.FileSize("data/ui/main.xml"));
  EXPECT_EQ("from two!", Read(&packs, ".\\data\\ui\\main.xml"));
  EXPECT_TRUE(packs.Delete("data/ui/main.xml", true, false));
  EXPECT_FALSE(packs.Exists("data/ui/main.xml", false));
  EXPECT_FALSE(packs.Delete("data/ui/main.xml", true, false));
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i) + ".TXT";
    EXPECT_EQ(1, packs.FileSize(("Data/One/" + n).c_str())) << i;
    EXPECT_EQ(2, packs.FileSize(("./DATA\\TWO\\" + n).c_str())) << i;
  }
}

TEST_F(PackManagerTest, CopyIntoMemoryNeedsNoFileAfterwards) {
  const std::string big = Content(5000, 3);
  MakePack("disk.evp", {{"s.txt", "stored"}, {"l.bin", big}, {"z.bin", big}}, {"gone"});
  CEvPackManager packs;
  ASSERT_TRUE(packs.OpenPack("Disk.evp", false, true));
  ASSERT_EQ(0, unlink("disk.evp"));
  const auto& list = packs.GetPackLibrary()->GetPackages();
  ASSERT_EQ(1u, list.size());
  EXPECT_STREQ("memory_disk.evp", list[0]->GetName());
  EXPECT_EQ("stored", Read(&packs, "s.txt"));
  EXPECT_EQ(big, Read(&packs, "l.bin"));
  EXPECT_EQ(big, Read(&packs, "z.bin"));
  EXPECT_FALSE(packs.Exists("gone", false));
  for (const char* name : {"s.txt", "l.bin", "z.bin"}) {
    PackEntry* e = packs.FindEntry(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(1, e->CompressMode);
    EXPECT_EQ(e->OriginSize, e->SizeInPack);
  }
}

TEST_F(PackManagerTest, LooseFilesWinOverPackedCopies) {
  MakePack("game.evp", {{"cfg\\a.ini", "packed"}, {"b.txt", "packed b"}});
  CEvPackManager* packs = new CEvPackManager;
  ASSERT_TRUE(packs->OpenPack("game.evp", false, false));
  CEvPackAndAnsiManager fs(packs, EvFileAnsi::GetDefault());
  EXPECT_EQ("packed", Read(&fs, "cfg/a.ini"));
  EXPECT_EQ(6, fs.FileSize("cfg/a.ini"));

  ASSERT_EQ(0, mkdir("cfg", 0777));
  WriteAll("cfg/a.ini", "loose!!");
  EXPECT_EQ("loose!!", Read(&fs, "cfg/a.ini"));
  EXPECT_EQ(7, fs.FileSize("cfg/a.ini"));
  EvArchive* raw = fs.OpenReadRaw("cfg/a.ini", 0);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(7, raw->Length());
  fs.CloseArchive(raw);

  // Deleting with missing-is-an-error clear only ever touches loose files.
  EXPECT_TRUE(fs.Delete("cfg/a.ini", false, false));
  EXPECT_EQ("packed", Read(&fs, "cfg/a.ini"));
  EXPECT_TRUE(fs.Delete("b.txt", false, false));
  EXPECT_TRUE(fs.Exists("b.txt", false));
  // With it set and no loose file, the pack entry goes.
  EXPECT_TRUE(fs.Delete("b.txt", true, false));
  EXPECT_FALSE(fs.Exists("b.txt", false));
  EXPECT_EQ(0, fs.FileSize("b.txt"));

  // Writing always makes a loose file, which is then what is read.
  EvArchive* w = fs.OpenWrite(0, "cfg/a.ini", 0);
  ASSERT_NE(w, nullptr);
  w->Serialize(const_cast<char*>("written"), 7);
  EXPECT_TRUE(w->Close());
  fs.CloseArchive(w);
  EXPECT_EQ("written", Read(&fs, "cfg/a.ini"));
  EXPECT_EQ("written", ReadAll("cfg/a.ini"));
  std::vector<std::string> names = fs.List("cfg/*", true, false);
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ("a.ini", names[0]);
  EXPECT_FALSE(fs.GetCwd().empty());
}

TEST_F(PackManagerTest, PackedOpensCountAsOpenFiles) {
  MakePack("game.evp", {{"p.txt", "packed"}});
  CEvPackManager* packs = new CEvPackManager;
  ASSERT_TRUE(packs->OpenPack("game.evp", false, false));
  CEvPackAndAnsiManager fs(packs, EvFileAnsi::GetDefault());
  const int start = ev_base::EvFileGetOpeningCount();
  // Every way in counts the archive once, and closing takes it off again.
  EvArchive* direct = packs->OpenRead("p.txt", 0);
  EvArchive* joined = fs.OpenRead("p.txt", 0);
  EvArchive* raw = fs.OpenReadRaw("p.txt", 0);
  EvArchive* shared = fs.EvFile::OpenRead("p.txt", 0);
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(joined, nullptr);
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ev_base::EvFileGetOpeningCount(), start + 4);
  packs->CloseArchive(direct);
  fs.CloseArchive(joined);
  fs.CloseArchive(raw);
  fs.CloseArchive(shared);
  EXPECT_EQ(ev_base::EvFileGetOpeningCount(), start);
  EXPECT_EQ(packs->OpenRead("nothing", 0), nullptr);
  EXPECT_EQ(ev_base::EvFileGetOpeningCount(), start);
}

}  // namespace
