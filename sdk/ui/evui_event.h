// UI events and handler lists. An event is a type number and four words,
// built on the stack by whoever raises it and never kept by a handler. A
// handler list calls member functions of receivers in the order they were
// added; an entry equal to one already listed is not added twice, and more
// than 600 entries is a programming error that asserts. Entries may be added
// and removed while the list fires: removals are deferred until the outermost
// firing returns, and a firing stops as soon as the list has become empty.
#pragma once

#include <cstdint>
#include <vector>

namespace ui {

class EvUiWidget;

enum EUiEventType {
  UIEVENT_NONE = 0,
  UIEVENT_KEYDOWN = 1,
  UIEVENT_KEYUP = 2,
  UIEVENT_CHAR = 3,
  UIEVENT_MOUSEDOWN = 4,
  UIEVENT_MOUSEUP = 5,
  UIEVENT_CLICK = 6,
  UIEVENT_DBLCLICK = 7,
  UIEVENT_MOUSEMOVE = 8,
  UIEVENT_MOUSEENTER = 9,
  UIEVENT_MOUSELEAVE = 10,
  UIEVENT_MOUSEWHEEL = 11,
  UIEVENT_DRAGOUT = 12,
  UIEVENT_DRAGIN = 13,
  UIEVENT_DRAGNULL = 14,
  UIEVENT_SHOW = 15,
  UIEVENT_HIDE = 16,
  UIEVENT_GETFOCUS = 17,
  UIEVENT_LOSEFOCUS = 18,
  UIEVENT_MOVE = 21,
  UIEVENT_OFFSET = 22,
  UIEVENT_CREATE = 24,
  UIEVENT_CLOSE = 25,
  UIEVENT_SCROLL = 26,
  UIEVENT_SELECT = 29,
  UIEVENT_DROPDOWN = 30,
  UIEVENT_UPDATETEXT = 31,
  UIEVENT_UPDATEVALUE = 32,
  UIEVENT_HINT = 33,
  UIEVENT_DRAW = 35,
  UIEVENT_MENUSELECT = 36,
  UIEVENT_HYPERLINK = 37,
  UIEVENT_TAB = 38,
  UIEVENT_TEXTCHANGED = 39,
  UIEVENT_SELCHANGED = 40,
  UIEVENT_MENULISTENTER = 41,
  UIEVENT_MENULISTLEAVE = 42,
  UIEVENT_GAMEEVENT = 45,
};

// Mouse buttons as the desktop's button arguments give them.
enum EUiMouseButton { UIMB_LEFT = 1, UIMB_RIGHT = 2, UIMB_MIDDLE = 4 };

// The words hold pointers too (the dropped widget, a game event's name and
// arguments), so they are pointer-sized here.
struct SUiEvent {
  SUiEvent() : Type(0), Arg1(0), Arg2(0), Arg3(0), Arg4(0) {}
  explicit SUiEvent(int32_t type) : Type(type), Arg1(0), Arg2(0), Arg3(0), Arg4(0) {}
  // An event handed to Lua is forgotten by the script side when it dies.
  virtual ~SUiEvent();
  // The Lua class of the record.
  virtual const char* GetScriptClassName() const { return "SUiEvent"; }

  // Events live on the stack of whoever fires them, so a Lua value of one
  // binds to a serial given when it is pushed; once the event is gone the
  // serial is no longer live and the value reads as null.
  static uint64_t NotePushed(const SUiEvent* event);
  static bool IsPushedLive(const SUiEvent* event, uint64_t serial);

  int32_t Type;
  uintptr_t Arg1;
  uintptr_t Arg2;
  uintptr_t Arg3;
  uintptr_t Arg4;
};

// Base of every class whose member functions sit in handler lists.
class IUiEventReceiver {
 public:
  virtual ~IUiEventReceiver() {}
};

typedef void (IUiEventReceiver::*UiEventMethod)(EvUiWidget* sender, SUiEvent* event);
typedef void (*UiEventCaller)(UiEventMethod method, IUiEventReceiver* receiver, EvUiWidget* sender,
                              SUiEvent* event);

// The one adapter every entry calls its method through.
void UiCallEventMethod(UiEventMethod method, IUiEventReceiver* receiver, EvUiWidget* sender, SUiEvent* event);

struct SUiEventHandler {
  UiEventMethod method;
  UiEventCaller caller;
  IUiEventReceiver* receiver;

  bool operator==(const SUiEventHandler& o) const {
    return method == o.method && caller == o.caller && receiver == o.receiver;
  }
};

// The entry of a member function of a receiver class.
template <class R>
SUiEventHandler UiHandler(void (R::*method)(EvUiWidget*, SUiEvent*), R* receiver) {
  SUiEventHandler h;
  h.method = static_cast<UiEventMethod>(method);
  h.caller = &UiCallEventMethod;
  h.receiver = static_cast<IUiEventReceiver*>(receiver);
  return h;
}

class EvUiEventHandlers {
 public:
  // A list holds at most this many entries; one more asserts.
  enum { MAX_ENTRIES = 600 };

  EvUiEventHandlers() : m_iCount(0), m_iFiring(0) {}
  EvUiEventHandlers(const EvUiEventHandlers&) = delete;
  EvUiEventHandlers& operator=(const EvUiEventHandlers&) = delete;

  void Add(const SUiEventHandler& entry);
  void Remove(const SUiEventHandler& entry);
  void Clear();
  // Calls every entry listed when the firing starts, with the sender kept
  // alive by a reference for the whole firing.
  void Fire(EvUiWidget* sender, SUiEvent* event);

  int GetCount() const { return m_iCount; }
  bool IsEmpty() const { return m_iCount == 0; }
  bool Contains(const SUiEventHandler& entry) const;

 private:
  struct Slot {
    SUiEventHandler entry;
    bool removed;
  };
  void Compact();

  std::vector<Slot> m_slots;
  int m_iCount;   // entries not removed
  int m_iFiring;  // depth of nested firings
};

}  // namespace ui
