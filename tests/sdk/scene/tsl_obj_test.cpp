#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/data/ev_archive.h"
#include "scene/tsl_obj_actor.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class ObjectTest : public SceneTest {
 protected:
  // Writes an object with its class, reads it back through a checked view.
  ev_base::EvObject* RoundTrip(ev_base::EvObject* object, Bytes* bytes = nullptr) {
    ev_base::EvMemoryArchive out;
    out.BeginWrite(256);
    EXPECT_TRUE(out.WriteObject(object, true));
    if (bytes) bytes->assign(out.GetBuffer(), out.GetBuffer() + out.GetSize());
    ev_base::EvMemoryArchive in(out.GetBuffer(), out.GetSize());
    TslCheckedArchive checked(&in);
    return checked.ReadObject(nullptr);
  }
};

TEST_F(ObjectTest, EveryClassIdSerialisesAndReadsBack) {
  struct Case {
    uint16_t id;
    const char* name;
    size_t dataBytes;  // after the class reference and the uid
  } cases[] = {{401, "TslObjDummy", 0},   {403, "TslObjPos", 12},   {404, "TslObjMatrix", 64},
               {406, "TslObjModel", 82},  {407, "TslObjAgent", 0},  {409, "TslObjLight", 104},
               {411, "TslObjAudio", 12 + 4 + 8 + 2}};
  for (const Case& c : cases) {
    EvClassType* type = EvClassType::FindById(c.id);
    ASSERT_NE(type, nullptr) << c.id;
    EXPECT_STREQ(type->GetName(), c.name);
    TslObject* o = static_cast<TslObject*>(type->CreateInstance());
    ASSERT_NE(o, nullptr) << c.name;
    o->SetUid(0x03000005u);
    if (c.id != 401 && c.id != 407) o->SetPosition(1.5f, -2.0f, 300.0f);
    if (c.id == 406) {
      TslObjModel* m = static_cast<TslObjModel*>(o);
      m->GetMatrix().m[0] = 2.0f;
      m->m_wFlags = 4;
      m->m_colours = {0xFF112233u, 0x80808080u};
    }
    if (c.id == 409) static_cast<TslObjLight*>(o)->m_desc.range = 333.0f;
    if (c.id == 411) {
      TslObjAudio* a = static_cast<TslObjAudio*>(o);
      a->SetFile("wind.ogg");
      a->SetPositional(true);
      a->SetVolume(40);
    }
    Bytes bytes;
    ev_base::EvObject* back = RoundTrip(o, &bytes);
    ASSERT_NE(back, nullptr) << c.name;
    const size_t classRef = 4;  // a class with an id writes it twice
    EXPECT_EQ(bytes.size(), classRef + 4 + c.dataBytes) << c.name;
    TslObject* b = static_cast<TslObject*>(back);
    EXPECT_EQ(b->GetClassType(), type);
    EXPECT_EQ(b->GetUid(), 0x03000005u);
    EXPECT_EQ(0, std::memcmp(b->GetMatrix().m, o->GetMatrix().m, 64)) << c.name;
    if (c.id == 406) {
      EXPECT_EQ(static_cast<TslObjModel*>(b)->m_colours, static_cast<TslObjModel*>(o)->m_colours);
      EXPECT_EQ(static_cast<TslObjModel*>(b)->m_wFlags, 4);
    }
    if (c.id == 409) {
      EXPECT_EQ(static_cast<TslObjLight*>(b)->m_desc.range, 333.0f);
    }
    if (c.id == 411) {
      EXPECT_EQ(static_cast<TslObjAudio*>(b)->GetFile(), "wind.ogg");
      EXPECT_EQ(static_cast<TslObjAudio*>(b)->GetVolume(), 40);
    }
    // Cut short, the object does not read.
    ev_base::EvMemoryArchive cut(bytes.data(), int(bytes.size()) - 1);
    TslCheckedArchive checked(&cut);
    ev_base::EvObject* none = checked.ReadObject(nullptr);
    EXPECT_EQ(none, nullptr) << c.name;
    delete back;
    delete o;
  }
  EXPECT_EQ(EvClassType::CreateInstanceByName("TslObject"), nullptr);
  EXPECT_EQ(EvClassType::CreateInstanceByName("TslObjBoard"), nullptr);
  EXPECT_TRUE(Logged("Cannot instanciate abstract class TslObjBoard."));
}

