#include "ui/widgets/evui_mediaframe.h"

#include <cstring>
#include <vector>

#include "ui/evui_desktop.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"
#include "ui/widgets/evui_scrollbar.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiMediaFrame, EvUiWidget, 0, nullptr)

void EvUiMediaFrame::ResetFrame() {
  m_iType = UITYPE_MEDIAFRAME;
  m_dwFlag = 0x4183;
  m_dwTextAlign = 0;
  m_Link.Clear();
}

void EvUiMediaFrame::Reset() {
  EvUiWidget::Reset();
  ResetFrame();
}

bool EvUiMediaFrame::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetFrame();
  return true;
}

void EvUiMediaFrame::Destroy() {
  ResetFrame();
  EvUiWidget::Destroy();
}

void EvUiMediaFrame::Refresh() {
  EvUiWidget::Refresh();
  const int32_t inset = CLIENT_INSET;
  m_rcClient = SUiRect(UiAdd(m_rcRect.left, inset), UiAdd(m_rcRect.top, inset), UiSub(m_rcRect.right, inset),
                       UiSub(m_rcRect.bottom, inset));
}

void EvUiMediaFrame::DrawText(float alpha, const SUiRect* clip) { EvUiWidget::DrawText(alpha * m_fAlpha, clip); }

void EvUiMediaFrame::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiMediaFrame::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  return EvUiWidget::CopyFrom(source);
}

void EvUiMediaFrame::OnRemoveChild(EvUiWidget*) {}

bool EvUiMediaFrame::BindScriptEvent(const char* name) {
  bool own = false;
  if (name && strcmp(name, "OnHyperLink") == 0) {
    m_OnHyperLink.Add(UiHandler(&EvUiMediaFrame::ScriptOnHyperLink, this));
    own = true;
  }
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiMediaFrame::ScriptOnHyperLink(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("OnHyperLink", sender, event);
}

void EvUiMediaFrame::SetLink(const UiRichLink* link) {
  if (!link) {
    m_Link.kind = 0;
    return;
  }
  m_Link.kind = link->kind;
  m_Link.text = link->text;
  m_Link.byte = link->byte;
  EvUiGetDesktop().SetHyperLinkFrame(this);
}

void EvUiMediaFrame::DropChildren() {
  if (!m_pChildren) return;
  std::vector<EvUiWidget*> children(m_pChildren->begin(), m_pChildren->end());
  for (EvUiWidget* child : children) child->AddRef();
  for (EvUiWidget* child : children) {
    if (child != static_cast<EvUiWidget*>(m_pVScrollBar) && child != static_cast<EvUiWidget*>(m_pHScrollBar))
      child->Hide();
    child->Release();
  }
  RemoveAllChildren(nullptr);
}

void EvUiMediaFrame::ProcessLink() {
  AddRef();
  // The link is taken first: a handler or a loaded layout may set a new one.
  UiRichLink link = m_Link;
  m_Link.Clear();
  EvUiDesktop& desktop = EvUiGetDesktop();
  switch (link.kind) {
    case UiRichLink::KIND_FILE: {
      DropChildren();
      EvUiXmlLoader* loader = desktop.GetLoader();
      if (!loader || !loader->LoadFromFile(link.text.c_str(), this, nullptr))
        if (ev_base::EvLog* log = UiLog())
          log->Warn("[EvUiMediaFrame] '%s' could not load the layout '%s'\n", GetFullName().c_str(),
                    link.text.c_str());
      break;
    }
    case UiRichLink::KIND_WIDGET: {
      EvUiWidget* found = nullptr;
      if (!desktop.FindWidget(link.text, &found) || !found) {
        if (ev_base::EvLog* log = UiLog())
          log->Warn("[EvUiMediaFrame] '%s' links to the missing widget '%s'\n", GetFullName().c_str(),
                    link.text.c_str());
        break;
      }
      if (found != this && !IsChildOf(found) && !found->IsChildOf(this)) {
        DropChildren();
        if (EvUiWidgetContainer* children = found->GetChildren()) {
          std::vector<EvUiWidget*> list(children->begin(), children->end());
          for (EvUiWidget* child : list) AddChild(child);
        }
      } else if (ev_base::EvLog* log = UiLog()) {
        // Taking in the children of itself or of a widget above or below it
        // would make the tree a loop.
        log->Warn("[EvUiMediaFrame] '%s' refuses the link to '%s', which is itself or in its own line\n",
                  GetFullName().c_str(), link.text.c_str());
      }
      found->Release();
      break;
    }
    case UiRichLink::KIND_STRING:
      if (!m_OnHyperLink.IsEmpty()) {
        SUiEvent event(UIEVENT_HYPERLINK);
        event.Arg1 = reinterpret_cast<uintptr_t>(&link);
        m_OnHyperLink.Fire(this, &event);
      }
      break;
    default:
      break;
  }
  Release();
}

}  // namespace ui
