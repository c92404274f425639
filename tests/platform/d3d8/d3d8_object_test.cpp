// The Direct3D object on the record back end: adapters, modes, checks, caps
// and device creation.
#include "d3d8_test_util.h"

using namespace d3d8test;

namespace {

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("EVPLAT_D3D8", "record", 1);
    EvD3D8RecordReset();
    LogLines().clear();
    EvD3D8SetLogHook(CaptureLog);
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
  }
  void TearDown() override {
    if (m_d3d) {
      EXPECT_EQ(m_d3d->Release(), 0u);
    }
    EvD3D8SetLogHook(nullptr);
  }
  IDirect3D8* m_d3d = nullptr;
};

TEST(Direct3DCreate8Test, AnOtherSdkVersionGivesNullAndALogLine) {
  LogLines().clear();
  EvD3D8SetLogHook(CaptureLog);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION - 1), nullptr);
  EXPECT_TRUE(Logged("SDK version 219"));
  setenv("EVPLAT_D3D8", "vulkan", 1);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
  EXPECT_TRUE(Logged("EVPLAT_D3D8 names no back end: vulkan"));
  EvD3D8SetLogHook(nullptr);
}

TEST_F(ObjectTest, AdaptersModesAndIdentifierComeFromTheConfiguration) {
  const D3DDISPLAYMODE modes[] = {{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5},
                                  {320, 240, 60, D3DFMT_R5G6B5}};
  EvD3D8RecordSetModes(0, modes, 3);
  EvD3D8RecordSetAdapterDescription(0, "Test card");
  EXPECT_EQ(m_d3d->GetAdapterCount(), 1u);
  ASSERT_EQ(m_d3d->GetAdapterModeCount(0), 3u);
  D3DDISPLAYMODE m{};
  for (UINT i = 0; i < 3; ++i) {
    ASSERT_EQ(m_d3d->EnumAdapterModes(0, i, &m), D3D_OK);
    EXPECT_EQ(m.Width, modes[i].Width);
    EXPECT_EQ(m.Format, modes[i].Format);
  }
  EXPECT_EQ(m_d3d->EnumAdapterModes(0, 3, &m), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_d3d->GetAdapterModeCount(1), 0u);
  D3DADAPTER_IDENTIFIER8 id{};
  ASSERT_EQ(m_d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_STREQ(id.Description, "Test card");
  EXPECT_EQ(m_d3d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &m), D3D_OK);
  EXPECT_EQ(m.Width, 1024u);
  EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
}

TEST_F(ObjectTest, FormatChecksFollowTheSupportTable) {
  struct Case {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
  } cases[] = {
      {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
        << "format " << c.format << " usage " << c.usage;
  EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, D3DFMT_DXT5, FALSE);
  EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK);
  EXPECT_EQ(m_d3d->CheckDeviceFormat(7, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5),
            D3DERR_INVALIDCALL);
}

TEST_F(ObjectTest, DeviceTypeChecksWantTheDesktopFormatInAWindow) {
  EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
  EvD3D8RecordSetDeviceAvailable(D3DDEVTYPE_REF, FALSE);
  EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
  EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK);
  EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_2_SAMPLES),
            D3DERR_NOTAVAILABLE);
}

TEST_F(ObjectTest, CapsAreTheConfiguredOnesAndReachTheDevice) {
  D3DCAPS8 caps{};
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.MaxTextureWidth = caps.MaxTextureHeight = 128;
  caps.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
  caps.Caps2 &= ~D3DCAPS2_DYNAMICTEXTURES;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  D3DCAPS8 got{};
  ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &got), D3D_OK);
  EXPECT_EQ(got.MaxTextureWidth, 128u);
  EXPECT_TRUE(got.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
  D3DPRESENT_PARAMETERS pp = Windowed(32, 32);
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  ASSERT_EQ(dev->GetDeviceCaps(&got), D3D_OK);
  EXPECT_EQ(got.MaxTextureWidth, 128u);
  EXPECT_FALSE(got.Caps2 & D3DCAPS2_DYNAMICTEXTURES);
  // A texture over the limit is refused.
  IDirect3DTexture8* tex = nullptr;
  EXPECT_EQ(dev->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex, nullptr);
  EXPECT_EQ(dev->Release(), 0u);
}

TEST_F(ObjectTest, CreateDeviceRefusesBadParametersWithALogLine) {
  struct Case {
    const char* what;
    D3DPRESENT_PARAMETERS pp;
    DWORD behaviour;
    HRESULT expected;
  };
  D3DPRESENT_PARAMETERS ok = Windowed(32, 32);
  D3DPRESENT_PARAMETERS noDepthFormat = ok;
  noDepthFormat.AutoDepthStencilFormat = D3DFMT_A8R8G8B8;
  D3DPRESENT_PARAMETERS huge = ok;
  huge.BackBufferWidth = 100000;
  D3DPRESENT_PARAMETERS multisample = ok;
  multisample.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
  D3DPRESENT_PARAMETERS fullUnknownMode = ok;
  fullUnknownMode.Windowed = FALSE;
  fullUnknownMode.BackBufferWidth = 123;
  D3DPRESENT_PARAMETERS fullListed = ok;
  fullListed.Windowed = FALSE;
  fullListed.BackBufferWidth = 800;
  fullListed.BackBufferHeight = 600;
  fullListed.BackBufferFormat = D3DFMT_R5G6B5;
  const Case cases[] = {
      {"depth format", noDepthFormat, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
      {"size", huge, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
      {"multisample", multisample, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
      {"unlisted full-screen mode", fullUnknownMode, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
      {"two vertex processings", ok, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
       D3DERR_INVALIDCALL},
      {"listed full-screen mode", fullListed, D3DCREATE_MIXED_VERTEXPROCESSING, D3D_OK},
  };
  for (const Case& c : cases) {
    LogLines().clear();
    D3DPRESENT_PARAMETERS pp = c.pp;
    IDirect3DDevice8* dev = reinterpret_cast<IDirect3DDevice8*>(1);
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behaviour, &pp, &dev), c.expected) << c.what;
    if (c.expected == D3D_OK) {
      ASSERT_NE(dev, nullptr);
      EXPECT_EQ(dev->Release(), 0u);
    } else {
      EXPECT_EQ(dev, nullptr) << c.what;
      EXPECT_TRUE(Logged("CreateDevice failed")) << c.what;
    }
  }
  EvD3D8RecordSetDeviceAvailable(D3DDEVTYPE_HAL, FALSE);
  D3DPRESENT_PARAMETERS pp = ok;
  IDirect3DDevice8* dev = nullptr;
  EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
            D3DERR_NOTAVAILABLE);
}

TEST_F(ObjectTest, AnInjectedFailureHitsTheNextCallsOnlyAndIsLogged) {
  D3DPRESENT_PARAMETERS pp = Windowed(32, 32);
  IDirect3DDevice8* dev = nullptr;
  EvD3D8RecordFailNext("CreateDevice", D3DERR_OUTOFVIDEOMEMORY, 1);
  EvD3D8RecordClearCalls();
  EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(dev, nullptr);
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  ASSERT_EQ(EvD3D8RecordCallCount(), 2u);
  EXPECT_STREQ(EvD3D8RecordCall(0), "CreateDevice(0, 1, null, 64) = 0x8876017C");
  EXPECT_STREQ(EvD3D8RecordCall(1), "CreateDevice(0, 1, null, 64)");
  EXPECT_EQ(EvD3D8RecordCall(2), nullptr);
  EXPECT_EQ(dev->Release(), 0u);
}

}  // namespace
