// Skins: the stored layouts of the three kinds, the v flip, decoding of
// vertex-animated frames, skeletal deformation against positions worked out
// by hand, linking to an actor's bones, the dumps, and files whose counts
// disagree.
#include "actor/ev_skin.h"

#include <cstring>
#include <memory>

#include "actor/ev_material.h"
#include "actor_object_bytes.h"
#include "actor_test_support.h"

using namespace actortest;

namespace {

class SkinTest : public ActorEngineTest {};

SkinVertex V(float x, float y, float z, float u, float v) {
  SkinVertex s;
  s.position.Set(x, y, z);
  s.normal.Set(0, 0, 1);
  s.u = u;
  s.v = v;
  return s;
}

BoneInfluence Inf(uint8_t bone, float weight, EvVector3 p, EvVector3 n = EvVector3(0, 0, 1)) {
  BoneInfluence b;
  b.m_bone = bone;
  b.m_weight = weight;
  b.m_position = p;
  b.m_normal = n;
  return b;
}

// An actor of `bones` bones whose current matrices the test sets.
std::unique_ptr<EV_Actor> Skeleton(int bones) {
  std::unique_ptr<EV_Actor> a(new EV_Actor());
  for (int i = 0; i < bones; ++i) {
    a->m_bones.push_back(MakeBone(("b" + std::to_string(i)).c_str(), i ? "b0" : "NULL", {}));
    a->m_bones.back().m_current = Moved(0, 0, 0);
    a->m_bones.back().m_currentRotation = Moved(0, 0, 0);
  }
  return a;
}

void SetBone(EV_Actor& a, int i, const EvMatrix43& m) {
  a.m_bones[i].m_current = m;
  a.m_bones[i].m_currentRotation = m;
  a.m_bones[i].m_currentRotation.row[3].Set(0, 0, 0);
}

void ExpectNear(const EvVector3& got, float x, float y, float z, const char* what) {
  EXPECT_NEAR(got.x, x, 1e-4f) << what;
  EXPECT_NEAR(got.y, y, 1e-4f) << what;
  EXPECT_NEAR(got.z, z, 1e-4f) << what;
}

// A vertex-animated skin of three vertices, one triangle and `frames`
// frames; frame f moves vertex 0 to (f, 0, 0).
EV_VaSkin* MakeVa(int frames) {
  EV_VaSkin* s = new EV_VaSkin();
  s->m_skinName = "va";
  s->m_baseVertices = {V(0, 0, 0, 0, 0.25f), V(1, 0, 0, 1, 0.5f), V(0, 1, 0, 0, 1)};
  s->m_sections.push_back({"mat", "tex.tga", {0, 1, 2}});
  s->m_pMaterialLibrary = new EV_MaterialLib();
  for (int f = 0; f < frames; ++f) {
    VaFrame fr;
    fr.m_positions.push_back({static_cast<int16_t>(f * 100), 0, 0});
    fr.m_alpha = 0.1f * static_cast<float>(f);
    s->m_frames.push_back(fr);
  }
  return s;
}

// ---- vertex-animated ------------------------------------------------------------

TEST_F(SkinTest, AFrameDecodesHundredthsPackedNormalsAndTextureBytes) {
  std::unique_ptr<EV_VaSkin> s(MakeVa(0));
  s->m_bFramesHaveNormals = true;
  s->m_bFramesHaveTexCoords = true;
  VaFrame f;
  f.m_positions.push_back({150, -250, 1});
  // x 1000, y -1000 (11-bit two's complement), z 500 (10 bits).
  const uint32_t packed = 1000u | ((static_cast<uint32_t>(2048 - 1000) & 2047u) << 11) | (500u << 22);
  f.m_normals.push_back(packed);
  f.m_texCoords.push_back({255, 0});
  f.m_alpha = 0.75f;
  s->m_frames.push_back(f);
  std::vector<SkinVertex> out;
  ASSERT_TRUE(s->GetVertices(out));
  float alpha = 0;
  ASSERT_TRUE(s->Deform(0.0f, out, alpha, false));
  ExpectNear(out[0].position, 1.5f, -2.5f, 0.01f, "position");
  ExpectNear(out[0].normal, 1.0f, -1.0f, 1.0f, "normal");
  EXPECT_FLOAT_EQ(out[0].u, 1.0f);
  EXPECT_FLOAT_EQ(out[0].v, 1.0f);
  EXPECT_FLOAT_EQ(alpha, 0.75f);
  ExpectNear(out[1].position, 1, 0, 0, "a vertex the frame does not move stays");
}

TEST_F(SkinTest, AFractionalFrameShowsTheEarlierFrameAndFramesPastTheEndAreRefused) {
  std::unique_ptr<EV_VaSkin> s(MakeVa(4));
  std::vector<SkinVertex> out;
  s->GetVertices(out);
  struct Case {
    float frame;
    bool ok;
    float x;
  } cases[] = {{0.0f, true, 0}, {2.9f, true, 2}, {3.0f, true, 3}, {3.99f, true, 3},
               {4.0f, false, 0}, {-1.0f, false, 0}, {1e9f, false, 0}};
  for (const Case& c : cases) {
    out[0].position.Set(-7, -7, -7);
    float alpha = -1;
    EXPECT_EQ(s->Deform(c.frame, out, alpha, true), c.ok) << c.frame;
    if (c.ok) {
      EXPECT_FLOAT_EQ(out[0].position.x, c.x) << c.frame;
      EXPECT_FLOAT_EQ(alpha, 0.1f * c.x) << c.frame;
      EXPECT_FLOAT_EQ(out[0].v, 0.25f) << "v from the base vertex";
    } else {
      EXPECT_FLOAT_EQ(out[0].position.x, -7) << "left alone at " << c.frame;
      EXPECT_FLOAT_EQ(alpha, -1) << c.frame;
    }
  }
  std::unique_ptr<EV_VaSkin> none(MakeVa(0));
  float alpha = 3;
  EXPECT_FALSE(none->Deform(0, out, alpha, false));
  EXPECT_EQ(alpha, 3);
  std::vector<SkinVertex> tooSmall;
  EXPECT_FALSE(s->Deform(1, tooSmall, alpha, false)) << "an array that cannot hold the frame";
}

TEST_F(SkinTest, ABillboardSkinTakesEachFramesPivot) {
  std::unique_ptr<EV_VaSkin> s(MakeVa(2));
  s->m_bBillboard = true;
  s->m_framePivots = {EvVector3(1, 2, 3), EvVector3(4, 5, 6)};
  std::vector<SkinVertex> out;
  s->GetVertices(out);
  float alpha;
  ASSERT_TRUE(s->Deform(1.5f, out, alpha, false));
  EvVector3 pivot;
  ASSERT_TRUE(s->GetPivot(pivot));
  ExpectNear(pivot, 4, 5, 6, "pivot of frame 1");
}

TEST_F(SkinTest, OnlyAStillSkinWithoutNormalLayersIsDrawnInTheFirstPass) {
  std::unique_ptr<EV_VaSkin> still(MakeVa(0));
  EXPECT_TRUE(still->IsOpaqueStatic());
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_layer1Texture = "env.tga";
  m->m_layer1CoordSource = 2;
  still->m_pMaterialLibrary->Add(m);
  EXPECT_FALSE(still->IsOpaqueStatic());
  m->m_layer1CoordSource = 5;
  EXPECT_TRUE(still->IsOpaqueStatic());
  std::unique_ptr<EV_VaSkin> moving(MakeVa(1));
  EXPECT_FALSE(moving->IsOpaqueStatic());
}

TEST_F(SkinTest, AddVertexFindsAVertexWithinAHundredthOrAppends) {
  EV_VaSkin s;
  EXPECT_EQ(s.AddVertex(V(1, 2, 3, 0.5f, 0.5f), false, 0), 0u);
  EXPECT_EQ(s.AddVertex(V(1.005f, 2, 3, 0.5f, 0.5f), false, 0), 0u);
  EXPECT_EQ(s.AddVertex(V(1.02f, 2, 3, 0.5f, 0.5f), false, 0), 1u);
  EXPECT_EQ(s.AddVertex(V(1, 2, 3, 0.5f, 0.5f), true, 0xFF00FF00u), 2u) << "no colour to match";
  EXPECT_EQ(s.AddVertex(V(1, 2, 3, 0.5f, 0.5f), true, 0xFF00FF00u), 2u);
  ASSERT_EQ(s.m_colours.size(), 3u);
  EXPECT_EQ(s.m_colours[2], 0xFF00FF00u);
}

// ---- skeletal -------------------------------------------------------------------

TEST_F(SkinTest, OneInfluencePlacesTheVertexWhateverItsWeightAndTwoAddTheirWeights) {
  std::unique_ptr<EV_Actor> a = Skeleton(2);
  // Bone 0 turned a quarter about z and moved: (x, y, z) -> (-y + 10, x + 20, z + 30).
  SetBone(*a, 0, Turned(static_cast<float>(M_PI / 2), 10, 20, 30));
  SetBone(*a, 1, Moved(100, 0, 0));
  EV_SkelSkin s;
  s.m_vertices.resize(4);
  s.m_vertices[0].m_influences = {Inf(0, 0.3f, EvVector3(1, 2, 3))};
  s.m_vertices[1].m_influences = {Inf(0, 0.3f, EvVector3(1, 2, 3)), Inf(0, 0.3f, EvVector3(1, 2, 3))};
  s.m_vertices[2].m_influences = {Inf(0, 0.25f, EvVector3(1, 2, 3)), Inf(1, 0.75f, EvVector3(1, 2, 3))};
  s.m_vertices[3].m_normal.Set(0, 1, 0);  // no influence
  ASSERT_TRUE(s.LinkActor(a.get()));
  std::vector<SkinVertex> out;
  ASSERT_TRUE(s.GetVertices(out));
  float alpha = 0;
  ASSERT_TRUE(s.Deform(17.0f, out, alpha, false));
  EXPECT_EQ(alpha, 1.0f);
  ExpectNear(out[0].position, -2 + 10, 1 + 20, 3 + 30, "one bone");
  ExpectNear(out[1].position, 0.6f * 8, 0.6f * 21, 0.6f * 33, "0.3 + 0.3 at one bone");
  ExpectNear(out[2].position, 0.25f * 8 + 0.75f * 101, 0.25f * 21 + 0.75f * 2,
             0.25f * 33 + 0.75f * 3, "two bones");
  ExpectNear(out[3].position, 0, 0, 0, "no influence");
  ExpectNear(out[3].normal, 0, 1, 0, "the vertex's own normal when none are wanted");
}

TEST_F(SkinTest, WantedNormalsTurnWithTheBoneButDoNotMove) {
  std::unique_ptr<EV_Actor> a = Skeleton(1);
  SetBone(*a, 0, Turned(static_cast<float>(M_PI / 2), 10, 20, 30));
  EV_SkelSkin s;
  s.m_vertices.resize(1);
  s.m_vertices[0].m_normal.Set(9, 9, 9);
  s.m_vertices[0].m_influences = {Inf(0, 1.0f, EvVector3(0, 0, 0), EvVector3(1, 0, 0))};
  ASSERT_TRUE(s.LinkActor(a.get()));
  std::vector<SkinVertex> out;
  s.GetVertices(out);
  float alpha;
  ASSERT_TRUE(s.Deform(0, out, alpha, true));
  ExpectNear(out[0].normal, 0, 1, 0, "x turned a quarter");
  ASSERT_TRUE(s.Deform(0, out, alpha, false));
  ExpectNear(out[0].normal, 9, 9, 9, "stored normal");
}

TEST_F(SkinTest, ABoneChainSampledFromTheActorMovesItsVertices) {
  std::unique_ptr<EV_Actor> a(new EV_Actor());
  FillSimpleActor(*a, 5);  // body at (f, 0, 0), hand at (f, 0, 10), model space
  EV_SkelSkin s;
  s.m_vertices.resize(2);
  s.m_vertices[0].m_influences = {Inf(2, 1.0f, EvVector3(1, 2, 3))};
  s.m_vertices[1].m_influences = {Inf(1, 0.5f, EvVector3(0, 0, 0)), Inf(2, 0.5f, EvVector3(0, 0, 0))};
  ASSERT_TRUE(s.LinkActor(a.get()));
  std::vector<SkinVertex> out;
  s.GetVertices(out);
  float alpha;
  for (int f : {0, 3}) {
    ASSERT_TRUE(a->Sample(static_cast<float>(f)));
    ASSERT_TRUE(s.Deform(static_cast<float>(f), out, alpha, false));
    ExpectNear(out[0].position, 1.0f + f, 2, 13, "hand");
    ExpectNear(out[1].position, static_cast<float>(f), 0, 5, "half body, half hand");
  }
}

TEST_F(SkinTest, LinkingDropsInfluencesOfMissingBonesAndRefusesASecondActor) {
  std::unique_ptr<EV_Actor> a = Skeleton(5);
  EV_SkelSkin s;
  s.m_key = "arm.kos";
  s.m_skinName = "arm";
  s.m_vertices.resize(1);
  s.m_vertices[0].m_influences = {Inf(0, 0.2f, EvVector3(0, 0, 0)), Inf(7, 0.3f, EvVector3(0, 0, 0)),
                                  Inf(2, 0.5f, EvVector3(0, 0, 0))};
  EXPECT_TRUE(s.LinkActor(a.get()));
  EXPECT_EQ(CountLines("skin = arm.kos,can't find bone [7]"), 1) << AllLines();
  ASSERT_EQ(s.m_vertices[0].m_influences.size(), 2u);
  EXPECT_EQ(s.m_vertices[0].m_influences[0].m_bone, 0);
  EXPECT_EQ(s.m_vertices[0].m_influences[1].m_bone, 2);
  EXPECT_FLOAT_EQ(s.m_vertices[0].m_influences[1].m_weight, 0.5f) << "weights are not rescaled";
  EXPECT_TRUE(s.LinkActor(a.get())) << "the same actor again";
  std::unique_ptr<EV_Actor> other = Skeleton(5);
  EXPECT_FALSE(s.LinkActor(other.get()));
  EXPECT_EQ(CountLines("multi link actor error [arm]"), 1) << AllLines();
  EXPECT_EQ(s.m_pLinkedActor, a.get());
}

// Link errors and the dumps belong to the engine's "Base" category.
TEST_F(SkinTest, LinkErrorsAndDumpsGoToTheBaseLog) {
  ev_base::EvLog* base = EvGetBase()->GetBaseLog();
  ASSERT_NE(base, nullptr);
  std::vector<std::string> lines;
  base->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
      new evtest::LineCapture(&lines, evtest::LineCapture::MESSAGE, "base capture")));
  std::unique_ptr<EV_Actor> a = Skeleton(5);
  std::unique_ptr<EV_Actor> other = Skeleton(5);
  EV_SkelSkin s;
  s.m_key = "arm.kos";
  s.m_skinName = "arm";
  s.m_vertices.resize(1);
  s.m_vertices[0].m_influences = {Inf(7, 1.0f, EvVector3(0, 0, 0))};
  EXPECT_TRUE(s.LinkActor(a.get()));
  EXPECT_FALSE(s.LinkActor(other.get()));
  s.Dump();
  EV_VaSkin va;
  va.m_skinName = "cloak";
  va.Dump();
  base->RemoveOutput("base capture");
  for (const char* text : {"can't find bone [7]", "multi link actor error [arm]", "SkelSkin Info", "VaSkin Info"}) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    EXPECT_EQ(n, 1) << text;
  }
}

