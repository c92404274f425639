// The texture manager over a platform of our own that keeps "device
// textures" as counted tokens: ids and sharing, release, accounting, the
// budget and eviction by age, device loss, the dump, bad sizes and files,
// and the device's render-target stack on top of it.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "graph/evg_image.h"
#include "graph/evg_texture.h"
#include "graph_test_support.h"

using namespace graphtest;
using ev_graph::EvgTextureImp;
using ev_graph::EvgTextureLock;
using ev_graph::EvgTextureRecord;
using Lines = std::vector<std::string>;

namespace {

// A whole 24-bit BMP file of w x h grey pixels.
std::string Bmp24(int w, int h) {
  int row = (w * 3 + 3) & ~3, size = 54 + row * h;
  std::string b(size_t(size), '\0');
  auto put = [&](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[size_t(at + i)] = char(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(size), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4), put(22, uint32_t(h), 4);
  put(26, 1, 2), put(28, 24, 2);
  for (int i = 54; i < size; ++i) b[size_t(i)] = char(0x80);
  return b;
}

// Platform textures are tokens; every created one is counted until deleted.
class FakeTextures : public NoPlatformTextures {
 public:
  int live = 0;
  bool failCreate = false;
  bool failUse = false;
  std::vector<uint32_t> pixels;
  bool Make(EvgTextureRecord* r) {
    if (failCreate) return false;
    r->platformTexture = &live;
    ++live;
    return true;
  }
  bool CreateDynamicDev(EvgTextureRecord* r) override { return Make(r); }
  bool CreateBumpMapDev(EvgTextureRecord* r) override { return Make(r); }
  bool CreateRenderTargetDev(EvgTextureRecord* r) override { return Make(r); }
  bool CreateDepthStencilDev(EvgTextureRecord* r) override { return Make(r); }
  bool CreateFromMemoryDev(EvgTextureRecord* r) override {
    int32_t w = 0, h = 0;
    if (!EvImage_ProbeBmp(r->data, r->dataSize, &w, &h)) return false;
    r->width = w, r->height = h, r->managed = 1;
    if (r->mipLevels <= 0) r->mipLevels = 1;
    return Make(r);
  }
  bool UpdateDynamicDev(EvgTextureRecord*, const uint32_t*) override { return true; }
  bool DeleteTextureDev(EvgTextureRecord* r) override {
    if (r->platformTexture) --live;
    r->platformTexture = nullptr;
    return true;
  }
  bool UseTextureDev(int32_t stage, EvgTextureRecord* r) override {
    Calls().push_back(Fmt("UseTextureDev %d %u", stage, r ? r->id : 0u));
    return !failUse;
  }
  bool LockTextureDev(EvgTextureRecord* r, EvgTextureLock& lock) override {
    pixels.assign(size_t(r->width) * r->height, 0);
    lock = EvgTextureLock{r->listIndex, r->width, r->height, 4 * r->width, pixels.data()};
    return true;
  }
};

class TextureTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_cwd = cwd;
    // The search index lower-cases its directories: the name has no capitals.
    m_dir = "/tmp/evg_texture_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
    for (const char* name : {"grass", "stone"}) {
      std::ofstream f(m_dir + "/" + name + ".bmp", std::ios::binary);
      f << Bmp24(64, 64);
    }
    ASSERT_TRUE(Start("[base.engine]\ntap=local,GraphLogTap\n"));
    m_device.m_pTextures = &m_textures;
    for (int& s : m_device.m_aiStageAvailable) s = 1;
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString(("[graph.texture.path]\ndir=\"" + m_dir + "\"\n").c_str()));
    m_textures.Init(&m_device, ini);
    Calls().clear();
    LogLines().clear();
  }
  void TearDown() override {
    m_textures.ReleaseAll();
    if (chdir(m_cwd.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << m_cwd;
    m_device.m_pTextures = &m_device.m_textures;
    GraphTest::TearDown();
    if (std::system(("rm -rf " + m_dir).c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
  }
  bool LoggedContaining(const std::string& part) {
    for (const std::string& l : LogLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::string m_dir, m_cwd;
  TestDevice m_device;
  FakeTextures m_textures;
};

}  // namespace

TEST_F(TextureTest, TheSameFileIsSharedByIdAndFreedAtTheLastRelease) {
  uint32_t a = m_textures.CreateTexture("grass", 0, true, 1, 0, true);
  uint32_t b = m_textures.CreateTexture("GRASS", 1, false, 3, 5, false);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EvgTextureRecord* r = m_textures.GetRecord(a);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->refCount, 2);
  EXPECT_EQ(r->mipLevels, 1) << "the second call's mip levels are ignored";
  EXPECT_EQ(r->format, 0);
  EXPECT_EQ(m_textures.live, 1);
  EXPECT_EQ(m_textures.GetDeviceBytes(), 64 * 64 * 4);
  uint32_t c = m_textures.CreateTexture("stone", 0, false, 1, 0, true);
  EXPECT_NE(c, a);
  EXPECT_EQ(m_textures.live, 1) << "created lazily";
  EXPECT_TRUE(m_textures.UseTexture(0, c));
  EXPECT_EQ(m_textures.live, 2) << "created on first use";
  EXPECT_TRUE(m_textures.ReleaseTexture(a));
  EXPECT_EQ(m_textures.live, 2);
  EXPECT_TRUE(m_textures.ReleaseTexture(a));
  EXPECT_EQ(m_textures.live, 1);
  EXPECT_FALSE(m_textures.ReleaseTexture(a)) << "a released id is gone";
  EXPECT_EQ(m_textures.GetUsedCount(), 1);
  EXPECT_EQ(m_textures.GetDeviceCount(), 1);
  // A new texture gets a new id even when it reuses the old record.
  uint32_t d = m_textures.CreateTexture("grass", 0, false, 1, 0, true);
  EXPECT_GT(d, c);
  EXPECT_EQ(m_textures.GetRecord(a), nullptr);
}

TEST_F(TextureTest, UnknownIdsAndMissingFilesFailWithoutChangingAnything) {
  EXPECT_EQ(m_textures.CreateTexture("nothing", 0, true, 1, 0, true), 0u);
  EXPECT_TRUE(LoggedContaining("CreateTexture: Cannot found 'nothing' at '")) << "names the current directory";
  EXPECT_FALSE(m_textures.ReleaseTexture(12345));
  EXPECT_FALSE(m_textures.UseTexture(0, 12345));
  EXPECT_EQ(m_textures.GetTextureMemorySize(12345), 0);
  const int32_t* size = m_textures.GetTextureSize(12345);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  EXPECT_EQ(m_textures.GetUsedCount(), 0);
  Calls().clear();
  EXPECT_TRUE(m_textures.UseTexture(2, 0)) << "id 0 unbinds";
  EXPECT_EQ(Calls(), Lines{"UseTextureDev 2 0"});
}

TEST_F(TextureTest, ABrokenTextureFileStaysWithoutPlatformTextureAndIsRetried) {
  {
    std::ofstream f(m_dir + "/broken.bmp", std::ios::binary);
    f << "BM not a bitmap";
  }
  m_textures.ClearSearchPaths();
  m_textures.AddSearchPath(m_dir.c_str());
  uint32_t id = m_textures.CreateTexture("broken", 0, true, 1, 0, true);
  ASSERT_NE(id, 0u) << "the file is found; only its creation fails";
  EXPECT_EQ(m_textures.live, 0);
  EXPECT_TRUE(m_textures.UseTexture(0, id)) << "the stage keeps what it had";
  EXPECT_EQ(m_textures.GetDeviceCount(), 0);
  EXPECT_EQ(m_textures.GetRecord(id)->dataSize, 15) << "file bytes stay for the next try";
}

TEST_F(TextureTest, AFileGoneBeforeItsFirstUseIsReportedByTheFileSystemAndTheManager) {
  const uint32_t id = m_textures.CreateTexture("stone", 0, false, 1, 0, true);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(std::remove((m_dir + "/stone.bmp").c_str()), 0);
  LogLines().clear();
  EXPECT_TRUE(m_textures.UseTexture(0, id));
  EXPECT_EQ(m_textures.GetDeviceCount(), 0);
  EXPECT_TRUE(LoggedContaining("EvFile: File open failed: ")) << "the file is opened without the quiet flag";
  EXPECT_TRUE(LoggedContaining("Not found texture '")) << "the manager says so too";
  EXPECT_TRUE(LoggedContaining("stone.bmp', dir='"));
}

namespace {

// A file whose read breaks off after `delivered` of its bytes while its length
// still announces them all. A read that breaks off may leave anything in the
// rest of the buffer: here 'x'.
class BrokenOffArchive : public ev_base::EvArchive {
 public:
  BrokenOffArchive(std::string bytes, int delivered) : m_bytes(std::move(bytes)), m_left(delivered) {
    SetLoading(true);
  }
  int Serialize(void* buffer, int count) override {
    const int n = std::min(count, m_left);
    std::memset(buffer, 'x', size_t(count));
    std::memcpy(buffer, m_bytes.data() + m_at, size_t(n));
    m_at += n;
    m_left -= n;
    return n;
  }
  int Length() override { return int(m_bytes.size()); }

 private:
  std::string m_bytes;
  int m_at = 0;
  int m_left;
};

// The plain file system, except that files named "cut*" break off.
class BrokenOffFiles : public ev_base::EvFileAnsi {
 public:
  ev_base::EvArchive* OpenReadRaw(const char* path, int flags) override {
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of('/');
    if (p.compare(slash == std::string::npos ? 0 : slash + 1, 3, "cut") != 0)
      return ev_base::EvFileAnsi::OpenReadRaw(path, flags);
    std::ifstream f(p, std::ios::binary);
    std::stringstream all;
    all << f.rdbuf();
    return new BrokenOffArchive(all.str(), delivered);
  }
  int delivered = 0;
};

class TextureReadTest : public TextureTest {
 protected:
  // The engine again, now over the breaking file system.
  void Restart() {
    ASSERT_TRUE(evBaseExit());
    m_started = evBaseInit("+[base.engine]\ntap=local,GraphLogTap\n", &m_files, nullptr);
    ASSERT_TRUE(m_started);
    m_textures.ClearSearchPaths();
    m_textures.AddSearchPath(m_dir.c_str());
    LogLines().clear();
  }
  BrokenOffFiles m_files;
};

}  // namespace

TEST_F(TextureReadTest, AnEmptyOrBrokenOffTextureFileIsLoggedAndItsUnreadTailIsZero) {
  const std::string bmp = Bmp24(8, 8);
  struct Case {
    const char* name;
    std::string bytes;
    int delivered;
    const char *before, *after;
    bool created;
  };
  const Case cases[] = {
      {"empty", "", 0, "@ Read Texture: '", "' Failed, pointer = '0', size = '0'", false},
      {"cut", bmp, 100, "Read texture '", "' failed.", true},
  };
  for (const Case& c : cases) {
    std::ofstream(m_dir + "/" + c.name + ".bmp", std::ios::binary) << c.bytes;
  }
  Restart();
  m_files.delivered = cases[1].delivered;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogLines().clear();
    const uint32_t id = m_textures.CreateTexture(c.name, 0, true, 1, 0, true);
    ASSERT_NE(id, 0u) << "the file is in the index";
    const std::string path = m_textures.FindFile(c.name) ? m_textures.FindFile(c.name) : "";
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(LoggedContaining(c.before + path + c.after));
    EvgTextureRecord* r = m_textures.GetRecord(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->platformTexture != nullptr, c.created);
    if (!c.created) {
      EXPECT_EQ(r->data, nullptr) << "nothing was read";
      continue;
    }
    ASSERT_EQ(r->dataSize, int32_t(c.bytes.size()));
    ASSERT_NE(r->data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->data), size_t(c.delivered)),
              c.bytes.substr(0, size_t(c.delivered)));
    EXPECT_EQ(std::count(r->data + c.delivered, r->data + r->dataSize, 0), r->dataSize - c.delivered)
        << "the unread tail is zero";
  }
}

