#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "actor_test_support.h"

using namespace actortest;

namespace ev_actor_file_test {

namespace {

const std::string kSamples = std::string(EV_CLIENT_DIR) + "/packed/model/actor/";

// An embedded part for the tests: a definition with one number of its own.
class TestEmbeddedPart : public EV_ObjectData {
  EV_OBJECT_DECLARE(TestEmbeddedPart)

 public:
  bool Serialize(ev_base::EvArchive& ar) override {
    if (!EV_ObjectData::Serialize(ar)) return false;
    return ar.Serialize(&m_number, 4) == 4;
  }
  int32_t m_number = 0;
};
EV_OBJECT_IMPLEMENT(TestEmbeddedPart, EV_ObjectData, 0, nullptr)

class ActorFileTest : public ActorEngineTest {
 protected:
  EV_Actor* Read(const Bytes& bytes) {
    return EvActorReadBytes(bytes.data(), static_cast<int>(bytes.size()));
  }
  EV_Actor* ReadSample(const char* name) {
    const Bytes bytes = ReadBytes(kSamples + name);
    EXPECT_GT(bytes.size(), 8u) << name << " was not built";
    return Read(bytes);
  }
};

TEST_F(ActorFileTest, AnActorFileBeginsWithTheClassNameOfEightBytes) {
  const Bytes bytes = ReadBytes(kSamples + "hero.koa");
  ASSERT_GE(bytes.size(), 15u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 8);
  EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 11), "EV_Actor");
  uint32_t version = 0;
  std::memcpy(&version, &bytes[11], 4);
  EXPECT_EQ(version, 101u);
}

TEST_F(ActorFileTest, AClassNameWithATwoByteLengthReadsToo) {
  const Bytes usual = ReadBytes(kSamples + "lamp.eva");
  ASSERT_GT(usual.size(), 11u);
  Bytes wide = {0xFF, 0xFF, 8, 0};
  wide.insert(wide.end(), usual.begin() + 3, usual.end());
  std::unique_ptr<EV_Actor> actor(Read(wide));
  ASSERT_TRUE(actor);
  EXPECT_EQ(actor->m_frameCount, 1);
  // A name of 64 bytes or more is no class.
  wide[2] = 64;
  EXPECT_EQ(std::unique_ptr<EV_Actor>(Read(wide)), nullptr);
}

TEST_F(ActorFileTest, PropertiesReadBackWithNestedDictionaries) {
  EV_Actor actor;
  FillSimpleActor(actor, 2);
  actor.m_properties.GetOrAdd("speed")->m_iType = ev_base::EVDICT_FLOAT;
  actor.m_properties.GetOrAdd("speed")->m_data.f = 2.5f;
  ev_base::EvDictValue* inner = actor.m_properties.GetOrAdd("inner");
  inner->m_iType = ev_base::EVDICT_DICT;
  inner->m_data.dict = new ev_base::EvDict();
  inner->m_data.dict->GetOrAdd("label")->AllocString("deep");
  actor.m_properties.GetOrAdd("a")->AllocString("first");
  const Bytes bytes = ActorFileBytes(actor);
  std::unique_ptr<EV_Actor> back(Read(bytes));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->m_properties.GetCount(), 3);
  EXPECT_EQ(back->m_properties.GetFloat("speed", 0), 2.5f);
  EXPECT_EQ(back->m_properties.GetString("a", ""), "first");
  const ev_base::EvDictValue* nested = back->m_properties.Find("inner");
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->m_iType, ev_base::EVDICT_DICT);
  EXPECT_EQ(nested->m_data.dict->GetString("label", ""), "deep");
  // Entries are stored in name order, so the bytes come back the same.
  EXPECT_EQ(ActorFileBytes(*back), bytes);
}

