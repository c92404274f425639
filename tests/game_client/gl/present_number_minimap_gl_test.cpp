// The floating numbers and the scene minimap drawn on the gl back end, read
// back: a glyph of the sample atlas lands where its world point projects, in
// its colour, opaque before its last second and half faded in the middle of
// it; four one-colour minimap tiles show through the round mask with the
// player's arrow in the middle, and a far mark waits at 90% of the radius.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/math/ev_camera.h"
#include "game_client.h"
#include "graph/evg_texture.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present_number.h"
#include "present/scene_minimap.h"
#include "sample_client_gl_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"

namespace present_number_minimap_gl_test {

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr DWORD kClear = 0xFF204060u;

const char* const kEngines =
    "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nactor=local,EvEngineActor\n"
    "[base.log]\nConsole=false\nPriority=7\n"
    "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
    "[main]\nTitle=numbers\nx=0\ny=0\nw=320\nh=240\n"
    "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n"
    "[graph.texture.path]\npacked=packed/texture\n";

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// Each channel within the tolerance.
::testing::AssertionResult Near(DWORD got, DWORD want, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(got, shift) - Channel(want, shift)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
  return ::testing::AssertionSuccess();
}

DWORD Mix(DWORD top, DWORD under, int alpha) {
  DWORD out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int v = (Channel(top, shift) * alpha + Channel(under, shift) * (255 - alpha) + 127) / 255;
    out |= DWORD(v) << shift;
  }
  return out;
}