TEST_F(TextureTest, AccountedSizesCountFourBytesPerPixelOverTheMipLevels) {
  struct Case {
    int w, h, mips, bytes;
  } cases[] = {
      {64, 64, 1, 16384}, {64, 64, 3, 16384 + 4096 + 1024}, {64, 64, 0, 0}, {1, 1, 4, 4 + 1}, {0, 64, 1, 0},
      {-5, 64, 1, 0},     {16384, 16384, 1, 1073741824},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EvgTextureImp::AccountedSize(c.w, c.h, c.mips), c.bytes) << c.w << "x" << c.h << " mips " << c.mips;
}

TEST_F(TextureTest, TheBudgetIsTheAvailableMemoryLessFourMegabytesWithAThirtyMegabyteFloor) {
  const uint32_t MiB = 1u << 20;
  struct Case {
    uint32_t available, set, budget;
  } cases[] = {
      {32 * MiB, 0, 30 * MiB}, {20 * MiB, 0, 20 * MiB},  {100 * MiB, 0, 96 * MiB}, {2 * MiB, 0, 2 * MiB},
      {0, 0, 0},               {100 * MiB, 10 * MiB, 10 * MiB}, {8 * MiB, 10 * MiB, 8 * MiB},
  };
  for (const Case& c : cases) {
    m_device.m_availableTextureMem = c.available;
    m_textures.SetMemoryBudget(c.set);
    m_textures.ComputeMemoryBudget();
    EXPECT_EQ(m_textures.GetMemoryBudget(), c.budget) << c.available / MiB << " MiB available, " << c.set << " set";
  }
}

