#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "sdk/base/ev_file_test_support.h"
#include "sdk/base/threads/threads_test_support.h"

using ev_base::CPreloadThread;
using ev_base::EvArchive;
using ev_base::EvArchiveFileReader;
using ev_base::EvFileAnsi;
using ev_base::EvMemoryArchive;
using evtest::Signal;
using evtest::WaitUntil;

namespace {

bool StopRequested() {
  CPreloadThread* thread = CPreloadThread::GetInstance();
  return thread && thread->IsStopRequested();
}

class TestFs;

// Hands out the first piece at once, then holds the second until a stop has
// been asked for.
class SlowArchive : public EvArchive {
 public:
  SlowArchive(EvArchive* inner, Signal* midway) : m_inner(inner), m_midway(midway) {
    SetLoading(true);
  }
  ~SlowArchive() override { delete m_inner; }
  int Serialize(void* buffer, int count) override {
    if (++calls == 2) {
      m_midway->Set();
      WaitUntil(StopRequested);
    }
    return m_inner->Serialize(buffer, count);
  }
  int Length() override { return m_inner->Length(); }
  int Tell() override { return m_inner->Tell(); }
  void Seek(int offset, int origin) override { m_inner->Seek(offset, origin); }

  std::atomic<int> calls{0};

 private:
  EvArchive* m_inner;
  Signal* m_midway;
};

// The plain-file system, watching what the preload thread opens and closes.
class TestFs : public EvFileAnsi {
 public:
  EvArchive* OpenReadRaw(const char* path, int flags) override {
    CPreloadThread* thread = CPreloadThread::GetInstance();
    if (!thread || !thread->IsCurrent()) return EvFileAnsi::OpenReadRaw(path, flags);
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_workerNames.push_back(path);
    }
    if (gateName == path) {
      atGate.Set();
      WaitUntil([this] { return gateOpen.load() || StopRequested(); });
    }
    EvArchive* ar = EvFileAnsi::OpenReadRaw(path, flags);
    if (ar && slowName == path) {
      slow = new SlowArchive(ar, &midway);
      ar = slow;
    }
    if (ar) {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_open.insert(ar);
    }
    ++workerOpens;
    return ar;
  }
  void CloseArchive(EvArchive* ar) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_open.erase(ar);
    }
    EvFileAnsi::CloseArchive(ar);
  }

  // What the preload thread opened and has not closed yet.
  size_t StillOpen() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_open.size();
  }
  std::vector<std::string> WorkerNames() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_workerNames;
  }

  // Set before the name is queued.
  std::string gateName;
  std::string slowName;
  std::atomic<bool> gateOpen{false};
  std::atomic<int> workerOpens{0};
  SlowArchive* slow = nullptr;
  Signal atGate;
  Signal midway;

 private:
  std::mutex m_mutex;
  std::set<EvArchive*> m_open;
  std::vector<std::string> m_workerNames;
};

class PreloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    evBaseExit();
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = test\n", &fs, nullptr)) << evBaseError;
    ev_base::EvLog* root = EvGetBase()->GetRootLog();
    ASSERT_NE(root, nullptr);
    root->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&logged, evtest::LineCapture::WITH_PRIORITY)));
    scratch.Enter("/tmp/evpreload_XXXXXX");
  }
  void TearDown() override {
    fs.gateOpen = true;
    // Ends the preload thread through the file system's Shutdown.
    evBaseExit();
    EXPECT_EQ(CPreloadThread::GetInstance(), nullptr);
    EXPECT_EQ(fs.StillOpen(), 0u);
    scratch.Leave();
  }

  static std::string Pattern(size_t n, int seed) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
    return bytes;
  }
  // Sets the file's modification time this many seconds from now.
  static void Stamp(const char* name, int seconds) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
  }
  // Written a while ago as far as the disk says: only later writes count as
  // changes to a preloaded copy.
  static void Write(const char* name, const std::string& bytes) {
    ASSERT_NO_FATAL_FAILURE(evtest::WriteFileBytes(name, bytes));
    Stamp(name, -100);
  }
  static std::string ReadAll(EvArchive* ar) {
    std::string bytes(static_cast<size_t>(std::max(ar->Length(), 0)), '\0');
    int got = ar->Serialize(&bytes[0], static_cast<int>(bytes.size()));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
  }
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(logged.begin(), logged.end(), line));
  }
  bool Preloaded(int files) {
    return WaitUntil([&] { return fs.GetPreloadFiles() >= files; }) && fs.GetPreloadFiles() == files;
  }

  TestFs fs;
  std::vector<std::string> logged;
  evtest::ScratchDir scratch;
};

