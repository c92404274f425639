#include <gtest/gtest.h>
#include <sys/stat.h>

#include "actor_test_support.h"
#include "pack/ev_pack_manager.h"

using namespace actortest;

namespace {

class ActorPoolTest : public ActorEngineTest {
 protected:
  // A small actor file at dir/name.
  void PutActor(const std::string& dir, const std::string& name, int frames = 3) {
    ::mkdir(dir.c_str(), 0755);
    EV_Actor actor;
    FillSimpleActor(actor, frames);
    WriteBytes(dir + "/" + name, ActorFileBytes(actor));
  }
  int DiskReads() const { return CountLines("from disk"); }
};

TEST_F(ActorPoolTest, ANameIsLookedUpUnderEachPrefixThenUnderTheFallBackExtension) {
  m_engine->AddSearchPath("a\\", EV_DATA_ACTOR);
  m_engine->AddSearchPath("b\\", EV_DATA_ACTOR);
  PutActor("b", "npc_luzi.eva");
  EV_ActorInstance* inst = CreateActor("npc_luzi");
  ASSERT_NE(inst, nullptr);
  // The failure line for the first extension, then the find under b\.
  const std::vector<std::string> expected = {
      "EvEngineActor::Load: Load Failed, Can't find file [npc_luzi.koa].\n",
      "pool: load npc_luzi.eva ok, ref = 1\n"};
  std::vector<std::string> pool;
  for (const std::string& line : m_lines)
    if (line.find("Load Failed") != std::string::npos || line.find("pool:") != std::string::npos)
      pool.push_back(line);
  EXPECT_EQ(pool, expected);
  EXPECT_EQ(CountLines("b\\npc_luzi.eva from disk"), 1) << AllLines();
  EXPECT_EQ(inst->GetData()->m_path, "b\\npc_luzi.eva");
  EXPECT_EQ(inst->GetData()->m_key, "npc_luzi.eva");
  EXPECT_EQ(inst->GetData()->m_kind, EV_OBJKIND_POOLED);
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorPoolTest, NoPrefixFindsNothingAndNothingIsPooled) {
  EXPECT_EQ(CreateActor("ghost"), nullptr);
  EXPECT_EQ(CountLines("Can't find file [ghost.koa]"), 1);
  EXPECT_EQ(CountLines("Can't find file [ghost.eva]"), 1);
  EXPECT_EQ(m_engine->GetPoolSize(), 0u);
  EXPECT_EQ(m_engine->LoadObject("ghost", 0), nullptr);
}

TEST_F(ActorPoolTest, ADamagedFileFailsWithItsLineAndTheNextPrefixIsTried) {
  m_engine->AddSearchPath("bad/", EV_DATA_ACTOR);
  m_engine->AddSearchPath("good/", EV_DATA_ACTOR);
  PutActor("good", "hero.koa");
  ::mkdir("bad", 0755);
  Bytes damaged = ReadBytes("good/hero.koa");
  damaged.resize(damaged.size() / 2);
  WriteBytes("bad/hero.koa", damaged);
  EV_ActorInstance* inst = CreateActor("hero");
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->GetData()->m_path, "good/hero.koa");
  EXPECT_EQ(CountLines("ends early"), 1) << AllLines();
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorPoolTest, TwoCreationsReadOnceAndTheCachedObjectRevivesWithoutReading) {
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  PutActor("m", "hero.koa");
  EV_ActorInstance* a = CreateActor("hero");
  EV_ActorInstance* b = CreateActor("hero");
  ASSERT_TRUE(a && b);
  EV_ObjectData* data = a->GetData();
  EXPECT_EQ(b->GetData(), data);
  EXPECT_EQ(data->m_refCount, 2);
  EXPECT_EQ(DiskReads(), 1);
  EXPECT_EQ(data->m_instances.size(), 2u);
  m_engine->DestroyInstance(a);
  m_engine->DestroyInstance(b);
  EXPECT_EQ(data->m_refCount, 0);
  EXPECT_EQ(data->m_instances.size(), 0u);
  ASSERT_EQ(m_engine->GetReleaseCache().size(), 1u);
  EXPECT_EQ(m_engine->GetReleaseCache().front(), data);
  EV_ActorInstance* c = CreateActor("hero");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetData(), data);
  EXPECT_EQ(data->m_refCount, 1);
  EXPECT_EQ(DiskReads(), 1);
  EXPECT_TRUE(m_engine->GetReleaseCache().empty());
  m_engine->DestroyInstance(c);
}

