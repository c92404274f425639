// The value slider: a rail image across the widget and a button, the slider
// bar, pressed or dragged along the x axis to choose an integer between the
// minimum (left) and the maximum (right), with a free margin at each end.
// Every change fires OnUpdateValue (event 32, type only). A range whose
// minimum is not below its maximum is refused; no arithmetic here divides by
// a zero span.
#pragma once

#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"

namespace ui {

class EvUiButton;

class EvUiSliderV : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiSliderV)

 public:
  // Width of the slider bar in pixels; it sits at centre - 6 .. centre + 5.
  enum { BAR_WIDTH = 12 };

  EvUiSliderV();
  ~EvUiSliderV() override;

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiSliderV"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  bool IsSubWidgetId(int32_t id) const override;
  void Refresh() override;
  void OnOffsetChanged(const SUiPoint& distance) override;
  bool BindScriptEvent(const char* name) override;

  void SetRange(int32_t min, int32_t max, int32_t value);
  void SetValue(int32_t value);
  void SetRailwayImage(IUiImage* image) { UiAssign(m_pRailwayImage, image); }
  int32_t GetValue() const { return m_iValue; }
  int32_t GetMinimum() const { return m_iMinimum; }
  int32_t GetMaximum() const { return m_iMaximum; }
  EvUiButton* GetSliderBar() const { return m_pSliderBar; }
  IUiImage* GetRailwayImage() const { return m_pRailwayImage; }
  // The value the point x stands for on the rail.
  int32_t ValueAtX(int32_t x) const;

  void OnBarDown(EvUiWidget* sender, SUiEvent* event);
  void OnBarMove(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnUpdateValue(EvUiWidget* sender, SUiEvent* event);

  EvUiEventHandlers m_OnUpdateValue;

 private:
  void ResetSlider();
  void PlaceBar(int32_t value);
  void FireUpdate();
  void TakePoint(int32_t x);

  int32_t m_iValue;
  int32_t m_iMinimum;
  int32_t m_iMaximum;
  int32_t m_iMargin;
  IUiImage* m_pRailwayImage;
  EvUiButton* m_pSliderBar;
};

}  // namespace ui
