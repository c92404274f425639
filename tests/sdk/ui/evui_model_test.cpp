// The engine's UI models: made by actor name through the model factory, with
// the desktop's texture folders as the second try; the live set, poses, the
// fixed camera, and a model drawn into a viewport on its target rectangle
// with its view and lens, opaque pass first, as the recording device logs it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/math/ev_camera.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui_draw_support.h"
#include "ui_model_support.h"

namespace {

using namespace ui;
using uitest::RecordDevice;

// What the installed renderer saw while a pass was drawn.
struct PassSeen {
  int kind;
  uint32_t ambient, zTest, zWrite, lighting;
  EvMatrix4 inverseView;
};
RecordDevice* g_device = nullptr;
std::vector<PassSeen>* g_passes = nullptr;

void WatchPass(EV_ActorInstance*, ev_graph::EvgDevice* device, int kind) {
  EXPECT_EQ(device, g_device);
  g_device->Log("render " + std::to_string(kind));
  g_passes->push_back({kind, g_device->states[ev_graph::EVGRS_AMBIENT], g_device->states[ev_graph::EVGRS_DEPTH_TEST],
                       g_device->states[ev_graph::EVGRS_DEPTH_WRITE], g_device->states[ev_graph::EVGRS_LIGHTING],
                       g_device->m_matInverseView});
}

bool SameMatrix(const EvMatrix4& a, const EvMatrix4& b, float eps = 1e-4f) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(a.m[i] - b.m[i]) > eps) return false;
  return true;
}

class EngineModelTest : public uitest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_render.SetDevice(&m_device);
    g_device = &m_device;
    g_passes = &m_passes;
    m_lines.clear();
  }
  void TearDown() override {
    for (IUiModel* m : m_held) m->Release();
    m_held.clear();
    ModelTest::TearDown();
  }
  EvUiModelImpl_Ev* Made(const char* name) {
    IUiModel* m = m_factory.CreateModel(name);
    if (m) m_held.push_back(m);
    return static_cast<EvUiModelImpl_Ev*>(m);
  }

  RecordDevice m_device;
  EvUiRenderDeviceImpl_Ev m_render;
  EvUiModelFactoryImpl_Ev m_factory{&m_device};
  std::vector<IUiModel*> m_held;
  std::vector<PassSeen> m_passes;
};

TEST_F(EngineModelTest, TheFactoryFindsAnActorByItsNameThenInEachTextureFolder) {
  ASSERT_FALSE(D().GetTexturePaths().empty());
  const std::string folder = D().GetTexturePaths()[0];
  PutActor("fig");
  PutActor(folder + "pet");
  struct Case {
    const char* name;
    bool made;
    std::string file;  // the name the model keeps
  } cases[] = {
      {"fig", true, "fig"},
      {"pet", true, folder + "pet"},
      {"ghost", false, ""},
  };
  int live = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_lines.clear();
    EvUiModelImpl_Ev* m = Made(c.name);
    if (!c.made) {
      EXPECT_EQ(m, nullptr);
      EXPECT_TRUE(HasLine(std::string("[UI] model '") + c.name + "' not found")) << c.name;
      EXPECT_EQ(m_factory.GetLiveCount(), live);
      continue;
    }
    ASSERT_NE(m, nullptr);
    ++live;
    EXPECT_TRUE(m->IsKindOf(&EvUiModelImpl_Ev::ms_classType));
    EXPECT_EQ(m->GetRefCount(), 1);
    EXPECT_TRUE(m_factory.IsLive(m));
    EXPECT_EQ(m->m_strFileName, c.file);
    ASSERT_NE(m->GetActorInstance(), nullptr);
    // Loading starts the pose "wait", looping, and gives it its first millisecond.
    ASSERT_NE(m->GetActorInstance()->GetCurrentPose(), nullptr);
    EXPECT_EQ(m->GetActorInstance()->GetCurrentPose()->m_name, "wait");
    EXPECT_TRUE(m->GetActorInstance()->IsLooping());
    EXPECT_GT(m->GetActorInstance()->GetFrame(), 0.0f);
  }
  EXPECT_EQ(m_factory.GetLiveCount(), 2);
  EXPECT_EQ(LiveInstances(), 2);
}

