// The areas of a scene: PK areas set the creatures' PK attribute (the first
// listed wins where areas overlap, instances and PK off give 1), named areas
// give revive points (ties go to the first listed, an unknown id the fixed
// tile), track the user's area by name and faction, and broken scripts,
// repeated ids and documents without a row are refused with their lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/scene_area.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"

namespace scene_area_test {

namespace {

class AreaTestSceneSystem : public CGsScene {
  EV_OBJECT_DECLARE(AreaTestSceneSystem)

 public:
  int32_t Query(int32_t, int32_t) override { return 0; }
  void Update(int32_t) override {}
};
EV_OBJECT_IMPLEMENT(AreaTestSceneSystem, CGsScene, 0, nullptr)

// A scene document as the managers see it: 2 x 2 blocks from the origin
// and a file name.
struct SFakeDoc {
  std::string file;
};
void TileToWorld(const void*, int32_t tx, int32_t ty, float& x, float& y) {
  x = (static_cast<float>(tx) + 0.5f) * 20.0f;
  y = (static_cast<float>(ty) + 0.5f) * 20.0f;
}
bool ReadFakeDoc(const TslScene* doc, SAreaScene* scene, std::string* file) {
  const SFakeDoc* fake = reinterpret_cast<const SFakeDoc*>(doc);
  scene->width = scene->height = 2;
  scene->originX = scene->originY = 0;
  scene->scene = fake;
  scene->tileToWorld = &TileToWorld;
  *file = fake->file;
  return true;
}
const TslScene* Doc(const SFakeDoc& fake) { return reinterpret_cast<const TslScene*>(&fake); }

bool g_pkEnable = true;
bool PkEnable() { return g_pkEnable; }

float Centre(int32_t tile) { return (static_cast<float>(tile) + 0.5f) * 20.0f; }

const char kTable[] =
    "ID,Name,File,MonsterFile,AreaFile,PkAreaFile,PathData,Sky,Desc\n"
    "1,meadow,scene\\meadow\\meadow.scn,scene/m.lua,scene/areas.lua,scene/pk.lua,,,\n";

class SceneAreaTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    cretest::CreTest::SetUp();
    SetAreaDocReader(&ReadFakeDoc);
    CPkAreaMgr::SetPkEnableQuery(&PkEnable);
    g_pkEnable = true;
    // The area names are text ids.
    const std::string table = "STRID,LAN\nyard,yard\nfield,field\npond,pond\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("areas.csv", table.data(), static_cast<int>(table.size()), nullptr));
    doc.file = "meadow.scn";  // a document knows its file name alone
  }
  void TearDown() override {
    pk.Unload();
    areas.Unload();
    if (m_pManager) {
      m_pManager->Exit();
      CGameSystemMgr::SetCurrent(nullptr);
      delete m_pManager;
    }
    ResetGsSceneCache();
    SetAreaDocReader(nullptr);
    CPkAreaMgr::SetPkEnableQuery(nullptr);
    cretest::CreTest::TearDown();
  }
  void StartScenes(const char* areaScript, const char* pkScript) {
    Put("local/scene/scenes.csv", kTable);
    Put("local/scene/scene_config.lua", "WorldSceneGridSize = 300\nEctypeGridSize = 300\n");
    Put("local/scene/m.lua", "NpcLocation = {}\n");
    if (areaScript) Put("local/scene/areas.lua", areaScript);
    if (pkScript) Put("local/scene/pk.lua", pkScript);
    m_pManager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(m_pManager);
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString("[game system]\nscene = AreaTestSceneSystem\n"));
    ASSERT_TRUE(m_pManager->Init(&ini)) << All();
  }
  CGameUser* NewUser(float x, float y, uint8_t faction) {
    CGameUser* user = world->CreateUser();
    EXPECT_NE(user, nullptr);
    user->OnEnterWorld();
    user->m_position = EvVector3(x, y, 0);
    user->GetData().m_faction = faction;
    // Object ids come round again from test to test.
    CSceneAreaMgr::ForgetUser(user);
    return user;
  }

  CGameSystemMgr* m_pManager = nullptr;
  SFakeDoc doc;
  CPkAreaMgr pk;
  CSceneAreaMgr areas;
};

const char kPkScript[] =
    "PkAreas = {\n"
    "  { id = 7, pkAttr = 3, rects = { {0, 0, 10, 10} } },\n"
    "  { id = 8, pkAttr = 4, rects = { {5, 5, 20, 20}, {30, 30, 40, 40} } },\n"
    "  { id = 9 },\n"
    "}\n";

TEST_F(SceneAreaTest, PkAttributesFollowTheFirstListedAreaInstancesAndThePkSwitch) {
  StartScenes(nullptr, kPkScript);
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  ASSERT_EQ(pk.GetAreas().size(), 3u);
  // The entry without keys reads as zeros.
  EXPECT_EQ(pk.GetAreas()[2]->pkAttr, 0);
  EXPECT_TRUE(pk.GetAreas()[2]->rects.empty());
  EXPECT_EQ(pk.FindPkAreaById(8), pk.GetAreas()[1]);
  EXPECT_EQ(pk.FindPkAreaById(6), nullptr);
  CGameCreature* c = NewCreature(0, 0);
  const struct {
    float x, y;
    bool pkEnable;
    int32_t instance;
    int32_t attr;
  } cases[] = {
      {Centre(7), Centre(7), true, 0, 3},     // in both: the first listed
      {Centre(15), Centre(15), true, 0, 4},   // in the second only
      {Centre(35), Centre(35), true, 0, 4},   // its second rectangle
      {Centre(25), Centre(25), true, 0, 0},   // in none
      {-500.0f, -500.0f, true, 0, 0},         // outside the scene
      {Centre(7), Centre(7), true, 12, 1},    // an instance
      {Centre(25), Centre(25), false, 0, 1},  // PK off
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " pk " << k.pkEnable << " inst " << k.instance);
    g_pkEnable = k.pkEnable;
    c->SetInstance(k.instance);
    c->m_pkAreaKind = -9;
    pk.UpdatePkAttr(c, k.x, k.y);
    EXPECT_EQ(c->m_pkAreaKind, k.attr);
    // A forced-safe creature stands in a safe area wherever it is.
    c->m_bForcedSafe = true;
    pk.UpdatePkAttr(c, k.x, k.y);
    EXPECT_EQ(c->m_pkAreaKind, 1);
    c->m_bForcedSafe = false;
  }
  c->SetInstance(0);
}

