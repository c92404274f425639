#include "shared/gs_mail/gs_mail.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/misc/bin_blob.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/stored_int.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;
using stored_record::StoreInt;
using stored_record::StoreInt64;
using stored_record::StoredNumber;

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemMail, CGameSystemImp, 0, nullptr)

namespace {

// The fewest bytes one mail's network form can take: three ids, four empty
// strings, the read byte, two times and the attachment flag. A count that
// needs more bytes than are left is a lie and is refused before any work.
constexpr int kMailMinBytes = 8 * 3 + 3 * 4 + 1 + 4 * 2 + 1;

void SerializeText(EvMemPacket& p, std::string& text) {
  if (Reading(p)) {
    const char* read = nullptr;
    if (p.ReadString(&read)) text.assign(read);
  } else {
    p.WriteString(text.c_str());
  }
}

// The item part of either attachment form.
bool SerializeItemPart(EvMemPacket& p, SMailAccessory& a, bool database) {
  uint8_t itemFlag = a.item && !a.itemTaken ? 1 : 0;
  p.SerializeValue(itemFlag);
  if (p.IsError()) return false;
  if (!itemFlag) return true;
  if (!Reading(p)) return database ? a.item->SerializeDatabase(p) : a.item->Serialize(p);
  CGsItem* items = GetGsItem();
  CItemInstance* item =
      !items ? nullptr : database ? items->CreateItemFromDatabasePacket(&p) : items->CreateItemFromPacket(&p, false);
  if (!item) return false;
  if (a.item && a.item != item) CGsItem::DeleteItem(a.item);
  a.item = item;
  return true;
}

bool SerializeAccessory(EvMemPacket& p, SMailAccessory& a, bool database) {
  const bool reading = Reading(p);
  if (reading && !database) {
    // The network form tells the whole attachment: absent parts are none.
    a.item = nullptr;
    a.money = 0;
  }
  if (!SerializeItemPart(p, a, database)) return false;
  uint8_t moneyFlag = a.money && !a.moneyTaken ? 1 : 0;
  p.SerializeValue(moneyFlag);
  if (moneyFlag) p.SerializeValue(a.money);
  p.SerializeValue(a.itemTaken);
  p.SerializeValue(a.moneyTaken);
  if (p.IsError()) {
    if (reading && !database) CGsItem::DeleteItem(a.item);
    return false;
  }
  return true;
}

uint8_t StoredBool(const EvDict& dict, const char* key) {
  const EvDictValue& v = dict.Get(key);
  if (v.m_iType > ev_base::EVDICT_INT64) return 0;
  return v.m_data.b;
}

void StoreBool(EvDict& dict, const char* key, uint8_t value) {
  EvDictValue* v = dict.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_BOOL;
  v->m_data.b = value;
}

void StoreText(EvDict& dict, const char* key, const std::string& text) {
  dict.GetOrAdd(key)->AllocString(text.c_str());
}

}  // namespace

// ---- attachment ----

bool SMailAccessory::Serialize(EvMemPacket& packet) { return SerializeAccessory(packet, *this, false); }

bool SMailAccessory::SerializeDatabase(EvMemPacket& packet) { return SerializeAccessory(packet, *this, true); }

void SMailAccessory::Release() {
  if (item && !itemTaken) CGsItem::DeleteItem(item);
}

void SMailAccessory::ReleaseAll() {
  if (item) CGsItem::DeleteItem(item);
  item = nullptr;
}

// ---- record ----

bool SMailInfo::Serialize(EvMemPacket& p) {
  const bool reading = Reading(p);
  p.SerializeValue(id);
  p.SerializeValue(senderid);
  p.SerializeValue(recvid);
  SerializeText(p, sendername);
  SerializeText(p, recvname);
  p.SerializeValue(isread);
  SerializeText(p, title);
  SerializeText(p, content);
  p.SerializeValue(limittime);
  p.SerializeValue(starttime);
  p.SerializeValue(haveaccessory);
  if (p.IsError()) return false;
  if (haveaccessory) return accessory.Serialize(p);
  if (reading) accessory = SMailAccessory();
  return true;
}