TEST_F(ActorPoolTest, TheTwentyFirstReleaseDeletesTheOldestCachedObject) {
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  const int kCount = EvEngineActor::CACHE_LIMIT + 1;
  std::vector<EV_ObjectData*> loaded;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "a" + std::to_string(i);
    PutActor("m", name + ".koa");
    loaded.push_back(m_engine->LoadObject(name.c_str(), EV_DATA_ACTOR));
    ASSERT_NE(loaded.back(), nullptr);
  }
  for (int i = 0; i < kCount - 1; ++i) m_engine->Unload(loaded[i]);
  EXPECT_EQ(m_engine->GetReleaseCache().size(), 20u);
  EXPECT_EQ(CountLines("delete obj"), 0);
  m_engine->Unload(loaded[kCount - 1]);
  EXPECT_EQ(CountLines("delete obj [a0.koa] ref = 0\n"), 1) << AllLines();
  EXPECT_EQ(CountLines("delete obj"), 1);
  EXPECT_EQ(m_engine->GetReleaseCache().size(), 20u);
  EXPECT_EQ(m_engine->GetReleaseCache().front(), loaded[1]);
  EXPECT_EQ(m_engine->GetReleaseCache().back(), loaded[kCount - 1]);
  EXPECT_EQ(m_engine->FindLoaded("a0.koa"), nullptr);
  EXPECT_EQ(m_engine->GetPoolSize(), 20u);
  // Shutting down flushes the cache oldest first.
  m_lines.clear();
  m_engine->Shutdown();
  EXPECT_EQ(CountLines("delete obj"), 20);
  EXPECT_EQ(m_lines.front(), "delete obj [a1.koa] ref = 0\n");
  EXPECT_EQ(CountLines("char pool size = 0:"), 1);
  delete m_engine;
  m_engine = nullptr;
}

TEST_F(ActorPoolTest, NamesThatDifferOnlyInCaseAreTwoEntries) {
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  PutActor("m", "Hero.koa");
  PutActor("m", "hero.koa");
  EV_ObjectData* upper = m_engine->LoadObject("Hero", EV_DATA_ACTOR);
  EV_ObjectData* lower = m_engine->LoadObject("hero", EV_DATA_ACTOR);
  ASSERT_TRUE(upper && lower);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(m_engine->GetPoolSize(), 2u);
  m_engine->Unload(upper);
  m_engine->Unload(lower);
}

TEST_F(ActorPoolTest, UnloadIgnoresNullEmbeddedAndExtraUnloadsWithALine) {
  m_engine->Unload(nullptr);
  EV_Actor embedded;
  embedded.m_kind = EV_OBJKIND_EMBEDDED;
  m_engine->Unload(&embedded);
  EXPECT_TRUE(m_lines.empty());
  EV_Actor created;  // kind 1
  m_engine->Unload(&created);
  EXPECT_EQ(CountLines("unload object type error [1]"), 1);

  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  PutActor("m", "hero.koa");
  EV_ObjectData* data = m_engine->LoadObject("hero", EV_DATA_ACTOR);
  ASSERT_NE(data, nullptr);
  m_engine->Unload(data);
  m_engine->Unload(data);
  EXPECT_EQ(data->m_refCount, 0);
  EXPECT_EQ(m_engine->GetReleaseCache().size(), 1u);
  EXPECT_EQ(CountLines("no reference left"), 1);
}

// A pooled object whose key the pool does not hold is named by its path.
TEST_F(ActorPoolTest, UnloadingAPooledObjectThePoolLacksSaysSoByItsPath) {
  EV_Actor stray;
  stray.m_kind = EV_OBJKIND_POOLED;
  stray.m_key = "stray.koa";
  stray.m_path = "m/stray.koa";
  stray.m_refCount = 1;
  m_engine->Unload(&stray);
  EXPECT_EQ(CountLines("unload object m/stray.koa failed"), 1) << AllLines();
  EXPECT_EQ(stray.m_refCount, 1);
}

