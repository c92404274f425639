// The Direct3D 8 application framework's enumeration and error texts, on the
// record back end's adapters.
#include <evplat/d3d8/d3d8_record.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "graph/dx8/d3dapp.h"

using namespace ev_graph_dx8;

namespace {

// Keeps every behaviour it is asked about; refuses all when told to.
class ProbeApp : public CD3DApplication {
 public:
  std::vector<DWORD> asked;
  bool refuseAll = false;
  HRESULT ConfirmBehavior(D3DCAPS8*, DWORD behavior, D3DFORMAT) override {
    asked.push_back(behavior);
    return refuseAll ? E_FAIL : S_OK;
  }
  bool OnErrorMessage(const char* text, int kind) override {
    messages.push_back(std::to_string(kind) + ":" + text);
    return true;
  }
  std::vector<std::string> messages;
};

class EnumerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("EVPLAT_D3D8", "record", 1);
    EvD3D8RecordReset();
  }
  HRESULT Enumerate() {
    app.m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    EXPECT_NE(app.m_pD3D, nullptr);
    return app.EnumerateDevices();
  }
  void TearDown() override {
    if (app.m_pD3D) app.m_pD3D->Release();
    app.m_pD3D = nullptr;
  }
  ProbeApp app;
};

TEST_F(EnumerationTest, SixteenBitSixFortyByFourEightyIsTheStartingMode) {
  const D3DDISPLAYMODE modes[] = {{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5},
                                  {800, 600, 60, D3DFMT_X8R8G8B8}};
  EvD3D8RecordSetModes(0, modes, 3);
  ASSERT_EQ(Enumerate(), S_OK);
  const D3DModeInfo& m = app.CurrentMode();
  EXPECT_EQ(m.Width, 640u);
  EXPECT_EQ(m.Height, 480u);
  EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
  EXPECT_TRUE(app.m_bWindowed);
  EXPECT_STREQ(app.CurrentDeviceInfo().strDesc, "HAL");
}

// Higher format value first, then width, then height, both ascending; the
// sizes differ in width only and in height only, so no key can stand in for
// another.
TEST_F(EnumerationTest, TheDeviceModesAreSortedByFormatThenWidthThenHeight) {
  const D3DDISPLAYMODE modes[] = {
      {1024, 600, 60, D3DFMT_X8R8G8B8}, {800, 768, 60, D3DFMT_R5G6B5},   {640, 480, 60, D3DFMT_X8R8G8B8},
      {800, 600, 60, D3DFMT_R5G6B5},    {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 600, 60, D3DFMT_R5G6B5},
      {640, 480, 60, D3DFMT_R5G6B5},    {800, 768, 60, D3DFMT_X8R8G8B8},
  };
  EvD3D8RecordSetModes(0, modes, 8);
  ASSERT_EQ(Enumerate(), S_OK);
  ASSERT_GT(D3DFMT_R5G6B5, D3DFMT_X8R8G8B8);
  const D3DDISPLAYMODE expected[] = {
      {640, 480, 0, D3DFMT_R5G6B5},    {800, 600, 0, D3DFMT_R5G6B5},    {800, 768, 0, D3DFMT_R5G6B5},
      {1024, 600, 0, D3DFMT_R5G6B5},   {640, 480, 0, D3DFMT_X8R8G8B8}, {800, 600, 0, D3DFMT_X8R8G8B8},
      {800, 768, 0, D3DFMT_X8R8G8B8}, {1024, 600, 0, D3DFMT_X8R8G8B8},
  };
  const D3DDeviceInfo& d = app.CurrentDeviceInfo();
  ASSERT_EQ(d.dwNumModes, 8u);
  for (DWORD i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.modes[i].Width, expected[i].Width);
    EXPECT_EQ(d.modes[i].Height, expected[i].Height);
    EXPECT_EQ(d.modes[i].Format, expected[i].Format);
  }
}

