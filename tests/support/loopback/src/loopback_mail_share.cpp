// The loopback server's mail and contact share (loopback_mail.h). The mails
// are written field by field in the mail system's network form (the server
// runs no item system to write the sword through); contacts go through the
// shared contact record.
#include <cstring>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_friend/gs_friend.h"
#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_mail.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_world.h"
#include "loopback_args.h"

const char kLoopbackFriendName[] = "林小雨";

namespace {
// A read letter from a fellow player, and the system's unread one with the
// money and the sword, each with its body.
const char kLetterSender[] = "赵青山";
const char kLetterTitle[] = "近来可好";
const char kLetterBody[] = "多日不见，近来可好？村外的灰狼又多了起来，出门千万小心。";
const char kGiftSender[] = "系统";
const char kGiftTitle[] = "新手礼包";
// The postage the client checks the purse for before it sends a mail.
const uint32_t kMailPostage = 10;
const char kGiftBody[] = "欢迎来到青云大陆！随信附上一把青锋剑和些许银两，祝你一路顺风。";
}  // namespace

namespace {

using loopback_args::Saved;
using loopback_args::Bytes;
using loopback_args::Put;

// One mail in the network form: the header, then the attachment when the
// mail has one (the sword unless taken, the money unless taken, the two
// taken bytes).
void WriteMail(ev_base::EvMemPacket& p, int64_t id, const char* sender, const char* title, const char* body,
               bool read, const LoopbackMailState* gift, uint64_t receiver) {
  Put(p, id);
  Put(p, int64_t(id == LOOPBACK_MAIL_READ ? 5 : 0));
  Put(p, static_cast<int64_t>(receiver));
  p.WriteString(sender);
  p.WriteString("");
  Put(p, uint8_t(read ? 1 : 0));
  p.WriteString(title);
  p.WriteString(body);
  Put(p, uint32_t(0));
  Put(p, uint32_t(0));
  Put(p, uint8_t(gift ? 1 : 0));
  if (!gift) return;
  Put(p, uint8_t(gift->itemTaken ? 0 : 1));
  if (!gift->itemTaken) {
    LoopbackItem sword;
    sword.itemId = LOOPBACK_MAIL_ITEM;
    sword.count = 1;
    sword.serial = 7101;
    LoopbackWriteItem(p, sword);
  }
  Put(p, uint8_t(gift->moneyTaken ? 0 : 1));
  if (!gift->moneyTaken) Put(p, uint32_t(LOOPBACK_MAIL_MONEY));
  Put(p, uint8_t(gift->itemTaken ? 1 : 0));
  Put(p, uint8_t(gift->moneyTaken ? 1 : 0));
}

SContact Friend() {
  SContact mate;
  mate.mask = CONTACT_FIELD_ALL;
  mate.roleId = LOOPBACK_CONTACT_FRIEND_ROLE;
  mate.name = kLoopbackFriendName;
  mate.kind = CONTACT_FRIEND;
  mate.online = 1;
  mate.number = 20;
  mate.text = "外出打猎";
  return mate;
}

LoopbackArg I64(int64_t v) { return LoopbackArg::Int('I', v); }
LoopbackArg Int(int32_t v) { return LoopbackArg::Int('i', v); }

}  // namespace

bool LoopbackServer::SendMailShare(EV_NetClientTcp* s, Session& state) {
  if (m_clientData.FindSystemId("mail") > 0) {
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 0);
    p.BeginWrite();
    Put(p, uint32_t(2 - (state.mail.deleted ? 1 : 0)));
    if (!state.mail.deleted) WriteMail(p, LOOPBACK_MAIL_READ, kLetterSender, kLetterTitle, kLetterBody, true, nullptr, 0);
    WriteMail(p, LOOPBACK_MAIL_GIFT, kGiftSender, kGiftTitle, kGiftBody, state.mail.giftRead, &state.mail, 0);
    if (!SendSystemCommandTo(s, "mail", 1501, Bytes(p))) return false;
  }
  if (m_clientData.FindSystemId("friend") > 0) {
    ev_base::EvMemPacket list;
    list.BeginWrite();
    Put(list, uint8_t(4));   // the list
    Put(list, int32_t(0));
    Put(list, uint8_t(2));   // the record format
    Put(list, int32_t(1));
    Friend().Write(list, CONTACT_FIELD_ALL);
    if (!SendEventTo(s, "EV_S2C_ContactRep", {LoopbackArg::Packet(Saved(list))}, "friend")) return false;
  }
  LOOPBACK_INFO("loopback: game session %s: mailbox and contacts sent\n", s->GetName());
  return true;
}

