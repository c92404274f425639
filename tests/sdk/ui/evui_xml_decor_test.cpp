#include <gtest/gtest.h>

#include "ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

using A = EvUiWidgetTestAccess;

TEST_F(LayoutTest, AnImageElementSetsEveryImageField) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Widget Name=\"w\">"
                   "<BackgroundImage File=\"bg.tga\" Source=\"1,2,30,40\" Color=\"#80FF0000\" ColorOp=\"3\""
                   " Transparency=\"0.25\" FillMode=\"REPEAT\" XFlip=\"true\" YFlip=\"true\" Offset_Left=\"1\""
                   " Offset_Top=\"2\" Offset_Right=\"3\" Offset_Bottom=\"4\" RenderSmooth=\"true\"/>"
                   "<HighlightImage File=\"hi.tga\" Color=\"#FF00FF00\" XFlip=\"false\"/>"
                   "<CoverImage File=\"cover.tga\" FillMode=\"TILE\"/>"
                   "</Widget></Layer></Ui>"));
  EvUiWidget* w = W("L.w");
  IUiImage* bg = w->GetBackgroundImage();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->m_strFileName, "bg.tga");
  EXPECT_EQ(bg->m_rcSource, SUiRect(1, 2, 30, 41));
  EXPECT_EQ(bg->m_dwColor, 0x80FF0000u);
  EXPECT_EQ(bg->m_iColorMode, 3);  // ColorOp comes after Color
  EXPECT_DOUBLE_EQ(bg->m_dTransparency, 0.25);
  EXPECT_EQ(bg->m_iTile, 1);
  EXPECT_EQ(bg->m_bMirrorH, 1);
  EXPECT_EQ(bg->m_bMirrorV, 1);
  EXPECT_EQ(bg->m_offset[0], 1);
  EXPECT_EQ(bg->m_offset[1], 2);
  EXPECT_EQ(bg->m_offset[2], 3);
  EXPECT_EQ(bg->m_offset[3], 4);
  EXPECT_EQ(bg->m_bSmooth, 1);
  EXPECT_EQ(bg->GetRefCount(), 1);  // the widget's own reference only
  IUiImage* hi = A::Highlight(w);
  ASSERT_NE(hi, nullptr);
  EXPECT_EQ(hi->m_iColorMode, 1);  // Color alone
  EXPECT_EQ(hi->m_bMirrorH, 0);
  EXPECT_EQ(hi->m_bMirrorV, 0);  // untouched
  IUiImage* cover = A::Foreground(w);
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->m_iTile, 0);
  EXPECT_EQ(Problems("FillMode=\"TILE\" is not STRETCH or REPEAT").size(), 1u);
}

TEST_F(LayoutTest, AnImageWithoutAFileOrThatCannotBeMadeClearsItsSlot) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Form Name=\"f\"><Widget Name=\"w\">"
                   "<BackgroundImage File=\"bg.tga\"/></Widget></Form></Layer></Ui>"));
  EvUiWidget* w = W("L.f.w");
  ASSERT_NE(w->GetBackgroundImage(), nullptr);
  const int live = m_images->GetLiveCount();
  // Loaded again under the form: the same widget, its slot now cleared.
  ASSERT_TRUE(Load("<Ui><Widget Name=\"w\"><BackgroundImage Source=\"0,0,1,1\"/></Widget></Ui>", W("L.f")));
  EXPECT_EQ(W("L.f.w"), w);
  EXPECT_EQ(w->GetBackgroundImage(), nullptr);
  EXPECT_EQ(m_images->GetLiveCount(), live - 1);
  ASSERT_TRUE(Load("<Ui><Widget Name=\"w\"><BackgroundImage File=\"missing.tga\"/></Widget></Ui>", W("L.f")));
  EXPECT_EQ(w->GetBackgroundImage(), nullptr);
  EXPECT_EQ(Problems("image 'missing.tga' could not be made").size(), 1u);
}

