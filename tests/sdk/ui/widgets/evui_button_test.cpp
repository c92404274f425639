// Buttons and check buttons on scripted input: pressing, releasing inside
// and outside, toggling, the state images they draw and their captions.
#include <gtest/gtest.h>

#include "../ui_layout_support.h"
#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ButtonTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    m_button = static_cast<EvUiButton*>(Child(m_layer, UITYPE_BUTTON, "B", SUiRect(10, 10, 109, 39)));
    m_button->SetNormalImage(Img("normal.tga"));
    m_button->SetPushedImage(Img("pushed.tga"));
    m_button->SetDisabledImage(Img("disabled.tga"));
    m_button->SetTextString("OK");
  }
  std::vector<std::string> DrawnImages() {
    Calls();
    m_button->DrawText(1.0f, nullptr);
    return Calls();
  }
  EvUiButton* m_button = nullptr;
};

TEST_F(ButtonTest, DefaultsOfBothButtonKinds) {
  struct Case {
    int type;
    int32_t number;
    const char* script;
  };
  for (const Case& c : {Case{UITYPE_BUTTON, 5, "EvUiButton"}, Case{UITYPE_CHECKBUTTON, 14, "EvUiCheckButton"}}) {
    EvUiWidget* w = Make(c.type, "d");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetType(), c.number);
    EXPECT_EQ(w->getFlag(), 0x4183u);
    EXPECT_EQ(w->GetRect(), SUiRect(0, 0, 30, 10));
    EXPECT_EQ(w->GetTextAlign(), 0x00010001u);
    EXPECT_STREQ(w->GetScriptClassName(), c.script);
    w->Release();
  }
}

TEST_F(ButtonTest, APressAndReleaseInsideClicksOnceAndAReleaseOutsideDoesNot) {
  Watch(m_button->m_OnLClick, "click");
  Watch(m_button->m_OnMouseLDown, "down");
  LDown(20, 20);
  EXPECT_TRUE(m_button->IsPushed());
  LUp(20, 20);
  EXPECT_FALSE(m_button->IsPushed());
  EXPECT_EQ(m_events, (std::vector<std::string>{"down:L.B:4", "click:L.B:6"}));
  m_events.clear();
  LDown(20, 20);
  LUp(300, 300);
  EXPECT_EQ(m_events, (std::vector<std::string>{"down:L.B:4"}));
}

TEST_F(ButtonTest, HeldButtonDrawsItsPushedImageOverTheNormalOneAndShiftsItsCaption) {
  m_button->SetPushedOffset(3, 2);
  EXPECT_EQ(DrawnImages(), (std::vector<std::string>{"image normal.tga (10,10,109,39)"}));
  LDown(20, 20);
  Font()->rects.clear();
  EXPECT_EQ(DrawnImages(),
            (std::vector<std::string>{"image normal.tga (10,10,109,39)", "image pushed.tga (10,10,109,39)"}));
  ASSERT_EQ(Font()->rects.size(), 1u);
  EXPECT_EQ(Font()->rects[0], SUiRect(10 + 3, 10 + 2, 109 + 3, 39 + 2));
  LUp(20, 20);
}

TEST_F(ButtonTest, AButtonWithoutAPushedImageStillMovesItsCaption) {
  m_button->SetPushedImage(nullptr);
  m_button->SetPushedOffset(1, 1);
  LDown(20, 20);
  Font()->rects.clear();
  EXPECT_EQ(DrawnImages(), (std::vector<std::string>{"image normal.tga (10,10,109,39)"}));
  ASSERT_EQ(Font()->rects.size(), 1u);
  EXPECT_EQ(Font()->rects[0], SUiRect(11, 11, 110, 40));
  LUp(20, 20);
}

TEST_F(ButtonTest, ADisabledButtonShowsItsDisabledImageAndNeitherPushesNorHighlights) {
  EvUiWidgetTestAccess::SetHighlightColour(m_button, 0xFF00FF00);
  m_button->Disable();
  Move(20, 20);
  LDown(20, 20);
  EXPECT_FALSE(m_button->IsPushed());
  EXPECT_FALSE(m_button->IsHighlighted());
  Font()->colours.clear();
  EXPECT_EQ(DrawnImages(),
            (std::vector<std::string>{"image normal.tga (10,10,109,39)", "image disabled.tga (10,10,109,39)"}));
  ASSERT_EQ(Font()->colours.size(), 1u);
  EXPECT_EQ(Font()->colours[0], m_button->GetTextColor());
  LUp(20, 20);
}

