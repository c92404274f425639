// Actor instances drawn through the Direct3D 8 device's record back end: the
// two passes (static skins first, the others second, effects after both and
// never in the opaque kind), the engine's render, box and hidden-skin
// switches, the vertex buffers a skin fills per draw and the static buffers
// that only the skins of the definition get.
#include <algorithm>
#include <evplat/d3d8/d3d8_record.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/effect/ev_effect.h"
#include "actor/effect/ev_effect_emitter.h"
#include "actor/effect/ev_eft_emitter.h"
#include "actor/effect/ev_eft_projector.h"
#include "actor/effect/ev_eft_ribbon.h"
#include "actor/effect/ev_effect_ribbon.h"
#include "actor/effect/ev_effect_projector.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_ini.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "actor_record_test_support.h"
#include "dx8_test_support.h"

using namespace actordx8;
using namespace dx8test;

namespace {

// A material of the name: opaque, alpha-blended, or with a second layer
// whose coordinates come from the normal (layout 2).
EV_MtlStandard* Material(const char* name, int blendMode = 0, int layout = 0) {
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = name;
  m->m_blendMode = blendMode;
  if (layout) {
    m->m_layer1Texture = "layer.bmp";
    m->m_layer1CoordSource = layout;
  }
  return m;
}

// A still skin of a unit quad (two triangles over four vertices, and a
// fifth one unused, so that its draws stand apart from a particle's) in
// section "m", its library holding the given materials (one opaque "m"
// without).
EV_VaSkin* Quad(const char* name, std::vector<EV_Material*> materials = {}) {
  EV_VaSkin* s = new EV_VaSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = name;
  const float xy[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
  for (const auto& p : xy) s->m_baseVertices.push_back({EvVector3(p[0], p[1], 0), EvVector3(0, 0, 1), p[0], p[1]});
  s->m_pMaterialLibrary = new EV_MaterialLib();
  if (materials.empty()) materials.push_back(Material("m"));
  for (EV_Material* m : materials) {
    s->m_pMaterialLibrary->Add(m);
    s->m_sections.push_back({m->m_materialName, "", {0, 1, 2, 0, 2, 3}});
  }
  return s;
}

// A skeletal skin of one triangle (three vertices) carried by bone 1.
EV_SkelSkin* Triangle(const char* name, bool hidden = false) {
  EV_SkelSkin* s = new EV_SkelSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = name;
  s->m_bHidden = hidden;
  const float xy[3][2] = {{0, 0}, {2, 0}, {0, 2}};
  for (const auto& p : xy) {
    SkelVertex v;
    v.m_normal.Set(0, 0, 1);
    BoneInfluence b;
    b.m_bone = 1;
    b.m_weight = 1;
    b.m_position.Set(p[0], p[1], 0);
    b.m_normal.Set(0, 0, 1);
    v.m_influences.push_back(b);
    s->m_vertices.push_back(v);
  }
  s->m_pMaterialLibrary = new EV_MaterialLib();
  s->m_pMaterialLibrary->Add(Material("m"));
  s->m_sections.push_back({"m", "", {0, 1, 2}});
  return s;
}

// One still particle at the origin.
EV_EffectEmitter* Sparks() {
  EV_EffectEmitter* e = new EV_EffectEmitter();
  e->m_kind = EV_OBJKIND_EMBEDDED;
  e->m_defaultRate = 1000;
  e->m_velocityMin.Set(0, 0, 0);
  e->m_velocityMax.Set(0, 0, 0);
  e->m_halfSizeMin.Set(0.5f, 0.5f, 1);
  e->m_halfSizeMax.Set(0.5f, 0.5f, 1);
  for (int i = 0; i < 3; ++i) {
    e->m_alpha[i] = 1;
    e->m_colour[i].Set(1, 0, 0);
  }
  return e;
}

SBone Bone(const char* name, const char* parent) {
  SBone bone;
  bone.m_name = name;
  bone.m_parentName = parent;
  return bone;
}

// A still quad read from a file by its class alone: what AddSkin loads.
class FileQuadSkin : public EV_VaSkin {
  EV_OBJECT_DECLARE(FileQuadSkin)

 public:
  bool Serialize(ev_base::EvArchive&) override {
    EV_VaSkin* q = Quad("filequad");
    m_baseVertices = q->m_baseVertices;
    m_sections = q->m_sections;
    std::swap(m_pMaterialLibrary, q->m_pMaterialLibrary);
    delete q;
    return true;
  }
};
EV_OBJECT_IMPLEMENT(FileQuadSkin, EV_VaSkin, 0, nullptr)

class ActorRenderDx8Test : public ActorRecordTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(MakeDir("/tmp/ev_actor_render_dx8_"));
    ASSERT_EQ(mkdir((m_dir + "/m").c_str(), 0700), 0);
    ASSERT_EQ(getcwd(m_cwd, sizeof m_cwd), m_cwd);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    ASSERT_TRUE(Start());
    m_engine = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_engine->Init(ini));
    m_engine->AddSearchPath("m/", EV_DATA_SKIN);
  }
  void TearDown() override {
    for (EV_ActorInstance* inst : m_made) m_engine->DestroyInstance(inst);
    m_made.clear();
    if (m_engine) {
      m_engine->Shutdown();
      delete m_engine;
    }
    for (EV_Actor* def : m_defs) delete def;
    Dx8Test::TearDown();
    if (chdir(m_cwd) != 0) ADD_FAILURE() << "cannot go back to " << m_cwd;
    RemoveDir();
  }
  // An instance of a definition of two bones with the skins and effects,
  // created on the device and posed at frame 0.
  EV_ActorInstance* Make(std::vector<EV_ObjectData*> skins, std::vector<EV_ObjectData*> effects = {}) {
    EV_Actor* def = new EV_Actor();
    def->m_kind = EV_OBJKIND_OWNED;
    def->m_frameCount = 1;
    def->m_bones = {Bone("root", "NULL"), Bone("body", "root")};
    def->m_frameBoxes.push_back({EvVector3(20, 20, 30), EvVector3(0, 0, 30)});
    def->m_skins = skins;
    def->m_effects = effects;
    def->Build();
    m_defs.push_back(def);
    EV_ActorInstance* inst = static_cast<EV_ActorInstance*>(m_engine->CreateInstanceFromData(EV_DATA_ACTOR, def));
    EXPECT_TRUE(inst->Create(Device(), nullptr));
    inst->EvaluateFrame(0.0f);
    inst->UpdateMatrices();
    inst->UpdateBoxes();
    for (EV_ObjectInst* e : inst->GetEffects())
      if (EV_EftInstEmitter* emitter = dynamic_cast<EV_EftInstEmitter*>(e)) emitter->Update(1);
    m_made.push_back(inst);
    return inst;
  }
  static std::vector<int> Find(const std::string& prefix) {
    std::vector<int> at;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i)
      if (std::string(EvD3D8RecordCall(i)).rfind(prefix, 0) == 0) at.push_back(int(i));
    return at;
  }
  static int Count(const std::string& prefix) { return int(Find(prefix).size()); }
  // The quad's two triangles over its five vertices; the triangle's one over three.
  static std::vector<int> QuadDraws() { return Find("DrawIndexedPrimitive(4, 0, 5, "); }
  static std::vector<int> TriangleDraws() { return Find("DrawIndexedPrimitive(4, 0, 3, "); }
  static int Draws() { return Count("Draw"); }

  char m_cwd[4096];
  EvEngineActor* m_engine = nullptr;
  std::vector<EV_Actor*> m_defs;
  std::vector<EV_ActorInstance*> m_made;
};

