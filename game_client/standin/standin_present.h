// Stand-ins around the present system: the input-pattern monitor, and the
// few scene calls the present system makes that the scene engine has no
// member for yet (the ambient-sound tick, the scene's draw flag, the view
// distances of a view level and the scene library's periodic call). Each call is written to the stand-in call log;
// the draw flag is kept per scene so callers can read it back.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CPresentScene;

// The scene's ambient-sound object ticked with the elapsed milliseconds.
void PresentSceneTickAmbientSound(CPresentScene* scene, uint32_t elapsedMs);
// The scene's draw flag, and whether it is set.
void PresentSceneSetDraw(CPresentScene* scene, bool draw);
bool PresentSceneIsDrawn(const CPresentScene* scene);
// The seven view distances and two distance switches of a view level, from
// the scene system's tables when it runs.
void PresentSceneApplyViewDistances(CPresentScene* scene, int32_t level);

// The scene system's near and far planes of a view level (its defaults for a
// level outside its tables); without the system, the planes a test set, false
// for a level outside them.
bool SceneViewPlanes(int32_t level, float* nearPlane, float* farPlane);
void SetSceneViewPlanes(const std::vector<std::pair<float, float>>& planes);

// The scene library's call on every seventh drawn frame.
void PresentScenePeriodicCall();

// The input-pattern monitor: one report per input kind, and the count of the
// player's own actions since the last reset (a skill use resets it).
class CInputMonitor {
 public:
  void Report(const char* kind);
  void CountAction(int32_t action) { (void)action, ++m_nRepeat; }
  void ResetRepeat() { m_nRepeat = 0; }
  int32_t GetRepeatCount() const { return m_nRepeat; }

 private:
  int32_t m_nRepeat = 0;
};
CInputMonitor* GetInputMonitor();