TEST_F(EngineModelTest, AnEmptyNameGivesARegisteredModelWithoutAnActorThatDrawsNothing) {
  for (const char* name : {"", static_cast<const char*>(nullptr)}) {
    EvUiModelImpl_Ev* m = Made(name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetRefCount(), 1);
    EXPECT_TRUE(m_factory.IsLive(m));
    EXPECT_EQ(m->GetActorInstance(), nullptr);
    EXPECT_FALSE(m->PlayPose("wait"));
    m_render.DrawModel(m, SUiRect(0, 0, 99, 99), nullptr, 1.0f);
  }
  EXPECT_TRUE(m_device.calls.empty());
  EXPECT_TRUE(m_passes.empty());
  EXPECT_EQ(LiveInstances(), 0);
}

TEST_F(EngineModelTest, APoseTheActorLacksIsRefusedAndTheCurrentPoseGoesOn) {
  PutActor("fig");
  EvUiModelImpl_Ev* m = Made("fig");
  ASSERT_NE(m, nullptr);
  EV_ActorInstance* inst = m->GetActorInstance();
  EXPECT_TRUE(m->PlayPose("run"));
  EXPECT_EQ(inst->GetCurrentPose()->m_name, "run");
  EXPECT_TRUE(inst->IsLooping());
  EXPECT_FALSE(inst->IsBlending());
  EXPECT_FALSE(m->PlayPose("fly"));
  EXPECT_FALSE(m->PlayPose(nullptr));
  EXPECT_EQ(inst->GetCurrentPose()->m_name, "run");
}

TEST_F(EngineModelTest, TheLastReleaseTakesTheModelOutOfTheLiveSetAndGivesItsActorBack) {
  PutActor("fig");
  IUiModel* m = m_factory.CreateModel("fig");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LiveInstances(), 1);
  m->AddRef();  // a view that shows it
  m->Release();
  EXPECT_TRUE(m_factory.IsLive(m));
  EXPECT_EQ(LiveInstances(), 1);
  m->Release();
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
  EXPECT_EQ(LiveInstances(), 0);
}