TEST_F(EnumerationTest, ModesBelowSixFortyByFourEightyNeverAppear) {
  const D3DDISPLAYMODE modes[] = {{320, 240, 60, D3DFMT_X8R8G8B8}, {640, 400, 60, D3DFMT_X8R8G8B8},
                                  {640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 85, D3DFMT_X8R8G8B8}};
  EvD3D8RecordSetModes(0, modes, 4);
  ASSERT_EQ(Enumerate(), S_OK);
  const D3DDeviceInfo& d = app.CurrentDeviceInfo();
  ASSERT_EQ(d.dwNumModes, 1u);  // refresh rates are not told apart
  EXPECT_EQ(d.modes[0].Width, 640u);
  EXPECT_EQ(d.modes[0].Height, 480u);
}

TEST_F(EnumerationTest, WithoutHardwareLightingOnlySoftwareProcessingIsTried) {
  for (D3DDEVTYPE t : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
    D3DCAPS8 caps;
    EvD3D8RecordGetCaps(t, &caps);
    caps.DevCaps &= ~(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    EvD3D8RecordSetCaps(t, &caps);
  }
  ASSERT_EQ(Enumerate(), S_OK);
  ASSERT_FALSE(app.asked.empty());
  for (DWORD b : app.asked) EXPECT_EQ(b, DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
  EXPECT_EQ(app.CurrentMode().dwBehavior, DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
}

TEST_F(EnumerationTest, HardwareLightingTriesPureThenHardwareThenMixedThenSoftware) {
  app.refuseAll = true;
  EXPECT_EQ(Enumerate(), D3DAPPERR_NOCOMPATIBLEDEVICES);
  ASSERT_GE(app.asked.size(), 4u);
  EXPECT_EQ(app.asked[0], DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
  EXPECT_EQ(app.asked[1], DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
  EXPECT_EQ(app.asked[2], DWORD(D3DCREATE_MIXED_VERTEXPROCESSING));
  EXPECT_EQ(app.asked[3], DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
  EXPECT_EQ(app.m_dwNumAdapters, 0u);  // nothing usable
}

TEST_F(EnumerationTest, AMissingHardwareDeviceIsReportedByItsCode) {
  EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE);
  EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, D3DFMT_R5G6B5, FALSE);
  EXPECT_EQ(Enumerate(), D3DAPPERR_NOHARDWAREDEVICE);
}

struct TextCase {
  HRESULT code;
  int kind;
  const char* starts;
  const char* ends;
};

TEST_F(EnumerationTest, ErrorTextsFollowTheirCodesAndKinds) {
  const TextCase cases[] = {
      {D3DAPPERR_NOCOMPATIBLEDEVICES, 1, "Could not find any compatible Direct3D\ndevices.", "devices."},
      {E_OUTOFMEMORY, 0, "Not enough memory.", "memory."},
      {D3DERR_OUTOFVIDEOMEMORY, 0, "Not enough video memory.", "memory."},
      {E_FAIL, 0, "Generic application error.", "information."},
      {D3DAPPERR_NOHALTHISMODE, 2, "This sample requires functionality that is", "runs very slowly."},
  };
  for (const TextCase& c : cases) {
    app.messages.clear();
    EXPECT_EQ(app.ReportFrameworkError(c.code, c.kind), c.code);
    ASSERT_EQ(app.messages.size(), 1u);
    const std::string prefix = std::to_string(c.kind) + ":";
    std::string text = app.messages[0].substr(prefix.size());
    EXPECT_EQ(app.messages[0].rfind(prefix, 0), 0u);
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - std::string(c.ends).size()), c.ends) << text;
    // The kept copy holds at most 255 characters of it.
    EXPECT_EQ(std::string(D3DAppLastError()), text.substr(0, 255));
  }
}

TEST_F(EnumerationTest, AFullScreenModeIsFoundByItsColourDepth) {
  ASSERT_EQ(Enumerate(), S_OK);
  EXPECT_TRUE(app.FindFullscreenMode(800, 600, 32));
  EXPECT_EQ(app.CurrentMode().Format, D3DFMT_X8R8G8B8);
  EXPECT_TRUE(app.FindFullscreenMode(800, 600, 16));
  EXPECT_EQ(app.CurrentMode().Format, D3DFMT_R5G6B5);
  EXPECT_FALSE(app.FindFullscreenMode(801, 600, 16));
}

}  // namespace
