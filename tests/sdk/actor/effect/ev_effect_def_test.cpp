// Effect definitions: every kind written and read byte for byte, defaults
// for the blocks a file leaves out, dependencies, copies, and bad files that
// fail with a log line instead of crashing.
#include <cstring>

#include "base/data/ev_file.h"

#include "effect_test_support.h"

using namespace efftest;

namespace {

class EffectDefTest : public EffectEngineTest {};

TEST_F(EffectDefTest, ABlurWithDefaultsTakes39BytesAfterTheHeadAndReadsBack) {
  EV_EffectBlur blur;
  const Bytes bytes = Body(blur);
  // depth flag, ghost count, interval, two alphas, empty model name, empty
  // track (two words, count, end byte), ghost life, end byte
  EXPECT_EQ(bytes.size() - kHead, 1u + 4 + 4 + 4 + 4 + 4 + (4 + 4 + 4 + 1) + 4 + 1);
  bool ok = false;
  auto back = Read<EV_EffectBlur>(bytes, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back->m_ghostCount, 5);
  EXPECT_EQ(back->m_captureInterval, 50);
  EXPECT_EQ(back->m_ghostLife, 250);
  EXPECT_FLOAT_EQ(back->m_startAlpha, 0.5f);
  EXPECT_FLOAT_EQ(back->m_endAlpha, 0.1f);
  EXPECT_TRUE(back->m_ghostModel.empty());
  EXPECT_EQ(back->m_track.KeyCount(), 0u);
}

TEST_F(EffectDefTest, AnEmitterWithDefaultsWritesItsThreeBlocksIn387Bytes) {
  EV_EffectEmitter e;
  const Bytes bytes = Body(e);
  ASSERT_EQ(bytes.size() - kHead, 387u);
  // Continuation bytes close block 1 (after 347 bytes) and block 2 (38 more);
  // the end byte closes block 3.
  EXPECT_EQ(bytes[kHead + 346], 0);
  EXPECT_EQ(bytes[kHead + 347 + 37], 0);
  EXPECT_EQ(bytes.back(), 1);
}

TEST_F(EffectDefTest, AnEmitterFileThatStopsAfterABlockKeepsTheLaterDefaults) {
  EV_EffectEmitter e;
  for (EvVector3& r : e.m_rotation) r.Set(1, 2, 3);
  e.m_bUnreadFlag = false;
  e.m_bFollowMatrix = true;
  e.m_particleLife = 777;
  const Bytes full = Body(e);
  struct Case {
    const char* what;
    size_t marker;  // offset of the continuation byte set to 1
    bool rotationRead;
    bool followRead;
  } cases[] = {
      {"stop after block 1", kHead + 346, false, false},
      {"stop after block 2", kHead + 347 + 37, true, false},
  };
  for (const Case& c : cases) {
    Bytes bytes = full;
    bytes[c.marker] = 1;
    bool ok = false;
    auto back = Read<EV_EffectEmitter>(bytes, &ok);
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(back->m_particleLife, 777) << c.what;
    EXPECT_FLOAT_EQ(back->m_rotation[1].z, c.rotationRead ? 3.0f : 0.0f) << c.what;
    EXPECT_EQ(back->m_bUnreadFlag, !c.rotationRead) << c.what;
    EXPECT_EQ(back->m_bFollowMatrix, c.followRead) << c.what;
  }
}

TEST_F(EffectDefTest, EveryKindWrittenReadAndWrittenAgainKeepsItsBytes) {
  EV_EffectEmitter em;
  em.m_text = "glow";
  em.m_properties.GetOrAdd("a");
  em.m_blendMode = 2;
  em.m_blendModeText = "Add";  // a text that disagrees with its code stays as it is
  em.m_texture = "spark.tga";
  em.m_track.m_keys.push_back({3, SEmitterKey{true, 5.5f}});
  em.m_track.m_keys.push_back({9, SEmitterKey{false, 1.0f}});
  em.m_forceFields.push_back(new EV_FFVortex());
  EV_FFBomb* bomb = new EV_FFBomb();
  bomb->m_strength = 40;
  bomb->m_name = "b";
  em.m_forceFields.push_back(bomb);
  em.m_particleActor = "fly";

  EV_EffectRibbon rb;
  rb.m_texture1 = "a.tga";
  rb.m_point1 = "hand";
  rb.m_shapeSkin = "shape";
  rb.m_bMirrorV = true;
  SRibbonKey key;
  key.m_endFrame = 20;
  key.m_fadeIn = 50;
  key.m_endColour.Set(0, 0.5f, 1);
  rb.m_track.m_keys.push_back({2, key});

  EV_EffectDynRibbon dr;
  dr.m_sampleInterval = 45;
  dr.m_middleColour.Set(0.25f, 0.5f, 0.75f);
  dr.m_track.m_keys.push_back({1, SDynRibbonKey{false}});

  EV_EffectProjector pj;
  pj.m_fov = 60;
  pj.m_texture2 = "ring2.tga";
  pj.m_unreadFlags[3] = 7;
  SProjectorKey pk;
  pk.colours.opacity = 0.25f;
  pk.reserved = 9;
  pj.m_track.m_keys.push_back({0, pk});

  EV_EffectBlur bl;
  bl.m_ghostModel = "ghost";
  bl.m_track.m_keys.push_back({4, SBlurKey{false}});

  struct Case {
    const char* what;
    EV_ObjectData* def;
    EV_ObjectData* (*make)();
  } cases[] = {
      {"emitter", &em, [] { return static_cast<EV_ObjectData*>(new EV_EffectEmitter()); }},
      {"ribbon", &rb, [] { return static_cast<EV_ObjectData*>(new EV_EffectRibbon()); }},
      {"dynamic ribbon", &dr, [] { return static_cast<EV_ObjectData*>(new EV_EffectDynRibbon()); }},
      {"projector", &pj, [] { return static_cast<EV_ObjectData*>(new EV_EffectProjector()); }},
      {"blur", &bl, [] { return static_cast<EV_ObjectData*>(new EV_EffectBlur()); }},
  };
  for (const Case& c : cases) {
    const Bytes first = Body(*c.def);
    std::unique_ptr<EV_ObjectData> back(c.make());
    ev_base::EvMemoryArchive ar(first.data(), static_cast<int>(first.size()));
    ASSERT_TRUE(back->Serialize(ar)) << c.what;
    EXPECT_EQ(Body(*back), first) << c.what;
    // A copy is the same definition again.
    std::unique_ptr<EV_ObjectData> copy(c.make());
    ASSERT_TRUE(copy->CopyFrom(*c.def)) << c.what;
    EXPECT_EQ(Body(*copy), first) << c.what;
  }
  auto emBack = Read<EV_EffectEmitter>(Body(em));
  ASSERT_EQ(emBack->m_forceFields.size(), 2u);
  EXPECT_EQ(emBack->m_forceFields[0]->GetClassType(), &EV_FFVortex::ms_classType);
  EXPECT_EQ(emBack->m_forceFields[1]->GetClassType(), &EV_FFBomb::ms_classType);
  EXPECT_EQ(static_cast<EV_FFBomb*>(emBack->m_forceFields[1])->m_strength, 40);
  EXPECT_EQ(emBack->m_blendModeText, "Add");
  EXPECT_EQ(emBack->m_blendMode, 2);
}

TEST_F(EffectDefTest, ARibbonFileThatStopsEarlyHasNoShapeSkinRepeatsOfOneAndNoMirroring) {
  EV_EffectRibbon rb;
  rb.m_shapeSkin = "s";
  rb.m_uRepeat = 3;
  rb.m_bMirrorU = true;
  Bytes full = Body(rb);
  // Block 3 is mirror u, mirror v, end byte; block 2 before it is the skin
  // name (4 + 1), two floats and a continuation byte.
  const size_t block2Marker = full.size() - 3 - 1;
  const size_t block1Marker = block2Marker - 8 - 5 - 1;
  Bytes stop1 = full;
  stop1[block1Marker] = 1;
  auto a = Read<EV_EffectRibbon>(stop1);
  EXPECT_TRUE(a->m_shapeSkin.empty());
  EXPECT_FLOAT_EQ(a->m_uRepeat, 1.0f);
  EXPECT_FALSE(a->m_bMirrorU);
  Bytes stop2 = full;
  stop2[block2Marker] = 1;
  auto b = Read<EV_EffectRibbon>(stop2);
  EXPECT_EQ(b->m_shapeSkin, "s");
  EXPECT_FLOAT_EQ(b->m_uRepeat, 3.0f);
  EXPECT_FALSE(b->m_bMirrorU);
}

TEST_F(EffectDefTest, RibbonKeysKeepTheirFileOrderOfDurationsAndColours) {
  EV_EffectRibbon rb;
  SRibbonKey k;
  k.m_endFrame = 11;
  k.m_fadeIn = 22;
  k.m_hold = 33;
  k.m_fadeOut = 44;
  k.m_fadeFrame = 55;
  k.m_startColour.Set(0.1f, 0, 0);
  k.m_middleColour.Set(0.2f, 0, 0);
  k.m_endColour.Set(0.3f, 0, 0);
  rb.m_track.m_keys.push_back({1, k});
  const Bytes bytes = Body(rb);
  // head, blend text "Add", blend code, two track words, count, time
  const size_t at = kHead + 7 + 4 + 8 + 4 + 4;
  int32_t ints[5];
  std::memcpy(ints, &bytes[at], sizeof ints);
  EXPECT_EQ(ints[0], 11);  // end frame
  EXPECT_EQ(ints[1], 22);  // fade-in
  EXPECT_EQ(ints[2], 33);  // hold
  EXPECT_EQ(ints[3], 44);  // fade-out
  EXPECT_EQ(ints[4], 55);  // fade frame
  // opacity, three unread, text "Add", code, middle: then start, end, middle colours
  const size_t colours = at + 20 + 4 + 12 + 7 + 4 + 4;
  float reds[3];
  std::memcpy(&reds[0], &bytes[colours], 4);
  std::memcpy(&reds[1], &bytes[colours + 12], 4);
  std::memcpy(&reds[2], &bytes[colours + 24], 4);
  EXPECT_FLOAT_EQ(reds[0], 0.1f);
  EXPECT_FLOAT_EQ(reds[1], 0.3f);
  EXPECT_FLOAT_EQ(reds[2], 0.2f);
}

TEST_F(EffectDefTest, AProjectorWithDefaultsReadsBackWithItsDefaultsAndEachKeyTakes132Bytes) {
  EV_EffectProjector pj;
  auto back = Read<EV_EffectProjector>(Body(pj));
  EXPECT_FLOAT_EQ(back->m_fov, 45);
  EXPECT_FLOAT_EQ(back->m_aspect, 1);
  EXPECT_FLOAT_EQ(back->m_near, 20);
  EXPECT_FLOAT_EQ(back->m_far, 200);
  EXPECT_EQ(back->m_render.blendMode, 3);
  EXPECT_EQ(back->m_render.blendText, "Add");
  EXPECT_TRUE(back->m_bDiffuseStage);
  EXPECT_TRUE(back->m_bDrawOnOwner);
  EXPECT_FALSE(back->m_bClamp);
  const size_t none = Body(pj).size();
  pj.m_track.m_keys.push_back({5, SProjectorKey()});
  EXPECT_EQ(Body(pj).size() - none, 132u);
}

TEST_F(EffectDefTest, SamplingAProjectorTrackInterpolatesEveryFloatAndLeavesTheReservedWord) {
  keyframe<SProjectorKey> track;
  SProjectorKey a, b;
  a.colours.opacity = 0;
  b.colours.opacity = 1;
  a.colours.power = 10;
  b.colours.power = 20;
  a.transform.scale[2] = 2;
  b.transform.scale[2] = 4;
  a.tint[1] = 0;
  b.tint[1] = 0.5f;
  b.reserved = 5;
  track.m_keys.push_back({0, a});
  track.m_keys.push_back({4, b});
  SProjectorKey out;
  out.reserved = 77;
  ASSERT_TRUE(track.Sample(1, out));
  EXPECT_FLOAT_EQ(out.colours.opacity, 0.25f);
  EXPECT_FLOAT_EQ(out.colours.power, 12.5f);
  EXPECT_FLOAT_EQ(out.transform.scale[2], 2.5f);
  EXPECT_FLOAT_EQ(out.tint[1], 0.125f);
  EXPECT_EQ(out.reserved, 77);
}

TEST_F(EffectDefTest, EachKindReportsItsTextureDependencies) {
  auto names = [](EV_ObjectData& d) {
    std::vector<FileDependency> files;
    d.CollectFiles(files);
    std::string all;
    for (const FileDependency& f : files) all += std::to_string(f.m_kind) + ":" + f.m_name + " ";
    return all;
  };
  EV_EffectRibbon both;
  both.m_texture1 = "one";
  both.m_texture2 = "two";
  EV_EffectRibbon secondOnly;
  secondOnly.m_texture2 = "two";
  EV_EffectRibbon none;
  EV_EffectProjector projSecond;
  projSecond.m_texture2 = "ring";
  EV_EffectEmitter em;
  em.m_texture = "spark";
  EV_EffectBlur blur;
  blur.m_ghostModel = "ghost";
  struct Case {
    const char* what;
    EV_ObjectData* def;
    const char* want;
  } cases[] = {
      {"ribbon with both", &both, "1:one 1:two "},
      {"ribbon with the second", &secondOnly, "1:two "},
      {"ribbon with none", &none, ""},
      {"projector with the second only", &projSecond, ""},
      {"emitter", &em, "1:spark "},
      {"blur", &blur, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(names(*c.def), c.want) << c.what;
}

// Remembers what the definitions ask to keep cached.
class CacheLog : public EV_EffectTextures {
 public:
  void CacheFile(const std::string& name, bool keep) override { m_log += (keep ? "+" : "-") + name + " "; }
  std::string m_log;
};

TEST_F(EffectDefTest, LoadingAndUnloadingCachesEachTextureOnceAndLetsItGo) {
  CacheLog log;
  EvSetEffectTextures(&log);
  EV_EffectRibbon both;
  both.m_texture1 = "one";
  both.m_texture2 = "two";
  both.OnLoaded();
  both.OnUnload();
  EV_EffectRibbon none;
  none.OnLoaded();
  EvSetEffectTextures(nullptr);
  EXPECT_EQ(log.m_log, "+one +two -one -two ");
}

TEST_F(EffectDefTest, TheStandInCachesTextureFilesThatExistOncePerLoad) {
  actortest::WriteBytes("spark.tga", Bytes(64, 7));
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  const int before = files->GetCacheFiles();
  EV_EffectRibbon r;
  r.m_texture1 = "spark.tga";
  r.m_texture2 = "missing.tga";
  r.OnLoaded();
  EXPECT_EQ(files->GetCacheFiles(), before + 1);
  r.OnUnload();
  EXPECT_EQ(files->GetCacheFiles(), before);
}

TEST_F(EffectDefTest, TheAbstractEffectCannotBeMadeByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("EV_Effect"), nullptr);
  EXPECT_EQ(CountLines("Cannot instanciate abstract class EV_Effect."), 1) << AllLines();
}

TEST_F(EffectDefTest, AStandAloneEffectLoadsByNameFromItsSearchPath) {
  EV_EffectBlur blur;
  blur.m_ghostLife = 123;
  PutEffect("trail.kof", blur);
  EV_ObjectData* data = m_engine->LoadObject("trail", EV_DATA_EFFECT);
  ASSERT_NE(data, nullptr) << AllLines();
  ASSERT_EQ(data->GetClassType(), &EV_EffectBlur::ms_classType);
  EXPECT_EQ(static_cast<EV_EffectBlur*>(data)->m_ghostLife, 123);
  m_engine->Unload(data);
}

TEST_F(EffectDefTest, ACopyOfAnEmitterOwnsClonesOfItsForceFieldsAndSkipsPlainOnes) {
  EV_EffectEmitter em;
  em.m_forceFields.push_back(new EV_FFBomb());
  em.m_forceFields.push_back(new EV_ForceField());  // clones to nothing
  em.m_forceFields.push_back(new EV_FFVortex());
  EV_EffectEmitter copy;
  ASSERT_TRUE(copy.CopyFrom(em));
  ASSERT_EQ(copy.m_forceFields.size(), 2u);
  EXPECT_NE(copy.m_forceFields[0], em.m_forceFields[0]);
  EXPECT_EQ(copy.m_forceFields[0]->GetClassType(), &EV_FFBomb::ms_classType);
  EXPECT_EQ(copy.m_forceFields[1]->GetClassType(), &EV_FFVortex::ms_classType);
  EV_EffectBlur other;
  EXPECT_FALSE(copy.CopyFrom(other));
}

// ---- bad files ---------------------------------------------------------------------

TEST_F(EffectDefTest, EveryCutOfEveryKindFailsToReadWithoutCrashing) {
  EV_EffectEmitter em;
  em.m_forceFields.push_back(new EV_FFBomb());
  em.m_track.m_keys.push_back({1, SEmitterKey()});
  EV_EffectRibbon rb;
  rb.m_track.m_keys.push_back({1, SRibbonKey()});
  EV_EffectDynRibbon dr;
  EV_EffectProjector pj;
  pj.m_track.m_keys.push_back({1, SProjectorKey()});
  EV_EffectBlur bl;
  const Bytes files[] = {Body(em), Body(rb), Body(dr), Body(pj), Body(bl)};
  int failures = 0, cuts = 0;
  for (size_t k = 0; k < 5; ++k) {
    for (size_t n = 0; n < files[k].size(); ++n) {
      Bytes cut(files[k].begin(), files[k].begin() + static_cast<long>(n));
      bool ok = true;
      switch (k) {
        case 0: Read<EV_EffectEmitter>(cut, &ok); break;
        case 1: Read<EV_EffectRibbon>(cut, &ok); break;
        case 2: Read<EV_EffectDynRibbon>(cut, &ok); break;
        case 3: Read<EV_EffectProjector>(cut, &ok); break;
        default: Read<EV_EffectBlur>(cut, &ok); break;
      }
      ++cuts;
      if (!ok) ++failures;
    }
  }
  EXPECT_EQ(failures, cuts);
}

TEST_F(EffectDefTest, AnEmitterNamingTooManyOrWrongForceFieldsIsRefusedWithALogLine) {
  EV_EffectEmitter em;
  em.m_forceFields.push_back(new EV_FFVortex());
  const Bytes good = Body(em);
  // The force-field count sits after the flight time and slow-down percent;
  // find it as the u32 1 that the vortex's class reference follows.
  EV_EffectEmitter none;
  const Bytes plain = Body(none);
  size_t at = 0;
  while (at < plain.size() && plain[at] == good[at]) ++at;
  // The first differing byte is the count's low byte (0 against 1).
  ASSERT_LT(at, plain.size());
  ASSERT_EQ(good[at], 1);

  Bytes huge = good;
  const uint32_t many = 0x7FFFFFFF;
  std::memcpy(&huge[at], &many, 4);
  bool ok = true;
  Read<EV_EffectEmitter>(huge, &ok);
  EXPECT_FALSE(ok);

  // Within what the file holds, but beyond the limit of one emitter.
  EV_EffectEmitter crowd;
  for (int i = 0; i < EV_EffectEmitter::MAX_FORCE_FIELDS + 1; ++i) crowd.m_forceFields.push_back(new EV_FFVortex());
  ok = true;
  Read<EV_EffectEmitter>(Body(crowd), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CountLines("force fields, at most"), 1) << AllLines();

  // A class reference to something that is not a force field.
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  ar.WriteClass(&EV_EffectBlur::ms_classType);
  const Bytes blurRef(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
  ev_base::EvMemoryArchive vr;
  vr.BeginWrite(64);
  vr.WriteClass(&EV_FFVortex::ms_classType);
  const size_t refSize = static_cast<size_t>(vr.GetSize());
  Bytes wrong(good.begin(), good.begin() + static_cast<long>(at + 4));
  wrong.insert(wrong.end(), blurRef.begin(), blurRef.end());
  wrong.insert(wrong.end(), good.begin() + static_cast<long>(at + 4 + refSize), good.end());
  ok = true;
  auto back = Read<EV_EffectEmitter>(wrong, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(back->m_forceFields.empty());
  EXPECT_EQ(CountLines("is no force field"), 1) << AllLines();
}

}  // namespace
