#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_object.h"
#include "sdk/base/ev_event_test_support.h"

using ev_base::EvMemoryArchive;
using ev_base::EvObject;
using evtest::EventFixture;
using evtest::InChild;
using evtest::Thrown;

namespace {

EvEvent evPoke("ObjPoke", "i", ED_LOCAL);

std::vector<std::string> g_calls;

// A small family: ObjAnimal <- ObjDog, ObjAnimal <- ObjCat, ObjDog <- ObjPuppy,
// and two plain classes without handlers of their own.
class ObjAnimal : public EvObject {
  EV_OBJECT_DECLARE(ObjAnimal)
 public:
  void OnPoke(int32_t v) { g_calls.push_back("animal " + std::to_string(v)); }
};
class ObjDog : public ObjAnimal {
  EV_OBJECT_DECLARE(ObjDog)
 public:
  void OnPoke(int32_t v) { g_calls.push_back("dog " + std::to_string(v)); }
};
class ObjCat : public ObjAnimal {
  EV_OBJECT_DECLARE(ObjCat)
};
class ObjPuppy : public ObjDog {
  EV_OBJECT_DECLARE(ObjPuppy)
};
class ObjPlainA : public EvObject {
  EV_OBJECT_DECLARE(ObjPlainA)
};
class ObjPlainB : public EvObject {
  EV_OBJECT_DECLARE(ObjPlainB)
};
// Keeps itself on "remove".
class ObjSticky : public ObjPlainA {
  EV_OBJECT_DECLARE(ObjSticky)
 public:
  void OnRemove() { g_calls.push_back("sticky stays"); }
};
// A game-object class with an id.
class ObjGame : public EvObject {
  EV_OBJECT_DECLARE(ObjGame)
};
class ObjScene : public EvObject {
  EV_OBJECT_DECLARE(ObjScene)
};
// An id class derived from another: the subtree test of the dump.
class ObjAbstract : public EvObject {
  EV_OBJECT_DECLARE(ObjAbstract)
};

const EvClassHandlerEntry s_animalHandlers[] = {{&evPoke, EV_HANDLER(&ObjAnimal::OnPoke)}, {nullptr, {}}};
const EvClassHandlerEntry s_dogHandlers[] = {{&evPoke, EV_HANDLER(&ObjDog::OnPoke)},
                                             {&evPoke, EV_HANDLER(&ObjAnimal::OnPoke)},
                                             {nullptr, {}}};
const EvClassHandlerEntry s_stickyHandlers[] = {{&g_evRemove, EV_HANDLER(&ObjSticky::OnRemove)}, {nullptr, {}}};

EV_OBJECT_IMPLEMENT(ObjAnimal, ev_base::EvObject, 0, s_animalHandlers)
EV_OBJECT_IMPLEMENT(ObjDog, ObjAnimal, 0, s_dogHandlers)
EV_OBJECT_IMPLEMENT(ObjCat, ObjAnimal, 0, nullptr)
EV_OBJECT_IMPLEMENT(ObjPuppy, ObjDog, 0, nullptr)
EV_OBJECT_IMPLEMENT(ObjPlainA, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(ObjPlainB, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(ObjSticky, ObjPlainA, 0, s_stickyHandlers)
EV_OBJECT_IMPLEMENT(ObjGame, ev_base::EvObject, 1001, nullptr)
EV_OBJECT_IMPLEMENT(ObjScene, ev_base::EvObject, 401, nullptr)
EV_OBJECT_IMPLEMENT_ABSTRACT(ObjAbstract, ev_base::EvObject, 0, nullptr)

std::vector<uint8_t> Stored(EvMemoryArchive& ar) {
  return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
}

EvObject* Creator() { return nullptr; }

}  // namespace

// ---- registration, before start-up ---------------------------------------------------------

TEST(ClassRegistry, ListIsSortedByName) {
  const EvClassType* previous = nullptr;
  int n = 0;
  for (const EvClassType* type = EvClassType::GetFirst(); type; type = type->GetNext(), ++n) {
    if (previous) {
      EXPECT_LT(strcmp(previous->GetName(), type->GetName()), 0) << type->GetName();
    }
    previous = type;
  }
  EXPECT_EQ(n, EvClassType::GetRegisteredCount());
  EXPECT_GE(n, 11);
}

TEST(ClassRegistry, DuplicateNameStopsRegistration) {
  int count = EvClassType::GetRegisteredCount();
  std::string text = Thrown([] { new EvClassType("ObjDog", 0, 4, &Creator, nullptr, nullptr); });
  EXPECT_NE(text.find("Assert: class name registered twice: ObjDog\n"), std::string::npos) << text;
  EXPECT_EQ(EvClassType::GetRegisteredCount(), count);
}

TEST(ClassRegistry, DuplicateIdMetBeforeTheInsertionPointStopsRegistration) {
  // "ObjGame2" sorts after "ObjGame" (id 1001): the walk meets it.
  std::string text = Thrown([] { new EvClassType("ObjGame2", 1001, 4, &Creator, nullptr, nullptr); });
  EXPECT_NE(text.find("Assert: class id 1001 registered twice: ObjGame and ObjGame2\n"), std::string::npos) << text;
  // "ObjFox" sorts just before "ObjGame": the first record after the place is checked too.
  text = Thrown([] { new EvClassType("ObjFox", 1001, 4, &Creator, nullptr, nullptr); });
  EXPECT_NE(text.find("registered twice: ObjGame and ObjFox"), std::string::npos) << text;
}

TEST(ClassRegistry, DuplicateIdBehindTheInsertionPointIsNotSeen) {
  // "ObjAardvark" lands before "ObjAbstract"; "ObjScene" (401) lies further on.
  std::string result = InChild([] {
    EvClassType* late = new EvClassType("ObjAardvark", 401, 4, &Creator, nullptr, nullptr);
    return std::string(late->GetNext()->GetName());
  });
  EXPECT_EQ(result, "ObjAbstract");
}

TEST(ClassRegistry, RecordsCannotBeMadeCopiedOrAssigned) {
  std::string text = Thrown([] { EvClassType t; });
  EXPECT_EQ(text, "File: 'sdk/base/src/core/ev_object.cpp' Line: 16 \nAssert: 使用方法错误\n");
  text = Thrown([] { EvClassType t(ObjDog::ms_classType); });
  EXPECT_NE(text.find("Line: 21 \nAssert: 使用方法错误\n"), std::string::npos) << text;
  text = Thrown([] { ObjCat::ms_classType = ObjDog::ms_classType; });
  EXPECT_NE(text.find("Line: 26 \nAssert: 使用方法错误\n"), std::string::npos) << text;
}

TEST(ClassRegistry, LookupsWorkThroughTheListBeforeStartup) {
  if (evtest::RanInAFreshProcess()) return;
  ASSERT_FALSE(EvClassType::IsRegistryInitialized());
  EXPECT_EQ(EvClassType::FindByName("ObjCat"), &ObjCat::ms_classType);
  EXPECT_EQ(EvClassType::FindById(401), &ObjScene::ms_classType);
  EXPECT_EQ(EvClassType::FindById(0), nullptr);
  // Every index is 0 before start-up, so every membership test holds.
  EXPECT_TRUE(ObjCat::ms_classType.IsDerivedFrom(&ObjDog::ms_classType));
}

// ---- the started registry ----------------------------------------------------------------

class ClassRegistryTest : public EventFixture {};

TEST_F(ClassRegistryTest, FindsByNameAndId) {
  EXPECT_EQ(EvClassType::FindByName("ObjPuppy"), &ObjPuppy::ms_classType);
  EXPECT_EQ(EvClassType::FindByName("EvObject"), &EvObject::ms_classType);
  EXPECT_EQ(EvClassType::FindByName("objpuppy"), nullptr);
  EXPECT_EQ(EvClassType::FindByName("ObjZzz"), nullptr);
  EXPECT_EQ(EvClassType::FindById(1001), &ObjGame::ms_classType);
  EXPECT_EQ(EvClassType::FindById(401), &ObjScene::ms_classType);
  EXPECT_EQ(EvClassType::FindById(0), nullptr);
  EXPECT_EQ(EvClassType::FindById(402), nullptr);
  // Every registered class is found by its own name.
  for (EvClassType* type = EvClassType::GetFirst(); type; type = type->GetNext())
    EXPECT_EQ(EvClassType::FindByName(type->GetName()), type);
}

TEST_F(ClassRegistryTest, CreatesByNameAndIdOrSaysWhyNot) {
  int live = EvObject::GetLiveCount();
  EvObject* dog = EvClassType::CreateInstanceByName("ObjDog");
  ASSERT_NE(dog, nullptr);
  EXPECT_EQ(dog->GetClassType(), &ObjDog::ms_classType);
  EvObject* game = EvClassType::CreateInstanceById(1001);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->GetClassType(), &ObjGame::ms_classType);
  EXPECT_EQ(EvObject::GetLiveCount(), live + 2);
  delete dog;
  delete game;
  EXPECT_EQ(EvClassType::CreateInstanceByName("ObjNothing"), nullptr);
  EXPECT_EQ(EvClassType::CreateInstanceById(999), nullptr);
  EXPECT_TRUE(m_lines.empty()) << AllLines();

  EXPECT_EQ(EvClassType::CreateInstanceByName("EvObject"), nullptr);
  EXPECT_TRUE(Logged("EvClassType: Trying to create object which is not EV_OBJECT_DECLARE: EvObject.\n")) << AllLines();
  EXPECT_EQ(EvClassType::CreateInstanceByName("ObjAbstract"), nullptr);
  EXPECT_TRUE(Logged("Cannot instanciate abstract class ObjAbstract.")) << AllLines();
  EXPECT_EQ(EvObject::CreateAbstract(), nullptr);
  EXPECT_TRUE(Logged("Cannot instanciate abstract class EvObject.")) << AllLines();
}

TEST_F(ClassRegistryTest, MembershipByPreOrderRange) {
  ObjPuppy puppy;
  EXPECT_TRUE(puppy.IsKindOf(&ObjPuppy::ms_classType));
  EXPECT_TRUE(puppy.IsKindOf(&ObjDog::ms_classType));
  EXPECT_TRUE(puppy.IsKindOf(&EvObject::ms_classType));
  EXPECT_FALSE(puppy.IsKindOf(&ObjCat::ms_classType));
  ObjDog dog;
  EXPECT_FALSE(dog.IsKindOf(&ObjPuppy::ms_classType));
  EXPECT_EQ(EvObject::ms_classType.GetIndex(), 0);
  EXPECT_EQ(EvObject::ms_classType.GetLastIndex(), EvClassType::GetRegisteredCount() - 1);
  EXPECT_EQ(ObjDog::ms_classType.GetLastIndex() - ObjDog::ms_classType.GetIndex(), 1);
  EXPECT_EQ(ObjAnimal::ms_classType.GetLastIndex() - ObjAnimal::ms_classType.GetIndex(), 3);
}

TEST_F(ClassRegistryTest, DerivedHandlersReplaceTheirBasesFirstEntryWins) {
  g_calls.clear();
  ObjAnimal animal;
  ObjDog dog;
  ObjPuppy puppy;
  ObjCat cat;
  EXPECT_TRUE(animal.ProcessEvent1(&evPoke, EvArg('i', 1)));
  EXPECT_TRUE(dog.ProcessEvent1(&evPoke, EvArg('i', 2)));
  EXPECT_TRUE(puppy.ProcessEvent1(&evPoke, EvArg('i', 3)));
  EXPECT_TRUE(cat.ProcessEvent1(&evPoke, EvArg('i', 4)));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"animal 1", "dog 2", "dog 3", "animal 4"}));
  // Classes without handlers of their own share their base's table.
  EXPECT_FALSE(ObjPuppy::ms_classType.OwnsHandlerTable());
  EXPECT_EQ(ObjPuppy::ms_classType.GetHandlerTable(), ObjDog::ms_classType.GetHandlerTable());
  EXPECT_TRUE(ObjDog::ms_classType.OwnsHandlerTable());
}

