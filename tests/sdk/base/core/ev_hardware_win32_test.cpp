#include "base/core/ev_hardware_win32.h"

#include <evplat/win32/kernel.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_engine.h"
#include "base/core/ev_performance.h"
#include "base/data/ev_ini.h"
#include "sdk/base/base_test_support.h"

using ev_base::EvSystemInfoImplWin32;

namespace {

TEST(ProcessorInfoTest, TheClockRunsAndItsRateFollowsTheProcessorSpeed) {
  EvProcessorInfo info;
  memset(&info, 0, sizeof info);
  EvReadProcessorInfo(&info);
  EXPECT_EQ(info.m_bUnused1, 0);
  EXPECT_EQ(info.m_bUnused2, 0);
  EXPECT_EQ(info.m_bUnused3, 0);
  for (int32_t flag : {info.m_bMMX, info.m_b3DNow, info.m_bSSE, info.m_bSSE2}) EXPECT_TRUE(flag == 0 || flag == 1);
  EXPECT_GE(info.m_iMHz, 0);
#if defined(__x86_64__)
  EXPECT_EQ(info.m_bSSE2, 1) << "every x86-64 processor has it";
#endif
  ASSERT_GT(EvSecondsPerTick, 0.0);
  if (EvIsTimeStampCounterUsable()) {
    ASSERT_GT(info.m_iMHz, 0);
    EXPECT_DOUBLE_EQ(EvSecondsPerTick, 1.0 / (static_cast<double>(info.m_iMHz) * 1e6));
  } else {
    EXPECT_DOUBLE_EQ(EvSecondsPerTick, 1e-9) << "the system counter counts nanoseconds";
  }
  uint64_t a = EvGetHighResTicks();
  EvSleep(20);
  uint64_t b = EvGetHighResTicks();
  ASSERT_GT(b, a);
  // Twenty milliseconds of sleep, measured loosely (a busy machine sleeps longer).
  double seconds = static_cast<double>(b - a) * EvSecondsPerTick;
  EXPECT_GT(seconds, 0.005);
  EXPECT_LT(seconds, 5.0);
  EXPECT_GE(EvGetHighResCounter(), static_cast<double>(b));
}

uint64_t g_fake = 0;
uint64_t FakeSource() { return g_fake; }

TEST(ProcessorInfoTest, ATickSourceReplacesTheCounterUntilReset) {
  g_fake = 123456789;
  EvSetHighResTickSource(FakeSource);
  EXPECT_EQ(EvGetHighResTicks(), 123456789u);
  EXPECT_EQ(EvGetHighResCounter(), 123456789.0);
  EvSetHighResTickSource(nullptr);
  EXPECT_NE(EvGetHighResTicks(), 123456789u);
}

// A machine of our own whose counter runs at 2,400 MHz against its monotonic
// clock (which moves 0.25 ms at each read) while its processor list reports
// the scaled clock of the moment, 800 MHz.
uint64_t g_machineNs = 0;
ULONGLONG MachineNs() { return g_machineNs += 250000; }
ULONGLONG MachineCounter() { return 99 + g_machineNs * 12 / 5; }
uint64_t MachineTicks() { return MachineCounter(); }
void MachinePause() {}

TEST(ProcessorInfoTest, CounterTicksConvertAtTheCountersOwnRateNotTheScaledClock) {
  char dir[] = "/tmp/ev_cpu_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string cpuinfo = std::string(dir) + "/cpuinfo";
  FILE* f = fopen(cpuinfo.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("processor\t: 0\nvendor_id\t: FakeVendor\ncpu MHz\t\t: 800.000\n\n", f);
  fclose(f);
  g_machineNs = 1000000000ull;
  EVPLAT_PROCESSOR_SOURCES sources = {MachineCounter, MachineNs, MachinePause, cpuinfo.c_str(), nullptr};
  EvPlatSetProcessorSources(&sources);
  EvProcessorInfo info;
  memset(&info, 0, sizeof info);
  EvReadProcessorInfo(&info);
  const bool tsc = EvIsTimeStampCounterUsable();
  if (tsc) {
    EXPECT_EQ(info.m_iMHz, 2400);
    // One 16 ms frame of counter ticks, timed by a performance counter.
    EvSetHighResTickSource(MachineTicks);
    EvPerfNode* node = EvPerfGetAloneNode("counter rate frame", nullptr);
    const double before = node->GetTotalSeconds();
    node->Call();
    g_machineNs += 16000000;
    node->Return();
    EXPECT_NEAR(node->GetTotalSeconds() - before, 0.016, 0.016 * 1e-3);
    EvSetHighResTickSource(nullptr);
  }
  EvPlatSetProcessorSources(nullptr);
  memset(&info, 0, sizeof info);
  EvReadProcessorInfo(&info);
  remove(cpuinfo.c_str());
  rmdir(dir);
  if (!tsc) GTEST_SKIP() << "no time-stamp counter";
}

class BaseProcessorTest : public evtest::StartedBaseTest {
 protected:
  BaseProcessorTest() : StartedBaseTest("+[base.engine]\n[base]\nName=hwtest\n") {}
};

TEST_F(BaseProcessorTest, StartUpFillsTheProcessorRecord) {
  EvProcessorInfo fresh;
  memset(&fresh, 0, sizeof fresh);
  EvReadProcessorInfo(&fresh);
  EXPECT_EQ(memcmp(&EvGetBase()->GetProcessorInfo(), &fresh, sizeof fresh), 0);
}

// ---- the machine-facts collector ---------------------------------------------------

TEST(SystemInfoTest, FactsStartUnknownAndCollectFromTheMachine) {
  EvSystemInfoImplWin32 info;
  EXPECT_STREQ(info.GetOsName(), "Unknown");
  EXPECT_STREQ(info.GetCpuName(), "Unknown");
  EXPECT_STREQ(info.GetDisplayDescription(), "Unknown");
  EXPECT_EQ(info.GetCpuMHz(), 0);
  EXPECT_EQ(info.GetDriveCount(), 0);
  ASSERT_TRUE(info.Collect());
  EXPECT_EQ(std::string(info.GetOsName()).rfind("Linux ", 0), 0u) << info.GetOsName();
  EXPECT_LT(strlen(info.GetOsName()), 64u);
  EXPECT_STREQ(info.GetLanguage(), "Chinese (PRC)");
  EXPECT_GT(info.GetPhysicalTotal(), 0u);
  EXPECT_LE(info.GetPhysicalAvail(), info.GetPhysicalTotal());
  EXPECT_LE(info.GetMemoryLoad(), 100u);
  EXPECT_STRNE(info.GetUserName(), "");
  EXPECT_STRNE(info.GetComputerName(), "Unknown");
  // Nothing reports the display yet, and there is no browser.
  EXPECT_STREQ(info.GetDisplayDescription(), "Unknown");
  EXPECT_STREQ(info.GetDisplayMode(), "Unknown");
  EXPECT_EQ(info.GetVideoTotal(), 0u);
  EXPECT_EQ(info.GetBrowserVersion()[0], 0u);
  EXPECT_GE(info.GetDriveCount(), 1) << "the root file system at least";
  EXPECT_LE(info.GetDriveCount(), EvSystemInfoImplWin32::MAX_DRIVES);

  ev_base::EvSystemSummary summary;
  info.GetSummary(&summary);
  EXPECT_EQ(summary.m_osName, info.GetOsName());
  EXPECT_EQ(summary.m_physicalTotalMB, static_cast<int>(info.GetPhysicalTotal() / 1048576));
  if (info.GetAdapterCount() == 0) {
    EXPECT_EQ(summary.m_macAddress, nullptr);
    EXPECT_EQ(summary.m_ipAddress, nullptr);
  } else {
    EXPECT_NE(summary.m_macAddress, nullptr);
    EXPECT_NE(info.GetAdapterName(0), nullptr);
    EXPECT_GE(info.GetAdapterIndex(0), 1);
  }
  EXPECT_EQ(info.GetAdapterName(info.GetAdapterCount()), nullptr);
  EXPECT_EQ(info.GetAdapterIndex(info.GetAdapterCount()), -1);
  uint32_t speed = 0;
  EXPECT_FALSE(info.GetAdapterSpeed(info.GetAdapterCount(), &speed));
}

struct VersionCase {
  const char* text;
  bool stored;
  uint32_t parts[4];
};

class BrowserVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(BrowserVersionTest, OnlyFourPartsAreStored) {
  const VersionCase& c = GetParam();
  uint32_t out[4] = {0, 0, 0, 0};
  EXPECT_EQ(EvSystemInfoImplWin32::ParseBrowserVersion(c.text, out), c.stored) << c.text;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.stored ? c.parts[i] : 0u) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, BrowserVersionTest,
                         ::testing::Values(VersionCase{"8.00.6001.18702", true, {8, 0, 6001, 18702}},
                                           VersionCase{"6.0.2900", false, {}},
                                           VersionCase{"1.2.3.4.5", false, {}},
                                           VersionCase{"", false, {}}));

// A machine with 21 roots: "A:\" to "U:\", fixed ones of 2 GB with 1.5 GB free.
uint32_t TwentyOneRoots(uint32_t size, char* buffer) {
  std::string all;
  for (int i = 0; i < 21; ++i) {
    all += static_cast<char>('A' + i);
    all += ":\\";
    all += '\0';
  }
  if (size < all.size() + 1) return static_cast<uint32_t>(all.size() + 1);
  memcpy(buffer, all.data(), all.size());
  buffer[all.size()] = 0;
  return static_cast<uint32_t>(all.size());
}
unsigned EvenRootsFixed(const char* root) { return (root[0] - 'A') % 2 == 0 ? 3u : 5u; }
bool TwoGigabytes(const char*, uint64_t* freeToUser, uint64_t* total) {
  *freeToUser = 1536ull << 20;
  *total = 2048ull << 20;
  return true;
}

class DriveSourceTest : public ::testing::Test {
 protected:
  void TearDown() override { EvSystemInfoImplWin32::SetDriveSource(nullptr); }
};

TEST_F(DriveSourceTest, AtMostTwentyDrivesAndSizesOnlyForFixedOnes) {
  static const ev_base::EvDriveSource source = {TwentyOneRoots, EvenRootsFixed, TwoGigabytes};
  EvSystemInfoImplWin32::SetDriveSource(&source);
  EvSystemInfoImplWin32 info;
  info.Collect();
  ASSERT_EQ(info.GetDriveCount(), 20);
  EXPECT_STREQ(info.GetDriveName(0), "A:\\");
  EXPECT_STREQ(info.GetDriveName(19), "T:\\");
  EXPECT_EQ(info.GetDriveType(0), 3);
  EXPECT_EQ(info.GetDriveTotalMB(0), 2048);
  EXPECT_EQ(info.GetDriveFreeMB(0), 1536);
  EXPECT_EQ(info.GetDriveType(1), 5);
  EXPECT_EQ(info.GetDriveTotalMB(1), 0);
  EXPECT_EQ(info.GetDriveFreeMB(1), 0);
  std::string text = evtest::Thrown([&] { info.GetDriveName(20); });
  EXPECT_NE(text.find("Assert: index<m_iDrivesCount"), std::string::npos) << text;
  EXPECT_NE(evtest::Thrown([&] { info.GetDriveFreeMB(-1); }).find("index<m_iDrivesCount"), std::string::npos);

  ev_base::EvSystemInfoRecord record;
  info.FillRecord(&record);
  EXPECT_EQ(record.nDriveCount, 20);
  EXPECT_STREQ(record.m_drives[2].m_szName, "C:\\");
  EXPECT_EQ(record.m_drives[2].m_iTotalMB, 2048);
  EXPECT_STREQ(record.m_szLanguage, "Chinese (PRC)");
}

bool FakeDisplay(ev_base::EvDisplayFacts* facts) {
  strcpy(facts->m_szDescription, "Test Adapter");
  strcpy(facts->m_szDriver, "test.drv");
  facts->m_iWidth = 1024;
  facts->m_iHeight = 768;
  facts->m_iRefreshRate = 60;
  facts->m_iFormat = 22;
  facts->m_uVideoTotal = 64u << 20;
  facts->m_uVideoFree = 48u << 20;
  facts->m_bHasAdapter = true;
  facts->m_bHasVideoMemory = true;
  return true;
}

TEST(SystemInfoDisplayTest, TheGraphicsSeamFillsTheDisplayFacts) {
  EvSystemInfoImplWin32::SetDisplayFactsSource(FakeDisplay);
  EvSystemInfoImplWin32 info;
  info.Collect();
  EvSystemInfoImplWin32::SetDisplayFactsSource(nullptr);
  EXPECT_STREQ(info.GetDisplayDescription(), "Test Adapter");
  EXPECT_STREQ(info.GetDisplayDriver(), "test.drv");
  EXPECT_STREQ(info.GetDisplayMode(), "[1024*768][60][22]");
  ev_base::EvSystemSummary summary;
  info.GetSummary(&summary);
  EXPECT_EQ(summary.m_videoTotalMB, 64);
  EXPECT_EQ(summary.m_videoFreeMB, 48);
}

}  // namespace