// The timer's refresh of the world's list gives every creature what the
// one-creature refresh gives it where it stands: rectangle edges (the low
// edge inside, the high edge outside), overlaps, the scene's border, a
// forced-safe and an instance creature, with and without the PK switch.
TEST_F(SceneAreaTest, TheWorldListRefreshGivesEachCreatureTheKindWhereItStands) {
  StartScenes(nullptr, kPkScript);
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  // Area 7 covers [10, 210) a side, area 8 [110, 410) and [610, 810).
  const struct {
    float x, y;
    bool forcedSafe;
    int32_t instance;
    int32_t plain;  // without the switch or with it on
  } cases[] = {
      {Centre(7), Centre(7), false, 0, 3},  {10.0f, 10.0f, false, 0, 3},      {9.99f, 50.0f, false, 0, 0},
      {209.99f, 50.0f, false, 0, 3},        {210.0f, 50.0f, false, 0, 0},     {210.0f, 150.0f, false, 0, 4},
      {Centre(35), Centre(35), false, 0, 4}, {810.0f, 700.0f, false, 0, 0},   {Centre(25), Centre(25), false, 0, 0},
      {-500.0f, -500.0f, false, 0, 0},      {10240.0f, 10240.0f, false, 0, 0}, {10240.5f, 5.0f, false, 0, 0},
      {Centre(25), Centre(25), true, 0, 1}, {Centre(7), Centre(7), false, 4, 1},
  };
  std::vector<std::pair<CGameCreature*, int32_t>> made;
  for (const auto& k : cases) {
    CGameCreature* c = NewCreature(0, 0);
    c->m_position = EvVector3(k.x, k.y, 0);
    c->m_bForcedSafe = k.forcedSafe;
    c->SetInstance(k.instance);
    made.emplace_back(c, k.plain);
  }
  size_t listed = 0;
  for (CGameCreature* c = world->GetFirstCreature(); c; c = c->m_worldLink.pNext) ++listed;
  ASSERT_EQ(listed, made.size());
  const struct {
    const char* what;
    CPkAreaMgr::PkEnableQuery query;
    bool pkOn;
  } switches[] = {{"no switch", nullptr, true}, {"switch on", &PkEnable, true}, {"switch off", &PkEnable, false}};
  for (const auto& sw : switches) {
    CPkAreaMgr::SetPkEnableQuery(sw.query);
    g_pkEnable = sw.pkOn;
    for (auto& m : made) m.first->m_pkAreaKind = -9;
    pk.UpdatePkAttrs(world);
    for (size_t i = 0; i < made.size(); ++i) {
      CGameCreature* c = made[i].first;
      const int32_t expected = sw.pkOn ? made[i].second : 1;
      EXPECT_EQ(c->m_pkAreaKind, expected) << sw.what << " case " << i;
      c->m_pkAreaKind = -9;
      pk.UpdatePkAttr(c, c->m_position.x, c->m_position.y);
      EXPECT_EQ(c->m_pkAreaKind, expected) << sw.what << " one creature, case " << i;
    }
  }
  // Not loaded: nothing changes.
  pk.Unload();
  for (auto& m : made) m.first->m_pkAreaKind = -9;
  pk.UpdatePkAttrs(world);
  for (auto& m : made) EXPECT_EQ(m.first->m_pkAreaKind, -9);
  pk.UpdatePkAttrs(nullptr);
}

// The refresh walks the world's creatures as they stand after others have
// left (from the front, the middle and the back, at once and at the end of
// a tick) and new ones have come: every creature still listed gets its kind.
TEST_F(SceneAreaTest, TheWorldRefreshReachesEveryListedCreatureAfterOthersLeft) {
  StartScenes(nullptr, kPkScript);
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  const float points[][2] = {{Centre(7), Centre(7)}, {Centre(15), Centre(15)}, {Centre(25), Centre(25)}};
  const int32_t kinds[] = {3, 4, 0};
  std::vector<CGameCreature*> made;
  auto make = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const size_t k = made.size() % 3;
      CGameCreature* c = NewCreature(0, 0);
      c->m_position = EvVector3(points[k][0], points[k][1], 0);
      made.push_back(c);
    }
  };
  auto refreshAndCheck = [&](const char* what) {
    size_t listed = 0;
    for (CGameCreature* c = world->GetFirstCreature(); c; c = c->m_worldLink.pNext) c->m_pkAreaKind = -9, ++listed;
    pk.UpdatePkAttrs(world);
    size_t seen = 0;
    for (size_t i = 0; i < made.size(); ++i) {
      if (!made[i]) continue;
      ++seen;
      EXPECT_EQ(made[i]->m_pkAreaKind, kinds[i % 3]) << what << ", creature " << i;
    }
    EXPECT_EQ(seen, listed) << what;
  };
  make(9);
  refreshAndCheck("made");
  for (size_t i : {size_t(0), size_t(4), size_t(8)}) {
    world->DestroyObject(made[i], true);
    made[i] = nullptr;
  }
  refreshAndCheck("three gone");
  make(4);
  world->DestroyObject(made[5], false);
  // Still listed until the tick ends: the refresh reaches it.
  made[5]->m_pkAreaKind = -9;
  pk.UpdatePkAttrs(world);
  EXPECT_EQ(made[5]->m_pkAreaKind, kinds[5 % 3]);
  world->Tick(16);
  made[5] = nullptr;
  refreshAndCheck("four more, one gone at the tick's end");
  for (size_t i : {size_t(1), size_t(2), size_t(3), size_t(6), size_t(7)}) {
    world->DestroyObject(made[i], true);
    made[i] = nullptr;
  }
  refreshAndCheck("most of the first gone");
}