bool LoopbackServer::GiveMailSword(EV_NetClientTcp* s, Session& state, bool* given) {
  *given = false;
  int bag = -1, row = -1, column = -1;
  if (!state.items.FreeSlot(&bag, &row, &column)) {
    LOOPBACK_INFO("loopback: game session %s: the gift's sword finds no room in the bags\n", s->GetName());
    return true;
  }
  LoopbackItem sword;
  sword.itemId = LOOPBACK_MAIL_ITEM;
  sword.count = 1;
  sword.serial = state.items.nextSerial++;
  state.items.bags[size_t(bag)].items[{row, column}] = sword;
  *given = true;
  LOOPBACK_INFO("loopback: game session %s: the gift's sword goes into bag %d row %d column %d\n", s->GetName(), bag,
                row, column);
  const LoopbackArg record = LoopbackArg::Packet(LoopbackItemRecord(sword));
  if (!SendEventTo(s, "sev_bag_item_added",
                   {LoopbackArg::Int('c', 0), LoopbackArg::Int('c', bag), LoopbackArg::Int('c', row),
                    LoopbackArg::Int('c', column), record},
                   "item"))
    return false;
  // Told as a looted item is, the sword riding with the line so that its
  // name is a link to its hint; its name as the world's item tables give it.
  std::string name;
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  if (const CItemClass* c = items ? items->FindItemClass(LOOPBACK_MAIL_ITEM) : nullptr) name = "[" + c->GetName() + "]";
  return SendChatEvent(s, "s2c_system_chat_with_item",
                       {LoopbackArg::Int('c', 7), LoopbackArg::Text('S', LanFind("msg_gambling_reward") + name),
                        LoopbackArg::Int('i', 1), record});
}

bool LoopbackServer::OnSendMail(EV_NetClientTcp* s, Session& state, const std::vector<LoopbackArg>& a) {
  // The mail as the compose page writes it: the view value, receiver,
  // title and text, then with an attachment the item's serial and the money.
  if (a.empty()) return true;
  ev_base::EvMemPacket in(a[0].text.data(), static_cast<int>(a[0].text.size()));
  uint32_t view = 0, serial = 0, money = 0;
  uint8_t attached = 0, hasItem = 0;
  const char* receiver = nullptr;
  const char* texts[2] = {nullptr, nullptr};
  in.SerializeValue(view);
  const bool read = in.ReadString(&receiver) && in.ReadString(&texts[0]) && in.ReadString(&texts[1]);
  in.SerializeValue(attached);
  if (attached) {
    in.SerializeValue(hasItem);
    if (hasItem) in.SerializeValue(serial);
    in.SerializeValue(money);
  }
  const std::string to = read && receiver ? receiver : "";
  auto refuse = [&](const char* why) {
    LOOPBACK_INFO("loopback: game session %s: the mail to '%s' is refused: %s\n", s->GetName(), to.c_str(), why);
    return SendEventTo(s, "EV_S2C_UserSendMailRep", {Int(0)}, "mail");
  };
  if (!read || in.IsError()) return refuse("it does not read");
  // What goes with it leaves the sender: the item from the bags his client
  // shows, the money and the postage from his purse in the world.
  int bag = -1, row = -1, column = -1;
  if (hasItem && m_scenario.items && !state.items.FindSerial(serial, &bag, &row, &column))
    return refuse("he holds no such item");
  if (m_world && state.worldPlayer && !m_world->TakeMoney(state.worldPlayer, money, kMailPostage))
    return refuse("his purse is short of the money and the postage");
  if (bag >= 0) {
    state.items.bags[size_t(bag)].items.erase({row, column});
    if (!SendEventTo(s, "sev_bag_item_removed",
                     {LoopbackArg::Int('c', bag), LoopbackArg::Int('c', row), LoopbackArg::Int('c', column)}, "item"))
      return false;
  }
  LOOPBACK_INFO("loopback: game session %s: the mail to '%s' goes, item %u and %u money with it\n", s->GetName(),
                to.c_str(), serial, money);
  return SendEventTo(s, "EV_S2C_UserSendMailRep", {Int(1)}, "mail");
}