TEST_F(PreloadTest, QueuedFilesAreReadInTheBackgroundAndHandedOver) {
  struct File {
    const char* name;
    size_t size;
  };
  // Whole pieces with a rest, whole pieces only, and nothing.
  const File files[] = {{"a.bin", 5000}, {"b.bin", 4096}, {"e.bin", 0}};
  for (const File& f : files) Write(f.name, Pattern(f.size, 3));
  for (const File& f : files) fs.Preload(f.name);
  for (const File& f : files) EXPECT_EQ(Count(std::string("INFO Preload: ") + f.name + "\n"), 1);
  ASSERT_TRUE(Preloaded(3));
  EXPECT_EQ(fs.GetPreloadBytes(), 9096);
  EXPECT_EQ(fs.GetPreloadExtra(), 0);

  int readFiles = fs.GetReadFiles();
  for (const File& f : files) {
    EvArchive* ar = fs.OpenRead(f.name, 0);
    ASSERT_NE(ar, nullptr) << f.name;
    EXPECT_NE(dynamic_cast<EvMemoryArchive*>(ar), nullptr) << f.name;
    EXPECT_EQ(ar->Length(), static_cast<int>(f.size));
    EXPECT_EQ(ReadAll(ar), Pattern(f.size, 3)) << f.name;
    fs.CloseArchive(ar);
    EXPECT_EQ(Count(std::string("INFO Preload succeed: ") + f.name + "\n"), 1);
  }
  EXPECT_EQ(fs.GetReadFiles(), readFiles);

  // Taken once: the next open reads the disk.
  EvArchive* ar = fs.OpenRead("a.bin", 0);
  ASSERT_NE(ar, nullptr);
  EXPECT_NE(dynamic_cast<EvArchiveFileReader*>(ar), nullptr);
  EXPECT_EQ(ReadAll(ar), Pattern(5000, 3));
  fs.CloseArchive(ar);
  EXPECT_EQ(fs.GetReadFiles(), readFiles + 1);
  EXPECT_EQ(Count("INFO Preload succeed: a.bin\n"), 1);
}

TEST_F(PreloadTest, ANameIsQueuedOnceWhileWaitingBeingReadOrDone) {
  Write("gate.bin", "g");
  Write("x.bin", "xx");
  fs.gateName = "gate.bin";
  fs.Preload("gate.bin");
  ASSERT_TRUE(fs.atGate.Wait());
  fs.Preload("x.bin");
  fs.Preload("x.bin");     // queued
  fs.Preload("gate.bin");  // being read
  EXPECT_EQ(Count("INFO Preload: x.bin\n"), 1);
  EXPECT_EQ(Count("INFO Preload: gate.bin\n"), 1);
  fs.gateOpen = true;
  ASSERT_TRUE(Preloaded(2));
  fs.Preload("x.bin");  // done, not taken
  EXPECT_EQ(Count("INFO Preload: x.bin\n"), 1);
  EXPECT_EQ(fs.WorkerNames(), (std::vector<std::string>{"gate.bin", "x.bin"}));

  // Once taken, the name may be preloaded again.
  EvArchive* ar = fs.OpenRead("x.bin", 0);
  ASSERT_NE(ar, nullptr);
  fs.CloseArchive(ar);
  EXPECT_EQ(Count("INFO Preload succeed: x.bin\n"), 1);
  fs.Preload("x.bin");
  EXPECT_EQ(Count("INFO Preload: x.bin\n"), 2);
  ASSERT_TRUE(Preloaded(3));
  EXPECT_EQ(fs.WorkerNames(), (std::vector<std::string>{"gate.bin", "x.bin", "x.bin"}));
}

