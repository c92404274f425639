// Drawing and the per-frame update of a widget: background, border outline
// and nine-part border image, overlay texts, image sequence and flicker,
// foreground, model and highlight images, children and the cooldown sweep;
// fades, image and model updates, flicker time and attribute animations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui/evui_value.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"

#include "graph/evg_device.h"

namespace ui {

namespace {

// The colour with its alpha byte scaled; only the low 8 bits of the
// truncated product are kept.
uint32_t ScaleAlpha(uint32_t colour, float alpha) {
  const uint32_t a = static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(colour >> 24) * alpha)) & 0xFF;
  return (colour & 0x00FFFFFF) | (a << 24);
}

// Shared by every widget: ids of added animations, from 0 at start.
int32_t g_animateCounter = 0;

// One piece of the border image: where it comes from and where it goes.
struct Piece {
  SUiRect source, inside, outside;
  bool centre;
};

// A place along the ray, truncated as a cast would, stopping at the ends of
// the int range (a ray nearly parallel to an edge meets it far away).
int32_t RayPlace(double v) { return UiSaturate(int64_t(std::max(-9.0e18, std::min(9.0e18, v)))); }

void DrawCooldown(IUiRenderDevice* device, const SUiRect& rect, double p, uint32_t colour) {
  // In 64 bits: the widget may lie at the end of the int range.
  const SUiRect e(UiSub(rect.left, 1), UiSub(rect.top, 1), UiAdd(rect.right, 1), UiAdd(rect.bottom, 1));
  const SUiPoint c(int32_t((int64_t(e.left) + e.right + 1) / 2), int32_t((int64_t(e.top) + e.bottom + 1) / 2));
  const double W = e.Width(), H = e.Height();
  const double k = std::atan2(W, H) * 0.5 / 3.1415926535;
  const double turn = 6.283185307;
  const SUiPoint topMid(c.x, e.top), tl(e.left, e.top), bl(e.left, e.bottom), br(e.right, e.bottom),
      tr(e.right, e.top);
  // The ray turns counter-clockwise from straight up; each stage is a whole
  // triangle from the centre when p passes its end, else the partial one.
  struct Stage {
    double end;
    SUiPoint from, to;
  } stages[] = {{k, topMid, tl}, {0.5 - k, tl, bl}, {0.5 + k, bl, br}, {1.0 - k, br, tr}, {1.0, tr, topMid}};
  double start = 0.0;
  for (const Stage& s : stages) {
    if (p <= start) break;
    if (p >= s.end) {
      device->FillTriangle(c, s.from, s.to, &colour);
    } else {
      const double angle = p * turn;  // from straight up, towards the left
      SUiPoint hit;
      const double dx = -std::sin(angle), dy = -std::cos(angle);  // screen y grows downwards
      if (s.from.y == s.to.y) {
        const double dist = double(int64_t(s.from.y) - c.y);
        hit = SUiPoint(RayPlace(c.x + dx / dy * dist), s.from.y);
      } else {
        const double dist = double(int64_t(s.from.x) - c.x);
        hit = SUiPoint(s.from.x, RayPlace(c.y + dy / dx * dist));
      }
      device->FillTriangle(c, s.from, hit, &colour);
      break;
    }
    start = s.end;
  }
}

}  // namespace

void EvUiWidget::Draw(float alpha, const SUiRect* clip, bool forced) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  IUiRenderDevice* device = desktop.GetRenderDevice();
  const float a = m_fAlpha * alpha;
  if (m_bDepthMode && device) {
    if (auto* engine = dynamic_cast<EvUiRenderDeviceImpl_Ev*>(device)) engine->SetDepth(m_fDepthValue);
    device->SetRenderState(0, 1);
  }
  // Shown with every parent, as getVisible tells, walked here: every widget
  // on the screen asks it every frame.
  bool shown = true;
  if (!forced)
    for (const EvUiWidget* w = this; w; w = w->m_pParent)
      if (!(w->m_dwFlag & UIFLAG_SHOW)) {
        shown = false;
        break;
      }
  if (shown) {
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
    // Most widgets (every cell of a list) have no children.
    if (m_pChildren && m_pChildren->GetCount() > 0) {
      SUiRect childClip(0, 0, 10000, 10000);
      if (m_bClipChildren) {
        childClip = m_rcRect;
        if (clip) childClip.Intersect(*clip);
      } else if (clip) {
        childClip = *clip;
      }
      DrawChildren(a, childClip);
    }
    if (device && m_dCooldown > 0.0 && std::fabs(m_dCooldown) > 0.000001)
      DrawCooldown(device, m_rcRect, m_dCooldown, ScaleAlpha(m_dwCooldownColor, a));
    OnDraw();
    Release();
  }
  if (m_bDepthMode && device) device->SetRenderState(0, 0);
}