TEST_F(ActorRenderDx8Test, TheStaticSkinIsDrawnInTheFirstPassTheSkeletalOneInTheSecondAndEffectsLast) {
  EV_ActorInstance* inst = Make({Quad("quad"), Triangle("tri")}, {Sparks()});
  ASSERT_EQ(inst->GetSkins().size(), 2u);
  ASSERT_EQ(inst->GetEffects().size(), 1u);

  Draw([&] { inst->RenderFirstPass(Device(), 3); });
  EXPECT_EQ(QuadDraws().size(), 1u) << EvD3D8RecordCallText();
  EXPECT_EQ(Draws(), 1) << EvD3D8RecordCallText();

  Draw([&] { inst->RenderSecondPass(Device(), 3); });
  EXPECT_EQ(QuadDraws().size(), 0u);
  ASSERT_EQ(TriangleDraws().size(), 1u) << EvD3D8RecordCallText();
  EXPECT_GT(Draws(), 1) << "the particle follows the skin";

  // Kind 3: quad, triangle, then the particle's draws after both.
  Draw([&] { inst->Render(Device(), 3); });
  ASSERT_EQ(QuadDraws().size(), 1u);
  ASSERT_EQ(TriangleDraws().size(), 1u);
  EXPECT_LT(QuadDraws()[0], TriangleDraws()[0]);
  const std::vector<int> all = Find("Draw");
  ASSERT_GT(all.size(), 2u);
  for (int at : all)
    if (at != QuadDraws()[0] && at != TriangleDraws()[0]) {
      EXPECT_GT(at, TriangleDraws()[0]);
    }

  // Kind 2: the opaque skins and no effect; kind 1: only the effect, the
  // skins having no transparent material.
  Draw([&] { inst->Render(Device(), 2); });
  EXPECT_EQ(QuadDraws().size(), 1u);
  EXPECT_EQ(TriangleDraws().size(), 1u);
  EXPECT_EQ(Draws(), 2) << EvD3D8RecordCallText();
  Draw([&] { inst->Render(Device(), 1); });
  EXPECT_EQ(QuadDraws().size() + TriangleDraws().size(), 0u);
  EXPECT_GE(Draws(), 1);
}

