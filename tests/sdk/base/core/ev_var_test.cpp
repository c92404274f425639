#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_event.h"
#include "base/core/ev_object.h"
#include "base/core/ev_var.h"
#include "sdk/base/ev_event_test_support.h"

using ev_base::EvCommandMgr;
using ev_base::EvLog;
using ev_base::EvLogOutput;
using ev_base::EvObject;
using ev_base::SmartPtr;
using evtest::EventFixture;
using evtest::KeepOutput;

namespace {

// ---- a class with properties ------------------------------------------------------------

class CvPart : public EvObject {
  EV_OBJECT_DECLARE(CvPart)

 public:
  int32_t weight = 4;
};

EV_OBJECT_IMPLEMENT(CvPart, ev_base::EvObject, 0, nullptr)

EvObjectProperty s_cvPartWeight(&CvPart::ms_classType, "weight", EvVar::VF_INT,
                                EV_PROPERTY_OFFSET(CvPart, weight));

class CvUnit : public EvObject {
  EV_OBJECT_DECLARE(CvUnit)

 public:
  int32_t hp = 30;
  bool alive = true;
  float speed = 1.5f;
  std::string title = "knight";
  int32_t secret = 77;
  CvUnit* buddy = nullptr;
  CvPart part;
};

EV_OBJECT_IMPLEMENT(CvUnit, ev_base::EvObject, 0, nullptr)

EvObjectProperty s_cvUnitHp(&CvUnit::ms_classType, "hp", EvVar::VF_INT, EV_PROPERTY_OFFSET(CvUnit, hp));
EvObjectProperty s_cvUnitAlive(&CvUnit::ms_classType, "alive", EvVar::VF_BOOL | EvVar::VF_NOTIFY,
                               EV_PROPERTY_OFFSET(CvUnit, alive));
EvObjectProperty s_cvUnitSpeed(&CvUnit::ms_classType, "speed", EvVar::VF_FLOAT,
                               EV_PROPERTY_OFFSET(CvUnit, speed));
EvObjectProperty s_cvUnitTitle(&CvUnit::ms_classType, "title", EvVar::VF_STRING,
                               EV_PROPERTY_OFFSET(CvUnit, title));
EvObjectProperty s_cvUnitSecret(&CvUnit::ms_classType, "secret", EvVar::VF_INT | (50u << 24),
                                EV_PROPERTY_OFFSET(CvUnit, secret));
EvObjectProperty s_cvUnitBuddy(&CvUnit::ms_classType, "buddy", EvVar::VF_POINTER,
                               EV_PROPERTY_OFFSET(CvUnit, buddy));
EvObjectProperty s_cvUnitPart(&CvUnit::ms_classType, "part", EvVar::VF_STRUCT,
                              EV_PROPERTY_OFFSET(CvUnit, part));

// ---- variables declared before main ------------------------------------------------------

EvVar cvInt("cv_int", EvVar::VF_INT, 5, 0, 10);
EvVar cvBool("cv_bool", EvVar::VF_BOOL, true);
EvVar cvFloat("cv_float", EvVar::VF_FLOAT, 0.5f, 0.0f, 1.0f);
EvVar cvText("cv_text", EvVar::VF_STRING, "hello");
EvVar cvUnit("cv_unit", EvVar::VF_POINTER, static_cast<EvObject*>(nullptr));
EvVar cvLow("cv_low", 0x01000000u | EvVar::VF_INT, 3, 0, -1);
EvVar cvZero("cv_zero", 0x80000000u | EvVar::VF_BOOL, false);
EvVar cvNotify("cv_notify", EvVar::VF_INT | EvVar::VF_NOTIFY, 1, 0, -1);

int32_t g_boundInt = 12;
EvVar cvBound("cv_bound", EvVar::VF_INT, &g_boundInt, 0, 20);

// Values the tests start from.
void ResetVariables(CvUnit* unit) {
  cvInt.SetInt(5);
  cvBool.SetBool(true);
  cvFloat.SetFloat(0.5f);
  cvText.SetString("hello");
  cvUnit.SetObject(unit);
  cvLow.SetInt(3);
  cvZero.SetBool(false);
}

std::vector<uintptr_t> g_modified;
void OnVarModified(uintptr_t variable, uintptr_t) { g_modified.push_back(variable); }

// ---- nodes on their own --------------------------------------------------------------------

struct IntCase {
  int32_t minimum;
  int32_t maximum;
  int32_t set;
  int32_t holds;
};

class VarIntRangeTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(VarIntRangeTest, ClampsOnlyWithARange) {
  const IntCase& c = GetParam();
  EvVar v("cvt_range", EvVar::VF_INT, 0, c.minimum, c.maximum);
  EXPECT_EQ(v.HasRange(), c.maximum >= c.minimum);
  EXPECT_TRUE(v.SetInt(c.set));
  EXPECT_EQ(v.GetInt(), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Cases, VarIntRangeTest,
                         ::testing::Values(IntCase{0, 10, 15, 10}, IntCase{0, 10, -3, 0}, IntCase{0, 10, 7, 7},
                                           IntCase{0, -1, 15, 15}, IntCase{0, -1, -3, -3},
                                           IntCase{4, 4, 9, 4}));

TEST(VarNode, FloatRangeNeedsMinimumNotAboveMaximum) {
  EvVar ranged("cvt_f1", EvVar::VF_FLOAT, 0.0f, -1.0f, 1.0f);
  EvVar open("cvt_f2", EvVar::VF_FLOAT, 0.0f, 1.0f, -1.0f);
  ranged.SetFloat(2.5f);
  open.SetFloat(2.5f);
  EXPECT_FLOAT_EQ(ranged.GetFloat(), 1.0f);
  EXPECT_FLOAT_EQ(open.GetFloat(), 2.5f);
  ranged.SetFloat(-7.0f);
  EXPECT_FLOAT_EQ(ranged.GetFloat(), -1.0f);
}

struct TextCase {
  uint32_t type;
  const char* text;
  const char* shows;  // the value as the tests read it back
  bool taken;
};

class VarFromTextTest : public ::testing::TestWithParam<TextCase> {};

std::string Shown(const EvVar& v) {
  char text[64];
  switch (v.GetType()) {
    case EvVar::VF_BOOL: return v.GetBool() ? "true" : "false";
    case EvVar::VF_INT: return std::to_string(v.GetInt());
    case EvVar::VF_FLOAT: snprintf(text, sizeof text, "%.3f", v.GetFloat()); return text;
    case EvVar::VF_STRING: return v.GetString();
    default: return "?";
  }
}

TEST_P(VarFromTextTest, ConvertsByType) {
  const TextCase& c = GetParam();
  EvVar b("cvt_b", EvVar::VF_BOOL, false);
  EvVar i("cvt_i", EvVar::VF_INT, 1, -100, 100);
  EvVar f("cvt_f", EvVar::VF_FLOAT, 1.0f, 0.0f, -1.0f);
  EvVar s("cvt_s", EvVar::VF_STRING, "x");
  EvVar o("cvt_o", EvVar::VF_POINTER, static_cast<EvObject*>(nullptr));
  EvVar* v = c.type == EvVar::VF_BOOL ? &b : c.type == EvVar::VF_INT ? &i : c.type == EvVar::VF_FLOAT ? &f
             : c.type == EvVar::VF_STRING ? &s : &o;
  EXPECT_EQ(v->SetFromText(c.text), c.taken);
  EXPECT_EQ(Shown(*v), c.shows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VarFromTextTest,
    ::testing::Values(TextCase{EvVar::VF_BOOL, "TRUE", "true", true}, TextCase{EvVar::VF_BOOL, "false", "false", true},
                      TextCase{EvVar::VF_BOOL, "2", "true", true}, TextCase{EvVar::VF_BOOL, "0", "false", true},
                      TextCase{EvVar::VF_BOOL, "Trueish", "true", true},
                      TextCase{EvVar::VF_BOOL, "FaLsE!", "false", true},
                      TextCase{EvVar::VF_BOOL, "-1", "true", true}, TextCase{EvVar::VF_BOOL, "yes", "false", true},
                      TextCase{EvVar::VF_INT, "42", "42", true}, TextCase{EvVar::VF_INT, "12abc", "12", true},
                      TextCase{EvVar::VF_INT, "abc", "0", true}, TextCase{EvVar::VF_INT, "1000", "100", true},
                      TextCase{EvVar::VF_INT, "-1000", "-100", true},
                      // Past the int range: still above the maximum, below the minimum, non-zero.
                      TextCase{EvVar::VF_INT, "4294967296", "100", true},
                      TextCase{EvVar::VF_INT, "-99999999999999999999", "-100", true},
                      TextCase{EvVar::VF_BOOL, "4294967296", "true", true},
                      TextCase{EvVar::VF_FLOAT, "0.25", "0.250", true}, TextCase{EvVar::VF_FLOAT, "x", "0.000", true},
                      TextCase{EvVar::VF_STRING, "two words", "two words", true},
                      TextCase{EvVar::VF_STRING, "", "", true}, TextCase{EvVar::VF_POINTER, "5", "?", false}));

TEST(VarNode, LevelComesFromTheFlagsWordOrIsNine) {
  EvVar plain("cvt_l1", EvVar::VF_INT, 0, 0, -1);
  EvVar five("cvt_l2", 0x05000000u | EvVar::VF_INT, 0, 0, -1);
  EvVar zero("cvt_l3", 0x80000000u | EvVar::VF_INT, 0, 0, -1);
  EvVar top("cvt_l4", 0x7F000000u | EvVar::VF_INT, 0, 0, -1);
  EXPECT_EQ(plain.GetLevel(), 9);
  EXPECT_EQ(five.GetLevel(), 5);
  EXPECT_EQ(zero.GetLevel(), 0);
  EXPECT_EQ(top.GetLevel(), 127);
  // The declaring constructor sets the type.
  EvVar typed("cvt_l5", EvVar::VF_STRING, 3, 0, -1);
  EXPECT_EQ(typed.GetType(), static_cast<uint32_t>(EvVar::VF_INT));
}

TEST(VarNode, WrongTypeChangesNothing) {
  EvVar b("cvt_t", EvVar::VF_BOOL, true);
  EXPECT_FALSE(b.SetInt(0));
  EXPECT_FALSE(b.SetString("false"));
  EXPECT_TRUE(b.GetBool());
  EXPECT_FALSE(b.IsModified());
  EXPECT_EQ(b.GetInt(), 0);
  EXPECT_STREQ(b.GetString(), "");
  EXPECT_TRUE(b.SetBool(false));
  EXPECT_TRUE(b.IsModified());
}

TEST(VarNode, BoundVariablesWorkOnTheModulesValue) {
  int32_t limit = 7;
  EvVar v("cvt_bound", EvVar::VF_INT, &limit, 0, 10);
  EXPECT_EQ(v.GetInt(), 7);
  v.SetInt(50);
  EXPECT_EQ(limit, 10);
  limit = 3;
  EXPECT_EQ(v.GetInt(), 3);

  EvVar own("cvt_own", EvVar::VF_INT, static_cast<int32_t*>(nullptr), 0, -1);
  EXPECT_EQ(own.GetInt(), 0);
  int32_t other = 99;
  EXPECT_TRUE(own.Bind(&other));
  EXPECT_EQ(own.GetInt(), 99);
  own.SetInt(5);
  EXPECT_EQ(other, 5);
  own.ResetBinding();
  EXPECT_EQ(own.GetInt(), 99);  // the value taken when it was bound
  own.SetInt(1);
  EXPECT_EQ(other, 5);

  std::string name = "first";
  EvVar text("cvt_text", EvVar::VF_STRING, &name);
  text.SetString("second");
  EXPECT_EQ(name, "second");
  bool flag = true;
  EvVar b("cvt_flag", EvVar::VF_BOOL, &flag);
  b.SetFromText("false");
  EXPECT_FALSE(flag);
  float speed = 2.0f;
  EvVar f("cvt_speed", EvVar::VF_FLOAT, &speed, 0.0f, 3.0f);
  f.SetFloat(9.0f);
  EXPECT_FLOAT_EQ(speed, 3.0f);
  EXPECT_FALSE(f.Bind(&limit));
}

TEST(VarNode, MembersWorkOnAnObjectAndNeedOne) {
  CvUnit unit;
  EXPECT_TRUE(s_cvUnitHp.IsMember());
  EXPECT_EQ(s_cvUnitHp.GetInt(&unit), 30);
  EXPECT_TRUE(s_cvUnitHp.SetInt(&unit, 31));
  EXPECT_EQ(unit.hp, 31);
  EXPECT_FALSE(s_cvUnitHp.IsModified());  // members leave the flag alone
  EXPECT_FALSE(s_cvUnitHp.SetInt(40));    // not without an object
  EXPECT_FALSE(s_cvUnitHp.SetFromText("5"));
  EXPECT_FALSE(s_cvUnitHp.SetBool(&unit, true));
  EXPECT_EQ(unit.hp, 31);
  EXPECT_EQ(s_cvUnitHp.GetInt(), 0);
  EXPECT_TRUE(s_cvUnitTitle.SetFromText("king", &unit));
  EXPECT_EQ(unit.title, "king");
  EXPECT_EQ(s_cvUnitPart.GetStruct(&unit), &unit.part);
  EXPECT_EQ(s_cvUnitBuddy.GetPointer(&unit), nullptr);
  // Members never enter the tree's start-up chain.
  for (EvVar* v = EvVar::GetFirstDeclared(); v; v = v->GetNext()) EXPECT_NE(v, &s_cvUnitHp);
}

// ---- the tree ------------------------------------------------------------------------------

TEST(VarTree, PendingNodesEnterAndLaterOnesJoinAtOnce) {
  {
    EvVarMgr tree;
    EXPECT_EQ(tree.FindTop("cv_int"), nullptr);
    EXPECT_FALSE(tree.IsLive());
    tree.RegisterPending();
    EXPECT_TRUE(tree.IsLive());
    EXPECT_EQ(tree.FindTop("cv_int"), &cvInt);
    EXPECT_EQ(tree.FindTop("opening_files") != nullptr, true);
    {
      EvVar late("cvt_late", EvVar::VF_INT, 1, 0, -1);
      EXPECT_EQ(tree.FindTop("cvt_late"), &late);
    }
    // A node that goes leaves the tree.
    EXPECT_EQ(tree.FindTop("cvt_late"), nullptr);
  }
  // No live tree now: a new node only chains up.
  EvVar quiet("cvt_quiet", EvVar::VF_INT, 1, 0, -1);
  EXPECT_EQ(EvVar::GetFirstDeclared(), &quiet);
}

TEST(VarTree, FirstRegisteredNameWins) {
  EvVarMgr tree;
  EvVar a("cvt_dup", EvVar::VF_INT, 1, 0, -1);
  EvVar b("cvt_dup", EvVar::VF_INT, 2, 0, -1);
  tree.Register(&a);
  tree.Register(&b);
  tree.Register(&s_cvUnitHp);  // members never enter
  EXPECT_EQ(tree.FindTop("cvt_dup"), &a);
  EXPECT_EQ(tree.GetInt("cvt_dup", 100), 1);
  EXPECT_EQ(tree.FindTop("hp"), nullptr);
  EXPECT_EQ(tree.GetCount(), 1);
}

TEST(VarTree, IterationVisitsEveryTopLevelNode) {
  EvVarMgr tree;
  EvVar a("cvt_a", EvVar::VF_INT, 1, 0, -1);
  EvVar b("cvt_b", EvVar::VF_INT, 2, 0, -1);
  EXPECT_EQ(tree.First(), nullptr);
  tree.Register(&a);
  tree.Register(&b);
  std::vector<std::string> names;
  for (EvVar* v = tree.First(); v; v = tree.Next()) names.push_back(v->GetName());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"cvt_a", "cvt_b"}));
  EXPECT_EQ(tree.Next(), nullptr);
}