TEST_F(TextureTest, OverTheBudgetTheOldestUnusedTexturesLoseTheirPlatformTexturesFirst) {
  // Each 64x64 texture is accounted 16384 bytes; the budget holds two.
  m_textures.SetMemoryBudget(2 * 16384);
  EvNowTime = 100000;
  uint32_t old = m_textures.CreateTexture("grass", 0, false, 1, 0, true);
  uint32_t recent = m_textures.CreateTexture("stone", 0, false, 1, 0, true);
  uint32_t dyn = m_textures.CreateDynamicTexture(64, 64, false, 0);
  EXPECT_TRUE(m_textures.UseTexture(0, old));
  EvNowTime += 400;
  EXPECT_TRUE(m_textures.UseTexture(0, recent));
  EXPECT_TRUE(m_textures.UseTexture(1, dyn));
  ASSERT_EQ(m_textures.GetDeviceBytes(), 3 * 16384);
  EvNowTime += 301;
  // Idle 701 s and twice 301 s: the 600-second pass takes only the oldest,
  // which brings the total within the budget.
  EXPECT_TRUE(m_textures.OnEndRender());
  EXPECT_EQ(m_textures.GetRecord(old)->platformTexture, nullptr);
  EXPECT_NE(m_textures.GetRecord(recent)->platformTexture, nullptr);
  EXPECT_NE(m_textures.GetRecord(dyn)->platformTexture, nullptr);
  EXPECT_EQ(m_textures.GetDeviceBytes(), 2 * 16384);
  // Used again, it comes back; with all three used 5 s ago nothing is old
  // enough even for the last pass, so a budget of one cannot be met.
  for (uint32_t id : {old, recent, dyn}) EXPECT_TRUE(m_textures.UseTexture(0, id));
  EXPECT_EQ(m_textures.GetDeviceCount(), 3);
  EvNowTime += 5;
  m_textures.SetMemoryBudget(16384);
  EXPECT_FALSE(m_textures.OnEndRender());
  EXPECT_TRUE(LoggedContaining("Texture video memory not enough"));
  EvNowTime += 10;
  EXPECT_TRUE(m_textures.OnEndRender()) << "the 10-second pass frees enough";
  EXPECT_EQ(m_textures.GetRecord(old)->platformTexture, nullptr) << "oldest appended first";
  EXPECT_EQ(m_textures.GetRecord(recent)->platformTexture, nullptr);
  EXPECT_NE(m_textures.GetRecord(dyn)->platformTexture, nullptr);
  EXPECT_LE(m_textures.GetDeviceBytes(), 16384);
}

