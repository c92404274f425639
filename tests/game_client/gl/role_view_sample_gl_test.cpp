// The character page's figure of the sample hero, drawn by the page's own
// model view (its camera, place and "wait" pose) over the sample client's
// actors and tables: through every frame of the pose the figure must stand
// whole, one connected body with the head above the legs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_base.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt_ui_role_view.h"
#include "present/present_tables.h"
#include "sample_client_gl_support.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/misc/gs_localize.h"

namespace role_view_sample_gl_test {

namespace {

// The page's model widget is 180 x 220; the frame is that size.
constexpr int kWidth = 180, kHeight = 220;
constexpr DWORD kClear = 0xFF102030u;

const char* const kEngines =
    "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nscript=local,EvScriptMgr\n"
    "actor=local,EvEngineActor\nscene=local,CPresentSceneMgr\n"
    "[base.localization]\nDefaultCodePage = \"GBK\"\n"
    "[base.log]\nConsole=false\nPriority=7\n[script]\nlanguage=\"lua\"\nlog=false\n"
    "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
    "[main]\nTitle=role\nx=0\ny=0\nw=180\nh=220\n"
    "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n"
    "[graph.texture.path]\npacked=packed/texture\n";

int Distance(DWORD a, DWORD b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

// What a frame shows of the figure: the pixels unlike the clear colour,
// grouped into 8-connected pieces.
struct SSilhouette {
  // Whether the piece at the figure's top (the hat) reaches its bottom row
  // (the feet): the body is not broken between them.
  bool whole = false;
  int top = -1, bottom = -1;  // rows of the figure
  // The columns of the figure's top and bottom fifth (head and feet).
  double headX = 0, feetX = 0;
  // The pieces the figure falls into, and the fewest pixels a column inside
  // it holds (its outermost columns on either side may catch only a corner
  // of a box): a limb seen as a thread is a column of one or two.
  int pieces = 0, thinnest = -1;
};

SSilhouette Silhouette(const std::vector<DWORD>& pixels) {
  std::vector<int> piece(pixels.size(), 0);
  auto lit = [&](int x, int y) { return Distance(pixels[size_t(y) * kWidth + size_t(x)], kClear) > 30; };
  SSilhouette s;
  int next = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!lit(x, y) || piece[size_t(y) * kWidth + size_t(x)]) continue;
      ++next;
      std::vector<std::pair<int, int>> stack{{x, y}};
      piece[size_t(y) * kWidth + size_t(x)] = next;
      while (!stack.empty()) {
        const auto p = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = p.first + dx, ny = p.second + dy;
            if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
            const size_t at = size_t(ny) * kWidth + size_t(nx);
            if (piece[at] || !lit(nx, ny)) continue;
            piece[at] = next;
            stack.push_back({nx, ny});
          }
      }
    }
  s.pieces = next;
  std::vector<int> column(kWidth, 0);
  int left = -1, right = -1;
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < kHeight; ++y) column[size_t(x)] += lit(x, y);
    if (column[size_t(x)]) {
      if (left < 0) left = x;
      right = x;
    }
  }
  for (int x = left + 1; x < right; ++x)
    if (s.thinnest < 0 || column[size_t(x)] < s.thinnest) s.thinnest = column[size_t(x)];
  int topPiece = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (lit(x, y)) {
        if (s.top < 0) s.top = y, topPiece = piece[size_t(y) * kWidth + size_t(x)];
        s.bottom = y;
      }
  if (s.top < 0) return s;
  for (int x = 0; x < kWidth; ++x)
    if (piece[size_t(s.bottom) * kWidth + size_t(x)] == topPiece) s.whole = true;
  const int fifth = (s.bottom - s.top + 1) / 5;
  auto middle = [&](int y0, int y1) {
    long sum = 0, n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (lit(x, y)) sum += x, ++n;
    return n ? double(sum) / double(n) : -1.0;
  };
  s.headX = middle(s.top, s.top + fifth);
  s.feetX = middle(s.bottom - fifth, s.bottom);
  return s;
}

