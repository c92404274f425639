#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/data/ev_file.h"
#include "sdk/base/ev_file_test_support.h"

using ev_base::EvArchive;
using ev_base::EvFile;
using ev_base::EvFileAnsi;

namespace {

class FileTest : public evtest::ScratchDirTest {
 protected:
  EvFileAnsi* fs = EvFileAnsi::GetDefault();

  static bool NativeExists(const char* nativePath) {
    struct stat st;
    return stat(nativePath, &st) == 0;
  }
  std::string ReadAll(const char* path, int flags = 0) {
    EvArchive* ar = fs->OpenRead(path, flags);
    if (!ar) return "<null>";
    std::string s(static_cast<size_t>(ar->Length()), '\0');
    if (!s.empty()) s.resize(static_cast<size_t>(ar->Serialize(&s[0], ar->Length())));
    fs->CloseArchive(ar);
    return s;
  }
  bool Write(const char* path, const std::string& bytes, int flags = 0) {
    EvArchive* ar = fs->OpenWrite(0, path, flags);
    if (!ar) return false;
    std::string copy = bytes;
    if (!copy.empty()) ar->Serialize(&copy[0], static_cast<int>(copy.size()));
    bool ok = ar->Close();
    fs->CloseArchive(ar);
    return ok;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(FileTest, BackslashPathsMatchMixedCaseNames) {
  ASSERT_EQ(mkdir("Data", 0777), 0);
  ASSERT_EQ(mkdir("Data/Sub", 0777), 0);
  Put("Data/Sub/File.TXT", "content");
  EXPECT_EQ(ReadAll("data\\sub\\file.txt"), "content");
  EXPECT_EQ(ReadAll("DATA/SUB/FILE.txt"), "content");
  EXPECT_EQ(fs->FileSize("data\\SUB\\file.TXT"), 7);
  EXPECT_TRUE(fs->Exists("data\\sub", false));

  // A new file lands in the existing directory, whatever case names it.
  EXPECT_TRUE(Write("DATA\\sub\\New.bin", "xy"));
  EXPECT_EQ(Get("Data/Sub/New.bin"), "xy");
}

TEST_F(FileTest, GbkNamesAreStoredAsUtf8) {
  EXPECT_TRUE(Write("数据.txt", "gbk"));
  EXPECT_TRUE(NativeExists(u8"数据.txt"));
  EXPECT_EQ(ReadAll("数据.txt"), "gbk");
  std::vector<std::string> names = fs->List("*.txt", true, false);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "数据.txt");
}

TEST_F(FileTest, OpenReadCountsFilesAndReportsFailures) {
  Put("a.txt", "abc");
  int files = fs->GetReadFiles();
  EXPECT_EQ(ReadAll("a.txt"), "abc");
  EXPECT_EQ(fs->GetReadFiles() - files, 1);

  EXPECT_EQ(fs->OpenRead("missing.txt", 0), nullptr);
  EXPECT_TRUE(Logged("ERRO EvFile: File open failed: missing.txt [No such file or directory]\n"));
  logged.clear();
  EXPECT_EQ(fs->OpenRead("missing.txt", ev_base::EVFILE_READ_QUIET), nullptr);
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(fs->GetReadFiles() - files, 1);
  EXPECT_EQ(fs->FileSize("missing.txt"), -1);
}

TEST_F(FileTest, ADirectoryIsNoFileToRead) {
  ASSERT_EQ(mkdir("d", 0777), 0);
  EXPECT_EQ(fs->OpenRead("d", 0), nullptr);
  EXPECT_TRUE(Logged("ERRO EvFile: File open failed: d [Is a directory]\n"));
  EXPECT_EQ(fs->FileSize("d"), -1);
}

TEST_F(FileTest, StandardStreamsByName) {
  EvArchive* in = fs->OpenRead("STDIN", 0);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Length(), 1024);
  EXPECT_TRUE(in->IsLoading());
  fs->CloseArchive(in);

  EvArchive* out = fs->OpenWrite(0, "StdOut", ev_base::EVFILE_WRITE_NEW);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->IsStoring());
  fs->CloseArchive(out);
  // Closing the archives left the process's streams open.
  EXPECT_NE(fcntl(fileno(stdout), F_GETFD), -1);
  EXPECT_NE(fcntl(fileno(stdin), F_GETFD), -1);
  EXPECT_FALSE(NativeExists("StdOut"));
}