TEST_F(SkinTest, AnUnlinkedSkeletalSkinDoesNotDeform) {
  EV_SkelSkin s;
  s.m_vertices.resize(1);
  s.m_vertices[0].m_influences = {Inf(0, 1, EvVector3(1, 1, 1))};
  std::vector<SkinVertex> out;
  s.GetVertices(out);
  float alpha = 5;
  EXPECT_FALSE(s.Deform(0, out, alpha, false));
  EXPECT_EQ(alpha, 5);
}

TEST_F(SkinTest, TheSkeletalDumpCountsWholeTrianglesPerSection) {
  EV_SkelSkin s;
  s.m_skinName = "body";
  s.m_vertices.resize(1);
  s.m_vertices[0].m_influences = {Inf(3, 0.25f, EvVector3(0, 0, 0)), Inf(1, 0.75f, EvVector3(0, 0, 0))};
  s.m_sections.push_back({"m", "a.tga", std::vector<uint16_t>(7, 0)});
  s.m_sections.push_back({"m", "b.tga", std::vector<uint16_t>(8, 0)});
  s.Dump();
  EXPECT_EQ(CountLines("SkelSkin Info"), 1);
  EXPECT_EQ(CountLines("name = body, rs = 2, ver = 1"), 1) << AllLines();
  EXPECT_EQ(CountLines("texture = a.tga, tri = 2"), 1);
  EXPECT_EQ(CountLines("texture = b.tga, tri = 2"), 1);
  EXPECT_EQ(CountLines("total tri = 4"), 1);
  EXPECT_EQ(CountLines("idx = 3, weight = 0.25 idx = 1, weight = 0.75 "), 1) << AllLines();
}