void EvUiWidget::DrawChildren(float alpha, const SUiRect& clip) {
  if (!m_pChildren) return;
  // A hidden child without depth mode draws nothing and sets no state:
  // passed over here (a long list hides most of its cells).
  m_pChildren->ForEachListed([&](EvUiWidget* child) {
    if ((child->m_dwFlag & UIFLAG_SHOW) || child->m_bDepthMode) child->Draw(alpha, &clip, false);
  });
}

void EvUiWidget::DrawBackground(float alpha, const SUiRect* clip) {
  // Most widgets (every cell of a list) have none of these: they return
  // before the painting below is even set up.
  if (!HasBackgroundParts() && !EvUiGetDesktop().GetDebug()) return;
  [&]() __attribute__((noinline)) {
    EvUiDesktop& desktop = EvUiGetDesktop();
    IUiRenderDevice* device = desktop.GetRenderDevice();
    if (!device) return;
    if (m_iBorderSize != 0 && m_dwBorderColor != 0) {
      const uint32_t c = ScaleAlpha(m_dwBorderColor, alpha);
      device->DrawRect(m_rcRect, &c);
    }
    if (m_dwBackgroundColor != 0) {
      SUiRect visible = m_rcRect;
      if (clip) visible.Intersect(*clip);
      const uint32_t c = ScaleAlpha(m_dwBackgroundColor, alpha);
      device->FillRect(visible, &c);
    }
    if (m_pBackgroundImage)
      if (IUiImage* image = m_pBackgroundImage->GetCurrentImage()) device->DrawImage(image, m_rcRect, 0, clip, alpha);
    if (m_pBorderImage) {
      if (IUiImage* image = m_pBorderImage->GetCurrentImage()) {
        // The pieces are drawn texel for texel: point filtering while they draw.
        ev_graph::EvgDevice* engine = nullptr;
        if (auto* ui = dynamic_cast<EvUiRenderDeviceImpl_Ev*>(device)) engine = ui->GetDevice();
        const bool linear = engine && engine->m_iMinFilter == 2;
        // Each filter goes back to what it was: a magnification left point
        // must not turn linear for every picture drawn after the frame.
        const int32_t minFilter = engine ? engine->m_iMinFilter : 0, magFilter = engine ? engine->m_iMagFilter : 0;
        if (linear) {
          engine->SetMinFilter(1);
          engine->SetMagFilter(1);
        }
        const SUiRect src = image->m_rcSource;
        // In 64 bits: the widget, or the picture's source, may lie at an end
        // of the int range; each piece stops there.
        const int64_t sl = src.left, st = src.top, sr = src.right, sb = src.bottom;
        const int64_t ml = m_borderMargins[0], mr = m_borderMargins[1], mt = m_borderMargins[2],
                      mb = m_borderMargins[3];
        const int64_t l = m_rcRect.left, t = m_rcRect.top, r = m_rcRect.right, b = m_rcRect.bottom;
        auto R = [](int64_t a, int64_t c, int64_t d, int64_t e) {
          return SUiRect(UiSaturate(a), UiSaturate(c), UiSaturate(d), UiSaturate(e));
        };
        const Piece pieces[] = {
            {R(sl + ml, st, sr - mr, st + mt - 1), R(l + ml, t, r - mr, t + mt - 1), R(l, t - mt, r, t - 1), false},
            {R(sl + ml, sb - mb + 1, sr - mr, sb), R(l + ml, b - mb + 1, r - mr, b), R(l, b + 1, r, b + mb), false},
            {R(sl, st + mt, sl + ml - 1, sb - mb), R(l, t + mt, l + ml - 1, b - mb), R(l - ml, t, l - 1, b), false},
            {R(sr - mr + 1, st + mt, sr, sb - mb), R(r - mr + 1, t + mt, r, b - mb), R(r + 1, t, r + mr, b), false},
            {R(sl, st, sl + ml - 1, st + mt - 1), R(l, t, l + ml - 1, t + mt - 1), R(l - ml, t - mt, l - 1, t - 1),
             false},
            {R(sl, sb - mb + 1, sl + ml - 1, sb), R(l, b - mb + 1, l + ml - 1, b), R(l - ml, b + 1, l - 1, b + mb),
             false},
            {R(sr - mr + 1, st, sr, st + mt - 1), R(r - mr + 1, t, r, t + mt - 1), R(r + 1, t - mt, r + mr, t - 1),
             false},
            {R(sr - mr + 1, sb - mb + 1, sr, sb), R(r - mr + 1, b - mb + 1, r, b), R(r + 1, b + 1, r + mr, b + mb),
             false},
            {R(sl + ml, st + mt, sr - mr, sb - mb), R(l + ml, t + mt, r - mr, b - mb), R(l, t, r, b), true},
        };
        for (const Piece& piece : pieces) {
          if (piece.centre && !m_bBorderImageCentre) continue;
          image->SetSourceRect(piece.source);
          device->DrawImage(image, m_bBorderImageOutside ? piece.outside : piece.inside, 0, clip, alpha);
        }
        image->SetSourceRect(src);
        if (linear) {
          engine->SetMinFilter(minFilter);
          engine->SetMagFilter(magFilter);
        }
      }
    }
    if (desktop.GetDebug()) {
      const uint32_t c = 0xFFEF4FFF;
      device->DrawRect(m_rcRect, &c);
    }
  }();
}