TEST_F(EngineModelTest, WithoutAnActorEngineNoModelIsMadeAndALineSaysSo) {
  PutActor("fig");
  m_actors->Shutdown();
  delete m_actors;
  m_actors = nullptr;
  EXPECT_EQ(Made("fig"), nullptr);
  EXPECT_TRUE(HasLine("[UI] model 'fig' not found"));
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

class SameModelFactory : public IUiModelFactory {
 public:
  IUiModel* NewModel() override { return model; }
  IUiModel* model = nullptr;
};

TEST_F(EngineModelTest, AModelThatIsLiveAlreadyBreaksTheAssertion) {
  SameModelFactory factory;
  factory.model = new EvUiModelImpl_Ev(&m_device);
  IUiModel* first = factory.CreateModel("");
  ASSERT_EQ(first, factory.model);
  EXPECT_NE(evtest::Thrown([&] { factory.CreateModel(""); }).find("iterFinder==m_LiveModels.end()"),
            std::string::npos);
  // The second call took its caller's reference before it broke.
  EXPECT_EQ(first->GetRefCount(), 2);
  first->Release();
  first->Release();
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

TEST_F(EngineModelTest, TheCameraLooksDownOnTheOriginWithItsFixedLens) {
  EvUiModelImpl_Ev* m = Made("");
  ASSERT_NE(m, nullptr);
  const ev_base::EvCamera* c = m->GetCamera();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->m_fFov, 45.0f * 0.0174532924f);
  EXPECT_FLOAT_EQ(c->m_fAspect, 1.3333334f);
  EXPECT_FLOAT_EQ(c->m_fNear, 3.0f);
  EXPECT_FLOAT_EQ(c->m_fFar, 5000.0f);
  EXPECT_FLOAT_EQ(c->m_vPosition.x, 0.0f);
  EXPECT_FLOAT_EQ(c->m_vPosition.y, 60.0f);
  EXPECT_FLOAT_EQ(c->m_vPosition.z, 0.0f);
  // The origin lies straight ahead, 60 away.
  const float* v = c->m_matView.m;
  EXPECT_NEAR(std::fabs(v[14]), 60.0f, 1e-4f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(m->m_position[k], 0.0f);
    EXPECT_FLOAT_EQ(m->m_scale[k], 1.0f);
    EXPECT_FLOAT_EQ(m->m_rotation[k], 0.0f);
  }
}

TEST_F(EngineModelTest, AModelIsDrawnInAViewportOnItsRectangleOpaquePassFirstAndTheDeviceIsPutBack) {
  PutActor("fig");
  EvUiModelImpl_Ev* m = Made("fig");
  ASSERT_NE(m, nullptr);
  SetUiActorRenderer(&WatchPass);
  m->m_position[0] = 5.0f;
  m->m_scale[1] = 2.0f;
  m->m_rotation[2] = 1.5f;
  m->SetTransparency(0.8);
  m->m_dSpeed = 2.0;
  m_device.states[ev_graph::EVGRS_AMBIENT] = 0x12345678u;
  m_device.states[ev_graph::EVGRS_DEPTH_TEST] = 0;
  m_device.states[ev_graph::EVGRS_DEPTH_WRITE] = 0;
  m_device.states[ev_graph::EVGRS_LIGHTING] = 1;
  m_device.SetVertexShader(26);
  EvMatrix4 before;
  before.SetIdentity();
  before.m[12] = 7.0f;
  m_device.m_matInverseView = before;
  m_device.calls.clear();

  m_render.DrawModel(m, SUiRect(100, 50, 299, 199), nullptr, 0.5f);

  EXPECT_EQ(m_device.calls, (std::vector<std::string>{"clear depth 1", "viewport 100,50 200x150 0-1", "transform view",
                                                      "transform projection", "render 3", "pop viewport"}));
  ASSERT_EQ(m_passes.size(), 1u);
  EvMatrix4 inverse;
  m->GetCamera()->m_matView.Inverse(inverse);
  for (const PassSeen& p : m_passes) {
    EXPECT_EQ(p.ambient, 0xFFAAAAAAu);
    EXPECT_EQ(p.zTest, 1u);
    EXPECT_EQ(p.zWrite, 1u);
    EXPECT_EQ(p.lighting, 0u);
    EXPECT_TRUE(SameMatrix(p.inverseView, inverse));
  }
  // The view is the camera's; the lens keeps 45 degrees and takes the
  // rectangle's shape, 200 / 150.
  EXPECT_TRUE(SameMatrix(m_device.transforms[ev_graph::EVGTS_VIEW], m->GetCamera()->m_matView));
  const EvMatrix4& p = m_device.transforms[ev_graph::EVGTS_PROJECTION];
  EXPECT_NEAR(p.m[5], 1.0f / std::tan(22.5f * 0.0174532924f), 1e-4f);
  EXPECT_NEAR(p.m[5] / p.m[0], 200.0f / 150.0f, 1e-4f);
  // The instance takes the model's placement, its alpha times the view's, and its speed.
  EV_ActorInstance* inst = m->GetActorInstance();
  EXPECT_FLOAT_EQ(inst->GetAlphaFactor(), inst->GetActor()->m_alpha * 0.4f);
  EXPECT_FLOAT_EQ(inst->GetPoseRate(), inst->GetActor()->m_poseRate * 2.0f);
  EXPECT_FLOAT_EQ(inst->GetWorldScale().y, inst->GetActor()->m_scale.y * 2.0f);
  // Everything it changed is as it was.
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_AMBIENT], 0x12345678u);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_DEPTH_TEST], 0u);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_DEPTH_WRITE], 0u);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_LIGHTING], 1u);
  EXPECT_EQ(m_device.GetVertexShader(), 26u);
  EXPECT_TRUE(SameMatrix(m_device.m_matInverseView, before));
}

