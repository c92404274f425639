// Material definitions: their stored layout, the defaults of new materials,
// the main-layer rule, the texture files they depend on, the library's look
// ups, key interpolation, and hostile or cut files.
#include "actor/ev_material.h"

#include <sys/stat.h>

#include "actor/effect/ev_effect_emitter.h"
#include "actor/ev_actor.h"
#include "actor/ev_skin.h"

#include "actor_object_bytes.h"
#include "actor_test_support.h"

using namespace actortest;

namespace {

class MaterialTest : public ActorEngineTest {};

// The head that every material and library file opens with: an empty
// property dictionary and its end byte, as the data-object base writes it.
ObjBytes EmptyHead() {
  EV_ObjectData plain;
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  EXPECT_TRUE(plain.Serialize(ar));
  return ObjBytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
}

ObjBytes ClassRef(EvClassType* type) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  ar.WriteClass(type);
  return ObjBytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
}

void DefaultColours(ByteBuilder& b) {
  const float c[18] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 10};
  for (float f : c) b.F32(f);
}
void IdentityTransform(ByteBuilder& b) {
  const float t[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
  for (float f : t) b.F32(f);
}
void EmptyTrack(ByteBuilder& b) { b.U32(0).U32(0).U32(0).End(); }

TEST_F(MaterialTest, ANewStandardMaterialIsStoredFieldByFieldInItsFileOrder) {
  EV_MtlStandard m;
  m.m_materialName = "skin";
  m.m_baseTexture = "a.tga";
  m.m_layer1CoordSource = 2;
  m.m_blendMode = 3;
  ByteBuilder b;
  b.Bytes(ClassRef(&EV_MtlStandard::ms_classType)).Bytes(EmptyHead()).Str("skin").End();
  b.Str("a.tga").Str("").Str("").U8(2).U8(0).U8(0);
  DefaultColours(b);
  b.F32(1).F32(1).F32(1);
  for (int i = 0; i < 3; ++i) IdentityTransform(b);
  b.End();
  EmptyTrack(b);
  b.U8(0).U8(0).U8(1).U8(1).U8(3).U8(0).Str("Null").Str("Null").Str("Base").U8(0);
  b.Str("").I32(3).Str("Add").Str("").Str("").U8(0).I32(3).Str("Add").Str("Base").U8(0).End();
  EXPECT_EQ(ObjectBytes(m), b.b);
}

TEST_F(MaterialTest, ANewStandardMaterialReadsBackWithItsDefaults) {
  EV_MtlStandard m;
  EV_MtlStandard* back = ReadObjectBytes<EV_MtlStandard>(ObjectBytes(m));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_layer1Op, 3);
  EXPECT_EQ(back->m_layer2Op, 3);
  EXPECT_EQ(back->m_layer1CoordSource, 0);
  EXPECT_EQ(back->m_layer2CoordSource, 0);
  EXPECT_EQ(back->m_layer1CoordText, "Base");
  EXPECT_EQ(back->m_layer2CoordText, "Base");
  EXPECT_EQ(back->m_layer1OpText, "Add");
  EXPECT_EQ(back->m_blendText, "Null");
  EXPECT_EQ(back->m_specularText, "Null");
  EXPECT_TRUE(back->m_bStoredFlag1);
  EXPECT_TRUE(back->m_bStoredFlag2);
  const SMtlStandardKey& k = back->m_defaultKey;
  EXPECT_EQ(k.colours.opacity, 1.0f);
  EXPECT_EQ(k.colours.ambient[0], 1.0f);
  EXPECT_EQ(k.colours.diffuse[3], 1.0f);
  EXPECT_EQ(k.colours.emissive[0], 0.0f);
  EXPECT_EQ(k.colours.emissive[3], 1.0f);
  EXPECT_EQ(k.colours.specular[2], 1.0f);
  EXPECT_EQ(k.colours.power, 10.0f);
  EXPECT_EQ(k.tint[1], 1.0f);
  EXPECT_EQ(k.transforms[2].scale[0], 1.0f);
  EXPECT_EQ(k.transforms[2].translation[1], 0.0f);
  delete back;
}