TEST_F(ActorFileTest, TheSampleHeroReadsAsItsDescriptionSays) {
  std::unique_ptr<EV_Actor> hero(ReadSample("hero.koa"));
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->m_frameCount, 76);
  ASSERT_EQ(hero->m_bones.size(), 5u);
  const char* names[5][2] = {{"root", "NULL"}, {"body", "root"}, {"hand", "body"}, {"hat", "body"}, {"legs", "root"}};
  for (int b = 0; b < 5; ++b) {
    EXPECT_EQ(hero->m_bones[b].m_name, names[b][0]);
    EXPECT_EQ(hero->m_bones[b].m_parentName, names[b][1]);
  }
  EXPECT_EQ(hero->m_bones[0].m_animated, 0);
  EXPECT_EQ(hero->m_bones[1].m_frames.size(), 76u);
  // The hat moves with the body, frame by frame.
  ASSERT_EQ(hero->m_bones[3].m_frames.size(), 76u);
  for (int f : {0, 19, 55})
    EXPECT_TRUE(Near(hero->m_bones[3].m_frames[f], hero->m_bones[1].m_frames[f])) << "frame " << f;
  EXPECT_EQ(hero->m_bones[2].m_trails.size(), 76u);
  ASSERT_EQ(hero->m_bones[2].m_trails[0].m_points.size(), 2u);
  EXPECT_EQ(hero->m_bones[2].m_trails[0].m_value, 2);
  EXPECT_EQ(hero->m_bones[2].m_trails[0].m_points[1].z, 40);
  // Dead, the legs lie with the body: one rotation for both, a quarter
  // turn about the front-to-back axis that lays the figure on its side.
  ASSERT_EQ(hero->m_bones[4].m_frames.size(), 76u);
  for (int f : {55, 59}) {
    const EvMatrix43& legs = hero->m_bones[4].m_frames[f];
    const EvMatrix43& body = hero->m_bones[1].m_frames[f];
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(legs.row[r].x, body.row[r].x, 1e-4f) << "frame " << f;
      EXPECT_NEAR(legs.row[r].y, body.row[r].y, 1e-4f) << "frame " << f;
      EXPECT_NEAR(legs.row[r].z, body.row[r].z, 1e-4f) << "frame " << f;
    }
    // The figure's up axis now runs along the ground.
    EXPECT_NEAR(body.row[2].z, 0.0f, 1e-4f) << "frame " << f;
    EXPECT_NEAR(std::fabs(body.row[2].x), 1.0f, 1e-4f) << "frame " << f;
  }
  EXPECT_TRUE(Near(hero->m_bones[4].m_frames[0], Moved(0, 0, 0)));
  EXPECT_EQ(hero->m_bones[0].m_children, (std::vector<int>{1, 4}));
  EXPECT_EQ(hero->m_bones[1].m_children, (std::vector<int>{2, 3}));

  // Keys of "body": frame 0 at z 20 unturned, frame 19 at z 24 turned 30
  // degrees, and frame 10 ten nineteenths of the way.
  const float deg = 3.14159265f / 180.0f;
  EXPECT_TRUE(Near(hero->m_bones[1].m_frames[0], Moved(0, 0, 20)));
  EXPECT_TRUE(Near(hero->m_bones[1].m_frames[19], Turned(30 * deg, 0, 0, 24)));
  EXPECT_TRUE(Near(hero->m_bones[1].m_frames[10],
                   Turned(30 * deg * 10 / 19, 0, 0, 20 + 4.0f * 10 / 19)))
      << Show(hero->m_bones[1].m_frames[10]);

  ASSERT_EQ(hero->m_poses.Size(), 12u);
  const SPose* walk = hero->FindPose("walk");
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->m_first, 0);
  EXPECT_EQ(walk->m_last, 19);
  ASSERT_EQ(walk->m_events.size(), 3u);
  EXPECT_EQ(walk->m_events[0].m_name, "sound");
  EXPECT_EQ(walk->m_events[0].m_param, "step 1.0");
  EXPECT_EQ(walk->m_events[0].m_frame, 5);
  EXPECT_EQ(walk->m_events[1].m_name, "footfall");
  ASSERT_NE(hero->FindPose("idle"), nullptr);
  EXPECT_EQ(hero->FindPose("idle")->m_first, 20);
  // "wait", which the stages stand their roles in, plays the idle frames.
  ASSERT_NE(hero->FindPose("wait"), nullptr);
  EXPECT_EQ(hero->FindPose("wait")->m_first, 20);
  EXPECT_EQ(hero->FindPose("wait")->m_last, 39);
  // The attacks: the strike's "hit" and "shit", the cast's "emit".
  const SPose* attack = hero->FindPose("attack");
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(attack->m_events.size(), 2u);
  EXPECT_EQ(attack->m_events[0].m_name, "hit");
  EXPECT_EQ(attack->m_events[0].m_frame, 8);
  EXPECT_EQ(attack->m_events[1].m_name, "shit");
  const SPose* cast = hero->FindPose("cast");
  ASSERT_NE(cast, nullptr);
  ASSERT_EQ(cast->m_events.size(), 1u);
  EXPECT_EQ(cast->m_events[0].m_name, "emit");
  EXPECT_EQ(cast->m_events[0].m_frame, 28);

  ASSERT_EQ(hero->m_frameBoxes.size(), 76u);
  EXPECT_EQ(hero->m_frameBoxes[0].m_half.z, 24.0f);
  EXPECT_EQ(hero->m_frameBoxes[39].m_half.x, 14.0f);
  EXPECT_EQ(hero->m_frameBoxes[54].m_half.z, 14.0f);
  // Lying, the box is long and low.
  EXPECT_EQ(hero->m_frameBoxes[59].m_half.x, 24.0f);
  EXPECT_EQ(hero->m_frameBoxes[59].m_half.z, 8.0f);
  EXPECT_EQ(hero->m_relatedActFiles, (std::vector<std::string>{"hero_run.koa"}));
  EXPECT_EQ(hero->m_slotSkins[0], (std::vector<std::string>{"robe1.kos", "|", "hat3.kos", "|"}));
  EXPECT_EQ(hero->m_slotSkins[1], (std::vector<std::string>{"boots2.kos", "|"}));
  EXPECT_EQ(hero->m_properties.GetString("name", ""), "hero");
  EXPECT_EQ(hero->m_properties.GetInt("level", 0), 3);
  EXPECT_EQ(hero->m_shadowModeText, "Full");
  EXPECT_EQ(hero->m_lightingMode, 1u);
}

