// The in-game console on the null window with scripted keys: its output
// lines and their scrolling, the input line with the prompt, Backspace and
// its limit, commands run from the input line and their replies, the log
// category that writes into it, and the slide of the panel.
#include "graph/evg_console.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_command.h"
#include "graph_test_support.h"

using namespace graphtest;
using ev_graph::EvConsoleState;
using ev_graph::EvFramework;
using ev_graph::EvGetConsoleState;
using Lines = std::vector<std::string>;

namespace {

std::string Ini() {
  return std::string("[base.engine]\ntap=local,GraphLogTap\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\n") +
         WindowEngineIni() + "[graph.device]\nClassName=TestDevice\nFramework=TestFramework\nAutoCreate=1\n";
}

Lines Shown() {
  Lines out;
  const EvConsoleState& c = EvGetConsoleState();
  for (int32_t k = 0; k < c.lineCount; ++k) out.push_back(c.lines[k]);
  return out;
}

class ConsoleTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    ev_graph::EvResetConsoleState();
    ASSERT_TRUE(Start(Ini())) << evBaseError;
    m_fw = static_cast<ev_graph::EvGraph*>(EvGetBase()->FindEngine("Graph"))->GetFramework();
    m_hwnd = ev_graph::GetFirstWindow()->GetHandle();
    m_fw->m_bConsoleEnabled = true;
  }
  void TearDown() override {
    GraphTest::TearDown();
    ev_graph::EvResetConsoleState();
  }
  void Open() {
    EvPlatNullKey(m_hwnd, VK_LCONTROL, true);
    EvPlatNullKeyPress(m_hwnd, 0xC0);
    EvPlatNullKey(m_hwnd, VK_LCONTROL, false);
    Pump();
    ASSERT_TRUE(m_fw->IsConsoleOpen());
  }
  void Type(const char16_t* text) {
    EvPlatNullType(m_hwnd, text);
    Pump();
  }
  void Key(int vk) {
    EvPlatNullKeyPress(m_hwnd, vk);
    Pump();
  }
  std::string Input() const { return EvGetConsoleState().input; }

  EvFramework* m_fw = nullptr;
  HWND m_hwnd = nullptr;
};

TEST_F(ConsoleTest, TwentyOneLinesLeaveTheLastTwenty) {
  for (int i = 1; i <= 21; ++i) m_fw->PrintConsole(("line " + std::to_string(i)).c_str());
  const Lines shown = Shown();
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_EQ(shown.front(), "line 2");
  EXPECT_EQ(shown.back(), "line 21");
}

TEST_F(ConsoleTest, PrintingSplitsAtLineBreaks) {
  const struct {
    const char* text;
    Lines lines;
  } cases[] = {
      {"a\r\nb", {"a", "", "b"}},
      {"one\ntwo\n", {"one", "two"}},
      {"x\ry", {"x", "y"}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    ev_graph::EvResetConsoleState();
    m_fw->PrintConsole(c.text);
    EXPECT_EQ(Shown(), c.lines) << c.text;
  }
}

TEST_F(ConsoleTest, ALongLineIsCutAtNinetyNineBytes) {
  const std::string longer(300, 'z');
  m_fw->PrintConsole(longer.c_str());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], longer.substr(0, 99));
}

TEST_F(ConsoleTest, ClearEmptiesTheLinesButKeepsTheirCount) {
  m_fw->PrintConsole("a\nb");
  m_fw->ClearConsole();
  EXPECT_EQ(Shown(), (Lines{"", ""}));
}

TEST_F(ConsoleTest, TypingFillsTheInputLineAndBackspaceStopsAtThePrompt) {
  Open();
  Type(u"ab");
  EXPECT_EQ(Input(), "> ab");
  Key(VK_BACK);
  EXPECT_EQ(Input(), "> a");
  for (int i = 0; i < 5; ++i) Key(VK_BACK);
  EXPECT_EQ(Input(), "> ");
}

TEST_F(ConsoleTest, TheInputLineStopsGrowingAtNinetyNineBytes) {
  Open();
  const std::u16string many(150, u'k');
  Type(many.c_str());
  EXPECT_EQ(Input().size(), 99u);
  EXPECT_EQ(Input(), "> " + std::string(97, 'k'));
}

TEST_F(ConsoleTest, EnterOnAnEmptyPromptDoesNothing) {
  Open();
  Calls().clear();
  Key(VK_RETURN);
  EXPECT_EQ(Shown(), Lines{});
  EXPECT_EQ(Input(), "> ");
}

