// Widget drawing and the per-frame update: the nine pieces of a border
// image, overlay texts and their boxes, flicker against the clock, the
// cooldown sweep, fades and attribute animations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui_layout_support.h"
#include "ui_test_support.h"

namespace {

using namespace ui;
using uitest::TestRenderDevice;

class WidgetDrawTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_w = Make(UITYPE_WIDGET, "w", SUiRect(10, 10, 109, 59));
    m_w->Show();
  }
  void TearDown() override {
    if (m_w) m_w->Release();
    UiTest::TearDown();
  }
  // An image of the test factory with one reference held by the widget.
  IUiImage* Image(const char* name, const SUiRect& source) {
    IUiImage* image = m_images->CreateImage(name);
    image->SetSourceRect(source);
    return image;
  }
  std::vector<std::string> Calls(const char* prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : m_device->calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  EvUiWidget* m_w = nullptr;
};

// Records the source rectangle each image piece is drawn from.
struct SourceRecorder : public TestRenderDevice {
  void DrawImage(IUiImage* image, const SUiRect& r, uint32_t, const SUiRect*, float) override {
    pieces.push_back(Rect(image->m_rcSource) + "->" + Rect(r));
  }
  std::vector<std::string> pieces;
};

TEST_F(WidgetDrawTest, TheBorderImageIsDrawnInNinePiecesInsideOrAroundTheWidget) {
  IUiImage* frame = Image("frame.tga", SUiRect(0, 0, 31, 31));
  m_w->SetBorderImage(frame);
  EvUiWidgetTestAccess::BorderFrame(m_w, 4, 5, 6, 7, false, false);  // left, right, top, bottom
  SourceRecorder recorder;
  EvUiDesktopTestAccess::SetRenderDevice(D(), &recorder);
  // Inside: pieces within (10, 10, 109, 59); no centre.
  m_w->Draw(1.0f, nullptr, false);
  const std::vector<std::string> inside = {
      "(4,0,26,5)->(14,10,104,15)",   "(4,25,26,31)->(14,53,104,59)", "(0,6,3,24)->(10,16,13,52)",
      "(27,6,31,24)->(105,16,109,52)", "(0,0,3,5)->(10,10,13,15)",     "(0,25,3,31)->(10,53,13,59)",
      "(27,0,31,5)->(105,10,109,15)",  "(27,25,31,31)->(105,53,109,59)"};
  EXPECT_EQ(recorder.pieces, inside);
  EXPECT_EQ(frame->m_rcSource.right, 31);  // set back afterwards
  // Outside, with the centre.
  recorder.pieces.clear();
  EvUiWidgetTestAccess::BorderFrame(m_w, 4, 5, 6, 7, true, true);
  m_w->Draw(1.0f, nullptr, false);
  ASSERT_EQ(recorder.pieces.size(), 9u);
  EXPECT_EQ(recorder.pieces[0], "(4,0,26,5)->(10,4,109,9)");
  EXPECT_EQ(recorder.pieces[7], "(27,25,31,31)->(110,60,114,66)");
  EXPECT_EQ(recorder.pieces[8], "(4,6,26,24)->(10,10,109,59)");
  EvUiDesktopTestAccess::SetRenderDevice(D(), m_device);
  frame->Release();
}

TEST_F(WidgetDrawTest, OverlayTextsDrawWithABoxOnlyWhenTheBoxHasAlpha) {
  m_w->SetUltraText1Ex("12", 0x00020002, 0, 0xFFFFFFFF, 0x00FF0000);
  m_w->SetUltraText2Ex("ab", 0, 0, 0xFFFFFFFF, 0x80000000);
  m_device->calls.clear();
  m_w->Draw(1.0f, nullptr, false);
  // The test font measures 8 per byte and the size 12 of "normal".
  EXPECT_EQ(Calls("fill"), std::vector<std::string>{"fill (11,11,27,23) 80000000"});
  auto* font = static_cast<uitest::TestFont*>(m_fonts->FindFont("normal"));
  ASSERT_EQ(font->drawn.size(), 2u);
  EXPECT_EQ(font->drawn[0], "12");
  EXPECT_EQ(font->drawn[1], "ab");
}

TEST_F(WidgetDrawTest, FlickerShowsInTheSecondHalfOfEachCycle) {
  IUiImage* image = Image("flick.tga", SUiRect(0, 0, 7, 7));
  struct Case {
    uint32_t start;
    bool shown;
  } cases[] = {{0, false}, {200, false}, {500, false}, {501, true}, {999, true}, {1000, false}, {1700, true}};
  for (const Case& c : cases) {
    m_w->SetFlicker(true, image, 1.0, c.start);
    m_device->calls.clear();
    m_w->Draw(1.0f, nullptr, false);
    EXPECT_EQ(Calls("image flick.tga").size(), c.shown ? 1u : 0u) << c.start;
  }
  // The flicker clock runs with the updates.
  m_w->SetFlicker(true, image, 1.0, 0);
  m_w->Update(400);
  m_w->Update(200);
  m_device->calls.clear();
  m_w->Draw(1.0f, nullptr, false);
  EXPECT_EQ(Calls("image flick.tga").size(), 1u);
  image->Release();
}

