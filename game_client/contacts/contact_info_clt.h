// The client's contacts system ("friend" in [game system]): it keeps the
// player's contact list up to date from the server's replies and status
// notices, shows it in the contact window "layWorld.frmAllConnection" with
// one tab per kind (friends, blocked, enemies), adds and deletes contacts
// by name, offers "CopyName", "AddFriend", "AddBlock" and "AddEnemy" in the
// player pop-up menu, and says in chat when a friend comes or goes.
//
// Failure rule: a reply that does not read leaves the list as it was with
// one error line; refusals become chat notices; server names enter message
// texts only as bounded format arguments. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net_notify.h"
#include "shared/gs_friend/gs_friend.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvMemPacket;
}
namespace ui {
class EvUiWidget;
class EvUiListBox;
}  // namespace ui
struct SPopmenuObject;

class CContactInfoClt : public CContactInfo, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CContactInfoClt)

 public:
  enum { OP_ADD = 0, OP_DELETE = 1, OP_UPDATE = 3, OP_LIST = 4, NAME_MAX_CHARS = 16 };
  static constexpr uint32_t kOnlineColour = 0xFFFFFFFF;
  static constexpr uint32_t kOfflineColour = 0xFF8F8F8F;
  static constexpr uint32_t kHeaderColour = 0xFFFFFF00;

  CContactInfoClt();
  ~CContactInfoClt() override;

  using CContactInfo::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;

  void OnCreatureEnter(CGameCreature* creature) override { (void)creature; }
  void OnCreatureLeave(CGameCreature* creature) override { (void)creature; }
  void OnContactRep(ev_base::EvMemPacket* packet) override;
  void OnNotifyMonitor(const uint64_t* roleId, int32_t kind, ev_base::EvMemPacket* packet);

  // The list of the local player: kept in the user's data slot, made on
  // first use.
  CContactList* UserList();
  // Rebuilds the window's list for the kind mask (only while it shows a
  // tab of that kind).
  void RefreshList(uint32_t kinds);
  // The contacts of one kind in the window's order: online before offline,
  // enemies by time (latest first), others by name.
  static void SortForTab(std::vector<SContact>& contacts);
  // The menu entries for a target of this kind (0 when unknown), the
  // player's own name aside.
  static std::vector<std::string> MenuItemsFor(uint32_t kind, bool self);
  bool SendRequest(uint8_t op, uint32_t kind, const std::string& name);
  uint32_t GetTabKind() const { return m_tabKind; }

  // Local events.
  void OnToggleConnection(int32_t value);
  void OnPopmenuAddItem(void* object);
  void OnCreLeaveWorld(void* creature);
  void OnCrePostEnterWorld(void* creature);

  // Pop-up menu actions.
  void OnPopmenuCopyName(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopAddFriend(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopAddBlock(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopAddEnemy(SPopmenuObject* object, int32_t mode, const std::string& command);

  // Widgets.
  void OnTab(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMaster(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTemperHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAdd(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAddOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDelete(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnListRDown(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiWidget* GetWindow() const { return m_pWindow; }
  ui::EvUiListBox* GetList() const { return m_pList; }
  ui::EvUiWidget* GetTab(uint32_t kind) const;

  CNetSysEventClient m_Sender;

 private:
  void Notice(const char* key, const std::string* name);
  void ReleaseWidgets();

  ui::EvUiWidget* m_pWindow = nullptr;
  ui::EvUiWidget* m_pPage = nullptr;
  ui::EvUiWidget* m_pFriendsTab = nullptr;
  ui::EvUiWidget* m_pBlockTab = nullptr;
  ui::EvUiWidget* m_pEnemiesTab = nullptr;
  ui::EvUiWidget* m_pMaster = nullptr;
  ui::EvUiWidget* m_pListWidget = nullptr;
  ui::EvUiListBox* m_pList = nullptr;
  ui::EvUiWidget* m_pAdd = nullptr;
  ui::EvUiWidget* m_pDelete = nullptr;
  uint32_t m_tabKind = CONTACT_FRIEND;
  CContactList* m_pOwnList = nullptr;  // the list made for the user, owned
  CGameCreature* m_pOwnListUser = nullptr;
};

// The "friend" system as the client's; null when the client has none.
CContactInfoClt* FindContactInfoClt();
