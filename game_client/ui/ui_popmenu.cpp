#include "ui/ui_popmenu.h"

#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "client_events.h"
#include "base/data/ev_table.h"
#include "local_user.h"
#include "gs_chat/gs_chat_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/ui_events.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_popupmenu.h"

EV_OBJECT_IMPLEMENT(CUIPopmenu, CGameObject, 0, nullptr)

bool CUIPopmenu::s_bFailInit = false;

namespace {

const char kFile[] = "_client/popmenu.csv";
const char kObjId[] = "$objid$";
const char kName[] = "$name$";
const uint32_t kWhite = 0xFFFFFFFFu;
// Text alignment (1, 1): centred both ways.
const uint32_t kCentred = 0x00010001u;

ui::EvUiPopupMenu* Menu() {
  return dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu());
}

int32_t TargetKind(const std::string& target) {
  if (target == "player") return SPopmenuObject::KIND_PLAYER;
  if (target == "npc") return SPopmenuObject::KIND_NPC;
  if (target == "pet") return SPopmenuObject::KIND_PET;
  return SPopmenuObject::KIND_OTHER;
}

// "#FF0000": the hexadecimal digits after the first character; 0 for a text
// of one character or less, and for digits that are not hexadecimal.
uint32_t Colour(const char* cell) {
  if (!cell || std::strlen(cell) <= 1) return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(cell + 1, &end, 16);
  if (!end || *end != '\0') return 0;
  return static_cast<uint32_t>(value);
}

int32_t CellNumber(const char* cell) { return cell ? static_cast<int32_t>(std::strtol(cell, nullptr, 10)) : 0; }
std::string Text(const char* cell) { return cell ? cell : ""; }

int32_t UserPrivilege() {
  CGameUser* user = GetUser();
  return user ? user->m_privLevel : 0;
}

// A name put into a chat command loses its control characters: a name
// from the server must not add lines or commands of its own.
std::string CleanName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  return out;
}

void BindOnce(ui::EvUiEventHandlers& list, const ui::SUiEventHandler& entry) {
  if (!list.Contains(entry)) list.Add(entry);
}

}  // namespace

void StrReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

CUIPopmenu::CUIPopmenu() : m_bKeepPos(false), m_dwGeneration(0) {}

CUIPopmenu::~CUIPopmenu() {
  _Unbind();
  Clear();
}

bool CUIPopmenu::Init() {
  if (s_bFailInit) return false;
  const std::string path = GetLocalizeCommonFile(kFile);
  ev_base::EvCsv table;
  if (!table.LoadFile(path.c_str(), &LanFind)) return false;
  const int titleRow = table.FindRowOf("ID");
  // The file begins with a line of its own before the titles.
  if (titleRow <= 0) return false;
  table.m_iTitleRow = titleRow;
  m_vecRow.clear();
  m_mapRow.clear();
  for (int line = titleRow + 1; line < table.GetLineCount(); ++line) {
    SPopmenuRow row;
    row.strId = Text(table.GetByTitle(line, "STRID"));
    row.strTitle = Text(table.GetByTitle(line, "title"));
    row.strTarget = Text(table.GetByTitle(line, "target"));
    row.strCmd = Text(table.GetByTitle(line, "cmd"));
    row.nPriv = CellNumber(table.GetByTitle(line, "priv"));
    row.dwBgColor = Colour(table.GetByTitle(line, "bgcolor"));
    row.dwTextColor = Colour(table.GetByTitle(line, "textcolor"));
    row.nOrder = CellNumber(table.GetByTitle(line, "order"));
    if (row.strId.empty())
      m_vecRow.push_back(row);
    else
      m_mapRow[row.strId] = row;
  }
  FreeAllSubscriptions(this);
  if (g_pEvBase) {
    if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast()) {
      broadcast->Subscribe(&g_evPopPopmenu, this, EV_HANDLER(&CUIPopmenu::Event_PopPopmenu));
      broadcast->Subscribe(&g_evReflashPopmenu, this, EV_HANDLER(&CUIPopmenu::Event_ReflashPopmenu));
      broadcast->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CUIPopmenu::Event_PopmenuAddItem));
    }
  }
  return true;
}