// ---- files ----------------------------------------------------------------------

TEST_F(SkinTest, ASkeletalSkinIsStoredFieldByFieldWithVFlipped) {
  EV_SkelSkin s;
  s.m_skinName = "s";
  s.m_vertices.resize(1);
  s.m_vertices[0].m_u = 0.5f;
  s.m_vertices[0].m_v = 0.25f;
  s.m_vertices[0].m_influences = {Inf(1, 0.5f, EvVector3(1, 2, 3), EvVector3(0, 0, 1))};
  s.m_sections.push_back({"m", "t", {0, 0, 0}});
  s.m_pMaterialLibrary = new EV_MaterialLib();
  EV_ObjectData plain;
  ev_base::EvMemoryArchive head;
  head.BeginWrite(64);
  plain.Serialize(head);
  ev_base::EvMemoryArchive cls;
  cls.BeginWrite(64);
  cls.WriteClass(&EV_SkelSkin::ms_classType);
  ByteBuilder b;
  b.Raw(cls.GetBuffer(), cls.GetSize()).Raw(head.GetBuffer(), head.GetSize());
  b.Str("s").U8(0).U32(1).Str("m").Str("t").U32(3).U16(0).U16(0).U16(0).End();
  b.Bytes(ObjectBytes(*s.m_pMaterialLibrary)).U8(0).U8(0).End();
  b.U32(1).F32(0).F32(0).F32(0).F32(0.5f).F32(0.75f);
  b.U32(1).U8(1).F32(0.5f).F32(1).F32(2).F32(3).F32(0).F32(0).F32(1).End().End().End();
  const ObjBytes bytes = ObjectBytes(s);
  EXPECT_EQ(bytes, b.b);
  EXPECT_FLOAT_EQ(s.m_vertices[0].m_v, 0.25f) << "writing leaves memory alone";
  std::unique_ptr<EV_SkelSkin> back(ReadObjectBytes<EV_SkelSkin>(bytes));
  ASSERT_TRUE(back);
  EXPECT_FLOAT_EQ(back->m_vertices[0].m_v, 0.25f);
  EXPECT_EQ(back->m_pMaterialLibrary->m_kind, EV_OBJKIND_EMBEDDED);
  EXPECT_EQ(ObjectBytes(*back), bytes);
}

