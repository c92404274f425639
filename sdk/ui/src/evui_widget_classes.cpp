#include "ui/evui_widget_classes.h"

#include <cstring>

#include "ui/evui_desktop.h"
#include "ui/evui_widgetcontainer.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiEditBox, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiMediaFrame, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiModelView, EvUiWidget, 0, nullptr)

// ---- media frame ----------------------------------------------------------------------

void EvUiMediaFrame::Reset() {
  EvUiWidget::Reset();
  m_iType = 17;
  m_dwFlag = 0x4183;
  m_dwTextAlign = 0;
  m_Link.Clear();
}

bool EvUiMediaFrame::BindScriptEvent(const char* name) {
  if (name && strcmp(name, "OnHyperLink") == 0) {
    m_OnHyperLink.Add(UiHandler(&EvUiMediaFrame::ScriptOnHyperLink, this));
    return true;
  }
  return EvUiWidget::BindScriptEvent(name);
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

void EvUiMediaFrame::ProcessLink() {
  AddRef();
  switch (m_Link.kind) {
    case UiRichLink::KIND_STRING:
      if (!m_OnHyperLink.IsEmpty()) {
        SUiEvent event(UIEVENT_HYPERLINK);
        event.Arg1 = reinterpret_cast<uintptr_t>(&m_Link);
        m_OnHyperLink.Fire(this, &event);
      }
      break;
    case UiRichLink::KIND_FILE:
    case UiRichLink::KIND_WIDGET:
      // Replacing the frame's children by a layout or a widget's children is
      // the media frame's own work.
      if (ev_base::EvLog* log = UiLog())
        log->Warn("[EvUiMediaFrame] link '%s' of kind %d is not followed yet\n", m_Link.text.c_str(), m_Link.kind);
      break;
    default:
      break;
  }
  m_Link.Clear();
  Release();
}

void EvUiMediaFrame::ScriptOnHyperLink(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("OnHyperLink", sender, event);
}

}  // namespace ui
