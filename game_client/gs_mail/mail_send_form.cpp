// The compose page of the mail window: receiver, title, content, money and
// one inventory item; the send button checks the typed mail in a fixed
// order, asks before money or an item leaves, and sends the request.
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "gs_mail/ui_mail.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_mail/mail_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

EV_OBJECT_IMPLEMENT(CMailSendForm, IUiGameWidget, 0, nullptr)

namespace {

void Notice(const char* key) { MailNotice(LanFind(key)); }

CItemContainer* UserBags() {
  CGameUser* user = GetUser();
  return user ? user->GetBag() : nullptr;
}

CItemLockGrid* Locks() {
  CGsItemClt* items = GetGsItemClt();
  return items ? items->GetItemOperator() : nullptr;
}

std::string TextOf(const ui::EvUiWidget* widget) { return widget ? widget->getText() : std::string(); }

}  // namespace

CMailSendForm::CMailSendForm() = default;

CMailSendForm::~CMailSendForm() {
  m_money.Detach();
  m_widgets.ReleaseAll();
}

bool CMailSendForm::Init() {
  const std::string base = "layWorld.frmMail.frmSendMail";
  if (!m_widgets.Bind(base.c_str(), &m_pForm) || !m_widgets.Bind((base + ".edbSendMailName").c_str(), &m_pReceiver) ||
      !m_widgets.Bind((base + ".edbMailTitle").c_str(), &m_pTitle) ||
      !m_widgets.Bind((base + ".edbMailText").c_str(), &m_pContent) ||
      !m_widgets.Bind((base + ".61086").c_str(), &m_pMoneyFrame) ||
      !m_widgets.Bind((base + ".btMailSend").c_str(), &m_pSend) ||
      !m_widgets.Bind((base + ".btMailCancel").c_str(), &m_pCancel) ||
      !m_widgets.Bind((base + ".btnItem").c_str(), &m_pSlot))
    return false;
  if (!m_money.Attach("layWorld.frmMail.frmSendMail.2586"))
    EvAssertFailed("mMailMoney.Load(\"layWorld.frmMail.frmSendMail.2586\")", __FILE__, __LINE__);
  m_money.SetEditable(true);
  m_money.Show(false);
  m_pMoneyFrame->Hide();
  m_pForm->m_OnHide.Add(ui::UiHandler(&CMailSendForm::OnFormHide, this));
  m_pSend->m_OnLClick.Add(ui::UiHandler(&CMailSendForm::OnSend, this));
  m_pCancel->m_OnLClick.Add(ui::UiHandler(&CMailSendForm::OnCancel, this));
  m_pSlot->m_OnDragInList.Add(ui::UiHandler(&CMailSendForm::OnItemDrop, this));
  m_pSlot->m_OnDragOutList.Add(ui::UiHandler(&CMailSendForm::OnItemDragOut, this));
  m_pSlot->m_OnHint.Add(ui::UiHandler(&CMailSendForm::OnItemHint, this));
  m_pSlot->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGIN, 0);
  m_bAttached = false;
  m_ItemSerial = 0;
  m_pOwner = nullptr;
  m_dwViewValue = 0;
  return true;
}

void CMailSendForm::Show() {
  // The special settings' "SendMoneyByUser": whether the form offers money.
  const bool money = GetGameSwitches().sendMoneyByUser;
  m_money.Show(money);
  if (m_pMoneyFrame) {
    if (money) m_pMoneyFrame->Show();
    else m_pMoneyFrame->Hide();
  }
  if (m_pForm) m_pForm->Show();
}

void CMailSendForm::Refresh() {
  if (!IsVisible()) return;
  AttachedItem();
  m_pForm->Show();
}

void CMailSendForm::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CMailSendForm::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

