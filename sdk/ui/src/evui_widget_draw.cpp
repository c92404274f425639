// Drawing, the per-frame update with fades, images and hints. Overlay
// texts, border images, the cooldown sweep, flicker and attribute
// animations are drawn and advanced by the widget-drawing work on top of
// this; the fields they use are kept here already.
#include <cmath>

#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"

namespace ui {

namespace {

// The colour with its alpha byte scaled; only the low 8 bits of the
// truncated product are kept.
uint32_t ScaleAlpha(uint32_t colour, float alpha) {
  const uint32_t a = static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(colour >> 24) * alpha)) & 0xFF;
  return (colour & 0x00FFFFFF) | (a << 24);
}

}  // namespace

void EvUiWidget::Draw(float alpha, const SUiRect* clip, bool forced) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  IUiRenderDevice* device = desktop.GetRenderDevice();
  const float a = m_fAlpha * alpha;
  if (m_bDepthMode && device) {
    device->SetRenderState(0, 1);
  }
  if (forced || getVisible()) {
    AddRef();  // a draw handler may release the widget
    DrawBackground(alpha, clip);
    DrawText(alpha, clip);
    if (device) {
      if (m_pForegroundImage)
        if (IUiImage* image = m_pForegroundImage->GetCurrentImage()) device->DrawImage(image, m_rcRect, 0, clip, a);
      if (m_pCoverModel) device->DrawModel(m_pCoverModel, m_rcRect, clip, a);
      if (m_pHighlightImage && getEnable() && (desktop.GetHighlightWidget() == this || m_bHighlightLocked))
        if (IUiImage* image = m_pHighlightImage->GetCurrentImage())
          device->DrawImage(image, m_rcRemembered, 0, clip, a);
    }
    if (IUiFontManager* fonts = desktop.GetFontManager()) fonts->FlushAll();
    if (m_bResortChildren) ResortChildren();
    SUiRect childClip(0, 0, 10000, 10000);
    if (m_bClipChildren) {
      childClip = m_rcRect;
      if (clip) childClip.Intersect(*clip);
    } else if (clip) {
      childClip = *clip;
    }
    if (m_pChildren) {
      for (int32_t id : m_pChildren->SnapshotIds()) {
        EvUiWidget* child = nullptr;
        if (!m_pChildren->FindById(id, &child, false)) continue;
        child->Draw(a, &childClip, false);
        child->Release();
      }
    }
    OnDraw();
    Release();
  }
  if (m_bDepthMode && device) device->SetRenderState(0, 0);
}

void EvUiWidget::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  IUiRenderDevice* device = desktop.GetRenderDevice();
  if (!device) return;
  SUiRect visible = m_rcRect;
  if (clip) visible.Intersect(*clip);
  if (m_iBorderSize != 0 && m_dwBorderColor != 0) {
    const uint32_t c = ScaleAlpha(m_dwBorderColor, alpha);
    device->DrawRect(m_rcRect, &c);
  }
  if (m_dwBackgroundColor != 0) {
    const uint32_t c = ScaleAlpha(m_dwBackgroundColor, alpha);
    device->FillRect(visible, &c);
  }
  if (m_pBackgroundImage)
    if (IUiImage* image = m_pBackgroundImage->GetCurrentImage()) device->DrawImage(image, m_rcRect, 0, clip, alpha);
  if (desktop.GetDebug()) {
    const uint32_t c = 0xFFEF4FFF;
    device->DrawRect(m_rcRect, &c);
  }
}

void EvUiWidget::DrawText(float, const SUiRect*) {}

void EvUiWidget::Update(uint32_t ms) {
  if (!getVisible()) return;
  AddRef();
  if (m_bFadingIn && m_fFadeInTime > 0.0f) {
    m_fAlpha += m_fTransparency * static_cast<float>(ms) / m_fFadeInTime / 1000.0f;
    if (m_fAlpha >= m_fTransparency) {
      m_fAlpha = m_fTransparency;
      m_bFadingIn = false;
    }
  } else if (m_bFadingOut && m_fFadeOutTime > 0.0f) {
    m_fAlpha -= m_fTransparency * static_cast<float>(ms) / m_fFadeOutTime / 1000.0f;
    if (m_fAlpha <= 0.0f) {
      m_fAlpha = 0.0f;
      m_bFadingOut = false;
      HideNow();
    }
  }
  if (m_pImageSequence) m_pImageSequence->Update(ms);
  if (m_pBackgroundImage) m_pBackgroundImage->Update(ms);
  if (m_pForegroundImage) m_pForegroundImage->Update(ms);
  if (m_pCoverModel) m_pCoverModel->Update(ms);
  if (m_bFlickerShown) m_dwFlickerTime += ms;
  if (m_pChildren) m_pChildren->Update(ms);
  Release();
}

