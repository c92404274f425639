// The ps.1.x assembler against token streams written by hand from the token
// layout, the engine's own shader texts, and texts it must refuse.
#include <cstring>
#include <string>
#include <vector>

#include "evplat/d3dx8/d3dx8.h"
#include "platform/d3d8/d3d8_test_util.h"

using namespace d3d8test;

namespace {

DWORD Dst(int type, int n, DWORD mask = D3DSP_WRITEMASK_ALL) {
  return 0x80000000u | (DWORD(type) << D3DSP_REGTYPE_SHIFT) | DWORD(n) | mask;
}
DWORD Src(int type, int n) { return 0x80000000u | (DWORD(type) << D3DSP_REGTYPE_SHIFT) | DWORD(n) | D3DSP_NOSWIZZLE; }
DWORD F(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

const DWORD R = D3DSPR_TEMP, V = D3DSPR_INPUT, C = D3DSPR_CONST, T = D3DSPR_TEXTURE;

// Assembles the text; the tokens, or an empty list with the error text.
std::vector<DWORD> Assemble(const std::string& text, std::string* errors = nullptr, HRESULT* result = nullptr) {
  LPD3DXBUFFER code = nullptr, errs = nullptr, consts = reinterpret_cast<LPD3DXBUFFER>(1);
  HRESULT hr = D3DXAssembleShader(text.data(), UINT(text.size()), 0, &consts, &code, &errs);
  if (result) *result = hr;
  EXPECT_EQ(consts, nullptr);
  std::vector<DWORD> tokens;
  if (code) {
    const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
    tokens.assign(t, t + code->GetBufferSize() / 4);
    EXPECT_EQ(code->Release(), 0u);
  }
  if (errs) {
    if (errors) *errors = static_cast<const char*>(errs->GetBufferPointer());
    EXPECT_EQ(errs->Release(), 0u);
  }
  return tokens;
}

TEST(D3DXAssembler, EachInstructionAndWriteMaskBecomesItsTokens) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<DWORD> tokens;
  } cases[] = {
      {"version alone", "ps.1.0\n", {D3DPS_VERSION(1, 0), D3DPS_END()}},
      {"ps.1.1 and ps.1.3", "ps.1.3\n", {D3DPS_VERSION(1, 3), D3DPS_END()}},
      {"def", "ps.1.1\ndef c5, 0.27f, -1.5, 2e-1f, 0.0f\n",
       {D3DPS_VERSION(1, 1), D3DSIO_DEF, Dst(C, 5), F(0.27f), F(-1.5f), F(0.2f), F(0.0f), D3DPS_END()}},
      {"tex", "ps.1.0\ntex t3\n", {D3DPS_VERSION(1, 0), D3DSIO_TEX, Dst(T, 3), D3DPS_END()}},
      {"mov", "ps.1.0\nmov r1, c7\n", {D3DPS_VERSION(1, 0), D3DSIO_MOV, Dst(R, 1), Src(C, 7), D3DPS_END()}},
      {"add", "ps.1.0\nadd r0, v1, t2\n",
       {D3DPS_VERSION(1, 0), D3DSIO_ADD, Dst(R, 0), Src(V, 1), Src(T, 2), D3DPS_END()}},
      {"mul", "ps.1.0\nmul r1, r0, v0\n",
       {D3DPS_VERSION(1, 0), D3DSIO_MUL, Dst(R, 1), Src(R, 0), Src(V, 0), D3DPS_END()}},
      {"dp3", "ps.1.0\ndp3 r0, c0, t0\n",
       {D3DPS_VERSION(1, 0), D3DSIO_DP3, Dst(R, 0), Src(C, 0), Src(T, 0), D3DPS_END()}},
      {"write mask .a", "ps.1.0\nmov r0.a, v0\n",
       {D3DPS_VERSION(1, 0), D3DSIO_MOV, Dst(R, 0, D3DSP_WRITEMASK_3), Src(V, 0), D3DPS_END()}},
      {"write mask .rgb", "ps.1.0\nmov r0.rgb, v0\n",
       {D3DPS_VERSION(1, 0), D3DSIO_MOV, Dst(R, 0, D3DSP_WRITEMASK_0 | D3DSP_WRITEMASK_1 | D3DSP_WRITEMASK_2),
        Src(V, 0), D3DPS_END()}},
      {"write masks .xyzw and .w", "ps.1.0\nmov r0.xyzw, v0\nmov r1.w, v1\n",
       {D3DPS_VERSION(1, 0), D3DSIO_MOV, Dst(R, 0), Src(V, 0), D3DSIO_MOV, Dst(R, 1, D3DSP_WRITEMASK_3), Src(V, 1),
        D3DPS_END()}},
      {"comments, blank lines, CR LF, capitals", "// header\r\nPS.1.0 ; version\r\n\r\n  TEX  T0  // fetch\r\n",
       {D3DPS_VERSION(1, 0), D3DSIO_TEX, Dst(T, 0), D3DPS_END()}},
      {"no newline at the end", "ps.1.0\nmov r0, v0",
       {D3DPS_VERSION(1, 0), D3DSIO_MOV, Dst(R, 0), Src(V, 0), D3DPS_END()}},
  };
  for (const Case& c : cases) {
    std::string errors;
    HRESULT hr = 0;
    EXPECT_EQ(Assemble(c.text, &errors, &hr), c.tokens) << c.what << ": " << errors;
    EXPECT_EQ(hr, D3D_OK) << c.what;
  }
}

