#include "pack/pack_lib.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "pack/compress.h"
#include "pack/unpack_file.h"
#include "pack_test_util.h"

namespace {

using pack_test::Content;
using pack_test::PackLibraryTest;
using pack_test::ReadAll;
using pack_test::WriteAll;

class PackLibTest : public PackLibraryTest {
 protected:
  // A closed pack on disk with the given label, time range and files.
  void MakePack(const char* name, const char* label, uint32_t from, uint32_t to,
                const std::vector<std::pair<std::string, std::string>>& files, int mode = 2) {
    ASSERT_TRUE(m_lib->CreatePackage(name, false, 0));
    CPack* p = m_lib->FindPackage(name);
    p->SetLabels(label, "remark");
    for (const auto& f : files)
      ASSERT_TRUE(p->AddData(f.first.c_str(), f.second.data(), int(f.second.size()), Mode(mode),
                             0, false));
    p->SetTimeRange(from, to);
    ASSERT_TRUE(m_lib->ClosePackage(name));
  }

  CPack* OpenPack(const char* name, const char* mode = "rb") {
    if (!m_lib->OpenPackage(name, 0, mode, false)) return nullptr;
    return m_lib->FindPackage(name);
  }

  std::string Entry(CPack* pack, const char* name) {
    PackEntry* e = pack->FindEntry(name);
    if (!e) return "<missing>";
    if (e->Deleted) return "<deleted>";
    std::string out(size_t(e->OriginSize), '\0');
    return pack->ReadEntryData(e, &out[0]) ? out : "<unreadable>";
  }

  std::string StateOf(const char* name) { return ReadAll(name).substr(0, 35); }

  // Damages the body of one entry of a closed pack on disk.
  void Spoil(const char* pack, const char* entry) {
    CPack* p = OpenPack(pack);
    ASSERT_NE(p, nullptr);
    const PackEntry e = *p->FindEntry(entry);
    ASSERT_TRUE(m_lib->ClosePackage(pack));
    std::string bytes = ReadAll(pack);
    for (int i = 0; i < e.SizeInPack; ++i) bytes[size_t(e.Offset + i)] ^= char(0x33);
    WriteAll(pack, bytes);
  }
};

TEST_F(PackLibTest, StateTextsAreDistinctHexOfLength35) {
  for (int i = 0; i < 4; ++i) {
    const std::string t = CPackErrStd::kStateTexts[i];
    EXPECT_EQ(35u, t.size());
    EXPECT_EQ(std::string::npos, t.find_first_not_of("0123456789abcdef"));
    for (int j = 0; j < i; ++j) EXPECT_NE(t, CPackErrStd::kStateTexts[j]);
  }
}

TEST_F(PackLibTest, StateTextsFollowTheLifeOfAPack) {
  ASSERT_TRUE(m_lib->CreatePackage("s.evp", false, 0));
  EXPECT_EQ(CPackErrStd::kStateTexts[1], StateOf("s.evp"));
  EXPECT_EQ(1, m_lib->GetPackageState("s.evp"));
  ASSERT_TRUE(m_lib->ClosePackage("s.evp"));
  EXPECT_EQ(CPackErrStd::kStateTexts[0], StateOf("s.evp"));

  ASSERT_TRUE(m_lib->OpenPackage("s.evp", 2, "rb", false));
  EXPECT_EQ(2, m_lib->GetPackageState("s.evp"));
  // Open already: true, and the state text is not written again.
  ASSERT_TRUE(m_lib->OpenPackage("s.evp", 3, "rb", false));
  EXPECT_EQ(2, m_lib->GetPackageState("s.evp"));
  EXPECT_EQ(1u, m_lib->GetPackages().size());
  ASSERT_TRUE(m_lib->ClosePackage("s.evp"));
  EXPECT_EQ(0, m_lib->GetPackageState("s.evp"));
  EXPECT_FALSE(m_lib->ClosePackage("s.evp"));

  // Index 0 leaves the text as it stands.
  std::string bytes = ReadAll("s.evp");
  bytes.replace(0, 35, CPackErrStd::kStateTexts[3]);
  WriteAll("s.evp", bytes);
  ASSERT_TRUE(m_lib->OpenPackage("s.evp", 0, "rb", false));
  m_lib->CloseAll();
  EXPECT_EQ(3, m_lib->GetPackageState("s.evp"));
}

TEST_F(PackLibTest, StateQueries) {
  MakePack("p.evp", "L", 0, 1, {{"a", "x"}});
  WriteAll("plain.txt", std::string(100, 'q'));
  EXPECT_TRUE(m_lib->IsPackageFile("p.evp"));
  EXPECT_TRUE(m_lib->IsPackageFileOnDisk("p.evp"));
  EXPECT_FALSE(m_lib->IsPackageFile("plain.txt"));
  EXPECT_FALSE(m_lib->IsPackageFile("missing.evp"));
  EXPECT_FALSE(m_lib->IsPackageFileOnDisk("missing.evp"));
  EXPECT_EQ(4, m_lib->GetPackageState("plain.txt"));
  EXPECT_EQ(4, m_lib->GetPackageState("missing.evp"));
}

TEST_F(PackLibTest, OpenFailuresAreReportedOrRefused) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(m_lib->OpenPackage("missing.evp", 0, "rb", false));
  EXPECT_EQ("Cannot open package [missing.evp]\n", testing::internal::GetCapturedStdout());
  // Not a pack: refused without a report.
  WriteAll("plain.txt", std::string(200, 'q'));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(m_lib->OpenPackage("plain.txt", 2, "rb", false));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(std::string(200, 'q'), ReadAll("plain.txt"));
  // A state text, but a tag no pack type knows.
  std::string odd = std::string(CPackErrStd::kStateTexts[0]) + '\0';
  odd += std::string("\x0b\0\0\0" "206976a132b", 15) + std::string(20, '\0');
  WriteAll("odd.evp", odd);
  EXPECT_FALSE(m_lib->OpenPackage("odd.evp", 0, "rb", false));
  EXPECT_TRUE(m_lib->GetPackages().empty());
}

