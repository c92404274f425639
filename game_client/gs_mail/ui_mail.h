// The mail window: the controller CUiMail with its two tabs (received and
// send), the paged received list CMailRecvForm (six mails a page), the
// reading form CMailDetailForm and the compose form CMailSendForm. The mail
// client system makes it in its Init, shows it when the server opens a
// mailbox, refreshes it after every list change and destroys it in Exit.
// Every request goes out through the mail system.
//
// Failure rule: a widget path the layout lacks fails Init (UiFindWidget logs
// it); the forms never read a mail outside the user's list. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_mail/gs_mail.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"
#include "ui/ui_money.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
class EvUiRichText;
}  // namespace ui
class CGameUser;
class CItemInstance;
class CUiMail;

// The widgets a panel bound, released together when it lets go.
class CMailWidgets {
 public:
  ~CMailWidgets() { ReleaseAll(); }
  // Binds the path into *out and remembers it; false when the layout lacks it.
  bool Bind(const char* path, ui::EvUiWidget** out);
  void ReleaseAll();

 private:
  std::vector<ui::EvUiWidget**> m_bound;
};

// The mail system a window sends through: the one that made it, else the
// manager's "mail".
CGameSystemMail* MailSystemOf(const CUiMail* window);
// A system notice in the chat window: through the chat system when the
// client has one, else through the chat stand-in's record.
void MailNotice(const std::string& text);

// The user's mail list, null without a user or a list.
CMailList* GetUserMailList(const CUiMail* window);
// A player's text (sender not 0) through the chat's banned-word display
// parser; a system mail's text as it is.
std::string MailDisplayText(const SMailInfo& mail, const std::string& text);
// The money text: gold, silver and bronze with their words, leaving out the
// leading zero parts; empty for 0.
std::string MailMoneyText(uint32_t amount);
// The hint of a mail row: the item's hint when an item is attached; else the
// title line (and the money line with money); nothing without a user.
void BuildMailHint(const SMailInfo& mail, ui::EvUiRichText& out, CGameUser* user);

struct SMailRow {
  ui::EvUiWidget* icon = nullptr;
  ui::EvUiWidget* sender = nullptr;
  ui::EvUiWidget* title = nullptr;
  ui::EvUiWidget* time = nullptr;
  bool hasMail = false;
  SMailInfo mail;  // a copy; its item pointer is not owned
};

