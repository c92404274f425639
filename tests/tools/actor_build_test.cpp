// The actor tool's skins as the engine sees them: the sample actors load
// through the actor engine with their skins, material libraries and
// textures; skin counts, weights and texture names are those the
// descriptions give; and a description with bad skin input makes the tool
// fail with its line and write nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "graph/evg_image.h"
#include "sdk/actor/actor_test_support.h"

using namespace actortest;

namespace {

const std::string kActors = std::string(EV_CLIENT_DIR) + "/packed/model/actor/";
const std::string kTextures = std::string(EV_CLIENT_DIR) + "/packed/texture/";
const std::string kMaterials = std::string(EV_CLIENT_DIR) + "/packed/model/material/";

EV_Skin* SkinNamed(EV_Actor* actor, const std::string& name);

class ActorBuildTest : public ActorEngineTest {
 protected:
  void SetUp() override {
    ActorEngineTest::SetUp();
    m_engine->AddSearchPath(kActors.c_str(), EV_DATA_ACTOR);
  }

  // The sample actor by name, loaded through the pool; the instance is given
  // back at tear-down.
  EV_Actor* LoadSample(const char* name) {
    EV_ActorInstance* inst = CreateActor(name);
    if (!inst) return nullptr;
    m_instances.push_back(inst);
    return inst->GetActor();
  }
  // The sample hero with his body skin and its vertices as drawn at rest
  // (null when any of it fails).
  EV_Actor* HeroStanding(EV_SkelSkin** body, std::vector<SkinVertex>* drawn) {
    EV_Actor* hero = LoadSample("hero");
    *body = hero ? dynamic_cast<EV_SkelSkin*>(SkinNamed(hero, "body")) : nullptr;
    float alpha = 0;
    const bool drawnAtRest = *body && (*body)->LinkActor(hero) && hero->Sample(0.0f) &&
                             (*body)->GetVertices(*drawn) && (*body)->Deform(0.0f, *drawn, alpha, true);
    return drawnAtRest ? hero : nullptr;
  }
  void TearDown() override {
    for (EV_ActorInstance* inst : m_instances) m_engine->DestroyInstance(inst);
    ActorEngineTest::TearDown();
  }

  std::vector<EV_ActorInstance*> m_instances;
};

EV_Skin* SkinNamed(EV_Actor* actor, const std::string& name) {
  for (EV_ObjectData* d : actor->m_skins) {
    EV_Skin* s = dynamic_cast<EV_Skin*>(d);
    if (s && s->m_skinName == name) return s;
  }
  return nullptr;
}

std::vector<std::string> MaterialNames(const EV_Skin& skin) {
  std::vector<std::string> names;
  for (EV_Material* m : skin.m_pMaterialLibrary->m_materials) names.push_back(m->m_materialName);
  return names;
}

std::vector<std::string> TextureNames(EV_ObjectData& data) {
  std::vector<FileDependency> files;
  data.CollectFiles(files);
  std::vector<std::string> names;
  for (const FileDependency& f : files) {
    EXPECT_EQ(f.m_kind, static_cast<uint32_t>(FileDependency::KIND_TEXTURE));
    names.push_back(f.m_name);
  }
  return names;
}

bool Near(const EvVector3& a, float x, float y, float z, float eps = 1e-3f) {
  return std::fabs(a.x - x) < eps && std::fabs(a.y - y) < eps && std::fabs(a.z - z) < eps;
}

// ---- the sample actors ------------------------------------------------------------

TEST_F(ActorBuildTest, TheHeroLoadsWithASkeletalBodyABladeGridAndTheirMaterials) {
  // The pool's load caches every material texture it finds by its bare name;
  // the scratch directory shows it the built pictures under those names.
  for (const auto& entry : std::filesystem::directory_iterator(kTextures))
    if (entry.is_regular_file()) std::filesystem::create_symlink(entry.path(), entry.path().filename());
  EV_Actor* hero = LoadSample("hero");
  ASSERT_NE(hero, nullptr) << AllLines();
  EXPECT_EQ(CountLines("not found"), 0) << AllLines();
  ASSERT_EQ(hero->m_skins.size(), 2u);

  auto* body = dynamic_cast<EV_SkelSkin*>(SkinNamed(hero, "body"));
  ASSERT_NE(body, nullptr);
  // Four arm vertices, then four boxes of 24 and the helmet's five.
  EXPECT_EQ(body->GetVertexCount(), 4 + 9 * 24);
  ASSERT_EQ(body->m_sections.size(), 3u);
  const struct {
    const char* material;
    const char* texture;
    size_t triangles;
  } sections[] = {{"skin", "hero_skin.tga", 2 + 2 * 12}, {"cloth", "hero_cloth.tga", 2 * 12}, {"hat", "hero_hat.tga", 5 * 12}};
  for (size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(body->m_sections[s].m_materialName, sections[s].material);
    EXPECT_EQ(body->m_sections[s].m_textureName, sections[s].texture);
    EXPECT_EQ(body->m_sections[s].m_indices.size(), sections[s].triangles * 3);
  }
  EXPECT_EQ(MaterialNames(*body), (std::vector<std::string>{"skin", "cloth", "hat"}));
  EXPECT_EQ(TextureNames(*body->m_pMaterialLibrary),
            (std::vector<std::string>{"hero_skin.tga", "hero_cloth.tga", "hero_cloth_alt.tga", "hero_hat.tga"}));
  auto* cloth = dynamic_cast<EV_MtlBlend*>(body->m_pMaterialLibrary->Find("cloth"));
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->m_defaultKey.blendFactor, 0.25f);
  ASSERT_EQ(cloth->m_track.m_keys.size(), 3u);
  EXPECT_EQ(cloth->m_track.m_keys[1].m_time, 19u);
  EXPECT_EQ(cloth->m_track.m_keys[1].m_value.blendFactor, 0.75f);
  auto* hat = dynamic_cast<EV_MtlStandard*>(body->m_pMaterialLibrary->Find("hat"));
  ASSERT_NE(hat, nullptr);
  EXPECT_EQ(hat->m_specularMode, 1);
  EXPECT_EQ(hat->m_defaultKey.colours.power, 20.0f);