// A creature keeps a note of its last look-up, so a refresh that finds
// nothing changed does no look-up; every change that can give another answer
// must still give it. The steps run in order on one creature, each
// refreshed through the world's list and alone, and no kind is reset in
// between, so a stale note would show.
TEST_F(SceneAreaTest, ARefreshAnswersAnewWhateverChangedSinceTheLast) {
  StartScenes(nullptr, kPkScript);
  Put("local/scene/pk2.lua", "PkAreas = { { id = 1, pkAttr = 2, rects = { {0, 0, 511, 511} } } }\n");
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  CPkAreaMgr other;  // the areas of another scene
  ASSERT_TRUE(other.LoadFromScript(Doc(doc), GetLocalizeCommonFile("scene/pk2.lua").c_str())) << All();
  CGameCreature* c = NewCreature(0, 0);
  c->m_position = EvVector3(Centre(15), Centre(15), 0);
  const CPkAreaMgr* areas = &pk;
  const struct {
    const char* what;
    std::function<void()> change;
    int32_t kind;
  } steps[] = {
      {"first look-up", [] {}, 4},
      {"nothing changed", [] {}, 4},
      {"moved into the overlap", [&] { c->m_position.x = c->m_position.y = Centre(7); }, 3},
      {"moved out of every area", [&] { c->m_position.x = c->m_position.y = Centre(25); }, 0},
      {"moved within no area", [&] { c->m_position.x += 0.25f; }, 0},
      {"moved back into one", [&] { c->m_position.x = Centre(15), c->m_position.y = Centre(15); }, 4},
      {"made forced safe", [&] { c->m_bForcedSafe = true; }, 1},
      {"no longer forced safe", [&] { c->m_bForcedSafe = false; }, 4},
      {"entered an instance", [&] { c->SetInstance(5); }, 1},
      {"left it", [&] { c->SetInstance(0); }, 4},
      {"kind written by another", [&] { c->m_pkAreaKind = 1; }, 4},
      {"PK switched off", [&] { g_pkEnable = false; }, 1},
      {"PK switched on", [&] { g_pkEnable = true; }, 4},
      {"switch taken away", [&] { CPkAreaMgr::SetPkEnableQuery(nullptr); }, 4},
      {"moved out again", [&] { c->m_position.x = c->m_position.y = Centre(25); }, 0},
      // Area 7 (key 1) gains a rectangle over the creature: the grid is
      // built again and answers otherwise at the same point.
      {"the grid changed", [&] { pk.AddRect(1, {20, 20, 30, 30}), pk.Build(); }, 3},
      {"another scene's areas", [&] { areas = &other; }, 2},
      {"back in the first scene", [&] { areas = &pk; }, 3},
  };
  for (const auto& step : steps) {
    step.change();
    areas->UpdatePkAttrs(world);
    EXPECT_EQ(c->m_pkAreaKind, step.kind) << step.what << ", the world's list";
    areas->UpdatePkAttr(c, c->m_position.x, c->m_position.y);
    EXPECT_EQ(c->m_pkAreaKind, step.kind) << step.what << ", alone";
  }
  // A look-up at another point than the creature's (the present scene's
  // refresh of the user) and the list's refresh where it stands.
  pk.UpdatePkAttr(c, Centre(15), Centre(15));
  EXPECT_EQ(c->m_pkAreaKind, 4);
  pk.UpdatePkAttrs(world);
  EXPECT_EQ(c->m_pkAreaKind, 3);
  other.Unload();
}

// The refresh tells an exempt creature (forced safe, or in an instance of
// any id) and a kept note apart from every bit of what it reads: instance
// ids whose low bytes are all 0, negative ones, kinds written by another
// that differ from the noted one in one high bit or its sign. Each row is
// reached from a creature whose note holds, through the world's list and
// alone, and the note then holds again at its own point.
TEST_F(SceneAreaTest, EveryBitOfTheExemptionsAndTheNotedKindCounts) {
  StartScenes(nullptr, kPkScript);
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  CGameCreature* c = NewCreature(0, 0);
  c->m_position = EvVector3(Centre(15), Centre(15), 0);  // area 8: kind 4
  const struct {
    int32_t instance;
    bool forcedSafe;
    int32_t written;  // the kind another writes before the refresh
    int32_t kind;
  } rows[] = {
      {0, false, 4, 4},          {1, false, 4, 1},           {256, false, 4, 1},
      {0x10000, false, 4, 1},    {0x1000000, false, 4, 1},   {INT32_MIN, false, 4, 1},
      {-1, false, 4, 1},         {0, true, 4, 1},            {0x100, true, 4, 1},
      {0, false, 4 | INT32_MIN, 4}, {0, false, -4, 4},        {0, false, 4 + (1 << 16), 4},
      {0, false, 0, 4},          {0, false, 1, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "instance " << row.instance << " forced " << row.forcedSafe << " written "
                                    << row.written);
    for (int alone = 0; alone < 2; ++alone) {
      // A note that holds.
      c->SetInstance(0);
      c->m_bForcedSafe = false;
      pk.UpdatePkAttrs(world);
      ASSERT_EQ(c->m_pkAreaKind, 4);
      c->SetInstance(row.instance);
      c->m_bForcedSafe = row.forcedSafe;
      c->m_pkAreaKind = row.written;
      if (alone)
        pk.UpdatePkAttr(c, c->m_position.x, c->m_position.y);
      else
        pk.UpdatePkAttrs(world);
      EXPECT_EQ(c->m_pkAreaKind, row.kind) << (alone ? "alone" : "the world's list");
    }
  }
  c->SetInstance(0);
  c->m_bForcedSafe = false;
}