TEST_F(FileTest, WriteNewRefusesAnExistingFileQuietly) {
  Put("old.txt", "keep");
  logged.clear();
  EXPECT_EQ(fs->OpenWrite(0, "old.txt", ev_base::EVFILE_WRITE_NEW), nullptr);
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(Get("old.txt"), "keep");

  // A new file: the size probe reports the missing file, then it is made.
  EXPECT_TRUE(Write("new.txt", "n", ev_base::EVFILE_WRITE_NEW));
  EXPECT_TRUE(Logged("ERRO EvFile: File open failed: new.txt [No such file or directory]\n"));
  EXPECT_EQ(Get("new.txt"), "n");
}

TEST_F(FileTest, WriteFailuresAndFlags) {
  EXPECT_FALSE(Write("nodir/x.txt", "x"));
  EXPECT_TRUE(Logged("ERRO EvFile: File open failed: nodir/x.txt\n"));
  logged.clear();
  EXPECT_FALSE(Write("nodir/x.txt", "x", ev_base::EVFILE_WRITE_QUIET));
  EXPECT_TRUE(logged.empty());

  EXPECT_TRUE(Write("log.txt", "one\n", ev_base::EVFILE_WRITE_TEXT));
  EXPECT_TRUE(Write("log.txt", "two\n", ev_base::EVFILE_WRITE_APPEND | ev_base::EVFILE_WRITE_TEXT |
                                           ev_base::EVFILE_WRITE_SHARE_READ |
                                           ev_base::EVFILE_WRITE_UNBUFFERED));
  EXPECT_EQ(Get("log.txt"), "one\ntwo\n");

  EXPECT_TRUE(Write("tmp.bin", "gone", ev_base::EVFILE_WRITE_TEMPORARY));
  EXPECT_FALSE(NativeExists("tmp.bin"));

  // A read-only file is written only when forced.
  Put("ro.txt", "old");
  ASSERT_EQ(chmod("ro.txt", 0444), 0);
  if (access("ro.txt", W_OK) != 0) {  // root writes anyway
    EXPECT_FALSE(Write("ro.txt", "new", ev_base::EVFILE_WRITE_QUIET));
    EXPECT_TRUE(Write("ro.txt", "new", ev_base::EVFILE_WRITE_FORCE));
    EXPECT_EQ(Get("ro.txt"), "new");
  }
}

TEST_F(FileTest, WriteCountsBytesOnTheInstalledFileSystem) {
  EvFile* installed = g_pEvBase->GetFileSystem();
  int before = installed->GetWriteBytes();
  EXPECT_TRUE(Write("c.bin", std::string(300, 'c')));
  EXPECT_EQ(installed->GetWriteBytes() - before, 300);
  int read = installed->GetReadBytes();
  EXPECT_EQ(ReadAll("c.bin").size(), 300u);
  EXPECT_EQ(installed->GetReadBytes() - read, 300);
  EXPECT_EQ(fs->AddReadBytes(5), 5);
  EXPECT_EQ(fs->GetPreloadBytes(), 0);
  EXPECT_EQ(fs->GetPreloadFiles(), 0);
  EXPECT_EQ(fs->GetPreloadExtra(), 0);
}