  // The arm's weights as written: bone 1 is "body", bone 2 "hand"; the
  // bone-space positions are the rest positions less each bone's first move
  // (body at (0, 0, 20), hand at (12, 0, 30), neither turned at frame 0).
  const struct {
    size_t vertex;
    std::vector<std::pair<int, float>> weights;
    float x, y, z;  // in the first influence's bone
  } arm[] = {{0, {{1, 1.0f}}, 6, 0, 7},
             {1, {{1, 0.5f}, {2, 0.5f}}, 11, 0, 9},
             {2, {{1, 0.5f}, {2, 0.5f}}, 11, 0, 11},
             {3, {{1, 1.0f}}, 6, 0, 9}};
  for (const auto& a : arm) {
    const SkelVertex& v = body->m_vertices[a.vertex];
    ASSERT_EQ(v.m_influences.size(), a.weights.size()) << a.vertex;
    for (size_t i = 0; i < a.weights.size(); ++i) {
      EXPECT_EQ(v.m_influences[i].m_bone, a.weights[i].first) << a.vertex;
      EXPECT_EQ(v.m_influences[i].m_weight, a.weights[i].second) << a.vertex;
    }
    EXPECT_TRUE(Near(v.m_influences[0].m_position, a.x, a.y, a.z)) << a.vertex;
  }
  EXPECT_TRUE(Near(body->m_vertices[1].m_influences[1].m_position, 11 - 12, 0, -1));

  auto* blade = dynamic_cast<EV_SkinSpec*>(SkinNamed(hero, "blade"));
  ASSERT_NE(blade, nullptr);
  EXPECT_EQ(blade->m_pointsPerRow, 3);
  EXPECT_EQ(blade->m_points.size(), 6u);

  ActorCounts counts;
  hero->GetCounts(counts);
  EXPECT_EQ(counts.m_skins, 2u);
  EXPECT_EQ(counts.m_bones, 5u);
}

TEST_F(ActorBuildTest, AtTheFirstFrameTheHerosBodyStandsWhereItsDescriptionPutsIt) {
  EV_Actor* hero = LoadSample("hero");
  ASSERT_NE(hero, nullptr) << AllLines();
  auto* body = dynamic_cast<EV_SkelSkin*>(SkinNamed(hero, "body"));
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(body->LinkActor(hero));
  ASSERT_TRUE(hero->Sample(0.0f));
  std::vector<SkinVertex> out;
  ASSERT_TRUE(body->GetVertices(out));
  float alpha = 0;
  ASSERT_TRUE(body->Deform(0.0f, out, alpha, true));
  // The arm strip, and the first corner of the head box (its +x face).
  EXPECT_TRUE(Near(out[0].position, 6, 0, 27));
  EXPECT_TRUE(Near(out[1].position, 11, 0, 29));
  EXPECT_TRUE(Near(out[3].position, 6, 0, 29));
  EXPECT_TRUE(Near(out[4].position, 0 + 3, 0 - 3, 34 + 3));
  EXPECT_TRUE(Near(out[4].normal, 1, 0, 0));
  // Every box face's triangles turn clockwise seen from outside: their
  // cross product points along the face normal.
  const std::vector<uint16_t>& idx = body->m_sections[1].m_indices;
  for (size_t t = 0; t < idx.size(); t += 3) {
    const EvVector3 &a = out[idx[t]].position, &b = out[idx[t + 1]].position, &c = out[idx[t + 2]].position;
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const EvVector3& want = out[idx[t]].normal;
    EXPECT_GT(n[0] * want.x + n[1] * want.y + n[2] * want.z, 0.0f) << "triangle " << t / 3;
  }
}

TEST_F(ActorBuildTest, TheLoginStageKeepsItsStandsAndGetsAFloorAndPlinths) {
  EV_Actor* stage = LoadSample("login");
  ASSERT_NE(stage, nullptr) << AllLines();
  for (int stand = 1; stand <= 6; ++stand) EXPECT_NE(stage->FindBone("Box0" + std::to_string(stand)), nullptr);
  auto* floor = dynamic_cast<EV_SkelSkin*>(SkinNamed(stage, "stage"));
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->GetVertexCount(), 7 * 24);
  // Each plinth hangs on its own stand, under the stand's point: its top is
  // where the role hung there stands. Each stand turns a sixth of a turn
  // more than the one before, out from the table's middle; the plinth's
  // corner stays where the description puts it on the table.
  const float stands[6][2] = {{0, -120}, {104, -60}, {104, 60}, {0, 120}, {-104, 60}, {-104, -60}};
  for (int stand = 1; stand <= 6; ++stand) {
    SCOPED_TRACE(stand);
    const SkelVertex& first = floor->m_vertices[static_cast<size_t>(stand) * 24];
    ASSERT_EQ(first.m_influences.size(), 1u);
    uint8_t index = 0;
    ASSERT_TRUE(stage->GetBoneIndex("Box0" + std::to_string(stand), index));
    EXPECT_EQ(first.m_influences[0].m_bone, index);
    const SBone* bone = stage->FindBone("Box0" + std::to_string(stand));
    ASSERT_FALSE(bone->m_frames.empty());
    const EvMatrix43& m = bone->m_frames[0];
    const EvVector3& p = first.m_influences[0].m_position;
    const EvVector3 at(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                       p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                       p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z);
    EXPECT_TRUE(Near(at, stands[stand - 1][0] + 12, stands[stand - 1][1] - 12, 8, 0.01f))
        << at.x << ", " << at.y << ", " << at.z;
    EXPECT_NEAR(p.z, 0.0f, 0.01f) << "the plinth's top is the stand's point";
    // The stand's minus y, where a role hung on it has its face, points out
    // from the table's middle.
    const float out = (-m.row[1].x * stands[stand - 1][0] - m.row[1].y * stands[stand - 1][1]) / 120.0f;
    EXPECT_NEAR(out, 1.0f, 0.01f);
  }
  // The glow is an actor of its own, which the scenes lay on the table.
  EXPECT_EQ(SkinNamed(stage, "beacon"), nullptr);
}

