// The scene engine of a client with graphics ("Tessaline" too): it makes
// scenes with graphics, starts and stops the scene objects' class-level state
// and registers the console commands "crash" (fails an engine assertion on
// purpose, to exercise the crash handling) and "sstat" (scene statistics).
#pragma once

#include "scene/tslb_scene.h"

class TslSceneGraphMgr : public TslSceneMgr {
  EV_OBJECT_DECLARE(TslSceneGraphMgr)

 public:
  TslSceneGraphMgr();
  bool Init(ev_base::EvIni& ini) override;
  void Shutdown() override;
  TslScene* CreateSceneObject() override;
};
