#include "ui/evui_base.h"

#include <cstdio>
#include <unordered_map>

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

namespace {

// Every object alive now, by its id. The UI runs on one thread. Never
// freed: objects held by other statics die after static destruction.
std::unordered_map<uint64_t, IUiObject*>& LiveObjects() {
  static auto* live = new std::unordered_map<uint64_t, IUiObject*>();
  return *live;
}
uint64_t g_nextLiveId = 1;

}  // namespace

IUiObject::IUiObject() : m_iRefCount(0), m_bDestroyed(0), m_bUncounted(0), m_liveId(g_nextLiveId++) {
  LiveObjects()[m_liveId] = this;
}

IUiObject* IUiObject::FindLive(uint64_t id) {
  const auto& live = LiveObjects();
  auto found = live.find(id);
  return found == live.end() ? nullptr : found->second;
}

IUiObject::~IUiObject() {
  LiveObjects().erase(m_liveId);
  if (!m_bDestroyed) {
    // The assertion's own text; a destructor has no way to throw it.
    char text[512];
    snprintf(text, sizeof text, "File: '%s' Line: %d \nAssert: %s\n", __FILE__, __LINE__, "0");
    if (ev_base::EvLog* log = UiLog()) log->Error("%s", text);
  }
}

void IUiObject::ReleaseLast() {
  if (m_iRefCount <= 0) EvAssertFailed("[UI] 错误的使用了引用计数，或者UiObject已经被释放", "evui_base", 35);
  if (--m_iRefCount > 0) return;
  // The last reference: leave the factory's live set, then die.
  // By the object's own type: the class table's ranges hold only while the
  // engine's table is built, and a container taken for a widget would be
  // read past its end.
  if (EvUiWidget* widget = dynamic_cast<EvUiWidget*>(this))
    EvUiWidgetFactory::UnregisterAnywhere(widget);
  else if (IUiImage* image = dynamic_cast<IUiImage*>(this))
    IUiImageFactory::ReleaseFromAnyFactory(image);
  else if (IUiModel* model = dynamic_cast<IUiModel*>(this))
    IUiModelFactory::ReleaseFromAnyFactory(model);
  Destroy();
  delete this;
}

}  // namespace ui
