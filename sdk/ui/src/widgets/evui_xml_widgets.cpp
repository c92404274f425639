// The layout attributes and sub-elements of the widget classes: what each
// widget tag reads after the common attributes, and the parts it configures
// from its own child elements after the general child dispatch. Attributes
// never fail; a sub-element that fails fails its widget element.
#include <cstring>
#include <string>
#include <vector>

#include "../evui_xml_private.h"
#include "evui_editbox_xml.h"
#include "base/data/ev_xml.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_value.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"

namespace ui {


namespace {

bool Is(const EvXmlNode* node, const char* tag) { return node->IsElement() && strcmp(node->GetName(), tag) == 0; }

}  // namespace

bool EvUiXmlLoader::_ProcessAttrib_Button(EvUiWidget* widget, EvXmlNode* element) {
  if (!_ProcessAttrib_Widget(widget, element)) return false;
  const EvUiXmlValues v(this, element);
  const char* offset = v.Text("PushedOffset");
  if (*offset) {
    int32_t n[2] = {0, 0};
    bool clean = false;
    const int count = strlen(offset) < UI_PAIR_TEXT_LIMIT ? EvUiXmlValues::ReadInts(offset, n, 2, &clean) : 0;
    // One number is an x alone; none is a mistake worth a line.
    if (count == 0) LogAt(false, element, "PushedOffset=\"%.64s\" is not a pair x,y", offset);
    EvUiButton* button = static_cast<EvUiButton*>(widget);
    const SUiPoint now = button->GetPushedOffset();
    if (count >= 1) button->SetPushedOffset(n[0], count >= 2 ? n[1] : now.y);
  }
  return true;
}

bool EvUiXmlLoader::_Process_ButtonImages(EvUiWidget* widget, EvXmlNode* element, int depth) {
  Context inner{widget, nullptr, element, nullptr, depth};
  if (!_ProcessChildren(inner)) return false;
  EvUiButton* button = static_cast<EvUiButton*>(widget);
  for (EvXmlNode* c = element->GetFirstChild(); c; c = c->GetNextSibling()) {
    void (EvUiButton::*set)(IUiImage*) = nullptr;
    if (Is(c, "NormalImage")) set = &EvUiButton::SetNormalImage;
    if (Is(c, "PushedImage")) set = &EvUiButton::SetPushedImage;
    if (Is(c, "DisabledImage")) set = &EvUiButton::SetDisabledImage;
    if (!set) continue;
    IUiImage* image = _Process_Image(c);
    (button->*set)(image);
    if (image) image->Release();
  }
  return true;
}

// A sub-widget button: button attributes, the owner's refresh, its images.
bool EvUiXmlLoader::_Process_PartButton(EvUiWidget* owner, EvUiWidget* part, EvXmlNode* element, int depth) {
  if (!part || !part->IsKindOf(&EvUiButton::ms_classType)) {
    LogAt(true, element, "'%s' names no button of '%s'", element->GetName(), owner->GetFullName().c_str());
    return false;
  }
  if (!_ProcessAttrib_Button(part, element)) return false;
  owner->Refresh();
  return _Process_ButtonImages(part, element, depth);
}

void EvUiXmlLoader::_ProcessAttrib_Type(EvUiWidget* widget, EvXmlNode* element) {
  const EvUiXmlValues v(this, element);
  bool on = false;
  int32_t n = 0;
  uint32_t colour = 0;
  switch (widget->GetType()) {
    case UITYPE_LABEL: {
      EvUiLabel* label = static_cast<EvUiLabel*>(widget);
      if (v.Int("ColSpacing", &n)) label->SetMargins(n, label->GetMarginY());
      if (v.Int("LineSpacing", &n)) label->SetMargins(label->GetMarginX(), n);
      break;
    }
    case UITYPE_CHECKBUTTON: {
      EvUiCheckButton* check = static_cast<EvUiCheckButton*>(widget);
      if (v.Bool("CheckStyle", &on)) check->SetCheckStyle(on);
      if (v.Colour("CheckTextColor", &colour)) check->SetCheckedTextColor(colour);
      break;
    }
    case UITYPE_FORM: {
      EvUiForm* form = static_cast<EvUiForm*>(widget);
      if (v.Bool("Movable", &on)) form->SetFormMovable(on);
      if (v.Bool("AutoScrollV", &on)) form->SetAutoScrollV(on);
      if (v.Bool("AutoScrollH", &on)) form->SetAutoScrollH(on);
      if (v.Bool("EscapeHide", &on)) form->SetEscapeHide(on);
      break;
    }
    case UITYPE_LISTBOX: {
      EvUiListBox* list = static_cast<EvUiListBox*>(widget);
      if (v.Bool("AutoScrollV", &on)) list->SetAutoScrollV(on, true);
      if (v.Bool("DrawHeader", &on)) list->SetDrawHeader(on, true);
      if (v.Bool("HoverSelect", &on)) list->SetHoverSelect(on);
      if (v.Bool("MultiSelect", &on)) list->SetMultiSelect(on);
      if (v.Bool("AutoResize", &on)) list->SetAutoResize(on, true);
      break;
    }
    case UITYPE_PROGRESSBAR: {
      EvUiProgressBar* bar = static_cast<EvUiProgressBar*>(widget);
      double real = 0.0;
      if (v.Int("LeadingWidth", &n)) bar->SetLeadingWidth(n);
      if (v.Bool("ShowLeading", &on)) bar->SetShowLeading(on);
      if (v.Real("Value", &real)) bar->SetValue(real);
      break;
    }
    case UITYPE_EDITBOX:
      UiReadEditBoxAttributes(this, static_cast<EvUiEditBox*>(widget), element);
      break;
    case UITYPE_MEDIAFRAME:
      UiReadMediaFrameAttributes(this, static_cast<EvUiMediaFrame*>(widget), element);
      break;
    case UITYPE_TABCTRL:
      if (v.Int("SelectTab", &n)) static_cast<EvUiTabCtrl*>(widget)->SelectTab(n);
      break;
    case UITYPE_BUTTON: {
      // "Animations": the names of the button's animation set, comma-separated.
      const char* names = element->GetAttribute("Animations");
      if (!names || !*names) break;
      std::vector<std::string> set;
      std::string name;
      for (const char* c = names;; ++c) {
        if (*c == ',' || *c == '\0') {
          if (!name.empty()) set.push_back(name);
          name.clear();
          if (*c == '\0') break;
        } else if (*c != ' ') {
          name += *c;
        }
      }
      static_cast<EvUiButton*>(widget)->SetAnimationSet(set);
      break;
    }
    default:
      _ProcessAttrib_MoreTypes(widget, element);
      break;
  }
}

bool EvUiXmlLoader::_Process_Column(EvUiListBox* list, EvXmlNode* element, int depth) {
  const EvUiXmlValues v(this, element);
  int32_t width = 100;
  if (v.Has("Width")) v.Int("Width", &width);
  uint32_t colour = 0xFFFFFFFF;
  if (v.Has("TextColor")) v.Colour("TextColor", &colour);
  const uint32_t align = 0;
  if (!list->InsertColumn(v.Text("Text"), width, colour, -1, align, true)) {
    LogAt(true, element, "a column of '%s' could not be made", list->GetFullName().c_str());
    return false;
  }
  EvUiButton* header = list->GetColumnButton(list->GetColumnCount() - 1);
  if (v.Has("TextFont")) header->SetFontName(v.Text("TextFont"));
  if (v.Has("TextSize")) {
    int32_t size = 0;
    bool clean = false;
    EvUiXmlValues::ReadInt(v.Text("TextSize"), &size, &clean);
    header->SetTextSize(size);
  }
  return _Process_ButtonImages(header, element, depth);
}

bool EvUiXmlLoader::_Process_TabItem(EvUiTabCtrl* tabs, EvXmlNode* element, int depth) {
  EvUiWidget* button = nullptr;
  EvUiWidget* page = nullptr;
  bool any = false;
  bool ok = true;
  Context context{tabs, nullptr, element, nullptr, depth};
  for (EvXmlNode* c = element->GetFirstChild(); c && ok; c = c->GetNextSibling()) {
    if (!c->IsElement()) continue;
    any = true;
    const bool isButton = Is(c, "CheckButton");
    if (!isButton && !Is(c, "Form")) continue;
    EvUiWidget* made = nullptr;
    ok = _Process_Widget(context, c, isButton ? UITYPE_CHECKBUTTON : UITYPE_FORM, &made);
    if (made) made->Refresh();
    EvUiWidget*& slot = isButton ? button : page;
    if (slot) slot->Release();
    slot = made;
  }
  if (ok && any && button && page)
    ok = tabs->AddTab(static_cast<EvUiCheckButton*>(button), static_cast<EvUiForm*>(page));
  else if (ok)
    ok = false;
  if (!ok) LogAt(true, element, "a TabItem needs a CheckButton and a Form");
  if (button) button->Release();
  if (page) page->Release();
  return ok;
}

bool EvUiXmlLoader::_Process_SubElements(EvUiWidget* widget, EvXmlNode* element, int depth) {
  const int type = widget->GetType();
  for (EvXmlNode* c = element->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (!c->IsElement()) continue;
    const char* tag = c->GetName();
    IUiImage* image = nullptr;
    auto takeImage = [&]() {
      image = _Process_Image(c);
      return image;
    };
    bool ok = true;
    switch (type) {
      case UITYPE_BUTTON:
      case UITYPE_CHECKBUTTON: {
        EvUiButton* button = static_cast<EvUiButton*>(widget);
        if (strcmp(tag, "NormalImage") == 0) button->SetNormalImage(takeImage());
        if (strcmp(tag, "PushedImage") == 0) button->SetPushedImage(takeImage());
        if (strcmp(tag, "DisabledImage") == 0) button->SetDisabledImage(takeImage());
        if (type != UITYPE_CHECKBUTTON) break;
        EvUiCheckButton* check = static_cast<EvUiCheckButton*>(widget);
        if (strcmp(tag, "CheckImage") == 0) check->SetCheckImage(takeImage());
        if (strcmp(tag, "CheckDisabledImage") == 0) check->SetCheckDisabledImage(takeImage());
        if (strcmp(tag, "HighlightCheckArea") == 0) check->SetHighlightCheckImage(takeImage());
        break;
      }
      case UITYPE_FORM: {
        EvUiForm* form = static_cast<EvUiForm*>(widget);
        if (strcmp(tag, "TitleBarButton") == 0) ok = _Process_PartButton(form, form->GetTitleBar(), c, depth);
        if (strcmp(tag, "CloseButton") == 0) ok = _Process_PartButton(form, form->GetCloseButton(), c, depth);
        break;
      }
      case UITYPE_SCROLLBARV:
      case UITYPE_SCROLLBARH: {
        EvUiScrollBarBase* bar = type == UITYPE_SCROLLBARV
                                     ? static_cast<EvUiScrollBarBase*>(static_cast<EvUiScrollBarV*>(widget))
                                     : static_cast<EvUiScrollBarBase*>(static_cast<EvUiScrollBarH*>(widget));
        const bool v = type == UITYPE_SCROLLBARV;
        if (strcmp(tag, "HandleImage") == 0 && bar->GetHandle()) bar->GetHandle()->SetBackgroundImageObject(takeImage());
        if (strcmp(tag, v ? "TopButton" : "LeftButton") == 0)
          ok = _Process_PartButton(widget, bar->GetBackButton(), c, depth);
        if (strcmp(tag, v ? "BottomButton" : "RightButton") == 0)
          ok = _Process_PartButton(widget, bar->GetForwardButton(), c, depth);
        break;
      }
      case UITYPE_LISTBOX: {
        EvUiListBox* list = static_cast<EvUiListBox*>(widget);
        if (strcmp(tag, "ColumnButton") == 0) ok = _Process_Column(list, c, depth);
        if (strcmp(tag, "SelectImage") == 0) list->SetSelectImage(takeImage());
        break;
      }
      case UITYPE_PROGRESSBAR: {
        EvUiProgressBar* bar = static_cast<EvUiProgressBar*>(widget);
        if (strcmp(tag, "ProgressBarImage") == 0) bar->SetProgressImage(takeImage());
        if (strcmp(tag, "ProgressLeadingImage") == 0) bar->SetLeadingImage(takeImage());
        break;
      }
      case UITYPE_EDITBOX:
        UiReadEditBoxChild(this, static_cast<EvUiEditBox*>(widget), c);
        break;
      case UITYPE_TABCTRL:
        if (strcmp(tag, "TabItem") == 0) ok = _Process_TabItem(static_cast<EvUiTabCtrl*>(widget), c, depth);
        break;
      case UITYPE_SLIDERV: {
        EvUiSliderV* slider = static_cast<EvUiSliderV*>(widget);
        if (strcmp(tag, "RailwayImage") == 0) slider->SetRailwayImage(takeImage());
        if (strcmp(tag, "SliderBar") == 0) ok = _Process_PartButton(slider, slider->GetSliderBar(), c, depth);
        break;
      }
      default:
        ok = _Process_MoreSubElement(widget, c, depth);
        break;
    }
    if (image) image->Release();
    if (!ok) return false;
  }
  if (type == UITYPE_FORM) {
    EvUiForm* form = static_cast<EvUiForm*>(widget);
    const char* title = element->GetAttribute("TitleBarText");
    if (*title && form->GetTitleBar()) form->GetTitleBar()->SetTextString(title);
  }
  return true;
}

}  // namespace ui
