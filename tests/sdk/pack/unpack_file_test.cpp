#include "pack/unpack_file.h"

#include <atomic>
#include <climits>
#include <memory>
#include <thread>

#include "base/data/ev_file.h"
#include "base/core/ev_md5.h"
#include "pack/compress.h"
#include "pack/pack.h"
#include "pack/pack_lib.h"
#include "pack_test_util.h"

namespace {

using pack_test::Content;
using pack_test::PackLibraryTest;

class UnpackFileTest : public PackLibraryTest {
 protected:
  void SetUp() override {
    PackLibraryTest::SetUp();
    ASSERT_TRUE(m_lib->CreatePackage("u.evp", false, 0));
    m_pack = m_lib->FindPackage("u.evp");
    m_body = Content(1000, 8);
    for (int mode = 1; mode <= 3; ++mode) {
      const std::string name = "m" + std::to_string(mode);
      ASSERT_TRUE(m_pack->AddData(name.c_str(), m_body.data(), 1000, m_lib->FindCompress(mode, 0),
                                  0, false));
    }
  }
  CPack* m_pack = nullptr;
  std::string m_body;
};

// Stored entries give mapped files, compressed ones memory files: both
// behave alike at the edges.
TEST_F(UnpackFileTest, ReadingAtTheEdges) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    const std::string name = "m" + std::to_string(mode);
    std::unique_ptr<CUnpackFile> f(m_pack->OpenFile(name.c_str()));
    ASSERT_TRUE(f);
    EXPECT_EQ(mode == 1, dynamic_cast<CMapUnpackFile*>(f.get()) != nullptr);
    EXPECT_EQ(1000, f->GetSize());
    EXPECT_EQ(name, f->GetName());
    EXPECT_EQ(0, f->GetWriteTime());
    char buf[16] = {};
    ASSERT_TRUE(f->Seek(-4, 2));
    EXPECT_EQ(4, f->Read(10, buf));
    EXPECT_EQ(m_body.substr(996), std::string(buf, 4));
    EXPECT_EQ(1000, f->Tell());
    EXPECT_EQ(0, f->Read(10, buf));
    EXPECT_EQ(1000, f->Tell());
    ASSERT_TRUE(f->Seek(5000, 0));
    EXPECT_EQ(0, f->Read(10, buf));
    EXPECT_EQ(1000, f->Tell());
    ASSERT_TRUE(f->Seek(10, 0));
    ASSERT_TRUE(f->Seek(5, 1));
    EXPECT_EQ(3, f->Read(3, buf));
    EXPECT_EQ(m_body.substr(15, 3), std::string(buf, 3));
    EXPECT_FALSE(f->Seek(0, 3));
    EXPECT_EQ(0, f->Read(0, buf));
    EXPECT_EQ(0, f->Read(-5, buf));
    // A negative position lies beyond the end; a count that carries it past
    // zero transfers nothing.
    ASSERT_TRUE(f->Seek(-10, 0));
    EXPECT_EQ(0, f->Read(5, buf));
    ASSERT_TRUE(f->Seek(-3, 0));
    EXPECT_EQ(0, f->Read(10, buf));
  }
}

TEST_F(UnpackFileTest, ReadAllOfAMemoryFileEmptiesIt) {
  std::unique_ptr<CUnpackFile> f(m_pack->OpenFile("m2"));
  ASSERT_TRUE(f);
  PackBuffer all = f->ReadAll();
  ASSERT_NE(all.Data(), nullptr);
  EXPECT_EQ(m_body, std::string(all.Data(), 1000));
  EXPECT_EQ(1000, f->GetSize());
  char buf[4];
  EXPECT_EQ(0, f->Read(4, buf));
  EXPECT_FALSE(f->Seek(0, 0));

  std::unique_ptr<CUnpackFile> g(m_pack->OpenFile("m3"));
  PackBuffer into;
  g->ReadAllInto(into);
  EXPECT_EQ(m_body, std::string(into.Data(), 1000));
  EXPECT_EQ(0, g->Read(4, buf));
}

TEST_F(UnpackFileTest, ReadAllOfAMappedFileKeepsIt) {
  std::unique_ptr<CUnpackFile> f(m_pack->OpenFile("m1"));
  PackBuffer big;
  ASSERT_TRUE(big.Reserve(4000));
  char* before = big.Data();
  f->ReadAllInto(big);
  EXPECT_EQ(before, big.Data());
  EXPECT_EQ(4000, big.Size());
  EXPECT_EQ(m_body, std::string(big.Data(), 1000));
  PackBuffer again = f->ReadAll();
  EXPECT_EQ(1000, again.Size());
  EXPECT_EQ(m_body, std::string(again.Data(), 1000));
}

TEST_F(UnpackFileTest, ZeroLengthEntries) {
  for (int mode = 1; mode <= 3; ++mode) {
    const std::string name = "z" + std::to_string(mode);
    ASSERT_TRUE(m_pack->AddData(name.c_str(), "", 0, m_lib->FindCompress(mode, 0), 0, false));
    std::unique_ptr<CUnpackFile> f(m_pack->OpenFile(name.c_str()));
    ASSERT_TRUE(f) << mode;
    EXPECT_EQ(0, f->GetSize());
    char buf[4];
    EXPECT_EQ(0, f->Read(4, buf));
    PackBuffer all = f->ReadAll();
    EXPECT_EQ(0, all.Size());
  }
  // Stored through the unpack-file path: nothing read, the digest of nothing.
  std::unique_ptr<CUnpackFile> src(m_pack->OpenFile("z2"));
  ASSERT_TRUE(m_pack->AddFile("z4", src.get(), m_lib->FindCompress(1, 0), false));
  PackEntry* e = m_pack->FindEntry("z4");
  EXPECT_EQ(0, e->OriginSize);
  uint8_t d[16];
  Md5OfBuffer("", 0, d);
  EXPECT_EQ(0, memcmp(d, e->Digest, 16));
}

