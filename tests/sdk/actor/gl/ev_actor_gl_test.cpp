// Actor instances drawn through the Direct3D 8 device on the gl back end
// (EGL surfaceless): a textured quad carried by a walking bone, drawn with
// kind 2 then 1 in two poses, covers the pixels its corners project to and
// nothing around them; the flat shadow pass greys the ground under the skin;
// the hit box is drawn in yellow.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/data/ev_ini.h"
#include "actor_gl_support.h"
#include "dx8_test_support.h"

namespace ev_actor_gl_test {

using namespace actorgl;
using namespace dx8test;

namespace {

const int kWidth = 320, kHeight = 240;
// The texture's colour, the same in either byte order of the image.
const int kTexel[3] = {200, 60, 200};
const DWORD kBackground = 0xFF000040u;
const float kStep = 2.0f;  // the body moves this far along x per frame

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

bool Near(DWORD got, int r, int g, int b, int tolerance = 3) {
  return std::abs(Channel(got, 16) - r) <= tolerance && std::abs(Channel(got, 8) - g) <= tolerance &&
         std::abs(Channel(got, 0) - b) <= tolerance;
}


// Where a world point lands on the target, in pixels.
void Project(float x, float y, float& px, float& py) {
  px = (x * 0.1f * 0.5f + 0.5f) * kWidth;
  py = (0.5f - y * 0.1f * 0.5f) * kHeight;
}

SBone Bone(const char* name, const char* parent, int frames) {
  SBone bone;
  bone.m_name = name;
  bone.m_parentName = parent;
  for (int f = 0; f < frames; ++f) {
    EvMatrix43 m;
    m.SetIdentity();
    m.row[3].Set(kStep * f, 0, 0);
    bone.m_frames.push_back(m);
  }
  bone.m_animated = frames ? SBone::ANIMATED : 0;
  return bone;
}

// The frames use the identity view and Projection(): x and y scaled by a
// tenth.
class ActorGlTest : public ActorPixelTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    const uint8_t texel[3] = {uint8_t(kTexel[0]), uint8_t(kTexel[1]), uint8_t(kTexel[2])};
    StartWithTexture("/tmp/ev_actor_gl_", kWidth, kHeight, "skin.bmp", texel);
  }
  void TearDown() override {
    if (m_inst) m_engine->DestroyInstance(m_inst);
    delete m_def;
    ActorPixelTest::TearDown();
  }
  // A skeletal quad of half size 1 about the body bone, textured, unlit,
  // two-sided; the body walks kStep along x per frame.
  void MakeActor() {
    m_def = new EV_Actor();
    m_def->m_kind = EV_OBJKIND_OWNED;
    m_def->m_frameCount = 4;
    m_def->m_lightingMode = 0;
    m_def->m_bones = {Bone("root", "NULL", 0), Bone("body", "root", 4)};
    for (int f = 0; f < 4; ++f) m_def->m_frameBoxes.push_back({EvVector3(1, 1, 1), EvVector3(0, 0, 0)});
    EV_SkelSkin* skin = new EV_SkelSkin();
    skin->m_kind = EV_OBJKIND_EMBEDDED;
    skin->m_skinName = "quad";
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corner) {
      SkelVertex v;
      v.m_normal.Set(0, 0, 1);
      v.m_u = (c[0] + 1) / 2;
      v.m_v = (1 - c[1]) / 2;
      BoneInfluence b;
      b.m_bone = 1;
      b.m_weight = 1;
      b.m_position.Set(c[0], c[1], 0);
      b.m_normal.Set(0, 0, 1);
      v.m_influences.push_back(b);
      skin->m_vertices.push_back(v);
    }
    skin->m_sections.push_back({"m", "skin.bmp", {0, 1, 2, 0, 2, 3}});
    skin->m_pMaterialLibrary = new EV_MaterialLib();
    EV_MtlStandard* m = new EV_MtlStandard();
    m->m_materialName = "m";
    m->m_baseTexture = "skin.bmp";
    m->m_bTwoSided = true;
    skin->m_pMaterialLibrary->Add(m);
    m_def->m_skins.push_back(skin);
    m_def->Build();
    m_inst = static_cast<EV_ActorInstance*>(m_engine->CreateInstanceFromData(EV_DATA_ACTOR, m_def));
    ASSERT_TRUE(m_inst->Create(Device(), nullptr));
  }
  void Pose(float frame) {
    m_inst->EvaluateFrame(frame);
    m_inst->UpdateMatrices();
    m_inst->UpdateBoxes();
  }
  template <class F>
  void Frame(DWORD clear, F draw) {
    ASSERT_TRUE(BeginFrame(clear));
    draw();
    Device()->EndScene();
  }
  // The quad of the frame: two pixels inside each corner hold the colour,
  // two pixels outside the background.
  void ExpectQuad(float frame, int r, int g, int b, DWORD background) {
    const float cx = kStep * frame;
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corner) {
      float px = 0, py = 0;
      Project(cx + c[0], c[1], px, py);
      // Towards the middle of the quad is -c in world x and +c in screen y.
      const int inX = int(std::lround(px - 2 * c[0])), inY = int(std::lround(py + 2 * c[1]));
      const int outX = int(std::lround(px + 2 * c[0])), outY = int(std::lround(py - 2 * c[1]));
      const DWORD in = Pixel(UINT(inX), UINT(inY));
      const DWORD out = Pixel(UINT(outX), UINT(outY));
      char text[160];
      std::snprintf(text, sizeof text, "frame %g corner (%g, %g): inside (%d, %d) 0x%08X, outside (%d, %d) 0x%08X",
                    frame, c[0], c[1], inX, inY, unsigned(in), outX, outY, unsigned(out));
      EXPECT_TRUE(Near(in, r, g, b)) << text;
      EXPECT_TRUE(Near(out, Channel(background, 16), Channel(background, 8), Channel(background, 0))) << text;
    }
  }

  EV_Actor* m_def = nullptr;
  EV_ActorInstance* m_inst = nullptr;
};