bool LoopbackServer::OnMailRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const std::vector<LoopbackArg>& a = request.args;
  LoopbackMailState& mail = state.mail;
  if (name == "EV_C2S_Interactive" && a.size() >= 1 && a[0].number == LOOPBACK_MAILBOX_NPC_ID)
    return SendEventTo(s, "EV_S2C_UserViewMail", {LoopbackArg::Int('d', LOOPBACK_MAIL_VIEW_VALUE)}, "mail");
  if (name == "EV_C2S_UserReadMail" && a.size() >= 1) {
    if (a[0].number == LOOPBACK_MAIL_GIFT) mail.giftRead = true;
    return SendEventTo(s, "EV_S2C_UserReadMailRep", {I64(a[0].number), LoopbackArg::Int('d', 7 * 24 * 3600)}, "mail");
  }
  if (name == "EV_C2S_UserGetAccessory" && a.size() >= 2 && a[0].number == LOOPBACK_MAIL_GIFT) {
    const bool item = a[1].number == 0;
    const LoopbackArg part = Int(static_cast<int32_t>(a[1].number));
    // The part becomes the player's: the sword in the bags his client
    // shows (the item share's when it runs, else the world's), the money in
    // the world's purse. A part taken already, or one that finds no room,
    // is refused and stays as it was.
    bool given = !(item ? mail.itemTaken : mail.moneyTaken);
    if (given && item && m_scenario.items) {
      if (!GiveMailSword(s, state, &given)) return false;
    } else if (given && m_world && state.worldPlayer) {
      given = item ? m_world->GiveItem(state.worldPlayer, LOOPBACK_MAIL_ITEM)
                   : m_world->GiveMoney(state.worldPlayer, LOOPBACK_MAIL_MONEY);
    }
    if (!given) {
      LOOPBACK_INFO("loopback: game session %s: the gift's %s is not taken\n", s->GetName(), item ? "item" : "money");
      return SendEventTo(s, "EV_S2C_UserGetAccessoryRep", {I64(a[0].number), part, Int(0)}, "mail");
    }
    // The part asked for is taken; the mail comes back with its flags.
    if (item) mail.itemTaken = true;
    else mail.moneyTaken = true;
    if (!SendEventTo(s, "EV_S2C_UserGetAccessoryRep", {I64(a[0].number), part, Int(1)}, "mail")) return false;
    ev_base::EvMemPacket one(ev_base::EvMemPacket::MAX_BYTES, 0);
    one.BeginWrite();
    Put(one, uint32_t(3));  // the mail's flags changed
    WriteMail(one, LOOPBACK_MAIL_GIFT, kGiftSender, kGiftTitle, kGiftBody, mail.giftRead, &mail, 0);
    return SendSystemCommandTo(s, "mail", 1502, Bytes(one));
  }
  if (name == "EV_C2S_UserDelMail" && a.size() >= 1) {
    if (a[0].number == LOOPBACK_MAIL_READ) mail.deleted = true;
    return SendEventTo(s, "EV_S2C_UserDelMailRep", {I64(a[0].number), Int(1)}, "mail");
  }
  if (name == "EV_C2S_UserSendMail") return OnSendMail(s, state, a);
  if (name == "EV_C2S_ContactReq" && !a.empty()) {
    // An add (operation 0) is answered with the contact the server made.
    ev_base::EvMemPacket in(a[0].text.data(), static_cast<int>(a[0].text.size()));
    uint8_t op = 0;
    in.SerializeValue(op);
    SContact added;
    if (in.IsError() || op != 0 || !added.Read(in) || added.name.empty()) return true;
    added.mask = CONTACT_FIELD_ALL;
    added.roleId = 9000 + static_cast<uint64_t>(added.name.size());
    ev_base::EvMemPacket reply;
    reply.BeginWrite();
    Put(reply, uint8_t(0));
    Put(reply, int32_t(0));
    added.Write(reply, CONTACT_FIELD_ALL);
    return SendEventTo(s, "EV_S2C_ContactRep", {LoopbackArg::Packet(Saved(reply))}, "friend");
  }
  return true;
}
