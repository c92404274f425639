// Looks at a scene from a fixed camera: starts the window, graph, actor and
// scene engines (the null window when EVPLAT_WINDOW=null), loads the scene
// through the scene engine, draws a number of frames the way the client
// does (viewer update, then the solid and the transparent pass) and saves
// the last frame as a JPEG through the device's screenshot path. It prints
// the frames' rate: the time a frame takes and the frames per second, over
// the frames after the first (which also loads the scene's textures).
//
//   scene_view [--frames N] [--out FILE.jpg] [--textures DIR] [SCENE.scn]
//
// Run from the client directory: the scene defaults to the sample scene
// "packed/scene/sample/sample.scn", the picture to
// "screenshots/scene_view.jpg", the texture folder to "packed/texture" (a
// folder without the scene's pictures shows it untextured). Exit status 0
// when the picture was written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actor/actor_sys.h"
#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/math/ev_camera.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_scene_graph_mgr.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

const char* const kEngines =
    "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nactor=local,EvEngineActor\n"
    "scene=local,TslSceneGraphMgr\n"
    "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
    "[main]\nTitle=scene_view\nx=0\ny=0\nw=800\nh=600\n"
    "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EvFramework\nAutoCreate=1\n"
    "[graph.texture.path]\npacked=";

int Usage() {
  std::fprintf(stderr, "usage: scene_view [--frames N] [--out FILE.jpg] [--textures DIR] [SCENE.scn]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 30;
  std::string out = "screenshots/scene_view.jpg";
  std::string path = "packed/scene/sample/sample.scn";
  std::string textures = "packed/texture";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
      if (frames < 1 || frames > 100000) return Usage();
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--textures") == 0 && i + 1 < argc) {
      textures = argv[++i];
      // The folder ends a line of the engines' settings.
      if (textures.empty() || textures.find_first_of("\"\r\n") != std::string::npos) return Usage();
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      path = argv[i];
    }
  }

  const std::string engines = std::string(kEngines) + "\"" + textures + "\"\n";
  if (!evBaseInit(engines.c_str(), nullptr, nullptr)) {
    std::fprintf(stderr, "scene_view: the engines did not start: %s\n", evBaseError);
    return 1;
  }
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  TslSceneGraphMgr* engine = dynamic_cast<TslSceneGraphMgr*>(EvGetBase()->FindEngine("Tessaline"));
  if (!device || !engine) {
    std::fprintf(stderr, "scene_view: no device or no scene engine\n");
    evBaseExit();
    return 1;
  }
  // The catalogue names its models from the pack's root ("model\\actor\\..."),
  // and the actor pool only opens what a search path leads to.
  if (EvEngineActor* actors = EvEngineActor_Get())
    for (int type = 0; type < EV_DATA_TYPE_COUNT; ++type) actors->AddSearchPath("packed/", type);
  // The actor folders the client searches, here in the unpacked data.
  if (EvEngineActor* actors = EvEngineActor_Get()) {
    static const struct {
      const char* prefix;
      int type;
    } kSearchPaths[] = {
        {"packed/model/actor/", EV_DATA_ACTOR},    {"packed/model/material/", EV_DATA_MATERIAL_LIB},
        {"packed/model/effect/", EV_DATA_EFFECT},  {"packed/model/actor/", EV_DATA_SKIN},
        {"packed/scene/actor/", EV_DATA_ACTOR},    {"packed/scene/material/", EV_DATA_MATERIAL_LIB},
        {"packed/scene/effect/", EV_DATA_EFFECT},
    };
    for (const auto& path : kSearchPaths) actors->AddSearchPath(path.prefix, path.type);
  }
  TslSceneGraph* scene = dynamic_cast<TslSceneGraph*>(engine->LoadScene(path.c_str(), false, false));
  if (!scene) {
    std::fprintf(stderr, "scene_view: the scene [%s] did not load\n", path.c_str());
    evBaseExit();
    return 1;
  }

  // The sample's yard, where the hero stands, seen from the south-west and
  // above, the way the client's camera follows a player, low enough that
  // the top of the picture shows the sky over the far side of the scene.
  const EvVector3 focus(2600.0f, 2600.0f, 96.0f);
  ev_base::EvCamera camera;
  camera.SetProjection(0.8f, static_cast<float>(kWidth) / kHeight, 10.0f, 8000.0f);
  camera.LookAt(EvVector3(focus.x - 700.0f, focus.y - 700.0f, focus.z + 300.0f),
                EvVector3(focus.x, focus.y, focus.z + 60.0f), EvVector3(0, 0, 1));
  camera.UpdateFrustum();

  bool ok = true;
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now(), afterFirst = start;
  for (int f = 0; f < frames; ++f) {
    if (f == 1) afterFirst = Clock::now();
    EvGetBase()->Tick();
    scene->UpdateViewer(EvVector3(focus.x, focus.y, 0.0f));
    scene->UpdateListener(focus);
    scene->UpdateWater(33);
    device->SetCamera(&camera);
    device->Clear(false, true, true, 0xFF6080B0u, 1.0f, 0);
    if (!device->BeginScene()) {
      ok = false;
      break;
    }
    scene->Render(&camera, device, 2);
    scene->Render(&camera, device, 1);
    device->EndScene();
  }
  const Clock::time_point end = Clock::now();
  if (ok) ok = device->SaveRenderTargetToFile(out.c_str(), true);
  int visible = static_cast<int>(scene->GetVisibleBlocks().size());
  int quads = static_cast<int>(scene->GetTerrainQuads().size());
  engine->DestroyScene(scene);
  evBaseExit();
  if (!ok) {
    std::fprintf(stderr, "scene_view: the frame could not be drawn or saved to [%s]\n", out.c_str());
    return 1;
  }
  std::printf("scene_view: %d frames of [%s], %d blocks and %d terrain quads in view; last frame in [%s]\n",
              frames, path.c_str(), visible, quads, out.c_str());
  // One frame alone is timed as it is, loads and all.
  const int timed = frames > 1 ? frames - 1 : 1;
  const double ms = std::chrono::duration<double, std::milli>(end - (frames > 1 ? afterFirst : start)).count();
  const double perFrame = ms / timed;
  std::printf("scene_view: %.2f ms a frame, %.1f frames per second (%d frame%s%s)\n", perFrame,
              perFrame > 0 ? 1000.0 / perFrame : 0.0, timed, timed == 1 ? "" : "s",
              frames > 1 ? " after the first" : "");
  return 0;
}
