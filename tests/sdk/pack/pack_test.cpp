#include "pack/pack.h"

#include <memory>

#include "base/core/ev_md5.h"
#include "pack/compress.h"
#include "pack/pack_lib.h"
#include "pack/unpack_file.h"
#include "pack_test_util.h"

namespace pack_test {

namespace {

using pack_test::Content;
using pack_test::FullDiskPackFile;
using pack_test::PackLibraryTest;
using pack_test::PutU32At;
using pack_test::ReadAll;
using pack_test::U32At;
using pack_test::WriteAll;

// Header fields behind the 36-byte state text.
const size_t kVersionAt = 51, kTableOffsetAt = 55, kTableSizeAt = 59, kFileCountAt = 63,
             kFreeCountAt = 67;

class NormalPackTest : public PackLibraryTest {
 protected:
  CNormalPack* Create(const char* name) {
    EXPECT_TRUE(m_lib->CreatePackage(name, false, 0));
    return static_cast<CNormalPack*>(m_lib->FindPackage(name));
  }
  CNormalPack* Open(const char* name, const char* mode = "rb+") {
    if (!m_lib->OpenPackage(name, 0, mode, false)) return nullptr;
    return static_cast<CNormalPack*>(m_lib->FindPackage(name));
  }

  std::string ReadEntry(CPack* pack, const char* name) {
    PackEntry* e = pack->FindEntry(name);
    if (!e) return "<missing>";
    std::string out(size_t(e->OriginSize), '\0');
    if (!pack->ReadEntryData(e, &out[0])) return "<unreadable>";
    return out;
  }

  // A pack file in memory, attached the way the front attaches one.
  CNormalPack* MemoryPack(CMemoryPackFile* file) {
    file->Create("mem.evp");
    file->Write(CPackErrStd::kStateTexts[0], 36);
    CNormalPack* pack = new CNormalPack;
    pack->Attach(file, &m_strategies);
    pack->InitNew();
    return pack;
  }
  CNormalPack* Reload(CPackFile* file) {
    file->Seek(36, 0);
    CNormalPack* pack = new CNormalPack;
    pack->Attach(file, &m_strategies);
    if (!pack->Load()) {
      pack->Detach();
      delete pack;
      return nullptr;
    }
    return pack;
  }

  CompressList m_strategies{new CNULLCompress, new CDeriveCompress<CLzoArithmetic>,
                            new CDeriveCompress<CZlibArithmetic>};

 public:
  ~NormalPackTest() override {
    for (CCompress* c : m_strategies) delete c;
  }
};

TEST_F(NormalPackTest, EmptyPackLayout) {
  Create("empty.evp");
  ASSERT_TRUE(m_lib->ClosePackage("empty.evp"));
  const std::string bytes = ReadAll("empty.evp");
  ASSERT_EQ(87u, bytes.size());
  EXPECT_EQ(std::string(CPackErrStd::kStateTexts[0]) + '\0', bytes.substr(0, 36));
  EXPECT_EQ(11u, U32At(bytes, 36));
  EXPECT_EQ("206976a132a", bytes.substr(40, 11));
  EXPECT_EQ(1000u, U32At(bytes, kVersionAt));
  EXPECT_EQ(71u, U32At(bytes, kTableOffsetAt));
  EXPECT_EQ(16u, U32At(bytes, kTableSizeAt));
  EXPECT_EQ(0u, U32At(bytes, kFileCountAt));
  EXPECT_EQ(0u, U32At(bytes, kFreeCountAt));
  // Empty label and remark, then the time range 0 .. the creation time.
  EXPECT_EQ(0u, U32At(bytes, 71));
  EXPECT_EQ(0u, U32At(bytes, 75));
  EXPECT_EQ(0u, U32At(bytes, 79));
  EXPECT_GT(U32At(bytes, 83), 1500000000u);
}

TEST_F(NormalPackTest, OneEntryTableLayout) {
  CNormalPack* p = Create("one.evp");
  ASSERT_TRUE(p->AddData("a\\b.txt", "hello", 5, Mode(1), 4321, false));
  ASSERT_TRUE(m_lib->ClosePackage("one.evp"));
  const std::string bytes = ReadAll("one.evp");
  // The body takes 71..75; the table follows it.
  EXPECT_EQ("hello", bytes.substr(71, 5));
  const uint32_t table = U32At(bytes, kTableOffsetAt);
  EXPECT_EQ(76u, table);
  EXPECT_EQ(16u + 7u + 45u, U32At(bytes, kTableSizeAt));
  EXPECT_EQ(1u, U32At(bytes, kFileCountAt));
  EXPECT_EQ(0u, U32At(bytes, kFreeCountAt));
  ASSERT_EQ(size_t(table) + 68u, bytes.size());
  size_t at = table + 16;  // behind the labels and the time range
  EXPECT_EQ(7u, U32At(bytes, at));
  EXPECT_EQ("a\\b.txt", bytes.substr(at + 4, 7));
  at += 11;
  EXPECT_EQ(0, bytes[at]);  // not a deletion marker
  EXPECT_EQ(71u, U32At(bytes, at + 1));
  EXPECT_EQ(5u, U32At(bytes, at + 5));
  EXPECT_EQ(5u, U32At(bytes, at + 9));
  EXPECT_EQ(1u, U32At(bytes, at + 13));
  EXPECT_EQ(0u, U32At(bytes, at + 17));
  EXPECT_EQ(4321u, U32At(bytes, at + 21));
  uint8_t digest[16];
  Md5OfBuffer("hello", 5, digest);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), 16), bytes.substr(at + 25, 16));
}