// The glow the login scenes lay on the stage's table (in its middle, or on a
// chosen role's stand) pulses once over its "effect" pose, low on the floor,
// and stays inside the half-width a stand has before the table's edge (20).
TEST_F(ActorBuildTest, TheStageGlowIsAPulsingBeaconOnTheFloor) {
  EV_Actor* glow = LoadSample("stage_glow");
  ASSERT_NE(glow, nullptr) << AllLines();
  const SPose* effect = glow->FindPose("effect");
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->m_last, glow->m_frameCount - 1);
  auto* beacon = dynamic_cast<EV_VaSkin*>(SkinNamed(glow, "beacon"));
  ASSERT_NE(beacon, nullptr);
  EXPECT_EQ(beacon->GetVertexCount(), 4);
  ASSERT_EQ(beacon->m_frames.size(), static_cast<size_t>(glow->m_frameCount));
  std::vector<SkinVertex> out;
  ASSERT_TRUE(beacon->GetVertices(out));
  // From alpha 1 and scale 1 at both ends to 0.5 and 1.1 in the middle.
  for (int frame : {0, 15, 29, 30, 59}) {
    const float t = 1.0f - std::fabs(2.0f * frame / 59.0f - 1.0f);
    float alpha = 0;
    ASSERT_TRUE(beacon->Deform(static_cast<float>(frame), out, alpha, false));
    EXPECT_NEAR(alpha, 1.0f - 0.5f * t, 1e-4f) << frame;
    const float s = 1.0f + 0.1f * t;
    // Positions are kept in hundredths. The beacon glows on the floor, below
    // the plinths' tops (8): raised above the table it showed over the top
    // edge of the login panel.
    EXPECT_TRUE(Near(out[0].position, -20 * s, -20 * s, 1 * s, 0.006f)) << frame;
    for (const SkinVertex& v : out) {
      EXPECT_GT(v.position.z, 0.0f) << frame;
      EXPECT_LT(v.position.z, 8.0f) << frame;
    }
  }
  EXPECT_EQ(TextureNames(*beacon->m_pMaterialLibrary), (std::vector<std::string>{"stage_halo.tga"}));
  // Its light dies out short of the table's edge 20 beyond a stand, at its
  // largest too: the picture is black from 14 of its 16 texels out (17.5 of
  // 20, 19.25 at scale 1.1), and bright at its middle.
  EvImage halo;
  ASSERT_TRUE(halo.LoadFromFile((kTextures + "stage_halo.tga").c_str()));
  ASSERT_EQ(halo.m_nWidth, 32);
  ASSERT_EQ(halo.m_nHeight, 32);
  const uint8_t* px = halo.GetPixels();
  int lit = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint8_t* p = px + (size_t(y) * 32 + x) * 4;
      const float dx = x + 0.5f - 16.0f, dy = y + 0.5f - 16.0f;
      if (std::sqrt(dx * dx + dy * dy) < 14.0f) {
        lit += p[0] + p[1] + p[2] > 0;
        continue;
      }
      EXPECT_EQ(p[0] + p[1] + p[2], 0) << "texel " << x << "," << y;
    }
  EXPECT_GT(lit, 400);
  EXPECT_GT(px[(16 * 32 + 16) * 4], 240);
}

// The creatures of the sample world each have a figure of their own: the
// grey wolf and its tamed cub stand on four legs, head to the front (-Y, the
// way a creature faces), with the poses a creature plays; the elder is a
// robed figure with a staff, the merchant and the storehouse keeper figures
// of their own, the mailbox a post box on its post. None shares the hero's skin textures.
const char* const kQuadrupeds[] = {"wolf", "wolf_cub"};

// The bone's place at a frame of its timeline.
EvVector3 BoneAt(EV_Actor* actor, const char* name, int frame) {
  SBone* bone = actor->FindBone(name);
  if (!bone || bone->m_frames.empty()) return EvVector3(1e9f, 1e9f, 1e9f);
  const size_t i = std::min(static_cast<size_t>(frame), bone->m_frames.size() - 1);
  return bone->m_frames[i].row[3];
}

TEST_F(ActorBuildTest, TheWolvesStandOnFourLegsAndHaveTheirPoses) {
  for (const char* name : kQuadrupeds) {
    SCOPED_TRACE(name);
    EV_Actor* wolf = LoadSample(name);
    ASSERT_NE(wolf, nullptr) << AllLines();
    EXPECT_TRUE(wolf->HoldsItsTimeline());
    // The poses a creature of the world plays, each within the timeline.
    for (const char* pose : {"wait", "idle", "walk", "run", "attack", "hurt", "die", "dead"}) {
      const SPose* p = wolf->FindPose(pose);
      ASSERT_NE(p, nullptr) << pose;
      EXPECT_LE(p->m_first, p->m_last) << pose;
      EXPECT_LT(p->m_last, wolf->m_frameCount) << pose;
    }
    // The bite lands within the attack.
    const SPose* attack = wolf->FindPose("attack");
    ASSERT_EQ(attack->m_events.size(), 1u);
    EXPECT_EQ(attack->m_events[0].m_name, "hit");
    EXPECT_GT(attack->m_events[0].m_frame, attack->m_first);
    EXPECT_LT(attack->m_events[0].m_frame, attack->m_last);
    // Four legs at the corners under the body, the head before them and
    // the tail behind.
    const EvVector3 fl = BoneAt(wolf, "leg_fl", 0), fr = BoneAt(wolf, "leg_fr", 0), bl = BoneAt(wolf, "leg_bl", 0),
                    br = BoneAt(wolf, "leg_br", 0);
    EXPECT_LT(fl.x, 0.0f);
    EXPECT_GT(fr.x, 0.0f);
    EXPECT_LT(fl.y, 0.0f);
    EXPECT_LT(fr.y, 0.0f);
    EXPECT_GT(bl.y, 0.0f);
    EXPECT_GT(br.y, 0.0f);
    EXPECT_LT(BoneAt(wolf, "head", 0).y, fl.y);
    EXPECT_GT(BoneAt(wolf, "tail", 0).y, bl.y);
    // Walking, the legs step in diagonal pairs: a quarter through the
    // stride the front-left and back-right reach forward (-Y) together
    // while the other pair pushes back.
    const SPose* walk = wolf->FindPose("walk");
    const int quarter = walk->m_first + (walk->m_last - walk->m_first + 1) / 4;
    auto reach = [&](const char* leg) { return BoneAt(wolf, leg, quarter).y - BoneAt(wolf, leg, walk->m_first).y; };
    EXPECT_LT(reach("leg_fl"), 0.0f);
    EXPECT_LT(reach("leg_br"), 0.0f);
    EXPECT_GT(reach("leg_fr"), 0.0f);
    EXPECT_GT(reach("leg_bl"), 0.0f);
    // Dead, the body stays where it lies.
    const SPose* dead = wolf->FindPose("dead");
    EXPECT_FLOAT_EQ(BoneAt(wolf, "body", dead->m_last).z, BoneAt(wolf, "body", dead->m_first).z);
    // The body's lowest point is the paws on the ground, at rest.
    auto* skin = dynamic_cast<EV_SkelSkin*>(SkinNamed(wolf, "body"));
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(skin->LinkActor(wolf));
    auto heights = [&](int frame, float& low, float& high) {
      ASSERT_TRUE(wolf->Sample(static_cast<float>(frame)));
      std::vector<SkinVertex> drawn;
      ASSERT_TRUE(skin->GetVertices(drawn));
      float a = 0;
      ASSERT_TRUE(skin->Deform(static_cast<float>(frame), drawn, a, true));
      low = 1e9f, high = -1e9f;
      for (const SkinVertex& v : drawn) {
        low = std::min(low, v.position.z);
        high = std::max(high, v.position.z);
      }
    };
    float deadLow = 0, deadHigh = 0;
    heights(dead->m_first, deadLow, deadHigh);
    ASSERT_TRUE(wolf->Sample(0.0f));
    std::vector<SkinVertex> out;
    ASSERT_TRUE(skin->GetVertices(out));
    float alpha = 0;
    ASSERT_TRUE(skin->Deform(0.0f, out, alpha, true));
    float low = 1e9f, high = -1e9f;
    for (const SkinVertex& v : out) {
      low = std::min(low, v.position.z);
      high = std::max(high, v.position.z);
    }
    EXPECT_NEAR(low, 0.0f, 0.01f);
    // Dead, it lies on the ground, not in it, and nothing of it stands up.
    EXPECT_GT(deadLow, -0.5f) << "dead " << deadLow << ".." << deadHigh;
    EXPECT_LT(deadHigh, high * 0.6f) << "dead " << deadLow << ".." << deadHigh;
    // Longer than it is tall: a beast, not a standing figure.
    float front = 1e9f, back = -1e9f;
    for (const SkinVertex& v : out) {
      front = std::min(front, v.position.y);
      back = std::max(back, v.position.y);
    }
    EXPECT_GT(back - front, high - low);
  }
}

