// The engine's UI models and the model factory's live set.
#include "ui/evui_model.h"

#include <string>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material_instance.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_log.h"
#include "base/math/ev_camera.h"
#include "graph/evg_graph.h"
#include "ui/evui_desktop.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiModelImpl_Ev, IUiModel, 0, nullptr)

namespace {

void RenderOwnPass(EV_ActorInstance* instance, ev_graph::EvgDevice* device, int kind) {
  instance->Render(device, kind);
}

static_assert(static_cast<int>(UI_ACTOR_PASS_ALL) == static_cast<int>(EV_PASS_ALL), "the actor's kind of every material");

UiActorRenderFn g_actorRenderer = nullptr;

}  // namespace

void SetUiActorRenderer(UiActorRenderFn renderer) { g_actorRenderer = renderer; }

void UiRenderActor(EV_ActorInstance* instance, ev_graph::EvgDevice* device) {
  if (!instance) return;
  UiActorRenderFn render = g_actorRenderer ? g_actorRenderer : RenderOwnPass;
  render(instance, device, UI_ACTOR_PASS_ALL);
}

// ---- models ------------------------------------------------------------------------------

EvUiModelImpl_Ev::EvUiModelImpl_Ev() : EvUiModelImpl_Ev(nullptr) {}

EvUiModelImpl_Ev::EvUiModelImpl_Ev(ev_graph::EvgDevice* device)
    : m_pDevice(device), m_pInstance(nullptr), m_pCamera(new ev_base::EvCamera()) {
  m_pCamera->SetProjection(FOV_DEGREES * DEGREE, ASPECT, NEAR_PLANE, FAR_PLANE);
  m_pCamera->LookAt(EvVector3(0.0f, EYE_HEIGHT, 0.0f), EvVector3(0.0f, 0.0f, 0.0f), EvVector3(0.0f, 0.0f, 1.0f));
}

EvUiModelImpl_Ev::~EvUiModelImpl_Ev() {
  FreeInstance();
  delete m_pCamera;
  m_pCamera = nullptr;
  m_strFileName.clear();
}

void EvUiModelImpl_Ev::FreeInstance() {
  if (!m_pInstance) return;
  // The actor engine may already be gone at shut-down; the instance then
  // goes with its definition's pool.
  if (EvEngineActor* engine = EvEngineActor_Get())
    engine->DestroyInstance(m_pInstance);
  else
    delete m_pInstance;
  m_pInstance = nullptr;
}

void EvUiModelImpl_Ev::Destroy() { IUiModel::Destroy(); }

bool EvUiModelImpl_Ev::Load(const char* fileName) {
  if (!fileName) return false;
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine) return false;
  EV_ObjectInst* made = engine->CreateInstance(EV_DATA_ACTOR, fileName);
  if (!made) return false;
  if (!made->IsKindOf(&EV_ActorInstance::ms_classType)) {
    // An actor name that resolves to another kind of definition.
    engine->DestroyInstance(made);
    if (ev_base::EvLog* log = UiLog()) log->Error("[UI] model '%s' is not an actor\n", fileName);
    return false;
  }
  EV_ActorInstance* instance = static_cast<EV_ActorInstance*>(made);
  // The poses of the related act files are merged before "wait" plays.
  if (!instance->GetActor() || !instance->GetActor()->LoadRelatedActFiles(0)) {
    engine->DestroyInstance(made);
    return false;
  }
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  instance->Create(device ? device : m_pDevice, nullptr);
  instance->PlayPose("wait", true, 1.0f, false, false, false);
  // The new instance gets its first pose before it is first drawn.
  engine->UpdateInstances(1);
  // A second Load replaces the instance it had.
  FreeInstance();
  m_pInstance = instance;
  m_strFileName = fileName;
  return true;
}

bool EvUiModelImpl_Ev::PlayPose(const char* pose) {
  if (!m_pInstance || !pose) return false;
  return m_pInstance->PlayPose(pose, true, 1.0f, false, false, false);
}

// ---- the factory ------------------------------------------------------------------------------

IUiModel* IUiModelFactory::CreateModel(const char* fileName) {
  IUiModel* model = NewModel();
  if (!model) return nullptr;
  model->AddRef();
  if (fileName && *fileName) {
    bool loaded = model->Load(fileName);
    if (!loaded) {
      for (const std::string& folder : EvUiGetDesktop().GetTexturePaths())
        if ((loaded = model->Load((folder + fileName).c_str()))) break;
    }
    if (!loaded) {
      if (ev_base::EvLog* log = UiLog())
        log->Error("[UI] model '%s' not found under its name or in any texture folder\n", fileName);
      model->Release();
      return nullptr;
    }
  }
  if (m_LiveModels.find(model) != m_LiveModels.end()) EvAssertFailed("iterFinder==m_LiveModels.end()", "evui_model", 89);
  m_LiveModels[model] = 0;
  return model;
}

}  // namespace ui