// ---- the clock in the base's own measurements -------------------------------------

namespace {

uint64_t g_engineClock = 0;
uint64_t EngineClock() { return g_engineClock; }

// Each tick takes 25 ticks of the high-resolution clock.
class HwClockEngine : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(HwClockEngine)
 public:
  HwClockEngine() { strcpy(m_szName, "hwclock"); }
  bool Init(ev_base::EvIni&) override { return true; }
  bool WantsTick() override { return true; }
  void Tick(int) override { g_engineClock += 25; }
  void Shutdown() override {}
};
EV_OBJECT_IMPLEMENT(HwClockEngine, ev_base::EvEngine, 0, nullptr)

class BaseClockTest : public evtest::StartedBaseTest {
 protected:
  BaseClockTest() : StartedBaseTest("+[base.engine]\nclock = local,HwClockEngine\n[base]\nName=hwtest\n") {}
  void TearDown() override {
    EvSetHighResTickSource(nullptr);
    StartedBaseTest::TearDown();
  }
};

TEST_F(BaseClockTest, TheEngineTickProfileMeasuresWithTheHighResolutionClock) {
  g_engineClock = 1000;
  EvSetHighResTickSource(EngineClock);
  ev_base::EvEngine* engine = EvGetBase()->FindEngine("hwclock");
  ASSERT_NE(engine, nullptr);
  EvGetBase()->TickEngines();
  EvGetBase()->TickEngines();
  const ev_base::EvEngineTickProfile& profile = engine->GetTickProfile();
  EXPECT_EQ(profile.m_callsThisFrame, 1u);
  EXPECT_EQ(profile.m_timeThisFrame, 25u);
  EXPECT_EQ(profile.m_timeTotal, 25u);
}

}  // namespace
