#include "ui/evui_base.h"

#include <gtest/gtest.h>

#include "ui/evui_renderdevice_evimpl.h"
#include "ui/evui_theme.h"
#include "ui/evui_ui.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class UiObjectTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
  }
};

TEST_F(UiObjectTest, AWidgetInAContainerLivesUntilTheContainerLetsGo) {
  EvUiWidget* w = Make(UITYPE_BUTTON, "btn");
  EXPECT_EQ(w->GetRefCount(), 1);
  EvUiWidgetContainer* c = UiNewContainer();
  ASSERT_TRUE(c->AddWidget(w));
  EXPECT_EQ(w->GetRefCount(), 2);
  const int32_t id = w->getId();
  w->Release();
  EXPECT_TRUE(D().GetWidgetFactory()->FindWidget(id, nullptr));
  ASSERT_TRUE(c->RemoveById(id, false));
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, nullptr));
  c->Release();
}

TEST_F(UiObjectTest, ReleasingMoreOftenThanReferencedAsserts) {
  EvUiWidgetContainer* c = new EvUiWidgetContainer();
  const std::string thrown = evtest::Thrown([&] { c->Release(); });
  EXPECT_NE(thrown.find("Assert: [UI] 错误的使用了引用计数，或者UiObject已经被释放"), std::string::npos) << thrown;
  // The position named is the base's own.
  EXPECT_EQ(thrown.rfind("File: 'evui_base' Line: 35 \n", 0), 0u) << thrown;
  c->AddRef();
  c->Release();  // the proper way out
}

TEST_F(UiObjectTest, AnUncountedObjectIsNeverFreedByRelease) {
  EvUiWidgetContainer* c = new EvUiWidgetContainer();
  c->SetUncounted(true);
  c->AddRef();
  for (int i = 0; i < 5; ++i) c->Release();
  EXPECT_EQ(c->GetRefCount(), 0);
  EXPECT_FALSE(c->IsDestroyed());
  c->SetUncounted(false);
  c->AddRef();
  c->Release();
}

TEST_F(UiObjectTest, DeletingAnObjectThatWasNotDestroyedReportsTheAssertion) {
  m_lines.clear();
  delete new EvUiWidgetContainer();
  ASSERT_TRUE(HasLine("Assert: 0\n"));
}

TEST_F(UiObjectTest, AnImageLeavesTheImageFactoryAndAWidgetNeverTouchesIt) {
  IUiImage* image = m_images->CreateImage("a.tga");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(m_images->GetLiveCount(), 1);
  EvUiWidget* w = Make(UITYPE_WIDGET, "holder");
  w->SetBackgroundImageObject(image);
  image->Release();
  EXPECT_EQ(m_images->GetLiveCount(), 1);  // the widget holds it
  w->Release();
  EXPECT_EQ(m_images->GetLiveCount(), 0);
  EXPECT_EQ(m_images->CreateImage("missing.tga"), nullptr);
  EXPECT_EQ(m_images->GetLiveCount(), 0);
}

struct ClassCase {
  const char* name;
  const char* base;
  bool creates;
};

class UiClassRegistry : public UiObjectTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(UiClassRegistry, EveryUiClassIsKnownByNameWithItsBase) {
  const ClassCase& c = GetParam();
  EvClassType* type = EvClassType::FindByName(c.name);
  ASSERT_NE(type, nullptr) << c.name;
  ASSERT_NE(type->GetBase(), nullptr);
  EXPECT_STREQ(type->GetBase()->GetName(), c.base);
  EXPECT_EQ(type->GetClassTypeID(), 0);
  m_lines.clear();
  ev_base::EvObject* object = EvClassType::CreateInstanceByName(c.name);
  EXPECT_EQ(object != nullptr, c.creates);
  if (!object) {
    EXPECT_TRUE(HasLine(std::string("Cannot instanciate abstract class ") + c.name + "."));
    return;
  }
  EXPECT_TRUE(object->IsKindOf(type));
  if (IUiObject* ui = dynamic_cast<IUiObject*>(object)) {
    EXPECT_EQ(ui->GetRefCount(), 0);
    ui->AddRef();
    ui->Release();  // leaves no live set and deletes it
  } else {
    delete object;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, UiClassRegistry,
    ::testing::Values(ClassCase{"IUiObject", "EvObject", false}, ClassCase{"EvUiWidget", "IUiObject", true},
                      ClassCase{"EvUiLayer", "EvUiWidget", true}, ClassCase{"EvUiLabel", "EvUiWidget", true},
                      ClassCase{"EvUiButton", "EvUiWidget", true}, ClassCase{"EvUiCheckButton", "EvUiButton", true},
                      ClassCase{"EvUiForm", "EvUiWidget", true}, ClassCase{"EvUiEditBox", "EvUiWidget", true},
                      ClassCase{"EvUiScrollBarV", "EvUiWidget", true}, ClassCase{"EvUiScrollBarH", "EvUiWidget", true},
                      ClassCase{"EvUiListBox", "EvUiWidget", true}, ClassCase{"EvUiProgressBar", "EvUiWidget", true},
                      ClassCase{"EvUiComboBox", "EvUiWidget", true}, ClassCase{"EvUiTabCtrl", "EvUiWidget", true},
                      ClassCase{"EvUiTree", "EvUiWidget", true}, ClassCase{"EvUiPopupMenu", "EvUiWidget", true},
                      ClassCase{"EvUiMediaFrame", "EvUiWidget", true}, ClassCase{"EvUiSliderV", "EvUiWidget", true},
                      ClassCase{"EvUiModelView", "EvUiWidget", true}, ClassCase{"IUiImage", "IUiObject", false},
                      ClassCase{"EvUiImageSequence", "IUiImage", true}, ClassCase{"EvUiImageImpl_Ev", "IUiImage", true},
                      ClassCase{"IUiModel", "IUiObject", false}, ClassCase{"EvUiModelImpl_Ev", "IUiModel", true},
                      ClassCase{"EvUiTheme", "EvObject", true}, ClassCase{"EvUiTemplate", "EvObject", true},
                      ClassCase{"EvUi", "EvEngine", true}),
    [](const ::testing::TestParamInfo<ClassCase>& i) { return std::string(i.param.name); });

}  // namespace