TEST_F(ActorRenderDx8Test, TheEngineSwitchesTurnDrawingOffAndTheBoxOn) {
  EV_ActorInstance* inst = Make({Quad("quad"), Triangle("tri")}, {Sparks()});
  struct Case {
    bool render, boxes;
    int kind;
    int quads, triangles, lineBoxes;
  } cases[] = {
      {true, false, 2, 1, 1, 0},
      {true, true, 2, 1, 1, 2},  // once per pass
      {true, true, 1, 0, 0, 2},
      {false, true, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    m_engine->m_bRender = c.render;
    m_engine->m_bShowBoxes = c.boxes;
    Draw([&] { inst->Render(Device(), c.kind); });
    const std::string what = "render " + std::to_string(c.render) + " boxes " + std::to_string(c.boxes) +
                             " kind " + std::to_string(c.kind);
    EXPECT_EQ(int(QuadDraws().size()), c.quads) << what;
    EXPECT_EQ(int(TriangleDraws().size()), c.triangles) << what;
    // Twelve lines of 16-byte coloured vertices per box.
    EXPECT_EQ(Count("DrawPrimitiveUP(2, 12, data, 16)"), c.lineBoxes) << what;
    if (!c.render) {
      EXPECT_EQ(Draws() + Count("SetTransform(") + Count("SetRenderState("), 0) << EvD3D8RecordCallText();
    }
  }
}

TEST_F(ActorRenderDx8Test, AHiddenSkinIsAGreenWireFrameInTheSecondPassOnlyWithItsSwitchOn) {
  EV_ActorInstance* inst = Make({Triangle("tri", true)});
  Draw([&] { inst->Render(Device(), 3); });
  EXPECT_EQ(Draws(), 0) << EvD3D8RecordCallText();

  m_engine->m_bHiddenSkins = true;
  Draw([&] { inst->RenderFirstPass(Device(), 3); });
  EXPECT_EQ(Draws(), 0) << "a skeletal skin is not drawn in the first pass";
  Draw([&] { inst->Render(Device(), 2); });
  const std::vector<int> wire = Find("SetRenderState(8, 2)");  // D3DRS_FILLMODE, wire frame
  const std::vector<int> solid = Find("SetRenderState(8, 3)");
  ASSERT_EQ(TriangleDraws().size(), 1u) << EvD3D8RecordCallText();
  ASSERT_EQ(wire.size(), 1u) << EvD3D8RecordCallText();
  ASSERT_EQ(solid.size(), 1u);
  EXPECT_LT(wire[0], TriangleDraws()[0]);
  EXPECT_GT(solid[0], TriangleDraws()[0]);
  // The plain green colour comes through the texture factor (D3DRS_TEXTUREFACTOR 60).
  char green[64];
  std::snprintf(green, sizeof green, "SetRenderState(60, %u)", 0xFF00FF00u);
  const std::vector<int> factor = Find(green);
  ASSERT_FALSE(factor.empty()) << EvD3D8RecordCallText();
  EXPECT_LT(factor.back(), TriangleDraws()[0]);
}

TEST_F(ActorRenderDx8Test, MaterialsOfLayoutsZeroTwoAndTwoFillTheVertexBufferTwice) {
  EV_VaSkin* skin = Quad("layers", {Material("a", 0, 0), Material("b", 0, 2), Material("c", 0, 2)});
  EV_ActorInstance* inst = Make({skin});
  EV_SkinInstance* s = dynamic_cast<EV_SkinInstance*>(inst->GetSkins()[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->HasStaticBuffers()) << "a second layer makes the skin not static";
  Draw([&] { inst->Render(Device(), 2); });
  EXPECT_EQ(QuadDraws().size(), 3u) << EvD3D8RecordCallText();
  // One stream of 32-byte vertices (layout 0), one of 40 (two coordinate sets).
  EXPECT_EQ(Count("SetStreamSource(0, "), 2) << EvD3D8RecordCallText();
  const std::vector<int> plain = Find("SetStreamSource(0, vb#");
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_NE(std::string(EvD3D8RecordCall(plain[0])).find(", 32)"), std::string::npos);
  EXPECT_NE(std::string(EvD3D8RecordCall(plain[1])).find(", 40)"), std::string::npos);
  // Each section its own indices.
  EXPECT_EQ(Count("SetIndices("), 3);
  // Two vertex fills and three index fills, each a lock of the dynamic ring.
  EXPECT_EQ(Count("Lock("), 5) << EvD3D8RecordCallText();
}

TEST_F(ActorRenderDx8Test, AStaticSkinWithColoursGetsAThirtySixByteStrideAndOneSpareVertex) {
  EV_VaSkin* skin = Quad("painted");
  skin->m_colours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u};
  EvD3D8RecordClearCalls();
  EV_ActorInstance* inst = Make({skin});
  EV_SkinInstance* s = dynamic_cast<EV_SkinInstance*>(inst->GetSkins()[0]);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->HasStaticBuffers());
  const unsigned bytes = (5 + 1) * 36;
  EXPECT_EQ(s->GetStaticVertexBytes(), bytes);
  EXPECT_EQ(Count("CreateVertexBuffer(" + std::to_string(bytes) + ", "), 1) << EvD3D8RecordCallText();
  EXPECT_EQ(Count("CreateIndexBuffer(12, "), 1) << "six 16-bit indices";
  // Drawn twice from the same buffers: no fill between the draws.
  Draw([&] {
    inst->Render(Device(), 2);
    inst->Render(Device(), 2);
  });
  EXPECT_EQ(QuadDraws().size(), 2u) << EvD3D8RecordCallText();
  EXPECT_EQ(Count("Lock("), 0) << EvD3D8RecordCallText();
  const std::vector<int> stream = Find("SetStreamSource(0, vb#");
  ASSERT_FALSE(stream.empty());
  EXPECT_NE(std::string(EvD3D8RecordCall(stream[0])).find(", 36)"), std::string::npos);
}

