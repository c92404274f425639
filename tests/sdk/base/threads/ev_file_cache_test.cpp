#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/data/ev_file.h"
#include "sdk/base/ev_file_test_support.h"

using ev_base::EvArchive;
using ev_base::EvFile;
using ev_base::EvFileAnsi;
using ev_base::EvFileCache;
using ev_base::EvMemoryArchive;

namespace {

class FileCacheTest : public evtest::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    fs = EvGetBase()->GetFileSystem();
    ASSERT_NE(fs, nullptr);
    files0 = fs->GetCacheFiles();
    bytes0 = fs->GetCacheBytes();
  }
  void TearDown() override {
    // Whatever a failed test left held goes, so the next test starts clean.
    for (const char* name : {"a.txt", "b.txt", "gone.txt", "given"})
      for (int i = 0; i < 10 && fs->EvFile::Exists(name, true); ++i) fs->RemoveFromCache(name);
    ScratchDirTest::TearDown();
  }
  static void Write(const char* name, const std::string& bytes) { Put(name, bytes); }
  static std::string ReadAll(EvArchive* ar) {
    std::string bytes(static_cast<size_t>(ar->Length()), '\0');
    int got = ar->Serialize(&bytes[0], static_cast<int>(bytes.size()));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
  }
  // Contents of a file opened through the shared open with the given flags.
  std::string OpenAndRead(const char* name, int flags) {
    EvArchive* ar = fs->OpenRead(name, flags);
    if (!ar) return "<null>";
    std::string bytes = ReadAll(ar);
    fs->CloseArchive(ar);
    return bytes;
  }
  EvFile* fs = nullptr;
  int files0 = 0;
  int bytes0 = 0;
};

TEST_F(FileCacheTest, HeldFileServesEveryLaterOpenFromMemory) {
  Write("a.txt", "held bytes");
  fs->AddToCache("a.txt");
  EXPECT_EQ(fs->GetCacheFiles(), files0 + 1);
  EXPECT_EQ(fs->GetCacheBytes(), bytes0 + 10);
  EXPECT_TRUE(fs->EvFile::Exists("a.txt", true));
  EXPECT_FALSE(fs->EvFile::Exists("a.txt", false));
  // The disk changes; the held copy does not.
  ASSERT_EQ(unlink("a.txt"), 0);
  int readFiles = fs->GetReadFiles();
  for (int i = 0; i < 3; ++i) {
    EvArchive* ar = fs->OpenRead("a.txt", 0);
    ASSERT_NE(ar, nullptr);
    EXPECT_NE(dynamic_cast<EvFileCache::EvMemArcPointer*>(ar), nullptr);
    EXPECT_EQ(ReadAll(ar), "held bytes");
    fs->CloseArchive(ar);
  }
  EXPECT_EQ(fs->GetReadFiles(), readFiles);
  EXPECT_EQ(fs->FileSize("a.txt"), 10);
  // Names compare exactly.
  EXPECT_FALSE(fs->EvFile::Exists("A.TXT", true));
  EXPECT_FALSE(fs->EvFile::Exists("./a.txt", true));
  fs->RemoveFromCache("a.txt");
  EXPECT_EQ(fs->GetCacheFiles(), files0);
  EXPECT_EQ(fs->GetCacheBytes(), bytes0);
  EXPECT_EQ(fs->FileSize("a.txt"), -1);
}

TEST_F(FileCacheTest, HoldingIsCounted) {
  Write("a.txt", "12345");
  fs->AddToCache("a.txt");
  fs->AddToCache("a.txt");
  EXPECT_EQ(fs->GetCacheFiles(), files0 + 1);
  EXPECT_EQ(fs->GetCacheBytes(), bytes0 + 5);
  fs->RemoveFromCache("a.txt");
  EXPECT_TRUE(fs->EvFile::Exists("a.txt", true));
  EXPECT_EQ(fs->GetCacheFiles(), files0 + 1);
  fs->RemoveFromCache("a.txt");
  EXPECT_FALSE(fs->EvFile::Exists("a.txt", true));
  EXPECT_EQ(fs->GetCacheFiles(), files0);
  // Letting go of what is not held changes nothing.
  fs->RemoveFromCache("a.txt");
  EXPECT_EQ(fs->GetCacheFiles(), files0);
}