TEST_F(ClassRegistryTest, PlainClassesShareTheRootTableAndAnswerRemove) {
  EXPECT_EQ(ObjPlainA::ms_classType.GetHandlerTable(), EvObject::ms_classType.GetHandlerTable());
  EXPECT_EQ(ObjPlainB::ms_classType.GetHandlerTable(), EvObject::ms_classType.GetHandlerTable());
  int live = EvObject::GetLiveCount();
  EvObject* a = new ObjPlainA();
  EvObject* b = new ObjPlainB();
  EXPECT_TRUE(a->ProcessEvent0(&g_evRemove));
  EXPECT_TRUE(b->ProcessEvent0(&g_evRemove));
  EXPECT_EQ(EvObject::GetLiveCount(), live + 2);
  EvEvent::ServiceEvents();
  EXPECT_EQ(EvObject::GetLiveCount(), live);
}

TEST_F(ClassRegistryTest, OwnRemoveHandlerKeepsOnlyThatClassAlive) {
  g_calls.clear();
  int live = EvObject::GetLiveCount();
  ObjSticky* sticky = new ObjSticky();
  EvObject* plain = new ObjPlainA();
  EXPECT_TRUE(sticky->ProcessEvent0(&g_evRemove));
  EXPECT_TRUE(plain->ProcessEvent0(&g_evRemove));
  EvEvent::ServiceEvents();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"sticky stays"}));
  EXPECT_EQ(EvObject::GetLiveCount(), live + 1);
  delete sticky;
}