TEST_F(MaterialTest, AFilledBlendMaterialWithATrackWritesBackTheSameBytes) {
  EV_MtlBlend m;
  m.m_materialName = "mix";
  m.m_texture1 = "one.tga";
  m.m_maskTexture = "mask.tga";
  m.m_renderState.twoSided = true;
  m.m_renderState.blendMode = 2;
  m.m_maskCoordSource = 3;
  m.m_bFrameDriven = false;
  SMtlBlendKey k0, k1;
  k0.layers[1].reserved = 77;
  k1.blendFactor = 1.0f;
  k1.layers[2].transform.translation[0] = 4.0f;
  m.m_track.m_keys.push_back({0, k0});
  m.m_track.m_keys.push_back({10, k1});
  const ObjBytes first = ObjectBytes(m);
  EV_MtlBlend* back = ReadObjectBytes<EV_MtlBlend>(first);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_texture1, "one.tga");
  EXPECT_TRUE(back->m_renderState.twoSided);
  EXPECT_EQ(back->m_maskCoordSource, 3);
  EXPECT_FALSE(back->m_bFrameDriven);
  ASSERT_EQ(back->m_track.KeyCount(), 2u);
  EXPECT_EQ(back->m_track.m_keys[0].m_value.layers[1].reserved, 77);
  EXPECT_EQ(ObjectBytes(*back), first);
  delete back;
}

TEST_F(MaterialTest, TheMainLayerModeIsLayerOnesNormalSourceOnlyWhenItHasATexture) {
  struct Case {
    const char* texture;
    uint8_t source;
    int32_t mode;
  } cases[] = {{"", 2, 0}, {"l.tga", 0, 0}, {"l.tga", 1, 1}, {"l.tga", 2, 2},
               {"l.tga", 3, 3}, {"l.tga", 4, 0}, {"l.tga", 5, 0}, {"l.tga", 6, 0}};
  for (const Case& c : cases) {
    EV_MtlStandard m;
    m.m_layer1Texture = c.texture;
    m.m_layer1CoordSource = c.source;
    EXPECT_EQ(m.GetMainLayerMode(), c.mode) << c.texture << " source " << int(c.source);
  }
  EV_MtlBlend blend;
  blend.m_texture1CoordSource = 2;
  EXPECT_EQ(blend.GetMainLayerMode(), 0);
}

TEST_F(MaterialTest, TexturesAreListedInTheirFixedOrderAndEmptyNamesAreLeftOut) {
  EV_MtlStandard all;
  all.m_baseTexture = "b";
  all.m_specularTexture = "s";
  all.m_layer1Texture = "l1";
  all.m_layer1MaskTexture = "m1";
  all.m_layer2Texture = "l2";
  all.m_layer2MaskTexture = "m2";
  std::vector<FileDependency> files;
  all.CollectFiles(files);
  const char* order[] = {"b", "s", "l1", "m1", "l2", "m2"};
  ASSERT_EQ(files.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(files[i].m_name, order[i]);
    EXPECT_EQ(files[i].m_kind, uint32_t(FileDependency::KIND_TEXTURE));
  }
  EV_MtlStandard one;
  one.m_layer2MaskTexture = "m2";
  files.clear();
  one.CollectFiles(files);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].m_name, "m2");
  EV_MtlBlend blend;
  blend.m_texture2 = "t2";
  blend.m_maskTexture = "mask";
  files.clear();
  blend.CollectFiles(files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].m_name, "t2");
  EXPECT_EQ(files[1].m_name, "mask");
}

TEST_F(MaterialTest, ALibraryFindsTheFirstOfANameAndRefusesToAddASecond) {
  EV_MaterialLib lib;
  EV_MtlStandard* a = new EV_MtlStandard;
  a->m_materialName = "same";
  EV_MtlBlend* b = new EV_MtlBlend;
  b->m_materialName = "same";
  lib.m_materials = {a, b};  // as a file may hold them
  EXPECT_EQ(lib.Find("same"), a);
  EXPECT_EQ(lib.Find("sam"), nullptr);
  EXPECT_EQ(lib.Find("same "), nullptr);
  EV_MtlStandard third;
  third.m_materialName = "same";
  EXPECT_FALSE(lib.Add(&third));
  EXPECT_EQ(lib.GetCount(), 2);
  EXPECT_EQ(lib.GetAt(-1), nullptr);
  EXPECT_EQ(lib.GetAt(2), nullptr);
  EXPECT_EQ(lib.GetAt(1), b);
  lib.Remove("same");
  EXPECT_EQ(lib.GetCount(), 1);
  EXPECT_EQ(lib.Find("same"), b);
  delete a;  // Remove handed it back
}

