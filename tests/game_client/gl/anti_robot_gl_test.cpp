// The anti-bot quiz window over the world layer, drawn by the client's UI
// engine on the Direct3D 8 device's gl back end and read back: the four
// pictures that came with the question fill their places in their own
// colours, and a picture that does not decode leaves its place as the
// layout paints it.
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "gs_anti_robot/gs_anti_robot_clt.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

namespace anti_robot_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;
const uint32_t kColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
const char* const kTexts[5] = {"Which picture is red?", "A", "B", "C", "D"};

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit picture file of 8 x 8 pixels of one colour (0xRRGGBB).
std::string Picture(uint32_t colour) {
  std::string s = "BM";
  Put32(s, 54 + 8 * 8 * 3);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, 8);
  Put32(s, 8);
  Put32(s, 1 | 24 << 16);
  for (int i = 0; i < 6; ++i) Put32(s, 0);
  for (int i = 0; i < 64; ++i) {
    s += static_cast<char>(colour & 0xFF);
    s += static_cast<char>((colour >> 8) & 0xFF);
    s += static_cast<char>((colour >> 16) & 0xFF);
  }
  return s;
}

std::string Saved(ev_base::EvMemPacket& p) {
  std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(s.size());
  EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
  s.resize(static_cast<size_t>(size));
  return s;
}

class GlRobotClient : public worldgl::WorldLayerClient {
 protected:
  void Prepare() override {
    clienttest::Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n");
    clienttest::Put("local/common/config/anti_robot.lua", "AnswerTimeLimit = 60\n");
  }
};

class AntiRobotGlTest : public worldgl::DesktopGlTest<GlRobotClient> {
 protected:
  AntiRobotGlTest() : DesktopGlTest(kClear) {}
  void TearDown() override {
    m_robot.reset();
    DesktopGlTest::TearDown();
  }
  static DWORD Rgb(uint32_t colour) { return 0xFF000000u | colour; }

  std::unique_ptr<CGSAntiRobotClt> m_robot;
};

TEST_F(AntiRobotGlTest, TheQuizShowsItsQuestionAndTheFourPicturesInTheirPlaces) {
  m_robot.reset(new CGSAntiRobotClt());
  ASSERT_TRUE(m_robot->Init(nullptr)) << m_client.Log();
  ASSERT_TRUE(m_robot->GetUI().IsBound());
  // The third picture lies about its pixels: a header alone.
  std::vector<std::string> pictures;
  for (uint32_t colour : kColours) pictures.push_back(Picture(colour));
  pictures[2].resize(54);
  ev_base::EvMemPacket p(64000, 2040);
  p.BeginWrite();
  SAntiRobotQuestion q;
  q.id = 9;
  for (int i = 0; i < 5; ++i) q.texts[i] = kTexts[i];
  ASSERT_TRUE(q.Serialize(&p));
  for (const std::string& picture : pictures) p.WriteBlock(picture.data(), static_cast<int>(picture.size()));
  const std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  m_robot->Event_Ask(&in, static_cast<int32_t>(EvNowTime + 60));
  ASSERT_TRUE(m_robot->IsQuizOpen());
  EXPECT_EQ(m_robot->GetUI().m_pQuestion->getText(), kTexts[0]);
  EXPECT_TRUE(m_robot->GetPictures()[2].empty()) << "a picture that does not decode is dropped";

  UINT width = 0;
  const std::vector<DWORD> frame = Draw(&width);
  ASSERT_EQ(width, 1024u);
  for (int i = 0; i < ANTI_ROBOT_PICTURES; ++i) {
    const ui::SUiRect& place = m_robot->GetUI().m_apPicture[i]->GetRect();
    const int x = (place.left + place.right) / 2, y = (place.top + place.bottom) / 2;
    // The layout paints an empty place black.
    const DWORD want = i == 2 ? 0xFF000000u : Rgb(kColours[i]);
    EXPECT_TRUE(Near(frame[size_t(y) * width + size_t(x)], want, 12)) << "picture " << i + 1;
  }
}

}  // namespace

}  // namespace anti_robot_gl_test