TEST_F(LayoutTest, AnImageSequenceTakesTheCoverSlotWithAFrameForEachImageThatCanBeMade) {
  struct Case {
    const char* renderTime;
    int32_t interval;
  } cases[] = {{"80", 80}, {"", EvUiImageSequence::DEFAULT_INTERVAL_MS}, {"0", EvUiImageSequence::DEFAULT_INTERVAL_MS},
               {"-5", EvUiImageSequence::DEFAULT_INTERVAL_MS}};
  std::string xml = "<Ui><Layer Name=\"L\">";
  int i = 0;
  for (const Case& c : cases)
    xml += "<Widget Name=\"w" + std::to_string(i++) + "\"><ImageSequence RenderTime=\"" + c.renderTime +
           "\"><Image File=\"a.tga\"/><Image File=\"missing.tga\"/><Note/><Image File=\"b.tga\" "
           "XFlip=\"true\"/></ImageSequence></Widget>";
  xml += "</Layer></Ui>";
  ASSERT_TRUE(Load(xml));
  i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderTime);
    EvUiWidget* w = W("L.w" + std::to_string(i++));
    EvUiImageSequence* sequence = A::Sequence(w);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->GetRefCount(), 1);
    EXPECT_EQ(sequence->GetInterval(), c.interval);
    ASSERT_EQ(sequence->GetFrameCount(), 2);
    EXPECT_EQ(sequence->GetFrame(0)->m_strFileName, "a.tga");
    EXPECT_EQ(sequence->GetFrame(1)->m_strFileName, "b.tga");
    EXPECT_EQ(sequence->GetFrame(1)->m_bMirrorH, 1);
    EXPECT_EQ(sequence->GetFrame(0)->GetRefCount(), 1);  // the sequence's reference only
    // Each frame lasts the interval: one frame update of the widget that
    // long, and the second frame shows.
    ASSERT_TRUE(w->getVisible());
    EXPECT_EQ(sequence->GetCurrentImage(), sequence->GetFrame(0));
    w->Update(static_cast<uint32_t>(c.interval) - 1);
    EXPECT_EQ(sequence->GetCurrentImage(), sequence->GetFrame(0));
    w->Update(1);
    EXPECT_EQ(sequence->GetCurrentImage(), sequence->GetFrame(1));
  }
}

struct ModelCase {
  const char* attributes;
  float scale[3];
  float offset[3];
  float rotate[3];
  double transparency;
  double speed;
};

TEST_F(LayoutTest, ACoverModelReadsItsVectorsOnlyWhenThreeNumbersAreGiven) {
  const ModelCase cases[] = {
      {"Scale=\"2,2\"", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 1.0, 1.0},
      {"Scale=\"2,3,4\" Offset=\"1,-1,0.5\" Rotate=\"0,90,0\" Transparency=\"0.5\" PoseSpeed=\"2\"",
       {2, 3, 4}, {1, -1, 0.5f}, {0, 90, 0}, 0.5, 2.0},
      {"Offset=\"1,2,3,4\" Transparency=\"\"", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 1.0, 1.0},
  };
  std::string xml = "<Ui><Layer Name=\"L\">";
  int i = 0;
  for (const ModelCase& c : cases)
    xml += "<Widget Name=\"w" + std::to_string(i++) + "\"><CoverModel File=\"m.act\" " + c.attributes +
           "/></Widget>";
  xml += "</Layer></Ui>";
  ASSERT_TRUE(Load(xml));
  i = 0;
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.attributes);
    IUiModel* m = A::CoverModel(W("L.w" + std::to_string(i++)));
    ASSERT_NE(m, nullptr);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(m->m_scale[k], c.scale[k]);
      EXPECT_FLOAT_EQ(m->m_position[k], c.offset[k]);
      EXPECT_FLOAT_EQ(m->m_rotation[k], c.rotate[k]);
    }
    EXPECT_DOUBLE_EQ(m->m_dTransparency, c.transparency);
    EXPECT_DOUBLE_EQ(m->m_dSpeed, c.speed);
    EXPECT_EQ(m->GetRefCount(), 1);
  }
  EXPECT_EQ(Problems("Scale=\"2,2\" is not three numbers x,y,z").size(), 1u);
}

