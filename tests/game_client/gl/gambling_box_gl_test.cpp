// The treasure dialog's box drawn in its model view
// ("layWorld.frmTreasure.mvModel" of the sample layout) on the Direct3D 8
// device's gl back end: the box actor "sbox" is a probe with one small square
// off its axis. Where the square must show is worked out here from the
// dialog's camera (eye, target, field of view, the view's aspect) and the
// box's size; the picture is read back and compared.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "dx8_test_support.h"
#include "game_client/gl/probe_model_client.h"
#include "graph/evg_graph.h"
#include "graph/evg_image.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "sdk/actor/actor_test_support.h"
#include "shared/gs_npc/treasure_record.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"

namespace gambling_box_gl_test {

namespace {

const DWORD kClear = 0xFF102040u;
const uint8_t kProbe[3] = {30, 220, 90};
// The square in the actor's own units: its centre kOffAxis right of the
// axis and kHeight up, kHalf each way. The dialog shows the box twice as
// large, so in the view's world the centre is at (20, 0, 15.6), on the
// camera's line of sight's height.
const float kOffAxis = 10.0f, kHeight = 7.8f, kHalf = 3.0f;

class GamblingClient : public worldgl::ProbeModelClient {
 public:
  bool Begin() {
    if (!BeginProbe({"sbox", {kProbe[0], kProbe[1], kProbe[2]}, kOffAxis, kHeight, kHalf, {"effect"}})) return false;
    if (!StartItems()) return Why("items");
    return true;
  }
  void End() { TearDown(); }
};

struct Point {
  int x, y;
};

// The screen pixel of a world point seen by the dialog's camera: eye
// (0, -80, 0) looking at (0, 0, 15.6) with z up, a vertical field of view of
// 45 degrees and the view's aspect, the picture filling the view. Both
// sides are given (the first for +x to the right).
void Project(const ui::SUiRect& area, float x, float y, float z, Point* right, Point* left) {
  const double ex = 0, ey = -80, ez = 0;
  const double fl = std::sqrt(80.0 * 80.0 + 15.6 * 15.6);
  const double fx = 0, fy = 80 / fl, fz = 15.6 / fl;   // forward
  const double ux = 0, uy = -15.6 / fl, uz = 80 / fl;  // up, square to forward
  const double dx = x - ex, dy = y - ey, dz = z - ez;
  const double depth = dx * fx + dy * fy + dz * fz;
  const double up = dx * ux + dy * uy + dz * uz;
  const double w = area.right - area.left + 1, h = area.bottom - area.top + 1;
  const double t = std::tan(45.0 * 3.14159265358979 / 180.0 / 2.0);
  const double ndcX = dx / (depth * t * (w / h)), ndcY = up / (depth * t);
  const double py = area.top + (1.0 - ndcY) / 2.0 * h;
  right->x = int(std::floor(area.left + (1.0 + ndcX) / 2.0 * w));
  left->x = int(std::floor(area.left + (1.0 - ndcX) / 2.0 * w));
  right->y = left->y = int(std::floor(py));
}

class GamblingBoxGlTest : public dx8test::Dx8Test {
 protected:
  GamblingBoxGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.why << "\n" << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    m_bar = new CUiProgress();
    ASSERT_TRUE(m_bar->Init());
    ASSERT_NE(m_bar->GetGambling().GetModelView(), nullptr) << m_client.Log();
    m_treasure.itemIds = {1};
    m_treasure.numbers = {1};
  }
  void TearDown() override {
    delete m_bar;
    m_client.End();
    m_device = nullptr;
    Dx8Test::TearDown();
  }
  // The view drawn alone over the cleared target, or the whole desktop.
  std::vector<DWORD> Draw(bool desktop) {
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    CUiGamblingUi& gambling = m_bar->GetGambling();
    if (desktop) ui::EvUiGetDesktop().Draw();
    else gambling.OnModelDraw(gambling.GetModelView(), nullptr);
    m_device->EndScene();
    UINT height = 0;
    std::vector<DWORD> shot = BackBuffer(&m_width, &height);
    EXPECT_EQ(m_width, 1024u);
    return shot;
  }
  DWORD At(const std::vector<DWORD>& shot, const Point& p) const {
    return shot[size_t(p.y) * m_width + size_t(p.x)];
  }
  static bool IsProbe(DWORD c) {
    return worldgl::Near(c, 0xFF000000u | DWORD(kProbe[0]) << 16 | DWORD(kProbe[1]) << 8 | kProbe[2], 12);
  }

  GamblingClient m_client;
  CUiProgress* m_bar = nullptr;
  STreasureRecord m_treasure;
  UINT m_width = 0;
};

TEST_F(GamblingBoxGlTest, TheOpenedBoxShowsTwiceItsSizeInTheModelViewAndNowhereElse) {
  CUiGamblingUi& gambling = m_bar->GetGambling();
  const ui::SUiRect area = gambling.GetModelView()->GetRect();
  ASSERT_GT(area.right, area.left);
  // The square's centre in the view's world, and where it would stand if
  // the box were drawn at its own size.
  Point right, left, smallRight, smallLeft;
  Project(area, 2 * kOffAxis, 0.0f, 2 * kHeight, &right, &left);
  Project(area, kOffAxis, 0.0f, kHeight, &smallRight, &smallLeft);
  ASSERT_NE(right.x, left.x);
  ASSERT_TRUE(right.x > area.left && right.x < area.right && left.x > area.left && left.x < area.right);
  ASSERT_TRUE(right.y > area.top && right.y < area.bottom);
  // The square is 12 units wide in the view's world: the small one's centre
  // lies outside it.
  ASSERT_GT(std::abs(smallRight.x - right.x) + std::abs(smallRight.y - right.y), 6);

  // No box before the first opening: the view draws nothing.
  ASSERT_EQ(gambling.GetBox(), nullptr);
  std::vector<DWORD> shot = Draw(false);
  EXPECT_TRUE(worldgl::Near(At(shot, right), kClear));
  EXPECT_TRUE(worldgl::Near(At(shot, left), kClear));

  m_bar->OpenGambling(&m_treasure);
  ASSERT_NE(gambling.GetBox(), nullptr) << m_client.Log();
  EXPECT_TRUE(gambling.IsShown());
  shot = Draw(false);
  const bool onRight = IsProbe(At(shot, right));
  EXPECT_NE(onRight, IsProbe(At(shot, left))) << std::hex << At(shot, right) << " " << At(shot, left);
  const Point shown = onRight ? right : left, small = onRight ? smallRight : smallLeft;
  EXPECT_FALSE(IsProbe(At(shot, small))) << "drawn at twice its size";
  // The view's edges hold the picture: nothing outside them.
  EXPECT_TRUE(worldgl::Near(At(shot, {area.left - 3, shown.y}), kClear));
  EXPECT_TRUE(worldgl::Near(At(shot, {area.right + 3, shown.y}), kClear));
  EXPECT_TRUE(worldgl::Near(At(shot, {shown.x, area.top - 3}), kClear));

  // The desktop draws the view with the dialog: the box shows there too.
  shot = Draw(true);
  EXPECT_TRUE(IsProbe(At(shot, shown))) << std::hex << At(shot, shown);

  // Hidden, the dialog lets its box go: the view draws nothing again.
  gambling.Hide();
  EXPECT_EQ(gambling.GetBox(), nullptr);
  shot = Draw(false);
  EXPECT_TRUE(worldgl::Near(At(shot, shown), kClear));
}

}  // namespace

}  // namespace gambling_box_gl_test