class VarBaseTest : public EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    ResetVariables(&m_unit);
    g_modified.clear();
    m_out.Reset(new EvLog("out"));
    m_out->AddOutput(SmartPtr<EvLogOutput>(new KeepOutput(&m_outLines)));
  }
  void TearDown() override {
    cvUnit.SetObject(nullptr);
    EventFixture::TearDown();
  }
  EvVarMgr& Tree() { return EvBase::GetVarRoot(); }

  CvUnit m_unit;
  SmartPtr<EvLog> m_out;
  std::vector<std::string> m_outLines;
};

TEST_F(VarBaseTest, StaticVariablesAreInTheBaseTree) {
  EXPECT_TRUE(Tree().IsLive());
  EXPECT_EQ(Tree().FindTop("cv_int"), &cvInt);
  EXPECT_EQ(Tree().FindTop("cv_bound"), &cvBound);
  EXPECT_EQ(Tree().GetInt("cv_bound", 9), 12);
  EvVar* opening = Tree().FindTop("opening_files");
  ASSERT_NE(opening, nullptr);
  EXPECT_EQ(opening->GetType(), static_cast<uint32_t>(EvVar::VF_INT));
  EXPECT_EQ(opening->GetLevel(), 9);
  EXPECT_FALSE(opening->HasRange());
}

