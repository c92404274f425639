#include "gs_mail/ui_mail.h"

#include <cstdlib>

#include "game_client.h"
#include "gs_chat/gs_chat_clt.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "gs_mail/gs_mail_clt.h"
#include "shared/gs_chat/chat_parse.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_mail/mail_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_hint_line.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"

EV_OBJECT_IMPLEMENT(CUiMail, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CMailRecvForm, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CMailDetailForm, IUiGameWidget, 0, nullptr)

namespace {

void SetChecked(ui::EvUiWidget* widget, bool on) {
  if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(widget)) check->SetChecked(on);
}

bool IsChecked(const ui::EvUiWidget* widget) {
  const auto* check = dynamic_cast<const ui::EvUiCheckButton*>(widget);
  return check && check->GetChecked();
}

void SetVisible(ui::EvUiWidget* widget, bool on) {
  if (!widget) return;
  if (on) widget->Show();
  else widget->Hide();
}

void SetEnabled(ui::EvUiWidget* widget, bool on) {
  if (!widget) return;
  if (on) widget->Enable();
  else widget->Disable();
}

void SendToMail(const CUiMail* window, const EvEvent* ev, int count, const EvArg* args) {
  if (CGameSystemMail* mail = MailSystemOf(window)) mail->ProcessRemoteEventArgs(0, ev, count, args);
}

// The corner count of a countable item's icon, empty otherwise.
std::string CountText(const CItemInstance* item) {
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  return c && c->m_bCountable ? std::to_string(static_cast<unsigned>(item->m_Count)) : std::string();
}

}  // namespace

// ---- helpers ----

bool CMailWidgets::Bind(const char* path, ui::EvUiWidget** out) {
  *out = nullptr;
  if (!UiFindWidget(path, out) || !*out) return false;
  m_bound.push_back(out);
  return true;
}

void CMailWidgets::ReleaseAll() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget** w : m_bound) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
  m_bound.clear();
}

void MailNotice(const std::string& text) {
  ChatSystemMessage(text, CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
}

CGameSystemMail* MailSystemOf(const CUiMail* window) {
  return window && window->GetSystem() ? window->GetSystem() : GetGsMail();
}

CMailList* GetUserMailList(const CUiMail* window) {
  CGameSystemMail* mail = MailSystemOf(window);
  return mail ? mail->GetMailList(GetUser()) : nullptr;
}

std::string MailDisplayText(const SMailInfo& mail, const std::string& text) {
  if (mail.senderid == 0) return text;
  CGameSystemChatClt* chat = GetGameSystemChatClt();
  if (!chat) return text;
  std::string out;
  CParse::Render(chat->GetUserParse(), text, out);
  return out;
}

std::string MailMoneyText(uint32_t amount) {
  const std::string gold = std::to_string(amount / 10000), silver = std::to_string(amount % 10000 / 100),
                    bronze = std::to_string(amount % 100);
  const std::string g = LanFind("msg_mail_const_gold"), s = LanFind("msg_mail_const_silver"),
                    b = LanFind("msg_mail_const_bronze");
  if (gold != "0") return gold + g + silver + s + bronze + b;
  if (silver != "0") return silver + s + bronze + b;
  if (bronze != "0") return bronze + b;
  return std::string();
}

void BuildMailHint(const SMailInfo& mail, ui::EvUiRichText& out, CGameUser* user) {
  if (!user) return;
  if (mail.haveaccessory && mail.accessory.item) {
    if (CGsItemClt* items = GetGsItemClt())
      items->ShowItemHint(out, user, mail.accessory.item, nullptr, nullptr, false, false);
    return;
  }
  if (mail.haveaccessory && mail.accessory.money == 0) return;
  const int32_t size = atoi(LanFind("font_s_17"));
  HintAddLine(out, {HintText(mail.title, 0xff77aa00, size, LanFind("font_title"))});
  if (mail.haveaccessory)
    HintAddLine(out, {HintText(LanFind("msg_mail_const_a_money")),
                      HintText(MailMoneyText(mail.accessory.money), 0xffffff00)});
}

// ---- the controller ----

CUiMail::CUiMail() = default;

CUiMail::~CUiMail() {
  delete m_pRecv;
  delete m_pSend;
  delete m_pDetail;
  m_widgets.ReleaseAll();
}

bool CUiMail::Init() {
  if (!m_widgets.Bind("layWorld.frmMail", &m_pForm) || !m_widgets.Bind("layWorld.frmMail.btnRecv", &m_pRecvTab) ||
      !m_widgets.Bind("layWorld.frmMail.btnSend", &m_pSendTab))
    return false;
  m_pForm->Hide();
  if (!m_widgets.Bind("layWorld.frmMiniMap.btmail", &m_pMailButton)) return false;
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pForm);
  m_pForm->m_OnHide.Add(ui::UiHandler(&CUiMail::OnMailFormHide, this));
  m_pRecvTab->m_OnLClick.Add(ui::UiHandler(&CUiMail::OnRecvTab, this));
  m_pSendTab->m_OnLClick.Add(ui::UiHandler(&CUiMail::OnSendTab, this));
  m_pRecv = new CMailRecvForm();
  if (!m_pRecv->Init()) return false;
  m_pRecv->SetOwner(this);
  m_pSend = new CMailSendForm();
  if (!m_pSend->Init()) return false;
  m_pSend->SetOwner(this);
  m_pDetail = new CMailDetailForm();
  if (!m_pDetail->Init()) return false;
  m_pDetail->SetOwner(this);
  Hide();
  return true;
}