void EvUiWidget::DrawText(float alpha, const SUiRect* clip) {
  // Most widgets have none of these: they are passed over without a look-up.
  if (!HasOverlays()) return;
  [&]() __attribute__((noinline)) {
    EvUiDesktop& desktop = EvUiGetDesktop();
    if (desktop.GetDragWidget() == this && desktop.IsDrawingDrag()) return;
    IUiRenderDevice* device = desktop.GetRenderDevice();
    IUiFontManager* fonts = desktop.GetFontManager();
    const float a = m_fAlpha * alpha;
    const SUiRect text(UiAdd(m_rcRect.left, 1), UiAdd(m_rcRect.top, 1), UiSub(m_rcRect.right, 1),
                       UiSub(m_rcRect.bottom, 1));
    const SUiUltraText* overlays[2] = {&m_ultraText1, &m_ultraText2};
    for (int i = 0; i < 2 && fonts; ++i) {
      const SUiUltraText& u = *overlays[i];
      if (u.text.empty()) continue;
      if ((u.boxColour >> 24) != 0 && device) {
        const int32_t w = fonts->GetTextWidth(u.text.c_str(), -1, u.fontSize, "");
        const int32_t h = fonts->GetTextHeight(u.text.c_str(), -1, u.fontSize, "");
        const SUiRect box = i == 0 ? SUiRect(UiSub(text.right, w), UiSub(text.bottom, h), text.right, text.bottom)
                                   : SUiRect(text.left, text.top, UiAdd(text.left, w), UiAdd(text.top, h));
        device->FillRect(box, &u.boxColour);
      }
      const uint32_t c = ScaleAlpha(u.colour, a);
      fonts->DrawText(u.text.c_str(), text, &c, false, u.align, false, clip, 0, m_strFontName.c_str());
    }
    if (!device) return;
    if (m_pImageSequence)
      if (IUiImage* image = m_pImageSequence->GetCurrentImage())
        if (image != m_pImageSequence) device->DrawImage(image, m_rcRect, 0, clip, a);
    if (m_bFlickerShown && m_pFlickerImage && m_dFlickerCycle > 0.0) {
      const double t = m_dwFlickerTime / 1000.0;
      const double phase = t - m_dFlickerCycle * std::trunc(t / m_dFlickerCycle);
      if (phase > m_dFlickerCycle * 0.5)
        if (IUiImage* image = m_pFlickerImage->GetCurrentImage()) device->DrawImage(image, m_rcRect, 0, clip, a);
    }
  }();
}

