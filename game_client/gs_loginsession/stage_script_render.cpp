#include "gs_loginsession/stage_script_render.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "actor/actor_sys.h"
#include "audio/ev_music.h"
#include "base/math/ev_ligth.h"
#include "base/math/ev_math.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "gs_loginsession/select_role.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/script_functions.h"

CStageScriptRender* g_pCurStageScriptRender = nullptr;

namespace {

// Lua type numbers of the values the readers accept.
enum { ARG_BOOLEAN = 1, ARG_NUMBER = 3, ARG_STRING = 4 };

// The typed readers: a missing or mistyped argument reads as 0, false or null.
float ArgF(lua_State* L, int i) {
  return EvLua_Type(L, i) == ARG_NUMBER ? static_cast<float>(EvLua_ToNumber(L, i)) : 0.0f;
}
int32_t ArgI(lua_State* L, int i) {
  if (EvLua_Type(L, i) != ARG_NUMBER) return 0;
  const double value = EvLua_ToNumber(L, i);
  // Out of range (or NaN) has no integer: it reads as a wrong argument.
  return value > -2147483649.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 0;
}
int8_t ArgC(lua_State* L, int i) { return static_cast<int8_t>(ArgI(L, i)); }
bool ArgB(lua_State* L, int i) { return EvLua_Type(L, i) == ARG_BOOLEAN && EvLua_ToBool(L, i); }
const char* ArgS(lua_State* L, int i) { return EvLua_Type(L, i) == ARG_STRING ? EvLua_ToString(L, i) : nullptr; }

// The camera of an index the data model has, or null (others are no-ops).
CStageScriptRender::SCameraValues* CameraAt(lua_State* L) {
  const int8_t index = ArgC(L, 1);
  if (!g_pCurStageScriptRender || index < 0 || index >= CStageScriptRender::CAMERAS) return nullptr;
  return &g_pCurStageScriptRender->Camera(index);
}

int L_GetCurrRoleIndex(lua_State* L) {
  EvLua_PushInt(L, g_pCurStageScriptRender ? g_pCurStageScriptRender->m_nCurRoleIndex : -1);
  return 1;
}

int L_CameraSetProjParams(lua_State* L) {
  const int8_t index = ArgC(L, 1);
  CStageScriptRender* r = g_pCurStageScriptRender;
  if (!r || index < 0 || index >= CStageScriptRender::CAMERAS) return 0;
  r->m_fFov = ArgF(L, 2);
  r->m_fAspect = ArgF(L, 3);
  r->m_fNear = ArgF(L, 4);
  r->m_fFar = ArgF(L, 5);
  r->ProjChanged(index) = true;
  return 0;
}

// One setter per view value; each marks its camera's view changed.
template <float CStageScriptRender::SCameraValues::*Field>
int L_CameraSetValue(lua_State* L) {
  if (CStageScriptRender::SCameraValues* c = CameraAt(L)) {
    c->*Field = ArgF(L, 2);
    g_pCurStageScriptRender->ViewChanged(ArgC(L, 1)) = true;
  }
  return 0;
}

int L_CameraSetPosition(lua_State* L) {
  if (CStageScriptRender::SCameraValues* c = CameraAt(L)) {
    for (int i = 0; i < 3; ++i) c->position[i] = ArgF(L, 2 + i);
    g_pCurStageScriptRender->ViewChanged(ArgC(L, 1)) = true;
  }
  return 0;
}

// The relative values are recorded for the script's own use; nothing reads them.
template <float CStageScriptRender::SRelative::*Field>
int L_CameraSetRelative(lua_State* L) {
  if (CStageScriptRender* r = g_pCurStageScriptRender) {
    r->Relative().*Field = ArgF(L, 2);
    r->Relative().changed = true;
  }
  return 0;
}

int L_CameraSetDPosition(lua_State* L) {
  if (CStageScriptRender* r = g_pCurStageScriptRender) {
    for (int i = 0; i < 3; ++i) r->Relative().position[i] = ArgF(L, 2 + i);
    r->Relative().changed = true;
  }
  return 0;
}

int L_NoEffect(lua_State*) { return 0; }

int L_CameraSetDoorRender(lua_State* L) {
  if (g_pCurStageScriptRender) g_pCurStageScriptRender->m_bDoorRender = ArgB(L, 1);
  return 0;
}

int L_StageOutputLog(lua_State* L) {
  if (!g_pCurStageScriptRender) return 0;
  const char* text = ArgS(L, 1);
  if (ev_base::EvLog* log = RootLog()) log->Info("[CStageScriptRender Output] %s\n", text ? text : "(null)");
  return 0;
}

int L_ActorAdd(lua_State* L) {
  if (CStageScriptRender* r = g_pCurStageScriptRender) r->ActorAdd(ArgS(L, 1), ArgS(L, 2));
  return 0;
}

int L_ActorRemove(lua_State* L) {
  if (CStageScriptRender* r = g_pCurStageScriptRender) r->ActorRemove(ArgS(L, 1));
  return 0;
}

CStageScriptRender::SActor* ActorArg(lua_State* L, int i) {
  const char* name = ArgS(L, i);
  return g_pCurStageScriptRender && name ? g_pCurStageScriptRender->FindActor(name) : nullptr;
}

SCreateRole* RoleArg(lua_State* L, int i) {
  const char* name = ArgS(L, i);
  return g_pCurStageScriptRender && name ? g_pCurStageScriptRender->FindRole(name) : nullptr;
}

int L_ActorLink(lua_State* L) {
  CStageScriptRender::SActor* actor = ActorArg(L, 2);
  SCreateRole* role = RoleArg(L, 1);
  if (!actor || !role) return 0;
  const float scale = ArgF(L, 4);
  role->linked = 1;
  role->scale = scale;
  if (EV_ActorInstance* body = role->pRole) {
    body->SetScale(scale, scale, scale);
    body->LinkTo(actor->instance, ArgS(L, 3));
    body->PlayPose("wait", true, 1.0f, false, false, false);
  }
  return 0;
}

int L_ActorLink2(lua_State* L) {
  CStageScriptRender::SActor* child = ActorArg(L, 1);
  CStageScriptRender::SActor* parent = ActorArg(L, 2);
  if (!child || !parent || child == parent) return 0;
  const float scale = ArgF(L, 4);
  child->instance->SetScale(scale, scale, scale);
  child->instance->LinkTo(parent->instance, ArgS(L, 3));
  child->instance->PlayPose("effect", true, 1.0f, false, false, false);
  return 0;
}

int L_ActorUnLink(lua_State* L) {
  SCreateRole* role = RoleArg(L, 1);
  if (!role || !ActorArg(L, 2)) return 0;
  role->linked = 0;
  if (role->pRole) role->pRole->Unlink();
  return 0;
}

int L_ActorPlayPose(lua_State* L) {
  CStageScriptRender::SActor* actor = ActorArg(L, 1);
  const char* pose = ArgS(L, 2);
  if (!actor || !pose) return 0;
  const bool loop = ArgB(L, 3);
  if (std::strcmp(ArgS(L, 1), "login") == 0)
    actor->PlayQueued(pose, loop);
  else
    actor->instance->PlayPose(pose, loop, 1.0f, false, false, false);
  return 0;
}

int L_ActorGetPose(lua_State* L) {
  CStageScriptRender::SActor* actor = ActorArg(L, 1);
  const SPose* pose = actor ? actor->instance->GetCurrentPose() : nullptr;
  EvLua_PushString(L, pose ? pose->m_name.c_str() : "");
  return 1;
}

void PlayOnBody(EV_ActorInstance* body, lua_State* L) {
  const char* pose = ArgS(L, 2);
  if (body && pose) body->PlayPose(pose, ArgB(L, 3), 1.0f, false, false, false);
}

int L_RolePlayPose(lua_State* L) {
  if (SCreateRole* role = RoleArg(L, 1)) PlayOnBody(role->pRole, L);
  return 0;
}

int L_RolePlayPose2(lua_State* L) {
  const char* name = ArgS(L, 1);
  SSelectRole* role = g_pCurStageScriptRender && name ? g_pCurStageScriptRender->FindRole2(name) : nullptr;
  if (role) PlayOnBody(role->pRole, L);
  return 0;
}

// The one place the scene's instances are drawn, on the frame's device.
void RenderInstance(EV_ActorInstance* instance, int kind) {
  if (instance && g_pCurStageScriptRender) instance->Render(g_pCurStageScriptRender->GetDevice(), kind);
}

ev_graph::EvgDevice* Device() { return g_pCurStageScriptRender ? g_pCurStageScriptRender->GetDevice() : nullptr; }

// Colour components come as integers; only their low byte is meant.
uint32_t ColourArg(lua_State* L, int first) {
  return MakeArgb(ArgI(L, first) & 0xFF, ArgI(L, first + 1) & 0xFF, ArgI(L, first + 2) & 0xFF, 255);
}

int L_RenderEnableLight(lua_State* L) {
  if (ev_graph::EvgDevice* d = Device()) d->SetRenderState(ev_graph::EVGRS_LIGHTING, ArgB(L, 1) ? 1 : 0);
  return 0;
}

int L_RenderSetDirLight(lua_State* L) {
  ev_graph::EvgDevice* d = Device();
  if (!d) return 0;
  EvLightRecord light = EvLightRecord();
  light.type = EV_LIGHT_DIRECTIONAL;
  for (int i = 0; i < 3; ++i) light.color[i] = static_cast<float>(ArgI(L, 2 + i)) / 255.0f;
  float x = ArgF(L, 5), y = ArgF(L, 6), z = ArgF(L, 7);
  const float length = std::sqrt(x * x + y * y + z * z);
  // A zero direction stays zero rather than turning into NaNs.
  if (length > 0.0f) {
    x /= length;
    y /= length;
    z /= length;
  }
  light.direction = EvVector3(x, y, z);
  light.attenuation0 = 1.0f;
  d->SetLight(ArgI(L, 1), &light);
  return 0;
}

int L_RenderSetEnvLight(lua_State* L) {
  if (ev_graph::EvgDevice* d = Device()) d->SetRenderState(ev_graph::EVGRS_AMBIENT, ColourArg(L, 1));
  return 0;
}

int L_RenderEnableFog(lua_State* L) {
  if (ev_graph::EvgDevice* d = Device()) d->EnableFog(ArgB(L, 1));
  return 0;
}

int L_RenderSetFog(lua_State* L) {
  if (ev_graph::EvgDevice* d = Device()) d->SetFog(ColourArg(L, 1), ArgF(L, 4), ArgF(L, 5));
  return 0;
}

int L_RenderSetBaseColor(lua_State* L) {
  if (ev_graph::EvgDevice* d = Device()) d->m_dwDefaultDrawColor = ColourArg(L, 1);
  return 0;
}

int L_RenderText(lua_State* L) {
  ev_graph::EvgDevice* d = Device();
  const char* text = ArgS(L, 6);
  if (d && text)
    d->DrawText(static_cast<float>(ArgI(L, 1)), static_cast<float>(ArgI(L, 2)), ColourArg(L, 3), text, 0);
  return 0;
}

// The scene's music loops until the script or the next piece stops it.
int L_PlayMusic(lua_State* L) {
  const char* name = ArgS(L, 1);
  ev_audio::EvMusic* music = ev_audio::EvMusic::GetInstance();
  if (g_pCurStageScriptRender && music && name) music->Play(name, true);
  return 0;
}
int L_StopMusic(lua_State*) {
  ev_audio::EvMusic* music = ev_audio::EvMusic::GetInstance();
  if (g_pCurStageScriptRender && music) music->Stop();
  return 0;
}

typedef CStageScriptRender::SCameraValues Cam;
typedef CStageScriptRender::SRelative Rel;

const SScriptFunction kFunctions[] = {
    {"RenderAddActor", &L_ActorAdd},
    {"ActorAdd", &L_ActorAdd},
    {"ActorLink", &L_ActorLink},
    {"ActorLink2", &L_ActorLink2},
    {"ActorUnLink", &L_ActorUnLink},
    {"ActorRemove", &L_ActorRemove},
    {"ActorPlayPose", &L_ActorPlayPose},
    {"ActorGetPose", &L_ActorGetPose},
    {"RolePlayPose", &L_RolePlayPose},
    {"RolePlayPose2", &L_RolePlayPose2},
    {"GetCurrRoleIndex", &L_GetCurrRoleIndex},
    {"CameraSetProjParams", &L_CameraSetProjParams},
    {"CameraSetPitch", &L_CameraSetValue<&Cam::pitch>},
    {"CameraSetYaw", &L_CameraSetValue<&Cam::yaw>},
    {"CameraSetRoll", &L_CameraSetValue<&Cam::roll>},
    {"CameraSetForward", &L_CameraSetValue<&Cam::forward>},
    {"CameraSetUpOffset", &L_CameraSetValue<&Cam::upOffset>},
    {"CameraSetPosition", &L_CameraSetPosition},
    {"CameraSetDPitch", &L_CameraSetRelative<&Rel::pitch>},
    {"CameraSetDYaw", &L_CameraSetRelative<&Rel::yaw>},
    {"CameraSetDRoll", &L_CameraSetRelative<&Rel::roll>},
    {"CameraSetDForward", &L_CameraSetRelative<&Rel::forward>},
    {"CameraSetDUpOffset", &L_CameraSetRelative<&Rel::upOffset>},
    {"CameraSetDPosition", &L_CameraSetDPosition},
    {"CameraSetEyePostion", &L_NoEffect},
    {"CameraSetLookatPostion", &L_NoEffect},
    {"CameraSetDoorTranslate", &L_NoEffect},
    {"CameraSetDoorRotate", &L_NoEffect},
    {"CameraSetDoorRender", &L_CameraSetDoorRender},
    {"RenderEnableLight", &L_RenderEnableLight},
    {"RenderSetDirLight", &L_RenderSetDirLight},
    {"RenderSetEnvLight", &L_RenderSetEnvLight},
    {"RenderEnableFog", &L_RenderEnableFog},
    {"RenderSetFog", &L_RenderSetFog},
    {"RenderSetBaseColor", &L_RenderSetBaseColor},
    {"RenderText", &L_RenderText},
    {"PlayMusic", &L_PlayMusic},
    {"StopMusic", &L_StopMusic},
    {"StageOutputLog", &L_StageOutputLog},
};

}  // namespace

