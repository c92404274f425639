#include "ui/evui_base.h"

#include <cstdio>

#include "base/core/ev_base.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"

namespace ui {

EV_OBJECT_IMPLEMENT_ABSTRACT(IUiObject, ev_base::EvObject, 0, nullptr)

ev_base::EvLog* UiLog() {
  if (!g_pEvBase) return nullptr;
  return g_pEvBase->GetRootLog();
}

IUiObject::IUiObject() : m_iRefCount(0), m_bDestroyed(0), m_bUncounted(0) {}

IUiObject::~IUiObject() {
  if (!m_bDestroyed) {
    // The assertion's own text; a destructor has no way to throw it.
    char text[512];
    snprintf(text, sizeof text, "File: '%s' Line: %d \nAssert: %s\n", __FILE__, __LINE__, "0");
    if (ev_base::EvLog* log = UiLog()) log->Error("%s", text);
  }
}

void IUiObject::ReleaseLast() {
  if (m_iRefCount <= 0) EvAssertFailed("[UI] 错误的使用了引用计数，或者UiObject已经被释放", __FILE__, __LINE__);
  if (--m_iRefCount > 0) return;
  // The last reference: leave the factory's live set, then die.
  const EvClassType* type = GetClassType();
  if (type->IsDerivedFrom(&EvUiWidget::ms_classType))
    EvUiWidgetFactory::UnregisterAnywhere(static_cast<EvUiWidget*>(this));
  else if (type->IsDerivedFrom(&IUiImage::ms_classType))
    IUiImageFactory::ReleaseFromAnyFactory(static_cast<IUiImage*>(this));
  else if (type->IsDerivedFrom(&IUiModel::ms_classType))
    IUiModelFactory::ReleaseFromAnyFactory(static_cast<IUiModel*>(this));
  Destroy();
  delete this;
}

}  // namespace ui