void CUIPopmenu::Exit() {
  FreeAllSubscriptions(this);
  _Unbind();
  Clear();
  m_vecRow.clear();
  m_mapRow.clear();
}

// The desktop's menu widget outlives this object: its handler lists must
// not keep calling into it.
void CUIPopmenu::_Unbind() {
  ui::EvUiPopupMenu* menu = Menu();
  if (!menu) return;
  menu->m_OnHide.Remove(ui::UiHandler(&CUIPopmenu::_OnMenuHide, this));
  menu->OnMenuSelect.Remove(ui::UiHandler(&CUIPopmenu::_OnMenuSelect, this));
  menu->MenuListEnter.Remove(ui::UiHandler(&CUIPopmenu::_OnMenuListEnter, this));
  menu->MenuListLeave.Remove(ui::UiHandler(&CUIPopmenu::_OnMenuListLeave, this));
}

void CUIPopmenu::Clear() {
  ++m_dwGeneration;
  for (SPopmenuItem& item : m_listItem) delete item.pListener;
  m_listItem.clear();
}

// ---- opening --------------------------------------------------------------------

void CUIPopmenu::Event_PopPopmenu(SPopmenuObject* object) {
  if (!object) return;
  _Open(*object);
}

void CUIPopmenu::_Open(const SPopmenuObject& object) {
  Clear();
  m_Object = object;
  ui::EvUiPopupMenu* menu = Menu();
  if (menu) {
    menu->Clear();
    ui::EvUiListBox* list = menu->GetList();
    ui::EvUiButton* header = list && list->GetColumnCount() > 0 ? list->GetColumnButton(0) : nullptr;
    if (header) {
      header->SetTextAlign(kCentred);
      std::string title = m_Object.strName;
      if (!m_Object.bOnline) title += LanFind("msg_popmenu_offline_flag");
      header->SetText(title.c_str());
    }
    BindOnce(menu->m_OnHide, ui::UiHandler(&CUIPopmenu::_OnMenuHide, this));
  }
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent1(m_Object.bOnline ? &g_evPopmenuAddItem : &g_evPopmenuAddOfflineItem,
                                         EvArg('p', &m_Object));
  if (m_listItem.empty() && menu) menu->Hide();
}

void CUIPopmenu::Event_ReflashPopmenu(SPopmenuObject* object) {
  if (!object) {
    if (m_Object.strName.empty()) return;
    m_bKeepPos = true;
    const SPopmenuObject open = m_Object;
    _Open(open);
    return;
  }
  if (object->strName != m_Object.strName) return;
  m_bKeepPos = true;
  const SPopmenuObject fresh = *object;
  _Open(fresh);
}

void CUIPopmenu::Event_PopmenuAddItem(SPopmenuObject* object) {
  if (!object || !object->bOnline) return;
  const int32_t privilege = UserPrivilege();
  for (const SPopmenuRow& row : m_vecRow) {
    if (TargetKind(row.strTarget) != object->nKind) continue;
    const bool needsId = row.strTitle.find(kObjId) != std::string::npos || row.strCmd.find(kObjId) != std::string::npos;
    if (needsId && object->dwObjId == 0) continue;
    if (privilege < row.nPriv) continue;
    std::string title = row.strTitle, command = row.strCmd;
    const std::string id = std::to_string(object->dwObjId);
    const std::string name = CleanName(object->strName);
    StrReplaceFirst(title, kObjId, id);
    StrReplaceFirst(title, kName, name);
    StrReplaceFirst(command, kObjId, id);
    StrReplaceFirst(command, kName, name);
    AddItem(this, &CUIPopmenu::OnPopmenuExtend, object, title, command, row.nOrder, row.dwBgColor, row.dwTextColor,
            "", "");
  }
}

// ---- entries --------------------------------------------------------------------

