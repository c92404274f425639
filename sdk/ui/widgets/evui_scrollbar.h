// The vertical and horizontal scroll bars, twins on different axes. A bar
// holds an integer range and a position, two step buttons at its ends and a
// handle on the track between them, and fires its scroll list (event 26,
// first word the position before the change) whenever a position setter
// runs, changed or not. A bar never moves anything itself. SetScrollRange
// does not clamp the position; every other setter keeps it in the range.
// Inverted or negative ranges are not refused: the handle then sits at the
// track's start and the arithmetic never divides by zero.
#pragma once

#include "ui/evui_widget.h"

namespace ui {

class EvUiButton;

// State and behaviour shared by both bars; "back" is up or left.
class EvUiScrollBarBase {
 public:
  explicit EvUiScrollBarBase(bool vertical);
  virtual ~EvUiScrollBarBase();

  // Each of min, max, pos that is not negative replaces its field; the
  // position is not clamped and nothing fires.
  void SetRangeFields(int32_t min, int32_t max, int32_t pos);
  void SetScrollRange(int32_t min, int32_t max, int32_t pos, double ratio);
  void SetMinimum(int32_t min);
  void SetMaximum(int32_t max);
  void SetPageRatio(float ratio);
  void SetLineStep(int32_t step) { m_iLineStep = step; }
  // Clamped to the range; fires the scroll list with the old position.
  void SetScrollPos(int32_t pos);
  void ScrollToBegin();
  void ScrollToEnd();
  void ScrollLines(int32_t n);
  int32_t GetScrollPos() const { return m_iPosition; }
  int32_t GetLineStep() const { return m_iLineStep; }
  int32_t GetHandleLength() const { return m_iHandleLength; }
  EvUiButton* GetBackButton() const { return m_pBackButton; }
  EvUiButton* GetForwardButton() const { return m_pForwardButton; }
  EvUiWidget* GetHandle() const { return m_pHandle; }

  int32_t m_iMinimum = 0;
  int32_t m_iMaximum = 100;
  int32_t m_iPosition = 0;
  double m_dPageRatio = 0.2f;
  int32_t m_iLineStep;
  int32_t m_iHandleLength;
  int32_t m_iDragOffset = 0;
  EvUiEventHandlers m_OnScroll;

 protected:
  void LineBack(int32_t n);
  void LineForward(int32_t n);
  void ResetBar();
  bool CreateParts(EvUiWidget* self);
  void ReleaseParts();
  void PlaceParts(const SUiRect& r);
  void PressHandle();
  void DragHandle(EvUiWidget* sender);
  void PressTrack();
  void Wheel(SUiEvent* event);
  bool CopyBar(EvUiScrollBarBase* other);
  bool IsPart(int32_t id) const;
  void Fire(int32_t previous);
  int32_t MinHandle() const { return m_bVertical ? 24 : 20; }

  bool m_bVertical;
  EvUiWidget* m_pSelf = nullptr;  // the bar itself
  EvUiButton* m_pBackButton = nullptr;
  EvUiButton* m_pForwardButton = nullptr;
  EvUiWidget* m_pHandle = nullptr;
  int32_t m_iTrackStart = 0;
  int32_t m_iTrackEnd = 0;
};

class EvUiScrollBarV : public EvUiWidget, public EvUiScrollBarBase {
  EV_OBJECT_DECLARE(EvUiScrollBarV)

 public:
  EvUiScrollBarV();
  ~EvUiScrollBarV() override;
  // A bar named "$Sbv" made like the desktop's system bar
  // "$laySystem.$AutoSbv", for a widget that scrolls its own content; null
  // (with a line naming the owner) when the template or the bar cannot be had.
  static EvUiScrollBarV* MakeFromSystemTemplate(const char* owner);
  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiScrollBarV"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  bool IsSubWidgetId(int32_t id) const override;
  void Refresh() override;
  void OnMouseWheel(SUiEvent* event) override;
  bool BindScriptEvent(const char* name) override;

  void LineUp(int32_t n) { LineBack(n); }
  void LineDown(int32_t n) { LineForward(n); }

  void OnBackClick(EvUiWidget*, SUiEvent*) { LineUp(1); }
  void OnForwardClick(EvUiWidget*, SUiEvent*) { LineDown(1); }
  void OnHandleDown(EvUiWidget*, SUiEvent*) { PressHandle(); }
  void OnHandleMove(EvUiWidget* sender, SUiEvent*) { DragHandle(sender); }
  void OnTrackDown(EvUiWidget*, SUiEvent*) { PressTrack(); }
  void ScriptOnScroll(EvUiWidget* sender, SUiEvent* event);
};

class EvUiScrollBarH : public EvUiWidget, public EvUiScrollBarBase {
  EV_OBJECT_DECLARE(EvUiScrollBarH)

 public:
  EvUiScrollBarH();
  ~EvUiScrollBarH() override;
  void Destroy() override;
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  bool IsSubWidgetId(int32_t id) const override;
  void Refresh() override;
  void OnMouseWheel(SUiEvent* event) override;
  bool BindScriptEvent(const char* name) override;

  void LineLeft(int32_t n) { LineBack(n); }
  void LineRight(int32_t n) { LineForward(n); }

  void OnBackClick(EvUiWidget*, SUiEvent*) { LineLeft(1); }
  void OnForwardClick(EvUiWidget*, SUiEvent*) { LineRight(1); }
  void OnHandleDown(EvUiWidget*, SUiEvent*) { PressHandle(); }
  void OnHandleMove(EvUiWidget* sender, SUiEvent*) { DragHandle(sender); }
  void OnTrackDown(EvUiWidget*, SUiEvent*) { PressTrack(); }
  void ScriptOnScroll(EvUiWidget* sender, SUiEvent* event);
};

}  // namespace ui