TEST_F(ActorRenderDx8Test, ASkinAddedByNameNeverGetsStaticBuffers) {
  FileQuadSkin written;
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  ASSERT_TRUE(ar.WriteObject(&written, true));
  FILE* f = std::fopen("m/filequad.evs", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(ar.GetBuffer(), 1, size_t(ar.GetSize()), f), size_t(ar.GetSize()));
  std::fclose(f);

  EV_ActorInstance* inst = Make({Quad("own")});
  ASSERT_TRUE(inst->AddSkin("filequad"));
  ASSERT_EQ(inst->GetSkins().size(), 2u);
  EV_SkinInstance* own = dynamic_cast<EV_SkinInstance*>(inst->GetSkins()[0]);
  EV_SkinInstance* added = dynamic_cast<EV_SkinInstance*>(inst->GetSkins()[1]);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(own->HasStaticBuffers());
  EXPECT_TRUE(added->IsOpaqueStatic()) << "static by its kind";
  EXPECT_FALSE(added->HasStaticBuffers());
  // Both quads drawn in the first pass; only the added one fills a stream.
  Draw([&] { inst->RenderFirstPass(Device(), 2); });
  EXPECT_EQ(QuadDraws().size(), 2u) << EvD3D8RecordCallText();
  EXPECT_EQ(Count("SetIndices("), 2);
}

