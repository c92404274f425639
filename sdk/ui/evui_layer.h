// A layer: a top-level widget spanning (0, 0)-(10000, 10000) that only holds
// other widgets. The desktop keeps its layers in order and ticks, draws,
// hit-tests and broadcasts input to them in that order. A layer never
// reports itself as hit and draws nothing of its own.
#pragma once

#include "ui/evui_widget.h"

namespace ui {

class EvUiLayer : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiLayer)

 public:
  enum { LAYER_EXTENT = 10000 };
  static constexpr uint32_t LAYER_FLAGS = 0x409B;

  void Destroy() override;
  void Reset() override;
  bool Create(int32_t id) override;
  void Update(uint32_t elapsedMs) override;

  void SetLayerDefaults();
  // Only widgets inside the layer count; a hit on the layer itself does not.
  bool HitTest(const SUiPoint& point, EvUiWidget** out, uint32_t flags, EvUiWidgetContainer* excluded);
  void Draw(float alpha, EvUiWidgetContainer* excluded);
  void Dump(const std::string& indent);
};

}  // namespace ui