TEST_F(ConsoleTest, ACommandIsQueuedAndItsRepliesFollowTheEchoedLine) {
  Open();
  Type(u"gstat fps on");
  Calls().clear();
  Key(VK_RETURN);
  EXPECT_EQ(Shown(), Lines{"> gstat fps on"});
  EXPECT_EQ(Input(), "> ");
  // Queued at the back: it runs with the base's next pass over the queue.
  EvGetBase()->GetCommandMgr()->RunQueued();
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), "EnableStat fps 1"), Calls().end());
  const Lines shown = Shown();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[1], " set OK!");
  EXPECT_EQ(shown[2], " gstat [option] [on/off]");
}

TEST_F(ConsoleTest, AnUnknownCommandIsReported) {
  Open();
  Type(u"nosuchthing 1 2");
  Key(VK_RETURN);
  EXPECT_EQ(Shown(), (Lines{"> nosuchthing 1 2", "Failed, Unsupported cmd."}));
}

TEST_F(ConsoleTest, TheConsoleLogWritesOnlyIntoTheConsole) {
  ASSERT_FALSE(m_fw->m_pConsoleLog.IsNull());
  EXPECT_FALSE(m_fw->m_pConsoleLog->GetToParent());
  EXPECT_EQ(m_fw->m_pConsoleLog->GetOutputCount(), 1u);
  EXPECT_FALSE(m_fw->m_pConsoleLog->GetOutput("inGameConsole").IsNull());
  const size_t before = LogLines().size();
  m_fw->m_pConsoleLog->Warn("%s", "from the log\nsecond");
  EXPECT_EQ(Shown(), (Lines{"from the log", "second"}));
  EXPECT_EQ(LogLines().size(), before) << "nothing passes to the parents";
}

TEST_F(ConsoleTest, ThePanelSlidesOverFiveFramesAndTextWaitsForTheEnd) {
  EvConsoleState& c = EvGetConsoleState();
  EXPECT_EQ(c.panel.blend, 1);
  EXPECT_EQ(c.panel.stageCount, 0);
  Open();
  Calls().clear();
  const int32_t steps[] = {1, 2, 3, 4, 5, 5};
  for (int32_t want : steps) {
    Calls().clear();
    EvGraph_GetDevice()->FireRenderEnd();
    EXPECT_EQ(c.step, want);
    const Lines frame = Calls();
    // The panel turns lighting off and back on around its draw.
    EXPECT_NE(std::find(frame.begin(), frame.end(), "SetRenderState 9 0"), frame.end()) << want;
    EXPECT_NE(std::find(frame.begin(), frame.end(), "SetRenderState 9 1"), frame.end()) << want;
    EXPECT_EQ(frame.back(), "OnRenderEnd");
  }
  EXPECT_TRUE(c.blinkStarted) << "the cursor blinks once the panel is out";
  // Closing halfway reverses the slide from where it is.
  EvPlatNullKey(m_hwnd, VK_LCONTROL, true);
  EvPlatNullKeyPress(m_hwnd, 0xC0);
  EvPlatNullKey(m_hwnd, VK_LCONTROL, false);
  Pump();
  EvGraph_GetDevice()->FireRenderEnd();
  EXPECT_EQ(c.step, 4);
  Open();
  EvGraph_GetDevice()->FireRenderEnd();
  EXPECT_EQ(c.step, 5);
}

TEST_F(ConsoleTest, ADisabledConsoleDrawsNothingEvenWhenOpen) {
  Open();
  m_fw->m_bConsoleEnabled = false;
  Calls().clear();
  EvGraph_GetDevice()->FireRenderEnd();
  EXPECT_EQ(Calls(), Lines{"OnRenderEnd"});
  EXPECT_EQ(EvGetConsoleState().step, 0);
}

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

TEST_F(ConsoleTest, TheCursorBlinksEveryThreeHundredMilliseconds) {
  ev_graph::EvConsoleSetClock(Now);
  EvConsoleState& c = EvGetConsoleState();
  c.step = c.stepCount;
  Open();
  g_now = 1000;
  EvGraph_GetDevice()->FireRenderEnd();
  EXPECT_TRUE(c.cursorShown);
  const struct {
    uint32_t at;
    bool shown;
  } cases[] = {{1300, true}, {1301, false}, {1500, false}, {1602, true}};
  for (const auto& k : cases) {
    g_now = k.at;
    EvGraph_GetDevice()->FireRenderEnd();
    EXPECT_EQ(c.cursorShown, k.shown) << k.at;
  }
  ev_graph::EvConsoleSetClock(nullptr);
}

TEST_F(ConsoleTest, AGoneFrameworkTakesItsOutputAlong) {
  ev_base::SmartPtr<ev_base::EvLog> log = m_fw->m_pConsoleLog;
  {
    EvFramework other;
    other.m_pConsoleLog = log;  // the output there is not its own
  }
  EXPECT_EQ(log->GetOutputCount(), 1u);
  {
    EvFramework other;
    other.m_pConsoleLog = log;
    log->RemoveAllOutputs();
    log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new ev_graph::CLogOutputInGameConsole("inGameConsole", &other)));
  }
  EXPECT_EQ(log->GetOutputCount(), 0u);
  log->Warn("%s", "nobody listens");
  EXPECT_EQ(Shown(), Lines{});
}

}  // namespace