TEST_F(SkinTest, EveryKindWritesBackTheBytesItRead) {
  std::unique_ptr<EV_VaSkin> va(MakeVa(3));
  va->m_bBillboard = true;
  va->m_framePivots = {EvVector3(1, 2, 3), EvVector3(0, 0, 0), EvVector3(5, 5, 5)};
  va->m_colours = {1, 2, 3};
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = "mat";
  va->m_pMaterialLibrary->Add(m);
  EV_SkinSpec spec;
  spec.m_pointsPerRow = 2;
  spec.m_subSteps = 1;
  spec.m_points = {EvVector3(1, 2, 3), EvVector3(4, 5, 6)};
  spec.m_pMaterialLibrary = new EV_MaterialLib();
  for (EV_Skin* s : std::initializer_list<EV_Skin*>{va.get(), &spec}) {
    const ObjBytes bytes = ObjectBytes(*s);
    std::unique_ptr<EV_Skin> back(ReadObjectBytes<EV_Skin>(bytes));
    ASSERT_TRUE(back) << s->GetClassType()->GetName() << AllLines();
    EXPECT_EQ(ObjectBytes(*back), bytes) << s->GetClassType()->GetName();
  }
  std::unique_ptr<EV_VaSkin> back(ReadObjectBytes<EV_VaSkin>(ObjectBytes(*va)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->m_colours, va->m_colours);
  EXPECT_FLOAT_EQ(back->m_baseVertices[0].v, 0.25f);
  ASSERT_NE(back->m_pMaterialLibrary->Find("mat"), nullptr);
}

TEST_F(SkinTest, AnOlderFileWithoutTheColourBlockLoadsWithoutColours) {
  std::unique_ptr<EV_VaSkin> va(MakeVa(1));
  ObjBytes bytes = ObjectBytes(*va);
  // The tail is: continuation 0, colour count 0, end byte. Older files end
  // with 1 at the continuation byte.
  ASSERT_GE(bytes.size(), 6u);
  const ObjBytes tail(bytes.end() - 6, bytes.end());
  EXPECT_EQ(tail, (ObjBytes{0, 0, 0, 0, 0, 1}));
  bytes.resize(bytes.size() - 6);
  bytes.push_back(1);
  std::unique_ptr<EV_VaSkin> back(ReadObjectBytes<EV_VaSkin>(bytes));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->HasVertexColours());
  EXPECT_EQ(back->m_frames.size(), 1u);
}