bool SMailInfo::Save(EvDict* dict) {
  if (!dict) return false;
  EvMemPacket form(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  form.BeginWrite();
  if (!accessory.SerializeDatabase(form) || form.IsError()) return false;
  SBinBlob saved;
  if (!saved.AssignFromPacket(form)) return false;
  StoreInt64(*dict, "senderid", senderid);
  StoreInt64(*dict, "recvid", recvid);
  StoreText(*dict, "sendername", sendername);
  StoreText(*dict, "recvname", recvname);
  StoreBool(*dict, "isread", isread);
  StoreText(*dict, "title", title);
  StoreText(*dict, "content", content);
  StoreInt(*dict, "limittime", limittime);
  StoreInt(*dict, "starttime", starttime);
  StoreBool(*dict, "haveaccessory", haveaccessory);
  SetObjectValue(*dict, "accessory", saved);
  StoreBool(*dict, "deleted", 0);
  StoreInt(*dict, "deletetime", 0);
  StoreInt(*dict, "forcedeletetime", 0);
  StoreInt(*dict, "para1", para1);
  StoreInt(*dict, "para2", para2);
  return true;
}

bool SMailInfo::Load(const EvDict* dict) {
  if (!dict) return false;
  id = StoredNumber(*dict, "mailid");
  senderid = StoredNumber(*dict, "senderid");
  recvid = StoredNumber(*dict, "recvid");
  sendername = dict->GetString("sendername", "");
  recvname = dict->GetString("recvname", "");
  isread = StoredBool(*dict, "isread");
  title = dict->GetString("title", "");
  content = dict->GetString("content", "");
  limittime = static_cast<uint32_t>(StoredNumber(*dict, "limittime"));
  starttime = static_cast<uint32_t>(StoredNumber(*dict, "starttime"));
  para1 = static_cast<uint32_t>(StoredNumber(*dict, "para1"));
  para2 = static_cast<uint32_t>(StoredNumber(*dict, "para2"));
  haveaccessory = StoredBool(*dict, "haveaccessory");
  if (!haveaccessory) return true;
  // One packet for every load: the stored forms are read one at a time.
  static EvMemPacket s_form(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  if (StoredBlob(*dict, "accessory", s_form) != STORED_BLOB_LOADED) return false;
  return accessory.SerializeDatabase(s_form) && !s_form.IsError();
}

void SMailInfo::LogLost() {
  if (lost) {
    ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
    ev_base::EvLog* log = root ? root->GetChild("LostMail").Get() : nullptr;
    if (log) {
      const time_t now = time(nullptr);
      struct tm t;
      localtime_r(&now, &t);
      log->Info("_________ %04d-%02d-%02d %02d:%02d:%02d ______________\nSender  : %s\nRecever : %s\nTitle   : %s\n",
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, sendername.c_str(),
                recvname.c_str(), title.c_str());
      log->Info("Content : %s\n", content.c_str());
      if (haveaccessory) {
        if (accessory.item && accessoryState == 0)
          log->Info("Item(%d) : %s\n", accessory.itemTaken, accessory.item->ToCreateString());
        if (accessory.money) log->Info("Money(%d): %d\n", accessory.moneyTaken, static_cast<int>(accessory.money));
      }
    }
  }
  accessory.Release();
}

// ---- list ----

SMailInfo* CMailList::At(int index) {
  return index >= 0 && index < Count() ? &m_mails[static_cast<size_t>(index)] : nullptr;
}

const SMailInfo* CMailList::At(int index) const {
  return index >= 0 && index < Count() ? &m_mails[static_cast<size_t>(index)] : nullptr;
}

int CMailList::IndexOf(int64_t id) const {
  for (size_t i = 0; i < m_mails.size(); ++i)
    if (m_mails[i].id == id) return static_cast<int>(i);
  return -1;
}

SMailInfo* CMailList::FindMail(int64_t id) { return At(IndexOf(id)); }

bool CMailList::HasUnreadMail() const {
  for (const SMailInfo& m : m_mails)
    if (m.isread == 0) return true;
  return false;
}

bool CMailList::AddMail(const SMailInfo& mail) {
  if (IndexOf(mail.id) >= 0) return false;
  m_mails.push_back(mail);
  return true;
}

bool CMailList::UpdateMail(const SMailInfo& mail) {
  SMailInfo* stored = FindMail(mail.id);
  if (!stored) return false;
  if (stored->accessory.item != mail.accessory.item) stored->accessory.ReleaseAll();
  *stored = mail;
  return true;
}

bool CMailList::EraseMail(int64_t id) {
  const int index = IndexOf(id);
  if (index < 0) return false;
  m_mails[static_cast<size_t>(index)].accessory.ReleaseAll();
  m_mails.erase(m_mails.begin() + index);
  return true;
}

void CMailList::Clear() {
  for (SMailInfo& m : m_mails) m.accessory.ReleaseAll();
  m_mails.clear();
}

bool CMailList::ReadMailList(EvMemPacket& p) {
  uint32_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  const uint32_t left = static_cast<uint32_t>(p.GetByteLimit() - p.GetBytePosition());
  // Never trust the count further than the bytes present.
  if (count > left / kMailMinBytes) return false;
  std::vector<SMailInfo> read;
  read.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    SMailInfo mail;
    if (!mail.Serialize(p)) {
      for (SMailInfo& m : read) m.accessory.ReleaseAll();
      return false;
    }
    read.push_back(mail);
  }
  Clear();
  m_mails.swap(read);
  return true;
}

bool CMailList::WriteMailList(EvMemPacket& p) {
  const size_t limit = MAIL_LIST_WRITE_MAX;
  uint32_t count = static_cast<uint32_t>(m_mails.size() < limit ? m_mails.size() : limit);
  p.SerializeValue(count);
  for (uint32_t i = 0; i < count; ++i) m_mails[i].Serialize(p);
  return !p.IsError();
}

// ---- system ----

bool CGameSystemMail::CheckTitle(const char* text) {
  if (!text) return false;
  const size_t n = strlen(text);
  return n >= 1 && n <= MAIL_TITLE_MAX;
}

bool CGameSystemMail::CheckContent(const char* text) { return text && strlen(text) <= MAIL_CONTENT_MAX; }

bool CGameSystemMail::CheckAttachment(const CItemInstance* item) { return item && item->CanTrade(); }

CMailList* CGameSystemMail::GetMailList(CGameCreature* creature) const {
  return creature ? static_cast<CMailList*>(creature->GetSystemData(GetSystemId())) : nullptr;
}

void CGameSystemMail::SetMailList(CGameCreature* creature, CMailList* list) const {
  if (creature) creature->SetSystemData(GetSystemId(), list);
}

CGameSystemMail* GetGsMail() {
  // The manager is asked each time: a cached pointer would outlive a
  // manager that a test or a new session replaced.
  return FindGameSystemAs<CGameSystemMail>("mail");
}