TEST_F(MaterialTest, ALibraryWritesItsMaterialsWithTheirClassesAndReadsThemAsEmbedded) {
  EV_MaterialLib lib;
  EV_MtlStandard* a = new EV_MtlStandard;
  a->m_materialName = "a";
  EV_MtlBlend* b = new EV_MtlBlend;
  b->m_materialName = "b";
  lib.Add(a);
  lib.Add(b);
  ByteBuilder expected;
  expected.Bytes(ClassRef(&EV_MaterialLib::ms_classType)).Bytes(EmptyHead()).U32(2);
  ObjBytes ea = ObjectBytes(*a), eb = ObjectBytes(*b);
  expected.Bytes(ea).Bytes(eb).End();
  const ObjBytes bytes = ObjectBytes(lib);
  EXPECT_EQ(bytes, expected.b);
  EV_MaterialLib* back = ReadObjectBytes<EV_MaterialLib>(bytes);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetCount(), 2);
  EXPECT_NE(dynamic_cast<EV_MtlStandard*>(back->GetAt(0)), nullptr);
  EXPECT_NE(dynamic_cast<EV_MtlBlend*>(back->GetAt(1)), nullptr);
  EXPECT_EQ(back->GetAt(0)->m_kind, EV_OBJKIND_EMBEDDED);
  EXPECT_EQ(back->GetAt(1)->m_kind, EV_OBJKIND_EMBEDDED);
  EXPECT_EQ(ObjectBytes(*back), bytes);
  delete back;
}

TEST_F(MaterialTest, ABlendTrackMovesEveryFloatAndLeavesTheReservedWords) {
  keyframe<SMtlBlendKey> track;
  SMtlBlendKey a, b;
  a.blendFactor = 0.0f;
  b.blendFactor = 1.0f;
  a.colours.opacity = 0.0f;
  b.layers[0].transform.scale[0] = 3.0f;
  b.layers[2].reserved = 9;
  track.m_keys.push_back({0, a});
  track.m_keys.push_back({10, b});
  SMtlBlendKey out;
  out.layers[2].reserved = -5;
  ASSERT_TRUE(track.Sample(5, out));
  EXPECT_FLOAT_EQ(out.blendFactor, 0.5f);
  EXPECT_FLOAT_EQ(out.colours.opacity, 0.5f);
  EXPECT_FLOAT_EQ(out.layers[0].transform.scale[0], 2.0f);
  EXPECT_EQ(out.layers[2].reserved, -5);
  EXPECT_EQ(out.layers[0].reserved, 0);
}

TEST_F(MaterialTest, AStandardTrackMovesAllFortyEightFloats) {
  keyframe<SMtlStandardKey> track;
  SMtlStandardKey a, b;
  float* pb = &b.colours.opacity;
  for (int i = 0; i < SMtlStandardKey::FLOATS; ++i) pb[i] = static_cast<float>(i);
  track.m_keys.push_back({0, a});
  track.m_keys.push_back({4, b});
  SMtlStandardKey out;
  ASSERT_TRUE(track.Sample(1, out));
  const float* pa = &a.colours.opacity;
  const float* po = &out.colours.opacity;
  for (int i = 0; i < SMtlStandardKey::FLOATS; ++i)
    EXPECT_FLOAT_EQ(po[i], pa[i] + 0.25f * (static_cast<float>(i) - pa[i])) << "float " << i;
}

TEST_F(MaterialTest, TheAbstractMaterialIsNotMadeByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("EV_Material"), nullptr);
}

TEST_F(MaterialTest, ACutLibraryFailsAtEveryLengthWithoutACrash) {
  EV_MaterialLib lib;
  EV_MtlStandard* a = new EV_MtlStandard;
  a->m_materialName = "a";
  a->m_track.m_keys.push_back({0, SMtlStandardKey()});
  lib.Add(a);
  EV_MtlBlend* b = new EV_MtlBlend;
  b->m_materialName = "b";
  lib.Add(b);
  const ObjBytes bytes = ObjectBytes(lib);
  for (size_t n = 0; n < bytes.size(); ++n) {
    ObjBytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    EV_MaterialLib* back = ReadObjectBytes<EV_MaterialLib>(cut);
    EXPECT_EQ(back, nullptr) << "cut at " << n;
    delete back;
  }
}

TEST_F(MaterialTest, ALibraryHoldingAnObjectThatIsNoMaterialFailsWithALogLine) {
  EV_MaterialLib inner;
  ByteBuilder b;
  b.Bytes(ClassRef(&EV_MaterialLib::ms_classType)).Bytes(EmptyHead()).U32(1);
  b.Bytes(ObjectBytes(inner)).End();
  EXPECT_EQ(ReadObjectBytes<EV_MaterialLib>(b.b), nullptr);
  EXPECT_EQ(CountLines("is not a material"), 1) << AllLines();
}

TEST_F(MaterialTest, AHugeMaterialCountFailsBeforeAnythingIsRead) {
  ByteBuilder b;
  b.Bytes(ClassRef(&EV_MaterialLib::ms_classType)).Bytes(EmptyHead()).U32(0x7FFFFFFF).End();
  EXPECT_EQ(ReadObjectBytes<EV_MaterialLib>(b.b), nullptr);
}

