// The client item system over the sample world layout: the UI root with its
// world layer, a manager with the client's "item" system whose tables the
// test fills (no files are read), a local player, and a sender that keeps
// what the item system sends to the server.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_item/item_class.h"

class CGameUser;
class CItemInstance;
class CSkillInstance;
template <class T>
class CTestResTable;

// The client's item system with the test's tables.
class CGsItemCltTest : public CGsItemClt {
  EV_OBJECT_DECLARE(CGsItemCltTest)

 public:
  bool InitShared(ev_base::EvIni*) override { return true; }
  // The test's server clock.
  uint32_t GetCurrentTime() override { return m_now; }
  uint32_t m_now = 0;
};

namespace itemclt {

// One request sent: the event's name and the bytes of its arguments.
struct SSent {
  std::string name;
  std::vector<uint8_t> body;
};

class RecordingSender : public ev_base::EvEventRemoteSender {
 public:
  RecordingSender();
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override;
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override;
  std::vector<SSent> sent;

 private:
  ev_base::EvMemPacket m_packet;
};

// Templates of the test: 500 a sword (equipment, type 1), 501 a helm
// (equipment, type 4), 600 a stack of potions (countable, up to 20), 700 a
// soul-flash item (type 19).
enum { SWORD = 500, HELM = 501, POTION = 600, SOUL_FLASH = 700 };

// What the server may do to the item in a bag slot, each told by its own
// message to the item client: update it (the same serial, a new object),
// remove it, or refresh the whole container with it kept (a new object of
// the same serial) or gone (another item of its own serial in its place).
enum EBagChange { BAG_UPDATE, BAG_REMOVE, BAG_REFRESH_KEPT, BAG_REFRESH_GONE };

class ItemClientTest : public clienttest::ClientTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The root over the sample layout and the manager with "item"; the
  // system, or null when its Init failed.
  CGsItemClt* StartItems();
  // The skill system StartItems lists.
  const char* skillClass = "CGsSkillCltTest";
  // Whether StartItems lists the test's order system too.
  bool withOrders = false;
  // Further "name = class" lines for StartItems.
  std::string moreSystems;
  CItemInstance* NewItem(uint16_t id, int count = 1);
  // The item in its network form, the packet left in read mode.
  void Record(CItemInstance* item, ev_base::EvMemPacket& packet);
  CGameUser* MakeLocalUser();
  // The dictionary of these message lines, the sample desktop, a fresh UI
  // root with its world layer shown, and a game world; false when a step
  // fails (the log says which).
  bool StartWorldUi(const char* messages);
  // A template of the test's table: the id, the kind, any party, the name
  // "T<id>" and levels up to 99.
  CItemClass& AddTemplate(uint16_t id, int type);
  // Puts a new item straight into the player's bags.
  CItemInstance* Give(uint16_t id, int bag, int row, int column, int count = 1);
  // The names of the requests sent, in order.
  std::vector<std::string> SentNames() const;

  // Tells the item client, by the server's message, of a change to the item
  // in a bag slot (EBagChange); `edit` changes the new object of an update
  // or a kept refresh.
  void ChangeBagSlot(EBagChange change, int bag, int row, int column,
                     const std::function<void(CItemInstance&)>& edit = {});
  // A server event as the network carries it (its remote id, the byte
  // arguments, then the record as a block of its saved form), handed to the
  // item client the way its connection does.
  void DeliverItemEvent(const EvEvent& ev, std::initializer_list<uint8_t> bytes,
                        const ev_base::EvMemPacket* record = nullptr);

  CGsItemClt* items = nullptr;
  CGameSystemMgr* manager = nullptr;
  CTestResTable<CItemClass>* classes = nullptr;
  CGameUser* user = nullptr;
  RecordingSender sender;
};

// The server's recipe list for a life skill, with no cool-downs, handed to
// the item client as its handler takes it (it opens the compose window).
// False when the list cannot be read back.
bool DeliverComposeList(CGsItemClt* items, int skill, const std::vector<uint16_t>& ids);

// Two stackable compose materials in the item table ("Ore" and "Wood", 20 to
// a stack) and the life skill learned by the user at level 30: the skill
// the user holds, or null when it was not taken.
CSkillInstance* AddMaterialsAndLifeSkill(CTestResTable<CItemClass>* classes, CGameUser* user, uint16_t ore,
                                         uint16_t wood, int skill);

}  // namespace itemclt
