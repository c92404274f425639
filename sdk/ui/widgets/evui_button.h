// The push button and the check button. A button draws up to three state
// images (normal, then pushed or disabled over it) and its caption, which
// shifts by the pushed offset while the button is held. A check button adds
// a checked state that a left click toggles, its own check images, and a
// style that puts a square check area left of the caption. Every image field
// holds one reference; setters release what they replace, null clears.
// CopyFrom fails unless the source is of exactly the same class.
#pragma once

#include <string>
#include <vector>

#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"

namespace ui {

class EvUiButton : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiButton)

 public:
  EvUiButton();
  ~EvUiButton() override;

  const char* GetScriptClassName() const override { return "EvUiButton"; }
  void Destroy() override;
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget*) override {}
  void Refresh() override;

  void SetNormalImage(IUiImage* image) { UiAssign(m_pNormalImage, image); }
  void SetPushedImage(IUiImage* image) { UiAssign(m_pPushedImage, image); }
  void SetDisabledImage(IUiImage* image) { UiAssign(m_pDisabledImage, image); }
  IUiImage* GetNormalImage() const { return m_pNormalImage; }
  IUiImage* GetPushedImage() const { return m_pPushedImage; }
  IUiImage* GetDisabledImage() const { return m_pDisabledImage; }
  void SetPushedOffset(int32_t x, int32_t y) {
    m_iPushedOffsetX = x;
    m_iPushedOffsetY = y;
  }
  SUiPoint GetPushedOffset() const { return SUiPoint(m_iPushedOffsetX, m_iPushedOffsetY); }

  // The animations a layout may give a button, by name; a button without
  // any has no animation set and plays nothing.
  void SetAnimationSet(const std::vector<std::string>& names) { m_animationSet = names; }
  bool HasAnimationSet() const { return !m_animationSet.empty(); }
  // Plays the named animation of the set; false without a set or that name.
  bool PlayAnimation(const std::string& name);
  const std::string& GetPlayingAnimation() const { return m_strPlayingAnimation; }

  // Enabled and holding the mouse (or locked pushed).
  bool IsPushed() const;
  // Enabled and under the mouse (or locked highlighted).
  bool IsHighlighted() const;

 protected:
  void ResetButton();

  int32_t m_iPushedOffsetX;
  int32_t m_iPushedOffsetY;
  IUiImage* m_pNormalImage;
  IUiImage* m_pPushedImage;
  IUiImage* m_pDisabledImage;
  std::vector<std::string> m_animationSet;
  std::string m_strPlayingAnimation;
};

class EvUiCheckButton : public EvUiButton {
  EV_OBJECT_DECLARE(EvUiCheckButton)

 public:
  EvUiCheckButton();
  ~EvUiCheckButton() override;

  const char* GetScriptClassName() const override { return "EvUiCheckButton"; }
  void Destroy() override;
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void Refresh() override;
  void OnOffsetChanged(const SUiPoint& distance) override;
  void OnClick(SUiEvent* event) override;

  void SetCheckImage(IUiImage* image) { UiAssign(m_pCheckImage, image); }
  void SetCheckDisabledImage(IUiImage* image) { UiAssign(m_pCheckDisabledImage, image); }
  void SetHighlightCheckImage(IUiImage* image) { UiAssign(m_pHighlightCheckImage, image); }
  IUiImage* GetCheckImage() const { return m_pCheckImage; }
  void SetChecked(bool on) { m_bChecked = on ? 1 : 0; }
  bool GetChecked() const { return m_bChecked != 0; }
  void SetCheckStyle(bool square);
  bool GetCheckStyle() const { return m_bCheckStyle != 0; }
  void SetCheckedTextColor(uint32_t colour) { m_dwCheckedTextColor = colour; }
  uint32_t GetCheckedTextColor() const { return m_dwCheckedTextColor; }
  const SUiRect& GetCheckRect() const { return m_rcCheck; }
  const SUiRect& GetTextRect() const { return m_rcText; }

 private:
  void ResetCheck();

  uint32_t m_dwCheckedTextColor;
  uint8_t m_bChecked;
  uint8_t m_bCheckStyle;
  IUiImage* m_pCheckImage;
  IUiImage* m_pCheckDisabledImage;
  IUiImage* m_pHighlightCheckImage;
  SUiRect m_rcCheck;
  SUiRect m_rcText;
};

}  // namespace ui
