// An ini or XML document saved over an older file by a process that is
// killed at any point of the save leaves either the whole old file or the
// whole new one, checked by digest.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_md5.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "base/data/ev_xml.h"
#include "sdk/base/data/ev_kill_test_support.h"
#include "sdk/base/ev_file_test_support.h"

using ev_base::EvArchive;
using evtest::KillPoints;

namespace {

// A file writer whose writes pass kill points: one before each write and
// one at each page boundary inside it (a process dies between pages of one
// write, never inside a page), and around its close.
class KillingWriter : public ev_base::EvArchiveFileWriter {
 public:
  explicit KillingWriter(FILE* stream) : EvArchiveFileWriter(stream) {}
  int Serialize(void* buffer, int count) override {
    const char* p = static_cast<const char*>(buffer);
    int done = 0;
    for (;;) {
      Point();
      if (done >= count) return done;
      const int take = std::min(4096 - int(m_written % 4096), count - done);
      const int put = EvArchiveFileWriter::Serialize(const_cast<char*>(p + done), take);
      done += put;
      m_written += put;
      if (put < take) return done;
    }
  }
  bool Close() override {
    Point();
    const bool ok = EvArchiveFileWriter::Close();
    Point();
    return ok;
  }

 private:
  long m_written = 0;
  void Point() {
    KillPoints::Point([this] {
      if (m_pStream) fflush(m_pStream);
    });
  }
};

// Plain files whose writers may kill the process.
class KillingFiles : public ev_base::EvFileAnsi {
 public:
  EvArchive* OpenWrite(int, const char* path, int) override {
    FILE* stream = fopen(path, "wb");
    return stream ? new KillingWriter(stream) : nullptr;
  }
};

std::string Md5(const std::string& bytes) {
  EvMD5 md5;
  md5.Update(bytes.data(), bytes.size());
  md5.Final();
  return std::string(reinterpret_cast<const char*>(md5.GetDigest()), 16);
}

std::string IniText(int version) {
  std::string text;
  for (int s = 0; s < 24; ++s) {
    text += "[section" + std::to_string(s) + "]\n";
    for (int k = 0; k < 12; ++k)
      text += "key" + std::to_string(k) + " = \"value " +
              std::to_string(version * 1000 + s * 12 + k) + (version ? " changed" : "") + "\"\n";
  }
  return text;
}

std::string XmlText(int version) {
  std::string text = "<root>";
  for (int i = 0; i < 700; ++i)
    text += "<item id=\"" + std::to_string(i) + "\" name=\"thing " +
            std::to_string(version * 7919 + i) + "\"><text>words of version " +
            std::to_string(version) + "</text></item>";
  return text + "</root>";
}

// The save as the child runs it.
bool SaveInChild(const std::function<bool()>& save) {
  const bool ok = save();
  // The last place to die: the save has returned.
  KillPoints::Point(nullptr);
  return ok;
}

// The base restarted on the killing file system for the children to
// inherit (it kills nobody outside them), and on plain files again after.
class KillingBase {
 public:
  KillingBase() { m_ok = evBaseExit() && evBaseInit(kConfig, &m_files, nullptr); }
  ~KillingBase() {
    evBaseExit();
    evBaseInit(kConfig, nullptr, nullptr);
  }
  bool Ok() const { return m_ok; }

 private:
  static constexpr const char* kConfig = "+[base.engine]\n[base]\nName = test\n";
  KillingFiles m_files;
  bool m_ok = false;
};

class EvDocKilledSaveTest : public evtest::ScratchDirTest {
 protected:
  // Saves the old document plainly, records both files' digests through a
  // dry run of the new save, then kills the new save at sampled points.
  void Run(const char* name, const std::function<bool()>& saveOld,
           const std::function<bool()>& saveNew) {
    ASSERT_TRUE(saveOld());
    const std::string oldBytes = Get(name);
    ASSERT_FALSE(oldBytes.empty());
    KillingBase base;
    ASSERT_TRUE(base.Ok());
    const evtest::ChildEnd dry =
        evtest::RunKilledChild(-1, false, [&] { return SaveInChild(saveNew); });
    ASSERT_TRUE(dry.finished);
    ASSERT_GT(dry.points, 20);
    const std::string newBytes = Get(name);
    ASSERT_NE(Md5(newBytes), Md5(oldBytes));

    int kept = 0, sawOld = 0, sawNew = 0;
    for (const auto& trial : evtest::ChooseKillPoints(dry.points, 60, 77u)) {
      Put(name, oldBytes);
      const evtest::ChildEnd end =
          evtest::RunKilledChild(trial.first, trial.second, [&] { return SaveInChild(saveNew); });
      ASSERT_TRUE(end.killed) << "kill point " << trial.first;
      const std::string now = Md5(Get(name));
      const bool isOld = now == Md5(oldBytes), isNew = now == Md5(newBytes);
      ASSERT_TRUE(isOld || isNew) << name << " damaged at kill point " << trial.first
                                  << (trial.second ? " (flushed)" : "");
      sawOld += isOld;
      sawNew += isNew;
      ++kept;
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    printf("%s kill points tried with nothing lost: %d of %ld points\n", name, kept, dry.points);
  }
};

TEST_F(EvDocKilledSaveTest, AnIniSaveKilledAnywhereLeavesTheOldOrTheNewFile) {
  Run(
      "settings.ini",
      [] {
        ev_base::EvIni ini;
        return ini.LoadString(IniText(0).c_str()) && ini.SaveFile("settings.ini");
      },
      [] {
        ev_base::EvIni ini;
        return ini.LoadString(IniText(1).c_str()) && ini.SaveFile("settings.ini");
      });
}

TEST_F(EvDocKilledSaveTest, AnXmlSaveKilledAnywhereLeavesTheOldOrTheNewFile) {
  Run(
      "layout.xml",
      [] {
        ev_base::EvXmlDoc doc;
        return doc.Parse(XmlText(0).c_str()) && doc.SaveFile("layout.xml");
      },
      [] {
        ev_base::EvXmlDoc doc;
        return doc.Parse(XmlText(1).c_str()) && doc.SaveFile("layout.xml");
      });
}

}  // namespace

namespace {

class EvDocSaveTest : public evtest::ScratchDirTest {};

// A save through a link writes the file the link names and leaves the link;
// a save over a plain file keeps that file's permissions and leaves nothing
// beside it.
TEST_F(EvDocSaveTest, ASaveReplacesPlainFilesAndWritesThroughLinks) {
  Put("real.ini", "[old]\nk = 1\n");
  ASSERT_EQ(0, symlink("real.ini", "link.ini"));
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[new]\nk = 2\n"));
  ASSERT_TRUE(ini.SaveFile("link.ini"));
  struct stat st;
  ASSERT_EQ(0, lstat("link.ini", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ev_base::EvIni back;
  ASSERT_TRUE(back.LoadFile("real.ini"));
  int k = 0;
  EXPECT_TRUE(back.GetInt("new", "k", k));
  EXPECT_EQ(k, 2);

  Put("private.xml", "<a/>");
  ASSERT_EQ(0, chmod("private.xml", 0600));
  ev_base::EvXmlDoc doc;
  ASSERT_TRUE(doc.Parse("<b x=\"1\"/>"));
  ASSERT_TRUE(doc.SaveFile("private.xml"));
  ASSERT_EQ(0, stat("private.xml", &st));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(Get("private.xml").find("<b"), std::string::npos);
  EXPECT_NE(access("private.xml.saving", F_OK), 0);
}

}  // namespace
