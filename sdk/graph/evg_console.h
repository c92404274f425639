// The in-game console of the application framework: twenty output lines and
// an input line, process-wide, shown on a dark panel that slides in from the
// bottom-left corner over five frames. Typed lines run through the engine's
// command manager; whatever is logged on the "InGameConsole" category (the
// commands' replies among it) lands in the output lines through
// CLogOutputInGameConsole. The framework routes keys and characters here
// while the console is open and draws it before its own OnRenderEnd.
//
// Failure rule: over-long text is cut (output lines at 99 bytes, the input
// line stops growing at 99 bytes, a log line at 1224 bytes); a command line
// the manager refuses prints "Failed, Unsupported cmd.". Nothing here fails
// otherwise.
#pragma once

#include <cstdint>

#include "base/core/ev_log.h"
#include "graph/evg_render_param.h"

namespace ev_graph {

class EvFramework;

struct EvConsoleState {
  enum { LINE_COUNT = 20, LINE_SIZE = 100, STEP_COUNT = 5, BLINK_MS = 300 };
  char lines[LINE_COUNT][LINE_SIZE];
  int32_t lineCount;
  char input[LINE_SIZE];
  int32_t step;
  int32_t stepCount;
  bool cursorShown;
  bool blinkStarted;
  uint32_t lastBlink;
  EvRenderParam panel;
};

// The one console of the process.
EvConsoleState& EvGetConsoleState();
// Back to the start: no lines, the prompt, hidden.
void EvResetConsoleState();
// The millisecond clock of the cursor's blink; null restores timeGetTime.
void EvConsoleSetClock(uint32_t (*clock)());

// Writes every event of its category into the console.
class CLogOutputInGameConsole : public ev_base::EvLogOutput {
 public:
  enum { BUFFER_SIZE = 1224 };
  CLogOutputInGameConsole(const char* name, EvFramework* framework);
  EvFramework* GetFramework() const { return m_pFramework; }

 protected:
  void DoAppend(const EvLogEvent& event) override;

 private:
  EvFramework* m_pFramework;
};

}  // namespace ev_graph
