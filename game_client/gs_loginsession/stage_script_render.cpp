#include "gs_loginsession/stage_script_render.h"

#include <cstdarg>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"

CStageScriptRender* g_pCurStageScriptRender = nullptr;

namespace {

// Lua type numbers of the values the readers accept.
enum { LUA_BOOLEAN = 1, LUA_NUMBER = 3, LUA_STRING = 4 };

ev_base::EvLog* RootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

EvScriptMgr* ScriptMgr() {
  return g_pEvBase ? dynamic_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr")) : nullptr;
}

// The typed readers: a missing or mistyped argument reads as 0, false or null.
float ArgF(lua_State* L, int i) {
  return EvLua_Type(L, i) == LUA_NUMBER ? static_cast<float>(EvLua_ToNumber(L, i)) : 0.0f;
}
int32_t ArgI(lua_State* L, int i) {
  return EvLua_Type(L, i) == LUA_NUMBER ? static_cast<int32_t>(EvLua_ToNumber(L, i)) : 0;
}
int8_t ArgC(lua_State* L, int i) { return static_cast<int8_t>(ArgI(L, i)); }
bool ArgB(lua_State* L, int i) { return EvLua_Type(L, i) == LUA_BOOLEAN && EvLua_ToBool(L, i); }
const char* ArgS(lua_State* L, int i) { return EvLua_Type(L, i) == LUA_STRING ? EvLua_ToString(L, i) : nullptr; }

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

struct SFunction {
  const char* name;
  EvLuaCFunction function;
};

typedef CStageScriptRender::SCameraValues Cam;
typedef CStageScriptRender::SRelative Rel;

const SFunction kFunctions[] = {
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
    {"StageOutputLog", &L_StageOutputLog},
};

}  // namespace

CStageScriptRender::CStageScriptRender()
    : m_fFov(45.0f),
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

void CStageScriptRender::RegisterFunctions() {
  lua_State* L = m_pScript->GetLuaState();
  for (const SFunction& f : kFunctions) {
    EvLua_PushCFunction(L, f.function);
    EvLua_SetGlobal(L, f.name);
  }
}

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
  Call("OnStart", "CStageScriptRender::Start Error: %s\n", "");
  m_nCurRoleIndex = 0;
}

void CStageScriptRender::Tick(uint32_t elapsedMs) {
  Call("OnTick", "CStageScriptRender::Tick Error: %s\n", "i", static_cast<int>(elapsedMs));
}

void CStageScriptRender::Render(ev_graph::EvgDevice* device) {
  if (!m_pScript) return;
  m_pDevice = device;
  Call("OnBeforeRender", "CStageScriptRender::BeforeRender Error: %s\n", "");
  if (m_cRenderStep == 0 || m_cRenderStep == 1) {
    // The projection and view marks of camera 0 are kept until the device
    // side of the scene takes them.
    BeforeRenderRole(device);
    Call("OnAfterRenderRole", "CStageScriptRender::AfterRenderRole Error: %s\n", "");
  }
  Call("OnAfterRender", "CStageScriptRender::AfterRender Error: %s\n", "");
}

void CStageScriptRender::Stop() {
  if (!m_pScript) return;
  Call("OnStop", "CStageScriptRender::Stop Error: %s\n", "");
  if (g_pCurStageScriptRender == this) g_pCurStageScriptRender = nullptr;
  m_pDevice = nullptr;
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
  EV_ASSERT(role && FindRole2(role->name) == role);
  Call("OnSelectRole2", "CStageScriptRender::OnSelectRole2 Error: %s\n", "iisi:", static_cast<int>(role->party),
       static_cast<int>(role->sex), role->name.c_str(), role->index);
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
