#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "base/core/ev_mem_packet.h"
#include "sdk/base/ev_file_test_support.h"

namespace ev_archive_test {

using ev_base::EvArchive;
using ev_base::EvArchiveFileReader;
using ev_base::EvArchiveFileWriter;
using ev_base::EvMemoryArchive;

namespace {

class ArchiveTest : public evtest::BaseLogTest {};

// An archive that knows neither position nor length.
class CountingArchive : public EvArchive {
 public:
  int Serialize(void*, int count) override { return count; }
};

std::vector<uint8_t> Bytes(EvMemoryArchive& ar) {
  return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.Length());
}

TEST_F(ArchiveTest, SerializeBitsKeepsOnlyTheLowBitsOfTheLastByte) {
  const uint8_t data[] = {0xFF, 0xFF, 0xAB, 0xCD};
  EvMemoryArchive eleven(data, 4);
  uint8_t out[2] = {0, 0};
  eleven.SerializeBits(out, 11);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x07);
  EXPECT_EQ(eleven.Tell(), 2);

  EvMemoryArchive sixteen(data + 2, 2);
  uint8_t whole[3] = {0, 0, 0x55};
  sixteen.SerializeBits(whole, 16);
  EXPECT_EQ(whole[0], 0xAB);
  EXPECT_EQ(whole[1], 0xCD);
  EXPECT_EQ(whole[2], 0x55);
}

TEST_F(ArchiveTest, StoringGrowsByDoubling) {
  EvMemoryArchive ar;
  EXPECT_TRUE(ar.BeginWrite(4));
  EXPECT_TRUE(ar.IsStoring());
  uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(ar.Serialize(ten, 10), 10);
  EXPECT_EQ(ar.GetCapacity(), 16);
  EXPECT_EQ(ar.Length(), 10);
  EXPECT_EQ(Bytes(ar), std::vector<uint8_t>(ten, ten + 10));
  EXPECT_EQ(ar.Error(), 0);
}

TEST_F(ArchiveTest, StoringFromAnEmptyBufferStillGrows) {
  EvMemoryArchive ar;
  ar.BeginWrite(0);
  uint8_t byte = 7;
  EXPECT_EQ(ar.Serialize(&byte, 1), 1);
  EXPECT_EQ(ar.Length(), 1);
  EXPECT_GE(ar.GetCapacity(), 1);
  EXPECT_EQ(ar.GetBuffer()[0], 7);
}

TEST_F(ArchiveTest, WritingAfterABackwardSeekOverwritesWithoutShrinking) {
  EvMemoryArchive ar;
  ar.BeginWrite(16);
  char text[] = "abcdef";
  ar.Serialize(text, 6);
  ar.Seek(1, 0);
  char x = 'X';
  ar.Serialize(&x, 1);
  EXPECT_EQ(ar.Length(), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ar.GetBuffer()), 6), "aXcdef");
}

TEST_F(ArchiveTest, ReadingPastTheEndShortensTheCountWithoutAnError) {
  const char data[] = "12345";
  EvMemoryArchive ar(data, 5);
  char out[8] = {};
  EXPECT_EQ(ar.Serialize(out, 8), 5);
  EXPECT_EQ(std::string(out, 5), "12345");
  EXPECT_EQ(ar.Serialize(out, 8), 0);
  EXPECT_TRUE(ar.AtEnd());
  EXPECT_EQ(ar.Error(), 0);
  EXPECT_TRUE(ar.Close());
}

TEST_F(ArchiveTest, NegativeSeekIsAnOverflow) {
  const char data[10] = {};
  EvMemoryArchive ar(data, 10);
  ar.Seek(3, 0);
  ar.Seek(-1, 0);
  EXPECT_EQ(ar.Error(), 1);
  EXPECT_EQ(ar.Tell(), 3);
  EXPECT_TRUE(Logged("ERRO EvMemoryArchive: overflow, size = 10, offset = -1\n"));
  EXPECT_FALSE(ar.Close());
}