TEST_F(PackLibTest, ReadOnlyPackOpensForWriting) {
  MakePack("ro.evp", "L", 0, 1, {{"a", "alpha"}});
  ASSERT_EQ(0, chmod("ro.evp", 0444));
  CPack* p = OpenPack("ro.evp", "rb+");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->AddData("b", "bravo", 5, Mode(1), 0, false));
  ASSERT_TRUE(m_lib->ClosePackage("ro.evp"));
  CPack* q = OpenPack("ro.evp");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ("bravo", Entry(q, "b"));
}

TEST_F(PackLibTest, MemoryPacksNeverTouchTheDisk) {
  ASSERT_TRUE(m_lib->CreatePackage("mem.evp", true, 1000));
  CPack* p = m_lib->FindPackage("mem.evp");
  ASSERT_TRUE(p->AddData("a", "alpha", 5, Mode(3), 0, false));
  ASSERT_TRUE(p->Flush());
  EXPECT_EQ("alpha", Entry(p, "a"));
  ASSERT_TRUE(m_lib->ClosePackage("mem.evp"));
  EXPECT_NE(0, access("mem.evp", F_OK));
}

TEST_F(PackLibTest, DifferencePackHoldsChangesAndDeletions) {
  MakePack("old.evp", "L", 10, 20, {{"same", "same"}, {"changed", "v1"}, {"dropped", "d"}});
  MakePack("new.evp", "L", 10, 30, {{"same", "same"}, {"changed", "v2"}, {"added", "n"}});
  ASSERT_TRUE(m_lib->MakeDiffPackage("new.evp", "old.evp", "diff.evp"));
  m_lib->CloseAll();
  CPack* d = OpenPack("diff.evp");
  ASSERT_NE(d, nullptr);
  uint32_t from, to;
  d->GetTimeRange(from, to);
  EXPECT_EQ(20u, from);
  EXPECT_EQ(30u, to);
  EXPECT_EQ("<missing>", Entry(d, "same"));
  EXPECT_EQ("v2", Entry(d, "changed"));
  EXPECT_EQ("n", Entry(d, "added"));
  EXPECT_EQ("<deleted>", Entry(d, "dropped"));
  std::string label, remark;
  d->GetLabels(label, remark);
  EXPECT_EQ("L", label);
}

