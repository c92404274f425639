// The smithing dialog's turning model drawn on the Direct3D 8 device's gl
// back end inside "layWorld.frmCreate.Luzi" of the sample layout: the model
// is a probe actor with one small square beside its turning axis. Where the
// square must show is worked out here from the dialog's camera (eye, target,
// field of view, aspect of the area), the model's offset and the angle the
// dialog's frame tick gives it; the picture is read back and compared.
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
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "sdk/actor/actor_test_support.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"

namespace smithing_model_gl_test {

namespace {

const DWORD kClear = 0xFF102040u;
const uint8_t kProbe[3] = {240, 160, 20};
// The square: its centre 40 units off the axis and 40 above the model's
// origin (the model stands 40 below the camera's target), 6 units each way.
const float kOffAxis = 40.0f, kHeight = 40.0f, kHalf = 6.0f;

// The client of the item tests on the gl device, the probe's picture and
// actor in a folder of their own that the engines search.
class ProbeClient : public worldgl::ProbeModelClient {
 public:
  bool Begin() {
    if (!BeginProbe({"smith_probe", {kProbe[0], kProbe[1], kProbe[2]}, kOffAxis, kHeight, kHalf, {"wait", "skill01"}}))
      return false;
    clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nfont_title,Title\nfont_s_18,18\n");
    if (!StartItems()) return Why("items");
    MakeLocalUser();
    // The item script of the sample names the model; this client has none,
    // so the dialog is bound again with the probe's name.
    savedModel = CGsItemClt::s_strItemSmithingShowModel;
    CGsItemClt::s_strItemSmithingShowModel = "smith_probe";
    return items->GetUiItemSmithing()->Init() || Why("dialog");
  }
  void End() {
    CGsItemClt::s_strItemSmithingShowModel = savedModel;
    TearDown();
  }
  CGsItemClt* Items() { return items; }

 private:
  std::string savedModel;
};

struct Point {
  int x, y;
};

// The screen pixel of a world point seen by the dialog's camera: eye
// (0, -100, 16) looking at the origin with z up, a vertical field of view
// of 45 degrees and the area's aspect, the picture filling the area. The
// side the camera's x axis points to is the engine's; both sides are given
// (the first for +x to the right).
void Project(const ui::SUiRect& area, float x, float y, float z, Point* right, Point* left) {
  const double ex = 0, ey = -100, ez = 16;
  const double fl = std::sqrt(100.0 * 100.0 + 16.0 * 16.0);
  const double fx = 0, fy = 100 / fl, fz = -16 / fl;  // forward
  const double ux = 0, uy = 16 / fl, uz = 100 / fl;   // up, square to forward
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

class SmithingModelGlTest : public dx8test::Dx8Test {
 protected:
  SmithingModelGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.why << "\n" << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
  }
  void TearDown() override {
    m_client.End();
    m_device = nullptr;
    Dx8Test::TearDown();
  }
  // The dialog's area drawn alone over the cleared target; the picture.
  std::vector<DWORD> Draw(CUiItemSmithing* dialog, UINT* width) {
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    dialog->OnModelDraw(dialog->W(CUiItemSmithing::WID_LUZI), nullptr);
    m_device->EndScene();
    UINT height = 0;
    return BackBuffer(width, &height);
  }
  static bool IsProbe(DWORD c) {
    return worldgl::Near(c, 0xFF000000u | DWORD(kProbe[0]) << 16 | DWORD(kProbe[1]) << 8 | kProbe[2], 12);
  }

  ProbeClient m_client;
};

TEST_F(SmithingModelGlTest, TheModelTurnsHalfWayInAboutFiveSecondsInsideTheLuziArea) {
  CUiItemSmithing* dialog = m_client.Items()->GetUiItemSmithing();
  ASSERT_NE(dialog->GetModel(), nullptr) << m_client.Log();
  dialog->Show();
  ASSERT_TRUE(dialog->IsShown());
  ui::EvUiWidget* luzi = dialog->W(CUiItemSmithing::WID_LUZI);
  const ui::SUiRect area = luzi->GetRect();
  ASSERT_GT(area.right, area.left);
  // The square's centre, in the world, at angles 0 and half a turn: the
  // model stands at (0, 0, -40).
  Point right, left;
  Project(area, kOffAxis, 0.0f, kHeight - 40.0f, &right, &left);
  ASSERT_NE(right.x, left.x);
  ASSERT_TRUE(right.x > area.left && right.x < area.right && left.x > area.left && left.x < area.right);

  UINT width = 0;
  std::vector<DWORD> shot = Draw(dialog, &width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](const Point& p) { return shot[size_t(p.y) * width + size_t(p.x)]; };
  const bool onRight = IsProbe(at(right));
  EXPECT_NE(onRight, IsProbe(at(left))) << std::hex << at(right) << " " << at(left);
  const Point shown = onRight ? right : left, other = onRight ? left : right;
  EXPECT_TRUE(worldgl::Near(at(other), kClear));
  // Nothing is drawn outside the area.
  EXPECT_TRUE(worldgl::Near(at({area.left - 3, shown.y}), kClear));
  EXPECT_TRUE(worldgl::Near(at({area.right + 3, shown.y}), kClear));

  // The frame tick turns the model 0.6 radians a second: after 5236 ms it
  // has turned half way, and the square stands on the other side.
  dialog->Update(5236);
  EXPECT_NEAR(dialog->m_ModelAngle, 3.14159f, 0.001f);
  shot = Draw(dialog, &width);
  EXPECT_TRUE(IsProbe(at(other))) << std::hex << at(other);
  EXPECT_TRUE(worldgl::Near(at(shown), kClear)) << std::hex << at(shown);

  // A quarter turn on, the square stands edge-on to the camera: neither
  // side shows it.
  dialog->Update(2618);
  shot = Draw(dialog, &width);
  EXPECT_TRUE(worldgl::Near(at(right), kClear)) << std::hex << at(right);
  EXPECT_TRUE(worldgl::Near(at(left), kClear)) << std::hex << at(left);
}

}  // namespace

}  // namespace smithing_model_gl_test