TEST_F(LayoutTest, AHintNamesItsFormAndText) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Form Name=\"tip\" MouseEvent=\"true\"/>"
                   "<Button Name=\"b\"><Hint Form=\"L.tip\" Text=\"hello\"/></Button>"
                   "<Button Name=\"c\"><Hint/></Button></Layer></Ui>"));
  EvUiWidget* b = W("L.b");
  EvUiWidget* tip = W("L.tip");
  EXPECT_TRUE(b->getFlag() & UIFLAG_HINT);
  EXPECT_EQ(b->GetHintForm(), tip);
  EXPECT_EQ(b->GetHintText(), "hello");
  EXPECT_FALSE(tip->getFlag() & UIFLAG_MOUSEEVENT);
  EXPECT_TRUE(D().FindTopRenderWidget(tip->getId()));
  EXPECT_TRUE(W("L.c")->getFlag() & UIFLAG_HINT);
  EXPECT_EQ(W("L.c")->GetHintForm(), D().GetDefaultHint());
}

TEST_F(LayoutTest, BordersLinksAndFlickerAreSetOnTheirWidget) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">"
                   "<Widget Name=\"border\"><Border size=\"-3\" color=\"#FF112233\"><Note/></Border></Widget>"
                   "<Widget Name=\"sized\"><Border size=\"4\"/></Widget>"
                   "<Widget Name=\"bimg\"><BorderImage File=\"frame.tga\" left=\"1\" right=\"2\" top=\"3\""
                   " bottom=\"4\" renderOut=\"false\" renderCenter=\"true\"/></Widget>"
                   "<Widget Name=\"link\" MouseEvent=\"false\"><HyperLink Type=\"Widget\" Text=\"L.border\"/></Widget>"
                   "<Widget Name=\"url\" MouseEvent=\"false\"><HyperLink Type=\"Url\" Text=\"x\"/></Widget>"
                   "<Widget Name=\"flick\"><Flicker Cycle=\"1.5\" Timer=\"200\"><Image File=\"one.tga\"/>"
                   "<Image File=\"two.tga\"/></Flicker></Widget>"
                   "<Widget Name=\"off\"><Flicker Show=\"false\"/></Widget>"
                   "</Layer></Ui>"));
  EXPECT_EQ(W("L.border")->GetBorderSize(), 0);
  EXPECT_EQ(W("L.border")->GetBorderColor(), 0xFF112233u);
  EXPECT_EQ(W("L.sized")->GetBorderSize(), 4);
  EXPECT_EQ(W("L.sized")->GetBorderColor(), 0u);
  EvUiWidget* bimg = W("L.bimg");
  ASSERT_NE(A::BorderImage(bimg), nullptr);
  EXPECT_EQ(A::BorderImage(bimg)->m_strFileName, "frame.tga");
  const int16_t* m = A::BorderMargins(bimg);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 2);
  EXPECT_EQ(m[2], 3);
  EXPECT_EQ(m[3], 4);
  EXPECT_FALSE(A::BorderOutside(bimg));
  EXPECT_TRUE(A::BorderCentre(bimg));
  const UiRichLink* link = W("L.link")->GetHyperLink();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->kind, UiRichLink::KIND_WIDGET);
  EXPECT_EQ(link->text, "L.border");
  EXPECT_TRUE(W("L.link")->getFlag() & UIFLAG_MOUSEEVENT);
  EXPECT_EQ(W("L.url")->GetHyperLink(), nullptr);  // kind 0
  EXPECT_TRUE(W("L.url")->getFlag() & UIFLAG_MOUSEEVENT);
  EvUiWidget* flick = W("L.flick");
  EXPECT_TRUE(A::FlickerShown(flick));
  ASSERT_NE(A::FlickerImage(flick), nullptr);
  EXPECT_EQ(A::FlickerImage(flick)->m_strFileName, "two.tga");
  EXPECT_EQ(A::FlickerImage(flick)->GetRefCount(), 1);
  EXPECT_DOUBLE_EQ(A::FlickerCycle(flick), 1.5);
  EXPECT_EQ(A::FlickerTime(flick), 200u);
  EXPECT_FALSE(A::FlickerShown(W("L.off")));
  EXPECT_EQ(A::FlickerImage(W("L.off")), nullptr);
}

