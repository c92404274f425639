// Two tooltips that show their text in a free-standing edit box of the
// layout, drawn above everything else. CUiGameHint is the desktop's hint
// widget in the world: the text is laid out 240 pixels wide, the box shrinks
// to it and stands above the hovered widget (below it at the top of the
// screen, right of it at the left edge, 2 pixels inside the right edge).
// CUiMinimapHint shows the minimap's hint with its bottom-right corner at the
// mouse, moved down when it would leave the top of the screen.
//
// Failure rule: Init binds "wgtHintEdit" or "edtMinimapHintEdit" by path; a
// missing one logs "Can't find widget [...]" and raises the assertion.
// Every other operation does nothing while the edit box is missing.
#pragma once

#include <string>

#include "ui/evui_widget.h"
#include "ui/ui_game_widget.h"

class CUiGameHint : public ui::EvUiWidget {
  EV_OBJECT_DECLARE(CUiGameHint)

 public:
  enum { TEXT_WIDTH = 240 };
  CUiGameHint();
  ~CUiGameHint() override;

  bool Init();
  void Destroy() override;
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const ui::SUiRect* clip) override;
  void DrawBackground(float alpha, const ui::SUiRect* clip) override;
  bool CopyFrom(ui::EvUiWidget* source) override;
  void SetTextString(const std::string& text) override;
  void SetRichText(const ui::EvUiRichText* text) override;
  void PlaceNear(ui::EvUiWidget* target) override;
  void FitToText() override;
  std::string getText() const override;
  void Refresh() override;

  ui::EvUiWidget* GetHintEdit() const { return m_pHintEdit; }
  // The rectangle of a w x h hint beside the target inside the screen.
  static ui::SUiRect PlaceBeside(const ui::SUiRect& target, int32_t w, int32_t h, const ui::SUiRect& screen);

 private:
  void OnShown(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHidden(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void ResetWidth();

  ui::EvUiWidget* m_pHintEdit;
};

class CUiMinimapHint : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiMinimapHint)

 public:
  CUiMinimapHint();
  ~CUiMinimapHint() override;
  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override {}
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  ui::EvUiWidget* GetHintEdit() const { return m_pMinimapHintEdit; }
  // The minimap's way to show a text: laid out in a large box, handed to
  // the edit box as its rich text, then shrunk and placed by Show.
  void ShowText(const ui::EvUiRichText& text);
  // The rectangle of a text box ending at the mouse, kept below the top.
  static ui::SUiRect PlaceAtMouse(int32_t mouseX, int32_t mouseY, int32_t textRight, int32_t textBottom, int32_t left,
                                  int32_t top);

 private:
  ui::EvUiWidget* m_pMinimapHintEdit;
};

// The text box of an edit widget: the right and bottom its text ends at
// (with the text margins); false for another widget or no lines.
bool EditTextExtent(ui::EvUiWidget* edit, int32_t* right, int32_t* bottom);

// One debug line of the "GameUI" log for a hint shown or hidden: who shows
// it ("CUiGameHint"), for what (the owner's name, and the owner widget's
// screen rectangle when it is one), the box's screen rectangle and its text
// on one line.
void LogHintShown(const char* who, const std::string& owner, const ui::SUiRect* ownerRect, ui::EvUiWidget* box);
void LogHintHidden(const char* who);
