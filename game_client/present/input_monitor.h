// The input-pattern monitor: the client's frame reports every routed input
// to it, one operation per input kind, and the player's own actions are
// counted as a run of repeats that a skill use breaks. It keeps counts only;
// it runs from the player's entry into the world (InputMonitor_Start), and
// reports made before that are not counted.
#pragma once

#include <cstdint>

class CInputMonitor {
 public:
  // The input kinds, in the order the frame routes them.
  enum EInputKind {
    INPUT_LBUTTON_DOWN,
    INPUT_LBUTTON_UP,
    INPUT_RBUTTON_DOWN,
    INPUT_RBUTTON_UP,
    INPUT_MBUTTON_DOWN,
    INPUT_MBUTTON_UP,
    INPUT_MOUSE_MOVE,
    INPUT_LDRAG,
    INPUT_MDRAG,
    INPUT_RDRAG,
    INPUT_MOUSE_WHEEL,
    INPUT_KEY_DOWN,
    INPUT_KEY_UP,
    INPUT_KIND_COUNT
  };

  void OnLButtonDown() { Count(INPUT_LBUTTON_DOWN); }
  void OnLButtonUp() { Count(INPUT_LBUTTON_UP); }
  void OnRButtonDown() { Count(INPUT_RBUTTON_DOWN); }
  void OnRButtonUp() { Count(INPUT_RBUTTON_UP); }
  void OnMButtonDown() { Count(INPUT_MBUTTON_DOWN); }
  void OnMButtonUp() { Count(INPUT_MBUTTON_UP); }
  void OnMouseMove() { Count(INPUT_MOUSE_MOVE); }
  void OnLDrag() { Count(INPUT_LDRAG); }
  void OnMDrag() { Count(INPUT_MDRAG); }
  void OnRDrag() { Count(INPUT_RDRAG); }
  void OnMouseWheel() { Count(INPUT_MOUSE_WHEEL); }
  void OnKeyDown() { Count(INPUT_KEY_DOWN); }
  void OnKeyUp() { Count(INPUT_KEY_UP); }

  // Starts counting afresh: every count and the repeat run go to 0.
  void Start();
  // Stops counting (the counts stay readable).
  void Stop() { m_bStarted = false; }
  bool IsStarted() const { return m_bStarted; }

  // An own action of the player (its action kind): one more in the run.
  void CountAction(int32_t action);
  void ResetRepeat() { m_nRepeat = 0; }
  int32_t GetRepeatCount() const { return m_nRepeat; }
  // The kind of the last own action counted; -1 before any.
  int32_t GetLastAction() const { return m_nLastAction; }
  // Reports of a kind since the start; 0 for a kind out of range.
  uint32_t GetCount(int32_t kind) const;

 private:
  void Count(EInputKind kind) {
    if (m_bStarted) ++m_aCount[kind];
  }

  bool m_bStarted = false;
  uint32_t m_aCount[INPUT_KIND_COUNT] = {};
  int32_t m_nRepeat = 0;
  int32_t m_nLastAction = -1;
};

// The process's monitor (never null).
CInputMonitor* GetInputMonitor();
// The operations the game systems call on it; a null monitor does nothing.
void InputMonitor_Start(CInputMonitor* monitor);
void InputMonitor_ResetRepeat(CInputMonitor* monitor);
void InputMonitor_CountAction(CInputMonitor* monitor, int32_t action);