// After the text a widget draws its foreground image, its cover model and
// its highlight image, flushes the fonts, draws its children, then the
// cooldown, and fires its draw list last.
TEST_F(WidgetDrawTest, DrawGoesForegroundModelHighlightFlushChildrenCooldownThenOnDraw) {
  EvUiWidget* w = Make(UITYPE_WIDGET, "ord", SUiRect(0, 0, 19, 19));
  w->Show();
  IUiImage* fg = Image("fg.tga", SUiRect(0, 0, 7, 7));
  IUiImage* hl = Image("hl.tga", SUiRect(0, 0, 7, 7));
  w->SetForegroundImageObject(fg);
  w->SetHighlightImage(hl);
  fg->Release();
  hl->Release();
  IUiModel* model = m_models->CreateModel("m.act");
  ASSERT_NE(model, nullptr);
  w->SetCoverModel(model);
  model->Release();
  w->SetHighlightLocked(true);
  EvUiWidget* child = Child(w, UITYPE_WIDGET, "c", SUiRect(2, 2, 5, 5));
  child->SetBackgroundColorValue(0xFF00FF00);
  child->Show();
  w->SetCooldown(0.25);
  Probe* probe = Watch(w->m_OnDrawList, "draw");
  probe->then = [&](EvUiWidget*, SUiEvent*) { m_device->calls.push_back("ondraw"); };
  std::vector<TestFont*> fonts;
  for (const char* name : {"normal"})
    if (auto* f = static_cast<TestFont*>(m_fonts->FindFont(name))) fonts.push_back(f);
  ASSERT_FALSE(fonts.empty());
  for (TestFont* f : fonts) f->log = &m_device->calls;
  m_device->calls.clear();
  w->Draw(1.0f, nullptr, false);
  for (TestFont* f : fonts) f->log = nullptr;
  const std::vector<std::string>& calls = m_device->calls;
  auto first = [&](const std::string& prefix) {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
  };
  const int order[] = {first("image fg.tga"), first("model m.act"), first("image hl.tga"), first("flush"),
                       first("fill (2,2,5,5)"), first("triangle"), first("ondraw")};
  for (int i = 0; i < 7; ++i) ASSERT_GE(order[i], 0) << i;
  for (int i = 1; i < 7; ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  // The highlight image needs the widget enabled, with every ancestor, and
  // under the mouse or locked.
  w->SetHighlightLocked(false);
  m_device->calls.clear();
  w->Draw(1.0f, nullptr, false);
  EXPECT_TRUE(Calls("image hl.tga").empty());
  w->SetHighlightLocked(true);
  w->Disable();
  m_device->calls.clear();
  w->Draw(1.0f, nullptr, false);
  EXPECT_TRUE(Calls("image hl.tga").empty());
  w->Release();
}

TEST_F(WidgetDrawTest, ACooldownQuarterCoversTheTopLeftWedge) {
  EvUiWidget* sq = Make(UITYPE_WIDGET, "sq", SUiRect(0, 0, 19, 19));
  sq->Show();
  sq->SetCooldown(0.25);
  sq->SetCooldownColor(0xFF000000);
  m_device->calls.clear();
  sq->Draw(1.0f, nullptr, false);
  // Two triangles: centre-topmiddle-topleft, and the left edge's upper half.
  EXPECT_EQ(Calls("triangle").size(), 2u);
  sq->SetCooldown(0.0000001);
  m_device->calls.clear();
  sq->Draw(1.0f, nullptr, false);
  EXPECT_TRUE(Calls("triangle").empty());
  sq->SetCooldown(1.5);
  m_device->calls.clear();
  sq->Draw(1.0f, nullptr, false);
  EXPECT_EQ(Calls("triangle").size(), 5u);
  sq->Release();
}

TEST_F(WidgetDrawTest, FadesReachTheirTransparencyInTheirTime) {
  struct Case {
    float transparency;
    uint32_t steps[4];
    float want[4];
  } cases[] = {
      {1.0f, {100, 150, 250, 100}, {0.2f, 0.5f, 1.0f, 1.0f}},
      {0.5f, {250, 250, 10, 0}, {0.25f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    m_w->SetTransparency(c.transparency);
    m_w->SetFadeInTime(0.5f);
    EXPECT_TRUE(m_w->IsFadingIn());
    EXPECT_EQ(m_w->GetAlpha(), 0.0f);
    for (int i = 0; i < 4; ++i) {
      m_w->Update(c.steps[i]);
      EXPECT_NEAR(m_w->GetAlpha(), c.want[i], 1e-5) << c.transparency << " step " << i;
    }
    EXPECT_FALSE(m_w->IsFadingIn());
  }
}

TEST_F(WidgetDrawTest, AnAlphaAnimationAddsStepsAndEndsWithoutItsLastOne) {
  m_w->SetAlpha(0.0f);
  SUiAnimate a;
  a.kind = SUiAnimate::ALPHA;
  a.duration = 1000;
  SUiAnimate::Put<double>(a.from, 0, 0.0);
  SUiAnimate::Put<double>(a.to, 0, 1.0);
  const int32_t id = m_w->AddAnimate(a);
  EXPECT_NE(m_w->FindAnimate(id), nullptr);
  for (int i = 0; i < 10; ++i) m_w->Update(100);
  EXPECT_NEAR(m_w->GetAlpha(), 0.9f, 1e-5);
  EXPECT_EQ(m_w->FindAnimate(id), nullptr);
  // Ids keep counting across widgets.
  EXPECT_GT(m_w->AddAnimate(a), id);
}

// Repeating alpha and scale animations in 250 ms frames over 1000 ms: a
// plain repeat starts again from `from` when a step would pass `to`; a
// mirrored one turns back at each end (the frame that crosses the duration
// turns it too); a scale moves x and y each by its own span, z kept.
struct RepeatCase {
  uint8_t kind;
  uint8_t mirror;
  double fromX, fromY, toX, toY;
  std::vector<double> wantX, wantY;
};

TEST_F(WidgetDrawTest, RepeatingAndMirroredAlphaAndScaleAnimationsRunByTheirSteps) {
  const RepeatCase cases[] = {
      {SUiAnimate::ALPHA, 0, 0, 0, 1, 0, {0.25, 0.5, 0.75, 0.25, 0.5}, {}},
      // Clamped at `from`, turned, and the step still taken.
      {SUiAnimate::ALPHA, 1, 0, 0, 1, 0, {0.25, 0.5, 0.75, 0.5, 0.25, -0.25, 0.0}, {}},
      {SUiAnimate::SCALE, 0, 1, 1, 2, 4, {1.25, 1.5, 1.75, 1.25, 1.5}, {1.75, 2.5, 3.25, 1.75, 2.5}},
  };
  for (const RepeatCase& c : cases) {
    m_w->Reset();
    m_w->SetAlpha(0.0f);
    m_w->SetScale(1, 1, 1);
    SUiAnimate a;
    a.kind = c.kind;
    a.duration = 1000;
    a.repeat = 1;
    a.mirror = c.mirror;
    if (c.kind == SUiAnimate::ALPHA) {
      SUiAnimate::Put<double>(a.from, 0, c.fromX);
      SUiAnimate::Put<double>(a.to, 0, c.toX);
    } else {
      SUiAnimate::Put<double>(a.from, 0, c.fromX);
      SUiAnimate::Put<double>(a.from, 1, c.fromY);
      SUiAnimate::Put<double>(a.to, 0, c.toX);
      SUiAnimate::Put<double>(a.to, 1, c.toY);
    }
    m_w->AddAnimate(a);
    for (size_t i = 0; i < c.wantX.size(); ++i) {
      m_w->Update(250);
      if (c.kind == SUiAnimate::ALPHA) {
        EXPECT_NEAR(m_w->GetAlpha(), c.wantX[i], 1e-5) << "mirror " << int(c.mirror) << " frame " << i;
      } else {
        EXPECT_NEAR(m_w->GetScale(0), c.wantX[i], 1e-5) << "frame " << i;
        EXPECT_NEAR(m_w->GetScale(1), c.wantY[i], 1e-5) << "frame " << i;
        EXPECT_FLOAT_EQ(m_w->GetScale(2), 1.0f);
      }
    }
    EXPECT_EQ(m_w->GetAnimateCount(), 1);  // a repeating animation never ends
  }
}

TEST_F(WidgetDrawTest, APositionAnimationStopsOnePastItsTarget) {
  SUiAnimate a;
  a.kind = SUiAnimate::POSITION;
  a.duration = 1000;
  SUiAnimate::Put<int32_t>(a.from, 0, 0);
  SUiAnimate::Put<int32_t>(a.from, 1, 10);
  SUiAnimate::Put<int32_t>(a.to, 0, 100);
  SUiAnimate::Put<int32_t>(a.to, 1, 10);
  m_w->AddAnimate(a);
  // Steps of trunc(100 / 1000 x 70) = 7 pixels from the left edge at 10.
  for (int i = 0; i < 5; ++i) m_w->Update(70);
  EXPECT_EQ(m_w->GetRect().left, 10 + 35);
  for (int i = 0; i < 15; ++i) m_w->Update(70);
  EXPECT_EQ(m_w->GetRect().left, 101);
  EXPECT_EQ(m_w->GetRect().top, 10);
  EXPECT_EQ(m_w->GetAnimateCount(), 0);
}

struct PositionRepeatCase {
  const char* name;
  uint8_t mirror;
  SUiPoint start, from, to;
  std::vector<SUiPoint> want;  // the top-left corner after each 250 ms frame
};

// A repeating POSITION animation over 1000 ms from (0, 0) to (40, 20): steps
// of 10 and 5 pixels. Plain, an axis that passed its end jumps back to
// from + 1. Mirrored, x turns the direction backwards at its end and y flips
// it at its own; the direction also flips each time a duration has run, and
// y reads the direction as x left it in the same frame.
TEST_F(WidgetDrawTest, RepeatingPositionAnimationsJumpBackOrTurnAtEachAxisEnd) {
  const PositionRepeatCase cases[] = {
      {"plain", 0, {0, 0}, {0, 0}, {40, 20}, {{10, 5}, {20, 10}, {30, 15}, {40, 20}, {1, 1}, {11, 6}}},
      // Turned by time before an end is reached; going back, the corner
      // stops at from + 1 until the next turn by time.
      {"mirrored by time", 1, {0, 0}, {0, 0}, {40, 20},
       {{10, 5}, {20, 10}, {30, 15}, {20, 10}, {10, 5}, {1, 1}, {1, 1}, {11, 6}}},
      // x reaches its end first and turns; y, read after it, goes back too.
      {"mirrored x first", 1, {20, 0}, {0, 0}, {40, 20},
       {{30, 5}, {40, 10}, {40, 5}, {40, 1}, {30, 1}, {20, 1}, {10, 1}, {20, 6}}},
      // y reaches its end first and flips the direction for itself only;
      // the flip by time at 1000 ms and y's second flip then take both back.
      {"mirrored y first", 1, {0, 10}, {0, 0}, {40, 20},
       {{10, 15}, {20, 20}, {30, 20}, {40, 20}, {30, 15}, {20, 10}, {10, 5}}},
      // Both reach their ends in one frame: x turns, y follows backwards.
      {"mirrored both at once", 1, {20, 10}, {0, 0}, {40, 20},
       {{30, 15}, {40, 20}, {40, 15}, {40, 10}, {30, 5}, {20, 1}, {10, 1}, {20, 6}, {30, 11}}},
  };
  for (const PositionRepeatCase& c : cases) {
    m_w->Reset();
    m_w->Show();
    m_w->SetRect(SUiRect(c.start.x, c.start.y, c.start.x + 49, c.start.y + 29), true, false, false);
    SUiAnimate a;
    a.kind = SUiAnimate::POSITION;
    a.duration = 1000;
    a.repeat = 1;
    a.mirror = c.mirror;
    SUiAnimate::Put<int32_t>(a.from, 0, c.from.x);
    SUiAnimate::Put<int32_t>(a.from, 1, c.from.y);
    SUiAnimate::Put<int32_t>(a.to, 0, c.to.x);
    SUiAnimate::Put<int32_t>(a.to, 1, c.to.y);
    m_w->AddAnimate(a);
    for (size_t i = 0; i < c.want.size(); ++i) {
      m_w->Update(250);
      EXPECT_EQ(SUiPoint(m_w->GetRect().left, m_w->GetRect().top), c.want[i]) << c.name << " frame " << i;
    }
    EXPECT_EQ(m_w->GetRect().Width(), 50) << c.name;
    EXPECT_EQ(m_w->GetAnimateCount(), 1) << c.name;
  }
}

// A layer's update is its children's: an animation or fade given to the
// layer itself does not run, the same one on a child does.
TEST_F(WidgetDrawTest, ALayerRunsNoAnimationOrFadeOfItsOwnButItsChildrenDo) {
  EvUiLayer* layer = MakeLayer("AnimLayer");
  EvUiWidget* child = Child(layer, UITYPE_WIDGET, "c", SUiRect(0, 0, 9, 9));
  SUiAnimate a;
  a.kind = SUiAnimate::ALPHA;
  a.duration = 1000;
  SUiAnimate::Put<double>(a.from, 0, 0.0);
  SUiAnimate::Put<double>(a.to, 0, 1.0);
  for (EvUiWidget* w : {static_cast<EvUiWidget*>(layer), child}) {
    w->SetAlpha(0.0f);
    w->AddAnimate(a);
  }
  layer->Update(500);
  EXPECT_EQ(layer->GetAlpha(), 0.0f);
  EXPECT_EQ(layer->GetAnimateCount(), 1);
  EXPECT_NEAR(child->GetAlpha(), 0.5f, 1e-5);
  // A fade-in starting on the layer does not move its alpha either.
  layer->SetFadeInTime(1.0f);
  layer->Hide();
  layer->Show();
  const float before = layer->GetAlpha();
  layer->Update(500);
  EXPECT_EQ(layer->GetAlpha(), before);
  layer->Release();
}

TEST_F(WidgetDrawTest, AHiddenWidgetNeitherFadesNorAnimates) {
  m_w->SetAlpha(0.0f);
  SUiAnimate a;
  a.kind = SUiAnimate::ALPHA;
  a.duration = 1000;
  SUiAnimate::Put<double>(a.to, 0, 1.0);
  const int32_t id = m_w->AddAnimate(a);
  m_w->HideNow();
  m_w->Update(500);
  EXPECT_EQ(m_w->GetAlpha(), 0.0f);
  EXPECT_EQ(m_w->FindAnimate(id)->elapsed, 0u);
}

TEST_F(WidgetDrawTest, AForegroundImageThatCannotBeMadeLeavesTheOldOne) {
  m_w->SetForegroundImage("fore.tga");
  m_w->SetForegroundImage("missing.tga");
  m_device->calls.clear();
  m_w->Draw(1.0f, nullptr, false);
  EXPECT_EQ(Calls("image fore.tga").size(), 1u);
  m_w->SetForegroundImage(nullptr);
  m_device->calls.clear();
  m_w->Draw(1.0f, nullptr, false);
  EXPECT_TRUE(Calls("image").empty());
  m_w->SetBackgroundImageFile("back.tga", "1,2,3,4");
  ASSERT_NE(m_w->GetBackgroundImage(), nullptr);
  EXPECT_EQ(m_w->GetBackgroundImage()->m_rcSource.bottom, 2 + 4 - 1);
  m_w->SetBackgroundImageFile("missing.tga", "");
  EXPECT_EQ(m_w->GetBackgroundImage(), nullptr);
}

// ---- hints -----------------------------------------------------------------------------

TEST_F(WidgetDrawTest, AHintFormFitsItsTextWrappedAt240Pixels) {
  // The test font measures 8 pixels a byte; "normal" has a line height of 12.
  struct Case {
    int bytes;
    SUiRect want;
  } cases[] = {{13, SUiRect(0, 0, 104 + 7, 15)}, {63, SUiRect(0, 0, 239, 3 * 14 + 1)}, {0, SUiRect(0, 0, 7, 15)}};
  for (const Case& c : cases) {
    EvUiWidget* form = Make(UITYPE_WIDGET, "form" + std::to_string(c.bytes), SUiRect(5, 5, 50, 50));
    form->SetTextString(std::string(size_t(c.bytes), 'x'));
    form->FitToText();
    const SUiRect& r = form->GetRect();
    EXPECT_EQ(r.right - r.left, c.want.right) << c.bytes;
    EXPECT_EQ(r.bottom - r.top, c.want.bottom) << c.bytes;
    form->Release();
  }
}

TEST_F(WidgetDrawTest, AHintFormIsPlacedAboveItsOwnerAndInsideTheScreen) {
  // The test screen is (0, 0, 1023, 767); the form is 100 x 40.
  struct Case {
    SUiRect owner;
    int left, top;
  } cases[] = {
      {SUiRect(300, 400, 399, 419), 300, 400 - 40 - 10},
      {SUiRect(300, 10, 399, 29), 300, 0},           // no room above: top 0, over the owner
      {SUiRect(980, 400, 1023, 419), 1021 - 99, 350},  // right edge 2 pixels inside
      {SUiRect(-20, 400, 50, 419), 0, 350},
  };
  for (const Case& c : cases) {
    EvUiWidget* owner = Make(UITYPE_WIDGET, "owner", c.owner);
    EvUiWidget* form = Make(UITYPE_WIDGET, "hintform", SUiRect(0, 0, 99, 39));
    form->PlaceNear(owner);
    EXPECT_EQ(form->GetRect().left, c.left) << c.owner.left;
    EXPECT_EQ(form->GetRect().top, c.top) << c.owner.left;
    EXPECT_EQ(form->GetRect().Width(), 100);
    form->Release();
    owner->Release();
  }
}

}  // namespace

namespace {

// Records the render states set while drawing.
struct StateRecorder : public uitest::TestRenderDevice {
  bool SetRenderState(int32_t state, uint32_t value) override {
    calls.push_back("state " + std::to_string(state) + " " + std::to_string(value));
    return true;
  }
  void FillRect(const SUiRect&, const uint32_t* c) override { calls.push_back("fill " + std::to_string(*c & 0xFF)); }
};

// Children are drawn in their order; a hidden one draws nothing, but a
// hidden one in depth mode still sets the render state around its turn.
TEST_F(WidgetDrawTest, HiddenChildrenDrawNothingButDepthModeStillSetsItsState) {
  StateRecorder recorder;
  EvUiDesktopTestAccess::SetRenderDevice(D(), &recorder);
  struct Kid {
    const char* name;
    bool shown, depth;
    uint32_t colour;
  } kids[] = {{"a", true, false, 0xFF000001u}, {"b", false, false, 0xFF000002u},
              {"c", false, true, 0xFF000003u}, {"d", true, true, 0xFF000004u}};
  for (const Kid& k : kids) {
    EvUiWidget* child = Make(UITYPE_WIDGET, k.name, SUiRect(0, 0, 9, 9));
    m_w->AddChild(child);
    child->SetBackgroundColorValue(k.colour);
    if (k.shown)
      child->Show();
    else
      child->Hide();
    child->SetDepth(k.depth, 0.5f);
    child->Release();
  }
  m_w->Draw(1.0f, nullptr, false);
  std::vector<std::string> seen;
  for (const std::string& c : recorder.calls)
    if (c.rfind("state", 0) == 0 || c.rfind("fill", 0) == 0) seen.push_back(c);
  const std::vector<std::string> expected = {"fill 1", "state 0 1", "state 0 0", "state 0 1", "fill 4", "state 0 0"};
  EXPECT_EQ(seen, expected);
  EvUiDesktopTestAccess::SetRenderDevice(D(), m_device);
}

}  // namespace

namespace {

// The background draws each part it has and nothing without one; a widget
// under a hidden parent draws nothing even when shown itself.
TEST_F(WidgetDrawTest, TheBackgroundDrawsEachPartItHasAndAHiddenParentHidesAll) {
  struct Case {
    const char* name;
    uint32_t borderColour;
    int32_t borderSize;
    uint32_t fill;
    bool image, frame, debug;
    std::vector<std::string> prefixes;  // what the background draws, in order
  } cases[] = {
      {"nothing", 0, 0, 0, false, false, false, {}},
      {"border colour without size", 0xFF112233u, 0, 0, false, false, false, {}},
      {"border size without colour", 0, 2, 0, false, false, false, {}},
      {"border", 0xFF112233u, 1, 0, false, false, false, {"rect"}},
      {"fill", 0, 0, 0xFF445566u, false, false, false, {"fill"}},
      {"image", 0, 0, 0, true, false, false, {"image"}},
      {"frame", 0, 0, 0, false, true, false, {"image", "image", "image", "image", "image", "image", "image", "image"}},
      {"debug outline", 0, 0, 0, false, false, true, {"rect"}},
      {"all", 0xFF112233u, 1, 0xFF445566u, true, false, true, {"rect", "fill", "image", "rect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvUiWidget* w = Make(UITYPE_WIDGET, std::string("bg_") + c.name, SUiRect(0, 0, 49, 49));
    w->Show();
    w->SetBorder(c.borderColour, c.borderSize);
    w->SetBackgroundColorValue(c.fill);
    IUiImage* image = c.image ? Image("back.tga", SUiRect(0, 0, 7, 7)) : nullptr;
    IUiImage* frame = c.frame ? Image("frame.tga", SUiRect(0, 0, 31, 31)) : nullptr;
    if (image) w->SetBackgroundImageObject(image);
    if (frame) {
      w->SetBorderImage(frame);
      EvUiWidgetTestAccess::BorderFrame(w, 4, 4, 4, 4, false, false);
    }
    D().SetDebug(c.debug);
    m_device->calls.clear();
    w->DrawBackground(1.0f, nullptr);
    std::vector<std::string> drawn;
    for (const std::string& call : m_device->calls) drawn.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(drawn, c.prefixes);
    D().SetDebug(false);
    if (image) image->Release();
    if (frame) frame->Release();
    w->Release();
  }
  // Shown, with a background, under a hidden parent: nothing at all.
  EvUiWidget* child = Make(UITYPE_WIDGET, "under", SUiRect(0, 0, 9, 9));
  m_w->AddChild(child);
  child->Show();
  child->SetBackgroundColorValue(0xFF000009u);
  m_w->Hide();
  m_device->calls.clear();
  child->Draw(1.0f, nullptr, false);
  EXPECT_TRUE(Calls("fill").empty());
  m_w->Show();
  child->Draw(1.0f, nullptr, false);
  EXPECT_EQ(Calls("fill").size(), 1u);
  child->Release();
}


// Every change to what a draw or a layout reads of a widget moves its
// change count on (an owner that drew or placed it relies on that to skip
// its checks); setting what it already has does not have to.
TEST_F(WidgetDrawTest, EveryChangeToWhatADrawReadsMovesTheChangeCountOn) {
  IUiImage* image = Image("img.tga", SUiRect(0, 0, 7, 7));
  struct Change {
    const char* name;
    std::function<void(EvUiWidget*, EvUiWidget*)> make;  // the widget and its child
  };
  const std::vector<Change> changes = {
      {"text", [](EvUiWidget* w, EvUiWidget*) { w->SetTextString("other"); }},
      {"text colour", [](EvUiWidget* w, EvUiWidget*) { w->SetTextColorValue(0xFF010203); }},
      {"text colour by bytes", [](EvUiWidget* w, EvUiWidget*) { w->SetTextColor(1, 2, 3, 4); }},
      {"font", [](EvUiWidget* w, EvUiWidget*) { w->SetFontName("big"); }},
      {"text size", [](EvUiWidget* w, EvUiWidget*) { w->SetTextSize(9); }},
      {"text align", [](EvUiWidget* w, EvUiWidget*) { w->SetTextAlign(2); }},
      {"background colour", [](EvUiWidget* w, EvUiWidget*) { w->SetBackgroundColorValue(0xFF000001); }},
      {"border", [](EvUiWidget* w, EvUiWidget*) { w->SetBorder(0xFF00FF00, 1); }},
      {"cooldown", [](EvUiWidget* w, EvUiWidget*) { w->SetCooldown(0.5); }},
      {"depth", [](EvUiWidget* w, EvUiWidget*) { w->SetDepth(true, 0.5f); }},
      {"alpha", [](EvUiWidget* w, EvUiWidget*) { w->SetAlpha(0.5f); }},
      {"scale", [](EvUiWidget* w, EvUiWidget*) { w->SetScale(2.0f, 2.0f, 1.0f); }},
      {"clip children", [](EvUiWidget* w, EvUiWidget*) { w->SetClipChildren(false); }},
      {"background image", [image](EvUiWidget* w, EvUiWidget*) { w->SetBackgroundImageObject(image); }},
      {"foreground image", [image](EvUiWidget* w, EvUiWidget*) { w->SetForegroundImageObject(image); }},
      {"highlight image", [image](EvUiWidget* w, EvUiWidget*) { w->SetHighlightImage(image); }},
      {"border image", [image](EvUiWidget* w, EvUiWidget*) { w->SetBorderImage(image); }},
      {"flicker", [image](EvUiWidget* w, EvUiWidget*) { w->SetFlicker(true, image, 1.0, 0); }},
      {"first overlay text", [](EvUiWidget* w, EvUiWidget*) { w->SetUltraText1Ex("x", 0, 0, 0xFFFF0000, 0); }},
      {"second overlay text", [](EvUiWidget* w, EvUiWidget*) { w->SetUltraText2Ex("y", 0, 0, 0xFFFF0000, 0); }},
      {"link", [](EvUiWidget* w, EvUiWidget*) {
         UiRichLink link;
         link.kind = UiRichLink::KIND_STRING;
         link.text = "go";
         w->SetHyperLink(&link);
       }},
      {"a flag", [](EvUiWidget* w, EvUiWidget*) { w->ModifyFlag(UIFLAG_HINT, 0); }},
      {"disabled", [](EvUiWidget* w, EvUiWidget*) { w->Disable(); }},
      {"hidden", [](EvUiWidget* w, EvUiWidget*) { w->Hide(); }},
      {"hidden at once", [](EvUiWidget* w, EvUiWidget*) { w->HideNow(); }},
      {"fading out", [](EvUiWidget* w, EvUiWidget*) {
         w->SetFadeOutTime(1.0f);
         const uint32_t before = w->GetChangeCount();
         w->Hide();
         EXPECT_NE(w->GetChangeCount(), before);
         w->Update(100);
       }},
      {"fading in", [](EvUiWidget* w, EvUiWidget*) { w->SetFadeInTime(1.0f); }},
      {"moved", [](EvUiWidget* w, EvUiWidget*) { w->SetRect(SUiRect(20, 10, 119, 59), true, false, false); }},
      {"resized", [](EvUiWidget* w, EvUiWidget*) { w->SetRect(SUiRect(10, 10, 99, 59), true, false, false); }},
      {"offset", [](EvUiWidget* w, EvUiWidget*) { w->Offset(SUiPoint(1, 0), false, false); }},
      {"moved to", [](EvUiWidget* w, EvUiWidget*) { w->MoveTo(SUiPoint(0, 0), false, false); }},
      {"remembered rectangle", [](EvUiWidget* w, EvUiWidget*) { w->Refresh(); }},
      {"a child added", [this](EvUiWidget* w, EvUiWidget*) {
         EvUiWidget* more = Make(UITYPE_WIDGET, "more", SUiRect(0, 0, 4, 4));
         w->AddChild(more);
         more->Release();
       }},
      {"a child taken away", [](EvUiWidget* w, EvUiWidget* child) { w->RemoveChild(child->getId(), false); }},
      {"a child brought to the top", [](EvUiWidget* w, EvUiWidget* child) { w->BringChildToTop(child->getId()); }},
      {"a child sent to the bottom", [](EvUiWidget* w, EvUiWidget* child) { w->SendChildToBottom(child->getId()); }},
      {"children to sort", [](EvUiWidget* w, EvUiWidget*) { w->SetResortMark(); }},
      {"children sorted", [](EvUiWidget* w, EvUiWidget*) { w->ResortChildren(); }},
      {"a game event registered", [](EvUiWidget* w, EvUiWidget*) { w->RegisterEvent("SOME_EVENT"); }},
      {"shadow", [](EvUiWidget* w, EvUiWidget*) {
         EvUiWidgetTestAccess::SetShadow(w, SUiPoint(1, 1), 0xC0000000);
       }},
      {"border frame", [](EvUiWidget* w, EvUiWidget*) {
         EvUiWidgetTestAccess::BorderFrame(w, 1, 1, 1, 1, false, false);
       }},
      {"reset", [](EvUiWidget* w, EvUiWidget*) { w->Reset(); }},
  };
  for (const Change& change : changes) {
    EvUiWidget* w = Make(UITYPE_WIDGET, "counted", SUiRect(10, 10, 109, 59));
    w->Show();
    EvUiWidget* child = Make(UITYPE_WIDGET, "child", SUiRect(0, 0, 4, 4));
    w->AddChild(child);
    EvUiWidget* other = Make(UITYPE_WIDGET, "other", SUiRect(0, 0, 4, 4));
    w->AddChild(other);
    other->Release();
    const uint32_t before = w->GetChangeCount();
    change.make(w, child);
    EXPECT_NE(w->GetChangeCount(), before) << change.name;
    child->Release();
    w->Release();
  }
  // The widget moves to another parent: the child's count too.
  EvUiWidget* parent = Make(UITYPE_WIDGET, "parent", SUiRect(0, 0, 99, 99));
  EvUiWidget* child = Make(UITYPE_WIDGET, "moving", SUiRect(0, 0, 4, 4));
  uint32_t before = child->GetChangeCount();
  parent->AddChild(child);
  EXPECT_NE(child->GetChangeCount(), before);
  before = child->GetChangeCount();
  parent->RemoveChild(child->getId(), false);
  EXPECT_NE(child->GetChangeCount(), before);
  // The same text again, or a hidden widget hidden again, is no change.
  child->SetTextString("same");
  before = child->GetChangeCount();
  child->SetTextString("same");
  EXPECT_EQ(child->GetChangeCount(), before);
  child->HideNow();
  const uint32_t hidden = child->GetChangeCount();
  child->HideNow();
  child->Hide();
  EXPECT_EQ(child->GetChangeCount(), hidden);
  EXPECT_NE(hidden, before);
  child->Release();
  parent->Release();
  image->Release();
}

}  // namespace

namespace {

// The background takes the alpha it is drawn with, not the widget's own
// (fading) alpha, which the overlay and the cooldown take; a scaled alpha
// byte keeps the low 8 bits of the truncated product.
TEST_F(WidgetDrawTest, TheBackgroundTakesTheIncomingAlphaAndScaledAlphaBytesWrap) {
  m_w->SetBackgroundColorValue(0xFF102030u);
  m_w->SetUltraText2Ex("tip", 0, 0, 0xFF405060u, 0);
  m_w->SetCooldown(0.5);
  m_w->SetCooldownColor(0xFF000000u);
  struct Case {
    const char* name;
    float widgetAlpha, drawAlpha;
    uint32_t fill;
  } cases[] = {
      {"fading widget", 0.5f, 1.0f, 0xFF102030u},
      {"half from the parent", 1.0f, 0.5f, 0x7F102030u},
      {"above one wraps", 1.0f, 1.01f, 0x01102030u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_w->SetAlpha(c.widgetAlpha);
    m_device->calls.clear();
    m_w->Draw(c.drawAlpha, nullptr, false);
    const std::vector<std::string> fills = Calls("fill");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front(), "fill " + TestRenderDevice::Rect(m_w->GetRect()) + " " + TestRenderDevice::Hex(c.fill));
    EXPECT_FALSE(Calls("triangle").empty());
  }
}

}  // namespace