TEST_F(SkinTest, ACutSkinFailsAtEveryLength) {
  std::unique_ptr<EV_VaSkin> va(MakeVa(2));
  const ObjBytes bytes = ObjectBytes(*va);
  for (size_t n = 0; n + 1 < bytes.size(); ++n) {
    std::unique_ptr<EV_Skin> back(ReadObjectBytes<EV_Skin>(ObjBytes(bytes.begin(), bytes.begin() + long(n))));
    EXPECT_FALSE(back) << "cut at " << n;
  }
}

TEST_F(SkinTest, SkinsWhoseCountsDisagreeFailToLoadWithALogLine) {
  struct Case {
    const char* what;
    void (*spoil)(EV_VaSkin&);
    const char* line;
  } cases[] = {
      {"an index past the vertices", [](EV_VaSkin& s) { s.m_sections[0].m_indices[2] = 3; },
       "index 3 beyond 3 vertices"},
      {"a frame moving more vertices than there are",
       [](EV_VaSkin& s) { s.m_frames[0].m_positions.resize(4, {0, 0, 0}); }, "does not fit"},
      {"frames said to hold normals without them",
       [](EV_VaSkin& s) { s.m_bFramesHaveNormals = true; }, "does not fit"},
      {"frames said to hold texture bytes without them",
       [](EV_VaSkin& s) { s.m_bFramesHaveTexCoords = true; }, "does not fit"},
      {"colours for fewer vertices", [](EV_VaSkin& s) { s.m_colours = {1, 2}; }, "2 colours for 3"},
      {"a billboard without pivots", [](EV_VaSkin& s) { s.m_bBillboard = true; }, "0 pivots for 1"},
  };
  for (const Case& c : cases) {
    m_lines.clear();
    std::unique_ptr<EV_VaSkin> va(MakeVa(1));
    c.spoil(*va);
    std::unique_ptr<EV_Skin> back(ReadObjectBytes<EV_Skin>(ObjectBytes(*va)));
    EXPECT_FALSE(back) << c.what;
    EXPECT_EQ(CountLines(c.line), 1) << c.what << ": " << AllLines();
  }
  EV_SkelSkin skel;
  skel.m_vertices.resize(2);
  skel.m_sections.push_back({"m", "t", {0, 1, 2}});
  m_lines.clear();
  std::unique_ptr<EV_Skin> back(ReadObjectBytes<EV_Skin>(ObjectBytes(skel)));
  EXPECT_FALSE(back);
  EXPECT_EQ(CountLines("index 2 beyond 2 vertices"), 1) << AllLines();
}

