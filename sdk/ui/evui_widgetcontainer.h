// The ordered child list of the UI. The first entry is the bottom of the
// stack and is drawn first; the last is the top, drawn last and hit-tested
// first. The container holds one reference on each entry. Entries are found
// by widget id or by full dotted name (byte for byte); a look-up that hands
// an entry out takes a reference for the caller. Adding an id that is
// already listed answers false and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/evui_base.h"
#include "ui/evui_prefetch.h"
#include "ui/evui_types.h"

namespace ui {

class EvUiWidget;

class EvUiWidgetContainer : public IUiObject {
 public:
  EvUiWidgetContainer() {}
  ~EvUiWidgetContainer() override {}
  // Releases every entry, then marks the container destroyed.
  void Destroy() override;

  bool AddWidget(EvUiWidget* widget);
  bool InsertWidget(EvUiWidget* widget, int position);
  bool AddWidgets(EvUiWidgetContainer* other);
  bool RemoveWidget(int position);
  bool RemoveById(int32_t id, bool recursive);
  bool RemoveByName(const std::string& fullName, bool recursive);
  void Clear();
  bool FindById(int32_t id, EvUiWidget** out, bool recursive) const;
  bool FindByName(const std::string& fullName, EvUiWidget** out, bool recursive) const;
  // The position of the first entry with that id at the top level, or -1.
  int IndexOfId(int32_t id) const;
  EvUiWidget* GetAt(int index) const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  bool BringToTop(int32_t id);
  bool SendToBottom(int32_t id);
  void Update(uint32_t elapsedMs);
  void Draw(float alpha, EvUiWidgetContainer* excluded);
  bool HitTest(const SUiPoint& point, EvUiWidget** out, uint32_t flags, EvUiWidgetContainer* excluded);
  void Dump(const char* name, const std::string& indent);

  // A stable re-sort: entries that take mouse events (with all their
  // ancestors) first, the others after them.
  void SortMouseFirst();

  std::vector<EvUiWidget*>::const_iterator begin() const { return m_entries.begin(); }
  std::vector<EvUiWidget*>::const_iterator end() const { return m_entries.end(); }

  // The ids of the entries, first to last (walks that call out take a copy).
  std::vector<int32_t> SnapshotIds() const;

  // Calls fn(widget) for each entry listed when the walk starts, first to
  // last, that is still listed when its turn comes (found by its id, as a
  // walk over SnapshotIds with FindById would); entries added meanwhile are
  // not visited. A callee may change the list. While nothing is removed the
  // walk costs one pass, not a search per entry.
  template <class Fn>
  void ForEachListed(Fn&& fn) const {
    // Most widgets have no children: no call for them.
    if (m_entries.empty()) return;
    using F = std::remove_reference_t<Fn>;
    WalkListed([](EvUiWidget* w, void* f) { (*static_cast<F*>(f))(w); }, &fn);
  }
  // The same walk with a plain callback; each entry is held for its call.
  void WalkListed(void (*fn)(EvUiWidget* widget, void* data), void* data) const;
  // Asks for the memory line GetCount reads, ahead of its use.
  void PrefetchEntries() const { UiPrefetchLine(&m_entries); }

 private:
  std::vector<EvUiWidget*> m_entries;
  // Counts removals: while it stays the same, every entry of a snapshot is
  // still listed.
  uint64_t m_removals = 0;
};

// A container made with its creator's reference.
EvUiWidgetContainer* UiNewContainer();

}  // namespace ui
