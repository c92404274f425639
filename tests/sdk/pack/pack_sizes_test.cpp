// An entry's unpacked size comes from the file table, which is outside
// input: a size that its stored bytes cannot hold is refused before any
// memory of that size is taken, while the most compressible real content
// still reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pack/compress.h"
#include "pack/pack.h"
#include "pack/pack_lib.h"
#include "pack/unpack_file.h"
#include "pack_test_util.h"

using pack_test::Content;
using pack_test::PackLibraryTest;
using pack_test::PutU32At;
using pack_test::ReadAll;
using pack_test::U32At;
using pack_test::WriteAll;

namespace {

const size_t kTableOffsetAt = 36 + 15 + 4;

class PackSizesTest : public PackLibraryTest {};

TEST_F(PackSizesTest, AnUnpackedSizeItsStoredBytesCannotHoldIsRefused) {
  // Entries "l" (LZO) and "z" (zlib), each 64 bytes, in that name order.
  ASSERT_TRUE(m_lib->CreatePackage("s.evp", false, 0));
  CPack* p = m_lib->FindPackage("s.evp");
  const std::string body = Content(64, 3);
  ASSERT_TRUE(p->AddData("l", body.data(), 64, Mode(2), 0, false));
  ASSERT_TRUE(p->AddData("z", body.data(), 64, Mode(3), 0, false));
  ASSERT_TRUE(m_lib->ClosePackage("s.evp"));
  const std::string good = ReadAll("s.evp");
  // Label and remark empty, two times, then the entries of 46 bytes each;
  // the unpacked size lies 14 bytes into an entry.
  const size_t first = U32At(good, kTableOffsetAt) + 16;

  const struct {
    const char* what;
    size_t entry;
    uint32_t originSize;
  } cases[] = {
      {"LZO entry claiming 1 GiB", 0, 0x40000000u},
      {"LZO entry claiming 2 GiB - 1", 0, 0x7FFFFFFFu},
      {"zlib entry claiming 1 GiB", 1, 0x40000000u},
      {"zlib entry claiming 2 GiB - 1", 1, 0x7FFFFFFFu},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    PutU32At(bytes, first + 46 * c.entry + 14, c.originSize);
    WriteAll("bad.evp", bytes);
    ClearLog();
    CPackErrStd lib;
    lib.Init();
    ASSERT_TRUE(lib.OpenPackage("bad.evp", 0, "rb", false)) << c.what;
    CPack* pack = lib.FindPackage("bad.evp");
    PackEntry* e = pack->FindEntry(c.entry ? "z" : "l");
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(uint32_t(e->OriginSize), c.originSize) << c.what;
    const std::string expected = "Unpacked size " + std::to_string(c.originSize) +
                                 " too large for " + std::to_string(e->SizeInPack) +
                                 " stored bytes [" + e->Name + "]";
    EXPECT_EQ(pack->ReadFile(e), nullptr) << c.what;
    EXPECT_TRUE(LoggedError(expected.c_str())) << c.what;
    ClearLog();
    char small[64];
    EXPECT_FALSE(pack->ReadEntryData(e, small)) << c.what;
    EXPECT_TRUE(LoggedError(expected.c_str())) << c.what;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lib.ExtractFile(pack, e->Name.c_str())) << c.what;
    testing::internal::GetCapturedStdout();
    // The other entry is untouched.
    std::unique_ptr<CUnpackFile> other(pack->OpenFile(c.entry ? "l" : "z"));
    ASSERT_NE(other, nullptr) << c.what;
    std::string back(64, '\0');
    EXPECT_EQ(other->Read(64, &back[0]), 64);
    EXPECT_EQ(back, body) << c.what;
  }
}

// Long runs of one byte are what each method packs tightest; they still
// fit under the limit and read back whole.
TEST_F(PackSizesTest, TheMostCompressibleContentStillReads) {
  ASSERT_TRUE(m_lib->CreatePackage("z.evp", false, 0));
  CPack* p = m_lib->FindPackage("z.evp");
  const std::string zeros(8 << 20, '\0');
  const std::string ones(1 << 20, '\x01');
  for (int mode : {2, 3}) {
    for (const std::string* body : {&zeros, &ones}) {
      const std::string name = std::to_string(mode) + "_" + std::to_string(body->size());
      ASSERT_TRUE(p->AddData(name.c_str(), body->data(), int(body->size()), Mode(mode), 0, false));
      PackEntry* e = p->FindEntry(name.c_str());
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(OriginSizePlausible(*e)) << name << ": " << e->SizeInPack << " bytes";
      std::unique_ptr<CUnpackFile> file(p->ReadFile(e));
      ASSERT_NE(file, nullptr) << name;
      std::string back(body->size(), '\x7F');
      EXPECT_EQ(file->Read(int(back.size()), &back[0]), int(back.size())) << name;
      EXPECT_TRUE(back == *body) << name;
    }
  }
}

}  // namespace
