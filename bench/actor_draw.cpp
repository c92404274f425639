// One frame of 500 actor instances drawn through the engine's device
// (Direct3D 8, gl back end on llvmpipe, 1024x768, null window): each wears a
// 289-vertex skeletal skin and a still 4-vertex skin, both with one opaque
// material, and is drawn with kind 2 then kind 1 as the scene does. The
// baseline issues the same triangles to the device directly: the posed
// vertices, the indices and the material's render parameter prepared once,
// one world transform and one indexed draw per skin. Both end a frame with
// glFinish; times are real time and the ratio is the median of the
// repetitions. The device's own counters give the draw calls per actor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "evplat/d3d8/d3d8.h"
#include "evplat/d3d8/d3d8_gl.h"
#include "device_frame_bench.h"
#include "gl_direct_bench.h"
#include "skin_draw_bench.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/evg_graph.h"
#include "graph/evg_render_param.h"

namespace {

using namespace gl_bench;
using namespace device_bench;
using namespace skin_bench;

constexpr int kActors = 500;
constexpr int kGrid = 17;  // 17 x 17 vertices, 16 x 16 x 2 triangles

EV_MaterialLib* OneMaterial() {
  EV_MaterialLib* lib = new EV_MaterialLib();
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = "m";
  lib->Add(m);
  return lib;
}

// A 2 x 2 sheet of kGrid x kGrid vertices carried by bone 1.
EV_SkelSkin* Sheet() {
  EV_SkelSkin* s = new EV_SkelSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = "sheet";
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      SkelVertex v;
      v.m_normal.Set(0, 0, 1);
      v.m_u = float(x) / (kGrid - 1);
      v.m_v = float(y) / (kGrid - 1);
      BoneInfluence b;
      b.m_bone = 1;
      b.m_weight = 1;
      b.m_position.Set(2.0f * x / (kGrid - 1) - 1, 2.0f * y / (kGrid - 1) - 1, 0);
      b.m_normal.Set(0, 0, 1);
      v.m_influences.push_back(b);
      s->m_vertices.push_back(v);
    }
  SkinSection section;
  section.m_materialName = "m";
  for (int y = 0; y + 1 < kGrid; ++y)
    for (int x = 0; x + 1 < kGrid; ++x) {
      const uint16_t a = uint16_t(y * kGrid + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid), d = uint16_t(c + 1);
      section.m_indices.insert(section.m_indices.end(), {a, b, d, a, d, c});
    }
  s->m_sections.push_back(section);
  s->m_pMaterialLibrary = OneMaterial();
  return s;
}

EV_VaSkin* Plate() {
  EV_VaSkin* s = new EV_VaSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = "plate";
  const float xy[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (const auto& p : xy) s->m_baseVertices.push_back({EvVector3(p[0], p[1], 0.5f), EvVector3(0, 0, 1), 0, 0});
  s->m_sections.push_back({"m", "", {0, 1, 2, 0, 2, 3}});
  s->m_pMaterialLibrary = OneMaterial();
  return s;
}

SBone Bone(const char* name, const char* parent) {
  SBone bone;
  bone.m_name = name;
  bone.m_parentName = parent;
  return bone;
}

struct Crowd {
  EvEngineActor* engine = nullptr;
  EV_Actor* def = nullptr;
  std::vector<EV_ActorInstance*> actors;

  bool Build(ev_graph::EvgDevice* device) {
    engine = new EvEngineActor();
    ev_base::EvIni ini;
    if (!engine->Init(ini)) return false;
    def = new EV_Actor();
    def->m_kind = EV_OBJKIND_OWNED;
    def->m_frameCount = 1;
    def->m_lightingMode = 0;
    def->m_bones = {Bone("root", "NULL"), Bone("body", "root")};
    def->m_skins = {Sheet(), Plate()};
    def->Build();
    for (int i = 0; i < kActors; ++i) {
      EV_ActorInstance* a = static_cast<EV_ActorInstance*>(engine->CreateInstanceFromData(EV_DATA_ACTOR, def));
      if (!a || !a->Create(device, nullptr)) return false;
      // 25 x 20 places over the view.
      a->SetPosition(-48.0f + 4.0f * (i % 25), -38.0f + 4.0f * (i / 25), 0);
      a->UpdateMatrices();
      a->EvaluateFrame(0.0f);  // deforms the skeletal skin once
      actors.push_back(a);
    }
    return true;
  }
  void Drop() {
    for (EV_ActorInstance* a : actors) engine->DestroyInstance(a);
    actors.clear();
    if (engine) {
      engine->Shutdown();
      delete engine;
    }
    delete def;
  }
};

Crowd* g_crowd = nullptr;

void View(ev_graph::EvgDevice* device) {
  EvMatrix4 view;
  view.SetIdentity();
  view.m[0] = view.m[5] = 1.0f / 52.0f;
  view.m[10] = 0.01f;
  view.m[14] = 0.5f;
  SetView(device, view);
}

void DrawCrowd(ev_graph::EvgDevice* device) {
  for (EV_ActorInstance* a : g_crowd->actors) a->Render(device, 2);
  for (EV_ActorInstance* a : g_crowd->actors) a->Render(device, 1);
}

void BM_ActorFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = OpenDevice(state, &gl);
  if (!device) return;
  View(device);
  Frames(state, device, &gl, [&] { DrawCrowd(device); });
  // One more frame, counted by the device.
  ev_graph_dx8::EvgResetCounters();
  device->BeginScene();
  DrawCrowd(device);
  device->EndScene();
  state.counters["draws_per_actor"] = double(DrawCalls()) / kActors;
}

// The same triangles, prepared once: each skin's posed vertices and indices.
void BM_DeviceOnlyFrame(benchmark::State& state) {
  Gl gl;
  ev_graph_dx8::EvgDeviceD3D8* device = OpenDevice(state, &gl);
  if (!device) return;
  View(device);
  Prepared p = Prepare(g_crowd->actors);
  // The material instance's own parameter, as it draws with it.
  EV_SkinInstance* s = static_cast<EV_SkinInstance*>(g_crowd->actors[0]->GetSkins()[0]);
  ev_graph::EvRenderParam param = s->GetMaterials()->m_instances[0]->GetRenderParam();
  benchmark::DoNotOptimize(p.vertices.data());
  Frames(state, device, &gl, [&] { DeviceOnly(device, p, param); });
}

BENCHMARK(BM_ActorFrame)->Unit(benchmark::kMillisecond)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_DeviceOnlyFrame)->Unit(benchmark::kMillisecond)->Repetitions(7)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Crowd crowd;
  g_crowd = &crowd;
  return device_bench::Main(
      argc, argv, 1024, 768, "[base.log]\nPriority = 3\n", [&](ev_graph_dx8::EvgDeviceD3D8* d) { return crowd.Build(d); },
      "the actors could not be made",
      [](RealTimeReporter& reporter) {
        const double frame = reporter.Median("BM_ActorFrame"), device = reporter.Median("BM_DeviceOnlyFrame");
        if (frame > 0 && device > 0)
          std::printf("500-actor frame (median): %.3f ms; device-only frame (median): %.3f ms\n", frame, device);
        PrintShare(reporter, "actor", "BM_ActorFrame", "BM_DeviceOnlyFrame");
      },
      [&] { crowd.Drop(); });
}