TEST_F(VarBaseTest, ByNameRespectsTheCallersLevel) {
  EXPECT_FALSE(Tree().SetInt("cv_int", 8, 5));
  EXPECT_EQ(Tree().GetInt("cv_int", 5), 0);
  EXPECT_EQ(cvInt.GetInt(), 5);
  EXPECT_TRUE(Tree().SetInt("cv_int", 8, 9));
  EXPECT_EQ(Tree().GetInt("cv_int", 9), 8);
  EXPECT_TRUE(Tree().SetInt("cv_low", -20, 1));
  EXPECT_EQ(Tree().GetInt("cv_low", 1), -20);

  EXPECT_FALSE(Tree().SetBool("nothere", true, 100));
  EXPECT_STREQ(Tree().GetString("nothere", 100), "");
  EXPECT_FALSE(Tree().GetBool("nothere", 100));
  EXPECT_EQ(Tree().GetFloat("nothere", 100), 0.0f);
  // The wrong type is refused and changes nothing.
  EXPECT_FALSE(Tree().SetString("cv_int", "3", 9));
  EXPECT_FALSE(Tree().SetFloat("cv_int", 3.0f, 9));
  EXPECT_EQ(cvInt.GetInt(), 8);
  EXPECT_EQ(Tree().GetFloat("cv_int", 9), 0.0f);

  EXPECT_TRUE(Tree().SetString("cv_text", "bye", 9));
  EXPECT_STREQ(Tree().GetString("cv_text", 9), "bye");
  EXPECT_TRUE(Tree().SetFloat("cv_float", 0.75f, 9));
  EXPECT_FLOAT_EQ(Tree().GetFloat("cv_float", 9), 0.75f);
  EXPECT_TRUE(Tree().SetFromText("cv_bool", "false", 9));
  EXPECT_FALSE(Tree().GetBool("cv_bool", 9));
  EXPECT_EQ(Tree().GetPointer("cv_unit", 9), &m_unit);
  EXPECT_EQ(Tree().GetObject("cv_unit", 9), nullptr);  // a pointer, not an embedded object
}

