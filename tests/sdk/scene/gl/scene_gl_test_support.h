// What the ground drawing tests on the gl back end share: a scratch folder
// whose scene/texture directory holds one-colour pictures written before the
// device starts (it indexes them then), a colour check with a small
// tolerance, the view that puts one block on the left half of the target,
// and one ground frame on a blue clear.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dx8_test_support.h"
#include "scene/tsl_scene_graph.h"
#include "sdk/base/base_test_support.h"

namespace scenegl {

inline int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// Each channel of `got` within 3 of r, g, b.
inline ::testing::AssertionResult Near(DWORD got, int r, int g, int b) {
  if (std::abs(Channel(got, 16) - r) > 3 || std::abs(Channel(got, 8) - g) > 3 || std::abs(Channel(got, 0) - b) > 3) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "got 0x%08X, want %d %d %d", static_cast<unsigned>(got), r, g, b);
    return ::testing::AssertionFailure() << buf;
  }
  return ::testing::AssertionSuccess();
}

// A 2 x 2 uncompressed 24-bit picture of one colour.
inline void WriteTga(const std::string& path, int r, int g, int b) {
  unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  for (int i = 0; i < 4; ++i) {
    const char px[3] = {char(b), char(g), char(r)};
    out.write(px, 3);
  }
}

// A picture in scene/texture: its file name and colour.
struct Tga {
  const char* name;
  int r, g, b;
};

class SceneGlTest : public dx8test::Dx8Test {
 protected:
  SceneGlTest(const char* scratch, std::vector<Tga> textures)
      : Dx8Test("gl"), m_scratchTemplate(scratch), m_textures(std::move(textures)) {}
  void SetUp() override {
    m_scratch.Enter(m_scratchTemplate);
    // The texture directory is indexed when the device starts.
    ASSERT_EQ(std::system("mkdir -p scene/texture"), 0);
    for (const Tga& t : m_textures) WriteTga(std::string("scene/texture/") + t.name, t.r, t.g, t.b);
    Dx8Test::SetUp();
    ASSERT_TRUE(Start("[graph.texture.path]\nscene=scene/texture\n"));
  }
  void TearDown() override {
    Dx8Test::TearDown();
    m_scratch.Leave();
  }
  // The view maps block x 0..5120 to clip -1..0 and y 0..5120 to -1..1.
  void ViewLeftHalf() {
    EvMatrix4 view, identity;
    identity.SetIdentity();
    view.SetIdentity();
    view.m[0] = 1.0f / 5120;
    view.m[5] = 1.0f / 2560;
    view.m[10] = 0;
    view.m[12] = -1;
    view.m[13] = -1;
    view.m[14] = 0.5f;
    Device()->SetTransform(ev_graph::EVGTS_VIEW, view);
    Device()->SetTransform(ev_graph::EVGTS_PROJECTION, identity);
    Device()->SetRenderState(ev_graph::EVGRS_CULL_MODE, 1);
  }
  // The ground (kind 2) on a blue clear.
  void Frame(TslSceneGraph& scene) {
    ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF0000FFu, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    EXPECT_TRUE(scene.Render(nullptr, Device(), 2));
    Device()->EndScene();
  }
  evtest::ScratchDir m_scratch;

 private:
  const char* m_scratchTemplate;
  std::vector<Tga> m_textures;
};

}  // namespace scenegl
