// The cast bar of the world layer ("layWorld.labProgress") drawn by the
// client's UI engine on the Direct3D 8 device's gl back end and read back:
// the pre-action and loading bars fill from the left to the release's
// progress with the bar picture (white), the rest shows the bar's dark
// background, the frame's translucent background lies round them, and a
// failed or hidden bar leaves the screen as it was.
#include <string>
#include <vector>

#include "dx8_test_support.h"
#include "game_client/gl/item_gl_client.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"

namespace cast_bar_gl_test {

namespace {

using worldgl::Near;

const DWORD kClear = 0xFF104070u;
const DWORD kFill = 0xFFFFFFFFu;    // the bar picture, untinted
const DWORD kEmpty = 0xFF202020u;   // the bars' own background
const DWORD kFrame = 0xFF101010u;   // the frame's background ...
const int kFrameAlpha = 0xA0;       // ... at this opacity

DWORD Mix(DWORD top, DWORD under, int alpha) {
  DWORD out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int t = int((top >> shift) & 0xFF), u = int((under >> shift) & 0xFF);
    out |= DWORD((t * alpha + u * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

class GlCastBarClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() { return BeginWorld() && StartItems() != nullptr; }
};

class CastBarGlTest : public dx8test::Dx8Test {
 protected:
  CastBarGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    m_bar = new CUiProgress();
    ASSERT_TRUE(m_bar->Init());
    ASSERT_NE(m_bar->GetFrame(), nullptr) << m_client.Log();
  }
  void TearDown() override {
    delete m_bar;
    m_client.End();
    m_device = nullptr;
    Dx8Test::TearDown();
  }
  std::vector<DWORD> Draw() {
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    m_device->EndScene();
    UINT height = 0;
    std::vector<DWORD> shot = BackBuffer(&m_width, &height);
    EXPECT_EQ(m_width, 1024u);
    return shot;
  }
  DWORD At(const std::vector<DWORD>& shot, int x, int y) const { return shot[size_t(y) * m_width + size_t(x)]; }
  ui::SUiRect BarRect(const char* path) const {
    ui::EvUiWidget* w = nullptr;
    EXPECT_TRUE(ui::EvUiGetDesktop().FindWidget(path, &w));
    ui::SUiRect r = w ? w->GetRect() : ui::SUiRect{};
    if (w) ui::UiSafeRelease(w);
    return r;
  }

  GlCastBarClient m_client;
  CUiProgress* m_bar = nullptr;
  UINT m_width = 0;
};

TEST_F(CastBarGlTest, TheBarFillsToTheProgressAndAFailedOrHiddenBarLeavesTheScreenAsItWas) {
  const std::vector<DWORD> before = Draw();
  const ui::SUiRect frame = m_bar->GetFrame()->GetRect();
  struct Case {
    int32_t stage;
    const char* bar;
    float progress;
  } const kCases[] = {
      {CUiProgress::MODE_PREACT, "layWorld.labProgress.pgbPreAct", 0.5f},
      {CUiProgress::MODE_PREACT, "layWorld.labProgress.pgbPreAct", 0.25f},
      {CUiProgress::MODE_LOADING, "layWorld.labProgress.pgbLoading", 0.75f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.progress);
    m_bar->SetStage(c.stage, "Heal");
    m_bar->SetProgress(c.progress);
    const std::vector<DWORD> shot = Draw();
    const ui::SUiRect r = BarRect(c.bar);
    const int width = r.right - r.left + 1;
    const int y = (r.top + r.bottom) / 2;
    const int edge = r.left + int(float(width) * c.progress);
    // A few pixels either side of the filled edge, and the bar's ends.
    for (int x : {r.left + 1, edge - 3}) EXPECT_TRUE(Near(At(shot, x, y), kFill, 6)) << "filled at " << x;
    for (int x : {edge + 3, r.right - 1}) EXPECT_TRUE(Near(At(shot, x, y), kEmpty, 6)) << "empty at " << x;
    // The frame's margin left of the bar: its background over the screen.
    const int mx = (frame.left + r.left) / 2;
    EXPECT_TRUE(Near(At(shot, mx, y), Mix(kFrame, At(before, mx, y), kFrameAlpha), 6));
  }
  // A failed end hides the frame: the screen under it is back.
  m_bar->ShowFailed();
  std::vector<DWORD> shot = Draw();
  const ui::SUiRect r = BarRect("layWorld.labProgress.pgbPreAct");
  const int y = (r.top + r.bottom) / 2;
  for (int x : {r.left + 1, (r.left + r.right) / 2, r.right - 1}) EXPECT_TRUE(Near(At(shot, x, y), At(before, x, y), 2));
  // Shown again, then hidden.
  m_bar->SetStage(CUiProgress::MODE_PREACT, "Heal");
  m_bar->SetProgress(1.0f);
  shot = Draw();
  EXPECT_TRUE(Near(At(shot, r.right - 2, y), kFill, 6)) << "full";
  m_bar->Hide();
  shot = Draw();
  EXPECT_TRUE(Near(At(shot, r.right - 2, y), At(before, r.right - 2, y), 2));
}

}  // namespace

}  // namespace cast_bar_gl_test