TEST_F(MaterialTest, LoadingCachesFoundTexturesAndLogsTheMissingOnes) {
  evtest::WriteFileBytes("here.tga", "not really a picture");
  EV_MtlStandard m;
  m.m_materialName = "m";
  m.m_baseTexture = "here.tga";
  m.m_layer1Texture = "gone.tga";
  m.OnLoaded();
  EXPECT_EQ(CountLines("gone.tga not found"), 1) << AllLines();
  EXPECT_EQ(CountLines("here.tga"), 0);
  m.OnUnload();
  std::string path;
  EXPECT_TRUE(EvMaterialFindTexture("here.tga", path));
  EXPECT_EQ(path, "here.tga");
  EXPECT_FALSE(EvMaterialFindTexture("gone.tga", path));
  EXPECT_FALSE(EvMaterialFindTexture("", path));
}

}  // namespace

namespace {

// A still actor wearing a skin whose embedded library has a textured
// material, and carrying an emitter with its own texture.
void FillTexturedActor(EV_Actor& def) {
  FillSimpleActor(def, 2);
  EV_VaSkin* skin = new EV_VaSkin();
  skin->m_skinName = "coat";
  skin->m_pMaterialLibrary = new EV_MaterialLib();
  EV_MtlStandard* cloth = new EV_MtlStandard();
  cloth->m_materialName = "cloth";
  cloth->m_baseTexture = "cloth.tga";
  skin->m_pMaterialLibrary->m_materials.push_back(cloth);
  def.m_skins.push_back(skin);
  EV_EffectEmitter* sparks = new EV_EffectEmitter();
  sparks->m_texture = "spark.tga";
  def.m_effects.push_back(sparks);
}

TEST_F(MaterialTest, AnActorLoadedByNameKeepsTheTexturesOfItsSkinsAndEffectsCachedUntilItGoes) {
  ::mkdir("m", 0755);
  evtest::WriteFileBytes("cloth.tga", "cloth");
  evtest::WriteFileBytes("spark.tga", "spark");
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  {
    EV_Actor def;
    FillTexturedActor(def);
    WriteBytes("m/coat.koa", ActorFileBytes(def));
  }
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  const int before = files->GetCacheFiles();
  EV_ObjectData* data = m_engine->LoadObject("coat", EV_DATA_ACTOR);
  ASSERT_NE(data, nullptr) << AllLines();
  // The skin hands the load on to its library, the library to its material;
  // the embedded emitter is told by the actor.
  EXPECT_EQ(files->GetCacheFiles(), before + 2) << AllLines();
  m_engine->Unload(data);
  m_engine->FlushCache();
  EXPECT_EQ(m_engine->FindLoaded("coat.koa"), nullptr);
  EXPECT_EQ(files->GetCacheFiles(), before);
}

TEST(ActorFilesTest, AnActorListsItsSkinsLibraryTexturesThenItsEffectsFiles) {
  EV_Actor def;
  FillTexturedActor(def);
  std::vector<FileDependency> files;
  def.CollectFiles(files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].m_name, "cloth.tga");
  EXPECT_EQ(files[1].m_name, "spark.tga");
  for (const FileDependency& f : files) EXPECT_EQ(f.m_kind, uint32_t(FileDependency::KIND_TEXTURE));
}

TEST_F(MaterialTest, APooledLibraryKeepsItsMaterialsTexturesCachedWhileLoaded) {
  ::mkdir("m", 0755);
  evtest::WriteFileBytes("gold.tga", "gold");
  evtest::WriteFileBytes("mask.tga", "mask");
  m_engine->AddSearchPath("m/", EV_DATA_MATERIAL_LIB);
  {
    EV_MaterialLib lib;
    EV_MtlBlend* gold = new EV_MtlBlend();
    gold->m_materialName = "gold";
    gold->m_texture1 = "gold.tga";
    gold->m_maskTexture = "mask.tga";
    gold->m_texture2 = "absent.tga";
    lib.m_materials.push_back(gold);
    const ObjBytes bytes = ObjectBytes(lib);
    WriteBytes("m/gold.kom", Bytes(bytes.begin(), bytes.end()));
  }
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  const int before = files->GetCacheFiles();
  EV_ObjectData* data = m_engine->LoadObject("gold", EV_DATA_MATERIAL_LIB);
  ASSERT_NE(data, nullptr) << AllLines();
  ASSERT_EQ(data->GetClassType(), &EV_MaterialLib::ms_classType);
  EXPECT_EQ(static_cast<EV_MaterialLib*>(data)->GetAt(0)->m_kind, EV_OBJKIND_EMBEDDED);
  EXPECT_EQ(files->GetCacheFiles(), before + 2);
  EXPECT_EQ(CountLines("absent.tga not found"), 1) << AllLines();
  m_engine->Unload(data);
  m_engine->FlushCache();
  EXPECT_EQ(files->GetCacheFiles(), before);
}

}  // namespace