const char* CMailSendForm::CheckMail() const {
  const CItemInstance* item = GetAttachment();
  const std::string receiver = TextOf(m_pReceiver), title = TextOf(m_pTitle), content = TextOf(m_pContent);
  if (receiver.empty()) return "msg_mail_recv_null";
  if (title.empty()) return "msg_mail_title_null";
  if (!CGameSystemMail::CheckTitle(title.c_str())) return "msg_mail_title_invalid";
  if (!item) {
    if (content.empty()) return "msg_mail_content_null";
    if (!CGameSystemMail::CheckContent(content.c_str())) return "msg_mail_content_invalid";
  }
  CGameUser* user = GetUser();
  const uint32_t money = m_money.GetValue();
  if (money != 0) {
    if (!user || money > user->GetMoney(MONEY_KIND_UNBOUND)) return "msg_mail_notenough_money";
    if (money >= kMoneyLimit) return "msg_mail_money_overflow";
  }
  if (item && !CGameSystemMail::CheckAttachment(item)) return "msg_mail_cannot_send";
  // Computed in 64 bits: money near the limit plus the postage must not wrap.
  if (!user || static_cast<uint64_t>(user->GetMoney(MONEY_KIND_TOTAL)) < static_cast<uint64_t>(money) + POSTAGE)
    return "msg_mail_notenough_postage";
  return nullptr;
}

bool CMailSendForm::SendMail(bool withAttachment) {
  CGameSystemMail* mail = MailSystemOf(m_pOwner);
  if (!mail) return false;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  uint32_t view = m_dwViewValue;
  packet.SerializeValue(view);
  packet.WriteString(TextOf(m_pReceiver).c_str());
  packet.WriteString(TextOf(m_pTitle).c_str());
  packet.WriteString(TextOf(m_pContent).c_str());
  uint8_t extra = withAttachment ? 1 : 0;
  packet.SerializeValue(extra);
  if (withAttachment) {
    const CItemInstance* item = AttachedItem();
    uint8_t hasItem = item ? 1 : 0;
    packet.SerializeValue(hasItem);
    if (item) {
      uint32_t serial = item->m_Serial;
      packet.SerializeValue(serial);
    }
    uint32_t money = m_money.GetValue();
    packet.SerializeValue(money);
  }
  if (packet.IsError()) return false;
  return mail->ProcessRemoteEvent1(0, &g_evUserSendMail, EvArg('m', static_cast<const void*>(&packet)));
}

void CMailSendForm::OnSend(ui::EvUiWidget*, ui::SUiEvent*) {
  const CItemInstance* item = AttachedItem();
  if (const char* refused = CheckMail()) {
    Notice(refused);
    return;
  }
  const uint32_t money = m_money.GetValue();
  if (item || money > 0) {
    ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
    if (!box) return;
    box->m_okHandlers.Add(ui::UiHandler(&CMailSendForm::SendWithAttachment, this));
    box->m_cancelHandlers.Add(ui::UiHandler(&CMailSendForm::OnSendCancel, this));
    char text[256];
    // The receiver's name enters the question only as a bounded argument.
    FormatBufCharPtr(text, sizeof text, LanFind("msg_mail_ask_ack"), TextOf(m_pReceiver).c_str());
    box->Show(text, "", true, true);
  } else {
    SendMail(false);
  }
  if (m_pSend) m_pSend->Disable();
}

void CMailSendForm::SendWithAttachment(ui::EvUiWidget*, ui::SUiEvent*) { SendMail(true); }

void CMailSendForm::OnSendCancel(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pSend) m_pSend->Enable();
}

void CMailSendForm::OnCancel(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pOwner) m_pOwner->Hide();
}