// A 24-bit picture of one colour (bottom row first, rows padded to 4 bytes).
void WriteBmp(const std::string& path, int size, DWORD colour) {
  const int row = (size * 3 + 3) & ~3;
  std::vector<uint8_t> bytes(54 + size_t(row) * size, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, uint32_t(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(size));
  put32(22, uint32_t(size));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = &bytes[54 + size_t(y) * row + size_t(x) * 3];
      p[0] = uint8_t(colour);
      p[1] = uint8_t(colour >> 8);
      p[2] = uint8_t(colour >> 16);
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class NumberMinimapGlTest : public dx8test::SampleClientGlTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartInClientFolder(kEngines);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
    m_client = new CGameClient();
    SetGameClient(m_client);
    LoadSpecialSettings(m_client);
    m_camera.SetProjection(0.8f, float(kWidth) / kHeight, 1.0f, 2000.0f);
    m_camera.LookAt(EvVector3(0, -200, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
    m_camera.UpdateFrustum();
    m_device->SetCamera(&m_camera);
  }
  void TearDown() override {
    GetDynamicNumber()->Clear();
    // The map marks' pictures go back to this test's device before it goes,
    // as the presentation's shut-down gives them back in the client.
    CSceneMinimap::ReleaseData();
    FloatInfoFlags() = 0;
    SetUser(nullptr);
    if (m_world) {
      for (CGameCreature* c = m_world->GetFirstCreature(); c; c = m_world->GetFirstCreature())
        m_world->DestroyObject(c, true);
      SetGameWorld(nullptr);
      delete m_world;
    }
    SetGameClient(nullptr);
    delete m_client;
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    SampleClientGlTest::TearDown();
  }
  template <typename Draw>
  std::vector<DWORD> Frame(Draw draw) {
    m_device->SetCamera(&m_camera);
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    draw();
    m_device->EndScene();
    UINT width = 0, height = 0;
    std::vector<DWORD> all = BackBuffer(&width, &height);
    EXPECT_EQ(width, UINT(kWidth));
    return all;
  }
  static DWORD At(const std::vector<DWORD>& frame, int x, int y) { return frame[size_t(y) * kWidth + size_t(x)]; }

  CGameClient* m_client = nullptr;
  CGameWorld* m_world = nullptr;
  ev_base::EvCamera m_camera;
};

TEST_F(NumberMinimapGlTest, AGlyphLandsWhereItsPointProjectsOpaqueUntilItsLastSecondThenFading) {
  CDynamicNumber* numbers = GetDynamicNumber();
  ASSERT_TRUE(numbers->Init(nullptr, m_device));
  ASSERT_NE(numbers->GetTexture(), 0u);
  FloatInfoFlags() = 0x1FFF;
  FloatMessage m;
  m.category = FIF_TARGET_DAMAGE;
  m.motion = 0;  // stays where it starts
  m.text = "8";
  m.colour = 0xFFFF2010u;
  m.glyphWidth = 60.0f;
  m.glyphHeight = 80.0f;
  ASSERT_TRUE(numbers->AddMessage(m));
  // One glyph is centred half a glyph to the left of its point. The atlas
  // cell of "8" is 16 x 16: its middle bar covers rows 7-8, its upper hole
  // rows 3-6 of columns 5-10, i.e. 17.5 units above the middle.
  int bx = 0, by = 0, hx = 0, hy = 0;
  float depth = 0;
  m_device->ProjectPoint(EvVector3(-30.0f, 0.0f, 0.0f), &bx, &by, &depth);
  m_device->ProjectPoint(EvVector3(-30.0f, 0.0f, 17.5f), &hx, &hy, &depth);
  ASSERT_TRUE(bx > 0 && bx < kWidth && by > 0 && by < kHeight);
  std::vector<DWORD> frame = Frame([&] { numbers->Render(m_device); });
  EXPECT_TRUE(Near(At(frame, bx, by), 0xFFFF2010u, 3)) << "the bar, opaque";
  EXPECT_TRUE(Near(At(frame, hx, hy), kClear, 3)) << "the hole shows the background";
  // Half a second in it is still opaque.
  numbers->Tick(500);
  frame = Frame([&] { numbers->Render(m_device); });
  EXPECT_TRUE(Near(At(frame, bx, by), 0xFFFF2010u, 3));
  // At 1.5 s half a second is left: alpha 127.
  numbers->Tick(1000);
  frame = Frame([&] { numbers->Render(m_device); });
  EXPECT_TRUE(Near(At(frame, bx, by), Mix(0xFFFF2010u, kClear, 127), 4));
  // At the end of its life nothing is drawn.
  numbers->Tick(600);
  EXPECT_EQ(numbers->GetNodeCount(), 0);
  frame = Frame([&] { numbers->Render(m_device); });
  EXPECT_TRUE(Near(At(frame, bx, by), kClear, 0));
}

TEST_F(NumberMinimapGlTest, FourTilesShowThroughTheRoundMaskWithTheArrowInTheMiddleAndAFarMarkAtTheEdge) {
  // Four one-colour tiles of one block, in a folder the device searches.
  char folder[] = "/tmp/minimap_gl_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string root = folder;
  ASSERT_EQ(system(("mkdir -p " + root + "/minimap/t").c_str()), 0);
  const DWORD colours[4] = {0xFFE02020u, 0xFF20E020u, 0xFF2020E0u, 0xFFE0E020u};
  for (int i = 0; i < 4; ++i) WriteBmp(root + "/minimap/t/c_" + std::to_string(i) + ".bmp", 32, colours[i]);
  m_device->GetTextureManager()->AddSearchPath(root.c_str());
  const std::string description = root + "/mm.xml";
  std::ofstream(description) << "<m w=\"1\" h=\"1\" centerx=\"0\" centery=\"0\" bltile=\"2\" blrate=\"1\" blwidth=\"64\" "
                                "cnt=\"1\" set=\"t\"><block x=\"0\" y=\"0\" file=\"c\"/></m>";
  CSceneMinimap minimap;
  ASSERT_TRUE(minimap.Load(description.c_str()));
  minimap.SetMask("minimap/minimapmask.tga", 0, 0, 1, 1);
  // The player stands in the middle of the map (64, 64), facing north.
  m_world = new CGameWorld();
  SetGameWorld(m_world);
  ASSERT_TRUE(m_world->Init(nullptr));
  m_world->SetClient(true);
  CGameUser* user = m_world->CreateUser();
  ASSERT_NE(user, nullptr);
  user->m_position = EvVector3(64, 64, 0);
  user->m_direction = EvVector3(0, 1, 0);
  user->OnEnterWorld();
  SetUser(user);
  minimap.Tick();
  // The map fills a 200 x 200 widget: each tile is a 100-pixel quadrant;
  // row 0 (tiles 0 and 1) is the lower one.
  const int32_t rect[4] = {60, 20, 260, 220};
  std::vector<DWORD> frame = Frame([&] { minimap.Render(m_device, rect, 128.0f, 64.0f, 64.0f); });
  struct {
    int x, y;
    DWORD want;
  } const kPoints[] = {
      {110, 170, colours[0]}, {210, 170, colours[1]}, {110, 70, colours[2]}, {210, 70, colours[3]},
      // The corners lie outside the round mask.
      {62, 22, kClear}, {258, 218, kClear},
  };
  for (const auto& p : kPoints) EXPECT_TRUE(Near(At(frame, p.x, p.y), p.want, 6)) << p.x << "," << p.y;
  // The player's arrow, white, over the middle of the map.
  EXPECT_TRUE(Near(At(frame, 160, 120), 0xFFFFFFFFu, 8));
  // A mark 1000 east at 90% of the half view (57 units, 89 pixels) as a
  // direction arrow in its own colour.
  SMinimapMark far(1064.0f, 64.0f, "far", 0xFF00CFFFu, 12.0f);
  frame = Frame([&] {
    m_device->SetVertexShader(ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1);
    int32_t current = -1;
    minimap.DrawMarks(m_device, rect, 128.0f, 128.0f, 64.0f, 64.0f);
    minimap.DrawMark(m_device, far, rect, 128.0f, 128.0f, 64.0f, 64.0f, current);
    if (current >= 0) m_device->EndRenderParam(*m_device->m_pCurrentRenderParam);
  });
  EXPECT_EQ(far.hitX, 160 + 89);
  EXPECT_TRUE(Near(At(frame, 160 + 89, 120), 0xFF00CFFFu, 8));
  minimap.Unload();
  ASSERT_EQ(system(("rm -rf " + root).c_str()), 0);
}

}  // namespace

}  // namespace present_number_minimap_gl_test