void CUiMail::Show() {
  SetChecked(m_pRecvTab, true);
  SetChecked(m_pSendTab, false);
  if (m_pRecv) m_pRecv->Show();
  if (m_pSend) m_pSend->Hide();
  if (m_pForm) m_pForm->ShowAndFocus();
  Refresh();
}

void CUiMail::Hide() {
  if (m_pForm) m_pForm->Hide();
  if (m_pDetail) m_pDetail->Hide();
}

bool CUiMail::IsVisible() const { return (m_pRecv && m_pRecv->IsVisible()) || (m_pSend && m_pSend->IsVisible()); }

void CUiMail::Refresh() {
  if (!IsVisible()) return;
  if (m_pRecv && m_pRecv->IsVisible()) m_pRecv->Refresh();
  else if (m_pSend && m_pSend->IsVisible()) m_pSend->Refresh();
}

void CUiMail::SetViewValue(uint32_t value) {
  m_dwViewValue = value;
  if (m_pSend) m_pSend->SetViewValue(value);
}

void CUiMail::OnTab(ui::EvUiWidget* sender, bool recv) {
  if (!IsChecked(sender)) {
    // The active tab was clicked: it stays the active one.
    SetChecked(sender, true);
    return;
  }
  SetChecked(recv ? m_pSendTab : m_pRecvTab, false);
  IUiGameWidget* show = recv ? static_cast<IUiGameWidget*>(m_pRecv) : m_pSend;
  IUiGameWidget* hide = recv ? static_cast<IUiGameWidget*>(m_pSend) : m_pRecv;
  if (show) show->Show();
  if (hide) hide->Hide();
}

void CUiMail::OnRecvTab(ui::EvUiWidget* sender, ui::SUiEvent*) { OnTab(sender, true); }

void CUiMail::OnSendTab(ui::EvUiWidget* sender, ui::SUiEvent*) { OnTab(sender, false); }

void CUiMail::OnMailFormHide(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pDetail) m_pDetail->Hide();
  if (m_pSend) m_pSend->Reset();
}

// ---- the received list ----

CMailRecvForm::CMailRecvForm() = default;

CMailRecvForm::~CMailRecvForm() { m_widgets.ReleaseAll(); }