class CMailRecvForm : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CMailRecvForm)

 public:
  enum { ROWS = 6, DAY_SECONDS = 86400 };
  static constexpr uint32_t kReadColour = 0xff99aabb;
  static constexpr uint32_t kUnreadColour = 0xffffffff;

  CMailRecvForm();
  ~CMailRecvForm() override;

  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void Fill();
  void FillMailRow(int row, const SMailInfo* mail);
  int RowsOnPage() const;
  void SelectRow(int row);
  int RowOfIndex(int index) const;
  int GetSelectedIndex() const { return m_nSelected; }
  int GetPage() const { return m_nPage; }
  void SetOwner(CUiMail* owner) { m_pOwner = owner; }
  // The time label's text for a mail ending at limittime, seen at now.
  static std::string TimeText(uint32_t limittime, uint32_t now);

  void OnRowClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRowHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnNextPage(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPrevPage(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHide(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetNextButton() const { return m_pNext; }
  ui::EvUiWidget* GetPrevButton() const { return m_pPrev; }
  ui::EvUiWidget* GetPageLabel() const { return m_pPageLabel; }
  const SMailRow& GetRow(int row) const { return m_rows[row]; }

 private:
  int RowOfSender(const ui::EvUiWidget* sender) const;

  CMailWidgets m_widgets;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pNext = nullptr;
  ui::EvUiWidget* m_pPrev = nullptr;
  ui::EvUiWidget* m_pPageLabel = nullptr;
  SMailRow m_rows[ROWS];
  int m_nPage = 0;
  int m_nSelected = -1;
  CUiMail* m_pOwner = nullptr;
};

class CMailDetailForm : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CMailDetailForm)

 public:
  CMailDetailForm();
  ~CMailDetailForm() override;

  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void Fill(const SMailInfo& mail);
  void DoDelete(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void SetOwner(CUiMail* owner) { m_pOwner = owner; }
  const SMailInfo& GetMail() const { return m_mail; }
  bool IsBusy() const { return m_bBusy; }

  void OnTakeItem(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTakeMoney(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMoneyHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDelete(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDeleteCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHide(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetItemButton() const { return m_pItem; }
  ui::EvUiWidget* GetMoneyButton() const { return m_pMoney; }
  ui::EvUiWidget* GetDeleteButton() const { return m_pDelete; }
  ui::EvUiWidget* GetTitleLabel() const { return m_pTitle; }
  ui::EvUiWidget* GetContentBox() const { return m_pContent; }

 private:
  bool ItemDone() const;
  bool MoneyDone() const;

  CMailWidgets m_widgets;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pSender = nullptr;
  ui::EvUiWidget* m_pTitle = nullptr;
  ui::EvUiWidget* m_pContent = nullptr;
  ui::EvUiWidget* m_pAttachLabel = nullptr;
  ui::EvUiWidget* m_pItem = nullptr;
  ui::EvUiWidget* m_pMoney = nullptr;
  ui::EvUiWidget* m_pDelete = nullptr;
  ui::EvUiWidget* m_pClose = nullptr;
  SMailInfo m_mail;  // a copy; its item pointer is not owned
  bool m_bBusy = false;
  CUiMail* m_pOwner = nullptr;
};

class CMailSendForm : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CMailSendForm)

 public:
  enum { POSTAGE = 10 };
  static constexpr uint32_t kMoneyLimit = 2000000000u;

  CMailSendForm();
  ~CMailSendForm() override;

  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void Reset();
  void SetAttachment(CItemInstance* item);
  // The attached item as the bags hold it now; null when none is attached
  // or it has left the bags.
  CItemInstance* GetAttachment() const;
  void SetOwner(CUiMail* owner) { m_pOwner = owner; }
  void SetViewValue(uint32_t value) { m_dwViewValue = value; }
  uint32_t GetViewValue() const { return m_dwViewValue; }
  // The key of the first check the typed mail fails, or null when it passes.
  const char* CheckMail() const;

  void OnSend(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void SendWithAttachment(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSendCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemDrop(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event) { (void)sender, (void)event; }

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetReceiverBox() const { return m_pReceiver; }
  ui::EvUiWidget* GetTitleBox() const { return m_pTitle; }
  ui::EvUiWidget* GetContentBox() const { return m_pContent; }
  ui::EvUiWidget* GetSendButton() const { return m_pSend; }
  ui::EvUiWidget* GetSlot() const { return m_pSlot; }
  ui::EvUiWidget* GetMoneyFrame() const { return m_pMoneyFrame; }
  EvUiMoney& GetMoney() { return m_money; }

 private:
  bool SendMail(bool withAttachment);
  void UnlockAttached();
  // GetAttachment, an attachment that has left the bags let go of: the
  // slot shows empty again.
  CItemInstance* AttachedItem();
  void ShowSlot(const CItemInstance* item);

  CMailWidgets m_widgets;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pReceiver = nullptr;
  ui::EvUiWidget* m_pTitle = nullptr;
  ui::EvUiWidget* m_pContent = nullptr;
  ui::EvUiWidget* m_pMoneyFrame = nullptr;
  ui::EvUiWidget* m_pSend = nullptr;
  ui::EvUiWidget* m_pCancel = nullptr;
  ui::EvUiWidget* m_pSlot = nullptr;
  EvUiMoney m_money;
  // The attachment is held by its serial and looked up at each use: the
  // server's update of the item puts a new object in its slot, and a
  // removal or a refresh of the bags frees it.
  bool m_bAttached = false;
  uint32_t m_ItemSerial = 0;  // its slot is locked while attached
  CUiMail* m_pOwner = nullptr;
  uint32_t m_dwViewValue = 0;
};

class CUiMail : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiMail)

 public:
  CUiMail();
  ~CUiMail() override;

  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void SetViewValue(uint32_t value);
  uint32_t GetViewValue() const { return m_dwViewValue; }
  void SetSystem(CGameSystemMail* system) { m_pSystem = system; }
  CGameSystemMail* GetSystem() const { return m_pSystem; }

  void OnRecvTab(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSendTab(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMailFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);

  CMailRecvForm* GetRecvForm() const { return m_pRecv; }
  CMailSendForm* GetSendForm() const { return m_pSend; }
  CMailDetailForm* GetDetailForm() const { return m_pDetail; }
  ui::EvUiWidget* GetMailButton() const { return m_pMailButton; }
  ui::EvUiWidget* GetForm() const { return m_pForm; }

 private:
  void OnTab(ui::EvUiWidget* sender, bool recv);

  CMailWidgets m_widgets;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pRecvTab = nullptr;
  ui::EvUiWidget* m_pSendTab = nullptr;
  ui::EvUiWidget* m_pMailButton = nullptr;
  CMailRecvForm* m_pRecv = nullptr;
  CMailSendForm* m_pSend = nullptr;
  CMailDetailForm* m_pDetail = nullptr;
  CGameSystemMail* m_pSystem = nullptr;
  uint32_t m_dwViewValue = 0;
};