TEST_F(FileTest, AttributesAndReadOnly) {
  Put("f.txt", "f");
  EXPECT_EQ(fs->Attributes("f.txt"), ev_base::EVFILE_ATTR_READ | ev_base::EVFILE_ATTR_WRITE);
  EXPECT_TRUE(fs->SetReadOnly("F.TXT", ev_base::EVFILE_ATTR_READ));
  EXPECT_EQ(fs->Attributes("f.txt"), ev_base::EVFILE_ATTR_READ);
  struct stat st;
  ASSERT_EQ(stat("f.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_TRUE(fs->SetReadOnly("f.txt", ev_base::EVFILE_ATTR_READ | ev_base::EVFILE_ATTR_WRITE));
  EXPECT_EQ(fs->Attributes("f.txt"), ev_base::EVFILE_ATTR_READ | ev_base::EVFILE_ATTR_WRITE);
  EXPECT_EQ(fs->Attributes("none.txt"), 0);
  EXPECT_FALSE(fs->SetReadOnly("none.txt", ev_base::EVFILE_ATTR_READ));
}

TEST_F(FileTest, Times) {
  Put("t.txt", "t");
  struct stat st;
  ASSERT_EQ(stat("t.txt", &st), 0);
  EXPECT_EQ(fs->GetModifyTime("t.txt"), static_cast<int64_t>(st.st_mtime));
  EXPECT_EQ(fs->GetAccessTime("t.txt"), static_cast<int64_t>(st.st_atime));
  EXPECT_EQ(fs->GetCreateTime("t.txt"), static_cast<int64_t>(st.st_ctime));
  EXPECT_EQ(fs->GetModifyTime("none"), -1);
  EXPECT_EQ(fs->GetCreateTime("none"), -1);
  EXPECT_EQ(fs->GetAccessTime("none"), -1);
  EXPECT_FALSE(fs->SetModifyTime("t.txt"));
  EXPECT_FALSE(fs->SetCreateTime("t.txt"));
  EXPECT_FALSE(fs->SetAccessTime("t.txt"));
}

TEST_F(FileTest, Delete) {
  EXPECT_TRUE(fs->Delete("none.txt", false, false));
  EXPECT_FALSE(fs->Delete("none.txt", true, false));
  Put("d.txt", "d");
  EXPECT_TRUE(fs->Delete("D.txt", true, false));
  EXPECT_FALSE(NativeExists("d.txt"));

  ASSERT_EQ(mkdir("ro", 0777), 0);
  Put("ro/x.txt", "x");
  ASSERT_EQ(chmod("ro/x.txt", 0444), 0);
  EXPECT_TRUE(fs->Delete("ro\\x.txt", true, true));
  EXPECT_FALSE(NativeExists("ro/x.txt"));
  // A directory is not deleted as a file.
  EXPECT_FALSE(fs->Delete("ro", true, false));
}

TEST_F(FileTest, MakeDirTree) {
  EXPECT_TRUE(fs->MakeDir("a/b\\c", true));
  EXPECT_TRUE(NativeExists("a/b/c"));
  // Existing prefixes count as success.
  EXPECT_TRUE(fs->MakeDir("a\\b\\d", true));
  EXPECT_TRUE(NativeExists("a/b/d"));
  // A bare drive makes nothing.
  EXPECT_FALSE(fs->MakeDir("C:", true));
  EXPECT_TRUE(fs->MakeDir("a", false));  // exists already
  EXPECT_TRUE(fs->MakeDir("single", false));
  EXPECT_FALSE(fs->MakeDir("x/y", false));  // no parent
  Put("file", "f");
  EXPECT_FALSE(fs->MakeDir("file", false));
  EXPECT_FALSE(fs->MakeDir("file/sub", true));
  // Too long for the prefix buffer: refused, nothing made.
  std::string deep = "long/" + std::string(260, 'p');
  EXPECT_FALSE(fs->MakeDir(deep.c_str(), true));
  EXPECT_FALSE(NativeExists("long"));
}

TEST_F(FileTest, RemoveDir) {
  EXPECT_TRUE(fs->RemoveDir("none", false, false));
  EXPECT_FALSE(fs->RemoveDir("none", true, false));
  ASSERT_TRUE(fs->MakeDir("t/u/v", true));
  Put("t/f1", "1");
  Put("t/u/f2", "2");
  Put("t/u/v/f3", "3");
  Put("tz.txt", "sibling");
  ASSERT_EQ(mkdir("tdir", 0777), 0);
  EXPECT_FALSE(fs->RemoveDir("t", true, false));  // not empty
  EXPECT_TRUE(fs->RemoveDir("T", true, true));
  EXPECT_FALSE(NativeExists("t"));
  // Only what lies below the one-letter directory goes.
  EXPECT_EQ(Get("tz.txt"), "sibling");
  EXPECT_TRUE(NativeExists("tdir"));
  EXPECT_FALSE(fs->RemoveDir("", true, true));

  // A path that ends in a separator, and a longer one with a sibling that
  // shares its start.
  ASSERT_TRUE(fs->MakeDir("w/x", true));
  Put("w/x/f", "f");
  Put("wx.txt", "sibling");
  EXPECT_TRUE(fs->RemoveDir("w/", true, true));
  EXPECT_FALSE(NativeExists("w"));
  ASSERT_TRUE(fs->MakeDir("td/y", true));
  Put("td/y/f", "f");
  EXPECT_TRUE(fs->RemoveDir("td", true, true));
  EXPECT_FALSE(NativeExists("td"));
  EXPECT_TRUE(NativeExists("tdir"));
  EXPECT_EQ(Get("wx.txt"), "sibling");
}

TEST_F(FileTest, List) {
  Put("one.txt", "1");
  Put("Two.TXT", "2");
  Put("three.bin", "3");
  ASSERT_EQ(mkdir("sub", 0777), 0);
  ASSERT_EQ(mkdir("sub/inner", 0777), 0);
  Put("sub/x.txt", "x");

  EXPECT_EQ(Sorted(fs->List("*", true, false)),
            (std::vector<std::string>{"Two.TXT", "one.txt", "three.bin"}));
  EXPECT_EQ(Sorted(fs->List("*.*", false, true)), (std::vector<std::string>{"sub"}));
  EXPECT_EQ(Sorted(fs->List("*", true, true)),
            (std::vector<std::string>{"Two.TXT", "one.txt", "sub", "three.bin"}));
  EXPECT_TRUE(fs->List("*", false, false).empty());
  EXPECT_EQ(Sorted(fs->List("*.txt", true, false)),
            (std::vector<std::string>{"Two.TXT", "one.txt"}));
  EXPECT_EQ(fs->List("t?o.*", true, false), (std::vector<std::string>{"Two.TXT"}));
  EXPECT_EQ(Sorted(fs->List("SUB\\*", true, true)),
            (std::vector<std::string>{"inner", "x.txt"}));
  EXPECT_TRUE(fs->List("nowhere\\*", true, true).empty());
  EXPECT_TRUE(fs->List("*.none", true, true).empty());
}

TEST_F(FileTest, CopyAndMove) {
  std::string big;
  for (int i = 0; i < 10000; ++i) big += static_cast<char>('a' + i % 26);
  Put("src.bin", big);
  static std::vector<float> seen;
  seen.clear();
  EXPECT_TRUE(fs->Copy(0, "dst.bin", "SRC.bin", false, false, false,
                       [](float f) { seen.push_back(f); }));
  EXPECT_EQ(Get("dst.bin"), big);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0.0f);
  EXPECT_EQ(seen.back(), 1.0f);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);

  // No overwrite: the destination stays as it was.
  Put("keep.bin", "keep");
  seen.clear();
  EXPECT_FALSE(fs->Copy(0, "keep.bin", "src.bin", false, false, false,
                        [](float f) { seen.push_back(f); }));
  EXPECT_EQ(Get("keep.bin"), "keep");
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_TRUE(fs->Copy(0, "keep.bin", "src.bin", true, false, false, nullptr));
  EXPECT_EQ(Get("keep.bin"), big);

  // A missing source fails, the callback still sees the end.
  seen.clear();
  EXPECT_FALSE(fs->Copy(0, "x.bin", "none.bin", true, false, false,
                        [](float f) { seen.push_back(f); }));
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_FALSE(NativeExists("x.bin"));

  EXPECT_TRUE(fs->Move(0, "moved.bin", "src.bin", false, false, false));
  EXPECT_FALSE(NativeExists("src.bin"));
  EXPECT_EQ(Get("moved.bin"), big);
  EXPECT_FALSE(fs->Move(0, "keep.bin", "moved.bin", false, false, false));
  EXPECT_TRUE(NativeExists("moved.bin"));
}

