// The media frame: a container that follows links. A click on a linked
// widget or on a linked rich-text item of an edit box hands the link to the
// nearest media frame above it; the frame keeps it until the desktop has
// finished the left-button release and then follows it once: a File link
// replaces the frame's children by a layout file, a Widget link by the
// children of a named widget, a String link is reported to OnHyperLink.
// The frame's own scroll bars always stay. A link whose file does not load
// or whose widget does not exist leaves one log line; a missing widget
// leaves the children as they were.
#pragma once

#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"

namespace ui {

class EvUiMediaFrame : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiMediaFrame)

 public:
  enum { CLIENT_INSET = 2 };

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiMediaFrame"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget* child) override;
  void Refresh() override;
  bool BindScriptEvent(const char* name) override;

  // Keeps the link and becomes the desktop's hyperlink frame; null clears
  // the kind only.
  void SetLink(const UiRichLink* link);
  // Follows the pending link and clears it; the desktop calls it after a
  // left-button release.
  void ProcessLink();
  const UiRichLink& GetLink() const { return m_Link; }
  const SUiRect& GetClientRect() const { return m_rcClient; }
  void ScriptOnHyperLink(EvUiWidget* sender, SUiEvent* event);

  UiRichLink m_Link;
  EvUiEventHandlers m_OnHyperLink;

 private:
  SUiRect m_rcClient;
  void ResetFrame();
  // Hides and removes every child but the frame's scroll bars.
  void DropChildren();
};

}  // namespace ui
