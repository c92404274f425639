// An overhead display drawn on the gl back end through the UI engine over the
// sample client's layouts, read back: the blood bar stands centred just
// above the projected anchor, filled from the left to its value in the
// display's own tint, its empty part the template's dark background.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/math/ev_camera.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/hud.h"
#include "present/present.h"
#include "present/present_user.h"
#include "sample_client_gl_support.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/widgets/evui_progressbar.h"

namespace hud_gl_test {

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr DWORD kClear = 0xFF204060u;

const char* const kEngines =
    "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nscript=local,EvScriptMgr\n"
    "actor=local,EvEngineActor\nui=local,EvUi\n"
    "[base.localization]\nDefaultCodePage = \"GBK\"\n"
    "[base.log]\nConsole=false\nPriority=7\n"
    "[script]\nlanguage=\"lua\"\nlog=false\n"
    "[ui]\nDriver=\"Ev\"\nPath=\"packed/ui/\"\nTexturePath=\"packed/texture/\"\nThemePath=\"packed/ui/theme/\"\n"
    "StartFile=\"packed/ui/start.xml\"\nLanguageFile=\"local/local_and_language.ini\"\n"
    "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
    "[main]\nTitle=hud\nx=0\ny=0\nw=320\nh=240\n"
    "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n"
    "[graph.texture.path]\npacked=packed/texture\n";

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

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

class HudGlTest : public dx8test::SampleClientGlTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartInClientFolder(kEngines);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ui::EvUiGetDesktop().GetState(), ui::EvUiDesktop::dsRun);
    ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
    ASSERT_TRUE(CreData_Init());
    ASSERT_TRUE(CreTables_Load());
    ASSERT_TRUE(CObjectAction_StaticInit());
    m_client = new CGameClient();
    SetGameClient(m_client);
    m_world = new CGameWorld();
    SetGameWorld(m_world);
    ASSERT_TRUE(m_world->Init(nullptr));
    m_world->SetClient(true);
    m_camera.SetProjection(0.8f, float(kWidth) / kHeight, 1.0f, 2000.0f);
    m_camera.LookAt(EvVector3(0, -200, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
    m_camera.UpdateFrustum();
    m_device->SetCamera(&m_camera);
  }
  void TearDown() override {
    ReleaseHudWidgetPools();
    ResetPresentDisplayState();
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
    ui::IUiRenderDevice* ui = ui::EvUiGetDesktop().GetRenderDevice();
    ui->BeginRender();
    draw();
    ui->EndRender();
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

TEST_F(HudGlTest, TheBloodBarFillsToItsValueInItsTintAboveTheProjectedAnchor) {
  CGameUser* user = m_world->CreateUser();
  ASSERT_NE(user, nullptr);
  user->m_data.m_name = "me";
  user->m_data.m_maxHp.base = 100;
  user->m_data.m_hp = 50;
  SetUser(user);
  CPresentUser shown;
  shown.m_pGameCre = user;
  shown.m_fAlpha = 1.0f;
  CHudUser hud;
  ASSERT_TRUE(hud.Init(&shown, 0));
  ui::EvUiProgressBar* bar = hud.GetBloodBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(hud.GetBarImage(), nullptr) << "the template's fill";
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.5);
  // Only the bar shows: names and levels are not under test.
  SetPresentDisplayOptions(PDO_INITIAL | PDO_SHOW_BLOOD);
  hud.m_afPos[0] = 0.0f;
  hud.m_afPos[1] = 0.0f;
  hud.m_afPos[2] = 20.0f;
  int32_t sx = 0, sy = 0;
  float depth = 0.0f;
  m_device->ProjectPoint(EvVector3(0.0f, 0.0f, 20.0f), &sx, &sy, &depth);
  std::vector<DWORD> frame = Frame([&] { ASSERT_TRUE(hud.Render(&m_camera, m_device, 3)); });
  const ui::SUiRect r = bar->GetRect();
  const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  EXPECT_EQ(r.left, sx - w / 2);
  EXPECT_EQ(r.top, sy - h);
  // The own player's bar is green; its right half shows the background
  // (#C0181818) over the cleared frame.
  const int midY = r.top + h / 2;
  EXPECT_TRUE(Near(At(frame, r.left + w / 4, midY), 0xFF11EE11u, 24));
  EXPECT_TRUE(Near(At(frame, r.left + 3 * w / 4, midY), Mix(0xFF181818u, kClear, 0xC0), 24));
  // Outside the bar (below the anchor) the frame is untouched.
  EXPECT_TRUE(Near(At(frame, sx, sy + 4), kClear, 2));
  hud.Shutdown(0);
}

}  // namespace

}  // namespace hud_gl_test