TEST_F(ClassRegistryTest, SecondStartWarnsAndRestartGivesTheSameNumbers) {
  EvClassType::InitRegistry();
  EXPECT_TRUE(Logged("...Already init\n")) << AllLines();
  std::vector<int> before;
  for (EvClassType* type = EvClassType::GetFirst(); type; type = type->GetNext()) {
    before.push_back(type->GetIndex());
    before.push_back(type->GetLastIndex());
  }
  EvClassType::ShutdownRegistry();
  EXPECT_EQ(ObjDog::ms_classType.GetHandlerTable(), nullptr);
  EXPECT_EQ(ObjDog::ms_classType.GetLastIndex(), 0);
  EvClassType::InitRegistry();
  std::vector<int> after;
  for (EvClassType* type = EvClassType::GetFirst(); type; type = type->GetNext()) {
    after.push_back(type->GetIndex());
    after.push_back(type->GetLastIndex());
  }
  EXPECT_EQ(before, after);
  ObjPuppy puppy;
  g_calls.clear();
  EXPECT_TRUE(puppy.ProcessEvent1(&evPoke, EvArg('i', 9)));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"dog 9"}));
}

// ---- class references -------------------------------------------------------------------

TEST_F(ClassRegistryTest, ClassReferencesAreWrittenByIdOrName) {
  EvMemoryArchive withId;
  withId.BeginWrite(16);
  ObjGame::ms_classType.WriteClassRef(withId);
  EXPECT_EQ(Stored(withId), (std::vector<uint8_t>{0xE9, 0x03, 0xE9, 0x03}));

  EvMemoryArchive byName;
  byName.BeginWrite(16);
  EvObject::ms_classType.WriteClassRef(byName);
  std::vector<uint8_t> expected = {0x00, 0x00, 0x08};
  for (char c : std::string("EvObject")) expected.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(Stored(byName), expected);

  EvMemoryArchive readBack(byName.GetBuffer(), byName.GetSize());
  EXPECT_EQ(EvClassType::ReadClassRef(readBack), &EvObject::ms_classType);
  EvMemoryArchive readId(withId.GetBuffer(), withId.GetSize());
  EXPECT_EQ(EvClassType::ReadClassRef(readId), &ObjGame::ms_classType);
}