TEST_F(NormalPackTest, EntriesOfEveryModeRoundTrip) {
  const std::string body = Content(10000, 1);
  CNormalPack* p = Create("modes.evp");
  for (int mode = 1; mode <= 3; ++mode) {
    const std::string name = "m" + std::to_string(mode);
    ASSERT_TRUE(p->AddData(name.c_str(), body.data(), int(body.size()), Mode(mode), 1234, false));
  }
  ASSERT_TRUE(p->AddData("empty", "", 0, Mode(2), 0xFFFFFFFFu, false));
  p->SetLabels("label", "remark");
  ASSERT_TRUE(m_lib->ClosePackage("modes.evp"));

  CNormalPack* q = Open("modes.evp", "rb");
  ASSERT_NE(q, nullptr);
  uint8_t digest[16];
  Md5OfBuffer(body.data(), body.size(), digest);
  for (int mode = 1; mode <= 3; ++mode) {
    const std::string name = "m" + std::to_string(mode);
    PackEntry* e = q->FindEntry(name.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(mode, e->CompressMode);
    EXPECT_EQ(0, e->CompressVersion);
    EXPECT_EQ(10000, e->OriginSize);
    EXPECT_EQ(1234u, e->WriteTime);
    EXPECT_EQ(0, memcmp(digest, e->Digest, 16)) << name;
    if (mode == 1)
      EXPECT_EQ(10000, e->SizeInPack);
    else
      EXPECT_LT(e->SizeInPack, 10000);
    EXPECT_EQ(body, ReadEntry(q, name.c_str()));
    std::unique_ptr<CUnpackFile> f(q->OpenFile(name.c_str()));
    ASSERT_TRUE(f);
    PackBuffer all = f->ReadAll();
    EXPECT_EQ(body, std::string(all.Data(), 10000));
  }
  PackEntry* empty = q->FindEntry("empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(0, empty->OriginSize);
  EXPECT_NE(0xFFFFFFFFu, empty->WriteTime);
  std::unique_ptr<CUnpackFile> ef(q->OpenFile("empty"));
  ASSERT_TRUE(ef);
  EXPECT_EQ(0, ef->GetSize());
  std::string label, remark;
  q->GetLabels(label, remark);
  EXPECT_EQ("label", label);
  EXPECT_EQ("remark", remark);
}

TEST_F(NormalPackTest, AddingAnExistingNameNeedsReplace) {
  CNormalPack* p = Create("r.evp");
  ASSERT_TRUE(p->AddData("a", "first", 5, Mode(1), 0, false));
  EXPECT_FALSE(p->AddData("a", "second", 6, Mode(1), 0, false));
  EXPECT_EQ("first", ReadEntry(p, "a"));
  ASSERT_TRUE(p->AddDelFile("gone"));
  EXPECT_FALSE(p->AddData("gone", "x", 1, Mode(1), 0, false));
  ASSERT_TRUE(p->AddData("a", "second", 6, Mode(3), 0, true));
  EXPECT_EQ("second", ReadEntry(p, "a"));
  EXPECT_EQ(3, p->FindEntry("a")->CompressMode);
}

TEST_F(NormalPackTest, ReplacedBodySpaceIsReusedAfterTheFlush) {
  CNormalPack* p = Create("reuse.evp");
  const std::string body = Content(1000, 2);
  ASSERT_TRUE(p->AddData("a", body.data(), 1000, Mode(1), 0, false));
  ASSERT_TRUE(p->Flush());
  const int32_t oldOffset = p->FindEntry("a")->Offset;
  ASSERT_TRUE(p->AddData("a", body.data(), 1000, Mode(1), 0, true));
  // The table on disk still names the old body: it is not overwritten yet.
  EXPECT_NE(oldOffset, p->FindEntry("a")->Offset);
  ASSERT_TRUE(p->Flush());
  ASSERT_TRUE(p->AddData("b", body.data(), 900, Mode(1), 0, false));
  EXPECT_EQ(oldOffset, p->FindEntry("b")->Offset);
  // The rest of the old region stays free (merged with the first table,
  // released by the same flush, which lay right behind it).
  bool restFree = false;
  for (const auto& b : p->FreeList())
    if (b.offset == oldOffset + 900 && b.size >= 100) restFree = true;
  EXPECT_TRUE(restFree);
}

TEST_F(NormalPackTest, FreeSpaceMergesNeighboursAndKeepsSizeOrder) {
  FullDiskPackFile* file = new FullDiskPackFile;
  std::unique_ptr<CNormalPack> p(MemoryPack(file));
  p->FreeSpace(1000, 50, true);
  p->FreeSpace(1100, 20, true);
  p->FreeSpace(5000, 30, true);
  ASSERT_EQ(3u, p->FreeList().size());
  EXPECT_EQ(20, p->FreeList()[0].size);
  EXPECT_EQ(30, p->FreeList()[1].size);
  EXPECT_EQ(50, p->FreeList()[2].size);
  // Touches 1000+50 on the left and 1100 on the right.
  p->FreeSpace(1050, 50, true);
  ASSERT_EQ(2u, p->FreeList().size());
  EXPECT_EQ(5000, p->FreeList()[0].offset);
  EXPECT_EQ(1000, p->FreeList()[1].offset);
  EXPECT_EQ(120, p->FreeList()[1].size);
  p->FreeSpace(0, 0, true);
  EXPECT_EQ(2u, p->FreeList().size());

  // Best fit, split: the request gets the start, the rest stays free.
  int32_t offset, size;
  ASSERT_TRUE(p->AllocSpace(25, offset, size));
  EXPECT_EQ(5000, offset);
  EXPECT_EQ(25, size);
  ASSERT_EQ(2u, p->FreeList().size());
  EXPECT_EQ(5025, p->FreeList()[0].offset);
  EXPECT_EQ(5, p->FreeList()[0].size);
  // Nothing fits: appended at the data end.
  const int32_t end = p->DataEnd();
  ASSERT_TRUE(p->AllocSpace(500, offset, size));
  EXPECT_EQ(end, offset);
  EXPECT_EQ(end + 500, p->DataEnd());
}

TEST_F(NormalPackTest, AnEmptyBodyTakesTheOffsetOfTheSmallestFreeRegion) {
  std::unique_ptr<CNormalPack> p(MemoryPack(new CMemoryPackFile));
  int32_t offset = -1, size = -1;
  // No free region: the data end.
  ASSERT_TRUE(p->AllocSpace(0, offset, size));
  EXPECT_EQ(p->DataEnd(), offset);
  EXPECT_EQ(0, size);
  p->FreeSpace(3000, 40, true);
  p->FreeSpace(1000, 20, true);
  p->FreeSpace(2000, 20, true);
  // The later of two equal sizes went before the earlier one.
  ASSERT_TRUE(p->AllocSpace(0, offset, size));
  EXPECT_EQ(2000, offset);
  EXPECT_EQ(0, size);
  // The region stays free whole, in its place.
  ASSERT_EQ(3u, p->FreeList().size());
  EXPECT_EQ(2000, p->FreeList()[0].offset);
  EXPECT_EQ(20, p->FreeList()[0].size);
  EXPECT_EQ(1000, p->FreeList()[1].offset);
  EXPECT_EQ(3000, p->FreeList()[2].offset);

  // So does a stored empty file, and it reads back after a reload.
  CNormalPack* q = Create("zero.evp");
  ASSERT_TRUE(q->AddData("a", "alpha", 5, Mode(1), 0, false));
  ASSERT_TRUE(q->Flush());
  ASSERT_TRUE(q->AddData("b", "bravo", 5, Mode(1), 0, false));
  ASSERT_TRUE(q->Flush());  // the first table's region is free now
  ASSERT_FALSE(q->FreeList().empty());
  const int32_t smallest = q->FreeList().front().offset;
  ASSERT_TRUE(q->AddData("empty", "", 0, Mode(1), 0, false));
  EXPECT_EQ(smallest, q->FindEntry("empty")->Offset);
  EXPECT_EQ(0, q->FindEntry("empty")->SizeInPack);
  ASSERT_TRUE(m_lib->ClosePackage("zero.evp"));
  CNormalPack* r = Open("zero.evp", "rb");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(smallest, r->FindEntry("empty")->Offset);
  EXPECT_EQ("", ReadEntry(r, "empty"));
  EXPECT_EQ("bravo", ReadEntry(r, "b"));
}

TEST_F(NormalPackTest, SpaceBeyondTwoGigabytesIsRefused) {
  std::unique_ptr<CNormalPack> p(MemoryPack(new CMemoryPackFile));
  int32_t offset, size;
  EXPECT_FALSE(p->AllocSpace(INT32_MAX - 10, offset, size));
  EXPECT_TRUE(LoggedError("Pack full"));
  EXPECT_FALSE(p->AddData("big", "x", -1, Mode(1), 0, false));
}

TEST_F(NormalPackTest, SecondFlushReleasesTheFirstTableOnce) {
  CNormalPack* p = Create("t.evp");
  ASSERT_TRUE(p->AddData("a", "aaaa", 4, Mode(1), 0, false));
  ASSERT_TRUE(p->Flush());
  const PackHeader first = p->Header();
  ASSERT_GT(first.TableSize, 0);
  ASSERT_TRUE(p->AddData("b", "bbbb", 4, Mode(1), 0, false));
  ASSERT_EQ(1u, p->DeferredList().size());
  EXPECT_EQ(first.TableOffset, p->DeferredList()[0].offset);
  ASSERT_TRUE(p->Flush());
  EXPECT_TRUE(p->DeferredList().empty());
  EXPECT_NE(first.TableOffset, p->Header().TableOffset);
  int covering = 0;
  for (const auto& b : p->FreeList())
    if (b.offset <= first.TableOffset &&
        int64_t(b.offset) + b.size >= int64_t(first.TableOffset) + first.TableSize)
      ++covering;
  EXPECT_EQ(1, covering);
  EXPECT_EQ(size_t(p->Header().FreeCount), p->FreeList().size());
  ASSERT_TRUE(m_lib->ClosePackage("t.evp"));
  CNormalPack* q = Open("t.evp");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ("aaaa", ReadEntry(q, "a"));
  EXPECT_EQ("bbbb", ReadEntry(q, "b"));
  EXPECT_EQ(q->FreeList().size(), size_t(q->Header().FreeCount));
}

TEST_F(NormalPackTest, DeletionMarkers) {
  CNormalPack* p = Create("d.evp");
  ASSERT_TRUE(p->AddData("live", "x", 1, Mode(1), 0, false));
  EXPECT_FALSE(p->AddDelFile("live"));
  EXPECT_TRUE(LoggedError("Packet Error: AddDelFile, But this file exist"));
  ASSERT_TRUE(p->AddDelFile("dead"));
  ASSERT_TRUE(p->AddDelFile("dead"));
  EXPECT_NE(p->FindEntry("dead"), nullptr);
  EXPECT_EQ(nullptr, p->OpenFile("dead"));
  std::vector<PackEntry*> list;
  p->GetEntries(list, true);
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ("live", list[0]->Name);
  p->GetEntries(list, false);
  EXPECT_EQ(2u, list.size());
  p->GetDeletedEntries(list);
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ("dead", list[0]->Name);
  EXPECT_TRUE(p->DeleteFile("dead"));
  EXPECT_FALSE(p->DeleteFile("dead"));
}

TEST_F(NormalPackTest, CheckHeaderWantsTheExactTagAndVersion) {
  CNormalPack p;
  struct Case {
    const char* tag;
    int32_t version;
    bool ok;
  } cases[] = {{"206976a132a", 1000, true},  {"206976A132A", 1000, false},
               {"206976a132", 1000, false},  {"206976a132aa", 1000, false},
               {"206976a132a", 999, false},  {"206976a132a", 1001, false},
               {"", 1000, false}};
  for (const Case& c : cases) EXPECT_EQ(c.ok, p.CheckHeader(c.tag, c.version)) << c.tag;
}

TEST_F(NormalPackTest, AddDiskFileRefusesThePackItself) {
  CNormalPack* p = Create("self.evp");
  WriteAll("loose.txt", "loose bytes");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(p->AddDiskFile("self.evp", "x", Mode(1), false));
  EXPECT_FALSE(p->AddDiskFile(".\\self.evp", "x", Mode(1), false));
  EXPECT_EQ("Can't add self!\nCan't add self!\n", testing::internal::GetCapturedStdout());
  EXPECT_FALSE(p->AddDiskFile("missing.txt", "x", Mode(1), false));
  ASSERT_TRUE(p->AddDiskFile("loose.txt", "loose", Mode(2), false));
  EXPECT_EQ("loose bytes", ReadEntry(p, "loose"));
  EXPECT_GT(p->FindEntry("loose")->WriteTime, 1500000000u);
}

TEST_F(NormalPackTest, TimeRangeMinusOneMeansNow) {
  CNormalPack* p = Create("time.evp");
  const uint32_t before = uint32_t(time(nullptr));
  p->SetTimeRange(10, 0xFFFFFFFFu);
  uint32_t from, to;
  p->GetTimeRange(from, to);
  EXPECT_EQ(10u, from);
  EXPECT_GE(to, before);
  EXPECT_LE(to, uint32_t(time(nullptr)));
}

TEST_F(NormalPackTest, DumpEntryText) {
  PackEntry e;
  e.Name = "a\\b.txt";
  e.Offset = 71;
  e.SizeInPack = 5;
  e.OriginSize = 9;
  e.CompressMode = 2;
  struct tm t = {};
  t.tm_year = 2020 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 5;
  t.tm_min = 6;
  t.tm_isdst = -1;
  e.WriteTime = uint32_t(mktime(&t));
  EXPECT_EQ(
      "[a\\b.txt][Offset:71][SizeInPack:5] [OriginSize:9][CompressMode:2] [CompressVersion:0] "
      "[WriteTime:2020-3-4 5:06]",
      CNormalPack::DumpEntry(e));
}

TEST_F(NormalPackTest, ByteQueueOfThreeChunksEndsEmpty) {
  std::unique_ptr<CNormalPack> p(MemoryPack(new CMemoryPackFile));
  const std::string body = Content(3 * 64, 5);
  for (int mode = 1; mode <= 3; ++mode) {
    PackByteQueue queue(64);
    queue.Push(body.data(), int(body.size()));
    ASSERT_EQ(192, queue.GetAvailable());
    const std::string name = "q" + std::to_string(mode);
    ASSERT_TRUE(p->AddQueue(name.c_str(), queue, Mode(mode), 7, false));
    EXPECT_EQ(0, queue.GetAvailable());
    EXPECT_EQ(0, queue.WritePosition());
    EXPECT_EQ(0, queue.ReadPosition());
    EXPECT_EQ(body, ReadEntry(p.get(), name.c_str()));
  }
}

// ---- damaged packs ----

// A small valid pack: label "L", two stored files and one LZO file.
std::string BuildSample(CPackErrStd& lib) {
  EXPECT_TRUE(lib.CreatePackage("sample.evp", false, 0));
  CPack* p = lib.FindPackage("sample.evp");
  p->SetLabels("L", "");
  p->AddData("a", "alpha", 5, lib.FindCompress(1, 0), 0, false);
  p->AddData("b", "bravo", 5, lib.FindCompress(1, 0), 0, false);
  const std::string big = Content(3000, 9);
  p->AddData("c", big.data(), 3000, lib.FindCompress(2, 0), 0, false);
  lib.ClosePackage("sample.evp");
  return ReadAll("sample.evp");
}

struct Damage {
  const char* what;
  void (*apply)(std::string& bytes);
};

size_t TableAt(const std::string& b) { return U32At(b, kTableOffsetAt); }
// The first entry "a" sits behind label "L", remark "" and the two times.
size_t FirstEntryAt(const std::string& b) { return TableAt(b) + 5 + 4 + 8; }

const Damage kDamages[] = {
    {"cut inside the header", [](std::string& b) { b.resize(60); }},
    {"cut before the state text ends", [](std::string& b) { b.resize(20); }},
    {"cut inside the table", [](std::string& b) { b.resize(TableAt(b) + 20); }},
    {"huge tag count", [](std::string& b) { PutU32At(b, 36, 0x7FFFFFF0u); }},
    {"wrong version", [](std::string& b) { PutU32At(b, kVersionAt, 999); }},
    {"table beyond the end", [](std::string& b) { PutU32At(b, kTableOffsetAt, 0x7FFFFF00u); }},
    {"table inside the header", [](std::string& b) { PutU32At(b, kTableOffsetAt, 40); }},
    {"table size overflows", [](std::string& b) { PutU32At(b, kTableSizeAt, 0xFFFFFFF0u); }},
    {"huge file count", [](std::string& b) { PutU32At(b, kFileCountAt, 0x10000000u); }},
    {"negative free count", [](std::string& b) { PutU32At(b, kFreeCountAt, 0xFFFFFFFFu); }},
    {"huge name length", [](std::string& b) { PutU32At(b, FirstEntryAt(b), 0xFFFFFFF0u); }},
    {"body beyond the end",
     [](std::string& b) { PutU32At(b, FirstEntryAt(b) + 5 + 1, 0x7FFFFFF0u); }},
    {"negative body size",
     [](std::string& b) { PutU32At(b, FirstEntryAt(b) + 5 + 5, 0xFFFFFF00u); }},
    {"stored sizes differ",
     [](std::string& b) { PutU32At(b, FirstEntryAt(b) + 5 + 9, 4000); }},
    {"bodies overlap",
     [](std::string& b) {
       // Point "a" at the body of "b".
       const size_t a = FirstEntryAt(b);
       const size_t second = a + 46;
       PutU32At(b, a + 5 + 1, U32At(b, second + 5 + 1));
     }},
    {"body over the table",
     [](std::string& b) { PutU32At(b, FirstEntryAt(b) + 5 + 1, uint32_t(TableAt(b))); }},
    {"bad deleted flag", [](std::string& b) { b[FirstEntryAt(b) + 5] = 7; }},
};

TEST_F(NormalPackTest, DamagedPacksFailCleanly) {
  const std::string good = BuildSample(*m_lib);
  WriteAll("good.evp", good);
  ASSERT_NE(Open("good.evp", "rb"), nullptr);
  EXPECT_EQ("alpha", ReadEntry(m_lib->FindPackage("good.evp"), "a"));
  for (const Damage& d : kDamages) {
    std::string bytes = good;
    // Marked "being built": a refused file must keep even that.
    bytes.replace(0, 35, CPackErrStd::kStateTexts[1]);
    d.apply(bytes);
    WriteAll("bad.evp", bytes);
    ClearLog();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_lib->OpenPackage("bad.evp", 2, "rb", false)) << d.what;
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(m_lib->IsPackageOpen("bad.evp")) << d.what;
    // Not a single crash, and the file is left as it was.
    EXPECT_EQ(bytes, ReadAll("bad.evp")) << d.what;
  }
}

TEST_F(NormalPackTest, RandomDamageNeverReadsOutOfBounds) {
  const std::string good = BuildSample(*m_lib);
  uint32_t x = 12345;
  auto next = [&x]() {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  };
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    const int flips = 1 + int(next() % 4);
    for (int i = 0; i < flips; ++i) {
      // Mostly the header and the table, where the structure lives.
      const size_t at = next() % 2 ? 36 + next() % 35
                                   : size_t(TableAt(good)) + next() % (good.size() - TableAt(good));
      bytes[at] = char(next());
    }
    WriteAll("r.evp", bytes);
    testing::internal::CaptureStdout();
    const bool ok = m_lib->OpenPackage("r.evp", 0, "rb", false);
    testing::internal::GetCapturedStdout();
    if (!ok) continue;
    ++opened;
    CPack* p = m_lib->FindPackage("r.evp");
    std::vector<PackEntry*> entries;
    p->GetEntries(entries, false);
    for (PackEntry* e : entries) {
      std::unique_ptr<CUnpackFile> f(p->ReadFile(e));
      if (f) {
        PackBuffer all = f->ReadAll();
        EXPECT_TRUE(e->OriginSize == 0 || all.Size() >= e->OriginSize) << round;
      }
      std::string out(size_t(e->OriginSize) + 1, '\0');
      out[size_t(e->OriginSize)] = 'G';
      p->ReadEntryData(e, &out[0]);
      EXPECT_EQ('G', out[size_t(e->OriginSize)]) << round;  // nothing past the end
    }
    m_lib->ClosePackage("r.evp");
  }
  // Damage to a name byte or a digest leaves a pack that still opens.
  EXPECT_GT(opened, 0);
}