TEST_F(SkinTest, CountsTooLargeForTheFileAreRefusedWithALineSayingWhat) {
  // One skeletal vertex whose normal marks where the vertex list starts:
  // its count comes just before, the influence count 20 bytes after.
  EV_SkelSkin skel;
  skel.m_skinName = "arm";
  skel.m_vertices.resize(1);
  skel.m_vertices[0].m_normal.Set(123.5f, 0, 0);
  skel.m_vertices[0].m_influences.resize(1);
  const ObjBytes bytes = ObjectBytes(skel);
  const float mark = 123.5f;
  const uint8_t* m = reinterpret_cast<const uint8_t*>(&mark);
  auto at = std::search(bytes.begin(), bytes.end(), m, m + 4);
  ASSERT_NE(at, bytes.end());
  const size_t normal = static_cast<size_t>(at - bytes.begin());
  // The section count follows the class reference (2 + 1 + 11), the empty
  // dictionary (8), the marker, the name (4 + 3) and the billboard flag.
  const size_t sections = 14 + 8 + 1 + 7 + 1;
  struct Case {
    const char* what;
    size_t offset;
    uint32_t count;
    const char* line;
  } cases[] = {
      {"vertices", normal - 4, 1000000u, "EV_SkelSkin::Serialize: [arm] 1000000 vertices do not fit in the file"},
      {"influences", normal + 20, 70000u, "EV_SkelSkin::Serialize: [arm] 70000 influences do not fit in the file"},
      {"sections", sections, 0xFFFFFFFFu, "EV_Skin::Serialize: [arm] 4294967295 sections do not fit in the file"},
  };
  {
    std::unique_ptr<EV_SkelSkin> back(ReadObjectBytes<EV_SkelSkin>(bytes));
    ASSERT_TRUE(back) << "the unspoilt skin reads";
    ASSERT_EQ(back->m_vertices.size(), 1u);
    ASSERT_EQ(back->m_vertices[0].m_influences.size(), 1u);
  }
  for (const Case& c : cases) {
    ObjBytes spoilt = bytes;
    ASSERT_LE(c.offset + 4, spoilt.size());
    uint32_t was = 0;
    std::memcpy(&was, &spoilt[c.offset], 4);
    ASSERT_LE(was, 1u) << c.what << ": the count sits where the case says";
    std::memcpy(&spoilt[c.offset], &c.count, 4);
    m_lines.clear();
    std::unique_ptr<EV_Skin> back(ReadObjectBytes<EV_Skin>(spoilt));
    EXPECT_FALSE(back) << c.what;
    EXPECT_EQ(CountLines(c.line), 1) << c.what << ": " << AllLines();
  }
  // Cut inside a count, the file fails without a count line.
  m_lines.clear();
  std::unique_ptr<EV_Skin> cut(ReadObjectBytes<EV_Skin>(ObjBytes(bytes.begin(), bytes.begin() + long(normal) - 2)));
  EXPECT_FALSE(cut);
  EXPECT_EQ(CountLines("do not fit in the file"), 0) << AllLines();
}