TEST_F(PackLibTest, DifferenceNeedsTheSameLabelAndMatchingRanges) {
  MakePack("a.evp", "L", 10, 20, {});
  MakePack("b.evp", "M", 10, 30, {});
  MakePack("c.evp", "L", 5, 25, {});
  EXPECT_FALSE(m_lib->MakeDiffPackage("b.evp", "a.evp", "out.evp"));
  EXPECT_FALSE(m_lib->MakeDiffPackage("c.evp", "a.evp", "out2.evp"));
  // A refused difference leaves no output to apply later.
  EXPECT_NE(0, access("out2.evp", F_OK));
}

TEST_F(PackLibTest, PatchAppliesOnceUnlessForced) {
  MakePack("target.evp", "L", 10, 20, {{"keep", "k"}, {"change", "c1"}, {"drop", "x"}});
  MakePack("old.evp", "L", 10, 20, {{"keep", "k"}, {"change", "c1"}, {"drop", "x"}});
  MakePack("new.evp", "L", 10, 30, {{"keep", "k"}, {"change", "c2"}, {"add", "a"}});
  ASSERT_TRUE(m_lib->MakeDiffPackage("new.evp", "old.evp", "patch.evp"));
  m_lib->CloseAll();

  ASSERT_TRUE(m_lib->PatchPackage("target.evp", "patch.evp", true, false, false));
  CPack* t = m_lib->FindPackage("target.evp");
  EXPECT_EQ(1, m_lib->GetPackageState("target.evp"));
  m_lib->CloseAll();
  t = OpenPack("target.evp");
  ASSERT_NE(t, nullptr) << (Errors().empty() ? "" : Errors().back());
  uint32_t from, to;
  t->GetTimeRange(from, to);
  EXPECT_EQ(10u, from);
  EXPECT_EQ(30u, to);
  EXPECT_EQ("k", Entry(t, "keep"));
  EXPECT_EQ("c2", Entry(t, "change"));
  EXPECT_EQ("a", Entry(t, "add"));
  EXPECT_EQ("<missing>", Entry(t, "drop"));
  m_lib->CloseAll();

  // Already as new as the patch: nothing changes, unless forced.
  MakePack("p2.evp", "L", 20, 30, {{"keep", "K2"}});
  ASSERT_TRUE(m_lib->PatchPackage("target.evp", "p2.evp", true, false, false));
  EXPECT_EQ("k", Entry(m_lib->FindPackage("target.evp"), "keep"));
  ASSERT_TRUE(m_lib->ApplyPatch(m_lib->FindPackage("target.evp"), m_lib->FindPackage("p2.evp"),
                                true, true, true));
  EXPECT_EQ("K2", Entry(m_lib->FindPackage("target.evp"), "keep"));
  EXPECT_EQ(1, m_lib->FindPackage("target.evp")->FindEntry("keep")->CompressMode);
}

TEST_F(PackLibTest, PatchWithoutReplaceKeepsExistingFiles) {
  MakePack("target.evp", "L", 10, 20, {{"a", "old"}});
  MakePack("patch.evp", "L", 20, 30, {{"a", "new"}, {"b", "b"}});
  ASSERT_TRUE(m_lib->PatchPackage("target.evp", "patch.evp", false, false, false));
  CPack* t = m_lib->FindPackage("target.evp");
  EXPECT_EQ("old", Entry(t, "a"));
  EXPECT_EQ("b", Entry(t, "b"));
}

TEST_F(PackLibTest, PatchOutOfRangeOrLabelIsRefused) {
  MakePack("target.evp", "L", 10, 20, {});
  MakePack("far.evp", "L", 25, 30, {});
  MakePack("other.evp", "M", 20, 30, {});
  EXPECT_FALSE(m_lib->PatchPackage("target.evp", "far.evp", true, false, false));
  EXPECT_FALSE(m_lib->PatchPackage("target.evp", "other.evp", true, false, false));
}

