// The widget's fields, flags, reset and copy.
#include "ui/evui_widget.h"

#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetcontainer.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiWidget, IUiObject, 0, nullptr)

EvUiWidget::EvUiWidget()
    : m_bMovable(false),
      m_bHintBesideOwner(true),
      m_bBorderImageOutside(true),
      m_borderMargins{0, 0, 0, 0},
      m_bBorderImageCentre(false),
      m_dwShadowColor(0xFFFFFFFF),
      m_bHighlightLocked(false),
      m_bPushedLocked(false),
      m_bHasHighlightColor(false),
      m_dwHighlightColor(0xFFFFFFFF),
      m_fDepthValue(0.0f),
      m_pfnHitTest(nullptr),
      m_pScript(nullptr),
      m_pHintForm(nullptr),
      m_iId(0),
      m_iType(1),
      m_scale{1.0f, 1.0f, 1.0f},
      m_iSizeW(0),
      m_iSizeH(0),
      m_bScrollWithParent(true),
      m_bWantAutoScrollV(false),
      m_bWantAutoScrollH(false),
      m_pVScrollBar(nullptr),
      m_pHScrollBar(nullptr),
      m_bAutoScrollEnabled(true),
      m_dwCooldownColor(0xBB1A1A1A),
      m_iHScrollOffset(0),
      m_iVScrollOffset(0),
      m_dwParam1(0),
      m_dwParam2(0),
      m_fTransparency(1.0f),
      m_fFadeInTime(-1.0f),
      m_fFadeOutTime(-1.0f),
      m_dFlickerCycle(0.0),
      m_dwFlickerTime(0),
      m_bGameEventBelow(false),
      m_pParent(nullptr),
      m_pChildren(nullptr),
      m_dwFlag(0),
      m_fAlpha(1.0f),
      m_bDepthMode(false),
      m_bClipText(true),
      m_bClipChildren(true),
      m_bResortChildren(false),
      m_bTextUnderline(false),
      m_bFadingIn(false),
      m_bFadingOut(false),
      m_bFlickerShown(false),
      m_bTextOverlays(false),
      m_dwBackgroundColor(0),
      m_dwBorderColor(0),
      m_iBorderSize(0),
      m_dwTextColor(0xFFFFFFFF),
      m_dwTextAlign(0x00010000),
      m_iTextSize(0),
      m_pBackgroundImage(nullptr),
      m_pForegroundImage(nullptr),
      m_pHighlightImage(nullptr),
      m_pImageSequence(nullptr),
      m_pCoverModel(nullptr),
      m_pBorderImage(nullptr),
      m_pFlickerImage(nullptr),
      m_dCooldown(0.0) {}

EvUiWidget::~EvUiWidget() {}

// ---- reset and copy ---------------------------------------------------------------

void EvUiWidget::Reset() {
  m_iType = 2;
  UiSafeRelease(m_pBackgroundImage);
  m_animates.clear();
  UiSafeRelease(m_pForegroundImage);
  UiSafeRelease(m_pImageSequence);
  UiSafeRelease(m_pHighlightImage);
  UiSafeRelease(m_pCoverModel);
  m_dwFlag = UI_WIDGET_RESET_FLAGS;
  // A button the game locked pushed, or a text it underlined, is drawn
  // plain again after a reset (a layout reload resets every widget).
  m_bPushedLocked = false;
  m_bTextUnderline = false;
  m_strCaption.clear();
  m_strText.clear();
  ++m_textStamp;
  m_dwTextAlign = 0x00010001;
  m_dwTextColor = 0xFFEAEAEA;
  m_iTextSize = 0;
  m_strFontName.clear();
  m_shadowOffset = SUiPoint(0, 0);
  m_rcRect = SUiRect();
  m_rcRemembered = SUiRect();
  m_dwShadowColor = 0xFFFFFFFF;
  m_bHasHighlightColor = false;
  m_dwHighlightColor = 0xFFFFFFFF;
  m_bClipText = true;
  m_dwBackgroundColor = 0;
  SetScale(1.0f, 1.0f, 1.0f);
  m_bHintBesideOwner = true;
  m_strHintText.clear();
  m_hintRichText.Clear();
  m_iSizeW = 0;
  m_iSizeH = 0;
  m_anchors.clear();
  m_dwBorderColor = 0;
  m_iBorderSize = 0;
  m_bScrollWithParent = true;
  m_bAutoScrollEnabled = true;
  m_iHScrollOffset = 0;
  m_iVScrollOffset = 0;
  m_dCooldown = 0.0;
  m_fTransparency = 1.0f;
  m_fAlpha = 1.0f;
  m_dwParam1 = 0;
  m_dwParam2 = 0;
  m_fFadeInTime = -1.0f;
  m_fFadeOutTime = -1.0f;
  m_dwCooldownColor = 0xBB1A1A1A;
  m_bFadingIn = false;
  m_bFadingOut = false;
  UiSafeRelease(m_pFlickerImage);
  m_dFlickerCycle = 0.0;
  m_bFlickerShown = false;
  m_dwFlickerTime = 0;
  m_fDepthValue = 0.0f;
  m_bMovable = false;
  m_bClipChildren = true;
  m_bHighlightLocked = false;
  m_bDepthMode = false;
  UiSafeRelease(m_pBorderImage);
  m_bBorderImageOutside = true;
  for (int16_t& m : m_borderMargins) m = 0;
  m_bBorderImageCentre = false;
  ClearTabWidgets();
  RemoveTrackedHandlers();
  NoteChange();
}