TEST_F(ActorFileTest, TheOlderSamplesReadWithTheirSettingsAfterTheLists) {
  std::unique_ptr<EV_Actor> lamp(ReadSample("lamp.eva"));
  ASSERT_TRUE(lamp);
  EXPECT_EQ(lamp->m_frameCount, 1);
  EXPECT_EQ(lamp->m_shadowMode, 0u);
  EXPECT_EQ(lamp->m_shadowModeText, "None");
  EXPECT_EQ(lamp->m_lightingModeText, "Static");
  EXPECT_TRUE(lamp->m_slotSkins[0].empty());
  std::unique_ptr<EV_Actor> run(ReadSample("hero_run.koa"));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->m_frameCount, 10);
  ASSERT_NE(run->FindPose("run"), nullptr);
  EXPECT_EQ(run->FindPose("run")->m_events.size(), 3u);
}

// Read, then write in the same version: the same bytes.
TEST_F(ActorFileTest, ReadingAndWritingGivesBackTheSameBytesInBothVersions) {
  const struct {
    const char* file;
    uint32_t version;
  } cases[] = {{"hero.koa", 101}, {"hero_run.koa", 100}, {"lamp.eva", 100}};
  for (const auto& c : cases) {
    const Bytes original = ReadBytes(kSamples + c.file);
    uint32_t version = 0;
    ASSERT_GT(original.size(), 15u);
    std::memcpy(&version, &original[11], 4);
    EXPECT_EQ(version, c.version) << c.file;
    std::unique_ptr<EV_Actor> actor(Read(original));
    ASSERT_TRUE(actor) << c.file;
    EXPECT_EQ(ActorFileBytes(*actor, c.version), original) << c.file;
  }
}