struct SeekCase {
  int offset;
  int origin;
  int tell;
  int error;
};

class MemorySeekTest : public ArchiveTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(MemorySeekTest, MovesByOrigin) {
  const char data[10] = {};
  EvMemoryArchive ar(data, 10);
  ar.Seek(4, 0);
  const SeekCase& c = GetParam();
  ar.Seek(c.offset, c.origin);
  EXPECT_EQ(ar.Tell(), c.tell);
  EXPECT_EQ(ar.Error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemorySeekTest,
                         ::testing::Values(SeekCase{2, 2, 8, 0}, SeekCase{0, 2, 10, 0},
                                           SeekCase{10, 2, 0, 0}, SeekCase{3, 1, 7, 0},
                                           SeekCase{7, 0, 7, 0}, SeekCase{10, 0, 10, 0},
                                           SeekCase{11, 0, 4, 1}, SeekCase{11, 2, 4, 1},
                                           SeekCase{-2, 1, 4, 1}));

TEST_F(ArchiveTest, StoringSeekBeforeTheStartIsRefused) {
  EvMemoryArchive ar;
  ar.BeginWrite(64);
  char two[2] = {'a', 'b'};
  ar.Serialize(two, 2);
  // Counting 40 back from the end of 2 bytes would land before the block.
  ar.Seek(40, 2);
  EXPECT_EQ(ar.Error(), 1);
  EXPECT_EQ(ar.Tell(), 2);
  ar.Serialize(two, 2);
  EXPECT_EQ(ar.Length(), 4);
}

TEST_F(ArchiveTest, WritingPastTheEndFillsTheGapWithZeros) {
  EvMemoryArchive ar;
  ar.BeginWrite(4);
  ar.Seek(6, 0);
  char z = 'z';
  ar.Serialize(&z, 1);
  EXPECT_EQ(ar.Length(), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ar.GetBuffer()), 7), std::string(6, '\0') + "z");
}

TEST_F(ArchiveTest, AnArchiveWithoutPositionIsNeverAtItsEnd) {
  CountingArchive ar;
  EXPECT_EQ(ar.Tell(), -1);
  EXPECT_EQ(ar.Length(), -1);
  EXPECT_FALSE(ar.AtEnd());
  EXPECT_TRUE(ar.IsStoring());
  EXPECT_TRUE(ar.Close());
}

TEST_F(ArchiveTest, CopyOfAnotherArchive) {
  const char data[] = "hello world";
  EvMemoryArchive source(data, 11);
  source.Seek(5, 0);
  EvMemoryArchive copy(&source);
  EXPECT_TRUE(copy.IsLoading());
  EXPECT_EQ(copy.Length(), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.GetBuffer()), 11), "hello world");

  EvMemoryArchive none(static_cast<EvArchive*>(nullptr));
  EXPECT_EQ(none.Length(), 0);
  char c;
  EXPECT_EQ(none.Serialize(&c, 1), 0);
}

TEST_F(ArchiveTest, BeginReadGivesABufferToFill) {
  EvMemoryArchive ar;
  ar.BeginRead(3);
  memcpy(ar.GetBuffer(), "xyz", 3);
  char out[4] = {};
  EXPECT_EQ(ar.Serialize(out, 4), 3);
  EXPECT_STREQ(out, "xyz");
  ar.Reserve(100);
  EXPECT_GE(ar.GetCapacity(), 100);
}

// ---- strings --------------------------------------------------------------------