TEST_F(FileTest, CopyOfAnEmptyFile) {
  Put("empty", "");
  EXPECT_TRUE(fs->Copy(0, "empty2", "empty", false, false, false, nullptr));
  EXPECT_EQ(Get("empty2"), "");
}

TEST_F(FileTest, WorkingDirectory) {
  ASSERT_EQ(mkdir("Work", 0777), 0);
  std::string before = fs->GetCwd();
  EXPECT_EQ(before, dir);
  EXPECT_TRUE(fs->ChDir("work"));
  EXPECT_EQ(fs->GetCwd(), dir + "/Work");
  EXPECT_FALSE(fs->ChDir("nowhere"));
  EXPECT_TRUE(fs->ChDir(".."));
}

TEST_F(FileTest, ReadAsyncCallsBackAtOnce) {
  Put("async.txt", "data");
  struct Seen {
    int status = -1;
    bool called = false;
    int length = -2;
  };
  static Seen seen;
  seen = Seen();
  auto status = [](const char*, int s, uintptr_t u1, uintptr_t u2) {
    if (u1 == 11 && u2 == 22) seen.status = s;
  };
  auto read = [](EvArchive* ar, const char* name, uintptr_t, uintptr_t) {
    seen.called = true;
    seen.length = ar ? ar->Length() : -1;
    if (ar) EvFileAnsi::GetDefault()->CloseArchive(ar);
    EXPECT_NE(name, nullptr);
  };
  EXPECT_TRUE(fs->ReadAsync("async.txt", read, status, 11, 22, 0));
  EXPECT_EQ(seen.status, 3);
  EXPECT_TRUE(seen.called);
  EXPECT_EQ(seen.length, 4);

  seen = Seen();
  EXPECT_TRUE(fs->ReadAsync("none.txt", read, status, 11, 22, ev_base::EVFILE_READ_QUIET));
  EXPECT_EQ(seen.status, 0);
  EXPECT_EQ(seen.length, -1);

  seen = Seen();
  EXPECT_FALSE(fs->ReadAsync("HTTP://host/x", read, status, 11, 22, 0));
  EXPECT_FALSE(fs->ReadAsync("gttp://host/x", read, nullptr, 11, 22, 0));
  EXPECT_FALSE(seen.called);
  EXPECT_EQ(seen.status, -1);

  // The assertions name their expressions as written.
  EXPECT_NE(evtest::Thrown([&] { fs->ReadAsync("async.txt", nullptr, status, 0, 0, 0); })
                .find("Assert: pCBRead!=NULL\n"),
            std::string::npos);
  EXPECT_NE(evtest::Thrown([&] { fs->ReadAsync(nullptr, read, status, 0, 0, 0); })
                .find("Assert: pFilename!=NULL\n"),
            std::string::npos);
  EXPECT_FALSE(seen.called);
}