TEST_F(PackLibTest, FailedPatchChangesNothing) {
  MakePack("target.evp", "L", 10, 20, {{"a", "old a"}, {"b", "old b"}, {"gone", "g"}});
  ASSERT_TRUE(m_lib->CreatePackage("patch.evp", false, 0));
  CPack* p = m_lib->FindPackage("patch.evp");
  p->SetLabels("L", "remark");
  ASSERT_TRUE(p->AddData("a", "new a", 5, Mode(3), 0, false));
  const std::string big = Content(2000, 1);
  ASSERT_TRUE(p->AddData("b", big.data(), 2000, Mode(3), 0, false));
  ASSERT_TRUE(p->AddDelFile("gone"));
  p->SetTimeRange(20, 30);
  ASSERT_TRUE(m_lib->ClosePackage("patch.evp"));
  Spoil("patch.evp", "b");

  const std::string before = ReadAll("target.evp");
  EXPECT_FALSE(m_lib->PatchPackage("target.evp", "patch.evp", true, false, false));
  EXPECT_TRUE(LoggedError("Patch not applied [target.evp]"));
  CPack* t = m_lib->FindPackage("target.evp");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ("old a", Entry(t, "a"));
  EXPECT_EQ("old b", Entry(t, "b"));
  EXPECT_EQ("g", Entry(t, "gone"));
  uint32_t from, to;
  t->GetTimeRange(from, to);
  EXPECT_EQ(20u, to);
  m_lib->CloseAll();
  t = OpenPack("target.evp");
  EXPECT_EQ("old a", Entry(t, "a"));
  EXPECT_EQ("g", Entry(t, "gone"));
  t->GetTimeRange(from, to);
  EXPECT_EQ(20u, to);
  // The table and header are the old ones (only the state text moved).
  const std::string after = ReadAll("target.evp");
  EXPECT_EQ(before.substr(36, 35), after.substr(36, 35));
}

TEST_F(PackLibTest, CopyReplacesTheTargetOnlyWhenComplete) {
  MakePack("src.evp", "L", 1, 2, {{"a", "alpha"}, {"b", Content(3000, 2)}});
  MakePack("dst.evp", "X", 3, 4, {{"z", "zulu"}});
  ASSERT_TRUE(m_lib->CopyPackage("src.evp", "dst.evp"));
  EXPECT_TRUE(m_lib->GetPackages().empty());
  CPack* d = OpenPack("dst.evp");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ("alpha", Entry(d, "a"));
  EXPECT_EQ(Content(3000, 2), Entry(d, "b"));
  EXPECT_EQ("<missing>", Entry(d, "z"));
  std::string label, remark;
  d->GetLabels(label, remark);
  EXPECT_EQ("L", label);
  m_lib->CloseAll();

  MakePack("bad.evp", "L", 1, 2, {{"a", "alpha"}, {"b", Content(3000, 3)}}, 3);
  Spoil("bad.evp", "b");
  const std::string before = ReadAll("dst.evp");
  EXPECT_FALSE(m_lib->CopyPackage("bad.evp", "dst.evp"));
  EXPECT_EQ(before, ReadAll("dst.evp"));
  EXPECT_NE(0, access("dst.evp.tmp", F_OK));
}

TEST_F(PackLibTest, ExtractWritesFilesBesideTheWorkingDirectory) {
  MakePack("x.evp", "L", 1, 2, {{"data\\ui\\main.xml", "<ui/>"}, {"top.txt", "top"}});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(m_lib->ExtractFileByName("x.evp", "top.txt"));
  EXPECT_EQ("Not package is open!", testing::internal::GetCapturedStdout());
  ASSERT_TRUE(m_lib->ExtractAll("x.evp"));
  EXPECT_EQ("<ui/>", ReadAll("data/ui/main.xml"));
  EXPECT_EQ("top", ReadAll("top.txt"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(m_lib->ExtractFileByName("x.evp", "nope"));
  EXPECT_EQ("nope no find!", testing::internal::GetCapturedStdout());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(m_lib->ExtractAll("missing.evp"));
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStdout().find("missing.evpnot find!"));
}

TEST_F(PackLibTest, ExtractRefusesNamesOutsideTheDirectory) {
  MakePack("evil.evp", "L", 1, 2,
           {{"..\\escape.txt", "x"}, {"/abs.txt", "x"}, {"a\\..\\..\\up.txt", "x"},
            {"c:\\drive.txt", "x"}, {"ok..txt", "fine"}});
  CPack* p = OpenPack("evil.evp");
  ASSERT_NE(p, nullptr);
  for (const char* name : {"..\\escape.txt", "/abs.txt", "a\\..\\..\\up.txt", "c:\\drive.txt"}) {
    EXPECT_FALSE(m_lib->ExtractFile(p, name)) << name;
    EXPECT_TRUE(LoggedError("Refused entry name")) << name;
  }
  EXPECT_NE(0, access("../escape.txt", F_OK));
  EXPECT_TRUE(m_lib->ExtractFile(p, "ok..txt"));
  EXPECT_EQ("fine", ReadAll("ok..txt"));
}

TEST_F(PackLibTest, ExtractOfADamagedEntryKeepsTheLooseFile) {
  MakePack("d.evp", "L", 1, 2, {{"f.txt", Content(2000, 5)}}, 3);
  Spoil("d.evp", "f.txt");
  WriteAll("f.txt", "loose copy");
  CPack* p = OpenPack("d.evp");
  EXPECT_FALSE(m_lib->ExtractFile(p, "f.txt"));
  EXPECT_EQ("loose copy", ReadAll("f.txt"));
  EXPECT_TRUE(LoggedError("Can't read entry [f.txt]"));
}

// Where an entry's fields stand in the file table of a pack on disk: the
// position of its Deleted byte.
size_t EntryFieldsAt(const std::string& bytes, const std::string& name) {
  size_t at = pack_test::U32At(bytes, 55);  // the table
  for (int text = 0; text < 2; ++text) at += 4 + pack_test::U32At(bytes, at);  // label, remark
  at += 8;                                                                   // time range
  const uint32_t count = pack_test::U32At(bytes, 63);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t n = pack_test::U32At(bytes, at);
    const std::string entry = bytes.substr(at + 4, n);
    at += 4 + n;
    if (entry == name) return at;
    at += 41;
  }
  return std::string::npos;
}