TEST_F(ActorBuildTest, TheYardsPeopleTheWolfAndTheCubEachWearTexturesOfTheirOwn) {
  std::vector<std::vector<std::string>> looks;
  for (const char* name : {"hero", "elder", "merchant", "keeper", "mailbox", "stone_gate", "wolf", "wolf_cub"}) {
    EV_Actor* actor = LoadSample(name);
    ASSERT_NE(actor, nullptr) << name << AllLines();
    auto* skin = dynamic_cast<EV_Skin*>(SkinNamed(actor, "body"));
    ASSERT_NE(skin, nullptr) << name;
    std::vector<std::string> textures = TextureNames(*skin->m_pMaterialLibrary);
    std::sort(textures.begin(), textures.end());
    for (const auto& other : looks) EXPECT_NE(textures, other) << name;
    looks.push_back(textures);
  }
  // The yard's people, its mailbox and the castle's gate play the poses of
  // a person of the yard, within their timelines.
  for (const char* name : {"elder", "merchant", "keeper", "mailbox", "stone_gate"}) {
    EV_Actor* person = LoadSample(name);
    ASSERT_NE(person, nullptr) << name;
    EXPECT_TRUE(person->HoldsItsTimeline()) << name;
    for (const char* pose : {"wait", "idle", "walk", "die", "dead"}) {
      const SPose* p = person->FindPose(pose);
      ASSERT_NE(p, nullptr) << name << " " << pose;
      EXPECT_LT(p->m_last, person->m_frameCount) << name << " " << pose;
    }
  }
}

// The castle's gate stands on the ground, wider than it is deep and higher
// than the hero, its face to the front.
TEST_F(ActorBuildTest, TheStoneGateStandsWideAndHighOnTheGround) {
  auto extent = [&](const char* name, EvVector3* low, EvVector3* high) {
    EV_Actor* actor = LoadSample(name);
    if (!actor) return false;
    auto* skin = dynamic_cast<EV_SkelSkin*>(SkinNamed(actor, "body"));
    if (!skin || !skin->LinkActor(actor) || !actor->Sample(0.0f)) return false;
    std::vector<SkinVertex> out;
    float alpha = 0;
    if (!skin->GetVertices(out) || !skin->Deform(0.0f, out, alpha, true) || out.empty()) return false;
    *low = EvVector3(1e9f, 1e9f, 1e9f);
    *high = EvVector3(-1e9f, -1e9f, -1e9f);
    for (const SkinVertex& v : out) {
      low->x = std::min(low->x, v.position.x), high->x = std::max(high->x, v.position.x);
      low->y = std::min(low->y, v.position.y), high->y = std::max(high->y, v.position.y);
      low->z = std::min(low->z, v.position.z), high->z = std::max(high->z, v.position.z);
    }
    return true;
  };
  EvVector3 gateLow, gateHigh, heroLow, heroHigh;
  ASSERT_TRUE(extent("stone_gate", &gateLow, &gateHigh)) << AllLines();
  ASSERT_TRUE(extent("hero", &heroLow, &heroHigh)) << AllLines();
  EXPECT_NEAR(gateLow.z, 0.0f, 0.5f);
  EXPECT_GT(gateHigh.z - gateLow.z, heroHigh.z - heroLow.z);
  EXPECT_GT(gateHigh.x - gateLow.x, 4 * (gateHigh.y - gateLow.y));
  EXPECT_GT(gateHigh.x - gateLow.x, 2 * (heroHigh.x - heroLow.x));
}

// ---- stand-alone skins -----------------------------------------------------------