TEST_F(LayoutTest, AnchorsNameSiblingsByShortNameAndAreAppliedAtOnce) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">\n"
                   "<Form Name=\"frm\" Location=\"100,100,400,300\">\n"
                   "  <Button Name=\"ok\" Location=\"10,10,80,20\"/>\n"
                   "  <Button Name=\"cancel\" Size=\"80,20\">\n"
                   "    <Anchors>\n"
                   "      <Anchor point=\"MIDDLE\"/>\n"
                   "      <Anchor point=\"LEFT\" relativeTo=\"later\"/>\n"
                   "      <Anchor point=\"LEFT\" relativePoint=\"RIGHT\" relativeTo=\"ok\" offset=\"5,0\"/>\n"
                   "      <Anchor point=\"TOP\" relativeTo=\"ok\"/>\n"
                   "      <Anchor point=\"BOTTOM\" offset=\"7\"/>\n"
                   "    </Anchors>\n"
                   "  </Button>\n"
                   "  <Button Name=\"later\"/>\n"
                   "  <Button Name=\"corner\" Size=\"20,10\"><Anchors><Anchor point=\"RIGHT\"/>"
                   "<Anchor point=\"BOTTOM\" offset=\"0,-1\"/></Anchors></Button>\n"
                   "</Form>\n"
                   "<Widget Name=\"side\" Size=\"50,50\"><Anchors><Anchor point=\"LEFT\" relativePoint=\"RIGHT\""
                   " relativeTo=\"frm\"/></Anchors></Widget>\n"
                   "</Layer></Ui>"));
  EXPECT_EQ(Problems("case.xml:6: anchor point 'MIDDLE' is not").size(), 1u) << AllProblems();
  EXPECT_EQ(Problems("case.xml:7: anchor of 'L.frm.cancel' names 'L.frm.later', which does not exist").size(), 1u);
  EXPECT_EQ(Problems("case.xml:10: offset=\"7\" is not a pair x,y").size(), 1u);
  // ok is at (110,110)-(189,129); cancel's left 5 past ok's right, its top at ok's top.
  EvUiWidget* cancel = W("L.frm.cancel");
  EXPECT_EQ(cancel->GetRect(), SUiRect(189 + 5, 110, 189 + 5 + 79, 110 + 19));
  ASSERT_EQ(A::Anchors(cancel).size(), 2u);
  EXPECT_EQ(A::Anchors(cancel)[0].relativeTo, "L.frm.ok");
  // No relativeTo inside a widget: the parent. Form is (100,100)-(499,399).
  EXPECT_EQ(W("L.frm.corner")->GetRect(), SUiRect(499 - 19, 398 - 9, 499, 398));
  // In a layer, a short name is taken within the layer.
  EXPECT_EQ(A::Anchors(W("L.side"))[0].relativeTo, "L.frm");
  EXPECT_EQ(W("L.side")->GetRect().left, 499);
  // Moving the form moves what is anchored to it.
  W("L.frm")->Offset(SUiPoint(10, 0), true, true);
  EXPECT_EQ(W("L.side")->GetRect().left, 509);
  EXPECT_EQ(W("L.frm.corner")->GetRect().right, 509);
}

struct AnimateCase {
  const char* attributes;
  bool ok;
  std::function<void(const SUiLayoutAnimate&)> check;
};