TEST_F(NormalPackTest, DamagedTableIsReported) {
  std::string bytes = BuildSample(*m_lib);
  PutU32At(bytes, kTableOffsetAt, 0x7FFFFF00u);
  WriteAll("bad.evp", bytes);
  EXPECT_FALSE(m_lib->OpenPackage("bad.evp", 0, "rb", false));
  EXPECT_TRUE(LoggedError("Bad pack [bad.evp]: file table out of range"));
}

TEST_F(NormalPackTest, FreeBlockOverAnEntryIsRefused) {
  CNormalPack* p = Create("free.evp");
  ASSERT_TRUE(p->AddData("a", "alpha", 5, Mode(1), 0, false));
  ASSERT_TRUE(p->Flush());
  ASSERT_TRUE(p->AddData("b", "bravo", 5, Mode(1), 0, false));
  ASSERT_TRUE(m_lib->ClosePackage("free.evp"));
  std::string bytes = ReadAll("free.evp");
  ASSERT_GE(U32At(bytes, kFreeCountAt), 1u);
  // The first free block, moved over the body of "a".
  const size_t table = U32At(bytes, kTableOffsetAt);
  size_t at = table + 4 + 4 + 8 + 2 * (1 + 45);
  PutU32At(bytes, at, 71);
  PutU32At(bytes, at + 4, 3);
  WriteAll("free.evp", bytes);
  EXPECT_FALSE(m_lib->OpenPackage("free.evp", 0, "rb+", false));
  EXPECT_TRUE(LoggedError("overlapping regions"));
}