bool CMailRecvForm::Init() {
  const std::string base = "layWorld.frmMail.fmAcceptMail";
  if (!m_widgets.Bind(base.c_str(), &m_pForm) || !m_widgets.Bind((base + ".btMailRight").c_str(), &m_pNext) ||
      !m_widgets.Bind((base + ".btMailLeft").c_str(), &m_pPrev) ||
      !m_widgets.Bind((base + ".lbPage").c_str(), &m_pPageLabel))
    return false;
  for (int k = 0; k < ROWS; ++k) {
    const std::string row = base + ".lbMailTeam" + (k == 0 ? std::string() : std::to_string(k + 1));
    SMailRow& r = m_rows[k];
    if (!m_widgets.Bind((row + ".btMailName").c_str(), &r.icon) ||
        !m_widgets.Bind((row + ".lbMailPlayer").c_str(), &r.sender) ||
        !m_widgets.Bind((row + ".lbMailInfo").c_str(), &r.title) ||
        !m_widgets.Bind((row + ".lbMailTime").c_str(), &r.time))
      return false;
    r.icon->ModifyFlag(ui::UIFLAG_HINT, 0);
    r.icon->m_OnLClick.Add(ui::UiHandler(&CMailRecvForm::OnRowClick, this));
    r.icon->m_OnHint.Add(ui::UiHandler(&CMailRecvForm::OnRowHint, this));
  }
  m_pForm->m_OnHide.Add(ui::UiHandler(&CMailRecvForm::OnHide, this));
  m_pNext->m_OnLClick.Add(ui::UiHandler(&CMailRecvForm::OnNextPage, this));
  m_pPrev->m_OnLClick.Add(ui::UiHandler(&CMailRecvForm::OnPrevPage, this));
  m_pNext->Disable();
  m_pPrev->Disable();
  m_nPage = 0;
  m_nSelected = -1;
  m_pOwner = nullptr;
  return true;
}

void CMailRecvForm::Show() {
  Fill();
  if (m_pForm) m_pForm->Show();
}

void CMailRecvForm::Refresh() {
  if (IsVisible()) Show();
}

void CMailRecvForm::Hide() {
  if (IsVisible()) m_pForm->Hide();
}

bool CMailRecvForm::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

int CMailRecvForm::RowsOnPage() const {
  const CMailList* list = GetUserMailList(m_pOwner);
  const int n = list ? list->Count() - m_nPage * ROWS : 0;
  return n < 0 ? 0 : n > ROWS ? ROWS : n;
}

void CMailRecvForm::Fill() {
  CMailList* list = GetUserMailList(m_pOwner);
  if (!list) return;
  const int n = list->Count();
  SetEnabled(m_pNext, m_nPage * ROWS + ROWS < n);
  SetEnabled(m_pPrev, m_nPage >= 1);
  for (int k = 0; k < ROWS; ++k) FillMailRow(k, nullptr);
  const int rows = RowsOnPage();
  for (int k = 0; k < rows; ++k) FillMailRow(k, list->At(m_nPage * ROWS + k));
  if (m_nSelected >= n) m_nSelected = -1;
  if (m_nSelected != -1 && n > 0) {
    const SMailInfo* selected = list->At(m_nSelected);
    const int row = m_nSelected - m_nPage * ROWS;
    SelectRow(m_nSelected >= m_nPage * ROWS ? row : -1);
    CMailDetailForm* detail = m_pOwner ? m_pOwner->GetDetailForm() : nullptr;
    if (selected && detail && detail->IsVisible() && detail->GetMail().id == selected->id) {
      detail->Fill(*selected);
      detail->Show();
    }
  }
  const int pages = (n + ROWS - 1) / ROWS;
  if (m_pPageLabel) {
    if (pages >= 1) {
      m_pPageLabel->SetTextString(std::to_string(m_nPage + 1) + "/" + std::to_string(pages));
      m_pPageLabel->Show();
    } else {
      m_pPageLabel->Hide();
    }
  }
}

std::string CMailRecvForm::TimeText(uint32_t limittime, uint32_t now) {
  const uint32_t days = limittime >= now ? (limittime - now) / DAY_SECONDS : 0;
  if (days == 0) return LanFind("msg_mail_lessthan_oneday");
  char text[128];
  FormatBufInt(text, sizeof text, LanFind("msg_mail_remain_days"), static_cast<int32_t>(days));
  return text;
}