TEST_F(ObjectTest, ActiveListsAndCellsOfPositions) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(4, 4, 2, 3, true));
  TslObjPos pos;
  pos.SetScene(scene);
  int32_t x0, y0, x1, y1;
  pos.GetTileRect(x0, y0, x1, y1);
  EXPECT_EQ(x0, 32);
  EXPECT_EQ(y0, 48);
  TslObjPos other;
  EXPECT_FALSE(pos.IsActive());
  pos.SetActive(true);
  EXPECT_EQ(TslObject::FirstActive(), &pos);
  pos.SetActive(true);
  EXPECT_EQ(TslObject::FirstActive(), &pos);
  pos.SetActive(false);
  EXPECT_EQ(TslObject::FirstActive(), nullptr);
  EXPECT_TRUE(pos.MarkVisited());
  EXPECT_FALSE(pos.MarkVisited());
  scene->NextFrame();
  EXPECT_TRUE(pos.MarkVisited());
  TslObjMatrix box;
  box.GetMatrix().m[0] = 2.0f;  // x scaled by 2
  box.SetPosition(100, 0, 0);
  EvVector3 mn, mx;
  box.GetBoundBox(mn, mx);
  EXPECT_FLOAT_EQ(mn.x, 98.0f);
  EXPECT_FLOAT_EQ(mx.x, 102.0f);
  EXPECT_FLOAT_EQ(mx.z, 1.0f);
}