struct ClassRefCase {
  const char* label;
  std::vector<uint8_t> bytes;
  const EvClassType* expected;
};

TEST_F(ClassRegistryTest, ReadsEveryFormAndRefusesBadOnes) {
  const std::vector<uint8_t> wide = {0xFF, 0xFF, 0x08, 0x00, 'E', 'v', 'O', 'b', 'j', 'e', 'c', 't'};
  std::vector<uint8_t> tooLong = {0x00, 0x00, 64};
  tooLong.insert(tooLong.end(), 64, 'A');
  std::vector<uint8_t> tooLongWide = {0xFF, 0xFF, 64, 0};
  tooLongWide.insert(tooLongWide.end(), 64, 'A');
  const ClassRefCase cases[] = {
      {"wide form", wide, &EvObject::ms_classType},
      {"name of 64", tooLong, nullptr},
      {"wide name of 64", tooLongWide, nullptr},
      {"truncated name", {0x00, 0x00, 0x08, 'E', 'v'}, nullptr},
      {"truncated id", {0xE9, 0x03, 0xE9}, nullptr},
      {"empty", {}, nullptr},
      {"unknown id", {0x10, 0x27, 0x10, 0x27}, nullptr},
      {"second id decides", {0x01, 0x00, 0xE9, 0x03}, &ObjGame::ms_classType},
  };
  for (const ClassRefCase& c : cases) {
    SCOPED_TRACE(c.label);
    EvMemoryArchive ar(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(EvClassType::ReadClassRef(ar), c.expected);
  }
}

TEST_F(ClassRegistryTest, ClassReferenceDirectionAndIdAreChecked) {
  EvMemoryArchive loading(nullptr, 0);
  std::string text = Thrown([&] { ObjGame::ms_classType.WriteClassRef(loading); });
  EXPECT_NE(text.find("Line: 210 \nAssert: ar.IsStoring()\n"), std::string::npos) << text;
  EvMemoryArchive storing;
  storing.BeginWrite(16);
  text = Thrown([&] { EvClassType::ReadClassRef(storing); });
  EXPECT_NE(text.find("Line: 227 \nAssert: ar.IsLoading()\n"), std::string::npos) << text;
  std::string result = InChild([] {
    EvClassType* bad = new EvClassType("ObjBadId", 0xFFFF, 4, &Creator, nullptr, nullptr);
    EvMemoryArchive out;
    out.BeginWrite(16);
    bad->WriteClassRef(out);
    return std::string("written");
  });
  EXPECT_NE(result.find("Line: 211 \nAssert: m_wClassTypeID!=0xFFFF\n"), std::string::npos) << result;
}

// ---- reports ---------------------------------------------------------------------------

TEST_F(ClassRegistryTest, DumpWritesTheTreeIndentedUnderItsBases) {
  std::vector<std::string> lines;
  ev_base::EvLog log("dump");
  log.AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::KeepOutput(&lines)));
  EvClassType::DumpClasses(&log);
  ASSERT_FALSE(lines.empty());
  char header[128];
  snprintf(header, sizeof header, " %-30s %4s %4s %4s %6s\n", "类名", "类ID", "子类", "事件", "大小");
  EXPECT_EQ(lines[0], header);
  char expected[128];
  snprintf(expected, sizeof expected, " %-30s %4d %4d %4d %6d\n", "EvObject", 0,
           EvClassType::GetRegisteredCount() - 1, 2, static_cast<int>(sizeof(EvObject)));
  EXPECT_EQ(lines[1], expected);
  snprintf(expected, sizeof expected, " %-30s %4d %4d %4d %6d\n", "      ObjPuppy", 0, 0, 0,
           static_cast<int>(sizeof(ObjPuppy)));
  bool found = false;
  for (const std::string& line : lines) found |= line == expected;
  EXPECT_TRUE(found) << expected;
  snprintf(expected, sizeof expected, " %-30s %4d %4d %4d %6d\n", "  ObjGame", 1001, 0, 0,
           static_cast<int>(sizeof(ObjGame)));
  found = false;
  for (const std::string& line : lines) found |= line == expected;
  EXPECT_TRUE(found) << expected;
  EXPECT_EQ(static_cast<int>(lines.size()), EvClassType::GetRegisteredCount() + 1);
  std::string text = Thrown([] { EvClassType::DumpClasses(nullptr); });
  EXPECT_NE(text.find("Line: 1285 \nAssert: pLog!=NULL\n"), std::string::npos) << text;
}