TEST_F(VarBaseTest, DottedNamesReachIntoObjects) {
  CvUnit friendUnit;
  friendUnit.hp = 90;
  m_unit.buddy = &friendUnit;
  void* holder = nullptr;
  EXPECT_EQ(Tree().Find("cv_unit.hp", 9, &holder), &s_cvUnitHp);
  EXPECT_EQ(holder, &m_unit);
  EXPECT_EQ(Tree().GetInt("cv_unit.hp", 9), 30);
  EXPECT_EQ(Tree().GetInt("cv_unit.buddy.hp", 9), 90);
  EXPECT_EQ(Tree().GetInt("cv_unit..buddy.hp.", 9), 90);  // empty parts are dropped
  EXPECT_EQ(Tree().GetInt("cv_unit.part.weight", 9), 4);
  EXPECT_EQ(Tree().GetInt("cv_unit.buddy.part.weight", 9), 4);
  EXPECT_EQ(Tree().GetObject("cv_unit.part", 9), &m_unit.part);
  EXPECT_EQ(Tree().GetPointer("cv_unit.buddy", 9), &friendUnit);

  EXPECT_TRUE(Tree().SetInt("cv_unit.buddy.hp", 91, 9));
  EXPECT_EQ(friendUnit.hp, 91);
  EXPECT_TRUE(Tree().SetFromText("cv_unit.speed", "2.5", 9));
  EXPECT_FLOAT_EQ(m_unit.speed, 2.5f);
  EXPECT_TRUE(Tree().SetString("cv_unit.title", "squire", 9));
  EXPECT_EQ(m_unit.title, "squire");

  Tree().Find("cv_int", 9, &holder);
  EXPECT_EQ(holder, nullptr);
}