// Where the free blocks of the file table begin.
size_t FreeBlocksAt(const std::string& bytes) {
  size_t at = pack_test::U32At(bytes, 55);
  for (int text = 0; text < 2; ++text) at += 4 + pack_test::U32At(bytes, at);
  at += 8;
  const uint32_t count = pack_test::U32At(bytes, 63);
  for (uint32_t i = 0; i < count; ++i) at += 4 + pack_test::U32At(bytes, at) + 41;
  return at;
}

struct DamageCase {
  const char* what;
  // Offsets past the entry's Deleted byte: 1 Offset, 5 SizeInPack, 9 OriginSize.
  size_t field;
  // The new value; -1 takes the offset of "a" (so two bodies overlap).
  int64_t value;
};

// A pack whose table names a body it cannot hold keeps everything else
// through a repair, and opens normally afterwards.
TEST_F(PackLibTest, RepairDropsTheDamagedEntriesAndKeepsTheRest) {
  const DamageCase cases[] = {
      {"a body past the end of the file", 1, 1 << 20},
      {"two bodies in one place", 1, -1},
      {"a negative size", 9, -5},
      {"a stored size beyond any file", 5, 0x7FFFFF00},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakePack("hurt.evp", "L", 1, 2, {{"a", Content(3000, 1)}, {"b", Content(2000, 2)}, {"c", "gamma"}});
    std::string bytes = ReadAll("hurt.evp");
    const size_t b = EntryFieldsAt(bytes, "b");
    ASSERT_NE(b, std::string::npos);
    const uint32_t value =
        c.value == -1 ? pack_test::U32At(bytes, EntryFieldsAt(bytes, "a") + 1) : uint32_t(c.value);
    pack_test::PutU32At(bytes, b + c.field, value);
    WriteAll("hurt.evp", bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, OpenPack("hurt.evp"));  // refused as it stands
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(m_lib->RepairPackage("hurt.evp"));
    ASSERT_EQ(0, access("hurt.evp", F_OK));
    EXPECT_TRUE(LoggedError("Entry [b] dropped from [hurt.evp]: "));
    EXPECT_EQ(0, m_lib->GetPackageState("hurt.evp"));
    CPack* p = OpenPack("hurt.evp");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Content(3000, 1), Entry(p, "a"));
    EXPECT_EQ("<missing>", Entry(p, "b"));
    EXPECT_EQ("gamma", Entry(p, "c"));
    std::string label, remark;
    p->GetLabels(label, remark);
    EXPECT_EQ("L", label);
    ASSERT_TRUE(m_lib->DeletePackage("hurt.evp"));
    ClearLog();
  }
}