// Each field the refresh reads of a creature with a holding note, changed
// alone or with others, on creatures side by side in the world's list:
// whatever place in the list a creature has (first or second of a pair, the
// last of an odd count), the list's refresh and the one-creature refresh
// give what the rules give where it stands.
TEST_F(SceneAreaTest, ANoteHoldsOnlyWhileNothingItWasTakenFromChanged) {
  StartScenes(nullptr, kPkScript);
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  const float home = Centre(15);  // area 8: kind 4
  const struct {
    const char* what;
    std::function<void(CGameCreature*)> change;
    int32_t kind;
  } rows[] = {
      {"nothing", [](CGameCreature*) {}, 4},
      {"x alone moved out", [](CGameCreature* c) { c->m_position.x = Centre(25); }, 0},
      {"y alone moved out", [](CGameCreature* c) { c->m_position.y = Centre(25); }, 0},
      {"both moved into the overlap", [](CGameCreature* c) { c->m_position.x = c->m_position.y = Centre(7); }, 3},
      {"z alone moved", [](CGameCreature* c) { c->m_position.z = 9.0f; }, 4},
      {"kind written by another", [](CGameCreature* c) { c->m_pkAreaKind = 3; }, 4},
      {"instance in the high half", [](CGameCreature* c) { c->SetInstance(1 << 16); }, 1},
      {"instance -1 under the noted kind", [](CGameCreature* c) { c->SetInstance(-1); }, 1},
      {"forced safe", [](CGameCreature* c) { c->m_bForcedSafe = true; }, 1},
      {"forced safe and another kind", [](CGameCreature* c) { c->m_bForcedSafe = true, c->m_pkAreaKind = 0; }, 1},
      {"moved and in an instance", [](CGameCreature* c) { c->m_position.x = Centre(25), c->SetInstance(2); }, 1},
  };
  const auto reset = [&](CGameCreature* c) {
    c->m_position = EvVector3(home, home, 0);
    c->SetInstance(0);
    c->m_bForcedSafe = false;
  };
  for (int lead = 0; lead < 2; ++lead) {
    // A leading creature the second time moves every row to the other place
    // of its pair.
    if (lead) NewCreature(home, home);
    std::vector<CGameCreature*> made;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) made.push_back(NewCreature(home, home));
    for (int alone = 0; alone < 2; ++alone) {
      for (CGameCreature* c : made) reset(c);
      pk.UpdatePkAttrs(world);
      for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_EQ(made[i]->m_pkAreaKind, 4);
        rows[i].change(made[i]);
      }
      if (alone)
        for (CGameCreature* c : made) pk.UpdatePkAttr(c, c->m_position.x, c->m_position.y);
      else
        pk.UpdatePkAttrs(world);
      for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->m_pkAreaKind, rows[i].kind)
            << rows[i].what << (alone ? ", alone" : ", the world's list") << ", lead " << lead;
    }
    for (CGameCreature* c : made) reset(c);
  }
}

// The one-creature refresh against the rules written out, for managers
// loaded, never loaded, refused and unloaded, without the PK switch and with
// it on and off, and for creatures whose note was made to hold against the
// very manager asked (a manager that is not loaded included), that moved,
// are exempt or had their kind written by another: a manager that is not
// loaded leaves the kind as it was, whatever the note says; a null creature
// changes nothing.
TEST_F(SceneAreaTest, TheOneCreatureRefreshFollowsTheRulesWhateverTheManagersStateAndTheNote) {
  StartScenes(nullptr, kPkScript);
  Put("local/scene/broken.lua", "PkAreas = {{ id = 1, pkAttr = 2 ,\n");
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  CPkAreaMgr neverLoaded, refused, unloaded;
  EXPECT_FALSE(refused.LoadFromScript(Doc(doc), GetLocalizeCommonFile("scene/broken.lua").c_str()));
  ASSERT_TRUE(unloaded.Load(Doc(doc))) << All();
  unloaded.Unload();
  const struct {
    const char* what;
    const CPkAreaMgr* areas;
  } managers[] = {{"loaded", &pk}, {"never loaded", &neverLoaded}, {"refused", &refused}, {"unloaded", &unloaded}};
  const struct {
    const char* what;
    CPkAreaMgr::PkEnableQuery query;
    bool pkOn;
  } switches[] = {{"no switch", nullptr, true}, {"switch on", &PkEnable, true}, {"switch off", &PkEnable, false}};
  const float home = Centre(15);  // area 8: kind 4
  const struct {
    const char* what;
    bool noted;  // the note made to hold where the creature stood
    float x;     // where it stands at the refresh
    bool forcedSafe;
    int32_t instance;
    int32_t kind;  // its kind before the refresh
  } rows[] = {
      {"noted, unchanged", true, home, false, 0, 4},
      {"noted under another kind", true, home, false, 0, 7},
      {"noted, then moved out", true, Centre(25), false, 0, 4},
      {"noted, then moved into the overlap", true, Centre(7), false, 0, 4},
      {"noted, then forced safe", true, home, true, 0, 4},
      {"noted, then in an instance", true, home, false, 3, 4},
      {"never noted", false, home, false, 0, -9},
      {"never noted, elsewhere", false, Centre(25), false, 0, -9},
  };
  // The kind the rules give, from the state before the refresh.
  const auto rule = [&](const CPkAreaMgr& m, bool pkOn, float x, float y, bool forcedSafe, int32_t instance,
                        int32_t before) {
    if (!m.IsLoaded()) return before;
    if (forcedSafe || instance != 0 || !pkOn) return 1;
    const SPkArea* area = m.FindArea(x, y);
    return area ? area->pkAttr : 0;
  };
  CGameCreature* c = NewCreature(0, 0);
  for (const auto& m : managers)
    for (const auto& sw : switches) {
      CPkAreaMgr::SetPkEnableQuery(sw.query);
      g_pkEnable = sw.pkOn;
      m.areas->UpdatePkAttr(nullptr, home, home);
      for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << m.what << ", " << sw.what << ", " << row.what);
        c->SetInstance(0);
        c->m_bForcedSafe = false;
        c->m_position = EvVector3(home, home, 0);
        c->m_pkAreaKind = row.kind;
        c->m_pkMemo = SPkAreaMemo();
        if (row.noted) {
          memcpy(&c->m_pkMemo.where, &c->m_position, sizeof c->m_pkMemo.where);
          c->m_pkMemo.kind = row.kind;
          c->m_pkMemo.stamp = m.areas->Lookup().stamp;
        }
        c->m_position.x = row.x;
        c->m_bForcedSafe = row.forcedSafe;
        c->SetInstance(row.instance);
        const int32_t expected =
            rule(*m.areas, sw.pkOn, row.x, home, row.forcedSafe, row.instance, row.kind);
        // A note that holds for a loaded manager and no exemption answers
        // the kind it noted, as a look-up there would.
        const bool heldAtHome = row.noted && row.x == home && !row.forcedSafe && row.instance == 0;
        m.areas->UpdatePkAttr(c, c->m_position.x, c->m_position.y);
        if (heldAtHome && m.areas->IsLoaded() && sw.pkOn)
          EXPECT_EQ(c->m_pkAreaKind, row.kind);
        else
          EXPECT_EQ(c->m_pkAreaKind, expected);
      }
    }
  c->SetInstance(0);
  c->m_bForcedSafe = false;
}