TEST_F(LayoutTest, AnimationsReadTheirValuesByKind) {
  const AnimateCase cases[] = {
      {"attrib=\"SCALE\" aniFrom=\"2,3\" aniTo=\"4,5\" durTime=\"300\"", true,
       [](const SUiLayoutAnimate& a) {
         EXPECT_EQ(a.kind, SUiLayoutAnimate::SCALE);
         EXPECT_DOUBLE_EQ(a.scale[0][0], 2.0);
         EXPECT_DOUBLE_EQ(a.scale[0][1], 3.0);
         EXPECT_DOUBLE_EQ(a.scale[1][1], 5.0);
         EXPECT_EQ(a.duration, 300);
         EXPECT_EQ(a.run, 1);
       }},
      {"attrib=\"SCALE\" aniFrom=\"1.5\"", false, nullptr},
      {"attrib=\"SCALE\" aniFrom=\"x,2\"", false, nullptr},
      {"attrib=\"SCALE\" aniFrom=\"2,\"", false, nullptr},
      {"attrib=\"SCALE\" aniTo=\"2,y\"", false, nullptr},
      {"attrib=\"SCALE\" aniFrom=\" -2, +3\"", true,
       [](const SUiLayoutAnimate& a) {
         EXPECT_DOUBLE_EQ(a.scale[0][0], -2.0);
         EXPECT_DOUBLE_EQ(a.scale[0][1], 3.0);
       }},
      {"attrib=\"SCALE\" aniFrom=\"1.5,2.5\"", true,
       [](const SUiLayoutAnimate& a) {
         EXPECT_DOUBLE_EQ(a.scale[0][0], 1.0);  // whole numbers only
         EXPECT_DOUBLE_EQ(a.scale[0][1], 2.0);
       }},
      {"attrib=\"POSITION\" aniFrom=\"10,20\" aniTo=\"30\" repeat=\"true\" mirror=\"true\" run=\"false\"", true,
       [](const SUiLayoutAnimate& a) {
         EXPECT_EQ(a.position[0][0], 10);
         EXPECT_EQ(a.position[0][1], 20);
         EXPECT_EQ(a.position[1][0], 0);  // half a pair is not taken
         EXPECT_EQ(a.repeat, 1);
         EXPECT_EQ(a.mirror, 1);
         EXPECT_EQ(a.run, 0);
       }},
      {"attrib=\"COLOR\" aniFrom=\"#FF000000\" aniTo=\"#00FFFFFF\" beginTime=\"100\"", true,
       [](const SUiLayoutAnimate& a) {
         EXPECT_EQ(a.colour[0], 0xFF000000u);
         EXPECT_EQ(a.colour[1], 0x00FFFFFFu);
         EXPECT_EQ(a.beginTime, 100);
       }},
      {"attrib=\"ALPHA\" aniFrom=\"0\" aniTo=\"0.75\"", true,
       [](const SUiLayoutAnimate& a) { EXPECT_DOUBLE_EQ(a.alpha[1], 0.75); }},
      {"attrib=\"SIZE\"", false, nullptr},
      {"", false, nullptr},
  };
  ev_base::EvXmlDoc doc;
  for (const AnimateCase& c : cases) {
    SCOPED_TRACE(c.attributes);
    ASSERT_TRUE(doc.LoadString((std::string("<Animate ") + c.attributes + "/>").c_str()));
    SUiLayoutAnimate a;
    EXPECT_EQ(D().GetLoader()->ReadAnimate(doc.GetRoot(), &a), c.ok);
    if (c.check) c.check(a);
  }
  // In a layout each animation is read and the rest goes on.
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Widget Name=\"w\"><Animates><Animate attrib=\"SCALE\" aniFrom=\"x\"/>"
                   "<Animate attrib=\"ALPHA\" aniTo=\"1\"/><Other/></Animates></Widget></Layer></Ui>"));
  EXPECT_EQ(Problems("'Other' in Animates is passed over").size(), 1u);
  EXPECT_EQ(Problems("aniFrom=\"x\" is not a pair x,y").size(), 1u);
  // The one that reads well becomes the widget's animation.
  EXPECT_EQ(W("L.w")->GetAnimateCount(), 1);
}

}  // namespace