TEST_F(PackLibTest, RepairKeepsWhatAWrongCountOrFreeBlockLeaves) {
  // More entries announced than the table holds: those it holds stay.
  MakePack("count.evp", "L", 1, 2, {{"a", "alpha"}, {"b", "beta"}});
  std::string bytes = ReadAll("count.evp");
  pack_test::PutU32At(bytes, 63, 1000);
  WriteAll("count.evp", bytes);
  testing::internal::CaptureStdout();
  EXPECT_EQ(nullptr, OpenPack("count.evp"));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(m_lib->RepairPackage("count.evp"));
  CPack* p = OpenPack("count.evp");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ("alpha", Entry(p, "a"));
  EXPECT_EQ("beta", Entry(p, "b"));
  ASSERT_TRUE(m_lib->ClosePackage("count.evp"));
  EXPECT_EQ(2u, pack_test::U32At(ReadAll("count.evp"), 63));

  // A free block laid over a body is not trusted; the body stays readable
  // and the space is never handed out again.
  MakePack("free.evp", "L", 1, 2, {{"a", Content(3000, 1)}, {"b", Content(2000, 2)}, {"c", "gamma"}});
  p = OpenPack("free.evp", "rb+");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->DeleteFile("b"));
  ASSERT_TRUE(m_lib->ClosePackage("free.evp"));
  bytes = ReadAll("free.evp");
  ASSERT_GE(pack_test::U32At(bytes, 67), 1u);
  const size_t block = FreeBlocksAt(bytes);
  pack_test::PutU32At(bytes, block, pack_test::U32At(bytes, EntryFieldsAt(bytes, "a") + 1));
  WriteAll("free.evp", bytes);
  testing::internal::CaptureStdout();
  EXPECT_EQ(nullptr, OpenPack("free.evp"));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(m_lib->RepairPackage("free.evp"));
  EXPECT_TRUE(LoggedError("Free block dropped from [free.evp]: overlapping regions"));
  p = OpenPack("free.evp", "rb+");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->AddData("d", Content(500, 4).data(), 500, Mode(1), 0, false));
  EXPECT_EQ(Content(3000, 1), Entry(p, "a"));
  EXPECT_EQ("gamma", Entry(p, "c"));
  EXPECT_EQ(Content(500, 4), Entry(p, "d"));
}

