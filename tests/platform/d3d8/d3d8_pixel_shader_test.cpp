// ps.1.x token streams: what CreatePixelShader takes and what it refuses.
#include <cstring>
#include <vector>

#include "d3d8_test_util.h"

using namespace d3d8test;

namespace {

// Parameter tokens as the shader assembler writes them.
DWORD Dst(int type, int n, DWORD mask = D3DSP_WRITEMASK_ALL) {
  return 0x80000000u | (DWORD(type) << D3DSP_REGTYPE_SHIFT) | DWORD(n) | mask;
}
DWORD Src(int type, int n, DWORD mod = 0) {
  return 0x80000000u | (DWORD(type) << D3DSP_REGTYPE_SHIFT) | DWORD(n) | D3DSP_NOSWIZZLE | mod;
}
DWORD F(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

class PixelShaderTest : public DeviceTest {
 protected:
  PixelShaderTest() : DeviceTest("record") {}
  HRESULT Create(const std::vector<DWORD>& t, DWORD* h) { return m_dev->CreatePixelShader(t.data(), h); }
};

TEST_F(PixelShaderTest, TheTintShaderOfThePostEffectsIsTaken) {
  // ps.1.0; def c0; tex t0; dp3 r0, c0, t0; mul r0, r0, c1
  const std::vector<DWORD> t = {D3DPS_VERSION(1, 0),
                                D3DSIO_DEF, Dst(D3DSPR_CONST, 0), F(0.27f), F(0.67f), F(0.06f), F(0),
                                D3DSIO_TEX, Dst(D3DSPR_TEXTURE, 0),
                                D3DSIO_DP3, Dst(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 0), Src(D3DSPR_TEXTURE, 0),
                                D3DSIO_MUL, Dst(D3DSPR_TEMP, 0), Src(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 1),
                                D3DPS_END()};
  DWORD h = 0;
  ASSERT_EQ(Create(t, &h), D3D_OK);
  EXPECT_NE(h, 0u);
  ASSERT_EQ(m_dev->SetPixelShader(h), D3D_OK);
  DWORD cur = 0;
  ASSERT_EQ(m_dev->GetPixelShader(&cur), D3D_OK);
  EXPECT_EQ(cur, h);
  ASSERT_EQ(m_dev->DeletePixelShader(h), D3D_OK);
  ASSERT_EQ(m_dev->GetPixelShader(&cur), D3D_OK);
  EXPECT_EQ(cur, 0u);  // deleting the shader in use unsets it
  EXPECT_EQ(m_dev->DeletePixelShader(h), D3DERR_INVALIDCALL);
}

TEST_F(PixelShaderTest, MalformedStreamsAreRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::vector<DWORD> tokens;
    const char* log;
  } cases[] = {
      {"vertex shader version", {D3DVS_VERSION(1, 1), D3DPS_END()}, "is not ps.1.0 to ps.1.3"},
      {"ps.1.4", {D3DPS_VERSION(1, 4), D3DPS_END()}, "is not ps.1.0 to ps.1.3"},
      {"unknown instruction", {D3DPS_VERSION(1, 1), 200, Dst(0, 0), D3DPS_END()}, "instruction 200"},
      {"register out of range", {D3DPS_VERSION(1, 1), D3DSIO_MOV, Dst(D3DSPR_TEMP, 5), Src(0, 0), D3DPS_END()},
       "register number 5"},
      {"writing a constant", {D3DPS_VERSION(1, 1), D3DSIO_MOV, Dst(D3DSPR_CONST, 0), Src(0, 0), D3DPS_END()},
       "cannot be written"},
      {"tex on a temporary", {D3DPS_VERSION(1, 1), D3DSIO_TEX, Dst(D3DSPR_TEMP, 0), D3DPS_END()}, "wrong register"},
      {"parameter as instruction", {D3DPS_VERSION(1, 1), Src(0, 0), D3DPS_END()}, "parameter token"},
  };
  for (const Case& c : cases) {
    LogLines().clear();
    DWORD h = 77;
    EXPECT_EQ(Create(c.tokens, &h), D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(h, 0u) << c.what;
    EXPECT_TRUE(Logged(c.log)) << c.what;
  }
  // A stream without an end token stops at the token limit instead of running on.
  std::vector<DWORD> endless(5000, D3DSIO_NOP);
  endless[0] = D3DPS_VERSION(1, 1);
  DWORD h = 0;
  EXPECT_EQ(Create(endless, &h), D3DERR_INVALIDCALL);
  EXPECT_TRUE(Logged("no end token"));
}

}  // namespace