bool EvUiWidget::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  UiAssign(m_pHintForm, source->m_pHintForm);
  m_dwFlag = source->m_dwFlag;
  m_strCaption = source->m_strCaption;
  SetTextString(source->getText());
  m_dwTextAlign = source->m_dwTextAlign;
  m_dwTextColor = source->m_dwTextColor;
  m_strFontName = source->m_strFontName;
  m_iTextSize = source->m_iTextSize;
  m_shadowOffset = source->m_shadowOffset;
  m_dwShadowColor = source->m_dwShadowColor;
  m_dwHighlightColor = source->m_dwHighlightColor;
  m_bHasHighlightColor = source->m_bHasHighlightColor;
  UiAssign(m_pBackgroundImage, source->m_pBackgroundImage);
  UiAssign(m_pForegroundImage, source->m_pForegroundImage);
  UiAssign(m_pCoverModel, source->m_pCoverModel);
  UiAssign(m_pHighlightImage, source->m_pHighlightImage);
  UiAssign(m_pImageSequence, source->m_pImageSequence);
  UiAssign(m_pBorderImage, source->m_pBorderImage);
  m_bBorderImageOutside = source->m_bBorderImageOutside;
  m_bBorderImageCentre = source->m_bBorderImageCentre;
  for (int i = 0; i < 4; ++i) m_borderMargins[i] = source->m_borderMargins[i];
  m_dwBackgroundColor = source->m_dwBackgroundColor;
  m_rcRemembered = source->m_rcRemembered;
  m_rcRect = source->m_rcRect;
  m_strHintText = source->m_strHintText;
  m_dwBorderColor = source->m_dwBorderColor;
  m_iBorderSize = source->m_iBorderSize;
  m_strSound = source->m_strSound;
  m_bDepthMode = source->m_bDepthMode;
  m_fDepthValue = source->m_fDepthValue;
  m_iSizeW = source->m_iSizeW;
  m_iSizeH = source->m_iSizeH;
  m_bScrollWithParent = source->m_bScrollWithParent;
  m_bWantAutoScrollV = source->m_bWantAutoScrollV;
  m_bWantAutoScrollH = source->m_bWantAutoScrollH;
  UiAssign(m_pVScrollBar, source->m_pVScrollBar);
  UiAssign(m_pHScrollBar, source->m_pHScrollBar);
  m_bAutoScrollEnabled = source->m_bAutoScrollEnabled;
  m_bClipChildren = source->m_bClipChildren;
  m_bClipText = source->m_bClipText;
  NoteChange();
  return true;
}

// ---- text ---------------------------------------------------------------------------

void EvUiWidget::SetText(const char* text) { SetTextString(std::string(text ? text : "")); }
void EvUiWidget::SetTextString(const std::string& text) {
  // The same text set again (each frame, by some owners) keeps its stamp.
  if (text == m_strText) return;
  m_strText = text;
  ++m_textStamp;
  NoteChange();
}
void EvUiWidget::SetRichText(const EvUiRichText*) {}
void EvUiWidget::SetTextColor(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
  SetTextColorValue(static_cast<uint32_t>(b1) | static_cast<uint32_t>(b2) << 8 | static_cast<uint32_t>(b3) << 16 |
                    static_cast<uint32_t>(b4) << 24);
}
void EvUiWidget::SetTextColorValue(uint32_t colour) {
  m_dwTextColor = colour;
  NoteChange();
}

// ---- flags --------------------------------------------------------------------------

void EvUiWidget::ModifyFlag(uint32_t add, uint32_t remove) {
  m_dwFlag = (m_dwFlag | add) & ~remove;
  NoteChange();
  // The parent sorts its children by this flag at its next draw.
  if (((add | remove) & UIFLAG_MOUSEEVENT) && m_pParent) m_pParent->SetResortMark();
}

bool EvUiWidget::TestFlag(uint32_t bits, bool recursive) const {
  if (!recursive) return (m_dwFlag & bits) == bits;
  switch (bits) {
    case 0x8:
    case 0x10:
    case 0x100:
    case 0x200:
    case 0x400:
    case 0x800:
    case 0x1000:
    case 0x2000:
      return (m_dwFlag & bits) == bits;
    default:
      break;
  }
  for (const EvUiWidget* w = this; w; w = w->m_pParent)
    if ((w->m_dwFlag & bits) != bits) return false;
  return true;
}

void EvUiWidget::Enable() {
  m_dwFlag |= UIFLAG_ENABLE;
  NoteChange();
  if (!m_pChildren) return;
  for (EvUiWidget* child : *m_pChildren) child->Enable();
}

void EvUiWidget::Disable() {
  m_dwFlag &= ~static_cast<uint32_t>(UIFLAG_ENABLE);
  NoteChange();
}

bool EvUiWidget::getVisible() const { return TestFlag(UIFLAG_SHOW, true); }
bool EvUiWidget::getEnable() const { return TestFlag(UIFLAG_ENABLE, true); }

std::string EvUiWidget::getShortName() const {
  const size_t dot = m_strFullName.rfind('.');
  return dot == std::string::npos ? m_strFullName : m_strFullName.substr(dot + 1);
}

}  // namespace ui