void CMailRecvForm::FillMailRow(int row, const SMailInfo* mail) {
  if (row < 0 || row >= ROWS) return;
  SMailRow& r = m_rows[row];
  if (!r.icon) return;
  if (!mail) {
    r.hasMail = false;
    r.mail = SMailInfo();
    r.icon->ModifyFlag(0, ui::UIFLAG_HINT);
    r.icon->SetUltraText1("");
    for (ui::EvUiWidget* label : {r.sender, r.title, r.time})
      if (label) label->SetTextString("");
    r.icon->SetForegroundImageObject(nullptr);
    return;
  }
  r.hasMail = true;
  r.mail = *mail;
  CItemInstance* item = mail->haveaccessory ? mail->accessory.item : nullptr;
  if (item) {
    r.icon->SetForegroundImage(item->GetIconName().c_str());
    r.icon->SetUltraText1(CountText(item));
  } else {
    r.icon->SetForegroundImage("mail.tga");
    r.icon->SetUltraText1("");
  }
  r.icon->ModifyFlag(ui::UIFLAG_HINT, 0);
  const uint32_t colour = mail->isread ? kReadColour : kUnreadColour;
  const uint32_t now = ::GetServerTime();
  const std::string texts[3] = {mail->sendername, MailDisplayText(*mail, mail->title), TimeText(mail->limittime, now)};
  ui::EvUiWidget* labels[3] = {r.sender, r.title, r.time};
  for (int i = 0; i < 3; ++i) {
    if (!labels[i]) continue;
    labels[i]->SetTextString(texts[i]);
    labels[i]->SetTextColorValue(colour);
  }
}

void CMailRecvForm::SelectRow(int row) {
  if (row < 0 || row >= ROWS) {
    m_nSelected = -1;
    for (SMailRow& r : m_rows) SetChecked(r.icon, false);
    CMailDetailForm* detail = m_pOwner ? m_pOwner->GetDetailForm() : nullptr;
    if (detail && detail->IsVisible()) detail->Hide();
    return;
  }
  for (int k = 0; k < ROWS; ++k) SetChecked(m_rows[k].icon, k == row);
  m_nSelected = row + m_nPage * ROWS;
}

int CMailRecvForm::RowOfIndex(int index) const {
  const int row = index - m_nPage * ROWS;
  return row >= 0 && row < ROWS && GetUserMailList(m_pOwner) ? row : -1;
}

int CMailRecvForm::RowOfSender(const ui::EvUiWidget* sender) const {
  for (int k = 0; k < ROWS; ++k)
    if (m_rows[k].icon == sender) return k;
  return -1;
}

void CMailRecvForm::OnRowClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CMailList* list = GetUserMailList(m_pOwner);
  const int k = RowOfSender(sender);
  if (!list || k < 0) return;
  const int index = k + m_nPage * ROWS;
  const SMailInfo* mail = list->At(index);
  if (!mail) {
    SetChecked(sender, false);
    return;
  }
  SelectRow(-1);
  SelectRow(k);
  if (CMailDetailForm* detail = m_pOwner ? m_pOwner->GetDetailForm() : nullptr) {
    detail->Fill(*mail);
    detail->Show();
  }
  if (mail->isread == 0) {
    const uint64_t id = static_cast<uint64_t>(mail->id);
    const EvArg arg('I', static_cast<const void*>(&id));
    SendToMail(m_pOwner, &g_evUserReadMail, 1, &arg);
  }
}

void CMailRecvForm::OnRowHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int k = RowOfSender(sender);
  if (k < 0 || !m_rows[k].hasMail || !sender) return;
  // The list's own record: the row's copy may hold an item the list freed.
  CMailList* list = GetUserMailList(m_pOwner);
  const SMailInfo* live = list ? list->FindMail(m_rows[k].mail.id) : nullptr;
  if (!live) return;
  SMailInfo mail = *live;
  mail.title = MailDisplayText(mail, mail.title);
  mail.content = MailDisplayText(mail, mail.content);
  ui::EvUiRichText hint;
  BuildMailHint(mail, hint, GetUser());
  sender->SetHintRichText(hint);
}

void CMailRecvForm::OnNextPage(ui::EvUiWidget*, ui::SUiEvent*) {
  ++m_nPage;
  SelectRow(-1);
  if (CMailDetailForm* detail = m_pOwner ? m_pOwner->GetDetailForm() : nullptr) detail->Hide();
  Refresh();
}

