// Stand-in of the present camera's mouse operations until the camera brings
// them: the right drag and the wheel the present system hands on are written
// to the stand-in call log.
#include "standin/standin_calls.h"

void CameraRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("CCamera::OnMouseRDrag %d %d %d %d", x, y, dx, dy);
}
void CameraWheel(int32_t delta, int32_t x, int32_t y) { StandInCall("CCamera::OnMouseWheel %d %d %d", delta, x, y); }