TEST_F(EngineModelTest, TheClipNarrowsTheViewportAndItsAspectAndNothingIsDrawnOutsideIt) {
  PutActor("fig");
  EvUiModelImpl_Ev* m = Made("fig");
  ASSERT_NE(m, nullptr);
  SetUiActorRenderer(&WatchPass);
  struct Case {
    const char* what;
    SUiRect rect;
    bool clipped;
    SUiRect clip;
    const char* viewport;  // null: nothing drawn
    float aspect;
  } cases[] = {
      {"unclipped", SUiRect(0, 0, 399, 99), false, SUiRect(), "viewport 0,0 400x100 0-1", 4.0f},
      {"a narrower clip", SUiRect(0, 0, 399, 99), true, SUiRect(100, 0, 199, 99), "viewport 100,0 100x100 0-1", 1.0f},
      {"a clip that cuts the top", SUiRect(10, 10, 109, 109), true, SUiRect(0, 60, 500, 500),
       "viewport 10,60 100x50 0-1", 2.0f},
      {"a clip beside the rectangle", SUiRect(0, 0, 99, 99), true, SUiRect(200, 0, 299, 99), nullptr, 0},
      {"an empty rectangle", SUiRect(10, 10, 9, 20), false, SUiRect(), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_device.calls.clear();
    m_passes.clear();
    m_render.DrawModel(m, c.rect, c.clipped ? &c.clip : nullptr, 1.0f);
    if (!c.viewport) {
      EXPECT_TRUE(m_device.calls.empty());
      EXPECT_TRUE(m_passes.empty());
      continue;
    }
    ASSERT_GE(m_device.calls.size(), 2u);
    EXPECT_EQ(m_device.calls[1], c.viewport);
    const EvMatrix4& p = m_device.transforms[ev_graph::EVGTS_PROJECTION];
    EXPECT_NEAR(p.m[5] / p.m[0], c.aspect, 1e-4f);
    EXPECT_EQ(m_passes.size(), 1u);
  }
  m_render.DrawModel(nullptr, SUiRect(0, 0, 9, 9), nullptr, 1.0f);
  EXPECT_TRUE(m_passes.empty());
}

TEST_F(EngineModelTest, AModelOfAnotherClassBreaksTheAssertion) {
  IUiModel* other = new uitest::TestModel();
  other->AddRef();
  EXPECT_NE(evtest::Thrown([&] { m_render.DrawModel(other, SUiRect(0, 0, 9, 9), nullptr, 1.0f); })
                .find("pModel->GetClassType()->IsDerivedFrom(EV_CLASS_TYPE(EvUiModelImpl_Ev))"),
            std::string::npos);
  other->Release();
}

TEST_F(EngineModelTest, WithoutAnInstalledRendererTheActorsOwnRenderIsCalled) {
  PutActor("fig");
  EvUiModelImpl_Ev* m = Made("fig");
  ASSERT_NE(m, nullptr);
  m_render.DrawModel(m, SUiRect(0, 0, 63, 63), nullptr, 1.0f);
  // The viewport is pushed and popped around the actor's own passes.
  EXPECT_EQ(m_device.calls.front(), "clear depth 1");
  EXPECT_EQ(m_device.calls.back(), "pop viewport");
  EXPECT_TRUE(m_passes.empty());
}

}  // namespace

TEST_F(EngineModelTest, AModelPlaysTheWaitPoseThatItsRelatedActFileBrings) {
  // The actor itself has only "run"; "wait" comes with the related file.
  EV_Actor walker;
  actortest::FillSimpleActor(walker, 4);
  walker.m_poses = decltype(walker.m_poses)();
  AddPose(walker, "run", 0, 3);
  walker.m_relatedActFiles = {"walker_more.koa"};
  EV_Actor more;
  actortest::FillSimpleActor(more, 6);
  more.m_poses = decltype(more.m_poses)();
  AddPose(more, "wait", 0, 5);
  mkdir("model", 0755);
  mkdir("model/actor", 0755);
  actortest::WriteBytes("model/actor/walker.koa", actortest::ActorFileBytes(walker));
  actortest::WriteBytes("model/actor/walker_more.koa", actortest::ActorFileBytes(more));
  EvUiModelImpl_Ev* m = Made("walker");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->GetActorInstance(), nullptr);
  EXPECT_EQ(m->GetActorInstance()->GetActor()->m_frameCount, 10);
  ASSERT_NE(m->GetActorInstance()->GetCurrentPose(), nullptr);
  EXPECT_EQ(m->GetActorInstance()->GetCurrentPose()->m_name, "wait");
  EXPECT_EQ(m->GetActorInstance()->GetCurrentPose()->m_first, 4) << "shifted behind the actor's own frames";
}