TEST_F(TextureTest, KeptReleasedTexturesWaitInTheUnusedListAndComeBackWithTheirId) {
  m_textures.SetKeepReleased(true);
  uint32_t id = m_textures.CreateTexture("grass", 0, true, 1, 0, true);
  EXPECT_TRUE(m_textures.ReleaseTexture(id));
  EXPECT_EQ(m_textures.GetUnusedCount(), 1);
  EXPECT_EQ(m_textures.GetUnusedBytes(), 16384);
  EXPECT_EQ(m_textures.live, 1) << "keeps its platform texture";
  EXPECT_EQ(m_textures.CreateTexture("grass", 0, true, 1, 0, true), id);
  EXPECT_EQ(m_textures.GetUnusedCount(), 0);
  EXPECT_EQ(m_textures.GetRecord(id)->refCount, 1);
}

TEST_F(TextureTest, KeptReleasedTexturesGoByAgeThenAllOfThemBeforeAnyInUse) {
  {
    std::ofstream f(m_dir + "/sand.bmp", std::ios::binary);
    f << Bmp24(64, 64);
  }
  m_textures.ClearSearchPaths();
  m_textures.AddSearchPath(m_dir.c_str());
  m_textures.SetKeepReleased(true);
  m_textures.SetMemoryBudget(4 * 16384);
  EvNowTime = 200000;
  uint32_t ids[3];
  const char* names[3] = {"grass", "stone", "sand"};
  const uint32_t steps[3] = {300, 200, 150};
  for (int i = 0; i < 3; ++i) {
    ids[i] = m_textures.CreateTexture(names[i], 0, true, 1, 0, true);
    ASSERT_NE(ids[i], 0u);
    EXPECT_TRUE(m_textures.UseTexture(0, ids[i]));  // last used now
    EXPECT_TRUE(m_textures.ReleaseTexture(ids[i]));
    EvNowTime += steps[i];
  }
  const uint32_t inUse = m_textures.CreateDynamicTexture(64, 64, true, 0);
  ASSERT_NE(inUse, 0u);
  // Unused for 650, 350 and 150 seconds; the dynamic texture is in use.
  ASSERT_EQ(m_textures.GetDeviceBytes(), 4 * 16384);
  ASSERT_EQ(m_textures.GetUnusedCount(), 3);
  m_textures.SetMemoryBudget(3 * 16384);
  EXPECT_TRUE(m_textures.OnEndRender());
  EXPECT_EQ(m_textures.GetRecord(ids[0]), nullptr) << "the 600-second pass frees the record";
  EXPECT_NE(m_textures.GetRecord(ids[1]), nullptr);
  EXPECT_EQ(m_textures.GetUnusedCount(), 2);
  m_textures.SetMemoryBudget(2 * 16384);
  EXPECT_TRUE(m_textures.OnEndRender());
  EXPECT_EQ(m_textures.GetRecord(ids[1]), nullptr) << "the 300-second pass";
  EXPECT_NE(m_textures.GetRecord(ids[2]), nullptr) << "150 seconds is not old enough for it";
  m_textures.SetMemoryBudget(16384);
  EXPECT_TRUE(m_textures.OnEndRender());
  EXPECT_EQ(m_textures.GetRecord(ids[2]), nullptr) << "then every unused record, whatever its age";
  EXPECT_EQ(m_textures.GetUnusedCount(), 0);
  ASSERT_NE(m_textures.GetRecord(inUse), nullptr);
  EXPECT_NE(m_textures.GetRecord(inUse)->platformTexture, nullptr) << "the one in use keeps its texture";
  EXPECT_EQ(m_textures.GetDeviceBytes(), 16384);
}