TEST_F(NormalPackTest, DuplicateNameKeepsTheFirstEntry) {
  std::string bytes = BuildSample(*m_lib);
  // Rename "b" to "a": the table now names "a" twice.
  const size_t second = FirstEntryAt(bytes) + 46;
  ASSERT_EQ('b', bytes[second + 4]);
  bytes[second + 4] = 'a';
  WriteAll("dup.evp", bytes);
  CNormalPack* p = Open("dup.evp", "rb");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(2u, p->EntryCount());
  EXPECT_EQ("alpha", ReadEntry(p, "a"));
}

TEST_F(NormalPackTest, CorruptCompressedBodiesGiveNoFile) {
  CNormalPack* p = Create("z.evp");
  const std::string body = Content(4000, 4);
  ASSERT_TRUE(p->AddData("lzo", body.data(), 4000, Mode(2), 0, false));
  ASSERT_TRUE(p->AddData("zlib", body.data(), 4000, Mode(3), 0, false));
  ASSERT_TRUE(p->AddData("odd", body.data(), 4000, Mode(3), 0, false));
  PackEntry lzo = *p->FindEntry("lzo");
  PackEntry zlib = *p->FindEntry("zlib");
  p->FindEntry("odd")->CompressMode = 9;
  ASSERT_TRUE(m_lib->ClosePackage("z.evp"));
  std::string bytes = ReadAll("z.evp");
  for (int i = 0; i < 16; ++i) {
    bytes[size_t(lzo.Offset) + 20 + size_t(i)] ^= char(0x5A);
    bytes[size_t(zlib.Offset) + 20 + size_t(i)] ^= char(0x5A);
  }
  WriteAll("z.evp", bytes);
  CNormalPack* q = Open("z.evp", "rb");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(nullptr, q->OpenFile("zlib"));
  EXPECT_EQ("<unreadable>", ReadEntry(q, "zlib"));
  EXPECT_TRUE(LoggedError("Bad compressed data [zlib]"));
  // LZO has no checksum: damage shows as a wrong length, or is caught only
  // by the digest. Either way the read never overruns.
  std::unique_ptr<CUnpackFile> f(q->OpenFile("lzo"));
  if (f) {
    uint8_t d[16];
    PackBuffer all = f->ReadAll();
    Md5OfBuffer(all.Data(), 4000, d);
    EXPECT_NE(0, memcmp(d, lzo.Digest, 16));
  }
  EXPECT_EQ(nullptr, q->OpenFile("odd"));
  EXPECT_EQ("<unreadable>", ReadEntry(q, "odd"));
  EXPECT_TRUE(LoggedError("No compression mode 9/0 for [odd]"));
}