TEST_F(ButtonTest, AHoveredButtonWritesItsCaptionInTheHighlightColourWithAlphaScaled) {
  EvUiWidgetTestAccess::SetHighlightColour(m_button, 0xFF00FF00);
  Move(20, 20);
  ASSERT_TRUE(m_button->IsHighlighted());
  Font()->colours.clear();
  m_button->DrawText(0.5f, nullptr);
  ASSERT_EQ(Font()->colours.size(), 1u);
  // 0xFF * 0.5 truncated is 0x7F.
  EXPECT_EQ(Font()->colours[0], 0x7F00FF00u);
}

TEST_F(ButtonTest, ImagesAreHeldByReferenceAndReleasedByReset) {
  IUiImage* image = m_button->GetNormalImage();
  ASSERT_NE(image, nullptr);
  const int held = image->GetRefCount();
  m_button->SetNormalImage(nullptr);
  EXPECT_EQ(image->GetRefCount(), held - 1);
  m_button->SetNormalImage(image);
  m_button->Reset();
  EXPECT_EQ(m_button->GetNormalImage(), nullptr);
  EXPECT_EQ(m_button->GetPushedImage(), nullptr);
  EXPECT_EQ(image->GetRefCount(), held - 1);
}

// Both kinds write a caption with a shadow offset twice: the shadow first,
// at the caption's place moved by the offset, each colour's alpha scaled.
TEST_F(ButtonTest, BothKindsWriteTheShadowFirstAtTheOffsetWithTheirAlphaScaled) {
  for (int type : {UITYPE_BUTTON, UITYPE_CHECKBUTTON}) {
    EvUiWidget* w = Child(m_layer, type, type == UITYPE_BUTTON ? "SB" : "SC", SUiRect(10, 100, 109, 129));
    w->SetTextString("go");
    w->SetTextColorValue(0xFF102030u);
    EvUiWidgetTestAccess::SetShadow(w, SUiPoint(2, 1), 0x80000000u);
    Font()->rects.clear();
    Font()->colours.clear();
    w->DrawText(0.5f, nullptr);
    ASSERT_EQ(Font()->rects.size(), 2u) << type;
    SUiRect moved = Font()->rects[1];
    moved.Offset(2, 1);
    EXPECT_EQ(Font()->rects[0], moved) << type;
    EXPECT_EQ(Font()->colours[0], 0x40000000u) << type;
    EXPECT_EQ(Font()->colours[1], 0x7F102030u) << type;
  }
}

// A button the desktop draws at the cursor while it is dragged shows only
// its normal image (its disabled one when disabled), fully opaque, with no
// pushed image and no caption.
TEST_F(ButtonTest, ADraggedButtonAtTheCursorDrawsOnlyItsPlainImageOpaque) {
  m_button->SetAlpha(0.5f);
  m_button->SetPushedLocked(true);
  D().SetDragWidget(m_button);
  Move(300, 200);
  for (bool enabled : {true, false}) {
    if (!enabled) m_button->Disable();
    m_device->calls.clear();
    m_device->alphas.clear();
    Font()->drawn.clear();
    D().Draw();
    // Drawn in place first (pushed, half faded), then at the cursor.
    std::vector<std::string> images;
    for (size_t i = 0; i < m_device->calls.size(); ++i)
      if (m_device->calls[i].rfind("image ", 0) == 0) images.push_back(m_device->calls[i]);
    ASSERT_GE(images.size(), 1u);
    const std::string atCursor = images.back();
    EXPECT_EQ(atCursor, std::string(enabled ? "image normal.tga" : "image disabled.tga") + " (300,200,399,229)");
    EXPECT_FLOAT_EQ(m_device->alphas.back(), 1.0f);
    // The caption is written once, in place only.
    int captions = 0;
    for (const std::string& t : Font()->drawn) captions += t == "OK";
    EXPECT_EQ(captions, 1) << enabled;
  }
  D().SetDragWidget(nullptr);
}

// The game locks a shortcut button pushed; a reset (every layout load
// resets the widgets it reuses) draws it up again.
TEST_F(ButtonTest, AResetLetsGoOfAPushedLock) {
  m_button->SetPushedLocked(true);
  EXPECT_EQ(DrawnImages(),
            (std::vector<std::string>{"image normal.tga (10,10,109,39)", "image pushed.tga (10,10,109,39)"}));
  m_button->Reset();
  EXPECT_FALSE(m_button->IsPushedLocked());
  m_button->SetNormalImage(Img("normal.tga"));
  m_button->SetPushedImage(Img("pushed.tga"));
  EXPECT_FALSE(m_button->IsPushed());
}

// ---- check button ----------------------------------------------------------------------

class CheckButtonTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    m_check = static_cast<EvUiCheckButton*>(Child(m_layer, UITYPE_CHECKBUTTON, "C", SUiRect(0, 0, 99, 19)));
  }
  EvUiCheckButton* m_check = nullptr;
};

TEST_F(CheckButtonTest, ALeftClickTogglesAndARightClickOnlyFiresItsHandlers) {
  Watch(m_check->m_OnLClick, "l");
  Watch(m_check->m_OnRClick, "r");
  LDown(5, 5);
  LUp(5, 5);
  EXPECT_TRUE(m_check->GetChecked());
  RDown(5, 5);
  RUp(5, 5);
  EXPECT_TRUE(m_check->GetChecked());
  LDown(5, 5);
  LUp(5, 5);
  EXPECT_FALSE(m_check->GetChecked());
  EXPECT_EQ(m_events, (std::vector<std::string>{"l:L.C:6", "r:L.C:6", "l:L.C:6"}));
}

TEST_F(CheckButtonTest, TheStyleSplitsTheWidgetIntoASquareCheckAreaAndACaptionArea) {
  struct Case {
    bool square;
    SUiRect check;
    SUiRect text;
  };
  for (const Case& c : {Case{true, SUiRect(0, 0, 19, 19), SUiRect(23, 0, 99, 19)},
                        Case{false, SUiRect(0, 0, 99, 19), SUiRect(0, 0, 99, 19)}}) {
    m_check->SetCheckStyle(c.square);
    EXPECT_EQ(m_check->GetCheckRect(), c.check) << c.square;
    EXPECT_EQ(m_check->GetTextRect(), c.text) << c.square;
  }
  // The areas follow the widget when it moves.
  m_check->SetCheckStyle(true);
  m_check->Offset(SUiPoint(10, 5), false, false);
  EXPECT_EQ(m_check->GetCheckRect(), SUiRect(10, 5, 29, 24));
}

TEST_F(CheckButtonTest, CheckedCaptionColourWinsOverTheHighlightInTheWholeWidgetStyle) {
  m_check->SetTextString("opt");
  m_check->SetCheckedTextColor(0xFF112233);
  EvUiWidgetTestAccess::SetHighlightColour(m_check, 0xFF00FF00);
  m_check->SetChecked(true);
  Move(5, 5);
  Font()->colours.clear();
  m_check->DrawText(1.0f, nullptr);
  ASSERT_EQ(Font()->colours.size(), 1u);
  EXPECT_EQ(Font()->colours[0], 0xFF112233u);
  // In the square style the highlight shows again.
  m_check->SetCheckStyle(true);
  Font()->colours.clear();
  m_check->DrawText(1.0f, nullptr);
  EXPECT_EQ(Font()->colours.at(0), 0xFF00FF00u);
}

TEST_F(CheckButtonTest, CheckImagesAreDrawnIntoTheCheckAreaByState) {
  m_check->SetNormalImage(Img("box.tga"));
  m_check->SetCheckImage(Img("tick.tga"));
  m_check->SetDisabledImage(Img("grey.tga"));
  m_check->SetCheckDisabledImage(Img("greytick.tga"));
  m_check->SetCheckStyle(true);
  m_check->SetChecked(true);
  Calls();
  m_check->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"image box.tga (0,0,19,19)", "image tick.tga (0,0,19,19)"}));
  m_check->Disable();
  m_check->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"image grey.tga (0,0,19,19)", "image greytick.tga (0,0,19,19)"}));
}

TEST_F(CheckButtonTest, CopyingNeedsTheSameClassAndCarriesTheState) {
  EvUiWidget* plain = Make(UITYPE_BUTTON, "p");
  EXPECT_FALSE(m_check->CopyFrom(plain));
  plain->Release();
  EvUiCheckButton* other = static_cast<EvUiCheckButton*>(Make(UITYPE_CHECKBUTTON, "o"));
  m_check->SetChecked(true);
  m_check->SetCheckStyle(true);
  m_check->SetCheckImage(Img("tick.tga"));
  ASSERT_TRUE(other->CopyFrom(m_check));
  EXPECT_TRUE(other->GetChecked());
  EXPECT_TRUE(other->GetCheckStyle());
  EXPECT_EQ(other->GetCheckImage(), m_check->GetCheckImage());
  EXPECT_EQ(other->GetCheckRect(), m_check->GetCheckRect());
  other->Reset();
  EXPECT_FALSE(other->GetChecked());
  EXPECT_EQ(other->GetCheckImage(), nullptr);
  other->Release();
}

}  // namespace
