#include "contacts/contact_info_clt.h"

#include <evplat/win32/user.h>

#include <algorithm>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "local_user.h"
#include "gs_school/gs_school_clt.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_friend/contact_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"

namespace {

const EvClassHandlerEntry kContactHandlers[] = {
    {&g_evContactRep, EV_HANDLER(&CContactInfoClt::OnContactRep)},
    {&g_evNotifyMonitor, EV_HANDLER(&CContactInfoClt::OnNotifyMonitor)},
    {nullptr, EvEventHandler()},
};

void LogError(const char* text) {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (root) root->Error("%s", text);
}

void SetChecked(ui::EvUiWidget* widget, bool on) {
  if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(widget)) check->SetChecked(on);
}

// A name as plain text: the control bytes a hostile name may carry are
// dropped before it reaches the clipboard.
std::string PlainText(const std::string& text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CContactInfoClt, CContactInfo, 0, kContactHandlers)

CContactInfoClt::CContactInfoClt() : m_Sender(this) { m_pRemoteSender = &m_Sender; }

CContactInfoClt::~CContactInfoClt() {
  m_pRemoteSender = nullptr;
  FreeAllSubscriptions(this);
  ReleaseWidgets();
  if (m_pOwnListUser && GetContactList(m_pOwnListUser) == m_pOwnList) SetContactList(m_pOwnListUser, nullptr);
  delete m_pOwnList;
}

void CContactInfoClt::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget** w : {&m_pWindow, &m_pPage, &m_pFriendsTab, &m_pBlockTab, &m_pEnemiesTab, &m_pMaster,
                             &m_pListWidget, &m_pAdd, &m_pDelete}) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
  m_pList = nullptr;
}

bool CContactInfoClt::Init(ev_base::EvIni*) {
  FreeAllSubscriptions(this);
  if (ev_base::EvEventBroadcast* events = g_pEvBase ? GetEventBroadcast() : nullptr) {
    events->Subscribe(&g_evToggleConnection, this, EV_HANDLER(&CContactInfoClt::OnToggleConnection));
    events->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CContactInfoClt::OnPopmenuAddItem));
    events->Subscribe(&g_evPopmenuAddOfflineItem, this, EV_HANDLER(&CContactInfoClt::OnPopmenuAddItem));
    events->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CContactInfoClt::OnCreLeaveWorld));
    events->Subscribe(&g_evCrePostEnterWorld, this, EV_HANDLER(&CContactInfoClt::OnCrePostEnterWorld));
  }
  ReleaseWidgets();
  if (UiFindWidget("layWorld.frmAllConnection", &m_pWindow) && m_pWindow) {
    m_pWindow->Hide();
    if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pWindow);
  }
  UiFindWidget("layWorld.frmAllConnection.frmFriends", &m_pPage);
  if (UiFindWidget("layWorld.frmAllConnection.frmFriends.ltFriends", &m_pListWidget) && m_pListWidget) {
    m_pList = dynamic_cast<ui::EvUiListBox*>(m_pListWidget);
    // A right press selects the row under it, so the menu is that contact's.
    if (m_pList) m_pList->m_RightSelect = true;
    m_pListWidget->m_OnMouseRDown.Add(ui::UiHandler(&CContactInfoClt::OnListRDown, this));
  }
  const struct {
    const char* path;
    ui::EvUiWidget** out;
  } tabs[] = {{"layWorld.frmAllConnection.frmFriends.btnBadMan", &m_pBlockTab},
              {"layWorld.frmAllConnection.frmFriends.btnBad", &m_pEnemiesTab},
              {"layWorld.frmAllConnection.frmFriends.btnFriends", &m_pFriendsTab}};
  for (const auto& t : tabs)
    if (UiFindWidget(t.path, t.out) && *t.out) (*t.out)->m_OnLClick.Add(ui::UiHandler(&CContactInfoClt::OnTab, this));
  if (UiFindWidget("layWorld.frmAllConnection.frmFriends.btnTeacher", &m_pMaster) && m_pMaster)
    m_pMaster->m_OnLClick.Add(ui::UiHandler(&CContactInfoClt::OnMaster, this));
  SetChecked(m_pFriendsTab, true);
  if (UiFindWidget("layWorld.frmAllConnection.btnAdd", &m_pAdd) && m_pAdd)
    m_pAdd->m_OnLClick.Add(ui::UiHandler(&CContactInfoClt::OnAdd, this));
  if (UiFindWidget("layWorld.frmAllConnection.btnDelete", &m_pDelete) && m_pDelete)
    m_pDelete->m_OnLClick.Add(ui::UiHandler(&CContactInfoClt::OnDelete, this));
  return true;
}