struct RootCase {
  const char* path;
  bool root;
};

class RootPathTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootPathTest, Recognises) {
  EXPECT_EQ(EvFile::IsRootPath(GetParam().path), GetParam().root) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootPathTest,
    ::testing::Values(RootCase{"", true}, RootCase{"C:", true}, RootCase{"C:\\", false},
                      RootCase{"\\", true}, RootCase{"\\\\", true}, RootCase{"\\\\srv", true},
                      RootCase{"\\\\srv\\share", true}, RootCase{"\\\\srv\\share\\d", false},
                      RootCase{"/", false}, RootCase{"a", false}, RootCase{"\\a", false},
                      RootCase{"//srv", false}));

TEST(FileDefault, OneInstance) {
  EXPECT_EQ(EvFileAnsi::GetDefault(), EvFileAnsi::GetDefault());
  EXPECT_NE(EvFileAnsi::GetDefault(), nullptr);
}

}  // namespace

// ---- "opening_files": archives open now ------------------------------------------------

namespace {

class OpeningFilesTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    Put("a.txt", "alpha");
    m_start = ev_base::EvFileGetOpeningCount();
  }
  int Opening() const { return ev_base::EvFileGetOpeningCount() - m_start; }
  int m_start = 0;
};

TEST_F(OpeningFilesTest, OpenCountsUpAndCloseCountsDown) {
  EvArchive* a = fs->OpenRead("a.txt", 0);
  EvArchive* b = fs->OpenRead("a.txt", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Opening(), 2);
  fs->CloseArchive(a);
  EXPECT_EQ(Opening(), 1);
  // Deleted directly, it is just as closed.
  delete b;
  EXPECT_EQ(Opening(), 0);
  // A failed open counts nothing; closing nothing counts nothing.
  EXPECT_EQ(fs->OpenRead("missing.txt", ev_base::EVFILE_READ_QUIET), nullptr);
  fs->CloseArchive(nullptr);
  EXPECT_EQ(Opening(), 0);
  // Archives that were never opened as files do not count.
  delete new ev_base::EvMemoryArchive();
  EXPECT_EQ(Opening(), 0);
}

TEST_F(OpeningFilesTest, SizeAndCopyLeaveNothingCounted) {
  EXPECT_EQ(fs->FileSize("a.txt"), 5);
  EXPECT_EQ(fs->FileSize("missing.txt"), -1);
  EXPECT_TRUE(fs->Copy(0, "b.txt", "a.txt", false, false, false, nullptr));
  EXPECT_FALSE(fs->Copy(0, "c.txt", "missing.txt", false, false, false, nullptr));
  EXPECT_EQ(Opening(), 0);
}

TEST_F(OpeningFilesTest, CacheAddsCountOnlyWhileOpen) {
  fs->AddToCache("a.txt");
  EXPECT_EQ(Opening(), 0);
  EvArchive* cached = fs->OpenRead("a.txt", 0);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(Opening(), 1);
  fs->CloseArchive(cached);
  fs->RemoveFromCache("a.txt");
  EXPECT_EQ(Opening(), 0);
}

TEST_F(OpeningFilesTest, TheVariableShowsTheCount) {
  EvVar* opening = EvBase::GetVarRoot().FindTop("opening_files");
  ASSERT_NE(opening, nullptr);
  EvArchive* a = fs->OpenRead("a.txt", 0);
  EXPECT_EQ(EvBase::GetVarRoot().GetInt("opening_files", 9), ev_base::EvFileGetOpeningCount());
  EXPECT_EQ(opening->GetInt(), m_start + 1);
  fs->CloseArchive(a);
  EXPECT_EQ(opening->GetInt(), m_start);
}

}  // namespace
