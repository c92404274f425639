// Widgets drawn through a running desktop's widget tree onto the gl back end
// (EGL surfaceless, llvmpipe): a button in each of its states shows that
// state's image over exactly its rectangle, and a list box lays the
// selection's band under exactly its selected rows. Colours are worked out
// here from the solid pictures the test makes.
#include <evplat/d3d8/d3d8_gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dx8_test_support.h"
#include "sdk/ui/ui_test_support.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_listbox.h"
#include "ui_gl_support.h"

namespace evui_widgets_gl_test {

using namespace dx8test;
using namespace ui;
using namespace uigltest;

namespace {

const DWORD kBackground = 0xFF102030u;

// A desktop started on the gl device with the engine's render device and
// image back end, pictures made in memory, and one layer "L" to hold the
// widgets under test.
class UiWidgetsGlTest : public Dx8Test {
 protected:
  UiWidgetsGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir.Enter("/tmp/evui_gl_XXXXXX");
    mkdir("theme", 0755);
    mkdir("theme/Default", 0755);
    evtest::WriteFileBytes("theme/Default/theme.xml", "<Ui><Theme Name=\"Default\"></Theme></Ui>");
    evtest::WriteFileBytes("start.xml",
                           "<Ui><Config><Fonts><Font TextFace=\"x\" Name=\"normal\" Size=\"12\" /></Fonts></Config></Ui>");
    ASSERT_TRUE(Start("[base.localization]\nDefaultCodePage = \"GBK\"\n"
                      "[base.engine]\nscript = \"local,EvScriptMgr\"\n"
                      "[script]\nlanguage = \"lua\"\nlog = false\n"));
    m_textures = new GlTextures();
    delete Device()->m_pTextures;
    Device()->m_pTextures = m_textures;
    m_textures->SetDevice(Platform(), Device());
    m_source.reset(new GlSource(m_textures));
    m_oldClock = EvUiSetClock(&uitest::FakeClock);

    auto* render = new EvUiRenderDeviceImpl_Ev();
    render->SetDevice(Device());
    auto* images = new EvUiImageFactoryImpl_Ev(Device());
    // Captions are not under test: their font draws nothing.
    auto* fonts = new uitest::TestFontManager();
    EvUiDesktop& d = EvUiGetDesktop();
    if (!EvUiDesktopTestAccess::InitCore(d, render, images, nullptr, fonts, "ui/", "texture/") ||
        !EvUiDesktopTestAccess::Theme(d, "theme/")) {
      delete render;
      delete images;
      delete fonts;
      FAIL() << "the desktop did not start";
    }
    // What the theme's system widgets would be.
    EvUiLayer* system = MakeLayer("$laySystem");
    for (auto item : {std::make_pair(UITYPE_SCROLLBARV, "$AutoSbv"), std::make_pair(UITYPE_SCROLLBARH, "$AutoSbh"),
                      std::make_pair(UITYPE_LABEL, "$DefaultHint"), std::make_pair(UITYPE_POPUPMENU, "$PopupMenu")})
      Child(system, item.first, item.second, SUiRect(0, 0, 16, 16))->HideNow();
    system->Release();
    if (!EvUiDesktopTestAccess::Rest(d, "start.xml")) {
      delete render;
      delete images;
      delete fonts;
      FAIL() << "the desktop did not finish starting";
    }
    m_layer = MakeLayer("L");
  }
  void TearDown() override {
    if (m_layer) m_layer->Release();
    for (IUiImage* image : m_images) image->Release();
    EvUiDesktop& d = EvUiGetDesktop();
    if (d.GetState() == EvUiDesktop::dsRun) d.Shutdown();
    d.ResetToConstructed();
    if (m_oldClock) EvUiSetClock(m_oldClock);
    if (Platform()) Platform()->SetTexture(0, nullptr);
    m_source.reset();
    Dx8Test::TearDown();
    m_dir.Leave();
  }

