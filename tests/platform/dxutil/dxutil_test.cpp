// The sample utilities: the application timer on a clock the test drives, and
// the device cursor made from a window cursor's picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "evplat/d3d8/d3d8_record.h"
#include "evplat/dxutil/dxutil.h"

namespace {

double g_now = 0;
double TestClock() { return g_now; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 100.0;
    EvDxUtilSetClock(TestClock);
  }
  void TearDown() override { EvDxUtilSetClock(nullptr); }
};

TEST_F(TimerTest, ApplicationTimeRunsFromTheResetAndStandsWhileStopped) {
  struct Step {
    double advance;  // clock seconds passing before the command
    TIMER_COMMAND command;
    float result;
  } steps[] = {
      {0.0, TIMER_RESET, 0.0f},
      {1.5, TIMER_GETAPPTIME, 1.5f},
      {0.0, TIMER_GETABSOLUTETIME, 101.5f},
      {0.5, TIMER_STOP, 0.0f},
      {3.0, TIMER_GETAPPTIME, 2.0f},   // stopped at 2.0
      {0.0, TIMER_ADVANCE, 0.0f},      // a single step of 0.1 s
      {0.0, TIMER_GETAPPTIME, 2.1f},
      {1.0, TIMER_START, 0.0f},        // the stop's 4 s do not count, the step does
      {0.25, TIMER_GETAPPTIME, 2.35f},
  };
  for (const Step& s : steps) {
    g_now += s.advance;
    EXPECT_NEAR(DXUtil_Timer(s.command), s.result, 1e-4) << "command " << s.command << " at " << g_now;
  }
}

TEST_F(TimerTest, ElapsedTimeIsTheTimeSinceTheLastAsk) {
  DXUtil_Timer(TIMER_RESET);
  g_now += 0.25;
  EXPECT_NEAR(DXUtil_Timer(TIMER_GETELAPSEDTIME), 0.25f, 1e-5);
  EXPECT_NEAR(DXUtil_Timer(TIMER_GETELAPSEDTIME), 0.0f, 1e-6);  // twice without time passing
  g_now += 0.5;
  DXUtil_Timer(TIMER_STOP);
  g_now += 2.0;
  EXPECT_NEAR(DXUtil_Timer(TIMER_GETELAPSEDTIME), 0.0f, 1e-6);  // nothing passes while stopped
  DXUtil_Timer(TIMER_START);
  g_now += 0.125;
  EXPECT_NEAR(DXUtil_Timer(TIMER_GETELAPSEDTIME), 0.125f, 1e-5);
}

TEST(TimerClockTest, ThePerformanceCounterMovesForward) {
  EvDxUtilSetClock(nullptr);
  float a = DXUtil_Timer(TIMER_GETABSOLUTETIME);
  float b = DXUtil_Timer(TIMER_GETABSOLUTETIME);
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0.0f);
}

// ---- cursor ----------------------------------------------------------------

HCURSOR const kArrow = reinterpret_cast<HCURSOR>(0x10);

bool TestCursors(HCURSOR c, EvDxCursorImage* image) {
  if (c != kArrow) return false;
  image->width = 2;
  image->height = 3;
  image->hotX = 1;
  image->hotY = 2;
  for (DWORD& p : image->pixels) p = 0xFF00FF00;
  return true;
}

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("EVPLAT_D3D8", "record", 1);
    EvD3D8RecordReset();
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 32;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_dev),
              D3D_OK);
    EvD3D8RecordClearCalls();
  }
  void TearDown() override {
    EvDxUtilSetCursorSource(nullptr);
    if (m_dev) m_dev->Release();
    if (m_d3d) m_d3d->Release();
  }
  IDirect3D8* m_d3d = nullptr;
  IDirect3DDevice8* m_dev = nullptr;
};

TEST_F(CursorTest, TheCursorsPictureAndHotSpotGoToTheDevice) {
  EvDxUtilSetCursorSource(TestCursors);
  ASSERT_EQ(D3DUtil_SetDeviceCursor(m_dev, kArrow, FALSE), D3D_OK);
  std::string calls = EvD3D8RecordCallText();
  EXPECT_NE(calls.find("CreateImageSurface(32, 32, 21"), std::string::npos) << calls;
  EXPECT_NE(calls.find("SetCursorProperties(1, 2, surf#"), std::string::npos) << calls;
}

std::string g_lastLog;
void KeepLog(EvD3D8LogLevel, const char* text) { g_lastLog = text; }

TEST_F(CursorTest, AnUnknownCursorOrNoSourceFailsWithoutTouchingTheDevice) {
  EvD3D8SetLogHook(KeepLog);
  EXPECT_EQ(D3DUtil_SetDeviceCursor(m_dev, kArrow, FALSE), E_FAIL);  // no source yet
  EXPECT_EQ(g_lastLog, "D3DUtil_SetDeviceCursor failed: the cursor's picture cannot be had");
  EvD3D8SetLogHook(nullptr);
  EvDxUtilSetCursorSource(TestCursors);
  EXPECT_EQ(D3DUtil_SetDeviceCursor(m_dev, reinterpret_cast<HCURSOR>(0x20), TRUE), E_FAIL);
  EXPECT_EQ(D3DUtil_SetDeviceCursor(nullptr, kArrow, TRUE), E_FAIL);
  EXPECT_EQ(EvD3D8RecordCallCount(), 0u);
}

}  // namespace
