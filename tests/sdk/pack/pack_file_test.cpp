#include "pack/pack_file.h"

#include <sys/stat.h>

#include "pack_test_util.h"

namespace {

using pack_test::PackTest;
using pack_test::ReadAll;
using pack_test::WriteAll;

class PackFileTest : public PackTest {};

TEST_F(PackFileTest, AnsiWriteThenReadWithoutSeekReadsWhatFollows) {
  WriteAll("f.bin", "0123456789");
  CAnsiFile f;
  ASSERT_TRUE(f.Open("f.bin", "rb+"));
  EXPECT_EQ(3, f.Write("abc", 3));
  char got[4] = {};
  EXPECT_EQ(3, f.Read(3, got));
  EXPECT_STREQ("345", got);
  EXPECT_EQ(6, f.Tell());
  EXPECT_EQ(2, f.Write("XY", 2));
  f.Close();
  EXPECT_EQ("abc345XY89", ReadAll("f.bin"));
}

TEST_F(PackFileTest, AnsiGetLengthKeepsThePosition) {
  WriteAll("f.bin", std::string(100, 'x'));
  CAnsiFile f;
  ASSERT_TRUE(f.Open("f.bin", "rb"));
  ASSERT_EQ(0, f.Seek(40, 0));
  EXPECT_EQ(100, f.GetLength());
  EXPECT_EQ(40, f.Tell());
  // Only 0, 1 and 2 are origins.
  EXPECT_EQ(-1, f.Seek(-10, 3));
  EXPECT_EQ(-1, f.Seek(0, -1));
  EXPECT_EQ(40, f.Tell());
  ASSERT_EQ(0, f.Seek(-10, 2));
  EXPECT_EQ(90, f.Tell());
  ASSERT_EQ(0, f.Seek(5, 1));
  EXPECT_EQ(95, f.Tell());
  char rest[16];
  EXPECT_EQ(5, f.Read(16, rest));
  EXPECT_EQ(100, f.Tell());
}

TEST_F(PackFileTest, AnsiOpenCountFollowsOpensAndCloses) {
  WriteAll("f.bin", "x");
  const int before = CAnsiFile::OpenCount();
  {
    CAnsiFile a, b;
    ASSERT_TRUE(a.Open("f.bin", "rb"));
    ASSERT_TRUE(b.Open("f.bin", "rb"));
    EXPECT_EQ(before + 2, CAnsiFile::OpenCount());
    EXPECT_FALSE(a.Open("missing.bin", "rb"));  // closes the old stream first
    EXPECT_EQ(before + 1, CAnsiFile::OpenCount());
  }
  EXPECT_EQ(before, CAnsiFile::OpenCount());
}

TEST_F(PackFileTest, AnsiCreateMakesMissingDirectories) {
  CAnsiFile f;
  ASSERT_TRUE(f.Create("outer\\inner/file.bin"));
  EXPECT_EQ(4, f.Write("data", 4));
  f.Close();
  struct stat st;
  EXPECT_EQ(0, stat("outer", &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0, stat("outer/inner", &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ("data", ReadAll("outer/inner/file.bin"));
}

TEST_F(PackFileTest, AnsiCreateFailureGoesToTheErrorChannel) {
  WriteAll("plain", "x");  // a file where a directory would be needed
  CAnsiFile f;
  EXPECT_FALSE(f.Create("plain/sub/file.bin"));
  EXPECT_TRUE(LoggedError("Can't create ansi file![plain/sub/file.bin]"));
}

TEST_F(PackFileTest, AnsiReadTextAfterReopen) {
  WriteAll("t.txt", std::string("hello") + std::string(3000, 'w'));
  CAnsiFile f;
  ASSERT_TRUE(f.Open("t.txt", "rb"));
  EXPECT_STREQ("hel", f.ReadText(3));
  f.Close();
  ASSERT_TRUE(f.Open("t.txt", "rb"));
  const char* text = f.ReadText(2048);
  EXPECT_EQ(2048u, strlen(text));
  EXPECT_EQ(0, strncmp(text, "hellow", 6));
  EXPECT_STREQ("", f.ReadText(0));
}

TEST_F(PackFileTest, AnsiShortWriteIsReported) {
  CAnsiFile f;
  ASSERT_TRUE(f.Open("/dev/full", "wb"));
  // The stream buffers; the failure shows at the flush.
  f.Write("abc", 3);
  EXPECT_FALSE(f.Flush());
}

TEST_F(PackFileTest, MemorySeekBeyondEndExtends) {
  CMemoryPackFile m;
  ASSERT_TRUE(m.Create("mem"));
  ASSERT_EQ(0, m.Seek(100, 0));
  EXPECT_EQ(100, m.GetLength());
  EXPECT_EQ(3, m.Write("xyz", 3));
  EXPECT_EQ(103, m.GetLength());
  ASSERT_EQ(0, m.Seek(100, 0));
  char got[8] = {};
  EXPECT_EQ(3, m.Read(8, got));
  EXPECT_STREQ("xyz", got);
  // At and past the end: nothing, and the position stays at the length.
  EXPECT_EQ(0, m.Read(4, got));
  EXPECT_EQ(103, m.Tell());
  ASSERT_EQ(0, m.Seek(-5, 0));
  EXPECT_EQ(0, m.Tell());
  EXPECT_EQ(-1, m.Seek(0, 7));
  EXPECT_EQ(0, m.Read(0, got));
}

TEST_F(PackFileTest, MemoryTextModeFiltersCarriageReturnsAndStopsAtFF) {
  WriteAll("t.txt", std::string("a\r\nb\xFF" "c"));
  CMemoryPackFile m;
  ASSERT_TRUE(m.Open("t.txt", "rt"));
  char got[8] = {};
  EXPECT_EQ(3, m.Read(6, got));
  EXPECT_EQ(std::string("a\nb"), std::string(got, 3));
}

TEST_F(PackFileTest, MemoryOpenLoadsTheWholeFileAndSpansChunks) {
  const std::string body = pack_test::Content(5000, 3);
  WriteAll("d.bin", body);
  CMemoryPackFile m;
  EXPECT_FALSE(m.Open("missing.bin", "rb"));
  ASSERT_TRUE(m.Open("d.bin", "rb"));
  EXPECT_EQ(5000, m.GetLength());
  EXPECT_STREQ("d.bin", m.GetName());
  std::string back(5000, '\0');
  EXPECT_EQ(5000, m.Read(5000, &back[0]));
  EXPECT_EQ(body, back);

  // A write across the boundary of two chunks reads back whole.
  const int edge = ChunkBuffer::kChunkSize - 3;
  ASSERT_EQ(0, m.Seek(edge, 0));
  EXPECT_EQ(10, m.Write("0123456789", 10));
  ASSERT_EQ(0, m.Seek(edge, 0));
  char got[11] = {};
  EXPECT_EQ(10, m.Read(10, got));
  EXPECT_STREQ("0123456789", got);

  m.Close();
  EXPECT_EQ(0, m.GetLength());
  EXPECT_STREQ("", m.GetName());
}

TEST_F(PackFileTest, ChunkBufferReservesWholeChunks) {
  ChunkBuffer b;
  ASSERT_TRUE(b.Reserve(0));
  EXPECT_EQ(1u, b.ChunkCount());
  ASSERT_TRUE(b.Reserve(int64_t(ChunkBuffer::kChunkSize) + 1));
  EXPECT_EQ(2u, b.ChunkCount());
  ASSERT_TRUE(b.ReserveExact(10));  // enough already: nothing changes
  EXPECT_EQ(2u, b.ChunkCount());
  b.Drop();
  EXPECT_EQ(0u, b.ChunkCount());
  EXPECT_EQ(0, b.Capacity());
}

const char kOpenText[] = "11111111111111111111111111111111111";
const char kCloseText[] = "00000000000000000000000000000000000";

TEST_F(PackFileTest, FlagFileOnCreatedFileKeepsContentAndMarksClose) {
  {
    CFlagPackFile f;
    ASSERT_TRUE(f.Create("p.bin"));
    ASSERT_TRUE(f.SetStateFlag(kOpenText, kCloseText, 0));
    // Reopened "rb+", not "wb+": writing goes on behind the state text.
    ASSERT_EQ(0, f.Seek(36, 0));
    EXPECT_EQ(4, f.Write("body", 4));
    ASSERT_TRUE(f.Flush());
    const std::string mid = ReadAll("p.bin");
    ASSERT_EQ(40u, mid.size());
    EXPECT_EQ(std::string(kOpenText) + '\0', mid.substr(0, 36));
    EXPECT_EQ("body", mid.substr(36));
  }
  // The destructor wrote the closing text.
  const std::string done = ReadAll("p.bin");
  EXPECT_EQ(std::string(kCloseText) + '\0', done.substr(0, 36));
  EXPECT_EQ("body", done.substr(36));
}

TEST_F(PackFileTest, FlagFileInactiveWritesNothing) {
  WriteAll("p.bin", std::string(40, 'z'));
  {
    CFlagPackFile f;
    ASSERT_TRUE(f.Open("p.bin", "rb"));
    EXPECT_FALSE(f.WriteStateText(kOpenText));
  }
  EXPECT_EQ(std::string(40, 'z'), ReadAll("p.bin"));
}

TEST_F(PackFileTest, FlagMemoryFileWritesTheStateTextInMemory) {
  CFlagMemoryPackFile m;
  ASSERT_TRUE(m.Create("mem"));
  ASSERT_TRUE(m.SetStateFlag(kOpenText, kCloseText, 0));
  EXPECT_EQ(36, m.GetLength());
  EXPECT_EQ(0, m.Tell());
  char got[36];
  EXPECT_EQ(36, m.Read(36, got));
  EXPECT_STREQ(kOpenText, got);
  EXPECT_TRUE(m.WriteStateText(kCloseText));
  ASSERT_EQ(0, m.Seek(0, 0));
  EXPECT_EQ(36, m.Read(36, got));
  EXPECT_STREQ(kCloseText, got);
}

}  // namespace