void CMailSendForm::OnItemDrop(ui::EvUiWidget*, ui::SUiEvent* event) {
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  CGsItemClt* items = GetGsItemClt();
  CUiItem* panel = items ? items->GetUiItem() : nullptr;
  CItemContainer* bags = UserBags();
  if (!panel || !bags || !dragged) return;
  int bag = -1, row = -1, column = -1;
  panel->FindGridOfWidget(dragged, &bag, &row, &column);
  if (!bags->IsValidGrid(bag, row, column)) return;
  CItemInstance* item = bags->GetItem(bag, row, column);
  if (!item) return;
  if (!bags->CanTradeItem(item)) {
    Notice("msg_mail_item_cannot_trade");
    return;
  }
  if (CItemLockGrid* locks = Locks()) locks->LockGrid(bag, row, column);
  SetAttachment(item);
}

CItemInstance* CMailSendForm::GetAttachment() const {
  CItemContainer* bags = UserBags();
  return m_bAttached && bags ? bags->GetItemBySerial(m_ItemSerial) : nullptr;
}

CItemInstance* CMailSendForm::AttachedItem() {
  CItemInstance* item = GetAttachment();
  if (!item && m_bAttached) {
    // Gone from the bags: the slot empties. Its lock is left alone, since
    // what lies at its old place now is not the mail's.
    m_bAttached = false;
    m_ItemSerial = 0;
    ShowSlot(nullptr);
  }
  return item;
}

void CMailSendForm::UnlockAttached() {
  CItemContainer* bags = UserBags();
  int bag = -1, row = -1, column = -1;
  if (m_bAttached && bags && bags->FindItemPos(m_ItemSerial, &bag, &row, &column))
    if (CItemLockGrid* locks = Locks()) locks->UnlockGrid(bag, row, column);
}

void CMailSendForm::SetAttachment(CItemInstance* item) {
  const bool same = item && m_bAttached && item->m_Serial == m_ItemSerial;
  UnlockAttached();
  if (same) {
    // The same item again: its slot was locked by the caller once more.
    CItemContainer* bags = UserBags();
    int bag = -1, row = -1, column = -1;
    if (bags && bags->FindItemPos(item->m_Serial, &bag, &row, &column))
      if (CItemLockGrid* locks = Locks()) locks->LockGrid(bag, row, column);
  }
  m_bAttached = item != nullptr;
  m_ItemSerial = item ? item->m_Serial : 0;
  ShowSlot(item);
}

void CMailSendForm::ShowSlot(const CItemInstance* item) {
  if (!m_pSlot) return;
  if (item) {
    m_pSlot->SetForegroundImage(item->GetIconName().c_str());
    m_pSlot->ModifyFlag(ui::UIFLAG_HINT, 0);
    const CItemClass* c = item->GetItemClass();
    m_pSlot->SetUltraText1(c && c->m_bCountable ? std::to_string(static_cast<unsigned>(item->m_Count)) : "");
    return;
  }
  ui::IUiImage* image = nullptr;
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun)
    if (ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory()) image = images->CreateImage("ss_004");
  if (image) image->SetSourceRect(ui::SUiRect(3, 69, 35, 101));
  m_pSlot->SetForegroundImageObject(image);
  if (image) image->Release();
  m_pSlot->ModifyFlag(0, ui::UIFLAG_HINT);
  m_pSlot->SetUltraText1("");
}

void CMailSendForm::OnItemDragOut(ui::EvUiWidget*, ui::SUiEvent*) { SetAttachment(nullptr); }

void CMailSendForm::OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const bool attached = m_bAttached;
  CItemInstance* item = AttachedItem();
  if (!sender) return;
  // An attachment that just left the bags must not show its last hint.
  if (!item && attached) sender->SetHintRichText(ui::EvUiRichText());
  if (!item) return;
  if (CGsItemClt* items = GetGsItemClt()) items->ShowItemHintOn(sender, item, nullptr);
}

void CMailSendForm::Reset() {
  if (m_pSend) m_pSend->Enable();
  m_money.Clear();
  for (ui::EvUiWidget* box : {m_pReceiver, m_pTitle, m_pContent})
    if (box) box->SetTextString("");
  SetAttachment(nullptr);
}
