// A UI model drawn through the Direct3D 8 device on the gl back end: the
// model's viewport is exactly its target rectangle (cut by the clip), so what
// the actor draws lands inside it and nowhere else. The actor's passes are
// replaced by a wide quad across the camera's view, in the opaque pass, so
// that the whole viewport is painted; the pixels are compared with the quad's
// and the background's colours.
#include <evplat/d3d8/d3d8_gl.h>
#include <sys/stat.h>

#include <string>

#include "dx8_test_support.h"
#include "sdk/actor/actor_test_support.h"
#include "ui/evui_model.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui_gl_support.h"

using namespace dx8test;
using namespace ui;
using namespace uigltest;

namespace {

const DWORD kBackground = 0xFF102030u;
const uint32_t kQuad = 0xFF20C040u;

EvUiRenderDeviceImpl_Ev* g_render = nullptr;

// A quad of 2000 x 2000 in the plane y = 0, facing the camera 60 above it.
void PaintView(EV_ActorInstance*, ev_graph::EvgDevice*, int kind) {
  if (kind != UI_ACTOR_PASS_ALL) return;
  SUiVector corner{-1000.0f, 0.0f, -1000.0f}, a{1.0f, 0.0f, 0.0f}, b{0.0f, 0.0f, 1.0f};
  g_render->FillWorldQuad(corner, a, b, 2000, 2000, &kQuad);
}

class ModelGlTest : public Dx8Test {
 protected:
  ModelGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir.Enter("/tmp/evui_model_gl_XXXXXX");
    ASSERT_TRUE(Start("[base.localization]\nDefaultCodePage = \"GBK\"\n", 320, 240));
    m_actors = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_actors->Init(ini));
    m_actors->AddSearchPath("model\\actor\\", EV_DATA_ACTOR);
    EV_Actor actor;
    actortest::FillSimpleActor(actor, 4);
    mkdir("model", 0755);
    mkdir("model/actor", 0755);
    actortest::WriteBytes("model/actor/fig.koa", actortest::ActorFileBytes(actor));
    m_render.SetDevice(Device());
    g_render = &m_render;
    SetUiActorRenderer(&PaintView);
    m_model = m_factory.CreateModel("fig");
    ASSERT_NE(m_model, nullptr);
  }
  void TearDown() override {
    SetUiActorRenderer(nullptr);
    if (m_model) m_model->Release();
    if (m_actors) {
      m_actors->Shutdown();
      delete m_actors;
    }
    Dx8Test::TearDown();
    m_dir.Leave();
  }
  // One UI frame over a cleared screen with the model drawn into rect.
  void DrawFrame(const SUiRect& rect, const SUiRect* clip) {
    ASSERT_TRUE(Device()->Clear(false, true, true, kBackground, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    m_render.BeginRender();
    m_render.DrawModel(m_model, rect, clip, 1.0f);
    m_render.EndRender();
    Device()->EndScene();
  }

  evtest::ScratchDir m_dir;
  EvEngineActor* m_actors = nullptr;
  EvUiRenderDeviceImpl_Ev m_render;
  EvUiModelFactoryImpl_Ev m_factory{nullptr};
  IUiModel* m_model = nullptr;
};

TEST_F(ModelGlTest, AModelPaintsItsRectangleCutByTheClipAndNothingAroundIt) {
  struct Case {
    const char* what;
    SUiRect rect;
    bool clipped;
    SUiRect clip;
    SUiRect painted;  // what the viewport covers
  } cases[] = {
      {"unclipped", SUiRect(40, 30, 139, 99), false, SUiRect(), SUiRect(40, 30, 139, 99)},
      {"clipped on the left and below", SUiRect(40, 30, 139, 99), true, SUiRect(90, 0, 319, 79),
       SUiRect(90, 30, 139, 79)},
      {"at the screen's corner", SUiRect(0, 0, 49, 19), false, SUiRect(), SUiRect(0, 0, 49, 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawFrame(c.rect, c.clipped ? &c.clip : nullptr);
    const SUiRect& p = c.painted;
    const int midX = (p.left + p.right) / 2, midY = (p.top + p.bottom) / 2;
    struct Spot {
      int x, y;
      bool inside;
    } spots[] = {
        {p.left, p.top, true},       {p.right, p.bottom, true},  {midX, midY, true},
        {p.left - 1, midY, false},   {p.right + 1, midY, false}, {midX, p.top - 1, false},
        {midX, p.bottom + 1, false}, {300, 220, false},
    };
    for (const Spot& s : spots) {
      if (s.x < 0 || s.y < 0 || s.x >= 320 || s.y >= 240) continue;
      EXPECT_TRUE(Near(Pixel(UINT(s.x), UINT(s.y)), s.inside ? kQuad : kBackground)) << s.x << "," << s.y;
    }
  }
}

TEST_F(ModelGlTest, AModelWithoutAnActorOrOutsideItsClipLeavesTheScreenAlone) {
  IUiModel* empty = m_factory.CreateModel("");
  ASSERT_NE(empty, nullptr);
  const SUiRect rect(40, 30, 139, 99), beside(200, 0, 299, 99);
  ASSERT_TRUE(Device()->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  m_render.BeginRender();
  m_render.DrawModel(empty, rect, nullptr, 1.0f);
  m_render.DrawModel(m_model, rect, &beside, 1.0f);
  m_render.EndRender();
  Device()->EndScene();
  empty->Release();
  for (int y : {30, 64, 99})
    for (int x : {40, 90, 139, 250}) EXPECT_TRUE(Near(Pixel(UINT(x), UINT(y)), kBackground)) << x << "," << y;
}

}  // namespace
