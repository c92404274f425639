// What the present-system benchmarks share: an actor engine searching a
// scratch folder, where the creature body "body.koa" is written at start by
// the engine's own actor writer, and a crowd of present creatures made the
// way the present system makes them (game creature, model row, Init on a
// present scene that was never opened), standing on a grid, each turned its
// own way. The body is a 17 x 17 sheet skinned to an animated bone, standing
// upright in its box (x and y +- 20, z 0 to 60), with one opaque material;
// poses "wait" and "walk". The caller starts the engine base first.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_ini.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"

namespace present_bench {

constexpr int kCreatures = 500;
constexpr int kColumns = 25;       // 25 x 20 places
constexpr float kSpacing = 60.0f;  // between neighbours, in world units
constexpr int kGrid = 17;          // sheet vertices a side
constexpr int kFrames = 30;

inline SBone Bone(const char* name, const char* parent, int frames) {
  SBone bone;
  bone.m_name = name;
  bone.m_parentName = parent;
  if (frames > 0) {
    bone.m_animated = SBone::ANIMATED;
    // A slow sway along x, so the skin is posed anew every frame.
    for (int f = 0; f < frames; ++f) {
      EvMatrix43 m;
      m.row[0].Set(1, 0, 0);
      m.row[1].Set(0, 1, 0);
      m.row[2].Set(0, 0, 1);
      m.row[3].Set(0.2f * static_cast<float>(f), 0, 0);
      bone.m_frames.push_back(m);
    }
  }
  return bone;
}

// The sheet: 40 wide and 60 high in the y = 0 plane, carried by bone 1.
inline EV_SkelSkin* Sheet() {
  EV_SkelSkin* s = new EV_SkelSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = "sheet";
  for (int z = 0; z < kGrid; ++z)
    for (int x = 0; x < kGrid; ++x) {
      SkelVertex v;
      v.m_normal.Set(0, -1, 0);
      v.m_u = static_cast<float>(x) / (kGrid - 1);
      v.m_v = static_cast<float>(z) / (kGrid - 1);
      BoneInfluence b;
      b.m_bone = 1;
      b.m_weight = 1;
      b.m_position.Set(40.0f * x / (kGrid - 1) - 20.0f, 0.0f, 60.0f * z / (kGrid - 1));
      b.m_normal.Set(0, -1, 0);
      v.m_influences.push_back(b);
      s->m_vertices.push_back(v);
    }
  SkinSection section;
  section.m_materialName = "m";
  for (int z = 0; z + 1 < kGrid; ++z)
    for (int x = 0; x + 1 < kGrid; ++x) {
      const uint16_t a = static_cast<uint16_t>(z * kGrid + x), b = static_cast<uint16_t>(a + 1),
                     c = static_cast<uint16_t>(a + kGrid), d = static_cast<uint16_t>(c + 1);
      section.m_indices.insert(section.m_indices.end(), {a, b, d, a, d, c});
    }
  s->m_sections.push_back(section);
  s->m_pMaterialLibrary = new EV_MaterialLib();
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = "m";
  m->m_bTwoSided = true;
  s->m_pMaterialLibrary->Add(m);
  return s;
}

// Writes "<folder>body.koa" with the actor engine's writer.
inline bool WriteBody(const std::string& folder) {
  EV_Actor def;
  def.m_frameCount = kFrames;
  def.m_bones = {Bone("root", "NULL", 0), Bone("body", "root", kFrames)};
  for (int f = 0; f < kFrames; ++f) def.m_frameBoxes.push_back({EvVector3(20, 20, 30), EvVector3(0, 0, 30)});
  SPose wait, walk;
  wait.m_name = "wait";
  wait.m_first = 0;
  wait.m_last = kFrames / 2 - 1;
  walk.m_name = "walk";
  walk.m_first = kFrames / 2;
  walk.m_last = kFrames - 1;
  def.m_poses.Set("wait", wait);
  def.m_poses.Set("walk", walk);
  def.m_skins.push_back(Sheet());
  def.Build();
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64 * 1024);
  ar.WriteClass(def.GetClassType());
  if (!def.Write(ar, EV_Actor::VERSION_101)) return false;
  FILE* f = std::fopen((folder + "body.koa").c_str(), "wb");
  if (!f) return false;
  const size_t size = static_cast<size_t>(ar.GetSize());
  const bool ok = std::fwrite(ar.GetBuffer(), 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

struct Crowd {
  EvEngineActor* engine = nullptr;
  std::string folder;  // the scratch folder, with its trailing "/"
  SModel row;
  CPresent present;
  CPresentScene scene;
  std::vector<CGameCreature*> gameCres;
  std::vector<CPresentCreature*> creatures;
  int count = kCreatures;  // how many Build makes, in rows of kColumns

  // The engine, the body file and the creatures; false when any of it fails.
  bool Build() {
    char dir[] = "/tmp/present_bench_XXXXXX";
    if (!mkdtemp(dir)) return false;
    folder = std::string(dir) + "/";
    if (!WriteBody(folder)) return false;
    engine = new EvEngineActor();
    ev_base::EvIni ini;
    if (!engine->Init(ini)) return false;
    engine->AddSearchPath(folder.c_str(), EV_DATA_ACTOR);
    row.id = 1;
    row.visible = 1.0f;
    row.act = "body";
    for (int i = 0; i < count; ++i) {
      CGameCreature* gameCre = new CGameCreature();
      gameCre->SetObjectId(1000 + i);
      gameCre->m_pModel = &row;
      gameCre->m_position.Set(kSpacing * static_cast<float>(i % kColumns), kSpacing * static_cast<float>(i / kColumns),
                              0.0f);
      const float turn = 0.37f * static_cast<float>(i);
      gameCre->m_direction.Set(std::cos(turn), std::sin(turn), 0.0f);
      gameCre->m_scale = 1.0f;
      gameCres.push_back(gameCre);
      CPresentCreature* creature = new CPresentCreature();
      if (!creature->Init(&present, &scene, gameCre)) {
        delete creature;
        return false;
      }
      creature->m_fAlpha = creature->m_fAlphaTarget = 1.0f;
      creatures.push_back(creature);
      present.m_mapPresentCre[static_cast<uint32_t>(gameCre->GetObjectId())] = creature;
    }
    // One tick places every body at its creature and starts its pose.
    for (CPresentCreature* creature : creatures) {
      creature->Tick(0);
      creature->GetActor()->UpdateMatrices();
    }
    return true;
  }

  void Drop() {
    present.m_mapPresentCre.clear();
    for (CPresentCreature* creature : creatures) {
      creature->Shutdown(0);
      delete creature;
    }
    creatures.clear();
    for (CGameCreature* gameCre : gameCres) delete gameCre;
    gameCres.clear();
    if (engine) {
      engine->Shutdown();
      delete engine;
      engine = nullptr;
    }
    if (!folder.empty()) {
      unlink((folder + "body.koa").c_str());
      rmdir(folder.c_str());
    }
  }
};

}  // namespace present_bench