void CContactInfoClt::Exit() { ReleaseWidgets(); }

CContactList* CContactInfoClt::UserList() {
  CGameUser* user = GetUser();
  if (!user) return nullptr;
  if (CContactList* list = GetContactList(user)) return list;
  if (!m_pOwnList) m_pOwnList = new CContactList();
  m_pOwnListUser = user;
  SetContactList(user, m_pOwnList);
  return m_pOwnList;
}

ui::EvUiWidget* CContactInfoClt::GetTab(uint32_t kind) const {
  return kind == CONTACT_FRIEND ? m_pFriendsTab : kind == CONTACT_BLOCK ? m_pBlockTab : kind == CONTACT_ENEMY ? m_pEnemiesTab : nullptr;
}

bool CContactInfoClt::SendRequest(uint8_t op, uint32_t kind, const std::string& name) {
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  packet.SerializeValue(op);
  SContact c;
  c.kind = kind;
  c.name = name;
  if (!c.Write(packet, CONTACT_FIELD_ALL)) return false;
  return ProcessRemoteEvent1(0, &g_evContactReq, EvArg('m', static_cast<const void*>(&packet)));
}

void CContactInfoClt::Notice(const char* key, const std::string* name) {
  char text[2048];
  // A server name enters the text only as a bounded argument.
  if (name) FormatBufCharPtr(text, sizeof text, LanFind(key), name->c_str());
  else FormatBuf0(text, sizeof text, LanFind(key));
  ChatSystemMessage(text, CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
}

// ---- server messages ----

void CContactInfoClt::OnContactRep(ev_base::EvMemPacket* packet) {
  if (!packet) return;
  packet->BeginRead();
  uint8_t op = 0;
  int32_t result = 0;
  packet->SerializeValue(op);
  packet->SerializeValue(result);
  if (packet->IsError()) {
    LogError("CContactInfoClt::OnContactRep: the reply does not read\n");
    return;
  }
  if (op == OP_LIST) {
    CContactList read;
    if (!read.Read(*packet)) {
      LogError("CContactInfoClt::OnContactRep: the contact list does not read\n");
      return;
    }
    if (CContactList* list = UserList()) {
      // The owner's facts are the client's own; the entries are the server's.
      const uint64_t owner = list->m_ownerRoleId;
      const uint8_t faction = list->m_ownerFaction;
      *list = read;
      list->m_ownerRoleId = owner;
      list->m_ownerFaction = faction;
    }
    return;
  }
  SContact c;
  if (!c.Read(*packet)) {
    LogError("CContactInfoClt::OnContactRep: the contact does not read\n");
    return;
  }
  switch (result) {
    case CONTACT_OK: {
      CContactList* list = UserList();
      if (!list) return;
      if (op == OP_ADD) {
        list->Add(c, false);
      } else if (op == OP_DELETE) {
        if (list->Remove(c) != CONTACT_OK) return;
      } else if (op == OP_UPDATE) {
        if (list->Update(c) != 0) return;
      } else {
        return;
      }
      RefreshList(c.kind);
      break;
    }
    case CONTACT_ERR_NOT_EXIST: Notice("msg_friend_this_user_not_exist", &c.name); break;
    case CONTACT_ERR_LIST_FULL: Notice("msg_friend_friend_list_full", nullptr); break;
    case CONTACT_ERR_SELF: Notice("msg_friend_can_not_add_self", nullptr); break;
    case CONTACT_ERR_ALREADY: Notice("msg_friend_other_already_your_friend", &c.name); break;
    case CONTACT_ERR_FACTION: Notice("msg_friend_other_faction_err", &c.name); break;
    default: Notice("msg_order_err_unknown", nullptr); break;
  }
}

void CContactInfoClt::OnNotifyMonitor(const uint64_t* roleId, int32_t kind, ev_base::EvMemPacket* packet) {
  if (!roleId || !packet) return;
  packet->BeginRead();
  SContact c;
  if (!c.Read(*packet)) {
    LogError("CContactInfoClt::OnNotifyMonitor: the contact does not read\n");
    return;
  }
  CContactList* list = UserList();
  SContact old;
  if (!list || !list->FindByRoleId(*roleId, &old, 0xFFFFFFFFu)) return;
  c.roleId = *roleId;
  if (list->Update(c) != 0) return;
  RefreshList(old.kind);
  SContact now;
  list->FindByRoleId(*roleId, &now, 0xFFFFFFFFu);
  if (kind == 1 && now.online != old.online)
    Notice(now.online ? "msg_friend_enterworld" : "msg_friend_leaveworld", &now.name);
}

// ---- the window ----

void CContactInfoClt::SortForTab(std::vector<SContact>& contacts) {
  std::stable_sort(contacts.begin(), contacts.end(), [](const SContact& a, const SContact& b) {
    if (a.kind != b.kind) return false;
    if ((a.online != 0) != (b.online != 0)) return a.online != 0;
    if (a.kind == CONTACT_ENEMY) return a.time > b.time;
    return a.name < b.name;
  });
}

void CContactInfoClt::RefreshList(uint32_t kinds) {
  if (!m_pWindow || !m_pWindow->getVisible() || !(kinds & m_tabKind) || !m_pList) return;
  m_pList->RemoveAllRows(false);
  m_pList->RemoveAllColumns(false);
  std::vector<SContact> shown;
  if (CContactList* list = UserList()) list->List(kinds & m_tabKind, &shown);
  SortForTab(shown);
  const uint32_t align = 0;
  m_pList->InsertColumn(LanFind("msg_friend_user_name"), 150, kHeaderColour, -1, align, false);
  if (m_tabKind == CONTACT_FRIEND) {
    m_pWindow->SetTextString(LanFind("msg_friend_title"));
    m_pList->InsertColumn(LanFind("GUILD_LIST_PARTY"), 60, kHeaderColour, -1, align, false);
    m_pList->InsertColumn(LanFind("msg_rank3"), 30, kHeaderColour, -1, align, false);
    m_pList->InsertColumn(LanFind("msg_friend_temper"), 100, kHeaderColour, -1, align, false);
  } else if (m_tabKind == CONTACT_BLOCK) {
    m_pWindow->SetTextString(LanFind("msg_block_title"));
  } else {
    m_pWindow->SetTextString(LanFind("msg_enemy_title"));
    m_pList->InsertColumn(LanFind("msg_friend_killed_counts"), 70, kHeaderColour, -1, align, false);
    m_pList->InsertColumn(LanFind("msg_friend_kill_counts"), 90, kHeaderColour, -1, align, false);
  }
  CGameUser* user = GetUser();
  const bool numbered = (GetKeyState(VK_CONTROL) & 0x8000) && user && user->GetPrivRow() && user->GetPrivRow()->priv > 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const SContact& c = shown[i];
    const int32_t row = static_cast<int32_t>(i);
    const uint32_t colour = c.online ? kOnlineColour : kOfflineColour;
    m_pList->InsertRow(-1, false);
    const std::string name = numbered ? "(" + std::to_string(i) + ")" + c.name : c.name;
    m_pList->SetItemText(row, 0, name, colour);
    if (m_tabKind == CONTACT_FRIEND) {
      m_pList->SetItemText(row, 1, GetPartyName(c.party) ? GetPartyName(c.party) : "", colour);
      m_pList->SetItemText(row, 2, c.online ? std::to_string(c.number) : "??", colour);
      m_pList->SetItemText(row, 3, c.online ? c.text : "??", colour);
      // An online friend's line may be longer than its cell: the cell keeps
      // the role id and its hint shows the whole line.
      ui::SUiListCell* cell = c.online ? m_pList->GetItem(row, 3) : nullptr;
      if (cell && cell->pWidget) {
        cell->pWidget->SetParam1(static_cast<uint32_t>(c.roleId));
        cell->pWidget->SetParam2(static_cast<uint32_t>(c.roleId >> 32));
        cell->pWidget->ModifyFlag(ui::UIFLAG_HINT, 0);
        cell->pWidget->m_OnHint.Add(ui::UiHandler(&CContactInfoClt::OnTemperHint, this));
      }
    } else if (m_tabKind == CONTACT_ENEMY) {
      m_pList->SetItemText(row, 1, std::to_string(c.killedCount), colour);
      m_pList->SetItemText(row, 2, std::to_string(c.killCount), colour);
    }
  }
  m_pList->UpdateLayout();
}