CStageScriptRender::CStageScriptRender()
    : m_pLoginActor(nullptr),
      m_fFov(45.0f),
      m_fAspect(1.333f),
      m_fNear(100.0f),
      m_fFar(2000.0f),
      m_bDoorRender(false),
      m_nCurRoleIndex(-1),
      m_cRenderStep(RENDER_STEP_NONE),
      m_pScript(nullptr),
      m_pDevice(nullptr) {
  for (int i = 0; i < CAMERAS; ++i) m_bViewChanged[i] = m_bProjChanged[i] = true;
}

CStageScriptRender::~CStageScriptRender() {
  if (g_pCurStageScriptRender == this) g_pCurStageScriptRender = nullptr;
  UnloadScript();
  DestroyActors();
}

bool CStageScriptRender::LoadScript(const char* path) {
  UnloadScript();
  EvScriptMgr* manager = ScriptMgr();
  if (!manager) return false;
  m_pScript = manager->CreateScript();
  if (!m_pScript) return false;
  if (!m_pScript->DoFile(path)) {
    manager->DestroyScript(m_pScript);
    m_pScript = nullptr;
    return false;
  }
  RegisterFunctions();
  return true;
}

bool CStageScriptRender::UnloadScript() {
  if (m_pScript) {
    if (EvScriptMgr* manager = ScriptMgr()) manager->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  return true;
}

void CStageScriptRender::RegisterFunctions() { PublishScriptFunctions(m_pScript, kFunctions); }

void CStageScriptRender::Call(const char* name, const char* errorFormat, const char* signature, ...) {
  if (!m_pScript) return;
  va_list args;
  va_start(args, signature);
  const char* error = CallScriptFuncV(m_pScript, nullptr, 0, name, signature, args);
  va_end(args);
  if (error) {
    if (ev_base::EvLog* log = RootLog()) log->Error(errorFormat, error);
  }
}

void CStageScriptRender::Start() {
  if (!m_pScript) return;
  g_pCurStageScriptRender = this;
  for (int i = 0; i < CAMERAS; ++i) m_bViewChanged[i] = m_bProjChanged[i] = true;
  m_relative.changed = true;
  ResetRoles();
  Call("OnStart", "CStageScriptRender::Start Error: %s\n", "");
  m_nCurRoleIndex = 0;
}

void CStageScriptRender::Tick(uint32_t elapsedMs) {
  Call("OnTick", "CStageScriptRender::Tick Error: %s\n", "i", static_cast<int>(elapsedMs));
}

void CStageScriptRender::Render(ev_graph::EvgDevice* device) {
  if (!m_pScript) return;
  m_pDevice = device;
  // The window is cleared to the colour the scene stands against.
  lua_State* L = m_pScript->GetLuaState();
  EvLua_GetGlobal(L, "BackgroundColor");
  if (device && EvLua_Type(L, -1) == ARG_NUMBER)
    device->m_dwClearColor = 0xFF000000u | (static_cast<uint32_t>(ArgI(L, -1)) & 0xFFFFFFu);
  EvLua_Pop(L, 1);
  Call("OnBeforeRender", "CStageScriptRender::BeforeRender Error: %s\n", "");
  if (m_cRenderStep == 0 || m_cRenderStep == 1) {
    ApplyCamera(device);
    RenderActors();
    BeforeRenderRole(device);
    RenderRoles();
    Call("OnAfterRenderRole", "CStageScriptRender::AfterRenderRole Error: %s\n", "");
  }
  Call("OnAfterRender", "CStageScriptRender::AfterRender Error: %s\n", "");
}

void CStageScriptRender::Stop() {
  if (!m_pScript) return;
  Call("OnStop", "CStageScriptRender::Stop Error: %s\n", "");
  DestroyActors();
  if (g_pCurStageScriptRender == this) g_pCurStageScriptRender = nullptr;
  m_pDevice = nullptr;
  m_pLoginActor = nullptr;
  ResetRoles();
  m_nCurRoleIndex = -1;
}

void CStageScriptRender::BeforeRenderRole(ev_graph::EvgDevice*) {
  Call("OnBeforeRenderRole", "CStageScriptRender::BeforeRenderRole Error: %s\n", "");
}

void CStageScriptRender::AfterRenderRole(ev_graph::EvgDevice*) {
  Call("OnAfterRenderRole", "CStageScriptRender::AfterRenderRole Error: %s\n", "");
}

void CStageScriptRender::OnKeyDown(int32_t key) {
  Call("OnKeyDown", "CStageScriptRender::OnKeyDown Error: %s\n", "i", key);
}
void CStageScriptRender::OnMouseWheel(int32_t delta) {
  Call("OnMouseWheel", "CStageScriptRender::OnMouseWheel Error: %s\n", "i", delta);
}
void CStageScriptRender::OnMouseLDown(int32_t x, int32_t y) {
  Call("OnMouseLDown", "CStageScriptRender::OnMouseLDown Error: %s\n", "ii", x, y);
}
void CStageScriptRender::OnMouseRDown(int32_t x, int32_t y) {
  Call("OnMouseRDown", "CStageScriptRender::OnMouseRDown Error: %s\n", "ii", x, y);
}
void CStageScriptRender::OnMouseLUp(int32_t x, int32_t y) {
  Call("OnMouseLUp", "CStageScriptRender::OnMouseLUp Error: %s\n", "ii", x, y);
}
void CStageScriptRender::OnMouseLDrag(int32_t a, int32_t b, int32_t c, int32_t d) {
  Call("OnMouseLDrag", "CStageScriptRender::OnMouseLDrag Error: %s\n", "iiii", a, b, c, d);
}
void CStageScriptRender::OnMouseRDrag(int32_t a, int32_t b, int32_t c, int32_t d) {
  Call("OnMouseRDrag", "CStageScriptRender::OnMouseRDrag Error: %s\n", "iiii", a, b, c, d);
}
void CStageScriptRender::OnClickCreateRoleStart() {
  Call("OnClickCreateRoleStart", "CStageScriptRender::OnClickCreateRoleStart Error: %s\n", "");
}
void CStageScriptRender::OnClickCreateRoleEnd() {
  Call("OnClickCreateRoleEnd", "CStageScriptRender::OnClickCreateRoleEnd Error: %s\n", "");
}
void CStageScriptRender::OnEnterStep(int32_t a, int32_t b) {
  Call("OnEnterStep", "CStageScriptRender::OnEnterStep Error: %s\n", "ii:", a, b);
}

void CStageScriptRender::OnSelectRole2(SSelectRole* role) {
  EV_ASSERT(role && FindRole2(role->RoleInfo.strName) == role);
  Call("OnSelectRole2", "CStageScriptRender::OnSelectRole2 Error: %s\n", "iisi:", static_cast<int>(role->RoleInfo.nParty),
       static_cast<int>(role->RoleInfo.cSex), role->RoleInfo.strName.c_str(), role->nIndex);
}

void CStageScriptRender::RoleAdd2(const char* name, SSelectRole* role) {
  const std::string key = name ? name : "";
  EV_ASSERT(m_roles2.find(key) == m_roles2.end());
  m_roles2[key] = role;
}

SSelectRole* CStageScriptRender::FindRole2(const std::string& name) const {
  auto it = m_roles2.find(name);
  return it == m_roles2.end() ? nullptr : it->second;
}

void CStageScriptRender::RoleAdd(const char* name, SCreateRole* role) {
  const std::string key = name ? name : "";
  EV_ASSERT(role && m_roles.find(key) == m_roles.end());
  role->name = key;
  m_roles[key] = role;
  if (ev_base::EvLog* log = RootLog())
    log->Info("    RoleAdd:  %s  %d\n", key.c_str(), static_cast<int>(reinterpret_cast<uintptr_t>(role->pRole)));
}

SCreateRole* CStageScriptRender::FindRole(const std::string& name) const {
  auto it = m_roles.find(name);
  return it == m_roles.end() ? nullptr : it->second;
}

void CStageScriptRender::OnSelectRole(SCreateRole* role) {
  EV_ASSERT(role && FindRole(role->name) == role);
  Call("OnSelectRole", "CStageScriptRender::OnSelectRole Error: %s\n", "iiis:", static_cast<int>(role->faction),
       static_cast<int>(role->party), static_cast<int>(role->sex), role->name.c_str());
}

void CStageScriptRender::ResetRoles() {
  for (auto& entry : m_roles) {
    entry.second->linked = 0;
    entry.second->scale = 1.0f;
  }
}

// ---- actors ----

bool CStageScriptRender::ActorAdd(const char* name, const char* file) {
  if (ev_base::EvLog* log = RootLog()) log->Info("ActorAdd: %s %s\n", name ? name : "(null)", file ? file : "(null)");
  if (!name || !file || m_actors.count(name)) return false;
  EV_ActorInstance* instance = MakeActorInstance(file);
  if (!instance || !instance->GetActor() || !instance->GetActor()->LoadRelatedActFiles(0) ||
      !instance->Create(m_pDevice ? m_pDevice : EvGraph_GetDevice(), nullptr)) {
    DestroyActorInstance(instance);
    return false;
  }
  SActor* actor = new SActor();
  actor->file = file;
  actor->instance = instance;
  m_actors[name] = actor;
  instance->SetPoseNotify(actor);
  if (std::strcmp(name, "login") == 0) m_pLoginActor = instance;
  return true;
}

bool CStageScriptRender::ActorRemove(const char* name) {
  auto it = name ? m_actors.find(name) : m_actors.end();
  if (it == m_actors.end()) return false;
  SActor* actor = it->second;
  m_actors.erase(it);
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(actor->instance);
  delete actor;
  if (std::strcmp(name, "login") == 0) m_pLoginActor = nullptr;
  return true;
}

CStageScriptRender::SActor* CStageScriptRender::FindActor(const std::string& name) const {
  auto it = m_actors.find(name);
  return it == m_actors.end() ? nullptr : it->second;
}

void CStageScriptRender::DestroyActors() {
  EvEngineActor* engine = EvEngineActor_Get();
  for (auto& entry : m_actors) {
    if (engine) engine->DestroyInstance(entry.second->instance);
    delete entry.second;
  }
  m_actors.clear();
  m_pLoginActor = nullptr;
}

void CStageScriptRender::SActor::PlayQueued(const char* pose, bool loop) {
  if (std::strstr(pose, "scene")) {
    instance->PlayPose(pose, loop, 1.0f, false, false, false);
    return;
  }
  queue.push_back(SQueuedPose{pose, loop, 1.0f});
  const SPose* current = instance->GetCurrentPose();
  if (current && current->m_name.find("scene") == std::string::npos)
    instance->SetPoseSpeed(static_cast<float>(queue.size()));
  else
    instance->PlayPose(pose, loop, 1.0f, false, false, false);
}

void CStageScriptRender::SActor::OnPoseEnd(const SPose* pose) {
  if (!pose || queue.empty() || queue.front().pose != pose->m_name) return;
  queue.pop_front();
  if (queue.empty()) return;
  const SQueuedPose& next = queue.front();
  instance->PlayPose(next.pose.c_str(), next.loop, static_cast<float>(queue.size()), false, false, false);
}

// ---- drawing ----

void CStageScriptRender::ApplyCamera(ev_graph::EvgDevice* device) {
  ev_base::EvCameraGame& camera = m_gameCameras[0];
  if (m_bProjChanged[0]) {
    if (m_fAspect == 0.0f && device && device->m_iDisplayHeight != 0)
      m_fAspect = static_cast<float>(device->m_iDisplayWidth) / static_cast<float>(device->m_iDisplayHeight);
    camera.SetProjection(m_fFov * 0.017453292f, m_fAspect, m_fNear, m_fFar);
    m_bProjChanged[0] = false;
  }
  if (m_bViewChanged[0]) {
    const SCameraValues& v = m_cameras[0];
    camera.m_fYaw = v.yaw;
    camera.m_fPitch = v.roll;
    camera.m_fDistance = v.forward;
    camera.m_fHeight = v.upOffset;
    camera.m_vFocus = EvVector3(v.position[0], v.position[1], v.position[2]);
    camera.Update();
    m_bViewChanged[0] = false;
  }
  if (device) device->SetCamera(&camera);
}

void CStageScriptRender::RenderActors() {
  // Two passes in name order, kind 2 then kind 1; the door is never drawn.
  for (int kind : {2, 1})
    for (auto& entry : m_actors)
      if (entry.first != "door") RenderInstance(entry.second->instance, kind);
}

void CStageScriptRender::RenderRoles() {
  EvEngineActor* engine = EvEngineActor_Get();
  for (auto& entry : m_roles) {
    SCreateRole* role = entry.second;
    if (!role->linked || !role->pRole) continue;
    for (int kind : {2, 1}) RenderInstance(role->pRole, kind);
    for (EV_ActorInstance* part : role->parts)
      if (part)
        for (int kind : {2, 1}) RenderInstance(part, kind);
    std::vector<EV_ActorInstance*>& effects = role->effects;
    for (size_t i = 0; i < effects.size();) {
      EV_ActorInstance* effect = effects[i];
      if (effect && effect->IsShuttingDown() && effect->IsShutdownFinished()) {
        if (engine) engine->DestroyInstance(effect);
        effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (effect && !effect->IsShuttingDown() && !effect->GetCurrentPose()) effect->Shutdown();
      if (effect)
        for (int kind : {2, 1}) RenderInstance(effect, kind);
      ++i;
    }
  }
}