TEST_F(NormalPackTest, CutLzoBodyGivesNoFile) {
  std::unique_ptr<CNormalPack> p(MemoryPack(new CMemoryPackFile));
  const std::string body = Content(4000, 6);
  ASSERT_TRUE(p->AddData("lzo", body.data(), 4000, Mode(2), 0, false));
  PackEntry* e = p->FindEntry("lzo");
  e->SizeInPack -= 7;
  EXPECT_EQ(nullptr, p->OpenFile("lzo"));
  std::string out(4000, '\0');
  EXPECT_FALSE(p->ReadEntryData(e, &out[0]));
  e->SizeInPack += 7;
  e->OriginSize -= 1;  // a body that would produce more than the entry says
  std::string small(3999, '\0');
  EXPECT_FALSE(p->ReadEntryData(e, &small[0]));
}

// ---- failures part-way ----

// A source that promises more bytes than it delivers, like a file that
// breaks off.
class ShortSource : public CUnpackFile {
 public:
  explicit ShortSource(std::string bytes, int claimed) : m_bytes(bytes), m_claimed(claimed) {}
  bool Seek(int, int) override { return false; }
  const PackEntry* GetEntry() override { return nullptr; }
  const char* GetName() override { return ""; }
  int GetSizeInPack() override { return 0; }
  int GetSize() override { return m_claimed; }
  int GetWriteTime() override { return -1; }
  int Tell() override { return m_at; }
  void ReadAllInto(PackBuffer&) override {}
  PackBuffer ReadAll() override { return PackBuffer(); }
  int Read(int count, void* destination) override {
    const int n = std::min<int>(count, int(m_bytes.size()) - m_at);
    if (n <= 0) return 0;
    memcpy(destination, m_bytes.data() + m_at, size_t(n));
    m_at += n;
    return n;
  }
  CUnpackFile& ReadString(std::string&) override { return *this; }

