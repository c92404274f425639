// One drawing of models inside a UI model view: the view's rectangle (cut to
// the screen) becomes the viewport over a cleared depth buffer, with its own
// camera, fixed ambient light, depth test and write and no lighting. What
// this changes on the device is put back when the pass ends, so the desktop
// drawing around it goes on as before.
#pragma once

#include <cstdint>

#include "base/math/evm_matrix.h"
#include "ui/evui_types.h"

namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
}

class CModelViewPass {
 public:
  CModelViewPass(ev_graph::EvgDevice* device, const ui::SUiRect& rect, const ui::SUiRect& screen,
                 ev_base::EvCamera* camera);
  ~CModelViewPass();
  CModelViewPass(const CModelViewPass&) = delete;
  CModelViewPass& operator=(const CModelViewPass&) = delete;

  // False when nothing of the view is on the screen (nothing was changed).
  bool Active() const { return m_pDevice != nullptr; }

 private:
  ev_graph::EvgDevice* m_pDevice = nullptr;
  uint32_t m_depthTest = 0, m_depthWrite = 0, m_lighting = 0, m_ambient = 0, m_vertexFormat = 0;
  EvMatrix4 m_viewTransform, m_projectionTransform;
  ev_base::EvCamera* m_pCamera = nullptr;
  EvMatrix4 m_view, m_projection, m_inverseView, m_billboard, m_viewProjection;
};