TEST_F(TextureTest, AStageTheDeviceLacksOrAFailingBindIsLogged) {
  const uint32_t id = m_textures.CreateTexture("grass", 0, true, 1, 0, true);
  ASSERT_NE(id, 0u);
  m_device.m_aiStageAvailable[3] = 0;
  Calls().clear();
  LogLines().clear();
  EXPECT_FALSE(m_textures.UseTexture(3, id));
  EXPECT_EQ(Calls(), Lines{"UseTextureDev 3 0"}) << "the stage is unbound";
  EXPECT_TRUE(LoggedContaining("UseTexture: Texture ID overbound.\n"));
  m_textures.failUse = true;
  LogLines().clear();
  EXPECT_TRUE(m_textures.UseTexture(0, id));
  EXPECT_TRUE(LoggedContaining("UseTexture: UseTextureDev error.\n"));
  m_device.m_aiStageAvailable[3] = 1;
}

TEST_F(TextureTest, APlatformCreationThatFailsNamesItsKindAndSize) {
  m_textures.failCreate = true;
  m_device.m_Ability.bBumpMap = 1;
  struct Case {
    const char* line;
    std::function<uint32_t()> create;
  };
  const Case cases[] = {
      {"CreateTexture error: Dynamic (32,16) Mipmap:1.\n", [&] { return m_textures.CreateDynamicTexture(32, 16, true, 0); }},
      {"CreateTexture error: RenderTarget (64,32) Mipmap:1.\n",
       [&] { return m_textures.CreateRenderTargetTexture(64, 32, false); }},
      {"CreateTexture error: BumpMap (8,4) Mipmap:1.\n", [&] { return m_textures.CreateBumpMap(8, 4, 1); }},
  };
  for (const Case& c : cases) {
    LogLines().clear();
    const uint32_t id = c.create();
    ASSERT_NE(id, 0u) << "the record stays for the next try";
    EXPECT_EQ(m_textures.GetRecord(id)->platformTexture, nullptr);
    EXPECT_TRUE(LoggedContaining(c.line)) << c.line;
  }
  EXPECT_EQ(m_textures.GetDeviceCount(), 0);
}