// The depth-test byte and the two stored flag bytes are kept as they were
// read, whatever their value, in both versions.
TEST_F(ActorFileTest, FlagBytesOfAnyValueAreWrittenBackAsTheyWereRead) {
  for (uint32_t version : {101u, 100u}) {
    EV_Actor on, off;
    on.m_frameCount = off.m_frameCount = 1;
    on.m_bDepthTest = on.m_bStoredFlag1 = on.m_bStoredFlag2 = 1;
    off.m_bDepthTest = off.m_bStoredFlag1 = off.m_bStoredFlag2 = 0;
    Bytes bytes = ActorFileBytes(on, version);
    const Bytes other = ActorFileBytes(off, version);
    ASSERT_EQ(bytes.size(), other.size());
    std::vector<size_t> at;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] != other[i]) at.push_back(i);
    ASSERT_EQ(at.size(), 3u) << version;
    const uint8_t odd[3] = {2, 0x7F, 0xFF};
    for (size_t k = 0; k < 3; ++k) bytes[at[k]] = odd[k];
    std::unique_ptr<EV_Actor> actor(Read(bytes));
    ASSERT_TRUE(actor) << version;
    EXPECT_EQ(ActorFileBytes(*actor, version), bytes) << version;
  }
}

TEST_F(ActorFileTest, AnOlderFileWrittenBackBecomesTheNewerVersionWithTheSameValues) {
  std::unique_ptr<EV_Actor> old(ReadSample("hero_run.koa"));
  ASSERT_TRUE(old);
  ev_base::EvMemoryArchive out;
  out.BeginWrite(256);
  ASSERT_TRUE(out.WriteObject(old.get(), true));
  const Bytes written(out.GetBuffer(), out.GetBuffer() + out.GetSize());
  uint32_t version = 0;
  std::memcpy(&version, &written[11], 4);
  EXPECT_EQ(version, 101u);
  std::unique_ptr<EV_Actor> back(Read(written));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->m_frameCount, old->m_frameCount);
  EXPECT_EQ(back->m_poseRate, old->m_poseRate);
  EXPECT_EQ(back->m_bones.size(), old->m_bones.size());
  EXPECT_EQ(0, std::memcmp(back->m_bones[1].m_frames.data(), old->m_bones[1].m_frames.data(),
                           old->m_bones[1].m_frames.size() * sizeof(EvMatrix43)));
  EXPECT_TRUE(back->m_slotSkins[0].empty());
  EXPECT_TRUE(back->m_slotSkins[1].empty());
  EXPECT_EQ(ActorFileBytes(*back, 100), ReadBytes(kSamples + "hero_run.koa"));
}