TEST_F(ActorGlTest, ATexturedSkinnedActorCoversItsProjectedCornersInTwoPoses) {
  MakeActor();
  for (float frame : {3.0f, 0.0f}) {
    Pose(frame);
    Frame(kBackground, [&] {
      m_inst->Render(Device(), 2);
      m_inst->Render(Device(), 1);
    });
    ExpectQuad(frame, kTexel[0], kTexel[1], kTexel[2], kBackground);
    // Where the other pose stood is empty.
    const float other = frame == 0.0f ? 3.0f : 0.0f;
    float px = 0, py = 0;
    Project(kStep * other, 0, px, py);
    EXPECT_EQ(Pixel(UINT(px), UINT(py)) & 0xFFFFFFu, kBackground & 0xFFFFFFu) << "frame " << frame;
  }
}

TEST_F(ActorGlTest, TheShadowPassGreysTheGroundUnderTheSkinOnly) {
  MakeActor();
  Pose(2.0f);
  Frame(0xFFFFFFFFu, [&] { m_inst->RenderShadow(Device()); });
  // The flat pass: the texture factor's grey (127) where the skin lies.
  ExpectQuad(2.0f, 127, 127, 127, 0xFFFFFFFFu);

  // The engine's switch, and a definition that casts none, keep the ground white.
  struct Case {
    bool on;
    uint32_t mode;
  } cases[] = {{false, 2}, {true, 1}};
  for (const Case& c : cases) {
    m_engine->m_bShadow = c.on;
    m_def->m_shadowMode = c.mode;
    Frame(0xFFFFFFFFu, [&] { m_inst->RenderShadow(Device()); });
    float px = 0, py = 0;
    Project(kStep * 2, 0, px, py);
    EXPECT_EQ(Pixel(UINT(px), UINT(py)) & 0xFFFFFFu, 0xFFFFFFu) << "switch " << c.on << " mode " << c.mode;
  }
}

TEST_F(ActorGlTest, TheHitBoxIsDrawnInYellowAroundTheInstance) {
  MakeActor();
  Pose(1.0f);  // the frame's box: half size 1 about the origin
  m_engine->m_bShowBoxes = true;
  // A box of half size 1 seen from above is a square outline; its right
  // edge at x = 1 crosses y = 0 at one pixel column.
  Frame(kBackground, [&] { m_inst->Render(Device(), 1); });
  float px = 0, py = 0;
  Project(1, 0, px, py);
  bool yellow = false;
  for (int dx = -1; dx <= 1 && !yellow; ++dx) yellow = Near(Pixel(UINT(px) + dx, UINT(py)), 255, 255, 0, 8);
  EXPECT_TRUE(yellow) << "around (" << px << ", " << py << ")";
  Project(0, 0, px, py);
  EXPECT_EQ(Pixel(UINT(px), UINT(py)) & 0xFFFFFFu, kBackground & 0xFFFFFFu) << "inside the outline";
}

}  // namespace

}  // namespace ev_actor_gl_test