// The pool's dump lists every entry by path with its count; an engine that
// goes with objects still listed reports the leak with the dump, and gives
// each of them up once.
TEST_F(ActorPoolTest, TheDumpListsEachEntryAndAnEngineThatGoesWithEntriesReportsTheLeak) {
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  PutActor("m", "hero.koa");
  EV_ObjectData* hero = m_engine->LoadObject("hero", EV_DATA_ACTOR);
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(m_engine->LoadObject("hero", EV_DATA_ACTOR), hero);
  m_lines.clear();
  m_engine->DumpPool();
  EXPECT_EQ(m_lines, (std::vector<std::string>{"char pool size = 1:\n", "\tname = m/hero.koa, ref = 2\n"}));
  m_engine->Unload(hero);
  m_engine->Shutdown();
  m_lines.clear();
  delete m_engine;
  m_engine = nullptr;
  EXPECT_EQ(m_lines, (std::vector<std::string>{"object pool leak:", "char pool size = 1:\n",
                                               "\tname = m/hero.koa, ref = 1\n"}));
  EXPECT_EQ(hero->m_refCount, 0) << "given up once";
  delete hero;  // the engine's containers are gone without it
}

TEST_F(ActorPoolTest, ExtensionsByType) {
  const struct {
    int type;
    const char* first;
    const char* fallback;
  } cases[] = {{0, ".koa", ".eva"}, {1, ".kos", ".evs"}, {2, ".kom", ".evm"},
               {3, ".kof", ".evf"}, {4, "", ""},         {-1, "", ""}};
  for (const auto& c : cases) {
    EXPECT_STREQ(EvEngineActor::GetExtension(c.type), c.first) << c.type;
    EXPECT_STREQ(EvEngineActor::GetFallbackExtension(c.type), c.fallback) << c.type;
  }
}

TEST_F(ActorPoolTest, ASecondInitFailsItsAssertion) {
  EvEngineActor other;
  ev_base::EvIni ini;
  EXPECT_NE(evtest::Thrown([&] { other.Init(ini); }).find("Assert: g_pEngineSystemActor==NULL"),
            std::string::npos);
  EXPECT_EQ(EvEngineActor_Get(), m_engine);
}

TEST_F(ActorPoolTest, TheTickClearsTheStatisticsAndCountsUpdatedAndParkedInstances) {
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  PutActor("m", "hero.koa");
  EV_ActorInstance* a = CreateActor("hero");
  EV_ActorInstance* b = CreateActor("hero");
  EV_ActorInstance* parked = CreateActor("hero");
  ASSERT_TRUE(a && b && parked);
  EXPECT_FALSE(b->LinkTo(a, "hand"));  // no link points before Create
  ASSERT_TRUE(a->Create(nullptr, nullptr));
  ASSERT_TRUE(b->LinkTo(a, "hand"));
  parked->SetActive(false, false);
  g_actorStats.m_renderTime = 99;
  m_engine->Tick(20);
  EXPECT_EQ(g_actorStats.m_renderTime, 0);
  EXPECT_EQ(g_actorStats.m_instancesUpdated, 2);  // a and, through it, b
  EXPECT_EQ(g_actorStats.m_instancesParked, 1);
  EXPECT_EQ(g_actorStats.m_skelBones, 6);  // three bones sampled for each of a and b

  std::vector<std::string> lines;
  m_engine->PrintStats([](void* ctx, const char* line) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(line);
  }, &lines);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "Actor:\n");
  EXPECT_NE(lines[3].find(" phy ms\n"), std::string::npos);
  EXPECT_EQ(lines[9], "6 skel bone\n");
  EXPECT_EQ(lines[15], "0 ribbon tri\n");
  m_engine->DestroyInstance(b);
  m_engine->DestroyInstance(a);
  m_engine->DestroyInstance(parked);
}

TEST_F(ActorPoolTest, TheTimeScaleShortensEveryTick) {
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  PutActor("m", "hero.koa", 100);
  EV_ActorInstance* a = CreateActor("hero");
  ASSERT_TRUE(a && a->Create(nullptr, nullptr));
  ASSERT_TRUE(a->PlayPose("all", false, 1.0f, false, false, false));
  m_engine->SetTimeScale(0.5f);
  m_engine->Tick(33);
  // 16 ms at 30 frames a second.
  EXPECT_FLOAT_EQ(a->GetFrame(), 16.0f / 1000.0f * 30.0f);
  m_engine->DestroyInstance(a);
}