class RoleViewSampleGlTest : public dx8test::SampleWorldGlTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartInClientFolder(kEngines);
    if (HasFatalFailure()) return;
    StartSampleWorld();
    if (HasFatalFailure()) return;
    ASSERT_EQ(GetPresentTables()._LoadResource(), 1);
    m_user = m_world->CreateUser();
    ASSERT_NE(m_user, nullptr);
  }
  void TearDown() override {
    m_view.reset();
    DestroySampleWorld();
    StopSampleTables();
    SampleClientGlTest::TearDown();
  }

  std::vector<DWORD> Draw() {
    const ui::SUiRect rect(0, 0, kWidth - 1, kHeight - 1);
    ev_graph::EvgDevice* device = m_device;
    EXPECT_TRUE(device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(device->BeginScene());
    m_view->Draw(device, rect, rect);
    device->EndScene();
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels = BackBuffer(&width, &height);
    EXPECT_EQ(width, UINT(kWidth));
    EXPECT_EQ(height, UINT(kHeight));
    return pixels;
  }

  CGameUser* m_user = nullptr;
  // The page's view of the sample role of party 0 and that sex, hair and
  // head 0.
  bool BuildSampleRole(uint8_t sex) {
    m_user->GetData().m_party = 0;
    m_user->GetData().m_sex = sex;
    m_user->GetData().m_hair = 0;
    m_user->GetData().m_head = 0;
    m_view.reset(new CRoleView("CUiItem", 70.0f, 0.0f, false));
    m_view->SetCamera(ui::SUiRect(0, 0, kWidth - 1, kHeight - 1));
    return m_view->Build(m_user) && m_view->m_pRole != nullptr;
  }

  std::unique_ptr<CRoleView> m_view;
};

// The hero and the heroine (party 0, sex 0 and 1, hair and head 0) on the
// page: at every frame of their "wait", one piece from the hat to the feet,
// the head over the feet.
TEST_F(RoleViewSampleGlTest, TheHeroAndHeroineStandWholeOnThePageThroughTheirWaitPose) {
  for (uint8_t sex : {0, 1}) {
    SCOPED_TRACE(int(sex));
    ASSERT_TRUE(BuildSampleRole(sex));
    const SPose* pose = m_view->m_pRole->GetCurrentPose();
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->m_name, "wait");
    const int frames = pose->m_last - pose->m_first + 1;
    for (int step = 0; step < frames; ++step) {
      SCOPED_TRACE(step);
      // The engine's tick before the page draws: the first samples the pose
      // where it begins, each later one a frame of it further on.
      m_view->m_pRole->Update(step ? 1000 / 30 + 1 : 0);
      const SSilhouette s = Silhouette(Draw());
      ASSERT_GE(s.top, 0) << "the figure is drawn";
      EXPECT_TRUE(s.whole) << "one piece from the hat to the feet";
      EXPECT_GT(s.bottom - s.top, kHeight / 3) << "the figure stands up";
      EXPECT_NEAR(s.headX, s.feetX, 4.0) << "the head stands over the feet";
    }
  }
}

// Standing in "wait", the hero's and the heroine's hand hangs on an arm the
// page shows from the front as a limb, not a thread: the figure is one piece,
// hand included, and no column of it is thinner than a few pixels.
TEST_F(RoleViewSampleGlTest, TheHeroAndHeroinesArmJoinsTheHandToTheBodyAsALimb) {
  for (uint8_t sex : {0, 1}) {
    SCOPED_TRACE(int(sex));
    ASSERT_TRUE(BuildSampleRole(sex));
    m_view->m_pRole->Update(0);
    const SSilhouette s = Silhouette(Draw());
    ASSERT_GE(s.top, 0) << "the figure is drawn";
    EXPECT_EQ(s.pieces, 1) << "the hand stands apart from the body";
    EXPECT_GE(s.thinnest, 4) << "a column of the figure is a thread";
  }
}

}  // namespace

}  // namespace role_view_sample_gl_test