bool CUIPopmenu::FindItem(SPopmenuObject*, SPopmenuItem& item, const std::string& key) {
  auto it = m_mapRow.find(key);
  if (it == m_mapRow.end() || UserPrivilege() < it->second.nPriv) return false;
  item.strTitle = it->second.strTitle;
  item.dwBgColor = it->second.dwBgColor;
  item.dwTextColor = it->second.dwTextColor;
  item.nOrder = it->second.nOrder;
  return true;
}

void CUIPopmenu::_AddItem(CPopmenuListener* listener, SPopmenuObject* object, const std::string& title,
                          const std::string& command, int32_t order, uint32_t bgColor, uint32_t textColor,
                          const std::string& param1, const std::string& param2) {
  SPopmenuItem item;
  item.nOrder = order;
  item.pListener = listener;
  if (command == "builtin") {
    if (!FindItem(object, item, title)) {
      delete listener;
      return;
    }
  } else {
    item.strTitle = title;
    item.strCmd = command;
    item.dwBgColor = bgColor;
    item.dwTextColor = textColor;
  }
  if (!param1.empty()) StrReplaceFirst(item.strTitle, "$param1$", param1);
  if (!param2.empty()) StrReplaceFirst(item.strTitle, "$param2$", param2);
  if (item.dwTextColor == 0) item.dwTextColor = kWhite;
  auto at = m_listItem.begin();
  while (at != m_listItem.end() && at->nOrder <= item.nOrder) ++at;
  m_listItem.insert(at, item);

  ui::EvUiPopupMenu* menu = Menu();
  if (!menu) return;
  const ui::SUiRect before = menu->GetRect();
  menu->Clear();
  BindOnce(menu->OnMenuSelect, ui::UiHandler(&CUIPopmenu::_OnMenuSelect, this));
  BindOnce(menu->MenuListEnter, ui::UiHandler(&CUIPopmenu::_OnMenuListEnter, this));
  BindOnce(menu->MenuListLeave, ui::UiHandler(&CUIPopmenu::_OnMenuListLeave, this));
  int32_t index = 0;
  for (SPopmenuItem& entry : m_listItem) {
    entry.nIndex = index++;
    menu->AddItem(entry.strTitle, entry.dwTextColor, true);
  }
  menu->FitWidth();
  ui::EvUiGetDesktop().PopupAtCursor();
  if (m_bKeepPos) menu->SetRect(before, true, true, true);
}

void CUIPopmenu::OnPopmenuExtend(SPopmenuObject*, int32_t mode, const std::string& command) {
  if (mode == mode_select) SendChatMessage(command);
}

// ---- the widget -----------------------------------------------------------------

void CUIPopmenu::_Notify(ui::SUiEvent* event, int32_t mode) {
  if (!event) return;
  const int32_t index = static_cast<int32_t>(static_cast<intptr_t>(event->Arg1));
  for (SPopmenuItem& item : m_listItem) {
    if (item.nIndex != index) continue;
    // Copied first: the listener may open another menu and empty the list.
    const std::string command = item.strCmd;
    if (item.pListener) item.pListener->Call(&m_Object, mode, command);
    return;
  }
}

void CUIPopmenu::_OnMenuSelect(ui::EvUiWidget*, ui::SUiEvent* event) { _Notify(event, mode_select); }
void CUIPopmenu::_OnMenuListEnter(ui::EvUiWidget*, ui::SUiEvent* event) { _Notify(event, mode_enter); }
void CUIPopmenu::_OnMenuListLeave(ui::EvUiWidget*, ui::SUiEvent* event) { _Notify(event, mode_leave); }

void CUIPopmenu::_OnMenuHide(ui::EvUiWidget*, ui::SUiEvent*) {
  // A listener that opens another menu ends the round: the items it would
  // reach are gone.
  const uint32_t generation = m_dwGeneration;
  for (auto it = m_listItem.begin(); it != m_listItem.end();) {
    CPopmenuListener* listener = it->pListener;
    const std::string command = it->strCmd;
    ++it;
    if (listener) listener->Call(&m_Object, mode_hide, command);
    // The new menu keeps its object.
    if (generation != m_dwGeneration) return;
  }
  m_Object = SPopmenuObject();
  m_bKeepPos = false;
}