TEST_F(TextureTest, DeviceLossDropsOnlyUnmanagedPlatformTextures) {
  uint32_t file = m_textures.CreateTexture("grass", 0, true, 1, 0, true);
  uint32_t target = m_textures.CreateRenderTargetTexture(32, 32, false);
  ASSERT_EQ(m_textures.live, 2);
  m_textures.ReleaseUnmanagedDeviceTextures();
  EXPECT_NE(m_textures.GetRecord(file)->platformTexture, nullptr);
  EXPECT_EQ(m_textures.GetRecord(target)->platformTexture, nullptr);
  EXPECT_EQ(m_textures.GetDeviceBytes(), 16384);
  m_textures.ReleaseAllDeviceTextures();
  EXPECT_EQ(m_textures.live, 0);
  EXPECT_EQ(m_textures.GetDeviceBytes(), 0);
  EXPECT_EQ(m_textures.GetDeviceCount(), 0);
}

TEST_F(TextureTest, AbsurdSizesAreRefusedWithALogLine) {
  struct Case {
    int w, h;
  } cases[] = {{0, 16}, {16, -1}, {1 << 20, 4}, {4, 100000}};
  for (const Case& c : cases) {
    LogLines().clear();
    EXPECT_EQ(m_textures.CreateDynamicTexture(c.w, c.h, true, 0), 0u) << c.w << "x" << c.h;
    EXPECT_EQ(m_textures.CreateRenderTargetTexture(c.w, c.h, true), 0u) << c.w << "x" << c.h;
    EXPECT_EQ(LogLines().size(), 2u);
  }
  EXPECT_EQ(m_textures.GetUsedCount(), 0);
  EXPECT_EQ(m_textures.CreateTextureFromMemory("BM", 2, 0, 1, 0), 0u);
  EXPECT_TRUE(LoggedContaining("MemoryTexture Format error."));
  std::string bmp = Bmp24(8, 4);
  uint32_t mem = m_textures.CreateTextureFromMemory(bmp.data(), int32_t(bmp.size()), 0, 1, 0);
  ASSERT_NE(mem, 0u);
  EXPECT_EQ(m_textures.GetTextureSize(mem)[0], 8);
  EXPECT_EQ(m_textures.GetTextureSize(mem)[1], 4);
}

TEST_F(TextureTest, TheDumpFileListsEveryTextureInUseAndReadsBack) {
  m_textures.CreateTexture("grass", 0, false, 3, 0, true);
  m_textures.CreateRenderTargetTexture(32, 16, false);
  m_textures.CreateDynamicTexture(8, 8, false, 0);
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  m_textures.Dump(true);
  std::ifstream f(m_dir + "/DumpTexture.csv");
  ASSERT_TRUE(f.good());
  std::stringstream text;
  text << f.rdbuf();
  std::string path = std::string(m_textures.FindFile("grass"));
  std::string expected = "\"Path\",\"File\",\"Width\",\"Height\",\"Size\",\"MinMap\",\"QualityManage\"\n\"" + path +
                         "\",\"0\",\"0\",\"0\",\"3\",\"Enable\"\n" +
                         "\"RenderTarget\",\"32\",\"16\",\"" + std::to_string(32 * 16 * 4) + "\",\"1\",\"Disable\"\n" +
                         "\"Dynamic\",\"8\",\"8\",\"256\",\"1\",\"Disable\"\n";
  EXPECT_EQ(text.str(), expected);
}

