// A floating message of the rich-text kind (a buff's name rising over the
// player) is an edit box on the desktop: drawn by the client's UI engine on
// the Direct3D 8 device's gl back end and read back, its text shows in its
// colour inside the label.
#include <unistd.h>

#include <string>
#include <vector>

#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "present/present_number.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"

namespace float_label_gl_test {

namespace {

using worldgl::Near;

const DWORD kClear = 0xFF104070u;

class FloatLabelGlTest : public worldgl::DesktopGlTest<> {
 protected:
  FloatLabelGlTest() : DesktopGlTest(kClear) {}
  void TearDown() override {
    GetDynamicNumber()->Clear();
    FloatInfoFlags() = 0;
    DesktopGlTest::TearDown();
  }
};

TEST_F(FloatLabelGlTest, ABuffsNameFloatsInItsColourInsideItsLabel) {
  FloatInfoFlags() = 0x1FFF;
  FloatMessage m;
  m.category = FIF_EFFECT;
  m.kind = 2;
  m.colour = 0xFF00FF00u;
  m.text = "<WWWW>";
  CDynamicNumber* numbers = GetDynamicNumber();
  ASSERT_TRUE(numbers->AddMessage(m));
  ASSERT_EQ(numbers->GetNodeCount(), 1);
  const CDynamicNumber::SNode* node = numbers->GetNode(0);
  ASSERT_NE(node, nullptr);
  auto* label = dynamic_cast<ui::EvUiEditBox*>(node->label);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetLineCount(), 1);
  // Where the drawing puts it over a player in the middle of the screen,
  // clear of the world layer's windows.
  label->MoveTo(ui::SUiPoint(312, 340), false, false);
  UINT width = 0;
  const std::vector<DWORD> frame = Draw(&width);
  ASSERT_EQ(width, 1024u);
  const ui::SUiRect r = label->GetRect();
  int green = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      if (Near(frame[size_t(y) * width + size_t(x)], 0xFF00FF00u, 24)) ++green;
  EXPECT_GT(green, 20) << "nothing of the text in " << r.left << "," << r.top << ".." << r.right << "," << r.bottom
                       << m_client.Log();
}

}  // namespace

}  // namespace float_label_gl_test