// The one-creature refresh of a creature whose note is made to hold, or to
// fail by one field, answers as the full look-up of a twin whose note never
// holds, over a table of points (overlap, each area, none, outside the scene,
// both zeros), exemptions (instance ids with a bit in each byte, the grid's
// stamp as an instance id, forced safe), the kind before the refresh and
// notes that differ in one bit of the point, the kind or the stamp, or whose
// stamp is the grid's mixed with the instance id; for a loaded manager,
// another scene's and one unloaded, with no PK switch, and with one on (the
// full way then holds the note) and off.
TEST_F(SceneAreaTest, AHoldingNoteAnswersAsTheFullLookUpOverATableOfCreaturesAndManagers) {
  StartScenes(nullptr, kPkScript);
  Put("local/scene/pk2.lua", "PkAreas = { { id = 1, pkAttr = 2, rects = { {0, 0, 511, 511} } } }\n");
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  CPkAreaMgr other, unloaded;
  ASSERT_TRUE(other.LoadFromScript(Doc(doc), GetLocalizeCommonFile("scene/pk2.lua").c_str())) << All();
  ASSERT_TRUE(unloaded.Load(Doc(doc))) << All();
  unloaded.Unload();
  const uint32_t stamp = pk.Lookup().stamp;
  const struct {
    const char* what;
    const CPkAreaMgr* areas;
  } managers[] = {{"loaded", &pk}, {"another scene's", &other}, {"unloaded", &unloaded}};
  const struct {
    const char* what;
    CPkAreaMgr::PkEnableQuery query;
    bool pkOn;
  } switches[] = {{"no switch", nullptr, true}, {"switch on", &PkEnable, true}, {"switch off", &PkEnable, false}};
  const struct {
    float x, y;
  } points[] = {{Centre(7), Centre(7)}, {Centre(15), Centre(15)}, {Centre(35), Centre(35)},
                {Centre(25), Centre(25)}, {-500.0f, -500.0f}, {0.0f, 0.0f}, {-0.0f, 0.0f}};
  const struct {
    int32_t instance;
    bool forcedSafe;
  } exemptions[] = {{0, false}, {1, false},        {0x100, false},     {0x10000, false}, {INT32_MIN, false},
                    {-1, false}, {static_cast<int32_t>(stamp), false}, {0, true},        {0x100, true}};
  const int32_t kinds[] = {0, 4, 7, -9};
  // How the note differs from one that holds against the manager asked.
  enum { HOLDS, X_BIT, Y_SIGN, KIND_BIT, KIND_SIGN, STAMP_BEFORE, STAMP_ZERO, STAMP_OTHER, STAMP_MIXED, NOTES };
  const auto rule = [&](const CPkAreaMgr& m, bool pkOn, float x, float y, int32_t instance, bool forcedSafe,
                        int32_t before) {
    if (!m.IsLoaded()) return before;
    if (forcedSafe || instance != 0 || !pkOn) return 1;
    const SPkArea* area = m.FindArea(x, y);
    return area ? area->pkAttr : 0;
  };
  CGameCreature* noted = NewCreature(0, 0);
  CGameCreature* twin = NewCreature(0, 0);
  int held = 0, cases = 0;
  for (const auto& m : managers) {
    const uint32_t managerStamp = m.areas->Lookup().stamp;
    for (const auto& sw : switches) {
      CPkAreaMgr::SetPkEnableQuery(sw.query);
      g_pkEnable = sw.pkOn;
      for (const auto& p : points)
        for (const auto& e : exemptions)
          for (int32_t kind : kinds)
            for (int note = 0; note < NOTES; ++note) {
              SCOPED_TRACE(testing::Message() << m.what << ", " << sw.what << ", at " << p.x << "," << p.y
                                              << ", instance " << e.instance << " forced " << e.forcedSafe
                                              << ", kind " << kind << ", note " << note);
              SPkAreaMemo memo;
              const float xy[2] = {p.x, p.y};
              memcpy(&memo.where, xy, sizeof memo.where);
              memo.kind = kind;
              memo.stamp = managerStamp;
              switch (note) {
                case X_BIT: memo.where ^= 1u; break;
                case Y_SIGN: memo.where ^= uint64_t(1) << 63; break;
                case KIND_BIT: memo.kind ^= 1; break;
                case KIND_SIGN: memo.kind ^= INT32_MIN; break;
                case STAMP_BEFORE: memo.stamp -= 1; break;
                case STAMP_ZERO: memo.stamp = 0; break;
                case STAMP_OTHER: memo.stamp = managerStamp == stamp ? other.Lookup().stamp : stamp; break;
                case STAMP_MIXED: memo.stamp ^= static_cast<uint32_t>(e.instance); break;
              }
              for (CGameCreature* c : {noted, twin}) {
                c->m_position = EvVector3(p.x, p.y, 0);
                c->SetInstance(e.instance);
                c->m_bForcedSafe = e.forcedSafe;
                c->m_pkAreaKind = kind;
              }
              noted->m_pkMemo = memo;
              twin->m_pkMemo = SPkAreaMemo();  // stamp 0: never handed out
              m.areas->UpdatePkAttr(noted, p.x, p.y);
              m.areas->UpdatePkAttr(twin, p.x, p.y);
              const int32_t full = rule(*m.areas, sw.pkOn, p.x, p.y, e.instance, e.forcedSafe, kind);
              ASSERT_EQ(twin->m_pkAreaKind, full);
              // Mixed with an instance id of 0, the stamp is the grid's. With
              // the switch on the full way holds the note in its turn.
              const bool holds =
                  sw.pkOn && e.instance == 0 && !e.forcedSafe && (note == HOLDS || note == STAMP_MIXED);
              held += holds;
              ++cases;
              EXPECT_EQ(noted->m_pkAreaKind, holds ? kind : full);
            }
    }
  }
  // Both kinds of answer were reached.
  EXPECT_GT(held, 0);
  EXPECT_GT(cases - held, held);
  for (CGameCreature* c : {noted, twin}) c->SetInstance(0), c->m_bForcedSafe = false;
  other.Unload();
}

