// The engine's UI models: one actor instance of the actor engine shown through
// a private camera, and the factory that makes them by actor name. A model
// that cannot load its actor under its name or in any of the desktop's
// texture folders is not made (null, with one log line); a model made with an
// empty name has no actor instance, draws nothing and plays no pose. The
// model gives its instance back to the actor engine when it is deleted.
//
// A model's instance is drawn in two passes, opaque materials first and then
// transparent ones, each through an installable renderer (by default the
// instance's own Render); tests and tools watch or replace it with
// SetUiActorRenderer.
#pragma once

#include "ui/evui_interfaces.h"

class EV_ActorInstance;

namespace ev_base {
class EvCamera;
}

namespace ev_graph {
class EvgDevice;
}

namespace ui {

class EvUiModelImpl_Ev : public IUiModel {
  EV_OBJECT_DECLARE(EvUiModelImpl_Ev)

 public:
  // The camera's fixed view and lens.
  static constexpr float FOV_DEGREES = 45.0f;
  static constexpr float DEGREE = 0.0174532924f;
  static constexpr float ASPECT = 1.3333334f;
  static constexpr float NEAR_PLANE = 3.0f;
  static constexpr float FAR_PLANE = 5000.0f;
  static constexpr float EYE_HEIGHT = 60.0f;

  EvUiModelImpl_Ev();
  explicit EvUiModelImpl_Ev(ev_graph::EvgDevice* device);
  ~EvUiModelImpl_Ev() override;

  void Destroy() override;
  bool Load(const char* fileName) override;
  // The actor engine animates the instance itself.
  void Update(uint32_t) override {}
  bool PlayPose(const char* pose) override;

  EV_ActorInstance* GetActorInstance() const { return m_pInstance; }
  ev_base::EvCamera* GetCamera() const { return m_pCamera; }
  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }

 private:
  void FreeInstance();

  ev_graph::EvgDevice* m_pDevice;
  EV_ActorInstance* m_pInstance;
  ev_base::EvCamera* m_pCamera;
};

class EvUiModelFactoryImpl_Ev : public IUiModelFactory {
 public:
  explicit EvUiModelFactoryImpl_Ev(ev_graph::EvgDevice* device) : m_pDevice(device) {}
  IUiModel* NewModel() override { return new EvUiModelImpl_Ev(m_pDevice); }
  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }

 private:
  ev_graph::EvgDevice* m_pDevice;
};

// The actor instance's pass kind a model draws with: every material (the
// instance itself draws its opaque skins before the others).
enum { UI_ACTOR_PASS_ALL = 3 };

// Draws one pass of an actor instance on the device with the transforms
// already set.
typedef void (*UiActorRenderFn)(EV_ActorInstance* instance, ev_graph::EvgDevice* device, int kind);
// Null goes back to the instance's own Render.
void SetUiActorRenderer(UiActorRenderFn renderer);
// The instance in one pass of every material; nothing for a null instance.
void UiRenderActor(EV_ActorInstance* instance, ev_graph::EvgDevice* device);

}  // namespace ui
