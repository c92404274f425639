#include "ui/evui_widgetfactory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/core/ev_assert.h"
#include "ui/evui_desktop.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widget_classes.h"

namespace ui {

namespace {

struct TypeRow {
  const char* name;
  const char* prefix;
  const char* className;
};

const TypeRow kTypes[UITYPE_COUNT] = {
    {"NotAva", "Nav", "NotAva"},
    {"Unknown", "Unk", "Unknown"},
    {"Widget", "Wgt", "EvUiWidget"},
    {"Layer", "Lyr", "EvUiLayer"},
    {"Label", "Lab", "EvUiLabel"},
    {"Button", "Btn", "EvUiButton"},
    {"Form", "Frm", "EvUiForm"},
    {"EditBox", "Edt", "EvUiEditBox"},
    {"ScrollBarV", "Sbv", "EvUiScrollBarV"},
    {"ScrollBarH", "Sbh", "EvUiScrollBarH"},
    {"ListBox", "Lst", "EvUiListBox"},
    {"ProgressBar", "Pgb", "EvUiProgressBar"},
    {"ComboBox", "Cmb", "EvUiComboBox"},
    {"TabCtrl", "Tab", "EvUiTabCtrl"},
    {"CheckButton", "Chk", "EvUiCheckButton"},
    {"Tree", "Tre", "EvUiTree"},
    {"PopupMenu", "Mnu", "EvUiPopupMenu"},
    {"MediaFrame", "Mfm", "EvUiMediaFrame"},
    {"SliderV", "Slv", "EvUiSliderV"},
    {"ModelView", "Mdl", "EvUiModelView"},
};

EvUiWidget* Construct(int type) {
  switch (type) {
    case UITYPE_WIDGET: return new EvUiWidget();
    case UITYPE_LAYER: return new EvUiLayer();
    case UITYPE_LABEL: return new EvUiLabel();
    case UITYPE_BUTTON: return new EvUiButton();
    case UITYPE_FORM: return new EvUiForm();
    case UITYPE_EDITBOX: return new EvUiEditBox();
    case UITYPE_SCROLLBARV: return new EvUiScrollBarV();
    case UITYPE_SCROLLBARH: return new EvUiScrollBarH();
    case UITYPE_LISTBOX: return new EvUiListBox();
    case UITYPE_PROGRESSBAR: return new EvUiProgressBar();
    case UITYPE_COMBOBOX: return new EvUiComboBox();
    case UITYPE_TABCTRL: return new EvUiTabCtrl();
    case UITYPE_CHECKBUTTON: return new EvUiCheckButton();
    case UITYPE_TREE: return new EvUiTree();
    case UITYPE_POPUPMENU: return new EvUiPopupMenu();
    case UITYPE_MEDIAFRAME: return new EvUiMediaFrame();
    case UITYPE_SLIDERV: return new EvUiSliderV();
    case UITYPE_MODELVIEW: return new EvUiModelView();
    default: break;
  }
  EvAssertFailed("试图创建非法类型的窗口小部件", __FILE__, __LINE__);
}

// Every live factory: the global desktop's first, over-run desktops' after it.
std::vector<EvUiWidgetFactory*>& Factories() {
  static std::vector<EvUiWidgetFactory*> factories;
  return factories;
}

}  // namespace

const char* UiGetTypeName(int type) { return type >= 0 && type < UITYPE_COUNT ? kTypes[type].name : nullptr; }
const char* UiGetTypePrefix(int type) { return type >= 0 && type < UITYPE_COUNT ? kTypes[type].prefix : nullptr; }
const char* UiGetTypeClassName(int type) {
  return type >= 0 && type < UITYPE_COUNT ? kTypes[type].className : nullptr;
}

int EvUiDesktop::GetTypeByName(const char* text) {
  for (int i = 0; text && i < UITYPE_COUNT; ++i)
    if (strcmp(kTypes[i].name, text) == 0) return i;
  return UITYPE_UNKNOWN;
}

int EvUiDesktop::GetTypeByPrefix(const char* text) {
  for (int i = 0; text && i < UITYPE_COUNT; ++i)
    if (strcmp(kTypes[i].prefix, text) == 0) return i;
  return UITYPE_UNKNOWN;
}

EvUiWidgetFactory::EvUiWidgetFactory() : m_iNextId(1) { Factories().push_back(this); }

EvUiWidgetFactory::~EvUiWidgetFactory() {
  auto& all = Factories();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

EvUiWidget* EvUiWidgetFactory::CreateWidget(int type, const std::string& name) {
  if (m_iRefuseAfter == 0) return nullptr;
  if (m_iRefuseAfter > 0) --m_iRefuseAfter;
  EvUiWidget* widget = Construct(type);
  widget->PostConstruct();
  widget->AddRef();
  const int32_t id = m_iNextId++;
  if (!widget->Create(id)) {
    // Release unregisters nothing yet (the id was never stored) and frees it.
    widget->Release();
    return nullptr;
  }
  if (!name.empty()) widget->SetName(name, std::string());
  widget->NotifyCreate();
  auto found = m_LiveWidgets.find(id);
  if (found != m_LiveWidgets.end()) EvAssertFailed("iterFinder==m_LiveWidgets.end()", __FILE__, __LINE__);
  m_LiveWidgets[id] = widget;
  return widget;
}

bool EvUiWidgetFactory::FindWidget(int32_t id, EvUiWidget** out) const {
  EvUiWidget* widget = Lookup(id);
  if (out) {
    *out = widget;
    if (widget) widget->AddRef();
  }
  return widget != nullptr;
}

EvUiWidget* EvUiWidgetFactory::Lookup(int32_t id) const {
  auto found = m_LiveWidgets.find(id);
  return found == m_LiveWidgets.end() ? nullptr : found->second;
}

void EvUiWidgetFactory::Unregister(EvUiWidget* widget) {
  auto found = m_LiveWidgets.find(widget->getId());
  // Only this widget's own entry: another desktop's widget may share the id.
  if (found != m_LiveWidgets.end() && found->second == widget) m_LiveWidgets.erase(found);
}

void EvUiWidgetFactory::UnregisterAnywhere(EvUiWidget* widget) {
  for (EvUiWidgetFactory* factory : Factories()) {
    if (factory->Lookup(widget->getId()) == widget) {
      factory->Unregister(widget);
      return;
    }
  }
}

}  // namespace ui