// Moving visuals leave the scene's draw list as they go, as its head and its
// focus too, so that the next walk of the list never meets them.
TEST_F(ObjectTest, AgentsLeaveTheDrawListAsTheyAreDestroyed) {
  struct Visual : TslObjAgentShadow {
    void* GetDrawable() override { return nullptr; }
    bool SerializeData(ev_base::EvArchive&) override { return true; }
  };
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  struct Case {
    bool shadowed;  // a visual of the client's kind, else a plain agent
    bool focus;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  uint32_t uid = 100;
  for (const Case& c : cases) {
    // The list runs from the farthest object: the one made first heads it.
    TslObject* head = c.shadowed ? static_cast<TslObject*>(new Visual()) : new TslObjAgent();
    head->SetUid(uid++);
    head->SetScene(scene);
    head->SetPosition(900, 0, 0);
    TslObjAgent* other = new TslObjAgent();
    other->SetUid(uid++);
    other->SetScene(scene);
    other->SetPosition(10, 0, 0);
    scene->AddToDrawList(head->GetPosition(), head, c.focus);
    scene->AddToDrawList(other->GetPosition(), other, false);
    ASSERT_TRUE(scene->IsInDrawList(head));
    ASSERT_TRUE(scene->IsInDrawList(other));
    ASSERT_EQ(scene->GetFocusObject(), c.focus ? head : nullptr);
    const uint32_t headUid = head->GetUid(), otherUid = other->GetUid();
    delete head;
    EXPECT_FALSE(scene->IsInDrawListById(headUid));
    EXPECT_TRUE(scene->IsInDrawListById(otherUid));
    EXPECT_EQ(scene->GetFocusObject(), nullptr);
    delete other;
    EXPECT_FALSE(scene->IsInDrawListById(otherUid));
  }
}

// Whatever its kind, an object that is not loaded is asked to load as it
// enters the draw list, and it is ranked by the position its caller gives
// (the client passes where its creature stands this frame).
TEST_F(ObjectTest, TheDrawListLoadsAnyUnloadedObjectAndRanksItByTheGivenPosition) {
  struct Loading : TslObjAgent {
    int loads = 0;
    bool Load() override {
      ++loads;
      SetActive(true);
      return true;
    }
  };
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  struct Case {
    float given;   // distance handed to the draw list
    float stands;  // where the object's own matrix still puts it
  } cases[] = {{10, 30}, {30, 10}, {20, 20}};
  std::vector<Loading*> objects;
  uint32_t uid = 200;
  for (const Case& c : cases) {
    Loading* o = new Loading();
    o->SetUid(uid++);
    o->SetScene(scene);
    o->SetPosition(c.stands, 0, 0);
    ASSERT_FALSE(o->IsActive());
    scene->AddToDrawList(EvVector3(c.given, 0, 0), o, false);
    EXPECT_EQ(o->loads, 1) << c.given;
    EXPECT_TRUE(o->IsActive()) << c.given;
    EXPECT_FLOAT_EQ(o->m_fDrawKey, c.given);
    objects.push_back(o);
  }
  std::vector<float> keys;
  for (TslObject* o = scene->GetDrawListHead(); o; o = o->m_pDrawNext) keys.push_back(o->m_fDrawKey);
  EXPECT_EQ(keys, (std::vector<float>{30, 20, 10}));
  // A loaded object is not asked again.
  scene->ClearFrameLists();
  scene->AddToDrawList(EvVector3(5, 0, 0), objects[0], false);
  EXPECT_EQ(objects[0]->loads, 1);
  for (Loading* o : objects) delete o;
}

// Objects still alive at shut-down are reported once per list that holds
// any and let go of: the lists end empty and the objects can still be
// destroyed later.
TEST_F(ObjectTest, ShutdownReportsEachListWithObjectsLeftAndDetachesThem) {
  const std::string line = "TslObject::StaticShutdown: 物件未全部删除。\n";
  auto reports = [&] {
    int n = 0;
    for (const std::string& l : m_lines) n += l.find(line) != std::string::npos;
    return n;
  };
  ASSERT_EQ(TslObject::FirstActive(), nullptr);
  ASSERT_EQ(TslObject::FirstInactive(), nullptr);
  TslObject::StaticShutdown();
  EXPECT_EQ(reports(), 0) << "nothing left, nothing said";

  TslObjPos* parked = new TslObjPos();
  TslObject::StaticShutdown();
  EXPECT_EQ(reports(), 1);
  EXPECT_EQ(TslObject::FirstInactive(), nullptr);
  m_lines.clear();

  TslObjPos* shown = new TslObjPos();
  shown->SetActive(true);
  TslObjPos* other = new TslObjPos();
  TslObject::StaticShutdown();
  EXPECT_EQ(reports(), 2) << "one line for each list";
  EXPECT_EQ(TslObject::FirstActive(), nullptr);
  EXPECT_EQ(TslObject::FirstInactive(), nullptr);
  delete parked;
  delete shown;
  delete other;
  // New objects take the lists up again.
  TslObjPos fresh;
  EXPECT_EQ(TslObject::FirstInactive(), &fresh);
  EXPECT_EQ(fresh.NextInList(), nullptr);
}

// ---- catalogue -----------------------------------------------------------------------

void FillCatalogue(TslObjCatalog& cat) {
  TslObjCategory* trees = cat.AddCategory(0, "trees");
  TslObjCategory* pines = cat.AddCategory(trees->m_idx, "pines");
  TslObjEntry* rock = cat.AddEntry(0, "rock", "model/rock.koa");
  rock->m_desc = "grey \"stone\" <big> & old";
  TslObjEntry* pine = cat.AddEntry(pines->m_idx, "pine", "model/pine.koa");
  pine->m_farImage = "pine_far.bmp";
  pine->m_shaded = 1;
  pine->m_shared = 1;
  pine->m_nearFactor = 0.5f;
  pine->m_box[2] = -7;
  cat.AddEntry(99, "lost", "model/lost.koa");  // unknown category: the root
}

TEST_F(ObjectTest, CataloguePackedFormKeepsEveryField) {
  TslObjCatalog cat;
  FillCatalogue(cat);
  EXPECT_EQ(cat.FindCategoryOfEntry(3), &cat);
  EXPECT_FALSE(cat.RemoveCategory(2));  // still holds an entry
  ev_base::EvMemoryArchive out;
  out.BeginWrite(256);
  ASSERT_TRUE(cat.Serialize(out));
  TslObjCatalog back;
  ev_base::EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  TslCheckedArchive checked(&in);
  ASSERT_TRUE(back.Serialize(checked));
  EXPECT_EQ(back.m_maxcid, 2);
  EXPECT_EQ(back.m_maxoid, 3);
  ASSERT_EQ(back.GetEntries().size(), 3u);
  TslObjEntry* pine = back.FindEntry(2);
  ASSERT_NE(pine, nullptr);
  EXPECT_EQ(pine->m_name, "pine");
  EXPECT_EQ(pine->m_shaded, 1);
  EXPECT_EQ(pine->m_hasFarImage, 1);
  EXPECT_EQ(pine->m_nearFactor, 0.5f);
  EXPECT_EQ(pine->m_box[2], -7);
  EXPECT_EQ(back.FindCategoryOfEntry(2)->m_name, "pines");
  EXPECT_EQ(back.FindEntry(1)->m_desc, "grey \"stone\" <big> & old");
  // Cut short: an error, never a crash.
  for (int size = 0; size < out.GetSize(); size += 7) {
    TslObjCatalog part;
    ev_base::EvMemoryArchive cut(out.GetBuffer(), size);
    TslCheckedArchive c2(&cut);
    EXPECT_FALSE(part.Serialize(c2)) << size;
  }
}

TEST_F(ObjectTest, OldCataloguesHaveSquaredFactorsAndNoShading) {
  Bytes b = {2};  // version 2
  PutU32(b, 0);   // root idx
  PutU16(b, 0);
  PutU32(b, 0);   // desc
  PutU16(b, 1);
  PutU32(b, 1);
  b.push_back('a');
  PutU32(b, 1);
  b.push_back('f');
  PutU32(b, 5);   // idx
  PutU32(b, 0);
  PutU32(b, 0);
  b.insert(b.end(), {1, 1, 0, 0});  // pickable, shared, options
  float near = 4.0f, far = 9.0f;
  for (float f : {near, far}) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(b, u);
  }
  for (int i = 0; i < 8; ++i) PutU32(b, 0);
  PutU32(b, 0);
  PutU32(b, 5);
  TslObjCatalog cat;
  ev_base::EvMemoryArchive in(b.data(), int(b.size()));
  TslCheckedArchive checked(&in);
  ASSERT_TRUE(cat.Serialize(checked));
  TslObjEntry* e = cat.FindEntry(5);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->m_nearFactor, 2.0f);
  EXPECT_FLOAT_EQ(e->m_farFactor, 3.0f);
  EXPECT_EQ(e->m_shaded, 0);
  EXPECT_EQ(e->m_shared, 1);
}