TEST_F(PreloadTest, DirectOpenLeavesThePreloadedCopy) {
  Write("a.bin", "direct");
  fs.Preload("a.bin");
  ASSERT_TRUE(Preloaded(1));
  EvArchive* ar = fs.OpenRead("a.bin", ev_base::EVFILE_READ_DIRECT);
  ASSERT_NE(ar, nullptr);
  EXPECT_NE(dynamic_cast<EvArchiveFileReader*>(ar), nullptr);
  fs.CloseArchive(ar);
  EXPECT_EQ(Count("INFO Preload succeed: a.bin\n"), 0);
  ar = fs.OpenRead("a.bin", 0);
  ASSERT_NE(ar, nullptr);
  EXPECT_EQ(dynamic_cast<EvArchiveFileReader*>(ar), nullptr);
  EXPECT_EQ(ReadAll(ar), "direct");
  fs.CloseArchive(ar);
  EXPECT_EQ(Count("INFO Preload succeed: a.bin\n"), 1);
}

struct ChangeCase {
  const char* label;
  const char* rewrite;  // null: the file is removed
  int stampSeconds;     // modification time after the rewrite, from now
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class PreloadChangeTest : public PreloadTest, public ::testing::WithParamInterface<ChangeCase> {};

// A copy that no longer matches its file is not handed over: the open reads
// the disk as it is now.
TEST_P(PreloadChangeTest, ChangedBeforeTakenReadsTheDisk) {
  const ChangeCase& c = GetParam();
  Write("a.bin", "original");
  fs.Preload("a.bin");
  ASSERT_TRUE(Preloaded(1));
  if (c.rewrite) {
    FILE* f = fopen("a.bin", "wb");
    ASSERT_NE(f, nullptr);
    fputs(c.rewrite, f);
    fclose(f);
    Stamp("a.bin", c.stampSeconds);
  } else {
    ASSERT_EQ(unlink("a.bin"), 0);
  }
  EvArchive* ar = fs.OpenRead("a.bin", 0);
  if (c.rewrite) {
    ASSERT_NE(ar, nullptr);
    EXPECT_NE(dynamic_cast<EvArchiveFileReader*>(ar), nullptr);
    EXPECT_EQ(ReadAll(ar), c.rewrite);
    fs.CloseArchive(ar);
  } else {
    EXPECT_EQ(ar, nullptr);
    EXPECT_EQ(Count("ERRO EvFile: File open failed: a.bin [No such file or directory]\n"), 1);
  }
  EXPECT_EQ(Count("INFO Preload succeed: a.bin\n"), 0);
  // The stale copy is gone: the name can be queued again.
  fs.Preload("a.bin");
  EXPECT_EQ(Count("INFO Preload: a.bin\n"), 2);
}

INSTANTIATE_TEST_SUITE_P(All, PreloadChangeTest,
                         ::testing::Values(ChangeCase{"Longer", "original and more", 0},
                                           ChangeCase{"Shorter", "orig", 0},
                                           ChangeCase{"SameLengthWrittenLater", "ORIGINAL", 100},
                                           ChangeCase{"Removed", nullptr, 0}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(PreloadTest, FileThatCannotBeOpenedIsDroppedQuietly) {
  fs.Preload("gone.bin");
  ASSERT_TRUE(WaitUntil([&] { return fs.workerOpens.load() == 1; }));
  EXPECT_EQ(logged, (std::vector<std::string>{"INFO Preload: gone.bin\n"}));
  EXPECT_EQ(fs.GetPreloadFiles(), 0);
  // Dropped, so it may be asked for again once the thread has moved on (a
  // file queued after it is finished).
  Write("m.bin", "m");
  fs.Preload("m.bin");
  ASSERT_TRUE(Preloaded(1));
  fs.Preload("gone.bin");
  EXPECT_EQ(Count("INFO Preload: gone.bin\n"), 2);
  ASSERT_TRUE(WaitUntil([&] { return fs.workerOpens.load() == 3; }));
  EXPECT_EQ(fs.OpenRead("gone.bin", ev_base::EVFILE_READ_QUIET), nullptr);
}

TEST_F(PreloadTest, ShutdownWithTheQueueStillFull) {
  Write("gate.bin", "g");
  fs.gateName = "gate.bin";
  fs.Preload("gate.bin");
  ASSERT_TRUE(fs.atGate.Wait());
  for (int i = 0; i < 5; ++i) {
    std::string name = "q" + std::to_string(i);
    Write(name.c_str(), Pattern(3000, i));
    fs.Preload(name.c_str());
  }
  // The gate holds the thread inside its open until the stop arrives.
  fs.Shutdown();
  EXPECT_EQ(CPreloadThread::GetInstance(), nullptr);
  EXPECT_EQ(fs.StillOpen(), 0u);
  EXPECT_EQ(fs.WorkerNames(), std::vector<std::string>{"gate.bin"});
  EXPECT_EQ(fs.GetPreloadFiles(), 0);
  // Nothing left to take; the disk answers.
  fs.Init();
  EvArchive* ar = fs.OpenRead("q0", 0);
  ASSERT_NE(ar, nullptr);
  EXPECT_NE(dynamic_cast<EvArchiveFileReader*>(ar), nullptr);
  fs.CloseArchive(ar);
}

TEST_F(PreloadTest, ShutdownInTheMiddleOfAFile) {
  Write("slow.bin", Pattern(6000, 1));
  fs.slowName = "slow.bin";
  fs.Preload("slow.bin");
  ASSERT_TRUE(fs.midway.Wait());
  fs.Shutdown();
  EXPECT_EQ(CPreloadThread::GetInstance(), nullptr);
  // The source went back through CloseArchive; no piece was read after the stop.
  EXPECT_EQ(fs.StillOpen(), 0u);
  EXPECT_EQ(fs.GetPreloadFiles(), 0);
  EXPECT_EQ(fs.GetPreloadBytes(), 0);
}

TEST_F(PreloadTest, CountersBelongToTheFirstFileSystemAsked) {
  Write("a.bin", "abc");
  EvFileAnsi other;
  other.Preload("a.bin");
  ASSERT_TRUE(WaitUntil([&] { return other.GetPreloadFiles() == 1; }));
  EXPECT_EQ(other.GetPreloadBytes(), 3);
  EXPECT_EQ(fs.GetPreloadFiles(), 0);
  // The thread is the process's: later requests anywhere count there too.
  Write("b.bin", "de");
  fs.Preload("b.bin");
  ASSERT_TRUE(WaitUntil([&] { return other.GetPreloadFiles() == 2; }));
  EXPECT_EQ(other.GetPreloadBytes(), 5);
  EXPECT_EQ(fs.GetPreloadFiles(), 0);
  EvArchive* ar = fs.OpenRead("a.bin", 0);
  ASSERT_NE(ar, nullptr);
  EXPECT_EQ(ReadAll(ar), "abc");
  fs.CloseArchive(ar);
  EXPECT_EQ(Count("INFO Preload succeed: a.bin\n"), 1);
  other.Shutdown();
  EXPECT_EQ(CPreloadThread::GetInstance(), nullptr);
}

// A held file is read once through the file system, and a finished preload
// copy serves that read.
TEST_F(PreloadTest, CacheAddTakesAPreloadedCopy) {
  Write("a.bin", "shared");
  fs.Preload("a.bin");
  ASSERT_TRUE(Preloaded(1));
  int readFiles = fs.GetReadFiles();
  fs.AddToCache("a.bin");
  EXPECT_EQ(Count("INFO Preload succeed: a.bin\n"), 1);
  EXPECT_EQ(fs.GetReadFiles(), readFiles);
  EXPECT_EQ(fs.GetCacheBytes(), 6);
  fs.RemoveFromCache("a.bin");
}

}  // namespace
