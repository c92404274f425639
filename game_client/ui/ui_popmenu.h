// The context menu of a clicked character, NPC, pet or name. "PopPopmenu"
// opens it for an object: the menu is emptied and titled, "PopmenuAddItem"
// (or "PopmenuAddOfflineItem") asks every system for its entries, each added
// with its own listener, and the menu lists them sorted by their order. The
// generic entries come from "_client/popmenu.csv": rows with an empty "STRID"
// are offered for their target kind and privilege, their title and chat
// command filled with the object's id and name; rows with a "STRID" are named
// entries other systems add as "builtin". Choosing an entry tells its
// listener; a generic entry sends its command as a chat line.
//
// Failure rule: Init answers false for a missing file or one without a usable
// "ID" title row (the world layer's start then fails); entries the player's
// privilege does not allow are left out silently.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/misc/game_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiPopupMenu;
class EvUiWidget;
}  // namespace ui

// The clicked object the events point at.
struct SPopmenuObject {
  enum { KIND_OTHER = 0, KIND_PLAYER = 1, KIND_NPC = 2, KIND_PET = 3 };
  uint32_t dwObjId = 0;  // 0 for an object without one (a name in a list)
  std::string strName;
  int32_t nKind = KIND_OTHER;
  bool bOnline = false;
};

class CPopmenuListener {
 public:
  virtual ~CPopmenuListener() {}
  virtual void Call(SPopmenuObject* object, int32_t mode, const std::string& command) = 0;
};

// A listener that forwards to a member operation of its target.
template <class T>
class CConcreteListener : public CPopmenuListener {
 public:
  typedef void (T::*Handler)(SPopmenuObject*, int32_t, const std::string&);
  CConcreteListener(T* target, Handler handler) : m_pTarget(target), m_pfnHandler(handler) {}
  void Call(SPopmenuObject* object, int32_t mode, const std::string& command) override {
    if (m_pTarget && m_pfnHandler) (m_pTarget->*m_pfnHandler)(object, mode, command);
  }

 private:
  T* m_pTarget;
  Handler m_pfnHandler;
};

// One line of "_client/popmenu.csv".
struct SPopmenuRow {
  std::string strId, strTitle, strTarget, strCmd;
  int32_t nPriv = 0;
  uint32_t dwBgColor = 0, dwTextColor = 0;
  int32_t nOrder = 0;
};

// One entry of the open menu; it owns its listener.
struct SPopmenuItem {
  int32_t nOrder = 0;
  int32_t nIndex = 0;
  std::string strTitle, strCmd;
  uint32_t dwBgColor = 0, dwTextColor = 0;
  CPopmenuListener* pListener = nullptr;
};

// Replaces the first `what` in text by `with`; nothing when it is absent.
void StrReplaceFirst(std::string& text, const std::string& what, const std::string& with);

class CUIPopmenu : public ui::IUiEventReceiver, public CGameObject {
  EV_OBJECT_DECLARE(CUIPopmenu)

 public:
  enum EMode { mode_select = 1, mode_enter = 2, mode_leave = 3, mode_hide = 4 };

  CUIPopmenu();
  ~CUIPopmenu() override;

  bool Init();
  // Leaves the events and lets the items and rows go (the world layer's end).
  void Exit();

  template <class T>
  void AddItem(T* target, void (T::*handler)(SPopmenuObject*, int32_t, const std::string&), SPopmenuObject* object,
               const std::string& title, const std::string& command, int32_t order, uint32_t bgColor,
               uint32_t textColor, const std::string& param1, const std::string& param2) {
    _AddItem(new CConcreteListener<T>(target, handler), object, title, command, order, bgColor, textColor, param1,
             param2);
  }
  bool FindItem(SPopmenuObject* object, SPopmenuItem& item, const std::string& key);
  void Clear();
  void OnPopmenuExtend(SPopmenuObject* object, int32_t mode, const std::string& command);

  void Event_PopPopmenu(SPopmenuObject* object);
  void Event_ReflashPopmenu(SPopmenuObject* object);
  void Event_PopmenuAddItem(SPopmenuObject* object);

  void _OnMenuSelect(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void _OnMenuListEnter(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void _OnMenuListLeave(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void _OnMenuHide(ui::EvUiWidget* sender, ui::SUiEvent* event);

  const std::list<SPopmenuItem>& GetItems() const { return m_listItem; }
  const SPopmenuObject& GetObject() const { return m_Object; }
  const std::vector<SPopmenuRow>& GetRows() const { return m_vecRow; }
  const std::unordered_map<std::string, SPopmenuRow>& GetNamedRows() const { return m_mapRow; }

  // A switch for tests: Init answers false while it is set.
  static bool s_bFailInit;

  bool m_bKeepPos;

 private:
  void _AddItem(CPopmenuListener* listener, SPopmenuObject* object, const std::string& title,
                const std::string& command, int32_t order, uint32_t bgColor, uint32_t textColor,
                const std::string& param1, const std::string& param2);
  void _Open(const SPopmenuObject& object);
  void _Notify(ui::SUiEvent* event, int32_t mode);
  // Takes this menu's four handlers off the desktop's menu widget.
  void _Unbind();

  SPopmenuObject m_Object;
  std::list<SPopmenuItem> m_listItem;
  std::vector<SPopmenuRow> m_vecRow;
  std::unordered_map<std::string, SPopmenuRow> m_mapRow;
  uint32_t m_dwGeneration;  // counts the emptyings of the item list
};
