// Texts of layouts drawn by the desktop on the engine's own back ends (an
// "ft" font read from an installed file, the engine's render device and
// images, all on a recording graphics device): every kind of widget that
// draws text, in a form that a layout places at an end of the int range, or
// stretched across the whole range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_font_evimpl.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_mediaframe.h"
#include "ui/widgets/evui_tree.h"
#include "ui_draw_support.h"
#include "ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

const char kEngineFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class EngineLayoutTest : public LayoutTest {
 protected:
  EngineLayoutTest() {
    m_textures.Add("pic.tga", 16, 16);
    m_textures.Add("plus.tga", 16, 16);
  }
  std::string StartFile() override {
    Write("engine_start.xml", std::string("<Ui><Config><Fonts><Font Name=\"normal\" TextFace=\"DejaVu Sans\" "
                                          "Size=\"12\" File=\"") +
                                  kEngineFontFile + "\"/></Fonts></Config></Ui>");
    return "engine_start.xml";
  }
  IUiFontManager* MakeFonts() override { return new EvUiFontManagerImpl_Ev(&m_graph); }
  IUiRenderDevice* MakeRenderDevice() override {
    auto* render = new EvUiRenderDeviceImpl_Ev();
    render->SetDevice(&m_graph);
    return render;
  }
  IUiImageFactory* MakeImages() override { return new EvUiImageFactoryImpl_Ev(&m_graph); }

  RecordDevice m_graph;
  MemoryTextures m_textures;
};

// Whether every vertex of a screen draw lies past one edge of the screen.
bool OffScreen(const RecordedDraw& d) {
  bool left = true, right = true, above = true, below = true;
  for (int v = 0; v < d.count; ++v) {
    const float x = d.F(v, 0), y = d.F(v, 1);
    left = left && x < 0.0f;
    right = right && x > 1024.0f;
    above = above && y < 0.0f;
    below = below && y > 768.0f;
  }
  return left || right || above || below;
}

// One form of every widget that draws text. Its rows and items come from
// the client's own calls, as the game fills lists and trees.
const char kEveryTextWidget[] =
    "<Label Name=\"left\" Location=\"0,0,100,20\" Text=\"left\"><BackgroundImage File=\"pic.tga\"/></Label>"
    "<Label Name=\"centre\" Location=\"0,20,100,20\" Text=\"centre\" AlignCol=\"CENTER\" AlignLine=\"CENTER\""
    " TextShadowOffset=\"1,1\"/>"
    "<Label Name=\"right\" Location=\"0,40,100,20\" Text=\"right\" AlignCol=\"RIGHT\" AlignLine=\"BOTTOM\">"
    "<HyperLink Type=\"String\" Text=\"x\"/></Label>"
    "<Button Name=\"b\" Location=\"0,60,100,20\" Text=\"press\"/>"
    "<CheckButton Name=\"cb\" Location=\"0,80,100,20\" CheckStyle=\"true\" Text=\"check\"/>"
    "<EditBox Name=\"e\" Location=\"0,100,100,20\" AlignCol=\"CENTER\" Text=\"hello world\"/>"
    "<EditBox Name=\"m\" Location=\"0,120,100,60\" MultiLine=\"true\" WordWrap=\"true\" AlignCol=\"RIGHT\""
    " Text=\"a few words that wrap\nand more\"/>"
    "<EditBox Name=\"r\" Location=\"0,180,150,40\" EnableInput=\"false\" MultiLine=\"true\""
    " RichText=\"&lt;UiRichText&gt;&lt;Line&gt;&lt;Items&gt;"
    "&lt;Item text=&quot;rich &quot; shadowColor=&quot;#FF000000&quot;/&gt;"
    "&lt;Item text=&quot;line&quot; underline=&quot;true&quot; centerline=&quot;true&quot;/&gt;"
    "&lt;Item type=&quot;IMAGE&quot;&gt;&lt;Image File=&quot;pic.tga&quot; Source=&quot;0,0,16,16&quot;/&gt;"
    "&lt;/Item&gt;"
    "&lt;/Items&gt;&lt;/Line&gt;&lt;/UiRichText&gt;\"/>"
    "<ListBox Name=\"lb\" Location=\"0,220,120,60\"><ColumnButton Text=\"one\" Width=\"60\"/>"
    "<ColumnButton Text=\"two\" Width=\"60\"/></ListBox>"
    "<Tree Name=\"t\" Location=\"0,280,120,60\"><ExpandImage File=\"plus.tga\" Source=\"0,0,9,9\"/></Tree>"
    "<ComboBox Name=\"co\" Location=\"0,340,100,20\"/>"
    "<MediaFrame Name=\"mf\" Location=\"0,360,100,30\" Text=\"frame\"/>";

