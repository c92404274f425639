// The model view: its reset values, a model advanced only while the view is
// shown, drawn into the view's rectangle with the view's alpha, held by one
// reference and never copied; the "Model" element of a layout; and the view
// as a Lua object, which answers the widget methods and nothing of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ModelViewTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    m_layer = MakeLayer("L");
    m_view = static_cast<EvUiModelView*>(Child(m_layer, UITYPE_MODELVIEW, "m", SUiRect(10, 20, 109, 89)));
  }
  void TearDown() override {
    for (IUiModel* m : m_held) m->Release();
    if (m_layer) m_layer->Release();
    LayoutTest::TearDown();
  }
  // A test model of that name; the test keeps one reference.
  TestModel* Model(const char* name) {
    IUiModel* m = m_models->CreateModel(name);
    m_held.push_back(m);
    return static_cast<TestModel*>(m);
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    calls.swap(m_device->calls);
    return calls;
  }

  EvUiLayer* m_layer = nullptr;
  EvUiModelView* m_view = nullptr;
  std::vector<IUiModel*> m_held;
};

TEST_F(ModelViewTest, ResetGivesTypeFlagsAndNoModel) {
  EXPECT_EQ(m_view->GetType(), 19);
  EXPECT_EQ(m_view->getFlag(), 0x4083u);
  EXPECT_STREQ(m_view->GetScriptClassName(), "EvUiModelView");
  EXPECT_EQ(m_view->GetModel(), nullptr);
  TestModel* m = Model("hero");
  m_view->SetModel(m);
  EXPECT_EQ(m->GetRefCount(), 2);
  m_view->Reset();
  EXPECT_EQ(m_view->GetModel(), nullptr);
  EXPECT_EQ(m->GetRefCount(), 1);
  EXPECT_EQ(m_view->GetRect(), SUiRect(0, 0, 30, 10));
  EXPECT_EQ(m_view->GetRememberedRect(), SUiRect(0, 0, 30, 10));
}

TEST_F(ModelViewTest, TheViewHoldsOneReferenceOnTheModelItShows) {
  TestModel* a = Model("a");
  TestModel* b = Model("b");
  m_view->SetModel(a);
  m_view->SetModel(a);
  EXPECT_EQ(a->GetRefCount(), 2);
  m_view->SetModel(b);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 2);
  m_view->SetModel(nullptr);
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_EQ(m_view->GetModel(), nullptr);
}

TEST_F(ModelViewTest, AShownViewAdvancesItsModelEveryFrameAndAHiddenOneDoesNot) {
  TestModel* m = Model("hero");
  m_view->SetModel(m);
  struct Step {
    bool shown;
    uint32_t ms;
    uint32_t total;  // the model's time after the step
  } steps[] = {{true, 40, 40}, {true, 25, 65}, {false, 40, 65}, {false, 10, 65}, {true, 5, 70}};
  for (const Step& s : steps) {
    if (s.shown)
      m_view->Show();
    else
      m_view->HideNow();
    m_view->Update(s.ms);
    EXPECT_EQ(m->elapsed, s.total) << s.ms;
  }
  // The desktop's frame reaches it through the tree.
  const uint32_t before = m->elapsed;
  D().Tick(16);
  EXPECT_EQ(m->elapsed, before + 16);
}

TEST_F(ModelViewTest, TheModelIsDrawnIntoTheViewsRectangleWithTheViewsAlphaAndNothingWithout) {
  TestModel* m = Model("hero");
  m_view->SetModel(m);
  m_view->SetAlpha(0.5f);
  const SUiRect clip(0, 0, 60, 60);
  Calls();
  m_view->DrawText(0.8f, &clip);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"model hero (10,20,109,89) clip (0,0,60,60) 0.400"}));
  m_view->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"model hero (10,20,109,89) clip none 0.500"}));
  m_view->SetModel(nullptr);
  m_view->DrawText(1.0f, nullptr);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ModelViewTest, TheBackgroundIsTheWidgetsWithTheViewsAlphaMultipliedIn) {
  EvUiWidget* plain = Child(m_layer, UITYPE_WIDGET, "plain", SUiRect(10, 20, 109, 89));
  for (EvUiWidget* w : {static_cast<EvUiWidget*>(m_view), plain}) w->SetBackgroundColorValue(0xFF204060u);
  m_view->SetAlpha(0.5f);
  Calls();
  m_view->DrawBackground(1.0f, nullptr);
  const std::vector<std::string> view = Calls();
  plain->DrawBackground(0.5f, nullptr);
  const std::vector<std::string> widget = Calls();
  ASSERT_FALSE(view.empty());
  EXPECT_EQ(view, widget);
}

TEST_F(ModelViewTest, CopiesComeOnlyFromModelViewsAndLeaveTheModelBehind) {
  TestModel* m = Model("hero");
  m_view->SetModel(m);
  m_view->SetTextString("caption");
  EvUiModelView* other = static_cast<EvUiModelView*>(Child(m_layer, UITYPE_MODELVIEW, "n", SUiRect(0, 0, 9, 9)));
  EXPECT_TRUE(other->CopyFrom(m_view));
  EXPECT_EQ(other->getText(), "caption");
  EXPECT_EQ(other->GetModel(), nullptr);
  EXPECT_EQ(m->GetRefCount(), 2);
  EvUiWidget* label = Child(m_layer, UITYPE_LABEL, "lab", SUiRect(0, 0, 9, 9));
  EXPECT_FALSE(other->CopyFrom(label));
  EXPECT_FALSE(other->CopyFrom(nullptr));
}

