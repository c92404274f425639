// The layout attributes and sub-elements of the combo box, the tree, the
// pop-up menu and the model view. The edit box and the media frame read theirs with their own
// classes (evui_editbox_xml.h); a combo box's editor goes through them too.
#include <cstring>

#include "../evui_xml_private.h"
#include "base/data/ev_xml.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"

namespace ui {

void EvUiXmlLoader::_ProcessAttrib_MoreTypes(EvUiWidget* widget, EvXmlNode* element) {
  const EvUiXmlValues v(this, element);
  bool on = false;
  switch (widget->GetType()) {
    case UITYPE_COMBOBOX:
      if (v.Bool("EnableInput", &on)) static_cast<EvUiComboBox*>(widget)->SetEnableInput(on);
      break;
    case UITYPE_TREE:
      if (v.Bool("AutoScrollV", &on)) widget->SetAutoScrollV(on);
      if (v.Bool("AutoScrollH", &on)) widget->SetAutoScrollH(on);
      break;
    default:
      break;
  }
}

// A list part (a combo box's list, a menu's list): the common and the list
// box attributes, the owner's refresh, then its children as a list box's.
bool EvUiXmlLoader::_Process_ListPart(EvUiWidget* owner, EvUiWidget* part, EvXmlNode* element, int depth) {
  if (!part || !part->IsKindOf(&EvUiListBox::ms_classType)) {
    LogAt(true, element, "'%s' names no list box of '%s'", element->GetName(), owner->GetFullName().c_str());
    return false;
  }
  if (!_ProcessAttrib_Widget(part, element)) return false;
  _ProcessAttrib_Type(part, element);
  owner->Refresh();
  // As for a list box element: its decorations first, then its columns.
  Context inner{part, nullptr, element, nullptr, depth};
  if (!_ProcessChildren(inner)) return false;
  return _Process_SubElements(part, element, depth);
}

bool EvUiXmlLoader::_Process_EditorPart(EvUiComboBox* combo, EvXmlNode* element, int depth) {
  EvUiWidget* editor = combo->GetEditor();
  if (!editor || !editor->IsKindOf(&EvUiEditBox::ms_classType)) {
    LogAt(true, element, "'Editor' names no edit box of '%s'", combo->GetFullName().c_str());
    return false;
  }
  if (!_ProcessAttrib_Widget(editor, element)) return false;
  _ProcessAttrib_Type(editor, element);
  combo->Refresh();
  Context inner{editor, nullptr, element, nullptr, depth};
  if (!_ProcessChildren(inner)) return false;
  return _Process_SubElements(editor, element, depth);
}

bool EvUiXmlLoader::_Process_MenuList(EvUiPopupMenu* menu, EvXmlNode* element, int depth) {
  if (EvUiGetDesktop().GetDebug())
    if (ev_base::EvLog* log = UiLog())
      log->Info("[Xml Loader] Process Node(TagName=%s, Name=%s)\n", element->GetName(),
                element->GetAttribute("Name"));
  EvUiWidget* list = menu->GetList();
  if (!_Process_ListPart(menu, list, element, depth)) return false;
  if (EvUiButton* header = static_cast<EvUiListBox*>(list)->GetColumnButton(0))
    header->SetTextAlign(UIALIGN_CENTER | UIALIGN_VCENTER << 16);
  return true;
}

bool EvUiXmlLoader::_Process_MoreSubElement(EvUiWidget* widget, EvXmlNode* c, int depth) {
  const char* tag = c->GetName();
  switch (widget->GetType()) {
    case UITYPE_COMBOBOX: {
      EvUiComboBox* combo = static_cast<EvUiComboBox*>(widget);
      if (strcmp(tag, "DropdownButton") == 0) return _Process_PartButton(combo, combo->GetDropdownButton(), c, depth);
      if (strcmp(tag, "Editor") == 0) return _Process_EditorPart(combo, c, depth);
      if (strcmp(tag, "DropdownList") == 0) return _Process_ListPart(combo, combo->GetDropdownList(), c, depth);
      return true;
    }
    case UITYPE_TREE: {
      EvUiTree* tree = static_cast<EvUiTree*>(widget);
      void (EvUiTree::*set)(IUiImage*) = nullptr;
      if (strcmp(tag, "ExpandImage") == 0) set = &EvUiTree::SetExpandImage;
      if (strcmp(tag, "ShrinkImage") == 0) set = &EvUiTree::SetShrinkImage;
      if (strcmp(tag, "SelectImage") == 0) set = &EvUiTree::SetSelectImage;
      if (!set) return true;
      IUiImage* image = _Process_Image(c);
      (tree->*set)(image);
      if (image) image->Release();
      return true;
    }
    case UITYPE_POPUPMENU:
      if (strcmp(tag, "MenuList") == 0) return _Process_MenuList(static_cast<EvUiPopupMenu*>(widget), c, depth);
      return true;
    case UITYPE_MODELVIEW:
      // Each model replaces the one before: the view shows one at a time.
      if (strcmp(tag, "Model") == 0) {
        IUiModel* model = _Process_Model(c);
        static_cast<EvUiModelView*>(widget)->SetModel(model);
        if (model) model->Release();
      }
      return true;
    default:
      return true;
  }
}

}  // namespace ui