TEST_F(ActorBuildTest, TheHairAndHeadSkinsLoadAloneAndBindToTheHero) {
  EV_Actor* hero = LoadSample("hero");
  ASSERT_NE(hero, nullptr);
  const struct {
    const char* file;
    int vertices;
    const char* texture;
  } cases[] = {{"hair_0.kos", 5 * 24, "hair_dark.tga"},
               {"hair_1.kos", 6 * 24, "hair_fair.tga"},
               {"head_0.kos", 24, "face_round.tga"},
               {"head_1.kos", 24, "face_long.tga"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<EV_ObjectData> data(m_engine->LoadFromFile((kActors + c.file).c_str()));
    auto* skin = dynamic_cast<EV_SkelSkin*>(data.get());
    ASSERT_NE(skin, nullptr) << AllLines();
    EXPECT_EQ(skin->GetVertexCount(), c.vertices);
    EXPECT_EQ(TextureNames(*skin->m_pMaterialLibrary), (std::vector<std::string>{c.texture}));
    EXPECT_TRUE(std::filesystem::exists(kTextures + c.texture));
    m_lines.clear();
    ASSERT_TRUE(skin->LinkActor(hero));
    EXPECT_EQ(CountLines("can't find bone"), 0) << AllLines();
    for (const SkelVertex& v : skin->m_vertices) {
      ASSERT_EQ(v.m_influences.size(), 1u);
      EXPECT_EQ(v.m_influences[0].m_pBone, hero->FindBone("body"));
    }
  }
}

// The hairstyles the creation screen puts on the hero sit on his head,
// under his hat: every box of a style touches the head, nothing of it rises
// above the hat's crown, and it shows below the hat's brim where hair
// grows: over both temples and down the back of the head, past the ears.
TEST_F(ActorBuildTest, EveryHairstyleOfTheCreationTableSitsOnTheHeroesHead) {
  EV_SkelSkin* body = nullptr;
  std::vector<SkinVertex> drawn;
  EV_Actor* hero = HeroStanding(&body, &drawn);
  ASSERT_NE(hero, nullptr);
  // The hat as it is drawn standing: its crown and brim.
  float hatTop = -1e9f, hatBrim = 1e9f;
  for (const SkinSection& section : body->m_sections)
    if (section.m_materialName == "hat")
      for (uint16_t i : section.m_indices) {
        hatTop = std::max(hatTop, drawn[i].position.z);
        hatBrim = std::min(hatBrim, drawn[i].position.z);
      }
  ASSERT_GT(hatTop, hatBrim);
  // The head, as his description gives it: a box 6 across from 31 to 37.
  const float headHalf = 3.0f, headBottom = 31.0f, headTop = 37.0f;
  EXPECT_NEAR(hatBrim, headTop + 1.0f, 0.01f) << "the hat rests just over the head";
  const EvMatrix43& standing = hero->FindBone("body")->m_frames[0];

  std::ifstream table(std::string(EV_CLIENT_DIR) + "/local/common/creature/new_role_hair.csv");
  ASSERT_TRUE(table.good());
  std::string line;
  ASSERT_TRUE(std::getline(table, line));
  std::vector<std::string> his;
  while (std::getline(table, line)) {
    // party,sex,hair,hairSkin,hairName,hairSkinCreate
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    ASSERT_GE(cells.size(), 6u) << line;
    if (cells[1] != "0") continue;
    for (const std::string& skin : {cells[3], cells[5]})
      if (std::find(his.begin(), his.end(), skin) == his.end()) his.push_back(skin);
  }
  ASSERT_EQ(his.size(), 5u);
  for (const std::string& name : his) {
    SCOPED_TRACE(name);
    std::unique_ptr<EV_ObjectData> data(m_engine->LoadFromFile((kActors + name + ".kos").c_str()));
    auto* hair = dynamic_cast<EV_SkelSkin*>(data.get());
    ASSERT_NE(hair, nullptr) << AllLines();
    ASSERT_EQ(hair->m_vertices.size() % 24, 0u);
    bool left = false, right = false, back = false;
    // Each box of 24 corners in turn.
    for (size_t first = 0; first < hair->m_vertices.size(); first += 24) {
      EvVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
      for (size_t v = first; v < first + 24; ++v) {
        ASSERT_EQ(hair->m_vertices[v].m_influences.size(), 1u);
        const EvVector3& l = hair->m_vertices[v].m_influences[0].m_position;
        const EvVector3 p(l.x + standing.row[3].x, l.y + standing.row[3].y, l.z + standing.row[3].z);
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
      }
      EXPECT_LE(hi.z, hatTop + 0.01f) << "box " << first / 24 << " rises above the hat";
      // Touching the head: no more than a hair's breadth from its box.
      const float gap = std::max({lo.x - headHalf, -headHalf - hi.x, lo.y - headHalf, -headHalf - hi.y,
                                  lo.z - headTop, headBottom - hi.z, 0.0f});
      EXPECT_LE(gap, 0.5f) << "box " << first / 24 << " stands off the head";
      // Below the ears' height (the head's middle), beside and behind it.
      const float ears = (headBottom + headTop) / 2;
      if (lo.z < ears && hi.x <= -headHalf + 0.01f) left = true;
      if (lo.z < ears && lo.x >= headHalf - 0.01f) right = true;
      if (lo.z < ears && lo.y >= headHalf - 0.01f) back = true;
    }
    EXPECT_TRUE(left && right) << "no hair over the temples below the hat";
    EXPECT_TRUE(back) << "no hair down the back of the head";
  }
}

// The hero's helmet is shaped, not a flat block on his head: boxes stacked
// from a rim that rests just over the head and covers it, each narrower than
// the one it stands on and touching it, rising well above the rim, centred
// over the head.
TEST_F(ActorBuildTest, TheHeroesHelmetRisesInNarrowingTiersOverHisHead) {
  EV_SkelSkin* body = nullptr;
  std::vector<SkinVertex> drawn;
  EV_Actor* hero = HeroStanding(&body, &drawn);
  ASSERT_NE(hero, nullptr);
  std::vector<uint16_t> corners;
  for (const SkinSection& section : body->m_sections)
    if (section.m_materialName == "hat") corners.insert(corners.end(), section.m_indices.begin(), section.m_indices.end());
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  ASSERT_FALSE(corners.empty());
  ASSERT_EQ(corners.size() % 24, 0u);
  struct Box {
    EvVector3 lo, hi;
  };
  std::vector<Box> boxes;
  for (size_t first = 0; first < corners.size(); first += 24) {
    Box b{EvVector3(1e9f, 1e9f, 1e9f), EvVector3(-1e9f, -1e9f, -1e9f)};
    for (size_t v = first; v < first + 24; ++v) {
      const EvVector3& p = drawn[corners[v]].position;
      b.lo.Set(std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z));
      b.hi.Set(std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z));
    }
    boxes.push_back(b);
  }
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.lo.z < b.lo.z; });
  ASSERT_GE(boxes.size(), 4u) << "a helmet of a single box is a block";
  // The head, as his description gives it: a box 6 across from 31 to 37.
  const float headHalf = 3.0f, headTop = 37.0f;
  EXPECT_NEAR(boxes[0].lo.z, headTop + 1.0f, 0.01f) << "the rim rests just over the head";
  EXPECT_GT(boxes[0].hi.x - boxes[0].lo.x, 2 * headHalf) << "the rim covers the head";
  EXPECT_GT(boxes[0].hi.y - boxes[0].lo.y, 2 * headHalf);
  EXPECT_GE(boxes.back().hi.z - boxes[0].lo.z, 4.0f) << "the helmet rises over its rim";
  for (size_t i = 1; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    const Box &below = boxes[i - 1], &b = boxes[i];
    EXPECT_NEAR(b.lo.z, below.hi.z, 0.01f) << "each tier stands on the one below";
    EXPECT_LT(b.hi.x - b.lo.x, below.hi.x - below.lo.x) << "each tier narrower than the one below";
    EXPECT_LT(b.hi.y - b.lo.y, below.hi.y - below.lo.y);
    EXPECT_NEAR(b.lo.x + b.hi.x, 0.0f, 0.02f) << "over the head's middle";
    EXPECT_NEAR(b.lo.y + b.hi.y, 0.0f, 0.02f);
  }
}

