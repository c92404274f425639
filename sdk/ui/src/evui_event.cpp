#include "ui/evui_event.h"

#include <algorithm>
#include <unordered_map>

#include "base/core/ev_assert.h"
#include "ui/evui_widget.h"

namespace ui {

namespace {

// The events handed to Lua and still alive, with the serial of their push.
// Never freed, as events may die during static destruction.
std::unordered_map<const SUiEvent*, uint64_t>& PushedEvents() {
  static auto* pushed = new std::unordered_map<const SUiEvent*, uint64_t>();
  return *pushed;
}
uint64_t g_nextPushSerial = 1;

}  // namespace

SUiEvent::~SUiEvent() {
  auto& pushed = PushedEvents();
  if (!pushed.empty()) pushed.erase(this);
}

uint64_t SUiEvent::NotePushed(const SUiEvent* event) {
  auto& pushed = PushedEvents();
  auto found = pushed.find(event);
  if (found != pushed.end()) return found->second;
  const uint64_t serial = g_nextPushSerial++;
  pushed[event] = serial;
  return serial;
}

bool SUiEvent::IsPushedLive(const SUiEvent* event, uint64_t serial) {
  const auto& pushed = PushedEvents();
  auto found = pushed.find(event);
  return found != pushed.end() && found->second == serial;
}

// The method may belong to a class derived from the receiver interface: the
// call moves the pointer to that class's start first, as the language allows.
// The sanitizer's type check looks at the moved pointer as if it were the
// interface and reports a fault that is none, so it is left out here.
__attribute__((no_sanitize("vptr")))
void UiCallEventMethod(UiEventMethod method, IUiEventReceiver* receiver, EvUiWidget* sender, SUiEvent* event) {
  (receiver->*method)(sender, event);
}

bool EvUiEventHandlers::Contains(const SUiEventHandler& entry) const {
  for (const Slot& s : m_slots)
    if (!s.removed && s.entry == entry) return true;
  return false;
}

void EvUiEventHandlers::Add(const SUiEventHandler& entry) {
  if (m_iCount > MAX_ENTRIES) EvAssertFailed("[UI] 挂接事件错误!\n", __FILE__, __LINE__);
  if (Contains(entry)) return;
  m_slots.push_back(Slot{entry, false});
  ++m_iCount;
}

void EvUiEventHandlers::Remove(const SUiEventHandler& entry) {
  for (size_t i = 0; i < m_slots.size(); ++i) {
    Slot& s = m_slots[i];
    if (s.removed || !(s.entry == entry)) continue;
    --m_iCount;
    if (m_iFiring > 0)
      s.removed = true;  // the firing walks by index; compacted when it ends
    else
      m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void EvUiEventHandlers::Clear() {
  if (m_iFiring > 0) {
    for (Slot& s : m_slots) s.removed = true;
  } else {
    m_slots.clear();
  }
  m_iCount = 0;
}

void EvUiEventHandlers::Compact() {
  m_slots.erase(std::remove_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.removed; }),
                m_slots.end());
}

void EvUiEventHandlers::Fire(EvUiWidget* sender, SUiEvent* event) {
  // A handler may release the sender's last outside reference; it dies after the firing.
  if (sender) sender->AddRef();
  ++m_iFiring;
  const size_t n = m_slots.size();  // entries added while firing wait for the next firing
  for (size_t i = 0; i < n && i < m_slots.size(); ++i) {
    if (m_slots[i].removed) continue;
    const SUiEventHandler entry = m_slots[i].entry;
    entry.caller(entry.method, entry.receiver, sender, event);
    if (m_iCount == 0) break;
  }
  if (--m_iFiring == 0) Compact();
  if (sender) sender->Release();
}

}  // namespace ui