struct MissCase {
  const char* name;
  int level;
};

class VarMissTest : public VarBaseTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(VarMissTest, FindsNothing) {
  CvUnit friendUnit;
  m_unit.buddy = nullptr;
  void* holder = &friendUnit;
  EXPECT_EQ(Tree().Find(GetParam().name, GetParam().level, &holder), nullptr);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(Tree().GetInt(GetParam().name, GetParam().level), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, VarMissTest,
    ::testing::Values(MissCase{"", 100}, MissCase{"...", 100}, MissCase{nullptr, 100},
                      MissCase{"nothere", 100}, MissCase{"nothere.hp", 100},
                      MissCase{"cv_int.hp", 100},          // not an object
                      MissCase{"cv_unit.buddy.hp", 100},   // points nowhere
                      MissCase{"cv_unit.nothing", 100}, MissCase{"cv_unit.secret", 49},
                      MissCase{"cv_unit.hp.x", 100}, MissCase{"cv_unit.HP", 100}));

TEST_F(VarBaseTest, ObjectVariableThatPointsNowhereFindsNothing) {
  cvUnit.SetObject(nullptr);
  EXPECT_EQ(Tree().Find("cv_unit.hp", 100), nullptr);
  EXPECT_EQ(Tree().Find("cv_unit", 100), &cvUnit);
}

TEST_F(VarBaseTest, NotifyBroadcastsEveryChangeEvenToTheSameValue) {
  GetEventBroadcast()->SubscribeFunction(&g_evVarModified, &OnVarModified);
  cvInt.SetInt(6);  // no notify flag
  EXPECT_TRUE(g_modified.empty());
  cvNotify.SetInt(2);
  cvNotify.SetInt(2);
  Tree().SetFromText("cv_notify", "2", 9);
  ASSERT_EQ(g_modified.size(), 3u);
  for (uintptr_t v : g_modified) EXPECT_EQ(v, reinterpret_cast<uintptr_t>(&cvNotify));
  // Members with the flag broadcast too, without the modified flag.
  g_modified.clear();
  m_unit.SetPropertyBool("alive", false, 9);
  ASSERT_EQ(g_modified.size(), 1u);
  EXPECT_EQ(g_modified[0], reinterpret_cast<uintptr_t>(&s_cvUnitAlive));
  EXPECT_FALSE(s_cvUnitAlive.IsModified());
}

// ---- object properties -------------------------------------------------------------------

TEST(ObjectProperty, AccessByNameWithinReach) {
  CvUnit unit;
  EXPECT_EQ(unit.FindProperty("hp", 9), &s_cvUnitHp);
  EXPECT_TRUE(unit.HasProperty("secret", 50));
  EXPECT_FALSE(unit.HasProperty("secret", 49));
  EXPECT_FALSE(unit.HasProperty("nothing", 100));
  EXPECT_FALSE(unit.HasProperty("hp", 8));

  EXPECT_TRUE(unit.SetPropertyInt("hp", 12, 9));
  EXPECT_EQ(unit.GetPropertyInt("hp", 9), 12);
  EXPECT_TRUE(unit.SetPropertyFloat("speed", 0.5f, 9));
  EXPECT_FLOAT_EQ(unit.GetPropertyFloat("speed", 9), 0.5f);
  EXPECT_TRUE(unit.SetPropertyString("title", "page", 9));
  EXPECT_STREQ(unit.GetPropertyString("title", 9), "page");
  EXPECT_TRUE(unit.SetPropertyBool("alive", false, 9));
  EXPECT_FALSE(unit.GetPropertyBool("alive", 9));
  EXPECT_EQ(unit.GetPropertyStruct("part", 9), &unit.part);
  EXPECT_EQ(unit.GetPropertyPointer("buddy", 9), nullptr);

  // A reachable property of another type answers true and keeps its value.
  EXPECT_TRUE(unit.SetPropertyInt("alive", 1, 9));
  EXPECT_FALSE(unit.alive);
  EXPECT_EQ(unit.GetPropertyInt("alive", 9), 0);
  // Out of reach or missing: false, and defaults.
  EXPECT_FALSE(unit.SetPropertyInt("secret", 1, 10));
  EXPECT_EQ(unit.secret, 77);
  EXPECT_EQ(unit.GetPropertyInt("secret", 10), 0);
  EXPECT_STREQ(unit.GetPropertyString("nothing", 100), "");
  EXPECT_EQ(unit.GetPropertyStruct("hp", 100), nullptr);

  // Another class has its own list.
  CvPart part;
  EXPECT_FALSE(part.HasProperty("hp", 100));
  EXPECT_EQ(part.GetPropertyInt("weight", 9), 4);
}

struct PropertyTextCase {
  const char* name;
  const char* text;
  bool taken;
  const char* shows;
};

class PropertyTextTest : public ::testing::TestWithParam<PropertyTextCase> {};

TEST_P(PropertyTextTest, ConvertsByThePropertysType) {
  const PropertyTextCase& c = GetParam();
  CvUnit unit;
  EXPECT_EQ(unit.SetPropertyText(c.name, c.text, 9), c.taken);
  std::string shows = std::to_string(unit.hp) + "/" + (unit.alive ? "t" : "f") + "/" + unit.title;
  EXPECT_EQ(shows, c.shows);
}

INSTANTIATE_TEST_SUITE_P(Cases, PropertyTextTest,
                         ::testing::Values(PropertyTextCase{"hp", "45", true, "45/t/knight"},
                                           PropertyTextCase{"hp", "x", true, "0/t/knight"},
                                           PropertyTextCase{"alive", "FALSE", true, "30/f/knight"},
                                           PropertyTextCase{"alive", "0", true, "30/f/knight"},
                                           PropertyTextCase{"title", "lord", true, "30/t/lord"},
                                           PropertyTextCase{"part", "1", false, "30/t/knight"},
                                           PropertyTextCase{"secret", "1", false, "30/t/knight"},
                                           PropertyTextCase{"nothing", "1", false, "30/t/knight"}));

TEST(ObjectProperty, PropertyThatGoesLeavesItsClassList) {
  EvClassType* type = &CvPart::ms_classType;
  EvObjectProperty* before = type->GetFirstProperty();
  {
    EvObjectProperty extra(type, "extra", EvVar::VF_INT, EV_PROPERTY_OFFSET(CvPart, weight));
    EXPECT_EQ(type->GetFirstProperty(), &extra);
    EXPECT_EQ(extra.GetNextProperty(), before);
    CvPart part;
    EXPECT_EQ(part.GetPropertyInt("extra", 9), 4);
  }
  EXPECT_EQ(type->GetFirstProperty(), before);
}

// ---- the "var" command ---------------------------------------------------------------------

struct VarCommandCase {
  const char* line;
  int level;
  std::vector<std::string> out;  // in any order
};

class VarCommandTest : public VarBaseTest, public ::testing::WithParamInterface<VarCommandCase> {};

const char kUsage[] = "FMT: var name [= value]";

TEST_P(VarCommandTest, AnswersOnTheOutputLog) {
  const VarCommandCase& c = GetParam();
  g_pEvBase->GetCommandMgr()->ExecuteEx(c.line, 0, 0, c.level, m_out, EvCommandMgr::RUN_NOW);
  std::vector<std::string> got = m_outLines;
  std::vector<std::string> expected = c.out;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, VarCommandTest,
    ::testing::Values(
        VarCommandCase{"var", 9, {kUsage}},
        VarCommandCase{"var cv_int", 9, {"    [9]'cv_int' = 5"}},
        VarCommandCase{"var cv_int pv", 9, {"    'cv_int' pv = 9"}},
        VarCommandCase{"var cv_int = 7", 9, {"    [9]'cv_int' = 7"}},
        VarCommandCase{"var cv_int = 99", 9, {"    [9]'cv_int' = 10"}},
        VarCommandCase{"var cv_int = -4", 9, {"    [9]'cv_int' = 0"}},
        VarCommandCase{"var cv_int = abc", 9, {"    [9]'cv_int' = 0"}},
        VarCommandCase{"var cv_int x 5", 9, {kUsage}},
        VarCommandCase{"var cv_int foo", 9, {"    [9]'cv_int' = 5"}},
        VarCommandCase{"var cv_int = 1 2", 9, {"    [9]'cv_int' = 5"}},
        VarCommandCase{"var nothere", 100, {"    'nothere' inexistent or no priv"}},
        VarCommandCase{"var nothere = 1", 100, {"    'nothere' inexistent or no priv"}},
        VarCommandCase{"var cv_int", 5, {"    'cv_int' inexistent or no priv"}},
        VarCommandCase{"var cv_int = 3", 5, {"    'cv_int' inexistent or no priv"}},
        VarCommandCase{"var cv_low", 1, {"    [1]'cv_low' = 3"}},
        VarCommandCase{"var cv_zero", 0, {"    [0]'cv_zero' = false"}},
        VarCommandCase{"var cv_bool", 9, {"    [9]'cv_bool' = true"}},
        VarCommandCase{"var cv_bool = FALSE", 9, {"    [9]'cv_bool' = false"}},
        VarCommandCase{"var cv_float", 9, {"    [9]'cv_float' = 0.500"}},
        VarCommandCase{"var cv_float = 0.25", 9, {"    [9]'cv_float' = 0.250"}},
        VarCommandCase{"var cv_float = 7", 9, {"    [9]'cv_float' = 1.000"}},
        VarCommandCase{"var cv_text", 9, {"    [9]'cv_text' = 'hello'"}},
        VarCommandCase{"var cv_text = {two words}", 9, {"    [9]'cv_text' = 'two words'"}},
        VarCommandCase{"var cv_unit", 9, {"    [9]'cv_unit' error!"}},
        VarCommandCase{"var cv_unit = 3", 9, {"    [9]'cv_unit' error!"}},
        VarCommandCase{"var cv_unit.hp", 9, {"    [9]'cv_unit.hp' = 30"}},
        VarCommandCase{"var cv_unit.hp = 44", 9, {"    [9]'cv_unit.hp' = 44"}},
        VarCommandCase{"var cv_unit.title", 9, {"    [9]'cv_unit.title' = 'knight'"}},
        VarCommandCase{"var cv_unit.secret", 9, {"    'cv_unit.secret' inexistent or no priv"}},
        VarCommandCase{"var cv_unit.secret", 50, {"    [50]'cv_unit.secret' = 77"}},
        VarCommandCase{"var cv_unit.nothing", 100, {"    'cv_unit.nothing' inexistent or no priv"}},
        VarCommandCase{"var cv_low.x", 100, {"    'cv_low.x' inexistent or no priv"}},
        VarCommandCase{"var $list", 1, {"    [1]'cv_low' = 3", "    [0]'cv_zero' = false"}},
        VarCommandCase{"var $list", 0, {"    [0]'cv_zero' = false"}}));

TEST_F(VarBaseTest, CommandChangesOnlyWithinTheCallersLevel) {
  EvCommandMgr* mgr = g_pEvBase->GetCommandMgr();
  EXPECT_FALSE(mgr->ExecuteEx("var cv_int = 3", 0, 0, 5, m_out, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(cvInt.GetInt(), 5);
  EXPECT_TRUE(mgr->ExecuteEx("var cv_int = 3", 0, 0, 9, m_out, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(cvInt.GetInt(), 3);
  EXPECT_TRUE(cvInt.IsModified());
  EXPECT_TRUE(mgr->ExecuteEx("var cv_unit.hp = 1", 0, 0, 9, m_out, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(m_unit.hp, 1);
  EXPECT_FALSE(mgr->ExecuteEx("var cv_unit.secret = 1", 0, 0, 9, m_out, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(m_unit.secret, 77);
}

TEST_F(VarBaseTest, ListShowsEveryVariableWithinReach) {
  g_pEvBase->GetCommandMgr()->ExecuteEx("var $list", 0, 0, 100, m_out, EvCommandMgr::RUN_NOW);
  EXPECT_EQ(static_cast<int>(m_outLines.size()), Tree().GetCount());
  EXPECT_NE(std::find(m_outLines.begin(), m_outLines.end(), "    [9]'cv_text' = 'hello'"), m_outLines.end());
  bool opening = false;
  for (const std::string& line : m_outLines) opening |= line.rfind("    [9]'opening_files' = ", 0) == 0;
  EXPECT_TRUE(opening);
}

TEST_F(VarBaseTest, CommandWithoutAnOutputLogStillWorks) {
  EvCommandArgs args;
  EvCommandTokens(&args, "var cv_int = 9");
  args.level = 9;
  EXPECT_TRUE(EvVarCommand(&args, SmartPtr<EvLog>()));
  EXPECT_EQ(cvInt.GetInt(), 9);
  EvCommandTokens(&args, "var");
  EXPECT_FALSE(EvVarCommand(&args, SmartPtr<EvLog>()));
  EvCommandTokens(&args, "var $list");
  EXPECT_TRUE(EvVarCommand(&args, SmartPtr<EvLog>()));
  EXPECT_FALSE(EvVarCommand(nullptr, SmartPtr<EvLog>()));
}

TEST_F(VarBaseTest, CommandThroughTheBaseAnswersOnTheRootLog) {
  EXPECT_TRUE(g_pEvBase->ExecuteCommand("var cv_zero = true", SmartPtr<EvLog>()));
  EXPECT_TRUE(Logged("    [0]'cv_zero' = true")) << AllLines();
  EXPECT_TRUE(cvZero.GetBool());
  // The base runs its lines at level 0.
  EXPECT_FALSE(g_pEvBase->ExecuteCommand("var cv_text = x", SmartPtr<EvLog>()));
  EXPECT_TRUE(Logged("    'cv_text' inexistent or no priv")) << AllLines();
  EXPECT_STREQ(cvText.GetString(), "hello");
}

}  // namespace