// The panel's corners, colour and texture coordinates as the device gets them.
TEST_F(ConsoleTest, ThePanelGrowsFromTheLowerLeftCornerAndRepeatsAPanelTexturePerPixel) {
  auto* device = static_cast<TestDevice*>(EvGraph_GetDevice());
  const float W = static_cast<float>(device->m_iDisplayWidth), H = static_cast<float>(device->m_iDisplayHeight);
  ASSERT_GT(W, 20.0f);
  Open();
  auto colourOf = [](float f) {
    uint32_t c;
    std::memcpy(&c, &f, sizeof c);
    return c;
  };
  for (int32_t step = 1; step <= 5; ++step) {
    EvGraph_GetDevice()->FireRenderEnd();
    const float frac = static_cast<float>(step) / 5.0f;
    const float right = 10.0f + (W - 20.0f) * frac, top = (H - 10.0f) - 265.0f * frac;
    const std::vector<float>& v = device->m_lastDrawVertices;
    ASSERT_EQ(device->m_lastDrawFormat, ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE) << step;
    EXPECT_EQ(device->m_lastDrawType, ev_graph::EVGPT_TRIANGLEFAN);
    EXPECT_EQ(device->m_lastDrawPrimitives, 2);
    ASSERT_EQ(v.size(), 20u) << step;
    const float want[4][2] = {{10.0f, top}, {10.0f, H - 10.0f}, {right, H - 10.0f}, {right, top}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(v[k * 5 + 0], want[k][0]) << step << " corner " << k;
      EXPECT_FLOAT_EQ(v[k * 5 + 1], want[k][1]) << step << " corner " << k;
      EXPECT_FLOAT_EQ(v[k * 5 + 2], 0.0f);
      EXPECT_FLOAT_EQ(v[k * 5 + 3], 1.0f);
      EXPECT_EQ(colourOf(v[k * 5 + 4]), static_cast<uint32_t>(static_cast<int32_t>(frac * 176.0f)) << 24) << step;
    }
  }
  EXPECT_EQ(colourOf(device->m_lastDrawVertices[4]), 0xB0000000u);

  // A texture on the panel's first stage adds one coordinate pair.
  device->m_textures.sizes[77] = {64, 32};
  EvGetConsoleState().panel.stages[0].texture = 77;
  EvGraph_GetDevice()->FireRenderEnd();
  EvGetConsoleState().panel.stages[0].texture = 0;
  const std::vector<float>& v = device->m_lastDrawVertices;
  ASSERT_EQ(device->m_lastDrawFormat, ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1);
  ASSERT_EQ(v.size(), 28u);
  const float umax = (W - 20.0f) / 64.0f, vmax = 265.0f / 32.0f;
  const float uv[4][2] = {{0.0f, vmax}, {0.0f, 0.0f}, {umax, 0.0f}, {umax, vmax}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(v[k * 7 + 5], uv[k][0]) << "corner " << k;
    EXPECT_FLOAT_EQ(v[k * 7 + 6], uv[k][1]) << "corner " << k;
  }
  EXPECT_FLOAT_EQ(v[0], 10.0f);
  EXPECT_FLOAT_EQ(v[1], H - 275.0f);
}

// A logged message is formatted into the console output's 1224-byte buffer
// before it is split into lines: what does not fit is cut.
TEST_F(ConsoleTest, AFormattedMessageIsCutToTheOutputsBuffer) {
  ev_base::SmartPtr<ev_base::EvLog> log = EvGetBase()->GetRootLog()->GetChild("ConsoleCut");
  log->SetToParent(false);
  ev_base::SmartPtr<ev_base::EvLogOutput> out(new ev_graph::CLogOutputInGameConsole("cut", m_fw));
  // The layout doubles the message, so that a message the log accepts
  // whole outgrows the output's buffer.
  out->SetPatternLayout("%m%m");
  log->AddOutput(out);
  std::string text;
  for (int i = 0; i < 8; ++i) text += std::string(99, char('a' + i)) + "\n";  // 800 bytes
  log->Warn("%s", text.c_str());
  const Lines shown = Shown();
  // 1223 of the 1600 bytes: eight lines, four more and 23 bytes of the fifth.
  ASSERT_EQ(shown.size(), 13u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(shown[i], std::string(99, char('a' + i % 8))) << i;
  EXPECT_EQ(shown[12], std::string(23, 'e'));
  log->RemoveAllOutputs();
}