TEST_F(ActorFileTest, BoneRecordsStoreFramesOnlyForAnimatedBones) {
  EV_Actor actor;
  actor.m_frameCount = 2;
  actor.m_bones.push_back(MakeBone("root", "NULL", {}));
  SBone two = MakeBone("two", "root", {});
  two.m_animated = 2;
  two.m_frames = Walk(2, 0);  // not stored: only 1 stores frames
  actor.m_bones.push_back(two);
  SBone empty = MakeBone("empty", "root", {});
  empty.m_animated = 1;
  actor.m_bones.push_back(empty);
  actor.Build();
  std::unique_ptr<EV_Actor> back(Read(ActorFileBytes(actor)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->m_bones[1].m_animated, 2);
  EXPECT_TRUE(back->m_bones[1].m_frames.empty());
  EXPECT_EQ(back->m_bones[2].m_animated, 1);
  EXPECT_TRUE(back->m_bones[2].m_frames.empty());
  // Frame 1 of a bone with animated 2 is never sampled.
  ASSERT_TRUE(back->Sample(1.0f));
  EXPECT_TRUE(Near(back->m_bones[1].m_current, Moved(0, 0, 0)));
}

TEST_F(ActorFileTest, TwoPoseEntriesWithOneKeyLeaveTheSecond) {
  // A second entry stored as "zzz", then renamed to "all" in the bytes.
  EV_Actor twice;
  FillSimpleActor(twice, 4);
  SPose other;
  other.m_name = "all";
  other.m_first = 1;
  other.m_last = 2;
  twice.m_poses.Set("zzz", other);
  Bytes doubled = ActorFileBytes(twice);
  {
    std::unique_ptr<EV_Actor> plain(Read(doubled));
    ASSERT_TRUE(plain) << AllLines();
    EXPECT_EQ(plain->m_poses.Size(), 2u);
  }
  // Rename the stored key "zzz" to "all".
  const std::string needle = "zzz";
  auto at = std::search(doubled.begin(), doubled.end(), needle.begin(), needle.end());
  ASSERT_NE(at, doubled.end());
  const std::string all = "all";
  std::copy(all.begin(), all.end(), at);
  std::unique_ptr<EV_Actor> back(Read(doubled));
  ASSERT_TRUE(back) << AllLines();
  EXPECT_EQ(back->m_poses.Size(), 1u);
  EXPECT_EQ(back->FindPose("all")->m_first, 1);
}

TEST_F(ActorFileTest, ATextHoldingAZeroByteEndsThere) {
  EV_Actor actor;
  FillSimpleActor(actor, 2);
  actor.m_shadowModeText = std::string("Fu\0ll", 5);
  std::unique_ptr<EV_Actor> back(Read(ActorFileBytes(actor)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->m_shadowModeText, "Fu");
}

TEST_F(ActorFileTest, EmbeddedPartsReadAsOwnedObjectsAndWriteBack) {
  EV_Actor actor;
  FillSimpleActor(actor, 2);
  EV_SkinSpec* part = new EV_SkinSpec();
  part->m_pointsPerRow = 77;
  actor.m_skins.push_back(part);
  const Bytes bytes = ActorFileBytes(actor);
  std::unique_ptr<EV_Actor> back(Read(bytes));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->m_skins.size(), 1u);
  EXPECT_EQ(back->m_skins[0]->m_kind, EV_OBJKIND_EMBEDDED);
  ASSERT_NE(dynamic_cast<EV_SkinSpec*>(back->m_skins[0]), nullptr);
  EXPECT_EQ(static_cast<EV_SkinSpec*>(back->m_skins[0])->m_pointsPerRow, 77);
  EXPECT_EQ(ActorFileBytes(*back), bytes);
}

// An actor wearing one skin of each kind, written and read back: the counts
// add up the skins' own meshes and the dump ends with each skin's dump.
TEST_F(ActorFileTest, CountsAndDumpOfAnActorWithSkinsOfEveryKind) {
  EV_Actor actor;
  FillSimpleActor(actor, 2);
  EV_VaSkin* va = new EV_VaSkin();
  va->m_skinName = "cloak";
  for (int i = 0; i < 5; ++i) va->m_baseVertices.push_back({EvVector3(float(i), 0, 0), EvVector3(0, 0, 1), 0, 0});
  // Seven indices hold two whole triangles; the stray index is no triangle.
  va->m_sections.push_back({"a", "a.tga", {0, 1, 2, 1, 2, 3, 4}});
  va->m_sections.push_back({"b", "b.tga", {2, 3, 4}});
  va->m_pMaterialLibrary = new EV_MaterialLib();
  EV_SkelSkin* skel = new EV_SkelSkin();
  skel->m_skinName = "body";
  skel->m_vertices.resize(4);
  for (SkelVertex& v : skel->m_vertices) v.m_influences.push_back(BoneInfluence{1, 1.0f, {}, {}, nullptr});
  skel->m_sections.push_back({"c", "c.tga", {0, 1, 2, 0, 2, 3}});
  skel->m_pMaterialLibrary = new EV_MaterialLib();
  EV_SkinSpec* spec = new EV_SkinSpec();
  spec->m_pointsPerRow = 3;
  spec->m_points.resize(6);
  actor.m_skins = {va, skel, spec};
  std::unique_ptr<EV_Actor> back(Read(ActorFileBytes(actor)));
  ASSERT_TRUE(back) << AllLines();
  ASSERT_EQ(back->m_skins.size(), 3u);

  for (EV_Actor* a : {&actor, back.get()}) {
    ActorCounts counts;
    std::memset(&counts, 0xAB, sizeof counts);
    a->GetCounts(counts);
    EXPECT_EQ(counts.m_skinVertices, 5u + 4u + 3u);
    EXPECT_EQ(counts.m_skinTriangles, 2u + 1u + 2u);
    EXPECT_EQ(counts.m_bones, 3u);
    EXPECT_EQ(counts.m_skins, 3u);
    EXPECT_EQ(counts.m_submeshes, 3u);
    EXPECT_EQ(counts.m_effects, 0u);
  }

  m_lines.clear();
  back->DumpInfo();
  std::vector<std::string> heads;
  for (const std::string& line : m_lines)
    for (const char* head : {"Actor Info:", "\tSkin = 3\tEffect = 0", "VaSkin Info", "name = cloak,rs = 2,ver = 5",
                             "SkelSkin Info", "name = body, rs = 1, ver = 4", "total tri = 2"})
      if (line.find(head) != std::string::npos) heads.push_back(head);
  EXPECT_EQ(heads, (std::vector<std::string>{"Actor Info:", "\tSkin = 3\tEffect = 0", "VaSkin Info",
                                             "name = cloak,rs = 2,ver = 5", "SkelSkin Info",
                                             "name = body, rs = 1, ver = 4", "total tri = 2"}))
      << AllLines();
  // The head: the bone count, then each bone with its parent and its frames.
  ASSERT_GE(m_lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(m_lines.begin(), m_lines.begin() + 6),
            (std::vector<std::string>{"Actor Info:\n", "\tBone = 3\n", "name = [root], parent = [NULL], matrix = 0\n",
                                      "name = [body], parent = [root], matrix = 2\n",
                                      "name = [hand], parent = [body], matrix = 2\n", "\tSkin = 3\tEffect = 0\n"}));
}

// The sample hero as its description builds it: a skeletal body of a strip
// of four vertices and two triangles plus nine cuboids (24 vertices and 12
// triangles each: head, hand, torso, legs and the helmet's five) in three
// sections, and a blade grid of three points a row.
TEST_F(ActorFileTest, TheSampleHerosCountsAddUpItsSkins) {
  std::unique_ptr<EV_Actor> hero(ReadSample("hero.koa"));
  ASSERT_TRUE(hero);
  ActorCounts counts;
  hero->GetCounts(counts);
  EXPECT_EQ(counts.m_skinVertices, 4u + 9u * 24u + 3u);
  EXPECT_EQ(counts.m_skinTriangles, 2u + 9u * 12u);
  EXPECT_EQ(counts.m_bones, 5u);
  EXPECT_EQ(counts.m_skins, 2u);
  EXPECT_EQ(counts.m_submeshes, 3u);
  EXPECT_EQ(counts.m_effects, 0u);
}

TEST_F(ActorFileTest, AMissingParentIsLoggedAndTheReadStillSucceeds) {
  EV_Actor actor;
  FillSimpleActor(actor, 2);
  actor.m_bones[2].m_parentName = "Body";  // case differs
  std::unique_ptr<EV_Actor> back(Read(ActorFileBytes(actor)));
  ASSERT_TRUE(back);
  EXPECT_EQ(CountLines("EV_Actor::Build: [] can't get parent bone [Body]"), 1) << AllLines();
  EXPECT_TRUE(back->m_bones[1].m_children.empty());
}

// ---- bad input ------------------------------------------------------------------

TEST_F(ActorFileTest, EveryCutOfASampleFailsWithALogLine) {
  const Bytes whole = ReadBytes(kSamples + "hero.koa");
  ASSERT_GT(whole.size(), 100u);
  for (size_t size = 1; size < whole.size(); ++size) {
    m_lines.clear();
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
    EV_Actor* actor = Read(cut);
    EXPECT_EQ(actor, nullptr) << "cut at " << size;
    delete actor;
    EXPECT_FALSE(m_lines.empty()) << "no log line for the cut at " << size;
  }
}

// Patches a little-endian u32 at a byte offset found after a marker text.
void PatchAfter(Bytes& bytes, const std::string& marker, size_t skip, uint32_t value) {
  auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  ASSERT_NE(at, bytes.end()) << marker;
  const size_t pos = static_cast<size_t>(at - bytes.begin()) + marker.size() + skip;
  ASSERT_LE(pos + 4, bytes.size());
  std::memcpy(&bytes[pos], &value, 4);
}

TEST_F(ActorFileTest, HostileFilesFailWithALogLineAndNeverCrash) {
  EV_Actor actor;
  FillSimpleActor(actor, 3);
  actor.m_relatedActFiles.push_back("more.koa");
  const Bytes good = ActorFileBytes(actor);
  ASSERT_NE(std::unique_ptr<EV_Actor>(Read(good)), nullptr);

  const struct {
    const char* what;
    std::function<void(Bytes&)> spoil;
    const char* line;  // a part of the expected log line
  } cases[] = {
      {"version 99", [](Bytes& b) { PatchAfter(b, "EV_Actor", 0, 99); }, "unknown actor version 99"},
      {"version 102", [](Bytes& b) { PatchAfter(b, "EV_Actor", 0, 102); }, "unknown actor version 102"},
      {"a bone count beyond the file",
       [](Bytes& b) {
         // The bone list count sits just before the first bone's name length.
         PatchAfter(b, "all", 4 + 4 + 4 + 4 + 1, 0xFFFFFFFFu);
       },
       "beyond its end"},
      {"a text length beyond the file", [](Bytes& b) { PatchAfter(b, "root", 0, 0x7FFFFFF0u); },
       "beyond its end"},
      {"a frame count beyond the file",
       [](Bytes& b) { PatchAfter(b, "body", 4 + 4 + 1, 0x10000000u); }, "beyond its end"},
      {"a related-file count beyond the file",
       [](Bytes& b) {
         const std::string m = "more.koa";
         auto at = std::search(b.begin(), b.end(), m.begin(), m.end());
         const uint32_t huge = 0xFFFFFF00u;
         std::memcpy(&*(at - 8), &huge, 4);
       },
       "beyond its end"},
      {"a negative frame count",
       [](Bytes& b) {
         // The frame count is the last field before the pose count (1).
         PatchAfter(b, "EV_Actor", 4 + 8 + 1 + 4 + 4 + 4 + 3 + 4 + 12 + 12 + 1, 0xFFFFFFFEu);
       },
       "negative frame count"},
      {"a child that is its own parent",
       [](Bytes& b) {
         // body's parent text "root" becomes "body".
         const std::string m = "body";
         auto at = std::search(b.begin(), b.end(), m.begin(), m.end());
         std::copy(m.begin(), m.end(), at + 4 + 4);
       },
       "own ancestor"},
  };
  for (const auto& c : cases) {
    m_lines.clear();
    Bytes bad = good;
    c.spoil(bad);
    if (::testing::Test::HasFatalFailure()) return;
    EV_Actor* read = Read(bad);
    EXPECT_EQ(read, nullptr) << c.what;
    delete read;
    EXPECT_NE(AllLines().find(c.line), std::string::npos) << c.what << ": " << AllLines();
  }
}

TEST_F(ActorFileTest, BonesWhoseParentsFormALoopFailTheRead) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> bones;  // name, parent
  } cases[] = {
      {"the root under its own child", {{"a", "b"}, {"b", "a"}}},
      {"a bone its own parent", {{"root", "NULL"}, {"self", "self"}}},
      {"a loop of three away from the root", {{"root", "NULL"}, {"x", "z"}, {"y", "x"}, {"z", "y"}}},
  };
  for (const auto& c : cases) {
    m_lines.clear();
    EV_Actor actor;
    actor.m_frameCount = 1;
    for (const auto& b : c.bones) actor.m_bones.push_back(MakeBone(b.first, b.second, Walk(1, 0)));
    EV_Actor* read = Read(ActorFileBytes(actor));
    EXPECT_EQ(read, nullptr) << c.what;
    delete read;
    EXPECT_EQ(CountLines("is its own ancestor"), 1) << c.what;
    EXPECT_EQ(CountLines("ERROR: "), 1) << c.what;
  }
}