 private:
  std::string m_bytes;
  int m_claimed;
  int m_at = 0;
};

TEST_F(NormalPackTest, ABadSourceLeavesTheOldFile) {
  CNormalPack* p = Create("src.evp");
  ASSERT_TRUE(p->AddData("f", "original", 8, Mode(1), 0, false));
  ASSERT_TRUE(p->Flush());
  for (int mode = 1; mode <= 3; ++mode) {
    ShortSource src("shor", 100);
    EXPECT_FALSE(p->AddFile("f", &src, Mode(mode), true)) << mode;
    EXPECT_EQ("original", ReadEntry(p, "f")) << mode;
  }
  ASSERT_TRUE(m_lib->ClosePackage("src.evp"));
  EXPECT_EQ("original", ReadEntry(Open("src.evp"), "f"));
}

TEST_F(NormalPackTest, AFullDiskLeavesTheOldFileAndTable) {
  FullDiskPackFile* file = new FullDiskPackFile;
  CNormalPack* p = MemoryPack(file);
  const std::string one = Content(2000, 1), two = Content(2000, 2);
  ASSERT_TRUE(p->AddData("keep", one.data(), 2000, Mode(1), 0, false));
  ASSERT_TRUE(p->AddData("swap", one.data(), 2000, Mode(1), 0, false));
  ASSERT_TRUE(p->Flush());
  const PackHeader before = p->Header();

  // The new body does not fit: the replace fails, the old body stays.
  file->SetBudget(1000);
  EXPECT_FALSE(p->AddData("swap", two.data(), 2000, Mode(1), 0, true));
  EXPECT_EQ(one, ReadEntry(p, "swap"));

  // The new body fits but the table does not: the flush fails and says so.
  file->SetBudget(2000 + 50);
  ASSERT_TRUE(p->AddData("swap", two.data(), 2000, Mode(1), 0, true));
  ASSERT_TRUE(p->DeleteFile("keep"));
  EXPECT_FALSE(p->Flush());
  EXPECT_TRUE(LoggedError("Pack flush failed [mem.evp]"));
  EXPECT_TRUE(p->IsChanged());
  EXPECT_EQ(before.TableOffset, p->Header().TableOffset);

  // What is on the "disk" is still the pack as it was before.
  file->SetBudget(-1);
  CPackFile* raw = p->Detach();
  delete p;
  std::unique_ptr<CNormalPack> q(Reload(raw));
  ASSERT_TRUE(q);
  EXPECT_EQ(one, ReadEntry(q.get(), "keep"));
  EXPECT_EQ(one, ReadEntry(q.get(), "swap"));
}

