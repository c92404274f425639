#include "net/ev_archive_rw.h"

#include <SDL_rwops.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_base.h"

using ev_base::EvArchive;

namespace {

// The stream record as the music engine fills it.
SDL_RWops MakeStream(EvArchive* archive) {
  SDL_RWops rw;
  memset(&rw, 0, sizeof rw);
  rw.seek = EvArchiveRW_Seek;
  rw.read = EvArchiveRW_Read;
  rw.write = EvArchiveRW_Write;
  rw.hidden.unknown.data1 = archive;
  return rw;
}

// The same 40 bytes behind each loading archive kind.
class ArchiveRW : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    for (int i = 0; i < 40; ++i) m_data.push_back(static_cast<uint8_t>(i + 1));
    if (std::string(GetParam()) == "memory") {
      m_archive.reset(new ev_base::EvMemoryArchive(m_data.data(), static_cast<int>(m_data.size())));
    } else {
      char path[] = "/tmp/ev_archive_rw_XXXXXX";
      int fd = mkstemp(path);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, m_data.data(), m_data.size()), static_cast<ssize_t>(m_data.size()));
      close(fd);
      m_path = path;
      FILE* f = fopen(path, "rb");
      ASSERT_NE(f, nullptr);
      m_archive.reset(new ev_base::EvArchiveFileReader(f, static_cast<int>(m_data.size())));
    }
    ASSERT_TRUE(m_archive->IsLoading());
    m_rw = MakeStream(m_archive.get());
  }
  void TearDown() override {
    m_archive.reset();
    if (!m_path.empty()) unlink(m_path.c_str());
    evBaseExit();
  }

  std::vector<uint8_t> m_data;
  std::unique_ptr<EvArchive> m_archive;
  std::string m_path;
  SDL_RWops m_rw;
};

TEST_P(ArchiveRW, SeekAnswersThePositionAfterwards) {
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 0, 1), 0);
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 0, 2), 40);  // the length
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 12, 0), 12);
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 0, 1), 12);  // the position query
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 5, 1), 17);
  // Any other whence leaves the position where it was.
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 3, 7), 17);
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 3, -1), 17);
  // A seek the archive refuses: the position it had before.
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, -100, 0), 17);
  EXPECT_NE(m_archive->Error(), 0);
}

TEST_P(ArchiveRW, ReadCountsWholeElements) {
  // The loader's signature probe: note the position, read 4 x 1, seek back.
  int at = EvArchiveRW_Seek(&m_rw, 0, 1);
  uint8_t sig[4] = {0};
  EXPECT_EQ(EvArchiveRW_Read(&m_rw, sig, 1, 4), 4);
  EXPECT_EQ(std::vector<uint8_t>(sig, sig + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, at, 0), 0);

  // 3 elements of 4 bytes with 10 left: 2 whole ones, all 10 bytes moved.
  EvArchiveRW_Seek(&m_rw, 30, 0);
  uint8_t buf[16] = {0};
  EXPECT_EQ(EvArchiveRW_Read(&m_rw, buf, 4, 3), 2);
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 0, 1), 40);
  EXPECT_EQ(buf[9], 40);

  // 4 x 1 with 3 left gives 3.
  EvArchiveRW_Seek(&m_rw, 37, 0);
  EXPECT_EQ(EvArchiveRW_Read(&m_rw, buf, 1, 4), 3);

  // Nothing asked, nothing moved.
  EvArchiveRW_Seek(&m_rw, 5, 0);
  EXPECT_EQ(EvArchiveRW_Read(&m_rw, buf, 4, 0), 0);
  EXPECT_EQ(EvArchiveRW_Read(&m_rw, buf, 0, 4), 0);
  EXPECT_EQ(EvArchiveRW_Read(&m_rw, buf, -1, 4), 0);
  EXPECT_EQ(EvArchiveRW_Read(&m_rw, buf, 0x10000, 0x10000), 0);  // beyond 32 bits
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 0, 1), 5);
}

TEST_P(ArchiveRW, WriteToALoadingArchiveMovesNothing) {
  const uint8_t bytes[4] = {9, 9, 9, 9};
  EXPECT_EQ(EvArchiveRW_Write(&m_rw, bytes, 1, 4), 0);
  EXPECT_EQ(EvArchiveRW_Seek(&m_rw, 0, 1), 0);
  uint8_t first = 0;
  EXPECT_EQ(EvArchiveRW_Read(&m_rw, &first, 1, 1), 1);
  EXPECT_EQ(first, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveRW, ::testing::Values("memory", "file"));

TEST(ArchiveRWNoArchive, NullStreamOrArchiveGivesZero) {
  uint8_t buf[8];
  EXPECT_EQ(EvArchiveRW_Seek(nullptr, 0, 2), 0);
  EXPECT_EQ(EvArchiveRW_Read(nullptr, buf, 1, 4), 0);
  EXPECT_EQ(EvArchiveRW_Write(nullptr, buf, 1, 4), 0);
  SDL_RWops rw = MakeStream(nullptr);
  EXPECT_EQ(EvArchiveRW_Seek(&rw, 0, 2), 0);
  EXPECT_EQ(EvArchiveRW_Read(&rw, buf, 1, 4), 0);
  EXPECT_EQ(EvArchiveRW_Write(&rw, buf, 1, 4), 0);
}

TEST(ArchiveRWStoring, WriteCountsWholeElementsAndReadMovesNothing) {
  ev_base::EvMemoryArchive archive;
  ASSERT_TRUE(archive.BeginWrite(16));
  ASSERT_FALSE(archive.IsLoading());
  SDL_RWops rw = MakeStream(&archive);
  const char text[] = "abcdefghij";
  EXPECT_EQ(EvArchiveRW_Write(&rw, text, 3, 3), 3);
  EXPECT_EQ(archive.GetSize(), 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(archive.GetBuffer()), 9), "abcdefghi");
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(EvArchiveRW_Read(&rw, out, 1, 4), 0);
  EXPECT_EQ(archive.GetSize(), 9);  // the buffer was not written out
  EXPECT_EQ(out[0], 'x');
}

}  // namespace