TEST_F(SkinTest, ASkinWhoseLibraryIsNoLibraryFails) {
  std::unique_ptr<EV_VaSkin> va(MakeVa(0));
  ObjBytes bytes = ObjectBytes(*va);
  const std::string name = "EV_MaterialLib";
  auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  // Same length, another registered class.
  const std::string other = "EV_MtlStandard";
  std::copy(other.begin(), other.end(), at);
  std::unique_ptr<EV_Skin> back(ReadObjectBytes<EV_Skin>(bytes));
  EXPECT_FALSE(back);
  EXPECT_EQ(CountLines("holds no material library"), 1) << AllLines();
}

TEST_F(SkinTest, TheAbstractSkinIsNotMadeByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("EV_Skin"), nullptr);
}

}  // namespace

namespace {

// Files encoded by hand, field by field, outside the engine (the skin fuzz
// seeds): each reads, and reads to what was encoded.
class HandEncodedSkinTest : public SkinTest {
 protected:
  ObjBytes Seed(const char* name) {
    const std::string path = std::string(EV_CLIENT_DIR) + "/../tests/fuzz/corpus/skin/" + name;
    const std::string s = evtest::ReadFileBytes(path.c_str());
    EXPECT_FALSE(s.empty()) << path;
    return ObjBytes(s.begin(), s.end());
  }
};

TEST_F(HandEncodedSkinTest, AVertexAnimatedQuadWithTwoFramesAndColours) {
  std::unique_ptr<EV_VaSkin> s(ReadObjectBytes<EV_VaSkin>(Seed("quad_va.kos")));
  ASSERT_TRUE(s) << AllLines();
  EXPECT_EQ(s->m_skinName, "quad");
  ASSERT_EQ(s->m_baseVertices.size(), 4u);
  EXPECT_FLOAT_EQ(s->m_baseVertices[2].v, 1.0f) << "stored as 1 - v";
  ASSERT_EQ(s->m_frames.size(), 2u);
  EXPECT_EQ(s->m_colours.size(), 4u);
  ASSERT_NE(s->m_pMaterialLibrary->Find("skin"), nullptr);
  EXPECT_EQ(s->m_pMaterialLibrary->Find("skin")->GetMainLayerMode(), 2);
  EXPECT_FALSE(s->IsOpaqueStatic());
  std::vector<SkinVertex> out;
  s->GetVertices(out);
  float alpha = 0;
  ASSERT_TRUE(s->Deform(1.0f, out, alpha, false));
  EXPECT_FLOAT_EQ(out[1].position.x, 1.1f);
  EXPECT_FLOAT_EQ(alpha, 0.5f);
  EXPECT_FLOAT_EQ(out[0].v, 0.0f) << "texture bytes (0, 255)";
}

TEST_F(HandEncodedSkinTest, ASkeletalArmAndALibraryOfTwoMaterials) {
  std::unique_ptr<EV_SkelSkin> s(ReadObjectBytes<EV_SkelSkin>(Seed("arm_skel.kos")));
  ASSERT_TRUE(s) << AllLines();
  ASSERT_EQ(s->m_vertices.size(), 3u);
  ASSERT_EQ(s->m_vertices[2].m_influences.size(), 2u);
  EXPECT_EQ(s->m_vertices[2].m_influences[1].m_bone, 3);
  EXPECT_FLOAT_EQ(s->m_vertices[2].m_influences[1].m_weight, 0.4f);
  EV_MtlBlend* blend = dynamic_cast<EV_MtlBlend*>(s->m_pMaterialLibrary->Find("m"));
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->m_renderState.blendMode, 2);
  EXPECT_EQ(blend->m_track.KeyCount(), 2u);
  std::unique_ptr<EV_MaterialLib> lib(ReadObjectBytes<EV_MaterialLib>(Seed("two_materials.kom")));
  ASSERT_TRUE(lib) << AllLines();
  ASSERT_EQ(lib->GetCount(), 2);
  EV_MtlStandard* a = dynamic_cast<EV_MtlStandard*>(lib->GetAt(0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_baseTexture, "x.tga");
  EXPECT_EQ(a->m_layer1Op, 5);
  EXPECT_EQ(a->m_blendMode, 2);
  EXPECT_EQ(a->m_track.LastKeyTime(), 10u);
  std::unique_ptr<EV_SkinSpec> band(ReadObjectBytes<EV_SkinSpec>(Seed("band_spec.kos")));
  ASSERT_TRUE(band) << AllLines();
  EXPECT_EQ(band->m_pointsPerRow, 3);
  EXPECT_EQ(band->m_points.size(), 6u);
}

}  // namespace