TEST_F(ObjectTest, CatalogueXmlFormWritesChildCategoriesFirstAndReadsBack) {
  TslObjCatalog cat;
  FillCatalogue(cat);
  ASSERT_TRUE(cat.SaveXml("objects.xml"));
  const std::string text = evtest::ReadFileBytes("objects.xml");
  EXPECT_EQ(text.find("<?xml version=\"1.0\"?>\n<scene_objects maxcid=\"2\" maxoid=\"3\">\n"
                      "<category idx=\"0\" name=\"root\" desc=\"\">\n<category idx=\"1\" name=\"trees\""),
            0u);
  EXPECT_LT(text.find("name=\"pines\""), text.find("name=\"rock\""));
  TslObjCatalog back;
  ASSERT_TRUE(back.LoadXml("objects.xml"));
  EXPECT_EQ(back.m_maxoid, 3);
  EXPECT_EQ(back.FindEntry(2)->m_file, "model/pine.koa");
  EXPECT_EQ(back.FindEntry(1)->m_desc, "grey \"stone\" <big> & old");
  EXPECT_EQ(back.FindCategoryOfEntry(2)->m_name, "pines");
  EXPECT_FALSE(back.LoadXml("objects.xml"));  // not empty any more
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"wrong root", "<other><category name=\"root\"/></other>"},
               {"first category not root", "<scene_objects><category name=\"x\"/></scene_objects>"},
               {"not xml", "<scene_objects><category"},
               {"empty", ""}};
  for (const Case& c : cases) {
    evtest::WriteFileBytes("bad.xml", c.text);
    TslObjCatalog empty;
    EXPECT_FALSE(empty.LoadXml("bad.xml")) << c.name;
    EXPECT_TRUE(empty.GetEntries().empty()) << c.name;
  }
}