// The faces the creation screen and the worn heads put on the front of the
// head: each head skin of the creation table shows a face in its picture,
// two eyes (whites round dark pupils) under two brows and a mouth below
// them, the way the portraits draw one, and no two heads look the same.
TEST_F(ActorBuildTest, EveryHeadOfTheCreationTableShowsEyesBrowsAndAMouth) {
  std::ifstream table(std::string(EV_CLIENT_DIR) + "/local/common/creature/new_role_head.csv");
  ASSERT_TRUE(table.good());
  std::string line;
  ASSERT_TRUE(std::getline(table, line));
  std::vector<std::string> skins;
  while (std::getline(table, line)) {
    // party,sex,head,headSkin,headName,headSkinCreate
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    ASSERT_GE(cells.size(), 6u) << line;
    for (const std::string& skin : {cells[3], cells[5]})
      if (std::find(skins.begin(), skins.end(), skin) == skins.end()) skins.push_back(skin);
  }
  ASSERT_GE(skins.size(), 10u);
  std::map<std::string, std::vector<uint8_t>> looks;
  for (const std::string& name : skins) {
    SCOPED_TRACE(name);
    std::unique_ptr<EV_ObjectData> data(m_engine->LoadFromFile((kActors + name + ".kos").c_str()));
    auto* head = dynamic_cast<EV_SkelSkin*>(data.get());
    ASSERT_NE(head, nullptr) << AllLines();
    const std::vector<std::string> textures = TextureNames(*head->m_pMaterialLibrary);
    ASSERT_EQ(textures.size(), 1u);
    EvImage image;
    ASSERT_TRUE(image.LoadFromFile((kTextures + textures[0]).c_str())) << textures[0];
    const int w = image.m_nWidth, h = image.m_nHeight;
    ASSERT_GE(w, 16);
    ASSERT_GE(h, 16);
    const uint8_t* px = image.GetPixels();
    auto at = [&](int x, int y) { return px + (size_t(y) * w + x) * 4; };
    auto luma = [&](int x, int y) { return (at(x, y)[0] * 3 + at(x, y)[1] * 6 + at(x, y)[2]) / 10; };
    auto white = [&](int x, int y) {
      const uint8_t* p = at(x, y);
      return std::min({p[0], p[1], p[2]}) >= 230 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 25;
    };
    auto red = [&](int x, int y) { return at(x, y)[0] - at(x, y)[1] >= 60 && at(x, y)[0] - at(x, y)[2] >= 50; };
    std::vector<int> lumas;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) lumas.push_back(luma(x, y));
    std::nth_element(lumas.begin(), lumas.begin() + lumas.size() / 2, lumas.end());
    const int skin = lumas[lumas.size() / 2];
    // Each eye in its half of the upper part: whites beside a dark pupil,
    // a brow darker than the skin above them.
    int lowestEye = 0;
    for (int half = 0; half < 2; ++half) {
      SCOPED_TRACE(half ? "right eye" : "left eye");
      const int x0 = half * w / 2, x1 = x0 + w / 2;
      int top = h, bottom = -1, pupils = 0;
      for (int y = 0; y < h * 2 / 3; ++y)
        for (int x = x0; x < x1; ++x) {
          if (white(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
          bool nearWhite = false;
          for (int d = -2; d <= 2; ++d)
            nearWhite = nearWhite || (x + d >= x0 && x + d < x1 && white(x + d, y));
          if (luma(x, y) < 80 && nearWhite) ++pupils;
        }
      ASSERT_LT(top, h) << "no white of an eye";
      EXPECT_GE(pupils, 1) << "an eye without its pupil";
      lowestEye = std::max(lowestEye, bottom);
      int brow = 0;
      for (int y = std::max(0, top - 5); y < top; ++y)
        for (int x = x0; x < x1; ++x) brow += luma(x, y) < skin * 7 / 10;
      EXPECT_GE(brow, 4) << "no brow above the eye";
    }
    // A mouth: a red stroke of at least four pixels across the middle,
    // below the eyes.
    int mouth = 0;
    for (int y = lowestEye + 3; y < h; ++y) {
      int run = 0;
      for (int x = w / 4; x < w * 3 / 4; ++x) {
        run = red(x, y) ? run + 1 : 0;
        mouth = std::max(mouth, run);
      }
    }
    EXPECT_GE(mouth, 4) << "no mouth";
    looks[textures[0]].assign(px, px + size_t(w) * h * 4);
  }
  // The five faces of the table (the heroine's heads share the hero's
  // pictures) differ from one another.
  EXPECT_GE(looks.size(), 5u);
  for (auto a = looks.begin(); a != looks.end(); ++a)
    for (auto b = std::next(a); b != looks.end(); ++b) EXPECT_NE(a->second, b->second) << a->first << " " << b->first;
}

TEST_F(ActorBuildTest, EverySkinTheHerosSlotListsNameIsBuiltAndBindsToIt) {
  EV_Actor* hero = LoadSample("hero");
  ASSERT_NE(hero, nullptr);
  int named = 0;
  for (const std::vector<std::string>& list : hero->m_slotSkins)
    for (const std::string& file : list) {
      if (file == "|") continue;
      ++named;
      SCOPED_TRACE(file);
      std::unique_ptr<EV_ObjectData> data(m_engine->LoadFromFile((kActors + file).c_str()));
      auto* skin = dynamic_cast<EV_SkelSkin*>(data.get());
      ASSERT_NE(skin, nullptr) << AllLines();
      EXPECT_GT(skin->GetVertexCount(), 0);
      m_lines.clear();
      EXPECT_TRUE(skin->LinkActor(hero));
      EXPECT_EQ(CountLines("can't find bone"), 0) << AllLines();
    }
  EXPECT_EQ(named, 3);
}

TEST(ActorBuildPictures, EveryTextureOfEverySampleSkinIsBuilt) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  int skins = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kActors)) {
    const std::string bytes = evtest::ReadFileBytes(entry.path().c_str());
    ev_base::EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
    std::unique_ptr<ev_base::EvObject> object(in.ReadObject(nullptr));
    std::vector<EV_ObjectData*> found;
    if (auto* actor = dynamic_cast<EV_Actor*>(object.get())) found = actor->m_skins;
    if (auto* skin = dynamic_cast<EV_Skin*>(object.get())) found.push_back(skin);
    for (EV_ObjectData* d : found) {
      ++skins;
      for (const std::string& name : TextureNames(*static_cast<EV_Skin*>(d)->m_pMaterialLibrary))
        EXPECT_TRUE(std::filesystem::exists(kTextures + name)) << entry.path() << ": " << name;
    }
  }
  // A stand-alone material library is the materials of its description's
  // skin block.
  for (const auto& entry : std::filesystem::directory_iterator(kMaterials)) {
    const std::string bytes = evtest::ReadFileBytes(entry.path().c_str());
    ev_base::EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
    std::unique_ptr<ev_base::EvObject> object(in.ReadObject(nullptr));
    auto* library = dynamic_cast<EV_MaterialLib*>(object.get());
    ASSERT_NE(library, nullptr) << entry.path();
    ++skins;
    const std::vector<std::string> names = TextureNames(*library);
    EXPECT_FALSE(names.empty()) << entry.path();
    for (const std::string& name : names)
      EXPECT_TRUE(std::filesystem::exists(kTextures + name)) << entry.path() << ": " << name;
  }
  // One skin for every "skin" statement of the descriptions (embedded
  // blocks, stand-alone skin files and material libraries alike): none was
  // left out.
  int described = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(EV_CLIENT_DIR) + "/actor_src")) {
    std::istringstream lines(evtest::ReadFileBytes(entry.path().c_str()));
    std::string line, word;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      if (words >> word && word == "skin") ++described;
    }
  }
  EXPECT_GE(described, 14);
  EXPECT_EQ(skins, described);
  evBaseExit();
}