TEST_F(NormalPackTest, FlushRetriesOnceTheDiskHasRoom) {
  FullDiskPackFile* file = new FullDiskPackFile;
  CNormalPack* p = MemoryPack(file);
  ASSERT_TRUE(p->AddData("a", "alpha", 5, Mode(1), 0, false));
  file->SetBudget(3);
  EXPECT_FALSE(p->Flush());
  file->SetBudget(-1);
  EXPECT_TRUE(p->Flush());
  EXPECT_FALSE(p->IsChanged());
  CPackFile* raw = p->Detach();
  delete p;
  std::unique_ptr<CNormalPack> q(Reload(raw));
  ASSERT_TRUE(q);
  EXPECT_EQ("alpha", ReadEntry(q.get(), "a"));
  delete q->Detach();
}

// A pack that counts the flushes of its pack file, and can make them fail.
class CountingFlushPack : public CNormalPack {
 public:
  bool FlushFile() override {
    ++flushes;
    return failFlush ? false : CNormalPack::FlushFile();
  }
  int flushes = 0;
  bool failFlush = false;
};

TEST_F(NormalPackTest, FlushEndsByFlushingThePackFile) {
  CMemoryPackFile* file = new CMemoryPackFile;
  file->Create("mem.evp");
  file->Write(CPackErrStd::kStateTexts[0], 36);
  CountingFlushPack pack;
  pack.Attach(file, &m_strategies);
  pack.InitNew();
  ASSERT_TRUE(pack.AddData("a", "alpha", 5, Mode(1), 0, false));
  ASSERT_TRUE(pack.Flush());
  EXPECT_GE(pack.flushes, 1);
  EXPECT_FALSE(pack.IsChanged());

  // Nothing changed: no flush of the file either.
  const int before = pack.flushes;
  ASSERT_TRUE(pack.Flush());
  EXPECT_EQ(pack.flushes, before);

  // A pack file that cannot flush leaves the pack changed, to be flushed again.
  ASSERT_TRUE(pack.AddData("b", "beta", 4, Mode(1), 0, false));
  pack.failFlush = true;
  EXPECT_FALSE(pack.Flush());
  EXPECT_TRUE(pack.IsChanged());
  EXPECT_TRUE(LoggedError("Pack flush failed [mem.evp]"));
  pack.failFlush = false;
  EXPECT_TRUE(pack.Flush());
  EXPECT_FALSE(pack.IsChanged());
  CPackFile* raw = pack.Detach();
  std::unique_ptr<CNormalPack> q(Reload(raw));
  ASSERT_TRUE(q);
  EXPECT_EQ("beta", ReadEntry(q.get(), "b"));
  delete q->Detach();
}

