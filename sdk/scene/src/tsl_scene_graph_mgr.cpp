#include "scene/tsl_scene_graph_mgr.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_scene_graph.h"

EV_OBJECT_IMPLEMENT(TslSceneGraphMgr, TslSceneMgr, 0, nullptr)

namespace {

// Leading decimal digits, 0 without any.
int LeadingNumber(const char* text) {
  int n = 0;
  for (; text && *text >= '0' && *text <= '9'; ++text) n = n * 10 + (*text - '0');
  return n;
}

bool sceneCommandFuncCrash(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log) {
  if (ev_base::EvLog* root = EvGetBase()->GetRootLog()) root->Info("sceneCommandFuncCrash\n");
  if (args->count == 1 && LeadingNumber(args->args[0]) == 1) EvAssertFailed("0", __FILE__, __LINE__);
  // Anything else only says how to ask for it.
  if (log.Get()) log->Info("crash 1\n");
  return true;
}

bool sceneCommandFuncStat(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log) {
  if (args->count != 2 && log.Get()) log->Info("sstat [actor] [on/off]\n");
  const char* first = args->count >= 1 ? args->args[0] : "";
  const char* second = args->count >= 2 ? args->args[1] : "";
  if (std::strcmp(first, "actor") == 0) g_tslActorStats = std::strcmp(second, "on") == 0 ? 1 : 0;
  return true;
}

// The engine that registered the commands, for a base that does not list it.
TslSceneGraphMgr* g_commandEngine = nullptr;

bool sceneCommandFuncRender(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log) {
  TslSceneMgr* engine = dynamic_cast<TslSceneMgr*>(EvGetBase()->FindEngine("Tessaline"));
  if (!engine) engine = g_commandEngine;
  if (!engine) return true;
  for (TslScene* s = engine->FirstScene(); s; s = engine->NextScene(s))
    if (TslSceneGraph* g = dynamic_cast<TslSceneGraph*>(s)) g->HandleRenderCommand(args, log.Get());
  return true;
}

}  // namespace

TslSceneGraphMgr::TslSceneGraphMgr() {}

bool TslSceneGraphMgr::Init(ev_base::EvIni& ini) {
  if (!TslSceneMgr::Init(ini)) return false;
  if (!TslObject::StaticInit()) return false;
  if (ev_base::EvCommandMgrInst* commands = EvGetBase()->GetCommandMgr()) {
    commands->RegisterCommand("crash", &sceneCommandFuncCrash, "当机", 0);
    commands->RegisterCommand("sstat", &sceneCommandFuncStat, "场景统计", 0);
    commands->RegisterCommand("render", &sceneCommandFuncRender, "渲染开关", 0);
  }
  g_commandEngine = this;
  return true;
}

void TslSceneGraphMgr::Shutdown() {
  if (g_commandEngine == this) g_commandEngine = nullptr;
  TslObject::StaticShutdown();
  TslSceneMgr::Shutdown();
}

TslScene* TslSceneGraphMgr::CreateSceneObject() { return new (std::nothrow) TslSceneGraph(); }