TEST_F(ActorFileTest, AnEmbeddedObjectOfAnUnknownClassFailsTheRead) {
  EV_Actor actor;
  FillSimpleActor(actor, 2);
  TestEmbeddedPart* part = new TestEmbeddedPart();
  actor.m_effects.push_back(part);
  Bytes bytes = ActorFileBytes(actor);
  const std::string name = "TestEmbeddedPart";
  auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  *at = 'X';
  EV_Actor* read = Read(bytes);
  EXPECT_EQ(read, nullptr);
  delete read;
  EXPECT_EQ(CountLines("Cannot call ReadObject"), 1) << AllLines();
}

TEST_F(ActorFileTest, AnActorEmbeddedInAnActorIsRefusedBeforeItIsRead) {
  EV_Actor actor;
  FillSimpleActor(actor, 2);
  EV_Actor* inner = new EV_Actor();
  FillSimpleActor(*inner, 2);
  actor.m_skins.push_back(inner);
  EV_Actor* read = Read(ActorFileBytes(actor));
  EXPECT_EQ(read, nullptr);
  delete read;
  EXPECT_EQ(CountLines("[EV_Actor] cannot be embedded in an actor"), 1) << AllLines();
}

TEST_F(ActorFileTest, TheByteReaderRefusesNothingAndObjectsThatAreNoActor) {
  EXPECT_EQ(EvActorReadBytes(nullptr, 10), nullptr);
  const uint8_t none[1] = {0};
  EXPECT_EQ(EvActorReadBytes(none, 0), nullptr);
  TestEmbeddedPart part;
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  ASSERT_TRUE(ar.WriteObject(&part, true));
  EXPECT_EQ(EvActorReadBytes(ar.GetBuffer(), ar.GetSize()), nullptr);
}

}  // namespace