int g_pkAsked = 0;
bool CountedPkEnable() {
  ++g_pkAsked;
  return g_pkEnable;
}

// While a PK switch is set, every one-creature refresh of every manager asks
// it (an exempt creature aside), even where the creature's note holds, and
// answers by it: managers made before the switch was set and while it is
// set, loaded again under it, with managers made and destroyed around them
// (first, middle and newest); once it is taken away the notes answer as
// before. For each manager and creature, a refresh with the switch on makes
// a note, then two more answer with the switch as the step sets it; each
// gives what the rules give.
TEST_F(SceneAreaTest, EveryManagerAsksThePkSwitchOnEachRefreshWhileOneIsSet) {
  StartScenes(nullptr, kPkScript);
  MakeWorld();
  CPkAreaMgr::SetPkEnableQuery(nullptr);
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  CPkAreaMgr* gone = new CPkAreaMgr();
  CPkAreaMgr* before = new CPkAreaMgr();
  ASSERT_TRUE(before->Load(Doc(doc))) << All();
  delete gone;  // between the fixture's manager and `before`
  CPkAreaMgr* during = nullptr;
  const struct {
    float x, y;
    bool forcedSafe;
    int32_t instance;
  } table[] = {
      {Centre(7), Centre(7), false, 0},    // in both areas: the first listed, 3
      {Centre(15), Centre(15), false, 0},  // the second: 4
      {Centre(25), Centre(25), false, 0},  // in none: 0
      {-500.0f, -500.0f, false, 0},        // outside the scene: 0
      {Centre(15), Centre(15), true, 0},   // forced safe: 1
      {Centre(7), Centre(7), false, 6},    // in an instance: 1
  };
  std::vector<CGameCreature*> made;
  for (const auto& k : table) {
    CGameCreature* c = NewCreature(k.x, k.y);
    c->m_position = EvVector3(k.x, k.y, 0);
    c->m_bForcedSafe = k.forcedSafe;
    c->SetInstance(k.instance);
    made.push_back(c);
  }
  const auto rule = [](const CPkAreaMgr& m, const CGameCreature* c, bool pkOn) {
    if (c->m_bForcedSafe || c->GetInstance() != 0 || !pkOn) return 1;
    const SPkArea* area = m.FindArea(c->m_position.x, c->m_position.y);
    return area ? area->pkAttr : 0;
  };
  const auto check = [&](const char* what, bool switchSet, bool pkOn) {
    std::vector<const CPkAreaMgr*> managers = {&pk, before};
    if (during) managers.push_back(during);
    for (size_t m = 0; m < managers.size(); ++m)
      for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(testing::Message() << what << ", manager " << m << ", creature " << i);
        CGameCreature* c = made[i];
        const bool exempt = c->m_bForcedSafe || c->GetInstance() != 0;
        g_pkEnable = true;
        managers[m]->UpdatePkAttr(c, c->m_position.x, c->m_position.y);
        ASSERT_EQ(c->m_pkAreaKind, rule(*managers[m], c, true));
        g_pkEnable = pkOn;
        for (int again = 0; again < 2; ++again) {
          const int asked = g_pkAsked;
          managers[m]->UpdatePkAttr(c, c->m_position.x, c->m_position.y);
          EXPECT_EQ(c->m_pkAreaKind, rule(*managers[m], c, pkOn)) << "refresh " << again;
          EXPECT_EQ(g_pkAsked - asked, switchSet && !exempt ? 1 : 0) << "refresh " << again;
        }
      }
  };
  check("no switch", false, true);
  CPkAreaMgr::SetPkEnableQuery(&CountedPkEnable);
  check("switch on", true, true);
  check("switch off", true, false);
  during = new CPkAreaMgr();
  ASSERT_TRUE(during->Load(Doc(doc))) << All();
  check("a manager made under the switch, off", true, false);
  check("a manager made under the switch, on", true, true);
  ASSERT_TRUE(before->Load(Doc(doc))) << All();
  check("loaded again under the switch", true, false);
  CPkAreaMgr::SetPkEnableQuery(nullptr);
  check("switch taken away", false, true);
  delete during;  // the newest
  during = nullptr;
  CPkAreaMgr::SetPkEnableQuery(&CountedPkEnable);
  check("set again after the newest went", true, false);
  CPkAreaMgr::SetPkEnableQuery(nullptr);
  check("taken away again", false, true);
  delete before;
}

TEST_F(SceneAreaTest, SkeletonScriptsLoadWithoutAreas) {
  StartScenes("\nAreas = {}\n", "\nPkAreas = {}\n");
  MakeWorld();
  ASSERT_TRUE(pk.Load(Doc(doc))) << All();
  ASSERT_TRUE(areas.Load(Doc(doc))) << All();
  EXPECT_TRUE(pk.GetAreas().empty());
  EXPECT_TRUE(areas.GetAreas().empty());
  CGameCreature* c = NewCreature(0, 0);
  c->m_pkAreaKind = 5;
  pk.UpdatePkAttr(c, Centre(3), Centre(3));
  EXPECT_EQ(c->m_pkAreaKind, 0);
}

