// The in-game console: its lines, typing, the log output and the drawing.
#include "graph/evg_console.h"

#include <evplat/win32/kernel.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_text_util.h"
#include "graph/evg_device.h"
#include "graph/evg_framework.h"
#include "graph/evg_texture.h"

namespace ev_graph {
namespace {

const char kPrompt[] = "> ";
const int32_t kPromptLength = 2;

uint32_t SystemClock() { return timeGetTime(); }
uint32_t (*g_clock)() = SystemClock;

EvConsoleState MakeInitial() {
  EvConsoleState s;
  std::memset(s.lines, 0, sizeof s.lines);
  s.lineCount = 0;
  std::memset(s.input, 0, sizeof s.input);
  std::strcpy(s.input, kPrompt);
  s.step = 0;
  s.stepCount = EvConsoleState::STEP_COUNT;
  s.cursorShown = true;
  s.blinkStarted = false;
  s.lastBlink = 0;
  s.panel = EvRenderParam();
  return s;
}

EvConsoleState g_console = MakeInitial();

struct PanelVertex {
  float x, y, z, rhw;
  uint32_t colour;
};
struct PanelTexVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

}  // namespace

EvConsoleState& EvGetConsoleState() { return g_console; }

void EvResetConsoleState() { g_console = MakeInitial(); }

void EvConsoleSetClock(uint32_t (*clock)()) { g_clock = clock ? clock : SystemClock; }

CLogOutputInGameConsole::CLogOutputInGameConsole(const char* name, EvFramework* framework)
    : ev_base::EvLogOutput(name), m_pFramework(framework) {}

void CLogOutputInGameConsole::DoAppend(const EvLogEvent& event) {
  char buffer[BUFFER_SIZE];
  FormatLine(event, buffer, sizeof buffer);
  buffer[BUFFER_SIZE - 1] = 0;
  if (m_pFramework) m_pFramework->PrintConsole(buffer);
}

// ---- the framework's console ----

void EvFramework::SetupConsole() {
  EvConsoleState& c = g_console;
  c.panel.blend = 1;
  c.panel.stageCount = 0;
  EvBase* base = EvGetBase();
  ev_base::EvLog* root = base ? base->GetRootLog() : nullptr;
  if (!root) return;
  m_pConsoleLog = root->GetChild("Graph")->GetChild("InGameConsole");
  if (m_pConsoleLog.IsNull()) return;
  m_pConsoleLog->SetToParent(false);
  m_pConsoleLog->RemoveAllOutputs();
  ev_base::SmartPtr<ev_base::EvLogOutput> output(new CLogOutputInGameConsole("inGameConsole", this));
  output->SetPatternLayout("%m");
  m_pConsoleLog->AddOutput(output);
}

void EvFramework::PrintConsole(const char* text) {
  EvConsoleState& c = g_console;
  std::vector<std::string> pieces;
  EvStrSplit(text ? text : "", "\n\r", pieces, false);
  for (const std::string& piece : pieces) {
    if (c.lineCount >= EvConsoleState::LINE_COUNT) {
      c.lineCount = EvConsoleState::LINE_COUNT - 1;
      for (int32_t k = 0; k < EvConsoleState::LINE_COUNT - 1; ++k) std::memcpy(c.lines[k], c.lines[k + 1], EvConsoleState::LINE_SIZE);
    }
    const size_t n = std::min<size_t>(piece.size(), EvConsoleState::LINE_SIZE - 1);
    std::memcpy(c.lines[c.lineCount], piece.data(), n);
    c.lines[c.lineCount][n] = 0;
    ++c.lineCount;
  }
}

void EvFramework::ClearConsole() {
  EvConsoleState& c = g_console;
  for (int32_t k = 0; k < c.lineCount; ++k) c.lines[k][0] = 0;
}

void EvFramework::ConsoleChar(uint8_t ch) {
  EvConsoleState& c = g_console;
  const size_t length = std::strlen(c.input);
  if (ch == 13) {
    if (length <= static_cast<size_t>(kPromptLength)) return;
    bool ok = false;
    EvBase* base = EvGetBase();
    if (base && base->GetCommandMgr()) ok = base->GetCommandMgr()->Execute(c.input + kPromptLength, m_pConsoleLog, 2);
    // The line is printed after the command has run, so a copy is kept.
    char line[EvConsoleState::LINE_SIZE];
    std::memcpy(line, c.input, sizeof line);
    PrintConsole(line);
    if (!ok) PrintConsole("Failed, Unsupported cmd.");
    std::memset(c.input, 0, sizeof c.input);
    std::strcpy(c.input, kPrompt);
    return;
  }
  if (ch == 8) {
    if (length > static_cast<size_t>(kPromptLength)) c.input[length - 1] = 0;
    return;
  }
  if (length < EvConsoleState::LINE_SIZE - 1) {
    c.input[length] = static_cast<char>(ch);
    c.input[length + 1] = 0;
  }
}

void EvFramework::ConsoleRender() {
  EvConsoleState& c = g_console;
  if (!m_bConsoleEnabled || !m_pDevice) return;
  if (c.step == 0 && !m_bConsoleOpen) return;
  c.step += m_bConsoleOpen ? 1 : -1;
  c.step = std::max(0, std::min(c.step, c.stepCount));
  const float frac = static_cast<float>(c.step) / static_cast<float>(c.stepCount);
  const float W = static_cast<float>(m_pDevice->m_iDisplayWidth), H = static_cast<float>(m_pDevice->m_iDisplayHeight);
  const float left = 10.0f, right = 10.0f + (W - 20.0f) * frac;
  const float bottom = H - 10.0f, top = (H - 10.0f) - 265.0f * frac;
  const uint32_t colour = static_cast<uint32_t>(static_cast<int32_t>(frac * 176.0f)) << 24;

  const bool fog = m_pDevice->m_dwFogEnabled != 0;
  m_pDevice->EnableFog(false);
  m_pDevice->SetRenderState(EVGRS_LIGHTING, 0);
  m_pDevice->BeginRenderParam(c.panel);
  const uint32_t texture = c.panel.stages[0].texture;
  if (texture == 0) {
    const PanelVertex v[4] = {{left, top, 0.0f, 1.0f, colour},
                              {left, bottom, 0.0f, 1.0f, colour},
                              {right, bottom, 0.0f, 1.0f, colour},
                              {right, top, 0.0f, 1.0f, colour}};
    m_pDevice->SetVertexShader(EVGVF_XYZRHW | EVGVF_DIFFUSE);
    m_pDevice->DrawPrimitive(EVGPT_TRIANGLEFAN, v, 4, 2);
  } else {
    // A panel texture repeats at one texel per pixel from the lower left
    // corner; a texture without a size gives no repeat rather than a
    // division by zero.
    const int32_t* size = m_pDevice->GetTextureManager() ? m_pDevice->GetTextureManager()->GetTextureSize(texture)
                                                         : nullptr;
    const float tw = size ? static_cast<float>(size[0]) : 0.0f, th = size ? static_cast<float>(size[1]) : 0.0f;
    const float umax = tw > 0.0f ? (W - 20.0f) / tw : 0.0f;
    const float vmax = th > 0.0f ? 265.0f / th : 0.0f;
    const PanelTexVertex v[4] = {{left, top, 0.0f, 1.0f, colour, 0.0f, vmax},
                                 {left, bottom, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                                 {right, bottom, 0.0f, 1.0f, colour, umax, 0.0f},
                                 {right, top, 0.0f, 1.0f, colour, umax, vmax}};
    m_pDevice->SetVertexShader(EVGVF_XYZRHW | EVGVF_DIFFUSE | EVGVF_TEX1);
    m_pDevice->DrawPrimitive(EVGPT_TRIANGLEFAN, v, 4, 2);
  }
  m_pDevice->EndRenderParam(c.panel);
  m_pDevice->EnableFog(fog);
  m_pDevice->SetRenderState(EVGRS_LIGHTING, 1);

  if (c.step != c.stepCount) return;
  const uint32_t now = g_clock();
  if (!c.blinkStarted) {
    c.blinkStarted = true;
    c.lastBlink = now;
  } else if (now - c.lastBlink > EvConsoleState::BLINK_MS) {
    c.cursorShown = !c.cursorShown;
    c.lastBlink = now;
  }
  // One byte more than the longest input line: the cursor always shows.
  char shown[EvConsoleState::LINE_SIZE + 1];
  std::strcpy(shown, c.input);
  if (c.cursorShown) std::strcat(shown, "_");
  m_pDevice->DrawText(12.0f, H - 27.0f, 0xFF00FF00u, shown, 0);
  for (int32_t k = c.lineCount - 1, row = 0; k >= 0; --k, ++row)
    m_pDevice->DrawText(12.0f, H - 42.0f - 12.0f * static_cast<float>(row), 0xFF00FF00u, c.lines[k], 0);
}

}  // namespace ev_graph