namespace {

// Thousands of damaged copies of the sample (bytes changed, cut or doubled):
// each reads or fails, and what reads writes back.
TEST_F(ActorFileTest, DamagedCopiesOfASampleNeverCrashTheReader) {
  const Bytes whole = ReadBytes(kSamples + "hero.koa");
  ASSERT_GT(whole.size(), 100u);
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int readBack = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes bad = whole;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int c = 0; c < changes; ++c) {
      const size_t at = next() % bad.size();
      switch (next() % 3) {
        case 0: bad[at] = static_cast<uint8_t>(next()); break;
        case 1: bad[at] = 0xFF; break;
        default: bad.insert(bad.begin() + static_cast<long>(at), bad[at]); break;
      }
    }
    if (next() % 4 == 0) bad.resize(next() % bad.size() + 1);
    std::unique_ptr<EV_Actor> actor(EvActorReadBytes(bad.data(), static_cast<int>(bad.size())));
    if (!actor) continue;
    ++readBack;
    for (int f = -1; f <= actor->m_frameCount; ++f) actor->SampleBlend(f + 0.5f, f * 3.0f, 4.0f);
    EXPECT_FALSE(ActorFileBytes(*actor).empty());
  }
  EXPECT_GT(readBack, 0);  // some changes only touch values
}

}  // namespace

}  // namespace ev_actor_file_test