TEST_F(SceneAreaTest, BrokenScriptsMissingRowsAndNullDocumentsAreRefused) {
  StartScenes("Areas = { {id = 1, rects = {{0,0,5,5}}\n", "PkAreas = {{ id = 1, pkAttr = 2 ,\n");
  MakeWorld();
  lines.clear();
  EXPECT_FALSE(pk.Load(Doc(doc)));
  EXPECT_FALSE(pk.IsLoaded());
  EXPECT_TRUE(LoggedPart("[CPkAreaMgr::LoadAreaScript] Load Script ")) << All();
  EXPECT_FALSE(areas.Load(Doc(doc)));
  EXPECT_TRUE(LoggedPart("[CSceneAreaMgr::LoadAreaScript] Load Script ")) << All();
  // Not loaded: the attribute stays.
  CGameCreature* c = NewCreature(0, 0);
  c->m_pkAreaKind = 6;
  pk.UpdatePkAttr(c, Centre(1), Centre(1));
  EXPECT_EQ(c->m_pkAreaKind, 6);
  EXPECT_EQ(areas.FindArea(Centre(1), Centre(1)), nullptr);
  // A document whose file has no row: refused without a line.
  SFakeDoc other;
  other.file = "cave.scn";
  lines.clear();
  EXPECT_FALSE(pk.Load(Doc(other)));
  EXPECT_FALSE(areas.Load(Doc(other)));
  EXPECT_TRUE(lines.empty()) << All();
  // A null document is the caller's error: refused with the assertion text.
  EXPECT_FALSE(areas.Load(nullptr));
  EXPECT_FALSE(pk.Load(nullptr));
  EXPECT_EQ(Count("ERRO CSceneAreaMgr::Load: assertion failed: pScene!=NULL\n"), 1) << All();
  EXPECT_EQ(Count("ERRO CPkAreaMgr::Load: assertion failed: pScene!=NULL\n"), 1) << All();
  EXPECT_FALSE(pk.LoadAreaScript(nullptr));
}

const char kAreaScript[] =
    "Areas = {\n"
    "  { id = 1, name = \"yard\", music = \"yard_song\", zone = 4, faction = 2,\n"
    "    rects = { {10, 10, 20, 20} }, revivePoints = { {12, 15}, {18, 15}, {15, 11} } },\n"
    "  { id = 2, name = \"field\", zone = 5, faction = 1,\n"
    "    rects = { {0, 0, 40, 40} }, revivePoints = { {30, 30} } },\n"
    "  { id = 3, name = \"pond\", rects = { {50, 50, 60, 60} } },\n"
    "}\n";

TEST_F(SceneAreaTest, NamedAreasAreReadWithTheirRevivePointsAndDefaults) {
  StartScenes(kAreaScript, nullptr);
  MakeWorld();
  ASSERT_TRUE(areas.Load(Doc(doc))) << All();
  ASSERT_EQ(areas.GetAreas().size(), 3u);
  const SSceneArea* yard = areas.FindAreaById(1);
  ASSERT_NE(yard, nullptr);
  EXPECT_EQ(yard->music, "yard_song");
  EXPECT_EQ(yard->zone, 4);
  ASSERT_EQ(yard->revivePoints.size(), 3u);
  EXPECT_EQ(yard->revivePoints[2].x, 15);
  // What the loader does not read keeps its defaults; a missing faction is 0.
  const SSceneArea* pond = areas.FindAreaById(3);
  ASSERT_NE(pond, nullptr);
  EXPECT_EQ(pond->faction, 0);
  EXPECT_EQ(pond->further, 1);
  EXPECT_EQ(pond->positions[0].x, 770);
  EXPECT_EQ(pond->positions[0].y, -1519);
  EXPECT_FALSE(CSceneAreaMgr::AreaHasKey(pond, 1));
  // Overlap: the yard lies inside the field and is listed first.
  EXPECT_EQ(areas.FindArea(Centre(15), Centre(15)), yard);
  EXPECT_EQ(areas.FindArea(Centre(25), Centre(25)), areas.FindAreaById(2));
  EXPECT_EQ(areas.FindArea(Centre(45), Centre(45)), nullptr);
}