TEST_F(NormalPackTest, ReadFileDataFindsTheEntryByName) {
  CNormalPack* p = Create("byname.evp");
  ASSERT_TRUE(p->AddData("dir\\a.txt", "packed text", 11, Mode(3), 0, false));
  char out[12] = {};
  EXPECT_TRUE(p->ReadFileData("dir\\a.txt", out));
  EXPECT_STREQ(out, "packed text");
  EXPECT_FALSE(p->ReadFileData("dir\\b.txt", out));
  ASSERT_TRUE(p->AddDelFile("gone"));
  // A deletion marker is read as what it is: no bytes.
  EXPECT_TRUE(p->ReadFileData("gone", out));
}

TEST_F(NormalPackTest, WriteQueueDataStoresWhatTheQueueHolds) {
  CNormalPack* p = Create("queue.evp");
  PackByteQueue queue(4);  // runs of at most 4 bytes
  queue.Push("0123456789", 10);
  const char* run;
  ASSERT_EQ(queue.NextRun(run), 4);  // taken already: not written
  PackEntry entry;
  ASSERT_TRUE(p->WriteQueueData(queue, &entry));
  EXPECT_EQ(6, entry.SizeInPack);
  EXPECT_EQ(0, queue.GetAvailable());
  std::string back(6, '\0');
  ASSERT_TRUE(p->ReadRaw(&back[0], &entry));
  EXPECT_EQ("456789", back);
}

// ---- digests ----

TEST_F(NormalPackTest, VerifyDigestsRepairsAndReports) {
  CNormalPack* p = Create("v.evp");
  ASSERT_TRUE(p->AddData("good", "good bytes", 10, Mode(1), 0, false));
  ASSERT_TRUE(p->AddData("flip", "flip bytes", 10, Mode(1), 0, false));
  ASSERT_TRUE(p->AddData("junk", "junk bytes", 10, Mode(1), 0, false));
  ASSERT_TRUE(p->AddDelFile("marker"));
  const int32_t flipAt = p->FindEntry("flip")->Offset;
  p->FindEntry("junk")->CompressMode = 5;  // no strategy reads it any more
  ASSERT_TRUE(m_lib->ClosePackage("v.evp"));
  std::string bytes = ReadAll("v.evp");
  bytes[size_t(flipAt)] = 'F';
  WriteAll("v.evp", bytes);

  CNormalPack* q = Open("v.evp");
  ASSERT_NE(q, nullptr);
  ASSERT_TRUE(q->VerifyDigests());
  EXPECT_TRUE(LoggedError("Digest mismatch [flip]"));
  EXPECT_FALSE(LoggedError("Digest mismatch [good]"));
  EXPECT_TRUE(LoggedError("Unreadable entry removed [junk]"));
  EXPECT_EQ(nullptr, q->FindEntry("junk"));
  uint8_t d[16];
  Md5OfBuffer("Flip bytes", 10, d);
  EXPECT_EQ(0, memcmp(d, q->FindEntry("flip")->Digest, 16));
  Md5OfBuffer("", 0, d);
  EXPECT_EQ(0, memcmp(d, q->FindEntry("marker")->Digest, 16));
  ASSERT_TRUE(q->Flush());
  EXPECT_FALSE(q->VerifyDigests());
}

TEST_F(NormalPackTest, CopyingAnEntryChecksItsDigest) {
  CNormalPack* src = Create("src.evp");
  ASSERT_TRUE(src->AddData("f", "payload", 7, Mode(1), 0, false));
  CNormalPack* dst = Create("dst.evp");
  src->FindEntry("f")->Digest[0] ^= 1;
  std::unique_ptr<CUnpackFile> file(src->OpenFile("f"));
  ASSERT_TRUE(file);
  EXPECT_FALSE(dst->AddFile("f", file.get(), Mode(1), true));
  EXPECT_TRUE(LoggedError("Digest mismatch [f]"));
  EXPECT_EQ(nullptr, dst->FindEntry("f"));
  src->FindEntry("f")->Digest[0] ^= 1;
  std::unique_ptr<CUnpackFile> again(src->OpenFile("f"));
  EXPECT_TRUE(dst->AddFile("f", again.get(), Mode(2), true));
  EXPECT_EQ("payload", ReadEntry(dst, "f"));
  EXPECT_EQ(0u, dst->FindEntry("f")->WriteTime);
}

}  // namespace

}  // namespace pack_test