// ---- bad input ------------------------------------------------------------------

// A small actor with bones "root" (0) and "arm" (1) and a skin block.
std::string ActorWithSkin(const std::string& skin) {
  return "version 101\nframes 1\nbone root NULL static\nbone arm root\n  key 0 move 0 0 10 turn 0\n"
         "pose p 0 0\nbox 0 0 1 1 1 0 0 0\n" +
         skin;
}

const char* kGoodSkin =
    "skin skel s\n"
    "  material standard m\n    texture base ok.tga\n"
    "  section m\n"
    "  vertex 0 0 10 0 0\n    weight arm 0.75\n    weight 0 0.25\n"
    "  vertex 1 0 10 1 0\n    weight arm 1\n"
    "  vertex 0 1 10 0 1\n    weight arm 1\n"
    "  tri 0 1 2\n"
    "end\n";

class ActorBuildToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.Enter("/tmp/ev_actor_build_XXXXXX");
    evtest::WriteFileBytes("ok.tga", "not read by the tool");
  }
  void TearDown() override { m_scratch.Leave(); }

  // Runs the tool on the description; its exit status, stderr in m_errors.
  int Run(const std::string& description, const char* output = "out.koa") {
    evtest::WriteFileBytes("in.txt", description);
    const std::string command = std::string(ACTOR_BUILD) + " actor in.txt " + output + " . 2>errors.txt >/dev/null";
    const int status = std::system(command.c_str());
    m_errors = evtest::ReadFileBytes("errors.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string m_errors;
  evtest::ScratchDir m_scratch;
};

TEST_F(ActorBuildToolTest, AGoodSkinBuildsAndReadsBackWithItsCountsAndWeights) {
  ASSERT_EQ(Run(ActorWithSkin(kGoodSkin)), 0) << m_errors;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  const std::string bytes = evtest::ReadFileBytes("out.koa");
  std::unique_ptr<EV_Actor> actor(EvActorReadBytes(bytes.data(), static_cast<int>(bytes.size())));
  ASSERT_TRUE(actor);
  ASSERT_EQ(actor->m_skins.size(), 1u);
  auto* skin = dynamic_cast<EV_SkelSkin*>(actor->m_skins[0]);
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->m_vertices.size(), 3u);
  ASSERT_EQ(skin->m_vertices[0].m_influences.size(), 2u);
  EXPECT_EQ(skin->m_vertices[0].m_influences[0].m_bone, 1);
  EXPECT_EQ(skin->m_vertices[0].m_influences[0].m_weight, 0.75f);
  EXPECT_EQ(skin->m_vertices[0].m_influences[1].m_bone, 0);
  // In the arm's space (moved 10 up) the vertex lies at its origin; the
  // static root leaves it where it is.
  EXPECT_TRUE(Near(skin->m_vertices[0].m_influences[0].m_position, 0, 0, 0));
  EXPECT_TRUE(Near(skin->m_vertices[0].m_influences[1].m_position, 0, 0, 10));
  EXPECT_EQ(skin->m_sections[0].m_textureName, "ok.tga");
  evBaseExit();
}