TEST_F(ClassRegistryTest, MemoryReportCountsLiveObjects) {
  std::vector<std::string> lines;
  ev_base::EvLog log("mem");
  log.AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::KeepOutput(&lines)));
  ObjCat a, b;
  EvObject::ReportMemoryStatus(&log);
  ASSERT_EQ(lines.size(), 1u);
  std::string tail = " objects\n";
  std::string count = " in " + std::to_string(EvObject::GetLiveCount()) + tail;
  EXPECT_EQ(lines[0].rfind("Object memory status: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(count), std::string::npos) << lines[0];
  EXPECT_GE(EvObject::GetLiveCount(), 2);
}

TEST_F(ClassRegistryTest, HandlerOutsideTheTableFailsTheBuild) {
  std::string result = InChild([] {
    EvClassType::ShutdownRegistry();
    EvEvent::ShutdownEventSystem();
    static EvEvent refused("ObjRefused", "q", ED_LOCAL);
    static const EvClassHandlerEntry handlers[] = {{&refused, EV_HANDLER(&ObjAnimal::OnPoke)}, {nullptr, {}}};
    new EvClassType("ObjBroken", 0, 4, &Creator, &EvObject::ms_classType, handlers);
    EvClassType::InitRegistry();
    return std::string("built");
  });
  EXPECT_NE(result.find("Line: 150 \nAssert: ev>=0 && ev<num\n"), std::string::npos) << result;
}