TEST_F(ObjectTest, ACatalogueAtTheLastIdRefusesToAddWithALine) {
  // A packed catalogue with one category and one entry whose last ids are
  // the largest 32-bit values, as a file may carry them.
  TslObjCatalog source;
  source.AddCategory(0, "props");
  source.AddEntry(1, "lamp", "model/lamp.koa");
  source.m_maxcid = INT32_MAX;
  source.m_maxoid = INT32_MAX;
  ev_base::EvMemoryArchive out;
  out.BeginWrite(64);
  ASSERT_TRUE(source.Serialize(out));
  TslObjCatalog cat;
  ev_base::EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  TslCheckedArchive checked(&in);
  ASSERT_TRUE(cat.Serialize(checked));
  ASSERT_EQ(cat.m_maxcid, INT32_MAX);
  m_lines.clear();
  EXPECT_EQ(cat.AddCategory(0, "more"), nullptr);
  EXPECT_EQ(cat.AddEntry(1, "more", "model/more.koa"), nullptr);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"TslObjCatalog::AddCategory: no category id is left\n",
                                               "TslObjCatalog::AddEntry: no model id is left\n"}));
  // Nothing was added; one below the top still gives the top.
  EXPECT_EQ(cat.GetCategories().size(), 1u);
  EXPECT_EQ(cat.GetEntries().size(), 1u);
  cat.m_maxcid = INT32_MAX - 1;
  TslObjCategory* last = cat.AddCategory(0, "last");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->m_idx, INT32_MAX);
  // An empty catalogue left at the top cannot take an XML list in.
  TslObjCatalog empty;
  empty.m_maxoid = INT32_MAX;
  evtest::WriteFileBytes("one.xml",
                         "<scene_objects><category name=\"root\"><object idx=\"4\" name=\"a\" file=\"f\"/>"
                         "</category></scene_objects>");
  m_lines.clear();
  EXPECT_FALSE(empty.LoadXml("one.xml"));
  EXPECT_TRUE(empty.GetEntries().empty());
  EXPECT_EQ(m_lines, (std::vector<std::string>{"TslObjCatalog::LoadXml: no model id is left in [one.xml]\n"}));
}

TEST_F(ObjectTest, RemovingAnEntryWhoseIdxTwoCategoriesHoldTakesOutThatEntryAlone) {
  // A scene file may carry one idx twice: here in the root and in a child.
  TslObjCatalog source;
  source.AddCategory(0, "props");
  source.AddEntry(1, "lamp", "model/lamp.koa")->m_idx = 5;
  source.AddEntry(0, "crate", "model/crate.koa")->m_idx = 5;
  ev_base::EvMemoryArchive out;
  out.BeginWrite(256);
  ASSERT_TRUE(source.Serialize(out));
  TslObjCatalog cat;
  ev_base::EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  TslCheckedArchive checked(&in);
  ASSERT_TRUE(cat.Serialize(checked));
  TslObjCategory* props = cat.FindCategory(1);
  ASSERT_NE(props, nullptr);
  ASSERT_EQ(props->m_entries.size(), 1u);
  ASSERT_EQ(cat.m_entries.size(), 1u);
  // The first with the idx is the child's, read before the root's own.
  ASSERT_EQ(cat.FindEntry(5)->m_name, "lamp");

  ASSERT_TRUE(cat.RemoveEntry(5));
  EXPECT_TRUE(props->m_entries.empty()) << "the removed entry is no longer listed where it was";
  ASSERT_EQ(cat.m_entries.size(), 1u);
  EXPECT_EQ(cat.m_entries[0]->m_name, "crate");
  ASSERT_EQ(cat.GetEntries().size(), 1u);
  EXPECT_EQ(cat.GetEntries()[0], cat.m_entries[0]);
  // Both forms write what is left.
  ev_base::EvMemoryArchive again;
  again.BeginWrite(256);
  ASSERT_TRUE(cat.Serialize(again));
  ASSERT_TRUE(cat.SaveXml("left.xml"));
  const std::string text = evtest::ReadFileBytes("left.xml");
  EXPECT_NE(text.find("name=\"crate\""), std::string::npos);
  EXPECT_EQ(text.find("name=\"lamp\""), std::string::npos);
  ASSERT_TRUE(cat.RemoveEntry(5));
  EXPECT_TRUE(cat.m_entries.empty());
  EXPECT_FALSE(cat.RemoveEntry(5));
}

