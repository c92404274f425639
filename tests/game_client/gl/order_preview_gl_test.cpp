// The order preview on the ground: the sample order (its table, its node
// file and the preview mark that our actor tool builds) placed from its
// item by a player standing in the sample scene's yard, drawn through the
// client's scene engine on the gl back end and read back. Where each node
// of the preview lies, projected through the test's own camera, the
// picture shows the mark's orange; an empty cell of the grid between the
// nodes and, after Cancel, every node show the yard as drawn before.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/math/ev_camera.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "item_gl_client.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_item/item_operator_clt.h"
#include "gs_order/gs_order_clt.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "sdk/scene/scene_camera_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/ui_main.h"

namespace order_preview_gl_test {

namespace {

using scenetest::Vec;
using worldgl::Near;

constexpr int kWidth = 1024, kHeight = 768;
constexpr double kFov = 0.8;
constexpr DWORD kClear = 0xFF6080B0u;
// The preview mark's picture (client/image_src/achieve_order.txt).
constexpr DWORD kMark = 0xFFFF8C00u;  // 255, 140, 0
// The sample order: its item and its five nodes.
constexpr uint16_t kOrderItem = 52001;
constexpr int kNodes = 5;
// Where the player stands: the open yard of the sample scene.
constexpr float kStandX = 2550, kStandY = 2450;

int Distance(DWORD a, DWORD b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

// The item client over the sample layouts with the client's scene engine
// too, the sample order tables and the real order client.
class GlOrderClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    ClientTest::SetUp();
    if (HasFatalFailure()) return false;
    std::string engines = worldgl::EngineIni();
    const std::string ui = "ui = \"local,EvUi\"\n";
    const size_t at = engines.find(ui);
    if (at == std::string::npos) return false;
    engines.insert(at + ui.size(), "scene = \"local,CPresentSceneMgr\"\n");
    clienttest::Put("client_engine.ini", engines);
    if (symlink(EV_CLIENT_DIR "/packed", "packed") != 0) return false;
    if (!StartBase()) return false;
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
    CGameScriptRegMgr* reg = new CGameScriptRegMgr();
    if (!reg->Init()) return false;
    SetGameScriptRegMgr(reg);
    for (const char* file :
         {"local/common/order/orders.csv", "local/common/order/order_wedge.csv", "local/common/order/orders.lua"})
      clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    moreSystems = "order = CGameSystemOrderClt\n";
    if (!StartItems()) return false;
    CItemClass& c = classes->Add(kOrderItem);
    c.m_ID = kOrderItem;
    c.m_Type = CItemOperator_Clt::TYPE_ORDER;
    c.m_Name = "wedge";
    MakeLocalUser();
    return true;
  }
  CGameUser* User() { return user; }
  CItemInstance* OrderItem() {
    CItemInstance* item = NewItem(kOrderItem);
    if (item) item->m_Serial = 77;
    return item;
  }
};

class OrderPreviewGlTest : public dx8test::Dx8Test {
 protected:
  OrderPreviewGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    EvEngineActor* actors = EvEngineActor_Get();
    ASSERT_NE(actors, nullptr);
    actors->AddSearchPath("packed/model/actor/", EV_DATA_ACTOR);
    actors->AddSearchPath("packed/model/actor/", EV_DATA_SKIN);
    m_orders = FindGsOrderClt();
    ASSERT_NE(m_orders, nullptr) << m_client.Log();
    m_engine = dynamic_cast<CPresentSceneMgr*>(EvGetBase()->FindEngine("Tessaline"));
    ASSERT_NE(m_engine, nullptr) << m_client.Log();
    m_scene = dynamic_cast<CPresentScene*>(m_engine->LoadScene("packed/scene/sample/sample.scn", false, false));
    ASSERT_NE(m_scene, nullptr) << m_client.Log();
    GetPresent()->SetScene(m_scene);
    for (int i = 0; i < 3; ++i) {
      m_scene->UpdateViewer(EvVector3(kStandX, kStandY, 0.0f));
      EvGetBase()->Tick();
    }
    float ground = 0;
    ASSERT_TRUE(m_scene->GetGroundHeight(kStandX, kStandY, ground, false));
    CGameUser* me = m_client.User();
    me->m_position = EvVector3(kStandX, kStandY, ground);
    me->m_direction = EvVector3(0, 1, 0);
    m_focus = {kStandX, kStandY + 40, ground};
    m_eye = {m_focus.x, m_focus.y - 500, m_focus.z + 400};
  }
  void TearDown() override {
    if (m_orders) m_orders->CancelPlacement();
    for (CItemInstance*& item : m_items) CGsItem::DeleteItem(item);
    if (m_scene) {
      GetPresent()->SetScene(nullptr);
      m_engine->DestroyScene(m_scene);
    }
    m_client.End();
    m_device = nullptr;
    Dx8Test::TearDown();
  }
  // One frame of the scene from the test's camera, read back whole.
  std::vector<DWORD> Draw() {
    ev_base::EvCamera camera;
    camera.SetProjection(float(kFov), float(kWidth) / kHeight, 10.0f, 8000.0f);
    camera.LookAt(EvVector3(m_eye.x, m_eye.y, m_eye.z), EvVector3(m_focus.x, m_focus.y, m_focus.z),
                  EvVector3(0, 0, 1));
    camera.UpdateFrustum();
    std::vector<DWORD> frame;
    for (int f = 0; f < 2; ++f) {
      m_scene->UpdateViewer(EvVector3(kStandX, kStandY, 0.0f));
      EvGetBase()->Tick();
      // The scene's own tick places its effects where their owners put them.
      m_scene->Tick(30);
      m_device->SetCamera(&camera);
      EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
      EXPECT_TRUE(m_device->BeginScene());
      m_scene->Render(&camera, m_device, 2);
      m_scene->Render(&camera, m_device, 1);
      m_device->EndScene();
    }
    UINT width = 0, height = 0;
    frame = BackBuffer(&width, &height);
    EXPECT_EQ(width, UINT(kWidth));
    EXPECT_EQ(height, UINT(kHeight));
    return frame;
  }
  bool Project(const EvVector3& p, int& x, int& y) const {
    const scenetest::ScreenPoint at = scenetest::ProjectLookAt(Vec{p.x, p.y, p.z}, m_eye, m_focus, kFov, kWidth, kHeight);
    x = int(std::lround(at.x));
    y = int(std::lround(at.y));
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight;
  }
  static DWORD At(const std::vector<DWORD>& frame, int x, int y) { return frame[size_t(y) * kWidth + size_t(x)]; }

