// The shared mail system, named "mail": the mail record with its network and
// stored forms, the checks a new mail must pass, one user's list of mails,
// and the log of mails that could not be delivered. The client's subclass
// adds the mail window and the handlers of the server's replies; the class
// itself is abstract (the registry knows it by name but refuses to make it).
//
// Failure rule: a record that does not read returns false with the packet's
// error flag set and owns no item; a list that does not read is left as it
// was. An attachment's item belongs to its record until it is taken or the
// record releases it; copying a record copies the pointer, so exactly one
// copy (the one in the list) releases it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/misc/game_system.h"

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base
class CItemInstance;
class CGameCreature;

// Title 1 to 32 bytes; content at most 512 bytes.
enum { MAIL_TITLE_MAX = 32, MAIL_CONTENT_MAX = 512 };
// A list is sent with at most this many mails from its front.
enum { MAIL_LIST_WRITE_MAX = 50 };

struct SMailAccessory {
  CItemInstance* item = nullptr;  // owned while not taken
  uint32_t money = 0;
  uint8_t itemTaken = 0;
  uint8_t moneyTaken = 0;

  // The network form (both directions): an item present and not taken goes
  // with flag 1, money that is not zero and not taken with flag 1, then the
  // two taken bytes. Reading makes the item through the item system.
  bool Serialize(ev_base::EvMemPacket& packet);
  // The same layout with the item in its database form; reading leaves the
  // parts that are absent as they were.
  bool SerializeDatabase(ev_base::EvMemPacket& packet);
  // Deletes the item unless it was taken.
  void Release();
  // Deletes whatever item the record holds: for a copy made from a packet,
  // whose item nobody else owns even once the server marked it taken.
  void ReleaseAll();
};

struct SMailInfo {
  int64_t id = 0;
  int64_t senderid = 0;
  std::string sendername;
  int64_t recvid = 0;
  std::string recvname;
  uint8_t isread = 0;
  std::string title;
  std::string content;
  uint8_t haveaccessory = 0;
  uint8_t lost = 0;
  SMailAccessory accessory;
  uint32_t accessoryState = 0;
  uint32_t limittime = 0;
  uint32_t starttime = 0;
  uint32_t para1 = 0;
  uint32_t para2 = 0;

  // The network form; a record that does not read holds no item.
  bool Serialize(ev_base::EvMemPacket& packet);
  // The stored record; Load fails for a null dictionary or an attachment
  // flag without a readable "accessory" buffer.
  bool Save(ev_base::EvDict* dict);
  bool Load(const ev_base::EvDict* dict);
  // When the lost byte is set, writes the mail to the log "LostMail"; in
  // every case then frees the attachment's item unless it was taken.
  void LogLost();
};

// One user's mails, in the server's order, identified by their ids. The list
// owns the items of its records.
class CMailList {
 public:
  CMailList() = default;
  CMailList(const CMailList&) = delete;
  CMailList& operator=(const CMailList&) = delete;
  ~CMailList() { Clear(); }

  int Count() const { return static_cast<int>(m_mails.size()); }
  // Null for a position outside the list.
  SMailInfo* At(int index);
  const SMailInfo* At(int index) const;
  SMailInfo* FindMail(int64_t id);
  // The position of the mail with that id, -1 when absent.
  int IndexOf(int64_t id) const;
  bool HasUnreadMail() const;
  // Appends a copy (taking over its item); false, with the copy's item left
  // to the caller, when a mail with that id is present.
  bool AddMail(const SMailInfo& mail);
  // Copies a record over the mail with the same id; false when absent.
  bool UpdateMail(const SMailInfo& mail);
  // Erases the mail with that id and frees its item; false when absent.
  bool EraseMail(int64_t id);
  // Empties the list and frees every item.
  void Clear();
  // u32 count, then that many mails in the network form, appended without a
  // duplicate check. A count the bytes cannot hold, or a mail that does not
  // read, fails (false) with the list as it was.
  bool ReadMailList(ev_base::EvMemPacket& packet);
  // u32 count (at most 50), then that many mails from the front.
  bool WriteMailList(ev_base::EvMemPacket& packet);

  std::vector<SMailInfo>& Mails() { return m_mails; }

 private:
  std::vector<SMailInfo> m_mails;
};

class CGameSystemMail : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemMail)

 public:
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override { return (void)ini, true; }
  void Update(int32_t elapsed) override { (void)elapsed; }

  // A title of 1 to 32 bytes; a content of at most 512 bytes (an empty one
  // passes here); an item that exists and may be traded.
  static bool CheckTitle(const char* text);
  static bool CheckContent(const char* text);
  static bool CheckAttachment(const CItemInstance* item);

  // The list kept in the creature's data slot of this system (null when none).
  CMailList* GetMailList(CGameCreature* creature) const;
  void SetMailList(CGameCreature* creature, CMailList* list) const;
};

// The system named "mail", null when the manager has none.
CGameSystemMail* GetGsMail();