TEST_F(UnpackFileTest, ReadStringOfBothKinds) {
  std::string rec;
  auto put = [&rec](const std::string& s) {
    const uint32_t n = uint32_t(s.size());
    rec.append(reinterpret_cast<const char*>(&n), 4);
    rec += s;
  };
  put(std::string("ab\0cd", 5));
  put("xyz");
  rec.append("\xff\xff\x00\x00", 4);  // a length the entry cannot hold
  rec += "tail";
  for (int mode = 1; mode <= 2; ++mode) {
    const std::string name = "s" + std::to_string(mode);
    ASSERT_TRUE(m_pack->AddData(name.c_str(), rec.data(), int(rec.size()),
                                m_lib->FindCompress(mode, 0), 0, false));
    std::unique_ptr<CUnpackFile> f(m_pack->OpenFile(name.c_str()));
    std::string a, b, c;
    f->ReadString(a).ReadString(b);
    // The mapped form ends a text at its first zero byte, the memory form
    // keeps every byte.
    EXPECT_EQ(mode == 1 ? std::string("ab") : std::string("ab\0cd", 5), a);
    EXPECT_EQ("xyz", b);
    EXPECT_EQ(16, f->Tell());
    f->ReadString(c);
    EXPECT_EQ("", c);
    EXPECT_EQ(int(rec.size()), f->Tell());
  }
}

TEST_F(UnpackFileTest, ReaderIsAnArchiveThatCountsReadBytes) {
  ev_base::EvFile* fs = EvGetBase()->GetFileSystem();
  ASSERT_NE(fs, nullptr);
  CUnpackFileReader reader(m_pack->OpenFile("m1"));
  EXPECT_TRUE(reader.IsLoading());
  EXPECT_EQ(1000, reader.Length());
  const int before = fs->GetReadBytes();
  char buf[64];
  EXPECT_EQ(0, reader.Serialize(buf, 0));
  EXPECT_EQ(before, fs->GetReadBytes());
  EXPECT_EQ(64, reader.Serialize(buf, 64));
  EXPECT_EQ(before + 64, fs->GetReadBytes());
  EXPECT_EQ(m_body.substr(0, 64), std::string(buf, 64));
  reader.Seek(-10, 2);
  EXPECT_EQ(990, reader.Tell());
  reader.Seek(0, 9);
  EXPECT_EQ(990, reader.Tell());
  EXPECT_EQ(10, reader.Serialize(buf, 64));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(reader.Close());
  EXPECT_EQ(0, reader.Serialize(buf, 4));
  EXPECT_EQ(-1, reader.Length());
}

TEST_F(UnpackFileTest, TwoThreadsReadTheSamePack) {
  // Mapped reads share the pack file and its position; compressed ones
  // share the strategy. Neither may mix the bytes of two readers.
  for (int i = 0; i < 20; ++i) {
    const std::string name = "t" + std::to_string(i);
    const std::string body = Content(3000 + size_t(i) * 100, unsigned(i));
    ASSERT_TRUE(m_pack->AddData(name.c_str(), body.data(), int(body.size()),
                                m_lib->FindCompress(1 + i % 3, 0), 0, false));
  }
  std::atomic<int> bad{0};
  auto reader = [&](int seed) {
    for (int round = 0; round < 100; ++round) {
      const int i = (round * 7 + seed) % 20;
      const std::string name = "t" + std::to_string(i);
      const std::string body = Content(3000 + size_t(i) * 100, unsigned(i));
      std::unique_ptr<CUnpackFile> f(m_pack->OpenFile(name.c_str()));
      if (!f) {
        ++bad;
        continue;
      }
      std::string got(body.size(), '\0');
      int at = 0, n;
      while ((n = f->Read(333, &got[size_t(at)])) > 0) at += n;
      if (got != body) ++bad;
    }
  };
  std::thread a(reader, 1), b(reader, 2);
  a.join();
  b.join();
  EXPECT_EQ(0, bad.load());
}

TEST_F(UnpackFileTest, StrategyRegistry) {
  EXPECT_EQ(1, m_lib->FindCompress(1, 0)->GetMode());
  EXPECT_EQ(2, m_lib->FindCompress(2, 0)->GetMode());
  EXPECT_EQ(3, m_lib->FindCompress(3, 0)->GetMode());
  EXPECT_EQ(nullptr, m_lib->FindCompress(2, 1));
  EXPECT_EQ(nullptr, m_lib->FindCompress(4, 0));
  EXPECT_EQ(nullptr, m_lib->FindCompress(0, 0));
  CLzoArithmetic lzo;
  EXPECT_EQ(2 * 100 + 1024, lzo.GetBound(100));
  EXPECT_EQ(-1, lzo.GetBound(INT_MAX / 2));
  EXPECT_EQ(-1, lzo.GetBound(-1));
}

TEST_F(UnpackFileTest, PackBufferMovesAndGrows) {
  PackBuffer a;
  EXPECT_TRUE(a.Reserve(0));
  EXPECT_EQ(nullptr, a.Data());
  ASSERT_TRUE(a.Reserve(10));
  memcpy(a.Data(), "0123456789", 10);
  PackBuffer b(std::move(a));
  EXPECT_EQ(nullptr, a.Data());
  EXPECT_EQ(0, a.Size());
  EXPECT_EQ(10, b.Size());
  EXPECT_TRUE(b.Reserve(5));  // already large enough: kept
  EXPECT_EQ(0, memcmp(b.Data(), "0123456789", 10));
  b.Clear();
  EXPECT_EQ(nullptr, b.Data());
}

}  // namespace