TEST_F(ArchiveTest, StdStringRoundTrip) {
  EvMemoryArchive ar;
  ar.BeginWrite(8);
  std::string empty;
  EvArchive::SerializeStdString(ar, empty);
  EXPECT_EQ(Bytes(ar), (std::vector<uint8_t>{0, 0, 0, 0}));
  std::string text = "abc";
  EvArchive::SerializeStdString(ar, text);
  std::string big(5000, 'q');
  EvArchive::SerializeStdString(ar, big);

  EvMemoryArchive in(ar.GetBuffer(), ar.Length());
  std::string a = "junk", b, c;
  EvArchive::SerializeStdString(in, a);
  EvArchive::SerializeStdString(in, b);
  EvArchive::SerializeStdString(in, c);
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "abc");
  EXPECT_EQ(c, big);
  EXPECT_TRUE(in.AtEnd());
}

struct StringCase {
  std::vector<uint8_t> stored;
  std::string read;
};

void PrintTo(const StringCase& c, std::ostream* os) {
  *os << c.stored.size() << " stored bytes -> \"" << c.read << "\"";
}

class StdStringReadTest : public ArchiveTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(StdStringReadTest, ReadsWhatArrives) {
  const StringCase& c = GetParam();
  EvMemoryArchive in(c.stored.data(), static_cast<int>(c.stored.size()));
  std::string s = "before";
  EvArchive::SerializeStdString(in, s);
  EXPECT_EQ(s, c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StdStringReadTest,
    ::testing::Values(
        // A stored zero byte ends the string.
        StringCase{{4, 0, 0, 0, 'a', 0, 'b', 'c'}, "a"},
        // Truncated: only the bytes that exist.
        StringCase{{100, 0, 0, 0, 'x', 'y', 'z'}, "xyz"},
        // A hostile length reads what is there and allocates nothing of its size.
        StringCase{{0xFF, 0xFF, 0xFF, 0xFF, 'h', 'i'}, "hi"},
        // Not even a length.
        StringCase{{1, 0}, ""}));

// ---- file archives ---------------------------------------------------------------

class FileArchiveTest : public evtest::ScratchDirTest {};

TEST_F(FileArchiveTest, ReaderCountsBytesOnTheInstalledFileSystem) {
  FILE* f = fopen("r.bin", "wb");
  fputs("0123456789", f);
  fclose(f);
  ev_base::EvFile* fs = g_pEvBase->GetFileSystem();
  ASSERT_NE(fs, nullptr);
  int before = fs->GetReadBytes();
  EvArchiveFileReader reader(fopen("r.bin", "rb"), 10);
  EXPECT_TRUE(reader.IsLoading());
  char buf[16] = {};
  EXPECT_EQ(reader.Serialize(buf, 4), 4);
  EXPECT_EQ(reader.Tell(), 4);
  EXPECT_EQ(reader.Serialize(buf, 16), 6);
  EXPECT_EQ(reader.Error(), 0);  // the end of the file is no error
  EXPECT_EQ(fs->GetReadBytes() - before, 10);
  EXPECT_TRUE(reader.AtEnd());
  reader.Seek(-3, 2);
  EXPECT_EQ(reader.Tell(), 7);
  reader.Seek(-100, 0);
  EXPECT_EQ(reader.Error(), 1);
  EXPECT_TRUE(Logged("ERRO EvArchiveFileReader: Seek Failed -100/10: 7 0\n"));
  EXPECT_FALSE(reader.Close());
  EXPECT_EQ(reader.Serialize(buf, 1), 0);  // nothing after Close
}

TEST_F(FileArchiveTest, WriterCountsBytesAndSeeks) {
  ev_base::EvFile* fs = g_pEvBase->GetFileSystem();
  int before = fs->GetWriteBytes();
  {
    EvArchiveFileWriter writer(fopen("w.bin", "wb"));
    EXPECT_TRUE(writer.IsStoring());
    char text[] = "abcdef";
    EXPECT_EQ(writer.Serialize(text, 6), 6);
    writer.Seek(2, 0);
    char x = 'X';
    writer.Serialize(&x, 1);
    EXPECT_EQ(writer.Length(), -1);
    EXPECT_EQ(writer.Tell(), 3);
    EXPECT_TRUE(writer.Close());
  }
  EXPECT_EQ(fs->GetWriteBytes() - before, 7);
  char buf[8] = {};
  FILE* f = fopen("w.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fread(buf, 1, 8, f), 6u);
  fclose(f);
  EXPECT_STREQ(buf, "abXdef");
}

// The console log writes to stdout through this writer: with stdout sent
// to a file, what the program printed before the writer came stays there.
TEST_F(FileArchiveTest, AWriterOnStdoutGoesOnAfterWhatWasPrinted) {
  fflush(stdout);
  const int saved = dup(1);
  ASSERT_GE(saved, 0);
  const int file = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, 1);
  close(file);
  fputs("printed first\n", stdout);
  fflush(stdout);
  {
    EvArchiveFileWriter writer(stdout);
    char text[] = "log line\n";
    EXPECT_EQ(writer.Serialize(text, 9), 9);
    EXPECT_TRUE(writer.Close());
  }
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  char buf[64] = {};
  FILE* f = fopen("stdout.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fread(buf, 1, sizeof buf - 1, f), 23u);
  fclose(f);
  EXPECT_STREQ(buf, "printed first\nlog line\n");
}

TEST_F(FileArchiveTest, AFailedCloseReportsFalseAndKeepsTheErrorFlag) {
  FILE* full = fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  EvArchiveFileWriter writer(full);
  char text[] = "lost";
  writer.Serialize(text, 4);  // buffered, fails only when flushed
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(writer.Error(), 1);
  bool sawClose = false;
  for (const std::string& l : logged)
    if (l.rfind("ERRO EvArchiveFileReader: fclose Failed: pError=", 0) == 0) sawClose = true;
  EXPECT_TRUE(sawClose);
}

TEST_F(FileArchiveTest, StandardStreamsStayOpen) {
  {
    EvArchiveFileWriter out(stdout);
    EXPECT_TRUE(out.Close());
  }
  {
    EvArchiveFileReader in(stdin, 1024);
    EXPECT_EQ(in.Length(), 1024);
  }
  EXPECT_NE(fcntl(fileno(stdout), F_GETFD), -1);
  EXPECT_NE(fcntl(fileno(stdin), F_GETFD), -1);
  EXPECT_GE(fputs("", stdout), 0);
}

}  // namespace

// ---- packet archives -------------------------------------------------------------

namespace {

TEST(PacketArchive, MovesBytesByThePacketsMode) {
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  ev_base::EvMemPacketArchive out(&packet, false);
  EXPECT_TRUE(out.IsStoring());
  uint32_t value = 0x11223344;
  EXPECT_EQ(out.Serialize(&value, 4), 4);
  std::string text = "hi";
  EvArchive::SerializeStdString(out, text);
  EXPECT_EQ(out.Tell(), -1);
  EXPECT_EQ(out.Length(), -1);
  EXPECT_FALSE(packet.IsError());

  packet.BeginRead();
  ev_base::EvMemPacketArchive in(&packet, true);
  EXPECT_TRUE(in.IsLoading());
  uint32_t back = 0;
  EXPECT_EQ(in.Serialize(&back, 4), 4);
  EXPECT_EQ(back, 0x11223344u);
  std::string got;
  EvArchive::SerializeStdString(in, got);
  EXPECT_EQ(got, "hi");
  EXPECT_EQ(in.Error(), 0);
}

TEST(PacketArchive, OverrunsRaiseThePacketsFlagOnly) {
  ev_base::EvMemPacket packet(8, 8);
  packet.BeginWrite();
  ev_base::EvMemPacketArchive out(&packet, false);
  char nine[9] = {};
  // Refused whole: nothing counts as transferred.
  EXPECT_EQ(out.Serialize(nine, 9), 0);
  EXPECT_TRUE(packet.IsError());
  EXPECT_EQ(out.Error(), 0);
  EXPECT_TRUE(out.Close());
}

}  // namespace

}  // namespace ev_archive_test