TEST_F(ActorRenderDx8Test, ASectionWithAnIndexPastTheVerticesIsNotDrawnWhereverTheIndexSits) {
  // Eighteen indices (six triangles over the quad's five vertices), one of
  // them past the vertices at the front, in the middle or at the end; the
  // other section of the layered skin is drawn all the same.
  struct Case {
    size_t at;
    uint16_t index;
  } cases[] = {{0, 5}, {9, 5}, {16, 5}, {17, 5}, {7, 0xFFFF}, {17, 0x8000}};
  for (bool layered : {false, true}) {
    EV_VaSkin* skin =
        layered ? Quad(layered ? "layered" : "plain", {Material("a", 0, 0), Material("b", 0, 2)}) : Quad("plain");
    for (SkinSection& section : skin->m_sections) {
      const std::vector<uint16_t> quad = section.m_indices;
      for (int i = 0; i < 2; ++i) section.m_indices.insert(section.m_indices.end(), quad.begin(), quad.end());
    }
    EV_ActorInstance* inst = Make({skin});
    EV_SkinInstance* s = dynamic_cast<EV_SkinInstance*>(inst->GetSkins()[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->HasStaticBuffers(), !layered);
    std::vector<uint16_t>& indices = skin->m_sections[0].m_indices;
    const size_t sections = skin->m_sections.size();
    for (const Case& c : cases) {
      const uint16_t kept = indices[c.at];
      indices[c.at] = c.index;
      Draw([&] { inst->Render(Device(), 2); });
      EXPECT_EQ(QuadDraws().size(), sections - 1) << layered << " " << c.at << EvD3D8RecordCallText();
      indices[c.at] = kept;
      Draw([&] { inst->Render(Device(), 2); });
      EXPECT_EQ(QuadDraws().size(), sections) << layered << " " << c.at;
    }
  }
}

}  // namespace

// The world transforms set before the quad's draws, as the x of their
// translation row, in drawing order.
std::vector<float> QuadDrawnAtX() {
  std::vector<float> xs;
  std::string world;
  for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i) {
    const std::string call = EvD3D8RecordCall(i);
    if (call.rfind("SetTransform(256, [", 0) == 0) world = call;
    if (call.rfind("DrawIndexedPrimitive(4, 0, 5, ", 0) == 0 && !world.empty()) {
      float m[16];
      if (std::sscanf(world.c_str(), "SetTransform(256, [%g %g %g %g | %g %g %g %g | %g %g %g %g | %g %g %g %g]",
                      &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12],
                      &m[13], &m[14], &m[15]) == 16)
        xs.push_back(m[12]);
    }
  }
  return xs;
}

TEST_F(ActorRenderDx8Test, AnAfterImageIsDrawnWhereTheOwnerWasAndTheOwnerStaysWhereItIs) {
  EV_EffectBlur* blur = new EV_EffectBlur();
  blur->m_kind = EV_OBJKIND_EMBEDDED;
  blur->m_captureInterval = 50;
  blur->m_ghostLife = 300;
  blur->m_startAlpha = 0.6f;
  blur->m_endAlpha = 0.0f;
  EV_ActorInstance* inst = Make({Quad("quad")}, {blur});
  ASSERT_EQ(inst->GetEffects().size(), 1u);
  inst->SetPosition(5, 0, 0);
  m_engine->Tick(60);  // moved from the origin: caught at x 5
  inst->SetPosition(7, 0, 0);
  m_engine->Tick(60);  // its delay has run out; caught again at 7, that one still waiting
  Draw([&] { inst->Render(Device(), 3); });
  const std::vector<float> xs = QuadDrawnAtX();
  ASSERT_EQ(xs.size(), 2u) << EvD3D8RecordCallText();
  EXPECT_FLOAT_EQ(xs[0], 7.0f) << "the owner itself";
  EXPECT_FLOAT_EQ(xs[1], 5.0f) << "its after-image, where it was caught";
  EXPECT_FLOAT_EQ(inst->GetWorldMatrix().row[3].x, 7.0f) << "the owner's world is given back";
  EXPECT_FLOAT_EQ(inst->GetAlpha(), 1.0f);

  // Standing still: the next update leaves it where it is, and it is drawn there.
  m_engine->Tick(10);
  EXPECT_FLOAT_EQ(inst->GetWorldMatrix().row[3].x, 7.0f);
  Draw([&] { inst->Render(Device(), 2); });
  const std::vector<float> again = QuadDrawnAtX();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_FLOAT_EQ(again[0], 7.0f);
}