TEST_F(TextureTest, TheConsoleDumpGivesTheTotalsAndOneLinePerTexture) {
  m_device.m_availableTextureMem = 64u << 20;
  m_textures.ComputeMemoryBudget();
  m_textures.CreateTexture("grass", 0, true, 1, 0, true);
  LogLines().clear();
  m_textures.Dump(false);
  ASSERT_EQ(LogLines().size(), 3u);
  EXPECT_EQ(LogLines()[0], "Memory: Used 16384byte(1tex), Unuse 0byte(0tex)\n");
  EXPECT_EQ(LogLines()[1], Fmt("Video : Device %dbyte, Used 16384byte(1tex), Free %dbyte\n", 60 << 20,
                               (60 << 20) - 16384));
}

TEST_F(TextureTest, RenderTargetsNestOnTheStackAndThePopsRestoreInOrder) {
  m_device.m_pTextures = &m_textures;
  uint32_t first = m_textures.CreateRenderTargetTexture(64, 64, false);
  uint32_t second = m_textures.CreateRenderTargetTexture(32, 32, false);
  Calls().clear();
  EXPECT_TRUE(m_device.PushRenderTarget(first, 0xFFFFFFFFu));
  EXPECT_TRUE(m_device.PushRenderTarget(second, 0));
  EXPECT_EQ(m_device.m_iRenderTargetStackSize, 2);
  EXPECT_TRUE(m_device.PopRenderTarget());
  EXPECT_EQ(m_device.m_iRenderTargetStackSize, 1);
  EXPECT_TRUE(m_device.PopRenderTarget());
  EXPECT_EQ(m_device.m_iRenderTargetStackSize, 0);
  EXPECT_EQ(Calls(), (Lines{Fmt("SetRenderTarget %u backbuffer-depth", first), Fmt("SetRenderTarget %u none", second),
                            Fmt("SetRenderTarget %u backbuffer-depth", first), "ResetRenderTarget"}));
}

TEST_F(TextureTest, TheRenderTargetStackRefusesUnknownIdsAndAnEleventhEntry) {
  Calls().clear();
  EXPECT_FALSE(m_device.PushRenderTarget(777, 0));
  EXPECT_EQ(m_device.m_iRenderTargetStackSize, 0);
  EXPECT_TRUE(Calls().empty());
  uint32_t id = m_textures.CreateRenderTargetTexture(16, 16, false);
  for (int i = 0; i < ev_graph::EvgDevice::RENDER_TARGET_STACK; ++i) ASSERT_TRUE(m_device.PushRenderTarget(id, 0));
  LogLines().clear();
  EXPECT_FALSE(m_device.PushRenderTarget(id, 0));
  EXPECT_EQ(m_device.m_iRenderTargetStackSize, ev_graph::EvgDevice::RENDER_TARGET_STACK);
  EXPECT_EQ(LogLines().size(), 1u);
  // A failed platform switch keeps the entry and says so.
  m_device.m_iRenderTargetStackSize = 0;
  m_device.m_setRenderTargetResult = false;
  LogLines().clear();
  EXPECT_TRUE(m_device.PushRenderTarget(id, 0));
  EXPECT_EQ(m_device.m_iRenderTargetStackSize, 1);
  EXPECT_TRUE(LoggedContaining("SetRenderTarget错误"));
  m_device.m_iRenderTargetStackSize = 0;
  // Popping an empty stack stays at 0 and goes back to the back buffer.
  Calls().clear();
  m_device.PopRenderTarget();
  EXPECT_EQ(m_device.m_iRenderTargetStackSize, 0);
  EXPECT_EQ(Calls(), Lines{"ResetRenderTarget"});
}

TEST_F(TextureTest, UpdatingADynamicTextureOnlyWorksForDynamicTextures) {
  uint32_t file = m_textures.CreateTexture("grass", 0, true, 1, 0, true);
  uint32_t dyn = m_textures.CreateDynamicTexture(2, 2, false, 0);
  const uint32_t px[4] = {1, 2, 3, 4};
  EXPECT_FALSE(m_textures.UpdateTextureDynamic(file, px));
  EXPECT_TRUE(m_textures.UpdateTextureDynamic(dyn, px));
  EXPECT_FALSE(m_textures.UpdateTextureDynamic(dyn, nullptr));
}