  EvUiWidget* Make(int type, const std::string& name, const SUiRect& rect) {
    EvUiWidget* w = EvUiGetDesktop().GetWidgetFactory()->CreateWidget(type, name);
    if (w && !rect.IsEmpty()) w->SetRect(rect, true, false, false);
    return w;
  }
  EvUiLayer* MakeLayer(const std::string& name) {
    auto* layer = static_cast<EvUiLayer*>(Make(UITYPE_LAYER, name, SUiRect()));
    EvUiGetDesktop().AddLayer(layer, false);
    return layer;
  }
  EvUiWidget* Child(EvUiWidget* parent, int type, const std::string& name, const SUiRect& rect) {
    EvUiWidget* w = Make(type, name, rect);
    parent->AddChild(w);
    w->Release();
    return w;
  }
  // A solid 4 x 4 picture of one ARGB colour, as a UI image.
  IUiImage* Solid(const std::string& name, uint32_t colour) {
    m_source->files[name] = GlSource::Picture{4, 4, std::vector<uint32_t>(16, colour)};
    IUiImage* image = EvUiGetDesktop().GetImageFactory()->CreateImage(name.c_str());
    if (image) m_images.push_back(image);
    return image;
  }
  // One frame of the whole desktop over the background colour.
  void DrawFrame() {
    ASSERT_TRUE(Device()->Clear(false, true, true, kBackground, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    EvUiGetDesktop().Draw();
    Device()->EndScene();
  }

  evtest::ScratchDir m_dir;
  GlTextures* m_textures = nullptr;
  std::unique_ptr<GlSource> m_source;
  EvUiClockFn m_oldClock = nullptr;
  EvUiLayer* m_layer = nullptr;
  std::vector<IUiImage*> m_images;
};

TEST_F(UiWidgetsGlTest, AButtonCoversItsRectangleWithTheImageOfItsStateAndNothingElse) {
  const SUiRect r(40, 40, 119, 69);
  auto* button = static_cast<EvUiButton*>(Child(m_layer, UITYPE_BUTTON, "B", r));
  const uint32_t normal = 0xFF20A040u, pushed = 0xFFC03020u, disabled = 0x80F0F0F0u;
  button->SetNormalImage(Solid("normal.tga", normal));
  button->SetPushedImage(Solid("pushed.tga", pushed));
  button->SetDisabledImage(Solid("disabled.tga", disabled));
  EvUiDesktop& d = EvUiGetDesktop();
  const int inX = (r.left + r.right) / 2, inY = (r.top + r.bottom) / 2;

  struct Case {
    const char* state;
    std::function<void()> enter, leave;
    bool hovered, held;
    DWORD want;  // the opaque normal image, then the state's image over it
  } cases[] = {
      {"normal", [] {}, [] {}, false, false, Over(normal, kBackground)},
      {"under the mouse", [&] { d.OnMouseMove(inX, inY); }, [&] { d.OnMouseMove(300, 230); }, true, false,
       Over(normal, kBackground)},
      {"pushed",
       [&] {
         d.OnMouseMove(inX, inY);
         d.OnMouseDown(UIMB_LEFT);
       },
       [&] {
         d.OnMouseUp(UIMB_LEFT);
         d.OnMouseMove(300, 230);
       },
       true, true, Over(pushed, Over(normal, kBackground))},
      {"disabled", [&] { button->Disable(); }, [&] { button->Enable(); }, false, false, Over(disabled, Over(normal, kBackground))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.enter();
    EXPECT_EQ(button->IsHighlighted(), c.hovered);
    EXPECT_EQ(button->IsPushed(), c.held);
    DrawFrame();
    // Corners and middle of the inclusive rectangle.
    for (const SUiPoint& p : {SUiPoint(r.left, r.top), SUiPoint(r.right, r.top), SUiPoint(r.left, r.bottom),
                              SUiPoint(r.right, r.bottom), SUiPoint(inX, inY)})
      EXPECT_TRUE(Near(Pixel(UINT(p.x), UINT(p.y)), c.want)) << p.x << "," << p.y;
    // The pixels just outside each edge keep the background.
    for (const SUiPoint& p : {SUiPoint(r.left - 1, inY), SUiPoint(r.right + 1, inY), SUiPoint(inX, r.top - 1),
                              SUiPoint(inX, r.bottom + 1), SUiPoint(r.right + 1, r.bottom + 1)})
      EXPECT_TRUE(Near(Pixel(UINT(p.x), UINT(p.y)), kBackground, 0)) << p.x << "," << p.y;
    c.leave();
  }
}

TEST_F(UiWidgetsGlTest, AListBoxLaysTheSelectionBandUnderItsSelectedRowsOnly) {
  // 200 x 100 at (20, 100); the content area leaves 17 pixels on the right
  // to the scroll bar, and the rows start under the 20-pixel header.
  const SUiRect r(20, 100, 219, 199);
  auto* list = static_cast<EvUiListBox*>(Child(m_layer, UITYPE_LISTBOX, "LB", r));
  const uint32_t left = 0;
  ASSERT_TRUE(list->InsertColumn("Name", 80, 0xFFFFFFFFu, -1, left, false));
  ASSERT_TRUE(list->InsertColumn("Lv", 40, 0xFFFFFFFFu, -1, left, false));
  const int rows = 4, height = 15;
  for (int i = 0; i < rows; ++i) {
    ASSERT_TRUE(list->InsertRow(-1, false, height));
    list->SetItemText(i, 0, "row" + std::to_string(i), 0xFFFFFFFFu);
  }
  list->Refresh();
  const int contentRight = r.right - 17, firstTop = r.top + 20;
  const uint32_t fallback = 0xFF334499u, picture = 0xFFE0C010u;

  struct Case {
    const char* name;
    bool multi;
    std::vector<int> selected;
    bool withImage;
  } cases[] = {
      {"one row, no image", false, {1}, false},
      {"one row, an image", false, {2}, true},
      {"two rows", true, {0, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->SetSelectImage(c.withImage ? Solid("sel.tga", picture) : nullptr);
    list->SetMultiSelect(c.multi);
    list->SelectRow(-1);
    for (int row : c.selected) list->SelectRow(row);
    DrawFrame();
    const DWORD band = c.withImage ? picture : fallback;
    for (int row = 0; row < rows; ++row) {
      const bool on = std::find(c.selected.begin(), c.selected.end(), row) != c.selected.end();
      const int top = firstTop + row * height, bottom = top + height - 1;
      const DWORD want = on ? band : kBackground;
      // Away from the caption in the first column: both ends of the band,
      // its first and last lines, and the empty second column.
      for (const SUiPoint& p : {SUiPoint(r.left, top), SUiPoint(contentRight, top), SUiPoint(r.left, bottom),
                                SUiPoint(contentRight, bottom), SUiPoint(r.left + 100, (top + bottom) / 2)})
        EXPECT_TRUE(Near(Pixel(UINT(p.x), UINT(p.y)), want, on ? 3 : 0)) << "row " << row << " at " << p.x << ","
                                                                          << p.y;
      // The band stops at the content area's edges.
      EXPECT_TRUE(Near(Pixel(UINT(r.left - 1), UINT(top)), kBackground, 0)) << "row " << row;
    }
    // Below the last row and in the header nothing is laid.
    EXPECT_TRUE(Near(Pixel(UINT(r.left + 100), UINT(firstTop + rows * height + 2)), kBackground, 0));
    EXPECT_TRUE(Near(Pixel(UINT(r.left + 100), UINT(r.top + 5)), kBackground, 0));
  }
}

}  // namespace

}  // namespace evui_widgets_gl_test