// A file whose table ends inside its last entry (in the name, in the
// numbers, in the digest) is refused as it stands; a repair keeps the
// entries before it, each under its own name.
TEST_F(PackLibTest, RepairOfATableCutInsideItsLastEntryKeepsTheEntriesBefore) {
  const struct {
    const char* what;
    int cut;  // from the end of the last entry's name; its fields are 41 bytes
  } cases[] = {{"in the name", -1}, {"in the deleted mark", 0}, {"in the numbers", 7},
               {"in the digest", 30}, {"the digest's last byte", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakePack("cut.evp", "L", 1, 2, {{"a", Content(3000, 1)}, {"b", "beta"}, {"ccc", "gamma"}});
    std::string bytes = ReadAll("cut.evp");
    ASSERT_EQ(0u, pack_test::U32At(bytes, 67));  // no free blocks: the last entry ends the table
    const size_t last = EntryFieldsAt(bytes, "ccc");
    ASSERT_EQ(bytes.size(), last + 41);
    bytes.resize(size_t(int64_t(last) + c.cut));
    WriteAll("cut.evp", bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, OpenPack("cut.evp"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m_lib->RepairPackage("cut.evp"));
    CPack* p = OpenPack("cut.evp");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Content(3000, 1), Entry(p, "a"));
    EXPECT_EQ("beta", Entry(p, "b"));
    EXPECT_EQ("<missing>", Entry(p, "ccc"));
    std::vector<PackEntry*> entries;
    p->GetEntries(entries, false);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("a", entries[0]->Name.str());
    EXPECT_EQ("b", entries[1]->Name.str());
    ASSERT_TRUE(m_lib->DeletePackage("cut.evp"));
    ClearLog();
  }
}

TEST_F(PackLibTest, ExtractFromAnyTakesTheFirstOpenPackThatHasTheEntry) {
  MakePack("one.evp", "L", 0, 1, {{"only1.txt", "from one"}});
  MakePack("two.evp", "L", 0, 1, {{"both.txt", "from two"}, {"only2.txt", "two alone"}});
  MakePack("three.evp", "L", 0, 1, {{"both.txt", "from three"}});
  ASSERT_NE(OpenPack("one.evp"), nullptr);
  ASSERT_NE(OpenPack("two.evp"), nullptr);
  ASSERT_NE(OpenPack("three.evp"), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(m_lib->ExtractFromAny("both.txt"));
  EXPECT_TRUE(m_lib->ExtractFromAny("only2.txt"));
  EXPECT_FALSE(m_lib->ExtractFromAny("nowhere.txt"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("from two", ReadAll("both.txt"));
  EXPECT_EQ("two alone", ReadAll("only2.txt"));
  EXPECT_NE(0, access("nowhere.txt", F_OK));
  // Each pack that lacks it says so.
  EXPECT_NE(std::string::npos, out.find("nowhere.txt no find!"));
}

TEST_F(PackLibTest, DeletePackageOfClosesAndDeletesThatPack) {
  MakePack("del.evp", "L", 0, 1, {{"a", "alpha"}});
  CPack* p = OpenPack("del.evp");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(m_lib->DeletePackageOf(p));
  EXPECT_TRUE(m_lib->GetPackages().empty());
  EXPECT_NE(0, access("del.evp", F_OK));
  EXPECT_FALSE(m_lib->DeletePackageOf(nullptr));
}

TEST_F(PackLibTest, FlushAllWritesEveryOpenPack) {
  ASSERT_TRUE(m_lib->CreatePackage("f1.evp", false, 0));
  ASSERT_TRUE(m_lib->CreatePackage("f2.evp", false, 0));
  CPack* one = m_lib->FindPackage("f1.evp");
  CPack* two = m_lib->FindPackage("f2.evp");
  ASSERT_TRUE(one->AddData("a", "alpha", 5, Mode(1), 0, false));
  ASSERT_TRUE(two->AddData("b", "beta", 4, Mode(3), 0, false));
  m_lib->FlushAll();
  EXPECT_FALSE(static_cast<CNormalPack*>(one)->IsChanged());
  EXPECT_FALSE(static_cast<CNormalPack*>(two)->IsChanged());
  // Still open, yet what is on disk reads back already.
  EXPECT_EQ(2u, m_lib->GetPackages().size());
  CPackErrStd other;
  other.Init();
  ASSERT_TRUE(other.OpenPackage("f2.evp", 0, "rb", false));
  CPack* seen = other.FindPackage("f2.evp");
  ASSERT_NE(seen, nullptr);
  std::string out(4, '\0');
  ASSERT_TRUE(seen->ReadEntryData(seen->FindEntry("b"), &out[0]));
  EXPECT_EQ("beta", out);
}

TEST_F(PackLibTest, CreateFormatAsksTheRegisteredPackTypes) {
  std::unique_ptr<CPack> pack(m_lib->CreateFormat("206976a132a", 1000));
  ASSERT_NE(pack, nullptr);
  std::string tag;
  int32_t version = 0;
  pack->GetSignature(tag, version);
  EXPECT_EQ("206976a132a", tag);
  EXPECT_EQ(1000, version);
  EXPECT_EQ(nullptr, m_lib->CreateFormat("206976a132a", 999));
  EXPECT_EQ(nullptr, m_lib->CreateFormat("206976A132A", 1000));
  EXPECT_EQ(nullptr, m_lib->CreateFormat("206976a132", 1000));
  CPackErrStd bare;  // no types registered before Init
  EXPECT_EQ(nullptr, bare.CreateFormat("206976a132a", 1000));
}

TEST_F(PackLibTest, RepairAndDelete) {
  MakePack("r.evp", "L", 1, 2, {{"a", "alpha"}});
  EXPECT_TRUE(m_lib->RepairPackage("r.evp"));
  EXPECT_EQ(0, m_lib->GetPackageState("r.evp"));
  EXPECT_TRUE(m_lib->GetPackages().empty());
  CPack* p = OpenPack("r.evp");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ("alpha", Entry(p, "a"));
  // Deleting closes the pack first.
  EXPECT_TRUE(m_lib->DeletePackage("r.evp"));
  EXPECT_TRUE(m_lib->GetPackages().empty());
  EXPECT_NE(0, access("r.evp", F_OK));

  WriteAll("junk.evp", "not a pack at all, not even close to one");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(m_lib->RepairPackage("junk.evp"));
  testing::internal::GetCapturedStdout();
  EXPECT_NE(0, access("junk.evp", F_OK));
}

}  // namespace