void EvUiWidget::Update(uint32_t ms) {
  if (!getVisible()) return;
  AddRef();
  if (m_bFadingIn && m_fFadeInTime > 0.0f) {
    NoteChange();
    m_fAlpha += m_fTransparency * static_cast<float>(ms) / m_fFadeInTime / 1000.0f;
    if (m_fAlpha >= m_fTransparency) {
      m_fAlpha = m_fTransparency;
      m_bFadingIn = false;
    }
  } else if (m_bFadingOut && m_fFadeOutTime > 0.0f) {
    NoteChange();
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
  UpdateAnimates(ms);
  if (m_pChildren) m_pChildren->Update(ms);
  Release();
}

void EvUiWidget::UpdateAnimates(uint32_t ms) {
  std::vector<int32_t> finished;
  for (size_t i = 0; i < m_animates.size(); ++i) {
    SUiAnimate& an = m_animates[i];
    if (!an.run) continue;
    uint32_t s = ms;
    an.elapsed += ms;
    if (an.elapsed < an.beginTime) continue;
    if (an.elapsed - ms < an.beginTime) s = an.elapsed - an.beginTime;
    if (an.elapsed >= an.beginTime + an.duration) {
      if (!an.repeat) {
        finished.push_back(an.id);
        continue;
      }
      an.elapsed -= an.duration;
      if (an.mirror) an.direction ^= 1;
    }
    const double D = an.duration, step = s;
    if (D <= 0.0) continue;
    switch (an.kind) {
      case SUiAnimate::ALPHA: {
        const double from = an.AlphaFrom(), to = an.AlphaTo();
        double alpha = m_fAlpha;
        if (an.direction == 0) {
          const double d = (to - from) / D * step;
          if (alpha + d >= to) {
            alpha = to;
            if (an.repeat) {
              if (an.mirror)
                an.direction ^= 1;
              else
                alpha = from;
            }
          }
          alpha += d;
        } else {
          const double d = (from - to) / D * step;
          if (alpha + d <= from) {
            alpha = from;
            if (an.repeat) {
              if (an.mirror)
                an.direction ^= 1;
              else
                alpha = to;
            }
          }
          alpha += d;
        }
        m_fAlpha = float(alpha);
        NoteChange();
        break;
      }
      case SUiAnimate::POSITION: {
        int32_t d[2] = {0, 0};
        for (int axis = 0; axis < 2; ++axis) {
          const int32_t edge = axis == 0 ? m_rcRect.left : m_rcRect.top;
          const int32_t from = an.PosFrom(axis), to = an.PosTo(axis);
          if (an.direction == 0) {
            if (to > edge) {
              d[axis] = int32_t((to - from) / D * step);
              if (edge + d[axis] - 1 > to) d[axis] = to - edge + 1;
            } else if (an.repeat) {
              if (an.mirror)
                an.direction = axis == 0 ? 1 : an.direction ^ 1;
              else
                d[axis] = from - edge + 1;
            }
          } else {
            if (from < edge) {
              d[axis] = int32_t((from - to) / D * step);
              if (edge + d[axis] - 1 < from) d[axis] = from - edge + 1;
            } else if (an.repeat) {
              if (an.mirror)
                an.direction = axis == 0 ? 0 : an.direction ^ 1;
              else
                d[axis] = to - edge + 1;
            }
          }
        }
        if (d[0] != 0 || d[1] != 0) Offset(SUiPoint(d[0], d[1]), true, true);
        break;
      }
      case SUiAnimate::SCALE: {
        for (int axis = 0; axis < 2; ++axis) {
          const double from = an.ScaleFrom(axis), to = an.ScaleTo(axis);
          double v = m_scale[axis];
          if (an.direction == 0) {
            const double d = (to - from) / D * step;
            if (v + d >= to) {
              v = to;
              if (an.repeat) {
                if (an.mirror)
                  an.direction ^= 1;
                else
                  v = from;
              }
            }
            v += d;
          } else {
            const double d = (from - to) / D * step;
            if (v + d <= from) {
              v = from;
              if (an.repeat) {
                if (an.mirror)
                  an.direction ^= 1;
                else
                  v = to;
              }
            }
            v += d;
          }
          m_scale[axis] = float(v);
        }
        NoteChange();
        break;
      }
      default:
        break;  // COLOR: only the timing runs
    }
  }
  for (int32_t id : finished) RemoveAnimate(id);
}

int32_t EvUiWidget::AddAnimate(const SUiAnimate& animate) {
  SUiAnimate a = animate;
  a.id = ++g_animateCounter;
  a.elapsed = 0;
  m_animates.push_back(a);
  return a.id;
}

SUiAnimate* EvUiWidget::FindAnimate(int32_t id) {
  for (SUiAnimate& a : m_animates)
    if (a.id == id) return &a;
  return nullptr;
}

void EvUiWidget::RemoveAnimate(int32_t id) {
  for (size_t i = 0; i < m_animates.size(); ++i)
    if (m_animates[i].id == id) {
      m_animates.erase(m_animates.begin() + long(i));
      return;
    }
}

void EvUiWidget::SetBackgroundImageFile(const char* fileName, const char* sourceRect) {
  IUiImageFactory* factory = EvUiGetDesktop().GetImageFactory();
  IUiImage* image = factory && fileName ? factory->CreateImage(fileName) : nullptr;
  SUiRect rect;
  if (image && sourceRect && *sourceRect && UiParseRect(sourceRect, &rect)) image->SetSourceRect(rect);
  UiAssign(m_pBackgroundImage, image);
  NoteChange();
  if (image) image->Release();
}

void EvUiWidget::SetForegroundImage(const char* fileName) {
  if (!fileName) {
    UiSafeRelease(m_pForegroundImage);
    NoteChange();
    return;
  }
  IUiImageFactory* factory = EvUiGetDesktop().GetImageFactory();
  IUiImage* image = factory ? factory->CreateImage(fileName) : nullptr;
  if (!image) return;
  UiAssign(m_pForegroundImage, image);
  NoteChange();
  image->Release();
}

void EvUiWidget::SetFlicker(bool shown, IUiImage* image, double cycleSeconds, uint32_t startMs) {
  m_bFlickerShown = shown;
  UiAssign(m_pFlickerImage, image);
  m_dFlickerCycle = cycleSeconds;
  m_dwFlickerTime = startMs;
  NoteChange();
}

// ---- images ---------------------------------------------------------------------------

void EvUiWidget::SetBackgroundImageObject(IUiImage* image) {
  UiAssign(m_pBackgroundImage, image);
  NoteChange();
}
void EvUiWidget::SetForegroundImageObject(IUiImage* image) {
  UiAssign(m_pForegroundImage, image);
  NoteChange();
}
void EvUiWidget::SetHighlightImage(IUiImage* image) {
  UiAssign(m_pHighlightImage, image);
  NoteChange();
}
void EvUiWidget::SetCoverImage(EvUiImageSequence* sequence) {
  UiAssign(m_pImageSequence, sequence);
  NoteChange();
}
void EvUiWidget::SetCoverModel(IUiModel* model) {
  UiAssign(m_pCoverModel, model);
  NoteChange();
}
void EvUiWidget::SetBorderImage(IUiImage* image) {
  UiAssign(m_pBorderImage, image);
  NoteChange();
}

void EvUiWidget::SetUltraText1Ex(const std::string& text, uint32_t align, int32_t size, uint32_t colour,
                                 uint32_t box) {
  m_ultraText1.text = text;
  m_ultraText1.align = align;
  m_ultraText1.fontSize = size;
  m_ultraText1.colour = colour;
  m_ultraText1.boxColour = box;
  NoteTextOverlays();
}

void EvUiWidget::SetUltraText2Ex(const std::string& text, uint32_t align, int32_t size, uint32_t colour,
                                 uint32_t box) {
  m_ultraText2.text = text;
  m_ultraText2.align = align;
  m_ultraText2.fontSize = size;
  m_ultraText2.colour = colour;
  m_ultraText2.boxColour = box;
  NoteTextOverlays();
}

void EvUiWidget::SetFadeInTime(float seconds) {
  m_fFadeInTime = seconds;
  if (m_dwFlag & UIFLAG_SHOW) {
    m_bFadingIn = true;
    m_fAlpha = 0.0f;
    NoteChange();
  }
}

// ---- hints ------------------------------------------------------------------------------

namespace {
// The widget whose hint is being shown: its hint handlers fill its text.
const EvUiWidget* s_pShowingHint = nullptr;
}  // namespace

void EvUiWidget::SetHintText(const char* text) { SetHintTextString(std::string(text ? text : "")); }

// A changed hint hides the shown one, except while its owner is showing it:
// the handlers that fill the text then would drop the owner that the
// desktop tracks, and the hint would stay once the pointer left.
void EvUiWidget::SetHintTextString(const std::string& text) {
  if (text == m_strHintText) return;
  m_strHintText = text;
  if (EvUiWidget* form = GetHintForm()) form->SetTextString(text);
  if (s_pShowingHint != this) EvUiGetDesktop().HideHint();
}

void EvUiWidget::SetHintRichText(const EvUiRichText& text) {
  m_hintRichText = text;
  if (EvUiWidget* form = GetHintForm()) form->SetRichText(&m_hintRichText);
  if (s_pShowingHint != this) EvUiGetDesktop().HideHint();
}

void EvUiWidget::SetHintForm(EvUiWidget* form) {
  if (form == m_pHintForm) return;
  UiAssign(m_pHintForm, form);
  if (!form) return;
  EvUiGetDesktop().AddTopRenderWidget(form);
  form->m_dwFlag &= ~static_cast<uint32_t>(UIFLAG_MOUSEEVENT);
  form->NoteChange();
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
  const EvUiWidget* outer = s_pShowingHint;
  s_pShowingHint = this;
  if (!desktop.HintHandlers.IsEmpty()) desktop.HintHandlers.Fire(this, &event);
  FireList(m_OnHint, &event);
  s_pShowingHint = outer;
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

// A widget hidden under a resting pointer stays the highlight until the
// pointer moves, but it is no longer under it: a panel's refresh then must
// not bring its hint back over what lies there now.
void EvUiWidget::RefreshHint(EvUiWidget* widget) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!widget || desktop.GetHighlightWidget() != widget || !widget->getVisible()) return;
  if (desktop.GetHintOwner() == widget)
    widget->ShowHint();
  else
    desktop.SetHintWidget(widget);
}