TEST(DeviceBlur, AThreeByThreeImageChangesOnlyItsCentreAndEachChannelAveragesAlone) {
  uint32_t px[9] = {0xFF000000u, 0xFF090000u, 0xFF000900u, 0xFF000009u, 0x00000000u,
                    0xFF121212u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  uint32_t before[9];
  std::copy(px, px + 9, before);
  ev_graph::EvgDevice::Blur32(px, 3, 3, 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
  for (int i = 0; i < 9; ++i) {
    if (i != 4) {
      EXPECT_EQ(px[i], before[i]) << i;
    }
  }
  // Alpha: eight of 0xFF and one 0 -> 8 * 0xFF / 9 = 0xE2; red (9 + 0x12) / 9 = 3, green and blue the same.
  EXPECT_EQ(px[4], 0xE2030303u);
}

TEST(DeviceBlur, OpaqueWhiteStaysOpaqueWhiteAndOddSizesStayInside) {
  std::vector<uint32_t> px(5 * 3, 0xFFFFFFFFu);
  ev_graph::EvgDevice::Blur32(px.data(), 5, 3, 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
  for (uint32_t p : px) EXPECT_EQ(p, 0xFFFFFFFFu);
  std::vector<uint16_t> w16(4 * 6, 0xFFFF);
  ev_graph::EvgDevice::Blur16(w16.data(), 4, 6, 0, 0xF800, 0x07E0, 0x001F);
  // A zero mask yields 0: nothing above the three colour fields survives, which is all of 0xFFFF here.
  for (size_t i = 0; i < w16.size(); ++i) EXPECT_EQ(w16[i], 0xFFFF) << i;
}

// Bump maps: refused without the capability, luminance falls back to the
// plain kind without its capability, and the texels follow the diagonal wave.
TEST_F(TextureTest, BumpMapsNeedTheCapabilityAndAreFilledWithTheDiagonalWave) {
  m_device.m_Ability.bBumpMap = 0;
  EXPECT_EQ(m_textures.CreateBumpMap(8, 8, 1), 0u);
  EXPECT_TRUE(LoggedContaining("错误: Device不支持BumpMap, 无法创建BumpMap.\n"));
  EXPECT_EQ(m_textures.GetUsedCount(), 0);

  const float pi = 3.14159265358979f;
  const int32_t W = 8, H = 4;
  const struct {
    int32_t kind;
    uint8_t luminance;
    int format;
    bool fallback;
  } cases[] = {{1, 0, 4, false}, {2, 1, 5, false}, {2, 0, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.luminance);
    LogLines().clear();
    m_device.m_Ability.bBumpMap = 1;
    m_device.m_Ability.bLuminanceBumpMap = c.luminance;
    const uint32_t id = m_textures.CreateBumpMap(W, H, c.kind);
    ASSERT_NE(id, 0u);
    EvgTextureRecord* r = m_textures.GetRecord(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->format, c.format);
    EXPECT_EQ(r->mipLevels, 1);
    EXPECT_EQ(r->qualityManaged, 0);
    EXPECT_EQ(r->kind, -4);
    EXPECT_NE(r->platformTexture, nullptr);
    EXPECT_EQ(LoggedContaining("自动转成使用BumpMap"), c.fallback);
    // The lock's pixels are rows of W 32-bit words; the texels are 2 bytes each.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_textures.pixels.data());
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const float t = ((float(y) / float(H) - 0.5f) + (float(x) / float(W) - 0.5f)) * 4.0f * pi;
        const uint8_t* texel = bytes + y * 4 * W + 2 * x;
        if (c.format == 4) {
          EXPECT_EQ(int8_t(texel[0]), int8_t(std::cos(t) * 64.0f)) << x << "," << y;
          EXPECT_EQ(int8_t(texel[1]), int8_t(std::sin(t) * 64.0f)) << x << "," << y;
        } else {
          const int32_t u = int32_t(std::cos(t) * 16.0f), v = int32_t(std::sin(t) * 16.0f);
          const uint16_t want = uint16_t((u & 31) | (v & 31) << 5 | ((u + v + 32) & 63) << 10);
          EXPECT_EQ(uint16_t(texel[0] | texel[1] << 8), want) << x << "," << y;
        }
      }
    EXPECT_TRUE(m_textures.ReleaseTexture(id));
  }
}
