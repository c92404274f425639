// A pack changed and flushed by a process that is killed at any point of
// the work still opens afterwards, and every entry holds either its old or
// its new contents, checked by digest.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "base/core/ev_md5.h"
#include "pack/compress.h"
#include "pack/pack.h"
#include "pack/pack_file.h"
#include "pack/pack_lib.h"
#include "pack/unpack_file.h"
#include "pack_test_util.h"
#include "sdk/base/data/ev_kill_test_support.h"

using evtest::KillPoints;
using pack_test::Content;
using pack_test::PackLibraryTest;

namespace {

const char kPack[] = "kill.evp";

// A pack file on disk whose writes pass kill points: one before each write,
// one at each page boundary inside it (a process dies between pages of one
// write, never inside a page) and one after it, and one before each flush.
class KillingPackFile : public CFlagPackFile {
 public:
  int Write(const void* source, int n) override {
    const char* p = static_cast<const char*>(source);
    int done = 0;
    for (;;) {
      Point();
      if (done >= n) return done;
      const int room = 4096 - Tell() % 4096;
      const int take = std::min(room, n - done);
      const int put = CFlagPackFile::Write(p + done, take);
      done += put;
      if (put < take) return done;
    }
  }
  bool Flush() override {
    Point();
    return CFlagPackFile::Flush();
  }

 private:
  void Point() {
    KillPoints::Point([this] { CFlagPackFile::Flush(); });
  }
};

typedef std::map<std::string, std::string> Contents;  // name to bytes

std::string Md5(const std::string& bytes) {
  EvMD5 md5;
  md5.Update(bytes.data(), bytes.size());
  md5.Final();
  return std::string(reinterpret_cast<const char*>(md5.GetDigest()), 16);
}

std::string OldName(int i) { return "data\\old_" + std::to_string(i) + ".txt"; }
std::string NewName(int i) { return "data\\new_" + std::to_string(i) + ".txt"; }

Contents OldContents() {
  Contents c;
  for (int i = 0; i < 24; ++i) c[OldName(i)] = Content(300 + size_t(i) * 257, unsigned(i));
  return c;
}

// Replaces 0-7 (some larger, some smaller), deletes 8-11 and adds eight.
Contents NewContents() {
  Contents c = OldContents();
  for (int i = 0; i < 8; ++i) c[OldName(i)] = Content(i % 2 ? 9000 + size_t(i) * 97 : 120, 100u + unsigned(i));
  for (int i = 8; i < 12; ++i) c.erase(OldName(i));
  for (int i = 0; i < 8; ++i) c[NewName(i)] = Content(700 + size_t(i) * 1900, 200u + unsigned(i));
  return c;
}

class PackKilledFlushTest : public PackLibraryTest {
 protected:
  // The pack as it stands before the change, kept as bytes to start every
  // trial from.
  std::string MakeOldPack() {
    EXPECT_TRUE(m_lib->CreatePackage(kPack, false, 0));
    CPack* pack = m_lib->FindPackage(kPack);
    int k = 0;
    for (const auto& kv : OldContents())
      EXPECT_TRUE(pack->AddData(kv.first.c_str(), kv.second.data(), int(kv.second.size()),
                                Mode(1 + k++ % 3), 0, false));
    EXPECT_TRUE(m_lib->ClosePackage(kPack));
    return pack_test::ReadAll(kPack);
  }

  // The child's work: open through a killing pack file, change, flush, close.
  static bool ChangeAndFlush() {
    CPackErrStd lib;
    lib.Init();
    KillingPackFile* file = new KillingPackFile;
    if (!file->Open(kPack, "rb+")) return false;
    file->SetOpened(true);
    if (!lib.AttachPackage(file, 2)) return false;
    CPack* pack = lib.FindPackage(kPack);
    const Contents now = NewContents();
    int k = 0;
    for (int i = 0; i < 8; ++i) {
      const std::string& body = now.at(OldName(i));
      if (!pack->AddData(OldName(i).c_str(), body.data(), int(body.size()),
                         lib.FindCompress(1 + k++ % 3, 0), 0, true))
        return false;
    }
    for (int i = 8; i < 12; ++i)
      if (!pack->DeleteFile(OldName(i).c_str())) return false;
    for (int i = 0; i < 8; ++i) {
      const std::string& body = now.at(NewName(i));
      if (!pack->AddData(NewName(i).c_str(), body.data(), int(body.size()),
                         lib.FindCompress(1 + k++ % 3, 0), 0, false))
        return false;
    }
    if (!pack->Flush()) return false;
    return lib.ClosePackage(kPack);
  }