TEST_F(FileCacheTest, OpenReaderKeepsTheFileUntilItCloses) {
  Write("a.txt", "abcdefgh");
  fs->AddToCache("a.txt");
  EvArchive* reader = fs->OpenRead("a.txt", 0);
  ASSERT_NE(reader, nullptr);
  fs->RemoveFromCache("a.txt");
  // Remove pending: still held for the open reader, still counted.
  EXPECT_TRUE(fs->EvFile::Exists("a.txt", true));
  EXPECT_EQ(fs->GetCacheBytes(), bytes0 + 8);
  ASSERT_EQ(unlink("a.txt"), 0);
  EXPECT_EQ(ReadAll(reader), "abcdefgh");
  fs->CloseArchive(reader);
  EXPECT_FALSE(fs->EvFile::Exists("a.txt", true));
  EXPECT_EQ(fs->GetCacheFiles(), files0);
  EXPECT_EQ(fs->GetCacheBytes(), bytes0);
}

TEST_F(FileCacheTest, HeldAgainWhileRemovePendingStaysAfterTheReader) {
  Write("a.txt", "abc");
  fs->AddToCache("a.txt");
  EvArchive* reader = fs->OpenRead("a.txt", 0);
  ASSERT_NE(reader, nullptr);
  fs->RemoveFromCache("a.txt");
  fs->AddToCache("a.txt");
  fs->CloseArchive(reader);
  EXPECT_TRUE(fs->EvFile::Exists("a.txt", true));
  fs->RemoveFromCache("a.txt");
  EXPECT_FALSE(fs->EvFile::Exists("a.txt", true));
}

TEST_F(FileCacheTest, DirectOpenReadsTheDisk) {
  Write("a.txt", "old");
  fs->AddToCache("a.txt");
  Write("a.txt", "newer");
  EXPECT_EQ(OpenAndRead("a.txt", 0), "old");
  EvArchive* ar = fs->OpenRead("a.txt", ev_base::EVFILE_READ_DIRECT);
  ASSERT_NE(ar, nullptr);
  EXPECT_EQ(dynamic_cast<EvFileCache::EvMemArcPointer*>(ar), nullptr);
  EXPECT_EQ(ReadAll(ar), "newer");
  fs->CloseArchive(ar);
  fs->RemoveFromCache("a.txt");
}

TEST_F(FileCacheTest, CopyTakesAHeldSource) {
  Write("a.txt", "from memory");
  fs->AddToCache("a.txt");
  ASSERT_EQ(unlink("a.txt"), 0);
  ASSERT_TRUE(fs->Copy(0, "b.txt", "a.txt", false, false, false, nullptr));
  fs->RemoveFromCache("a.txt");
  EXPECT_EQ(OpenAndRead("b.txt", 0), "from memory");
}

TEST_F(FileCacheTest, MissingFileIsHeldEmpty) {
  fs->AddToCache("gone.txt");
  EXPECT_TRUE(Logged("ERRO EvFile: File open failed: gone.txt [No such file or directory]\n"));
  EXPECT_TRUE(fs->EvFile::Exists("gone.txt", true));
  EXPECT_EQ(fs->GetCacheFiles(), files0 + 1);
  EXPECT_EQ(fs->GetCacheBytes(), bytes0);
  EXPECT_EQ(fs->FileSize("gone.txt"), 0);
  EXPECT_EQ(OpenAndRead("gone.txt", 0), "");
  fs->RemoveFromCache("gone.txt");
  EXPECT_EQ(fs->GetCacheFiles(), files0);
}

TEST_F(FileCacheTest, GivenArchiveIsCopiedAndStaysTheCallers) {
  fs->AddToCache("given", nullptr);
  EXPECT_FALSE(fs->EvFile::Exists("given", true));

  std::unique_ptr<EvMemoryArchive> source(new EvMemoryArchive("0123456789", 10));
  fs->AddToCache("given", source.get());
  EXPECT_EQ(fs->GetCacheBytes(), bytes0 + 10);
  source.reset();  // the cache has its own bytes
  EXPECT_EQ(OpenAndRead("given", 0), "0123456789");
  // A null archive for a held name is no holder.
  fs->AddToCache("given", nullptr);
  fs->RemoveFromCache("given");
  EXPECT_FALSE(fs->EvFile::Exists("given", true));
}

