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
#include "game_client/gl/item_gl_client.h"
#include "graph/evg_graph.h"
#include "graph/evg_image.h"
#include "gs_item/gs_item_clt.h"
#include "sdk/actor/actor_test_support.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_item_smithing.h"

namespace {

const DWORD kClear = 0xFF102040u;
const uint8_t kProbe[3] = {240, 160, 20};
// The square: its centre 40 units off the axis and 40 above the model's
// origin (the model stands 40 below the camera's target), 6 units each way.
const float kOffAxis = 40.0f, kHeight = 40.0f, kHalf = 6.0f;

// The client of the item tests on the gl device, the probe's picture and
// actor in a folder of their own that the engines search.
class ProbeClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    ClientTest::SetUp();
    if (HasFatalFailure()) return Why("scratch folder");
    std::string ini = worldgl::EngineIni();
    const std::string packed = "packed = \"packed/texture\"\n";
    const size_t at = ini.find(packed);
    if (at == std::string::npos) return Why("engine settings");
    ini.insert(at + packed.size(), "probe = \"probe\"\n");
    clienttest::Put("client_engine.ini", ini);
    if (symlink(EV_CLIENT_DIR "/packed", "packed") != 0) return Why("pack link");
    if (mkdir("probe", 0700) != 0) return Why("probe folder");
    if (!StartBase()) return Why("base");
    if (!WriteProbe()) return Why("probe files");
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
    CGameScriptRegMgr* reg = new CGameScriptRegMgr();
    if (!reg->Init()) return Why("script registry");
    SetGameScriptRegMgr(reg);
    clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nfont_title,Title\nfont_s_18,18\n");
    if (!StartItems()) return Why("items");
    MakeLocalUser();
    // The item script of the sample names the model; this client has none,
    // so the dialog is bound again with the probe's name.
    savedModel = CGsItemClt::s_strItemSmithingShowModel;
    CGsItemClt::s_strItemSmithingShowModel = "smith_probe";
    return items->GetUiItemSmithing()->Init() || Why("dialog");
  }
  bool Why(const char* step) {
    why = step;
    return false;
  }
  std::string why;
  void End() {
    CGsItemClt::s_strItemSmithingShowModel = savedModel;
    TearDown();
  }
  CGsItemClt* Items() { return items; }

 private:
  bool WriteProbe() {
    EvImage image;
    if (!image.Create(4, 4, true)) return false;
    for (int i = 0; i < 16; ++i) {
      uint8_t* p = image.GetPixels() + 4 * i;
      p[0] = kProbe[0], p[1] = kProbe[1], p[2] = kProbe[2], p[3] = 255;
    }
    if (!image.SaveBmp("probe/smith_probe.bmp")) return false;
    EV_VaSkin* skin = new EV_VaSkin();
    skin->m_skinName = "probe";
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corner)
      skin->m_baseVertices.push_back({EvVector3(kOffAxis + kHalf * c[0], 0.0f, kHeight + kHalf * c[1]),
                                      EvVector3(0, -1, 0), (c[0] + 1) / 2, (1 - c[1]) / 2});
    skin->m_sections.push_back({"m", "smith_probe.bmp", {0, 1, 2, 0, 2, 3}});
    skin->m_pMaterialLibrary = new EV_MaterialLib();
    EV_MtlStandard* m = new EV_MtlStandard();
    m->m_materialName = "m";
    m->m_baseTexture = "smith_probe.bmp";
    m->m_bTwoSided = true;
    skin->m_pMaterialLibrary->Add(m);
    skin->m_kind = EV_OBJKIND_EMBEDDED;
    std::unique_ptr<EV_Actor> actor(actortest::NewStillActor(EvVector3(4, 4, 4)));
    actor->m_lightingMode = 0;
    for (const char* name : {"wait", "skill01"}) {
      SPose pose;
      pose.m_name = name;
      pose.m_first = 0;
      pose.m_last = 0;
      actor->m_poses.Set(name, pose);
    }
    actor->m_skins.push_back(skin);
    actor->Build();
    // Where the UI engine looks for actors.
    clienttest::Put("model/actor/smith_probe.koa", "");
    actortest::WriteBytes("model/actor/smith_probe.koa", actortest::ActorFileBytes(*actor));
    return true;
  }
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