TEST_F(ActorRenderDx8Test, AProjectorFallsOnTheGroundAndOnTheOwnersSkinsWhenItDrawsOnTheOwner) {
  for (bool onOwner : {true, false}) {
    EV_EffectProjector* projector = new EV_EffectProjector();
    projector->m_kind = EV_OBJKIND_EMBEDDED;
    projector->m_fov = 90;
    projector->m_near = 1;
    projector->m_far = 100;
    projector->m_offset.Set(0, 0, 100);
    projector->m_bDrawOnOwner = onOwner;
    EV_ActorInstance* inst = Make({Quad("quad")}, {projector});
    inst->SetPosition(5, 0, 0);
    m_engine->Tick(10);
    ASSERT_EQ(inst->GetEffects().size(), 1u);
    EV_EftInstProjector* p = dynamic_cast<EV_EftInstProjector*>(inst->GetEffects()[0]);
    ASSERT_NE(p, nullptr);
    p->Update(0);
    ASSERT_EQ(inst->GetSkins().size(), 1u);
    EV_SkinInstance* sk = dynamic_cast<EV_SkinInstance*>(inst->GetSkins()[0]);
    ASSERT_NE(sk, nullptr);
    EXPECT_EQ(sk->GetVertices().size(), 5u);
    g_actorStats = ActorStats();
    Draw([&] { p->Render(Device(), 3); });
    // The flat ground grid: nine vertices, eight triangles.
    EXPECT_EQ(Count("DrawIndexedPrimitive(4, 0, 9, "), 1) << EvD3D8RecordCallText();
    const std::vector<float> xs = QuadDrawnAtX();
    if (onOwner) {
      ASSERT_EQ(xs.size(), 1u) << EvD3D8RecordCallText();
      EXPECT_FLOAT_EQ(xs[0], 5.0f) << "the owner's skin, where the owner stands";
      EXPECT_EQ(g_actorStats.m_projectorTriangles, 8 + 2);
    } else {
      EXPECT_TRUE(xs.empty()) << EvD3D8RecordCallText();
      EXPECT_EQ(g_actorStats.m_projectorTriangles, 8);
    }
  }
}