TEST(D3DXAssembler, TheEngineShadersAssembleToTheirTokenStreams) {
  const std::string glow =
      "ps.1.0\ndef c0, 0.27f, 0.67f, 0.06f, 0.0f\ndef c1, 0.8f, 0.8f, 0.8f, 0.0f\ndef c2, 0.0f, 0.0f, 0.0f, "
      "0.0f\ndef c3, 1.0f, 1.0f, 1.0f, 0.0f\ntex t0\ntex t1\nmul r0, c2, t0\nmul r1, c1, t1\nadd r0, r0, r1\ndp3 "
      "r1, t0, c0\nmul r1, r1, r1\nmul r1, r1, t0\nmul r1, r1, c3\nadd r0, r0, r1\n";
  std::vector<DWORD> glowTokens = {
      D3DPS_VERSION(1, 0),
      D3DSIO_DEF, Dst(C, 0), F(0.27f), F(0.67f), F(0.06f), F(0.0f),
      D3DSIO_DEF, Dst(C, 1), F(0.8f), F(0.8f), F(0.8f), F(0.0f),
      D3DSIO_DEF, Dst(C, 2), F(0.0f), F(0.0f), F(0.0f), F(0.0f),
      D3DSIO_DEF, Dst(C, 3), F(1.0f), F(1.0f), F(1.0f), F(0.0f),
      D3DSIO_TEX, Dst(T, 0), D3DSIO_TEX, Dst(T, 1),
      D3DSIO_MUL, Dst(R, 0), Src(C, 2), Src(T, 0),
      D3DSIO_MUL, Dst(R, 1), Src(C, 1), Src(T, 1),
      D3DSIO_ADD, Dst(R, 0), Src(R, 0), Src(R, 1),
      D3DSIO_DP3, Dst(R, 1), Src(T, 0), Src(C, 0),
      D3DSIO_MUL, Dst(R, 1), Src(R, 1), Src(R, 1),
      D3DSIO_MUL, Dst(R, 1), Src(R, 1), Src(T, 0),
      D3DSIO_MUL, Dst(R, 1), Src(R, 1), Src(C, 3),
      D3DSIO_ADD, Dst(R, 0), Src(R, 0), Src(R, 1),
      D3DPS_END()};
  EXPECT_EQ(Assemble(glow), glowTokens);
  const std::string terrain = "ps.1.0\ntex t0\ntex t1\nmul r0, v0, t0\nmul r1, v1, t1\nadd r0, r0, r1\nmov r0.a, v0\n";
  std::vector<DWORD> terrainTokens = {D3DPS_VERSION(1, 0), D3DSIO_TEX, Dst(T, 0), D3DSIO_TEX, Dst(T, 1),
                                      D3DSIO_MUL, Dst(R, 0), Src(V, 0), Src(T, 0),
                                      D3DSIO_MUL, Dst(R, 1), Src(V, 1), Src(T, 1),
                                      D3DSIO_ADD, Dst(R, 0), Src(R, 0), Src(R, 1),
                                      D3DSIO_MOV, Dst(R, 0, D3DSP_WRITEMASK_3), Src(V, 0), D3DPS_END()};
  EXPECT_EQ(Assemble(terrain), terrainTokens);
}

