// The static text of the UI: draws its text inside its rectangle less a
// margin, cuts a single line that does not fit with "...", draws a shadow
// and the desktop's link colours when it carries a hyperlink. It has no
// input of its own. CopyFrom fails unless the source is exactly a label.
#pragma once

#include "ui/evui_prefetch.h"
#include "ui/evui_widget.h"

namespace ui {

class IUiFont;
class IUiFontManager;

// Final: a list draws its cells knowing they are exactly labels.
class EvUiLabel final : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiLabel)

 public:
  // The inset of the text area after every reset.
  enum { DEFAULT_MARGIN = 2 };

  EvUiLabel();

  const char* GetScriptClassName() const override { return "EvUiLabel"; }
  void Destroy() override;
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget*) override {}
  void Refresh() override;

  void SetMargins(int32_t x, int32_t y) {
    m_iMarginX = x;
    m_iMarginY = y;
    NoteChange();
  }
  // Offset(distance, false, false) for a label its list moves on a scroll: a
  // label does nothing on a move but move its rectangles (and its children,
  // when it has any). Inline, for the sources that include
  // evui_label_draw.h: a scroll moves every shown cell.
  inline void MoveInList(int32_t dx, int32_t dy);
  int32_t GetMarginX() const { return m_iMarginX; }
  int32_t GetMarginY() const { return m_iMarginY; }
  // What DrawText would write for a text of this width budget: the text, or
  // the longest prefix that fits followed by "...". Empty font manager: the text.
  std::string FitText(const std::string& text, int32_t width) const;
  // The same without a copy when the text fits as it is: the text itself,
  // else the cut text, kept in *cut.
  const std::string& FitTextInto(const std::string& text, int32_t width, std::string* cut) const;
  // Draw(alpha, clip, false) for a label whose parent and every ancestor
  // are shown, when the label is plain text: no depth mode, link, background
  // part, overlay, foreground, model or highlight image, children, cooldown
  // or draw handler, and the desktop not drawing its debug outlines (the
  // caller's to know). Then the same calls reach the font (and the flush of
  // every font) as through Draw, and true is answered; else nothing is drawn
  // and false is answered. A list draws its cells through it. Inline, for
  // the sources that include the label's draw (evui_label_draw.h).
  inline bool DrawPlain(float alpha, const SUiRect* clip, IUiFontManager* fonts);
  // What DrawPlain draws once its checks have held.
  inline void DrawPlainChecked(float alpha, const SUiRect* clip, IUiFontManager* fonts);
  // Shown, with a text and without a shadow.
  inline bool IsShownUnshadowedText() const;
  // What DrawPlain draws, for a list that saw its checks hold and the label
  // IsShownUnshadowedText at the label's present change count (see
  // GetChangeCount), and finds no draw handler (the handler lists are
  // public and not counted). `defaultFont`: the manager's pick for an
  // empty font name. Inline, as DrawPlain.
  inline void DrawPlainKnown(float alpha, const SUiRect* clip, IUiFontManager* fonts, IUiFont* defaultFont);
  // MoveInList(0, dy) for a label without children.
  void ShiftInList(int32_t dy) {
    m_rcRect.top = UiAdd(m_rcRect.top, dy);
    m_rcRect.bottom = UiAdd(m_rcRect.bottom, dy);
    m_rcRemembered.top = UiAdd(m_rcRemembered.top, dy);
    m_rcRemembered.bottom = UiAdd(m_rcRemembered.bottom, dy);
    NoteChange();
  }
  // Asks for the memory lines a list's layout and DrawPlain read of this
  // label (and those Show reads), ahead of the frame a scroll shows it: the
  // cells of a long list lie far apart, and one scrolled in would otherwise
  // wait on each line in turn. Reads nothing and changes nothing.
  void PrefetchForList() const {
    UiPrefetchLine(this);
    UiPrefetchLine(&m_OnShow);
    UiPrefetchLine(&m_OnDrawList);
    UiPrefetchLine(&m_pParent);
    UiPrefetchLine(&m_pImageSequence);
    UiPrefetchLine(&m_changes);
    UiPrefetchLine(&m_strText);
    UiPrefetchLine(&m_dwShadowColor);
    UiPrefetchLine(&m_fFadeInTime);
    UiPrefetchLine(&m_drawnFit);
    UiPrefetchLine(reinterpret_cast<const char*>(&m_drawnFit.cut) - 1);
  }
  // The line of this label's child list a move reads: for a label whose own
  // lines were asked for a frame before, so the list pointer is at hand.
  // Inline, for the sources that include evui_label_draw.h.
  inline void PrefetchChildList() const;
  // The lines a hide reads that a draw does not.
  void PrefetchForHide() const {
    UiPrefetchLine(&m_OnHide);
    UiPrefetchLine(&m_iId);
  }

 private:
  void ResetLabel();
  // FitTextInto through a font manager already at hand (null: the text).
  const std::string& FitWith(IUiFontManager* fonts, const std::string& text, int32_t width, std::string* cut) const;
  // What DrawText writes with that font in that width: measured again only
  // when the text, the font, the text size or the width has changed since
  // the last draw (a list redraws the same cells every frame).
  inline const std::string& DrawnText(IUiFont* font, int64_t width);
  __attribute__((noinline)) void Refit(IUiFont* font, int32_t width);
  inline void PaintText(IUiFontManager* fonts, uint32_t colour, const SUiRect& area, bool underline, float alpha,
                        const SUiRect* clip, bool mayShadow);
  // PaintText's draw in a font already picked.
  inline void PaintTextWith(IUiFont* font, uint32_t colour, const SUiRect& area, bool underline, float alpha,
                            const SUiRect* clip, bool mayShadow);

  // The last fit DrawnText made and what it was made for (font serial 0:
  // none yet; the text by its stamp). What every draw compares comes first;
  // the cut text is read only when the text did not fit.
  struct SDrawnFit {
    uint32_t font = 0;
    int32_t size = 0;
    int32_t width = 0;
    uint32_t textStamp = 0;
    bool isCut = false;
    std::string cut;
  };
  // First of the label's fields: right after the widget's fields a draw reads.
  SDrawnFit m_drawnFit;
  int32_t m_iMarginX;
  int32_t m_iMarginY;
};

}  // namespace ui