// Orientation mode 1 faces the camera: the quad is turned by the device's
// billboard matrix (the inverse view without its translation).
TEST_F(ActorRenderDx8Test, ABillboardParticleIsTurnedByTheDevicesBillboardMatrix) {
  EV_EffectEmitter* em = new EV_EffectEmitter();
  em->m_kind = EV_OBJKIND_EMBEDDED;
  em->m_orientation = 1;
  em->m_defaultRate = 1000;
  em->m_velocityMin.Set(0, 0, 0);
  em->m_velocityMax.Set(0, 0, 0);
  EV_ActorInstance* inst = Make({Quad("quad")}, {em});
  ASSERT_EQ(inst->GetEffects().size(), 1u);
  EV_EftInstEmitter* e = dynamic_cast<EV_EftInstEmitter*>(inst->GetEffects()[0]);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->CountLive(), 1);
  // Rows (0, 1, 0), (0, 0, 1), (1, 0, 0): a corner (x, y) goes to (0, x, y).
  const float rows[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  EvMatrix4& b = Device()->m_matBillboard;
  b.SetIdentity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b.m[4 * i + j] = rows[i][j];
  Draw([&] { e->Render(Device(), 3); });
  b.SetIdentity();
  const std::vector<EV_EffectVertex>& q = e->GetQuads();
  ASSERT_EQ(q.size(), 4u);
  const EvVector3 at = e->GetLive()->m_position;
  const float corners[4][2] = {{-5, 5}, {5, 5}, {-5, -5}, {5, -5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(q[size_t(i)].x - at.x, 0.0f, 1e-4f) << i;
    EXPECT_NEAR(q[size_t(i)].y - at.y, corners[i][0], 1e-4f) << i;
    EXPECT_NEAR(q[size_t(i)].z - at.z, corners[i][1], 1e-4f) << i;
  }
}

// The statistics go to the device's debug-text lines, sixteen in their
// order, each figure its own.
TEST_F(ActorRenderDx8Test, TheStatisticsAreTheDevicesDebugLinesInTheirOrder) {
  g_actorStats = ActorStats();
  ActorStats& s = g_actorStats;
  const double tick = ActorSecondsPerTick() * 1000.0;
  s.m_renderTime = 1.25 / tick;
  s.m_coreRenderTime = 2.5 / tick;
  s.m_updateTime = 3.75 / tick;
  s.m_boneTime = 5.0 / tick;
  s.m_skinTime = 6.25 / tick;
  s.m_shadowTime = 7.5 / tick;
  s.m_bufferFillTime = 99 / tick;
  s.m_vaSkinVertices = 11;
  s.m_skelSkinVertices = 12;
  s.m_skelBones = 13;
  s.m_actorTriangles = 14;
  s.m_skinTriangles = 15;
  s.m_effectTriangles = 16;
  s.m_particleTriangles = 17;
  s.m_projectorTriangles = 18;
  s.m_ribbonTriangles = 19;
  s.m_instancesUpdated = 98;
  ev_graph_dx8::EvgDebugLines* lines = Device()->GetDebugLines();
  ASSERT_NE(lines, nullptr);
  lines->Clear();
  m_engine->PrintStats(Device());
  const std::vector<std::string> want = {
      "Actor:\n",          "1.25 render ms\n", "2.50 core render ms\n", "3.75 phy ms\n",
      "5.00 bone ms\n",    "6.25 skin ms\n",   "7.50 shadow ms\n",      "11 va vtx\n",
      "12 skel vtx\n",     "13 skel bone\n",   "14 actor tri\n",        "15 skin tri\n",
      "16 effect tri\n",   "17 particle tri\n", "18 projector tri\n",   "19 ribbon tri\n",
  };
  std::vector<std::string> got;
  for (int32_t i = 0; i < lines->Count(); ++i) got.push_back(lines->Line(i));
  EXPECT_EQ(got, want);
  lines->Clear();
  g_actorStats = ActorStats();
}

// Hands out numbered textures and keeps what is given back.
struct CountedTextures : EV_EffectTextures {
  uint32_t Acquire(void*, const std::string& name) override {
    acquired.push_back(name);
    return static_cast<uint32_t>(acquired.size());
  }
  void Release(void*, uint32_t id) override {
    if (id) released.push_back(id);
  }
  std::vector<std::string> acquired;
  std::vector<uint32_t> released;
};

// A projector that goes with its owner gives its textures back, as every
// effect does, and so does each reset for the textures it replaces.
TEST_F(ActorRenderDx8Test, AProjectorGivesItsTexturesBackWhenItGoes) {
  CountedTextures textures;
  EvSetEffectTextures(&textures);
  EV_EffectProjector* projector = new EV_EffectProjector();
  projector->m_kind = EV_OBJKIND_EMBEDDED;
  projector->m_texture1 = "spot.bmp";
  projector->m_texture2 = "fade.bmp";
  EV_ActorInstance* inst = Make({Quad("quad")}, {projector});
  ASSERT_EQ(inst->GetEffects().size(), 1u);
  EXPECT_EQ(textures.acquired, (std::vector<std::string>{"spot.bmp", "fade.bmp"}));
  inst->GetEffects()[0]->OnMessage(0, 0);  // a reset takes new ones
  EXPECT_EQ(textures.released, (std::vector<uint32_t>{1, 2}));
  ASSERT_EQ(textures.acquired.size(), 4u);
  m_made.erase(std::find(m_made.begin(), m_made.end(), inst));
  m_engine->DestroyInstance(inst);
  EvSetEffectTextures(nullptr);
  EXPECT_EQ(textures.released, (std::vector<uint32_t>{1, 2, 3, 4}));
}

// The projection's addressing is its own: clamped when it asks for it, else
// wrapped, whatever the draw before it left.
TEST_F(ActorRenderDx8Test, AProjectorDrawsClampedOrWrappedWhateverWasLeftBefore) {
  for (bool clamp : {false, true}) {
    EV_EffectProjector* projector = new EV_EffectProjector();
    projector->m_kind = EV_OBJKIND_EMBEDDED;
    projector->m_fov = 90;
    projector->m_near = 1;
    projector->m_far = 100;
    projector->m_offset.Set(0, 0, 100);
    projector->m_bClamp = clamp;
    EV_ActorInstance* inst = Make({Quad("quad")}, {projector});
    m_engine->Tick(10);
    ASSERT_EQ(inst->GetEffects().size(), 1u);
    EV_EftInstProjector* p = dynamic_cast<EV_EftInstProjector*>(inst->GetEffects()[0]);
    ASSERT_NE(p, nullptr);
    p->Update(0);
    const int left = clamp ? EV_EftInstProjector::ADDRESS_WRAP : EV_EftInstProjector::ADDRESS_CLAMP;
    Device()->SetAddressMode(left);
    Draw([&] { p->Render(Device(), 3); });
    const std::vector<int> ground = Find("DrawIndexedPrimitive(4, 0, 9, ");
    ASSERT_EQ(ground.size(), 1u) << EvD3D8RecordCallText();
    std::string address;
    for (int i = ground[0] - 1; i >= 0 && address.empty(); --i) {
      const std::string call = EvD3D8RecordCall(static_cast<UINT>(i));
      if (call.rfind("SetTextureStageState(0, 13, ", 0) == 0) address = call;
    }
    const unsigned want = clamp ? 3u : 1u;  // the device's clamp and wrap codes
    EXPECT_EQ(address, "SetTextureStageState(0, 13, " + std::to_string(want) + ")") << EvD3D8RecordCallText();
  }
}

namespace {

// The last world transform set before the call at `at`, as its 16 numbers.
std::vector<float> WorldBefore(int at) {
  std::vector<float> m;
  for (int i = at - 1; i >= 0 && m.empty(); --i) {
    const std::string call = EvD3D8RecordCall(static_cast<UINT>(i));
    float v[16];
    if (call.rfind("SetTransform(256, [", 0) == 0 &&
        std::sscanf(call.c_str(), "SetTransform(256, [%g %g %g %g | %g %g %g %g | %g %g %g %g | %g %g %g %g]", &v[0],
                    &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13],
                    &v[14], &v[15]) == 16)
      m.assign(v, v + 16);
  }
  return m;
}

TEST_F(ActorRenderDx8Test, ADynamicRibbonIsOneWorldStripThroughItsSamplesAddedToTheStatistics) {
  EV_EffectDynRibbon* dyn = new EV_EffectDynRibbon();
  dyn->m_kind = EV_OBJKIND_EMBEDDED;
  dyn->m_point1 = "root";
  dyn->m_point2 = "body";
  EV_ActorInstance* inst = Make({Quad("quad")}, {dyn});
  ASSERT_EQ(inst->GetEffects().size(), 1u);
  EV_EftInstDynRibbon* ribbon = dynamic_cast<EV_EftInstDynRibbon*>(inst->GetEffects()[0]);
  ASSERT_NE(ribbon, nullptr);
  // A walk of four steps of 10 units: one sample each.
  for (int i = 0; i < 4; ++i) {
    inst->SetPosition(static_cast<float>(10 * i), 0, 0);
    m_engine->Tick(40);
  }
  ASSERT_EQ(ribbon->m_samples.size(), 4u);
  Device()->EnableFog(true);
  Device()->SetFogColor(0xFF123456u);
  g_actorStats = ActorStats();
  Draw([&] { inst->Render(Device(), 3); });
  // The strip: 8 vertices, 6 triangles, once (no second texture).
  const std::vector<int> strips = Find("DrawPrimitive(5, ");
  ASSERT_EQ(strips.size(), 1u) << EvD3D8RecordCallText();
  EXPECT_NE(std::string(EvD3D8RecordCall(static_cast<UINT>(strips[0]))).find(", 6)"), std::string::npos)
      << EvD3D8RecordCall(static_cast<UINT>(strips[0]));
  const std::vector<float> world = WorldBefore(strips[0]);
  ASSERT_EQ(world.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(world[i], i % 5 == 0 ? 1.0f : 0.0f) << "the samples are world points";
  // Additive: the fog colour was black only while the strip was drawn.
  EXPECT_EQ(Device()->m_dwFogColor, 0xFF123456u);
  EXPECT_EQ(Device()->m_dwFogEnabled, 1u);
  EXPECT_EQ(g_actorStats.m_ribbonTriangles, 6);
  EXPECT_EQ(g_actorStats.m_effectTriangles, 6);
  EXPECT_EQ(g_actorStats.m_skinTriangles, 2) << "the quad";
  EXPECT_EQ(g_actorStats.m_actorTriangles, 6 + 2) << "the total counts skins and effects";
}

}  // namespace