TEST(D3DXAssembler, TextsOutsideTheSubsetAreRefusedWithTheLineAndReason) {
  struct Case {
    const char* what;
    std::string text;
    int line;
    const char* reason;
  } cases[] = {
      {"no version", "tex t0\n", 1, "must begin with its version"},
      {"ps.1.4", "ps.1.4\n", 1, "must begin with its version"},
      {"vertex shader", "vs.1.1\n", 1, "must begin with its version"},
      {"empty text", "", 1, "holds no shader"},
      {"only comments", "// nothing\n; here\n", 2, "holds no shader"},
      {"second version", "ps.1.0\nps.1.1\n", 2, "second version"},
      {"unknown instruction", "ps.1.0\ntex t0\nlrp r0, t0, t0, t0\n", 3, "'lrp' is not supported"},
      {"instruction modifier", "ps.1.0\nmul_x2 r0, v0, v0\n", 2, "'mul_x2' is not supported"},
      {"temporary out of range", "ps.1.0\nmov r2, v0\n", 2, "register r2 is out of range"},
      {"constant out of range", "ps.1.0\nmov r0, c8\n", 2, "register c8 is out of range"},
      {"texture out of range", "ps.1.0\ntex t4\n", 2, "register t4 is out of range"},
      {"not a register", "ps.1.0\nmov r0, x0\n", 2, "no register of ps.1.x"},
      {"tex on a temporary", "ps.1.0\ntex r0\n", 2, "tex writes a whole texture register"},
      {"writing a constant", "ps.1.0\nmov c0, v0\n", 2, "writes a temporary register"},
      {"too few operands", "ps.1.0\nadd r0, v0\n", 2, "takes a destination and 2 source(s)"},
      {"missing operand", "ps.1.0\nadd r0, , v0\n", 2, "missing operand"},
      {"def with three numbers", "ps.1.0\ndef c0, 1, 2, 3\n", 2, "four numbers"},
      {"def with a word", "ps.1.0\ndef c0, 1, 2, x, 4\n", 2, "'x' is no number"},
      {"def on a temporary", "ps.1.0\ndef r0, 1, 2, 3, 4\n", 2, "no whole constant register"},
      {"source selector", "ps.1.0\nmov r0, v0.a\n", 2, "source selector '.a'"},
      {"other write mask", "ps.1.0\nmov r0.rg, v0\n", 2, "write mask '.rg'"},
  };
  for (const Case& c : cases) {
    LogLines().clear();
    EvD3D8SetLogHook(CaptureLog);
    std::string errors;
    HRESULT hr = D3D_OK;
    EXPECT_TRUE(Assemble(c.text, &errors, &hr).empty()) << c.what;
    EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << c.what;
    std::string want = "(" + std::to_string(c.line) + "): error: ";
    EXPECT_EQ(errors.compare(0, want.size(), want), 0) << c.what << ": " << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << c.what << ": " << errors;
    EXPECT_TRUE(Logged(c.reason)) << c.what;
    EvD3D8SetLogHook(nullptr);
  }
}

TEST(D3DXAssembler, NullArgumentsAndOversizedTextsAreInvalidCalls) {
  LPD3DXBUFFER code = reinterpret_cast<LPD3DXBUFFER>(1);
  EXPECT_EQ(D3DXAssembleShader(nullptr, 4, 0, nullptr, &code, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(code, nullptr);
  EXPECT_EQ(D3DXAssembleShader("ps.1.0", 6, 0, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  std::string huge(2u << 20, ' ');
  EXPECT_EQ(D3DXAssembleShader(huge.data(), UINT(huge.size()), 0, nullptr, &code, nullptr), D3DERR_INVALIDCALL);
  // The length counts, and a zero byte ends the text early.
  std::string withZero("ps.1.0\ntex t0\n\0garbage", 22);
  EXPECT_EQ(Assemble(withZero), (std::vector<DWORD>{D3DPS_VERSION(1, 0), D3DSIO_TEX, Dst(T, 0), D3DPS_END()}));
  EXPECT_EQ(Assemble(std::string("ps.1.0\ntex t0\n").substr(0, 7)), (std::vector<DWORD>{D3DPS_VERSION(1, 0), D3DPS_END()}));
}

class AssembledShaderTest : public DeviceTest {
 protected:
  AssembledShaderTest() : DeviceTest("record") {}
};

TEST_F(AssembledShaderTest, TheDeviceTakesEveryEngineShaderAsAssembled) {
  const char* texts[] = {
      "ps.1.0\ndef c0, 0.27f, 0.67f, 0.06f, 0.0f\ntex t0\ndp3 r0, c0, t0\nmul r0, r0, c1\n",
      "ps.1.0\ntex t0\ntex t1\nmul r0, v0, t0\nmul r1, v1, t1\nadd r0, r0, r1\n",
      "ps.1.0\ntex t0\ntex t1\nmul r0, v0, t0\nmul r1, v1, t1\nadd r0, r0, r1\nmov r0.a, v0\n",
  };
  for (const char* text : texts) {
    std::vector<DWORD> tokens = Assemble(text);
    ASSERT_FALSE(tokens.empty()) << text;
    DWORD h = 0;
    ASSERT_EQ(m_dev->CreatePixelShader(tokens.data(), &h), D3D_OK) << text;
    EXPECT_NE(h, 0u);
    EXPECT_EQ(m_dev->DeletePixelShader(h), D3D_OK);
  }
}

TEST(D3DXBuffer, ABufferHoldsZeroedBytesAndRefusesAbsurdSizes) {
  LPD3DXBUFFER b = nullptr;
  ASSERT_EQ(D3DXCreateBuffer(12, &b), D3D_OK);
  EXPECT_EQ(b->GetBufferSize(), 12u);
  const uint8_t* p = static_cast<const uint8_t*>(b->GetBufferPointer());
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(b->AddRef(), 2u);
  EXPECT_EQ(b->Release(), 1u);
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(D3DXCreateBuffer(0xFFFFFFFFu, &b), D3DERR_INVALIDCALL);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
