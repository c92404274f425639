#include "ui/evui_widgetcontainer.h"

#include <algorithm>

#include "base/core/ev_assert.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"

namespace ui {

EvUiWidgetContainer* UiNewContainer() {
  EvUiWidgetContainer* c = new EvUiWidgetContainer();
  c->AddRef();
  return c;
}

void EvUiWidgetContainer::Destroy() {
  Clear();
  IUiObject::Destroy();
}

int EvUiWidgetContainer::IndexOfId(int32_t id) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->getId() == id) return static_cast<int>(i);
  return -1;
}

bool EvUiWidgetContainer::AddWidget(EvUiWidget* widget) {
  if (!widget || IndexOfId(widget->getId()) >= 0) return false;
  widget->AddRef();
  m_entries.push_back(widget);
  return true;
}

bool EvUiWidgetContainer::InsertWidget(EvUiWidget* widget, int position) {
  if (!widget || position < 0 || position > GetCount()) return false;
  widget->AddRef();
  m_entries.insert(m_entries.begin() + position, widget);
  return true;
}

bool EvUiWidgetContainer::AddWidgets(EvUiWidgetContainer* other) {
  if (!other) return true;
  for (EvUiWidget* w : std::vector<EvUiWidget*>(other->m_entries)) AddWidget(w);
  return true;
}

bool EvUiWidgetContainer::RemoveWidget(int position) {
  if (position < 0 || position >= GetCount()) return false;
  EvUiWidget* w = m_entries[static_cast<size_t>(position)];
  m_entries.erase(m_entries.begin() + position);
  ++m_removals;
  w->Release();
  return true;
}

bool EvUiWidgetContainer::RemoveById(int32_t id, bool recursive) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    EvUiWidget* w = m_entries[i];
    if (w->getId() == id) return RemoveWidget(static_cast<int>(i));
    if (recursive && w->RemoveChild(id, true)) return true;
  }
  return false;
}

bool EvUiWidgetContainer::RemoveByName(const std::string& fullName, bool recursive) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    EvUiWidget* w = m_entries[i];
    if (w->GetFullName() == fullName) return RemoveWidget(static_cast<int>(i));
    if (recursive && w->RemoveChildByName(fullName, true)) return true;
  }
  return false;
}

void EvUiWidgetContainer::Clear() {
  // Releasing may run handlers that look at this container: empty it first.
  std::vector<EvUiWidget*> entries;
  entries.swap(m_entries);
  if (!entries.empty()) ++m_removals;
  for (EvUiWidget* w : entries) w->Release();
}

bool EvUiWidgetContainer::FindById(int32_t id, EvUiWidget** out, bool recursive) const {
  for (EvUiWidget* w : m_entries) {
    if (w->getId() == id) {
      if (out) {
        w->AddRef();
        *out = w;
      }
      return true;
    }
    if (recursive && w->FindChildById(id, out, true)) return true;
  }
  return false;
}

bool EvUiWidgetContainer::FindByName(const std::string& fullName, EvUiWidget** out, bool recursive) const {
  for (EvUiWidget* w : m_entries) {
    if (w->GetFullName() == fullName) {
      if (out) {
        w->AddRef();
        *out = w;
      }
      return true;
    }
    if (recursive && w->FindChild(fullName, out, true)) return true;
  }
  return false;
}

EvUiWidget* EvUiWidgetContainer::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_entries[static_cast<size_t>(index)];
}

bool EvUiWidgetContainer::BringToTop(int32_t id) {
  const int at = IndexOfId(id);
  if (at < 0) return false;
  EvUiWidget* w = m_entries[static_cast<size_t>(at)];
  w->AddRef();
  if (!RemoveWidget(at)) EvAssertFailed("RemoveWidget(iter)", __FILE__, __LINE__);
  if (!AddWidget(w)) EvAssertFailed("AddWidget(pWidget)", __FILE__, __LINE__);
  w->Release();
  return true;
}

bool EvUiWidgetContainer::SendToBottom(int32_t id) {
  const int at = IndexOfId(id);
  if (at < 0) return false;
  EvUiWidget* w = m_entries[static_cast<size_t>(at)];
  w->AddRef();
  if (!RemoveWidget(at)) EvAssertFailed("RemoveWidget(iter)", __FILE__, __LINE__);
  if (!InsertWidget(w, 0)) EvAssertFailed("InsertWidget(pWidget, 0)", __FILE__, __LINE__);
  w->Release();
  return true;
}

std::vector<int32_t> EvUiWidgetContainer::SnapshotIds() const {
  std::vector<int32_t> ids;
  ids.reserve(m_entries.size());
  for (EvUiWidget* w : m_entries) ids.push_back(w->getId());
  return ids;
}

void EvUiWidgetContainer::WalkListed(void (*fn)(EvUiWidget* widget, void* data), void* data) const {
  if (m_entries.empty()) return;
  struct Listed {
    int32_t id;
    EvUiWidget* widget;
  };
  std::vector<Listed> listed;
  listed.reserve(m_entries.size());
  for (EvUiWidget* w : m_entries) listed.push_back({w->getId(), w});
  const uint64_t removals = m_removals;
  for (const Listed& entry : listed) {
    EvUiWidget* w = nullptr;
    if (m_removals == removals) {
      // Nothing went since the walk began: the entry is listed, and alive.
      w = entry.widget;
      w->AddRef();
    } else if (!FindById(entry.id, &w, false)) {
      continue;
    }
    fn(w, data);
    w->Release();
  }
}

void EvUiWidgetContainer::Update(uint32_t elapsedMs) {
  // A widget's update may hide, move or drop entries; walk a held copy.
  std::vector<EvUiWidget*> entries(m_entries);
  for (EvUiWidget* w : entries) w->AddRef();
  for (EvUiWidget* w : entries) {
    w->Update(elapsedMs);
    w->Release();
  }
}

void EvUiWidgetContainer::Draw(float alpha, EvUiWidgetContainer* excluded) {
  SUiRect screen;
  EvUiGetDesktop().GetScreenRect(screen);
  std::vector<EvUiWidget*> entries(m_entries);
  for (EvUiWidget* w : entries) w->AddRef();
  for (EvUiWidget* w : entries) {
    if (!excluded || excluded->IndexOfId(w->getId()) < 0) w->Draw(alpha, &screen, false);
    w->Release();
  }
}

bool EvUiWidgetContainer::HitTest(const SUiPoint& point, EvUiWidget** out, uint32_t flags,
                                  EvUiWidgetContainer* excluded) {
  for (int i = GetCount() - 1; i >= 0; --i) {
    EvUiWidget* w = m_entries[static_cast<size_t>(i)];
    if (!w->getVisible() || (w->getFlag() & flags) != flags) continue;
    if (w->HitTest(point, out, flags, excluded)) return true;
  }
  return false;
}

void EvUiWidgetContainer::Dump(const char* name, const std::string& indent) {
  ev_base::EvLog* log = UiLog();
  if (log) log->Info("[WidgetContainer %s]\n", name ? name : "");
  for (EvUiWidget* w : m_entries) w->DumpTree(indent + "    ");
  if (log) log->Info("\n");
}

void EvUiWidgetContainer::SortMouseFirst() {
  std::stable_sort(m_entries.begin(), m_entries.end(), [](EvUiWidget* a, EvUiWidget* b) {
    return a->TestFlag(0x2, true) && !b->TestFlag(0x2, true);
  });
}

}  // namespace ui