void CMailRecvForm::OnPrevPage(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_nPage > 0) --m_nPage;
  SelectRow(-1);
  if (CMailDetailForm* detail = m_pOwner ? m_pOwner->GetDetailForm() : nullptr) detail->Hide();
  Refresh();
}

void CMailRecvForm::OnHide(ui::EvUiWidget*, ui::SUiEvent*) {
  m_nSelected = -1;
  if (CMailDetailForm* detail = m_pOwner ? m_pOwner->GetDetailForm() : nullptr) detail->Hide();
}

// ---- the reading form ----

CMailDetailForm::CMailDetailForm() = default;

CMailDetailForm::~CMailDetailForm() { m_widgets.ReleaseAll(); }

bool CMailDetailForm::Init() {
  const std::string base = "layWorld.frmMailTexts.frmSendMailTexts";
  if (!m_widgets.Bind("layWorld.frmMailTexts", &m_pForm) ||
      !m_widgets.Bind((base + ".lbTextName").c_str(), &m_pSender) ||
      !m_widgets.Bind((base + ".lbTextTitle").c_str(), &m_pTitle) ||
      !m_widgets.Bind((base + ".edbMail").c_str(), &m_pContent) ||
      !m_widgets.Bind((base + ".lbGetA").c_str(), &m_pAttachLabel) ||
      !m_widgets.Bind((base + ".btnA1").c_str(), &m_pItem) || !m_widgets.Bind((base + ".btnA2").c_str(), &m_pMoney) ||
      !m_widgets.Bind((base + ".btMailDelete").c_str(), &m_pDelete) ||
      !m_widgets.Bind((base + ".btMailClose").c_str(), &m_pClose))
    return false;
  m_pForm->m_OnHide.Add(ui::UiHandler(&CMailDetailForm::OnHide, this));
  m_pDelete->m_OnLClick.Add(ui::UiHandler(&CMailDetailForm::OnDelete, this));
  m_pClose->m_OnLClick.Add(ui::UiHandler(&CMailDetailForm::OnClose, this));
  m_pItem->m_OnLClick.Add(ui::UiHandler(&CMailDetailForm::OnTakeItem, this));
  m_pMoney->m_OnLClick.Add(ui::UiHandler(&CMailDetailForm::OnTakeMoney, this));
  m_pItem->m_OnHint.Add(ui::UiHandler(&CMailDetailForm::OnItemHint, this));
  m_pMoney->m_OnHint.Add(ui::UiHandler(&CMailDetailForm::OnMoneyHint, this));
  m_pItem->ModifyFlag(ui::UIFLAG_HINT, 0);
  m_pMoney->ModifyFlag(ui::UIFLAG_HINT, 0);
  if (auto* edit = dynamic_cast<ui::EvUiEditBox*>(m_pContent)) edit->SetEnableInput(false);
  m_pContent->ModifyFlag(0, ui::UIFLAG_KEYBOARDEVENT);
  m_bBusy = false;
  return true;
}

void CMailDetailForm::Show() {
  m_bBusy = false;
  SetEnabled(m_pItem, true);
  SetEnabled(m_pMoney, true);
  SetEnabled(m_pDelete, true);
  if (m_pForm) m_pForm->Show();
}

void CMailDetailForm::Refresh() {
  if (IsVisible()) Show();
}

void CMailDetailForm::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CMailDetailForm::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

bool CMailDetailForm::ItemDone() const { return !m_mail.accessory.item || m_mail.accessory.itemTaken; }

bool CMailDetailForm::MoneyDone() const { return m_mail.accessory.money == 0 || m_mail.accessory.moneyTaken; }

