// The Lua-driven scene behind the login screens. Each login stage holds one
// renderer, loads its own script into it and drives it: the script is
// called back at fixed points of the stage's life, of every frame and of the
// input (OnStart, OnTick, OnStop, OnBeforeRender ... OnSelectRole2), and
// builds its scene through the global functions the renderer registers.
// A script that sets the global BackgroundColor (0xRRGGBB) has the window
// cleared to that colour behind its scene, so the empty space round the
// stage is the scene's own backdrop.
// At most one renderer is current (between Start and Stop); every script
// function acts on the current one through g_pCurStageScriptRender and does
// nothing, or answers its default, while there is none.
//
// Failure rule: a script that does not run makes LoadScript answer false and
// the stage runs without one (every hook does nothing); a failing callback
// logs its own ERRO line on the root log and the frame goes on.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "base/math/ev_camera.h"
#include "present/actor_instance.h"

class EvLuaBase;
namespace ev_graph {
class EvgDevice;
}

struct SSelectRole;
struct SCreateRole;

class CStageScriptRender {
 public:
  enum { CAMERAS = 2, RENDER_STEP_NONE = 255 };

  CStageScriptRender();
  virtual ~CStageScriptRender();
  virtual const char* GetClassName() const { return "CStageScriptRender"; }

  bool LoadScript(const char* path);
  bool UnloadScript();
  bool HasScript() const { return m_pScript != nullptr; }
  EvLuaBase* GetScript() const { return m_pScript; }

  void Start();
  void Tick(uint32_t elapsedMs);
  void Render(ev_graph::EvgDevice* device);
  void Stop();
  void BeforeRenderRole(ev_graph::EvgDevice* device);
  void AfterRenderRole(ev_graph::EvgDevice* device);

  void OnKeyDown(int32_t key);
  void OnMouseWheel(int32_t delta);
  void OnMouseLDown(int32_t x, int32_t y);
  void OnMouseRDown(int32_t x, int32_t y);
  void OnMouseLUp(int32_t x, int32_t y);
  void OnMouseLDrag(int32_t a, int32_t b, int32_t c, int32_t d);
  void OnMouseRDrag(int32_t a, int32_t b, int32_t c, int32_t d);
  void OnClickCreateRoleStart();
  void OnClickCreateRoleEnd();
  void OnEnterStep(int32_t a, int32_t b);
  void OnSelectRole2(SSelectRole* role);

  // One named actor of the script: its instance and the poses queued behind
  // the playing one (only the actor "login" queues).
  struct SQueuedPose {
    std::string pose;
    bool loop;
    float speed;
  };
  class SActor : public EV_PoseNotify {
   public:
    ~SActor() override {}
    void OnPoseStart(const SPose*) override {}
    void OnPoseEnd(const SPose* pose) override;
    // The queued play: a "scene" pose plays at once, any other waits behind
    // the playing pose, which is hurried by the length of the backlog.
    void PlayQueued(const char* pose, bool loop);

    std::string file;
    EV_ActorInstance* instance = nullptr;
    std::deque<SQueuedPose> queue;
  };

  // The script's actors. ActorAdd answers false (only its INFO line logged)
  // when the name is taken or the actor cannot be made; nothing is mapped.
  bool ActorAdd(const char* name, const char* file);
  bool ActorRemove(const char* name);
  SActor* FindActor(const std::string& name) const;
  size_t GetActorCount() const { return m_actors.size(); }

  // The create stage's roles, by name; not owned.
  void RoleAdd(const char* name, SCreateRole* role);
  SCreateRole* FindRole(const std::string& name) const;
  void ClearRoles() { m_roles.clear(); }
  void OnSelectRole(SCreateRole* role);

  // The select stage's showcase roles, by name; not owned.
  void RoleAdd2(const char* name, SSelectRole* role);
  void ClearRoles2() { m_roles2.clear(); }
  SSelectRole* FindRole2(const std::string& name) const;

  // The view values the script sets; camera 0's are applied at Render.
  struct SCameraValues {
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 3.14159265f / 1.9f;
    float forward = 600.0f;
    float upOffset = 10.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
  };
  struct SRelative {
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f, forward = 0.0f, upOffset = 0.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
    bool changed = false;
  };

  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }
  ev_base::EvCameraGame& GameCamera(int index) { return m_gameCameras[index]; }
  SCameraValues& Camera(int index) { return m_cameras[index]; }
  SRelative& Relative() { return m_relative; }
  bool& ViewChanged(int index) { return m_bViewChanged[index]; }
  bool& ProjChanged(int index) { return m_bProjChanged[index]; }
  EV_ActorInstance* m_pLoginActor;
  float m_fFov;
  float m_fAspect;
  float m_fNear;
  float m_fFar;
  bool m_bDoorRender;
  int32_t m_nCurRoleIndex;
  uint8_t m_cRenderStep;
  int8_t m_cCurSelFaction = -1;  // the create stage's current faction

 private:
  void Call(const char* name, const char* errorFormat, const char* signature, ...);
  void RegisterFunctions();
  void ApplyCamera(ev_graph::EvgDevice* device);
  void RenderActors();
  void RenderRoles();
  void DestroyActors();
  void ResetRoles();

  EvLuaBase* m_pScript;
  ev_graph::EvgDevice* m_pDevice;
  std::map<std::string, SActor*> m_actors;
  std::map<std::string, SCreateRole*> m_roles;
  std::map<std::string, SSelectRole*> m_roles2;
  ev_base::EvCameraGame m_gameCameras[CAMERAS];
  SCameraValues m_cameras[CAMERAS];
  bool m_bViewChanged[CAMERAS];
  bool m_bProjChanged[CAMERAS];
  SRelative m_relative;
};


// The renderer between its Start and its Stop, or null.
extern CStageScriptRender* g_pCurStageScriptRender;

// One showcase role of the create stage. The renderer reads its faction,
// party, gender, body, weapons, effects and name, and sets linked and scale;
// the stage owns the instances and the body reports its pose events here.
struct SCreateRole : public EV_PoseNotify {
  enum { PARTS = 4 };
  ~SCreateRole() override {}
  // "spawn" events make a short effect: "file [follow [gender]]".
  void OnPoseEvent(const SPose* pose, const SPoseEvent* event) override;
  void HandlePoseEvent(const char* name, const char* param);

  uint8_t faction = 0;
  uint8_t party = 0;
  uint8_t sex = 0;
  int8_t hair = 0;
  int8_t face = 0;
  EV_ActorInstance* path = nullptr;
  std::string name;
  uint8_t linked = 0;
  float scale = 1.0f;
  EV_ActorInstance* pRole = nullptr;  // the body model
  EV_ActorInstance* parts[PARTS] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<EV_ActorInstance*> effects;
};
