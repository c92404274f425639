// The item client on the gl device with a probe actor of its own: a still
// actor whose only skin is one small square of a single colour beside its
// axis, written into a "probe" folder that the engines search. A model
// view's test works out where the square must show and reads the picture
// back.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "actor/ev_actor.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "game_client/gl/item_gl_client.h"
#include "graph/evg_image.h"
#include "sdk/actor/actor_test_support.h"

namespace worldgl {

struct SProbeModel {
  const char* name;  // the actor's file name without its extension
  uint8_t rgb[3];
  // The square's centre offAxis right of the axis and height up, half each way.
  float offAxis, height, half;
  std::initializer_list<const char*> poses;
};

class ProbeModelClient : public GlItemClientBase {
 public:
  // The scratch folder, the engine settings with the probe folder, the base,
  // the probe's files, the world layer alone and the script registry.
  bool BeginProbe(const SProbeModel& probe) {
    ClientTest::SetUp();
    if (HasFatalFailure()) return Why("scratch folder");
    std::string ini = EngineIni();
    const std::string packed = "packed = \"packed/texture\"\n";
    const size_t at = ini.find(packed);
    if (at == std::string::npos) return Why("engine settings");
    ini.insert(at + packed.size(), "probe = \"probe\"\n");
    clienttest::Put("client_engine.ini", ini);
    if (symlink(EV_CLIENT_DIR "/packed", "packed") != 0) return Why("pack link");
    if (mkdir("probe", 0700) != 0) return Why("probe folder");
    if (!StartBase()) return Why("base");
    if (!WriteProbe(probe)) return Why("probe files");
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
    CGameScriptRegMgr* reg = new CGameScriptRegMgr();
    if (!reg->Init()) return Why("script registry");
    SetGameScriptRegMgr(reg);
    return true;
  }
  bool Why(const char* step) {
    why = step;
    return false;
  }
  std::string why;

 private:
  static bool WriteProbe(const SProbeModel& probe) {
    const std::string picture = std::string(probe.name) + "_probe.bmp";
    EvImage image;
    if (!image.Create(4, 4, true)) return false;
    for (int i = 0; i < 16; ++i) {
      uint8_t* p = image.GetPixels() + 4 * i;
      p[0] = probe.rgb[0], p[1] = probe.rgb[1], p[2] = probe.rgb[2], p[3] = 255;
    }
    if (!image.SaveBmp(("probe/" + picture).c_str())) return false;
    EV_VaSkin* skin = new EV_VaSkin();
    skin->m_skinName = "probe";
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corner)
      skin->m_baseVertices.push_back(
          {EvVector3(probe.offAxis + probe.half * c[0], 0.0f, probe.height + probe.half * c[1]), EvVector3(0, -1, 0),
           (c[0] + 1) / 2, (1 - c[1]) / 2});
    skin->m_sections.push_back({"m", picture, {0, 1, 2, 0, 2, 3}});
    skin->m_pMaterialLibrary = new EV_MaterialLib();
    EV_MtlStandard* m = new EV_MtlStandard();
    m->m_materialName = "m";
    m->m_baseTexture = picture;
    m->m_bTwoSided = true;
    skin->m_pMaterialLibrary->Add(m);
    skin->m_kind = EV_OBJKIND_EMBEDDED;
    std::unique_ptr<EV_Actor> actor(actortest::NewStillActor(EvVector3(4, 4, 4)));
    actor->m_lightingMode = 0;
    for (const char* name : probe.poses) {
      SPose pose;
      pose.m_name = name;
      pose.m_first = 0;
      pose.m_last = 0;
      actor->m_poses.Set(name, pose);
    }
    actor->m_skins.push_back(skin);
    actor->Build();
    // Where the UI engine looks for actors.
    const std::string file = std::string("model/actor/") + probe.name + ".koa";
    clienttest::Put(file, "");
    actortest::WriteBytes(file, actortest::ActorFileBytes(*actor));
    return true;
  }
};

}  // namespace worldgl