TEST_F(EngineLayoutTest, TextsOfAFormPastTheIntRangeAreLaidOutThereAndNoneIsDrawnOnTheScreen) {
  struct Case {
    const char* location;
    bool onScreen;
  } cases[] = {
      {"100,100,300,400", true},          {"10000000000,0,300,400", false},
      {"-10000000000,0,300,400", false},  {"0,10000000000,300,400", false},
      {"0,-10000000000,300,400", false},  {"10000000000,10000000000,300,400", false},
      {"-10000000000,-10000000000,300,400", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(std::string("<Ui><Layer Name=\"L\"><Form Name=\"f\" Show=\"false\" BackgroundColor=\"#80000000\""
                                 " Location=\"") +
                     c.location + "\"><BorderImage File=\"pic.tga\" left=\"2\" right=\"2\" top=\"3\" bottom=\"3\"/>" +
                     kEveryTextWidget + "</Form></Layer></Ui>"))
        << c.location;
    EvUiWidget* form = W("L.f");
    ASSERT_NE(form, nullptr) << c.location;
    auto* list = dynamic_cast<EvUiListBox*>(W("L.f.lb"));
    auto* tree = dynamic_cast<EvUiTree*>(W("L.f.t"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetExpandImage(), nullptr);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(list->InsertTextRow("row " + std::to_string(i), 0xFFFFFFFF, -1, true));
      ASSERT_TRUE(list->SetItemText(i, 1, "cell", 0xFFFFFFFF));
    }
    list->SelectRow(1);
    SUiTreeItem* top = tree->InsertItem("item", nullptr, nullptr);
    tree->InsertItem("child", top, nullptr);
    tree->Expand(top);
    tree->SetSelectedItem(top);
    tree->Refresh();
    auto* combo = dynamic_cast<EvUiComboBox*>(W("L.f.co"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->AddItem("first", nullptr));
    combo->Select(0);
    dynamic_cast<EvUiEditBox*>(W("L.f.m"))->SelectAll();
    W("L.f.b")->SetCooldown(0.3);
    EXPECT_EQ(Lua("f:SetUltraText1('one') f:SetUltraText2('two') f:ShowModal()"), "") << c.location;

    // Every part that holds text lies within a screen's reach of the form.
    const SUiRect f = form->GetRect();
    auto near = [&](const SUiRect& r) {
      auto in = [](int64_t v, int64_t lo, int64_t hi) { return v >= lo - 2000 && v <= hi + 2000; };
      return in(r.left, f.left, f.right) && in(r.right, f.left, f.right) && in(r.top, f.top, f.bottom) &&
             in(r.bottom, f.top, f.bottom);
    };
    auto* check = dynamic_cast<EvUiCheckButton*>(W("L.f.cb"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(near(check->GetCheckRect())) << c.location;
    EXPECT_TRUE(near(check->GetTextRect())) << c.location;
    auto* frame = dynamic_cast<EvUiMediaFrame*>(W("L.f.mf"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(near(frame->GetClientRect())) << c.location;
    // A list at the end of the range has no room for rows: the rows it
    // shows have their cells there.
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(near(list->GetRowRect(i))) << c.location << " row " << i;
      if (c.onScreen) {
        EXPECT_TRUE(list->GetRow(i)->Visible) << c.location << " row " << i;
      }
      if (!list->GetRow(i)->Visible) continue;
      for (int col = 0; col < 2; ++col)
        EXPECT_TRUE(near(list->GetItem(i, col)->pWidget->GetRect()))
            << c.location << " cell " << i << "," << col << " " << RectText(list->GetItem(i, col)->pWidget->GetRect());
    }
    for (SUiTreeItem* item = tree->GetFirstItem(); item; item = tree->GetNextItem(item)) {
      EXPECT_TRUE(item->Visible) << c.location << " " << item->Text;
      EXPECT_TRUE(near(item->LabelRect)) << c.location << " " << item->Text;
      EXPECT_TRUE(near(item->ImageRect)) << c.location << " " << item->Text;
    }

    // Shown as a modal form and drawn as the desktop draws: only a form on
    // the screen draws there, glyphs, fills, pictures and fans alike.
    auto* font = dynamic_cast<EvUiFontImpl_Ev*>(D().GetFontManager()->GetDefaultFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_strKind, "ft");
    font->Flush();
    m_graph.draws.clear();
    D().Tick(16);
    D().Draw();
    size_t seen = 0;
    for (const RecordedDraw& d : m_graph.draws)
      if (!OffScreen(d)) ++seen;
    if (c.onScreen) {
      EXPECT_GT(seen, 10u) << c.location;
    } else {
      EXPECT_EQ(seen, 0u) << c.location << ": of " << m_graph.draws.size() << " draws";
    }
    form->HideNow();
    D().RemoveLayerByName("L");
  }
}

}  // namespace

// Widgets of no size of their own that their anchors stretch from one end
// of the int range to the other (the last anchor makes both sizes longer
// than the range: it still takes): a list shows every row from the top end
// down, an edit box puts its text at the text area's left end or, centred,
// around the middle of the range, the centred texts are drawn there, on the
// screen, and a hint shows within the screen.
TEST_F(EngineLayoutTest, WidgetsStretchedAcrossTheWholeIntRangeLayTheirTextsOut) {
  const std::string span =
      "<Anchors><Anchor point=\"LEFT\" offset=\"-2147483648,0\"/><Anchor point=\"RIGHT\" offset=\"2147483647,0\"/>"
      "<Anchor point=\"TOP\" offset=\"0,-2147483648\"/><Anchor point=\"BOTTOM\" offset=\"0,2147483647\"/></Anchors>";
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">"
                   "<ListBox Name=\"lb\" Location=\"0,0,0,0\" AutoScrollV=\"true\"><ColumnButton Text=\"one\""
                   " Width=\"60\"/>" +
                   span +
                   "</ListBox>"
                   "<EditBox Name=\"e\" Location=\"0,0,0,0\" Text=\"left text\">" +
                   span +
                   "</EditBox>"
                   "<EditBox Name=\"c\" Location=\"0,0,0,0\" AlignCol=\"CENTER\" MultiLine=\"true\" WordWrap=\"true\""
                   " Text=\"centred text\">" +
                   span +
                   "</EditBox>"
                   "<Label Name=\"l\" Location=\"0,0,0,0\" MouseEvent=\"true\" AlignCol=\"CENTER\""
                   " AlignLine=\"CENTER\" Text=\"middle\">"
                   "<Hint Text=\"a hint\"/>" +
                   span + "</Label></Layer></Ui>"))
      << AllProblems();
  const SUiRect whole(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  for (const char* name : {"L.lb", "L.e", "L.c", "L.l"}) {
    ASSERT_NE(W(name), nullptr) << name;
    EXPECT_EQ(W(name)->GetRect(), whole) << name;
  }
  auto* list = dynamic_cast<EvUiListBox*>(W("L.lb"));
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(list->InsertTextRow("row " + std::to_string(i), 0xFFFFFFFF, -1, true));
  int64_t previous = INT32_MIN;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(list->GetRow(i)->Visible) << i;
    const SUiRect r = list->GetRowRect(i);
    EXPECT_GT(r.top, previous) << i;
    EXPECT_LT(r.top, INT32_MIN + 1000) << i;
    EXPECT_EQ(list->GetItem(i, 0)->pWidget->GetRect().top, r.top) << i;
    previous = r.top;
  }
  // Given its text once stretched, as a script gives it.
  EXPECT_EQ(Lua("c:SetText('centred text')"), "");
  auto* left = dynamic_cast<EvUiEditBox*>(W("L.e"));
  auto* centred = dynamic_cast<EvUiEditBox*>(W("L.c"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(centred, nullptr);
  ASSERT_EQ(left->GetLineCount(), 1);
  ASSERT_FALSE(left->GetLine(0)->items.empty());
  EXPECT_LT(left->GetLine(0)->items[0].rect[0], INT32_MIN + 1000);
  ASSERT_GE(centred->GetLineCount(), 1);
  ASSERT_FALSE(centred->GetLine(0)->items.empty());
  const int32_t* mid = centred->GetLine(0)->items[0].rect;
  EXPECT_LT(mid[0], 0);
  EXPECT_GT(mid[2], 0);
  EXPECT_LT(int64_t(mid[2]) - mid[0], 1000);
  m_graph.draws.clear();
  D().Draw();
  EXPECT_FALSE(m_graph.draws.empty());
  // Hovered, the label shows its hint whole, inside the screen.
  Move(100, 100);
  ASSERT_EQ(D().GetHintOwner(), W("L.l"));
  EvUiWidget* hint = D().GetDefaultHint();
  ASSERT_NE(hint, nullptr);
  const SUiRect h = hint->GetRect();
  EXPECT_GE(h.left, 0);
  EXPECT_GE(h.top, 0);
  EXPECT_LE(h.right, 1023);
  EXPECT_LE(h.bottom, 767);
  EXPECT_GT(h.Width(), 10);
}