void CMailDetailForm::Fill(const SMailInfo& mail) {
  m_mail = mail;
  if (mail.haveaccessory) {
    SetVisible(m_pAttachLabel, true);
    if (ItemDone()) {
      SetVisible(m_pItem, false);
      if (m_pItem) m_pItem->ModifyFlag(0, ui::UIFLAG_HINT);
    } else if (m_pItem) {
      m_pItem->Show();
      m_pItem->SetForegroundImage(mail.accessory.item->GetIconName().c_str());
      m_pItem->ModifyFlag(ui::UIFLAG_HINT, 0);
    }
    if (MoneyDone()) {
      SetVisible(m_pMoney, false);
      if (m_pMoney) m_pMoney->ModifyFlag(0, ui::UIFLAG_HINT);
    } else if (m_pMoney) {
      m_pMoney->Show();
      m_pMoney->SetForegroundImage("Money.tga");
      m_pMoney->ModifyFlag(ui::UIFLAG_HINT, 0);
    }
  } else {
    SetVisible(m_pAttachLabel, false);
    SetVisible(m_pItem, false);
    SetVisible(m_pMoney, false);
  }
  if (m_pSender) m_pSender->SetTextString(mail.sendername);
  if (m_pTitle) m_pTitle->SetTextString(MailDisplayText(mail, mail.title));
  if (m_pContent) m_pContent->SetTextString(MailDisplayText(mail, mail.content));
}

void CMailDetailForm::OnTakeItem(ui::EvUiWidget*, ui::SUiEvent*) {
  const uint64_t id = static_cast<uint64_t>(m_mail.id);
  const EvArg args[2] = {EvArg('I', static_cast<const void*>(&id)), EvArg('i', 0)};
  SendToMail(m_pOwner, &g_evUserGetAccessory, 2, args);
  SetEnabled(m_pItem, false);
}

void CMailDetailForm::OnTakeMoney(ui::EvUiWidget*, ui::SUiEvent*) {
  const uint64_t id = static_cast<uint64_t>(m_mail.id);
  const EvArg args[2] = {EvArg('I', static_cast<const void*>(&id)), EvArg('i', 1)};
  SendToMail(m_pOwner, &g_evUserGetAccessory, 2, args);
  SetEnabled(m_pMoney, false);
}

void CMailDetailForm::OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CMailList* list = GetUserMailList(m_pOwner);
  const SMailInfo* live = list ? list->FindMail(m_mail.id) : nullptr;
  if (!sender || !live || !live->accessory.item) return;
  if (CGsItemClt* items = GetGsItemClt()) items->ShowItemHintOn(sender, live->accessory.item, nullptr);
}

void CMailDetailForm::OnMoneyHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender || m_mail.accessory.money == 0) return;
  ui::EvUiRichText hint;
  HintAddLine(hint, {HintText(MailMoneyText(m_mail.accessory.money), 0xffffff00)});
  sender->SetHintRichText(hint);
}

void CMailDetailForm::OnDelete(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_mail.haveaccessory || (ItemDone() && MoneyDone())) {
    DoDelete(nullptr, nullptr);
    return;
  }
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CMailDetailForm::DoDelete, this));
  box->m_cancelHandlers.Add(ui::UiHandler(&CMailDetailForm::OnDeleteCancel, this));
  char text[256];
  FormatBuf0(text, sizeof text, LanFind("msg_mail_del_ask"));
  box->Show(text, "", true, true);
}

void CMailDetailForm::DoDelete(ui::EvUiWidget*, ui::SUiEvent*) {
  const uint64_t id = static_cast<uint64_t>(m_mail.id);
  const EvArg arg('I', static_cast<const void*>(&id));
  SendToMail(m_pOwner, &g_evUserDelMail, 1, &arg);
  SetEnabled(m_pDelete, false);
  m_bBusy = true;
  Hide();
}

void CMailDetailForm::OnDeleteCancel(ui::EvUiWidget*, ui::SUiEvent*) {
  SetEnabled(m_pDelete, true);
  m_bBusy = false;
}

void CMailDetailForm::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CMailDetailForm::OnHide(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CMailRecvForm* recv = m_pOwner ? m_pOwner->GetRecvForm() : nullptr) recv->SelectRow(-1);
  // A mail whose attachments have all been taken goes when its page closes.
  if (m_mail.haveaccessory && ItemDone() && MoneyDone() && !m_bBusy) {
    m_bBusy = true;
    const uint64_t id = static_cast<uint64_t>(m_mail.id);
    const EvArg arg('I', static_cast<const void*>(&id));
    SendToMail(m_pOwner, &g_evUserDelMail, 1, &arg);
  }
}