  GlOrderClient m_client;
  CGameSystemOrderClt* m_orders = nullptr;
  CPresentSceneMgr* m_engine = nullptr;
  CPresentScene* m_scene = nullptr;
  std::vector<CItemInstance*> m_items;
  Vec m_focus{0, 0, 0}, m_eye{0, 0, 0};
};

TEST_F(OrderPreviewGlTest, ThePreviewMarksEachNodeOnTheGroundAndCancelTakesThemAway) {
  const std::vector<DWORD> before = Draw();
  CItemInstance* item = m_client.OrderItem();
  ASSERT_NE(item, nullptr);
  m_items.push_back(item);
  m_orders->UseOrderItem(item, true);
  ASSERT_TRUE(m_orders->IsPlacing()) << m_client.Log();
  COrder* preview = m_orders->GetPreview();
  ASSERT_NE(preview, nullptr);
  std::vector<EvVector3> nodes;
  for (OrderNode* node = preview->m_pTemplate->FirstNode(); node; node = node->next) nodes.push_back(node->position);
  ASSERT_EQ(nodes.size(), size_t(kNodes));
  // Each node keeps its mark, an effect of the sample order's "aeffect".
  const std::string mark = preview->m_pTemplate->nodeEffect;
  EXPECT_EQ(mark, "order_node");
  for (OrderNode* node = preview->m_pTemplate->FirstNode(); node; node = node->next) {
    const uint32_t handle = static_cast<uint32_t>(
        reinterpret_cast<uintptr_t>(node->FindObject(CGameSystemOrderClt::NODE_EFFECT_SLOT)));
    ASSERT_NE(handle, 0u) << m_client.Log();
    EXPECT_NE(m_scene->GetEffect(mark.c_str(), handle), nullptr) << node->key;
  }
  // Each node lies on the ground of the yard.
  for (const EvVector3& n : nodes) {
    float ground = 0;
    ASSERT_TRUE(m_scene->GetGroundHeight(n.x, n.y, ground, false));
    EXPECT_NEAR(n.z, ground, 0.5f);
  }
  const std::vector<DWORD> placing = Draw();
  for (const EvVector3& n : nodes) {
    int x = 0, y = 0;
    ASSERT_TRUE(Project(EvVector3(n.x, n.y, n.z + 2), x, y));
    SCOPED_TRACE(testing::Message() << "node at " << n.x << "," << n.y << " pixel " << x << "," << y);
    EXPECT_TRUE(Near(At(placing, x, y), kMark, 40));
    EXPECT_GT(Distance(At(before, x, y), kMark), 120) << "the yard itself is not that orange";
  }
  // The empty cell between the two back nodes: the yard as before.
  OrderNode* left = preview->m_pTemplate->FindNode(4);
  OrderNode* right = preview->m_pTemplate->FindNode(5);
  ASSERT_TRUE(left && right);
  const EvVector3 gap((left->position.x + right->position.x) / 2, (left->position.y + right->position.y) / 2,
                      (left->position.z + right->position.z) / 2);
  int gx = 0, gy = 0;
  ASSERT_TRUE(Project(gap, gx, gy));
  EXPECT_TRUE(Near(At(placing, gx, gy), At(before, gx, gy), 8));

  m_orders->CancelPlacement();
  EXPECT_FALSE(m_orders->IsPlacing());
  const std::vector<DWORD> after = Draw();
  for (const EvVector3& n : nodes) {
    int x = 0, y = 0;
    ASSERT_TRUE(Project(EvVector3(n.x, n.y, n.z + 2), x, y));
    EXPECT_TRUE(Near(At(after, x, y), At(before, x, y), 8)) << x << "," << y;
  }
}

}  // namespace

}  // namespace order_preview_gl_test