// ---- images ---------------------------------------------------------------------------

void EvUiWidget::SetBackgroundImageObject(IUiImage* image) { UiAssign(m_pBackgroundImage, image); }
void EvUiWidget::SetForegroundImageObject(IUiImage* image) { UiAssign(m_pForegroundImage, image); }
void EvUiWidget::SetHighlightImage(IUiImage* image) { UiAssign(m_pHighlightImage, image); }
void EvUiWidget::SetCoverImage(EvUiImageSequence* sequence) { UiAssign(m_pImageSequence, sequence); }
void EvUiWidget::SetCoverModel(IUiModel* model) { UiAssign(m_pCoverModel, model); }
void EvUiWidget::SetBorderImage(IUiImage* image) { UiAssign(m_pBorderImage, image); }

void EvUiWidget::SetUltraText1Ex(const std::string& text, uint32_t align, int32_t size, uint32_t colour,
                                 uint32_t box) {
  m_ultraText1.text = text;
  m_ultraText1.align = align;
  m_ultraText1.fontSize = size;
  m_ultraText1.colour = colour;
  m_ultraText1.boxColour = box;
}

void EvUiWidget::SetUltraText2Ex(const std::string& text, uint32_t align, int32_t size, uint32_t colour,
                                 uint32_t box) {
  m_ultraText2.text = text;
  m_ultraText2.align = align;
  m_ultraText2.fontSize = size;
  m_ultraText2.colour = colour;
  m_ultraText2.boxColour = box;
}

void EvUiWidget::SetFadeInTime(float seconds) {
  m_fFadeInTime = seconds;
  if (m_dwFlag & UIFLAG_SHOW) {
    m_bFadingIn = true;
    m_fAlpha = 0.0f;
  }
}

// ---- hints ------------------------------------------------------------------------------

void EvUiWidget::SetHintText(const char* text) { SetHintTextString(std::string(text ? text : "")); }

void EvUiWidget::SetHintTextString(const std::string& text) {
  if (text == m_strHintText) return;
  m_strHintText = text;
  if (EvUiWidget* form = GetHintForm()) form->SetTextString(text);
  EvUiGetDesktop().HideHint();
}

void EvUiWidget::SetHintRichText(const EvUiRichText& text) {
  m_hintRichText = text;
  if (EvUiWidget* form = GetHintForm()) form->SetRichText(&m_hintRichText);
  EvUiGetDesktop().HideHint();
}

void EvUiWidget::SetHintForm(EvUiWidget* form) {
  if (form == m_pHintForm) return;
  UiAssign(m_pHintForm, form);
  if (!form) return;
  EvUiGetDesktop().AddTopRenderWidget(form);
  form->m_dwFlag &= ~static_cast<uint32_t>(UIFLAG_MOUSEEVENT);
  if (form->m_pParent) form->m_pParent->SetResortMark();
}

EvUiWidget* EvUiWidget::GetHintForm() const {
  return m_pHintForm ? m_pHintForm : EvUiGetDesktop().GetDefaultHint();
}

void EvUiWidget::ShowHint() {
  EvUiDesktop& desktop = EvUiGetDesktop();
  EvUiWidget* form = GetHintForm();
  if (!(m_dwFlag & UIFLAG_HINT)) {
    if (form) form->Hide();
    return;
  }
  if (!form) return;
  AddRef();
  form->AddRef();
  SUiEvent event(UIEVENT_HINT);
  if (!desktop.HintHandlers.IsEmpty()) desktop.HintHandlers.Fire(this, &event);
  FireList(m_OnHint, &event);
  if (!m_pHintForm || m_pHintForm == desktop.GetDefaultHint()) {
    if (!m_strHintText.empty()) {
      form->Show();
      form->SetTextString(m_strHintText);
    } else if (m_hintRichText.GetLineCount() > 0) {
      form->Show();
      form->SetRichText(&m_hintRichText);
    } else {
      form->Hide();
    }
  }
  if (desktop.GetHintFitText()) form->FitToText();
  if (desktop.GetHintPlaceNear() && m_bHintBesideOwner) form->PlaceNear(this);
  form->Release();
  Release();
}

void EvUiWidget::RefreshHint(EvUiWidget* widget) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!widget || desktop.GetHighlightWidget() != widget) return;
  if (desktop.GetHintOwner() == widget)
    widget->ShowHint();
  else
    desktop.SetHintWidget(widget);
}

// Sizing and placing a hint form is the hint work's; the form keeps its rectangle.
void EvUiWidget::PlaceNear(EvUiWidget*) {}
void EvUiWidget::FitToText() {}

}  // namespace ui