TEST_F(ObjectTest, CategoriesAreRemovedOnlyWhenEmptyAndFarImagesAreRecountedOnReading) {
  TslObjCatalog cat;
  FillCatalogue(cat);  // trees 1 > pines 2 (holds pine); rock and lost in the root
  TslObjCategory* empty = cat.AddCategory(1, "bushes");
  ASSERT_EQ(empty->m_idx, 3);
  EXPECT_TRUE(cat.RemoveCategory(77)) << "no such category";
  EXPECT_FALSE(cat.RemoveCategory(1)) << "has a child";
  EXPECT_FALSE(cat.RemoveCategory(2)) << "holds an entry";
  EXPECT_TRUE(cat.RemoveCategory(3));
  EXPECT_EQ(cat.FindCategory(3), nullptr);
  ASSERT_EQ(cat.FindCategory(1)->m_children.size(), 1u);
  EXPECT_EQ(cat.FindCategory(1)->m_children[0]->m_name, "pines");
  EXPECT_EQ(cat.FindCategory(0), &cat);
  // Own entries before the children's, depth first.
  EXPECT_EQ(cat.FindCategoryOfEntry(2), cat.FindCategory(2));
  EXPECT_EQ(cat.FindCategory(1)->FindCategoryOfEntry(1), nullptr);
  EXPECT_EQ(cat.FindCategoryOfEntry(42), nullptr);

  // The far-image flag follows the name, whatever it said before writing.
  TslObjEntry* rock = cat.FindEntry(1);
  rock->m_hasFarImage = 1;  // no far image named
  cat.FindEntry(2)->m_hasFarImage = 0;  // names one
  ev_base::EvMemoryArchive out;
  out.BeginWrite(256);
  ASSERT_TRUE(cat.Serialize(out));
  TslObjCatalog back;
  ev_base::EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  TslCheckedArchive checked(&in);
  ASSERT_TRUE(back.Serialize(checked));
  EXPECT_EQ(back.FindEntry(1)->m_hasFarImage, 0);
  EXPECT_EQ(back.FindEntry(2)->m_hasFarImage, 1);
  EXPECT_EQ(back.m_maxcid, 3) << "the last category idx handed out stays";
}

// ---- terrain textures ------------------------------------------------------------------

TEST_F(ObjectTest, TerrainTextureListsKeepStoredIds) {
  TslTerrainManager empty;
  ev_base::EvMemoryArchive out;
  out.BeginWrite(64);
  ASSERT_TRUE(empty.Serialize(out));
  EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize()), (Bytes{1, 0, 0, 0, 0, 1, 0, 0, 0}));
  TslTerrainManager list;
  list.AddTexture()->m_name = "grass";
  list.AddTexture()->m_name = "sand";
  list.AddTexture()->m_id = 1;  // a duplicate id
  EXPECT_TRUE(list.RemoveTexture(1));
  EXPECT_EQ(list.FindTexture(1)->m_name, "");  // only the first went
  EXPECT_EQ(TslTerrainManager::GetTexturePath(list.TextureAt(0)), "scene\\texture\\terrain\\terrain00.bmp");
  out.BeginWrite(64);
  ASSERT_TRUE(list.Serialize(out));
  TslTerrainManager back;
  ev_base::EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  TslCheckedArchive checked(&in);
  ASSERT_TRUE(back.Serialize(checked));
  EXPECT_EQ(back.CountTextures(), 2);
  EXPECT_EQ(back.TextureAt(0)->m_id, 2u);
  EXPECT_EQ(back.GetNextId(), 4u);
  EXPECT_FLOAT_EQ(back.TextureAt(0)->m_transform[4], 0.02f);
  // Walking the list: from the first record on, then nothing.
  back.Rewind();
  std::vector<uint32_t> ids;
  while (TslTerrainTexture* t = back.Next()) ids.push_back(t->m_id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(back.Next(), nullptr);
  back.Rewind();
  ASSERT_NE(back.Next(), nullptr);
  TslTerrainManager none;
  none.Rewind();
  EXPECT_EQ(none.Next(), nullptr);
}

}  // namespace

namespace tsl_obj_test {
std::string AssertOf(EvClassType* type) {
  try {
    TslObject::IsKindOfObject(type);
  } catch (const char* text) {
    return text;
  }
  return "";
}
}  // namespace tsl_obj_test

TEST_F(ObjectTest, OnlyClassesOfSceneObjectsPassTheKindCheck) {
  using tsl_obj_test::AssertOf;
  EXPECT_EQ(TslObject::IsKindOfObject(&TslObjModel::ms_classType), &TslObjModel::ms_classType);
  EXPECT_EQ(TslObject::IsKindOfObject(&TslObject::ms_classType), &TslObject::ms_classType);
  EXPECT_NE(AssertOf(nullptr).find("pClass!=NULL"), std::string::npos) << AssertOf(nullptr);
  const std::string other = AssertOf(&ev_base::EvObject::ms_classType);
  EXPECT_NE(other.find("pClass->IsDerivedFrom(EV_CLASS_TYPE(TslObject))"), std::string::npos) << other;
}