TEST_F(SceneAreaTest, TheNearestRevivePointWinsAndTiesGoToTheFirstListed) {
  StartScenes(kAreaScript, nullptr);
  MakeWorld();
  ASSERT_TRUE(areas.Load(Doc(doc))) << All();
  const struct {
    int32_t tx, ty;
    int32_t px, py;  // the chosen point's tile; (-1, -1) for (0, 0, 0)
  } cases[] = {
      {15, 15, 12, 15},  // 3 from both (12, 15) and (18, 15), 4 from (15, 11): the first listed
      {17, 15, 18, 15},
      {15, 12, 15, 11},
      {25, 25, 30, 30},  // the field's one point
      {55, 55, -1, -1},  // the pond has none
      {45, 45, -1, -1},  // no area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tx << "," << c.ty);
    const EvVector3 p = areas.GetRevivePosNear(Centre(c.tx), Centre(c.ty));
    if (c.px < 0) {
      EXPECT_EQ(p.x, 0.0f);
      EXPECT_EQ(p.y, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(p.x, Centre(c.px));
      EXPECT_FLOAT_EQ(p.y, Centre(c.py));
    }
    EXPECT_EQ(p.z, 0.0f);
  }
  // By id: the first point; an unknown id or one without points gives the
  // centre of tile (770, -1570).
  EvVector3 p = areas.GetRevivePosById(1);
  EXPECT_FLOAT_EQ(p.x, Centre(12));
  EXPECT_FLOAT_EQ(p.y, Centre(15));
  for (int32_t id : {3, 99}) {
    p = areas.GetRevivePosById(id);
    EXPECT_FLOAT_EQ(p.x, 770.5f * 20.0f) << id;
    EXPECT_FLOAT_EQ(p.y, -1569.5f * 20.0f) << id;
  }
}

TEST_F(SceneAreaTest, ARepeatedIdFailsTheLoadButLeavesThePointLookups) {
  StartScenes("Areas = {\n"
              "  { id = 4, name = \"a\", rects = { {0, 0, 5, 5} } },\n"
              "  { id = 4, name = \"b\", rects = { {10, 10, 15, 15} } },\n"
              "  { id = 6, name = \"c\", rects = { {20, 20, 25, 25} } },\n"
              "}\n",
              nullptr);
  MakeWorld();
  lines.clear();
  EXPECT_FALSE(areas.Load(Doc(doc)));
  EXPECT_EQ(Count("ERRO Scene Area Id 4 duplicate!\n"), 1) << All();
  ASSERT_TRUE(areas.IsLoaded());
  ASSERT_EQ(areas.GetAreas().size(), 3u);
  EXPECT_EQ(areas.FindArea(Centre(12), Centre(12)), areas.GetAreas()[1]);
  EXPECT_EQ(areas.FindArea(Centre(22), Centre(22)), areas.GetAreas()[2]);
  EXPECT_EQ(areas.FindAreaById(4), areas.GetAreas()[0]);
  EXPECT_EQ(areas.FindAreaById(6), nullptr);
}

TEST_F(SceneAreaTest, UsersTakeTheAreaNameOnChangeAndTheReviveAreaByFaction) {
  StartScenes(kAreaScript, nullptr);
  MakeWorld();
  ASSERT_TRUE(areas.Load(Doc(doc))) << All();
  cretest::CEventRecorder changes;
  changes.Listen<&g_evUserAreaChanged>();
  CGameUser* user = NewUser(Centre(15), Centre(15), 1);
  areas.UpdateUserArea(user);
  EXPECT_EQ(user->m_area, "yard");
  EXPECT_EQ(CSceneAreaMgr::UserState(user).reviveAreaId, 1);  // faction 2: every faction
  EXPECT_EQ(changes.names.size(), 1u);
  // Walking inside the yard changes nothing.
  user->m_position = EvVector3(Centre(11), Centre(19), 0);
  areas.UpdateUserArea(user);
  EXPECT_EQ(changes.names.size(), 1u);
  // The field is faction 1: a faction-1 user takes its revive area ...
  user->m_position = EvVector3(Centre(30), Centre(30), 0);
  areas.UpdateUserArea(user);
  EXPECT_EQ(user->m_area, "field");
  EXPECT_EQ(CSceneAreaMgr::UserState(user).reviveAreaId, 2);
  EXPECT_EQ(changes.names.size(), 2u);
  // ... a faction-0 user only its name.
  CGameUser* other = NewUser(Centre(30), Centre(30), 0);
  CSceneAreaMgr::UserState(other).reviveAreaId = 77;
  areas.UpdateUserArea(other);
  EXPECT_EQ(other->m_area, "field");
  EXPECT_EQ(CSceneAreaMgr::UserState(other).reviveAreaId, 77);
  EXPECT_EQ(changes.names.size(), 3u);
  // Outside every area nothing changes.
  other->m_position = EvVector3(Centre(45), Centre(45), 0);
  areas.UpdateUserArea(other);
  EXPECT_EQ(other->m_area, "field");
}

TEST_F(SceneAreaTest, AUserLeavingTheWorldTakesItsAreaCountAndReviveAreaWithIt) {
  StartScenes(kAreaScript, nullptr);
  MakeWorld();
  ASSERT_TRUE(areas.Load(Doc(doc))) << All();
  const uint32_t id = 4242;
  CGameUser* first = world->CreateUser(id);
  ASSERT_NE(first, nullptr);
  first->OnEnterWorld();
  first->m_position = EvVector3(Centre(30), Centre(30), 0);
  first->GetData().m_faction = 1;
  for (int i = 0; i < 31; ++i) areas.OnUserMoved(first);  // the 31st checks: the field, revive area 2
  for (int i = 0; i < 5; ++i) areas.OnUserMoved(first);
  ASSERT_EQ(CSceneAreaMgr::UserState(first).reviveAreaId, 2);
  ASSERT_EQ(CSceneAreaMgr::UserState(first).checkCount, 5);
  world->DestroyObjectWithReason(first, 1);
  // A later user under the same object id starts afresh.
  CGameUser* later = world->CreateUser(id);
  ASSERT_NE(later, nullptr);
  later->OnEnterWorld();
  EXPECT_EQ(CSceneAreaMgr::UserState(later).reviveAreaId, 0);
  EXPECT_EQ(CSceneAreaMgr::UserState(later).checkCount, 0);
  // It is counted from its own first move: 30 moves check nothing yet.
  later->m_position = EvVector3(Centre(15), Centre(15), 0);
  for (int i = 0; i < 30; ++i) areas.OnUserMoved(later);
  EXPECT_EQ(later->m_area, "");
  areas.OnUserMoved(later);
  EXPECT_EQ(later->m_area, "yard");
  world->DestroyObject(later, true);
}

TEST_F(SceneAreaTest, EveryThirtyFirstMoveOfAUserRechecksItsArea) {
  StartScenes(kAreaScript, nullptr);
  MakeWorld();
  ASSERT_TRUE(areas.Load(Doc(doc))) << All();
  CGameUser* user = NewUser(Centre(15), Centre(15), 1);
  for (int i = 1; i <= 30; ++i) areas.OnUserMoved(user);
  EXPECT_EQ(user->m_area, "");
  EXPECT_EQ(CSceneAreaMgr::UserState(user).checkCount, 30);
  areas.OnUserMoved(user);
  EXPECT_EQ(user->m_area, "yard");
  EXPECT_EQ(CSceneAreaMgr::UserState(user).checkCount, 0);
  // Creatures that are not users are not counted.
  CGameCreature* c = NewCreature(Centre(15), Centre(15));
  for (int i = 0; i < 40; ++i) areas.OnUserMoved(c);
  areas.OnUserMoved(nullptr);
}

}  // namespace

}  // namespace scene_area_test