// A key's roll turns the bone about Y (the figure's front-to-back axis)
// before its turn about Z and its move; frames between keys roll by the
// share of the way, and a key without a roll rolls none.
TEST_F(ActorBuildToolTest, AKeysRollTurnsTheBoneAboutItsFrontToBackAxisFirst) {
  ASSERT_EQ(Run("version 101\nframes 3\nbone root NULL static\nbone arm root\n"
                "  key 0 move 0 0 10 turn 0\n  key 2 move 5 0 1 turn 90 roll -90\n"
                "pose p 0 2\nbox 0 2 1 1 1 0 0 0\n"),
            0)
      << m_errors;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  const std::string bytes = evtest::ReadFileBytes("out.koa");
  std::unique_ptr<EV_Actor> actor(EvActorReadBytes(bytes.data(), static_cast<int>(bytes.size())));
  ASSERT_TRUE(actor);
  ASSERT_EQ(actor->m_bones.size(), 2u);
  const std::vector<EvMatrix43>& frames = actor->m_bones[1].m_frames;
  ASSERT_EQ(frames.size(), 3u);
  auto apply = [](const EvMatrix43& m, float x, float y, float z) {
    return EvVector3(x * m.row[0].x + y * m.row[1].x + z * m.row[2].x + m.row[3].x,
                     x * m.row[0].y + y * m.row[1].y + z * m.row[2].y + m.row[3].y,
                     x * m.row[0].z + y * m.row[1].z + z * m.row[2].z + m.row[3].z);
  };
  // Unrolled at the first key: the bone's up stays up.
  EXPECT_TRUE(Near(apply(frames[0], 0, 0, 1), 0, 0, 11));
  // Rolled a quarter turn, up lies along -X; then the turn about Z takes
  // -X to -Y, and the move follows.
  EXPECT_TRUE(Near(apply(frames[2], 0, 0, 1), 5, -1, 1));
  EXPECT_TRUE(Near(apply(frames[2], 1, 0, 0), 5, 0, 2));
  // Half way, half the roll and half the turn.
  const float h = std::sqrt(0.5f);
  const EvVector3 tip = apply(frames[1], 0, 0, 1), foot = apply(frames[1], 0, 0, 0);
  const EvVector3 up(tip.x - foot.x, tip.y - foot.y, tip.z - foot.z);
  EXPECT_TRUE(Near(up, -h * h, -h * h, h)) << up.x << "," << up.y << "," << up.z;
  evBaseExit();
}

TEST_F(ActorBuildToolTest, BadSkinInputFailsWithItsLineAndWritesNothing) {
  const struct {
    const char* what;
    std::string description;
    const char* error;
  } cases[] = {
      {"weights short of one",
       ActorWithSkin("skin skel s\n material standard m\n  texture base ok.tga\n section m\n"
                     " vertex 0 0 0 0 0\n  weight 0 0.4\n  weight 1 0.4\n tri 0 0 0\nend\n"),
       "in.txt:12: the weights of vertex 0 sum to 0.8, not 1"},
      {"a bone index past the skeleton",
       ActorWithSkin("skin skel s\n material standard m\n  texture base ok.tga\n section m\n"
                     " vertex 0 0 0 0 0\n  weight 7 1\n tri 0 0 0\nend\n"),
       "in.txt:13: bone 7 is past the skeleton of 2 bones"},
      {"an unknown bone name",
       ActorWithSkin("skin skel s\n material standard m\n  texture base ok.tga\n section m\n"
                     " cuboid 0 0 0 1 1 1 leg\nend\n"),
       "no bone named leg"},
      {"a missing texture",
       ActorWithSkin("skin skel s\n material blend m\n  textures ok.tga nowhere.tga\n section m\n"
                     " cuboid 0 0 0 1 1 1 arm\nend\n"),
       "in.txt:9: material m: texture nowhere.tga is not in ."},
      {"a section without its material",
       ActorWithSkin("skin skel s\n material standard m\n  texture base ok.tga\n section n\n"
                     " cuboid 0 0 0 1 1 1 arm\nend\n"),
       "section names material n, which the skin lacks"},
      {"a triangle past the vertices",
       ActorWithSkin("skin va s\n material standard m\n  texture base ok.tga\n section m\n"
                     " vertex 0 0 0 0 0\n tri 0 0 1\nend\n"),
       "in.txt:13: triangle vertex 1 is past the 1 vertices"},
      {"a vertex without weight",
       ActorWithSkin("skin skel s\n material standard m\n  texture base ok.tga\n section m\n"
                     " vertex 0 0 0 0 0\n tri 0 0 0\nend\n"),
       "vertex 0 has no weight"},
      {"a field that is no number",
       ActorWithSkin("skin skel s\n material standard m\n  texture base ok.tga\n section m\n"
                     " vertex 0 zero 0 0 0\nend\n"),
       "in.txt:12: 'zero' is not a number"},
      {"a frame out of reach of the packing",
       ActorWithSkin("skin va s\n material standard m\n  texture base ok.tga\n section m\n"
                     " vertex 0 0 300 0 0\n tri 0 0 0\n frame 1 1.2 0 0 0\nend\n"),
       "in.txt:14: frame 0 moves a vertex past 327.67 units"},
      {"grid points that fill no row",
       ActorWithSkin("skin spec s\n grid 3 0\n point 0 0 0\n point 1 0 0\nend\n"), "2 points do not fill rows of 3"},
      {"a block without end", ActorWithSkin("skin skel s\n material standard m\n"), "in.txt:8: skin s has no 'end'"},
      {"an unknown skin kind", ActorWithSkin("skin mesh s\nend\n"), "skin kind must be skel, va or spec"},
      {"two materials of one name",
       ActorWithSkin("skin va s\n material standard m\n material blend m\nend\n"),
       "the skin already has a material named m"},
      {"a stand-alone skin without skeleton", "skin skel hair\nmaterial standard m\n texture base ok.tga\n"
                                              "section m\ncuboid 0 0 0 1 1 1 0\n",
       "in.txt:5: the skin names bones but has no skeleton"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("out.koa");
    EXPECT_EQ(Run(c.description), 1);
    EXPECT_NE(m_errors.find(c.error), std::string::npos) << m_errors;
    EXPECT_FALSE(std::filesystem::exists("out.koa"));
  }
}

TEST_F(ActorBuildToolTest, AStandAloneSkinTakesItsBonesFromTheSkeletonItNames) {
  evtest::WriteFileBytes("body.txt", ActorWithSkin(""));
  ASSERT_EQ(Run("skin skel look\nskeleton body.txt\nmaterial standard m\n texture base ok.tga\n"
                "section m\ncuboid 0 0 11 1 1 1 arm\nend\n",
                "look.kos"),
            0)
      << m_errors;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  const std::string bytes = evtest::ReadFileBytes("look.kos");
  ev_base::EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
  std::unique_ptr<ev_base::EvObject> object(in.ReadObject(nullptr));
  auto* skin = dynamic_cast<EV_SkelSkin*>(object.get());
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->m_vertices.size(), 24u);
  // The +x face's first corner, (1, -1, 12), one unit above the arm at (0, 0, 10) + 1.
  EXPECT_TRUE(Near(skin->m_vertices[0].m_influences[0].m_position, 1, -1, 2));
  EXPECT_EQ(skin->m_skinName, "look");
  evBaseExit();
}

}  // namespace
