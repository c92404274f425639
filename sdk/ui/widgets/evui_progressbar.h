// The progress bar: a value between 0 and 1 shown as a stretched image over
// that fraction of the width from the left, with an optional leading image
// centred on the fill's right edge, and the caption on top. Values outside
// 0..1 are clamped; the two image fields hold one reference each.
#pragma once

#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"

namespace ui {

class EvUiProgressBar : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiProgressBar)

 public:
  EvUiProgressBar();
  ~EvUiProgressBar() override;

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiProgressBar"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget*) override {}
  void Refresh() override;
  void OnOffsetChanged(const SUiPoint& distance) override;

  void SetValue(double value);
  double GetValue() const { return m_Value; }
  void SetProgressImage(IUiImage* image) { UiAssign(m_ProgressImage, image); }
  IUiImage* GetProgressImage() const { return m_ProgressImage; }
  void SetLeadingImage(IUiImage* image) { UiAssign(m_LeadingImage, image); }
  void SetLeadingWidth(int32_t width) { m_LeadingWidth = width; }
  void SetShowLeading(bool on) { m_ShowLeading = on; }
  int32_t GetLeadingWidth() const { return m_LeadingWidth; }
  bool GetShowLeading() const { return m_ShowLeading; }
  const SUiRect& GetFillRect() const { return m_FillRect; }
  const SUiRect& GetLeadingRect() const { return m_LeadingRect; }

 private:
  void ResetBar();

  double m_Value;
  IUiImage* m_ProgressImage;
  IUiImage* m_LeadingImage;
  int32_t m_LeadingWidth;
  bool m_ShowLeading;
  SUiRect m_FillRect;
  SUiRect m_LeadingRect;
};

}  // namespace ui