void CContactInfoClt::OnToggleConnection(int32_t value) {
  if ((value != 1 && value != 4) || !m_pWindow) return;
  if (m_pWindow->getVisible()) {
    m_pWindow->Hide();
    return;
  }
  m_pWindow->ShowAndFocus();
  OnTab(m_pFriendsTab, nullptr);
}

void CContactInfoClt::OnTab(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!dynamic_cast<ui::EvUiCheckButton*>(sender)) return;
  for (ui::EvUiWidget* tab : {m_pFriendsTab, m_pBlockTab, m_pEnemiesTab}) SetChecked(tab, false);
  SetChecked(sender, true);
  m_tabKind = sender == m_pFriendsTab ? CONTACT_FRIEND : sender == m_pEnemiesTab ? CONTACT_ENEMY : CONTACT_BLOCK;
  RefreshList(m_tabKind);
}

void CContactInfoClt::OnTemperHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CContactList* list = UserList();
  if (!sender || !list) return;
  const uint64_t roleId = static_cast<uint64_t>(sender->getParam2()) << 32 | sender->getParam1();
  SContact contact;
  if (list->FindByRoleId(roleId, &contact, CONTACT_FRIEND)) sender->SetHintTextString(contact.text);
}

// The school client's master-and-apprentice window: hidden when shown,
// else refreshed and shown.
void CContactInfoClt::OnMaster(ui::EvUiWidget*, ui::SUiEvent*) {
  CGSSchoolClt* school = FindGsSchoolClt();
  if (!school) return;
  if (school->GetUI().IsVisible())
    school->GetUI().Hide();
  else
    school->GetUI().RefreshAndShow(*school);
}

