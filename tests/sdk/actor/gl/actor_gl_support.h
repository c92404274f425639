// Shared by the actor tests drawn on the gl back end: the device started
// with textures read from a folder of the test's own that holds one picture
// of a single colour, a started actor engine, and frames drawn with the
// identity view under a projection that scales x and y by a tenth.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "actor/actor_sys.h"
#include "base/data/ev_ini.h"
#include "dx8_test_support.h"
#include "graph/evg_image.h"

namespace actorgl {

// x and y scaled by a tenth, z by a hundredth around the middle of the
// depth range.
inline EvMatrix4 Projection() {
  EvMatrix4 p;
  p.SetIdentity();
  p.m[0] = 0.1f;
  p.m[5] = 0.1f;
  p.m[10] = 0.01f;
  p.m[14] = 0.5f;
  return p;
}

class ActorPixelTest : public dx8test::Dx8Test {
 protected:
  ActorPixelTest() : Dx8Test("gl") {}
  // The folder "<prefix><pid>" made, the device started at width x height
  // reading textures from it, a 4 x 4 picture of the colour written there
  // as `texture` (opaque), and the actor engine started.
  void StartWithTexture(const char* prefix, int width, int height, const char* texture, const uint8_t rgb[3]) {
    m_dir = prefix + std::to_string(getpid());
    ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
    ASSERT_TRUE(Start("[graph.texture.path]\ndir=\"" + m_dir + "\"\n", width, height));
    EvImage image;
    ASSERT_TRUE(image.Create(4, 4, true));
    for (int i = 0; i < 16; ++i) {
      uint8_t* p = image.GetPixels() + 4 * i;
      p[0] = rgb[0];
      p[1] = rgb[1];
      p[2] = rgb[2];
      p[3] = 255;
    }
    ASSERT_TRUE(image.SaveBmp((m_dir + "/" + texture).c_str()));
    m_engine = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_engine->Init(ini));
  }
  // A subclass frees its instances first.
  void TearDown() override {
    if (m_engine) {
      m_engine->Shutdown();
      delete m_engine;
    }
    Dx8Test::TearDown();
    if (std::system(("rm -rf " + m_dir).c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
  }
  // The identity view, Projection(), the target cleared to the colour and a
  // scene begun; false when the clear or the scene fails.
  bool BeginFrame(DWORD clear) {
    EvMatrix4 id;
    id.SetIdentity();
    Device()->SetTransform(ev_graph::EVGTS_VIEW, id);
    Device()->SetTransform(ev_graph::EVGTS_PROJECTION, Projection());
    if (!Device()->Clear(false, true, true, clear, 1.0f, 0)) return false;
    return Device()->BeginScene();
  }

  std::string m_dir;
  EvEngineActor* m_engine = nullptr;
};

}  // namespace actorgl