// Hint forms sit with their bottom edge 11 pixels above the owner, 2 pixels
// inside the screen, and size their text as wrapped at 240 pixels.
void EvUiWidget::PlaceNear(EvUiWidget* owner) {
  if (!owner) return;
  const int32_t w = m_rcRect.Width(), h = m_rcRect.Height();
  const SUiRect& o = owner->GetRect();
  // Worked in 64 bits and then kept: an owner at an end of the int range
  // still gets its hint, whole, at the screen's edge.
  int64_t left = o.left > 0 ? o.left : 0;
  int64_t top = int64_t(o.top) - h - 10;
  if (top < 0) top = 0;
  int64_t right = left + w - 1;
  int64_t bottom = top + h - 1;
  SUiRect screen;
  EvUiGetDesktop().GetScreenRect(screen);
  if (right > screen.right) {
    const int64_t shift = right - (int64_t(screen.right) - 2);
    left -= shift;
    right -= shift;
  }
  if (bottom > screen.bottom) {
    const int64_t shift = bottom - (int64_t(screen.bottom) - 2);
    top -= shift;
    bottom -= shift;
  }
  const SUiRect r(UiSaturate(left), UiSaturate(top), UiSaturate(right), UiSaturate(bottom));
  SetRect(r, false, true, true);
}

void EvUiWidget::FitToText() {
  IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
  if (!fonts) return;
  const std::string text = getText();
  const int32_t w = fonts->GetTextWidth(text.c_str(), -1, getTextSize(), m_strFontName.c_str());
  const int32_t n = w / 240;
  const int32_t lineHeight = fonts->GetFontHeight(m_strFontName.c_str());
  SetRect(SUiRect(0, 0, n > 0 ? 239 : w + 7, (n + 1) * (lineHeight + 2) + 1), false, true, true);
}

}  // namespace ui
