// The presentation cache: the model rows marked for caching (not those of id
// 0 or with nothing listed), the nine common effects, each load counted on
// the actor pool; a second Build loads nothing; Shutdown gives every
// reference back once and empties the list, so a second Shutdown releases
// nothing twice; [Debug] "EscapeCache" skips the preload.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "actor/ev_object_data.h"
#include "game_client.h"
#include "game_client/present/present_scene_test_support.h"
#include "game_client/present/present_test_support.h"
#include "present/present_cache.h"

namespace presenttest {
namespace {

// A model table whose rows the test adds; it is the table the cache reads
// while it lives.
class CTestModelTable : public CGameResTableModel {
 public:
  SModel& Add(int16_t id, bool cache, const std::string& act) {
    SModel*& slot = m_idIndex[id];
    if (!slot) slot = new SModel();
    slot->id = id;
    slot->bCache = cache;
    slot->act = act;
    return *slot;
  }
};

class PresentCacheTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    previousModels = g_pResModelTable;
    for (const char* effect : CPresentCache::kEffects) PutEffectActor("m/", effect);
    PutEffectActor("m/", "cached_body");
    PutEffectActor("m/", "dead_body");
    PutEffectActor("m/", "uncached_body");
    models.reset(new CTestModelTable());
    models->Add(0, true, "uncached_body");  // id 0: never cached
    models->Add(5, true, "cached_body").deadModel = "dead_body";
    models->Add(6, true, "");                // nothing listed
    models->Add(7, false, "uncached_body");  // not marked
    models->Add(8, true, "missing_body");    // no such file: skipped
  }
  void TearDown() override {
    models.reset();
    g_pResModelTable = previousModels;
    PresentTest::TearDown();
  }

  // The pool references of a loaded object, -1 when it is not loaded.
  static int Refs(const char* key) {
    EV_ObjectData* data = EvEngineActor_Get()->FindLoaded(key);
    return data ? data->m_refCount : -1;
  }

  std::unique_ptr<CTestModelTable> models;
  CGameResTableModel* previousModels = nullptr;
};

TEST_F(PresentCacheTest, BuildLoadsTheMarkedRowsAndTheEffectsOnceAndShutdownGivesThemBackOnce) {
  CPresentCache cache;
  const int before = Refs("eff_levelup.koa");
  ASSERT_EQ(cache.Build(), 1);
  // body and dead model of row 5, then the nine effects, in load order.
  ASSERT_EQ(cache.GetObjects().size(), 11u) << All();
  EXPECT_EQ(cache.GetObjects().front()->m_key, "cached_body.koa");
  EXPECT_EQ(cache.GetObjects().back()->m_key, "eff_levelup.koa");
  EXPECT_EQ(Refs("uncached_body.koa"), -1) << "rows of id 0 and rows not marked are not cached";
  EXPECT_EQ(Refs("eff_levelup.koa"), std::max(before, 0) + 1);
  EXPECT_NE(All().find("res cache cost: "), std::string::npos);
  // A second Build loads nothing more.
  ASSERT_EQ(cache.Build(), 1);
  EXPECT_EQ(cache.GetObjects().size(), 11u);
  EXPECT_EQ(Refs("cached_body.koa"), 1);
  // Shutdown gives each reference back and keeps nothing; a second one has
  // nothing left to give.
  const int withOther = Refs("eff_levelup.koa");
  cache.Add(CPresentCache::OBJECT_ACTOR, "eff_levelup");
  ASSERT_EQ(Refs("eff_levelup.koa"), withOther + 1);
  EXPECT_EQ(cache.Shutdown(0), 1);
  EXPECT_TRUE(cache.GetObjects().empty());
  EXPECT_EQ(std::max(Refs("eff_levelup.koa"), 0), withOther - 1);
  lines.clear();
  EXPECT_EQ(cache.Shutdown(0), 1);
  EXPECT_EQ(All().find("unload object"), std::string::npos) << All();
}

TEST_F(PresentCacheTest, ModelRowsThatNameTheirFilesWithTheExtensionLoadThoseFiles) {
  // The sample model table names its actors as the files are named.
  const struct {
    const char* act;
    const char* deadModel;
  } kCases[] = {
      {"cached_body.koa", "dead_body.koa"},
      {"cached_body.KOA", "dead_body.eva"},
      {"cached_body", "dead_body"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.act);
    models->Add(5, true, c.act).deadModel = c.deadModel;
    lines.clear();
    CPresentCache cache;
    ASSERT_EQ(cache.Build(), 1);
    ASSERT_EQ(cache.GetObjects().size(), 11u) << All();
    EXPECT_EQ(cache.GetObjects().front()->m_key, "cached_body.koa");
    EXPECT_EQ((*std::next(cache.GetObjects().begin()))->m_key, "dead_body.koa");
    EXPECT_EQ(Refs("cached_body.koa"), 1);
    // Only the missing row's file is looked for in vain.
    EXPECT_EQ(All().find("Can't find file [cached_body"), std::string::npos) << All();
    EXPECT_EQ(All().find("Can't find file [dead_body"), std::string::npos) << All();
    EXPECT_NE(All().find("Can't find file [missing_body.koa]"), std::string::npos) << All();
    cache.Shutdown(0);
  }
}

TEST_F(PresentCacheTest, EscapeCacheSkipsThePreloadAndShutdownThenReleasesNothing) {
  ev_base::EvIni& settings = client->GetSettings();
  ASSERT_TRUE(settings.SetBool("Debug", "EscapeCache", true, true));
  CPresentCache cache;
  EXPECT_EQ(cache.Init(0), 1);
  EXPECT_TRUE(cache.GetObjects().empty());
  EXPECT_EQ(std::max(Refs("cached_body.koa"), 0), 0);
  EXPECT_EQ(cache.Shutdown(0), 1);
  ASSERT_TRUE(settings.SetBool("Debug", "EscapeCache", false, true));
  EXPECT_EQ(cache.Init(0), 1);
  EXPECT_EQ(cache.GetObjects().size(), 11u);
  cache.Shutdown(0);
}

}  // namespace
}  // namespace presenttest