TEST_F(ActorPoolTest, ADefinitionThatMakesNoInstanceGivesItsReferenceBack) {
  m_engine->AddSearchPath("m/", EV_DATA_SKIN);
  ::mkdir("m", 0755);
  EV_ObjectData plain;
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  ASSERT_TRUE(ar.WriteObject(&plain, true));
  WriteBytes("m/cloth.kos", Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize()));
  EXPECT_EQ(m_engine->CreateInstance(EV_DATA_SKIN, "cloth"), nullptr);
  EV_ObjectData* data = m_engine->FindLoaded("cloth.kos");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->m_refCount, 0);
  EXPECT_EQ(m_engine->GetReleaseCache().size(), 1u);
}

TEST(ActorEngineStartTest, TheEngineStartsFromTheEngineListByClassName) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\nactor = \"local,EvEngineActor\"\n[base]\n", nullptr, nullptr))
      << evBaseError;
  EvEngineActor* engine = EvEngineActor_Get();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(EvGetBase()->FindEngine("actor"), engine);
  EXPECT_NE(engine->GetUpdateRoot(), nullptr);
  evBaseExit();
  EXPECT_EQ(EvEngineActor_Get(), nullptr);
}

// The client's own pack, read the way the client reads it.
TEST(ActorPackTest, TheSampleHeroLoadsFromThePackWithItsRelatedActFile) {
  CEvPackManager* packs = new CEvPackManager();
  ASSERT_TRUE(packs->OpenPack((std::string(EV_CLIENT_DIR) + "/game.evp").c_str(), false, false));
  evtest::ScratchDir scratch;
  scratch.Enter("/tmp/ev_actor_pack_XXXXXX");
  CEvPackAndAnsiManager* files = new CEvPackAndAnsiManager(packs, ev_base::EvFileAnsi::GetDefault());
  ASSERT_TRUE(evBaseInit("+[base.engine]\nactor = \"local,EvEngineActor\"\n[base]\n", files, nullptr))
      << evBaseError;
  std::vector<std::string> lines;
  EvGetBase()->GetRootLog()->AddOutput(
      ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&lines)));
  EvEngineActor* engine = EvEngineActor_Get();
  ASSERT_NE(engine, nullptr);
  engine->AddSearchPath("model\\actor\\", EV_DATA_ACTOR);
  EV_ActorInstance* hero =
      static_cast<EV_ActorInstance*>(engine->CreateInstance(EV_DATA_ACTOR, "hero"));
  ASSERT_NE(hero, nullptr);
  EV_Actor* def = hero->GetActor();
  ASSERT_NE(def, nullptr);
  EXPECT_TRUE(def->LoadRelatedActFiles(0));
  // 76 frames of its own and 10 of the run.
  EXPECT_EQ(def->m_frameCount, 86);
  EXPECT_EQ(def->m_frameBoxes.size(), 86u);
  ASSERT_NE(def->FindPose("run"), nullptr);
  EXPECT_EQ(def->FindPose("run")->m_first, 76);
  EXPECT_EQ(def->FindPose("run")->m_events[1].m_frame, 81);
  // "hand" is not in the run: it holds its last frame; "body" takes the run's.
  EXPECT_EQ(def->m_bones[2].m_frames.size(), 86u);
  EXPECT_TRUE(Near(def->m_bones[2].m_frames[81], def->m_bones[2].m_frames[75]));
  EXPECT_EQ(def->m_bones[2].m_trails.size(), 86u);
  EXPECT_EQ(def->m_bones[1].m_frames.size(), 86u);
  EXPECT_TRUE(Near(def->m_bones[1].m_frames[76], Turned(-20 * 3.14159265f / 180, 0, 0, 22)));
  int merged = 0;
  for (const std::string& line : lines)
    if (line == "---------------- load hero_run.koa\n") ++merged;
  EXPECT_EQ(merged, 1);
  EXPECT_TRUE(hero->Create(nullptr, nullptr));
  EXPECT_TRUE(hero->PlayPose("run", true, 1.0f, false, false, false));
  engine->DestroyInstance(hero);
  evBaseExit();
  delete files;
  scratch.Leave();
}

}  // namespace