void CContactInfoClt::OnAdd(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiInputBox* box = g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return;
  if (auto* edit = dynamic_cast<ui::EvUiEditBox*>(box->GetEdit())) edit->m_MaxChar = NAME_MAX_CHARS;
  box->m_okHandlers.Add(ui::UiHandler(&CContactInfoClt::OnAddOk, this));
  const char* title = m_tabKind == CONTACT_FRIEND  ? "msg_friend_input_user_name"
                      : m_tabKind == CONTACT_ENEMY ? "msg_enemy_input_user_name"
                                                   : "msg_block_input_user_name";
  const char* hint = m_tabKind == CONTACT_FRIEND  ? "msg_friend_add_friend_hint"
                     : m_tabKind == CONTACT_ENEMY ? "msg_enemy_add_enemy_hint"
                                                  : "msg_block_add_block_hint";
  if (box->GetForm()) box->GetForm()->SetTextString(LanFind(title));
  box->Show(LanFind(hint), "", "", true, true);
}

void CContactInfoClt::OnAddOk(ui::EvUiWidget*, ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiInputBox*>(event->Arg1) : nullptr;
  ui::EvUiWidget* edit = box ? box->GetEdit() : nullptr;
  if (!edit) return;
  SendRequest(OP_ADD, m_tabKind, edit->getText());
}

void CContactInfoClt::OnDelete(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pList || m_pList->GetSelection().empty()) return;
  SendRequest(OP_DELETE, m_tabKind, m_pList->GetItemText(m_pList->GetSelection().front(), 0));
}