struct NameCase {
  const char* label;
  size_t length;
  bool held;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class CacheNameTest : public FileCacheTest, public ::testing::WithParamInterface<NameCase> {};

// Names must fit the entry's 128 bytes with their terminator; longer ones are
// refused rather than cut, for both forms of adding.
TEST_P(CacheNameTest, NamesUpTo127BytesAreHeldWhole) {
  const NameCase& c = GetParam();
  std::string name(c.length, 'n');
  EvMemoryArchive source("xyz", 3);
  fs->AddToCache(name.c_str(), &source);
  EXPECT_EQ(fs->EvFile::Exists(name.c_str(), true), c.held);
  // Never held under a cut name either.
  EXPECT_EQ(fs->EvFile::Exists(name.substr(0, 127).c_str(), true), c.held);
  if (c.held) {
    EXPECT_EQ(OpenAndRead(name.c_str(), 0), "xyz");
    fs->RemoveFromCache(name.c_str());
  } else {
    EXPECT_TRUE(Logged("ERRO EvFileCache: name too long: " + name + "\n"));
    fs->AddToCache(name.c_str());
    EXPECT_FALSE(fs->EvFile::Exists(name.c_str(), true));
  }
  EXPECT_EQ(fs->GetCacheFiles(), files0);
}

INSTANTIATE_TEST_SUITE_P(All, CacheNameTest,
                         ::testing::Values(NameCase{"Short", 1, true}, NameCase{"Longest", 127, true},
                                           NameCase{"OneTooLong", 128, false},
                                           NameCase{"FarTooLong", 300, false}),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(FileCacheTest, EntriesAreReusedAcrossManyFiles) {
  // More than one block of entries, all dropped, then all taken again.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 25; ++i) {
      std::string name = "n" + std::to_string(i);
      std::string bytes(static_cast<size_t>(i), 'x');
      EvMemoryArchive source(bytes.data(), static_cast<int>(bytes.size()));
      fs->AddToCache(name.c_str(), &source);
    }
    EXPECT_EQ(fs->GetCacheFiles(), files0 + 25);
    EXPECT_EQ(fs->GetCacheBytes(), bytes0 + 300);
    for (int i = 0; i < 25; ++i) {
      std::string name = "n" + std::to_string(i);
      EXPECT_EQ(OpenAndRead(name.c_str(), 0), std::string(static_cast<size_t>(i), 'x'));
      fs->RemoveFromCache(name.c_str());
    }
    EXPECT_EQ(fs->GetCacheFiles(), files0);
    EXPECT_EQ(fs->GetCacheBytes(), bytes0);
  }
}

// A reader handed out by a file system other than the installed one goes back
// to its own cache.
TEST_F(FileCacheTest, ReaderReturnsToTheCacheThatMadeIt) {
  Write("a.txt", "mine");
  EvFileAnsi other;
  other.AddToCache("a.txt");
  fs->AddToCache("a.txt");
  fs->AddToCache("a.txt");
  EvArchive* reader = other.OpenRead("a.txt", 0);
  ASSERT_NE(reader, nullptr);
  other.RemoveFromCache("a.txt");
  other.CloseArchive(reader);
  EXPECT_EQ(other.GetCacheFiles(), 0);
  EXPECT_FALSE(other.EvFile::Exists("a.txt", true));
  // The installed cache keeps both its holders.
  fs->RemoveFromCache("a.txt");
  EXPECT_TRUE(fs->EvFile::Exists("a.txt", true));
  fs->RemoveFromCache("a.txt");
  other.Shutdown();
}

TEST_F(FileCacheTest, ShutdownFreesTheCacheAndInitMakesANewOne) {
  Write("a.txt", "abc");
  EvFileAnsi other;
  other.AddToCache("a.txt");
  EXPECT_EQ(other.GetCacheFiles(), 1);
  other.Shutdown();
  EXPECT_EQ(other.GetCacheFiles(), 0);
  EXPECT_EQ(other.GetCacheBytes(), 0);
  EXPECT_FALSE(other.EvFile::Exists("a.txt", true));
  // Without a cache the shared open goes to the disk.
  Write("a.txt", "disk");
  EvArchive* ar = other.OpenRead("a.txt", 0);
  ASSERT_NE(ar, nullptr);
  EXPECT_EQ(ReadAll(ar), "disk");
  other.CloseArchive(ar);
  other.Init();
  other.AddToCache("a.txt");
  EXPECT_EQ(other.GetCacheFiles(), 1);
  other.Shutdown();
}

}  // namespace
