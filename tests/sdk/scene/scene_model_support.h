// For the scene tests that place models with real actor instances: the actor
// engine searching "m/" in the scratch directory, a graph scene of one block
// map holding an empty built block, the objects a test placed (taken out of
// the block's cells and freed after the test), and still skins to write into
// actor files.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/data/ev_ini.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_scene_graph.h"
#include "scene_test_support.h"

namespace scenetest {

// The scene type is a parameter so that a test can open a graph scene's
// protected parts through a subclass of its own.
template <class Scene = TslSceneGraph>
class ModelSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_actors = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_actors->Init(ini));
    ::mkdir("m", 0755);
    m_actors->AddSearchPath("m/", EV_DATA_ACTOR);
    m_scene = new Scene();
    m_scene->Init(nullptr);
    ASSERT_TRUE(m_scene->AllocBlockMaps(1, 1, 0, 0));
    TslBlockMap* map = m_scene->GetBlockMapRaw(0, 0);
    map->m_id = 1;
    m_block = static_cast<TslBlockGraph*>(m_scene->CreateBlock(map));
    map->m_pBlock = m_block;
    m_block->CreateNew(false, 0, 0);
    m_block->Build(false, true);
  }
  void TearDown() override {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) m_block->Cell(x, y).objects.clear();
    for (TslObject* o : m_objects) delete o;
    m_scene->Close();
    delete m_scene;
    m_actors->Shutdown();
    delete m_actors;
    SceneTest::TearDown();
  }

  EvEngineActor* m_actors = nullptr;
  Scene* m_scene = nullptr;
  TslBlockGraph* m_block = nullptr;
  std::vector<TslObject*> m_objects;
};

// An embedded still skin without vertices, of one section drawn with
// material "m"; a white material has ambient and diffuse 1 and no emissive,
// any other keeps the material's own colours.
inline EV_VaSkin* StillSkin(const char* name, const std::vector<uint16_t>& section, bool white) {
  EV_VaSkin* s = new EV_VaSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = name;
  s->m_sections.push_back({"m", "", section});
  s->m_pMaterialLibrary = new EV_MaterialLib();
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = "m";
  if (white) {
    MaterialColours& c = m->m_defaultKey.colours;
    for (int k = 0; k < 4; ++k) c.ambient[k] = c.diffuse[k] = 1.0f;
    c.emissive[0] = c.emissive[1] = c.emissive[2] = 0.0f;
  }
  s->m_pMaterialLibrary->Add(m);
  return s;
}

}  // namespace scenetest