  // What the pack on disk holds now: name to digest, for every entry.
  static bool Survey(std::map<std::string, std::string>& digests, std::string& why) {
    CPackErrStd lib;
    lib.Init();
    if (!lib.OpenPackage(kPack, 0, "rb", false)) {
      why = "the pack does not open";
      return false;
    }
    CPack* pack = lib.FindPackage(kPack);
    std::vector<PackEntry*> entries;
    pack->GetEntries(entries, false);
    for (PackEntry* e : entries) {
      std::unique_ptr<CUnpackFile> file(pack->ReadFile(e));
      if (!file) {
        why = "entry " + e->Name + " does not read";
        return false;
      }
      std::string bytes(size_t(file->GetSize()), '\0');
      if (!bytes.empty() && file->Read(int(bytes.size()), &bytes[0]) != int(bytes.size())) {
        why = "entry " + e->Name + " reads short";
        return false;
      }
      digests[e->Name.str()] = Md5(bytes);
    }
    return true;
  }
};

TEST_F(PackKilledFlushTest, EveryEntryHoldsItsOldOrNewContentsAfterAKillAtAnyPoint) {
  const std::string oldBytes = MakeOldPack();
  ASSERT_FALSE(oldBytes.empty());
  std::map<std::string, std::string> oldDigests, newDigests;
  for (const auto& kv : OldContents()) oldDigests[kv.first] = Md5(kv.second);
  for (const auto& kv : NewContents()) newDigests[kv.first] = Md5(kv.second);

  // The whole change once without a kill: it counts the kill points and
  // leaves exactly the new contents.
  const evtest::ChildEnd dry = evtest::RunKilledChild(-1, false, ChangeAndFlush);
  ASSERT_TRUE(dry.finished);
  ASSERT_GT(dry.points, 20);
  std::map<std::string, std::string> seen;
  std::string why;
  ASSERT_TRUE(Survey(seen, why)) << why;
  ASSERT_EQ(seen, newDigests);

  const auto trials = evtest::ChooseKillPoints(dry.points, 80, 20240613u);
  int kept = 0, sawOld = 0, sawNew = 0;
  for (const auto& trial : trials) {
    pack_test::WriteAll(kPack, oldBytes);
    const evtest::ChildEnd end = evtest::RunKilledChild(trial.first, trial.second, ChangeAndFlush);
    ASSERT_TRUE(end.killed) << "kill point " << trial.first;
    seen.clear();
    ASSERT_TRUE(Survey(seen, why)) << why << " after kill point " << trial.first
                                   << (trial.second ? " (flushed)" : "");
    // Each entry old or new, and the pack as a whole one or the other: the
    // header that names the new table is the last thing written.
    bool allOld = true, allNew = true;
    std::set<std::string> names;
    for (const auto& kv : oldDigests) names.insert(kv.first);
    for (const auto& kv : newDigests) names.insert(kv.first);
    for (const std::string& name : names) {
      const auto s = seen.find(name), o = oldDigests.find(name), n = newDigests.find(name);
      const bool isOld = s == seen.end() ? o == oldDigests.end()
                                         : o != oldDigests.end() && o->second == s->second;
      const bool isNew = s == seen.end() ? n == newDigests.end()
                                         : n != newDigests.end() && n->second == s->second;
      ASSERT_TRUE(isOld || isNew) << name << " lost at kill point " << trial.first;
      allOld = allOld && isOld;
      allNew = allNew && isNew;
    }
    for (const auto& kv : seen) ASSERT_TRUE(names.count(kv.first)) << kv.first << " appeared";
    ASSERT_TRUE(allOld || allNew) << "half old, half new at kill point " << trial.first;
    sawOld += allOld;
    sawNew += allNew && !allOld;
    ++kept;
  }
  // The kills fell both before and after the new table took over.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  printf("pack kill points tried with nothing lost: %d of %ld points\n", kept, dry.points);
}

// After a kill the pack is not only readable but can take further changes:
// its free list names no space that an entry still uses.
TEST_F(PackKilledFlushTest, APackThatSurvivedAKillTakesFurtherChanges) {
  const std::string oldBytes = MakeOldPack();
  const evtest::ChildEnd dry = evtest::RunKilledChild(-1, false, ChangeAndFlush);
  ASSERT_TRUE(dry.finished);
  for (long point : {dry.points / 3, dry.points / 2, dry.points - 3}) {
    pack_test::WriteAll(kPack, oldBytes);
    ASSERT_TRUE(evtest::RunKilledChild(point, true, ChangeAndFlush).killed);
    std::map<std::string, std::string> before;
    std::string why;
    ASSERT_TRUE(Survey(before, why)) << why;
    {
      CPackErrStd lib;
      lib.Init();
      ASSERT_TRUE(lib.OpenPackage(kPack, 0, "rb+", false));
      CPack* pack = lib.FindPackage(kPack);
      for (int i = 0; i < 6; ++i) {
        const std::string body = Content(3000 + size_t(i) * 800, 900u + unsigned(i));
        ASSERT_TRUE(pack->AddData(("later\\" + std::to_string(i)).c_str(), body.data(),
                                  int(body.size()), lib.FindCompress(1, 0), 0, true));
        before["later\\" + std::to_string(i)] = Md5(body);
      }
    }
    std::map<std::string, std::string> after;
    ASSERT_TRUE(Survey(after, why)) << why;
    EXPECT_EQ(after, before) << "kill point " << point;
  }
}

}  // namespace