namespace {

class RelatedActTest : public ActorEngineTest {};

TEST_F(RelatedActTest, RelatedFilesMergeOnceAndThoseThatBreakTheirFrameCountAreSkipped) {
  ::mkdir("m", 0755);
  m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  EV_Actor base;
  FillSimpleActor(base, 4);
  base.m_relatedActFiles = {"more.koa", "missing.koa", "liar.koa"};
  WriteBytes("m/base.koa", ActorFileBytes(base));
  EV_Actor more;
  more.m_frameCount = 2;
  more.m_bones.push_back(MakeBone("root", "NULL", {}));
  more.m_bones.push_back(MakeBone("body", "root", {Moved(50, 0, 0), Moved(51, 0, 0)}));
  more.m_frameBoxes.resize(2, SFrameBox{EvVector3(1, 1, 1), EvVector3(0, 0, 0)});
  SPose jump;
  jump.m_name = "all";  // replaces the base's own "all"
  jump.m_first = 0;
  jump.m_last = 1;
  jump.m_events = {{"land", "", 1}};
  more.m_poses.Set("all", jump);
  more.Build();
  WriteBytes("m/more.koa", ActorFileBytes(more));
  EV_Actor liar;
  FillSimpleActor(liar, 2);
  liar.m_frameCount = 2000000000;
  WriteBytes("m/liar.koa", ActorFileBytes(liar));

  EV_ActorInstance* inst = CreateActor("base");
  ASSERT_NE(inst, nullptr);
  EV_Actor* def = inst->GetActor();
  EXPECT_EQ(def->m_frameCount, 6);
  EXPECT_EQ(def->m_frameBoxes.size(), 6u);
  EXPECT_TRUE(Near(def->m_bones[1].m_frames[5], Moved(51, 0, 0)));
  // "hand" is not in the related file: it repeats its last frame.
  ASSERT_EQ(def->m_bones[2].m_frames.size(), 6u);
  EXPECT_TRUE(Near(def->m_bones[2].m_frames[5], Moved(3, 0, 10)));
  EXPECT_EQ(def->FindPose("all")->m_first, 4);
  EXPECT_EQ(def->FindPose("all")->m_events[0].m_frame, 5);
  EXPECT_EQ(CountLines("---------------- load more.koa\n"), 1);
  EXPECT_EQ(CountLines("liar.koa does not hold its 2000000000 frames"), 1) << AllLines();
  EXPECT_EQ(CountLines("load related act file used ["), 1);
  EXPECT_TRUE(def->LoadRelatedActFiles(0));  // once only
  EXPECT_EQ(def->m_frameCount, 6);
  m_engine->DestroyInstance(inst);
}

// An actor whose path holds no separator finds its related files by their
// bare names, beside it.
TEST_F(RelatedActTest, AnActorPathWithoutASeparatorLooksItsRelatedFilesUpByTheirBareNames) {
  m_engine->AddSearchPath("", EV_DATA_ACTOR);
  EV_Actor base;
  FillSimpleActor(base, 4);
  base.m_relatedActFiles = {"more.koa"};
  WriteBytes("plain.koa", ActorFileBytes(base));
  EV_Actor more;
  FillSimpleActor(more, 2);
  WriteBytes("more.koa", ActorFileBytes(more));
  ::mkdir("m", 0755);
  EV_Actor decoy;
  FillSimpleActor(decoy, 9);
  WriteBytes("m/more.koa", ActorFileBytes(decoy));
  EV_ActorInstance* inst = CreateActor("plain");
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->GetData()->m_path, "plain.koa");
  EV_Actor* def = inst->GetActor();
  ASSERT_TRUE(def->LoadRelatedActFiles(0));
  EXPECT_EQ(def->m_frameCount, 4 + 2) << AllLines();
  EXPECT_EQ(CountLines("---------------- load more.koa\n"), 1) << AllLines();
  m_engine->DestroyInstance(inst);
}

}  // namespace