TEST_F(ModelViewTest, TheRememberedRectangleFollowsTheViewWhenItMoves) {
  m_view->Offset(SUiPoint(5, 7), false, false);
  EXPECT_EQ(m_view->GetRect(), SUiRect(15, 27, 114, 96));
  EXPECT_EQ(m_view->GetRememberedRect(), m_view->GetRect());
}

// ---- layouts ------------------------------------------------------------------------

TEST_F(ModelViewTest, AModelElementOfALayoutSetsTheViewsModelLastOneWinning) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"X\">"
                   "<ModelView Name=\"one\" Location=\"5,6,100,80\">"
                   "<Model File=\"hero\" Pose=\"walk\" PoseSpeed=\"1.5\" Scale=\"2,2,2\" Offset=\"0,-10,5\""
                   " Rotate=\"0,0,1.5\" Transparency=\"0.5\"/></ModelView>"
                   "<ModelView Name=\"two\"><Model File=\"first\"/><Model File=\"second\"/></ModelView>"
                   "<ModelView Name=\"none\"><Model File=\"missing_actor\"/></ModelView>"
                   "<ModelView Name=\"blank\"><Model/></ModelView>"
                   "</Layer></Ui>"))
      << AllProblems();
  auto* one = static_cast<EvUiModelView*>(W("X.one"));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetRect(), SUiRect(5, 6, 104, 85));
  auto* m = static_cast<TestModel*>(one->GetModel());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->m_strFileName, "hero");
  EXPECT_EQ(m->poses, (std::vector<std::string>{"walk"}));
  EXPECT_DOUBLE_EQ(m->m_dSpeed, 1.5);
  EXPECT_DOUBLE_EQ(m->m_dTransparency, 0.5);
  const float scale[3] = {2, 2, 2}, offset[3] = {0, -10, 5}, rotate[3] = {0, 0, 1.5f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(m->m_scale[k], scale[k]);
    EXPECT_FLOAT_EQ(m->m_position[k], offset[k]);
    EXPECT_FLOAT_EQ(m->m_rotation[k], rotate[k]);
  }
  EXPECT_EQ(m->GetRefCount(), 1);  // the view's own
  auto* two = static_cast<EvUiModelView*>(W("X.two"));
  ASSERT_NE(two->GetModel(), nullptr);
  EXPECT_EQ(two->GetModel()->m_strFileName, "second");
  // Models that cannot be made leave the view empty, with the factory's line
  // and the loader's, which says where; the layout loads on.
  EXPECT_EQ(static_cast<EvUiModelView*>(W("X.none"))->GetModel(), nullptr);
  EXPECT_EQ(Problems("[UI] model 'missing_actor' not found").size(), 1u);
  EXPECT_EQ(Problems("model 'missing_actor' could not be made").size(), 1u);
  EXPECT_EQ(static_cast<EvUiModelView*>(W("X.blank"))->GetModel(), nullptr);
  // Only "first" was let go; the three views hold theirs.
  EXPECT_EQ(m_models->GetLiveCount(), 2);
}

TEST_F(ModelViewTest, AModelElementOutsideAModelViewChangesNothing) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"X\"><Label Name=\"lab\"><Model File=\"hero\"/></Label></Layer></Ui>"));
  EXPECT_EQ(m_models->GetLiveCount(), 0);
}

// ---- Lua -----------------------------------------------------------------------------

TEST_F(ModelViewTest, InLuaTheViewIsAModelViewObjectWithTheWidgetMethods) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"X\"><ModelView Name=\"mv\" Location=\"0,0,50,40\"/></Layer></Ui>"));
  EXPECT_EQ(Lua("mv = LoadControl(\"X.mv\")"), "");
  struct Case {
    const char* expression;
    const char* value;
  } cases[] = {
      {"mv:getShortName()", "mv"},
      {"mv:getVisible()", "true"},
      {"(function() mv:Hide() return mv:getVisible() end)()", "false"},
      {"(function() mv:Show() return mv:getVisible() end)()", "true"},
      {"(function() mv:SetParam1(77) return mv:getParam1() end)()", "77"},
      // Missing arguments read as 0.
      {"(function() mv:SetParam1() return mv:getParam1() end)()", "0"},
      {"(function() mv:SetText(12) return mv:getText() end)()", "12"},
      {"mv.PlayPose", "nil"},
      {"mv.SetModel", "nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(LuaValue(c.expression), c.value) << c.expression;
  // The class of its own carries no methods; a call to one is a Lua error,
  // not a crash, and so is a method called on something that is not a widget.
  EXPECT_NE(Lua("mv:PlayPose(\"walk\")"), "");
  EXPECT_NE(Lua("mv.Show({})"), "");
  EXPECT_NE(Lua("mv.Show(5)"), "");
  EXPECT_EQ(Lua("UnLoadControl(mv)"), "");
  EXPECT_EQ(LuaValue("mv:getShortName()"), "mv");
}

}  // namespace