void CContactInfoClt::OnListRDown(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pList || m_pList->GetSelection().empty()) return;
  CContactList* list = UserList();
  SContact found;
  const std::string name = m_pList->GetItemText(m_pList->GetSelection().front(), 0);
  if (!list || !list->FindByName(name, &found, 0xFFFFFFFFu)) return;
  SPopmenuObject object;
  object.dwObjId = 0;
  object.strName = name;
  object.nKind = SPopmenuObject::KIND_PLAYER;
  object.bOnline = found.online != 0;
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', static_cast<const void*>(&object)));
}

// ---- the player pop-up menu ----

std::vector<std::string> CContactInfoClt::MenuItemsFor(uint32_t kind, bool self) {
  std::vector<std::string> items{"CopyName"};
  if (self || kind == CONTACT_FRIEND) return items;
  if (!(kind & (CONTACT_BLOCK | CONTACT_ENEMY))) items.push_back("AddFriend");
  if (!(kind & CONTACT_BLOCK)) items.push_back("AddBlock");
  if (!(kind & CONTACT_ENEMY)) items.push_back("AddEnemy");
  return items;
}

void CContactInfoClt::OnPopmenuAddItem(void* pointer) {
  SPopmenuObject* object = static_cast<SPopmenuObject*>(pointer);
  UiLayerWorld* world = GetUiLayerWorld();
  if (!object || object->nKind != SPopmenuObject::KIND_PLAYER || !world) return;
  CGameUser* user = GetUser();
  const bool self = user && object->strName == user->GetData().m_name;
  CContactList* list = UserList();
  const uint32_t kind = list && !self ? list->GetKindByName(object->strName) : 0;
  CUIPopmenu& menu = world->GetPopmenu();
  for (const std::string& item : MenuItemsFor(kind, self)) {
    auto handler = item == "CopyName"    ? &CContactInfoClt::OnPopmenuCopyName
                   : item == "AddFriend" ? &CContactInfoClt::OnPopAddFriend
                   : item == "AddBlock"  ? &CContactInfoClt::OnPopAddBlock
                                         : &CContactInfoClt::OnPopAddEnemy;
    menu.AddItem(this, handler, object, item, "builtin", 100, 0, 0, "", "");
  }
}

void CContactInfoClt::OnPopmenuCopyName(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (mode != CUIPopmenu::mode_select || !object || object->nKind != SPopmenuObject::KIND_PLAYER) return;
  ui::EvUiClipboardImpl_Windows clipboard;
  clipboard.SetText(PlainText(object->strName).c_str());
}

void CContactInfoClt::OnPopAddFriend(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (mode == CUIPopmenu::mode_select && object && object->nKind == SPopmenuObject::KIND_PLAYER)
    SendRequest(OP_ADD, CONTACT_FRIEND, object->strName);
}

void CContactInfoClt::OnPopAddBlock(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (mode == CUIPopmenu::mode_select && object && object->nKind == SPopmenuObject::KIND_PLAYER)
    SendRequest(OP_ADD, CONTACT_BLOCK, object->strName);
}

void CContactInfoClt::OnPopAddEnemy(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (mode == CUIPopmenu::mode_select && object && object->nKind == SPopmenuObject::KIND_PLAYER)
    SendRequest(OP_ADD, CONTACT_ENEMY, object->strName);
}

void CContactInfoClt::OnCreLeaveWorld(void* creature) {
  OnCreatureLeave(static_cast<CGameCreature*>(creature));
  // The user's list goes with the user: the slot must not point at it after.
  if (creature && creature == m_pOwnListUser) {
    if (GetContactList(m_pOwnListUser) == m_pOwnList) SetContactList(m_pOwnListUser, nullptr);
    m_pOwnListUser = nullptr;
    if (m_pOwnList) m_pOwnList->Clear();
  }
}

void CContactInfoClt::OnCrePostEnterWorld(void* creature) { OnCreatureEnter(static_cast<CGameCreature*>(creature)); }

CContactInfoClt* FindContactInfoClt() {
  return FindGameSystemAs<CContactInfoClt>("friend");
}
